#pragma once

// The base-data screens in the screen registry.

namespace basedata {

// Registers the foodstuff screen (core::screen::lbase21, WITH its caption).
// Called once at start-up, before the menus are built.
void register_screens();

}  // namespace basedata
