#pragma once

// Meal-count rows written the way the set-up run and the head-count screen
// store them: the names as CP949, the figure, and the day when one is given
// (the template's rows have none).

#include <string_view>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace countrows {

// Row: anything with UTF-8 foodstuffs, std1, std2 and an ssort.
template <class Row>
void append(xbase::Table& t, const Row& r, double stock, std::string_view day = {}) {
    t.append_blank();
    if (!day.empty()) {
        t.replace("yyyy", day.substr(0, 4));
        t.replace("mm", day.substr(4, 2));
        t.replace("dd", day.substr(6, 2));
    }
    t.replace("foodstuffs", xbase::to_cp949(r.foodstuffs));
    t.replace("std1", xbase::to_cp949(r.std1));
    t.replace("std2", xbase::to_cp949(r.std2));
    t.replace("ssort", r.ssort);
    t.replace("stock", stock);
}

}  // namespace countrows
