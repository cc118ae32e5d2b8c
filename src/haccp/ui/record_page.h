#pragma once

// One record page of the HACCP screen's Pageframe2: the item list over
// `haccp123` with its colour cells, the print check box, the improvement box
// with its label, the legend boxes and the line-count spinner. The page's
// set-up runs when it is made; its activation when it is brought to the
// front or the screen gets the focus back.

#include <QAbstractTableModel>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "haccp/pages.h"

class QSpinBox;
class QVBoxLayout;

namespace core {
class lcheckbox;
class lgrid;
class llabel;
class ltextbox;
}  // namespace core

namespace haccp::ui {

// The item list as the page shows it: the name, the page's colour cells and
// the print cell.
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ItemListModel(int page, QString heading, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A hygiene item's name typed into its cell is shown by the list row.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The list was built again, or a row's colours changed.
    void reload();
    std::uint32_t recno_at(int row) const;

private:
    int page_;
    QString heading_;
    std::vector<ListRow> rows_;
};

class record_page : public QWidget {
    Q_OBJECT
public:
    // The page's set-up; `ldefine` and `lconfig` are open.
    record_page(Screen& screen, int page, QWidget* parent = nullptr);

    int page() const { return page_; }
    // Page activation: the list built for the page, its first row current,
    // the list focused.
    void activate(const Rebuild& rebuild);
    // The list was built again by the screen: shown from its first row. A
    // hygiene list depends on no day, source or path: it and its current
    // row are left as they are.
    void reload();
    // A legend line or an improvement note typed and not yet stored is
    // stored (the screen is closing, or its list is about to be rebuilt).
    void store_pending();

    core::lgrid* list() const { return list_; }
    ItemListModel* list_model() const { return model_; }
    core::lcheckbox* check1() const { return check_; }
    QSpinBox* spinner1() const { return spinner_; }
    core::ltextbox* ltextbox2() const { return improve_; }
    core::llabel* llabel3() const { return improve_label_; }
    const std::vector<core::ltextbox*>& legend() const { return legend_; }
    // Where a page's own controls go: a column between the print column and
    // the legend lines, empty on a page that has none.
    QVBoxLayout* own_area() const { return own_; }
    // The item list's current row (its haccp123 record; 0 without one).
    std::uint32_t current_recno() const;

signals:
    // The page is about to store what was typed and not yet stored.
    void storing();
    // The controls were set for the list's current row (its haccp123 record).
    void item_shown(std::uint32_t recno);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row change refresh: the controls show the current row's item.
    void show_item();
    // The list shown from its first row.
    void show_from_top();
    void store_improvement();

    Screen& screen_;
    int page_;
    core::lgrid* list_ = nullptr;
    ItemListModel* model_ = nullptr;
    core::lcheckbox* check_ = nullptr;
    QSpinBox* spinner_ = nullptr;
    core::ltextbox* improve_ = nullptr;
    core::llabel* improve_label_ = nullptr;
    std::vector<core::ltextbox*> legend_;
    QVBoxLayout* own_ = nullptr;
    int typed_line_ = 0;            // the legend box typed into, while id3 is 3
    std::uint32_t shown_item_ = 0;  // the attribute row the controls show
    bool updating_ = false;
};

}  // namespace haccp::ui
