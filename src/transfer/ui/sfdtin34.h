#pragma once

// The carry-over screen `sfdtin34` ("자료이동", "전기자료 이월"): the old
// folder, its chooser, "진행" and "종료" over a transfer::CarryOver, with the
// bar. One instance: opening it again brings the open one to the front.

#include <QWidget>

#include "transfer/carryover.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace transfer::ui {

class sfdtin34 : public QWidget {
    Q_OBJECT
public:
    explicit sfdtin34(QWidget* parent = nullptr);
    ~sfdtin34() override;

    CarryOver& logic() { return t_; }
    QLabel* label1() const { return label1_; }
    QLabel* label2() const { return label2_; }
    QLineEdit* text1() const { return text1_; }
    QLabel* bar() const { return bar_; }
    QPushButton* command1() const { return run_; }
    QPushButton* command2() const { return close_; }

    void choose_folder();
    void run_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void apply();
    void finish();

    CarryOver t_;
    QLabel* title_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLabel* bar_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* close_ = nullptr;
    bool busy_ = false;
    bool closed_ = false;
    bool skip_release_ = false;
};

// The registry's opener: the open screen raised, else a new one shown.
sfdtin34* open_sfdtin34();

// The screen's opener and the journal's re-runner of its carry-over.
void register_sfdtin34();

}  // namespace transfer::ui
