#include "xbase/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "xbase/cdx.h"
#include "xbase/codepage.h"

namespace xbase {

namespace {

// Lock bytes far beyond any data offset (a table file stays below 2 GB).
// Every open holds a read lock on kLockOpen, an exclusive open a write lock;
// appends take a short write lock on kLockAppend.
constexpr off_t kLockOpen = 0x7FFFFFF0;
constexpr off_t kLockAppend = 0x7FFFFFF1;

constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::size_t kWindowCount = 4;
constexpr std::size_t kJumpBytes = 1024;  // what a row reached by a jump brings in

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
void put_le32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_le16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put_be32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

[[noreturn]] void fail(int code, const std::string& what, const fs::path& p) {
    throw Error(code, what + ": " + p.string());
}
[[noreturn]] void fail_errno(int code, const std::string& what, const fs::path& p) {
    throw Error(code, what + ": " + p.string() + ": " + std::strerror(errno));
}

bool set_lock(int fd, short type, off_t at, bool wait) {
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

std::size_t pread_full(int fd, void* buf, std::size_t n, std::uint64_t off) {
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

void pwrite_fd(int fd, const void* data, std::size_t n, std::uint64_t off) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(errc::file_io, std::string("write failed: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t fd_size(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) throw Error(errc::file_io, "stat failed");
    return static_cast<std::uint64_t>(st.st_size);
}

void fsync_dir(const fs::path& dir) {
    int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

bool is_memo_type(char t, int width) {
    return t == 'M' || t == 'G' || t == 'P' || t == 'W' || (t == 'B' && width == 10);
}

// Companion of a table: same stem, the extension in the table's letter case.
fs::path companion_name(const fs::path& dbf, std::string_view ext) {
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

fs::path find_companion(const fs::path& dbf, std::string_view ext) {
    fs::path want = companion_name(dbf, ext);
    fs::path found = find_nocase(dbf.parent_path(), want.filename().string());
    return found;
}

struct Registry {
    std::recursive_mutex mu;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<TableFile>> files;
};
Registry& registry() {
    static Registry r;
    return r;
}

void header_date(unsigned char* p) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = static_cast<unsigned char>((tm.tm_year + 1900) % 100);
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

std::string pointer_bytes(const FieldInfo& f, std::uint32_t block) {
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

}  // namespace

// ---------------------------------------------------------------- MemoFile

MemoFile::MemoFile(const fs::path& path, bool writable) : path_(path), writable_(writable) {
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable_ = false;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) fail_errno(errc::memo_missing, "memo file cannot be opened", path);
    unsigned char h[8];
    try {
        if (pread_full(fd_, h, 8, 0) < 8 || fd_size(fd_) < 512)
            fail(errc::damaged, "memo file header is short", path);
        block_size_ = std::uint32_t(h[6]) << 8 | h[7];
        if (block_size_ == 0) fail(errc::damaged, "memo file has block size 0", path);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

MemoFile::~MemoFile() {
    if (fd_ >= 0) ::close(fd_);
}

void MemoFile::create(const fs::path& path, std::uint32_t block_size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail_errno(errc::file_create, "memo file cannot be created", path);
    unsigned char h[512] = {};
    put_be32(h, (512 + block_size - 1) / block_size);
    h[6] = static_cast<unsigned char>(block_size >> 8);
    h[7] = static_cast<unsigned char>(block_size);
    try {
        pwrite_fd(fd, h, sizeof h, 0);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::uint64_t MemoFile::file_size() { return fd_size(fd_); }

std::string MemoFile::read(std::uint32_t block, std::uint32_t* type) {
    if (type) *type = 1;
    if (block == 0) return {};
    std::uint64_t off = std::uint64_t(block) * block_size_;
    std::uint64_t size = file_size();
    if (off < 512 || off + 8 > size) fail(errc::damaged, "memo pointer past the end", path_);
    unsigned char h[8];
    if (pread_full(fd_, h, 8, off) < 8) fail(errc::damaged, "memo block is short", path_);
    std::uint32_t len = be32(h + 4);
    if (len > size - off - 8) fail(errc::damaged, "memo longer than its file", path_);
    if (type) *type = be32(h);
    std::string data(len, '\0');
    if (pread_full(fd_, data.data(), len, off + 8) < len)
        fail(errc::damaged, "memo block is short", path_);
    return data;
}

std::uint32_t MemoFile::write(std::uint32_t old_block, std::uint32_t type, std::string_view data) {
    if (!writable_) fail(errc::read_only, "memo file is read-only", path_);
    if (data.empty()) return 0;
    if (data.size() > 0xFFFFFFF0u) throw Error(errc::file_io, "memo too long");
    const std::uint64_t bs = block_size_;
    const std::uint64_t need = (8 + data.size() + bs - 1) / bs;
    std::uint64_t size = file_size();
    unsigned char h[8];
    put_be32(h, type);
    put_be32(h + 4, static_cast<std::uint32_t>(data.size()));
    if (old_block != 0) {
        // The old contents' blocks are reused when the new contents fit them.
        std::uint64_t off = std::uint64_t(old_block) * bs;
        unsigned char oh[8];
        if (off >= 512 && off + 8 <= size && pread_full(fd_, oh, 8, off) == 8) {
            std::uint64_t old_len = be32(oh + 4);
            if (old_len <= size - off - 8 && need <= (8 + old_len + bs - 1) / bs) {
                pwrite_fd(fd_, h, 8, off);
                pwrite_fd(fd_, data.data(), data.size(), off + 8);
                return old_block;
            }
        }
    }
    // Append at the end of the file, whatever the header's next-free pointer
    // claims: a pointer short of the end must never overwrite stored memos.
    std::uint64_t at = std::max<std::uint64_t>((size + bs - 1) / bs, (512 + bs - 1) / bs);
    if (at + need > 0xFFFFFFFFull)
        throw Error(errc::file_io, "memo file is full: " + path_.string());
    std::string block(static_cast<std::size_t>(need * bs), '\0');
    std::memcpy(block.data(), h, 8);
    std::memcpy(block.data() + 8, data.data(), data.size());
    pwrite_fd(fd_, block.data(), block.size(), at * bs);
    unsigned char nf[4];
    put_be32(nf, static_cast<std::uint32_t>(at + need));
    pwrite_fd(fd_, nf, 4, 0);
    return static_cast<std::uint32_t>(at);
}

bool MemoFile::fully_referenced(std::vector<std::uint32_t> blocks) {
    const std::uint64_t bs = block_size_;
    const std::uint64_t size = file_size();
    if (size % bs != 0) return false;
    unsigned char h[8];
    if (pread_full(fd_, h, 4, 0) < 4 || be32(h) != size / bs) return false;
    std::sort(blocks.begin(), blocks.end());
    std::uint64_t next = (512 + bs - 1) / bs;
    for (std::uint32_t b : blocks) {
        // Each memo must start where the one before ends.
        if (b != next) return false;
        const std::uint64_t off = std::uint64_t(b) * bs;
        if (off + 8 > size || pread_full(fd_, h, 8, off) < 8) return false;
        const std::uint64_t len = be32(h + 4);
        if (len == 0 || len > size - off - 8) return false;
        next = b + (8 + len + bs - 1) / bs;
    }
    return next * bs == size;
}

void MemoFile::truncate() {
    if (!writable_) fail(errc::read_only, "memo file is read-only", path_);
    if (::ftruncate(fd_, 512) != 0) fail_errno(errc::file_io, "memo file cannot be emptied", path_);
    unsigned char nf[4];
    put_be32(nf, (512 + block_size_ - 1) / block_size_);
    pwrite_fd(fd_, nf, 4, 0);
}

void MemoFile::adopt(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    writable_ = true;
}

// --------------------------------------------------------------- TableFile

TableFile::AppendLock::AppendLock(TableFile& f) : f_(f) {
    if (f_.exclusive_) return;
    if (f_.append_lock_depth_++ == 0 && !set_lock(f_.fd_, F_WRLCK, kLockAppend, true)) {
        --f_.append_lock_depth_;
        fail_errno(errc::file_io, "append lock failed", f_.path_);
    }
}

TableFile::AppendLock::~AppendLock() {
    if (f_.exclusive_) return;
    if (--f_.append_lock_depth_ == 0) set_lock(f_.fd_, F_UNLCK, kLockAppend, false);
}

bool TableFile::open_in_process(const fs::path& dbf_path) {
    struct stat st {};
    if (::stat(dbf_path.c_str(), &st) != 0) return false;
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    auto it = reg.files.find({st.st_dev, st.st_ino});
    return it != reg.files.end() && !it->second.expired();
}

std::shared_ptr<TableFile> TableFile::acquire(const fs::path& dbf_path, OpenMode mode) {
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    struct stat st {};
    if (::stat(dbf_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(errc::file_missing, "File does not exist", dbf_path);
    auto it = reg.files.find({st.st_dev, st.st_ino});
    if (it != reg.files.end()) {
        if (auto tf = it->second.lock()) {
            if (mode == OpenMode::exclusive || tf->exclusive_)
                fail(errc::file_in_use, "File is in use", dbf_path);
            return tf;
        }
        reg.files.erase(it);
    }
    std::shared_ptr<TableFile> tf(new TableFile);
    tf->open_files(dbf_path, mode);
    tf->register_key();
    return tf;
}

void TableFile::register_key() {
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    reg.files[{dev_, ino_}] = weak_from_this();
}

namespace {

fs::path with_suffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

// A pack that died after its commit point is finished; one that died before
// it leaves stray temporary files, which go. Called with the table locked, so
// no live pack of another process is under way.
bool finish_interrupted_pack(const fs::path& dbf, const fs::path& memo) {
    std::error_code ec;
    fs::path committed = with_suffix(dbf, ".packed");
    if (fs::exists(committed, ec)) {
        fs::path tmp_memo = with_suffix(memo, ".pack");
        if (fs::exists(tmp_memo, ec)) fs::rename(tmp_memo, memo, ec);
        fs::rename(committed, dbf, ec);
        fsync_dir(dbf.parent_path());
        return !ec;
    }
    fs::remove(with_suffix(dbf, ".pack"), ec);
    fs::remove(with_suffix(memo, ".pack"), ec);
    return false;
}

}  // namespace

void TableFile::open_files(const fs::path& path, OpenMode mode) {
    path_ = path;
    exclusive_ = mode == OpenMode::exclusive;
    for (int attempt = 0;; ++attempt) {
        writable_ = true;
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0 && !exclusive_ && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            writable_ = false;
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (fd_ < 0) {
            if (errno == ENOENT) fail(errc::file_missing, "File does not exist", path);
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                fail(errc::read_only, "File is read-only", path);
            fail_errno(errc::file_io, "File cannot be opened", path);
        }
        if (!set_lock(fd_, exclusive_ ? F_WRLCK : F_RDLCK, kLockOpen, false)) {
            ::close(fd_);
            fd_ = -1;
            fail(errc::file_in_use, "File is in use", path);
        }
        // The name may have been renamed over (another process packed) between
        // open and lock: then the lock is on a file nobody else will see.
        struct stat a {
        }, b{};
        bool same = fstat(fd_, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino;
        bool redo = !same;
        if (same && writable_ && attempt < 4) {
            std::error_code ec;
            bool pending = fs::exists(with_suffix(path, ".packed"), ec) ||
                           fs::exists(with_suffix(path, ".pack"), ec);
            if (pending) redo = finish_interrupted_pack(path, find_companion(path, ".fpt"));
        }
        if (redo && attempt < 4) {
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        dev_ = a.st_dev;
        ino_ = a.st_ino;
        break;
    }
    read_header();
    for (const auto& f : fields_) {
        if (is_memo_type(f.type, f.width)) {
            fs::path m = find_companion(path_, ".fpt");
            std::error_code ec;
            if (!fs::exists(m, ec)) fail(errc::memo_missing, "Memo file is missing", m);
            memo_ = std::make_unique<MemoFile>(m, writable_);
            break;
        }
    }
    window_records_ = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, kWindowBytes / static_cast<std::size_t>(record_length_)));
    windows_.resize(kWindowCount);
}

void TableFile::read_header() {
    // The header first, then the size: another process appending writes its
    // row before the count, so the size taken after the count covers it.
    unsigned char h[32];
    if (pread_full(fd_, h, 32, 0) < 32) fail(errc::not_a_table, "Not a table", path_);
    const std::uint64_t size = fd_size(fd_);
    static const unsigned char kTypes[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43,
                                           0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
    if (std::find(std::begin(kTypes), std::end(kTypes), h[0]) == std::end(kTypes))
        fail(errc::not_a_table, "Not a table", path_);
    file_type_ = h[0];
    const bool vfp = h[0] == 0x30 || h[0] == 0x31 || h[0] == 0x32;
    std::uint32_t count = le32(h + 4);
    header_length_ = le16(h + 8);
    record_length_ = le16(h + 10);
    table_flags_ = h[28];
    code_page_ = h[29];
    if (header_length_ < 65 || static_cast<std::uint64_t>(header_length_) > size)
        fail(errc::damaged, "Table header length is wrong", path_);
    if (record_length_ < 2) fail(errc::damaged, "Table record length is wrong", path_);
    std::vector<unsigned char> hdr(static_cast<std::size_t>(header_length_));
    if (pread_full(fd_, hdr.data(), hdr.size(), 0) < hdr.size())
        fail(errc::damaged, "Table header is short", path_);

    fields_.clear();
    std::size_t pos = 32;
    bool terminated = false;
    bool stored_offsets = false;
    while (pos < hdr.size()) {
        // The list ends at 0x0D; some writers put 0x0A or 0x00 there (a
        // field name never starts with either).
        if (hdr[pos] == 0x0D || hdr[pos] == 0x0A || hdr[pos] == 0x00) {
            terminated = true;
            break;
        }
        if (pos + 33 > hdr.size()) break;
        const unsigned char* d = hdr.data() + pos;
        FieldInfo f;
        std::size_t nl = 0;
        while (nl < 11 && d[nl] != 0) ++nl;
        f.name.assign(reinterpret_cast<const char*>(d), nl);
        f.type = static_cast<char>(d[11]);
        if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
        f.offset = static_cast<int>(vfp ? le32(d + 12) : 0);
        if (vfp && le32(d + 12) > 0xFFFF)
            fail(errc::damaged, "Field offset out of the record", path_);
        if (f.offset != 0) stored_offsets = true;
        f.width = d[16];
        f.decimals = d[17];
        f.flags = d[18];
        if (f.type == 'C' && !vfp && f.decimals > 0) {
            // Long character fields of some writers keep the high byte in the decimals.
            f.width += 256 * f.decimals;
            f.decimals = 0;
        }
        bool ok = f.width >= 1;
        switch (f.type) {
            case 'C':
            case 'V':
            case 'Q':
                break;
            case 'N':
            case 'F':
                ok = ok && f.width <= 32 && f.decimals < f.width;
                break;
            case 'D':
                ok = f.width == 8;
                break;
            case 'L':
                ok = f.width == 1;
                break;
            case 'M':
            case 'G':
            case 'P':
            case 'W':
                ok = f.width == 4 || f.width == 10;
                break;
            case 'I':
                ok = f.width == 4;
                break;
            case 'Y':
            case 'T':
                ok = f.width == 8;
                break;
            case 'B':
                ok = f.width == 8 || f.width == 10;
                break;
            case '0':
                break;
            default:
                fail(errc::damaged, "Unknown field type", path_);
        }
        if (!ok) fail(errc::damaged, "Field width is wrong", path_);
        fields_.push_back(std::move(f));
        pos += 32;
    }
    if (!terminated || fields_.empty()) fail(errc::damaged, "Field list is damaged", path_);
    // Offsets: stored by the Visual-FoxPro family, running otherwise.
    if (!stored_offsets) {
        int at = 1;
        for (auto& f : fields_) {
            f.offset = at;
            at += f.width;
        }
    }
    std::vector<std::pair<int, int>> spans;
    for (const auto& f : fields_) {
        if (f.offset < 1 || f.offset + f.width > record_length_)
            fail(errc::damaged, "Field out of the record", path_);
        spans.emplace_back(f.offset, f.offset + f.width);
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) fail(errc::damaged, "Fields overlap", path_);
    // The header's record count is trusted over the file size, but it must fit.
    if ((size - static_cast<std::uint64_t>(header_length_)) /
            static_cast<std::uint64_t>(record_length_) <
        count)
        fail(errc::damaged, "Record count larger than the file", path_);
    count_ = count;

    null_bits_.assign(fields_.size(), -1);
    null_flags_ = -1;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].type == '0') null_flags_ = static_cast<int>(i);
    if (null_flags_ >= 0) {
        int bit = 0;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const auto& f = fields_[i];
            if (f.type == 'V' || f.type == 'Q') ++bit;  // its length bit
            if (f.flags & 0x02) null_bits_[i] = bit++;
        }
        if (bit > 8 * fields_[static_cast<std::size_t>(null_flags_)].width)
            null_bits_.assign(fields_.size(), -1);
    }

    blank_.assign(static_cast<std::size_t>(record_length_), ' ');
    for (const auto& f : fields_) {
        bool binary = f.type == 'I' || f.type == 'Y' || f.type == 'T' || f.type == '0' ||
                      (f.type == 'B' && f.width == 8) ||
                      (is_memo_type(f.type, f.width) && f.width == 4);
        if (binary) std::memset(blank_.data() + f.offset, 0, static_cast<std::size_t>(f.width));
    }
}

TableFile::~TableFile() {
    try {
        flush();
    } catch (...) {
        // Closing must not throw; a failed write was reported by the call that made it.
    }
    memo_.reset();
    if (fd_ >= 0) ::close(fd_);
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    auto it = reg.files.find({dev_, ino_});
    if (it != reg.files.end() && it->second.expired()) reg.files.erase(it);
}

fs::path TableFile::companion(std::string_view ext) const { return find_companion(path_, ext); }

void TableFile::require_writable() const {
    if (!writable_) fail(errc::read_only, "Table is read-only", path_);
}

void TableFile::pwrite_all(int fd, const void* data, std::size_t n, std::uint64_t off) {
    pwrite_fd(fd, data, n, off);
}

std::uint32_t TableFile::refresh_count() {
    if (exclusive_) return count_;
    unsigned char b[4];
    if (pread_full(fd_, b, 4, 4) < 4) return count_;
    std::uint32_t c = le32(b);
    std::uint64_t size = fd_size(fd_);
    std::uint64_t fit = size > static_cast<std::uint64_t>(header_length_)
                            ? (size - static_cast<std::uint64_t>(header_length_)) /
                                  static_cast<std::uint64_t>(record_length_)
                            : 0;
    if (c > fit) c = static_cast<std::uint32_t>(fit);
    if (c < count_) drop_cache();
    count_ = c;
    return count_;
}

void TableFile::renew_lock() {
    if (fd_ >= 0) set_lock(fd_, exclusive_ ? F_WRLCK : F_RDLCK, kLockOpen, false);
}

void TableFile::drop_cache() {
    if (exclusive_) return;
    for (auto& w : windows_) {
        w.first = 0;
        w.n = 0;
    }
    if (auto* cdx = dynamic_cast<CdxIndex*>(index.get())) cdx->discard_cache();
}

TableFile::Window& TableFile::window_for(std::uint32_t recno, bool for_append) {
    const std::uint32_t cap = window_records_;
    auto fits = [&](const Window& w) {
        return w.first != 0 && recno >= w.first &&
               (recno < w.first + w.n || (for_append && recno == w.first + w.n && w.n < cap));
    };
    const std::uint32_t last = last_recno_;
    last_recno_ = recno;
    if (fits(windows_[last_window_])) {
        windows_[last_window_].used = ++tick_;
        return windows_[last_window_];
    }
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (fits(windows_[i])) {
            last_window_ = i;
            windows_[i].used = ++tick_;
            return windows_[i];
        }
    }
    // A whole window for work that goes row by row; for a row reached by a
    // jump (an index order, a seek) the row alone, or a small window when it
    // lands near the row before, so that jumping about reads little per row.
    const std::uint32_t gap = recno >= last ? recno - last : last - recno;
    const bool in_step = last == 0 || gap <= 1;
    const std::uint32_t jump_span = std::min(
        cap, static_cast<std::uint32_t>(
                 std::max<std::size_t>(1, kJumpBytes / static_cast<std::size_t>(record_length_))));
    const std::uint32_t span = in_step || for_append ? cap : gap <= jump_span ? jump_span : 1;
    const std::uint32_t first = (recno - 1) / span * span + 1;
    const std::uint32_t n = count_ >= first ? std::min(span, count_ - first + 1) : 0;
    // No record may sit in two windows: overlapping ones go (written first).
    const std::uint32_t end = first + n + (for_append ? 1 : 0);
    for (auto& o : windows_) {
        if (o.first != 0 && o.first < end && first < o.first + o.n) {
            write_back(o);
            o.first = 0;
            o.n = 0;
        }
    }
    std::size_t pick = 0;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].first == 0) {
            pick = i;
            break;
        }
        if (windows_[i].used < windows_[pick].used) pick = i;
    }
    Window& w = windows_[pick];
    if (w.dirty) write_back(w);
    w.first = 0;
    w.n = 0;
    w.buf.resize(static_cast<std::size_t>(cap) * static_cast<std::size_t>(record_length_));
    std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(record_length_);
    if (pread_full(fd_, w.buf.data(), bytes, record_offset(first)) < bytes)
        fail(errc::damaged, "Table file is shorter than its records", path_);
    w.first = first;
    w.n = n;
    w.used = ++tick_;
    last_window_ = pick;
    if (!fits(w)) fail(errc::damaged, "Record out of the table", path_);
    return w;
}

void TableFile::write_back(Window& w) {
    if (!w.dirty) return;
    pwrite_fd(fd_, w.buf.data(),
              static_cast<std::size_t>(w.n) * static_cast<std::size_t>(record_length_),
              record_offset(w.first));
    w.dirty = false;
}

const char* TableFile::record(std::uint32_t recno) {
    if (recno == 0 || recno > count_) fail(errc::damaged, "Record out of the table", path_);
    Window& w = window_for(recno, false);
    return w.buf.data() +
           static_cast<std::size_t>(recno - w.first) * static_cast<std::size_t>(record_length_);
}

void TableFile::require_index_current() const {
    if (!index_damage.empty())
        fail(errc::damaged, "The index file is damaged (" + index_damage + "); reindex the table",
             path_);
    auto* cdx = dynamic_cast<const CdxIndex*>(index.get());
    if (!cdx) return;
    if (!cdx->writable()) fail(errc::read_only, "The index file is read-only", path_);
    std::string bad = cdx->unmaintainable_tag();
    if (!bad.empty())
        fail(errc::index_expression,
             "Tag " + bad +
                 " cannot be kept up to date here (FOR, UNIQUE, descending or another "
                 "expression form); reindex the table before writing to it",
             path_);
}

// In shared mode another process may change the index too: each change
// starts from the file's pages under the append lock and goes to the file.
CdxIndex* TableFile::shared_index() {
    return exclusive_ ? nullptr : dynamic_cast<CdxIndex*>(index.get());
}

void TableFile::write(std::uint32_t recno, int offset, std::string_view bytes) {
    require_writable();
    require_index_current();
    CdxIndex* shared_cdx = shared_index();
    std::optional<AppendLock> index_lock;
    if (shared_cdx) {
        index_lock.emplace(*this);
        shared_cdx->discard_cache();
    }
    if (offset < 0 || offset + static_cast<int>(bytes.size()) > record_length_)
        throw Error(errc::invalid_argument, "write outside the record");
    if (pending_ != 0 && recno != pending_) settle_index();
    const char* rec = record(recno);
    std::string old;
    const bool tell_index = index && !(pending_ != 0 && recno == pending_);
    const bool told = tell_index || !temporary_orders.empty();
    if (told) old.assign(rec, static_cast<std::size_t>(record_length_));
    Window& w = window_for(recno, false);
    char* dst = w.buf.data() + static_cast<std::size_t>(recno - w.first) *
                                   static_cast<std::size_t>(record_length_);
    if (exclusive_) {
        std::memcpy(dst + offset, bytes.data(), bytes.size());
        w.dirty = true;
        header_dirty_ = true;
    } else {
        // Shared: straight to the file, only the bytes that changed, so that
        // other fields other processes wrote stay as they are.
        pwrite_fd(fd_, bytes.data(), bytes.size(),
                  record_offset(recno) + static_cast<std::uint64_t>(offset));
        std::memcpy(dst + offset, bytes.data(), bytes.size());
        if (!header_dirty_) {
            unsigned char d[3];
            header_date(d);
            pwrite_fd(fd_, d, 3, 1);
            header_dirty_ = true;
        }
    }
    ++changes_;
    if (told) {
        std::string now = old;
        now.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
        if (tell_index) index->on_change(recno, old, now);
        for (auto* o : temporary_orders) o->on_change(recno, old, now);
    }
    if (shared_cdx) shared_cdx->write_pages();
}

void TableFile::settle_index() {
    if (pending_ == 0) return;
    if (!index || pending_ > count_) {
        pending_ = 0;
        return;
    }
    const char* rec = record(pending_);
    index->on_append(pending_, std::string_view(rec, static_cast<std::size_t>(record_length_)));
    pending_ = 0;
}

std::uint32_t TableFile::append(std::string_view rec) {
    require_writable();
    require_index_current();
    settle_index();
    CdxIndex* shared_cdx = shared_index();
    std::optional<AppendLock> index_lock;
    if (shared_cdx) {
        index_lock.emplace(*this);
        shared_cdx->discard_cache();
    }
    if (rec.size() != static_cast<std::size_t>(record_length_))
        throw Error(errc::invalid_argument, "record of the wrong length");
    std::uint32_t recno;
    if (exclusive_) {
        if (count_ == 0xFFFFFFFFu) throw Error(errc::file_io, "table is full");
        recno = count_ + 1;
        Window& w = window_for(recno, true);
        std::memcpy(
            w.buf.data() + static_cast<std::size_t>(w.n) * static_cast<std::size_t>(record_length_),
            rec.data(), rec.size());
        ++w.n;
        w.dirty = true;
        count_ = recno;
        header_dirty_ = true;
    } else {
        AppendLock lock(*this);
        unsigned char b[4];
        if (pread_full(fd_, b, 4, 4) < 4) fail(errc::damaged, "Table header is short", path_);
        std::uint32_t disk = le32(b);
        if (disk < count_) drop_cache();
        recno = disk + 1;
        std::string out(rec);
        out.push_back('\x1A');
        pwrite_fd(fd_, out.data(), out.size(), record_offset(recno));
        unsigned char hd[7];
        header_date(hd);
        put_le32(hd + 3, recno);
        pwrite_fd(fd_, hd, 7, 1);
        header_dirty_ = true;
        count_ = recno;
        // Keep a cached window coherent when it ends right before the new row.
        for (auto& w : windows_) {
            if (w.first != 0 && w.first + w.n == recno && w.n < window_records_) {
                std::memcpy(w.buf.data() + static_cast<std::size_t>(w.n) *
                                               static_cast<std::size_t>(record_length_),
                            rec.data(), rec.size());
                ++w.n;
            }
        }
    }
    ++changes_;
    if (index && exclusive_ && dynamic_cast<CdxIndex*>(index.get())) {
        pending_ = recno;
    } else if (index) {
        index->on_append(recno, rec);
    }
    for (auto* o : temporary_orders) o->on_append(recno, rec);
    if (shared_cdx) shared_cdx->write_pages();
    return recno;
}

std::uint32_t TableFile::memo_pointer(const FieldInfo& f, const char* rec) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rec + f.offset);
    if (f.width == 4) return le32(p);
    std::uint64_t v = 0;
    int i = 0;
    while (i < f.width && (p[i] == ' ' || p[i] == 0)) ++i;
    for (; i < f.width && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10 + (p[i] - '0');
        if (v > 0xFFFFFFFFu) fail(errc::damaged, "Memo pointer is wrong", path_);
    }
    for (; i < f.width; ++i)
        if (p[i] != ' ' && p[i] != 0) fail(errc::damaged, "Memo pointer is wrong", path_);
    return static_cast<std::uint32_t>(v);
}

std::string TableFile::read_memo(const FieldInfo& f, const char* rec) {
    std::uint32_t block = memo_pointer(f, rec);
    if (block == 0 || !memo_) return {};
    return memo_->read(block);
}

std::string TableFile::write_memo(const FieldInfo& f, const char* rec, std::string_view data) {
    require_writable();
    if (!memo_) fail(errc::memo_missing, "Memo file is missing", path_);
    std::uint32_t old = memo_pointer(f, rec);
    std::uint32_t type = f.type == 'M' ? 1 : f.type == 'P' ? 0 : 2;
    AppendLock lock(*this);
    return pointer_bytes(f, memo_->write(old, type, data));
}

void TableFile::write_header_counts() {
    unsigned char hd[7];
    header_date(hd);
    put_le32(hd + 3, count_);
    pwrite_fd(fd_, hd, 7, 1);
}

void TableFile::write_eof_mark() {
    const char eof = 0x1A;
    pwrite_fd(fd_, &eof, 1, record_offset(count_ + 1));
}

void TableFile::flush() {
    settle_index();
    if (writable_ && fd_ >= 0) {
        for (auto& w : windows_) write_back(w);
        if (exclusive_ && header_dirty_) {
            write_header_counts();
            write_eof_mark();
            header_dirty_ = false;
        }
    }
    if (index) index->flush();
}

void TableFile::set_index_flag(bool on) {
    require_writable();
    std::uint8_t flags = on ? (table_flags_ | 0x01) : (table_flags_ & ~0x01);
    if (flags == table_flags_) return;
    table_flags_ = flags;
    pwrite_fd(fd_, &table_flags_, 1, 28);
}

bool TableFile::pack_changes_nothing() {
    const std::uint64_t rl = static_cast<std::uint64_t>(record_length_);
    const std::uint64_t end = static_cast<std::uint64_t>(header_length_) + count_ * rl;
    // The file must end with the last row and its end mark, as a pack leaves it.
    if (fd_size(fd_) != end + 1) return false;
    char mark = 0;
    if (pread_full(fd_, &mark, 1, end) < 1 || mark != 0x1A) return false;
    unsigned char stored[4];
    if (pread_full(fd_, stored, 4, 4) < 4 || le32(stored) != count_) return false;
    std::vector<std::uint32_t> blocks;
    for (std::uint32_t r = 1; r <= count_; ++r) {
        const char* rec = record(r);
        if (rec[0] == '*') return false;
        if (!memo_) continue;
        for (const auto& f : fields_) {
            if (!is_memo_type(f.type, f.width)) continue;
            const std::uint32_t ptr = memo_pointer(f, rec);
            if (ptr == 0) continue;
            // A pack writes the pointer in its own form; any other form is rewritten.
            if (std::string_view(rec + f.offset, static_cast<std::size_t>(f.width)) !=
                pointer_bytes(f, ptr))
                return false;
            blocks.push_back(ptr);
        }
    }
    return !memo_ || memo_->fully_referenced(std::move(blocks));
}

void TableFile::pack() {
    require_writable();
    if (!exclusive_) fail(errc::exclusive_required, "File must be opened exclusively", path_);
    // A damaged index is never trusted and is left for a reindex; one with
    // tags we cannot rebuild faithfully stops the pack before it starts.
    if (index_damage.empty()) require_index_current();
    flush();
    // Rewriting identical files would only cost writes and syncs; the flushed
    // rows are already what a pack leaves. The index is still rebuilt.
    if (pack_changes_nothing()) {
        ++changes_;
        if (rebuild_tags) rebuild_tags();
        return;
    }
    const fs::path tmp_dbf = with_suffix(path_, ".pack");
    const fs::path committed = with_suffix(path_, ".packed");
    const fs::path memo_path = memo_ ? memo_->path() : fs::path();
    const fs::path tmp_memo = memo_ ? with_suffix(memo_path, ".pack") : fs::path();
    const std::size_t rl = static_cast<std::size_t>(record_length_);
    int out = -1, mout = -1;
    std::uint32_t live = 0;
    auto discard = [&] {
        if (out >= 0) ::close(out);
        if (mout >= 0) ::close(mout);
        out = mout = -1;
        std::error_code ec;
        fs::remove(tmp_dbf, ec);
        if (memo_) fs::remove(tmp_memo, ec);
    };
    try {
        std::error_code ec;
        fs::remove(tmp_dbf, ec);
        fs::remove(committed, ec);
        struct stat st {};
        mode_t perm = fstat(fd_, &st) == 0 ? (st.st_mode & 0777) : 0666;
        out = ::open(tmp_dbf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perm);
        if (out < 0) fail_errno(errc::file_create, "Cannot write the packed table", tmp_dbf);
        set_lock(out, F_WRLCK, kLockOpen, false);
        std::uint64_t bs = 0, memo_next = 0, memo_off = 0;
        std::string mbuf;
        if (memo_) {
            fs::remove(tmp_memo, ec);
            mout = ::open(tmp_memo.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perm);
            if (mout < 0)
                fail_errno(errc::file_create, "Cannot write the packed memo file", tmp_memo);
            bs = memo_->block_size();
            memo_next = (512 + bs - 1) / bs;
            mbuf.assign(static_cast<std::size_t>(memo_next * bs), '\0');
            mbuf[6] = static_cast<char>(bs >> 8);
            mbuf[7] = static_cast<char>(bs);
        }
        std::vector<unsigned char> hdr(static_cast<std::size_t>(header_length_));
        if (pread_full(fd_, hdr.data(), hdr.size(), 0) < hdr.size())
            fail(errc::damaged, "Table header is short", path_);
        hdr[28] = table_flags_;
        std::string buf;
        buf.reserve(1 << 20);
        std::uint64_t out_off = hdr.size();
        for (std::uint32_t r = 1; r <= count_; ++r) {
            const char* rec = record(r);
            if (rec[0] == '*') continue;
            std::size_t at = buf.size();
            buf.append(rec, rl);
            if (memo_) {
                for (const auto& f : fields_) {
                    if (!is_memo_type(f.type, f.width)) continue;
                    std::uint32_t ptr = memo_pointer(f, buf.data() + at);
                    if (ptr == 0) continue;
                    std::uint32_t type = 1;
                    std::string data = memo_->read(ptr, &type);
                    std::uint64_t need = (8 + data.size() + bs - 1) / bs;
                    if (data.empty() || memo_next + need > 0xFFFFFFFFull) {
                        if (!data.empty()) throw Error(errc::file_io, "memo file is full");
                        buf.replace(at + static_cast<std::size_t>(f.offset),
                                    static_cast<std::size_t>(f.width), pointer_bytes(f, 0));
                        continue;
                    }
                    std::size_t m = mbuf.size();
                    mbuf.resize(m + static_cast<std::size_t>(need * bs), '\0');
                    auto* mh = reinterpret_cast<unsigned char*>(mbuf.data() + m);
                    put_be32(mh, type);
                    put_be32(mh + 4, static_cast<std::uint32_t>(data.size()));
                    std::memcpy(mbuf.data() + m + 8, data.data(), data.size());
                    buf.replace(at + static_cast<std::size_t>(f.offset),
                                static_cast<std::size_t>(f.width),
                                pointer_bytes(f, static_cast<std::uint32_t>(memo_next)));
                    memo_next += need;
                    if (mbuf.size() >= (1u << 20)) {
                        pwrite_fd(mout, mbuf.data(), mbuf.size(), memo_off);
                        memo_off += mbuf.size();
                        mbuf.clear();
                    }
                }
            }
            ++live;
            if (buf.size() >= (1u << 20)) {
                pwrite_fd(out, buf.data(), buf.size(), out_off);
                out_off += buf.size();
                buf.clear();
            }
        }
        buf.push_back('\x1A');
        pwrite_fd(out, buf.data(), buf.size(), out_off);
        header_date(hdr.data() + 1);
        put_le32(hdr.data() + 4, live);
        pwrite_fd(out, hdr.data(), hdr.size(), 0);
        if (memo_) {
            if (!mbuf.empty()) pwrite_fd(mout, mbuf.data(), mbuf.size(), memo_off);
            unsigned char nf[4];
            put_be32(nf, static_cast<std::uint32_t>(memo_next));
            pwrite_fd(mout, nf, 4, 0);
            if (::fsync(mout) != 0)
                fail_errno(errc::file_io, "Cannot write the packed memo file", tmp_memo);
        }
        if (::fsync(out) != 0) fail_errno(errc::file_io, "Cannot write the packed table", tmp_dbf);
        // The commit point: from here an interrupted pack is finished on the next open.
        if (::rename(tmp_dbf.c_str(), committed.c_str()) != 0)
            fail_errno(errc::file_io, "Cannot replace the table", path_);
        fsync_dir(path_.parent_path());
    } catch (...) {
        discard();
        throw;
    }
    if (memo_ && ::rename(tmp_memo.c_str(), memo_path.c_str()) != 0)
        fail_errno(errc::file_io, "Cannot replace the memo file", memo_path);
    if (::rename(committed.c_str(), path_.c_str()) != 0)
        fail_errno(errc::file_io, "Cannot replace the table", path_);
    fsync_dir(path_.parent_path());

    // Carry on with the packed files; the lock taken on the new file stays.
    ::close(fd_);
    fd_ = out;
    if (memo_) memo_->adopt(mout);
    {
        auto& reg = registry();
        std::lock_guard<std::recursive_mutex> g(reg.mu);
        reg.files.erase({dev_, ino_});
        struct stat st {};
        if (fstat(fd_, &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
        }
        reg.files[{dev_, ino_}] = weak_from_this();
    }
    count_ = live;
    for (auto& w : windows_) {
        w.first = 0;
        w.n = 0;
        w.dirty = false;
    }
    header_dirty_ = false;
    ++changes_;
    if (rebuild_tags) rebuild_tags();
}

void TableFile::zap() {
    require_writable();
    if (!exclusive_) fail(errc::exclusive_required, "File must be opened exclusively", path_);
    if (index_damage.empty()) require_index_current();
    for (auto& w : windows_) {
        w.first = 0;
        w.n = 0;
        w.dirty = false;
    }
    pending_ = 0;
    if (::ftruncate(fd_, header_length_) != 0)
        fail_errno(errc::file_io, "Cannot empty the table", path_);
    count_ = 0;
    write_header_counts();
    write_eof_mark();
    header_dirty_ = false;
    if (memo_) memo_->truncate();
    ++changes_;
    if (rebuild_tags) rebuild_tags();
}

namespace {

std::vector<FieldInfo> checked_fields(const Structure& wanted) {
    if (wanted.empty() || wanted.size() > 255)
        throw Error(errc::invalid_argument, "a table takes 1 to 255 fields");
    std::vector<FieldInfo> out;
    int at = 1;
    for (const auto& s : wanted) {
        FieldInfo f;
        if (s.name.empty() || s.name.size() > 10)
            throw Error(errc::invalid_argument,
                        "field name must have 1 to 10 characters: " + s.name);
        for (char c : s.name) {
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
            if (!ok) throw Error(errc::invalid_argument, "invalid field name: " + s.name);
            f.name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (f.name[0] >= '0' && f.name[0] <= '9')
            throw Error(errc::invalid_argument, "invalid field name: " + s.name);
        for (const auto& g : out)
            if (g.name == f.name)
                throw Error(errc::invalid_argument, "field name twice: " + s.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
        f.width = s.width;
        f.decimals = 0;
        switch (f.type) {
            case 'C':
                if (s.width < 1 || s.width > 254)
                    throw Error(errc::invalid_argument, "C width 1..254: " + s.name);
                break;
            case 'N':
            case 'F':
                if (s.width < 1 || s.width > 20 || s.decimals < 0 ||
                    (s.decimals > 0 && s.decimals > s.width - 2))
                    throw Error(errc::invalid_argument, "numeric width or decimals: " + s.name);
                f.decimals = s.decimals;
                break;
            case 'B':
                f.width = 8;
                f.decimals = std::clamp(s.decimals, 0, 18);
                break;
            case 'D':
            case 'Y':
            case 'T':
                f.width = 8;
                break;
            case 'L':
                f.width = 1;
                break;
            case 'I':
            case 'M':
            case 'G':
                f.width = 4;
                break;
            default:
                throw Error(errc::invalid_argument,
                            std::string("field type not supported: ") + s.type);
        }
        f.offset = at;
        at += f.width;
        out.push_back(std::move(f));
    }
    if (at > 65500) throw Error(errc::invalid_argument, "record too long");
    return out;
}

}  // namespace

void TableFile::create(const fs::path& dbf, const Structure& wanted) {
    std::vector<FieldInfo> fields = checked_fields(wanted);
    bool has_memo = std::any_of(fields.begin(), fields.end(),
                                [](const FieldInfo& f) { return f.type == 'M' || f.type == 'G'; });
    const std::size_t n = fields.size();
    const std::size_t hl = 32 + 32 * n + 1 + 263;
    std::size_t rl = 1;
    for (const auto& f : fields) rl += static_cast<std::size_t>(f.width);

    std::vector<unsigned char> h(hl + 1, 0);
    h[0] = 0x30;
    header_date(h.data() + 1);
    put_le16(h.data() + 8, static_cast<std::uint16_t>(hl));
    put_le16(h.data() + 10, static_cast<std::uint16_t>(rl));
    h[28] = has_memo ? 0x02 : 0x00;
    h[29] = 0x79;  // CP949
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* d = h.data() + 32 + 32 * i;
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        put_le32(d + 12, static_cast<std::uint32_t>(fields[i].offset));
        d[16] = static_cast<unsigned char>(fields[i].width);
        d[17] = static_cast<unsigned char>(fields[i].decimals);
    }
    h[32 + 32 * n] = 0x0D;
    h[hl] = 0x1A;

    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    if (open_in_process(dbf)) fail(errc::file_in_use, "File is in use", dbf);
    int fd = ::open(dbf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fail_errno(errc::file_create, "Cannot create the table", dbf);
    if (!set_lock(fd, F_WRLCK, kLockOpen, false)) {
        ::close(fd);
        fail(errc::file_in_use, "File is in use", dbf);
    }
    try {
        if (::ftruncate(fd, 0) != 0) fail_errno(errc::file_create, "Cannot create the table", dbf);
        pwrite_fd(fd, h.data(), h.size(), 0);
        std::error_code ec;
        fs::remove(with_suffix(dbf, ".pack"), ec);
        fs::remove(with_suffix(dbf, ".packed"), ec);
        fs::path old_memo = find_companion(dbf, ".fpt");
        fs::remove(old_memo, ec);
        fs::remove(with_suffix(old_memo, ".pack"), ec);
        fs::remove(find_companion(dbf, ".cdx"), ec);
        if (has_memo) MemoFile::create(companion_name(dbf, ".fpt"));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

}  // namespace xbase
