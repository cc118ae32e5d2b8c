/*
 * Composes a week's menu and budget sheet of seven text columns from the dish, cost and head-count
 * tables. newr2 first fills a draft in memory, for one work path or for several sub-paths merged
 * together, then rewrites the sheet table from it and refreshes the headings. While the draft is
 * being built, cell and set_cell work on it instead of the table, and each day's rows and kilogram
 * factors are cached. save and mrep2 copy the sheet to and from the saved table under the date in
 * ymd[1], so the dates in ymd must be set before any of this runs.
 */
#include "mealreports/weekplan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/utility.h"
#include "mealreports/report_rules.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace {

using xbase::K;
using xbase::Table;

Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// STR(value, width, decimals): rounded, right-aligned, asterisks when too wide.
std::string str_n(double value, int width, int decimals) {
    // For example 3.456 at width 8 with 2 decimals gives "    3.46", while 12345678 at width 6
    // gives six asterisks.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    std::string s(buf);
    if (static_cast<int>(s.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return s;
}

std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Both codes are padded to five bytes, so trailing blanks lost on one side don't matter.
bool same_code(std::string_view a, std::string_view b) { return padded(a, 5) == padded(b, 5); }

// The fields join at their stored widths; kg_factor expects the unit at byte 40 of this key.
std::string line_key(const Table& c) {
    return c.str("foodstuffs") + c.str("std1") + c.str("std2") + c.str("unit");
}

}  // namespace

// ---- Texts and cells

std::vector<int> meal_days(int days) {
    // The numbers are sheet columns and also indexes into ymd. A count other than 6 or 7 is
    // treated as five days, columns 2 to 6.
    if (days == 7) return {1, 2, 3, 4, 5, 6, 7};
    if (days == 6) return {2, 3, 4, 5, 6, 7};
    return {2, 3, 4, 5, 6};
}

int line_width(int days) { return days == 7 ? 24 : days == 6 ? 28 : 34; }

std::string comma_figure(double value, int width) {
    // Groups the digits from the right: 1234567 at width 11 becomes "  1,234,567". A value that
    // rounds to zero comes out as blanks, and a figure wider than the field is returned whole, not
    // cut.
    const long long n = std::llround(value);
    std::string out;
    if (n != 0) {
        std::string digits = std::to_string(n < 0 ? -n : n);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
            out += digits[i];
        }
        if (n < 0) out = "-" + out;
    }
    if (static_cast<int>(out.size()) >= width) return out;
    return std::string(static_cast<std::size_t>(width) - out.size(), ' ') + out;
}

// The offsets are a contract with merge_foods, which parses them back: name at 0 to 14, kilograms
// at 15 to 22, price per kilogram at 23 to 28, money at 29 to 37.
std::string food_cell(std::string_view fss, double kg, double per_kg, double price) {
    return padded(xbase::cut_bytes(fss, 15), 15) + str_n(kg, 8, 2) + str_n(per_kg, 6, 0) +
           str_n(price, 9, 0);
}

