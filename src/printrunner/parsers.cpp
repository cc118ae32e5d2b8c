/*
 * Turns the semicolon-separated header of a print job into the cell matrix and institution text
 * that a print is filled from. dispatch_for picks an entry by the start of the report name; that
 * entry's parser asks a HeaderSource for one key at a time, splits the value through Fields and
 * stores the pieces in PrintValues. The parsers keep no state and work the same on a file or on a
 * header in memory. They write only the cells they know, so the PrintValues passed in should be
 * fresh, or values of an earlier job stay behind.
 */
#include "printrunner/parsers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "printrunner/handoff.h"
#include "xbase/codepage.h"

namespace printrunner {

std::string cell_text(const Cell& c) {
    if (const auto* s = std::get_if<std::string>(&c)) return *s;
    if (const auto* d = std::get_if<double>(&c)) {
        char buf[64];
        // Ten significant digits without trailing zeros: 1234.50 gives "1234.5", while 12345678901
        // needs eleven digits and turns into "1.23456789e+10".
        std::snprintf(buf, sizeof buf, "%.10g", *d);
        return buf;
    }
    if (const auto* b = std::get_if<bool>(&c)) return *b ? ".T." : ".F.";
    return {};
}

// A text counts by its content, not its meaning: "0" and ".F." held as texts are true, the number
// 0 and an empty cell are false.
bool cell_truthy(const Cell& c) {
    if (const auto* s = std::get_if<std::string>(&c)) return !xbase::trim(*s).empty();
    if (const auto* d = std::get_if<double>(&c)) return *d != 0.0;
    if (const auto* b = std::get_if<bool>(&c)) return *b;
    return false;
}

// Reading stops at the first character that does not fit: "12,5" gives 12, "1.2.3" gives 1.2 and
// "1e5" gives 1.
double field_number(std::string_view text) {
    // VAL: leading blanks skipped, then an optional sign, digits and one point.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // The accepted characters are copied because a string_view need not end in a null, and strtod
    // alone would also take exponents, hex and "inf".
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    bool point = false;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            num += ch;
        } else if (ch == '.' && !point) {
            point = true;
            num += ch;
        } else {
            break;
        }
    }
    if (num.empty() || num == "-" || num == "+" || num == "." || num == "-." || num == "+.")
        return 0.0;
    return std::strtod(num.c_str(), nullptr);
}

// Row 2, column 1 is index 1 * 15 + 0 = 15. Only the flat index is checked, by at(), which throws
// std::out_of_range; the caller must keep col within 1 to 15, since column 16 would address the
// next row.
Cell& PrintValues::pdata(int row, int col) {
    return cells.at(static_cast<std::size_t>((row - 1) * cols + (col - 1)));
}

const Cell& PrintValues::pdata(int row, int col) const {
    return cells.at(static_cast<std::size_t>((row - 1) * cols + (col - 1)));
}

