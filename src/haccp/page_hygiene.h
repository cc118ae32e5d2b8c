#pragma once

// What the hygiene pages (fridges, workers, tableware, facilities) do beyond
// the common page frame: New adds an item of the page's kind, and a name
// typed into the list renames the item its row stands for. Each list row is
// tied to its own `hygiene` row, so items of one name stay apart. Every
// change is written at once. Texts are CP949 bytes.

#include <cstdint>
#include <string_view>

namespace haccp {

class Screen;

// A name is at most this many bytes.
inline constexpr int hygiene_name_bytes = 20;

// New: an item of the page's kind named by new_item_text(), printed on the
// page, is appended to `hygiene`, and a row standing for it to the end of the
// list, its print cell marked. Returns that list row's record; 0 on a page
// that lists no hygiene items.
std::uint32_t add_hygiene_item(int page);

// Typing in a name cell: the screen's pending-edit flag `id3` becomes 3.
void name_typed(Screen& screen);
// The typed text is shown by list row `recno` (cut to 20 bytes).
void show_name(std::uint32_t recno, std::string_view text);
// The cursor moved on from list row `recno` (or left the list): with the
// flag at 3 the flag is cleared and the row's item takes the row's name.
// True when a name was stored.
bool name_left(Screen& screen, int page, std::uint32_t recno);

}  // namespace haccp
