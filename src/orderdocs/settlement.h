#pragma once

// The settlement "결산서": the orders of a freely chosen range of days, by
// supplier (each supplier's header row with its area code, telephone and
// total, then its foodstuffs) or by item (each foodstuff, then the
// suppliers that delivered it), optionally with one dated row per order
// day, and the grand total in the first row. Built into `sfrep18`, all
// texts; printed as one job with the layout "sford8113" or exported to
// excel\order81.txt.
//
// Reads the order lines "ctdfood1" (loaded for the range), the supplier
// list "huncstmr1" and the per-foodstuff lines of new14 ("sfrep141").

#include <cstddef>
#include <string>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t settlement = 11;

// Loads the orders of the days from `first` to `last` (date keys, both
// included) into ctdfood1; the two boxes' texts come back.
PeriodTexts init3(std::string_view first, std::string_view last);

// By supplier: every supplier of huncstmr1 with "전업체", else the current
// one. By item: the lines of new14 for the boxes, with every supplier that
// delivered each. `list` adds the dated rows.
void newrep81(const OrderPrint& s, bool list);
void newrep82(const OrderPrint& s, bool list);

struct SettlementPrint {
    HeaderInputs header;
    std::string start_box, end_box;  // the settlement's range as shown
    bool by_supplier = true;
    bool list = false;
};

// The title: the work path's "l " record, else the "l@" record of
// "보고서명181" (by supplier) or "보고서명182" (by item), model and modelid
// at full width; else the fixed title.
std::string settlement_title(bool by_supplier, std::string_view code);

// Prints or previews the whole table as one job, or in PrintMode::excel
// writes excel\order81.txt without touching the hand-off. False when the
// user left the wait.
bool prnrep81(PrintMode mode, const SettlementPrint& w, const PrintRoute& route = {});

}  // namespace orderdocs
