#pragma once

// Dishes and their ingredient lines, and the per-person nutrient total of a
// dish. A dish is a row of the dish table `<recipe>9` (tag `sfdbf9` on
// `menu`); its lines are the rows of the line table `<recipe>3` (tag
// `sfdbf3` on `menu`) whose 20-byte `menu` equals the dish name, in the
// order they are stored. That order is the recipe order, so inserting and
// moving lines rewrite the contents of the stored rows and never renumber
// them. Deletion marks stay with the stored rows.
//
// Every operation works on the open tables (the work areas) and the global
// state, shows no message and raises only the engine's own errors. Names are
// CP949 bytes. The scratch tables `tempx\sfdbf31` (line layout) and
// `tempx\sfdbf91` (dish layout) are a private buffer opened exclusively;
// while another holder has `sfdbf31` open, the copy, the insertion and the
// move do nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace basedata {

inline constexpr std::size_t dish_name_width = 20;
inline constexpr std::string_view line_buffer = "sfdbf31";
inline constexpr std::string_view dish_buffer = "sfdbf91";

// ---- Tables

// The two open tables of one recipe base name, in their tag orders.
struct Recipe {
    xbase::Table& dishes;  // <recipe>9
    xbase::Table& lines;   // <recipe>3
};

// The aliases of the tables of a recipe base name ("sfdbf" -> "sfdbf9",
// "sfdbf3").
std::string dish_alias(std::string_view recipe);
std::string line_alias(std::string_view recipe);

// The recipe tables under their aliases: those already open are taken as
// they stand (a screen opened by another works on the opener's tables and
// its current dish); the others are opened shared from the base folder
// (stored path form, ldir(1)), the table name joined through the checked
// path join so that a base name from the configuration cannot leave it.
// Both get their tag order.
Recipe open_recipe(std::string_view base_folder, std::string_view recipe);
// The recipe tables already open under their aliases (alias_not_found
// otherwise), in their tag orders.
Recipe recipe_tables(std::string_view recipe);

// The dish name as stored: cut to 20 bytes without splitting a character,
// then blank-padded.
std::string dish_key(std::string_view name);

// The record numbers of the lines of a dish in stored order. Lines marked
// deleted join only with `with_deleted` (or while deleted rows are shown).
// Leaves the line table's position where it was.
std::vector<std::uint32_t> dish_lines(xbase::Table& lines, std::string_view dish,
                                      bool with_deleted = false);

// ---- Nutrient totals

// Whether a line's unit counts as kg. The dish editor accepts "KG" in any
// letter case after trimming blanks; the plan maker only lower-case "kg" at
// the start of the four bytes.
enum class KgRule { dish_editor, plan_maker };
bool counts_as_kg(std::string_view unit, KgRule rule);

// The nine display nutrients: the `sfdbf5` columns named by the nutrient
// list rows "s@" 01 to 09 (the `modelid` of each, trimmed, lower case), in
// id2 order; a missing row gives an empty name, whose total stays 0.
using DisplayColumns = std::array<std::string, 9>;
// Reads them from the open `lconfig` under the device name of the language
// (clanguage); the default columns when `lconfig` is closed.
DisplayColumns display_nutrients();
DisplayColumns default_display_nutrients();

// What a total needs besides the lines: the foodstuff master (a cursor
// without a filter, so that every row can be found; it is put in the order
// `sfdbf5`, moved by the seeks and may get `mass` written), the caller's
// display columns and its kg test.
struct TotalContext {
    xbase::Table& foodstuffs;
    DisplayColumns columns;
    KgRule rule = KgRule::dish_editor;
};

// Adds the per-person amounts of the line the line table stands on to the
// running totals pdata(4, 1..9): (100 - loss) / 10 * umass * value / 1000
// for each display nutrient of the line's foodstuff row. A counted line
// whose row has `mass` 0 first stores the unit ratio in `mass`: the first
// display nutrient of its row over that of the kg row of the same first 40
// key bytes (a kg value of 0 divides by 1), or 1 without a kg row. A line
// whose key is not in the master, or a line marked deleted, adds nothing.
void newcal(xbase::Table& lines, const TotalContext& ctx);

