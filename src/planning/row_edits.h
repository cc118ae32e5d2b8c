#pragma once

// The cost sheet's row edits, apart from its window: the command bar's
// delete, restore and insert of working-list items, and the per-dish
// delete, restore and add of one dish's use of the current foodstuff.
//
// In the list orders 1 to 3 the bar edits change the working list alone
// (the day cost list follows when the sheet stores the list); in dish order
// they write at once the day's lines `sfdbf2`, the dishes' recipe lines and
// the stock list. The per-dish edits always write the lines and the recipe
// lines, then hand the foodstuff's new total to the mass edit of the cost
// grid (costsheet_edit.h), which brings the item, the cost row, the stock
// figures and the nutrition in line.
//
// Three scratch tables of tempx, opened exclusively, serve them:
// - "sfdbf241", the rewrite scratch (working-list layout), empty between
//   uses; the copy from another date passes through it too, so it is
//   emptied before and after each use here;
// - "sfdbf242", the deleted-item stack (working-list layout);
// - "sfdbf243", the removed-line stack (the lines' layout), kept apart from
//   the copy tables so that a copy from another date never meets it.
// A restore takes the newest row not yet restored and marks it deleted;
// both stacks are emptied when the sheet opens and live as long as it.
//
// The current item is the run's current() as the last row change left it;
// `rec1` keeps its sheet row across a bar edit. Texts are CP949 bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "planning/costsheet.h"

namespace planning {

inline constexpr std::string_view rewrite_alias = "sfdbf241";
inline constexpr std::string_view deleted_items_alias = "sfdbf242";
inline constexpr std::string_view removed_lines_alias = "sfdbf243";

// Opens the three scratch tables (the removed-line stack made in tempx with
// the lines' layout when the file is missing) and empties both stacks. The
// sheet's opening runs it once.
void open_row_edit_tables();

// ---- The command bar

// What a bar edit leaves for the window.
enum class BarEdit {
    rewritten,  // the list was laid out again: refresh, rec1 current, row change
    per_dish,   // a dish heading: the per-dish delete runs instead
    nothing,    // no item under the cell: nothing changed
};

// "삭제": the current item onto the deleted-item stack and out of the list;
// in dish order its dish's lines and recipe lines of the key deleted and
// its issue lowered. Then the tail (layout, total, nutrition).
BarEdit bar_delete(CostSheetRun& run);
// "복구": the newest live deleted item back before the current item; in dish
// order into the current item's dish (lines, recipe lines, issue raised),
// in the others with the display order moved (new51). Without one, only
// the layout runs.
BarEdit bar_restore(CostSheetRun& run);
// In dish order a restore rewrites the day's lines of the dish it lands in,
// never its recipe: when the recipe lacks the restored foodstuff, the user
// is asked (OK and Cancel, Cancel preselected) whether the recipe gains a
// line of it; the recipe's own lines stay byte for byte.
// The question (UTF-8): the text of screen "menu12", keyword
// "restorerecipe", a line break, "[" + dish + "] " + the short name, both
// without surrounding blanks (CP949 in, converted).
std::string restore_recipe_question(std::string_view dish, std::string_view fss);
// "삽입": a blank item before the current item; in dish order a blank line
// of the day and a blank recipe line appended to the dish above it, the
// recipe's other lines untouched. The tail without the nutrition.
BarEdit bar_insert(CostSheetRun& run);

// ---- The per-dish buttons

enum class PerDish {
    changed,     // lines written and the total handed to the mass edit
    unchanged,   // nothing to do (see each call)
    plan_maker,  // dish order on a heading: show the dish box, open the plan maker
};

// Whether the usage grid's heading is blank: a dish heading, a blank item
// or no item under the cell.
bool usage_heading_blank(const CostSheetRun& run);

// Per-dish "삭제" on the usage row `usage_recno` of "sfdbf26": the dish's
// line of the key onto the removed-line stack and deleted with the dish's
// first recipe line of the key, then the item's mass less the row's use
// through the mass edit. A "기타" row only leaves the total (its per-person
// value set to 0); a blank row changes nothing. In dish order a row of
// another dish than the current item's changes nothing.
PerDish per_dish_delete(CostSheetRun& run, std::uint32_t usage_recno);
// Per-dish "복구": the newest live removed line appended again (line and
// recipe line, the per-person quantity from the dish's servings), the
// item's mass plus the line's through the mass edit. Unchanged when the
// stack is empty, the dish is no longer planned on the day, or the line is
// of another foodstuff than the current item (in dish order: of another
// dish than the current item's); the line then stays on the stack.
PerDish per_dish_restore(CostSheetRun& run);

// The dish box's choice: the current foodstuff added to the dish with no
// use yet (a line, a dish-master row when missing, a recipe line). False,
// and nothing written, when the usage rows list the dish already or the
// current item is no foodstuff.
bool add_to_dish(CostSheetRun& run, std::string_view dish);
// The dish box's list from the day plan, into run.dishes.
void refill_dishes(CostSheetRun& run);

// ---- The plan maker from the dish box

// The hand-off values, "me11" marked open (an open plan maker stays), id3 2
// and the plan maker opened with its caption and "menu1200". False, and
// nothing done, when the plan maker is not registered in this run.
bool open_plan_maker(CostSheetRun& run);
// Its return (the sheet got the focus back with id3 2): id3 0, the dish
// box's list refilled, then the rebuild with its question. Whether it
// rebuilt.
bool plan_maker_returned(CostSheetRun& run);

// ---- The paste

// The 64-byte value a paste applies (key 44 + short name 20) from a copy:
// a copy without a short name (a key copied on the dish screen) gets the
// master's short name, or the short-name rule's when the master lacks the
// key, so that the pasted row is not taken for an entry row.
std::string paste_value(std::string_view copied);

}  // namespace planning
