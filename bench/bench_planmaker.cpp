// The meal-plan maker's close for a day of 15 dishes of 10 lines: the plan
// stored in the work folder and published with the meal counts into the
// day-report and order folders that 20 work paths share over 200 days, the
// slot freed and the hand-over to the cost sheet decided. Timed through the
// form's close button, beside the same engine calls made without the form,
// in the same run.

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "planning/dayplan.h"
#include "planning/ui/menu11.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

constexpr int kPaths = 20;
constexpr int kDays = 200;
constexpr int kDishes = 15;
constexpr int kLines = 10;
// Each round uses two days of its own: the form takes indexes 0, 4, up to 156 and the bare side 2,
// 6, up to 158. No day is closed twice, and 200 days leave room for all 80.
constexpr int kRounds = 40;    // closings timed each way
constexpr int kPublisher = 7;  // the work path that closes, one among the others

// Plan rows, recipe tables and edited lines all take their dish names from here, so a dish in a
// plan also has its recipe lines.
std::string dish(int n) { return K("오늘의요리") + std::to_string(n); }

void put_date(Table& t, const std::string& day) {
    t.replace("yyyy", day.substr(0, 4));
    t.replace("mm", day.substr(4, 2));
    t.replace("dd", day.substr(6, 2));
}

// A catalogue table of the folder kind filled by rows(t, day, code) for each
// day and code, then indexed.
template <typename Rows>
void fill(const fs::path& folder, datastore::Folder kind, const char* name,
          const std::vector<std::string>& days, const std::vector<std::string>& codes, Rows rows,
          const char* file = nullptr) {
    // The rows go in before the tags are built, so the index is made once over the finished table.
    // The table is reopened exclusively for this, and file gives the name on disk where the
    // definition's own name is a placeholder.
    fs::create_directories(folder);
    const auto& def = datastore::table_def(kind, name);
    const fs::path path = folder / (std::string(file ? file : name) + ".dbf");
    Table::create(path, def.fields);
    auto t = Table::open(path, xbase::OpenMode::exclusive);
    for (const auto& day : days)
        for (const auto& code : codes) rows(*t, day, code);
    if (!def.tags.empty()) t->reindex(def.tags);
}

void plan_rows(Table& t, const std::string& day, const std::string& code) {
    for (int k = 1; k <= kDishes; ++k) {
        t.append_blank();
        put_date(t, day);
        // The number is right-aligned in two bytes, a space and 5 or plain 12, so that text order
        // is also number order.
        t.replace("n", xbase::pad_bytes(std::string(k < 10 ? " " : "") + std::to_string(k), 2));
        t.replace("menu", dish(k));
        t.replace("man", 250.0);
        t.replace("id2", code);
    }
}

void count_rows(Table& t, const std::string& day, const std::string& code) {
    for (const auto& r : datastore::meal_count_rows()) {
        t.append_blank();
        put_date(t, day);
        t.replace("foodstuffs", K(r.foodstuffs));
        t.replace("std1", K(r.std1));
        t.replace("std2", K(r.std2));
        t.replace("ssort", r.ssort);
        // Compared on the texts as they stand in the defaults, before K is applied. Only the row
        // matching both gets 300; all others get 1.
        const bool fed = std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "1 학년";
        t.replace("stock", fed ? 300.0 : 1.0);
        t.replace("id2", code);
    }
}

// The scratch lines of one round: the day's 15 dishes, in a new order.
void edit_lines(const planning::DayPlan& plan, int round) {
    Table& s = xbase::WorkAreas::global().get(plan.fname);
    s.set_order("");
    s.go_top();
    for (int k = 0; k < kDishes; ++k) {
        // Existing lines are overwritten and missing ones appended: a scratch table with 4 lines
        // gets 11 more.
        if (s.eof()) s.append_blank();
        s.replace("menu", dish((k + round) % kDishes + 1));
        s.replace("man", double(300 + round));
        s.skip();
    }
}

// True only if the path has exactly 15 rows on that day, all with the given count. Old rows left
// beside the new ones would make 30 and fail, and a day that is not found leaves n at 0 and fails
// too. Dish names are not compared.
bool stored(const fs::path& folder, const std::string& day, const std::string& code, double man) {
    auto t = Table::open(folder / "sfdbf1.dbf");
    t->set_order("sfdbf1");
    int n = 0;
    bool ok = true;
    if (t->seek(day))
        for (; !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == day; t->skip())
            if (t->str("id2") == code) {
                ++n;
                // Exact comparison works because the counts are whole numbers from 300 to 339,
                // which a double holds exactly.
                ok = ok && t->num("man") == man;
            }
    return ok && n == kDishes;
}

