/*
 * Runs the stock window over tables that live in one process-wide set of work areas, where each
 * table's cursor and order are shared by the methods here. Opening turns the menu code into a
 * mode, settles the ledger folder, binds the tables and fills the day's list. Edits then write to
 * the list, the item's movements and the running table, while the class and mark toggles write
 * straight to the master. Closing and day moves gather the running table into a StockRoll, journal
 * it, and only then apply it to the folder's ledger and, where there is one, to the upper copy.
 * Food and supplies modes are the ones that roll; print and view return before any ledger write.
 */
#include "planning/stock_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/journal.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "datastore/common_folders.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::K;
using xbase::Table;

// Item keys are padded to this many bytes before an exact seek, so a 20-byte name from picker_add
// is looked up with 24 bytes of padding behind it.
constexpr std::size_t key_length = 44;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

using core::put_key;
using core::put_num;
using core::put_text;

// Stands on the master row of the key, appending one with the key, class
// and mark given when missing; false for a blank key, which names no item.
bool find_or_add_master(Table& master, std::string_view key, std::string_view cls,
                        std::string_view mark) {
    if (blank_key_name(key)) return false;
    core::use_order(master, "sfdbf41");
    // On a hit the class and mark passed in are ignored: an existing item keeps its own, and the
    // caller reads them from the row the master now stands on.
    if (master.seek(xbase::pad_bytes(key, key_length))) return true;
    master.append_blank();
    put_key(master, key);
    put_text(master, "ssort", cls);
    put_text(master, "psort", mark);
    for (const char* f : {"input", "output", "stock"}) put_num(master, f, 0);
    master.flush();
    return true;
}

// Gives the table name back when its file exists and an empty string when not, so callers test the
// result with empty(). Folder and table name are joined directly, so the stored folder must
// already end in its separator.
std::string host_exists_in(const std::string& stored_folder, std::string_view table) {
    return std::filesystem::exists(platform::host_path(stored_folder + std::string(table) + ".dbf"))
               ? std::string(table)
               : std::string();
}

// An empty result means that no such folder is configured. A refused folder name is raised
// instead, which closing_roll catches and the opening lets through.
std::string folder_of(datastore::CommonKind kind, std::string_view code) {
    datastore::CommonQuery q;
    q.kind = kind;
    q.code = std::string(code);
    q.names = datastore::DeviceNames::korean;
    if (auto f = datastore::common_folder(q)) return f->stored;
    return {};
}

// A hand-off slot may hold text or a number. Text passes unchanged and a positive number loses its
// fraction, so 20030507.0 becomes "20030507"; zero, negative numbers and other types give an empty
// string.
std::string text_value(const core::Value& v) {
    if (core::is_text(v)) return std::get<std::string>(v);
    if (std::holds_alternative<double>(v)) {
        const double d = std::get<double>(v);
        if (d > 0) return std::to_string(static_cast<long long>(d));
    }
    return {};
}

}  // namespace

// ---- free rules

StockMode stock_mode(std::string_view menua) {
    const std::string_view m = xbase::rtrim(menua);
    if (m == food_menu) return StockMode::food;
    if (m == supplies_menu) return StockMode::supplies;
    if (m == "menu4240") return StockMode::print;
    return StockMode::view;
}

std::string next_class(std::string_view current, StockMode mode) {
    if (mode == StockMode::supplies) return "7";
    const std::string_view c = xbase::rtrim(current);
    // The class is compared without trailing blanks, but one outside the cycle is returned exactly
    // as it came, so "2" stays "2" however often the toggle is pressed.
    if (c == "1") return "5";
    if (c == "5") return "7";
    if (c == "7") return "1";
    return std::string(current);
}

std::string next_mark(std::string_view current) { return xbase::trim(current).empty() ? "p" : " "; }

double typed_number(std::string_view text) {
    const std::string s(xbase::trim(text));
    if (s.empty()) return 0;
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "12kg" counts as 12, while "abc"
    // leaves end at the start and gives 0 below. The text is copied first because strtod needs a
    // terminated string.
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return 0;
    return v;
}

std::string shifted_date(std::string_view date_key, int delta) {
    // The sum is made on a day count and not on the digits, so month and year ends come out right:
    // "20030501" with -1 gives "20030430".
    return day_key_of(std::chrono::sys_days{ymd_of_key(date_key)} + std::chrono::days{delta});
}

