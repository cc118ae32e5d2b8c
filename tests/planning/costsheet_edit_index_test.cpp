// Editing the cost sheet's grid on the fixture day: the row change and its
// usage rows, the mass, unit-price and amount edits, the class toggle, the
// picker round trip in both kinds of order, and, through the real window,
// typing into a cell, the picker opener and the pop-up's words.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/lpopup.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/costsheet_fixture.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "planning/worklist.h"
#include "support/scripted_dialogs.h"
#include "support/typing.h"
#include "xbase/codepage.h"

namespace {

using costsheetfixture::caption_utf8;
using costsheetfixture::Rows;
using costsheetfixture::trimmed;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using xbase::K;

std::string num(const xbase::Table& t, const char* f) { return trimmed(t.str(f)); }

// A screen of the registry that only records how it was opened.
struct Recorded {
    int opened = 0;
    std::string caption;  // UTF-8
};

class EditDay : public costsheetfixture::CostSheetDay {
protected:
    void SetUp() override {
        CostSheetDay::SetUp();
        food("현미", "", 340, 7, 0, 2500);  // the other foodstuff a pick brings
        core::g().tdir(5) = std::string();
        record(core::screen::lbase21, picker_);
        record(core::screen::lbase11, dish_editor_);
    }
    void TearDown() override {
        run_.reset();
        close_sheet();
        core::release_lpopup();
        CostSheetDay::TearDown();
    }

    // The day's group-9 count alone.
    void counts(double persons) override {
        areas().use(work(), "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
        auto& c = t("sfdbf4a");
        c.append_blank();
        put_date(c, dayfixture::day);
        c.replace("foodstuffs", cp("1 학년"));
        c.replace("std1", "1+");
        c.replace("ssort", "9");
        c.replace("stock", persons);
    }
    void record(std::string_view code, Recorded& r) {
        foreign_.emplace_back(code);
        core::register_screen(code, [&r](const core::ScreenArgs& with) {
            ++r.opened;
            r.caption = xbase::from_cp949(core::text_arg(with, 0));
        });
    }

    planning::ui::menu12* open_sheet(int order = 1) {
        planning::store_list_order(order);
        register_planning({core::screen::menu11, core::screen::menu31, core::screen::menu12,
                           core::screen::lbase51});
        return show_sheet();
    }

    // The sheet row and half that show the nth row of a foodstuff (by the
    // name of its key) or a dish heading; 0 when none does.
    static std::pair<std::uint32_t, int> cell_of(const std::string& name, int nth = 1) {
        auto& s = t(planning::sheet_alias);
        auto& w = t(planning::worklist_alias);
        w.set_order("sfdbf24");
        for (std::uint32_t rec = 1; rec <= s.record_count(); ++rec) {
            for (int h = 1; h <= 2; ++h) {
                s.go(rec);
                const int no = static_cast<int>(s.num("no" + std::to_string(h)));
                if (no != 0 && planning::seek_position(w, no) &&
                    name_of(w.str("foodstuffs")) == name && --nth == 0)
                    return {rec, h};
            }
        }
        return {0, 1};
    }
    // The first sheet row whose left half is empty.
    static std::uint32_t empty_row() {
        auto& s = t(planning::sheet_alias);
        for (std::uint32_t rec = 1; rec <= s.record_count(); ++rec) {
            s.go(rec);
            if (s.num("no1") == 0) return rec;
        }
        return 0;
    }
    static planning::RowView select(planning::CostSheetRun& run, const std::string& name) {
        const auto [rec, half] = cell_of(name);
        EXPECT_NE(rec, 0u) << name;
        planning::RowView v = planning::row_change(run, rec, half);
        run.rec3 = run.current().shown_mass;
        return v;
    }

    // "dish name mass price ssort" of the day's lines, in stored order.
    static Rows lines() {
        Rows out;
        auto& l = t("sfdbf2");
        for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
            l.go(rec);
            if (l.deleted()) continue;
            out.push_back(xbase::from_cp949(xbase::rtrim(l.str("menu"))) + " " +
                          name_of(l.str("foodstuffs")) + " " + num(l, "mass") + " " +
                          num(l, "uprice") + " " + num(l, "price") + " " + l.str("ssort"));
        }
        return out;
    }
    // "dish name umass ssort" of the recipe lines.
    static Rows recipe() {
        Rows out;
        auto& r = t("sfdbf3");
        for (std::uint32_t rec = 1; rec <= r.record_count(); ++rec) {
            r.go(rec);
            if (r.deleted()) continue;
            out.push_back(xbase::from_cp949(xbase::rtrim(r.str("menu"))) + " " +
                          name_of(r.str("foodstuffs")) + " " + num(r, "umass") + " " +
                          r.str("ssort"));
        }
        return out;
    }
    // "name fss mass uprice price" of the day's cost rows.
    static Rows cost() {
        Rows out;
        auto& c = t("sfdbf22");
        for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
            c.go(rec);
            if (c.deleted()) continue;
            out.push_back(name_of(c.str("foodstuffs")) + " " +
                          xbase::from_cp949(xbase::rtrim(c.str("fss"))) + " " + num(c, "mass") +
                          " " + num(c, "uprice") + " " + num(c, "price"));
        }
        return out;
    }
    // "name mass uprice price ssort" of the working list, in position order.
    static Rows worklist() {
        Rows out;
        auto& w = t(planning::worklist_alias);
        w.set_order("sfdbf24");
        for (w.go_top(); !w.eof(); w.skip(1))
            out.push_back(name_of(w.str("foodstuffs")) + " " + num(w, "mass") + " " +
                          num(w, "uprice") + " " + num(w, "price") + " " + w.str("ssort"));
        return out;
    }
    // "dish umass man mass" of the usage rows.
    static Rows usage() {
        Rows out;
        auto& u = t(planning::usage_alias);
        for (std::uint32_t rec = 1; rec <= u.record_count(); ++rec) {
            u.go(rec);
            out.push_back(xbase::from_cp949(xbase::rtrim(u.str("menu"))) + "|" + num(u, "umass") +
                          "|" + num(u, "man") + "|" + num(u, "mass"));
        }
        return out;
    }
    static std::string cost_of(const std::string& name) {
        for (const auto& row : cost())
            if (row.rfind(name + " ", 0) == 0) return row;
        return "";
    }
    static double master_price(const std::string& name, const std::string& std1 = "") {
        auto& f = t("sfdbf5");
        for (std::uint32_t rec = 1; rec <= f.record_count(); ++rec) {
            f.go(rec);
            if (f.str("foodstuffs") + f.str("std1") + f.str("std2") + f.str("unit") ==
                key(name, std1))
                return f.num("uprice");
        }
        return -1;
    }
    static std::string stock_of(const std::string& name) {
        for (const auto& row : stock_list_rows())
            if (row.rfind(name + " ", 0) == 0) return row;
        return "";
    }
    // The picked-foodstuff value of the picker: key and short name.
    static std::string picked(const std::string& name, const std::string& std1 = "") {
        return key(name, std1) + xbase::pad_bytes(cp(name), 20);
    }

