#pragma once

// Self-extracting packages of staged tables. A package is built by the
// outside builder (Debian's makeself) from a private folder that holds
// exactly the files the caller names, awaited as a process with a time
// limit. A received package is never run: its header lines give the
// payload's place, size and checksums, which are checked, and the payload
// is unpacked in-process, only the awaited plain names accepted. Run by
// hand on a host with a shell, "sh wdataa.exe --target <folder>" places the
// files in that folder, and the package's start-up command does nothing.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct PackageResult {
    std::string error;               // why it failed; empty on success
    std::vector<std::string> files;  // the names packed or written
    bool ok() const { return error.empty(); }
};

// Packs the files `names` (plain names) of `staged_folder` into the package
// `out`. Nothing but those files goes in. The package is written beside
// `out` and put in place only when the builder has ended well within
// `limit` and the package reads back holding exactly those files; a builder
// that fails or overruns (it is killed then) leaves no package and an
// earlier `out` as it was. `label` is the package's title: plain text
// without quotes, "$", "`" or "\".
PackageResult build_package(const std::filesystem::path& staged_folder,
                            const std::vector<std::string>& names, const std::filesystem::path& out,
                            std::chrono::seconds limit, const std::string& label);

// Unpacks the package `package` into `dest` (a folder that exists) without
// running anything of it. It is refused, writing nothing, when its header
// lacks the payload's place or size, a checksum it carries does not match,
// or a member is not a plain file named in `expected` (compared without
// regard to case): a path, "..", a link or a foreign name. Otherwise every
// earlier copy of an expected name in `dest` is removed and the members are
// put in place under the expected spelling; `files` names them.
PackageResult read_package(const std::filesystem::path& package,
                           const std::vector<std::string>& expected,
                           const std::filesystem::path& dest);

// The builder program started by build_package: a host path or a bare name
// sought on the search path ("makeself"). Installs `program` (empty restores
// the default) and returns the one installed before.
std::filesystem::path set_package_builder(std::filesystem::path program);

}  // namespace platform
