#include "shell/mainmenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "shell/windows.h"
#include "core/globals.h"
#include "core/olist.h"
#include "xbase/error.h"

namespace shell {

namespace {

MenuItem item(std::string caption, std::function<void()> action = {}) {
    return {std::move(caption), {}, std::move(action), {}};
}
MenuItem popup(std::string caption, std::vector<MenuItem> items) {
    return {std::move(caption), {}, {}, std::move(items)};
}
// The three kinds of data of the backups and the restores.
std::vector<MenuItem> kinds() { return {item("모든자료"), item("기초자료"), item("일지자료")}; }

void add_items(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const auto& it : items) {
        if (!it.items.empty()) {
            QMenu* sub = menu->addMenu(QString::fromStdString(it.caption));
            add_items(sub, it.items);
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(it.caption));
        a->setEnabled(static_cast<bool>(it.action));
        if (it.action) QObject::connect(a, &QAction::triggered, a, it.action);
    }
}

// "&" before the hot key's letter.
QString pad_text(const MenuItem& pad) {
    QString text = QString::fromStdString(pad.caption);
    if (pad.shortcut.starts_with("Alt+")) {
        const QChar key = QChar::fromLatin1(pad.shortcut.back());
        const auto at = text.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0) text.insert(at, '&');
    }
    return text;
}

}  // namespace

std::vector<MenuItem> main_menu_pads() {
    using printrunner::ListKind;
    std::vector<MenuItem> pads;
    pads.push_back(item("식단계획"));
    pads.push_back(item("발주하기"));
    pads.push_back(item("입고출고"));
    pads.push_back({"HACCP", "Alt+H", {}, {}});
    pads.push_back(popup(
        "인쇄하기",
        {popup("식단자료", {item("식단표"), item("식품List"), item("조리카드")}),
         popup("양식인쇄",
               {item("급식일지"), item("주간계획"), item("품의,입찰"), item("입고출고")}),
         popup("기초자료",
               {item("메뉴표"), item("영양표"),
                popup("환경설정", {item("Config", [] { menu_print_list(ListKind::config); }),
                                   item("Define", [] { menu_print_list(ListKind::define); })})})}));
    pads.push_back(popup(
        "자료정리",
        {popup("기초자료",
               {item("메뉴등록"), item("영양등록"), item("급식인원"), item("우편번호")}),
         popup("정리,백업", {item("색인작성"), popup("백업,복구", {popup("백업저장", kinds()),
                                                                   popup("복구재생", kinds())})}),
         popup("자료이동",
               {item("일지자료"), item("기초자료"),
                popup("Morva자료", {item("Recipe"), item("Nutrition"), item("Company"),
                                    item("Options"), item("personnel"), item("PostDDD")}),
                item("자료이월")}),
         popup("환경설정", {popup("Config", {item("전체"), item("항목별")}), item("Define")}),
         item("Browse")}));
    MenuItem help = popup(
        "Help",
        {item("Help"), item("HomePage"),
         popup("Upgrade", {item("Morva95"), item("Recipe"), item("Nutrition"), item("PostDDD")})});
    help.shortcut = "Alt+H";
    pads.push_back(std::move(help));
    pads.push_back(popup("종료", {item("도구모음"), item("종료", [] { menu_exit(); })}));
    return pads;
}

void build_menu_bar(QMenuBar* bar, const std::vector<MenuItem>& pads) {
    bar->clear();
    bar->setObjectName("main");
    for (const auto& pad : pads) {
        if (pad.items.empty()) {
            QAction* a = bar->addAction(pad_text(pad));
            a->setEnabled(static_cast<bool>(pad.action));
            if (pad.action) QObject::connect(a, &QAction::triggered, a, pad.action);
            continue;
        }
        QMenu* menu = bar->addMenu(pad_text(pad));
        add_items(menu, pad.items);
    }
}

void install_main_menu() {
    if (!windows().main_window) return;
    if (QMainWindow* w = windows().main_window()) build_menu_bar(w->menuBar(), main_menu_pads());
}

void menu_print_list(printrunner::ListKind kind) {
    core::openclose();
    try {
        const auto observer = printrunner::make_wait_window();
        printrunner::print_list(kind, core::g().ldata(6), platform::program_folder(), *observer);
    } catch (const xbase::Error& e) {
        platform::message_box(std::to_string(e.code()) + ": " + e.what(), "morva95",
                              platform::Buttons::ok, platform::Icon::stop);
    }
}

void menu_exit() {
    core::g().lcontinue = true;
    QCoreApplication::quit();
}

}  // namespace shell
