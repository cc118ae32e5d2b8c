/*
 * Measures how long the morva95 program takes to start and exit, beside a bare Qt window run the
 * same way, and prints the medians and their ratio. Each run is a child process with its output
 * discarded, timed from spawn to exit, and a failed run is reported as -1. The comparison is made
 * on an X server started for the purpose, when one comes up, and then on Qt's offscreen platform.
 * The X server and its window manager belong to one object, whose destructor ends both.
 */
#include "bench_startup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {

// The environment with extra entries put in (replacing those of the same name).
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    // The extra entries go in first, then the inherited ones whose name is not among them. The
    // name is compared with its "=" included, so an extra "DISPLAY=:1" replaces "DISPLAY=:0" but
    // leaves "DISPLAYS=x" alone.
    std::vector<std::string> env_text(extra);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extra) replaced |= x.starts_with(name);
        if (!replaced) env_text.push_back(entry);
    }
    return env_text;
}

// Starts `program` with `args`, extra environment entries and its standard
// output and error to /dev/null; 0 when it could not be started.
pid_t start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& extra) {
    std::vector<std::string> env_text = environment_with(extra);
    // The pointers refer into the strings of env_text, which must stay alive and unchanged until
    // the spawn call returns. The same holds for argv and arg_text below.
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_text{program};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Wall time of one run of `program` with extra environment entries; -1 when
// it failed.
double run_once(const std::string& program, const std::vector<std::string>& extra) {
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = start(program, {}, extra);
    if (pid == 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    // Death by a signal counts as a failure, just as a non-zero exit code does.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // With "/bin:/usr/bin" the first pass takes 0 to 4 and the second 5 to 13; the position then
    // becomes 14, past the size, and the loop ends. Empty entries are skipped.
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / program;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// An X server of the benchmark's own (Xvfb on the first free display) with
// a window manager when one is installed; gone when this goes.
class XServer {
public:
    XServer() {
        if (!on_path("Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        // Xvfb writes the display it took to the descriptor it is given.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The child keeps only the write end, which it inherits under the same number that is
        // passed to it as text after -displayfd.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // MORVA_BENCH_DISPLAY (":1", say) names the display to take; otherwise
        // the server takes the first free one.
        const char* wanted = std::getenv("MORVA_BENCH_DISPLAY");
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                         "0",    "1600x1000x24", "-nolisten", "tcp"};
        // The display goes right after the program name, ahead of the options.
        if (wanted && *wanted) args.insert(args.begin() + 1, wanted);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            server_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char buf[16] = {};
        std::size_t got = 0;
        // The parent has closed its own write end by now, so a server that exits without reporting
        // gives end of file here instead of blocking the read for good. The last byte of the
        // buffer is never filled, which keeps the text terminated for atoi.
        while (server_ != 0 && got < sizeof buf - 1) {
            const ssize_t n = ::read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n <= 0 || std::memchr(buf, '\n', got + static_cast<std::size_t>(n))) {
                got += n > 0 ? static_cast<std::size_t>(n) : 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(fds[0]);
        if (got == 0 || !std::isdigit(static_cast<unsigned char>(buf[0]))) {
            stop();
            return;
        }
        // atoi stops at the newline, so "99\n" becomes ":99". A non-empty display_ is what up()
        // takes as success.
        display_ = std::string(":").append(std::to_string(std::atoi(buf)));
        for (const char* wm : {"openbox", "xfwm4", "metacity", "twm"}) {
            if (!on_path(wm)) continue;
            manager_ = start(wm, {}, {"DISPLAY=" + display_});
            if (manager_ != 0) {
                manager_name_ = wm;
                // Time to take the screen before the first window comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            }
            // Only the first manager found on the path is tried, even if it fails to start.
            break;
        }
    }
    ~XServer() { stop(); }
    // A copy would hold the same process ids and stop them a second time.
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool up() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& manager() const { return manager_name_; }

private:
    // The manager goes before the server it is connected to. Each id is cleared once its process
    // is reaped, so the destructor can call this again after a failed construction.
    void stop() {
        for (pid_t* p : {&manager_, &server_}) {
            if (*p == 0) continue;
            ::kill(*p, SIGTERM);
            waitpid(*p, nullptr, 0);
            *p = 0;
        }
    }
    pid_t server_ = 0, manager_ = 0;
    std::string display_, manager_name_;
};

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3. The vector is
// taken by value, so sorting leaves the caller's order alone.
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
    const std::vector<std::string> program_env = {"MORVA_HOME=" + home.string(),
                                                  "MORVA_EXIT_AT_LOGIN=1",
                                                  "MORVA_DIALOG_SCRIPT=" + answers.string()};
    const std::string morva = MORVA_BENCH_MORVA95;
    const std::string bare = MORVA_BENCH_BARE_WINDOW;
    // Both on one platform: a real X server where one can be had, and the
    // offscreen platform, each labelled.
    auto measure = [&](const std::vector<std::string>& platform, const std::string& label) {
        std::vector<std::string> env = program_env;
        env.insert(env.end(), platform.begin(), platform.end());
        // This first run is not counted; it lets the program set up its home folder, so that the
        // timed runs all find it already there.
        if (run_once(morva, env) < 0) {
            std::printf("startup (%s): morva95 could not be prepared in %s\n", label.c_str(),
                        home.c_str());
            return;
        }
        std::vector<double> program, window;
        // The two programs take turns, so a slow change in the machine's load falls on both.
        for (int i = 0; i < runs; ++i) {
            const double a = run_once(morva, env);
            const double b = run_once(bare, platform);
            if (a < 0 || b < 0) {
                std::printf("startup (%s): a run failed\n", label.c_str());
                return;
            }
            program.push_back(a);
            window.push_back(b);
        }
        const double m = median(program), w = median(window);
        std::printf(
            "startup to the login form, %s (median of %d): morva95 %.1f ms, bare Qt "
            "window %.1f ms, ratio %.2fx\n",
            label.c_str(), runs, m, w, m / w);
        std::fflush(stdout);
    };
    {
        // The block ends the server and its manager before the offscreen runs begin.
        XServer x;
        if (x.up())
            measure(
                {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display()},
                x.manager().empty() ? "Xvfb without a window manager" : "Xvfb with " + x.manager());
        else
            std::printf("startup: no X server (Xvfb missing or not started); offscreen only\n");
    }
    measure({"QT_QPA_PLATFORM=offscreen"}, "offscreen");
}

}  // namespace bench
