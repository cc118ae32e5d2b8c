/*
 * Reads an import's manifest, prepares staged tables and decides which rows of a shared folder go
 * with a work path. Codes are compared byte by byte with a missing byte counted as a blank, so
 * short and padded codes behave alike. Table files are looked up without regard to case. For a row
 * copy, map_fields() pairs the columns once and append_row() then uses those pairs for every
 * source row.
 */
#include "transfer/medium.h"

#include <algorithm>
#include <system_error>

#include "xbase/codepage.h"

namespace transfer {

namespace {

using xbase::K;

bool begins(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

char byte_at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : ' '; }

fs::path named(const fs::path& folder, std::string_view name, std::string_view ext) {
    return xbase::find_nocase(folder, std::string(name) + std::string(ext));
}

}  // namespace

// Cuts trailing blanks only: "12  " gives 2, but "1 3 " gives 3, so a caller must deal with a
// blank inside the code itself.
int level_count(std::string_view code) {
    return static_cast<int>(
        xbase::rtrim(code.substr(0, std::min<std::size_t>(4, code.size()))).size());
}

// With code "1234" and level 2, the node "12  " matches and "123 " does not.
bool level_matches(std::string_view node, std::string_view code, int level) {
    if (level < 1 || level > 4) return false;
    for (int i = 0; i < level; ++i)
        if (byte_at(node, static_cast<std::size_t>(i)) !=
            byte_at(code, static_cast<std::size_t>(i)))
            return false;
    if (level == 4) return byte_at(node, 3) != ' ';
    for (int i = level; i < 4; ++i)
        if (byte_at(node, static_cast<std::size_t>(i)) != ' ') return false;
    return true;
}

ManifestRead read_manifest(const fs::path& dbf) {
    auto t = xbase::Table::open(dbf);
    const std::string workpath = K("작업경로");
    const std::string period = K("이동기간");
    ManifestRead out;
    bool have_sender = false;
    t->scan([&](xbase::Table& r) {
        if (!have_sender && begins(r.str("id1") + r.str("device"), "g@" + workpath)) {
            out.sender = r.str("id2").substr(0, 4);
            have_sender = true;
        }
        return true;
    });
    const std::string code = xbase::pad_bytes(out.sender, 4);
    // Without a sender row k is 0 and the folder list stays empty.
    const int k = level_count(out.sender);
    // One pass per level lists the folders from level 1 down, whatever order the rows have in the
    // table.
    for (int i = 1; i <= k; ++i) {
        // A blank byte inside the code is no level of its own: "1 3 " is looked up on levels 1 and
        // 3.
        if (code[static_cast<std::size_t>(i - 1)] == ' ') continue;
        t->scan([&](xbase::Table& r) {
            if (begins(r.str("id1"), "g") && begins(r.str("device"), workpath) &&
                level_matches(r.str("id2"), code, i)) {
                std::string folder;
                for (char c : r.str("modelid"))
                    if (c != ' ') folder += c;
                out.folders += folder + ".";
            }
            return true;
        });
    }
    t->scan([&](xbase::Table& r) {
        if (begins(r.str("id1"), "g") && begins(r.str("device"), period))
            out.period = std::make_pair(std::string(xbase::rtrim(r.str("model"))),
                                        std::string(xbase::rtrim(r.str("modelid"))));
        return true;
    });
    return out;
}

FieldMap map_fields(const xbase::Table& to, const xbase::Table& from) {
    FieldMap map;
    for (int i = 0; i < static_cast<int>(to.fields().size()); ++i) {
        const int j = from.field_index(to.field(i).name);
        if (j >= 0) map.emplace_back(i, j);
    }
    return map;
}

// `map` must come from map_fields() with the tables in this same order; a field it leaves out
// stays as append_blank() made it.
void append_row(xbase::Table& to, const xbase::Table& from, const FieldMap& map) {
    to.append_blank();
    for (const auto& [i, j] : map) to.replace(i, from.str(j));
}

std::unique_ptr<xbase::Table> staged_copy(const fs::path& folder, std::string_view name,
                                          const xbase::Table& layout, bool afresh) {
    fs::path path = named(folder, name, ".dbf");
    if (afresh || !fs::exists(path)) {
        path = folder / (std::string(name) + ".dbf");
        // Runs even when the .dbf is missing, so that a leftover index or memo file does not end
        // up beside the new table.
        remove_table(folder, name);
        layout.copy_structure(path);
    }
    auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
    t->zap();
    return t;
}

void remove_table(const fs::path& folder, std::string_view name) {
    for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
        // With the error code a file that is missing or cannot be removed does not throw, and the
        // next extension is still tried.
        std::error_code ec;
        fs::remove(named(folder, name, ext), ec);
    }
}

void remove_index(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::remove(named(folder, name, ".cdx"), ec);
}

bool has_memo(const fs::path& folder, std::string_view name) {
    return fs::exists(named(folder, name, ".fpt"));
}

bool travels_with(std::string_view row_id2, std::string_view code) {
    if (byte_at(row_id2, 3) == ' ') return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (byte_at(row_id2, i) != byte_at(code, i)) return false;
    return true;
}

}  // namespace transfer
