#pragma once

// The monthly order sheet "월간양식(종,날짜)": a calendar of the period, one
// row per day, with nine foodstuff columns a page, each cell the quantity
// ordered of that foodstuff that day. The foodstuffs are the rows of
// `sfrep141` (new14's list of the scope) in tag order, nine a page. The
// screen shows one page in `mdn2`; a print page is filled in `mdn21` (at
// least 41 rows) with the columns' short names, units, average unit prices,
// quantities and amounts in pdata rows 2 to 6, and printed with "sford411",
// or written to excel\order21.txt.
//
// Reads "ctdfood1" (the order lines, tag ctdf1), "ctfood" (short name and
// unit per foodstuff, tag ctf) and the current "huncstmr1" row for the
// scope. The cells count the lines of the scope that chose the columns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t monthly_sheet = 1;
inline constexpr int monthly_columns = 9;
inline constexpr std::size_t monthly_page_rows = 41;

// Empties `days` (mdn2 or mdn21) and appends a row per day from ymd1 to
// ymd7: "mm.dd(weekday)", two blanks for the month while it stays the one
// of the day before.
void day_rows(xbase::Table& days, std::string_view ymd1, std::string_view ymd7);

// The day rows of mdn2, new14's list in sfrep141; the page count (the
// foodstuffs divided by nine, rounded up; 0 for none). Page 1 is filled.
int newrep21(const OrderPrint& s);

// Fills the cells of mdn2 with the page's foodstuffs; the headers of grid
// columns 2 to 10 (the short names from ctfood, empty past the page's
// foodstuffs).
std::vector<std::string> mdnw(const OrderPrint& s, int page);

// What the printer reads of the screen besides the header inputs.
struct MonthlyPrint {
    HeaderInputs header;
    std::string label;  // the period label as the screen shows it, untrimmed
    std::string ymd1, ymd7;
    int page1 = 1, page2 = 0;  // the page shown, the page count
};

// Print: every page, the first "prompt", the others "printer"; preview: the
// page shown; excel: every page into excel\order21.txt. False when the user
// left a wait.
bool prnrep21(PrintMode mode, const MonthlyPrint& w, const PrintRoute& route = {});

// One print page into mdn21 and pdata rows 2 to 6, then sent (print and
// preview) or added to `text` (excel). False when the user left the wait.
bool mdnp(PrintMode mode, int page, const MonthlyPrint& w, std::string& text,
          const PrintRoute& route = {});

}  // namespace orderdocs
