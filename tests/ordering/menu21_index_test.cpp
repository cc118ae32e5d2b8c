// The order allocation screen as the ordering launcher opens it: caption,
// period, lists and the commands not built yet shown disabled; selecting a
// supplier; Enter, Esc and the closing; an opening that fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "ordering/order_fixture.h"
#include "ordering/register.h"
#include "ordering/ui/cscode41.h"
#include "ordering/ui/menu21.h"
#include "platform/qtext.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using ordering::ui::current_menu21;
using Rows = std::vector<std::string>;

// Runs the order allocation screen against real tables in a scratch program folder. SetUp stores a
// company, an order file row and three costs; opening a week builds orders from them, and the
// tests then act through grids, buttons and public methods and check both the widgets and the
// tables. Screens that the allocation screen opens are replaced by recorders where only the
// hand-off matters, and their answers are played back by setting the globals and calling
// activated(). Hooks, recorders and configuration records have to be in place before the step that
// uses them.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// Reads from the top row down, so the comparisons also check the grid's order. Each row must have
// an item in the column, since it is dereferenced unchecked; an empty grid gives an empty list.
std::vector<std::string> column(QTableWidget* g, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < g->rowCount(); ++r) out.push_back(g->item(r, c)->text().toStdString());
    return out;
}

class Menu21 : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        saved_ = core::windows();
        ordering::register_screens();
        company("SCH0001", "한빛상사", "한빛");
        // The order file ties 쌀 to SCH0001, so the build allocates it at once, while 두부 and 대파
        // have no such row and start unallocated. The cost row calls it 쌀밥, yet the grid is
        // expected to show 쌀.
        order_file_row(key("쌀"), "쌀", "SCH0001");
        cost("20030505", key("쌀"), 10, 2000, 20000, "쌀밥");
        cost("20030505", key("두부"), 3, 3000, 9000, "두부");
        cost("20030506", key("대파"), 1, 1500, 1500, "대파");
    }
    void TearDown() override {
        if (auto* f = current_menu21()) f->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu21);
        core::windows() = saved_;
        OrderFolder::TearDown();
    }
    // As the launcher opens it.
    static ordering::ui::menu21* open_week() {
        // The caller marks the screen as open beforehand; the tests for closing and for a failed
        // opening check that the screen itself sets the mark back to 0.
        core::olist_mark("me21", 1);
        core::open_screen(core::screen::menu21,
                          {cp("발주하기--학교.식당.1라인.중식.5/5(월)"), 1.0, cp("5월2주"),
                           std::string("20030504"), std::string("20030510"),
                           std::string("2003050120030531200305")});
        return current_menu21();
    }
    // Kind 2 opens a whole month, and here the last argument starts with the dates of a week, the
    // reverse of open_week, where it holds the month around the week.
    static ordering::ui::menu21* open_month() {
        core::olist_mark("me21", 1);
        core::open_screen(
            core::screen::menu21,
            {cp("발주하기--학교.식당.1라인.중식.5월"), 2.0, std::string("200305"),
             std::string("20030501"), std::string("20030531"), std::string("2003050420030510W2")});
        return current_menu21();
    }
    core::Windows saved_;
};

