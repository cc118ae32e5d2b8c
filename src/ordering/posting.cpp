/*
 * Turns a period's order rows into stock ledger receipts, rolls the stock forward, and publishes
 * the same orders to parent folders. The posting functions share one pattern: for a day they read
 * the order lines, find the rows this path wrote earlier, overwrite those by position, append what
 * is lacking and remove the surplus. close_period first gathers the suppliers, parent folders and
 * carried rows into a Closing, journals it, then hands it to apply_closing; rerun_close rebuilds
 * the Closing from the record and takes the same route. Tables are reached by alias in the global
 * work areas, so current rows, orders and open aliases are shared state between these functions.
 */
#include "ordering/posting.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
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

// The width matters: new4 and new4a cut their three- and four-byte prefixes from this, and save1
// compares it whole with the stored id2, blanks included.
std::string code_of(const OrderPeriod& p) { return xbase::pad_bytes(p.id2, 5); }

bool is_receipt(const Table& ledger) {
    return planning::row_kind(ledger.str("smemo")) == RowKind::receipt;
}

// An order row of a day as the postings read it.
struct Line {
    // The code is the order row's ctcode4; it ends up as smemo in the path's own ledger and as
    // ctcode4 in a parent order table.
    std::string ym, key, code;
    double order = 0, price = 0;
};

// Copies the values out, so that callers can write other tables without depending on the current
// row of the orders, which this moves.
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
    // Record numbers are gathered before anything is written, so the caller's later changes to
    // keys and rows cannot disturb the walk through the day.
    std::vector<std::uint32_t> out;
    for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
        ledger.go(rec);
        if (is_receipt(ledger) && mine(ledger)) out.push_back(rec);
    }
    return out;
}

// Deletes what is left of a day's old rows once the first `from` of them have been reused. With
// five old rows and three order lines, from is 3 and the rows at positions 3 and 4 go; with no
// lines, from is 0 and the whole list goes.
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

// Seventeen significant digits bring a double back unchanged through strtod, so a re-run posts
// exactly the stock that was journalled.
std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The carried rows of a day written once: a row of the item already there
// (written by a run cut short) takes the stock, a missing one is appended
// as the ledger's carry-forward appends it, the key last.
void carry_once(Table& ledger, std::string_view day, const std::vector<Carried>& carry) {
    for (const Carried& c : carry) {
        // The match needs both the carried kind and the item key; a receipt of the same item on
        // that day must not be taken for its carried row.
        std::optional<std::uint32_t> found;
        for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
            ledger.go(rec);
            if (planning::row_kind(ledger.str("smemo")) == RowKind::carried &&
                stored_key(ledger) == c.key) {
                found = rec;
                break;
            }
        }
        // An existing carried row takes just the new stock figure; its other fields, id2 among
        // them, stay as they were.
        if (found) {
            ledger.go(*found);
            core::put_num(ledger, "stock", c.stock);
            continue;
        }
        ledger.append_blank();
        planning::put_day_key(ledger, day);
        core::put_num(ledger, "input", 0);
        core::put_num(ledger, "output", 0);
        core::put_num(ledger, "stock", c.stock);
        core::put_text(ledger, "smemo", K("이월"));
        core::put_text(ledger, "id2", "");
        core::put_key(ledger, c.key);
    }
}

// A parent stock folder's ledger and per-item stock, open under their own
// aliases until the guard goes.
struct ParentStock {
    // Both tables belong to the work areas, not to this guard; the pointers are good only while
    // the aliases stay open.
    Table* ledger = nullptr;
    Table* master = nullptr;
    // Leftovers under the two aliases are closed first, so the tables come from the given folder.
    // The aliases are fixed, so two guards must not be alive at once: the second would close the
    // tables the first points to.
    explicit ParentStock(std::string_view stored) {
        const auto folder = platform::host_path(stored);
        areas().close(parent_ledger_alias);
        areas().close(parent_master_alias);
        ledger =
            &areas().use(folder, "sfdbf4", parent_ledger_alias, xbase::OpenMode::shared, "sfdbf4");
        master = &areas().use(folder, "sfdbf41", parent_master_alias, xbase::OpenMode::shared,
                              "sfdbf41");
    }
    ~ParentStock() {
        areas().close(parent_ledger_alias);
        areas().close(parent_master_alias);
    }
    // A copy would close the shared aliases when it went, leaving the other guard with pointers to
    // closed tables.
    ParentStock(const ParentStock&) = delete;
    ParentStock& operator=(const ParentStock&) = delete;
};

}  // namespace

