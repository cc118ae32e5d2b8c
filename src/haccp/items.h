#pragma once

// The item lists of the HACCP record pages and the foodstuff source.
//
// A dish page lists the dishes of the chosen day (the non-blank cells of its
// week-grid column, top down); a foodstuff page lists the day's foodstuffs
// read from one of four sources: the ingredient lines of the day's dishes,
// the day's cost list `sfdbf22`, the day's orders `ctdfood` or the day's
// stock-ledger rows `sfdbf4`. Each page keeps the items its filter holds
// for. The list is the scratch table `haccp123`, emptied and refilled at
// every rebuild; its cells carry the items' states as colours. Hygiene pages
// build their own lists.
//
// Before the lists, the completion gives every dish and foodstuff of the
// day its attribute row, so the pages always find one.
//
// The tables are read under their aliases as the screen opened them; one
// that is not open gives no rows. Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "haccp/store.h"

namespace xbase {
class Table;
}

namespace haccp {

class Screen;

// Cell colours as red + 256 * green + 65536 * blue.
namespace cell {
inline constexpr long rgb(int red, int green, int blue) {
    return red + 256L * green + 65536L * blue;
}
inline constexpr long white = rgb(255, 255, 255);
inline constexpr long black = rgb(0, 0, 0);
inline constexpr long red = rgb(255, 0, 0);
inline constexpr long blue = rgb(0, 0, 255);
// The print cell of an item whose print flag for the page is set; also the
// dish name of a hazardous cold dish whose risk a process step handles.
inline constexpr long printed = rgb(64, 128, 128);
}  // namespace cell

// What a record page lists.
enum class ItemKind { dish, foodstuff, hygiene };
// Pages 1, 6, 7, 8, 9, 13 list dishes; 2, 4, 5 foodstuffs; the others
// (3, 10, 11, 12) hygiene items.
ItemKind item_kind(int page);
// The page's filter on the item's attribute row (the dish row on a dish
// page, the foodstuff row on a foodstuff page; a row at end of file reads
// as all zero).
bool page_holds(int page, const xbase::Table& attributes);

// The foodstuff sources, as the source box numbers its items.
enum SourceItem : int { menu_sheet = 1, cost_list = 2, orders = 3, stock_ledger = 4 };
// A stored source number outside 1 to 4 counts as 1.
int valid_source(int source);

// The source box's four items in the running language.
std::array<std::string, 4> source_items();

// The chosen day: its date key and its dishes in grid order (a dish may
// come twice), with the ingredient table they are read from.
struct Day {
    std::string key;                  // "yyyymmdd"
    std::vector<std::string> dishes;  // as the grid holds them
    std::string ingredients = "sfdbf3";
};
// The day chosen on the screen.
Day day_of(const Screen& screen);

// The per-foodstuff attribute row of one foodstuff, made when missing.
inline bool hcsfdbf5(std::string_view name, std::string_view std1, std::string_view std2) {
    return ensure_foodstuff_row(name, std1, std2);
}

// The completion: a dish row for every dish of the day, then a foodstuff
// row for every foodstuff of the day in that source.
void mkhcdbf(const Day& day, int source);

// The dish list of `page`: every dish once, in grid order.
void mkhaccp1(const Day& day, int page);
// The foodstuff list of `page` from source 1 (ingredient lines), 2 (cost
// list), 3 (orders) or 4 (stock ledger): every foodstuff once, in the
// list's order of name and specifications.
void lcombo1change1(const Day& day, int page);
void lcombo1change2(const Day& day, int page);
void lcombo1change3(const Day& day, int page);
void lcombo1change4(const Day& day, int page);
// One of the four by source number (outside 1 to 4: source 1).
void foodstuff_list(const Day& day, int page, int source);
// The colour cells of every list row of `page`, one blank row first when
// the list is empty; the list is left on its first row.
void mkhaccp2(int page);
// The colour cells of list row `recno` of `page` again from its item row,
// after one of its marks changed; written at once.
void recolour_row(int page, std::uint32_t recno);

// The facts of a dish row that its name colour on page 1 depends on.
struct DishFacts {
    int heat = 0;                   // serving temperature
    std::array<int, 13> process{};  // process[1] .. process[12]
};
DishFacts dish_facts(const xbase::Table& dish_row);
// The colour of a dish name on page 1.
long dish_colour(const DishFacts& dish);
// Page 1's colour of the current list row, from its dish row: after a
// change of one of the facts above.
void change12();

// The rebuild of the list of `page` (a hygiene page: nothing).
void rebuild_items(const Day& day, int page, int source);
// The same for the screen: its active page, chosen day and source. A
// source outside 1 to 4 is taken, and kept, as 1.
void rebuild_items(Screen& screen);
// The completion for the screen's day and source.
void complete_items(Screen& screen);

// The source box: the choice is read from its setting, made when missing;
// a stored number outside 1 to 4 gives 1.
void read_source(Screen& screen);
// The choice in force stored in its setting with the item's text.
void store_source_choice(Screen& screen);
// The user picked item `item` (1 .. 4): the choice stored, then the
// completion and the rebuild.
void source_changed(Screen& screen, int item);

}  // namespace haccp
