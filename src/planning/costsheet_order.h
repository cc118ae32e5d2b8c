#pragma once

// The cost sheet's list order and the steps that rebuild what it shows.
//
// The list order is one `lconfig` row shared by every work path: `id1` "l",
// device "식품재료정렬순서", `model` "경비계산", `modelid` the digit. Orders:
// 1 "가나다순" (by key), 2 "식품재료순" (the user's display order),
// 3 "입력순서순" (as the day cost list stores them), 4 "식단순" (dish by dish,
// not on a combined path). A missing or unusable setting becomes "2" and is
// stored so.
//
// The steps work on the cost sheet's open tables (costlist.h, worklist.h,
// nutrition_panel.h, mealuse.h) and refresh the grids' models when given.

#include <string>
#include <string_view>

#include "planning/costlist.h"
#include "planning/mealuse.h"
#include "planning/nutrition_panel.h"
#include "planning/worklist.h"

namespace planning {

// The captions of the list orders 1 to 4 (UTF-8).
std::string_view list_order_caption(int order);
// How many orders the control offers: 4, or 3 on a combined path.
int list_orders_offered(const CostSheet& sheet);

// The stored list order from the open `lconfig`: the first row of the
// device whose model is "경비계산". A missing row is appended with "2"; a
// value outside 1 to 4 (1 to 3 on a combined path) is replaced by "2".
// `lconfig` keeps its order and row.
int list_order_setting(bool combined);
// Writes the user's choice into the setting row (appended when missing).
void store_list_order(int order);

// The views the steps refresh; either may be absent.
struct SheetViews {
    WorklistModel* grid = nullptr;
    NutritionModel* nutrients = nullptr;
};

// What the nutrition panel and the meal-use posting read of the sheet.
PanelSheet panel_sheet(const CostSheet& sheet);
MealUseSheet meal_use_sheet(const CostSheet& sheet);

// The order control's change step into `order`. On a work path the list
// being left is kept first: the day cost list rebuilt from the lines when
// it was dish order (id3 14), the working list stored back when it was one
// of the others (id3 11 to 13); then the working list is built in the new
// order. A combined path builds it when the totals are empty, else only
// sorts them again. Then the layout and total, the grid, the nutrition
// panel, and the day's stock (carry, post, stock list); id3 ends as
// 10 + order.
void change_list_order(CostSheet& sheet, NutritionPanel& panel, int order,
                       const SheetViews& views = {});

// The order control as the sheet opens: takes the stored setting (repaired
// as above) and runs the change step, which builds the first display.
void open_list_order(CostSheet& sheet, NutritionPanel& panel, const SheetViews& views = {});

// The order control picked by the user: the digit stored, then the change step.
void choose_list_order(CostSheet& sheet, NutritionPanel& panel, int order,
                       const SheetViews& views = {});

// The rebuild after its question has been answered with OK: on a work path
// the lines from the plan, the day cost list from them (not in dish order,
// which rebuilds it when the order is left or the sheet closes) and the
// working list; on every path the layout and total, the grid and the
// nutrition panel; on a work path the day's stock; then both grids refresh.
void rebuild_sheet(CostSheet& sheet, NutritionPanel& panel, const SheetViews& views = {});

}  // namespace planning