// Works by the first ledger row on or after the day. If the day is the 5th and the next rows lie
// on the 8th, the carried rows of the 8th are returned; if the 5th has a row of any kind, the
// result is empty. The ledger's order and current row are changed.
std::vector<Carried> carry_of(Table& ledger, Table& master, std::string_view day) {
    std::vector<Carried> out;
    core::use_order(ledger, planning::ledger_alias);
    ledger.seek_near(day);
    if (!ledger.eof()) {
        const std::string next = core::day_key(ledger);
        if (next == day) return out;  // a day with any row at all gets nothing
        // When this next day holds no carried row the result is empty; the per-item stock is not
        // consulted as a substitute.
        for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, next)) {
            ledger.go(rec);
            if (planning::row_kind(ledger.str("smemo")) == RowKind::carried)
                out.push_back({stored_key(ledger), ledger.num("stock")});
        }
        return out;
    }
    // Reached when the ledger has nothing on or after the day, so the per-item stock is the latest
    // figure there is. Items at zero are left out, negative stocks are kept.
    for (master.go_top(); !master.eof(); master.skip(1))
        if (const double stock = master.num("stock"); stock != 0)
            out.push_back({stored_key(master), stock});
    return out;
}

std::vector<Carried> carry_of(const OrderPeriod& p) {
    return carry_of(table(planning::ledger_alias), table(planning::master_alias), p.ymd1);
}

// One value is added per carried row: the stock, a tab, the key. With the number in front,
// carry_from can cut at the first tab and leave the key untouched whatever it contains.
void add_carry(core::JournalRecord& r, std::string_view name, const std::vector<Carried>& c) {
    for (const Carried& row : c) r.add(std::string(name), number(row.stock) + "\t" + row.key);
}

std::vector<Carried> carry_from(const core::JournalRecord& r, std::string_view name) {
    std::vector<Carried> out;
    for (const std::string& v : r.all(name)) {
        const std::size_t tab = v.find('\t');
        // A damaged value stops the reading here; closing_of calls this before any table is
        // written, so no partial carry is posted.
        if (tab == std::string::npos) throw std::runtime_error("a carried row is not whole");
        out.push_back({v.substr(tab + 1), std::strtod(v.substr(0, tab).c_str(), nullptr)});
    }
    return out;
}

// Works the carry out from the ledger as it stands now. After a posting was cut short the first
// day may already have rows and would give an empty carry, so a re-run passes the journalled one
// to the other overload.
void new4(const OrderPeriod& p) { new4(p, carry_of(p)); }

void new4(const OrderPeriod& p, const std::vector<Carried>& carry) {
    Table& ledger = table(planning::ledger_alias);
    Table& orders = table("ctdfood");
    carry_once(ledger, p.ymd1, carry);

    const std::string own = code_of(p).substr(0, 3);
    // Decides which receipts may be overwritten or removed. For the code 12345 the prefix is 123;
    // a blank id2 counts as this path's just when there is no common order record, since otherwise
    // its owner cannot be told.
    auto mine = [&](const Table& row) {
        const std::string id2 = row.str("id2");
        if (id2.starts_with(own)) return true;
        return !p.common_order && xbase::trim(id2).empty();
    };
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        const std::vector<Line> lines = order_lines(orders, day);
        const std::vector<std::uint32_t> receipts = receipts_of(ledger, day, mine);
        // Lines and old receipts are paired by position, not by item. Two receipts and three lines
        // give two overwritten rows and one appended; i then stands at 3 and nothing is removed.
        // It is declared outside the loop because the removal needs its final value.
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (i < receipts.size()) {
                ledger.go(receipts[i]);
                // Without a common order record a reused row keeps its id2, even a blank one, and
                // `mine` still accepts it on the next run.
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
            // The supplier code takes the place of the memo by which row_kind tells rows apart. It
            // must go on reading as a receipt, or the next posting would not find this row and
            // would append another.
            core::put_text(ledger, "smemo", l.code);
        }
        // Old receipts beyond the number of order lines would otherwise keep counting as expected
        // deliveries for orders that no longer exist.
        remove_rows(ledger, receipts, i);
    }
    ledger.flush();
}

