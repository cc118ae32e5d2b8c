#include "ordering/register.h"

#include "core/screens.h"
#include "ordering/ui/menu21.h"

namespace ordering {

void register_screens() {
    core::register_screen(core::screen::menu21,
                          [](const core::ScreenArgs& with) { ui::open_menu21(with); });
    // The toolbar's supplier finder: the same screen as the directory.
    core::register_screen(core::screen::menu21_directory,
                          [](const core::ScreenArgs& with) { ui::open_menu21(with); });
}

}  // namespace ordering
