#pragma once

// The login form `loginpicture`, held in `llogin`: the lists of the
// work-path tree and the terms, the new-entry buttons with their panel, and
// OK. The logic lives in login.h and loginentry.h.

#include <QDialog>

#include "shell/login.h"
#include "shell/loginentry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace shell {

// A new login form into core::g().llogin, in place of any earlier one; creating
// it shows it.
void create_login_form();
// The same form made and not shown: the work of a completed login goes on
// (its bar, ldata(6)) until the user asks for the login again.
void replace_login_form();
// llogin.show(): the existing form shown again (a new one when none exists).
void show_login_form();

// The form has no close box; Esc and a close asked by the window system
// leave it as it is, and a window system that minimises it anyway sees it
// come back, so that the login is left only by OK or the pre-login Exit.
// The program itself may still close it (cleanup). Its size is fixed to
// its contents: it grows by the entry panel while that is open and
// shrinks back when it closes.
class loginpicture : public QDialog {
    Q_OBJECT
public:
    explicit loginpicture(QWidget* parent = nullptr);
    ~loginpicture() override;

    // Show: the pre-login bar, the captions, the lists rebuilt from lconfig,
    // loginok; the form becomes visible.
    void show();
    // loginok on the current lists, applied to the window.
    void loginok();
    // OK of the form: completes the login and hides the form.
    void cmdok_click();
    // The handlers of the five lists (InteractiveChange) and of the panel.
    void pick(int level, int index);  // 1 to 4; 5 is the term list
    void new_entry(EntryKind kind);   // Command3 to Command7
    void panel_ok();                  // Command1
    void panel_cancel();              // Command2

    const LoginLists& lists() const { return lists_; }
    const EntryPanel& panel() const { return panel_; }
    bool blinking() const;

    // The comment of Timer1: the update-notice state ("Upseq", "처음접속" in
    // CP949, or what a screen carried over from an earlier form). The
    // answer to this form's request is judged by the state it finds here.
    const std::string& timer_comment() const { return timer1_comment_; }
    void set_timer_comment(std::string state) { timer1_comment_ = std::move(state); }
    // The last step of Init: sets the state from morva.ini and sends the
    // update request without waiting for it.
    void send_update_request();

    QLabel* Llabel1 = nullptr;
    QLabel* Llabel2 = nullptr;
    QLabel* Llabel4 = nullptr;
    QLabel* Llabel5 = nullptr;
    QLabel* Llabel6 = nullptr;
    QComboBox* LCombobox1 = nullptr;
    QComboBox* LCombobox2 = nullptr;
    QComboBox* LCombobox4 = nullptr;
    QComboBox* LCombobox5 = nullptr;
    QComboBox* LCombobox6 = nullptr;
    QPushButton* cmdok = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QLabel* imgphoto = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    // The entry panel.
    QWidget* panel_frame = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QSpinBox* Spinner1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // Esc: the form stays.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply(const LoginContext& context);
    void refill_combos();
    void set_captions();
    void show_panel(bool shown);
    void panel_to_widgets();
    void set_enabled_all(bool enabled);
    void blink();
    QString typed_name() const;
    static bool tables_open();

    LoginLists lists_;
    EntryPanel panel_;
    std::string refused_;  // the folder name the last loginok refused
    bool updating_ = false;
    bool blink_green_ = false;
    std::string timer1_comment_;
};

}  // namespace shell
