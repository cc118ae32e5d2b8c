#pragma once

// Day keys: the eight digits "yyyymmdd" the day tables are sought by, made of
// the character fields `yyyy`, `mm` and `dd` of their rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace core {

// The day key of the current row.
inline std::string day_key(const xbase::Table& t) {
    return t.str("yyyy") + t.str("mm") + t.str("dd");
}

// Raises invalid_argument unless `day` is eight digits: a shorter key would
// seek the rows of a whole month or year.
inline void check_day_key(std::string_view day) {
    bool ok = day.size() == 8;
    for (char c : day) ok = ok && c >= '0' && c <= '9';
    if (!ok)
        throw xbase::Error(xbase::errc::invalid_argument,
                           "not a date key: '" + std::string(day) + "'");
}

// Puts the table in the order of `tag` unless it is in it already.
inline void use_order(xbase::Table& t, std::string_view tag) {
    if (!xbase::ascii_iequals(t.order(), tag)) t.set_order(tag);
}

// The record numbers of the rows of `date`, in the order of `tag` (a tag on
// the day key), from the first one.
inline std::vector<std::uint32_t> rows_of_date(xbase::Table& t, std::string_view tag,
                                               std::string_view date) {
    use_order(t, tag);
    std::vector<std::uint32_t> out;
    for (bool hit = t.seek(date); hit && !t.eof() && day_key(t) == date; t.skip(1))
        out.push_back(t.recno());
    return out;
}

// Calls body(t) for each row of `date` in the order of `tag` (a tag on the
// day key), from the first one, while the walk stands on it: the body only
// reads, it neither writes nor moves the cursor. A shared table reads a row
// from the file again when it is gone back to, so that one walk costs one
// read a row where collecting the rows and going to each costs two.
template <class Body>
inline void walk_rows_of_date(xbase::Table& t, std::string_view tag, std::string_view date,
                              Body body) {
    use_order(t, tag);
    const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd");
    for (bool hit = t.seek(date); hit && !t.eof() && t.str(y) + t.str(m) + t.str(d) == date;
         t.skip(1))
        body(t);
}

// The fields a blank row has blank: all but the day key's.
inline std::vector<int> non_key_fields(const xbase::Table& t) {
    std::vector<int> others;
    for (std::size_t i = 0; i < t.fields().size(); ++i) {
        const std::string& name = t.fields()[i].name;
        if (!xbase::ascii_iequals(name, "yyyy") && !xbase::ascii_iequals(name, "mm") &&
            !xbase::ascii_iequals(name, "dd"))
            others.push_back(static_cast<int>(i));
    }
    return others;
}

// Whether the current row is one drop_blank_rows deletes (not deleted yet,
// every field of `others` blank).
inline bool is_blank_row(const xbase::Table& t, const std::vector<int>& others) {
    if (t.deleted()) return false;
    for (int f : others)
        if (!xbase::trim(t.str(f)).empty()) return false;
    return true;
}

// Deletes the rows an append cut short left with nothing but (a part of) the
// date of `day`: a day key blank, the year or the year and month of `day`,
// or `day` itself, with every other field blank. A row with anything else in
// it stays.
// `tag` is a tag on the day key. Without `with_day`, the rows of `day`
// itself are left to the caller: its own walk of them judges them (see
// is_blank_row), or it has taken each over or deleted it already.
inline void drop_blank_rows(xbase::Table& t, std::string_view tag, std::string_view day,
                            bool with_day = true) {
    check_day_key(day);
    const std::string year(day.substr(0, 4)), month(day.substr(4, 2));
    const std::vector<int> others = non_key_fields(t);
    const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd");
    for (const std::string& key :
         {std::string(8, ' '), year + "    ", year + month + "  ", std::string(day)}) {
        if (!with_day && key == day) continue;
        // Each row judged while the walk stands on it, removed after the walk.
        std::vector<std::uint32_t> rows;
        use_order(t, tag);
        for (bool hit = t.seek(key); hit && !t.eof() && t.str(y) + t.str(m) + t.str(d) == key;
             t.skip(1))
            if (is_blank_row(t, others)) rows.push_back(t.recno());
        for (std::uint32_t rec : rows) {
            t.go(rec);
            t.remove();
        }
    }
}

}  // namespace core
