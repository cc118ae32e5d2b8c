#include "xbase/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "xbase/cdx.h"
#include "xbase/codepage.h"
#include "xbase/file_io.h"
#include "xbase/file_util.h"

namespace xbase {

using namespace tablefile;

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::size_t kWindowCount = 4;
constexpr std::size_t kJumpBytes = 1024;  // what a row reached by a jump brings in
// Shared: rows read from the map before it lets go of the pages it touched.
constexpr std::uint32_t kMappedReadsKept = 65536;

}  // namespace

// --------------------------------------------------------------- TableFile

TableFile::AppendLock::AppendLock(TableFile& f) : f_(f) {
    if (f_.exclusive_) return;
    ++f_.stretch_;  // this process writes: what a hold checked is looked at again
    if (f_.append_lock_depth_++ == 0 && !set_lock(f_.fd_, F_WRLCK, kLockAppend, true)) {
        --f_.append_lock_depth_;
        fail_errno(errc::file_io, "append lock failed", f_.path_);
    }
}

TableFile::AppendLock::~AppendLock() {
    if (f_.exclusive_) return;
    if (--f_.append_lock_depth_ == 0) {
        // A reader's hold taken before goes back to a read lock.
        if (f_.read_lock_depth_ > 0) {
            set_lock(f_.fd_, F_RDLCK, kLockAppend, true);
        } else {
            set_lock(f_.fd_, F_UNLCK, kLockAppend, false);
        }
    }
}

void TableFile::lock_for_read() {
    // Nothing to wait for in exclusive mode, and while this process holds the
    // append lock it is the writer (a read lock would give the write lock up).
    if (exclusive_ || fd_ < 0) return;
    if (read_lock_depth_++ == 0 && append_lock_depth_ == 0 &&
        !set_lock(fd_, F_RDLCK, kLockAppend, true)) {
        --read_lock_depth_;
        fail_errno(errc::file_io, "read lock failed", path_);
    }
}

void TableFile::unlock_for_read() {
    if (exclusive_ || fd_ < 0 || read_lock_depth_ == 0) return;
    if (--read_lock_depth_ == 0 && append_lock_depth_ == 0)
        set_lock(fd_, F_UNLCK, kLockAppend, false);
}

