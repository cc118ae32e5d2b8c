#pragma once

// What the thirteen record pages of the HACCP screen share: which items a
// page lists and which print flag it keeps, its set-up (list heading, print
// and improvement captions, legend lines, line count), its activation, the
// hygiene list, and the edits of the current item through the print box, the
// improvement box, the legend boxes and the line-count spinner.
//
// The item list is the scratch table `haccp123`; a list row stands for the
// attribute row found by its key (the dish name, the foodstuff key without
// its unit), or on a hygiene page for the `hygiene` row it is tied to. Every
// edit is written at once. Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "haccp/items.h"
#include "haccp/settings.h"

namespace haccp {

class Screen;

struct LegendDefault {
    const char* local;    // UTF-8
    const char* english;  // UTF-8
};

struct PageDef {
    int page;
    char letter;        // the hygiene kind of a hygiene page (item_kind), else 0
    const char* print;  // the print flag the page keeps
    bool improvement;   // the page has the improvement box
    const char* heading_keyword;
    const char* heading_local;  // UTF-8
    const char* heading_english;
    int colour_cells;    // colour columns between the name and the print cell
    bool print_heading;  // the print cell is headed "p"
    std::vector<LegendDefault> legend;
};

// Record pages 1 .. 13; anything else is refused (std::out_of_range).
const PageDef& page_def(int page);
bool is_record_page(int page);

// "text" + page + line + "-value", line from 1.
std::string legend_keyword(int page, int line);

// What a page shows once it is set up, in the running language.
struct PageSetup {
    std::string heading;      // the list's name column
    std::string print;        // the print check box
    std::string improvement;  // the improvement label; empty without the box
    std::string lines_label;  // the line-count record's device text
    std::vector<std::string> legend;
    int lines = 0;
};
// Page set-up: the texts are read from `ldefine`, their rows appended with
// the defaults when missing, and the line-count record made in `lconfig`
// when missing. `ldefine` and `lconfig` must be open.
PageSetup setup_page(int page);

// A change of the line-count spinner, kept within 0 to 99 and written at
// once as two right-aligned characters.
void spinner_changed(int page, int value);

// Legend lines: typing sets the screen's pending flag `id3` to 3; leaving
// the box with the flag at 3 clears it and stores the text into `english`
// (running language "english") or `local`. True when stored.
void legend_typed(Screen& screen);
bool legend_left(Screen& screen, int page, int line, std::string_view text);

// One row of the item list, in the list's order.
struct ListRow {
    std::uint32_t recno = 0;
    std::string fss, foodstuffs, std1, std2;
    std::array<long, 4> colours{};  // gcolor1 .. gcolor4
};
std::vector<ListRow> list_rows();

// The rebuild of a dish or foodstuff page's list for the screen's active
// page: the day's items with their colours, one blank row for none.
using Rebuild = std::function<void(Screen&)>;

// Page activation: `activepage` becomes the page; a dish or foodstuff page
// runs the rebuild, a hygiene page builds its list.
void activate(Screen& screen, int page, const Rebuild& rebuild);
// The hygiene list of page 3, 10, 11 or 12: the items of the page's kind in
// name order, a placeholder "New" (print flag 0) stored first when the kind
// has none, each print cell coloured from the item's flag.
// Each list row is tied to its own `hygiene` row by that row's record number,
// kept in the list row's `hygiene_tie` field (hygiene pages draw no colour
// cells): two items of one name stay apart.
void build_hygiene_list(int page);
inline constexpr const char* hygiene_tie = "gcolor1";
// A list row at the end of the list for hygiene record `item`.
void append_hygiene_list_row(std::string_view name, bool printed, std::uint32_t item);
// The name of an item made by New or by a page of a kind without items.
std::string new_item_text();

// The attribute row that list row `recno` stands for, stood on in its table;
// false for a blank row or an item without a row.
bool link_item(int page, std::uint32_t recno);

// What the bound controls show of the item of list row `recno`.
struct ItemView {
    std::uint32_t item = 0;  // the attribute row's record, 0 for none
    bool printed = false;
    std::string improve;
};
ItemView item_view(int page, std::uint32_t recno);

// A click on the print box: the item's flag written at once and the row's
// print cell coloured. Nothing is stored for a row without an item.
void set_printed(int page, std::uint32_t recno, bool printed);
// The improvement note left in the box for attribute row `item` (of
// item_view, so that a list rebuilt since still finds the item), cut to its
// 20 bytes; an unchanged note is not written again.
void store_improve(int page, std::uint32_t item, std::string_view text);

}  // namespace haccp
