// The daily log of a plain work path: a term of 180 school days with about
// 40 cost lines a day over a foodstuff master of 3,000 rows and meal counts
// on every day, every day's log built (header, counts, line list, lines,
// totals and the recommended line). Beside it, the same rows read with the
// engine's seek and skip alone and a sheet of the same size written.

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "mealreports/daily_log3.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Fills a folder tree with generated tables, lets DailyLog build one day after another from them,
// then walks the same rows by hand and prints both times with their ratio. The data tables are
// filled and the configuration areas opened before the log opens its own tables. The hand-written
// pass borrows its input tables from the shared work areas by alias, so it has to run before
// close_daily_log_tables. Only its output sheet is a separate file.
constexpr int kDays = 180;
constexpr int kLines = 40;
constexpr int kFoods = 3000;
constexpr int kDishes = 6;
// Rows the hand-written pass writes for each day. The figure is fixed and not taken from the log,
// so the row count printed at the end shows whether the two sheets are still alike in size.
constexpr int kSheetRows = 39;

// Adding 1000 keeps the number at four digits for all 3,000 foods, 1000 to 3999, so the names have
// one length and sort in index order.
std::string food(int i) { return xbase::to_cp949("식품") + std::to_string(1000 + i); }
// Foods of day n: 40 different ones spread over the master.
int food_of(int n, int j) { return (n * 53 + j * 71) % kFoods; }

