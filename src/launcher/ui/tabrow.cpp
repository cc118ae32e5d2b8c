/*
 * Draws a fixed number of tabs as one widget and reports left presses by tab number, counted from
 * 1. lay_out() turns captions, marks, font and width into rects_, which painting, hit testing and
 * tooltips share, so a change to any of these must run it again. A press moves no mark by itself:
 * it only emits tab_clicked, and the look changes with the next set_tabs().
 */
#include "launcher/ui/tabrow.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "platform/qtext.h"

namespace launcher {

namespace {

constexpr int blank_width = 28;  // a tab not in use
constexpr int padding = 14;      // beside the caption, each side
constexpr int min_width = 12;    // the least a tab shrinks to
constexpr int lift = 3;          // the marked tab stands this much higher

// Red is in the lowest byte, the reverse of the usual RRGGBB order: 0xFF0000 comes out as pure
// blue.
QColor colour_of(std::int32_t rgb) {
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

int total_of(const std::array<int, tab_count>& widths) {
    int sum = 0;
    for (int w : widths) sum += w;
    return sum;
}

// Bold text is wider, so a caption must be measured with the same font it is painted in.
QFont tab_font(const QFont& base, bool mark) {
    QFont f = base;
    f.setBold(mark);
    f.setUnderline(mark);
    return f;
}

}  // namespace

TabRow::TabRow(QWidget* parent) : QWidget(parent) {
    setObjectName("Pageframe1");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(false);
    lay_out();
}

void TabRow::set_tabs(const std::array<LauncherTab, tab_count>& tabs) {
    if (tabs == tabs_) return;  // laid out and painted as they are
    tabs_ = tabs;
    lay_out();
    updateGeometry();
    update();
}

QRect TabRow::tab_rect(int n) const {
    if (n < 1 || n > tab_count) return {};
    return rects_[static_cast<std::size_t>(n - 1)];
}

// Gives 0 outside the tabs, which includes the 3 pixels above an unmarked one.
int TabRow::tab_at(const QPoint& pos) const {
    for (int n = 1; n <= tab_count; ++n)
        if (tab_rect(n).contains(pos)) return n;
    return 0;
}

QSize TabRow::sizeHint() const {
    int w = 0;
    for (const LauncherTab& t : tabs_) {
        const QFontMetrics fm(tab_font(font(), t.mark));
        const QString text = platform::to_qstring(t.caption);
        w += t.used() || !text.isEmpty()
                 ? std::max(blank_width, fm.horizontalAdvance(text) + 2 * padding)
                 : blank_width;
    }
    // The 2 extra pixels are the margin of one at each side that lay_out() leaves. The height is
    // measured in the marked font, so it stays the same whichever tab is marked.
    return {w + 2, QFontMetrics(tab_font(font(), true)).height() + 10 + lift};
}

QSize TabRow::minimumSizeHint() const { return {tab_count * min_width + 2, sizeHint().height()}; }

void TabRow::lay_out() {
    // Natural widths; when the row is narrower, every tab gives up the same
    // share of its width.
    std::array<int, tab_count> widths{};
    int total = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const LauncherTab& t = tabs_[i];
        const QString text = platform::to_qstring(t.caption);
        const QFontMetrics fm(tab_font(font(), t.mark));
        widths[i] = text.isEmpty()
                        ? blank_width
                        : std::max(blank_width, fm.horizontalAdvance(text) + 2 * padding);
        total += widths[i];
    }
    // Never less than all tabs at their minimum. Without this floor the loop that trims the widest
    // tab could not stop at a width of 12 or more.
    const int room = std::max(width() - 2, tab_count * min_width);
    if (total > room) {
        // Blank tabs give up their room first, so that the names stay whole
        // as long as they can.
        for (std::size_t i = 0; i < widths.size() && total > room; ++i)
            if (tabs_[i].caption.empty()) {
                // Blank tabs shrink from the left, and only as far as needed: with a total of 300
                // and room for 290, the first goes from 28 to 18 and the rest stay.
                const int give = std::min(widths[i] - min_width, total - room);
                widths[i] -= give;
                total -= give;
            }
    }
    if (total > room) {
        // With a total of 400 and room for 300, a tab of 100 becomes 75. A blank one, already down
        // to 12, would get 9 and is held at 12.
        for (int& w : widths) w = std::max(min_width, w * room / total);
        // What rounding and the minimum left over comes off the widest tabs.
        for (int sum = total_of(widths); sum > room; --sum)
            --*std::max_element(widths.begin(), widths.end());
    }
    int x = 1;
    const int h = height();
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int top = tabs_[i].mark ? 0 : lift;
        // The marked tab starts at the top edge and the others 3 pixels lower, all ending at the
        // bottom. The height is kept at 1 or more for a very low widget.
        rects_[i] = QRect(x, top, widths[i], std::max(1, h - top));
        x += widths[i];
    }
}

void TabRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lay_out();
}

void TabRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The widths were measured in the old font.
    if (event->type() == QEvent::FontChange) {
        lay_out();
        updateGeometry();
    }
}

void TabRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor edge = palette().color(QPalette::Dark);
    // The base line under the row, broken by the marked tab.
    p.setPen(edge);
    p.drawLine(0, height() - 1, width(), height() - 1);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const LauncherTab& t = tabs_[i];
        // The half pixel puts the thin outline on pixel centres. The marked tab reaches lower
        // instead, so its fill covers the base line.
        const QRectF r = QRectF(rects_[i]).adjusted(0.5, 0.5, -0.5, t.mark ? 0.5 : -0.5);
        QPainterPath path;
        const double radius = 4;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + radius);
        path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
        path.lineTo(r.right() - radius, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
        // The path stays open at the bottom: filling closes it by itself, but the outline draws no
        // lower edge.
        path.lineTo(r.right(), r.bottom());
        QColor fill = colour_of(t.colour);
        if (!t.used()) fill = fill.lighter(108);
        p.fillPath(path, fill);
        p.setPen(QPen(edge, t.mark ? 1.5 : 1.0));
        p.drawPath(path);

        const QString text = platform::to_qstring(t.caption);
        if (text.isEmpty()) continue;
        p.setFont(tab_font(font(), t.mark));
        // A tab can have a caption without being in use; its name is then drawn in the disabled
        // colour.
        p.setPen(t.used() ? palette().color(QPalette::WindowText)
                          : palette().color(QPalette::Disabled, QPalette::WindowText));
        const QRect box = rects_[i].adjusted(4, 0, -4, 0);
        const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
        p.drawText(box, Qt::AlignCenter, shown);
    }
}

bool TabRow::event(QEvent* event) {
    // A caption cut to fit shows whole in the tab's tooltip.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int n = tab_at(help->pos());
        // The test for 0 must stand first, as it keeps n - 1 from being used as an index.
        if (n == 0 || tabs_[static_cast<std::size_t>(n - 1)].caption.empty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(),
                           platform::to_qstring(tabs_[static_cast<std::size_t>(n - 1)].caption),
                           this, tab_rect(n));
        return true;
    }
    return QWidget::event(event);
}

void TabRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Acts on the press, not the release. Tabs not in use are reported too, so the receiver
    // decides what they do.
    if (const int n = tab_at(event->position().toPoint())) emit tab_clicked(n);
}

}  // namespace launcher
