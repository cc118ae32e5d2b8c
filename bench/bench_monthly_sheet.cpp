// The monthly order sheet (360 foodstuffs over 31 days: 40 pages) and a
// portrait bid form of 2,000 rows (38 pages), each printed page job by page
// job through the real print runner into a PDF, from the print command to
// the last page, beside the print runner rendering the same rows as one job;
// and the monthly sheet's pages filled for its export, without the runner.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "datastore/setup_context.h"
#include "orderdocs/bid_forms.h"
#include "orderdocs/monthly_sheet.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFoodstuffs = 360;
constexpr int kDaysOrdered = 8;  // of the 31, per foodstuff
constexpr int kBidRows = 2000;

std::string key_of(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", i);
    return xbase::pad_bytes(xbase::to_cp949("품목") + name, 20) + std::string(20, ' ') + "kg  ";
}

// The foodstuffs of the sheet (sfrep141), their short names (ctfood) and
// their order lines (ctdfood1).
void fill_month(xbase::Table& items, xbase::Table& names, xbase::Table& lines) {
    for (int i = 0; i < kFoodstuffs; ++i) {
        const std::string key = key_of(i);
        items.append_blank();
        core::put_key(items, key);
        names.append_blank();
        core::put_key(names, key);
        char short_name[16];
        std::snprintf(short_name, sizeof short_name, "F%04d", i);
        names.replace("namen", short_name);
        for (int k = 0; k < kDaysOrdered; ++k) {
            char dd[4];
            std::snprintf(dd, sizeof dd, "%02d", (i + 4 * k) % 31 + 1);
            lines.append_blank();
            lines.replace("yyyy", "2026");
            lines.replace("mm", "12");
            lines.replace("dd", dd);
            core::put_key(lines, key);
            lines.replace("order", 1.5);
            lines.replace("price", 3000.0);
        }
    }
    items.flush();
    names.flush();
    lines.flush();
}

// The bid form's rows: blocks of 50 foodstuffs, each closed by its total and
// separator rows.
void fill_bid_form(xbase::Table& rows) {
    fill_supplier_blocks(
        rows, kBidRows,
        [](xbase::Table& r) {
            r.replace("mass", "*****");
            r.replace("uprice", "*****");
        },
        [](xbase::Table& r, int) { r.replace("mass", "        1.500"); });
}

void report(const char* what, double pages, double one) {
    std::printf("%-44s %9.3f s   one job   %9.3f s   ratio %6.2f (aim: at most 2)\n", what, pages,
                one, one > 0 ? pages / one : 0.0);
}

void run_monthly_sheet_bench(const fs::path& scratch) {
    auto& areas = fresh_program(scratch);
    const OrderFolders folders = make_order_folders(scratch);
    for (const char* name : {"mdn2", "mdn21", "sfrep141", "ctdfood1", "sfrep14"})
        datastore::make_catalogue_template(folders.tempx, name);
    auto& days = areas.use(folders.tempx, "mdn21", "mdn21", xbase::OpenMode::exclusive, "mdn");
    auto& items =
        areas.use(folders.tempx, "sfrep141", "sfrep141", xbase::OpenMode::exclusive, "sfrep141");
    auto& lines =
        areas.use(folders.tempx, "ctdfood1", "ctdfood1", xbase::OpenMode::exclusive, "ctdf1y");
    auto& names = areas.use(folders.base, "ctfood", "ctfood", xbase::OpenMode::shared, "ctf");
    fill_month(items, names, lines);

    // The real runner beside the benchmarks, writing every page into a PDF.
    const fs::path runner_folder = fs::path(MORVA_BENCH_MORVA95).parent_path();
    const fs::path pages_pdf = scratch / "pages.pdf";
    setenv("MORVA_HOME", scratch.c_str(), 1);
    setenv("MORVA_PRINT_PDF", pages_pdf.c_str(), 1);
    PatientWait patient;
    orderdocs::PrintRoute route;
    route.observer = &patient;
    route.runner_folder = runner_folder;

    orderdocs::MonthlyPrint w;
    w.label = xbase::to_cp949("2026 년 12 월 ");
    w.ymd1 = "20261201";
    w.ymd7 = "20261231";
    w.page2 = (kFoodstuffs + orderdocs::monthly_columns - 1) / orderdocs::monthly_columns;
    w.header.date_box = "2026.11.29.";
    w.header.boxes.prices = true;
    w.header.boxes.all_suppliers = true;
    const double pages = seconds([&] {
        if (!orderdocs::prnrep21(orderdocs::PrintMode::print, w, route))
            std::fprintf(stderr, "monthly sheet not printed\n");
        // The last page is done when the runner has taken it away.
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    // The same number of rows, the last page's repeated, as one job of the
    // same runner, started and waited for the same way.
    auto& all = areas.use(folders.tempx, "mdn2", "mdn2", xbase::OpenMode::exclusive);
    days.set_order("");
    for (int p = 0; p < w.page2; ++p)
        for (days.go_top(); !days.eof(); days.skip(1)) {
            all.append_blank();
            for (const auto& f : days.fields()) core::put_text(all, f.name, days.str(f.name));
        }
    all.flush();
    const double one = seconds([&] {
        if (!orderdocs::print_job("mdn2", orderdocs::doform("sford411", "printer", true), route))
            std::fprintf(stderr, "one job not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    report("monthly order sheet, 40 page jobs to PDF", pages, one);
    // The pages filled without the runner: what the screen itself spends.
    const double filled = seconds([&] {
        orderdocs::prepare_export();
        orderdocs::prnrep21(orderdocs::PrintMode::excel, w, route);
    });
    std::printf("%-44s %9.3f s\n", "monthly order sheet, 40 pages exported", filled);

    auto& rows = areas.use(folders.tempx, "sfrep14", "sfrep14", xbase::OpenMode::exclusive);
    fill_bid_form(rows);
    orderdocs::RowsPrint bid;
    bid.header = w.header;
    bid.header.id2 = "1111 ";
    bid.range = "[2026.12.01.~2026.12.31.]";
    bid.delivery = "12.01";
    const double bid_pages = seconds([&] {
        if (!orderdocs::prnrep41(orderdocs::PrintMode::print, bid, route))
            std::fprintf(stderr, "bid form not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    const double bid_one = seconds([&] {
        if (!orderdocs::print_job("sfrep14", orderdocs::doform("sford311", "printer", true), route))
            std::fprintf(stderr, "one job not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    report("portrait bid form, 38 page jobs to PDF", bid_pages, bid_one);

    unsetenv("MORVA_PRINT_PDF");
    unsetenv("MORVA_HOME");
    areas.close_all();
}

const bool added = add_bench("monthly_sheet", run_monthly_sheet_bench);

}  // namespace
}  // namespace bench
