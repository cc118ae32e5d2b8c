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
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string key_text(const core::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(static_cast<long long>(*d));
    return core::text_of(v);
}

core::Value& P(std::size_t r, std::size_t c) { return core::g().pdata(r, c); }
std::string T(std::size_t r, std::size_t c) { return pdata_text(r, c); }

}  // namespace

DailyLog33Screen::DailyLog33Screen(std::string caption_in, std::string menu_code_in)
    : caption(std::move(caption_in)), menu_code(std::move(menu_code_in)) {
    auto& g = core::g();
    log.ymd1 = key_text(g.tymd(1));
    log.id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    log.basedata = g.tdir(1);
    log.workdata = g.tdir(2);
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
        // A screen that cannot open leaves nothing of itself behind.
        try {
            close_log_tables();
            core::olist_mark(report33_code, 0);
        } catch (const std::exception&) {
        }
        if (hid_toolbar) core::show_toolbar(true);
        throw;
    }
}

void DailyLog33Screen::open_missing() {
    // Opened from the cost sheet: its tables, and those it does not hold
    // from the data folder.
    const fs::path work = platform::host_path(log.workdata);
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
    if (settings.automatic || !log.mrep3()) log.newr3();
}

void DailyLog33Screen::rebuild() { log.newr3(); }

void DailyLog33Screen::move_day(int direction, int left, int top) {
    closing_step(left, top);
    log.ymd1 = step_day(log.ymd1, direction);
    core::g().tymd(1) = log.ymd1;
    const auto dot = caption.rfind('.');
    const std::string weekday = log_date_text(log.ymd1);  // "2003.05.08 (목)"
    caption = (dot == std::string::npos ? std::string() : caption.substr(0, dot + 1)) +
              log.ymd1.substr(4, 2) + "/" + log.ymd1.substr(6, 2) + weekday.substr(10);
    show_day();
}

void DailyLog33Screen::set_recommended(bool on) {
    settings.recommended = on;
    log.recommended = on;
    store_recommended(on);
}

void DailyLog33Screen::set_automatic(bool on) {
    settings.automatic = on;
    store_automatic(on);
    if (on) log.newr3();
}

void DailyLog33Screen::set_nutrient_count(int n) {
    settings.nutrients = n < 9 ? 9 : n > 11 ? 11 : n;
    store_nutrient_count(settings.nutrients);
}

std::string DailyLog33Screen::date_text() const { return T(1, 8); }
void DailyLog33Screen::set_date_text(std::string_view text) { P(1, 8) = std::string(text); }
std::string DailyLog33Screen::place() const { return T(1, 10); }
void DailyLog33Screen::set_place(std::string_view text) { P(1, 10) = std::string(text); }

bool DailyLog33Screen::insert(int row) { return insert_line(row); }

bool DailyLog33Screen::remove(int row) {
    if (!delete_line(row)) return false;
    log.recalculate();
    return true;
}

bool DailyLog33Screen::restore(int row) {
    if (!restore_line(row)) return false;
    log.recalculate();
    return true;
}

void DailyLog33Screen::set_cell(int r, int field, std::string_view text) {
    if (field < 0 || field >= log_fields) return;
    LogRow row = sheet_row(r);
    row.set(field, text);
    put_sheet_row(r, row);
}

void DailyLog33Screen::rescaled(int r, int field, double before) {
    const bool done =
        field == 1 ? rescale_total(r, before) : field == 2 && rescale_portion(r, before);
    if (done) log.recalculate();
}

std::string DailyLog33Screen::open_pick(int r, std::string_view search) {
    auto& g = core::g();
    g.tdir(1) = log.basedata;
    g.tdir(4) = std::string(search);
    g.tdir(5) = std::string(search);
    pick_row_ = r;
    return basedata::picker_caption(caption);
}

bool DailyLog33Screen::pick_returned() {
    auto& g = core::g();
    const int r = pick_row_;
    pick_row_ = 0;
    const std::string answer = xbase::pad_bytes(core::text_of(g.tdir(5)), 64);
    const std::string before = xbase::pad_bytes(core::text_of(g.tdir(4)), 44).substr(0, 44);
    if (r < 1 || answer.substr(0, 44) == before) {
        if (r >= 1) g.tdir(4) = sheet_row(r).name();
        return false;
    }
    pick_line(r, answer.substr(0, 44), answer.substr(44, 20), log.man, log.fields);
    log.recalculate();
    return true;
}

// ---- Print

std::string DailyLog33Screen::report_name() const {
    return "sfrep33" + std::to_string(settings.nutrients % 10);
}

printrunner::JobHeader DailyLog33Screen::job_header(std::string_view mode) const {
    printrunner::JobHeader h;
    h.report = report_name();
    h.mode = std::string(mode);
    h.title = {T(1, 1), T(1, 2), T(1, 3), T(1, 4), T(1, 5), T(1, 6)};
    h.line(1) = {core::g().ldata(1), T(1, 8), T(1, 10)};
    h.line(2) = log_label_fields();
    h.line(3) = log_figure_fields();
    h.line(4) = pdata_fields(4, 10);
    for (int r = 5; r <= 7; ++r) h.line(r) = log_served_fields(static_cast<std::size_t>(r));
    h.line(8) = {log.menu[0]};
    h.line(9) = pdata_fields(8, log_nutrients);
    h.line(10) = pdata_fields(9, log_nutrients);
    h.line(11) = {log.menu[1]};
    h.line(12) = {log.menu[2]};
    return h;
}

bool DailyLog33Screen::print(std::string_view mode, const PrintRoute& route) {
    const LogRow units = sheet_row(1);
    for (std::size_t k = 0; k < log_nutrients; ++k)
        P(9, k + 1) = std::string(xbase::trim(units.f[3 + k]));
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

std::string DailyLog33Screen::export_text() const {
    std::vector<std::string> lines;
    lines.push_back(csv_line({K("급식일지"), core::g().ldata(1), T(1, 8), T(1, 10)}));
    lines.push_back(csv_line(log_label_fields()));
    lines.push_back(csv_line(log_figure_fields()));
    lines.push_back(csv_line(pdata_fields(4, 10)));
    for (std::size_t r = 5; r <= 7; ++r) lines.push_back(csv_line(log_served_fields(r)));
    for (const std::string& m : log.menu) lines.push_back(csv_field(m));
    lines.push_back(csv_line(pdata_fields(8, 9)));
    for (const LogRow& row : read_sheet()) {
        std::vector<std::string> cells(row.f.begin(), row.f.begin() + 12);
        lines.push_back(std::string(8, ' ') + ", " + csv_line(cells));
    }
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

fs::path DailyLog33Screen::export_sheet() {
    std::error_code ec;
    fs::remove(datastore::excel_file("dayrep3.txt"), ec);
    const fs::path file = datastore::write_excel_file("dayrep33.txt", export_text());
    try {
        datastore::open_workbook("dayrep3", "dayrep33.txt");
    } catch (const xbase::Error&) {
        // Only a program that cannot start is acted on (the program choice);
        // the export stays written either way.
    }
    return file;
}

// ---- Closing

void DailyLog33Screen::closing_step(int left, int top) {
    log.save();
    if (left >= 0 && top >= 0) datastore::store_window_position(report33_position, {left, top});
}

void DailyLog33Screen::close(int left, int top) {
    if (closed_) return;
    closed_ = true;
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