// Uses the staging and summary tables as work space, emptied before and after so that no rows of
// another calculation enter the roll.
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
    // The roll starts at the first day that has rows, which may be later than ymd1. For a period
    // from the 5th and a ledger whose next row is on the 8th, start is the 8th.
    const std::string start = core::day_key(ledger);
    // The start day's sums have to be in `running` before roll_forward, which receives that table
    // through its options.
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

void post_receipts(const OrderPeriod& p) { post_receipts(p, carry_of(p)); }

// The order is fixed: new41 rolls the ledger as it finds it, so the receipts and the carried rows
// must be in place first.
void post_receipts(const OrderPeriod& p, const std::vector<Carried>& carry) {
    new4(p, carry);
    new41(p);
}

// The folder is returned in its stored form; the functions that open tables there pass it through
// host_path themselves.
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
    // A parent table left open under this alias may belong to another folder, so it is closed
    // before the requested one is opened.
    areas().close("ctdf");
    Table& parent = areas().use(platform::host_path(parent_order_folder), "ctdfood", "ctdf",
                                xbase::OpenMode::shared, "ctdfy");
    const std::string code = code_of(p);
    for (const std::string& day : days_of(p.ymd1, p.ymd7)) {
        const std::vector<Line> lines = order_lines(orders, day);
        std::vector<std::uint32_t> theirs;
        for (std::uint32_t rec : core::rows_of_date(parent, "ctdfy", day)) {
            // Ownership here is the whole padded code, unlike the prefixes used in the ledgers:
            // rows of 12345 and 12346 stay apart.
            parent.go(rec);
            if (parent.str("id2") == code) theirs.push_back(rec);
        }
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (i < theirs.size()) {
                parent.go(theirs[i]);
            } else {
                // Month and day are written on new rows alone; a reused row was found under this
                // day and keeps its own.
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
        // When the day has no orders any more, i is 0 and the path's rows for it vanish from the
        // parent as well.
        remove_rows(parent, theirs, i);
    }
    parent.flush();
    areas().close("ctdf");
}

// The inner block ends the first guard before the other overload opens the same two aliases. Were
// it still alive, its destructor would later act on tables it did not open.
void new4a(const OrderPeriod& p, std::string_view parent_stock_folder) {
    std::vector<Carried> carry;
    {
        ParentStock parent(parent_stock_folder);
        carry = carry_of(*parent.ledger, *parent.master, p.ymd1);
    }
    new4a(p, parent_stock_folder, carry);
}

void new4a(const OrderPeriod& p, std::string_view parent_stock_folder,
           const std::vector<Carried>& carry) {
    Table& orders = table("ctdfood");
    ParentStock parent(parent_stock_folder);
    Table& ledger = *parent.ledger;
    // Comes before the receipts because the carry was worked out for a first day without rows, and
    // because the carried rows are matched by item, which makes a repeat harmless to their number.
    carry_once(ledger, p.ymd1, carry);

    const std::string code = code_of(p);
    // Rows are sought by four bytes but appended with the full code, so the fifth byte plays no
    // part in what is replaced: for 12345, receipts under 1234 with any last byte are taken.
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
            // A reused row changes in item and quantity only. The supplier code is not passed on
            // to the parent ledger, unlike in new4.
            core::put_key(ledger, lines[i].key);
            core::put_num(ledger, "input", lines[i].order);
        }
        remove_rows(ledger, receipts, i);
    }
    ledger.flush();
}

