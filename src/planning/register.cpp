/*
 * Tells the screen registry how to open three planning screens, then registers the reruns for
 * closings, plan saves and stock rolls.
 */
#include "planning/register.h"

#include "core/screens.h"
#include "planning/costsheet_closing.h"
#include "planning/dayplan.h"
#include "planning/stock_window.h"
#include "planning/ui/menu11.h"
#include "planning/ui/menu12.h"
#include "planning/ui/menu31.h"

namespace planning {

void register_screens() {
    // Arguments go by position: PlanMaker::close_button passes the caption as 0 and the menu code
    // as 1, so both places must keep the same order.
    core::register_screen(core::screen::menu12, [](const core::ScreenArgs& with) {
        ui::open_menu12(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    core::register_screen(core::screen::menu11, [](const core::ScreenArgs& with) {
        ui::open_menu11(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    core::register_screen(core::screen::menu31, [](const core::ScreenArgs& with) {
        ui::open_menu31(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    // The operations of these screens that the next login finishes.
    register_closing_rerunner();
    register_plan_save_rerunner();
    register_stock_roll_rerunner();
}

}  // namespace planning
