// Whole-table rewrites of an exclusive table: pack (the live rows and their
// memos written beside the originals with a fresh index, then renamed over
// them) and zap.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/file_util.h"
#include "xbase/table_file.h"

namespace xbase {

using namespace tablefile;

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
    // The packed table's index is built beside it before the commit point,
    // so that the packed rows never meet the old index.
    auto* cdx = index_damage.empty() ? dynamic_cast<CdxIndex*>(index.get()) : nullptr;
    const fs::path cdx_path = companion(".cdx");
    const fs::path tmp_cdx = with_suffix(cdx_path, ".pack");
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
        fs::remove(tmp_cdx, ec);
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
            if (io::sync(mout) != 0)
                fail_errno(errc::file_io, "Cannot write the packed memo file", tmp_memo);
        }
        if (io::sync(out) != 0) fail_errno(errc::file_io, "Cannot write the packed table", tmp_dbf);
        fs::remove(tmp_cdx, ec);
        if (cdx) {
            const std::vector<TagDef> defs = cdx->tag_defs();
            const std::uint64_t first = hdr.size();
            std::uint32_t next = 1;
            RowReader packed_rows = [&](std::uint32_t& recno, std::string& record) {
                if (next > live) return false;
                record.resize(rl);
                if (pread_full(out, record.data(), rl, first + (next - 1) * std::uint64_t(rl)) < rl)
                    fail(errc::damaged, "Packed table is short", tmp_dbf);
                recno = next++;
                return true;
            };
            CdxIndex::build_beside(tmp_cdx, fields_, defs, packed_rows);
        }
        // The commit point: from here an interrupted pack is finished on the next open.
        if (io::rename(tmp_dbf.c_str(), committed.c_str()) != 0)
            fail_errno(errc::file_io, "Cannot replace the table", path_);
    } catch (...) {
        discard();
        throw;
    }
    // Committed. The renames are tried again when they fail; should they
    // keep failing, this process must not write into the old files, which
    // the next open replaces with the packed ones.
    const bool placed = (!memo_ || rename_retried(tmp_memo, memo_path)) &&
                        (!cdx || rename_retried(tmp_cdx, cdx_path)) &&
                        rename_retried(committed, path_);
    if (!placed) {
        const std::string why = std::strerror(errno);
        ::close(out);
        if (mout >= 0) ::close(mout);
        writes_refused_ =
            "The table was packed, but its files could not be put in place (" + why +
            "); the next open finishes that, and the table takes no writes until then";
        fail(errc::file_io, writes_refused_, path_);
    }
    const bool synced = try_fsync_dir(path_.parent_path());
    const int sync_errno = errno;

    // Carry on with the packed files; the lock taken on the new file stays.
    unmap();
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
    if (cdx && reopen_index) {
        reopen_index();
    } else if (rebuild_tags) {
        rebuild_tags();
    }
    if (!synced)
        throw Error(errc::file_io, "The table was packed, but its folder could not be synced: " +
                                       path_.string() + ": " + std::strerror(sync_errno));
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
    row_.clear();  // the row being changed goes with the others
    auto* cdx = index_damage.empty() ? dynamic_cast<CdxIndex*>(index.get()) : nullptr;
    try {
        // The index is marked before the rows go: until its rebuild it is
        // out of step. The count goes before the rows, so that a table cut
        // short at any point still opens.
        if (cdx) cdx->mark_changing();
        unmap();
        unsigned char hd[7];
        header_date(hd);
        put_le32(hd + 3, 0);
        pwrite_fd(fd_, hd, 7, 1);
        count_ = 0;
        header_dirty_ = false;
        if (io::truncate(fd_, header_length_) != 0)
            fail_errno(errc::file_io, "Cannot empty the table", path_);
        write_eof_mark();
        if (memo_) memo_->truncate();
    } catch (const Error& e) {
        // Keys of zapped rows must never answer a seek.
        if (cdx) index_failed(e.what());
        ++changes_;
        throw;
    }
    ++changes_;
    if (rebuild_tags) rebuild_tags();
}

}  // namespace xbase
