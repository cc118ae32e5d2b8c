/*
 * Keeps the address, subject, body and file name of the order e-mail for one supplier, writes the
 * order lines to a text file and hands over to a viewer, a mail program or a web page. `fill`
 * loads the texts from the settings stored per supplier and creates defaults where these are
 * blank; typing changes them in memory, and leaving a box stores them. Viewing and mailing both
 * write the file anew from the open tables and the hand-over cells in `core::g()`.
 */
#include "orderdocs/webmail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "core/globals.h"
#include "core/links.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// A hand-off flag: 1 or a text of a number not 0.
bool flag(const core::Value& v) {
    // The cell may hold a number, a bool or a text. A blank text, or one that does not begin with
    // a number, counts as false, so an emptied cell means no.
    if (std::holds_alternative<double>(v)) return std::get<double>(v) != 0;
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v);
    const std::string text(xbase::trim(std::get<std::string>(v)));
    return !text.empty() && std::atof(text.c_str()) != 0;
}

std::string number(double value, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    return buf;
}

std::string without_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// A body must fit on one line of the settings file, so a line end becomes `^`, and CR LF counts as
// one: `A\r\n\r\nB` gives `A^^B`. Working byte by byte is possible because neither the line ends
// nor `^` occur as the second byte of a code page 949 character.
std::string carets(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += text[i] == '\r' || text[i] == '\n' ? '^' : text[i];
    }
    return out;
}

std::string line_breaks(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '^' ? '\n' : c;
    return out;
}

// The remark of each foodstuff, looked up on the master's key tag; the
// master's order and row are put back.
class Remarks {
public:
    // The master table may not be open; the remarks then come out as blanks. Otherwise its order
    // and row are noted here, because the seeks change both.
    Remarks() : m_(xbase::WorkAreas::global().find("sfdbf5")) {
        if (!m_) return;
        saved_order_ = m_->order();
        saved_rec_ = m_->recno();
        if (!xbase::ascii_iequals(saved_order_, "sfdbf5")) m_->set_order("sfdbf5");
    }
    ~Remarks() {
        if (!m_) return;
        try {
            if (!xbase::ascii_iequals(m_->order(), saved_order_)) m_->set_order(saved_order_);
            m_->go(saved_rec_);
        } catch (...) {
        }
    }
    Remarks(const Remarks&) = delete;
    Remarks& operator=(const Remarks&) = delete;
    // Each foodstuff is sought once: a month repeats the same few often.
    const std::string& of(const std::string& key) {
        // A miss is kept as ten blanks too, so it is not sought again. The returned reference
        // stays valid, as later entries do not move the strings of an `unordered_map`.
        auto [at, added] = known_.try_emplace(key);
        if (added)
            at->second = m_ && m_->seek(key) ? xbase::pad_bytes(m_->str("branch2"), 10)
                                             : std::string(10, ' ');
        return at->second;
    }

private:
    Table* m_;
    std::unordered_map<std::string, std::string> known_;
    std::string saved_order_;
    std::uint32_t saved_rec_ = 0;
};

// Writes beside, syncs and renames over: the file is there whole or not at all.
void write_replacing(const fs::path& to, const std::string& bytes) {
    // The temporary file lies in the same folder, because a rename replaces a file in one step
    // only within one file system. The sync has to come before it, or a power failure could leave
    // the new name on an incomplete file.
    const fs::path tmp = to.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw xbase::Error(xbase::errc::file_io, "cannot write " + to.string());
    const bool written =
        xbase::io::pwrite_all(fd, bytes.data(), bytes.size(), 0) == 0 && xbase::io::sync(fd) == 0;
    ::close(fd);
    if (!written || xbase::io::rename(tmp.c_str(), to.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw xbase::Error(xbase::errc::file_io, "cannot write " + to.string());
    }
}

void say(const std::string& utf8) {
    platform::message_box(utf8, webmail_title, platform::Buttons::ok, platform::Icon::exclamation);
}

// The first row of the supplier in a contact table, the one marked "@"
// before it; its field without the blanks that fill it out.
std::string contact_of(const fs::path& folder, const char* table, const char* tag,
                       const char* field, const std::string& code) {
    const fs::path file = platform::join_checked(folder, std::string(table) + ".dbf");
    auto c = Table::open(file);
    c->set_order(tag);
    std::string first;
    // `seek` lands on the first row of the code and the tag keeps its rows together, so the walk
    // ends at the first other code. `code` must have the field's full width, or the comparison
    // fails on the trailing blanks.
    for (bool hit = c->seek(code); hit && !c->eof() && c->str("ctcode4") == code; c->skip(1)) {
        if (c->deleted()) continue;
        const std::string value(xbase::trim(c->str(field)));
        // A row marked `@` wins at once, even with a blank field; the first value that is not
        // blank is only the fallback.
        if (c->str("id") == "@") return value;
        if (first.empty()) first = value;
    }
    return first;
}

}  // namespace

