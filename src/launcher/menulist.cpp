/*
 * Runs the launcher window: it shows one week of dishes in a private scratch table and opens the
 * work screens from it. load() claims the slot and its table, start() then sets the captions for
 * one menu code, and refill() fills the table again from ctx and week after a move or a change of
 * format. Day, week and folders reach the next screen through the shared globals tymd, tdata and
 * tdir, so they are written before that screen opens. Pop-up commands come back through tdir as
 * well, and rclick() turns them into plan edits. close() hands back the window count, the slot and
 * the tag.
 */
#include "launcher/menulist.h"

#include <QCursor>
#include <QPushButton>
#include <algorithm>
#include <set>

#include "core/globals.h"
#include "core/lpopup.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launcher {

using xbase::K;

namespace {

// The local text and the tooltip are raw literals that must pass through K() before they join the
// launcher's other texts; the English caption is handed on as it is.
struct ButtonText {
    const char* english;
    const char* local;
    const char* tooltip;
};

// Command1, Command2, Command6 of each menu code.
struct CodeTexts {
    std::string_view code;
    // The order is fixed: index_of() and the loop in start() both rely on Command1, Command2,
    // Command6 being entries 0, 1 and 2.
    std::array<ButtonText, 3> buttons;
};

const std::array<CodeTexts, 4>& button_texts() {
    static const std::array<CodeTexts, 4> texts = {{
        {"menu1100",
         {{{"MenuPlan", "식단짜기", "선택된 식때와 날짜의 식단짜기 작업창을 엽니다."},
           {"Detail", "경비계산",
            "식단짜기가 완료된 날짜의 경비계산(급식일지 인쇄) 작업창을 엽니다."},
           {"WeekPlan", "주간계획", "경비계산이 완료된 주의 주간계획 인쇄 작업창을 엽니다."}}}},
        {"menu2100",
         {{{"Foodstuffs", "식품발주", "경비계산이 완료된 주의 발주서 작성 인쇄 작업창을 엽니다."},
           {"Supplies", "소물발주", "선택된 날짜의 소물발주 작업창을 엽니다."},
           {"PriceList", "시장물가", "시장물가서 작성,전송,인쇄 작업창을 엽니다."}}}},
        {"menu3100",
         {{{"Foodstuffs", "식품입출", "선택된 날짜의 식품재료 입출 작업창을 엽니다."},
           {"Supplies", "소물입출", "선택된 날짜의 소물 입출 작업창을 엽니다."},
           {"Supplies", "소물입출", "선택된 날짜의 소물 입출 작업창을 엽니다."}}}},
        {"menu4240",
         {{{"Foodstuffs", "식품인쇄", "선택된 날짜의 식품재료 입출 작업창을 엽니다."},
           {"Supplies", "소물인쇄", "선택된 날짜의 소물 입출 작업창을 엽니다."},
           {"PrintAll", "종합인쇄", "선택된 날짜의 입출 작업창을 엽니다."}}}},
    }};
    return texts;
}

// Gives nullptr for a menu code without texts. start() then leaves the three buttons blank and
// keyword_caption() returns an empty string, so both callers must keep their check.
const CodeTexts* texts_of(std::string_view code) {
    for (const auto& t : button_texts())
        if (t.code == code) return &t;
    return nullptr;
}

std::size_t index_of(WorkButton b) {
    return b == WorkButton::command1 ? 0 : b == WorkButton::command2 ? 1 : 2;
}

const char* keyword_of(WorkButton b) {
    return b == WorkButton::command1   ? "command1-caption"
           : b == WorkButton::command2 ? "command2-caption"
                                       : "command6-caption";
}

std::string rtrimmed(std::string_view s) { return std::string(xbase::rtrim(s)); }

// Trailing blanks are cut here because click() compares captions for equality after trimming the
// shown one in the same way.
std::string localised(std::string_view screen, std::string_view keyword, std::string_view english,
                      const char* local) {
    return rtrimmed(core::changedefine(screen, keyword, english, K(local), core::g().clanguage));
}

// The pop-up tags of the launchers open now.
std::set<std::string>& open_tags() {
    // Shared by all launchers of the process: load() adds a tag, close() removes it, and
    // day_paste() looks here to learn whether the launcher that made a copy is still open.
    static std::set<std::string> tags;
    return tags;
}
// Grows with each load, so a launcher that later gets the same slot has a different tag. A copy
// made under "<alias>:4" therefore does not match the new holder "<alias>:5".
std::uint64_t next_tag = 0;

}  // namespace

