#pragma once

// The pieces of the transfer medium the journal and base-data transfers
// share: the manifest's level rows, staged copies in temp\, rows copied by
// field name, and which rows of a shared folder belong to a work path.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/table.h"

namespace transfer {

namespace fs = std::filesystem;

// Whether a work-path node `node` (its five-byte id2) is level `level` (1 to
// 4) of `code`: bytes 1 to level equal to the code's, the bytes after it up
// to the fourth blank; on level 4 the fourth byte not blank.
bool level_matches(std::string_view node, std::string_view code, int level);
// The levels a code has: its first four bytes without trailing blanks.
int level_count(std::string_view code);

// What the import side reads of a manifest: the sender's code (the first
// four bytes of the "g@" work-path row), its folder list ("school.hall."),
// and the period rows' last start and end (display form, blanks cut).
struct ManifestRead {
    std::string sender;
    std::string folders;
    std::optional<std::pair<std::string, std::string>> period;
};
ManifestRead read_manifest(const fs::path& dbf);

// Field pairs (index in `to`, index in `from`) of the fields both tables
// name alike.
using FieldMap = std::vector<std::pair<int, int>>;
FieldMap map_fields(const xbase::Table& to, const xbase::Table& from);
// The current row of `from` appended to `to`, field by field by name.
void append_row(xbase::Table& to, const xbase::Table& from, const FieldMap& map);

// The staged copy `folder`/`name`.dbf opened exclusively and emptied. It is
// made from `layout`'s structure when it does not exist yet, or always when
// `afresh`; an earlier copy is otherwise reused with the layout it has.
std::unique_ptr<xbase::Table> staged_copy(const fs::path& folder, std::string_view name,
                                          const xbase::Table& layout, bool afresh);
// Removes a table's .dbf, .fpt and .cdx from `folder`, found without regard
// to case.
void remove_table(const fs::path& folder, std::string_view name);
// The index file of a table, when there is one.
void remove_index(const fs::path& folder, std::string_view name);
// Whether `folder`/`name`.fpt exists.
bool has_memo(const fs::path& folder, std::string_view name);

// A row of a shared folder travels with the work path `code` when its id2
// is of that path (the first four bytes alike) or of no path (a blank
// fourth byte).
bool travels_with(std::string_view row_id2, std::string_view code);

}  // namespace transfer
