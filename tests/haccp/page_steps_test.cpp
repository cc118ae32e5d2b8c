// The foodstuff pages 4 and 5 and the dish pages 6 to 9 and 13 of the HACCP
// screen: the wash, disinfect and thawing marks written at once with their
// cells, the key box, the row change refresh, which items each page lists
// at its next build, and the notes shared with pages 1 and 2.

#include "haccp/page_steps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "haccp/items.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp/ui/page_steps.h"
#include "haccp/ui/record_page.h"
#include "haccp_fixture.h"
#include "support/oracle.h"
#include "support/typing.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using haccp::cell::rgb;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
std::string k(const char* utf8) { return xbase::to_cp949(utf8); }
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }
// A text as the reader dumps one that is not plain ASCII.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out = "x";
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// A click on a check box's or an option's mark, as a user clicks it.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

const QColor white(255, 255, 255);
const QColor washed(0, 255, 64);
const QColor disinfected(255, 255, 0);
const QColor print_mark(64, 128, 128);

// The HACCP screen over an empty base folder; ingredient lines are added
// before it opens, attribute marks once it has made the rows.
class HaccpStepPages : public haccptest::ScreenFolder {
protected:
    void TearDown() override {
        if (form_) form_->close();
        QApplication::processEvents();
        ScreenFolder::TearDown();
    }

    void ingredient(const char* dish, const char* name, const char* std1 = "",
                    const char* std2 = "") {
        auto t = xbase::Table::open(root() / "basedata" / "sfdbf3.dbf");
        t->append_blank();
        t->replace("menu", k(dish));
        t->replace("foodstuffs", k(name));
        t->replace("std1", k(std1));
        t->replace("std2", k(std2));
        t->replace("unit", "kg");
        t->commit();
    }

    haccp::ui::haccp* open_form() {
        form_ = new haccp::ui::haccp;
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_));
        QApplication::processEvents();
        return form_;
    }
    haccp::ui::record_page* show_page(int page) {
        form_->pageframe2()->setCurrentIndex(page - 1);
        QApplication::processEvents();
        return form_->record(page);
    }

    // A mark set on the attribute row, as another page or workstation sets it.
    static void set(const char* alias, const std::string& key, const char* field, int value) {
        xbase::Table& t = areas().get(alias);
        t.set_order(alias);
        ASSERT_TRUE(t.seek(key)) << field;
        t.replace(field, static_cast<double>(value));
        t.commit();
    }
    static void foodstuff(const char* name, const char* std1, const char* std2, const char* field,
                          int value) {
        set(haccp::foodstuff_alias, haccp::foodstuff_key(k(name), k(std1), k(std2)), field, value);
    }
    static void dish(const char* name, const char* field, int value) {
        set(haccp::dish_alias, xbase::pad_bytes(k(name), 20), field, value);
    }
    static int stored(const char* alias, const std::string& key, const char* field) {
        xbase::Table& t = areas().get(alias);
        t.set_order(alias);
        if (!t.seek(key)) return -1;
        return static_cast<int>(t.num(field));
    }
    static int foodstuff_field(const char* name, const char* std1, const char* std2,
                               const char* field) {
        return stored(haccp::foodstuff_alias, haccp::foodstuff_key(k(name), k(std1), k(std2)),
                      field);
    }
    static int dish_field(const char* name, const char* field) {
        return stored(haccp::dish_alias, xbase::pad_bytes(k(name), 20), field);
    }

    static std::vector<QString> names(haccp::ui::record_page* page) {
        std::vector<QString> out;
        auto* m = page->list_model();
        for (int r = 0; r < m->rowCount(); ++r)
            out.push_back(m->data(m->index(r, 0), Qt::DisplayRole).toString());
        return out;
    }
    static QColor cell(haccp::ui::record_page* page, int row, int column) {
        auto* m = page->list_model();
        return m->data(m->index(row, column), Qt::BackgroundRole).value<QColor>();
    }
    static void go_row(haccp::ui::record_page* page, int row) {
        page->list()->setFocus();
        page->list()->setCurrentIndex(page->list_model()->index(row, 0));
    }

    haccp::ui::haccp* form_ = nullptr;
};