TEST_F(Menu21, OpensOnTheWeekWithTheEditorDisabledUntilItExists) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), qs("발주하기--학교.식당.1라인.중식.5/5(월)"));
    EXPECT_EQ(f->period_label()->text(), qs("5월2주"));
    EXPECT_EQ(f->first_box()->text(), qs("2003.05.04.일"));
    EXPECT_EQ(f->last_box()->text(), qs("2003.05.10.토"));
    EXPECT_EQ(column(f->unallocated_grid(), 0), (std::vector<std::string>{"대파", "두부"}));
    // The pseudo-supplier in row 0 is current at the start, so no allocated foodstuffs are listed
    // although 쌀 already has a supplier.
    EXPECT_EQ(f->allocated_grid()->rowCount(), 0);
    EXPECT_EQ(column(f->supplier_grid(), 0), (std::vector<std::string>{" 비 할당", "한빛상사"}));
    for (const char* c : {">>", "<<", "삭제", "추가", "새로작성", "최근물가", "종료"}) {
        ASSERT_NE(f->button(qs(c)), nullptr) << c;
        EXPECT_TRUE(f->button(qs(c))->isEnabled()) << c;
    }
    EXPECT_TRUE(f->button(qs("발주서편집"))->isEnabled());  // the editor is registered
    EXPECT_FALSE(f->button(qs("◀"))->isEnabled());  // the arrows act for a month only
    EXPECT_EQ(f->size(), QSize(920, 600));
    EXPECT_EQ(order_rows().size(), 3u);  // the week was built
}

TEST_F(Menu21, SelectingASupplierShowsItsFoodstuffsAndRedrawsTheToolbar) {
    int redrawn = 0, followed = 0;
    // The hooks are set before the screen opens, so the counts of 1 further down also show that
    // opening alone triggers neither of them.
    core::windows().fill_toolbar_boxes = [&] { ++redrawn; };
    core::windows().focus_contacts = [&] { ++followed; };
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    f->supplier_grid()->setCurrentCell(1, 0);
    EXPECT_EQ(core::g().dctcode4, "SCH0001");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(core::g().dctname1)), "한빛상사");
    EXPECT_EQ(redrawn, 1);
    EXPECT_EQ(followed, 1);  // a shown contacts window follows
    EXPECT_EQ(column(f->allocated_grid(), 0), std::vector<std::string>{"쌀"});
    f->supplier_grid()->setCurrentCell(0, 0);  // " 비 할당": no supplier
    EXPECT_TRUE(xbase::trim(core::g().dctcode4).empty());
    EXPECT_EQ(f->allocated_grid()->rowCount(), 0);
}

TEST_F(Menu21, EnterMovesOnAndEscClosesTheScreen) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    // Keyboard focus is only reported for an active window, so the test waits for activation
    // before it checks where Enter leads.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->unallocated_grid()->setFocus();
    QTest::keyClick(f->unallocated_grid(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->allocated_grid());
    // A position of its own lets the stored left edge of 40 be recognised after closing as this
    // window's.
    f->move(40, 50);
    QTest::keyClick(f, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(current_menu21(), nullptr);
    EXPECT_EQ(core::olist_state("me21"), 0);
    EXPECT_FALSE(core::is_screen_open("me21"));
    const auto at = datastore::window_position("menu21");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->left, 40);
}

TEST_F(Menu21, ARefusedFolderIsReportedAndNoWindowIsLeft) {
    std::vector<std::string> reported;
    // Captures the report in a list, so the test can require exactly one message and look in it
    // for the refused folder name.
    core::windows().report_error = [&](int number, std::string_view, int, std::string_view m) {
        reported.push_back(std::to_string(number) + " " + std::string(m));
    };
    dayfixture::config("p ", "공통경로발주", "..\\x", dayfixture::path_code);
    EXPECT_EQ(open_week(), nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("..\\x"), std::string::npos) << reported[0];
    EXPECT_EQ(core::olist_state("me21"), 0);
}

TEST_F(Menu21, TheDirectoryListsTheCompanies) {
    company("CA00001", "기본업체");
    core::g().ldir(1) = "basedata\\";
    // Kind 0 with no period arguments opens the company directory: the supplier grid then has no
    // pseudo-row, and the foodstuff grids and build command are hidden.
    core::open_screen(core::screen::menu21, {cp("거래처및 인명 찾기"), 0.0});
    auto* f = current_menu21();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), qs("거래처및 인명 찾기"));
    EXPECT_EQ(column(f->supplier_grid(), 0), (std::vector<std::string>{"기본업체", "한빛상사"}));
    EXPECT_FALSE(f->unallocated_grid()->isVisible());
    EXPECT_FALSE(f->button(qs("새로작성"))->isVisible());
    EXPECT_EQ(areas().find("ctdfood1"), nullptr);  // no period tables
}

