// A reader process seeks and walks an index while another process appends
// rows and moves keys: the reader sees the tree before a change or after
// it, never a mixture, so it meets no error and finds every committed row.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "support/cdx_check.h"
#include "support/scratch.h"
#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase/table_impl.h"

using namespace xbase;
using testsupport::ScratchDir;

namespace {

std::string key_of(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", unsigned((std::uint64_t(i) * 2654435761u) % 100000000u));
    return buf;
}

// A table of `rows` keys key_of(0) on, in record order, under the tag ID.
void make_keyed_table(const fs::path& p, int rows) {
    Table::create(p, {{"ID", 'C', 8, 0}});
    auto t = Table::open(p, OpenMode::exclusive);
    for (int i = 0; i < rows; ++i) {
        t->append_blank();
        t->replace("ID", key_of(i));
    }
    t->reindex({{"ID", "ID"}});
}

}  // namespace

TEST(ConcurrentRead, AReaderNeverSeesHalfAChangeOfAnotherProcess) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    constexpr int initial = 300;
    Table::create(p, {{"ID", 'C', 8, 0}, {"NOTE", 'C', 20, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < initial; ++i) {
            t->append_blank();
            t->replace("ID", key_of(i));
        }
        t->reindex({{"ID", "ID"}});
    }
    // The writer tells how many of its rows are committed, and when it is done.
    struct Progress {
        std::atomic<int> committed;
        std::atomic<bool> done;
    };
    auto* progress = static_cast<Progress*>(
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    new (progress) Progress{{initial}, {false}};
    constexpr int appended = 20000;
    pid_t writer = fork();
    if (writer == 0) {
        int rc = 0;
        try {
            auto t = Table::open(p, OpenMode::shared);
            // As many rows as a second allows, at most `appended`.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            for (int i = initial; i < initial + appended && std::chrono::steady_clock::now() < end;
                 ++i) {
                t->append_blank();
                t->replace("ID", key_of(i));
                if (i % 7 == 0) t->replace("NOTE", "changed");
                t->commit();  // the row reaches the file here, whole
                progress->committed.store(i + 1);
            }
        } catch (...) {
            rc = 3;
        }
        progress->done.store(true);
        _exit(rc);
    }
    auto t = Table::open(p, OpenMode::shared);
    t->set_order("ID");
    int seeks = 0, failed = 0, walks = 0, errors = 0, rounds_after = 0;
    std::string first_error;
    // Until the writer is done and a few rounds after it; bounded in time
    // should the writer hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; rounds_after < 3 && std::chrono::steady_clock::now() < limit; ++round) {
        if (progress->done.load()) ++rounds_after;
        try {
            const int known = progress->committed.load();
            for (int k = 0; k < 50; ++k) {
                const int i = (round * 50 + k) * 7919 % known;
                ++seeks;
                if (!t->seek(key_of(i))) ++failed;
            }
            std::string prev;
            int n = 0;
            for (t->go_top(); !t->eof(); t->skip()) {
                // A row the writer is still appending is met at its blank
                // key and may hold its real one when the record is read:
                // only committed rows, whose keys stay, are in order.
                if (t->recno() > static_cast<std::uint32_t>(known)) continue;
                std::string id = t->str("ID");
                if (id < prev) throw Error(errc::damaged, "walk out of order");
                prev = id;
                ++n;
            }
            if (n < known) throw Error(errc::damaged, "walk lost committed rows");
            ++walks;
        } catch (const Error& e) {
            if (errors++ < 4) first_error += std::string(e.what()) + " | ";
        }
    }
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(errors, 0) << first_error;
    EXPECT_EQ(failed, 0) << "of " << seeks << " seeks";
    EXPECT_GT(progress->committed.load(), initial);
    EXPECT_GE(walks, 3);
    auto report = testsupport::check_cdx_file(dir / "t.cdx");
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    munmap(progress, sizeof(Progress));
}