// A day with a washed, a disinfected and frozen, a frozen and an unmarked
// foodstuff, used by one dish.
class HaccpFoodstuffPages : public HaccpStepPages {
protected:
    void SetUp() override {
        HaccpStepPages::SetUp();
        plan("20030510", "1", "나물무침");
        ingredient("나물무침", "시금치", "국산");
        ingredient("나물무침", "양파");
        ingredient("나물무침", "새우", "국산", "1kg");
        ingredient("나물무침", "당근");
        plan("20030509", "1", "양파볶음");
        ingredient("양파볶음", "양파");
        open_form();
        foodstuff("시금치", "국산", "", "wash", 1);
        foodstuff("양파", "", "", "disinfect", 1);
        foodstuff("양파", "", "", "heat", 3);
        foodstuff("새우", "국산", "1kg", "heat", 3);
        foodstuff("새우", "국산", "1kg", "thaw", 2);
    }
};

TEST_F(HaccpFoodstuffPages, WashAndDisinfectAreWrittenAtOnceAndTheRowStaysUntilTheNextBuild) {
    auto* page = show_page(4);
    auto* own = page->findChild<haccp::ui::wash_controls*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->lcheckbox1()->text(), qs("세척"));
    EXPECT_EQ(own->lcheckbox2()->text(), qs("소독"));
    ASSERT_EQ(names(page), (std::vector<QString>{qs("시금치(국산)"), qs("양파")}));
    EXPECT_EQ(cell(page, 0, 1), washed);
    EXPECT_EQ(cell(page, 0, 2), white);
    EXPECT_EQ(cell(page, 1, 1), white);
    EXPECT_EQ(cell(page, 1, 2), disinfected);
    EXPECT_EQ(cell(page, 0, 3), print_mark);
    EXPECT_TRUE(own->lcheckbox1()->isChecked());
    EXPECT_FALSE(own->lcheckbox2()->isChecked());

    // Enter moves on from the list through the shared controls to the page's own.
    ASSERT_TRUE(page->list()->hasFocus());
    for (QWidget* next :
         std::initializer_list<QWidget*>{page->check1(), page->ltextbox2(), page->spinner1(),
                                         own->lcheckbox1(), own->lcheckbox2(), page->legend()[0]}) {
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }

    // Both marks of the spinach cleared, one set and cleared again: white
    // cells, the row still listed and still current.
    own->lcheckbox1()->setFocus();
    testsupport::press_key(Qt::Key_Space);
    EXPECT_EQ(foodstuff_field("시금치", "국산", "", "wash"), 0);
    own->lcheckbox2()->setFocus();
    testsupport::press_key(Qt::Key_Space);
    EXPECT_EQ(foodstuff_field("시금치", "국산", "", "disinfect"), 1);
    EXPECT_EQ(cell(page, 0, 2), disinfected);
    testsupport::press_key(Qt::Key_Space);
    EXPECT_EQ(foodstuff_field("시금치", "국산", "", "disinfect"), 0);
    ASSERT_EQ(names(page).size(), 2u);
    EXPECT_EQ(cell(page, 0, 1), white);
    EXPECT_EQ(cell(page, 0, 2), white);
    EXPECT_EQ(cell(page, 0, 3), print_mark);
    EXPECT_EQ(page->list()->currentIndex().row(), 0);
    EXPECT_FALSE(own->lcheckbox1()->isChecked());

    // On disk at once, as another program reads it: spinach neither washed
    // nor disinfected, the onion disinfected.
    std::vector<std::string> marks;
    for (const std::string& line :
         testsupport::dbfread_dump(root() / "basedata" / "hcsfdbf5.dbf")) {
        // wash, disinfect, thaw, print2, print4, print5, improve: the last
        // seven; a field never written reads None.
        std::size_t at = line.size();
        for (int n = 0; n < 7; ++n) at = line.rfind('\t', at - 1);
        for (const char* name : {"시금치", "양파"})
            if (line.find("\t" + hex(k(name)) + "\t") != std::string::npos)
                marks.push_back(line.substr(at + 1));
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"=0\t=0\tNone\t=1\t=1\t=1\t=",
                                               "None\t=1\tNone\t=1\t=1\t=1\t="}));

    // The row change shows the onion's marks; a note typed for it here shows
    // on pages 2 and 5.
    go_row(page, 1);
    EXPECT_FALSE(own->lcheckbox1()->isChecked());
    EXPECT_TRUE(own->lcheckbox2()->isChecked());
    page->ltextbox2()->setFocus();
    testsupport::type_text(qs("재세척"));
    testsupport::press_key(Qt::Key_Tab);

    // The next build leaves the spinach out.
    auto* checkup = show_page(2);
    ASSERT_EQ(names(show_page(4)), std::vector<QString>{qs("양파")});
    EXPECT_TRUE(own->lcheckbox2()->isChecked());
    show_page(2);
    const auto at_checkup = names(checkup);
    const auto onion = std::find(at_checkup.begin(), at_checkup.end(), qs("양파"));
    ASSERT_NE(onion, at_checkup.end());
    go_row(checkup, static_cast<int>(onion - at_checkup.begin()));
    EXPECT_EQ(checkup->ltextbox2()->text(), qs("재세척"));
    auto* thawing = show_page(5);
    ASSERT_EQ(names(thawing), (std::vector<QString>{qs("새우(국산,1kg)"), qs("양파")}));
    go_row(thawing, 1);
    EXPECT_EQ(thawing->ltextbox2()->text(), qs("재세척"));
}

