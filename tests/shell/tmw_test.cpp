/*
 * Drives the contacts window against real tables, with scripted answers for its dialogs and a
 * pseudo-terminal in place of the modem, and compares the stored rows with what the window shows.
 * Settings and company rows are mostly written before the window is made, because it takes its
 * modem settings from lconfig when it is created, while a later change of company or work path
 * needs a refresh. The window pointer, the selection and the work areas are global, so the tests
 * share them with the code they exercise. In the contact rows an id of "@" marks the default entry
 * and a blank id any other.
 */
#include "shell/tmw.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "contacts_tables.h"
#include "core/links.h"
#include "platform/pty_pair.h"
#include "shell/contacts.h"
#include "shell/dialler.h"
#include "support/scripted_dialogs.h"

namespace {

using contactstest::ContactsFolder;
using platform_test::PortMap;
using platform::Answer;
using shell::ContactPage;
using Rows = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

class TmwTest : public ContactsFolder {
protected:
    // The window goes first, while the tables and folder it works on still exist; the base class
    // then clears those away.
    void TearDown() override {
        shell::release_contacts_window();
        ContactsFolder::TearDown();
    }
    // The reference is read from the globals after the create call, so settings changed between
    // two calls show up in the second. Fetch it again after a release, as the old reference is
    // then no longer valid.
    shell::tmw& window() {
        shell::create_contacts_window();
        return *core::g().ltmw;
    }
};

TEST_F(TmwTest, TheBaseFolderComesFromThePathsOrTheGlobalDriveRecord) {
    EXPECT_EQ(shell::contacts_base_folder("local"), "basedata\\");
    set_config("c@", "기초자료 Drive", "", "d:\\");
    EXPECT_EQ(shell::contacts_base_folder("local"), "d:\\basedata\\");
    core::g().ldata(7) = "A1B2C";
    set_config("c ", "기초자료 Drive", "", "e:\\morva\\", "A1B2");
    EXPECT_EQ(shell::contacts_base_folder("local"), "e:\\morva\\basedata\\");
    // The English name is another record.
    EXPECT_EQ(shell::contacts_base_folder("english"), "basedata\\");
}

// The window is made before the login; the work path chosen then decides
// the base folder its pages show.
TEST_F(TmwTest, PagesFollowTheBaseFolderOfTheWorkPathChosenLater) {
    const fs::path other = root() / "drive_e" / "basedata";
    fs::create_directories(other);
    for (const char* name : {"huncstmr", "cttel", "ctmail", "ctweb"})
        make_base_table(name, {}, other);
    set_config("c ", "기초자료 Drive", "", "e:\\", "A1B2");
    add_contact("cttel", "AA00001", "@", "111-1111");
    {
        // Both folders hold an entry for the same company with the same id, and just the number
        // differs, so 111-1111 or 222-2222 in the grid tells which folder was read.
        auto t = xbase::Table::open(other / "cttel.dbf");
        t->append_blank();
        t->replace("ctcode4", "AA00001");
        t->replace("id", "@");
        t->replace("cttel", "222-2222");
    }
    select_company("AA00001", "한빛식품");
    shell::tmw& w = window();
    ASSERT_EQ(w.entry_count(), 1);
    EXPECT_EQ(w.grid1->model()->data(w.grid1->model()->index(0, 2)).toString(), "111-1111");
    // Changing the work path alone does not reload the list; the refresh after it makes the
    // existing window look up its base folder again.
    core::g().ldata(7) = "A1B2C";
    w.refresh();
    ASSERT_EQ(w.entry_count(), 1);
    EXPECT_EQ(w.grid1->model()->data(w.grid1->model()->index(0, 2)).toString(), "222-2222");
}

// A company's first telephone entry is built from its main number, with
// its area code in front only when that is not the modem line's own area.
TEST_F(TmwTest, TheDefaultNumberCarriesTheAreaCodeOnlyOutsideTheModemsArea) {
    struct Case {
        const char* modem_area;
        const char* company_area;
        const char* number;
    } cases[] = {
        {"02", "02", "123-4567"},
        {"031", "02", "02-123-4567"},
        {"031", "", "123-4567"},  // no area code: nothing to put in front
    };
    // The model field starts with the port digit and continues with the modem's area code, so the
    // loop's "4" plus "031" means port 4 in area 031. The record is made once here and rewritten
    // for each case.
    set_config("z@", "다이알모뎀", "4");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modem_area + std::string("/") + c.company_area);
        // A fresh company code per case is needed because the default entry is built just when the
        // company has none; a reused code would show the number from the case before.
        const std::string code = "AA0000" + std::to_string(++n);
        add_company(code, "한빛식품", c.company_area, "123-4567");
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        ASSERT_TRUE(lc.seek(core::lconfig_key("z@", xbase::K("다이알모뎀"))));
        lc.replace("model", std::string("4") + c.modem_area);
        select_company(code, "한빛식품");
        // The window is made after the modem record and the selection are in place, since the
        // default number is composed from both at that moment.
        shell::tmw& w = window();
        EXPECT_EQ(w.entry_count(), 1);
        EXPECT_EQ(contacts("cttel", code), (Rows{{"@", c.number}}));
        // A second showing finds the entry and adds none.
        w.activate(ContactPage::telephone);
        EXPECT_EQ(contacts("cttel", code).size(), 1u);
    }
}

