/*
 * Turns a caption, a mode and a start date into a chosen day, week or range, and then into the
 * action the caption calls for. show() takes an olist slot, opens its scratch table and works out
 * the week; later calendar moves write the new date to ymd and go through show3() and refill().
 * The choice lives in the shared globals (ymda, ymdb, tdata, tdir, tymd) as well as in the object,
 * so the two are changed together. ok() copies folders, codes and dates into those globals before
 * it opens a screen. close() gives the slot back, and the destructor calls it if nobody has.
 */
#include "launcher/chooser.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "launcher/menulist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launcher {

namespace fs = std::filesystem;
using xbase::K;

namespace {

// The literal passes through K because captions are held as CP949 bytes; comparing with the raw
// UTF-8 bytes would not match Korean text.
bool begins(std::string_view caption, const char* utf8) {
    return caption.starts_with(std::string_view(K(utf8)));
}

// Zero padding gives keys a fixed width, so they can be cut by byte position and compared as text:
// month 5 becomes "05".
std::string two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string four(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

// Reads the first eight bytes and ignores what follows. The digit test comes first so that
// std::stoi cannot throw, and ok() then refuses dates the calendar lacks: "20030231" passes the
// digits but gives nullopt.
std::optional<std::chrono::year_month_day> date_of(std::string_view key) {
    if (key.size() < 8) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i)
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
    const std::chrono::year_month_day d{
        std::chrono::year{std::stoi(std::string(key.substr(0, 4)))},
        std::chrono::month{static_cast<unsigned>(std::stoi(std::string(key.substr(4, 2))))},
        std::chrono::day{static_cast<unsigned>(std::stoi(std::string(key.substr(6, 2))))}};
    if (!d.ok()) return std::nullopt;
    return d;
}

std::string key_of(const std::chrono::year_month_day& d) {
    return four(static_cast<int>(d.year())) + two(static_cast<int>(unsigned(d.month()))) +
           two(static_cast<int>(unsigned(d.day())));
}

// A number is written as eight digits without decimals, so 20030507.0 becomes "20030507"; other
// values are taken as text.
std::string text_key(const core::Value& v) {
    if (std::holds_alternative<double>(v)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08ld", static_cast<long>(std::get<double>(v)));
        return buf;
    }
    return core::text_of(v);
}

// Text that does not begin with a number counts as 0, since atoi returns 0 for it.
int number_of(const core::Value& v) {
    if (std::holds_alternative<double>(v)) return static_cast<int>(std::get<double>(v));
    return std::atoi(core::text_of(v).c_str());
}

std::string first_of_month(int year, int month) { return four(year) + two(month) + "01"; }

std::string last_of_month(int year, int month) {
    using namespace std::chrono;
    // The last day is found as the day before the first of the next month, which leaves leap years
    // to the calendar: 2004 and 2 give 20040301 less one day, "20040229". December has to step
    // into January of the next year, as month 13 is no month.
    const year_month_day next =
        month >= 12 ? year_month_day{std::chrono::year{year + 1}, January, day{1}}
                    : year_month_day{std::chrono::year{year},
                                     std::chrono::month{unsigned(month + 1)}, day{1}};
    return key_of(year_month_day{sys_days{next} - days{1}});
}

// A failed action stops where it failed and says so, rather than going on
// with whatever the failing statement left behind.
void report_failure(const std::exception& e) {
    platform::message_box(std::string(e.what()), "morva95", platform::Buttons::ok,
                          platform::Icon::stop);
}

// An empty folder counts as having no table, so copy() lists the file as missing. The name is
// looked up without regard to case.
bool has_table(const std::string& stored_folder, std::string_view name) {
    if (stored_folder.empty()) return false;
    return fs::exists(
        xbase::find_nocase(platform::host_path(stored_folder), std::string(name) + ".dbf"));
}

// A scratch table of tempx under its own name, exclusive, emptied.
xbase::Table& empty_scratch(std::string_view name) {
    // A table already open under this name is reused and emptied in place, so whoever else works
    // through that alias sees the emptied table too.
    auto& areas = xbase::WorkAreas::global();
    if (!areas.used(name))
        areas.use(platform::program_folder() / "tempx", name, name, xbase::OpenMode::exclusive);
    xbase::Table& t = areas.get(name);
    t.zap();
    return t;
}

// The appended row becomes the current one and takes the values as text; fields not named stay
// blank. The source must stand on the row to copy, and its position is not moved.
void copy_fields(xbase::Table& from, xbase::Table& to, std::initializer_list<const char*> names) {
    to.append_blank();
    for (const char* n : names) to.replace(n, from.str(n));
}


}  // namespace

