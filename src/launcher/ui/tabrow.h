#pragma once

// `Pageframe1`: the launcher's row of ten work-path tabs. Each tab is drawn
// in its own background colour (the colour of its band of rows in the
// combined week grid), the tab of the launcher's current path bold and
// underlined. A tab row of our own: a tab bar cannot colour its tabs one by
// one. It shows what it is given and reports clicks; the switch itself is
// the launcher's (tab_click).

#include <QWidget>
#include <array>

#include "launcher/context.h"

namespace launcher {

class TabRow : public QWidget {
    Q_OBJECT
public:
    explicit TabRow(QWidget* parent = nullptr);

    // Takes captions, codes, colours and marks; tabs not in use show as
    // blank tabs in their colour.
    void set_tabs(const std::array<LauncherTab, tab_count>& tabs);
    const std::array<LauncherTab, tab_count>& tabs() const { return tabs_; }

    // The rectangle of tab n (1 .. 10), for tests and drivers.
    QRect tab_rect(int n) const;
    // The tab under a point, 0 for none.
    int tab_at(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click on tab n (1 .. 10), blank tabs included (the launcher decides).
    void tab_clicked(int n);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void lay_out();

    std::array<LauncherTab, tab_count> tabs_{};
    std::array<QRect, tab_count> rects_{};
};

}  // namespace launcher
