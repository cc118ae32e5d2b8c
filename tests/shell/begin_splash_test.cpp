// The pre-login menu bar, the splash window, the start program's pieces and
// a look at the main window with the splash in front.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app_fixture.h"
#include "shell/begin_menu.h"
#include "shell/main_program.h"
#include "shell/mainwindow.h"
#include "shell/splash.h"
#include "support/scripted_dialogs.h"

namespace {

using apptest::write_bytes;
namespace fs = std::filesystem;

class BeginTest : public apptest::AppFolder {};

TEST_F(BeginTest, BeginBarHasHelpAndExitAndExitEndsWithoutCopies) {
    shell::MainWindow window;
    shell::windows().main_window = [&window]() -> QMainWindow* { return &window; };
    window.menuBar()->addAction("left over");
    shell::install_begin_menu();
    const auto actions = window.menuBar()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "&Help");
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Alt+H"));
    EXPECT_EQ(actions[1]->text(), "&Exit");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence("Alt+E"));

    // Help without the help file says so.
    testsupport::DialogScript script;
    script->answer(platform::Answer::ok);
    actions[0]->trigger();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_NE(script->asked()[0].text.find("morva95.hlp"), std::string::npos);

    actions[1]->trigger();
    EXPECT_FALSE(core::g().lcontinue);
    EXPECT_TRUE(window.menuBar()->actions().isEmpty());
    shell::run_event_loop();  // returns at once: the end was asked
}

TEST_F(BeginTest, ExitFromTheBeginBarOfARunTakesNoSafetyCopies) {
    make_configured();
    make_help_file();
    shell::MainWindow window;
    shell::windows().main_window = [&window]() -> QMainWindow* { return &window; };
    shell::windows().install_begin_menu = [] { shell::install_begin_menu(); };
    exit_at_login = false;
    shell::windows().create_login = [&] {
        ++logins;
        // A working context chosen earlier does not matter.
        core::g().ldir(1) = "basedata\\";
        QTimer::singleShot(0, [&] { window.menuBar()->actions().at(1)->trigger(); });
    };
    shell::morva95 oapp;
    oapp.do_();
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(core::g().lcontinue);
    EXPECT_EQ(olist_rows(), 0u);
    EXPECT_FALSE(fs::exists(root() / "bitmaps"));
    EXPECT_FALSE(fs::exists(root() / "tbackup"));
}

TEST_F(BeginTest, SplashIsTenTimesSlowerWhenARepairOrRestoreWillRun) {
    EXPECT_EQ(shell::splash_interval(root()), 30);  // no olist
    make_olist();
    EXPECT_EQ(shell::splash_interval(root()), 3);
    for (const char* marker : {"lconfiga.dbf", "LCONFIGB.DBF"}) {
        write_bytes(root() / marker, "x");
        EXPECT_EQ(shell::splash_interval(root()), 30) << marker;
        fs::remove(root() / marker);
    }
}

TEST_F(BeginTest, SplashLogoGoesLeftToTwelveThenUpTo180) {
    shell::SplashMotion m{20, 183};
    std::vector<std::pair<int, int>> path;
    while (!m.done()) {
        m.step();
        path.emplace_back(m.left, m.top);
    }
    const std::vector<std::pair<int, int>> expected = {{18, 183}, {16, 183}, {14, 183}, {12, 183},
                                                       {12, 182}, {12, 181}, {12, 180}};
    EXPECT_EQ(path, expected);
    shell::SplashMotion odd{13, 200};
    odd.step();
    EXPECT_EQ(odd.left, 11);
    odd.step();
    EXPECT_EQ(odd.left, 11);
    EXPECT_EQ(odd.top, 199);
}

TEST_F(BeginTest, SplashClosesItselfAndShowsTheProgramDate) {
    write_bytes(root() / "prog", "x");
    const std::string date = shell::executable_date_text(root() / "prog");
    ASSERT_EQ(date.size(), std::string("2003.05.07 판").size());
    EXPECT_EQ(date[4], '.');
    EXPECT_EQ(date[7], '.');
    EXPECT_TRUE(date.ends_with(" 판"));
    EXPECT_EQ(shell::executable_date_text(root() / "missing"), "");

    make_olist();  // a normal start: 3 ms
    QPointer<shell::introform> splash = shell::introform::open(root());
    EXPECT_EQ(splash->windowTitle(), "Morva");
    EXPECT_EQ(splash->Label1->text(), QString::fromUtf8("탈빅컴퓨터"));
    EXPECT_EQ(splash->Timer1->interval(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
}

TEST_F(BeginTest, MainWindowWithBeginBarAndSplashCanBeLookedAt) {
    shell::MainWindow window;
    shell::windows().main_window = [&window]() -> QMainWindow* { return &window; };
    shell::install_begin_menu();
    window.resize(640, 420);
    window.show();
    auto* splash = new shell::introform(root());
    splash->show();
    const char* out = std::getenv("MORVA_SCREENSHOT_DIR");
    const QPixmap main_shot = window.grab();
    const QPixmap splash_shot = splash->grab();
    EXPECT_FALSE(main_shot.isNull());
    EXPECT_EQ(splash_shot.size(), QSize(360, 280));
    if (out && *out) {
        main_shot.save(QString::fromUtf8(out) + "/mainwindow_begin.png");
        splash_shot.save(QString::fromUtf8(out) + "/splash.png");
    }
    splash->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(BeginTest, StaleHandOffAndWorkstationFilesAreRemovedOthersKept) {
    for (const char* name : {"doprint.dbf", "DOPRINT.TXT", "pdkim01.dbf", "pdkim01.txt",
                             "pdkim01.fpt", "pdlee.dbf", "plkim01.dbf"})
        write_bytes(root() / name, "x");
    shell::remove_stale_files(root(), "kim01");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"pdlee.dbf", "plkim01.dbf"}));
}

TEST_F(BeginTest, ProgramFolderAndWorkstationName) {
    EXPECT_EQ(shell::program_folder_for("/opt/m/bin", nullptr), fs::path("/opt/m/bin"));
    EXPECT_EQ(shell::program_folder_for("/opt/m/bin", ""), fs::path("/opt/m/bin"));
    EXPECT_EQ(shell::program_folder_for("/opt/m/bin", "/srv/morva/"), fs::path("/srv/morva/"));
    const std::string id = shell::network_identification();
    ASSERT_NE(id.find('#'), std::string::npos);
    const fs::path before = fs::current_path();
    setenv("MORVA_HOME", root().c_str(), 1);
    EXPECT_TRUE(shell::setpath());
    unsetenv("MORVA_HOME");
    EXPECT_EQ(fs::current_path(), root());
    EXPECT_EQ(platform::program_folder(), root());
    fs::current_path(before);
    EXPECT_EQ(core::g().cuser, core::cuser_from_identification(id));
    for (char c : core::g().cuser) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
}

}  // namespace
