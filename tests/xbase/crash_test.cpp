// Crash and full-disk safety of the table store. A child process runs one
// operation and is killed (SIGKILL) just before its n-th file change (write,
// truncation, sync or rename), for every n the operation makes; a full disk
// is every change from the n-th on failing with ENOSPC. Afterwards the table
// must open with every committed row as it was, and its index must equal an
// independent sort of the rows, or the open must say the index is out of
// step, and an exclusive open (which rebuilds it) must make it so.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cdx_check.h"
#include "support/cdx_oracle.h"
#include "support/kill_child.h"
#include "support/scratch.h"
#include "xbase/cdx.h"
#include "xbase/file_io.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

using namespace xbase;
using testsupport::error_code;
using testsupport::names_in;

namespace {

// Scratch folders in memory where the machine has such a file system: the
// operations sync, and hundreds of runs would wait for a disk otherwise.
class ScratchDir {
public:
    ScratchDir() {
        std::error_code ec;
        fs::path root = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
        std::string templ = (root / "morva-crash-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    fs::path path_;
};

struct Row {
    bool deleted = false;
    std::vector<std::string> values;  // every field as str() gives it
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

Rows read_rows(const fs::path& p) {
    auto t = Table::open(p, OpenMode::shared);
    Rows rows;
    for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
        t->go(r);
        Row row;
        row.deleted = t->deleted();
        for (std::size_t i = 0; i < t->fields().size(); ++i) row.values.push_back(t->str(int(i)));
        rows.push_back(std::move(row));
    }
    return rows;
}

const Structure kStructure = {{"ID", 'C', 8, 0}, {"NAME", 'C', 6, 0}, {"NOTE", 'M', 4, 0}};
const std::vector<TagDef> kTags = {{"ID", "ID"}, {"NAME", "NAME+ID"}};

// The entries a tag must hold: the key of every row (deleted ones too), in
// key order, then record order.
std::vector<std::pair<std::string, std::uint32_t>> expected_entries(const Rows& rows,
                                                                    const std::string& expr) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string key;
        std::size_t from = 0;
        while (from <= expr.size()) {
            std::size_t plus = expr.find('+', from);
            std::string name = expr.substr(from, plus == std::string::npos ? plus : plus - from);
            for (std::size_t i = 0; i < kStructure.size(); ++i)
                if (kStructure[i].name == name) key += rows[r].values[i];
            if (plus == std::string::npos) break;
            from = plus + 1;
        }
        out.emplace_back(key, std::uint32_t(r + 1));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// True when the index file agrees with the rows, in the checker's view.
::testing::AssertionResult index_agrees(const fs::path& cdx, const Rows& rows) {
    auto report = testsupport::check_cdx_file(cdx);
    if (!report.problems.empty())
        return ::testing::AssertionFailure() << "checker: " << report.problems.front();
    if (report.tags.size() != kTags.size())
        return ::testing::AssertionFailure() << report.tags.size() << " tags";
    for (const auto& tag : report.tags) {
        std::string expr;
        for (const auto& t : kTags)
            if (t.name == tag.name) expr = t.expr;
        if (tag.entries != expected_entries(rows, expr))
            return ::testing::AssertionFailure()
                   << "tag " << tag.name << " holds " << tag.entries.size() << " entries for "
                   << rows.size() << " rows, or other ones";
    }
    return ::testing::AssertionSuccess();
}

// Opens the table after an interruption and checks its index: it agrees
// with the rows, or a shared open refuses it (damaged) and an exclusive open
// rebuilds it. No file of an unfinished operation may stay beside it.
void check_index(const fs::path& dir, const Rows& rows, const std::string& where) {
    const fs::path p = dir / "t.dbf";
    bool stale = false;
    {
        auto t = Table::open(p, OpenMode::shared);
        for (const auto& tag : kTags) {
            int code = error_code([&] { t->set_order(tag.name); });
            ASSERT_TRUE(code == 0 || code == errc::damaged) << where << ": " << code;
            if (code == errc::damaged) stale = true;
        }
        if (stale) {
            // Neither writes nor seeks go on with an index out of step.
            t->go(1);
            EXPECT_EQ(error_code([&] {
                          if (t->eof()) t->append_blank();
                          t->replace("ID", "X");
                      }),
                      errc::damaged)
                << where;
        }
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "t.dbf" || n == "t.fpt" || n == "t.cdx") << where << ": " << n << " left";
    }
    if (!stale) {
        EXPECT_TRUE(index_agrees(dir / "t.cdx", rows)) << where;
        return;
    }
    { auto t = Table::open(p, OpenMode::exclusive); }
    EXPECT_TRUE(index_agrees(dir / "t.cdx", rows)) << where << " (rebuilt)";
    auto t = Table::open(p, OpenMode::shared);
    EXPECT_EQ(error_code([&] { t->set_order("ID"); }), 0) << where;
}

// Each field of each row the old value or the new one; rows past the old
// count blank or new in each field. A row never holds a third value.
bool between(const Rows& before, const Rows& after, const Rows& found) {
    if (found.size() < before.size() || found.size() > std::max(before.size(), after.size()))
        return false;
    for (std::size_t r = 0; r < found.size(); ++r) {
        const Row* old = r < before.size() ? &before[r] : nullptr;
        const Row* now = r < after.size() ? &after[r] : nullptr;
        if (!now) return false;
        if (found[r].deleted != now->deleted && (!old || found[r].deleted != old->deleted))
            return false;
        for (std::size_t i = 0; i < found[r].values.size(); ++i) {
            const std::string& v = found[r].values[i];
            std::string blank = kStructure[i].type == 'M'
                                    ? std::string()
                                    : std::string(std::size_t(kStructure[i].width), ' ');
            bool ok = v == now->values[i] || (old ? v == old->values[i] : v == blank);
            if (!ok) return false;
        }
    }
    return true;
}

struct Scenario {
    const char* name;
    int rows;  // made before the operation, with memos, row 2 deleted
    std::function<void(const fs::path&)> op;
    bool atomic;  // the rows after an interruption are the old ones or the new ones, whole
};

void make_table(const fs::path& p, int rows) {
    Table::create(p, kStructure);
    auto t = Table::open(p, OpenMode::exclusive);
    for (int i = 0; i < rows; ++i) {
        t->append_blank();
        char id[16];
        std::snprintf(id, sizeof id, "K%d", i);
        t->replace("ID", id);
        t->replace("NAME", std::string(1, char('a' + (i * 7) % 26)));
        t->replace("NOTE",
                   "memo of " + std::string(id) + std::string(std::size_t(i % 3) * 70, '.'));
    }
    t->reindex(kTags);
    if (rows > 1) {
        t->go(2);
        t->remove();
    }
    t->flush();
}

// Keys that land all over the tree.
std::string scattered_key(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", unsigned((std::uint64_t(i) * 2654435761u) % 100000000u));
    return buf;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> list = {
        {"shared appends with memos, a key replace, delete and recall", 10,
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::shared);
             for (int i = 0; i < 2; ++i) {
                 t->append_blank();
                 t->replace("ID", "NEW" + std::to_string(i));
                 t->replace("NAME", "zz");
                 t->replace("NOTE", "appended memo " + std::to_string(i));
             }
             t->go(5);
             t->replace("ID", "K5MOVED");
             t->remove();
             t->go(2);
             t->recall();
         },
         false},
        {"an exclusive batch past the page cache, keys of committed rows replaced", 300,
         [](const fs::path& p) {
             set_page_cache_limit(4);
             auto t = Table::open(p, OpenMode::exclusive);
             for (int i = 0; i < 120; ++i) {
                 t->append_blank();
                 t->replace("ID", scattered_key(i));
             }
             for (std::uint32_t r = 10; r <= 300; r += 47) {
                 t->go(r);
                 t->replace("ID", scattered_key(int(r) + 1000));
             }
             t->flush();
         },
         false},
        {"pack", 10,
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::exclusive);
             t->pack();
         },
         true},
        {"reindex", 10,
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::exclusive);
             t->reindex(kTags);
         },
         true},
        {"zap", 10,
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::exclusive);
             t->zap();
         },
         true},
    };
    return list;
}

