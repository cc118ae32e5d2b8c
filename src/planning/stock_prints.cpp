/*
 * Builds the stock window's print jobs and spreadsheet text files from tables held in the shared
 * work areas. Data goes from the stock list into print work tables and from there into a job table
 * or a text file, while header texts travel through the global pdata cells, so those cells must be
 * filled before a header or a text heading is built from them. The journal and the stock list pass
 * through mkpdata and the journal header. The purchase request is first collected by newrep41,
 * then given its header cells by prnrep41, then cut into pages by request_pages. Walking a table
 * moves its shared cursor, so several functions put the stock list back on its first row when
 * done.
 */
#include "planning/stock_prints.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "datastore/spreadsheet.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace fs = std::filesystem;

namespace {

using xbase::K;
using xbase::Table;

// request_page_count and request_pages both work from the two page sizes, so a change here moves
// the page count, the padding and the page limits together.
constexpr std::size_t request_first_page = 45;
constexpr std::size_t request_page = 54;
constexpr std::size_t export_rows = 55;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// In this mode the list is rebuilt from both ledgers before use; otherwise the prints take the
// stock list as the window left it.
bool print_mode(const StockPrintContext& ctx) { return ctx.window.menua == print_menu; }

// A work table of tempx under its own name, opened exclusively when the
// window has not opened it.
Table& work_table(std::string_view name, std::string_view order = {}) {
    // An already open table is returned as it stands, and `order` is then ignored. A caller that
    // depends on an order must select it itself, as newrep41 does.
    if (Table* t = areas().find(name)) return *t;
    const fs::path tempx = xbase::find_nocase(platform::program_folder(), "tempx");
    return areas().use(tempx, name, name, xbase::OpenMode::exclusive, order);
}

// A base-folder table under its own name, opened shared when not open.
Table& base_table(const StockPrintContext& ctx, std::string_view name) {
    if (Table* t = areas().find(name)) return *t;
    return areas().use(platform::host_path(ctx.basedata), name, name, xbase::OpenMode::shared,
                       name);
}

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// ASCII letters only: CP949 bytes stay as they are.
std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Right-aligned, `decimals` decimals, like a numeric field of that width.
std::string number_text(double value, int width, int decimals) {
    // The buffer is exactly `width` bytes and format_number fills it in place, so the result has
    // the same length whatever the value.
    std::string out(static_cast<std::size_t>(width), ' ');
    xbase::format_number(value, width, decimals, out.data());
    return out;
}

// A picture with thousands separators ("9,999,999.999"): right-aligned in
// `width`, '*' throughout when it does not fit.
std::string grouped_text(double value, int width, int decimals) {
    // The value is first formatted in 40 bytes, so that the width test at the end applies to the
    // text with its commas. With width 13 and 3 decimals, 1234567.5 becomes "1234567.500" and then
    // "1,234,567.500", which just fits.
    std::string plain(40, ' ');
    if (!xbase::format_number(value, 40, decimals, plain.data())) return std::string(width, '*');
    std::string digits = trimmed(plain);
    // The sign is taken off before grouping; left in, it would count as a digit and -123 would
    // come out as "-,123".
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : digits.substr(point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: for "1234567"
        // before the second and the fifth digit.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    const std::string text = sign + grouped + fraction;
    if (text.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
    return std::string(width - text.size(), ' ') + text;
}

// Gives a cell as trimmed text: whole numbers without decimals, others with three, so 12 gives
// "12" and 2.5 gives "2.500". A value that is neither text nor a number gives an empty string.
std::string cell_text(const core::Value& v) {
    if (core::is_text(v)) return std::get<std::string>(v);
    if (std::holds_alternative<double>(v)) {
        const double d = std::get<double>(v);
        return trimmed(
            number_text(d, 20, d == static_cast<double>(static_cast<long long>(d)) ? 0 : 3));
    }
    return {};
}
// Reads one global print cell as text; the headers and the export headings are put together from
// these.
std::string P(int row, int col) { return cell_text(core::g().pdata(row, col)); }

// One row of the stock list.
struct ListRow {
    // `key` joins the four item fields at their full width, blanks included. The same string
    // serves as the sort key of the journal export and as the seek key into the item, price and
    // foodstuff tables, so trimming a part would break those seeks.
    std::string key, name, std1, std2, unit;
    double instock = 0, input = 0, output = 0, outstock = 0;
    std::string ssort, psort;
};

// Takes a copy of the undeleted rows in record order, whatever index order is active. The table's
// cursor is left on the last record, which is why callers go back to the top afterwards.
std::vector<ListRow> list_rows(Table& list) {
    const int name = list.field_index("foodstuffs");
    const int std1 = list.field_index("std1");
    const int std2 = list.field_index("std2");
    const int unit = list.field_index("unit");
    const int instock = list.field_index("instock");
    const int input = list.field_index("input");
    const int output = list.field_index("output");
    const int outstock = list.field_index("outstock");
    const int ssort = list.field_index("ssort");
    const int psort = list.field_index("psort");
    std::vector<ListRow> rows;
    const std::uint32_t n = list.record_count();
    rows.reserve(n);
    for (std::uint32_t rec = 1; rec <= n; ++rec) {
        list.go(rec);
        if (list.deleted()) continue;
        ListRow r;
        r.name = list.str(name);
        r.std1 = list.str(std1);
        r.std2 = list.str(std2);
        r.unit = list.str(unit);
        r.key = r.name + r.std1 + r.std2 + r.unit;
        r.instock = list.num(instock);
        r.input = list.num(input);
        r.output = list.num(output);
        r.outstock = list.num(outstock);
        r.ssort = list.str(ssort);
        r.psort = list.str(psort);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Creates `to` with the fields of `from` and appends the rows `take` accepts,
// in record order.
void copy_rows(Table& from, const fs::path& to, const std::function<bool(const Table&)>& take) {
    // The target gets the same fields in the same order, which lets the loop below copy by field
    // number.
    from.copy_structure(to);
    auto out = Table::open(to, xbase::OpenMode::exclusive);
    const int fields = static_cast<int>(from.fields().size());
    const std::uint32_t n = from.record_count();
    for (std::uint32_t rec = 1; rec <= n; ++rec) {
        from.go(rec);
        // Deleted rows are dropped before `take` is asked, so the filters need not test for them.
        if (from.deleted() || !take(from)) continue;
        out->append_blank();
        for (int i = 0; i < fields; ++i) {
            const std::string v = from.str(i);
            // A blank value is not written, since append_blank has already left the field blank.
            if (!xbase::trim(v).empty()) out->replace(i, v);
        }
    }
    out->flush();
}

// Picks the observer given in the route or makes a wait window. `own` holds the window made here,
// so the caller must keep it alive until the hand-over has returned.
printrunner::WaitObserver& observer_of(const PrintRoute& route,
                                       std::unique_ptr<printrunner::WaitObserver>& own) {
    if (route.observer) return *route.observer;
    own = printrunner::make_wait_window();
    return *own;
}

// model "," modelid of the work path's record (the general one behind it).
std::string joined_value(char family, std::string_view device, std::string_view code,
                         std::string_view fallback) {
    const datastore::ScannedValue v = datastore::scan_config(family, device, code);
    if (v.found == datastore::FoundIn::nowhere) return std::string(fallback);
    return std::string(xbase::rtrim(v.model + "," + v.modelid));
}

// The resolution flag of the purchase request: "1" when the record's
// modelid is ".T." or a beginning of it; the general record is appended
// (true) when neither the work path nor the general family has one.
std::string resolution_flag(std::string_view code) {
    // Without an open lconfig the flag falls back to "1" and nothing is stored.
    Table* t = areas().find("lconfig");
    if (!t) return "1";
    // Padded to 20 bytes because the field text it is compared with comes back at full width; the
    // bare text would not be equal.
    const std::string device = xbase::pad_bytes(K("발주서인쇄"), 20);
    const std::string model = K("시행결의");
    const std::string code4 =
        xbase::pad_bytes(code.substr(0, std::min<std::size_t>(4, code.size())), 4);
    // The table is shared, so its record is remembered here and restored after the search and the
    // possible append.
    const auto at = t->recno();
    std::optional<std::string> found;
    // Scans the run of records whose id1 begins with "o" and stops at the first match. The run
    // must be contiguous in the table's active order, because the loop ends at the first record of
    // another family.
    auto look = [&](bool general) {
        if (!t->seek("o")) return;
        for (; !t->eof() && t->str("id1")[0] == 'o'; t->skip(1)) {
            if (t->str("device") != device || !t->str("model").starts_with(model)) continue;
            const bool marked = t->str("id1")[1] == '@';
            if (general ? marked : t->str("id2").starts_with(code4)) {
                found = t->str("modelid");
                return;
            }
        }
    };
    // The work path's own record wins; the general one, marked "@" in the second byte of id1, is
    // looked for only when that fails.
    look(false);
    if (!found) look(true);
    if (!found) {
        // Storing the default makes it an ordinary general record, which the second search finds
        // on later calls.
        t->append_blank();
        t->replace("id1", "o@");
        t->replace("device", K("발주서인쇄"));
        t->replace("model", model);
        t->replace("modelid", ".T.");
        t->flush();
        found = ".T.";
    }
    t->go(at);
    const std::string v = ascii_upper(trimmed(*found));
    // The test runs from ".T." towards the stored text, so ".T." and ".T" give "1" and ".F." gives
    // "0". A blank modelid also gives "1", since an empty text begins every string.
    return std::string_view(".T.").starts_with(v) ? "1" : "0";
}

}  // namespace

// ---- Header values

std::string day_text(std::string_view ymd1, std::string_view ymd8) {
    // Anything but eight digits gives an empty text, which also keeps the std::stoi calls below
    // from meeting a non-number.
    const std::string d(ymd1);
    if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return {};
    // For "20030507" with ymd8 "14" the second byte gives weekday 4. A missing byte gives 0 and a
    // non-digit falls outside 1 to 7, and both lead to the weekday worked out from the date.
    int weekday = ymd8.size() >= 2 ? ymd8[1] - '0' : 0;
    if (weekday < 1 || weekday > 7) {
        const auto week = core::week_of(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)),
                                        std::stoi(d.substr(6, 2)));
        weekday = week ? week->digits[1] - '0' : 0;
    }
    std::string text = d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
    // Each weekday letter takes two CP949 bytes, so weekday 4 starts at byte 6 and yields "수". If
    // no weekday could be found the date stands without the bracket.
    if (weekday >= 1 && weekday <= 7)
        text +=
            " (" + K("일월화수목금토").substr(static_cast<std::size_t>(weekday - 1) * 2, 2) + ")";
    return text;
}

// Only the cells named in the header are written; the rest of row 1 and all of row 2 keep what an
// earlier print left there. The approval device is chosen by the first character of the code, "4"
// for both reports, so journal and stock list share their approval labels.
void mkpdata(std::string_view code, const StockPrintContext& ctx) {
    auto& g = core::g();
    const std::string& path = ctx.window.id2;
    g.pdata(1, 1) =
        datastore::report_title(datastore::report_title_device(code), path, K("수   불   일   지"));
    const auto slots =
        datastore::approval_slots(datastore::approval_device(code.substr(0, 1)), path);
    for (int i = 0; i < 4; ++i) g.pdata(1, 2 + i) = slots[static_cast<std::size_t>(i)];
    g.pdata(1, 8) = day_text(ctx.window.ymd1, ctx.ymd8);
}

// Reads the cells as they stand, so mkpdata must have run for the same report first.
printrunner::JobHeader journal_header(std::string_view mode) {
    printrunner::JobHeader h;
    h.report = "sfrep4";
    h.mode = std::string(mode);
    h.title = {P(1, 1), core::g().ldata(1), P(1, 2), P(1, 3), P(1, 4), P(1, 5), P(1, 8)};
    return h;
}

// Cells (1,4) and (2,8) are not passed on. The position of each value in the lines is what
// identifies it to the reader of the header, so a value may be empty but not left out.
printrunner::JobHeader request_header(std::string_view report, std::string_view mode) {
    printrunner::JobHeader h;
    h.report = std::string(report);
    h.mode = std::string(mode);
    h.title = {P(1, 1), P(1, 2)};
    h.line(1) = {
        core::g().ldata(1), P(1, 3), P(1, 5), P(1, 6), P(1, 7), P(1, 8), P(1, 9), P(1, 10)};
    auto& l2 = h.line(2);
    for (int c = 1; c <= 7; ++c) l2.push_back(P(2, c));
    // The amounts cell may hold a number, as prnrep41 stores it, or text. A number counts as on
    // when it is not 0, a text only when it is exactly "1" after trimming.
    const core::Value& amounts = core::g().pdata(2, 9);
    const bool on = std::holds_alternative<double>(amounts) ? std::get<double>(amounts) != 0
                                                            : trimmed(cell_text(amounts)) == "1";
    l2.push_back(on ? "1" : "0");
    l2.push_back(P(2, 10));
    return h;
}

// ---- Journal and stock list

void mk4240(const StockPrintContext& ctx) {
    // One zap ahead of both fills: new42 adds to the list, so a zap between them would lose the
    // food rows, and none at all would double the list on a second print. Each open_ledger must
    // directly precede its new42, since the second ledger takes over the aliases of the first.
    areas().get(stock_list_table).zap();
    open_ledger(ctx.workdata, StockKind::food);
    new42(ctx.window);
    open_ledger(ctx.workdata, StockKind::supplies);
    new42(ctx.window);
}

bool print_stock(StockPrint what, std::string_view mode, const StockPrintContext& ctx,
                 const PrintRoute& route) {
    if (print_mode(ctx)) mk4240(ctx);
    // Must come before journal_header below, which picks title, approvals and date out of the
    // cells filled here.
    mkpdata(what == StockPrint::journal ? "41" : "42", ctx);
    Table& list = areas().get(stock_list_table);
    const int input = list.field_index("input");
    const int output = list.field_index("output");
    const int outstock = list.field_index("outstock");
    const auto take = [&](const Table& row) {
        // The stock list looks at closing stock alone, so an item received and fully used up shows
        // in the journal but not here.
        if (what == StockPrint::stock_list) return row.num(outstock) != 0;
        return row.num(input) != 0 || row.num(output) != 0 || row.num(outstock) != 0;
    };
    // Declared outside the call so that a wait window made for this job lives until hand_over
    // returns.
    std::unique_ptr<printrunner::WaitObserver> own;
    const bool handed = printrunner::hand_over(
        journal_header(mode), [&](const fs::path& dbf) { copy_rows(list, dbf, take); },
        platform::program_folder(), observer_of(route, own), route.runner_folder);
    list.go_top();
    return handed;
}

// ---- Journal export

std::string export_item_text(std::string_view name, std::string_view std1, std::string_view std2,
                             std::string_view unit) {
    // "RICE" with std1 "20kg" and unit "BAG" gives "RICE(20kg)", padded to 14 bytes, then ":BAG "
    // and blanks up to 26. With unit "KG" the unit is not written at all and the name may use the
    // full 26 bytes.
    std::string text = trimmed(name);
    const std::string s1 = trimmed(std1), s2 = trimmed(std2);
    if (!s1.empty() || !s2.empty()) text += "(" + s1 + s2 + ")";
    const std::string u = trimmed(unit);
    const std::string upper = ascii_upper(u);
    // A cut never keeps half a character: the colon stays at byte 15 with a
    // blank standing in for the half that did not fit.
    if (upper != "KG") text = xbase::pad_bytes(text, 14) + ":" + xbase::pad_bytes(u, 4);
    return xbase::pad_bytes(text, 26);
}

fs::path write_journal_export(const StockPrintContext& ctx) {
    if (print_mode(ctx)) mk4240(ctx);
    mkpdata("41", ctx);
    Table& list = areas().get(stock_list_table);
    Table& rep = work_table("sfrep4");
    rep.zap();

    std::vector<ListRow> rows = list_rows(list);
    list.go_top();
    // Rows without a class are dropped, as are rows with no movement and no closing stock. Hence
    // an unmoved row that remains is known to have closing stock.
    std::erase_if(rows, [](const ListRow& r) {
        return xbase::trim(r.ssort).empty() || (r.input == 0 && r.output == 0 && r.outstock == 0);
    });
    // Sorting by class first makes each class one contiguous run, which the grouping loop below
    // relies on; within a class the items follow their key.
    std::stable_sort(rows.begin(), rows.end(), [](const ListRow& a, const ListRow& b) {
        return a.ssort != b.ssort ? a.ssort < b.ssort : a.key < b.key;
    });

    // Each table row holds two items side by side, the fields ending in 1 on the left and those
    // ending in 2 on the right.
    static constexpr const char* left[] = {"a1", "b1", "c1", "d1", "e1"};
    static constexpr const char* right[] = {"a2", "b2", "c2", "d2", "e2"};
    int cols[2][5];
    for (int i = 0; i < 5; ++i) {
        cols[0][i] = rep.field_index(left[i]);
        cols[1][i] = rep.field_index(right[i]);
    }
    auto marked = [](const ListRow& r) { return r.psort == "p" || r.psort == "P"; };
    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin;
        while (end < rows.size() && rows[end].ssort == rows[begin].ssort) ++end;
        // `half` is reset per class but not per pass, so stock-only items continue right after the
        // moved ones. With moved items A, B, C and a stock-only D the rows are A|B and C|D; the
        // next class opens a third row even if the last right half is empty.
        int half = 0;  // a class starts on a new row
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = begin; i < end; ++i) {
                const ListRow& r = rows[i];
                const bool moved = r.input != 0 || r.output != 0;
                // Pass 0 takes the moved items and pass 1 the others; unmarked items are skipped
                // in both.
                if (moved != (pass == 0) || !marked(r)) continue;
                // A record is added only for a left half; the right half is written into the
                // record still current.
                if (half == 0) rep.append_blank();
                const int* c = cols[half];
                rep.replace(c[0], export_item_text(r.name, r.std1, r.std2, r.unit));
                rep.replace(c[1], number_text(r.instock, 15, 3));
                rep.replace(c[2], number_text(r.input, 12, 3));
                rep.replace(c[3], number_text(r.output, 12, 3));
                rep.replace(c[4], number_text(r.outstock, 15, 3));
                half ^= 1;
            }
        }
        begin = end;
    }
    while (rep.record_count() < export_rows) rep.append_blank();
    rep.flush();

    // The heading and every row begin with a blank. Commas separate the five values of a half, and
    // ", " separates the two halves.
    std::string text = " " + P(1, 1) + "," + core::g().ldata(1) + "," + P(1, 8) + "\r\n";
    const std::uint32_t n = rep.record_count();
    text.reserve(text.size() + n * 250);
    for (std::uint32_t rec = 1; rec <= n; ++rec) {
        rep.go(rec);
        if (rep.deleted()) continue;
        text += ' ';
        for (int h = 0; h < 2; ++h) {
            for (int i = 0; i < 5; ++i) {
                if (i > 0) text += ',';
                text += rep.str(cols[h][i]);
            }
            text += h == 0 ? ", " : "\r\n";
        }
    }
    const fs::path file = datastore::write_excel_file("inout.txt", text);
    return file;
}

