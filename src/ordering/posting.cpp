#include "ordering/posting.h"

#include <cstdint>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "ordering/period_rows.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

using planning::RowKind;
using planning::stored_key;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string code_of(const OrderPeriod& p) { return xbase::pad_bytes(p.id2, 5); }

bool is_receipt(const Table& ledger) {
    return planning::row_kind(ledger.str("smemo")) == RowKind::receipt;
}

// An order row of a day as the postings read it.
struct Line {
    std::string ym, key, code;
    double order = 0, price = 0;
};

std::vector<Line> order_lines(Table& orders, std::string_view day) {
    std::vector<Line> out;
    for (std::uint32_t rec : core::rows_of_date(orders, "ctdfy", day)) {
        orders.go(rec);
        out.push_back({orders.str("ym"), stored_key(orders), orders.str("ctcode4"),
                       orders.num("order"), orders.num("price")});
    }
    return out;
}

// The receipts of a day in a ledger that pass `mine`, in ledger order.
template <class Mine>
std::vector<std::uint32_t> receipts_of(Table& ledger, std::string_view day, Mine mine) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
        ledger.go(rec);
        if (is_receipt(ledger) && mine(ledger)) out.push_back(rec);
    }
    return out;
}

void remove_rows(Table& t, const std::vector<std::uint32_t>& recs, std::size_t from) {
    for (std::size_t i = from; i < recs.size(); ++i) {
        t.go(recs[i]);
        t.remove();
    }
}

// The ledger and per-item stock of a parent folder, under aliases of their
// own so that the stock folder's stay open beside them.
constexpr std::string_view parent_ledger_alias = "sfdbf4u";
constexpr std::string_view parent_master_alias = "sfdbf41u";

}  // namespace

void new4(const OrderPeriod& p) {
    Table& ledger = table(planning::ledger_alias);
    Table& master = table(planning::master_alias);
    Table& orders = table("ctdfood");
    planning::carry_forward(ledger, master, scratch(planning::staging_table, ""), p.ymd1, "");

    const std::string own = code_of(p).substr(0, 3);
    auto mine = [&](const Table& row) {
        const std::string id2 = row.str("id2");
        if (id2.starts_with(own)) return true;
        return !p.common_order && xbase::trim(id2).empty();
    };
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        const std::vector<Line> lines = order_lines(orders, day);
        const std::vector<std::uint32_t> receipts = receipts_of(ledger, day, mine);
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (i < receipts.size()) {
                ledger.go(receipts[i]);
                if (p.common_order) core::put_text(ledger, "id2", own);
            } else {
                ledger.append_blank();
                planning::put_day_key(ledger, day);
                core::put_text(ledger, "id2", own);
            }
            core::put_key(ledger, l.key);
            core::put_num(ledger, "input", l.order);
            core::put_num(ledger, "output", 0);
            core::put_num(ledger, "stock", 0);
            core::put_text(ledger, "smemo", l.code);
        }
        remove_rows(ledger, receipts, i);
    }
    ledger.flush();
}

void new41(const OrderPeriod& p) {
    Table& ledger = table(planning::ledger_alias);
    Table& master = table(planning::master_alias);
    Table& staging = scratch(planning::staging_table, "");
    Table& running = scratch(planning::summary_table, planning::summary_table);
    staging.zap();
    running.zap();
    core::use_order(ledger, planning::ledger_alias);
    ledger.seek_near(p.ymd1);
    if (ledger.eof()) return;  // nothing to roll: the per-item stock stays
    const std::string start = core::day_key(ledger);
    planning::sum_day(ledger, running, start, true);
    planning::RollOptions o;
    o.running = &running;
    o.date = start;
    o.carried_code = std::nullopt;  // rewritten carried rows keep their codes
    o.class_from_rows = true;
    o.staging = &staging;
    planning::roll_forward(ledger, master, o);
    ledger.flush();
    master.flush();
    staging.zap();
    running.zap();
}

void post_receipts(const OrderPeriod& p) {
    new4(p);
    new41(p);
}

std::optional<std::string> parent_folder(std::string_view code, datastore::CommonKind kind) {
    datastore::CommonQuery q;
    q.kind = kind;
    q.code = std::string(code);
    q.code_bytes = 4;
    q.drive_code_bytes = 4;
    q.names = datastore::DeviceNames::korean;
    if (auto f = datastore::common_folder(q)) return f->stored;
    return std::nullopt;
}

