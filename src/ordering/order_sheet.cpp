/*
 * Edits the orders of a period as a grid of days by foodstuffs, one page of columns at a time. The
 * grid and its three total lines live in scratch tables, rebuilt from the order rows; the columns
 * hold record numbers of the list in view, which is ctym3, ctym2 or ctym1 by option and supplier.
 * An edit writes to the order rows, the list or the masters, and most price edits then redraw the
 * page. `initw` must run before cells are read, as it creates the rows they live in. Many helpers
 * move a shared table's current row.
 */
#include "ordering/order_sheet.h"

#include <cmath>
#include <cstdio>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "ordering/allocation.h"
#include "ordering/period_rows.h"
#include "ordering/posting.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

using planning::stored_key;
using xbase::K;
using xbase::Table;

// The tolerance is half of the third decimal, so a quantity that would show as 0.000 is not used
// as a divisor.
bool zero(double v) { return std::fabs(v) < 0.0005; }
// Whole units, halves away from zero.
double whole(double v) { return std::round(v); }

std::string field_of(int column) { return "name" + std::to_string(column); }

Table& day_rows() { return scratch("mdn", "mdn"); }
Table& total_rows() { return scratch("mdn1", ""); }

// The row is a record number of the totals table: 1 quantity, 2 unit price, 3 amount, in the order
// `initw` appends them.
void set_total(int row, int column, const std::string& text) {
    Table& t = total_rows();
    t.go(static_cast<std::uint32_t>(row));
    t.replace(field_of(column), text);
    t.flush();
}
// The value is read back from the displayed text, so it carries that text's rounding.
double total_value(int row, int column) { return std::atof(total_text(row, column).c_str()); }

// The list rows in view in their tag's order.
std::vector<std::uint32_t> list_order(std::string_view alias) {
    Table& list = table(alias);
    std::vector<std::uint32_t> out;
    for (list.go_top(); !list.eof(); list.skip(1)) out.push_back(list.recno());
    return out;
}

// The supplier code the per-supplier view counts: the current huncstmr1 row's.
std::string selected_code() {
    Table& suppliers = table("huncstmr1");
    return suppliers.eof() ? std::string(7, ' ') : suppliers.str("ctcode4");
}

// The list row of a column of the page made current; false without one.
bool column_row(const OrderSheet& s, int column) {
    if (column < 1 || column > sheet_columns || s.columns[column - 1] == 0) return false;
    table(s.lcty).go(s.columns[column - 1]);
    return true;
}

// The order rows of a day and foodstuff, any supplier, in ctdfy order.
std::vector<std::uint32_t> day_rows_of(std::string_view day, std::string_view key) {
    Table& orders = table("ctdfood");
    std::vector<std::uint32_t> out;
    for (std::uint32_t rec : core::rows_of_date(orders, "ctdfy", day)) {
        orders.go(rec);
        if (stored_key(orders) == key) out.push_back(rec);
    }
    return out;
}

// The foodstuff master row of a key, stood on; false when it lacks it.
bool master_row(std::string_view key) {
    Table& m = table("sfdbf5");
    core::use_order(m, "sfdbf5");
    return m.seek(key);
}

// Price application: the master's unit price, every order row of the period
// of the list row's foodstuff and supplier priced; the sum of the prices.
double sforder65(const OrderSheet& s, double applied) {
    Table& list = table(s.lcty);
    const std::string key = stored_key(list), code = list.str("ctcode4");
    const double uprice = list.num("unitprice");
    if (master_row(key)) {
        Table& m = table("sfdbf5");
        m.replace("uprice", uprice);
        m.flush();
    }
    Table& orders = table("ctdfood");
    double sum = 0;
    for (std::uint32_t rec : period_rows(orders, s.p.ymd1, s.p.ymd7)) {
        orders.go(rec);
        if (stored_key(orders) != key || orders.str("ctcode4") != code) continue;
        orders.replace("price", applied * orders.num("order"));
        orders.flush();
        sum += orders.num("price");
    }
    return sum;
}

