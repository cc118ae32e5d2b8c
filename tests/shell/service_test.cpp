// The error dialog: its texts and sizes, the holder, the look at the table
// that was current, the application object's errors routed to it, and the
// support panel's exchange with a real FTP server on loopback.

#include "shell/service.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/globals.h"
#include "core/wmodify.h"
#include "platform/paths.h"
#include "shell/morva95.h"
#include "support/loopback.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apptest::read_bytes;
using apptest::write_bytes;
using platform::Answer;

// Expected texts are UTF-8 literals in the source; this makes them QStrings that compare directly
// with widget texts.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// One FTP account on loopback, plain FTP.
class FtpServer : public testsupport::PyServer {
public:
    // The comma expression creates the home folder first and then yields its path, so the folder
    // exists before the base constructor receives the arguments.
    FtpServer(const fs::path& home, const std::string& user, const std::string& password)
        : PyServer(testsupport::ftp_server_script,
                   {(fs::create_directories(home), home.string()), user, password}) {}
};

// The fixture owns no dialog itself: show_service leaves it in core::g().service, and tests and
// TearDown reach it there. The password question is answered by the fixture's own asker, so a test
// steers a login through the password member and counts the questions.
class ServiceDialog : public apptest::AppFolder {
protected:
    // The environment, the kept password and the asker belong to the whole process, so each test
    // starts by resetting them. Whatever a test needs beyond that it sets after this has run.
    void SetUp() override {
        AppFolder::SetUp();
        for (const char* name : {"MORVA_SUPPORT_FTP_HOST", "MORVA_SUPPORT_FTP_USER",
                                 "MORVA_SUPPORT_PHONE", "MORVA_BRAND"})
            ::unsetenv(name);
        ::setenv("MORVA_PLAIN_TRANSFERS", "1", 1);
        // A password kept from an earlier test would let a transfer start without asking and spoil
        // the counts in password_questions.
        shell::forget_support_password();
        // The lambda holds this, so it must be uninstalled before the fixture dies, as TearDown
        // does. It reads password at the time of the call, so a test can change the answer between
        // transfers.
        shell::set_password_asker([this](const std::string&) -> std::optional<std::string> {
            ++password_questions;
            return password;
        });
    }
    // The dialog goes first, while the asker is still installed. Dialogs replaced during the test
    // wait for a deferred delete, and with no event loop running between tests they would outlive
    // it unless flushed here.
    void TearDown() override {
        delete core::g().service;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::set_password_asker({});
        shell::forget_support_password();
        for (const char* name : {"MORVA_SUPPORT_FTP_HOST", "MORVA_SUPPORT_FTP_USER",
                                 "MORVA_SUPPORT_PHONE", "MORVA_BRAND", "MORVA_PLAIN_TRANSFERS"})
            ::unsetenv(name);
        AppFolder::TearDown();
    }
    // Each call replaces the held dialog, so a reference from an earlier call must not be used
    // once deferred deletes have run.
    shell::service& open(const char* message = "read failed") {
        shell::show_service("do,57", 1002, message);
        return *core::g().service;
    }
    // Runs the event loop in slices of up to 20 ms until the transfer ends, for ten seconds at
    // most. The ASSERT leaves only this helper; after a timeout the calling test goes on with its
    // own checks.
    void wait_while_busy(shell::service& s) {
        QElapsedTimer t;
        t.start();
        while (s.busy() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(s.busy());
    }

    int password_questions = 0;
    // An empty optional stands for a cancelled question. The default matches the account that
    // SupportExchange gives its server.
    std::optional<std::string> password = std::string("s3cret");
};

TEST_F(ServiceDialog, ShowsTheReportAndWidensOnlyForAWideMessage) {
    ::setenv("MORVA_SUPPORT_PHONE", "02-000-0000", 1);
    shell::service& s = open();
    EXPECT_EQ(s.windowTitle(), Q("오류가 발견되었습니다."));
    EXPECT_TRUE(s.isVisible());
    // The report stays above the other windows without blocking them, so both properties are
    // checked together.
    EXPECT_FALSE(s.isModal());
    EXPECT_TRUE(s.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(s.advice->text(), Q("Data를 주기적으로 백업받아 놓으면 자료손실을 방지합니다!!"));
    EXPECT_EQ(s.heading->text(), Q("프로그램 실행중 오류가 발생하였습니다."));
    EXPECT_EQ(s.place_label->text(), "do,57");
    EXPECT_EQ(s.number_label->text(), "1002");
    EXPECT_EQ(s.message_label->text(), "read failed");
    EXPECT_EQ(s.note->text(), Q("탈빅컴퓨터에 내용을 문의하십시오.(02-000-0000)"));
    EXPECT_EQ(s.cmdas->text(), Q("A/S 받기"));
    EXPECT_EQ(s.cmdview->text(), Q("구조보기"));
    EXPECT_EQ(s.size(), QSize(610, 215));
    EXPECT_FALSE(s.panel->isVisible());

    s.open_panel();
    // Opening the panel adds 135 pixels of height (215 + 135 = 350) and leaves the width alone.
    EXPECT_EQ(s.size(), QSize(610, 350));
    EXPECT_TRUE(s.panel->isVisible());
    EXPECT_EQ(s.slot->minimum(), 1);
    EXPECT_EQ(s.slot->maximum(), 99);
    EXPECT_EQ(s.slot->value(), 1);
    EXPECT_EQ(s.cmdsend->text(), Q("File보내기"));
    EXPECT_EQ(s.cmdget->text(), Q("File받기"));
    EXPECT_EQ(s.cmddelete->text(), Q("File삭제"));
    // Every element of both parts lies inside the window.
    for (QWidget* w : s.findChildren<QWidget*>()) {
        // findChildren descends through all levels; widgets that are hidden within the dialog are
        // skipped, since their geometry shows nowhere.
        if (!w->isVisibleTo(&s) || w->parentWidget() == nullptr) continue;
        // A nested widget's position is relative to its own parent, so its corner is mapped to the
        // dialog before the rectangles are compared.
        const QRect r(w->mapTo(&s, QPoint(0, 0)), w->size());
        EXPECT_TRUE(s.rect().contains(r)) << w->metaObject()->className();
    }

    // A message of exactly 490 pixels keeps the width; a wider one adds 120.
    const QFontMetrics fm(s.font());
    // The string grows until one more W would pass 490 pixels, so it ends at the limit or just
    // under it whatever font the machine has.
    std::string wide = "W";
    while (fm.horizontalAdvance(QString::fromStdString(wide + "W")) <= 490) wide += "W";
    // The two width rules meet here: 490 + 120 = 610, the normal width. This call also replaces
    // the dialog behind s, which is not used again.
    EXPECT_EQ(open(wide.c_str()).width(), 610);
    wide += "WWWWWWWWWW";
    const int message_width = fm.horizontalAdvance(QString::fromStdString(wide));
    shell::service& widened = open(wide.c_str());
    // A message measuring 600 pixels, for instance, would give a window 720 wide; the height stays
    // that of the closed panel.
    EXPECT_EQ(widened.width(), message_width + 120);
    EXPECT_EQ(widened.height(), 215);
    EXPECT_GE(widened.message_label->width(), message_width);
}

TEST_F(ServiceDialog, ASecondErrorReplacesTheHeldDialogAndClosingEmptiesTheHolder) {
    shell::service* first = &open();
    // A QPointer turns null when its object is destroyed, which the raw pointer beside it cannot
    // show.
    QPointer<shell::service> watch(first);
    shell::service* second = &open("second");
    EXPECT_NE(first, second);
    EXPECT_EQ(core::g().service, second);
    // Replacing a dialog only schedules its deletion; this flush carries it out without an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    // Esc closes it like its close box, and the holder is emptied.
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(core::g().service, nullptr);
}

TEST_F(ServiceDialog, TheApplicationObjectsUnhandledErrorOpensIt) {
    make_configured();
    testsupport::DialogScript script;
    shell::morva95 oapp;
    // Queued before the call, because Error raises the message box before it returns. The box
    // joins place, number and message by line breaks, with "do" and 57 combined into "do,57".
    script->answer("do,57\n1002\nread failed", Answer::ok);
    EXPECT_EQ(oapp.Error(1002, "do", 57, "read failed"), shell::ErrorAction::reported);
    ASSERT_NE(core::g().service, nullptr);
    EXPECT_EQ(core::g().service->place_label->text(), "do,57");
    EXPECT_EQ(core::g().service->number_label->text(), "1002");
    EXPECT_EQ(core::g().service->message_label->text(), "read failed");
    // The handled ones open nothing.
    delete core::g().service;
    // The delete above must also have emptied the holder, or the null check that follows would
    // fail although this error opened nothing.
    EXPECT_EQ(oapp.Error(1429, "do", 10), shell::ErrorAction::ignored);
    EXPECT_EQ(core::g().service, nullptr);
}

TEST_F(ServiceDialog, TheStructureViewBrowsesTheTableThatWasCurrentAtTheError) {
    xbase::Table::create(root() / "sfdbf5.dbf", {{"code", 'C', 4, 0}});
    {
        // The inner scope drops this handle, with three records appended, before the work area
        // opens the same file.
        auto t = xbase::Table::open(root() / "sfdbf5.dbf");
        for (int i = 0; i < 3; ++i) t->append_blank();
    }
    xbase::Table::create(root() / "other.dbf", {{"code", 'C', 4, 0}});
    auto& areas = xbase::WorkAreas::global();
    areas.use(root(), "sfdbf5");
    shell::service& s = open();
    // The alias is taken when the dialog opens. Selecting another table afterwards must not change
    // what the structure view shows.
    EXPECT_EQ(s.table_alias(), "sfdbf5");
    areas.use(root(), "other");
    // An earlier test of this process may have ended the event loop, which
    // makes every nested loop return at once until the application's own
    // loop has run again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    // Stays -1 if no visible browser is ever found, which keeps that failure apart from a table
    // with 0 rows.
    int rows = -1;
    // browse_table blocks in a nested loop, so the look at it is queued beforehand and runs inside
    // that loop. Rejecting the window is what lets the call return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<core::wmodify*>(top); w && w->isVisible()) {
                rows = w->model()->rowCount();
                w->reject();
            }
    });
    // Should the browse not come up as expected, the test fails, not hangs.
    QTimer guard;
    guard.setSingleShot(true);
    // exit ends the nested loop as well, so browse_table returns and rows is still -1 for the
    // check below.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    s.browse_table();
    guard.stop();
    EXPECT_EQ(rows, 3);
    // The selection is given back.
    EXPECT_EQ(areas.current_alias(), "other");
}

