// The directory as the toolbar's supplier finder opens it: the search area,
// the detail boxes editing the company master, the registration through the
// grouping chooser, new, copy and cancel, and the search through its buttons
// and its condition box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/screens.h"
#include "core/windows.h"
#include "ordering/order_fixture.h"
#include "ordering/register.h"
#include "ordering/ui/cscode41.h"
#include "ordering/ui/menu21.h"
#include "support/scripted_dialogs.h"

namespace {

using orderfixture::cp;
using ordering::ui::current_cscode41;
using ordering::ui::current_menu21;
using Rows = std::vector<std::string>;

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The first column of the grid from top to bottom, in UTF-8, so it compares directly with the
// literals here.
Rows names(QTableWidget* g) {
    Rows out;
    for (int r = 0; r < g->rowCount(); ++r) out.push_back(g->item(r, 0)->text().toStdString());
    return out;
}

// The fixture opens the real screen on a small master with one company and three category
// counters. Tests act on the widgets and then check the tables through t(), because much of the
// storing happens when focus leaves a box.
class DirectoryScreen : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        // Registering and opening screens changes process-wide state. The windows are kept here
        // and put back in TearDown(), so the next test starts from the same ones.
        saved_ = core::windows();
        ordering::register_screens();
        company("SCH0001", "한빛상사", "한빛");
        category("AA", 0);
        category("BA", 0);
        category("CA", 1);
        core::g().ldir(1) = "basedata\\";
    }
    void TearDown() override {
        // The screen closes and pending events run before the base class takes its folder down, so
        // the form is not left working on tables that are gone.
        if (auto* f = current_menu21()) f->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu21);
        core::unregister_screen(core::screen::menu21_directory);
        core::unregister_screen(core::screen::posddd);
        core::windows() = saved_;
        OrderFolder::TearDown();
    }
    void category(const char* code, double num) {
        auto& c = open_or(base(), "cscode4", "c");
        c.append_blank();
        c.replace("code", code);
        c.replace("num", num);
        c.flush();
    }
    static ordering::ui::menu21* open_directory() {
        core::open_screen(core::screen::menu21_directory, {cp("거래처및 인명 찾기"), 0.0});
        auto* f = current_menu21();
        if (f) {
            // Focus changes reach the boxes only in an active window. Without the wait, a box
            // would be left without its storing step and the tests would depend on timing.
            f->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        }
        return f;
    }
    // The live rows of the master in record order: "name|short|code".
    Rows master_rows() {
        auto& c = t("huncstmr");
        // The screen works on the same master, so the order and record are noted before the walk
        // and restored after it. The order goes back first, then the record.
        const std::string order = c.order();
        const std::uint32_t at = c.recno();
        c.set_order("");
        Rows out;
        for (c.go_top(); !c.eof(); c.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(c.str("ctname1"))) + "|" +
                          xbase::from_cp949(xbase::rtrim(c.str("ctname2"))) + "|" +
                          std::string(xbase::trim(c.str("ctcode4"))));
        c.set_order(order);
        c.go(at);
        return out;
    }
    // Key presses carrying the text, one character each (Hangul included).
    static void type(QWidget* w, const char* utf8) {
        for (const QChar ch : qs(utf8)) {
            // The event carries text but no key code, which is enough for a line edit to insert
            // the character. That lets Hangul be typed without an input method, one change per
            // character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    static void type_name(ordering::ui::menu21* f, const char* utf8) {
        QLineEdit* name = f->detail("ctname1");
        name->setFocus();
        QApplication::processEvents();
        // Selecting everything makes the first character replace the old name instead of adding to
        // it. The events are processed first so that the focus change is finished.
        name->selectAll();
        type(name, utf8);
    }
    core::Windows saved_;
};

