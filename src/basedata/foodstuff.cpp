/*
 * Finds rows of the open foodstuff master by their 44-byte key, derives short names, turns the
 * nutrient rows of lconfig into grid columns, and rewrites a row's nutrients when its unit or
 * weight changes. A rewrite works on a copy: the 39 values are read into an array, multiplied,
 * checked against the field widths and written back only when each of them fits. State passes
 * between the functions through the table's current row and order, so a caller must expect the
 * record pointer to move. The question and the refusal are shown from here as message boxes.
 */
#include "basedata/foodstuff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/config_records.h"
#include "datastore/defaults.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace basedata {

using xbase::Table;

namespace {

constexpr int nutrient_count = last_nutrient_field - first_nutrient_field + 1;  // 39

void use_key_order(Table& t5) {
    if (!xbase::ascii_iequals(t5.order(), foodstuff_tag)) t5.set_order(foodstuff_tag);
}

// An answer other than OK counts as a no, so closing the box leaves the nutrients alone.
bool rewrite_confirmed() {
    return platform::message_box(rewrite_question, "morva95", platform::Buttons::ok_cancel,
                                 platform::Icon::question,
                                 platform::Answer::ok) == platform::Answer::ok;
}

// The first of fields 5 to 43 whose value does not fit (its column), or -1:
// a rewrite either changes every nutrient of the row or none.
int first_misfit(const Table& t5, const std::array<double, nutrient_count>& values) {
    // The result is a column index counted from 0, not a place in the array: a misfit of calorie
    // gives 4. Callers subtract column(first_nutrient_field) to get back to the value.
    for (int i = 0; i < nutrient_count; ++i)
        if (!fits_field(t5, column(first_nutrient_field + i), values[i]))
            return column(first_nutrient_field + i);
    return -1;
}

// Writes to the row t5 stands on and checks nothing itself; the callers run first_misfit before
// it, so that no row is left half rewritten.
void write_nutrients(Table& t5, const std::array<double, nutrient_count>& values) {
    for (int i = 0; i < nutrient_count; ++i)
        t5.replace(column(first_nutrient_field + i), values[i]);
}

std::array<double, nutrient_count> read_nutrients(const Table& t5) {
    std::array<double, nutrient_count> v{};
    for (int i = 0; i < nutrient_count; ++i) v[i] = value(t5, first_nutrient_field + i);
    return v;
}

}  // namespace

// A trial run of the number conversion into a scratch buffer. A field without a width, or one of
// 64 characters or more, counts as not fitting, which keeps the conversion inside the buffer.
bool fits_field(const Table& t, int index, double v) {
    const auto& f = t.field(index);
    std::array<char, 64> buf{};
    return f.width > 0 && f.width < static_cast<int>(buf.size()) &&
           xbase::format_number(v, f.width, f.decimals, buf.data());
}

std::string too_wide_message(const Table& t, int index, double v) {
    const auto& f = t.field(index);
    char value[64];
    std::snprintf(value, sizeof value, "%.*f", f.decimals, v);
    const std::string lead = xbase::from_cp949(xbase::rtrim(datastore::localised(
        *datastore::find_ldefine_default("common", "toowide"), core::g().clanguage)));
    return lead + "\n" + xbase::ascii_lower(f.name) + " = " + value;
}

void refuse_too_wide(const Table& t, int index, double v) {
    platform::message_box(too_wide_message(t, index, v), "morva95", platform::Buttons::ok,
                          platform::Icon::exclamation);
}

Table& foodstuffs() { return xbase::WorkAreas::global().get(foodstuff_alias); }

std::string foodstuff_key(std::string_view name, std::string_view std1, std::string_view std2,
                          std::string_view unit) {
    return xbase::pad_bytes(name, 20) + xbase::pad_bytes(std1, 10) + xbase::pad_bytes(std2, 10) +
           xbase::pad_bytes(unit, 4);
}

std::string key_of(const Table& t) {
    return foodstuff_key(t.str("foodstuffs"), t.str("std1"), t.str("std2"), t.str("unit"));
}

bool find_foodstuff(Table& t5, std::string_view key) {
    use_key_order(t5);
    // A longer key is cut to 44 bytes and a shorter one is filled up with blanks, so a short name
    // cannot match a longer one that merely begins with it.
    if (key.size() >= key_length) return t5.seek(key.substr(0, key_length));
    std::string whole(key);
    whole.resize(key_length, ' ');
    return t5.seek(whole);
}

