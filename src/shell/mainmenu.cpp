#include "shell/mainmenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <set>
#include <exception>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "shell/begin_menu.h"
#include "shell/maintenance_menu.h"
#include "shell/morva95.h"
#include "shell/toolbar1.h"
#include "shell/update_notice.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace shell {

namespace {

namespace screen = core::screen;

// --- the gates and the pieces of the hand-off ---

// A completed login: the marker holds a text that is not blank.
bool login_complete() { return !xbase::trim(core::g().ldata(6)).empty(); }
// A combined path: the fifth byte of the work-path code is "@".
bool combined_path() {
    const std::string& code = core::g().ldata(7);
    return code.size() >= 5 && code[4] == '@';
}

std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }
core::Value as_text(std::string_view s) { return std::string(s); }

void say(const char* utf8, platform::Icon icon = platform::Icon::none) {
    platform::message_box(utf8, "morva95", platform::Buttons::ok, icon);
}

// A choice never lets an error escape into the event loop: it is shown, and
// the program goes on from the menu.
void run_choice(const std::function<void()>& action) {
    try {
        action();
    } catch (const xbase::Error& e) {
        platform::message_box(std::to_string(e.code()) + ": " + e.what(), "morva95",
                              platform::Buttons::ok, platform::Icon::stop);
    } catch (const std::exception& e) {
        platform::message_box(e.what(), "morva95", platform::Buttons::ok, platform::Icon::stop);
    }
}

// --- the openings of the items ---

// The week launcher with its menu code, handed over in menub as well.
void launch(std::string_view menu_code) {
    core::g().menub = std::string(menu_code);
    core::open_screen(screen::menulist, {as_text(menu_code)});
}

void open_haccp() {
    core::openclose();
    core::open_screen(screen::haccp);
}

// The base-data screens take the work path and its base folder and recipe
// table; the registration follows openclose, which has closed an open one.
void hand_over_base_folders() {
    auto& gl = core::g();
    gl.tdata(7) = gl.ldata(7);
    gl.tdir(1) = gl.ldir(1);
    gl.tdir(3) = gl.ldir(3);
}

void open_foodstuff_screen() {
    core::openclose();
    auto& gl = core::g();
    hand_over_base_folders();
    gl.tdir(5).clear();
    core::olist_mark("lb21", 1);
    const std::string caption = xbase::K("기초자료--식품.") + trimmed(gl.ldata(1)) + "." +
                                trimmed(gl.ldata(2)) + "." + trimmed(gl.ldata(3)) + "--";
    core::open_screen(screen::lbase21, {caption});
}

void open_head_counts() {
    core::openclose();
    // Registered before the test, so a refused combined path leaves the row
    // marked open; the next openclose finds no screen to close for it.
    core::olist_mark("lb51", 1);
    if (combined_path()) {
        say("종합경로에는 인원자료를 입력할수 없습니다.", platform::Icon::exclamation);
        return;
    }
    core::open_screen(screen::lbase51, {0.0, as_text("")});
}

void open_postal_codes() {
    core::openclose();
    core::g().tdir(4) = "posddds";
    core::open_screen(screen::posddd);
}

void open_journal_transfer() {
    if (combined_path()) {
        say("공통경로에서는 자료를 이동할 수 없습니다.", platform::Icon::exclamation);
        return;
    }
    core::openclose();
    core::open_screen(screen::sfdtin32);
}

void open_base_exchange() {
    core::openclose();
    core::open_screen(screen::sfdtin33, {as_text("menu632")});
}

// The takeover from the older installation's folder, one kind of data. The
// screen takes the table name from ldir(5) when it opens; the nutrition
// standard code goes back there at once, so that the safety copies at exit
// and every later screen still find the standard's tables.
void open_takeover(const char* table) {
    core::openclose();
    auto& gl = core::g();
    gl.ldir(4) = "c:\\morva\\";
    struct KeepStandard {
        std::string code = core::g().ldir(5);
        ~KeepStandard() { core::g().ldir(5) = code; }
    } keep;
    gl.ldir(5) = table;
    core::open_screen(screen::sfdtin31);
}

void open_carry_over() {
    core::openclose();
    core::open_screen(screen::sfdtin34);
}

void open_browse_of(const char* table) {
    core::openclose();
    core::open_screen(screen::lbrowse, {as_text(table)});
}

void open_configuration() { core::open_screen(screen::lconfig); }

// The free browse may open any table, so everything is closed first; a form
// that refuses to close, or no application object to close them, stops it.
void open_free_browse() {
    auto* app = core::g().oapp;
    if (!app || !app->cleanup()) return;
    core::open_screen(screen::lbrowse, {as_text("")});
}

// --- the tree ---

