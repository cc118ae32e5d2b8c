#pragma once

// Dish cards: one print job per dish of a range, for the print runner's
// layout "lbase11". A card lists the dish's lines that are not marked
// deleted with their quantity per person and their energy, the energy sum,
// the totals of the other eight display nutrients and the cooking text.
//
// Everything works on the recipe tables open under their aliases (see
// recipe.h) and the foodstuff master open under "sfdbf5"; texts are CP949
// bytes. The nutrient names and units come from the nutrient list rows of
// the open `lconfig` (the default columns, with empty names, when it is
// closed). The running totals are pdata(4, 1..9) as for every dish total;
// the card keeps the energy sum of its lines in pdata(4, 10).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "basedata/recipe.h"
#include "xbase/table.h"

namespace printrunner {
class WaitObserver;
}

namespace basedata {

inline constexpr std::string_view dish_card_report = "lbase11";
// Widths of the card's print rows (`print` C175) and of a cooking text line.
inline constexpr std::size_t card_row_width = 175;
inline constexpr std::size_t cooking_line_width = 128;

// ---- The range

// The dish rows from `from` to `to` in name order (tag `sfdbf9`), rows
// marked deleted included, as record numbers. When `from` is after `to`
// the two are swapped first (in place, so that the caller's boxes may show
// the range as printed). Names compare as stored 20-byte keys. The dish
// table's own filter (the contains-filter of the list) still applies; its
// position is kept.
std::vector<std::uint32_t> dish_range(xbase::Table& dishes, std::string& from, std::string& to);

// ---- The rows of one card

// One row of the print scratch table: `id` "m" (a plain text row), "c" (a
// row of columns) or "n" (a row of nutrient columns), and `print`, the
// text (never over 175 bytes).
struct CardRow {
    char id = 'm';
    std::string text;
    bool operator==(const CardRow&) const = default;
};

// What a card needs besides the dish: the total context (foodstuff master,
// display columns, the dish editor's kg rule) and the nine display
// nutrients' names and units.
struct CardContext {
    TotalContext total;
    std::array<std::string, 9> names;
    std::array<std::string, 9> units;
};
// The context from the open `lconfig` nutrient list (names and units of
// the "s@" rows 01 to 09) over the given foodstuff master.
CardContext card_context(xbase::Table& foodstuffs);

// A quantity in the card's picture "@Z 9,999,999.999": 13 characters,
// right-aligned, thousands separated, blank for 0.
std::string card_number(double v);

// The cooking text as print lines: broken at its line ends, and every
// longer line cut into pieces of at most `width` bytes, never inside a
// double-byte character. A text ending in a line end gives no empty last
// line; an empty text gives no lines.
std::vector<std::string> cooking_lines(std::string_view cook,
                                       std::size_t width = cooking_line_width);

// The rows of the card of the dish the dish table stands on: the totals
// pdata(4, 1..10) set to 0, then per line of the dish not marked deleted,
// in stored order, newcal and a "c" row (the 44-byte key, the quantity and
// the line's energy), then the separator, energy-sum, nutrient-name,
// nutrient-total and cooking-text rows. Reads the line table without its
// filter (it is removed) and keeps its position; may write `mass` of a
// foodstuff row as newcal does.
std::vector<CardRow> dish_card_rows(Recipe& r, const CardContext& ctx);

// Writes the rows into a table with the fields `id` C1 and `print` C175
// (the print scratch table, or doprint.dbf), appended in order.
void write_card_rows(xbase::Table& print, const std::vector<CardRow>& rows);

// ---- The jobs

// Prints the dish cards of the range from `from` to `to` (swapped in place
// when from is after to), one job per dish in name order: the print
// scratch table `tempx\print` of the program folder opened exclusively and
// emptied, filled with the dish's rows, then, once the previous job's
// doprint.dbf is gone (waiting through `observer`), doprint.dbf written
// from it, doprint.txt with "Title=lbase11;preview;" + institution + ";" +
// the 20 stored bytes of the dish name + ";" through the hand-off writer
// (a ";" inside a name is escaped and shifts no field), and the runner
// started from `runner_folder` without waiting.
//
// Reads the recipe tables open under the aliases of `recipe` (tdir(3)),
// `sfdbf5` and `lconfig` by alias, and the institution from ldata(1)
// (blanks around it removed). The line table's filter is removed (the
// screen filters it again when it refreshes its grid); the dish table
// stands on its former row afterwards. Stops at the first wait the user
// leaves. Gives the number of jobs handed over.
std::size_t print_dish_cards(std::string_view recipe, std::string& from, std::string& to,
                             printrunner::WaitObserver& observer,
                             const std::filesystem::path& runner_folder = {});

}  // namespace basedata
