#pragma once

#include <filesystem>

namespace bench {

// Times the start of morva95 in a prepared program folder up to its login
// form (MORVA_EXIT_AT_LOGIN), beside a bare Qt Widgets program that shows one
// empty window on the same platform, and prints both and the ratio: under an
// X server of its own (Xvfb, with a window manager when one is installed)
// and offscreen. The folder is prepared by a first, untimed start (the
// set-up run).
void run_startup(const std::filesystem::path& scratch, int runs = 10);

}  // namespace bench
