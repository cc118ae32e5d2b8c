// The structural index against SQLite's indexes on the stock-ledger layout:
// building two tags, random exact seeks, a full scan in key order, and
// appends into the indexed table.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "bench_common.h"
#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase/table_impl.h"

namespace bench {

namespace {

const std::vector<xbase::TagDef> kTags = {{"ymd", "yyyy+mm+dd"},
                                          {"food", "foodstuffs+std1+std2+unit"}};

std::string pad(const std::string& s, std::size_t w) {
    std::string out = s.substr(0, w);
    out.resize(w, ' ');
    return out;
}

std::string food_key(const Row& r) {
    return pad(r.text[3], 20) + pad(r.text[4], 10) + pad(r.text[5], 10) + pad(r.text[6], 4);
}

std::uint64_t page_reads(xbase::Table& t) {
    auto* cdx = dynamic_cast<xbase::CdxIndex*>(xbase::TableAccess::file(t).index.get());
    return cdx ? cdx->page_reads() : 0;
}

// The rows random seeks look for: the same in every process.
std::vector<Row> sought_rows(int rows, int seeks) {
    std::mt19937 rng(5);
    std::vector<Row> out;
    for (int i = 0; i < seeks; ++i)
        out.push_back(make_row(static_cast<int>(rng() % static_cast<unsigned>(rows))));
    return out;
}

// System calls of a child that opens the table shared and seeks `seeks`
// keys `passes` times over (or, with `scan`, walks it in tag order `passes`
// times), counted by strace; -1 when strace is missing.
long counted_calls(const std::filesystem::path& dbf, int rows, int seeks, int passes,
                   const std::filesystem::path& out, bool scan = false) {
    const std::string cmd =
        "strace -f -c -o '" + out.string() + "' /proc/" + std::to_string(getpid()) + "/exe " +
        std::to_string(rows) + (scan ? " scan-calls '" : " seek-calls '") + dbf.string() + "' " +
        std::to_string(seeks) + " " + std::to_string(passes) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    FILE* f = std::fopen(out.c_str(), "r");
    if (!f) return -1;
    long calls = -1;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "100.00  0.001  1  12345  12 total": the fourth column
        double pct = 0, secs = 0;
        long per = 0, n = 0;
        if (std::strstr(line, " total") && std::sscanf(line, "%lf %lf %ld %ld", &pct, &secs, &per, &n) == 4)
            calls = n;
    }
    std::fclose(f);
    return calls;
}

}  // namespace

int run_seek_calls(const std::filesystem::path& dbf, int rows, int seeks, int passes, bool scan) {
    auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
    t->set_order("food");
    if (scan) {
        // As the timed shared scan reads: a field of every row.
        long n = 0;
        std::size_t bytes = 0;
        for (int p = 0; p < passes; ++p)
            for (t->go_top(); !t->eof(); t->skip(), ++n) bytes += t->str(3).size();
        return n == long(rows) * passes && bytes > 0 ? 0 : passes == 0 ? 0 : 1;
    }
    std::vector<std::string> keys;
    for (const auto& r : sought_rows(rows, seeks)) keys.push_back(food_key(r));
    int hits = 0;
    for (int p = 0; p < passes; ++p)
        for (const auto& k : keys) hits += t->seek(k) ? 1 : 0;
    return hits == seeks * passes ? 0 : 1;
}