// Runs op in a child that is killed before its n-th file change (never when
// n is 0); see killsweep::run_child.
long run_child(const std::function<void()>& op, long kill_at) {
    return killsweep::run_child(
        [&](const std::function<void()>& arm) {
            arm();
            op();
        },
        kill_at);
}

void copy_dir(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), to / e.path().filename());
}

}  // namespace

TEST(CrashTest, EveryKillPointLeavesOldOrNewDataAndAnIndexThatAgreesOrKnows) {
    for (const auto& sc : scenarios()) {
        SCOPED_TRACE(sc.name);
        ScratchDir scratch;
        const fs::path base = scratch / "base", work = scratch / "work";
        fs::create_directories(base);
        make_table(base / "t.dbf", sc.rows);
        const Rows before = read_rows(base / "t.dbf");
        copy_dir(base, work);
        const long total = run_child([&] { sc.op(work / "t.dbf"); }, 0);
        ASSERT_GT(total, 0);
        const Rows after = read_rows(work / "t.dbf");
        check_index(work, after, "uninterrupted");
        if (testsupport::perl_xbase_available()) {
            // Another program reads the index the operation left.
            for (const auto& tag : kTags) {
                auto want = expected_entries(after, tag.expr);
                for (auto& [key, recno] : want) key.erase(key.find_last_not_of(' ') + 1);
                EXPECT_EQ(testsupport::perl_cdx_walk(work / "t.cdx", tag.name), want) << tag.name;
            }
        }
        std::printf("%s: %ld changes\n", sc.name, total);
        for (long n = 1; n <= total; ++n) {
            const std::string where =
                "killed before change " + std::to_string(n) + " of " + std::to_string(total);
            copy_dir(base, work);
            ASSERT_EQ(run_child([&] { sc.op(work / "t.dbf"); }, n), -1) << where;
            const Rows found = read_rows(work / "t.dbf");
            if (sc.atomic) {
                EXPECT_TRUE(found == before || found == after) << where;
            } else {
                EXPECT_TRUE(between(before, after, found)) << where;
            }
            check_index(work, found, where);
            if (HasFailure()) return;
        }
    }
}

