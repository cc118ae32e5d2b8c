/*
 * Drives the shell's toolbar through its real widgets in a scratch program folder and checks what
 * each click, setting and global leads to. The fixture installs the bar in a fresh window, and a
 * test then writes morva.ini or registers recorded screens, calls refresh so that the buttons
 * follow, and clicks. Results are read back from the recorded screen openings, the scripted
 * dialogs, the output of a launched probe program or the bytes arriving at a pseudo-terminal. The
 * bar, the core and the contacts window share state through g() and shell::windows(), so set-up
 * and tear-down must replace and restore it around each test.
 */
#include "shell/toolbar1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/globals.h"
#include "login_tables.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/morva_ini.h"
#include "platform/ini.h"
#include "platform/programs.h"
#include "platform/pty_pair.h"
#include "core/lbase.h"
#include "shell/mainmenu.h"
#include "shell/tmw.h"
#include "shell/windows.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using core::g;
using platform::Answer;
using xbase::K;
namespace screen = core::screen;

// Binary mode keeps the NUL bytes that separate the probe's parts. A file that cannot be opened
// gives an empty string, not an error.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the probe program wrote: its argument count, then each argument.
std::vector<std::string> probe_output(const fs::path& probe) {
    const fs::path out = probe.string() + ".out";
    // The launched program runs on its own, so its output is polled every 10 ms. After 10 seconds
    // without a file the result is an empty list, which fails the caller's comparison instead of
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> parts;
    const std::string bytes = read_bytes(out);
    std::size_t at = 0;
    // Splits at the NUL ending each part: the bytes "1", NUL, "abc", NUL give "1" and "abc", after
    // which `at` equals the size and the loop ends. Blanks inside a part survive, which the launch
    // tests rely on.
    while (at < bytes.size()) {
        const auto end = bytes.find('\0', at);
        parts.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

class Toolbar : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        make_table("olist");
        // windows() returns shared state by reference. It is saved and replaced by an empty set so
        // that hooks left by other code cannot run here; the login hook alone is filled in, and it
        // just counts.
        saved = shell::windows();
        shell::windows() = shell::Windows{};
        shell::windows().show_login = [this] { ++logins_shown; };
        window = std::make_unique<QMainWindow>();
        bar = shell::install_toolbar(window.get());
        auto& gl = g();
        // K() gives the text in the encoding the program stores. Qt texts are compared with the
        // plain UTF-8 literal instead, so the two forms must not be mixed in an expectation.
        gl.ldata(2) = K("본관");
        gl.ldata(3) = K("1라인");
        gl.ldata(4) = K("중식");
        gl.ldata(7) = "10203";
        gl.ldir(1) = "basedata\\";
        gl.ldir(2) = "data\\10203\\2003\\";
        gl.ldir(3) = "sfdbf9";
        gl.ldir(4) = "tempx\\";
    }
    void TearDown() override {
        // The toolbar and the contacts window are let go while the main window still exists. This
        // call must also bear being the second one, because the date test releases the toolbar
        // itself.
        shell::release_toolbar();
        shell::release_contacts_window();
        window.reset();
        shell::windows() = saved;
        ProgramFolder::TearDown();
    }
    void make_table(const char* name) { logintest::make_program_table(root(), name); }
    // Builds the key from number and suffix: ini(3, "Execute", v) writes File3Execute in section
    // OfficeFile. A failed write ends this helper only, not the calling test.
    void ini(int n, const char* what, const std::string& value) {
        ASSERT_TRUE(platform::WritePrivStr("OfficeFile", "File" + std::to_string(n) + what, value,
                                           datastore::morva_ini_path()));
    }
    // A copy of the probe program at `where` under the program folder.
    fs::path probe_at(const std::string& where) {
        // The parent folders are made first because copy_file does not create them. It throws when
        // the target exists, so a test can use each path once.
        const fs::path to = root() / where;
        fs::create_directories(to.parent_path());
        fs::copy_file(MORVA_LAUNCH_PROBE, to);
        return to;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // What a right click delivers to the widget.
    static void right_click(QWidget* w) {
        // sendEvent delivers synchronously, so whatever the click opens has been recorded when
        // this helper returns.
        QContextMenuEvent e(QContextMenuEvent::Mouse, w->rect().center());
        QApplication::sendEvent(w, &e);
    }

    shell::Windows saved;
    std::unique_ptr<QMainWindow> window;
    // Not owned here. No test uses it after release_toolbar().
    shell::toolbar1* bar = nullptr;
    int logins_shown = 0;
};

TEST_F(Toolbar, TheDateMovesThroughDayOneAndTheWeekFollows) {
    ASSERT_EQ(bar->Olecontrol1->Comment(), core::start_day());
    ASSERT_TRUE(bar->Olecontrol1->move_to(2003, 1, 31));
    // The spy is attached after the move to January 31, so it records just the steps of the next
    // move.
    QSignalSpy spy(bar->Olecontrol1, &QDateEdit::dateChanged);
    // Screens below the shell move it through the core.
    ASSERT_TRUE(core::move_working_date(2003, 2, 15));
    std::vector<QString> passed;
    for (const auto& args : spy) passed.push_back(args.at(0).toDate().toString("yyyy.MM.dd"));
    // From January 31 the move sets day 1, then the month, then the day. Going straight to
    // February would pass through February 31, which does not exist.
    EXPECT_EQ(passed, (std::vector<QString>{"2003.01.01", "2003.02.01", "2003.02.15"}));
    EXPECT_EQ(bar->Olecontrol1->Comment(), "2003.02.15");
    // Every screen reads the working date from here.
    EXPECT_EQ(core::working_date(), "2003.02.15");
    // Reading the date twice gives the same answer: a read does not move it.
    EXPECT_EQ(core::working_date(), "2003.02.15");
    ASSERT_TRUE(core::ymdc().lymdc1());
    // 2003.02.15 is a Saturday, and the week computed from it starts on Sunday, 2003.02.09.
    EXPECT_EQ(std::get<double>(g().lymd(1)), 20030209);
    EXPECT_EQ(core::text_of(g().lymd(8)), "37");

    // Setting the month alone from the 31st would make 2003.02.31: refused.
    ASSERT_TRUE(bar->Olecontrol1->move_to(2003, 1, 31));
    EXPECT_FALSE(bar->Olecontrol1->set_month(2));
    EXPECT_EQ(bar->Olecontrol1->Comment(), "2003.01.31");
    // A date that is not in the calendar is refused as a whole by the shell's move too.
    EXPECT_FALSE(shell::move_working_date(2003, 2, 30));
    // The user's own pick in the control rewrites the Comment too.
    bar->Olecontrol1->setDate(QDate(2004, 2, 29));
    // 2004 is a leap year, so February 29 is accepted. The pick bypasses move_to, which shows that
    // the Comment follows the control's own change.
    EXPECT_EQ(bar->Olecontrol1->Comment(), "2004.02.29");
    EXPECT_EQ(core::working_date(), "2004.02.29");
    // Without the toolbar: the start day, and nothing to move.
    shell::release_toolbar();
    EXPECT_FALSE(core::move_working_date(2003, 3, 1));
    EXPECT_EQ(core::working_date(), core::start_day());
}

TEST_F(Toolbar, ALaunchProgramWithABlankInItsPathStartsWithItsOneArgument) {
    // Registers the built-in chooser as well, so that a failed launch would show up as a recorded
    // opening. The last check of this test depends on it.
    testsupport::RecordingScreens screens{screen::llist};
    const fs::path probe = probe_at("my programs/launch probe");
    ini(3, "Execute", probe.string());
    bar->refresh();
    click(bar->Command3);
    // A count of "0" proves that the blanks in folder and file name did not split the path into a
    // program and arguments.
    EXPECT_EQ(probe_output(probe), (std::vector<std::string>{"0"}));

    // FileNOpen is one argument, blanks and shell characters included.
    fs::remove(probe.string() + ".out");
    ini(3, "Open", "week plan; rm x.txt");
    // No refresh comes before this click: the Open setting is read when the button is pressed.
    click(bar->Command3);
    // The earlier output had to be removed first, or the wait would end at once on the old "0".
    EXPECT_EQ(probe_output(probe), (std::vector<std::string>{"1", "week plan; rm x.txt"}));
    EXPECT_TRUE(screens.openings().empty());
}

TEST_F(Toolbar, TheCalculatorIsTheProgramOfItsSettingAndItsErrorsAreIgnored) {
    // The default help\calc.exe is not there: nothing happens, nothing is asked.
    {
        // No answer is scripted, because a missing calculator must not bring up a message.
        testsupport::DialogScript dialogs;
        click(bar->Command12);
    }
    const fs::path probe = probe_at("help/calc tool");
    ASSERT_TRUE(platform::WritePrivStr("OfficeFile", "Calculator", "help\\calc tool",
                                       datastore::morva_ini_path()));
    // The setting is a relative path with a backslash, found under the program folder as help/calc
    // tool. It takes effect without a refresh.
    click(bar->Command12);
    EXPECT_EQ(probe_output(probe), (std::vector<std::string>{"0"}));
}

// One launch button and what its chooser must receive: mode goes to tdata(1), caption to tdata(3).
struct BuiltinCase {
    int button;
    double mode;
    const char* caption;
};

TEST_F(Toolbar, AMissingProgramRunsTheChooserOfItsButton) {
    testsupport::RecordingScreens screens{screen::llist};
    bar->Olecontrol1->move_to(2003, 5, 7);
    const BuiltinCase cases[] = {{1, 2, "인쇄하기--식단표--"},
                                 {2, 1, "인쇄하기--발주서--"},
                                 {3, 1, "인쇄하기--주간계획--"},
                                 {4, 0, "인쇄하기--급식일지--"}};
    // Button 1 names a program that is not there; the others have none.
    ini(1, "Execute", (root() / "gone" / "menu sheet.exe").string());
    // Button 1 is enabled by its setting though the file is absent; buttons 2 to 4 are enabled
    // because the llist screen is registered. Both ways must end in the same chooser.
    bar->refresh();
    for (const auto& c : cases) {
        // Forgets the previous button's opening, so that index 0 below belongs to this case.
        screens.clear();
        click(bar->launch_button(c.button));
        ASSERT_EQ(screens.codes(), std::vector<std::string>{"llist"}) << c.button;
        const core::Globals& at = screens.openings()[0].state;
        EXPECT_EQ(std::get<double>(at.tdata(1)), c.mode) << c.button;
        // The month of the working date: 2003.05.07 gives "200305" here, while ymda and the joined
        // ymd parts carry the full "20030507".
        EXPECT_EQ(core::text_of(at.tdata(2)), "200305");
        EXPECT_EQ(core::text_of(at.tdata(3)), K(c.caption)) << c.button;
        EXPECT_EQ(core::text_of(at.tdata(7)), "10203");
        EXPECT_EQ(at.ymda, "20030507");
        EXPECT_EQ(at.ymd(1) + at.ymd(2) + at.ymd(3), "20030507");
    }
}

TEST_F(Toolbar, StockPrintingNeedsALogin) {
    testsupport::RecordingScreens screens{screen::menulist};
    bar->refresh();
    {
        // The script lives for this click only. ldata(6) is not set by the fixture, so the click
        // gives one message and then the login.
        testsupport::DialogScript dialogs;
        dialogs->answer("작업 경로를 지정하십시오.", Answer::ok);
        click(bar->Command5);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    }
    EXPECT_EQ(logins_shown, 1);
    EXPECT_TRUE(screens.openings().empty());

    // A filled ldata(6) counts as logged in; the same button now opens the print menu without a
    // question.
    g().ldata(6) = "login";
    click(bar->Command5);
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"menulist"});
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "menu4240");
}