    Recorded picker_, dish_editor_;
};

// ---- The row change

TEST_F(EditDay, UsageRowsNameEachDishAndPadToFourWithTheOtherRowCounted) {
    auto& run = open_run();
    struct Case {
        const char* name;
        const char* fss;
        Rows usage;
    };
    const Case cases[] = {
        // One dish: its row, "기타" with nothing left over, two fillers.
        {"쌀", "쌀(일반미)", {"볶음밥|100.000|250|25.000", "기타|||0.000", "|||", "|||"}},
        // Two dishes, "기타" and one filler row.
        {"대파",
         "대파",
         {"볶음밥|10.000|250|2.500", "두부국|5.000|250|1.250", "기타|||0.000", "|||"}},
    };
    for (const auto& c : cases) {
        const planning::RowView v = select(run, c.name);
        EXPECT_EQ(usage(), c.usage) << c.name;
        EXPECT_TRUE(v.item && !v.header);
        EXPECT_EQ(xbase::from_cp949(v.usage_tip),
                  std::string("[") + c.fss + "]의 레시피별 사용내역을 보여줍니다.");
        EXPECT_EQ(xbase::from_cp949(v.stock_tips[3]),
                  std::string("[") + c.fss + "]의 현재고을 보여줍니다.");
        EXPECT_EQ(name_of(v.usage_heading), c.name);
    }
    // 쌀's stock figures: carried 10, received 20, issued 25.
    const planning::RowView rice = select(run, "쌀");
    EXPECT_EQ(trimmed(rice.stock.text6), "25.000");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(rice.std1)), "일반미");

    // Nothing moves while the pop-up's "search" is pending.
    core::g().tdir(5) = std::string("search");
    EXPECT_TRUE(select(run, "대파").skipped);
    EXPECT_EQ(name_of(run.current().key), "쌀");
}