TEST_F(ServiceDialog, ThePathBoxTakesTheChosenFileRelativeToTheProgramFolder) {
    struct Case {
        std::string chosen, box;
    };
    // The part up to and including the program folder is cut, the rest lowercased and given
    // backslashes. This also holds for a program folder elsewhere: /srv/MorvaX/help/read.txt
    // becomes help\read.txt. A path with no such folder keeps its slashes and is only lowercased.
    const Case cases[] = {
        {(root() / "BaseData" / "SFDBF5.DBF").string(), "basedata\\sfdbf5.dbf"},
        {"/srv/old/Morva95/basedata/sfdbf5.dbf", "basedata\\sfdbf5.dbf"},
        {"/srv/MorvaX/help/read.txt", "help\\read.txt"},
        {"/srv/other/Notes.TXT", "/srv/other/notes.txt"},
    };
    testsupport::DialogScript script;
    shell::service& s = open();
    for (const Case& c : cases) {
        script->give_open_file(c.chosen);
        s.choose_file();
        EXPECT_EQ(s.path_box->text().toStdString(), c.box) << c.chosen;
    }
    script->give_open_file("");
    s.choose_file();
    // The box still holds the text of the last case, so this choice left it untouched.
    EXPECT_EQ(s.path_box->text().toStdString(), "/srv/other/notes.txt");
    EXPECT_EQ(shell::support_send_path(3, "basedata\\sfdbf5.dbf"),
              "service/morvax/3/send/sfdbf5.dbf");
    EXPECT_EQ(shell::support_receive_path(12, "sfdbf1.dbf"), "service/morvax/12/reci/sfdbf1.dbf");
}