// The day rows of the selected foodstuff, their price and order sums.
struct DaySums {
    std::vector<std::uint32_t> rows;
    double price = 0, order = 0;
};
// Without a day or a foodstuff the result has no rows and zero sums, which the commit functions
// take as nothing to edit.
DaySums day_sums(const OrderSheet& s) {
    DaySums d;
    if (s.day.empty() || xbase::trim(s.key).empty()) return d;
    d.rows = day_rows_of(s.day, s.key);
    Table& orders = table("ctdfood");
    for (std::uint32_t rec : d.rows) {
        orders.go(rec);
        d.price += orders.num("price");
        d.order += orders.num("order");
    }
    return d;
}

// The selected foodstuff's list row, stood on; false when the list lacks it.
bool selected_row(const OrderSheet& s) {
    if (xbase::trim(s.key).empty()) return false;
    Table& list = table(s.lcty);
    if (!list.eof() && stored_key(list) == s.key) return true;
    for (list.go_top(); !list.eof(); list.skip(1))
        if (stored_key(list) == s.key) return true;
    return false;
}

// Only the difference is applied. With an order of 10 and a total of 1000, a move by 200 gives a
// total of 1200 and a unit price of 120. Without a quantity the unit price stays.
void list_total_moved(const OrderSheet& s, double by) {
    if (!selected_row(s)) return;
    Table& list = table(s.lcty);
    list.replace("total", list.num("total") + by);
    if (!zero(list.num("order"))) list.replace("unitprice", list.num("total") / list.num("order"));
    list.flush();
}

// The lists are refreshed before `initw`, because it counts their rows for the pages and fills the
// columns from them.
void reload_month(OrderSheet& s) {
    copym(s.p);
    refresh_unallocated(s.p);
    refresh_selected();
    initw(s);
    new42(s);
}

}  // namespace

