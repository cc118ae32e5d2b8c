/*
 * Drives the week launcher window: clicks, keys and activations become calls on the Launcher it
 * holds, and the controls are then redrawn from that object's state. Actions that fill the grid
 * end in after_fill(), which runs apply() and, when the fill asks for a new login, queues a close.
 * busy_ is up while a fill runs or code moves the controls, so that the signals this causes do not
 * come back as user actions. closed_ is set once in closeEvent() and turns later actions away.
 */
#include "launcher/ui/menulist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/lbase.h"
#include "core/help.h"
#include "core/lpopup.h"
#include "core/screens.h"
#include "core/windows.h"
#include "launcher/ui/tabrow.h"
#include "launcher/ui/week_view.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace launcher::ui {

namespace {

// Only the width is fixed here; the height comes from Launcher::height().
constexpr int form_width = 900;

// The launcher's strings are code page 949 bytes, while the literals given to QString::fromUtf8
// below are UTF-8. Swapping the two conversions garbles the Korean.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// The month as two digits.
class MonthSpinner : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Pads with a zero to two places, so 5 shows as "05" and 12 stays "12". Only the display
    // changes; value() is still the plain number.
    QString textFromValue(int value) const override {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

// An option group laid out in a row, without a frame, with `captions`.
void as_row(core::loptiongroup* g, std::initializer_list<const char*> captions) {
    auto* group = g->findChild<QButtonGroup*>("buttons");
    // A widget takes one layout at a time, so the old one must go before the new row is installed.
    // Deleting a layout leaves its buttons alive, and the loop below adds them again.
    delete g->layout();
    auto* row = new QHBoxLayout(g);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Ids count from 1 in caption order. The click handlers and apply_period() depend on these
    // numbers.
    int id = 1;
    for (const char* c : captions) {
        // Buttons the group already has are reused and missing ones are added: with three captions
        // and two existing buttons, only id 3 is created.
        QRadioButton* b = g->button(id);
        if (!b) {
            b = new QRadioButton(g);
            group->addButton(b, id);
        }
        b->setText(QString::fromUtf8(c));
        b->setObjectName(QStringLiteral("Option%1").arg(id));
        row->addWidget(b);
        ++id;
    }
    g->setFlat(true);
    g->setStyleSheet(QStringLiteral("QGroupBox{border:0;margin:0;padding:0;}"));
}

}  // namespace

// ---- the form

menulist::menulist(std::string_view menu_code, QWidget* parent) : QWidget(parent, Qt::Window) {
    // Qt deletes the form after its close, so a pointer to it is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("menulist");
    setProperty("help_topic", 2110);
    // An exception leaving this constructor skips ~menulist, so the launcher_.close() there does
    // not run; only the members and the base are destroyed.
    launcher_.load();
    build();
    launcher_.start(menu_code);

    const int c = launcher_.cascade();
    setFixedSize(form_width, launcher_.height());
    move(core::work_area_origin() + QPoint(c, c));
    // Comes last, because it needs both the controls from build() and the state set by start().
    apply();
}

// Covers a form destroyed without a close event, for instance along with its parent. The result of
// close() is not used here, so no return to the login is queued on this path.
menulist::~menulist() {
    if (!closed_) launcher_.close();
}

void menulist::build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(6);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    tabs_ = make_tab_row(this);
    left->addWidget(tabs_);

    auto* top = new QHBoxLayout;
    label_ = make_week_label(this);
    top->addWidget(label_);
    top->addStretch(1);
    common_label_ = new core::llabel(this);
    common_label_->setObjectName("Label7");
    common_label_->setFrameShape(QFrame::Box);
    common_label_->hide();
    top->addWidget(common_label_);
    left->addLayout(top);

    model_ = new WeekModel(launcher_, this);
    grid_ = make_week_grid(this, model_, [this](int d) { select_day(d); });
    left->addWidget(grid_, 1);
    // The order period's controls are built when a launcher first shows
    // them (apply_period): the others never do.
    period_row_ = new QWidget(this);
    period_row_->setObjectName("period");
    period_row_->hide();
    left->addWidget(period_row_);
    outer->addLayout(left, 1);

