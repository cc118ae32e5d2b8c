/*
 * Carries the behaviour both daily logs share, and reaches the actual log through virtual calls
 * that `LogScreenOn` answers. Edits go to the sheet rows and the `pdata` cells, a recalculation
 * follows where amounts changed, and print and export read the same cells back. Settings are
 * changed in memory and stored at once. The day is saved before it is moved or closed, and the
 * picker works through the global tdir slots, with `pick_row_` holding the row until its answer is
 * taken.
 */
#include "mealreports/daily_log_screen.h"

#include <system_error>

#include "basedata/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

core::Value& P(std::size_t r, std::size_t c) { return core::g().pdata(r, c); }
std::string T(std::size_t r, std::size_t c) { return pdata_text(r, c); }

}  // namespace

LogScreen::LogScreen(std::string caption_in, std::string menu_code_in)
    : caption(std::move(caption_in)), menu_code(std::move(menu_code_in)) {}

LogScreen::Handoff LogScreen::handoff() {
    auto& g = core::g();
    Handoff h;
    h.day = key_text(g.tymd(1));
    // A shorter code is filled with blanks, so "12" becomes "12" and three blanks.
    h.id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    h.basedata = g.tdir(1);
    h.workdata = g.tdir(2);
    return h;
}

void LogScreen::undo_open(void (*close_tables)(), const char* olist_code) noexcept {
    try {
        close_tables();
        core::olist_mark(olist_code, 0);
    } catch (const std::exception&) {
    }
    // Outside the try block, so a failure while closing the tables cannot leave the toolbar
    // hidden.
    if (hid_toolbar) core::show_toolbar(true);
}

void LogScreen::move_day(int direction, int left, int top) {
    // The save comes first because it must still see the old day. When it throws, day, entry code
    // and caption are unchanged.
    closing_step(left, top);
    leaving_day();
    std::string& ymd1 = day();
    ymd1 = step_day(ymd1, direction);
    core::g().tymd(1) = ymd1;
    const auto dot = caption.rfind('.');
    const std::string weekday = log_date_text(ymd1);  // "2003.05.08 (목)"
    // Text up to the last dot stays and the rest is replaced. For "20030508" the new tail is
    // "05/08" plus what follows the ten date characters, " (목)". A caption without a dot becomes
    // the tail alone.
    caption = (dot == std::string::npos ? std::string() : caption.substr(0, dot + 1)) +
              ymd1.substr(4, 2) + "/" + ymd1.substr(6, 2) + weekday.substr(10);
    show_day();
}

void LogScreen::set_recommended(bool on) {
    settings.recommended = on;
    // The log keeps its own copy of the switch, so it is set next to the settings. Nothing is
    // rebuilt here.
    use_recommended(on);
    store_recommended(on);
}

void LogScreen::set_automatic(bool on) {
    settings.automatic = on;
    // Stored before the build, so the choice stays even when building fails.
    store_automatic(on);
    if (on) build();
}

void LogScreen::set_nutrient_count(int n) {
    // Held within 9 to 11, since `report_name` turns the count into a layout: 8 becomes 9 and 12
    // becomes 11.
    settings.nutrients = n < 9 ? 9 : n > 11 ? 11 : n;
    store_nutrient_count(settings.nutrients);
}

std::string LogScreen::date_text() const { return T(1, 8); }
void LogScreen::set_date_text(std::string_view text) { P(1, 8) = std::string(text); }
std::string LogScreen::place() const { return T(1, 10); }
void LogScreen::set_place(std::string_view text) { P(1, 10) = std::string(text); }

bool LogScreen::insert(int row) { return insert_line(row); }

bool LogScreen::remove(int row) {
    if (!delete_line(row, kind())) return false;
    recalculate();
    return true;
}

bool LogScreen::restore(int row) {
    if (!restore_line(row, kind())) return false;
    recalculate();
    return true;
}

void LogScreen::set_cell(int r, int field, std::string_view text) {
    if (field < 0 || field >= log_fields) return;
    // Rows are read and written whole, so the row is fetched, one field is changed and the row put
    // back. A field outside the row is ignored.
    LogRow row = sheet_row(r);
    row.set(field, text);
    put_sheet_row(r, row);
}

void LogScreen::rescaled(int r, int field, double before) {
    const bool done = field == 1   ? rescale_total(r, before, kind())
                      : field == 2 ? rescale_portion(r, before, kind())
                                   : false;
    if (done) recalculate();
}

