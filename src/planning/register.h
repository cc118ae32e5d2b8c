#pragma once

// The planning screens in the screen registry.

namespace planning {

// Registers the stock in/out window (core::screen::menu31, WITH its caption
// and menu code), the daily cost sheet (core::screen::menu12) and the
// meal-plan maker (core::screen::menu11), each WITH a caption and a menu
// code, and the journal's re-runners of their closings (core/journal.h).
// Called once at start-up, before the menus are built.
void register_screens();

}  // namespace planning
