#pragma once

// The portrait bid form "입찰양식(종,종합)": one row per foodstuff of the
// period in `sfrep14` (the row table of the statements and inspection
// sheets too), optionally in one block per supplier with block totals, and
// the grand total. Printed by the purchase-request printer the stock window
// shares, on pages of 45 and then 54 rows, or exported to excel\order41.txt.

#include <cstddef>
#include <string>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t portrait_bid_form = 3;

// Empties and fills sfrep14 from the per-foodstuff rows of the scope of the
// boxes (the current huncstmr1 row); the grand total row with the prices box.
void newrep41(const OrderPrint& s);

// What the printers of sfrep14 read of the screen besides the header inputs.
struct RowsPrint {
    HeaderInputs header;
    std::string range;     // the range text of the period boxes
    std::string delivery;  // the delivery box
};

// Prints (one job per page), previews or, in PrintMode::excel, writes
// excel\order41.txt without touching the hand-off. False when the user left
// a wait.
bool prnrep41(PrintMode mode, const RowsPrint& w, const PrintRoute& route = {});

}  // namespace orderdocs