// Rounding first makes 2.5 show as 3, where printf alone may give 2. Adding 0.0 turns a negative
// zero, such as -0.3 rounded, into a plain 0 without a sign.
std::string total_figure(double value, int decimals) {
    if (decimals == 0) value = whole(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.*f", decimals, value + 0.0);
    std::string out(buf);
    return out.size() > 12 ? out.substr(out.size() - 12) : out;
}

// The model is compared padded to 20 bytes, so a longer name that merely begins alike does not
// count. A missing configuration table means off, and the table's position is restored.
bool all_suppliers_option() {
    Table* t = xbase::WorkAreas::global().find("lconfig");
    if (!t) return false;
    const auto at = t->recno();
    const std::string device = K("발주서인쇄"), model = xbase::pad_bytes(K("전업체"), 20);
    bool on = false;
    for (t->go_top(); !t->eof() && !on; t->skip(1)) {
        if (t->str("id1") != "o " || t->str("device").substr(0, device.size()) != device) continue;
        if (t->str("model").substr(0, model.size()) == model &&
            xbase::trim(t->str("modelid")) == ".T.")
            on = true;
    }
    t->go(at);
    return on;
}

// The arguments arrive in the order caption, `pr2`, `pr3`, first day, last day, `pr6`. The
// directories are copied out of the globals because `open_chart` later overwrites `tdir(4)`.
OrderSheet sheet_values(const core::ScreenArgs& with) {
    auto& g = core::g();
    OrderSheet s;
    OrderPeriod& p = s.p;
    p.caption = core::text_arg(with, 0);
    p.pr2 = static_cast<int>(core::number_arg(with, 1));
    p.pr3 = core::text_arg(with, 2);
    p.ymd1 = core::text_arg(with, 3);
    p.ymd7 = core::text_arg(with, 4);
    p.pr6 = core::text_arg(with, 5);
    if (p.monthly()) p.term = p.pr3;
    p.id2 = core::text_of(g.tdata(7));
    p.basedata = g.tdir(1);
    p.workdata = g.tdir(2);
    p.recipe = g.tdir(3);
    p.comndata = g.tdir(4);
    s.all_suppliers = all_suppliers_option();
    s.day = p.ymd1;
    return s;
}

// The totals are emptied first so that their three rows get records 1 to 3, the numbers
// `set_total` and `total_text` use. A period whose last day precedes its first yields a single day
// row.
void initw(OrderSheet& s) {
    Table& totals = total_rows();
    totals.zap();
    for (const char* name : {" 수량", " 단가", " 금액"}) {
        totals.append_blank();
        totals.replace("name", K(name));
    }
    totals.flush();
    Table& days = day_rows();
    days.zap();
    const std::vector<std::string> all =
        s.p.ymd7 < s.p.ymd1 ? std::vector<std::string>{s.p.ymd1} : days_of(s.p.ymd1, s.p.ymd7);
    for (const std::string& d : all) {
        days.append_blank();
        planning::put_day_key(days, d);
        for (int c = 1; c <= sheet_columns; ++c) days.replace(field_of(c), 0.0);
    }
    days.flush();
    // A selected day that has fallen out of the period moves to the first day.
    if (s.day < all.front() || s.day > all.back()) s.day = all.front();
    choose_view(s);
}

// The page count rounds up: one row more than a full page gives 2, and an empty list gives 0,
// which `go_page` refuses. The view restarts at page 1.
void choose_view(OrderSheet& s) {
    if (s.all_suppliers)
        s.lcty = "ctym3";
    else
        s.lcty = xbase::trim(selected_code()).empty() ? "ctym1" : "ctym2";
    const auto n = static_cast<int>(list_order(s.lcty).size());
    s.page2 = (n + sheet_columns - 1) / sheet_columns;
    s.page1 = 1;
    mdnw(s);
}

// The order rows of the period are collected once and tested for each column by foodstuff and
// supplier. The amount is rounded at every step: prices 10.4 and 10.4 give 10, then 20, whereas
// rounding the sum would give 21.
void mdnw(OrderSheet& s) {
    Table& days = day_rows();
    for (days.go_top(); !days.eof(); days.skip(1))
        for (int c = 1; c <= sheet_columns; ++c) days.replace(field_of(c), 0.0);
    days.flush();
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= sheet_columns; ++c) set_total(r, c, total_figure(0, 3));
    s.columns.fill(0);
    const std::vector<std::uint32_t> rows = list_order(s.lcty);
    // Page 1 starts at list position 0 and page 2 at `sheet_columns`.
    const std::size_t from = static_cast<std::size_t>(std::max(s.page1 - 1, 0)) * sheet_columns;
    Table& list = table(s.lcty);
    Table& orders = table("ctdfood");
    const std::string supplier = selected_code();
    const std::vector<std::uint32_t> dated = period_rows(orders, s.p.ymd1, s.p.ymd7);
    for (int c = 1; c <= sheet_columns && from + c - 1 < rows.size(); ++c) {
        s.columns[c - 1] = rows[from + c - 1];
        list.go(s.columns[c - 1]);
        const std::string key = stored_key(list);
        const std::string code = s.all_suppliers ? list.str("ctcode4") : supplier;
        double quantity = 0, amount = 0;
        for (std::uint32_t rec : dated) {
            orders.go(rec);
            if (stored_key(orders) != key || orders.str("ctcode4") != code) continue;
            const double order = orders.num("order");
            // An order whose day has no grid row still counts in the column's totals.
            if (days.seek(core::day_key(orders))) {
                days.replace(field_of(c), days.num(field_of(c)) + order);
                days.flush();
            }
            quantity += order;
            // Rounded at every addition, as the text holds it.
            amount = whole(amount + orders.num("price"));
        }
        set_total(1, c, total_figure(quantity, 3));
        set_total(3, c, total_figure(amount, 0));
        // The unit price is derived from the rounded amount, and shows as zero when there is no
        // quantity.
        set_total(2, c, zero(quantity) ? total_figure(0, 2) : total_figure(amount / quantity, 2));
    }
    // The list is left on the page's first row, so callers that need the selected foodstuff must
    // find it again by `s.key`.
    if (!rows.empty() && from < rows.size()) list.go(rows[from]);
}

