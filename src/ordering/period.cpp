/*
 * Prepares the orders of a week or a month for the order screens. init2 loads the period's rows of
 * ctdfood when there are some and otherwise builds them from the cost rows of sfdbf22, posting the
 * receipts under a journal entry that rerun_build can repeat. Both ways fill the list ctym3, from
 * which ctym1 and ctym2 are then derived. Tables are reached by alias, so open_screen_tables and
 * then open_period_tables must come first. Current record and order are shared by all users of an
 * alias, so functions set the order they need and gather record numbers before rewriting rows.
 */
#include "ordering/period.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "datastore/common_folders.h"
#include "datastore/maintenance.h"
#include "ordering/period_rows.h"
#include "ordering/posting.h"
#include "planning/costlist.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

fs::path tempx() { return platform::host_path("tempx\\"); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Closes the alias when open and opens the table of a stored folder again.
Table& reopen(std::string_view stored_folder, std::string_view name, std::string_view alias,
              std::string_view tag) {
    // The alias may still be open on another folder, since the folders depend on the path; closing
    // it first makes the given folder count.
    areas().close(alias);
    return areas().use(platform::host_path(stored_folder), name, alias, xbase::OpenMode::shared,
                       tag);
}

Table& t(std::string_view alias) { return areas().get(alias); }

using planning::stored_key;

// The build of a week (reference month) or a month (its label).
struct BuildRule {
    // When set, the label holds for every date and the span below is not consulted.
    bool monthly = false;
    std::string label;        // L: the reference order month, or the month's term
    std::string first, last;  // a and b: the span of L (weekly)
};

// With label 202404 and a span of 20240328 to 20240427, 20240330 belongs to 202404, while 20240502
// falls outside and gets its calendar month, 202405. An empty label gives the calendar month
// throughout.
std::string order_month_of(const BuildRule& r, std::string_view date) {
    if (r.monthly) return r.label;
    if (!r.label.empty() && date >= r.first && date <= r.last) return r.label;
    return std::string(date.substr(0, 6));
}

// Takes the month of the first order row dated on or after the period's start, with the dates of
// that month's first and last rows as its span.
BuildRule reference_month(const OrderPeriod& p) {
    BuildRule r;
    Table& orders = t("ctdfood");
    core::use_order(orders, "ctdfy");
    orders.seek_near(p.ymd1);
    // With no order from the start day on, the label stays empty and order_month_of falls back to
    // the calendar month.
    if (orders.eof()) return r;
    r.label = orders.str("ym");
    core::use_order(orders, "ctdf");
    if (!orders.seek(r.label)) return r;
    r.first = core::day_key(orders);
    // "~" sorts after the digits, so the search lands just past the month's rows and one step back
    // is its last row. At the end of the table the bottom row is the one wanted.
    orders.seek_near(r.label + "~");
    if (orders.eof())
        orders.go_bottom();
    else
        orders.skip(-1);
    r.last = core::day_key(orders);
    return r;
}

// A copy of one row of ctdfood1, held while ctdfood is being written.
struct BuiltLine {
    std::string ym, date, code, key;
    double order = 0, price = 0;
};

// Steps 1 to 4 of a build.
void build(const OrderPeriod& p, const BuildRule& rule) {
    Table& list = scratch("ctym3", "cty3");
    Table& lines = scratch("ctdfood1", "ctdf1y");
    Table& costs = t("sfdbf22");
    Table& orders = t("ctdfood");
    Table& of = t("ctfood");
    list.zap();
    lines.zap();

    core::use_order(costs, "sfdbf22");
    costs.seek_near(p.ymd1);
    for (; !costs.eof() && core::day_key(costs) <= p.ymd7; costs.skip(1)) {
        if (xbase::trim(costs.str("foodstuffs")).empty()) continue;
        const std::string key = stored_key(costs);
        const std::string date = core::day_key(costs);
        const double mass = costs.num("mass"), price = costs.num("price");
        // Leaves ctfood on the foodstuff's row, and the supplier and the order name below are read
        // from there. A row just added has no supplier, so its foodstuff shows up as unallocated.
        order_file_row(key, costs.str("fss"));
        const std::string code = of.str("ctcode4");
        const std::string ym = order_month_of(rule, date);

        // The key alone is enough here, because the supplier comes from ctfood and is the same for
        // all of a foodstuff's cost rows; load_row has to search by key and supplier.
        if (!list.seek(key)) {
            list.append_blank();
            core::put_text(list, "ym", ym);
            core::put_text(list, "ctcode4", code);
            core::put_key(list, key);
            // Stays the unit price of the first cost row, while the sums grow: 5 for 10000 and 3
            // for 6600 give 8 for 16600.
            list.replace("unitprice", costs.num("uprice"));
            core::put_text(list, "namen", of.str("namen"));
        }
        list.replace("order", list.num("order") + mass);
        list.replace("total", list.num("total") + price);

        if (!lines.seek(date + key)) {
            lines.append_blank();
            core::put_text(lines, "ym", ym);
            planning::put_day_key(lines, date);
            core::put_text(lines, "ctcode4", code);
            core::put_key(lines, key);
        }
        lines.replace("order", lines.num("order") + mass);
        lines.replace("price", lines.num("price") + price);
    }

    // Has to precede the day loop: a row overwritten there keeps its month, so the period's rows
    // must carry the new label beforehand.
    if (rule.monthly) {
        for (std::uint32_t rec : period_rows(orders, p.ymd1, p.ymd7)) {
            orders.go(rec);
            core::put_text(orders, "ym", rule.label);
        }
    }

    // Day by day: the built lines overwrite the day's rows one for one in key
    // order (an overwritten row keeps its ym), further lines are appended,
    // rows left over are deleted.
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        std::vector<BuiltLine> built;
        for (std::uint32_t rec : core::rows_of_date(lines, "ctdf1y", day)) {
            lines.go(rec);
            built.push_back({lines.str("ym"), day, lines.str("ctcode4"), stored_key(lines),
                             lines.num("order"), lines.num("price")});
        }
        // Taken before the day's lines are appended, so that new rows are not mistaken for old
        // ones. Three old rows and two lines mean two overwritten and one deleted; four lines mean
        // three overwritten and one appended.
        const std::vector<std::uint32_t> existing = core::rows_of_date(orders, "ctdfy", day);
        std::size_t i = 0;
        for (; i < built.size(); ++i) {
            const BuiltLine& b = built[i];
            if (i < existing.size()) {
                orders.go(existing[i]);
            } else {
                orders.append_blank();
                core::put_text(orders, "ym", b.ym);
                planning::put_day_key(orders, day);
            }
            core::put_text(orders, "ctcode4", b.code);
            core::put_key(orders, b.key);
            // Clears what an edit in the order sheet may have put there, since sforder63 stores
            // the period's id2 in the rows it adds.
            core::put_text(orders, "id2", "");
            core::put_num(orders, "order", b.order);
            core::put_num(orders, "price", b.price);
        }
        for (; i < existing.size(); ++i) {
            orders.go(existing[i]);
            orders.remove();
        }
    }
    orders.flush();
    of.flush();
}