void run_daylog3_bench(const fs::path& root) {
    const fs::path dir = root / "daylog3";
    const MealFolders folders = make_meal_folders(dir);
    const fs::path &base = folders.base, &work = folders.work, &tempx = folders.tempx,
                   &bare = folders.bare;
    auto& areas = xbase::WorkAreas::global();
    const std::string code = "1111 ";
    const std::vector<std::string> days = school_days(kDays);
    // The path is a tree whose id2 gains a digit per level, from 1 through 11 and 111 to the leaf
    // 1111, each padded to five characters. The three upper levels carry id1 "g " and the leaf
    // alone "g@".
    fill_catalogue_table(dir, Folder::program, "lconfig", "lconfig", [&](xbase::Table& t) {
        const char* tree[][2] = {{"1    ", "school"}, {"11   ", "hall"}, {"111  ", "line"}};
        for (const auto& r : tree) {
            t.append_blank();
            t.replace("id1", "g ");
            t.replace("device", xbase::to_cp949("작업경로"));
            t.replace("id2", r[0]);
            t.replace("model", r[1]);
        }
        t.append_blank();
        t.replace("id1", "g@");
        t.replace("device", xbase::to_cp949("작업경로"));
        t.replace("id2", code);
        t.replace("model", "lunch");
    });
    make_catalogue_table(dir, Folder::program, "ldefine");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    {
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);  // the nutrient columns
    }
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [&](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            t.replace("foodstuffs", food(i));
            t.replace("unit", i % 4 ? "kg" : "ea");
            // The foods without a factor are a subset of those in ea, since 8 is a multiple of 4:
            // food 4 is ea with 0.2, food 8 is ea with 0.0, and no kg food has zero.
            t.replace("mass", i % 8 ? 0.2 : 0.0);  // every eighth counted without factor
            t.replace("loss", 5.0);
            t.replace("fss", food(i));
            t.replace("calorie", 100.0 + i % 50);
            t.replace("protein", 3.0);
            t.replace("calcium", 12.0);
        }
    });
    make_catalogue_table(base, Folder::base, "sfdbf5s");
    fill_catalogue_table(base, Folder::base, "sfdbf5a", "sfdbf5a", [&](xbase::Table& t) {
        for (const auto& r : datastore::meal_count_rows()) {
            if (std::string(r.ssort) != "9") continue;
            t.append_blank();
            t.replace("foodstuffs", xbase::to_cp949(r.foodstuffs));
            t.replace("calorie", 700.0);
            t.replace("protein", 25.0);
        }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](xbase::Table& t) {
        for (const auto& d : days)
            for (int n = 1; n <= kDishes; ++n) {
                put_dish(t, d, n, code);
                // put_dish leaves its new record current, so this needs no seek. The bare pass
                // adds the value up.
                t.replace("man", 300.0);
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22", [&](xbase::Table& t) {
        for (int n = 0; n < kDays; ++n)
            for (int j = 0; j < kLines; ++j) {
                // Name and unit both follow from i, as in the master, so each cost line finds its
                // food there. Within a day the 40 foods differ, because j * 71 reaches at most
                // 2769, below 3000. Day 1 starts with food 53 in kg, then 124 in ea.
                const int i = food_of(n, j);
                t.append_blank();
                // Needs at least kDays entries from school_days, as n runs up to 179 with no
                // bounds check.
                put_date(t, days[static_cast<std::size_t>(n)]);
                t.replace("foodstuffs", food(i));
                t.replace("unit", i % 4 ? "kg" : "ea");
                t.replace("fss", food(i));
                t.replace("mass", 1.5 + j);
                t.replace("price", 1000.0 * (1 + j));
                t.replace("ssort", j < 3 ? "1" : "5");
                t.replace("id2", code);
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [&](xbase::Table& t) {
        for (const auto& d : days) put_meal_counts(t, d, {code}, 10);
    });
    for (const char* name : {"sfdbf2", "sfdbf4a1"}) make_catalogue_table(work, Folder::work, name);
    for (const char* name : {"sfrep31", "sfrep311", "sfrep312", "sfrep32"})
        datastore::make_catalogue_template(tempx, name);
    // A second copy of the template, so that the bare pass writes to a file the log does not use.
    datastore::make_catalogue_template(bare, "sfrep31");

    auto& g = core::g();
    g.ldata(1) = "bench";
    mealreports::DailyLog log;
    log.id2 = code;
    log.basedata = base.string() + "/";
    log.workdata = work.string() + "/";
    log.recommended = true;
    // The id, folders and flag above are set before this call. It stays outside the timer, so the
    // figure holds building alone and not opening.
    mealreports::open_daily_log_tables(log);

    const double built = seconds([&] {
        for (const auto& d : days) {
            // newr3 has no parameter for the day and takes it from here; nothing else changes
            // between builds.
            log.ymd1 = d;
            log.newr3();
        }
    });

    // The same reads and a sheet of the same size, straight through the engine.
    double sink = 0;
    // Exclusive, because zap, used for every day below, needs sole use of a table in xBase.
    auto sheet = xbase::Table::open(bare / "sfrep31.dbf", xbase::OpenMode::exclusive);
    auto& plans = areas.get("sfdbf1");
    auto& costs = areas.get("sfdbf22");
    auto& counts = areas.get("sfdbf4a");
    auto& master = areas.get("sfdbf5");
    // The log has been using these areas, so the order each was left in is not relied on. The
    // seeks below need keys that start with the date, and for the master the four joined foodstuff
    // fields.
    plans.set_order("sfdbf1");
    costs.set_order("sfdbf22");
    counts.set_order("sfdbf4a");
    master.set_order("sfdbf5");
    const double plain = seconds([&] {
        for (const auto& d : days) {
            for (xbase::Table* t : {&plans, &costs, &counts}) {
                // seek finds the first record of the day, and the loop walks on while the date
                // fields still spell the same day. A day without records gives hit false and costs
                // one seek per table.
                for (bool hit = t->seek(d);
                     hit && !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == d;
                     t->skip(1)) {
                    sink += t->num(t == &plans ? "man" : t == &costs ? "mass" : "stock");
                    if (t == &costs && master.seek(t->str("foodstuffs") + t->str("std1") +
                                                   t->str("std2") + t->str("unit")))
                        sink += master.num("calorie") + master.num("loss");
                }
            }
            // Emptied for each day, so the sheet stays at 39 rows instead of growing to 180 * 39 =
            // 7,020.
            sheet->zap();
            for (int r = 0; r < kSheetRows; ++r) {
                sheet->append_blank();
                for (const char* f : mealreports::log_field_names) sheet->replace(f, "x");
            }
            sheet->flush();
        }
    });
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "daily log of a path: 180 days built", built, plain,
                plain > 0 ? built / plain : 0.0);
    std::printf("%-44s %9u rows\n", "sheet rows of the last day",
                static_cast<unsigned>(mealreports::log_sheet_rows()));
    // Using the sum in a test keeps the compiler from dropping the reads that fed it.
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    // The sheet is held by a local pointer and not by a work area, so it is let go here, apart
    // from close_all.
    sheet.reset();
    mealreports::close_daily_log_tables();
    areas.close_all();
}

// Initialising this constant makes the registration at program start.
const bool added = add_bench("daylog3", run_daylog3_bench);

}  // namespace
}  // namespace bench
