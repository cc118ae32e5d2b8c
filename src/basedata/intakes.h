#pragma once

// The recommended intakes: one table per nutrition standard in the base
// folder, "sf" + standard + "5a", ordered by the tag "sfdbf5a1" on
// `foodstuffs`. A row gives the recommended amount per person of every
// nutrient for one meal-count category (pupils of a year, staff), or, named
// by a work-path code, an override for that path.
//
// The 44-field layout is the key, the 39 nutrients and `price`; a table made
// with the foodstuff master's 53 fields serves too, and then only its first
// 44 fields take part (field 44 is `loss` there). Texts are CP949 bytes.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "basedata/foodstuff.h"
#include "xbase/table.h"

namespace basedata {

inline constexpr std::string_view intake_alias = "sfdbf5a1";
inline constexpr std::string_view intake_tag = "sfdbf5a1";
// The applied table of the editor and the intakes of the standard "dbf".
inline constexpr std::string_view applied_intakes = "sfdbf5a";
// The fields an intake row shows and copies.
inline constexpr int intake_field_count = 44;

// The vitamin D a row gets when its `vd` is 0: 66.66 for a name holding
// "직원" (staff), else 133.33.
double vitamin_d_default(std::string_view name);
// Every row of the table, those marked deleted included, whose `vd` is 0
// gets its default, stored. The cursor is given back its row. The rows
// written; 0 for a table without `vd`.
std::size_t apply_vitamin_d_default(xbase::Table& t);

// The host path of the intake table of a standard in a base folder (stored
// form, as tdir(1) holds it). The standard names a file, so a code that
// would leave the folder is refused (xbase::Error invalid_argument).
std::filesystem::path intake_path(std::string_view base_folder, std::string_view standard);

// Opens the intake table of the standard under an alias (by default the one
// other screens use) in the order "sfdbf5a1" and stands on the first row. The
// selected work area stays selected. Only the intake editor writes the
// vitamin D defaults, when it opens its tables.
xbase::Table& open_intakes(std::string_view base_folder, std::string_view standard,
                           std::string_view alias = intake_alias);

// Columns 1 to 44 of a grid over an intake table: the key fields and the
// positions as column_mapping gives them with the nutrient list's rows 01 to
// 39 over the 39 nutrients, and column 44 showing field 44 under its name.
std::vector<GridColumn> intake_columns(const std::vector<Nutrient>& list,
                                       const xbase::Table& shown);

// Copies fields 5 to 44 of the source's current row into the target's
// current row, each taken from the source by the name of the target's field
// at that position; the name and the other key fields stay. When the
// source lacks one of those fields, the fields before it are copied and
// xbase::Error (field_not_found) names it. A value the target cannot hold
// leaves the row as it was and raises what the engine raised. False when
// either cursor stands at the end.
bool replacedata(xbase::Table& target, const xbase::Table& source);

}  // namespace basedata
