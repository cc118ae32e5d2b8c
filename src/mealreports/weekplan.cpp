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
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    std::string s(buf);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return s;
}

std::string padded(std::string_view s, std::size_t n) { return xbase::pad_bytes(s, n); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

bool same_code(std::string_view a, std::string_view b) {
    return padded(a, 5) == padded(b, 5);
}

// The dish names of a date in position order, of one meal time when given.
std::vector<std::string> dishes_of(std::string_view date, const SubPath* sub) {
    std::vector<std::string> out;
    Table* plans = xbase::WorkAreas::global().find("sfdbf1");
    if (!plans) return out;
    const auto at = plans->recno();
    for (auto rec : core::rows_of_date(*plans, "sfdbf1", date)) {
        plans->go(rec);
        if (sub && !same_code(plans->str("id2"), sub->code)) continue;
        out.push_back(trimmed(plans->str("menu")));
    }
    plans->go(at);
    return out;
}

// The cost lines of a date, of one meal time when given, in the list's order.
std::vector<std::uint32_t> cost_lines(std::string_view date, const SubPath* sub) {
    Table& c = t("sfdbf22");
    std::vector<std::uint32_t> out;
    for (auto rec : core::rows_of_date(c, "sfdbf22", date)) {
        c.go(rec);
        if (sub && !same_code(c.str("id2"), sub->code)) continue;
        out.push_back(rec);
    }
    return out;
}

std::string line_key(const Table& c) {
    return c.str("foodstuffs") + c.str("std1") + c.str("std2") + c.str("unit");
}

}  // namespace

// ---- Texts and cells

std::vector<int> meal_days(int days) {
    if (days == 7) return {1, 2, 3, 4, 5, 6, 7};
    if (days == 6) return {2, 3, 4, 5, 6, 7};
    return {2, 3, 4, 5, 6};
}

int line_width(int days) { return days == 7 ? 24 : days == 6 ? 28 : 34; }