std::string TableFile::upper_name(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

int TableFile::find_field(std::string_view name) const {
    const auto it = by_name_.find(upper_name(name));
    return it == by_name_.end() ? -1 : it->second;
}

void TableFile::set_scratch() {
    if (!exclusive_) return;
    scratch_ = true;
    if (auto* cdx = dynamic_cast<CdxIndex*>(index.get())) cdx->set_unsynced();
}

void TableFile::begin_hold() {
    if (exclusive_ || fd_ < 0) return;
    lock_for_read();
    if (holds_++ == 0) ++stretch_;
}

void TableFile::end_hold() {
    if (exclusive_ || fd_ < 0 || holds_ == 0) return;
    if (--holds_ == 0) ++stretch_;
    unlock_for_read();
}

TableFile::ReadLock::ReadLock(TableFile& f) : f_(f) { f_.lock_for_read(); }

TableFile::ReadLock::~ReadLock() { f_.unlock_for_read(); }

bool TableFile::open_in_process(const fs::path& dbf_path) {
    struct stat st {};
    if (::stat(dbf_path.c_str(), &st) != 0) return false;
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    auto it = reg.files.find({st.st_dev, st.st_ino});
    return it != reg.files.end() && !it->second.expired();
}

void TableFile::flush_in_process(const fs::path& dbf_path) {
    struct stat st {};
    if (::stat(dbf_path.c_str(), &st) != 0) return;
    std::shared_ptr<TableFile> tf;
    {
        auto& reg = registry();
        std::lock_guard<std::recursive_mutex> g(reg.mu);
        auto it = reg.files.find({st.st_dev, st.st_ino});
        if (it != reg.files.end()) tf = it->second.lock();
    }
    if (tf && tf->writable_) tf->flush();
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

// A pack that died after its commit point is finished; one that died before
// it leaves stray temporary files, which go. Called with the table locked, so
// no live pack of another process is under way.
bool finish_interrupted_pack(const fs::path& dbf, const fs::path& memo, const fs::path& cdx) {
    std::error_code ec;
    fs::path committed = with_suffix(dbf, ".packed");
    if (fs::exists(committed, ec)) {
        // The packed table's memo and index were written before the commit
        // point; they go in before the table does.
        bool ok = true;
        for (const fs::path& p : {memo, cdx}) {
            fs::path tmp = with_suffix(p, ".pack");
            if (fs::exists(tmp, ec) && io::rename(tmp.c_str(), p.c_str()) != 0) ok = false;
        }
        if (ok && io::rename(committed.c_str(), dbf.c_str()) != 0) ok = false;
        // The files are whole either way; a crash before the folder is
        // synced only leaves the finish to the next open again.
        try_fsync_dir(dbf.parent_path());
        return ok;
    }
    fs::remove(with_suffix(dbf, ".pack"), ec);
    fs::remove(with_suffix(memo, ".pack"), ec);
    fs::remove(with_suffix(cdx, ".pack"), ec);
    return false;
}

// An index build that died before its rename leaves its file beside the
// table. Called with the table locked, so no build is under way.
void remove_stray_index_files(const fs::path& cdx) {
    std::error_code ec;
    fs::remove(with_suffix(cdx, ".tmp"), ec);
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
            const fs::path cdx = find_companion(path, ".cdx");
            bool pending = fs::exists(with_suffix(path, ".packed"), ec) ||
                           fs::exists(with_suffix(path, ".pack"), ec) ||
                           fs::exists(with_suffix(cdx, ".pack"), ec);
            if (pending) redo = finish_interrupted_pack(path, find_companion(path, ".fpt"), cdx);
            remove_stray_index_files(cdx);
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
    map_ok_ = exclusive_ || !on_network_share(fd_);
}

// A network client keeps mapped pages it has read even after another
// workstation rewrites them, where a plain read would ask the server; shared
// tables on a share are therefore read through windows only.
bool TableFile::on_network_share(int fd) {
    struct statfs s {};
    if (::fstatfs(fd, &s) != 0) return true;
    switch (static_cast<unsigned long>(s.f_type) & 0xFFFFFFFFul) {
        case 0x6969ul:      // NFS
        case 0x517Bul:      // SMB
        case 0xFF534D42ul:  // CIFS
        case 0xFE534D42ul:  // SMB2
        case 0x65735546ul:  // FUSE
        case 0x01021997ul:  // 9P
        case 0x00C36400ul:  // Ceph
        case 0x5346414Ful:  // AFS
        case 0x73757245ul:  // Coda
        case 0x47504653ul:  // GPFS
        case 0x0BD00BD0ul:  // Lustre
            return true;
        default:
            return false;
    }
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
    by_name_.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i)
        by_name_.emplace(upper_name(fields_[i].name), static_cast<int>(i));  // the first of a name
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
    } catch (const std::exception& e) {
        // A destructor must not throw; closing through the work areas
        // flushes first and raises. What is left here can only be told.
        std::fprintf(stderr, "table %s: changes not written at close: %s\n", path_.c_str(),
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "table %s: changes not written at close\n", path_.c_str());
    }
    memo_.reset();
    unmap();
    if (fd_ >= 0) ::close(fd_);
    auto& reg = registry();
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    auto it = reg.files.find({dev_, ino_});
    if (it != reg.files.end() && it->second.expired()) reg.files.erase(it);
}

fs::path TableFile::companion(std::string_view ext) const { return find_companion(path_, ext); }

void TableFile::require_writable() const {
    if (!writable_) fail(errc::read_only, "Table is read-only", path_);
    if (!writes_refused_.empty()) fail(errc::file_io, writes_refused_, path_);
}