// Steps 2a to 2d of the weekly load for the current row of ctdfood.
void load_row(Table& orders, Table& list) {
    Table& of = t("ctfood");
    Table& master = t("sfdbf5");
    const std::string key = stored_key(orders);
    const std::string code = orders.str("ctcode4");
    core::use_order(master, "sfdbf5");
    const bool in_master = master.seek(key);

    if (!list.seek(key + code)) {
        list.append_blank();
        core::put_text(list, "ym", orders.str("ym"));
        core::put_key(list, key);
        core::put_text(list, "ctcode4", code);
        core::use_order(of, "ctf");
        // Whether found or added, the row is current afterwards, so the name can be checked and
        // completed in place.
        if (!of.seek(key)) order_file_row(key, in_master ? master.str("fss") : std::string());
        if (xbase::trim(of.str("namen")).empty())
            core::put_text(of, "namen",
                           derived_name(orders.str("foodstuffs"), orders.str("std1"), 12));
        core::put_text(list, "namen", of.str("namen"));
    }
    const double order = orders.num("order");
    list.replace("order", list.num("order") + order);
    // A missing price is worked out from the list row's unit price, or the master's when the list
    // has none yet: 4 at 2500 gives 10000. It is stored in the order row before the total below
    // reads it.
    if (orders.num("price") == 0) {
        if (list.num("unitprice") == 0 && in_master)
            list.replace("unitprice", master.num("uprice"));
        core::put_num(orders, "price", planning::stored_value(order * list.num("unitprice"), 2));
    }
    list.replace("total", list.num("total") + orders.num("price"));
    // The average over the rows so far: 4 for 10000 and 6 for 18000 give 28000 / 10 = 2800. A zero
    // quantity leaves the unit price as it is and avoids the division.
    if (list.num("order") != 0) list.replace("unitprice", list.num("total") / list.num("order"));
}

