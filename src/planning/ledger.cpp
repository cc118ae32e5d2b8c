#include "planning/ledger.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "core/day_key.h"
#include "datastore/common_folders.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::K;
using xbase::Table;

constexpr std::size_t key_length = 44;
constexpr std::size_t date_length = 8;
constexpr std::size_t smemo_width = 7;
constexpr std::size_t code_width = 5;

// The engine's field numbers of a ledger-layout table, looked up once per call.
struct Cols {
    int yyyy, mm, dd, name, std1, std2, unit, input, output, stock, smemo, ssort, psort, id2;
    explicit Cols(const Table& t)
        : yyyy(t.field_index("yyyy")),
          mm(t.field_index("mm")),
          dd(t.field_index("dd")),
          name(t.field_index("foodstuffs")),
          std1(t.field_index("std1")),
          std2(t.field_index("std2")),
          unit(t.field_index("unit")),
          input(t.field_index("input")),
          output(t.field_index("output")),
          stock(t.field_index("stock")),
          smemo(t.field_index("smemo")),
          ssort(t.field_index("ssort")),
          psort(t.field_index("psort")),
          id2(t.field_index("id2")) {}
};

std::string date_of(const Table& t, const Cols& c) {
    return t.str(c.yyyy) + t.str(c.mm) + t.str(c.dd);
}
std::string key_of(const Table& t, const Cols& c) {
    std::string key;
    key.reserve(44);
    key += t.str(c.name);
    key += t.str(c.std1);
    key += t.str(c.std2);
    key += t.str(c.unit);
    return key;
}
std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }
std::string padded_key(std::string_view key) { return padded(key, key_length); }

// Writes only what differs, so that a second run over unchanged rows leaves
// the files as they are.
void put_text(Table& t, int field, std::string_view value) {
    if (field < 0) return;
    const std::string want = padded(value, static_cast<std::size_t>(t.field(field).width));
    if (t.str(field) != want) t.replace(field, want);
}
void put_num(Table& t, int field, double value) {
    if (field < 0) return;
    if (t.num(field) != value || xbase::trim(t.str(field)).empty()) t.replace(field, value);
}
void put_date(Table& t, const Cols& c, std::string_view date) {
    const std::string d = padded(date, date_length);
    put_text(t, c.yyyy, d.substr(0, 4));
    put_text(t, c.mm, d.substr(4, 2));
    put_text(t, c.dd, d.substr(6, 2));
}
// The name last: a new row whose key was cut short has no name, which the
// roll knows for a row an append left (a rewritten one is written again).
void put_key(Table& t, const Cols& c, std::string_view key) {
    const std::string k = padded_key(key);
    put_text(t, c.unit, k.substr(40, 4));
    put_text(t, c.std2, k.substr(30, 10));
    put_text(t, c.std1, k.substr(20, 10));
    put_text(t, c.name, k.substr(0, 20));
}

// A key in a table ordered by the item key (the tag given).
bool seek_key(Table& t, std::string_view tag, std::string_view key) {
    core::use_order(t, tag);
    return t.seek(padded_key(key));
}

// Appends a ledger-layout row with a date, key, kind, figures and code.
void append_row(Table& t, const Cols& c, std::string_view date, std::string_view key,
                std::string_view smemo, double input, double output, double stock,
                std::string_view code) {
    // The key last: a row an append cut short has no item, and the next
    // roll over it knows it for what it is.
    t.append_blank();
    put_date(t, c, date);
    put_num(t, c.input, input);
    put_num(t, c.output, output);
    put_num(t, c.stock, stock);
    put_text(t, c.smemo, smemo);
    put_text(t, c.id2, code);
    put_key(t, c, key);
}

// A ledger row as read once.
struct Row {
    std::uint32_t rec = 0;
    std::string date;
    std::string key;
    RowKind kind = RowKind::receipt;
    double input = 0, output = 0, stock = 0;
    std::string ssort;
    std::string id2;  // read for carried rows only, by the roll
};

Row read_row(const Table& t, const Cols& c, bool with_ssort = true) {
    Row r;
    r.rec = t.recno();
    r.date = date_of(t, c);
    r.key = key_of(t, c);
    r.kind = row_kind(t.str(c.smemo));
    r.input = t.num(c.input);
    r.output = t.num(c.output);
    r.stock = t.num(c.stock);
    if (with_ssort && c.ssort >= 0) r.ssort = t.str(c.ssort);
    return r;
}

