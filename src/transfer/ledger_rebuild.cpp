#include "transfer/ledger_rebuild.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "core/day_key.h"
#include "core/put_field.h"
#include "datastore/common_folders.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "transfer/medium.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace transfer {

namespace {

using planning::RowKind;
using planning::stored_key;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

constexpr std::string_view ledger_alias = planning::ledger_alias;
constexpr std::string_view master_alias = planning::master_alias;

// Closes aliases when it goes; a close that fails while another error is
// on its way must not end the program.
class Closing {
public:
    explicit Closing(std::vector<std::string_view> aliases) : aliases_(std::move(aliases)) {}
    ~Closing() {
        for (auto a : aliases_) try {
                areas().close(a);
            } catch (...) {
            }
    }
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;

private:
    std::vector<std::string_view> aliases_;
};

void say(const LedgerImport& in, const char* utf8) {
    if (in.status) in.status(utf8);
}

std::string code_of(std::string_view code) { return xbase::pad_bytes(code, 5); }
// The order screens' receipts: the first three bytes of the code.
std::string line_code(std::string_view code) {
    return xbase::pad_bytes(code_of(code).substr(0, 3), 5);
}

bool is_date_key(std::string_view d) {
    if (d.size() != 8) return false;
    for (char c : d)
        if (c < '0' || c > '9') return false;
    return true;
}

void check_period(const LedgerImport& in) {
    if (!is_date_key(in.ymda) || !is_date_key(in.ymdb) || in.ymda > in.ymdb) throw EmptyPeriod();
}
bool in_period(const LedgerImport& in, std::string_view date) {
    return is_date_key(date) && date >= in.ymda && date <= in.ymdb;
}

// A ledger of a stored folder open as "sfdbf4" (exclusive) with its master
// as "sfdbf41" (shared), each in its key order.
Table& open_ledger(std::string_view folder) {
    const auto host = platform::host_path(folder);
    Table& ledger = areas().use(host, "sfdbf4", ledger_alias, xbase::OpenMode::exclusive, "sfdbf4");
    areas().use(host, "sfdbf41", master_alias, xbase::OpenMode::shared, "sfdbf41");
    return ledger;
}

// The record numbers of the period's rows that pass `pick`.
template <class Pick>
std::vector<std::uint32_t> period_rows(Table& ledger, const LedgerImport& in, Pick pick) {
    std::vector<std::uint32_t> out;
    core::use_order(ledger, ledger_alias);
    for (ledger.seek_near(in.ymda); !ledger.eof(); ledger.skip(1)) {
        if (core::day_key(ledger) > in.ymdb) break;
        if (pick(ledger)) out.push_back(ledger.recno());
    }
    return out;
}

RowKind kind_of(const Table& t) { return planning::row_kind(t.str("smemo")); }

// ---- The rows a step writes, as its journal record keeps them

struct Line {
    std::string date, key, smemo;
    double input = 0, output = 0;
};

// The whole row written: its date, figures, kind and code, blank class and
// mark; the key last, so that a row an append cut short has no item and the
// next roll drops it.
void write_line(Table& ledger, const Line& l, std::string_view code) {
    planning::put_day_key(ledger, l.date);
    core::put_num(ledger, "input", l.input);
    core::put_num(ledger, "output", l.output);
    core::put_num(ledger, "stock", 0);
    core::put_text(ledger, "smemo", l.smemo);
    core::put_text(ledger, "ssort", "");
    core::put_text(ledger, "psort", "");
    core::put_text(ledger, "id2", code);
    core::put_key(ledger, l.key);
}

// This path's rows of the period (those `pick` takes) replaced by the lines:
// on each date its rows are written over one for one in ledger order, the
// further lines appended and the rows left over deleted. A step cut short
// and run again thus meets the rows it wrote in the places it wrote them.
template <class Pick>
void replace_rows(Table& ledger, const LedgerImport& in, Pick pick, const std::vector<Line>& lines,
                  std::string_view code) {
    std::map<std::string, std::vector<std::uint32_t>> own;
    for (std::uint32_t rec : period_rows(ledger, in, pick)) {
        ledger.go(rec);
        own[core::day_key(ledger)].push_back(rec);
    }
    std::map<std::string, std::vector<const Line*>> by_date;
    for (const Line& l : lines) by_date[l.date].push_back(&l);
    for (const auto& [date, recs] : own) by_date[date];
    for (const auto& [date, day] : by_date) {
        const std::vector<std::uint32_t>& recs = own[date];
        std::size_t i = 0;
        for (; i < day.size(); ++i) {
            if (i < recs.size())
                ledger.go(recs[i]);
            else
                ledger.append_blank();
            write_line(ledger, *day[i], code);
        }
        for (; i < recs.size(); ++i) {
            ledger.go(recs[i]);
            ledger.remove();
        }
    }
    ledger.flush();
}

void reroll_open(const LedgerImport& in) {
    if (in.reroll) check43(in.ymda, in.status);
}

// The ledger packed and closed with its master.
void finish_ledger(Table& ledger) {
    ledger.pack();
    areas().close(ledger_alias);
    areas().close(master_alias);
}

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

core::JournalRecord record_of(std::string_view operation, const LedgerImport& in,
                              const std::vector<Line>& lines) {
    core::JournalRecord r;
    r.operation = std::string(operation);
    r.path = code_of(in.code);
    r.day = in.ymda;
    r.add("ymdb", in.ymdb);
    r.add("replace", in.replace ? "1" : "0");
    r.add("reroll", in.reroll ? "1" : "0");
    r.add("first", in.folders.first);
    if (in.folders.second) r.add("second", *in.folders.second);
    // The key last: it is the one field that may hold any byte.
    for (const Line& l : lines)
        r.add("row", l.date + "\t" + number(l.input) + "\t" + number(l.output) + "\t" + l.smemo +
                         "\t" + l.key);
    return r;
}

LedgerImport import_of(const core::JournalRecord& r) {
    LedgerImport in;
    in.ymda = r.day;
    in.ymdb = r.get("ymdb");
    in.code = r.path;
    in.replace = r.get("replace") == "1";
    in.reroll = r.get("reroll") == "1";
    in.folders.first = r.get("first");
    if (!r.all("second").empty()) in.folders.second = r.get("second");
    check_period(in);
    if (in.folders.first.empty()) throw std::runtime_error("a ledger record names no ledger");
    return in;
}

std::vector<Line> lines_of(const core::JournalRecord& r) {
    std::vector<Line> out;
    for (const std::string& v : r.all("row")) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = v.find('\t', at);
            if (tab == std::string::npos) throw std::runtime_error("a ledger row is not whole");
            f.push_back(v.substr(at, tab - at));
            at = tab + 1;
        }
        out.push_back({f[0], v.substr(at), f[3], std::strtod(f[1].c_str(), nullptr),
                       std::strtod(f[2].c_str(), nullptr)});
    }
    return out;
}

