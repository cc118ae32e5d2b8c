#pragma once

// The carry-over of a previous term's stock `sfdtin34` as plain functions:
// the closing balances of an old work folder added to the current work
// path's three masters, matched on the foodstuff key:
//   1 sfdbf41   food stock per item      into the stock folder (tag sfdbf41)
//   2 sfdbf4a1  meal-count categories    into the work folder  (tag sfdbf4a1)
//   3 sfdbf4b1  supplies stock per item  into the stock folder (tag sfdbf41)
// An old row's `stock` is added to the current row of its key; an unknown
// key is appended with the old key, `ssort` and `psort` (and `input` for
// the supplies). A table the old folder lacks is skipped.
//
// The stock folder is the work path's common in/out folder (the fixed
// Korean device texts, the whole work-path code) when one is configured,
// else the work folder.
//
// All or nothing. The run first reads everything and opens every current
// table it writes exclusively; nothing is written when that fails. It then
// records, in the journal (core/journal.h), the stock every touched row
// ends with, so that a run cut short is finished from the record at the
// next login with the result of one run. Its last write notes in the
// current term's folders (table `carried`) which old folder was carried
// and when: a later run from the same folder asks first.
//
// The form (ui/sfdtin34.h) shows this state; tests drive it without a
// window, through the scripted dialog service. Texts are CP949 bytes.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal.h"

namespace xbase {
class Table;
}

namespace transfer {

namespace fs = std::filesystem;

inline constexpr int carry_help_topic = 2680;
inline constexpr int carry_bar_width = 350;
inline constexpr std::string_view carry_operation = "carry-over";

// One current row as the carry-over leaves it: its table (1 to 3), key,
// final stock, and the fields an appended row takes.
struct CarryStep {
    int table = 1;
    std::string key;  // 44 bytes: foodstuffs + std1 + std2 + unit
    double stock = 0;
    std::string ssort, psort;
    double input = 0;
};

struct CarryPlan {
    std::string id2;
    std::string old_folder;                   // as the user gave it
    std::string workdata, comndata;           // stored forms
    std::string day, time;                    // when: yyyymmdd, hh:mm:ss
    std::vector<int> tables;                  // those carried, in order
    std::vector<CarryStep> steps;             // grouped by table, in the old rows' order
    std::array<std::uint32_t, 3> old_rows{};  // rows read of each old table
};

core::JournalRecord carry_record(const CarryPlan& plan);
CarryPlan carry_plan_of(const core::JournalRecord& record);
// Runs a recorded carry-over again; registered with the journal.
void rerun_carry_over(const core::JournalRecord& record);
void register_carry_over_rerunner();

// The table names, 1 to 3.
std::string_view carry_table(int n);

// A previous carry-over from a folder, as noted in the current term.
struct CarriedBefore {
    std::string day, time;  // yyyymmdd, hh:mm:ss
};

class CarryOver {
public:
    // Screen state.
    std::string id2, workdata, comndata, lpath;
    std::string label1;  // the instruction
    int bar = 0;         // 0 .. carry_bar_width
    // The tables of the last run whose balances are in (names).
    std::vector<std::string> carried;
    // The last run failed after its record was written: the rest is
    // finished at the next login, and the screen must not run again.
    bool pending = false;

    std::function<void()> progress;
    // The clock of the note "when" (tests fix it): yyyymmdd and hh:mm:ss.
    std::function<std::pair<std::string, std::string>()> clock;

    // Load: every other screen and table closed (cleanup), lconfig and
    // ldefine opened, the stock folder resolved, the work folder shown.
    void load(bool clean = true);

    // Texts in the running language.
    std::string caption() const;
    std::string title() const;
    std::string folder_label() const;
    std::string prompt() const;
    std::string run_caption() const;
    std::string close_caption() const;

    // The folder chooser from lpath; a chosen folder becomes lpath.
    void choose_folder();
    // The typed text, trailing blanks cut.
    void set_lpath(std::string_view typed);
    // Whether the old folder may be carried: neither the stock folder nor
    // the work folder lies in it (nor begins with its text).
    bool accepted() const;
    // The last note of a carry-over from lpath into this term, if any.
    std::optional<CarriedBefore> carried_before() const;

    enum class Outcome { refused, cancelled, done, failed };
    // "진행": refused (the chooser opened), cancelled at the question of a
    // second run, done, or failed (the error told, with what was carried).
    Outcome run();
    // Closing: a new login form shown, "sf34" marked closed.
    void close();

private:
    // Reads the old tables and holds the current ones open exclusively.
    CarryPlan plan(std::array<std::unique_ptr<xbase::Table>, 3>& open);
    void set_bar(int width);
    std::string say(const char* keyword, const char* english, const char* korean) const;
};

}  // namespace transfer
