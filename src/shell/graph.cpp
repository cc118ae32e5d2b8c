/*
 * Shows the current table's data as a line chart in a tool window and copies the picture to the
 * clipboard. open_graph replaces the window held in the shared lgraph pointer; show then fetches
 * the data, rebuilds the chart through draw and brings the window forward. Losing the activation,
 * pressing Escape or a close request from the window system only hides the window, so the object
 * stays until release_graph or its parent's destruction removes it.
 */
#include "shell/graph.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <exception>

#include "core/globals.h"
#include "core/screens.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "shell/windows.h"

namespace shell {

void open_graph() {
    release_graph();
    // The main window comes from a callback that may not be set; the chart is then a window
    // without a parent.
    QWidget* parent = windows().main_window ? windows().main_window() : nullptr;
    core::g().lgraph = new graph(parent);
    core::g().lgraph->show();
}

void release_graph() {
    auto& gl = core::g();
    if (!gl.lgraph) return;
    graph* old = gl.lgraph;
    // Cleared before the hide, so that whatever the hide sets off finds no chart window in lgraph.
    gl.lgraph = nullptr;
    old->QWidget::hide();
    // It may be the window whose focus loss is being handled.
    old->deleteLater();
}

void register_graph_screen() {
    core::register_screen(core::screen::graph, [](const core::ScreenArgs&) { open_graph(); });
}

graph::graph(QWidget* parent) : QWidget(parent) {
    setObjectName("graph");
    // No close box: the window goes away by losing the focus.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    view_ = new QChartView(this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Wide enough for nine whole labels with their factors.
    resize(1040, 480);
}

graph::~graph() {
    // Deletion is deferred, so an old window can be destroyed when lgraph already holds its
    // successor; the comparison keeps that pointer intact.
    if (core::g().lgraph == this) core::g().lgraph = nullptr;
}

// QWidget::show is not virtual: a call through a QWidget pointer shows the window without fetching
// or drawing anything.
bool graph::show() {
    setWindowState(Qt::WindowNoState);
    try {
        data_ = current_chart();
        draw();
    } catch (const std::exception& e) {
        // Reported: the chart needs nothing registered, so there is no tool
        // to run for it.
        platform::message_box(std::string("차트를 그리지 못했습니다.\n") + e.what(), "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
        // Drawing empty data replaces the chart an earlier call may have left in the view.
        data_ = {};
        draw();
        QWidget::show();
        return false;
    }
    QWidget::show();
    raise();
    activateWindow();
    if (auto* clipboard = QApplication::clipboard()) clipboard->setImage(view_->grab().toImage());
    return true;
}

void graph::draw() {
    setWindowTitle(QString::fromStdString(data_.caption));
    auto* chart = new QChart;
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* axis_x = new QBarCategoryAxis;
    auto* axis_y = new QValueAxis;
    chart->addAxis(axis_x, Qt::AlignBottom);
    chart->addAxis(axis_y, Qt::AlignLeft);
    double top = 0, bottom = 0;
    if (data_.kind != ChartData::Kind::none) {
        QStringList categories;
        for (std::size_t i = 0; i < data_.labels.size(); ++i) {
            // Categories must differ from each other to stay apart.
            QString label = platform::field_text(data_.labels[i]).trimmed();
            while (categories.contains(label)) label += ' ';
            categories << label;
        }
        axis_x->append(categories);
        for (const ChartSeries& s : data_.series) {
            auto* line = new QLineSeries;
            line->setName(QString::fromStdString(s.name));
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                // The x value is the point's index, which is how a line series lines up with the
                // categories: index 0 falls on the first label.
                line->append(static_cast<double>(i), s.values[i]);
                top = std::max(top, s.values[i]);
                bottom = std::min(bottom, s.values[i]);
            }
            chart->addSeries(line);
            line->attachAxis(axis_x);
            line->attachAxis(axis_y);
        }
    }
    // Both limits start at 0, so zero is in the range: values from 20 to 100 give 0 to 105 before
    // rounding. With no values or only zeros the range is 0 to 1, never of zero height.
    axis_y->setRange(bottom, top > bottom ? top * 1.05 : bottom + 1);
    axis_y->applyNiceNumbers();
    QChart* old = view_->chart();
    view_->setChart(chart);
    // setChart gives the previous chart back to the caller, so it has to be deleted here, after
    // the view has let go of it.
    delete old;
}

void graph::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        QWidget::hide();
    QWidget::changeEvent(event);
}

void graph::closeEvent(QCloseEvent* event) {
    // The user cannot close it (a close box the window manager adds anyway
    // only hides it); the program's clean-up can.
    if (event->spontaneous()) {
        event->ignore();
        QWidget::hide();
    } else {
        QWidget::closeEvent(event);
    }
}

void graph::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        QWidget::hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace shell
