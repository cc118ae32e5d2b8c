#pragma once

// A kill at every file change of an operation that writes several tables:
// the operation runs in a child process that is killed (SIGKILL) just before
// its n-th write, truncation, sync or rename through the file seam
// (xbase/file_io.h), counted from the moment the child arms the count. The
// folders are put back from a pristine copy before each run, and what the
// tables hold afterwards is compared as a snapshot: every table of a folder
// tree, its live rows as a reader walks them, with every field. sweep()
// runs the whole round for an operation the journal covers: after each kill
// the next login finishes it, and every folder must equal an uninterrupted
// run (or, killed before the record, the tables as they were).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "core/journal.h"
#include "support/kill_child.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/file_io.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace killsweep {

namespace fs = std::filesystem;

// Makes `to` a copy of the tree `from`.
inline void copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Every table under root (relative path, lower case) with its live rows as
// a reader walking it sees them: in the order of its first tag (ties in
// record order), or in record order without one; each row its fields
// joined by '|'. `skip` leaves out tables by their relative path.
using Snapshot = std::map<std::string, std::vector<std::string>>;
inline Snapshot snapshot(const fs::path& root,
                         const std::function<bool(const std::string&)>& skip = {}) {
    Snapshot out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".dbf") continue;
        std::string rel = fs::relative(e.path(), root).generic_string();
        for (char& c : rel) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (skip && skip(rel)) continue;
        auto t = xbase::Table::open(e.path(), xbase::OpenMode::shared);
        const std::vector<std::string> tags = t->tags();
        t->set_order(tags.empty() ? "" : tags.front());
        std::vector<std::string> rows;
        for (t->go_top(); !t->eof(); t->skip(1)) {
            if (t->deleted()) continue;
            std::string row;
            for (std::size_t i = 0; i < t->fields().size(); ++i)
                row += (i ? "|" : "") + xbase::from_cp949(t->str(int(i)));
            rows.push_back(row);
        }
        out[rel] = std::move(rows);
    }
    return out;
}

// The tables of two snapshots that differ, with their first differing row.
inline std::string differences(const Snapshot& want, const Snapshot& got) {
    std::string out;
    for (const auto& [name, rows] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            out += name + ": missing\n";
            continue;
        }
        if (it->second == rows) continue;
        out += name + ": " + std::to_string(it->second.size()) + " rows, want " +
               std::to_string(rows.size()) + "\n";
        for (std::size_t i = 0; i < std::max(rows.size(), it->second.size()); ++i) {
            const std::string a = i < rows.size() ? rows[i] : "(none)";
            const std::string b = i < it->second.size() ? it->second[i] : "(none)";
            if (a == b) continue;
            out += "  row " + std::to_string(i + 1) + " want " + a + "\n  got      " + b + "\n";
            break;
        }
    }
    for (const auto& [name, rows] : got)
        if (!want.count(name)) out += name + ": not expected\n";
    return out;
}

// ---- An operation of several folders and the next login

// The sanitizer build runs many times slower and looks for memory faults,
// which every seventh kill point meets as well as all of them do; the plain
// build kills at every point.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kill_stride = 7;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr long kill_stride = 7;
#else
inline constexpr long kill_stride = 1;
#endif
#else
inline constexpr long kill_stride = 1;
#endif

// Scratch tables, the program folder's own tables and the journal are not
// what a closing publishes.
inline bool not_published(const std::string& rel) {
    return rel.find('/') == std::string::npos || rel.starts_with("tempx/") ||
           rel.starts_with("journal/");
}

// The next start after a crash: the repair the unclean exit asks for makes
// tempx afresh from its templates and rebuilds every index a kill left out
// of step (an exclusive open does); then the login opens the settings and
// finishes the journal, and every table is closed again. Gives the texts
// the user was shown.
inline std::vector<std::string> next_login(const fs::path& root, const fs::path& pristine) {
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    copy_tree(pristine / "tempx", root / "tempx");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().parent_path() == root / "tempx" || e.path().extension() != ".dbf" ||
            !fs::exists(fs::path(e.path()).replace_extension(".cdx")))
            continue;
        xbase::Table::open(e.path(), xbase::OpenMode::exclusive);
    }
    areas.use(root, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(root, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    core::g().clanguage = "local";
    // Whatever the login asks is answered OK and recorded.
    testsupport::ScriptedDialogs dialogs;
    for (int i = 0; i < 4; ++i) dialogs.answer(platform::Answer::ok);
    platform::DialogService* before = platform::set_dialogs(&dialogs);
    core::finish_unfinished();
    platform::set_dialogs(before);
    areas.close_all();
    return dialogs.message_texts();
}

inline bool journal_empty() {
    std::error_code ec;
    return !fs::exists(core::journal_folder(), ec) || fs::is_empty(core::journal_folder(), ec);
}

using Op = std::function<void(const std::function<void()>& arm)>;

// The program folder in memory where the machine has such a file system:
// every run copies the folders back and the closings sync, hundreds of times.
struct InMemoryTemp {
    std::string before;
    bool had = false;
    InMemoryTemp() {
        if (const char* t = std::getenv("TMPDIR")) {
            had = true;
            before = t;
        }
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
    }
    ~InMemoryTemp() {
        if (had)
            setenv("TMPDIR", before.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
};

// The sweep: an uninterrupted run, then a kill before every file change of
// it, each followed by the next login. `completed` is the exact text the
// login shows when it finished the closing.
inline void sweep(const fs::path& root, const Op& op, const std::string& completed) {
    xbase::WorkAreas::global().close_all();
    const fs::path pristine = root.string() + "-pristine";
    copy_tree(root, pristine);
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } remove{pristine};

    // The tables as the operation finds them (everything before arm() done).
    ASSERT_EQ(run_child(op, 1), -1);
    const Snapshot before = snapshot(root, not_published);
    copy_tree(pristine, root);
    const long total = run_child(op, 0);
    ASSERT_GT(total, 0);
    EXPECT_TRUE(journal_empty()) << "an uninterrupted closing leaves no record";
    EXPECT_TRUE(next_login(root, pristine).empty());
    const Snapshot want = snapshot(root, not_published);
    ASSERT_NE(differences(before, want), "") << "the closing writes nothing";
    std::printf("%ld file changes, %zu tables changed\n", total, [&] {
        std::size_t n = 0;
        for (const auto& [name, rows] : want)
            if (!before.count(name) || before.at(name) != rows) ++n;
        return n;
    }());

    long first_finished = 0, unfinished_after = 0;
    for (long n = 1; n <= total; n += kill_stride) {
        const std::string where =
            "killed before change " + std::to_string(n) + " of " + std::to_string(total);
        copy_tree(pristine, root);
        ASSERT_EQ(run_child(op, n), -1) << where;
        const std::vector<std::string> shown = next_login(root, pristine);
        EXPECT_TRUE(journal_empty()) << where;
        const Snapshot got = snapshot(root, not_published);
        if (!shown.empty()) {
            if (first_finished == 0) first_finished = n;
            EXPECT_EQ(shown, std::vector<std::string>{completed}) << where;
            EXPECT_EQ(differences(want, got), "") << where;
        } else if (first_finished == 0) {
            // Killed before the record: nothing of the closing written.
            EXPECT_EQ(differences(before, got), "") << where;
        } else {
            // Killed while the record was being cleared, or in the
            // screen's own bookkeeping after it: all written.
            ++unfinished_after;
            EXPECT_EQ(differences(want, got), "") << where;
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(first_finished, 0);
    EXPECT_LE(unfinished_after, 5);
}

}  // namespace killsweep
