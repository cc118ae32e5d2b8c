/*
 * Keeps the telephone, mail and web entries of a company in three tables that share the ctcode4
 * key and mark the default entry with "@" in id. open_contact_tables must have run before the page
 * functions, which look the tables up by name in the global work areas. activate_page then orders
 * and filters a page's table and creates a first entry if the company has none; the other
 * functions work on record numbers taken from its PageRows. The table cursors are shared state:
 * some functions restore them, others leave them on the row they handled.
 */
#include "shell/contacts.h"

#include <QByteArray>
#include <QString>
#include <filesystem>

#include "core/globals.h"
#include "core/utility.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace shell {

namespace fs = std::filesystem;
using xbase::K;
using xbase::pad_bytes;
using xbase::trim;

namespace {

// Indexed by the value of ContactPage, so the order here must follow that enumeration.
const ContactPageDef pages[] = {
    {"cttel", "ctt1", "cttel", 25, "Telephone"},
    {"ctmail", "ctm1", "ctmail", 30, "eMail"},
    {"ctweb", "ctw1", "ctweb", 50, "Web"},
};

xbase::Table& table_of(ContactPage page) {
    return xbase::WorkAreas::global().get(page_def(page).table);
}

// Pads the code to 7 bytes, because the filter and the row tests compare it with the field's text
// as a whole: "A12" has to become "A12" and four blanks to match.
std::string code_key(std::string_view ctcode4) { return pad_bytes(ctcode4, 7); }

// The filter of a page: the company's rows only.
void filter_to(xbase::Table& t, std::string_view ctcode4) {
    const std::string key = code_key(ctcode4);
    const int field = t.field_index("ctcode4");
    if (field < 0) throw xbase::Error(xbase::errc::field_not_found, "ctcode4 is missing");
    // The filter stays on the table after this function returns, so it captures its own copy of
    // the key.
    t.set_filter([key, field](const xbase::Table& row) { return row.str(field) == key; });
}

// Whether the open alias stands on that file.
bool is_open_on(std::string_view alias, const fs::path& file) {
    xbase::Table* t = xbase::WorkAreas::global().find(alias);
    if (!t) return false;
    std::error_code ec;
    // Compares the files themselves, so two spellings of one path count as the same. If either
    // cannot be examined the answer is false and the table is opened anew.
    return fs::equivalent(t->path(), file, ec);
}

}  // namespace

const ContactPageDef& page_def(ContactPage page) { return pages[static_cast<int>(page)]; }

// Looks up lconfig in the order "lc" by keys of fixed widths: a two-byte prefix, the name padded
// to 20 and, for the first try, a code padded to 4. The entry for the code is preferred; a blank
// code, or one without an entry, falls back to the "c@" entry.
std::string contacts_base_folder(std::string_view language) {
    auto& areas = xbase::WorkAreas::global();
    const std::string name =
        pad_bytes(core::changedefine("lconfig", "basedatadrive", "BaseData Drive",
                                     K("기초자료 Drive"), language),
                  20);
    xbase::Table& lc = areas.get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    const std::string code = pad_bytes(core::g().ldata(7), 4);
    bool found = false;
    if (!trim(code).empty()) found = lc.seek("c " + name + code);
    if (!found) found = lc.seek("c@" + name);
    const std::string folder = found ? std::string(trim(lc.str("modelid"))) : std::string();
    // Joined without a separator, so modelid has to end in one: "D:\" gives "D:\basedata\".
    return folder.empty() ? "basedata\\" : folder + "basedata\\";
}

void open_contact_tables(const std::string& base_folder) {
    auto& areas = xbase::WorkAreas::global();
    const fs::path folder = platform::host_path(base_folder);
    const std::pair<const char*, const char*> tables[] = {
        {"huncstmr", "ctc4"}, {"cttel", "ctt1"}, {"ctmail", "ctm1"}, {"ctweb", "ctw1"}};
    for (const auto& [name, tag] : tables) {
        const fs::path file = xbase::find_nocase(folder, std::string(name) + ".dbf");
        // A table already open on the right file keeps its area as it is, with its cursor and
        // order; one open on another file is replaced.
        if (is_open_on(name, file)) continue;
        areas.use(folder, name, name, xbase::OpenMode::shared, tag);
    }
}

// Gives an area code its dash unless it is the local one: "02" against "031" gives "02-", against
// "02" nothing.
std::string area_prefix(std::string_view cttel1, std::string_view ddd) {
    const std::string_view area = trim(cttel1);
    if (area.empty() || area == trim(ddd)) return {};
    return std::string(area) + "-";
}