int weekday_digit(std::string_view date_key) {
    const std::chrono::weekday wd{std::chrono::sys_days{ymd_of_key(date_key)}};
    // c_encoding counts Sunday as 0 up to Saturday as 6. The key "20030507" is a Wednesday,
    // encoded 3, and gives 4.
    return static_cast<int>(wd.c_encoding()) + 1;  // Sunday 1
}

std::string moved_title(std::string_view title, std::string_view date_key,
                        std::string_view weekday_name) {
    const auto dot = title.rfind('.');
    // With "Stock 2003.05/07 (Wed)" and the key "20030508" the head is "Stock 2003." and the
    // result "Stock 2003.05/08 (Thu)". A title without a dot is kept whole and the date follows
    // it.
    const std::string head =
        dot == std::string_view::npos ? std::string(title) : std::string(title.substr(0, dot + 1));
    return head + std::string(date_key.substr(4, 2)) + "/" + std::string(date_key.substr(6, 2)) +
           " (" + std::string(xbase::trim(weekday_name)) + ")";
}

// ---- opening and closing

void StockWindowSet::open(std::string_view caption, std::string_view menu_code) {
    auto& g = core::g();
    ymd1 = text_value(g.tymd(1));
    ymd8 = text_value(g.tymd(8));
    id2 = text_value(g.tdata(7));
    basedata = g.tdir(1);
    workdata = g.tdir(2);
    menua = std::string(menu_code);
    mode_ = stock_mode(menua);
    change = 0;
    stock = 0;
    // A common in/out folder for this work path takes the place of the handed-over one. This has
    // to be settled before the tables are opened, because open_tables and open_mode_ledger both
    // read workdata.
    if (const std::string common = folder_of(datastore::CommonKind::inout, id2); !common.empty())
        workdata = common;

    open_tables();
    title_ = std::string(caption);
    open_mode_ledger();

    command1 = {K("(일지)"), K("급식일지에서 사용한 재료를 검색합니다.")};
    command2 = {K("(자료)"), K("기초자료 전체 재료를 검색하여 추가합니다.")};
    picker_shown = false;
    request_shown = false;
    adjust_shown = mode_ != StockMode::print;
    request_date = date_text();
    // Set once the tables are open and before the list is filled. If opening them raises on a
    // first opening, this stays false and close() returns at once.
    open_ = true;
    switch (mode_) {
        case StockMode::print:
            command1 = {K("식품"), K("식품 입출고 창을 엽니다.")};
            command2 = {K("소물"), K("소물 입출고 창을 엽니다.")};
            // open_mode_ledger has bound the supplies ledger for this mode; show_list replaces it
            // with the food ledger, so the print window starts on food.
            show_list(StockKind::food);
            break;
        case StockMode::supplies:
            command1 = {K("매입"), K("소물 매입 창을 엽니다.")};
            fill_day();
            break;
        case StockMode::food:
        case StockMode::view:
            fill_day();
            break;
    }
}

void StockWindowSet::open_tables() {
    // Ledger and master are bound per mode and folder, so whatever an earlier opening left under
    // these two aliases is dropped here. Food and view modes rely on this, since close() leaves
    // both open for them.
    areas().close(ledger_alias);
    areas().close(master_alias);
    const auto tempx = platform::host_path("tempx");
    open_work_tables(tempx);
    const auto sh = xbase::OpenMode::shared;
    // A common in/out folder holds no cost list as a rule: without one open
    // and without one there, the picker's cost-list source lists nothing.
    if (!areas().used(cost_list_alias) && !host_exists_in(workdata, cost_list_alias).empty())
        areas().use(platform::host_path(workdata), cost_list_alias, cost_list_alias, sh,
                    cost_list_alias);
    // Unlike the ledger, the cost list and this master are kept when already open, and close()
    // does not close them.
    if (!areas().used(food_master_alias))
        areas().use(platform::host_path(basedata), food_master_alias, food_master_alias, sh,
                    food_master_alias);
    const auto ex = xbase::OpenMode::exclusive;
    areas().use(tempx, "sfrep14", "sfrep14", ex);
    areas().use(tempx, "sfrep141", "sfrep141", ex, "sfrep141");
}

void StockWindowSet::open_mode_ledger() {
    // Print mode counts as supplies here so that the price list is opened as well. show_list later
    // swaps ledger and master but neither opens nor closes the price list.
    const bool supplies_ledger = mode_ == StockMode::supplies || mode_ == StockMode::print;
    kind_ = supplies_ledger ? StockKind::supplies : StockKind::food;
    open_ledger(workdata, kind_);
    if (supplies_ledger)
        areas().use(platform::host_path(basedata), "sfdbf4b1", price_list_alias,
                    xbase::OpenMode::shared, "sfdbf4b1");
}