// ---- The steps' writes, each giving the same ledgers when it runs twice

// Writes one step's lines over the rows `mine` picks in the first ledger
// and, where there is one, the second, each ledger said as it starts.
template <class Pick>
void write_ledgers(const LedgerImport& in, const std::vector<Line>& lines, Pick mine,
                   const char* first, const char* second) {
    const std::string code = code_of(in.code);
    const Closing close{{ledger_alias, master_alias}};
    auto one = [&](std::string_view folder, const char* message) {
        say(in, message);
        Table& ledger = open_ledger(folder);
        replace_rows(ledger, in, mine, lines, code);
        reroll_open(in);
        finish_ledger(ledger);
    };
    one(in.folders.first, first);
    if (in.folders.second) one(*in.folders.second, second);
}

void write_meal_use(const LedgerImport& in, const std::vector<Line>& lines) {
    const std::string code = code_of(in.code);
    write_ledgers(
        in, lines,
        [&](const Table& t) { return kind_of(t) == RowKind::meal_use && t.str("id2") == code; },
        "입고출고 자료를 조정 합니다.", "입고출고 자료2를 조정 합니다.");
}

void write_receipts(const LedgerImport& in, const std::vector<Line>& lines) {
    const std::string code = code_of(in.code);
    const std::string line = line_code(in.code);
    write_ledgers(
        in, lines,
        [&](const Table& t) {
            const RowKind kind = kind_of(t);
            const std::string id2 = t.str("id2");
            if (id2 == code)
                // A receipt of no quantity is this path's all the same:
                // left, it would be posted again each time.
                return kind != RowKind::adjustment &&
                       (t.num("input") != 0 || kind == RowKind::receipt);
            return kind == RowKind::receipt && id2 == line;
        },
        "입고출고 자료1을 조정 합니다.", "입고출고 자료2를 조정 합니다.");
}

