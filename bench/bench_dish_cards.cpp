// The print rows of 100 dish cards of a base folder (3,000 foodstuffs,
// 2,000 dishes, 15,000 lines, a cooking text per dish), each card's rows
// written into the print scratch table. Beside the same rows made straight
// through the engine: the lines sought on `sfdbf3`, each foodstuff sought
// on `sfdbf5` and its values read, the amounts added up by hand and the
// rows appended to a table of the same two fields.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basedata/dish_cards.h"
#include "basedata/recipe.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

// Makes the same printed cards in two ways and times each: through the card functions, and through
// a hand-written loop that seeks, sums and appends for itself. Both read the same open tables and
// share one CardContext, but each writes to its own scratch table. Each card is zapped away by the
// next, so after the last round both tables hold the final dish, and those rows are compared
// before any figure is printed. The base tables are filled and closed before they are opened
// shared.
constexpr int kItems = 3000;
constexpr int kDishes = 2000;
constexpr int kLines = 15000;
constexpr int kCards = 100;
constexpr int kRounds = 5;

std::string food_name(int i) { return xbase::to_cp949("식품") + std::to_string(i); }
// Names in name order: 요리0000 .. 요리1999.
std::string dish_name(int d) {
    // Zero padding makes text order follow the number, which choosing a range by name needs. Eight
    // bytes hold the four digits and the end mark for d up to 1999.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", d);
    return xbase::to_cp949("요리") + buf;
}

// Each table is opened exclusively while it is filled and released when its pointer goes out of
// scope, so the later shared opening finds it free. Master and lines form name, std1 and unit by
// the same rule, or the lines would find no values.
void fill_base(const std::filesystem::path& base) {
    using datastore::Folder;
    make_catalogue_table(base, Folder::base, "sfdbf5");
    const auto& lines_def = datastore::table_def(Folder::base, "<recipe>3");
    const auto& dishes_def = datastore::table_def(Folder::base, "<recipe>9");
    // The two definitions are listed under a pattern name and not under the file's, so the files
    // are created and indexed here step by step.
    for (const auto& [name, def] :
         {std::pair{"sfdbf3.dbf", &lines_def}, {"sfdbf9.dbf", &dishes_def}}) {
        xbase::Table::create(base / name, def->fields);
        xbase::Table::open(base / name, xbase::OpenMode::exclusive)->reindex(def->tags);
    }
    const auto columns = basedata::default_display_nutrients();
    {
        auto t5 = xbase::Table::open(base / "sfdbf5.dbf", xbase::OpenMode::exclusive);
        for (int i = 0; i < kItems; ++i) {
            t5->append_blank();
            t5->replace("foodstuffs", food_name(i));
            t5->replace("std1", "std" + std::to_string(i % 5));
            t5->replace("unit", std::string("kg"));
            // The values stay between 1 and 400: item 10, column 2 gets 1 + (70 + 26) % 400 = 97.
            for (std::size_t k = 0; k < columns.size(); ++k)
                t5->replace(columns[k], 1.0 + (i * 7 + int(k) * 13) % 400);
            t5->replace("loss", double(i % 30));
        }
        t5->flush();
    }
    auto dishes = xbase::Table::open(base / "sfdbf9.dbf", xbase::OpenMode::exclusive);
    const std::string cook = xbase::to_cp949(
        "재료를 깨끗이 씻어 먹기 좋은 크기로 썬다. 냄비에 물을 붓고 끓인다.\r\n"
        "끓으면 재료를 넣고 중간 불에서 십 분 정도 더 끓인 뒤 간을 맞춘다. 불을 끄고 "
        "그릇에 담아 낸다. 남은 국물은 식혀서 보관한다.\r\n"
        "배식 전에 온도를 확인한다.");
    for (int d = 0; d < kDishes; ++d) {
        dishes->append_blank();
        dishes->replace("menu", dish_name(d));
        dishes->replace("cook", cook);
    }
    auto lines = xbase::Table::open(base / "sfdbf3.dbf", xbase::OpenMode::exclusive);
    for (int j = 0; j < kLines; ++j) {
        // Lines of a dish are stored apart, as dishes are edited over time.
        const int d = (j * 7919) % kDishes;
        const int i = (j * 104729 + 17) % kItems;
        lines->append_blank();
        lines->replace("menu", dish_name(d));
        lines->replace("foodstuffs", food_name(i));
        lines->replace("std1", "std" + std::to_string(i % 5));
        lines->replace("unit", std::string("kg"));
        lines->replace("umass", double(20 + j % 180));
        lines->replace("ssort", "5");
    }
    dishes->flush();
    lines->flush();
}