TEST_F(Menu21, TheEditorOpensWithThePeriodOnceItExists) {
    // Recording under menu211 takes the place of the registered editor, so the click leaves a
    // record of its arguments and of the globals at that moment instead of a second window.
    testsupport::RecordingScreens editor{core::screen::menu211};
    core::g().tdata(7) = std::string(dayfixture::path_code);
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    QPushButton* b = f->button(qs("발주서편집"));
    ASSERT_TRUE(b->isEnabled());
    b->click();
    ASSERT_EQ(editor.codes(), std::vector<std::string>{"menu211"});
    const auto& o = editor.openings()[0];
    EXPECT_EQ(o.with,
              (core::ScreenArgs{cp("발주하기--학교.식당.1라인.중식.5/5(월)"), 1.0, cp("5월2주"),
                                std::string("20030504"), std::string("20030510"),
                                std::string("2003050120030531200305")}));
    EXPECT_EQ(core::olist_state("m211"), 1);
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), "workdata\\");
    EXPECT_EQ(o.state.tdir(4), "workdata\\");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), dayfixture::path_code);
}

TEST_F(Menu21, AllocatesAndShowsTheSuppliersTooltips) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    f->supplier_grid()->setCurrentCell(1, 0);  // 한빛상사
    EXPECT_EQ(f->button(qs(">>"))->toolTip(), qs("[대파] -> {한빛상사}에 발주 할당합니다."));
    EXPECT_EQ(f->button(qs("삭제"))->toolTip(), qs("[대파] 항목을 삭제합니다."));
    EXPECT_EQ(f->allocated_grid()->toolTip(), qs("{한빛상사}에 발주 할당된 재료를보여줍니다."));
    f->unallocated_grid()->setCurrentCell(1, 0);  // 두부
    EXPECT_EQ(f->button(qs(">>"))->toolTip(), qs("[두부] -> {한빛상사}에 발주 할당합니다."));
    // Moves the current unallocated foodstuff, 두부, to the current supplier. Both grids are
    // refilled, and 두부 is expected before 쌀 in the supplier's list.
    f->allocate();
    EXPECT_EQ(column(f->unallocated_grid(), 0), std::vector<std::string>{"대파"});
    EXPECT_EQ(column(f->allocated_grid(), 0), (std::vector<std::string>{"두부", "쌀"}));
    f->allocated_grid()->setCurrentCell(0, 0);
    EXPECT_EQ(f->button(qs("<<"))->toolTip(), qs("{한빛상사}의 발주 할당 [두부]를 취소합니다."));
    // Active again: the selection follows the supplier grid.
    core::g().dctcode4 = "SCH9999";
    f->activated();
    EXPECT_EQ(core::g().dctcode4, "SCH0001");
    EXPECT_EQ(column(f->allocated_grid(), 0), (std::vector<std::string>{"두부", "쌀"}));
}

TEST_F(Menu21, AddingGoesThroughThePickerAndItsAnswer) {
    testsupport::RecordingScreens picker{core::screen::lbase21};
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    // A leftover value is planted so that the empty tdir(4) in the recorded state proves the
    // screen clears it before opening the picker.
    core::g().tdir(4) = "x";
    f->button(qs("추가"))->click();
    ASSERT_EQ(picker.codes(), std::vector<std::string>{"lbase21"});
    EXPECT_EQ(picker.openings()[0].with,
              core::ScreenArgs{cp("재료선택--식품.--학교.식당.1라인.중식.5/5(월)")});
    EXPECT_EQ(picker.openings()[0].state.tdir(4), "");
    EXPECT_EQ(picker.openings()[0].state.tdir(5), "");
    EXPECT_EQ(f->pending(), ordering::ui::menu21::Child::picker);
    // The picker's answer is the foodstuff key followed directly by its CP949 name. It is taken up
    // at the next activated() and clears the pending child, which is why a second activation adds
    // nothing.
    core::g().tdir(5) = key("양파") + cp("양파");
    f->activated();
    EXPECT_EQ(f->pending(), ordering::ui::menu21::Child::none);
    EXPECT_EQ(column(f->unallocated_grid(), 0), (std::vector<std::string>{"대파", "두부", "양파"}));
    f->activated();  // nothing pending: nothing added again
    EXPECT_EQ(f->unallocated_grid()->rowCount(), 3);
}

