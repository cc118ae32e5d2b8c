// The stock roll-forward over a term, and the publishing of a day's plan,
// meal counts and cost rows into a common folder that many work paths share,
// each beside a bare seek and skip over the same rows.
//
// The term: 180 days of 2,000 items; a day holds 150 carried rows, 20
// receipts and 45 meal-use rows of three work paths (38,700 rows) and the
// master 2,000 rows. The rows are made consistent (every carried row is the
// previous day's closing stock), so that the roll reads every row and
// writes only what it must.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costlist.h"
#include "planning/dayplan.h"
#include "planning/ledger.h"
#include "planning/mealcount_copy.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

using term::item_key;
using term::kDays;
using term::kItems;
using term::kWindow;
using term::new_table;
using term::put_date;

std::string date_key(int day) {
    // Consecutive keys, 28 days a month from January 2003.
    char buf[16];
    std::snprintf(buf, sizeof buf, "2003%02d%02d", 1 + day / 28, 1 + day % 28);
    return buf;
}

double roll_from(int day) {
    planning::StockWindow w{date_key(day), "1111 ", "menu3100"};
    xbase::WorkAreas::global().get(planning::running_table).zap();
    return seconds([&] { planning::new41(w); });
}

// What a roll from the first day to the end of the term adds to the peak
// resident size, in a child process beside one that does nothing; the
// master settled by a roll first.
long roll_growth_kib(const fs::path& work, const fs::path& tempx) {
    planning::open_ledger(work.string(), planning::StockKind::food);
    planning::open_work_tables(tempx);
    roll_from(0);
    const long idle = child_peak_kib([] {});
    const long peak = child_peak_kib([] { roll_from(0); });
    xbase::WorkAreas::global().close_all();
    return peak - idle;
}

void run_roll(const fs::path& dir) {
    const fs::path work = dir / "workdata", tempx = dir / "tempx";
    fs::create_directories(work);
    fs::create_directories(tempx);
    for (const char* t : {"sfdbf42", "sfdbf43", "sfdbf44", "sfdbf4c", "sfdbf4c1"})
        datastore::make_catalogue_template(tempx, t);
    term::make_term(work, date_key, term::MasterDates::met_items);
    planning::open_ledger(work.string(), planning::StockKind::food);
    planning::open_work_tables(tempx);

    // Each roll once before it is timed: the first roll from a later day
    // resets the master rows of the items it no longer meets.
    // The best of a few runs of each, the machine being shared.
    const int runs = 5;
    double full = 1e9, half = 1e9, bare = 1e9, bare_half = 1e9, sink = 0;
    auto best = [](double& b, double t) { b = std::min(b, t); };
    const double first = roll_from(0);
    for (int i = 0; i < runs; ++i) best(full, roll_from(0));
    roll_from(kDays / 2);
    for (int i = 0; i < runs; ++i) best(half, roll_from(kDays / 2));
    for (int i = 0; i < runs; ++i) {
        best(bare, seconds([&] { sink += term::bare_read(date_key(0)); }));
        best(bare_half, seconds([&] { sink += term::bare_read(date_key(kDays / 2)); }));
    }
    std::printf("%-44s %9.3f s\n", "first roll of the made term", first);
    auto& led = xbase::WorkAreas::global().get(planning::ledger_alias);
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 4)\n",
                "roll 180 days of 38,700 ledger rows", full, bare, bare > 0 ? full / bare : 0.0);
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: about 0.5 of 180 days)\n",
                "roll the last 90 days", half, bare_half, full > 0 ? half / full : 0.0);
    auto& mas = xbase::WorkAreas::global().get(planning::master_alias);
    std::printf("%-44s %9u rows, master %u (unchanged: %s)\n", "ledger after the rolls",
                led.record_count(), mas.record_count(),
                led.record_count() == static_cast<unsigned>(kDays * (kWindow + 20 + 45)) &&
                        mas.record_count() == static_cast<unsigned>(kItems)
                    ? "yes"
                    : "no");
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    xbase::WorkAreas::global().close_all();

    // The memory of a roll that reaches the end of the term (a closing's),
    // on this term and on one twice as long.
    const fs::path work2 = dir / "workdata2";
    fs::create_directories(work2);
    term::make_term(work2, date_key, term::MasterDates::met_items, 2 * kDays);
    const long grown = roll_growth_kib(work, tempx);
    const long grown2 = roll_growth_kib(work2, tempx);
    std::printf("%-44s %6.1f MiB   doubled %6.1f MiB   (aim: flat)\n",
                "memory of a roll to the term's end", grown / 1024.0, grown2 / 1024.0);
    std::fflush(stdout);
}

// ---- Publishing a day's cost rows into a shared common folder

constexpr int kPaths = 20;
constexpr int kPublishDays = 200;
constexpr int kCostRows = 30;
constexpr int kDishes = 5;

std::string path_code(int p) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d%d ", 100 + p / 3, 1 + p % 3);
    return buf;
}

void put_count(xbase::Table& t, const datastore::MealCountRow& r, const std::string& date,
               const std::string& code, double stock) {
    put_meal_count(t, r, date, stock);
    t.replace("id2", code);
}

