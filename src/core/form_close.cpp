/*
 * Gives the modeless forms their common closing, activation, placing and error reporting. Work
 * that a close or activation event calls for is posted with a zero timer, so it runs from the
 * event loop after the event handler has returned. Errors end in report_screen_error, which
 * prefers the installed report over a message box.
 */
#include "core/form_close.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <string>

#include "core/windows.h"
#include "platform/dialogs.h"
#include "xbase/error.h"

namespace core {

void defer_close(QWidget* form, QCloseEvent* e, bool closing, std::function<void()> close_screen) {
    if (closing) {
        e->accept();
        return;
    }
    e->ignore();
    // The form is also the timer's context object, so a form destroyed before the timer fires
    // takes the pending call with it.
    QTimer::singleShot(0, form, [self = QPointer<QWidget>(form), run = std::move(close_screen)] {
        if (self) run();
    });
}

void recheck_on_activation(QWidget* form, QEvent* e, std::function<void()> activated) {
    if (e->type() != QEvent::ActivationChange || !form->isActiveWindow()) return;
    QTimer::singleShot(0, form, [self = QPointer<QWidget>(form), run = std::move(activated)] {
        if (self && self->isActiveWindow()) run();
    });
}

void place_form(QWidget* form, std::optional<QPoint> stored) {
    if (stored) {
        form->move(*stored);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // A form of 800 by 600 around the centre (959, 539) gets its corner at (559, 239).
        form->move(r.center() - QPoint(form->width() / 2, form->height() / 2));
    }
}

void show_form(QWidget* form, QWidget* focus) {
    form->show();
    form->raise();
    form->activateWindow();
    focus->setFocus();
}

void unload_screen(std::string_view olist_code, std::string_view where) {
    // The registry is left first, so a mark that fails to clear cannot keep the form registered.
    forget_open_screen(olist_code);
    try {
        olist_mark(olist_code, 0);
    } catch (const std::exception& e) {
        report_screen_error(e, where);
    }
}

void report_screen_error(const std::exception& e, std::string_view where) {
    int number = 0;
    // An exception of another type has no code and is reported with number 0.
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (windows().report_error) {
        windows().report_error(number, where, 0, e.what());
        return;
    }
    platform::message_box(std::string(where) + "\n" + std::to_string(number) + "\n" + e.what(),
                          "morva95", platform::Buttons::ok, platform::Icon::stop);
}

}  // namespace core