TEST_F(DirectoryScreen, TheFinderOpensTheDirectoryWithItsDetailsAndSearchArea) {
    ASSERT_TRUE(core::screen_registered(core::screen::menu21_directory));
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), qs("거래처및 인명 찾기"));
    EXPECT_TRUE(f->search_box(0)->isVisible());
    EXPECT_TRUE(f->condition_box()->isVisible());
    EXPECT_FALSE(f->unallocated_grid()->isVisible());
    EXPECT_EQ(f->detail("ctname1")->text(), qs("한빛상사"));
    EXPECT_TRUE(f->detail("ctcode4")->isReadOnly());
    EXPECT_FALSE(f->detail("ctcode5")->isVisible());
    EXPECT_FALSE(f->button(qs("분류편집"))->isEnabled());
    EXPECT_FALSE(f->button(qs("찾아보기"))->isEnabled());
    // The postal picker's button enables from the registry.
    EXPECT_TRUE(f->button(qs("우편번호"))->isEnabled());
    // The height changes after the focus does, so it is polled for at most 50 times 10 ms. The
    // height reached is returned, so a failure shows the actual value.
    auto height_after = [&](QWidget* focus, int wanted) {
        focus->setFocus();
        for (int i = 0; i < 50 && f->memo_box()->height() != wanted; ++i) QTest::qWait(10);
        return f->memo_box()->height();
    };
    // The memo box grows to 75 while it has the focus and shrinks to 20 once another box takes it.
    EXPECT_EQ(height_after(f->memo_box(), 75), 75);
    EXPECT_EQ(height_after(f->detail("ctname3"), 20), 20);
}

TEST_F(DirectoryScreen, ABoxLeftStoresItsFieldAndTheShortNameFollowsTheName) {
    testsupport::DialogScript script;
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    f->detail("ctname3")->setFocus();
    type(f->detail("ctname3"), "홍길동");
    // Moving the focus away is what stores the representative; typing alone does not stand in for
    // it here, so the master is read after the events have run.
    f->detail("ctcode1")->setFocus();
    QApplication::processEvents();
    auto& c = t("huncstmr");
    c.go(1);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(c.str("ctname3"))), "홍길동");

    // Renaming: the short name follows every keystroke; Cancel puts both back.
    type_name(f, "가나다라마바");
    // Six syllables are 12 bytes in CP949; the short name keeps the first four, which fill its 8
    // bytes.
    EXPECT_EQ(f->detail("ctname2")->text(), qs("가나다라"));
    // The answer is scripted before the focus moves, because the question comes up while the box
    // is being left.
    script->answer(cp("명칭한빛상사을가나다라마바로 변경합니다."), platform::Answer::cancel);
    f->detail("ctname3")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(script->asked().back().title, "Morva95");
    EXPECT_EQ(f->detail("ctname1")->text(), qs("한빛상사"));
    // The company started with the short name 한빛. Cancel restores the long name and derives the
    // short one from it again, so both now read 한빛상사, in the boxes and in the master.
    EXPECT_EQ(f->detail("ctname2")->text(), qs("한빛상사"));
    EXPECT_EQ(master_rows(), Rows{"한빛상사|한빛상사|SCH0001"});

    type_name(f, "새빛");
    script->answer(cp("명칭한빛상사을새빛로 변경합니다."), platform::Answer::ok);
    f->detail("ctname3")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(master_rows(), Rows{"새빛|새빛|SCH0001"});
    // The global copy of the current company's name has to follow the rename as well.
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(core::g().dctname1)), "새빛");
}

TEST_F(DirectoryScreen, ARegistrationWantsANameAndAsksAboutADuplicate) {
    testsupport::DialogScript script;
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    // The new row is written to the master at once, which is why two rows are counted before
    // anything is registered.
    f->first_command();  // "신규등록" with an empty name search box
    // During a registration the buttons change their captions to "등록" and "취소", so looking them up
    // by text also tells which mode the screen is in.
    ASSERT_NE(f->button(qs("등록")), nullptr);
    ASSERT_NE(f->button(qs("취소")), nullptr);
    EXPECT_FALSE(f->button(qs("복사"))->isVisible());
    EXPECT_EQ(master_rows().size(), 2u);

    script->answer(cp("'명칭' 항목을 기록하십시요."), platform::Answer::ok);
    f->button(qs("등록"))->click();
    EXPECT_EQ(script->asked().back().title, "morva95");
    // Without a name the registration stops before the grouping chooser opens.
    EXPECT_EQ(current_cscode41(), nullptr);  // nothing registered

    // The same name, representative and number as another company.
    script->answer(cp("'주의!!' 동일한 항목이 있습니다.") + "\n" + cp("    저장할까요?"),
                   platform::Answer::cancel);
    // Representative and number are empty on both rows, so the same name is enough to make them
    // equal.
    type_name(f, "한빛상사");
    f->detail("ctname3")->setFocus();  // leaving the name of a row without code registers
    QApplication::processEvents();
    EXPECT_EQ(script->asked().back().title, "morva95");
    EXPECT_EQ(current_cscode41(), nullptr);
    // Refusing the duplicate drops the new row altogether and returns the buttons to their normal
    // captions.
    EXPECT_EQ(master_rows(), Rows{"한빛상사|한빛|SCH0001"});
    EXPECT_NE(f->button(qs("신규등록")), nullptr);
    EXPECT_NE(f->button(qs("종료")), nullptr);
}

