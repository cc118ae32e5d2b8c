#pragma once

// The daily cost sheet `menu12`: the two-column cost grid with its total,
// the nutrient grid with the count box, the stock figures of the selected
// foodstuff, the dish box, the order control and the command bar. The steps
// are planning/costsheet.h's; the window adds the focus handling, the
// toolbar, the calculator and the hide button. Modeless; one at a time.

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/focus_return.h"
#include "planning/costsheet.h"
#include "planning/costsheet_edit.h"
#include "planning/nutrition_panel.h"
#include "planning/worklist.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace planning::ui {

class menu12 : public QDialog {
    Q_OBJECT
public:
    // Runs the opening (CostSheetRun::open); raises what it raises, before
    // the window is shown.
    menu12(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~menu12() override;

    // Steps other parts of the sheet plug in; the form calls each when set.
    struct Hooks {
        // After every row change of the cost grid, with what it found.
        std::function<void(const RowView&)> row_changed;
        // The command bar's delete, restore and insert of the current row,
        // and the per-dish delete of the current dish heading. The keys and
        // pop-up entries that run them are enabled only while they are set.
        std::function<void()> bar_delete, bar_restore, bar_insert, per_dish_delete;
        // After the dispatch of a focus return, with the id3 it had before.
        std::function<void(int id3_before)> focus_returned;
    };
    Hooks& hooks() { return hooks_; }

    CostSheetRun& run() { return run_; }
    QTableView* cost_grid() const { return grid_; }
    QTableView* nutrient_grid() const { return nutrients_; }
    QComboBox* order_box() const { return order_; }
    QLineEdit* total_box() const { return total_; }
    QLineEdit* count_box() const { return count_; }
    QListWidget* dish_box() const { return dishes_; }
    QPushButton* bar_button(int n) const;  // 1 to 12
    QPushButton* graph_button() const { return graph_; }
    QPushButton* from_button() const { return from_; }
    QPushButton* hide_button() const { return hide_; }
    // The place of the usage grid and the standard boxes: an empty widget
    // without a layout.
    QWidget* usage_area() const { return usage_; }
    // The stock boxes 1 to 4: "이월", "입고", "출고", "재고".
    QLineEdit* stock_box(int i) const { return i >= 1 && i <= 4 ? stock_[i - 1] : nullptr; }
    // The per-dish buttons 1 to 3: "삭제", "복구", "추가" (hidden on a
    // combined path; the form connects nothing to them).
    QPushButton* per_dish_button(int n) const {
        return n >= 1 && n <= 3 ? per_dish_[n - 1] : nullptr;
    }
    // What the last row change found.
    const RowView& row_view() const { return view_; }
    QToolButton* calculator_button() const { return calc_; }
    bool released() const { return released_; }

    // The window's focus came back / went (also what the window system's
    // activation runs).
    void focus_returned();
    void focus_lost();
    // The commands (the buttons call these; tests too).
    void press_rebuild();
    void press_close() { release(); }
    void press_hide() { hide(); }
    void press_calculator();
    // The count box's double-click (and right-click): the head-count screen
    // for the day, taken when it returns; nothing on a combined path.
    void press_count_box();
    void choose_order(int order);
    // The closing sequence, then the unload (or the re-opening on another day).
    void release();
    // Brings the grids, boxes and figures in line with the tables, then
    // runs the row change.
    void refresh();
    // The cost grid's row change for its current cell.
    void row_change();
    // Watches for the next focus return when the sheet's id3 asks for one
    // (a pick, a reload after a child screen, the head count); a command
    // that has set id3 and opened its screen calls it.
    void arm();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // Esc leaves the sheet open: "종료" closes it
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void show_item(const QModelIndex& at);
    bool is_current(const QModelIndex& at) const;
    void typing(const QModelIndex& at);
    void cell_left(const QModelIndex& at, const QString& text);
    // Tab or Enter in a cell's editor, after the cell was stored: the grid
    // rebuilt when the store asked for it, then the next cell (+1) or the
    // one before (-1) of the row.
    void leave_cell(int step);
    void double_click(const QModelIndex& at);
    void right_click(const QModelIndex& at);
    void popup_left();
    bool grid_key(QKeyEvent* k);

    CostSheetRun run_;
    WorklistModel* model_ = nullptr;
    std::unique_ptr<NutritionModel> nutrient_model_;
    core::FocusReturn* focus_ = nullptr;
    QTableView* grid_ = nullptr;
    QTableView* nutrients_ = nullptr;
    QComboBox* order_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLineEdit* stock_[4] = {};
    QListWidget* dishes_ = nullptr;
    QPushButton* bar_[12] = {};
    QPushButton* graph_ = nullptr;
    QPushButton* from_ = nullptr;
    QPushButton* hide_ = nullptr;
    QToolButton* calc_ = nullptr;
    QWidget* usage_ = nullptr;
    QPushButton* per_dish_[3] = {};
    Hooks hooks_;
    RowView view_;
    int popup_no_ = 0;
    std::string dish_copy_seen_;  // the dish screen's copy at this sheet's last copy
    int cell_row_ = -1, cell_column_ = -1;
    bool filling_ = false;
    bool refresh_due_ = false;  // a stored cell waits for the grid's rebuild
    bool releasing_ = false;
    bool released_ = false;
};

// An error no handler of the sheet absorbs goes to the error dialog with the
// handler's name and line (0: a command, named only), as the application
// object shows every error; without the shell's windows (a test of the sheet
// alone), to a plain box.
void report_handler_error(const std::exception& e, std::string_view handler, int line = 0);

// The registry's opener: a cost sheet open already is released first.
menu12* open_menu12(const std::string& caption, const std::string& menu_code);
menu12* current_menu12();

}  // namespace planning::ui