TEST_F(Toolbar, ControlsFollowTheRegistryAndTheSettings) {
    bar->refresh();
    // With no program set and no screen registered there is nothing a launch button could start.
    // The phone button stays enabled, as it needs neither.
    for (int n = 1; n <= 6; ++n) EXPECT_FALSE(bar->launch_button(n)->isEnabled()) << n;
    EXPECT_FALSE(bar->Command8->isEnabled());
    EXPECT_FALSE(bar->ltextbox8->isEnabled());
    EXPECT_FALSE(bar->Command9->isEnabled());
    EXPECT_TRUE(bar->Command7->isEnabled());
    EXPECT_EQ(bar->Command2->toolTip().toStdString(), "구매요구");
    {
        // The allocation kinds of menu21 are not the directory the finder opens.
        testsupport::RecordingScreens screens{screen::menu21};
        bar->refresh();
        EXPECT_FALSE(bar->Command8->isEnabled());
        EXPECT_FALSE(bar->ltextbox8->isEnabled());
    }

    // A program set enables its button; a registered screen enables its controls.
    ini(2, "Execute", "c:\\office\\order.exe");
    ini(2, "Comment", K("발주 프로그램"));
    {
        testsupport::RecordingScreens screens{screen::llist, screen::menu21_directory,
                                             screen::lbrowse};
        // llist serves buttons 1 to 4 only. Buttons 5 and 6 depend on other screens and stay
        // disabled, although button 2 has a program.
        bar->refresh();
        for (int n = 1; n <= 4; ++n) EXPECT_TRUE(bar->launch_button(n)->isEnabled()) << n;
        EXPECT_FALSE(bar->Command5->isEnabled());
        EXPECT_FALSE(bar->Command6->isEnabled());
        EXPECT_TRUE(bar->Command8->isEnabled());
        EXPECT_TRUE(bar->Command9->isEnabled());
    }
    // The recorded screens are gone with their scope. Button 2 stays enabled through its Execute
    // setting, while button 1, which had only the screen, is disabled again.
    bar->refresh();
    EXPECT_TRUE(bar->Command2->isEnabled());
    EXPECT_FALSE(bar->Command1->isEnabled());
    // The configuration screen's new label text shows at once.
    EXPECT_EQ(bar->Command2->toolTip().toStdString(), "발주 프로그램");
    EXPECT_EQ(bar->launch_comment(2), K("발주 프로그램"));
}

