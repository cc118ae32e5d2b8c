// The intake editor on a standard's intakes and the applied table of 200
// rows each, every `vd` 0 so that the vitamin D pass writes every row: the
// window opened up to its first pages shown, and closed, beside the same two
// tables opened with the engine, walked row by row with the same defaults
// written, and their first pages put into bare table views.

#include <QApplication>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <string>

#include "basedata/intakes.h"
#include "basedata/lbase21.h"
#include "basedata/ui/lbase21.h"
#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;

constexpr int kRows = 200;
// Each side reports its fastest run, so a single slow run does not distort the ratio.
constexpr int kRuns = 7;

// The table is filled without tags and indexed once at the end. Fields 1 to 3 are left as
// append_blank made them.
void make_intakes(const fs::path& file) {
    const auto& def = datastore::table_def(datastore::Folder::base, "sfdbf5a");
    xbase::Table::create(file, def.fields);
    {
        auto t = xbase::Table::open(file, xbase::OpenMode::exclusive);
        for (int i = 0; i < kRows; ++i) {
            t->append_blank();
            // 37 and 200 share no factor, so n takes each value from 0 to 199 once, out of record
            // order: i = 1 gives 37, i = 6 gives 222 % 200 = 22. A row count that is a multiple of
            // 37 would repeat names.
            const int n = (i * 37) % kRows;
            t->replace(0, (n % 10 == 0 ? K("교직원") : K("학년")) + std::to_string(n));
            // Values run from 1 to 50, so none written here is zero: n = 37 and f = 4 give 1 + 41
            // = 42.
            for (int f = 4; f < 43; ++f) t->replace(f, 1.0 + (n + f) % 50);
        }
    }
    // The block above has ended, so its exclusive handle is released before the file is opened
    // exclusively again.
    xbase::Table::open(file, xbase::OpenMode::exclusive)->reindex(def.tags);
}

// Every row back to no vitamin D, so that each run writes them all again.
void clear_vd(const fs::path& file) {
    auto t = xbase::Table::open(file);
    const int vd = t->field_index("vd");
    // Goes by record number, which starts at 1, so no index order has to be set.
    for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
        t->go(r);
        t->replace(vd, 0.0);
    }
    t->flush();
}

// The second pass takes up events that were posted while the first was being handled.
void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

double screen_once() {
    // Declared outside the timed lambda so that it can be checked afterwards; a QPointer turns
    // null once its object is destroyed, which makes the later delete harmless.
    QPointer<basedata::ui::lbase21> form;
    const double s = seconds([&] {
        form = basedata::ui::open_lbase21(K("권장영양--편집.급식인원--한빛.본관.1.중식."));
        settle();
        form->close_screen();
        settle();
    });
    // Processing the events after the closing may already have deleted it.
    delete form.data();
    return s;
}

// Reads from the table's current row, so the caller positions it first; fewer rows are shown if
// the table ends early. The model owns the items.
void bare_page(xbase::Table& t, QStandardItemModel& model, int rows) {
    model.clear();
    const int cols = basedata::intake_field_count;
    model.setColumnCount(cols);
    for (int r = 0; r < rows && !t.eof(); ++r, t.skip(1))
        for (int c = 0; c < cols; ++c)
            model.setItem(r, c, new QStandardItem(platform::field_text(t.str(c))));
}

double bare_once(const fs::path& base, int page) {
    // Models come before views, so the views are destroyed first. Building both stays outside the
    // timing.
    QStandardItemModel m1, m2;
    QTableView v1, v2;
    v1.resize(756, 150);
    v2.resize(756, 150);
    return seconds([&] {
        std::string cells;
        for (auto [file, model, view] :
             {std::tuple{"sfel225a.dbf", &m1, &v1}, std::tuple{"sfdbf5a.dbf", &m2, &v2}}) {
            auto t = xbase::Table::open(base / file);
            // Both files are made from the sfdbf5a definition, so one tag name serves both.
            t->set_order("sfdbf5a1");
            const int vd = t->field_index("vd");
            for (t->go_top(); !t->eof(); t->skip(1)) {
                for (int c = 0; c < basedata::intake_field_count; ++c) cells = t->str(c);
                if (t->num(vd) == 0) {
                    const std::uint32_t at = t->recno();
                    t->replace(vd, basedata::vitamin_d_default(t->str(0)));
                    // Back to the record just written, so that the skip continues from it.
                    t->go(at);
                }
            }
            // The walk ended at eof, where bare_page would copy nothing.
            t->go_top();
            bare_page(*t, *model, page);
            view->setModel(model);
            view->show();
        }
        settle();
        v1.hide();
        v2.hide();
        settle();
    });
}

void run_intakes_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    const fs::path base = dir / "base";
    fs::create_directories(dir / "tempx");
    fs::create_directories(base);
    core::g().reset();
    auto& areas = xbase::WorkAreas::global();
    bench::make_catalogue_table(dir, datastore::Folder::program, "ldefine");
    bench::make_catalogue_table(dir, datastore::Folder::program, "lconfig");
    bench::make_catalogue_table(dir, datastore::Folder::program, "olist");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    datastore::SetupContext ctx;
    datastore::sfdo52(ctx);
    make_intakes(base / "sfel225a.dbf");
    make_intakes(base / "sfdbf5a.dbf");
    NoDialogs none("intakes");
    // The previous service is kept because `none` is local and must be uninstalled before it goes
    // out of scope.
    platform::DialogService* before = platform::set_dialogs(&none);
    core::g().tdir(1) = base.string();
    core::g().tdir(5) = "el22";

    double ours = 0, bare = 0;
    for (int run = 0; run < kRuns; ++run) {
        clear_vd(base / "sfel225a.dbf");
        clear_vd(base / "sfdbf5a.dbf");
        const double o = screen_once();
        // The editor's run has filled vd; without clearing again the bare side would have nothing
        // to write and the ratio would mislead.
        clear_vd(base / "sfel225a.dbf");
        clear_vd(base / "sfdbf5a.dbf");
        const double b = bare_once(base, 7);
        // The first run seeds the minimum, since the initial 0 would otherwise always win.
        ours = run == 0 ? o : std::min(ours, o);
        bare = run == 0 ? b : std::min(bare, b);
    }
    std::printf("%-46s %9.4f s   bare  %9.4f s   ratio %6.2f%s\n",
                "intake editor: 2 x 200 rows opened, closed", ours, bare,
                bare > 0 ? ours / bare : 0.0, " (aim: at most 2)");
    std::fflush(stdout);
    platform::set_dialogs(before);
    areas.close_all();
}

// Initialising this constant is what registers the benchmark.
const bool added = add_bench("intakes", run_intakes_bench);

}  // namespace
}  // namespace bench
