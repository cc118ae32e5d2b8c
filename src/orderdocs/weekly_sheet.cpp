/*
 * Builds the weekly order sheet in sfrep11 and prints or exports it. newrep11 passes the order
 * lines, supplier by supplier or all at once, through the buffer sfrep111, where lines of one
 * foodstuff are summed into one row, and appends each filled buffer to the sheet before the totals
 * pass. prnrep11 builds no rows itself, so newrep11 has to run first. Figures are kept as text,
 * parsed and formatted again at each addition.
 */
#include "orderdocs/weekly_sheet.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* sheet = "sfrep11";
constexpr const char* buffer = "sfrep111";
const std::vector<std::string> day_columns = {"weekday1", "weekday2", "weekday3", "weekday4",
                                              "weekday5", "weekday6", "weekday7"};

Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// `order` counts only when the table is first opened here; one already open comes back with the
// order it has. newrep11 therefore sets the orders again after calling this.
Table& scratch(std::string_view name, std::string_view order = {}) {
    auto& areas = xbase::WorkAreas::global();
    if (Table* found = areas.find(name)) return *found;
    return areas.use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive, order);
}

std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string plain(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%13.*f", decimals, value);
    return buf;
}

// One order line into the block buffer.
void add_line(Table& lines, Table& block, Table& master) {
    const std::string key = planning::stored_key(lines);
    if (!master.seek(key)) {
        master.append_blank();
        core::put_key(master, key);
        master.flush();
    }
    std::string name = display_name(&master, lines.str("foodstuffs"), lines.str("std1"));
    if (xbase::trim(name).empty()) name = master.str("foodstuffs");
    // Has to match the key of the tag sfrep111 byte for byte. std1 and the stored key are not part
    // of it, so lines with different keys share a row when name, std2 and unit agree.
    const std::string row_key = xbase::pad_bytes(name, 20) + lines.str("std2") + lines.str("unit");
    if (!block.seek(row_key)) {
        block.append_blank();
        core::put_text(block, "foodstuffs", name);
        core::put_text(block, "std", lines.str("std2"));
        core::put_text(block, "unit", lines.str("unit"));
    }
    const int wd = weekday_of(core::day_key(lines));
    const double quantity = lines.num("order");
    // A weekday outside 1 to 7 fills no day column, but the line still counts in sum and price.
    if (wd >= 1 && wd <= 7) {
        const std::string& col = day_columns[static_cast<std::size_t>(wd - 1)];
        block.replace(col, right(with_separators(figure(block.str(col)) + quantity, 3), 13));
    }
    // With lines of 10 and 2.5, the text "10.000" is read back as 10 and the new sum stored as
    // "12.500" behind seven blanks, 13 bytes in all.
    block.replace("sum", plain(figure(block.str("sum")) + quantity, 3));
    block.replace("price", plain(figure(block.str("price")) + lines.num("price"), 2));
    block.flush();
}

// The block buffer's rows, in tag order, appended to the sheet.
void copy_block(Table& block, Table& doc) {
    static const std::vector<std::string> fields = {
        "foodstuffs", "std",      "unit",     "weekday1", "weekday2", "weekday3",
        "weekday4",   "weekday5", "weekday6", "weekday7", "sum",      "price"};
    for (block.go_top(); !block.eof(); block.skip(1)) {
        doc.append_blank();
        for (const auto& f : fields) core::put_text(doc, f, block.str(f));
    }
    doc.flush();
}

// Every non-zero line of ctdfood1 that `take` accepts into the buffer;
// whether one was added.
bool fill_block(Table& block, const std::function<bool(const Table&)>& take) {
    Table& lines = scratch("ctdfood1");
    Table& master = t("sfdbf5");
    core::use_order(master, "sfdbf5");
    // Emptied on each call so that one supplier's sums do not run into the next; the caller has to
    // copy the block out before filling it again.
    block.zap();
    bool any = false;
    for (lines.go_top(); !lines.eof(); lines.skip(1)) {
        if (lines.num("order") == 0 || !take(lines)) continue;
        add_line(lines, block, master);
        any = true;
    }
    return any;
}

}  // namespace

