#pragma once

// The merge of a waiting configuration import lconfiga.dbf into lconfig.

#include <filesystem>

namespace datastore {

// Merges lconfiga.dbf of the program folder into the open `lconfig` (order
// lc), then closes and deletes it. False when there was none.
bool merge_lconfiga(const std::filesystem::path& program_folder);

}  // namespace datastore
