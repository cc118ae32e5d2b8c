/*
 * Draws a finished Document, whose pages are lists of drawing operations in millimetres, on a Qt
 * paged device: a PDF file, a printer or the print preview. All three ways go through
 * paint_document, which sets the paper, works out the dots per millimetre and gives each page to
 * paint_page. text_measure hands out a height measurement that breaks lines by the same wrap
 * options as the drawing, so measured and painted heights agree closely. Fonts are looked up by
 * family name, so ensure_fonts has to run before text is measured or painted.
 */
#include "printrunner/render.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <functional>

#include "xbase/error.h"

namespace printrunner {

namespace {

// Font files of the families the layouts name, as Debian's fonts-nanum installs them.
struct FontFile {
    const char* family;
    const char* file;
};
// Regular and bold are separate files, so a family has two entries and both must be loaded for
// real bold glyphs.
constexpr FontFile nanum_files[] = {
    {"NanumGothic", "NanumGothic.ttf"},
    {"NanumGothic", "NanumGothicBold.ttf"},
    {"NanumMyeongjo", "NanumMyeongjo.ttf"},
    {"NanumMyeongjo", "NanumMyeongjoBold.ttf"},
};

QPageSize page_size_of(const Document& doc) {
    // Portrait dimensions; orientation goes into the page layout.
    double w = doc.landscape ? doc.height : doc.width;
    // A landscape page of 297 x 210 mm becomes 210 x 297 here, and the landscape orientation in
    // page_layout_of turns it back. Without the swap it would be turned twice.
    double h = doc.landscape ? doc.width : doc.height;
    // ExactMatch keeps the given millimetres instead of snapping to a standard size that is merely
    // close.
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout page_layout_of(const Document& doc) {
    return QPageLayout(page_size_of(doc),
                       doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Unset values become 9 points, not bold and not italic. Nothing is inherited here, so a layout's
// defaults must already be in the FontSpec.
QFont make_font(const FontSpec& f) {
    QFont font(QString::fromStdString(f.family));
    font.setPointSizeF(f.size > 0 ? f.size : 9);
    font.setBold(f.bold.value_or(false));
    font.setItalic(f.italic.value_or(false));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Fonts are built once for each family, size and style rather than once per cell.
class FontCache {
public:
    // The key joins family, size and flags, as in "NanumGothic/9/10" for bold without italic. The
    // reference points into the hash and may be invalid after a later insertion, so use it before
    // the next get().
    const QFont& get(const FontSpec& f) {
        const QString key = QString::fromStdString(f.family) + QLatin1Char('/') +
                            QString::number(f.size) + QLatin1Char('/') +
                            QString::number(f.bold.value_or(false)) +
                            QString::number(f.italic.value_or(false));
        auto it = fonts_.find(key);
        if (it == fonts_.end()) it = fonts_.insert(key, make_font(f));
        return *it;
    }

private:
    QHash<QString, QFont> fonts_;
};

// Line breaks of stored texts end a line of a wrapped cell, as the painter
// treats them.
QString wrapped_text(const std::string& text) {
    QString q = QString::fromStdString(text);
    // The pair is replaced first, or its carriage return would stay in the text. QTextLayout
    // breaks at the line separator, not at a plain newline.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return q;
}

// Breaks between words where it can, and inside a word that is wider than the line. Measuring and
// drawing must share this option, or the line counts would differ.
QTextOption wrap_option(Qt::Alignment a) {
    QTextOption opt(a);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return opt;
}

// The resolution of the PDF the runner writes; a printer's differs little
// enough for the spacing below a grown cell to absorb it.
constexpr double measure_dpi = 600;

// Lays the text out without drawing it and returns its height in millimetres. At 600 dpi there are
// about 23.62 dots per mm, so a cell 50 mm wide wraps at about 1181 dots.
double measure_wrapped(const std::string& text, const FontSpec& face, double width_mm) {
    // A one-pixel image that only lends its resolution to the font metrics; it is made on the
    // first call and then reused.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // QImage takes whole dots per metre: 600 / 0.0254 is about 23622.05, rounded to 23622.
        const int dots_per_metre = static_cast<int>(measure_dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dots_per_metre);
        image.setDotsPerMeterY(dots_per_metre);
        return image;
    }();
    const double dots_per_mm = measure_dpi / 25.4;
    // Tied to the image so that point sizes are converted at its resolution and not at the
    // screen's.
    const QFont font(make_font(face), &device);
    QTextLayout layout(wrapped_text(text), font, &device);
    layout.setTextOption(wrap_option(Qt::AlignLeft | Qt::AlignTop));
    // As the painter lays out a wrapped text: the font's leading between lines.
    const double leading = QFontMetricsF(font, &device).leading();
    double height = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine(), because it decides where the
        // following line starts.
        line.setLineWidth(width_mm * dots_per_mm);
        // Leading goes between lines only: three lines count three heights and two leadings.
        if (lines++ > 0) height += leading;
        height += line.height();
    }
    layout.endLayout();
    return height / dots_per_mm;
}

// Blanks are not drawn as glyphs: the embedded subset of a font that maps
// control codes to its blank glyph would give the blank the first such code
// in the PDF's text layer. Each run of other characters is drawn where the
// whole text would put it; readers of the PDF see the gaps as blanks.
bool is_blank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000); }

// from and to are character positions in text, x_at gives a character's distance from origin, and
// origin.y() is the baseline. For "ab  cd" the calls draw "ab" at x_at(0) and "cd" at x_at(4).
void draw_runs(QPainter& p, const QString& text, int from, int to, const QPointF& origin,
               const std::function<double(int)>& x_at) {
    int i = from;
    while (i < to) {
        while (i < to && is_blank(text[i])) ++i;
        int j = i;
        while (j < to && !is_blank(text[j])) ++j;
        // After trailing blanks i and j both equal to, and there is nothing left to draw.
        if (j > i) p.drawText(QPointF(origin.x() + x_at(i), origin.y()), text.mid(i, j - i));
        i = j;
    }
}

// Text without blanks needs no splitting and goes straight to the painter.
void draw_line_text(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& text) {
    if (std::none_of(text.begin(), text.end(), is_blank)) {
        p.drawText(r, int(a) | Qt::TextSingleLine, text);
        return;
    }
    const QFontMetricsF fm(p.font(), p.device());
    // Where the painter would place the whole line.
    const QRectF at = p.boundingRect(r, int(a) | Qt::TextSingleLine, text);
    // Drawing at a point takes the baseline, while boundingRect gives the top edge, so the ascent
    // is added.
    const QPointF origin(at.left(), at.top() + fm.ascent());
    // Each run is offset by the width of all text before it, blanks included, which keeps the gaps
    // at their full width.
    draw_runs(p, text, 0, static_cast<int>(text.size()), origin,
              [&](int i) { return fm.horizontalAdvance(text.left(i)); });
}

void draw_wrapped_text(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& text) {
    if (std::none_of(text.begin(), text.end(), is_blank)) {
        p.drawText(r, text, wrap_option(a));
        return;
    }
    const QFontMetricsF fm(p.font(), p.device());
    QTextLayout layout(text, p.font(), p.device());
    // QTextLayout aligns only horizontally; the vertical part of the alignment is applied through
    // top further down.
    layout.setTextOption(wrap_option(a & Qt::AlignHorizontal_Mask));
    const double leading = fm.leading();
    double height = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        if (lines++ > 0) height += leading;
        // Positions count from the top of the text block, as its place in the cell is known only
        // once the total height is.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // In a cell 20 high, text 12 high moves down by 4 when centred and by 8 at the bottom. Text
    // taller than the cell gives a negative shift and rises above the cell's top.
    double top = r.top();
    if (a & Qt::AlignVCenter)
        top += (r.height() - height) / 2;
    else if (a & Qt::AlignBottom)
        top += r.height() - height;
    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        const QPointF origin(r.left(), top + line.y() + line.ascent());
        // cursorToX takes positions in the whole text and already contains the line's horizontal
        // alignment, so r.left() is enough as the origin.
        draw_runs(p, text, line.textStart(), line.textStart() + line.textLength(), origin,
                  [&](int i) { return line.cursorToX(i); });
    }
}

// Operations are painted in list order, so a later one covers what lies beneath it, such as a
// filled box over earlier text.
void paint_page(QPainter& p, const Page& page, double dots_per_mm, FontCache& fonts) {
    auto mm = [dots_per_mm](double v) { return v * dots_per_mm; };
    for (const auto& op : page.ops) {
        QPen pen(Qt::black);
        // At least one dot wide, so thin lines survive on coarse devices: 0.2 mm is about 4.7 dots
        // at 600 dpi but only 0.76 at 96 dpi.
        pen.setWidthF(std::max(1.0, mm(op.pen)));
        switch (op.kind) {
            case DrawOp::Kind::line:
                p.setPen(pen);
                // For a line, w and h hold the end point, not a size.
                p.drawLine(QPointF(mm(op.x), mm(op.y)), QPointF(mm(op.w), mm(op.h)));
                break;
            case DrawOp::Kind::box: {
                QRectF r(mm(op.x), mm(op.y), mm(op.w), mm(op.h));
                // The fill comes before the outline, which it would otherwise partly cover.
                if (!op.fill.empty()) p.fillRect(r, QColor(QString::fromStdString(op.fill)));
                // The operation's own width is tested because the pen was already raised to at
                // least one dot; a width of 0 means no outline.
                if (op.pen > 0) {
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                }
                break;
            }
            case DrawOp::Kind::text: {
                if (op.text.empty()) break;
                QRectF r(mm(op.x), mm(op.y), mm(op.w), mm(op.h));
                const QFont& font = fonts.get(op.font);
                p.setFont(font);
                p.setPen(Qt::black);
                Qt::Alignment a = op.align == HAlign::left     ? Qt::AlignLeft
                                  : op.align == HAlign::center ? Qt::AlignHCenter
                                                               : Qt::AlignRight;
                a |= op.valign == VAlign::top      ? Qt::AlignTop
                     : op.valign == VAlign::middle ? Qt::AlignVCenter
                                                   : Qt::AlignBottom;
                if (op.wrap) {
                    // save() and restore() confine the clip to this cell; left in place, it would
                    // cut off the operations that follow.
                    p.save();
                    if (op.clip) p.setClipRect(r, Qt::IntersectClip);
                    draw_wrapped_text(p, r, a, wrapped_text(op.text));
                    p.restore();
                    break;
                }
                const QString text = QString::fromStdString(op.text);
                // A clip path costs every page of the PDF; set one only for a
                // text that would overflow its cell.
                const QFontMetricsF fm(font, p.device());
                // Too wide or too tall is enough; a text that fits is drawn without a clip even if
                // the operation asks for one.
                const bool overflows =
                    fm.horizontalAdvance(text) > r.width() || fm.height() > r.height();
                if (op.clip && overflows) {
                    p.save();
                    p.setClipRect(r, Qt::IntersectClip);
                    draw_line_text(p, r, a, text);
                    p.restore();
                } else {
                    draw_line_text(p, r, a, text);
                }
                break;
            }
        }
    }
}

}  // namespace

