#pragma once

// The day plan of one work path: the dishes and servings of a day in the
// plan table `sfdbf1` (tag `sfdbf1`: date key + `n`), edited in a private
// scratch table, stored into the work folder and published with the day's
// meal counts into the common folders. Plain functions on the shared work
// areas and the global state; the plan maker's form holds a DayPlan and
// calls these.
//
// Rows of `sfdbf1`: `yyyy` `mm` `dd` the day, `n` the position right-aligned
// in two characters, `menu` the dish, `man` the servings, `id2` the work-path
// code. In the work folder `id2` stays blank; in a common folder several work
// paths lie side by side and each keeps its own rows, numbered from 1.
//
// Aliases used: `sfdbf1` (the work folder's plan table), `csfdbf1` (a
// common folder's plan table while a save writes it), `sfdbf4a` (the work
// folder's meal counts), `sfdbf22` (the work folder's day cost list, opened
// by the hand-over), and
// the scratch table under its slot name ("mmen" + slot). Texts are CP949
// bytes; folders are in the stored form. Errors of the table store pass
// through as xbase::Error.

#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"

namespace planning {

// The plan a plan maker works on, copied from the global state at opening.
struct DayPlan {
    std::string day;    // tymd(1), date key "yyyymmdd"
    std::string id2;    // tdata(7), the work-path code (5 bytes)
    std::string work;   // tdir(2), the work folder (stored form)
    int slot = 0;       // the "mmen" slot in olist; 0 while no scratch table is held
    std::string fname;  // the scratch table's alias, "mmen" + slot
    double man = 0;     // the head count of the day (persons fed)
};

// The plan of the day tymd(1) for the code tdata(7) in the folder tdir(2).
DayPlan plan_from_globals();

// Scratch rows the table keeps at the least, empty lines included.
inline constexpr int kScratchRows = 9;

// Takes a "mmen" slot and opens its scratch table exclusively under the
// slot's name (copied from tempx\mmen0000 when it does not exist yet). The
// slot is given back when the open fails.
void open_scratch(DayPlan& plan);
// Closes the scratch table and frees the slot; nothing when none is held.
void close_scratch(DayPlan& plan);

// One plan line: a blank dish is an empty line, shown but never stored.
struct PlanLine {
    std::string menu;  // 20 bytes as stored
    double man = 0;
};
// The scratch table's rows in stored order.
std::vector<PlanLine> scratch_lines(const DayPlan& plan);

// Loading the day: the work folder's plan opened under `sfdbf1`, the
// scratch table filled with the day's rows in position order and empty lines
// up to nine rows, the work folder's `sfdbf4a` opened again, and the head
// count written over the servings (new4a). True when the head-count screen
// must be opened: the day has no meal counts, or its persons fed are 0.
bool load(DayPlan& plan);

// The head count of the day from the open `sfdbf4a` (the persons-fed rule)
// into plan.man and into the servings of every scratch line with a dish.
// Returns the head count.
double new4a(DayPlan& plan);

// The scratch lines with a dish, numbered 1, 2, ... into the work folder's
// plan table: the day's rows reused in position order, new ones appended,
// the surplus deleted. Opens the work folder's `sfdbf1` under that alias when
// the alias holds another table.
void save2(DayPlan& plan);

// The same into the plan table open under `sfdbf1` as a common folder's
// copy: rows of the day whose `id2` is not this path's whole code are passed
// over and keep their values and places; appended rows get the code; only
// surplus rows whose `id2` shares the code's first four bytes are deleted.
void save(DayPlan& plan);

// What the whole save did, for the caller and the tests.
struct SaveReport {
    std::vector<std::string> written;  // common folders written into, in order (stored forms)
    std::vector<std::string> refused;  // configured names that were refused (reported)
};

// The whole save: save2, then each common kind in its order (day report,
// order, upper order): resolved for the work path, written when its folder
// is not the reference folder (the day-report folder when that is not the
// work folder, else the work folder) nor the work folder itself. In a folder
// the plan rows go to its `sfdbf1` and the meal counts of the day to its
// `sfdbf4a` (save4a, the folder handed in tdir(4)); a table the folder lacks
// is skipped without a message. A refused folder name is reported and its
// kind skipped. Last, the work folder's plan is open again under `sfdbf1`.
// It is recorded in the journal first (core/journal.h) and made from the
// record: the lines, the work folder and the common folders it goes to.
SaveReport save1(DayPlan& plan);

// What the whole save writes, decided before its first write.
inline constexpr std::string_view plan_save_operation = "plan-save";
struct PlanSave {
    DayPlan plan;                      // day, code and work folder
    std::vector<PlanLine> lines;       // the scratch lines, empty ones included
    std::vector<std::string> folders;  // the common folders, in order (stored forms)
};
core::JournalRecord plan_save_record(const PlanSave& save);
// Raises std::runtime_error on a record that is not a plan save's.
PlanSave plan_save_of(const core::JournalRecord& record);
// The writes: the work folder's plan, then each folder's plan and meal
// counts where it has the table (the folders written added to `written`);
// the work folder's plan open again under `sfdbf1`. Twice gives the tables
// of once.
void apply_plan_save(const PlanSave& save, std::vector<std::string>& written);
// A save again from its record, at the next login.
void rerun_plan_save(const core::JournalRecord& record);
void register_plan_save_rerunner();

// Hand-over to the cost sheet after the save: the work folder's `sfdbf22`
// opened under that alias; a cost sheet is opened only when the day has no
// cost rows. The caption is "경비계산" followed by the plan maker's caption
// from its ninth byte on.
struct CostSheetHandOver {
    bool open = false;
    std::string caption;
};
CostSheetHandOver hand_over(const DayPlan& plan, std::string_view caption);

}  // namespace planning