    // Follows the keyboard or mouse to another day. Moves within one column are the same day and
    // are left alone, as is the day already selected and marked. Columns count from 0 and days
    // from 1, so a move from column 2 to column 3 selects day 4.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (busy_ || !now.isValid()) return;
                if (before.isValid() && before.column() == now.column()) return;
                if (now.column() + 1 == launcher_.week.selected() && launcher_.marked_day != 0)
                    return;
                select_day(now.column() + 1);
                grid_->setFocus();
            });
    connect(tabs_, &TabRow::tab_clicked, this, [this](int n) { tab_clicked(n); });

    // Editing the day plans (the planning launcher): right clicks open the
    // pop-up, Enter, a double click and typing open the plan maker.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which is what indexAt() expects. A click below the
    // last row gives an invalid index and does nothing.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = grid_->indexAt(pos);
        if (at.isValid()) cell_right_click(at.row(), at.column());
    });
    auto* header = grid_->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // Gives -1 beyond the last column. Header clicks are passed on as a day from 1, cell
        // clicks as row and column from 0.
        const int section = header->logicalIndexAt(pos);
        if (section >= 0) header_right_click(section + 1);
    });
    // The day is selected first, so that the plan action finds it current: a double click on
    // section 0 works on day 1.
    connect(header, &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        select_day(section + 1);
        plan_action();
    });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        if (at.isValid()) plan_action();
    });
    // Lets eventFilter() see the grid's key presses before the grid does, and its focus changes.
    grid_->installEventFilter(this);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    // Slot i holds the button with number i + 1; button() does the same shift back.
    const char* names[6] = {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new core::lcommandbutton(this);
        b->setObjectName(names[i]);
        b->setMinimumWidth(92);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    // Work buttons first, then the week buttons and help, as the user reads them.
    for (int n : {1, 2, 6}) right->addWidget(button(n));
    right->addSpacing(6);
    for (int n : {3, 4, 5}) right->addWidget(button(n));
    right->addStretch(1);
    outer->addLayout(right);

    connect(button(1), &QPushButton::clicked, this, [this] { work_button(WorkButton::command1); });
    connect(button(2), &QPushButton::clicked, this, [this] { work_button(WorkButton::command2); });
    connect(button(6), &QPushButton::clicked, this, [this] { work_button(WorkButton::command6); });
    connect_week_buttons(button(3), button(4), this, [this](int d) { step(d); });

    // apply() never touches button 5, so its caption is set once here, and it answers even while
    // busy_ is up.
    button(5)->setText("Help");
    connect(button(5), &QPushButton::clicked, this, [] { core::open_help(0); });
}

