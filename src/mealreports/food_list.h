#pragma once

// The food list and the recipe cards of one day (`report1`): a screen that
// never shows itself. It does its whole job as it opens and is released by
// its opener right after.
//
// - The food list ("식품List"): every foodstuff of the day's cost list
//   sfdbf22, grouped by the dish that uses it (its lines in sfdbf2), what
//   no dish accounts for under "기타", with the amounts per serving or per
//   person fed and the costs; rows in tempx\sfdbf241, printed with the
//   layout "sfrep12".
// - The recipe cards ("조리카드"): per dish of the day its ingredients with
//   the day's amounts and its cooking text from the dish table <recipe>9;
//   lines in tempx\print (id "a" opening a card, "b" its heading, "c" an
//   ingredient line, "d" a cooking line), printed with "sfrep13" or shown in
//   the table browser.
//
// The opener sets ymda (the day), tdir(2) (the work folder) and tdata(7)
// (the work-path code), marks "rep1" open in olist, and opens it with the
// kind and a code whose first byte alone counts: "1" previews the food list
// or browses the recipe cards, anything else prints the food list with the
// printer dialog or previews the recipe cards. Texts are CP949 bytes.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/weekplan_screen.h"
#include "xbase/table.h"

namespace mealreports {

// A number in an xBase picture of `width` characters with thousands
// separators and `decimals` decimals, right-aligned; blanks for zero.
std::string picture(double value, int width, int decimals);

// The day's meal-served counts (new4a): slot n = counter digit + 1 (1..9)
// of the group "9" rows with a counter digit 0 to 8.
struct PersonsFed {
    double fed = 0;
    std::string text;  // "학생:120 결식:5 계:115"
    std::array<std::string, 9> labels{};
    std::array<double, 9> counts{};
};
PersonsFed new4a(xbase::Table& counts, std::string_view day);

// One row of the day's amounts per foodstuff and dish (tempx\sfdbf23).
struct DishAmount {
    std::string key;  // the 44-byte foodstuff key
    std::string fss;  // the dish, or "기타"
    double mass = 0, uprice = 0, price = 0;
};
// print1: the cost list spread over the dishes, the rest to "기타", in the
// order of the foodstuff key (then as they were added).
std::vector<DishAmount> print1(xbase::Table& costs, xbase::Table& lines, std::string_view day);

// The day's dishes in position order: name (trimmed) and servings.
struct DayDish {
    std::string name;  // as stored (20 bytes)
    double servings = 0;
};
std::vector<DayDish> day_dishes(xbase::Table& plans, std::string_view day);

// One row of the food list (the sfdbf241 layout).
struct FoodRow {
    std::string foodstuffs, std1, std2, unit, fss;
    double mass = 0, uprice = 0, price = 0;
};
std::vector<FoodRow> food_rows(const std::vector<DayDish>& dishes,
                               const std::vector<DishAmount>& amounts, double fed);

// The day as the headings show it: "2003.05.07.수" (the localised weekday).
std::string day_heading(std::string_view day);

// report1 as its opener runs it: the kind ("식품List..." or "조리카드...")
// and the code. Prints go along `route`. The olist row "rep1" is set to 0
// when it ends, also when it fails. Raises xbase::Error for a table it
// cannot open, and datastore::RefusedName for a base folder or recipe table
// name from the configuration that would leave the data tree (then no card
// is printed).
void report1(std::string_view kind, std::string_view code, const PrintRoute& route = {});

}  // namespace mealreports
