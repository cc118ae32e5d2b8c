#pragma once

// The bid forms. The portrait "입찰양식(종,종합)": one row per foodstuff of
// the period in `sfrep14` (the row table of the statements and inspection
// sheets too), optionally in one block per supplier with block totals, and
// the grand total; printed by the purchase-request printer the stock window
// shares, on pages of 45 and then 54 rows, or exported to
// excel\order41.txt. The landscape "입찰양식(횡,종합)": the same rows two
// foodstuffs a line in `sfrep13` (left half fields ending 1, right half 2,
// the marker rows in the right half), on pages of 33 and then 37 lines
// through `sfrep131`, or exported to excel\order31.txt.

#include <cstddef>
#include <string>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t landscape_bid_form = 2;
inline constexpr std::size_t portrait_bid_form = 3;

// Empties and fills sfrep14 from the per-foodstuff rows of the scope of the
// boxes (the current huncstmr1 row); the grand total row with the prices box.
void newrep41(const OrderPrint& s);

// Empties and fills sfrep13 the same way, a block's foodstuffs alternately
// in the left and the right half; each block starts a new line.
void newrep31(const OrderPrint& s);

// What the printers of sfrep14 and sfrep13 read of the screen besides the header inputs.
struct RowsPrint {
    HeaderInputs header;
    std::string range;     // the range text of the period boxes
    std::string delivery;  // the delivery box
};

// Prints (one job per page), previews or, in PrintMode::excel, writes
// excel\order41.txt without touching the hand-off. False when the user left
// a wait.
bool prnrep41(PrintMode mode, const RowsPrint& w, const PrintRoute& route = {});
// The landscape form the same way; PrintMode::excel writes excel\order31.txt.
bool prnrep31(PrintMode mode, const RowsPrint& w, const PrintRoute& route = {});

}  // namespace orderdocs
