#pragma once

// An invariant checker for compound index files, written apart from the
// engine's reader so that the two do not share their mistakes. It walks the
// directory and every tag and reports each broken rule it finds.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/cdx.h"

namespace testsupport {

struct CdxCheckedTag {
    std::string name;
    std::uint32_t header = 0;
    int key_length = 0;
    // The leaf entries in physical order, keys with their trailing fill restored.
    std::vector<std::pair<std::string, std::uint32_t>> entries;
};

struct CdxReport {
    std::vector<std::string> problems;  // empty when the file is sound
    std::vector<CdxCheckedTag> tags;    // in directory (name) order
};

// Rules: pages inside the file and 512-aligned; node attributes; sibling
// chains consistent both ways on every level; leaf free-space figure; masks
// matching their bit counts; first leaf entry without duplicate bytes; keys
// ascending (then record number); each interior entry equal to the last key
// and record of its child; the directory sorted and pointing at tag headers;
// key length 1..240. `trimmed_fill` also requires that the trailing fill
// bytes of every key were trimmed and that no duplicate count reaches into
// the previous key's trimmed fill (what this engine writes).
CdxReport check_cdx(std::string_view image, bool trimmed_fill = true);
CdxReport check_cdx_file(const std::filesystem::path& path, bool trimmed_fill = true);

// Test rows: character fields laid out one after another behind the
// deletion flag, records from their values (padded or cut to the widths),
// and a row reader giving them record numbers 1, 2, ...
std::vector<xbase::FieldInfo> char_fields(const std::vector<std::pair<std::string, int>>& layout);
std::string make_record(const std::vector<xbase::FieldInfo>& fields,
                        const std::vector<std::string>& values, bool deleted = false);
xbase::RowReader rows_of(const std::vector<std::string>& records);

}  // namespace testsupport
