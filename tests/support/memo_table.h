#pragma once

// A small table with a memo field and its index, for the tests that copy
// tables about (backups, restores): which copy landed where shows in its
// one row.

#include <filesystem>
#include <string>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace testsupport {

// The table `dbf` (folders made), its memo and its index, holding one row:
// name `text`, note `text` + " memo".
inline void make_memo_table(const std::filesystem::path& dbf, const std::string& text) {
    std::filesystem::create_directories(dbf.parent_path());
    xbase::Table::create(dbf, {{"name", 'C', 10, 0}, {"note", 'M', 4, 0}});
    auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
    t->append_blank();
    t->replace("name", text);
    t->replace("note", text + " memo");
    t->reindex({{"name", "name"}});
}

// The name in the first row of such a table.
inline std::string first_name(const std::filesystem::path& dbf) {
    auto t = xbase::Table::open(dbf);
    t->go_top();
    return std::string(xbase::trim(t->str("name")));
}

}  // namespace testsupport
