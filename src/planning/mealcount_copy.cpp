#include "planning/mealcount_copy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/day_key.h"
#include "core/put_field.h"
#include "core/globals.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::K;
using xbase::Table;

constexpr std::string_view kTargetAlias = "ssfdbf4a";
constexpr std::string_view kOrder = "sfdbf4a";




// Byte 4 of id2: the meal time; blank for a row of no work path.
char meal_time(std::string_view id2) { return id2.size() >= 4 ? id2[3] : ' '; }
bool no_path(std::string_view id2) { return meal_time(id2) == ' '; }
bool same_path(std::string_view id2, std::string_view code) {
    return xbase::pad_bytes(id2, 5).substr(0, 4) == xbase::pad_bytes(code, 5).substr(0, 4);
}

// A meal-count row of a date as it stands now, read while a walk stands on
// it: a shared table reads a row again from the file when it is gone back to.
struct CountRow {
    std::uint32_t rec = 0;
    std::string id2, foodstuffs, std1, std2, unit, ssort;
    double input = 0, stock = 0;
    bool blank = false;  // judged only when a walk is given the fields to judge by
};

// Calls body(row) for the rows of a date in key order while it returns true.
template <class Body>
void walk_date(Table& t, std::string_view day, Body body,
               const std::vector<int>* blank_fields = nullptr) {
    if (!t.seek(day)) return;
    const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd"),
              id2 = t.field_index("id2"), name = t.field_index("foodstuffs"),
              std1 = t.field_index("std1"), std2 = t.field_index("std2"),
              unit = t.field_index("unit"), ssort = t.field_index("ssort"),
              input = t.field_index("input"), stock = t.field_index("stock");
    for (; !t.eof() && t.str(y) + t.str(m) + t.str(d) == day; t.skip()) {
        CountRow r;
        r.rec = t.recno();
        r.id2 = t.str(id2);
        r.foodstuffs = t.str(name);
        r.std1 = t.str(std1);
        r.std2 = t.str(std2);
        r.unit = t.str(unit);
        r.ssort = t.str(ssort);
        r.input = t.num(input);
        r.stock = t.num(stock);
        if (blank_fields) r.blank = core::is_blank_row(t, *blank_fields);
        if (!body(std::move(r))) return;
    }
}

// The rows of a date in key order, each judged blank or not when the fields
// to judge by are given.
std::vector<CountRow> rows_of(Table& t, std::string_view day,
                              const std::vector<int>* blank_fields = nullptr) {
    std::vector<CountRow> out;
    walk_date(
        t, day,
        [&](CountRow&& r) {
            out.push_back(std::move(r));
            return true;
        },
        blank_fields);
    return out;
}

// The target's rows of a date for the copy: where each is, its code and
// whether it is blank, and the fields the yearly check reads (name, std1,
// group) for the rows of a path up to the first one that is no yearly row:
// the check stops there, so the rows after it need no more.
std::vector<CountRow> target_rows(Table& t, std::string_view day,
                                  const std::vector<int>& blank_fields) {
    std::vector<CountRow> out;
    if (!t.seek(day)) return out;
    const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd"),
              id2 = t.field_index("id2"), name = t.field_index("foodstuffs"),
              std1 = t.field_index("std1"), ssort = t.field_index("ssort");
    const std::string yearly_count = K("연급식인원"), yearly_days = K("연급식회수");
    bool checking = true;
    for (; !t.eof() && t.str(y) + t.str(m) + t.str(d) == day; t.skip()) {
        CountRow r;
        r.rec = t.recno();
        r.id2 = t.str(id2);
        r.blank = core::is_blank_row(t, blank_fields);
        if (checking && !no_path(r.id2)) {
            r.foodstuffs = t.str(name);
            r.std1 = t.str(std1);
            r.ssort = t.str(ssort);
            const std::string_view s1 = xbase::trim(r.std1), n = xbase::trim(r.foodstuffs);
            checking = (s1 == "9$" && n == yearly_count) || (s1 == "9#" && n == yearly_days);
        }
        out.push_back(std::move(r));
    }
    return out;
}

// The date whose yearly values seed a new date: the latest earlier date with
// rows, else the earliest later one, else the date itself.
std::string source_date(Table& t, std::string_view ymd1) {
    t.seek_near(ymd1);
    if (t.eof())
        t.go_bottom();
    else
        t.skip(-1);
    if (!t.bof() && !t.eof()) {
        const std::string earlier = core::day_key(t);
        if (earlier < ymd1) return earlier;
    }
    // Past the date's own rows, which a copy cut short may have left.
    t.seek_near(ymd1);
    while (!t.eof() && core::day_key(t) == ymd1) t.skip(1);
    return t.eof() ? std::string(ymd1) : core::day_key(t);
}

// Groups of the yearly rows in the order they are appended; B is the day
// counter.
constexpr std::array<char, 4> kGroups = {'8', '9', 'A', 'B'};