void run_planmaker_bench(const fs::path& scratch) {
    widgets();
    NoDialogs quiet("planmaker");
    platform::DialogService* before = platform::set_dialogs(&quiet);
    platform::set_program_folder(scratch);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().reset();
    // The head-count screen and the cost sheet are not what is timed.
    const core::Opener headcount = core::screen_opener(core::screen::lbase51);
    const core::Opener costsheet = core::screen_opener(core::screen::menu12);
    core::unregister_screen(core::screen::lbase51);
    core::unregister_screen(core::screen::menu12);

    for (const char* name : {"lconfig", "ldefine", "olist"})
        make_catalogue_table(scratch, datastore::Folder::program, name);
    make_catalogue_table(scratch / "tempx", datastore::Folder::tempx, "mmen0000");
    areas.use(scratch, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    Table& lc = areas.use(scratch, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(scratch, "olist");
    // Each row ties a shared path to a folder under workdata, the same two folders that are filled
    // and checked below.
    for (const auto& [kind, folder] :
         {std::pair{"공통경로일지", "common1"}, std::pair{"공통경로발주", "order1"}}) {
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", K(kind));
        lc.replace("modelid", folder);
    }

    const std::vector<std::string> days = school_days(kDays);
    std::vector<std::string> codes;
    for (int p = 0; p < kPaths; ++p) codes.push_back(work_path_code(p));
    // Its rows lie between those of other paths on every day, so publishing has to pick its own 15
    // out of the day's 300.
    const std::string me = codes[kPublisher];
    const fs::path base = scratch / "basedata";
    const fs::path work = scratch / "workdata" / "work";
    const fs::path common1 = scratch / "workdata" / "common1";
    const fs::path order1 = scratch / "workdata" / "order1";
    using datastore::Folder;
    // The one-entry day and code lists make fill call the row function once; it ignores both
    // arguments and writes the whole table itself.
    fill(
        base, Folder::base, "<recipe>9", {""}, {""},
        [](Table& t, auto&, auto&) {
            for (int k = 1; k <= kDishes; ++k) {
                t.append_blank();
                t.replace("menu", dish(k));
            }
        },
        "sfdbf9");
    fill(
        base, Folder::base, "<recipe>3", {""}, {""},
        [](Table& t, auto&, auto&) {
            for (int k = 1; k <= kDishes; ++k)
                for (int l = 0; l < kLines; ++l) {
                    t.append_blank();
                    t.replace("menu", dish(k));
                    t.replace("foodstuffs", K("식재료") + std::to_string(l));
                    t.replace("umass", 10.0 + l);
                }
        },
        "sfdbf3");
    fill(work, Folder::work, "sfdbf1", days, {"     "}, plan_rows);
    fill(work, Folder::work, "sfdbf4a", days, {me}, count_rows);
    // With no days and no codes the row function is never called: the table is only created and
    // indexed.
    fill(work, Folder::work, "sfdbf22", {}, {}, [](Table&, auto&, auto&) {});
    // Each shared folder gets 200 * 20 * 15 = 60,000 plan rows, the bulk that a close has to find
    // its way through.
    for (const fs::path& f : {common1, order1}) {
        fill(f, Folder::work, "sfdbf1", days, codes, plan_rows);
        fill(f, Folder::work, "sfdbf4a", days, codes, count_rows);
    }

    auto& g = core::g();
    g.clanguage = "local";
    const std::string caption = K("식단짜기--학교.식당.1라인.중식.   05 / 07 (수)");
    // Called before every close on either side, so both start from the same globals whatever the
    // previous close left in them; only the day differs.
    auto hand_off = [&](const std::string& day) {
        g.tymd(1) = day;
        g.tymd(8) = std::string("14");
        g.tdata(7) = me;
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\work\\";
        g.tdir(3) = "sfdbf";
    };

    int misses = 0;
    double screen = 0, bare = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The form: opened on its day (not timed), its lines edited, closed
        // by "종료".
        const std::string& day = days[std::size_t(round * 4 % kDays)];
        hand_off(day);
        core::olist_mark("me11", 1);
        // Not deleted here: the close ends the form's life, so form must not be used after the
        // timed part.
        auto* form = new planning::ui::menu11(caption, "menu1100");
        edit_lines(form->maker().plan(), round);
        screen += seconds([&] {
            form->press_close();
            // Runs the deletions that the close has queued, so tearing down the form is part of
            // its measured time and no form lingers into the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        if (!stored(common1, day, me, 300 + round) || !stored(order1, day, me, 300 + round))
            ++misses;

        // The engine calls the close runs, without the form.
        const std::string& other = days[std::size_t((round * 4 + 2) % kDays)];
        hand_off(other);
        core::olist_mark("me11", 1);
        // Opening and loading the plan stay outside the timing, just as the form's construction
        // does, so both sides measure the close alone.
        planning::DayPlan plan = planning::plan_from_globals();
        planning::open_scratch(plan);
        planning::load(plan);
        edit_lines(plan, round);
        bare += seconds([&] {
            planning::save1(plan);
            planning::close_scratch(plan);
            // The hand-over gets the caption the form was given, so both sides decide from the
            // same text.
            const auto h = planning::hand_over(plan, caption);
            if (h.open) core::olist_mark("me12", 1);
            core::olist_mark("me11", 0);
        });
        if (!stored(common1, other, me, 300 + round)) ++misses;
    }
    areas.close_all();
    // Checked before anything is printed, so a run that published wrong rows ends with an error
    // and shows no timing.
    if (misses) {
        std::fprintf(stderr, "planmaker bench: %d close(s) not published as written\n", misses);
        std::exit(1);
    }

    char what[64];
    std::snprintf(what, sizeof what, "plan maker: close, %d days", kRounds);
    std::printf("%-44s %9.3f s   engine %9.3f s   ratio %6.2f (aim: at most 1.5)\n", what, screen,
                bare, bare > 0 ? screen / bare : 0.0);
    std::fflush(stdout);

    // An opener that was not registered before was saved as empty and is not put back.
    if (headcount) core::register_screen(core::screen::lbase51, headcount);
    if (costsheet) core::register_screen(core::screen::menu12, costsheet);
    core::g().reset();
    // quiet lives only in this function, so the former service must be back in place before it
    // returns.
    platform::set_dialogs(before);
}

const bool added = add_bench("planmaker", run_planmaker_bench);

}  // namespace
}  // namespace bench