// A table already open under this name is left as it is, so the order passed here takes effect
// only when this call does the opening.
void open_program_table(std::string_view name, std::string_view order) {
    auto& areas = xbase::WorkAreas::global();
    if (!areas.used(name))
        areas.use(platform::program_folder(), name, name, xbase::OpenMode::shared, order);
}

// Takes a slot, opens its table under the slot's alias and empties it, so that no rows of an
// earlier holder show up. The caller owns the result and must release it; if opening fails, the
// slot is given back here before the error goes on.
WeekGridSlot open_week_grid_slot() {
    WeekGridSlot s;
    s.slot = core::olist_take_slot("menu");
    s.recno = core::olist_table().recno();
    try {
        const auto path = core::slot_table("menu", s.slot);
        s.alias = core::slot_name("menu", s.slot);
        auto& areas = xbase::WorkAreas::global();
        // The alias may still be in use from before, so it is closed before the table is opened
        // under it.
        areas.close(s.alias);
        xbase::Table& t = areas.use(path.parent_path(), path.filename().string(), s.alias,
                                    xbase::OpenMode::exclusive);
        // Emptying the table needs the exclusive opening above.
        t.zap();
    } catch (...) {
        release_week_grid_slot(s);
        throw;
    }
    return s;
}

// The table is closed before the slot is freed, so that the next taker does not meet it open. The
// alias is still empty when opening failed before it was set, and then only the slot is given
// back.
void release_week_grid_slot(const WeekGridSlot& s) {
    if (!s.alias.empty()) xbase::WorkAreas::global().close(s.alias);
    core::olist_free_slot("menu", s.slot);
}

Launcher::~Launcher() = default;

// Must come before start(), which uses the week and the context set up here. The program tables
// are opened ahead of the grid slot, and the tag is built last because it needs the slot's alias.
void Launcher::load() {
    // Opening: the week of the working date, its weekday selected.
    week_of_working_date(week);
    ctx = context_from_globals({});

    open_program_table("ldefine", "ldefine");
    open_program_table("lconfig", "lc");
    open_program_table("olist", "");

    const WeekGridSlot grid = open_week_grid_slot();
    fname1 = grid.alias;
    slot_ = grid.slot;
    frecno1 = grid.recno;
    tag_ = fname1 + ":" + std::to_string(++next_tag);
    open_tags().insert(tag_);
}

void Launcher::start(std::string_view menu_code) {
    auto& g = core::g();
    ctx.menua = std::string(menu_code);
    period.format = order_format_start(ctx.id2);
    // The offset uses the count before this window is added: with two launchers counted it is 50,
    // and the count then becomes 3. counted_ remembers the increment, so that close() takes it
    // back once.
    cascade_ = static_cast<int>(g.menuc) * 25;
    g.menuc += 1;
    counted_ = true;

    build_tabs(ctx);
    // The grid starts on the working date's weekday, its header marked.
    marked_day = week.selected();

    command3 = {localised("common", "lastweek", "Lastweek", "전번주"),
                K("전번주 식단을 보여줍니다."), true};
    command4 = {localised("common", "nextweek", "Nextweek", "다음주"),
                K("다음주 식단을 보여줍니다."), true};

    const CodeTexts* texts = texts_of(ctx.menua);
    ButtonLook* looks[3] = {&command1, &command2, &command6};
    // Runs parallel to looks above: entry i of both arrays must mean the same button, since the
    // caption keyword comes from here and the target from there.
    constexpr WorkButton order[3] = {WorkButton::command1, WorkButton::command2,
                                     WorkButton::command6};
    for (std::size_t i = 0; i < 3; ++i) {
        *looks[i] = {};
        if (!texts) continue;
        const ButtonText& bt = texts->buttons[i];
        looks[i]->caption = localised(ctx.menua, keyword_of(order[i]), bt.english, bt.local);
        looks[i]->tooltip = K(bt.tooltip);
    }
    if (ctx.menua == "menu3100") {
        // Copied after the loop, so the hidden button takes over Command2's finished caption and
        // tooltip. menu32() later reads command6.caption for its window title.
        command6 = command2;
        command6.visible = false;
    }
}

