#pragma once

// The chooser form `menulist`, held in g().llist while it exists: the row
// of work-path tabs, the week label, the week grid over the chooser's
// scratch table (shown only, never edited), the week buttons, the date
// boxes, the weekly/monthly and from/until options, the year and month
// spinners, OK, the print button and "닫기". It holds a Chooser (the logic,
// launcher/chooser.h) and forwards every control to it.
//
// Created invisible and reading nothing; the opener sets the inputs, calls
// Show and makes it visible. Modeless, without a close box, on top of the
// other windows at first. A print chooser gives up staying on top at its
// first change of focus and stays open behind the screens it opens; any
// other chooser closes, its choice emptied, when another window of the
// program is activated. Its own message boxes are no loss of focus.

#include <QWidget>

#include "launcher/chooser.h"
#include "launcher/ui/week_view.h"

class QLabel;
class QSpinBox;

namespace core {
class lcommandbutton;
class loptiongroup;
class ltextbox;
}  // namespace core

namespace launcher {

class menulist : public QWidget {
    Q_OBJECT
public:
    explicit menulist(QWidget* parent = nullptr);
    ~menulist() override;

    // The show step (the opener makes the form visible after it). False
    // when the chooser closed itself at once (no day plans on the path).
    bool Show();

    Chooser& logic() { return chooser_; }
    TabRow* pageframe1() const { return tabs_; }
    core::lgrid* grid1() const { return grid_; }
    ui::WeekModel* grid_model() const { return model_; }
    QLabel* week_label() const { return label_; }
    core::ltextbox* from_box() const { return from_; }
    core::ltextbox* until_box() const { return until_; }
    QLabel* tilde() const { return tilde_; }
    core::loptiongroup* option_group() const { return option_; }
    core::loptiongroup* end_group() const { return end_; }
    QSpinBox* year_spinner() const { return year_; }
    QSpinBox* month_spinner() const { return month_; }
    core::lcommandbutton* back_button() const { return back_; }
    core::lcommandbutton* forward_button() const { return forward_; }
    core::lcommandbutton* ok_button() const { return ok_; }
    core::lcommandbutton* print_button() const { return print_; }
    core::lcommandbutton* close_button() const { return close_; }

    // The actions of the controls, for their signals and for tests.
    void select_day(int d);
    void step(int direction);
    void tab_clicked(int n);
    void action(bool print_mode);
    void close_pressed();

    // Whether the form still stays on top of the other windows.
    bool on_top() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void apply();  // every control from the logic
    void focus_changed(bool activated);
    void lost_focus();
    void close_by_button();

    Chooser chooser_;
    TabRow* tabs_ = nullptr;
    QLabel* label_ = nullptr;
    core::lgrid* grid_ = nullptr;
    ui::WeekModel* model_ = nullptr;
    core::lcommandbutton *back_ = nullptr, *forward_ = nullptr;
    core::ltextbox *from_ = nullptr, *until_ = nullptr;
    QLabel* tilde_ = nullptr;
    core::loptiongroup *option_ = nullptr, *end_ = nullptr;
    QSpinBox *year_ = nullptr, *month_ = nullptr;
    core::lcommandbutton *ok_ = nullptr, *print_ = nullptr, *close_ = nullptr;
    bool busy_ = false;  // an action of the chooser runs (its message boxes included)
    bool closed_ = false;
    bool by_button_ = false;  // closed by one of its own buttons
    bool focus_seen_ = false;
};

// The registry's opener: a new chooser into g().llist, its show step, then
// visible. Gives the chooser, null when it closed itself at once.
menulist* open_chooser();

}  // namespace launcher
