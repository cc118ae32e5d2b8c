#pragma once

#include <filesystem>

namespace bench {

// A full set-up run in mode 2 on a base folder of 3,000 foodstuffs and 2,000
// dishes and a work folder of a 180-day term, beside a plain copy of the
// same files; prints both times and their ratio.
void run_setup_bench(const std::filesystem::path& dir);

}  // namespace bench