// Zeros of the kind, written into the stored row only where a figure is not
// zero already. True when it wrote.
bool normalise_row(Table& t, const Cols& c, Row& r) {
    const bool keep_input = r.kind == RowKind::adjustment || r.kind == RowKind::receipt;
    const bool keep_output = r.kind == RowKind::adjustment || r.kind == RowKind::meal_use;
    const bool keep_stock = r.kind == RowKind::carried;
    const bool zero_input = !keep_input && r.input != 0;
    const bool zero_output = !keep_output && r.output != 0;
    const bool zero_stock = !keep_stock && r.stock != 0;
    if (!zero_input && !zero_output && !zero_stock) return false;
    if (t.recno() != r.rec) t.go(r.rec);
    if (zero_input) t.replace(c.input, 0.0), r.input = 0;
    if (zero_output) t.replace(c.output, 0.0), r.output = 0;
    if (zero_stock) t.replace(c.stock, 0.0), r.stock = 0;
    return true;
}

// The rows of one date, in the ledger's order.
std::vector<Row> rows_of(Table& ledger, const Cols& c, std::string_view date) {
    core::use_order(ledger, ledger_alias);
    std::vector<Row> rows;
    for (ledger.seek_near(date); !ledger.eof(); ledger.skip(1)) {
        Row r = read_row(ledger, c);
        if (r.date != date) break;
        rows.push_back(std::move(r));
    }
    return rows;
}

struct Balance {
    double stock = 0, input = 0, output = 0;
    void fold() {
        stock = stock + input - output;
        input = 0;
        output = 0;
    }
};

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// The work tables are open exclusively, and their tags are read back only
// after the rows of a step are all in and written out: the table store's
// index misses its own page splits on an exclusive table until it is
// flushed (reported), and one flush per step is cheap.
void settle(Table& t) { t.flush(); }

// A running or adjustment table's rows by item, read once: figures and row.
struct Held {
    std::uint32_t rec = 0;  // 0: not stored yet
    Balance b;
};
using HeldRows = std::map<std::string, Held>;

HeldRows read_held(Table& t, const Cols& c) {
    HeldRows out;
    t.scan([&](Table& row) {
        const std::string key = key_of(row, c);
        if (!out.count(key))
            out[key] =
                Held{row.recno(), Balance{row.num(c.stock), row.num(c.input), row.num(c.output)}};
        return true;
    });
    return out;
}

// Writes the held rows back: stored ones in place, the others appended.
void write_held(Table& t, const Cols& c, const HeldRows& rows) {
    for (const auto& [key, h] : rows) {
        if (h.rec != 0) {
            t.go(h.rec);
        } else {
            t.append_blank();
            put_key(t, c, key);
        }
        put_num(t, c.stock, h.b.stock);
        put_num(t, c.input, h.b.input);
        put_num(t, c.output, h.b.output);
    }
    settle(t);
}

}  // namespace

// ---- Rows

RowKind row_kind(std::string_view smemo) {
    const std::string_view s = xbase::rtrim(smemo);
    if (s == K("급식")) return RowKind::meal_use;
    if (s == K("이월")) return RowKind::carried;
    if (s == K("조정")) return RowKind::adjustment;
    return RowKind::receipt;
}

std::string kind_text(RowKind kind) {
    switch (kind) {
        case RowKind::meal_use:
            return K("급식");
        case RowKind::carried:
            return K("이월");
        case RowKind::adjustment:
            return K("조정");
        case RowKind::receipt:
            break;
    }
    return {};
}

RowKind normalise(Table& t) {
    const Cols c(t);
    Row r = read_row(t, c);
    normalise_row(t, c, r);
    return r.kind;
}

// ---- Masters

char new_master_class(std::string_view menua) {
    return xbase::rtrim(menua) == supplies_menu ? '7' : '5';
}

bool ensure_master(Table& master, std::string_view key, char cls) {
    // A blank key names no item: it never gets a master row.
    if (blank_key_name(key)) return false;
    if (seek_key(master, "sfdbf41", key)) return false;
    const Cols c(master);
    master.append_blank();
    put_text(master, c.ssort, std::string(1, cls));
    put_text(master, c.psort, "p");
    put_key(master, c, key);  // last, as in append_row
    return true;
}

