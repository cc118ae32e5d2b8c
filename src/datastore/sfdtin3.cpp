/*
 * Shows a set-up run in a small window and lets the run drive it. run_setup builds the form and
 * calls start(), which loads and initialises the run; in mode 0 the window then waits in a modal
 * loop for Continue or Exit, in other modes it is closed at once. The run reports back through
 * set_bar, set_text and pause, which work on the window from inside the run's own calls.
 */
#include "datastore/sfdtin3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "platform/qtext.h"

namespace datastore {

namespace {
constexpr int full_bar = 330;
}

// run_ gets this form as its sink while the label and button pointers are still null, so the sink
// functions can be called only after the constructor's body has made the widgets.
sfdtin3::sfdtin3(int mode, QWidget* parent) : QDialog(parent), run_(mode, *this) {
    setWindowTitle(QStringLiteral("Reindex"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(full_bar + 40, 190);
    setProperty("help_topic", 2630);
    Label1 = new QLabel(QStringLiteral("Reindex"), this);
    Label1->setGeometry(20, 10, full_bar, 24);
    QFont title = Label1->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 3);
    Label1->setFont(title);
    Label2 =
        new QLabel(QStringLiteral("It will be made index-files of all database-files again"), this);
    Label2->setGeometry(20, 40, full_bar, 36);
    Label2->setWordWrap(true);
    Label3 = new QLabel(QStringLiteral("Reindexing "), this);
    Label3->setGeometry(20, 82, full_bar, 20);
    Label4 = new QFrame(this);
    Label4->setGeometry(20, 106, 0, 14);
    Label4->setAutoFillBackground(true);
    QPalette bar = Label4->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 160));
    Label4->setPalette(bar);
    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setGeometry(20, 128, full_bar, 4);
    Command1 = new QPushButton(QStringLiteral("Continue"), this);
    Command1->setGeometry(20 + full_bar - 210, 142, 100, 30);
    Command2 = new QPushButton(QStringLiteral("Exit"), this);
    Command2->setGeometry(20 + full_bar - 100, 142, 100, 30);
    connect(Command1, &QPushButton::clicked, this, [this] { command1(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

sfdtin3::~sfdtin3() { run_.destroy(); }

void sfdtin3::set_bar(int width) {
    // The bar may run past the frame (363 after the last numbered step).
    Label4->setFixedWidth(std::max(0, width));
    // Repaints at once, since a step keeps the event loop from running. User input is held back,
    // so no click or key acts in the middle of a step.
    if (isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void sfdtin3::set_text(SetupControl control, const std::string& cp949) {
    const QString text = platform::field_text(cp949);
    switch (control) {
        case SetupControl::caption:
            setWindowTitle(text);
            break;
        case SetupControl::label1:
            Label1->setText(text);
            break;
        case SetupControl::label2:
            Label2->setText(text);
            break;
        case SetupControl::label3:
            Label3->setText(text);
            break;
        case SetupControl::command1:
            Command1->setText(text);
            break;
        case SetupControl::command2:
            Command2->setText(text);
            break;
    }
    if (isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void sfdtin3::pause() {
    if (!isVisible()) return;
    key_pressed_ = false;
    QElapsedTimer clock;
    clock.start();
    // Waits up to one second and ends early on a key. User input is let through here, unlike in
    // the other sink functions, or keyPressEvent would not see the key.
    while (clock.elapsed() < 1000 && !key_pressed_) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void sfdtin3::keyPressEvent(QKeyEvent* event) {
    key_pressed_ = true;
    QDialog::keyPressEvent(event);
}

void sfdtin3::start() {
    run_.load();
    run_.init();
    if (run_.mode() != 0) accept();
}

void sfdtin3::command1() {
    // pause() lets clicks through during the steps, so both buttons are off before the run begins;
    // a second Continue would start the steps inside the running ones.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    try {
        run_.steps();
    } catch (...) {
        // Raised again once the event loop of the window has returned.
        failure_ = std::current_exception();
        reject();
        return;
    }
    accept();
}

void sfdtin3::done(int result) {
    QDialog::done(result);
    // The destructor calls destroy() too, so a form that was closed in the usual way calls it
    // twice.
    run_.destroy();
}

bool run_setup(int mode) {
    sfdtin3 form(mode);
    form.show();
    try {
        form.start();
    } catch (...) {
        form.close();
        throw;
    }
    if (form.mode() == 0) {
        form.exec();
        if (form.failure_) std::rethrow_exception(form.failure_);
    }
    return form.run().context().damaged.empty();
}

}  // namespace datastore
