/*
 * Keeps the stock ledger in step with the day's cost list. new4 is the core: it rewrites the day's
 * meal-use rows and then sums the day. new42 runs it after carrying stock in and before refilling
 * the stock list; new41 runs it before rolling later dates forward. new4c reads one item from that
 * stock list and adds it when it is absent. The functions keep no state of their own but share the
 * open work areas, so these have to be open before a call.
 */
#include "planning/mealuse.h"

#include <algorithm>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using core::put_key;
using xbase::K;
using xbase::Table;

constexpr std::size_t key_length = 44;

// Every master row the cost sheet adds: there is no supplies mode here.
constexpr char sheet_master_class = '5';

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// The length is tested first, so a code shorter than five bytes counts as a single path.
bool combined(std::string_view code) { return code.size() >= 5 && code[4] == '@'; }

// The rows of one date in a table whose order begins with the date key.
template <class Visit>
void each_of_date(Table& t, std::string_view tag, std::string_view date, Visit visit) {
    // The walk goes on from whatever row the visitor leaves current, so a visitor must neither
    // move the table nor change its order key. The callers here only read and put off their writes
    // until the walk is over.
    core::use_order(t, tag);
    t.seek_near(date);
    for (; !t.eof() && core::day_key(t) == date; t.skip(1)) visit(t);
}

// The day's meal use of this work path into the ledger: one meal-use row
// per day-cost row, the path's own rows reused in stored order.
void post(Table& ledger, const MealUseSheet& sheet) {
    struct Slot {
        std::uint32_t rec;
        bool mine;  // a meal-use row of this work path
        bool half;  // a row an append cut short
    };
    const std::string mine = path_part(sheet.id2);
    // Comes before the record numbers are gathered, so that the slots describe the rows that
    // remain.
    core::drop_blank_rows(ledger, ledger_alias, sheet.ymd1);
    std::vector<Slot> day;
    each_of_date(ledger, ledger_alias, sheet.ymd1, [&](Table& l) {
        const std::string smemo = l.str("smemo");
        const bool use = row_kind(smemo) == RowKind::meal_use;
        // A row an append cut short (no item, no kind or no code yet) is
        // taken as this path's: the posting rewrites or deletes it.
        const bool half =
            xbase::trim(l.str("foodstuffs")).empty() && (xbase::trim(smemo).empty() || use);
        day.push_back({l.recno(), (use && path_part(l.str("id2")) == mine) || half, half});
    });
    struct Use {
        std::string key;
        double mass;
    };
    // Cost rows are not merged: two rows of one item stay two uses and give two ledger rows.
    std::vector<Use> uses;
    each_of_date(areas().get("sfdbf22"), "sfdbf22", sheet.ymd1, [&](Table& t) {
        uses.push_back({stored_key(t), t.num("mass")});
    });

    // `next` moves forward only, so no slot is used twice. With own rows at records 12 and 15 and
    // three uses, the first two uses go to 12 and 15 and the third is appended; with one use, 12
    // is rewritten and 15 is left for the deletion below.
    std::size_t next = 0;
    for (const Use& u : uses) {
        while (next < day.size() && !day[next].mine) ++next;
        const bool reused = next < day.size();
        if (reused)
            ledger.go(day[next].rec);
        else
            ledger.append_blank();
        // A whole row of this path already carries its date, kind and code, so only its key and
        // output change below. A new or half row may lack them and gets the full set.
        if (!reused || day[next].half) {
            put_day_key(ledger, sheet.ymd1);
            core::put_text(ledger, "smemo", K("급식"));
            core::put_text(ledger, "id2", sheet.id2);
            core::put_num(ledger, "input", 0.0);
            core::put_num(ledger, "stock", 0.0);
        }
        if (reused) ++next;
        put_key(ledger, u.key);
        core::put_num(ledger, "output", u.mass);
    }
    // Reached with slots left only when there were fewer uses than own rows. Slots of other kinds
    // or paths are stepped over.
    for (; next < day.size(); ++next) {
        if (!day[next].mine) continue;
        ledger.go(day[next].rec);
        ledger.remove();
    }
}

}  // namespace

RollMode roll_mode(std::string_view tymd2) {
    const std::string_view mode = xbase::trim(tymd2);
    if (mode == "beforedate") return RollMode::beforedate;
    if (mode == "nextdate") return RollMode::nextdate;
    if (mode == "inoutput") return RollMode::inoutput;
    return RollMode::full;
}

RollMode current_roll_mode() { return roll_mode(core::text_of(core::g().tymd(2))); }