// Columns without a row give an empty text, so the result has one entry per column. Reading the
// names moves the list's current row.
std::vector<std::string> column_names(const OrderSheet& s) {
    std::vector<std::string> out;
    for (int c = 1; c <= sheet_columns; ++c)
        out.push_back(column_row(s, c) ? std::string(xbase::rtrim(table(s.lcty).str("namen")))
                                       : "");
    return out;
}

std::vector<std::string> column_units(const OrderSheet& s) {
    std::vector<std::string> out;
    for (int c = 1; c <= sheet_columns; ++c)
        out.push_back(column_row(s, c) ? std::string(xbase::trim(table(s.lcty).str("unit"))) : "");
    return out;
}

bool go_page(OrderSheet& s, int page) {
    if (s.page2 == 0 || page < 1 || page > s.page2 || page == s.page1) return false;
    s.page1 = page;
    mdnw(s);
    return true;
}

std::string total_text(int row, int column) {
    Table& t = total_rows();
    t.go(static_cast<std::uint32_t>(row));
    return t.eof() ? std::string() : t.str(field_of(column));
}

double day_quantity(std::string_view day, int column) {
    Table& days = day_rows();
    return days.seek(day) ? days.num(field_of(column)) : 0.0;
}

// The cell is stored first, so the sum over the days already includes it. The sheet's day is set
// before `resum`, which receives it with the sheet.
bool commit_day_cell(OrderSheet& s, std::string_view day, int column, double quantity) {
    if (!column_row(s, column)) return false;
    Table& days = day_rows();
    if (!days.seek(day)) return false;
    days.replace(field_of(column), quantity);
    days.flush();
    double sum = 0;
    for (days.go_top(); !days.eof(); days.skip(1)) sum += days.num(field_of(column));
    s.day = std::string(day);
    resum(s, column, quantity, sum);
    return true;
}

// The quantity line cannot be edited here. Either other line updates the list row first, because
// `sforder65` reads the unit price from it.
bool commit_total_cell(OrderSheet& s, int row, int column, double value) {
    if (row == 1 || !column_row(s, column)) return false;
    const double q = total_value(1, column);
    Table& list = table(s.lcty);
    double applied = 0;
    if (row == 2) {
        // The amount is rounded and the price derived from it again: 3 units at 33.40 give 100.2,
        // rounded to 100, so the price becomes 33.33.
        const double a = whole(q * value);
        const double p = zero(q) ? value : a / q;
        set_total(2, column, total_figure(p, 2));
        list.replace("order", q);
        list.replace("unitprice", p);
        list.replace("total", a);
        list.flush();
        applied = list.num("unitprice");
    } else if (row == 3) {
        set_total(3, column, total_figure(value, 0));
        list.replace("order", q);
        if (zero(q)) {
            // No quantity to divide by: the unit price stays, nothing is priced.
            list.replace("total", 0.0);
        } else {
            set_total(2, column, total_figure(value / q, 2));
            list.replace("unitprice", value / q);
            list.replace("total", value);
        }
        list.flush();
        applied = zero(list.num("order")) ? 0.0 : list.num("total") / list.num("order");
    } else {
        return false;
    }
    // The amount shown at the end is the sum of the prices stored in the order rows, which can
    // differ from the typed one by rounding.
    set_total(3, column, total_figure(sforder65(s, applied), 0));
    return true;
}

bool select_column(OrderSheet& s, int column) {
    if (!column_row(s, column)) return false;
    s.key = stored_key(table(s.lcty));
    return true;
}