MenuItem item(std::string caption, std::function<void()> action = {}) {
    return {std::move(caption), {}, {}, std::move(action), {}};
}
MenuItem opens(std::string caption, std::string_view code, std::function<void()> action) {
    return {std::move(caption), {}, std::string(code), std::move(action), {}};
}
MenuItem popup(std::string caption, std::vector<MenuItem> items) {
    return {std::move(caption), {}, {}, {}, std::move(items)};
}
MenuItem chooser(std::string caption, int mode, const char* action_caption) {
    return opens(std::move(caption), screen::llist,
                 [mode, action_caption] { open_chooser(mode, action_caption); });
}
// The three kinds of data of the backups and the restores.
std::vector<MenuItem> kinds(void (*action)(datastore::BackupKind)) {
    using datastore::BackupKind;
    return {item("모든자료", [action] { action(BackupKind::everything); }),
            item("기초자료", [action] { action(BackupKind::base_data); }),
            item("일지자료", [action] { action(BackupKind::work_folder); })};
}

// An item whose action needs an address of the settings: not built without it.
std::function<void()> with_address(const std::string& address, std::function<void()> action) {
    return address.empty() ? std::function<void()>() : std::move(action);
}

MenuItem download(std::string caption, BaseDataKind kind) {
    return opens(std::move(caption), screen::sfdtin33,
                 with_address(basedata_package_address(), [kind] { menu_download(kind); }));
}

// A leaf's action, in a pop-up or on the bar itself: enabled from the
// registry and wired to its choice.
void wire_leaf(QAction* a, const MenuItem& it) {
    a->setEnabled(item_enabled(it));
    if (it.action)
        QObject::connect(a, &QAction::triggered, a, [action = it.action] { run_choice(action); });
}

void add_items(QMenu* menu, const std::vector<MenuItem>& items);

// A pop-up filled with its items, enabled when any of them is.
void fill_popup(QMenu* menu, const MenuItem& it) {
    add_items(menu, it.items);
    menu->menuAction()->setEnabled(item_enabled(it));
}

void add_items(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const auto& it : items) {
        if (it.items.empty())
            wire_leaf(menu->addAction(QString::fromStdString(it.caption)), it);
        else
            fill_popup(menu->addMenu(QString::fromStdString(it.caption)), it);
    }
}

// "&" before the hot key's letter, when the pad carries it (`hot`).
QString pad_text(const MenuItem& pad, bool hot) {
    QString text = QString::fromStdString(pad.caption);
    if (hot && pad.shortcut.starts_with("Alt+")) {
        const QChar key = QChar::fromLatin1(pad.shortcut.back());
        const auto at = text.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0) text.insert(at, '&');
    }
    return text;
}

}  // namespace

bool item_enabled(const MenuItem& it) {
    if (!it.items.empty()) {
        for (const auto& sub : it.items)
            if (item_enabled(sub)) return true;
        return false;
    }
    return it.action && (it.screen.empty() || core::screen_registered(it.screen));
}

std::vector<MenuItem> main_menu_pads() {
    using printrunner::ListKind;
    std::vector<MenuItem> pads;
    pads.push_back(opens("식단계획", screen::menulist, [] { open_launcher("menu1100"); }));
    pads.push_back(opens("발주하기", screen::menulist, [] { open_launcher("menu2100"); }));
    pads.push_back(opens("입고출고", screen::menulist, [] { open_launcher("menu3100"); }));
    MenuItem haccp = opens("HACCP", screen::haccp, open_haccp);
    haccp.shortcut = "Alt+H";
    pads.push_back(std::move(haccp));
    pads.push_back(popup(
        "인쇄하기",
        {popup("식단자료", {chooser("식단표", 2, "인쇄하기--식단표--"),
                            chooser("식품List", 0, "인쇄하기--식품List--"),
                            chooser("조리카드", 0, "인쇄하기--조리카드--")}),
         popup("양식인쇄", {chooser("급식일지", 0, "인쇄하기--급식일지--"),
                            chooser("주간계획", 1, "인쇄하기--주간계획--"),
                            chooser("품의,입찰", 1, "인쇄하기--발주서--"),
                            opens("입고출고", screen::menulist, open_stock_printing)}),
         popup("기초자료",
               {opens("메뉴표", screen::lbase11, open_dish_screen),
                opens("영양표", screen::lbase21, open_foodstuff_screen),
                popup("환경설정", {item("Config", [] { menu_print_list(ListKind::config); }),
                                   item("Define", [] { menu_print_list(ListKind::define); })})})}));
    pads.push_back(
        popup("자료정리",
              {popup("기초자료", {opens("메뉴등록", screen::lbase11, open_dish_screen),
                                  opens("영양등록", screen::lbase21, open_foodstuff_screen),
                                  opens("급식인원", screen::lbase51, open_head_counts),
                                  opens("우편번호", screen::posddd, open_postal_codes)}),
               popup("정리,백업", {item("색인작성", menu_reindex),
                                   popup("백업,복구", {popup("백업저장", kinds(menu_backup)),
                                                       popup("복구재생", kinds(menu_restore))})}),
               popup("자료이동",
                     {opens("일지자료", screen::sfdtin32, open_journal_transfer),
                      opens("기초자료", screen::sfdtin33, open_base_exchange),
                      popup("Morva자료",
                            {opens("Recipe", screen::sfdtin31, [] { open_takeover("sfdbf93"); }),
                             opens("Nutrition", screen::sfdtin31, [] { open_takeover("sfdbf5"); }),
                             opens("Company", screen::sfdtin31, [] { open_takeover("huncstmr"); }),
                             opens("Options", screen::sfdtin31, [] { open_takeover("lconfig"); }),
                             opens("personnel", screen::sfdtin31, [] { open_takeover("sfdbf41"); }),
                             opens("PostDDD", screen::sfdtin31, [] { open_takeover("posddd"); })}),
                      opens("자료이월", screen::sfdtin34, open_carry_over)}),
               popup("환경설정",
                     {popup("Config",
                            {opens("전체", screen::lbrowse, [] { open_browse_of("lconfig.dbf"); }),
                             opens("항목별", screen::lconfig, open_configuration)}),
                      opens("Define", screen::lbrowse, [] { open_browse_of("ldefine.dbf"); })}),
               opens("Browse", screen::lbrowse, open_free_browse)}));
    // The web items need the maker's addresses; the downloads end in the
    // base-data exchange, so they also need its screen.
    MenuItem help = popup(
        "Help",
        {item("Help", menu_help),
         item("HomePage", with_address(home_page_address(), menu_home_page)),
         popup("Upgrade", {item("Morva95", with_address(upgrade_page_address(), menu_upgrade)),
                           download("Recipe", BaseDataKind::recipe),
                           download("Nutrition", BaseDataKind::nutrition),
                           download("PostDDD", BaseDataKind::postal)})});
    help.shortcut = "Alt+H";
    pads.push_back(std::move(help));
    pads.push_back(
        popup("종료", {item("도구모음", menu_toggle_toolbar), item("종료", [] { menu_exit(); })}));
    return pads;
}

