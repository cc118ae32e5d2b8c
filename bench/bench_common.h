#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// Wall-clock seconds of one call.
inline double seconds(const std::function<void()>& work) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One line of the report: our time, SQLite's, and how many times faster we are.
inline void report(const char* what, double ours, double sqlite) {
    std::printf("%-44s %9.3f s   sqlite %9.3f s   ratio %6.2f\n", what, ours, sqlite,
                ours > 0 ? sqlite / ours : 0.0);
    std::fflush(stdout);
}

inline void sql(sqlite3* db, const char* text) {
    char* err = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", text, err ? err : "?");
        sqlite3_free(err);
        std::exit(1);
    }
}

// Peak resident size of a child process that runs work, in KiB: a clean
// figure for one operation, untouched by what the parent held before.
long child_peak_kib(const std::function<void()>& work);

void run_tables(const std::filesystem::path& dir, int rows);

}  // namespace bench