// ---- Folders and tables

std::string ledger_folder(std::string_view code, std::string_view work_folder) {
    datastore::CommonQuery q;
    q.kind = datastore::CommonKind::inout;
    q.code = std::string(code);
    if (auto f = datastore::common_folder(q)) return f->stored;
    return std::string(work_folder);
}

std::optional<std::string> upper_ledger_folder(std::string_view code) {
    datastore::CommonQuery q;
    q.kind = datastore::CommonKind::upper_inout;
    q.code = std::string(code);
    if (auto f = datastore::common_folder(q)) return f->stored;
    return std::nullopt;
}

void open_ledger(std::string_view stored_folder, StockKind kind) {
    const auto folder = platform::host_path(stored_folder);
    const bool food = kind == StockKind::food;
    areas().use(folder, food ? "sfdbf4" : "sfdbf4b", ledger_alias, xbase::OpenMode::shared,
                "sfdbf4");
    areas().use(folder, food ? "sfdbf41" : "sfdbf4b1", master_alias, xbase::OpenMode::shared,
                "sfdbf41");
}

void open_work_tables(const std::filesystem::path& tempx) {
    const auto ex = xbase::OpenMode::exclusive;
    areas().use(tempx, staging_table, staging_table, ex);
    areas().use(tempx, summary_table, summary_table, ex, summary_table);
    areas().use(tempx, running_table, running_table, ex, running_table);
    areas().use(tempx, stock_list_table, stock_list_table, ex, stock_list_table);
    areas().use(tempx, movements_table, movements_table, ex, movements_table);
}

// ---- The parts the variants share

void carry_forward(Table& ledger, Table& master, Table& staging, std::string_view date,
                   std::string_view code) {
    staging.zap();
    const Cols c(ledger);
    core::use_order(ledger, ledger_alias);
    ledger.seek_near(date);
    if (!ledger.eof()) {
        const std::string next = date_of(ledger, c);
        if (next == date) return;  // a date with any row at all gets nothing
        const Cols s(staging);
        for (const Row& r : rows_of(ledger, c, next)) {
            if (r.kind != RowKind::carried) continue;
            append_row(staging, s, date, r.key, K("이월"), 0, 0, r.stock, {});
        }
        staging.go_top();
        while (!staging.eof()) {
            append_row(ledger, c, date, key_of(staging, s), K("이월"), 0, 0, staging.num(s.stock),
                       code);
            staging.skip(1);
        }
        return;
    }
    // Nothing booked from here on: the master holds every stock.
    const Cols m(master);
    std::vector<std::pair<std::string, double>> stocks;
    master.go_top();
    while (!master.eof()) {
        const double stock = master.num(m.stock);
        if (stock != 0) stocks.emplace_back(key_of(master, m), stock);
        master.skip(1);
    }
    for (const auto& [key, stock] : stocks)
        append_row(ledger, c, date, key, K("이월"), 0, 0, stock, {});
}

bool sum_day(Table& ledger, Table& summary, std::string_view date, bool keep_class) {
    summary.zap();
    const Cols c(ledger);
    std::map<std::string, Balance> sums;
    std::map<std::string, std::string> classes;  // the first row's, when kept
    for (Row& r : rows_of(ledger, c, date)) {
        normalise_row(ledger, c, r);
        if (blank_key_name(r.key)) continue;
        Balance& b = sums[r.key];
        if (keep_class) classes.emplace(r.key, r.ssort);
        b.input += r.input;
        b.output += r.output;
        if (r.kind == RowKind::carried) b.stock = r.stock;  // the last carried row wins
    }
    const Cols s(summary);
    for (const auto& [key, b] : sums) {
        append_row(summary, s, date, key, {}, b.input, b.output, b.stock, {});
        if (keep_class) put_text(summary, s.ssort, classes[key]);
    }
    settle(summary);
    return !sums.empty();
}

