/*
 * Fills one row of a caller-sized field array that describes a table's structure; the array does
 * not grow here.
 */
#include "core/utility.h"
#include "xbase/error.h"

namespace core {

void mkdbf(xbase::Structure& fields, int n, std::string_view name, char type, int width,
           int decimals) {
    // Rows count from 1, so n = 1 fills fields[0]; the check comes before anything is written.
    if (n < 1 || static_cast<std::size_t>(n) > fields.size())
        throw xbase::Error(xbase::errc::invalid_argument, "field row " + std::to_string(n) +
                                                              " outside the field array of " +
                                                              std::to_string(fields.size()));
    auto& row = fields[static_cast<std::size_t>(n - 1)];
    row.name = std::string(name);
    row.type = type;
    row.width = width;
    row.decimals = decimals;
}

}  // namespace core
