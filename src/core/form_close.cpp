#include "core/form_close.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace core {

void defer_close(QWidget* form, QCloseEvent* e, bool closing, std::function<void()> close_screen) {
    if (closing) {
        e->accept();
        return;
    }
    e->ignore();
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

}  // namespace core
