/*
 * Filters a company table by typed search terms and writes new, copied and numbered rows into it.
 * A condition is a flat list of terms that can be rendered to text and parsed back; a matcher
 * joins the fields of a term's kind in the current row into one text and searches that. The row
 * functions also work on the table's current row, so the caller positions it first, and those that
 * append fill the row just added. Company codes come from a counter kept in the category row.
 */
#include "ordering/directory.h"

#include <cstdio>
#include <utility>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace ordering::directory {

namespace {

using xbase::K;
using xbase::is_lead_byte;

// A lead byte that ends the text counts as one byte, so a loop that adds this length does not step
// past the end. `i` must be inside the text.
std::size_t char_length(std::string_view s, std::size_t i) {
    return is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Latin letters upper-cased where they stand; double-byte characters kept.
void upper_in_place(std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = char_length(s, i);
        if (n == 1 && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
        i += n;
    }
}

struct Label {
    Kind kind;
    const char* utf8;
};
// Rendering writes these labels and parsing recognises terms by them, so both depend on this one
// table. No label is the beginning of another, which leaves their order free.
constexpr Label kLabels[] = {{Kind::name, "명칭"},
                             {Kind::telephone, "전화"},
                             {Kind::classification, "분류"},
                             {Kind::address, "주소"},
                             {Kind::memo, "메모"}};

// Only `s` is folded to lower case, so `word` must be given in lower case.
bool starts_with_word(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

void skip_blanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
}

}  // namespace

std::string upper_latin(std::string_view s) {
    std::string out(s);
    upper_in_place(out);
    return out;
}

// The second byte of a CP949 character can equal a Latin letter, so a plain find may hit half a
// character. `boundary` advances by whole characters up to each hit; if it jumps over the hit, the
// search resumes one byte further on.
bool contains_text(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    // Found bytes count only where a character begins.
    std::size_t boundary = 0;
    for (std::size_t at = hay.find(needle); at != std::string_view::npos;
         at = hay.find(needle, at + 1)) {
        while (boundary < at) boundary += char_length(hay, boundary);
        if (boundary == at) return true;
    }
    return false;
}

// Names, addresses and memos are upper-cased here and again in `haystack`, which makes those
// searches ignore Latin case. Telephone texts stay as typed on both sides.
Term make_term(Kind kind, std::string_view typed, Join join) {
    return {join, kind, kind == Kind::telephone ? std::string(typed) : upper_latin(typed)};
}

// `haystack` addresses these fields by their position in this list, so adding or moving a name
// means changing the numbers there.
Matcher::Matcher(Condition c, const xbase::Table& table) : condition_(std::move(c)) {
    for (const char* f :
         {"ctname1", "ctname2", "ctname3", "cttel1", "cttel2", "ctpos", "ctcode4", "ctadress",
          "ctmemo"})
        fields_.push_back(table.field_index(f));
}

std::string Matcher::haystack(Kind kind, const xbase::Table& r) const {
    // A field the table lacks has a negative index and reads as an empty text.
    auto read = [&](std::size_t i) { return fields_[i] < 0 ? std::string() : r.str(fields_[i]); };
    std::string s;
    switch (kind) {
        case Kind::name:
            // The three names are joined without a separator, so a search text can match across
            // the end of one and the start of the next.
            s = read(0) + read(1) + read(2);
            upper_in_place(s);
            break;
        case Kind::telephone: s = read(3) + read(4) + read(5); break;
        case Kind::classification: s = read(6); break;
        case Kind::address:
            s = read(7);
            upper_in_place(s);
            break;
        case Kind::memo:
            s = read(8);
            upper_in_place(s);
            break;
    }
    return s;
}

// For `A or B and C` with A false, the "or" opens a new group and the result is B and C. With A
// true it returns at the "or" without reading B. A failed term skips the rest of its group.
bool Matcher::operator()(const xbase::Table& row) const {
    const Condition& c = condition_;
    if (c.empty()) return true;
    bool group = true;  // the "and" group being read
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i > 0 && c[i].join == Join::or_) {
            if (group) return true;  // a finished "or" group held
            group = true;
        }
        if (group) group = contains_text(haystack(c[i].kind, row), c[i].text);
    }
    return group;
}

bool matches(const Condition& c, const xbase::Table& row) { return Matcher(c, row)(row); }

// A name term with the text A"B is written as its label, a blank and "A""B", the form that `parse`
// reads back.
std::string render(const Condition& c) {
    std::string out;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i > 0) out += c[i].join == Join::or_ ? " or " : " and ";
        for (const Label& l : kLabels)
            if (l.kind == c[i].kind) out += K(l.utf8);
        out += " \"";
        for (char ch : c[i].text) {
            out += ch;
            if (ch == '"') out += '"';
        }
        out += '"';
    }
    return out;
}

