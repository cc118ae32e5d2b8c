#pragma once

// The inspection sheets "검수서" and "검수서(HACCP)": the rows of sfrep14
// (built by newrep41) on pages of 45 and then 54 rows, with the storekeeper,
// the inspector and the witness who sign them, or the export
// excel\order711.txt / order712.txt.

#include <cstddef>
#include <string>

#include "orderdocs/bid_forms.h"

namespace orderdocs {

inline constexpr std::size_t inspection_sheet = 7;
inline constexpr std::size_t haccp_inspection_sheet = 8;

// One signatory: rank and name of the lconfig record "z@" + role (40
// blanks when there is none), then the record's own label from `device`
// bytes [label_at, 20) when not blank (with `after` appended), else the
// default label.
std::string signatory(std::string_view role, std::size_t label_at, std::string_view after,
                      std::string_view fallback);

// `document` is one of the two above. The execution mark is not sent.
// False when the user left a wait: the later pages are not sent.
bool prnrep71(std::size_t document, PrintMode mode, const RowsPrint& w,
              const PrintRoute& route = {});

}  // namespace orderdocs
