// The main menu bar `main`: the whole tree with its enabled states, items
// enabled by the screen registry, what each item hands the screen it opens,
// the gates, and the exit.

#include "shell/mainmenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>

#include "app_fixture.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "login_tables.h"
#include "platform/programs.h"
#include "shell/mainwindow.h"
#include "shell/morva95.h"
#include "shell/windows.h"
#include "support/oracle.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

// The tree, in menu order: every pad, pop-up and item by its place, the
// screen code whose opener enables it, whether it is enabled with no screen
// registered and with every code of this table registered, and, for an item
// that opens a screen, what it closes first and the arguments it passes
// (each in brackets) in the working context of the fixture.
struct Row {
    const char* path;
    const char* code = "";
    bool none = false;
    bool all = false;
    const char* first = "";  // "openclose", "cleanup" or "nothing"
    const char* with = "";
};

const std::vector<Row>& tree_table() {
    static const std::vector<Row> rows = {
        {"식단계획", "menulist", false, true, "openclose", "[menu1100]"},
        {"발주하기", "menulist", false, true, "openclose", "[menu2100]"},
        {"입고출고", "menulist", false, true, "openclose", "[menu3100]"},
        {"HACCP", "haccp", false, true, "openclose", ""},
        {"인쇄하기", "", true, true},
        {"인쇄하기/식단자료", "", false, true},
        {"인쇄하기/식단자료/식단표", "llist", false, true, "openclose", ""},
        {"인쇄하기/식단자료/식품List", "llist", false, true, "openclose", ""},
        {"인쇄하기/식단자료/조리카드", "llist", false, true, "openclose", ""},
        {"인쇄하기/양식인쇄", "", false, true},
        {"인쇄하기/양식인쇄/급식일지", "llist", false, true, "openclose", ""},
        {"인쇄하기/양식인쇄/주간계획", "llist", false, true, "openclose", ""},
        {"인쇄하기/양식인쇄/품의,입찰", "llist", false, true, "openclose", ""},
        {"인쇄하기/양식인쇄/입고출고", "menulist", false, true, "openclose", "[menu4240]"},
        {"인쇄하기/기초자료", "", true, true},
        // A blank serving line: two points in a row.
        {"인쇄하기/기초자료/메뉴표", "lbase11", false, true, "openclose",
         "[기초자료.서울학교.본관..중식.메뉴표]"},
        {"인쇄하기/기초자료/영양표", "lbase21", false, true, "openclose",
         "[기초자료--식품.서울학교.본관.--]"},
        {"인쇄하기/기초자료/환경설정", "", true, true},
        {"인쇄하기/기초자료/환경설정/Config", "", true, true},
        {"인쇄하기/기초자료/환경설정/Define", "", true, true},
        {"자료정리", "", true, true},
        {"자료정리/기초자료", "", false, true},
        {"자료정리/기초자료/메뉴등록", "lbase11", false, true, "openclose",
         "[기초자료.서울학교.본관..중식.메뉴표]"},
        {"자료정리/기초자료/영양등록", "lbase21", false, true, "openclose",
         "[기초자료--식품.서울학교.본관.--]"},
        {"자료정리/기초자료/급식인원", "lbase51", false, true, "openclose", "[0][]"},
        {"자료정리/기초자료/우편번호", "posddd", false, true, "openclose", ""},
        {"자료정리/정리,백업", "", true, true},
        {"자료정리/정리,백업/색인작성", "", true, true},
        {"자료정리/정리,백업/백업,복구", "", true, true},
        {"자료정리/정리,백업/백업,복구/백업저장", "", true, true},
        {"자료정리/정리,백업/백업,복구/백업저장/모든자료", "", true, true},
        {"자료정리/정리,백업/백업,복구/백업저장/기초자료", "", true, true},
        {"자료정리/정리,백업/백업,복구/백업저장/일지자료", "", true, true},
        {"자료정리/정리,백업/백업,복구/복구재생", "", true, true},
        {"자료정리/정리,백업/백업,복구/복구재생/모든자료", "", true, true},
        {"자료정리/정리,백업/백업,복구/복구재생/기초자료", "", true, true},
        {"자료정리/정리,백업/백업,복구/복구재생/일지자료", "", true, true},
        {"자료정리/자료이동", "", false, true},
        {"자료정리/자료이동/일지자료", "sfdtin32", false, true, "openclose", ""},
        {"자료정리/자료이동/기초자료", "sfdtin33", false, true, "openclose", "[menu632]"},
        {"자료정리/자료이동/Morva자료", "", false, true},
        {"자료정리/자료이동/Morva자료/Recipe", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/Morva자료/Nutrition", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/Morva자료/Company", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/Morva자료/Options", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/Morva자료/personnel", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/Morva자료/PostDDD", "sfdtin31", false, true, "openclose", ""},
        {"자료정리/자료이동/자료이월", "sfdtin34", false, true, "openclose", ""},
        {"자료정리/환경설정", "", false, true},
        {"자료정리/환경설정/Config", "", false, true},
        {"자료정리/환경설정/Config/전체", "lbrowse", false, true, "openclose", "[lconfig.dbf]"},
        {"자료정리/환경설정/Config/항목별", "lconfig", false, true, "nothing", ""},
        {"자료정리/환경설정/Define", "lbrowse", false, true, "openclose", "[ldefine.dbf]"},
        {"자료정리/Browse", "lbrowse", false, true, "cleanup", "[]"},
        {"Help", "", true, true},
        {"Help/Help", "", true, true},
        // The web items need the maker's addresses, which these tests leave unset.
        {"Help/HomePage"},
        {"Help/Upgrade"},
        {"Help/Upgrade/Morva95"},
        {"Help/Upgrade/Recipe", "sfdtin33"},
        {"Help/Upgrade/Nutrition", "sfdtin33"},
        {"Help/Upgrade/PostDDD", "sfdtin33"},
        {"종료", "", true, true},
        {"종료/도구모음", "", true, true},
        {"종료/종료", "", true, true},
    };
    return rows;
}

std::vector<std::string> table_codes() {
    std::set<std::string> codes;
    for (const auto& r : tree_table())
        if (*r.code) codes.insert(r.code);
    return {codes.begin(), codes.end()};
}

std::string screen_code_sfdtin33() { return std::string(core::screen::sfdtin33); }

std::string shown(const core::ScreenArgs& with) {
    std::string out;
    for (const auto& v : with) {
        if (core::is_text(v))
            out += "[" + xbase::from_cp949(core::text_of(v)) + "]";
        else if (std::holds_alternative<double>(v))
            out += "[" + std::to_string(static_cast<long>(std::get<double>(v))) + "]";
        else
            out += std::get<bool>(v) ? "[.T.]" : "[.F.]";
    }
    return out;
}

// Every action of the bar as "pad/pop-up/.../item" (hot-key marks dropped)
// with whether it is enabled, pop-ups included, in menu order.
void walk(const QList<QAction*>& actions, const QString& path,
          std::vector<std::pair<std::string, bool>>& out) {
    for (QAction* a : actions) {
        const QString caption = QString(a->text()).remove('&');
        const QString here = path.isEmpty() ? caption : path + "/" + caption;
        out.emplace_back(here.toStdString(), a->isEnabled());
        if (a->menu()) walk(a->menu()->actions(), here, out);
    }
}

void ensure_app() {
    static int argc = 1;
    static char name[] = "mainmenu_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

QAction* find_in(QMenuBar* bar, const std::string& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& part : QString::fromStdString(path).split('/')) {
        found = nullptr;
        for (QAction* a : actions)
            if (QString(a->text()).remove('&') == part) found = a;
        if (!found) return nullptr;
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

class MainMenuBar : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        ensure_app();
        make_table("olist");
        window = std::make_unique<QMainWindow>();
        saved = shell::windows();
        shell::windows() = shell::Windows{};
        shell::windows().main_window = [this] { return window.get(); };
        shell::windows().show_login = [this] { ++logins_shown; };
        core::set_working_date_source([] { return std::string("2003.05.07"); });
        auto& gl = core::g();
        gl.ldata(1) = K("서울학교");
        gl.ldata(2) = K("본관");
        gl.ldata(3) = "          ";
        gl.ldata(4) = K("중식") + "   ";
        gl.ldata(5) = "2003";
        gl.ldata(6) = "login";
        gl.ldata(7) = "10203";
        gl.ldir(1) = "basedata\\";
        gl.ldir(2) = "data\\10203\\2003\\";
        gl.ldir(3) = "sfdbf9";
    }
    void TearDown() override {
        core::forget_open_screen("lb11");
        core::set_working_date_source({});
        shell::windows() = saved;
        window.reset();
        ProgramFolder::TearDown();
    }
    void make_table(const char* name) { logintest::make_program_table(root(), name); }
    std::vector<std::pair<std::string, bool>> tree() {
        shell::install_main_menu();
        std::vector<std::pair<std::string, bool>> out;
        walk(window->menuBar()->actions(), {}, out);
        return out;
    }
    QAction* find(const std::string& path) { return find_in(window->menuBar(), path); }
    // The dish screen stands open, registered in olist, and closes itself
    // (its row back to 0) when it is asked to.
    void open_dish_screen_stands() {
        core::olist_mark("lb11", 1);
        core::register_open_screen("lb11", [this] {
            ++screens_closed;
            core::olist_mark("lb11", 0);
            core::forget_open_screen("lb11");
        });
    }

    std::unique_ptr<QMainWindow> window;
    shell::Windows saved;
    int logins_shown = 0;
    int screens_closed = 0;
};

// Expected enabled states when only `registered` codes have openers: a leaf
// as with none, or as with all when its code is registered; a pop-up when
// any item under it is enabled.
std::vector<std::pair<std::string, bool>> expected_tree(const std::set<std::string>& registered) {
    const auto& rows = tree_table();
    auto under = [](const std::string& path, const std::string& popup) {
        return path.starts_with(popup + "/");
    };
    auto is_leaf = [&](const std::string& path) {
        for (const auto& r : rows)
            if (under(r.path, path)) return false;
        return true;
    };
    auto leaf_on = [&](const Row& r) {
        return *r.code ? registered.contains(r.code) && r.all : r.none;
    };
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& r : rows) {
        bool on = false;
        if (is_leaf(r.path))
            on = leaf_on(r);
        else
            for (const auto& sub : rows)
                on = on || (under(sub.path, r.path) && is_leaf(sub.path) && leaf_on(sub));
        out.emplace_back(r.path, on);
    }
    return out;
}

