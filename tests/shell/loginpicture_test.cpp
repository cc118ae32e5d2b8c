// The login form on the offscreen platform: its texts in both languages
// through changedefine, the entry panel, the blink, OK, a layout that cuts
// no text off, a form that Esc and the window system cannot close, a fixed
// size that follows the panel, and the keys of the panel's boxes.

#include "shell/loginpicture.h"

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "core/globals.h"
#include "core/journal.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/setup.h"
#include "login_tables.h"
#include "shell/login_records.h"
#include "shell/windows.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using core::g;
using xbase::K;

void ensure_app() {
    static int argc = 1;
    static char name[] = "loginpicture_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

class LoginForm : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        ensure_app();
        logintest::make_login_tables(root());
        window = std::make_unique<QMainWindow>();
        saved = shell::windows();
        shell::windows() = {};
        shell::windows().main_window = [this] { return window.get(); };
    }
    void TearDown() override {
        delete core::g().llogin;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::windows() = saved;
        window.reset();
        ProgramFolder::TearDown();
    }
    void language(const char* lang) { core::g().clanguage = lang; }
    void node(std::string_view code, std::string_view name, bool selected = false) {
        const std::string device =
            core::g().clanguage == "english" ? std::string("WorkPath") : K("작업경로");
        shell::append_config(selected ? "g@" : "g ", device, code, name, name);
    }
    shell::loginpicture& form() { return *core::g().llogin; }
    static QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

    // Any box a test does not script fails it instead of waiting for a user.
    testsupport::DialogScript unscripted;
    std::unique_ptr<QMainWindow> window;
    shell::Windows saved;
};