std::string comma_figure(double value, int width) {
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

std::string food_cell(std::string_view fss, double kg, double per_kg, double price) {
    return padded(xbase::cut_bytes(fss, 15), 15) + str_n(kg, 8, 2) + str_n(per_kg, 6, 0) +
           str_n(price, 9, 0);
}

std::string fill_blanks(std::string_view cell) {
    std::string out = padded(cell, cell_width);
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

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

double kg_factor(std::string_view key) {
    const std::string k = padded(key, 44);
    if (xbase::ascii_lower(trimmed(k.substr(40, 4))).starts_with("kg")) return 1;
    Table* master = xbase::WorkAreas::global().find("sfdbf5");
    if (!master) return 0;
    core::use_order(*master, "sfdbf5");
    if (!master->seek(k)) return 0;
    const double mass = master->num("mass");
    if (mass != 0) return mass;
    const auto unit_row = master->recno();
    const double calorie = master->num("calorie");
    if (!master->seek(k.substr(0, 40) + padded("kg", 4))) return 0;
    const double kg_calorie = master->num("calorie");
    if (kg_calorie <= 0) return 0;
    const double factor = calorie / kg_calorie;
    master->go(unit_row);
    master->replace("mass", factor);
    master->flush();
    return factor;
}

std::vector<SubPath> sub_paths(std::string_view combined_code) {
    std::vector<SubPath> out;
    const std::string code = padded(combined_code, 5);
    if (code[2] == ' ') return out;
    Table* lc = xbase::WorkAreas::global().find("lconfig");
    if (!lc) return out;
    const std::string device = padded(K("작업경로"), 20);
    const auto at = lc->recno();
    core::use_order(*lc, "lc");
    std::array<std::optional<SubPath>, 4> found;
    for (const char* id1 : {"g@", "g "}) {
        if (!lc->seek(core::lconfig_key(id1, device, code.substr(0, 3)))) continue;
        for (; !lc->eof() && lc->str("id1") == id1 && lc->str("device") == device &&
               lc->str("id2").starts_with(code.substr(0, 3));
             lc->skip(1)) {
            const std::string id2 = padded(lc->str("id2"), 5);
            const char digit = id2[3];
            if (digit < '1' || digit > '3') continue;
            auto& slot = found[static_cast<std::size_t>(digit - '0')];
            if (!slot) slot = SubPath{id2, trimmed(lc->str("model"))};
        }
    }
    lc->go(at);
    for (std::size_t d = 1; d <= 3; ++d)
        if (found[d]) out.push_back(*found[d]);
    return out;
}

// ---- The sheet

std::string WeekPlan::cell(int r, int k) const {
    Table& s = t(sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return {};
    s.go(static_cast<std::uint32_t>(r));
    return s.str(day_fields[static_cast<std::size_t>(k - 1)]);
}

void WeekPlan::set_cell(int r, int k, std::string_view text) {
    Table& s = t(sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return;
    s.go(static_cast<std::uint32_t>(r));
    s.replace(day_fields[static_cast<std::size_t>(k - 1)], text);
    s.flush();
}

int WeekPlan::row_count() const { return static_cast<int>(t(sheet_alias).record_count()); }

void WeekPlan::newr2() {
    Table& s = t(sheet_alias);
    s.zap();
    for (int r = 0; r < sheet_rows; ++r) s.append_blank();
    s.flush();
    if (combined)
        build_combined();
    else
        build_single();
    s.flush();
    sfddate51();
    init2();
}

void WeekPlan::write_dishes(int k, std::string_view, const std::vector<std::string>& lines,
                            int first, int last) {
    int r = first;
    for (const std::string& line : lines) {
        if (r > last) break;
        set_cell(r++, k, line);
    }
}

void WeekPlan::sfddate52(std::string_view date, const SubPath* sub) {
    man = fm = fw = 0;
    Table& c = t("sfdbf4a");
    const auto rows = core::rows_of_date(c, "sfdbf4a", date);
    bool any = false;
    for (auto rec : rows) {
        c.go(rec);
        if (sub && !same_code(c.str("id2"), sub->code)) continue;
        any = true;
        const std::string group = c.str("ssort");
        const std::string std1 = padded(c.str("std1"), 10);
        if (group == "9") {
            const char role = std1[1];
            if (role == '+' || role == '#') man += c.num("stock");
            if (role == '-' || role == '!') man -= c.num("stock");
        } else if (group == "B") {
            const std::string name = trimmed(c.str("foodstuffs"));
            if (name.starts_with(K("일인당"))) fm = c.num("stock") * 1000;
            if (name.starts_with(K("총액"))) fw = c.num("stock") * 1000;
        }
    }
    if (any) return;
    const std::string d(date);
    std::string text = d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) + K("일자");
    text += sub ? "[" + sub->name + K("] 급식인원 Data가 없습니다.")
                : K(" 급식인원 Data가 없습니다.");
    platform::message_box(xbase::from_cp949(text), "morva95", platform::Buttons::ok,
                          platform::Icon::stop);
}

int WeekPlan::apprep21(std::string_view date, int k, int row, bool main_foods) {
    Table& c = t("sfdbf22");
    for (auto rec : cost_lines(date, nullptr)) {
        c.go(rec);
        if ((c.str("ssort") == "1") != main_foods) continue;
        const double n = kg_factor(line_key(c));
        c.go(rec);
        const double mass = c.num("mass");
        if (row < total_row) {
            const std::string fss = c.str("fss");
            std::string text;
            if (n == 0)
                text = padded(xbase::cut_bytes(fss, 15), 15);
            else
                text = fill_blanks(food_cell(fss, n * mass, c.num("uprice") / n, c.num("price")));
            set_cell(row++, k, text);
            c.go(rec);
        }
        fg += n * mass;
    }
    return row;
}

void WeekPlan::write_total(int k, double kg, double money) {
    set_cell(total_row, k,
             K("계:") + comma_figure(std::floor(kg), 6) + "kg" + comma_figure(money, 11) + K("원"));
}

void WeekPlan::write_figures(double per_person, double per_day, double week_cost) {
    set_cell(figures_row, 2, K("1인당 식비:") + "  " + comma_figure(per_person, 7) + K("원"));
    set_cell(figures_row, 3, K("1일 식비:") + comma_figure(per_day, 11) + K("원"));
    set_cell(figures_row, 4, K("주간 식비:") + comma_figure(week_cost, 11) + K("원"));
    set_cell(figures_row, 6, K("예 산 액 : ") + comma_figure(ws, 11) + K("원"));
}

void WeekPlan::build_single() {
    wm = wmm = ws = wl = 0;
    for (int k : meal_days(days)) {
        const std::string date = ymd[static_cast<std::size_t>(k)];
        sfddate52(date);
        wm += man;
        wmm += fm * man;
        ws += fw;
        fg = 0;
        write_dishes(k, date, dish_lines(dishes_of(date, nullptr), line_width(days)), 2, 5);
        if (!cost_lines(date, nullptr).empty()) wl += 1;
        const int after_main = apprep21(date, k, 7, true);
        // Main foods beyond row 10 go ahead of the other foods, never over them.
        apprep21(date, k, std::max(11, after_main), false);
        write_total(k, fg, fw);
    }
    if (wm == 0 || wl == 0)
        write_figures(0, 0, 0);
    else
        write_figures(std::floor(wmm / wm), std::floor(wmm / wl), wmm);
}

void WeekPlan::merge_foods(std::string_view date, int k, const SubPath& sub) {
    Table& c = t("sfdbf22");
    for (auto rec : cost_lines(date, &sub)) {
        c.go(rec);
        const double n = kg_factor(line_key(c));
        c.go(rec);
        const double mass = c.num("mass");
        const std::string name = padded(xbase::cut_bytes(c.str("fss"), 15), 15);
        const double price = c.num("price");
        for (int r = 8; r < total_row; ++r) {
            const std::string here = padded(cell(r, k), cell_width);
            const std::string head = here.substr(0, 15);
            if (!xbase::trim(head).empty() && head != name) continue;
            const double kg = xbase::parse_val(here.substr(15, 8)) + n * mass;
            const double money = xbase::parse_val(here.substr(29, 9)) + price;
            set_cell(r, k, food_cell(name, kg, kg == 0 ? 1 : money / kg, money));
            break;
        }
        fg += n * mass;
    }
}

void WeekPlan::build_combined() {
    std::array<double, 8> day_kg{}, day_money{};
    ttotal1 = ttotal2 = ttotal3 = ws = 0;
    const int width = line_width(days);
    const auto subs = sub_paths(id2);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const SubPath& sub = subs[i];
        const int first_row = 1 + 2 * static_cast<int>(i);
        wm = wmm = wl = 0;
        for (int k : meal_days(days)) {
            const std::string date = ymd[static_cast<std::size_t>(k)];
            sfddate52(date, &sub);
            wm += man;
            wmm += fm * man;
            ws += fw;
            fg = 0;
            write_dishes(k, date, meal_time_lines(dishes_of(date, &sub), width), first_row,
                         first_row + 1);
            if (!cost_lines(date, &sub).empty()) {
                wl += 1;
                merge_foods(date, k, sub);
                day_kg[static_cast<std::size_t>(k)] += fg;
                day_money[static_cast<std::size_t>(k)] += fw;
            }
        }
        if (wm != 0 && wl != 0) {
            ttotal1 += wmm / wm;
            ttotal2 += wmm / wl;
            ttotal3 += wmm;
        }
    }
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
    const ReportHeading h = mealreports::sfddate51(2, id2, K("주 간 식 단 및  예 산 계 획"));
    title = h.title;
    boxes = h.boxes;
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
    t(sheet_alias).go_top();
}

// ---- Saving and loading

namespace {

// The rows of the week in sfrep2, in key order.
std::vector<std::uint32_t> week_rows(std::string_view sunday) {
    Table& w = t(saved_alias);
    core::use_order(w, "r2");
    std::vector<std::uint32_t> out;
    const std::string key = padded(sunday, 8);
    for (bool hit = w.seek(key); hit && !w.eof() && w.str("fn") == key; w.skip(1))
        out.push_back(w.recno());
    return out;
}

}  // namespace

bool WeekPlan::saved() const { return !week_rows(ymd[1]).empty(); }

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
    if (rows.empty()) return false;
    Table& w = t(saved_alias);
    Table& s = t(sheet_alias);
    s.zap();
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
