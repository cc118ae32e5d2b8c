// Two processes on one table: exclusive opens see the other process, shared
// appends from both keep every row. The second process is a fork() of the
// test that touches the table only after the fork.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "support/scratch.h"
#include "xbase/table.h"

using namespace xbase;
using testsupport::read_file;
using testsupport::error_code;
using testsupport::ScratchDir;

namespace {

// A child process that runs body, reports 'r' when ready, and waits for a
// byte from the parent before it leaves.
class Child {
public:
    explicit Child(const std::function<void()>& body) {
        if (pipe(ready_) != 0 || pipe(go_) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            int rc = 0;
            try {
                body();
            } catch (...) {
                rc = 3;
            }
            char c = rc ? 'e' : 'r';
            (void)!write(ready_[1], &c, 1);
            (void)!read(go_[0], &c, 1);
            _exit(rc);
        }
        char c = 0;
        ok_ = read(ready_[0], &c, 1) == 1 && c == 'r';
    }
    bool ready() const { return ok_; }
    int finish() {
        char c = 'g';
        (void)!write(go_[1], &c, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
    bool ok_ = false;
};

}  // namespace

TEST(TwoProcesses, ExclusiveOpenSeesTheOtherProcess) {
    ScratchDir dir;
    const fs::path p = dir / "olist.dbf";
    Table::create(p, {{"fname", 'C', 4, 0}, {"ono", 'N', 4, 0}});
    {
        std::unique_ptr<Table> held;
        Child child([&] {
            held = Table::open(p, OpenMode::shared);
            held->append_blank();
            held->replace("fname", "menu");
            held->commit();
        });
        ASSERT_TRUE(child.ready());
        EXPECT_EQ(error_code([&] { Table::open(p, OpenMode::exclusive); }), errc::file_in_use);
        EXPECT_EQ(error_code([&] { Table::create(p, {{"a", 'C', 1, 0}}); }), errc::file_in_use);
        {
            auto shared = Table::open(p, OpenMode::shared);
            EXPECT_EQ(shared->str("fname"), "menu");
        }
        EXPECT_EQ(child.finish(), 0);
    }
    EXPECT_EQ(error_code([&] { Table::open(p, OpenMode::exclusive); }), 0);
    {
        std::unique_ptr<Table> held;
        Child child([&] { held = Table::open(p, OpenMode::exclusive); });
        ASSERT_TRUE(child.ready());
        EXPECT_EQ(error_code([&] { Table::open(p, OpenMode::shared); }), errc::file_in_use);
        EXPECT_EQ(error_code([&] { Table::open(p, OpenMode::exclusive); }), errc::file_in_use);
        EXPECT_EQ(child.finish(), 0);
    }
    auto t = Table::open(p, OpenMode::exclusive);
    EXPECT_EQ(t->record_count(), 1u);
}

// Another workstation sees a row once it is written, whole: not while its
// fields are being filled, even though this process reads them at once.
// (A forked child would share this process's file object, so the file's
// bytes stand for the other workstation.)
TEST(TwoProcesses, AnotherProcessSeesARowOnlyWhenItIsWritten) {
    ScratchDir dir;
    const fs::path p = dir / "rows.dbf";
    Table::create(p, {{"name", 'C', 6, 0}, {"qty", 'N', 6, 1}, {"note", 'M', 4, 0}});
    auto t = Table::open(p, OpenMode::shared);
    t->append_blank();
    t->replace("name", "rice");
    t->replace("note", "cooked");
    EXPECT_EQ(t->str("name"), "rice  ");
    // The file as another workstation reads it: the counted rows' bytes.
    auto seen_by_another = [&] {
        const std::string d = read_file(p);
        const auto u8 = [&](std::size_t i) { return std::size_t(std::uint8_t(d[i])); };
        const std::size_t count = u8(4) | u8(5) << 8, header = u8(8) | u8(9) << 8;
        const std::size_t length = u8(10) | u8(11) << 8;
        std::string out = std::to_string(count);
        for (std::size_t r = 0; r < count; ++r) out += "|" + d.substr(header + r * length + 1, 12);
        return out;
    };
    EXPECT_EQ(seen_by_another(), "0");
    t->replace("qty", 2.5);
    EXPECT_EQ(seen_by_another(), "0");
    t->commit();
    EXPECT_EQ(seen_by_another(), "1|rice     2.5");
    t->replace("name", "bean");
    t->replace("qty", 3.0);
    EXPECT_EQ(seen_by_another(), "1|rice     2.5");
    t->go_top();  // a move writes the row
    EXPECT_EQ(seen_by_another(), "1|bean     3.0");
}

TEST(TwoProcesses, ConcurrentAppendsKeepEveryRow) {
    ScratchDir dir;
    const fs::path p = dir / "ledger.dbf";
    Table::create(p, {{"who", 'C', 1, 0}, {"seq", 'N', 6, 0}, {"note", 'M', 4, 0}});
    const int n = 2000;
    auto writer = [&](const char* who) {
        auto t = Table::open(p, OpenMode::shared);
        for (int i = 1; i <= n; ++i) {
            t->append_blank();
            t->replace("who", who);
            t->replace("seq", double(i));
            if (i % 50 == 0) t->replace("note", std::string(who) + std::to_string(i));
        }
    };
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            writer("b");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        _exit(rc);
    }
    writer("a");
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto t = Table::open(p);
    ASSERT_EQ(t->record_count(), 2u * n);
    std::set<int> a, b;
    int memos = 0;
    for (t->go_top(); !t->eof(); t->skip()) {
        int seq = int(t->num("seq"));
        std::string who = t->str("who");
        ASSERT_TRUE(who == "a" || who == "b") << t->recno();
        (who == "a" ? a : b).insert(seq);
        if (seq % 50 == 0) {
            EXPECT_EQ(t->str("note"), who + std::to_string(seq));
            ++memos;
        }
    }
    EXPECT_EQ(a.size(), std::size_t(n));
    EXPECT_EQ(b.size(), std::size_t(n));
    EXPECT_EQ(*a.rbegin(), n);
    EXPECT_EQ(memos, 2 * n / 50);
    std::string d = read_file(p);
    EXPECT_EQ(d.size(), 32u + 3 * 32 + 1 + 263 + 2u * n * 12 + 1);
    EXPECT_EQ(d.back(), 0x1A);
}

TEST(TwoProcesses, AppendsOfAnotherProcessAreSeenPastTheKnownEnd) {
    ScratchDir dir;
    const fs::path p = dir / "seen.dbf";
    Table::create(p, {{"v", 'C', 2, 0}});
    Table::open(p)->append_blank();
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    // Forked before this process opens the table, so the child has its own file object.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c;
        int rc = read(start[0], &c, 1) == 1 ? 0 : 2;
        try {
            auto t = Table::open(p);
            t->append_blank();
            t->replace("v", "c1");
        } catch (...) {
            rc = 1;
        }
        _exit(rc);
    }
    auto t = Table::open(p);
    t->go_top();
    t->replace("v", "p1");
    (void)!write(start[1], "g", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    close(start[0]);
    close(start[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(t->str("v"), "p1");
    t->skip();
    ASSERT_FALSE(t->eof());
    EXPECT_EQ(t->str("v"), "c1");
    EXPECT_EQ(t->record_count(), 2u);
}

TEST(TwoProcesses, TheOpenLockIsRenewedAfterAStrayClose) {
    ScratchDir dir;
    const fs::path p = dir / "held.dbf";
    Table::create(p, {{"a", 'C', 1, 0}});
    auto t = Table::open(p, OpenMode::exclusive);
    // Reading the file through another descriptor drops the process's locks...
    ASSERT_FALSE(read_file(p).empty());
    // ...and moving to the top takes the lock again.
    t->go_top();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(p.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x7FFFFFF0;
        fl.l_len = 1;
        int rc = fd >= 0 && fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type == F_WRLCK ? 0 : 1;
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the exclusive lock is gone";
}
