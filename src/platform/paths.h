#pragma once

// Stored paths keep the form the system writes (backslashes, drive letters,
// any case). Only this layer turns them into host paths. Stored paths and
// names are CP949 bytes like every stored text; host paths are UTF-8.
//
// Drive letters: MORVA_DRIVE_<X> (upper-case letter) names the host folder of
// drive X; a relative value is taken under the program folder. An unmapped
// letter is the folder "drive_<x>" (lower case) under the program folder. A
// path from the root without a drive ("\\x") is on drive C.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

// The program folder: relative stored paths live under it. Until it is set,
// the current folder at first use.
void set_program_folder(const fs::path& folder);
const fs::path& program_folder();

// The host folder a drive letter stands for (see README: MORVA_DRIVE_<X>,
// otherwise a folder of its own under the program folder).
fs::path drive_folder(char letter);

// A stored path as a host path: "c:\\workdata\\a" through the drive map,
// "tempx\\sfdbf1.dbf" under the program folder, "/abs/host" as it stands.
// Every component that exists is found without regard to case; one that does
// not exist yet keeps the stored spelling. "/" separates like "\\"; a
// trailing separator is dropped. The empty path is the program folder.
fs::path host_path(std::string_view stored);

// Joins a folder or file name taken from stored data onto a path. A name that
// is empty, absolute, carries a drive, or holds a separator or ".." would
// leave the data tree: it is refused with xbase::Error (invalid_argument)
// naming it; so is ".", or any name made only of dots and blanks. The
// result is found without regard to case when it exists.
fs::path join_checked(const fs::path& base, std::string_view name);
// The same check alone.
bool is_safe_name(std::string_view name);

}  // namespace platform
