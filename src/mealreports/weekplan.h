#pragma once

// The weekly menu and budget plan of one work path and one week: a sheet of
// 51 rows and seven day columns in the scratch table tempx\sfrep21 (layout
// of sfrep2: fn, then aa Sunday, a Monday .. f Saturday, 38 bytes each),
// built from the day plans `sfdbf1`, the day cost lists `sfdbf22`, the meal
// counts `sfdbf4a` and the foodstuff master `sfdbf5`, and saved as a block
// of rows of the week in `sfrep2`.
//
// Built sheet of a single path:        of a combined path:
//   1      blank                         1-2  dishes of meal time 1
//   2-5    dishes                        3-4  dishes of meal time 2
//   6      blank                         5-6  dishes of meal time 3
//   7-10   main foods (class "1")        7    blank
//   11-48  other foods                   8-48 foods of all meal times merged
//   49 day total, 50 blank, 51 the week figures (Monday, Tuesday, Wednesday
//   and Friday columns).
//
// A food cell is 38 bytes: the short name (15), kg (8, two decimals), price
// per kg (6) and price (9), every blank turned into "_"; a single path's
// line without a kg factor shows the name alone.
//
// A saved week in sfrep2 is the run of rows whose fn is the week's Sunday:
// a heading row (a = week text), a day-header row, then the sheet's rows.
//
// What it reads: the tables open under their aliases "sfdbf1" (tag sfdbf1),
// "sfdbf22", "sfdbf4a", "sfdbf5", "sfrep2" (tag r2), the sheet "sfrep21"
// and `lconfig`. Messages go through the dialog service. Texts are CP949.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mealreports {

inline constexpr int sheet_rows = 51;
inline constexpr int cell_width = 38;
inline constexpr int total_row = 49;
inline constexpr int figures_row = 51;
inline constexpr const char* sheet_alias = "sfrep21";
inline constexpr const char* saved_alias = "sfrep2";

// The day fields of the sheet, weekday 1 Sunday .. 7 Saturday.
inline constexpr std::array<const char*, 7> day_fields{"aa", "a", "b", "c", "d", "e", "f"};

// Meal days of a working-days option (5, 6 or 7) and the menu line width.
std::vector<int> meal_days(int days);
int line_width(int days);

// A figure with a comma every three digits, right-aligned in `width`;
// blanks of the width for zero.
std::string comma_figure(double value, int width);
// The food cell of a name and its three figures, blanks kept.
std::string food_cell(std::string_view fss, double kg, double per_kg, double price);
// Blanks of a cell turned into "_" over its 38 bytes, and back.
std::string fill_blanks(std::string_view cell);
std::string unfill(std::string_view cell);

// Dish lines of a single path (two blanks between dishes, rows 2 to 5) and
// of a meal time of a combined path (opened by "*", two rows): the lines as
// they go into the rows from the first.
std::vector<std::string> dish_lines(const std::vector<std::string>& dishes, int width);
std::vector<std::string> meal_time_lines(const std::vector<std::string>& dishes, int width);

// The number of kg in one unit of the cost line's foodstuff (44-byte key);
// a factor derived from the calories is stored into the master's `mass`.
double kg_factor(std::string_view foodstuff_key);

// A meal time of a combined path: its code (5 bytes) and tree name.
struct SubPath {
    std::string code;
    std::string name;
};
// The meal times 1 to 3 of a combined code, in the order of the digit.
std::vector<SubPath> sub_paths(std::string_view combined_code);

class WeekPlan {
public:
    // Screen state handed over by the opener.
    std::array<std::string, 9> ymd;  // [1..7] Sunday..Saturday, [8] the week digits
    std::string id2;                 // the work-path code
    std::string basedata, workdata, recipe, comndata;
    int days = 5;           // the working-days option
    bool combined = false;  // report23

    // Figures of the last build.
    double man = 0, fm = 0, fw = 0, fg = 0;
    double wm = 0, wmm = 0, ws = 0, wl = 0;
    double ttotal1 = 0, ttotal2 = 0, ttotal3 = 0;

    // Texts of the heading (sfddate51, init2).
    std::string title;
    std::array<std::string, 4> boxes;
    std::string week;
    std::array<std::string, 7> headers;

    // Builds the sheet afresh.
    void newr2();
    // Loads the saved week into the sheet; false (sheet untouched) when the
    // week has no rows in sfrep2.
    bool mrep2();
    bool saved() const;
    // The closing step's save of the shown week.
    void save();
    // Title, approval boxes and week text into pdata (1,1)..(1,5), (1,9).
    void sfddate51();
    // Day headers into pdata (2,1)..(2,7).
    void init2();
    // Persons fed and money of one day (of one meal time on a combined path).
    void sfddate52(std::string_view date, const SubPath* sub = nullptr);

    // The sheet's cells, row r (from 1) and weekday k.
    std::string cell(int r, int k) const;
    void set_cell(int r, int k, std::string_view text);
    int row_count() const;

private:
    void build_single();
    void build_combined();
    void write_dishes(int k, std::string_view date, const std::vector<std::string>& lines,
                      int first, int last);
    int apprep21(std::string_view date, int k, int row, bool main_foods);
    void merge_foods(std::string_view date, int k, const SubPath& sub);
    void write_total(int k, double kg, double money);
    void write_figures(double per_person, double per_day, double week_cost);

    bool building_ = false;
    std::vector<std::array<std::string, 7>> draft_;  // the sheet while it is built
    // The rows of each date of the week, read once per build.
    struct DayRows;
    const DayRows& day_rows(std::string_view date);
    std::map<std::string, std::shared_ptr<DayRows>, std::less<>> rows_;
    // The kg factor of each foodstuff key met in the build.
    double factor(const std::string& key);
    std::map<std::string, double> factors_;
};

}  // namespace mealreports
