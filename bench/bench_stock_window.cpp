// The stock in/out window moved through a month: 22 "내일" presses in the food
// mode from the first day of a 180-day term, each a closing roll through
// every later day and the opening of the next day, beside 22 bare reads of
// the same later rows (seek and skip, and the master) in the same run; the
// best of three such months.
//
// The term: 180 calendar days of 2,000 items; a day holds 150 carried rows,
// 20 receipts and 45 meal-use rows of three work paths (38,700 rows), the
// master 2,000 rows, balanced day by day so that each roll reads every later
// row and writes only what it must.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "planning/ledger.h"
#include "planning/stock_window.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPresses = 22;

// Calendar days from 2003-01-01, as the window's day moves count them.
using term::calendar_day_key;

void run_month(const fs::path& dir) {
    using datastore::Folder;
    const fs::path work = dir / "workdata", base = dir / "basedata", tempx = dir / "tempx";
    for (const auto& f : {work, base, tempx}) fs::create_directories(f);
    platform::set_program_folder(dir);
    for (const char* t :
         {"sfdbf42", "sfdbf43", "sfdbf44", "sfdbf4c", "sfdbf4c1", "sfrep4", "sfrep14", "sfrep141"})
        datastore::make_catalogue_template(tempx, t);
    for (const char* t : {"lconfig", "ldefine", "olist"})
        make_catalogue_table(dir, Folder::program, t);
    make_catalogue_table(work, Folder::work, "sfdbf22");
    make_catalogue_table(base, Folder::base, "sfdbf5");
    term::make_term(work, calendar_day_key, term::MasterDates::every_item);

    auto& areas = xbase::WorkAreas::global();
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "olist");
    auto& g = core::g();
    g.tymd(1) = calendar_day_key(0);
    g.tymd(8) = std::string("14");
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = "basedata\\";
    g.tdir(2) = "workdata\\";

    planning::StockWindowSet w;
    w.open(xbase::to_cp949("식품입출--학교.식당.1라인.중식.01 / 01 (수)"), "menu3100");
    // The first roll from the made term rewrites the carried rows' codes
    // once; it is not what a press costs afterwards.
    w.day_move(1);
    w.day_move(-1);

    // The best of three months, the machine being shared: each month is 22
    // presses from the first day (timed, each beside its bare read), then
    // 22 "어제" presses back to the first day (not timed).
    double presses = 1e9, bare = 1e9, sink = 0;
    for (int run = 0; run < 3; ++run) {
        double p = 0, b = 0;
        for (int i = 0; i < kPresses; ++i) {
            const std::string from = w.ymd1;
            p += seconds([&] { w.day_move(1); });
            b += seconds([&] {
                xbase::WorkAreas::global()
                    .get(planning::ledger_alias)
                    .set_order(planning::ledger_alias);
                sink += term::bare_read(from);
            });
        }
        presses = std::min(presses, p);
        bare = std::min(bare, b);
        if (run < 2)
            for (int i = 0; i < kPresses; ++i) w.day_move(-1);
    }
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 4)\n",
                "22 \"tomorrow\" presses over 180 days", presses, bare,
                bare > 0 ? presses / bare : 0.0);
    std::printf("%-44s %9s\n", "day shown after the presses", w.ymd1.c_str());
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    w.close();
    areas.close_all();
}

const bool added = add_bench("stock_window", run_month);

}  // namespace
}  // namespace bench
