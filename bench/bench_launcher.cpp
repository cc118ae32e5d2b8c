// The week launcher: opening a planning launcher up to its filled grid and
// stepping through the 26 weeks of a 180-day term, on a plain path (1,500
// day-plan rows) and on a combined serving line of three meal times (4,500
// rows), beside reading each week's rows with seek and skip into a bare
// table view.

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "launcher/ui/menulist.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

constexpr int term_days = 180;
constexpr int weeks = 26;

double seconds_of(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void line(const char* what, double ours, double bare) {
    std::printf("%-44s %9.3f s   bare view %9.3f s   ratio %6.2f (aim: at most 2)\n", what, ours,
                bare, bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}


std::string key_of(const std::chrono::year_month_day& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return buf;
}

const std::chrono::sys_days first_day{std::chrono::year{2003} / 3 / 2};  // a Sunday

// 1,500 rows per meal time: eight dishes a day, a ninth on the first 60 days.
void fill_plans(const fs::path& folder, const std::vector<std::string>& codes) {
    auto t = xbase::Table::open(folder / "sfdbf1.dbf", xbase::OpenMode::exclusive);
    for (const auto& code : codes)
        for (int day = 0; day < term_days; ++day) {
            const std::string key =
                key_of(std::chrono::year_month_day{first_day + std::chrono::days{day}});
            const int dishes = day < 60 ? 9 : 8;
            for (int n = 1; n <= dishes; ++n) {
                t->append_blank();
                t->replace("yyyy", key.substr(0, 4));
                t->replace("mm", key.substr(4, 2));
                t->replace("dd", key.substr(6, 2));
                char pos[4];
                std::snprintf(pos, sizeof pos, "%2d", n);
                t->replace("n", pos);
                t->replace("menu", K("오늘의요리") + std::to_string(n));
                t->replace("id2", code);
            }
        }
}

// A program folder with a work-path tree whose selected node is `selected`.
void prepare(const fs::path& home, const char* selected) {
    platform::set_program_folder(home);
    xbase::WorkAreas::global().close_all();
    core::g().reset();
    for (const char* name : {"lconfig", "ldefine", "olist"})
        bench::make_catalogue_table(home, datastore::Folder::program, name);
    bench::make_catalogue_table(home / "tempx", datastore::Folder::tempx, "menu0000");
    auto& areas = xbase::WorkAreas::global();
    areas.use(home, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    xbase::Table& lc = areas.use(home, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(home, "olist");
    struct Node {
        const char* code;
        const char* name;
        const char* folder;
    } nodes[] = {{"1", "학교", "s"},     {"11", "식당", "h"},      {"111", "1라인", "l1"},
                 {"1111", "중식", "m1"}, {"112 @", "2라인", "l2"}, {"1121", "조식", "b"},
                 {"1122", "중식", "l"},  {"1123", "석식", "d"}};
    for (const auto& n : nodes) {
        lc.append_blank();
        lc.replace("id1", std::string_view(n.code) == selected ? "g@" : "g ");
        lc.replace("device", K("작업경로"));
        lc.replace("id2", n.code);
        lc.replace("model", K(n.name));
        lc.replace("modelid", n.folder);
    }
    auto& g = core::g();
    g.clanguage = "local";
    g.ldata(1) = K("학교");
    g.ldata(7) = xbase::pad_bytes(selected, 5);
    core::set_working_date_source([] { return std::string("2003.03.05"); });
}

struct Figures {
    double open = 0, steps = 0;
};

Figures run_launcher() {
    const auto f =
        bench::time_week_screen([] { return new launcher::ui::menulist("menu1100"); }, weeks);
    return {f.open, f.steps};
}

// The same weeks read with seek and skip into a bare view.
Figures run_bare(const fs::path& folder) {
    Figures f;
    std::unique_ptr<xbase::Table> t;
    QStandardItemModel model(10, 7);
    QTableView view;
    auto show_week = [&](std::chrono::sys_days sunday) {
        model.clear();
        model.setColumnCount(7);
        model.setRowCount(10);
        const std::string first = key_of(std::chrono::year_month_day{sunday});
        const std::string last = key_of(std::chrono::year_month_day{sunday + std::chrono::days{6}});
        t->seek_near(first);
        for (; !t->eof(); t->skip()) {
            const std::string key = t->str("yyyy") + t->str("mm") + t->str("dd");
            if (key > last) break;
            const int d = static_cast<int>(
                (std::chrono::sys_days{std::chrono::year{std::stoi(key.substr(0, 4))} /
                                       std::stoi(key.substr(4, 2)) / std::stoi(key.substr(6, 2))} -
                 sunday)
                    .count());
            const int r = std::atoi(t->str("n").c_str());
            if (r > model.rowCount()) model.setRowCount(r);
            if (r > 0)
                model.setItem(r - 1, d,
                              new QStandardItem(QString::fromStdString(
                                  xbase::from_cp949(xbase::rtrim(t->str("menu"))))));
        }
    };
    f.open = seconds_of([&] {
        t = xbase::Table::open(folder / "sfdbf1.dbf");
        t->set_order("sfdbf1");
        view.setModel(&model);
        view.resize(640, 200);
        show_week(first_day);
        view.show();
        QApplication::processEvents();
    });
    f.steps = seconds_of([&] {
        for (int w = 1; w < weeks; ++w) {
            show_week(first_day + std::chrono::days{7 * w});
            view.viewport()->repaint();
        }
        QApplication::processEvents();
    });
    return f;
}

void run_launcher_bench(const fs::path& scratch) {
    bench::widgets();
    {
        // The process's first window pays for the fonts and the platform,
        // and the first drawing of a glyph in a font pays for loading it:
        // neither side of the comparison should, whichever of them runs
        // first. The warm window draws the texts both grids show (the
        // dishes, the dates and the day names, in the plain and the bold
        // font).
        QStandardItemModel texts(2, 7);
        const char* days[] = {"일", "월", "화", "수", "목", "금", "토"};
        for (int c = 0; c < 7; ++c) {
            texts.setHeaderData(c, Qt::Horizontal,
                                QString::fromUtf8("   03 / 0%1 (%2)").arg(c + 2).arg(
                                    QString::fromUtf8(days[c])));
            for (int r = 0; r < 2; ++r)
                texts.setItem(r, c,
                              new QStandardItem(QString::fromUtf8("오늘의요리%1").arg(r * 7 + c)));
        }
        QFont bold;
        bold.setBold(true);
        bold.setUnderline(true);
        texts.setHeaderData(3, Qt::Horizontal, bold, Qt::FontRole);
        QTableView warm;
        warm.setModel(&texts);
        warm.resize(640, 120);
        warm.show();
        QApplication::processEvents();
    }
    // Plain path: meal time 1111, 1,500 rows in its work folder.
    const fs::path plain = scratch / "plain";
    prepare(plain, "1111");
    const fs::path plain_work = plain / "workdata/s/h/l1/m1";
    bench::make_catalogue_table(plain_work, datastore::Folder::work, "sfdbf1");
    bench::make_catalogue_table(plain_work, datastore::Folder::work, "ctdfood");
    fill_plans(plain_work, {"1111 "});
    const Figures ours = run_launcher();
    const Figures bare = run_bare(plain_work);
    line("launcher: open, plain path (1,500 rows)", ours.open, bare.open);
    line("launcher: 25 week steps, plain path", ours.steps, bare.steps);

    // Combined serving line: three meal times, 4,500 rows in the line's folder.
    const fs::path comb = scratch / "combined";
    prepare(comb, "112 @");
    const fs::path comb_work = comb / "workdata/s/h/l2";
    bench::make_catalogue_table(comb_work, datastore::Folder::work, "sfdbf1");
    bench::make_catalogue_table(comb_work, datastore::Folder::work, "ctdfood");
    fill_plans(comb_work, {"1121 ", "1122 ", "1123 "});
    const Figures ours_c = run_launcher();
    const Figures bare_c = run_bare(comb_work);
    line("launcher: open, combined path (4,500 rows)", ours_c.open, bare_c.open);
    line("launcher: 25 week steps, combined path", ours_c.steps, bare_c.steps);

    core::set_working_date_source({});
    xbase::WorkAreas::global().close_all();
    core::g().reset();
}

const bool added = bench::add_bench("launcher", run_launcher_bench);

}  // namespace
