#pragma once
// Closing and activation for the modeless screens: what every such form does the same way.

#include <functional>

class QCloseEvent;
class QEvent;
class QWidget;

namespace core {

// A close from the title bar or the main window is ignored while the form is not yet closing, and
// the form's own closing runs once the event loop is back: that closing stores and unloads, then
// closes again with `closing` set, which is accepted.
void defer_close(QWidget* form, QCloseEvent* e, bool closing, std::function<void()> close_screen);

// When the form becomes the active window, `activated` runs once the event loop is back and only
// if the form is still active then (a form raised and left at once does not re-read).
void recheck_on_activation(QWidget* form, QEvent* e, std::function<void()> activated);

}  // namespace core
