/*
 * Keeps the settings, the open tables and the shown week of a weekly plan screen in step, and
 * turns the sheet into a print job or a spreadsheet text. The constructor copies the opener's
 * values from core::g(), reads the settings, opens the tables and then lets show_week fill the
 * sheet through `plan`. The sheet table, the global pdata grid and plan.ymd are shared state, so
 * printing and exporting take whatever the last build or load left there. Changing the working
 * days, moving the week and closing all save first, because the steps after it replace or close
 * the sheet.
 */
#include "mealreports/weekplan_screen.h"

#include <chrono>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "datastore/setup_context.h"
#include "datastore/spreadsheet.h"
#include "mealreports/report_rules.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;
using xbase::Table;

std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }

// Padded to 20 bytes because days_records compares it with the stored field by plain ==, where a
// shorter string would not be equal.
std::string days_device() { return padded(K("작업일수"), 20); }

// Null when the table is not open, which the callers test for. The order is set on each call
// because the seeks below depend on it.
Table* lconfig() {
    Table* lc = areas().find("lconfig");
    if (lc) core::use_order(*lc, "lc");
    return lc;
}

// The working-days records of one family ("g@" or "g ") in key order.
std::vector<std::uint32_t> days_records(Table& lc, std::string_view id1) {
    // Record numbers are gathered before anyone writes: store_working_days changes id1, part of
    // the key walked here, and a row rewritten during the walk would move within the order.
    std::vector<std::uint32_t> out;
    const std::string device = days_device();
    for (bool hit = lc.seek(core::lconfig_key(id1, device));
         hit && !lc.eof() && lc.str("id1") == id1 && lc.str("device") == device; lc.skip(1))
        out.push_back(lc.recno());
    return out;
}

}  // namespace

// ---- Settings

int working_days(std::string_view code) {
    // Without the settings table the option falls back to 5, as it does when no row matches.
    Table* lc = lconfig();
    if (!lc) return 5;
    const auto at = lc->recno();
    // Only the first four bytes of the code select a path's own rows, so "12345" also takes a row
    // stored for "12349". A shorter code is filled up with blanks.
    const std::string code4 = padded(code.substr(0, std::min<std::size_t>(4, code.size())), 4);
    std::optional<std::string> own, general;
    // The first match in key order wins for each kind. Both are collected in one pass because a
    // general row (blank id2) may come before the path's own, which has precedence.
    for (auto rec : days_records(*lc, "g@")) {
        lc->go(rec);
        const std::string id2 = lc->str("id2");
        if (!own && id2.starts_with(code4)) own = lc->str("modelid");
        if (!general && xbase::trim(id2).empty()) general = lc->str("modelid");
    }
    // The caller's position in lconfig is put back, since the loop above moved it.
    lc->go(at);
    const std::string v = own ? *own : general ? *general : std::string();
    if (v.starts_with("6")) return 6;
    if (v.starts_with("7")) return 7;
    return 5;
}

// The option in force is the row marked "g@", the alternatives carry "g ". Choosing another option
// therefore rewrites id1 on the rows and leaves modelid alone.
bool store_working_days(std::string_view code_in, int days) {
    Table* lc = lconfig();
    if (!lc) return false;
    const std::string code = padded(code_in, 5);
    const std::string code4 = code.substr(0, 4);
    std::vector<std::uint32_t> all = days_records(*lc, "g ");
    bool own = false;
    for (auto rec : all) {
        lc->go(rec);
        if (lc->str("id2") == code) own = true;
    }
    // Both families are read before the first replace; a row switched from "g " to "g@" in between
    // would otherwise be met twice or missed.
    const auto marked = days_records(*lc, "g@");
    all.insert(all.end(), marked.begin(), marked.end());
    std::vector<std::uint32_t> chosen;
    for (auto rec : all) {
        lc->go(rec);
        const std::string id2 = lc->str("id2");
        // With rows of its own the path re-marks only those, matched on four bytes; otherwise the
        // general rows are re-marked, which changes the option for the paths that rely on them.
        if (own ? id2.starts_with(code4) : xbase::trim(id2).empty()) chosen.push_back(rec);
    }
    // The option must be a single digit: 6 gives '6', and a modelid beginning with it becomes "g@"
    // while the other chosen rows go back to "g ".
    const char digit = static_cast<char>('0' + days);
    for (auto rec : chosen) {
        lc->go(rec);
        lc->replace("id1", lc->str("modelid").starts_with(std::string(1, digit)) ? "g@" : "g ");
        lc->flush();
    }
    return !chosen.empty();
}