TEST_F(LoginForm, TextsComeFromTheLocalisationTableInBothLanguages) {
    struct Case {
        const char* lang;
        const char* hall;
        const char* term;
        const char* ok;
        const char* heading;
        const char* meals;
        const char* question;
    };
    const Case cases[] = {
        {"local", "식당", "회계기간", "확인", "새로운식당", "식/일",
         "[새로운사용자]: Neu (초등학교)(1식/일)"},
        {"english", "Dining Hall", "AccountTerm", "OK", "NewDiningHall", "MealTimes/Day",
         "[NewUser]: Neu (Elementary)(1MealTimes/Day)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        language(c.lang);
        shell::create_login_form();
        ASSERT_TRUE(core::g().llogin);
        EXPECT_TRUE(form().isVisible());
        EXPECT_EQ(form().windowTitle(), "Login");
        EXPECT_EQ(form().Llabel1->text(), Q("사용자(단체)명"));
        EXPECT_EQ(form().Llabel4->text(), Q(c.hall));
        EXPECT_EQ(form().Llabel2->text(), Q(c.term));
        EXPECT_EQ(form().cmdok->text(), Q(c.ok));
        form().new_entry(shell::EntryKind::hall);
        EXPECT_EQ(form().Label1->text(), Q(c.heading));
        EXPECT_EQ(form().Label4->text(), Q(c.meals));
        EXPECT_FALSE(form().cmdok->isVisible());
        form().panel_cancel();
        EXPECT_TRUE(form().cmdok->isVisible());

        testsupport::DialogScript script;
        script->answer(c.question, platform::Answer::cancel);
        form().new_entry(shell::EntryKind::institution);
        EXPECT_TRUE(form().Combo1->isVisible());
        EXPECT_EQ(form().Combo1->count(), 7);
        form().Text1->setText("Neu");
        form().Text2->setText("Neu");
        form().panel_ok();
        EXPECT_TRUE(form().panel_frame->isVisible());
        form().panel_cancel();
    }
    // The rows were appended to ldefine on first use.
    auto& ld = xbase::WorkAreas::global().get("ldefine");
    ASSERT_TRUE(ld.seek(xbase::pad_bytes("login", 20) + "label4-caption"));
    EXPECT_EQ(std::string(xbase::trim(ld.str("local"))), K("식당"));
}

TEST_F(LoginForm, TheSampleInstitutionBlinksAndAPickMovesTheContext) {
    shell::create_login_form();
    EXPECT_TRUE(form().blinking());
    EXPECT_EQ(form().LCombobox1->currentText(), Q("탈빅컴퓨터"));
    EXPECT_TRUE(window->windowTitle().contains(Q("-- 탈빅컴퓨터 --")));
    node("2", "Other");
    form().show();
    ASSERT_EQ(form().LCombobox1->count(), 2);
    const int other = form().LCombobox1->findText("Other");
    form().pick(1, other);
    EXPECT_FALSE(form().blinking());
    EXPECT_EQ(core::g().ldata(7), "2    ");
    EXPECT_TRUE(window->windowTitle().contains("-- Other --"));
}

TEST_F(LoginForm, OkBuildsANewWorkFolderThenInstallsTheMainMenu) {
    // A program folder as the first start leaves it.
    xbase::WorkAreas::global().close_all();
    logintest::SilentSetupSink sink;
    datastore::setup_hooks() = {};
    datastore::setup_run(2, sink);
    datastore::setup_hooks().create_login = [](const std::string&) { shell::create_login_form(); };
    shell::create_login_form();
    // A new term: a work folder without tables.
    form().new_entry(shell::EntryKind::term);
    form().Text1->setText(Q("2003년도 1학기"));
    form().Text2->setText("2003");
    form().panel_ok();
    EXPECT_TRUE(core::g().ldir(2).ends_with("\\2003\\")) << core::g().ldir(2);
    const fs::path work = platform::host_path(core::g().ldir(2));
    EXPECT_FALSE(fs::exists(xbase::find_nocase(work, "sfdbf1.dbf")));

    shell::loginpicture* first = core::g().llogin;
    form().cmdok_click();
    // The set-up built the tables and a new login form is up.
    EXPECT_TRUE(fs::exists(xbase::find_nocase(work, "sfdbf1.dbf")));
    ASSERT_TRUE(core::g().llogin);
    EXPECT_NE(core::g().llogin, first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(core::g().ldata(6), "");
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());

    // A closing the last run did not finish is finished before the main
    // menu comes up, and the user is told which day.
    std::vector<std::string> finished;
    core::register_rerunner("test-close", {"test-close", "the test closing", K("시험 마감"),
                                           [&](const core::JournalRecord& r) {
                                               finished.push_back(r.day);
                                               EXPECT_TRUE(window->menuBar()->actions().isEmpty());
                                           }});
    core::JournalRecord left;
    left.operation = "test-close";
    left.path = "1111 ";
    left.day = "20030507";
    core::JournalEntry{left};  // left as a crash leaves it
    {
        testsupport::DialogScript script;
        script->answer("지난번에 중단된 작업을 마저 끝냈습니다: 시험 마감, 2003.05.07 (1111)",
                       platform::Answer::ok);
        form().cmdok_click();
    }
    core::unregister_rerunner("test-close");
    EXPECT_EQ(finished, std::vector<std::string>{"20030507"});
    EXPECT_TRUE(core::unfinished_records().empty());
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(std::string(xbase::trim(core::g().ldata(6))).empty());
    ASSERT_EQ(window->menuBar()->actions().size(), 8);
    EXPECT_EQ(window->menuBar()->actions()[0]->text(), Q("식단계획"));
    datastore::setup_hooks() = {};
}

TEST_F(LoginForm, NoTextIsCutOffInEitherLanguage) {
    for (const char* lang : {"local", "english"}) {
        SCOPED_TRACE(lang);
        language(lang);
        shell::create_login_form();
        form().new_entry(shell::EntryKind::institution);
        form().adjustSize();
        QCoreApplication::processEvents();
        for (QWidget* w : form().findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            // The width a widget needs to show its whole text.
            int needed = 0;
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->hasScaledContents()) {
                needed = label->minimumSizeHint().width();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                needed = button->fontMetrics().horizontalAdvance(button->text()) + 8;
            } else if (auto* box = qobject_cast<QComboBox*>(w)) {
                needed = box->fontMetrics().horizontalAdvance(box->currentText()) + 24;
            }
            EXPECT_GE(w->width(), needed)
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        if (const char* dir = std::getenv("MORVA_SCREENSHOT_DIR")) {
            form().panel_cancel();
            form().adjustSize();
            form().grab().save(QString(dir) + "/login-" + lang + ".png");
            form().new_entry(shell::EntryKind::institution);
            form().grab().save(QString(dir) + "/login-" + lang + "-panel.png");
        }
    }
}

TEST_F(LoginForm, EscAndACloseRequestLeaveTheFormShown) {
    shell::create_login_form();
    ASSERT_TRUE(form().isVisible());
    const Qt::WindowFlags flags = form().windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);

    QTest::keyClick(&form(), Qt::Key_Escape);
    EXPECT_TRUE(form().isVisible());
    // Esc while a list or the panel has the focus reaches the form too.
    QTest::keyClick(form().LCombobox1, Qt::Key_Escape);
    form().new_entry(shell::EntryKind::term);
    QTest::keyClick(form().Text1, Qt::Key_Escape);
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(form().panel_frame->isVisible());  // only the panel's Cancel closes it
    form().panel_cancel();

    // The window system's close (the close box, Alt+F4) arrives at the
    // form's window as a close event of the system's own.
    ASSERT_TRUE(form().windowHandle());
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    QCoreApplication::sendEvent(form().windowHandle(), &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(form().isVisible());

    // Minimised by a window manager that draws the box anyway: it comes back.
    form().setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form().isMinimized());
    EXPECT_TRUE(form().isVisible());

    // The program's own close (cleanup) still closes it.
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(form().isVisible());
}

