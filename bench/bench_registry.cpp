#include "bench_registry.h"

#include <QApplication>
#include <cstdlib>

namespace bench {

std::vector<NamedBench>& registered_benches() {
    static std::vector<NamedBench> all;
    return all;
}

bool add_bench(std::string name, BenchFunction run) {
    registered_benches().push_back({std::move(name), std::move(run)});
    return true;
}

void widgets() {
    // Never destroyed: widgets of a benchmark may outlive it, and a
    // QApplication torn down among static destructors crashes the exit.
    static QApplication* app = nullptr;
    if (app) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "benchmarks";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
}

}  // namespace bench