// Runs once, from apply_period(), while format_ is still null. It sets the pointers of all the
// period controls together, so a non-null format_ means that the others are there too.
void menulist::build_period(QWidget* row) {
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(4);
    auto* label2 = new core::llabel(row);
    label2->setObjectName("Label2");
    label2->setText(QString::fromUtf8("작성양식:"));
    line->addWidget(label2);
    format_ = new core::loptiongroup(row);
    format_->setObjectName("Optiongroup1");
    as_row(format_, {"주간양식", "월간양식"});
    line->addWidget(format_);
    line->addSpacing(8);

    monthly_ = new QWidget(row);
    monthly_->setObjectName("Container2");
    auto* m = new QHBoxLayout(monthly_);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(3);
    label3_ = new core::llabel(monthly_);
    label3_->setObjectName("Label3");
    // Wide enough for this caption from the start, so that a shorter text set later by
    // apply_period() does not shift the controls beside it.
    label3_->setMinimumWidth(
        label3_->fontMetrics().horizontalAdvance(QString::fromUtf8("신규작성기간")) + 4);
    m->addWidget(label3_);
    year_ = new QSpinBox(monthly_);
    year_->setObjectName("Spinner1");
    year_->setRange(1900, 9999);
    m->addWidget(year_);
    auto* label4 = new core::llabel(monthly_);
    label4->setObjectName("Label4");
    label4->setText(QString::fromUtf8("년"));
    m->addWidget(label4);
    month_ = new MonthSpinner(monthly_);
    month_->setObjectName("Spinner2");
    month_->setRange(1, 12);
    m->addWidget(month_);
    auto* label5 = new core::llabel(monthly_);
    label5->setObjectName("Label5");
    label5->setText(QString::fromUtf8("월"));
    m->addWidget(label5);
    for (auto** box : {&from_, &until_}) {
        *box = new core::ltextbox(monthly_);
        (*box)->setReadOnly(true);
        (*box)->setFocusPolicy(Qt::NoFocus);
        (*box)->setFixedWidth(
            (*box)->fontMetrics().horizontalAdvance(QStringLiteral("2003.05.30.W")) +
            (*box)->fontMetrics().horizontalAdvance(QString::fromUtf8("금")) + 12);
        m->addWidget(*box);
    }
    from_->setObjectName("Text3");
    until_->setObjectName("Text4");
    boxes_ = new core::loptiongroup(monthly_);
    boxes_->setObjectName("Optiongroup2");
    // These get ids 1, 2 and 3. apply_period() shows either the first two or the third alone.
    as_row(boxes_, {"부터", "까지", "수정"});
    m->addWidget(boxes_);
    line->addWidget(monthly_);
    line->addStretch(1);

    auto* formats = format_->findChild<QButtonGroup*>("buttons");
    connect(formats, &QButtonGroup::idClicked, this, [this](int id) {
        if (busy_ || closed_) return;
        // Id 2 is the second caption, the monthly format; any other id counts as weekly.
        launcher_.format_changed(id == 2 ? OrderFormat::monthly : OrderFormat::weekly);
        after_fill(launcher_.last_fill);
    });
    // Either spinner reports both values: turning the month from 5 to 6 in 2003 passes 2003 and 6.
    // Only the period controls are refreshed afterwards; the grid is not filled again.
    auto spun = [this] {
        if (busy_ || closed_) return;
        launcher_.spinner_changed(year_->value(), month_->value());
        apply_period();
    };
    // Connected after setRange(), which already moves the values from 0 to 1900 and from 0 to 1.
    // Connected earlier, those moves would reach the launcher as choices of the user.
    connect(year_, &QSpinBox::valueChanged, this, spun);
    connect(month_, &QSpinBox::valueChanged, this, spun);
    auto* choices = boxes_->findChild<QButtonGroup*>("buttons");
    connect(choices, &QButtonGroup::idClicked, this, [this](int id) {
        if (busy_ || closed_) return;
        // The button id is cast straight to PeriodBox and apply_period() casts the other way, so
        // the enum's values must stay equal to the ids.
        launcher_.box_chosen(static_cast<PeriodBox>(id));
        after_fill(launcher_.last_fill);
    });
}

// Copies the launcher's period into the controls, building them at the first need. Once built they
// are kept up to date even while the row is hidden.
void menulist::apply_period() {
    const OrderPeriod& p = launcher_.period;
    const bool shown = launcher_.ctx.menua == "menu2100";
    if (format_ == nullptr) {
        if (!shown) return;
        build_period(period_row_);
    }
    // The flag is put back as it was found, not cleared, so a caller that had raised it keeps its
    // guard.
    const bool was = busy_;
    busy_ = true;
    period_row_->setVisible(shown);
    format_->set_value(static_cast<int>(p.format));
    monthly_->setVisible(p.monthly_visible());
    label3_->setText(q(p.label3()));
    // Each setValue() emits valueChanged. Going from 2003/12 to 2004/1, the year changes first,
    // and without busy_ the launcher would be told 2004/12. A year below 1900 or a month below 1
    // leaves the spinner as it is.
    if (p.year >= 1900) year_->setValue(p.year);
    if (p.month >= 1) month_->setValue(p.month);
    from_->setText(q(p.from));
    until_->setText(q(p.until));
    boxes_->button(1)->setVisible(!p.edit_only);
    boxes_->button(2)->setVisible(!p.edit_only);
    boxes_->button(3)->setVisible(p.edit_only);
    boxes_->set_value(static_cast<int>(p.box));
    busy_ = was;
}

// Takes numbers from 1 to 6 and gives null for others; callers here use the result without a test.
QPushButton* menulist::button(int n) const {
    if (n < 1 || n > 6) return nullptr;
    return buttons_[static_cast<std::size_t>(n - 1)];
}