std::string fill_blanks(std::string_view cell) {
    std::string out = padded(cell, cell_width);
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

// Underscores that belonged to the text itself turn into blanks as well, so this isn't an exact
// inverse of fill_blanks.
std::string unfill(std::string_view cell) {
    std::string out(cell);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::vector<std::string> dish_lines(const std::vector<std::string>& dishes, int width) {
    std::vector<std::string> out;
    std::string pending;
    const std::size_t w = static_cast<std::size_t>(width);
    for (const std::string& name : dishes) {
        // The 2 stands for the two blanks between names. At width 24, names of 10, 10 and 6 bytes
        // give 0+10+2 and 12+10+2, which fit, then 22+6+2 = 30, which doesn't: the first line
        // holds two names and the third name starts the next.
        if (pending.size() + name.size() + 2 <= w) {
            pending = trimmed(pending) + "  " + name;
            continue;
        }
        out.push_back(trimmed(pending));
        if (out.size() == 4) return out;  // row 5 written: the rest is dropped
        pending = name;
    }
    if (!dishes.empty()) out.push_back(pending);
    return out;
}

std::vector<std::string> meal_time_lines(const std::vector<std::string>& dishes, int width) {
    std::vector<std::string> out;
    if (dishes.empty()) return out;
    // The asterisk marks where a meal's dishes begin; a continuation line gets two blanks instead.
    // At most two lines come back, matching the two rows build_combined gives each sub-path, and
    // dishes beyond them are dropped.
    std::string pending = "*";
    const std::size_t w = static_cast<std::size_t>(width);
    bool first = true;
    for (const std::string& name : dishes) {
        if (pending.size() + name.size() + 1 <= w) {
            pending += (first ? "" : " ") + name;
            first = false;
            continue;
        }
        first = false;
        out.push_back(trimmed(pending));
        if (out.size() == 2) return out;
        pending = "  " + name;
    }
    out.push_back(pending);
    return out;
}

// Finds how many kilograms one unit of the food weighs. A unit starting with "kg", in either case,
// is 1; otherwise the master row's mass is used, and failing that the unit's calories divided by
// those of the same food's kg row. With 150 and 3000 calories the factor is 0.05. Zero means the
// weight isn't known, and callers must test for it before dividing.
double kg_factor(std::string_view key) {
    const std::string k = padded(key, 44);
    if (xbase::ascii_lower(trimmed(k.substr(40, 4))).starts_with("kg")) return 1;
    Table* master = xbase::WorkAreas::global().find("sfdbf5");
    if (!master) return 0;
    core::use_order(*master, "sfdbf5");
    if (!master->seek(k)) return 0;
    const double mass = master->num("mass");
    if (mass != 0) return mass;
    // The next seek moves the table to the kg row, so this position is needed to store the factor
    // in the unit's own row.
    const auto unit_row = master->recno();
    const double calorie = master->num("calorie");
    if (!master->seek(k.substr(0, 40) + padded("kg", 4))) return 0;
    const double kg_calorie = master->num("calorie");
    if (kg_calorie <= 0) return 0;
    const double factor = calorie / kg_calorie;
    master->go(unit_row);
    // Storing the result lets later calls return at the mass test above, without working from the
    // calories again.
    master->replace("mass", factor);
    master->flush();
    return factor;
}

std::vector<SubPath> sub_paths(std::string_view combined_code) {
    std::vector<SubPath> out;
    const std::string code = padded(combined_code, 5);
    // A code with a blank third byte has no three-byte prefix to search under, so it has no
    // sub-paths.
    if (code[2] == ' ') return out;
    Table* lc = xbase::WorkAreas::global().find("lconfig");
    if (!lc) return out;
    const std::string device = padded(K("작업경로"), 20);
    const auto at = lc->recno();
    core::use_order(*lc, "lc");
    std::array<std::optional<SubPath>, 4> found;
    // "g@" entries are read first and a filled slot isn't overwritten, so they take precedence
    // over "g " entries for the same digit.
    for (const char* id1 : {"g@", "g "}) {
        if (!lc->seek(core::lconfig_key(id1, device, code.substr(0, 3)))) continue;
        for (; !lc->eof() && lc->str("id1") == id1 && lc->str("device") == device &&
               lc->str("id2").starts_with(code.substr(0, 3));
             lc->skip(1)) {
            const std::string id2 = padded(lc->str("id2"), 5);
            const char digit = id2[3];
            if (digit < '1' || digit > '3') continue;
            // Slots are indexed by the digit, 1 to 3, which puts the result in digit order
            // whatever order the entries were read in; slot 0 stays empty.
            auto& slot = found[static_cast<std::size_t>(digit - '0')];
            if (!slot) slot = SubPath{id2, trimmed(lc->str("model"))};
        }
    }
    lc->go(at);
    for (std::size_t d = 1; d <= 3; ++d)
        if (found[d]) out.push_back(*found[d]);
    return out;
}

// ---- The rows of a date

struct WeekPlan::DayRows {
    struct Dish {
        std::string id2, menu;
    };
    struct Line {
        // `key` comes from line_key and feeds the factor lookup; `fss` is the name shown, and an
        // `ssort` of "1" marks a main food.
        std::string id2, key, fss, ssort;
        double mass = 0, uprice = 0, price = 0;
    };
    struct Count {
        // Group "9" rows hold numbers of people, with the sign in the second byte of std1; group
        // "B" rows hold money in thousands, told apart by name.
        std::string id2, group, std1, name;
        double stock = 0;
    };
    std::vector<Dish> dishes;  // in position order
    std::vector<Line> lines;   // in the cost list's order
    std::vector<Count> counts;
};

// Reads a date's rows from the three tables once and serves later calls from rows_. The reference
// stays valid until rows_ is cleared, which newr2 does before and after a build.
const WeekPlan::DayRows& WeekPlan::day_rows(std::string_view date) {
    if (auto it = rows_.find(date); it != rows_.end()) return *it->second;
    auto day = std::make_shared<DayRows>();
    auto& areas = xbase::WorkAreas::global();
    if (Table* plans = areas.find("sfdbf1")) {
        const auto at = plans->recno();
        for (auto rec : core::rows_of_date(*plans, "sfdbf1", date)) {
            plans->go(rec);
            day->dishes.push_back({plans->str("id2"), trimmed(plans->str("menu"))});
        }
        plans->go(at);
    }
    Table& c = t("sfdbf22");
    for (auto rec : core::rows_of_date(c, "sfdbf22", date)) {
        c.go(rec);
        day->lines.push_back({c.str("id2"), line_key(c), c.str("fss"), c.str("ssort"),
                              c.num("mass"), c.num("uprice"), c.num("price")});
    }
    Table& n = t("sfdbf4a");
    for (auto rec : core::rows_of_date(n, "sfdbf4a", date)) {
        n.go(rec);
        day->counts.push_back({n.str("id2"), n.str("ssort"), padded(n.str("std1"), 10),
                               trimmed(n.str("foodstuffs")), n.num("stock")});
    }
    // Stored last, so a read that throws leaves no half-filled day in the cache.
    rows_.emplace(std::string(date), day);
    return *day;
}

double WeekPlan::factor(const std::string& key) {
    if (auto it = factors_.find(key); it != factors_.end()) return it->second;
    const double n = kg_factor(key);
    // Zero is cached too, so a food without a known weight is looked up once per build.
    factors_.emplace(key, n);
    return n;
}

// ---- The sheet

std::string WeekPlan::cell(int r, int k) const {
    // Rows and columns count from 1. A row outside the sheet gives an empty text, but k isn't
    // checked and must be 1 to 7.
    if (building_) {
        if (r < 1 || r > static_cast<int>(draft_.size())) return {};
        return draft_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k - 1)];
    }
    Table& s = t(sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return {};
    s.go(static_cast<std::uint32_t>(r));
    return s.str(day_fields[static_cast<std::size_t>(k - 1)]);
}

void WeekPlan::set_cell(int r, int k, std::string_view text) {
    if (building_) {
        if (r < 1 || r > static_cast<int>(draft_.size())) return;
        // Cut and padded to the full cell width, because merge_foods reads figures back from the
        // draft at fixed offsets.
        draft_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k - 1)] =
            xbase::pad_bytes(xbase::cut_bytes(text, cell_width), cell_width);
        return;
    }
    Table& s = t(sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return;
    s.go(static_cast<std::uint32_t>(r));
    s.replace(day_fields[static_cast<std::size_t>(k - 1)], text);
    s.flush();
}

