/*
 * Turns the text of a key expression into a list of field slices, then builds keys by copying
 * those slices out of record bytes. Both parsing entry points share parse_into() and differ only
 * in how they report its reason. The slices hold offsets copied at parse time, so evaluate() fits
 * only records of that layout, while evaluate_by_name() looks the fields up again in another one.
 */
#include "xbase/key_expr.h"

#include <cctype>

#include "xbase/codepage.h"
#include "xbase/error.h"

namespace xbase {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters: toupper is undefined for negative values, which a plain char can give
        // for bytes from 0x80 up.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view strip_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool is_name(std::string_view s) {
    if (s.empty()) return false;
    auto c0 = static_cast<unsigned char>(s[0]);
    if (!std::isalpha(c0) && c0 != '_') return false;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && u != '_') return false;
    }
    return true;
}

const FieldInfo* find_field(const std::vector<FieldInfo>& fields, std::string_view name) {
    for (const auto& f : fields) {
        if (same_name(f.name, name)) return &f;
    }
    return nullptr;
}

// Copies `width` bytes of the record at `offset`, blanks where it is short.
void append_field(std::string& out, std::string_view record, int offset, int width) {
    for (int i = 0; i < width; ++i) {
        std::size_t at = static_cast<std::size_t>(offset + i);
        out.push_back(at < record.size() ? record[at] : ' ');
    }
}

// Parses into `out`; returns the reason on failure.
std::string parse_into(std::string_view text, const std::vector<FieldInfo>& fields,
                       std::vector<KeyExpr::Part>& parts, int& length) {
    if (strip_blanks(text).empty()) return "the key expression is empty";
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        std::string_view piece = strip_blanks(
            text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
        // This also catches empty pieces: "a+" leaves one after the last plus and "a++b" one in
        // the middle, so both are refused.
        if (!is_name(piece)) {
            return "unsupported key expression \"" + std::string(text) +
                   "\": only character fields joined by + are allowed";
        }
        const FieldInfo* f = find_field(fields, piece);
        if (f == nullptr) return "key expression names an unknown field: " + std::string(piece);
        if (f->type != 'C') {
            return "key expression field " + std::string(piece) + " is not a character field";
        }
        if (f->width <= 0) return "key expression field " + std::string(piece) + " has no width";
        parts.push_back({f->name, f->offset, f->width});
        length += f->width;
        // Checked after each field, so the sum stops growing at the first excess: widths 200 and
        // 40 give 240 and pass, 200 and 41 fail.
        if (length > max_key_length) {
            return "key of \"" + std::string(text) + "\" is longer than 240 bytes";
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return {};
}

}  // namespace

std::optional<KeyExpr> KeyExpr::try_parse(std::string_view text,
                                          const std::vector<FieldInfo>& fields) {
    KeyExpr e;
    // A failure may leave some parts already added; they go away with the local object.
    if (!parse_into(text, fields, e.parts_, e.length_).empty()) return std::nullopt;
    e.text_ = std::string(text);
    return e;
}

KeyExpr KeyExpr::parse(std::string_view text, const std::vector<FieldInfo>& fields) {
    KeyExpr e;
    std::string why = parse_into(text, fields, e.parts_, e.length_);
    if (!why.empty()) throw Error(errc::index_expression, why);
    e.text_ = std::string(text);
    return e;
}

std::string KeyExpr::evaluate(std::string_view record) const {
    std::string key;
    key.reserve(static_cast<std::size_t>(length_));
    // Each part gives exactly its width, trailing blanks included, so every key has length_ bytes:
    // parts of width 3 and 2 holding "ab" and "c" give "ab c ".
    for (const auto& p : parts_) append_field(key, record, p.offset, p.width);
    return key;
}

std::string KeyExpr::evaluate_by_name(const std::vector<FieldInfo>& other_fields,
                                      std::string_view other_record) const {
    std::string key;
    key.reserve(static_cast<std::size_t>(length_));
    for (const auto& p : parts_) {
        // Only the name and the target width come from the parsed part; offset and source width
        // must come from the other table, whose layout may differ.
        const FieldInfo* f = find_field(other_fields, p.name);
        std::string piece;
        // A missing field leaves the piece empty, so the padding below fills the whole width. When
        // five bytes go into a width of 4 and a double-byte character starts at the fourth, three
        // bytes and a blank remain.
        if (f != nullptr) append_field(piece, other_record, f->offset, f->width);
        // A wider field is cut like a stored value: never inside a double-byte character.
        key += f != nullptr && f->width > p.width
                   ? pad_bytes(piece, static_cast<std::size_t>(p.width))
                   : piece.append(static_cast<std::size_t>(p.width) - piece.size(), ' ');
    }
    return key;
}

}  // namespace xbase
