// The weekly menu sheet: building the sheet of a 180-day range on a combined
// path of three sub-path tabs (4,500 plan rows) and printing it to PDF
// through the real print runner, beside reading the same plan rows with
// seek and skip and the same runner rendering a job of the same rows.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "mealreports/menu_sheet.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int kDays = 180;
const std::vector<std::string> kTabs = {"1111 ", "1112 ", "1113 "};

std::string day_key(int n) {
    using namespace std::chrono;
    return day_key_from(year{2003} / 3 / 2, n);
}

// 8 dishes a day and path, 9 on every third day: 4,500 rows.
int dishes_on(int n) { return n % 3 == 0 ? 9 : 8; }

void run_menu_sheet_bench(const fs::path& dir) {
    widgets();
    platform::set_program_folder(dir);
    core::g().reset();
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    fs::remove_all(dir);
    const fs::path work = dir / "workdata", tempx = dir / "tempx";
    for (const auto& f : {work, tempx}) fs::create_directories(f);
    open_work_path_tables(dir, kTabs,
                          [](const std::string&) { return xbase::to_cp949("조식반"); });
    std::size_t plan_rows = 0;
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](xbase::Table& t) {
        for (int n = 0; n < kDays; ++n)
            for (const auto& c : kTabs)
                for (int d = 1; d <= dishes_on(n); ++d) {
                    put_dish(t, day_key(n), d, c);
                    t.replace("man", 100.0);
                    ++plan_rows;
                }
    });
    datastore::make_catalogue_template(tempx, "menu0000");
    auto& plans = areas.use(work, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");

    auto& g = core::g();
    g.ldata(1) = xbase::to_cp949("한빛초등학교");
    g.tymd(1) = day_key(0);
    g.tymd(7) = day_key(kDays - 1);
    g.tdata(7) = std::string("111 @");
    g.tdir(2) = work.string() + "/";
    g.pdata(1, 1) = 4.0;
    g.pdata(2, 1) = std::string("111 @");
    for (std::size_t k = 0; k < kTabs.size(); ++k) {
        g.pdata(2, k + 2) = kTabs[k];
        g.pdata(3, k + 2) = 255.0 * static_cast<double>(k + 1);
    }

    // The real runner beside the benchmarks, writing the job into a PDF.
    const fs::path runner_folder = fs::path(MORVA_BENCH_MORVA95).parent_path();
    setenv("MORVA_HOME", dir.c_str(), 1);
    setenv("MORVA_PRINT_PDF", (dir / "sheet.pdf").c_str(), 1);
    PatientWait patient;
    mealreports::PrintRoute route;
    route.observer = &patient;
    route.runner_folder = runner_folder;

    std::unique_ptr<mealreports::MenuSheetScreen> sheet;
    const double ours = seconds([&] {
        sheet = std::make_unique<mealreports::MenuSheetScreen>("bench");
        sheet->set_days(7);
        if (!sheet->print("printer", route)) std::fprintf(stderr, "menu sheet not printed\n");
        printrunner::wait_for_free_handoff(dir, patient);
    });
    const std::uint32_t rows = static_cast<std::uint32_t>(sheet->row_count());

    // The same plan rows read with seek and skip, and a job of the same
    // rows put through the same runner.
    double sink = 0;
    printrunner::JobHeader header = sheet->job_header("printer");
    const double plain = seconds([&] {
        core::use_order(plans, "sfdbf1");
        const std::string last = day_key(kDays - 1);
        plans.seek_near(day_key(0));
        for (; !plans.eof() && core::day_key(plans) <= last; plans.skip(1))
            sink += static_cast<double>(plans.str("menu").size() + plans.str("id2").size()) +
                    plans.num("n");
        xbase::Table& s = areas.get(sheet->alias());
        printrunner::hand_over(
            header,
            [&](const fs::path& dbf) {
                xbase::Table::create(dbf, s.structure());
                auto out = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
                for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
                    s.go(r);
                    out->append_blank();
                    for (int f = 0; f < static_cast<int>(s.fields().size()); ++f)
                        out->replace(f, s.str(f));
                }
                out->flush();
            },
            dir, patient, runner_folder);
        printrunner::wait_for_free_handoff(dir, patient);
    });
    sheet->close(-1, -1);
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "menu sheet, 180 days, 3 tabs, to PDF", ours, plain,
                plain > 0 ? ours / plain : 0.0);
    std::printf("%-44s %9zu plan rows, %u sheet rows\n", "menu sheet input", plan_rows, rows);
    if (sink < 0) std::printf("%f\n", sink);
    std::fflush(stdout);
    unsetenv("MORVA_PRINT_PDF");
    unsetenv("MORVA_HOME");
    areas.close_all();
}

const bool added = add_bench("menu_sheet", run_menu_sheet_bench);

}  // namespace
}  // namespace bench
