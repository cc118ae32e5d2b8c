// Closing the first day of a term's meal counts: the counters saved and the
// running totals and day counters of every later day rewritten, beside a bare
// seek and skip over the same rows writing the same fields.

#include <cstdio>
#include <string>
#include <vector>

#include "basedata/mealcount.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench {
namespace {

constexpr int kDays = 180;
constexpr int kCloses = 20;

// Twenty days to a month: 0 gives "20030301", 19 gives "20030320", 20 gives "20030401" and 179
// gives "20031120". The keys rise as text, so date order and index order agree.
std::string day_key(int i) {
    // 180 school days from March on, five a week.
    const int month = 3 + i / 20, day = 1 + i % 20;
    char buf[9];
    std::snprintf(buf, sizeof buf, "2003%02d%02d", month, day);
    return buf;
}

void run_mealcount_bench(const std::filesystem::path& dir) {
    const auto& def_day = datastore::table_def(datastore::Folder::work, "sfdbf4a");
    const auto& def_templ = datastore::table_def(datastore::Folder::work, "sfdbf4a1");
    const auto day_path = dir / "sfdbf4a.dbf";
    const auto templ_path = dir / "sfdbf4a1.dbf";
    xbase::Table::create(day_path, def_day.fields);
    xbase::Table::create(templ_path, def_templ.fields);
    {
        // The rows go in first and the tags are built once afterwards. The block ends both
        // exclusive handles before the tables are opened again below.
        auto t = xbase::Table::open(day_path, xbase::OpenMode::exclusive);
        for (int d = 0; d < kDays; ++d)
            for (const auto& r : datastore::meal_count_rows()) {
                const std::string std1 = r.std1;
                // Only rows whose std1 starts with "1+" begin with a count of 100; the others
                // start at 0.
                put_meal_count(*t, r, day_key(d), std1.rfind("1+", 0) == 0 ? 100 : 0);
            }
        t->reindex(def_day.tags);
        auto tp = xbase::Table::open(templ_path, xbase::OpenMode::exclusive);
        for (const auto& r : datastore::meal_count_rows()) put_meal_count(*tp, r, "        ", 0);
        tp->reindex(def_templ.tags);
    }
    auto day = xbase::Table::open(day_path);
    auto templ = xbase::Table::open(templ_path);
    day->set_order("sfdbf4a");
    templ->set_order("sfdbf4a1");
    const std::string first = day_key(0), second = day_key(1);

    basedata::MealCounters m;
    m.pi = 1;
    // Run once outside the timing, since the timed passes reuse the counters held in m.
    basedata::sfddate52(m, *day, *templ, first);
    double ours = seconds([&] {
        // The passes type 100 to 119, so no pass repeats the number before it.
        for (int i = 0; i < kCloses; ++i) {
            basedata::type_counter(m, 11, 100 + i);  // "1 학년" of group 9
            basedata::save_counters(m, *day);
            basedata::sfddate54(m, *day, first);
        }
    });

    // The same writes, knowing the fields by position.
    const int ssort = day->field_index("ssort"), std1 = day->field_index("std1"),
              stock = day->field_index("stock");
    // Only bound counters have a record to write. A '$' counter is stored in thousands, so 2500 in
    // memory becomes 2.5 in the table.
    std::vector<std::pair<std::uint32_t, double>> first_rows;
    for (const auto& c : m.counters)
        if (c.bound) first_rows.emplace_back(c.recno, c.role == '$' ? c.value / 1000 : c.value);
    double bare = seconds([&] {
        for (int i = 0; i < kCloses; ++i) {
            for (const auto& [recno, value] : first_rows) {
                day->go(recno);
                day->replace(stock, value);
            }
            // Both start afresh in each pass from the counters the last close left in m, so every
            // bare pass writes the same figures.
            double running = m.counters[19].value, counter = m.counters[39].value;
            // The order set above puts later days after this one, so skipping to the end covers
            // the remaining 179 days.
            day->seek(second);
            for (; !day->eof(); day->skip()) {
                // An '@' row adds its count to the running total and a '$' row receives the total
                // so far in thousands: from 100, an '@' row of 100 makes 200 and the next '$' row
                // gets 0.2.
                if (day->str(ssort) == "9") {
                    const std::string s = day->str(std1);
                    if (s[1] == '@') running += day->num(stock);
                    if (s[1] == '$') day->replace(stock, running / 1000);
                } else if (day->str(ssort) == "B" && day->str(std1)[1] == '#') {
                    // The day counter grows by one per matching row: from 1, the next rows get 2,
                    // 3 and so on.
                    day->replace(stock, counter += 1);
                }
            }
        }
    });
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 1.5)\n",
                "close the first of 180 meal-count days", ours / kCloses, bare / kCloses,
                bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}

// This initializer runs before main, which then finds the benchmark in the registry by its name.
const bool added = add_bench("mealcount", run_mealcount_bench);

}  // namespace
}  // namespace bench
