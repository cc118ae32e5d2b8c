#pragma once

// Helpers of the table's own files (.dbf, .fpt): byte order, reads and
// writes that raise, the POSIX locks, companion file names and the
// registry of open table files. Private to the xbase layer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace xbase {

class TableFile;

namespace tablefile {

// Lock bytes far beyond any data offset (a table file stays below 2 GB).
// Every open holds a read lock on kLockOpen, an exclusive open a write lock;
// appends take a short write lock on kLockAppend.
inline constexpr off_t kLockOpen = 0x7FFFFFF0;
inline constexpr off_t kLockAppend = 0x7FFFFFF1;

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
inline void put_le32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_le16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_be32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

[[noreturn]] inline void fail(int code, const std::string& what, const fs::path& p) {
    throw Error(code, what + ": " + p.string());
}
[[noreturn]] inline void fail_errno(int code, const std::string& what, const fs::path& p) {
    throw Error(code, what + ": " + p.string() + ": " + std::strerror(errno));
}

inline bool set_lock(int fd, short type, off_t at, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        // A file system without lock support cannot tell us about others.
        if (errno == ENOLCK || errno == EOPNOTSUPP) return true;
        return false;
    }
}

inline std::size_t pread_full(int fd, void* buf, std::size_t n, std::uint64_t off) {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(errc::file_io, std::string("read failed: ") + std::strerror(errno));
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

inline void pwrite_fd(int fd, const void* data, std::size_t n, std::uint64_t off) {
    if (io::pwrite_all(fd, data, n, static_cast<off_t>(off)) != 0)
        throw Error(errc::file_io, std::string("write failed: ") + std::strerror(errno));
}

inline std::uint64_t fd_size(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) throw Error(errc::file_io, "stat failed");
    return static_cast<std::uint64_t>(st.st_size);
}

// Makes the renames in a folder durable. False when the sync failed; a file
// system that cannot sync a folder (EINVAL, ENOTSUP: some network shares)
// has nothing to sync.
inline bool try_fsync_dir(const fs::path& dir) {
    int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    const int rc = io::sync(d);
    const int saved = errno;
    ::close(d);
    errno = saved;
    return rc == 0 || errno == EINVAL || errno == ENOTSUP;
}
// The same, raising file_io when the sync failed.
inline void fsync_dir(const fs::path& dir) {
    if (!try_fsync_dir(dir))
        throw Error(errc::file_io, "Cannot sync the folder " + dir.string() + ": " +
                                       std::strerror(errno));
}
// A rename tried again when it fails (a passing error of a network share).
inline bool rename_retried(const fs::path& from, const fs::path& to) {
    for (int attempt = 0; attempt < 3; ++attempt)
        if (io::rename(from.c_str(), to.c_str()) == 0) return true;
    return false;
}

inline bool is_memo_type(char t, int width) {
    return t == 'M' || t == 'G' || t == 'P' || t == 'W' || (t == 'B' && width == 10);
}

// Companion of a table: same stem, the extension in the table's letter case.
inline fs::path companion_name(const fs::path& dbf, std::string_view ext) {
    std::string e(ext);
    std::string dext = dbf.extension().string();
    bool upper = !dext.empty() && std::all_of(dext.begin() + 1, dext.end(), [](char c) {
        return !(c >= 'a' && c <= 'z');
    }) && std::any_of(dext.begin(), dext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    for (char& c : e)
        c = upper ? char(std::toupper(static_cast<unsigned char>(c)))
                  : char(std::tolower(static_cast<unsigned char>(c)));
    fs::path p = dbf;
    p.replace_extension(e);
    return p;
}

inline fs::path find_companion(const fs::path& dbf, std::string_view ext) {
    fs::path want = companion_name(dbf, ext);
    fs::path found = find_nocase(dbf.parent_path(), want.filename().string());
    return found;
}

struct Registry {
    std::recursive_mutex mu;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<TableFile>> files;
};
// Never destroyed: table files closed by static destructors at exit (the
// global work areas, made before any table was opened) still reach it.
inline Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

inline void header_date(unsigned char* p) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = static_cast<unsigned char>((tm.tm_year + 1900) % 100);
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

inline std::string pointer_bytes(const FieldInfo& f, std::uint32_t block) {
    if (f.width == 4) {
        std::string s(4, '\0');
        put_le32(reinterpret_cast<unsigned char*>(s.data()), block);
        return s;
    }
    std::string s(static_cast<std::size_t>(f.width), ' ');
    if (block != 0) {
        std::string digits = std::to_string(block);
        if (digits.size() > s.size()) throw Error(errc::file_io, "memo block out of range");
        s.replace(s.size() - digits.size(), digits.size(), digits);
    }
    return s;
}

inline fs::path with_suffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

}  // namespace tablefile
}  // namespace xbase
