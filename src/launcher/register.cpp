#include "launcher/register.h"

#include "core/screens.h"
#include "launcher/ui/menulist.h"

namespace launcher {

void register_screens() {
    core::register_screen(core::screen::menulist, [](const core::ScreenArgs& with) {
        ui::open_menulist(core::text_arg(with, 0));
    });
}

}  // namespace launcher
