#pragma once

// The chooser: a small window on which the user picks a day, a week or a
// range of dates on the week calendar of one work path's day plans before
// the action its caption names runs. The logic is here, drivable without a
// window; the form (ui/llist.h) shows it and forwards its controls.
//
// The caption decides how the chooser behaves:
// - print ("인쇄하기..."): OK hands the period and folders to a print screen;
//   a tab click switches the whole program's working context.
// - copy ("날짜선택--경비계산 자료복사..."): OK copies one day's cost rows
//   into tempx\sfdbf21 and tempx\sfdbf241 for the cost sheet; a tab click
//   switches only the chooser's own path (the copy's source).
// - range ("범위선택..."): OK just closes, the choice in ymda and ymdb; the
//   tabs do nothing.
//
// The calendar is the launcher's: its slot and scratch table in olist and
// tempx, its week arithmetic, tabs, context refresh and grid fill
// (context.h, week_grid.h), with the chooser's own rules. The chooser
// writes no day plans.
//
// Opening (every opener alike): set tdata(1) mode (0 day, 1 week, 2 range),
// tdata(3) caption, tdata(7) work-path code, ymd(1..3) start date, ymda and
// ymdb; construct; show(); make the form visible. Nothing is read before
// show(). Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/screens.h"
#include "launcher/context.h"
#include "launcher/week_grid.h"

namespace xbase {
class Table;
}

namespace launcher {

enum class ChooserFamily { print, copy, range, other };

// The family of a caption, by its beginning.
ChooserFamily chooser_family(std::string_view caption);

// "2003.05.07." and the localised short weekday name of that date; blank
// for a key that is no date.
std::string date_box_text(std::string_view key);
// The date key of a date box ("yyyy.mm.dd..."): bytes 1-4, 6-7, 9-10.
std::string date_box_key(std::string_view box);

// The date keys of the first and the last order of a month ("yyyymm") in
// the orders open under `ctdfood` (order ctdf: ym + date); both blank when
// the month has none.
struct MonthOrders {
    std::string first, last;
};
MonthOrders month_orders(xbase::Table& ctdfood, std::string_view ym);

// What an action button left to do.
enum class ChooserAction {
    none,       // nothing happened (the chooser stays)
    stay,       // a screen was opened; the chooser stays open
    refreshed,  // a print job ran; the chooser refreshed itself and stays
    close,      // the chooser is to close now
};

class Chooser {
public:
    Chooser() = default;
    ~Chooser();
    Chooser(const Chooser&) = delete;
    Chooser& operator=(const Chooser&) = delete;

    // The show step: slot and scratch table (a second show keeps the slot
    // it holds), the week of ymd, the inputs, layout, tabs and the tab
    // refresh with the grid fill. False when the chooser has to close at
    // once (a plain path without day plans: tdata(5) is "login"); an error
    // of the tab refresh is reported and leaves the grid empty.
    // Raises xbase::Error when the scratch table cannot be had.
    bool show();
    // Layout by mode and caption and the default dates.
    void show2();
    // The week recomputed from ymd, its highlighted weekday picked again.
    void show3();
    // The day pick of column d (1 .. 7); never moves the working date.
    void headclick(int d);

    // Calendar moves; each refills the grid from the tables open.
    void week_back();
    void week_forward();
    // "부터" (1) or "까지" (2) chosen.
    void choose_end(int end);
    // "주간양식" (1) or "월간양식" (2) chosen; false when refused (a
    // weekly-plan chooser offers only the first).
    bool choose_option(int value);
    // The year or month spinner moved.
    void spin(int year, int month);

    // A click on tab n; true when the chooser's path changed. False also
    // when the chooser has to close (relogin(): tdata(5) is "login").
    bool click_tab(int n);
    // The tab refresh: context (no screen closed, caption kept), the day
    // plans and orders reopened for the current path, the grid filled.
    // False when the chooser has to close.
    bool refresh();
    // The grid refilled from the day plans open, without reopening.
    void refill();

    // The OK button (print_mode false) and the print button (true).
    ChooserAction ok(bool print_mode = false);
    // The screen OK opens for this caption; empty for the copy, the range
    // choice and a caption that meets no row.
    std::string ok_screen() const;
    // OK is usable: its screen is registered (always for copy and range).
    bool ok_enabled() const;

    // "닫기" and a range or copy chooser losing the focus: ymda emptied.
    void cancel();
    // Closing: scratch table closed, slot freed. True when the user is to
    // go back to the login (tdata(5) was "login" and has been emptied).
    bool close();

    // Shown texts.
    std::string label() const { return week_label(week); }
    std::string header(int d) const { return column_header(week, d); }
    const std::string& caption() const { return caption_; }
    ChooserFamily family() const { return chooser_family(caption_); }
    bool combined() const { return ctx.combined(); }

    xbase::Table& grid() const;
    bool loaded() const { return slot_ > 0; }
    int slot() const { return slot_; }
    bool relogin() const { return relogin_; }

    LauncherContext ctx;
    WeekShown week;
    std::string fname1;
    std::uint32_t frecno1 = 0;
    int marked_day = 0;  // the highlighted column (1 .. 7), 0 before the first pick

    int mode = 0;    // tdata(1) at the show step
    int option = 0;  // weekly/monthly option: 0 none, 1 "주간양식", 2 "월간양식"
    int end = 1;     // from/until option: 1 "부터", 2 "까지"
    int year = 0;    // year spinner
    int month = 0;   // month spinner
    bool monthly_offered = true;
    std::string from_box, until_box;

    // What the layout shows.
    struct Layout {
        bool until = false;       // "~" and the until box
        bool option = false;      // weekly/monthly
        bool monthly = false;     // spinners and from/until option
        bool picture_ok = false;  // OK shows only its picture
        bool print = false;       // print button
    } layout;

private:
    RefreshRule rule() const;
    void take_week();  // tymd from ymd, ymd1 .. ymd7 and the week digit
    std::string box_text_of(std::string_view key);  // date_box_text, the names kept
    void set_from(const std::string& key);
    void set_until(const std::string& key);
    void move_calendar(const std::string& key, bool suppress);
    bool open_and_fill();  // steps 3 and 4 of the tab refresh, and the fill
    ChooserAction dispatch(bool print_mode);
    void register_and_open(std::string_view olist_code, std::string_view screen,
                           const core::ScreenArgs& with);
    ChooserAction menu_sheet();
    ChooserAction food_list(std::string_view what, bool print_mode);
    ChooserAction order_sheet();
    ChooserAction weekly_plan();
    ChooserAction daily_log();
    ChooserAction copy();

    std::string caption_;
    int slot_ = 0;
    bool shown_ = false;
    bool relogin_ = false;
    bool source_open_ = false;  // the last tab refresh opened day plans to fill from
    std::string reported_;
    std::array<std::string, 7> weekdays_;  // lymdc3(1 .. 7) in weekdays_language_
    std::string weekdays_language_;
    bool weekdays_read_ = false;
};

// Registers the chooser's form (core::screen::llist, no arguments; see
// ui/llist.h). Called once at start-up, before the menus are built.
void register_chooser();

}  // namespace launcher