// One modem record in either language: the port the search finds is the
// port the next window reads, in English too; a record under the English
// name is not read.
TEST_F(TmwTest, TheModemSettingIsOneRecordWhateverTheLanguage) {
    // "2031" reads as port 2 and area 031. The DialModem record is a decoy: if it were read in the
    // English round, the checks below would see port 7 and area 051.
    set_config("z@", "다이알모뎀", "2031", "atdp");
    set_config("z@", "DialModem", "7051");
    set_config("z@", "language", "", "local");
    for (const char* language : {"local", "english"}) {
        SCOPED_TRACE(language);
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        // A seek searches the table's current order, so the order is set again in case an earlier
        // round left another one active.
        lc.set_order("lc");
        ASSERT_TRUE(lc.seek(core::lconfig_key("z@", "language")));
        lc.replace("modelid", language);
        // This check has to come first, because window() is what makes ltmw point to a window that
        // has read the language just set.
        EXPECT_EQ(window().port, 2);
        EXPECT_EQ(core::g().ltmw->ddd, "031");
        EXPECT_EQ(core::g().ltmw->fdial, "atdp");
    }
    // Advancing rewrites the stored record as well as returning the new port: 2031 becomes 3031,
    // so the next window gets port 3 and keeps area 031.
    EXPECT_EQ(shell::advance_modem_port(), 3);
    EXPECT_EQ(window().port, 3);
    EXPECT_EQ(core::g().ltmw->ddd, "031");
}

TEST_F(TmwTest, MailAndWebPagesGetOneEmptyDefaultEntryEach) {
    add_company("AA00001", "한빛식품", "02", "123-4567");
    add_company("AA00002", "다른회사", "02", "765-4321");
    add_contact("ctmail", "AA00002", " ", "other@x.example");
    select_company("AA00001", "한빛식품");
    shell::tmw& w = window();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Telephone,e-Mail,Web..한빛식품"));
    // The mail page is visited twice on purpose. The second visit must find the entry made by the
    // first, so the count stays at 1.
    for (ContactPage page : {ContactPage::mail, ContactPage::web, ContactPage::mail}) {
        w.pageframe->setCurrentIndex(static_cast<int>(page));
        EXPECT_EQ(w.entry_count(), 1);
    }
    EXPECT_EQ(contacts("ctmail", "AA00001"), (Rows{{"@", ""}}));
    EXPECT_EQ(contacts("ctweb", "AA00001"), (Rows{{"@", ""}}));
    // Only the selected company's rows are listed, and nobody else's change.
    EXPECT_EQ(contacts("ctmail", "AA00002"), (Rows{{" ", "other@x.example"}}));
    // A company missing from the master gets no entry.
    select_company("ZZ99999", "없는회사");
    // The selection changed while the window was open, so the list follows after a refresh. With
    // no master row for ZZ99999 the page stays empty and no default row is written.
    w.refresh();
    EXPECT_EQ(w.entry_count(), 0);
    EXPECT_TRUE(contacts("ctmail", "ZZ99999").empty());
}

