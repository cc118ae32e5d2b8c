#include "core/windows.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace core {

Windows& windows() {
    static Windows table;
    return table;
}

namespace {

QMainWindow* current_main_window() {
    const Windows& w = windows();
    return w.main_window ? w.main_window() : nullptr;
}

bool screen_type(Qt::WindowType type) {
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// Makes `w` a transient window of the main window before it is mapped. A
// window with a parent widget has its owner in it already.
void own(QWidget* w) {
    if (!w->isWindow() || !screen_type(w->windowType())) return;
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    if (!w->parentWidget()) {
        QMainWindow* main = current_main_window();
        if (!main || w == main || !main->isVisible() || !main->windowHandle()) return;
        if (handle->transientParent() != main->windowHandle())
            handle->setTransientParent(main->windowHandle());
    } else if (!handle->transientParent()) {
        return;
    }
    // Window systems honour an owner for dialog-typed windows only; the
    // widget keeps its own type, hints and stay-on-top.
    if (handle->type() == Qt::Window)
        handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

class ScreenOwner : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show reaches a window after its native window exists and before
        // it is mapped: the owner goes out with the first map.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            own(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void own_screens_by_main_window() {
    static QObject* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ScreenOwner(qApp);
    qApp->installEventFilter(installed);
}

bool owned_by_main_window(const QWidget* w) {
    QMainWindow* main = current_main_window();
    if (!w || !main || !w->isWindow() || w == main) return false;
    const QWindow* handle = w->windowHandle();
    if (!handle || !main->windowHandle() || handle->type() == Qt::Window) return false;
    // Owned directly, or through the screen that opened it.
    for (const QWindow* up = handle->transientParent(); up; up = up->transientParent())
        if (up == main->windowHandle()) return true;
    return false;
}

QPoint work_area_origin() {
    const Windows& w = windows();
    QMainWindow* main = w.main_window ? w.main_window() : nullptr;
    if (!main) return QPoint(0, 0);
    if (QWidget* area = main->centralWidget()) return area->mapToGlobal(QPoint(0, 0));
    return main->geometry().topLeft();
}

}  // namespace core
