#pragma once

// The launcher's week grid: one week of day plans in seven columns, Sunday
// to Saturday, one row per dish position, kept in the launcher's private
// scratch table (a copy of tempx\menu0000). Plain functions on that table,
// the day plans `sfdbf1` and the week shown; the form binds the table to its
// grid and shows the label and headers given here. Texts are CP949 bytes.
//
// The scratch table only grows while its launcher is open: a fill blanks
// the rows it has and appends what it needs, so a week with fewer dishes
// still shows as many rows as the busiest week seen before.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/context.h"

namespace xbase {
class Table;
}

namespace launcher {

// The rows a grid always shows.
inline constexpr int min_grid_rows = 10;
// The day fields of the scratch table, Sunday to Saturday.
inline constexpr std::array<std::string_view, 7> day_fields = {"msun", "mmon", "mtue", "mwed",
                                                               "mtur", "mfri", "msat"};

// The week shown: `ymd1` .. `ymd7`, the date keys ("yyyymmdd") of Sunday to
// Saturday, and `ymd8`, the week-of-month digit of the Saturday followed by
// the weekday digit (1 Sunday .. 7 Saturday) of the selected day.
struct WeekShown {
    std::array<std::string, 7> ymd{};
    std::string ymd8 = "11";

    // The date key of day d (1 .. 7).
    const std::string& key(int d) const { return ymd.at(static_cast<std::size_t>(d - 1)); }
    // The selected weekday (1 .. 7), 1 when ymd8 holds no valid digit.
    int selected() const;
    const std::string& selected_key() const { return key(selected()); }
    // The week-of-month digit.
    char week_digit() const { return ymd8.empty() ? '1' : ymd8[0]; }
};

// The week of the working date with its weekday selected (from lymd after
// the week-date object filled it). When the working date is no valid date,
// the week of the day the program started, and false.
bool week_of_working_date(WeekShown& week);

// The week `days` days later (negative: earlier) than the one shown, the
// selected weekday kept. False, and the week unchanged, when the dates run
// out of the calendar.
bool step_week(WeekShown& week, int days);
// Chooses weekday d (1 .. 7) of the shown week: `ymd8` takes the week digit
// and the weekday, and the working date moves to that day.
void choose_weekday(WeekShown& week, int d);

// "2003년  5월 2주": the Saturday's year and month (two characters, a blank
// before a one-digit month) and the week-of-month digit, with the localised
// words of screen "common".
std::string week_label(const WeekShown& week);
// "   05 / 07 (수)": the header of day column d (1 .. 7).
std::string column_header(const WeekShown& week, int d);

// Blanks every row (the day fields and id2; gcolor 0).
void blank_rows(xbase::Table& grid);
// Appends blank rows until the grid has `rows` rows.
void grow_to(xbase::Table& grid, std::uint32_t rows);

// The plain fill: the dish of every day plan row of the week into the column
// of its weekday and the row of its position. Of two rows of one day and
// position the later in key order stays; a position that is blank or 0 puts
// nothing in. `source` must have its order `sfdbf1` (date + position).
void fill_plain(xbase::Table& grid, xbase::Table& source, const WeekShown& week);

// The combined fill: the plans of tabs 2 .. (the last used tab) in bands of
// rows, one below the other in tab order, each row of a band carrying its
// tab's code and colour; a row belongs to a tab when its id2 begins with the
// first four bytes of the tab's code. Only tab 1 in use: the plain fill.
void fill_combined(xbase::Table& grid, xbase::Table& source, const WeekShown& week,
                   const std::array<LauncherTab, tab_count>& tabs);

// What a grid fill found.
enum class FillOutcome {
    filled,
    // A plain path whose work folder has no sfdbf1.dbf: the user has to log
    // in again (the message has been shown, tdata(5) is "login").
    relogin,
    // A table of the common folder is missing, or the path's folder names
    // were refused: the grid is shown empty.
    empty,
};

struct MissingTables {
    std::string folder;  // stored form
    std::string tables;  // "sfdbf1.dbf", as named to the user
};

struct FillResult {
    FillOutcome outcome = FillOutcome::filled;
    // The plan button's visibility when the fill decides it (a combined path
    // hides the planning launcher's plan button, a plain one shows it).
    bool set_command1 = false;
    bool command1_visible = true;
    // The tables missing, by folder: a combined path's common folder
    // without its day plans, the order folder without its orders where they
    // are read. Empty when none.
    std::vector<MissingTables> missing;
};

// The first half of a fill: the source tables opened afresh from the path's
// folders under the aliases `sfdbf1` and `ctdfood` (closed first, so they
// hold this path's tables afterwards, or nothing when its tables are
// missing), with the plan button's visibility and the relogin of a plain
// path without day plans decided. `source` is the day plans to fill from,
// null when the grid is to stay empty (no plans, refused folders, or a
// combined path missing a common table). Nothing is reported yet.
struct OpenedSources {
    FillResult result;
    xbase::Table* source = nullptr;
};
OpenedSources open_week_sources(const LauncherContext& ctx, std::string_view command1_caption,
                                std::string& reported);

// The second half: the grid blanked, then the plain or the combined fill
// from `source` (null: left blank), at least ten rows, on its first row.
void fill_from(xbase::Table& grid, xbase::Table* source, const LauncherContext& ctx,
               const WeekShown& week);

// The missing common tables of a fill reported once for as long as they
// stay missing (see below).
void report_missing(const LauncherContext& ctx, const FillResult& result, std::string& reported);

// The whole week grid fill of a launcher: the source tables opened afresh
// from the launcher's folders under the aliases `sfdbf1` and `ctdfood` (so
// they hold this launcher's tables afterwards, or are closed when its tables
// are missing: a grid never shows what another path left open there), then
// the plain or the combined fill into `grid`, at least ten rows.
//
// `command1_caption` is the plan button's current caption. A missing table
// of the common folder is reported once for as long as it stays missing:
// `reported` keeps what was last reported (the launcher holds it), so that a
// refill on every return of the focus does not ask again and again.
FillResult fill_week_grid(xbase::Table& grid, const LauncherContext& ctx, const WeekShown& week,
                          std::string_view command1_caption, std::string& reported);

}  // namespace launcher
