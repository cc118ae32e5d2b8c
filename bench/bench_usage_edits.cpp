// The cost sheet's usage edits: 50 uses typed into the usage row of one dish
// for a foodstuff two dishes use, in the list order "가나다순", on a day of 15
// dishes of 10 lines (80 foodstuffs), beside the same row writes made
// straight on the tables with the record numbers known: the usage row, the
// stock-list row, the dish's line and recipe line, the item in the working
// list and the sheet, the day cost row, then the same nutrition panel
// rebuild and item row.
//
// Both sides run the same values; the state each leaves is compared, with
// the item set back to its start in between, so that the bare side is known
// to have done the whole work.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basedata/recipe.h"
#include "bench_common.h"
#include "bench_costsheet_day.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "planning/usage_grid.h"
#include "planning/worklist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

using costday::date_key;
using costday::kCode;

// The report line spells out "50 usage edits" as plain text, so a new value here needs that text
// changed too.
constexpr int kEdits = 50;
// Item 3 is line 4 of dish 1 and of dish 9.
constexpr int kItem = 3;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// The use typed by edit i.
double use_of(int i) { return 2.0 + (i % 5) * 0.5; }

// What an edit leaves, for the comparison of the two sides.
struct Where {
    // Record numbers start at 1, so 0 stands for a row not yet found; the searches below test for
    // it, and no edit runs while one is still 0. half is 1 or 2 and picks the numbered columns of
    // a sheet row, such as mass1 or mass2.
    std::uint32_t usage = 0, stock = 0, line = 0, recipe = 0, work = 0, sheet = 0, cost = 0;
    int half = 1;
};
// Joins the field texts of the seven written rows and the sheet's total text into one string, so
// the two sides are compared as stored, not as doubles. Reading moves the record pointer of these
// tables, so callers must not rely on their place afterwards.
std::string state_of(const Where& w, const planning::CostSheetRun& run) {
    auto at = [](std::string_view alias, std::uint32_t rec) -> Table& {
        Table& t = areas().get(alias);
        t.go(rec);
        return t;
    };
    const std::string side = w.half == 2 ? "2" : "1";
    return at(planning::usage_alias, w.usage).str("umass") +
           at(planning::usage_alias, w.usage).str("mass") +
           at(planning::stock_list_table, w.stock).str("output") +
           at(planning::stock_list_table, w.stock).str("outstock") +
           at("sfdbf2", w.line).str("mass") + at("sfdbf2", w.line).str("price") +
           at(run.sheet().m123, w.recipe).str("umass") +
           at(planning::worklist_alias, w.work).str("mass") +
           at(planning::worklist_alias, w.work).str("price") +
           at(planning::sheet_alias, w.sheet).str("mass" + side) +
           at(planning::sheet_alias, w.sheet).str("price" + side) +
           at("sfdbf22", w.cost).str("mass") + at("sfdbf22", w.cost).str("price") +
           run.sheet().text3;
}

