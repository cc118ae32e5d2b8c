#include "datastore/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/creation.h"
#include "datastore/restore.h"
#include "datastore/workpath.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

namespace datastore {

namespace {

// The device name is the fixed Korean text, whatever the language.
constexpr const char* backup_device = "백업 Drive";

// The store's own files that are not data: the indexes (rebuilt by the
// set-up run) and the scratch names of a replacement under way.
bool left_out(const std::string& extension) {
    return extension == ".cdx" || extension == ".idx" || extension == ".pack" ||
           extension == ".packed";
}

void failed(CopyReport& report, const fs::path& file, int number, const std::string& message) {
    report.failed.push_back({file.string(), number, message});
}

// A file that is not a table: copied beside its target and renamed over it.
// A file, or a folder's renames, on the disk. A folder that its file
// system cannot sync (some network shares) has nothing to sync.
void sync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    const bool synced = fd >= 0 && xbase::io::sync(fd) == 0;
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    if (!synced && !(fd >= 0 && (flags & O_DIRECTORY) && (saved == EINVAL || saved == ENOTSUP)))
        throw xbase::Error(xbase::errc::file_io,
                           "Cannot sync " + path.string() + ": " + std::strerror(saved));
}

void copy_plain(const fs::path& from, const fs::path& to_folder) {
    const std::string name = from.filename().string();
    const fs::path target = xbase::find_nocase(to_folder, name);
    const fs::path temporary = to_folder / ("." + name + ".copy");
    try {
        fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
        // The copy reaches the disk before it takes the old one's name, so
        // that a crash leaves the old copy or the new, never an empty file.
        sync_path(temporary, 0);
        fs::rename(temporary, target);
        sync_path(to_folder, O_DIRECTORY);
    } catch (...) {
        std::error_code ec;
        fs::remove(temporary, ec);
        throw;
    }
}

// One file of a copy, its failure recorded.
template <class F>
void attempt(CopyReport& report, const fs::path& file, F&& copy) {
    try {
        copy();
        ++report.copied;
    } catch (const xbase::Error& e) {
        failed(report, file, e.code(), e.what());
    } catch (const fs::filesystem_error& e) {
        failed(report, file, xbase::errc::file_io, e.what());
    }
}

// One named file of the program folder into a folder, or back. morva.ini
// is made only when a setting is first stored: one that is not there has
// nothing to copy.
void copy_named(const fs::path& from_folder, const char* name, const fs::path& to_folder,
                CopyReport& report) {
    const fs::path from = xbase::find_nocase(from_folder, name);
    std::error_code ec;
    if (std::string_view(name) == "morva.ini" && !fs::exists(from, ec)) return;
    attempt(report, from, [&] {
        if (!fs::is_regular_file(from, ec))
            throw xbase::Error(xbase::errc::file_missing, "File does not exist: " + from.string());
        fs::create_directories(to_folder);
        if (xbase::ascii_lower(from.extension().string()) == ".dbf")
            xbase::copy_table_pair(from, to_folder / name);
        else
            copy_plain(from, to_folder);
    });
}

void reopen_configuration(const fs::path& program) {
    auto& areas = xbase::WorkAreas::global();
    areas.use(program, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(program, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
}

// A folder of the layout that the global state cannot name.
void unknown_folder(CopyReport& report, const char* what) {
    failed(report, what, xbase::errc::invalid_argument, std::string("no ") + what + " is set");
}

}  // namespace

std::string backup_path_text() {
    const auto& g = core::g();
    std::string text;
    for (int i = 1; i <= 4; ++i) {
        const std::string_view part = xbase::trim(g.ldata(i));
        if (!part.empty()) text += std::string(part) + "/";
    }
    return text;
}

std::string backup_root() {
    auto& areas = xbase::WorkAreas::global();
    if (!areas.used("lconfig"))
        areas.use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    xbase::Table& lc = areas.get("lconfig");
    lc.set_order("lc");
    const std::string device = xbase::K(backup_device);
    const std::string code = core::g().ldata(7).substr(0, 4);
    bool found = !xbase::trim(code).empty() && lc.seek(core::lconfig_key("c ", device, code));
    if (!found) found = lc.seek(core::lconfig_key("c@", device));
    if (!found) {
        lc.append_blank();
        lc.replace("id1", "c@");
        lc.replace("device", device);
        lc.replace("model", xbase::K("E (이동) Drive"));
        lc.replace("modelid", "");
        lc.flush();
    }
    return std::string(xbase::trim(lc.str("modelid")));
}

BackupFolders backup_folders(const std::string& root) {
    const auto& g = core::g();
    BackupFolders f;
    f.root = root;
    f.program = platform::program_folder();
    // The root is a drive prefix like the other drives of the configuration.
    f.backup = platform::join_checked(prefix_host_path(root), "backup");
    f.backup_base = platform::join_checked(f.backup, "basedata");
    // A blank base folder is the program folder's basedata\, never the
    // program folder itself.
    f.base = xbase::trim(g.ldir(1)).empty() ? platform::join_checked(f.program, "basedata")
                                            : platform::host_path(g.ldir(1));
    std::string work(xbase::trim(g.ldir(2)));
    if (!work.empty()) {
        f.work = platform::host_path(work);
        // Below its drive: "c:\workdata\1111\2003\" gives backup\workdata\1111\2003.
        if (work.size() >= 2 && work[1] == ':') work.erase(0, 2);
        fs::path target = f.backup;
        std::size_t at = 0;
        while (at <= work.size()) {
            const std::size_t end = std::min(work.find_first_of("\\/", at), work.size());
            if (end > at) target = platform::join_checked(target, work.substr(at, end - at));
            at = end + 1;
        }
        f.backup_work = target;
    }
    return f;
}

std::string backup_folder_text(const std::string& root) {
    const std::string text(xbase::trim(root));
    if (text.empty()) {
        std::string folder = platform::join_checked(platform::program_folder(), "backup").string();
        return folder + static_cast<char>(fs::path::preferred_separator);
    }
    const char last = text.back();
    return text + (last == '\\' || last == '/' ? "" : "\\") + "backup\\";
}

namespace {
void settle_folder(const fs::path& to);
void settle_folders(const BackupFolders& f) {
    try {
        settle_folder(f.backup_base);
        if (!f.backup_work.empty() && f.backup_work != f.backup) settle_folder(f.backup_work);
    } catch (const xbase::Error&) {
        // A folder that cannot be synced is settled again next time.
    } catch (const fs::filesystem_error&) {
    }
}
}  // namespace

bool backup_present(BackupKind kind, const BackupFolders& f) {
    settle_folders(f);
    std::error_code ec;
    const bool base = fs::is_directory(f.backup_base, ec);
    const bool work =
        !f.backup_work.empty() && f.backup_work != f.backup && fs::is_directory(f.backup_work, ec);
    switch (kind) {
        case BackupKind::everything:
            return base && work;
        case BackupKind::base_data:
            return base;
        case BackupKind::work_folder:
            return work;
    }
    return false;
}

namespace {

// The files of a folder a copy takes, in name order: every file directly in
// it but the indexes, the memo files of its tables (they go with their
// table) and the scratch copies of our own. False, with the failure
// recorded, when the folder cannot be read.
bool files_to_copy(const fs::path& from, std::vector<fs::path>& out, CopyReport& report) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        failed(report, from, xbase::errc::file_missing, "Folder does not exist: " + from.string());
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(from, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    if (ec) {
        failed(report, from, xbase::errc::file_io, ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());
    std::set<std::string> tables;  // stems of the tables, whose memo files go with them
    for (const auto& file : files)
        if (xbase::ascii_lower(file.extension().string()) == ".dbf")
            tables.insert(xbase::ascii_lower(file.stem().string()));
    for (const auto& file : files) {
        const std::string extension = xbase::ascii_lower(file.extension().string());
        const std::string name = file.filename().string();
        if (left_out(extension)) continue;
        if (extension == ".fpt" && tables.contains(xbase::ascii_lower(file.stem().string())))
            continue;
        if (name[0] == '.' && (name.ends_with(".copy") || name.starts_with(".restore-")))
            continue;  // a copy of ours left by a crash
        out.push_back(file);
    }
    return true;
}

bool is_table(const fs::path& file) {
    return xbase::ascii_lower(file.extension().string()) == ".dbf";
}

// A folder copied whole: the copies are made in a new folder beside the
// target, each synced, the target's files that stay linked in beside them,
// and the new folder synced and put in the target's place by two renames,
// so that a crash leaves the old folder or the new one, and its syncs are
// the copies' own and two of folders, not two a table.
fs::path new_folder(const fs::path& to) {
    return to.parent_path() / ("." + to.filename().string() + ".new");
}
fs::path old_folder(const fs::path& to) {
    return to.parent_path() / ("." + to.filename().string() + ".old");
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// A whole-folder copy cut short by a crash: between the renames the new
// folder is complete (it was synced before the first), so it takes the
// target's place; a new folder beside a target is one cut short before
// them, and goes; the old folder after them goes.
void settle_folder(const fs::path& to) {
    if (to.empty() || !to.has_filename()) return;
    const fs::path fresh = new_folder(to), old = old_folder(to);
    std::error_code ec;
    if (!is_folder(to) && is_folder(fresh) && is_folder(old)) {
        if (xbase::io::rename(fresh.c_str(), to.c_str()) != 0) return;  // tried again next time
        sync_path(to.parent_path(), O_DIRECTORY);
    } else if (!is_folder(to) && is_folder(old)) {
        if (xbase::io::rename(old.c_str(), to.c_str()) != 0) return;
        sync_path(to.parent_path(), O_DIRECTORY);
    }
    if (is_folder(fresh)) fs::remove_all(fresh, ec);
    if (is_folder(to) && is_folder(old)) fs::remove_all(old, ec);
}

// The names (lower case) a copied file takes over in the target: a table
// its memo and index files and the scratch files of a replacement of its
// own, a plain file its own name and our scratch copy of it.
void taken_names(const fs::path& file, bool table, std::set<std::string>& taken) {
    const std::string name = xbase::ascii_lower(file.filename().string());
    taken.insert(name);
    if (!table) {
        taken.insert("." + name + ".copy");
        return;
    }
    const std::string stem = xbase::ascii_lower(file.stem().string());
    for (const char* n : {".fpt", ".cdx", ".dbf.pack", ".dbf.packed", ".fpt.pack"})
        taken.insert(stem + n);
}

// The whole-folder copy is for a target without sub-folders, which a swap
// would carry away (a file system that cannot link the target's own files
// is found out by the copy, which then gives way).
bool whole_folder_possible(const fs::path& to) {
    std::error_code ec;
    if (!is_folder(to)) return !fs::exists(to, ec);
    for (const auto& e : fs::directory_iterator(to, ec))
        if (e.is_directory(ec)) return false;
    return !ec;
}

// A file copied to `to` through the store's file seam, not synced yet; on a
// failure `to` is removed.
void copy_unsynced(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw xbase::Error(errno == ENOENT ? xbase::errc::file_missing : xbase::errc::file_io,
                           "Cannot open " + from.string() + ": " + std::strerror(errno));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        throw xbase::Error(xbase::errc::file_io,
                           "Cannot create " + to.string() + ": " + std::strerror(saved));
    }
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && xbase::io::pwrite_all(out, buf.data(), std::size_t(n), at) != 0)) {
            error = errno;
            break;
        }
        if (n == 0) break;
        at += n;
    }
    ::close(in);
    ::close(out);
    if (error != 0) {
        std::error_code ec;
        fs::remove(to, ec);
        throw xbase::Error(xbase::errc::file_io,
                           "Cannot copy to " + to.string() + ": " + std::strerror(error));
    }
}

// False, having changed nothing of the target, when the new folder could
// not be made or linked; the copy then goes file by file.
bool copy_whole_folder(const std::vector<fs::path>& files, const fs::path& to, CopyReport& report) {
    const fs::path fresh = new_folder(to), old = old_folder(to);
    std::error_code ec;
    fs::remove_all(fresh, ec);
    if (!fs::create_directories(fresh, ec)) return false;
    auto give_up = [&] {
        fs::remove_all(fresh, ec);
        return false;
    };
    // The target's own files: linked into the new folder unless a copy
    // takes their name; those of a copy that fails are linked after it.
    std::vector<fs::path> own;
    if (is_folder(to)) {
        for (const auto& e : fs::directory_iterator(to, ec))
            if (e.is_regular_file(ec)) own.push_back(e.path());
        if (ec) return give_up();
    }
    auto link_own = [&](const std::set<std::string>& names, bool inside) {
        for (const auto& p : own) {
            const std::string name = p.filename().string();
            if (names.contains(xbase::ascii_lower(name)) != inside) continue;
            if (::link(p.c_str(), (fresh / name).c_str()) != 0) return false;
        }
        return true;
    };
    std::set<std::string> all_taken;
    for (const auto& file : files) taken_names(file, is_table(file), all_taken);
    if (!link_own(all_taken, false)) return give_up();

    // Every copy written first and then each synced: a file made while the
    // one before it is being synced waits for that sync, so written one
    // after the other they would each wait.
    struct Copy {
        fs::path source;
        bool table = false;
        std::vector<fs::path> written;
    };
    std::vector<Copy> made;
    CopyReport copies;
    std::set<std::string> kept;  // the names of the copies that failed
    auto drop = [&](const Copy& c) {
        for (const auto& w : c.written) fs::remove(w, ec);
        taken_names(c.source, c.table, kept);
    };
    for (const auto& file : files) {
        Copy c{file, is_table(file), {}};
        const std::size_t before = copies.failed.size();
        const fs::path memo = xbase::find_nocase(file.parent_path(), file.stem().string() + ".fpt");
        const bool with_memo = c.table && fs::is_regular_file(memo, ec);
        attempt(copies, file, [&] {
            c.written.push_back(fresh / file.filename());
            copy_unsynced(file, c.written.back());
            if (with_memo) {
                c.written.push_back(fresh / memo.filename());
                copy_unsynced(memo, c.written.back());
            }
        });
        if (copies.failed.size() != before)
            drop(c);
        else
            made.push_back(std::move(c));
    }
    for (const Copy& c : made) {
        try {
            for (const auto& w : c.written) sync_path(w, 0);
        } catch (const xbase::Error& e) {
            --copies.copied;
            failed(copies, c.source, e.code(), e.what());
            drop(c);
        }
    }
    if (!kept.empty() && !link_own(kept, true)) return give_up();
    try {
        sync_path(fresh, O_DIRECTORY);
    } catch (const xbase::Error&) {
        return give_up();
    }
    const bool replacing = is_folder(to);
    if (replacing && xbase::io::rename(to.c_str(), old.c_str()) != 0) return give_up();
    if (xbase::io::rename(fresh.c_str(), to.c_str()) != 0) {
        const int saved = errno;
        if (replacing) xbase::io::rename(old.c_str(), to.c_str());
        give_up();
        failed(report, to, xbase::errc::file_io,
               "Cannot put the copies in place: " + to.string() + ": " + std::strerror(saved));
        return true;
    }
    report.copied += copies.copied;
    report.failed.insert(report.failed.end(), copies.failed.begin(), copies.failed.end());
    try {
        sync_path(to.parent_path(), O_DIRECTORY);
    } catch (const xbase::Error& e) {
        failed(report, to, e.code(), e.what());
    }
    fs::remove_all(old, ec);
    return true;
}

}  // namespace

