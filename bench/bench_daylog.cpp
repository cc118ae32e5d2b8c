// The combined daily log: a term of 180 days on a combined path of three
// meal times with 40 cost lines each (120 a day), stepped day by day with
// "내일" from its first day, every day built and saved; then stepped again,
// every day loaded from its saved block and left unchanged (a day left as
// it was loaded is not written again). Beside it, the
// same rows read with the engine's seek and skip and the same sfrep3 blocks
// written straight through it.

#include <chrono>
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
#include "mealreports/daily_log33_screen.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int kDays = 180;
constexpr int kLines = 40;  // per meal time
constexpr int kDishes = 6;  // per meal time
constexpr int kBlock = 51;  // rows of a saved day: 10 header rows and the sheet

std::string day_key(int n) {
    using namespace std::chrono;
    return day_key_from(year{2003} / 3 / 3, n);
}

void run_daylog_bench(const fs::path& root) {
    const fs::path dir = root / "daylog";
    const MealFolders folders = make_meal_folders(dir);
    const fs::path &base = folders.base, &work = folders.work, &tempx = folders.tempx,
                   &bare = folders.bare;
    auto& areas = xbase::WorkAreas::global();
    const std::vector<std::string> codes{"1111 ", "1112 ", "1113 "};
    open_meal_path_tables(dir, codes);
    {
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);  // the nutrient columns
    }
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [&](xbase::Table& t) {
        for (int i = 0; i < kLines; ++i) {
            put_master_food(t, i);
            t.replace("loss", 5.0);
            t.replace("calorie", 100.0 + i);
            t.replace("protein", 3.0);
        }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](xbase::Table& t) {
        for (int n = 0; n < kDays; ++n)
            for (const auto& c : codes)
                for (int d = 1; d <= kDishes; ++d) put_dish(t, day_key(n), d, c);
    });
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22", [&](xbase::Table& t) {
        for (int n = 0; n < kDays; ++n)
            for (const auto& c : codes)
                for (int i = 0; i < kLines; ++i) put_cost_line(t, day_key(n), meal_food(i), i, c);
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [&](xbase::Table& t) {
        for (int n = 0; n < kDays; ++n) put_meal_counts(t, day_key(n), codes, 10);
    });
    make_catalogue_table(work, Folder::work, "sfrep3");
    make_catalogue_table(bare, Folder::work, "sfrep3");
    for (const char* name : {"sfrep31", "sfrep311", "sfrep312", "sfrep32"})
        datastore::make_catalogue_template(tempx, name);

    auto& g = core::g();
    g.ldata(1) = "bench";
    g.tymd(1) = day_key(0);
    g.tdata(7) = std::string("1110@");
    g.tdir(1) = base.string() + "/";
    g.tdir(2) = work.string() + "/";
    g.tdir(3) = "sfdbf";
    g.tdir(4) = work.string() + "/";

    auto term = [&] {
        g.tymd(1) = day_key(0);
        mealreports::DailyLog33Screen s("bench.03/03 (Mon)", "menu4230");
        for (int n = 1; n < kDays; ++n) s.move_day(1);
        s.close(0, 0);
    };
    const double built = seconds(term);
    const double loaded = seconds(term);

    // The same reads and the same block writes, straight through the engine.
    double sink = 0;
    auto out = xbase::Table::open(bare / "sfrep3.dbf", xbase::OpenMode::shared);
    out->set_order("r3");
    auto& plans = areas.get("sfdbf1");
    auto& costs = areas.get("sfdbf22");
    auto& counts = areas.get("sfdbf4a");
    auto& master = areas.get("sfdbf5");
    auto write_block = [&](const std::string& d) {
        const bool hit = out->seek(d);
        for (int r = 0; r < kBlock; ++r) {
            if (hit && !out->eof() && out->str("fn") == d) {
                for (const char* f : mealreports::log_field_names) out->replace(f, "x");
                out->flush();
                out->skip(1);
                continue;
            }
            out->append_blank();
            out->replace("fn", d);
            for (const char* f : mealreports::log_field_names) out->replace(f, "x");
            out->flush();
        }
    };
    const double plain_built = seconds([&] {
        for (int n = 0; n < kDays; ++n) {
            const std::string d = day_key(n);
            for (xbase::Table* t : {&plans, &costs, &counts}) {
                for (bool hit = t->seek(d);
                     hit && !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == d;
                     t->skip(1)) {
                    sink += t->num(t == &plans   ? "man"
                                   : t == &costs ? "mass"
                                                 : "stock") +
                            static_cast<double>(t->str("id2").size());
                    if (t == &costs && master.seek(t->str("foodstuffs") + t->str("std1") +
                                                   t->str("std2") + t->str("unit")))
                        sink += master.num("calorie");
                }
            }
            write_block(d);
        }
    });
    const double plain_loaded = seconds([&] {
        for (int n = 0; n < kDays; ++n) {
            const std::string d = day_key(n);
            for (bool hit = out->seek(d); hit && !out->eof() && out->str("fn") == d; out->skip(1))
                sink += static_cast<double>(out->str("aa").size());
            write_block(d);
        }
    });
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "daily log: 180 days built and saved", built, plain_built,
                plain_built > 0 ? built / plain_built : 0.0);
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "daily log: 180 saved days loaded, left as is", loaded, plain_loaded,
                plain_loaded > 0 ? loaded / plain_loaded : 0.0);
    std::printf("%-44s %9u rows\n", "saved log rows", areas.get("sfrep3").record_count());
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    areas.close_all();
}

const bool added = add_bench("daylog", run_daylog_bench);

}  // namespace
}  // namespace bench
