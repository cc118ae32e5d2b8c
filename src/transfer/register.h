#pragma once

namespace transfer {

// Registers the journal-data transfer screen's opener with the core screen
// registry, and the re-runners of the import's ledger steps with the journal.
void register_screens();

}  // namespace transfer