std::uint32_t TableFile::refresh_count() {
    if (exclusive_ || count_current()) return count();
    unsigned char b[4];
    if (pread_full(fd_, b, 4, 4) < 4) return count();
    std::uint32_t c = le32(b);
    // A count seen before was checked against the file's size then; tables
    // do not shrink while they are open shared.
    if (c != count_) {
        std::uint64_t size = fd_size(fd_);
        std::uint64_t fit = size > static_cast<std::uint64_t>(header_length_)
                                ? (size - static_cast<std::uint64_t>(header_length_)) /
                                      static_cast<std::uint64_t>(record_length_)
                                : 0;
        if (c > fit) c = static_cast<std::uint32_t>(fit);
        // The index may have grown with the rows: its size is looked at again.
        if (auto* cdx = dynamic_cast<CdxIndex*>(index.get())) cdx->check_size_next();
    }
    if (c < count_) drop_cache();
    count_ = c;
    if (holds_ > 0) count_checked_in_ = stretch_;
    if (row_.append && row_.recno != c + 1) {
        // Another process appended first: the row being appended comes after.
        if (row_.owner_recno && *row_.owner_recno == row_.recno) *row_.owner_recno = c + 1;
        row_.recno = c + 1;
    }
    return count();
}

void TableFile::renew_lock() {
    if (fd_ >= 0) set_lock(fd_, exclusive_ ? F_WRLCK : F_RDLCK, kLockOpen, false);
    lock_renewed_ = std::chrono::steady_clock::now();
}

void TableFile::renew_lock_now_and_then() {
    // The clock is read without a system call.
    const auto now = std::chrono::steady_clock::now();
    if (now - lock_renewed_ >= std::chrono::milliseconds(50)) renew_lock();
}

void TableFile::drop_cache() {
    if (exclusive_) return;
    // Under a hold, rows read since it was checked are as the file has them.
    if (count_current()) return;
    for (auto& w : windows_) {
        w.first = 0;
        w.n = 0;
    }
    // The index's cursors check their own pages against the file.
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
    const std::uint32_t jump_span =
        std::min(cap, static_cast<std::uint32_t>(std::max<std::size_t>(
                          1, kJumpBytes / static_cast<std::size_t>(record_length_))));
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
    mark_index_before_rows();
    pwrite_fd(fd_, w.buf.data(),
              static_cast<std::size_t>(w.n) * static_cast<std::size_t>(record_length_),
              record_offset(w.first));
    w.dirty = false;
}

void TableFile::unmap() {
    if (map_) ::munmap(const_cast<char*>(map_), map_len_);
    map_ = nullptr;
    map_len_ = 0;
}