int WeekPlan::row_count() const { return static_cast<int>(t(sheet_alias).record_count()); }

void WeekPlan::newr2() {
    // Built in memory, then written to the sheet row by row in one pass.
    draft_.assign(sheet_rows, {});
    for (auto& row : draft_) row.fill(std::string(cell_width, ' '));
    building_ = true;
    // Dropped so that this build sees rows and factors changed since the last one.
    rows_.clear();
    factors_.clear();
    try {
        if (combined)
            build_combined();
        else
            build_single();
    } catch (...) {
        // Without this reset, cell and set_cell would keep using the draft after a failed build.
        // The sheet table hasn't been touched yet, so it keeps its former contents.
        building_ = false;
        rows_.clear();
        factors_.clear();
        throw;
    }
    building_ = false;
    rows_.clear();
    factors_.clear();
    Table& s = t(sheet_alias);
    // The old sheet is erased here, after the build has succeeded.
    s.zap();
    for (const auto& row : draft_) {
        s.append_blank();
        for (std::size_t k = 0; k < 7; ++k) s.replace(day_fields[k], row[k]);
    }
    s.flush();
    draft_.clear();
    sfddate51();
    init2();
}

void WeekPlan::write_dishes(int k, std::string_view, const std::vector<std::string>& lines,
                            int first, int last) {
    // Lines beyond `last` are dropped, which protects the rows below; rows without a line keep
    // what they hold.
    int r = first;
    for (const std::string& line : lines) {
        if (r > last) break;
        set_cell(r++, k, line);
    }
}