// Nothing returned means a malformed text, while an empty condition means no terms, so callers
// must tell the two apart. Blanks around labels and connectors are optional.
std::optional<Condition> parse(std::string_view s) {
    Condition c;
    std::size_t i = 0;
    skip_blanks(s, i);
    Join join = Join::none;
    while (i < s.size()) {
        const Label* found = nullptr;
        for (const Label& l : kLabels)
            if (s.substr(i).starts_with(K(l.utf8))) found = &l;
        if (found == nullptr) return std::nullopt;
        i += K(found->utf8).size();
        skip_blanks(s, i);
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        ++i;
        std::string text;
        for (;;) {
            if (i >= s.size()) return std::nullopt;  // no closing quote
            if (s[i] == '"') {
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    text += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            const std::size_t n = char_length(s, i);
            text.append(s.substr(i, n));
            i += n;
        }
        // The edited text passes through `make_term` again, so letters typed in lower case are
        // folded as in a fresh search.
        c.push_back(make_term(found->kind, text, c.empty() ? Join::none : join));
        skip_blanks(s, i);
        if (i >= s.size()) break;
        if (starts_with_word(s.substr(i), "and")) {
            join = Join::and_;
            i += 3;
        } else if (starts_with_word(s.substr(i), "or")) {
            join = Join::or_;
            i += 2;
        } else {
            return std::nullopt;
        }
        skip_blanks(s, i);
        if (i >= s.size()) return std::nullopt;  // a connector with nothing after it
    }
    return c;
}

std::string short_name(std::string_view name) { return xbase::cut_bytes(name, 8); }

std::string duplicate_key(const xbase::Table& r) {
    return r.str("ctname1") + r.str("ctname3") + r.str("ctcode1");
}

// `key` must be built the way `duplicate_key` builds it, since the comparison is byte for byte.
bool has_duplicate(xbase::Table& companies, std::string_view key, std::uint32_t except) {
    const std::uint32_t at = companies.recno();
    bool found = false;
    companies.scan([&](xbase::Table& r) {
        if (r.recno() != except && duplicate_key(r) == key)
            found = true;
        return !found;
    });
    companies.go(at);
    return found;
}

void append_new(xbase::Table& companies, std::string_view name) {
    companies.append_blank();
    companies.replace("ctname1", name);
    companies.replace("ctname2", short_name(name));
    companies.commit();
}

// The values are read before the blank row is appended, because appending moves the current row
// away from the source.
void append_copy(xbase::Table& table) {
    static const char* const kept[] = {"cttel1", "cttel2", "ctpos", "ctname3",
                                       "ctcode2", "ctcode3", "ctadress"};
    std::vector<std::pair<const char*, std::string>> values;
    for (const char* f : kept) values.emplace_back(f, table.str(f));
    table.append_blank();
    for (const auto& [f, v] : values) table.replace(f, v);
    table.commit();
}

// A number out of range or a row already deleted gives false. When the table stood on the removed
// row itself, it stays there.
bool remove_row(xbase::Table& table, std::uint32_t recno) {
    if (recno == 0 || recno > table.record_count()) return false;
    const std::uint32_t at = table.recno();
    table.go(recno);
    const bool live = !table.deleted();
    if (live) {
        table.remove();
        table.commit();
    }
    if (at != recno) table.go(at);
    return live;
}

// The company code `ctcode4` is not among the copied fields; `issue_code` writes it into the
// current row.
void append_from_list(xbase::Table& companies, const xbase::Table& list) {
    static const char* const fields[] = {"ctname1", "ctname2", "cttel1",   "cttel2",
                                         "ctpos",   "ctname3", "ctcode1",  "ctcode2",
                                         "ctcode3", "ctadress", "ctcode5", "ctmemo"};
    companies.append_blank();
    for (const char* f : fields) companies.replace(f, list.str(f));
    companies.commit();
}

std::string code_prefix(std::string_view category) {
    const std::string code(xbase::trim(category));
    return code == "AA" ? "SCH" : code;
}

// Number 7 gives SCH0007 for "AA" and a two-letter prefix followed by 00007 for another category,
// seven characters in both cases. The range check comes first, so the digits fit the buffer.
std::optional<std::string> company_code(std::string_view category, long n) {
    const bool food = code_prefix(category) == "SCH";
    if (n < 1 || n > (food ? 9999 : 99999)) return std::nullopt;
    char digits[8];
    std::snprintf(digits, sizeof digits, food ? "%04ld" : "%05ld", n);
    return code_prefix(category) + digits;
}

// Both tables must stand on a row. The number used is the stored counter plus one, and a refused
// number leaves both rows untouched.
std::optional<std::string> issue_code(xbase::Table& categories, xbase::Table& companies) {
    if (categories.eof() || companies.eof()) return std::nullopt;
    const long n = static_cast<long>(categories.num("num")) + 1;
    auto code = company_code(categories.str("code"), n);
    if (!code) return std::nullopt;
    // The counter first: a row that then fails to take its code only leaves
    // a number unused, never one issued twice.
    categories.replace("num", static_cast<double>(n));
    categories.commit();
    companies.replace("ctcode4", *code);
    companies.commit();
    return code;
}

}  // namespace ordering::directory
