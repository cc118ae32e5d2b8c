// Two order documents of the order print screen, each built and printed
// through the real print runner into a PDF:
// - the purchase-and-use log of a day with 300 foodstuffs (carried, bought
//   from 20 suppliers, required) on a stock ledger of 40,000 rows, in supplier
//   blocks, one job per page;
// - the settlement by item with its dated rows over a range of 180 days of
//   20,000 order lines, one job.
// Beside each, the same source rows read with the engine's seek and skip and
// the print runner rendering the same document rows as one job.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "launcher/order_period.h"
#include "orderdocs/settlement.h"
#include "orderdocs/use_log.h"
#include "ordering/period.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int kFoods = 300;
constexpr int kSuppliers = 20;
constexpr int kLedgerDays = 133;  // 300 carried rows a day: 39,900, and 100 receipts
constexpr int kLogDay = 100;
constexpr int kRangeDays = 180;
constexpr int kOrderLines = 20000;

std::string day_of(int n) { return term::calendar_day_key(n); }

std::string supplier_code(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "SCH%04d", i + 1);
    return buf;
}

// One line: ours, the bare work beside it and how many times longer ours took;
// the aim is for the document built and printed, the build alone is told
// for what it is.
void line(const char* what, double ours, const char* beside, double bare, bool aimed = true) {
    std::printf("%-44s %9.3f s   %-12s %9.3f s   ratio %6.2f%s\n", what, ours, beside, bare,
                bare > 0 ? ours / bare : 0.0, aimed ? " (aim: at most 2)" : " (its build alone)");
    std::fflush(stdout);
}

// The program folder of both: settings, suppliers, the master, the tempx
// templates and the supplier list; the work folder's tables empty.
OrderFolders program_folder(const fs::path& scratch) {
    auto& areas = fresh_program(scratch);
    const OrderFolders f = make_order_folders(scratch);
    fill_catalogue_table(f.base, Folder::base, "huncstmr", "huncstmr", [](xbase::Table& t) {
        for (int i = 0; i < kSuppliers; ++i) {
            t.append_blank();
            t.replace("ctcode4", supplier_code(i));
            t.replace("ctname1", xbase::to_cp949("상회") + std::to_string(100 + i));
            t.replace("ctname2", xbase::to_cp949("상") + std::to_string(100 + i));
        }
    });
    fill_catalogue_table(f.base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            term::put_key(t, term::item_key(i));
            t.replace("fss", term::item_key(i).substr(0, 20));
            t.replace("uprice", 1000.0 + i);
        }
    });
    for (const char* name :
         {"huncstmr1", "ctdfood1", "sfrep141", "sfrep172", "sfrep173", "sfrep18"})
        datastore::make_catalogue_template(f.tempx, name);
    areas.use(f.base, "huncstmr", "huncstmr", xbase::OpenMode::shared, "ctc4");
    areas.use(f.base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    ordering::build_supplier_list();
    return f;
}

// The real runner beside the benchmarks, writing every page into one PDF.
orderdocs::PrintRoute runner_route(const fs::path& scratch, PatientWait& patient) {
    setenv("MORVA_HOME", scratch.c_str(), 1);
    setenv("MORVA_PRINT_PDF", (scratch / "pages.pdf").c_str(), 1);
    orderdocs::PrintRoute route;
    route.observer = &patient;
    route.runner_folder = fs::path(MORVA_BENCH_MORVA95).parent_path();
    return route;
}

void leave_runner() {
    unsetenv("MORVA_PRINT_PDF");
    unsetenv("MORVA_HOME");
    xbase::WorkAreas::global().close_all();
}

// The rows of one date through a tag on the date: seek, then skip while the
// date holds; a figure of each is read.
double read_day(xbase::Table& t, const std::string& day, const char* figure) {
    double sum = 0;
    for (bool hit = t.seek(day); hit && !t.eof(); t.skip(1)) {
        if (t.str("yyyy") + t.str("mm") + t.str("dd") != day) break;
        sum += t.num(figure);
    }
    return sum;
}

