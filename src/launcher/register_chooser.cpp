/*
 * Registers open_chooser under the llist screen code; arguments passed to the screen are ignored.
 */
#include "core/screens.h"
#include "launcher/chooser.h"
#include "launcher/ui/llist.h"

namespace launcher {

void register_chooser() {
    core::register_screen(core::screen::llist, [](const core::ScreenArgs&) { open_chooser(); });
}

}  // namespace launcher
