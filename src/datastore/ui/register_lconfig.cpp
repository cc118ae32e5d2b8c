/*
 * Registers a screen opener that ignores the arguments it gets and calls open_lconfig.
 */
#include "core/screens.h"
#include "datastore/config_screen.h"
#include "datastore/ui/lconfig.h"

namespace datastore {

void register_lconfig_screen() {
    core::register_screen(core::screen::lconfig, [](const core::ScreenArgs&) { open_lconfig(); });
}

}  // namespace datastore
