/*
 * Turns one day's plans, costs and meal counts of several work paths into a single sheet with
 * header figures, or restores that state from a saved day. newr3 drives the build: it reads the
 * day's counts once, writes the labels, then takes the paths one by one, adding each path's head
 * counts before its costs. The sheet rows and running totals travel in a Build object, while
 * header figures accumulate in the global pdata cells. When all paths are in, the total and
 * recommended lines close the sheet and it is written out. save and mrep3 exchange the same state
 * with the day's block, and recalculate refreshes the total boxes after an edit.
 */
#include "mealreports/daily_log33.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "basedata/intakes.h"
#include "basedata/nutrition_standard.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/utility.h"
#include "mealreports/report_rules.h"
#include "mealreports/report_tables.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace {

using xbase::K;
using xbase::Table;

constexpr const char* intakes_alias = "sfrep3a";

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }
std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }

core::Value& P(std::size_t r, std::size_t c) { return core::g().pdata(r, c); }
std::string text(std::size_t r, std::size_t c) { return pdata_text(r, c); }
// Reads a cell whether it holds a number or text, so add can accumulate onto either.
double number(std::size_t r, std::size_t c) {
    const core::Value& v = P(r, c);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return xbase::parse_val(core::text_of(v));
}
void add(std::size_t r, std::size_t c, double v) { P(r, c) = number(r, c) + v; }

// Whole won of a figure held in thousands.
double won(double thousands) { return std::floor(thousands * 1000 + 1e-6); }

}  // namespace

// Copies the day's records out of the table, so later steps can go over them repeatedly without
// moving its record pointer. The padding guarantees that fixed positions such as std1[1] and
// std2.substr(1, 4) exist even for short values.
std::vector<CombinedLog::Count> CombinedLog::counts_of(std::string_view day) {
    std::vector<Count> out;
    Table* n = areas().find("sfdbf4a");
    if (!n) return out;
    for (auto rec : core::rows_of_date(*n, "sfdbf4a", day)) {
        n->go(rec);
        out.push_back({padded(n->str("id2"), 5), n->str("ssort"), padded(n->str("std1"), 10),
                       padded(n->str("std2"), 10), padded(n->str("foodstuffs"), 20),
                       n->num("stock")});
    }
    return out;
}

namespace {

// Roles '+' and '#' add persons, '-' and '!' subtract them. A '$' row carries money and must stay
// out of head counts.
bool served_role(char role) { return role == '+' || role == '-' || role == '#' || role == '!'; }
double sign_of(char role) { return role == '-' || role == '!' ? -1 : 1; }

}  // namespace

// Walks lconfig under order "lc" and puts the caller's order and record position back afterwards.
// A blank prefix returns no paths, since it identifies no combined path.
std::vector<LogPath> log_paths(std::string_view combined_code) {
    std::vector<LogPath> out;
    const std::string prefix = padded(combined_code, 5).substr(0, 3);
    Table* lc = areas().find("lconfig");
    if (!lc || xbase::trim(prefix).empty()) return out;
    const std::string device = padded(K("작업경로"), 20);
    const auto at = lc->recno();
    const std::string order = lc->order();
    core::use_order(*lc, "lc");
    std::map<std::string, LogPath> by_code;
    // Marked ("g@") and unmarked records alike: a meal time the login left
    // selected is still one of the combined path's.
    for (const char* id1 : {"g ", "g@"}) {
        for (bool hit = lc->seek(core::lconfig_key(id1, device, prefix));
             hit && !lc->eof() && lc->str("id1") == id1 && lc->str("device") == device &&
             lc->str("id2").starts_with(prefix);
             lc->skip(1)) {
            if (lc->deleted()) continue;
            const std::string code = padded(lc->str("id2"), 5);
            // The "g " pass runs first, so when a code exists both unmarked and marked, the
            // unmarked record's name is kept.
            if (by_code.count(code)) continue;
            const char d = code[3];
            // The fourth byte decides the slot: code "1002 " gives slot 2, while "1004 " gives
            // slot 0.
            by_code[code] = {code, trimmed(lc->str("model")), d >= '1' && d <= '3' ? d - '0' : 0};
        }
    }
    core::use_order(*lc, order);
    lc->go(at);
    for (auto& [code, path] : by_code) out.push_back(std::move(path));
    return out;
}

// ---- Build

