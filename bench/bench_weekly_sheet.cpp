// The weekly order sheet printed page job by page job (about 1,100 rows in
// supplier blocks, 21 pages) through the real print runner into a PDF, from
// the print command to the last page, beside the print runner rendering the
// same rows as one job.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/setup_context.h"
#include "orderdocs/weekly_sheet.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1100;

// The sheet's rows: blocks of 50 foodstuffs, each closed by its total and
// separator rows.
void fill_sheet(xbase::Table& sheet) {
    fill_supplier_blocks(
        sheet, kRows,
        [](xbase::Table& r) {
            for (int d = 1; d <= 7; ++d) r.replace("weekday" + std::to_string(d), "*****");
        },
        [](xbase::Table& r, int i) {
            r.replace("weekday" + std::to_string(2 + i % 5), "        1.500");
            r.replace("sum", "        1.500");
        });
}

void run_weekly_sheet_bench(const fs::path& scratch) {
    auto& areas = fresh_program(scratch);
    const fs::path tempx = scratch / "tempx";
    fs::create_directories(tempx);
    for (const char* name : {"sfrep11", "sfrep111"})
        datastore::make_catalogue_template(tempx, name);
    auto& sheet = areas.use(tempx, "sfrep11", "sfrep11", xbase::OpenMode::exclusive);
    areas.use(tempx, "sfrep111", "sfrep111", xbase::OpenMode::exclusive, "sfrep111");
    fill_sheet(sheet);

    // The real runner beside the benchmarks, writing every page into a PDF.
    const fs::path runner_folder = fs::path(MORVA_BENCH_MORVA95).parent_path();
    const fs::path pages_pdf = scratch / "pages.pdf";
    setenv("MORVA_HOME", scratch.c_str(), 1);
    setenv("MORVA_PRINT_PDF", pages_pdf.c_str(), 1);

    orderdocs::WeeklyPrint w;
    w.label = xbase::to_cp949("12월4주");
    w.ymd1 = "20261220";
    w.ymd7 = "20261226";
    w.header.date_box = "2026.12.18.";
    w.header.boxes.prices = true;
    PatientWait patient;
    orderdocs::PrintRoute route;
    route.observer = &patient;
    route.runner_folder = runner_folder;

    const double pages = seconds([&] {
        if (!orderdocs::prnrep11(orderdocs::PrintMode::print, w, route))
            std::fprintf(stderr, "weekly sheet not printed\n");
        // The last page is done when the runner has taken it away.
        printrunner::wait_for_free_handoff(scratch, patient);
    });

    // The same rows as one job of the same runner, started and waited for
    // the same way.
    const double one = seconds([&] {
        if (!orderdocs::print_job("sfrep11", orderdocs::doform("sford211w", "printer", true),
                                  route))
            std::fprintf(stderr, "one job not printed\n");
        printrunner::wait_for_free_handoff(scratch, patient);
    });
    std::printf("%-44s %9.3f s   one job   %9.3f s   ratio %6.2f (aim: at most 2)\n",
                "weekly order sheet, 21 page jobs to PDF", pages, one, one > 0 ? pages / one : 0.0);
    unsetenv("MORVA_PRINT_PDF");
    unsetenv("MORVA_HOME");
    areas.close_all();
}

const bool added = add_bench("weekly_sheet", run_weekly_sheet_bench);

}  // namespace
}  // namespace bench