void copy_folder_files(const fs::path& from, const fs::path& to, CopyReport& report) {
    std::vector<fs::path> files;
    if (!files_to_copy(from, files, report)) return;
    try {
        fs::create_directories(to.parent_path());
        settle_folder(to);
    } catch (const fs::filesystem_error& e) {
        failed(report, to, xbase::errc::file_create, e.what());
        return;
    } catch (const xbase::Error& e) {
        failed(report, to, e.code(), e.what());
        return;
    }
    if (whole_folder_possible(to) && copy_whole_folder(files, to, report)) return;
    try {
        fs::create_directories(to);
    } catch (const fs::filesystem_error& e) {
        failed(report, to, xbase::errc::file_create, e.what());
        return;
    }
    for (const auto& file : files)
        attempt(report, file, [&] {
            if (is_table(file))
                xbase::copy_table_pair(file, to / file.filename());
            else
                copy_plain(file, to);
        });
}

CopyReport make_backup(BackupKind kind, const BackupFolders& f) {
    CopyReport report;
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    const bool base = kind != BackupKind::work_folder;
    const bool work = kind != BackupKind::base_data;
    if (base) {
        try {
            fs::create_directories(f.backup_base);
        } catch (const fs::filesystem_error& e) {
            failed(report, f.backup_base, xbase::errc::file_create, e.what());
        }
    }
    if (kind == BackupKind::everything)
        for (const char* name : {"lconfig.dbf", "ldefine.dbf", "morva.ini"})
            copy_named(f.program, name, f.backup, report);
    reopen_configuration(f.program);
    if (base) copy_folder_files(f.base, f.backup_base, report);
    if (work) {
        if (f.backup_work.empty())
            unknown_folder(report, "work folder");
        else
            copy_folder_files(f.work, f.backup_work, report);
    }
    return report;
}

