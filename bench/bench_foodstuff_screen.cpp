// The foodstuff screen on a master of 20,000 foodstuffs: the first page
// shown, a near seek and a contains search up to its first page, each beside
// a bare table view that shows the same page read straight from the engine
// (and, for the search, a bare byte search over the same keys); scrolling the
// filtered list tests no key again. Then the whole master printed as a
// foodstuff list up to a finished doprint.dbf, beside the same rows written
// straight through the engine.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <string>

#include "basedata/foodstuff.h"
#include "basedata/lbase21.h"
#include "basedata/ui/lbase21.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;

// Builds the master once, then alternates screen_once and bare_once on it, and last times lprint
// against a plain copying loop. screen_once must come first in each round, because the page size
// it reads off the settled grid tells bare_once how many rows to show. Both sides search for the
// same seek_text() and needle(), and each timed screen step ends in settle() so that drawing
// counts. The times kept are the best of the runs.
constexpr int kRows = 20000;
constexpr int kRuns = 5;


// A master of names in no particular order; one name in 500 holds "청포".
void make_master(const fs::path& base) {
    const auto& def = datastore::table_def(datastore::Folder::base, "sfdbf5");
    const auto path = base / "sfdbf5.dbf";
    xbase::Table::create(path, def.fields);
    {
        auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
        const char* stems[] = {"배추", "당근", "사과", "쌀", "두부", "달걀", "우유", "고등어"};
        for (int i = 0; i < kRows; ++i) {
            // 7,919 shares no factor with 20,000, so n takes each value from 0 to 19,999 once and
            // the names are unique but out of order. For i = 1, n is 7919, and 7919 % 8 = 7 picks
            // the last stem.
            const int n = (i * 7919) % kRows;
            t->append_blank();
            std::string name = K(stems[n % 8]) + std::to_string(n);
            // True for n = 3, 503 and so on up to 19503: 40 rows, the hits meant for the contains
            // search.
            if (n % 500 == 3) name = K("청포묵") + std::to_string(n);
            t->replace(0, name);
            t->replace(1, std::to_string(n % 13));
            t->replace(3, n % 3 ? std::string("kg") : K("개"));
            t->replace(4, 100.0 + n % 400);
            t->replace(5, 1.25 * (n % 9));
            t->replace(43, static_cast<double>(n % 20));
        }
    }
    xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

void settle() {
    // The second pass takes up work that was queued while the first one ran, so that it falls
    // inside the caller's timing.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Reads on from the record the table stands at, so the caller must position it first, and leaves
// it just past the last row shown. A table that ends early gives a shorter page. The model takes
// ownership of the items.
void bare_page(xbase::Table& t, QStandardItemModel& model, int rows) {
    model.clear();
    const int cols = static_cast<int>(t.fields().size());
    // The clear above also drops the columns, so their count is set anew.
    model.setColumnCount(cols);
    for (int r = 0; r < rows && !t.eof(); ++r, t.skip(1))
        for (int c = 0; c < cols; ++c)
            model.setItem(r, c, new QStandardItem(platform::field_text(t.str(c))));
}

class NeverCancel : public printrunner::WaitObserver {
public:
    void waiting() override {}
    // Always false, so the wait never asks for the print to stop and the timing can cover the
    // whole list.
    bool cancelled() override { return false; }
    void done() override {}
};

// Seconds for each step, where 0 means not measured yet; bare_once leaves retested and page at 0.
struct Figures {
    double first = 0, seek = 0, contains = 0;
    std::size_t retested = 0;
    int page = 0;
};

// Begins the 2,500 names with n % 8 = 2, so a full page of such names follows the place sought.
const std::string seek_text() { return K("사과"); }
const std::string needle() { return K("청포"); }

Figures screen_once() {
    Figures f;
    basedata::ui::lbase21* form = nullptr;
    f.first = seconds([&] {
        form = basedata::ui::open_lbase21(K("기초자료--식품.한빛.본관.1--"));
        settle();
    });
    f.page = form->grid()->page_rows();
    f.seek = seconds([&] {
        form->search_box()->setText(platform::to_qstring(seek_text()));
        form->run_search(false);
        settle();
    });
    f.contains = seconds([&] {
        form->search_box()->setText(platform::to_qstring(needle()));
        form->run_contains(false);
        settle();
    });
    // Scroll the filtered list down to its end and back.
    const std::size_t tested = form->main_list().keys_tested();
    auto& list = form->main_list();
    // An empty list gives row 0 and skips the loop, which also ends if step returns 0. The grid is
    // moved one row at a time, so the hits are visited singly before the jump back to the first.
    for (std::uint32_t r = list.first_row(), last = list.last_row(); r && r != last;)
        r = list.step(r, 1), form->grid()->go_to(r);
    form->grid()->go_to(list.first_row(), true);
    settle();
    // Pending drawing has been settled by now, so keys tested while painting are part of the
    // difference.
    f.retested = form->main_list().keys_tested() - tested;
    // Taken before closing: a QPointer turns null when its object is destroyed, so the delete
    // further down cannot free the window a second time.
    const QPointer<QWidget> alive(form);
    form->close_screen();
    settle();
    // A closed window goes at the next event loop, unless the closing has
    // already handed it over for deletion.
    delete alive.data();
    return f;
}

Figures bare_once(const fs::path& base, int page) {
    Figures f;
    QStandardItemModel model;
    QTableView view;
    view.resize(760, 165);
    std::unique_ptr<xbase::Table> t;
    f.first = seconds([&] {
        t = xbase::Table::open(base / "sfdbf5.dbf");
        t->set_order("sfdbf5");
        t->go_top();
        bare_page(*t, model, page);
        view.setModel(&model);
        view.show();
        settle();
    });
    f.seek = seconds([&] {
        t->seek_near(seek_text());
        bare_page(*t, model, page);
        settle();
    });
    f.contains = seconds([&] {
        // The same keys tested byte by byte, then the first page of them.
        std::vector<std::uint32_t> hits;
        const std::string n = needle();
        // Visits all the records in tag order, so the hits are gathered in the order the page
        // shows them.
        for (t->go_top(); !t->eof(); t->skip(1)) {
            const std::string key = t->str(0) + t->str(1) + t->str(2) + t->str(3);
            if (key.find(n) != std::string::npos) hits.push_back(t->recno());
        }
        model.clear();
        for (int r = 0; r < page && r < static_cast<int>(hits.size()); ++r) {
            t->go(hits[static_cast<std::size_t>(r)]);
            for (int c = 0; c < static_cast<int>(t->fields().size()); ++c)
                model.setItem(r, c, new QStandardItem(platform::field_text(t->str(c))));
        }
        settle();
    });
    return f;
}

void line(const char* what, double ours, double bare, const char* aim) {
    std::printf("%-46s %9.4f s   bare  %9.4f s   ratio %6.2f%s\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0, aim);
    std::fflush(stdout);
}

// A first argument of 0 stands for no figure yet: best(0, 0.4) gives 0.4, and best(0.4, 0.3) then
// gives 0.3. Without that test the starting 0 would win every time.
double best(double a, double b) { return a == 0 ? b : std::min(a, b); }

void run_foodstuff_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    fs::create_directories(dir / "tempx");
    fs::create_directories(dir / "base");
    fs::create_directories(dir / "bin");
    // Must come before tdir and ldata are set further down, or the reset would undo them.
    core::g().reset();
    auto& areas = xbase::WorkAreas::global();
    bench::make_catalogue_table(dir, datastore::Folder::program, "ldefine");
    bench::make_catalogue_table(dir, datastore::Folder::program, "lconfig");
    bench::make_catalogue_table(dir, datastore::Folder::program, "olist");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    datastore::SetupContext ctx;
    datastore::sfdo52(ctx);
    bench::make_catalogue_table(dir / "tempx", datastore::Folder::tempx, "print");
    bench::make_catalogue_table(dir / "tempx", datastore::Folder::tempx, "sfdbf53");
    const double build = seconds([&] { make_master(dir / "base"); });
    std::printf("foodstuff: master of %d rows built in %.1f s\n", kRows, build);
    core::g().tdir(1) = (dir / "base").string();
    core::g().ldata(1) = K("한빛초등학교");

    Figures ours, bare;
    for (int run = 0; run < kRuns; ++run) {
        const Figures o = screen_once();
        const Figures b = bare_once(dir / "base", o.page);
        ours.first = best(ours.first, o.first);
        ours.seek = best(ours.seek, o.seek);
        ours.contains = best(ours.contains, o.contains);
        // Added up rather than reduced to the best run, so a key retested in just one run still
        // shows.
        ours.retested += o.retested;
        bare.first = best(bare.first, b.first);
        bare.seek = best(bare.seek, b.seek);
        bare.contains = best(bare.contains, b.contains);
    }
    line("foodstuff 20k: first page shown", ours.first, bare.first, " (aim: at most 1.5)");
    line("foodstuff 20k: near seek", ours.seek, bare.seek, " (aim: at most 1.5)");
    line("foodstuff 20k: contains search to its first page", ours.contains, bare.contains,
         " (aim: at most 1.5)");
    std::printf("%-46s %9zu keys (aim: 0)\n", "foodstuff 20k: keys tested again on scrolling",
                ours.retested);

    // The whole master as a foodstuff list, up to a finished doprint.dbf
    // (an idle runner leaves it in place), beside the same lines written
    // straight into a table through the engine.
    const fs::path runner = dir / "bin" / "morva95p";
    {
        std::FILE* f = std::fopen(runner.c_str(), "w");
        std::fputs("#!/bin/sh\nexit 0\n", f);
        std::fclose(f);
        // A file made by fopen has no execute permission, which the script needs to be started as
        // a program.
        fs::permissions(runner, fs::perms::owner_all);
    }
    double print_ours = 0, print_bare = 0;
    for (int run = 0; run < kRuns; ++run) {
        basedata::open_lbase21_tables(core::g().tdir(1));
        basedata::FoodList list(areas.get(basedata::main_alias));
        // 0xfe is the highest byte a CP949 character can hold, so a key full of it sorts at or
        // after every stored key. With the first key as the lower bound, the range takes in the
        // whole master.
        std::string to(basedata::key_length, '\xfe');
        list.table().go_top();
        std::string from = basedata::key_of(list.table());
        // Clears away the file of the round before; remove does nothing when there is none.
        fs::remove(dir / "doprint.dbf");
        NeverCancel wait;
        print_ours =
            best(print_ours, seconds([&] {
                     basedata::lprint(list, from, to, core::g().ldata(1), wait, dir / "bin");
                 }));
        // Worked out before the bare clock starts, so that time holds only the table work and the
        // making of the lines.
        const auto columns = basedata::print_columns(basedata::nutrient_list(), list.table());
        fs::remove(dir / "doprint.dbf");
        print_bare =
            best(print_bare, seconds([&] {
                     const auto& def = datastore::table_def(datastore::Folder::tempx, "print");
                     xbase::Table::create(dir / "doprint.dbf", def.fields);
                     auto out = xbase::Table::open(dir / "doprint.dbf", xbase::OpenMode::exclusive);
                     auto src = xbase::Table::open(dir / "base" / "sfdbf5.dbf");
                     // Without this order the rows would come in record order, which here is
                     // scrambled, and not in key order.
                     src->set_order("sfdbf5");
                     for (src->go_top(); !src->eof(); src->skip(1)) {
                         out->append_blank();
                         out->replace(0, std::string("c"));
                         out->replace(1, basedata::print_line(*src, columns));
                     }
                 }));
        basedata::close_lbase21_tables();
    }
    line("foodstuff 20k: whole list to doprint.dbf", print_ours, print_bare, " (aim: at most 1.5)");
    areas.close_all();
}

// Initialising this constant registers the bench; its value is not read here.
const bool added = add_bench("foodstuff", run_foodstuff_bench);

}  // namespace
}  // namespace bench
