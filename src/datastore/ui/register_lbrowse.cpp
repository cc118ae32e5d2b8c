/*
 * Registers a screen opener that passes its first argument, read as text, to open_lbrowse.
 */
#include "core/screens.h"
#include "datastore/browse.h"
#include "datastore/ui/lbrowse.h"

namespace datastore {

void register_lbrowse_screen() {
    core::register_screen(core::screen::lbrowse, [](const core::ScreenArgs& with) {
        open_lbrowse(core::text_arg(with, 0));
    });
}

}  // namespace datastore