namespace {

// One copy of a restore: a table with its memo file, or a plain file.
struct RestoreStep {
    fs::path from;
    fs::path to;  // the target file (its folder exists when the step runs)
    bool table = false;
};

// The name a file is copied to beside its target before it is put in place.
fs::path staged(const fs::path& target) {
    return target.parent_path() / (".restore-" + target.filename().string());
}
fs::path memo_file(const fs::path& dbf) {
    return xbase::find_nocase(dbf.parent_path(), dbf.stem().string() + ".fpt");
}
fs::path staged_memo(const fs::path& target) {
    return staged(target.parent_path() / (target.stem().string() + ".fpt"));
}
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

[[noreturn]] void io_failed(const std::string& what, const fs::path& p) {
    throw xbase::Error(xbase::errc::file_io, what + " " + p.string() + ": " + std::strerror(errno));
}

void sync_folder(const fs::path& folder) {
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) io_failed("Cannot open", folder);
    const int rc = xbase::io::sync(d);
    ::close(d);
    if (rc != 0) io_failed("Cannot sync", folder);
}

void remove_staged(const std::vector<RestoreStep>& steps) {
    std::error_code ec;
    for (const auto& step : steps) {
        fs::remove(staged(step.to), ec);
        if (step.table) fs::remove(staged_memo(step.to), ec);
    }
}