// ---- Mass

TEST_F(EditDay, AMassOfAOneDishFoodstuffReachesItsLineRecipeStockAndCostRow) {
    auto& run = open_run();
    select(run, "쌀");
    EXPECT_DOUBLE_EQ(run.rec3, 25);
    run.sheet().id3 = 3;
    planning::mass_edit(run, 30);
    EXPECT_EQ(run.sheet().id3, 0);
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 2000.00 60000.00 1");
    EXPECT_EQ(recipe()[0], "볶음밥 쌀 120.000 1");  // 1000 x 30 / 250
    EXPECT_EQ(total(run), "95625");
    // Carried 30, issued 30, nothing left.
    EXPECT_EQ(stock_of("쌀"), "쌀 30.000 0.000 30.000 0.000 1p");
    EXPECT_EQ(cost_of("쌀"), "쌀 쌀(일반미) 30.000 2000.00 60000.00");
    auto& s = t(planning::sheet_alias);
    s.go(run.current().sheet_recno);
    const std::string h = std::to_string(run.current().half);
    EXPECT_EQ(num(s, ("mass" + h).c_str()) + "/" + num(s, ("price" + h).c_str()),
              "30.000/60000.00");
}

TEST_F(EditDay, AMassOfATwoDishFoodstuffLeavesTheLinesAndShowsTheRestAsOther) {
    auto& run = open_run();
    const Rows lines_before = lines();
    const Rows recipe_before = recipe();
    select(run, "대파");
    planning::mass_edit(run, 5);
    EXPECT_EQ(lines(), lines_before);
    EXPECT_EQ(recipe(), recipe_before);
    EXPECT_EQ(usage()[2], "기타|||1.250");
    EXPECT_EQ(cost_of("대파"), "대파 대파 5.000 1500.00 7500.00");
    EXPECT_EQ(total(run), "87500");
}

TEST_F(EditDay, AMassOnADishHeadingOpensTheDishEditorAndChangesNothing) {
    auto& run = open_run(4);
    const Rows before = lines();
    select(run, "볶음밥");
    ASSERT_TRUE(run.current().header);
    run.sheet().id3 = 3;
    planning::mass_edit(run, 99);
    EXPECT_EQ(run.sheet().id3, 0);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(dish_editor_.opened, 1);
    EXPECT_EQ(dish_editor_.caption, "메뉴 등록.편집--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::olist_state("lb11"), 1);
    EXPECT_EQ(core::text_of(core::g().tdata(7)), dayfixture::path_code);
    auto& dishes = t("sfdbf9");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(dishes.str("menu"))), "볶음밥");
}

TEST_F(EditDay, InDishOrderAMassGoesToTheDishLineAndItsQuantityPerPerson) {
    auto& run = open_run(4);
    // The second 대파 row is 두부국's line.
    const auto [rec, half] = cell_of("대파", 2);
    ASSERT_NE(rec, 0u);
    planning::row_change(run, rec, half);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(run.current().dish)), "두부국");
    planning::mass_edit(run, 2);
    EXPECT_EQ(lines()[3], "두부국 대파 2.000 1500.00 3000.00 5");
    EXPECT_EQ(recipe()[3], "두부국 대파 8.000 5");  // 1000 x 2 / 250
    EXPECT_EQ(lines()[1], "볶음밥 대파 2.500 1500.00 3750.00 1");

    // A dish planned with no servings: the day's line takes the mass, the
    // recipe keeps its quantity.
    auto& plan = t("sfdbf1");
    for (std::uint32_t r = 1; r <= plan.record_count(); ++r) {
        plan.go(r);
        if (trimmed(plan.str("menu")) == cp("두부국")) plan.replace("man", 0.0);
    }
    planning::row_change(run, rec, half);
    planning::mass_edit(run, 3);
    EXPECT_EQ(lines()[3], "두부국 대파 3.000 1500.00 4500.00 5");
    EXPECT_EQ(recipe()[3], "두부국 대파 8.000 5");
}

// ---- Prices