// Modem record 402 gives area 02 and the company has 051, so the area code is needed. Opening the
// window writes the default 051-123-4567, and the click then appends a row holding just the prefix
// "051-", which becomes the current record, number 2.
TEST_F(TmwTest, AddPutsANewEntryWithTheAreaPrefixIntoTheList) {
    add_company("AA00001", "한빛식품", "051", "123-4567");
    set_config("z@", "다이알모뎀", "402");
    select_company("AA00001", "한빛식품");
    shell::tmw& w = window();
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(w.entry_count(), 2);
    EXPECT_EQ(contacts("cttel", "AA00001"), (Rows{{"@", "051-123-4567"}, {" ", "051-"}}));
    EXPECT_EQ(w.current_recno(), 2u);
}

// Dialling over a real serial line: OK sends the dial prefix, the number's
// dial characters and CR; the dialled entry becomes the default, also after
// Cancel, which sends nothing.
TEST_F(TmwTest, DiallingSendsOneDialLineAndMovesTheDefault) {
    platform_test::PtyPair pty;
    ASSERT_TRUE(pty.ready()) << "socat (a test dependency) did not make a line";
    // Port 3 is tied to the modem end of the line, matching the leading 3 of the "302" record
    // below. The map is declared after the line, so it is undone before the line closes.
    PortMap map(3, pty.modem_end());
    add_company("AA00001", "한빛식품", "02", "123-4567");
    add_contact("cttel", "AA00001", "@", "02-123-4567");
    add_contact("cttel", "AA00001", " ", "123;ATZ");
    add_contact("cttel", "AA00001", " ", "999-0000");
    set_config("z@", "다이알모뎀", "302", "atdp");
    select_company("AA00001", "한빛식품");
    testsupport::DialogScript script;
    // Answers are used in order: the first dialling prompt must carry this exact text and gets OK,
    // the second gets Cancel whatever its wording.
    script->answer("한빛식품에 전화를 겁니다. ..수화기를 들으세요.", Answer::ok);
    script->answer(Answer::cancel);
    shell::tmw& w = window();
    EXPECT_EQ(w.port, 3);
    ASSERT_EQ(w.entry_count(), 3);
    EXPECT_EQ(w.current_recno(), 1u);

    // Choosing the second row makes it the number to dial, and the tooltip shows the stored text
    // unchanged, with the part that is not sent.
    w.grid1->setCurrentIndex(w.grid1->model()->index(1, 2));
    EXPECT_EQ(w.Command2->toolTip(), QString::fromUtf8("123;ATZ에 전화를 겁니다."));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // From "123;ATZ" the digits go out and the semicolon and letters are dropped, which leaves
    // atdp, 123 and CR. Without that filter the stored text could add a second modem command to
    // the line.
    EXPECT_EQ(pty.read(9), "atdp123\r");
    EXPECT_EQ(waits, (std::vector<int>{5}));
    EXPECT_EQ(contacts("cttel", "AA00001"),
              (Rows{{" ", "02-123-4567"}, {"@", "123;ATZ"}, {" ", "999-0000"}}));
    // The table stays on the entry, also while the list reads the others.
    auto& cttel = xbase::WorkAreas::global().get("cttel");
    EXPECT_EQ(cttel.recno(), 2u);
    // Reading another row through the model moves about in the same cttel table, so the position
    // is checked before and after this read.
    EXPECT_EQ(w.grid1->model()->data(w.grid1->model()->index(2, 2)).toString(), "999-0000");
    EXPECT_EQ(cttel.recno(), 2u);

    w.grid1->setCurrentIndex(w.grid1->model()->index(2, 2));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // Nothing reaches the line after Cancel, yet the "@" still moves from record 2 to record 3.
    EXPECT_EQ(pty.read(), "");
    EXPECT_EQ(contacts("cttel", "AA00001"),
              (Rows{{" ", "02-123-4567"}, {" ", "123;ATZ"}, {"@", "999-0000"}}));
    EXPECT_EQ(w.current_recno(), 3u);
}

