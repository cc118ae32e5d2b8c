/*
 * Lets the user choose a folder and run the carry-over held in the CarryOver `t_`. Typing in the
 * box or using the chooser sets the folder in `t_`, and apply() brings the widgets in line with
 * it. During a run `busy_` disables both buttons and refuses closing. Whichever way the form ends,
 * finish() closes the logic once.
 */
#include "transfer/ui/sfdtin34.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/lbase.h"
#include "core/screens.h"
#include "platform/qtext.h"
#include "transfer/ui/transfer_form.h"
#include "xbase/codepage.h"

namespace transfer::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

QPointer<sfdtin34>& open_instance() {
    static QPointer<sfdtin34> instance;
    return instance;
}

}  // namespace

sfdtin34::sfdtin34(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("sfdtin34");
    setProperty("help_topic", carry_help_topic);
    // The bar follows the logic's width; during a run events are processed without user input, so
    // that it is painted while the run holds the thread.
    t_.progress = [this] {
        bar_->setFixedWidth(t_.bar);
        bar_->setVisible(t_.bar > 0);
        if (busy_) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // An exception from here leaves the constructor and is caught in open_sfdtin34(), which then
    // shows no form.
    t_.load(false);
    build();
    apply();
}

sfdtin34::~sfdtin34() { finish(); }

void sfdtin34::build() {
    setWindowTitle(q(t_.caption()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

    title_ = new core::llabel(this);
    title_->setObjectName("Label3");
    title_->setText(q(t_.title()));
    title_font(title_);
    outer->addWidget(title_);

    label1_ = new core::llabel(this);
    label1_->setObjectName("Label1");
    label1_->setText(q(t_.label1));
    outer->addWidget(label1_);

    auto* row = new QHBoxLayout;
    label2_ = new core::llabel(this);
    label2_->setObjectName("Label2");
    label2_->setText(q(t_.folder_label()));
    label2_->setCursor(Qt::PointingHandCursor);
    label2_->installEventFilter(this);
    text1_ = new QLineEdit(this);
    text1_->setObjectName("Text1");
    text1_->setMinimumWidth(320);
    text1_->installEventFilter(this);
    core::leave_by_enter(text1_);
    row->addWidget(label2_);
    row->addWidget(text1_, 1);
    outer->addLayout(row);

    bar_ = progress_bar(this, carry_bar_width);
    bar_->setVisible(false);
    outer->addWidget(bar_->parentWidget(), 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    run_ = new core::lcommandbutton(this);
    run_->setObjectName("Command1");
    run_->setText(q(t_.run_caption()));
    close_ = new core::lcommandbutton(this);
    close_->setObjectName("Command2");
    close_->setText(q(t_.close_caption()));
    for (QPushButton* b : {run_, close_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // textEdited fires for typing but not for setText(), so apply() can refill the box without
    // writing the text back into `t_`.
    connect(text1_, &QLineEdit::textEdited, this,
            [this](const QString& s) { t_.set_lpath(platform::from_qstring(s)); });
    connect(run_, &QPushButton::clicked, this, [this] { run_clicked(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    setTabOrder(text1_, run_);
    setTabOrder(run_, close_);
    core::keep_form_size(this, {480, 210});
}

void sfdtin34::apply() {
    text1_->setText(q(t_.lpath));
    bar_->setFixedWidth(t_.bar);
    bar_->setVisible(t_.bar > 0);
    // A pending run keeps the button disabled even after `busy_` is cleared, so it cannot be
    // started a second time from this form.
    run_->setEnabled(!busy_ && !t_.pending);
    close_->setEnabled(!busy_);
}

void sfdtin34::choose_folder() {
    t_.choose_folder();
    apply();
}

void sfdtin34::run_clicked() {
    if (busy_) return;
    busy_ = true;
    apply();
    // Starts as failed, so that a run ended by an exception is treated below like one that
    // returned failure.
    CarryOver::Outcome out = CarryOver::Outcome::failed;
    try {
        out = t_.run();
    } catch (const std::exception& e) {
        report("sfdbf41", e);
    }
    // Has to be cleared before close() below, because closeEvent() ignores a close while it is
    // set.
    busy_ = false;
    apply();
    // A run cut short after its record: the login that follows finishes it.
    if (out == CarryOver::Outcome::failed && t_.pending) close();
}

// The label acts on the release of a click, the box on a double-click only, so that a single click
// in the box still places the cursor for typing.
bool sfdtin34::eventFilter(QObject* watched, QEvent* event) {
    const bool label = watched == label2_;
    const bool box = watched == text1_;
    // A new press starts a new click, so a mark left by an earlier double-click must not swallow
    // its release.
    if (label && event->type() == QEvent::MouseButtonPress) skip_release_ = false;
    if (label && event->type() == QEvent::MouseButtonRelease) {
        // A click opens the chooser; a double-click's own second release
        // opens no second one.
        if (skip_release_)
            skip_release_ = false;
        else
            choose_folder();
        return true;
    }
    if ((label || box) && event->type() == QEvent::MouseButtonDblClick) {
        if (label)
            skip_release_ = true;
        else
            choose_folder();
        // Kept from the line edit, which would otherwise select the word under the cursor.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void sfdtin34::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Called by closeEvent() and again by the destructor; `closed_` is set before the call, so a close
// that throws is reported once and not tried again.
void sfdtin34::finish() {
    if (closed_) return;
    closed_ = true;
    try {
        t_.close();
    } catch (const std::exception& e) {
        report("destroy", e);
    }
}

// finish() runs before the base class accepts the close, after which the form deletes itself.
void sfdtin34::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    finish();
    QWidget::closeEvent(event);
}

sfdtin34* open_sfdtin34() {
    QPointer<sfdtin34>& open = open_instance();
    if (bring_forward(open)) return open;
    QWidget* parent = parent_after_cleanup();
    sfdtin34* form = nullptr;
    try {
        form = new sfdtin34(parent);
    } catch (const std::exception& e) {
        // A folder the configuration cannot give: told, and back to the login.
        report("load", e);
        // The destructor of a form whose constructor threw does not run, so finish() was not
        // called; a second CarryOver does the closing instead.
        CarryOver back;
        back.close();
        return nullptr;
    }
    open = form;
    show_centred(form);
    return form;
}

void register_sfdtin34() {
    // The opener's returned form is dropped: the open instance is tracked by open_instance().
    core::register_screen(core::screen::sfdtin34, [](const core::ScreenArgs&) { open_sfdtin34(); });
    register_carry_over_rerunner();
}

}  // namespace transfer::ui
