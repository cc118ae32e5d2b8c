// The cost sheet's bar delete and restore in dish order: 50 pairs on one
// item of a day of 15 dishes of 10 lines (165 list rows), each edit followed
// by the row change, beside the same line and recipe writes made straight
// through the engine: the item's line and recipe line deleted and its issue
// lowered, then the dish's day lines written again in order with the item
// back in its place, its issue raised and, the recipe lacking it now, its
// recipe line appended (the restore's question answered OK). The pairs are also
// timed through the window's bar buttons, for information.
//
// Both sides end where they began (a pair puts the item back where it was);
// the day's lines are compared with the start afterwards, so that the two
// are known to have done the whole work.

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "basedata/foodstuff.h"
#include "basedata/recipe.h"
#include "bench_common.h"
#include "bench_costsheet_day.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "planning/row_edits.h"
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

using costday::date_key;
using costday::kCode;
using costday::kDishes;
using costday::kLines;

constexpr int kPairs = 50;
// The item edited: line 6 of dish 8, in the right half of the sheet.
constexpr int kDish = 7;
constexpr int kLine = 5;
constexpr int kItemNo = kDish * (kLines + 1) + 2 + kLine;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// The sheet row and half that show a working-list position.
std::pair<std::uint32_t, int> cell_of(int no) {
    Table& sheet = areas().get(planning::sheet_alias);
    for (std::uint32_t rec = 1; rec <= sheet.record_count(); ++rec) {
        sheet.go(rec);
        if (static_cast<int>(sheet.num("no1")) == no) return {rec, 1};
        if (static_cast<int>(sheet.num("no2")) == no) return {rec, 2};
    }
    return {0, 1};
}

// The day's lines dish by dish, each dish's in stored order, for the check
// that both sides ended where they began (a restored line is a new row, so
// the day's order across dishes moves).
std::vector<std::string> day_lines(const std::string& day) {
    Table& l = areas().get("sfdbf2");
    std::vector<std::string> out;
    for (std::uint32_t rec : core::rows_of_date(l, "sfdbf2", day)) {
        l.go(rec);
        out.push_back(l.str("menu") + basedata::key_of(l) + l.str("mass") + l.str("ssort"));
    }
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.compare(0, 20, b, 0, 20) < 0;
    });
    return out;
}

// One pair straight on the tables: the writes a delete and a restore make
// in the lines, the recipe lines and the stock list. The restore rewrites
// the dish's day lines in order with the item back in its place, and the
// recipe, which lacks the item after the delete, gains its line again (the
// question answered OK on the other side).
struct BarePair {
    std::string day, dish, recipe_alias;
    void run() const {
        Table& lines = areas().get("sfdbf2");
        Table& recipe = areas().get(recipe_alias);
        Table& stock = areas().get(planning::stock_list_table);
        // The dish's lines in stored order.
        std::vector<std::uint32_t> own;
        for (std::uint32_t rec : core::rows_of_date(lines, "sfdbf2", day)) {
            lines.go(rec);
            if (lines.str("menu") == dish) own.push_back(rec);
        }
        struct Line {
            std::string key, ssort;
            double mass, uprice, price;
        };
        std::vector<Line> seq;
        for (std::uint32_t rec : own) {
            lines.go(rec);
            seq.push_back({basedata::key_of(lines), lines.str("ssort"), lines.num("mass"),
                           lines.num("uprice"), lines.num("price")});
        }
        const Line item = seq[kLine];
        auto issue = [&](double delta) {
            core::use_order(stock, planning::stock_list_table);
            if (!stock.seek(item.key)) return;
            const double out = stock.num("output") + delta;
            core::put_num(stock, "output", out);
            core::put_num(stock, "outstock", stock.num("instock") + stock.num("input") - out);
        };
        // Delete: the line and the recipe line of the key.
        lines.go(own[kLine]);
        lines.remove();
        double umass = 0;
        for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
            recipe.go(rec);
            if (basedata::key_of(recipe) != item.key) continue;
            umass = recipe.num("umass");
            recipe.remove();
        }
        issue(-item.mass);
        // Restore: the remaining slots in order, the last one appended.
        std::vector<std::uint32_t> left;
        for (std::size_t k = 0; k < own.size(); ++k)
            if (k != static_cast<std::size_t>(kLine)) left.push_back(own[k]);
        issue(item.mass);
        for (std::size_t k = 0; k < seq.size(); ++k) {
            if (k < left.size()) {
                lines.go(left[k]);
            } else {
                lines.append_blank();
                lines.replace("yyyy", day.substr(0, 4));
                lines.replace("mm", day.substr(4, 2));
                lines.replace("dd", day.substr(6, 2));
                core::put_text(lines, "menu", dish);
            }
            core::put_key(lines, seq[k].key);
            core::put_num(lines, "mass", seq[k].mass);
            core::put_num(lines, "uprice", seq[k].uprice);
            core::put_num(lines, "price", seq[k].price);
            core::put_text(lines, "ssort", seq[k].ssort);
        }
        bool has = false;
        for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
            recipe.go(rec);
            has = has || basedata::key_of(recipe) == item.key;
        }
        if (!has) {
            recipe.append_blank();
            core::put_text(recipe, "menu", dish);
            core::put_key(recipe, item.key);
            core::put_text(recipe, "ssort", item.ssort);
            core::put_num(recipe, "umass", umass);
        }
    }
};

