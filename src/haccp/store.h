#pragma once

// The standing HACCP attributes of dishes, foodstuffs and hygiene items, kept
// in three tables of the base folder that every work path shares, and the
// HACCP screen's two scratch tables. Every change is written at once: the
// tables are shared by all workstations without locks.
//
// Texts are CP949 bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace haccp {

// Aliases the tables are always held under, whatever their file names.
inline constexpr const char* dish_alias = "hcsfdbf9";
inline constexpr const char* foodstuff_alias = "hcsfdbf5";
inline constexpr const char* hygiene_alias = "hygiene";
inline constexpr const char* list_alias = "haccp123";
inline constexpr const char* log_alias = "haccp";

// File names (without ".dbf") of the attribute tables of a recipe table name.
std::string dish_file(std::string_view recipe);       // "hc" + recipe + "9"
std::string foodstuff_file(std::string_view recipe);  // "hc" + recipe + "5"

// Opens the dish and foodstuff tables of the recipe table name from the base
// folder under their aliases and tags, shared; a file that is missing is made
// empty first with the layout of the default tables. The recipe name becomes
// part of a file name and is refused (xbase::Error) when it is no plain name.
void open_attribute_tables(const std::filesystem::path& base, std::string_view recipe);
// The two above and `hygiene`, shared, ordered by their tags.
void open_store(const std::filesystem::path& base, std::string_view recipe);
// `haccp123` (ordered) and `haccp` from the scratch folder, exclusively; made
// empty when missing.
void open_scratch(const std::filesystem::path& tempx);
// Closes all five.
void close_store();

// Value codes of the attribute fields. 0 is "not set" (or not ticked).
namespace code {
// Dish `heat`: serving temperature.
inline constexpr int serve_hot = 1, serve_room = 2, serve_cold = 3;
// Dish `preserve`; foodstuff `phf`.
inline constexpr int yes = 1, no = 2;
// Dish `process2`: washing and disinfection of the ingredients.
inline constexpr int wash_none = 0, wash_only = 1, disinfect_only = 2, wash_and_disinfect = 3;
// Foodstuff `heat`: storage temperature class.
inline constexpr int store_room = 1, store_chilled = 2, store_frozen = 3;
// Foodstuff `thaw`.
inline constexpr int thaw_fridge = 1, thaw_running_water = 2, thaw_cooking = 3;
}  // namespace code

// `process2` of a dish from whether some ingredient is washed / disinfected.
int wash_code(bool washed, bool disinfected);

// Kinds of hygiene items.
enum class Kind : char { fridge = 'f', worker = 'h', tableware = 'w', facility = 'i' };
// The print-flag field of a kind: print3, print10, print11, print12.
const char* print_field(Kind kind);

// The display name of a foodstuff: name, name(std1), name(std2) or
// name(std1,std2), every part trimmed, cut to 20 bytes.
std::string display_name(std::string_view name, std::string_view std1, std::string_view std2);
// The 40-byte key of a foodstuff row: name, std1 and std2 padded (no unit).
std::string foodstuff_key(std::string_view name, std::string_view std1, std::string_view std2);

// The row of a dish, stood on in the open dish table; appended with its print
// flags 1, 6, 7, 8, 9 and 13 set when it has none. True when appended.
bool ensure_dish_row(std::string_view menu);
// The row of a foodstuff (by name and specifications, the unit left out),
// stood on; appended with its display name and print flags 2, 4 and 5 set
// when it has none. True when appended.
bool ensure_foodstuff_row(std::string_view name, std::string_view std1, std::string_view std2);
// The same for an item of the foodstuff master by its 44-byte key (name,
// std1, std2, unit): items that differ only by unit share one row.
bool ensure_foodstuff_row(std::string_view item_key);
// Appends a hygiene item of that kind named `name`, its print flag 1 (a made
// item) or 0 (a placeholder), and stands on it.
void append_hygiene_row(Kind kind, bool printed, std::string_view name = "New");
// Sets one field of the current row of the alias and writes the row at once.
void write_field(std::string_view alias, std::string_view field, double value);
void write_field(std::string_view alias, std::string_view field, std::string_view text);

}  // namespace haccp