// A scratch table, whose index goes to the file without waiting for the
// disk, emptied and filled again: killed at any point, its index agrees with
// its rows or is known to be out of step, and is rebuilt by the next
// exclusive open. Its writes never wait for the disk.
TEST(CrashTest, AScratchTableKilledAnywhereHasAnIndexThatAgreesOrKnows) {
    const auto refill = [](const fs::path& p) {
        auto t = Table::open(p, OpenMode::exclusive);
        t->set_scratch();
        for (int round = 0; round < 2; ++round) {
            t->zap();
            for (int i = 0; i < 40; ++i) {
                t->append_blank();
                t->replace("ID", scattered_key(i + round * 100));
                t->replace("NAME", std::string(1, char('a' + i % 26)));
            }
            t->flush();
        }
    };
    ScratchDir scratch;
    const fs::path base = scratch / "base", work = scratch / "work";
    fs::create_directories(base);
    make_table(base / "t.dbf", 10);
    copy_dir(base, work);
    long syncs = 0;
    io::set_hook([&](io::Op op, int) {
        if (op == io::Op::sync) ++syncs;
        return 0;
    });
    refill(work / "t.dbf");
    io::set_hook({});
    EXPECT_EQ(syncs, 0);
    const Rows after = read_rows(work / "t.dbf");
    ASSERT_EQ(after.size(), 40u);
    check_index(work, after, "uninterrupted");
    copy_dir(base, work);
    const long total = run_child([&] { refill(work / "t.dbf"); }, 0);
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total; ++n) {
        const std::string where =
            "killed before change " + std::to_string(n) + " of " + std::to_string(total);
        copy_dir(base, work);
        ASSERT_EQ(run_child([&] { refill(work / "t.dbf"); }, n), -1) << where;
        check_index(work, read_rows(work / "t.dbf"), where);
        if (HasFailure()) return;
    }
}

