/*
 * Lays a period out as a calendar with a row per day and fills nine foodstuff columns at a time
 * with ordered quantities. newrep21 fixes the foodstuff list in sfrep141; mdnw and mdnp each take
 * one page of it, empty the cells and add up the matching lines of ctdfood1. Screen and printer
 * use separate day tables, so printing leaves the grid's cells alone. ctdfood1 must be loaded and
 * newrep21 run before a page is filled, and the current huncstmr1 row must stay the same in
 * between, since the scope is read again for every column.
 */
#include "orderdocs/monthly_sheet.h"

#include <cstdio>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/put_field.h"
#include "datastore/config_rules.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* shown = "mdn2";
constexpr const char* printed = "mdn21";

// The order applies only when the table is opened here; one already open keeps its own, so callers
// that depend on an order set it themselves.
Table& scratch(std::string_view name, std::string_view order = {}) {
    auto& areas = xbase::WorkAreas::global();
    if (Table* found = areas.find(name)) return *found;
    return areas.use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive, order);
}

std::string cell_name(int n) { return "name" + std::to_string(n); }

std::string fixed(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%12.3f", value);
    return buf;
}

// The keys of the page's foodstuffs: rows 9(p-1)+1 .. 9p of sfrep141.
std::vector<std::string> page_keys(int page) {
    Table& items = scratch("sfrep141", "sfrep141");
    core::use_order(items, "sfrep141");
    std::vector<std::string> out;
    int at = 0;
    // Page 2 starts at position 9 and takes positions 9 to 17, counted off in tag order because
    // record numbers follow the order of appending.
    const int from = monthly_columns * (page - 1);
    for (items.go_top(); !items.eof() && static_cast<int>(out.size()) < monthly_columns;
         items.skip(1), ++at)
        if (at >= from) out.push_back(planning::stored_key(items));
    return out;
}

void empty_cells(Table& days) {
    days.set_order("");
    for (days.go_top(); !days.eof(); days.skip(1)) {
        if (days.deleted()) continue;
        for (int n = 1; n <= monthly_columns; ++n) days.replace(cell_name(n), "");
        days.flush();
    }
}

// Every line of the foodstuff in the scope with a quantity adds it into
// column n of its day's row (when the day has one); `each` sees every such
// line, also of days without a row.
template <typename Each>
void add_lines(Table& days, const std::string& key, int n, const OrderPrint& s, Each&& each) {
    Table& lines = scratch("ctdfood1");
    const auto in_scope = scope_lines(s);
    lines.set_filter({});
    core::use_order(lines, "ctdf1");
    core::use_order(days, "mdn");
    for (bool hit = lines.seek(key); hit && !lines.eof() && planning::stored_key(lines) == key;
         lines.skip(1)) {
        const double quantity = lines.num("order");
        // A line out of scope is passed over without ending the loop: lines of other suppliers may
        // stand between those wanted.
        if (quantity == 0 || (in_scope && !in_scope(lines))) continue;
        each(lines);
        if (days.seek(core::day_key(lines))) {
            // The cell is its own running sum, kept as text with three decimals: 2.000 plus 1.5
            // becomes 3.500.
            days.replace(cell_name(n), fixed(figure(days.str(cell_name(n))) + quantity));
            days.flush();
        }
    }
    // Puts ctdfood1 back in the order init2 gave it. The day table stays wherever the last seek
    // left it, so callers reposition it.
    core::use_order(lines, "ctdf1y");
    lines.go_top();
}

// The short name and unit of a foodstuff in the order file; empty without a row.
std::pair<std::string, std::string> order_file_names(const std::string& key) {
    Table* f = xbase::WorkAreas::global().find("ctfood");
    if (!f) return {};
    core::use_order(*f, "ctf");
    if (!f->seek(key)) return {};
    return {f->str("namen"), f->str("unit")};
}

}  // namespace