TEST_F(DirectoryScreen, TheChooserIssuesTheCodeOfTheCategoryAndRemembersIt) {
    testsupport::DialogScript script;
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    // Text in the name search box becomes the name of the new company, so nothing has to be typed
    // into the detail box.
    f->search_box(0)->setText(qs("새상사"));
    f->first_command();
    EXPECT_EQ(f->detail("ctname1")->text(), qs("새상사"));
    f->button(qs("등록"))->click();
    auto* chooser = current_cscode41();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), qs("Gruping Selection"));  // no language set
    chooser->grid()->setCurrentCell(1, 0);  // "BA"
    // The row without code must not stay behind, so closing the chooser with Esc takes the current
    // category just as accepting it would.
    QTest::keyClick(chooser->grid(), Qt::Key_Escape);  // Esc still issues the code
    QApplication::processEvents();
    // BA starts at 0, so the first number gives BA00001. The short name was filled from the name.
    EXPECT_EQ(master_rows(), (Rows{"한빛상사|한빛|SCH0001", "새상사|새상사|BA00001"}));
    EXPECT_EQ(core::g().dctcode4, "BA00001");
    EXPECT_EQ(f->detail("ctcode4")->text(), qs("BA00001"));
    EXPECT_NE(f->button(qs("신규등록")), nullptr);
    EXPECT_TRUE(f->button(qs("복사"))->isVisible());

    // The classification search: the chooser opens on the category chosen
    // last, hands back the prefix and changes no counter.
    f->choose_option(2);
    f->find();
    chooser = current_cscode41();
    ASSERT_NE(chooser, nullptr);
    // Row 1 is "BA", the category used for the registration above.
    EXPECT_EQ(chooser->grid()->currentRow(), 1);
    chooser->grid()->setCurrentCell(0, 0);  // "AA"
    QTest::keyClick(chooser->grid(), Qt::Key_Return);
    QApplication::processEvents();
    // The chooser answers with the prefix of the codes, not the category itself: AA gives SCH.
    EXPECT_EQ(f->search_box(2)->text(), qs("SCH"));
    EXPECT_EQ(f->condition(), (ordering::directory::Condition{ordering::directory::make_term(
                                  ordering::directory::Kind::classification, "SCH")}));
    // 새상사 carries BA00001 and drops out, leaving the one company whose code holds SCH.
    EXPECT_EQ(names(f->supplier_grid()), Rows{"한빛상사"});
    auto& cats = t("cscode4");
    cats.go(1);
    // AA was chosen for a search alone, so its counter is still 0, while BA keeps the 1 from the
    // registration.
    EXPECT_EQ(cats.num("num"), 0);
    cats.go(2);
    EXPECT_EQ(cats.num("num"), 1);
}

