#pragma once

// The main toolbar `toolbar1`, held as `oapp.olnatool`: the working date,
// the six launch buttons of morva.ini, the work-path and company boxes, and
// the calculator, phone, supplier-finder, browse, hide, help and home-page
// controls. The launch settings and the support dialling are plain functions
// below, apart from the bar.
//
// A control whose screen is not registered yet (core/screens.h) is shown
// disabled; a launch button with a program configured is enabled all the
// same, since its program does not need the screen.

#include <QDateEdit>
#include <QToolBar>
#include <array>
#include <functional>
#include <string>

class QLabel;
class QMainWindow;
class QToolButton;

namespace core {
class ltextbox;
}

namespace shell {

using core::ltextbox;

// ---- Launch settings (section OfficeFile of morva.ini) -------------------

// The keys of launch button n (1 to 6), CP949 as stored; empty when missing.
struct LaunchSettings {
    std::string picture;  // FileNPicture
    std::string comment;  // FileNComment
    std::string execute;  // FileNExecute
    std::string open;     // FileNOpen
};
LaunchSettings launch_settings(int n);
// The label text of button n: its Comment key, else the built-in one
// ("식단표" .. "기초자료"). CP949.
std::string launch_label(int n);

// Starts the program of button n without waiting: the program itself, never
// a command line through a shell, with FileNOpen as its one argument when
// that is set (a blank in either stays inside it). False when the button has
// no program or it cannot be started.
bool start_launch_program(int n);

// ---- Support dialling ------------------------------------------------------

struct SupportLine {
    int port = 4;              // "z@다이알모뎀", byte 1
    int wait_seconds = 5;      // "z@톤지연시간", byte 1
    std::string local_number;  // the support line's numbers and area
    std::string full_number;   // (datastore/setup_support.h)
    std::string area;          // CP949
};
// The settings from lconfig (opened when it is not open), the defaults
// where a record is missing.
SupportLine support_line();

// ---- The working date's control --------------------------------------------

// `Olecontrol1`: a date field with a calendar. Its Comment is the working
// date "yyyy.mm.dd", rewritten by Change from the control's year, month and
// day whenever they change.
class DateControl : public QDateEdit {
    Q_OBJECT
public:
    explicit DateControl(QWidget* parent = nullptr);
    const std::string& Comment() const { return comment_; }
    void Change();
    int year() const;
    int month() const;
    int day() const;
    // Each sets one part; a part that would make no valid date (2003.02.31)
    // is refused and the control keeps its date.
    bool set_year(int y);
    bool set_month(int m);
    bool set_day(int d);
    // The way every caller moves the working date: day 1 first, then year,
    // month and day, then Change; so the control never passes an invalid
    // date. False when the target is no date (the control then stays on
    // the first of a month reached on the way, as the steps leave it).
    bool move_to(int y, int m, int d);

private:
    // The date when it is one the control accepts; false, the date kept,
    // otherwise.
    bool set_valid(const QDate& d);

    std::string comment_;
};

// ---- The bar ----------------------------------------------------------------

class toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit toolbar1(QWidget* parent = nullptr);
    ~toolbar1() override;

    // Pictures and label texts of the launch buttons from morva.ini, and the
    // enabled state of every control from the screen registry and the
    // settings. Also what the configuration screen calls after it has
    // changed a launch entry, so the tooltip shows the new text at once.
    void Init();
    void refresh();
    // Launch button n (1 to 6) again from morva.ini: its picture, label text
    // and tooltip, and its enabled state. What the configuration screen's
    // change of entry n runs, so the button shows it at once.
    void reload_launch_button(int n);
    // ldata(2) .. ldata(4) into the work-path boxes, dctname1 into the
    // company box.
    void fill_boxes();

    // The handlers, also called by other screens.
    void launch_click(int n);        // Command1 .. Command6
    void launch_right_click(int n);  // the configuration screen
    void builtin_action(int n);
    void calculator_click();   // Command12
    void path_box_click();     // ltextbox5 .. ltextbox7
    void phone_click();        // Command7
    void phone_right_click();  // support dialling
    void finder_click();       // Command8 and ltextbox8
    void browse_click();       // Command9
    void hide_click();         // Command10
    void help_click();         // Command11
    void homepage_click();     // Label3

    // The phone button's Comment: "hide" or "show", the contacts window's state.
    const std::string& phone_comment() const { return phone_comment_; }
    // The launch button n's Comment (its label text, CP949).
    std::string launch_comment(int n) const;
    QToolButton* launch_button(int n) const;

    DateControl* Olecontrol1 = nullptr;
    QToolButton* Command1 = nullptr;
    QToolButton* Command2 = nullptr;
    QToolButton* Command3 = nullptr;
    QToolButton* Command4 = nullptr;
    QToolButton* Command5 = nullptr;
    QToolButton* Command6 = nullptr;
    ltextbox* ltextbox5 = nullptr;
    ltextbox* ltextbox6 = nullptr;
    ltextbox* ltextbox7 = nullptr;
    QToolButton* Command7 = nullptr;
    ltextbox* ltextbox8 = nullptr;
    QToolButton* Command8 = nullptr;
    QToolButton* Command9 = nullptr;
    QToolButton* Command10 = nullptr;
    QToolButton* Command11 = nullptr;
    QToolButton* Command12 = nullptr;
    QLabel* Label3 = nullptr;

    // What the browse button runs before it opens the browser: the
    // application object's cleanup (false: a form refused to close, and
    // nothing is opened). Tests install their own.
    std::function<bool()> cleanup;

    // Shows or hides the contacts window and keeps the phone button's
    // Comment in step.
    void set_contacts_shown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void launch_picture(int n, const LaunchSettings& s);
    void launch_state(int n, const LaunchSettings& s);

    std::array<std::string, 6> comments_;
    std::string phone_comment_ = "hide";
};

// The application's toolbar, null until it is installed.
toolbar1* olnatool();
// Creates the toolbar docked at the top of `window` (the main window),
// makes it the working date's holder for every screen, and returns it. A
// toolbar installed before is released first.
toolbar1* install_toolbar(QMainWindow* window);
// Releases the toolbar; the working date goes back to the start day.
void release_toolbar();
// The main menu's toggle: shows a hidden toolbar, hides a shown one.
void toggle_toolbar();
// Moves the working date on the toolbar (the launcher's weekday headers,
// the HACCP form): false when there is no toolbar or no such date.
bool move_working_date(int year, int month, int day);
// The login and the work-path switches: the boxes rewritten from ldata.
void fill_toolbar_boxes();
// Launch entry n of morva.ini changed: the toolbar's button n follows at
// once (nothing without a toolbar).
void reload_launch_button(int n);

// The home page's address: "http://" + the maker's web host; empty when no
// host is configured.
std::string home_page_address();

}  // namespace shell
