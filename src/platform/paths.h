#pragma once

// Stored paths keep the form the system writes (backslashes, drive letters,
// any case). Only this layer turns them into host paths.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

// The program folder: relative stored paths live under it.
void set_program_folder(const fs::path& folder);
const fs::path& program_folder();

// The host folder a drive letter stands for (see README: MORVA_DRIVE_<X>,
// otherwise a folder of its own under the program folder).
fs::path drive_folder(char letter);

// A stored path as a host path: "c:\\workdata\\a" through the drive map,
// "tempx\\sfdbf1.dbf" under the program folder, "/abs/host" as it stands.
// Every component that exists is found without regard to case.
fs::path host_path(std::string_view stored);

// Joins a folder or file name taken from stored data onto a path. A name that
// is empty, absolute, carries a drive, or holds a separator or ".." would
// leave the data tree: it is refused with xbase::Error (invalid_argument)
// naming it. The result is found without regard to case when it exists.
fs::path join_checked(const fs::path& base, std::string_view name);
// The same check alone.
bool is_safe_name(std::string_view name);

}  // namespace platform
