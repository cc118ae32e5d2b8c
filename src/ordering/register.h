#pragma once

namespace ordering {

// Registers the screens of the ordering subsystem in the core screen
// registry: the order allocation screen.
void register_screens();

}  // namespace ordering
