/*
 * Turns a day's planned dishes into foodstuff lines and then into a cost list with one row per
 * foodstuff. new2 expands each plan row of sheet.ymd1 through the recipe table into sfdbf2. new22
 * sums those lines by foodstuff key, so it needs new2 to have run first; it refills sfdbf23 and
 * writes the same rows to sfdbf22. save22 writes sfdbf22 from the working rows in sfdbf24 instead.
 * The functions share tables through the global work areas, and both writers of dated rows reuse
 * existing records before appending, then delete the surplus.
 */
#include "planning/costlist.h"

#include <algorithm>
#include <map>

#include "basedata/foodstuff.h"
#include "basedata/recipe.h"
#include "core/day_key.h"
#include "core/put_field.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::Table;

constexpr std::size_t key_length = 44;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

using core::put_key;
using core::put_num;
using core::put_text;
using core::rows_of_date;

// The fourth byte of a row's code decides: a code shorter than four bytes, or blank there, belongs
// to no meal time.
bool no_meal_time(std::string_view id2) { return id2.size() < 4 || id2[3] == ' '; }

}  // namespace

// Rounds by formatting to text and parsing it back, so the result equals what a field with that
// many decimals would give back. A value that does not fit 32 characters is returned unrounded.
double stored_value(double value, int decimals) {
    char buf[40];
    if (!xbase::format_number(value, 32, decimals, buf)) return value;
    return xbase::parse_val(std::string_view(buf, 32));
}

// The caller must already have placed the table on the date's first row, in an order that keeps a
// date's rows together; the walk stops at the first other date and leaves the table there.
LineSlots LineSlots::from_current(Table& lines, std::string_view date) {
    LineSlots s;
    for (; !lines.eof() && core::day_key(lines) == date; lines.skip(1))
        s.rows.push_back(lines.recno());
    return s;
}

// Fills the class of the alias's current row from the stock master. If the master has "2", the row
// gets "2"; if the master is blank too, both become "5".
void newssort(std::string_view alias) {
    Table& t = areas().get(alias);
    Table& master = areas().get(master_alias);
    const std::string key = stored_key(t);
    // A new stock-master row carries the print mark like every other; the
    // class is the default of the step below.
    ensure_master(master, key, ' ');
    if (xbase::trim(master.str("ssort")).empty()) master.replace("ssort", "5");
    t.replace("ssort", master.str("ssort"));
}

// Writes the lines of the plan's current dish. slots.next carries on from dish to dish, so no old
// record is used twice within a day.
void new21(const CostSheet& sheet, LineSlots& slots) {
    Table& plan = areas().get("sfdbf1");
    Table& lines = areas().get("sfdbf2");
    Table& recipe = areas().get(sheet.m123);
    Table& t5 = areas().get(basedata::foodstuff_alias);
    const std::string dish = plan.str("menu");
    const std::string plan_date = core::day_key(plan);
    const double man = plan.num("man");
    for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
        recipe.go(rec);
        if (slots.next < slots.rows.size()) {
            lines.go(slots.rows[slots.next]);
        } else {
            lines.append_blank();
            put_day_key(lines, plan_date);
        }
        ++slots.next;
        put_text(lines, "menu", dish);
        if (xbase::trim(recipe.str("ssort")).empty()) {
            newssort(sheet.m123);
            // The key, class and amount below are read from the recipe's current row, so it is set
            // again after newssort.
            recipe.go(rec);
        }
        const std::string key = stored_key(recipe);
        put_text(lines, "ssort", recipe.str("ssort"));
        put_key(lines, key);
        // For example, 250 persons at a umass of 80 give 250 * 80 / 1000 = 20.
        put_num(lines, "mass", man * recipe.num("umass") / 1000.0);
        // Read back after the write, so the price is worked out from the mass the line really
        // holds.
        const double mass = lines.num("mass");
        if (basedata::find_foodstuff(t5, key)) {
            put_num(lines, "uprice", t5.num("uprice"));
            put_num(lines, "price", lines.num("uprice") * mass);
        } else {
            // An unknown foodstuff is added with its key alone, and the line costs 0 until a price
            // is entered and the lines are rebuilt.
            t5.append_blank();
            put_key(t5, key);
            put_num(lines, "uprice", 0);
            put_num(lines, "price", 0);
        }
    }
}

