// The print path against bare rendering: doform and the runner's whole run
// (hand-off files, parsing, layout, PDF) beside the same rows drawn as text.

#include "bench_print.h"

#include <QApplication>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cstdio>
#include <string>

#include "bench_common.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench {

namespace {

constexpr int job_rows = 1000;

struct ConfigRow {
    std::string id1, device, id2, model, modelid;
};

ConfigRow config_row(int i) {
    static const char* devices[] = {"작업경로", "발주처", "ComnPathOrder", "영양기준"};
    return {i < job_rows / 2 ? "g " : "z@", xbase::to_cp949(devices[i % 4]) + std::to_string(i),
            std::to_string(10000 + i).substr(0, 5),
            xbase::to_cp949("한빛초등학교") + std::to_string(i), "folder" + std::to_string(i)};
}

void write_rows(const std::filesystem::path& dbf) {
    xbase::Table::create(dbf, {{"id1", 'C', 2, 0},
                               {"device", 'C', 20, 0},
                               {"id2", 'C', 5, 0},
                               {"model", 'C', 20, 0},
                               {"modelid", 'C', 20, 0}});
    auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
    for (int i = 0; i < job_rows; ++i) {
        ConfigRow r = config_row(i);
        t->append_blank();
        t->replace(0, r.id1);
        t->replace(1, r.device);
        t->replace(2, r.id2);
        t->replace(3, r.model);
        t->replace(4, r.modelid);
    }
}

// The same text, one line a row, 50 rows a page, one font: the least a
// renderer must do for this job.
void bare_pdf(const std::filesystem::path& pdf) {
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600);  // as the runner writes its PDFs
    QPainter p(&writer);
    p.setFont(QFont("NanumGothic", 9));
    const int line = writer.height() / 54;
    for (int i = 0; i < job_rows; ++i) {
        if (i > 0 && i % 50 == 0) writer.newPage();
        ConfigRow r = config_row(i);
        const std::string text = r.id1 + "  " + r.device + "  " + r.id2 + "  " + r.model + "  " +
                                 r.modelid;
        p.drawText(0, (i % 50 + 2) * line, QString::fromStdString(xbase::from_cp949(text)));
    }
}

}  // namespace

void run_print_bench(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    static int argc = 1;
    static char name[] = "benchmarks";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    printrunner::RunOptions options;
    options.program_folder = dir;
    options.layout_folders = {MORVA_REPORTS_DIR};
    options.pdf_file = dir / "job.pdf";
    options.ask_printer = false;

    // Font loading happens once per process; keep it out of both figures.
    bare_pdf(dir / "warm.pdf");

    double ours = seconds([&] {
        write_rows(printrunner::handoff_dbf(dir));
        printrunner::JobHeader header;
        header.report = "prnlc";
        header.mode = "preview";
        printrunner::doform(header, dir);
        if (printrunner::run(options) != printrunner::RunResult::done)
            std::fprintf(stderr, "print job not done\n");
    });
    double bare = seconds([&] { bare_pdf(dir / "bare.pdf"); });
    std::printf("%-44s %9.3f s   bare text %9.3f s   ratio %6.2f (aim: at most 2)\n",
                "print job of 1,000 rows to PDF", ours, bare, bare > 0 ? ours / bare : 0.0);
    const std::string info = "pdfinfo '" + options.pdf_file.string() + "' | grep Pages";
    std::fflush(stdout);
    if (std::system(info.c_str()) != 0) std::printf("  (pdfinfo could not read the job)\n");
}

}  // namespace bench
