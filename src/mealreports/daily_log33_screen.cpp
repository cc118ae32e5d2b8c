/*
 * Runs the combined daily log from hand-off to close. The constructor copies the opener's globals
 * into `log`, opens the tables, reads the settings and then builds or loads the day. The print
 * header and the export read what that step left in `pdata`, the sheet and `log.menu`, so a day
 * must be shown before either is asked for. Closing saves first and releases the tables, the
 * toolbar and the olist mark afterwards, even when the save throws.
 */
#include "mealreports/daily_log33_screen.h"

#include <cmath>
#include <system_error>

#include "basedata/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;

}  // namespace

DailyLog33Screen::DailyLog33Screen(std::string caption_in, std::string menu_code_in)
    : LogScreenOn(std::move(caption_in), std::move(menu_code_in)) {
    take_handoff();
    try {
        open_tables();
        settings = log_settings();
        log.recommended = settings.recommended;
        if (menu_code == "menu4230") {
            core::show_toolbar(false);
            hid_toolbar = true;
            init2();
        } else {
            open_missing();
        }
        show_day();
    } catch (...) {
        // A constructor that throws gets no destructor call, so what was opened or hidden so far
        // has to be undone here before the error goes on.
        undo_open(close_log_tables, report33_code);
        throw;
    }
}

void DailyLog33Screen::open_missing() {
    // Opened from the cost sheet: its tables, and those it does not hold
    // from the data folder.
    const fs::path work = platform::host_path(log.workdata);
    // With an error code passed, `exists` does not throw, and a folder that cannot be read counts
    // as one without the table.
    std::error_code ec;
    if (!areas().used("sfdbf5"))
        areas().use(platform::host_path(log.basedata), "sfdbf5", "sfdbf5", xbase::OpenMode::shared,
                    "sfdbf5");
    for (const char* name : {"sfdbf1", "sfdbf22", "sfdbf4a"})
        if (!areas().used(name) && fs::exists(work / (std::string(name) + ".dbf"), ec))
            areas().use(work, name, name, xbase::OpenMode::shared, name);
}

void DailyLog33Screen::open_tables() {
    const fs::path work = platform::host_path(log.workdata);
    // Closed first so that the alias is bound to this log's data folder and not to one left open
    // earlier.
    areas().close(log_saved_alias);
    areas().use(work, "sfrep3", log_saved_alias, xbase::OpenMode::shared, "r3");
    open_log_tables();
}

void DailyLog33Screen::init2() {
    const fs::path base = platform::host_path(log.basedata);
    const fs::path work = platform::host_path(log.workdata);
    areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    std::error_code ec;
    for (const char* name : {"sfdbf1", "sfdbf22", "sfdbf4a"}) {
        if (!fs::exists(work / (std::string(name) + ".dbf"), ec)) continue;
        areas().close(name);
        areas().use(work, name, name, xbase::OpenMode::shared, name);
    }
}

void DailyLog33Screen::show_day() {
    core::g().tymd(1) = log.ymd1;
    // With the automatic build on, `mrep3` is not even called. Otherwise it tries to load the day,
    // and false leads to a build.
    if (settings.automatic || !log.mrep3()) log.newr3();
}

void DailyLog33Screen::rebuild() { log.newr3(); }

// ---- Print

printrunner::JobHeader DailyLog33Screen::job_header(std::string_view mode) const {
    printrunner::JobHeader h = job_head(mode);
    h.line(8) = {log.menu[0]};
    h.line(9) = pdata_fields(8, log_nutrients);
    h.line(10) = pdata_fields(9, log_nutrients);
    h.line(11) = {log.menu[1]};
    h.line(12) = {log.menu[2]};
    return h;
}

// ---- Export

std::string DailyLog33Screen::export_text() const {
    std::vector<std::string> lines = export_head();
    for (const std::string& m : log.menu) lines.push_back(csv_field(m));
    // The second argument is a number of columns: the first nine fields of row 8.
    lines.push_back(csv_line(pdata_fields(8, 9)));
    for (std::string& row : export_rows()) lines.push_back(std::move(row));
    return export_lines(lines);
}

fs::path DailyLog33Screen::export_sheet() {
    std::error_code ec;
    // This is the single path's export name, so of the two texts just the combined one is left. A
    // missing file is no error here.
    fs::remove(datastore::excel_file("dayrep3.txt"), ec);
    return LogScreen::export_sheet();
}

// ---- Closing

void DailyLog33Screen::close(int left, int top) {
    if (closed_) return;
    // Set before the save, so a second call does nothing even when the first one failed.
    closed_ = true;
    // The destructor does the releasing, so it runs after the save on the normal path and on an
    // exception alike. Both calls that may throw are caught inside it, because an exception
    // leaving a destructor ends the program.
    struct Finish {
        DailyLog33Screen& s;
        ~Finish() {
            try {
                close_log_tables();
            } catch (const std::exception&) {
                // The save's error is the one reported.
            }
            if (s.hid_toolbar) core::show_toolbar(true);
            try {
                core::olist_mark(report33_code, 0);
            } catch (const std::exception&) {
                // Left marked open: the next opener closes it first.
            }
        }
    } finish{*this};
    closing_step(left, top);
}

}  // namespace mealreports