bool seek_foodstuff_near(Table& t5, std::string_view text) {
    use_key_order(t5);
    return t5.seek_near(text);
}

bool is_kg(std::string_view unit, KgMatch match) {
    const std::string_view u = xbase::trim(unit);
    return match == KgMatch::lower_case ? u == "kg" : xbase::ascii_iequals(u, "kg");
}

std::string short_name(std::string_view name, std::string_view std1) {
    const std::string_view grade = xbase::trim(std1);
    // Without a grade only the trailing blanks of the name go; blanks in front of it stay.
    if (grade.empty()) return xbase::cut_bytes(xbase::rtrim(name), short_name_length);
    std::string s(xbase::trim(name));
    s += '(';
    s += grade;
    s += ')';
    // The cut may take the closing bracket: a name of 18 bytes with the grade "AB" makes 22 bytes,
    // and the 20 that stay end in "(A".
    return xbase::cut_bytes(s, short_name_length);
}

// A filled fss wins over the rule, so a later change of the name or of std1 does not reach it
// until the field is blanked.
std::string ensure_short_name(Table& t5) {
    const std::string stored(xbase::rtrim(text(t5, f5::fss)));
    if (!stored.empty()) return stored;
    std::string derived = short_name(text(t5, f5::foodstuffs), text(t5, f5::std1));
    t5.replace(column(f5::fss), derived);
    return derived;
}

std::string Nutrient::header() const { return unit.empty() ? label : label + "(" + unit + ")"; }

