#include "planning/mealcount_copy.h"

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

// The record numbers of a date's rows in key order, as they stand now.
std::vector<std::uint32_t> rows_of(Table& t, std::string_view day) {
    std::vector<std::uint32_t> out;
    if (!t.seek(day)) return out;
    for (; !t.eof() && core::day_key(t) == day; t.skip()) out.push_back(t.recno());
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
void seed_yearly_rows(Table& t, std::string_view ymd1, std::string_view code) {
    const std::string prefix = xbase::pad_bytes(code, 5).substr(0, 3);
    bool present[4][3] = {};
    for (std::uint32_t recno : rows_of(t, ymd1)) {
        t.go(recno);
        const std::string id2 = xbase::pad_bytes(t.str("id2"), 5);
        if (no_path(id2)) continue;
        const char mt = meal_time(id2);
        const std::string std1 = t.str("std1");
        const std::string name = std::string(xbase::trim(t.str("foodstuffs")));
        const std::string group = std::string(xbase::trim(t.str("ssort")));
        int slot = -1;
        for (int g = 0; g < 4; ++g)
            if (group == std::string(1, kGroups[std::size_t(g)]) &&
                xbase::trim(std1) == (g < 3 ? "9$" : "9#") &&
                name == (g < 3 ? K("연급식인원") : K("연급식회수")))
                slot = g;
        if (slot < 0 || id2.substr(0, 3) != prefix || id2[4] != ' ' || mt < '1' || mt > '3')
            return;
        present[slot][mt - '1'] = true;
    }
    const std::string from = source_date(t, ymd1);
    // values[group][meal time 1..3]
    double values[4][3] = {};
    bool seen[4][3] = {};
    for (std::uint32_t recno : rows_of(t, from)) {
        t.go(recno);
        const std::string id2 = t.str("id2");
        if (no_path(id2)) {
            t.remove();
            continue;
        }
        const char mt = meal_time(id2);
        if (mt < '1' || mt > '3') continue;
        const std::string std1 = t.str("std1");
        const char group = xbase::trim(t.str("ssort")).empty() ? ' ' : t.str("ssort")[0];
        int g = -1;
        if (group == 'B') {
            if (std1.compare(0, 2, "9#") == 0) g = 3;
        } else if (std1.compare(0, 2, "9$") == 0) {
            for (int i = 0; i < 3; ++i)
                if (kGroups[std::size_t(i)] == group) g = i;
        }
        if (g < 0 || seen[g][mt - '1']) continue;
        seen[g][mt - '1'] = true;
        values[g][mt - '1'] = t.num("stock");
    }

    for (int g = 0; g < 4; ++g) {
        for (int m = 0; m < 3; ++m) {
            if (present[g][m]) continue;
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

    // A blank row a copy cut short left would count as an earlier date.
    core::drop_blank_rows(t, kOrder, ymd1);
    seed_yearly_rows(t, ymd1, code);

    // The date's rows in the order they had before any is rewritten, so that
    // a row whose key moves further on is not met again.
    const std::vector<std::uint32_t> rows = rows_of(t, ymd1);
    std::size_t at = 0;

    core::use_order(source, kOrder);
    for (const std::uint32_t src : rows_of(source, ymd1)) {
        source.go(src);
        while (at < rows.size()) {
            t.go(rows[at]);
            if (same_path(t.str("id2"), code)) break;
            if (no_path(t.str("id2"))) {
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
        for (const char* f : {"foodstuffs", "std1", "std2", "unit", "ssort"})
            core::put_text(t, f, source.str(f));
        core::put_num(t, "input", source.num("input"));
        core::put_num(t, "stock", source.num("stock"));
    }

    for (; at < rows.size(); ++at) {
        t.go(rows[at]);
        const std::string id2 = t.str("id2");
        if (!t.deleted() && (same_path(id2, code) || no_path(id2))) t.remove();
    }
    guard.armed = false;
    areas.close(kTargetAlias);
}

}  // namespace planning