// Only the beginning of the caption counts, so text after the prefix may vary freely.
ChooserFamily chooser_family(std::string_view caption) {
    if (begins(caption, "인쇄하기")) return ChooserFamily::print;
    if (begins(caption, "날짜선택--경비계산 자료복사")) return ChooserFamily::copy;
    if (begins(caption, "범위선택")) return ChooserFamily::range;
    return ChooserFamily::other;
}

namespace {

// The box text of a date, its weekday's name from `name_of` (1 Sunday .. 7).
template <class NameOf>
std::string box_text(std::string_view key, NameOf&& name_of) {
    // The second digit from week_of is the weekday. 20030507 is a Wednesday, so name_of gets 4 and
    // its name follows "2003.05.07.". If week_of gives no such digit, name_of gets 0 and must cope
    // with it. A key that is no date gives an empty box.
    const auto d = date_of(key);
    if (!d) return {};
    const auto w =
        core::week_of(static_cast<int>(d->year()), static_cast<int>(unsigned(d->month())),
                      static_cast<int>(unsigned(d->day())));
    const int weekday = w && w->digits.size() > 1 ? w->digits[1] - '0' : 0;
    return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
           std::string(key.substr(6, 2)) + "." + std::string(xbase::rtrim(name_of(weekday)));
}

}  // namespace

std::string date_box_text(std::string_view key) {
    return box_text(key, [](int n) { return core::ymdc().lymdc3(n); });
}

std::string Chooser::box_text_of(std::string_view key) {
    // The names are looked up once a language, not at each box: the
    // spinners fill both boxes at every step.
    const std::string& language = core::g().clanguage;
    // The names are read at the first use, after a change of language, and after show() has
    // cleared weekdays_read_.
    if (!weekdays_read_ || weekdays_language_ != language) {
        for (int n = 1; n <= 7; ++n) weekdays_[std::size_t(n - 1)] = core::ymdc().lymdc3(n);
        weekdays_language_ = language;
        weekdays_read_ = true;
    }
    return box_text(key, [&](int n) -> std::string {
        // Numbers outside 1 to 7 go straight to lymdc3, which keeps the array index in range and
        // gives the same text as date_box_text.
        return n >= 1 && n <= 7 ? weekdays_[std::size_t(n - 1)] : core::ymdc().lymdc3(n);
    });
}

// Undoes the box format by position: "2003.05.07." gives "20030507". The digits are not checked
// here, so a caller that needs a real date must test the result, as choose_end() does.
std::string date_box_key(std::string_view box) {
    if (box.size() < 10) return {};
    return std::string(box.substr(0, 4)) + std::string(box.substr(5, 2)) +
           std::string(box.substr(8, 2));
}