// The copies of a restore of this kind, in order: the configuration, the
// base folder, the work folder.
std::vector<RestoreStep> restore_plan(BackupKind kind, const BackupFolders& f, CopyReport& report) {
    std::vector<RestoreStep> steps;
    auto folder = [&](const fs::path& from, const fs::path& to) {
        std::vector<fs::path> files;
        if (!files_to_copy(from, files, report)) return;
        for (const auto& file : files)
            steps.push_back(
                {file, xbase::find_nocase(to, file.filename().string()), is_table(file)});
    };
    if (kind == BackupKind::everything)
        for (const char* name : {"lconfig.dbf", "ldefine.dbf", "morva.ini"}) {
            const fs::path from = xbase::find_nocase(f.backup, name);
            // morva.ini is made only when a setting is first stored.
            if (std::string_view(name) == "morva.ini" && !present(from)) continue;
            if (!present(from))
                failed(report, from, xbase::errc::file_missing,
                       "File does not exist: " + from.string());
            else
                steps.push_back({from, xbase::find_nocase(f.program, name), is_table(from)});
        }
    if (kind != BackupKind::work_folder) folder(f.backup_base, f.base);
    if (kind != BackupKind::base_data) {
        if (f.backup_work.empty())
            unknown_folder(report, "work folder");
        else
            folder(f.backup_work, f.work);
    }
    return steps;
}

