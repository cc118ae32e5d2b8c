/*
 * Carries market prices between the survey table sfrep16, the order file ctfood and the master
 * sfdbf5, and prints or exports that table. A rebuild first stores the rows it finds, then empties
 * sfrep16 and refills it from the sfrep141 lines of each scope block, so typed prices survive only
 * because storing comes before the zap. Records are matched by a key of four joined fields, and
 * rows with a blank key are layout rows that storing passes over. Printing may add such blank rows
 * to sfrep16 itself.
 */
#include "orderdocs/survey_sheet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "planning/row_keys.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* sheet = "sfrep16";
constexpr const char* page_table = "sfrep161";
// The key fields foodst1 and std1 are not in this list, so they never reach the page table.
const char* const printed_fields[] = {"no",      "foodstuffs", "std",       "unit",
                                      "market1", "market2",    "lastuprice"};

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }

// A table already open under this name is reused, so building, storing and printing share one
// record position and one order. Exclusive use is what zap needs.
Table& scratch(std::string_view name) {
    if (Table* found = areas().find(name)) return *found;
    return areas().use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive);
}

Table& order_file() {
    Table& f = t("ctfood");
    core::use_order(f, "ctf");
    return f;
}

Table& master() {
    Table& m = t("sfdbf5");
    core::use_order(m, "sfdbf5");
    return m;
}

// The fields are joined untrimmed and in this order because the seeks in ctfood and sfdbf5 depend
// on the layout. The name comes from foodst1, since the column foodstuffs holds the printed name.
std::string row_key(const Table& row) {
    return row.str("foodst1") + row.str("std1") + row.str("std") + row.str("unit");
}

// The rows of the sheet that are not deleted, in record order.
std::vector<std::uint32_t> live_rows(Table& doc) {
    // Collecting the record numbers first lets callers move and write in the table without
    // disturbing the walk.
    doc.set_order("");
    std::vector<std::uint32_t> recs;
    for (doc.go_top(); !doc.eof(); doc.skip(1))
        if (!doc.deleted()) recs.push_back(doc.recno());
    return recs;
}

// 1500 becomes "    1500.000"; a number too long for 12 places makes the text wider and is not
// cut.
std::string number12(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%12.3f", v);
    return buf;
}

// One survey row for the current sfrep141 line; the order file gains the
// row it lacks and, while it has no previous price, takes the master's.
void survey_row(Table& lines, Table& doc, int number) {
    const std::string key = planning::stored_key(lines);
    Table& f = order_file();
    if (!f.seek(key)) {
        f.append_blank();
        core::put_key(f, key);
        f.flush();
    }
    // With a master price of 1200 all three prices start at 1200. A key the master lacks leaves
    // them at 0, so the same lookup is tried again at the next build.
    if (f.num("lastuprice") == 0) {
        Table& m = master();
        const double uprice = m.seek(key) ? m.num("uprice") : 0.0;
        f.replace("market1", uprice);
        f.replace("market2", uprice);
        f.replace("lastuprice", uprice);
        f.flush();
    }
    char no[16];
    std::snprintf(no, sizeof no, "%4d", number);
    doc.append_blank();
    core::put_text(doc, "no", no);
    core::put_text(doc, "foodstuffs", lines.str("fss"));
    core::put_text(doc, "std", lines.str("std2"));
    core::put_text(doc, "unit", lines.str("unit"));
    doc.replace("market1", f.num("market1"));
    doc.replace("market2", f.num("market2"));
    doc.replace("lastuprice", f.num("lastuprice"));
    // These two fields are not printed. They let row_key find the same order and master records
    // when the sheet is stored.
    core::put_text(doc, "foodst1", lines.str("foodstuffs"));
    core::put_text(doc, "std1", lines.str("std1"));
    doc.flush();
}

// The counter belongs to the caller, so numbering runs on through the blocks: after a block of 3
// lines the next one starts at 4.
void block_rows(Table& doc, int& number) {
    Table& lines = t("sfrep141");
    core::use_order(lines, "sfrep141");
    for (lines.go_top(); !lines.eof(); lines.skip(1)) survey_row(lines, doc, ++number);
}

}  // namespace

// 1200 and 1000 give 1000, 1200 and 0 give 1200. A negative price counts as not surveyed.
double surveyed_price(double market1, double market2) {
    if (market1 > 0 && market2 > 0) return std::min(market1, market2);
    return market1 > 0 ? market1 : market2 > 0 ? market2 : 0.0;
}

// The order file takes all three prices as they stand, zeros included, while the master changes
// only for a price above 0. A key missing from either file is skipped there; no record is added.
void store_survey(bool empty) {
    Table& doc = scratch(sheet);
    Table& f = order_file();
    Table& m = master();
    for (std::uint32_t rec : live_rows(doc)) {
        doc.go(rec);
        const std::string key = row_key(doc);
        // Marker and filler rows have no foodstuff to store into.
        if (planning::blank_key_name(key)) continue;
        if (f.seek(key)) {
            f.replace("lastuprice", doc.num("lastuprice"));
            f.replace("market1", doc.num("market1"));
            f.replace("market2", doc.num("market2"));
            f.flush();
        }
        const double price = surveyed_price(doc.num("market1"), doc.num("market2"));
        if (price > 0 && m.seek(key)) {
            m.replace("uprice", price);
            m.flush();
        }
    }
    if (empty) doc.zap();
    doc.go_top();
}

