/*
 * Binds three screen codes to small callbacks that unpack positional arguments and open the
 * matching window: lbase11 and lbase21 take one text, lbase51 a number cut to int and then a text.
 */
#include "basedata/register.h"

#include "basedata/ui/lbase11.h"
#include "basedata/ui/lbase21.h"
#include "basedata/ui/lbase51.h"
#include "core/screens.h"

namespace basedata {

void register_screens() {
    core::register_screen(core::screen::lbase11, [](const core::ScreenArgs& with) {
        ui::open_lbase11(core::text_arg(with, 0));
    });
    core::register_screen(core::screen::lbase21, [](const core::ScreenArgs& with) {
        ui::open_lbase21(core::text_arg(with, 0));
    });
    core::register_screen(core::screen::lbase51, [](const core::ScreenArgs& with) {
        ui::open_lbase51(static_cast<int>(core::number_arg(with, 0)), core::text_arg(with, 1));
    });
}

}  // namespace basedata
