// The head-count screen on a new day in the middle of a 180-day term of meal
// counts (38 rows a day): opened (the day made from the template and
// seeded), one count changed, closed (saved, and the running totals and day
// counters of every later day rewritten), beside the same operations of the
// head-count session run without the screen, on the neighbouring new days.

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <string>

#include "basedata/headcount.h"
#include "basedata/ui/lbase51.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/olist.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/defaults.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kDays = 180;
constexpr int kRuns = 8;     // each way
constexpr int kGrade1 = 11;  // group 9 "1 학년"

// 180 school days from March on, twenty a month: the 21st to the 28th of
// each month have no counts yet.
std::string term_day(int i) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "2003%02d%02d", 3 + i / 20, 1 + i % 20);
    return buf;
}

void make_counts(const fs::path& work) {
    const auto& def_day = datastore::table_def(datastore::Folder::work, "sfdbf4a");
    const auto& def_templ = datastore::table_def(datastore::Folder::work, "sfdbf4a1");
    fs::create_directories(work);
    xbase::Table::create(work / "sfdbf4a.dbf", def_day.fields);
    xbase::Table::create(work / "sfdbf4a1.dbf", def_templ.fields);
    auto day = xbase::Table::open(work / "sfdbf4a.dbf", xbase::OpenMode::exclusive);
    for (int d = 0; d < kDays; ++d)
        for (const auto& r : datastore::meal_count_rows())
            put_meal_count(*day, r, term_day(d), std::string(r.std1).rfind("1+", 0) == 0 ? 100 : 0);
    day->reindex(def_day.tags);
    auto templ = xbase::Table::open(work / "sfdbf4a1.dbf", xbase::OpenMode::exclusive);
    for (const auto& r : datastore::meal_count_rows())
        put_meal_count(*templ, r, "        ", std::string(r.std1).rfind("1+", 0) == 0 ? 90 : 0);
    templ->reindex(def_templ.tags);
}

void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void hand_over(const std::string& day) {
    auto& g = core::g();
    g.tymd(1) = day;
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = "base\\";
    g.tdir(2) = "work\\";
}

void run_headcount_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    core::g().reset();
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    for (const char* name : {"ldefine", "lconfig", "olist"})
        make_catalogue_table(dir, datastore::Folder::program, name);
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    fs::create_directories(dir / "base");
    make_counts(dir / "work");
    NoDialogs none("headcount");
    platform::DialogService* before = platform::set_dialogs(&none);
    const std::string caption = xbase::K("급식인원-학교.식당.1라인.중식.2003. 6 / 21 (토)");

    // New days in the middle of the term, in June and July: the screen on
    // one, the session alone on the next, so both carry through about as
    // many later days. The best run of each counts (the machine is shared);
    // a first round in August warms the toolkit up and is not counted.
    double ours = 0, bare = 0;
    auto best = [](double& b, double t) { b = b == 0 ? t : std::min(b, t); };
    for (int i = -1; i < kRuns; ++i) {
        const std::string month = i < 0 ? "200308" : i < kRuns / 2 ? "200306" : "200307";
        const int k = i < 0 ? 0 : i % (kRuns / 2);
        const std::string screen_day = month + std::to_string(21 + 2 * k);
        const std::string bare_day = month + std::to_string(22 + 2 * k);
        hand_over(screen_day);
        const double o = seconds([&] {
            core::olist_mark(basedata::lbase51_code, 1);
            basedata::ui::lbase51* f = basedata::ui::open_lbase51(1, caption);
            settle();
            f->type(kGrade1, 120 + i);
            f->press_done();
            settle();
        });
        hand_over(bare_day);
        const double b = seconds([&] {
            core::olist_mark(basedata::lbase51_code, 1);
            basedata::HeadCounts h;
            h.open(1);
            h.type(kGrade1, 120 + i);
            h.close();
            datastore::store_window_position(basedata::lbase51_form, {60, 60});
            core::olist_mark(basedata::lbase51_code, 0);
        });
        if (i < 0) continue;
        best(ours, o);
        best(bare, b);
    }
    platform::set_dialogs(before);
    areas.close_all();
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: at most 1.5)\n",
                "head counts: new mid-term day, one change", ours, bare,
                bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}

const bool added = add_bench("headcount", run_headcount_bench);

}  // namespace
}  // namespace bench
