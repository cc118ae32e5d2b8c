/*
 * Drives the journal transfer from a form whose state lives in the JournalTransfer `t_`, not in
 * the widgets. A handler changes `t_`, mostly inside guarded(), and apply() then copies the whole
 * state back to the widgets. Three flags hold this together: `applying_` silences the signals that
 * apply() itself causes, `busy_` blocks a second run and closing during a run, and `closed_` lets
 * the logic be closed once. A notice shown after a manifest read is ended by a timer or by a key.
 */
#include "transfer/ui/sfdtin32.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/lbase.h"
#include "platform/qtext.h"
#include "transfer/ui/transfer_form.h"

namespace transfer::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The form deletes itself on closing; the QPointer then turns null, so a closed form is never
// brought forward.
QPointer<sfdtin32>& open_instance() {
    static QPointer<sfdtin32> instance;
    return instance;
}

// In the order of the check boxes: entry n - 1 is the caption of Check n, and the same n goes to
// t_.check().
constexpr const char* kind_captions[] = {"기존자료무시", "전체일지자료", "식단짜기",  "경비계산",
                                         "입고출고",     "발주하기",     "주간계획",  "급식일지",
                                         "기초자료",     "급식인원",     "Compressed"};

}  // namespace

sfdtin32::sfdtin32(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("sfdtin32");
    setProperty("help_topic", help_topic);
    // Set before load(), and build() runs before it too, because the callback writes to the status
    // line and the bar.
    t_.progress = [this] {
        if (applying_) return;
        status_->setText(q(t_.label2));
        bar_->setFixedWidth(t_.label4);
        // User input stays queued while the events are processed, so the form repaints during a
        // run but no click or key starts something in the middle of it.
        bar_->setVisible(t_.label4 > 0);
        // A long run shows its progress as it goes.
        if (busy_) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    build();
    t_.load(false);
    setWindowTitle(q(t_.caption()));
    apply();
}

// Covers a form deleted without a close event. An exception must not leave a destructor, so an
// error is dropped here, while closeEvent() reports it.
sfdtin32::~sfdtin32() {
    if (!closed_) {
        closed_ = true;
        try {
            t_.close();
        } catch (const std::exception&) {
        }
    }
}

void sfdtin32::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    title_ = new core::llabel(this);
    title_->setObjectName("Label1");
    title_->setText(u("자료이동(일지자료)"));
    title_font(title_);
    outer->addWidget(title_);

    auto* top = new QHBoxLayout;
    direction_ = new core::loptiongroup(this);
    direction_->setObjectName("Optiongroup1");
    direction_->button(1)->setText("HDD->FDD");
    direction_->button(1)->setToolTip(u("이동용 자료를 만듭니다."));
    direction_->button(2)->setText("FDD->HDD");
    direction_->button(2)->setToolTip(u("자료를 받아들입니다."));
    top->addWidget(direction_);

    drive_ = new core::loptiongroup(this);
    drive_->setObjectName("Optiongroup2");
    drive_->button(1)->setText("A:");
    drive_->button(2)->setText("B:");
    auto* c = new QRadioButton("C:", drive_);
    // The third button joins the group under id 3, so that a click on it reaches drive_changed()
    // as 3, as the other two do with their ids.
    drive_->findChild<QButtonGroup*>("buttons")->addButton(c, 3);
    drive_->layout()->addWidget(c);
    drive_->set_value(3);
    top->addWidget(drive_);

    auto* period = new QGridLayout;
    label3_ = new core::llabel(this);
    label3_->setObjectName("Label3");
    label3_->setText(u("작업범위 :"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName("Text1");
    text2_ = new QLineEdit(this);
    text2_->setObjectName("Text2");
    for (QLineEdit* box : {text1_, text2_}) {
        box->setReadOnly(true);
        box->setMinimumWidth(130);
        // The boxes are read-only; their clicks and focus are taken in eventFilter(), as are the
        // clicks on the two labels.
        box->installEventFilter(this);
    }
    label5_ = new core::llabel(this);
    label5_->setObjectName("Label5");
    label5_->setText(u("부터\n\n까지"));
    for (QLabel* l : {label3_, label5_}) l->installEventFilter(this);
    period->addWidget(label3_, 0, 0, 2, 1, Qt::AlignVCenter);
    period->addWidget(text1_, 0, 1);
    period->addWidget(text2_, 1, 1);
    period->addWidget(label5_, 0, 2, 2, 1, Qt::AlignVCenter);
    top->addLayout(period);
    top->addStretch(1);
    outer->addLayout(top);

    auto* boxes = new QGridLayout;
    for (int n = 1; n <= 11; ++n) {
        auto* b = new core::lcheckbox(this);
        b->setObjectName(QStringLiteral("Check%1").arg(n));
        b->setText(u(kind_captions[n - 1]));
        checks_[n - 1] = b;
    }
    boxes->addWidget(checks_[0], 0, 0);
    boxes->addWidget(checks_[1], 0, 1);
    boxes->addWidget(checks_[10], 0, 2);
    // Four to a row below the first: Check3 lands in row 1, column 0, Check7 in row 2, column 0
    // and Check9 in row 2, column 2.
    for (int n = 3; n <= 9; ++n) boxes->addWidget(checks_[n - 1], 1 + (n - 3) / 4, (n - 3) % 4);
    // Meal counts travel only in an all-kinds run: never shown.
    checks_[9]->setVisible(false);
    outer->addLayout(boxes);

    status_ = new core::llabel(this);
    status_->setObjectName("Label2");
    status_->setMinimumHeight(22);
    outer->addWidget(status_);
    bar_ = progress_bar(this, bar_width);
    outer->addWidget(bar_->parentWidget());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    run_ = new core::lcommandbutton(this);
    run_->setObjectName("Command1");
    run_->setText(u("진행"));
    close_ = new core::lcommandbutton(this);
    close_->setObjectName("Command2");
    close_->setText(u("종료"));
    for (QPushButton* b : {run_, close_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // Started for five seconds after a manifest was read; restarting or stopping it must go with
    // the notice it belongs to.
    notice_ = new QTimer(this);
    notice_->setSingleShot(true);
    connect(notice_, &QTimer::timeout, this, [this] {
        t_.notice_done();
        apply();
    });

    // idClicked comes from a user's click and not from a button checked in code, so apply() does
    // not set these handlers off.
    connect(direction_->findChild<QButtonGroup*>("buttons"), &QButtonGroup::idClicked, this,
            [this](int id) { direction_changed(id); });
    connect(drive_->findChild<QButtonGroup*>("buttons"), &QButtonGroup::idClicked, this,
            [this](int id) { drive_changed(id); });
    for (int n = 1; n <= 11; ++n)
        connect(checks_[n - 1], &QCheckBox::toggled, this, [this, n](bool on) {
            // toggled, unlike idClicked, also fires for the setChecked() calls in apply(); without
            // this test they would be written back into `t_`.
            if (applying_) return;
            if (n == 2) {
                // Check2 and Check11 go through setters that may change more of the state, so the
                // whole form is refreshed after them; the other boxes just store their flag.
                t_.set_check2(on);
                apply();
            } else if (n == 11) {
                // The old notice's timer is stopped first, else it could run out during the new
                // notice and end it early.
                notice_->stop();
                bool read = false;
                guarded("check11", [&] { read = t_.set_check11(on); });
                apply();
                if (read) notice_->start(5000);
            } else {
                t_.check(static_cast<std::size_t>(n)) = on;
            }
        });
    connect(run_, &QPushButton::clicked, this, [this] { run_clicked(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });

    setTabOrder(direction_, drive_);
    core::keep_form_size(this, {520, 330});
}

// Copies one way, from `t_` to the widgets. `applying_` must stay set until the last widget is
// written, since setting a check box raises its signal at once.
void sfdtin32::apply() {
    applying_ = true;
    direction_->set_value(t_.optiongroup1);
    drive_->set_value(t_.optiongroup2);
    text1_->setText(q(t_.text1));
    text2_->setText(q(t_.text2));
    for (int n = 1; n <= 11; ++n) checks_[n - 1]->setChecked(t_.check(static_cast<std::size_t>(n)));
    // Stops at Check9: Check10 was hidden in build() and must not be shown again here.
    for (int n = 3; n <= 9; ++n) checks_[n - 1]->setVisible(t_.kinds_shown());
    status_->setText(q(t_.label2));
    bar_->setFixedWidth(t_.label4);
    bar_->setVisible(t_.label4 > 0);
    // The import's merge is not built yet: its run stays disabled.
    run_->setEnabled(t_.can_run() && !busy_);
    applying_ = false;
}

// An exception ends here as a report, so the lines after a guarded call still run; run_clicked()
// counts on that to clear `busy_` and enable the close button again.
void sfdtin32::guarded(const char* operation, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        report(operation, e);
    }
}

void sfdtin32::init3() {
    notice_->stop();
    // Stays false when the read throws, so no timer is started for a notice that was not set.
    bool read = false;
    guarded("init3", [&] { read = t_.init3(); });
    apply();
    if (read) notice_->start(5000);
}

void sfdtin32::direction_changed(int value) {
    // A click on the direction already chosen does nothing; on import the manifest is read again
    // by a click on a drive or on the period.
    if (applying_ || value == t_.optiongroup1) return;
    t_.optiongroup1 = value;
    if (value == 1) {
        notice_->stop();
        guarded("init2", [&] { t_.init2(); });
        apply();
    } else {
        init3();
    }
}

void sfdtin32::drive_changed(int value) {
    if (applying_) return;
    // Stored in both directions, but only an import reads the medium at once. Clicking the drive
    // already chosen reads it again.
    t_.optiongroup2 = value;
    if (t_.optiongroup1 == 2) init3();
}

void sfdtin32::period_clicked(bool from_text1) {
    if (t_.optiongroup1 == 2) {
        init3();
        return;
    }
    guarded("period", [&] { t_.open_chooser(from_text1); });
}

void sfdtin32::run_clicked() {
    if (busy_ || !t_.can_run()) return;
    // Set before the run because the progress callback processes events during it: closeEvent()
    // and a second call of this method both test it.
    busy_ = true;
    run_->setEnabled(false);
    close_->setEnabled(false);
    guarded("command1", [&] { t_.run(); });
    // Must be cleared before apply(), which enables the run button only when no run is going.
    busy_ = false;
    close_->setEnabled(true);
    apply();
}

// For a double-click Qt sends press, release, double-click, release. The first release acts, the
// double-click marks its widget, and the last release finds the mark and clears it.
bool sfdtin32::eventFilter(QObject* watched, QEvent* event) {
    const bool box = watched == text1_ || watched == text2_;
    if (box && event->type() == QEvent::FocusIn && t_.id == 1) {
        t_.period_focus();
        apply();
    }
    const bool label = watched == label3_ || watched == label5_;
    if ((box || label) && event->type() == QEvent::MouseButtonPress) skip_release_ = nullptr;
    if ((box || label) && (event->type() == QEvent::MouseButtonRelease ||
                           event->type() == QEvent::MouseButtonDblClick)) {
        // Giving the box the focus first sends it through the FocusIn branch above before the
        // period is handled.
        if (label) text1_->setFocus();
        // A click acts as a double-click: the first release opens the
        // chooser, and a double-click's own second release opens no second.
        if (event->type() == QEvent::MouseButtonDblClick) {
            skip_release_ = watched;
        } else if (skip_release_ == watched) {
            skip_release_ = nullptr;
        } else {
            // A click on either label counts as one on the first box.
            period_clicked(watched != text2_);
        }
        // A label's event ends here; a box's goes on to the line edit, which keeps its own mouse
        // handling.
        return label;
    }
    return QWidget::eventFilter(watched, event);
}

// Escape during a notice does both: it ends the notice and closes the form.
void sfdtin32::keyPressEvent(QKeyEvent* event) {
    // A key ends the five-second notice early.
    if (notice_->isActive()) {
        notice_->stop();
        t_.notice_done();
        apply();
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// While a run is going the close is refused, as the run still uses this form and its logic.
// Otherwise the logic is closed first, and an error in that is reported without keeping the form
// open.
void sfdtin32::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        notice_->stop();
        guarded("destroy", [&] { t_.close(); });
    }
    QWidget::closeEvent(event);
}

sfdtin32* open_sfdtin32() {
    QPointer<sfdtin32>& open = open_instance();
    if (bring_forward(open)) return open;
    // Every other screen and table closed first, before this form exists.
    auto* form = new sfdtin32(parent_after_cleanup());
    open = form;
    show_centred(form);
    return form;
}

}  // namespace transfer::ui
