#pragma once

namespace transfer {

// Registers the journal-data transfer screen's opener with the core screen
// registry.
void register_screens();

}  // namespace transfer