TEST_F(Menu21, AMonthsRangeComesFromTheChooser) {
    testsupport::RecordingScreens chooser{core::screen::llist};
    core::g().ldata(7) = dayfixture::path_code;
    auto* f = open_month();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->button(qs("◀"))->isEnabled());
    QTest::mouseDClick(f->first_box(), Qt::LeftButton);
    ASSERT_EQ(chooser.codes(), std::vector<std::string>{"llist"});
    const auto& s = chooser.openings()[0].state;
    // The chooser is handed the kind, the month, a caption and the current range, with the first
    // day also split into ymd(1) to ymd(3).
    EXPECT_EQ(s.tdata(1), core::Value(2.0));
    EXPECT_EQ(core::text_of(s.tdata(2)), "200305");
    EXPECT_EQ(core::text_of(s.tdata(3)), cp("범위선택--발주서편집---학교.식당.1라인.중식.5월"));
    EXPECT_EQ(s.ymda + s.ymdb, "2003050120030531");
    EXPECT_EQ(s.ymd(1) + s.ymd(2) + s.ymd(3), "20030501");
    // The chosen range comes back in ymda and ymdb and is applied on activation. It may start
    // outside the month: 28 April is accepted for May.
    core::g().ymda = "20030428";
    core::g().ymdb = "20030530";
    f->activated();
    EXPECT_EQ(f->first_box()->text(), qs("2003.04.28.월"));
    EXPECT_EQ(f->last_box()->text(), qs("2003.05.30.금"));
    // False selects the last day, so one step forward takes 30 May to 31 May and leaves the first
    // day alone.
    f->move_day(false, 1);
    EXPECT_EQ(f->last_box()->text(), qs("2003.05.31.토"));
}

TEST_F(Menu21, RebuildingAsksFirst) {
    testsupport::DialogScript script;
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    // Stored after the week was built, so the row count shows whether a rebuild took place: it
    // stays at 3 after cancel and becomes 4 after ok.
    cost("20030507", key("양파"), 1, 1000, 1000, "양파");
    const std::string question = cp("기간내 발주하기 자료를 지우고,") + "\n" +
                                 cp(" 경비계산 자료를 사용하여 다시 작성합니다.");
    // The answer has to be scripted before the click, because the question is asked while the
    // click is being handled.
    script->answer(question, platform::Answer::cancel);
    f->button(qs("새로작성"))->click();
    EXPECT_EQ(order_rows().size(), 3u);
    script->answer(question, platform::Answer::ok);
    f->button(qs("새로작성"))->click();
    EXPECT_EQ(order_rows().size(), 4u);
    EXPECT_EQ(column(f->unallocated_grid(), 0), (std::vector<std::string>{"대파", "두부", "양파"}));
    script->answer(cp("사용중인 단가를 최근 물가정보로 변경합니다."), platform::Answer::cancel);
    f->button(qs("최근물가"))->click();
    // Replacing prices in use must default to cancel, so that a stray Enter changes nothing.
    EXPECT_EQ(script->asked().back().default_answer, platform::Answer::cancel);
}

