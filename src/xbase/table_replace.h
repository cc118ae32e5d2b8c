#pragma once

// Putting whole table files in place of others: a table and its memo file
// copied or prepared beside the target, synced, and renamed over it as a
// pair by the same steps a pack takes, so that a crash at any instant leaves
// the target's old rows or the new ones, never the new table with the old
// memo file. The target's index file goes before the commit point: the new
// rows never meet the old index, and a table left without its index is one
// the store knows has none.
//
// The target must not be open anywhere (close it first); a table left half
// replaced by a crash is finished, or its scratch files removed, the next
// time the target is opened for writing.

#include <filesystem>

namespace xbase {

// Copies `from_dbf` and its memo file (when it has one) over `target_dbf`,
// whose memo and index files are replaced or removed with it. A source open
// in this process is written first, the row being changed included. The names are
// matched without regard to case. Raises Error (file_missing when the source
// does not exist, file_io when a copy, sync or rename fails: the target is
// then as it was).
void copy_table_pair(const std::filesystem::path& from_dbf,
                     const std::filesystem::path& target_dbf);

// Copies one file over `to` through the store's file seam and syncs it; on
// a failure `to` is removed. Raises Error (file_missing when `from` does not
// exist, file_io otherwise).
void copy_file_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the finished files `new_dbf` and `new_fpt` (empty: no memo file) in
// place of the target's, by rename: they must be on the target's file
// system. They are synced first. Raises as copy_table_pair.
void replace_table_pair(const std::filesystem::path& target_dbf,
                        const std::filesystem::path& new_dbf,
                        const std::filesystem::path& new_fpt);

}  // namespace xbase