TEST_F(EditDay, AUnitPriceReachesEveryRowLineTheCostRowAndTheMaster) {
    auto& run = open_run();
    select(run, "대파");
    planning::pricechange1(run, 2000);
    EXPECT_EQ(worklist()[0], "대파 3.750 2000.00 7500.00 1");
    EXPECT_EQ(lines()[1], "볶음밥 대파 2.500 2000.00 5000.00 1");
    EXPECT_EQ(lines()[3], "두부국 대파 1.250 2000.00 2500.00 5");
    EXPECT_EQ(cost_of("대파"), "대파 대파 3.750 2000.00 7500.00");
    EXPECT_EQ(total(run), "87500");
    EXPECT_DOUBLE_EQ(master_price("대파"), 2000);
    auto& s = t(planning::sheet_alias);
    s.go(run.current().sheet_recno);
    EXPECT_EQ(num(s, "uprice1") + "/" + num(s, "price1"), "2000.00/7500.00");
}

TEST_F(EditDay, AnAmountGivesItsUnitPriceEverywhereAndAMasslessRowEndsAtZero) {
    auto& run = open_run();
    select(run, "두부");
    planning::pricechange2(run, 36000);
    EXPECT_EQ(worklist()[2], "두부 10.000 3600.00 36000.00 5");
    EXPECT_EQ(lines()[2], "두부국 두부 10.000 3600.00 36000.00 5");
    EXPECT_EQ(cost_of("두부"), "두부 두부 10.000 3600.00 36000.00");
    EXPECT_DOUBLE_EQ(master_price("두부"), 3600);
    EXPECT_EQ(total(run), "91625");

    // Without a mass the amount cannot make a unit price: the key's unit
    // price becomes 0 in the row, its line, the cost row and the master.
    planning::mass_edit(run, 0);
    planning::pricechange2(run, 5000);
    EXPECT_EQ(worklist()[2], "두부 0.000 0.00 0.00 5");
    auto& s = t(planning::sheet_alias);
    s.go(run.current().sheet_recno);
    const std::string h = std::to_string(run.current().half);
    EXPECT_EQ(num(s, ("uprice" + h).c_str()) + "/" + num(s, ("price" + h).c_str()), "0.00/0.00");
    EXPECT_EQ(lines()[2], "두부국 두부 0.000 0.00 0.00 5");
    EXPECT_EQ(cost_of("두부"), "두부 두부 0.000 0.00 0.00");
    EXPECT_DOUBLE_EQ(master_price("두부"), 0);
    EXPECT_EQ(total(run), "55625");
}

TEST_F(EditDay, InDishOrderAnAmountOnAMasslessRowZeroesTheKeysOtherRowsToo) {
    auto& run = open_run(4);
    const auto [rec, half] = cell_of("대파", 2);  // 두부국's 대파
    ASSERT_NE(rec, 0u);
    planning::row_change(run, rec, half);
    planning::mass_edit(run, 0);
    planning::pricechange2(run, 5000);
    EXPECT_EQ(lines()[1], "볶음밥 대파 2.500 0.00 0.00 1");
    EXPECT_EQ(lines()[3], "두부국 대파 0.000 0.00 0.00 5");
    Rows rows;
    for (const std::string& row : worklist())
        if (row.starts_with("대파 ")) rows.push_back(row);
    EXPECT_EQ(rows, (Rows{"대파 2.500 0.00 0.00 1", "대파 0.000 0.00 0.00 5"}));
    EXPECT_DOUBLE_EQ(master_price("대파"), 0);
}

// ---- Class and pick

TEST_F(EditDay, TheClassToggleReachesTheLineOnlyForAOneLineFoodstuff) {
    auto& run = open_run();
    select(run, "쌀");
    EXPECT_TRUE(planning::toggle_class(run));
    EXPECT_EQ(worklist()[1], "쌀 25.000 2000.00 50000.00 5");
    EXPECT_EQ(lines()[0], "볶음밥 쌀 25.000 2000.00 50000.00 5");
    EXPECT_EQ(recipe()[0], "볶음밥 쌀 100.000 5");
    auto& s = t(planning::sheet_alias);
    s.go(run.current().sheet_recno);
    EXPECT_EQ(s.str("ssort" + std::to_string(run.current().half)), "-");

    const Rows lines_before = lines();
    const Rows recipe_before = recipe();
    select(run, "대파");
    EXPECT_TRUE(planning::toggle_class(run));
    EXPECT_EQ(worklist()[0], "대파 3.750 1500.00 5625.00 5");
    EXPECT_EQ(lines(), lines_before);
    EXPECT_EQ(recipe(), recipe_before);
    // "-" back to "+".
    EXPECT_TRUE(planning::toggle_class(run));
    EXPECT_EQ(worklist()[0], "대파 3.750 1500.00 5625.00 1");
}