// A table copied over another as a pair, killed before each of its file
// changes and at random full-disk points: the target then holds its old rows
// with their own memos (and its index, or none), or the source's rows with
// theirs, never the one table with the other's memo file. The first open for
// writing finishes or clears what the copy left beside it.
TEST(CrashTest, ATableCopiedOverAnotherIsOldOrNewWithItsOwnMemos) {
    ScratchDir scratch;
    const fs::path base = scratch / "base", work = scratch / "work", src = scratch / "src";
    fs::create_directories(base);
    fs::create_directories(src);
    make_table(base / "t.dbf", 10);
    {
        Table::create(src / "s.dbf", kStructure);
        auto t = Table::open(src / "s.dbf", OpenMode::exclusive);
        for (int i = 0; i < 4; ++i) {
            t->append_blank();
            t->replace("ID", "S" + std::to_string(i));
            t->replace("NOTE", "the source's memo " + std::to_string(i) + std::string(90, '+'));
        }
    }
    const Rows before = read_rows(base / "t.dbf");
    const Rows after = read_rows(src / "s.dbf");
    auto op = [&] { copy_table_pair(src / "s.dbf", work / "t.dbf"); };
    copy_dir(base, work);
    const long total = run_child(op, 0);
    ASSERT_GT(total, 0);
    EXPECT_EQ(read_rows(work / "t.dbf"), after);
    EXPECT_FALSE(fs::exists(work / "t.cdx")) << "the old index stays beside the new rows";
    for (long n = 1; n <= total; ++n) {
        const std::string where =
            "killed before change " + std::to_string(n) + " of " + std::to_string(total);
        copy_dir(base, work);
        ASSERT_EQ(run_child(op, n), -1) << where;
        SCOPED_TRACE(where);
        { auto t = Table::open(work / "t.dbf", OpenMode::shared); }  // finishes or clears
        const Rows found = read_rows(work / "t.dbf");
        ASSERT_TRUE(found == before || found == after) << where;
        if (found == after) EXPECT_FALSE(fs::exists(work / "t.cdx")) << where;
        if (found == before && fs::exists(work / "t.cdx"))
            EXPECT_TRUE(index_agrees(work / "t.cdx", before)) << where;
        for (const auto& e : fs::directory_iterator(work)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "t.dbf" || name == "t.fpt" || name == "t.cdx")
                << where << ": " << name << " left";
        }
    }
    // A disk that fills from the n-th change on: the target keeps its old
    // rows or has the new ones, and a copy that did not finish raises.
    for (long n = 1; n <= total; ++n) {
        copy_dir(base, work);
        long calls = 0;
        io::set_hook([&](io::Op, int) { return ++calls >= n ? ENOSPC : 0; });
        const int code = error_code(op);
        io::set_hook({});
        { auto t = Table::open(work / "t.dbf", OpenMode::shared); }  // finishes or clears
        const Rows found = read_rows(work / "t.dbf");
        EXPECT_TRUE(found == before || found == after) << "disk full from change " << n;
        // Only a copy that was whole may report success.
        EXPECT_TRUE(code != 0 || found == after) << "disk full from change " << n;
    }
}

