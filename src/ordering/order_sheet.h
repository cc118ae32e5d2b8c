#pragma once

// The order sheet editor's logic: one row per day of the period in `mdn`,
// nine foodstuff columns a page, three total rows in `mdn1` (texts), over the
// list in view (`ctym1` without supplier, `ctym2` the selected supplier's,
// `ctym3` all). Every edit is stored when it is committed: the list row, the
// order rows `ctdfood`, the foodstuff master `sfdbf5`, the order file and,
// for day quantities, the stock ledger with its later carried rows, the
// stock master and the stock summary `sfdbf43` (order_sheet_ledger.cpp).
//
// Works on the tables the allocation screen holds open (ordering/period.h);
// `mdn` and `mdn1` are opened exclusively when not open. Texts are CP949.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/screens.h"
#include "ordering/period.h"

namespace ordering {

inline constexpr int sheet_columns = 9;

struct OrderSheet {
    OrderPeriod p;               // pr2, pr3, ymd1, ymd7, pr6, term, id2, folders, caption
    bool all_suppliers = false;  // "전업체"
    std::string lcty = "ctym1";  // the list in view
    int page1 = 1, page2 = 0;    // page shown (from 1), page count
    int id1 = 0;                 // pending: 2 range chooser, 4 chart
    std::string day;             // selected day (date key)
    // The list rows of the page's columns (record numbers, 0 none).
    std::array<std::uint32_t, sheet_columns> columns{};
    std::string key;  // the selected foodstuff (44 bytes), blank none
};

// The editor's values of an opening (caption, pr2, pr3, first, last, pr6)
// and of tdata(7), tdir(1) .. tdir(4). Reads the view option from lconfig.
OrderSheet sheet_values(const core::ScreenArgs& with);
// The option rows "발주서인쇄" / "전업체": true when one says ".T.".
bool all_suppliers_option();

// Day rows and total rows afresh, the view chosen and page 1 drawn.
void initw(OrderSheet& s);
// The list in view from the option and the supplier row, its page count,
// page 1 drawn.
void choose_view(OrderSheet& s);
// Draws page s.page1 into mdn and mdn1 and fills s.columns.
void mdnw(OrderSheet& s);
// The headers of the page: the order names and the units (trimmed CP949).
std::vector<std::string> column_names(const OrderSheet& s);
std::vector<std::string> column_units(const OrderSheet& s);
// Page moves; false at the ends (nothing drawn).
bool go_page(OrderSheet& s, int page);

// The figures of mdn1: row 1..3, column 1..9.
std::string total_text(int row, int column);
// The day cell of mdn (day key, column 1..9).
double day_quantity(std::string_view day, int column);
// Texts of totals: right-aligned in 12 bytes.
std::string total_figure(double value, int decimals);

// A day cell typed: stored (true) or discarded in a column without a
// foodstuff.
bool commit_day_cell(OrderSheet& s, std::string_view day, int column, double quantity);
// A total cell typed (row 2 unit price, row 3 amount); row 1 and columns
// without a foodstuff discard it (false).
bool commit_total_cell(OrderSheet& s, int row, int column, double value);

// The selected foodstuff: the list row of a column made current; false for
// a column without a foodstuff (the selection stays).
bool select_column(OrderSheet& s, int column);
struct Detail {
    std::string key_text;   // foodstuffs.std1.std2.unit
    std::string remark;     // branch2 of sfdbf5
    double day_price = 0;   // 일단가
    double day_amount = 0;  // 일금액
    double opening = 0, received = 0, issued = 0, balance = 0;
};
Detail detail(const OrderSheet& s);
// "일단가" and "일금액" of the selected day and foodstuff; the page drawn again.
bool commit_day_price(OrderSheet& s, double price);
bool commit_day_amount(OrderSheet& s, double amount);
// The order name (12 bytes) and remark (10 bytes) of the selected foodstuff.
bool commit_order_name(OrderSheet& s, std::string_view name);
bool commit_remark(OrderSheet& s, std::string_view remark);

// Monthly moves: the first or last day one day back or on; the range
// chooser's answer (ymda, ymdb). False in a week or with nothing to do.
bool move_sheet_day(OrderSheet& s, bool first_day, int days);
bool open_sheet_range(OrderSheet& s);
bool apply_sheet_range(OrderSheet& s);
// The supplier row chosen (record of huncstmr1): dctname1, dctcode4, ctym2,
// and the view again in the per-supplier view.
void choose_supplier(OrderSheet& s, std::uint32_t recno);

// "Gp": tdir(4) the key, sfdbf43 restricted to it and tdir(5) its days;
// then the chart opened and the restriction lifted. False without a
// foodstuff or a chart window.
std::string chart_days(std::string_view key);
bool open_chart(OrderSheet& s);
// The print button: the roll-forward, then the hand-off and menu213.
bool open_print(OrderSheet& s);

// ---- Ledger side (order_sheet_ledger.cpp)

void resum(OrderSheet& s, int column, double quantity, double column_sum);
void sforder66(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity, double price);
void sforder63(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity, double price);
void sforder68(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity);
// The stock summary of the period rebuilt from the ledger.
void new42(const OrderSheet& s);
// The four stock figures of the selected day and a foodstuff.
void new4c(const OrderSheet& s, std::string_view key, Detail& d);

}  // namespace ordering
