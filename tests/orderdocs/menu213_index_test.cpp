// The order print screen as a window: opened through the screen registry on
// the chooser's hand-off values, its controls, a grid edit, and its closing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/register.h"
#include "orderdocs/ui/menu213.h"
#include "platform/qtext.h"
#include "support/scripted_dialogs.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using xbase::K;

class Menu213 : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        company("SCH0001", "한빛상사", "한빛");
        order("200305", "20030507", key("쌀"), "", 3, 6000);
        week_of();
        orderdocs::register_screens();
    }
    void TearDown() override {
        if (auto* f = orderdocs::ui::current_menu213()) f->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu213);
        PrintFolder::TearDown();
    }
};

TEST_F(Menu213, OpensFromTheRegistryAndClosesInItsOrder) {
    // The chooser's order print enables from this registration.
    ASSERT_TRUE(core::screen_registered(core::screen::menu213));
    core::olist_mark("m213", 1);
    ASSERT_TRUE(core::open_screen(core::screen::menu213, {K("인쇄하기--발주서--학교")}));
    auto* f = orderdocs::ui::current_menu213();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("인쇄하기--발주서--학교"));

    // Thirteen documents; only those built can be chosen.
    auto* docs = qobject_cast<QStandardItemModel*>(f->document_box()->model());
    ASSERT_EQ(docs->rowCount(), 13);
    EXPECT_EQ(docs->item(0)->text(), QString::fromUtf8("주간양식(종,날짜)"));
    EXPECT_TRUE(docs->item(0)->isEnabled());
    for (int n = 1; n < 13; ++n)
        EXPECT_EQ(docs->item(n)->isEnabled(), orderdocs::documents()[n].built) << n;
    // The supplier box starts on the unassigned row.
    EXPECT_EQ(f->supplier_box()->currentText(), QString::fromUtf8(" 비 할당"));

    // The grid: the sheet's fields, the day columns headed by weekday and
    // date; the Wednesday order in column 7.
    QTableWidget* g = f->grid();
    ASSERT_EQ(g->columnCount(), 13);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QString::fromUtf8("품명"));
    EXPECT_EQ(g->horizontalHeaderItem(3)->text(), QString::fromUtf8("일(05/04)"));
    EXPECT_EQ(g->horizontalHeaderItem(6)->text(), QString::fromUtf8("수(05/07)"));
    EXPECT_EQ(g->horizontalHeaderItem(10)->text(), QString::fromUtf8("합계"));
    EXPECT_EQ(g->item(0, 6)->text().trimmed(), "3.000");
    // Nothing is cut: a column is as wide as its texts.
    for (int c = 0; c < g->columnCount(); ++c)
        EXPECT_GE(g->columnWidth(c),
                  g->fontMetrics().horizontalAdvance(g->horizontalHeaderItem(c)->text()))
            << c;

    // A box rebuilds; by-group shows only while all suppliers is on.
    EXPECT_TRUE(f->box(3)->isHidden());
    f->box(2)->click();
    EXPECT_FALSE(f->box(3)->isHidden());
    EXPECT_TRUE(f->screen().boxes.all_suppliers);

    // Esc closes: the scratch tables go, the boxes are written, olist is
    // marked closed and the toolbar would be shown again.
    QTest::keyClick(f, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(orderdocs::ui::current_menu213(), nullptr);
    EXPECT_EQ(core::olist_state("m213"), 0);
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfrep11"));
    EXPECT_TRUE(xbase::WorkAreas::global().used("huncstmr1"));  // kept for the next screen
    auto& c = t("lconfig");
    bool stored = false;
    for (c.go_top(); !c.eof(); c.skip(1))
        stored |=
            xbase::rtrim(c.str("model")) == K("전업체") && xbase::rtrim(c.str("modelid")) == ".T.";
    EXPECT_TRUE(stored);
    ASSERT_TRUE(c.seek(core::lconfig_key("yl", "menu213")));
}

TEST_F(Menu213, AGridEditReachesTheShownTable) {
    ASSERT_TRUE(core::open_screen(core::screen::menu213, {K("인쇄하기--발주서--학교")}));
    auto* f = orderdocs::ui::current_menu213();
    ASSERT_NE(f, nullptr);
    f->grid()->item(0, 1)->setText("10kg");
    auto& sheet = t("sfrep11");
    sheet.go_top();
    EXPECT_EQ(xbase::rtrim(sheet.str("std")), "10kg");
    // Shift+Down in the first columns on the last row adds a blank row.
    const int rows = f->grid()->rowCount();
    f->grid()->setCurrentCell(rows - 1, 0);
    QTest::keyClick(f->grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f->grid()->rowCount(), rows + 1);
    EXPECT_EQ(f->grid()->currentRow(), rows);

    // The rebuild asks first: Cancel keeps the grid, OK builds it again.
    testsupport::DialogScript dialogs;
    dialogs->answer("화면의 자료를 지우고 다시 작성합니다.", platform::Answer::cancel);
    f->command(4)->click();
    EXPECT_EQ(f->grid()->rowCount(), rows + 1);
    dialogs->answer("화면의 자료를 지우고 다시 작성합니다.", platform::Answer::ok);
    f->command(4)->click();
    EXPECT_EQ(f->grid()->rowCount(), 2);  // the row and the separator row
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    EXPECT_EQ(dialogs->asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(dialogs->asked()[0].icon, platform::Icon::question);
    EXPECT_EQ(dialogs->asked()[0].default_answer, platform::Answer::cancel);
    EXPECT_TRUE(dialogs->problems().empty());
}

}  // namespace
