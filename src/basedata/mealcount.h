#pragma once

// The meal counts of a work path: the days of `sfdbf4a` made from the
// template `sfdbf4a1`, their running totals and day counters, and the rule
// that gives the persons fed on a day.
//
// A meal-count row has the stock-ledger layout. `ssort` is the count group
// ("8" enrolment, "9" meals served, "A" milk, "B" other items), byte 1 of
// `std1` the slot digit (the counter's line), byte 2 the counter's role:
//
//   "+" / "-"  a count added to / subtracted from the group total
//   "@"        the group total, computed
//   "#" / "!"  fixed counts outside the group total; in group 9 they add to /
//              subtract from persons fed. In group B "#" is the day counter.
//   "$"        groups 8, 9, A: the group total summed over the term up to the
//              day; group B: a money value of the day. Stored divided by 1000.
//
// The head-count screen shows 40 counters, ten slots for each group; the
// operations here bind them to rows and keep their values (MealCounters), and
// the screen only shows them. The day and the template are the open tables
// `sfdbf4a` (order `sfdbf4a`) and `sfdbf4a1` (order `sfdbf4a1`); the
// operations set those orders on the cursors they are given. Dates are date
// keys "yyyymmdd". Errors of the table store pass through as xbase::Error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace basedata {

// The four count groups, in the order of the screen's columns.
enum class CountGroup { enrolment = 0, served = 1, milk = 2, other = 3 };
inline constexpr int kGroups = 4;
inline constexpr int kSlots = 10;
inline constexpr int kCounters = kGroups * kSlots;

// The group of a row's `ssort` ("8", "9", "A", "B"); -1 for any other.
int count_group(std::string_view ssort);

// One counter of the screen: the row it is bound to and the value it shows.
// "$" values are shown in whole units (the stored value times 1000).
struct Counter {
    bool bound = false;       // an unbound counter is hidden
    char role = ' ';          // byte 2 of the row's std1
    std::uint32_t recno = 0;  // the row in sfdbf4a (day) or sfdbf4a1 (template)
    double value = 0;
    bool small_font = false;  // a "$" counter of a day is shown smaller
};

// The counters and the state the head-count screen keeps between operations.
struct MealCounters {
    std::array<Counter, kCounters> counters{};  // group * 10 + slot
    // The carries: running totals of groups 8, 9 and A in whole units, and
    // the day counter (group B's total in template mode).
    double sum = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    int pi = 0;          // mode: 0 template, 1 day, -1 the day was just deleted
    std::string ymd1;    // the day shown (day mode)
    bool armed = false;  // the day's counts are copied into the template on closing

    Counter& at(int group, int slot) { return counters[std::size_t(group * kSlots + slot)]; }
    const Counter& at(int group, int slot) const {
        return counters[std::size_t(group * kSlots + slot)];
    }
    double& carry(int group);  // sum, sum1, sum2, sum3
    void unbind_all();
};

// A counter the user may type into: every bound counter but the group
// totals of groups 8, 9 and A.
bool typeable(const MealCounters& m, int index);

// ---- Persons fed

// The sign a row gives to persons fed: +1 for group 9 roles "+" and "#",
// -1 for "-" and "!", 0 for every other row.
int persons_fed_sign(std::string_view ssort, std::string_view std1);
// Persons fed of day D in sfdbf4a: the signed sum of its group-9 counts.
double persons_fed(xbase::Table& sfdbf4a, std::string_view day);

// ---- Days and the template

// A bare copy of the template for day D when D has no rows: one row of D per
// template row (foodstuffs, std1, std2, unit, stock, ssort; id2 blank, input
// 0), no running totals or day counter worked out. False, and nothing
// written, when D has rows already.
bool append_bare_day(xbase::Table& sfdbf4a, xbase::Table& sfdbf4a1, std::string_view day);

// Template mode: binds one counter per template row (`sfdbase52`); the
// carries start at 0 and sum3 takes group B's total.
void sfdbase52(MealCounters& m, xbase::Table& sfdbf4a1);

// Day mode: opens day D (`sfddate52`): shows D when it has rows (`sfddate55`),
// else makes it from the template and seeds it (`sfddate53`). True when a new
// day has no persons fed: the screen then asks for the counts, and the copy
// into the template is armed.
bool sfddate52(MealCounters& m, xbase::Table& sfdbf4a, xbase::Table& sfdbf4a1,
               std::string_view day);
// Seeds a new day from the nearest earlier day that has rows: its running
// totals carried on and its day counter plus one. Returns true (and arms the
// copy) when persons fed is zero.
bool sfddate53(MealCounters& m, xbase::Table& sfdbf4a, std::string_view day);
// Shows an existing day with its own running totals and day counter.
void sfddate55(MealCounters& m, xbase::Table& sfdbf4a, std::string_view day);

// Recomputes a group after a typed change of one of its "+" or "-" counters:
// its total, and in groups 8, 9 and A its running total by the change.
void resum(MealCounters& m, int group);
// A value typed into counter `index`, with what it sets off: "+" and "-"
// recompute their group, a "$" of groups 8, 9 and A sets the group's carry,
// group B's "#" the day counter. False, and nothing changed, for a counter
// that is hidden or takes no typing.
bool type_counter(MealCounters& m, int index, double value);

// Writes every bound counter into `stock` of its row ("$" divided by 1000).
// Rows beyond the end of the table, or deleted, are passed over. Nothing is
// written after a deletion (pi -1).
void save_counters(const MealCounters& m, xbase::Table& table);

// The copy of day D into the template (when armed): each day row's stock
// goes into the template row of the same category (group and name, the n-th
// of a name with the n-th), so that a template changed since the day was made
// takes nothing from an unrelated row. Disarms.
void copy_day_to_template(MealCounters& m, xbase::Table& sfdbf4a, xbase::Table& sfdbf4a1,
                          std::string_view day);

// Rebuilds day D from the template: every row takes the template row's
// fields and stock, paired by category as above; the day's total cost
// (" 총액", a "$" row) keeps its value. Surplus day rows are deleted. The
// counters are bound afresh, the day seeded again and the copy armed.
// Returns what seeding returns.
bool rebuild_day(MealCounters& m, xbase::Table& sfdbf4a, xbase::Table& sfdbf4a1,
                 std::string_view day);

// Deletes the rows of day D; the counters keep what they showed, for the
// carry forward, and pi becomes -1.
void delete_day(MealCounters& m, xbase::Table& sfdbf4a, std::string_view day);

// The carry forward on closing day D (`sfddate54`): rewrites the running
// totals and day counters of every later day from what the counters show
// (without D's own total and count after a deletion).
void sfddate54(const MealCounters& m, xbase::Table& sfdbf4a, std::string_view day);

// Replaces the work path's template by the base folder's template of
// standard `standard` ("sf" + standard + "4a"): the alias `sfdbf4a1` of the
// shared work areas is closed, the file is copied beside the template,
// synced and put in its place together with its memo file, the old index
// file removed, the table packed and its two tags built exclusively, and the
// alias opened again shared with order sfdbf4a1. Refused (file_in_use)
// before anything changes while another holder has the template open, and
// (file_missing) when the standard has no template; the alias is open again
// after a refusal.
void replace_template(const std::filesystem::path& base_folder,
                      const std::filesystem::path& work_folder, std::string_view standard);

}  // namespace basedata