void newrep11(const OrderPrint& s) {
    Table& doc = scratch(sheet);
    Table& block = scratch(buffer, "sfrep111");
    Table& lines = scratch("ctdfood1");
    Table& scope = t("huncstmr1");
    // Without an order the sheet reads in the sequence its rows were appended, which keeps each
    // supplier's name row and separator below its lines.
    doc.set_order("");
    doc.zap();
    core::use_order(block, "sfrep111");
    core::use_order(lines, "ctdf1y");
    lines.set_filter({});

    if (s.all_suppliers && s.by_group) {
        const std::string saved_order = scope.order();
        const std::uint32_t saved_row = scope.recno();
        core::use_order(scope, "ctn1");
        // Row numbers are gathered first and each supplier is gone to by number, so the loop does
        // not depend on where the calls in between leave `scope`.
        std::vector<std::uint32_t> rows;
        for (scope.go_top(); !scope.eof(); scope.skip(1)) rows.push_back(scope.recno());
        for (std::uint32_t rec : rows) {
            scope.go(rec);
            const std::string code = scope.str("ctcode4");
            // A supplier without a non-zero line is left out whole, with no name row and no
            // separator.
            if (!fill_block(block, [&](const Table& l) { return l.str("ctcode4") == code; }))
                continue;
            copy_block(block, doc);
            doc.append_blank();
            const std::string name = std::string(xbase::rtrim(scope.str("ctname1")));
            core::put_text(doc, "foodstuffs", "*****" + (s.supplier_name ? name : std::string()));
            if (s.prices) core::put_text(doc, "unit", K("소계"));
            doc.flush();
            separator_row(doc, day_columns);
        }
        // Order and row go back as they were, because the current row is the chosen supplier that
        // the other branch reads.
        scope.set_order(saved_order);
        scope.go(saved_row);
    } else {
        const std::string code = scope.eof() ? std::string() : scope.str("ctcode4");
        const bool all = s.all_suppliers;
        fill_block(block, [&](const Table& l) { return all || l.str("ctcode4") == code; });
        copy_block(block, doc);
        separator_row(doc, day_columns);
    }

    DocColumns c;
    c.name = "foodstuffs";
    c.quantity = "sum";
    totals_pass(doc, c, s.prices);
    lines.set_filter({});
    lines.go_top();
    doc.go_top();
}

void day_texts(std::string_view ymd1, std::string_view ymd7) {
    auto& g = core::g();
    for (int c = 1; c <= 7; ++c) g.pdata(2, c) = std::string();
    std::string day(ymd1);
    // Dates are eight digits, year first, so comparing them as text follows the calendar. The cap
    // of seven passes keeps a longer range from writing over the slots of its first week; weekdays
    // that a shorter range does not reach stay empty.
    for (int guard = 0; !day.empty() && day <= ymd7 && guard < 7; ++guard) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "  %2d/%2d", std::stoi(day.substr(4, 2)),
                      std::stoi(day.substr(6, 2)));
        g.pdata(2, weekday_of(day)) = std::string(buf);
        day = add_days(day, 1);
    }
}

bool prnrep11(PrintMode mode, const WeeklyPrint& w, const PrintRoute& route) {
    const Document& d = documents()[weekly_sheet];
    auto& g = core::g();
    header_values(d, w.header);
    g.pdata(1, 6) = "[" + std::string(xbase::trim(w.label)) + "]";
    day_texts(w.ymd1, w.ymd7);
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };

    PagedDocument paged(d);
    paged.prices = w.header.boxes.prices;
    if (mode == PrintMode::excel) {
        paged.opening = K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
                        "; " + P(1, 8) + "\r\n";
        // Foodstuff, standard and unit take the first three cells of a line, so three semicolons
        // put the first day text over weekday1.
        paged.opening += "date/week;;;";
        for (int c = 1; c <= 7; ++c) paged.opening += P(2, c) + (c < 7 ? ";" : "");
        paged.opening += "\r\n";
    }
    paged.line = [](const Table& doc) {
        std::string line =
            " " + doc.str("foodstuffs") + "; " + doc.str("std") + "; " + doc.str("unit");
        for (const auto& col : day_columns) line += ";" + doc.str(col);
        return line + ";" + doc.str("sum") + ";" + doc.str("uprice") + ";" + doc.str("price");
    };
    paged.copy = [](const Table& doc, Table& page) {
        for (const auto& f : doc.fields()) core::put_text(page, f.name, doc.str(f.name));
    };
    // Called for their effect alone: both tables are open before print_pages runs.
    scratch(sheet);
    scratch(buffer);
    return print_pages(paged, mode, route);
}

}  // namespace orderdocs
