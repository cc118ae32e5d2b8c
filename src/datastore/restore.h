#pragma once

// The restore of the key base tables from their safety copies in tbackup.

#include <string>
#include <vector>

#include "datastore/setup_context.h"

namespace datastore {

struct SafetyCopy {
    std::string backup;  // name in tbackup
    std::string target;  // name in the base folder
    bool with_memo;      // counts only when the memo file is there too
};
// The six copies in the order they are restored.
std::vector<SafetyCopy> safety_copies(const TableNames& names);
// Present in tbackup (table, and memo file where it has one). A copy found
// without its memo file counts only when it is of a table without memo
// fields and the base folder's table has no memo file either: restoring it
// must never cost a memo file.
bool safety_copy_present(const Folders& folders, const SafetyCopy& copy);

// do2: every present safety copy over the base folder's files.
void do2(SetupContext& ctx);

}  // namespace datastore