void new2(const CostSheet& sheet) {
    Table& plan = areas().get("sfdbf1");
    Table& lines = areas().get("sfdbf2");
    LineSlots slots;
    // Collected before any line is written, so rows appended below are not counted as old ones.
    // With 10 old rows and 7 needed, the last 3 are deleted; with 12 needed, 2 are appended.
    slots.rows = rows_of_date(lines, "sfdbf2", sheet.ymd1);
    for (std::uint32_t rec : rows_of_date(plan, "sfdbf1", sheet.ymd1)) {
        plan.go(rec);
        new21(sheet, slots);
    }
    for (std::size_t i = slots.next; i < slots.rows.size(); ++i) {
        lines.go(slots.rows[i]);
        lines.remove();
    }
}

// Replaces the rows of one date and one code path, leaving other meal times of that date alone.
// The date must be in YYYYMMDD form, as it is cut by position.
void rewrite_cost_rows(Table& t22, std::string_view date, std::string_view code,
                       const std::vector<CostRow>& rows) {
    const std::string path = path_part(code);
    struct F {
        int yyyy, mm, dd, name, std1, std2, unit, fss, mass, uprice, price, ssort, id2;
    } f{t22.field_index("yyyy"),       t22.field_index("mm"),    t22.field_index("dd"),
        t22.field_index("foodstuffs"), t22.field_index("std1"),  t22.field_index("std2"),
        t22.field_index("unit"),       t22.field_index("fss"),   t22.field_index("mass"),
        t22.field_index("uprice"),     t22.field_index("price"), t22.field_index("ssort"),
        t22.field_index("id2")};
    // Pads to the field width before comparing, so unchanged fields are not written again.
    auto text = [&](int i, std::string_view v) {
        const std::string want = xbase::pad_bytes(v, static_cast<std::size_t>(t22.field(i).width));
        if (t22.str(i) != want) t22.replace(i, want);
    };
    // A blank numeric field reads as 0, so the text is checked as well; otherwise a 0 would never
    // be stored.
    auto number = [&](int i, double v) {
        if (t22.num(i) != v || xbase::trim(t22.str(i)).empty()) t22.replace(i, v);
    };
    // The date's rows and their codes, read in one pass before any is written.
    core::use_order(t22, "sfdbf22");
    // codes[i] is the code of record day[i]; the two lists must stay in step.
    std::vector<std::uint32_t> day;
    std::vector<std::string> codes;
    for (bool hit = t22.seek(date); hit && !t22.eof(); t22.skip(1)) {
        if (t22.str(f.dd) != date.substr(6, 2) || t22.str(f.mm) != date.substr(4, 2) ||
            t22.str(f.yyyy) != date.substr(0, 4))
            break;
        day.push_back(t22.recno());
        codes.push_back(t22.str(f.id2));
    }
    std::size_t at = 0;
    // The position only moves forward. With day rows of paths A, B, A and one new row for A, the
    // first is overwritten, B is passed over and the last is deleted by the closing loop.
    for (const CostRow& row : rows) {
        // A row of no meal time (one an append cut short before its code)
        // is taken over.
        while (at < day.size() && codes[at].substr(0, 4) != path && !no_meal_time(codes[at]))
            ++at;
        if (at < day.size()) {
            t22.go(day[at]);
            if (no_meal_time(codes[at])) text(f.id2, code);
            ++at;
        } else {
            t22.append_blank();
            // The date goes in before the code, so an append broken off between them leaves a row
            // that the meal time test finds next time.
            text(f.yyyy, date.substr(0, 4));
            text(f.mm, date.substr(4, 2));
            text(f.dd, date.substr(6, 2));
            text(f.id2, code);
        }
        // Padding to 44 bytes keeps the four cuts (20 + 10 + 10 + 4) within the string even for a
        // short key.
        const std::string k = xbase::pad_bytes(row.key, key_length);
        text(f.name, std::string_view(k).substr(0, 20));
        text(f.std1, std::string_view(k).substr(20, 10));
        text(f.std2, std::string_view(k).substr(30, 10));
        text(f.unit, std::string_view(k).substr(40, 4));
        text(f.fss, row.fss);
        number(f.mass, row.mass);
        number(f.uprice, row.uprice);
        number(f.price, row.price);
        text(f.ssort, row.ssort);
    }
    for (; at < day.size(); ++at) {
        if (codes[at].substr(0, 4) != path && !no_meal_time(codes[at])) continue;
        t22.go(day[at]);
        t22.remove();
    }
    // The date's own blank rows have no meal time: each was taken over or
    // deleted above. Only the rows of a part of the date are left to look for.
    core::drop_blank_rows(t22, "sfdbf22", date, false);
}