const char* TableFile::mapped_record(std::uint32_t recno) {
    if (!map_ok_) return nullptr;
    const std::uint32_t last = last_recno_;
    // The row read last is read where it was; shared, rows read one after
    // another always go through windows (a read brings many rows, and the
    // map's pages stay few).
    const bool again = recno == last;
    const bool in_step = last == 0 || recno == last + 1 || recno + 1 == last;
    if (again ? last_from_window_ : in_step && (last_from_window_ || !exclusive_)) return nullptr;
    for (const auto& w : windows_)
        if (w.first != 0 && recno >= w.first && recno < w.first + w.n) return nullptr;
    const std::uint64_t end = record_offset(recno) + static_cast<std::uint64_t>(record_length_);
    if (end > map_len_) {
        // Rows written since the map was made: map the file as it is now.
        // Shared, other processes go on appending: the map reaches past the
        // end, so that it is not made again for every row they add. Only
        // rows the file holds are read (count() never passes its size), and
        // a shared table never shrinks while it is open.
        const std::uint64_t size = fd_size(fd_);
        if (size < end || size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
        const std::uint64_t len =
            exclusive_ ? size : size + std::max<std::uint64_t>(size / 8, 1 << 20);
        unmap();
        void* m = ::mmap(nullptr, static_cast<std::size_t>(len), PROT_READ, MAP_SHARED, fd_, 0);
        if (m == MAP_FAILED) return nullptr;
        map_ = static_cast<const char*>(m);
        map_len_ = static_cast<std::size_t>(len);
        mapped_reads_ = 0;
    }
    // The map reads the file's pages as they are now, written by any
    // process, as a read of the file would. The pages it has touched stay
    // resident until let go: shared, after some tens of thousands of rows,
    // so that a long walk in an index order over a large table does not keep
    // the whole file resident.
    if (!exclusive_ && ++mapped_reads_ >= kMappedReadsKept) {
        ::madvise(const_cast<char*>(map_), map_len_, MADV_DONTNEED);
        mapped_reads_ = 0;
    }
    last_recno_ = recno;
    last_from_window_ = false;
    return map_ + record_offset(recno);
}

const char* TableFile::record(std::uint32_t recno) {
    if (row_.recno != 0 && recno == row_.recno) return row_.now.data();
    return stored_record(recno);
}

const char* TableFile::stored_record(std::uint32_t recno) {
    if (recno == 0 || recno > count_) fail(errc::damaged, "Record out of the table", path_);
    if (const char* m = mapped_record(recno)) return m;
    last_from_window_ = true;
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
    return exclusive_ || !index_damage.empty() ? nullptr : dynamic_cast<CdxIndex*>(index.get());
}

void TableFile::index_failed(const std::string& why) {
    if (auto* cdx = dynamic_cast<CdxIndex*>(index.get()); cdx && cdx->writable()) {
        try {
            cdx->abandon();
            cdx->mark_changing();
        } catch (const Error&) {
            // The file may be out of reach; this process knows all the same.
        }
    }
    index.reset();
    index_damage = why;
}

void TableFile::begin_shared_change(CdxIndex& cdx) {
    refresh_count();
    cdx.revalidate();
    // Under the append lock no live writer is in the middle of a change: a
    // mark left set is one that died, and a row count that differs means
    // rows were appended by a program that does not keep the index.
    const std::string why = out_of_step(cdx.known_state(), count_);
    if (!why.empty()) {
        index_failed(why);
        require_index_current();
    }
}

void TableFile::mark_index_before_rows() {
    if (!exclusive_ || !index_damage.empty()) return;
    auto* cdx = dynamic_cast<CdxIndex*>(index.get());
    if (cdx && cdx->writable() && !cdx->changing() && cdx->has_unwritten()) cdx->mark_changing();
}

void TableFile::write(std::uint32_t recno, int offset, std::string_view bytes,
                      const void* owner) {
    require_writable();
    require_index_current();
    if (offset < 0 || offset + static_cast<int>(bytes.size()) > record_length_)
        throw Error(errc::invalid_argument, "write outside the record");
    if (row_.recno != 0 && row_.recno != recno) commit_row();
    const auto rl = static_cast<std::size_t>(record_length_);
    if (row_.recno == 0) {
        const char* rec = stored_record(recno);
        row_.now.assign(rec, rl);
        // Shared mode lays the changed bytes over the row as the file then
        // holds it; exclusive mode has the row as written at hand.
        if (!exclusive_) {
            row_.base.assign(rec, rl);
            row_.mask.assign(rl, '\0');
        }
        row_.recno = recno;
        row_.append = false;
        row_.owner = owner;
        row_.owner_recno = nullptr;
    } else if (owner && row_.owner != owner) {
        row_.owner = owner;
        row_.owner_recno = nullptr;
    }
    const auto at = static_cast<std::size_t>(offset);
    std::memcpy(row_.now.data() + at, bytes.data(), bytes.size());
    if (!exclusive_ && !row_.append) std::memset(row_.mask.data() + at, 1, bytes.size());
}

std::uint32_t TableFile::append(std::string_view rec, const void* owner,
                                std::uint32_t* owner_recno) {
    require_writable();
    require_index_current();
    if (rec.size() != static_cast<std::size_t>(record_length_))
        throw Error(errc::invalid_argument, "record of the wrong length");
    commit_row();
    if (!exclusive_) refresh_count();
    if (count_ == 0xFFFFFFFFu) throw Error(errc::file_io, "table is full");
    row_.recno = count_ + 1;
    row_.append = true;
    row_.now.assign(rec);
    row_.owner = owner;
    row_.owner_recno = owner_recno;
    return row_.recno;
}

void TableFile::commit_row() {
    if (row_.recno == 0) return;
    // The row leaves the buffer whatever the outcome: a write that fails
    // leaves the file as it was, and this process reads it as it is.
    // The buffers are swapped, not freed, so that the next row reuses them.
    std::swap(row_, committing_);
    row_.clear();
    PendingRow& row = committing_;
    if (row.append) {
        commit_append(row);
    } else {
        commit_change(row);
    }
}

void TableFile::release_row(const void* owner) {
    if (row_.recno == 0 || row_.owner != owner) return;
    row_.owner_recno = nullptr;
    try {
        commit_row();
    } catch (const std::exception& e) {
        // A destructor must not throw; closing through the work areas
        // writes first and raises.
        std::fprintf(stderr, "table %s: row not written at close: %s\n", path_.c_str(), e.what());
    }
}

void TableFile::commit_change(PendingRow& row) {
    const std::uint32_t recno = row.recno;
    const auto rl = static_cast<std::size_t>(record_length_);
    if (exclusive_) {
        const char* stored = stored_record(recno);
        if (std::memcmp(stored, row.now.data(), rl) == 0) return;
        const bool told = index || !temporary_orders.empty();
        if (told) old_.assign(stored, rl);
        const std::string& old = old_;
        Window& w = window_for(recno, false);
        // The index before the row: a change it refuses leaves the row as it was.
        if (index) {
            try {
                index->on_change(recno, old, row.now);
            } catch (const Error& e) {
                index_failed(e.what());
                throw;
            }
        }
        std::memcpy(w.buf.data() + static_cast<std::size_t>(recno - w.first) * rl, row.now.data(),
                    rl);
        w.dirty = true;
        header_dirty_ = true;
        ++changes_;
        for (auto* o : temporary_orders) o->on_change(recno, old, row.now);
        return;
    }
    // Shared: under the lock, the changed bytes over the row as the file
    // holds it now, in one write.
    CdxIndex* shared_cdx = shared_index();
    AppendLock lock(*this);
    if (shared_cdx) begin_shared_change(*shared_cdx);
    std::string old(rl, '\0');
    if (pread_full(fd_, old.data(), rl, record_offset(recno)) < rl)
        fail(errc::damaged, "Table file is shorter than its records", path_);
    std::string now = old;
    for (std::size_t i = 0; i < rl; ++i)
        if (row.mask[i]) now[i] = row.now[i];
    if (now != old) {
        // The header's date goes first: it may say the table changed when
        // the row did not, never the other way round.
        if (!header_dirty_) {
            unsigned char d[3];
            header_date(d);
            pwrite_fd(fd_, d, 3, 1);
            header_dirty_ = true;
        }
        if (index) {
            try {
                index->on_change(recno, old, now);
            } catch (const Error& e) {
                index_failed(e.what());
                throw;
            }
        }
        if (shared_cdx && index) {
            try {
                shared_cdx->write_change(count_);
            } catch (const Error& e) {
                // Undone when it could be; otherwise the index is out of step.
                if (shared_cdx->changing()) index_failed(e.what());
                throw;
            }
        }
        try {
            pwrite_fd(fd_, now.data(), rl, record_offset(recno));
        } catch (const Error& e) {
            if (shared_cdx && index) index_failed(e.what());
            throw;
        }
        // Written: what follows cannot undo the row, so it raises nothing.
        // A change mark that cannot be cleared stays in the file, which then
        // tells the next open to rebuild the index.
        if (shared_cdx && index) {
            try {
                shared_cdx->finish_change(count_);
            } catch (const Error& e) {
                index_failed(e.what());
            }
        }
    }
    for (auto& w : windows_)
        if (w.first != 0 && recno >= w.first && recno < w.first + w.n)
            std::memcpy(w.buf.data() + static_cast<std::size_t>(recno - w.first) * rl, now.data(),
                        rl);
    ++changes_;
    for (auto* o : temporary_orders) o->on_change(recno, old, now);
}

void TableFile::commit_append(PendingRow& row) {
    const std::string& rec = row.now;
    const auto rl = static_cast<std::size_t>(record_length_);
    CdxIndex* shared_cdx = shared_index();
    std::uint32_t recno;
    if (exclusive_) {
        if (count_ == 0xFFFFFFFFu) throw Error(errc::file_io, "table is full");
        recno = count_ + 1;
        // The room for the row first (it may write another window back),
        // then the index: a row it refuses is not appended.
        Window& w = window_for(recno, true);
        if (index) {
            try {
                index->on_append(recno, rec);
            } catch (const Error& e) {
                index_failed(e.what());
                throw;
            }
        }
        std::memcpy(w.buf.data() + static_cast<std::size_t>(w.n) * rl, rec.data(), rl);
        ++w.n;
        w.dirty = true;
        count_ = recno;
        header_dirty_ = true;
    } else {
        AppendLock lock(*this);
        std::uint32_t disk;
        if (shared_cdx) {
            begin_shared_change(*shared_cdx);
            disk = count_;
        } else {
            unsigned char b[4];
            if (pread_full(fd_, b, 4, 4) < 4) fail(errc::damaged, "Table header is short", path_);
            disk = le32(b);
            if (disk < count_) drop_cache();
        }
        if (disk == 0xFFFFFFFFu) throw Error(errc::file_io, "table is full");
        recno = disk + 1;
        if (row.owner_recno && *row.owner_recno == row.recno) *row.owner_recno = recno;
        // The row goes past the counted ones first: until the count names it
        // nobody reads it, and a full disk stops the append here.
        std::string out(rec);
        out.push_back('\x1A');
        pwrite_fd(fd_, out.data(), out.size(), record_offset(recno));
        if (shared_cdx && index) {
            try {
                index->on_append(recno, rec);
                shared_cdx->write_change(disk);
            } catch (const Error& e) {
                if (!shared_cdx->changing())
                    shared_cdx->abandon();
                else
                    index_failed(e.what());
                throw;
            }
        }
        unsigned char hd[7];
        header_date(hd);
        put_le32(hd + 3, recno);
        try {
            pwrite_fd(fd_, hd, 7, 1);
        } catch (const Error& e) {
            if (shared_cdx && index) index_failed(e.what());
            throw;
        }
        // Counted: the row is in the table, whatever follows.
        header_dirty_ = true;
        count_ = recno;
        if (shared_cdx && index) {
            try {
                shared_cdx->finish_change(recno);
            } catch (const Error& e) {
                index_failed(e.what());
            }
        } else if (index) {
            index->on_append(recno, rec);
        }
        // Keep a cached window coherent when it ends right before the new row.
        for (auto& w : windows_) {
            if (w.first != 0 && w.first + w.n == recno && w.n < window_records_) {
                std::memcpy(w.buf.data() + static_cast<std::size_t>(w.n) * rl, rec.data(), rl);
                ++w.n;
            }
        }
    }
    ++changes_;
    for (auto* o : temporary_orders) o->on_append(recno, rec);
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
    // Blocks are used again only when the row being changed took them itself.
    std::uint32_t old = 0;
    if (row_.recno != 0 && rec == row_.now.data()) {
        old = memo_pointer(f, rec);
        const char* written = row_.append  ? nullptr
                              : exclusive_ ? stored_record(row_.recno)
                                           : row_.base.data();
        if (written && old == memo_pointer(f, written)) old = 0;
    }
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
    commit_row();
    auto* cdx = dynamic_cast<CdxIndex*>(index.get());
    if (cdx && !cdx->writable()) cdx = nullptr;
    // The mark (when the index has changes), the rows, the index pages, the
    // row count, and the mark cleared with that count: an interruption at
    // any point leaves the mark set, or the table and index in step.
    if (writable_ && fd_ >= 0) {
        for (auto& w : windows_) write_back(w);
        if (cdx) cdx->flush();
        if (exclusive_ && header_dirty_) {
            write_header_counts();
            write_eof_mark();
            header_dirty_ = false;
        }
        if (cdx && cdx->changing()) cdx->finish_change(count_);
        if (index && !cdx) index->flush();
    } else if (index) {
        index->flush();
    }
}

void TableFile::set_index_flag(bool on) {
    require_writable();
    std::uint8_t flags = on ? (table_flags_ | 0x01) : (table_flags_ & ~0x01);
    if (flags == table_flags_) return;
    table_flags_ = flags;
    pwrite_fd(fd_, &table_flags_, 1, 28);
}

}  // namespace xbase
