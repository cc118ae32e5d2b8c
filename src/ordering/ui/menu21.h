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
#include "ordering/directory.h"
#include "ordering/period.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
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

    // ---- The company details and the directory.
    // A detail box by its field (`ctname1` ... `ctcode4`); the memo box apart.
    QLineEdit* detail(const std::string& field) const;
    QPlainTextEdit* memo_box() const { return memo_; }
    // The detail boxes filled again from the current row of the edited table.
    void load_details();
    // A detail box left: its text stored in the current row.
    void leave_detail(const std::string& field);
    void leave_name();       // the rename question, or the registration
    void register_company();  // entering the code box, "등록"
    void first_command();    // "신규등록" / "등록"
    void copy_company();     // "복사"
    void fourth_command();   // "종료" / "취소"
    void contacts();         // the telephone picture button
    void open_postal();      // double click on area code, postal code, address
    // The search area (directory mode): the option 0..4 is the kind.
    void choose_option(int kind);
    void find();             // "..."
    void add_term(directory::Join join);  // "And" / "Or"
    void clear_condition();  // "Cl"
    void leave_condition();  // the condition box left after an edit
    void choose_classification();
    QLineEdit* search_box(int kind) const {
        return kind >= 0 && kind < int(search_.size()) ? search_[kind] : nullptr;
    }
    QLineEdit* condition_box() const { return condition_box_; }
    const directory::Condition& condition() const { return condition_; }
    std::uint32_t added_row() const { return added_; }

    // The child window whose result the screen waits for.
    enum class Child { none, picker, range, postal };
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
    void build_details(QVBoxLayout* right);
    void build_search(QVBoxLayout* right);
    xbase::Table& edited() const;
    bool name_locked() const;  // the pseudo-row of a period
    void idle_captions();
    void show_condition();
    void apply_condition(directory::Condition c);
    void select_recno(std::uint32_t recno);  // the grid on that row; the details follow
    std::uint32_t grid_recno(int row) const;

    OrderPeriod period_;
    QLabel* caption_ = nullptr;
    QLineEdit *first_ = nullptr, *last_ = nullptr;
    QTableWidget *unallocated_ = nullptr, *allocated_ = nullptr, *suppliers_ = nullptr;
    QRadioButton *by_name_ = nullptr, *by_code_ = nullptr;
    QRadioButton *weekly_ = nullptr, *monthly_ = nullptr;
    std::vector<QPushButton*> arrows_;
    QPushButton *allocate_ = nullptr, *withdraw_ = nullptr, *delete_ = nullptr;
    Child pending_ = Child::none;
    std::vector<std::pair<std::string, QLineEdit*>> details_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton *first_command_ = nullptr, *copy_ = nullptr, *groups_ = nullptr,
                *quit_ = nullptr, *postal_ = nullptr;
    std::vector<QRadioButton*> options_;
    std::vector<QLineEdit*> search_;
    QLineEdit* condition_box_ = nullptr;
    directory::Condition condition_;
    int option_ = 0;
    std::uint32_t added_ = 0;  // the row "신규등록" appended
    std::uint32_t editing_ = 0;  // the row the detail boxes show
    std::string remembered_;     // that row's name as stored
    bool loading_ = false;
    bool selected_ = false;  // a supplier row was selected since the opening
    bool filling_ = false;
    bool back_from_postal_ = false;  // the address box entered on the picker's return
    bool closing_ = false;
    bool closed_ = false;
};

// The registry's opener: closes an open allocation screen first. An error of
// the table store is reported the application's way and no window is left.
menu21* open_menu21(const core::ScreenArgs& with);
menu21* current_menu21();

}  // namespace ordering::ui
