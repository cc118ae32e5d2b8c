#pragma once

// The logic of the login form: the lists filled from the work-path tree and
// the account terms in `lconfig`, the picks that move the "g@" and "e@"
// marks, `loginok` that turns the selection into ldata and ldir, and what
// OK leads to. The form holds the widgets and calls these functions.
// Texts are CP949 bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/maker.h"

namespace shell {

using core::maker_mail;
using core::maker_phone;
using core::maker_web;

struct LoginEntry {
    std::string name;         // as stored, 20 bytes; 20 blanks for the blank entry
    std::string code;         // work-path code of a node (5 bytes); empty otherwise
    std::uint32_t recno = 0;  // 0 for the blank entry
};

struct LoginList {
    std::vector<LoginEntry> entries;
    int selected = -1;  // -1: nothing shown
    // The shown text: the selected entry's name, or empty.
    std::string text() const;
    // Index of the entry standing for that record; -1 when none.
    int index_of(std::uint32_t recno) const;
};

// The five lists: institution, dining hall, serving line, meal time (levels
// 1 to 4 of the tree) and account term.
struct LoginLists {
    LoginList institution, hall, line, meal, term;
    LoginList& level(int n);
};

// What loginok gives the form besides the globals.
struct LoginContext {
    std::string caption;  // main window caption
    bool blink = false;   // the new-user button blinks (sample institution)
    // A folder or table name from the configuration that was refused; the
    // work folder ldir(2) is then left empty and OK refuses.
    std::string refused;
};

// The sample institution's name (screen "lconfig", "talvikcomputer").
std::string sample_institution();

// Show, after its menu bar and captions: both lconfig.dbf and lconfig.cdx
// must exist in the program folder (false: nothing happens). Opens the
// tables, ensures a selected node, sets ldata(7), fills the lists, runs
// loginok and empties the login-complete marker ldata(6).
bool login_show(LoginLists& lists, LoginContext& context);

// Fills the lists below `level` (0: all five) from the tree and ldata(7).
void fill_lists(LoginLists& lists, int from_level = 0);

// loginok: ldata(1) to ldata(5) from the lists, ldir(1), ldir(2), ldir(3),
// ldir(5), the work folder created; ldata(7) is read, not changed.
LoginContext loginok(const LoginLists& lists);

// A pick in the list of level 1 to 4 (index into its entries), or in the
// term list; moves the mark and runs loginok.
LoginContext pick_level(LoginLists& lists, int level, int index);
LoginContext pick_term(LoginLists& lists, int index);

// OK of the form: the login-complete marker set; then what hiding the form
// leads to.
enum class LoginNext {
    refused,    // the work folder could not be formed: nothing done
    setup,      // the work folder has no sfdbf1.dbf: set-up mode 4
    main_menu,  // olist is open; install the main bar
};
LoginNext login_complete();

// The "refused folder" message (UTF-8) for the dialog service.
std::string refused_folder_text(const std::string& name);

}  // namespace shell
