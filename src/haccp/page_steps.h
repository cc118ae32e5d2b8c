#pragma once

// The own controls of the foodstuff pages 4 and 5 over the foodstuff of the
// current list row: the washing and disinfection marks (page 4), the
// thawing method and the foodstuff's key (page 5). Each mark is written
// into the foodstuff's attribute row at once and the row's colour cells
// follow it; the row stays listed until the list is next built. The dish
// pages 6 to 9 and 13 have no controls beyond the print and improvement
// boxes every page has.
//
// Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <string>

namespace haccp {

inline constexpr int wash_page = 4;
inline constexpr int thaw_page = 5;

// What pages 4 and 5 show of the foodstuff of list row `recno`.
struct FoodstuffMarks {
    std::uint32_t item = 0;  // its attribute row, 0 for a row without one
    bool wash = false;
    bool disinfect = false;
    int thaw = 0;  // 1 .. 3 as chosen, 0 for none (an unknown code too)
};
FoodstuffMarks foodstuff_marks(int page, std::uint32_t recno);

// The key box: the row's name and its two specifications, each trimmed,
// joined by "." (a name without specifications ends in ".."); empty for a
// row without a name.
std::string key_text(std::uint32_t recno);

// Page 4's boxes: `wash` or `disinfect` of the row's foodstuff written 1 or
// 0, and the row's cells coloured. False, storing nothing, for a row
// without a foodstuff.
bool set_wash(std::uint32_t recno, bool washed);
bool set_disinfect(std::uint32_t recno, bool disinfected);
// Page 5's options: `thaw` written 1, 2 or 3 and the row's cell coloured.
// False, storing nothing, for another method or a row without a foodstuff.
bool set_thaw(std::uint32_t recno, int method);

// The captions in the running language: the wash and disinfect boxes, and
// the three thawing methods in option order.
std::array<std::string, 2> wash_captions();
std::array<std::string, 3> thaw_captions();

}  // namespace haccp
