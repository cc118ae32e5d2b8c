#pragma once

// A kill at every file change of an operation that writes several tables:
// the operation runs in a child process that is killed (SIGKILL) just before
// its n-th write, truncation, sync or rename through the file seam
// (xbase/file_io.h), counted from the moment the child arms the count. The
// folders are put back from a pristine copy before each run, and what the
// tables hold afterwards is compared as a snapshot: every table of a folder
// tree, its live rows in record order with every field.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "xbase/codepage.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace killsweep {

namespace fs = std::filesystem;

// Runs op in a child. op calls arm() once it has set up what comes before
// the operation; the child is killed before the kill_at-th file change after
// that (never when kill_at is 0). Gives the number of changes the child made
// when it ran to its end, -1 when it was killed, -2 when it failed.
inline long run_child(const std::function<void(const std::function<void()>& arm)>& op,
                      long kill_at) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long calls = 0;
        bool armed = false;
        xbase::io::set_hook([&](xbase::io::Op, int) {
            if (armed && ++calls == kill_at) kill(getpid(), SIGKILL);
            return 0;
        });
        int rc = 0;
        try {
            op([&] { armed = true; });
        } catch (...) {
            rc = 3;
        }
        (void)!write(fds[1], &calls, sizeof calls);
        _exit(rc);
    }
    close(fds[1]);
    long calls = -2;
    const bool got = read(fds[0], &calls, sizeof calls) == sizeof calls;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got) return -2;
    return calls;
}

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

}  // namespace killsweep
