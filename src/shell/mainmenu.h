#pragma once

// The main menu bar `main`: eight pads with their pop-ups, as data the
// program installs into the main window once a login has completed. An item
// whose screen is not built yet has no action and is shown disabled.

#include <functional>
#include <string>
#include <vector>

#include "printrunner/listprint.h"

class QMenuBar;

namespace shell {

struct MenuItem {
    std::string caption;           // UTF-8, as shown
    std::string shortcut;          // "Alt+H", or empty
    std::function<void()> action;  // empty: not available yet
    std::vector<MenuItem> items;   // a pop-up when not empty
};

// The pads of `main`, left to right, with their pop-ups.
std::vector<MenuItem> main_menu_pads();

// Builds `main` afresh into the menu bar of windows().main_window().
void install_main_menu();
// The same into any menu bar (emptied first).
void build_menu_bar(QMenuBar* bar, const std::vector<MenuItem>& pads);

// Actions of the items that are built.
// "Config" / "Define" under 인쇄하기: the registered screens closed, the list
// handed to the print runner (nothing without a completed login).
void menu_print_list(printrunner::ListKind kind);
// "종료" under 종료: the run flag set and the event loop ended.
void menu_exit();

}  // namespace shell
