#pragma once

// The order sheet editor `menu211`: the period's days down, nine foodstuff
// columns a page across, the three totals under them, and the detail area
// of the selected day and foodstuff. Opened by the allocation screen's
// "발주서편집"; every edit is stored when its cell or box is left
// (ordering/order_sheet.h). Modeless; one at a time.

#include <QDialog>

#include "core/screens.h"
#include "ordering/order_sheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace ordering::ui {

class menu211 : public QDialog {
    Q_OBJECT
public:
    explicit menu211(const core::ScreenArgs& with, QWidget* parent = nullptr);
    ~menu211() override;

    OrderSheet& sheet() { return sheet_; }
    QTableWidget* day_grid() const { return days_; }
    QTableWidget* total_grid() const { return totals_; }
    QLabel* page_label() const { return page_; }
    QLabel* period_label() const { return period_; }
    QComboBox* supplier_box() const { return suppliers_; }
    QLineEdit* box(const char* name) const;  // by object name
    QPushButton* button(const char* name) const;
    bool closed() const { return closed_; }

    // The grids and boxes drawn again from mdn, mdn1 and the selection.
    void redraw();
    // The cell focus moved: header colours, selection, detail area.
    void focus_cell(int row, int column, bool totals);
    void page(int to);
    void choose_view(bool all);
    void choose_supplier(int index);
    void activated();
    void close_screen();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fill_suppliers();
    void show_detail();
    void cell_changed(QTableWidgetItem* item, bool totals);
    void box_left(QLineEdit* box);
    template <class F>
    void run(const char* where, F&& body);

    OrderSheet sheet_;
    QLabel *period_ = nullptr, *page_ = nullptr;
    QLineEdit *first_ = nullptr, *last_ = nullptr;
    QTableWidget *days_ = nullptr, *totals_ = nullptr;
    QComboBox* suppliers_ = nullptr;
    QRadioButton *per_supplier_ = nullptr, *all_ = nullptr;
    QLineEdit *key_ = nullptr, *name_ = nullptr, *remark_ = nullptr, *day_price_ = nullptr,
              *day_amount_ = nullptr;
    QLineEdit* stock_[4] = {};
    int green_ = -1;        // the header column shown green
    int name_column_ = -1;  // the column the order-name box belongs to
    bool filling_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

menu211* open_menu211(const core::ScreenArgs& with);
menu211* current_menu211();

}  // namespace ordering::ui
