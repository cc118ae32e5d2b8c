#pragma once

// Where the pages of an index live: its file (writes through the file seam,
// so that tests can fail them) or an image in memory.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "xbase/cdx_page.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace xbase::cdxfile {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Where the pages live: a file, or an image in memory.

class Store {
public:
    ~Store() {
        unmap();
        if (fd_ >= 0) ::close(fd_);
    }
    // Reads come from a map of the file from now on (exclusive use: no other
    // process changes the file, and this one writes through the same cache).
    void map_reads() { mapped_ = !memory_ && fd_ >= 0; }
    void open_file(const fs::path& path, bool writable) {
        fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT)
                throw Error(errc::file_missing, "index file not found: " + path.string());
            throw Error(errc::file_io, "cannot open index file: " + path.string());
        }
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) throw Error(errc::file_io, "cannot read index file: " + path.string());
        size_ = static_cast<std::uint64_t>(end);
        writable_ = writable;
    }
    void open_memory(std::string bytes) {
        mem_ = std::move(bytes);
        memory_ = true;
        size_ = mem_.size();
    }
    std::uint64_t size() const { return size_; }
    bool writable() const { return writable_; }
    // Another writer may have grown the file.
    void refresh_size() { size_ = std::max(size_, disk_size()); }

    void read(std::uint64_t off, char* buf, std::size_t n) const {
        if (off > size_ || n > size_ - off) damaged("offset outside the file");
        if (memory_) {
            std::memcpy(buf, mem_.data() + off, n);
            return;
        }
        if (mapped_ && (off + n <= map_len_ || remap())) {
            std::memcpy(buf, map_ + off, n);
            return;
        }
        while (n > 0) {
            ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(off));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw Error(errc::file_io, "index file read failed");
            buf += got;
            off += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
    }
    void write(std::uint64_t off, const char* buf, std::size_t n) {
        if (!writable_) throw Error(errc::file_io, "index file is open read-only");
        if (io::pwrite_all(fd_, buf, n, static_cast<off_t>(off)) != 0)
            throw Error(errc::file_io,
                        std::string("index file write failed: ") + std::strerror(errno));
        size_ = std::max(size_, off + n);
    }
    void sync() {
        if (fd_ >= 0 && io::datasync(fd_) != 0)
            throw Error(errc::file_io,
                        std::string("index file sync failed: ") + std::strerror(errno));
    }
    // Cuts the file back to a size it had (after a failed write that grew it).
    bool truncate(std::uint64_t n) {
        unmap();  // no page of the map may lie past the end
        if (memory_ || io::truncate(fd_, static_cast<off_t>(n)) != 0) return false;
        size_ = n;
        return true;
    }
    // The size on disk now, as another writer may have left it.
    std::uint64_t disk_size() const {
        if (memory_) return size_;
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) throw Error(errc::file_io, "cannot read index file");
        return static_cast<std::uint64_t>(end);
    }

private:
    // Maps the file as it is now; false when that fails (reads then go on
    // through pread).
    bool remap() const {
        unmap();
        if (size_ == 0) return false;
        void* m = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_SHARED, fd_, 0);
        if (m == MAP_FAILED) return false;
        ::madvise(m, static_cast<std::size_t>(size_), MADV_RANDOM);
        map_ = static_cast<const char*>(m);
        map_len_ = static_cast<std::size_t>(size_);
        return true;
    }
    void unmap() const {
        if (map_) ::munmap(const_cast<char*>(map_), map_len_);
        map_ = nullptr;
        map_len_ = 0;
    }
    bool mapped_ = false;
    mutable const char* map_ = nullptr;
    mutable std::size_t map_len_ = 0;
    int fd_ = -1;
    bool memory_ = false;
    bool writable_ = false;
    std::string mem_;
    std::uint64_t size_ = 0;
};

}  // namespace xbase::cdxfile
