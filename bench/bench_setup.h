#pragma once

#include <filesystem>

namespace bench {

// A full set-up run in mode 2 on a base folder of 3,000 foodstuffs and 2,000
// dishes and a work folder of a 180-day term, beside a copy of the same
// files with the copies synced (the set-up syncs what it writes); prints both
// times and their ratio, and the unsynced copy for scale.
void run_setup_bench(const std::filesystem::path& dir);

}  // namespace bench
