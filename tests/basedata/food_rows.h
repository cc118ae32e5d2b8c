#pragma once

// A foodstuff row written the way the master stores it, for the tests that
// need one with every display column followed: the names as CP949, std1
// "s1", protein a tenth of the calories and vitamin C a hundredth.

#include <cstdint>
#include <string>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace foodrows {

// Appends the row to `t` (a foodstuff master) and returns its record number.
inline std::uint32_t append(xbase::Table& t, const std::string& name, const std::string& unit,
                            double calorie, double loss = 0, double mass = 0) {
    t.append_blank();
    t.replace("foodstuffs", xbase::to_cp949(name));
    t.replace("std1", "s1");
    t.replace("unit", xbase::to_cp949(unit));
    t.replace("calorie", calorie);
    t.replace("protein", calorie / 10);
    t.replace("vc", calorie / 100);
    t.replace("loss", loss);
    t.replace("mass", mass);
    return t.recno();
}

}  // namespace foodrows