void WeekPlan::sfddate52(std::string_view date, const SubPath* sub) {
    // Fills man, fm and fw for one day, from the rows of `sub` or, when it is null, from all the
    // day's rows. People add up across rows, while a later money row replaces an earlier one. They
    // are zeroed first, so a day without counts adds nothing to the caller's sums.
    man = fm = fw = 0;
    bool any = false;
    for (const auto& c : day_rows(date).counts) {
        if (sub && !same_code(c.id2, sub->code)) continue;
        any = true;
        if (c.group == "9") {
            const char role = c.std1[1];
            // Reading byte 1 needs no length test because day_rows pads std1 to ten bytes.
            if (role == '+' || role == '#') man += c.stock;
            if (role == '-' || role == '!') man -= c.stock;
        } else if (c.group == "B") {
            // The stored amount is in thousands: 2.5 becomes 2500.
            if (c.name.starts_with(K("일인당"))) fm = c.stock * 1000;
            if (c.name.starts_with(K("총액"))) fw = c.stock * 1000;
        }
    }
    if (any) return;
    const std::string d(date);
    std::string text = d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) + K("일자");
    text +=
        sub ? "[" + sub->name + K("] 급식인원 Data가 없습니다.") : K(" 급식인원 Data가 없습니다.");
    platform::message_box(xbase::from_cp949(text), "morva95", platform::Buttons::ok,
                          platform::Icon::stop);
}

// Lists either the main foods or the others from `row` down and returns the next free row, which
// build_single uses to place the second group.
int WeekPlan::apprep21(std::string_view date, int k, int row, bool main_foods) {
    for (const auto& line : day_rows(date).lines) {
        if ((line.ssort == "1") != main_foods) continue;
        const double n = factor(line.key);
        if (row < total_row) {
            std::string text;
            // Without a known weight there is no price per kilogram and the division below would
            // be by zero, so just the name is shown.
            if (n == 0)
                text = padded(xbase::cut_bytes(line.fss, 15), 15);
            else
                text = fill_blanks(food_cell(line.fss, n * line.mass, line.uprice / n, line.price));
            set_cell(row++, k, text);
        }
        // Counted even when the line found no free row, so the day's total covers foods that
        // aren't listed.
        fg += n * line.mass;
    }
    return row;
}

void WeekPlan::write_total(int k, double kg, double money) {
    // The fraction of a kilogram is dropped, not rounded: 99.9 shows as 99.
    set_cell(total_row, k,
             K("계:") + comma_figure(std::floor(kg), 6) + "kg" + comma_figure(money, 11) + K("원"));
}

void WeekPlan::write_figures(double per_person, double per_day, double week_cost) {
    // Columns 2, 3, 4 and 6 belong to the five-, six- and seven-day layouts alike.
    set_cell(figures_row, 2, K("1인당 식비:") + "  " + comma_figure(per_person, 7) + K("원"));
    set_cell(figures_row, 3, K("1일 식비:") + comma_figure(per_day, 11) + K("원"));
    set_cell(figures_row, 4, K("주간 식비:") + comma_figure(week_cost, 11) + K("원"));
    set_cell(figures_row, 6, K("예 산 액 : ") + comma_figure(ws, 11) + K("원"));
}

// Weights each day's per-person amount by its people. With 100 people at 3000 and 50 at 3600, wmm
// is 480000 and wm 150, so the figure per person is 3200; over two costed days the daily figure is
// 240000.
void WeekPlan::build_single() {
    wm = wmm = ws = wl = 0;
    for (int k : meal_days(days)) {
        const std::string date = ymd[static_cast<std::size_t>(k)];
        sfddate52(date);
        wm += man;
        wmm += fm * man;
        ws += fw;
        fg = 0;
        std::vector<std::string> dishes;
        for (const auto& d : day_rows(date).dishes) dishes.push_back(d.menu);
        write_dishes(k, date, dish_lines(dishes, line_width(days)), 2, 5);
        // Counts days that have cost lines; a day with head counts alone doesn't lower the daily
        // average.
        if (!day_rows(date).lines.empty()) wl += 1;
        const int after_main = apprep21(date, k, 7, true);
        // Main foods beyond row 10 go ahead of the other foods, never over them.
        apprep21(date, k, std::max(11, after_main), false);
        write_total(k, fg, fw);
    }
    // Either divisor can be zero when the week has no people or no costed day.
    if (wm == 0 || wl == 0)
        write_figures(0, 0, 0);
    else
        write_figures(std::floor(wmm / wm), std::floor(wmm / wl), wmm);
}

