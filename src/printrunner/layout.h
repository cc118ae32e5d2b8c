#pragma once

// Report layouts: one JSON file per report name in the reports folder.
//
//   {
//     "page":   {"size": "A4", "orientation": "portrait" | "landscape",
//                "margins": [left, top, right, bottom]},        // millimetres
//     "font":   {"family": "NanumGothic", "size": 9, "bold": false},
//     "page_header": band, "page_footer": band,
//     "groups": [{"on": expr, "header": band, "footer": band}],  // outermost first
//     "detail": band, "summary": band
//   }
//   band: {"height": mm, "items": [item...], "page_break": bool (group header only)}
//   item (position in mm inside the band, x from the left margin):
//     text cell: {"x","y","w","h", one value source, "align": "left"|"right"|"center",
//                 "valign": "top"|"middle"|"bottom", "font": {...}, "clip": true,
//                 "wrap": false, "grow": false, "prefix": "", "suffix": "",
//                 "format": {"decimals": 0, "thousands": false, "blank_zero": false},
//                 "when": source, "unless": source}
//     value sources: "text": fixed UTF-8 text | "field": expr of the current row |
//                 "pdata": [row, col] | "ldata": 1 | "page": "number" | "count" |
//                 "sum": expr (over the rows of the enclosing group, or all rows) |
//                 "rows": true (number of rows in that scope)
//     line: {"line": [x1, y1, x2, y2], "width": 0.2, "when", "unless"}
//     box:  {"box": [x, y, w, h], "width": 0.2, "fill": "#rrggbb", "when", "unless"}
//   "grow" (with "wrap"): the cell grows downward to hold its wrapped text, and
//   its band with it, so that a row is as tall as its longest text; "h" is
//   then the least height. Other cells of the band keep their place.
//   expr: field names joined by "+", each optionally left(f,n), right(f,n),
//         substr(f,start[,len]) or trim(f).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printrunner {

struct FontSpec {
    std::string family;  // empty: inherit
    double size = 0;     // points; 0: inherit
    std::optional<bool> bold;
    std::optional<bool> italic;
};

struct NumberFormat {
    int decimals = -1;  // -1: as the value comes
    bool thousands = false;
    bool blank_zero = false;
};

enum class SourceKind { none, text, field, pdata, ldata, page_number, page_count, sum, rows };

struct Source {
    SourceKind kind = SourceKind::none;
    std::string text;  // fixed text (UTF-8) or the expression
    int row = 0, col = 0;
};

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };

struct Item {
    enum class Kind { text, line, box } kind = Kind::text;
    double x = 0, y = 0, w = 0, h = 0;  // line: x,y to w,h as the end point
    Source source;
    Source when, unless;
    std::string prefix, suffix;  // UTF-8
    HAlign align = HAlign::left;
    VAlign valign = VAlign::middle;
    FontSpec font;
    bool clip = true;
    bool wrap = false;
    bool grow = false;  // only with wrap
    std::optional<NumberFormat> format;
    double pen = 0.2;  // mm
    std::string fill;  // box fill colour, empty: none
};

struct Band {
    bool present = false;
    double height = 0;
    bool page_break = false;
    std::vector<Item> items;
};

struct Group {
    std::string on;
    Band header, footer;
};

struct Layout {
    std::string page_size = "A4";
    bool landscape = false;
    double margin_left = 10, margin_top = 10, margin_right = 10, margin_bottom = 10;
    FontSpec font{"NanumGothic", 9, false, false};
    Band page_header, page_footer, detail, summary;
    std::vector<Group> groups;
};

// Parses a layout; throws xbase::Error (invalid_argument) naming what is wrong.
Layout parse_layout(const std::string& json_utf8, const std::string& what = "layout");
Layout load_layout(const std::filesystem::path& file);

// The layout file of a report name in one of `folders` (searched in order,
// the file name matched without regard to case). The report name must be a
// plain name: anything that could leave the folder is refused with
// xbase::Error invalid_argument; no file gives xbase::Error file_missing.
std::filesystem::path find_layout(const std::string& report,
                                  const std::vector<std::filesystem::path>& folders);

}  // namespace printrunner
