/*
 * Wires both transfer screens into the core registry; sfdtin34's own call also adds the carry-over
 * re-runner, and the ledger steps' re-runners follow.
 */
#include "transfer/register.h"

#include "core/screens.h"
#include "transfer/ledger_rebuild.h"
#include "transfer/ui/sfdtin32.h"
#include "transfer/ui/sfdtin34.h"

namespace transfer {

void register_screens() {
    core::register_screen(core::screen::sfdtin32,
                          [](const core::ScreenArgs&) { ui::open_sfdtin32(); });
    ui::register_sfdtin34();
    register_ledger_rerunners();
}

}  // namespace transfer