TEST_F(EditDay, APickReplacesTheKeyEverywhereAndACancelChangesNothing) {
    auto& run = open_run();
    select(run, "쌀");
    const Rows lines_before = lines(), recipe_before = recipe(), cost_before = cost(),
               list_before = worklist();

    // Cancelled: the picker leaves tdir(5) as tdir(4).
    ASSERT_TRUE(planning::open_picker(run, planning::search_text(cp("쌀(일반미)"))));
    EXPECT_EQ(core::text_of(core::g().tdir(5)), cp("쌀"));
    EXPECT_EQ(picker_.caption, "재료선택--식품.--학교.식당.1라인.중식.   05 / 07 (수)");
    // A second double-click opens no second picker while the pick is pending.
    EXPECT_FALSE(planning::open_picker(run, cp("쌀")));
    EXPECT_EQ(picker_.opened, 1);
    core::g().tdir(5) = core::text_of(core::g().tdir(4));
    EXPECT_TRUE(run.focus_returned());
    EXPECT_EQ(run.sheet().id3, 0);
    EXPECT_EQ(lines(), lines_before);
    EXPECT_EQ(recipe(), recipe_before);
    EXPECT_EQ(cost(), cost_before);
    EXPECT_EQ(worklist(), list_before);

    select(run, "쌀");
    ASSERT_TRUE(planning::open_picker(run, cp("쌀")));
    core::g().tdir(5) = picked("현미");
    EXPECT_TRUE(run.focus_returned());
    EXPECT_EQ(run.sheet().id3, 0);
    EXPECT_EQ(worklist()[1], "현미 25.000 2500.00 62500.00 1");
    EXPECT_EQ(lines()[0], "볶음밥 현미 25.000 2500.00 62500.00 1");
    EXPECT_EQ(recipe()[0], "볶음밥 현미 100.000 1");
    EXPECT_EQ(cost_of("현미"), "현미 현미 25.000 2500.00 62500.00");
    EXPECT_EQ(total(run), "98125");
    // The other dishes' lines kept their keys.
    EXPECT_EQ(lines()[1], lines_before[1]);
}

TEST_F(EditDay, InDishOrderNameAndUnitPicksReplaceTheDishLine) {
    for (bool by_unit : {false, true}) {
        SCOPED_TRACE(by_unit ? "unit cell" : "name cell");
        auto& run = open_run(4);
        select(run, "쌀");
        ASSERT_EQ(xbase::from_cp949(xbase::rtrim(run.current().dish)), "볶음밥");
        ASSERT_TRUE(by_unit ? planning::unit_pick(run) : planning::name_pick(run, cp("쌀")));
        core::g().tdir(5) = picked("현미");
        EXPECT_TRUE(run.focus_returned());
        EXPECT_EQ(run.sheet().id3, 0);
        EXPECT_EQ(lines()[0], "볶음밥 현미 25.000 2500.00 62500.00 1");
        EXPECT_EQ(recipe()[0], "볶음밥 현미 100.000 1");
        // The list was rebuilt from the lines.
        EXPECT_NE(cell_of("현미").first, 0u);
        // Back to 쌀 for the next round.
        select(run, "현미");
        ASSERT_TRUE(planning::name_pick(run, cp("현미")));
        core::g().tdir(5) = picked("쌀", "일반미");
        run.focus_returned();
        EXPECT_EQ(lines()[0], "볶음밥 쌀 25.000 2000.00 50000.00 1");
        run_.reset();
    }
}

TEST_F(EditDay, InDishOrderAnEmptyCellAddsOneEmptyLineToTheLastDishOnce) {
    auto& run = open_run(4);
    const std::size_t lines_before = lines().size();
    const std::size_t recipe_before = recipe().size();
    const std::uint32_t empty = empty_row();
    ASSERT_NE(empty, 0u);
    EXPECT_TRUE(planning::row_change(run, empty, 1).line_added);
    ASSERT_EQ(lines().size(), lines_before + 1);
    auto& l = t("sfdbf2");
    l.go(l.record_count());
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(l.str("menu"))), "두부국");
    EXPECT_EQ(trimmed(l.str("foodstuffs")), "");
    EXPECT_EQ(l.str("yyyy") + l.str("mm") + l.str("dd"), dayfixture::day);
    EXPECT_EQ(recipe().size(), recipe_before + 1);
    // Selected again, while the empty line is unfilled: nothing more.
    EXPECT_FALSE(planning::row_change(run, empty_row(), 1).line_added);
    EXPECT_EQ(lines().size(), lines_before + 1);
    // The foodstuff orders add nothing.
    run_.reset();
    auto& run1 = open_run(1);
    EXPECT_FALSE(planning::row_change(run1, empty_row(), 1).line_added);
}

