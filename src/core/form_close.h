#pragma once
// Closing and activation for the modeless screens: what every such form does the same way.

#include <QMainWindow>
#include <QPoint>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"

class QCloseEvent;
class QEvent;

namespace core {

// A close from the title bar or the main window is ignored while the form is not yet closing, and
// the form's own closing runs once the event loop is back: that closing stores and unloads, then
// closes again with `closing` set, which is accepted.
void defer_close(QWidget* form, QCloseEvent* e, bool closing, std::function<void()> close_screen);

// When the form becomes the active window, `activated` runs once the event loop is back and only
// if the form is still active then (a form raised and left at once does not re-read).
void recheck_on_activation(QWidget* form, QEvent* e, std::function<void()> activated);

// Moves the form to its stored position or, with none stored, to the middle of the screen.
void place_form(QWidget* form, std::optional<QPoint> stored);

// A screen's error goes to the main window's error report, or to a plain message box without one.
void report_screen_error(const std::exception& e, std::string_view where);

// A screen's form built under the main window. A form whose building raises is reported under
// `where`, its open-list mark `olist_code` is cleared, and null comes back.
template <class Form>
Form* build_form(const ScreenArgs& with, std::string_view olist_code, std::string_view where) {
    QWidget* parent = windows().main_window ? windows().main_window() : nullptr;
    try {
        return new Form(with, parent);
    } catch (const std::exception& e) {
        report_screen_error(e, where);
        try {
            olist_mark(olist_code, 0);
        } catch (const std::exception&) {
        }
        return nullptr;
    }
}

// The unloading at a form's closing: it leaves the open-screen registry and its open-list mark
// `olist_code` is cleared; a mark that cannot be cleared is reported under `where`.
void unload_screen(std::string_view olist_code, std::string_view where);

// Shows, raises and activates a built form, the focus on `focus`.
void show_form(QWidget* form, QWidget* focus);

}  // namespace core