int Launcher::height() const { return ctx.menua == "menu2100" ? 281 : 230; }

// Looked up by alias at every call, so no reference to the table is kept past close().
xbase::Table& Launcher::grid() const { return xbase::WorkAreas::global().get(fname1); }

bool Launcher::refresh() {
    const bool ok = refresh_context(ctx);
    refill_with_defaults();
    return ok;
}

// For opening, refresh and tab changes. The other moves call refill() alone and so keep the period
// the user has set.
FillResult Launcher::refill_with_defaults() {
    FillResult r = refill();
    // The fill opened this path's ctdfood, which the month's boxes read.
    period_defaults(period, week);
    return r;
}

// Command1's visibility changes only when the fill says so through set_command1; otherwise the
// button stays as it was. The result is kept in last_fill as well as returned.
FillResult Launcher::refill() {
    FillResult r = fill_week_grid(grid(), ctx, week, command1.caption, reported);
    if (r.set_command1) command1.visible = r.command1_visible;
    last_fill = r;
    return r;
}

// tab_click() gets the refill as a callback. The flag records whether it ran, so a switch that did
// not call it is still followed by a fill, and one that did is not filled twice.
bool Launcher::click_tab(int n) {
    bool refilled = false;
    const bool switched = tab_click(ctx, n, [&] {
        refill_with_defaults();
        refilled = true;
    });
    if (switched && !refilled) refill_with_defaults();
    return switched;
}

// Marks and selects weekday d, then writes the selected day into the period. The text "noaction"
// in tdata(4) suppresses that last step for one call and is cleared by it. A d outside 1 to 7
// returns early and leaves the flag standing.
void Launcher::headclick(int d) {
    if (d < 1 || d > 7) return;
    marked_day = d;
    choose_weekday(week, d);
    auto& tdata4 = core::g().tdata(4);
    if (core::text_of(tdata4) == "noaction") {
        tdata4 = std::string();
        return;
    }
    write_selected_day(period, week);
}

// The flag is set before headclick() so that paging through weeks keeps the weekday selected
// without overwriting the period's dates. week_forward() does the same with +7 days.
FillResult Launcher::week_back() {
    step_week(week, -7);
    core::g().tdata(4) = std::string("noaction");
    headclick(week.selected());
    return refill();
}

FillResult Launcher::week_forward() {
    step_week(week, 7);
    core::g().tdata(4) = std::string("noaction");
    headclick(week.selected());
    return refill();
}

const ButtonLook& Launcher::look(WorkButton button) const {
    return button == WorkButton::command1   ? command1
           : button == WorkButton::command2 ? command2
                                            : command6;
}

std::string Launcher::keyword_caption(WorkButton button) const {
    const CodeTexts* texts = texts_of(ctx.menua);
    if (!texts) return {};
    const ButtonText& bt = texts->buttons[index_of(button)];
    // The in/out launcher's hidden Command6 carries Command2's caption.
    const WorkButton keyword_button =
        (ctx.menua == "menu3100" && button == WorkButton::command6) ? WorkButton::command2 : button;
    return localised(ctx.menua, keyword_of(keyword_button), bt.english, bt.local);
}

// Names the screen a button leads to without opening it, empty for none. It repeats the choices of
// click() and the methods it calls, so a change in one must be made in the other.
std::string Launcher::button_screen(WorkButton button) const {
    const std::string& m = ctx.menua;
    switch (button) {
        case WorkButton::command1:
            if (m == "menu1100") return ctx.combined() ? "" : std::string(core::screen::menu11);
            if (m == "menu3100" || m == "menu4240") return std::string(core::screen::menu31);
            if (m == "menu2100") return std::string(core::screen::menu21);
            return {};
        case WorkButton::command2:
            if (m == "menu1100") return std::string(core::screen::menu12);
            if (m == "menu2100" || m == "menu3100" || m == "menu4240")
                return std::string(core::screen::menu31);
            return {};
        case WorkButton::command6:
            if (m == "menu1100")
                return std::string(ctx.combined() ? core::screen::report23 : core::screen::report2);
            if (m == "menu4240") return std::string(core::screen::menu31);
            if (m == "menu2100") return std::string(core::screen::pricelist);
            return {};  // hidden on the in/out launcher
    }
    return {};
}

