#include "launcher/register.h"

#include "core/screens.h"
#include "launcher/grid_edit.h"
#include "launcher/ui/menulist.h"

namespace launcher {

void register_screens() {
    core::register_screen(core::screen::menulist, [](const core::ScreenArgs& with) {
        ui::open_menulist(core::text_arg(with, 0));
    });
    // The week grid's plan edits that the next login finishes.
    register_grid_edit_rerunner();
}

}  // namespace launcher
