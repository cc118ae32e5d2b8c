// The print path against bare rendering: doform and the runner's whole run
// (hand-off files, parsing, layout, PDF) beside the same pages drawn by hand.

#include "bench_print.h"

#include <QApplication>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QString>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "printrunner/handoff.h"
#include "printrunner/render.h"
#include "printrunner/runner.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace bench {

namespace {

// Split by config_row into two groups of 500; the page count and the group totals follow from it.
constexpr int job_rows = 1000;

struct ConfigRow {
    std::string id1, device, id2, model, modelid;
};

// Computes row i from its number alone, so the table and the hand-drawn pages get identical text
// without sharing storage. Row 501 gives "z@", 발주처501, "10501", 한빛초등학교501 and "folder501". Text is
// in CP949 bytes, and the longest values still fit the 20-byte fields.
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
    // The replaces below address fields by position, so their numbers must follow the order of the
    // field list above.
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

// The job's pages drawn by hand with QPainter into a PDF: the same layout
// (A4, 12 mm margins, the page header with its title, page numbers, shaded
// caption box and column rules, a header and a footer with a row count for
// each of the two groups, the 1,000 rows in five aligned cells, the summary
// and the page footer), the same font faces and sizes, the same pens, and
// the same page breaks: only the reading of layout, rows and hand-off is left
// out.
class HandPages {
public:
    explicit HandPages(const std::filesystem::path& pdf)
        : writer_(QString::fromStdString(pdf.string())) {
        writer_.setResolution(600);  // as the runner writes its PDFs
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // Resolution and page layout are set before this, because painting starts the first page
        // with the settings then in force.
        p_.begin(&writer_);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        // Dots per millimetre: 600 / 25.4 is about 23.6. Coordinates elsewhere in the class are in
        // millimetres and pass through mm().
        dots_ = writer_.logicalDpiX() / 25.4;
    }