// The key is split as 20, 10, 10 and 4 bytes. It must be blank or at least 40 bytes long, since
// `substr` throws when it starts past the end.
Detail detail(const OrderSheet& s) {
    Detail d;
    if (xbase::trim(s.key).empty()) return d;
    const std::string_view k = s.key;
    auto part = [&](std::size_t at, std::size_t n) {
        return std::string(xbase::trim(k.substr(at, n)));
    };
    d.key_text = part(0, 20) + "." + part(20, 10) + "." + part(30, 10) + "." + part(40, 4);
    if (master_row(s.key)) d.remark = std::string(xbase::rtrim(table("sfdbf5").str("branch2")));
    const DaySums sums = day_sums(s);
    d.day_amount = sums.price;
    d.day_price = zero(sums.order) ? 0.0 : sums.price / sums.order;
    new4c(s, s.key, d);
    return d;
}

// The price applies to the day's rows of every supplier. With 5 units priced at 500, a price of
// 120 makes them 600 and the list total rises by 100.
bool commit_day_price(OrderSheet& s, double price) {
    const DaySums before = day_sums(s);
    if (before.rows.empty()) return false;
    Table& orders = table("ctdfood");
    double now = 0;
    for (std::uint32_t rec : before.rows) {
        orders.go(rec);
        orders.replace("price", orders.num("order") * price);
        orders.flush();
        now += orders.num("price");
    }
    list_total_moved(s, now - before.price);
    mdnw(s);
    return true;
}

// Both sums are taken before any row changes. Rows of 2 and 3 units become one row of 5 with the
// typed amount, and the other is removed.
bool commit_day_amount(OrderSheet& s, double amount) {
    const DaySums before = day_sums(s);
    if (before.rows.empty()) return false;
    Table& orders = table("ctdfood");
    orders.go(before.rows.front());
    orders.replace("price", amount);
    orders.replace("order", before.order);
    orders.flush();
    // One row holds the day's whole quantity, whatever the supplier.
    for (std::size_t i = 1; i < before.rows.size(); ++i) {
        orders.go(before.rows[i]);
        orders.remove();
    }
    orders.flush();
    list_total_moved(s, amount - before.price);
    mdnw(s);
    return true;
}

// The name goes to the list and to the order file, where a missing key gets a new row. When the
// list in view is not ctym3, that list is updated as well.
bool commit_order_name(OrderSheet& s, std::string_view name) {
    if (!selected_row(s)) return false;
    const std::string text = xbase::pad_bytes(name, 12);
    Table& list = table(s.lcty);
    list.replace("namen", text);
    list.flush();
    Table& file = table("ctfood");
    core::use_order(file, "ctf");
    if (!file.seek(s.key)) {
        file.append_blank();
        core::put_key(file, s.key);
    }
    file.replace("namen", text);
    file.flush();
    if (!s.all_suppliers) {
        Table& all = table("ctym3");
        for (all.go_top(); !all.eof(); all.skip(1))
            if (stored_key(all) == s.key) {
                all.replace("namen", text);
                all.flush();
                break;
            }
    }
    return true;
}

bool commit_remark(OrderSheet& s, std::string_view remark) {
    if (xbase::trim(s.key).empty() || !master_row(s.key)) return false;
    Table& m = table("sfdbf5");
    m.replace("branch2", xbase::pad_bytes(remark, 10));
    m.flush();
    return true;
}

// Moving one end past the other is accepted; `initw` then shows only the first day.
bool move_sheet_day(OrderSheet& s, bool first_day, int days) {
    if (!s.p.monthly()) return false;
    std::string& day = first_day ? s.p.ymd1 : s.p.ymd7;
    day = day_after(day, days);
    reload_month(s);
    return true;
}