std::string cost_ledger_folder(const MealUseSheet& sheet) {
    return ledger_folder(path_part(sheet.id2), sheet.workdata);
}

void new4(const MealUseSheet& sheet) {
    core::check_day_key(sheet.ymd1);
    Table& ledger = areas().get(ledger_alias);
    if (!combined(sheet.id2)) post(ledger, sheet);
    sum_day(ledger, areas().get(summary_table), sheet.ymd1);
}

void new42(const MealUseSheet& sheet) {
    // Checked here as well as in new4, because the carry below already writes with this date.
    core::check_day_key(sheet.ymd1);
    Table& ledger = areas().get(ledger_alias);
    Table& master = areas().get(master_alias);
    Table& summary = areas().get(summary_table);
    // Has to precede new4: the carry is for a date without ledger rows, and the posting would
    // create some.
    carry_forward(ledger, master, areas().get(staging_table), sheet.ymd1, sheet.id2);
    new4(sheet);
    if (summary.record_count() == 0) {
        // One empty line for the list, as the stock window shows it.
        summary.append_blank();
        put_day_key(summary, sheet.ymd1);
        summary.flush();
    }
    Table& list = areas().get(stock_list_table);
    list.zap();
    fill_stock_list(summary, master, list, sheet_master_class);
}

StockFigures new4c(const MealUseSheet&, std::string_view key) {
    StockFigures f;
    const bool blank = blank_key_name(key);
    if (!blank) {
        Table& list = areas().get(stock_list_table);
        core::use_order(list, stock_list_table);
        // The padded form serves the seek, the master and the new list row alike, so a later call
        // with the same key finds the row added here.
        const std::string k = xbase::pad_bytes(key, key_length);
        if (!list.seek(k)) {
            Table& master = areas().get(master_alias);
            ensure_master(master, k, sheet_master_class);
            const std::string cls = master.str("ssort");
            const std::string mark = master.str("psort");
            list.append_blank();
            put_key(list, k);
            for (const char* field : {"instock", "input", "output", "outstock"})
                core::put_num(list, field, 0.0);
            core::put_text(list, "ssort", cls);
            core::put_text(list, "psort", mark);
            list.flush();
        }
        // Both ways lead here with the wanted row current: the seek found it, or the append just
        // made it.
        f.instock = list.num("instock");
        f.input = list.num("input");
        f.output = list.num("output");
        f.outstock = list.num("outstock");
    }
    f.text4 = figure_text(f.instock, 15);
    f.text5 = figure_text(f.input, 12);
    f.text6 = figure_text(f.output, 12);
    f.text7 = figure_text(f.outstock, 15);
    return f;
}

void new41(const MealUseSheet& sheet, RollMode mode) {
    Table& staging = areas().get(staging_table);
    // Emptied in every mode, also in those that return after the posting.
    staging.zap();
    new4(sheet);
    if (mode == RollMode::beforedate || mode == RollMode::inoutput) return;
    Table& summary = areas().get(summary_table);
    RollOptions o;
    // The roll starts from the day summary that new4 has just rebuilt, so it cannot run before the
    // posting.
    o.running = &summary;
    o.date = sheet.ymd1;
    o.carried_code = std::nullopt;  // rewritten carried rows keep their codes
    o.stop = mode == RollMode::nextdate ? RollStop::after_first_later : RollStop::through_end;
    o.master_class = sheet_master_class;
    o.staging = &staging;
    roll_forward(areas().get(ledger_alias), areas().get(master_alias), o);
}

bool new4a(const MealUseSheet& sheet) {
    // Tested before anything is written, so a refusal leaves the hand-off values and an open
    // screen as they were.
    if (!core::screen_registered(core::screen::lbase51)) return false;
    auto& g = core::g();
    g.tymd(1) = sheet.ymd1;
    g.tdir(1) = sheet.basedata;
    g.tdir(2) = sheet.workdata;
    g.tdata(7) = sheet.id2;
    // Drops the caption's own eight-byte screen word and keeps the rest, "--" and context, to
    // follow the new word. A caption of eight bytes or fewer gives an empty tail.
    const std::string tail = sheet.caption.size() > 8 ? sheet.caption.substr(8) : std::string();
    // The sheet never has two head-count screens open.
    if (core::olist_state("lb51") == 1) core::close_open_screen("lb51");
    core::olist_mark("lb51", 1);
    core::open_screen(core::screen::lbase51, {1.0, K("급식인원") + tail});
    return true;
}

}  // namespace planning
