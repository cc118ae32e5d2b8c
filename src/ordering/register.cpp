#include "ordering/register.h"

#include "core/screens.h"
#include "ordering/ui/menu21.h"
#include "ordering/ui/menu211.h"

namespace ordering {

void register_screens() {
    core::register_screen(core::screen::menu21,
                          [](const core::ScreenArgs& with) { ui::open_menu21(with); });
    core::register_screen(core::screen::menu211,
                          [](const core::ScreenArgs& with) { ui::open_menu211(with); });
}

}  // namespace ordering