void build_menu_bar(QMenuBar* bar, const std::vector<MenuItem>& pads) {
    bar->clear();
    bar->setObjectName("main");
    // A hot key opens one pad: the first enabled pad that carries it. Two
    // pads that shared a letter would only be stepped through, and a
    // disabled one would swallow the key.
    std::set<std::string> taken;
    for (const auto& pad : pads) {
        const bool hot = !pad.shortcut.empty() && item_enabled(pad) &&
                         taken.insert(pad.shortcut).second;
        if (pad.items.empty())
            wire_leaf(bar->addAction(pad_text(pad, hot)), pad);
        else
            fill_popup(bar->addMenu(pad_text(pad, hot)), pad);
    }
}

void install_main_menu() {
    if (!windows().main_window) return;
    if (QMainWindow* w = windows().main_window()) build_menu_bar(w->menuBar(), main_menu_pads());
}

void open_launcher(std::string_view menu_code) {
    core::openclose();
    launch(menu_code);
}

void open_chooser(int mode, std::string_view caption) {
    core::openclose();
    auto& gl = core::g();
    const std::string date = core::working_date();  // yyyy.mm.dd
    const std::string year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
    gl.tdata(7) = gl.ldata(7);
    gl.tdata(1) = static_cast<double>(mode);
    gl.tdata(2) = year + month;
    gl.tdata(3) = xbase::to_cp949(caption);
    // The chooser reads all of these when it is shown, which its opening
    // does at once; so the start date goes in before it is made.
    gl.ymda = year + month + day;
    gl.ymd(1) = year;
    gl.ymd(2) = month;
    gl.ymd(3) = day;
    core::open_screen(screen::llist);
}

void open_stock_printing() {
    core::openclose();
    if (!login_complete()) {
        say("작업 경로를 지정하십시오.");
        if (windows().show_login) windows().show_login();
        return;
    }
    launch("menu4240");
}

void open_dish_screen() {
    core::openclose();
    auto& gl = core::g();
    hand_over_base_folders();
    core::olist_mark("lb11", 1);
    std::string caption = xbase::K("기초자료.");
    for (int i = 1; i <= 4; ++i) caption += trimmed(gl.ldata(i)) + ".";
    caption += xbase::K("메뉴표");
    core::open_screen(screen::lbase11, {caption});
}

void menu_print_list(printrunner::ListKind kind, const std::filesystem::path& runner_folder) {
    core::openclose();
    // An error reaches the menu's choice, which shows it.
    const auto observer = printrunner::make_wait_window();
    printrunner::print_list(kind, core::g().ldata(6), platform::program_folder(), *observer,
                            runner_folder);
}

void menu_exit() {
    core::g().lcontinue = true;
    // The loop ends without asking any window to close: the application
    // object's clean-up closes them, then takes the safety copies.
    end_event_loop();
    restore_system_menu();
}

}  // namespace shell