TEST_F(Toolbar, ALaunchButtonTakesItsNewPictureAndLabelAtOnce) {
    // Samples the middle pixel of the icon, enough to tell a plain red picture from the drawn one.
    const auto centre = [this] {
        return bar->Command6->icon().pixmap(24, 24).toImage().pixelColor(12, 12);
    };
    const QColor drawn = centre();
    QImage red(24, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((root() / "six.bmp").string())));
    ini(6, "Picture", (root() / "six.bmp").string());
    ini(6, "Comment", K("새 식단"));
    EXPECT_EQ(centre(), drawn);  // nothing is read before the reload
    shell::reload_launch_button(6);
    EXPECT_EQ(centre(), QColor(Qt::red));
    EXPECT_EQ(bar->Command6->toolTip().toStdString(), "새 식단");
    EXPECT_EQ(bar->launch_comment(6), K("새 식단"));
    // Reloading button 6 leaves its neighbour's label alone.
    EXPECT_EQ(bar->Command5->toolTip().toStdString(), "입고출고");
    // A picture that cannot be read, and no label: the built-in ones again.
    ini(6, "Picture", (root() / "missing.bmp").string());
    ini(6, "Comment", "");
    shell::reload_launch_button(6);
    // An unreadable picture and an empty label each fall back to the built-in one, so bad settings
    // never leave the button with the previous picture or label.
    EXPECT_EQ(centre(), drawn);
    EXPECT_EQ(bar->Command6->toolTip().toStdString(), "기초자료");
}

