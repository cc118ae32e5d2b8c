/*
 * Builds the meal log sheet of one work path and day, and saves it, reloads it or recalculates it.
 * A build fills the pdata cells with labels and head counts, obtains an ordered foodstuff list
 * from the cost sheet or from the day's own tables, turns each entry into a per-person line
 * through the food master, and writes all rows at once. The header step must come first, because
 * the nutrient fields and labels it loads decide which columns are filled and which count records
 * are recognised. The head count must precede the lines, as it is their divisor. Saving and
 * loading hand the work to the shared block routines.
 */
#include "mealreports/daily_log3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "basedata/intakes.h"
#include "basedata/mealcount.h"
#include "basedata/nutrition_standard.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "mealreports/report_rules.h"
#include "mealreports/report_tables.h"
#include "planning/worklist.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

constexpr const char* intakes_alias = "sfrep3a";
// The bytes of foodstuffs, std1, std2 and unit joined; the unit is the last four, from offset 40,
// which the build relies on when it names a counted line.
constexpr std::size_t key_length = 44;

Table& t(std::string_view alias) { return areas().get(alias); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }
std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }

core::Value& P(std::size_t r, std::size_t c) { return core::g().pdata(r, c); }

// A cell that holds text or nothing counts as 0.
double pnum(std::size_t r, std::size_t c) {
    const core::Value& v = P(r, c);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}

// The whole part of a count, and of a count held in thousands.
double whole(double v) { return std::trunc(v); }
// The small nudge away from zero keeps a product that lands just under a whole number from losing
// one: 1.005 * 1000 comes out as 1004.9999..., and truncates to 1005 only with the nudge.
double whole_thousands(double v) { return std::trunc(v * 1000 + (v < 0 ? -1e-6 : 1e-6)); }

// Writes a figure into cell i of the row; the value as written, which the
// totals add (a starred figure adds its value rounded to two decimals).
double put_figure(LogRow& row, int i, double value, int width) {
    const std::string text = str_figure(value, width);
    row.set(i, text);
    return text.find('*') == std::string::npos ? xbase::parse_val(text) : round2(value);
}

// Joins the fields as stored, padding included, so that keys compare byte for byte and the unit
// keeps its offset. Trimming a part would break both.
std::string key_of(const Table& r) {
    return r.str("foodstuffs") + r.str("std1") + r.str("std2") + r.str("unit");
}

// A list or totals row as the cost sheet's lists hold it.
struct Item {
    ListEntry e;
    double price = 0;
    std::string order;  // the display-order number, five places
};

// The row is appended before the blank test, so an entry with neither key nor name still yields
// one blank record. Callers use that to keep an empty list at one row.
void append_entry(Table& to, const Item& it) {
    to.append_blank();
    if (xbase::trim(it.e.key).empty() && xbase::trim(it.e.fss).empty()) return;
    core::put_key(to, it.e.key);
    core::put_text(to, "fss", it.e.fss);
    core::put_num(to, "mass", it.e.mass);
    core::put_num(to, "price", it.price);
    // The unit price is derived, with 0 for a zero quantity to avoid the division: a price of 4500
    // for 3 units gives 1500.
    core::put_num(to, "uprice", it.e.mass != 0 ? it.price / it.e.mass : 0);
    core::put_text(to, "ssort", it.e.ssort);
}

void fill_list(const std::vector<Item>& items) {
    Table& list = t(log_list_alias);
    list.zap();
    int no = 0;
    for (const Item& it : items) {
        append_entry(list, it);
        // Numbering starts at 1 and follows the order of the vector; the blank placeholder row is
        // numbered too.
        core::put_text(list, "no", planning::position_text(++no));
    }
    list.flush();
}

// The log's own lists take the cost sheet's layouts but no index: they are
// written in their order and read in record order, and emptying an indexed
// table would rebuild its tags at every build.
void open_own_list(const fs::path& tempx, const char* alias, const char* like) {
    if (areas().used(alias)) return;
    std::error_code ec;
    if (!fs::exists(tempx / (std::string(alias) + ".dbf"), ec))
        datastore::make_template(tempx, alias,
                                 datastore::table_def(datastore::Folder::tempx, like).fields);
    areas().use(tempx, alias, alias, xbase::OpenMode::exclusive);
}

}  // namespace

// ---- Tables

