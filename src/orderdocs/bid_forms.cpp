/*
 * Lays out the order rows of sfrep141 as two bid forms, one item a row in sfrep14 and two items a
 * row in sfrep13, and sends them to print, preview or export. The newrep functions empty their
 * table and let for_each_scope_block call an append function for each block, which reads sfrep141
 * as it stands at that moment; a totals pass over the whole table follows. The prnrep functions
 * build no rows, so the matching newrep has to run first. Header values travel through the global
 * pdata grid and must be set before the pages are requested.
 */
#include "orderdocs/bid_forms.h"

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "planning/stock_prints.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// A table that is already open is returned as it is, with its rows and its current order; `order`
// counts only when the table is opened here.
Table& scratch(std::string_view name, std::string_view order = {}) {
    auto& areas = xbase::WorkAreas::global();
    if (Table* found = areas.find(name)) return *found;
    return areas.use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive, order);
}

// Only the name column is set; the others keep the defaults of DocColumns.
DocColumns columns() {
    DocColumns c;
    c.name = "foodstuffs";
    return c;
}

// The columns of one half of a landscape line: "1" left, "2" right.
DocColumns half(const std::string& h) {
    // The order is name, unit, mass, unit price, price; it has to follow the members of
    // DocColumns, as nothing here names them.
    return {"foodst" + h, "unit" + h, "mass" + h, "uprice" + h, "price" + h};
}

// The rows of sfrep141 as one block of sfrep13, two a line.
void append_lines(Table& doc, const OrderPrint& s, bool walk) {
    Table& items = t("sfrep141");
    core::use_order(items, "sfrep141");
    // An empty block leaves no trace: neither a total row nor a separator is written.
    if (items.record_count() == 0) return;
    bool left = true;
    // `left` flips with each item and a row is appended only for a left one, so five items take
    // three rows and the last right half stays empty.
    for (items.go_top(); !items.eof(); items.skip(1), left = !left) {
        if (left) doc.append_blank();
        const std::string h = left ? "1" : "2";
        // Halves 1 and 2 carry the short name and std2. The full name and std1 of the same item go
        // into the fields numbered 3 (left) and 4 (right).
        const std::string key_half = left ? "3" : "4";
        core::put_text(doc, "foodno" + h, items.str("foodno"));
        core::put_text(doc, "foodst" + h, items.str("fss"));
        core::put_text(doc, "std" + h, items.str("std2"));
        core::put_text(doc, "unit" + h, items.str("unit"));
        core::put_text(doc, "mass" + h, items.str("mass"));
        core::put_text(doc, "price" + h, items.str("price"));
        core::put_text(doc, "note" + h, items.str("note"));
        core::put_text(doc, "foodst" + key_half, items.str("foodstuffs"));
        core::put_text(doc, "std" + key_half, items.str("std1"));
    }
    doc.flush();
    // The block total goes into the right half. The customer name comes from the record huncstmr1
    // stands on, so that table must not be moved before this call.
    if (walk && s.prices)
        block_total_row(doc, half("2"), t("huncstmr1").str("ctname1"), s.supplier_name);
    // Written after a non-empty block even when no total row was asked for.
    separator_row(doc, {"mass2", "uprice2"});
}

// One half of a bid-form row line of the export, the fields at their full
// widths with the form's separators.
std::string line_half(const Table& doc, const std::string& h) {
    // The two arrays belong together index by index, and the loop below counts on eight entries in
    // both. The last separator is empty because the caller joins the halves.
    static constexpr const char* fields[] = {"foodno", "foodst", "std",   "unit",
                                             "mass",   "uprice", "price", "note"};
    static constexpr const char* seps[] = {"; ", "; ", "; ", ";", ";", ";", ";", ""};
    std::string out;
    for (int f = 0; f < 8; ++f) out += doc.str(fields[f] + h) + seps[f];
    return out;
}

