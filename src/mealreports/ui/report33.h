#pragma once

// The combined daily log window `report33`: title and approval boxes, the
// eight figures with their labels, the head-count grid of the three
// sub-programs, the three menu lines, the date and place boxes, the log
// sheet as an editable grid, the eleven total boxes and the command row.
// Modeless; one at a time. Every close (종료, the close box, Esc, the
// registry's closing) saves the day.

#include <QDialog>
#include <memory>
#include <string>

#include "mealreports/daily_log33_screen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace core {
class FocusReturn;
}

namespace mealreports::ui {

class report33 : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and shows the day; raises what that raises.
    report33(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~report33() override;

    DailyLog33Screen& screen() { return *screen_; }
    QTableWidget* sheet() const { return sheet_; }
    QTableWidget* counts() const { return counts_; }
    QPushButton* button(const QString& caption) const;
    QCheckBox* recommended_box() const { return recommended_; }
    QCheckBox* automatic_box() const { return automatic_; }
    QSpinBox* spinner() const { return spinner_; }
    QLineEdit* menu_line(int i) const { return menus_[i]; }
    QLineEdit* date_box() const { return date_; }
    QLineEdit* place_box() const { return place_; }
    QLineEdit* figure_box(int i) const { return figures_[i]; }
    QLineEdit* total_box(int i) const { return totals_[i]; }
    QLabel* title_label() const { return title_; }

    // Everything brought in line with the log.
    void refresh();
    // The commands (the buttons call these; tests too).
    void press_insert();
    void press_delete();
    void press_restore();
    void press_rebuild();
    void press_print(bool preview);
    void press_export();
    void press_day(int direction);
    void press_recommended(bool on);
    void press_automatic(bool on);
    void press_spinner(int n);
    // The name cell of a grid row (from 0): the picker opened with `search`.
    void pick_name(int grid_row, const QString& search);
    // The picker closed: its answer applied.
    void picker_returned();
    void close_screen();
    bool closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: the closing, which saves the day
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fill_sheet();
    void fill_totals();
    void report(const std::exception& e);
    int cursor_row() const;  // the sheet's cursor row, from 1
    std::unique_ptr<DailyLog33Screen> screen_;
    QTableWidget* sheet_ = nullptr;
    QTableWidget* counts_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* boxes_[4] = {};
    QLabel* figure_labels_[8] = {};
    QLineEdit* figures_[8] = {};
    QLabel* group_label_ = nullptr;
    QLineEdit* menus_[3] = {};
    QLineEdit *date_ = nullptr, *place_ = nullptr;
    QLabel* total_labels_[11] = {};
    QLineEdit* totals_[11] = {};
    QCheckBox *recommended_ = nullptr, *automatic_ = nullptr;
    QSpinBox* spinner_ = nullptr;
    core::FocusReturn* focus_ = nullptr;
    bool filling_ = false;
    bool closed_ = false;
};

// The registry's opener: closes an open combined log first, then opens one.
report33* open_report33(const std::string& caption, const std::string& menu_code);
report33* current_report33();

}  // namespace mealreports::ui