TEST_F(DirectoryScreen, CancelRemovesOnlyTheNewRowAndCopyKeepsTheContactFields) {
    testsupport::DialogScript script;
    company("CA00001", "기본업체");
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    f->search_box(0)->setText(qs("임시"));
    f->first_command();
    // Cancel must remember which record it created. Removing the current row instead would delete
    // an existing company here.
    f->supplier_grid()->setCurrentCell(0, 0);  // moved to another row
    f->button(qs("취소"))->click();
    EXPECT_EQ(master_rows(), (Rows{"한빛상사|한빛|SCH0001", "기본업체||CA00001"}));

    auto& c = t("huncstmr");
    // These values go into the table behind the screen's back, so refresh() is needed before the
    // detail boxes show them.
    c.go(1);
    c.replace("cttel1", "02");
    c.replace("ctcode1", "123-45-678");
    c.replace("ctcode2", cp("도소매"));
    c.commit();
    f->refresh();
    f->supplier_grid()->setCurrentCell(1, 0);  // 한빛상사, after 기본업체 by name
    // Guards the position: the copy takes the company shown, and a wrong row would make the checks
    // below meaningless.
    ASSERT_EQ(f->detail("ctcode4")->text(), qs("SCH0001"));
    f->copy_company();
    // Unlike "신규등록", a copy does not switch the closing button to "취소".
    EXPECT_EQ(f->button(qs("취소")), nullptr);  // a copy keeps "종료"
    EXPECT_EQ(f->detail("cttel1")->text(), qs("02"));
    EXPECT_EQ(f->detail("ctcode2")->text(), qs("도소매"));
    // The name, number and code identify a company and start empty in the copy; telephone and
    // business fields are carried over.
    EXPECT_TRUE(f->detail("ctname1")->text().isEmpty());
    EXPECT_TRUE(f->detail("ctcode1")->text().isEmpty());
    EXPECT_TRUE(f->detail("ctcode4")->text().isEmpty());
}

TEST_F(DirectoryScreen, TheSearchFiltersPositionsAndReadsTheConditionBox) {
    company("SCH0002", "Kim Foods");
    company("BA00001", "Park Tools");
    auto* f = open_directory();
    ASSERT_NE(f, nullptr);
    // The option chosen decides which search box find() and add_term() read, so both are set
    // together.
    auto search = [&](int option, const char* text) {
        f->choose_option(option);
        f->search_box(option)->setText(qs(text));
    };
    // A leading "@" turns the search into a filter. It is not part of the text, as the condition
    // box shows "KIM" alone.
    search(0, "@kim");
    f->find();
    EXPECT_EQ(names(f->supplier_grid()), Rows{"Kim Foods"});
    EXPECT_EQ(f->condition_box()->text(), qs("명칭 \"KIM\""));
    search(0, "Park");  // no "@": positions only, the condition stays
    f->find();
    // Park Tools does not meet the condition on "KIM", so it stays hidden and the single term is
    // unchanged.
    EXPECT_EQ(f->condition().size(), 1u);
    EXPECT_EQ(names(f->supplier_grid()), Rows{"Kim Foods"});

    f->clear_condition();
    EXPECT_EQ(names(f->supplier_grid()).size(), 3u);
    // The name box still holds "Park" from before. With the filter gone the same search now moves
    // the current row to Park Tools.
    f->find();
    EXPECT_EQ(f->supplier_grid()->item(f->supplier_grid()->currentRow(), 0)->text(),
              qs("Park Tools"));

    search(2, "ba");
    // The connector of a first term has nothing before it to join, so the condition box starts
    // with the kind and shows just the "or" of the second term.
    f->add_term(ordering::directory::Join::and_);
    search(0, "kim");
    f->add_term(ordering::directory::Join::or_);
    EXPECT_EQ(names(f->supplier_grid()), (Rows{"Kim Foods", "Park Tools"}));
    EXPECT_EQ(f->condition_box()->text(), qs("분류 \"BA\" or 명칭 \"KIM\""));

    // An edited condition applies when it is made of terms; otherwise not.
    f->condition_box()->setText(qs("분류 \"sch\""));
    // setText() clears the modified flag of a line edit, so it is set by hand to look like typing
    // by the user.
    f->condition_box()->setModified(true);
    f->leave_condition();
    EXPECT_EQ(names(f->supplier_grid()), (Rows{"Kim Foods", "한빛상사"}));
    f->condition_box()->setText(qs("분류 = SCH .or. .t."));
    f->condition_box()->setModified(true);
    f->leave_condition();
    // The text cannot be read as terms, so the condition on "SCH" from the step before stays in
    // force and the list does not change.
    EXPECT_EQ(names(f->supplier_grid()), (Rows{"Kim Foods", "한빛상사"}));
}

}  // namespace