// Merges lines with equal keys; the class comes from the first line of each key.
std::vector<CostRow> line_cost_rows(const CostSheet& sheet) {
    Table& lines = areas().get("sfdbf2");
    Table& t5 = areas().get(basedata::foodstuff_alias);
    std::vector<CostRow> sums;  // in order of first use
    std::map<std::string, std::size_t> index;
    for (std::uint32_t rec : rows_of_date(lines, "sfdbf2", sheet.ymd1)) {
        lines.go(rec);
        const std::string key = stored_key(lines);
        auto [it, added] = index.emplace(key, sums.size());
        if (added) {
            CostRow row;
            row.key = key;
            row.ssort = lines.str("ssort");
            sums.push_back(row);
        }
        sums[it->second].mass += lines.num("mass");
    }
    for (CostRow& row : sums) {
        // Rounded before pricing so that the price agrees with the stored mass: 0.3336 becomes
        // 0.334, which at 1000 costs 334.00 and not 333.60.
        row.mass = stored_value(row.mass, 3);
        if (basedata::find_foodstuff(t5, row.key)) {
            row.fss = basedata::ensure_short_name(t5);
            row.uprice = stored_value(t5.num("uprice"), 2);
        }
        row.price = stored_value(row.mass * row.uprice, 2);
    }
    // Other list orders keep the order of first use, and the rows are written to both tables in
    // this order.
    if (sheet.list_order == 1 || sheet.list_order == 4)
        std::sort(sums.begin(), sums.end(),
                  [](const CostRow& a, const CostRow& b) { return a.key < b.key; });
    return sums;
}

// The lines summed are those of sheet.ymd1, while date picks the day written in sfdbf22. sfdbf23
// is emptied whole, whatever the date.
void new22(const CostSheet& sheet, std::string_view date) {
    Table& totals = areas().get("sfdbf23");
    const std::vector<CostRow> sums = line_cost_rows(sheet);
    totals.zap();
    core::use_order(totals, "sfdbf23");
    for (const CostRow& row : sums) {
        totals.append_blank();
        put_key(totals, row.key);
        put_text(totals, "fss", row.fss);
        put_num(totals, "mass", row.mass);
        put_num(totals, "uprice", row.uprice);
        put_num(totals, "price", row.price);
        put_text(totals, "ssort", row.ssort);
    }
    // Written out before anyone walks its tag: the store's index on an
    // exclusive table misses its own page splits until then.
    totals.flush();
    rewrite_cost_rows(areas().get("sfdbf22"), date, sheet.id2, sums);
}

std::vector<CostRow> working_cost_rows() {
    Table& work = areas().get("sfdbf24");
    core::use_order(work, "sfdbf24");
    std::vector<CostRow> rows;
    work.scan([&](Table& t) {
        CostRow row;
        row.fss = std::string(xbase::rtrim(t.str("fss")));
        if (row.fss.empty()) return true;  // the entry row
        row.key = stored_key(t);
        row.mass = t.num("mass");
        row.uprice = t.num("uprice");
        row.price = t.num("price");
        row.ssort = t.str("ssort");
        rows.push_back(row);
        return true;
    });
    return rows;
}

// Prices are taken as they stand in the working table, not recalculated. If it holds no named
// rows, the stored rows of this date and path are all deleted.
void save22(const CostSheet& sheet, std::string_view date) {
    rewrite_cost_rows(areas().get("sfdbf22"), date, sheet.id2, working_cost_rows());
}

}  // namespace planning