// A full disk from the n-th change on, for every n: the operation raises
// (closing included), and a raised error leaves committed rows as they were.
TEST(CrashTest, AFullDiskAtAnyPointRaisesAndLeavesTheIndexInStepOrKnown) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> op;
        bool atomic;
    };
    const std::vector<Case> cases = {
        {"shared key replace",
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::shared);
             t->go(4);
             t->replace("ID", "CHANGED");
             t->commit();
         },
         true},
        {"shared append",
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::shared);
             t->append_blank();
             t->commit();
         },
         true},
        {"exclusive appends closed through the work areas",
         [](const fs::path& p) {
             WorkAreas areas;
             Table& t = areas.use(p.parent_path(), "t", "t", OpenMode::exclusive);
             for (int i = 0; i < 40; ++i) {
                 t.append_blank();
                 t.replace("ID", scattered_key(i));
                 t.replace("NOTE", "note " + std::to_string(i));
             }
             areas.close_all();
         },
         false},
        {"pack",
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::exclusive);
             t->pack();
         },
         true},
        {"zap",
         [](const fs::path& p) {
             auto t = Table::open(p, OpenMode::exclusive);
             t->zap();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path base = scratch / "base", work = scratch / "work";
        fs::create_directories(base);
        make_table(base / "t.dbf", 10);
        const Rows before = read_rows(base / "t.dbf");
        copy_dir(base, work);
        long total = 0;
        io::set_hook([&](io::Op, int) {
            ++total;
            return 0;
        });
        c.op(work / "t.dbf");
        io::set_hook({});
        const Rows after = read_rows(work / "t.dbf");
        for (long n = 1; n <= total; ++n) {
            const std::string where =
                "disk full from change " + std::to_string(n) + " of " + std::to_string(total);
            copy_dir(base, work);
            long calls = 0;
            io::set_hook([&](io::Op op, int) {
                return ++calls >= n && op != io::Op::rename ? ENOSPC : 0;
            });
            bool raised = false;
            try {
                c.op(work / "t.dbf");
            } catch (const Error&) {
                raised = true;
            }
            io::set_hook({});
            const Rows found = read_rows(work / "t.dbf");
            if (!raised) {
                EXPECT_EQ(found, after) << where << ": no error, yet not every change is there";
            } else if (c.atomic) {
                EXPECT_TRUE(found == before || found == after) << where;
            } else {
                EXPECT_TRUE(between(before, after, found)) << where;
            }
            check_index(work, found, where);
            if (HasFailure()) return;
        }
    }
}

// A row appended by a program that does not keep the index: a shared open
// refuses the index and every write, leaving the row as it was; an
// exclusive open rebuilds the tags. The same holds for an index file of
// another writer (no account of its rows), where the missing entry is found
// before the row changes.
TEST(CrashTest, RowsTheIndexNeverHeardOfAreNeverAnsweredWrongly) {
    for (bool foreign_index : {false, true}) {
        SCOPED_TRACE(foreign_index ? "index of another writer" : "index of this engine");
        ScratchDir dir;
        const fs::path p = dir / "t.dbf";
        make_table(p, 5);
        if (foreign_index) {
            std::string cdx = testsupport::read_file(dir / "t.cdx");
            std::fill(cdx.begin() + 464, cdx.begin() + 488,
                      '\0');  // bytes other writers leave zero
            testsupport::write_file(dir / "t.cdx", cdx);
        }
        // Another program's append: the record and the header count, nothing more.
        std::string dbf = testsupport::read_file(p);
        const std::uint32_t hl = std::uint8_t(dbf[8]) | std::uint8_t(dbf[9]) << 8;
        const std::uint32_t rl = std::uint8_t(dbf[10]) | std::uint8_t(dbf[11]) << 8;
        std::string rec(rl, ' ');
        rec.replace(1, 8, "K6      ");
        rec.replace(15, 4, std::string(4, '\0'));
        dbf.resize(hl + 5 * rl);
        dbf += rec + "\x1A";
        dbf[4] = 6;
        testsupport::write_file(p, dbf);
        {
            auto t = Table::open(p, OpenMode::shared);
            if (!foreign_index) {
                EXPECT_EQ(error_code([&] { t->set_order("ID"); }), errc::damaged);
            }
            t->go(6);
            EXPECT_EQ(error_code([&] {
                          t->replace("ID", "CHANGED1");
                          t->commit();
                      }),
                      errc::damaged);
            EXPECT_EQ(t->str("ID"), "K6      ");
            EXPECT_EQ(error_code([&] {
                          t->append_blank();
                          t->commit();
                      }),
                      errc::damaged);
            EXPECT_EQ(t->record_count(), 6u);
        }
        EXPECT_EQ(read_rows(p)[5].values[0], "K6      ");
        if (foreign_index) continue;  // nothing tells the open; a reindex repairs it
        {
            auto t = Table::open(p, OpenMode::exclusive);
            t->set_order("ID");
            EXPECT_TRUE(t->seek("K6"));
            EXPECT_EQ(t->recno(), 6u);
        }
        EXPECT_TRUE(index_agrees(dir / "t.cdx", read_rows(p)));
    }
}