// The rows of sfrep141 (new14's result) as one block of sfrep14.
void append_block(Table& doc, const OrderPrint& s, bool walk) {
    // One item a row, but otherwise the same course as append_lines: nothing for an empty block,
    // then the optional total and the separator.
    Table& items = t("sfrep141");
    core::use_order(items, "sfrep141");
    if (items.record_count() == 0) return;
    for (items.go_top(); !items.eof(); items.skip(1)) {
        doc.append_blank();
        core::put_text(doc, "foodno", items.str("foodno"));
        core::put_text(doc, "foodstuffs", items.str("fss"));
        core::put_text(doc, "std", items.str("std2"));
        core::put_text(doc, "unit", items.str("unit"));
        core::put_text(doc, "mass", items.str("mass"));
        core::put_text(doc, "price", items.str("price"));
        core::put_text(doc, "note", items.str("note"));
        core::put_text(doc, "ctname1", items.str("ctname1"));
        // In this table foodst1 takes the full name and "foodstuffs" the short one; in sfrep13
        // foodst1 holds the short name.
        core::put_text(doc, "foodst1", items.str("foodstuffs"));
        core::put_text(doc, "std1", items.str("std1"));
    }
    doc.flush();
    if (walk && s.prices)
        block_total_row(doc, columns(), t("huncstmr1").str("ctname1"), s.supplier_name);
    separator_row(doc, {"mass", "uprice"});
}

}  // namespace

void newrep41(const OrderPrint& s) {
    Table& doc = scratch("sfrep14");
    // With no order set and the old rows removed, the rows stay in the sequence in which the
    // blocks append them.
    doc.set_order("");
    doc.zap();
    for_each_scope_block(s, [&](bool walk) { append_block(doc, s, walk); });
    // Must wait until the last block is in, since it works on the finished table.
    totals_pass(doc, columns(), s.prices);
    doc.go_top();
}

void newrep31(const OrderPrint& s) {
    Table& doc = scratch("sfrep13");
    doc.set_order("");
    doc.zap();
    for_each_scope_block(s, [&](bool walk) { append_lines(doc, s, walk); });
    // Both halves are passed as item columns; the right half is given once more on its own, the
    // same half that takes the block totals.
    totals_pass(doc, {half("1"), half("2")}, half("2"), s.prices);
    doc.go_top();
}

bool prnrep31(PrintMode mode, const RowsPrint& w, const PrintRoute& route) {
    auto& g = core::g();
    const Document& d = documents()[landscape_bid_form];
    // Comes before the direct pdata assignments, so the range and the delivery text set here are
    // the ones that stand.
    header_values(d, w.header);
    g.pdata(1, 6) = w.range;
    g.pdata(2, 1) = w.delivery;
    // Reads pdata at the time of the call, so the opening line below has to be put together after
    // the values above are set.
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };
    PagedDocument paged(d);
    paged.prices = w.header.boxes.prices;
    if (mode == PrintMode::excel)
        paged.opening = K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
                        "; " + P(1, 8) + "; " + P(2, 1) + "\r\n";
    // The leading blank and the "; " between the halves complete what line_half leaves out.
    paged.line = [](const Table& doc) {
        return " " + line_half(doc, "1") + "; " + line_half(doc, "2");
    };
    // The page table takes the printed fields; the key fields stay blank.
    paged.copy = [](const Table& doc, Table& page) {
        // Copies the first 16 fields by name, so the page table needs fields of the same names,
        // and printed fields must stay among the first 16 of sfrep13.
        for (int f = 0; f < 16; ++f) core::put_text(page, doc.field(f).name, doc.str(f));
    };
    // Makes sure both tables are open before the pages are made; an sfrep13 that is still open
    // keeps the rows newrep31 wrote.
    scratch("sfrep13");
    scratch("sfrep131");
    return print_pages(paged, mode, route);
}

bool prnrep41(PrintMode mode, const RowsPrint& w, const PrintRoute& route) {
    auto& g = core::g();
    header_values(documents()[portrait_bid_form], w.header);
    g.pdata(1, 6) = w.range;
    g.pdata(2, 1) = w.delivery;
    // The price switch is passed on as a number in the grid, whereas prnrep31 sets it on its
    // PagedDocument.
    g.pdata(2, 9) = w.header.boxes.prices ? 1.0 : 0.0;
    // The two enumerations are matched by name, so their numeric values need not agree; a mode
    // other than print or preview becomes an export.
    const planning::RequestMode m = mode == PrintMode::print     ? planning::RequestMode::print
                                    : mode == PrintMode::preview ? planning::RequestMode::preview
                                                                 : planning::RequestMode::excel;
    return planning::request_pages(m, {route.observer, route.runner_folder});
}

}  // namespace orderdocs
