// The dish screen stepped through every dish of a base folder (3,000
// foodstuffs, 2,000 dishes, 15,000 lines): each dish shown with its lines and
// its total, first by the screen's logic, then by the window with its grid,
// panel and cooking text. Beside the same work straight through the engine (a
// seek of the dish's lines, reading them, and per line one seek of its
// foodstuff row and nine field reads); the window also beside a plain text
// box given the same cooking texts, which is the toolkit's text layout alone.

#include <QPlainTextEdit>
#include <cstdio>
#include <string>
#include <vector>

#include "basedata/lbase11.h"
#include "basedata/recipe.h"
#include "basedata/ui/lbase11.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

constexpr int kFoodstuffs = 3000;
constexpr int kDishes = 2000;
constexpr int kLines = 15000;

std::string food_name(int i) { return xbase::to_cp949("식품") + std::to_string(i); }

void fill_base(const std::filesystem::path& base) {
    using datastore::Folder;
    make_catalogue_table(base, Folder::base, "sfdbf5");
    {
        const auto& d3 = datastore::table_def(Folder::base, "<recipe>3");
        const auto& d9 = datastore::table_def(Folder::base, "<recipe>9");
        xbase::Table::create(base / "sfdbf3.dbf", d3.fields);
        xbase::Table::open(base / "sfdbf3.dbf", xbase::OpenMode::exclusive)->reindex(d3.tags);
        xbase::Table::create(base / "sfdbf9.dbf", d9.fields);
        xbase::Table::open(base / "sfdbf9.dbf", xbase::OpenMode::exclusive)->reindex(d9.tags);
    }
    const auto columns = basedata::default_display_nutrients();
    {
        auto t5 = xbase::Table::open(base / "sfdbf5.dbf", xbase::OpenMode::exclusive);
        for (int i = 0; i < kFoodstuffs; ++i) {
            t5->append_blank();
            t5->replace("foodstuffs", food_name(i));
            t5->replace("std1", "std" + std::to_string(i % 5));
            t5->replace("unit", "kg");
            for (std::size_t k = 0; k < columns.size(); ++k)
                t5->replace(columns[k], 1.0 + (i * 7 + int(k) * 13) % 400);
            t5->replace("loss", double(i % 30));
        }
        t5->flush();
    }
    auto dishes = xbase::Table::open(base / "sfdbf9.dbf", xbase::OpenMode::exclusive);
    auto lines = xbase::Table::open(base / "sfdbf3.dbf", xbase::OpenMode::exclusive);
    const std::string cook = xbase::to_cp949("재료를 씻어 데친 뒤 양념에 무친다.");
    for (int d = 0; d < kDishes; ++d) {
        dishes->append_blank();
        dishes->replace("menu", xbase::to_cp949("요리") + std::to_string(d));
        dishes->replace("cook", cook);
    }
    for (int j = 0; j < kLines; ++j) {
        // Lines of a dish are stored apart, as dishes are edited over time.
        const int d = (j * 7919) % kDishes;
        const int i = (j * 104729 + 17) % kFoodstuffs;
        lines->append_blank();
        lines->replace("menu", xbase::to_cp949("요리") + std::to_string(d));
        lines->replace("foodstuffs", food_name(i));
        lines->replace("std1", "std" + std::to_string(i % 5));
        lines->replace("unit", "kg");
        lines->replace("umass", double(20 + j % 180));
        lines->replace("ssort", "5");
    }
    dishes->flush();
    lines->flush();
}

void run_dish_editor_bench(const std::filesystem::path& dir) {
    widgets();
    const auto base = dir / "basedata";
    fill_base(base);
    make_catalogue_table(dir, datastore::Folder::program, "olist");
    platform::set_program_folder(dir);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().tdir(1) = base.string();
    core::g().tdir(3) = "sfdbf";

    // The same steps without the form: the dish shown by its logic alone.
    double logic = 0;
    {
        basedata::DishEditor editor;
        const auto rows = editor.dish_rows();
        logic = seconds([&] {
            for (auto rec : rows) {
                editor.dishes().go(rec);
                editor.show_dish();
            }
        });
        editor.close();
    }
    double ours = 0;
    double sum_ours = 0;
    {
        auto* form = new basedata::ui::lbase11(xbase::to_cp949("기초자료.메뉴표"));
        const int rows = form->dish_model()->rowCount();
        ours = seconds([&] {
            for (int row = 0; row < rows; ++row) {
                form->go_dish_row(row);
                sum_ours += basedata::DishEditor::panel_value(1);
            }
        });
        form->close_screen();
        delete form;
    }

    areas.close_all();
    auto& t5 = areas.use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    auto& dishes = areas.use(base, "sfdbf9", "sfdbf9", xbase::OpenMode::shared, "sfdbf9");
    auto& lines = areas.use(base, "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "sfdbf3");
    const auto columns = basedata::default_display_nutrients();
    int value[9];
    for (std::size_t k = 0; k < 9; ++k) value[k] = t5.field_index(columns[k]);
    const int menu = dishes.field_index("menu");
    const int cook = dishes.field_index("cook");
    const int l_menu = lines.field_index("menu");
    const int l_key[4] = {lines.field_index("foodstuffs"), lines.field_index("std1"),
                          lines.field_index("std2"), lines.field_index("unit")};
    const int l_rest[4] = {lines.field_index("umass"), lines.field_index("ssort"),
                           lines.field_index("memo"), lines.field_index("media")};
    double sum_bare = 0;
    std::size_t bytes = 0;
    int found = 0;
    const double bare = seconds([&] {
        for (dishes.go_top(); !dishes.eof(); dishes.skip()) {
            const std::string name = dishes.str(menu);
            bytes += dishes.str(cook).size();
            for (bool hit = lines.seek(name); hit && !lines.eof() && lines.str(l_menu) == name;
                 lines.skip()) {
                std::string key;
                for (int k : l_key) key += lines.str(k);
                for (int k : l_rest) bytes += lines.str(k).size();
                if (!t5.seek(key)) continue;
                ++found;
                for (int v : value) sum_bare += t5.num(v);
            }
        }
    });
    // The bare text box: the same cooking texts put into a plain text box,
    // the part of the window that is the toolkit's text layout alone.
    double text_box = 0;
    {
        QPlainTextEdit box;
        box.resize(554, 90);
        std::vector<QString> texts;
        for (dishes.go_top(); !dishes.eof(); dishes.skip())
            texts.push_back(platform::field_text(dishes.str(cook)));
        text_box = seconds([&] {
            for (const auto& text : texts) box.setPlainText(text);
        });
    }
    const auto line = [](const char* what, double t, double b) {
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 2)\n", what, t, b,
                    b > 0 ? t / b : 0.0);
    };
    line("dish shown (lines, blank line, total)", logic, bare);
    line("dish window (with grid, panel, text box)", ours, bare + text_box);
    std::printf("  (bare: the engine walk %.3f s and the text box filled %.3f s)\n", bare,
                text_box);
    std::printf("  (lines found %d of %d; energy sum %.1f; bytes read %zu)\n", found, kLines,
                sum_ours, bytes);
    std::fflush(stdout);
    areas.close_all();
}

const bool added = add_bench("dish_editor", run_dish_editor_bench);

}  // namespace

}  // namespace bench
