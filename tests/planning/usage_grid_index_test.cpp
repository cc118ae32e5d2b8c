// The cost sheet's usage grid on the fixture's day: the usage edit's steps
// and what they write through (total, stock list, line, recipe line, the
// item or the dish-order list, the cost row), the typed cells of the usage
// and nutrient grids in the real window (id3 while typing, the override row
// of row 3), the dish column's dish editor and the count box's right-click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/costsheet_fixture.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "planning/usage_grid.h"
#include "planning/worklist.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace {

using costsheetfixture::caption_utf8;
using costsheetfixture::no_count_message;
using costsheetfixture::rebuild_question;
using costsheetfixture::Rows;
using costsheetfixture::trimmed;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using planning::UsageColumn;
using planning::UsageResult;
using xbase::K;

std::string utf8(const std::string& cp949) { return xbase::from_cp949(xbase::trim(cp949)); }
// A short name without its standard: "쌀(일반미)" is 쌀.
std::string short_of(const std::string& fss) { return fss.substr(0, fss.find('(')); }

class UsageDay : public costsheetfixture::CostSheetDay {
protected:
    void TearDown() override {
        close_sheet();
        for (auto code : {core::screen::lbase11, core::screen::lbase51, core::screen::menu12})
            core::unregister_screen(code);
        CostSheetDay::TearDown();
    }

    // The day's group-9 count in the work folder (one row, replaced).
    void counts(double persons) override {
        open_counts();
        auto& c = t("sfdbf4a");
        for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
            c.go(rec);
            if (c.str("ssort") == "9") {
                c.replace("stock", persons);
                return;
            }
        }
        c.append_blank();
        put_date(c, dayfixture::day);
        c.replace("foodstuffs", cp("1 학년"));
        c.replace("std1", "1+");
        c.replace("ssort", "9");
        c.replace("stock", persons);
    }

    // ---- The engine without the window

    planning::CostSheetRun& run(int order = 1) {
        start_run().choose_order(order);
        return *run_;
    }
    // The row change onto the n-th item showing this name (1-based).
    static void select(planning::CostSheetRun& r, const std::string& name, int nth = 1) {
        auto& t25 = t(planning::sheet_alias);
        for (std::uint32_t rec = 1; rec <= t25.record_count(); ++rec) {
            t25.go(rec);
            for (int half : {1, 2}) {
                const std::string fss = t25.str(half == 1 ? "fss1" : "fss2");
                if (short_of(utf8(fss)) == name && --nth == 0) {
                    planning::row_change(r, rec, half);
                    return;
                }
            }
        }
        FAIL() << "no item " << name;
    }
    // The usage rows: "dish umass/man/mass", a filler row's dish "filler".
    static Rows usage() {
        Rows out;
        char buf[80];
        for (const auto& u : planning::usage_rows()) {
            std::snprintf(buf, sizeof buf, "%.3f/%.0f/%.3f", u.umass, u.man, u.mass);
            out.push_back((u.filler() ? std::string("filler") : utf8(u.menu)) + " " + buf);
        }
        return out;
    }
    static std::uint32_t usage_recno(int row) { return planning::usage_rows().at(row - 1).recno; }

    // "dish name mass price" of the day's lines, in stored order.
    static Rows lines() {
        Rows out;
        auto& l = t("sfdbf2");
        for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
            l.go(rec);
            if (l.deleted()) continue;
            out.push_back(utf8(l.str("menu")) + " " + name_of(l.str("foodstuffs")) + " " +
                          trimmed(l.str("mass")) + " " + trimmed(l.str("price")));
        }
        return out;
    }
    // "dish name umass" of the recipe lines.
    static Rows recipe() {
        Rows out;
        auto& r = t("sfdbf3");
        for (std::uint32_t rec = 1; rec <= r.record_count(); ++rec) {
            r.go(rec);
            if (r.deleted()) continue;
            out.push_back(utf8(r.str("menu")) + " " + name_of(r.str("foodstuffs")) + " " +
                          trimmed(r.str("umass")));
        }
        return out;
    }
    // The stock list's "output outstock" of a key.
    static std::string stock_of(const std::string& k) {
        auto& l = t(planning::stock_list_table);
        for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
            l.go(rec);
            if (l.str("foodstuffs") + l.str("std1") + l.str("std2") + l.str("unit") == k)
                return trimmed(l.str("output")) + " " + trimmed(l.str("outstock"));
        }
        return "none";
    }
    // The day cost row of a key: "mass price".
    static std::string cost_row(const std::string& k) {
        return row_of("sfdbf22", k, "mass", "price");
    }
    // The current item: its working-list row and its half of the sheet row,
    // each "mass price".
    static std::string item(const planning::CostSheetRun& r) {
        auto& w = t(planning::worklist_alias);
        w.go(r.current().work_recno);
        auto& s = t(planning::sheet_alias);
        s.go(r.current().sheet_recno);
        const std::string side = r.current().half == 2 ? "2" : "1";
        return trimmed(w.str("mass")) + " " + trimmed(w.str("price")) + " | " +
               trimmed(s.str("mass" + side)) + " " + trimmed(s.str("price" + side));
    }

    // ---- The window

    // Registered screens that record their openings.
    struct Opened {
        int dish_editor = 0, head_count = 0;
        std::string dish_caption;
    };
    Opened& record_screens() {
        core::register_screen(core::screen::lbase11, [this](const core::ScreenArgs& with) {
            ++opened_.dish_editor;
            if (!with.empty())
                opened_.dish_caption = xbase::from_cp949(std::get<std::string>(with[0]));
        });
        core::register_screen(core::screen::lbase51, [this](const core::ScreenArgs&) {
            ++opened_.head_count;
            core::register_open_screen("lb51", [] { core::forget_open_screen("lb51"); });
        });
        return opened_;
    }
    planning::ui::menu12* open_sheet(int order = 1) {
        register_planning({core::screen::menu11, core::screen::menu31});
        auto* sheet = show_sheet();
        if (sheet != nullptr) sheet->choose_order(order);
        return sheet;
    }
    static QTableView* usage_grid(planning::ui::menu12& sheet) {
        return sheet.usage_area()->findChild<QTableView*>("usage_grid");
    }
    // Makes the cost grid's cell of the n-th item showing the name current.
    static void click_item(planning::ui::menu12& sheet, const std::string& name, int nth = 1) {
        auto* m = static_cast<planning::WorklistModel*>(sheet.cost_grid()->model());
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c : {1, 8}) {
                const auto& row = m->rows()[static_cast<std::size_t>(r)];
                const auto& half = c == 1 ? row.left : row.right;
                if (short_of(utf8(half.fss)) == name && --nth == 0) {
                    sheet.cost_grid()->setCurrentIndex(m->index(r, c));
                    return;
                }
            }
        FAIL() << "no item " << name;
    }
    // Types into a cell of a grid and leaves it: the value committed as the
    // Return key commits it. Returns id3 as it stood while the editor was open.
    static int type_into(planning::ui::menu12& sheet, QTableView* grid, int row, int column,
                         const QString& text) {
        // The window active, as the user's: focus then stays in the grid.
        grid->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(grid->window())) return -2;
        grid->setFocus();
        const QModelIndex at = grid->model()->index(row, column);
        grid->setCurrentIndex(at);
        grid->edit(at);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        if (editor == nullptr) return -1;
        const int typing = sheet.run().sheet().id3;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit is queued, and so is what follows an edit.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return typing;
    }

    Opened opened_;
};

