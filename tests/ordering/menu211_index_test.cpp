// The order sheet editor as the allocation screen's "발주서편집" opens it:
// caption, period, grids with their colours, a typed day quantity stored
// when the cell is left, paging, the texts in English, Esc closing it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "ordering/order_fixture.h"
#include "ordering/register.h"
#include "ordering/ui/menu21.h"
#include "ordering/ui/menu211.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using ordering::ui::current_menu211;
using Rows = std::vector<std::string>;

// Drives the order sheet editor through its real widgets, reached as a user reaches it: the
// allocation screen is opened on a week and its edit button is clicked. SetUp stores cost rows,
// the opening builds the week's orders from them, and the tests compare the grids, labels and
// stored order rows with figures worked out from those costs. The global window hooks and the
// language are shared state, so TearDown puts them back after closing the screens.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

class Menu211 : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        for (const char* name : {"mdn", "mdn1"}) datastore::make_catalogue_template(tempx(), name);
        // The hooks are copied before register_screens runs, so that TearDown restores them as
        // they stood before this test.
        saved_ = core::windows();
        ordering::register_screens();
        const char* names[] = {"가지", "감자", "고추", "당근", "두부",
                               "마늘", "무",   "배추", "양파", "파"};
        // Ten foodstuffs, each 2 at 1000, are one more than a page holds: nine fill the first page
        // and 파 stands alone on the second.
        for (const char* n : names) cost("20030505", key(n), 2, 1000, 2000, n);
        cost("20030506", key("파"), 1, 1000, 1000, "파");
    }
    void TearDown() override {
        // The editor is closed before the allocation screen that opened it, and both before their
        // tables' folder is torn down.
        if (auto* f = current_menu211()) f->close_screen();
        if (auto* f = ordering::ui::current_menu21()) f->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu21);
        core::unregister_screen(core::screen::menu211);
        core::g().clanguage.clear();
        core::windows() = saved_;
        OrderFolder::TearDown();
    }
    static ordering::ui::menu211* open_week() {
        core::olist_mark("me21", 1);
        core::open_screen(core::screen::menu21,
                          {cp("발주하기--학교.식당.1라인.중식.5/5(월)"), 1.0, cp("5월2주"),
                           std::string("20030504"), std::string("20030510"), std::string()});
        auto* allocation = ordering::ui::current_menu21();
        if (!allocation) return nullptr;
        // Row 0 is the pseudo-supplier for unallocated foodstuffs; no order file row gives these
        // ten a supplier.
        allocation->select_supplier(0);
        allocation->button(qs("발주서편집"))->click();
        return current_menu211();
    }
    core::Windows saved_;
};

TEST_F(Menu211, OpensOnThePeriodWithItsGridsAndColours) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), qs("발주하기--학교.식당.1라인.중식.5/5(월)"));
    EXPECT_EQ(core::olist_state("m211"), 1);
    EXPECT_EQ(f->period_label()->text(), qs("5월2주"));
    EXPECT_EQ(f->page_label()->text(), qs("[1/2]"));
    EXPECT_EQ(f->box("first")->text(), qs("2003.05.04.일"));
    QTableWidget* days = f->day_grid();
    ASSERT_EQ(days->rowCount(), 7);
    EXPECT_EQ(days->item(1, 0)->text(), qs("05.05"));
    EXPECT_EQ(days->horizontalHeaderItem(1)->text(), qs("가지"));
    EXPECT_EQ(days->item(1, 1)->text(), qs("2.000"));
    EXPECT_EQ(days->item(1, 1)->foreground().color(), QColor(0, 0, 0));
    // Row 2 is 05.06, for which 가지 has no cost; white text on the white weekday background makes
    // the zero look blank.
    EXPECT_EQ(days->item(2, 1)->foreground().color(), QColor(255, 255, 255));  // a zero
    EXPECT_EQ(days->item(0, 1)->background().color(), QColor(235, 230, 203));  // Sunday
    EXPECT_EQ(days->item(1, 1)->background().color(), QColor(255, 255, 255));
    QTableWidget* totals = f->total_grid();
    EXPECT_EQ(totals->item(1, 0)->text(), qs(" 단가"));
    EXPECT_EQ(totals->item(2, 1)->text(), qs("2000"));
    EXPECT_EQ(totals->horizontalHeaderItem(1)->text(), qs("kg"));

    days->setCurrentCell(1, 2);
    EXPECT_EQ(days->horizontalHeaderItem(2)->background().color(), QColor(128, 255, 128));
    EXPECT_EQ(f->box("namen")->text(), qs("감자"));
    days->setCurrentCell(1, 3);
    EXPECT_EQ(days->horizontalHeaderItem(2)->background().color(), QColor(192, 192, 192));
    // The amount belongs to the current cell, 고추 on 05.05: 2 x 1000. The whole day would come to
    // 20,000.
    EXPECT_EQ(f->box("day_amount")->text(), qs("2,000"));

    f->button("next_page")->click();
    EXPECT_EQ(f->page_label()->text(), qs("[2/2]"));
    EXPECT_EQ(days->horizontalHeaderItem(1)->text(), qs("파"));
    EXPECT_EQ(days->item(2, 1)->text(), qs("1.000"));
}

TEST_F(Menu211, ATypedQuantityIsStoredWhenTheCellIsLeft) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    QTableWidget* days = f->day_grid();
    days->setCurrentCell(3, 1);
    days->editItem(days->item(3, 1));
    auto* editor = days->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The cell already holds a figure, so it is selected for the typed 4 to replace it instead of
    // being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "4");
    // Tab leaves the cell, and leaving is what stores the quantity; the order rows are read only
    // after that.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    const Rows rows = order_rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "200305 20030507 가지  4.000 4000.00 [1111]"),
              rows.end());
    // The 2 of 05.05 and the new 4 of 05.07 make 6.000, and at 1000 each the amount is 6000.
    EXPECT_EQ(f->total_grid()->item(0, 1)->text(), qs("6.000"));
    EXPECT_EQ(f->total_grid()->item(2, 1)->text(), qs("6000"));
}

TEST_F(Menu211, EnglishTextsAndEscClosing) {
    core::g().clanguage = "english";
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->button("print")->text(), qs("Print"));
    EXPECT_EQ(f->day_grid()->horizontalHeaderItem(0)->text(), qs("Date"));
    QTest::keyClick(f, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(current_menu211(), nullptr);
    EXPECT_EQ(core::olist_state("m211"), 0);
}

}  // namespace
