#pragma once

namespace orderdocs {

// Registers the screens of the order documents in the core screen registry:
// the order print screen.
void register_screens();

}  // namespace orderdocs