void make_webmail_folders() {
    for (const char* f : {"webmail\\recieved", "webmail\\sending"})
        fs::create_directories(platform::host_path(f));
}

fs::path sending_folder() { return platform::host_path("webmail\\sending"); }

MailSupplier current_supplier() {
    MailSupplier s{std::string(7, ' '), std::string(20, ' ')};
    Table* l = xbase::WorkAreas::global().find("huncstmr1");
    if (!l || l->eof()) return s;
    s.code = xbase::pad_bytes(l->str("ctcode4"), 7);
    s.name = xbase::pad_bytes(l->str("ctname1"), 20);
    return s;
}

std::string webmail_text(const MailSupplier& supplier, std::string_view institution,
                         std::string_view term, bool prices, bool all) {
    std::string out;
    out.reserve(4096);
    auto line = [&](const std::string& l) { out += l + "\r\n"; };
    line("[WebMailData]");
    line(K("Title=Morva95발주내역") + ";");
    line("From/To=" + std::string(institution) + ";" + supplier.name + ";");
    line("Term=" + std::string(term) + ";");
    Table& lines = t("ctdfood1");
    const std::string saved = lines.order();
    // The lines follow this tag. The former order is set again at the end, but the table is left
    // on its first row, not on the one it had.
    if (!xbase::ascii_iequals(saved, "ctdf1y")) lines.set_order("ctdf1y");
    int count = 0;
    {
        Remarks remarks;
        const int f_code = lines.field_index("ctcode4"), f_order = lines.field_index("order");
        const int f_price = lines.field_index("price");
        const char* key_fields[] = {"yyyy", "mm", "dd", "foodstuffs", "std1", "std2", "unit"};
        int f_keys[7];
        for (int i = 0; i < 7; ++i) f_keys[i] = lines.field_index(key_fields[i]);
        std::string key;
        for (lines.go_top(); !lines.eof(); lines.skip(1)) {
            if (!all && lines.str(f_code) != supplier.code) continue;
            const double quantity = lines.num(f_order);
            // Tested before counting, so the line numbers run without gaps and `count` is the
            // number of lines written.
            if (quantity == 0) continue;
            out += "Line";
            out += std::to_string(++count);
            out += '=';
            key.clear();
            for (int i = 0; i < 7; ++i) {
                const std::string field = lines.str(f_keys[i]);
                out += field;
                out += ';';
                // The first three fields are the date; the other four, joined at full width, form
                // the key of the foodstuff master.
                if (i >= 3) key += field;
            }
            out += number(quantity, 12, 3);
            out += ';';
            // Without prices the field stays empty between its semicolons, so each line has the
            // same number of fields.
            if (prices) out += number(lines.num(f_price), 15, 2);
            out += ';';
            out += remarks.of(key);
            out += ";\r\n";
        }
    }
    char lines_text[32];
    // The count is known only after the walk, so it stands at the end: 12 lines give `Lines=
    // 12;`.
    std::snprintf(lines_text, sizeof lines_text, "%5d", count);
    line(std::string("Lines=") + lines_text + ";");
    if (!xbase::ascii_iequals(lines.order(), saved)) lines.set_order(saved);
    lines.go_top();
    return out;
}

// Cell 4 decides whether prices go in and cell 5 whether all suppliers do. `WebMail::close`
// empties both, so the file has to be written before that.
fs::path writetext(std::string_view file_name) {
    auto& g = core::g();
    make_webmail_folders();
    const fs::path file = platform::join_checked(sending_folder(), file_name);
    write_replacing(file, webmail_text(current_supplier(), g.ldata(1), core::text_of(g.pdata(1, 6)),
                                       flag(g.tdata(4)), flag(g.tdata(5))));
    return file;
}

