#pragma once

// Profile (INI) files with the semantics the stored files were written
// under: section and key names compared without case, CP949 text, CR LF
// lines, and a rewrite that leaves every other line exactly as it was.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The two profile functions keep the names every reader and writer of
// morva.ini and of the print hand-off header calls them by.

// The value of key in section, or def when the file, the section or the key
// is missing. Like a read into a buffer of `size` bytes, at most size - 1
// bytes come back (cut without splitting a double-byte character).
// Texts are CP949 bytes. The value is the text after the first "=", blanks
// around it trimmed, and quotes removed when both ends carry the same one.
// Lines may end CR LF or LF; the first section and key of a name win.
std::string GetPrivStr(std::string_view section, std::string_view key, std::string_view def,
                       std::size_t size, const std::filesystem::path& file);

// Sets key in section, creating the file, the section and the key as needed.
// A value holding CR or LF is refused (it would forge lines): false, nothing
// written. So is a name that would read back as something else (a section
// with "]", a key with "=" or starting with "[" or ";", any empty name).
// False also when the file cannot be written. Every other line stays byte
// for byte; new lines end CR LF; the file is replaced through a temporary
// beside it, so a failed write leaves the old file whole.
bool WritePrivStr(std::string_view section, std::string_view key, std::string_view value,
                  const std::filesystem::path& file);

// Removes a key (or, with an empty key, a whole section). False when the
// file cannot be written.
bool delete_profile_key(std::string_view section, std::string_view key,
                        const std::filesystem::path& file);

}  // namespace platform
