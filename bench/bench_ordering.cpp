// The order period: building a month's orders from the 30 day cost lists of a
// work path (60 foodstuffs a day, 1,800 cost rows) into an order table that
// already holds 180 earlier days (about 11,000 rows), loading the month
// again, and gathering its order lines for the documents; beside reading the
// same cost rows with seek and skip and appending the same rows straight
// through the engine. The first build also posts its receipts and rolls the
// stock forward, so the bare side also appends as many ledger rows as that
// leaves. The builds walk the tags, never the whole table.

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "orderdocs/order_lines.h"
#include "ordering/period.h"
#include "ordering/posting.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int kFoods = 60;
constexpr int kEarlierDays = 180;

// The number has three digits for every index used here, 100 to 159 for the orders and up to 399
// for the closing stock list, so the names sort as text in the order of i.
std::string food_name(int i) { return xbase::to_cp949("식품") + std::to_string(100 + i); }

// Fills the identifying fields of the current record, so the caller appends or positions first.
// One index gives the same values in every table, which is what lets price, cost, order and ledger
// rows match: i = 7 is number 107 with std2.
void put_key(xbase::Table& t, int i) {
    t.replace("foodstuffs", food_name(i));
    t.replace("std1", "std" + std::to_string(i % 5));
    t.replace("unit", "kg");
}

// Splits an eight digit key, 20030601 into 2003, 06 and 01. Readers join the three fields again
// and compare them as text, so the leading zeros matter.
void put_date(xbase::Table& t, const std::string& key) {
    t.replace("yyyy", key.substr(0, 4));
    t.replace("mm", key.substr(4, 2));
    t.replace("dd", key.substr(6, 2));
}

// Day n of the 210 from 2 December 2002, 30 days a month: the 180 earlier
// days, then June 2003 from its first day.
std::string day_key(int n) {
    // n = 45 gives m = 1, d = 16 and so 20030116; n = 180 gives 20030601. The text keys rise with
    // n up to 389, the last day of month 12, which the 360 days used by the closing run stay
    // below.
    const int m = n / 30, d = n % 30 + 1;  // month 0 = December 2002
    char buf[9];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", m == 0 ? 2002 : 2003, m == 0 ? 12 : m, d);
    return buf;
}