void save1(const OrderPeriod& p, std::string_view parent_order_folder) {
    Table& orders = table("ctdfood");
    areas().close("ctdf");
    Table& parent = areas().use(platform::host_path(parent_order_folder), "ctdfood", "ctdf",
                                xbase::OpenMode::shared, "ctdfy");
    const std::string code = code_of(p);
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        const std::vector<Line> lines = order_lines(orders, day);
        std::vector<std::uint32_t> theirs;
        for (std::uint32_t rec : core::rows_of_date(parent, "ctdfy", day)) {
            parent.go(rec);
            if (parent.str("id2") == code) theirs.push_back(rec);
        }
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (i < theirs.size()) {
                parent.go(theirs[i]);
            } else {
                parent.append_blank();
                core::put_text(parent, "ym", l.ym);
                planning::put_day_key(parent, day);
            }
            core::put_text(parent, "id2", code);
            core::put_key(parent, l.key);
            core::put_text(parent, "ctcode4", l.code);
            core::put_num(parent, "order", l.order);
            core::put_num(parent, "price", l.price);
        }
        remove_rows(parent, theirs, i);
    }
    parent.flush();
    areas().close("ctdf");
}

void new4a(const OrderPeriod& p, std::string_view parent_stock_folder) {
    Table& orders = table("ctdfood");
    const auto folder = platform::host_path(parent_stock_folder);
    areas().close(parent_ledger_alias);
    areas().close(parent_master_alias);
    Table& ledger =
        areas().use(folder, "sfdbf4", parent_ledger_alias, xbase::OpenMode::shared, "sfdbf4");
    Table& master =
        areas().use(folder, "sfdbf41", parent_master_alias, xbase::OpenMode::shared, "sfdbf41");
    planning::carry_forward(ledger, master, scratch(planning::staging_table, ""), p.ymd1, "");

    const std::string code = code_of(p);
    const std::string own = code.substr(0, 4);
    auto mine = [&](const Table& row) { return row.str("id2").starts_with(own); };
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        const std::vector<Line> lines = order_lines(orders, day);
        const std::vector<std::uint32_t> receipts = receipts_of(ledger, day, mine);
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            if (i < receipts.size()) {
                ledger.go(receipts[i]);
            } else {
                ledger.append_blank();
                planning::put_day_key(ledger, day);
                core::put_text(ledger, "id2", code);
            }
            core::put_key(ledger, lines[i].key);
            core::put_num(ledger, "input", lines[i].order);
        }
        remove_rows(ledger, receipts, i);
    }
    ledger.flush();
    areas().close(parent_ledger_alias);
    areas().close(parent_master_alias);
}

void write_back_suppliers(const OrderPeriod& p) {
    Table& list = scratch("huncstmr1", "ctc4");
    Table& companies = table("huncstmr");
    core::use_order(companies, "ctc4");
    static const char* const copied[] = {"ctname1", "ctname2",  "cttel1",  "cttel2",
                                         "ctpos",   "ctname3",  "ctcode1", "ctcode2",
                                         "ctcode3", "ctadress", "ctcode5"};
    for (list.go_top(); !list.eof(); list.skip(1)) {
        const std::string code = list.str("ctcode4");
        if (xbase::trim(code).empty()) continue;
        if (!companies.seek(code)) {
            companies.append_blank();
            core::put_text(companies, "ctcode4", code);
        }
        const bool marked = p.ordered_suppliers.count(code) != 0;
        for (const char* f : copied) {
            if (marked && std::string_view(f) == "ctpos") continue;
            core::put_text(companies, f, list.str(f));
        }
        const std::string memo = list.str("ctmemo");
        if (companies.str("ctmemo") != memo) companies.replace("ctmemo", memo);
    }
    companies.flush();
}

void close_period(const OrderPeriod& p) {
    shared_when_closed("", "lconfig", "lc");
    Table& companies = shared_when_closed(p.basedata, "huncstmr", "ctc4");
    companies.set_filter({});
    core::use_order(companies, "ctc4");
    if (p.pr2 == 0) return;

    shared_when_closed(p.workdata, "ctdfood", "ctdfy");
    shared_when_closed(p.comndata, "sfdbf4", "sfdbf4");
    shared_when_closed(p.comndata, "sfdbf41", "sfdbf41");
    write_back_suppliers(p);
    post_receipts(p);

    using datastore::CommonKind;
    using datastore::same_folder;
    if (const auto parent = parent_folder(p.id2, CommonKind::upper_order);
        parent && !same_folder(*parent, p.workdata))
        save1(p, *parent);
    // A parent stock folder that is the path's own stock folder would take
    // every receipt a second time.
    if (const auto parent = parent_folder(p.id2, CommonKind::upper_inout);
        parent && !same_folder(*parent, p.workdata) && !same_folder(*parent, p.comndata))
        new4a(p, *parent);
}

}  // namespace ordering