// Every row and every memo of a backup table read through the store; a
// table whose memo file is missing refused before it could cost the
// target's memo file.
void check_backup_table(const RestoreStep& step, CopyReport& report) {
    const fs::path memo = memo_file(step.from);
    try {
        auto t = xbase::Table::open(step.from, xbase::OpenMode::shared);
        bool memo_fields = false;
        for (const auto& field : t->fields())
            memo_fields = memo_fields || field.type == 'M' || field.type == 'G';
        if (!present(memo) && (memo_fields || present(memo_file(step.to)))) {
            failed(report, memo, xbase::errc::memo_missing,
                   "The backup has no memo file: " + memo.string());
            return;
        }
        const int fields = static_cast<int>(t->fields().size());
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            for (int i = 0; i < fields; ++i) (void)t->str(i);
        }
    } catch (const xbase::Error& e) {
        failed(report, e.code() == xbase::errc::memo_missing && !present(memo) ? memo : step.from,
               e.code(), e.what());
    } catch (const std::exception& e) {
        failed(report, step.from, xbase::errc::damaged, e.what());
    }
}

// The target held open exclusively until the restore has put its files in
// place; one another workstation has open refuses the restore. A target
// the store cannot open (damaged: what a restore is for) is replaced all
// the same.
void hold_target(const RestoreStep& step, std::vector<std::unique_ptr<xbase::Table>>& held,
                 CopyReport& report) {
    if (!present(step.to)) return;
    try {
        held.push_back(xbase::Table::open(step.to, xbase::OpenMode::exclusive));
    } catch (const xbase::Error& e) {
        if (e.code() == xbase::errc::file_in_use)
            failed(report, step.to, e.code(),
                   "The table is open on another workstation: " + step.to.string());
    }
}

