/*
 * Ties the menu213 screen id to a callback that hands the opening arguments on to the form.
 */
#include "orderdocs/register.h"

#include "core/screens.h"
#include "orderdocs/ui/menu213.h"

namespace orderdocs {

void register_screens() {
    core::register_screen(core::screen::menu213,
                          [](const core::ScreenArgs& with) { ui::open_menu213(with); });
}

}  // namespace orderdocs