// The incoming adjustments have been chosen (period, keep test) before the
// record: replace mode writes over this path's and no path's adjustments of
// the period; keep mode only over those with the whole code on the incoming
// dates, which held no row of this path or of none before, so that a second
// run does not add them twice.
void write_adjustments(const LedgerImport& in, const std::vector<Line>& lines) {
    const std::string code = code_of(in.code);
    const std::string adjustment = K("조정");
    const Closing close{{ledger_alias, master_alias}};
    std::vector<Line> merged;
    {
        say(in, "입고출고 자료1을 붙여 넣습니다.");
        Table& ledger = open_ledger(in.folders.first);
        std::set<std::string> dates;
        for (const Line& l : lines) dates.insert(l.date);
        replace_rows(
            ledger, in,
            [&](const Table& t) {
                if (kind_of(t) != RowKind::adjustment) return false;
                if (in.replace) return travels_with(t.str("id2"), code);
                return t.str("id2") == code && dates.count(core::day_key(t)) != 0;
            },
            lines, code);
        reroll_open(in);
        ledger.pack();
        for (std::uint32_t rec : period_rows(ledger, in, [&](const Table& t) {
                 return kind_of(t) == RowKind::adjustment && travels_with(t.str("id2"), code);
             })) {
            ledger.go(rec);
            merged.push_back({core::day_key(ledger), stored_key(ledger), adjustment,
                              ledger.num("input"), ledger.num("output")});
        }
        areas().close(ledger_alias);
        areas().close(master_alias);
    }
    if (!in.folders.second) return;
    say(in, "입고출고 자료2를 붙여 넣습니다.");
    Table& ledger = open_ledger(*in.folders.second);
    replace_rows(
        ledger, in,
        [&](const Table& t) { return kind_of(t) == RowKind::adjustment && t.str("id2") == code; },
        merged, code);
    reroll_open(in);
    finish_ledger(ledger);
}

void write_reroll(const LedgerImport& in) {
    const Closing close{{ledger_alias, master_alias}};
    for (const std::string* folder :
         {&in.folders.first, in.folders.second ? &*in.folders.second : nullptr}) {
        if (folder == nullptr) continue;
        open_ledger(*folder);
        check43(in.ymda, in.status);
        areas().close(ledger_alias);
        areas().close(master_alias);
    }
}

// Runs a step under its journal record.
template <class Write>
void journaled(std::string_view operation, const LedgerImport& in, const std::vector<Line>& lines,
               Write write) {
    // A first ledger that is not there is said before anything is
    // recorded: the next login could not finish the step either.
    std::error_code ec;
    if (!fs::exists(xbase::find_nocase(platform::host_path(in.folders.first), "sfdbf4.dbf"), ec))
        throw NoLedger(in.folders.first);
    core::JournalEntry entry(record_of(operation, in, lines));
    write(in, lines);
    entry.finish();
}