// Adds to ctym3 without emptying it; copyw and copym do that beforehand.
void load_period(const OrderPeriod& p) {
    Table& list = scratch("ctym3", "cty3");
    Table& orders = t("ctdfood");
    for (std::uint32_t rec : period_rows(orders, p.ymd1, p.ymd7)) {
        orders.go(rec);
        if (p.monthly()) core::put_text(orders, "ym", p.term);
        load_row(orders, list);
    }
    orders.flush();
    t("ctfood").flush();
}

}  // namespace

Table& table(std::string_view alias) { return areas().get(alias); }

// A scratch table of tempx, exclusive, opened when not open, in `tag`.
Table& scratch(std::string_view name, std::string_view tag) {
    // An open table is used again, but the order is set each time, since another caller may have
    // left a different one. Exclusive use is what xBase demands for zap.
    Table* t = areas().find(name);
    if (t == nullptr) t = &areas().use(tempx(), name, name, xbase::OpenMode::exclusive);
    core::use_order(*t, tag);
    return *t;
}

Table& shared_when_closed(std::string_view stored_folder, std::string_view name,
                          std::string_view tag) {
    // A table already open is taken as it is, whatever folder it came from; the folder counts only
    // when it has to be opened. Where the folder may have changed, reopen is used.
    if (Table* t = areas().find(name)) {
        core::use_order(*t, tag);
        return *t;
    }
    return areas().use(platform::host_path(stored_folder), name, name, xbase::OpenMode::shared,
                       tag);
}

// A date key that names a calendar day.
static std::chrono::sys_days day_of(std::string_view key) {
    core::check_day_key(key);
    const auto d = planning::ymd_of_key(key);
    // Eight digits are not yet a date: 20240230 is refused here, before any arithmetic on it.
    if (!d.ok())
        throw xbase::Error(xbase::errc::invalid_argument, "not a date: '" + std::string(key) + "'");
    return std::chrono::sys_days{d};
}

// The calendar days from first to last, both included.
std::vector<std::string> days_of(std::string_view first, std::string_view last) {
    std::vector<std::string> out;
    const std::chrono::sys_days end = day_of(last);
    // Steps by calendar day, so 20240228 to 20240301 gives three keys with the leap day. A first
    // day after the last gives an empty list.
    for (auto d = day_of(first); d <= end; d += std::chrono::days{1})
        out.push_back(planning::day_key_of(d));
    return out;
}

// The record numbers of ctdfood's rows dated from first to last, in ctdfy order.
std::vector<std::uint32_t> period_rows(Table& orders, std::string_view first,
                                       std::string_view last) {
    core::use_order(orders, "ctdfy");
    // Record numbers let callers switch the order or rewrite the rows without losing their place.
    std::vector<std::uint32_t> out;
    orders.seek_near(first);
    for (; !orders.eof() && core::day_key(orders) <= last; orders.skip(1))
        out.push_back(orders.recno());
    return out;
}

// Calendar arithmetic across month and year ends: 20240229 and 1 give 20240301. Negative `days` go
// back, and a key that is no date throws.
std::string day_after(std::string_view key, int days) {
    return planning::day_key_of(day_of(key) + std::chrono::days{days});
}

// The order file's row of a key: found, or added with the key and `namen`.
void order_file_row(std::string_view key, std::string_view namen) {
    // On return the foodstuff's row is current in ctfood in both cases, and callers read it
    // without another search. `namen` is used only for a new row; an existing name is not touched.
    Table& of = t("ctfood");
    core::use_order(of, "ctf");
    if (of.seek(key)) return;
    of.append_blank();
    core::put_key(of, key);
    core::put_text(of, "namen", xbase::cut_bytes(namen, 12));
}

