#pragma once

// The orders of a period as expected deliveries: every order row becomes a
// receipt in the stock ledger `sfdbf4` of the stock folder (its `smemo` the
// supplier's company code, blank until allocated), the stock is rolled
// forward after every posting, and the closing of the allocation screen
// publishes the path's orders and receipts into the parent order and stock
// folders, so that a parent work path sees what its children ordered.
//
// Which rows are this path's: in the stock folder the receipts whose `id2`
// begins with the first three bytes of the work-path code (and, without a
// common order record, those with a blank `id2`); in the parent ledger those
// whose `id2` begins with its first four bytes; in the parent order table
// the rows whose `id2` is the whole code. Rows of other paths, carried,
// meal-use and adjustment rows are never touched.
//
// Every step replaces what this path wrote before for each day of the
// period, so each can run twice with the result of once. The first day's
// carry-forward is the exception: it is given only to a day without rows,
// which a posting cut short no longer is, so the carried rows are worked out
// before the first write and kept in the journal record with the rest.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"
#include "datastore/common_folders.h"
#include "ordering/period.h"
#include "xbase/table.h"

namespace ordering {

// A carried row the period's first day is given: the item and its stock.
struct Carried {
    std::string key;
    double stock = 0;
    bool operator==(const Carried&) const = default;
};
// The carried rows the ledger's carry-forward gives a day (ledger and
// per-item stock as they are now): none when the day has a row already,
// else the carried rows of the next ledger day, else every item of the
// per-item stock with a stock.
std::vector<Carried> carry_of(xbase::Table& ledger, xbase::Table& master, std::string_view day);
// The carry of the open "sfdbf4" and "sfdbf41" for the period's first day.
std::vector<Carried> carry_of(const OrderPeriod& p);
// The carry kept in a journal record under a name, and back.
void add_carry(core::JournalRecord& r, std::string_view name, const std::vector<Carried>& c);
std::vector<Carried> carry_from(const core::JournalRecord& r, std::string_view name);

// Receipt posting of the period into "sfdbf4" and "sfdbf41" (open): the
// first day's carry-forward, then each day's order rows written over this
// path's receipts of the day.
void new4(const OrderPeriod& p);
void new4(const OrderPeriod& p, const std::vector<Carried>& carry);
// The roll-forward of the open ledger from the first ledger day on or after
// the period's first day to its end, through the stock ledger's shared
// routine: carried rows keep their `id2`, new items of the per-item stock
// take the class of the row that brought them. With no ledger day there,
// nothing is rolled and the per-item stock stays as it is.
void new41(const OrderPeriod& p);
// new4, then new41.
void post_receipts(const OrderPeriod& p);
void post_receipts(const OrderPeriod& p, const std::vector<Carried>& carry);

// The parent folder of a kind (upper_order "상위경로발주", upper_inout
// "상위경로입출") for a work path: the folder rule sought with the code's
// first four bytes; no record or a blank folder gives none. A configured
// name that would leave the data tree raises datastore::RefusedName.
std::optional<std::string> parent_folder(std::string_view code, datastore::CommonKind kind);

// Publishes the period's orders into `ctdfood` of a parent order folder
// (stored form): each day's rows of this path (id2 = the whole code)
// replaced by the day's order rows.
void save1(const OrderPeriod& p, std::string_view parent_order_folder);
// Publishes the period's orders as receipts into the ledger of a parent
// stock folder (stored form): the first day's carry-forward from the
// parent's per-item stock, then each day's receipts of this path replaced.
// The parent's stock is not rolled forward.
void new4a(const OrderPeriod& p, std::string_view parent_stock_folder);
void new4a(const OrderPeriod& p, std::string_view parent_stock_folder,
           const std::vector<Carried>& carry);

// The supplier list written back into `huncstmr`: every row of huncstmr1
// with a code found or appended by that code and its fields copied; the
// postal code is kept while the list shows the order mark for the supplier.
void write_back_suppliers(const OrderPeriod& p);

// The closing's writes, in order: `huncstmr` in the order ctc4 without a
// filter; then for kinds 1 and 2 the supplier write-back, the posting and
// roll-forward, the orders published to a parent order folder that is not
// the order folder, and the receipts to a parent stock folder that is
// neither the order folder nor the stock folder. Opens what it needs from
// the folders of p when it is not open. It is recorded in the journal first
// (core/journal.h) with what lives only in the screen's scratch tables (the
// supplier list), the parent folders and the carry-forwards, so that the
// next login runs it again after a crash.
void close_period(const OrderPeriod& p);

inline constexpr std::string_view close_operation = "order-close";
// Runs a closing again from its journal record, opening and closing again
// what it needs.
void rerun_close(const core::JournalRecord& record);
void register_close_rerunner();

}  // namespace ordering
