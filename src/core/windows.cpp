#include "core/windows.h"

#include <QMainWindow>
#include <QPoint>

namespace core {

Windows& windows() {
    static Windows table;
    return table;
}

QPoint work_area_origin() {
    const Windows& w = windows();
    QMainWindow* main = w.main_window ? w.main_window() : nullptr;
    if (!main) return QPoint(0, 0);
    if (QWidget* area = main->centralWidget()) return area->mapToGlobal(QPoint(0, 0));
    return main->geometry().topLeft();
}

}  // namespace core
