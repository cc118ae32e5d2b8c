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

#include "bench_fixture.h"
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

constexpr int dish_count = 2000;
constexpr int line_count = 15000;
constexpr int foodstuff_count = 3000;
constexpr int runs = 5;

double seconds_of(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string dish_name(int n) { return xbase::to_cp949("오늘의요리") + std::to_string(n); }

std::string food_name(int n) {
    static const std::string stems[] = {xbase::to_cp949("양파"), xbase::to_cp949("돼지고기"),
                                        xbase::to_cp949("배추"), xbase::to_cp949("두부")};
    return stems[n % 4] + std::to_string(n);
}
std::string food_std1(int n) { return "std" + std::to_string(n % 7); }

void put(xbase::Table& t, std::initializer_list<std::pair<const char*, std::string>> fields) {
    t.append_blank();
    for (const auto& [name, value] : fields) t.replace(name, value);
}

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
            put(t, {{"fss", haccp::display_name(food_name(f), food_std1(f), "")},
                    {"foodstuffs", food_name(f)},
                    {"std1", food_std1(f)}});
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

fs::path fresh_copy(const fs::path& seed, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(seed, to, fs::copy_options::recursive);
    return to;
}

double run_ours(const fs::path& folder) {
    auto& areas = xbase::WorkAreas::global();
    haccp::open_store(folder / "basedata", "sfdbf");
    haccp::open_scratch(folder / "tempx");
    areas.use(folder / "basedata", "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "sfdbf3");
    long classes = 0;
    const double s = seconds_of([&] {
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
    const fs::path base = folder / "basedata";
    auto lines = xbase::Table::open(base / "sfdbf3.dbf");
    auto dishes = xbase::Table::open(base / "hcsfdbf9.dbf");
    auto foods = xbase::Table::open(base / "hcsfdbf5.dbf");
    auto list = xbase::Table::open(folder / "tempx/haccp123.dbf", xbase::OpenMode::exclusive);
    lines->set_order("sfdbf3");
    dishes->set_order("hcsfdbf9");
    foods->set_order("hcsfdbf5");
    return seconds_of([&] {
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
    const double o = median(ours), b = median(bare);
    std::printf(
        "%-44s %9.3f s   engine alone %9.3f s   ratio %6.2f (aim: at most 2; medians of %d)\n",
        "HACCP page 1, 2,000 dishes shown", o, b, b > 0 ? o / b : 0.0, runs);
    std::fflush(stdout);
}

const bool added = bench::add_bench("haccp_page1", run_haccp_page1_bench);

}  // namespace
