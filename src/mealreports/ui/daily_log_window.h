#pragma once

// The window both daily log screens share: title and approval boxes, the
// eight figures with their labels, the head-count grid, the dish block (each
// screen's own, with the date and place boxes), the log sheet as an editable
// grid, the eleven total boxes and the command row. Modeless; one at a time
// of each kind. Every close (종료, the close box, Esc, the registry's
// closing) saves the day.

#include <QDialog>
#include <string>

#include "mealreports/daily_log_screen.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace core {
class FocusReturn;
}

namespace mealreports::ui {

class LogWindow : public QDialog {
    Q_OBJECT
public:
    ~LogWindow() override;

    QTableWidget* sheet() const { return sheet_; }
    QTableWidget* counts() const { return counts_; }
    QPushButton* button(const QString& caption) const;
    QCheckBox* recommended_box() const { return recommended_; }
    QCheckBox* automatic_box() const { return automatic_; }
    QSpinBox* spinner() const { return spinner_; }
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
    explicit LogWindow(QWidget* parent);
    // Builds the window on the screen's logic, places it and shows the day;
    // registers the closing under the olist code.
    void setup(LogScreen* screen, const char* olist_code);

    // The screen's dish block with the date and place boxes in it.
    virtual QLayout* dish_block(QLineEdit* date, QLineEdit* place) = 0;
    // The insert command's tooltip, worded apart by the two screens.
    virtual const char* insert_tooltip() const = 0;
    // Commands of the screen's own, added to the command row before "어제".
    virtual void add_commands(QHBoxLayout* bar) { (void)bar; }
    // The dish block and the screen's own controls brought in line.
    virtual void refresh_own() = 0;
    // The screen's closing of its logic.
    virtual void close_log() = 0;
    // A focus-return code other than the picker's.
    virtual void returned(const std::string& code) { (void)code; }

    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: the closing, which saves the day
    bool eventFilter(QObject* watched, QEvent* e) override;

    void fill_sheet();
    void fill_totals();
    void report(const std::exception& e);
    int cursor_row() const;  // the sheet's cursor row, from 1

    core::FocusReturn* focus_ = nullptr;
    bool filling_ = false;

private:
    void build();
    LogScreen* screen_ = nullptr;
    std::string code_;
    QTableWidget* sheet_ = nullptr;
    QTableWidget* counts_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* boxes_[4] = {};
    QLabel* figure_labels_[8] = {};
    QLineEdit* figures_[8] = {};
    QLabel* group_label_ = nullptr;
    QLineEdit *date_ = nullptr, *place_ = nullptr;
    QLabel* total_labels_[11] = {};
    QLineEdit* totals_[11] = {};
    QCheckBox *recommended_ = nullptr, *automatic_ = nullptr;
    QSpinBox* spinner_ = nullptr;
    bool closed_ = false;
};

}  // namespace mealreports::ui