// ---- Supplies purchase request

void newrep41(const StockPrintContext& ctx) {
    // Works from the stock list as it stands and does not rebuild it, so the list must already
    // hold the receipts wanted.
    Table& list = areas().get(stock_list_table);
    Table& rep = work_table("sfrep14");
    Table& items = work_table("sfrep141", "sfrep141");
    rep.zap();
    items.zap();
    // An already open table may be in another order. This one is needed twice: for the seek by
    // item key, and for the walk that copies the items to sfrep14 in key order.
    core::use_order(items, "sfrep141");

    // A null pointer stands for a request without amounts; the price list is then neither opened
    // nor written.
    Table* prices = ctx.amounts ? &base_table(ctx, "sfdbf4b1") : nullptr;
    Table& foods = base_table(ctx, "sfdbf5");
    // Both tables are shown by the window: their order and row come back.
    std::optional<xbase::KeepPlace> price_place;
    if (prices) {
        // The place is saved before the order is changed; the other way round the guard would
        // bring back the order set here. The same holds for the foodstuff table below.
        price_place.emplace(*prices);
        core::use_order(*prices, "sfdbf4b1");
    }
    const xbase::KeepPlace food_place(foods);
    core::use_order(foods, "sfdbf5");

    for (const ListRow& r : list_rows(list)) {
        if (!(r.input > 0)) continue;
        // After this block the cursor is on the item's row whether it was found or just appended,
        // and the quantity is then added to that row. Price and short name are looked up only at
        // the first receipt of an item.
        if (!items.seek(r.key)) {
            items.append_blank();
            items.replace("foodstuffs", r.name);
            items.replace("std1", r.std1);
            items.replace("std2", r.std2);
            items.replace("unit", r.unit);
            if (prices) {
                // An item without a price gets a row with 0, so the seek leaves or makes a current
                // record in either case and the price can be read from it.
                if (!prices->seek(r.key)) {
                    prices->append_blank();
                    prices->replace("foodstuffs", r.name);
                    prices->replace("std1", r.std1);
                    prices->replace("std2", r.std2);
                    prices->replace("unit", r.unit);
                    prices->replace("input", 0.0);
                    prices->flush();
                }
                items.replace("uprice", number_text(prices->num("input"), 11, 2));
            }
            const std::string s1 = trimmed(r.std1);
            // The short name carries only std1, as in "RICE(20kg)"; std2 goes to the request in
            // its own column.
            const std::string plain = trimmed(r.name) + (s1.empty() ? "" : "(" + s1 + ")");
            std::string shortname = plain;
            std::string foodno;
            // A stored short name is kept and only a blank one is filled in. An item not in the
            // foodstuff table is not added there: it prints under the plain name with a blank
            // number.
            if (foods.seek(r.key)) {
                if (xbase::trim(foods.str("fss")).empty()) {
                    foods.replace("fss", plain);
                    foods.flush();
                }
                shortname = foods.str("fss");
                foodno = foods.str("branch1");
            }
            items.replace("fss", shortname);
            items.replace("foodno", foodno);
        }
        // Quantities are kept as text with three decimals and summed by reading them back:
        // receipts of 1.5 and 2.25 for one item end as "3.750".
        items.replace("mass", number_text(xbase::parse_val(items.str("mass")) + r.input, 11, 3));
    }
    items.flush();
    list.go_top();

    for (items.go_top(); !items.eof(); items.skip(1)) {
        rep.append_blank();
        rep.replace("foodno", items.str("foodno"));
        rep.replace("foodstuffs", items.str("fss"));
        rep.replace("std", items.str("std2"));
        rep.replace("unit", items.str("unit"));
        rep.replace("mass", items.str("mass"));
        rep.replace("uprice", items.str("uprice"));
    }
    // The marker row leaves foodstuffs blank, and by that the amounts loop below recognises and
    // skips it, so its asterisks are not read as numbers.
    rep.append_blank();
    rep.replace("mass", "*****");
    rep.replace("uprice", "*****");

    if (ctx.amounts) {
        double total = 0;
        const std::uint32_t n = rep.record_count();
        // The count is taken before the total row is appended, so the total is never added to
        // itself.
        for (std::uint32_t rec = 1; rec <= n; ++rec) {
            rep.go(rec);
            if (rep.deleted() || xbase::trim(rep.str("foodstuffs")).empty()) continue;
            // Both figures are read before they are rewritten with thousands separators further
            // down; the grouped text is for display and no longer meant for arithmetic.
            const double quantity = xbase::parse_val(rep.str("mass"));
            const double uprice = xbase::parse_val(rep.str("uprice"));
            if (quantity != 0) {
                // The price is rounded to a whole number before it is added, so the total equals
                // the sum of the printed prices: 3.333 at 1250.50 is 4167.9165 and counts as 4168.
                const double price = xbase::parse_val(number_text(uprice * quantity, 20, 0));
                rep.replace("price", grouped_text(price, 13, 0));
                total += price;
            }
            rep.replace("mass", grouped_text(quantity, 13, 3));
            rep.replace("uprice", grouped_text(uprice, 12, 2));
        }
        rep.append_blank();
        rep.replace("foodstuffs", K("*****금액합계"));
        rep.replace("price", grouped_text(total, 13, 0));
    }
    rep.flush();
}