void fill_stock_list(Table& summary, Table& master, Table& list, char cls) {
    const Cols s(summary);
    const Cols m(master);
    const Cols l(list);
    const int instock = list.field_index("instock");
    const int outstock = list.field_index("outstock");
    core::use_order(summary, summary_table);
    summary.go_top();
    while (!summary.eof()) {
        const std::string key = key_of(summary, s);
        const double in = summary.num(s.stock);
        const double input = summary.num(s.input);
        const double output = summary.num(s.output);
        if (blank_key_name(key)) {
            summary.skip(1);
            continue;
        }
        ensure_master(master, key, cls);
        const std::string klass = master.str(m.ssort);
        const std::string mark = master.str(m.psort);
        list.append_blank();
        put_key(list, l, key);
        put_num(list, instock, in);
        put_num(list, l.input, input);
        put_num(list, l.output, output);
        put_num(list, outstock, in + input - output);
        put_text(list, l.ssort, klass);
        put_text(list, l.psort, mark);
        summary.skip(1);
    }
    settle(list);
    list.go_top();
}

// ---- The stock window's operations

void new42(const StockWindow& w) {
    Table& ledger = areas().get(ledger_alias);
    Table& master = areas().get(master_alias);
    Table& summary = areas().get(summary_table);
    carry_forward(ledger, master, areas().get(staging_table), w.ymd1, w.id2);
    // A day without items lists none: a blank line would be an item of a
    // blank key, with a class, a mark and a master row of its own.
    sum_day(ledger, summary, w.ymd1);
    fill_stock_list(summary, master, areas().get(stock_list_table), new_master_class(w.menua));
}

ItemFigures init2(const StockWindow& w) {
    Table& ledger = areas().get(ledger_alias);
    Table& running = areas().get(running_table);
    running.zap();
    const Cols c(ledger);
    const Cols r(running);
    HeldRows adjustments;
    for (const Row& row : rows_of(ledger, c, w.ymd1)) {
        if (row.kind != RowKind::adjustment) continue;
        Held& h = adjustments[row.key];  // the last adjustment row of an item wins
        h.b.input = row.input;
        h.b.output = row.output;
    }
    write_held(running, r, adjustments);
    areas().get(stock_list_table).go_top();
    return new4c(w);
}

ItemFigures new4c(const StockWindow& w) {
    Table& ledger = areas().get(ledger_alias);
    Table& list = areas().get(stock_list_table);
    Table& moves = areas().get(movements_table);
    Table& running = areas().get(running_table);
    moves.zap();
    const Cols c(ledger);
    const Cols l(list);
    const Cols mv(moves);
    const Cols r(running);
    const std::string key = key_of(list, l);
    ItemFigures f;
    // An empty list: no item, so no movements and no adjustment row.
    if (list.eof() || blank_key_name(key)) return f;

    auto moves_row = [&](std::string_view smemo, std::string_view code) {
        const std::string k = padded(smemo, smemo_width) + padded(code, code_width);
        core::use_order(moves, movements_table);
        if (!moves.seek(k)) {
            moves.append_blank();
            put_text(moves, mv.smemo, smemo);
            put_text(moves, mv.id2, code);
        }
    };
    for (const Row& row : rows_of(ledger, c, w.ymd1)) {
        if (row.key != key || row.kind == RowKind::adjustment) continue;
        ledger.go(row.rec);
        const std::string smemo = ledger.str(c.smemo);
        moves_row(smemo, ledger.str(c.id2));
        put_num(moves, mv.input, moves.num(mv.input) + row.input);
        put_num(moves, mv.output, moves.num(mv.output) + row.output);
        put_num(moves, mv.stock, moves.num(mv.stock) + row.stock);
        f.input += row.input;
        f.output += row.output;
        f.carried += row.stock;
    }
    f.title = std::string(xbase::trim(list.str(l.name))) + "(" +
              std::string(xbase::trim(list.str(l.std1))) + "." +
              std::string(xbase::trim(list.str(l.std2))) + "." +
              std::string(xbase::trim(list.str(l.unit))) + ")";
    if (!seek_key(running, running_table, key)) {
        running.append_blank();
        put_key(running, r, key);
        settle(running);
    }
    const double adj_in = running.num(r.input);
    const double adj_out = running.num(r.output);
    moves_row(K("조정"), w.id2);
    put_num(moves, mv.input, adj_in);
    put_num(moves, mv.output, adj_out);
    f.input += adj_in;
    f.output += adj_out;
    f.closing = f.input - f.output + f.carried;
    settle(moves);
    return f;
}

