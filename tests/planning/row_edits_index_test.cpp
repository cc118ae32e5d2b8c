// The cost sheet's row edits on the fixture's day: the bar's delete, restore
// and insert in list order 1 (the working list alone) and in dish order (the
// lines, the recipe lines and the issue), the per-dish delete, restore and
// add with their hand-over to the mass edit, the paste's short name, and on
// the window the bar buttons and the plan maker from the dish box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "core/day_key.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/costsheet_fixture.h"
#include "planning/costsheet_order.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/row_edits.h"
#include "planning/ui/menu12.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"

namespace {

using costsheetfixture::caption_utf8;
using costsheetfixture::rebuild_question;
using costsheetfixture::Rows;
using costsheetfixture::trimmed;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using planning::BarEdit;
using planning::PerDish;
using xbase::K;

class RowEditDay : public costsheetfixture::CostSheetDay {
protected:
    // ---- The sheet without its window

    planning::CostSheetRun& open_run(int order) {
        CostSheetDay::open_run(order);
        planning::open_row_edit_tables();
        return *run_;
    }
    planning::CostSheetRun& run() { return *run_; }

    // Makes the nth item named so (a dish heading by its dish name) current
    // through the row change.
    void select(const std::string& name, int nth = 1) {
        auto& work = t(planning::worklist_alias);
        core::use_order(work, "sfdbf24");
        int no = 0;
        for (work.go_top(); !work.eof() && no == 0; work.skip(1))
            if (shown_name(work) == name && --nth == 0)
                no = static_cast<int>(xbase::parse_val(work.str("no")));
        ASSERT_GT(no, 0) << name;
        select_no(no);
    }
    void select_no(int no) {
        auto& sheet = t(planning::sheet_alias);
        for (std::uint32_t rec = 1; rec <= sheet.record_count(); ++rec) {
            sheet.go(rec);
            for (int half : {1, 2})
                if (static_cast<int>(sheet.num(half == 1 ? "no1" : "no2")) == no) {
                    planning::row_change(run(), rec, half);
                    return;
                }
        }
        FAIL() << "no sheet row shows item " << no;
    }

