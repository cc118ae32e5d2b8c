/*
 * Swaps the main window's menu bar between the Help and Exit pads and an empty bar. The two pads
 * call begin_help and begin_exit, and the latter empties the bar again through
 * restore_system_menu.
 */
#include "shell/begin_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <filesystem>

#include "core/globals.h"
#include "core/help.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/morva95.h"
#include "shell/windows.h"
#include "xbase/codepage.h"

namespace shell {

namespace {

// Null while the main_window hook is unset or yields no window; installing and restoring then do
// nothing.
QMenuBar* main_bar() {
    if (!windows().main_window) return nullptr;
    QMainWindow* w = windows().main_window();
    return w ? w->menuBar() : nullptr;
}

}  // namespace

void build_begin_menu(QMenuBar* bar) {
    // Clearing first keeps a repeated install from doubling the pads.
    bar->clear();
    bar->setObjectName("begin");
    QAction* help = bar->addAction(QStringLiteral("&Help"));
    help->setObjectName("Help");
    help->setShortcut(QKeySequence(QStringLiteral("Alt+H")));
    QObject::connect(help, &QAction::triggered, help, [] { begin_help(); });
    QAction* exit = bar->addAction(QStringLiteral("&Exit"));
    exit->setObjectName("Exit");
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+E")));
    QObject::connect(exit, &QAction::triggered, exit, [] { begin_exit(); });
}

void install_begin_menu() {
    if (QMenuBar* bar = main_bar()) build_begin_menu(bar);
}

void restore_system_menu() {
    if (QMenuBar* bar = main_bar()) {
        bar->clear();
        bar->setObjectName(QString());
    }
}

void begin_help() {
    std::error_code ec;
    // The error_code form makes an unreadable path count as a missing file instead of throwing out
    // of the menu's slot.
    if (!std::filesystem::is_regular_file(core::help_file(), ec)) {
        platform::message_box(
            xbase::from_cp949(xbase::K("도움말 파일이 없습니다.")) + "\n" + "help\\morva95.hlp",
            "morva95", platform::Buttons::ok, platform::Icon::information);
        return;
    }
    core::show_help(0);
}

// Emptying the bar deletes the Exit action that may have triggered this call, so it comes last.
void begin_exit() {
    end_event_loop();
    core::g().lcontinue = false;
    restore_system_menu();
}

}  // namespace shell
