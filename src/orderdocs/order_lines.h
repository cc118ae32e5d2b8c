#pragma once

// The order lines every order document starts from. init2 loads a period's
// orders `ctdfood` into one line per day, foodstuff and supplier in the
// scratch table `ctdfood1`; new14 sums those lines per foodstuff, for the
// supplier scope chosen, into `sfrep141`, where every figure is text. The
// document builders add marker rows (names beginning "*****") to their own
// tables as ordinary rows and finish with the totals pass.
//
// Tables by alias: "ctdfood" (order ctdfy), "ctdfood1" and "sfrep141"
// (tempx, exclusive), "huncstmr1" (the supplier scope: its current row),
// "huncstmr" (short names by tag ctc4) and "sfdbf5" (the foodstuff master).
// Texts are CP949.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace orderdocs {

// What the order print screen holds that these steps read.
struct OrderPrint {
    int pr2 = 1;       // 1 week, 2 month, 0 none
    std::string pr3;   // week label, or year-month
    std::string ymd1;  // first and last day, date keys
    std::string ymd7;
    bool month_option = false;   // the week/month option on month
    bool all_suppliers = false;  // "전업체"
    bool by_group = false;       // "업군별"
    bool supplier_name = false;  // "업체명"
    bool prices = false;         // "금액"
};

// The period label and the two day boxes as the screen shows them.
struct PeriodTexts {
    std::string label;  // left alone (empty) when pr2 is 0
    std::string first, last;
};

// Loads the period's order rows into ctdfood1 (emptied first): one line per
// date, key and supplier code with the sums of order and price.
PeriodTexts init2(const OrderPrint& s);
// The order lines of the scope of the boxes: those of the current
// huncstmr1 row's supplier, unless "전업체" is on and "업군별" off; then
// every line (an empty function).
std::function<bool(const xbase::Table&)> scope_lines(const OrderPrint& s);
// Refills sfrep141 from ctdfood1 for the scope of the boxes and the current
// huncstmr1 row; ctdfood1 is left without filter at its first line.
void new14(const OrderPrint& s);

// The display name of the master's current row, or of a key without one:
// `fss` when not blank, else the name, or "name(std1)", cut to 20 bytes.
// A master row with a blank `fss` takes the derived name.
std::string display_name(xbase::Table* master_row, std::string_view foodstuffs,
                         std::string_view std1);

// Each huncstmr1 row in name order, " 비 할당" first, made current for
// `visit`; the record pointer and order of huncstmr1 are put back afterwards.
void for_each_supplier(const std::function<void()>& visit);

// One block per supplier (both scope boxes on): for each huncstmr1 row in
// name order, " 비 할당" first, new14 runs with that row current and, when
// the supplier has lines (sfrep141 holds rows), `block` is called; the
// record pointer and order of huncstmr1 are put back afterwards.
void for_each_supplier_block(const OrderPrint& s, const std::function<void()>& block);
// The blocks of the chosen scope: with both scope boxes on, one per
// supplier as above; else the one new14 makes of the scope, called even
// when it holds no lines. `block` learns whether it is a supplier's.
void for_each_scope_block(const OrderPrint& s, const std::function<void(bool per_supplier)>& block);

// The columns of a document table that the marker rows and the totals pass
// write.
struct DocColumns {
    std::string name = "fss";
    std::string unit = "unit";
    std::string quantity = "mass";
    std::string uprice = "uprice";
    std::string price = "price";
};

// The marker rows, appended to the document table.
void block_total_row(xbase::Table& doc, const DocColumns& c, std::string_view supplier_short_name,
                     bool show_name);
void separator_row(xbase::Table& doc, const std::vector<std::string>& columns);
// The totals pass over the whole document table, in record order: block
// total rows take the sum of the rounded amounts above them; with the prices
// box on the grand total row is appended with the sum of the whole table.
void totals_pass(xbase::Table& doc, const DocColumns& c, bool prices);
// The same over rows of several items side by side (the landscape bid
// form's two halves): each half with a name is an item; the marker rows
// are told, and the totals written, by the `markers` columns.
void totals_pass(xbase::Table& doc, const std::vector<DocColumns>& items, const DocColumns& markers,
                 bool prices);

// A number as text with thousands separators and that many decimals.
std::string with_separators(double value, int decimals);
// The number a figure text holds (separators ignored).
double figure(std::string_view text);

}  // namespace orderdocs
