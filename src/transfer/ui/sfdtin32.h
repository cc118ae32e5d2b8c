#pragma once

// The journal-data transfer screen `sfdtin32` ("자료이동"): direction, drive,
// period, kinds and "Compressed" over a transfer::JournalTransfer, with the
// status line and the bar. One instance: opening it again brings the open
// one to the front.

#include <QWidget>

#include "transfer/journal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace core {
class loptiongroup;
}

namespace transfer::ui {

class sfdtin32 : public QWidget {
    Q_OBJECT
public:
    explicit sfdtin32(QWidget* parent = nullptr);
    ~sfdtin32() override;

    JournalTransfer& logic() { return t_; }
    core::loptiongroup* optiongroup1() const { return direction_; }
    core::loptiongroup* optiongroup2() const { return drive_; }
    QLineEdit* text1() const { return text1_; }
    QLineEdit* text2() const { return text2_; }
    QCheckBox* check(int n) const { return checks_[n - 1]; }
    QLabel* label2() const { return status_; }
    QLabel* label4() const { return bar_; }
    QPushButton* command1() const { return run_; }
    QPushButton* command2() const { return close_; }

    // A click or double-click on a date box or label: the chooser on
    // export, the manifest read again on import.
    void period_clicked(bool from_text1);
    void direction_changed(int value);
    void drive_changed(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void apply();
    void init3();
    void run_clicked();
    // Runs an action of the logic; an error is reported as any other.
    void guarded(const char* operation, const std::function<void()>& action);

    JournalTransfer t_;
    QLabel* title_ = nullptr;
    core::loptiongroup* direction_ = nullptr;
    core::loptiongroup* drive_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label5_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QCheckBox* checks_[11] = {};
    QLabel* status_ = nullptr;
    QLabel* bar_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* notice_ = nullptr;
    bool applying_ = false;
    bool busy_ = false;
    bool closed_ = false;
    // The box or label whose double-click's closing release is passed over.
    QObject* skip_release_ = nullptr;
};

// The registry's opener: the open screen raised, else a new one shown.
sfdtin32* open_sfdtin32();

}  // namespace transfer::ui
