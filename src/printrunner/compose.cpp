/*
 * Lays table rows out in bands on pages and returns the draw operations of each page. read_rows
 * copies a table into a RowSet, and compose runs a Composer over it, which walks the rows once,
 * opening and closing groups as their keys change. place measures a band with fit, starts a new
 * page if it does not fit, and has emit append its items to the last page. Fields, group keys and
 * sums are read through eval_expr, and display turns values into text. The page total is known
 * only at the end, so texts that show it are completed last.
 */
#include "printrunner/compose.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace printrunner {

namespace {

std::string_view strip(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits at top-level separators (outside parentheses).
std::vector<std::string_view> split_top(std::string_view s, char sep) {
    // There is at least one part, even for empty text, so callers may read parts[0]. Splitting
    // "left(A,2)+B" at "+" gives "left(A,2)" and "B".
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')')
            --depth;
        else if (s[i] == sep && depth == 0) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

[[noreturn]] void bad_expr(const std::string& expr, const std::string& why) {
    throw xbase::Error(xbase::errc::invalid_argument, "expression \"" + expr + "\": " + why);
}

int field_or_throw(const RowSet& rows, std::string_view name, const std::string& expr) {
    int i = rows.index_of(name);
    if (i < 0)
        throw xbase::Error(xbase::errc::field_not_found,
                           "field " + std::string(name) + " not found (" + expr + ")");
    return i;
}

std::string cell_bytes(const Cell& c, const RowSet::Field& f) {
    if (const auto* s = std::get_if<std::string>(&c)) return *s;
    if (const auto* d = std::get_if<double>(&c)) {
        // A number joined into text takes its field's decimals: 5 in a field with two decimals
        // becomes "5.00".
        NumberFormat nf;
        nf.decimals = f.decimals;
        return format_number(*d, nf);
    }
    return cell_text(c);
}

int to_int(std::string_view s, const std::string& expr) {
    s = strip(s);
    if (s.empty()) bad_expr(expr, "missing number");
    int v = 0;
    for (char ch : s) {
        // Only digits pass, so a sign is refused as well and the result can be used as a byte
        // count.
        if (ch < '0' || ch > '9') bad_expr(expr, "not a number: " + std::string(s));
        v = v * 10 + (ch - '0');
    }
    return v;
}

std::string eval_term(std::string_view term, const RowSet& rows, std::size_t r,
                      const std::string& expr) {
    term = strip(term);
    auto open = term.find('(');
    const auto& row = rows.rows.at(r);
    if (open == std::string_view::npos) {
        int i = field_or_throw(rows, term, expr);
        return cell_bytes(row[static_cast<std::size_t>(i)],
                          rows.fields[static_cast<std::size_t>(i)]);
    }
    if (term.back() != ')') bad_expr(expr, "unbalanced parentheses");
    std::string_view fn = strip(term.substr(0, open));
    auto args = split_top(term.substr(open + 1, term.size() - open - 2), ',');
    // The first argument is itself a term, so calls nest: trim(left(A,3)). A "+" is split only at
    // the top level by eval_expr, so inside parentheses "A+B" would be looked up as one field
    // name.
    std::string v = eval_term(args[0], rows, r, expr);
    if (xbase::ascii_iequals(fn, "trim")) return std::string(xbase::trim(v));
    if (xbase::ascii_iequals(fn, "left") && args.size() == 2)
        return xbase::cut_bytes(v, static_cast<std::size_t>(to_int(args[1], expr)));
    if (xbase::ascii_iequals(fn, "right") && args.size() == 2) {
        std::size_t n = static_cast<std::size_t>(to_int(args[1], expr));
        // For "ABCDE" and 2 this is substr(3), "DE"; a count at or above the length gives the
        // whole value.
        return n >= v.size() ? v : v.substr(v.size() - n);
    }
    if (xbase::ascii_iequals(fn, "substr") && (args.size() == 2 || args.size() == 3)) {
        std::size_t start = static_cast<std::size_t>(to_int(args[1], expr));
        if (start < 1) bad_expr(expr, "substr starts at 1");
        // A start past the end gives empty text, and substr itself clips a length that runs over:
        // "ABC" from 3 for 5 gives "C".
        if (start > v.size()) return {};
        std::size_t len =
            args.size() == 3 ? static_cast<std::size_t>(to_int(args[2], expr)) : std::string::npos;
        return v.substr(start - 1, len);
    }
    bad_expr(expr, "unknown function " + std::string(fn));
}

}  // namespace

int RowSet::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (xbase::ascii_iequals(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

RowSet read_rows(xbase::Table& table) {
    // Reading begins at the table's current record and leaves the table at its end, so the caller
    // positions it first.
    RowSet rs;
    const auto& info = table.fields();
    for (const auto& f : info) {
        if (f.type == '0') continue;  // _NullFlags is no printable field
        rs.fields.push_back({f.name, f.type, f.decimals});
    }
    // Maps each cell position to the table's field number. It must skip the same fields as the
    // loop above, because a cell is matched to rs.fields by position alone.
    std::vector<int> idx;
    for (std::size_t i = 0; i < info.size(); ++i)
        if (info[i].type != '0') idx.push_back(static_cast<int>(i));
    for (; !table.eof(); table.skip()) {
        std::vector<Cell> row;
        row.reserve(idx.size());
        for (int i : idx) {
            char t = info[static_cast<std::size_t>(i)].type;
            // These types become doubles, so sums and number formats work on them directly; types
            // without a case here are kept as text.
            switch (t) {
                case 'N':
                case 'F':
                case 'I':
                case 'Y':
                case 'B':
                    row.emplace_back(table.num(i));
                    break;
                case 'L':
                    row.emplace_back(table.logical(i));
                    break;
                case 'D': {
                    std::string d = table.str(i);
                    // "20240131" becomes "2024.01.31", while a blank date stays blank. Expressions
                    // such as substr therefore count positions in the dotted form.
                    if (d.size() == 8 && d != "        ")
                        d = d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
                    row.emplace_back(std::move(d));
                    break;
                }
                default:
                    row.emplace_back(table.str(i));
            }
        }
        rs.rows.push_back(std::move(row));
    }
    return rs;
}

void paper_size(const std::string& name, double& width, double& height) {
    // Millimetres, upright; Composer swaps the two for landscape. B4 and B5 are the JIS sizes, not
    // the slightly smaller ISO ones.
    static const std::map<std::string, std::pair<double, double>> sizes = {
        {"A3", {297, 420}},        {"A4", {210, 297}}, {"A5", {148, 210}},
        {"B4", {257, 364}},        {"B5", {182, 257}}, {"Letter", {215.9, 279.4}},
        {"Legal", {215.9, 355.6}},
    };
    for (const auto& [k, v] : sizes) {
        if (xbase::ascii_iequals(k, name)) {
            width = v.first;
            height = v.second;
            return;
        }
    }
    throw xbase::Error(xbase::errc::invalid_argument, "unknown paper size " + name);
}

std::string format_number(double value, const NumberFormat& f) {
    if (f.blank_zero && value == 0.0) return {};
    char buf[64];
    // Negative decimals mean that no fixed number of places was asked for.
    if (f.decimals >= 0) {
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, value);
    } else {
        // As the value comes: no trailing zeros after the point.
        std::snprintf(buf, sizeof buf, "%.6f", value);
        // "12.500000" is cut to "12.5" and "3.000000" to "3". Zeros are cut only when there is a
        // point, so those of a whole number such as "100" would stay.
        std::string s = buf;
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
        std::snprintf(buf, sizeof buf, "%s", s.c_str());
    }
    std::string s = buf;
    // A small negative value may round to zero: -0.001 with two decimals gives "-0.00", which is
    // shown as "0.00".
    if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    if (!f.thousands) return s;
    // The sign and the fraction are kept out of the grouping. For "-1234567.5" the digits are
    // "1234567", commas go in before positions 1 and 4, and the result is "-1,234,567.5".
    std::size_t start = s.starts_with("-") ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    std::string digits = s.substr(start, end - start);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + s.substr(end);
}

Cell eval_expr(const std::string& expr, const RowSet& rows, std::size_t r) {
    auto terms = split_top(expr, '+');
    // A lone field keeps its cell type, which lets numbers be summed and formatted. Anything with
    // a function or "+" becomes text, and "+" joins: whole-number fields holding 1 and 2 give
    // "12".
    if (terms.size() == 1 && strip(terms[0]).find('(') == std::string_view::npos) {
        int i = field_or_throw(rows, strip(terms[0]), expr);
        return rows.rows.at(r)[static_cast<std::size_t>(i)];
    }
    std::string out;
    for (auto t : terms) out += eval_term(t, rows, r, expr);
    return out;
}

namespace {

// Lays bands on pages.
class Composer {
public:
    // The arguments are held by reference and must outlive the Composer. The page size has to be
    // set, and swapped for landscape, before the bands are checked, since check_fits measures
    // against doc_.height.
    Composer(const Layout& l, const RowSet& rows, const PrintValues& v, const TextMeasure& m)
        : l_(l), rows_(rows), v_(v), measure_(m) {
        paper_size(l.page_size, doc_.width, doc_.height);
        if (l.landscape) std::swap(doc_.width, doc_.height);
        doc_.page_size = l.page_size;
        doc_.landscape = l.landscape;
        check_fits(l.page_header, "page_header");
        check_fits(l.page_footer, "page_footer");
        check_fits(l.detail, "detail");
        check_fits(l.summary, "summary");
        for (const auto& g : l.groups) {
            check_fits(g.header, "group header");
            check_fits(g.footer, "group footer");
        }
    }

    // Runs once per Composer, because the finished document is moved out at the end.
    Document run() {
        const std::size_t n = rows_.rows.size();
        const std::size_t levels = l_.groups.size();
        std::vector<Cell> keys(levels);
        std::vector<std::size_t> group_start(levels, 0);
        // Without rows the first page is opened with npos, for which field values are blank.
        new_page(n ? 0 : npos);
        for (std::size_t r = 0; r < n; ++r) {
            // The outermost level whose key changes; every inner level changes with it.
            std::size_t changed = levels;
            for (std::size_t g = 0; g < levels; ++g) {
                Cell k = eval_expr(l_.groups[g].on, rows_, r);
                // The loop goes on after a change because the keys of the inner levels must be
                // refreshed too. With groups region and city, a new city gives changed = 1 and
                // closes the city only; a new region gives 0 and closes both.
                if (r == 0 || k != keys[g]) {
                    changed = std::min(changed, g);
                }
                keys[g] = std::move(k);
            }
            if (r > 0 && changed < levels) {
                // Footers close from the innermost level outwards. They show fields of row r - 1,
                // the last row of the ending group, and sum over its rows from group_start[g] up
                // to but not including r.
                for (std::size_t g = levels; g-- > changed;)
                    place(l_.groups[g].footer, r - 1, group_start[g], r);
            }
            for (std::size_t g = changed; g < levels; ++g) {
                // The end is looked up in advance so that sums in a group header already cover
                // rows that are not yet placed.
                std::size_t end = group_end(g, r);
                group_start[g] = r;
                const Band& h = l_.groups[g].header;
                // A group header is kept with the headers inside it and its first row.
                double keep = fit(l_.detail, r, 0, n).height;
                for (std::size_t k = g; k < levels; ++k)
                    keep += fit(l_.groups[k].header, r, r, group_end(k, r)).height;
                // No break is made on a page that holds nothing below its header, which would only
                // leave a blank page behind. The 1e-9 absorbs rounding in the added heights, so a
                // block that exactly fills the page stays on it.
                if (!page_empty() &&
                    ((h.page_break && r > 0) || y_ + keep > body_bottom() + 1e-9)) {
                    finish_page();
                    new_page(r);
                }
                place(h, r, r, end);
            }
            place(l_.detail, r, 0, n);
        }
        if (n > 0) {
            for (std::size_t g = levels; g-- > 0;)
                place(l_.groups[g].footer, n - 1, group_start[g], n);
        }
        // The summary aggregates over the whole row set and takes its plain fields from the last
        // row.
        place(l_.summary, n ? n - 1 : npos, 0, n);
        finish_page();
        // Only now is the number of pages final; emit left these texts empty and stored what goes
        // around the number.
        const std::string count = std::to_string(doc_.pages.size());
        for (auto& p : doc_.pages)
            for (auto& op : p.ops)
                if (op.page_count) op.text = op.before + count + op.after;
        return std::move(doc_);
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Both the limit for the body and the top edge of the page footer.
    double body_bottom() const {
        return doc_.height - l_.margin_bottom -
               (l_.page_footer.present ? l_.page_footer.height : 0);
    }

    // The height between the page header and the page footer.
    double body_room() const {
        return doc_.height - l_.margin_top - l_.margin_bottom -
               (l_.page_header.present ? l_.page_header.height : 0) -
               (l_.page_footer.present ? l_.page_footer.height : 0);
    }

    void check_fits(const Band& b, const char* name) const {
        double room = body_room();
        // Header and footer are already taken off in body_room, so they are measured against the
        // full page height. They are recognised by address, so the layout's own bands must be
        // passed, not copies.
        if (&b == &l_.page_header || &b == &l_.page_footer) room = doc_.height;
        if (b.present && b.height > room)
            throw xbase::Error(xbase::errc::invalid_argument,
                               std::string("the ") + name + " band is taller than the page");
    }

    // Last row (exclusive) of the group of level g that begins at row r.
    std::size_t group_end(std::size_t g, std::size_t r) const {
        // The keys of the outer levels are compared as well: when the next region begins with the
        // same city name, the city group still ends.
        std::vector<Cell> first;
        for (std::size_t k = 0; k <= g; ++k) first.push_back(eval_expr(l_.groups[k].on, rows_, r));
        std::size_t e = r + 1;
        for (; e < rows_.rows.size(); ++e) {
            bool same = true;
            for (std::size_t k = 0; k <= g && same; ++k)
                same = eval_expr(l_.groups[k].on, rows_, e) == first[k];
            if (!same) break;
        }
        return e;
    }

    bool page_empty() const { return y_ <= body_top_ + 1e-9; }

    void new_page(std::size_t row) {
        // The page is added before its header is emitted, because emit writes to the last page and
        // the page number is the count of pages so far.
        doc_.pages.emplace_back();
        y_ = l_.margin_top;
        last_row_ = row;
        if (l_.page_header.present) {
            emit(l_.page_header, row, 0, rows_.rows.size(), y_);
            y_ += l_.page_header.height;
        }
        // Taken after the header, so page_empty can tell whether anything has been placed below
        // it.
        body_top_ = y_;
    }

    void finish_page() {
        // Fields in the footer come from the last row placed on this page, or from the row that
        // opened it if none was. The footer must therefore be emitted before new_page changes
        // last_row_.
        if (l_.page_footer.present)
            emit(l_.page_footer, last_row_, 0, rows_.rows.size(), body_bottom());
    }

    // A band as it stands for one row: its height and the height of each item.
    struct Fitted {
        double height = 0;
        std::vector<double> item_h;
    };

    bool holds(const Source& c, std::size_t r, std::size_t from, std::size_t to) const {
        const Cell v = value_of(c, r, from, to).cell;
        if (!c.equals) return cell_truthy(v);
        // Compared as text with outer blanks ignored. The layout's text is converted first because
        // cells hold CP949 bytes.
        return xbase::trim(cell_text(v)) == xbase::trim(xbase::to_cp949(*c.equals));
    }

    bool shown(const Item& it, std::size_t r, std::size_t from, std::size_t to) const {
        // Both conditions must agree: an item is hidden if `when` fails or if `unless` holds.
        if (it.when.kind != SourceKind::none && !holds(it.when, r, from, to)) return false;
        if (it.unless.kind != SourceKind::none && holds(it.unless, r, from, to)) return false;
        return true;
    }

    // Cells that grow take the height of their wrapped text; the band grows by
    // the most any of them grew, so the space below them stays as laid out.
    Fitted fit(const Band& b, std::size_t r, std::size_t from, std::size_t to) const {
        Fitted f;
        // An absent band has height 0 and no item heights, so callers may add it up without
        // checking.
        if (!b.present) return f;
        f.height = b.height;
        f.item_h.reserve(b.items.size());
        double extra = 0;
        const double room = body_room();
        for (const auto& it : b.items) {
            double h = it.h;
            // A page total is not measured, since its text is unknown until the last page is done.
            if (it.kind == Item::Kind::text && it.grow && measure_ &&
                it.source.kind != SourceKind::page_count && shown(it, r, from, to)) {
                const std::string text = text_of(it, r, from, to);
                if (!text.empty()) h = std::max(h, measure_(text, font_of(it), it.w));
                extra = std::max(extra, h - it.h);
            }
            f.item_h.push_back(h);
        }
        if (extra > 0) {
            // Growth stops at the body height, and the excess is taken off the grown items. With a
            // band of 10, room of 100 and an item of 8 that measures 120, extra is 112, grown is
            // 100 and cut is 22, so the item gets 98. No item falls below its laid-out height.
            const double grown = std::min(b.height + extra, std::max(b.height, room));
            const double cut = b.height + extra - grown;
            for (std::size_t i = 0; i < b.items.size(); ++i)
                if (f.item_h[i] > b.items[i].h)
                    f.item_h[i] = std::max(b.items[i].h, f.item_h[i] - cut);
            f.height = grown;
        }
        return f;
    }

    // Places a band for row r; aggregates run over rows [from, to).
    void place(const Band& b, std::size_t r, std::size_t from, std::size_t to) {
        if (!b.present) return;
        const Fitted f = fit(b, r, from, to);
        // A band that does not fit moves to the next page as a whole. On an empty page it is
        // placed anyway, since a further page would offer no more room.
        if (y_ + f.height > body_bottom() + 1e-9 && !page_empty()) {
            finish_page();
            new_page(r);
        }
        emit(b, r, from, to, y_, &f);
        y_ += f.height;
        if (r != npos) last_row_ = r;
    }

    struct Value {
        Cell cell;
        int decimals = -1;
    };

    Value value_of(const Source& s, std::size_t r, std::size_t from, std::size_t to) const {
        switch (s.kind) {
            case SourceKind::text:
                return {xbase::to_cp949(s.text)};
            case SourceKind::field: {
                // There is no row to read from when the row set is empty.
                if (r == npos) return {std::string()};
                Cell c = eval_expr(s.text, rows_, r);
                int dec = -1;
                if (std::holds_alternative<double>(c)) {
                    int i = rows_.index_of(strip(s.text));
                    // Only a plain field name is found here, so its number prints with the field's
                    // own decimals; otherwise -1 stays and format_number drops trailing zeros.
                    if (i >= 0) dec = rows_.fields[static_cast<std::size_t>(i)].decimals;
                }
                return {c, dec};
            }
            case SourceKind::pdata:
                return {v_.pdata(s.row, s.col)};
            case SourceKind::ldata:
                return {v_.ldata};
            case SourceKind::page_number:
                return {static_cast<double>(doc_.pages.size())};
            case SourceKind::page_count:
                return {std::string()};
            case SourceKind::sum: {
                double total = 0;
                int dec = -1;
                // Text cells are added by their numeric reading, so a sum also works over
                // expressions that yield text. Logical cells add nothing.
                for (std::size_t i = from; i < to && i < rows_.rows.size(); ++i) {
                    Cell c = eval_expr(s.text, rows_, i);
                    if (const auto* d = std::get_if<double>(&c))
                        total += *d;
                    else if (const auto* t = std::get_if<std::string>(&c))
                        total += field_number(*t);
                }
                int fi = rows_.index_of(strip(s.text));
                if (fi >= 0) dec = rows_.fields[static_cast<std::size_t>(fi)].decimals;
                return {total, dec};
            }
            case SourceKind::rows:
                return {static_cast<double>(to > from ? to - from : 0)};
            case SourceKind::none:
                break;
        }
        return {};
    }

    std::string display(const Item& it, const Value& v) const {
        std::string bytes;
        if (it.format) {
            double d = 0;
            bool blank_text = false;
            if (const auto* n = std::get_if<double>(&v.cell))
                d = *n;
            else if (const auto* t = std::get_if<std::string>(&v.cell)) {
                blank_text = xbase::trim(*t).empty();
                d = field_number(*t);
            } else if (const auto* b = std::get_if<bool>(&v.cell))
                d = *b ? 1 : 0;
            else
                blank_text = true;
            // With blank_zero, blank text prints as nothing instead of going through the number
            // format.
            bytes =
                blank_text && it.format->blank_zero ? std::string() : format_number(d, *it.format);
        } else if (const auto* n = std::get_if<double>(&v.cell)) {
            NumberFormat nf;
            nf.decimals = v.decimals;
            bytes = format_number(*n, nf);
        } else {
            bytes = cell_text(v.cell);
        }
        std::string_view view = bytes;
        // Centred text loses blanks on both sides, as leading ones would push it off centre. For
        // other alignments leading blanks are kept as part of the value.
        view = it.align == HAlign::center ? xbase::trim(view) : xbase::rtrim(view);
        return xbase::from_cp949(view);
    }

    FontSpec font_of(const Item& it) const {
        FontSpec font = l_.font;
        if (!it.font.family.empty()) font.family = it.font.family;
        if (it.font.size > 0) font.size = it.font.size;
        if (it.font.bold) font.bold = it.font.bold;
        if (it.font.italic) font.italic = it.font.italic;
        return font;
    }

    std::string text_of(const Item& it, std::size_t r, std::size_t from, std::size_t to) const {
        // display already returns UTF-8, so the layout's prefix and suffix are joined without
        // conversion and keep their own blanks.
        return it.prefix + display(it, value_of(it.source, r, from, to)) + it.suffix;
    }

    void emit(const Band& b, std::size_t r, std::size_t from, std::size_t to, double top,
              const Fitted* fitted = nullptr) {
        auto& page = doc_.pages.back();
        for (std::size_t i = 0; i < b.items.size(); ++i) {
            const Item& it = b.items[i];
            // A hidden item is skipped here, but fit still stored a height for it, so index i
            // points to the right entry of item_h.
            if (!shown(it, r, from, to)) continue;
            DrawOp op;
            op.pen = it.pen;
            switch (it.kind) {
                case Item::Kind::line:
                    op.kind = DrawOp::Kind::line;
                    op.x = l_.margin_left + it.x, op.y = top + it.y;
                    // For a line, w and h are the end point and not an extent, so the margin and
                    // band top are added to them too: with a margin of 15, x = 10 and w = 50 draw
                    // from 25 to 65. A box keeps w and h as its size.
                    op.w = l_.margin_left + it.w, op.h = top + it.h;
                    break;
                case Item::Kind::box:
                    op.kind = DrawOp::Kind::box;
                    op.x = l_.margin_left + it.x, op.y = top + it.y, op.w = it.w, op.h = it.h;
                    op.fill = it.fill;
                    break;
                case Item::Kind::text: {
                    op.kind = DrawOp::Kind::text;
                    op.x = l_.margin_left + it.x, op.y = top + it.y, op.w = it.w;
                    // Page headers and footers are emitted without fitted heights, so their items
                    // keep the laid-out height.
                    op.h = fitted ? fitted->item_h[i] : it.h;
                    op.font = font_of(it);
                    op.align = it.align, op.valign = it.valign;
                    op.clip = it.clip, op.wrap = it.wrap;
                    if (it.source.kind == SourceKind::page_count) {
                        op.page_count = true;
                        op.before = it.prefix;
                        op.after = it.suffix;
                    } else {
                        op.text = text_of(it, r, from, to);
                    }
                    break;
                }
            }
            page.ops.push_back(std::move(op));
        }
    }

    const Layout& l_;
    const RowSet& rows_;
    const PrintValues& v_;
    const TextMeasure& measure_;
    Document doc_;
    // Where the next band goes, measured from the top edge of the page.
    double y_ = 0;
    double body_top_ = 0;
    // The row whose fields the page footer shows; npos while there is none.
    std::size_t last_row_ = npos;
};

}  // namespace

Document compose(const Layout& layout, const RowSet& rows, const PrintValues& values,
                 const TextMeasure& measure) {
    return Composer(layout, rows, values, measure).run();
}

}  // namespace printrunner