// "Rice" with "10kg" becomes "Rice(10kg)"; without std1 no brackets appear. The cut comes last, so
// a long name may lose its closing bracket.
std::string derived_name(std::string_view foodstuffs, std::string_view std1, std::size_t width) {
    const std::string name = trimmed(foodstuffs);
    if (xbase::trim(std1).empty()) return xbase::cut_bytes(name, width);
    return xbase::cut_bytes(name + "(" + trimmed(std1) + ")", width);
}

std::string placeholder_name(std::string_view code) {
    return xbase::cut_bytes(K(" 미 확인 업체-") + std::string(code), 20);
}

// Expects yyyymm digits; std::stoi throws on blanks. 202401 gives 202312.
std::string previous_month(std::string_view ym) {
    int y = std::stoi(std::string(ym.substr(0, 4)));
    int m = std::stoi(std::string(ym.substr(4, 2))) - 1;
    if (m < 1) {
        m = 12;
        --y;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d", y, m);
    return buf;
}

// The counterpart for the month after: 202412 gives 202501.
std::string next_month(std::string_view ym) {
    int y = std::stoi(std::string(ym.substr(0, 4)));
    int m = std::stoi(std::string(ym.substr(4, 2))) + 1;
    if (m > 12) {
        m = 1;
        ++y;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d", y, m);
    return buf;
}

OrderPeriod screen_values(const core::ScreenArgs& with) {
    auto& g = core::g();
    OrderPeriod p;
    p.caption = core::text_arg(with, 0);
    p.pr2 = static_cast<int>(core::number_arg(with, 1));
    p.ymd1 = core::text_of(g.tymd(1));
    // With pr2 at 0 the arguments hold no period: just the first day is set, from tymd(1), and the
    // last day stays empty.
    if (p.pr2 != 0) {
        p.pr3 = core::text_arg(with, 2);
        p.ymd1 = core::text_arg(with, 3);
        p.ymd7 = core::text_arg(with, 4);
        p.pr6 = core::text_arg(with, 5);
        if (p.monthly()) p.term = p.pr3;
    }
    p.id2 = core::text_of(g.tdata(7));
    p.basedata = p.pr2 == 0 ? g.ldir(1) : g.tdir(1);
    p.workdata = g.tdir(2);
    p.recipe = g.tdir(3);
    // Starts out the same as workdata; open_period_tables replaces both once the folders for the
    // path are looked up.
    p.comndata = g.tdir(2);
    // No supplier is selected at the start, so refresh_selected leaves ctym2 empty until one is.
    g.dctcode4 = std::string(7, ' ');
    return p;
}

// The same query serves twice, changed between the calls to ask for the stock folder. Each lookup
// that finds nothing falls back to the work folder by itself, so orders and stock may end up in
// different places.
PeriodFolders period_folders(std::string_view code, std::string_view work_folder) {
    PeriodFolders out;
    datastore::CommonQuery q;
    q.code = std::string(code);
    q.code_bytes = 5;
    q.names = datastore::DeviceNames::korean;
    q.kind = datastore::CommonKind::order;
    out.common_order = datastore::common_record_exists(q);
    const auto order = datastore::common_folder(q);
    out.order = order ? order->stored : std::string(work_folder);
    q.kind = datastore::CommonKind::inout;
    q.drive_code_bytes = 5;
    const auto stock = datastore::common_folder(q);
    out.stock = stock ? stock->stored : std::string(work_folder);
    return out;
}

// Must run before open_period_tables, where build_supplier_list reads the huncstmr opened here.
void open_screen_tables(const OrderPeriod& p) {
    shared_when_closed("", "lconfig", "lc");
    shared_when_closed(p.basedata, "huncstmr", "ctc4");
    shared_when_closed(p.basedata, "cscode4", "c");
}

void build_supplier_list() {
    Table& list = scratch("huncstmr1", "ctn1");
    Table& companies = t("huncstmr");
    list.zap();
    // The first row has a blank supplier code, which is how unallocated foodstuffs are marked in
    // the lists.
    list.append_blank();
    core::put_text(list, "ctname1", K(" 비 할당"));
    const std::string saved = companies.order();
    core::use_order(companies, "ctc4");
    for (companies.go_top(); !companies.eof(); companies.skip(1)) {
        const std::string code = companies.str("ctcode4");
        // Suppliers with other codes are left out here; if an order names one, refresh_unallocated
        // adds a placeholder row for it.
        if (!code.starts_with("SCH") && !code.starts_with("BA")) continue;
        list.append_blank();
        // Copied by field name, so the two tables may differ in layout; a field that huncstmr
        // lacks stays blank.
        for (const auto& f : list.fields()) {
            if (f.type == 'G') continue;  // pictures are not used by these screens
            const int from = companies.field_index(f.name);
            if (from < 0) continue;
            const std::string value = companies.str(from);
            if (f.type == 'M') {
                if (!value.empty()) list.replace(f.name, value);
            } else {
                core::put_text(list, f.name, value);
            }
        }
    }
    list.flush();
    // huncstmr is shared with other users of the alias, so it gets back the order it had.
    companies.set_order(saved);
    list.go_top();
}

void open_period_tables(OrderPeriod& p) {
    // Resolved first, because the tables below are opened from the folders that replace workdata
    // and comndata here.
    const PeriodFolders folders = period_folders(p.id2, p.workdata);
    p.workdata = folders.order;
    p.comndata = folders.stock;
    p.common_order = folders.common_order;
    build_supplier_list();
    reopen(p.workdata, "ctdfood", "ctdfood", "ctdfy");
    scratch("ctdfood1", "ctdf1y");
    // The table behind this alias is chosen by id2, so one left open could be that of another
    // path.
    areas().close("ctfood");
    areas().use(platform::host_path(p.basedata), datastore::order_file_name(p.id2), "ctfood",
                xbase::OpenMode::shared, "ctf");
    shared_when_closed(p.basedata, "sfdbf5", "sfdbf5");
    reopen(p.comndata, "sfdbf4", "sfdbf4", "sfdbf4");
    reopen(p.comndata, "sfdbf41", "sfdbf41", "sfdbf41");
    scratch("sfdbf42", "");
    scratch("sfdbf43", "sfdbf43");
    reopen(p.workdata, "sfdbf22", "sfdbf22", "sfdbf22");
    scratch("ctym1", "cty1");
    scratch("ctym2", "cty2");
    scratch("ctym3", "cty3");
}

void winit(OrderPeriod& p) {
    Table& orders = t("ctdfood");
    core::use_order(orders, "ctdfy");
    orders.seek_near(p.ymd1);
    // The search stops at the first order on or after the start day. If that lies past the last
    // day, the period has no orders and is built; otherwise the stored ones are loaded.
    if (orders.eof() || core::day_key(orders) > p.ymd7)
        neww(p);
    else
        copyw(p);
    refresh_unallocated(p);
    refresh_selected();
}

// Decides by the month label and not by date, so a month with filed orders is loaded even if their
// dates lie outside the period; copym then files those elsewhere.
void minit(OrderPeriod& p) {
    Table& orders = t("ctdfood");
    core::use_order(orders, "ctdf");
    orders.seek_near(p.term);
    if (orders.eof() || orders.str("ym") != xbase::pad_bytes(p.term, 6))
        newm(p);
    else
        copym(p);
    refresh_unallocated(p);
    refresh_selected();
}

void init2(OrderPeriod& p) {
    // Both days are checked before any table is touched, since a build deletes and overwrites rows
    // by these dates.
    core::check_day_key(p.ymd1);
    core::check_day_key(p.ymd7);
    if (p.monthly()) {
        p.term = p.pr3;
        minit(p);
    } else {
        winit(p);
    }
}

namespace {

// The rule is recorded as the build found it: the reference month is read
// from the orders, which a build cut short has changed.
core::JournalRecord build_record(const OrderPeriod& p, const BuildRule& rule,
                                 const std::vector<Carried>& carry) {
    core::JournalRecord r = period_record(build_operation, p);
    r.add("rulemonthly", rule.monthly ? "1" : "0");
    r.add("rulelabel", rule.label);
    r.add("rulefirst", rule.first);
    r.add("rulelast", rule.last);
    add_carry(r, "carry", carry);
    return r;
}

// The order matters: the carried figures are read while the tables are unchanged, the journal
// entry is made before the first write, and it is finished only when both build and posting have
// returned. An exception in between skips the finish.
void build_and_post(const OrderPeriod& p, const BuildRule& rule) {
    const std::vector<Carried> carry = carry_of(p);
    core::JournalEntry entry(build_record(p, rule, carry));
    build(p, rule);
    post_receipts(p, carry);
    entry.finish();
}

}  // namespace

// The reference month is worked out before build_and_post starts, thus from the orders as they
// were.
void neww(const OrderPeriod& p) { build_and_post(p, reference_month(p)); }

void newm(const OrderPeriod& p) {
    BuildRule r;
    r.monthly = true;
    r.label = p.term;
    build_and_post(p, r);
}

// Repeats a build from its record alone. The rule and the carried figures are taken as recorded
// and not worked out again, because the tables may already hold part of the first run.
void rerun_build(const core::JournalRecord& record) {
    if (record.operation != build_operation)
        throw std::runtime_error("not an order build's record");
    const OrderPeriod p = period_of_record(record);
    BuildRule rule;
    rule.monthly = record.get("rulemonthly") == "1";
    rule.label = record.get("rulelabel");
    rule.first = record.get("rulefirst");
    rule.last = record.get("rulelast");
    const std::vector<Carried> carry = carry_from(record, "carry");
    const std::vector<std::string_view> aliases = {"sfdbf22",
                                                   "ctdfood",
                                                   "ctfood",
                                                   "sfdbf4",
                                                   "sfdbf41",
                                                   "ctym3",
                                                   "ctdfood1",
                                                   planning::staging_table,
                                                   planning::summary_table};
    // The re-run holds only what it opened itself.
    const xbase::ClosedOnExit close{aliases};
    // Closed before use as well, so that no table left open on another folder is written to; build
    // opens the scratch ones itself.
    for (auto a : aliases) areas().close(a);
    reopen(p.workdata, "sfdbf22", "sfdbf22", "sfdbf22");
    reopen(p.workdata, "ctdfood", "ctdfood", "ctdfy");
    areas().use(platform::host_path(p.basedata), datastore::order_file_name(p.id2), "ctfood",
                xbase::OpenMode::shared, "ctf");
    reopen(p.comndata, "sfdbf4", "sfdbf4", "sfdbf4");
    reopen(p.comndata, "sfdbf41", "sfdbf41", "sfdbf41");
    build(p, rule);
    post_receipts(p, carry);
}

void register_build_rerunner() {
    core::register_rerunner(
        build_operation, {"order-build", "the order period's build", K("발주 작성"), rerun_build});
}

// The names written here are those period_of_record reads and must change together. The caption,
// pr6 and the recipe folder are not recorded and come back at their defaults.
core::JournalRecord period_record(std::string_view operation, const OrderPeriod& p) {
    core::JournalRecord r;
    r.operation = std::string(operation);
    r.path = xbase::pad_bytes(p.id2, 5);
    r.day = p.ymd1;
    r.add("kind", std::to_string(p.pr2));
    r.add("label", p.pr3);
    r.add("last", p.ymd7);
    r.add("term", p.term);
    r.add("basedata", p.basedata);
    r.add("workdata", p.workdata);
    r.add("comndata", p.comndata);
    r.add("commonorder", p.common_order ? "1" : "0");
    return r;
}

OrderPeriod period_of_record(const core::JournalRecord& r) {
    core::check_day_key(r.day);
    OrderPeriod p;
    // Comes back padded to the five bytes period_record stored.
    p.id2 = r.path;
    p.ymd1 = r.day;
    p.pr2 = std::atoi(r.get("kind").c_str());
    p.pr3 = r.get("label");
    p.ymd7 = r.get("last");
    core::check_day_key(p.ymd7);
    p.term = r.get("term");
    p.basedata = r.get("basedata");
    p.workdata = r.get("workdata");
    p.comndata = r.get("comndata");
    p.common_order = r.get("commonorder") == "1";
    return p;
}

void copyw(const OrderPeriod& p) {
    // load_row adds to existing list rows, so without the zap a second load would double the
    // quantities.
    scratch("ctym3", "cty3").zap();
    load_period(p);
}

// Rows filed under the month but dated outside it move to the neighbouring month. For 202404
// running from 20240328 to 20240427, a row of 20240327 goes to 202403 and one of 20240428 to
// 202405. load_period then gives the month's label to all rows inside the dates.
void copym(const OrderPeriod& p) {
    scratch("ctym3", "cty3").zap();
    Table& orders = t("ctdfood");
    core::use_order(orders, "ctdf");
    // Gathered first, because the walk follows the month label and the loop below changes it.
    std::vector<std::uint32_t> filed;
    for (bool hit = orders.seek(p.term); hit && !orders.eof() && orders.str("ym") == p.term;
         orders.skip(1))
        filed.push_back(orders.recno());
    for (std::uint32_t rec : filed) {
        orders.go(rec);
        const std::string date = core::day_key(orders);
        if (date < p.ymd1)
            core::put_text(orders, "ym", previous_month(p.term));
        else if (date > p.ymd7)
            core::put_text(orders, "ym", next_month(p.term));
    }
    load_period(p);
}

// Sorts the rows of ctym3 by supplier code: a blank one is copied to ctym1, a known one is noted
// in ordered_suppliers, and an unknown one gets a placeholder row in the supplier list.
void refresh_unallocated(OrderPeriod& p) {
    Table& all = scratch("ctym3", "cty3");
    Table& open = scratch("ctym1", "cty1");
    Table& suppliers = scratch("huncstmr1", "ctn1");
    open.zap();
    const std::string saved = suppliers.order();
    core::use_order(suppliers, "ctc4");
    for (all.go_top(); !all.eof(); all.skip(1)) {
        const std::string code = all.str("ctcode4");
        if (xbase::trim(code).empty()) {
            open.append_blank();
            core::put_text(open, "ym", all.str("ym"));
            core::put_key(open, stored_key(all));
            core::put_text(open, "namen", all.str("namen"));
            core::put_num(open, "order", all.num("order"));
            core::put_num(open, "unitprice", all.num("unitprice"));
            core::put_num(open, "total", all.num("total"));
        } else if (suppliers.seek(code)) {
            p.ordered_suppliers.insert(code);
        } else {
            // Later rows with the same code find this row, so each unknown code is added once.
            suppliers.append_blank();
            core::put_text(suppliers, "ctname1", placeholder_name(xbase::rtrim(code)));
            core::put_text(suppliers, "ctcode4", code);
        }
    }
    suppliers.set_order(saved);
    open.go_top();
}

void refresh_selected() {
    Table& all = scratch("ctym3", "cty3");
    Table& chosen = scratch("ctym2", "cty2");
    chosen.zap();
    // Padded to the width of the field, as the comparison below is with the full stored text.
    const std::string code = xbase::pad_bytes(core::g().dctcode4, 7);
    if (!xbase::trim(code).empty()) {
        for (all.go_top(); !all.eof(); all.skip(1)) {
            if (all.str("ctcode4") != code) continue;
            chosen.append_blank();
            // Fields are matched by name, and those ctym3 does not have stay blank.
            for (const auto& f : chosen.fields()) {
                const int from = all.field_index(f.name);
                if (from >= 0) chosen.replace(f.name, all.str(from));
            }
        }
    }
    chosen.go_top();
}

// Builds even when the period already has orders, which init2 would merely load; edits to the
// stored rows are overwritten.
void rebuild(OrderPeriod& p) {
    if (p.monthly()) {
        p.term = p.pr3;
        newm(p);
    } else {
        neww(p);
    }
    refresh_unallocated(p);
    refresh_selected();
}

void reprice(OrderPeriod& p) {
    Table& orders = t("ctdfood");
    Table& master = t("sfdbf5");
    core::use_order(master, "sfdbf5");
    for (std::uint32_t rec : period_rows(orders, p.ymd1, p.ymd7)) {
        orders.go(rec);
        // A foodstuff missing from the master is priced at 0; otherwise 4 at a master price of
        // 2500 is stored as 10000.
        const double uprice = master.seek(stored_key(orders)) ? master.num("uprice") : 0.0;
        core::put_num(orders, "price", planning::stored_value(orders.num("order") * uprice, 2));
    }
    orders.flush();
    // Loads the period again, so the totals and average unit prices in the lists follow the new
    // prices.
    init2(p);
}

std::string period_caption(const OrderPeriod& p) {
    if (!p.monthly()) return p.pr3;
    // Padded so that a short label still yields both parts: 202404 gives 2024 and 04, each
    // followed by its Korean word. A week shows pr3 as it is.
    const std::string ym = xbase::pad_bytes(p.pr3, 6);
    return ym.substr(0, 4) + K(" 년 ") + ym.substr(4, 2) + K(" 월 ");
}

}  // namespace ordering
