/*
 * Runs the daily log of one work path and keeps its list order in `lconfig`. Opening goes from the
 * hand-off through tables, settings and list order to showing the day, since a build may start
 * inside that last step. A visit to the head counts ends in a restart: `head_counts_returned`
 * refills the global hand-off slots and leaves a mark in tdir(5), and `close` then reports that
 * the screen is to be opened again. The slots are shared with other screens, so their contents
 * hold just until the next hand-off.
 */
#include "mealreports/daily_log3_screen.h"

#include <system_error>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "core/windows.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;
using xbase::Table;

std::string T(std::size_t r, std::size_t c) { return pdata_text(r, c); }

// The dish text as the box shows it: its leading blanks kept.
std::string dishes() { return std::string(xbase::rtrim(core::text_of(core::g().pdata(1, 7)))); }

constexpr int default_list_order = 2;

// Stands lconfig on the list-order record of the log; false when missing.
bool find_list_order(Table& lc) {
    core::use_order(lc, "lc");
    const std::string prefix = core::lconfig_key("l ", K("식품재료정렬순서"));
    const std::string& model = K("급식일지");
    // The seek lands on the first row of the key, and the walk goes on while id1 and device still
    // match, passing over deleted rows and other models. On true the table stands on the record,
    // which both callers then read or write.
    for (bool hit = lc.seek(prefix); hit && !lc.eof(); lc.skip(1)) {
        if (lc.str("id1") + lc.str("device") != prefix) break;
        if (!lc.deleted() && lc.str("model").starts_with(model)) return true;
    }
    return false;
}

void write_list_order(Table& lc, int order) {
    if (!find_list_order(lc)) {
        lc.append_blank();
        core::put_text(lc, "id1", "l ");
        core::put_text(lc, "device", K("식품재료정렬순서"));
        core::put_text(lc, "model", K("급식일지"));
    }
    // Reached with the table on the found record or on the one just appended, so a repeated store
    // changes the same record and adds no second one.
    core::put_text(lc, "modelid", std::to_string(order));
    lc.flush();
}

// Fields (8,1)..(8,12), an empty one, (8,13), (8,14): the runner reads the
// first fourteen, so the thirteenth column stays empty.
std::vector<std::string> nutrient_line(std::size_t row) {
    std::vector<std::string> out = pdata_fields(row, 12);
    out.emplace_back();
    out.push_back(T(row, 13));
    out.push_back(T(row, 14));
    return out;
}

}  // namespace

int log_list_order() {
    Table* lc = areas().find("lconfig");
    if (!lc) return default_list_order;
    xbase::KeepPlace keep(*lc);
    if (find_list_order(*lc)) {
        // Kept in a variable of its own because `digit` is a view into it; trimming a temporary
        // would leave the view dangling.
        const std::string stored = lc->str("modelid");
        const std::string_view digit = xbase::trim(stored);
        // Just a single digit passes: " 3" gives 3, while "5", "12" or a blank falls through and
        // is rewritten as 2.
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '4') return digit[0] - '0';
    }
    write_list_order(*lc, default_list_order);
    return default_list_order;
}

void store_list_order(int order) {
    Table* lc = areas().find("lconfig");
    // Without `lconfig` nothing is stored, but `set_list_order` has already put the choice into
    // the log, so it still holds for this screen.
    if (!lc) return;
    xbase::KeepPlace keep(*lc);
    write_list_order(*lc, order >= 1 && order <= 4 ? order : default_list_order);
}

DailyLog3Screen::DailyLog3Screen(std::string caption_in, std::string menu_code_in)
    : LogScreenOn(std::move(caption_in), std::move(menu_code_in)) {
    take_handoff();
    auto& g = core::g();
    recipe_table = g.tdir(3);
    common_folder = g.tdir(4);
    log.entry = menu_code;
    if (menu_code == cost_sheet_entry) log.cost_sheet_day = log.ymd1;
    // Emptied so that a restart mark left by an earlier screen cannot make `close` ask for a
    // restart.
    g.tdir(5) = std::string();
    try {
        open_tables();
        settings = log_settings();
        log.recommended = settings.recommended;
        log.list_order = log_list_order();
        if (menu_code == "menu4230") {
            core::show_toolbar(false);
            hid_toolbar = true;
        }
        show_day();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so tables, mark and toolbar
        // are put back here.
        undo_open(close_daily_log_tables, report3_code);
        throw;
    }
}

