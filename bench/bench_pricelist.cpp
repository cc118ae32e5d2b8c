// The market price survey: applying a document of 3,000 lines to a master
// of 3,000 foodstuffs ("기초자료에적용"), beside the same seeks and replaces
// straight through the engine; opening the window on a tree of 300
// categories with 3,000 items, beside reading asort in tag order into a
// bare tree widget.

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "ordering/pricelist.h"
#include "ordering/ui/pricelist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Rows written to each of sfdbf5, prclista and prclist, so every line applied finds its foodstuff
// in the master.
constexpr int kFoods = 3000;
// Gives 30 category rows and 300 subcategory rows in asort, the 330 named in the printed result.
constexpr int kMains = 30, kSubs = 10;

// Starting at 10000 keeps the number at five digits, so names run from 식품10000 to 식품12999 with
// equal length and byte order follows numeric order.
std::string food_name(int i) { return xbase::to_cp949("식품") + std::to_string(10000 + i); }
std::string main_name(int m) { return xbase::to_cp949("분류") + std::to_string(10 + m); }
std::string sub_name(int s) { return xbase::to_cp949("세부") + std::to_string(10 + s); }

// Every question answered OK.
class YesDialogs : public platform::DialogService {
public:
    platform::Answer message(const platform::MessageQuery&) override {
        return platform::Answer::ok;
    }
    std::string open_file(const platform::FileQuery&) override { return {}; }
    std::string save_file(const platform::FileQuery&) override { return {}; }
    std::string choose_folder(const platform::FolderQuery&) override { return {}; }
    std::string choose_printer(const platform::PrinterQuery&) override { return {}; }
    std::optional<std::string> ask_password(const platform::PasswordQuery&) override {
        return std::nullopt;
    }
};

