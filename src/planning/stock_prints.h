#pragma once

// The stock window's prints and spreadsheet exports: the stock journal and
// the stock list as print jobs "sfrep4", the journal as the text file
// excel\inout.txt, and in the supplies mode the purchase request of the
// day's receipts, printed page by page ("sford311", "sford3111" to
// "sford3113") or written to excel\order41.txt. The exports are opened in
// the spreadsheet program named in morva.ini.
//
// What everything here reads:
// - the tables the stock window keeps open under their aliases (see
//   planning/ledger.h): the stock list "sfdbf4c", the ledger "sfdbf4" and
//   master "sfdbf41" of the kind shown; the print work tables "sfrep4",
//   "sfrep14" and "sfrep141"; the foodstuff master "sfdbf5" and, for the
//   purchase request with amounts, the base-folder supplies price list
//   "sfdbf4b1"; `lconfig` (titles, approval labels, flags). A work table
//   that is not open is opened from the program folder's tempx exclusively
//   and stays open under its name.
// - the working context: the institution core::g().ldata(1).
// - the window's values, handed in a StockPrintContext.
// The functions fill core::g().pdata rows 1 and 2 as the print runner reads
// them. They show no window of their own except the hand-off wait (when no
// observer is given) and the program dialog. Hiding the adjustment window
// before a print and putting the stock list back on its first row afterwards
// are the window's part.
//
// Texts are CP949 bytes; dates are eight-digit keys.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "planning/ledger.h"
#include "printrunner/handoff.h"

namespace planning {

// The menu code of the stock window's print mode, whose prints cover food
// and supplies together.
inline constexpr std::string_view print_menu = "menu4240";

// The window's values the prints read.
struct StockPrintContext {
    StockWindow window;        // ymd1 (day shown), id2 (work-path code), menua (mode)
    std::string ymd8;          // week-of-month digit + weekday digit (Sunday 1 .. Saturday 7)
    std::string workdata;      // the ledger folder, stored form (the print mode's mk4240)
    std::string basedata;      // the base folder, stored form: the supplies price list and
                               // the foodstuff master when they are not open
    std::string request_date;  // the purchase-request date text as the window shows it
    bool amounts = false;      // the "금액" box is ticked
};

// Where print jobs go. The window leaves both empty: the wait window of the
// print hand-off and the runner beside the program.
struct PrintRoute {
    printrunner::WaitObserver* observer = nullptr;  // nullptr: the hand-off's wait window
    std::filesystem::path runner_folder{};          // empty: beside the running program
};

// ---- Header values

// "2003.05.07 (수)": the day shown with the weekday letter of its weekday
// digit (the second byte of ymd8; the date's own weekday when that is not a
// digit 1..7).
std::string day_text(std::string_view ymd1, std::string_view ymd8);

// Report title, approvals and date: pdata (1,1) title, (1,2)..(1,5) the four
// approval labels, (1,8) day_text. code "41" the journal, "42" the stock
// list (they differ by the title record only). Reads `lconfig` by the work
// path's first four bytes with the "@" fall-back; appends nothing.
void mkpdata(std::string_view code, const StockPrintContext& ctx);

// The hand-off header of a journal or stock-list job from pdata and
// ldata(1): Title = "sfrep4", mode, (1,1), institution, (1,2)..(1,5), (1,8).
printrunner::JobHeader journal_header(std::string_view mode);
// The hand-off header of a purchase-request page: Title = report, mode,
// (1,1), (1,2); Line1 = institution, (1,3), (1,5), (1,6), (1,7), (1,8),
// (1,9), (1,10); Line2 = (2,1)..(2,7), (2,9) as one digit, (2,10).
printrunner::JobHeader request_header(std::string_view report, std::string_view mode);

// ---- Journal and stock list

// The print mode's combined list: empties the stock list, opens the food
// ledger of ctx.workdata and fills the list (new42), then opens the
// supplies ledger of the same folder under the same aliases and appends
// its items. The supplies ledger stays open under "sfdbf4"/"sfdbf41".
void mk4240(const StockPrintContext& ctx);

enum class StockPrint {
    journal,     // rows with input, output or closing stock not 0; code "41"
    stock_list,  // rows with closing stock not 0; code "42"
};

// One "sfrep4" job: in the print mode the combined list first; mkpdata;
// waits for the hand-off, writes doprint.dbf with the stock list's fields
// and the chosen rows in the order they were added, the header, starts the
// runner. mode: "preview" (the "수불" / "재고" commands) or "prompt" (the
// print pictures). False when the user left the wait (nothing handed over).
// Raises xbase::Error 1405 when the runner cannot be started.
bool print_stock(StockPrint what, std::string_view mode, const StockPrintContext& ctx,
                 const PrintRoute& route = {});

// ---- Journal export

// The item text of one half of an export row: name(std1std2), kept in 26
// bytes; for a unit other than "KG" (any case) cut or padded to 14 bytes
// without splitting a character, then ":" and the unit in 4 bytes.
std::string export_item_text(std::string_view name, std::string_view std1, std::string_view std2,
                             std::string_view unit);

// The journal export without opening it: in the print mode the combined
// list first; mkpdata "41"; fills "sfrep4" (class order, moved items then
// stock-only items of each class, marks "p"/"P" only, at least 55 rows) and
// writes excel\inout.txt under the program folder (the folder made when
// missing, the file overwritten), CP949 with CR LF. Gives the file's path.
std::filesystem::path write_journal_export(const StockPrintContext& ctx);

// ---- Supplies purchase request

enum class RequestMode { print, preview, excel };

// Collects the stock list's receipts (input > 0) into "sfrep141" by item and
// copies them in item order into "sfrep14", with the "*****" marker row and,
// with ctx.amounts, prices and the "*****금액합계" total row. May write the
// price list (a 0 row for an item without price) and the foodstuff master
// (a blank short name filled in).
void newrep41(const StockPrintContext& ctx);

// The pages of n request rows: 1 up to 45 rows, else 1 + ceil((n - 45) / 54).
int request_page_count(std::size_t rows);

// Fills pdata rows 1 and 2 for the request, pads "sfrep14" to its pages and
// hands one job per page ("sford311" for a single page; else "sford3111",
// "sford3112".., "sford3113" through "sfrep141"), modes "prompt" for the
// first page and "printer" for the others when printing, "preview" for all
// when previewing. RequestMode::excel hands nothing over and writes
// excel\order41.txt instead. False when the user left a wait (the later
// pages are dropped). Raises xbase::Error 1405 when the runner cannot be
// started.
bool prnrep41(RequestMode mode, const StockPrintContext& ctx, const PrintRoute& route = {});
// The paging, hand-over and export of prnrep41 with pdata rows 1 and 2 as
// they stand; the order print screen's bid form fills them its own way.
bool request_pages(RequestMode mode, const PrintRoute& route = {});

// ---- The spreadsheet program (datastore/spreadsheet.h)

// The window's "Excel" commands whole: write_journal_export then
// open_workbook("inout"); newrep41, prnrep41(excel) then
// open_workbook("order").
void export_journal(const StockPrintContext& ctx);
void export_request(const StockPrintContext& ctx);
// The request print and preview commands: newrep41 then prnrep41.
bool print_request(RequestMode mode, const StockPrintContext& ctx, const PrintRoute& route = {});

}  // namespace planning
