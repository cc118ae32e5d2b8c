#pragma once

// The shared windows of the main program, reached through one table of
// functions so that the start-up, the set-up run, the login and the screens
// of every subsystem can reach each other's windows without a cycle between
// their libraries. The program fills it once at start (shell's
// wire_windows); tests may fill it with their own. An empty entry means the
// window does not exist in this run: callers test it before calling.

#include <functional>
#include <string>
#include <string_view>

class QMainWindow;
class QPoint;
class QWidget;

namespace core {

struct Windows {
    // The main window (caption, menu bar, toolbar area).
    std::function<QMainWindow*()> main_window;
    // A new login form into `llogin`, in place of any earlier one; creating
    // it shows it and sends the update request.
    std::function<void()> create_login;
    // A new login form into `llogin` in place of any earlier one, not shown:
    // what closes after a cleanup (the browser, a backup) hands the next
    // login a form and leaves the completed login in force.
    std::function<void()> replace_login;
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
    // The application object's cleanup: every screen closed, every table
    // closed, olist emptied. False when a screen refused to close.
    std::function<bool()> cleanup;
    // The toolbar's date and level boxes refilled from the working context
    // (after a login or a switch of the work path).
    std::function<void()> fill_toolbar_boxes;
    // The toolbar shown or hidden (screens that take its place while open).
    std::function<void(bool shown)> show_toolbar;
    // The login form's update-notice state (its timer's comment), set on the
    // form that exists; screens that recreate the form after closing every
    // screen carry the state through `menua`.
    std::function<void(const std::string& state)> set_login_notice;
    // Launch entry n (1 to 6) of morva.ini changed: the toolbar's button n
    // takes its picture and tooltip again.
    std::function<void(int n)> launch_settings_changed;
    // The start-up's offer of the help file, and on OK its download; true
    // when the help file is there afterwards.
    std::function<bool()> offer_help_download;
    // An error a screen's own handler does not absorb, shown as the
    // application object shows any: the error dialog with the place
    // (operation "," line), the number and the message, then the box.
    std::function<void(int number, std::string_view operation, int line, std::string_view message)>
        report_error;
    // When the contacts window is shown (the toolbar's phone button reads
    // "show"), the focus moves to its list, which then follows the selected
    // supplier; nothing when it is hidden.
    std::function<void()> focus_contacts;
};

Windows& windows();

// Shows or hides the main window's toolbar; a screen works without one (a
// test of the screen alone).
inline void show_toolbar(bool shown) {
    if (const auto& show = windows().show_toolbar) show(shown);
}

// Every top-level screen is owned by the main window: from the moment it is
// shown it is a transient window of it, so that the window manager keeps it
// above the main window (a click on the main window or its menus does not
// hide it) and minimises it with it. Screens that stay on top keep doing so.
// Installed once for the run (an application-wide filter of show events);
// a window shown while there is no main window, or while it is hidden,
// stays on its own. Pop-ups, tool tips and the splash are left alone.
void own_screens_by_main_window();
// Whether `w` is owned so: a top-level window that is a transient window of
// the main window, directly or through the window that opened it.
bool owned_by_main_window(const QWidget* w);

// The top left corner of the main window's work area (below its menu bar
// and toolbar) on the screen, from which screens take their positions; the
// screen's corner when there is no main window.
QPoint work_area_origin();

}  // namespace core