TEST_F(HaccpFoodstuffPages, AThawingMethodIsWrittenAtOnceAndTheKeyBoxFollowsTheRow) {
    auto* page = show_page(5);
    auto* own = page->findChild<haccp::ui::thaw_controls*>();
    ASSERT_NE(own, nullptr);
    core::loptiongroup* thaw = own->loptiongroup1();
    ASSERT_EQ(thaw->button_count(), 3);
    EXPECT_EQ(thaw->button(1)->text(), qs("냉장고에서"));
    EXPECT_EQ(thaw->button(3)->text(), qs("조리과정"));
    EXPECT_TRUE(own->ltextbox1()->isReadOnly());

    ASSERT_EQ(names(page), (std::vector<QString>{qs("새우(국산,1kg)"), qs("양파")}));
    // Enter moves on from the line count through the key box and the
    // options (one stop; the arrows choose within) to the legend lines.
    page->spinner1()->setFocus();
    for (QWidget* next :
         std::initializer_list<QWidget*>{own->ltextbox1(), thaw->button(1), page->legend()[0]}) {
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_EQ(own->ltextbox1()->text(), qs("새우.국산.1kg"));
    EXPECT_EQ(thaw->value(), 2);
    EXPECT_EQ(cell(page, 0, 1), QColor(0, 255, 255));
    EXPECT_EQ(cell(page, 1, 1), white);

    // The onion: frozen, no method yet: none chosen, its name and two points.
    go_row(page, 1);
    EXPECT_EQ(own->ltextbox1()->text(), qs("양파.."));
    EXPECT_EQ(thaw->value(), 0);
    EXPECT_EQ(page->check1()->isChecked(), true);

    struct Case {
        int option;
        QColor colour;
    } cases[] = {{3, QColor(255, 255, 0)}, {1, QColor(0, 0, 255)}, {2, QColor(0, 255, 255)}};
    for (const Case& c : cases) {
        click(thaw->button(c.option));
        EXPECT_EQ(foodstuff_field("양파", "", "", "thaw"), c.option);
        EXPECT_EQ(cell(page, 1, 1), c.colour) << c.option;
        EXPECT_EQ(page->list()->currentIndex().row(), 1);
        EXPECT_EQ(thaw->value(), c.option);
    }
    // Back to the shrimp: its own method and key; the onion's holds.
    go_row(page, 0);
    EXPECT_EQ(thaw->value(), 2);
    EXPECT_EQ(own->ltextbox1()->text(), qs("새우.국산.1kg"));
    EXPECT_EQ(foodstuff_field("새우", "국산", "1kg", "thaw"), 2);
    // The method is the foodstuff's: another day that uses it shows it too.
    form_->select_day(6);
    ASSERT_EQ(names(page), std::vector<QString>{qs("양파")});
    EXPECT_EQ(cell(page, 0, 1), QColor(0, 255, 255));
    EXPECT_EQ(thaw->value(), 2);
    EXPECT_EQ(own->ltextbox1()->text(), qs("양파.."));
    form_->select_day(7);

    // A frozen foodstuff moved to another class leaves the page at its next
    // build; a method code edited by hand shows no option chosen.
    foodstuff("새우", "국산", "1kg", "heat", 2);
    foodstuff("양파", "", "", "thaw", 7);
    show_page(4);
    page = show_page(5);
    ASSERT_EQ(names(page), std::vector<QString>{qs("양파")});
    EXPECT_EQ(thaw->value(), 0);
    EXPECT_EQ(cell(page, 0, 1), white);
}

// A day without foodstuffs: the single blank row stands for none, and the
// page's controls show and store nothing.
TEST_F(HaccpStepPages, TheBlankRowOfADayWithoutFoodstuffsStoresNoMark) {
    open_form();
    auto* washing = show_page(4);
    ASSERT_EQ(names(washing), std::vector<QString>{QString()});
    auto* own4 = washing->findChild<haccp::ui::wash_controls*>();
    click(own4->lcheckbox1());
    EXPECT_FALSE(own4->lcheckbox1()->isChecked());
    EXPECT_EQ(cell(washing, 0, 1), white);

    auto* thawing = show_page(5);
    auto* own5 = thawing->findChild<haccp::ui::thaw_controls*>();
    EXPECT_EQ(own5->ltextbox1()->text(), QString());
    click(own5->loptiongroup1()->button(1));
    EXPECT_EQ(own5->loptiongroup1()->value(), 0);
    EXPECT_EQ(areas().get(haccp::foodstuff_alias).record_count(), 0u);
    const std::uint32_t blank = thawing->current_recno();
    EXPECT_FALSE(haccp::set_thaw(blank, 1));
    EXPECT_FALSE(haccp::set_wash(blank, true));
    EXPECT_EQ(haccp::foodstuff_marks(5, blank).item, 0u);
}

TEST_F(HaccpStepPages, DishPagesListByHeatingAndSampleAtTheirNextBuildAndEditTheirOwnFlag) {
    plan("20030510", "1", "미역국");
    plan("20030510", "2", "잡채");
    open_form();
    dish("미역국", "preserve", 1);

    auto* nonheated = show_page(7);
    ASSERT_EQ(names(nonheated), (std::vector<QString>{qs("미역국"), qs("잡채")}));
    // The heating mark set as page 1 sets it: the dish stays listed until
    // the next build, then moves to page 6.
    dish("잡채", "process3", 1);
    show_page(8);
    show_page(7);
    EXPECT_EQ(names(nonheated), std::vector<QString>{qs("미역국")});
    auto* heated = show_page(6);
    ASSERT_EQ(names(heated), std::vector<QString>{qs("잡채")});
    EXPECT_TRUE(heated->check1()->isChecked());
    click(heated->check1());
    EXPECT_EQ(dish_field("잡채", "print6"), 0);
    EXPECT_EQ(dish_field("잡채", "print7"), 1);
    EXPECT_EQ(cell(heated, 0, 1), white);

    // Serving: the print box follows the row and acts on its dish only.
    dish("잡채", "print9", 0);
    auto* serving = show_page(9);
    ASSERT_EQ(names(serving).size(), 2u);
    EXPECT_TRUE(serving->check1()->isChecked());
    go_row(serving, 1);
    EXPECT_FALSE(serving->check1()->isChecked());
    go_row(serving, 0);
    click(serving->check1());
    EXPECT_EQ(dish_field("미역국", "print9"), 0);
    EXPECT_EQ(dish_field("잡채", "print9"), 0);
    show_page(1);
    EXPECT_FALSE(show_page(9)->check1()->isChecked());

    // Kept samples: a sample set to no leaves the page at its next build,
    // its flag kept.
    auto* samples = show_page(13);
    ASSERT_EQ(names(samples), std::vector<QString>{qs("미역국")});
    click(samples->check1());
    dish("미역국", "preserve", 2);
    show_page(9);
    EXPECT_EQ(names(show_page(13)), std::vector<QString>{QString()});
    EXPECT_EQ(dish_field("미역국", "print13"), 0);

    // A note typed on page 8 is the dish's note on page 1.
    auto* before = show_page(8);
    go_row(before, 1);
    before->ltextbox2()->setFocus();
    testsupport::type_text(qs("덮개사용"));
    testsupport::press_key(Qt::Key_Tab);
    auto* menu = show_page(1);
    go_row(menu, 1);
    EXPECT_EQ(names(menu)[1], qs("잡채"));
    EXPECT_EQ(menu->ltextbox2()->text(), qs("덮개사용"));
}

TEST(HaccpStepCaptions, TheCaptionsInBothLanguages) {
    // Without ldefine open, the defaults of the running language.
    core::g().clanguage = "local";
    EXPECT_EQ(xbase::from_cp949(haccp::wash_captions()[1]), "소독");
    EXPECT_EQ(xbase::from_cp949(haccp::thaw_captions()[1]), "유수에서");
    core::g().clanguage = "english";
    EXPECT_EQ(haccp::wash_captions(), (std::array<std::string, 2>{"Washing", "Disinfect"}));
    EXPECT_EQ(haccp::thaw_captions(),
              (std::array<std::string, 3>{"Cold-Chamber", "Flow-Water", "In-Cooking"}));
    core::g().clanguage = "local";
}

}  // namespace
