// The survey sheet and the settlement in the order print screen's form: the
// grid typed into, the rebuild command's question, the option captions and
// the "List" box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "core/screens.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/register.h"
#include "orderdocs/settlement.h"
#include "orderdocs/survey_sheet.h"
#include "orderdocs/ui/menu213.h"
#include "orderdocs/use_log.h"
#include "planning/ledger.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using platform::Answer;
using xbase::K;

class Menu213Documents : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        master_row(key("쌀"), 2000, "쌀");
        order("200305", "20030505", key("쌀"), "", 1, 2000);
        order("200305", "20030507", key("쌀"), "", 2, 4000);
        week_of();
        orderdocs::register_screens();
        ASSERT_TRUE(core::open_screen(core::screen::menu213, {K("인쇄하기--발주서--학교")}));
        f = orderdocs::ui::current_menu213();
        ASSERT_NE(f, nullptr);
    }
    void TearDown() override {
        if (auto* open = orderdocs::ui::current_menu213()) open->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu213);
        PrintFolder::TearDown();
    }
    void choose(std::size_t n) {
        f->document_box()->setCurrentIndex(static_cast<int>(n));
        emit f->document_box()->activated(static_cast<int>(n));
    }
    QString cell(int row, int column) { return f->grid()->item(row, column)->text().trimmed(); }
    orderdocs::ui::menu213* f = nullptr;
};

TEST_F(Menu213Documents, SurveyPricesTypedIntoTheGridAndThePreviousPriceRebuild) {
    choose(orderdocs::survey_sheet);
    QTableWidget* g = f->grid();
    ASSERT_EQ(g->rowCount(), 1);
    for (int c = 0; c < g->columnCount(); ++c) EXPECT_EQ(g->isColumnHidden(c), c >= 7) << c;
    EXPECT_EQ(cell(0, 6), "2000.00");
    g->item(0, 4)->setText("1900");
    g->item(0, 5)->setText("1850");

    testsupport::DialogScript dialogs;
    dialogs->answer("전단가 항목을 현단가 자료로 다시 작성할까요?", Answer::ok);
    f->command(4)->click();
    EXPECT_EQ(cell(0, 6), "1850.00");
    EXPECT_EQ(cell(0, 4), "1900.00");
    auto& m = master();
    m.set_order("sfdbf5");
    ASSERT_TRUE(m.seek(key("쌀")));
    EXPECT_EQ(m.num("uprice"), 1850);
    EXPECT_TRUE(dialogs->problems().empty());
}

TEST_F(Menu213Documents, SettlementCaptionsAndTheListBoxAskForTheRebuild) {
    choose(orderdocs::settlement);
    const auto weekly = f->findChildren<QRadioButton*>();
    ASSERT_EQ(weekly.size(), 2);
    EXPECT_EQ(weekly[0]->text(), QString::fromUtf8("업체별"));
    EXPECT_EQ(weekly[1]->text(), QString::fromUtf8("물품별"));
    EXPECT_EQ(f->box(1)->text(), "List");
    const int rows = f->grid()->rowCount();
    EXPECT_EQ(rows, 3);  // grand total, supplier header, the item

    testsupport::DialogScript dialogs;
    dialogs->answer("화면의 자료를 지우고 다시 작성합니다.", Answer::ok);
    f->box(1)->click();
    EXPECT_TRUE(f->screen().boxes.prices);
    EXPECT_EQ(f->grid()->rowCount(), rows + 2);  // the two order days
    EXPECT_EQ(cell(3, 3), "2003.05.05");

    // Another document: the captions come back.
    choose(orderdocs::survey_sheet);
    EXPECT_EQ(weekly[0]->text(), QString::fromUtf8("주간양식"));
    EXPECT_EQ(f->box(1)->text(), QString::fromUtf8("금액"));
    EXPECT_TRUE(dialogs->problems().empty());
}

TEST_F(Menu213Documents, TheLogsShowOneDayAndTheirTenColumns) {
    ledger_row("20030504", key("쌀"), "이월", 0, 0, 3, "1111 ");
    t(planning::ledger_alias).flush();
    choose(orderdocs::use_log);
    f->box(2)->click();  // all suppliers: the foodstuffs bought from nobody too
    QTableWidget* g = f->grid();
    ASSERT_EQ(g->rowCount(), 1);
    QStringList headers;
    for (int c = 0; c < g->columnCount(); ++c) headers << g->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers.join(","),
              QString::fromUtf8("품명,규격,단위,이월량,구입량,소요량,단가,금액,잔량,업체명"));
    EXPECT_EQ(cell(0, 3), "3.000");
    // No end of the period, no week or month.
    EXPECT_TRUE(f->period_box(false)->isHidden());
    EXPECT_FALSE(f->period_box(true)->isHidden());
    for (QRadioButton* r : f->findChildren<QRadioButton*>()) EXPECT_TRUE(r->isHidden());

    // A double click on the start box asks the chooser for one day.
    testsupport::RecordingScreens screens({core::screen::llist});
    QLineEdit* start = f->period_box(true);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), start->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(start, &click);
    ASSERT_EQ(screens.openings().size(), 1u);
    EXPECT_EQ(screens.openings()[0].state.tdata(1), core::Value(0.0));

    // Another document shows the end again.
    choose(orderdocs::survey_sheet);
    EXPECT_FALSE(f->period_box(false)->isHidden());
}

}  // namespace
