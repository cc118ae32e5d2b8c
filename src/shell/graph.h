#pragma once

// The chart window `graph`, held in `lgraph`: a line chart of three series
// with a legend over the points of the current table (chart_data.h), copied
// to the clipboard as a picture when it is drawn. The user cannot close it;
// it hides itself when it loses the focus, and the next chart is a new
// window.
//
// The cost sheet and the order sheet editor open it through the screen
// registry, after making their series table current and filling tdir(5)
// (and tdir(4)):
//
//     core::open_screen(core::screen::graph);

#include <QWidget>
#include <string_view>

#include "core/screens.h"
#include "shell/chart_data.h"

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace shell {

// A new chart window into core::g().lgraph (the earlier one released), shown.
void open_graph();
// Releases the window in lgraph.
void release_graph();
// Registers open_graph as the opener of "graph".
void register_graph_screen();

class graph : public QWidget {
    Q_OBJECT
public:
    explicit graph(QWidget* parent = nullptr);
    ~graph() override;

    // Draws the current table's chart, copies it to the clipboard and shows
    // the window. A chart that cannot be drawn is reported; true when drawn.
    bool show();

    const ChartData& data() const { return data_; }
    QChartView* chart_view() const { return view_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void draw();

    QChartView* view_ = nullptr;
    ChartData data_;
};

}  // namespace shell