struct CombinedLog::Build {
    // Row 0 is the units row; food lines start at row 1. kg and grams leave out counted items, and
    // foods keeps each master record by its full key so paths sharing an item look it up once.
    std::vector<LogRow> rows;
    double kg = 0, grams = 0;
    std::array<double, log_nutrients> nutrients{};
    std::map<std::string, MasterFood> foods;
};

// Has to run before the paths are processed: sfddate52 recognises staff and money rows by the
// labels in pdata row 2, and the units row is read from pdata row 9.
void CombinedLog::sfddate51() { log_header(id2, recommended, fields); }

// man restarts at zero for each path because add_costs, called next, divides by that path's
// persons alone. The pdata cells are added to instead, so they sum over the paths.
void CombinedLog::sfddate52(const LogPath& path) {
    man = 0;
    double money = 0;
    std::vector<const Count*> mine;
    for (const Count& c : counts_cache_) {
        if (c.id2 != path.code) continue;
        mine.push_back(&c);
    }
    auto label = [](std::size_t r, std::size_t c, std::size_t width) {
        return padded(core::text_of(P(r, c)), width);
    };
    for (const Count* c : mine) {
        const char role = c->std1[1];
        if (c->group == "9") {
            // Persons are counted before the digit test, so a row without a category digit still
            // enters man though it gets no grid column.
            if (role == '+' || role == '#') man += c->stock;
            if (role == '-' || role == '!') man -= c->stock;
            const char digit = c->std1[0];
            if (digit < '0' || digit > '9') continue;
            // Digit '0' is column 1 and '9' is column 10.
            const std::size_t col = static_cast<std::size_t>(digit - '0') + 1;
            // Trimmed as a loaded day reads it back.
            if (!xbase::trim(c->std2).empty()) P(4, col) = trimmed(c->std2);
            // Slot 1 lands in row 5 and slot 3 in row 7. A '$' figure is held in thousands, so
            // 12.5 becomes 12500; the other counts lose their fraction.
            if (path.slot >= 1 && path.slot <= 3)
                add(4 + static_cast<std::size_t>(path.slot), col,
                    role == '$' ? won(c->stock) : std::trunc(c->stock));
        } else if (c->group == "B") {
            // Group "B" rows are told apart by text: the first six bytes of std2 against a label
            // cell. A blank label never matches, otherwise a row with blank std2 would be booked
            // under it.
            const std::string six = c->std2.substr(0, 6);
            auto is = [&](std::size_t r, std::size_t col) {
                const std::string l = label(r, col, 6);
                return !xbase::trim(l).empty() && six == l;
            };
            // The total's label is compared over four bytes, starting at the second byte of std2,
            // unlike the six-byte labels.
            const std::string total = label(2, 5, 4);
            if (c->std1.starts_with("9#")) {
                add(3, 1, std::trunc(c->stock));
            } else if (is(2, 2)) {
                add(3, 2, std::trunc(c->stock));
            } else if (is(2, 3)) {
                add(3, 3, std::trunc(c->stock));
            } else if (is(2, 4)) {
                add(3, 4, std::trunc(c->stock));
            } else if (!xbase::trim(total).empty() && c->std2.substr(1, 4) == total) {
                // money holds this path's own total for the per-person figure below, while (3,5)
                // sums all paths.
                money = won(c->stock);
                add(3, 5, money);
            } else if (is(2, 7)) {
                add(3, 7, won(c->stock));
            } else if (is(2, 8)) {
                add(3, 8, won(c->stock));
            }
        }
    }
    // Per-person costs are added, not averaged: 3,000,000 won for 1,000 persons and 2,000,000 for
    // 800 give 3000 + 2500 = 5500. The test prevents a division by zero.
    if (man != 0) add(3, 6, std::trunc(money / man));
}

