#pragma once

// The supplier and contact directory's plain logic: the search condition
// over the company master (typed terms, never an expression made from the
// text), its rendering and parsing, the short name, the registration checks,
// the new and copied rows, and the company codes of the grouping chooser.
// Texts are CP949 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}

namespace ordering::directory {

// The field groups a term compares.
enum class Kind { name, telephone, classification, address, memo };
enum class Join { none, and_, or_ };

struct Term {
    Join join = Join::none;  // to what precedes; none on the first term
    Kind kind = Kind::name;
    std::string text;  // compared literally, already in the kind's case
    bool operator==(const Term&) const = default;
};
using Condition = std::vector<Term>;  // empty = every row

// Latin letters upper-cased; double-byte characters left whole.
std::string upper_latin(std::string_view s);
// Whether `needle` occurs in `hay` starting on a character boundary.
bool contains_text(std::string_view hay, std::string_view needle);

// A term of `kind` on a typed text: upper-cased except for the telephone.
Term make_term(Kind kind, std::string_view typed, Join join = Join::none);
// Whether the current row of the company table satisfies the condition;
// "and" binds tighter than "or". An empty search text matches every row.
bool matches(const Condition& c, const xbase::Table& row);

// The same test bound once to a table's fields, for a scan over its rows.
class Matcher {
public:
    Matcher(Condition c, const xbase::Table& table);
    bool operator()(const xbase::Table& row) const;

private:
    std::string haystack(Kind kind, const xbase::Table& row) const;
    Condition condition_;
    std::vector<int> fields_;
};

// The condition box's text: each term as its group's label and its quoted
// text (a quote doubled), joined by "and" / "or".
std::string render(const Condition& c);
// An edited condition box parsed back; nothing when it is not made only of
// terms of the five kinds joined by "and" or "or". A blank text is the
// empty condition.
std::optional<Condition> parse(std::string_view text);

// The short name that follows the typed name: its first 8 bytes, a
// double-byte character never halved.
std::string short_name(std::string_view name);

// The registration's duplicate key of the current row: name, representative
// and registration number as stored.
std::string duplicate_key(const xbase::Table& row);
// Another live row of `companies` than `except` (0: none) holding `key`.
// The position is kept.
bool has_duplicate(xbase::Table& companies, std::string_view key, std::uint32_t except);

// A new company row appended and stood on: the name (and its short name)
// from the name search box.
void append_new(xbase::Table& companies, std::string_view name);
// A row appended with the contact fields of the current row of `table`.
void append_copy(xbase::Table& table);
// The row `recno` deleted, wherever the table stood; false when it is gone.
bool remove_row(xbase::Table& table, std::uint32_t recno);
// Allocation mode's registration: a `huncstmr` row appended from the list
// row, stood on.
void append_from_list(xbase::Table& companies, const xbase::Table& list);

// ---- Company codes (the grouping chooser)

// The code prefix of a category: "SCH" for "AA", else its two letters.
std::string code_prefix(std::string_view category);
// The code for number `n` of a category; nothing past its number space
// (9999 for "AA", 99999 for the others).
std::optional<std::string> company_code(std::string_view category, long n);
// The closing of the chooser in register mode: the current category's
// counter raised and its next code written into the current company row.
// Past the number space nothing is written and nothing is returned.
std::optional<std::string> issue_code(xbase::Table& categories, xbase::Table& companies);

}  // namespace ordering::directory