void newrep61(const OrderPrint& s) {
    store_survey();
    Table& doc = scratch(sheet);
    doc.set_order("");
    doc.zap();
    int number = 0;
    for_each_scope_block(s, [&](bool per_supplier) {
        block_rows(doc, number);
        // A supplier's block ends with a marker row only when prices are shown. The row's key
        // fields stay blank, which keeps it out of later stores.
        if (!per_supplier || !s.prices) return;
        const std::string name(xbase::rtrim(t("huncstmr1").str("ctname1")));
        doc.append_blank();
        core::put_text(doc, "foodstuffs", "*****" + (s.supplier_name ? name : std::string()));
        core::put_text(doc, "unit", "****");
        for (const char* f : {"market1", "market2", "lastuprice"}) core::put_num(doc, f, 0);
        doc.flush();
    });
    doc.go_top();
}

bool rebuild_previous_prices(const OrderPrint& s) {
    if (platform::message_box("전단가 항목을 현단가 자료로 다시 작성할까요?", "morva95",
                              platform::Buttons::ok_cancel, platform::Icon::question,
                              platform::Answer::cancel) != platform::Answer::ok)
        return false;
    Table& doc = scratch(sheet);
    Table& f = order_file();
    for (std::uint32_t rec : live_rows(doc)) {
        doc.go(rec);
        const std::string key = row_key(doc);
        if (planning::blank_key_name(key)) continue;
        // A foodstuff surveyed at neither market keeps its previous price.
        const double price = surveyed_price(doc.num("market1"), doc.num("market2"));
        if (price <= 0) continue;
        // The sheet must be changed along with the order file, because newrep61 begins by storing
        // the sheet: an old lastuprice left here would overwrite the new one. Market prices 1200
        // and 1000 set both to 1000.
        doc.replace("lastuprice", price);
        doc.flush();
        if (f.seek(key)) {
            f.replace("lastuprice", price);
            f.flush();
        }
    }
    newrep61(s);
    return true;
}

std::pair<std::string, std::string> market_names() {
    Table* c = areas().find("lconfig");
    if (!c) return {};
    const auto at = c->recno();
    const bool english = core::g().clanguage == "english";
    std::pair<std::string, std::string> out;
    // The first key found wins. When the language is not English the first two keys are equal, so
    // the second try changes nothing.
    for (const auto& [id1, device] :
         {std::pair<std::string, std::string>{"l@", english ? "ResearchMarket" : K("조사장소")},
          {"l@", K("조사장소")},
          {"z@", K("조사장소")}}) {
        if (c->seek(core::lconfig_key(id1, device))) {
            out = {std::string(xbase::rtrim(c->str("model"))),
                   std::string(xbase::rtrim(c->str("modelid")))};
            break;
        }
    }
    // The table is shared through the global work areas, so its position is put back whether or
    // not a record was found.
    c->go(at);
    return out;
}

bool prnrep61(PrintMode mode, const SurveyPrint& w, const PrintRoute& route) {
    const Document& d = documents()[survey_sheet];
    auto& g = core::g();
    // The slots are global and keep the values of an earlier print until they are cleared.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    g.pdata(1, 1) = title_value(K(d.title_key), w.header.id2, K(d.title_default));
    g.pdata(1, 2) = approval_value(w.header.id2);
    g.pdata(1, 6) = range_text(w.start_box, w.end_box);
    g.pdata(1, 7) = supplier_line(w.header.boxes);
    g.pdata(1, 8) = w.header.date_box;
    const auto [first_market, second_market] = market_names();
    g.pdata(2, 1) = first_market;
    g.pdata(2, 2) = second_market;
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };

    Table& doc = scratch(sheet);
    std::vector<std::uint32_t> recs = live_rows(doc);
    // Counted before the filling: 10 rows are filled to 48 but still count as 10 for page_model.
    // With 60 rows nothing is added, and the last of several pages ends at 60.
    const std::size_t rows = recs.size();
    // A one-page sheet is filled to its 48 rows, in the sheet itself.
    while (recs.size() < d.first_rows) {
        doc.append_blank();
        recs.push_back(doc.recno());
    }
    doc.flush();
    PagedRows paged{std::move(recs), page_model(rows, d, mode)};
    // The last page is not filled.
    if (paged.pages.size() > 1) paged.pages.back().end = rows;

    PagedDocument printer(d);
    printer.prices = w.header.boxes.prices;
    printer.single_page_copied = true;
    if (mode == PrintMode::excel)
        printer.opening = K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
                          "; " + P(1, 8) + "\r\n";
    printer.line = [](const Table& doc) {
        return " " + doc.str("no") + "; " + doc.str("foodstuffs") + "; " + doc.str("std") + "; " +
               doc.str("unit") + ";" + number12(doc.num("market1")) + ";" +
               number12(doc.num("market2")) + ";" + number12(doc.num("lastuprice"));
    };
    printer.copy = [](const Table& doc, Table& page) {
        for (const char* f : printed_fields) core::put_text(page, f, doc.str(f));
    };
    // Called for its side effect: the page table is open before print_pages runs.
    scratch(page_table);
    return print_pages(printer, paged, mode, route);
}

}  // namespace orderdocs