// The fields a step reads of a staged ledger, with their types and widths
// (0: any width).
struct Need {
    const char* name;
    char type;
    int width;
};
constexpr Need staged_fields[] = {
    {"yyyy", 'C', 4},   {"mm", 'C', 2},    {"dd", 'C', 2},   {"foodstuffs", 'C', 20},
    {"std1", 'C', 10},  {"std2", 'C', 10}, {"unit", 'C', 4}, {"input", 'N', 0},
    {"output", 'N', 0}, {"smemo", 'C', 7},
};

}  // namespace

LedgerFolders import_ledger_folders(std::string_view code, std::string_view workdata) {
    auto resolve = [&](datastore::CommonKind kind) {
        datastore::CommonQuery q;
        q.kind = kind;
        q.code = std::string(code);
        q.names = datastore::DeviceNames::korean;
        return datastore::common_folder(q);
    };
    LedgerFolders out;
    const auto common = resolve(datastore::CommonKind::inout);
    out.first = common ? common->stored : std::string(workdata);
    if (const auto upper = resolve(datastore::CommonKind::upper_inout);
        upper && !datastore::same_folder(upper->stored, out.first)) {
        std::error_code ec;
        if (fs::exists(xbase::find_nocase(upper->host, "sfdbf4.dbf"), ec))
            out.second = upper->stored;
    }
    return out;
}

bool reroll_after(LedgerStep step, const ImportRun& run) {
    if (run.all_kinds) return step == LedgerStep::receipts;
    return true;
}

void import_meal_use(const LedgerImport& in, const std::vector<CostLine>& lines) {
    check_period(in);
    std::vector<Line> rows;
    for (const CostLine& l : lines)
        if (in_period(in, l.date) && !planning::blank_key_name(l.key))
            rows.push_back({l.date, xbase::pad_bytes(l.key, 44), K("급식"), 0, l.mass});
    journaled(meal_use_operation, in, rows, write_meal_use);
}

void import_receipts(const LedgerImport& in, const std::vector<OrderLine>& lines) {
    check_period(in);
    std::vector<Line> rows;
    for (const OrderLine& l : lines)
        if (in_period(in, l.date) && !planning::blank_key_name(l.key))
            rows.push_back({l.date, xbase::pad_bytes(l.key, 44), l.company, l.order, 0});
    journaled(receipts_operation, in, rows, write_receipts);
}

void import_adjustments(const LedgerImport& in, const fs::path& staged) {
    check_period(in);
    const std::string name = staged.filename().string();
    std::vector<Line> rows;
    {
        auto t = Table::open(staged, xbase::OpenMode::shared);
        for (const Need& n : staged_fields) {
            const int i = t->field_index(n.name);
            if (i < 0 || t->field(i).type != n.type || (n.width && t->field(i).width != n.width))
                throw StagedRefused(name);
        }
        t->scan([&](Table& row) {
            const std::string date = core::day_key(row);
            const std::string key = stored_key(row);
            // The medium holds adjustments only; anything else is no row of
            // this step.
            if (!in_period(in, date) || kind_of(row) != RowKind::adjustment ||
                planning::blank_key_name(key))
                return true;
            rows.push_back({date, key, K("조정"), row.num("input"), row.num("output")});
            return true;
        });
    }
    if (!in.replace) {
        // A date of which the ledger holds a row of this path or of none
        // keeps its rows; another path's rows hold nothing.
        const std::string code = code_of(in.code);
        std::set<std::string> held;
        {
            const Closing close{{ledger_alias, master_alias}};
            Table& ledger = open_ledger(in.folders.first);
            for (std::uint32_t rec : period_rows(ledger, in, [&](const Table& t) {
                     return travels_with(t.str("id2"), code);
                 })) {
                ledger.go(rec);
                held.insert(core::day_key(ledger));
            }
        }
        std::erase_if(rows, [&](const Line& l) { return held.count(l.date) != 0; });
    }
    journaled(adjustments_operation, in, rows, write_adjustments);
}