void StockWindowSet::fill_day() {
    // The list is emptied first so that no row of the previous day or kind survives. The current
    // row is then taken from wherever new42 and init2 leave the list's cursor, which is why it is
    // read last.
    areas().get(stock_list_table).zap();
    new42(window());
    figures_ = init2(window());
    list_recno_ = areas().get(stock_list_table).recno();
}

void StockWindowSet::show_list(StockKind kind) {
    kind_ = kind;
    open_ledger(workdata, kind);
    fill_day();
}

namespace {

std::string number(double v) {
    char buf[40];
    // Seventeen significant digits bring a double back exactly when stock_roll_of reads the text
    // with strtod; 0.1 is written as 0.10000000000000001. The longest such text is well under the
    // buffer's 40 bytes.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The upper copy's roll: from its own stock of the day (a day it has no
// rows of gets its carried rows first, as opening a day does; rolled
// without them, the later days' carried rows would be dropped as if the
// stock were gone) with its own adjustments of the day.
void roll_upper_copy(const StockRoll& r) {
    // This rebinds the ledger and master aliases to the upper folder, so everything below, new41
    // included, works on the upper copy until the last line binds the own folder again. The table
    // references must therefore be taken after this call.
    open_ledger(r.upper, r.kind);
    Table& ledger = areas().get(ledger_alias);
    Table& running = areas().get(running_table);
    // On a first run the flag means there is nothing to remove. On a re-run it clears the rows
    // that the interrupted carry made, so the carry starts from the same state. Only the removal
    // depends on the flag; carry_forward runs either way.
    if (r.upper_day_empty)
        for (std::uint32_t rec : core::rows_of_date(ledger, ledger_alias, r.window.ymd1)) {
            ledger.go(rec);
            ledger.remove();
        }
    carry_forward(ledger, areas().get(master_alias), areas().get(staging_table), r.window.ymd1,
                  r.window.id2);
    // The running table still holds what the own folder's roll made of it. The upper copy is
    // rolled with its own adjustments, so those figures must go first.
    running.zap();
    core::use_order(ledger, ledger_alias);
    ledger.seek_near(r.window.ymd1);
    std::vector<std::pair<std::string, std::pair<double, double>>> adjustments;
    // The order runs by day, so seek_near lands on the first row at or after the day and the loop
    // ends at the first row of another day. A day without rows gives no adjustments.
    while (!ledger.eof() && core::day_key(ledger) == r.window.ymd1) {
        if (row_kind(ledger.str("smemo")) == RowKind::adjustment)
            adjustments.push_back(
                {stored_key(ledger), {ledger.num("input"), ledger.num("output")}});
        ledger.skip(1);
    }
    core::use_order(running, running_table);
    for (const auto& [key, figures] : adjustments) {
        // Flushed before the seek so that a row appended in the previous turn is written when the
        // next key is looked for. Figures are put and not added, so for a repeated key the last
        // row counts.
        running.flush();
        if (!running.seek(xbase::pad_bytes(key, key_length))) {
            running.append_blank();
            put_key(running, key);
        }
        put_num(running, "input", figures.first);
        put_num(running, "output", figures.second);
    }
    running.flush();
    new41(r.window);
    open_ledger(r.workdata, r.kind);
}

}  // namespace

core::JournalRecord stock_roll_record(const StockRoll& r) {
    core::JournalRecord rec;
    rec.operation = std::string(stock_roll_operation);
    rec.path = r.window.id2;
    rec.day = r.window.ymd1;
    rec.add("menua", r.window.menua);
    rec.add("workdata", r.workdata);
    rec.add("kind", r.kind == StockKind::food ? "food" : "supplies");
    rec.add("upper", r.upper);
    rec.add("upperdayempty", r.upper_day_empty ? "1" : "0");
    // Each adjustment becomes one tab-separated line of key, input, output and stock, for example
    // the key followed by 2, 0 and 5.5. stock_roll_of expects exactly these four parts in this
    // order, so both functions must change together.
    for (const auto& a : r.adjustments)
        rec.add("adjustment",
                a.key + '\t' + number(a.input) + '\t' + number(a.output) + '\t' + number(a.stock));
    return rec;
}

StockRoll stock_roll_of(const core::JournalRecord& rec) {
    if (rec.operation != stock_roll_operation) throw std::runtime_error("not a stock roll's record");
    // The day is checked before anything is built from the record, since it later chooses which
    // ledger rows are rewritten.
    core::check_day_key(rec.day);
    StockRoll r;
    r.window = {rec.day, rec.path, rec.get("menua")};
    r.workdata = rec.get("workdata");
    // Any value other than "supplies" is read as food.
    r.kind = rec.get("kind") == "supplies" ? StockKind::supplies : StockKind::food;
    r.upper = rec.get("upper");
    r.upper_day_empty = rec.get("upperdayempty") == "1";
    for (const std::string& line : rec.all("adjustment")) {
        std::vector<std::string> parts;
        // Splits at every tab and keeps empty parts. For "a\t1\t2\t3" the starts are 0, 2, 4 and
        // 6, and the last part runs to the end of the line. A tab inside a key would give more
        // than four parts, which is refused below.
        for (std::size_t from = 0;;) {
            const std::size_t at = line.find('\t', from);
            parts.push_back(line.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos) break;
            from = at + 1;
        }
        if (parts.size() != 4) throw std::runtime_error("a stock roll's adjustment is not whole");
        r.adjustments.push_back({parts[0], std::strtod(parts[1].c_str(), nullptr),
                                 std::strtod(parts[2].c_str(), nullptr),
                                 std::strtod(parts[3].c_str(), nullptr)});
    }
    return r;
}

void apply_stock_roll(const StockRoll& r) {
    // The running table as the window left it: the roll turns it into
    // balances, so that a second roll starts from the record again.
    Table& running = areas().get(running_table);
    running.zap();
    for (const auto& a : r.adjustments) {
        running.append_blank();
        put_key(running, a.key);
        put_num(running, "input", a.input);
        put_num(running, "output", a.output);
        put_num(running, "stock", a.stock);
    }
    running.flush();
    new41(r.window);
    // The upper copy comes second because its roll empties the running table and rebinds the
    // ledger, both of which the own folder's roll has just used.
    if (!r.upper.empty()) roll_upper_copy(r);
}

void rerun_stock_roll(const core::JournalRecord& record) {
    // Parsed before any table is touched, so a malformed record raises with the work areas as they
    // were.
    const StockRoll r = stock_roll_of(record);
    const std::vector<std::string_view> aliases = {ledger_alias,  master_alias,     staging_table,
                                                   summary_table, running_table,    stock_list_table,
                                                   movements_table};
    const xbase::ClosedOnExit close{aliases};
    // Tables still open under these aliases may belong to another folder, so they are closed
    // before the record's own are opened. ClosedOnExit closes them again on the way out, also when
    // the roll raises.
    for (auto a : aliases) areas().close(a);
    open_work_tables(platform::host_path("tempx"));
    open_ledger(r.workdata, r.kind);
    apply_stock_roll(r);
}

void register_stock_roll_rerunner() {
    core::register_rerunner(stock_roll_operation, {"stock-roll", "the stock roll-forward",
                                                   K("재고 이월"), rerun_stock_roll});
}

void StockWindowSet::closing_roll() {
    // Nothing is written for print and view modes; for the other two, all decisions below are made
    // before the first write, so that the record alone is enough to repeat the roll.
    if (mode_ != StockMode::food && mode_ != StockMode::supplies) return;
    StockRoll r;
    r.window = window();
    r.workdata = workdata;
    r.kind = kind_;
    // A refused upper folder name is raised after the folder's own roll,
    // which does not depend on it.
    std::string upper;
    std::exception_ptr refused;
    try {
        upper = folder_of(datastore::CommonKind::upper_inout, id2);
    } catch (const datastore::RefusedName&) {
        refused = std::current_exception();
    }
    const bool food = kind_ == StockKind::food;
    // The upper copy is rolled only when it is another folder than the ledger's own, since the
    // same tables would otherwise be rolled twice, and only when both its ledger and its master
    // exist.
    if (!upper.empty() && !datastore::same_folder(upper, workdata) &&
        !host_exists_in(upper, food ? "sfdbf4" : "sfdbf4b").empty() &&
        !host_exists_in(upper, food ? "sfdbf41" : "sfdbf4b1").empty()) {
        r.upper = upper;
        // Opened apart from the work areas, so the window's own ledger stays bound. Whether the
        // day has rows must be found out now: after an interrupted roll, the rows that roll made
        // would look like the upper copy's own. The handle ends with this block, before the roll
        // opens the folder.
        auto copy = Table::open(platform::host_path(upper + (food ? "sfdbf4.dbf" : "sfdbf4b.dbf")));
        copy->set_order(ledger_alias);
        r.upper_day_empty = !copy->seek(ymd1);
    }
    Table& running = areas().get(running_table);
    running.flush();
    running.scan([&](Table& t) {
        // A copy of the running table is taken because the roll changes that table; returning true
        // keeps the scan going.
        r.adjustments.push_back({stored_key(t), t.num("input"), t.num("output"), t.num("stock")});
        return true;
    });
    // Recorded before the first write: a roll cut short is finished at the
    // next login.
    core::JournalEntry entry(stock_roll_record(r));
    apply_stock_roll(r);
    // Reached only when the whole roll went through. If apply_stock_roll raises, the record is not
    // finished and the roll can be run again from it.
    entry.finish();
    // Raised last, after the entry is finished, so a refused upper name does not cause the
    // completed roll to be repeated.
    if (refused) std::rethrow_exception(refused);
}

void StockWindowSet::close() {
    if (!open_) return;
    // Cleared before the roll, so if the roll raises, another call to close() does not start it a
    // second time.
    open_ = false;
    closing_roll();
    if (mode_ == StockMode::supplies || mode_ == StockMode::print) {
        areas().close(ledger_alias);
        areas().close(master_alias);
        areas().close(price_list_alias);
    }
    areas().close("sfrep14");
    areas().close("sfrep141");
    core::olist_mark(olist_code(), 0);
}

std::string StockWindowSet::olist_code() const {
    const std::string_view m = xbase::rtrim(menua);
    return (m == supplies_menu || m == "menu4240") ? "me32" : "me31";
}

std::string StockWindowSet::adjust_tooltip() const {
    return adjust_shown ? K("입출고 조정창을 닫습니다.") : K("입출고 조정창을 엽니다.");
}

bool StockWindowSet::adjust_editable() const {
    return mode_ == StockMode::food || mode_ == StockMode::supplies;
}

std::string StockWindowSet::date_text() const {
    // A shorter key cannot be cut into year, month and day, and substr would throw on a start
    // beyond its end, so the text is empty instead.
    if (ymd1.size() < 8) return {};
    return ymd1.substr(0, 4) + "." + ymd1.substr(4, 2) + "." + ymd1.substr(6, 2);
}

StockPrintContext StockWindowSet::print_context(bool amounts) const {
    StockPrintContext c;
    c.window = window();
    c.ymd8 = ymd8;
    c.workdata = workdata;
    c.basedata = basedata;
    c.request_date = request_date;
    c.amounts = amounts;
    return c;
}

void StockWindowSet::request_day(int delta) {
    // A date that cannot be read leaves the text as typed. Otherwise "2003.05.31" with 1 becomes
    // the key 20030531, then 20030601, and is shown as "2003.06.01".
    const auto parsed = core::parse_working_date(request_date);
    if (!parsed) return;
    const std::string key = shifted_date(
        std::to_string(core::date_key(parsed->year, parsed->month, parsed->day)), delta);
    request_date = key.substr(0, 4) + "." + key.substr(4, 2) + "." + key.substr(6, 2);
}

// ---- the stock list

std::string StockWindowSet::current_list_key() const {
    Table& list = areas().get(stock_list_table);
    // Zero means no current row, and a number beyond the table can be left from a list that has
    // since been emptied. Callers take the empty key as "no item". Although the method is const,
    // it moves the shared list cursor.
    if (list_recno_ == 0 || list_recno_ > list.record_count()) return {};
    list.go(list_recno_);
    return stored_key(list);
}

void StockWindowSet::select_row(std::uint32_t recno) {
    Table& list = areas().get(stock_list_table);
    if (recno == 0 || recno > list.record_count()) return;
    list_recno_ = recno;
    // The list must stand on the row before new4c runs, because new4c gets only the window's
    // values and not the record number.
    list.go(recno);
    figures_ = new4c(window());
}

void StockWindowSet::list_from_top() {
    Table& list = areas().get(stock_list_table);
    list.go_top();
    if (list.eof()) return;
    select_row(list.recno());
}

void StockWindowSet::newssort_stock() {
    const std::string key = current_list_key();
    if (key.empty()) return;
    Table& master = areas().get(master_alias);
    if (!find_or_add_master(master, key, "", "")) return;
    // The master is changed first and the list row then copies the stored field, so both show the
    // same class. In food mode "1" becomes "5"; in supplies mode any class becomes "7".
    const std::string cls = next_class(master.str("ssort"), mode_);
    put_text(master, "ssort", cls);
    master.flush();
    Table& list = areas().get(stock_list_table);
    list.go(list_recno_);
    put_text(list, "ssort", master.str("ssort"));
    list.flush();
}

void StockWindowSet::newpsort() {
    const std::string key = current_list_key();
    if (key.empty()) return;
    Table& master = areas().get(master_alias);
    if (!find_or_add_master(master, key, "", "")) return;
    // Takes the same path as the class toggle. Any mark that is not blank is cleared, so the "P"
    // that the picker gives new items goes to blank first and to "p" on the next press.
    put_text(master, "psort", next_mark(master.str("psort")));
    master.flush();
    Table& list = areas().get(stock_list_table);
    list.go(list_recno_);
    put_text(list, "psort", master.str("psort"));
    list.flush();
}

std::vector<StockWindowSet::Line> StockWindowSet::list_lines() {
    std::vector<Line> out;
    Table& list = areas().get(stock_list_table);
    for (list.go_top(); !list.eof(); list.skip(1)) {
        Line l;
        l.recno = list.recno();
        for (const char* f : {"foodstuffs", "std1", "std2", "unit", "instock", "input", "output",
                              "outstock", "ssort", "psort"})
            l.cells.emplace_back(xbase::trim(list.str(f)));
        out.push_back(std::move(l));
    }
    // The walk ends behind the last row, so the cursor is put back on the current row for the
    // methods that read the list next.
    if (list_recno_ != 0 && list_recno_ <= list.record_count()) list.go(list_recno_);
    return out;
}

// ---- the adjustment edit

std::string StockWindowSet::box_text(AdjustBox box) const {
    return figure_text(box == AdjustBox::input ? figures_.input : figures_.output, 12);
}

void StockWindowSet::enter_box(AdjustBox box) {
    // This is the baseline that leave_box measures the typed value against, so a box has to be
    // entered before it is left.
    stock = box == AdjustBox::input ? figures_.input : figures_.output;
}

std::string StockWindowSet::leave_box(AdjustBox box, std::string_view typed) {
    if (!adjust_editable()) return box_text(box);
    const double v = typed_number(typed);
    const std::string key = current_list_key();
    // An unchanged value writes nothing. Text that is not a number has become 0 by now, so it
    // counts as a change whenever the box held something else.
    if (v != stock && !key.empty()) {
        const bool input = box == AdjustBox::input;
        const char* field = input ? "input" : "output";
        Table& moves = areas().get(movements_table);
        core::use_order(moves, movements_table);
        // The adjustment row is found by its memo text in 7 bytes and the work-path code in 5, so
        // another path's adjustment of the item is not touched.
        const std::string k = xbase::pad_bytes(K("조정"), 7) + xbase::pad_bytes(id2, 5);
        if (!moves.seek(k)) {
            moves.append_blank();
            put_text(moves, "smemo", K("조정"));
            put_text(moves, "id2", id2);
        }
        // The box shows the item's total, but only the difference belongs to the adjustment. With
        // 10 in the box, 3 already adjusted and 12 typed, the adjustment becomes 5 while the list
        // shows 12.
        const double moved = moves.num(field) + (v - stock);
        put_num(moves, field, moved);
        moves.flush();
        if (input) {
            // Input raises the closing stock and output lowers it. With a closing of 20 and a box
            // going from 10 to 12, an input gives 22 and an output gives 18.
            figures_.closing = figures_.closing - stock + v;
            figures_.input = v;
        } else {
            figures_.closing = figures_.closing + stock - v;
            figures_.output = v;
        }
        Table& list = areas().get(stock_list_table);
        list.go(list_recno_);
        put_num(list, field, v);
        put_num(list, "outstock", figures_.closing);
        list.flush();
        Table& running = areas().get(running_table);
        core::use_order(running, running_table);
        if (!running.seek(xbase::pad_bytes(key, key_length))) {
            running.append_blank();
            put_key(running, key);
        }
        // The running table gets the whole adjustment, 5 in the example above, not the box total
        // and not the last difference. closing_roll reads its figures from here.
        put_num(running, field, moved);
        running.flush();
        // The new value becomes the baseline, so leaving the box again without entering it adds no
        // second difference.
        stock = v;
    }
    return figure_text(v, 12);
}

// ---- the commands

StockWindowSet::Action StockWindowSet::press_command1() {
    switch (mode_) {
        case StockMode::food:
            bind_picker(cost_list_alias, PickerSource::cost_list);
            return Action::picker;
        case StockMode::print:
            show_list(StockKind::food);
            return Action::none;
        case StockMode::supplies:
            // The first press only shows the request controls and turns the command into the price
            // command. Later presses open the price list, until the next open() resets the flag.
            if (!request_shown) {
                request_shown = true;
                command1 = {K("가격"), K("가격 조정 창을 엽니다.")};
                return Action::none;
            }
            core::open_screen(core::screen::lbrowse, {basedata + "sfdbf4b1.dbf"});
            return Action::browse_prices;
        case StockMode::view:
            break;
    }
    return Action::none;
}

StockWindowSet::Action StockWindowSet::press_command2() {
    switch (mode_) {
        case StockMode::food:
            bind_picker(food_master_alias, PickerSource::master);
            return Action::picker;
        case StockMode::supplies:
            bind_picker(master_alias, PickerSource::master);
            return Action::picker;
        case StockMode::print:
            show_list(StockKind::supplies);
            return Action::none;
        case StockMode::view:
            // No source is chosen; the picker lists the foodstuff master.
            bind_picker(food_master_alias, PickerSource::none);
            return Action::picker;
    }
    return Action::none;
}

void StockWindowSet::toggle_adjust() {
    if (mode_ == StockMode::print) return;
    adjust_shown = !adjust_shown;
}

// ---- the item picker

std::string StockWindowSet::picker_label() const {
    return mode_ == StockMode::supplies ? K("추가") : K("검색어");
}

bool StockWindowSet::picker_editable() const {
    return mode_ == StockMode::supplies && picker_alias_ == master_alias;
}

void StockWindowSet::bind_picker(std::string_view alias, PickerSource source) {
    change = static_cast<int>(source);
    adjust_shown = false;
    picker_shown = true;
    picker_current = 0;
    picker_rows_.clear();
    // The old binding is dropped before the check below, so when the table is not open the picker
    // appears with no rows and its methods find an empty alias.
    picker_alias_.clear();
    if (!areas().used(alias)) return;
    picker_alias_ = std::string(alias);
    Table& t = areas().get(alias);
    core::use_order(t, alias == cost_list_alias ? "sfdbf22"
                       : alias == master_alias  ? "sfdbf41"
                                                : "sfdbf5");
    // Listing walks the table to its end, so it has to come before the cursor is placed by the
    // seek below.
    list_picker({});
    // Where the cursor starts: the day shown in the cost list, else the
    // name of the list's current item.
    const std::string from = alias == cost_list_alias
                                 ? ymd1
                                 : std::string(xbase::rtrim(current_list_key().substr(
                                       0, std::min<std::size_t>(current_list_key().size(), 20))));
    t.seek_near(from);
    // When nothing lies at or after the start value, the last listed row is taken; in an empty
    // table the cursor stays 0.
    if (!t.eof())
        picker_current = t.recno();
    else if (!picker_rows_.empty())
        picker_current = picker_rows_.back();
}

void StockWindowSet::list_picker(std::string_view filter) {
    picker_rows_.clear();
    if (picker_alias_.empty()) return;
    Table& t = areas().get(picker_alias_);
    for (t.go_top(); !t.eof(); t.skip(1)) {
        // The filter is looked for anywhere in the item key, not only at its beginning. The walk
        // leaves the table's cursor at its end, so callers place it again.
        if (!filter.empty() && stored_key(t).find(filter) == std::string::npos) continue;
        picker_rows_.push_back(t.recno());
    }
}

void StockWindowSet::picker_search(std::string_view text) {
    if (picker_alias_.empty()) return;
    const std::string s(xbase::rtrim(text));
    // "@" alone leaves an empty filter and lists every row. A filtered search puts the cursor on
    // the first match, or on 0 when there is none.
    if (!s.empty() && s[0] == '@') {
        list_picker(std::string_view(s).substr(1));
        picker_current = picker_rows_.empty() ? 0 : picker_rows_.front();
        return;
    }
    list_picker({});
    Table& t = areas().get(picker_alias_);
    t.seek_near(s);
    if (!t.eof())
        picker_current = t.recno();
    else if (!picker_rows_.empty())
        picker_current = picker_rows_.back();
}

void StockWindowSet::picker_add(std::string_view text) {
    if (mode_ != StockMode::supplies || picker_alias_ != master_alias) return;
    Table& master = areas().get(master_alias);
    core::use_order(master, "sfdbf41");
    const std::string s(xbase::rtrim(text));
    bool begins = false;
    if (!s.empty()) {
        master.seek_near(s);
        // seek_near gives the first name at or after the text, so one comparison shows whether any
        // name begins with it. With "rice cake" in the master, "rice" counts as taken and leads to
        // the placeholder, while "ricex" is added under its own name.
        begins = !master.eof() && master.str("foodstuffs").compare(0, s.size(), s) == 0;
    }
    // An empty text begins every name: the placeholder item then.
    const std::string name = (!s.empty() && !begins) ? s : std::string("new");
    const std::string key = xbase::pad_bytes(name, 20);
    // Only the placeholder can exist already: for any other name the check above found no item
    // beginning with it.
    if (name == "new" && master.seek(xbase::pad_bytes(key, key_length))) {
        // the placeholder exists already
    } else {
        master.append_blank();
        put_key(master, key);
        put_text(master, "ssort", "7");
        put_text(master, "psort", "P");
        for (const char* f : {"input", "output", "stock"}) put_num(master, f, 0);
        master.flush();
    }
    core::use_order(master, "sfdbf41");
    master.seek(xbase::pad_bytes(key, key_length));
    // The number is kept before list_picker moves the cursor away from the added or found row.
    const std::uint32_t added = master.recno();
    list_picker({});
    picker_current = added;
}

void StockWindowSet::picker_edit(std::uint32_t recno, int column, std::string_view text) {
    if (!picker_editable() || column < 0 || column > 3) return;
    Table& t = areas().get(picker_alias_);
    if (recno == 0 || recno > t.record_count()) return;
    t.go(recno);
    static const char* const fields[] = {"foodstuffs", "std1", "std2", "unit"};
    put_text(t, fields[column], text);
    t.flush();
    // An edited name can change the row's place in the order, so the rows are collected again;
    // record numbers stay valid.
    list_picker({});
}

std::string StockWindowSet::picker_key(std::uint32_t recno) const {
    if (picker_alias_.empty() || recno == 0) return {};
    Table& t = areas().get(picker_alias_);
    if (recno > t.record_count()) return {};
    t.go(recno);
    return stored_key(t);
}

std::vector<StockWindowSet::Line> StockWindowSet::picker_lines() {
    std::vector<Line> out;
    if (picker_alias_.empty()) return out;
    Table& t = areas().get(picker_alias_);
    const std::uint32_t at = t.recno();
    for (std::uint32_t rec : picker_rows_) {
        t.go(rec);
        Line l;
        l.recno = rec;
        for (const char* f : {"foodstuffs", "std1", "std2", "unit"})
            l.cells.emplace_back(xbase::rtrim(t.str(f)));
        out.push_back(std::move(l));
    }
    // Puts back the cursor taken before the loop, so showing the lines does not move the picker's
    // table.
    t.go(at);
    return out;
}

void StockWindowSet::picker_confirm() {
    // The key is read first because in supplies mode the picker's table is the master itself, and
    // the lookup below may move its cursor.
    const std::string key = picker_key(picker_current);
    if (!key.empty() && !blank_key_name(key)) {
        Table& master = areas().get(master_alias);
        // The supplies master is the picker's own table: its row is the item.
        find_or_add_master(master, key, "5", "P");
        // Class and mark come from the master row and not from the defaults just passed, so an
        // item that already existed keeps its own in the list too.
        const std::string cls = master.str("ssort");
        const std::string mark = master.str("psort");
        Table& list = areas().get(stock_list_table);
        core::use_order(list, stock_list_table);
        list.flush();
        // An item already in the list is only selected, which keeps its figures and prevents a
        // second row; a new one starts with zeros.
        if (!list.seek(xbase::pad_bytes(key, key_length))) {
            list.append_blank();
            put_key(list, key);
            for (const char* f : {"instock", "input", "output", "outstock"}) put_num(list, f, 0);
            put_text(list, "ssort", cls);
            put_text(list, "psort", mark);
            list.flush();
        }
        select_row(list.recno());
    }
    // The picker is closed even when no item was under its cursor.
    change = 0;
    picker_shown = false;
    adjust_shown = mode_ != StockMode::print;
}

// ---- the day moves

void StockWindowSet::day_move(int delta) {
    if (ymd1.size() < 8) return;
    // Must come before the date changes, because the roll takes its day from ymd1. If it raises,
    // the window stays on the old day.
    closing_roll();
    ymd1 = shifted_date(ymd1, delta);
    const int wd = weekday_digit(ymd1);
    core::g().tymd(1) = ymd1;
    // The weekday digit is the second character, so a shorter text is widened first; the first
    // character is left as it was.
    if (ymd8.size() < 2) ymd8.resize(2, ' ');
    ymd8[1] = static_cast<char>('0' + wd);
    title_ = moved_title(title_, ymd1, core::ymdc().lymdc3(wd));
    if (mode_ == StockMode::print)
        show_list(StockKind::food);
    else
        fill_day();
}

}  // namespace planning