// Answers the restore's recipe question OK (the item's recipe line comes
// back, so that a pair ends where it began); anything else stops the run.
class RecipeYes : public NoDialogs {
public:
    RecipeYes() : NoDialogs("row_edits") {}
    platform::Answer message(const platform::MessageQuery& q) override {
        const std::string lead = planning::restore_recipe_question("", "");
        if (q.text.compare(0, lead.find('\n'), lead, 0, lead.find('\n')) == 0) {
            ++asked;
            return platform::Answer::ok;
        }
        return NoDialogs::message(q);
    }
    int asked = 0;
};

void run_row_edits_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    core::g().reset();
    core::g().clanguage = "local";
    RecipeYes yes;
    platform::DialogService* before = platform::set_dialogs(&yes);
    const fs::path base = dir / "basedata", work = dir / "workdata", tempx = dir / "tempx";
    for (const auto& f : {base, work, tempx}) fs::create_directories(f);
    const std::string day = date_key(0);

    costday::make_edit_day(dir, base, work, tempx, day, 4, false);

    auto hand_off = [&] { costday::hand_off(day); };
    const std::string caption = costday::first_day_caption();

    // The engine: the sheet's run without its window, the row change after
    // each edit as the window runs it.
    hand_off();
    auto run = std::make_unique<planning::CostSheetRun>();
    run->open(caption, "menu1100");
    planning::open_row_edit_tables();
    const std::vector<std::string> start = day_lines(day);
    const auto [sheet_row, half] = cell_of(kItemNo);
    if (sheet_row == 0) {
        std::fprintf(stderr, "row_edits bench: item %d not laid out\n", kItemNo);
        std::exit(1);
    }
    auto engine_pairs = [&](int n) {
        for (int i = 0; i < n; ++i) {
            planning::row_change(*run, sheet_row, half);
            planning::bar_delete(*run);
            planning::row_change(*run, run->rec1, half);
            planning::bar_restore(*run);
        }
        planning::row_change(*run, sheet_row, half);
    };
    engine_pairs(2);
    const double engine = seconds([&] { engine_pairs(kPairs); });
    const bool engine_same = day_lines(day) == start;
    const std::string dish = xbase::pad_bytes(K("요리") + std::to_string(10 + kDish), 20);

    // The bare writes on the same open tables.
    const BarePair bare_pair{day, dish, run->sheet().m123};
    const double bare = seconds([&] {
        for (int i = 0; i < kPairs; ++i) bare_pair.run();
    });
    const bool bare_same = day_lines(day) == start;
    run.reset();

    // Through the window's bar buttons.
    hand_off();
    core::olist_mark("me12", 1);
    auto* sheet = planning::ui::open_menu12(caption, "menu1100");
    QApplication::processEvents();
    QTableView* grid = sheet->cost_grid();
    grid->setCurrentIndex(grid->model()->index(static_cast<int>(sheet_row) - 1, half == 1 ? 2 : 9));
    auto window_pairs = [&](int n) {
        for (int i = 0; i < n; ++i) {
            sheet->bar_button(4)->click();
            sheet->bar_button(5)->click();
        }
    };
    window_pairs(2);
    const double window = seconds([&] { window_pairs(kPairs); });
    const bool window_same = day_lines(day) == start;
    sheet->release();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (!engine_same || !bare_same || !window_same)
        std::fprintf(stderr, "row_edits bench: a side did not end where it began (%d %d %d)\n",
                     engine_same, bare_same, window_same);
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: at most 2)\n",
                "dish order: 50 bar delete+restore pairs", engine, bare,
                bare > 0 ? engine / bare : 0.0);
    std::printf("  (through the window's buttons: %.4f s, %.2f times the engine;"
                " the recipe question answered %d times)\n",
                window, engine > 0 ? window / engine : 0.0, yes.asked);
    std::fflush(stdout);
    platform::set_dialogs(before);
    areas().close_all();
}

const bool added = add_bench("row_edits", run_row_edits_bench);

}  // namespace
}  // namespace bench
