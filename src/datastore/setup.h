#pragma once

// The set-up run of the form sfdtin3 as plain functions: Load, Init with
// the mode, the steps, and Destroy. The form only shows what the run
// reports through a SetupSink; tests drive the run without a window.

#include <functional>
#include <string>

#include "datastore/setup_context.h"

namespace datastore {

// What the run needs of windows that other parts of the program own. The
// shell fills them; an empty hook is passed over.
struct SetupHooks {
    std::function<void()> install_begin_menu;  // Load: the pre-login menu bar
    std::function<void()> create_popup;        // Destroy: lpopup anew
    std::function<void()> create_contacts;     // Destroy: ltmw anew
    // Destroy: a new login form carrying the update-notice state (menua).
    std::function<void(const std::string& notice_state)> create_login;
    std::function<void()> show_login;
    // The error dialog `service` (place, error number, message); when empty,
    // the dialog service shows the same facts.
    std::function<void(const std::string& place, int number, const std::string& message)>
        error_service;
};
SetupHooks& setup_hooks();

// Caption of the error report.
inline constexpr const char* setup_error_caption = "오류가 발견되었습니다.";
// Reports an error of the run through the hook or the dialog service.
void report_setup_error(const std::string& place, int number, const std::string& message);

class SetupRun {
public:
    // A mode other than 0, 1, 2 or 4 is taken as 2, like a missing one.
    SetupRun(int mode, SetupSink& sink);
    ~SetupRun();
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    int mode() const { return ctx_.mode; }
    SetupContext& context() { return ctx_; }

    void load();   // sub-folders, tempx emptied, pending print hand-off dropped
    void init();   // modes 1, 2 and 4 run the steps from here
    void steps();  // Command1
    // Window closing: deleted rows hidden again, the shared windows created
    // anew and the login shown. Runs once. A mode-0 run left before its
    // steps makes the templates of tempx that Load removed; an error there
    // is reported, not raised, since the window closes all the same.
    void destroy();

    bool steps_done() const { return steps_done_; }

private:
    void rebuild_configuration(bool create_missing);
    SetupContext ctx_;
    bool previous_hidden_ = true;
    bool initialised_ = false;
    bool templates_owed_ = false;  // a mode-0 Init ended and its steps have not begun
    bool steps_done_ = false;
    bool destroyed_ = false;
};

// A whole run without a window: Load, Init, the steps (mode 0 runs them as
// if Command1 were pressed) and Destroy. True when no table was found
// damaged; any other error is reported and raised.
bool setup_run(int mode, SetupSink& sink);

}  // namespace datastore
