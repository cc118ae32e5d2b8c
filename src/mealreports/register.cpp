/*
 * Binds the report screens' ids to the functions that open them, so that callers elsewhere reach a
 * report through the core registry alone. Each handler unpacks its positional arguments and passes
 * them to the opener. Nothing is opened here; a handler runs only when its screen is asked for.
 */
#include "mealreports/register.h"

#include "core/screens.h"
#include "mealreports/daily_log.h"
#include "mealreports/food_list.h"
#include "mealreports/ui/mprint.h"
#include "mealreports/ui/report2.h"
#include "mealreports/ui/report3.h"
#include "mealreports/ui/report33.h"

namespace mealreports {

void register_screens() {
    // report2 and report23 share one opener; only the flag differs, false here and true for the
    // twin.
    core::register_screen(core::screen::report2, [](const core::ScreenArgs& with) {
        ui::open_report2(core::text_arg(with, 0), false);
    });
    core::register_screen(core::screen::report23, [](const core::ScreenArgs& with) {
        ui::open_report2(core::text_arg(with, 0), true);
    });
    // The argument list goes through whole here, so open_mprint does its own unpacking.
    core::register_screen(core::screen::mprint,
                          [](const core::ScreenArgs& with) { ui::open_mprint(with); });
    // The food list and the recipe cards do their whole job as they open.
    core::register_screen(core::screen::report1, [](const core::ScreenArgs& with) {
        report1(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    core::register_screen(core::screen::report3, [](const core::ScreenArgs& with) {
        ui::open_report3(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    core::register_screen(core::screen::report33, [](const core::ScreenArgs& with) {
        ui::open_report33(core::text_arg(with, 0), core::text_arg(with, 1));
    });
    register_daily_log_rerunner();
}

}  // namespace mealreports
