// The HACCP screen: opening it up to its filled week grid and stepping
// through the 26 weeks of a 180-day term on a combined serving line of three
// meal times (a common folder of 4,500 day-plan rows), beside reading each
// week's rows with seek and skip into a bare grid, the meal times stacked in
// blocks as the screen stacks them. Medians of several runs; every run starts
// with no table open.

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "haccp/ui/haccp.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int term_days = 180;
constexpr int weeks = 26;
constexpr int runs = 9;
const std::vector<std::string> meal_times = {"1121 ", "1122 ", "1123 "};

void line(const char* what, double ours, double bare) {
    std::printf("%-44s %9.3f s   bare grid %9.3f s   ratio %6.2f (aim: within 2)\n", what, ours,
                bare, bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}

// Day n of the term, from Sunday 2 March 2003.
std::string day_key(int n) { return bench::day_key_from(std::chrono::year{2003} / 3 / 2, n); }

// The program folder: the serving line "112 @" selected with its three meal
// times, no folder names (every path works in workdata\), the day plans of
// the three in the line's folder, and the base tables the screen opens.
void prepare(const fs::path& dir) {
    const bench::MealFolders f = bench::make_meal_folders(dir);
    std::vector<std::string> codes = {"1", "11", "112 @"};
    codes.insert(codes.end(), meal_times.begin(), meal_times.end());
    bench::open_work_path_tables(dir, codes, [](const std::string& c) {
        return xbase::to_cp949(c.size() < 4 ? "급식" : "식사") + c.substr(0, 4);
    });
    xbase::WorkAreas::global().get("lconfig").scan([](xbase::Table& t) {
        if (t.str("id2") == "112 @") t.replace("id1", "g@");
        return true;
    });
    bench::make_catalogue_table(f.tempx, Folder::tempx, "menu0000");
    bench::fill_catalogue_table(f.base, Folder::base, "<recipe>3", "sfdbf3");
    bench::fill_catalogue_table(f.base, Folder::base, "<recipe>9", "sfdbf9");
    bench::fill_catalogue_table(f.base, Folder::base, "<orderfile>", "ctfood");
    for (const char* name : {"huncstmr", "sfdbf5"})
        bench::fill_catalogue_table(f.base, Folder::base, name, name);
    // 1,500 rows a meal time: eight dishes a day, a ninth on the first 60.
    bench::fill_catalogue_table(f.work, Folder::work, "sfdbf1", "sfdbf1", [](xbase::Table& t) {
        for (const auto& code : meal_times)
            for (int day = 0; day < term_days; ++day)
                for (int d = 1; d <= (day < 60 ? 9 : 8); ++d) bench::put_dish(t, day_key(day), d, code);
    });
    bench::make_catalogue_table(f.work, Folder::work, "ctdfood");

    auto& g = core::g();
    g.clanguage = "local";
    g.ldata(2) = xbase::to_cp949("급식11");
    g.ldata(3) = xbase::to_cp949("급식112");
    g.ldata(5) = "2003";
    g.ldata(7) = "112 @";
    g.ldir(1) = "basedata\\";
    g.ldir(2) = "workdata\\";
    g.ldir(3) = "sfdbf";
    core::set_working_date_source([] { return std::string("2003.03.02"); });
    core::set_working_date_mover([](int, int, int) { return true; });
    xbase::WorkAreas::global().close_all();
}

struct Figures {
    double open = 0, steps = 0;
};

Figures run_screen() {
    xbase::WorkAreas::global().close_all();
    const auto f = bench::time_week_screen([] { return new haccp::ui::haccp(); }, weeks);
    return {f.open, f.steps};
}

// The same weeks read with seek and skip into a bare grid: the rows of each
// meal time stacked below those of the one before, as the screen does.
Figures run_bare(const fs::path& work) {
    xbase::WorkAreas::global().close_all();
    Figures f;
    std::unique_ptr<xbase::Table> t;
    QStandardItemModel model(10, 7);
    QTableView view;
    auto show_week = [&](int first) {
        model.clear();
        model.setColumnCount(7);
        model.setRowCount(10);
        const std::string from = day_key(first), to = day_key(first + 6);
        int reached = 0;
        for (const auto& code : meal_times) {
            int highest = reached;
            t->seek_near(from);
            for (; !t->eof(); t->skip()) {
                const std::string key = t->str("yyyy") + t->str("mm") + t->str("dd");
                if (key > to) break;
                if (t->str("id2").compare(0, 4, code, 0, 4) != 0) continue;
                const int n = std::atoi(t->str("n").c_str());
                if (n <= 0) continue;
                int d = 0;
                while (d < 6 && day_key(first + d) != key) ++d;
                const int r = reached + n;
                if (r > model.rowCount()) model.setRowCount(r);
                auto* item = new QStandardItem(
                    QString::fromStdString(xbase::from_cp949(xbase::rtrim(t->str("menu")))));
                item->setBackground(QColor(200, 230, 201));
                model.setItem(r - 1, d, item);
                highest = std::max(highest, r);
            }
            reached = highest;
        }
    };
    f.open = bench::seconds([&] {
        t = xbase::Table::open(work / "sfdbf1.dbf");
        t->set_order("sfdbf1");
        view.setModel(&model);
        view.resize(880, 230);
        show_week(0);
        view.show();
        QApplication::processEvents();
    });
    f.steps = bench::seconds([&] {
        for (int w = 1; w < weeks; ++w) {
            show_week(7 * w);
            view.viewport()->repaint();
        }
        QApplication::processEvents();
    });
    return f;
}

void run_haccp_bench(const fs::path& scratch) {
    bench::widgets();
    {
        // The process's first window pays for the fonts and the platform:
        // neither side of the comparison should.
        QTableView warm;
        warm.show();
        QApplication::processEvents();
    }
    bench::NoDialogs quiet("haccp");
    platform::DialogService* before = platform::set_dialogs(&quiet);
    const fs::path dir = scratch / "haccp";
    prepare(dir);
    std::vector<double> open, steps, bare_open, bare_steps;
    for (int r = 0; r < runs; ++r) {
        const Figures ours = run_screen();
        const Figures bare = run_bare(dir / "workdata");
        open.push_back(ours.open);
        steps.push_back(ours.steps);
        bare_open.push_back(bare.open);
        bare_steps.push_back(bare.steps);
    }
    std::printf("%-44s medians of %d runs each\n", "haccp: 3 meal times, 4,500 plan rows", runs);
    line("haccp: open up to the filled grid", bench::median(open), bench::median(bare_open));
    line("haccp: 25 week steps", bench::median(steps), bench::median(bare_steps));

    platform::set_dialogs(before);
    core::set_working_date_source({});
    core::set_working_date_mover({});
    xbase::WorkAreas::global().close_all();
    core::g().reset();
}

const bool added = bench::add_bench("haccp", run_haccp_bench);

}  // namespace