void stage(const RestoreStep& step) {
    fs::create_directories(step.to.parent_path());
    xbase::copy_file_synced(step.from, staged(step.to));
    if (!step.table) return;
    if (present(memo_file(step.from))) {
        xbase::copy_file_synced(memo_file(step.from), staged_memo(step.to));
    } else {
        std::error_code ec;
        fs::remove(staged_memo(step.to), ec);  // never another copy's memo file
    }
}

void put_in_place(const RestoreStep& step) {
    if (!step.table) {
        if (xbase::io::rename(staged(step.to).c_str(), step.to.c_str()) != 0)
            io_failed("Cannot replace", step.to);
        sync_folder(step.to.parent_path());
        return;
    }
    const fs::path memo = staged_memo(step.to);
    xbase::replace_table_pair(step.to, staged(step.to), present(memo) ? memo : fs::path{});
}

// The same copy again from the backup, at the next start.
void redo(const RestoreStep& step) {
    std::error_code ec;
    fs::remove(staged(step.to), ec);
    if (step.table) fs::remove(staged_memo(step.to), ec);
    fs::create_directories(step.to.parent_path());
    if (step.table)
        xbase::copy_table_pair(step.from, step.to);
    else
        copy_plain(step.from, step.to.parent_path());
}

// The journal: "staging" (copies are being made beside the targets:
// nothing is replaced yet) or "commit" (they are put in place), then one
// line a step, "T" (a table) or "F", the source and the target, separated
// by tabs; host paths hold no tab or line break.
void write_journal(const fs::path& program, const std::vector<RestoreStep>& steps, bool committed) {
    std::string text = committed ? "commit\n" : "staging\n";
    for (const auto& step : steps)
        text += std::string(step.table ? "T" : "F") + "\t" + step.from.string() + "\t" +
                step.to.string() + "\n";
    const fs::path journal = program / restore_journal_name;
    const fs::path scratch = program / (std::string(".") + restore_journal_name);
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) io_failed("Cannot create", scratch);
    const bool ok =
        xbase::io::pwrite_all(fd, text.data(), text.size(), 0) == 0 && xbase::io::sync(fd) == 0;
    ::close(fd);
    if (!ok || xbase::io::rename(scratch.c_str(), journal.c_str()) != 0) {
        std::error_code ec;
        fs::remove(scratch, ec);
        io_failed("Cannot write", journal);
    }
    sync_folder(program);
}

std::vector<RestoreStep> read_journal(const fs::path& journal, bool& committed) {
    std::vector<RestoreStep> steps;
    std::ifstream in(journal);
    std::string line;
    committed = std::getline(in, line) && line == "commit";
    while (std::getline(in, line)) {
        const auto a = line.find('\t');
        const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        steps.push_back(
            {line.substr(a + 1, b - a - 1), line.substr(b + 1), line.substr(0, a) == "T"});
    }
    return steps;
}

void remove_journal(const fs::path& program) {
    std::error_code ec;
    fs::remove(program / restore_journal_name, ec);
    sync_folder(program);
}

