// What the screens that close after a cleanup hand back, with the program's
// real windows: the table browser and a backup leave a completed login in
// force (its main menu, ldata(6)) and only prepare a new login form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/globals.h"
#include "core/help.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/browse.h"
#include "datastore/config_screen.h"
#include "datastore/setup.h"
#include "datastore/ui/lbrowse.h"
#include "launcher/chooser.h"
#include "launcher/register.h"
#include "login_tables.h"
#include "shell/loginpicture.h"
#include "shell/mainmenu.h"
#include "shell/maintenance_menu.h"
#include "shell/mainwindow.h"
#include "shell/morva95.h"
#include "shell/windows.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using platform::Answer;

// Each test starts from a completed login made with the real windows, runs a screen that cleans up
// when it closes, and then calls expect_login_kept. That check compares against first_form_, so
// the form's address must be recorded before the screen runs.
class SessionWindows : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // Window table and setup hooks are process-wide, so copies are taken before wire_windows
        // and put back in TearDown.
        saved_ = shell::windows();
        saved_hooks_ = datastore::setup_hooks();
        shell::wire_windows();
        datastore::register_lbrowse_screen();
        // A program folder as the first start leaves it, then a login.
        logintest::SilentSetupSink sink;
        datastore::setup_run(2, sink);
        app_ = std::make_unique<shell::morva95>();
        shell::create_login_form();
        // Completing the login keeps this same form, as the last assertion here confirms; a
        // different form later therefore means that a cleanup has prepared a new one.
        first_form_ = core::g().llogin;
        core::g().llogin->cmdok_click();
        ASSERT_FALSE(logged_out()) << "the login did not complete";
        ASSERT_EQ(core::g().llogin, first_form_);
    }
    // The application object, the login form and pending deferred deletes go first, so their
    // destruction still finds the wired windows and hooks. Only then are the saved ones restored.
    void TearDown() override {
        app_.reset();
        delete core::g().llogin;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::windows() = saved_;
        datastore::setup_hooks() = saved_hooks_;
        core::unregister_screen(core::screen::lbrowse);
        ProgramFolder::TearDown();
    }
    // Either sign is enough: a blank ldata(6), where spaces count as empty, or a menu bar named
    // "begin".
    static bool logged_out() {
        return xbase::trim(core::g().ldata(6)).empty() ||
               shell::main_window()->menuBar()->objectName() == "begin";
    }
    // The login in force is kept; a new, hidden form stands by for the next.
    void expect_login_kept() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(logged_out());
        EXPECT_EQ(core::g().ldata(6), "login");
        ASSERT_NE(core::g().llogin, nullptr);
        // Only addresses are compared. The earlier form may already be destroyed, which is why it
        // is kept as a void pointer and never followed.
        EXPECT_NE(static_cast<void*>(core::g().llogin), first_form_);
        EXPECT_FALSE(core::g().llogin->isVisible());
        EXPECT_EQ(core::g().llogin->timer_comment(), core::g().menua);
    }

    // The viewer installed by the help test ignores the file it is given, so any content will do.
    void fs_make_help_file() {
        std::filesystem::create_directories(root() / "help");
        std::ofstream(root() / "help" / "morva95.hlp") << "pages";
    }

    // Constructed with the fixture, so it is in place during SetUp and TearDown too; tests that
    // expect questions add a script of their own.
    testsupport::DialogScript unscripted_;
    void* first_form_ = nullptr;

private:
    shell::Windows saved_;
    datastore::SetupHooks saved_hooks_;
    std::unique_ptr<shell::morva95> app_;
};

TEST_F(SessionWindows, ClosingTheBrowserInEitherModeKeepsTheLogin) {
    struct Case {
        const char* table;  // "" for the free mode, which a cleanup opens
        bool by_escape;
    };
    for (const Case c : {Case{"lconfig.dbf", true}, Case{"", false}}) {
        SCOPED_TRACE(c.table);
        if (!*c.table) ASSERT_TRUE(core::windows().cleanup());
        // The baseline is taken again in each round. Against the form from SetUp, the second round
        // would pass merely because the first had already replaced it.
        first_form_ = core::g().llogin;
        // A known value for expect_login_kept, which requires the new form's timer comment to
        // equal menua.
        core::g().menua = "Upseq";
        ASSERT_TRUE(core::open_screen(core::screen::lbrowse, {std::string(c.table)}));
        datastore::lbrowse* browser = nullptr;
        // Only a visible browser counts, so one closed in the previous round cannot be picked up
        // by mistake.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<datastore::lbrowse*>(w); b && b->isVisible()) browser = b;
        ASSERT_NE(browser, nullptr);
        if (c.by_escape)
            QTest::keyClick(browser, Qt::Key_Escape);
        else
            browser->close();
        expect_login_kept();
    }
}

