#pragma once

// The weekly plan screens `report2` and `report23` without their window:
// what they take from the opener, the tables they open, the working-days
// option, the auto-compose switch, the week moves, the print job and the
// spreadsheet export, and the closing step that saves the shown week.
//
// The opener sets tymd(1)..tymd(8) (the week), tdata(7) (the work-path code),
// tdir(1)..tdir(4) (base folder, work or combined folder, recipe table name,
// common folder) and leaves the day plans "sfdbf1" of tdir(2) open; it marks
// "rep2" (or "re23") open in olist. Folders are in stored form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "mealreports/weekplan.h"
#include "printrunner/handoff.h"
#include "xbase/table.h"

namespace mealreports {

// Where print jobs go: by default the hand-off's wait window and the runner
// beside the program.
struct PrintRoute {
    printrunner::WaitObserver* observer = nullptr;
    std::filesystem::path runner_folder{};
};

// Hands a print job to the runner along the route: `write_rows` writes the
// job's rows table; without an observer of the route's, a wait window of
// its own watches the hand-off.
bool hand_over_print(const printrunner::JobHeader& header,
                     const std::function<void(const std::filesystem::path&)>& write_rows,
                     const PrintRoute& route);

// The job's rows table `dbf` in `from`'s structure: a row for each of its
// `n` rows in order, filled by `fill(out, r, n)` with `from` at row r.
void write_job_rows(xbase::Table& from, const std::filesystem::path& dbf,
                    const std::function<void(xbase::Table& out, std::uint32_t r,
                                             std::uint32_t n)>& fill);

class WeekPlanScreen {
public:
    // Copies the hand-off values, empties the print parameters, reads the
    // working days, the auto-compose switch and the place text, opens the
    // tables and shows the week. `combined` for report23.
    WeekPlanScreen(std::string caption, bool combined);

    WeekPlan plan;
    std::string caption;
    bool auto_compose = false;
    std::string free_text;  // the free box: only in the spreadsheet header
    std::string week_box;   // the week box: only in the spreadsheet header

    // "rep2" or "re23".
    std::string olist_code() const;
    // The place box, bound to pdata(1,10).
    std::string place() const;
    void set_place(std::string_view text);

    // Build when auto-compose is on; else load the saved week, or build.
    void show_week();
    // The working-days option changed by the user (5, 6 or 7): the shown week
    // is saved first, the records are re-marked where there are any, and the
    // week is shown again.
    void change_days(int days);
    // The auto-compose box: "ON" builds at once, "OFF" leaves the sheet.
    void set_auto_compose(bool on);
    // "새로작성" after its question was answered OK.
    void rebuild();
    // "전번주" (-1) and "다음주" (+1): save, move the week by seven days,
    // new caption, show. left/top: the window's position (-1: none to store).
    void move_week(int direction, int left = -1, int top = -1);

    // The report name of the option: sfrep2/sfrep26/sfrep27 (sfrep23/263/273).
    std::string report_name() const;
    // The hand-off header of a job in `mode` ("preview", "prompt").
    printrunner::JobHeader job_header(std::string_view mode) const;
    // Waits for the hand-off, hands over the sheet and starts the runner.
    // False when the wait was left. Raises xbase::Error 1405 when the runner
    // cannot be started.
    bool print(std::string_view mode, const PrintRoute& route = {});
    // The text of excel\wkplan2.txt (CP949, CR LF lines).
    std::string export_text() const;
    // Writes excel\wkplan2.txt and opens excel\weekplan in the spreadsheet program.
    std::filesystem::path export_sheet();

    // The closing step: the week saved, then the window position.
    void closing_step(int left, int top);
    // Closing: the closing step, the sheet closed, the olist row set to 0.
    void close(int left, int top);
    bool closed() const { return closed_; }

private:
    void open_tables();
    void read_days();
    bool closed_ = false;
};

// The working-days option of a work path from its selected records.
int working_days(std::string_view code);
// Re-marks the working-days records for `days`; false when there are none
// to keep the choice in.
bool store_working_days(std::string_view code, int days);
// The auto-compose switch (created "OFF" when missing) and its change.
bool auto_compose_on();
void store_auto_compose(bool on);

}  // namespace mealreports
