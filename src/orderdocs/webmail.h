#pragma once

// The order e-mail composer's logic: one supplier's order lines of the order
// print screen's period written as the order e-mail data file into
// webmail\sending, the boxes of the composer filled and stored per supplier
// in morva.ini (section WebMail, keys code + "To", "Subject", "Body",
// "File"), the viewer program (key "FileView") started on the data file, and
// the mail link to the supplier, or its web page, handed to the desktop.
// The form (orderdocs/ui/webmail.h) shows these values and calls these steps.
//
// What the order print screen hands over, read when needed: pdata(1, 6) the
// period text, tdata(4) 1 when prices are sent, tdata(5) 1 for every
// supplier's lines, the current row of `huncstmr1` (the supplier), the order
// lines `ctdfood1` and the foodstuff master `sfdbf5`; ldata(1) is the
// institution. Texts are CP949 bytes.
//
// The data file, INI-shaped, CP949, CR LF lines, rewritten whole:
//   [WebMailData]
//   Title=Morva95발주내역;
//   From/To=<institution>;<ctname1, 20 bytes>;
//   Term=<period text>;
//   Line<n>=yyyy;mm;dd;foodstuffs;std1;std2;unit;<order 12.3>;<price 15.2 or empty>;<branch2>;
//   Lines=<count in 5>;
// Order lines of quantity 0 are neither written nor counted.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orderdocs {

namespace fs = std::filesystem;

// The e-mail data kind of the order print screen's document box.
inline constexpr std::size_t webmail_data = 12;

// webmail\recieved and webmail\sending (so spelled) made when missing.
void make_webmail_folders();
// The host folder webmail\sending.
fs::path sending_folder();

// The supplier of the composer: the current row of huncstmr1, as stored.
struct MailSupplier {
    std::string code;  // ctcode4, 7 bytes
    std::string name;  // ctname1, 20 bytes
};
MailSupplier current_supplier();

// The data file's text for the supplier: every supplier's lines when `all`,
// else the lines whose ctcode4 is the supplier's; prices when `prices`.
// `term` is the period text, `institution` ldata(1).
std::string webmail_text(const MailSupplier& supplier, std::string_view institution,
                         std::string_view term, bool prices, bool all);

// writetext: the data file of the current supplier written into
// webmail\sending\<file_name> from the hand-off values, beside and renamed
// over, and its host path. A file name that would leave the folder raises
// xbase::Error (invalid_argument); a failed write raises file_io.
fs::path writetext(std::string_view file_name);

// The default lines of the body, joined by "^".
std::string default_body();
// The default file name: 8 bytes of the institution and 8 of the supplier's
// name, each trimmed, joined, ".txt", without blanks.
std::string default_file_name(std::string_view institution, std::string_view supplier_name);

// The boxes of the composer and their state. The box texts are CP949 as the
// boxes show them (line breaks of the body as "\n").
class WebMail {
public:
    // `base_folder` (stored form) holds ctmail and ctweb.
    explicit WebMail(std::string base_folder);

    // Opening: the folders made. Raises when a contact table is missing.
    void open();
    // The focus handler: the boxes filled for the current supplier and the
    // missing entries stored; the change marks cleared.
    void fill();

    // Typing into a box.
    void edit_to(std::string text);
    void edit_subject(std::string text);
    void edit_body(std::string text);
    // Entering the file box: its trimmed name is remembered.
    void enter_file();
    void edit_file(std::string text) { file = std::move(text); }

    // Leaving a box: a changed text stored (the body with its line breaks
    // as "^", which the box then shows). Leaving without a change stores
    // nothing.
    void leave_to();
    void leave_subject();
    void leave_body();
    // The file box: a new name is stored without blanks and the data file of
    // the old name renamed to it. A name that is no plain name inside
    // webmail\sending, or the name of a file there, is refused with a
    // message; the box then shows the old name and nothing moves. Whether a
    // new name was taken.
    bool leave_file();

    // The viewer button. What happened.
    enum class Viewed { started, default_stored, not_started };
    Viewed view();
    // The right click on it, and a viewer that cannot start: the program
    // dialog; a chosen program is stored as FileView. Whether one was.
    static bool choose_viewer();

    // The mail button: the data file written, then the mail link (an address
    // with "@"), or the web page, handed to the desktop; an address that is
    // refused, or none, opens nothing and says so. The composer closes
    // after it either way.
    void mail();

    // The closing: tdata(4) and tdata(5) emptied.
    static void close();

    std::string code;  // the supplier's, as filled
    std::string to, subject, body, file;

private:
    std::string look_up_address() const;
    std::string base_folder_;
    bool to_changed_ = false, subject_changed_ = false, body_changed_ = false;
    std::string entered_file_;
};

// The message title of the composer.
inline constexpr const char* webmail_title = "morva95";

}  // namespace orderdocs