// The order of the timed calls matters: the first build needs a month without orders, the rebuilds
// and loads need the month it leaves, and the bare ledger append takes its row count from the
// ledger after them.
void run_ordering_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    const OrderFolders folders = make_order_folders(dir);
    const fs::path &base = folders.base, &work = folders.work, &tempx = folders.tempx,
                   &bare = folders.bare;
    auto& areas = xbase::WorkAreas::global();
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            put_key(t, i);
            t.replace("uprice", 1000.0 + i);
        }
    });
    // Both start without rows, so the ledger rows counted later were all put there by the ordering
    // calls.
    for (const char* t : {"sfdbf4", "sfdbf41"}) make_catalogue_table(work, Folder::work, t);
    const int month_days = 30;
    // 210 days of 60 foodstuffs make 12,600 cost rows, of which only the last 1,800 lie in the
    // month. Each price is mass times unit price: i = 2 gives 3.5 * 1002 = 3507.
    auto cost_rows = [&](xbase::Table& t) {
        for (int n = 0; n < kEarlierDays + month_days; ++n)
            for (int i = 0; i < kFoods; ++i) {
                t.append_blank();
                put_date(t, day_key(n));
                put_key(t, i);
                t.replace("fss", food_name(i));
                t.replace("mass", 1.5 + i);
                t.replace("uprice", 1000.0 + i);
                t.replace("price", (1.5 + i) * (1000.0 + i));
            }
    };
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22", cost_rows);
    fill_catalogue_table(work, Folder::work, "ctdfood", "ctdfood", [](xbase::Table& t) {
        // The inner loop runs one step past the foodstuffs: i = 60 wraps to foodstuff 0 under
        // SCH0002, so each earlier day holds that foodstuff twice with different ctcode4 values.
        // That makes 180 * 61 = 10,980 rows, none of them in the month to be built.
        for (int n = 0; n < kEarlierDays; ++n)
            for (int i = 0; i < kFoods + 1; ++i) {
                t.append_blank();
                t.replace("ym", day_key(n).substr(0, 6));
                put_date(t, day_key(n));
                put_key(t, i % kFoods);
                t.replace("ctcode4", i == kFoods ? "SCH0002" : "SCH0001");
                t.replace("order", 1.5 + i);
                t.replace("price", 1500.0 + i);
            }
    });
    for (const char* t :
         {"ctym1", "ctym2", "ctym3", "huncstmr1", "ctdfood1", "sfdbf42", "sfdbf43", "sfrep141"})
        datastore::make_catalogue_template(tempx, t);
    make_catalogue_table(bare, Folder::work, "ctdfood");
    make_catalogue_table(bare, Folder::work, "sfdbf4");

    // The folders and codes are set after the reset at the top and before screen_values, so the
    // period and the tables opened for it work on this run's folders.
    auto& g = core::g();
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = base.string() + "/";
    g.tdir(2) = work.string() + "/";
    g.tdir(3) = "sfdbf";
    // Days 180 and 209, that is 20030601 and 20030630; the first six characters, 200306, name the
    // month.
    const std::string first = day_key(kEarlierDays), last = day_key(kEarlierDays + month_days - 1);
    ordering::OrderPeriod p = ordering::screen_values(
        {std::string("bench"), 2.0, first.substr(0, 6), first, last, std::string()});
    ordering::open_screen_tables(p);
    ordering::open_period_tables(p);

    const int runs = 5;
    // Each best time starts above any real one, so the first run replaces it and the minimum of
    // the five remains. This keeps a run disturbed by the machine out of the ratio.
    double rebuild = 1e9, load = 1e9, lines = 1e9, read = 1e9, append = 1e9;
    auto best = [](double& b, double t) { b = std::min(b, t); };
    // Timed once, because only this call finds the month without order rows; any later call
    // already meets the rows it left.
    const double first_build = seconds([&] { ordering::init2(p); });
    for (int i = 0; i < runs; ++i) best(rebuild, seconds([&] { ordering::rebuild(p); }));
    // The same init2 as the first build, but with the month's orders now present, so this measures
    // loading them.
    for (int i = 0; i < runs; ++i) best(load, seconds([&] { ordering::init2(p); }));
    // The document side takes its dates and pr3 from the period just built, so it gathers the
    // month the ordering calls left in the tables.
    orderdocs::OrderPrint s;
    s.pr2 = 2;
    s.pr3 = p.pr3;
    s.ymd1 = p.ymd1;
    s.ymd7 = p.ymd7;
    s.month_option = true;
    s.all_suppliers = true;
    for (int i = 0; i < runs; ++i)
        best(lines, seconds([&] {
                 orderdocs::init2(s);
                 orderdocs::new14(s);
             }));

    // The same cost rows read with seek and skip, and the same rows appended.
    auto& costs = areas.get("sfdbf22");
    double sink = 0;
    for (int i = 0; i < runs; ++i)
        best(read, seconds([&] {
                 // The tag is chosen first because seek_near and the stop on the date both rely on
                 // rows coming in date order. The month is the last in the table, so the walk ends
                 // at eof, which is tested before any field is read.
                 costs.set_order("sfdbf22");
                 costs.seek_near(first);
                 for (;
                      !costs.eof() && costs.str("yyyy") + costs.str("mm") + costs.str("dd") <= last;
                      costs.skip(1))
                     sink += costs.num("mass") + costs.num("price") +
                             static_cast<double>(costs.str("foodstuffs").size());
             }));
    for (int i = 0; i < runs; ++i) {
        // Emptying needs the table exclusively. The temporary handle is gone at the end of this
        // statement, so the shared open below can succeed, and every run appends its 1,800 rows to
        // an empty table instead of a growing one.
        xbase::Table::open(bare / "ctdfood.dbf", xbase::OpenMode::exclusive)->zap();
        // Shared, as the order table is.
        auto t = xbase::Table::open(bare / "ctdfood.dbf", xbase::OpenMode::shared);
        best(append, seconds([&] {
                 for (int n = 0; n < month_days; ++n)
                     for (int f = 0; f < kFoods; ++f) {
                         t->append_blank();
                         t->replace("ym", first.substr(0, 6));
                         put_date(*t, day_key(kEarlierDays + n));
                         put_key(*t, f);
                         t->replace("ctcode4", "SCH0001");
                         t->replace("order", 1.5 + f);
                         t->replace("price", (1.5 + f) * (1000.0 + f));
                     }
                 // Flushed inside the timed part, so that writing out the buffered rows counts as
                 // part of the append.
                 t->flush();
             }));
    }
    // As many ledger rows as the first build's posting and roll left.
    const std::uint32_t ledger_rows = areas.get("sfdbf4").record_count();
    double ledger_append = 1e9;
    for (int i = 0; i < runs; ++i) {
        xbase::Table::open(bare / "sfdbf4.dbf", xbase::OpenMode::exclusive)->zap();
        auto t = xbase::Table::open(bare / "sfdbf4.dbf", xbase::OpenMode::shared);
        best(ledger_append, seconds([&] {
                 for (std::uint32_t r = 0; r < ledger_rows; ++r) {
                     t->append_blank();
                     // Row 75 falls on day 15 and foodstuff 15. The days thus come round again
                     // every 30 rows, and the tags receive keys out of date order.
                     put_date(*t, day_key(kEarlierDays + static_cast<int>(r) % month_days));
                     put_key(*t, static_cast<int>(r) % kFoods);
                     t->replace("input", 1.5);
                     t->replace("smemo", "SCH0001");
                 }
                 t->flush();
             }));
    }
    // One sum serves all four lines. Loading and gathering are therefore also compared with the
    // reads and both appends together, not with a read of their own.
    const double plain = read + append + ledger_append;
    auto line = [&](const char* what, double ours) {
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n", what, ours,
                    plain, plain > 0 ? ours / plain : 0.0);
    };
    std::printf("%-44s %9.3f s   (read %.3f s, shared append %.3f s, %u ledger rows %.3f s)\n",
                "bare: the same reads and appends", plain, read, append, ledger_rows,
                ledger_append);
    line("build a month into 11,000 order rows", first_build);
    line("build it again over its own rows", rebuild);
    line("load the month again", load);
    line("gather its order lines (init2, new14)", lines);
    // Expected are 10,980 earlier rows and 1,800 of the month, 12,780 in all. A higher count would
    // mean that a rebuild or load added orders beside the existing ones.
    std::printf("%-44s %9u rows (%s)\n", "orders after the runs",
                areas.get("ctdfood").record_count(),
                areas.get("ctdfood").record_count() ==
                        static_cast<unsigned>(kEarlierDays * (kFoods + 1) + month_days * kFoods)
                    ? "as built"
                    : "unexpected");
    // Mass, price and name length are all positive, so this does not print; testing the sum gives
    // the timed reads a use, so they cannot be dropped as dead code.
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    // Comes last because costs and the row counts above refer to tables held by the work areas.
    areas.close_all();
}

