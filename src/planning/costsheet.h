#pragma once

// The daily cost sheet's own steps, apart from its window: the opening (the
// hand-off values, the folders, the open tables, the day built from the plan
// when it has nothing yet, the first display in the stored list order), the
// focus-return codes, the head count, the reload after a child screen, the
// posting before the stock window opens, and the closing that saves the day,
// stores its total, posts and rolls the stock and publishes the cost list
// and the meal counts into the common folders.
//
// The sheet works on the shared open tables (costlist.h, worklist.h,
// nutrition_panel.h, mealuse.h); texts are CP949 bytes, dates eight-digit
// keys. `id3` is the focus-return code:
//   0 idle, 1 apply the picked foodstuff, 2 reload, 3 a cell being typed,
//   5 the head count pending at opening (becomes 42 on the first focus),
//   11..14 the order control holding order 1..4, 31 the daily log,
//   41 the stock window (post on loss of focus), 42 apply the head count.

#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planning/costlist.h"
#include "planning/costsheet_closing.h"
#include "planning/costsheet_order.h"
#include "planning/mealuse.h"
#include "planning/nutrition_panel.h"

namespace planning {

// The record-out-of-range error a focus-return action may raise when the
// row it remembered has gone.
inline constexpr int record_out_of_range = 5;

// The registry row of the cost sheet and its window-position form.
inline constexpr std::string_view costsheet_olist = "me12";
inline constexpr std::string_view costsheet_form = "menu12";

// A common copy made or skipped at closing, for the caller and the tests.
struct PublishReport {
    std::vector<std::string> written;  // stored folders written ("...\\" of sfdbf22)
    std::vector<std::string> missing;  // stored folder + table name not found
    std::string order_date;            // the date of the order copy, when one was made
};

// What the closing asks the window to do after it.
struct Unload {
    bool reopen = false;  // a day button moved: open a sheet on the new day
    std::string caption;  // its caption and menu code
    std::string menu_code;
};

// The order copy's date: the day minus the whole number of pre-order days
// of the work path (the `lconfig` "o " record of the localised
// "사전발주일자" for the whole code; its absolute value; none or 0: the day).
std::string order_date(std::string_view day, std::string_view code);
// The pre-order days stored for the whole code, 0 without a record.
double pre_order_days(std::string_view code);

// The item under the cost grid's active cell, as the last row change left
// it (costsheet_edit.h). Record numbers are 0 when there is none.
struct CurrentItem {
    std::uint32_t sheet_recno = 0;  // the row of "sfdbf25"
    int half = 1;                   // 1 the left half, 2 the right
    int no = 0;                     // the item's position; 0: the cell holds no item
    std::uint32_t work_recno = 0;   // its working-list row ("sfdbf24")
    std::string key;                // foodstuff key, 44 bytes (a heading: the dish name)
    std::string fss;                // short name as stored
    double shown_mass = 0;          // mass1 or mass2 of the sheet row
    bool header = false;            // a dish heading ("m")
    // Dish order: the dish of the heading above the row and its rows.
    std::string dish;
    std::uint32_t dish_recno = 0;    // the heading's working-list row
    std::uint32_t plan_recno = 0;    // "sfdbf1"
    std::uint32_t line_recno = 0;    // "sfdbf2", the dish's line with the key
    std::uint32_t recipe_recno = 0;  // the recipe line of the dish with the key
};

class CostSheetRun {
public:
    // Steps the window supplies. Any may be empty.
    struct Hooks {
        // Code 1: apply the picked foodstuff to the remembered row rec1
        // (without it, costsheet_edit.h's apply_pick runs).
        std::function<void()> apply_pick;
        // After the reload and the rebuild: the grids and the row change.
        std::function<void()> refreshed;
    };

    CostSheetRun() = default;
    CostSheetRun(const CostSheetRun&) = delete;
    CostSheetRun& operator=(const CostSheetRun&) = delete;

    // Opening steps 1 to 6 and the head-count part of step 7: the hand-off
    // values of g(), the ledger folder, the tables, the dish box, on a work
    // path the head-count screen and the day built when missing, then the
    // list order (the first display). Raises what the tables raise.
    void open(const std::string& caption, const std::string& menu_code);

    // The window has received the focus: acts on id3. An error 5 (the
    // remembered row gone) is retried once with code 1 on the working
    // list's last row; anything else, or a second error 5, goes on up.
    // Returns false when the sheet is to be released (head count of 0).
    // While the head-count screen the sheet opened is still open, the
    // sheet's own activations change nothing: the count is taken when that
    // screen has closed, never before the user could type it.
    bool focus_returned();
    bool waiting_for_head_count() const;
    // The window has lost the focus: posts the day's meal use (id3 41).
    bool focus_lost();

    // Code 42: the panel and head count again; 0 shows the message and asks
    // for the release (false); otherwise every plan row of the day takes
    // the head count as servings and the rebuild is offered.
    bool apply_head_count();
    // "새로작성": asks, then rebuilds; whether it rebuilt.
    bool ask_rebuild();
    // Code 2: the work tables reopened, a copy from another date pasted
    // once, the display rebuilt.
    void reload();
    // Opens the head-count screen (code 42 on its return): false when it is
    // not in this run.
    bool open_head_count();

    // The order control.
    int orders_offered() const { return list_orders_offered(sheet_); }
    void order_focus_in() { sheet_.id3 = 10 + sheet_.list_order; }
    void order_focus_out() { sheet_.id3 = 0; }
    void choose_order(int order);

    // The closing sequence up to the unload: save, total, post, the common
    // copies and the upper ledger (a work path only), the window position
    // (when given), then the registry row or the re-opening on another day.
    Unload close(std::optional<QPoint> position);

    CostSheet& sheet() { return sheet_; }
    const CostSheet& sheet() const { return sheet_; }
    NutritionPanel& panel() { return panel_; }
    const PublishReport& published() const { return published_; }
    bool combined() const { return sheet_.combined(); }
    void set_views(const SheetViews& views) { views_ = views; }
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const SheetViews& views() const { return views_; }
    // The item of the last row change.
    CurrentItem& current() { return current_; }
    const CurrentItem& current() const { return current_; }

    PanelSheet panel_sheet() const { return planning::panel_sheet(sheet_); }
    MealUseSheet meal_use_sheet() const { return planning::meal_use_sheet(sheet_); }
    // The day's total as the total box shows it.
    double total_amount() const;

    // Form properties beyond the engine's CostSheet.
    std::string ymd8, recipe, comndata, menua, m129;
    std::uint32_t rec1 = 0, rec2 = 0;
    double rec3 = 0;
    std::vector<std::string> dishes;  // the dish box, CP949

private:
    void dispatch();
    // What the closing is to write, each common table missing reported.
    ClosingPlan plan_closing();

    CostSheet sheet_;
    NutritionPanel panel_;
    SheetViews views_;
    Hooks hooks_;
    PublishReport published_;
    CurrentItem current_;
};

}  // namespace planning