MonthOrders month_orders(xbase::Table& ctdfood, std::string_view ym) {
    MonthOrders out;
    if (ctdfood.order() != "ctdf") ctdfood.set_order("ctdf");
    auto date = [](const xbase::Table& t) { return core::day_key(t); };
    // The index key begins with the month, so this lands on the month's first order. Its date is
    // read at once, because the search for the last order moves the record pointer.
    if (!ctdfood.seek(ym)) return out;
    out.first = date(ctdfood);
    // The last order of the month: the row before the first key of the
    // months after it.
    const int y = std::atoi(std::string(ym.substr(0, 4)).c_str());
    const int m = std::atoi(std::string(ym.substr(4, 2)).c_str());
    // "200305" looks for "200306", and "200312" for "200401".
    const std::string next = m >= 12 ? four(y + 1) + "01" : four(y) + two(m + 1);
    ctdfood.seek_near(next);
    // At the end of the file no later month has orders, so the bottom row is the candidate;
    // otherwise it is the row just before the one found.
    if (ctdfood.eof())
        ctdfood.go_bottom();
    else
        ctdfood.skip(-1);
    // The month is checked again on the row reached; if it does not belong to this month, the
    // first date serves as the last one too.
    out.last = ctdfood.str("ym") == ym ? date(ctdfood) : out.first;
    return out;
}

// close() sets slot_ to 0, so a chooser already closed is not closed a second time here.
Chooser::~Chooser() {
    if (slot_ > 0) close();
}

// The table is looked up by alias at each call, so this needs the fname1 that show() sets; call it
// only while loaded() is true.
xbase::Table& Chooser::grid() const { return xbase::WorkAreas::global().get(fname1); }

// Order sheets differ from the other captions just in which common source the context refresh
// uses.
RefreshRule Chooser::rule() const {
    RefreshRule r;
    r.close_screens = false;
    r.set_caption = false;
    r.common = begins(caption_, "인쇄하기--발주서--") ? RefreshRule::Common::order
                                                      : RefreshRule::Common::dayrep;
    return r;
}

void Chooser::take_week() {
    auto& g = core::g();
    if (!core::ymdc().lymdc2()) return;  // no such date: the week shown stays
    for (std::size_t i = 0; i < 7; ++i) week.ymd[i] = text_key(g.tymd(i + 1));
    const std::string digits = core::text_of(g.tymd(8));
    const char week_digit = digits.empty() ? '1' : digits[0];
    // The first digit is the week, the second the weekday. The first show takes both from the
    // calendar; later ones keep the weekday already picked: with "34" computed and column 2
    // selected, ymd8 becomes "32". An empty result counts as week 1.
    if (!shown_)
        week.ymd8 = digits.size() >= 2 ? digits : std::string(1, week_digit) + "1";
    else
        week.ymd8 = std::string(1, week_digit) + static_cast<char>('0' + week.selected());
}

bool Chooser::show() {
    auto& g = core::g();
    // 1. Slot and scratch table; a chooser shown again keeps the slot it holds.
    open_program_table("ldefine", "ldefine");
    open_program_table("lconfig", "lc");
    open_program_table("olist", "");
    if (slot_ == 0) {
        const int slot = core::olist_take_slot("menu");
        // The record number is read straight after the slot is taken, while olist still stands on
        // that row.
        const std::uint32_t recno = core::olist_table().recno();
        // slot_ is set only once the table is open. If the opening fails, the slot is freed here
        // and the error passed on; slot_ is still 0, so the destructor does not free it again.
        try {
            const auto path = core::slot_table("menu", slot);
            fname1 = core::slot_name("menu", slot);
            auto& areas = xbase::WorkAreas::global();
            areas.close(fname1);
            areas.use(path.parent_path(), path.filename().string(), fname1,
                      xbase::OpenMode::exclusive);
        } catch (...) {
            core::olist_free_slot("menu", slot);
            fname1.clear();
            throw;
        }
        slot_ = slot;
        frecno1 = recno;
    }
    // A second show skips the opening above, so the rows of the previous one have to be removed
    // here.
    grid().zap();

    // 2. The week of the start date.
    if (!shown_ && !core::ymdc().lymdc2()) week_of_working_date(week);
    take_week();

    // 3. Inputs; the weekday names read again.
    weekdays_read_ = false;
    ctx = LauncherContext{};
    for (int n = 1; n <= tab_count; ++n) ctx.tab(n).colour = tab_colour(n);
    ctx.id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    ctx.term = g.ldata(5);
    // A mode outside 0 to 2 is treated as 0. The option starts out equal to the mode: none, weekly
    // or monthly.
    mode = number_of(g.tdata(1));
    if (mode < 0 || mode > 2) mode = 0;
    option = mode;
    g.tdata(2) = week.key(7);
    // The spinners start from the week's last day, so a week from 20030427 to 20030503 shows May
    // 2003.
    year = std::atoi(week.key(7).substr(0, 4).c_str());
    month = std::atoi(week.key(7).substr(4, 2).c_str());
    const std::string start = g.ymd(1) + g.ymd(2) + g.ymd(3);
    // If ymdb equals the start date, the calendar was opened on the until date, and picks in a
    // range then move that end.
    end = g.ymdb == start ? 2 : 1;

    // 4. Caption.
    caption_ = core::text_of(g.tdata(3));
    ctx.caption = caption_;
    monthly_offered = !begins(caption_, "인쇄하기--주간계획--");

    // 5. Layout.
    show2();

    // 6. Tabs blanked, the week relabelled.
    for (LauncherTab& t : ctx.tabs) t.code = std::string(5, ' ');
    show3();
    // Set only after show3(), so that each take_week() up to here still takes the weekday from the
    // start date instead of the selected column.
    shown_ = true;

    // 7, 8. Tabs and the tab refresh.
    build_tabs(ctx);
    // The false of a needed login is passed on, and the caller then has to close the chooser.
    return refresh();
}