// A blank code, or a huncstmr that is not open, gives a company that is not found, without an
// error.
Company find_company(std::string_view ctcode4) {
    Company c;
    const std::string key = code_key(ctcode4);
    if (trim(key).empty()) return c;
    xbase::Table* shared = xbase::WorkAreas::global().find("huncstmr");
    if (!shared) return c;
    // The current row first: the directory usually stands on the company.
    if (!shared->eof() && shared->str("ctcode4") == key) {
        c.found = true;
        c.cttel1 = shared->str("cttel1");
        c.cttel2 = shared->str("cttel2");
        return c;
    }
    // Searches through a separate opening of the same file, so the order and cursor of the shared
    // directory stay untouched.
    auto own = xbase::Table::open(shared->path());
    own->set_order("ctc4");
    if (own->seek(key)) {
        c.found = true;
        c.cttel1 = own->str("cttel1");
        c.cttel2 = own->str("cttel2");
    }
    return c;
}

PageRows page_rows(ContactPage page, std::string_view ctcode4) {
    xbase::Table& t = table_of(page);
    PageRows rows;
    const std::string key = code_key(ctcode4);
    const std::uint32_t here = t.recno();
    int first_default = -1;
    t.scan([&](xbase::Table& row) {
        if (row.str("ctcode4") != key) return true;
        // Holds the position in recnos, not the record number, and the first "@" wins if there are
        // several. With the mark on the second of three rows current becomes 1; with no mark at
        // all it is 0.
        if (first_default < 0 && row.str("id") == "@")
            first_default = static_cast<int>(rows.recnos.size());
        rows.recnos.push_back(row.recno());
        return true;
    });
    // The scan moved the cursor, which other users of the table rely on.
    t.go(here);
    if (!rows.recnos.empty()) rows.current = first_default >= 0 ? first_default : 0;
    return rows;
}

PageRows activate_page(ContactPage page, std::string_view ctcode4, std::string_view ddd1) {
    const ContactPageDef& def = page_def(page);
    xbase::Table& t = table_of(page);
    // The filter of the previous company has to go before the search. Left on, it could hide this
    // company's rows, and an entry would be added although some exist.
    t.set_filter({});
    if (t.order() != def.tag) t.set_order(def.tag);
    const std::string key = code_key(ctcode4);
    if (!trim(key).empty() && !t.seek(key)) {
        const Company company = find_company(ctcode4);
        // The first entry is created just for a code the directory knows. It is the default at
        // once, and on the telephone page it starts with the area prefix and the company's own
        // number.
        if (company.found) {
            t.append_blank();
            t.replace("ctcode4", key);
            t.replace("id", "@");
            if (page == ContactPage::telephone)
                t.replace(def.field, std::string(ddd1) + std::string(trim(company.cttel2)));
            t.flush();
        }
    }
    // Set after the search and the possible append, so the new row is among those collected next.
    filter_to(t, ctcode4);
    PageRows rows = page_rows(page, ctcode4);
    if (rows.current >= 0) t.go(rows.recnos[static_cast<std::size_t>(rows.current)]);
    return rows;
}

// Leaves id blank, so a new entry does not take over the default mark. The returned record number
// is what the row functions expect.
std::uint32_t add_entry(ContactPage page, std::string_view ctcode4, std::string_view ddd1) {
    xbase::Table& t = table_of(page);
    t.append_blank();
    t.replace("ctcode4", code_key(ctcode4));
    if (page == ContactPage::telephone) t.replace(page_def(page).field, ddd1);
    t.flush();
    return t.recno();
}

void make_default(ContactPage page, std::uint32_t recno, std::string_view ctcode4) {
    xbase::Table& t = table_of(page);
    const std::string key = code_key(ctcode4);
    const int id = t.field_index("id");
    if (id < 0) throw xbase::Error(xbase::errc::field_not_found, "field id is missing");
    // page_rows collects the record numbers before anything is changed, so moving the cursor in
    // the loop cannot disturb the walk. Rows other than the chosen one lose just the "@"; any
    // other id is left alone.
    for (const std::uint32_t r : page_rows(page, ctcode4).recnos) {
        if (r == recno) continue;
        t.go(r);
        if (t.str(id) == "@") t.replace(id, " ");
    }
    // The mark is set after the others are cleared, which leaves one default and the cursor on its
    // row.
    t.go(recno);
    t.replace(id, "@");
    t.flush();
}

std::string row_field(ContactPage page, std::uint32_t recno, std::string_view field) {
    xbase::Table& t = table_of(page);
    // Reading, as the list does while it paints, leaves the cursor where it was.
    const std::uint32_t here = t.recno();
    t.go(recno);
    std::string value = t.str(field);
    t.go(here);
    return value;
}

// Unlike row_field, this leaves the cursor on the changed row.
void set_row_field(ContactPage page, std::uint32_t recno, std::string_view field,
                   std::string_view value) {
    xbase::Table& t = table_of(page);
    t.go(recno);
    t.replace(field, value);
    t.flush();
}

}  // namespace shell