// ---- The steps of the usage edit

// 쌀 is used by one dish (볶음밥, 100 per person, 250 servings, 25 kg): each
// column's step ends at a use of 30, written through to everything behind it.
struct OneDishCase {
    const char* what;
    UsageColumn column;
    double value;
    const char* row;          // the usage row after the edit
    const char* rice_recipe;  // 볶음밥's recipe line of 쌀 after it
};
class OneDishEdits : public UsageDay, public ::testing::WithParamInterface<OneDishCase> {};

TEST_P(OneDishEdits, WriteTheUseThrough) {
    const OneDishCase& c = GetParam();
    auto& r = run();
    select(r, "쌀");
    ASSERT_EQ(usage()[0], "볶음밥 100.000/250/25.000");
    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), c.column, c.value), UsageResult::propagated);
    EXPECT_EQ(usage()[0], c.row) << c.what;
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 60000.00") << c.what;
    EXPECT_EQ(recipe()[0], std::string("볶음밥 쌀 ") + c.rice_recipe) << c.what;
    EXPECT_EQ(total(r), "95625") << c.what;
    EXPECT_EQ(stock_of(key("쌀", "일반미")), "30.000 0.000") << c.what;
    EXPECT_EQ(cost_row(key("쌀", "일반미")), "30.000 60000.00") << c.what;
    EXPECT_EQ(item(r), "30.000 60000.00 | 30.000 60000.00") << c.what;
    EXPECT_EQ(r.current().shown_mass, 30.0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Usage, OneDishEdits,
    ::testing::Values(OneDishCase{"120 per person at 250 servings", UsageColumn::per_person, 120,
                                  "볶음밥 120.000/250/30.000", "120.000"},
                      OneDishCase{"300 servings at 100 per person", UsageColumn::servings, 300,
                                  "볶음밥 100.000/300/30.000", "100.000"},
                      OneDishCase{"a use of 30 at 250 servings", UsageColumn::use, 30,
                                  "볶음밥 120.000/250/30.000", "120.000"}),
    [](const auto& info) { return std::to_string(info.index); });

