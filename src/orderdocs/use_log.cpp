/*
 * Builds a one-day log of what was carried in, bought and used for each foodstuff, and prints it.
 * The day's rows are first gathered in `sfrep173` from the stock ledger, the orders and the cost
 * list, then moved or copied to `sfrep172` as the chosen scope asks. A last walk there adds the
 * totals and turns the figures into printed text. `newrep72` runs these steps; `prnrep72` builds
 * nothing and expects the finished log in `sfrep172`.
 */
#include "orderdocs/use_log.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* log_table = "sfrep172";
constexpr const char* day_table = "sfrep173";

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }

// Takes the table as it stands if it is already open, so `tag` counts only at the first opening;
// code that seeks has to set the order itself.
Table& scratch(std::string_view name, std::string_view tag = "") {
    if (Table* found = areas().find(name)) return *found;
    return areas().use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive, tag);
}

// A log row's key: `std` holds the second standard.
void put_row_key(Table& r, std::string_view key) {
    // The 44 key bytes are 20 for the foodstuff, 10 and 10 for the two standards and 4 for the
    // unit. The padding keeps `substr` from raising on a key that arrives without its trailing
    // blanks.
    const std::string k = xbase::pad_bytes(key, 44);
    core::put_text(r, "foodstuffs", k.substr(0, 20));
    core::put_text(r, "std1", k.substr(20, 10));
    core::put_text(r, "std", k.substr(30, 10));
    core::put_text(r, "unit", k.substr(40, 4));
}

// The width is a minimum: `number(2.5, 13, 3)` gives 8 blanks and `2.500`, while a longer figure
// comes out longer than 13.
std::string number(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A printed figure: separators, right-aligned in its bytes; a single blank
// for 0.
std::string printed(double v, int decimals, std::size_t width) {
    if (v == 0) return " ";
    return right(with_separators(v, decimals), width);
}

std::string total_text(double v) { return right(with_separators(v, 0), 13); }

double amount(const Table& r, std::string_view field) { return figure(r.str(field)); }

// The live rows of a table in record order.
std::vector<std::uint32_t> live_rows(Table& tab) {
    // The record numbers are gathered before anything is done with them, so a caller can change,
    // delete or append rows without disturbing the walk. The order is put back, the current row is
    // not.
    const std::string saved = tab.order();
    tab.set_order("");
    std::vector<std::uint32_t> recs;
    for (tab.go_top(); !tab.eof(); tab.skip(1))
        if (!tab.deleted()) recs.push_back(tab.recno());
    tab.set_order(saved);
    return recs;
}

// The fields of one log row copied into the current row of another table.
void copy_fields(const Table& from, Table& to, bool with_supplier = true) {
    for (const auto& f : from.fields()) {
        if (!with_supplier && xbase::ascii_iequals(f.name, "ctname1")) continue;
        core::put_text(to, f.name, from.str(f.name));
    }
}

// A row of sfrep173 appended to sfrep172, field by field.
void append_copy(Table& from, Table& to, bool with_supplier = true) {
    to.append_blank();
    copy_fields(from, to, with_supplier);
}

bool is_block_total(const Table& r) {
    return r.str("fss").starts_with("*****") && xbase::rtrim(r.str("unit")) == K("소계");
}

}  // namespace

