#include "bench_startup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {

// Wall time of one run of `program` with extra environment entries; -1 when
// it failed.
double run_once(const std::string& program, const std::vector<std::string>& extra) {
    std::vector<std::string> env_text(extra);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extra) replaced |= x.starts_with(name);
        if (!replaced) env_text.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

void run_startup(const fs::path& scratch, int runs) {
    const fs::path home = scratch / "startup-home";
    fs::create_directories(home);
    // Every question (the help offer) answered Cancel.
    const fs::path answers = scratch / "startup-answers.txt";
    std::ofstream(answers) << "cancel\ncancel\ncancel\n";
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                          "MORVA_HOME=" + home.string(), "MORVA_EXIT_AT_LOGIN=1",
                                          "MORVA_DIALOG_SCRIPT=" + answers.string()};
    const std::string morva = MORVA_BENCH_MORVA95;
    const std::string bare = MORVA_BENCH_BARE_WINDOW;
    if (run_once(morva, env) < 0) {
        std::printf("startup: morva95 could not be prepared in %s\n", home.c_str());
        return;
    }
    std::vector<double> program, window;
    for (int i = 0; i < runs; ++i) {
        const double a = run_once(morva, env);
        const double b = run_once(bare, {"QT_QPA_PLATFORM=offscreen"});
        if (a < 0 || b < 0) {
            std::printf("startup: a run failed\n");
            return;
        }
        program.push_back(a);
        window.push_back(b);
    }
    const double m = median(program), w = median(window);
    std::printf(
        "startup to the login form (median of %d): morva95 %.1f ms, bare Qt window %.1f ms, "
        "ratio %.2fx\n",
        runs, m, w, m / w);
}

}  // namespace bench