std::vector<Nutrient> nutrient_list() {
    auto& areas = xbase::WorkAreas::global();
    // changedefine moves the selection to ldefine: name the device first.
    const std::string device(xbase::rtrim(datastore::nutrition_items_name()));
    const std::string selected = areas.current_alias();
    Table& lc = areas.get("lconfig");
    const std::string order = lc.order();
    const std::uint32_t at = lc.recno();

    std::vector<Nutrient> list;
    // Indexed by the nutrient number itself, 1 to 40, with slot 0 unused. The first row of a
    // number wins, and as the "s@" rows are walked first they win over "s " rows of the same
    // number.
    std::array<bool, 41> seen{};
    if (!xbase::ascii_iequals(order, "lc")) lc.set_order("lc");
    for (const char* id1 : {"s@", "s "}) {
        const std::string prefix = core::lconfig_key(id1, device);
        for (bool hit = lc.seek(prefix); hit && !lc.eof(); lc.skip(1)) {
            // The seek only finds the first row of the group. The walk in order "lc" must end
            // itself, at the first row with another id1 or device.
            const std::string row_key =
                xbase::pad_bytes(lc.str("id1"), 2) + xbase::pad_bytes(lc.str("device"), 20);
            if (row_key != prefix) break;
            const std::string id2(xbase::trim(lc.str("id2")));
            // Only one or two digits get through, so the conversion below can neither throw nor
            // overflow.
            if (id2.empty() || id2.size() > 2 ||
                !std::all_of(id2.begin(), id2.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const int k = std::stoi(id2);
            if (k < 1 || k > 40 || seen[static_cast<std::size_t>(k)]) continue;
            seen[static_cast<std::size_t>(k)] = true;
            Nutrient n;
            n.number = k;
            n.main = id1[1] == '@';
            n.field = xbase::ascii_lower(xbase::trim(lc.str("modelid")));
            const std::string model = lc.str("model");
            // A model "Protein,g" gives the label "Protein" and the unit "g". Without a comma the
            // whole text is the label, and a second comma stays in the unit.
            const auto comma = model.find(',');
            n.label = std::string(xbase::trim(std::string_view(model).substr(0, comma)));
            if (comma != std::string::npos)
                n.unit = std::string(xbase::trim(std::string_view(model).substr(comma + 1)));
            list.push_back(std::move(n));
        }
    }
    // Two groups of rows were joined, so they are put in number order here; the numbers are
    // unique, which makes the order definite.
    std::sort(list.begin(), list.end(),
              [](const Nutrient& a, const Nutrient& b) { return a.number < b.number; });

    if (!xbase::ascii_iequals(lc.order(), order)) lc.set_order(order);
    lc.go(at);
    if (!selected.empty()) areas.select(selected);
    return list;
}

std::vector<GridColumn> column_mapping(const std::vector<Nutrient>& list, const Table& shown) {
    const int count = static_cast<int>(shown.fields().size());
    std::vector<GridColumn> columns;
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) columns.push_back({i, xbase::ascii_lower(shown.field(i).name)});
    for (const Nutrient& n : list) {
        // Number k lands at index k + 3, and the limit keeps that index below the last column. A
        // table of 20 fields takes the numbers 1 to 15, the last at index 18.
        if (n.number <= 0 || n.number >= count - 4) continue;
        const int index = shown.field_index(n.field);
        // A row naming no field of this table leaves its column as it is.
        if (index < 0) continue;
        columns[static_cast<std::size_t>(n.number + 3)] = {index, n.header()};
    }
    return columns;
}

std::string proposed_factor(Table& t5, std::uint32_t target, std::uint32_t reference) {
    t5.go(reference);
    const double r = value(t5, f5::calorie);
    // Back on the target before the zero test, so that the target row is current on the empty
    // result too.
    t5.go(target);
    if (r == 0) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5f", value(t5, f5::calorie) / r);
    std::string_view digits(buf);
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    const auto point = digits.find('.');
    std::string whole(digits.substr(0, point));
    // Commas go in from the right, so the places still to come do not shift: "1234567" becomes
    // "1234,567" and then "1,234,567". The sign was taken off first because it would count as a
    // digit.
    for (auto i = static_cast<long>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<std::size_t>(i), ",");
    return (negative ? "-" : "") + whole + std::string(digits.substr(point));
}

double factor_value(std::string_view typed) {
    std::string plain;
    for (char c : typed)
        if (c != ',') plain += c;
    return xbase::parse_val(plain);
}

bool unit_link(Table& t5, std::uint32_t target, std::uint32_t reference, double n) {
    if (n == 1.0 || target == reference) return false;
    t5.go(target);
    const std::string target_key = key_of(t5);
    t5.go(reference);
    if (key_of(t5) == target_key) return false;

    t5.go(reference);
    std::array<double, nutrient_count> values = read_nutrients(t5);
    // For a reference in kg the mass is the factor itself. For a counted reference with a mass of
    // 50 and a factor of 2 it becomes 100; a counted one with mass 0 falls back to the factor.
    double mass = n;
    if (!is_kg(text(t5, f5::unit), KgMatch::any_case) && value(t5, f5::mass) != 0)
        mass = value(t5, f5::mass) * n;
    for (double& v : values) v *= n;

    t5.go(target);
    if (!fits_field(t5, column(f5::mass), mass)) {
        refuse_too_wide(t5, column(f5::mass), mass);
        return false;
    }
    if (const int bad = first_misfit(t5, values); bad >= 0) {
        refuse_too_wide(t5, bad,
                        values[static_cast<std::size_t>(bad - column(first_nutrient_field))]);
        return false;
    }
    // Asked only after the mass and all nutrients have passed the width check, so an OK is not
    // followed by a refusal.
    if (!rewrite_confirmed()) return false;
    // The row is set once more after the question, so the writes go to the target wherever the
    // pointer stood meanwhile.
    t5.go(target);
    write_nutrients(t5, values);
    t5.replace(column(f5::mass), mass);
    return true;
}

bool change_weight(Table& t5, std::uint32_t target, double w) {
    t5.go(target);
    const double old = value(t5, f5::mass);
    if (w == old) return false;
    if (!fits_field(t5, column(f5::mass), w)) {
        refuse_too_wide(t5, column(f5::mass), w);
        return false;
    }
    // An old weight of 0 gives no ratio to scale by, so the question is skipped and only the
    // weight is stored. The same happens on Cancel; false then means that the nutrients were not
    // rescaled, not that nothing was written.
    if (old == 0 || !rewrite_confirmed()) {
        t5.go(target);
        t5.replace(column(f5::mass), w);
        return false;
    }
    t5.go(target);
    std::array<double, nutrient_count> values = read_nutrients(t5);
    // From weight 100 to 150 a value of 20 becomes 20 x 150 / 100 = 30. The old weight cannot be 0
    // here.
    for (double& v : values) v = v * w / old;
    // This check comes after the OK but before the first write, so on a refusal the old weight and
    // the old nutrients still belong together.
    if (const int bad = first_misfit(t5, values); bad >= 0) {
        refuse_too_wide(t5, bad,
                        values[static_cast<std::size_t>(bad - column(first_nutrient_field))]);
        return false;
    }
    write_nutrients(t5, values);
    t5.replace(column(f5::mass), w);
    return true;
}

}  // namespace basedata
