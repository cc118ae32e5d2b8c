#pragma once

// The day the cost sheet benchmarks open: 15 dishes of 10 lines over 80
// foodstuffs, 250 persons each, on the first day of the stock term, and a
// foodstuff master of 3,000 rows. Day d of the term is keyed date_key(d).

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "datastore/catalogue.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench::costday {

inline constexpr int kFoodstuffs = 3000;
inline constexpr int kDishes = 15;
inline constexpr int kLines = 10;
inline constexpr int kDayItems = 80;
inline constexpr const char* kCode = "1111 ";

inline std::string date_key(int day) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "2003%02d%02d", 1 + day / 28, 1 + day % 28);
    return buf;
}

// The foodstuff master sfdbf5 in `base`; `with_loss` gives the items a
// preparation loss.
inline void make_foodstuffs(const std::filesystem::path& base, bool with_loss) {
    fill_catalogue_table(base, datastore::Folder::base, "sfdbf5", "sfdbf5",
                         [with_loss](xbase::Table& f) {
                             for (int i = 0; i < kFoodstuffs; ++i) {
                                 f.append_blank();
                                 term::put_key(f, term::item_key(i));
                                 f.replace("calorie", 100.0 + i % 50);
                                 f.replace("protein", 2.0 + i % 7);
                                 if (with_loss) f.replace("loss", static_cast<double>(i % 20));
                                 f.replace("uprice", 1000.0 + i);
                             }
                         });
}

// The dishes (sfdbf9), their lines (sfdbf3) in `base` and the day's plan
// (sfdbf1) of the work path kCode in `work`.
inline void make_dishes_and_plan(const std::filesystem::path& base,
                                 const std::filesystem::path& work, const std::string& day) {
    using datastore::Folder;
    using xbase::Table;
    auto dish = [](int d) { return xbase::K("요리") + std::to_string(10 + d); };
    fill_catalogue_table(base, Folder::base, "<recipe>9", "sfdbf9", [&](Table& r) {
        for (int d = 0; d < kDishes; ++d) {
            r.append_blank();
            r.replace("menu", dish(d));
        }
    });
    fill_catalogue_table(base, Folder::base, "<recipe>3", "sfdbf3", [&](Table& r) {
        for (int d = 0; d < kDishes; ++d)
            for (int j = 0; j < kLines; ++j) {
                r.append_blank();
                r.replace("menu", dish(d));
                term::put_key(r, term::item_key((d * kLines + j) % kDayItems));
                r.replace("umass", 20.0 + j);
                r.replace("ssort", j % 3 ? "5" : "1");
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](Table& p) {
        for (int d = 0; d < kDishes; ++d) {
            p.append_blank();
            term::put_date(p, day);
            char n[4];
            std::snprintf(n, sizeof n, "%2d", d + 1);
            p.replace("n", n);
            p.replace("menu", dish(d));
            p.replace("man", 250.0);
            p.replace("id2", kCode);
        }
    });
}

}  // namespace bench::costday