    // Works in two passes: bands are first placed on pages with their heights, then drawn once the
    // number of pages is known. It ends the painter, so an object can draw one job.
    void draw_job() {
        // Bands in order, then pages: the page count goes into every header.
        struct Band {
            int kind;  // 0 group header, 1 row, 2 group footer, 3 summary
            int row;
        };
        std::vector<Band> bands;
        for (int i = 0; i < job_rows; ++i) {
            // Groups change on the first character of id1, here at rows 0 and 500. The test for i
            // == 0 comes first so that row -1 is never asked for; the footer test guards the last
            // row likewise.
            if (i == 0 || config_row(i).id1[0] != config_row(i - 1).id1[0]) bands.push_back({0, i});
            bands.push_back({1, i});
            if (i + 1 == job_rows || config_row(i).id1[0] != config_row(i + 1).id1[0])
                bands.push_back({2, i});
        }
        bands.push_back({3, 0});
        auto height = [](const Band& b) {
            return b.kind == 0 ? 7.0 : b.kind == 1 ? 5.5 : b.kind == 2 ? 6.0 : 9.0;
        };
        // Bands may occupy 39 mm to 279 mm, below the page header and above the footer line.
        const double top = 12 + 27, bottom = 297 - 12 - 6;
        std::vector<std::vector<std::pair<Band, double>>> pages(1);
        double y = top;
        for (const Band& b : bands) {
            // Breaks before a band that would cross the bottom. Page 1 has a 7 mm group header, so
            // rows start at 46 and 42 of them reach 277; another would end at 282.5. A page of
            // rows alone holds 43, and the whole job takes 24 pages.
            if (y + height(b) > bottom) {
                pages.emplace_back();
                y = top;
            }
            pages.back().push_back({b, y});
            y += height(b);
        }
        for (std::size_t n = 0; n < pages.size(); ++n) {
            // The painter already opened page one, so a new page is begun from the second on.
            if (n > 0) writer_.newPage();
            page_header(static_cast<int>(n + 1), static_cast<int>(pages.size()));
            int in_group = 0;
            for (const auto& [b, at] : pages[n]) {
                // The summary band carries row 0 as a filler; its drawing does not use r.
                const ConfigRow r = config_row(b.row);
                if (b.kind == 0) {
                    text(12 + 1, at + 1, 10, 5.5, QStringLiteral("분류"), Qt::AlignLeft, 9, true);
                    text(12 + 11, at + 1, 10, 5.5, cp(r.id1.substr(0, 1)), Qt::AlignLeft, 9, true);
                } else if (b.kind == 1) {
                    text(12 + 1, at, 11, 5.5, cp(r.id1), Qt::AlignHCenter, 9, false);
                    text(12 + 13, at, 46, 5.5, cp(r.device), Qt::AlignLeft, 9, false);
                    text(12 + 60, at, 14, 5.5, cp(r.id2), Qt::AlignHCenter, 9, false);
                    text(12 + 76, at, 54, 5.5, cp(r.model), Qt::AlignLeft, 9, false);
                    text(12 + 131, at, 54, 5.5, cp(r.modelid), Qt::AlignLeft, 9, false);
                } else if (b.kind == 2) {
                    // Mirrors the split in config_row. The second form matters for an odd count:
                    // 1,001 rows would give 500 and 501.
                    in_group = b.row < job_rows / 2 ? job_rows / 2 : job_rows - job_rows / 2;
                    line(12, at + 0.5, 12 + 186, at + 0.5, 0.2);
                    text(12 + 150, at + 0.5, 36, 5,
                         QString::number(in_group) + QStringLiteral(" 건"), Qt::AlignRight, 8,
                         false);
                } else {
                    line(12, at + 1, 12 + 186, at + 1, 0.4);
                    text(12 + 120, at + 2, 20, 6, QStringLiteral("전체"), Qt::AlignLeft, 9, true);
                    text(12 + 140, at + 2, 46, 6, QString::number(job_rows) + QStringLiteral(" 건"),
                         Qt::AlignRight, 9, true);
                }
            }
            line(12, bottom, 12 + 186, bottom, 0.2);
            text(12, bottom + 1, 60, 5, QStringLiteral("morva95"), Qt::AlignLeft, 7, false);
        }
        // Finishes the PDF; nothing can be drawn through p_ afterwards.
        p_.end();
    }

private:
    // The caption box spans 29 to 37 mm from the top of the page, leaving 2 mm before the first
    // band at 39. Changing these offsets means changing top in draw_job as well.
    void page_header(int page, int pages) {
        const double x = 12, y = 12;
        text(x, y, 186, 9, QStringLiteral("환경설정 목록"), Qt::AlignHCenter, 16, true);
        text(x, y + 9, 186, 5, QStringLiteral("lconfig"), Qt::AlignHCenter, 8, false);
        text(x + 150, y + 9, 16, 5, QString::number(page), Qt::AlignRight, 8, false);
        text(x + 166, y + 9, 20, 5, QStringLiteral(" / ") + QString::number(pages), Qt::AlignLeft,
             8, false);
        const QRectF box(mm(x), mm(y + 17), mm(186), mm(8));
        p_.fillRect(box, QColor(0xe8, 0xe8, 0xe8));
        p_.setPen(pen(0.3));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(box);
        text(x + 1, y + 17, 11, 8, QStringLiteral("구분"), Qt::AlignHCenter, 9, true);
        text(x + 13, y + 17, 46, 8, QStringLiteral("항목 (device)"), Qt::AlignLeft, 9, true);
        text(x + 60, y + 17, 14, 8, QStringLiteral("경로"), Qt::AlignHCenter, 9, true);
        text(x + 76, y + 17, 54, 8, QStringLiteral("설정값 (model)"), Qt::AlignLeft, 9, true);
        text(x + 131, y + 17, 54, 8, QStringLiteral("보조값 (modelid)"), Qt::AlignLeft, 9, true);
        // Each rule falls in the gap between two cells: the first cell ends at 12 and the next
        // begins at 13, so the rule stands at 12.5.
        for (double at : {12.5, 59.5, 75.0, 130.5}) line(x + at, y + 17, x + at, y + 25, 0.2);
    }
    // The rows hold CP949 bytes while QString::fromStdString expects UTF-8, so the text is
    // converted first.
    static QString cp(const std::string& bytes) {
        return QString::fromStdString(xbase::from_cp949(bytes));
    }
    double mm(double v) const { return v * dots_; }
    QPen pen(double width) const {
        QPen pen(Qt::black);
        // Never thinner than one dot. At 600 dpi the 0.2 mm line is about 4.7 dots, so the floor
        // matters only at low resolutions.
        pen.setWidthF(std::max(1.0, mm(width)));
        return pen;
    }
    void line(double x1, double y1, double x2, double y2, double width) {
        p_.setPen(pen(width));
        p_.drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }
    void text(double x, double y, double w, double h, const QString& q, Qt::Alignment align,
              double size, bool bold) {
        // One font is kept per size and weight, so it is set up once and not for every cell. Size
        // 9 gives key 18 plain and 19 bold; sizes must stay whole numbers, as 9.5 plain would also
        // give 19.
        QFont& font = fonts_[size * 2 + (bold ? 1 : 0)];
        if (font.family() != QStringLiteral("NanumGothic")) {
            font = QFont(QStringLiteral("NanumGothic"));
            font.setPointSizeF(size);
            font.setBold(bold);
            font.setStyleStrategy(QFont::PreferAntialias);
        }
        p_.setFont(font);
        p_.setPen(Qt::black);
        p_.drawText(QRectF(mm(x), mm(y), mm(w), mm(h)),
                    int(align | Qt::AlignVCenter) | Qt::TextSingleLine, q);
    }

