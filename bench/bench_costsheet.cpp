// The cost sheet's data for one day: the lines from the plan, the day cost
// list, the working list and its two-column layout, the nutrition panel and
// the day's stock (carry, post, stock list), beside the bare engine work of
// one keyed seek on the foodstuff master per line and per item with the same
// rows appended straight (lines, cost rows, totals, working list, sheet and
// meal use). Then the roll-forward from the first day of the
// term in the next-day mode beside the full one.
//
// The day: 15 dishes of 10 lines over 80 foodstuffs, 250 persons each; the
// foodstuff master 3,000 rows; the ledger a term of 180 days of 2,000 items
// (150 carried rows, 20 receipts, 45 meal-use rows of three work paths a
// day, each carried row the day before's closing stock).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_costsheet_day.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costlist.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "planning/mealuse.h"
#include "planning/nutrition_panel.h"
#include "planning/worklist.h"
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

using term::item_key;
using term::put_date;
using term::put_key;

using costday::date_key;
using costday::kCode;
using costday::kDayItems;
using costday::kDishes;
using costday::kLines;

// The foodstuff master, the recipes, the intakes and the day's plan and counts.
void make_day(const fs::path& base, const fs::path& work, const std::string& day) {
    using datastore::Folder;
    costday::make_foodstuffs(base, true);
    costday::make_dishes_and_plan(base, work, day);
    fill_catalogue_table(base, Folder::base, "sfdbf5s", "sfdbf5s");
    // The third argument names the catalogue layout, the fourth the file to write. With el22 in
    // the place of <standard>, sf<standard>5a becomes sfel225a, so this name must change together
    // with the modelid set in run_costsheet_bench.
    fill_catalogue_table(base, Folder::base, "sf<standard>5a", "sfel225a", [](Table& i) {
        for (auto [name, cal] : {std::pair{"1 학년", 560.0}, {"2 학년", 600.0}}) {
            i.append_blank();
            i.replace("foodstuffs", K(name));
            i.replace("calorie", cal);
            i.replace("protein", 15.0);
        }
    });
    // No fill function is passed for these two: the day's lines and its cost rows are left to the
    // planning steps, whose untimed first run appends them.
    fill_catalogue_table(work, Folder::work, "sfdbf2", "sfdbf2");
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22");
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [&](Table& c) {
        // The group names repeat those of the intake table above, so keep the two lists alike. The
        // counts add up to the day's persons: 130 + 120 = 250.
        for (auto [name, std1, count] :
             {std::tuple{"1 학년", "1+", 130.0}, {"2 학년", "2+", 120.0}}) {
            c.append_blank();
            put_date(c, day);
            c.replace("foodstuffs", K(name));
            c.replace("std1", std1);
            c.replace("ssort", "9");
            c.replace("stock", count);
        }
    });
}

