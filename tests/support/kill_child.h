#pragma once

// One run of an operation in a child process that is killed (SIGKILL) just
// before its n-th write, truncation, sync or rename through the file seam
// (xbase/file_io.h).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "xbase/file_io.h"

namespace killsweep {

// Runs op in a child. op calls arm() once it has set up what comes before
// the operation; the child is killed before the kill_at-th file change after
// that (never when kill_at is 0). Gives the number of changes the child made
// when it ran to its end, -1 when it was killed, -2 when it failed.
inline long run_child(const std::function<void(const std::function<void()>& arm)>& op,
                      long kill_at) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long calls = 0;
        bool armed = false;
        xbase::io::set_hook([&](xbase::io::Op, int) {
            if (armed && ++calls == kill_at) kill(getpid(), SIGKILL);
            return 0;
        });
        int rc = 0;
        try {
            op([&] { armed = true; });
        } catch (...) {
            rc = 3;
        }
        (void)!write(fds[1], &calls, sizeof calls);
        _exit(rc);
    }
    close(fds[1]);
    long calls = -2;
    const bool got = read(fds[0], &calls, sizeof calls) == sizeof calls;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got) return -2;
    return calls;
}

}  // namespace killsweep