// ---- Through the window

TEST(CellTakes, NoMoreDigitsThanTheFieldHolds) {
    const planning::CellField amount{14, 2}, mass{11, 3};
    struct Case {
        const char* typed;
        planning::CellField field;
        bool taken;
    };
    const Case cases[] = {
        {"12345678901", amount, true},  // 12345678901.00: fourteen characters
        {"123456789012", amount, false},
        {"-1234567890", amount, true},
        {"-12345678901", amount, false},  // the sign takes a place
        {"12345678901.99", amount, true},
        {"1.999", amount, false},  // a third decimal
        {"1234567", mass, true},
        {"12345678", mass, false},
        {"1.234", mass, true},
        {"", amount, true},  // still being typed
        {"-", amount, true},
        {"7.", amount, true},
        {"1.2.3", amount, false},
        {"1e5", amount, false},
        {"3,000", amount, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planning::cell_takes(c.typed, c.field), c.taken) << c.typed;
}

// A cell takes no digit beyond its field, and a value the edit derives that
// its field cannot hold is refused with the field and the value: nothing of
// the edit is written.
TEST_F(EditDay, ACellTakesNoMoreDigitsThanItsFieldAndATooWideResultIsRefused) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->cost_grid();
    const auto [rec, half] = cell_of("두부");
    const QModelIndex at = grid->model()->index(static_cast<int>(rec) - 1, (half == 1 ? 0 : 7) + 5);
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "123456789012");
    EXPECT_EQ(editor->text(), "12345678901");

    const Rows before_lines = lines(), before_list = worklist(), before_cost = cost();
    testsupport::DialogScript dialogs;
    dialogs->answer(platform::Answer::ok);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // 12,345,678,901 over 10 kg is a unit price of 1,234,567,890.10: N10.2
    // does not hold it.
    ASSERT_EQ(dialogs->message_texts().size(), 1u);
    EXPECT_TRUE(dialogs->message_texts()[0].ends_with("\nuprice = 1234567890.10"))
        << dialogs->message_texts()[0];
    EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    EXPECT_EQ(lines(), before_lines);
    EXPECT_EQ(worklist(), before_list);
    EXPECT_EQ(cost(), before_cost);
    EXPECT_DOUBLE_EQ(master_price("두부"), 3000);
    EXPECT_EQ(sheet->run().sheet().id3, 0);
}

TEST_F(EditDay, AMassWhoseQuantityPerPersonWouldNotFitIsRefusedWhole) {
    auto& run = open_run();
    select(run, "쌀");
    const Rows before_lines = lines(), before_list = worklist(), before_recipe = recipe();
    const std::string before_stock = stock_of("쌀");
    testsupport::DialogScript dialogs;
    dialogs->answer(platform::Answer::ok);
    // 1000 x 1,000,000 / 250 servings: 4,000,000 per person, wider than N10.3.
    planning::mass_edit(run, 1000000);
    ASSERT_EQ(dialogs->message_texts().size(), 1u);
    EXPECT_TRUE(dialogs->message_texts()[0].ends_with("\numass = 4000000.000"))
        << dialogs->message_texts()[0];
    EXPECT_EQ(lines(), before_lines);
    EXPECT_EQ(worklist(), before_list);
    EXPECT_EQ(recipe(), before_recipe);
    EXPECT_EQ(stock_of("쌀"), before_stock);
}

