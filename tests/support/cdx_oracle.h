#pragma once

// The independent reader of compound index files: Perl's XBase::Index
// (Debian package libdbd-xbase-perl), run as a child process.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// True when perl with XBase::Index can be run here.
bool perl_xbase_available();

// Tag names in the order XBase::Index lists them.
std::vector<std::string> perl_cdx_tags(const std::filesystem::path& cdx);

// A tag's (key, recno) pairs in the order XBase::Index walks them. It drops
// the trailing count's fill bytes, so keys come back without them (a key
// stored with literal blanks keeps those). Raises std::runtime_error when
// the reader fails.
std::vector<std::pair<std::string, std::uint32_t>> perl_cdx_walk(const std::filesystem::path& cdx,
                                                                 const std::string& tag);

}  // namespace testsupport
