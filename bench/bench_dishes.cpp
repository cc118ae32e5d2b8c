// The per-person totals of every dish of a base folder (3,000 foodstuffs,
// 2,000 dishes, 15,000 lines), twice: the first run stores the unit weights
// of the counted foodstuffs, the second finds them stored. Beside the same
// walk over the lines made straight through the engine: one seek on the tag
// `sfdbf5` and nine field reads per line.

#include <cstdio>
#include <string>
#include <vector>

#include "basedata/recipe.h"
#include "bench_common.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

// Builds three related tables by plain arithmetic, so every run works on the same data, then walks
// the dishes twice through dish_total and once with bare seeks. The filled tables must be released
// before the work areas open them shared. Each dish_total result is picked up from the global
// pdata and summed, and the sums are printed beside the times for comparison.
constexpr int kMassItems = 2500;    // unit "kg"
constexpr int kCountedItems = 500;  // a counted row beside the kg row of the same name
constexpr int kDishes = 2000;
constexpr int kLines = 15000;

std::string food_name(int i) { return xbase::to_cp949("식품") + std::to_string(i); }

void make_table(const std::filesystem::path& path, const datastore::TableDef& def) {
    // The tags are built while the table is still empty. The handle lives only to the end of the
    // statement, so the exclusive hold is gone before fill_base opens the file again.
    xbase::Table::create(path, def.fields);
    xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

void fill_base(const std::filesystem::path& base) {
    using datastore::Folder;
    make_table(base / "sfdbf5.dbf", datastore::table_def(Folder::base, "sfdbf5"));
    make_table(base / "sfdbf3.dbf", datastore::table_def(Folder::base, "<recipe>3"));
    make_table(base / "sfdbf9.dbf", datastore::table_def(Folder::base, "<recipe>9"));
    const auto columns = basedata::default_display_nutrients();
    {
        auto t5 = xbase::Table::open(base / "sfdbf5.dbf", xbase::OpenMode::exclusive);
        const std::string each = xbase::to_cp949("개");
        for (int i = 0; i < kMassItems + kCountedItems; ++i) {
            const bool counted = i >= kMassItems;
            t5->append_blank();
            // A counted row takes the name of a kg row: i = 2503 becomes food number 3. Its std1
            // agrees too, as 2,500 is a multiple of 5 and both give std3, so only the unit sets
            // the two keys apart.
            t5->replace("foodstuffs", food_name(counted ? i - kMassItems : i));
            t5->replace("std1", "std" + std::to_string(i % 5));
            t5->replace("unit", counted ? each : std::string("kg"));
            // The remainder is taken first, then divided, then 1.0 is added. For k = 0, kg row 3
            // gets 1 + 21 = 22, and its counted partner i = 2503 gets 1 + 321 / 4 = 81.25.
            for (std::size_t k = 0; k < columns.size(); ++k)
                t5->replace(columns[k], 1.0 + (i * 7 + int(k) * 13) % 400 / (counted ? 4.0 : 1.0));
            t5->replace("loss", double(i % 30));
        }
        t5->flush();
    }
    auto dishes = xbase::Table::open(base / "sfdbf9.dbf", xbase::OpenMode::exclusive);
    auto lines = xbase::Table::open(base / "sfdbf3.dbf", xbase::OpenMode::exclusive);
    for (int d = 0; d < kDishes; ++d) {
        dishes->append_blank();
        dishes->replace("menu", xbase::to_cp949("요리") + std::to_string(d));
    }
    const std::string each = xbase::to_cp949("개");
    // Seven full rounds over the 2,000 dishes and half of an eighth give each dish seven or eight
    // lines, 2,000 records apart.
    for (int j = 0; j < kLines; ++j) {
        // Lines of a dish are stored apart, as dishes are edited over time.
        const int d = (j * 7919) % kDishes;
        // 104,729 shares no factor with 3,000, so the 15,000 lines name each foodstuff exactly
        // five times. The product fits an int up to about 20,500 lines; a larger kLines needs a
        // wider type.
        const int i = (j * 104729 + 17) % (kMassItems + kCountedItems);
        const bool counted = i >= kMassItems;
        lines->append_blank();
        lines->replace("menu", xbase::to_cp949("요리") + std::to_string(d));
        lines->replace("foodstuffs", food_name(counted ? i - kMassItems : i));
        lines->replace("std1", "std" + std::to_string(i % 5));
        lines->replace("unit", counted ? each : std::string("kg"));
        lines->replace("umass", counted ? 500.0 : double(20 + j % 180));
        lines->replace("ssort", "5");
    }
    dishes->flush();
    lines->flush();
}

void run_dishes_bench(const std::filesystem::path& dir) {
    const auto base = dir / "basedata";
    std::filesystem::create_directories(base);
    fill_base(base);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    auto& t5 = areas.use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    auto& dishes = areas.use(base, "sfdbf9", "sfdbf9", xbase::OpenMode::shared, "sfdbf9");
    auto& lines = areas.use(base, "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "sfdbf3");
    const basedata::TotalContext ctx{t5, basedata::default_display_nutrients(),
                                     basedata::KgRule::dish_editor};
    const int menu = dishes.field_index("menu");

    std::vector<std::string> names;
    for (dishes.go_top(); !dishes.eof(); dishes.skip()) names.push_back(dishes.str(menu));

    double sum_ours[2] = {0, 0};
    double ours[2];
    for (int run = 0; run < 2; ++run) {
        ours[run] = seconds([&] {
            for (const auto& name : names) {
                basedata::dish_total(lines, name, ctx);
                // Read before the next dish can replace it; std::get throws if the entry does not
                // hold a double.
                sum_ours[run] += std::get<double>(core::g().pdata(4, 1));
            }
        });
    }

    // The bare walk: the same lines, each foodstuff sought once and nine
    // columns read.
    int value[9];
    for (std::size_t k = 0; k < 9; ++k) value[k] = t5.field_index(ctx.columns[k]);
    const int l_menu = lines.field_index("menu");
    const int l_key[4] = {lines.field_index("foodstuffs"), lines.field_index("std1"),
                          lines.field_index("std2"), lines.field_index("unit")};
    double sum_bare = 0;
    int found = 0;
    const double bare = seconds([&] {
        for (const auto& name : names) {
            // Comparing the whole field ends the walk at the next dish, and eof is tested first so
            // that no field is read past the last line.
            for (bool hit = lines.seek(name); hit && !lines.eof() && lines.str(l_menu) == name;
                 lines.skip()) {
                std::string key;
                for (int k : l_key) key += lines.str(k);
                // The continue still runs the skip in the loop head, so a foodstuff not found
                // drops one line and not the rest of the dish.
                if (!t5.seek(key)) continue;
                ++found;
                for (int v : value) sum_bare += t5.num(v);
            }
        }
    });
    const auto line = [&](const char* what, double t) {
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 1.5)\n", what, t,
                    bare, bare > 0 ? t / bare : 0.0);
    };
    line("total 2,000 dishes, first run (weights)", ours[0]);
    line("total 2,000 dishes, second run", ours[1]);
    std::printf("  (lines found %d of %d; energy sums %.1f / %.1f; bare sum %.1f)\n", found, kLines,
                sum_ours[0], sum_ours[1], sum_bare);
    std::fflush(stdout);
    areas.close_all();
}

// Initialising this constant registers the bench; its value is not read here.
const bool added = add_bench("dishes", run_dishes_bench);

}  // namespace

}  // namespace bench
