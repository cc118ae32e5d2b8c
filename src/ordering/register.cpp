#include "ordering/register.h"

#include "core/screens.h"
#include "ordering/period.h"
#include "ordering/posting.h"
#include "ordering/ui/menu21.h"
#include "ordering/ui/menu211.h"
#include "ordering/ui/posddd.h"
#include "ordering/ui/pricelist.h"

namespace ordering {

void register_screens() {
    core::register_screen(core::screen::menu21,
                          [](const core::ScreenArgs& with) { ui::open_menu21(with); });
    // The toolbar's supplier finder: the same screen as the directory.
    core::register_screen(core::screen::menu21_directory,
                          [](const core::ScreenArgs& with) { ui::open_menu21(with); });
    // The postal-code picker: the directory's postal boxes and the main
    // menu's look-up enable from it.
    core::register_screen(core::screen::posddd,
                          [](const core::ScreenArgs&) { ui::open_posddd(); });
    core::register_screen(core::screen::pricelist,
                          [](const core::ScreenArgs& with) { open_pricelist(with); });
    // The operations of the allocation screen that the next login finishes.
    register_build_rerunner();
    register_close_rerunner();
    core::register_screen(core::screen::menu211,
                          [](const core::ScreenArgs& with) { ui::open_menu211(with); });
}

}  // namespace ordering