// Servings 0 with a use of 0: a per-person quantity only reaches the recipe;
// a use then gives the servings back from it.
TEST_F(UsageDay, ZeroServingsKeepThePerPersonQuantityForTheUse) {
    auto& r = run();
    select(r, "쌀");
    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::servings, 0),
              UsageResult::propagated);
    EXPECT_EQ(usage()[0], "볶음밥 100.000/0/0.000");
    EXPECT_EQ(total(r), "35625");

    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::per_person, 120),
              UsageResult::stored);
    EXPECT_EQ(usage()[0], "볶음밥 120.000/0/0.000");
    EXPECT_EQ(recipe()[0], "볶음밥 쌀 120.000");
    EXPECT_EQ(lines()[0], "볶음밥 쌀 0.000 0.00");
    EXPECT_EQ(total(r), "35625");

    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::use, 30),
              UsageResult::propagated);
    EXPECT_EQ(usage()[0], "볶음밥 120.000/250/30.000");
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 60000.00");
    EXPECT_EQ(total(r), "95625");

    // Per person 0 and a use: servings typed give the per-person quantity.
    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::per_person, 0),
              UsageResult::propagated);
    EXPECT_EQ(usage()[0], "볶음밥 0.000/250/0.000");
    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::use, 25),
              UsageResult::propagated);
    EXPECT_EQ(usage()[0], "볶음밥 100.000/250/25.000");
    EXPECT_EQ(total(r), "85625");
}

// 대파 is used by two dishes: the grid shows both, "기타" 0 and one filler;
// the "기타" and filler rows take no per person or servings, and a use
// typed into "기타" changes the total but no line.
TEST_F(UsageDay, OtherAndFillerRowsTakeOnlyAUse) {
    auto& r = run();
    select(r, "대파");
    ASSERT_EQ(usage(), (Rows{"볶음밥 10.000/250/2.500", "두부국 5.000/250/1.250",
                             "기타 0.000/0/0.000", "filler 0.000/0/0.000"}));
    const Rows lines_before = lines();
    const Rows recipe_before = recipe();
    const std::string stock_before = stock_of(key("대파"));
    const Rows shown = usage();
    for (auto [row, column] : {std::pair{3, UsageColumn::per_person},
                               {3, UsageColumn::servings},
                               {4, UsageColumn::per_person},
                               {4, UsageColumn::servings}}) {
        EXPECT_EQ(planning::usage_edit(r, usage_recno(row), column, 7), UsageResult::set_back);
        EXPECT_EQ(usage(), shown) << row;
    }
    EXPECT_EQ(total(r), "85625");
    EXPECT_EQ(stock_of(key("대파")), stock_before);

    select(r, "쌀");
    ASSERT_EQ(usage()[1], "기타 0.000/0/0.000");
    EXPECT_EQ(planning::usage_edit(r, usage_recno(2), UsageColumn::use, 2.5),
              UsageResult::propagated);
    EXPECT_EQ(item(r), "27.500 55000.00 | 27.500 55000.00");
    EXPECT_EQ(stock_of(key("쌀", "일반미")), "27.500 2.500");
    EXPECT_EQ(total(r), "90625");
    EXPECT_EQ(cost_row(key("쌀", "일반미")), "27.500 55000.00");
    EXPECT_EQ(lines(), lines_before);
    EXPECT_EQ(recipe(), recipe_before);
    // The row change shows the same usage again from the tables.
    select(r, "쌀");
    EXPECT_EQ(usage()[1], "기타 0.000/0/2.500");
}

// The total box follows the amounts: uses whose amounts carry a fraction,
// typed and taken back, leave it where it was.
TEST_F(UsageDay, TheTotalBoxDoesNotDriftOverEdits) {
    auto& r = run();
    select(r, "대파");
    planning::usage_edit(r, usage_recno(1), UsageColumn::use, 2.333);  // 3499.50
    EXPECT_EQ(total(r), "85375");
    planning::usage_edit(r, usage_recno(1), UsageColumn::use, 2.5);
    EXPECT_EQ(total(r), "85625");
}