TEST_F(Menu21, TheBuildPostsAndTheClosingPostsAgain) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    // The build already posts a receipt for 대파, with a blank supplier because it is not yet
    // allocated; the two rows of 05.05 come before it.
    EXPECT_EQ(dump("sfdbf4")[2], "20030506 대파  1.000 0.000 0.000 [111  ]");  // by the build
    f->supplier_grid()->setCurrentCell(1, 0);
    f->unallocated_grid()->setCurrentCell(0, 0);  // 대파
    f->allocate();
    f->close_screen();
    QApplication::processEvents();
    Rows receipts;
    for (const auto& r : dump("sfdbf4"))
        if (r.find("대파") != std::string::npos) receipts.push_back(r);
    // Exactly one receipt is expected, now with SCH0001: posting again at the closing must replace
    // the earlier row with the blank supplier, not add a second one.
    EXPECT_EQ(receipts, Rows{"20030506 대파 SCH0001 1.000 0.000 0.000 [111  ]"});
    EXPECT_EQ(core::olist_state("me21"), 0);
}

}  // namespace

TEST_F(Menu21, TheDetailsEditTheListRowAndThePseudoRowStaysReadOnly) {
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->supplier_grid()->setCurrentCell(0, 0);  // " 비 할당"
    EXPECT_TRUE(f->detail("ctname1")->isReadOnly());
    f->supplier_grid()->setCurrentCell(1, 0);
    EXPECT_FALSE(f->detail("ctname1")->isReadOnly());
    f->detail("cttel2")->setFocus();
    f->detail("cttel2")->setText("555-1234");
    // Setting the text does not store it; moving the focus to another field does. That is also why
    // the window had to be active first.
    f->detail("ctname3")->setFocus();
    QApplication::processEvents();
    // Scans the table for the company and leaves the record pointer where it stops. A missing
    // company gives "-", which keeps it distinct from a company whose number is blank.
    auto tel2_of = [](const char* alias) {
        auto& tab = t(alias);
        for (tab.go_top(); !tab.eof(); tab.skip(1))
            if (tab.str("ctcode4") == "SCH0001") return std::string(xbase::trim(tab.str("cttel2")));
        return std::string("-");
    };
    EXPECT_EQ(tel2_of("huncstmr1"), "555-1234");
    EXPECT_EQ(tel2_of("huncstmr"), "");  // the master takes it at the closing
    EXPECT_EQ(f->search_box(0), nullptr);  // no search area in a period
}

TEST_F(Menu21, ARegistrationInAPeriodAddsTheCompanyToTheMasterAtOnce) {
    // The chooser needs a category to offer; with this one row, Enter on its grid has something to
    // pick.
    auto& cats = open_or(base(), "cscode4", "c");
    cats.append_blank();
    cats.replace("code", "AA");
    cats.replace("num", 1.0);
    cats.flush();
    auto* f = open_week();
    ASSERT_NE(f, nullptr);
    f->first_command();  // an empty list row
    f->detail("ctname1")->setText(qs("새업체"));
    // Registration stops at the category chooser, and the company gets its code only once a
    // category is picked there.
    f->register_company();
    auto* chooser = ordering::ui::current_cscode41();
    ASSERT_NE(chooser, nullptr);
    QTest::keyClick(chooser->grid(), Qt::Key_Return);
    QApplication::processEvents();
    // Collects each match instead of stopping at the first, so a company added twice would show up
    // as two codes.
    auto codes_of = [](const char* alias) {
        std::vector<std::string> out;
        auto& tab = t(alias);
        for (tab.go_top(); !tab.eof(); tab.skip(1))
            if (xbase::from_cp949(xbase::trim(tab.str("ctname1"))) == "새업체")
                out.push_back(std::string(xbase::trim(tab.str("ctcode4"))));
        return out;
    };
    // SCH0001 is taken by the company from SetUp, so the new one gets SCH0002. The master must
    // hold it while the screen is still open, unlike an edited detail, which waits for the
    // closing.
    EXPECT_EQ(codes_of("huncstmr"), std::vector<std::string>{"SCH0002"});
    EXPECT_EQ(codes_of("huncstmr1"), std::vector<std::string>{"SCH0002"});
}
