// The order-sheet chooser's month spinner: the first and last order day of
// each of the six months of a term whose order lines number 20,000, found by
// the chooser on the open orders, and the calendar moved to the week of the
// month's first day and filled from the day plans; beside the same done bare
// in the same run: two seeks per month on the same tag and that week's plan
// rows read in their tag.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "launcher/chooser.h"
#include "launcher/week_grid.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;

constexpr int kOrderLines = 20000;
constexpr int kYear = 2003;
constexpr int kFirstMonth = 3;  // a term of March to August
constexpr int kMonths = 6;
constexpr int kRounds = 200;  // each round spins through all six months



std::string two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// The order days of the term: every weekday but Saturday and Sunday, from
// the 2nd of each month (the 1st carries no orders, so that a month's first
// order day is not its first day).
std::vector<std::string> order_days() {
    using namespace std::chrono;
    std::vector<std::string> out;
    for (int m = kFirstMonth; m < kFirstMonth + kMonths; ++m)
        for (unsigned d = 2; d <= 31; ++d) {
            const year_month_day ymd{year{kYear}, month{unsigned(m)}, day{d}};
            if (!ymd.ok()) break;
            const weekday w{sys_days{ymd}};
            if (w == Saturday || w == Sunday) continue;
            out.push_back(std::to_string(kYear) + two(m) + two(int(d)));
        }
    return out;
}

// The order lines, spread over the order days and appended in an order
// unlike the tag's, as lines of several order sheets come in.
void fill_orders(const fs::path& file, const std::vector<std::string>& days) {
    auto t = xbase::Table::open(file, xbase::OpenMode::exclusive);
    const std::string food = K("배추김치");
    const int n = static_cast<int>(days.size());
    for (int i = 0; i < kOrderLines; ++i) {
        const std::string& key = days[static_cast<std::size_t>((i * 37) % n)];
        t->append_blank();
        t->replace("ym", key.substr(0, 6));
        t->replace("yyyy", key.substr(0, 4));
        t->replace("mm", key.substr(4, 2));
        t->replace("dd", key.substr(6, 2));
        t->replace("ctcode4", std::to_string(1000 + i % 40));
        t->replace("foodstuffs", food + std::to_string(i % 300));
        t->replace("std1", std::to_string(i % 7));
        t->replace("unit", "kg");
        t->replace("order", (i % 50) * 1.5);
        t->replace("price", (i % 90) * 100.0);
        t->replace("id2", "1111 ");
    }
    t->flush();
}

// The day plans of the term, eight dishes a day, so that each month the
// spinner moves to shows a filled week.
void fill_plans(const fs::path& file, const std::vector<std::string>& days) {
    auto t = xbase::Table::open(file, xbase::OpenMode::exclusive);
    for (const auto& key : days)
        for (int n = 1; n <= 8; ++n) {
            t->append_blank();
            t->replace("yyyy", key.substr(0, 4));
            t->replace("mm", key.substr(4, 2));
            t->replace("dd", key.substr(6, 2));
            char pos[4];
            std::snprintf(pos, sizeof pos, "%2d", n);
            t->replace("n", pos);
            t->replace("menu", K("오늘의요리") + std::to_string(n));
            t->replace("man", 300.0);
        }
    t->flush();
}

// A program folder with one work path (a meal time under a serving line)
// whose term folder holds the tables the chooser opens.
fs::path prepare(const fs::path& home) {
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
    auto row = [&](const char* id1, const std::string& device, const char* id2,
                   const std::string& model, const char* modelid) {
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("id2", id2);
        lc.replace("model", model);
        lc.replace("modelid", modelid);
    };
    row("g ", K("작업경로"), "1", K("학교"), "school");
    row("g ", K("작업경로"), "11", K("식당"), "hall");
    row("g ", K("작업경로"), "111", K("1라인"), "line1");
    row("g@", K("작업경로"), "1111", K("중식"), "lunch");
    row("e@", K("회계기간"), "", "2003", "y2003");

    auto& g = core::g();
    g.clanguage = "local";
    g.ldata(1) = xbase::pad_bytes(K("학교"), 20);
    g.ldata(2) = xbase::pad_bytes(K("식당"), 20);
    g.ldata(3) = xbase::pad_bytes(K("1라인"), 20);
    g.ldata(4) = xbase::pad_bytes(K("중식"), 20);
    g.ldata(5) = "2003";
    g.ldata(6) = "login";
    g.ldata(7) = "1111 ";
    g.ldir(1) = "basedata\\";
    g.ldir(2) = "workdata\\school\\hall\\line1\\lunch\\y2003\\";
    g.ldir(3) = "sfdbf";
    const fs::path work = home / "workdata/school/hall/line1/lunch/y2003";
    for (const char* name : {"sfdbf1", "ctdfood", "sfdbf2", "sfdbf22"})
        bench::make_catalogue_table(work, datastore::Folder::work, name);
    core::set_working_date_source([] { return std::string("2003.05.07"); });
    core::set_working_date_mover([](int, int, int) { return true; });
    return work;
}

