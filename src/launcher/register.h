#pragma once

// The launcher's screens in the screen registry.

namespace launcher {

// Registers the week launcher (core::screen::menulist, WITH the menu code)
// and the journal's re-runner of its plan edits (core/journal.h).
// Called once at start-up, before the menus are built.
void register_screens();

}  // namespace launcher
