// The stock in/out window moved through a month: 22 "내일" presses in the food
// mode from the first day of a 180-day term, each a closing roll through
// every later day and the opening of the next day, beside 22 bare reads of
// the same later rows (seek and skip, and the master) in the same run; the
// best of three such months.
//
// The term: 180 calendar days of 2,000 items; a day holds 150 carried rows,
// 20 receipts and 45 meal-use rows of three work paths (38,700 rows), the
// master 2,000 rows, balanced day by day so that each roll reads every later
// row and writes only what it must.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "planning/ledger.h"
#include "planning/stock_window.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kDays = 180;
constexpr int kItems = 2000;
constexpr int kWindow = 150;  // items in stock on a day
constexpr int kShift = 10;    // items leaving and entering each day
constexpr int kPresses = 22;

// Calendar days from 2003-01-01, as the window's day moves count them.
std::string day_key(int day) {
    using namespace std::chrono;
    const year_month_day d{sys_days{year{2003} / January / 1} + days{day}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

std::string item_key(int item) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", item);
    return xbase::pad_bytes(xbase::to_cp949("품목") + buf, 20) + xbase::pad_bytes("A", 10) +
           xbase::pad_bytes("", 10) + xbase::pad_bytes("kg", 4);
}

void put_key(xbase::Table& t, const std::string& key) {
    t.replace("foodstuffs", key.substr(0, 20));
    t.replace("std1", key.substr(20, 10));
    t.replace("std2", key.substr(30, 10));
    t.replace("unit", key.substr(40, 4));
}

void put(xbase::Table& t, const std::string& date, const std::string& key, const std::string& smemo,
         double input, double output, double stock, const std::string& id2) {
    t.append_blank();
    t.replace("yyyy", date.substr(0, 4));
    t.replace("mm", date.substr(4, 2));
    t.replace("dd", date.substr(6, 2));
    put_key(t, key);
    t.replace("input", input);
    t.replace("output", output);
    t.replace("stock", stock);
    t.replace("smemo", smemo);
    t.replace("id2", id2);
}

std::unique_ptr<xbase::Table> new_table(const fs::path& folder, const char* name,
                                        const datastore::TableDef& def) {
    const fs::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    return xbase::Table::open(path, xbase::OpenMode::exclusive);
}

void make_empty(const fs::path& folder, datastore::Folder kind, const char* name) {
    const auto& def = datastore::table_def(kind, name);
    auto t = new_table(folder, name, def);
    if (!def.tags.empty()) t->reindex(def.tags);
}

void make_term(const fs::path& work) {
    using datastore::Folder;
    const auto& led_def = datastore::table_def(Folder::work, "sfdbf4");
    const auto& mas_def = datastore::table_def(Folder::work, "sfdbf41");
    auto led = new_table(work, "sfdbf4", led_def);
    auto mas = new_table(work, "sfdbf41", mas_def);
    const std::string carried = xbase::to_cp949("이월"), meal = xbase::to_cp949("급식");
    const char* paths[] = {"1111 ", "1112 ", "1113 "};
    std::vector<long> bal(kItems, 0);  // in thousandths
    for (int k = 0; k < kWindow; ++k) bal[k] = 100000;
    for (int d = 0; d < kDays; ++d) {
        const std::string date = day_key(d);
        const int first = d * kShift;
        for (int k = 0; k < kWindow; ++k)
            if (bal[first + k] != 0)
                put(*led, date, item_key(first + k), carried, 0, 0, bal[first + k] / 1000.0, "");
        for (int k = 0; k < kShift; ++k) {
            put(*led, date, item_key(first + kWindow + k), "SCH0001", 100, 0, 0, "111");
            bal[first + kWindow + k] += 100000;
            put(*led, date, item_key(first + kShift + k), "SCH0002", 5, 0, 0, "111");
            bal[first + kShift + k] += 5000;
        }
        for (int k = 0; k < 45; ++k) {
            const int item = k < kShift ? first + k : first + 20 + k;
            const long used = k < kShift ? bal[item] : 1000;
            put(*led, date, item_key(item), meal, 0, used / 1000.0, 0, paths[k % 3]);
            bal[item] -= used;
        }
    }
    for (int i = 0; i < kItems; ++i) {
        mas->append_blank();
        put_key(*mas, item_key(i));
        const std::string end = day_key(kDays - 1);
        mas->replace("yyyy", end.substr(0, 4));
        mas->replace("mm", end.substr(4, 2));
        mas->replace("dd", end.substr(6, 2));
        mas->replace("input", 0.0);
        mas->replace("output", 0.0);
        mas->replace("stock", bal[i] / 1000.0);
        mas->replace("ssort", "5");
        mas->replace("psort", "p");
    }
    led->reindex(led_def.tags);
    mas->reindex(mas_def.tags);
}

// The rows a roll from `from` walks, read once with seek and skip, and the master.
double bare_read(const std::string& from) {
    auto& led = xbase::WorkAreas::global().get(planning::ledger_alias);
    auto& mas = xbase::WorkAreas::global().get(planning::master_alias);
    const int f[] = {led.field_index("yyyy"), led.field_index("mm"),
                     led.field_index("dd"),   led.field_index("foodstuffs"),
                     led.field_index("std1"), led.field_index("std2"),
                     led.field_index("unit"), led.field_index("smemo")};
    const int n[] = {led.field_index("input"), led.field_index("output"), led.field_index("stock")};
    double sum = 0;
    std::size_t bytes = 0;
    led.set_order(planning::ledger_alias);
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

void run_month(const fs::path& dir) {
    using datastore::Folder;
    const fs::path work = dir / "workdata", base = dir / "basedata", tempx = dir / "tempx";
    for (const auto& f : {work, base, tempx}) fs::create_directories(f);
    platform::set_program_folder(dir);
    for (const char* t :
         {"sfdbf42", "sfdbf43", "sfdbf44", "sfdbf4c", "sfdbf4c1", "sfrep4", "sfrep14", "sfrep141"})
        datastore::make_catalogue_template(tempx, t);
    for (const char* t : {"lconfig", "ldefine", "olist"}) make_empty(dir, Folder::program, t);
    make_empty(work, Folder::work, "sfdbf22");
    make_empty(base, Folder::base, "sfdbf5");
    make_term(work);

    auto& areas = xbase::WorkAreas::global();
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "olist");
    auto& g = core::g();
    g.tymd(1) = day_key(0);
    g.tymd(8) = std::string("14");
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = "basedata\\";
    g.tdir(2) = "workdata\\";

    planning::StockWindowSet w;
    w.open(xbase::to_cp949("식품입출--학교.식당.1라인.중식.01 / 01 (수)"), "menu3100");
    // The first roll from the made term rewrites the carried rows' codes
    // once; it is not what a press costs afterwards.
    w.day_move(1);
    w.day_move(-1);

    // The best of three months, the machine being shared: each month is 22
    // presses from the first day (timed, each beside its bare read), then
    // 22 "어제" presses back to the first day (not timed).
    double presses = 1e9, bare = 1e9, sink = 0;
    for (int run = 0; run < 3; ++run) {
        double p = 0, b = 0;
        for (int i = 0; i < kPresses; ++i) {
            const std::string from = w.ymd1;
            p += seconds([&] { w.day_move(1); });
            b += seconds([&] { sink += bare_read(from); });
        }
        presses = std::min(presses, p);
        bare = std::min(bare, b);
        if (run < 2)
            for (int i = 0; i < kPresses; ++i) w.day_move(-1);
    }
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 4)\n",
                "22 \"tomorrow\" presses over 180 days", presses, bare,
                bare > 0 ? presses / bare : 0.0);
    std::printf("%-44s %9s\n", "day shown after the presses", w.ymd1.c_str());
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    w.close();
    areas.close_all();
}

const bool added = add_bench("stock_window", run_month);

}  // namespace
}  // namespace bench
