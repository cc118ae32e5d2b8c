#pragma once

// The daily meal log of one work path: the day's sheet (daily_log.h) and
// its header figures in pdata, built from the day plans `sfdbf1`, the plan
// lines `sfdbf2`, the cost list `sfdbf22` and the meal counts `sfdbf4a` of
// the work folder (with the path's count template `sfdbf4a1`), the
// foodstuff master `sfdbf5`, the display order `sfdbf5s` and the intake
// table of the path's nutrition standard in the base folder.
//
// The sheet: the units row, one line per entry of the day's line list, blank
// rows up to row 37, the total line and the recommended line (blank with the
// option off). A line holds the day's kg, the edible grams per person and
// the nutrients per person; a counted item without a kg factor is named
// ":<unit>" and keeps its pieces out of the kg and gram totals. Figures are
// written as STR writes them.
//
// The line list: opened from the daily cost sheet the build reads the cost
// sheet's working list tempx\sfdbf24 of its day as it stands and never
// writes it; every list the log makes itself goes into its own pair
// tempx\sfrep323 (totals, the layout of sfdbf23) and tempx\sfrep324 (the
// list, the layout of sfdbf24; both without an index, rows in list order),
// so that an open cost sheet finds its lists as it left them.
//
// Header cells (pdata): (1,1) title, (1,2)..(1,5) approval boxes, (1,6)
// "ON"/"OFF", (1,7) the dishes, (1,8) the date text, (1,10) the place;
// (2,1)..(2,10), (3,9), (3,10) labels; (3,1)..(3,4) yearly count and staff,
// (3,5) the day's total in won, (3,6) per person, (3,7), (3,8) donated and
// produce; (4,k) slot labels; (5..7,k) enrolment, served, milk per slot;
// (8,k), (9,k) nutrient captions and units. Texts are CP949 bytes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/daily_log.h"

namespace mealreports {

inline constexpr const char* log_totals_alias = "sfrep323";
inline constexpr const char* log_list_alias = "sfrep324";
inline constexpr const char* cost_sheet_entry = "menu1200";
inline constexpr int log_sheet_lines = 36;  // line rows a sheet is filled up to

// The list orders: 1 by name (key), 2 by the user's display order, 3 as the
// cost list has them, 4 by dish.
enum ListOrder { by_name = 1, by_display = 2, as_entered = 3, by_dish = 4 };

// One entry of a line list: key (44 bytes), short name, quantity in the
// item's unit (servings for a dish heading), class ("m" a dish heading).
struct ListEntry {
    std::string key;
    std::string fss;
    double mass = 0;
    std::string ssort;
};

class DailyLog {
public:
    std::string ymd1;            // the day (date key)
    std::string id2;             // the work-path code
    std::string workdata;        // the work folder (stored form)
    std::string basedata;        // the base folder (stored form)
    std::string entry;           // the opener's code ("menu1200": the cost sheet)
    std::string cost_sheet_day;  // the day the cost sheet handed over
    bool recommended = false;    // the recommended-intake option
    int list_order = by_name;

    double man = 0;                                 // persons fed
    std::array<std::string, log_nutrients> fields;  // the nutrient field list
    std::optional<TotalBoxes> totals;               // the eleven total boxes

    // The whole log of the day: header cells, sheet and head-count grid.
    void newr3();
    // Labels, title, approval boxes, nutrient columns, the units row (row 1
    // of the sheet, appended to an empty one) and (1,6).
    void sfddate51();
    // The day's meal counts into pdata rows 3 to 7 and the persons fed; a
    // day without counts first gets the template's rows.
    void sfddate52();
    // The day's line list into sfrep323 / sfrep324 in the list order.
    void mk24();
    // The recommended line.
    void new27(LogRow& row) const;
    // The total line after an edit; the boxes follow while it exists.
    void recalculate();

    // The saved day in sfrep3 (open under log_saved_alias): its block of
    // rows (the dish text as the one dish line), the save, and the load
    // (false, nothing touched, without a saved day).
    std::vector<BlockRow> block() const;
    void save();
    bool mrep3();
    bool saved() const;

    // Whether the build reads the cost sheet's own list: opened from it and
    // still on its day, with the list open.
    bool takes_cost_sheet_list() const;
    // The entries of a list table in its order: by tag sfdbf24 where it has
    // the tag, else in record order.
    static std::vector<ListEntry> list_of(std::string_view alias);

private:
    void labels51();
    LogRow units_row() const;
    void new231();
    void new232();
};

// The tables the build reads and writes, each opened when not open yet
// (the cost sheet's open tables are used as they are): the sheet's scratch
// tables, sfrep323 / sfrep324 (exclusive), sfdbf1, sfdbf2, sfdbf22,
// sfdbf4a and sfdbf4a1 of the work folder, sfdbf5 and sfdbf5s of the base
// folder (shared).
void open_daily_log_tables(const DailyLog& log);
// Closes the scratch tables and the log's own lists.
void close_daily_log_tables();

}  // namespace mealreports