void run_dish_cards_bench(const std::filesystem::path& dir) {
    const auto base = dir / "basedata";
    const auto tempx = dir / "tempx";
    fill_base(base);
    make_catalogue_table(tempx, datastore::Folder::tempx, "print");
    // Same fields as print in a file of its own, so the two results can be compared row by row at
    // the end.
    xbase::Table::create(tempx / "print2.dbf",
                         datastore::table_def(datastore::Folder::tempx, "print").fields);
    platform::set_program_folder(dir);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    auto& t5 = areas.use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    // The folder is given by its relative name, so the program folder has to be set first.
    basedata::Recipe r = basedata::open_recipe("basedata", "sfdbf");
    // Built once, outside the timed rounds, and used by both ways, so neither time includes it.
    const basedata::CardContext ctx = basedata::card_context(t5);

    // The range: 100 dishes from the middle of the name order.
    std::string from = dish_name(kDishes / 2 + kCards - 1), to = dish_name(kDishes / 2);
    // The later name, number 1099, is passed first and the earlier, 1000, second; counting both
    // ends, that is 1099 - 1000 + 1 = 100 dishes.
    const std::vector<std::uint32_t> range = basedata::dish_range(r.dishes, from, to);

    auto print = xbase::Table::open(tempx / "print.dbf", xbase::OpenMode::exclusive);
    std::size_t rows_ours = 0;
    // go() makes the dish current, and dish_card_rows takes it from there through r. The count is
    // reset at the start, so it stands for one round and not for all of them.
    const auto ours_round = [&] {
        rows_ours = 0;
        for (std::uint32_t rec : range) {
            r.dishes.go(rec);
            const auto rows = basedata::dish_card_rows(r, ctx);
            print->zap();
            basedata::write_card_rows(*print, rows);
            rows_ours += rows.size();
        }
        print->flush();
    };

    // The bare rows: the same seeks, reads and appends, the amounts added up
    // here, the numbers formatted by the same picture.
    auto bare_print = xbase::Table::open(tempx / "print2.dbf", xbase::OpenMode::exclusive);
    int value[9];
    // Needs at least nine entries in ctx.total.columns. Entry 0 is the energy, which the loop
    // below also reads on its own for the printed line.
    for (std::size_t k = 0; k < 9; ++k) value[k] = t5.field_index(ctx.total.columns[k]);
    const int f_loss = t5.field_index("loss");
    const int d_menu = r.dishes.field_index("menu");
    const int d_cook = r.dishes.field_index("cook");
    const int l_menu = r.lines.field_index("menu");
    const int l_umass = r.lines.field_index("umass");
    const int l_key[4] = {r.lines.field_index("foodstuffs"), r.lines.field_index("std1"),
                          r.lines.field_index("std2"), r.lines.field_index("unit")};
    const int p_id = bare_print->field_index("id");
    const int p_text = bare_print->field_index("print");
    const std::string dashes(92, '-');
    const std::string recipe_word = xbase::to_cp949("조리법:");
    std::size_t rows_bare = 0;
    const auto bare_round = [&] {
        rows_bare = 0;
        // The bare counterpart of write_card_rows: one record per call, its id cut to one
        // character.
        const auto put = [&](const char* id, const std::string& text) {
            bare_print->append_blank();
            bare_print->replace(p_id, std::string_view(id, 1));
            bare_print->replace(p_text, text);
            ++rows_bare;
        };
        for (std::uint32_t rec : range) {
            r.dishes.go(rec);
            const std::string name = r.dishes.str(d_menu);
            bare_print->zap();
            put("m", "");
            double sums[9] = {}, energy_sum = 0;
            // The lines of a dish are stored far apart but follow each other in the active order,
            // so one seek and a walk to the next name finds them. A dish without lines still gets
            // its total rows, with zeros.
            for (bool hit = r.lines.seek(name);
                 hit && !r.lines.eof() && r.lines.str(l_menu) == name; r.lines.skip()) {
                std::string key;
                for (int k : l_key) key += r.lines.str(k);
                const double umass = r.lines.num(l_umass);
                double energy = 0;
                // When the foodstuff is not found, the line is still printed, with energy 0 and
                // nothing added to the sums.
                if (t5.seek(key)) {
                    // Comes to (100 - loss) * umass / 10000, the part left after loss times the
                    // amount in hundreds. With loss 10 and umass 50 it is 90 / 10 * 50 / 1000 =
                    // 0.45, so a value of 200 adds 90.
                    const double share = (100 - t5.num(f_loss)) / 10 * umass / 1000;
                    for (int k = 0; k < 9; ++k) sums[k] += share * t5.num(value[k]);
                    energy = share * t5.num(value[0]);
                }
                energy_sum += energy;
                // The joined key serves as the printed text too, so the row begins with the four
                // fields in the order of the seek.
                put("c", key + basedata::card_number(umass) + basedata::card_number(energy));
            }
            put("m", "");
            put("m", dashes);
            put("c", std::string(57, ' ') + basedata::card_number(energy_sum) + "Kcal");
            put("m", "");
            std::string names, totals;
            // Starts at 1 because the energy total already has its own row above, marked Kcal.
            for (std::size_t k = 1; k < 9; ++k) {
                names += xbase::pad_bytes(ctx.names[k] + "(" + ctx.units[k] + ")", 13);
                totals += basedata::card_number(sums[k]);
            }
            put("n", names);
            put("m", dashes);
            put("n", totals);
            put("m", "");
            put("m", dashes);
            put("m", "");
            put("m", recipe_word);
            for (const std::string& line : basedata::cooking_lines(r.dishes.str(d_cook)))
                put("m", line);
        }
        bare_print->flush();
    };

    ours_round();  // warm both paths once
    bare_round();
    // Both start above any real time, so the first round replaces them. The two ways take turns
    // and the best round of each is kept, so a slow spell of the machine is less likely to count
    // against one side.
    double ours = 1e9, bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ours = std::min(ours, seconds(ours_round));
        bare = std::min(bare, seconds(bare_round));
    }
    // Both tables hold the last card: the same rows, or the figures compare
    // different work.
    bool same = print->record_count() == bare_print->record_count();
    for (std::uint32_t rec = 1; same && rec <= print->record_count(); ++rec) {
        print->go(rec);
        bare_print->go(rec);
        same = print->str(0) == bare_print->str(0) && print->str(1) == bare_print->str(1);
    }
    if (!same) {
        std::fprintf(stderr, "dish_cards bench: the two ways made different rows\n");
        // Ends the whole program, so no ratio is printed from unequal work and no later benchmark
        // runs.
        std::exit(1);
    }
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 1.5)\n",
                "print rows of 100 dish cards", ours, bare, bare > 0 ? ours / bare : 0.0);
    std::printf("  (dishes %zu; rows written %zu / %zu; best of %d rounds)\n", range.size(),
                rows_ours, rows_bare, kRounds);
    std::fflush(stdout);
    // The scratch tables were opened directly and not through the work areas, so they are released
    // here, apart from close_all.
    print.reset();
    bare_print.reset();
    areas.close_all();
}

const bool added = add_bench("dish_cards", run_dish_cards_bench);

}  // namespace
}  // namespace bench
