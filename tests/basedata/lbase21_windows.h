#pragma once

// Taking down the foodstuff screen after a test that opened it: the open
// screen closed, its windows deleted (closed windows are deleted by an event
// loop, which a test does not run) and its opener out of the registry.

#include <QApplication>
#include <QWidget>

#include "basedata/ui/lbase21.h"
#include "core/screens.h"

namespace lbase21test {

inline void close_screens() {
    if (auto* f = basedata::ui::current_lbase21()) {
        f->close_screen();
        QApplication::processEvents();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<basedata::ui::lbase21*>(w)) delete w;
    core::unregister_screen(core::screen::lbase21);
}

}  // namespace lbase21test