// A dish whose recipe has no line of the foodstuff shows the head count as
// servings; its edit changes the day's line but writes no recipe line.
TEST_F(UsageDay, ADishWithoutARecipeLineGetsNone) {
    auto& r = run();
    auto& rl = t("sfdbf3");
    for (std::uint32_t rec = 1; rec <= rl.record_count(); ++rec) {
        rl.go(rec);
        if (utf8(rl.str("menu")) == "두부국" && name_of(rl.str("foodstuffs")) == "대파")
            rl.remove();
    }
    const Rows recipe_before = recipe();
    select(r, "대파");
    ASSERT_EQ(usage()[1], "두부국 0.000/250/1.250");
    EXPECT_EQ(planning::usage_edit(r, usage_recno(2), UsageColumn::per_person, 8),
              UsageResult::propagated);
    EXPECT_EQ(usage()[1], "두부국 8.000/250/2.000");
    EXPECT_EQ(lines()[3], "두부국 대파 2.000 3000.00");
    EXPECT_EQ(recipe(), recipe_before);
    EXPECT_EQ(stock_of(key("대파")), "4.500 -4.500");
    EXPECT_EQ(total(r), "86750");
}

// In dish order the edit rebuilds the whole list from the lines: the
// current dish's item shows the new mass.
TEST_F(UsageDay, InDishOrderAUseRebuildsTheList) {
    auto& r = run(4);
    select(r, "대파", 2);  // 두부국's
    ASSERT_EQ(usage(), (Rows{"볶음밥 10.000/250/2.500", "두부국 5.000/250/1.250",
                             "filler 0.000/0/0.000", "filler 0.000/0/0.000"}));
    const std::uint32_t work_rows = t(planning::worklist_alias).record_count();
    EXPECT_EQ(planning::usage_edit(r, usage_recno(2), UsageColumn::use, 2.5),
              UsageResult::propagated);
    EXPECT_EQ(lines()[3], "두부국 대파 2.500 3750.00");
    EXPECT_EQ(recipe()[3], "두부국 대파 10.000");
    EXPECT_EQ(stock_of(key("대파")), "5.000 -5.000");
    EXPECT_EQ(t(planning::worklist_alias).record_count(), work_rows);
    EXPECT_EQ(item(r), "2.500 3750.00 | 2.500 3750.00");
    EXPECT_EQ(total(r), "87500");
    // 볶음밥's line of 대파 stayed as it was.
    EXPECT_EQ(lines()[1], "볶음밥 대파 2.500 3750.00");
}

// Nothing is written for a cell without a foodstuff.
TEST_F(UsageDay, ADishHeadingTakesNoUse) {
    auto& r = run(4);
    select(r, "볶음밥");
    ASSERT_TRUE(r.current().header);
    const Rows before = lines();
    EXPECT_EQ(planning::usage_edit(r, usage_recno(1), UsageColumn::use, 5), UsageResult::set_back);
    EXPECT_EQ(usage()[0], "filler 0.000/0/0.000");
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(total(r), "85625");
}

// ---- The window

// Typed into the usage grid and left: id3 is 3 while typing and 0 after,
// the edit goes through, the cost grid keeps its cell and shows the item.
TEST_F(UsageDay, TypingIntoTheUsageGridWritesThroughAndKeepsTheCell) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = usage_grid(*sheet);
    ASSERT_NE(grid, nullptr);
    click_item(*sheet, "쌀");
    const QModelIndex cell = sheet->cost_grid()->currentIndex();
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "쌀");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "인당*1000");
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), "볶음밥");
    EXPECT_EQ(grid->toolTip(), "[쌀(일반미)]의 레시피별 사용내역을 보여줍니다.");
    auto* std1 = sheet->usage_area()->findChild<QLineEdit*>("std1_box");
    ASSERT_NE(std1, nullptr);
    EXPECT_EQ(std1->text(), "일반미");
    // The dish column takes no typing.
    EXPECT_EQ(type_into(*sheet, grid, 0, 0, "x"), -1);

    EXPECT_EQ(type_into(*sheet, grid, 0, 1, "120"), 3);
    EXPECT_EQ(sheet->run().sheet().id3, 0);
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "95625");
    EXPECT_EQ(sheet->cost_grid()->currentIndex(), cell);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 3)).toString(), "30.000");
    EXPECT_EQ(trimmed(sheet->stock_box(3)->text().toStdString()), "30.000");
    EXPECT_EQ(lines()[0], "볶음밥 쌀 30.000 60000.00");

    // A per-person quantity typed into the filler row goes back to 0.
    EXPECT_EQ(type_into(*sheet, grid, 2, 1, "50"), 3);
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 1)).toString(), "");
    EXPECT_EQ(usage()[2], "filler 0.000/0/0.000");
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "95625");
}

