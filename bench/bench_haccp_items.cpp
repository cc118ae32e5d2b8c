// The HACCP item lists: for every day of a 180-day term (12 dishes and about
// 150 ingredient lines a day, the day's dishes read from the ingredient
// table), the completion of the attribute rows and the page 2 foodstuff list
// with its colour cells, over an attribute table of 3,000 foodstuffs;
// beside the same seeks, skips and appends made with the engine alone.
// Each side runs on its own fresh copy of the tables; medians of five runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_haccp_fixture.h"
#include "bench_registry.h"
#include "datastore/catalogue.h"
#include "haccp/items.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;
using namespace bench::haccp_pages;

constexpr int term_days = 180;
constexpr int dishes_a_day = 12;
constexpr int dish_count = 400;
constexpr int foodstuff_count = 3000;
constexpr int runs = 5;

// Lines of dish d: 12 or 13 foodstuffs spread over the master.
std::vector<int> dish_lines(int d) {
    std::vector<int> out;
    const int count = 12 + d % 2;
    for (int k = 0; k < count; ++k) out.push_back((d * 37 + k * 211) % foodstuff_count);
    return out;
}

std::vector<std::string> day_dishes(int day) {
    std::vector<std::string> out;
    for (int k = 0; k < dishes_a_day; ++k)
        out.push_back(dish_name((day * 7 + k * 31) % dish_count));
    return out;
}

// The seed: the ingredient table, the empty dish rows, 3,000 foodstuff rows
// and the empty list.
void make_seed(const fs::path& seed) {
    const fs::path base = seed / "basedata", tempx = seed / "tempx";
    bench::fill_catalogue_table(base, Folder::base, "<recipe>3", "sfdbf3", [](xbase::Table& t) {
        for (int d = 0; d < dish_count; ++d)
            for (int f : dish_lines(d))
                put(t, {{"menu", dish_name(d)},
                        {"foodstuffs", food_name(f)},
                        {"std1", food_std1(f)},
                        {"unit", f % 3 ? "kg" : "ea"}});
    });
    bench::fill_catalogue_table(base, Folder::base, "hcsfdbf9", "hcsfdbf9");
    bench::fill_catalogue_table(base, Folder::base, "hcsfdbf5", "hcsfdbf5", [](xbase::Table& t) {
        for (int f = 0; f < foodstuff_count; ++f) {
            put_food(t, f);
            t.replace("heat", static_cast<double>(f % 4));
            for (const char* p : {"print2", "print4", "print5"}) t.replace(p, 1.0);
        }
    });
    bench::fill_catalogue_table(base, Folder::base, "hygiene", "hygiene");
    bench::fill_catalogue_table(tempx, Folder::tempx, "haccp123", "haccp123");
}

std::vector<haccp::Day> term(const std::string& ingredients) {
    std::vector<haccp::Day> out;
    const std::chrono::year_month_day first{std::chrono::year{2003} / 3 / 3};
    for (int d = 0; d < term_days; ++d) {
        haccp::Day day;
        day.key = bench::day_key_from(first, d);
        for (const std::string& dish : day_dishes(d)) day.dishes.push_back(dish);
        day.ingredients = ingredients;
        out.push_back(std::move(day));
    }
    return out;
}

double run_ours(const fs::path& folder, const std::vector<haccp::Day>& days) {
    auto& areas = xbase::WorkAreas::global();
    open_pages_store(folder);
    const double s = bench::seconds([&] {
        for (const haccp::Day& day : days) {
            haccp::mkhcdbf(day, haccp::menu_sheet);
            haccp::rebuild_items(day, 2, haccp::menu_sheet);
        }
    });
    areas.close_all();
    return s;
}

// The same work written against the engine: seek every dish row and append
// the missing ones, seek every ingredient line's foodstuff row; then empty
// the list, seek each line's row and the list, append the new ones, and
// write the colour cells of every list row from its foodstuff row.
double run_bare(const fs::path& folder, const std::vector<haccp::Day>& days) {
    const BareTables bare = open_bare(folder, true);
    const auto &lines = bare.lines, &dishes = bare.dishes, &foods = bare.foods, &list = bare.list;
    auto key_of = [](const xbase::Table& t) {
        return t.str("foodstuffs") + t.str("std1") + t.str("std2");
    };
    auto each_line = [&](const haccp::Day& day, const std::function<void()>& body) {
        std::vector<std::string> seen;
        for (const std::string& dish : day.dishes) {
            const std::string key = xbase::pad_bytes(dish, 20);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            if (!lines->seek(key)) continue;
            for (; !lines->eof() && lines->str("menu") == key; lines->skip()) body();
        }
    };
    return bench::seconds([&] {
        for (const haccp::Day& day : days) {
            for (const std::string& dish : day.dishes) {
                if (dishes->seek(xbase::pad_bytes(dish, 20))) continue;
                dishes->append_blank();
                dishes->replace("menu", dish);
                for (const char* p : {"print1", "print6", "print7", "print8", "print9", "print13"})
                    dishes->replace(p, 1.0);
                dishes->commit();
                dishes->flush();
            }
            each_line(day, [&] { foods->seek(key_of(*lines)); });
            list->zap();
            each_line(day, [&] {
                const std::string key = key_of(*lines);
                foods->seek(key);
                if (list->seek(key)) return;
                list->append_blank();
                list->replace("fss", foods->str("fss"));
                list->replace("foodstuffs", lines->str("foodstuffs"));
                list->replace("std1", lines->str("std1"));
                list->replace("std2", lines->str("std2"));
                list->commit();
            });
            for (list->go_top(); !list->eof(); list->skip()) {
                foods->seek(key_of(*list));
                for (const char* g : {"gcolor1", "gcolor2", "gcolor3", "gcolor4"})
                    list->replace(g, foods->num("heat") * 100.0);
                list->commit();
            }
            list->go_top();
        }
    });
}

void run_haccp_items_bench(const fs::path& scratch) {
    const fs::path seed = scratch / "seed";
    make_seed(seed);
    const auto days = term("sfdbf3");
    std::vector<double> ours, bare;
    for (int r = 0; r < runs; ++r) {
        bare.push_back(run_bare(fresh_copy(seed, scratch / "bare"), days));
        ours.push_back(run_ours(fresh_copy(seed, scratch / "ours"), days));
    }
    const double o = bench::median(ours), b = bench::median(bare);
    print_ratio("HACCP completion + page 2 list, 180 days", o, b, runs);
}

const bool added = bench::add_bench("haccp_items", run_haccp_items_bench);

}  // namespace