// Merges one path's costs into the shared rows. It needs man from sfddate52 of the same path, and
// lines made by earlier paths are reused when the name matches.
void CombinedLog::add_costs(Build& b, const LogPath& path) {
    Table* c = areas().find("sfdbf22");
    if (!c) return;
    struct Cost {
        std::string key, fss, ssort;
        double mass;
    };
    std::vector<Cost> costs;
    const std::string day = ymd1;
    for (auto rec : core::rows_of_date(*c, "sfdbf22", day)) {
        c->go(rec);
        if (padded(c->str("id2"), 5) != path.code) continue;
        costs.push_back({c->str("foodstuffs") + c->str("std1") + c->str("std2") + c->str("unit"),
                         padded(c->str("fss"), 20), c->str("ssort"), c->num("mass")});
    }
    const double p = man;
    // Class "1" items are placed before class "5" items within a path; costs of other classes are
    // left out.
    for (const char* pass : {"1", "5"}) {
        for (const Cost& cost : costs) {
            if (cost.ssort != pass) continue;
            // The unit is the last four bytes of the 44-byte key, after 20 + 10 + 10 bytes, so the
            // fields must arrive at full width.
            const std::string unit = trimmed(cost.key.substr(40, 4));
            const bool kg = xbase::ascii_lower(unit) == "kg";
            const std::string short_name = trimmed(cost.fss);
            // The line: a blank one, one of the same short name, or (a
            // counted item) one whose name begins with it.
            std::size_t at = 1;
            for (; at < b.rows.size(); ++at) {
                const LogRow& row = b.rows[at];
                if (row.blank_name()) break;
                if (row.name().substr(0, 20) == cost.fss) break;
                if (!kg && !short_name.empty() && row.name().starts_with(short_name)) break;
            }
            if (at == b.rows.size()) b.rows.emplace_back();
            // The reference is taken only after a possible emplace_back, which may move the rows
            // in memory.
            LogRow& row = b.rows[at];
            if (row.blank_name()) row.set(0, kg ? cost.fss : counted_line_name(short_name, unit));

            auto it = b.foods.find(cost.key);
            if (it == b.foods.end())
                it = b.foods.emplace(cost.key, log_master_food(cost.key, fields, 0)).first;
            const LineFigures line = log_line_figures(it->second, cost.mass, p);
            // The cell is read back from its formatted text and rewritten, whereas b.kg adds the
            // unformatted amount.
            row.set(1, log_figure(row.number(1) + line.amount, 10));
            if (!line.counted) b.kg += line.amount;
            // Without persons there is no per-person share, so only the kg column and its total
            // are filled.
            if (p == 0) continue;
            row.set(2, log_figure(row.number(2) + line.portion, 7));
            if (!line.counted) b.grams += line.portion;
            for (int k = 0; k < log_nutrients; ++k) {
                // Rounding comes before both sums, so the total adds the same values as the lines
                // do.
                const double v = round2(line.nutrients[static_cast<std::size_t>(k)]);
                row.set(3 + k, log_figure(row.number(3 + k) + v, 9));
                b.nutrients[static_cast<std::size_t>(k)] += v;
            }
        }
    }
}

// Sums the paths' weighted mean intakes, unless rows named after path codes exist. Without an
// intake table the line still appears, with zero figures.
void CombinedLog::new27(LogRow& row) {
    auto& g = core::g();
    const std::string standard = basedata::nutrition_standard(id2);
    g.tdir(5) = standard;
    std::array<double, log_nutrients> result{};
    std::error_code ec;
    const bool have = std::filesystem::exists(basedata::intake_path(basedata, standard), ec);
    if (have) {
        Table& in = basedata::open_intakes(basedata, standard, intakes_alias);
        xbase::ClosedOnExit close({intakes_alias});
        auto nutrient = [&](std::size_t k) {
            // A nutrient with no field name, or one the table lacks, counts as zero.
            const std::string& f = fields[k];
            return !f.empty() && in.field_index(f) >= 0 ? in.num(f) : 0.0;
        };
        // Weighted means of each work path's categories.
        for (const Count& yearly : counts_cache_) {
            // Each yearly row triggers one mean for its path; a path without one adds nothing
            // here. With 300 persons at 600 and 100 at 800 the mean is 260000 / 400 = 650, and a
            // second path's 700 brings the result to 1350.
            if (yearly.group != "B" || !yearly.std1.starts_with("9#")) continue;
            std::array<double, log_nutrients> sums{};
            double persons = 0;
            for (const Count& c : counts_cache_) {
                if (c.id2 != yearly.id2 || c.group != "9" || !served_role(c.std1[1])) continue;
                const double s = sign_of(c.std1[1]) * c.stock;
                // Persons count even if their category has no intake row, which lowers the mean.
                persons += s;
                if (in.seek(c.category))
                    for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += s * nutrient(k);
            }
            if (persons != 0)
                for (std::size_t k = 0; k < sums.size(); ++k) result[k] += sums[k] / persons;
        }
        // Rows named after a work path's code replace the means.
        std::set<std::string> seen;
        std::array<double, log_nutrients> named{};
        bool any = false;
        for (const Count& c : counts_cache_) {
            // A path has many count rows but its named row may be added only once.
            if (!seen.insert(c.id2).second) continue;
            if (!in.seek(padded(c.id2, 20))) continue;
            any = true;
            for (std::size_t k = 0; k < named.size(); ++k) named[k] += nutrient(k);
        }
        // One named row is enough to discard all the means, including those of paths that have no
        // named row.
        if (any) result = named;
    }
    row = LogRow{};
    row.set(0, recommended_label());
    row.set(1, ".");
    for (int k = 0; k < log_nutrients; ++k) {
        const int width = k == 0 ? 10 : k == 1 ? 7 : 9;
        row.set(3 + k, log_figure(result[static_cast<std::size_t>(k)], width));
    }
}

