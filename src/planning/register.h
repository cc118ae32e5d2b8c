#pragma once

// The planning screens in the screen registry.

namespace planning {

// Registers the stock in/out window (core::screen::menu31, WITH its caption
// and menu code). Called once at start-up, before the menus are built.
void register_screens();

}  // namespace planning