TEST_F(ServiceDialog, AFetchMayNotOverwriteWhatTheRunHoldsOrLeaveTheProgramFolder) {
    fs::create_directories(root() / "basedata");
    xbase::Table::create(root() / "basedata" / "sfdbf5.dbf", {{"code", 'C', 4, 0}});
    // Having the table open in a work area is what puts it off limits, together with the .cdx of
    // the same name and in either letter case.
    xbase::WorkAreas::global().use(root() / "basedata", "sfdbf5");
    const char* outside = "프로그램 폴더 안의 경로만 받을 수 있습니다.";
    // The path is judged by where it ends up: basedata\..\..\x.dbf goes one level down and two up,
    // so it lands above the root. A leading separator, a drive letter and a doubled backslash get
    // the same refusal.
    const struct {
        const char* path;
        const char* refusal;  // nullptr: allowed
    } cases[] = {
        {"basedata\\new.dbf", nullptr},
        {"basedata/sfdbf1.dbf", nullptr},
        {"..\\x.dbf", outside},
        {"basedata\\..\\..\\x.dbf", outside},
        {"/etc/passwd", outside},
        {"\\x.dbf", outside},
        {"c:\\x.dbf", outside},
        {"basedata\\\\x.dbf", outside},
        {"morva.ini", "설정 파일은 받을 수 없습니다."},
        {"MORVA.INI", "설정 파일은 받을 수 없습니다."},
        {"morva95", "프로그램 파일은 받을 수 없습니다."},
        {"tools\\setup.exe", "프로그램 파일은 받을 수 없습니다."},
        {"basedata", "폴더에는 받을 수 없습니다."},
        {"basedata\\SFDBF5.DBF", "사용 중인 테이블은 받을 수 없습니다."},
        {"basedata\\sfdbf5.cdx", "사용 중인 테이블은 받을 수 없습니다."},
    };
    for (const auto& c : cases) {
        const shell::ReceiveTarget t = shell::receive_target(c.path);
        EXPECT_EQ(t.refusal, c.refusal ? c.refusal : "") << c.path;
        if (!c.refusal) {
            // Both allowed cases must reach the same host folder, one written with a backslash and
            // one with a slash.
            EXPECT_EQ(t.host.parent_path(), root() / "basedata") << c.path;
        }
    }
    // Refused before any account is asked for or any server reached.
    ::setenv("MORVA_SUPPORT_FTP_HOST", "127.0.0.1:1", 1);
    ::setenv("MORVA_SUPPORT_FTP_USER", "support", 1);
    testsupport::DialogScript script;
    shell::service& s = open();
    s.path_box->setText("basedata\\sfdbf5.dbf");
    script->answer("File [basedata\\sfdbf5.dbf]\n사용 중인 테이블은 받을 수 없습니다.", Answer::ok);
    s.receive_file();
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(password_questions, 0);
}

