// The order e-mail composer: the data file of the order print screen's
// lines read back line by line and through the INI layer, the address from
// the contact tables, the mail link handed to a recording opener, the boxes
// stored in morva.ini, the viewer started as a recording program, and the
// composer in its window opened from the order print screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/register.h"
#include "orderdocs/ui/menu213.h"
#include "orderdocs/ui/webmail.h"
#include "orderdocs/webmail.h"
#include "platform/ini.h"
#include "platform/programs.h"
#include "platform/qtext.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::utf8;
using Lines = std::vector<std::string>;
using xbase::K;
using xbase::pad_bytes;

// A data line's fields after "Line<n>=" for a stored key and figures.
std::string line(int n, const std::string& date, const std::string& k, const char* quantity,
                 const char* price, const std::string& remark) {
    return "Line" + std::to_string(n) + "=" + date.substr(0, 4) + ";" + date.substr(4, 2) + ";" +
           date.substr(6, 2) + ";" + k.substr(0, 20) + ";" + k.substr(20, 10) + ";" +
           k.substr(30, 10) + ";" + k.substr(40, 4) + ";" + quantity + ";" + price + ";" +
           pad_bytes(cp(remark), 10) + ";";
}

class WebMailTest : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        for (const char* name : {"ctmail", "ctweb"})
            make(base(), name, datastore::table_def(datastore::Folder::base, name));
        two_suppliers();
        company("SCH0003", "세번상회", "세번");
        before_opener_ = platform::set_url_opener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // The master knows rice with its remark; beans are not in it.
        master_row(key("쌀"), 2000, "쌀");
        auto& m = master();
        m.replace("branch2", cp("국산"));
        m.flush();
        order("200305", "20030505", key("쌀"), "SCH0001", 3, 6000);
        // Two rows of one day that cancel: one line of quantity 0.
        order("200305", "20030506", key("두부"), "SCH0001", 2, 3000);
        order("200305", "20030506", key("두부"), "SCH0001", -2, -3000);
        order("200305", "20030507", key("콩", "국산"), "SCH0002", 1.5, 4500);
    }
    void TearDown() override {
        if (core::g().lwm) core::g().lwm->close_composer();
        if (auto* f = orderdocs::ui::current_menu213()) f->close_screen();
        QApplication::processEvents();
        platform::set_url_opener(before_opener_);
        core::unregister_screen(core::screen::menu213);
        PrintFolder::TearDown();
    }
    // The print screen on the fixture's week with the e-mail data kind and
    // the supplier of `code` chosen.
    void open(const std::string& code, bool prices = false, bool all = false) {
        week_of();
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
        ASSERT_TRUE(s.choose_document(orderdocs::webmail_data));
        ASSERT_NO_FATAL_FAILURE(choose_supplier(s, code));
        s.boxes.prices = prices;
        s.boxes.all_suppliers = all;
        s.boxes_changed(true);
        ASSERT_TRUE(s.prepare_webmail());
    }
    void mail_row(const char* table, const std::string& code, const char* id, const char* text) {
        auto c = xbase::Table::open(base() / (std::string(table) + ".dbf"));
        c->append_blank();
        c->replace("ctcode4", code);
        c->replace("id", id);
        c->replace(table, text);
        c->flush();
    }
    static Lines file_lines(const fs::path& file) {
        return printfixture::split_crlf(testsupport::read_file(file));
    }
    static std::string ini(const std::string& key) {
        return platform::GetPrivStr("WebMail", key, "<none>", 300, datastore::morva_ini_path());
    }
    fs::path sending() const { return root() / "webmail" / "sending"; }

    orderdocs::PrintScreen s;
    std::vector<std::string> opened;
    platform::UrlOpener before_opener_;
};

// ---------------------------------------------------------------- data file