// No rows still make one page. Adding request_page - 1 rounds the division up: 100 rows leave 55
// after the first page, (55 + 53) / 54 is 2, so there are 3 pages.
int request_page_count(std::size_t rows) {
    if (rows <= request_first_page) return 1;
    return 1 + static_cast<int>((rows - request_first_page + request_page - 1) / request_page);
}

bool prnrep41(RequestMode mode, const StockPrintContext& ctx, const PrintRoute& route) {
    auto& g = core::g();
    // Both rows are emptied first because the journal and other prints use the same cells; those
    // not set below would otherwise carry old values into the request.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    const std::string& path = ctx.window.id2;
    g.pdata(1, 1) = datastore::report_title(datastore::report_title_device("14"), path,
                                            K("물품(매입,수선,인쇄,임차)품의서"));
    g.pdata(1, 2) =
        joined_value('l', datastore::approval_device("1"), path, K(" 담당 , 실장 , 교감 , 교장 "));
    g.pdata(1, 3) = resolution_flag(path);
    g.pdata(1, 5) = joined_value('z', K("관항목명"), path, K("      ,운영비,      ,      ,      "));
    g.pdata(1, 8) = ctx.request_date;
    g.pdata(1, 9) = datastore::general_value("l@", K("건명"), K("급식재료구입"));
    const std::string& d = ctx.window.ymd1;
    // "20030507" becomes "05.07"; a shorter day key gives an empty text instead of an out-of-range
    // substr.
    g.pdata(2, 1) = d.size() >= 8 ? d.substr(4, 2) + "." + d.substr(6, 2) : std::string();
    g.pdata(2, 9) = ctx.amounts ? 1.0 : 0.0;
    g.pdata(2, 10) = datastore::general_value("z@", K("사용자"), "");
    return request_pages(mode, route);
}

