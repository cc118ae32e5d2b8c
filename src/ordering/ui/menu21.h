#pragma once

// The order allocation screen `menu21` ("발주하기"): the foodstuffs of one
// order period without supplier and those of the selected supplier, beside
// the supplier list. Opened with kind 1 (week) or 2 (month) it builds or
// loads the period (ordering/period.h) as it opens; with kind 0 it lists the
// companies of the directory. The commands call ordering/allocation.h; the
// closing runs ordering/posting.h's close_period. The order sheet editor's
// button enables from the registry. Modeless; one at a time.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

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

    // The commands, as their buttons, double clicks and options run them.
    void allocate();     // ">>"
    void withdraw();     // "<<"
    void delete_open();  // "삭제"
    void add();          // "추가": opens the foodstuff picker
    void rebuild();      // "새로작성", after its question
    void reprice();      // "최근물가", after its question
    void open_editor();  // "발주서편집"
    void choose_kind(int kind);
    void move_day(bool first_day, int days);
    void choose_range();  // double click on a day box
    // The window active again: the pending child's result taken, then the
    // supplier selected again from the supplier grid.
    void activated();

    // The child window whose result the screen waits for.
    enum class Child { none, picker, range };
    Child pending() const { return pending_; }

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fill_suppliers();
    void sort_suppliers(bool by_code);
    void refresh_lists();
    void refresh_period();
    void renew_tooltips();
    bool current_row(QTableWidget* grid, std::string_view alias);
    void run(const char* where, const std::function<void()>& body);

    OrderPeriod period_;
    QLabel* caption_ = nullptr;
    QLineEdit *first_ = nullptr, *last_ = nullptr;
    QTableWidget *unallocated_ = nullptr, *allocated_ = nullptr, *suppliers_ = nullptr;
    QRadioButton *by_name_ = nullptr, *by_code_ = nullptr;
    QRadioButton *weekly_ = nullptr, *monthly_ = nullptr;
    std::vector<QPushButton*> arrows_;
    QPushButton *allocate_ = nullptr, *withdraw_ = nullptr, *delete_ = nullptr;
    Child pending_ = Child::none;
    bool selected_ = false;  // a supplier row was selected since the opening
    bool filling_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

// The registry's opener: closes an open allocation screen first. An error of
// the table store is reported the application's way and no window is left.
menu21* open_menu21(const core::ScreenArgs& with);
menu21* current_menu21();

}  // namespace ordering::ui
