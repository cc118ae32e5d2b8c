// Tables against SQLite on the stock-ledger layout: append, scan, replace
// in every row, and pack after deleting every tenth row.

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench {

// Runs the same jobs on a table file and on an SQLite database, one after the other, and reports
// each pair of times. The jobs build on each other: the rows appended first are the ones scanned,
// changed and thinned out later, so their order matters. Both sides take their rows from make_row.
// The table is opened anew inside each of its timed jobs, while the database stays open from
// before the append to the end.
void run_tables(const std::filesystem::path& dir, int rows) {
    const auto dbf = dir / "sfdbf4.dbf";
    xbase::Table::create(dbf, stock_layout());

    // ---- append
    double ours_append = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (int i = 0; i < rows; ++i) append_row(*t, make_row(i));
        t->flush();
        // The table is let go before sync_files, so that the sync comes after its last write. This
        // cost is timed, as COMMIT is on the other side.
        t.reset();
        sync_files({dbf});
    });

    sqlite3* db = open_ledger_db(dir / "bench.sqlite");
    double sqlite_append = seconds([&] {
        sql(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO sfdbf4 VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st,
                           nullptr);
        for (int i = 0; i < rows; ++i) {
            bind_row(st, make_row(i));
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sql(db, "COMMIT");
    });
    report("append rows (both synced at the end)", ours_append, sqlite_append);

    // ---- scan reading three fields
    double sum_ours = 0, sum_sqlite = 0;
    double ours_scan = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        std::size_t bytes = 0;
        for (t->go_top(); !t->eof(); t->skip()) {
            bytes += t->str(3).size() + t->str(0).size();
            // Fields go by position, counted from 0: 3, 0 and 9 answer to foodstuffs, yyyy and
            // stock in the SELECT below. The sums are printed at the end, so the reads have a use.
            sum_ours += t->num(9);
        }
        sum_ours += double(bytes);
    });
    double sqlite_scan = seconds([&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT foodstuffs, yyyy, stock FROM sfdbf4", -1, &st, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).size();
            bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).size();
            sum_sqlite += sqlite3_column_double(st, 2);
        }
        sum_sqlite += double(bytes);
        sqlite3_finalize(st);
    });
    report("scan reading three fields", ours_scan, sqlite_scan);
    long scan_kib = child_peak_kib([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        double s = 0;
        // The sum lives in the child process. The printf below writes nothing either way, but it
        // makes the loop's result count.
        for (t->go_top(); !t->eof(); t->skip()) s += t->num(9) + double(t->str(3).size());
        std::printf("%s", s < 0 ? "" : "");
    });
    long idle_kib = child_peak_kib([] {});
    std::printf("%-44s %9ld KiB (a process that does nothing: %ld KiB)\n",
                "peak resident size of a scan", scan_kib, idle_kib);

    // ---- replace one field in every row
    double ours_replace = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (t->go_top(); !t->eof(); t->skip()) t->replace(12, "P");
        t->flush();
        t.reset();
        sync_files({dbf});
    });
    // One statement in one transaction: the same change, done the way
    // SQLite does it best.
    double sqlite_replace = seconds([&] {
        sql(db, "BEGIN");
        sql(db, "UPDATE sfdbf4 SET psort='P'");
        sql(db, "COMMIT");
    });
    report("replace a field in every row (synced)", ours_replace, sqlite_replace);

    // ---- delete every tenth row, then pack
    double ours_pack = seconds([&] {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        // Record numbers start at 1, so of 25 rows 10 and 20 go and 23 stay. The loop relies on
        // the numbers holding still until pack().
        for (std::uint32_t r = 10; r <= t->record_count(); r += 10) {
            t->go(r);
            t->remove();
        }
        t->pack();
    });
    double sqlite_pack = seconds([&] {
        // Rowids in a table filled from empty also run from 1, so the same rows go. There is no
        // BEGIN here because VACUUM cannot run inside a transaction.
        sql(db, "DELETE FROM sfdbf4 WHERE rowid % 10 = 0");
        sql(db, "VACUUM");
    });
    report("delete every tenth row and pack", ours_pack, sqlite_pack);
    {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        std::printf("rows after pack: %u (sums %.0f / %.0f)\n", t->record_count(), sum_ours,
                    sum_sqlite);
    }
    sqlite3_close(db);
}

}  // namespace bench