void open_daily_log_tables(const DailyLog& log) {
    open_log_tables();
    const fs::path tempx = platform::host_path("tempx\\");
    open_own_list(tempx, log_totals_alias, "sfdbf23");
    open_own_list(tempx, log_list_alias, "sfdbf24");
    const fs::path work = platform::host_path(log.workdata);
    const fs::path base = platform::host_path(log.basedata);
    std::error_code ec;
    // A table already open is left as it is, and one whose file does not exist is skipped without
    // an error. That is why the build steps look tables up with find and test for null.
    auto shared = [&](const fs::path& folder, const char* name) {
        if (areas().used(name) || !fs::exists(folder / (std::string(name) + ".dbf"), ec)) return;
        areas().use(folder, name, name, xbase::OpenMode::shared, name);
    };
    for (const char* name : {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4a", "sfdbf4a1"})
        shared(work, name);
    for (const char* name : {"sfdbf5", "sfdbf5s"}) shared(base, name);
}

// Closes the exclusively opened scratch tables and lists. The shared work and base tables stay
// open for whoever else uses them.
void close_daily_log_tables() {
    close_log_tables();
    areas().close(log_totals_alias);
    areas().close(log_list_alias);
}

// ---- Header

void DailyLog::labels51() { log_header(id2, recommended, fields); }

// Takes the nutrient units from pdata row 9, so labels51 must have filled that row beforehand.
LogRow DailyLog::units_row() const {
    LogRow units;
    units.set(1, "kg");
    units.set(2, "g");
    for (std::size_t k = 0; k < log_nutrients; ++k)
        units.set(3 + static_cast<int>(k), core::text_of(core::g().pdata(9, k + 1)));
    return units;
}

// Refreshes the header and the units row without a rebuild: the lines below row 1 stay, and an
// empty sheet receives the units row alone.
void DailyLog::sfddate51() {
    labels51();
    if (log_sheet_rows() == 0)
        write_sheet({units_row()});
    else
        put_sheet_row(1, units_row());
}

// Spreads the day's count records over pdata rows 3 to 7 and derives man, the persons fed. Group
// "B" records are recognised by the labels in row 2, so labels51 has to run first.
void DailyLog::sfddate52() {
    man = 0;
    Table* counts = areas().find("sfdbf4a");
    if (!counts) return;
    // Runs before the rows of the day are collected, so that records it appends are counted in the
    // same pass.
    if (Table* templ = areas().find("sfdbf4a1"))
        if (basedata::append_bare_day(*counts, *templ, ymd1)) counts->flush();
    // A label fits a row when the row's std2 holds it in the label's bytes.
    auto fits = [](const std::string& std2, std::size_t r, std::size_t c, std::size_t from,
                   std::size_t n) {
        // A blank label fits nothing; otherwise every record with a blank std2 would match an
        // unused label.
        const std::string label = log_bytes(core::text_of(P(r, c)), 0, n);
        return !xbase::trim(label).empty() && log_bytes(std2, from, n) == label;
    };
    for (std::uint32_t rec : core::rows_of_date(*counts, "sfdbf4a", ymd1)) {
        counts->go(rec);
        const std::string std1 = padded(counts->str("std1"), 2);
        const std::string std2 = counts->str("std2");
        const std::string group = trimmed(counts->str("ssort"));
        const double count = counts->num("stock");
        const char role = std1[1];
        // The first byte of std1 is a digit counted from 0 and the second is the role: "0+" goes
        // to column 1, "3$" to column 4 with its count multiplied by 1000.
        const std::size_t col = static_cast<std::size_t>(xbase::parse_val(std1.substr(0, 1))) + 1;
        const double value = role == '$' ? whole_thousands(count) : whole(count);
        if (group == "8") {
            P(5, col) = value;
        } else if (group == "9") {
            P(4, col) = std2;
            P(6, col) = value;
            // Persons are a signed sum of the counts as stored, not of the truncated cell values.
            // Counts of 120 and 30 under '+' and 10 under '-' give 140.
            if (role == '+' || role == '#') man += count;
            if (role == '-' || role == '!') man -= count;
        } else if (group == "A") {
            P(7, col) = value;
        } else if (group == "B") {
            if (fits(std2, 2, 1, 0, 10))
                P(3, 1) = whole(count);
            else if (fits(std2, 2, 2, 0, 6))
                P(3, 2) = whole(count);
            else if (fits(std2, 2, 3, 0, 6))
                P(3, 3) = whole(count);
            else if (fits(std2, 2, 4, 0, 6))
                P(3, 4) = whole(count);
            else if (fits(std2, 2, 5, 1, 4))
                P(3, 5) = whole_thousands(count);
            else if (fits(std2, 2, 7, 0, 6))
                P(3, 7) = whole_thousands(count);
            else if (fits(std2, 2, 8, 0, 6))
                P(3, 8) = whole_thousands(count);
        }
    }
    // Has to wait for the loop's end, since both the amount in (3,5) and man may come from any
    // record. With 350000 and 140 persons the cell becomes 2500; without persons it is 0.
    P(3, 6) = man != 0 ? whole(pnum(3, 5) / man) : 0.0;
}

// ---- Line list

std::vector<ListEntry> DailyLog::list_of(std::string_view alias) {
    Table& list = t(alias);
    // Puts the table back where it stood, as the list may be the cost sheet's own and still in use
    // there.
    xbase::KeepPlace keep(list);
    const auto tags = list.tags();
    // The cost sheet's list is read by its tag; the log's own list has no index and is read in
    // record order, which is the order it was written in.
    const bool tagged = std::find(tags.begin(), tags.end(), "sfdbf24") != tags.end();
    core::use_order(list, tagged ? "sfdbf24" : "");
    std::vector<ListEntry> out;
    for (list.go_top(); !list.eof(); list.skip(1))
        out.push_back({key_of(list), list.str("fss"), list.num("mass"), list.str("ssort")});
    return out;
}

// The cost sheet's list is taken as it stands only when the log was entered from there, for the
// same day, and that list is still open. Otherwise the list is made from the day's tables.
bool DailyLog::takes_cost_sheet_list() const {
    return entry == cost_sheet_entry && ymd1 == cost_sheet_day &&
           areas().used(planning::worklist_alias);
}

// Merges the day's cost records into one entry per key, adding quantities and prices, then writes
// the totals table and the ordered line list. Name and ssort come from the first record of a key.
void DailyLog::new231() {
    std::vector<Item> totals;  // in order of first appearance
    std::map<std::string, std::size_t> index;
    if (Table* costs = areas().find("sfdbf22")) {
        for (std::uint32_t rec : core::rows_of_date(*costs, "sfdbf22", ymd1)) {
            costs->go(rec);
            const std::string k = key_of(*costs);
            // The map gives a key's position in the vector, so the vector keeps the order of first
            // appearance while repeats are still found quickly.
            auto [it, added] = index.emplace(k, totals.size());
            if (added) {
                totals.push_back({{k, costs->str("fss"), costs->num("mass"), costs->str("ssort")},
                                  costs->num("price"),
                                  {}});
                continue;
            }
            Item& total = totals[it->second];
            total.e.mass += costs->num("mass");
            total.price += costs->num("price");
        }
    }
    if (list_order == by_display) {
        for (Item& total : totals) {
            char buf[16];
            // Right-aligned in five places so that comparing the texts sorts as numbers: "   12"
            // comes before "  105", whereas "12" would follow "105".
            std::snprintf(buf, sizeof buf, "%5d", planning::display_number(total.e.key));
            total.order = buf;
        }
    }
    // A day without cost records still gets one blank row in both tables; the build later skips it
    // for its blank name.
    if (totals.empty()) totals.emplace_back();
    Table& t23 = t(log_totals_alias);
    // Written before the sorting below, so this table keeps the order of first appearance whatever
    // list order is chosen.
    t23.zap();
    for (const Item& total : totals) {
        append_entry(t23, total);
        core::put_text(t23, "id2", total.order);
    }
    t23.flush();

    if (list_order == by_name)
        std::stable_sort(totals.begin(), totals.end(),
                         [](const Item& a, const Item& b) { return a.e.key < b.e.key; });
    else if (list_order == by_display)
        std::stable_sort(totals.begin(), totals.end(),
                         [](const Item& a, const Item& b) { return a.order < b.order; });
    // Entries with ssort "1" move to the front. Being stable and run after the sort, this keeps
    // the chosen order within both parts.
    std::stable_partition(totals.begin(), totals.end(),
                          [](const Item& it) { return it.e.ssort == "1"; });
    fill_list(totals);
}

// Lists each planned dish as a heading row followed by its ingredients. Nothing is merged, so a
// foodstuff used in two dishes appears under both.
void DailyLog::new232() {
    Table* plans = areas().find("sfdbf1");
    Table* lines = areas().find("sfdbf2");
    Table* master = areas().find("sfdbf5");
    struct Line {
        std::string menu;
        Item item;
    };
    // The ingredient lines are read once and then matched against every dish, which spares a table
    // pass per dish.
    std::vector<Line> day;
    if (lines) {
        for (std::uint32_t rec : core::rows_of_date(*lines, "sfdbf2", ymd1)) {
            lines->go(rec);
            day.push_back({lines->str("menu"),
                           {{key_of(*lines), {}, lines->num("mass"), lines->str("ssort")},
                            lines->num("price"),
                            {}}});
        }
    }
    // Remembers names already looked up, including misses: a key the master lacks keeps an empty
    // name, and the build drops such a line.
    std::map<std::string, std::string> short_names;
    auto short_name = [&](const std::string& k) -> const std::string& {
        auto [it, added] = short_names.emplace(k, std::string());
        if (added && master) {
            core::use_order(*master, "sfdbf5");
            if (master->seek(padded(k, key_length))) it->second = master->str("fss");
        }
        return it->second;
    };
    std::vector<Item> rows;
    if (plans) {
        const std::string servings = padded(K("인분"), 4);
        for (std::uint32_t rec : core::rows_of_date(*plans, "sfdbf1", ymd1)) {
            plans->go(rec);
            const std::string dish = plans->str("menu");
            // The heading gets a made-up key of 20 bytes of dish, 20 blanks and a 4-byte unit,
            // matching the 44-byte layout. The "m" in ssort is what the build tests to print the
            // name without figures.
            rows.push_back(
                {{padded(dish, 20) + std::string(20, ' ') + servings, dish, plans->num("man"), "m"},
                 0,
                 {}});
            for (Line& line : day) {
                if (line.menu != dish) continue;
                Item it = line.item;
                it.e.fss = short_name(it.e.key);
                rows.push_back(std::move(it));
            }
        }
    }
    if (rows.empty()) rows.emplace_back();
    // This order has no per-foodstuff totals, so those left by an earlier build are cleared.
    t(log_totals_alias).zap();
    fill_list(rows);
}

void DailyLog::mk24() {
    if (list_order == by_dish)
        new232();
    else
        new231();
}

// ---- Recommended line

void DailyLog::new27(LogRow& row) const {
    const std::string standard = basedata::nutrition_standard(id2);
    std::array<double, log_nutrients> result{};
    {
        // A table that cannot be opened is reported by the open.
        Table& in = basedata::open_intakes(basedata, standard, intakes_alias);
        // The intake table is closed on every way out of the block, including an exception.
        xbase::ClosedOnExit close({intakes_alias});
        auto nutrient = [&](std::size_t k) {
            const std::string& f = fields[k];
            return !f.empty() && in.field_index(f) >= 0 ? in.num(f) : 0.0;
        };
        // The seek alone is not enough: the found record must also hold the same 20 bytes.
        auto exact = [&](std::string_view name) {
            const std::string k = padded(name, 20);
            return in.seek(k) && in.str("foodstuffs") == k;
        };
        // A record for the path itself is used directly. Failing that, the intakes of the day's
        // groups are averaged, weighted by head count: 100 persons at 2000 and 50 at 1700 give
        // 285000 / 150 = 1900.
        if (exact(id2)) {
            for (std::size_t k = 0; k < result.size(); ++k) result[k] = nutrient(k);
        } else if (Table* counts = areas().find("sfdbf4a")) {
            double divisor = 0;
            for (std::uint32_t rec : core::rows_of_date(*counts, "sfdbf4a", ymd1)) {
                counts->go(rec);
                if (trimmed(counts->str("ssort")) != "9") continue;
                const char role = padded(counts->str("std1"), 2)[1];
                if (role != '+' && role != '-' && role != '#' && role != '!') continue;
                // Signs follow the same roles as man in sfddate52, so subtracted groups also lower
                // the average's weight. Change both places together.
                const double c = (role == '-' || role == '!' ? -1 : 1) * counts->num("stock");
                divisor += c;
                if (exact(counts->str("foodstuffs")))
                    for (std::size_t k = 0; k < result.size(); ++k) result[k] += c * nutrient(k);
            }
            if (divisor != 0)
                for (double& v : result) v /= divisor;
        }
    }
    row = LogRow{};
    row.set(0, recommended_label());
    row.set(1, ".");
    for (std::size_t k = 0; k < log_nutrients; ++k)
        if (!fields[k].empty()) row.set(3 + static_cast<int>(k), str_figure(result[k], 9));
}

// ---- Build

void DailyLog::newr3() {
    // Checked before anything is cleared, so a bad day key leaves the present sheet and header
    // untouched.
    core::check_day_key(ymd1);
    // Row 4 (the slot labels) starts empty as every other text row.
    reset_log_pdata(true);
    // The old rows go at once and the new ones are written only at the end; a build that is
    // interrupted leaves an empty sheet, not a mixture of two days.
    write_sheet({});
    totals.reset();
    labels51();
    std::vector<LogRow> rows{units_row()};
    sfddate52();
    P(1, 8) = log_date_text(ymd1);

    std::string dishes;
    if (Table* plans = areas().find("sfdbf1")) {
        for (std::uint32_t rec : core::rows_of_date(*plans, "sfdbf1", ymd1)) {
            plans->go(rec);
            dishes = trimmed(dishes) + "  " + trimmed(plans->str("menu"));
        }
    }
    P(1, 7) = dishes;

    std::vector<ListEntry> list;
    if (takes_cost_sheet_list()) {
        list = list_of(planning::worklist_alias);
    } else {
        mk24();
        list = list_of(log_list_alias);
    }

    const double p = man;
    double kg = 0, grams = 0;
    std::array<double, log_nutrients> sums{};
    // The dish order can repeat a foodstuff, so each key is looked up in the master once per
    // build.
    std::map<std::string, MasterFood> foods;
    const MasterLookup lookup(fields);
    for (const ListEntry& e : list) {
        if (xbase::trim(e.fss).empty()) continue;
        LogRow row;
        row.set(0, e.fss);
        if (trimmed(e.ssort) == "m") {
            rows.push_back(row);
            continue;
        }
        const std::string k = padded(e.key, key_length);
        auto it = foods.find(k);
        // With the fallback 0, a unit for which no kg factor can be found stays without one and
        // the line is treated as counted in pieces.
        if (it == foods.end()) it = foods.emplace(k, lookup(k, 0)).first;
        const LineFigures line = log_line_figures(it->second, e.mass, p);
        if (line.counted) row.set(0, counted_line_name(e.fss, k.substr(40, 4)));
        const double amount = put_figure(row, 1, line.amount, 10);
        // Totals add the figures as written, not the exact values, so the printed column adds up.
        // Pieces are left out because they cannot be added to kilograms.
        if (!line.counted) kg += amount;
        // Without persons the portion and nutrient cells stay blank, as there is nothing to divide
        // by. Nutrients of counted lines do enter the sums, unlike their amounts.
        if (p != 0) {
            const double portion = put_figure(row, 2, line.portion, 7);
            if (!line.counted) grams += portion;
            for (std::size_t n = 0; n < log_nutrients; ++n)
                if (!fields[n].empty())
                    sums[n] += put_figure(row, 3 + static_cast<int>(n), line.nutrients[n], 9);
        }
        rows.push_back(std::move(row));
    }
    while (rows.size() < 1 + log_sheet_lines) rows.emplace_back();
    // The total follows the padding, so a short list still puts it on a fixed row; a longer list
    // pushes it down and is not cut.
    LogRow total = log_total_row(kg, grams, sums, FigureStyle::str);
    // A column without a nutrient field would otherwise show a sum of zero.
    for (std::size_t n = 0; n < log_nutrients; ++n)
        if (fields[n].empty()) total.set(3 + static_cast<int>(n), "");
    rows.push_back(total);
    totals = total_boxes(total);
    // The last row is appended even when the recommended line is off, so the number of rows does
    // not depend on the switch.
    LogRow last;
    if (recommended) new27(last);
    rows.push_back(last);
    P(1, 10) = place_text(id2);
    write_sheet(rows);
    // Comes after write_sheet because it also puts units into the sheet's first row, which must
    // exist by then.
    newdata110();
}

void DailyLog::recalculate() {
    // On a sheet without a total line the earlier boxes are kept.
    if (auto boxes = newcal(LogKind::single)) totals = boxes;
}

// ---- Saved day

std::vector<BlockRow> DailyLog::block() const {
    // All dishes travel as one line here, the text the build left in (1,7); mrep3 therefore reads
    // back exactly one.
    return log_header_block({pdata_text(1, 7)}, man, fields);
}

void DailyLog::save() { save_block(workdata, id2, ymd1, block()); }

bool DailyLog::saved() const { return day_saved(ymd1); }

// Returns false for a day with no saved rows before changing anything, so the caller still has its
// current sheet and header.
bool DailyLog::mrep3() {
    const std::vector<LogRow> rows = load_block(ymd1);
    if (rows.empty()) return false;
    std::vector<std::string> lines(1);
    load_log_day(rows, lines, man, fields, totals);
    // The line was stored in pieces padded to ten bytes; the trailing blanks are removed before it
    // is shown again.
    P(1, 7) = std::string(xbase::rtrim(lines[0]));
    return true;
}

}  // namespace mealreports