// A real full file system: rows appended exclusively wait in memory, and
// closing them on a full disk raises instead of losing them in silence.
TEST(CrashTest, ClosingOnARealFullDiskRaises) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    ScratchDir scratch;
    const fs::path mnt = scratch / "small";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path m;
        ~Unmount() { umount2(m.c_str(), MNT_DETACH); }
    } unmount{mnt};
    make_table(mnt / "t.dbf", 10);
    const Rows before = read_rows(mnt / "t.dbf");
    {
        // Fill what is left.
        std::string block(4096, 'x');
        FILE* f = std::fopen((mnt / "fill").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    WorkAreas areas;
    Table& t = areas.use(mnt, "t", "t", OpenMode::exclusive);
    for (int i = 0; i < 200; ++i) {
        t.append_blank();
        t.replace("ID", scattered_key(i));
    }
    EXPECT_NE(error_code([&] { areas.close_all(); }), 0);
    fs::remove(mnt / "fill");
    const Rows found = read_rows(mnt / "t.dbf");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), found.begin())) << "committed rows lost";
    check_index(mnt, found, "after the full disk");
}

namespace {

// Each row the old one or the new one whole; rows past the old count absent
// or new.
::testing::AssertionResult rows_whole(const Rows& before, const Rows& after, const Rows& found) {
    if (found.size() < before.size() || found.size() > after.size())
        return ::testing::AssertionFailure() << found.size() << " rows";
    for (std::size_t r = 0; r < found.size(); ++r) {
        if (found[r] == after[r] || (r < before.size() && found[r] == before[r])) continue;
        return ::testing::AssertionFailure() << "row " << r + 1 << " is neither old nor new";
    }
    return ::testing::AssertionSuccess();
}

// Shared changes of several fields of a row, memos among them (a short memo
// that fitted its old blocks, a long one that did not), an append filled
// after append_blank and a delete.
void shared_row_changes(const fs::path& p) {
    auto t = Table::open(p, OpenMode::shared);
    t->append_blank();
    t->replace("ID", "NEW0");
    t->replace("NAME", "zz");
    t->replace("NOTE", "appended memo");
    t->go(4);
    t->replace("ID", "K4MOVED");
    t->replace("NOTE", "short");
    t->go(6);
    t->remove();
    t->go(7);
    t->replace("NAME", "q");
    t->replace("NOTE", std::string(300, 'L'));
    t->append_blank();
    t->replace("ID", "NEW1");
    t->replace("NOTE", "second appended memo");
}

}  // namespace