    // A working-list row's name: the foodstuff's, a heading's dish.
    static std::string shown_name(const xbase::Table& work) {
        return work.str("ssort") == "m" ? xbase::from_cp949(xbase::rtrim(work.str("fss")))
                                        : name_of(work.str("foodstuffs"));
    }
    // The working list in position order: "name mass" ("[dish] servings"
    // for a heading, "-" for a blank item).
    static Rows list() {
        auto& work = t(planning::worklist_alias);
        core::use_order(work, "sfdbf24");
        Rows out;
        for (work.go_top(); !work.eof(); work.skip(1)) {
            const std::string name = shown_name(work);
            if (name.empty())
                out.push_back("-");
            else if (work.str("ssort") == "m")
                out.push_back("[" + name + "] " + trimmed(work.str("mass")));
            else
                out.push_back(name + " " + trimmed(work.str("mass")));
        }
        return out;
    }
    // The working-list row of a name: "mass uprice price".
    static std::string item(const std::string& name) {
        auto& work = t(planning::worklist_alias);
        for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
            work.go(rec);
            if (!work.deleted() && shown_name(work) == name)
                return trimmed(work.str("mass")) + " " + trimmed(work.str("uprice")) + " " +
                       trimmed(work.str("price"));
        }
        return "none";
    }
    // The day's lines in stored order: "dish name mass".
    static Rows lines() {
        auto& l = t("sfdbf2");
        Rows out;
        for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
            l.go(rec);
            if (l.deleted() || l.str("yyyy") + l.str("mm") + l.str("dd") != dayfixture::day)
                continue;
            const std::string name = name_of(l.str("foodstuffs"));
            out.push_back(xbase::from_cp949(xbase::rtrim(l.str("menu"))) + " " +
                          (name.empty() ? "-" : name) + " " + trimmed(l.str("mass")));
        }
        return out;
    }
    // A dish's recipe lines in stored order: "name umass".
    static Rows recipe(const std::string& dish) {
        auto& r = t("sfdbf3");
        Rows out;
        for (std::uint32_t rec = 1; rec <= r.record_count(); ++rec) {
            r.go(rec);
            if (r.deleted() || trimmed(r.str("menu")) != cp(dish)) continue;
            const std::string name = name_of(r.str("foodstuffs"));
            out.push_back((name.empty() ? "-" : name) + " " + trimmed(r.str("umass")));
        }
        return out;
    }
    // A dish's recipe lines in stored order, every field as stored.
    static Rows recipe_bytes(const std::string& dish) {
        auto& r = t("sfdbf3");
        Rows out;
        for (std::uint32_t rec = 1; rec <= r.record_count(); ++rec) {
            r.go(rec);
            if (r.deleted() || trimmed(r.str("menu")) != cp(dish)) continue;
            std::string row;
            for (int f = 0; f < static_cast<int>(r.fields().size()); ++f) row += r.str(f) + "|";
            out.push_back(row);
        }
        return out;
    }
    // The day cost list: "name mass price".
    static Rows cost_rows() {
        auto& tb = t("sfdbf22");
        Rows out;
        for (std::uint32_t rec = 1; rec <= tb.record_count(); ++rec) {
            tb.go(rec);
            if (tb.deleted() || tb.str("yyyy") + tb.str("mm") + tb.str("dd") != dayfixture::day)
                continue;
            out.push_back(name_of(tb.str("foodstuffs")) + " " + trimmed(tb.str("mass")) + " " +
                          trimmed(tb.str("price")));
        }
        return out;
    }
    // The stock list's issue and stock of a foodstuff: "output outstock".
    static std::string issue(const std::string& k) {
        return row_of(planning::stock_list_table, k, "output", "outstock");
    }
    // The usage row of a dish ("" the first filler row).
    static std::uint32_t usage_row(const std::string& dish) {
        auto& u = t(planning::usage_alias);
        for (std::uint32_t rec = 1; rec <= u.record_count(); ++rec) {
            u.go(rec);
            if (!u.deleted() && trimmed(u.str("menu")) == cp(dish)) return rec;
        }
        return 0;
    }
    static std::string usage_mass(const std::string& dish) {
        auto& u = t(planning::usage_alias);
        const std::uint32_t rec = usage_row(dish);
        if (rec == 0) return "none";
        u.go(rec);
        return trimmed(u.str("mass"));
    }
    std::string total() const { return CostSheetDay::total(*run_); }
    // Everything a change could touch, for "nothing changed".
    Rows snapshot() const {
        Rows all = list();
        for (const auto& r : lines()) all.push_back("line " + r);
        for (const char* d : {"볶음밥", "두부국"})
            for (const auto& r : recipe(d)) all.push_back(std::string("recipe ") + d + " " + r);
        for (const auto& r : cost_rows()) all.push_back("cost " + r);
        all.push_back("total " + total());
        return all;
    }
    // The display-order number of a key.
    static int display_number(const std::string& k) { return planning::display_number(k); }

    // ---- Through the window

    planning::ui::menu12* open_sheet(int order, std::initializer_list<std::string_view> recorded) {
        planning::store_list_order(order);
        register_planning({core::screen::menu11, core::screen::menu12, core::screen::menu31});
        screens_ = std::make_unique<testsupport::RecordingScreens>(recorded);
        return show_sheet();
    }
};

// ---- The bar in list order 1

TEST_F(RowEditDay, OrderOneRestoresBeforeTheCurrentItemWithItsFiguresAndDisplayPlace) {
    open_run(1);
    ASSERT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "두부 10.000", "-"}));
    const Rows day_lines = lines();

    select("두부");
    EXPECT_EQ(planning::bar_delete(run()), BarEdit::rewritten);
    EXPECT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "-"}));
    select("대파");
    EXPECT_EQ(planning::bar_restore(run()), BarEdit::rewritten);
    EXPECT_EQ(list(), (Rows{"두부 10.000", "대파 3.750", "쌀 25.000", "-"}));
    EXPECT_EQ(item("두부"), "10.000 3000.00 30000.00");
    EXPECT_EQ(display_number(key("두부")) + 1, display_number(key("대파")));
    // The list alone changed; the total is laid out again.
    EXPECT_EQ(lines(), day_lines);
    EXPECT_EQ(total(), "85625");
}