void new41(const StockWindow& w) {
    Table& ledger = areas().get(ledger_alias);
    Table& master = areas().get(master_alias);
    Table& staging = areas().get(staging_table);
    Table& running = areas().get(running_table);
    const Cols c(ledger);
    const Cols s(staging);
    const Cols r(running);

    // 1. The adjustments to write, as loaded and edited (the window may have
    // added rows since).
    settle(running);
    staging.zap();
    core::use_order(running, running_table);
    running.go_top();
    while (!running.eof()) {
        append_row(staging, s, w.ymd1, key_of(running, r), {}, running.num(r.input),
                   running.num(r.output), 0, {});
        running.skip(1);
    }

    // 2. The day's other rows join the running table. Rows an append cut
    // short go: wholly blank ones, and those without an item that are not
    // adjustments (an adjustment row without one is written again below).
    core::drop_blank_rows(ledger, ledger_alias, w.ymd1);
    HeldRows run = read_held(running, r);
    std::vector<Row> day = rows_of(ledger, c, w.ymd1);
    std::vector<std::uint32_t> adjustments;
    for (Row& row : day) {
        if (blank_key_name(row.key) && row.kind != RowKind::adjustment) {
            ledger.go(row.rec);
            ledger.remove();
            continue;
        }
        normalise_row(ledger, c, row);
        if (row.kind == RowKind::adjustment) {
            adjustments.push_back(row.rec);
            continue;
        }
        Balance& b = run[row.key].b;
        if (row.kind == RowKind::carried) {
            b.stock = row.stock;
        } else {
            b.input += row.input;
            b.output += row.output;
        }
    }
    write_held(running, r, run);

    // 3. The date's adjustment rows become the staged ones: reused first
    // (keeping their codes), then appended, the rest deleted.
    std::size_t used = 0;
    staging.go_top();
    while (!staging.eof()) {
        const std::string key = key_of(staging, s);
        const double in = staging.num(s.input);
        const double out = staging.num(s.output);
        staging.skip(1);
        if (blank_key_name(key)) continue;
        if (used < adjustments.size()) {
            ledger.go(adjustments[used++]);
            put_key(ledger, c, key);
            put_num(ledger, c.input, in);
            put_num(ledger, c.output, out);
        } else {
            append_row(ledger, c, w.ymd1, key, K("조정"), in, out, 0, {});
        }
    }
    for (; used < adjustments.size(); ++used) {
        ledger.go(adjustments[used]);
        ledger.remove();
    }

    RollOptions o;
    o.running = &running;
    o.date = w.ymd1;
    o.carried_code = w.id2;
    o.master_class = new_master_class(w.menua);
    o.staging = &staging;
    roll_forward(ledger, master, o);
}

std::string figure_text(double value, int width) {
    std::string out(static_cast<std::size_t>(width), ' ');
    xbase::format_number(value, width, 3, out.data());
    return out;
}

// ---- The roll-forward