// True means only that the day-plan branch ran, which plan_action() passes on as a request to
// refill. False covers both a click that did nothing and one that opened another screen.
bool Launcher::click(WorkButton button, std::string_view shown) {
    core::openclose();
    const std::string& m = ctx.menua;
    // The price survey's branch alone does not ask for its caption.
    if (m == "menu2100" && button == WorkButton::command6) {
        menu23();
        return false;
    }
    // The shown caption must equal the one rebuilt from the definitions for this menu code; a
    // button showing anything else does nothing.
    if (rtrimmed(shown) != keyword_caption(button)) return false;
    switch (button) {
        case WorkButton::command1:
            if (m == "menu1100") {
                menu11();
                return true;
            }
            if (m == "menu2100") menu21();
            if (m == "menu3100") menu31();
            if (m == "menu4240") menu32("menu4240");
            return false;
        case WorkButton::command2:
            if (m == "menu1100") menu12();
            if (m == "menu2100" || m == "menu3100" || m == "menu4240") menu32("menu3200");
            return false;
        case WorkButton::command6:
            if (m == "menu1100") sfrep2();
            if (m == "menu4240") menu32("menu4240");
            return false;
    }
    return false;
}

std::string Launcher::screen_caption(std::string_view prefix) const {
    return std::string(prefix) + "--" + rtrimmed(ctx.user) + "." + rtrimmed(ctx.rest) + "." +
           rtrimmed(ctx.lane) + "." + rtrimmed(ctx.bld) + "." + header(week.selected());
}

// Fills the globals the next screen reads. Callers that need another folder, such as menu12() for
// a combined path, overwrite the entry afterwards, so this call has to come first.
void Launcher::hand_off_day() {
    auto& g = core::g();
    g.tymd(1) = week.selected_key();
    g.tymd(8) = week.ymd8;
    g.tdata(7) = ctx.id2;
    g.tdir(1) = ctx.basedata;
    g.tdir(2) = ctx.workdata;
    g.tdir(3) = ctx.recipe;
}

void Launcher::menu11() {
    core::olist_mark("me11", 1);
    const std::string caption = screen_caption(command1.caption);
    hand_off_day();
    if (!ctx.combined()) core::open_screen(core::screen::menu11, {caption, ctx.menua});
}

void Launcher::menu12() {
    core::olist_mark("me12", 1);
    const std::string caption = screen_caption(K("경비계산"));
    hand_off_day();
    if (ctx.combined()) core::g().tdir(2) = ctx.comndata;
    core::open_screen(core::screen::menu12, {caption, ctx.menua});
}

void Launcher::menu31() {
    core::olist_mark("me31", 1);
    const std::string caption = screen_caption(K("식품입출"));
    hand_off_day();
    core::g().tdir(4) = ctx.comndata;
    core::open_screen(core::screen::menu31, {caption, std::string("menu3100")});
}

// Opens the same screen as menu31(); the mode passed as the second argument is what tells the uses
// apart.
void Launcher::menu32(std::string_view mode) {
    core::olist_mark("me32", 1);
    const std::string caption = screen_caption(command6.caption);
    hand_off_day();
    core::g().tdir(4) = ctx.comndata;
    core::open_screen(core::screen::menu31, {caption, std::string(mode)});
}

void Launcher::sfrep2() {
    const bool combined = ctx.combined();
    core::olist_mark(combined ? "re23" : "rep2", 1);
    const std::string caption = screen_caption(K("주간계획인쇄"));
    auto& g = core::g();
    // Here tymd 1 to 7 carry the whole week, where hand_off_day() puts the selected day into
    // tymd(1), so the two cannot be swapped.
    for (int d = 1; d <= 7; ++d) g.tymd(static_cast<std::size_t>(d)) = week.key(d);
    g.tymd(8) = week.ymd8;
    g.tdata(7) = ctx.id2;
    g.tdir(1) = ctx.basedata;
    g.tdir(2) = combined ? ctx.comndata : ctx.workdata;
    g.tdir(3) = ctx.recipe;
    g.tdir(4) = ctx.comndata;
    core::open_screen(combined ? core::screen::report23 : core::screen::report2,
                      {caption, ctx.menua});
}