// Publishing one day of one path into a common folder that 20 paths have
// filled for 200 days: its plan rows, its meal counts and its cost rows.
void run_publish(const fs::path& dir) {
    using datastore::Folder;
    const fs::path common = dir / "common", work = dir / "work", tempx = dir / "tempx";
    for (const auto& f : {common, work, tempx}) fs::create_directories(f);
    const auto& plan_def = datastore::table_def(Folder::work, "sfdbf1");
    const auto& count_def = datastore::table_def(Folder::work, "sfdbf4a");
    const auto& cost_def = datastore::table_def(Folder::work, "sfdbf22");
    const auto& counts = datastore::meal_count_rows();
    const std::string dish = xbase::to_cp949("볶음밥");
    {
        auto p = new_table(common, "sfdbf1", plan_def);
        auto m = new_table(common, "sfdbf4a", count_def);
        auto t = new_table(common, "sfdbf22", cost_def);
        for (int d = 0; d < kPublishDays; ++d) {
            const std::string date = date_key(d);
            for (int q = 0; q < kPaths; ++q) {
                const std::string code = path_code(q);
                for (int n = 1; n <= kDishes; ++n) {
                    p->append_blank();
                    put_date(*p, date);
                    p->replace("n", (n < 10 ? " " : "") + std::to_string(n));
                    p->replace("menu", dish);
                    p->replace("man", 250.0);
                    p->replace("id2", code);
                }
                for (const auto& r : counts) put_count(*m, r, date, code, 10);
                for (int r = 0; r < kCostRows; ++r) {
                    const std::string key = item_key(r * 7 % kItems);
                    t->append_blank();
                    put_date(*t, date);
                    term::put_key(*t, key);
                    t->replace("fss", key.substr(0, 20));
                    t->replace("mass", 1.5 + r);
                    t->replace("uprice", 1000.0);
                    t->replace("price", (1.5 + r) * 1000.0);
                    t->replace("ssort", "1");
                    t->replace("id2", code);
                }
            }
        }
        p->reindex(plan_def.tags);
        m->reindex(count_def.tags);
        t->reindex(cost_def.tags);
    }
    const std::string date = date_key(kPublishDays / 2);
    const std::string code = path_code(kPaths / 2);

    // The path's own day: its plan scratch lines, its meal counts, its cost rows.
    datastore::make_catalogue_template(tempx, "mmen0000");
    auto& areas = xbase::WorkAreas::global();
    auto& scratch = areas.use(tempx, "mmen0000", "mmen1", xbase::OpenMode::exclusive);
    for (int n = 0; n < kDishes; ++n) {
        scratch.append_blank();
        scratch.replace("menu", dish);
        scratch.replace("man", 260.0);
    }
    {
        auto src = new_table(work, "sfdbf4a", count_def);
        for (const auto& r : counts) put_count(*src, r, date, code, 11);
        src->reindex(count_def.tags);
    }
    auto& source = areas.use(work, "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
    planning::DayPlan plan;
    plan.day = date;
    plan.id2 = code;
    plan.work = work.string();
    plan.slot = 1;
    plan.fname = "mmen1";
    core::g().tdir(4) = common.string();
    auto& t1 = areas.use(common, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");
    auto& t22 = areas.use(common, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");
    auto& t4a = areas.use(common, "sfdbf4a", "common4a", xbase::OpenMode::shared, "sfdbf4a");
    std::vector<planning::CostRow> rows;
    for (int r = 0; r < kCostRows; ++r) {
        planning::CostRow row;
        row.key = item_key(r * 7 % kItems);
        row.fss = row.key.substr(0, 20);
        row.mass = 1.5 + r + (r % 5 == 0 ? 1 : 0);
        row.uprice = 1000;
        row.price = row.mass * 1000;
        row.ssort = "1";
        rows.push_back(row);
    }

    // Each part beside a seek and skip over that date's rows of its table.
    const int runs = 50;
    std::size_t sink = 0;
    auto walk = [&](xbase::Table& t) {
        return seconds([&] {
            const int id2 = t.field_index("id2"), dd = t.field_index("dd");
            for (bool hit = t.seek(date); hit && !t.eof() && t.str(dd) == date.substr(6, 2);
                 t.skip(1))
                sink += t.str(id2).size();
        });
    };
    struct Part {
        const char* what;
        std::function<void()> run;
        xbase::Table* table;
        double ours = 1e9, bare = 1e9;
    };
    Part parts[] = {
        {"  its plan rows", [&] { planning::save(plan); }, &t1},
        {"  its meal counts", [&] { planning::save4a(source, date, code); }, &t4a},
        {"  its cost rows", [&] { planning::rewrite_cost_rows(t22, date, code, rows); }, &t22},
    };
    for (int i = 0; i < runs; ++i) {
        rows[0].mass = 1.5 + i % 2;  // one row changing each time
        for (Part& part : parts) {
            part.ours = std::min(part.ours, seconds(part.run));
            part.bare = std::min(part.bare, walk(*part.table));
        }
    }
    double ours = 0, bare = 0;
    for (const Part& part : parts) ours += part.ours, bare += part.bare;
    std::printf("%-44s %9.6f s   bare  %9.6f s   ratio %6.2f (aim: at most 2)\n",
                "publish a day, 20 paths over 200 days", ours, bare, bare > 0 ? ours / bare : 0.0);
    for (const Part& part : parts)
        std::printf("%-44s %9.6f s   bare  %9.6f s   ratio %6.2f\n", part.what, part.ours,
                    part.bare, part.bare > 0 ? part.ours / part.bare : 0.0);
    if (sink == 0) std::printf("(no rows)\n");
    std::fflush(stdout);
    areas.close_all();
}

void run_ledger_bench(const fs::path& dir) {
    run_roll(dir / "roll");
    run_publish(dir / "publish");
}

const bool added = add_bench("ledger", run_ledger_bench);

}  // namespace
}  // namespace bench