void Chooser::show2() {
    auto& g = core::g();
    layout = {};
    layout.until = mode >= 1;
    layout.option = mode >= 1;
    layout.monthly = mode == 2 && option == 2;
    // Defaults fill blank dates only; dates the opener has set are kept. Mode 1 takes the week's
    // ends, mode 2 the ends of the spinner month.
    if (mode == 1) {
        if (xbase::trim(g.ymda).empty()) g.ymda = week.key(1);
        if (xbase::trim(g.ymdb).empty()) g.ymdb = week.key(7);
    } else if (mode == 2) {
        if (xbase::trim(g.ymda).empty()) g.ymda = first_of_month(year, month);
        if (xbase::trim(g.ymdb).empty()) g.ymdb = last_of_month(year, month);
    }
    from_box = box_text_of(g.ymda);
    until_box = mode >= 1 ? box_text_of(g.ymdb) : std::string();
    // In day mode the picked column decides the date, so this replaces the ymda shown just above
    // unless tdata(4) holds "noaction".
    if (mode == 0) headclick(week.selected());

    const bool pictures =
        begins(caption_, "인쇄하기--식품List--") || begins(caption_, "인쇄하기--조리카드--");
    layout.picture_ok = pictures;
    layout.print = pictures;
}

// The week must be recomputed before the pick, since headclick() takes its dates from the week's
// keys. With the weekly option this moves both ends to the new week.
void Chooser::show3() {
    take_week();
    headclick(week.selected());
}

// The global date and its box are set together, because order_sheet() and choose_end() read dates
// back from the boxes. An empty key blanks both.
void Chooser::set_from(const std::string& key) {
    core::g().ymda = key;
    from_box = box_text_of(key);
}

void Chooser::set_until(const std::string& key) {
    core::g().ymdb = key;
    until_box = box_text_of(key);
}

void Chooser::headclick(int d) {
    if (d < 1 || d > 7) return;
    marked_day = d;
    // Just the weekday digit changes: picking column 5 turns "32" into "35".
    week.ymd8 = std::string(1, week.week_digit()) + static_cast<char>('0' + d);
    auto& tdata4 = core::g().tdata(4);
    // "noaction" works once: the highlight has already moved, the dates stay as they are, and the
    // mark is cleared so that the next pick counts again.
    if (core::text_of(tdata4) == "noaction") {
        tdata4 = std::string();
        return;
    }
    // With the weekly option any column selects the whole week; with the monthly one the pick
    // moves the end chosen in `end`; otherwise the day itself is the choice.
    switch (option) {
        case 1:
            set_from(week.key(1));
            set_until(week.key(7));
            break;
        case 2:
            if (end == 2)
                set_until(week.key(d));
            else
                set_from(week.key(d));
            break;
        default:
            set_from(week.key(d));
            break;
    }
}

