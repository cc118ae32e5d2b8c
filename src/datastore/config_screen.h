#pragma once

// The configuration screen `lconfig` as plain logic: which item and entry is
// shown, what each of its controls shows, and what leaving a box or pressing
// a button stores into `lconfig` or morva.ini. The form (ui/lconfig.*) only
// lays this out and passes the user's actions in.
//
// Items, with the records they edit:
//  1 approval captions  "l@" + item text + document digit: four 6-byte slots
//  2 report titles      "l@" + title name: 40 bytes, model + modelid
//  3 ordering           signatories, account titles, subject line, survey
//                       markets, execution-resolution block, pre-order days
//  4 launch programs    morva.ini OfficeFile FileN{Picture,Comment,Execute,Open}
//  5 common folders     "p@"/"p " + kind: the active folder moves by choice
//  6 dial modem         "z@다이알모뎀" in either language: port, area code, dial prefix
//  7 dedicated printer  morva.ini PrivatePrinter Printer
//
// Every text comes from ldefine, screen "options", in the running language
// (core::g().clanguage), and the texts of the lists are the device names the
// records are stored under. Texts here are CP949 bytes. Messages and the file
// and printer dialogs go through the dialog service.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datastore {

// Registers the configuration screen's opener (core::screen::lconfig).
void register_lconfig_screen();

// A 6-byte slot of a comma-separated field: the value cut by the one cut rule
// (never half a double-byte character) and blank-padded to 6 bytes, put at
// byte `at` (from 0) of the field, whose other bytes stay. The field is taken
// padded to 20 bytes.
std::string put_slot(std::string_view field, std::size_t at, std::string_view value);

// A text of up to 40 bytes kept in two 20-byte fields, split at byte 20 as
// bytes: a double-byte character across byte 20 leaves its lead byte at the
// end of the first field and its trail byte at the start of the second, and
// the two fields joined give the text back byte for byte.
struct SplitText {
    std::string model, modelid;
};
SplitText split_40(std::string_view text);

// The pre-order days as stored: the absolute value of the number typed (read
// like VAL, so a text that is no number gives 0), rounded to a whole number
// and kept to one digit (above 9 stays 9).
std::string preorder_digit(std::string_view typed);

// Whether a typed common-folder name may become a folder in every common
// path: a single plain name (no separator, no "..", no drive, not absolute).
// A blank name (no common folder) is allowed.
bool common_folder_name_ok(std::string_view typed);

// What the form shows.
struct ConfigLabel {
    bool shown = false;
    std::string text;
};
struct ConfigBox {
    bool shown = false;
    bool wide = false;       // over the label's place too (titles, folders)
    bool read_only = false;  // an instruction, which stores nothing
    std::string text;
};
struct ConfigButton {
    bool shown = false;
    // Buttons 1 and 2 of the launch programs show a picture (stored path,
    // empty: none) and no caption; the others show "...".
    bool picture_button = false;
    std::string picture;
    std::string tooltip;
};
struct ConfigList {
    bool shown = false;
    std::vector<std::string> entries;
    int current = 0;  // from 1; 0 when no entry is shown
};

struct ConfigView {
    std::string caption;
    std::string heading_item, heading_value;  // Llabel6, Llabel7
    ConfigList items, subs, thirds;           // Lcombobox1 .. Lcombobox3
    std::array<ConfigLabel, 5> labels;        // Llabel1 .. Llabel5
    std::array<ConfigBox, 5> boxes;           // Ltextbox1 .. Ltextbox5
    std::array<ConfigButton, 5> buttons;      // Lcommandbutton1 .. 5 (3 never shown)
};

class ConfigScreen {
public:
    // Load and Init: opens `lconfig` and `ldefine` when they are not open,
    // fills the item list and shows item 1. May raise xbase::Error.
    ConfigScreen();

    const ConfigView& view() const { return view_; }
    // The form state `id`: 0 idle, 1 a box changed and not yet left, 2 an
    // outside action started (test launch, printer dialog).
    int id() const { return id_; }
    int item() const { return view_.items.current; }
    int sub() const { return view_.subs.current; }

    // The lists (entries from 1).
    void choose_item(int item);
    void choose_sub(int entry);
    void choose_third(int entry);

    // Text box n (1 to 5) was changed by the user.
    void changed(int box);
    // Text box n is left holding `text`; stored when it was changed.
    void leave(int box, std::string_view text);
    // Button n (1 to 5). For the test launch (item 4, button 1) the form
    // then runs the click of toolbar launch button launch_entry().
    void press(int button);
    // The launch entry (1 to 6) shown; 0 outside item 4.
    int launch_entry() const;

    // The screen lost the focus: true when it closes itself (id 0).
    bool focus_lost() const { return id_ == 0; }
    // The screen got the focus back: the outside action is over.
    void focus_gained();

private:
    void show_sub();
    void show_third();
    void layout_item();
    void read_launch();
    void warn_same_folder(bool from_list);
    std::string opt(std::string_view keyword, std::string_view english,
                    std::string_view korean) const;
    std::string sub_text() const;
    std::string third_text() const;

    ConfigView view_;
    int id_ = 0;
    std::string language_;
    std::uint32_t recno_ = 0;                 // the record the boxes write into; 0: none
    std::vector<std::string> third_codes_;    // pre-order days: the node codes
    std::vector<std::string> third_folders_;  // common folders: the node folders
};

}  // namespace datastore
