#pragma once

// What the windows that show a week as seven editable day columns share: the
// title over the four approval boxes, the grid in its fixed-pitch font with
// Enter moving down a row, the working-days options and the lookup of a
// command by its caption; the window modeless and deleted on closing, and
// its screen closed even when the window goes without its closing.

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QButtonGroup;
class QEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace mealreports::ui {

// A command button with its caption and tooltip (UTF-8).
QPushButton* text_button(QWidget* parent, const char* caption, const char* tooltip);

// What the week sheets and the daily log windows share apart from the week:
// - a modeless window of its own, deleted when it closes;
void make_own_window(QDialog* window);
// - the title, its font grown by `grow` points, beside the four approval
//   boxes, each over its signing box;
QHBoxLayout* approval_heading(QWidget* parent, const QString& text, int grow, QLabel*& title,
                              QLabel* (&boxes)[4]);
// - the command button of a caption, null when there is none;
QPushButton* find_button(const QWidget* window, const QString& caption);
// - whether `e` is Enter pressed in `box` (which then moves on as Tab does),
//   and Enter in `grid` moving down a row: true when the key was taken;
bool enter_in(QObject* watched, const QObject* box, QEvent* e);
bool enter_moves_down(QTableWidget* grid, QObject* watched, QEvent* e);
// - the print commands: preview and print call `print` with the preview
//   flag, Excel calls `export_sheet` and its context menu chooses the
//   spreadsheet program;
void wire_print_commands(QWidget* window, QPushButton* preview, QPushButton* print,
                         QPushButton* excel, std::function<void(bool preview)> print_sheet,
                         std::function<void()> export_sheet);
// - the question before a sheet is cleared and built again from the cost
//   sheets: true on OK.
bool confirm_rebuild();

// The screen's closing for a window destroyed without it (the program
// ends): what fails has nobody left to be reported to.
template <class Screen>
void close_unreported(Screen& screen) noexcept {
    try {
        screen.close(-1, -1);
    } catch (const std::exception&) {
    }
}

class WeekSheetForm : public QDialog {
    Q_OBJECT
public:
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& caption) const;
    QRadioButton* days_option(int days) const;
    QLabel* title_label() const { return title_; }
    QLabel* approval_label(int i) const { return boxes_[i]; }
    bool closed() const { return closed_; }

protected:
    // A modeless window of its own that is deleted when it closes.
    explicit WeekSheetForm(QWidget* parent);

    // The title, its font grown by `grow` points, beside the four approval
    // boxes, each over its signing box.
    QHBoxLayout* build_heading(const QString& title, int grow);
    // The grid, shown in a fixed-pitch font in which a Korean syllable is two
    // figures wide; the width of `figures` such figures comes back.
    int build_grid(int figures);
    // The 5/6/7-day options in one group (ids 5 to 7), with their tooltips
    // where `tips` names three.
    QButtonGroup* build_days(const char* const* tips = nullptr);

    bool eventFilter(QObject* watched, QEvent* e) override;

    QTableWidget* grid_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* boxes_[4] = {};
    QRadioButton* days_[3] = {};
    bool filling_ = false;
    bool closed_ = false;
};

}  // namespace mealreports::ui
