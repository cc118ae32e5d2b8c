#pragma once

// The catalogue of stored tables: every field in order with its type, width
// and decimals, and every index tag with its key expression, per folder.
// Tags are built by the maintenance run from these lists.

#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace datastore {

enum class Folder { program, base, work, tempx };

struct TableDef {
    // The file name, or for tables named from the configuration a pattern:
    // "<recipe>3", "<recipe>9", "sf<standard>5a", "sf<standard>4a", "<orderfile>".
    std::string name;
    Folder folder;
    xbase::Structure fields;
    std::vector<xbase::TagDef> tags;  // in build order
};

// Every table of the catalogue, program folder first.
const std::vector<TableDef>& catalogue();
// The entry of that name in that folder; throws when there is none
// (`sfdbf4a` and `sfdbf4b1` exist in both the base and the work folder).
const TableDef& table_def(Folder folder, std::string_view name);

// The names the patterns stand for.
struct TableNames {
    std::string recipe = "sfdbf";      // ldir(3)
    std::string standard = "el22";     // ldir(5)
    std::string orderfile = "ctfood";  // from the "f" order-file record
};
// The file name (without ".dbf") of an entry.
std::string file_name(const TableDef& def, const TableNames& names);

// The HACCP tables keep the fixed names hcsfdbf5 and hcsfdbf9 whatever the
// recipe table name: the screens, the maintenance run and the clean-up of the
// old HACCP layout all use these names.
inline constexpr std::string_view hc_foodstuff_table = "hcsfdbf5";
inline constexpr std::string_view hc_dish_table = "hcsfdbf9";

// Field lists shared by several tables.
xbase::Structure stock_layout();   // sfdbf4 and its kin, 14 fields
xbase::Structure sfdbf5_layout();  // the foodstuff master, 53 fields

}  // namespace datastore
