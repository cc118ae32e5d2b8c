#pragma once

// The shared windows of the main program, reached through one table of
// functions so that the start-up, the set-up run and the login can create
// each other's windows without a cycle between their libraries. The program
// fills it once at start (wire_windows); tests may fill it with their own.

#include <functional>

class QMainWindow;

namespace shell {

struct Windows {
    // The main window (caption, menu bar, toolbar area).
    std::function<QMainWindow*()> main_window;
    // A new login form into `llogin`, in place of any earlier one; creating
    // it shows it and sends the update request.
    std::function<void()> create_login;
    // `llogin.show()` on the existing login form (a new one when none exists).
    std::function<void()> show_login;
    // The context pop-up `lpopup` and the contacts window `ltmw`, created anew.
    std::function<void()> create_popup;
    std::function<void()> create_contacts;
    // Menu bars: `begin` before a login completes, `main` after.
    std::function<void()> install_begin_menu;
    std::function<void()> install_main_menu;
    // The set-up run `sfdtin3` with a mode; it shows the login form itself
    // when it closes.
    std::function<void(int mode)> run_setup;
};

Windows& windows();

// Fills windows() with the program's real windows.
void wire_windows();

}  // namespace shell