void Chooser::move_calendar(const std::string& key, bool suppress) {
    auto& g = core::g();
    if (key.size() >= 8) {
        g.ymd(1) = key.substr(0, 4);
        g.ymd(2) = key.substr(4, 2);
        g.ymd(3) = key.substr(6, 2);
    }
    // This has to be set before show3(), whose headclick() reads and clears it. A key shorter than
    // eight bytes leaves ymd alone, and the week is drawn again.
    g.tdata(4) = suppress ? std::string("noaction") : std::string();
    show3();
    refill();
}

void Chooser::week_back() {
    const auto sunday = date_of(week.key(1));
    if (!sunday) return;
    // Subtracting on sys_days crosses months and years correctly: 20030504 goes to 20030427.
    move_calendar(
        key_of(std::chrono::year_month_day{std::chrono::sys_days{*sunday} - std::chrono::days{7}}),
        option == 2);
}

void Chooser::week_forward() {
    const auto sunday = date_of(week.key(1));
    if (!sunday) return;
    move_calendar(
        key_of(std::chrono::year_month_day{std::chrono::sys_days{*sunday} + std::chrono::days{7}}),
        option == 2);
}

void Chooser::choose_end(int which) {
    if (which != 1 && which != 2) return;
    end = which;
    // Outside the monthly option the end is just remembered; the calendar and the dates do not
    // move.
    if (option != 2) return;
    const std::string key = date_box_key(which == 1 ? from_box : until_box);
    if (!date_of(key)) return;  // a blank box (a month without orders): nowhere to go
    year = std::atoi(key.substr(0, 4).c_str());
    month = std::atoi(key.substr(4, 2).c_str());
    // Suppressed because this only shows where the chosen end lies; the pick would otherwise write
    // a date over it.
    move_calendar(key, true);
}

bool Chooser::choose_option(int value) {
    if (value != 1 && value != 2) return false;
    if (value == 2 && !monthly_offered) return false;
    option = value;
    // Only the layout follows at once; the dates and boxes keep their values until the next pick
    // or calendar move.
    layout.monthly = value == 2;
    return true;
}

void Chooser::spin(int y, int m) {
    if (y < 1900 || y > 9999 || m < 1 || m > 12) return;
    // The spinner values are kept even outside the monthly option, where the dates and the
    // calendar do not follow them.
    year = y;
    month = m;
    if (option != 2) return;
    auto& areas = xbase::WorkAreas::global();
    if (begins(caption_, "인쇄하기--발주서--")) {
        // Order sheets set both ends, to the days of the month's first and last orders. A month
        // without orders blanks both boxes; without the orders table open, the dates stay as they
        // were.
        if (areas.used("ctdfood")) {
            const MonthOrders o = month_orders(areas.get("ctdfood"), four(y) + two(m));
            set_from(o.first);
            set_until(o.last);
        }
    } else if (end == 2) {
        set_until(first_of_month(y, m));
    } else {
        set_from(first_of_month(y, m));
    }
    // The dates were set just above, so the pick is suppressed; the column selected in the new
    // week would otherwise replace one of them.
    move_calendar(first_of_month(y, m), true);
}

bool Chooser::open_and_fill() {
    OpenedSources opened = open_week_sources(ctx, {}, reported_);
    // When a login is needed the grid is left unfilled, and false tells the caller to close the
    // chooser.
    if (opened.result.outcome == FillOutcome::relogin) {
        relogin_ = true;
        source_open_ = false;
        return false;
    }
    // Remembered so that refill() knows whether day plans under sfdbf1 belong to the current path.
    // A null source is still handed to the fill.
    source_open_ = opened.source != nullptr;
    fill_from(grid(), opened.source, ctx, week);
    report_missing(ctx, opened.result, reported_);
    return true;
}

