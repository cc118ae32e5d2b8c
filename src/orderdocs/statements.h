#pragma once

// The purchase statements "구입지출명세서(종)" and "구입지출명세서(횡)": the
// whole of sfrep14 (built by newrep41) as one print job, not paged, or the
// export excel\order51.txt / order52.txt.

#include <cstddef>

#include "orderdocs/bid_forms.h"

namespace orderdocs {

inline constexpr std::size_t portrait_statement = 4;
inline constexpr std::size_t landscape_statement = 5;

// `document` is one of the two above. Only the title, the range text, the
// supplier line and the date box are sent; every other header slot is
// empty. False when the user left the wait.
bool prnrep5x(std::size_t document, PrintMode mode, const RowsPrint& w,
              const PrintRoute& route = {});
inline bool prnrep51(PrintMode mode, const RowsPrint& w, const PrintRoute& route = {}) {
    return prnrep5x(portrait_statement, mode, w, route);
}
inline bool prnrep52(PrintMode mode, const RowsPrint& w, const PrintRoute& route = {}) {
    return prnrep5x(landscape_statement, mode, w, route);
}

}  // namespace orderdocs