// Builds the tables first, then times four things: the apply, its bare twin, the window, and the
// bare tree. Each figure is the best of three runs. Setup and the closing of tables between runs
// stay outside the timed lambdas.
void run_pricelist_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    const fs::path base = dir / "basedata", work = dir / "workdata";
    auto& areas = xbase::WorkAreas::global();
    make_catalogue_table(dir, Folder::program, "lconfig");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            t.replace("foodstuffs", food_name(i));
            t.replace("unit", "kg");
        }
    });
    fill_catalogue_table(base, Folder::base, "asort", "asort", [](xbase::Table& t) {
        for (int m = 0; m < kMains; ++m)
            for (int s = -1; s < kSubs; ++s) {
                t.append_blank();
                t.replace("sort1", main_name(m));
                if (s >= 0) t.replace("sort2", sub_name(s));
            }
    });
    // Shared by the base list and the survey lines, so both hold the same foods and prices; docno
    // is filled for the survey lines alone.
    auto item_rows = [](xbase::Table& t, bool line) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            if (line) t.replace("docno", "200305401");
            t.replace("foodstuffs", food_name(i));
            t.replace("unit", "kg");
            t.replace("fss", food_name(i));
            t.replace("sort1", main_name(i % kMains));
            // Dividing by kMains first makes sub and main vary independently. Item 31 gets main 1
            // and sub 1, item 300 is back at main 0 and sub 0, so each of the 300 pairs receives
            // ten foods.
            t.replace("sort2", sub_name(i / kMains % kSubs));
            t.replace("market1", 1000.0 + i);
            t.replace("market2", 900.0 + i);
        }
    };
    fill_catalogue_table(base, Folder::base, "prclista", "prclista",
                         [&](xbase::Table& t) { item_rows(t, false); });
    fill_catalogue_table(work, Folder::work, "prclistl", "prclistl", [](xbase::Table& t) {
        // The one header row carries the same docno as the 3,000 lines and as the call to
        // apply_to_base; the three must agree.
        t.append_blank();
        t.replace("docno", "200305401");
    });
    fill_catalogue_table(work, Folder::work, "prclist", "prclist",
                         [&](xbase::Table& t) { item_rows(t, true); });
    make_catalogue_table(work, Folder::work, "ctdfood");
    auto& g = core::g();
    g.ldir(1) = "basedata\\";
    g.ldir(4) = "workdata\\";
    const std::string period = "20030542003.05.172003051820030524";
    YesDialogs yes;
    // The service is a local object, so the previous one has to be put back before this function
    // returns.
    platform::DialogService* before = platform::set_dialogs(&yes);

    const int runs = 3;
    // Starting far above a real time lets the first run replace the value through std::min.
    double apply = 1e9, bare_apply = 1e9, open = 1e9, bare_open = 1e9;
    auto best = [](double& b, double t) { b = std::min(b, t); };
    // Opened once ahead of the loop, so the apply figure leaves out the cost of opening tables.
    ordering::open_survey_tables(g.ldir(1), g.ldir(4), {period});
    for (int i = 0; i < runs; ++i)
        best(apply, seconds([&] { ordering::apply_to_base("200305401"); }));
    // The same seeks and replaces straight through the engine.
    {
        auto lines = xbase::Table::open(work / "prclist.dbf");
        auto master = xbase::Table::open(base / "sfdbf5.dbf");
        master->set_order("sfdbf5");
        for (int i = 0; i < runs; ++i)
            best(bare_apply, seconds([&] {
                     // The previous run leaves the table at its end, so each run rewinds first.
                     for (lines->go_top(); !lines->eof(); lines->skip(1)) {
                         // The fields are joined as read, without trimming, because padding is
                         // part of the key being sought.
                         const std::string k = lines->str("foodstuffs") + lines->str("std1") +
                                               lines->str("std2") + lines->str("unit");
                         const double low = ordering::lowest_price(
                             lines->num("market1"), lines->num("market2"), lines->num("market3"));
                         if (master->seek(k)) {
                             master->replace("uprice", low);
                             // Flushing inside the loop charges the bare side for a flush on every
                             // line found, not one at the end.
                             master->flush();
                         }
                     }
                 }));
    }
    // Leaves just lconfig open, so the first timed window starts from the same state as the later
    // ones.
    areas.close_all();
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");

    widgets();
    for (int i = 0; i < runs; ++i) {
        best(open, seconds([&] {
                 auto* w = new ordering::pricelist(period);
                 w->show();
                 // Handling the pending events inside the timing counts the layout and painting
                 // that show() merely queues.
                 QApplication::processEvents();
                 w->close();
                 QApplication::processEvents();
             }));
        areas.close_all();
        areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    }
    for (int i = 0; i < runs; ++i)
        best(bare_open, seconds([&] {
                 auto a = xbase::Table::open(base / "asort.dbf");
                 // The loop needs each category row ahead of its subcategories, since a child is
                 // hung on the last root met.
                 a->set_order("asort");
                 QTreeWidget tree;
                 QTreeWidgetItem* root = nullptr;
                 for (a->go_top(); !a->eof(); a->skip(1)) {
                     // The null test makes the first row a root even if its sort2 is filled, so no
                     // child is created without a parent.
                     if (xbase::trim(a->str("sort2")).empty() || root == nullptr) {
                         root = new QTreeWidgetItem(&tree);
                         root->setText(0, QString::fromStdString(a->str("sort1")));
                     } else {
                         (new QTreeWidgetItem(root))
                             ->setText(0, QString::fromStdString(a->str("sort2")));
                     }
                 }
                 tree.show();
                 QApplication::processEvents();
             }));
    platform::set_dialogs(before);
    auto line = [](const char* what, double ours, double bare) {
        // A bare time of zero prints a ratio of 0.00 instead of dividing by it.
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n", what, ours,
                    bare, bare > 0 ? ours / bare : 0.0);
    };
    line("apply 3,000 lines to 3,000 foodstuffs", apply, bare_apply);
    line("open the survey on 330 categories", open, bare_open);
    std::fflush(stdout);
    areas.close_all();
}

// Initialising this constant registers the benchmark, so the function can stay private to this
// namespace.
const bool added = add_bench("pricelist", run_pricelist_bench);

}  // namespace
}  // namespace bench
