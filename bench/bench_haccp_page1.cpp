// HACCP page 1: each of 2,000 dishes shown in turn over a recipe table of
// 15,000 ingredient lines (the dish row sought, its lines read with their
// foodstuff rows, the three counters, the two derived classes written),
// beside the same seeks and the same two fields replaced with the engine
// alone. Each side runs on its own fresh copy of the tables; medians of five
// runs.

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
#include "haccp/page_dishes.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;
using namespace bench::haccp_pages;

constexpr int dish_count = 2000;
constexpr int line_count = 15000;
constexpr int foodstuff_count = 3000;
constexpr int runs = 5;

// The seed: 15,000 lines spread over 2,000 dishes (7 or 8 each), their
// dish rows, 3,000 foodstuff rows with mixed flags, and the list of all
// dishes.
void make_seed(const fs::path& seed) {
    const fs::path base = seed / "basedata", tempx = seed / "tempx";
    bench::fill_catalogue_table(base, Folder::base, "<recipe>3", "sfdbf3", [](xbase::Table& t) {
        for (int l = 0; l < line_count; ++l) {
            const int f = (l * 211) % foodstuff_count;
            put(t, {{"menu", dish_name(l % dish_count)},
                    {"foodstuffs", food_name(f)},
                    {"std1", food_std1(f)},
                    {"unit", "kg"}});
        }
    });
    bench::fill_catalogue_table(base, Folder::base, "hcsfdbf9", "hcsfdbf9", [](xbase::Table& t) {
        for (int d = 0; d < dish_count; ++d) put(t, {{"menu", dish_name(d)}});
    });
    bench::fill_catalogue_table(base, Folder::base, "hcsfdbf5", "hcsfdbf5", [](xbase::Table& t) {
        for (int f = 0; f < foodstuff_count; ++f) {
            put_food(t, f);
            t.replace("phf", static_cast<double>(f % 3));
            t.replace("wash", static_cast<double>(f % 5 == 0));
            t.replace("disinfect", static_cast<double>(f % 7 == 0));
        }
    });
    bench::fill_catalogue_table(base, Folder::base, "hygiene", "hygiene");
    bench::fill_catalogue_table(tempx, Folder::tempx, "haccp123", "haccp123", [](xbase::Table& t) {
        for (int d = 0; d < dish_count; ++d) put(t, {{"fss", dish_name(d)}});
    });
}

double run_ours(const fs::path& folder) {
    auto& areas = xbase::WorkAreas::global();
    open_pages_store(folder);
    long classes = 0;
    const double s = bench::seconds([&] {
        for (std::uint32_t r = 1; r <= dish_count; ++r) {
            const haccp::DishShown d = haccp::show_dish("sfdbf3", r);
            classes += d.process[1] + d.process[2];
        }
    });
    areas.close_all();
    if (classes == 0) std::printf("haccp page 1: no classes derived\n");
    return s;
}

// The same with the engine: each list row read, its dish row sought, its
// lines sought and each line's foodstuff row sought and read, the two
// fields replaced and the row written.
double run_bare(const fs::path& folder) {
    const BareTables bare = open_bare(folder, false);
    const auto &lines = bare.lines, &dishes = bare.dishes, &foods = bare.foods, &list = bare.list;
    return bench::seconds([&] {
        for (std::uint32_t r = 1; r <= dish_count; ++r) {
            list->go(r);
            const std::string key = xbase::pad_bytes(xbase::rtrim(list->str("fss")), 20);
            if (!dishes->seek(key)) continue;
            int phf = 0, wash = 0, disinfect = 0;
            if (lines->seek(key))
                for (; !lines->eof() && lines->str("menu") == key; lines->skip()) {
                    if (!foods->seek(lines->str("foodstuffs") + lines->str("std1") +
                                     lines->str("std2")))
                        continue;
                    phf += foods->num("phf") == 1;
                    wash += foods->num("wash") == 1;
                    disinfect += foods->num("disinfect") == 1;
                }
            dishes->replace("process1", phf > 0 ? 1.0 : 0.0);
            dishes->replace("process2", (wash > 0 ? 1.0 : 0.0) + (disinfect > 0 ? 2.0 : 0.0));
            dishes->commit();
        }
    });
}

void run_haccp_page1_bench(const fs::path& scratch) {
    const fs::path seed = scratch / "seed";
    make_seed(seed);
    std::vector<double> ours, bare;
    for (int r = 0; r < runs; ++r) {
        bare.push_back(run_bare(fresh_copy(seed, scratch / "bare")));
        ours.push_back(run_ours(fresh_copy(seed, scratch / "ours")));
    }
    const double o = bench::median(ours), b = bench::median(bare);
    print_ratio("HACCP page 1, 2,000 dishes shown", o, b, runs);
}

const bool added = bench::add_bench("haccp_page1", run_haccp_page1_bench);

}  // namespace
