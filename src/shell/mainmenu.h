#pragma once

// The main menu bar `main`: eight pads with their pop-ups, as data the
// program installs into the main window once a login has completed.
//
// An item that opens a screen names the screen's code in the screen
// registry (core/screens.h) and is enabled while that code has an opener, so
// a subsystem that registers its screen at start-up enables its items here.
// The menu's own actions (the list prints, exit) are enabled because they
// are built; an item with neither is shown disabled, and so is a pop-up
// whose items are all disabled.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printrunner/listprint.h"

class QMenuBar;

namespace shell {

struct MenuItem {
    std::string caption;           // UTF-8, as shown
    std::string shortcut;          // "Alt+H", or empty
    std::string screen;            // the registry code the action opens; empty: none
    std::function<void()> action;  // what choosing it does; empty: not built yet
    std::vector<MenuItem> items;   // a pop-up when not empty
};

// A leaf can be chosen when its action is built and the screen it opens (if
// any) has an opener; a pop-up when any of its items can.
bool item_enabled(const MenuItem& item);

// The pads of `main`, left to right, with their pop-ups.
std::vector<MenuItem> main_menu_pads();

// Builds `main` afresh into the menu bar of windows().main_window(), reading
// the registry as it is now.
void install_main_menu();
// The same into any menu bar (emptied first).
void build_menu_bar(QMenuBar* bar, const std::vector<MenuItem>& pads);

// The openings the toolbar shares with the menu. Each closes the registered
// screens first (openclose) and sets the hand-off values.
// The week launcher with a menu code ("menu1100", "menu2100", "menu3100").
void open_launcher(std::string_view menu_code);
// The print chooser in a mode (0 day, 1 week, 2 range) with its action
// caption (UTF-8, "인쇄하기--식단표--"), on the working date.
void open_chooser(int mode, std::string_view caption);
// The stock-printing launcher; without a completed login the message
// "작업 경로를 지정하십시오." and the login form instead.
void open_stock_printing();
// The dish screen with the caption of the working context.
void open_dish_screen();

// "Config" / "Define" under 인쇄하기: the registered screens closed, the list
// handed to the print runner (nothing without a completed login), after any
// earlier job has been printed. Its errors reach the caller; the menu's
// choice shows them. The runner is started from `runner_folder` (default:
// beside the running program).
void menu_print_list(printrunner::ListKind kind, const std::filesystem::path& runner_folder = {});
// "종료" under 종료: the run flag set, the event loop ended and the system
// menu restored; the application object then cleans up and takes the
// safety copies.
void menu_exit();

}  // namespace shell