TEST_F(WebMailTest, TheDataFileHoldsTheScopesLinesWithOrWithoutPrices) {
    const std::string rice = key("쌀"), beans = key("콩", "국산");
    struct Case {
        const char* what;
        const char* supplier;
        bool prices, all;
        Lines lines;
    } cases[] = {
        // Prices off: an empty price field between two ";"; the zero line is left out.
        {"prices off",
         "SCH0001",
         false,
         false,
         {line(1, "20030505", rice, "       3.000", "", "국산")}},
        {"prices on",
         "SCH0001",
         true,
         false,
         {line(1, "20030505", rice, "       3.000", "        6000.00", "국산")}},
        // A foodstuff missing from the master has a blank remark.
        {"not in the master",
         "SCH0002",
         true,
         false,
         {line(1, "20030507", beans, "       1.500", "        4500.00", "")}},
        {"no lines", "SCH0003", false, false, {}},
        // All suppliers: every line, the From/To line naming the chosen one.
        {"all suppliers",
         "SCH0003",
         false,
         true,
         {line(1, "20030505", rice, "       3.000", "", "국산"),
          line(2, "20030507", beans, "       1.500", "", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.supplier, c.prices, c.all);
        orderdocs::WebMail w(s.basedata);
        w.open();
        w.fill();
        const fs::path file = orderdocs::writetext(w.file);
        EXPECT_EQ(file.parent_path(), sending());
        const auto& company = t("huncstmr1");
        Lines expected = {
            "[WebMailData]", K("Title=Morva95발주내역") + ";",
            "From/To=" + K("한빛초등학교") + ";" + pad_bytes(company.str("ctname1"), 20) + ";",
            "Term=" + orderdocs::range_text(s.start_box, s.end_box) + ";"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        char count[16];
        std::snprintf(count, sizeof count, "Lines=%5zu;", c.lines.size());
        expected.push_back(count);
        EXPECT_EQ(file_lines(file), expected);
        // The INI layer reads the same file.
        const auto value = [&](const char* k) {
            return platform::GetPrivStr("WebMailData", k, "", 200, file);
        };
        // (the reader trims the blanks around a value)
        EXPECT_EQ(value("Lines"), std::to_string(c.lines.size()) + ";");
        EXPECT_EQ(value("From/To").substr(0, K("한빛초등학교").size()), K("한빛초등학교"));
        // The lines are left as the screen had them.
        EXPECT_EQ(t("ctdfood1").order(), "ctdf1y");
        s.close();
    }
}

// ---------------------------------------------------------------- address and boxes

TEST_F(WebMailTest, TheAddressIsTheMarkedMailRowElseTheWebRowAndIsStored) {
    mail_row("ctmail", "SCH0001", " ", "first@hanbit.example");
    mail_row("ctmail", "SCH0001", "@", "order@hanbit.example");
    mail_row("ctweb", "SCH0002", " ", "www.duri.example");
    mail_row("ctweb", "SCH0002", "@", "shop.duri.example");
    open("SCH0001");
    orderdocs::WebMail w(s.basedata);
    w.open();
    w.fill();
    EXPECT_EQ(w.to, "order@hanbit.example");
    EXPECT_EQ(ini("SCH0001To"), "order@hanbit.example");
    EXPECT_EQ(w.subject, K("한빛초등학교 발주 ") + orderdocs::range_text(s.start_box, s.end_box) +
                             K(" 내역 입니다."));
    EXPECT_EQ(ini("SCH0001Subject"), w.subject);
    // Six default lines, stored with carets and shown with line breaks.
    EXPECT_EQ(ini("SCH0001Body"), orderdocs::default_body());
    EXPECT_EQ(std::count(w.body.begin(), w.body.end(), '\n'), 5);
    EXPECT_EQ(w.body.substr(0, K("안녕하십니까?\n").size()), K("안녕하십니까?\n"));
    // 8 bytes of each name, without blanks.
    EXPECT_EQ(w.file, K("한빛초등한빛상사.txt"));
    EXPECT_EQ(ini("SCH0001File"), w.file);
    // A supplier's name holding a separator or a drive still names a plain file.
    EXPECT_EQ(orderdocs::default_file_name(K("한빛초등"), K("A/S C:\\센터")), K("한빛초등ASC.txt"));

    // Without a mail row the marked web row gives the address.
    ASSERT_NO_FATAL_FAILURE(choose_supplier(s, "SCH0002"));
    w.fill();
    EXPECT_EQ(w.to, "shop.duri.example");
    EXPECT_EQ(ini("SCH0002To"), "shop.duri.example");
}

TEST_F(WebMailTest, BoxesAreStoredWhenLeftAfterAChangeOnly) {
    open("SCH0001");
    orderdocs::WebMail w(s.basedata);
    w.open();
    w.fill();
    const std::string before = testsupport::read_file(datastore::morva_ini_path());
    // Leaving without a change stores nothing.
    w.leave_to();
    w.leave_subject();
    w.leave_body();
    w.enter_file();
    EXPECT_FALSE(w.leave_file());
    EXPECT_EQ(testsupport::read_file(datastore::morva_ini_path()), before);

    w.edit_body("a\nb\r\nc");
    w.leave_body();
    EXPECT_EQ(w.body, "a^b^c");
    EXPECT_EQ(ini("SCH0001Body"), "a^b^c");
    w.edit_to("kim@hanbit.example");
    w.leave_to();
    EXPECT_EQ(ini("SCH0001To"), "kim@hanbit.example");
    // The next focus shows the body with line breaks again, the edited subject gone.
    w.edit_subject("x");
    w.leave_subject();
    w.fill();
    EXPECT_EQ(w.body, "a\nb\nc");
    EXPECT_EQ(w.subject, K("한빛초등학교 발주 ") + orderdocs::range_text(s.start_box, s.end_box) +
                             K(" 내역 입니다."));
}

TEST_F(WebMailTest, AFileNameIsStoredWithoutBlanksAndTheDataFileRenamedUnlessUnsafe) {
    open("SCH0001");
    orderdocs::WebMail w(s.basedata);
    w.open();
    w.fill();
    const fs::path old = orderdocs::writetext(w.file);
    testsupport::write_file(sending() / "taken.txt", "another supplier's file");
    testsupport::DialogScript dialogs;
    dialogs->answer("파일명에는 폴더나 드라이브를 쓸 수 없습니다.\n..\\x.txt",
                    platform::Answer::ok);
    dialogs->answer("파일명에는 폴더나 드라이브를 쓸 수 없습니다.\n/tmp/x.txt",
                    platform::Answer::ok);
    dialogs->answer("webmail\\sending 에 같은 이름의 파일이 있습니다.\ntaken.txt",
                    platform::Answer::ok);
    for (const char* refused : {"..\\x.txt", "/tmp/x.txt", "ta ken.txt"}) {
        w.enter_file();
        w.edit_file(refused);
        EXPECT_FALSE(w.leave_file()) << refused;
        EXPECT_EQ(w.file, K("한빛초등한빛상사.txt"));
    }
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(testsupport::read_file(sending() / "taken.txt"), "another supplier's file");
    EXPECT_EQ(ini("SCH0001File"), K("한빛초등한빛상사.txt"));
    EXPECT_TRUE(dialogs->problems().empty());
    EXPECT_TRUE(dialogs->unused().empty());

    w.enter_file();
    w.edit_file(" order may.txt ");
    EXPECT_TRUE(w.leave_file());
    EXPECT_EQ(w.file, "ordermay.txt");
    EXPECT_EQ(ini("SCH0001File"), "ordermay.txt");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(sending() / "ordermay.txt"));
}

// ---------------------------------------------------------------- mail

TEST_F(WebMailTest, TheMailLinkCarriesTheBoxesEncodedAndUnsafeAddressesOpenNothing) {
    open("SCH0001");
    orderdocs::WebMail w(s.basedata);
    w.open();
    w.fill();
    w.to = "order@hanbit.example";
    w.subject = K("쌀 & 콩 발주");
    w.body = "first line\nsecond&body=x\nthird";
    w.mail();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl link(QString::fromStdString(opened[0]));
    EXPECT_EQ(link.scheme(), "mailto");
    EXPECT_EQ(link.path(), "order@hanbit.example");
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded).toStdString(), utf8(w.subject));
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              "first line\r\nsecond&body=x\r\nthird");
    // The data file waits in webmail\sending for the user to attach.
    EXPECT_TRUE(fs::exists(sending() / utf8(w.file)));

    testsupport::DialogScript dialogs;
    dialogs->answer("E-Mail 주소에는 ? 와 & 를 쓸 수 없습니다.\na@b.kr?cc=x", platform::Answer::ok);
    dialogs->answer("http 또는 https 주소만 열 수 있습니다.\nfile:///etc/passwd",
                    platform::Answer::ok);
    dialogs->answer("수신처의 E-Mail 주소나 홈페이지 주소가 없습니다.", platform::Answer::ok);
    for (const char* refused : {"a@b.kr?cc=x", "file:///etc/passwd", "  "}) {
        w.to = refused;
        w.mail();
    }
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(dialogs->problems().empty());
    EXPECT_TRUE(dialogs->unused().empty());
    // A web address without a scheme opens as an http page.
    w.to = "www.hanbit.example";
    w.mail();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "http://www.hanbit.example");
}

