#pragma once

// The daily meal log of a combined path: one day of its sub-programs on
// one sheet (daily_log.h), built from the day plans `sfdbf1`, the cost list
// `sfdbf22` and the meal counts `sfdbf4a` of the data folder (the common
// day-report folder, where every sub-program publishes its rows with its
// code in id2) and the foodstuff master `sfdbf5`, or loaded from the day's
// saved block in `sfrep3`.
//
// Sub-programs: the work-path records of lconfig ("g " or "g@", device
// "작업경로") whose code begins with the combined code's first three bytes,
// in code order. Byte 4 "1" to "3" is the slot: a menu line and a row of
// the head-count grid. Any other record adds its foods, staff and money.
//
// Header figures go into pdata:
//   (1,1) title, (1,2)..(1,5) approval boxes, (1,6) "ON"/"OFF" (recommended
//   line at the build), (1,8) date text, (1,10) place; (2,1)..(2,10), (3,9),
//   (3,10) the twelve labels ((2,10), (3,9), (3,10) the sub-programs' names);
//   (3,1) yearly meal count, (3,2)..(3,4) staff, (3,5) total, (3,6) per
//   person, (3,7) donated, (3,8) produce, in won; (4,k) category labels;
//   (5..7,k) served counts of slots 1..3; (8,k) nutrient captions, (9,k) units.
//
// Saved block (rows of sfrep3 with fn = the day):
//    1-3  aa date text (row 1 only), bb..ll menu lines 1-3 in 10-byte pieces
//    4    aa title, bb persons, cc..ll (3,1)..(3,8) whole, (3,9), (3,10) texts
//    5    aa (2,1) bytes 1-10 "," (2,5) 12-15 "," (2,9) 17-21; bb box 1;
//         cc..ll (4,1)..(4,10)
//    6-8  aa labels at bytes 1-6, 8-13, from 15; bb boxes 2-4; cc..ll the
//         served counts of slots 1-3
//    9    aa place, dd..qq the nutrient field list
//    10   dd..qq the nutrient captions
//    11-  the sheet's rows, aa..qq

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/daily_log.h"

namespace mealreports {

inline constexpr int log_line_rows = 38;  // line rows before the total line

// A work-path record visited by the build: its code and trimmed name; slot
// 1 to 3, or 0 for a record without a menu line.
struct LogPath {
    std::string code;
    std::string name;
    int slot = 0;
};
// Every record of the combined code's first three bytes, marked or not, in
// code order.
std::vector<LogPath> log_paths(std::string_view combined_code);

class CombinedLog {
public:
    std::string ymd1;          // the day (date key)
    std::string id2;           // the combined code
    std::string workdata;      // the data folder (stored form)
    std::string basedata;      // the base folder (stored form): the intake tables
    bool recommended = false;  // the recommended-intake box

    std::array<std::string, 3> menu;                // the three menu lines
    double man = 0;                                 // persons value
    std::array<std::string, log_nutrients> fields;  // the nutrient field list
    std::optional<TotalBoxes> totals;               // the eleven total boxes

    // Builds the sheet and every header figure of the day (newr3).
    void newr3();
    // Loads the saved day (mrep3); false, nothing touched, without one.
    bool mrep3();
    bool saved() const;
    // The day's block written into sfrep3.
    void save();
    // The total line recomputed after an edit; boxes follow while it exists.
    void recalculate();

    // The block of rows the day is saved as.
    std::vector<BlockRow> block() const;

private:
    void sfddate51();
    void sfddate52(const LogPath& path);
    void new27(LogRow& row);
    struct Build;
    void add_costs(Build& b, const LogPath& path);
    struct Count {
        std::string id2, group, std1, std2, category;
        double stock = 0;
    };
    std::vector<Count> counts_cache_;  // the day's meal counts while a build runs
    static std::vector<Count> counts_of(std::string_view day);
};

}  // namespace mealreports
