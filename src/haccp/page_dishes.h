#pragma once

// Page 1 of the HACCP screen: the day's dishes with how each is served and
// prepared. The page shows the current dish of the list with its ingredient
// lines (read from the ingredient table, never changed) and the flags of
// their foodstuffs, derives the dish's PHF and washing classes from them
// each time the dish is shown, and writes every change at once: the
// foodstuff flags into the foodstuff rows, the rest into the dish row. After
// a change the dish name in the list is recoloured.
//
// Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace haccp {

class Screen;

// One ingredient line of the shown dish with its foodstuff's flags.
struct Ingredient {
    std::string name;        // the foodstuff's display name
    std::uint32_t item = 0;  // its foodstuff row, 0 when it has none
    std::string key;         // the foodstuff row's key (name and specifications)
    int phf = 0;             // 1 yes, 2 no, 0 not set
    bool wash = false;
    bool disinfect = false;
};

// The ingredient flags a line's boxes edit.
enum class IngredientFlag { phf, wash, disinfect };

// The dish the page shows, with its three counters.
struct DishShown {
    std::uint32_t list_row = 0;  // haccp123 record
    std::uint32_t dish = 0;      // the dish row, 0 for a blank list row
    std::string menu;
    std::vector<Ingredient> ingredients;
    int phf_count = 0, wash_count = 0, disinfect_count = 0;
    int heat = 0, preserve = 0;
    std::array<int, 13> process{};  // process[1] .. process[12]
};

// The ingredient table the screen has open for its recipe table name.
std::string ingredient_alias(const Screen& screen);

// The dish of list row `list_row` shown: its row sought by the list row's
// name, its ingredient lines read from `ingredients`, the counters set and
// `process1` and `process2` stored in the dish row. A blank row, or a name
// without a dish row, shows nothing and stores nothing.
DishShown show_dish(std::string_view ingredients, std::uint32_t list_row);

// A box of ingredient line `line` ticked or cleared: the foodstuff's flag
// written at once (1 or 0), the counters and the dish's class brought along,
// the dish recoloured. A line without a foodstuff row stores nothing; false.
bool set_ingredient_flag(DishShown& dish, std::size_t line, IngredientFlag flag, bool on);
// A process box (3 .. 12) ticked or cleared, then the dish recoloured.
bool set_process(DishShown& dish, int n, bool on);
// The serving temperature (1 hot, 2 room, 3 cold), then the dish recoloured.
bool set_heat(DishShown& dish, int heat);
// The kept sample (1 yes, 2 no); the colour does not depend on it.
bool set_preserve(DishShown& dish, int preserve);

}  // namespace haccp
