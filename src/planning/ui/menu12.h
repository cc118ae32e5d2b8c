#pragma once

// The daily cost sheet `menu12`: the two-column cost grid with its total,
// the nutrient grid with the count box, the stock figures of the selected
// foodstuff, the dish box, the order control and the command bar. The steps
// are planning/costsheet.h's; the window adds the focus handling, the
// toolbar, the calculator and the hide button. Modeless; one at a time.

#include <QDialog>
#include <memory>
#include <string>

#include "core/focus_return.h"
#include "planning/costsheet.h"
#include "planning/nutrition_panel.h"
#include "planning/worklist.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;

namespace planning::ui {

class menu12 : public QDialog {
    Q_OBJECT
public:
    // Runs the opening (CostSheetRun::open); raises what it raises, before
    // the window is shown.
    menu12(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~menu12() override;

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
    void choose_order(int order);
    // The closing sequence, then the unload (or the re-opening on another day).
    void release();
    // Brings the grids, boxes and figures in line with the tables.
    void refresh();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // Esc leaves the sheet open: "종료" closes it
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void arm();
    void show_item(const QModelIndex& at);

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
    bool filling_ = false;
    bool releasing_ = false;
    bool released_ = false;
};

// The registry's opener: a cost sheet open already is released first.
menu12* open_menu12(const std::string& caption, const std::string& menu_code);
menu12* current_menu12();

}  // namespace planning::ui
