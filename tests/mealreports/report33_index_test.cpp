/*
 * Drives the report33 day sheet through its window and checks what it builds, calculates, asks and
 * saves. SetUp stores one day of records; a test then opens the screen, works it by keys or direct
 * calls, and reads the results back from cells and boxes. Closing stores the day, so a second
 * opening shows the edits instead of a fresh build. The window, the screen registry, the olist
 * marks and core::g() live outside the test bodies, so a test marks "re33" before it opens and
 * closes the screen before it ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <string>

#include "core/journal.h"
#include "core/olist.h"
#include "core/screens.h"
#include "daylog_fixture.h"
#include "mealreports/register.h"
#include "mealreports/ui/report33.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

using namespace daylogfixture;
using mealreports::ui::current_report33;

// 쌀 gets both a foodstuff record and a cost line of 10, so a build puts it on row 1. 무 gets only
// the foodstuff record: it is absent from a built sheet until the picker brings it in.
class Report33 : public LogFolder {
protected:
    void SetUp() override {
        LogFolder::SetUp();
        served(lunch, 100);
        dish_on(wednesday, 1, "밥", lunch);
        food(key("쌀"), 0, 0, 350, 6);
        food(key("무"), 0, 10, 20, 1);
        cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
    }
    // A cell that holds no item reads as an empty string, so a missing cell and a blank one
    // compare alike and no null item is dereferenced.
    static QString item(QTableWidget* g, int r, int c) {
        return g->item(r, c) ? g->item(r, c)->text() : QString();
    }
};

TEST_F(Report33, TheRegisteredScreenShowsTheDayAndEveryClosingSavesIt) {
    mealreports::register_screens();
    ASSERT_TRUE(core::screen_registered(core::screen::report33));
    EXPECT_TRUE(core::rerunner_registered("daylog-save"));
    // The mark is set again before each opening, because closing puts it back to 0.
    core::olist_mark("re33", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report33,
                                  {cp("인쇄하기--급식일지--"), std::string("menu4230")}));
    auto* form = current_report33();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("인쇄하기--급식일지--"));
    EXPECT_EQ(form->property("help_topic").toInt(), 2560);
    QTableWidget* sheet = form->sheet();
    EXPECT_EQ(sheet->rowCount(), 41);
    EXPECT_TRUE(sheet->isColumnHidden(0));
    EXPECT_EQ(sheet->horizontalHeaderItem(1)->text(), QString::fromUtf8("재료 식품명"));
    EXPECT_EQ(sheet->horizontalHeaderItem(4)->text(), QString::fromUtf8("열량"));
    EXPECT_EQ(item(sheet, 1, 1), QString::fromUtf8("쌀"));
    EXPECT_TRUE(sheet->item(0, 2)->font().italic());
    EXPECT_EQ(sheet->item(0, 2)->background().color(), QColor(192, 192, 192));
    EXPECT_EQ(sheet->item(39, 2)->background().color(), QColor(192, 192, 192));
    EXPECT_EQ(sheet->item(40, 2)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(form->menu_line(0)->text(), QString::fromUtf8("  밥"));
    EXPECT_EQ(form->date_box()->text(), QString::fromUtf8("2003.05.07 (수)"));
    EXPECT_EQ(form->figure_box(0)->text(), "150");
    EXPECT_EQ(form->total_box(0)->text(), "10.00");
    EXPECT_EQ(form->counts()->verticalHeaderItem(0)->text(), QString::fromUtf8("중식"));
    EXPECT_EQ(item(form->counts(), 0, 1), "100");
    EXPECT_EQ(form->spinner()->value(), 9);
    // Enter in the spinner moves on and presses no command.
    form->spinner()->setFocus();
    QTest::keyClick(form->spinner(), Qt::Key_Return);
    EXPECT_EQ(sheet->rowCount(), 41);
    EXPECT_FALSE(form->spinner()->hasFocus());

    // A total typed in: portion and nutrients follow, and the total boxes.
    sheet->item(1, 2)->setText("20");
    // Nothing is taken off for 쌀, so the portion is 1000 x 20 / 100 persons = 200.00.
    EXPECT_EQ(item(sheet, 1, 3), "200.00");
    EXPECT_EQ(form->total_box(0)->text(), "20.00");
    // setText replaces the text from code, while the typed y goes through the key handling a user
    // triggers. Both must reach the saved day, as "xy".
    form->menu_line(1)->setText("x");
    QTest::keyClicks(form->menu_line(1), "y");
    // Esc closes, and closing saves.
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(current_report33(), nullptr);
    EXPECT_EQ(core::olist_state("re33"), 0);

    // Opened again: the saved day, not a build.
    core::olist_mark("re33", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report33,
                                  {cp("급식일지한빛.통합.05/07 (수)"), std::string("menu1200")}));
    form = current_report33();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(item(form->sheet(), 1, 2), "20");  // as typed
    EXPECT_EQ(form->menu_line(1)->text(), "xy");
    form->press_day(1);
    // One day on, only the date part of the handed-over title changes.
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("급식일지한빛.통합.05/08 (목)"));
    EXPECT_EQ(form->date_box()->text(), QString::fromUtf8("2003.05.08 (목)"));
    // The registry's closing runs the screen's own.
    core::openclose();
    QApplication::processEvents();
    EXPECT_EQ(current_report33(), nullptr);
    core::unregister_screen(core::screen::report33);
}

TEST_F(Report33, ThePickerGivesTheLineItsFoodstuffAndCancelKeepsIt) {
    served(supper, 100);  // the persons value the build leaves: its last record's
    // Openings of lbase21 are recorded instead of shown, so the test itself plays the picker: it
    // sets tdir(5) and then calls picker_returned.
    testsupport::RecordingScreens screens{core::screen::lbase21};
    core::olist_mark("re33", 1);
    auto* form = mealreports::ui::open_report33(cp("인쇄하기--급식일지--"), "menu4230");
    form->pick_name(2, QString::fromUtf8("무"));
    ASSERT_EQ(screens.openings().size(), 1u);
    EXPECT_EQ(u(core::text_arg(screens.openings()[0].with, 0)), "재료선택--식품.--급식일지--");
    EXPECT_EQ(u(core::text_of(screens.openings()[0].state.tdir(5))), "무");
    // Cancel: the picker copies tdir(4) back into tdir(5). With the
    // automatic build ticked the return builds nothing: the edit stays.
    form->automatic_box()->setChecked(true);
    form->sheet()->item(1, 4)->setText("123");
    core::g().tdir(5) = core::g().tdir(4);
    form->picker_returned();
    // sheet_row counts from 1 and the grid from 0, so sheet_row(3) is the row given to pick_name
    // as 2.
    EXPECT_TRUE(mealreports::sheet_row(3).blank_name());
    EXPECT_EQ(item(form->sheet(), 1, 4), "123");
    // A pick: key and short name; the blank total becomes persons / 10.
    form->pick_name(2, QString::fromUtf8("무"));
    // The picker's answer is one string, the key followed by the short name padded to 20 bytes. 무
    // takes two bytes in CP949, so 18 are padding.
    core::g().tdir(5) = key("무") + xbase::pad_bytes(cp("무"), 20);
    form->picker_returned();
    EXPECT_EQ(item(form->sheet(), 2, 1), QString::fromUtf8("무"));
    EXPECT_EQ(item(form->sheet(), 2, 2), "10");
    // 1000 x 10 / 100 x 0.9; 90 / 10 x 10 / 100 x 20
    EXPECT_EQ(item(form->sheet(), 2, 3), "90.00");
    EXPECT_EQ(item(form->sheet(), 2, 4), "18.00");
    EXPECT_EQ(form->total_box(0)->text(), "20.00");
    form->close_screen();
    QApplication::processEvents();
}

TEST_F(Report33, RebuildAsksFirstAndTheLineButtonsWorkOnTheCursorRow) {
    core::olist_mark("re33", 1);
    auto* form = mealreports::ui::open_report33(cp("인쇄하기--급식일지--"), "menu4230");
    form->sheet()->item(1, 1)->setText(QString());  // no picker registered: kept as typed
    const std::string question =
        "화면의 자료를 지우고,\n 경비계산 자료를 사용하여 다시 작성합니다.";
    {
        // The answer is scripted before the press, because the question comes up inside
        // press_rebuild. Each block has its own script, so asked() counts that block's questions.
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::cancel);
        form->press_rebuild();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].icon, platform::Icon::question);
        EXPECT_EQ(dialogs->asked()[0].default_answer, platform::Answer::cancel);
    }
    EXPECT_EQ(item(form->sheet(), 1, 1), "");
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::ok);
        form->press_rebuild();
    }
    EXPECT_EQ(item(form->sheet(), 1, 1), QString::fromUtf8("쌀"));
    // The line buttons take no row argument: they work on the current cell, so it is set first.
    form->sheet()->setCurrentCell(1, 1);
    form->press_delete();
    // The 41 rows lose one, and without 쌀 the total falls to 0.00. The restore puts the same line
    // in at row 3, away from where it was deleted, and the total returns to 10.00.
    EXPECT_EQ(form->sheet()->rowCount(), 40);
    EXPECT_EQ(form->total_box(0)->text(), "0.00");
    form->sheet()->setCurrentCell(3, 1);
    form->press_restore();
    EXPECT_EQ(item(form->sheet(), 3, 1), QString::fromUtf8("쌀"));
    EXPECT_EQ(form->total_box(0)->text(), "10.00");
    form->press_insert();  // the cursor is back on the first row
    EXPECT_EQ(form->sheet()->rowCount(), 42);
    EXPECT_EQ(item(form->sheet(), 1, 2), "kg");
    form->close_screen();
    QApplication::processEvents();
}

}  // namespace
