/*
 * Runs the logic of the HACCP screen: claims a menu slot with its own week grid, keeps the open
 * tables in step with the program path, and rebuilds the item list for the chosen day. open() must
 * come first, since it gives grid() its alias; refresh() then settles the context, reopens the
 * path's tables, fills the grid and ends in refresh2(). A tab switch runs this chain on a new
 * context, a week step just its grid and day parts. close() gives back the slot and stores the
 * window position.
 */
#include "haccp/screen.h"

#include <cstdio>
#include <string>

#include "basedata/recipe.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/common_folders.h"
#include "datastore/maintenance.h"
#include "haccp/items.h"
#include "haccp/settings.h"
#include "haccp/store.h"
#include "launcher/menulist.h"
#include "ordering/period_rows.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {

namespace {

using xbase::K;

std::string rtrimmed(std::string_view s) { return std::string(xbase::rtrim(s)); }

std::string lang() { return core::g().clanguage; }

std::string localised(std::string_view screen, std::string_view keyword, std::string_view english,
                      const char* local) {
    return rtrimmed(core::changedefine(screen, keyword, english, K(local), lang()));
}

struct PageText {
    const char* local;
    const char* english;
};
constexpr std::array<PageText, page2_count> page_texts = {{
    {"식단", "Menu"},
    {"검수", "CheckUp"},
    {"냉장고", "Fridge"},
    {"세척", "Washing"},
    {"해동", "Thawing"},
    {"가열", "Heating"},
    {"비가열", "NonHeat"},
    {"배식전", "BeforeProvide"},
    {"배식", "Provide"},
    {"개인", "Workers"},
    {"식기", "Flatware"},
    {"시설", "Institution"},
    {"보존식", "Perpetuate"},
    {"Excel", "Excel"},
}};

// The "yl" + "haccp" record of lconfig, stood on; false when missing.
bool seek_position(xbase::Table& lc) {
    if (lc.order() != "lc") lc.set_order("lc");
    return lc.seek(core::lconfig_key("yl", "haccp"));
}

// The sibling of tab n has day plans where the grid reads them: a combined
// path reads its common folder and is never refused here.
bool has_day_plans(const launcher::LauncherContext& c) {
    if (c.combined()) return true;
    if (!c.folders_ok || c.workdata.empty()) return false;
    const auto folder = platform::host_path(c.workdata);
    return std::filesystem::exists(xbase::find_nocase(folder, "sfdbf1.dbf"));
}

}  // namespace

// Page 2 gives 3100 + 20 = 3120; a number outside 1 to 14 falls back to the screen's own topic.
int page_help_topic(int page) {
    return page < 1 || page > page2_count ? help_topic : 3100 + 10 * page;
}

// The page number is joined straight onto page2, so page 3 looks up page23-caption; a page out of
// range gives an empty text before the array is indexed.
std::string page_caption(int page) {
    if (page < 1 || page > page2_count) return {};
    const PageText& t = page_texts[static_cast<std::size_t>(page - 1)];
    return localised("haccp", "page2" + std::to_string(page) + "-caption", t.english, t.local);
}

std::string screen_caption(const launcher::LauncherContext& ctx) {
    return localised("haccp", "form-caption", "HACCP", "HACCP") + "--" + rtrimmed(ctx.user) + "." +
           rtrimmed(ctx.rest) + "." + rtrimmed(ctx.lane) + "." + rtrimmed(ctx.bld);
}

// A screen destroyed while still open gives back its slot here, with left 0 and top 30 as the
// position to store. Exceptions stop here because one leaving a destructor would end the program.
Screen::~Screen() {
    if (slot_ > 0) {
        try {
            close(0, 30);
        } catch (...) {
            // Nothing of the user's is kept in the week grid or the slot.
        }
    }
}

void Screen::open() {
    launcher::week_of_working_date(week);
    ctx = launcher::context_from_globals("haccp");

    launcher::open_program_table("ldefine", "ldefine");
    launcher::open_program_table("lconfig", "lc");
    launcher::open_program_table("olist", "");

    // The slot is claimed before the tables because the scratch folder is taken from the path of
    // its grid table. A failure in between releases it and passes the error on; slot_ is still 0
    // then, so the destructor has nothing to close.
    const launcher::WeekGridSlot grid = launcher::open_week_grid_slot();
    try {
        open_base_tables();
        auto& areas = xbase::WorkAreas::global();
        if (!areas.used(list_alias) || !areas.used(log_alias))
            open_scratch(core::slot_table("menu", grid.slot).parent_path());
    } catch (...) {
        launcher::release_week_grid_slot(grid);
        throw;
    }
    fname1 = grid.alias;
    slot_ = grid.slot;
    frecno1 = grid.recno;

    launcher::build_tabs(ctx);
    // The program tabs share one background colour, which the combined
    // grid's bands take.
    for (launcher::LauncherTab& t : ctx.tabs) t.colour = launcher::tab_colour(1);
    marked_day = week.selected();
    command3 = localised("common", "lastweek", "Lastweek", "전번주");
    command4 = localised("common", "nextweek", "Nextweek", "다음주");
    export_options();  // made with its defaults when missing
}