void day_rows(Table& days, std::string_view ymd1, std::string_view ymd7) {
    days.set_order("");
    days.zap();
    std::string previous_month;
    // Date keys are year, month and day digits, so comparing them as text compares the days. With
    // ymd1 after ymd7 no rows are made.
    for (std::string day(ymd1); !day.empty() && day <= ymd7; day = add_days(day, 1)) {
        const std::string month = day.substr(4, 2);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%2d", std::stoi(month));
        // For 20240131 and 20240201 the labels begin " 1.31" and "  . 1". The month is stored in
        // full in mm below because md may have it blank.
        const std::string mm = month == previous_month ? std::string("  ") : std::string(buf);
        std::snprintf(buf, sizeof buf, "%2d", std::stoi(day.substr(6, 2)));
        // The label's nine bytes hold a weekday of two: an English name is
        // cut so that the label still closes.
        const std::string wd =
            xbase::cut_bytes(xbase::rtrim(core::ymdc().lymdc3(weekday_of(day))), 2);
        days.append_blank();
        core::put_text(days, "md", mm + "." + buf + "(" + wd + ")");
        core::put_text(days, "yyyy", day.substr(0, 4));
        core::put_text(days, "mm", month);
        core::put_text(days, "dd", day.substr(6, 2));
        previous_month = month;
    }
    days.flush();
    days.go_top();
}

int newrep21(const OrderPrint& s) {
    day_rows(scratch(shown, "mdn"), s.ymd1, s.ymd7);
    new14(s);
    const auto n = static_cast<int>(scratch("sfrep141", "sfrep141").record_count());
    // Rounds up in whole numbers: 19 foodstuffs give (19 + 8) / 9 = 3 pages.
    return (n + monthly_columns - 1) / monthly_columns;
}

std::vector<std::string> mdnw(const OrderPrint& s, int page) {
    Table& days = scratch(shown, "mdn");
    empty_cells(days);
    std::vector<std::string> headers(monthly_columns);
    const std::vector<std::string> keys = page_keys(page);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        headers[i] = std::string(xbase::rtrim(order_file_names(keys[i]).first));
        add_lines(days, keys[i], static_cast<int>(i) + 1, s, [](const Table&) {});
    }
    // empty_cells took the tag off, and on a page without foodstuffs add_lines has not set it
    // again.
    days.set_order("mdn");
    days.go_top();
    return headers;
}