// Seeks in shared mode keep their pages while nothing changed: one read of
// the header tells, and no page is read again.
TEST(ConcurrentRead, SharedSeeksReadNoPageWhenNothingChanged) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    make_keyed_table(p, 3000);
    auto t = Table::open(p, OpenMode::shared);
    t->set_order("ID");
    auto& cdx = dynamic_cast<CdxIndex&>(*TableAccess::file(*t).index);
    ASSERT_TRUE(t->seek(key_of(5)));
    const std::uint64_t pages = cdx.page_reads(), headers = cdx.header_reads();
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(t->seek(key_of(5)));
    EXPECT_EQ(cdx.page_reads(), pages);
    EXPECT_LE(cdx.header_reads() - headers, 20u);
    // Another process's change is seen by the next seek.
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 0;
        try {
            auto w = Table::open(p, OpenMode::shared);
            w->append_blank();
            w->replace("ID", "NEWKEY");
        } catch (...) {
            rc = 3;
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(t->seek("NEWKEY"));
    EXPECT_EQ(t->recno(), 3001u);
}

// Seeks under a hold look at the file once; a write of this process inside
// it is seen at once, another process's write waits for the hold to end and
// is seen by the first seek after it.
TEST(ConcurrentRead, SeeksUnderAHoldLookOnceAndWritersWaitForIt) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    make_keyed_table(p, 3000);
    auto t = Table::open(p, OpenMode::shared);
    t->set_order("ID");
    auto& cdx = dynamic_cast<CdxIndex&>(*TableAccess::file(*t).index);
    for (int i = 0; i < 3000; i += 7) ASSERT_TRUE(t->seek(key_of(i)));  // pages cached
    auto* child_done = static_cast<std::atomic<bool>*>(mmap(
        nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(child_done, MAP_FAILED);
    new (child_done) std::atomic<bool>{false};
    pid_t pid = -1;
    {
        const ReadHold hold(*t);
        const std::uint64_t headers = cdx.header_reads();
        for (int i = 0; i < 3000; i += 7) {
            ASSERT_TRUE(t->seek(key_of(i))) << i;
            ASSERT_EQ(t->str("ID"), key_of(i));
        }
        EXPECT_LE(cdx.header_reads() - headers, 1u);
        t->append_blank();
        t->replace("ID", "OWNKEY");
        t->commit();
        EXPECT_TRUE(t->seek("OWNKEY"));
        EXPECT_EQ(t->recno(), 3001u);
        pid = fork();
        if (pid == 0) {
            int rc = 0;
            try {
                auto w = Table::open(p, OpenMode::shared);
                w->append_blank();
                w->replace("ID", "NEWKEY");
                w->commit();
                child_done->store(true);
            } catch (...) {
                rc = 3;
            }
            _exit(rc);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(child_done->load()) << "the other process wrote through the hold";
        EXPECT_FALSE(t->seek("NEWKEY"));
        EXPECT_EQ(t->record_count(), 3001u);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(t->seek("NEWKEY"));
    EXPECT_EQ(t->recno(), 3002u);
    EXPECT_TRUE(t->seek(key_of(700)));
    munmap(child_done, sizeof(std::atomic<bool>));
}

// A reader whose pages are all kept finds what another process changed in
// place (keys moved, the index grown by new pages, the row count the same)
// and then what it appended, on the very next seeks.
TEST(ConcurrentRead, KeptPagesGiveWayToKeysMovedAndRowsAddedElsewhere) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    constexpr int rows = 2000;
    make_keyed_table(p, rows);
    auto t = Table::open(p, OpenMode::shared);
    t->set_order("ID");
    for (int i = 0; i < rows; ++i) ASSERT_TRUE(t->seek(key_of(i)));
    auto other_process = [&](auto work) {
        pid_t pid = fork();
        if (pid == 0) {
            int rc = 0;
            try {
                auto w = Table::open(p, OpenMode::shared);
                w->set_order("ID");
                work(*w);
            } catch (...) {
                rc = 3;
            }
            _exit(rc);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // Every third key moves to the end of the order: new pages, same rows.
    ASSERT_TRUE(other_process([&](Table& w) {
        for (int i = 0; i < rows; i += 3) {
            w.go(static_cast<std::uint32_t>(i + 1));
            w.replace("ID", "Z" + key_of(i).substr(1));
            w.commit();
        }
    }));
    for (int i = 0; i < rows; ++i) {
        const bool moved = i % 3 == 0;
        EXPECT_EQ(t->seek(key_of(i)), !moved) << i;
        if (moved) {
            ASSERT_TRUE(t->seek("Z" + key_of(i).substr(1))) << i;
            EXPECT_EQ(t->recno(), static_cast<std::uint32_t>(i + 1));
        }
    }
    ASSERT_TRUE(other_process([&](Table& w) {
        for (int i = rows; i < rows + 500; ++i) {
            w.append_blank();
            w.replace("ID", key_of(i));
            w.commit();
        }
    }));
    for (int i = rows; i < rows + 500; ++i) {
        ASSERT_TRUE(t->seek(key_of(i))) << i;
        EXPECT_EQ(t->recno(), static_cast<std::uint32_t>(i + 1));
    }
}

// What a reader keeps between its reads (rows read through its map of the
// table, leaves kept as bytes by seeks and read ahead by walks) never hides
// what another process committed since: a field rewritten with no key
// changed, keys moved within their leaves, and rows appended past the end
// the reader had mapped (more than a megabyte of them, beyond the room its
// map leaves for rows to come) are all seen by the next seek and walk.
TEST(ConcurrentRead, NothingAReaderKeepsHidesAnotherProcessesCommits) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    constexpr int rows = 2000, added = 1200;
    // Rows of about a kilobyte: the appended rows reach past the map.
    Table::create(p, {{"ID", 'C', 8, 0},
                      {"VAL", 'C', 8, 0},
                      {"PAD1", 'C', 250, 0},
                      {"PAD2", 'C', 250, 0},
                      {"PAD3", 'C', 250, 0},
                      {"PAD4", 'C', 250, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < rows; ++i) {
            t->append_blank();
            t->replace("ID", key_of(i));
            t->replace("VAL", "oldvalue");
        }
        t->reindex({{"ID", "ID"}});
    }
    // Row i's key and value after the other process's work.
    auto moved = [](int i) { return i < rows && i % 11 == 0; };
    auto key_now = [&](int i) { return moved(i) ? key_of(i).substr(0, 7) + "x" : key_of(i); };
    auto val_now = [](int i) {
        return i >= rows ? "appended" : i % 7 == 0 ? "rewrote!" : "oldvalue";
    };

    auto t = Table::open(p, OpenMode::shared);
    t->set_order("ID");
    // Seeks alone, so that the leaves stay kept as bytes.
    auto seek_everything = [&] {
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(t->seek(key_of(i))) << i;
            ASSERT_EQ(t->str("VAL"), "oldvalue");
        }
    };
    seek_everything();
    auto& cdx = dynamic_cast<CdxIndex&>(*TableAccess::file(*t).index);
    const std::uint64_t pages = cdx.page_reads();
    seek_everything();
    EXPECT_EQ(cdx.page_reads(), pages) << "the pages are kept while nothing changed";

    pid_t pid = fork();
    if (pid == 0) {
        int rc = 0;
        try {
            auto w = Table::open(p, OpenMode::shared);
            for (int i = 0; i < rows; ++i) {
                if (i % 7 != 0 && !moved(i)) continue;
                w->go(static_cast<std::uint32_t>(i + 1));
                if (i % 7 == 0) w->replace("VAL", "rewrote!");
                if (moved(i)) w->replace("ID", key_now(i));
                w->commit();
            }
            for (int i = rows; i < rows + added; ++i) {
                w->append_blank();
                w->replace("ID", key_of(i));
                w->replace("VAL", "appended");
                w->commit();
            }
        } catch (...) {
            rc = 3;
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    for (int i = 0; i < rows + added; ++i) {
        ASSERT_TRUE(t->seek(key_now(i))) << i;
        EXPECT_EQ(t->recno(), static_cast<std::uint32_t>(i + 1)) << i;
        EXPECT_EQ(t->str("VAL"), val_now(i)) << i;
        if (moved(i)) {
            EXPECT_FALSE(t->seek(key_of(i))) << i;
        }
    }
    std::map<std::uint32_t, std::string> walked;
    std::string prev;
    for (t->go_top(); !t->eof(); t->skip()) {
        EXPECT_LE(prev, t->str("ID"));
        prev = t->str("ID");
        walked[t->recno()] = prev + "/" + t->str("VAL");
    }
    ASSERT_EQ(walked.size(), static_cast<std::size_t>(rows + added));
    for (int i = 0; i < rows + added; ++i)
        EXPECT_EQ(walked[static_cast<std::uint32_t>(i + 1)],
                  key_now(i) + "/" + std::string(val_now(i)))
            << i;
}