// Adds one sub-path's foods for a day to the column that all sub-paths share. Foods are matched by
// the first 15 bytes of their name, so names that differ later share a row.
void WeekPlan::merge_foods(std::string_view date, int k, const SubPath& sub) {
    for (const auto& line : day_rows(date).lines) {
        if (!same_code(line.id2, sub.code)) continue;
        const double n = factor(line.key);
        const std::string name = padded(xbase::cut_bytes(line.fss, 15), 15);
        for (int r = 8; r < total_row; ++r) {
            const std::string here = padded(cell(r, k), cell_width);
            const std::string head = here.substr(0, 15);
            // Rows fill from 8 down without gaps, so a blank name means the food isn't listed yet
            // and this row is free.
            if (!xbase::trim(head).empty() && head != name) continue;
            // The running sums live in the cell text and are parsed back, so they carry its
            // rounding. A cell with 2.50 kg for 10000 plus 1.5 kg for 7000 becomes 4.00 kg for
            // 17000, or 4250 per kilogram.
            const double kg = xbase::parse_val(here.substr(15, 8)) + n * line.mass;
            const double money = xbase::parse_val(here.substr(29, 9)) + line.price;
            set_cell(r, k, food_cell(name, kg, kg == 0 ? 1 : money / kg, money));
            break;
        }
        // Added even if no row was free, so the day's weight stays complete.
        fg += n * line.mass;
    }
}

void WeekPlan::build_combined() {
    std::array<double, 8> day_kg{}, day_money{};
    ttotal1 = ttotal2 = ttotal3 = ws = 0;
    const int width = line_width(days);
    const auto subs = sub_paths(id2);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const SubPath& sub = subs[i];
        // Each sub-path has two dish rows: 1 and 2, 3 and 4, 5 and 6. With at most three sub-paths
        // they end above the food rows, which start at 8.
        const int first_row = 1 + 2 * static_cast<int>(i);
        wm = wmm = wl = 0;
        for (int k : meal_days(days)) {
            const std::string date = ymd[static_cast<std::size_t>(k)];
            sfddate52(date, &sub);
            wm += man;
            wmm += fm * man;
            ws += fw;
            fg = 0;
            std::vector<std::string> dishes;
            bool costed = false;
            for (const auto& d : day_rows(date).dishes)
                if (same_code(d.id2, sub.code)) dishes.push_back(d.menu);
            for (const auto& l : day_rows(date).lines)
                costed = costed || same_code(l.id2, sub.code);
            write_dishes(k, date, meal_time_lines(dishes, width), first_row, first_row + 1);
            // The budget ws takes every day's fw, but the day's money total takes it just where
            // the sub-path has cost lines.
            if (costed) {
                wl += 1;
                merge_foods(date, k, sub);
                day_kg[static_cast<std::size_t>(k)] += fg;
                day_money[static_cast<std::size_t>(k)] += fw;
            }
        }
        if (wm != 0 && wl != 0) {
            // Averages are taken per sub-path and then added: 1000 and 2000 per person give 3000.
            // A sub-path without people or costed days is left out of all three totals.
            ttotal1 += wmm / wm;
            ttotal2 += wmm / wl;
            ttotal3 += wmm;
        }
    }
    // Must wait until every sub-path is merged, because merge_foods needs blanks to match names
    // and parse figures.
    for (int r = 8; r < total_row; ++r)
        for (int k = 1; k <= 7; ++k) {
            const std::string here = cell(r, k);
            if (!xbase::trim(here).empty()) set_cell(r, k, fill_blanks(here));
        }
    for (int k = 1; k <= 7; ++k)
        write_total(k, day_kg[static_cast<std::size_t>(k)], day_money[static_cast<std::size_t>(k)]);
    write_figures(std::floor(ttotal1), std::floor(ttotal2), ttotal3);
}

