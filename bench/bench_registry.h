#pragma once

// Benchmarks of the subsystems register themselves by name; `benchmarks`
// runs them after the table, index, set-up, print and start-up figures, or
// one alone when its name is the second argument.
//
//     namespace { const bool added = bench::add_bench("launcher", run_launcher_bench); }
//
// Each gets a scratch folder of its own, removed afterwards. A benchmark that
// builds widgets calls bench::widgets() first (one QApplication, offscreen
// unless a display was chosen).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using BenchFunction = std::function<void(const std::filesystem::path& scratch)>;

struct NamedBench {
    std::string name;
    BenchFunction run;
};

std::vector<NamedBench>& registered_benches();
bool add_bench(std::string name, BenchFunction run);
void widgets();

}  // namespace bench