// Can be called twice: counted_ and slot_ guard the count and the slot, so neither is given back
// again. The destructor does not call it, so the owner has to. True when tdata(5) held "login", a
// request that is cleared on reading.
bool Launcher::close() {
    auto& g = core::g();
    if (counted_) {
        g.menuc -= 1;
        counted_ = false;
    }
    if (slot_ > 0) {
        auto& areas = xbase::WorkAreas::global();
        try {
            areas.close(fname1);
        } catch (const xbase::Error&) {
            // The scratch table is private and emptied at the next opening:
            // a failed write-back loses nothing the user keeps.
        }
        core::olist_free_slot("menu", slot_);
        slot_ = 0;
        open_tags().erase(tag_);
    }
    if (core::text_of(g.tdata(5)) == "login") {
        g.tdata(5) = std::string();
        return true;
    }
    return false;
}

// ---- the order format and period

void Launcher::format_changed(OrderFormat format) {
    period.format = format;
    store_order_format(format);
    refill();
}

void Launcher::spinner_changed(int year, int month) {
    // Out-of-range values stop at the limit and do not carry over: month 13 becomes 12 of the same
    // year, and month 0 becomes 1.
    period.year = std::clamp(year, 1900, 9999);
    period.month = std::clamp(month, 1, 12);
    month_change(period);
}

void Launcher::box_chosen(PeriodBox box) {
    auto& g = core::g();
    period.box = box;
    if (box == PeriodBox::edit) {
        edit_clicked(period);
    } else {
        // A reference into period, not a copy: headclick() below may write the selected day into
        // this very box, and box_key() must then see the new text.
        std::string& chosen = box == PeriodBox::from ? period.from : period.until;
        // No date in the box yet: the selected day goes in first.
        if (xbase::rtrim(chosen.substr(0, std::min<std::size_t>(4, chosen.size()))).empty())
            headclick(week.selected());
        // The launcher moves to the week of the box's date, that date selected;
        // the header marks and the working date stay where they are.
        const std::string key = box_key(chosen);
        // A key such as "20240315" is parsed as "2024.03.15". With any other length an empty text
        // is parsed, and without a valid date the week shown stays as it is.
        const auto parsed = core::parse_working_date(
            key.size() == 8 ? key.substr(0, 4) + "." + key.substr(4, 2) + "." + key.substr(6, 2)
                            : std::string());
        const auto w =
            parsed ? core::week_of(parsed->year, parsed->month, parsed->day) : std::nullopt;
        if (w) {
            for (std::size_t i = 0; i < 7; ++i) week.ymd[i] = std::to_string(w->keys[i]);
            week.ymd8 = w->digits;
        }
    }
    // Left set for the next headclick(), which will then mark and select its day without writing
    // it into the period.
    g.tdata(4) = std::string("noaction");
    refill();
}

void Launcher::menu21() {
    auto& g = core::g();
    core::olist_mark("me21", 1);
    const std::string caption = screen_caption(K("발주하기"));
    g.tdata(7) = ctx.id2;
    g.tdir(1) = ctx.basedata;
    g.tdir(2) = ctx.workdata;
    g.tdir(3) = ctx.recipe;
    g.tdir(4) = ctx.comndata;
    // Runs before allocation_args(), which reads the boxes this may change.
    reset_short_boxes(period, week);
    const AllocationArgs a = allocation_args(period, week);
    // Checks the year part of the first and last day; if either is blank, the order screen is not
    // opened.
    if (xbase::rtrim(week.key(1).substr(0, 4)).empty() ||
        xbase::rtrim(week.key(7).substr(0, 4)).empty())
        return;
    core::open_screen(core::screen::menu21,
                      {caption, a.format, a.label, a.first, a.last, a.alternative});
}

void Launcher::menu23() {
    core::g().ldir(4) = ctx.comndata;
    // The survey works on the week shown unless a monthly period is set.
    if (period.format == OrderFormat::weekly)
        reset_to_week(period, week);
    else
        reset_short_boxes(period, week);
    core::open_screen(core::screen::pricelist, {survey_comment(period, week)});
}

// ---- editing the day plans

bool Launcher::editing() const { return command1.caption.starts_with(K("식단짜기")); }

// Stricter than editing(): a combined path gets no pop-up, and neither does a launcher whose grid
// is not loaded.
bool Launcher::popups() const { return editing() && !ctx.combined() && loaded(); }