// Gives callers the measuring function without exposing the helpers around it.
TextMeasure text_measure() { return measure_wrapped; }

bool ensure_fonts() {
    // This list is taken before anything is loaded. Asking again inside the loop would find the
    // family after its regular file and skip the bold one.
    const QStringList known = QFontDatabase::families();
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const auto& f : nanum_files) {
        if (known.contains(QString::fromLatin1(f.family))) continue;
        for (const auto& base : data) {
            QString file = QDir(base).filePath(QStringLiteral("fonts/truetype/nanum/") +
                                               QString::fromLatin1(f.file));
            // The first folder whose file loads ends the search; a file that is missing or cannot
            // be loaded lets it go on to the next folder.
            if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) break;
        }
    }
    // Only NanumGothic decides the result; a missing NanumMyeongjo is not reported.
    return QFontDatabase::families().contains(QStringLiteral("NanumGothic"));
}

bool paint_document(const Document& doc, QPagedPaintDevice& device) {
    // Set before begin(), so that the first page already has the right size and orientation.
    device.setPageLayout(page_layout_of(doc));
    QPainter p;
    if (!p.begin(&device)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Painter coordinates start at the paper's corner: margins are zero.
    const double dots_per_mm = device.logicalDpiX() / 25.4;
    FontCache fonts;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        // begin() has already opened the first page, so newPage() is called only from the second
        // on; calling it for the first too would leave a blank sheet in front.
        if (i > 0 && !device.newPage()) {
            p.end();
            return false;
        }
        paint_page(p, doc.pages[i], dots_per_mm, fonts);
    }
    return p.end();
}

void write_pdf(const Document& doc, const std::filesystem::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    // The resolution has to be set before painting, which derives its scale from it. It equals
    // measure_dpi, so lines break where they were measured; change both together.
    pdf.setResolution(600);
    pdf.setCreator(QStringLiteral("morva95p"));
    if (!paint_document(doc, pdf))
        throw xbase::Error(xbase::errc::file_create, "cannot write " + file.string());
}

void setup_printer(const Document& doc, QPrinter& printer) {
    // Puts the origin at the paper's corner instead of the printable area, as the page coordinates
    // expect.
    printer.setFullPage(true);
    printer.setPageLayout(page_layout_of(doc));
}

void show_preview(const Document& doc, QPrinter& printer, const std::string& title) {
    setup_printer(doc, printer);
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(QString::fromStdString(title));
    // The dialog asks for painting whenever it needs the pages, so the whole document is drawn
    // anew each time. Capturing doc by reference works because exec() returns only after the
    // dialog is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&doc](QPrinter* target) { paint_document(doc, *target); });
    preview.resize(900, 1000);
    preview.exec();
}

}  // namespace printrunner
