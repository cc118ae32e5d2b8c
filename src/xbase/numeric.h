#pragma once

// Numbers as xBase stores them in N and F fields: ASCII, right-aligned,
// rounded to the field's decimals; read back like VAL.

#include <cstddef>
#include <string_view>

namespace xbase {

// Writes value into out[0..width) right-aligned with `decimals` decimals,
// rounding half away from zero on the decimal value the double stands for
// (2.675 gives 2.68). False when it does not fit: out is then all '*'.
bool format_number(double value, int width, int decimals, char* out);

// VAL: leading blanks (and NULs) skipped, an optional sign, digits with one
// decimal point and an optional exponent; stops at the first byte that does
// not continue the number. Nothing numeric gives 0.
double parse_val(std::string_view text);

}  // namespace xbase
