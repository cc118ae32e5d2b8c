#pragma once

// The stock ledgers after a journal import: the meal-use rows rebuilt from
// the merged cost lists, the sender's adjustments merged, the receipts
// reposted from the merged orders, and the re-roll of the carried stock from
// the period start. Two ledgers are written, the first and then the second:
// the first is the common in/out folder's, or the work folder's when the
// work path has none; the second the upper in/out folder's, when that is
// another folder and holds a ledger.
//
// Which rows are this path's. The meal-use rows and receipts an import wrote
// carry the whole five-byte local code. The receipts the order screens post
// carry the first three bytes of it; the merged orders stand for them, so
// they go with the period's own, else they would count twice. Adjustments
// are merged as the export chose them: this path's (the first four bytes
// alike) and those of no path (a blank fourth byte); another path's rows in
// a shared ledger are never touched, and their quantities enter the roll.
//
// The re-roll (check43) writes only carried rows ("이월") and the stock
// master: every other row keeps its fields, and its `input` and `output`
// count whatever its kind. A ledger with no row on or after the period
// start is not re-rolled: its master keeps the closing stock that the carry
// forward of a later date reads.
//
// Each step records itself in the journal (core/journal.h) with its rows
// before its first write, so that the next login finishes a step a crash
// cut short; each step gives the same ledgers when it runs twice. Texts are
// CP949 bytes, dates eight-digit keys.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"

namespace transfer {

// The ledger folders of an import (stored forms).
struct LedgerFolders {
    std::string first;
    std::optional<std::string> second;
};
// As an import resolves them for the local code: the fixed Korean device
// texts, the first four bytes of the code; the second only when it is
// another folder than the first and holds a ledger. Needs `lconfig` open.
LedgerFolders import_ledger_folders(std::string_view code, std::string_view workdata);

// The kind boxes of a run, as the re-roll table reads them.
struct ImportRun {
    bool all_kinds = true;  // "전체일지자료"
    bool cost_sheets = false, adjustments = false, orders = false;
};
enum class LedgerStep { meal_use, adjustments, receipts };
// Whether a ledger step of the run re-rolls: in the run of all kinds only
// the receipts do (the last step that touches the ledgers); a run of one
// kind imports only its first ticked kind, which always re-rolls.
bool reroll_after(LedgerStep step, const ImportRun& run);

// What every ledger step reads.
struct LedgerImport {
    std::string ymda, ymdb;  // the period, date keys
    std::string code;        // the local work-path code, five bytes
    bool replace = true;     // "기존자료무시"
    LedgerFolders folders;
    bool reroll = true;  // reroll_after() of the step
    // The status line, given UTF-8.
    std::function<void(std::string_view)> status;
};

// A row of the merged cost lists of the period (the work folder's sfdbf22).
struct CostLine {
    std::string date;  // yyyymmdd
    std::string key;   // the 44-byte foodstuff key
    double mass = 0;
};
// A row of the merged orders of the period (the first order target).
struct OrderLine {
    std::string date;
    std::string key;
    std::string company;  // ctcode4
    double order = 0;
};

// A step given no period (blank or not a date key, or start after end):
// nothing is changed.
struct EmptyPeriod : std::invalid_argument {
    EmptyPeriod() : std::invalid_argument("the import has no period") {}
};
// A staged table whose fields are not those its step reads: nothing of its
// kind is changed. name() is the staged table's file name.
class StagedRefused : public std::runtime_error {
public:
    explicit StagedRefused(std::string name)
        : std::runtime_error("the staged table " + name + " is not of the ledger's layout"),
          name_(std::move(name)) {}
    const std::string& name() const noexcept { return name_; }

private:
    std::string name_;
};

// The first ledger folder holds no ledger: nothing is changed. folder() is
// its stored form.
class NoLedger : public std::runtime_error {
public:
    explicit NoLedger(std::string folder)
        : std::runtime_error("no stock ledger in " + folder), folder_(std::move(folder)) {}
    const std::string& folder() const noexcept { return folder_; }

private:
    std::string folder_;
};

// The ledger part of check42: for each ledger, this path's meal-use rows of
// the period replaced by one per cost line, then the re-roll when asked.
void import_meal_use(const LedgerImport& in, const std::vector<CostLine>& lines);

// check52 after its source step: the staged adjustments (`staged`, a table
// of the ledger layout) merged into the first ledger (rows outside the
// period dropped; replace mode: this path's and no path's adjustments of the
// period deleted first; keep mode: the incoming rows of a date dropped when
// the ledger holds a row of that date of this path or of none), each with
// the local code; re-rolled when asked; then the first ledger's adjustments
// of the period of this path and of none, with the local code, replace this
// path's in the second ledger. Raises StagedRefused before any ledger is
// touched.
void import_adjustments(const LedgerImport& in, const std::filesystem::path& staged);

// The ledger part of check62: for each ledger, this path's receipts of the
// period (the whole code, and the order screens' three bytes) replaced by
// one per order line; re-rolled always.
void import_receipts(const LedgerImport& in, const std::vector<OrderLine>& lines);

// The re-roll alone, for each ledger: what an import calls when its ledger
// rows were written by steps that leave the re-roll to a later one which
// did not run.
void reroll_ledgers(const LedgerImport& in);

// check43: the re-roll of the ledger open as "sfdbf4" (exclusive, order
// sfdbf4) and the master open as "sfdbf41" of the same folder, from the
// period start ymda, with the work tables sfdbf42 and sfdbf44 of tempx
// (opened exclusively, emptied, and closed again). Shows "입고출고 자료를
// 정리 합니다." and leaves the ledger open. False when the ledger has no row
// on or after ymda: nothing is written then.
bool check43(std::string_view ymda, const std::function<void(std::string_view)>& status = {});

// The journal operations of the steps, and their re-runners.
inline constexpr std::string_view meal_use_operation = "ledger-mealuse";
inline constexpr std::string_view adjustments_operation = "ledger-adjust";
inline constexpr std::string_view receipts_operation = "ledger-receipts";
inline constexpr std::string_view reroll_operation = "ledger-reroll";
void rerun_ledger_step(const core::JournalRecord& record);
void register_ledger_rerunners();

}  // namespace transfer
