#pragma once

// The entry panel of the login form: new institutions, account terms,
// dining halls, serving lines and meal times, with their folders, the
// meal-time nodes of a path that serves several meals, the nutrition
// standard of a new institution and the common-path records. Texts are
// CP949 bytes.

#include <string>

#include "shell/login.h"

namespace shell {

// Named after the form's buttons Command3 to Command7.
enum class EntryKind { institution = 3, term = 4, hall = 5, line = 6, meal = 7 };

struct EntryPanel {
    bool open = false;
    EntryKind kind = EntryKind::institution;
    std::string heading;                        // Label1
    std::string name = std::string(20, ' ');    // Text1, up to 20 bytes
    std::string folder = std::string(20, ' ');  // Text2, up to 20 bytes
    int meals = 1;                              // Spinner1, 1 to 9; never reset
    int user_type = 1;                          // Combo1, 1 to 7
};

// The user types of a new institution with their nutrition standard code.
inline constexpr int user_type_count = 7;
std::string user_type_text(int n);      // localised (screen "login", "combo1-n")
const char* user_type_standard(int n);  // "el22" ... "ot22"
// The meal time of digit 1 to 9 (screen "login", "mealtimen").
std::string meal_time_name(int digit);

// Texts of the panel (localised).
std::string entry_heading(EntryKind kind);
std::string meals_label();  // Label4
// The input mask of the name box for the kind in the current language
// (Qt mask syntax); empty for none.
std::string name_mask(EntryKind kind);

// A new button: opens the panel for the kind. The new-institution panel
// keeps the last texts and starts on the first user type; the others open
// empty.
void open_panel(EntryPanel& panel, EntryKind kind);
// The name changed: proposes the folder and, for a new institution, the user
// type and the meals per day.
void name_changed(EntryPanel& panel);
// Cancel: the panel closes, nothing stored.
void cancel_panel(EntryPanel& panel);

// Panel OK. Stores the entry (or takes the existing one of the same name),
// closes the panel and selects the entry through the lists, which runs
// loginok. False when the panel stays open: a blank or refused folder, the
// confirmation cancelled, a folder another entry of the level uses, or a
// full level; the reason, when there is one, was told through the dialog
// service.
bool panel_ok(EntryPanel& panel, LoginLists& lists, LoginContext& context);

}  // namespace shell