// Makes the tables, opens them as work areas, runs the six planning steps once untimed, then times
// them in turn with bare_once, and last times new41. The order matters: a table has to exist
// before areas.use opens it, the sheet's fields have to be set before the panel and meal-use
// sheets are derived from it, and the roll-forward comes last because it works on the ledger that
// the day's posting has changed.
void run_costsheet_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    core::g().clanguage = "local";
    NoDialogs none("costsheet");
    platform::DialogService* before = platform::set_dialogs(&none);
    // The planning code is later given "basedata\\" and "workdata\\" as text, relative to the
    // program folder set above, while the bench opens tables through these paths. Both must name
    // the same folders, or the steps would look for tables where none were made.
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx",
                   bare_dir = dir / "bare";
    for (const auto& f : {base, work, tempx, bare_dir}) fs::create_directories(f);
    const std::string day = date_key(0);  // the first day of the term

    auto& areas = xbase::WorkAreas::global();
    make_catalogue_table(dir, datastore::Folder::program, "ldefine");
    make_catalogue_table(dir, datastore::Folder::program, "lconfig");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    auto& lc = areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    datastore::SetupContext ctx;
    datastore::sfdo52(ctx);
    // This row carries the el22 that also stands in the name of the intake table made by make_day.
    lc.append_blank();
    lc.replace("id1", "u@");
    lc.replace("device", K("기준환경"));
    lc.replace("modelid", "el22");
    term::make_term(work, date_key, term::MasterDates::every_item);
    make_day(base, work, day);
    for (const char* t : {"sfdbf23", "sfdbf24", "sfdbf25", "sfdbf27", "sfdbf42", "sfdbf43",
                          "sfdbf44", "sfdbf4c", "sfdbf4c1"})
        datastore::make_catalogue_template(tempx, t);
    // The bare side gets the same layouts in a folder of its own, so its rows never mix with those
    // the planning steps write. The file names differ from the layout names, but the tags keep the
    // layout's: lines is opened below in the order sfdbf2.
    fill_catalogue_table(bare_dir, datastore::Folder::work, "sfdbf2", "lines");
    fill_catalogue_table(bare_dir, datastore::Folder::work, "sfdbf22", "costs");
    fill_catalogue_table(bare_dir, datastore::Folder::work, "sfdbf4", "uses");
    for (const char* t : {"sfdbf23", "sfdbf24", "sfdbf25"})
        datastore::make_catalogue_template(bare_dir, t);

    const auto sh = xbase::OpenMode::shared, ex = xbase::OpenMode::exclusive;
    for (const char* t : {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4a"}) areas.use(work, t, t, sh, t);
    areas.use(base, "sfdbf3", "sfdbf3", sh, "sfdbf3");
    areas.use(base, "sfdbf9", "sfdbf9", sh, "sfdbf9");
    areas.use(base, "sfdbf5", "sfdbf5", sh, "sfdbf5");
    areas.use(tempx, "sfdbf27", "sfdbf27", ex);
    planning::open_ledger("workdata\\", planning::StockKind::food);
    planning::open_work_tables(tempx);
    planning::open_worklist_tables(tempx, base);
    // Aliases with their own prefix keep these apart from the planning tables, as sfdbf23, sfdbf24
    // and sfdbf25 exist in both folders. The references are captured by bare_once and must not be
    // used after close_all.
    auto& bare_lines = areas.use(bare_dir, "lines", "bare_lines", ex, "sfdbf2");
    auto& bare_costs = areas.use(bare_dir, "costs", "bare_costs", ex, "sfdbf22");
    auto& bare_uses = areas.use(bare_dir, "uses", "bare_uses", ex, "sfdbf4");
    auto& bare_totals = areas.use(bare_dir, "sfdbf23", "bare_totals", ex, "sfdbf23");
    auto& bare_list = areas.use(bare_dir, "sfdbf24", "bare_list", ex, "sfdbf24");
    auto& bare_sheet = areas.use(bare_dir, "sfdbf25", "bare_sheet", ex);

    planning::CostSheet sheet;
    sheet.ymd1 = day;
    sheet.id2 = kCode;
    sheet.list_order = 1;
    sheet.basedata = "basedata\\";
    sheet.workdata = "workdata\\";
    planning::NutritionPanel panel;
    // Both are derived once, after the sheet's fields are filled in, so the conversion is not part
    // of any step's time.
    const planning::PanelSheet ps = planning::panel_sheet(sheet);
    const planning::MealUseSheet ms = planning::meal_use_sheet(sheet);

    struct Step {
        const char* what;
        std::function<void()> run;
        // Starts far above any real time, so that the first measured run replaces it in std::min.
        double best = 1e9;
    };
    // The array order is the running order, in the untimed round and the timed ones alike. The
    // lambdas hold sheet, panel, ps and ms by reference, so all rounds work on the same objects.
    Step steps[] = {
        {"  new2   lines from the plan", [&] { planning::new2(sheet); }},
        {"  new22  day cost list", [&] { planning::new22(sheet, day); }},
        {"  new23  working list", [&] { planning::new23(sheet); }},
        {"  new24  two-column layout", [&] { planning::new24(sheet); }},
        {"  new27  nutrition panel", [&] { planning::new27(ps, panel); }},
        {"  new42  carry, post, stock list", [&] { planning::new42(ms); }},
    };
    // The rows the bare run appends: the day's lines and its items.
    std::vector<std::string> line_keys, item_keys;
    for (int d = 0; d < kDishes; ++d)
        for (int j = 0; j < kLines; ++j)
            line_keys.push_back(item_key((d * kLines + j) % kDayItems));
    for (int i = 0; i < kDayItems; ++i) item_keys.push_back(item_key(i));
    auto& t5 = areas.get("sfdbf5");
    // Does 150 + 80 = 230 seeks on the master and appends 150 lines, 80 rows each of costs,
    // totals, working list and uses, and 40 sheet rows. Masses are constants, since the sums from
    // the plan are not part of the bare work. Emptying the tables first keeps the row count equal
    // from run to run; that and the flush at the end are inside the measured time.
    auto bare_once = [&] {
        for (Table* t :
             {&bare_lines, &bare_costs, &bare_uses, &bare_totals, &bare_list, &bare_sheet})
            t->zap();
        // The planning steps use this same work area and may leave it in another order; the seeks
        // below need the foodstuff key.
        t5.set_order("sfdbf5");
        const std::string menu = K("요리10");
        for (const std::string& key : line_keys) {
            t5.seek(key);
            bare_lines.append_blank();
            put_date(bare_lines, day);
            bare_lines.replace("menu", menu);
            put_key(bare_lines, key);
            bare_lines.replace("mass", 5.0);
            bare_lines.replace("uprice", t5.num("uprice"));
            bare_lines.replace("price", 5.0 * t5.num("uprice"));
        }
        for (const std::string& key : item_keys) {
            t5.seek(key);
            bare_costs.append_blank();
            put_date(bare_costs, day);
            put_key(bare_costs, key);
            bare_costs.replace("fss", t5.str("fss"));
            bare_costs.replace("mass", 9.0);
            bare_costs.replace("uprice", t5.num("uprice"));
            bare_costs.replace("price", 9.0 * t5.num("uprice"));
            bare_costs.replace("ssort", "5");
            for (Table* t : {&bare_totals, &bare_list}) {
                t->append_blank();
                put_key(*t, key);
                t->replace("fss", t5.str("fss"));
                t->replace("mass", 9.0);
                t->replace("uprice", t5.num("uprice"));
                t->replace("price", 9.0 * t5.num("uprice"));
            }
            bare_list.replace("no", planning::position_text(static_cast<int>(bare_list.recno())));
            // The sheet has two columns, so two list rows share one sheet row. Only odd record
            // numbers append: 1, 3, up to 79, which makes 40 rows for 80 items. This relies on the
            // list having been emptied, so that numbering starts at 1.
            if (bare_list.recno() % 2) {
                bare_sheet.append_blank();
                bare_sheet.replace("fss1", t5.str("fss"));
                bare_sheet.replace("mass1", 9.0);
                bare_sheet.replace("no1", static_cast<double>(bare_list.recno()));
            }
            bare_uses.append_blank();
            put_date(bare_uses, day);
            put_key(bare_uses, key);
            bare_uses.replace("output", 9.0);
            bare_uses.replace("smemo", K("급식"));
            bare_uses.replace("id2", kCode);
        }
        for (Table* t :
             {&bare_lines, &bare_costs, &bare_uses, &bare_totals, &bare_list, &bare_sheet})
            t->flush();
    };

    // Once before timing: the first run appends what later runs rewrite.
    for (Step& p : steps) p.run();
    const int runs = 15;
    double whole = 1e9, bare = 1e9;
    // Each round times both sides, so a slow spell of the machine tends to hit both. The minima
    // are taken separately: if two steps took 3 + 5 and then 4 + 3, whole would be 7 but their
    // bests 3 and 3. The step figures may thus add up to less than the whole.
    for (int i = 0; i < runs; ++i) {
        whole = std::min(whole, seconds([&] {
                             for (Step& p : steps) p.best = std::min(p.best, seconds(p.run));
                         }));
        bare = std::min(bare, seconds(bare_once));
    }
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: at most 2)\n",
                "cost sheet day: 150 lines, 80 items", whole, bare, bare > 0 ? whole / bare : 0.0);
    for (const Step& p : steps) std::printf("%-44s %9.4f s\n", p.what, p.best);
    // Shows that the steps produced something: the times alone would not reveal a run that left
    // the working list empty.
    std::printf("%-44s %9s   total %s, %u working-list rows\n", "  check", "", sheet.text3.c_str(),
                areas.get(planning::worklist_alias).record_count());

    // The roll-forward from the first day of the term: once in full to
    // settle the ledger after the day's posting, then each mode timed.
    auto roll = [&](planning::RollMode mode) {
        return seconds([&] { planning::new41(ms, mode); });
    };
    roll(planning::RollMode::full);
    double full = 1e9, next = 1e9, post = 1e9;
    for (int i = 0; i < 3; ++i) full = std::min(full, roll(planning::RollMode::full));
    // The aim is a ratio to the full roll: if full took 2.0 s, nextdate should stay under 0.2 s.
    for (int i = 0; i < 5; ++i) next = std::min(next, roll(planning::RollMode::nextdate));
    // Timed in runs of its own, not inside nextdate, so next minus post only approximates the cost
    // of carrying the stock forward.
    for (int i = 0; i < 5; ++i) post = std::min(post, roll(planning::RollMode::beforedate));
    std::printf("%-44s %9.4f s   full  %9.4f s   ratio %6.3f (aim: under 0.1)\n",
                "new41 nextdate from the first day of 180", next, full,
                full > 0 ? next / full : 0.0);
    std::printf("%-44s %9.4f s\n", "  of which posting and summing the day", post);
    std::fflush(stdout);
    // The dialog service in force is the local object none, so the earlier one has to be put back
    // before this function returns and none is destroyed.
    platform::set_dialogs(before);
    areas.close_all();
}

// Initialising this constant is what registers the bench under its name; nothing else here calls
// run_costsheet_bench.
const bool added = add_bench("costsheet", run_costsheet_bench);

}  // namespace
}  // namespace bench
