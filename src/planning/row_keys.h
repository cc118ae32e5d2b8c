#pragma once

// Small readings of the day's tables that the cost list, the cost sheet's
// grids, the nutrient panel, the stock window and the ledgers all make the
// same way: the foodstuff key of a row as stored, whether a key names
// anything, the bytes of `id2` one work path's rows share, the day key
// of a calendar day and back, and the writing of a day key into a row.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/put_field.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace planning {

// The 44-byte foodstuff key of the current row: its four key fields as they
// are stored, side by side.
inline std::string stored_key(const xbase::Table& t) {
    return t.str("foodstuffs") + t.str("std1") + t.str("std2") + t.str("unit");
}

// True when the name part of a key (its first 20 bytes) is blank.
inline bool blank_key_name(std::string_view key) {
    return xbase::rtrim(key.substr(0, std::min<std::size_t>(key.size(), 20))).empty();
}

// The bytes of `id2` all rows of one work path share: the first four of the
// code padded to its five.
inline std::string path_part(std::string_view id2) { return xbase::pad_bytes(id2, 5).substr(0, 4); }

// The day key "yyyymmdd" of a calendar day.
inline std::string day_key_of(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// The calendar date of a day key "yyyymmdd" as it stands; a key that names
// no date gives a date that is not ok().
inline std::chrono::year_month_day ymd_of_key(std::string_view key) {
    const int y = std::atoi(std::string(key.substr(0, 4)).c_str());
    const unsigned m = static_cast<unsigned>(std::atoi(std::string(key.substr(4, 2)).c_str()));
    const unsigned d = static_cast<unsigned>(std::atoi(std::string(key.substr(6, 2)).c_str()));
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m},
                                       std::chrono::day{d}};
}

// Writes a day key "yyyymmdd" (blank-padded to its eight bytes) into the
// `yyyy`, `mm` and `dd` fields of the current row.
inline void put_day_key(xbase::Table& t, std::string_view date) {
    const std::string d = xbase::pad_bytes(date, 8);
    core::put_text(t, "yyyy", d.substr(0, 4));
    core::put_text(t, "mm", d.substr(4, 2));
    core::put_text(t, "dd", d.substr(6, 2));
}

}  // namespace planning
