#pragma once

// The copy of a work path's meal counts of one day into a common folder's
// `sfdbf4a`, where several work paths keep their counts of the same days
// side by side, told apart by `id2`. A row belongs to a work path when the
// first four bytes of its `id2` (institution, dining hall, serving line, meal
// time) equal those of the path's code; a row whose fourth byte is blank
// belongs to no work path and is taken over or removed by the copy.
//
// On a date new in the target the copy seeds twelve yearly summary rows,
// so that the running totals and the day counter go on there: "연급식인원"
// ("9$") for groups 8, 9 and A, and "연급식회수" ("9#", group B), each for
// meal times 1 to 3, with `id2` = the code's first three bytes + the meal
// time. Their values come from the latest earlier date of the target, else
// its earliest later one (zeros in an empty table).

#include <string_view>

#include "xbase/table.h"

namespace planning {

// The meal counts of `ymd1` in `source` (the work folder's `sfdbf4a`) into
// the `sfdbf4a` of the folder named in tdir(4), opened under the alias
// `ssfdbf4a` and closed again: this path's rows of the date rewritten in
// place, rows without a meal-time digit taken over, new rows appended with
// the whole code, the surplus deleted. Rows of other work paths keep their
// values and places.
void save4a(xbase::Table& source, std::string_view ymd1, std::string_view id2);

}  // namespace planning
