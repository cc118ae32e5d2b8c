#pragma once

// The journal-data transfer `sfdtin32` as plain functions: the screen state,
// the export defaults and the period chooser, the manifest, the export steps
// of each kind into staged copies in the program's temp\ and onto a drive,
// the reading of a medium's manifest on the import side, and the closing.
// The form (ui/sfdtin32.h) shows this state and calls it; tests drive it
// without a window, through the scripted dialog service.
//
// The medium. Every table is first built in temp\ as a staged copy, named
// after the table with "t" in front (tsfdbf1.dbf); a few whole-file copies
// keep their names there (sfdbf5s, huncstmr, cscode4). Then:
// - drive A: or B: without a package: each staged copy goes into the
//   drive's root under the table's own name (sfdbf1.dbf), memo files
//   alongside, and most staged copies are deleted; the manifest goes there
//   as lconfiga.dbf;
// - drive C:: the staged copies in temp\, with temp\tlconfig.dbf, are the
//   medium, and nothing is written outside the program folder;
// - a package (all kinds, "Compressed"): the staged copies stay in the
//   program's temp folder, and exactly those this run staged are packed into
//   its own compressed\sending\wdataa.exe, which then goes to the drive's
//   root.
// Index files never travel. The recipe copies are sfdbf9 and sfdbf3 and the
// order-file copy ctfood whatever the local names are.
//
// The manifest is a table of the lconfig layout without index: one row per
// level of the sender's work-path code (a copy of its lconfig node, "g@" on
// the selected one), then the period row "g " "이동기간" with the start and
// end in display form ("2003.05.04.일").
//
// Disk errors. A copy or build that fails for want of a ready, writable
// drive takes the drive message ("A: 드라이브를 확인하여 주십시오." and the
// like) with OK and Cancel: OK writes the manifest again when its staged
// copy is still there and repeats what failed; Cancel stops the run and
// says which files the medium lacks. Nothing is left out silently.
//
// Rows of a shared folder. The adjustments and orders may come from a common
// folder that several work paths write: only this path's rows and rows of
// no work path (a blank fourth byte of `id2`) travel, never another path's.
//
// `lconfig` is opened in the program folder (order lc) by load(); texts are
// CP949 bytes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/array1.h"

namespace xbase {
class Table;
}

namespace transfer {

namespace fs = std::filesystem;

inline constexpr int help_topic = 2660;
inline constexpr int bar_width = 350;

enum class Direction { export_ = 1, import_ = 2 };
enum class Drive { a = 1, b = 2, c = 3 };

// The run was stopped by the user at a drive message; what the medium lacks
// was said.
struct RunStopped {
    std::vector<std::string> missing;
    bool told = false;  // the reason was shown already
};

// The names a journal package may hold: the staged copies of every kind and
// the manifest tlconfig.dbf.
const std::vector<std::string>& package_members();

class JournalTransfer {
public:
    // Screen state.
    std::string basedata, workdata, recipe, comndata, id2, comment;
    int id = 0;
    bool sfdtin3 = false;

    // Controls.
    int optiongroup1 = 1;  // direction
    int optiongroup2 = 3;  // drive: 1 A:, 2 B:, 3 C:
    // check(1) .. check(11); check(1) "기존자료무시" and check(2) "전체일지자료"
    // ticked at start.
    core::Array1<bool, 11> check;
    std::string text1, text2;  // display form
    std::string label2;        // status line
    int label4 = 0;            // bar, 0 .. 350

    // Called after each change of the status line or the bar, so that a
    // window can show the progress of a long run.
    std::function<void()> progress;
    // The builder's time limit for a package.
    std::chrono::seconds package_limit{300};

    JournalTransfer();

    // Load and Init: the folders and code from the global state, every other
    // screen and table closed through the application object's cleanup
    // (unless the opener did so already), lconfig opened, the bar at 0, init2.
    void load(bool clean = true);
    std::string caption() const;

