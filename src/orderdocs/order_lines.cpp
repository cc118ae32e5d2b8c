/*
 * Condenses a period's orders in two steps and supplies the marker rows and totals that finish a
 * document. init2 merges ctdfood into ctdfood1, new14 sums that per foodstuff into sfrep141, a
 * document builder copies those rows into its own table block by block, and totals_pass then turns
 * the plain figures into grouped text and fills in the sums. The steps share work areas, so the
 * current record, order and filter of each table are part of the contract. init2 must come before
 * new14, and totals_pass after the last block is in place.
 */
#include "orderdocs/order_lines.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/day_key.h"
#include "core/put_field.h"
#include "launcher/order_period.h"
#include "ordering/period.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// A scratch table of tempx, exclusive, opened when not open.
Table& scratch(std::string_view name) {
    auto& areas = xbase::WorkAreas::global();
    if (Table* found = areas.find(name)) return *found;
    return areas.use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive);
}

using planning::stored_key;

// A number right-aligned in a picture of `width` characters.
std::string picture(double value, int width, int decimals) {
    // The width is a minimum: 12.5 in 13 and 3 gives 7 blanks and 12.500, while a longer number
    // comes out longer, not cut.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    return buf;
}

std::string right_aligned(const std::string& s, const Table& doc, std::string_view field) {
    // The width comes from the table's own field. With an unknown field, or text already as wide,
    // the text is returned as it is.
    const int i = doc.field_index(field);
    const std::size_t width = i < 0 ? s.size() : static_cast<std::size_t>(doc.field(i).width);
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The totals pass takes a name beginning with five asterisks for a marker, so such a row never
// counts as a foodstuff.
bool is_marker(std::string_view name) { return name.starts_with("*****"); }

// Rounded half away from zero to whole units.
double whole(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

}  // namespace

std::string with_separators(double value, int decimals) {
    char buf[64];
    // The digits are made without the sign so that grouping counts digits only: 1234567.891 with 3
    // decimals has a head of 7 digits, commas fall before positions 1 and 4, giving 1,234,567.891.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string digits(buf);
    const std::size_t point = digits.find('.');
    std::string head = digits.substr(0, point);
    const std::string tail = point == std::string::npos ? "" : digits.substr(point);
    std::string out;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (i > 0 && (head.size() - i) % 3 == 0) out += ',';
        out += head[i];
    }
    // The sign is judged after rounding: -0.004 with 2 decimals comes out as 0.00, without a
    // minus.
    const bool negative = value < 0 && std::stod(digits) != 0;
    return (negative ? "-" : "") + out + tail;
}

double figure(std::string_view text) {
    std::string plain;
    // Commas are dropped because with_separators puts them into the same fields that are read back
    // here.
    for (char c : text)
        if (c != ',') plain += c;
    return xbase::parse_val(plain);
}

PeriodTexts init2(const OrderPrint& s) {
    PeriodTexts out;
    if (s.pr2 != 0) {
        if (s.month_option) {
            // Padding to 6 bytes keeps both substr calls in range when pr3 is short.
            const std::string ym = xbase::pad_bytes(s.pr3, 6);
            out.label = ym.substr(0, 4) + K(" 년 ") + ym.substr(4, 2) + K(" 월 ");
        } else {
            out.label = s.pr3;
        }
    }
    out.first = launcher::box_date(s.ymd1);
    out.last = launcher::box_date(s.ymd7);

    Table& lines = scratch("ctdfood1");
    Table& orders = t("ctdfood");
    core::use_order(lines, "ctdf1y");
    lines.set_filter({});
    lines.zap();
    core::use_order(orders, "ctdfy");
    // The walk starts at or after the first day and stops at the first later than ymd7, so it
    // depends on ctdfy running in day order.
    orders.seek_near(s.ymd1);
    for (; !orders.eof() && core::day_key(orders) <= s.ymd7; orders.skip(1)) {
        const std::string date = core::day_key(orders);
        const std::string key = stored_key(orders);
        const std::string code = orders.str("ctcode4");
        bool found = false;
        // One day and foodstuff can have a line per supplier, so the lines sharing that key are
        // searched for the supplier code.
        for (bool hit = lines.seek(date + key);
             hit && !lines.eof() && core::day_key(lines) + stored_key(lines) == date + key;
             lines.skip(1)) {
            if (lines.str("ctcode4") == code) {
                found = true;
                break;
            }
        }
        if (!found) {
            lines.append_blank();
            planning::put_day_key(lines, date);
            core::put_key(lines, key);
            core::put_text(lines, "ctcode4", code);
        }
        // Either way ctdfood1 now stands on the right line: the match where the search broke off,
        // or the one just appended.
        lines.replace("order", lines.num("order") + orders.num("order"));
        lines.replace("price", lines.num("price") + orders.num("price"));
    }
    lines.flush();
    lines.go_top();
    return out;
}