// Works in passes that depend on their order: the ledger decides which foodstuffs get a row,
// orders and costs add only to rows that exist, and the last pass works out the stock from the
// sums.
void new721(std::string_view day) {
    Table& rows = scratch(day_table, day_table);
    core::use_order(rows, day_table);
    rows.zap();
    Table& master = t("sfdbf5");
    core::use_order(master, "sfdbf5");

    // Ledger: a row per foodstuff that moved or was carried that day.
    Table& ledger = t(planning::ledger_alias);
    for (std::uint32_t rec : core::rows_of_date(ledger, "sfdbf4", day)) {
        ledger.go(rec);
        if (ledger.num("stock") == 0 && ledger.num("input") == 0 && ledger.num("output") == 0)
            continue;
        const std::string key = planning::stored_key(ledger);
        // Several ledger rows of one foodstuff share one row here; name and note are written only
        // when it is made.
        if (!rows.seek(key)) {
            const bool known = master.seek(key);
            const std::string name =
                display_name(known ? &master : nullptr, key.substr(0, 20), key.substr(20, 10));
            rows.append_blank();
            put_row_key(rows, key);
            core::put_text(rows, "fss", name);
            core::put_text(rows, "note", known ? master.str("branch2") : std::string());
        }
        // Only rows of the carried kind add to the opening stock; the others have served to list
        // their foodstuff.
        if (planning::row_kind(ledger.str("smemo")) == planning::RowKind::carried)
            rows.replace("transfer", number(amount(rows, "transfer") + ledger.num("stock"), 13, 3));
    }
    // Each row goes out whole as the cursor moves on; one flush per pass.
    rows.flush();

    // Orders of any supplier, for foodstuffs the ledger lists.
    Table& orders = t("ctdfood");
    Table& companies = t("huncstmr");
    const std::string saved_companies = companies.order();
    core::use_order(companies, "ctc4");
    for (std::uint32_t rec : core::rows_of_date(orders, "ctdfy", day)) {
        orders.go(rec);
        if (!rows.seek(planning::stored_key(orders))) continue;
        const double bought = amount(rows, "order") + orders.num("order");
        const double paid = amount(rows, "price") + orders.num("price");
        rows.replace("order", number(bought, 13, 3));
        rows.replace("price", number(paid, 13, 2));
        // The unit price is the average over the orders read so far: 10 for 20000 and then 5 for
        // 11000 gives 31000 / 15 = 2066.67. The test avoids a division by zero.
        if (bought != 0) rows.replace("uprice", number(paid / bought, 12, 2));
        const std::string code = orders.str("ctcode4");
        const bool company = !xbase::trim(code).empty() && companies.seek(code);
        // A row has room for one supplier, so the last order read decides; if its supplier is
        // blank or unknown the name is emptied.
        core::put_text(rows, "ctname1", company ? companies.str("ctname2") : std::string());
    }
    rows.flush();
    companies.set_order(saved_companies);

    // Requirement of the day's cost list.
    Table& costs = t("sfdbf22");
    for (std::uint32_t rec : core::rows_of_date(costs, "sfdbf22", day)) {
        costs.go(rec);
        if (!rows.seek(planning::stored_key(costs))) continue;
        const double required = amount(rows, "require") + costs.num("mass");
        const double cost = amount(rows, "price1") + costs.num("price");
        rows.replace("require", number(required, 13, 3));
        rows.replace("price1", number(cost, 13, 2));
        // The cost list sets the unit price only where nothing was bought, so a purchase price
        // from the pass before is kept. For 3 required at a cost of 6300 it becomes 2100.00.
        if (amount(rows, "order") == 0 && required != 0)
            rows.replace("uprice", number(cost / required, 12, 2));
    }
    rows.flush();

    // Stock left; the carried column takes the purchase.
    for (std::uint32_t rec : live_rows(rows)) {
        rows.go(rec);
        // The three sums are read before `transfer` is overwritten. With 5 carried, 10 bought and
        // 12 required, `stock` becomes 3.000 and `transfer` 15.000.
        const double carried = amount(rows, "transfer");
        const double bought = amount(rows, "order");
        const double required = amount(rows, "require");
        rows.replace("stock", number(carried + bought - required, 13, 3));
        rows.replace("transfer", number(carried + bought, 13, 3));
        if (bought == 0 && required == 0 && carried == 0) rows.remove();
    }
    rows.flush();
}

// Works for the supplier on the current row of `huncstmr1`. A moved row is deleted from
// `sfrep173`, which is how `newrep72` can afterwards copy just what no supplier took.
void new722(std::string_view day, const OrderPrint& s) {
    Table& rows = scratch(day_table, day_table);
    Table& log = scratch(log_table);
    Table& scope = t("huncstmr1");
    core::use_order(rows, day_table);
    const std::string code = scope.str("ctcode4");
    Table& orders = t("ctdfood");
    bool moved = false;
    for (std::uint32_t rec : core::rows_of_date(orders, "ctdfy", day)) {
        orders.go(rec);
        if (orders.str("ctcode4") != code) continue;
        if (!rows.seek(planning::stored_key(orders))) continue;
        append_copy(rows, log);
        rows.remove();
        moved = true;
    }
    rows.flush();
    log.flush();
    if (!moved) return;
    if (s.prices) block_total_row(log, {}, scope.str("ctname1"), s.supplier_name);
    separator_row(log, {"order", "uprice"});
    // The moved rows stay marked deleted: they are hidden from every walk,
    // and the table is emptied at the next build or page copy.
}

