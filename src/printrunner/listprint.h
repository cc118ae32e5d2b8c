#pragma once

// The list prints of the configuration records and of the localised texts:
// every row of lconfig or ldefine handed to the print runner as the jobs
// "prnlc" and "prnld".

#include <filesystem>
#include <string_view>

#include "printrunner/handoff.h"

namespace printrunner {

enum class ListKind { config, define };

// Opens the table (lconfig in order lc, ldefine in order ldefine) from the
// program folder under its alias when it is not open, waits for a free
// hand-off, writes doprint.dbf with the table's fields and every row that is
// not deleted (in that order, whatever filter an open alias carries), writes
// "Title=prnlc;preview;" or "Title=prnld;preview;" and starts the runner.
// Nothing happens without a completed login (`login_marker`, ldata(6), blank).
// False when nothing was handed over.
bool print_list(ListKind kind, std::string_view login_marker, const fs::path& program_folder,
                WaitObserver& observer, const fs::path& runner_folder = {});

}  // namespace printrunner