std::string display_name(Table* master_row, std::string_view foodstuffs, std::string_view std1) {
    if (master_row != nullptr && !xbase::trim(master_row->str("fss")).empty())
        return master_row->str("fss");
    const std::string derived = ordering::derived_name(foodstuffs, std1, 20);
    if (master_row != nullptr) {
        // The derived name is stored in the master, so later calls find fss filled and return it
        // from there.
        core::put_text(*master_row, "fss", derived);
        master_row->flush();
    }
    return derived;
}

std::function<bool(const Table&)> scope_lines(const OrderPrint& s) {
    if (s.all_suppliers && !s.by_group) return {};
    Table& scope = t("huncstmr1");
    // The code is copied when the function is made. Moving huncstmr1 afterwards does not change
    // the scope; another supplier needs a new function.
    const std::string code = scope.eof() ? std::string() : scope.str("ctcode4");
    return [code](const Table& r) { return r.str("ctcode4") == code; };
}

void new14(const OrderPrint& s) {
    Table& doc = scratch("sfrep141");
    Table& lines = scratch("ctdfood1");
    Table& companies = t("huncstmr");
    Table& master = t("sfdbf5");
    core::use_order(doc, "sfrep141");
    doc.zap();

    core::use_order(lines, "ctdf1y");
    lines.set_filter(scope_lines(s));
    const std::string saved = companies.order();
    core::use_order(companies, "ctc4");
    core::use_order(master, "sfdbf5");

    for (lines.go_top(); !lines.eof(); lines.skip(1)) {
        const double quantity = lines.num("order");
        // A line without quantity is left out altogether, its price included.
        if (quantity == 0) continue;
        const std::string key = stored_key(lines);
        // Names, supplier and notes come from the first line met for a foodstuff. When several
        // suppliers are in scope, ctname1 shows that line's supplier although the sums cover them
        // all.
        if (!doc.seek(key)) {
            doc.append_blank();
            core::put_key(doc, key);
            const std::string line_code = lines.str("ctcode4");
            const bool company = !xbase::trim(line_code).empty() && companies.seek(line_code);
            core::put_text(doc, "ctname1", company ? companies.str("ctname2") : std::string());
            const bool known = master.seek(key);
            core::put_text(doc, "fss",
                           display_name(known ? &master : nullptr, lines.str("foodstuffs"),
                                        lines.str("std1")));
            core::put_text(doc, "foodno", known ? master.str("branch1") : std::string());
            core::put_text(doc, "note", known ? master.str("branch2") : std::string());
        }
        const double mass = figure(doc.str("mass")) + quantity;
        const double price = figure(doc.str("price")) + lines.num("price");
        doc.replace("mass", picture(mass, 13, 3));
        doc.replace("price", picture(price, 13, 2));
        // Recomputed from the running sums at each line: quantities 2 and 3 priced 2000 and 3300
        // end as 5300 / 5 = 1060.00. Quantities that cancel out give 0.
        doc.replace("uprice", picture(mass == 0 ? 0.0 : price / mass, 12, 2));
    }
    doc.flush();
    companies.set_order(saved);
    lines.set_filter({});
    lines.go_top();
    doc.go_top();
}

