// The context pop-up: its buttons by the captions given, the command words
// and arguments each caller gets, the copy buffers kept per caller kind and
// lost with a new pop-up, the placement at the mouse, and leaving it.

#include "core/lpopup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/windows.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

using core::lpopup;
using xbase::K;
using xbase::pad_bytes;

class LpopupTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_ = core::windows();
        core::windows() = core::Windows{};
        core::create_lpopup();
    }
    void TearDown() override {
        core::release_lpopup();
        core::windows() = saved_;
        ProgramFolder::TearDown();
    }
    lpopup& p() { return *core::g().lpopup; }
    std::string tdir(std::size_t i) { return core::g().tdir(i); }

    // change() with one caller's form name and the six captions of the
    // launcher's cell, left hidden: the button is pressed by the test.
    void open(std::string_view formname, std::string_view caption = "x") {
        p().change(formname, caption, "1", "2", "3", "4", "5", "6", {}, false);
    }

    // The cost sheet's foodstuff list with one row standing.
    void costsheet_row(std::string_view key44, std::string_view name) {
        xbase::Table::create(root() / "sfdbf24.dbf", {{"foodstuffs", 'C', 20},
                                                      {"std1", 'C', 10},
                                                      {"std2", 'C', 10},
                                                      {"unit", 'C', 4},
                                                      {"fss", 'C', 20}});
        xbase::Table& t = xbase::WorkAreas::global().use(root(), "sfdbf24");
        t.append_blank();
        t.replace("foodstuffs", key44.substr(0, 20));
        t.replace("std1", key44.substr(20, 10));
        t.replace("std2", key44.substr(30, 10));
        t.replace("unit", key44.substr(40, 4));
        t.replace("fss", name);
    }

private:
    core::Windows saved_;
};

TEST_F(LpopupTest, EmptyCaptionsHideTheirButtonsAndChangeEmptiesTheWord) {
    core::g().tdir(5) = "delete";  // left by an earlier use
    p().change("menu12", "x", K("찾아보기"), K("복사"), K("붙여넣기"), K("삭제"), K("복구"), "", {},
               false);
    int shown = 0;
    for (int n = 1; n <= 6; ++n) shown += p().button(n)->isVisibleTo(&p()) ? 1 : 0;
    EXPECT_EQ(shown, 5);
    EXPECT_FALSE(p().button(6)->isVisibleTo(&p()));
    EXPECT_EQ(p().button(3)->text(), QString::fromUtf8("붙여넣기"));
    EXPECT_EQ(tdir(5), "");
    EXPECT_EQ(p().formname(), "menu12");
    EXPECT_EQ(p().caption(), "x");
}

