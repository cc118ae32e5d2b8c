/*
 * Shows a Chooser in a window and passes the user's input on to it. build() creates the controls
 * once; after that a handler calls the Chooser and, unless the form closes, apply() copies the
 * state back into the controls. busy_ marks changes made by the program, so that the signals and
 * focus changes they cause are not taken for input. closed_ silences the handlers once the close
 * has begun, and by_button_ marks a close already decided. open_chooser has to run Show(), which
 * loads the Chooser, before the window itself is shown.
 */
#include "launcher/ui/llist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/windows.h"
#include "launcher/menulist.h"
#include "launcher/ui/tabrow.h"
#include "launcher/ui/week_view.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace launcher {

namespace {

constexpr int form_width = 800;
constexpr int form_height = 330;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

}  // namespace

// ---- the form

menulist::menulist(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    // An accepted close also deletes the form, so a pointer to it must not be used after close()
    // and a return to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("llist");
    setProperty("help_topic", 2110);
    setFixedSize(form_width, form_height);
    build();
}

menulist::~menulist() {
    // Covers a form destroyed without a close event, as when Show() threw; after closeEvent the
    // Chooser is closed already. The global pointer is cleared only while it still names this
    // form.
    if (!closed_) chooser_.close();
    if (core::g().llist == this) core::g().llist = nullptr;
}

void menulist::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);

    tabs_ = ui::make_tab_row(this);
    outer->addWidget(tabs_);

    label_ = ui::make_week_label(this);
    outer->addWidget(label_);

    model_ = new ui::WeekModel(chooser_, this);
    grid_ = ui::make_week_grid(this, model_, [this](int d) { select_day(d); });
    outer->addWidget(grid_, 1);

    // Moving the cell cursor to another column selects that day: column 0 is day 1. Moves within a
    // column and onto the day already marked are dropped, and busy_ keeps out the moves that
    // apply() and select_day() make themselves.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (busy_ || closed_ || !now.isValid()) return;
                if (before.isValid() && before.column() == now.column()) return;
                if (now.column() + 1 == chooser_.marked_day) return;
                select_day(now.column() + 1);
                grid_->setFocus();
            });
    connect(tabs_, &TabRow::tab_clicked, this, [this](int n) { tab_clicked(n); });

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new core::lcommandbutton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoDefault(true);  // Enter presses the button that has the focus
        b->setMinimumWidth(64);
        b->setMaximumWidth(84);
        return b;
    };
    // The captions of the chooser's own controls are fixed texts.
    back_ = button("Command3", q(xbase::K("전번주")));
    forward_ = button("Command4", q(xbase::K("다음주")));
    row->addWidget(back_);
    row->addWidget(forward_);

    from_ = new core::ltextbox(this);
    from_->setObjectName("Text1");
    // The box only displays the Chooser's text; nothing reads an edit back from it.
    from_->setReadOnly(true);
    from_->setFocusPolicy(Qt::NoFocus);
    from_->setFixedWidth(118);
    tilde_ = new core::llabel(this);
    tilde_->setObjectName("Label2");
    tilde_->setText("~");
    until_ = new core::ltextbox(this);
    until_->setObjectName("Text2");
    until_->setReadOnly(true);
    until_->setFocusPolicy(Qt::NoFocus);
    until_->setFixedWidth(118);
    row->addWidget(from_);
    row->addWidget(tilde_);
    row->addWidget(until_);

    option_ = new core::loptiongroup(this);
    option_->setObjectName("Optiongroup1");
    option_->button(1)->setText(q(xbase::K("주간양식")));
    option_->button(2)->setText(q(xbase::K("월간양식")));
    option_->layout()->setContentsMargins(4, 0, 4, 0);
    option_->layout()->setSpacing(0);
    row->addWidget(option_);

    end_ = new core::loptiongroup(this);
    end_->setObjectName("Optiongroup2");
    end_->button(1)->setText(q(xbase::K("부터")));
    end_->button(2)->setText(q(xbase::K("까지")));
    end_->layout()->setContentsMargins(4, 0, 4, 0);
    end_->layout()->setSpacing(0);
    row->addWidget(end_);

    auto* spinners = new QVBoxLayout;
    spinners->setSpacing(1);
    year_ = new QSpinBox(this);
    year_->setObjectName("Spinner1");
    year_->setRange(1900, 9999);
    month_ = new QSpinBox(this);
    month_->setObjectName("Spinner2");
    month_->setRange(1, 12);
    year_->setFixedWidth(70);
    month_->setFixedWidth(70);
    spinners->addWidget(year_);
    spinners->addWidget(month_);
    row->addLayout(spinners);
    row->addStretch(1);

    ok_ = button("Command1", q(xbase::K("확인")));
    print_ = button("Command2", {});
    print_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    print_->setToolTip(q(xbase::K("인쇄")));
    close_ = button("Command5", q(xbase::K("닫기")));
    row->addWidget(ok_);
    row->addWidget(print_);
    row->addWidget(close_);
    outer->addLayout(row);

    ui::connect_week_buttons(back_, forward_, this, [this](int d) { step(d); });
    connect(ok_, &QPushButton::clicked, this, [this] { action(false); });
    connect(print_, &QPushButton::clicked, this, [this] { action(true); });
    connect(close_, &QPushButton::clicked, this, [this] { close_pressed(); });
    // The inner group is found by its object name, so a rename there would leave the clicks
    // unconnected. idClicked reports clicks only, so show_value in apply() does not come back
    // here.
    connect(option_->findChild<QButtonGroup*>("buttons"), &QButtonGroup::idClicked, this,
            [this](int id) {
                if (busy_ || closed_) return;
                chooser_.choose_option(id);
                apply();
            });
    connect(end_->findChild<QButtonGroup*>("buttons"), &QButtonGroup::idClicked, this,
            [this](int id) {
                if (busy_ || closed_) return;
                busy_ = true;
                chooser_.choose_end(id);
                busy_ = false;
                apply();
            });
    // Year and month go to the Chooser together, whichever spinner moved. The busy_ test stops the
    // setValue calls in apply() from starting another round.
    auto spun = [this](int) {
        if (busy_ || closed_) return;
        busy_ = true;
        chooser_.spin(year_->value(), month_->value());
        busy_ = false;
        apply();
    };
    // Connected after setRange, which already moved the year from its default 0 to 1900; that jump
    // must not reach the Chooser as a choice.
    connect(year_, &QSpinBox::valueChanged, this, spun);
    connect(month_, &QSpinBox::valueChanged, this, spun);
}

