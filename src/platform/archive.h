#pragma once

// Unpacking a downloaded package. The archive (zip, a self-extracting zip
// included, or tar, plain or compressed with gzip, bzip2 or xz) is read by
// libarchive, so that no archive parser of our own meets bytes from the
// network, and nothing in it is ever run.
//
// Only members whose name is one of the plain file names the caller awaits
// are written, into one folder: a member with any folder part, an absolute
// path, a drive or ".." is refused and never written, wherever it points.
// The members are written under temporary names first and put in place only
// when the whole archive has been read, so a reader waiting for a file
// never meets a half-written one, and a damaged archive writes nothing.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UnpackResult {
    std::vector<std::string> written;  // the awaited names put in place, as awaited
    std::vector<std::string> refused;  // members with a path of their own
    std::vector<std::string> skipped;  // plain names nobody awaited, links, folders
    std::string error;                 // why nothing was written; empty on success
    bool ok() const { return error.empty(); }
};

// Unpacks the members of `archive` (its bytes) whose names match one of
// `awaited` (plain file names, compared without regard to case) into
// `folder`, which must exist. A member named "./x" counts as the plain "x".
// A written file replaces one of the same name in any letter case (keeping
// that file's spelling), else takes the awaited spelling.
UnpackResult unpack_awaited(std::string_view archive, const std::filesystem::path& folder,
                            const std::vector<std::string>& awaited);

}  // namespace platform