// ---- Heading

void WeekPlan::sfddate51() {
    auto& g = core::g();
    // The qualified name reaches the namespace function; unqualified, this member would hide it.
    const ReportHeading h = mealreports::sfddate51(2, id2, K("주 간 식 단 및  예 산 계 획"));
    title = h.title;
    boxes = h.boxes;
    // Title, boxes and week text also go to the shared pdata slots, so these must be refreshed
    // whenever ymd or id2 changes.
    g.pdata(1, 1) = title;
    for (std::size_t i = 0; i < 4; ++i) g.pdata(1, 2 + i) = boxes[i];
    week = week_text(ymd[7], ymd[8]);
    g.pdata(1, 9) = week;
}

void WeekPlan::init2() {
    for (int k = 1; k <= 7; ++k) {
        headers[static_cast<std::size_t>(k - 1)] = day_header(ymd[static_cast<std::size_t>(k)], k);
        core::g().pdata(2, static_cast<std::size_t>(k)) = headers[static_cast<std::size_t>(k - 1)];
    }
    // Rewinds the sheet, which the writes before this may have left on another record.
    t(sheet_alias).go_top();
}

// ---- Saving and loading

namespace {

// The rows of the week in sfrep2, in key order.
std::vector<std::uint32_t> week_rows(std::string_view sunday) {
    Table& w = t(saved_alias);
    core::use_order(w, "r2");
    // Record numbers are collected before anything is changed, so callers can rewrite, append or
    // delete without disturbing the search.
    std::vector<std::uint32_t> out;
    const std::string key = padded(sunday, 8);
    for (bool hit = w.seek(key); hit && !w.eof() && w.str("fn") == key; w.skip(1))
        out.push_back(w.recno());
    return out;
}

}  // namespace

bool WeekPlan::saved() const { return !week_rows(ymd[1]).empty(); }

// Overwrites the week's saved rows in order, appends when they run out and deletes any left over.
// The first row holds the week text, the second the day headers, and the sheet follows. With 40
// sheet rows and 45 saved ones, 42 are reused and 3 removed.
void WeekPlan::save() {
    Table& w = t(saved_alias);
    Table& s = t(sheet_alias);
    const std::vector<std::uint32_t> rows = week_rows(ymd[1]);
    std::size_t used = 0;
    auto next_row = [&] {
        if (used < rows.size()) {
            w.go(rows[used++]);
        } else {
            w.append_blank();
            // A new row needs the week's key, or week_rows would not find it again.
            w.replace("fn", ymd[1]);
        }
    };
    next_row();
    w.replace("a", week_text(ymd[7], ymd[8]));
    w.flush();
    next_row();
    for (int k = 1; k <= 7; ++k)
        w.replace(day_fields[static_cast<std::size_t>(k - 1)],
                  day_header(ymd[static_cast<std::size_t>(k)], k));
    w.flush();
    for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
        s.go(r);
        std::array<std::string, 7> values;
        for (std::size_t k = 0; k < 7; ++k) values[k] = s.str(day_fields[k]);
        next_row();
        for (std::size_t k = 0; k < 7; ++k) w.replace(day_fields[k], values[k]);
        w.flush();
    }
    for (; used < rows.size(); ++used) {
        w.go(rows[used]);
        w.remove();
        w.flush();
    }
}

bool WeekPlan::mrep2() {
    const std::vector<std::uint32_t> rows = week_rows(ymd[1]);
    // Returns before the zap, so a week that was never saved leaves the current sheet alone.
    if (rows.empty()) return false;
    Table& w = t(saved_alias);
    Table& s = t(sheet_alias);
    s.zap();
    // Skips the two heading rows that save writes first; the headings are made anew from ymd
    // below.
    for (std::size_t i = 2; i < rows.size(); ++i) {
        w.go(rows[i]);
        std::array<std::string, 7> values;
        for (std::size_t k = 0; k < 7; ++k) values[k] = w.str(day_fields[k]);
        s.append_blank();
        for (std::size_t k = 0; k < 7; ++k) s.replace(day_fields[k], values[k]);
    }
    s.flush();
    sfddate51();
    init2();
    return true;
}

}  // namespace mealreports