namespace {

// The fields of a supplier that the write-back copies.
constexpr const char* copied_fields[] = {"ctname1", "ctname2",  "cttel1",  "cttel2",
                                         "ctpos",   "ctname3",  "ctcode1", "ctcode2",
                                         "ctcode3", "ctadress", "ctcode5"};
// Also fixes the length of a journalled supplier: 11 fields here plus code, mark and memo make 14.
// The values are stored by position, so adding or removing a name makes closing_of reject earlier
// records, while reordering would pass the check and put values into the wrong fields.
constexpr std::size_t copied_count = std::size(copied_fields);

// A supplier of the list as the write-back takes it: its code, the copied
// fields in their order, its memo, and whether it shows the order mark.
struct Supplier {
    std::string code;
    std::vector<std::string> fields;
    std::string memo;
    bool marked = false;
};

// Takes a snapshot of the scratch table, which does not outlive the screen, so that the journal
// can hold it. The mark is looked up by the code exactly as stored, padding included.
std::vector<Supplier> supplier_list(const OrderPeriod& p) {
    Table& list = scratch("huncstmr1", "ctc4");
    std::vector<Supplier> out;
    for (list.go_top(); !list.eof(); list.skip(1)) {
        Supplier s;
        s.code = list.str("ctcode4");
        // A row without a code has nothing to be sought by in the company table and would be
        // appended there under a blank code.
        if (xbase::trim(s.code).empty()) continue;
        for (const char* f : copied_fields) s.fields.push_back(list.str(f));
        s.memo = list.str("ctmemo");
        s.marked = p.ordered_suppliers.count(s.code) != 0;
        out.push_back(std::move(s));
    }
    return out;
}

void write_back(const std::vector<Supplier>& suppliers) {
    Table& companies = table("huncstmr");
    core::use_order(companies, "ctc4");
    for (const Supplier& s : suppliers) {
        // The seek relies on the ctc4 order set above. An unknown code gets a new row, and the
        // code is written at once so the fields below land on a row that can be found again.
        if (!companies.seek(s.code)) {
            companies.append_blank();
            core::put_text(companies, "ctcode4", s.code);
        }
        for (std::size_t i = 0; i < copied_count; ++i) {
            // While a supplier is marked, the list's ctpos holds the order mark instead of a
            // postal code, so copying it would destroy the real one. A supplier appended just now
            // gets no postal code here.
            if (s.marked && std::string_view(copied_fields[i]) == "ctpos") continue;
            core::put_text(companies, copied_fields[i], s.fields[i]);
        }
        if (companies.str("ctmemo") != s.memo) companies.replace("ctmemo", s.memo);
    }
    companies.flush();
}

// Fields of a record value, tab-separated; a tab or a backslash inside a
// field is written with a backslash before it.
std::string joined(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        for (char c : fields[i]) {
            if (c == '\t' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

// Reverses joined. Starting with one empty field makes an empty text one field and a trailing tab
// an extra empty one, so blank fields at the end keep their place in the count. A backslash takes
// the next byte literally; one at the very end is kept as it is.
std::vector<std::string> split(std::string_view v) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size())
            out.back() += v[++i];
        else if (v[i] == '\t')
            out.emplace_back();
        else
            out.back() += v[i];
    }
    return out;
}

// A closing as the journal keeps it.
struct Closing {
    // Holds what apply_closing needs besides the order rows themselves, which are read again from
    // ctdfood when it runs.
    OrderPeriod p;
    std::vector<Supplier> suppliers;
    std::string parent_order, parent_stock;  // blank: nothing published there
    std::vector<Carried> carry, parent_carry;
};

// The order of code, mark, memo and copied fields must stay in step with the positions closing_of
// reads.
core::JournalRecord closing_record(const Closing& c) {
    core::JournalRecord r = period_record(close_operation, c.p);
    for (const Supplier& s : c.suppliers) {
        std::vector<std::string> f{s.code, s.marked ? "1" : "0", s.memo};
        f.insert(f.end(), s.fields.begin(), s.fields.end());
        r.add("supplier", joined(f));
    }
    r.add("parentorder", c.parent_order);
    r.add("parentstock", c.parent_stock);
    add_carry(r, "carry", c.carry);
    add_carry(r, "parentcarry", c.parent_carry);
    return r;
}

// Checks and rebuilds everything before the caller touches a table, so a record of another
// operation or with a damaged supplier throws without a half-done closing.
Closing closing_of(const core::JournalRecord& r) {
    if (r.operation != close_operation) throw std::runtime_error("not an order closing's record");
    Closing c;
    c.p = period_of_record(r);
    for (const std::string& v : r.all("supplier")) {
        std::vector<std::string> f = split(v);
        if (f.size() != 3 + copied_count) throw std::runtime_error("a supplier is not whole");
        Supplier s;
        s.code = f[0];
        s.marked = f[1] == "1";
        s.memo = f[2];
        s.fields.assign(f.begin() + 3, f.end());
        c.suppliers.push_back(std::move(s));
    }
    c.parent_order = r.get("parentorder");
    c.parent_stock = r.get("parentstock");
    c.carry = carry_from(r, "carry");
    c.parent_carry = carry_from(r, "parentcarry");
    return c;
}

// Shared by the first run and the re-run. It takes the carries and parent folders as given and
// does not work them out again, since by the time of a re-run the ledgers may already hold part of
// the posting.
void apply_closing(const Closing& c) {
    write_back(c.suppliers);
    post_receipts(c.p, c.carry);
    if (!c.parent_order.empty()) save1(c.p, c.parent_order);
    if (!c.parent_stock.empty()) new4a(c.p, c.parent_stock, c.parent_carry);
}

}  // namespace

