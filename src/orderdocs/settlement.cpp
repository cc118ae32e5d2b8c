/*
 * Builds a settlement in the scratch table sfrep18, then prints or exports it. The range has to be
 * loaded into ctdfood1 (init3) before a builder runs, because dated orders are taken from there,
 * while the item lines come from sfrep141. newrep81 nests items under suppliers and newrep82 nests
 * suppliers under items; both empty sfrep18 first, so it holds one settlement at a time. prnrep81
 * works on whatever the last builder left there. The tables are shared through the global work
 * areas, so their cursors and orders carry over from one step to the next.
 */
#include "orderdocs/settlement.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* sheet = "sfrep18";

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }

// Reuses the table when its alias is already open. Otherwise it is opened exclusively, which the
// builders' zap() requires.
Table& scratch(std::string_view name) {
    if (Table* found = areas().find(name)) return *found;
    return areas().use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive);
}

// Right-aligned in `width` with leading blanks, so num(12.5, 13, 3) gives seven blanks and
// "12.500". A longer number is not cut to the width but runs past it.
std::string num(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double whole(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

// Expects an eight-digit key: "20240305" becomes "2024.03.05". A key shorter than six characters
// makes substr throw.
std::string dotted_day(std::string_view key) {
    return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
           std::string(key.substr(6, 2));
}

// One gathered order row of a day.
struct Day {
    std::string date;
    double quantity = 0, amount = 0;
};

// The range's rows with a quantity, per key + supplier code, in date order.
std::map<std::string, std::vector<Day>> days_by_key_and_supplier() {
    Table& lines = scratch("ctdfood1");
    core::use_order(lines, "ctdf1y");
    lines.set_filter({});
    std::map<std::string, std::vector<Day>> out;
    for (lines.go_top(); !lines.eof(); lines.skip(1)) {
        // Dropping zero quantities here is what lets the builders divide a day's amount by its
        // quantity unguarded. Negative quantities stay in.
        if (lines.num("order") == 0) continue;
        // The map key is the item's stored key followed directly by the supplier code; both
        // builders must join the two in the same way to find their days again.
        out[planning::stored_key(lines) + lines.str("ctcode4")].push_back(
            {core::day_key(lines), lines.num("order"), lines.num("price")});
    }
    lines.go_top();
    return out;
}

// Fields not named stay blank, and newrep82 relies on that to recognise rows without a price. The
// cursor stays on the new row, so a caller can take its recno() right afterwards.
void append_row(Table& doc, std::initializer_list<std::pair<const char*, std::string>> cells) {
    doc.append_blank();
    // The row goes out whole when the cursor moves on; the builders flush
    // once at the end.
    for (const auto& [field, value] : cells) core::put_text(doc, field, value);
}

std::string bracketed(std::string_view s) { return "[" + std::string(xbase::trim(s)) + "]"; }

// The grand total into the first row of a table that has one.
void grand_total(Table& doc, double total) {
    doc.go_top();
    if (doc.eof()) return;
    core::put_text(doc, "price", num(whole(total), 15, 0));
    doc.flush();
}

}  // namespace

// Only the two dates and pr2 are set; every other box keeps its OrderPrint default, so the
// screen's choices do not reach this load.
PeriodTexts init3(std::string_view first, std::string_view last) {
    OrderPrint range;
    range.pr2 = 0;
    range.ymd1 = std::string(first);
    range.ymd7 = std::string(last);
    return init2(range);
}

void newrep81(const OrderPrint& s, bool list) {
    Table& doc = scratch(sheet);
    // With no order set, go_top() lands on the first row appended, which is where grand_total
    // writes.
    doc.set_order("");
    doc.zap();
    const auto days = list ? days_by_key_and_supplier() : std::map<std::string, std::vector<Day>>{};
    double grand = 0;
    // Works on the current huncstmr1 row and the sfrep141 lines as they stand, so both must
    // already belong to the same supplier when it is called.
    auto supplier_block = [&] {
        Table& scope = t("huncstmr1");
        Table& lines = t("sfrep141");
        core::use_order(lines, "sfrep141");
        const std::string code = scope.str("ctcode4");
        // The blank row separates the blocks; the one before the first block later receives the
        // grand total.
        append_row(doc, {});
        append_row(doc, {{"ctname1", scope.str("ctname1")},
                         {"std1", bracketed(scope.str("cttel1"))},
                         {"std2", bracketed(scope.str("cttel2"))}});
        const std::uint32_t header = doc.recno();
        double total = 0;
        for (lines.go_top(); !lines.eof(); lines.skip(1)) {
            // Each line is rounded before it is added, so the total equals the sum of the printed
            // figures: two lines of 10.5 print as 11 each and total 22, not 21.
            const double amount = whole(figure(lines.str("price")));
            append_row(doc, {{"foodstuffs", lines.str("foodstuffs")},
                             {"std1", lines.str("std1")},
                             {"std2", lines.str("std2")},
                             {"unit", lines.str("unit")},
                             {"mass", lines.str("mass")},
                             {"uprice", lines.str("uprice")},
                             {"price", num(amount, 15, 0)}});
            total += amount;
            if (!list) continue;
            const auto found = days.find(planning::stored_key(lines) + code);
            if (found == days.end()) continue;
            for (const Day& d : found->second) {
                // The unit price of the amount as printed: the rounded one.
                const double rounded = whole(d.amount);
                append_row(doc, {{"std2", dotted_day(d.date)},
                                 {"mass", num(d.quantity, 13, 3)},
                                 {"price", num(rounded, 10, 0)},
                                 {"uprice", num(rounded / d.quantity, 12, 2)}});
            }
        }
        // The item and dated rows have moved the cursor on, so the total, known only now, needs
        // the way back to the supplier's header row.
        doc.go(header);
        core::put_text(doc, "price", num(total, 15, 0));
        doc.flush();
        grand += total;
    };
    if (s.all_suppliers) {
        OrderPrint one = s;
        one.by_group = true;
        for_each_supplier_block(one, supplier_block);
    } else {
        OrderPrint one = s;
        one.all_suppliers = false;
        new14(one);
        // Without any line no block is written; sfrep18 stays empty and grand_total returns
        // without writing.
        if (t("sfrep141").record_count() > 0) supplier_block();
    }
    grand_total(doc, grand);
}

void newrep82(const OrderPrint& s, bool list) {
    Table& doc = scratch(sheet);
    doc.set_order("");
    doc.zap();
    OrderPrint scope = s;
    scope.by_group = false;
    new14(scope);
    // Loaded whether or not `list` is set, since the supplier rows themselves are summed from
    // these days.
    const auto days = days_by_key_and_supplier();
    Table& suppliers = t("huncstmr1");
    const std::string saved_order = suppliers.order();
    const std::uint32_t saved_row = suppliers.recno();
    core::use_order(suppliers, "ctn1");
    // The suppliers are copied out once in ctn1 order, so the loop per item does not move
    // huncstmr1, whose order and row are put back straight away.
    std::vector<std::pair<std::string, std::string>> walk;  // code, name
    for (suppliers.go_top(); !suppliers.eof(); suppliers.skip(1))
        walk.emplace_back(suppliers.str("ctcode4"), suppliers.str("ctname1"));
    suppliers.set_order(saved_order);
    suppliers.go(saved_row);

    Table& lines = t("sfrep141");
    core::use_order(lines, "sfrep141");
    double grand = 0;
    for (lines.go_top(); !lines.eof(); lines.skip(1)) {
        const std::string key = planning::stored_key(lines);
        append_row(doc, {});
        append_row(doc, {{"foodstuffs", lines.str("foodstuffs")},
                         {"std1", lines.str("std1")},
                         {"std2", lines.str("std2")},
                         {"unit", lines.str("unit")}});
        const std::uint32_t item = doc.recno();
        double item_amount = 0, item_quantity = 0;
        for (const auto& [code, name] : walk) {
            const auto found = days.find(key + code);
            // A supplier with no order for this item in the range gets no row.
            if (found == days.end()) continue;
            append_row(doc, {{"ctname1", name}});
            const std::uint32_t row = doc.recno();
            double quantity = 0, amount = 0;
            for (const Day& d : found->second) {
                quantity += d.quantity;
                amount += d.amount;
                item_quantity += d.quantity;
                item_amount += d.amount;
                if (list)
                    append_row(doc, {{"std2", dotted_day(d.date)},
                                     {"mass", num(d.quantity, 13, 3)},
                                     {"price", num(d.amount, 13, 2)},
                                     {"uprice", num(d.amount / d.quantity, 12, 2)}});
            }
            doc.go(row);
            core::put_text(doc, "mass", num(quantity, 12, 3));
            core::put_text(doc, "price", num(amount, 15, 2));
            // Negative quantities can bring the sum to zero or below; the unit price then stays
            // blank instead of being divided out. The item row follows the same rule.
            if (quantity > 0) core::put_text(doc, "uprice", num(amount / quantity, 10, 2));
        }
        doc.go(item);
        core::put_text(doc, "price", num(whole(item_amount), 15, 0));
        core::put_text(doc, "mass", num(item_quantity, 12, 3));
        if (item_quantity > 0)
            core::put_text(doc, "uprice", num(item_amount / item_quantity, 10, 2));
        grand += item_amount;
    }
    // Prices were stored with two decimals and become whole only here, after the unit prices were
    // taken from the unrounded amounts. An amount of 1000.50 for 3 units shows 333.50 and 1001,
    // whereas the dated rows of newrep81 divide the rounded 1001 and show 333.67. Blank prices are
    // skipped so that separator rows do not turn into zeros.
    for (doc.go_top(); !doc.eof(); doc.skip(1)) {
        const std::string price = doc.str("price");
        if (xbase::trim(price).empty()) continue;
        core::put_text(doc, "price", num(whole(figure(price)), 15, 0));
    }
    doc.flush();
    // Has to follow the rounding loop and sums unrounded item amounts, so it can differ slightly
    // from the sum of the printed item prices.
    grand_total(doc, grand);
}

std::string settlement_title(bool by_supplier, std::string_view code) {
    const std::string device = K(by_supplier ? "보고서명181" : "보고서명182");
    Table* c = areas().find("lconfig");
    const std::string fallback = K(by_supplier ? "업체별 결산서" : "물품별 결산서");
    if (!c) return fallback;
    const auto at = c->recno();
    std::string out = fallback;
    // Cut or padded to exactly four bytes so that the code fits the fixed-width lookup key.
    const std::string code4 =
        xbase::pad_bytes(code.substr(0, std::min<std::size_t>(4, code.size())), 4);
    // The second seek runs only when the first finds nothing, so the "l " record wins over "l@".
    if (c->seek(core::lconfig_key("l ", device, code4)) || c->seek(core::lconfig_key("l@", device)))
        out = c->str("model") + c->str("modelid");
    // lconfig is shared, so its cursor returns to the row where the caller had it.
    c->go(at);
    return out;
}

bool prnrep81(PrintMode mode, const SettlementPrint& w, const PrintRoute& route) {
    const Document& d = documents()[settlement];
    auto& g = core::g();
    // Both rows are cleared so that no text of an earlier document remains in cells this one does
    // not set.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    g.pdata(1, 1) = settlement_title(w.by_supplier, w.header.id2);
    g.pdata(1, 6) = range_text(w.start_box, w.end_box);
    g.pdata(1, 7) = supplier_line(w.header.boxes);
    g.pdata(1, 8) = w.header.date_box;
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };
    Table& doc = scratch(sheet);
    doc.set_order("");
    if (mode != PrintMode::excel) {
        const bool handed = print_job(
            sheet, doform(d.single, mode == PrintMode::preview ? "preview" : "prompt", w.list),
            route);
        doc.go_top();
        return handed;
    }
    // The header line is read back from the pdata cells filled above, so the export carries the
    // same title, range and supplier line as the print.
    std::string text = " " + P(1, 1) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) + "; " +
                       P(1, 8) + "\r\n";
    for (doc.go_top(); !doc.eof(); doc.skip(1)) {
        if (doc.deleted()) continue;
        // The supplier name goes last, so that the other columns stay where
        // the workbook reads them.
        text += " " + doc.str("foodstuffs") + "; " + doc.str("std1") + "; " + doc.str("std2") +
                "; " + doc.str("unit") + ";" + doc.str("mass") + ";" + doc.str("uprice") + ";" +
                doc.str("price") + ";" + doc.str("ctname1") + "\r\n";
    }
    write_export(d.export_file, text);
    doc.go_top();
    return true;
}

}  // namespace orderdocs