xbase::Table& Screen::grid() const { return xbase::WorkAreas::global().get(fname1); }

// Closes the alias of the last recipe and that of the new one, so that open_recipe starts with
// neither in use, even when both names are the same.
void Screen::open_ingredients() {
    auto& areas = xbase::WorkAreas::global();
    if (!m123.empty()) areas.close(m123);
    m123 = basedata::line_alias(ctx.recipe);
    m129 = dish_file(ctx.recipe);
    areas.close(m123);
    basedata::open_recipe(ctx.basedata, ctx.recipe);
}

void Screen::open_base_tables() {
    open_ingredients();
    auto& areas = xbase::WorkAreas::global();
    // The three aliases count as one set: if one is closed, all are opened again. If all were
    // already open, recipe_open stays as it is, empty on a new screen, so the next
    // open_recipe_tables switches the attribute tables to the context's recipe.
    if (!areas.used(dish_alias) || !areas.used(foodstuff_alias) || !areas.used(hygiene_alias)) {
        open_store(platform::host_path(ctx.basedata), ctx.recipe);
        recipe_open = ctx.recipe;
    }
    ordering::shared_when_closed(ctx.basedata, "huncstmr", "ctc4");
    ordering::shared_when_closed(ctx.basedata, "sfdbf5", "sfdbf5");
}

void Screen::open_order_file() {
    auto& areas = xbase::WorkAreas::global();
    areas.close("ctfood");
    // The record is sought by the path's first four bytes, so that a
    // combined path takes the order file of its plain node.
    const std::string name = datastore::order_file_name(ctx.id2.substr(0, 4));
    areas.use(platform::host_path(ctx.basedata), name, "ctfood", xbase::OpenMode::shared, "ctf");
}

// Refused folders leave the recipe's tables as they were, but open_day_tables still runs, because
// it has to close the day tables of the former path.
void Screen::open_path_tables() {
    if (ctx.folders_ok) {
        if (basedata::line_alias(ctx.recipe) != m123) open_ingredients();
        open_recipe_tables();
        open_order_file();
    }
    open_day_tables();
}

void Screen::open_recipe_tables() {
    if (!ctx.folders_ok) return;
    auto& areas = xbase::WorkAreas::global();
    const bool open =
        areas.used(dish_alias) && areas.used(foodstuff_alias) && areas.used(hygiene_alias);
    if (open && recipe_open == ctx.recipe) return;
    const auto base = platform::host_path(ctx.basedata);
    // With all three open and just the recipe changed, the dish and foodstuff tables are switched;
    // the hygiene table stays, since its file name does not carry the recipe.
    if (!open)
        open_store(base, ctx.recipe);
    else
        open_attribute_tables(base, ctx.recipe);
    recipe_open = ctx.recipe;
}

// Both aliases are closed first, so a path whose folder lacks a file does not go on showing the
// former path's rows. The ledger folder starts as the work folder, gives way to a common folder
// when one is found, and is emptied when the name is refused, which makes open_from skip it.
void Screen::open_day_tables() {
    auto& areas = xbase::WorkAreas::global();
    areas.close("sfdbf22");
    areas.close("sfdbf4");
    inoutdata = ctx.workdata;
    if (!ctx.folders_ok) return;
    datastore::CommonQuery q;
    q.kind = datastore::CommonKind::inout;
    q.code = ctx.id2;
    q.code_bytes = 5;
    try {
        if (const auto c = datastore::common_folder(q)) inoutdata = c->stored;
    } catch (const datastore::RefusedName&) {
        // Reported with the path's other folders; the ledger is not opened.
        inoutdata.clear();
    }
    auto open_from = [&](const std::string& folder, const char* name) {
        if (folder.empty()) return;
        const auto host = platform::host_path(folder);
        if (std::filesystem::exists(xbase::find_nocase(host, std::string(name) + ".dbf")))
            areas.use(host, name, name, xbase::OpenMode::shared, name);
    };
    open_from(ctx.workdata, "sfdbf22");
    open_from(inoutdata, "sfdbf4");
}

// A relogin outcome alone asks for closing; this answer is what refill(), refresh() and step()
// pass on.
bool Screen::fill_result(const launcher::FillResult& r) {
    if (r.outcome == launcher::FillOutcome::relogin) {
        // This screen closes; the user stays logged in.
        core::g().tdata(5) = std::string();
        return false;
    }
    return true;
}