// ---------------------------------------------------------------- viewer

TEST_F(WebMailTest, TheViewerGetsTheDataFileAsItsOneArgument) {
    open("SCH0001");
    orderdocs::WebMail w(s.basedata);
    w.open();
    w.fill();
    // Without a program the first click stores the default and starts nothing.
    EXPECT_EQ(w.view(), orderdocs::WebMail::Viewed::default_stored);
    EXPECT_EQ(ini("FileView"), "xdg-open");
    EXPECT_FALSE(fs::exists(sending() / utf8(w.file)));

    // A recording program in a folder with a blank in its name.
    testsupport::ScratchDir tools;
    const fs::path folder = tools.path() / "my viewer";
    fs::create_directories(folder);
    const fs::path program = folder / "view";
    const fs::path record = tools.path() / "args";
    testsupport::write_file(program,
                            "#!/bin/sh\n{ echo $#; for a in \"$@\"; do echo \"$a\"; "
                            "echo \"$(wc -l < \"$a\")\"; done; } > '" +
                                record.string() + ".part' && mv '" + record.string() + ".part' '" +
                                record.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(datastore::morva_ini_set("WebMail", "FileView", program.string()));
    EXPECT_EQ(w.view(), orderdocs::WebMail::Viewed::started);
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // One argument, the data file's path, written before the start (6 lines).
    EXPECT_EQ(testsupport::read_file(record),
              "1\n" + (sending() / utf8(w.file)).string() + "\n6\n");

    // A program that cannot start asks for another one, which is stored.
    ASSERT_TRUE(datastore::morva_ini_set("WebMail", "FileView", "no-such-viewer-here"));
    testsupport::DialogScript dialogs;
    dialogs->give_open_file(program.string());
    EXPECT_EQ(w.view(), orderdocs::WebMail::Viewed::not_started);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].kind, testsupport::DialogKind::open_file);
    EXPECT_EQ(dialogs->asked()[0].text, "실행 파일을 선택하여 주십시오");
    EXPECT_EQ(ini("FileView"), program.string());
}