    // ---- export defaults and the period chooser
    void init2();
    // A click on a date box or label while exporting: the chooser opened for
    // the range, id 1. False when there is no chooser.
    bool open_chooser(bool from_text1);
    // Text1 or Text2 received the focus: the chosen range taken once.
    void period_focus();

    // ---- the medium's manifest on the import side
    // Reads the manifest of the chosen drive (the package unpacked first
    // with Check11); the sender into tdata(7), the folder list, the period.
    // True when a manifest was read: the status then holds the five-second
    // notice, and notice_done() gives the next text.
    bool init3();
    void notice_done();
    // Check2 or Check11 changed: the kind boxes shown while Check2 is off.
    void set_check2(bool on);
    // True when, importing, a manifest was read again (see init3).
    bool set_check11(bool on);
    bool kinds_shown() const { return !check(2); }
    // The run ("진행"): an export; the import merge is not there yet.
    bool can_run() const { return optiongroup1 == 1; }
    void run();
    // Closing: the set-up after an import, else the released windows back;
    // "sf32" marked closed in olist.
    void close();

    // ---- the manifest and the export steps
    void tlconfig();
    void check31();
    void check41();
    void check51();
    void check61();
    void check71();
    void check81();
    void check101();
    // The 53 fields of a foodstuff row copied by name between the master
    // and its staged copy: 1 master into copy, 2 copy into master. Both
    // tables stand on the row; `pairs`, when given, are the field pairs
    // (index in the table written, index in the one read) worked out once.
    static void check33(int n, xbase::Table& master, xbase::Table& copy,
                        const std::vector<std::pair<int, int>>* pairs = nullptr);

    // Folders.
    fs::path temp() const;
    fs::path drive_root() const;  // A: or B: (C: gives temp())
    fs::path sending() const;     // compressed\sending\ of the program folder
    bool on_drive() const { return optiongroup2 != 3; }
    // The medium is the drive's root: A: or B: without a package.
    bool drive_medium() const { return on_drive() && !check(11); }
    bool base_data() const { return check(2) || check(9); }

    // The files of the medium this run writes, in the order written, as
    // named on the medium (drive A: or B:) or in temp\ (drive C:).
    std::vector<std::string> medium_files() const;
    // The staged files this run made in temp\, by name, for a package.
    const std::set<std::string>& staged() const { return staged_; }

private:
    struct Journal;
    void journal_step(const Journal& j);
    void status(std::string_view utf8);
    void bar(int width);
    // Runs `op`; a disk error takes the drive message, OK repeating it.
    void guarded(const std::function<void()>& op);
    // A staged copy into the drive's root under its medium name.
    void to_drive(std::string_view staged_dbf, std::string_view medium_dbf);
    void remove_staged(std::string_view name);
    void copy_whole(const fs::path& from_folder, std::string_view name, bool to_medium);
    // Adds the foodstuff keys of the staged table `from` to tsfdbf5, each
    // once, with the master's whole row when it has the key.
    void foodstuffs_from(xbase::Table& tsfdbf5, std::string_view from);
    void mark_written(std::string_view name);
    // A table `name` staged in temp\ by this run (with its memo file).
    void note_staged(std::string_view name);
    std::string disk_message() const;
    // Packs the staged files into compressed\sending\wdataa.exe and copies
    // it to the drive; a failed build is told and stops the run.
    void package_export();
    // Finds the package of the chosen drive (or asks for it) and unpacks it
    // into temp\; false, with the status or a message saying why, when no
    // manifest came out of it.
    bool package_import();

    std::set<std::string> staged_;
    std::set<std::string> written_;  // medium files written by this run
    std::vector<std::string> expected_;
};

// The display form of a date key "yyyymmdd": "2003.05.04." and the short
// weekday name; the date key of a display text (bytes 1-4, 6-7, 9-10).
std::string display_date(std::string_view key);
std::string key_of_display(std::string_view display);

// Whether an error number means a drive not ready or not writable.
bool is_disk_error(int number);

}  // namespace transfer