// Replaces the value of a key spelled exactly alike, else appends. value() ignores case, so of two
// keys differing only in case it finds the one set first.
void MemoryHeader::set(std::string key, std::string value) {
    for (auto& [k, v] : values_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    values_.emplace_back(std::move(key), std::move(value));
}

std::string MemoryHeader::value(std::string_view key) const {
    for (const auto& [k, v] : values_) {
        if (k.size() != key.size()) continue;
        bool same = true;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (std::size_t i = 0; i < k.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(k[i])) ==
                   std::tolower(static_cast<unsigned char>(key[i]));
        if (same) {
            // The same view of the value that a reader of the file gets.
            std::string t(xbase::trim(v));
            // Trimming comes before the cut, so blanks around the value do not use up the length
            // limit.
            return xbase::cut_bytes(t, header_value_size - 1);
        }
    }
    return {};
}

FileHeader::FileHeader(std::filesystem::path path) : path_(std::move(path)) {}

// Nothing is kept between calls: each key is looked up through the path again.
std::string FileHeader::value(std::string_view key) const { return read_header_value(path_, key); }

namespace {

// One key's value split into its fields; absent fields read as "".
class Fields {
public:
    // The value is fetched once and held as a copy, so reading many fields costs one header
    // lookup.
    Fields(const HeaderSource& h, std::string_view key) : value_(h.value(key)) {}
    std::string text(int k) const { return field_of(value_, k); }
    double number(int k) const { return field_number(field_of(value_, k)); }
    // A key with a blank value counts as absent, since both read as "". A value of separators
    // alone is present and fills its cells with empty texts.
    bool present() const { return !value_.empty(); }

private:
    std::string value_;
};

// Copies a run of fields to neighbouring columns: fields 2 to 4 with first_col 6 land in columns
// 6, 7 and 8. A missing field stores an empty text.
void texts(const Fields& f, PrintValues& v, int row, int first_field, int last_field,
           int first_col) {
    for (int k = first_field; k <= last_field; ++k)
        v.pdata(row, first_col + (k - first_field)) = f.text(k);
}

// Works like texts(), but a missing or unreadable field stores the number 0, not an empty cell.
void numbers(const Fields& f, PrintValues& v, int row, int first_field, int last_field,
             int first_col) {
    for (int k = first_field; k <= last_field; ++k)
        v.pdata(row, first_col + (k - first_field)) = f.number(k);
}

}  // namespace

// A key that is absent leaves its cells empty: every parser below fills the
// cells of a Line key only when the key is present in the header.

void lpricelist(const HeaderSource& h, PrintValues& v) {
    // Title is read without a presence test, here and in the other parsers. Its first two fields
    // are the report name and the mode, so the values start at field 3.
    Fields title(h, "Title");
    v.pdata(1, 1) = title.text(3);
    v.pdata(1, 2) = title.text(4);
    Fields l1(h, "Line1");
    if (l1.present()) {
        v.ldata = l1.text(1);
        v.pdata(2, 1) = l1.text(2);
    }
}

void lprintprint(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.ldata = title.text(3);
    v.pdata(2, 10) = title.text(4);
}

void lprinthaccp1(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.ldata = title.text(3);
    Fields l1(h, "Line1");
    if (!l1.present()) return;
    v.pdata(1, 1) = l1.text(1);
    v.pdata(1, 2) = l1.text(2);
    v.pdata(1, 8) = l1.text(3);
    v.pdata(1, 10) = l1.text(4);
}

void lprintsfrep1(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.ldata = title.text(3);
    if (Fields l(h, "Line1"); l.present()) texts(l, v, 1, 1, 10, 1);
    if (Fields l(h, "Line2"); l.present()) texts(l, v, 2, 1, 9, 1);
    if (Fields l(h, "Line3"); l.present()) texts(l, v, 3, 1, 9, 1);
}

void lprintsfrep2(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.ldata = title.text(3);
    if (Fields l(h, "Line1"); l.present()) texts(l, v, 1, 1, 10, 1);
    if (Fields l(h, "Line2"); l.present()) texts(l, v, 2, 1, 9, 1);
}

bool is_combined_daily_log(std::string_view report) { return report.starts_with("sfrep33"); }

void lprintsfrep3(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    const bool combined = is_combined_daily_log(title.text(1));
    texts(title, v, 1, 3, 7, 1);
    if (Fields l(h, "Line1"); l.present()) {
        v.ldata = l.text(1);
        v.pdata(1, 8) = l.text(2);
        v.pdata(1, 10) = l.text(3);
    }
    if (Fields l(h, "Line2"); l.present()) {
        texts(l, v, 2, 1, 10, 1);
        // Row 2 takes ten of the twelve fields; the last two go to the end of row 3, which Line3
        // leaves free because it fills only columns 1 to 8.
        v.pdata(3, 9) = l.text(11);
        v.pdata(3, 10) = l.text(12);
    }
    if (Fields l(h, "Line3"); l.present()) texts(l, v, 3, 1, 8, 1);
    if (Fields l(h, "Line4"); l.present()) texts(l, v, 4, 1, 10, 1);
    for (int row = 5; row <= 7; ++row) {
        Fields l(h, "Line" + std::to_string(row));
        if (!l.present()) continue;
        // The first field stays text, while the other nine become numbers.
        v.pdata(row, 1) = l.text(1);
        numbers(l, v, row, 2, 10, 2);
    }
    // From here key and row numbers part: Line9 fills row 8 and Line10 row 9, because Line8
    // carries a single value for row 1.
    if (Fields l(h, "Line9"); l.present()) texts(l, v, 8, 1, 14, 1);
    if (Fields l(h, "Line10"); l.present()) texts(l, v, 9, 1, 14, 1);
    // The combined log has one more value in row 1: Line8 moves to column 6 and Line11 takes
    // column 7, which Line8 fills otherwise.
    if (Fields l(h, "Line8"); l.present()) v.pdata(1, combined ? 6 : 7) = l.text(1);
    if (combined) {
        if (Fields l(h, "Line11"); l.present()) v.pdata(1, 7) = l.text(1);
        if (Fields l(h, "Line12"); l.present()) v.pdata(1, 9) = l.text(1);
    }
}

void lprintsford411(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.pdata(1, 1) = title.text(3);
    v.pdata(1, 2) = title.text(4);
    if (Fields l(h, "Line1"); l.present()) {
        v.ldata = l.text(1);
        // Fields 2 to 4 go to columns 6 to 8, leaving columns 3 to 5 of the row untouched.
        texts(l, v, 1, 2, 4, 6);
        v.pdata(1, 9) = l.number(5);
        v.pdata(1, 10) = l.text(6);
    }
    if (Fields l(h, "Line2"); l.present()) texts(l, v, 2, 1, 10, 1);
    if (Fields l(h, "Line3"); l.present()) texts(l, v, 3, 1, 10, 1);
    for (int row = 4; row <= 6; ++row) {
        if (Fields l(h, "Line" + std::to_string(row)); l.present()) numbers(l, v, row, 1, 10, 1);
    }
}

void lprintsfrep4(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.pdata(1, 1) = title.text(3);
    v.ldata = title.text(4);
    texts(title, v, 1, 5, 8, 2);
    v.pdata(1, 8) = title.text(9);
}

void lprintm(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.ldata = title.text(3);
    Fields l(h, "Line1");
    if (!l.present()) return;
    texts(l, v, 1, 1, 8, 1);
    // Stored as a real flag: "1" and "10" give true, anything else, an empty field included, gives
    // false.
    v.pdata(1, 9) = l.text(9).starts_with('1');
    v.pdata(1, 10) = l.text(10).starts_with('1');
}

void lprintsford211w(const HeaderSource& h, PrintValues& v) {
    Fields title(h, "Title");
    v.pdata(1, 1) = title.text(3);
    v.pdata(1, 2) = title.text(4);
    if (Fields l(h, "Line1"); l.present()) {
        v.ldata = l.text(1);
        // Only an exact "1" sets the flag; otherwise the cell stays empty, which cell_truthy also
        // takes as false.
        if (l.text(2) == "1") v.pdata(1, 3) = true;
        texts(l, v, 1, 3, 8, 5);
    }
    if (Fields l(h, "Line2"); l.present()) {
        texts(l, v, 2, 1, 7, 1);
        v.pdata(2, 9) = l.number(8);
        v.pdata(2, 10) = l.text(9);
    }
}

// Order matters, because dispatch_for takes the first match. The entry with the empty prefix
// matches every name and must stay last, or the entries after it could not be reached. The table
// is static, so references into it stay valid after the call.
const std::vector<Dispatch>& dispatch_table() {
    static const std::vector<Dispatch> table = {
        {"pricelist", "lpricelist", &lpricelist, Output::ldoprint},
        {"prnlc", "", nullptr, Output::ldoprint},
        {"prnld", "", nullptr, Output::ldoprint},
        {"lbase11", "lprintprint", &lprintprint, Output::ldoprint},
        {"lbase21", "lprintsfrep2", &lprintsfrep2, Output::ldoprint},
        {"haccp1", "lprinthaccp1", &lprinthaccp1, Output::ldoprint},
        {"sfrep1", "lprintsfrep1", &lprintsfrep1, Output::ldoprint},
        {"sfrep2", "lprintsfrep2", &lprintsfrep2, Output::ldoprint},
        {"sfrep3", "lprintsfrep3", &lprintsfrep3, Output::daily_log},
        {"sford411", "lprintsford411", &lprintsford411, Output::ldoprint},
        {"sfrep4", "lprintsfrep4", &lprintsfrep4, Output::ldoprint},
        {"mprint", "lprintm", &lprintm, Output::ldoprint},
        {"", "lprintsford211w", &lprintsford211w, Output::ldoprint},
    };
    return table;
}

// The comparison is case-sensitive. "sfrep33" finds the "sfrep3" entry, and an unknown or empty
// name ends at the last one.
const Dispatch& dispatch_for(std::string_view report) {
    const auto& table = dispatch_table();
    for (const auto& d : table) {
        if (report.starts_with(d.prefix)) return d;
    }
    return table.back();
}

}  // namespace printrunner