TEST_F(MainMenuBar, TheWholeTreeWithNothingRegisteredAndWithEverything) {
    std::vector<std::pair<std::string, bool>> none, all;
    for (const auto& r : tree_table()) {
        none.emplace_back(r.path, r.none);
        all.emplace_back(r.path, r.all);
    }
    EXPECT_EQ(tree(), none);
    // The table's own columns agree with the rule a pop-up follows.
    EXPECT_EQ(expected_tree({}), none);
    {
        testsupport::RecordingScreens every(table_codes());
        EXPECT_EQ(tree(), all);
        const auto codes = table_codes();
        EXPECT_EQ(expected_tree({codes.begin(), codes.end()}), all);
    }
    // The bar reads the registry when it is built: the openers are gone.
    EXPECT_EQ(tree(), none);

    EXPECT_EQ(window->menuBar()->objectName(), "main");
    QStringList pads;
    for (QAction* a : window->menuBar()->actions()) pads << a->text();
    // HACCP has no screen: Help alone carries Alt+H.
    EXPECT_EQ(pads, (QStringList{"식단계획", "발주하기", "입고출고", "HACCP", "인쇄하기",
                                 "자료정리", "&Help", "종료"}));
}

TEST_F(MainMenuBar, AltHOpensTheOneEnabledPadThatCarriesIt) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto pads = [&] {
        QStringList out;
        for (QAction* a : window->menuBar()->actions()) out << a->text();
        return out;
    };
    // HACCP disabled: the key opens Help.
    shell::install_main_menu();
    EXPECT_EQ(pads().filter("&").join(",").toStdString(), "&Help");
    QMenu* help = find("Help")->menu();
    ASSERT_NE(help, nullptr);
    QTest::keyClick(window->windowHandle(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(help->isVisible());
    help->hide();
    // HACCP enabled: the key is the HACCP pad's and opens its screen, once.
    testsupport::RecordingScreens rec{core::screen::haccp};
    shell::install_main_menu();
    EXPECT_EQ(pads().filter("&").join(",").toStdString(), "&HACCP");
    QTest::keyClick(window->windowHandle(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(rec.openings().size(), 1u);
    EXPECT_FALSE(find("Help")->menu()->isVisible());
}

TEST_F(MainMenuBar, RegisteringOneCodeEnablesExactlyItsItemsAndTheirPopUps) {
    for (const auto& code : table_codes()) {
        testsupport::RecordingScreens one{code};
        EXPECT_EQ(tree(), expected_tree({code})) << code;
    }
}

TEST_F(MainMenuBar, EachItemClosesWhatItMustAndOpensItsScreenWithItsArguments) {
    testsupport::RecordingScreens every(table_codes());
    testsupport::DialogScript script;
    shell::morva95 oapp;  // the free browse closes everything through it
    for (const auto& r : tree_table()) {
        if (!*r.code || !r.all) continue;
        SCOPED_TRACE(r.path);
        every.clear();
        screens_closed = 0;
        shell::install_main_menu();
        open_dish_screen_stands();
        QAction* a = find(r.path);
        ASSERT_NE(a, nullptr);
        a->trigger();
        ASSERT_EQ(every.codes(), std::vector<std::string>{r.code});
        EXPECT_EQ(shown(every.openings()[0].with), r.with);
        const std::string first = r.first;
        EXPECT_EQ(screens_closed, first == "openclose" ? 1 : 0);
        if (first == "cleanup") {
            EXPECT_EQ(xbase::Table::open(root() / "olist.dbf")->record_count(), 0u);
        } else {
            // The registration of the screen it opens, if any, and the
            // dish screen's row as the closing left it.
            const std::string code = r.code;
            const int dish = code == "lbase11" ? 1 : (first == "openclose" ? 0 : 1);
            EXPECT_EQ(core::olist_state("lb11"), dish);
            if (code == "lbase21") EXPECT_EQ(core::olist_state("lb21"), 1);
            if (code == "lbase51") EXPECT_EQ(core::olist_state("lb51"), 1);
        }
        core::forget_open_screen("lb11");
    }
    EXPECT_TRUE((*script).asked().empty());
    shell::remove_shutdown_handler();
}

TEST_F(MainMenuBar, HandOffValuesAreSetBeforeTheScreenOpens) {
    testsupport::RecordingScreens every(table_codes());
    auto opened = [&](const char* path) -> const core::Globals& {
        every.clear();
        shell::install_main_menu();
        find(path)->trigger();
        EXPECT_EQ(every.openings().size(), 1u) << path;
        static const core::Globals none;
        return every.openings().empty() ? none : every.openings()[0].state;
    };
    using core::text_of;

    // The print choosers: mode, the working date's year and month, the
    // action caption, the work path, and the start date.
    struct Chooser {
        const char* path;
        double mode;
        const char* caption;
    };
    for (const Chooser& c :
         std::vector<Chooser>{{"인쇄하기/식단자료/식단표", 2, "인쇄하기--식단표--"},
                              {"인쇄하기/식단자료/식품List", 0, "인쇄하기--식품List--"},
                              {"인쇄하기/식단자료/조리카드", 0, "인쇄하기--조리카드--"},
                              {"인쇄하기/양식인쇄/급식일지", 0, "인쇄하기--급식일지--"},
                              {"인쇄하기/양식인쇄/주간계획", 1, "인쇄하기--주간계획--"},
                              {"인쇄하기/양식인쇄/품의,입찰", 1, "인쇄하기--발주서--"}}) {
        SCOPED_TRACE(c.path);
        core::g().ymdb = "20991231";
        const core::Globals& s = opened(c.path);
        EXPECT_EQ(std::get<double>(s.tdata(1)), c.mode);
        EXPECT_EQ(text_of(s.tdata(2)), "200305");
        EXPECT_EQ(text_of(s.tdata(3)), K(c.caption));
        EXPECT_EQ(text_of(s.tdata(7)), "10203");
        EXPECT_EQ(s.ymda, "20030507");
        EXPECT_EQ(s.ymd(1), "2003");
        EXPECT_EQ(s.ymd(2), "05");
        EXPECT_EQ(s.ymd(3), "07");
        EXPECT_EQ(s.ymdb, "20991231");  // not the chooser items' to change
    }

    EXPECT_EQ(text_of(opened("발주하기").menub), "menu2100");
    EXPECT_EQ(text_of(opened("인쇄하기/양식인쇄/입고출고").menub), "menu4240");

    for (const char* path : {"인쇄하기/기초자료/메뉴표", "자료정리/기초자료/영양등록"}) {
        core::g().tdir(5) = "picked";
        const core::Globals& s = opened(path);
        EXPECT_EQ(text_of(s.tdata(7)), "10203") << path;
        EXPECT_EQ(s.tdir(1), "basedata\\") << path;
        EXPECT_EQ(s.tdir(3), "sfdbf9") << path;
        // The foodstuff editor starts without a search text.
        EXPECT_EQ(s.tdir(5), std::string(path).ends_with("영양등록") ? "" : "picked") << path;
    }
    EXPECT_EQ(opened("자료정리/기초자료/우편번호").tdir(4), "posddds");

    struct Takeover {
        const char* item;
        const char* table;
    };
    for (const Takeover& t : std::vector<Takeover>{{"Recipe", "sfdbf93"},
                                                   {"Nutrition", "sfdbf5"},
                                                   {"Company", "huncstmr"},
                                                   {"Options", "lconfig"},
                                                   {"personnel", "sfdbf41"},
                                                   {"PostDDD", "posddd"}}) {
        core::g().ldir(5) = "el22";
        const core::Globals& s =
            opened((std::string("자료정리/자료이동/Morva자료/") + t.item).c_str());
        EXPECT_EQ(s.ldir(4), "c:\\morva\\") << t.item;
        EXPECT_EQ(s.ldir(5), t.table) << t.item;
        // The standard code is back once the screen has taken the table name,
        // so that the safety copies at exit find the standard's tables.
        EXPECT_EQ(core::g().ldir(5), "el22") << t.item;
    }
}

TEST_F(MainMenuBar, TheWebItemsFollowTheirAddressesAndTheDownloadsAlsoTheExchange) {
    auto states = [&] {
        std::vector<std::pair<std::string, bool>> out;
        for (const char* path : {"Help/HomePage", "Help/Upgrade/Morva95", "Help/Upgrade/Recipe",
                                 "Help/Upgrade/Nutrition", "Help/Upgrade/PostDDD"}) {
            shell::install_main_menu();
            out.emplace_back(path, find(path)->isEnabled());
        }
        return out;
    };
    using States = std::vector<std::pair<std::string, bool>>;
    ::setenv("MORVA_WEB_HOST", "www.morva.example", 1);
    EXPECT_EQ(states(), (States{{"Help/HomePage", true},
                                {"Help/Upgrade/Morva95", true},
                                {"Help/Upgrade/Recipe", false},
                                {"Help/Upgrade/Nutrition", false},
                                {"Help/Upgrade/PostDDD", false}}));
    {
        testsupport::RecordingScreens exchange{screen_code_sfdtin33()};
        EXPECT_EQ(states(), (States{{"Help/HomePage", true},
                                    {"Help/Upgrade/Morva95", true},
                                    {"Help/Upgrade/Recipe", true},
                                    {"Help/Upgrade/Nutrition", true},
                                    {"Help/Upgrade/PostDDD", true}}));
        // A package address of its own serves without a web host.
        ::unsetenv("MORVA_WEB_HOST");
        ::setenv("MORVA_BASEDATA_PACKAGE", "https://packages.example/datap.zip", 1);
        EXPECT_EQ(states(), (States{{"Help/HomePage", false},
                                    {"Help/Upgrade/Morva95", false},
                                    {"Help/Upgrade/Recipe", true},
                                    {"Help/Upgrade/Nutrition", true},
                                    {"Help/Upgrade/PostDDD", true}}));
        ::unsetenv("MORVA_BASEDATA_PACKAGE");
    }
    ::unsetenv("MORVA_WEB_HOST");
}

TEST_F(MainMenuBar, UpgradeOpensOurUpgradePageAndEndsTheRunWithoutSafetyCopies) {
    ::setenv("MORVA_UPDATE_LIST", "https://updates.example/information/appuplist.aspx", 1);
    std::vector<std::string> opened;
    auto before = platform::set_url_opener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    int begin_bars = 0;
    shell::windows().install_begin_menu = [&] { ++begin_bars; };
    shell::install_main_menu();
    find("Help/Upgrade/Morva95")->trigger();
    platform::set_url_opener(before);
    ::unsetenv("MORVA_UPDATE_LIST");
    EXPECT_EQ(begin_bars, 1);
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://updates.example/information/appuplist.aspx?para1=4"});
    EXPECT_FALSE(core::g().lcontinue);
    EXPECT_FALSE(shell::shutdown_handler_installed());
    shell::reset_event_loop();
    // The end was asked with no loop running: one short run of the loop
    // takes the request, so that later event loops of this process run.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(MainMenuBar, GatesRefuseWithTheirMessagesAndOpenNothing) {
    testsupport::RecordingScreens every(table_codes());
    testsupport::DialogScript script;

    // Stock printing without a completed login: the message, then the login form.
    core::g().ldata(6) = "   ";
    shell::install_main_menu();
    open_dish_screen_stands();
    script->answer("작업 경로를 지정하십시오.", platform::Answer::ok);
    find("인쇄하기/양식인쇄/입고출고")->trigger();
    EXPECT_EQ(logins_shown, 1);
    EXPECT_EQ(screens_closed, 1);  // openclose comes first
    EXPECT_TRUE(every.openings().empty());
    ASSERT_EQ((*script).asked().size(), 1u);
    EXPECT_EQ((*script).asked()[0].title, "morva95");
    // The list prints, too, do nothing without one (and ask nothing).
    find("인쇄하기/기초자료/환경설정/Define")->trigger();
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    EXPECT_EQ((*script).asked().size(), 1u);

    // A combined path: the head counts are registered, then refused.
    core::g().ldata(6) = "login";
    core::g().ldata(7) = "1020@";
    script->answer("종합경로에는 인원자료를 입력할수 없습니다.", platform::Answer::ok);
    find("자료정리/기초자료/급식인원")->trigger();
    EXPECT_EQ(core::olist_state("lb51"), 1);
    // The journal-data transfer refuses before it closes anything.
    open_dish_screen_stands();
    screens_closed = 0;
    script->answer("공통경로에서는 자료를 이동할 수 없습니다.", platform::Answer::ok);
    find("자료정리/자료이동/일지자료")->trigger();
    EXPECT_EQ(screens_closed, 0);
    EXPECT_EQ(core::olist_state("lb11"), 1);
    EXPECT_TRUE(every.openings().empty());
    ASSERT_EQ((*script).asked().size(), 3u);
    EXPECT_EQ((*script).asked()[1].icon, platform::Icon::exclamation);
    EXPECT_EQ((*script).asked()[2].icon, platform::Icon::exclamation);

    // Nothing else tests the gates: a work area opens on a combined path.
    find("식단계획")->trigger();
    EXPECT_EQ(every.codes(), std::vector<std::string>{"menulist"});
    // Without an application object the free browse cannot close
    // everything, so it opens nothing.
    every.clear();
    find("자료정리/Browse")->trigger();
    EXPECT_TRUE(every.openings().empty());
}

TEST_F(MainMenuBar, AnErrorOfAnOpenerIsShownAndTheMenuGoesOn) {
    core::register_screen("haccp", [](const core::ScreenArgs&) {
        throw xbase::Error(xbase::errc::file_missing, "haccp.dbf");
    });
    testsupport::DialogScript script;
    script->answer(platform::Answer::ok);
    shell::install_main_menu();
    find("HACCP")->trigger();
    core::unregister_screen("haccp");
    ASSERT_EQ((*script).asked().size(), 1u);
    EXPECT_TRUE(
        (*script).asked()[0].text.starts_with(std::to_string(xbase::errc::file_missing) + ": "))
        << (*script).asked()[0].text;
    EXPECT_EQ((*script).asked()[0].icon, platform::Icon::stop);
}

TEST_F(MainMenuBar, ListPrintsNeedACompletedLoginAndHandTheListToTheRunner) {
    make_table("lconfig");
    testsupport::DialogScript script;
    shell::install_main_menu();
    core::g().ldata(6).clear();
    find("인쇄하기/기초자료/환경설정/Config")->trigger();
    EXPECT_TRUE((*script).asked().empty());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));

    // With a login the job is written and the runner started; none is
    // beside the tests, so the start fails, is reported and drops the job.
    core::g().ldata(6) = "login";
    script->answer(platform::Answer::ok);
    find("인쇄하기/기초자료/환경설정/Config")->trigger();
    ASSERT_EQ((*script).asked().size(), 1u);
    EXPECT_TRUE((*script).asked()[0].text.starts_with("1405: ")) << (*script).asked()[0].text;
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

#ifdef MORVA_PROGRAM_DIR
// "Config" with an earlier job still in the hand-off: it waits for that job,
// then hands the runner exactly the live lconfig rows, which the real runner
// prints. A wrapper in place of the runner keeps a copy of what it is handed.
TEST_F(MainMenuBar, ConfigWaitsForTheEarlierJobThenTheRealRunnerPrintsTheLiveRows) {
    const fs::path runner = fs::path(MORVA_PROGRAM_DIR) / "morva95p";
    if (!fs::exists(runner)) GTEST_SKIP() << "no print runner built beside " << MORVA_PROGRAM_DIR;
    if (!testsupport::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    make_table("lconfig");
    {
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        const std::vector<std::array<std::string, 5>> rows = {
            {"z@", "language", "", "local", ""},
            {"c@", "Work Drive", "", "C (HDD) Drive", "gone"},  // deleted below
            {"g@", K("작업경로"), "1111", K("한빛초등학교"), "hanbit"}};
        for (const auto& r : rows) {
            t->append_blank();
            const char* names[] = {"id1", "device", "id2", "model", "modelid"};
            for (int i = 0; i < 5; ++i) t->replace(names[i], r[static_cast<std::size_t>(i)]);
        }
        t->go(2);
        t->remove();
    }
    const fs::path bin = root() / "bin";
    fs::create_directories(bin);
    apptest::write_bytes(bin / "morva95p",
                         "#!/bin/sh\ncp \"$MORVA_HOME/doprint.dbf\" \"$MORVA_HOME/handed.dbf\"\n"
                         "cp \"$MORVA_HOME/doprint.txt\" \"$MORVA_HOME/handed.txt\"\n"
                         "exec \"" +
                             runner.string() + "\"\n");
    fs::permissions(bin / "morva95p", fs::perms::owner_all);
    const fs::path pdf = root() / "list.pdf";
    setenv("MORVA_HOME", root().c_str(), 1);
    setenv("MORVA_PRINT_PDF", pdf.c_str(), 1);

    // The earlier job goes after a moment; until then it must stay as it is.
    apptest::write_bytes(root() / "doprint.dbf", "earlier job");
    apptest::write_bytes(root() / "doprint.txt", "earlier header");
    std::string earlier_at_removal;
    QTimer::singleShot(300, [&] {
        earlier_at_removal = apptest::read_bytes(root() / "doprint.dbf");
        fs::remove(root() / "doprint.txt");
        fs::remove(root() / "doprint.dbf");
    });
    testsupport::DialogScript script;  // asks nothing
    shell::menu_print_list(printrunner::ListKind::config, bin);
    EXPECT_EQ(earlier_at_removal, "earlier job");

    const auto done = [&] {
        return fs::exists(root() / "handed.txt") && !fs::exists(root() / "doprint.dbf") &&
               fs::exists(pdf);
    };
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !done() && std::chrono::steady_clock::now() < end;)
        QTest::qWait(50);
    unsetenv("MORVA_HOME");
    unsetenv("MORVA_PRINT_PDF");
    ASSERT_TRUE(done()) << "the runner did not finish the job";

    EXPECT_EQ(apptest::read_bytes(root() / "handed.txt"),
              "[PrintData]\r\nTitle=prnlc;preview;\r\n");
    // The live rows in the order of the lc tag, as another reader sees them.
    const auto dump = testsupport::dbfread_dump(root() / "handed.dbf");
    ASSERT_EQ(dump.size(), 3u);
    EXPECT_EQ(dump[1], " \t=g@\tx" + testsupport::hex(K("작업경로")) + "\t=1111\tx" +
                           testsupport::hex(K("한빛초등학교")) + "\t=hanbit");
    EXPECT_EQ(dump[2], " \t=z@\t=language\t=\t=local\t=");

    std::string text = testsupport::run_checked({"pdftotext", "-layout", pdf.string(), "-"});
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    for (const char* expected : {"작업경로", "1111", "한빛초등학교", "hanbit", "language", "local"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_LT(text.find("hanbit"), text.find("language"));
}
#endif

// 종료 in a real run: the loop ends without the shutdown question, the
// application object cleans up and takes the safety copies.
class MainMenuExit : public apptest::AppFolder {};

TEST_F(MainMenuExit, ExitEndsTheLoopAndTakesTheSafetyCopies) {
    ensure_app();
    make_configured();
    make_help_file();
    apptest::write_bytes(root() / "morva.ini", "[PrivatePrinter]\nPrinter=x\n");
    exit_at_login = false;
    // The program's own window, shown: closing it would ask the shutdown
    // question, which the exit must not.
    shell::MainWindow window;
    window.show();
    shell::windows().main_window = [&window] { return &window; };
    shell::windows().create_login = [this, &window] {
        ++logins;
        shell::install_main_menu();
        QTimer::singleShot(0, [&window] {
            QAction* exit = find_in(window.menuBar(), "종료/종료");
            ASSERT_NE(exit, nullptr);
            exit->trigger();
        });
    };
    testsupport::DialogScript script;  // asks nothing
    {
        shell::morva95 oapp;
        oapp.do_();
    }
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(core::g().lcontinue);
    EXPECT_EQ(olist_rows(), 0u);
    EXPECT_EQ(apptest::read_bytes(root() / "bitmaps" / "lconfig.dbf"),
              apptest::read_bytes(root() / "lconfig.dbf"));
    EXPECT_EQ(apptest::read_bytes(root() / "bitmaps" / "ldefine.dbf"),
              apptest::read_bytes(root() / "ldefine.dbf"));
    EXPECT_EQ(apptest::read_bytes(root() / "bitmaps" / "morva.ini"),
              "[PrivatePrinter]\nPrinter=x\n");
    // The system menu is back: the program's pads are gone.
    EXPECT_TRUE(window.menuBar()->actions().isEmpty());
    EXPECT_FALSE(shell::shutdown_handler_installed());
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