// 700 typed into row 3, column 1 creates the override row with the other 14
// values as shown and turns row 3 light yellow; row 2 takes no typing and a
// rebuild shows the day's values again.
TEST_F(UsageDay, RowThreeOfTheNutrientGridIsStoredAsTheOverride) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = sheet->nutrient_grid();
    auto* m = grid->model();
    std::vector<double> shown;
    for (int c = 0; c < planning::kPanelNutrients; ++c)
        shown.push_back(m->data(m->index(2, c)).toString().toDouble());
    const QString row2 = m->data(m->index(1, 0)).toString();

    EXPECT_EQ(type_into(*sheet, grid, 1, 0, "5"), -1);
    EXPECT_EQ(type_into(*sheet, grid, 2, 0, "700"), 3);
    EXPECT_EQ(sheet->run().sheet().id3, 0);
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));

    auto intake = xbase::Table::open(base() / "sfel225a.dbf");
    ASSERT_EQ(intake->record_count(), 1u);
    intake->go(1);
    EXPECT_EQ(trimmed(intake->str("foodstuffs")), trimmed(dayfixture::path_code));
    const auto& panel = sheet->run().panel();
    shown[0] = 700;
    for (int n = 1; n <= planning::kPanelNutrients; ++n) {
        if (!panel.dcal_n(n).empty()) {
            EXPECT_NEAR(intake->num(panel.dcal_n(n)), shown[n - 1], 0.01) << panel.dcal_n(n);
        }
    }

    planning::new27(sheet->run().panel_sheet(), sheet->run().panel());
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), row2);
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), "700.000");
}

// The dish column opens the dish editor on its dish; "기타" and fillers open
// nothing.
TEST_F(UsageDay, TheDishColumnOpensTheDishEditor) {
    Opened& opened = record_screens();
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QTableView* grid = usage_grid(*sheet);
    click_item(*sheet, "대파");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto dclick = [&](int row) {
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    dclick(2);  // 기타
    dclick(3);  // a filler
    EXPECT_EQ(opened.dish_editor, 0);
    dclick(1);
    EXPECT_EQ(opened.dish_editor, 1);
    EXPECT_EQ(opened.dish_caption,
              "메뉴 등록.편집--" + xbase::from_cp949(K(caption_utf8).substr(10)));
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(t("sfdbf9").str("menu"))), "두부국");
}

// The count box's right-click opens the head-count screen (id3 42); the
// count it leaves is applied when the focus comes back.
struct CountCase {
    const char* what;
    double persons;
    bool released;
};
class CountBox : public UsageDay, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountBox, RightClickOpensTheHeadCountScreen) {
    const CountCase& c = GetParam();
    Opened& opened = record_screens();
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(2, 2),
                            sheet->count_box()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(sheet->count_box(), &right);
    EXPECT_EQ(opened.head_count, 1);
    EXPECT_EQ(sheet->run().sheet().id3, 42);
    EXPECT_EQ(core::olist_state("lb51"), 1);

    counts(c.persons);
    if (c.released)
        dialogs().answer(no_count_message, platform::Answer::ok);
    else
        dialogs().answer(rebuild_question, platform::Answer::cancel);
    core::close_open_screen("lb51");  // the user closes the head-count screen
    sheet->focus_returned();
    ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
    EXPECT_EQ(sheet->released(), c.released) << c.what;
    if (!c.released) {
        auto& p = t("sfdbf1");
        for (std::uint32_t rec = 1; rec <= p.record_count(); ++rec) {
            p.go(rec);
            EXPECT_EQ(p.num("man"), c.persons) << c.what;
        }
        EXPECT_EQ(trimmed(sheet->count_box()->text().toStdString()), "300");
    }
}

INSTANTIATE_TEST_SUITE_P(Usage, CountBox,
                         ::testing::Values(CountCase{"300 persons", 300, false},
                                           CountCase{"nobody", 0, true}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