bool auto_compose_on() {
    const std::string v =
        core::changeconfig("l@", K("자동작성2"), "", K("주간계획 자동작성"), "OFF");
    // An answer longer than 20 bytes carries the value from offset 20, so the text before it is
    // not searched; a shorter one is searched as a whole.
    return v.size() > 20 ? v.substr(20).starts_with("ON") : v.find("ON") != std::string::npos;
}

void store_auto_compose(bool on) {
    // The result is ignored: the call is made so that a missing row is created before the seek
    // below looks for it.
    core::changeconfig("l@", K("자동작성2"), "", K("주간계획 자동작성"), "OFF");
    if (Table* lc = lconfig()) {
        if (lc->seek(core::lconfig_key("l@", K("자동작성2")))) {
            lc->replace("modelid", on ? "ON" : "OFF");
            lc->flush();
        }
    }
}

// ---- The screen

WeekPlanScreen::WeekPlanScreen(std::string caption_in, bool combined)
    : caption(std::move(caption_in)) {
    auto& g = core::g();
    // Index 0 of ymd stays unused, so that 1 to 7 are the weekdays as in tymd.
    for (std::size_t i = 1; i <= 8; ++i) plan.ymd[i] = key_text(g.tymd(i));
    plan.id2 = core::text_of(g.tdata(7));
    plan.basedata = g.tdir(1);
    plan.workdata = g.tdir(2);
    plan.recipe = g.tdir(3);
    plan.comndata = g.tdir(4);
    plan.combined = combined;
    // Clearing covers column 10 as well, so it has to come before the place text is put into
    // pdata(1,10).
    for (std::size_t r = 1; r <= 2; ++r)
        for (std::size_t c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    // Needs plan.id2 from above, and must precede show_week, which builds for plan.days.
    plan.days = working_days(plan.id2);
    auto_compose = auto_compose_on();
    g.pdata(1, 10) = place_text(plan.id2);
    open_tables();
    show_week();
}

std::string WeekPlanScreen::olist_code() const { return plan.combined ? "re23" : "rep2"; }

std::string WeekPlanScreen::place() const { return core::text_of(core::g().pdata(1, 10)); }
void WeekPlanScreen::set_place(std::string_view text) {
    core::g().pdata(1, 10) = std::string(text);
}

void WeekPlanScreen::open_tables() {
    const fs::path base = platform::host_path(plan.basedata);
    const fs::path work = platform::host_path(plan.workdata);
    // The foodstuff master comes from the base folder, the four other data tables from the work
    // folder; exchanging the two paths would open another set of data.
    areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    areas().use(work, "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
    areas().use(work, "sfrep2", "sfrep2", xbase::OpenMode::shared, "r2");
    areas().use(work, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");
    // The opener leaves the day plans open; a screen opened without them
    // reads those of its own folder.
    if (!areas().used("sfdbf1"))
        areas().use(work, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");
    // A sheet that is already open is kept with its rows. Otherwise the file is created from the
    // catalogue on first use and opened exclusively.
    if (!areas().used(sheet_alias)) {
        const fs::path tempx = platform::host_path("tempx\\");
        std::error_code ec;
        if (!fs::exists(tempx / "sfrep21.dbf", ec)) {
            fs::create_directories(tempx);
            datastore::make_catalogue_template(tempx, "sfrep21");
        }
        areas().use(tempx, "sfrep21", sheet_alias, xbase::OpenMode::exclusive);
    }
}

void WeekPlanScreen::show_week() {
    // With auto-compose on, the saved week is not even looked up. When mrep2 returns false it has
    // left the sheet untouched, so newr2 has to fill it.
    if (auto_compose || !plan.mrep2()) plan.newr2();
    // Text typed into the week box is replaced here; rebuild and set_auto_compose call newr2
    // directly and leave the box as it is.
    week_box = plan.week;
}

void WeekPlanScreen::change_days(int days) {
    // Edits since the last save would be lost by showing the week again.
    plan.save();
    // The result is not needed: where no row can keep the choice, it still holds for this screen
    // through plan.days.
    store_working_days(plan.id2, days);
    plan.days = days;
    show_week();
}

void WeekPlanScreen::set_auto_compose(bool on) {
    auto_compose = on;
    store_auto_compose(on);
    if (on) plan.newr2();
}

void WeekPlanScreen::rebuild() { plan.newr2(); }

void WeekPlanScreen::move_week(int direction, int left, int top) {
    // Runs while plan.ymd still names the shown week; after the dates change, the save would file
    // the sheet under the wrong week.
    closing_step(left, top);
    using namespace std::chrono;
    // Expects the Sunday as eight digits, year first. Going through sys_days carries over months
    // and years: 20240225 moved by +1 becomes 20240303.
    const std::string& s = plan.ymd[1];
    const year_month_day sunday{year{std::stoi(s.substr(0, 4))},
                                month{static_cast<unsigned>(std::stoi(s.substr(4, 2)))},
                                day{static_cast<unsigned>(std::stoi(s.substr(6, 2)))}};
    const year_month_day next{sys_days{sunday} + days{7 * direction}};
    auto two = [](unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    auto& g = core::g();
    g.ymd(1) = std::to_string(static_cast<int>(next.year()));
    g.ymd(2) = two(static_cast<unsigned>(next.month()));
    g.ymd(3) = two(static_cast<unsigned>(next.day()));
    // Works from the three date parts set just above, and tymd is read only afterwards to refill
    // the plan's week.
    core::ymdc().lymdc2();
    for (std::size_t i = 1; i <= 8; ++i) plan.ymd[i] = key_text(g.tymd(i));
    // The caption is kept up to its last dot and the date after it is replaced; without a dot the
    // whole caption gives way to the date.
    const auto dot = caption.rfind('.');
    caption = (dot == std::string::npos ? std::string() : caption.substr(0, dot + 1)) + g.ymd(2) +
              "/" + g.ymd(3) + " (" + core::ymdc().lymdc3(1) + ")";
    show_week();
}

// ---- Print

std::string WeekPlanScreen::report_name() const {
    const char* single[] = {"sfrep2", "sfrep26", "sfrep27"};
    const char* both[] = {"sfrep23", "sfrep263", "sfrep273"};
    // Values other than 6 and 7 select the five-day layout.
    const int i = plan.days == 7 ? 2 : plan.days == 6 ? 1 : 0;
    return plan.combined ? both[i] : single[i];
}

printrunner::JobHeader WeekPlanScreen::job_header(std::string_view mode) const {
    auto& g = core::g();
    auto P = [&](std::size_t r, std::size_t c) { return core::text_of(g.pdata(r, c)); };
    printrunner::JobHeader h;
    h.report = report_name();
    h.mode = std::string(mode);
    h.title = {g.ldata(1)};
    // Ten slots whose positions match the pdata columns, with fixed texts in slots 6 to 8.
    // Dropping one of the empty strings would shift the week text and the place.
    h.line(1) = {P(1, 1), P(1, 2), P(1, 3), P(1, 4), P(1, 5), "", "", std::string(10, ' '),
                 P(1, 9), P(1, 10)};
    auto& l2 = h.line(2);
    for (std::size_t c = 1; c <= 7; ++c) l2.push_back(P(2, c));
    // Fills the seven day headers up to ten slots, like the first line.
    l2.insert(l2.end(), {"", "", ""});
    return h;
}

bool hand_over_print(const printrunner::JobHeader& header,
                     const std::function<void(const fs::path&)>& write_rows,
                     const PrintRoute& route) {
    // Declared outside the `if` so that a wait window made here lives until hand_over returns; an
    // observer from the route is only borrowed.
    std::unique_ptr<printrunner::WaitObserver> own;
    printrunner::WaitObserver* observer = route.observer;
    if (!observer) {
        own = printrunner::make_wait_window();
        observer = own.get();
    }
    return printrunner::hand_over(header, write_rows, platform::program_folder(), *observer,
                                  route.runner_folder);
}

void write_job_rows(Table& from, const fs::path& dbf,
                    const std::function<void(Table& out, std::uint32_t r, std::uint32_t n)>& fill) {
    // The new table starts empty, so an empty source still yields a valid table with no rows.
    Table::create(dbf, from.structure());
    auto out = Table::open(dbf, xbase::OpenMode::exclusive);
    const std::uint32_t n = from.record_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        from.go(r);
        out->append_blank();
        fill(*out, r, n);
    }
    out->flush();
}

bool WeekPlanScreen::print(std::string_view mode, const PrintRoute& route) {
    // Of 51 rows, 49 and 51 get the mark. The test adds 2 to r because n - 2 would wrap around for
    // an unsigned n below 2.
    auto write_rows = [](const fs::path& dbf) {
        Table& s = areas().get(sheet_alias);
        write_job_rows(s, dbf, [&s](Table& out, std::uint32_t r, std::uint32_t n) {
            // The layouts shade the rows marked here: the last and the one
            // two above it (the day totals and the week figures).
            if (r == n || r + 2 == n) out.replace("fn", "*");
            // The sheet keeps its "_" filling; only the copy for the job gets the blanks back.
            for (const char* f : day_fields) out.replace(f, unfill(s.str(f)));
        });
        s.go_top();
    };
    return hand_over_print(job_header(mode), write_rows, route);
}

// ---- Export

std::string WeekPlanScreen::export_text() const {
    auto& g = core::g();
    std::vector<std::string> lines;
    // The spreadsheet text numbers the options: 5 days is 1, 6 is 2, 7 is 3.
    const int option = plan.days == 7 ? 3 : plan.days == 6 ? 2 : 1;
    lines.push_back(K("주간계획") + ";" + g.ldata(1) + ";" + free_text + ";" + week_box + ";" +
                    place() + ";" + std::to_string(option) + ";" + (plan.combined ? "3" : "1"));
    const auto& h = plan.headers;
    // The week is broken after Tuesday: three days on this line and four on the next, which starts
    // with a blank. The sheet rows below follow the same break.
    lines.push_back("date/week; " + h[0] + "; " + h[1] + "; " + h[2]);
    lines.push_back(" " + h[3] + "; " + h[4] + "; " + h[5] + "; " + h[6]);
    auto num3 = [](int n) {
        std::string s = std::to_string(n);
        return std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
    };
    Table& s = areas().get(sheet_alias);
    const int n = static_cast<int>(s.record_count());
    for (int r = 1; r <= n; ++r) {
        // The blank row between the day totals and the week figures is left out, so "Total2"
        // directly follows "Total1".
        if (r == 50) continue;
        std::string label;
        bool split = false;
        // The combined test must stand before the one for rows up to 10, or a combined sheet's
        // first foods would be labelled as main foods. Row 11 gives "submeal  1" on a single path
        // and "Food  5" on a combined one.
        if (r <= 6) {
            label = "Menu" + std::to_string(r);
        } else if (plan.combined && r <= 48) {
            label = "Food" + num3(r - 6);
            split = true;
        } else if (r <= 10) {
            label = "mainmeal" + num3(r - 6);
            split = true;
        } else if (r <= 48) {
            label = "submeal" + num3(r - 10);
            split = true;
        } else if (r == 49) {
            label = "Total1";
        } else {
            label = "Total2";
        }
        s.go(static_cast<std::uint32_t>(r));
        std::array<std::string, 7> col;
        for (std::size_t k = 0; k < 7; ++k) {
            // Padding to 38 bytes keeps the offsets 15, 23 and 29 inside the string; substr throws
            // when it starts past the end. The four widths 15, 8, 6 and 9 add up to the cell.
            const std::string v = padded(s.str(day_fields[k]), cell_width);
            col[k] = split ? unfill(v.substr(0, 15)) + ";" + unfill(v.substr(15, 8)) + ";" +
                                 unfill(v.substr(23, 6)) + ";" + unfill(v.substr(29, 9))
                           : v;
        }
        lines.push_back(label + "; " + col[0] + "; " + col[1] + "; " + col[2]);
        lines.push_back(" " + col[3] + "; " + col[4] + "; " + col[5] + "; " + col[6]);
    }
    s.go_top();
    return cr_lf(lines);
}

fs::path WeekPlanScreen::export_sheet() {
    const fs::path file = datastore::write_excel_file("wkplan2.txt", export_text());
    datastore::open_workbook("weekplan");
    return file;
}

// ---- Closing

void WeekPlanScreen::closing_step(int left, int top) {
    // The save comes first, so if it throws, no window position is stored. A negative coordinate
    // also skips storing.
    plan.save();
    if (left >= 0 && top >= 0) datastore::store_window_position("report2", {left, top});
}

void WeekPlanScreen::close(int left, int top) {
    if (closed_) return;
    // Set before the work starts, so a second call does nothing even when the first one failed.
    closed_ = true;
    try {
        closing_step(left, top);
    } catch (...) {
        // A failed save must not leave the sheet open or the screen marked as open in olist; both
        // are cleaned up before the error goes on to the caller.
        areas().close(sheet_alias);
        core::olist_mark(olist_code(), 0);
        throw;
    }
    areas().close(sheet_alias);
    core::olist_mark(olist_code(), 0);
}

}  // namespace mealreports