TEST_F(Toolbar, ARightClickOnALaunchButtonOpensTheConfigurationEvenWhenItIsDisabled) {
    testsupport::RecordingScreens screens{screen::lconfig};
    bar->refresh();
    ASSERT_FALSE(bar->Command1->isEnabled());
    // Qt does not pass a context-menu event to a disabled widget's own handler, so this case
    // guards the way by which a button without a program can still be configured.
    right_click(bar->Command1);
    ini(3, "Execute", "c:\\office\\week.exe");
    bar->refresh();
    ASSERT_TRUE(bar->Command3->isEnabled());
    right_click(bar->Command3);
    EXPECT_EQ(screens.codes(), (std::vector<std::string>{"lconfig", "lconfig"}));
    // A right click elsewhere on the bar opens nothing.
    right_click(bar->Command10);
    EXPECT_EQ(screens.codes().size(), 2u);
}

TEST_F(Toolbar, BoxesShowThePathAndOpenTheLoginOrTheDirectory) {
    testsupport::RecordingScreens screens{screen::menu21_directory};
    // The name is stored as a field filled up to 20 bytes; the box must show it without the
    // padding.
    g().dctname1 = xbase::pad_bytes(K("한빛상사"), 20);
    shell::fill_toolbar_boxes();
    bar->refresh();
    EXPECT_EQ(bar->ltextbox5->text().toStdString(), "본관");
    EXPECT_EQ(bar->ltextbox6->text().toStdString(), "1라인");
    EXPECT_EQ(bar->ltextbox7->text().toStdString(), "중식");
    EXPECT_EQ(bar->ltextbox8->text().toStdString(), "한빛상사");
    click(bar->ltextbox6);
    EXPECT_EQ(logins_shown, 1);

    click(bar->ltextbox8);
    click(bar->Command8);
    // The box and the button beside it lead to the same directory screen, hence two equal codes.
    ASSERT_EQ(screens.codes(),
              (std::vector<std::string>{"menu21 directory", "menu21 directory"}));
    const auto& o = screens.openings()[0];
    EXPECT_EQ(core::text_arg(o.with, 0), K("거래처및 인명 찾기"));
    EXPECT_EQ(core::number_arg(o.with, 1), 0);
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "10203");
    // The program's folders are handed on in tdir, so the screen works with the same paths as the
    // shell.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(o.state.tdir(i), g().ldir(i)) << i;
    EXPECT_EQ(core::olist_state("me21"), 1);
}