void newrep72(std::string_view day, const OrderPrint& s) {
    // Checked before `new721` empties the table, so a day that is refused leaves the last log
    // standing.
    core::check_day_key(day);
    new721(day);
    Table& log = scratch(log_table);
    log.set_order("");
    log.zap();
    Table& rows = scratch(day_table, day_table);
    const bool blocks = s.all_suppliers && s.by_group;
    auto rest = [&] {
        for (std::uint32_t rec : live_rows(rows)) {
            rows.go(rec);
            append_copy(rows, log);
        }
        log.flush();
    };
    if (blocks) {
        for_each_supplier([&] { new722(day, s); });
        // What is left after the suppliers have taken their rows, such as foodstuffs that were
        // only carried over, follows without a block total.
        rest();
    } else if (!s.all_suppliers) {
        new722(day, s);
    } else {
        rest();
    }

    // Totals: block sums of the rounded amounts and their grand totals.
    double block = 0, block1 = 0, grand = 0, grand1 = 0;
    // Each block total row stands below its block, so the sums run until it is met, are written
    // there and start again at 0.
    for (std::uint32_t rec : live_rows(log)) {
        log.go(rec);
        if (is_block_total(log)) {
            core::put_text(log, "price", total_text(block));
            core::put_text(log, "price1", total_text(block1));
            grand += block;
            grand1 += block1;
            block = block1 = 0;
        } else if (!xbase::trim(log.str("fss")).empty()) {
            // Rounded before adding, so that a total agrees with the figures printed above it:
            // 1000.4 and 2000.4 print as 1000 and 2000 and add up to 3000, not 3001.
            const double price = std::round(amount(log, "price"));
            const double price1 = std::round(amount(log, "price1"));
            block += price;
            block1 += price1;
            for (const char* f : {"transfer", "order", "require", "stock"})
                core::put_text(log, f, printed(amount(log, f), 3, 13));
            core::put_text(log, "uprice", printed(amount(log, "uprice"), 2, 12));
            core::put_text(log, "price", printed(price, 0, 13));
            core::put_text(log, "price1", printed(price1, 0, 13));
        }
    }
    log.flush();
    if (s.prices) {
        // By supplier the rows after the last block belong to no total; a
        // single supplier's block is the whole log, so its total stands.
        const double total = blocks ? grand : grand + block;
        const double total1 = blocks ? grand1 : grand1 + block1;
        log.append_blank();
        core::put_text(log, "fss", K("*****금액합계"));
        core::put_text(log, "price", total_text(total));
        core::put_text(log, "price1", total_text(total1));
        log.flush();
    }
    log.go_top();
}

bool prnrep72(std::size_t document, PrintMode mode, const UseLogPrint& w, const PrintRoute& route) {
    const Document& d = documents().at(document);
    auto& g = core::g();
    // Both heading rows are emptied first, so no value of an earlier print stays in a cell this
    // one does not set.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    g.pdata(1, 1) = title_value(K(d.title_key), w.header.id2, K(d.title_default));
    g.pdata(1, 2) = approval_value(w.header.id2);
    g.pdata(1, 6) = "[" + std::string(xbase::trim(w.start_box)) + "]";
    g.pdata(1, 7) = w.first_option ? supplier_line(w.header.boxes) : std::string();
    g.pdata(1, 8) = w.start_box;
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };

    scratch(log_table);
    scratch(day_table, day_table);
    const bool with_supplier = document == haccp_log;
    PagedDocument paged(d);
    paged.prices = w.header.boxes.prices;
    // The heading cells are read back through `P`, so this text can be put together only after
    // they are set.
    if (mode == PrintMode::excel)
        paged.opening = K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
                        "; " + P(1, 8) + "\r\n";
    paged.line = [with_supplier](const Table& log) {
        // The outer trim removes the joining blank when `std` or `note` is empty.
        const std::string standard(xbase::trim(std::string(xbase::trim(log.str("std"))) + " " +
                                               std::string(xbase::trim(log.str("note")))));
        std::string line = " " + log.str("fss") + "; " + standard + "; " + log.str("unit") + ";" +
                           log.str("transfer") + ";" + log.str("order") + ";" + log.str("require") +
                           ";" + log.str("uprice") + ";" + log.str("price") + ";" +
                           log.str("stock");
        if (with_supplier) line += ";" + log.str("ctname1");
        return line;
    };
    // `ctname1` is copied only for `haccp_log`, in step with the column that `line` adds for it.
    paged.copy = [with_supplier](const Table& log, Table& page) {
        copy_fields(log, page, with_supplier);
    };
    return print_pages(paged, mode, route);
}

}  // namespace orderdocs
