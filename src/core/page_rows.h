#pragma once

// What a paged grid needs of the rows it shows: a list over a cursor that
// reads only the page in view, steps between rows and tells the scroll bar
// where a row stands. Records are the cursor's record numbers; 0 is none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase {
class Table;
}

namespace core {

// A display column of a paged grid: a field of the list's table.
struct PageColumn {
    int field = -1;      // the engine's field index; -1 when the table has no such field
    std::string header;  // CP949
};

class PagedRows {
public:
    virtual ~PagedRows() = default;
    virtual xbase::Table& table() const = 0;
    // Up to n rows from `top` on, in the list's order; from the first row
    // when top is 0 or not a row of the list.
    virtual std::vector<std::uint32_t> page(std::uint32_t top, std::size_t n) = 0;
    // The row n rows before or after `from`, clamped to the first or last.
    virtual std::uint32_t step(std::uint32_t from, long n) = 0;
    virtual std::uint32_t first_row() = 0;
    virtual std::uint32_t last_row() = 0;
    // Whether a record is a row of the list now.
    virtual bool visible(std::uint32_t recno) const = 0;
    // The scroll bar: the rows of the list and where a row stands among them.
    virtual std::size_t extent() = 0;
    virtual std::size_t place_of(std::uint32_t recno) = 0;
    virtual std::uint32_t row_at_place(std::size_t place) = 0;
};

}  // namespace core
