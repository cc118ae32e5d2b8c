#include "datastore/backup.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/creation.h"
#include "datastore/restore.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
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
void copy_plain(const fs::path& from, const fs::path& to_folder) {
    const std::string name = from.filename().string();
    const fs::path target = xbase::find_nocase(to_folder, name);
    const fs::path temporary = to_folder / ("." + name + ".copy");
    try {
        fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
        fs::rename(temporary, target);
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
    f.backup = platform::host_path(root + "backup");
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

bool backup_present(BackupKind kind, const BackupFolders& f) {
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

void copy_folder_files(const fs::path& from, const fs::path& to, CopyReport& report) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        failed(report, from, xbase::errc::file_missing, "Folder does not exist: " + from.string());
        return;
    }
    try {
        fs::create_directories(to);
    } catch (const fs::filesystem_error& e) {
        failed(report, to, xbase::errc::file_create, e.what());
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(from, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    if (ec) {
        failed(report, from, xbase::errc::file_io, ec.message());
        return;
    }
    std::sort(files.begin(), files.end());
    std::set<std::string> tables;  // stems of the tables, whose memo files go with them
    for (const auto& file : files)
        if (xbase::ascii_lower(file.extension().string()) == ".dbf")
            tables.insert(xbase::ascii_lower(file.stem().string()));
    for (const auto& file : files) {
        const std::string extension = xbase::ascii_lower(file.extension().string());
        if (left_out(extension)) continue;
        if (extension == ".fpt" && tables.contains(xbase::ascii_lower(file.stem().string())))
            continue;
        if (file.filename().string().ends_with(".copy") && file.filename().string()[0] == '.')
            continue;  // a plain copy of ours left by a crash
        attempt(report, file, [&] {
            if (extension == ".dbf")
                xbase::copy_table_pair(file, to / file.filename());
            else
                copy_plain(file, to);
        });
    }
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

CopyReport restore_backup(BackupKind kind, const BackupFolders& f) {
    CopyReport report;
    xbase::WorkAreas::global().close_all();
    if (kind == BackupKind::everything)
        for (const char* name : {"lconfig.dbf", "ldefine.dbf", "morva.ini"})
            copy_named(f.backup, name, f.program, report);
    if (kind != BackupKind::work_folder) copy_folder_files(f.backup_base, f.base, report);
    if (kind != BackupKind::base_data) {
        if (f.backup_work.empty())
            unknown_folder(report, "work folder");
        else
            copy_folder_files(f.backup_work, f.work, report);
    }
    refresh_safety_copies(f.base, report);
    return report;
}

void refresh_safety_copies(const fs::path& base, CopyReport& report) {
    const TableNames names = current_names();
    const fs::path tbackup = platform::join_checked(platform::program_folder(), "tbackup");
    try {
        check_names(names);
        fs::create_directories(tbackup);
    } catch (const xbase::Error& e) {
        failed(report, tbackup, e.code(), e.what());
        return;
    } catch (const fs::filesystem_error& e) {
        failed(report, tbackup, xbase::errc::file_create, e.what());
        return;
    }
    for (const SafetyCopy& copy : safety_copies(names)) {
        // A table the base folder lacks keeps its older safety copy, from
        // which the set-up makes it again.
        const fs::path from = table_path(base, copy.target);
        std::error_code ec;
        if (!fs::is_regular_file(from, ec)) continue;
        attempt(report, from,
                [&] { xbase::copy_table_pair(from, table_path(tbackup, copy.backup)); });
    }
}

}  // namespace datastore