TEST_F(TmwTest, AMissingModemMovesThePortOnAndDialsThere) {
    platform_test::PtyPair pty;
    ASSERT_TRUE(pty.ready()) << "socat (a test dependency) did not make a line";
    // Port 4 leads to a path that does not exist, so opening it fails and the search steps on to
    // port 5, where the line answers.
    PortMap missing(4, (root() / "no-modem").string());
    PortMap modem(5, pty.modem_end());
    add_company("AA00001", "한빛식품", "02", "123-4567");
    set_config("z@", "다이알모뎀", "402");
    select_company("AA00001", "한빛식품");
    testsupport::DialogScript script;
    // The first answer is for the call prompt, the second for the search message naming the port
    // about to be tried.
    script->answer(Answer::ok);
    script->answer("모뎀을 찾습니다. (com5)", Answer::ok);
    shell::tmw& w = window();
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // The modem record has no dial prefix of its own, so atdt is sent. The company's area equals
    // the modem's 02, so the number goes out without an area code and keeps its hyphen.
    EXPECT_EQ(pty.read(13), "atdt123-4567\r");
    EXPECT_EQ(w.port, 5);
    // The port found is stored for next time: 402 becomes 502, with the area code untouched.
    EXPECT_EQ(config("z@", "다이알모뎀").substr(0, 3), "502");
}

// The search makes one round of the ports and can be ended at its message;
// a missing record is made with port 0 and the default area code first.
TEST_F(TmwTest, ThePortSearchEndsAfterOneRoundOrWhenTheUserSaysSo) {
    // Pointing the eight ports at a path that does not exist makes opening fail on any machine,
    // whatever serial devices it has.
    for (int n = 1; n <= 8; ++n)
        ::setenv(("MORVA_COM" + std::to_string(n)).c_str(), (root() / "none").c_str(), 1);
    // The starting value 7 does not decide where the search goes. The new record begins at port 0
    // with area 02, so the next port is 1, and the caller's variable is set to match.
    int port = 7;
    {
        testsupport::DialogScript script;
        script->answer("모뎀을 찾습니다. (com1)", Answer::cancel);
        EXPECT_EQ(shell::dial_with_search(port, "atdt", "1"), 0);
    }
    EXPECT_EQ(port, 1);
    EXPECT_EQ(config("z@", "다이알모뎀").substr(0, 3), "102");
    {
        // Continuing from port 1, the search asks about com2 to com8, seven messages, and gives up
        // before it comes back to com1. The port stays at 8 and the result is 0, the same as after
        // Cancel.
        testsupport::DialogScript script;
        for (int n : {2, 3, 4, 5, 6, 7, 8}) {
            script->answer("모뎀을 찾습니다. (com" + std::to_string(n) + ")", Answer::ok);
        }
        EXPECT_EQ(shell::dial_with_search(port, "atdt", "1"), 0);
    }
    EXPECT_EQ(port, 8);
    // The environment belongs to the whole process, so the variables are removed for the tests
    // that follow. The checks above are non-fatal, so this line is reached even when one fails.
    for (int n = 1; n <= 8; ++n) ::unsetenv(("MORVA_COM" + std::to_string(n)).c_str());
}

TEST(ContactHandoverTest, OnlyWebAndPlainMailAddressesAreHandedOver) {
    struct Case {
        bool web;
        const char* stored;
        const char* url;  // empty: refused (or nothing to open)
        bool refused;
    } cases[] = {
        {true, "www.supplier.example", "http://www.supplier.example", false},
        {true, "  HTTPS://shop.example/a b  ", "https://shop.example/a%20b", false},
        {true, "localhost:8080/x", "http://localhost:8080/x", false},
        {true, "file:///etc/passwd", "", true},
        {true, "javascript:alert(1)", "", true},
        {true, "c:\\windows\\notepad.exe", "", true},
        {true, "mailto:a@b.example", "", true},
        {true, "", "", false},
        {false, "order@supplier.example", "mailto:order@supplier.example", false},
        {false, "kim lee@x.example", "mailto:kim%20lee@x.example", false},
        {false, "a@x.example?attach=/etc/passwd", "", true},
        {false, "a@x.example&body=hi", "", true},
        {false, "   ", "", false},
    };
    for (const auto& c : cases) {
        const core::Handover h =
            c.web ? core::web_handover(c.stored) : core::mail_handover(c.stored);
        EXPECT_EQ(h.url, c.url) << c.stored;
        EXPECT_EQ(!h.refusal.empty(), c.refused) << c.stored;
    }
}