void for_each_supplier(const std::function<void()>& visit) {
    Table& scope = t("huncstmr1");
    const std::string saved_order = scope.order();
    const std::uint32_t saved_row = scope.recno();
    core::use_order(scope, "ctn1");
    // The record numbers are collected before the first visit, so a visit may move huncstmr1 or
    // change its order without upsetting the walk.
    std::vector<std::uint32_t> rows;
    for (scope.go_top(); !scope.eof(); scope.skip(1)) rows.push_back(scope.recno());
    for (std::uint32_t rec : rows) {
        scope.go(rec);
        visit();
    }
    scope.set_order(saved_order);
    scope.go(saved_row);
}

void for_each_supplier_block(const OrderPrint& s, const std::function<void()>& block) {
    for_each_supplier([&] {
        new14(s);
        // The next supplier's new14 empties sfrep141 again, so block must copy the rows it wants
        // to keep.
        if (t("sfrep141").record_count() != 0) block();
    });
}

void for_each_scope_block(const OrderPrint& s,
                          const std::function<void(bool per_supplier)>& block) {
    if (s.all_suppliers && s.by_group) {
        for_each_supplier_block(s, [&] { block(true); });
    } else {
        new14(s);
        block(false);
    }
}

void block_total_row(Table& doc, const DocColumns& c, std::string_view supplier_short_name,
                     bool show_name) {
    doc.append_blank();
    const std::string name =
        "*****" + (show_name ? std::string(xbase::rtrim(supplier_short_name)) : std::string());
    core::put_text(doc, c.name, name);
    // This unit text is how totals_pass tells a block total from a separator; the price stays
    // unset until that pass.
    core::put_text(doc, c.unit, K("소계"));
    doc.flush();
}

void separator_row(Table& doc, const std::vector<std::string>& columns) {
    doc.append_blank();
    for (const auto& col : columns) core::put_text(doc, col, "*****");
    doc.flush();
}

void totals_pass(Table& doc, const DocColumns& c, bool prices) { totals_pass(doc, {c}, c, prices); }

void totals_pass(Table& doc, const std::vector<DocColumns>& items, const DocColumns& markers,
                 bool prices) {
    double block = 0, grand = 0;
    const std::string subtotal = K("소계");
    const std::string saved = doc.order();
    // Blocks are known only by position, a total row following its items, so the pass runs in
    // record order.
    doc.set_order("");
    for (doc.go_top(); !doc.eof(); doc.skip(1)) {
        if (is_marker(xbase::rtrim(doc.str(markers.name)))) {
            if (std::string(xbase::rtrim(doc.str(markers.unit))) == subtotal) {
                doc.replace(markers.price,
                            right_aligned(with_separators(block, 0), doc, markers.price));
                grand += block;
                block = 0;
            }
            // The whole record is skipped, in every half, so a marker row must not carry an item
            // as well.
            continue;
        }
        for (const DocColumns& c : items) {
            const std::string name(xbase::rtrim(doc.str(c.name)));
            // In the landscape form an odd number of foodstuffs leaves the right half of a line
            // empty.
            if (name.empty() || is_marker(name)) continue;
            const double quantity = figure(doc.str(c.quantity));
            const double amount = figure(doc.str(c.price));
            const double rounded = whole(amount);
            // A quantity of 0 has no unit price, but its amount still counts.
            if (quantity != 0)
                doc.replace(c.uprice,
                            right_aligned(with_separators(amount / quantity, 2), doc, c.uprice));
            doc.replace(c.price, right_aligned(with_separators(rounded, 0), doc, c.price));
            doc.replace(c.quantity, right_aligned(with_separators(quantity, 3), doc, c.quantity));
            // Rounded amounts are summed so that the printed column adds up: 1000.4 and 2000.5
            // print as 1,000 and 2,001 and total 3,001. The unit price above still uses the
            // unrounded amount.
            block += rounded;
        }
    }
    if (prices) {
        doc.append_blank();
        core::put_text(doc, markers.name, K("*****금액합계"));
        // The block totals so far and the rows after the last of them: the
        // whole table, whether it is one block or one per supplier.
        const double total = grand + block;
        doc.replace(markers.price, right_aligned(with_separators(total, 0), doc, markers.price));
    }
    doc.flush();
    doc.set_order(saved);
    doc.go_top();
}

}  // namespace orderdocs