void line(const char* what, double ours, double bare) {
    std::printf("%-44s %9.3f s   bare %9.3f s   ratio %6.2f (aim: at most 3)\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}

void run_chooser_bench(const fs::path& scratch) {
    NoDialogs quiet("chooser");
    platform::DialogService* before = platform::set_dialogs(&quiet);
    const fs::path work = prepare(scratch);
    const std::vector<std::string> days = order_days();
    fill_orders(work / "ctdfood.dbf", days);
    fill_plans(work / "sfdbf1.dbf", days);

    // What each month must give: its first and last order day.
    std::vector<std::pair<std::string, std::string>> want;
    for (int m = kFirstMonth; m < kFirstMonth + kMonths; ++m) {
        const std::string ym = std::to_string(kYear) + two(m);
        std::string first, last;
        for (const auto& d : days)
            if (d.compare(0, 6, ym) == 0) {
                if (first.empty()) first = d;
                last = d;
            }
        want.emplace_back(first, last);
    }

    auto& g = core::g();
    g.tdata(1) = 1.0;
    g.tdata(3) = K("인쇄하기--발주서--");
    g.tdata(7) = "1111 ";
    g.ymd(1) = "2003";
    g.ymd(2) = "05";
    g.ymd(3) = "07";
    g.ymda = "";
    g.ymdb = "";
    auto chooser = std::make_unique<launcher::Chooser>();
    if (!chooser->show() || !chooser->choose_option(2) ||
        !xbase::WorkAreas::global().used("ctdfood")) {
        std::fprintf(stderr, "chooser bench: the order-sheet chooser did not open its orders\n");
        std::exit(1);
    }

    // The dishes the calendar shows for the week of each month's first day.
    std::vector<int> week_dishes;
    for (int m = kFirstMonth; m < kFirstMonth + kMonths; ++m) {
        using namespace std::chrono;
        const sys_days first{year_month_day{year{kYear}, month{unsigned(m)}, day{1}}};
        const sys_days sunday = first - std::chrono::days{weekday{first}.c_encoding()};
        int n = 0;
        for (int d = 0; d < 7; ++d) {
            const year_month_day ymd{sunday + std::chrono::days{d}};
            const std::string key = std::to_string(int(ymd.year())) +
                                    two(int(unsigned(ymd.month()))) + two(int(unsigned(ymd.day())));
            n += 8 * int(std::count(days.begin(), days.end(), key));
        }
        week_dishes.push_back(n);
    }
    auto filled = [](xbase::Table& grid) {
        int n = 0;
        for (grid.go_top(); !grid.eof(); grid.skip())
            for (auto f : launcher::day_fields)
                if (!xbase::trim(grid.str(f)).empty()) ++n;
        return n;
    };

    // The spinner as the form moves it: the month's first and last order
    // day into the date boxes, and the calendar moved to the month.
    int wrong = 0;
    const double spins = seconds([&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kMonths; ++i) {
                chooser->spin(kYear, kFirstMonth + i);
                if (r == 0 && (g.ymda != want[std::size_t(i)].first ||
                               g.ymdb != want[std::size_t(i)].second ||
                               filled(chooser->grid()) != week_dishes[std::size_t(i)]))
                    ++wrong;
            }
    });
    // The finding alone, on the orders the chooser holds open.
    xbase::Table& held = xbase::WorkAreas::global().get("ctdfood");
    const double finds = seconds([&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kMonths; ++i) {
                const auto o = launcher::month_orders(held, std::to_string(kYear) +
                                                                two(kFirstMonth + i));
                if (r == 0 && (o.first != want[std::size_t(i)].first ||
                               o.last != want[std::size_t(i)].second))
                    ++wrong;
            }
    });
    chooser->close();
    chooser.reset();

    // The same work bare: two seeks per month on the same tag (the month's
    // first line, and the first line past it, stepped back one), and the
    // week of the month's first day read from the day plans in their tag
    // (its date, position and dish), as the spinner's calendar shows it.
    auto bare_table = xbase::Table::open(work / "ctdfood.dbf");
    bare_table->set_order("ctdf");
    auto bare_plans = xbase::Table::open(work / "sfdbf1.dbf");
    bare_plans->set_order("sfdbf1");
    const int yyyy = bare_table->field_index("yyyy"), mm = bare_table->field_index("mm"),
              dd = bare_table->field_index("dd");
    const int py = bare_plans->field_index("yyyy"), pm = bare_plans->field_index("mm"),
              pd = bare_plans->field_index("dd"), pn = bare_plans->field_index("n"),
              pmenu = bare_plans->field_index("menu");
    auto date = [&] { return bare_table->str(yyyy) + bare_table->str(mm) + bare_table->str(dd); };
    // Sunday and Saturday of the week of each month's first day.
    std::vector<std::pair<std::string, std::string>> weeks;
    for (int m = kFirstMonth; m < kFirstMonth + kMonths; ++m) {
        using namespace std::chrono;
        const sys_days first{year_month_day{year{kYear}, month{unsigned(m)}, day{1}}};
        const sys_days sunday = first - std::chrono::days{weekday{first}.c_encoding()};
        auto key = [](sys_days d) {
            const year_month_day y{d};
            return std::to_string(int(y.year())) + two(int(unsigned(y.month()))) +
                   two(int(unsigned(y.day())));
        };
        weeks.emplace_back(key(sunday), key(sunday + std::chrono::days{6}));
    }
    struct Dish {
        std::string day, n, menu;
    };
    std::vector<Dish> shown;
    std::size_t dishes = 0;
    const double bare_orders = seconds([&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kMonths; ++i) {
                const int m = kFirstMonth + i;
                std::string first, last;
                if (bare_table->seek(std::to_string(kYear) + two(m))) first = date();
                bare_table->seek_near(std::to_string(kYear) + two(m + 1));
                if (bare_table->eof())
                    bare_table->go_bottom();
                else
                    bare_table->skip(-1);
                last = date();
                if (r == 0 && (first != want[std::size_t(i)].first ||
                               last != want[std::size_t(i)].second))
                    ++wrong;
            }
    });
    const double bare_weeks = seconds([&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kMonths; ++i) {
                const auto& [sunday, saturday] = weeks[std::size_t(i)];
                shown.clear();
                bare_plans->seek_near(sunday);
                for (; !bare_plans->eof(); bare_plans->skip()) {
                    std::string day =
                        bare_plans->str(py) + bare_plans->str(pm) + bare_plans->str(pd);
                    if (day > saturday) break;
                    shown.push_back({std::move(day), bare_plans->str(pn), bare_plans->str(pmenu)});
                }
                dishes += shown.size();
            }
    });
    if (dishes == 0) ++wrong;
    bare_plans.reset();
    bare_table.reset();

    if (wrong) {
        std::fprintf(stderr, "chooser bench: %d month(s) gave the wrong days or week\n",
                     wrong);
        std::exit(1);
    }
    char what[64];
    std::snprintf(what, sizeof what, "chooser: month spinner, 6 months x %d", kRounds);
    line(what, spins, bare_orders + bare_weeks);
    std::snprintf(what, sizeof what, "chooser: first/last order, 6 months x %d", kRounds);
    line(what, finds, bare_orders);

    core::set_working_date_source({});
    core::set_working_date_mover({});
    xbase::WorkAreas::global().close_all();
    core::g().reset();
    platform::set_dialogs(before);
}

const bool added = add_bench("chooser", run_chooser_bench);

}  // namespace
}  // namespace bench