TEST(CrashTest, SharedRowsAreWrittenWholeAtEveryKillPoint) {
    ScratchDir scratch;
    const fs::path base = scratch / "base", work = scratch / "work";
    fs::create_directories(base);
    make_table(base / "t.dbf", 10);
    const Rows before = read_rows(base / "t.dbf");
    copy_dir(base, work);
    const long total = run_child([&] { shared_row_changes(work / "t.dbf"); }, 0);
    ASSERT_GT(total, 0);
    const Rows after = read_rows(work / "t.dbf");
    ASSERT_EQ(after.size(), 12u);
    EXPECT_EQ(after[3].values[0], "K4MOVED ");
    EXPECT_EQ(after[3].values[2], "short");
    EXPECT_TRUE(after[5].deleted);
    EXPECT_EQ(after[10].values[2], "appended memo");
    for (long n = 1; n <= total; ++n) {
        const std::string where =
            "killed before change " + std::to_string(n) + " of " + std::to_string(total);
        copy_dir(base, work);
        ASSERT_EQ(run_child([&] { shared_row_changes(work / "t.dbf"); }, n), -1) << where;
        const Rows found = read_rows(work / "t.dbf");
        EXPECT_TRUE(rows_whole(before, after, found)) << where;
        check_index(work, found, where);
        if (HasFailure()) return;
    }
}

// One failed write at each point of a shared replace of a key, a text and a
// memo: the commit raises and the row stays as it was, on disk and as this
// process reads it; or nothing failed that mattered and the row is new.
TEST(CrashTest, AFailedSharedWriteLeavesTheOldRow) {
    ScratchDir scratch;
    const fs::path base = scratch / "base", work = scratch / "work";
    fs::create_directories(base);
    make_table(base / "t.dbf", 10);
    const Rows before = read_rows(base / "t.dbf");
    auto change = [](Table& t) {
        t.go(4);
        t.replace("ID", "CHANGED");
        t.replace("NAME", "x");
        t.replace("NOTE", "new memo");
        t.commit();
    };
    copy_dir(base, work);
    long total = 0;
    io::set_hook([&](io::Op, int) {
        ++total;
        return 0;
    });
    {
        auto t = Table::open(work / "t.dbf", OpenMode::shared);
        change(*t);
    }
    io::set_hook({});
    const Rows after = read_rows(work / "t.dbf");
    ASSERT_NE(after[3], before[3]);
    for (long n = 1; n <= total; ++n) {
        const std::string where = "write " + std::to_string(n) + " of " + std::to_string(total);
        copy_dir(base, work);
        auto t = Table::open(work / "t.dbf", OpenMode::shared);
        long calls = 0;
        io::set_hook([&](io::Op, int) { return ++calls == n ? EIO : 0; });
        const int code = error_code([&] { change(*t); });
        io::set_hook({});
        if (code != 0) {
            EXPECT_EQ(code, errc::file_io) << where;
            EXPECT_EQ(t->str("ID"), before[3].values[0]) << where;
            EXPECT_EQ(t->str("NOTE"), before[3].values[2]) << where;
        }
        t.reset();
        const Rows found = read_rows(work / "t.dbf");
        EXPECT_EQ(found, code != 0 ? before : after) << where;
        check_index(work, found, where);
        if (HasFailure()) return;
    }
}

