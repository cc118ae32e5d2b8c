/*
 * Makes the core screen registry open the HACCP screen through ui::open_haccp.
 */
#include "haccp/register.h"

#include "core/screens.h"
#include "haccp/ui/haccp.h"

namespace haccp {

void register_screens() {
    core::register_screen(core::screen::haccp, [](const core::ScreenArgs&) { ui::open_haccp(); });
}

}  // namespace haccp
