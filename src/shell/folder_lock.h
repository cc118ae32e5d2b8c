#pragma once

// Proof that this copy of the program owns its program folder: a write lock
// on one byte of the file morva95.lck there, taken before the second-copy
// probe and held until the program ends. Two copies started at the same
// instant cannot both hold it, where an exclusive open that is closed again
// at once leaves a gap between the probe and the run.
//
// The lock is an fcntl byte-range lock, which network file systems honour
// and which the system drops when the holding process ends, however it
// ends; no stale marker is ever left behind. It is taken on the open file
// description where the system offers that, so that it belongs to this
// object and not to every descriptor of the process.

#include <filesystem>
#include <memory>

namespace shell {

class FolderLock {
public:
    // The lock of `folder` (the file is made when missing). Raises
    // xbase::Error 1705 (file in use) when another holder has it, 102
    // (cannot create) when the lock file cannot be opened and 1002 when the
    // system refuses the lock for another reason. On a file system without
    // record locks the lock is taken as held: nothing there can tell two
    // copies apart.
    static std::unique_ptr<FolderLock> acquire(const std::filesystem::path& folder);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static constexpr const char* file_name = "morva95.lck";

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace shell
