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

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What one unpacking may write: a package of the maker's is some megabytes
// of tables; an archive that unpacks to far more (a few bytes of zeros that
// would fill the disk) is refused.
struct UnpackLimits {
    std::uint64_t member_bytes = std::uint64_t{256} << 20;  // one awaited member
    std::uint64_t total_bytes = std::uint64_t{1} << 30;     // every awaited member together
    // Unpacked bytes per byte of the archive, checked once more than
    // `ratio_from` bytes are unpacked (a small table packs well).
    std::uint64_t ratio = 200;
    std::uint64_t ratio_from = std::uint64_t{1} << 20;
};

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
// that file's spelling), else takes the awaited spelling. A member over
// the limits, by the size its entry gives or by the bytes it unpacks to,
// writes nothing at all: the result's error names it and the limit.
UnpackResult unpack_awaited(std::string_view archive, const std::filesystem::path& folder,
                            const std::vector<std::string>& awaited,
                            const UnpackLimits& limits = {});

}  // namespace platform