TEST_F(Toolbar, BrowseOpensOnlyAfterACleanUp) {
    testsupport::RecordingScreens screens{screen::lbrowse};
    bar->refresh();
    bool clean = false;
    int cleanups = 0;
    // Captures by reference, so changing `clean` below changes the answer to the next click.
    // Returning false stops the browse screen from opening.
    bar->cleanup = [&] {
        ++cleanups;
        return clean;
    };
    click(bar->Command9);
    // The clean-up was asked even though nothing opened, so the refusal came from its answer and
    // not from a disabled button.
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(screens.openings().empty());
    clean = true;
    click(bar->Command9);
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"lbrowse"});
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "");
}

TEST_F(Toolbar, HideToggleAndHomePage) {
    // isVisible() is false for a child of a hidden window, so the window must be shown before the
    // bar can be tested.
    window->show();
    ASSERT_TRUE(bar->isVisible());
    click(bar->Command10);
    EXPECT_FALSE(bar->isVisible());
    shell::toggle_toolbar();
    EXPECT_TRUE(bar->isVisible());

    // Without a web host the label cannot be used.
    ::unsetenv("MORVA_WEB_HOST");
    bar->refresh();
    EXPECT_FALSE(bar->Label3->isEnabled());
    ::setenv("MORVA_WEB_HOST", "www.example.com", 1);
    // The host is read from the environment on refresh; setting the variable alone does not enable
    // the label.
    bar->refresh();
    std::vector<std::string> opened;
    // Stands in for the browser and records the address. It refers to a local vector, so the
    // previous opener is put back right after the click.
    auto before = platform::set_url_opener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    click(bar->Label3);
    platform::set_url_opener(before);
    ::unsetenv("MORVA_WEB_HOST");
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.com/"});
    EXPECT_EQ(g().menua, "http://www.example.com/");
}

