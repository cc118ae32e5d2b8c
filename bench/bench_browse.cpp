// The table browser on a stock ledger of a million rows: the first page
// shown, the bottom row, a near seek on the date tag and a contains filter
// to its first match, each beside a bare QTableView that shows the same page
// read straight from the engine; and the browser's peak memory, its window
// shown and painted, beside the same on a table of a thousand rows, which
// should be the same.

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_registry.h"
#include "core/lbase.h"
#include "datastore/catalogue.h"
#include "datastore/ui/lbrowse.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

constexpr int kRows = 1000000;
constexpr int kSmallRows = 1000;  // the ledger the memory of the big one is held against
constexpr int kPage = 30;
const char* const kNeedle = "needle";

void make_ledger(const std::filesystem::path& path, int rows) {
    const auto& def = datastore::table_def(datastore::Folder::work, "sfdbf4");
    xbase::Table::create(path, def.fields);
    auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
    for (int i = 0; i < rows; ++i) append_row(*t, make_row(i));
    // One row late in the table holds the text the filter looks for.
    t->go(static_cast<std::uint32_t>(rows - rows / 10));
    t->replace("foodstuffs", std::string(kNeedle));
    t->reindex(def.tags);
}

// The bare yardstick: the page read from the engine into a standard model.
void bare_page(xbase::Table& t, QStandardItemModel& model) {
    model.clear();
    const int cols = static_cast<int>(t.fields().size());
    model.setColumnCount(cols);
    for (int r = 0; r < kPage && !t.eof(); ++r, t.skip(1))
        for (int c = 0; c < cols; ++c)
            model.setItem(r, c, new QStandardItem(platform::field_text(t.str(c))));
}

void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

struct Figures {
    double first = 0, bottom = 0, seek = 0, filter = 0;
};

// Reads the page around the current row through the browser's model, as a
// painted grid would.
void read_page(datastore::lbrowse& form) {
    auto* m = form.model();
    const int top = std::max(form.grid()->currentIndex().row(), 0);
    for (int r = top; r < std::min(top + kPage, m->rowCount()); ++r)
        for (int c = 0; c < m->columnCount(); ++c) m->data(m->index(r, c), Qt::DisplayRole);
}

// With `shown`, the window is painted; without, the page is read through
// the model alone (a forked child cannot paint: the painter's threads stay
// behind in the parent).
Figures browse_once(const std::filesystem::path& path, const std::string& seek_key,
                    bool shown = true) {
    Figures f;
    datastore::lbrowse* form = nullptr;
    auto show = [&] {
        if (shown)
            settle();
        else
            read_page(*form);
    };
    f.first = seconds([&] {
        form = new datastore::lbrowse(path.string());
        if (shown) form->show();
        show();
    });
    f.bottom = seconds([&] {
        form->go_last();
        show();
    });
    f.seek = seconds([&] {
        form->search_box()->setText(QString::fromStdString(seek_key));
        form->run_search();
        show();
    });
    f.filter = seconds([&] {
        form->choose_field(3);  // foodstuffs
        form->search_box()->setText(kNeedle);
        form->add_filter();
        show();
    });
    form->close();
    delete form;
    return f;
}

Figures bare_once(const std::filesystem::path& path, const std::string& seek_key) {
    Figures f;
    QStandardItemModel model;
    QTableView view;
    view.resize(860, 480);
    std::unique_ptr<xbase::Table> t;
    f.first = seconds([&] {
        t = xbase::Table::open(path);
        t->set_order(t->tags().front());
        t->go_top();
        bare_page(*t, model);
        view.setModel(&model);
        view.show();
        settle();
    });
    f.bottom = seconds([&] {
        t->go_bottom();
        t->skip(-(kPage - 1));
        bare_page(*t, model);
        settle();
    });
    f.seek = seconds([&] {
        t->seek_near(seek_key);
        bare_page(*t, model);
        settle();
    });
    f.filter = seconds([&] {
        const int field = t->field_index("foodstuffs");
        t->set_filter([field](const xbase::Table& row) {
            return row.str(field).find(kNeedle) != std::string::npos;
        });
        t->go_top();
        bare_page(*t, model);
        settle();
    });
    return f;
}

// Peak resident size of a process that browses `ledger` through the same
// steps, its window shown and painted, as the process tells it (its own
// high-water mark: the figure of the program started afresh, not of this
// one); 0 when it failed.
long browse_peak_kib(const std::filesystem::path& ledger, const std::string& key) {
    const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe 0 browse-peak '" +
                            ledger.string() + "' '" + key + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return 0;
    long kib = 0;
    char text[256];
    while (std::fgets(text, sizeof text, f)) std::sscanf(text, "peak %ld", &kib);
    return pclose(f) == 0 ? kib : 0;
}

void line(const char* what, double ours, double bare, const char* aim) {
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f%s\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0, aim);
    std::fflush(stdout);
}

void run_browse_bench(const std::filesystem::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    std::filesystem::create_directories(dir / "tempx");
    const auto big = dir / "sfdbf4.dbf";
    const auto small_folder = dir / "small";
    std::filesystem::create_directories(small_folder / "tempx");
    const auto small = small_folder / "sfdbf4.dbf";
    const double build = seconds([&] {
        make_ledger(big, kRows);
        make_ledger(small, kSmallRows);
    });
    std::printf("browse: ledgers of %d and %d rows built in %.1f s\n", kRows, kSmallRows, build);
    std::fflush(stdout);
    // A day in the middle of the ledger's years.
    const Row mid = make_row(kRows / 2);
    const std::string key = mid.text[0] + mid.text[1] + mid.text[2];

    const Figures bare = bare_once(big, key);
    const Figures ours = browse_once(big, key);
    line("browse 1M: first page shown", ours.first, bare.first, " (aim: at most 2)");
    line("browse 1M: bottom row", ours.bottom, bare.bottom, "");
    line("browse 1M: near seek on the date tag", ours.seek, bare.seek, " (aim: at most 2)");
    line("browse 1M: contains filter to its first match", ours.filter, bare.filter, "");

    // Peak memory of a browser that went through the same steps with its
    // window shown and painted, on the million rows and on a thousand, each
    // in a process of its own started afresh (a forked child cannot paint).
    const long peak_big = browse_peak_kib(big, key);
    const long peak_small = browse_peak_kib(small, key);
    std::printf("%-44s %9ld KiB   1,000 %9ld KiB   ratio %6.2f (aim: about 1)\n",
                "browse 1M: peak memory, shown and painted", peak_big, peak_small,
                peak_small > 0 ? static_cast<double>(peak_big) / peak_small : 0.0);
    std::fflush(stdout);
    xbase::WorkAreas::global().close_all();
}

const bool added = add_bench("browse", run_browse_bench);

}  // namespace

int run_browse_peak(const std::filesystem::path& ledger, const std::string& key) {
    widgets();
    platform::set_program_folder(ledger.parent_path());
    browse_once(ledger, key, true);
    xbase::WorkAreas::global().close_all();
    // VmHWM: the peak of this program since it started.
    std::ifstream status("/proc/self/status");
    for (std::string text; std::getline(status, text);)
        if (text.starts_with("VmHWM:")) std::printf("peak %ld\n", std::atol(text.c_str() + 6));
    return 0;
}
}  // namespace bench
