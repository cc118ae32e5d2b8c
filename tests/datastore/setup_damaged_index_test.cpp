// The check that tells a configuration table whose rows no longer read from
// one whose index alone is damaged, and the move that keeps a damaged table
// aside: all its files or none.

#include "datastore/setup_damaged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "core/scratch_folder.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DamagedTable : public testfolder::ProgramFolder {
protected:
    // A table with a memo and a tag, three rows.
    fs::path make(const char* name = "lconfig") {
        const fs::path dbf = root() / (std::string(name) + ".dbf");
        xbase::Table::create(dbf, {{"id1", 'C', 2, 0}, {"note", 'M', 10, 0}});
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (const char* id : {"a ", "b ", "c "}) {
            t->append_blank();
            t->replace("id1", id);
            t->replace("note", std::string(700, id[0]));
        }
        t->reindex({{"lc", "id1"}});
        return dbf;
    }
    void overwrite(const fs::path& p, std::streamoff at, std::size_t n, char with) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        for (std::size_t i = 0; i < n; ++i) f.put(with);
    }
};

TEST_F(DamagedTable, RowsThatDoNotReadAreToldFromADamagedIndex) {
    struct Case {
        const char* damage;
        bool whole;
    };
    const Case cases[] = {
        {"none", true},
        // The index alone: a reindex mends it, the rows are whole.
        {"index", true},
        {"cut header", false},
        {"zero bytes", false},
        // A row's deletion mark written over.
        {"garbage row", false},
        {"memo past its file", false},
        {"missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        const fs::path dbf = make();
        const std::string how = c.damage;
        const std::string header = bytes_of(dbf);
        const unsigned header_length = std::uint8_t(header[8]) | std::uint8_t(header[9]) << 8;
        if (how == "index") overwrite(root() / "lconfig.cdx", 512, 1024, char(0xA5));
        if (how == "cut header") fs::resize_file(dbf, 40);
        if (how == "zero bytes") fs::resize_file(dbf, 0);
        if (how == "garbage row") overwrite(dbf, header_length + 13, 13, char(0x9C));
        if (how == "memo past its file") fs::resize_file(root() / "lconfig.fpt", 600);
        if (how == "missing") fs::remove(dbf);
        EXPECT_EQ(datastore::table_reads_whole(dbf), c.whole);
    }
}

TEST_F(DamagedTable, SetAsideMovesTheTableWithItsMemoAndIndexOrNothing) {
    const fs::path dbf = make();
    const std::string dbf_bytes = bytes_of(dbf), fpt_bytes = bytes_of(root() / "lconfig.fpt");
    const std::time_t when = 1'000'000'000;
    const std::string name = datastore::damaged_name("lconfig", when);
    EXPECT_TRUE(name.starts_with("lconfig_damaged_2001")) << name;

    // The second rename fails (a full disk, a share gone): all stay.
    int renames = 0;
    xbase::io::set_hook([&](xbase::io::Op op, int) {
        return op == xbase::io::Op::rename && ++renames == 2 ? EIO : 0;
    });
    EXPECT_THROW(datastore::set_table_aside(root(), "lconfig", when), fs::filesystem_error);
    xbase::io::set_hook({});
    for (const char* f : {"lconfig.dbf", "lconfig.fpt", "lconfig.cdx"})
        EXPECT_TRUE(fs::exists(root() / f)) << f;
    EXPECT_FALSE(fs::exists(root() / (name + ".cdx")));

    const fs::path moved = datastore::set_table_aside(root(), "lconfig", when);
    EXPECT_EQ(moved, root() / (name + ".dbf"));
    for (const char* f : {"lconfig.dbf", "lconfig.fpt", "lconfig.cdx"})
        EXPECT_FALSE(fs::exists(root() / f)) << f;
    EXPECT_EQ(bytes_of(moved), dbf_bytes);
    EXPECT_EQ(bytes_of(root() / (name + ".fpt")), fpt_bytes);
    EXPECT_TRUE(fs::exists(root() / (name + ".cdx")));
    // The kept copy opens as the table it was.
    auto t = xbase::Table::open(moved);
    EXPECT_EQ(t->record_count(), 3u);
}

}  // namespace