TEST_F(RowEditDay, OrderOneRestoresTwoDeletesInReverseOrderThenNothing) {
    open_run(1);
    select("대파");
    planning::bar_delete(run());
    select("쌀");
    planning::bar_delete(run());
    ASSERT_EQ(list(), (Rows{"두부 10.000", "-"}));
    EXPECT_EQ(total(), "30000");

    select_no(1);
    planning::bar_restore(run());
    EXPECT_EQ(list(), (Rows{"쌀 25.000", "두부 10.000", "-"}));
    select_no(1);
    planning::bar_restore(run());
    EXPECT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "두부 10.000", "-"}));
    // Both restored rows stay in the stack, marked.
    auto& stack = t(planning::deleted_items_alias);
    ASSERT_EQ(stack.record_count(), 2u);
    for (std::uint32_t rec : {1u, 2u}) {
        stack.go(rec);
        EXPECT_TRUE(stack.deleted());
    }
    // Nothing left to restore: the list is only laid out again.
    select_no(1);
    EXPECT_EQ(planning::bar_restore(run()), BarEdit::rewritten);
    EXPECT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "두부 10.000", "-"}));
}

TEST_F(RowEditDay, OrderOneInsertPutsABlankItemBeforeTheCurrentOne) {
    open_run(1);
    select("두부");
    EXPECT_EQ(planning::bar_insert(run()), BarEdit::rewritten);
    EXPECT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "-", "두부 10.000", "-"}));
    EXPECT_EQ(recipe("볶음밥"), (Rows{"쌀 100.000", "대파 10.000"}));
}

// ---- The bar in dish order

TEST_F(RowEditDay, DishOrderDeleteAndRestoreMoveTheLineIntoTheCurrentDish) {
    open_run(4);
    ASSERT_EQ(list(), (Rows{"[볶음밥] 250.000", "쌀 25.000", "대파 2.500", "[두부국] 250.000",
                            "두부 10.000", "대파 1.250"}));
    ASSERT_EQ(issue(key("대파")), "3.750 -3.750");
    // 두부국's recipe holds a line the day does not use.
    recipe_line("두부국", key("당근"), 20, "");
    const Rows own_recipe = recipe_bytes("두부국");

    select("대파", 1);
    planning::bar_delete(run());
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "두부국 두부 10.000", "두부국 대파 1.250"}));
    EXPECT_EQ(recipe("볶음밥"), (Rows{"쌀 100.000"}));
    EXPECT_EQ(issue(key("대파")), "1.250 -1.250");
    EXPECT_EQ(list(), (Rows{"[볶음밥] 250.000", "쌀 25.000", "[두부국] 250.000", "두부 10.000",
                            "대파 1.250"}));

    // The restore lands in the day's lines of 두부국; its recipe has 대파
    // already and is not asked about, nor rewritten.
    testsupport::DialogScript dialogs;
    select("두부");
    planning::bar_restore(run());
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "두부국 대파 2.500", "두부국 두부 10.000",
                             "두부국 대파 1.250"}));
    EXPECT_EQ(recipe("두부국"), (Rows{"두부 40.000", "대파 5.000", "당근 20.000"}));
    EXPECT_EQ(recipe_bytes("두부국"), own_recipe);
    EXPECT_EQ(recipe("볶음밥"), (Rows{"쌀 100.000"}));
    EXPECT_EQ(issue(key("대파")), "3.750 -3.750");
    EXPECT_EQ(list(), (Rows{"[볶음밥] 250.000", "쌀 25.000", "[두부국] 250.000", "대파 2.500",
                            "두부 10.000", "대파 1.250"}));
    EXPECT_TRUE(dialogs->asked().empty());
}

// A foodstuff the recipe lacks joins it only when the user says so, as a
// line of its own: no line of the recipe is overwritten or lost.
class RestoreIntoARecipe : public RowEditDay,
                           public ::testing::WithParamInterface<platform::Answer> {};