bool Screen::refresh() {
    launcher::RefreshRule rule;
    rule.close_screens = false;
    rule.set_caption = false;
    if (!launcher::refresh_context(ctx, rule)) return false;
    open_path_tables();
    caption = screen_caption(ctx);
    if (!refill()) return false;
    refresh_day_and_source();
    return true;
}

bool Screen::refill() {
    const bool ok = fill_result(launcher::fill_week_grid(grid(), ctx, week, {}, reported_));
    // The orders of the path, read by day.
    auto& areas = xbase::WorkAreas::global();
    if (areas.used("ctdfood")) areas.get("ctdfood").set_order("ctdfy");
    return ok;
}

// The return value tells whether the path was switched, not whether the screen may stay: close_now
// is set with false when the sibling has no day plans, and with true when the new path's grid fill
// asks for closing. A caller must look at both.
bool Screen::click_tab(int n) {
    if (n < 1 || n > launcher::tab_count) return false;
    const launcher::LauncherTab& tab = ctx.tab(n);
    if (!tab.used() || tab.code == ctx.id2) return false;
    // The sibling's folders are resolved on a copy first: a path that was
    // never set up leaves the program's context as it was.
    launcher::LauncherContext next = ctx;
    launcher::RefreshRule rule;
    rule.close_screens = false;
    rule.set_caption = false;
    if (!launcher::tab_click(next, n, {}, rule, false)) return false;
    if (!has_day_plans(next)) {
        platform::message_box("해당 경로로 다시 login하여 주십시오.", "morva95");
        close_now = true;
        return false;
    }
    ctx = std::move(next);
    launcher::newdata7(ctx);
    open_path_tables();
    caption = screen_caption(ctx);
    const bool filled = refill();
    if (filled) refresh_day_and_source();
    launcher::newdata8(ctx);
    if (!filled) close_now = true;
    return true;
}

// Moves the header mark and the working date together but leaves the items alone; step() and
// refresh_day_and_source() follow it with refresh2().
void Screen::headclick(int d) {
    if (d < 1 || d > 7) return;
    marked_day = d;
    launcher::choose_weekday(week, d);
}

bool Screen::step(int direction) {
    // A direction of 0 also goes forward. The day is marked even when the fill asks for closing.
    launcher::step_week(week, direction < 0 ? -7 : 7);
    const bool filled = refill();
    headclick(week.selected());
    if (filled) refresh2();
    return filled;
}

void Screen::refresh2() {
    complete_items(*this);
    rebuild_items(*this);
}

void Screen::refresh_day_and_source() {
    headclick(week.selected());
    refresh2();
    // The source box's handler: its completion and rebuild are the ones the
    // day refresh has just made for the same day and source.
    store_source_choice(*this);
}

// With lconfig closed or no record yet, the caller gets left_known false and top 30. The numbers
// are stored padded on the left, which strtol skips; text without a number reads as 0.
Position Screen::position() const {
    Position p;
    auto& areas = xbase::WorkAreas::global();
    if (!areas.used("lconfig")) return p;
    xbase::Table& lc = areas.get("lconfig");
    if (!seek_position(lc)) return p;
    p.left_known = true;
    p.left = static_cast<int>(std::strtol(lc.str("model").c_str(), nullptr, 10));
    p.top = static_cast<int>(std::strtol(lc.str("modelid").c_str(), nullptr, 10));
    return p;
}

// A second call returns at once, as slot_ is 0 after the first. It is cleared before the position
// is written, so an error there cannot make the destructor free the slot again.
void Screen::close(int left, int top) {
    if (slot_ <= 0) return;
    auto& areas = xbase::WorkAreas::global();
    try {
        areas.close(fname1);
    } catch (const xbase::Error&) {
        // The week grid is private and emptied at the next opening.
    }
    core::olist_free_slot("menu", slot_);
    slot_ = 0;
    if (areas.used("ctdfood")) areas.close("ctdfood");
    if (areas.used("lconfig")) {
        xbase::Table& lc = areas.get("lconfig");
        if (!seek_position(lc)) {
            lc.append_blank();
            lc.replace("id1", "yl");
            lc.replace("device", "haccp");
        }
        // Ten characters, right-aligned: a left of 120 is stored as seven blanks and 120.
        char l[16], t[16];
        std::snprintf(l, sizeof l, "%10d", left);
        std::snprintf(t, sizeof t, "%10d", top);
        lc.replace("model", l);
        lc.replace("modelid", t);
        lc.commit();
    }
}

}  // namespace haccp