bool Chooser::refresh() {
    try {
        refresh_context(ctx, rule());
        return open_and_fill();
    } catch (const std::exception& e) {
        // A reopen that failed leaves nothing of another path to show.
        source_open_ = false;
        // sfdbf1 is closed so that no later refill can read it, and the grid is filled without a
        // source.
        auto& areas = xbase::WorkAreas::global();
        areas.close("sfdbf1");
        if (loaded()) fill_from(grid(), nullptr, ctx, week);
        report_failure(e);
        // True although the refresh failed: false is reserved for the case in which the chooser
        // must close, and after an error it stays open.
        return true;
    }
}

void Chooser::refill() {
    if (!loaded()) return;
    auto& areas = xbase::WorkAreas::global();
    // Both tests are needed: the alias may have been closed elsewhere since, or be open although
    // the last refresh found no source.
    xbase::Table* source = source_open_ && areas.used("sfdbf1") ? &areas.get("sfdbf1") : nullptr;
    fill_from(grid(), source, ctx, week);
}

bool Chooser::click_tab(int n) {
    const ChooserFamily f = family();
    if (f != ChooserFamily::print && f != ChooserFamily::copy) return false;
    bool ok = true;
    try {
        // `ok` changes only if tab_click runs the callback. A switch whose refill asks for a login
        // therefore returns false, as does a click that switched nothing.
        const bool switched = tab_click(
            ctx, n, [&] { ok = open_and_fill(); }, rule(), f == ChooserFamily::print);
        return switched && ok;
    } catch (const std::exception& e) {
        report_failure(e);
        return false;
    }
}

std::string Chooser::ok_screen() const {
    const std::string_view c = caption_;
    if (begins(c, "인쇄하기--식단표--")) return std::string(core::screen::mprint);
    if (begins(c, "인쇄하기--식품List--") || begins(c, "인쇄하기--조리카드--"))
        return std::string(core::screen::report1);
    if (begins(c, "인쇄하기--발주서--")) return std::string(core::screen::menu213);
    // The weekly plan and the daily log have a second screen for the combined path. The choice
    // must agree with weekly_plan() and daily_log(), since ok_enabled() judges by this name.
    if (begins(c, "인쇄하기--주간계획--"))
        return std::string(combined() ? core::screen::report23 : core::screen::report2);
    if (begins(c, "인쇄하기--급식일지--"))
        return std::string(combined() ? core::screen::report33 : core::screen::report3);
    return {};
}

bool Chooser::ok_enabled() const {
    const std::string screen = ok_screen();
    return screen.empty() || core::screen_registered(screen);
}

ChooserAction Chooser::ok(bool print_mode) {
    // Set before the dispatch, so it is written for each caption, even when the action is then
    // refused.
    core::g().tdir(1) = ctx.basedata;
    try {
        // An error in an action is reported and becomes `none`, so the chooser stays open for
        // another try.
        return dispatch(print_mode);
    } catch (const std::exception& e) {
        report_failure(e);
        return ChooserAction::none;
    }
}

ChooserAction Chooser::dispatch(bool print_mode) {
    const std::string_view c = caption_;
    const bool foods = begins(c, "인쇄하기--식품List--");
    const bool recipe = begins(c, "인쇄하기--조리카드--");
    // Only the food list and the recipe cards have a print button.
    if (print_mode && !foods && !recipe) return ChooserAction::none;
    if (begins(c, "인쇄하기--식단표--")) return menu_sheet();
    if (foods) return food_list(K("식품List"), print_mode);
    if (recipe) return food_list(K("조리카드"), print_mode);
    if (begins(c, "인쇄하기--발주서--")) return order_sheet();
    if (begins(c, "인쇄하기--주간계획--")) return weekly_plan();
    if (begins(c, "인쇄하기--급식일지--")) return daily_log();
    if (begins(c, "날짜선택--경비계산 자료복사")) return copy();
    if (begins(c, "범위선택")) return ChooserAction::close;
    return ChooserAction::none;
}

