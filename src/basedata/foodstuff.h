#pragma once

// The foodstuff master `sfdbf5` of the base folder: one row per foodstuff,
// found by its 44-byte key (name 20, std1 10, std2 10, unit 4). The nutrient
// fields hold the amount in 100 g of a mass item (unit "kg") and in 0.1 of
// the unit of a counted item, so that quantity x 10 x value is the amount in
// a quantity of either kind.
//
// Plain functions on the open table (alias "sfdbf5", opened by the caller)
// and on the nutrient list of `lconfig`; texts are CP949 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/page_rows.h"
#include "xbase/table.h"

namespace basedata {

// Field numbers of the foodstuff master, counted from 1 as the layout lists
// them; column(field) gives the engine's index.
namespace f5 {
// clang-format off
enum Field : int {
    foodstuffs = 1, std1, std2, unit,
    calorie, protein, calcium, fe, va, vb01, vb02, niacin, vc, fat, sugar, fiber, phosphorus,
    na, potassium, retinol, bcarotene, n3fatacid, n6fatacid, vb6, vb12, vd, ve, folate, zn, mg,
    iodine, fluoride, cu, cr, manganese, se, mo, vk, pantoacid, biotin, cl, lime, water,
    loss, sort1, sort2, branch1, branch2, uprice, mass, fss, note1, note2
};
// clang-format on
}  // namespace f5
inline constexpr int foodstuff_field_count = 53;
inline constexpr int first_nutrient_field = f5::calorie;  // 5
inline constexpr int last_nutrient_field = f5::water;     // 43
inline constexpr std::size_t key_length = 44;
inline constexpr std::size_t short_name_length = 20;
inline constexpr int column(int field) { return field - 1; }

inline constexpr std::string_view foodstuff_alias = "sfdbf5";
inline constexpr std::string_view foodstuff_tag = "sfdbf5";

// The open foodstuff master (alias "sfdbf5"); alias_not_found when it is not
// open. Its order is left as it is.
xbase::Table& foodstuffs();

// The 44-byte key from its four parts, each cut (never inside a character)
// and padded to its width.
std::string foodstuff_key(std::string_view name, std::string_view std1, std::string_view std2,
                          std::string_view unit);
// The key of the current row of any table carrying the four key fields by
// name (recipe lines, cost lists, ledgers); of the foodstuff master itself.
std::string key_of(const xbase::Table& t);

// Find by key: sets the order `sfdbf5` when another is current, seeks the
// whole key (a shorter key is padded with blanks to 44 bytes) and stands on
// the first row of that key in key order. Not found: end of file, false.
bool find_foodstuff(xbase::Table& t5, std::string_view key);
inline bool find_foodstuff(std::string_view key) { return find_foodstuff(foodstuffs(), key); }
// Near seek for a typed text: stands on the first row whose key is equal to
// or follows the text (end of file when none does); true when that key
// begins with the text.
bool seek_foodstuff_near(xbase::Table& t5, std::string_view text);

// Row accessors on the current row of the foodstuff master (blank / 0 at end
// of file).
inline std::string text(const xbase::Table& t5, f5::Field f) { return t5.str(column(f)); }
inline double value(const xbase::Table& t5, int field) { return t5.num(column(field)); }

// How a unit names the mass unit: the totals and the basis label accept the
// lower-case "kg" only; the weight box, the unit link and the dish editor's
// totals take "KG" in any letter case. Surrounding blanks never count.
enum class KgMatch { lower_case, any_case };
bool is_kg(std::string_view unit, KgMatch match);

// Short-name rule: the name when std1 is blank, else name + "(" + std1 + ")"
// (each without surrounding blanks) cut to 20 bytes; a double-byte character
// across the limit is dropped whole.
std::string short_name(std::string_view name, std::string_view std1);
// The row's `fss`, or when it is blank the derived short name, which is then
// written into `fss`. Returned without trailing blanks.
std::string ensure_short_name(xbase::Table& t5);

// One entry of the nutrient list: the `lconfig` rows "s@" (01 to 15) and
// "s " (16 to 40) of the localised device "표준영양성분".
struct Nutrient {
    int number = 0;     // id2 as a number, 1 to 40
    std::string field;  // modelid: a nutrient field name, trimmed
    std::string label;  // model before the comma, trimmed
    std::string unit;   // model after the comma, trimmed
    bool main = false;  // id1 "s@"
    // label(unit), or the label alone when the unit is blank
    std::string header() const;
};
// The rows of the open `lconfig` in id2 order (rows whose id2 is not a
// number from 1 to 40 are passed over; the device is sought as
// changedefine's localised text). `lconfig` keeps its order and row, and
// the selected work area stays selected; alias_not_found when it is not open.
std::vector<Nutrient> nutrient_list();

// A display column of a grid over a nutrient table: the field, and its
// header label(unit), or the field's name where no list row maps.
using GridColumn = core::PageColumn;
// Columns 1 to F (F = the table's field count; index 0 is column 1): row k of
// the list fills column k + 4 for 0 < k < F - 4 when its field exists in the
// table shown; every other column shows the field at its own position under
// the field's name.
std::vector<GridColumn> column_mapping(const std::vector<Nutrient>& list,
                                       const xbase::Table& shown);

// The question asked before a unit link or a weight change rewrites the
// nutrients (UTF-8).
inline constexpr const char* rewrite_question =
    "사용중인 자료를 지우고 단위연결하여 다시 작성합니다.";

// A number too wide for its field is never cut or starred: it is refused
// before anything of the change is written, and the user is told the field
// and the value. fits_field: the value fits numeric field `index` of t.
bool fits_field(const xbase::Table& t, int index, double v);
// The refusal's text (UTF-8) in the running language: the text of screen
// "common", keyword "toowide", a line break, the field's name in lower case,
// " = " and the value with the field's decimals.
std::string too_wide_message(const xbase::Table& t, int index, double v);
// Shows it (OK, exclamation icon, title "morva95").
void refuse_too_wide(const xbase::Table& t, int index, double v);

// Unit link, step 1: T.calorie / R.calorie with five decimals and thousands
// separators ("1,234.50000", "0.50000"); empty when R.calorie is 0. Rows
// are record numbers of t5; these calls leave t5 on the target row.
std::string proposed_factor(xbase::Table& t5, std::uint32_t target, std::uint32_t reference);
// A factor as typed: separators dropped, read like VAL (empty reads 0).
double factor_value(std::string_view typed);
// Unit link of row `target` to row `reference` with factor n: nothing when n
// is exactly 1 or both keys read the same; else asks rewrite_question (OK and
// Cancel, question icon, OK preselected, title "morva95") and on OK sets the
// fields 5 to 43 to R x n and `mass` to n (R.mass x n when R's unit is not
// "kg" in any case and R.mass is not 0). `loss`, `uprice`, `fss` and the key
// stay. A result its field cannot hold is refused before the question and
// nothing is written. True when the row was rewritten.
bool unit_link(xbase::Table& t5, std::uint32_t target, std::uint32_t reference, double n);
// Weight change of row `target` to w: the new weight is always stored; when
// the old weight was not 0 and differs from w, asks rewrite_question and on
// OK multiplies the fields 5 to 43 by w / old. A weight, or on OK a
// rescaled nutrient, too wide for its field is refused and nothing of the
// change is written, the old weight included. True when the nutrients were
// rescaled.
bool change_weight(xbase::Table& t5, std::uint32_t target, double w);

}  // namespace basedata
