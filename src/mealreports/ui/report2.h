#pragma once

// The weekly plan window `report2`, and with `combined` its twin `report23`
// of a combined path: the title and approval boxes, the week, free and place
// boxes, the command row, and the sheet as a grid of seven editable day
// columns with the band labels beside it. Modeless; one at a time. Every
// close (종료, the close box, Esc, the registry's closing) saves the week.

#include <memory>
#include <string>

#include "mealreports/ui/week_sheet_form.h"
#include "mealreports/weekplan_screen.h"

class QCheckBox;
class QLineEdit;

namespace mealreports::ui {

class report2 : public WeekSheetForm {
    Q_OBJECT
public:
    // Opens the tables and shows the week; raises what that raises.
    report2(const std::string& caption, bool combined, QWidget* parent = nullptr);
    ~report2() override;

    WeekPlanScreen& screen() { return *screen_; }
    QCheckBox* auto_box() const { return auto_; }
    QLineEdit* place_box() const { return place_; }
    QLineEdit* week_box() const { return week_; }
    QLineEdit* free_box() const { return free_; }

    // The grid and the labels brought in line with the sheet.
    void refresh();
    // The commands (the buttons call these; tests too).
    void press_rebuild();
    void press_print(bool preview);
    void press_export();
    void press_days(int days);
    void press_auto(bool on);
    void press_week(int direction);
    void close_screen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: the closing, which saves the week

private:
    void build();
    void report(const std::exception& e);
    std::unique_ptr<WeekPlanScreen> screen_;
    QLineEdit *week_ = nullptr, *free_ = nullptr, *place_ = nullptr;
    QCheckBox* auto_ = nullptr;
};

// The registry's openers: close an open weekly plan first, then open one.
report2* open_report2(const std::string& caption, bool combined);
report2* current_report2();

}  // namespace mealreports::ui
