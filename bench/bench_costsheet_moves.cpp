// The cost sheet stepped through a month: 22 "내일" presses from the first
// school day of February of the stock term, each closing the day (save,
// posting, the roll into the next ledger date only, the day-report and
// order publishes) and opening the next one (its lines and cost list built
// from the plan), beside the same engine calls made without the window in
// the same run. A mark on the stock master, which only a full roll
// rewrites, is checked after the presses: no move may run a full roll.
//
// The day: 15 dishes of 10 lines over 80 foodstuffs, 250 persons, planned
// on every day of the month; the foodstuff master 3,000 rows; the ledger a
// term of 180 calendar days of 2,000 items (150 carried rows, 20 receipts
// and 45 meal-use rows a day). Both common folders hold the cost lists and
// meal counts of 20 work paths over the term.

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_costsheet_day.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_commands.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

constexpr int kPresses = 22;
constexpr int kFirstDay = 33;  // Monday 3 February 2003, the month's first school day
constexpr int kPaths = 20;

// The day buttons count calendar days from 2003-01-01.
using term::calendar_day_key;

using costday::config;
using costday::meal_counts;
using costday::path_code;

// The plan of every day of the month and its meal counts; the dishes and
// their lines come from the shared cost-sheet day.
void make_month(const fs::path& base, const fs::path& work) {
    using datastore::Folder;
    costday::make_foodstuffs(base, false);
    costday::make_dishes_and_plan(base, work, calendar_day_key(kFirstDay));
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [](Table& p) {
        for (int d = kFirstDay; d <= kFirstDay + kPresses; ++d)
            for (int n = 0; n < costday::kDishes; ++n) {
                p.append_blank();
                term::put_date(p, calendar_day_key(d));
                char no[4];
                std::snprintf(no, sizeof no, "%2d", n + 1);
                p.replace("n", no);
                p.replace("menu", K("요리") + std::to_string(10 + n));
                p.replace("man", 250.0);
                p.replace("id2", costday::kCode);
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [](Table& c) {
        for (int d = kFirstDay; d <= kFirstDay + kPresses; ++d)
            meal_counts(c, calendar_day_key(d), "");
    });
    fill_catalogue_table(base, Folder::base, "sfdbf5s", "sfdbf5s");
    fill_catalogue_table(base, Folder::base, "sf<standard>5a", "sfel225a");
}

void make_common(const fs::path& folder) {
    using datastore::Folder;
    fill_catalogue_table(folder, Folder::work, "sfdbf22", "sfdbf22", [](Table& t) {
        for (int d = 0; d < term::kDays; ++d)
            for (int p = 1; p < kPaths; ++p)
                for (int i = 0; i < 20; ++i) {
                    t.append_blank();
                    term::put_date(t, calendar_day_key(d));
                    term::put_key(t, term::item_key(i * 4));
                    t.replace("mass", 5.0);
                    t.replace("uprice", 1000.0);
                    t.replace("price", 5000.0);
                    t.replace("ssort", "5");
                    t.replace("id2", path_code(p));
                }
    });
    fill_catalogue_table(folder, Folder::work, "sfdbf4a", "sfdbf4a", [](Table& t) {
        for (int d = 0; d < term::kDays; ++d)
            for (int p = 1; p < kPaths; ++p) meal_counts(t, calendar_day_key(d), path_code(p));
    });
}

// A full roll ends by rewriting the stock master from the term's last date;
// a bogus figure on an item in stock on that date tells whether one ran.
constexpr int kSentinelItem = (term::kDays - 1) * term::kShift + 10;
constexpr double kSentinel = 123456.789;
void set_sentinel() {
    Table& m = xbase::WorkAreas::global().get(planning::master_alias);
    m.go(static_cast<std::uint32_t>(kSentinelItem + 1));
    m.replace("stock", kSentinel);
}
bool sentinel_kept() {
    Table& m = xbase::WorkAreas::global().get(planning::master_alias);
    m.go(static_cast<std::uint32_t>(kSentinelItem + 1));
    return m.num("stock") == kSentinel;
}

void run_costsheet_moves_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    core::g().reset();
    core::g().clanguage = "local";
    NoDialogs none("costsheet_moves");
    platform::DialogService* before = platform::set_dialogs(&none);
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx";
    for (const auto& f : {base, work, tempx}) fs::create_directories(f);

    auto& areas = xbase::WorkAreas::global();
    Table& lc = costday::open_program_tables(dir);
    config(lc, "u@", "기준환경", "", "el22");
    config(lc, "e@", "회계기간", "", "2003");
    config(lc, "p@", "공통경로일지", "", "common1");
    config(lc, "p@", "공통경로발주", "", "order1");
    config(lc, "o ", "사전발주일자", costday::kCode, "2");
    term::make_term(work, calendar_day_key, term::MasterDates::every_item);
    make_month(base, work);
    make_common(work / "common1" / "2003");
    make_common(work / "order1" / "2003");
    costday::make_sheet_work_tables(tempx);
    planning::register_screens();

    auto& g = core::g();
    const std::string first = calendar_day_key(kFirstDay);
    const std::string caption = K("경비계산--학교.식당.1라인.중식.   02 / 03 (월)");
    // Each month starts on the first day with its lines and cost lists to
    // build again, as a month not yet costed has them.
    auto start_month = [&] {
        for (const char* t : {"sfdbf2", "sfdbf22"}) {
            areas.close(t);
            for (const char* ext : {".dbf", ".cdx"}) fs::remove(work / (std::string(t) + ext));
            make_catalogue_table(work, datastore::Folder::work, t);
        }
        g.tymd(1) = first;
        g.tymd(8) = core::week_of(2003, 2, 3)->digits;
        g.tdata(7) = std::string(costday::kCode);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        core::olist_mark("me12", 1);
    };
    int full_rolls = 0;

    // Through the window: the bar's "내일" pressed 22 times.
    auto screen_month = [&] {
        start_month();
        planning::ui::open_menu12(caption, "menu1100");
        QApplication::processEvents();
        set_sentinel();
        const double took = seconds([&] {
            for (int i = 1; i <= kPresses; ++i) {
                planning::ui::current_menu12()->bar_button(9)->click();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                auto* now = planning::ui::current_menu12();
                if (now == nullptr || now->run().sheet().ymd1 != calendar_day_key(kFirstDay + i)) {
                    std::fprintf(stderr, "costsheet_moves bench: press %d did not move\n", i);
                    std::exit(1);
                }
            }
        });
        if (!sentinel_kept()) ++full_rolls;
        planning::ui::current_menu12()->release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return took;
    };

    // The same engine calls without the window.
    auto engine_month = [&] {
        start_month();
        auto run = std::make_unique<planning::CostSheetRun>();
        run->open(caption, "menu1100");
        set_sentinel();
        const double took = seconds([&] {
            for (int i = 1; i <= kPresses; ++i) {
                planning::hand_over_day_move(*run, 1);
                const planning::Unload next = run->close(QPoint(0, 0));
                run = std::make_unique<planning::CostSheetRun>();
                run->open(next.caption, next.menu_code);
            }
        });
        if (!sentinel_kept()) ++full_rolls;
        run->close(QPoint(0, 0));
        return took;
    };

    // Once before timing: the first pass posts the sheet's own meal use
    // into the made term.
    screen_month();
    double screen = 1e9, engine = 1e9;
    for (int i = 0; i < 2; ++i) {
        engine = std::min(engine, engine_month());
        screen = std::min(screen, screen_month());
    }
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: at most 1.5)\n",
                "cost sheet: 22 next-day presses", screen, engine,
                engine > 0 ? screen / engine : 0.0);
    std::printf("%-44s %9d (aim: 0)\n", "  moves that rewrote the stock master", full_rolls);
    std::fflush(stdout);
    platform::set_dialogs(before);
    areas.close_all();
}

const bool added = add_bench("costsheet_moves", run_costsheet_moves_bench);

}  // namespace
}  // namespace bench