void Chooser::register_and_open(std::string_view olist_code, std::string_view screen,
                                const core::ScreenArgs& with) {
    // The print screen of an earlier dispatch that is still open is closed
    // and opened anew for the new period.
    if (core::olist_state(olist_code) == 1) core::close_open_screen(olist_code);
    // Marked as open before the screen is made, so the olist state is already 1 when the screen
    // starts.
    core::olist_mark(olist_code, 1);
    core::open_screen(screen, with);
}

ChooserAction Chooser::menu_sheet() {
    auto& g = core::g();
    int used = 0;
    for (int n = 1; n <= tab_count; ++n) {
        const LauncherTab& t = ctx.tab(n);
        // Stops at the first unused tab, so used tabs must stand together from tab 1. With tabs 1
        // to 3 used, pdata(1, 1) becomes 3; with none it is still 1.
        if (!t.used()) break;
        g.pdata(2, static_cast<std::size_t>(n)) = xbase::pad_bytes(t.code, 5);
        g.pdata(3, static_cast<std::size_t>(n)) = static_cast<double>(t.colour);
        used = n;
    }
    g.pdata(1, 1) = static_cast<double>(std::max(1, used));
    g.tdir(2) = combined() ? ctx.comndata : ctx.workdata;
    g.tymd(1) = g.ymda;
    g.tymd(7) = g.ymdb;
    g.tdata(7) = ctx.id2;
    register_and_open("mprt", core::screen::mprint, {caption_, std::string("menu4110")});
    return ChooserAction::stay;
}

ChooserAction Chooser::food_list(std::string_view what, bool print_mode) {
    // The combined path is refused before any global besides tdir(1) is touched.
    if (combined()) return ChooserAction::none;
    auto& g = core::g();
    g.tdir(2) = ctx.workdata;
    g.tdata(7) = ctx.id2;
    register_and_open("rep1", core::screen::report1,
                      {std::string(what), std::string(print_mode ? "2" : "1")});
    // The job has run: its screen goes, the chooser takes its tables back.
    core::close_open_screen("rep1");
    refresh();
    return ChooserAction::refreshed;
}

ChooserAction Chooser::order_sheet() {
    auto& g = core::g();
    g.tdir(2) = ctx.workdata;
    g.tdata(7) = ctx.id2;
    // The monthly option passes the month, such as "200305", and the dates in the boxes; otherwise
    // the whole shown week goes out under its label, whichever day is picked.
    if (option == 2) {
        g.tdata(2) = 2.0;
        g.tdata(3) = four(year) + two(month);
        g.tymd(1) = date_box_key(from_box);
        g.tymd(7) = date_box_key(until_box);
    } else {
        g.tdata(2) = 1.0;
        g.tdata(3) = label();
        g.tymd(1) = week.key(1);
        g.tymd(7) = week.key(7);
    }
    register_and_open("m213", core::screen::menu213, {caption_});
    return ChooserAction::close;
}

ChooserAction Chooser::weekly_plan() {
    // The order of calls matters here too: folder, period and code are in the globals before the
    // screen opens.
    auto& g = core::g();
    g.tdir(2) = combined() ? ctx.comndata : ctx.workdata;
    g.tymd(1) = g.ymda;
    g.tymd(7) = g.ymdb;
    g.tdata(7) = ctx.id2;
    if (combined())
        register_and_open("re23", core::screen::report23, {caption_, std::string("menu4220")});
    else
        register_and_open("rep2", core::screen::report2, {caption_, std::string("menu4220")});
    return ChooserAction::stay;
}