// Seeds the yearly rows of a date new in the target. A date whose rows are
// all yearly rows, fewer than twelve, is a seeding cut short: the missing
// ones are seeded. Rows of no path do not count (the copy takes them over);
// any other row means the date was seeded whole before.
// `day` holds the date's rows as they stand. True when it wrote anything.
bool seed_yearly_rows(Table& t, std::string_view ymd1, std::string_view code,
                      const std::vector<CountRow>& day) {
    const std::string prefix = xbase::pad_bytes(code, 5).substr(0, 3);
    bool present[4][3] = {};
    for (const CountRow& row : day) {
        const std::string id2 = xbase::pad_bytes(row.id2, 5);
        if (no_path(id2)) continue;
        const char mt = meal_time(id2);
        const std::string& std1 = row.std1;
        const std::string name = std::string(xbase::trim(row.foodstuffs));
        const std::string group = std::string(xbase::trim(row.ssort));
        int slot = -1;
        for (int g = 0; g < 4; ++g)
            if (group == std::string(1, kGroups[std::size_t(g)]) &&
                xbase::trim(std1) == (g < 3 ? "9$" : "9#") &&
                name == (g < 3 ? K("연급식인원") : K("연급식회수")))
                slot = g;
        if (slot < 0 || id2.substr(0, 3) != prefix || id2[4] != ' ' || mt < '1' || mt > '3')
            return false;
        present[slot][mt - '1'] = true;
    }
    bool changed = false;
    const std::string from = source_date(t, ymd1);
    // values[group][meal time 1..3]
    double values[4][3] = {};
    bool seen[4][3] = {};
    for (const CountRow& row : rows_of(t, from)) {
        const std::string& id2 = row.id2;
        if (no_path(id2)) {
            t.go(row.rec);
            t.remove();
            changed = true;
            continue;
        }
        const char mt = meal_time(id2);
        if (mt < '1' || mt > '3') continue;
        const std::string& std1 = row.std1;
        const char group = xbase::trim(row.ssort).empty() ? ' ' : row.ssort[0];
        int g = -1;
        if (group == 'B') {
            if (std1.compare(0, 2, "9#") == 0) g = 3;
        } else if (std1.compare(0, 2, "9$") == 0) {
            for (int i = 0; i < 3; ++i)
                if (kGroups[std::size_t(i)] == group) g = i;
        }
        if (g < 0 || seen[g][mt - '1']) continue;
        seen[g][mt - '1'] = true;
        values[g][mt - '1'] = row.stock;
    }

    for (int g = 0; g < 4; ++g) {
        for (int m = 0; m < 3; ++m) {
            if (present[g][m]) continue;
            changed = true;
            t.append_blank();
            t.replace("yyyy", ymd1.substr(0, 4));
            t.replace("mm", ymd1.substr(4, 2));
            t.replace("dd", ymd1.substr(6, 2));
            t.replace("foodstuffs", g < 3 ? K("연급식인원") : K("연급식회수"));
            t.replace("std1", g < 3 ? "9$" : "9#");
            t.replace("ssort", std::string(1, kGroups[std::size_t(g)]));
            t.replace("stock", values[g][m]);
            t.replace("id2", prefix + char('1' + m));
        }
    }
    return changed;
}

// Closes the target when the copy stops on an error; a normal end closes it
// itself, so that an error of the last write is raised.
struct TargetGuard {
    bool armed = true;
    ~TargetGuard() {
        if (!armed) return;
        try {
            xbase::WorkAreas::global().close(kTargetAlias);
        } catch (...) {
        }
    }
};

}  // namespace

void save4a(Table& source, std::string_view ymd1, std::string_view id2_in) {
    core::check_day_key(ymd1);
    const std::string code = xbase::pad_bytes(id2_in, 5);
    auto& areas = xbase::WorkAreas::global();
    areas.close(kTargetAlias);
    Table& t = areas.use(platform::host_path(core::g().tdir(4)), "sfdbf4a", kTargetAlias,
                         xbase::OpenMode::shared, kOrder);
    TargetGuard guard;

    // A blank row a copy cut short left would count as an earlier date. The
    // date's own blank rows go as its one walk meets them.
    core::drop_blank_rows(t, kOrder, ymd1, false);
    const std::vector<int> blank_fields = core::non_key_fields(t);
    std::vector<CountRow> rows = target_rows(t, ymd1, blank_fields);
    for (const CountRow& r : rows)
        if (r.blank) {
            t.go(r.rec);
            t.remove();
        }
    if (xbase::deleted_hidden())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const CountRow& r) { return r.blank; }),
                   rows.end());

    // The date's rows in the order they had before any is rewritten, so that
    // a row whose key moves further on is not met again; read again when the
    // seeding added some. Their codes as read then: the walk below writes
    // only the row it takes.
    if (seed_yearly_rows(t, ymd1, code, rows)) rows = rows_of(t, ymd1);
    std::size_t at = 0;

    core::use_order(source, kOrder);
    for (const CountRow& src : rows_of(source, ymd1)) {
        while (at < rows.size()) {
            const std::string& id2 = rows[at].id2;
            if (same_path(id2, code)) {
                t.go(rows[at].rec);
                break;
            }
            if (no_path(id2)) {
                t.go(rows[at].rec);
                t.replace("id2", code);
                break;
            }
            ++at;
        }
        if (at < rows.size()) {
            ++at;
        } else {
            t.append_blank();
            t.replace("yyyy", ymd1.substr(0, 4));
            t.replace("mm", ymd1.substr(4, 2));
            t.replace("dd", ymd1.substr(6, 2));
            t.replace("id2", code);
        }
        core::put_text(t, "foodstuffs", src.foodstuffs);
        core::put_text(t, "std1", src.std1);
        core::put_text(t, "std2", src.std2);
        core::put_text(t, "unit", src.unit);
        core::put_text(t, "ssort", src.ssort);
        core::put_num(t, "input", src.input);
        core::put_num(t, "stock", src.stock);
    }

    for (; at < rows.size(); ++at) {
        const std::string& id2 = rows[at].id2;
        if (!same_path(id2, code) && !no_path(id2)) continue;
        t.go(rows[at].rec);
        if (!t.deleted()) t.remove();
    }
    guard.armed = false;
    areas.close(kTargetAlias);
}

}  // namespace planning
