#pragma once

// The work-path resolution: the selected node of the work-path tree in
// `lconfig` gives the work-path code, the base and work folders, the recipe
// table name and the nutrition standard code.

#include <filesystem>
#include <string>
#include <string_view>

namespace datastore {

// A drive and folder prefix from the configuration ("D:\", "D:\morva\",
// blank for the program folder) as a host folder. A prefix that is not a
// drive followed by plain folder levels is refused (xbase::Error).
std::filesystem::path prefix_host_path(std::string_view prefix);

// Resolves the selected work path: sets ldata(7) (four code bytes), ldir(1),
// ldir(2), ldir(3) and ldir(5), appends the missing default records, creates
// the base and work folders, removes the tables of the old HACCP layout and
// marks duplicate daily-log label records deleted. Needs `lconfig` and
// `ldefine` open; leaves `lconfig` selected. A folder or table name from the
// configuration that would leave the data tree is refused before any folder
// is made or file deleted, and the globals are left as they were.
void lcdatain();

}  // namespace datastore
