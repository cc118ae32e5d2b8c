#pragma once

// Every call by which the table store changes a file on disk goes through
// here: writes, truncations, syncs and renames. Reads do not, because a read
// cannot leave a file half changed. A test may install a hook that sees each
// call before it happens and may make it fail (a full disk) or end the
// process there (a crash), so that every point of an operation can be tried.

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace xbase::io {

enum class Op { write, truncate, sync, rename };

// Returns 0 to let the call go ahead, or an errno value (ENOSPC, EIO) to make
// it fail with that error without touching the file. fd is -1 for a rename.
using Hook = std::function<int(Op op, int fd)>;
// Replaces the hook of the process (an empty one removes it).
void set_hook(Hook hook);

// The POSIX calls, retried on EINTR. pwrite_all writes all n bytes or fails;
// all return -1 with errno set on failure.
int pwrite_all(int fd, const void* data, std::size_t n, off_t offset);
int truncate(int fd, off_t length);
int sync(int fd);      // fsync
int datasync(int fd);  // fdatasync
int rename(const char* from, const char* to);

}  // namespace xbase::io