TEST_F(SessionWindows, AFinishedBackupKeepsTheLogin) {
    // Deliberately different from the form's timer comment, so the last check can tell that the
    // backup carried "Upseq" over into menua.
    core::g().menua = "something else";
    core::g().llogin->set_timer_comment("Upseq");
    testsupport::DialogScript script;
    script->answer("기초자료의 Data를 BackUp(별도보관) 할까요?", Answer::ok);
    // Question and report both appear within the menu_backup call, so both answers are queued
    // first. The path is expected with its trailing slash.
    script->answer("자료를 BackUp(별도보관) 하였습니다.\n" + (root() / "backup/").string(),
                   Answer::ok);
    shell::menu_backup(datastore::BackupKind::base_data);
    EXPECT_EQ(script->asked().size(), 2u);
    expect_login_kept();
    EXPECT_EQ(core::g().menua, "Upseq");
}

// The screens' help, in the logged-in program: F1 opens the topic the
// form names, the launcher's Help button the contents.
TEST_F(SessionWindows, F1AndTheLaunchersHelpOpenTheirTopics) {
    fs_make_help_file();
    std::vector<int> shown;
    core::install_help_key();
    // The recorder stands in for the real viewer and notes each topic. It refers to the local
    // vector, so the previous viewer, returned here, has to be put back before the test ends.
    core::HelpViewer before = core::set_help_viewer([&](const std::filesystem::path&, int topic) {
        shown.push_back(topic);
        return true;
    });
    launcher::register_screens();
    launcher::register_chooser();
    datastore::register_lconfig_screen();
    // The menu's own choices, as the user makes them.
    auto choose = [](const QString& path) {
        QList<QAction*> actions = shell::main_window()->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : path.split('/')) {
            found = nullptr;
            for (QAction* a : actions)
                if (QString(a->text()).remove('&') == part) found = a;
            if (!found) return false;
            if (found->menu()) actions = found->menu()->actions();
        }
        found->trigger();
        return true;
    };
    struct Case {
        const char* choice;
        const char* form;
        int topic;
    };
    // The first two choices open different forms with the same topic 2110, so the search below
    // matches the class name as well as the topic.
    const Case cases[] = {
        {"식단계획", "launcher::ui::menulist", 2110},
        {"인쇄하기/식단자료/식단표", "launcher::menulist", 2110},
        {"자료정리/환경설정/Config/항목별", "datastore::lconfig", 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        shown.clear();
        // Built after the registrations: the bar enables from the registry.
        shell::install_main_menu();
        ASSERT_TRUE(choose(QString::fromUtf8(c.choice)));
        QWidget* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->property("help_topic").toInt() == c.topic &&
                w->metaObject()->className() == std::string(c.form))
                form = w;
        ASSERT_NE(form, nullptr);
        // The key goes to the focused child, as it would from the keyboard, so the topic has to be
        // found from there; without a focused child the form itself gets it.
        QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(shown, std::vector<int>{c.topic});
        if (c.topic == 2110 && std::string(c.form) == "launcher::ui::menulist") {
            auto* help = form->findChild<QPushButton*>("Command5");
            ASSERT_NE(help, nullptr);
            EXPECT_TRUE(help->isEnabled());
            help->click();
            // The list still holds the F1 topic, and the button adds 0, the contents: {2110, 0}.
            EXPECT_EQ(shown, (std::vector<int>{c.topic, 0}));
        }
        form->close();
        // Clears away the closed form before the next round searches the top-level windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    core::set_help_viewer(std::move(before));
    // TearDown unregisters only the browser screen, so the screens registered by this test are
    // removed here.
    for (auto code : {core::screen::menulist, core::screen::llist, core::screen::lconfig})
        core::unregister_screen(code);
}

}  // namespace
