#pragma once

// The contact rows of the selected company: its telephone numbers, e-mail
// addresses and web addresses in `cttel`, `ctmail` and `ctweb` of the base
// folder, one of each kind marked "@" as the default. The checks an address
// passes before it is handed over are core/links.h.
// Stored texts are CP949 bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class ContactPage { telephone = 0, mail = 1, web = 2 };

struct ContactPageDef {
    const char* table;   // alias and file name
    const char* tag;     // on ctcode4
    const char* field;   // the entry
    int width;           // of the entry
    const char* header;  // of the entry column
};
const ContactPageDef& page_def(ContactPage page);

// The base folder the contacts are kept in (stored form, "d:\basedata\" or
// "basedata\"): the "c " BaseData Drive record of the first four bytes of
// ldata(7), else the "c@" one, in `language`. Needs `lconfig` and `ldefine`.
std::string contacts_base_folder(std::string_view language);
// huncstmr, cttel, ctmail and ctweb of that folder under their own names,
// each opened when it is not open yet, with the contacts' tags as order.
void open_contact_tables(const std::string& base_folder);

// What a company's new numbers get in front: empty when the company's area
// code is the modem line's own (or the company has none), else the trimmed
// area code and "-".
std::string area_prefix(std::string_view cttel1, std::string_view ddd);

struct Company {
    bool found = false;
    std::string cttel1, cttel2;  // as stored
};
// The company master's row of the code, read through a cursor of its own so
// that the shared `huncstmr` stays where the directory put it.
Company find_company(std::string_view ctcode4);

// The entries of the company on a page, in tag order, and which of them is
// the cursor's (the first "@", else the first; -1 when there is none).
struct PageRows {
    std::vector<std::uint32_t> recnos;
    int current = -1;
};

// Page activation: a company without an entry of the kind that exists in
// the master gets one default entry ("@"; a telephone entry holds the area
// prefix and the company's main number); the page's table is filtered to the
// company. Raises xbase::Error when the default entry cannot be written.
PageRows activate_page(ContactPage page, std::string_view ctcode4, std::string_view ddd1);
// The page's entries as the filter now shows them.
PageRows page_rows(ContactPage page, std::string_view ctcode4);
// "추가": a new entry of the company (a telephone entry starts with the area
// prefix); returns its record number. Raises xbase::Error.
std::uint32_t add_entry(ContactPage page, std::string_view ctcode4, std::string_view ddd1);
// The entry becomes the company's default: its id "@", every other "@" of
// the company blank. Raises xbase::Error.
void make_default(ContactPage page, std::uint32_t recno, std::string_view ctcode4);

// Fields of one row of the page's table ("ctcode4", "id", the entry, "cnote");
// reading leaves the table's cursor where it was, writing leaves it on the row.
std::string row_field(ContactPage page, std::uint32_t recno, std::string_view field);
void set_row_field(ContactPage page, std::uint32_t recno, std::string_view field,
                   std::string_view value);

}  // namespace shell