ChooserAction Chooser::daily_log() {
    auto& g = core::g();
    g.tdir(2) = combined() ? ctx.comndata : ctx.workdata;
    // The log covers one day, so the selected day and its week and weekday digits are passed, not
    // the range in ymda and ymdb.
    g.tymd(1) = week.selected_key();
    g.tymd(8) = week.ymd8;
    g.tdata(7) = ctx.id2;
    if (combined())
        register_and_open("re33", core::screen::report33, {caption_, std::string("menu4230")});
    else
        register_and_open("rep3", core::screen::report3, {caption_, std::string("menu4230")});
    return ChooserAction::stay;
}

ChooserAction Chooser::copy() {
    auto& g = core::g();
    if (combined()) {
        platform::message_box("공통경로 자료는 복사할수 없습니다.", "morva95");
        return ChooserAction::none;
    }
    const std::string key = week.selected_key();
    g.tymd(1) = key;
    xbase::Table& to_costs = empty_scratch("sfdbf21");
    xbase::Table& to_foods = empty_scratch("sfdbf241");

    // Without the path's own cost tables the copy would read whatever is
    // open under their names (usually the cost sheet's own day): refused,
    // with both copy tables left empty so that the cost sheet keeps its day.
    std::string missing;
    // Both files are checked before anything is closed, so the message can name them together, as
    // in "sfdbf2.dbf, sfdbf22.dbf".
    for (const char* name : {"sfdbf2", "sfdbf22"})
        if (!has_table(ctx.workdata, name))
            missing += (missing.empty() ? "" : ", ") + std::string(name) + ".dbf";
    if (!missing.empty()) {
        platform::message_box("복사할 경비계산 자료가 없습니다.\n" +
                                  xbase::from_cp949(ctx.workdata) + " : " + missing,
                              "morva95", platform::Buttons::ok, platform::Icon::exclamation);
        return ChooserAction::none;
    }

    auto& areas = xbase::WorkAreas::global();
    const fs::path folder = platform::host_path(ctx.workdata);
    // The alias may still be open on another folder, so it is closed first and reopened on the
    // chosen path.
    areas.close("sfdbf2");
    xbase::Table& costs = areas.use(folder, "sfdbf2", "sfdbf2", xbase::OpenMode::shared, "sfdbf2");
    areas.close("sfdbf22");
    xbase::Table& foods =
        areas.use(folder, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");

    // The seek finds the day's first row, and the loop runs until the date changes. This relies on
    // the index keeping the rows of a day together; a day without rows copies nothing.
    if (costs.seek(key))
        for (; !costs.eof() && core::day_key(costs) == key;
             costs.skip())
            copy_fields(
                costs, to_costs,
                {"menu", "foodstuffs", "std1", "std2", "unit", "mass", "uprice", "price", "ssort"});
    if (foods.seek(key))
        for (; !foods.eof() && core::day_key(foods) == key;
             foods.skip())
            copy_fields(
                foods, to_foods,
                {"foodstuffs", "std1", "std2", "unit", "fss", "mass", "uprice", "price", "ssort"});
    to_costs.flush();
    to_foods.flush();
    return ChooserAction::close;
}

// ymdb keeps its value, and the slot stays taken until close().
void Chooser::cancel() { core::g().ymda.clear(); }

bool Chooser::close() {
    auto& g = core::g();
    if (slot_ > 0) {
        // The table is closed before the slot is freed, so the slot is not offered again while its
        // table is open. An xbase::Error here must not keep the slot from being freed.
        try {
            xbase::WorkAreas::global().close(fname1);
        } catch (const xbase::Error&) {
            // The scratch table is private and emptied at its next opening.
        }
        core::olist_free_slot("menu", slot_);
        slot_ = 0;
    }
    // Checked even when no slot was held. The mark is cleared when read, so a second call returns
    // false.
    if (core::text_of(g.tdata(5)) == "login") {
        g.tdata(5) = std::string();
        return true;
    }
    return false;
}

}  // namespace launcher
