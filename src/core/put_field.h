#pragma once

// Writes that leave a field alone when it holds the value already: a row
// rewritten with what it has stays byte for byte as it was, and a shared
// table is spared the write, its lock and its index check.

#include <string>
#include <string_view>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace core {

// A character field, the value cut or blank-padded to the field's width.
inline void put_text(xbase::Table& t, std::string_view field, std::string_view value) {
    const int i = t.field_index(field);
    if (i < 0) return;
    const std::string want = xbase::pad_bytes(value, static_cast<std::size_t>(t.field(i).width));
    if (t.str(i) != want) t.replace(i, want);
}

// A numeric field; a blank field is written even for 0.
inline void put_num(xbase::Table& t, std::string_view field, double value) {
    const int i = t.field_index(field);
    if (i < 0) return;
    if (t.num(i) != value || xbase::trim(t.str(i)).empty()) t.replace(i, value);
}

// A 44-byte foodstuff key (cut or blank-padded to 44) over the four key
// fields foodstuffs, std1, std2 and unit, each written only when it differs.
inline void put_key(xbase::Table& t, std::string_view key) {
    const std::string k = xbase::pad_bytes(key, 44);
    const std::string_view v = k;
    put_text(t, "foodstuffs", v.substr(0, 20));
    put_text(t, "std1", v.substr(20, 10));
    put_text(t, "std2", v.substr(30, 10));
    put_text(t, "unit", v.substr(40, 4));
}

}  // namespace core