// Loads the Chooser and fills the controls, but does not make the window visible. On an exception
// busy_ is cleared before the rethrow, otherwise the handlers would stay deaf. On false the caller
// has to close the form.
bool menulist::Show() {
    busy_ = true;
    bool ok = false;
    try {
        ok = chooser_.show();
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
    apply();
    return ok;
}

// Safe to repeat after any change, since it sets both the shown and the hidden state of each
// optional control. It leaves busy_ false, so a caller cannot hold the flag across it.
void menulist::apply() {
    Chooser& c = chooser_;
    busy_ = true;
    setWindowTitle(q(c.caption()));
    label_->setText(q(c.label()));
    tabs_->set_tabs(c.ctx.tabs);
    from_->setText(q(c.from_box));
    until_->setText(q(c.until_box));
    tilde_->setVisible(c.layout.until);
    until_->setVisible(c.layout.until);
    option_->setVisible(c.layout.option);
    option_->button(2)->setVisible(c.monthly_offered);
    option_->show_value(c.option);
    const bool monthly = c.layout.option && c.option == 2;
    end_->setVisible(monthly);
    year_->setVisible(monthly);
    month_->setVisible(monthly);
    end_->show_value(c.end);
    // Values not set yet are skipped: setValue(0) would be clamped to 1900 or 1 and look like a
    // real choice.
    if (c.year >= 1900) year_->setValue(c.year);
    if (c.month >= 1) month_->setValue(c.month);

    // Each branch clears what the other one set, because the layout may differ from one call to
    // the next.
    if (c.layout.picture_ok) {
        ok_->setText({});
        ok_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        ok_->setToolTip(q(xbase::K("미리보기")));
    } else {
        ok_->setIcon({});
        ok_->setText(q(xbase::K("확인")));
        ok_->setToolTip({});
    }
    print_->setVisible(c.layout.print);
    ok_->setEnabled(c.ok_enabled());
    print_->setEnabled(c.ok_enabled());

    model_->reload();
    // Without a marked day (0) the cursor goes to the week's selected day. Day 3 is column 2; a
    // day outside the grid gives an invalid index and the cursor stays.
    const int d = c.marked_day > 0 ? c.marked_day : c.week.selected();
    const QModelIndex cell = model_->index(0, d - 1);
    if (cell.isValid()) grid_->setCurrentIndex(cell);
    busy_ = false;
}

// Lighter than apply(): a day selection changes only the marks and the boxes here, so the grid is
// not reloaded and the cursor keeps its row.
void menulist::select_day(int d) {
    if (closed_) return;
    chooser_.headclick(d);
    busy_ = true;
    // All seven headers are redrawn, since the mark also has to vanish from the day that had it
    // before.
    model_->headerDataChanged(Qt::Horizontal, 0, 6);
    from_->setText(q(chooser_.from_box));
    until_->setText(q(chooser_.until_box));
    const QModelIndex now = grid_->currentIndex();
    if (!now.isValid() || now.column() != d - 1)
        grid_->setCurrentIndex(model_->index(now.isValid() ? now.row() : 0, d - 1));
    busy_ = false;
}

void menulist::step(int direction) {
    if (busy_ || closed_) return;
    busy_ = true;
    if (direction < 0)
        chooser_.week_back();
    else
        chooser_.week_forward();
    busy_ = false;
    apply();
}

void menulist::tab_clicked(int n) {
    if (busy_ || closed_) return;
    busy_ = true;
    chooser_.click_tab(n);
    busy_ = false;
    // Tested before apply(), because a form about to give way to the login needs no refreshed
    // controls.
    if (chooser_.relogin()) {
        close_by_button();
        return;
    }
    apply();
}

void menulist::action(bool print_mode) {
    if (busy_ || closed_) return;
    // The button of the requested mode must be enabled, so a call that does not come from a click
    // obeys ok_enabled() as well.
    if (!(print_mode ? print_ : ok_)->isEnabled()) return;
    busy_ = true;
    const ChooserAction a = chooser_.ok(print_mode);
    busy_ = false;
    // Any other result keeps the form open, and apply() then shows what ok() changed.
    if (a == ChooserAction::close || chooser_.relogin()) {
        close_by_button();
        return;
    }
    apply();
}

void menulist::close_pressed() {
    if (closed_) return;
    chooser_.cancel();
    close_by_button();
}

void menulist::close_by_button() {
    // Set at once and not in the delayed call: a loss of focus in between would otherwise cancel
    // the choice just made.
    by_button_ = true;
    // Not from inside the handler that is running now.
    QTimer::singleShot(0, this, [this] { close(); });
}

void menulist::keyPressEvent(QKeyEvent* event) {
    // Esc is "닫기": the window has no close box of its own.
    if (event->key() == Qt::Key_Escape) {
        close_pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The print family ignores loss of focus and gives up staying on top, once; for the other families
// losing the focus may close the form.
void menulist::focus_changed(bool activated) {
    if (closed_) return;
    if (chooser_.family() == ChooserFamily::print) {
        // The print screens it opens must be able to cover it.
        if (!focus_seen_ && on_top()) {
            focus_seen_ = true;
            QTimer::singleShot(0, this, [this] {
                if (closed_ || !on_top()) return;
                // Changing a window flag hides the window in Qt, so its visibility is read first
                // and restored afterwards.
                const bool visible = isVisible();
                setWindowFlag(Qt::WindowStaysOnTopHint, false);
                if (visible) show();
            });
        }
        return;
    }
    // Delayed until the event is over, when the window that took the focus is known.
    if (!activated) QTimer::singleShot(0, this, [this] { lost_focus(); });
}

void menulist::lost_focus() {
    if (closed_ || busy_ || by_button_) return;
    // Null while another application is active, so switching to a different program leaves the
    // chooser open.
    QWidget* now = QApplication::activeWindow();
    // Only another window of the program counts; the chooser's own message
    // boxes (modal dialogs) are no loss of focus.
    if (!now || now == this || qobject_cast<QDialog*>(now) || QApplication::activeModalWidget())
        return;
    chooser_.cancel();
    close();
}

bool menulist::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) focus_changed(true);
    // A message box raised during a Chooser call also deactivates the form; busy_ keeps that from
    // counting as leaving.
    if (event->type() == QEvent::WindowDeactivate && !busy_) focus_changed(false);
    return QWidget::event(event);
}

void menulist::closeEvent(QCloseEvent* event) {
    // A close the window manager forces on it is leaving without a choice.
    if (!closed_ && !by_button_ && event->spontaneous()) chooser_.cancel();
    if (!closed_) {
        // Set before chooser_.close(), so that events arriving meanwhile are ignored and the
        // destructor does not close the Chooser a second time.
        closed_ = true;
        if (core::g().llist == this) core::g().llist = nullptr;
        // The timer hangs on qApp and not on this form, which is deleted after its close and would
        // take the pending call with it.
        if (chooser_.close())
            // The login follows once this window's close is over.
            QTimer::singleShot(0, qApp, [] { Launcher::return_to_login(); });
    }
    QWidget::closeEvent(event);
}

// Returns the visible form, or null when the Chooser refused to show. The form deletes itself on
// closing, so the caller does not own it.
menulist* open_chooser() {
    QWidget* parent = nullptr;
    if (auto& w = core::windows(); w.main_window) parent = w.main_window();
    auto* form = new menulist(parent);
    core::g().llist = form;
    form->move(core::work_area_origin() + QPoint(40, 80));
    bool shown = false;
    try {
        shown = form->Show();
    } catch (...) {
        delete form;  // nothing was taken (the slot is given back by the show step)
        throw;
    }
    if (!shown) {
        // Closed and not deleted directly, so that closeEvent runs and can still start the return
        // to the login.
        form->close();
        return nullptr;
    }
    form->show();
    return form;
}

}  // namespace launcher