void menulist::apply() {
    Launcher& l = launcher_;
    // A caption in the context wins over the standard title for the menu code.
    setWindowTitle(q(l.ctx.caption.empty() ? launcher_title(l.ctx.menua) : l.ctx.caption));
    const std::pair<int, const ButtonLook*> looks[] = {
        {1, &l.command1}, {2, &l.command2}, {6, &l.command6}, {3, &l.command3}, {4, &l.command4}};
    for (const auto& [n, look] : looks) {
        button(n)->setText(q(look->caption));
        button(n)->setToolTip(q(look->tooltip));
        button(n)->setVisible(look->visible);
    }
    for (auto [n, b] : {std::pair{1, WorkButton::command1}, std::pair{2, WorkButton::command2},
                        std::pair{6, WorkButton::command6}}) {
        // Visible and enabled are decided apart: a button can be shown and still be grey, when it
        // has no screen code or its screen is not registered.
        const std::string code = l.button_screen(b);
        button(n)->setEnabled(!code.empty() && core::screen_registered(code));
    }
    label_->setText(q(l.label()));
    common_label_->setVisible(l.ctx.common_frame);
    common_label_->setText(q(xbase::K("공통경로 :")) + " " + q(l.ctx.common_name));
    tabs_->set_tabs(l.ctx.tabs);
    apply_period();
    // Reloading and setting the current cell can emit currentChanged, which would otherwise select
    // a day again.
    busy_ = true;
    model_->reload();
    // Day 3 is column 2. The row is always 0, so each apply() takes the cursor back to the top; a
    // grid without rows gives an invalid index and no move.
    const QModelIndex cell = model_->index(0, l.week.selected() - 1);
    if (cell.isValid()) grid_->setCurrentIndex(cell);
    // Cleared outright, not restored, so callers lower their own busy_ before they come here.
    busy_ = false;
}

void menulist::after_fill(const FillResult& r) {
    apply();
    if (r.outcome == FillOutcome::relogin)
        // Not from inside the handler that is running now.
        QTimer::singleShot(0, this, [this] { close(); });
}

// A fill asked for while another action runs is dropped, not queued.
void menulist::fill() {
    if (busy_ || closed_) return;
    busy_ = true;
    const FillResult r = launcher_.refill();
    busy_ = false;
    after_fill(r);
}

void menulist::work_button(WorkButton b) {
    if (closed_) return;
    // Relies on the values of WorkButton being the button numbers.
    QPushButton* pressed = button(static_cast<int>(b));
    // The launcher is given the caption as it stands on the button now, and its answer says
    // whether the grid must be filled again.
    const bool refill = launcher_.click(b, platform::from_qstring(pressed->text()));
    if (refill) fill();
}

// When the launcher does not switch, apply() still runs and brings the controls back in line with
// its state.
void menulist::tab_clicked(int n) {
    if (closed_ || busy_) return;
    busy_ = true;
    const bool switched = launcher_.click_tab(n);
    busy_ = false;
    if (switched)
        after_fill(launcher_.last_fill);
    else
        apply();
}

void menulist::select_day(int d) {
    // Must come first: the header marks and the period shown next are read from what it changes.
    launcher_.headclick(d);
    show_day(d);
    apply_period();
}

void menulist::show_day(int d) {
    // All seven headers are refreshed, since the old day loses its mark as the new one gains it.
    model_->headerDataChanged(Qt::Horizontal, 0, 6);
    const QModelIndex now = grid_->currentIndex();
    if (!now.isValid() || now.column() != d - 1) {
        busy_ = true;
        // The row is kept: from row 4 of another day, day 5 leads to row 4, column 4. Without a
        // current cell it is row 0. busy_ keeps the move from selecting the day a second time.
        grid_->setCurrentIndex(model_->index(now.isValid() ? now.row() : 0, d - 1));
        busy_ = false;
    }
}

void menulist::step(int direction) {
    if (busy_ || closed_) return;
    busy_ = true;
    // Below zero goes a week back; zero and above go forward.
    const FillResult r = direction < 0 ? launcher_.week_back() : launcher_.week_forward();
    busy_ = false;
    after_fill(r);
}

void menulist::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown again, for instance after being minimised; only the first show fills
    // the grid.
    if (shown_once_) return;
    shown_once_ = true;
    busy_ = true;
    launcher_.refresh();
    busy_ = false;
    after_fill(launcher_.last_fill);
}

