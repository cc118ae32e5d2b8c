#pragma once

// The screen registry: one opener per screen code, so that any part of the
// program opens a screen of another subsystem by its code, without including
// it, and so that the main menu (and the toolbar and the buttons after it)
// can tell which screens exist.
//
// Registering a screen, once, at start-up, in the subsystem that owns it:
//
//     core::register_screen(core::screen::lbase11,
//                           [](const core::ScreenArgs& with) { basedata::open_lbase11(with); });
//
// Opening one, from anywhere:
//
//     g().tdata(7) = g().ldata(7);          // the hand-off values first
//     core::olist_mark("lb11", 1);           // the opener's registration in olist
//     core::open_screen(core::screen::lbase11, {caption});
//
// What an opening carries:
// - The arguments of the opening, in order, as ScreenArgs: a caption, a menu
//   code, a mode number, a table name, as the caller passes them. Texts are
//   CP949 bytes like every stored text; numbers are doubles.
// - Everything else goes as it always does: the caller sets the hand-off
//   values of the global state (tdata, tdir, tymd, ymd, ymda, ymdb, pdata,
//   menub, ldir(4) and ldir(5)) just before it opens the screen, and the
//   screen copies what it needs when it loads. Results come back through
//   tables, tdir(5), ymda and ymdb.
// - The opener's own steps stay with the caller: closing the registered
//   screens (openclose) or everything (cleanup), marking the screen's code
//   open in olist, the gates (a completed login, a combined path). They
//   differ from caller to caller for one screen, so the registered opener
//   only makes the screen and shows it. Screens are modeless: an opener
//   returns once its screen is open.
//
// Enabled from the registry: a menu item, toolbar button or button that opens
// a screen is enabled when that screen's code has an opener and disabled
// when it has none, so registering a screen enables every item that opens it
// without touching the menu. Bars read the registry when they are built (the
// main menu is built afresh at every login), so register before the windows
// are built: at start-up.
//
// Tests replace openers with recording ones (tests/support/recording_screens.h)
// and read back what was opened, with which arguments and hand-off values.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.h"

namespace core {

// The arguments of one opening, in the order the screen takes them.
using ScreenArgs = std::vector<Value>;
// Makes the screen and shows it. May raise xbase::Error, which reaches the
// caller of open_screen.
using Opener = std::function<void(const ScreenArgs&)>;

// The screen codes: the name of the form or class that is opened, as the
// rest of the program knows it. Each line says what its opening takes.
namespace screen {
// The week launcher, WITH the menu code: "menu1100" planning, "menu2100"
// ordering, "menu3100" stock in/out, "menu4240" stock printing.
inline constexpr std::string_view menulist = "menulist";
// The day, week and range chooser (the class of the same name, held in
// llist), no arguments: it reads tdata(1), tdata(3), tdata(7), ymd, ymda and
// ymdb when it is shown.
inline constexpr std::string_view llist = "llist";
// The HACCP records screen, no arguments.
inline constexpr std::string_view haccp = "haccp";
// The dish screen, WITH its caption.
inline constexpr std::string_view lbase11 = "lbase11";
// The foodstuff screen, WITH a caption whose beginning chooses editor or picker.
inline constexpr std::string_view lbase21 = "lbase21";
// The head-count screen, WITH a number (0 template, 1 a day) and a caption.
inline constexpr std::string_view lbase51 = "lbase51";
// The postal-code screen, no arguments (tdir(4) "posddds": view and edit).
inline constexpr std::string_view posddd = "posddd";
// The table browser, WITH a table file name ("" for the free mode).
inline constexpr std::string_view lbrowse = "lbrowse";
// The configuration screen, no arguments.
inline constexpr std::string_view lconfig = "lconfig";
// The transfer screens: the takeover (ldir(4) folder, ldir(5) table), the
// journal-data transfer, the base-data exchange WITH a menu code ("menu632",
// "menu732", "menu733", "menu734") and the carry-over, the others without
// arguments.
inline constexpr std::string_view sfdtin31 = "sfdtin31";
inline constexpr std::string_view sfdtin32 = "sfdtin32";
inline constexpr std::string_view sfdtin33 = "sfdtin33";
inline constexpr std::string_view sfdtin34 = "sfdtin34";
// The meal-plan maker and the daily cost sheet, WITH a caption and a menu code.
inline constexpr std::string_view menu11 = "menu11";
inline constexpr std::string_view menu12 = "menu12";
// The order allocation screen, WITH caption, format, period label, first day,
// last day and the alternative period; WITH "거래처및 인명 찾기" and 0 the
// supplier and contact directory.
inline constexpr std::string_view menu21 = "menu21";
// The directory kind of menu21 (WITH "거래처및 인명 찾기" and 0), registered apart:
// the toolbar's supplier finder stays disabled until the directory is there.
inline constexpr std::string_view menu21_directory = "menu21 directory";
// The order sheet editor, WITH the allocation screen's caption, format,
// period label, first day, last day and alternative period.
inline constexpr std::string_view menu211 = "menu211";
// The order print screen, WITH its caption.
inline constexpr std::string_view menu213 = "menu213";
// The stock in/out window, WITH a caption and "menu3100", "menu3200" or "menu4240".
inline constexpr std::string_view menu31 = "menu31";
// The market price survey window, WITH its 33-character Comment (the period:
// the year, month and week digit first); the opener makes the window into
// `oprcl` unless `oprcl` holds one, which is then reused.
inline constexpr std::string_view pricelist = "pricelist";
// The report screens: the weekly menu sheet WITH a caption and "menu4110";
// the food list and recipe cards WITH "식품List" or "조리카드" and a mode; the
// weekly plans and the daily logs WITH a caption and a menu code.
inline constexpr std::string_view mprint = "mprint";
inline constexpr std::string_view report1 = "report1";
inline constexpr std::string_view report2 = "report2";
inline constexpr std::string_view report23 = "report23";
inline constexpr std::string_view report3 = "report3";
inline constexpr std::string_view report33 = "report33";
// The chart window, no arguments: the caller makes its series table current
// and fills tdir(5) (and tdir(4) for the stock chart) just before.
inline constexpr std::string_view graph = "graph";
}  // namespace screen

// Registers the opener of a code, in place of an earlier one. An empty code
// or an empty opener is refused (std::invalid_argument).
void register_screen(std::string_view code, Opener opener);
// Forgets the code's opener: its items are disabled again.
void unregister_screen(std::string_view code);
// Whether the code has an opener.
bool screen_registered(std::string_view code);
// The code's opener; empty when it has none.
Opener screen_opener(std::string_view code);
// Opens the screen with the arguments. False, and nothing done, when the
// code has no opener.
bool open_screen(std::string_view code, const ScreenArgs& with = {});

// The text of argument i (from 0), empty when it is missing or not a text;
// the number of argument i, 0 when it is missing or not a number.
std::string text_arg(const ScreenArgs& with, std::size_t i);
double number_arg(const ScreenArgs& with, std::size_t i);

}  // namespace core