void run_use_log_bench(const fs::path& scratch) {
    const OrderFolders f = program_folder(scratch);
    const std::string day = day_of(kLogDay);
    const std::string carried = xbase::to_cp949("이월"), meal = xbase::to_cp949("급식");
    fill_catalogue_table(f.work, Folder::work, "sfdbf4", "sfdbf4", [&](xbase::Table& t) {
        for (int n = 0; n < kLedgerDays; ++n) {
            for (int i = 0; i < kFoods; ++i)
                term::put(t, day_of(n), term::item_key(i), carried, 0, 0, 10, "");
            if (n == kLogDay)
                for (int i = 0; i < 100; ++i)
                    term::put(t, day, term::item_key(i * 3), supplier_code(i % kSuppliers), 5, 0, 0,
                              "1111 ");
        }
    });
    fill_catalogue_table(f.work, Folder::work, "ctdfood", "ctdfood", [&](xbase::Table& t) {
        for (int n = kLogDay - 5; n <= kLogDay + 5; ++n)
            for (int i = 0; i < kFoods; i += n == kLogDay ? 1 : 2) {
                t.append_blank();
                t.replace("ym", day_of(n).substr(0, 6));
                term::put_date(t, day_of(n));
                term::put_key(t, term::item_key(i));
                if (i % 10 != 0) t.replace("ctcode4", supplier_code(i % kSuppliers));
                t.replace("order", 5.0);
                t.replace("price", 5.0 * (1000 + i));
            }
    });
    fill_catalogue_table(f.work, Folder::work, "sfdbf22", "sfdbf22", [&](xbase::Table& t) {
        for (int n = kLogDay - 5; n <= kLogDay + 5; ++n)
            for (int i = 0; i < kFoods; ++i) {
                t.append_blank();
                term::put_date(t, day_of(n));
                term::put_key(t, term::item_key(i));
                t.replace("mass", 3.5);
                t.replace("uprice", 1000.0 + i);
                t.replace("price", 3.5 * (1000 + i));
                t.replace("id2", "1111 ");
            }
    });
    auto& areas = xbase::WorkAreas::global();
    auto& ledger = areas.use(f.work, "sfdbf4", "sfdbf4", xbase::OpenMode::shared, "sfdbf4");
    auto& orders = areas.use(f.work, "ctdfood", "ctdfood", xbase::OpenMode::shared, "ctdfy");
    auto& costs = areas.use(f.work, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");
    areas.use(f.tempx, "sfrep172", "sfrep172", xbase::OpenMode::exclusive);
    areas.use(f.tempx, "sfrep173", "sfrep173", xbase::OpenMode::exclusive, "sfrep173");

    PatientWait patient;
    const orderdocs::PrintRoute route = runner_route(scratch, patient);
    orderdocs::OrderPrint boxes;
    boxes.all_suppliers = boxes.by_group = boxes.prices = boxes.supplier_name = true;
    orderdocs::UseLogPrint w;
    w.start_box = launcher::box_date(day);
    w.header.date_box = "2003.04.09.";
    w.header.boxes = boxes;
    std::size_t rows = 0;
    double built = 0;
    const double ours = seconds([&] {
        built = seconds([&] { orderdocs::newrep72(day, boxes); });
        rows = areas.get("sfrep172").record_count();
        if (!orderdocs::prnrep72(orderdocs::use_log, orderdocs::PrintMode::print, w, route))
            std::fprintf(stderr, "use log not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });

    // The same source rows read by seek and skip, the master sought for each
    // foodstuff, and the log's rows rendered as one job of the same runner.
    auto& master = areas.get("sfdbf5");
    double read = 0;
    const double bare = seconds([&] {
        read = seconds([&] {
            double sum = read_day(ledger, day, "stock") + read_day(orders, day, "order") +
                         read_day(costs, day, "mass");
            for (int i = 0; i < kFoods; ++i)
                if (master.seek(term::item_key(i))) sum += master.num("uprice");
            if (sum == 0) std::fprintf(stderr, "no rows read\n");
        });
        if (!orderdocs::print_job("sfrep172", orderdocs::doform("sford7211", "printer", true),
                                  route))
            std::fprintf(stderr, "one job not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    const std::size_t jobs = rows <= 48 ? 1 : 1 + (rows - 48 + 52) / 53;
    line("use log of a day, built", built, "seek+skip", read, false);
    char what[64];
    std::snprintf(what, sizeof what, "use log, %zu rows, %zu page jobs to PDF", rows, jobs);
    line(what, ours, "seek+one job", bare);
    leave_runner();
}

void run_settlement_bench(const fs::path& scratch) {
    const OrderFolders f = program_folder(scratch);
    const std::string first = day_of(0), last = day_of(kRangeDays - 1);
    fill_catalogue_table(f.work, Folder::work, "ctdfood", "ctdfood", [&](xbase::Table& t) {
        for (int i = 0; i < kOrderLines; ++i) {
            const int n = i * kRangeDays / kOrderLines;
            const int food = (i * 7) % kFoods;
            t.append_blank();
            t.replace("ym", day_of(n).substr(0, 6));
            term::put_date(t, day_of(n));
            term::put_key(t, term::item_key(food));
            // Each foodstuff from up to three suppliers.
            t.replace("ctcode4", supplier_code((food + (i / kFoods) % 3) % kSuppliers));
            t.replace("order", 2.0 + i % 5);
            t.replace("price", (2.0 + i % 5) * (1000 + food));
        }
    });
    auto& areas = xbase::WorkAreas::global();
    auto& orders = areas.use(f.work, "ctdfood", "ctdfood", xbase::OpenMode::shared, "ctdfy");
    areas.use(f.tempx, "ctdfood1", "ctdfood1", xbase::OpenMode::exclusive, "ctdf1y");
    areas.use(f.tempx, "sfrep141", "sfrep141", xbase::OpenMode::exclusive, "sfrep141");
    areas.use(f.tempx, "sfrep18", "sfrep18", xbase::OpenMode::exclusive);

    PatientWait patient;
    const orderdocs::PrintRoute route = runner_route(scratch, patient);
    orderdocs::OrderPrint boxes;
    boxes.all_suppliers = true;
    orderdocs::SettlementPrint w;
    w.by_supplier = false;
    w.list = true;
    w.header.boxes = boxes;
    w.header.date_box = "2003.01.01.";
    std::size_t rows = 0;
    double built = 0;
    const double ours = seconds([&] {
        built = seconds([&] {
            const orderdocs::PeriodTexts boxes_shown = orderdocs::init3(first, last);
            w.start_box = boxes_shown.first;
            w.end_box = boxes_shown.last;
            orderdocs::newrep82(boxes, true);
        });
        rows = areas.get("sfrep18").record_count();
        if (!orderdocs::prnrep81(orderdocs::PrintMode::print, w, route))
            std::fprintf(stderr, "settlement not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });

    // The range's order rows read by seek and skip, and the settlement's rows
    // rendered as one job of the same runner.
    double read = 0;
    const double bare = seconds([&] {
        read = seconds([&] {
            double sum = 0;
            orders.seek_near(first);
            for (; !orders.eof(); orders.skip(1)) {
                if (orders.str("yyyy") + orders.str("mm") + orders.str("dd") > last) break;
                sum += orders.num("price");
            }
            if (sum == 0) std::fprintf(stderr, "no rows read\n");
        });
        if (!orderdocs::print_job("sfrep18", orderdocs::doform("sford8113", "printer", true),
                                  route))
            std::fprintf(stderr, "one job not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    line("settlement by item with List, built", built, "seek+skip", read, false);
    char what[64];
    std::snprintf(what, sizeof what, "settlement by item, %zu rows, to PDF", rows);
    line(what, ours, "seek+one job", bare);
    leave_runner();
}

const bool added_log = add_bench("use_log", run_use_log_bench);
const bool added_settlement = add_bench("settlement", run_settlement_bench);

}  // namespace
}  // namespace bench
