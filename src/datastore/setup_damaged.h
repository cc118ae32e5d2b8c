#pragma once

// A program table the start finds damaged beyond what a reindex mends: its
// rows no longer read whole. The start keeps the damaged files for the user
// and lets the set-up make the table anew.

#include <ctime>
#include <filesystem>
#include <string_view>

namespace datastore {

// Whether the table's data reads whole, its index left aside: the header,
// every row with a deletion mark of its own (blank or "*"), every field and
// every memo. Read from a copy, so that a damaged index, a lock or a reader
// elsewhere does not count. False when the table file is missing.
bool table_reads_whole(const std::filesystem::path& dbf);

// The name the files of table `name` take when they are set aside at `when`
// (local time): "<name>_damaged_<yyyymmdd>_<hhmmss>".
std::string damaged_name(std::string_view name, std::time_t when);

// Moves the table's files in `folder` (.dbf, and its .fpt and .cdx when
// there, found without regard to case) to the damaged name in the same
// folder, synced; returns the new .dbf path. When a move fails the files
// already moved go back and the error is raised (std::filesystem_error).
std::filesystem::path set_table_aside(const std::filesystem::path& folder, std::string_view name,
                                      std::time_t when);

}  // namespace datastore
