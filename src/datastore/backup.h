#pragma once

// The backup of the data to a backup folder and the restore from it: where
// the folder lies, what each kind copies, and the copies themselves. The
// main menu asks the questions and closes the screens; everything here works
// on the files and the global state alone.
//
// Backup folder layout under the root (the root followed directly by
// "backup\"): lconfig.dbf, ldefine.dbf and morva.ini; basedata\ with the
// files of the base folder; and the work folder's text ldir(2), below its
// drive, with the files of the work folder. Only the files directly in a
// folder are copied, never its sub-folders, and no index file: the set-up
// run rebuilds every index after a restore.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace datastore {

namespace fs = std::filesystem;

enum class BackupKind { everything, base_data, work_folder };

// Each of ldata(1) to ldata(4) that is not blank, trimmed and followed by
// "/", in order (CP949).
std::string backup_path_text();

// The backup root: the modelid, trimmed, of the lconfig record "c " of the
// work path's first four code bytes with the device "백업 Drive", else of the
// first "c@" record of that device; when there is neither, the "c@" record
// with the model "E (이동) Drive" and a blank modelid is appended. Empty: the
// program folder. lconfig is opened (order lc) when it is not open.
std::string backup_root();

struct BackupFolders {
    std::string root;      // as stored (CP949)
    fs::path backup;       // root + "backup\"
    fs::path backup_base;  // ... + "basedata\"
    fs::path backup_work;  // ... + ldir(2) below its drive
    fs::path program;      // the program folder
    fs::path base;         // ldir(1)
    fs::path work;         // ldir(2)
};
// The folders for the root from the global state. The root is confined as
// every configured drive prefix is (a drive followed by plain folder
// levels), and the work folder's text is joined one checked name at a
// time: a root like "..\tmp" or "/etc", or a ".." in ldir(2), is refused
// (xbase::Error invalid_argument).
BackupFolders backup_folders(const std::string& root);

// The backup folder as the messages show it, in the stored form: the root
// followed by "backup\" ("E:\backup\"); under the program folder, that
// folder's own path.
std::string backup_folder_text(const std::string& root);

// The backup a restore of this kind needs is there: both folders for
// everything, the base-data folder or the work-folder one otherwise.
bool backup_present(BackupKind kind, const BackupFolders& folders);

struct CopyFailure {
    std::string file;  // host path of the file that was not copied
    int number = 0;    // the error number
    std::string message;
};
struct CopyReport {
    int copied = 0;  // files copied (a table and its memo count as one)
    std::vector<CopyFailure> failed;
    // A restore refused before it replaced anything: the data is as it was.
    bool refused = false;
    bool ok() const { return failed.empty(); }
};

// The files directly in `from` into `to` (created when missing), index files
// left out. A target without sub-folders is replaced whole: the copies are
// made and synced in a new folder beside it (".<name>.new"), the target's
// files that no copy replaces linked in beside them, and that folder put in
// the target's place by two renames, so that a crash leaves the old folder
// or the new one, and the next copy, backup_present or restore finishes or
// drops what it left. Otherwise (sub-folders, or a file system that cannot
// link) file by file: a table goes with its memo file as one pair that a
// crash leaves old or new, other files are copied under a temporary name
// and renamed. Either way the target's own index file of a copied table
// goes, so that a restored table never meets an index of other rows; a
// file that fails is recorded, its older copy kept, and the next one
// copied; files of `to` that `from` lacks stay.
void copy_folder_files(const fs::path& from, const fs::path& to, CopyReport& report);

// The copies of a backup of this kind, with every table closed: lconfig
// (order lc) and ldefine (order ldefine) are open again when it returns.
CopyReport make_backup(BackupKind kind, const BackupFolders& folders);

// The copies of a restore of this kind, with every table closed; nothing is
// opened again (the set-up run follows). Every restore ends by refreshing
// the safety copies in tbackup\ from the base folder as it now stands, so
// that the set-up's restore from the safety copies brings back what was
// just restored (or what the base folder held), not the tables of the last
// clean exit.
//
// All or nothing. First every backup table is opened and each of its rows
// and memos read, and a table whose memo file is missing from the backup
// (while it has memo fields, or its target has a memo file) is refused;
// then every target table is opened exclusively and held so, and one that
// another workstation has open is refused (1705); then every file is
// copied beside its target. Any failure so far: the copies are removed,
// nothing is replaced and the report says `refused`, naming the file.
// Then the restore journal of the program folder records every copy,
// synced, the copies are put in place and the journal is removed; a kill
// from the journal on leaves it for finish_restore at the next start.
CopyReport restore_backup(BackupKind kind, const BackupFolders& folders);

// The journal of a restore under way, in the program folder.
inline constexpr const char* restore_journal_name = "restore.job";

// At the start: a restore that a crash cut short after its commit point is
// done again from the backup, whose files it has not changed, and its
// journal removed; one cut short before it only loses its copies (the
// report says `refused`: nothing was replaced). Nothing when there is no
// journal; otherwise the report (a failure keeps the journal, for the
// start after).
std::optional<CopyReport> finish_restore(const fs::path& program);

}  // namespace datastore
