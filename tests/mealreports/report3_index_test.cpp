/*
 * Runs the report3 day sheet through building, editing, saving, rebuilding and a visit to the
 * head-count screen. SetUp stores one tally, one dish and one cost line for Wednesday; a test
 * opens the screen on them, presses keys or buttons, and reads the window back. Closing saves the
 * day and the next opening loads it. The visit ends in a new window that still has the edited
 * lines. The "rep3" mark is set before an opening and returns to 0 on closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <string>

#include "core/olist.h"
#include "core/screens.h"
#include "daylog_fixture.h"
#include "mealreports/register.h"
#include "mealreports/ui/report3.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

using namespace daylogfixture;
using mealreports::ui::current_report3;

// One tally of 100 and one cost line of 10 give a sheet whose row 1 is filled and whose row 2 is
// already blank.
class Report3 : public PathFolder {
protected:
    void SetUp() override {
        PathFolder::SetUp();
        tally(code, "1 학년", "1+", "1학년", "9", 100, wednesday);
        dish_on(wednesday, 1, "밥", code);
        food(key("쌀"), 0, 0, 350, 6);
        cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "5", code);
    }
    static QString item(QTableWidget* g, int r, int c) {
        return g->item(r, c) ? g->item(r, c)->text() : QString();
    }
};

TEST_F(Report3, TheRegisteredScreenShowsTheDayAndEscSavesIt) {
    // This call registers report33 as well as report3, so the test unregisters both at its end.
    mealreports::register_screens();
    ASSERT_TRUE(core::screen_registered(core::screen::report3));
    core::olist_mark("rep3", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report3,
                                  {cp("인쇄하기--급식일지--"), std::string("menu4230")}));
    auto* form = current_report3();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("인쇄하기--급식일지--"));
    EXPECT_EQ(form->property("help_topic").toInt(), 2560);
    QTableWidget* sheet = form->sheet();
    EXPECT_EQ(sheet->rowCount(), 39);
    EXPECT_EQ(sheet->columnCount(), 18);
    EXPECT_TRUE(sheet->isColumnHidden(0));
    EXPECT_EQ(sheet->horizontalHeaderItem(2)->text(), QString::fromUtf8("총분량"));
    EXPECT_EQ(item(sheet, 1, 1), QString::fromUtf8("쌀"));
    EXPECT_EQ(sheet->item(37, 2)->background().color(), QColor(192, 192, 192));
    EXPECT_FALSE(sheet->item(1, 1)->font().bold());  // a line
    EXPECT_TRUE(sheet->item(2, 1)->font().bold());   // a blank row
    EXPECT_EQ(form->dish_box()->text(), QString::fromUtf8("  밥"));
    EXPECT_EQ(form->date_box()->text(), QString::fromUtf8("2003.05.07 (수)"));
    EXPECT_EQ(form->total_box(0)->text(), "10.00");
    // isVisibleTo asks whether the box would show along with the form, so the result does not
    // depend on the form being on screen. The box is there for menu4230 and hidden for menu1200.
    EXPECT_TRUE(form->order_box()->isVisibleTo(form));
    EXPECT_EQ(form->order_box()->currentText(), QString::fromUtf8("식품재료순"));
    for (const char* caption :
         {"급식인원", "삽입", "삭제", "복구", "새로작성", "Excel", "어제", "내일", "종료"})
        EXPECT_NE(form->button(QString::fromUtf8(caption)), nullptr) << caption;
    EXPECT_EQ(form->button(QString::fromUtf8("급식인원"))->toolTip(),
              QString::fromUtf8("급식인원 창을 엽니다."));
    EXPECT_EQ(form->button(QString::fromUtf8("삽입"))->toolTip(),
              QString::fromUtf8("현 재료식품 커서 위치에 빈 줄을 삽입합니다."));

    // The key is typed after the built text "  밥", giving "  밥x" on reopening. Focus then moves to
    // the sheet, so that Esc is pressed there and not in the edit box.
    QTest::keyClicks(form->dish_box(), "x");
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(current_report3(), nullptr);
    EXPECT_EQ(core::olist_state("rep3"), 0);

    // Opened again from the cost sheet: the saved day, without the order box.
    core::olist_mark("rep3", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report3,
                                  {cp("급식일지한빛.본관.05/07 (수)"), std::string("menu1200")}));
    form = current_report3();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->dish_box()->text(), QString::fromUtf8("  밥x"));
    EXPECT_FALSE(form->order_box()->isVisibleTo(form));
    form->press_day(1);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("급식일지한빛.본관.05/08 (목)"));
    core::openclose();
    QApplication::processEvents();
    EXPECT_EQ(current_report3(), nullptr);
    core::unregister_screen(core::screen::report3);
    core::unregister_screen(core::screen::report33);
}

TEST_F(Report3, RebuildAsksWithCancelPreselectedAndCancelKeepsTheSheet) {
    core::olist_mark("rep3", 1);
    auto* form = mealreports::ui::open_report3(cp("인쇄하기--급식일지--"), "menu4230");
    form->sheet()->item(1, 1)->setText(QString());  // no picker registered: kept as typed
    const std::string question =
        "화면의 자료를 지우고,\n 경비계산 자료를 사용하여 다시 작성합니다.";
    {
        // A script lives for one block: the first answers Cancel and must leave the emptied cell
        // as it is, the second answers OK and lets the cost line fill it again.
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::cancel);
        form->press_rebuild();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].title, "morva95");
        EXPECT_EQ(dialogs->asked()[0].default_answer, platform::Answer::cancel);
    }
    EXPECT_EQ(item(form->sheet(), 1, 1), "");
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::ok);
        form->press_rebuild();
    }
    EXPECT_EQ(item(form->sheet(), 1, 1), QString::fromUtf8("쌀"));
    form->close_screen();
    QApplication::processEvents();
}

TEST_F(Report3, TheHeadCountVisitReopensTheScreenOnTheSameDayWithTheNewCounts) {
    // Openings of lbase51 are recorded, not shown, so the test stands in for the head-count screen
    // and reports its return itself.
    testsupport::RecordingScreens screens{core::screen::lbase51};
    core::olist_mark("rep3", 1);
    auto* form = mealreports::ui::open_report3(cp("인쇄하기--급식일지--"), "menu4230");
    form->sheet()->item(1, 4)->setText("123");
    form->button(QString::fromUtf8("급식인원"))->click();
    ASSERT_EQ(screens.openings().size(), 1u);
    EXPECT_EQ(core::number_arg(screens.openings()[0].with, 0), 1.0);
    EXPECT_EQ(u(core::text_arg(screens.openings()[0].with, 1)), "급식인원--급식일지--");
    EXPECT_EQ(core::text_of(screens.openings()[0].state.tymd(1)), wednesday);
    // The new tally is stored between the click and the return, as a visit would do it, so the
    // reopened screen has to read the counts afresh.
    tally(code, "2 학년", "2+", "2학년", "9", 40, wednesday);
    form->head_counts_returned();
    QApplication::processEvents();
    auto* again = current_report3();
    ASSERT_NE(again, nullptr);
    // Only addresses are compared. The return replaces the window, so calls from here on go
    // through again.
    EXPECT_NE(again, form);
    EXPECT_EQ(again->windowTitle(), QString::fromUtf8("인쇄하기--급식일지--"));
    // Rows count from 0, so row 1 holds the second tally.
    EXPECT_EQ(item(again->counts(), 1, 2), "40");
    EXPECT_EQ(item(again->sheet(), 1, 4), "123");  // the earlier lines
    EXPECT_EQ(core::olist_state("rep3"), 1);
    again->close_screen();
    QApplication::processEvents();
    EXPECT_EQ(core::olist_state("rep3"), 0);
}

}  // namespace
