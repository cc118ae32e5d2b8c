// The weekly plan: building and saving the plan of every week of a 26-week
// term (180 meal days of 6 dishes and 40 cost lines), stepping with the
// week move, beside reading the same plans, cost lines and meal counts with
// seek and skip and writing 53 rows a week straight into sfrep2; then the
// same on a combined path of three meal times.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "mealreports/weekplan_screen.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// The term is 26 * 7 = 182 days from a Sunday. The data, the week moves and the bare loop all
// follow this constant, but the printed labels name 26 as text.
constexpr int kWeeks = 26;
constexpr int kDishes = 6;
constexpr int kLines = 40;

// The date key of day n from Sunday 2 March 2003.
std::string day_key(int n) {
    using namespace std::chrono;
    return day_key_from(year{2003} / 3 / 2, n);
}

// Day 0 is a Sunday, so remainders 0 and 6 are the weekend. That leaves Monday to Friday, 26 * 5 =
// 130 days with meals.
bool meal_day(int n) { return n % 7 != 0 && n % 7 != 6 && n < kWeeks * 7; }

// Fills the tables for the given meal codes, then times the screen and the bare loop over the same
// weeks. The bare side writes to a table in its own folder, so the two outputs never mix.
void run_path(const fs::path& dir, const std::vector<std::string>& codes, bool combined) {
    const MealFolders folders = make_meal_folders(dir);
    const fs::path &base = folders.base, &work = folders.work, &tempx = folders.tempx,
                   &bare = folders.bare;
    auto& areas = xbase::WorkAreas::global();
    open_meal_path_tables(dir, codes);
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [&](xbase::Table& t) {
        for (int i = 0; i < kLines; ++i) {
            put_master_food(t, i);
        }
    });
    const int days = kWeeks * 7;
    // 130 days of 6 dishes make 780 rows for one code and 2,340 for three.
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](xbase::Table& t) {
        for (int n = 0; n < days; ++n)
            if (meal_day(n))
                for (const auto& c : codes)
                    for (int d = 1; d <= kDishes; ++d) put_dish(t, day_key(n), d, c);
    });
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22", [&](xbase::Table& t) {
        for (int n = 0; n < days; ++n)
            if (meal_day(n))
                for (const auto& c : codes)
                    for (int i = 0; i < kLines; ++i) {
                        put_cost_line(t, day_key(n), meal_food(i), i, c);
                        // These go onto the record put_cost_line has just made. Line i = 2 gets a
                        // unit price of 1002 and a price of 3.5 * 1002 = 3507.
                        t.replace("uprice", 1000.0 + i);
                        t.replace("price", (1.5 + i) * (1000.0 + i));
                    }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [&](xbase::Table& t) {
        for (int n = 0; n < days; ++n)
            if (meal_day(n)) put_meal_counts(t, day_key(n), codes, 10);
    });
    make_catalogue_table(work, Folder::work, "sfrep2");
    make_catalogue_table(bare, Folder::work, "sfrep2");
    datastore::make_catalogue_template(tempx, "sfrep21");

    auto& g = core::g();
    g.ldata(1) = "bench";
    // The start date is day 0 of the data, so the screen opens on the week the bare loop reads
    // first. It has to be set before lymdc2 is called.
    g.ymd(1) = "2003";
    g.ymd(2) = "03";
    g.ymd(3) = "02";
    core::ymdc().lymdc2();
    g.tdata(7) = combined ? std::string("111 @") : codes[0];
    // The folder settings are plain text, and the closing slash is added by hand because
    // path::string gives none here.
    g.tdir(1) = base.string() + "/";
    g.tdir(2) = work.string() + "/";
    g.tdir(3) = "sfdbf";
    g.tdir(4) = work.string() + "/";
    areas.use(work, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");

    double ours = 0;
    {
        ours = seconds([&] {
            mealreports::WeekPlanScreen s("bench.03/02 (Sun)", combined);
            // Opening the screen covers the first week, so 25 moves reach the 26th. close and the
            // screen's destruction fall inside the timing too.
            for (int w = 1; w < kWeeks; ++w) s.move_week(1);
            s.close(0, 0);
        });
    }
    // The same reads and the same writes, straight through the engine.
    double sink = 0;
    const double plain = seconds([&] {
        auto& plans = areas.get("sfdbf1");
        auto& costs = areas.get("sfdbf22");
        auto& counts = areas.get("sfdbf4a");
        // Opened directly and not through the work areas, where the name sfrep2 belongs to the
        // table the screen saves into.
        auto out = xbase::Table::open(bare / "sfrep2.dbf", xbase::OpenMode::shared);
        for (int w = 0; w < kWeeks; ++w) {
            for (int k = 0; k < 7; ++k) {
                const std::string d = day_key(w * 7 + k);
                for (xbase::Table* t : {&plans, &costs, &counts}) {
                    // The seek takes the date alone, so the walk passes through all meal codes of
                    // that day. On a weekend the seek misses and nothing is read.
                    for (bool hit = t->seek(d);
                         hit && !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == d;
                         t->skip(1))
                        sink += t->num(t == &plans   ? "man"
                                       : t == &costs ? "price"
                                                     : "stock") +
                                static_cast<double>(t->str("id2").size());
                }
            }
            // Each row is flushed by itself, and the 26 weeks come to 26 * 53 = 1,378 rows.
            for (int r = 0; r < 53; ++r) {
                out->append_blank();
                out->replace("fn", day_key(w * 7));
                for (const char* f : mealreports::day_fields) out->replace(f, "x");
                out->flush();
            }
        }
    });
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                combined ? "build and save 26 weeks, 3 meal times" : "build and save 26 weeks",
                ours, plain, plain > 0 ? ours / plain : 0.0);
    std::printf("%-44s %9u rows\n", "saved plan rows", areas.get("sfrep2").record_count());
    // Using the sum gives the reads a visible effect, so that they cannot be dropped as unused
    // work.
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    // The next path opens the same aliases from another folder, so none may stay open.
    areas.close_all();
}

void run_weekplan_bench(const fs::path& dir) {
    run_path(dir / "single", {"1111 "}, false);
    // The meal codes are five bytes wide with a closing blank.
    run_path(dir / "combined", {"1111 ", "1112 ", "1113 "}, true);
}

const bool added = add_bench("weekplan", run_weekplan_bench);

}  // namespace
}  // namespace bench
