#pragma once

// Turns a layout, the rows to print and the header values into pages of
// drawing operations (millimetres from the paper's top-left corner). Painting
// them is render.h's work; keeping the two apart lets the page flow be
// checked without a paint device.

#include <functional>
#include <string>
#include <vector>

#include "printrunner/layout.h"
#include "printrunner/parsers.h"

namespace xbase {
class Table;
}

namespace printrunner {

// The rows of a job, read once: field names and types, and one cell per field.
struct RowSet {
    struct Field {
        std::string name;  // upper case as stored
        char type = 'C';
        int decimals = 0;
    };
    std::vector<Field> fields;
    std::vector<std::vector<Cell>> rows;

    int index_of(std::string_view name) const;  // -1 when absent; case-insensitive
};

// The rows from the table's current row to its end, in its current order
// (deleted rows as the program-wide switch says).
RowSet read_rows(xbase::Table& table);

struct DrawOp {
    enum class Kind { text, line, box } kind = Kind::text;
    double x = 0, y = 0, w = 0, h = 0;  // line: from (x, y) to (w, h)
    std::string text;                   // UTF-8
    FontSpec font;                      // resolved: family and size always set
    HAlign align = HAlign::left;
    VAlign valign = VAlign::middle;
    bool clip = true;
    bool wrap = false;
    double pen = 0.2;
    std::string fill;
    bool page_count = false;    // text still to receive the page count
    std::string before, after;  // prefix and suffix kept for the page count
};

struct Page {
    std::vector<DrawOp> ops;
};

struct Document {
    std::string page_size = "A4";
    bool landscape = false;
    double width = 210, height = 297;  // mm, as oriented
    std::vector<Page> pages;
};

// Paper size in millimetres (portrait) of a size name; throws
// xbase::Error invalid_argument for an unknown name.
void paper_size(const std::string& name, double& width, double& height);

// A number as a layout shows it.
std::string format_number(double value, const NumberFormat& f);

// Evaluates a field expression on row r; a single plain field keeps its type.
Cell eval_expr(const std::string& expr, const RowSet& rows, std::size_t r);

// The height in millimetres that a text (UTF-8) takes in a font when it is
// wrapped to a width in millimetres. The painting side gives the real one
// (render.h); the page flow only asks it about cells that grow.
using TextMeasure =
    std::function<double(const std::string& text, const FontSpec& font, double width)>;

// The whole document. A report without rows still gets one page (headers,
// summary and footer), as a printed list of nothing should. Without a
// measure, cells that grow keep the height the layout gives them. A grown
// band is never taller than the body of a page: what does not fit is cut.
Document compose(const Layout& layout, const RowSet& rows, const PrintValues& values,
                 const TextMeasure& measure = {});

}  // namespace printrunner
