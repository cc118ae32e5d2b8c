// The pre-login menu bar, the splash window, the start program's pieces, and
// what the main window and the splash show once drawn (MORVA_SCREENSHOT_DIR
// keeps the pictures).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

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

// What a caption looks like once drawn: the columns of `area` that hold ink,
// that is pixels far from the area's background (its most common colour).
struct Ink {
    int left = -1, right = -1;  // first and last inked column; -1: none
    QImage image;
    QRgb background = 0;
    bool inked(int x, int y) const {
        const QRgb p = image.pixel(x, y);
        return std::abs(qGray(p) - qGray(background)) > 80;
    }
};

Ink ink_in(const QImage& shot, const QRect& area) {
    Ink ink;
    ink.image = shot.copy(area).convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < ink.image.height(); ++y)
        for (int x = 0; x < ink.image.width(); ++x) ++counts[ink.image.pixel(x, y)];
    ink.background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    for (int x = 0; x < ink.image.width(); ++x)
        for (int y = 0; y < ink.image.height(); ++y)
            if (ink.inked(x, y)) {
                if (ink.left < 0) ink.left = x;
                ink.right = x;
                break;
            }
    return ink;
}

// The inked pixels of the columns [from, to) of a drawn caption, as rows of
// bits: two glyphs drawn alike give the same picture.
std::vector<std::vector<bool>> glyph(const Ink& ink, int from, int to) {
    std::vector<std::vector<bool>> g;
    for (int y = 0; y < ink.image.height(); ++y) {
        std::vector<bool> line;
        for (int x = std::max(0, from); x < std::min(to, ink.image.width()); ++x)
            line.push_back(ink.inked(x, y));
        g.push_back(std::move(line));
    }
    return g;
}

// A caption is drawn when the ink of its area is about as wide as the text
// in the label's font and, when its characters are all different, no two of
// them look alike: a font without Hangul draws every syllable as one box.
void expect_drawn(const QImage& shot, const QRect& area, const QString& text, const QFont& font,
                  bool distinct_glyphs, const char* what) {
    const Ink ink = ink_in(shot, area);
    ASSERT_GE(ink.left, 0) << what << ": nothing is drawn where the caption stands";
    const QFontMetrics fm(font);
    const int width = ink.right - ink.left + 1;
    const int advance = fm.horizontalAdvance(text);
    EXPECT_GT(width, advance * 7 / 10) << what << ": the caption is cut";
    EXPECT_LE(width, advance + 4) << what;
    if (!distinct_glyphs) return;
    std::vector<std::vector<std::vector<bool>>> glyphs;
    int x = ink.left;
    for (const QChar c : text) {
        const int w = fm.horizontalAdvance(c);
        glyphs.push_back(glyph(ink, x, x + w));
        x += w;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_NE(glyphs[i], glyphs[j])
                << what << ": characters " << i + 1 << " and " << j + 1 << " look alike";
}

TEST_F(BeginTest, MainWindowWithBeginBarAndSplashShowTheirCaptions) {
    shell::MainWindow window;
    shell::windows().main_window = [&window]() -> QMainWindow* { return &window; };
    shell::install_begin_menu();
    window.resize(640, 420);
    window.show();
    auto* splash = new shell::introform(root());
    splash->show();
    const QPixmap main_shot = window.grab();
    const QPixmap splash_shot = splash->grab();
    if (const char* out = std::getenv("MORVA_SCREENSHOT_DIR"); out && *out) {
        main_shot.save(QString::fromUtf8(out) + "/mainwindow_begin.png");
        splash_shot.save(QString::fromUtf8(out) + "/splash.png");
    }

    // The pre-login bar: Help and Exit, each drawn on its own place of the bar.
    QMenuBar* bar = window.menuBar();
    const QImage shot = main_shot.toImage();
    for (QAction* action : bar->actions()) {
        const QRect place = bar->actionGeometry(action).translated(bar->mapTo(&window, QPoint()));
        QString caption = action->text();
        caption.remove(u'&');
        expect_drawn(shot, place.adjusted(2, 2, -2, -2), caption, bar->font(), false,
                     caption.toUtf8().constData());
    }

    // The splash: the maker's name in Hangul, the program's date with " 판",
    // and the logo where its path begins.
    ASSERT_EQ(splash_shot.size(), QSize(360, 280));
    const QImage sshot = splash_shot.toImage();
    expect_drawn(sshot, splash->Label1->geometry(), splash->Label1->text(), splash->Label1->font(),
                 true, "탈빅컴퓨터");
    ASSERT_FALSE(splash->Label2->text().isEmpty());
    expect_drawn(sshot, splash->Label2->geometry(), splash->Label2->text(), splash->Label2->font(),
                 false, "date");
    const Ink date = ink_in(sshot, splash->Label2->geometry());
    const QFontMetrics date_font(splash->Label2->font());
    // "판" is drawn at the end, after the date's digits.
    const int digits = date_font.horizontalAdvance(splash->Label2->text().chopped(1));
    EXPECT_GE(date.right, digits) << "the date label lacks its last character";
    const Ink logo = ink_in(sshot, splash->Image2->geometry());
    EXPECT_GE(logo.left, 0) << "no logo";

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
