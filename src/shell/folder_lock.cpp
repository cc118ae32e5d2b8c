/*
 * Takes a write lock on the first byte of a file in the folder and ties it to an object that owns
 * the descriptor. lock_byte reports a refusal as an errno, which acquire sorts into a lock that
 * counts as held, a file in use, or an I/O error.
 */
#include "shell/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "xbase/error.h"
#include "xbase/table.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// 0: taken; otherwise the errno of the refusal.
int lock_byte(int fd) {
    // Zeroed as a whole because a descriptor lock requires l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    for (;;) {
#ifdef F_OFD_SETLK
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EINVAL) return errno;
            // A kernel or file system without descriptor locks: a process lock.
#endif
        if (fcntl(fd, F_SETLK, &fl) == 0) return 0;
        if (errno == EINTR) continue;
        return errno;
    }
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::acquire(const fs::path& folder) {
    const fs::path path = xbase::find_nocase(folder, file_name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw xbase::Error(xbase::errc::file_create,
                           "Cannot create file " + path.string() + ": " + std::strerror(errno));
    // The errno is carried as a value, since the close below may overwrite the global one before
    // the message is built.
    const int refused = lock_byte(fd);
    if (refused == 0 || refused == ENOLCK || refused == EOPNOTSUPP)
        return std::unique_ptr<FolderLock>(new FolderLock(fd));
    ::close(fd);
    // POSIX lets a system report a conflicting lock with either code.
    if (refused == EAGAIN || refused == EACCES)
        throw xbase::Error(xbase::errc::file_in_use, "File is in use: " + path.string());
    throw xbase::Error(xbase::errc::file_io,
                       "Cannot lock " + path.string() + ": " + std::strerror(refused));
}

FolderLock::~FolderLock() {
    // Closing the descriptor drops the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace shell
