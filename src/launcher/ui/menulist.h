#pragma once

// The week launcher form `menulist`: the row of work-path tabs, the week
// label, the week grid `Grid1` over the launcher's scratch table, the work
// buttons Command1, Command2, Command6, the week buttons Command3 and
// Command4 and the help button Command5. It holds a Launcher (the logic) and
// forwards every action to it; see launcher/menulist.h.
//
// Modeless, one window per launcher, cascaded 25 pixels apart from the main
// window's top left. Closing frees its slot; a launcher that found no day
// plans in its work folder sends the user back to the login, once its own
// close is over.

#include <QWidget>
#include <array>
#include <string_view>

#include "launcher/menulist.h"
#include "launcher/ui/week_view.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;

namespace core {
class lcommandbutton;
class loptiongroup;
class ltextbox;
}  // namespace core

namespace launcher::ui {

class menulist : public QWidget {
    Q_OBJECT
public:
    // Load and start steps with the menu code; raises xbase::Error when the
    // launcher's scratch table cannot be had (nothing is left taken then).
    explicit menulist(std::string_view menu_code, QWidget* parent = nullptr);
    ~menulist() override;

    Launcher& logic() { return launcher_; }
    core::lgrid* grid1() const { return grid_; }
    WeekModel* grid_model() const { return model_; }
    TabRow* pageframe1() const { return tabs_; }
    QLabel* label1() const { return label_; }
    QPushButton* button(int n) const;  // Command1 .. Command6
    // The order format and period controls (shown on the ordering launcher;
    // null on the others, which never build them).
    QWidget* period_row() const { return period_row_; }
    core::loptiongroup* optiongroup1() const { return format_; }
    core::loptiongroup* optiongroup2() const { return boxes_; }
    QLabel* label3() const { return label3_; }
    QSpinBox* spinner1() const { return year_; }
    QSpinBox* spinner2() const { return month_; }
    core::ltextbox* text3() const { return from_; }
    core::ltextbox* text4() const { return until_; }

    // The actions of the controls, for the form's own signals and for tests.
    void work_button(WorkButton b);
    void tab_clicked(int n);
    void select_day(int d);
    void step(int direction);
    // Right clicks on a dish cell (row and column from 0) and on the header
    // of day d: the pop-up of this launcher, when one belongs here.
    bool cell_right_click(int row, int column);
    bool header_right_click(int d);
    // The command of this launcher's pop-up acted on (its focus is back).
    void take_popup_command();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void apply();  // captions, visibility, enabled state, label, tabs, grid
    void after_fill(const FillResult& r);
    void fill();
    void build_period(QWidget* row);
    void apply_period();   // Container2's refresh and the boxes' contents
    void show_day(int d);  // the header marks and the current column after a headclick
    void plan_action();
    void watch_popup();

    Launcher launcher_;
    TabRow* tabs_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* common_label_ = nullptr;  // Label6 + Label7
    core::lgrid* grid_ = nullptr;
    WeekModel* model_ = nullptr;
    std::array<core::lcommandbutton*, 6> buttons_{};
    QWidget* period_row_ = nullptr;
    QWidget* monthly_ = nullptr;  // Container2: what only the monthly format shows
    core::loptiongroup* format_ = nullptr;
    core::loptiongroup* boxes_ = nullptr;
    QLabel* label3_ = nullptr;
    QSpinBox* year_ = nullptr;
    QSpinBox* month_ = nullptr;
    core::ltextbox* from_ = nullptr;
    core::ltextbox* until_ = nullptr;
    bool shown_once_ = false;
    bool first_activation_ = true;
    bool busy_ = false;
    bool closed_ = false;
};

// Makes a launcher with the menu code and shows it (the screen registry's
// opener).
menulist* open_menulist(std::string_view menu_code);

}  // namespace launcher::ui
