#pragma once

// The set-up form: a small window that shows the run's title, explanation,
// status line and progress bar, with Continue and Exit. The work is done by
// SetupRun; the form only shows what it reports.

#include <QDialog>
#include <exception>

#include "datastore/setup.h"

class QLabel;
class QFrame;
class QPushButton;

namespace datastore {

class sfdtin3 : public QDialog, public SetupSink {
    Q_OBJECT
public:
    explicit sfdtin3(int mode = 2, QWidget* parent = nullptr);
    ~sfdtin3() override;

    int mode() const { return run_.mode(); }
    SetupRun& run() { return run_; }

    void set_bar(int width) override;
    void set_text(SetupControl control, const std::string& cp949) override;
    void pause() override;

    // Load and Init; modes 1, 2 and 4 run the steps and close the window.
    void start();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Label4 = nullptr;  // the progress bar
    QFrame* Line1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend bool run_setup(int mode);
    void command1();
    SetupRun run_;
    std::exception_ptr failure_;
    bool key_pressed_ = false;
};

// The entry the start-up and the menus call: the form opened with a mode
// (2 when none is given), run, and closed. True when no table was found
// damaged; other errors are reported by the form and raised again.
bool run_setup(int mode = 2);

}  // namespace datastore