void DailyLog3Screen::open_tables() {
    const fs::path work = platform::host_path(log.workdata);
    std::error_code ec;
    areas().close(log_saved_alias);
    areas().use(work, "sfrep3", log_saved_alias, xbase::OpenMode::shared, "r3");
    // Closed even when the work folder has no such file; otherwise a table of another folder could
    // stay open under this name.
    areas().close("sfdbf4a1");
    if (fs::exists(work / "sfdbf4a1.dbf", ec))
        areas().use(work, "sfdbf4a1", "sfdbf4a1", xbase::OpenMode::shared, "sfdbf4a1");
    if (menu_code == "menu4230") {
        // From the print menu the work tables are read afresh.
        for (const char* name : {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4a"}) {
            areas().close(name);
            if (fs::exists(work / (std::string(name) + ".dbf"), ec))
                areas().use(work, name, name, xbase::OpenMode::shared, name);
        }
    }
    open_daily_log_tables(log);
}

void DailyLog3Screen::show_day() {
    core::g().tymd(1) = log.ymd1;
    if (settings.automatic || !log.mrep3()) log.newr3();
}

void DailyLog3Screen::rebuild() { log.newr3(); }

void DailyLog3Screen::set_list_order(int order) {
    // The log and the stored record get the same checked value; 0 or 7, for example, becomes 2.
    // The order must be set before `newr3` builds with it.
    log.list_order = order >= 1 && order <= 4 ? order : default_list_order;
    store_list_order(log.list_order);
    log.newr3();
}

// Runs after the save, which still sees the old entry. Once the code is changed,
// `list_order_shown` turns true for a log that came from the cost sheet. Losing "menu4230" here
// does not matter for the toolbar, because `hid_toolbar` remembers it.
void DailyLog3Screen::leaving_day() {
    menu_code = moved_entry;
    log.entry = moved_entry;
}

// ---- Head counts

std::string DailyLog3Screen::open_head_counts() {
    auto& g = core::g();
    g.tymd(1) = log.ymd1;
    g.tdir(2) = log.workdata;
    head_counts_pending_ = true;
    // The first eight bytes of the caption, the length of four Hangul syllables in CP949, give way
    // to the new title. A caption of eight bytes or fewer leaves the title alone.
    return K("급식인원") + (caption.size() > 8 ? caption.substr(8) : std::string());
}

void DailyLog3Screen::head_counts_returned() {
    head_counts_pending_ = false;
    auto& g = core::g();
    // The header is read again; what the user typed into it and the sheet's
    // lines stay.
    const core::Value dishes = g.pdata(1, 7), date = g.pdata(1, 8), where = g.pdata(1, 10);
    reset_log_pdata(true);
    log.sfddate51();
    log.sfddate52();
    g.pdata(1, 7) = dishes;
    g.pdata(1, 8) = date;
    g.pdata(1, 10) = where;
    g.tymd(1) = log.ymd1;
    // From here on the slots are filled for the next opening: caption and entry code to construct
    // it with, then the values `take_handoff` and the constructor read. The mark in tdir(5) comes
    // with them and is what `close` tests.
    g.tdata(5) = caption;
    g.tdata(6) = menu_code;
    g.tdata(7) = log.id2;
    g.tdir(1) = log.basedata;
    g.tdir(2) = log.workdata;
    g.tdir(3) = recipe_table;
    g.tdir(4) = common_folder;
    g.tdir(5) = std::string(restart_mark);
}

// ---- Print and export

printrunner::JobHeader DailyLog3Screen::job_header(std::string_view mode) const {
    printrunner::JobHeader h = job_head(mode);
    h.line(8) = {dishes()};
    h.line(9) = nutrient_line(8);
    h.line(10) = nutrient_line(9);
    return h;
}

std::string DailyLog3Screen::export_text() const {
    std::vector<std::string> lines = export_head();
    lines.push_back(csv_field(dishes()));
    lines.push_back(csv_line(pdata_fields(8, 9)));
    for (std::string& row : export_rows()) lines.push_back(std::move(row));
    return export_lines(lines);
}

// ---- Closing

bool DailyLog3Screen::close(int left, int top) {
    if (closed_) return false;
    closed_ = true;
    // The save's error is held back until tables, toolbar and hand-off are dealt with, then thrown
    // again at the end.
    std::exception_ptr failed;
    try {
        closing_step(left, top);
    } catch (...) {
        failed = std::current_exception();
    }
    try {
        close_daily_log_tables();
    } catch (const std::exception&) {
        // The save's error is the one reported.
    }
    if (hid_toolbar) core::show_toolbar(true);
    auto& g = core::g();
    bool restart = false;
    // On a restart the mark is replaced, so it cannot trigger a second one, and "rep3" stays
    // marked open because the same screen comes back.
    if (g.tdir(5) == restart_mark) {
        g.tdir(5) = std::string("3");
        restart = true;
    } else {
        try {
            core::olist_mark(report3_code, 0);
        } catch (const std::exception&) {
            // Left marked open: the next opener closes it first.
        }
    }
    if (failed) std::rethrow_exception(failed);
    return restart;
}

}  // namespace mealreports
