// The steps follow a pack's: the new files are given the names a pack writes
// beside a table (".pack"), the table's rename to ".packed" is the commit
// point, and the open of the target finishes a committed replacement or
// removes the scratch files of one that did not commit.

#include "xbase/table_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/file_util.h"
#include "xbase/table_file.h"

namespace xbase {

using namespace tablefile;

namespace {

[[noreturn]] void failed(const std::string& what, const fs::path& p) {
    throw Error(errc::file_io, what + " " + p.string() + ": " + std::strerror(errno));
}

// The target's own name when it exists in another letter case.
fs::path existing_name(const fs::path& dbf) {
    return find_nocase(dbf.parent_path(), dbf.filename().string());
}

void sync_file(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) failed("Cannot open", p);
    const int rc = io::sync(fd);
    ::close(fd);
    if (rc != 0) failed("Cannot sync", p);
}

// With the new files already under their ".pack" names beside the target.
// `committed` turns true at the commit point: from there on a failure leaves
// the files for the next open of the target to finish, and they must stay.
void commit(const fs::path& dbf, const fs::path& pack_dbf, const fs::path& pack_fpt,
            bool& committed_point) {
    const fs::path dir = dbf.parent_path();
    const fs::path fpt = find_companion(dbf, ".fpt");
    const fs::path cdx = find_companion(dbf, ".cdx");
    std::error_code ec;
    // Before the commit point: a crash from here on leaves the old rows
    // without their index, which the store reports as missing.
    if (fs::exists(cdx, ec) && !fs::remove(cdx, ec)) {
        errno = ec.value();
        failed("Cannot remove", cdx);
    }
    fsync_dir(dir);
    const fs::path committed = with_suffix(dbf, ".packed");
    if (io::rename(pack_dbf.c_str(), committed.c_str()) != 0) failed("Cannot replace", dbf);
    committed_point = true;
    // Committed: an open of the target finishes what is left undone, so
    // renames that keep failing are no failure of the copy while the target
    // is a table such an open finishes. A folder that cannot be synced is a
    // failure, because a crash may then undo the copy.
    bool placed = true;
    if (!pack_fpt.empty()) {
        placed = rename_retried(pack_fpt, fpt);
    } else if (fs::exists(fpt, ec)) {
        fs::remove(fpt, ec);  // a memo file the new table does not use
    }
    if (!placed || !rename_retried(committed, dbf)) {
        const int saved = errno;
        if (!fs::is_regular_file(dbf, ec)) {
            errno = saved;
            failed("Cannot replace", dbf);  // no open will finish it
        }
    }
    if (!try_fsync_dir(dir))
        throw Error(errc::file_io, "The table was copied over " + dbf.string() +
                                       ", but its folder could not be synced: " +
                                       std::strerror(errno));
}

void discard(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    fs::remove(a, ec);
    if (!b.empty()) fs::remove(b, ec);
}

}  // namespace

// Copies through the store's file seam, synced, so that a full disk or a
// crash in the middle is seen like any other write of the store.
void copy_file_synced(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT) throw Error(errc::file_missing, "File does not exist: " + from.string());
        failed("Cannot open", from);
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        failed("Cannot create", to);
    }
    std::vector<char> buf(1 << 20);
    off_t off = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && io::pwrite_all(out, buf.data(), std::size_t(n), off) != 0)) {
            ok = false;
            break;
        }
        if (n == 0) break;
        off += n;
    }
    if (ok && io::sync(out) != 0) ok = false;
    const int saved = errno;
    ::close(in);
    ::close(out);
    if (!ok) {
        std::error_code ec;
        fs::remove(to, ec);
        errno = saved;
        failed("Cannot copy to", to);
    }
}

void copy_table_pair(const fs::path& from_dbf, const fs::path& target_dbf) {
    const fs::path from = existing_name(from_dbf);
    const fs::path from_fpt = find_companion(from, ".fpt");
    const fs::path dbf = existing_name(target_dbf);
    const fs::path pack_dbf = with_suffix(dbf, ".pack");
    std::error_code ec;
    const bool memo = fs::is_regular_file(from_fpt, ec);
    const fs::path pack_fpt = memo ? with_suffix(find_companion(dbf, ".fpt"), ".pack") : fs::path{};
    bool committed = false;
    // A source open in this process is copied with what it holds in memory.
    TableFile::flush_in_process(from);
    try {
        copy_file_synced(from, pack_dbf);
        if (memo) copy_file_synced(from_fpt, pack_fpt);
        commit(dbf, pack_dbf, pack_fpt, committed);
    } catch (...) {
        if (!committed) discard(pack_dbf, pack_fpt);
        throw;
    }
}

void replace_table_pair(const fs::path& target_dbf, const fs::path& new_dbf,
                        const fs::path& new_fpt) {
    const fs::path dbf = existing_name(target_dbf);
    const fs::path pack_dbf = with_suffix(dbf, ".pack");
    const fs::path pack_fpt =
        new_fpt.empty() ? fs::path{} : with_suffix(find_companion(dbf, ".fpt"), ".pack");
    bool committed = false;
    try {
        sync_file(new_dbf);
        if (!new_fpt.empty()) sync_file(new_fpt);
        if (!new_fpt.empty() && io::rename(new_fpt.c_str(), pack_fpt.c_str()) != 0)
            failed("Cannot rename", new_fpt);
        if (io::rename(new_dbf.c_str(), pack_dbf.c_str()) != 0) failed("Cannot rename", new_dbf);
        commit(dbf, pack_dbf, pack_fpt, committed);
    } catch (...) {
        if (!committed) discard(pack_dbf, pack_fpt);
        throw;
    }
}

}  // namespace xbase