void run_index(const std::filesystem::path& dir, int rows) {
    const auto dbf = dir / "ledger.dbf";
    xbase::Table::create(dbf, stock_layout());
    {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (int i = 0; i < rows; ++i) append_row(*t, make_row(i));
    }
    // SQLite in its default journal mode: a rollback journal, as a shared
    // file beside other readers would be kept.
    sqlite3* db = open_ledger_db(dir / "index.sqlite", "");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sfdbf4 VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins,
                       nullptr);
    sql(db, "BEGIN");
    for (int i = 0; i < rows; ++i) {
        bind_row(ins, make_row(i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sql(db, "COMMIT");

    // ---- build both tags
    double ours_build = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->reindex(kTags);
    });
    double sqlite_build = seconds([&] {
        sql(db, "CREATE INDEX ymd ON sfdbf4(yyyy, mm, dd)");
        sql(db, "CREATE INDEX food ON sfdbf4(foodstuffs, std1, std2, unit)");
    });
    report("build two tags", ours_build, sqlite_build);

    // ---- random exact seeks on the foodstuff key
    const int seeks = 100000;
    std::vector<Row> wanted = sought_rows(rows, seeks);
    std::vector<std::string> keys;
    for (const auto& r : wanted) keys.push_back(food_key(r));
    int hits_ours = 0, hits_sqlite = 0;
    double sum_ours = 0, sum_sqlite = 0;
    std::uint64_t reads = 0;
    double ours_seek = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->set_order("food");
        std::uint64_t before = page_reads(*t);
        for (const auto& k : keys) {
            if (t->seek(k)) {
                ++hits_ours;
                sum_ours += t->num(9);
            }
        }
        reads = page_reads(*t) - before;
    });
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT stock FROM sfdbf4 WHERE foodstuffs=? AND std1=? AND std2=? AND "
                       "unit=? LIMIT 1",
                       -1, &sel, nullptr);
    double sqlite_seek = seconds([&] {
        for (const auto& r : wanted) {
            sqlite3_bind_text(sel, 1, r.text[3].data(), int(r.text[3].size()), SQLITE_STATIC);
            sqlite3_bind_text(sel, 2, r.text[4].data(), int(r.text[4].size()), SQLITE_STATIC);
            sqlite3_bind_text(sel, 3, r.text[5].data(), int(r.text[5].size()), SQLITE_STATIC);
            sqlite3_bind_text(sel, 4, r.text[6].data(), int(r.text[6].size()), SQLITE_STATIC);
            if (sqlite3_step(sel) == SQLITE_ROW) {
                ++hits_sqlite;
                sum_sqlite += sqlite3_column_double(sel, 0);
            }
            sqlite3_reset(sel);
        }
    });
    sqlite3_finalize(sel);
    report("100,000 random exact seeks", ours_seek, sqlite_seek);
    std::printf("  hits %d / %d; page reads per seek %.2f (pages kept in memory between seeks)\n",
                hits_ours, hits_sqlite, double(reads) / seeks);
    {
        // Shared mode: each seek checks its cached pages against the file
        // (one read of the header) under the readers' lock, and reads pages
        // again only when another process changed the index.
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        t->set_order("food");
        auto* cdx = dynamic_cast<xbase::CdxIndex*>(xbase::TableAccess::file(*t).index.get());
        int hits = 0;
        std::uint64_t before = page_reads(*t);
        std::uint64_t headers = cdx ? cdx->header_reads() : 0;
        double s = seconds([&] {
            for (const auto& k : keys) hits += t->seek(k) ? 1 : 0;
        });
        report("100,000 random exact seeks, shared mode", s, sqlite_seek);
        std::printf("  hits %d; page reads per seek %.2f, header reads per seek %.2f\n", hits,
                    double(page_reads(*t) - before) / seeks,
                    double((cdx ? cdx->header_reads() : 0) - headers) / seeks);
        // System calls a shared seek costs, nobody writing: the first pass
        // reads the pages it has not seen yet, the second finds them kept.
        const auto out = dir / "strace.txt";
        const long base = counted_calls(dbf, rows, seeks, 0, out);
        const long one = counted_calls(dbf, rows, seeks, 1, out);
        const long two = counted_calls(dbf, rows, seeks, 2, out);
        if (base < 0 || one < 0 || two < 0)
            std::printf("  system calls a seek: not counted (strace is missing)\n");
        else
            std::printf("  system calls a shared seek: %.2f on the first pass, %.2f on the "
                        "second (counted by strace; aim at most 3)\n",
                        double(one - base) / seeks, double(two - one) / seeks);
        std::fflush(stdout);
    }

    // ---- a reader beside a writer: shared seeks for a while alone, then for
    // as long while another process appends rows into the same indexed
    // table, the way two workstations share a folder: once with a writer as
    // fast as it goes, once with one that appends 500 rows a second
    {
        const double span = 1.0;
        auto seeks_a_second = [&] {
            auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
            t->set_order("food");
            long n = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(span);
            while (std::chrono::steady_clock::now() < end) {
                for (int k = 0; k < 100; ++k)
                    t->seek(keys[static_cast<std::size_t>(n++) % keys.size()]);
            }
            return double(n) / span;
        };
        const double alone = seeks_a_second();
        int first = rows + 20000;
        for (int paced : {0, 500}) {
            int ready[2], done[2];
            if (pipe(ready) != 0 || pipe(done) != 0) std::exit(1);
            const pid_t writer = fork();
            if (writer == 0) {
                long written = 0;
                {
                    auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
                    t->set_order("food");
                    char c = 1;
                    (void)!write(ready[1], &c, 1);
                    fcntl(done[0], F_SETFL, O_NONBLOCK);
                    const auto start = std::chrono::steady_clock::now();
                    for (int i = 0; read(done[0], &c, 1) != 1; ++i) {
                        append_row(*t, make_row(first + i));
                        t->commit();
                        ++written;
                        if (paced)
                            std::this_thread::sleep_until(
                                start + std::chrono::microseconds(1000000L * written / paced));
                    }
                }
                (void)!write(ready[1], &written, sizeof written);
                _exit(0);
            }
            char c = 0;
            (void)!read(ready[0], &c, 1);
            const double beside = seeks_a_second();
            (void)!write(done[1], &c, 1);
            long written = 0;
            (void)!read(ready[0], &written, sizeof written);
            waitpid(writer, nullptr, 0);
            for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
            first += static_cast<int>(written);
            std::printf("%-44s %9.0f /s   alone  %9.0f /s   ratio %6.2f\n",
                        paced ? "shared seeks beside 500 appends a second"
                              : "shared seeks beside a writer",
                        beside, alone, alone > 0 ? beside / alone : 0.0);
            std::printf("  the writer appended %ld rows meanwhile (%.0f a second)\n", written,
                        double(written) / span);
            std::fflush(stdout);
        }
        // The rows the writers added go, so that the figures below stay as they were.
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (std::uint32_t r = static_cast<std::uint32_t>(rows) + 1; r <= t->record_count(); ++r) {
            t->go(r);
            t->remove();
        }
        t->pack();
    }

    // ---- full scan in the order of a tag
    std::size_t bytes_ours = 0, bytes_sqlite = 0;
    double ours_scan = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->set_order("food");
        for (t->go_top(); !t->eof(); t->skip()) {
            bytes_ours += t->str(3).size();
            sum_ours += t->num(9);
        }
    });
    double sqlite_scan = seconds([&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT foodstuffs, stock FROM sfdbf4 ORDER BY foodstuffs, std1, "
                           "std2, unit",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            bytes_sqlite +=
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).size();
            sum_sqlite += sqlite3_column_double(st, 1);
        }
        sqlite3_finalize(st);
    });
    report("full scan in tag order", ours_scan, sqlite_scan);
    std::size_t bytes_shared = 0;
    double shared_scan = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        t->set_order("food");
        for (t->go_top(); !t->eof(); t->skip()) bytes_shared += t->str(3).size();
    });
    report("full scan in tag order, shared mode", shared_scan, sqlite_scan);
    {
        const auto out = dir / "strace.txt";
        const long base = counted_calls(dbf, rows, 0, 0, out, true);
        const long one = counted_calls(dbf, rows, 0, 1, out, true);
        if (base >= 0 && one >= 0)
            std::printf("  system calls a row of the shared scan: %.3f (counted by strace)\n",
                        double(one - base) / rows);
        std::fflush(stdout);
    }

    // ---- appends into the indexed table, both sides synced at the end
    const int appends = 10000;
    auto sqlite_appends = [&](int from) {
        return seconds([&] {
            sql(db, "BEGIN");
            for (int i = 0; i < appends; ++i) {
                bind_row(ins, make_row(from + i));
                sqlite3_step(ins);
                sqlite3_reset(ins);
            }
            sql(db, "COMMIT");
        });
    };
    const auto cdx_file = std::filesystem::path(dbf).replace_extension(".cdx");
    double ours_append = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (int i = 0; i < appends; ++i) append_row(*t, make_row(rows + i));
        t->flush();
        t.reset();
        sync_files({dbf, cdx_file});
    });
    double sqlite_append = sqlite_appends(rows);
    report("10,000 appends, indexed (synced at the end)", ours_append, sqlite_append);
    // Shared: each row reaches the files when it is committed, as the
    // screens write; SQLite still gets one transaction.
    double shared_append = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        for (int i = 0; i < appends; ++i) {
            append_row(*t, make_row(rows + appends + i));
            t->commit();
        }
        t->flush();
        t.reset();
        sync_files({dbf, cdx_file});
    });
    report("10,000 appends, indexed, shared mode (synced)", shared_append,
           sqlite_appends(rows + appends));
    sqlite3_finalize(ins);
    std::printf("  (scan bytes %zu / %zu / %zu shared, sums %.0f / %.0f)\n", bytes_ours, bytes_sqlite,
                bytes_shared, sum_ours, sum_sqlite);
    sqlite3_close(db);
}

}  // namespace bench