class SupportExchange : public ServiceDialog {
protected:
    // The base runs first because it provides root() and unsets the very variables that are set
    // here. GTEST_SKIP in SetUp keeps the test body from running, but TearDown still follows.
    void SetUp() override {
        ServiceDialog::SetUp();
        server = std::make_unique<FtpServer>(home(), "support", "s3cret");
        if (!server->running()) GTEST_SKIP() << "no pyftpdlib FTP server on loopback";
        ::setenv("MORVA_SUPPORT_FTP_HOST", server->host().c_str(), 1);
        ::setenv("MORVA_SUPPORT_FTP_USER", "support", 1);
        ::setenv("MORVA_BRAND", "Morva", 1);
        fs::create_directories(root() / "basedata");
    }
    // The server stops before the base class tears down the program folder that contains its home.
    void TearDown() override {
        server.reset();
        ServiceDialog::TearDown();
    }
    // Lies beside basedata, not in it, so the server's files do not appear when a test lists that
    // folder.
    fs::path home() const { return root() / "ftphome"; }
    std::unique_ptr<FtpServer> server;
};

TEST_F(SupportExchange, SendsToTheSlotsFolderAndSaysSoWhenTheTransferHasFinished) {
    std::string content(100000, '\0');
    // The values run from 0 to 250 and repeat every 251 bytes, a length that does not fit common
    // block sizes. A lost block of 4096 bytes would shift the pattern by 80 and show in the
    // comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
    // The file on disk is in upper case while the path box has lower case, so the send must find
    // it regardless of case.
    write_bytes(root() / "basedata" / "SFDBF5.DBF", content);
    testsupport::DialogScript script;
    shell::service& s = open();
    s.open_panel();
    s.slot->setValue(3);
    s.path_box->setText("basedata\\sfdbf5.dbf");
    s.send_file();
    EXPECT_TRUE(s.busy());
    // Nothing said while the transfer runs.
    EXPECT_TRUE(script->asked().empty());
    // Queuing the answer after send_file is early enough: the report comes only when
    // wait_while_busy runs the event loop.
    script->answer("File [basedata\\sfdbf5.dbf]를 전송하였습니다.", Answer::ok);
    wait_while_busy(s);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 100000-byte strings.
    EXPECT_TRUE(read_bytes(home() / "service/morvax/3/send/sfdbf5.dbf") == content);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, "Morva");
    EXPECT_EQ(script->asked()[0].timeout, std::chrono::milliseconds(3000));

    // The password is kept for the run: a second send does not ask again.
    script->answer("File [basedata\\sfdbf5.dbf]를 전송하였습니다.", Answer::ok);
    s.send_file();
    wait_while_busy(s);
    EXPECT_EQ(password_questions, 1);

    // An empty path box does nothing.
    s.path_box->clear();
    s.send_file();
    s.receive_file();
    s.delete_file();
    EXPECT_FALSE(s.busy());
}

