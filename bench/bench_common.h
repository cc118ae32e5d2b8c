#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench {

// The stock-ledger layout and its rows, shared by the benchmarks.
inline const xbase::Structure& stock_layout() {
    static const xbase::Structure s = {
        {"yyyy", 'C', 4, 0},        {"mm", 'C', 2, 0},     {"dd", 'C', 2, 0},
        {"foodstuffs", 'C', 20, 0}, {"std1", 'C', 10, 0},  {"std2", 'C', 10, 0},
        {"unit", 'C', 4, 0},        {"input", 'N', 12, 3}, {"output", 'N', 12, 3},
        {"stock", 'N', 15, 3},      {"smemo", 'C', 7, 0},  {"ssort", 'C', 1, 0},
        {"psort", 'C', 1, 0},       {"id2", 'C', 5, 0}};
    return s;
}

struct Row {
    std::string text[10];  // yyyy mm dd foodstuffs std1 std2 unit smemo ssort psort... id2
    double input, output, stock;
};

// Deterministic rows: about 3,000 foodstuffs over a few years of days.
inline Row make_row(int i) {
    static const std::string names[] = {xbase::to_cp949("쌀"), xbase::to_cp949("돼지고기"),
                                        xbase::to_cp949("배추김치"), xbase::to_cp949("우유")};
    Row r;
    int day = i / 400;
    r.text[0] = std::to_string(2003 + day / 360);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", day / 30 % 12 + 1);
    r.text[1] = buf;
    std::snprintf(buf, sizeof buf, "%02d", day % 30 + 1);
    r.text[2] = buf;
    r.text[3] = names[i % 4] + std::to_string(i % 3000);
    r.text[4] = "std" + std::to_string(i % 7);
    r.text[5].clear();
    r.text[6] = std::string((i % 3) ? "kg" : "ea");
    r.text[7] = xbase::to_cp949("급식");
    r.text[8] = std::string((i % 2) ? "1" : "5");
    r.text[9].clear();
    r.input = (i % 97) * 1.5;
    r.output = (i % 89) * 0.25;
    r.stock = i * 0.001;
    return r;
}

inline constexpr int text_fields[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12};  // field index of text[k]

// Appends one row through the table's fields, the way the screens do.
inline void append_row(xbase::Table& t, const Row& r) {
    t.append_blank();
    for (int k = 0; k < 10; ++k) t.replace(text_fields[k], r.text[k]);
    t.replace(13, "00000");
    t.replace(7, r.input);
    t.replace(8, r.output);
    t.replace(9, r.stock);
}

// Binds a row to "INSERT INTO sfdbf4 VALUES(?,...)" (14 parameters).
inline void bind_row(sqlite3_stmt* st, const Row& r) {
    for (int k = 0; k < 7; ++k)
        sqlite3_bind_text(st, k + 1, r.text[k].data(), int(r.text[k].size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 8, r.input);
    sqlite3_bind_double(st, 9, r.output);
    sqlite3_bind_double(st, 10, r.stock);
    for (int k = 7; k < 10; ++k)
        sqlite3_bind_text(st, k + 4, r.text[k].data(), int(r.text[k].size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 14, "00000", 5, SQLITE_STATIC);
}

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

// A SQLite database with an empty table of the stock-ledger layout, in the
// given journal mode ("" keeps SQLite's default, a rollback journal). Its
// commits are synced (synchronous=FULL), as our sides sync theirs.
inline sqlite3* open_ledger_db(const std::filesystem::path& file, const char* journal = "WAL") {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    if (*journal) sql(db, (std::string("PRAGMA journal_mode=") + journal).c_str());
    sql(db, "PRAGMA synchronous=FULL");
    sql(db,
        "CREATE TABLE sfdbf4(yyyy TEXT, mm TEXT, dd TEXT, foodstuffs TEXT, std1 TEXT, std2 TEXT,"
        " unit TEXT, input REAL, output REAL, stock REAL, smemo TEXT, ssort TEXT, psort TEXT,"
        " id2 TEXT)");
    return db;
}

// Syncs files written through a table that is closed now (one fsync each),
// so that our side of a line is as durable as SQLite's synced commit.
void sync_files(std::initializer_list<std::filesystem::path> files);

// Peak resident size of a child process that runs work, in KiB: a clean
// figure for one operation, untouched by what the parent held before.
long child_peak_kib(const std::function<void()>& work);

// The child of the browser's memory figure: browses `ledger` with its window
// shown and painted (0 when done).
int run_browse_peak(const std::filesystem::path& ledger, const std::string& key);

void run_tables(const std::filesystem::path& dir, int rows);
void run_index(const std::filesystem::path& dir, int rows);
// The child of the system-call count of shared seeks, or of shared scans in
// tag order with `scan` (0 when all were found).
int run_seek_calls(const std::filesystem::path& dbf, int rows, int seeks, int passes,
                   bool scan = false);

}  // namespace bench