TEST_F(TmwTest, AFileAddressIsRefusedAndAWebAddressOpens) {
    add_company("AA00001", "한빛식품", "02", "123-4567");
    add_contact("ctweb", "AA00001", "@", "file:///etc/passwd");
    add_contact("ctweb", "AA00001", " ", "www.hanbit.example");
    add_contact("ctmail", "AA00001", "@", "order@hanbit.example");
    select_company("AA00001", "한빛식품");
    testsupport::DialogScript script;
    // The script expects the refusal to quote the stored address, so the user can see which entry
    // was meant.
    script->answer("http 또는 https 주소만 열 수 있습니다.\nfile:///etc/passwd", Answer::ok);
    shell::tmw& w = window();
    w.pageframe->setCurrentIndex(static_cast<int>(ContactPage::web));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // The file address was the default entry and so the one the first click acted on; the refusal
    // must come before anything is handed to the desktop.
    EXPECT_TRUE(opened.empty());
    w.grid1->setCurrentIndex(w.grid1->model()->index(1, 2));
    EXPECT_EQ(w.Command2->toolTip(), QString::fromUtf8("www.hanbit.example홈페이지를 엽니다."));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(contacts("ctweb", "AA00001"),
              (Rows{{" ", "file:///etc/passwd"}, {"@", "www.hanbit.example"}}));
    // The same button serves the web and mail pages and opens an address of the kind the current
    // page lists. The opened list keeps both in order of clicking.
    w.pageframe->setCurrentIndex(static_cast<int>(ContactPage::mail));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.hanbit.example",
                                                "mailto:order@hanbit.example"}));
}

// The window swallows its errors, but a contact row it could not write is
// said: here a web table of an older layout without its id field.
TEST_F(TmwTest, AContactRowThatCannotBeWrittenIsReported) {
    // This replaces the usual ctweb table before the window is made. The default entry needs an id
    // of "@", so writing it fails for want of the field.
    make_base_table("ctweb", {{"ctcode4", 'C', 7, 0}, {"ctweb", 'C', 50, 0}});
    add_company("AA00001", "한빛식품", "02", "123-4567");
    select_company("AA00001", "한빛식품");
    testsupport::DialogScript script;
    shell::tmw& w = window();
    // The answer is queued after the window is made and before the page changes, as it is the
    // switch to the web page that tries to write the row and raises the message.
    script->answer(Answer::ok);
    w.pageframe->setCurrentIndex(static_cast<int>(ContactPage::web));
    ASSERT_EQ(script->message_texts().size(), 1u);
    EXPECT_TRUE(script->message_texts()[0].starts_with("연락처를 기록하지 못했습니다.\n"))
        << script->message_texts()[0];
}

TEST_F(TmwTest, ThePositionIsKeptAndCloseRunsThePhoneButton) {
    add_company("AA00001", "한빛식품", "02", "123-4567");
    select_company("AA00001", "한빛식품");
    shell::tmw& w = window();
    w.move(123, 45);
    shell::release_contacts_window();
    // Both coordinates are kept as 20 characters with a bar between them: the number right-aligned
    // in ten columns, then ten blanks. For 123 that is 7 blanks, 3 digits and 10 blanks; for 45 it
    // is 8, 2 and 10.
    EXPECT_EQ(config("yl", "tmw"), std::string(7, ' ') + "123" + std::string(10, ' ') + "|" +
                                       std::string(8, ' ') + "45" + std::string(10, ' '));
    shell::tmw& again = window();
    EXPECT_EQ(again.pos(), QPoint(123, 45));

    int clicks = 0;
    // The previous handler is kept so it can be put back. The lambda refers to the local counter,
    // so it must not stay installed after this test returns.
    auto before = shell::set_contacts_close([&] { ++clicks; });
    again.show();
    QTest::mouseClick(again.Command3, Qt::LeftButton);
    // Escape takes the same route as the close button, which brings the count to 2.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(clicks, 2);
    shell::set_contacts_close(before);
    // With the earlier handler back in place, the button hides the window. The show() above is
    // what gives this check its meaning, as a window never shown would pass it too.
    QTest::mouseClick(again.Command3, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
}

}  // namespace