TEST_F(SupportExchange, AFetchedFileLandsWholeInPlace) {
    std::string content(300000, 'r');
    content += "end";
    fs::create_directories(home() / "service/morvax/2/reci");
    write_bytes(home() / "service/morvax/2/reci/sfdbf1.dbf", content);
    // The target already exists with other content, so the fetch has to replace it, not merely
    // create it.
    write_bytes(root() / "basedata" / "sfdbf1.dbf", "old");
    testsupport::DialogScript script;
    shell::service& s = open();
    s.slot->setValue(2);
    s.path_box->setText("basedata\\sfdbf1.dbf");
    s.receive_file();
    script->answer("File [basedata\\sfdbf1.dbf]를 수신받았습니다.", Answer::ok);
    wait_while_busy(s);
    EXPECT_TRUE(read_bytes(root() / "basedata" / "sfdbf1.dbf") == content);
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(root() / "basedata"))
        names.push_back(e.path().filename());
    // One name in the folder proves that no partial or temporary file stays behind next to the
    // fetched one.
    EXPECT_EQ(names, std::vector<fs::path>{"sfdbf1.dbf"});
}

TEST_F(SupportExchange, ARefusedLoginSaysCommunicationFailedAndChangesNothing) {
    fs::create_directories(home() / "service/morvax/1/reci");
    write_bytes(home() / "service/morvax/1/reci/sfdbf1.dbf", "theirs");
    write_bytes(root() / "basedata" / "sfdbf1.dbf", "mine");
    password = "wrong";
    testsupport::DialogScript script;
    shell::service& s = open();
    s.path_box->setText("basedata\\sfdbf1.dbf");
    // Answers without naming the text, because the checks below fix only the beginning of the
    // failure message.
    script->answer(Answer::ok);
    s.receive_file();
    wait_while_busy(s);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(script->asked()[0].text.starts_with("통신실패[67/receive_file/"))
        << script->asked()[0].text;
    EXPECT_EQ(script->asked()[0].title, "Morva");
    EXPECT_EQ(read_bytes(root() / "basedata" / "sfdbf1.dbf"), "mine");
    EXPECT_EQ(core::g().service, &s);  // the dialog stays

    // The refused password is not kept: the next transfer asks again.
    password = "s3cret";
    script->answer(Answer::ok);
    s.receive_file();
    wait_while_busy(s);
    EXPECT_EQ(password_questions, 2);
    EXPECT_EQ(read_bytes(root() / "basedata" / "sfdbf1.dbf"), "theirs");

    // A cancelled password question starts nothing.
    shell::forget_support_password();
    // The asker now returns an empty optional. The path box is still filled, so send_file gets as
    // far as the question.
    password.reset();
    s.send_file();
    EXPECT_FALSE(s.busy());
    // The two boxes are the failure and the later success; the cancelled question added none.
    EXPECT_EQ(script->asked().size(), 2u);
}

TEST_F(SupportExchange, DeleteAsksFirst) {
    write_bytes(root() / "basedata" / "old.dbf", "x");
    testsupport::DialogScript script;
    shell::service& s = open();
    s.path_box->setText("basedata\\old.dbf");
    script->answer("File [basedata\\old.dbf]를 삭제할까요?", Answer::cancel);
    // The file concerned is the local one under root(), not a copy on the server.
    s.delete_file();
    EXPECT_TRUE(fs::exists(root() / "basedata" / "old.dbf"));
    script->answer("File [basedata\\old.dbf]를 삭제할까요?", Answer::ok);
    // delete_file asks and reports within one call, so both answers are queued beforehand, in the
    // order the boxes appear.
    script->answer("File [basedata\\old.dbf]를 삭제하였습니다.", Answer::ok);
    s.delete_file();
    EXPECT_FALSE(fs::exists(root() / "basedata" / "old.dbf"));
    EXPECT_EQ(script->asked().back().timeout, std::chrono::milliseconds(3000));
    // A file that does not exist: nothing is asked.
    s.delete_file();
    // Three boxes in all: the cancelled question, the confirmed question and its report.
    EXPECT_EQ(script->asked().size(), 3u);
}

}  // namespace