namespace {

// The commands whose screens are not registered yet are offered disabled.
void enable_screens(core::lpopup& p) {
    // Button numbers follow the order of the captions passed to change(): 1 is the day plan, 5 the
    // persons fed, 6 the cost screen. Both pop-ups keep that order, so this serves the cell and
    // the header alike.
    p.button(1)->setEnabled(core::screen_registered(core::screen::menu11));
    p.button(5)->setEnabled(core::screen_registered(core::screen::lbase51));
    p.button(6)->setEnabled(core::screen_registered(core::screen::menu12));
}

}  // namespace

bool Launcher::cell_popup(int row, std::string_view text, bool show) {
    core::lpopup* p = core::g().lpopup;
    if (!p || !popups()) return false;
    // Kept for rclick(), which uses it as the grid row of a later paste or delete.
    rec1 = row;
    p->change("MENULIST", xbase::rtrim(text), K("식단짜기"), K("복사"), K("붙여넣기"), K("삭제"),
              K("급식인원"), K("경비계산"), tag_, false);
    enable_screens(*p);
    if (show) p->show_at(QCursor::pos());
    return true;
}

// The day is selected even when no pop-up follows, as on a combined path, so false does not mean
// that nothing changed. It also makes the clicked day the target of the commands chosen
// afterwards.
bool Launcher::header_popup(int d, bool show) {
    core::lpopup* p = core::g().lpopup;
    if (d < 1 || d > 7 || !editing()) return false;
    headclick(d);
    if (!p || !popups()) return false;
    // The code is the weekday digit followed by the grid's alias, for example "3" and then the
    // alias for the third column. rclick() and day_paste() take it apart again at the first
    // character.
    p->change(std::to_string(d) + fname1, header(d), K("식단짜기"), K("일간복사"), K("일간복구"),
              K("일간삭제"), K("급식인원"), K("경비계산"), tag_, false);
    enable_screens(*p);
    if (show) p->show_at(QCursor::pos());
    return true;
}

// Carries out the command the pop-up left in tdir(5), with its argument in tdir(4). The opener's
// tag must be this launcher's own, so with several launchers open the others leave the command
// alone.
Launcher::Rclick Launcher::rclick() {
    Rclick out;
    auto& gl = core::g();
    const std::string word = gl.tdir(5);
    if (word.empty() || !gl.lpopup || gl.lpopup->opener() != tag_ || !editing()) return out;
    const std::string arg = gl.tdir(4);
    // Cleared before the work starts, so that a further call during or after it does not find the
    // same command again. An unknown word is used up too, but is reported as not acted on.
    gl.tdir(5).clear();
    out.acted = true;
    if (word == "menu11") {
        out.refill = plan_action();
    } else if (word == "menu12") {
        // Passing the button's own caption satisfies the caption check in click().
        click(WorkButton::command2, command2.caption);
    } else if (word == "lbase51") {
        lbase51();
    } else if (word == "recover" || word == "delete") {
        gl.tdir(4).clear();
        popup(arg, rec1, word == "recover" ? SlotEdit::insert : SlotEdit::remove);
        out.refill = true;
    } else if (word == "dayrecover") {
        gl.tdir(4).clear();
        day_paste(arg, gl.lpopup->fname1_opener());
        out.refill = true;
    } else if (word == "daydelete") {
        gl.tdir(4).clear();
        // Only the day of this launcher's own header.
        if (arg.size() > 1 && arg.substr(1) == fname1) {
            // The day deleted is the selected one, which header_popup() set when it opened the
            // menu; the digit in the argument is not read here.
            day_delete();
            out.refill = true;
        }
    } else {
        out.acted = false;
    }
    return out;
}

bool Launcher::plan_action() {
    if (!editing()) return false;
    return click(WorkButton::command1, command1.caption);
}

void Launcher::report_refused(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        const std::string text =
            core::changedefine("login", "badfolder-msg",
                               "This folder name cannot be used:", K("쓸 수 없는 폴더 이름입니다:"),
                               core::g().clanguage);
        platform::message_box(xbase::from_cp949(text) + " " + xbase::from_cp949(name), "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
    }
}

// The change goes to the selected weekday's plan, while k is the grid row remembered when the
// pop-up was prepared.
EditOutcome Launcher::popup(std::string_view dish, int k, SlotEdit mode) {
    EditOutcome r = edit_day(ctx, week.selected_key(), {{std::string(dish), k, mode}});
    report_refused(r.refused);
    return r;
}