std::string default_body() {
    const char* lines[] = {"안녕하십니까?",
                           "첨부 파일과 같이 발주내역을 보냅니다.",
                           "(첨부된 TXT파일은 메모장,워드등으로 볼수있으며,",
                           "excel,anyone등에서 data를 받아들일수 있습니다.)",
                           "첨부파일을 마우스 오른쪽버튼을 클릭하여",
                           "경로 webmail\\recieved 에 저장 바랍니다."};
    std::string out;
    for (const char* l : lines) out += (out.empty() ? "" : "^") + K(l);
    return out;
}

// Cuts each name to 8 bytes and drops the blanks: `ABCDEFGHIJ` and `KL MN` give
// `ABCDEFGHKLMN.txt`.
std::string default_file_name(std::string_view institution, std::string_view supplier_name) {
    // Cut without splitting a double-byte character: half a character is no
    // name a folder can hold.
    const std::string a(xbase::trim(xbase::cut_bytes(institution, 8)));
    const std::string b(xbase::trim(xbase::cut_bytes(supplier_name, 8)));
    // A name such as "A/S센터" must still give a plain file name: the bytes
    // a path would read as a separator or a drive go as the blanks do (none
    // of them is a trail byte of a double-byte character).
    std::string name;
    for (char c : without_blanks(a + b))
        if (c != '\\' && c != '/' && c != ':') name += c;
    return name + ".txt";
}

WebMail::WebMail(std::string base_folder) : base_folder_(std::move(base_folder)) {}

// The tables are opened here only to learn that they can be; what is returned is dropped. A
// missing table thus raises when the composer opens, not at a later look-up.
void WebMail::open() {
    make_webmail_folders();
    const fs::path folder = platform::host_path(base_folder_);
    for (const char* table : {"ctmail", "ctweb"})
        Table::open(platform::join_checked(folder, std::string(table) + ".dbf"));
}

// The mail table comes first and the web table is the fallback, so the result may be a web
// address; `mail` tells the two apart by the `@`.
std::string WebMail::look_up_address() const {
    const fs::path folder = platform::host_path(base_folder_);
    const std::string key = xbase::pad_bytes(code, 7);
    std::string found = contact_of(folder, "ctmail", "ctm1", "ctmail", key);
    if (found.empty()) found = contact_of(folder, "ctweb", "ctw1", "ctweb", key);
    return found;
}

// Replaces the texts, so typing that has not been stored yet is lost here. `code` is set first
// because each read and write of the settings goes by it.
void WebMail::fill() {
    auto& g = core::g();
    const MailSupplier s = current_supplier();
    code = std::string(xbase::rtrim(s.code));
    std::string stored = datastore::morva_ini_get_company(code, "To");
    if (xbase::trim(stored).empty()) {
        stored = look_up_address();
        datastore::morva_ini_set_company(code, "To", stored);
    }
    to = std::string(xbase::trim(stored));

    subject = std::string(xbase::trim(g.ldata(1))) + K(" 발주 ") + core::text_of(g.pdata(1, 6)) +
              K(" 내역 입니다.");
    // The subject is made anew from the current term and overwrites the stored one, so an edited
    // subject lasts only until the next fill.
    datastore::morva_ini_set_company(code, "Subject", subject);

    stored = datastore::morva_ini_get_company(code, "Body");
    if (xbase::trim(stored).empty()) {
        stored = default_body();
        datastore::morva_ini_set_company(code, "Body", stored);
    }
    if (!xbase::trim(stored).empty()) body = line_breaks(xbase::trim(stored));

    stored = datastore::morva_ini_get_company(code, "File");
    if (xbase::trim(stored).empty()) {
        stored = default_file_name(g.ldata(1), s.name);
        datastore::morva_ini_set_company(code, "File", stored);
    }
    file = std::string(xbase::trim(stored));
    to_changed_ = subject_changed_ = body_changed_ = false;
}

void WebMail::edit_to(std::string text) {
    to = std::move(text);
    to_changed_ = true;
}
void WebMail::edit_subject(std::string text) {
    subject = std::move(text);
    subject_changed_ = true;
}
void WebMail::edit_body(std::string text) {
    body = std::move(text);
    body_changed_ = true;
}
void WebMail::enter_file() { entered_file_ = std::string(xbase::trim(file)); }

void WebMail::leave_to() {
    if (!to_changed_) return;
    to_changed_ = false;
    datastore::morva_ini_set_company(code, "To", to);
}

void WebMail::leave_subject() {
    if (!subject_changed_) return;
    subject_changed_ = false;
    datastore::morva_ini_set_company(code, "Subject", subject);
}

