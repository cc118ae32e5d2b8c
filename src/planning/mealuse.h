#pragma once

// The cost sheet's side of the stock ledger: the day's meal use posted into
// the ledger of its stock folder, the day carried and summed, one item's
// stock figures, and the roll-forward in the modes the sheet's day buttons
// and its stock-window opening choose. The stock window's rules (ledger.h)
// hold, with these differences: the day summary `sfdbf43` is the running
// table, the sheet has no adjustments, the carried rows a roll-forward
// rewrites keep their `id2`, and every master row the sheet adds gets class
// "5" and print mark "p".
//
// Plain functions on the open tables: "sfdbf4" and "sfdbf41" (the ledger and
// master of the sheet's stock folder, or of the upper in/out folder while
// the sheet posts there), "sfdbf22" (the work folder's day cost list) and
// the scratch tables "sfdbf42", "sfdbf43", "sfdbf4c" of tempx. Texts are
// CP949 bytes; dates are eight-digit keys.

#include <string>
#include <string_view>

#include "xbase/table.h"

namespace planning {

// What the operations read of the cost sheet.
struct MealUseSheet {
    std::string ymd1;      // the sheet's date
    std::string id2;       // its work-path code; "@" in byte 5 is a combined path
    std::string basedata;  // stored forms of the base and work folders,
    std::string workdata;  // handed to the head-count screen
    std::string caption;   // the sheet's caption: screen word (8 bytes), "--", context
};

// How far a roll-forward goes, from tymd(2) while a cost sheet posts.
enum class RollMode {
    full,        // "": through every later date, the master rewritten
    beforedate,  // moving to the day before: post only
    nextdate,    // moving to the day after: the next ledger date's carried rows only
    inoutput,    // the posting before the stock window opens: post only
};
// The mode of a tymd(2) text; anything but the three words is full.
RollMode roll_mode(std::string_view tymd2);
// The mode now in tymd(2).
RollMode current_roll_mode();

// The sheet's stock folder (stored form): the common in/out folder of the
// work path when one is configured, else the work folder. The configured
// names join only through the platform's checked join: a name that would
// leave the data tree raises datastore::RefusedName. Needs `lconfig` open.
std::string cost_ledger_folder(const MealUseSheet& sheet);

// Posts this work path's meal-use rows of ymd1 (one per day-cost row, in
// stored order: its own rows reused, new ones appended with its code, the
// surplus deleted; receipts, carried rows, adjustments and other paths'
// meal use untouched), then normalises the date's rows and rebuilds the day
// summary over every work path. On a combined path nothing is posted, the
// day is only summed.
void new4(const MealUseSheet& sheet);

// Carries stock into ymd1 when the date has no ledger rows yet, posts and
// sums the day (new4), and rebuilds the emptied stock list from the summary.
void new42(const MealUseSheet& sheet);

// The stock figures of one item, as the four boxes show them.
struct StockFigures {
    double instock = 0, input = 0, output = 0, outstock = 0;
    std::string text4, text5, text6, text7;  // "이월", "입고", "출고", "재고"
};
// The figures of the working-list row with this 44-byte key: a blank name
// (the entry row) gives zeros and adds nothing; a key missing from the stock
// list is appended to it with zero figures and the master's class and mark
// (the master row made when missing).
StockFigures new4c(const MealUseSheet& sheet, std::string_view key);

// Posts and sums the day (new4 after emptying `sfdbf42`), then, unless the
// mode is beforedate or inoutput, rolls the summary forward through the
// later ledger dates (nextdate: the first later date only, the master left
// as it is, when there is one) and rewrites the master dated the last date
// rolled.
void new41(const MealUseSheet& sheet, RollMode mode);
inline void new41(const MealUseSheet& sheet) { new41(sheet, current_roll_mode()); }

// Opens the head-count screen for the sheet's date: the hand-off values
// tymd(1), tdir(1), tdir(2), tdata(7), an open head-count screen closed
// first, "lb51" marked open, and the screen opened with 1 and "급식인원" +
// the caption from its ninth byte. False, and nothing done, when the screen
// is not registered in this run.
bool new4a(const MealUseSheet& sheet);

}  // namespace planning