TEST_F(LoginForm, TheSizeIsFixedAndFollowsTheEntryPanel) {
    for (const char* lang : {"local", "english"}) {
        SCOPED_TRACE(lang);
        language(lang);
        shell::create_login_form();
        QCoreApplication::processEvents();
        const QSize closed = form().size();
        EXPECT_EQ(form().minimumSize(), closed);
        EXPECT_EQ(form().maximumSize(), closed);

        for (auto kind : {shell::EntryKind::institution, shell::EntryKind::term}) {
            form().new_entry(kind);
            QCoreApplication::processEvents();
            EXPECT_GT(form().height(), closed.height());
            EXPECT_EQ(form().maximumSize(), form().size());
            form().panel_cancel();
            QCoreApplication::processEvents();
            EXPECT_EQ(form().size(), closed);
        }
        // The name box shows 20 bytes whole, in either script.
        form().new_entry(shell::EntryKind::hall);
        QCoreApplication::processEvents();
        for (const char* name : {"WWWWWWWWWWWWWWWWWWWW", "가나다라마바사아자차"}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(xbase::K(name).size(), 20u);
            QLineEdit* box = form().Text1;
            box->setText(Q(name));
            // A text wider than the box scrolls: its end is then not as far
            // from its start as the text is wide.
            box->setCursorPosition(box->text().size());
            const int end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            box->setCursorPosition(0);
            const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            EXPECT_GE(end - start, box->fontMetrics().horizontalAdvance(Q(name)) - 1);
        }
        form().panel_cancel();
    }
}

TEST_F(LoginForm, TheTermBoxTakesTheFirstKeysTyped) {
    struct Case {
        const char* lang;
        const char* keys;
        const char* shown;
    };
    for (const Case& c :
         {Case{"local", "20031", "2003년도 1학기"}, Case{"english", "2003", "2003Year"}}) {
        SCOPED_TRACE(c.lang);
        language(c.lang);
        shell::create_login_form();
        form().new_entry(shell::EntryKind::term);
        EXPECT_EQ(form().Text1->cursorPosition(), 0);
        QTest::keyClicks(form().Text1, c.keys);
        EXPECT_EQ(form().Text1->text(), Q(c.shown));
        // The folder is proposed from what was typed: the year.
        EXPECT_EQ(form().Text2->text().trimmed(), "2003");
        form().panel_cancel();
    }
}

TEST_F(LoginForm, EnterInThePanelsBoxesMovesOnAsTab) {
    shell::create_login_form();
    form().activateWindow();
    QApplication::setActiveWindow(&form());
    auto& lconfig = xbase::WorkAreas::global().get("lconfig");
    const auto rows = lconfig.record_count();
    struct Case {
        shell::EntryKind kind;
        QWidget* after_folder;
    };
    for (const Case& c : {Case{shell::EntryKind::institution, form().Spinner1},
                          Case{shell::EntryKind::term, form().Command1}}) {
        form().new_entry(c.kind);
        ASSERT_EQ(QApplication::focusWidget(), form().Text1);
        // A masked box whose mask is not filled yet moves on all the same.
        QTest::keyClick(form().Text1, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form().Text2);
        QTest::keyClick(form().Text2, Qt::Key_Enter, Qt::KeypadModifier);
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now == c.after_folder || (now && now->parentWidget() == c.after_folder))
            << (now ? now->metaObject()->className() : "none");
        // Enter neither stored the entry nor closed the panel.
        EXPECT_TRUE(form().panel_frame->isVisible());
        EXPECT_EQ(lconfig.record_count(), rows);
        form().panel_cancel();
    }
}

}  // namespace