void run_usage_edits_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    core::g().clanguage = "local";
    NoDialogs none("usage_edits");
    platform::DialogService* before = platform::set_dialogs(&none);
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx";
    for (const auto& f : {base, work, tempx}) fs::create_directories(f);
    const std::string day = date_key(0);

    costday::make_edit_day(dir, base, work, tempx, day, 1, true);

    costday::hand_off(day);
    const std::string caption = costday::first_day_caption();

    // Held by pointer so that the run can be destroyed at a chosen point, before the dialogs are
    // restored and the tables closed.
    auto run = std::make_unique<planning::CostSheetRun>();
    run->open(caption, "menu1100");
    const std::string key = term::item_key(kItem);

    // The item's cell, its row change, and the records an edit writes.
    Where w;
    {
        Table& t25 = areas().get(planning::sheet_alias);
        Table& list = areas().get(planning::worklist_alias);
        // Looks through the sheet for the cell that holds the item. The break further down leaves
        // just the loop over the two halves; the test of w.sheet in this condition is what ends
        // the outer loop.
        for (std::uint32_t rec = 1; rec <= t25.record_count() && w.sheet == 0; ++rec) {
            t25.go(rec);
            for (int half : {1, 2}) {
                // A number of 0 or less marks a half without an item. Otherwise the number is a
                // position in the working list, and the key stored there decides whether it is the
                // wanted foodstuff.
                const int no = static_cast<int>(t25.num(half == 1 ? "no1" : "no2"));
                if (no > 0 && planning::seek_position(list, no) &&
                    planning::stored_key(list) == key) {
                    w.sheet = rec;
                    w.half = half;
                    // Valid because the successful seek_position has left the list on the item.
                    w.work = list.recno();
                    break;
                }
                // The second half must be read from this same row, wherever the search has left
                // the record pointers.
                t25.go(rec);
            }
        }
    }
    if (w.sheet == 0) {
        std::fprintf(stderr, "usage_edits bench: item %d not laid out\n", kItem);
        std::exit(1);
    }
    // The usage rows belong to the chosen cell, so this has to come before usage_rows is read.
    planning::row_change(*run, w.sheet, w.half);
    const auto rows = planning::usage_rows();
    if (rows.size() < 3 || rows[0].filler() || rows[1].filler()) {
        std::fprintf(stderr, "usage_edits bench: the item is not used by two dishes\n");
        std::exit(1);
    }
    // The first usage row is the one edited. Its servings turn a typed use into an amount per
    // 1,000 servings' share, and its starting mass is what is put back between the timings.
    w.usage = rows[0].recno;
    const std::string dish = rows[0].menu;
    const double servings = rows[0].man;
    const double start_use = rows[0].mass;
    {
        Table& stock = areas().get(planning::stock_list_table);
        // The search is by foodstuff key, so the matching order must be active first.
        core::use_order(stock, planning::stock_list_table);
        stock.seek(key);
        w.stock = stock.recno();
        Table& lines = areas().get("sfdbf2");
        for (std::uint32_t rec : core::rows_of_date(lines, "sfdbf2", day)) {
            lines.go(rec);
            // Two dishes use the item on the same day, so the key alone could pick the other
            // dish's line; the dish name has to match as well.
            if (planning::stored_key(lines) == key && lines.str("menu") == dish) {
                w.line = rec;
                break;
            }
        }
        Table& recipe = areas().get(run->sheet().m123);
        for (std::uint32_t rec : basedata::dish_lines(recipe, xbase::rtrim(dish))) {
            recipe.go(rec);
            if (planning::stored_key(recipe) == key) {
                w.recipe = rec;
                break;
            }
        }
        // The day cost table is matched on day and foodstuff without a dish, as its row carries
        // the item's whole amount.
        Table& t22 = areas().get("sfdbf22");
        for (std::uint32_t rec : core::rows_of_date(t22, "sfdbf22", day)) {
            t22.go(rec);
            if (planning::stored_key(t22) == key) {
                w.cost = rec;
                break;
            }
        }
    }
    if (w.stock == 0 || w.line == 0 || w.recipe == 0 || w.cost == 0) {
        std::fprintf(stderr, "usage_edits bench: a row of the item is missing\n");
        std::exit(1);
    }

    auto engine_edits = [&] {
        // The typed uses run 2.0, 2.5, 3.0, 3.5, 4.0 and repeat. Edit 49 types 2.0 + 4 * 0.5 =
        // 4.0, so both sides should finish with that value.
        for (int i = 0; i < kEdits; ++i)
            planning::usage_edit(*run, w.usage, planning::UsageColumn::use, use_of(i));
    };

    // The same writes on the records found above.
    auto bare_edits = [&] {
        Table& usage = areas().get(planning::usage_alias);
        Table& stock = areas().get(planning::stock_list_table);
        Table& lines = areas().get("sfdbf2");
        Table& recipe = areas().get(run->sheet().m123);
        Table& list = areas().get(planning::worklist_alias);
        Table& t25 = areas().get(planning::sheet_alias);
        Table& t22 = areas().get("sfdbf22");
        const std::string side = w.half == 2 ? "2" : "1";
        for (int i = 0; i < kEdits; ++i) {
            const double use = planning::stored_value(use_of(i), 3);
            // For example, a use of 2.5 over 100 servings gives 1000 * 2.5 / 100 = 25. The same
            // figure goes to the usage row and the recipe line.
            const double umass = planning::stored_value(1000.0 * use / servings, 3);
            usage.go(w.usage);
            core::put_num(usage, "umass", umass);
            core::put_num(usage, "mass", use);
            // Summed after the edited row is written, so the new use is counted. With 2.5 typed
            // here and 3.0 in the other dish, the item's total is 5.5.
            double total = 0;
            for (std::uint32_t rec = 1; rec <= usage.record_count(); ++rec) {
                usage.go(rec);
                total += usage.num("mass");
            }
            total = planning::stored_value(total, 3);
            stock.go(w.stock);
            core::put_num(stock, "output", total);
            core::put_num(
                stock, "outstock",
                planning::stored_value(stock.num("instock") + stock.num("input") - total, 3));
            lines.go(w.line);
            core::put_num(lines, "mass", use);
            // The dish's line is priced from its own use, while the list, the sheet and the day
            // cost row take the amount of the item's total.
            core::put_num(lines, "price", planning::stored_value(use * lines.num("uprice"), 2));
            recipe.go(w.recipe);
            core::put_num(recipe, "umass", umass);
            list.go(w.work);
            const double amount = planning::stored_value(list.num("uprice") * total, 2);
            core::put_num(list, "mass", total);
            core::put_num(list, "price", amount);
            // The list's price must already be written, or this sum would carry the amount of the
            // edit before. The loop also moves the list off the item.
            double sum = 0;
            for (std::uint32_t rec = 1; rec <= list.record_count(); ++rec) {
                list.go(rec);
                sum += list.num("price");
            }
            run->sheet().text3 = planning::total_text(sum);
            t25.go(w.sheet);
            core::put_num(t25, "mass" + side, total);
            core::put_num(t25, "price" + side, amount);
            t22.go(w.cost);
            core::put_num(t22, "mass", total);
            core::put_num(t22, "price", amount);
            planning::new27(run->panel_sheet(), run->panel());
            // Makes the item current again after the sum above has walked the list.
            list.go(w.work);
            planning::new29(run->panel(), key, total);
        }
    };

    engine_edits();  // once before timing
    double engine = 1e9, bare = 1e9;
    std::string engine_state, bare_state;
    // Three rounds are run and the fastest of each side is kept. The resets stand outside the
    // timed calls. Without the second one, the bare side would start from the engine's finished
    // rows, and a write it left out would go unnoticed.
    for (int round = 0; round < 3; ++round) {
        planning::usage_edit(*run, w.usage, planning::UsageColumn::use, start_use);
        engine = std::min(engine, seconds(engine_edits));
        engine_state = state_of(w, *run);
        planning::usage_edit(*run, w.usage, planning::UsageColumn::use, start_use);
        bare = std::min(bare, seconds(bare_edits));
        bare_state = state_of(w, *run);
    }
    // Compares the states of the last round. A difference is reported on stderr, but the timings
    // are still printed.
    if (engine_state != bare_state)
        std::fprintf(stderr, "usage_edits bench: the two sides left different rows\n  %s\n  %s\n",
                     engine_state.c_str(), bare_state.c_str());
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: at most 2)\n",
                "cost sheet: 50 usage edits", engine, bare, bare > 0 ? engine / bare : 0.0);
    std::fflush(stdout);
    // The run goes first, while its tables are still open and the quiet dialogs still installed.
    run.reset();
    platform::set_dialogs(before);
    areas().close_all();
}

// Initialising this constant is what registers the benchmark at program start; no other call is
// needed.
const bool added = add_bench("usage_edits", run_usage_edits_bench);

}  // namespace
}  // namespace bench
