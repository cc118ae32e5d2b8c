#pragma once

// The foodstuff screen `lbase21`: the main list over "sfdbf51" and the
// reference list over "sfdbf52", each a grid that shows the page of rows in
// view with a scroll bar of its own; the search boxes, the detail boxes, the
// buttons, the print-range and unit-link panels, and the picker group. The
// rules are in basedata/lbase21.h; this form binds them.
//
// Modeless, on top of the other windows, without a minimise button; it
// opens at its state's height, and the main list takes the room the window
// is given. One window at a time: opening another closes the one before.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basedata/lbase21.h"
#include "core/page_grid.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QFrame;

namespace basedata::ui {

using core::PageGrid;
using core::PageModel;

// The foodstuff cell rules (edit_cell) as the edit of a paged model over a
// foodstuff list: the main list's, or the reference list's; intake rows
// and the plan maker's list derive no short names.
void bind_cell_rules(PageModel& model, bool main_list, bool short_names = true);

class lbase21 : public QDialog {
    Q_OBJECT
public:
    // The caption chooses the mode (basedata::lbase21_mode); the tables are
    // opened from tdir(1). Raises what opening them raises.
    explicit lbase21(const std::string& caption, QWidget* parent = nullptr);
    ~lbase21() override;

    Lbase21Mode mode() const { return mode_; }
    ListState state() const { return state_; }
    int pending() const { return pending_; }
    FoodList& main_list() { return *main_; }
    FoodList& reference_list() { return *reference_; }
    PageGrid* grid() const { return grid1_; }
    PageGrid* reference_grid() const { return grid2_; }
    QLineEdit* search_box() const { return search1_; }
    QLineEdit* reference_search_box() const { return search2_; }
    QLabel* basis() const { return basis_; }
    QLabel* search_label() const { return search_label_; }
    // The intake mode's label over the reference list (null in other modes).
    QLabel* applied_label() const { return applied_label_; }
    QLineEdit* short_name_box() const { return fss_; }
    QLineEdit* loss_box() const { return loss_; }
    QLineEdit* weight_box() const { return mass_; }
    QLineEdit* from_box() const { return from_; }
    QLineEdit* to_box() const { return to_; }
    QLineEdit* factor_box() const { return factor_; }
    QLineEdit* first_key_box() const { return key1_; }
    QLineEdit* second_key_box() const { return key2_; }
    QPushButton* button(const QString& caption) const;  // by its caption, shown or not
    QPushButton* print_button() const { return print_; }
    QPushButton* state_button() const { return state_button_; }
    QRadioButton* from_option() const { return opt_from_; }
    QRadioButton* to_option() const { return opt_to_; }
    bool picker_group_shown() const;
    bool closed() const { return closed_; }

    // What the controls do (the handlers call these; tests too).
    void run_search(bool reference);
    void run_contains(bool reference);
    void press_delete();
    void press_recall();
    void press_copy();
    void press_add();
    void press_state();
    void press_print();
    void press_panel_ok();
    void press_panel_cancel();
    void press_ok();
    void press_cancel();
    void row_changed();
    void reference_row_changed();
    void rederive_short_name();
    void commit_weight(const QString& typed);
    // Intake mode: the reference list's current row copied into the main
    // list's (a double-click or right-click on its first six columns), and
    // another applied table chosen through the file dialog (a double-click
    // on the label over the reference list). Errors are reported, not raised.
    void press_replacedata();
    void choose_applied_table();
    // Closes the window as its own OK and Cancel do (openclose, a second opening).
    void close_screen();

    // The wait for a free print hand-off (tests give one that does not show).
    void set_wait_observer(std::unique_ptr<printrunner::WaitObserver> w);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The state's height with `extra` pixels more for the list.
    void fit_to_state(int extra);
    void place_controls();
    // 0 the window, 1 the print panel, 2 the unit-link panel (made when first shown).
    void build(int part);
    void layout_intake();
    void replace_current_row();
    void set_state(ListState s);
    void past_end(bool down);
    void finish_close();
    void cancel_on_focus_loss();
    void update_row_boxes();
    std::string text_of(const QString& s) const;

    std::string caption_;
    Lbase21Mode mode_ = Lbase21Mode::none;
    ListState state_ = ListState::list;
    int pending_ = pending_none;
    bool group_shown_ = false;
    bool sized_ = false;
    bool intake_layout_ = false;
    bool closing_ = false;
    bool closed_ = false;
    int asking_ = 0;  // our own questions are open: no loss of focus
    double weight_entered_ = 0;

    std::unique_ptr<FoodList> main_, reference_;
    std::vector<GridColumn> columns_;
    std::unique_ptr<printrunner::WaitObserver> wait_;
    PageModel* model1_ = nullptr;
    PageModel* model2_ = nullptr;
    PageGrid* grid1_ = nullptr;
    PageGrid* grid2_ = nullptr;
    QLineEdit *search1_ = nullptr, *search2_ = nullptr;
    QPushButton *at1_ = nullptr, *at2_ = nullptr;
    QLabel* basis_ = nullptr;
    QLabel *search_label_ = nullptr, *loss_label_ = nullptr, *percent_label_ = nullptr;
    QLabel* applied_label_ = nullptr;
    QScrollBar *bar1_ = nullptr, *bar2_ = nullptr;
    QLabel *fss_label_ = nullptr, *weight_label_ = nullptr, *kg_label_ = nullptr;
    QLineEdit *fss_ = nullptr, *loss_ = nullptr, *mass_ = nullptr;
    QPushButton *delete_ = nullptr, *recall_ = nullptr, *copy_ = nullptr, *add_ = nullptr;
    QPushButton *state_button_ = nullptr, *print_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
    QFrame* print_panel_ = nullptr;
    QLabel* print_label_ = nullptr;
    QLineEdit *from_ = nullptr, *to_ = nullptr;
    QRadioButton *opt_from_ = nullptr, *opt_to_ = nullptr;
    QFrame* link_panel_ = nullptr;
    QLineEdit *key1_ = nullptr, *key2_ = nullptr, *factor_ = nullptr;
};

// Opens the screen with its caption (the registry's opener); closes an open
// one first. Null when the caption names no mode this screen serves.
lbase21* open_lbase21(const std::string& caption);
lbase21* current_lbase21();

}  // namespace basedata::ui
