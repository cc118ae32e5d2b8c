#pragma once

// The meal-plan maker `menu11`: the plan grid of the day, the dish list of
// the base data with its searches and keyword groups, the plan commands, the
// head count and the two views. Its logic is planning::PlanMaker; the form
// shows it and calls it. Modeless; several may be open at once.

#include <QDialog>
#include <array>
#include <string>

#include "planning/planmaker.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTimer;

namespace core {
class PageGrid;
class PageModel;
}  // namespace core

namespace planning::ui {

class menu11 : public QDialog {
    Q_OBJECT
public:
    // Runs the opening (PlanMaker::open); raises what that raises, before
    // any window is shown.
    menu11(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~menu11() override;

    PlanMaker& maker() { return maker_; }
    QTableWidget* plan_grid() const { return grid_; }
    QTableWidget* dish_list() const { return dishes_; }
    QPushButton* button(const QString& caption, int nth = 0) const;  // by caption
    QPushButton* keyword_button(int group) const { return keywords_[group]; }
    QPushButton* view_button() const { return toggle_; }
    QLabel* new_mark() const { return new_mark_; }
    QLabel* hand_mark() const { return hand_mark_; }
    QTimer* blink_timer() const { return blink_; }
    bool closed() const { return closed_; }
    // The expanded view: the ingredient grid, its five line buttons ("삭제",
    // "복구", "옮김"/"붙임", "추가", "삽입"), the nutrient panel's values,
    // the "삭제됨" label, the foodstuff list with its search box and buttons,
    // and the three register buttons (dish editor, new dish, foodstuff).
    QTableWidget* line_grid() const { return lines_; }
    QPushButton* line_button(int i) const { return line_buttons_[i]; }
    QLabel* panel_value(int i) const { return panel_values_[i]; }
    QLabel* panel_name(int i) const { return panel_names_[i]; }
    QLabel* deleted_label() const { return deleted_; }
    core::PageGrid* food_grid() const { return foods_; }
    QLineEdit* food_box() const { return food_box_; }
    QPushButton* food_dots() const { return food_dots_; }
    QPushButton* food_contains() const { return food_contains_; }
    QPushButton* dish_register() const { return reg1_; }
    QPushButton* recipe_register() const { return reg2_; }
    QPushButton* food_register() const { return reg3_; }

    // The whole form brought in line with the logic.
    void refresh();
    // The commands (the buttons call these; tests too).
    void press_dots();
    void press_contains();
    void press_take();
    void press_keyword(int group);
    void press_remove();
    void press_restore();
    void press_insert();
    void press_add();
    void press_headcount();
    void press_toggle();
    void press_close();            // either "종료"
    void press_dish_register();    // "등록": the dish editor
    void press_recipe_register();  // "등록": a new dish (the dish editor when reduced)
    void press_food_register();    // "등록" of the foodstuff area
    void press_line(int i);        // the line buttons, from 0
    void press_food_dots();        // "..." of the foodstuff area
    void press_food_contains();    // "@" of the foodstuff area
    // The expanded view brought in line with the logic.
    void refresh_detail();
    // The window received the focus (also called by tests).
    void focus_arrived();
    // After the window shows: the head-count screen when the day needs it.
    void start();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void apply_view();
    void refresh_grid();
    void refresh_dishes();
    void refresh_tooltips();
    void blink_for_dish();
    void show_error(const std::exception& e);
    void build_expanded();
    void refresh_lines();
    void refresh_panel();
    void follow_line();
    void line_edited(int row, int column, const QString& text);
    void show_food_list();
    void attach_food_list();
    void finish();
    void leave_registry();

    PlanMaker maker_;
    QTableWidget* grid_ = nullptr;
    QTableWidget* dishes_ = nullptr;
    std::array<QPushButton*, 8> keywords_{};
    QPushButton *dots_ = nullptr, *contains_ = nullptr, *take_ = nullptr, *remove_ = nullptr;
    QPushButton *toggle_ = nullptr, *close1_ = nullptr, *close2_ = nullptr;
    QWidget* expanded_part_ = nullptr;
    QWidget* right_part_ = nullptr;
    QPushButton *reg1_ = nullptr, *reg2_ = nullptr, *reg3_ = nullptr;
    QTableWidget* lines_ = nullptr;
    std::array<QPushButton*, 5> line_buttons_{};
    std::array<QLabel*, 9> panel_names_{}, panel_values_{};
    QLabel* deleted_ = nullptr;
    core::PageModel* food_model_ = nullptr;
    core::PageGrid* foods_ = nullptr;
    QScrollBar* food_bar_ = nullptr;
    QLineEdit* food_box_ = nullptr;
    QPushButton *food_dots_ = nullptr, *food_contains_ = nullptr;
    bool moving_foods_ = false;
    QLabel *new_mark_ = nullptr, *hand_mark_ = nullptr;
    QTimer* blink_ = nullptr;
    BlinkMarks marks_;
    bool filling_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

// The registry's opener: a new plan maker, shown, beside any open one.
menu11* open_menu11(const std::string& caption, const std::string& menu_code);

}  // namespace planning::ui
