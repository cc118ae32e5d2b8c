/*
 * Puts one replaceable check in front of pwrite, ftruncate, fsync, fdatasync and rename. Each
 * wrapper asks refused() once, before its first system call; a refusal comes back as -1 with the
 * hook's value in errno, so callers handle it just like a failure of the system itself.
 */
#include "xbase/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace xbase::io {

namespace {

// Never destroyed: tables closed by static destructors at exit still write.
Hook& hook() {
    static Hook* h = new Hook;
    return *h;
}

// 0 when the call may go ahead; otherwise errno is set and -1 returned by the caller.
bool refused(Op op, int fd) {
    Hook& h = hook();
    if (!h) return false;
    int e = h(op, fd);
    if (e == 0) return false;
    errno = e;
    return true;
}

}  // namespace

void set_hook(Hook h) { hook() = std::move(h); }

int pwrite_all(int fd, const void* data, std::size_t n, off_t offset) {
    if (refused(Op::write, fd)) return -1;
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        // A short write goes on where it stopped: with 100 bytes for offset 500 and 60 written,
        // the next call sends 40 bytes to offset 560.
        ssize_t r = ::pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Progress of zero bytes is reported as a full disk, because trying again could loop
        // forever.
        if (r == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

int truncate(int fd, off_t length) {
    if (refused(Op::truncate, fd)) return -1;
    for (;;) {
        if (::ftruncate(fd, length) == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

int sync(int fd) {
    if (refused(Op::sync, fd)) return -1;
    return ::fsync(fd);
}

int datasync(int fd) {
    if (refused(Op::sync, fd)) return -1;
    return ::fdatasync(fd);
}

int rename(const char* from, const char* to) {
    if (refused(Op::rename, -1)) return -1;
    return std::rename(from, to);
}

}  // namespace xbase::io
