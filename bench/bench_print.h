#pragma once

#include <filesystem>

namespace bench {

// A print job of 1,000 rows from the hand-off writer to a finished PDF,
// beside drawing the same rows as plain text with the same font through
// QPainter alone; prints both times and their ratio.
void run_print_bench(const std::filesystem::path& dir);

}  // namespace bench