std::string roll_forward(Table& ledger, Table& master, const RollOptions& o) {
    if (o.stop == RollStop::before_later) return o.date;
    Table& running = *o.running;
    const Cols c(ledger);
    const Cols r(running);

    // The running balances, kept in item order while the later dates are walked.
    HeldRows held = read_held(running, r);
    std::map<std::string, Balance> run;
    for (const auto& [key, h] : held) run[key] = h.b;
    for (auto& [key, b] : run) b.fold();
    // The class each item came with, for the master rows the roll adds.
    std::map<std::string, std::string> classes;
    if (o.class_from_rows && r.ssort >= 0)
        running.scan([&](Table& row) {
            classes.emplace(key_of(row, r), row.str(r.ssort));
            return true;
        });

    // The later dates one at a time, each read once: what a roll holds in
    // memory is one date's rows, however long the term.
    core::use_order(ledger, ledger_alias);
    ledger.seek_near(o.date);
    while (!ledger.eof() && date_of(ledger, c) <= o.date) ledger.skip(1);
    std::string end = o.date;
    bool met_later = false;
    std::vector<Row> day;
    std::vector<Row*> carried, moves;
    std::vector<Balance*> moved;
    const std::string code =
        o.carried_code && c.id2 >= 0
            ? padded(*o.carried_code, static_cast<std::size_t>(ledger.field(c.id2).width))
            : std::string();
    while (!ledger.eof()) {
        const std::string date = date_of(ledger, c);
        day.clear();
        while (!ledger.eof()) {
            Row row = read_row(ledger, c, o.class_from_rows);
            if (row.date != date) break;
            if (row.kind == RowKind::carried && c.id2 >= 0) row.id2 = ledger.str(c.id2);
            day.push_back(std::move(row));
            ledger.skip(1);
        }
        // The first row of the next date, met before this one's writes.
        const std::string next = ledger.eof() ? std::string() : date_of(ledger, c);
        bool moved_off = false;  // the cursor left that row
        // A row without an item is what an append cut short left: it goes.
        day.erase(std::remove_if(day.begin(), day.end(),
                                 [&](const Row& row) {
                                     if (!blank_key_name(row.key)) return false;
                                     moved_off = true;
                                     ledger.go(row.rec);
                                     ledger.remove();
                                     return true;
                                 }),
                  day.end());
        carried.clear();
        moves.clear();
        for (Row& row : day) {
            if (o.normalise && normalise_row(ledger, c, row)) moved_off = true;
            (row.kind == RowKind::carried ? carried : moves).push_back(&row);
        }
        // Carried rows take the non-zero balances in item order; one that
        // holds its item and balance already is left unread and unwritten.
        std::size_t at = 0;
        for (const auto& [key, b] : run) {
            if (b.stock == 0) continue;
            if (at < carried.size()) {
                const Row& row = *carried[at++];
                if (row.stock == b.stock && row.key == padded_key(key) &&
                    (!o.carried_code || c.id2 < 0 || row.id2 == code))
                    continue;
                moved_off = true;
                ledger.go(row.rec);
                put_key(ledger, c, key);
                put_num(ledger, c.stock, b.stock);
                if (o.carried_code) put_text(ledger, c.id2, *o.carried_code);
            } else {
                moved_off = true;
                append_row(ledger, c, date, key, K("이월"), 0, 0, b.stock, {});
            }
        }
        for (; at < carried.size(); ++at) {
            moved_off = true;
            ledger.go(carried[at]->rec);
            ledger.remove();
        }
        // Only the items moved on the date have anything to fold.
        moved.clear();
        for (const Row* m : moves) {
            if (o.class_from_rows) classes.emplace(m->key, m->ssort);
            Balance& b = run[m->key];
            b.input += m->input;
            b.output += m->output;
            moved.push_back(&b);
        }
        for (Balance* b : moved) b->fold();
        end = date;
        met_later = true;
        if (o.stop == RollStop::after_first_later || next.empty()) break;
        // Back to the next date when this one's writes moved the cursor.
        if (moved_off) {
            core::use_order(ledger, ledger_alias);
            ledger.seek_near(next);
        }
    }

    // The running table ends holding the balances.
    for (const auto& [key, b] : run) held[key].b = b;
    write_held(running, r, held);
    if (o.staging) o.staging->zap();
    if (o.stop == RollStop::after_first_later && met_later) return end;

    // The master: every row reset, the items met set to the end date.
    const Cols m(master);
    core::use_order(master, "sfdbf41");
    std::map<std::string, bool> done;
    master.go_top();
    while (!master.eof()) {
        const std::string key = key_of(master, m);
        if (blank_key_name(key)) {
            master.remove();  // an append cut short (ensure_master writes the key last)
            master.skip(1);
            continue;
        }
        auto it = run.find(key);
        const bool met = it != run.end() && done.emplace(key, true).second;
        put_date(master, m, met ? end : std::string());
        put_num(master, m.input, 0);
        put_num(master, m.output, 0);
        put_num(master, m.stock, met ? it->second.stock : 0);
        master.skip(1);
    }
    for (const auto& [key, b] : run) {
        if (done.count(key) || blank_key_name(key)) continue;
        char cls = o.master_class;
        if (o.class_from_rows) {
            const std::string& from = classes[key];
            cls = from.empty() ? ' ' : from[0];
        }
        ensure_master(master, key, cls);
        // The figures as the loop above writes them: a second roll over
        // this row leaves it as it is.
        put_date(master, m, end);
        put_num(master, m.input, 0);
        put_num(master, m.output, 0);
        put_num(master, m.stock, b.stock);
    }
    return end;
}

}  // namespace planning
