// The cost sheet window's opening and closing beside the same engine calls
// made without the window: the list order built (working list, layout,
// nutrition panel, the day's stock), then the day saved, its total stored,
// the meal use posted with the rest of the term rolled forward, and the cost
// list and meal counts published into the day-report and order folders.
//
// The day: 15 dishes of 10 lines over 80 foodstuffs, 250 persons; the
// foodstuff master 3,000 rows; the ledger the first day of a term of 180
// days of 2,000 items (150 carried rows, 20 receipts and 45 meal-use rows a
// day). Both common folders hold the cost lists (20 rows) and meal counts
// (10 rows) of 20 work paths over 200 days.

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_costsheet_day.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/olist.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costlist.h"
#include "planning/costsheet.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "planning/mealcount_copy.h"
#include "planning/mealuse.h"
#include "planning/ui/menu12.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

using term::item_key;
using term::put_date;
using term::put_key;

using costday::config;
using costday::date_key;
using costday::kCode;
using costday::meal_counts;
using costday::path_code;
constexpr int kPaths = 20;
constexpr int kCommonDays = 200;

void make_day(const fs::path& base, const fs::path& work, const std::string& day) {
    costday::make_day_tables(base, work, day, false);
    fill_catalogue_table(work, datastore::Folder::work, "sfdbf4a", "sfdbf4a",
                         [&](Table& c) { meal_counts(c, day, ""); });
}

// A common folder shared by the work paths: their cost lists and counts.
void make_common(const fs::path& folder) {
    using datastore::Folder;
    fill_catalogue_table(folder, Folder::work, "sfdbf22", "sfdbf22", [](Table& t) {
        for (int d = 0; d < kCommonDays; ++d)
            for (int p = 0; p < kPaths; ++p)
                for (int i = 0; i < 20; ++i) {
                    t.append_blank();
                    put_date(t, date_key(d));
                    put_key(t, item_key(i * 4));
                    t.replace("mass", 5.0);
                    t.replace("uprice", 1000.0);
                    t.replace("price", 5000.0);
                    t.replace("ssort", "5");
                    t.replace("id2", path_code(p));
                }
    });
    fill_catalogue_table(folder, Folder::work, "sfdbf4a", "sfdbf4a", [](Table& t) {
        for (int d = 0; d < kCommonDays; ++d)
            for (int p = 0; p < kPaths; ++p) meal_counts(t, date_key(d), path_code(p));
    });
}

void run_costsheet_screen_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    core::g().reset();
    core::g().clanguage = "local";
    NoDialogs none("costsheet_screen");
    platform::DialogService* before = platform::set_dialogs(&none);
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx";
    for (const auto& f : {base, work, tempx}) fs::create_directories(f);
    const std::string day = date_key(0);

    auto& areas = xbase::WorkAreas::global();
    Table& lc = costday::open_program_tables(dir);
    config(lc, "u@", "기준환경", "", "el22");
    config(lc, "e@", "회계기간", "", "2003");
    config(lc, "p@", "공통경로일지", "", "common1");
    config(lc, "p@", "공통경로발주", "", "order1");
    config(lc, "o ", "사전발주일자", kCode, "2");
    term::make_term(work, date_key, term::MasterDates::every_item);
    make_day(base, work, day);
    make_common(work / "common1" / "2003");
    make_common(work / "order1" / "2003");
    // The stock roll-forward also uses the stock window's work tables.
    costday::make_sheet_work_tables(tempx);

    auto& g = core::g();
    const std::string caption = costday::first_day_caption();

    // Through the window: opened by the registry's opener, released.
    auto screen_once = [&] {
        costday::hand_off(day);
        core::olist_mark("me12", 1);
        auto* sheet = planning::ui::open_menu12(caption, "menu1100");
        QApplication::processEvents();
        sheet->release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // The same engine calls on the same open tables.
    auto engine_once = [&] {
        planning::CostSheet sheet;
        sheet.ymd1 = day;
        sheet.id2 = kCode;
        sheet.basedata = "basedata\\";
        sheet.workdata = "workdata\\";
        sheet.caption = caption;
        planning::NutritionPanel panel;
        planning::open_worklist_tables(tempx, base);
        planning::open_list_order(sheet, panel);
        planning::save22(sheet, day);
        auto& counts = areas.get("sfdbf4a");
        planning::new41(planning::meal_use_sheet(sheet), planning::RollMode::full);
        for (const char* name : {"common1", "order1"}) {
            const std::string stored = std::string("workdata\\") + name + "\\2003\\";
            g.tdir(4) = stored;
            planning::save4a(counts, day, kCode);
            areas.close("sfdbf22");
            areas.use(platform::host_path(stored), "sfdbf22", "sfdbf22", xbase::OpenMode::shared,
                      "sfdbf22");
            planning::save22(
                sheet, std::string(name) == "order1" ? planning::order_date(day, kCode) : day);
            areas.close("sfdbf22");
            areas.use(work, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");
        }
    };

    // Once each before timing: the first opening builds the day.
    screen_once();
    engine_once();
    double screen = 1e9, engine = 1e9;
    for (int i = 0; i < 5; ++i) {
        screen = std::min(screen, seconds(screen_once));
        engine = std::min(engine, seconds(engine_once));
    }
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: at most 1.5)\n",
                "cost sheet window: open and close a day", screen, engine,
                engine > 0 ? screen / engine : 0.0);
    std::fflush(stdout);
    platform::set_dialogs(before);
    areas.close_all();
}

const bool added = add_bench("costsheet_screen", run_costsheet_screen_bench);

}  // namespace
}  // namespace bench
