#pragma once

// The cost grid's editing, apart from its window: the row change that fills
// the usage rows `sfdbf26` and positions the tables on the current item, the
// class toggle, the picker round trip of the name and unit cells, the mass,
// unit-price and amount edits, and the dish editor opener of dish headings.
//
// Every function works on the sheet's open tables (costlist.h, worklist.h,
// nutrition_panel.h, mealuse.h) and on the run's current item, which the row
// change leaves in CostSheetRun::current(). Edits write at once into the
// working list, the two-column sheet, the day's lines, the recipe lines, the
// day cost list, the stock list and the foodstuff master, as each says; the
// window refreshes its grids afterwards. Texts are CP949 bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "planning/costsheet.h"
#include "planning/mealuse.h"

namespace planning {

inline constexpr std::string_view usage_alias = "sfdbf26";
// The usage row of what the dishes' lines do not account for.
inline constexpr std::string_view other_usage = "기타";  // UTF-8; stored as CP949
// Usage rows the usage grid always shows, the "기타" row counted.
inline constexpr int usage_rows_shown = 4;

// What the window shows after a row change. Tooltip texts are CP949; an
// empty text leaves the widget's tooltip blank.
struct RowView {
    bool skipped = false;       // nothing ran: tdir(5) held the pop-up's "search"
    bool item = false;          // the cell holds an item (a foodstuff row or a dish heading)
    bool header = false;        // a dish heading
    std::string usage_tip;      // the usage grid
    std::string nutrient_tip;   // the nutrient grid
    std::string stock_tips[4];  // "이월", "입고", "출고", "재고"
    std::string delete_tip;     // the command bar's delete
    std::string graph_tip;      // the graph button
    std::string usage_heading;  // the usage grid's first header: the foodstuff's name
    std::string std1, std2;     // the standard boxes
    StockFigures stock;         // the four stock boxes (texts empty: boxes emptied)
    bool line_added = false;    // dish order: an empty line was added to the last dish
};

// The row change for the sheet row `sheet_recno` of "sfdbf25" and its half
// (1 left, 2 right): the usage rows rebuilt (padded to four shown rows),
// the working list positioned on the item, the current item set, in dish
// order the plan row, the line and the recipe line positioned and rec1 set;
// the item's nutrition row and stock figures rebuilt. A cell without an
// item in dish order adds an empty line to the last dish when the list's
// last row has a name, and rebuilds the list through the order control.
// Does nothing while tdir(5) holds the pop-up's "search".
RowView row_change(CostSheetRun& run, std::uint32_t sheet_recno, int half);

// ---- The class toggle (double-click on a class cell)

// "+" to "-" (class "5"), "-" to "+" (class "1") on the current item, into
// the working-list row, the sheet row and, as the list order says, the
// day's lines and the recipe lines. False when the mark is anything else.
bool toggle_class(CostSheetRun& run);

// Typing into the right half's class cell changes only the mark the sheet
// row shows (its first byte), blank when the half has no name.
void type_mark(std::uint32_t sheet_recno, std::string_view typed);

// ---- The picker round trip

// The picker's search text for a typed name: up to the first "(" when it
// stands after the first byte, else the whole text.
std::string search_text(std::string_view typed);
// Opens the foodstuff picker for the current item with this search text:
// tdir(1), tdir(4) (the item's key), tdir(5), rec1 and rec2 set, id3 1.
// False, and nothing done, when a pick is pending already, the view is
// combined, the current item is no foodstuff row, or the picker is not
// registered in this run.
bool open_picker(CostSheetRun& run, std::string_view search);
// The name cell's double-click: a heading opens the dish editor on the
// cell's text, a foodstuff row the picker on search_text(cell_text).
// Returns whether the picker opened.
bool name_pick(CostSheetRun& run, std::string_view cell_text);
// The unit cell's double-click: a heading opens the dish editor on the
// name, a foodstuff row the picker searching the row's `foodstuffs`.
bool unit_pick(CostSheetRun& run);
// Applies the pick (code 1): the picked value in tdir(5) (key + fss, 64
// bytes) against the old key in tdir(4), to the working-list row rec1 and
// the sheet row rec2, in either kind of order; a cancel or the same key
// replaces nothing. Ends with id3 0. Raises error 5 when rec1 is gone.
void apply_pick(CostSheetRun& run);
// The pop-up's paste, after the command bar's insert has put an empty row
// before the current one: the kept value (key + fss, 64 bytes) picked for
// that empty row at once (code 1 through the focus-return dispatcher).
void paste_pick(CostSheetRun& run, std::string_view kept, int inserted_at);

// ---- The edits of the current item

// A number typed into a mass, unit-price or amount cell goes no further than
// its field holds: an optional leading "-", digits and at most one ".", no
// more whole digits than the field leaves beside its decimals and the sign,
// no more decimals than it has. Text still being typed ("", "-", "1.")
// passes. Every edit below also refuses, before it writes anything, a value
// it derives that does not fit its field (an amount, a unit price, a total,
// a quantity per person), telling the user the field and the value.
struct CellField {
    int width = 0, decimals = 0;
};
bool cell_takes(std::string_view typed, CellField field);
// The field of the working list (`mass`, `uprice` or `price`) a cell writes;
// a width of 0 when the list is not open.
CellField cell_field(std::string_view name);

// The mass cell left after typing: rec3 holds the mass shown before.
void mass_edit(CostSheetRun& run, double new_mass);
// A new unit price for the current item's key.
void pricechange1(CostSheetRun& run, double uprice);
// A new amount for the current working-list row.
void pricechange2(CostSheetRun& run, double amount);

// ---- The dish editor

// Opens the dish editor on a dish: tdata(7), tdir(1), tdir(3) set, "lb11"
// registered open (an open one closed first), the dish table unfiltered and
// positioned on the dish, the screen opened with its caption. False when
// the dish editor is not registered in this run.
bool viewrecipe(CostSheetRun& run, std::string_view dish);

}  // namespace planning