// The marker is set before the chooser opens, so that it already holds while the chooser is up,
// and is cleared when opening fails.
bool open_sheet_range(OrderSheet& s) {
    if (!s.p.monthly()) return false;
    s.id1 = 2;
    if (!open_range_chooser(s.p)) {
        s.id1 = 0;
        return false;
    }
    return true;
}

// The marker is cleared before the answer is tested, so a cancelled choice clears it too.
bool apply_sheet_range(OrderSheet& s) {
    s.id1 = 0;
    auto& g = core::g();
    if (xbase::trim(g.ymda).empty()) return false;
    s.p.ymd1 = g.ymda;
    s.p.ymd7 = g.ymdb;
    reload_month(s);
    return true;
}

// `refresh_selected` runs before `choose_view`, which counts the rows of the list. The supplier
// row is set again in between, since the view takes its code from the current row.
void choose_supplier(OrderSheet& s, std::uint32_t recno) {
    Table& suppliers = table("huncstmr1");
    suppliers.go(recno);
    auto& g = core::g();
    g.dctname1 = suppliers.str("ctname1");
    g.dctcode4 = suppliers.str("ctcode4");
    refresh_selected();
    suppliers.go(recno);
    if (!s.all_suppliers) choose_view(s);
}

// The text is the count in two characters, then the days, each closed by a semicolon: two days d1
// and d2 give " 2;d1;d2;".
std::string chart_days(std::string_view key) {
    Table& summary = scratch(planning::summary_table, "sfdbf43y");
    core::use_order(summary, "sfdbf43y");
    std::vector<std::string> days;
    for (summary.go_top(); !summary.eof(); summary.skip(1))
        if (stored_key(summary) == key) days.push_back(summary.str("dd"));
    char head[16];
    std::snprintf(head, sizeof head, "%2d;", static_cast<int>(days.size()) % 100);
    std::string out(head);
    for (const std::string& d : days) out += d + ";";
    return out;
}

// The filter holds its own copy of the key and must not outlive the chart, so it is removed on a
// normal return and when opening throws.
bool open_chart(OrderSheet& s) {
    if (xbase::trim(s.key).empty() || !core::screen_registered(core::screen::graph)) return false;
    auto& g = core::g();
    g.tdir(4) = s.key;
    g.tdir(5) = chart_days(s.key);
    Table& summary = scratch(planning::summary_table, "sfdbf43y");
    const std::string key = s.key;
    summary.set_filter([key](const Table& t) { return stored_key(t) == key; });
    summary.go_top();
    xbase::WorkAreas::global().select(planning::summary_table);
    s.id1 = 4;
    try {
        core::open_screen(core::screen::graph);
    } catch (...) {
        summary.set_filter(nullptr);
        throw;
    }
    summary.set_filter(nullptr);
    return true;
}

// The globals are filled from the sheet's own copies, which also puts back the `tdir(4)` that
// `open_chart` replaced. A screen already registered as open is closed before the new one is
// marked.
bool open_print(OrderSheet& s) {
    if (!core::screen_registered(core::screen::menu213)) return false;
    new41(s.p);
    auto& g = core::g();
    g.tymd(1) = s.p.ymd1;
    g.tymd(7) = s.p.ymd7;
    g.tdata(2) = static_cast<double>(s.p.pr2);
    g.tdata(3) = s.p.pr3;
    g.tdata(6) = s.p.pr6;
    g.tdata(7) = s.p.id2;
    g.tdir(1) = s.p.basedata;
    g.tdir(2) = s.p.workdata;
    g.tdir(3) = s.p.recipe;
    g.tdir(4) = s.p.comndata;
    if (core::olist_state("m213") == 1) core::close_open_screen("m213");
    core::olist_mark("m213", 1);
    // The first 10 bytes of the caption give way to the print title; a caption no longer than that
    // adds nothing.
    const std::string tail = s.p.caption.size() > 10 ? s.p.caption.substr(10) : "";
    core::open_screen(core::screen::menu213, {K("인쇄하기--") + tail});
    return true;
}

}  // namespace ordering