    QPdfWriter writer_;
    // Declared after writer_ so that it is destroyed first; a painter must not outlive the device
    // it is drawing on.
    QPainter p_;
    double dots_ = 1;
    std::map<double, QFont> fonts_;
};

// The temporary object is gone when the statement ends, so the caller's timing includes finishing
// the file.
void hand_pdf(const std::filesystem::path& pdf) { HandPages(pdf).draw_job(); }

// Asks the pdfinfo tool for the count. Returns -1 if the command cannot be started or prints no
// line with a page count, which is also what happens when the tool is absent.
int pdf_pages(const std::filesystem::path& pdf) {
    const std::string cmd = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    int pages = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    pclose(f);
    return pages;
}

}  // namespace

// Times the job and the hand drawing once each, after a warm-up, then prints both with their page
// counts. It creates its own QApplication, so none may exist when it is called.
void run_print_bench(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // QApplication keeps referring to argc and argv for its lifetime, so they are static; name is
    // an array because argv needs writable characters.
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
    printrunner::ensure_fonts();
    hand_pdf(dir / "warm.pdf");

    // Writing the rows and the header is part of the measured job. Both must precede run(), which
    // works from the files left in dir.
    double ours = seconds([&] {
        write_rows(printrunner::handoff_dbf(dir));
        printrunner::JobHeader header;
        header.report = "prnlc";
        header.mode = "preview";
        printrunner::doform(header, dir);
        // A failed job is reported on stderr, yet its time is still printed below, so read the
        // ratio together with that message.
        if (printrunner::run(options) != printrunner::RunResult::done)
            std::fprintf(stderr, "print job not done\n");
    });
    double hand = seconds([&] { hand_pdf(dir / "hand.pdf"); });
    std::printf("%-44s %9.3f s   by hand %7.3f s   ratio %6.2f (aim: at most 2)\n",
                "print job of 1,000 rows to PDF", ours, hand, hand > 0 ? ours / hand : 0.0);
    // Equal page counts show that both sides broke the pages alike; -1 means a file could not be
    // counted.
    std::printf(
        "  pages: the job %d, drawn by hand with QPainter %d (same layout, text, "
        "lines and fonts)\n",
        pdf_pages(options.pdf_file), pdf_pages(dir / "hand.pdf"));
    std::fflush(stdout);
}

}  // namespace bench