// Needs the source tables open already; a missing plan, cost or count table just leaves its part
// empty.
void CombinedLog::newr3() {
    core::check_day_key(ymd1);
    reset_log_pdata(false);
    menu = {};
    Build b;
    counts_cache_ = counts_of(ymd1);
    sfddate51();
    LogRow units;
    units.set(1, "kg");
    units.set(2, "g");
    for (std::size_t k = 0; k < log_nutrients; ++k)
        units.set(3 + static_cast<int>(k), text(9, k + 1));
    b.rows.push_back(units);
    b.rows.emplace_back();
    P(1, 8) = log_date_text(ymd1);

    std::vector<std::pair<std::string, std::string>> dishes;  // id2, dish
    if (Table* plans = areas().find("sfdbf1")) {
        for (auto rec : core::rows_of_date(*plans, "sfdbf1", ymd1)) {
            plans->go(rec);
            dishes.emplace_back(padded(plans->str("id2"), 5), trimmed(plans->str("menu")));
        }
    }
    for (const LogPath& path : log_paths(id2)) {
        // Indexed by slot, so slot 2 names cell (3,9); entry 0 is a filler that the slot test
        // keeps unused.
        const std::size_t label_cell[][2] = {{0, 0}, {2, 10}, {3, 9}, {3, 10}};
        if (path.slot >= 1) P(label_cell[path.slot][0], label_cell[path.slot][1]) = path.name;
        sfddate52(path);
        if (path.slot >= 1) {
            std::string& line = menu[static_cast<std::size_t>(path.slot - 1)];
            for (const auto& [code, dish] : dishes)
                if (code == path.code) line = trimmed(line) + "  " + dish;
        }
        add_costs(b, path);
    }
    while (b.rows.size() < 1 + log_line_rows) b.rows.emplace_back();
    // With up to 38 food lines the total sits at index 39, after the units row; more lines push it
    // down.
    const LogRow total = log_total_row(b.kg, b.grams, b.nutrients);
    b.rows.push_back(total);
    totals = total_boxes(total);
    // The last row is added even when blank, so the total line stays second from the end with the
    // option on or off.
    LogRow last;
    if (recommended) new27(last);
    b.rows.push_back(last);
    P(1, 10) = place_text(id2);
    // The cache must live until new27 has run, because that needs the counts of all paths
    // together.
    counts_cache_.clear();
    write_sheet(b.rows);
    newdata110();
}

// ---- Saved day

std::vector<BlockRow> CombinedLog::block() const {
    return log_header_block({menu.begin(), menu.end()}, man, fields);
}

bool CombinedLog::saved() const { return day_saved(ymd1); }

void CombinedLog::save() { save_block(workdata, id2, ymd1, block()); }

// The emptiness test comes before any member is changed, so a failed load keeps the current day.
bool CombinedLog::mrep3() {
    const std::vector<LogRow> rows = load_block(ymd1);
    if (rows.empty()) return false;
    // load_log_day works on a vector sized like menu; the copy back relies on that size not
    // growing.
    std::vector<std::string> lines(menu.size());
    load_log_day(rows, lines, man, fields, totals);
    std::copy(lines.begin(), lines.end(), menu.begin());
    return true;
}

void CombinedLog::recalculate() {
    // When newcal returns nothing, the previous boxes stay as they are.
    if (auto boxes = newcal()) totals = boxes;
}

}  // namespace mealreports