TEST_P(RestoreIntoARecipe, DishOrderRestoreFollowsTheNamedRowAboveTheCurrentItem) {
    open_run(4);
    select("쌀");
    planning::bar_delete(run());
    testsupport::DialogScript dialogs;
    dialogs->answer(planning::restore_recipe_question(cp("두부국"), cp("쌀(일반미)")), GetParam());
    // On 두부국's 대파: after 두부, its predecessor.
    select("대파", 2);
    planning::bar_restore(run());
    EXPECT_EQ(lines(), (Rows{"볶음밥 대파 2.500", "두부국 두부 10.000", "두부국 쌀 25.000",
                             "두부국 대파 1.250"}));
    EXPECT_EQ(recipe("두부국"), GetParam() == platform::Answer::ok
                                    ? (Rows{"두부 40.000", "대파 5.000", "쌀 100.000"})
                                    : (Rows{"두부 40.000", "대파 5.000"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, RestoreIntoARecipe,
                         ::testing::Values(platform::Answer::ok, platform::Answer::cancel),
                         [](const auto& info) {
                             return info.param == platform::Answer::ok ? "ok" : "cancel";
                         });

TEST_F(RowEditDay, TheRecipeQuestionNamesTheDishAndTheFoodstuff) {
    core::g().clanguage = "local";
    EXPECT_EQ(planning::restore_recipe_question(cp("두부국") + "   ", cp("쌀(일반미)") + "  "),
              "복구한 재료를 이 메뉴의 레시피에도 추가합니까?\n[두부국] 쌀(일반미)");
}

TEST_F(RowEditDay, DishOrderInsertGivesTheDishAboveABlankLine) {
    open_run(4);
    // A quantity the day's masses would not give back (1000 x 2.5 / 250 = 10).
    auto& r = t("sfdbf3");
    r.go(2);
    r.replace("umass", 10.333);
    const Rows own_recipe = recipe_bytes("볶음밥");
    select("두부국");
    planning::bar_insert(run());
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "볶음밥 대파 2.500", "두부국 두부 10.000",
                             "두부국 대파 1.250", "볶음밥 - 0.000"}));
    EXPECT_EQ(recipe("볶음밥"), (Rows{"쌀 100.000", "대파 10.333", "- 0.000"}));
    Rows kept = recipe_bytes("볶음밥");
    kept.pop_back();  // the blank line added
    EXPECT_EQ(kept, own_recipe);
    EXPECT_EQ(list(), (Rows{"[볶음밥] 250.000", "쌀 25.000", "대파 2.500", "-", "[두부국] 250.000",
                            "두부 10.000", "대파 1.250"}));

    // Before the first heading the blank item belongs to no dish.
    const Rows day_lines = lines();
    select("볶음밥");
    planning::bar_insert(run());
    EXPECT_EQ(lines(), day_lines);
    EXPECT_EQ(list().front(), "-");
}

TEST_F(RowEditDay, DishOrderKeepsTheRecipeOfADishOfNoServings) {
    open_run(4);
    auto& plan = t("sfdbf1");
    for (std::uint32_t rec = 1; rec <= plan.record_count(); ++rec) {
        plan.go(rec);
        if (trimmed(plan.str("menu")) == cp("두부국")) plan.replace("man", 0.0);
    }
    select("대파", 2);
    planning::bar_insert(run());
    EXPECT_EQ(recipe("두부국"), (Rows{"두부 40.000", "대파 5.000", "- 0.000"}));
}

// ---- The per-dish buttons

TEST_F(RowEditDay, PerDishDeleteAndRestoreGoThroughTheMassEdit) {
    open_run(1);
    select("대파");
    ASSERT_EQ(usage_mass("두부국"), "1.250");
    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("두부국")), PerDish::changed);
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "볶음밥 대파 2.500", "두부국 두부 10.000"}));
    EXPECT_EQ(recipe("두부국"), (Rows{"두부 40.000"}));
    EXPECT_EQ(item("대파"), "2.500 1500.00 3750.00");
    EXPECT_EQ(cost_rows()[0], "대파 2.500 3750.00");
    EXPECT_EQ(total(), "83750");
    EXPECT_EQ(run().sheet().id3, 0);

    select("대파");
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::changed);
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "볶음밥 대파 2.500", "두부국 두부 10.000",
                             "두부국 대파 1.250"}));
    EXPECT_EQ(recipe("두부국"), (Rows{"두부 40.000", "대파 5.000"}));
    EXPECT_EQ(total(), "85625");
    select("대파");
    EXPECT_EQ(usage_mass("기타"), "0.000");
    // The line restored is marked in its stack: a second restore finds none.
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::unchanged);
}

TEST_F(RowEditDay, PerDishDeleteOfTheOtherRowOnlyLowersTheTotal) {
    open_run(1);
    select("대파");
    run().rec3 = 3.75;
    planning::mass_edit(run(), 6.25);
    select("대파");
    ASSERT_EQ(usage_mass("기타"), "2.500");
    ASSERT_EQ(total(), "89375");
    const Rows day_lines = lines();

    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("기타")), PerDish::changed);
    EXPECT_EQ(total(), "85625");
    EXPECT_EQ(item("대파"), "3.750 1500.00 5625.00");
    EXPECT_EQ(lines(), day_lines);
}