std::string LogScreen::open_pick(int r, std::string_view search) {
    auto& g = core::g();
    g.tdir(1) = base_folder();
    g.tdir(4) = std::string(search);
    // The search text goes into both slots. The answer is expected in tdir(5), so an untouched
    // slot equals tdir(4) and reads as Cancel.
    g.tdir(5) = std::string(search);
    pick_row_ = r;
    return basedata::picker_caption(caption);
}

bool LogScreen::pick_returned() {
    auto& g = core::g();
    const int r = pick_row_;
    // Cleared before anything else, so `picking` is false again on each way out.
    pick_row_ = 0;
    // Padded to 64 so that the cuts at 44 and 20 bytes below stay within the string.
    const std::string answer = xbase::pad_bytes(core::text_of(g.tdir(5)), 64);
    const std::string before = xbase::pad_bytes(core::text_of(g.tdir(4)), 44).substr(0, 44);
    // Comparing the first 44 bytes means that picking the very entry searched for also counts as
    // no change.
    if (r < 1 || answer.substr(0, 44) == before) {
        if (r >= 1) g.tdir(4) = sheet_row(r).name();
        return false;
    }
    pick_line(r, answer.substr(0, 44), answer.substr(44, 20), persons(), nutrient_fields(), kind());
    recalculate();
    return true;
}

// ---- Print

std::string LogScreen::report_name() const {
    // The last digit of the count ends the name: with the prefix "sfrep3", 9 gives "sfrep39", 10
    // gives "sfrep30" and 11 gives "sfrep31".
    return layout_prefix() + std::to_string(settings.nutrients % 10);
}

printrunner::JobHeader LogScreen::job_head(std::string_view mode) const {
    printrunner::JobHeader h;
    h.report = report_name();
    h.mode = std::string(mode);
    h.title = {T(1, 1), T(1, 2), T(1, 3), T(1, 4), T(1, 5), T(1, 6)};
    h.line(1) = {core::g().ldata(1), T(1, 8), T(1, 10)};
    h.line(2) = log_label_fields();
    h.line(3) = log_figure_fields();
    h.line(4) = pdata_fields(4, 10);
    for (int r = 5; r <= 7; ++r) h.line(r) = log_served_fields(static_cast<std::size_t>(r));
    return h;
}

bool LogScreen::print(std::string_view mode, const PrintRoute& route) {
    const LogRow units = sheet_row(1);
    // Must happen before `job_header` is called below, since the header takes its unit line from
    // `pdata` row 9. Sheet fields from index 3 on go to columns 1 onwards.
    for (std::size_t k = 0; k < log_nutrients; ++k)
        P(9, k + 1) = std::string(xbase::trim(units.f[3 + k]));
    // Owns the wait window when the route brings no observer, and keeps it alive until the
    // hand-over has returned.
    std::unique_ptr<printrunner::WaitObserver> own;
    printrunner::WaitObserver* observer = route.observer;
    if (!observer) {
        own = printrunner::make_wait_window();
        observer = own.get();
    }
    return printrunner::hand_over(job_header(mode), write_print_rows, platform::program_folder(),
                                  *observer, route.runner_folder);
}

// ---- Export

std::vector<std::string> LogScreen::export_head() const {
    std::vector<std::string> lines;
    lines.push_back(csv_line({xbase::K("급식일지"), core::g().ldata(1), T(1, 8), T(1, 10)}));
    lines.push_back(csv_line(log_label_fields()));
    lines.push_back(csv_line(log_figure_fields()));
    lines.push_back(csv_line(pdata_fields(4, 10)));
    for (std::size_t r = 5; r <= 7; ++r) lines.push_back(csv_line(log_served_fields(r)));
    return lines;
}

std::vector<std::string> LogScreen::export_rows() {
    std::vector<std::string> lines;
    for (const LogRow& row : read_sheet()) {
        // The first twelve fields of each row are exported; later ones stay in the sheet.
        std::vector<std::string> cells(row.f.begin(), row.f.begin() + 12);
        lines.push_back(std::string(8, ' ') + ", " + csv_line(cells));
    }
    return lines;
}

std::string LogScreen::export_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

fs::path LogScreen::export_sheet() {
    const fs::path file = datastore::write_excel_file(export_name(), export_text());
    try {
        datastore::open_workbook("dayrep3", export_name());
    } catch (const xbase::Error&) {
        // Only a program that cannot start is acted on (the program choice);
        // the export stays written either way.
    }
    return file;
}

// ---- Closing

void LogScreen::closing_step(int left, int top) {
    save();
    // Reached just when the save did not throw. One negative coordinate is enough to leave the
    // stored position as it was.
    if (left >= 0 && top >= 0) datastore::store_window_position(daily_log_position, {left, top});
}

}  // namespace mealreports
