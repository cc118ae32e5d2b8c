#pragma once

// Editing the day plans from the planning launcher's week grid: a dish slot
// pasted (inserted) or deleted at a grid row, a whole day pasted from a
// launcher's column or deleted, and the persons fed of a day written into its
// plan rows. Every slot change is made in the work folder's `sfdbf1` and
// repeated, on the rows of the launcher's own work path only, in the same
// table of the common day-report, common order and upper order folders, so
// that the parent work paths see the same plan.
//
// Plain functions on tables and the launcher's context; the launcher
// (menulist.h) reads the pop-up's command and calls them. Texts are CP949.
// `lconfig` and `ldefine` must be open (as the launcher opens them).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"
#include "launcher/context.h"

namespace xbase {
class Table;
}

namespace launcher {

enum class SlotEdit { insert, remove };

// One slot change on the rows of day `day` ("yyyymmdd") at position k in
// one `sfdbf1`, whose order must be `sfdbf1` (date + position). With
// `only_id2` non-empty only the rows of that work path count (a common
// folder); an inserted row gets `id2`.
//
// Insert: the dish at k and the dishes at the consecutive positions after
// it move one position down, up to the first gap; the new dish takes k; the
// servings of the day are carried along. Remove: every dish after k moves
// up one row, gaps included, and the day's last row is deleted; nothing
// happens when no row sits at k or after. True when anything was written.
bool ripple_day(xbase::Table& sfdbf1, std::string_view day, std::string_view dish, int k,
                SlotEdit mode, std::string_view id2, std::string_view only_id2 = {});

// A common folder a slot change is repeated in.
struct MirrorFolder {
    std::string stored;  // stored form, ending in "\"
    std::string host;    // host path of the folder
};
struct MirrorSet {
    std::vector<MirrorFolder> folders;  // in rippling order
    // Names of the configuration refused by the checked join (they would
    // leave the data tree): those kinds are skipped.
    std::vector<std::string> refused;
};
// The mirror folders of the launcher's path, in the order day-report,
// common order, upper order: each by the common-path rule with the first
// four bytes of the launcher's code; a kind without a record or with a blank
// folder, a folder equal to the work folder or to one already taken, and a
// folder without `sfdbf1.dbf` are left out.
MirrorSet mirror_folders(const LauncherContext& ctx);

// One edit of a sequence: dish, position, mode.
struct SlotChange {
    std::string dish;
    int k = 1;
    SlotEdit mode = SlotEdit::insert;
};

struct EditOutcome {
    bool done = false;  // the work folder's table was edited
    int mirrored = 0;   // common folders rippled
    std::vector<std::string> refused;
};

// A slot edit of one day as the journal records it (core/journal.h): the
// folders in rippling order (the work folder first) with this path's rows
// of the day as they were, and the changes.
inline constexpr std::string_view grid_edit_operation = "grid-edit";
struct DayRow {
    std::string n, menu;
    double man = 0;
    std::string id2;
};
struct GridEditFolder {
    std::string stored;
    std::vector<DayRow> before;
};
struct GridEdit {
    std::string day, id2;
    std::vector<GridEditFolder> folders;
    std::vector<SlotChange> changes;
};
core::JournalRecord grid_edit_record(const GridEdit& edit);
// Raises std::runtime_error on a record that is not a grid edit's.
GridEdit grid_edit_of(const core::JournalRecord& record);
// The changes run in each folder, after, with `restore`, this path's day
// put back as the record has it first (so that running it twice gives the
// tables of once); the work folder's table open under `sfdbf1` afterwards.
EditOutcome apply_grid_edit(const GridEdit& edit, bool restore);
// An edit again from its record, at the next login.
void rerun_grid_edit(const core::JournalRecord& record);
void register_grid_edit_rerunner();

// `popup` for a sequence of changes on one day of the launcher's path: each
// change in the work folder's `sfdbf1` and then in each mirror folder's; the
// work folder's table is under the alias `sfdbf1` (order `sfdbf1`)
// afterwards, whatever the alias held before. Nothing is written when the
// path's folder names were refused or the work folder has no `sfdbf1.dbf`.
// A change that writes nothing in any folder ends the sequence: the ones
// after it would write nothing either (deletes at row 1 of an emptied day).
EditOutcome edit_day(const LauncherContext& ctx, std::string_view day,
                     const std::vector<SlotChange>& changes);

// The dishes of column `weekday` (1 .. 7) of a scratch week-grid table, row
// by row (blank dishes included).
std::vector<std::string> grid_column(xbase::Table& grid, int weekday);

// `new4a`: the persons fed of `day` from the work folder's `sfdbf4a` into
// `man` of every plan row of that day in the work folder (the common folders
// keep theirs). False, and nothing written, when the work folder's
// `sfdbf4a` or `sfdbf1` is missing or the folders were refused.
bool write_persons_fed(const LauncherContext& ctx, std::string_view day);

}  // namespace launcher
