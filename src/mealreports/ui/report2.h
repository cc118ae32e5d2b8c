#pragma once

// The weekly plan window `report2`, and with `combined` its twin `report23`
// of a combined path: the title and approval boxes, the week, free and place
// boxes, the command row, and the sheet as a grid of seven editable day
// columns with the band labels beside it. Modeless; one at a time. Every
// close (종료, the close box, Esc, the registry's closing) saves the week.

#include <QDialog>
#include <memory>
#include <string>

#include "mealreports/weekplan_screen.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace mealreports::ui {

class report2 : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and shows the week; raises what that raises.
    report2(const std::string& caption, bool combined, QWidget* parent = nullptr);
    ~report2() override;

    WeekPlanScreen& screen() { return *screen_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& caption) const;
    QRadioButton* days_option(int days) const;
    QCheckBox* auto_box() const { return auto_; }
    QLineEdit* place_box() const { return place_; }
    QLineEdit* week_box() const { return week_; }
    QLineEdit* free_box() const { return free_; }
    QLabel* title_label() const { return title_; }
    QLabel* approval_label(int i) const { return boxes_[i]; }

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
    bool closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: the closing, which saves the week
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void report(const std::exception& e);
    std::unique_ptr<WeekPlanScreen> screen_;
    QTableWidget* grid_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* boxes_[4] = {};
    QLineEdit *week_ = nullptr, *free_ = nullptr, *place_ = nullptr;
    QCheckBox* auto_ = nullptr;
    QRadioButton* days_[3] = {};
    bool filling_ = false;
    bool closed_ = false;
};

// The registry's openers: close an open weekly plan first, then open one.
report2* open_report2(const std::string& caption, bool combined);
report2* current_report2();

}  // namespace mealreports::ui
