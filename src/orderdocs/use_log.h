#pragma once

// The purchase-and-use log "구입및사용일지" and the HACCP inspection log
// "검수(HACCP)일지": for one day, each foodstuff that was carried in, bought
// or required, with the stock carried in plus bought, the quantity bought,
// the quantity required by the day's cost list, its unit price, purchase
// amount and cost, and the stock left; optionally in one block per
// supplier. Both logs are built alike into `sfrep172` (all texts); they
// differ in their layouts, page sizes (48/53 and 41/44 rows), supplier
// column and export file.
//
// Reads, for the day and whatever the work path of a row: the stock ledger
// "sfdbf4" (tag sfdbf4 on the date), the orders "ctdfood" (tag ctdfy) and
// the cost list "sfdbf22" (tag sfdbf22), the foodstuff master "sfdbf5", the
// supplier names "huncstmr" (tag ctc4) and the supplier scope "huncstmr1".
// `sfrep173` (tag sfrep173 on the key) holds the day's rows while the log
// is built and is the page table when it prints.

#include <cstddef>
#include <string>
#include <string_view>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t use_log = 9;
inline constexpr std::size_t haccp_log = 10;

inline bool is_log(std::size_t document) { return document == use_log || document == haccp_log; }

// The day's rows per foodstuff in sfrep173, in the order their foodstuffs
// first occur in the day's ledger rows; rows with nothing carried, bought
// or required are deleted.
void new721(std::string_view day);
// Moves the rows of the foodstuffs the current huncstmr1 supplier sold that
// day from sfrep173 to sfrep172 and closes the block (a total row with the
// prices box, then a separator row) when one moved.
void new722(std::string_view day, const OrderPrint& s);
// The whole log of the day for the scope of the boxes, totals and grand
// total included.
void newrep72(std::string_view day, const OrderPrint& s);

struct UseLogPrint {
    HeaderInputs header;
    std::string start_box;     // the day as the start box shows it
    bool first_option = true;  // the week/month pair on its first choice
};

// Prints (one job per page), previews or, in PrintMode::excel, writes
// excel\order721.txt / order722.txt without touching the hand-off.
// `document` is use_log or haccp_log. False when the user left a wait.
bool prnrep72(std::size_t document, PrintMode mode, const UseLogPrint& w,
              const PrintRoute& route = {});

}  // namespace orderdocs