TEST_F(RowEditDay, PerDishDeleteOfTheOnlyLineLeavesTheItemAtZero) {
    open_run(1);
    select("쌀");
    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("볶음밥")), PerDish::changed);
    EXPECT_EQ(lines(), (Rows{"볶음밥 대파 2.500", "두부국 두부 10.000", "두부국 대파 1.250"}));
    EXPECT_EQ(recipe("볶음밥"), (Rows{"대파 10.000"}));
    EXPECT_EQ(item("쌀"), "0.000 2000.00 0.00");
    EXPECT_EQ(cost_rows(), (Rows{"대파 3.750 5625.00", "두부 10.000 30000.00", "쌀 0.000 0.00"}));
    EXPECT_EQ(total(), "35625");
}

TEST_F(RowEditDay, PerDishEditsThatChangeNothing) {
    open_run(1);
    select("대파");
    const Rows before = snapshot();
    // A filler row; a restore with nothing removed.
    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("")), PerDish::unchanged);
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::unchanged);
    EXPECT_EQ(snapshot(), before);

    // A removed line of 대파 is not restored onto 쌀: 쌀 would take its mass.
    planning::per_dish_delete(run(), usage_row("두부국"));
    select("쌀");
    const Rows removed = snapshot();
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::unchanged);
    EXPECT_EQ(snapshot(), removed);
    // ... and stays for 대파.
    select("대파");
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::changed);
    EXPECT_EQ(total(), "85625");
}

TEST_F(RowEditDay, DishOrderPerDishActsOnlyOnTheCurrentItemsOwnDish) {
    open_run(4);
    select("대파", 2);
    const Rows before = snapshot();
    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("볶음밥")), PerDish::unchanged);
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(planning::per_dish_delete(run(), usage_row("두부국")), PerDish::changed);
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "볶음밥 대파 2.500", "두부국 두부 10.000"}));
    EXPECT_EQ(recipe("볶음밥"), (Rows{"쌀 100.000", "대파 10.000"}));

    // On a heading the per-dish buttons open the plan maker instead.
    select("볶음밥");
    EXPECT_EQ(planning::per_dish_delete(run(), 1), PerDish::plan_maker);
    EXPECT_EQ(planning::per_dish_restore(run()), PerDish::plan_maker);
}

TEST_F(RowEditDay, TheDishBoxAddsTheFoodstuffOnlyToADishWithoutIt) {
    plan(dayfixture::day, " 3", "잡채", 250);
    open_run(1);
    select("대파");
    const Rows before = snapshot();
    EXPECT_FALSE(planning::add_to_dish(run(), cp("볶음밥")));
    EXPECT_EQ(snapshot(), before);

    ASSERT_FALSE(t("sfdbf9").seek(xbase::pad_bytes(cp("잡채"), 20)));
    EXPECT_TRUE(planning::add_to_dish(run(), cp("잡채")));
    EXPECT_EQ(lines().back(), "잡채 대파 0.000");
    EXPECT_EQ(recipe("잡채"), (Rows{"대파 0.000"}));
    EXPECT_TRUE(t("sfdbf9").seek(xbase::pad_bytes(cp("잡채"), 20)));
    select("대파");
    EXPECT_EQ(usage_mass("잡채"), "0.000");
}

// ---- The paste

TEST_F(RowEditDay, APastedKeyWithoutShortNameGetsOne) {
    open_run(1);
    struct Case {
        std::string copied, fss;
    } cases[] = {
        // A key copied on the dish screen: the master's short name, derived.
        {key("쌀", "일반미"), "쌀(일반미)"},
        // Not in the master: the short-name rule alone.
        {key("당근", "국산"), "당근(국산)"},
        // A cost-sheet copy keeps its own.
        {key("두부") + xbase::pad_bytes(cp("손두부"), 20), "손두부"},
    };
    for (const Case& c : cases) {
        const std::string v = planning::paste_value(c.copied);
        ASSERT_EQ(v.size(), 64u);
        EXPECT_EQ(v.substr(0, 44), c.copied.substr(0, 44));
        EXPECT_EQ(xbase::from_cp949(xbase::rtrim(v.substr(44))), c.fss);
    }
}

// ---- Through the window