// ---------------------------------------------------------------- the window

TEST_F(WebMailTest, TheOrderPrintScreenOpensTheComposerWhichClosesAfterTheMailButton) {
    mail_row("ctweb", "SCH0001", "@", "www.hanbit.example");
    week_of();
    orderdocs::register_screens();
    fs::create_directories(root() / "excel");
    testsupport::write_file(root() / "excel" / "order41.txt", "an earlier export");
    ASSERT_TRUE(core::open_screen(core::screen::menu213, {K("인쇄하기--발주서--학교")}));
    auto* f = orderdocs::ui::current_menu213();
    ASSERT_NE(f, nullptr);
    f->document_box()->setCurrentIndex(static_cast<int>(orderdocs::webmail_data));
    emit f->document_box()->activated(static_cast<int>(orderdocs::webmail_data));
    EXPECT_EQ(f->screen().repdbf, "sfrep14");
    EXPECT_EQ(f->command(5)->toolTip(),
              QString::fromUtf8("화면의 자료를 E-Mail용 Data형식으로 바꾸고 E-mail창을 엽니다."));
    EXPECT_FALSE(f->command(5)->icon().isNull());
    ASSERT_NO_FATAL_FAILURE(choose_supplier(f->screen(), "SCH0001"));
    f->box(1)->click();  // prices on: handed over at once
    EXPECT_EQ(std::get<double>(core::g().tdata(4)), 1.0);
    EXPECT_EQ(std::get<double>(core::g().tdata(5)), 0.0);
    // Print and preview do nothing for this kind.
    f->command(6)->click();
    f->command(7)->click();
    EXPECT_TRUE(jobs().empty());
    EXPECT_FALSE(fs::exists(root() / "doprint.txt"));

    f->command(5)->click();
    auto* w = core::g().lwm;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(fs::exists(root() / "excel" / "order41.txt"));
    EXPECT_EQ(core::text_of(core::g().pdata(1, 6)),
              orderdocs::range_text(f->screen().start_box, f->screen().end_box));
    EXPECT_EQ(w->windowTitle(), "WebMail");
    EXPECT_EQ(w->to_box()->text(), "www.hanbit.example");
    EXPECT_EQ(w->to_box()->toolTip(), QString::fromUtf8("수신처의 E-Mail 주소를 표시합니다."));
    EXPECT_EQ(w->file_box()->toolTip(),
              QString::fromUtf8("첨부 파일명을 보여줍니다.(webmail\\sending)"));
    EXPECT_EQ(w->body_box()->toPlainText().split('\n').size(), 6);
    EXPECT_TRUE(fs::is_directory(root() / "webmail" / "recieved"));
    // Typing into the body and leaving it shows the carets.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->body_box()->setFocus();
    w->body_box()->setPlainText("a\nb");
    w->file_box()->setFocus();
    EXPECT_EQ(w->body_box()->toPlainText(), "a^b");

    QPointer<orderdocs::webmail> alive(w);
    w->mail_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.hanbit.example"});
    EXPECT_EQ(core::g().lwm, nullptr);
    EXPECT_TRUE(alive.isNull() || alive->isHidden());
    EXPECT_EQ(core::text_of(core::g().tdata(4)), "");
    EXPECT_TRUE(core::is_text(core::g().tdata(5)));
    // The data file carries prices, as the box said when it was written.
    const Lines lines = file_lines(sending() / "한빛초등한빛상사.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[4].find("        6000.00;"), std::string::npos);
    EXPECT_TRUE(t("lconfig").seek(core::lconfig_key("yl", "webmail")));

    // With a mail address the mail link opens, and the composer closes too.
    ASSERT_TRUE(datastore::morva_ini_set("WebMail", "SCH0001To", "order@hanbit.example"));
    f->command(5)->click();
    ASSERT_NE(core::g().lwm, nullptr);
    EXPECT_EQ(core::g().lwm->to_box()->text(), "order@hanbit.example");
    core::g().lwm->mail_button()->click();
    QApplication::processEvents();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].starts_with("mailto:order@hanbit.example?subject=")) << opened[1];
    EXPECT_EQ(core::g().lwm, nullptr);
}

}  // namespace
