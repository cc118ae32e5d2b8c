#pragma once

// The stock term the ledger benchmarks move through: 180 days of 2,000 items;
// a day holds 150 carried rows, 20 receipts and 45 meal-use rows of three
// work paths (38,700 rows), the master 2,000 rows. The rows are balanced day
// by day (every carried row is the previous day's closing stock), so that a
// roll reads every later row and writes only what it must. The day keys are
// the caller's: the window's day moves count calendar days, the bare roll
// does not care.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datastore/catalogue.h"
#include "planning/ledger.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench::term {

inline constexpr int kDays = 180;
inline constexpr int kItems = 2000;
inline constexpr int kWindow = 150;  // items in stock on a day
inline constexpr int kShift = 10;    // items leaving and entering each day

// Item keys as the master stores them: a name, a grade, blank std2, "kg".
inline const std::string& item_key(int item) {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 2 * kItems; ++i) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04d", i);
            k.push_back(xbase::pad_bytes(xbase::to_cp949("품목") + buf, 20) +
                        xbase::pad_bytes("A", 10) + xbase::pad_bytes("", 10) +
                        xbase::pad_bytes("kg", 4));
        }
        return k;
    }();
    return keys[static_cast<std::size_t>(item)];
}

inline void put_key(xbase::Table& t, const std::string& key) {
    t.replace("foodstuffs", key.substr(0, 20));
    t.replace("std1", key.substr(20, 10));
    t.replace("std2", key.substr(30, 10));
    t.replace("unit", key.substr(40, 4));
}

inline void put_date(xbase::Table& t, const std::string& date) {
    t.replace("yyyy", date.substr(0, 4));
    t.replace("mm", date.substr(4, 2));
    t.replace("dd", date.substr(6, 2));
}

inline void put(xbase::Table& t, const std::string& date, const std::string& key,
                const std::string& smemo, double input, double output, double stock,
                const std::string& id2) {
    t.append_blank();
    put_date(t, date);
    put_key(t, key);
    t.replace("input", input);
    t.replace("output", output);
    t.replace("stock", stock);
    t.replace("smemo", smemo);
    t.replace("id2", id2);
}

// The table made without its tags, to be filled, then indexed in one go.
inline std::unique_ptr<xbase::Table> new_table(const std::filesystem::path& folder,
                                               const char* name, const datastore::TableDef& def) {
    const std::filesystem::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    return xbase::Table::open(path, xbase::OpenMode::exclusive);
}

// Calendar days from 2003-01-01, as the windows' day moves count them: the
// key of day d.
inline std::string calendar_day_key(int day) {
    using namespace std::chrono;
    const year_month_day d{sys_days{year{2003} / January / 1} + days{day}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

// Which master rows carry the last day: only the items the ledger meets, or
// every item.
enum class MasterDates { met_items, every_item };

// The term's ledger sfdbf4 and master sfdbf41 in `work`, day d keyed day_key(d);
// a term of `term_days` days (up to twice kDays) has a master of every item
// it meets, at least kItems.
inline void make_term(const std::filesystem::path& work, std::string (*day_key)(int),
                      MasterDates dated, int term_days = kDays) {
    const int items = std::max(kItems, term_days * kShift + kWindow + kShift);
    using datastore::Folder;
    const auto& led_def = datastore::table_def(Folder::work, "sfdbf4");
    const auto& mas_def = datastore::table_def(Folder::work, "sfdbf41");
    auto led = new_table(work, "sfdbf4", led_def);
    auto mas = new_table(work, "sfdbf41", mas_def);
    const std::string carried = xbase::to_cp949("이월"), meal = xbase::to_cp949("급식");
    const char* paths[] = {"1111 ", "1112 ", "1113 "};
    std::vector<long> bal(static_cast<std::size_t>(items), 0);  // in thousandths
    for (int k = 0; k < kWindow; ++k) bal[k] = 100000;
    for (int d = 0; d < term_days; ++d) {
        const std::string date = day_key(d);
        const int first = d * kShift;
        for (int k = 0; k < kWindow; ++k)
            if (bal[first + k] != 0)
                put(*led, date, item_key(first + k), carried, 0, 0, bal[first + k] / 1000.0, "");
        // Receipts: the items entering tomorrow, and some staying.
        for (int k = 0; k < kShift; ++k) {
            put(*led, date, item_key(first + kWindow + k), "SCH0001", 100, 0, 0, "111");
            bal[first + kWindow + k] += 100000;
            put(*led, date, item_key(first + kShift + k), "SCH0002", 5, 0, 0, "111");
            bal[first + kShift + k] += 5000;
        }
        // Meal use of three paths: the leaving items used up, others a little.
        for (int k = 0; k < 45; ++k) {
            const int item = k < kShift ? first + k : first + 20 + k;
            const long used = k < kShift ? bal[item] : 1000;
            put(*led, date, item_key(item), meal, 0, used / 1000.0, 0, paths[k % 3]);
            bal[item] -= used;
        }
    }
    const std::string end = day_key(term_days - 1);
    for (int i = 0; i < items; ++i) {
        mas->append_blank();
        put_key(*mas, item_key(i));
        const bool met = i < (term_days - 1) * kShift + kWindow + kShift;
        if (met || dated == MasterDates::every_item) put_date(*mas, end);
        mas->replace("input", 0.0);
        mas->replace("output", 0.0);
        mas->replace("stock", bal[i] / 1000.0);
        mas->replace("ssort", "5");
        mas->replace("psort", "p");
    }
    led->reindex(led_def.tags);
    mas->reindex(mas_def.tags);
}

// The ledger rows from `from` on, read once with seek and skip in the
// current order, and the master once.
inline double bare_read(const std::string& from) {
    auto& led = xbase::WorkAreas::global().get(planning::ledger_alias);
    auto& mas = xbase::WorkAreas::global().get(planning::master_alias);
    const int f[] = {led.field_index("yyyy"), led.field_index("mm"),
                     led.field_index("dd"),   led.field_index("foodstuffs"),
                     led.field_index("std1"), led.field_index("std2"),
                     led.field_index("unit"), led.field_index("smemo")};
    const int n[] = {led.field_index("input"), led.field_index("output"), led.field_index("stock")};
    double sum = 0;
    std::size_t bytes = 0;
    for (led.seek_near(from); !led.eof(); led.skip(1)) {
        for (int i : f) bytes += led.str(i).size();
        for (int i : n) sum += led.num(i);
    }
    for (mas.go_top(); !mas.eof(); mas.skip(1)) {
        for (int i : f) bytes += mas.str(i).size();
        sum += mas.num(n[2]);
    }
    return sum + static_cast<double>(bytes);
}

}  // namespace bench::term