namespace {

bool is_folder(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A zap whose truncation fails: it raises, the table opens, and the index
// that still holds the zapped keys answers no seek until it is rebuilt.
TEST(EngineEdges, AFailedZapLeavesAnIndexThatAnswersNoSeek) {
    ScratchDir dir;
    make_table(dir / "t.dbf", 10);
    {
        auto t = Table::open(dir / "t.dbf", OpenMode::exclusive);
        t->set_order("ID");
        io::set_hook([](io::Op op, int) { return op == io::Op::truncate ? EIO : 0; });
        EXPECT_EQ(error_code([&] { t->zap(); }), errc::file_io);
        io::set_hook({});
        EXPECT_EQ(t->record_count(), 0u);
        const int code = error_code([&] { t->seek("K3"); });
        EXPECT_TRUE(code == errc::damaged || code == errc::index_missing) << code;
    }
    EXPECT_TRUE(read_rows(dir / "t.dbf").empty());
    check_index((dir / "t.dbf").parent_path(), {}, "after the failed zap");
}

// Past a pack's commit point: a rename that fails once is tried again and
// the pack finishes; renames that keep failing raise, the table takes no
// writes into the old files, and the next open finishes the pack.
TEST(EngineEdges, APackPastItsCommitPointFinishesOrRefusesWrites) {
    for (bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "renames keep failing" : "one rename fails");
        ScratchDir dir;
        make_table(dir / "t.dbf", 10);
        Rows packed = read_rows(dir / "t.dbf");
        packed.erase(packed.begin() + 1);  // row 2 is deleted
        {
            auto t = Table::open(dir / "t.dbf", OpenMode::exclusive);
            int renames = 0;
            io::set_hook([&](io::Op op, int) {
                if (op != io::Op::rename) return 0;
                ++renames;  // the first is the commit point
                return renames == 2 || (lasting && renames > 2) ? EIO : 0;
            });
            const int code = error_code([&] { t->pack(); });
            io::set_hook({});
            if (!lasting) {
                EXPECT_EQ(code, 0);
                EXPECT_EQ(t->record_count(), 9u);
                t->append_blank();
                t->replace("ID", "AFTER");
                t->commit();
            } else {
                EXPECT_EQ(code, errc::file_io);
                t->go(1);
                EXPECT_EQ(error_code([&] {
                              t->replace("ID", "LOST");
                              t->commit();
                          }),
                          errc::file_io);
                EXPECT_EQ(error_code([&] { t->append_blank(); }), errc::file_io);
            }
        }
        const Rows all = read_rows(dir / "t.dbf");
        check_index((dir / "t.dbf").parent_path(), all, "after the pack");
        Rows found = all;
        if (!lasting) {
            ASSERT_EQ(found.size(), 10u);
            EXPECT_EQ(found.back().values[0], "AFTER   ");
            found.pop_back();
        }
        EXPECT_EQ(found, packed);
    }
}

// A copy over a table reports what is true: renames that fail past its
// commit point are finished by the next open, so the copy succeeded; a
// folder that cannot be synced is reported, before the commit point and
// after it.
TEST(EngineEdges, ACopyReportsWhatIsTrueOfItsCommitPoint) {
    ScratchDir scratch;
    const fs::path src = scratch / "src", work = scratch / "work";
    fs::create_directories(src);
    fs::create_directories(work);
    make_table(src / "s.dbf", 4);
    const Rows source = read_rows(src / "s.dbf");
    struct Case {
        const char* name;
        io::Hook hook;
        int code;
    };
    int renames = 0, folder_syncs = 0;
    const std::vector<Case> cases = {
        {"renames after the commit point fail",
         [&](io::Op op, int) { return op == io::Op::rename && ++renames > 1 ? EIO : 0; }, 0},
        {"the folder sync before the commit point fails",
         [&](io::Op op, int fd) { return op == io::Op::sync && is_folder(fd) ? EIO : 0; },
         errc::file_io},
        {"the folder sync after the commit point fails",
         [&](io::Op op, int fd) {
             return op == io::Op::sync && is_folder(fd) && ++folder_syncs > 1 ? EIO : 0;
         },
         errc::file_io},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_table(work / "t.dbf", 10);
        const Rows before = read_rows(work / "t.dbf");
        renames = folder_syncs = 0;
        io::set_hook(c.hook);
        const int code = error_code([&] { copy_table_pair(src / "s.dbf", work / "t.dbf"); });
        io::set_hook({});
        EXPECT_EQ(code, c.code);
        const Rows found = read_rows(work / "t.dbf");  // the open finishes a committed copy
        EXPECT_EQ(found, code == 0 || folder_syncs > 1 ? source : before);
        EXPECT_EQ(names_in(work), (std::set<std::string>{"t.dbf", "t.fpt"}))
            << "what the copy left beside the table";
        fs::remove(work / "t.cdx");
    }
}
