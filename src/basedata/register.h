#pragma once

// The base-data screens in the screen registry.

namespace basedata {

// Registers the dish screen (core::screen::lbase11, WITH its caption), the
// foodstuff screen (core::screen::lbase21, WITH its caption)
// and the head-count screen (core::screen::lbase51, WITH its mode and
// title). Called once at start-up, before the menus are built.
void register_screens();

}  // namespace basedata