void WebMail::leave_body() {
    if (!body_changed_) return;
    body_changed_ = false;
    body = carets(body);
    datastore::morva_ini_set_company(code, "Body", body);
}

// Renames the file on disk along with the name in the box. Returns true only when a new name was
// taken over; a refusal shows a message and puts the name from `enter_file` back.
bool WebMail::leave_file() {
    const std::string typed(xbase::trim(file));
    // An emptied box, or a name the old one begins with, changes nothing.
    if (entered_file_.starts_with(typed)) return false;
    const std::string name = without_blanks(typed);
    const fs::path folder = sending_folder();
    fs::path target;
    try {
        target = platform::join_checked(folder, name);
    } catch (const xbase::Error&) {
        say("파일명에는 폴더나 드라이브를 쓸 수 없습니다.\n" + xbase::from_cp949(typed));
        file = entered_file_;
        return false;
    }
    fs::path old;
    try {
        if (!entered_file_.empty()) old = platform::join_checked(folder, entered_file_);
    } catch (const xbase::Error&) {
        old.clear();  // an old name that was never a plain name has no file
    }
    std::error_code ec;
    // Old and new can name one file; that is neither a clash nor a rename. `equivalent` gives
    // false when a file is missing, with the error in `ec` instead of an exception.
    const bool same = !old.empty() && fs::equivalent(old, target, ec);
    if (!same && fs::exists(target, ec)) {
        say("webmail\\sending 에 같은 이름의 파일이 있습니다.\n" + xbase::from_cp949(name));
        file = entered_file_;
        return false;
    }
    // If the old file was never written, only the name changes, and the next `writetext` creates
    // the file under it.
    if (!old.empty() && !same && fs::is_regular_file(old, ec)) {
        fs::rename(old, target, ec);
        if (ec) {
            say("파일의 이름을 바꿀 수 없습니다.\n" + xbase::from_cp949(entered_file_));
            file = entered_file_;
            return false;
        }
    }
    file = name;
    entered_file_ = name;
    datastore::morva_ini_set_company(code, "File", name);
    return true;
}

WebMail::Viewed WebMail::view() {
    std::string program =
        platform::GetPrivStr("WebMail", "FileView", "", 200, datastore::morva_ini_path());
    if (auto nul = program.find('\0'); nul != std::string::npos) program.resize(nul);
    if (xbase::trim(program).empty()) {
        // The first use only stores the default; the next click uses it.
        datastore::morva_ini_set("WebMail", "FileView",
                                 datastore::find_ini_key("WebMail", "FileView")->when_missing);
        return Viewed::default_stored;
    }
    const fs::path data = writetext(file);
    try {
        // The path is the program's one argument, never part of a command line.
        platform::start_program(platform::stored_program(program), {data.string()});
        return Viewed::started;
    } catch (const xbase::Error& e) {
        // Only a program that did not start leads to the choice of another, which is used at the
        // next click, not now. Other errors go on to the caller.
        if (e.code() != xbase::errc::program_not_started) throw;
        choose_viewer();
        return Viewed::not_started;
    }
}

bool WebMail::choose_viewer() {
    platform::FileQuery q;
    q.prompt = "실행 파일을 선택하여 주십시오";
    const std::string chosen = platform::dialogs().open_file(q);
    if (chosen.empty()) return false;
    return datastore::morva_ini_set("WebMail", "FileView", xbase::to_cp949(chosen));
}

void WebMail::mail() {
    // Written first, so the file is in the sending folder even when the address is missing or
    // refused.
    writetext(file);
    const std::string address(xbase::trim(to));
    if (address.empty()) {
        say("수신처의 E-Mail 주소나 홈페이지 주소가 없습니다.");
        return;
    }
    // An `@` makes it a mail address that takes subject and body along; anything else is opened as
    // a web address, which takes neither.
    const core::Handover h = address.find('@') != std::string::npos
                                 ? core::mail_handover(address, subject, carets(body))
                                 : core::web_handover(address);
    if (!h.refusal.empty()) {
        say(h.refusal);
        return;
    }
    if (!platform::open_url(h.url)) say("주소를 열 수 없습니다.\n" + xbase::from_cp949(address));
}

void WebMail::close() {
    auto& g = core::g();
    // An empty text reads as false in `flag`, so the choices made for one composer do not carry
    // over to the next.
    g.tdata(4) = std::string();
    g.tdata(5) = std::string();
}

}  // namespace orderdocs