// The safety copies the restored base folder gives, as steps after the
// restore's own: each from the base folder as it will stand.
void safety_steps(const fs::path& base, const std::vector<RestoreStep>& restored,
                  std::vector<RestoreStep>& steps, CopyReport& report) {
    const TableNames names = current_names();
    const fs::path tbackup = platform::join_checked(platform::program_folder(), "tbackup");
    try {
        check_names(names);
    } catch (const xbase::Error& e) {
        failed(report, tbackup, e.code(), e.what());
        return;
    }
    for (const SafetyCopy& copy : safety_copies(names)) {
        const fs::path from = table_path(base, copy.target);
        // A table the base folder lacks keeps its older safety copy, from
        // which the set-up makes it again.
        const bool restored_here = std::any_of(
            restored.begin(), restored.end(),
            [&](const auto& s) { return xbase::ascii_iequals(s.to.string(), from.string()); });
        if (restored_here || present(from))
            steps.push_back({from, table_path(tbackup, copy.backup), true});
    }
}

}  // namespace

CopyReport restore_backup(BackupKind kind, const BackupFolders& f) {
    CopyReport report;
    xbase::WorkAreas::global().close_all();
    settle_folders(f);
    const std::vector<RestoreStep> steps = restore_plan(kind, f, report);
    auto refuse = [&] {
        report.refused = true;
        return report;
    };
    if (!report.ok()) return refuse();
    for (const auto& step : steps)
        if (step.table) check_backup_table(step, report);
    if (!report.ok()) return refuse();
    std::vector<std::unique_ptr<xbase::Table>> held;
    for (const auto& step : steps)
        if (step.table) hold_target(step, held, report);
    if (!report.ok()) return refuse();
    // The safety copies come after the restore's own copies, in the journal
    // too, so that the next start brings them in step with what it restores.
    CopyReport names_report;
    std::vector<RestoreStep> safety;
    safety_steps(f.base, steps, safety, names_report);
    std::vector<RestoreStep> all = steps;
    all.insert(all.end(), safety.begin(), safety.end());
    auto journal = [&](bool committed) {
        try {
            write_journal(f.program, all, committed);
        } catch (const xbase::Error& e) {
            failed(report, f.program / restore_journal_name, e.code(), e.what());
        }
    };
    // Staging first, in the journal's knowledge: a crash meanwhile leaves
    // copies that the next start removes.
    journal(false);
    for (const auto& step : steps) {
        if (!report.ok()) break;
        try {
            stage(step);
        } catch (const xbase::Error& e) {
            failed(report, step.from, e.code(), e.what());
        } catch (const fs::filesystem_error& e) {
            failed(report, step.from, xbase::errc::file_io, e.what());
        }
    }
    if (report.ok()) journal(true);
    if (!report.ok()) {
        remove_staged(steps);
        std::error_code ec;
        fs::remove(f.program / restore_journal_name, ec);
        return refuse();
    }

    // The commit point is behind: what fails from here on is done again by
    // the next start from the journal.
    for (const auto& step : steps) attempt(report, step.to, [&] { put_in_place(step); });
    held.clear();
    for (const auto& step : safety)
        attempt(report, step.from, [&] {
            fs::create_directories(step.to.parent_path());
            xbase::copy_table_pair(step.from, step.to);
        });
    if (report.ok()) {
        try {
            remove_journal(f.program);
        } catch (const xbase::Error& e) {
            failed(report, f.program / restore_journal_name, e.code(), e.what());
        }
    }
    report.failed.insert(report.failed.end(), names_report.failed.begin(),
                         names_report.failed.end());
    return report;
}

std::optional<CopyReport> finish_restore(const fs::path& program) {
    const fs::path journal = xbase::find_nocase(program, restore_journal_name);
    if (!present(journal)) return std::nullopt;
    CopyReport report;
    xbase::WorkAreas::global().close_all();
    bool committed = false;
    const auto steps = read_journal(journal, committed);
    if (committed)
        for (const auto& step : steps) attempt(report, step.to, [&] { redo(step); });
    else
        remove_staged(steps);  // cut short before it replaced anything
    report.refused = !committed;
    if (report.ok()) {
        try {
            remove_journal(program);
        } catch (const xbase::Error& e) {
            failed(report, journal, e.code(), e.what());
        }
    }
    return report;
}

}  // namespace datastore
