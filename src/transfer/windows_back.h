#pragma once

// The windows a transfer screen's load cleanup released, brought back when
// it closes.

namespace transfer {

enum class LoginForm {
    shown,    // a new login form, shown and asking for the update notice
    replaced  // a new one in place of the earlier, not shown: the login goes on
};

// The pop-up, the contacts window and a login form, created anew, the login
// form's notice state carried through `menua`.
void bring_back_windows(LoginForm login);

}  // namespace transfer
