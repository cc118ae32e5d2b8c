#pragma once

namespace ordering {

// Registers the screens of the ordering subsystem in the core screen
// registry: the order allocation screen and the directory, the order sheet
// editor, the market price survey and the postal-code picker.
void register_screens();

}  // namespace ordering
