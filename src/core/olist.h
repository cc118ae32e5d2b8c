#pragma once

// The open-screen registry `olist` of the program folder: one row per
// screen code (ono 1 open, 0 closed) and numbered slot rows of kind "menu"
// or "mmen" that name private scratch tables in tempx. Rows are found by a
// scan in record order; the table has no index.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace core {

// `olist` of the program folder, opened shared when it is not open, selected.
xbase::Table& olist_table();

// Registration: the first row of this screen code gets ono (1 open, 0
// closed); a row is appended the first time the code is marked.
void olist_mark(std::string_view code, int ono);
// The ono of the code's row; -1 when it has no row.
int olist_state(std::string_view code);

// Takes a slot of kind "menu" or "mmen": recalls the first deleted row of
// that kind in record order, else appends the highest number seen + 1.
// Returns the slot number.
int olist_take_slot(std::string_view kind);
// Frees a slot taken by a closing screen (a logical delete of its row).
void olist_free_slot(std::string_view kind, int number);
// "menu3": the slot's name, which names its scratch table.
std::string slot_name(std::string_view kind, int number);
// The slot's scratch table in tempx, copied from tempx\<kind>0000 when it
// does not exist yet.
std::filesystem::path slot_table(std::string_view kind, int number);

// The screens openclose can close, by their four-letter code.
bool is_screen_code(std::string_view code);

// Open screens and how to close them: a screen enters itself when it opens
// and leaves when it has closed.
void register_open_screen(std::string_view code, std::function<void()> close);
void forget_open_screen(std::string_view code);
bool is_screen_open(std::string_view code);

// Closes every screen registered open in `olist`; slot rows and screens that
// are no longer open are passed over. Changes no row itself.
void openclose();
// Closes the one screen of that code when it is open, as openclose would,
// and leaves every other screen open.
void close_open_screen(std::string_view code);

}  // namespace core