TEST_F(Toolbar, ThePhoneShowsAndHidesTheContactsOfTheSelectedCompany) {
    g().dctname1 = xbase::pad_bytes(K("한빛상사"), 20);
    // phone_comment holds the state of the toggle. With a company selected, each click flips it
    // between "hide" and "show"; without one the same button dials support.
    EXPECT_EQ(bar->phone_comment(), "hide");
    click(bar->Command7);
    ASSERT_NE(g().ltmw, nullptr);
    EXPECT_TRUE(g().ltmw->isVisible());
    EXPECT_EQ(bar->phone_comment(), "show");
    click(bar->Command7);
    // The contacts window is hidden, not destroyed, so g().ltmw stays valid for the next click.
    EXPECT_FALSE(g().ltmw->isVisible());
    EXPECT_EQ(bar->phone_comment(), "hide");
    // The window's Close runs the phone button: hidden, and the bar knows.
    click(bar->Command7);
    // Closing from inside the window must go through the same toggle. Hiding the window alone
    // would leave the bar at "show", and the next click would then hide instead of show.
    g().ltmw->Command3->click();
    EXPECT_FALSE(g().ltmw->isVisible());
    EXPECT_EQ(bar->phone_comment(), "hide");
}

// ---- Support dialling over a pseudo-terminal -------------------------------

class SupportDialling : public Toolbar {
protected:
    void SetUp() override {
        // Runs first because it makes the program folder in which the lconfig table is created and
        // opened.
        Toolbar::SetUp();
        make_table("lconfig");
        xbase::WorkAreas::global().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        // These records mean port 3, no waiting time, a local and a full number, and the area
        // named in the question. A wait of 0 keeps the waiting message away in tests that do not
        // script it.
        config("다이알모뎀", "3", "");
        config("톤지연시간", "0", "");
        config("지원전화", "123;ATZ", "031-123-4567");
        config("지원지역", K("수원"), "");
    }
    void TearDown() override {
        ::unsetenv("MORVA_COM3");
        Toolbar::TearDown();
    }
    void config(const char* device, const std::string& model, const std::string& modelid) {
        auto& t = xbase::WorkAreas::global().get("lconfig");
        // replace() writes to the current record, so the new one must be appended before its
        // fields are filled. "z@" and the device form the key by which tests seek it.
        t.append_blank();
        t.replace("id1", "z@");
        t.replace("device", K(device));
        t.replace("model", model);
        t.replace("modelid", modelid);
    }
};

TEST_F(SupportDialling, YesDialsTheLocalNumberNoTheFullOneCancelNothing) {
    platform_test::PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    ::setenv("MORVA_COM3", pty.modem_end().c_str(), 1);
    const std::string question = "탈빅컴퓨터에 전화..수화기를 들으세요.\n수원 지역에서 거십니까?";
    struct Case {
        Answer answer;
        std::string sent;
    };
    // The ";" of the stored local number would start a command of its own.
    const Case cases[] = {
        {Answer::yes, "atdt123\r"}, {Answer::no, "atdt031-123-4567\r"}, {Answer::cancel, ""}};
    // The stored "123;ATZ" is cut at the semicolon, so yes sends "atdt123" and a carriage return.
    // No sends the full number and cancel sends nothing.
    for (const auto& c : cases) {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, c.answer);
        click(bar->Command7);  // no company selected: support dialling
        // For cancel one byte is still asked for, so that anything sent by mistake would be
        // noticed.
        EXPECT_EQ(pty.read(c.sent.empty() ? 1 : c.sent.size()), c.sent)
            << platform::answer_name(c.answer);
        EXPECT_EQ(dialogs->asked()[0].buttons, platform::Buttons::yes_no_cancel);
        EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    }
}

