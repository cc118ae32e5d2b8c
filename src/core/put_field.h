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

}  // namespace core