TEST_F(EditDay, TypingIntoCellsAndLeavingThemEditsTheDay) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->cost_grid();
    auto type_into = [&](const std::string& name, int kind, const QString& text) {
        const auto [rec, half] = cell_of(name);
        const QModelIndex at =
            grid->model()->index(static_cast<int>(rec) - 1, (half == 1 ? 0 : 7) + kind);
        grid->setCurrentIndex(at);
        grid->edit(at);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits, then the grid is rebuilt, each a posted step.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    type_into("쌀", 2, "30");
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 2000.00 60000.00 1");
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "95625");
    EXPECT_EQ(sheet->run().sheet().id3, 0);

    type_into("대파", 4, "2000");
    EXPECT_DOUBLE_EQ(master_price("대파"), 2000);
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "97500");

    // The name typed again and left opens the picker on the text up to "(".
    type_into("쌀", 1, QString::fromUtf8("쌀(일반미)"));
    EXPECT_EQ(picker_.opened, 0);  // the same name: no pick
    type_into("쌀", 1, QString::fromUtf8("쌀(현미)"));
    EXPECT_EQ(picker_.opened, 1);
    EXPECT_EQ(core::text_of(core::g().tdir(5)), cp("쌀"));
    EXPECT_EQ(sheet->run().sheet().id3, 1);
    // The picker's answer is taken when the sheet gets the focus back.
    core::g().tdir(5) = picked("현미");
    sheet->focus_returned();
    QApplication::processEvents();
    EXPECT_EQ(sheet->run().sheet().id3, 0);
    EXPECT_EQ(lines()[0], "볶음밥 현미 30.000 2500.00 75000.00 1");
    const auto [rec, half] = cell_of("현미");
    EXPECT_NE(rec, 0u);
    // The grid keeps its cell, and the row change shows the new foodstuff.
    EXPECT_EQ(grid->currentIndex().row(), static_cast<int>(rec) - 1);
    EXPECT_EQ(name_of(sheet->row_view().usage_heading), "현미");
}

TEST_F(EditDay, TypingIntoADishHeadingOpensTheDishEditorAndLeavesNoCodePending) {
    auto* sheet = open_sheet(4);
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->cost_grid();
    const Rows before = lines();
    const auto [rec, half] = cell_of("볶음밥");
    ASSERT_TRUE(rec != 0 && half == 1);
    int opened = 0;
    for (int column : {2, 4, 5}) {  // mass, unit price, amount
        const QModelIndex at = grid->model()->index(static_cast<int>(rec) - 1, column);
        grid->setCurrentIndex(at);
        grid->edit(at);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        editor->setText("99");
        QTest::keyClick(editor, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(dish_editor_.opened, ++opened) << column;
        EXPECT_EQ(sheet->run().sheet().id3, 0) << column;
    }
    EXPECT_EQ(lines(), before);
}

TEST_F(EditDay, ThePopUpsWordIsActedOnOnceAndOnlyFromItsOwnPopUp) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    int deletes = 0;
    QTableView* grid = sheet->cost_grid();
    const auto [rec, half] = cell_of("쌀");
    const QModelIndex at = grid->model()->index(static_cast<int>(rec) - 1, half == 1 ? 1 : 8);
    grid->setCurrentIndex(at);
    auto right_click = [&] {
        emit grid->customContextMenuRequested(grid->visualRect(at).center());
        ASSERT_NE(core::g().lpopup, nullptr);
    };
    // Without the row edits the pop-up's delete, restore and paste stay off.
    auto& hooks = sheet->hooks();
    hooks.bar_delete = hooks.bar_restore = hooks.bar_insert = nullptr;
    right_click();
    core::lpopup* popup = core::g().lpopup;
    EXPECT_FALSE(popup->button(4)->isEnabled());
    EXPECT_FALSE(popup->button(3)->isEnabled());
    // "복사" keeps the item: key and short name.
    popup->press(2);
    EXPECT_EQ(popup->fss(core::lpopup::Caller::costsheet),
              key("쌀", "일반미") + xbase::pad_bytes(cp("쌀(일반미)"), 20));

    sheet->hooks().bar_delete = [&] { ++deletes; };
    right_click();
    EXPECT_TRUE(popup->button(4)->isEnabled());
    popup->press(4);  // "삭제"
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(core::text_of(core::g().tdir(5)), "");
    emit popup->left();  // the same word is not acted on twice
    EXPECT_EQ(deletes, 1);

    // Another screen's pop-up leaves its word for that screen.
    right_click();
    popup->change("LBASE11", "x", "a", "b", "c", "d", "e", "f", "LBASE11.lines", false);
    popup->show();
    popup->press(4);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(core::text_of(core::g().tdir(5)), "delete");

    // "찾아보기" opens the picker searching the name.
    core::g().tdir(5) = std::string();
    right_click();
    popup->press(1);
    EXPECT_EQ(picker_.opened, 1);
    EXPECT_EQ(core::text_of(core::g().tdir(5)), cp("쌀"));
}