bool menulist::event(QEvent* event) {
    // Back from a work screen: show what it changed, or after the head-count
    // screen write the day's persons fed. The activation that follows the
    // first show finds the grid just filled.
    if (event->type() == QEvent::WindowActivate && shown_once_ && !closed_) {
        // This only queues the command, so it runs after the rest of this activation has been
        // handled.
        take_popup_command();
        if (first_activation_) {
            first_activation_ = false;
        } else if (!busy_ && !closed_) {
            // Should another activation arrive while regain_focus() runs, the flag keeps it from
            // starting a second one.
            busy_ = true;
            const bool refilled = launcher_.regain_focus();
            busy_ = false;
            if (refilled) after_fill(launcher_.last_fill);
        }
    }
    return QWidget::event(event);
}

bool menulist::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && !closed_) {
        if (event->type() == QEvent::FocusIn) {
            take_popup_command();
        } else if (event->type() == QEvent::KeyPress && launcher_.editing()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Return is the main key, Enter the one on the number pad; both work in every column.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Only the Sunday column takes typing; what is typed opens the
            // plan maker, where dishes are entered.
            const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               grid_->currentIndex().column() == 0;
            if (enter || typed) {
                plan_action();
                // The key is used up here, so the grid does not act on it as well. The typed
                // character is not handed on.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void menulist::plan_action() {
    if (closed_ || busy_) return;
    // Double clicks arrive without the editing() test that the keys pass, so what they do on other
    // launchers is decided by Launcher::plan_action().
    if (launcher_.plan_action()) fill();
}

// The unique connection keeps repeated right clicks from stacking up: after three of them, leaving
// the pop-up still emits one call, not three.
void menulist::watch_popup() {
    if (core::lpopup* p = core::g().lpopup)
        connect(p, &core::lpopup::left, this, &menulist::take_popup_command, Qt::UniqueConnection);
}

bool menulist::cell_right_click(int row, int column) {
    if (closed_ || !launcher_.popups()) return false;
    const QModelIndex at = model_->index(row, column);
    if (!at.isValid()) return false;
    if (grid_->currentIndex() != at) grid_->setCurrentIndex(at);  // selects the day
    const std::string text = launcher_.loaded() ? [&] {
        xbase::Table& t = launcher_.grid();
        // Records count from 1 and fields from 0, so row 0, column 2 reads record 1,
        // day_fields[2]. This moves the table's current record.
        t.go(static_cast<std::uint32_t>(row + 1));
        return t.str(day_fields[static_cast<std::size_t>(column)]);
    }()
                                                : std::string();
    watch_popup();
    return launcher_.cell_popup(row + 1, text);
}

bool menulist::header_right_click(int d) {
    if (closed_ || !launcher_.editing()) return false;
    watch_popup();
    const bool shown = launcher_.header_popup(d);
    // Runs whether or not a pop-up came up, and moves the cursor without another headclick().
    show_day(d);
    return shown;
}

void menulist::take_popup_command() {
    if (closed_ || busy_) return;
    // The pop-up's own hide comes first: act once it is over.
    QTimer::singleShot(0, this, [this] {
        // Tested again, because a close or another action may have begun between queueing and
        // running.
        if (closed_ || busy_) return;
        const Launcher::Rclick r = launcher_.rclick();
        if (r.refill) fill();
    });
}

void menulist::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        // Set before launcher_.close(), so that anything this sets off finds the form closed and
        // the destructor does not close the launcher twice.
        closed_ = true;
        if (launcher_.close())
            // The login follows once this window's close is over: cleanup
            // closes every form, and this one must not be destroyed while its
            // own close runs.
            QTimer::singleShot(0, qApp, [] { Launcher::return_to_login(); });
    }
    QWidget::closeEvent(event);
}

menulist* open_menulist(std::string_view menu_code) {
    QWidget* parent = nullptr;
    // The parent stays null when no main window function is set. The form is a window of its own
    // either way.
    if (auto& w = core::windows(); w.main_window) parent = w.main_window();
    auto* form = new menulist(menu_code, parent);
    // The first fill runs inside show(). If it asks for a login, the close is only queued, so the
    // pointer is still good on return.
    form->show();
    return form;
}

}  // namespace launcher::ui
