#pragma once

#include <filesystem>

namespace bench {

// A print job of 1,000 rows from the hand-off writer to a finished PDF,
// beside the same pages (text, lines, fonts, page breaks) drawn by hand
// through QPainter alone; prints both times, their ratio and both page counts.
void run_print_bench(const std::filesystem::path& dir);

}  // namespace bench