TEST_F(RowEditDay, TheBarButtonsEditAndKeepTheCurrentCell) {
    auto* sheet = open_sheet(1, {});
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->cost_grid();
    // Row 2 shows 쌀 in the left half.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    ASSERT_EQ(name_of(sheet->run().current().key), "쌀");

    sheet->bar_button(4)->click();
    EXPECT_EQ(list(), (Rows{"대파 3.750", "두부 10.000", "-"}));
    // The cell stays; the row change ran for what it shows now.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 2));
    EXPECT_EQ(name_of(sheet->run().current().key), "두부");
    EXPECT_EQ(sheet->total_box()->text().trimmed(), "35625");

    sheet->bar_button(5)->click();
    EXPECT_EQ(list(), (Rows{"대파 3.750", "쌀 25.000", "두부 10.000", "-"}));
    EXPECT_EQ(name_of(sheet->run().current().key), "쌀");
    sheet->bar_button(6)->click();
    EXPECT_EQ(list(), (Rows{"대파 3.750", "-", "쌀 25.000", "두부 10.000", "-"}));
    EXPECT_TRUE(dialogs().problems().empty());
}

TEST_F(RowEditDay, ThePerDishButtonsActOnTheUsageGridsCurrentRow) {
    auto* sheet = open_sheet(1, {});
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->cost_grid();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    ASSERT_EQ(name_of(sheet->run().current().key), "대파");
    QTableView* usage = sheet->usage_area()->findChild<QTableView*>();
    ASSERT_NE(usage, nullptr);
    // The second usage row: 두부국's use of 대파.
    usage->setCurrentIndex(usage->model()->index(1, 3));

    sheet->per_dish_button(1)->click();
    EXPECT_EQ(lines(), (Rows{"볶음밥 쌀 25.000", "볶음밥 대파 2.500", "두부국 두부 10.000"}));
    EXPECT_EQ(sheet->total_box()->text().trimmed(), "83750");
    EXPECT_EQ(name_of(sheet->run().current().key), "대파");
    sheet->per_dish_button(2)->click();
    EXPECT_EQ(lines().back(), "두부국 대파 1.250");
    EXPECT_EQ(sheet->total_box()->text().trimmed(), "85625");

    // "추가" shows the dish box and hides it again.
    QListWidget* box = sheet->dish_box();
    sheet->per_dish_button(3)->click();
    EXPECT_TRUE(box->isVisibleTo(sheet));
    sheet->per_dish_button(3)->click();
    EXPECT_FALSE(box->isVisibleTo(sheet));
    EXPECT_TRUE(dialogs().problems().empty());
}

TEST_F(RowEditDay, TheDishBoxOpensThePlanMakerAndRebuildsOnItsReturn) {
    auto* sheet = open_sheet(1, {core::screen::menu11});
    ASSERT_NE(sheet, nullptr);
    QListWidget* box = sheet->dish_box();
    EXPECT_FALSE(box->isVisibleTo(sheet));
    ASSERT_EQ(box->count(), 2);

    emit box->itemDoubleClicked(box->item(0));
    ASSERT_EQ(screens_->codes(), (std::vector<std::string>{"menu11"}));
    const auto& opening = screens_->openings().front();
    EXPECT_EQ(core::text_arg(opening.with, 0), K("식단짜기") + K(caption_utf8).substr(8));
    EXPECT_EQ(core::text_arg(opening.with, 1), "menu1200");
    EXPECT_EQ(core::text_of(opening.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(core::text_of(opening.state.tymd(8)), "24");
    EXPECT_EQ(opening.state.tdir(3), "sfdbf");
    EXPECT_EQ(core::olist_state("me11"), 1);
    EXPECT_EQ(sheet->run().sheet().id3, 2);

    // The plan maker planned a third dish; back on the sheet the box shows
    // it and the rebuild is asked (and here declined).
    plan(dayfixture::day, " 3", "잡채", 250);
    dialogs().answer(rebuild_question, platform::Answer::cancel);
    activate(sheet);
    EXPECT_EQ(dialogs().message_texts(), (std::vector<std::string>{rebuild_question}));
    EXPECT_EQ(sheet->run().sheet().id3, 0);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->item(2)->text(), QString::fromUtf8("잡채"));
    EXPECT_FALSE(box->isVisibleTo(sheet));
    // Once: a later activation asks nothing.
    activate(sheet);
    EXPECT_EQ(dialogs().message_texts().size(), 1u);
}

}  // namespace
