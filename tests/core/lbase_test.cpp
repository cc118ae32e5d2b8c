// The base controls' defaults and the browse window over a real table.

#include "core/lbase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "scratch_folder.h"
#include "core/wmodify.h"
#include "xbase/codepage.h"

namespace {

TEST(LBase, PlaceholderCaptionsAndDefaults) {
    EXPECT_EQ(core::lcheckbox().text(), "Check1");
    EXPECT_EQ(core::llabel().text(), "Label1");
    EXPECT_EQ(core::lcommandbutton().text(), "Command1");
    EXPECT_EQ(core::ltoolbarbutton().text(), "");
    core::loptiongroup group;
    ASSERT_EQ(group.button_count(), 2);
    EXPECT_EQ(group.button(1)->text(), "Option1");
    EXPECT_EQ(group.button(2)->text(), "Option2");
    // Options are counted from 1, and the first is chosen before any click.
    EXPECT_EQ(group.value(), 1);
    group.button(2)->click();
    EXPECT_EQ(group.value(), 2);
    core::lgrid grid;
    // The grid is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the header would appear together with the grid.
    EXPECT_FALSE(grid.verticalHeader()->isVisibleTo(&grid));
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST(LBase, ComboBoxOnlyHoldsValuesOfItsList) {
    core::lcombobox box;
    box.addItems({"1 week", "2 month"});
    EXPECT_FALSE(box.isEditable());
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, "xyz");
    // Typed keys may move the choice within the list, so either entry is accepted; what must not
    // appear is the typed text.
    EXPECT_TRUE(box.currentText() == "1 week" || box.currentText() == "2 month");
}

TEST(LBase, TextBoxSelectsItsWholeTextOnTabAndOnClick) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new core::ltextbox(&form);
    auto* second = new core::ltextbox(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    second->setText("2003.05.07");
    form.show();
    // Only a widget of the active window can have the focus, which the hasFocus() check and the
    // selection on entry depend on.
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(second->selectedText(), "2003.05.07");
    // With the whole text selected, the typed 9 replaces it; without the selection the old date
    // would still be there.
    QTest::keyClicks(second, "9");
    EXPECT_EQ(second->text(), "9");

    second->setText("kim");
    // The focus goes back to the first box, so that the click is what enters the second one. An
    // ordinary line edit would only place the cursor where it was clicked.
    first->setFocus();
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(4, second->height() / 2));
    EXPECT_EQ(second->selectedText(), "kim");
}

TEST(LBase, EnterLeavesATextBoxAsTabDoesAndClicksNoDefaultButton) {
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new core::ltextbox(&form);
    auto* second = new core::ltextbox(&form);
    auto* button = new QPushButton("OK", &form);
    // In a dialog, Return in a line edit normally presses the default button, so this button would
    // count a click if the text box let the key through.
    button->setDefault(true);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(button);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    second->setText("2003.05.07");
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_TRUE(second->hasFocus());
    // Entered as by Tab: the whole text is selected.
    EXPECT_EQ(second->selectedText(), "2003.05.07");
    // The keypad's Enter is a different key code from Return and has to behave the same. From the
    // last text box it moves the focus to the button without pressing it.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(form.result(), 0);
    // A result of 0 is also what a rejected dialog has, so only the visible window proves that the
    // key did not close it.
    EXPECT_TRUE(form.isVisible());
}

class BrowseTest : public testfolder::ProgramFolder {};

TEST_F(BrowseTest, GridShowsVisibleRowsAndWritesEditsToTheTable) {
    const auto path = root() / "huncstmr.dbf";
    xbase::Table::create(path, {{"name", 'C', 10, 0}, {"price", 'N', 8, 2}});
    {
        // The table is filled and released in its own block, before the work area opens the same
        // file.
        auto t = xbase::Table::open(path);
        for (const char* n : {"쌀", "우유", "김치"}) {
            t->append_blank();
            t->replace("name", xbase::K(n));
            t->replace("price", 1.5);
        }
        t->go(2);
        // Record 2 is marked as deleted but keeps its place, so 김치 is still record 3 although the
        // grid shows it as its second row.
        t->remove();
    }
    auto& table = xbase::WorkAreas::global().use(root(), "huncstmr");
    // The record pointer is set here to check after the window closes that browsing and editing
    // leave the table on record 3.
    table.go(3);
    core::wmodify window;
    EXPECT_EQ(window.windowTitle(), "Windows for DataEdit");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    window.browse(xbase::WorkAreas::global().current());
    auto* model = window.model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "name");
    EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(),
              QString::fromUtf8("김치"));
    // The stored 1.5 is shown with the two decimals of the field.
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), "1.50");

    EXPECT_TRUE(model->setData(model->index(1, 0), QString::fromUtf8("배추김치"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(1, 1), "2.25", Qt::EditRole));
    window.done(0);
    EXPECT_EQ(table.recno(), 3u);
    // The areas are closed first, so the values below are read from the file by a newly opened
    // table.
    xbase::WorkAreas::global().close_all();
    auto again = xbase::Table::open(path);
    again->go(3);
    // Four syllables take 8 bytes of the 10-byte field, and two blanks fill the rest.
    EXPECT_EQ(again->str("name"), xbase::K("배추김치") + "  ");
    EXPECT_DOUBLE_EQ(again->num("price"), 2.25);
}

}  // namespace