TEST_F(SupportDialling, AWaitIsShownAndAPortThatWillNotOpenIsSaidOnce) {
    const std::string question = "탈빅컴퓨터에 전화..수화기를 들으세요.\n수원 지역에서 거십니까?";
    ::setenv("MORVA_COM3", (root() / "no-such-modem").c_str(), 1);
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, Answer::yes);
        dialogs->answer("모뎀을 열 수 없습니다. (com3)", Answer::ok);
        right_click(bar->Command7);
        // The question and one message: a port that fails to open is not tried or reported again.
        EXPECT_EQ(dialogs->asked().size(), 2u);
    }
    platform_test::PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    ::setenv("MORVA_COM3", pty.modem_end().c_str(), 1);
    auto& t = xbase::WorkAreas::global().get("lconfig");
    // Moves to the waiting-time record, so that the replace below changes that one, from 0 to 2
    // seconds.
    ASSERT_TRUE(t.seek(core::lconfig_key("z@", K("톤지연시간"))));
    t.replace("model", "2");
    testsupport::DialogScript dialogs;
    dialogs->answer(question, Answer::no);
    dialogs->answer("전화를 거는 중입니다.", Answer::timeout);
    right_click(bar->Command7);
    // 17 bytes: "atdt" is 4, the number 12 and the carriage return 1.
    EXPECT_EQ(pty.read(17), "atdt031-123-4567\r");
    ASSERT_EQ(dialogs->asked().size(), 2u);
    // The stored waiting time becomes the time limit of the message, which closes by itself.
    EXPECT_EQ(dialogs->asked()[1].timeout, std::chrono::seconds(2));
}

TEST_F(SupportDialling, MissingRecordsGivePortFourFiveSecondsAndTheDefaultLine) {
    // lconfig closed: the look-up opens it again and finds the records.
    xbase::WorkAreas::global().close("lconfig");
    // The look-up leaves the table open again, which is why it is closed a second time before its
    // files are deleted.
    EXPECT_EQ(shell::support_line().port, 3);
    EXPECT_EQ(shell::support_line().area, K("수원"));
    // No configuration at all: the maker's telephone.
    xbase::WorkAreas::global().close("lconfig");
    for (const char* f : {"lconfig.dbf", "lconfig.cdx"}) fs::remove(root() / f);
    const shell::SupportLine line = shell::support_line();
    // With no table each value falls back on its own default. The empty area changes the question
    // below, which then asks about the same area without naming one.
    EXPECT_EQ(line.port, 4);
    EXPECT_EQ(line.wait_seconds, 5);
    EXPECT_EQ(line.local_number, "0000-0000");
    EXPECT_EQ(line.full_number, "000-0000-0000");
    EXPECT_EQ(line.area, "");
    platform_test::PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    ::setenv("MORVA_COM4", pty.modem_end().c_str(), 1);
    testsupport::DialogScript dialogs;
    dialogs->answer("탈빅컴퓨터에 전화..수화기를 들으세요.\n같은 지역에서 거십니까?", Answer::yes);
    // The default wait of 5 seconds is not zero, so the waiting message appears here.
    dialogs->answer("전화를 거는 중입니다.", Answer::timeout);
    right_click(bar->Command7);
    EXPECT_EQ(pty.read(14), "atdt0000-0000\r");
    ::unsetenv("MORVA_COM4");
}

TEST_F(SupportDialling, ANumberTheUserBlankedIsSaidAndNothingDialled) {
    auto& t = xbase::WorkAreas::global().get("lconfig");
    ASSERT_TRUE(t.seek(core::lconfig_key("z@", K("지원전화"))));
    // The record stays but its number is blank. Unlike a missing record this does not bring in the
    // default number: the user is told, and dialling stops.
    t.replace("model", "");
    testsupport::DialogScript dialogs;
    dialogs->answer(Answer::yes);
    dialogs->answer("지원 전화번호가 설정되어 있지 않습니다.", Answer::ok);
    right_click(bar->Command7);
}

}  // namespace
