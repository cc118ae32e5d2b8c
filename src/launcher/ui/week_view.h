#pragma once

// The parts the week forms share, the launcher's and the chooser's: the row
// of work-path tabs, the week label, the week grid over a scratch table
// with its model and headers, and the week buttons.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace core {
class lgrid;
class llabel;
}  // namespace core

namespace xbase {
class Table;
}

namespace launcher {

class TabRow;

namespace ui {

// A scratch table of the week as its grid shows it: seven day columns, one
// row per record, each row's background its `gcolor` (red + green * 256 +
// blue * 65536, white for 0), the headers the dates of the week, the marked
// day's header bold and underlined.
class WeekModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What the grid reads of the form's logic.
    struct Source {
        std::function<bool()> loaded;
        std::function<xbase::Table&()> table;
        std::function<std::string(int)> header;  // of day 1 .. 7
        std::function<int()> marked_day;         // 0 for none
    };

    // Over a logic with loaded(), grid(), header(d) and marked_day.
    template <class Logic>
    explicit WeekModel(Logic& logic, QObject* parent = nullptr)
        : WeekModel(Source{[&logic] { return logic.loaded(); },
                           [&logic]() -> xbase::Table& { return logic.grid(); },
                           [&logic](int d) { return logic.header(d); },
                           [&logic] { return logic.marked_day; }},
                    parent) {}
    WeekModel(Source source, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The table was refilled, or the week or the marked day changed.
    void reload();

private:
    // The rows as the grid shows them, read from the table once after a
    // reload (or a dataChanged) rather than at every paint.
    struct Row {
        std::array<QString, 7> dishes;
        QColor background;
    };
    const std::vector<Row>& rows() const;

    Source source_;
    int rows_ = 0;
    mutable std::optional<std::vector<Row>> shown_;
    mutable std::array<std::optional<QString>, 7> headers_;
};

// The work-path tabs "Pageframe1" of `form`.
TabRow* make_tab_row(QWidget* form);

// The bold week label "Label1" of `form`.
core::llabel* make_week_label(QWidget* form);

// The week grid "Grid1" of `form` over `model`: one cell selected at a time,
// nothing edited in place, fixed rows, the seven columns sharing the width,
// the vertical scroll bar always there, Tab leaving the grid. A click on a
// day's header calls `select_day` with the day (1 .. 7).
core::lgrid* make_week_grid(QWidget* form, WeekModel* model, std::function<void(int)> select_day);

// The week buttons: `back` steps a week back, `forward` a week on.
void connect_week_buttons(QAbstractButton* back, QAbstractButton* forward, QWidget* form,
                          std::function<void(int)> step);

}  // namespace ui
}  // namespace launcher