bool mdnp(PrintMode mode, int page, const MonthlyPrint& w, std::string& text,
          const PrintRoute& route) {
    auto& g = core::g();
    Table& days = scratch(printed, "mdn");
    empty_cells(days);
    for (int n = 1; n <= monthly_columns; ++n) {
        // All nine columns are reset, so a last page with fewer foodstuffs shows nothing of the
        // page before.
        g.pdata(2, n) = std::string();
        g.pdata(3, n) = std::string();
        for (int r = 4; r <= 6; ++r) g.pdata(r, n) = 0.0;
    }
    const std::vector<std::string> keys = page_keys(page);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const auto [name, unit] = order_file_names(keys[i]);
        g.pdata(2, n) = name;
        g.pdata(3, n) = unit;
        double quantity = 0, amount = 0;
        // The totals take every line of the period, also of days past the rows.
        add_lines(days, keys[i], n, w.header.boxes, [&](const Table& line) {
            quantity += line.num("order");
            amount += line.num("price");
        });
        g.pdata(5, n) = quantity;
        g.pdata(6, n) = amount;
        // An amount of 12000 for a quantity of 8 averages 1500. The test covers columns without
        // lines and quantities that cancel out.
        g.pdata(4, n) = quantity == 0 ? 0.0 : amount / quantity;
    }
    // Record order keeps the filler rows after the days. A period of 30 days gets 11 of them on
    // the first page; later pages find the 41 rows already there.
    days.set_order("");
    while (days.record_count() < monthly_page_rows) days.append_blank();
    for (days.go_top(); !days.eof(); days.skip(1)) {
        for (int n = 1; n <= monthly_columns; ++n) {
            const double v = figure(days.str(cell_name(n)));
            if (v == 0) continue;
            const std::string grouped = with_separators(v, 3);
            // Right-aligned in 14: 1234.5 becomes 1,234.500 with 5 blanks before it. The size test
            // keeps the unsigned subtraction from wrapping on longer text.
            days.replace(cell_name(n),
                         std::string(grouped.size() < 14 ? 14 - grouped.size() : 0, ' ') + grouped);
        }
        days.flush();
    }
    days.go_top();

    bool handed = true;
    if (mode == PrintMode::excel) {
        auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };
        auto N = [&](int r, int c) {
            const core::Value& v = g.pdata(r, c);
            return fixed(std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0);
        };
        text += " " + P(1, 10) + "\r\n";
        for (int r = 2; r <= 6; ++r) {
            text += " ";
            for (int c = 1; c <= monthly_columns; ++c)
                text += (r <= 3 ? P(r, c) : N(r, c)) + (c < monthly_columns ? "; " : "");
            text += "\r\n";
        }
        for (days.go_top(); !days.eof(); days.skip(1)) {
            if (days.deleted()) continue;
            text += " " + days.str("md");
            for (int n = 1; n <= monthly_columns; ++n) text += ";" + days.str(cell_name(n));
            text += ";" + days.str("yyyy") + ";" + days.str("mm") + ";" + days.str("dd") + "\r\n";
        }
    } else {
        const std::string job = mode == PrintMode::preview ? "preview"
                                : page == 1                ? "prompt"
                                                           : "printer";
        handed = print_job(printed, doform("sford411", job, w.header.boxes.prices), route);
    }
    // Other documents use these slots too (the inspection sheet puts its signatories in the first
    // three), so the names are cleared even when the page was not handed over.
    for (int n = 1; n <= monthly_columns; ++n) g.pdata(2, n) = std::string();
    days.go_top();
    return handed;
}

bool prnrep21(PrintMode mode, const MonthlyPrint& w, const PrintRoute& route) {
    const Document& d = documents()[monthly_sheet];
    auto& g = core::g();
    // Approvals by the frame's rule; every slot the sheet does not fill is
    // empty, whatever an earlier document left.
    for (int c = 1; c <= 10; ++c) g.pdata(1, c) = std::string();
    // The default title is not stored.
    g.pdata(1, 1) = datastore::report_title(K(d.title_key), w.header.id2, K(d.title_default));
    g.pdata(1, 2) = approval_value(w.header.id2);
    g.pdata(1, 6) = "[" + w.label + K("분]");
    g.pdata(1, 7) = supplier_line(w.header.boxes);
    g.pdata(1, 8) = w.header.date_box;
    // The day rows are made once for all pages; mdnp changes only their cells and appends filler
    // rows.
    day_rows(scratch(printed, "mdn"), w.ymd1, w.ymd7);

    std::string text;
    auto P = [&](int c) { return core::text_of(g.pdata(1, c)); };
    if (mode == PrintMode::excel)
        text =
            K(d.export_tag) + "; " + g.ldata(1) + "; " + P(6) + "; " + P(7) + "; " + P(8) + "\r\n";
    bool handed = true;
    if (mode == PrintMode::preview) {
        g.pdata(1, 10) = page_text(w.page1, w.page2);
        handed = mdnp(mode, w.page1, w, text, route);
    } else {
        // Without foodstuffs page2 is 0, so the loop sends nothing and the result stays true.
        for (int n = 1; n <= w.page2 && handed; ++n) {
            g.pdata(1, 10) = page_text(n, w.page2);
            handed = mdnp(mode, n, w, text, route);
        }
    }
    if (mode == PrintMode::excel) write_export(d.export_file, text);
    return handed;
}

}  // namespace orderdocs
