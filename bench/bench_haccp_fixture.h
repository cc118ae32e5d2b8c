#pragma once

// What the HACCP page benchmarks share: the names of their dishes and
// foodstuffs, the rows they seed, a fresh copy of the seed for each side,
// the store as the pages open it and the same tables opened bare.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench::haccp_pages {

inline std::string dish_name(int n) { return xbase::to_cp949("오늘의요리") + std::to_string(n); }

// Foodstuff n of the master: its name and `std1`.
inline std::string food_name(int n) {
    static const std::string stems[] = {xbase::to_cp949("양파"), xbase::to_cp949("돼지고기"),
                                        xbase::to_cp949("배추"), xbase::to_cp949("두부")};
    return stems[n % 4] + std::to_string(n);
}
inline std::string food_std1(int n) { return "std" + std::to_string(n % 7); }

inline void put(xbase::Table& t,
                std::initializer_list<std::pair<const char*, std::string>> fields) {
    t.append_blank();
    for (const auto& [name, value] : fields) t.replace(name, value);
}

// The attribute row of foodstuff f: its shown name, name and `std1`.
inline void put_food(xbase::Table& t, int f) {
    put(t, {{"fss", haccp::display_name(food_name(f), food_std1(f), "")},
            {"foodstuffs", food_name(f)},
            {"std1", food_std1(f)}});
}

// `seed` copied anew to `to`, so that each side starts from the same tables.
inline std::filesystem::path fresh_copy(const std::filesystem::path& seed,
                                        const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(seed, to, std::filesystem::copy_options::recursive);
    return to;
}

// The HACCP store of `folder` open as the pages open it, with the recipe
// lines in sfdbf3.
inline void open_pages_store(const std::filesystem::path& folder) {
    haccp::open_store(folder / "basedata", "sfdbf");
    haccp::open_scratch(folder / "tempx");
    xbase::WorkAreas::global().use(folder / "basedata", "sfdbf3", "sfdbf3", xbase::OpenMode::shared,
                                   "sfdbf3");
}

// The same tables opened with the engine alone, each in its tag's order
// (the list in its own only when `list_ordered`).
struct BareTables {
    std::unique_ptr<xbase::Table> lines, dishes, foods, list;
};

inline BareTables open_bare(const std::filesystem::path& folder, bool list_ordered) {
    const std::filesystem::path base = folder / "basedata";
    BareTables t{xbase::Table::open(base / "sfdbf3.dbf"), xbase::Table::open(base / "hcsfdbf9.dbf"),
                 xbase::Table::open(base / "hcsfdbf5.dbf"),
                 xbase::Table::open(folder / "tempx/haccp123.dbf", xbase::OpenMode::exclusive)};
    t.lines->set_order("sfdbf3");
    t.dishes->set_order("hcsfdbf9");
    t.foods->set_order("hcsfdbf5");
    if (list_ordered) t.list->set_order("haccp123");
    return t;
}

// One line of the report: ours beside the engine alone.
inline void print_ratio(const char* what, double ours, double bare, int runs) {
    std::printf(
        "%-44s %9.3f s   engine alone %9.3f s   ratio %6.2f (aim: at most 2; medians of %d)\n",
        what, ours, bare, bare > 0 ? ours / bare : 0.0, runs);
    std::fflush(stdout);
}

}  // namespace bench::haccp_pages
