#pragma once

// The nutrition standard of a work path: the code that names the intake
// table sf<code>5a of the base folder and the meal-count template
// sf<code>4a. Read from the open `lconfig` (alias "lconfig"); texts are
// CP949 bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/common_folders.h"

namespace basedata {

// The switches of the look-up.
struct StandardQuery {
    // The work-path code; ldata(7) when not given.
    std::optional<std::string> code{};
    // How many leading bytes of the code the per-path records are sought
    // with, in turn; {5} seeks the whole code alone.
    std::vector<int> prefixes{4, 3, 2, 1};
    datastore::DeviceNames names = datastore::DeviceNames::localised;
};

// The trimmed `modelid` of the first "u " record of the standard-setting
// device whose key begins with a prefix of the code (tried in the order
// given, prefixes made only of blanks passed over), else of the first "u@"
// record of that device; "dbf" when none exists. As every look-up is a
// prefix look-up, a shorter prefix may find the record of a sibling path
// that sorts first. Appends nothing; `lconfig` keeps its order and row.
// alias_not_found when `lconfig` is not open.
std::string nutrition_standard(const StandardQuery& query = {});
inline std::string nutrition_standard(std::string_view code) {
    StandardQuery q;
    q.code = std::string(code);
    return nutrition_standard(q);
}

// The intake table of a standard: "sf" + code + "5a" ("sfdbf5a" for "dbf").
std::string intake_table(std::string_view standard);

}  // namespace basedata
