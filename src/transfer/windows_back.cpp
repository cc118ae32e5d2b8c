/*
 * Calls the application's window hooks in a fixed order, skipping those not set; the notice comes
 * last, once the login form exists.
 */
#include "transfer/windows_back.h"

#include "core/globals.h"
#include "core/windows.h"

namespace transfer {

void bring_back_windows(LoginForm login) {
    const auto& w = core::windows();
    if (w.create_popup) w.create_popup();
    if (w.create_contacts) w.create_contacts();
    const auto& form = login == LoginForm::shown ? w.create_login : w.replace_login;
    if (form) form();
    if (w.set_login_notice) w.set_login_notice(core::g().menua);
}

}  // namespace transfer