void write_back_suppliers(const OrderPeriod& p) { write_back(supplier_list(p)); }

void close_period(const OrderPeriod& p) {
    shared_when_closed("", "lconfig", "lc");
    Table& companies = shared_when_closed(p.basedata, "huncstmr", "ctc4");
    companies.set_filter({});
    core::use_order(companies, "ctc4");
    // For this kind the closing ends with the company table open, unfiltered and in code order;
    // nothing is posted or journalled.
    if (p.pr2 == 0) return;

    shared_when_closed(p.workdata, "ctdfood", "ctdfy");
    shared_when_closed(p.comndata, "sfdbf4", "sfdbf4");
    shared_when_closed(p.comndata, "sfdbf41", "sfdbf41");
    Closing c;
    c.p = p;
    c.suppliers = supplier_list(p);
    // Must precede the first write: once a receipt stands on the first day, the same call would
    // return nothing.
    c.carry = carry_of(p);

    using datastore::CommonKind;
    using datastore::same_folder;
    // The order folder itself does not count as a parent, because save1 would then write into the
    // very table it reads the orders from.
    if (const auto parent = parent_folder(p.id2, CommonKind::upper_order);
        parent && !same_folder(*parent, p.workdata))
        c.parent_order = *parent;
    // A parent stock folder that is the path's own stock folder would take
    // every receipt a second time.
    if (const auto parent = parent_folder(p.id2, CommonKind::upper_inout);
        parent && !same_folder(*parent, p.workdata) && !same_folder(*parent, p.comndata)) {
        c.parent_stock = *parent;
        // This guard goes at the end of the block, which frees the aliases for the one new4a opens
        // later during apply_closing.
        ParentStock stock(*parent);
        c.parent_carry = carry_of(*stock.ledger, *stock.master, p.ymd1);
    }
    // From here a crash can be made good from the record. finish is reached only after the writes
    // have returned without an exception.
    core::JournalEntry entry(closing_record(c));
    apply_closing(c);
    entry.finish();
}

void rerun_close(const core::JournalRecord& record) {
    // Read before any alias is closed, so a bad record leaves the open tables as they were.
    const Closing c = closing_of(record);
    const std::vector<std::string_view> aliases = {"huncstmr",
                                                   "ctdfood",
                                                   "ctdf",
                                                   "sfdbf4",
                                                   "sfdbf41",
                                                   parent_ledger_alias,
                                                   parent_master_alias,
                                                   planning::staging_table,
                                                   planning::summary_table};
    // The re-run holds only what it opened itself.
    const xbase::ClosedOnExit close{aliases};
    // shared_when_closed leaves an open table alone, so one open from another folder would be
    // written instead of the recorded one. Closing them first makes the record's folders count.
    for (auto a : aliases) areas().close(a);
    shared_when_closed(c.p.basedata, "huncstmr", "ctc4");
    shared_when_closed(c.p.workdata, "ctdfood", "ctdfy");
    shared_when_closed(c.p.comndata, "sfdbf4", "sfdbf4");
    shared_when_closed(c.p.comndata, "sfdbf41", "sfdbf41");
    apply_closing(c);
}

void register_close_rerunner() {
    // Registered under the same name that closing_record puts into the record and closing_of
    // insists on; the three must agree for a re-run to be found and accepted.
    core::register_rerunner(close_operation, {"order-close", "the order allocation's closing",
                                              K("발주 마감"), rerun_close});
}

}  // namespace ordering
