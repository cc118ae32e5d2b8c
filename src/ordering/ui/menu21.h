#pragma once

// The order allocation screen `menu21` ("발주하기"): the foodstuffs of one
// order period without supplier and those of the selected supplier, beside
// the supplier list. Opened with kind 1 (week) or 2 (month) it builds or
// loads the period (ordering/period.h) as it opens; with kind 0 it lists the
// companies of the directory. The allocation, period and directory commands
// are shown disabled until they are built. Modeless; one at a time.

#include <QDialog>
#include <string>

#include "core/screens.h"
#include "ordering/period.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace ordering::ui {

class menu21 : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and loads the period; raises what that raises,
    // before the window is shown.
    explicit menu21(const core::ScreenArgs& with, QWidget* parent = nullptr);
    ~menu21() override;

    OrderPeriod& period() { return period_; }
    QTableWidget* unallocated_grid() const { return unallocated_; }
    QTableWidget* allocated_grid() const { return allocated_; }
    QTableWidget* supplier_grid() const { return suppliers_; }
    QLabel* period_label() const { return caption_; }
    QLineEdit* first_box() const { return first_; }
    QLineEdit* last_box() const { return last_; }
    QPushButton* button(const QString& caption) const;  // by caption
    bool closed() const { return closed_; }

    // The grids drawn again from their tables.
    void refresh();
    // The supplier grid's row `row` becomes the selected supplier.
    void select_supplier(int row);
    // The closing ("종료", the close box, Esc, the registry).
    void close_screen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fill_suppliers();
    void sort_suppliers(bool by_code);

    OrderPeriod period_;
    QLabel* caption_ = nullptr;
    QLineEdit *first_ = nullptr, *last_ = nullptr;
    QTableWidget *unallocated_ = nullptr, *allocated_ = nullptr, *suppliers_ = nullptr;
    QRadioButton *by_name_ = nullptr, *by_code_ = nullptr;
    bool filling_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

// The registry's opener: closes an open allocation screen first. An error of
// the table store is reported the application's way and no window is left.
menu21* open_menu21(const core::ScreenArgs& with);
menu21* current_menu21();

}  // namespace ordering::ui
