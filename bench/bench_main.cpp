/*
 * Reads the command line and runs the chosen benchmarks one after another. The special modes named
 * by the second argument return before any folder is made. Otherwise the built-in parts run first
 * and the registered ones follow, all given a place under one temporary folder that is deleted at
 * the end. Two helpers stand beside this: one pushes files to disk, the other measures the memory
 * peak of a piece of work.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_common.h"
#include "bench_print.h"
#include "bench_registry.h"
#include "bench_setup.h"
#include "bench_startup.h"

namespace bench {

void sync_files(std::initializer_list<std::filesystem::path> files) {
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;  // a file the table does not have (no index)
        ::fsync(fd);
        ::close(fd);
    }
}

// A process's peak never falls, so the work runs in a forked child and leaves the caller's own
// peak alone. The result is the usage wait4 reports for that child, in KiB on Linux.
long child_peak_kib(const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
        work();
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        // _exit skips static destructors and does not flush the stdio buffers copied from the
        // parent, whose text would otherwise appear twice.
        _exit(static_cast<int>(std::min<long>(ru.ru_maxrss / 1024, 250)));  // MiB, capped
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    return ru.ru_maxrss;
}

}  // namespace bench

int main(int argc, char** argv) {
    int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (argc > 5 && (std::string(argv[2]) == "seek-calls" || std::string(argv[2]) == "scan-calls"))
        return bench::run_seek_calls(argv[3], rows, std::atoi(argv[4]), std::atoi(argv[5]),
                                     std::string(argv[2]) == "scan-calls");
    if (argc > 4 && std::string(argv[2]) == "browse-peak")
        return bench::run_browse_peak(argv[3], argv[4]);
    // atoi gives 0 for text, so --help in first place ends here too, with exit code 0 instead of
    // 2.
    if (rows <= 0) {
        std::printf("usage: benchmarks [ROWS [tables|index|setup|print|startup|NAME]]\n"
                    "ROWS is the size of the table benchmarks (1000000 when left out); the\n"
                    "registered benchmarks (NAME):");
        for (const auto& b : bench::registered_benches()) std::printf(" %s", b.name.c_str());
        std::printf("\n");
        return argc > 1 && std::string(argv[1]) != "--help" ? 2 : 0;
    }
    // The process id keeps two runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("morva-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::printf("rows: %d   folder: temporary\n", rows);
    // A second argument runs one part alone: "tables", "index", "setup", "print", "startup"
    // or the name of a registered benchmark.
    std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "tables") bench::run_tables(dir, rows);
    if (only.empty() || only == "index") bench::run_index(dir, rows);
    if (only.empty() || only == "setup") bench::run_setup_bench(dir / "setup");
    if (only.empty() || only == "print") bench::run_print_bench(dir / "print");
    if (only.empty() || only == "startup") bench::run_startup(dir / "startup");
    for (const auto& b : bench::registered_benches())
        if (only.empty() || only == b.name) {
            std::filesystem::create_directories(dir / b.name);
            b.run(dir / b.name);
            std::filesystem::remove_all(dir / b.name);
        }
    std::filesystem::remove_all(dir);
    return 0;
}