// Needs sfrep14 filled and the header cells set; only the page mark (1,10) is written here. Blank
// rows added by an earlier call count as rows but already fill the last page, so a repeated call
// adds no further ones.
bool request_pages(RequestMode mode, const PrintRoute& route) {
    auto& g = core::g();
    // The rows of the request in record order, then blank ones to fill the
    // last page.
    Table& rep = work_table("sfrep14");
    std::vector<std::uint32_t> recs;
    for (std::uint32_t rec = 1; rec <= rep.record_count(); ++rec) {
        rep.go(rec);
        if (!rep.deleted()) recs.push_back(rec);
    }
    const int pages = request_page_count(recs.size());
    // 100 rows on 3 pages are filled up to 45 + 54 * 2 = 153, that is with 53 blank records. The
    // page loops can then index `recs` up to each page's end without a bounds test.
    const std::size_t full =
        request_first_page + request_page * static_cast<std::size_t>(pages - 1);
    while (recs.size() < full) {
        rep.append_blank();
        recs.push_back(rep.recno());
    }
    rep.flush();

    static constexpr const char* fields[] = {"foodno", "foodstuffs", "std",   "unit",
                                             "mass",   "uprice",     "price", "note"};
    std::string text;
    if (mode == RequestMode::excel)
        text = K("매입품의입찰종합종방향") + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
               "; " + P(1, 8) + "; " + P(2, 1) + "\r\n";

    std::unique_ptr<printrunner::WaitObserver> own;
    for (int page = 1; page <= pages; ++page) {
        // Page 2 covers indexes 45 to 98 and page 3 covers 99 to 152; `last` is one past the end.
        const std::size_t first = page == 1 ? 0 : request_first_page + request_page * (page - 2);
        const std::size_t last = page == 1 ? request_first_page : first + request_page;
        const std::string mark = "[" + std::to_string(page) + "/" + std::to_string(pages) + "]";
        // Set before request_header is called, which reads the mark from this cell for each page's
        // job.
        g.pdata(1, 10) = mark;
        if (mode == RequestMode::excel) {
            text += " " + mark + "\r\n";
            for (std::size_t i = first; i < last; ++i) {
                rep.go(recs[i]);
                // One separator per field, the last one empty; the first three have a blank after
                // the semicolon and the others do not.
                static constexpr const char* seps[] = {"; ", "; ", "; ", ";", ";", ";", ";", ""};
                text += ' ';
                for (int f = 0; f < 8; ++f) text += rep.str(fields[f]) + seps[f];
                text += "\r\n";
            }
            continue;
        }
        const bool preview = mode == RequestMode::preview;
        std::string report;
        std::function<void(const fs::path&)> write_rows;
        if (pages == 1) {
            report = "sford311";
            write_rows = [&](const fs::path& dbf) {
                copy_rows(rep, dbf, [](const Table&) { return true; });
            };
        } else {
            report = page == 1 ? "sford3111" : page == pages ? "sford3113" : "sford3112";
            // The page is passed through sfrep141, which wipes the items newrep41 collected there.
            // That does no harm to the request, as its rows are already in sfrep14, from which
            // each page is read.
            Table& items = work_table("sfrep141", "sfrep141");
            items.zap();
            for (std::size_t i = first; i < last; ++i) {
                rep.go(recs[i]);
                items.append_blank();
                items.replace("foodno", rep.str("foodno"));
                items.replace("foodstuffs", rep.str("foodstuffs"));
                items.replace("std2", rep.str("std"));
                items.replace("unit", rep.str("unit"));
                items.replace("mass", rep.str("mass"));
                items.replace("uprice", rep.str("uprice"));
                items.replace("price", rep.str("price"));
                items.replace("note", rep.str("note"));
            }
            items.flush();
            // The capture refers to the table itself, which stays open in the work areas, so the
            // function still works after this block has ended.
            write_rows = [&items](const fs::path& dbf) {
                copy_rows(items, dbf, [](const Table&) { return true; });
            };
        }
        const std::string job_mode = preview ? "preview" : page == 1 ? "prompt" : "printer";
        // Pages are handed over one at a time and the first refusal ends the run, with the earlier
        // pages already passed on. Without a given observer a new wait window is made for each
        // page and replaces the one before it in `own`.
        if (!printrunner::hand_over(request_header(report, job_mode), write_rows,
                                    platform::program_folder(), observer_of(route, own),
                                    route.runner_folder))
            return false;
    }
    rep.go_top();
    // The file is written only after the loop has gathered all pages into one text.
    if (mode == RequestMode::excel) datastore::write_excel_file("order41.txt", text);
    return true;
}

// ---- Exports opened in the spreadsheet program

void export_journal(const StockPrintContext& ctx) {
    // The text file has to be written before the workbook is opened, so that the program finds the
    // current figures.
    write_journal_export(ctx);
    datastore::open_workbook("inout");
}

void export_request(const StockPrintContext& ctx) {
    // Rebuilds the rows first, because prnrep41 pages whatever sfrep14 holds at that moment.
    newrep41(ctx);
    prnrep41(RequestMode::excel, ctx);
    datastore::open_workbook("order");
}

bool print_request(RequestMode mode, const StockPrintContext& ctx, const PrintRoute& route) {
    // Collecting anew on each command also clears the blank filler rows that the previous print or
    // preview added.
    newrep41(ctx);
    return prnrep41(mode, ctx, route);
}

}  // namespace planning