// The dish's total into pdata(4, 1..9): the nine cells set to 0, then
// newcal for every line of the dish not marked deleted, in stored order.
// The line table's position is kept.
void dish_total(xbase::Table& lines, std::string_view dish, const TotalContext& ctx);

// ---- Dish operations (the current dish is the dish table's current row)

// Renames the current dish to the typed text with leading blanks removed
// (cut to 20 bytes): the dish row and every line of the old name, deleted
// ones too. Refused, with nothing changed, when the dish table already holds
// a row of the new name (a row marked deleted counts: recalling it would
// merge two dishes' lines). True when renamed.
bool rename_dish(Recipe& r, std::string_view typed);

// Removes the dish list's filter and makes the row with a blank name
// current, appending one when there is none. Gives its record number.
std::uint32_t add_dish(Recipe& r);

// The name of a dish's copy: "2-" and the name, cut to 20 bytes.
std::string copy_name(std::string_view dish);

// Copies the current dish through the buffers: a new dish row named
// copy_name() with the other fields of the dish row, and a new unmarked line
// for every line of the dish, deleted ones too, in stored order. Nothing
// happens when the buffer is held elsewhere, or when the copy's name exists
// already (lines belong to a dish by name, so two dishes of one name would
// merge). The new dish becomes current; true when copied.
bool copy_dish(Recipe& r);

// The dish buttons that carry lines between dishes. The copy empties the
// buffer and fills it with every line of the dish, deleted ones too; the
// stored tables do not change and the buffer keeps the lines until the next
// paste or use. The paste appends an unmarked line to the dish for every
// buffered line and empties the buffer; an empty buffer appends nothing.
// Each gives the number of lines carried; nothing is carried while another
// program holds the buffer.
std::size_t copy_lines_to_buffer(Recipe& r, std::string_view dish);
std::size_t paste_buffer_lines(Recipe& r, std::string_view dish);

// ---- Line operations (a line is named by its record number)

// A blank line after the current one ("추가") or at its place ("삽입"):
// from there to the dish's last line every line takes the contents of the
// line before it, the last line's contents move to a line appended at the
// end, and the blank line (class "5") takes the freed place; a deletion
// mark moves with the contents it belongs to. With no lines
// the blank line is appended. Gives the record number of the blank line,
// or 0 when nothing happened (buffer held elsewhere, or `current` not a line
// of the dish while it has lines).
enum class InsertAt { after, before };
std::uint32_t insert_line(Recipe& r, std::string_view dish, std::uint32_t current, InsertAt where);

// A blank line of class "5" appended to the dish (Down on its last line).
std::uint32_t append_line(Recipe& r, std::string_view dish);

// A move in two presses of one button. The first press picks up the
// current line and keeps the dish's other lines in the buffer; the second,
// on the target line, writes the dish's lines back so that the picked-up
// line stands at the target and the lines between shift one place towards
// its old place. The second press changes nothing when it falls on another
// dish, when the dish's lines were added or removed since the first press,
// or when the buffer no longer holds what the first press left there.
struct LineMove {
    std::string dish;                  // 20 bytes, as stored
    std::vector<std::uint32_t> lines;  // the dish's lines at the first press
    // The deletion marks travel with the contents they belong to: the
    // picked-up line's, then the others' in the order of `lines`.
    bool picked_deleted = false;
    std::vector<bool> others_deleted;
};
// Nothing is picked up while the buffer is held elsewhere or when `current`
// is not a line of the dish.
std::optional<LineMove> pick_line(Recipe& r, std::string_view dish, std::uint32_t current);
// True when the lines were rewritten. Either way the move has ended and the
// buffer is emptied (unless it was held elsewhere).
bool put_line(Recipe& r, const LineMove& move, std::string_view dish, std::uint32_t current);

// Sets the current line's foodstuff from a picked-foodstuff value (bytes 1
// to 20, 21 to 30, 31 to 40 and 41 to 44 into `foodstuffs`, `std1`, `std2`,
// `unit`) when its first 44 bytes differ from the key the line held before
// the picker opened, and then totals the line's dish again. True when set.
bool set_line_foodstuff(Recipe& r, std::string_view picked, std::string_view key_before,
                        const TotalContext& ctx);

}  // namespace basedata