TEST_F(LpopupTest, LeavingWithoutAChoiceHidesItAndLeavesNoWord) {
    int left = 0;
    QObject::connect(&p(), &lpopup::left, [&] { ++left; });
    p().change("MENULIST", K("밥"), K("식단짜기"), K("복사"), K("붙여넣기"), K("삭제"),
               K("급식인원"), K("경비계산"));
    ASSERT_TRUE(p().isVisible());
    // A press outside the pop-up closes it, as a click on another window does.
    QTest::mouseClick(&p(), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(p().isVisible());
    EXPECT_EQ(tdir(5), "");
    EXPECT_EQ(left, 1);

    p().change("MENULIST", K("밥"), "a", "b", "c", "d", "e", "f");
    QTest::keyClick(&p(), Qt::Key_Escape);
    EXPECT_FALSE(p().isVisible());
    EXPECT_EQ(tdir(5), "");
}

TEST_F(LpopupTest, PlacedAtTheMouseShiftedLeftBeyond670AndKeptOnTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(108, 150);
    struct Case {
        QPoint mouse;
        QPoint top_left;
    } cases[] = {
        {{700, 100}, {580, 100}},  // beyond 670: 120 to the left
        {{670, 100}, {670, 100}},  // at 670: where the mouse is
        {{300, 700}, {300, 618}},  // near the bottom: lifted onto the screen
        {{1020, 10}, {900, 10}},   // shifted, and it fits
        {{-5, -5}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lpopup::placement(c.mouse, size, screen), c.top_left) << c.mouse.x();
    // A small screen: the shift alone would leave it cut off on the right.
    EXPECT_EQ(lpopup::placement({700, 0}, size, QRect(0, 0, 640, 480)), QPoint(532, 0));
}

TEST_F(LpopupTest, EachCallersButtonsGiveTheirWordsAndArguments) {
    struct Case {
        const char* formname;
        int button;
        const char* tdir5;
    } cases[] = {
        {"menu12", 1, "search"},    {"menu12", 4, "delete"},    {"menu12", 5, "undelete"},
        {"menu12", 6, "new4a"},     {"LBASE11", 1, "search"},   {"LBASE11", 4, "delete"},
        {"LBASE11", 5, "undelete"}, {"LBASE11", 6, "append"},   {"MENULIST", 1, "menu11"},
        {"MENULIST", 4, "delete"},  {"MENULIST", 5, "lbase51"}, {"MENULIST", 6, "menu12"},
        {"3menu2", 1, "menu11"},    {"3menu2", 5, "lbase51"},   {"3menu2", 6, "menu12"},
        {"menu12x", 6, "new4a"},  // recognised by its beginning
    };
    for (const Case& c : cases) {
        open(c.formname);
        p().press(c.button);
        EXPECT_EQ(tdir(5), c.tdir5) << c.formname << " " << c.button;
    }
    // Copies give no word.
    for (const char* f : {"menu12", "LBASE11", "MENULIST", "3menu2"}) {
        open(f);
        p().press(2);
        EXPECT_EQ(tdir(5), "") << f;
    }
    // The day delete names the header's own day.
    open("5menu1");
    p().press(4);
    EXPECT_EQ(tdir(5), "daydelete");
    EXPECT_EQ(tdir(4), "5menu1");
}

TEST_F(LpopupTest, CellAndDayCopiesArePastedLaterAndADayPasteNeedsACopy) {
    // "일간복구" before any "일간복사": nothing.
    core::g().tdir(4) = "kept";
    open("2menu1");
    p().press(3);
    EXPECT_EQ(tdir(5), "");
    EXPECT_EQ(tdir(4), "kept");

    open("2menu1");
    p().press(2);  // 일간복사
    open("6menu3");
    p().press(3);  // 일간복구 on another launcher's header
    EXPECT_EQ(tdir(5), "dayrecover");
    EXPECT_EQ(tdir(4), "2menu1");

    // A cell paste with nothing copied hands a blank dish; a copied cell its caption.
    open("MENULIST", K("김치"));
    p().press(3);
    EXPECT_EQ(tdir(5), "recover");
    EXPECT_EQ(tdir(4), "");
    open("MENULIST", K("김치"));
    p().press(2);
    open("MENULIST", K("국"));
    p().press(3);
    EXPECT_EQ(tdir(4), K("김치"));

    // A new pop-up forgets every copy.
    core::create_lpopup();
    open("6menu3");
    p().press(3);
    EXPECT_EQ(tdir(5), "");
    open("MENULIST");
    p().press(3);
    EXPECT_EQ(tdir(4), "");
}

TEST_F(LpopupTest, CostSheetAndDishScreenCopiesStayWithTheirOwnKind) {
    const std::string key =
        pad_bytes("F001", 20) + pad_bytes("A", 10) + pad_bytes("B", 10) + "kg  ";
    costsheet_row(key, K("쌀"));
    open("menu12");
    p().press(2);
    EXPECT_EQ(tdir(5), "");

    // The dish screen copies the key it put into tdir(4) and empties it.
    const std::string dish_key = pad_bytes("D009", 44);
    core::g().tdir(4) = dish_key;
    open("LBASE11");
    p().press(2);
    EXPECT_EQ(tdir(4), "");

    // Another day's cost sheet: the 64-byte item.
    open("menu12");
    p().press(3);
    EXPECT_EQ(tdir(5), "recover");
    EXPECT_EQ(tdir(4), key + pad_bytes(K("쌀"), 20));
    EXPECT_EQ(tdir(4).size(), 64u);

    // The dish screen's paste gets its own key, never the cost sheet's item.
    open("LBASE11");
    p().press(3);
    EXPECT_EQ(tdir(5), "recover");
    EXPECT_EQ(tdir(4), dish_key);
}

}  // namespace