void reroll_ledgers(const LedgerImport& in) {
    check_period(in);
    journaled(reroll_operation, in, {},
              [](const LedgerImport& i, const std::vector<Line>&) { write_reroll(i); });
}

bool check43(std::string_view ymda, const std::function<void(std::string_view)>& status) {
    if (status) status("입고출고 자료를 정리 합니다.");
    Table& ledger = areas().get(ledger_alias);
    Table& master = areas().get(master_alias);
    const auto tempx = platform::host_path("tempx\\");
    const Closing close{{planning::staging_table, planning::running_table}};
    Table& staging = areas().use(tempx, planning::staging_table, planning::staging_table,
                                 xbase::OpenMode::exclusive);
    Table& running = areas().use(tempx, planning::running_table, planning::running_table,
                                 xbase::OpenMode::exclusive, planning::running_table);
    staging.zap();
    running.zap();

    // The start: the period start when it has rows, else the last earlier
    // date that has, else the first later one. Nothing from the start on:
    // nothing to roll, and the master keeps its closing stock.
    core::use_order(ledger, ledger_alias);
    ledger.seek_near(ymda);
    if (ledger.eof()) return false;
    std::string start = core::day_key(ledger);
    if (start != ymda) {
        ledger.skip(-1);
        if (!ledger.bof()) start = core::day_key(ledger);
    }

    // The start date's carried stock and movements, as they stand.
    struct Sum {
        double stock = 0, input = 0, output = 0;
    };
    std::map<std::string, Sum> sums;
    for (std::uint32_t rec : core::rows_of_date(ledger, ledger_alias, start)) {
        ledger.go(rec);
        const std::string key = stored_key(ledger);
        if (planning::blank_key_name(key)) continue;
        Sum& s = sums[key];
        if (kind_of(ledger) == RowKind::carried) {
            s.stock = ledger.num("stock");
        } else {
            s.input += ledger.num("input");
            s.output += ledger.num("output");
        }
    }
    for (const auto& [key, s] : sums) {
        running.append_blank();
        core::put_num(running, "stock", s.stock);
        core::put_num(running, "input", s.input);
        core::put_num(running, "output", s.output);
        core::put_key(running, key);
    }
    running.flush();

    planning::RollOptions o;
    o.running = &running;
    o.date = start;
    o.carried_code = std::nullopt;  // a rewritten carried row keeps its code
    o.master_class = ' ';           // a new item comes with a blank class
    o.staging = &staging;
    o.normalise = false;
    planning::roll_forward(ledger, master, o);
    ledger.flush();
    master.flush();
    staging.zap();
    running.zap();
    return true;
}

void rerun_ledger_step(const core::JournalRecord& record) {
    const LedgerImport in = import_of(record);
    const std::vector<Line> lines = lines_of(record);
    for (auto a : {ledger_alias, master_alias, planning::staging_table, planning::running_table})
        areas().close(a);
    if (record.operation == meal_use_operation)
        write_meal_use(in, lines);
    else if (record.operation == adjustments_operation)
        write_adjustments(in, lines);
    else if (record.operation == receipts_operation)
        write_receipts(in, lines);
    else if (record.operation == reroll_operation)
        write_reroll(in);
    else
        throw std::runtime_error("not a ledger step's record");
}

void register_ledger_rerunners() {
    core::register_rerunner(meal_use_operation, {"ledgermealuse", "the import's meal-use rows",
                                                 K("자료이동 급식 출고"), rerun_ledger_step});
    core::register_rerunner(adjustments_operation,
                            {"ledgeradjust", "the import's stock adjustments",
                             K("자료이동 재고 조정"), rerun_ledger_step});
    core::register_rerunner(receipts_operation, {"ledgerreceipts", "the import's receipts",
                                                 K("자료이동 입고"), rerun_ledger_step});
    core::register_rerunner(reroll_operation, {"ledgerreroll", "the import's stock re-roll",
                                               K("자료이동 재고 정리"), rerun_ledger_step});
}

}  // namespace transfer
