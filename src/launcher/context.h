#pragma once

// The launcher's work path: its level names, folders and common folder, the
// row of ten tabs for the sibling work paths, and the switch of the whole
// program's working context to the path of a tab. Plain functions on tables
// and the global state; the launcher form holds a LauncherContext, shows the
// tabs with ui::TabRow and calls these. Texts are CP949 bytes; folders are
// in the stored form (backslashes, a trailing "\"), like ldir.
//
// Every function here needs `lconfig` (and `ldefine` for the localised
// names) open under their own aliases, as the launcher opens them when it
// loads; `lconfig` is given the order `lc` when it has another.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr int tab_count = 10;

struct LauncherTab {
    std::string caption;                     // the level name, trailing blanks cut
    std::string code = std::string(5, ' ');  // work-path code; five blanks: not in use
    std::int32_t colour = 0;  // background, as stored in gcolor (r + g*256 + b*65536)
    bool mark = false;        // bold and underlined: the launcher's current path

    bool used() const { return code.find_first_not_of(' ') != std::string::npos; }
    bool operator==(const LauncherTab&) const = default;
};

// The background colour of tab n (1 .. 10): ten distinct colours, none
// white. The same number goes into the week grid's `gcolor` for the band
// of rows of that tab.
std::int32_t tab_colour(int n);

struct LauncherContext {
    std::string menua;  // "menu1100", "menu2100", "menu3100", "menu4240"
    // Level names of the path (blank for a level not chosen) and the term.
    std::string user, rest, lane, bld, term;
    std::string id2;  // the launcher's work-path code, 5 bytes
    std::string basedata, workdata, recipe;
    // Where combined plans and orders are read: the work folder unless a
    // common folder is configured.
    std::string comndata;
    // Where the path's orders (ctdfood) lie: its common order folder when
    // one is configured, else the work folder. The ordering launcher and
    // the order-print chooser read them; for the others they are only
    // opened when there.
    std::string orderdata;
    bool reads_orders = false;

    // Page1 .. Page10; tab(n) takes n from 1.
    std::array<LauncherTab, tab_count> tabs{};
    LauncherTab& tab(int n) { return tabs.at(static_cast<std::size_t>(n - 1)); }
    const LauncherTab& tab(int n) const { return tabs.at(static_cast<std::size_t>(n - 1)); }

    // The "공통경로 :" frame (Shape1, Label6, Label7): shown only on the
    // ordering launcher with a common order folder; common_name is Label7.
    bool common_frame = false;
    std::string common_name;

    // The window caption, set by every context refresh.
    std::string caption;

    // False when a drive, level, term or common folder name of the
    // configuration was refused (it would leave the data tree): the refusal
    // has been reported, workdata and comndata are then empty, and nothing
    // may be opened or written in the path's folders.
    bool folders_ok = true;
    std::string refused;  // the refused name

    // 5th byte of the code is "@".
    bool combined() const { return id2.size() >= 5 && id2[4] == '@'; }
};

// How a context refresh differs between the launcher and the chooser, which
// shares its tabs and folders.
struct RefreshRule {
    // The registered work screens are closed first (the launcher's).
    bool close_screens = true;
    // The window caption is set from the level names; the chooser keeps the
    // caption its opener gave.
    bool set_caption = true;
    // Which common folder the path reads its combined plans and orders from:
    // by menu code (the ordering launcher's order folder, shown in its
    // frame; the day-report one with the order one as fall-back for the
    // others), or one of those two kinds without any frame.
    enum class Common { by_menu, order, dayrep };
    Common common = Common::by_menu;
};

// The launcher's load step for its context: the level names, term, code and
// folders copied from ldata and ldir (comndata = the work folder), with the
// menu code. The tabs are left blank (their start values).
LauncherContext context_from_globals(std::string_view menua);

// Tab build: the ten tabs from the work-path tree, ldata(1), ldata(7) and
// the context's code. Run once at the launcher's start.
void build_tabs(LauncherContext& ctx);

// The context refresh, up to the tab marks: the registered work screens
// closed (openclose), the level names, the folders (nothing created), the
// window caption, the common folder with its frame, the tab marks. The
// form then refills its grid and sets its order-period defaults. A refused
// folder name is reported through the dialog service and gives false (see
// folders_ok).
bool refresh_context(LauncherContext& ctx, const RefreshRule& rule = {});

// The click of tab n (1 .. 10). A blank tab or the tab of the current path
// does nothing and gives false. Otherwise: id2 = the tab's code, newdata7,
// the context refresh with `refill` (the form's grid fill and period
// defaults) at its end, newdata8, the tab marked; true. When the new path's
// folder names are refused, the refusal is reported and the launcher and the
// program stay on their path (false).
//
// `publish` false leaves the program's working context alone (no newdata7
// or newdata8): only the context itself switches, as the copy chooser does.
bool tab_click(LauncherContext& ctx, int n, const std::function<void()>& refill = {},
               const RefreshRule& rule = {}, bool publish = true);

// Makes the context's code the program's work-path code ldata(7) and the
// selected node ("g@") of the work-path tree, stored at once. A code that
// has no tree record leaves the tree without a selected node.
void newdata7(const LauncherContext& ctx);

// Publishes the context as the program's working context: ldata(1) .. (5),
// ldata(7), ldir(1) .. (3); the main window's caption; the toolbar's path
// boxes. ldata(6), ldir(4) and ldir(5) are left alone.
void newdata8(const LauncherContext& ctx);

// The localised title of a menu code ("식단짜기", "발주하기", "입고출고",
// "입출인쇄") and the window caption: the title, "--" and the four level
// names with trailing blanks cut, joined by ".".
std::string launcher_title(std::string_view menua);
std::string launcher_caption(const LauncherContext& ctx);

}  // namespace launcher
