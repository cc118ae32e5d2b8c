#pragma once

// Day keys: the eight digits "yyyymmdd" the day tables are sought by, made of
// the character fields `yyyy`, `mm` and `dd` of their rows.

#include <string>
#include <string_view>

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

}  // namespace core