TEST_F(EditDay, CtrlYIAActFromTheHalfsClassCell) {
    auto* sheet = open_sheet(4);
    ASSERT_NE(sheet, nullptr);
    std::string ran;
    auto& hooks = sheet->hooks();
    hooks.bar_delete = [&] { ran += "delete "; };
    hooks.bar_restore = [&] { ran += "restore "; };
    hooks.bar_insert = [&] { ran += "insert "; };
    hooks.per_dish_delete = [&] { ran += "per-dish "; };
    QTableView* grid = sheet->cost_grid();
    auto press = [&](const std::string& name, Qt::Key k) {
        const auto [rec, half] = cell_of(name);
        // From the amount cell of the half.
        grid->setCurrentIndex(grid->model()->index(static_cast<int>(rec) - 1, half == 1 ? 5 : 12));
        QTest::keyClick(grid, k, Qt::ControlModifier);
        EXPECT_EQ(grid->currentIndex().column(), half == 1 ? 0 : 7);
    };
    press("쌀", Qt::Key_Y);
    press("쌀", Qt::Key_I);
    press("쌀", Qt::Key_A);
    press("볶음밥", Qt::Key_Y);  // a dish heading: the per-dish delete
    EXPECT_EQ(ran, "delete restore insert per-dish ");
}

// Typed as a user types: Tab and Enter store a cell and go on to the next
// cell of the row, the sheet taking each store in before the next keys, and
// the bar's Ctrl keys act from inside a cell being typed into.
TEST_F(EditDay, TabAndEnterGoOnAlongTheRowAndTheBarKeysStayTheBars) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    std::string ran;
    sheet->hooks().bar_delete = [&] { ran += "delete "; };
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTableView* grid = sheet->cost_grid();
    const auto [rec, half] = cell_of("쌀");
    ASSERT_EQ(half, 1);
    const int row = static_cast<int>(rec) - 1;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, 2));  // the mass
    testsupport::type_text("30");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 3);
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 4);
    testsupport::type_text("2500");
    testsupport::press_key(Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 5);
    EXPECT_EQ(grid->currentIndex().row(), row);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 2500.00 75000.00 1");
    EXPECT_EQ(sheet->run().sheet().id3, 0);

    grid->setCurrentIndex(grid->model()->index(row, 2));
    testsupport::type_text("30");
    testsupport::press_key(Qt::Key_Y, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(ran, "delete ");
    EXPECT_EQ(grid->currentIndex().column(), 0);
    EXPECT_EQ(grid->indexWidget(grid->model()->index(row, 2)), nullptr);
}

TEST_F(EditDay, ACopiedFoodstuffPastedTwiceGivesTwoRowsOfIt) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->hooks().bar_insert);
    QTableView* grid = sheet->cost_grid();
    auto right_click = [&](const std::string& name) {
        const auto [rec, half] = cell_of(name);
        const QModelIndex at = grid->model()->index(static_cast<int>(rec) - 1, half == 1 ? 1 : 8);
        grid->setCurrentIndex(at);
        emit grid->customContextMenuRequested(grid->visualRect(at).center());
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return core::g().lpopup;
    };
    right_click("쌀")->press(2);
    for (int paste = 0; paste < 2; ++paste) {
        right_click("두부")->press(3);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(sheet->run().sheet().id3, 0);
    }
    Rows names;
    for (const auto& row : worklist()) names.push_back(row.substr(0, row.find(' ')));
    EXPECT_EQ(std::count(names.begin(), names.end(), "쌀"), 3) << ::testing::PrintToString(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "두부"), 1);
    // The day's lines are the plan's: a pasted row has none yet.
    EXPECT_EQ(lines().size(), 4u);

    // A key copied on the dish screen afterwards is the newer copy: pasted
    // with a short name, so the next save does not take it for an entry row.
    core::lpopup* popup = core::g().lpopup;
    popup->change("LBASE11", K("두부"), "", "", "", "", "", "", "", false);
    core::g().tdir(4) = key("두부");
    popup->press(2);
    right_click("대파")->press(3);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    auto& w = t(planning::worklist_alias);
    int pasted = 0;
    for (std::uint32_t rec = 1; rec <= w.record_count(); ++rec) {
        w.go(rec);
        if (w.str("foodstuffs") + w.str("std1") + w.str("std2") + w.str("unit") != key("두부"))
            continue;
        EXPECT_EQ(xbase::from_cp949(xbase::rtrim(w.str("fss"))), "두부");
        ++pasted;
    }
    EXPECT_EQ(pasted, 2);
    // Copied on the sheet again, the sheet's copy is the newer one.
    right_click("대파")->press(2);
    right_click("대파")->press(3);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    names.clear();
    for (const auto& row : worklist()) names.push_back(row.substr(0, row.find(' ')));
    EXPECT_EQ(std::count(names.begin(), names.end(), "대파"), 2);
}

}  // namespace