// Inserts the copied column's dishes into the selected day. The source is read from the copying
// launcher's grid now, not at the time of the copy, so it gives what that grid currently shows.
bool Launcher::day_paste(std::string_view day_code, std::string_view copied_by) {
    const std::string slot = day_code.size() > 1 ? std::string(day_code.substr(1)) : std::string();
    const int weekday = day_code.empty() ? 0 : day_code[0] - '0';
    // The copy names a slot; it is read only while the launcher that made
    // the copy still holds that slot.
    xbase::Table* source = nullptr;
    // Both tests are needed: the tag must belong to an open launcher, and it must start with the
    // slot named in the code. The colon keeps an alias ending in 1 from matching one ending in 12.
    if (!slot.empty() && open_tags().count(std::string(copied_by)) &&
        copied_by.starts_with(slot + ":"))
        source = xbase::WorkAreas::global().find(slot);
    if (!source || weekday < 1 || weekday > 7) {
        platform::message_box("일간복사한 식단창이 닫혀 붙여넣을 수 없습니다.", "morva95");
        return false;
    }
    std::vector<SlotChange> changes;
    const std::vector<std::string> column = grid_column(*source, weekday);
    // Blank rows are skipped but still count for the position: a column A, blank, B gives inserts
    // at 1 and 3. On a day holding X and Y at 1 and 2, the first yields A, X, Y and the second A,
    // X, B, Y.
    for (std::size_t r = 0; r < column.size(); ++r)
        if (!xbase::rtrim(column[r]).empty())
            changes.push_back({column[r], static_cast<int>(r + 1), SlotEdit::insert});
    // An empty source column counts as success and leaves the day untouched.
    if (changes.empty()) return true;
    const EditOutcome out = edit_day(ctx, week.selected_key(), changes);
    report_refused(out.refused);
    return out.done;
}

EditOutcome Launcher::day_delete() {
    const std::uint32_t n = loaded() ? grid().record_count() : 0;
    // Each removal at row 1 drops the top dish and moves the rest up, so repeating it empties the
    // day. The grid's row count serves as the upper limit: with 10 rows and a day of 4, edit_day()
    // stops at the fifth, which writes nothing.
    const std::vector<SlotChange> changes(n, SlotChange{std::string(), 1, SlotEdit::remove});
    EditOutcome r = edit_day(ctx, week.selected_key(), changes);
    report_refused(r.refused);
    return r;
}

void Launcher::lbase51() {
    if (!core::screen_registered(core::screen::lbase51)) return;
    auto& g = core::g();
    g.tdir(1) = ctx.basedata;
    g.tdir(2) = ctx.workdata;
    g.tdata(7) = ctx.id2;
    // Tells regain_focus() that the head-count screen was opened, so the next return of focus
    // takes the new numbers over.
    id3 = 4;
    g.tymd(1) = week.selected_key();
    const std::string caption = K("급식인원-") + rtrimmed(ctx.user) + "." + rtrimmed(ctx.rest) +
                                "." + rtrimmed(ctx.lane) + "." + rtrimmed(ctx.bld) + "." +
                                rtrimmed(ctx.term) + "." + header(week.selected());
    // An open head-count window closes before it opens again for this day.
    if (core::olist_state("lb51") == 1) core::close_open_screen("lb51");
    core::olist_mark("lb51", 1);
    core::open_screen(core::screen::lbase51, {1.0, caption});
}

bool Launcher::new4a() {
    if (!editing()) return false;
    return write_persons_fed(ctx, week.selected_key());
}

// After the head-count screen, the persons fed are written into the plan and the grid is not
// refilled, hence false. The marker is reset first, so a later return of focus takes the ordinary
// path and refills.
bool Launcher::regain_focus() {
    if (id3 == 4) {
        id3 = 0;
        new4a();
        return false;
    }
    refill();
    return true;
}

// The order matters: the windows are cleaned up while their tables are still open, then all work
// areas are closed, and the login is created last so that the tables it opens stay open. Either
// hook may be unset and is then skipped.
void Launcher::return_to_login() {
    auto& w = core::windows();
    if (w.cleanup) w.cleanup();
    xbase::WorkAreas::global().close_all();
    if (w.create_login) w.create_login();
}

}  // namespace launcher