const bool added = add_bench("ordering", run_ordering_bench);

// Closing a monthly allocation screen: the receipts of 30 days posted, the
// stock rolled forward to the end of a ledger of 40,000 rows over 180 days
// and 300 foodstuffs, the orders and receipts published into a parent order
// and stock folder; beside one pass over the same ledger rows reading and
// rewriting each once straight through the engine. The roll-forward reads
// the ledger once from the period's first day, never once per day.
constexpr int kLedgerFoods = 300;
constexpr int kLedgerDays = 180;
constexpr int kCarried = 150;  // foodstuffs in stock, carried every day
// Together with the 150 carried rows this makes 222 rows a day, or 39,960 over the 180 days.
constexpr int kMoves = 72;     // receipts and meal use per day

// Gives the same values as put_key for the same index, so the month's orders match their ledger
// rows; here the index runs up to 299.
void ledger_key(xbase::Table& t, int i) {
    t.replace("foodstuffs", food_name(i));
    t.replace("std1", "std" + std::to_string(i % 5));
    t.replace("unit", "kg");
}

// The closing is timed on its own the first time, when the parent folder's tables are still empty,
// and then repeated over its own results. The bare pass runs last, on the ledger as the closings
// leave it.
void run_closing_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx",
                   up = work / "up";
    for (const auto& f : {base, work, tempx, up}) fs::create_directories(f);
    auto& areas = xbase::WorkAreas::global();
    make_catalogue_table(dir, Folder::program, "ldefine");
    make_catalogue_table(dir, Folder::program, "lconfig");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    auto& lc = areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    // One setting row for the parent order path and one for the parent stock path. Both name the
    // same folder, up, which was created under the work folder above and later gets its own empty
    // tables.
    for (const char* device : {"상위경로발주", "상위경로입출"}) {
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", xbase::to_cp949(device));
        lc.replace("modelid", "up");
    }
    lc.flush();
    for (const char* t : {"huncstmr", "cscode4", "sfdbf5"})
        make_catalogue_table(base, Folder::base, t);
    {
        // The definition is listed under a placeholder name while the file is called ctfood, so
        // the table is created by hand from the definition's fields and tags.
        const auto& def = datastore::table_def(Folder::base, "<orderfile>");
        xbase::Table::create(base / "ctfood.dbf", def.fields);
        xbase::Table::open(base / "ctfood.dbf", xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    const int first_day = kEarlierDays;  // 20030601
    const int month_days = 30;
    fill_catalogue_table(work, Folder::work, "sfdbf4", "sfdbf4", [&](xbase::Table& t) {
        for (int n = 0; n < kLedgerDays; ++n) {
            const std::string day = day_key(first_day + n);
            for (int i = 0; i < kCarried; ++i) {
                t.append_blank();
                put_date(t, day);
                ledger_key(t, i);
                t.replace("stock", 100.0 + i);
                t.replace("smemo", xbase::to_cp949("이월"));
            }
            for (int i = 0; i < kMoves; ++i) {
                // In the month's 30 days the first 60 moves are receipts and the other 12 meal
                // use; after the month all 72 are meal use.
                const bool receipt = n < month_days && i < kFoods;
                t.append_blank();
                put_date(t, day);
                // Receipt i belongs to foodstuff i. Meal use steps by 7, which shares no factor
                // with 150, so a day's uses fall on different foodstuffs, and n shifts them daily:
                // i = 60 on day 0 gives 420 % 150 = 120.
                ledger_key(t, receipt ? i : (i * 7 + n) % kCarried);
                if (receipt) {
                    t.replace("input", 1.5 + i);
                    t.replace("smemo", i % 2 ? "SCH0001" : "");
                    t.replace("id2", "111");
                } else {
                    t.replace("output", 0.5);
                    t.replace("smemo", xbase::to_cp949("급식"));
                    t.replace("id2", "1111 ");
                }
            }
        }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf41", "sfdbf41", [](xbase::Table& t) {
        for (int i = 0; i < kLedgerFoods; ++i) {
            t.append_blank();
            ledger_key(t, i);
            // Every foodstuff has a row here, but only the 150 that the ledger carries have stock;
            // the other 150 stand at zero.
            t.replace("stock", i < kCarried ? 10.0 : 0.0);
            t.replace("ssort", "5");
            t.replace("psort", "p");
        }
    });
    // These orders mirror the month's receipts in the ledger one for one: same day, foodstuff,
    // ctcode4 and quantity, for example 4.5 of foodstuff 3 from SCH0001.
    fill_catalogue_table(work, Folder::work, "ctdfood", "ctdfood", [&](xbase::Table& t) {
        for (int n = 0; n < month_days; ++n)
            for (int i = 0; i < kFoods; ++i) {
                t.append_blank();
                t.replace("ym", day_key(first_day).substr(0, 6));
                put_date(t, day_key(first_day + n));
                put_key(t, i);
                t.replace("ctcode4", i % 2 ? "SCH0001" : "");
                t.replace("order", 1.5 + i);
                t.replace("price", 1500.0 + i);
            }
    });
    make_catalogue_table(work, Folder::work, "sfdbf22");
    for (const char* t : {"ctdfood", "sfdbf4", "sfdbf41"})
        make_catalogue_table(up, Folder::work, t);
    for (const char* t : {"ctym1", "ctym2", "ctym3", "huncstmr1", "ctdfood1", "sfdbf42", "sfdbf43"})
        datastore::make_catalogue_template(tempx, t);

    auto& g = core::g();
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = base.string() + "/";
    g.tdir(2) = "workdata\\";
    g.tdir(3) = "sfdbf";
    const std::string first = day_key(first_day), last = day_key(first_day + month_days - 1);
    ordering::OrderPeriod p = ordering::screen_values(
        {std::string("bench"), 2.0, first.substr(0, 6), first, last, std::string()});
    ordering::open_screen_tables(p);
    ordering::open_period_tables(p);

    const int runs = 3;
    double closing = 1e9, pass = 1e9;
    auto best = [](double& b, double t) { b = std::min(b, t); };
    // Kept apart from the repeats, since this is the closing that first fills the empty parent
    // tables.
    const double first_closing = seconds([&] { ordering::close_period(p); });
    for (int i = 0; i < runs; ++i) best(closing, seconds([&] { ordering::close_period(p); }));
    auto& ledger = areas.get("sfdbf4");
    for (int i = 0; i < runs; ++i)
        best(pass, seconds([&] {
                 ledger.set_order("sfdbf4");
                 for (ledger.go_top(); !ledger.eof(); ledger.skip(1)) {
                     const double stock = ledger.num("stock") + ledger.num("input") -
                                          ledger.num("output") +
                                          static_cast<double>(ledger.str("foodstuffs").size());
                     // Writes the value just read, so each run costs a rewrite per row yet leaves
                     // the ledger's figures as they were for the next one.
                     ledger.replace("stock", ledger.num("stock"));
                     if (stock < -1e12) std::printf("%f\n", stock);
                 }
                 ledger.flush();
             }));
    auto line = [&](const char* what, double ours) {
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 3)\n", what, ours,
                    pass, pass > 0 ? ours / pass : 0.0);
    };
    std::printf("%-44s %9.3f s   (%u ledger rows)\n", "bare: read and rewrite every ledger row",
                pass, ledger.record_count());
    line("close a month: post, roll, publish", first_closing);
    line("close it again (nothing changed)", closing);
    std::fflush(stdout);
    areas.close_all();
}

// The call runs while the program's static objects are initialised, which puts the benchmark in
// the registry before main starts.
const bool closing_added = add_bench("ordering closing", run_closing_bench);

}  // namespace
}  // namespace bench
