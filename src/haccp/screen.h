#pragma once

// The HACCP screen's logic: its slot in `olist` and private week-grid table,
// its own copy of the working context with the program tabs of the path and
// its siblings, the week shown and the chosen day, the attribute tables, and
// the window position kept in `lconfig`. The form (ui/haccp.h) shows this and
// calls it; tests drive it without a window.
//
// `olist`, `ldefine` and `lconfig` are opened from the program folder when
// they are not open, as after a login. Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/context.h"
#include "launcher/week_grid.h"

namespace xbase {
class Table;
}

namespace haccp {

// The pages of Pageframe2: thirteen record pages and the export page.
inline constexpr int page2_count = 14;
// The screen's own help topic; page p has 3100 + 10 p.
inline constexpr int help_topic = 3000;
int page_help_topic(int page);
// The localised caption of page p (1 .. 14).
std::string page_caption(int page);

// The window position stored when the screen closed; top 30 the first time.
struct Position {
    bool left_known = false;
    int left = 0;
    int top = 30;
};

class Screen {
public:
    Screen() = default;
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The opening: the week of the working date, the context copied from the
    // globals, a "menu" slot with its fresh week-grid table, the ingredient,
    // attribute, supplier, foodstuff and scratch tables, the tabs of the
    // path, the week buttons' captions.
    // Raises xbase::Error when a table cannot be had; the slot is given back.
    void open();

    // The context refresh of the first show and after a tab switch: names,
    // folders (nothing created), the ingredient and attribute tables of the
    // recipe table name, the order file, caption, common folders, tab marks,
    // the cost list and stock ledger, then the grid fill. False
    // when the screen is to close (a refused folder name, or a plain path
    // without day plans: the user was told).
    bool refresh();
    // The week grid fill. False when the screen is to close.
    bool refill();

    // A click on program tab n (1 .. 10). A blank tab or the current path's
    // tab does nothing (false, keep open). A sibling without day plans is
    // refused before anything of the context changes: the user is told and
    // `close_now` is set. Otherwise the program's working context follows
    // the tab; true.
    bool click_tab(int n);
    bool close_now = false;

    // Chooses weekday d (1 .. 7): the header mark and the working date.
    void headclick(int d);
    // The day refresh after a change of day, week or path: the day's items
    // get their attribute rows and the active page's list is rebuilt.
    void refresh2();
    // The end of the context refresh: the chosen weekday chosen again, the
    // day refresh, and the source choice stored with its own rebuild.
    void refresh_day_and_source();
    // A week back (-1) or on (+1), the same weekday chosen; false when the
    // screen is to close.
    bool step(int direction);

    // The stored window position.
    Position position() const;
    // The closing: the week-grid table closed and its slot freed, ctdfood
    // closed, the position stored.
    void close(int left, int top);

    std::string label() const { return launcher::week_label(week); }
    std::string header(int d) const { return launcher::column_header(week, d); }
    xbase::Table& grid() const;
    bool loaded() const { return slot_ > 0; }

    launcher::LauncherContext ctx;
    launcher::WeekShown week;
    std::string caption;            // "HACCP--" + the four level names
    std::string fname1;             // the slot's name and week-grid alias
    std::uint32_t frecno1 = 0;      // its olist record
    // Where the stock ledger sfdbf4 is read: the common in/out folder, else
    // the work folder.
    std::string inoutdata;
    std::string m123;               // the ingredient table open: recipe table name + "3"
    std::string m129;               // the dish attribute table's file: "hc" + recipe + "9"
    std::string recipe_open;        // the recipe table name the attribute tables are open for
    int marked_day = 0;             // the chosen weekday, its header marked
    int activepage = 1;
    // 3 while a legend line has been typed into and not yet stored, else 0.
    int id3 = 0;
    int source = 1;                 // the foodstuff source chosen in the source box, 1 .. 4
    std::string command3, command4;  // the week buttons' captions

private:
    bool fill_result(const launcher::FillResult& r);
    // The base folder's tables of the opening: the ingredient table afresh,
    // the attribute tables, huncstmr and sfdbf5 when not open.
    void open_base_tables();
    // The tables that follow the path after a refresh of its context.
    void open_path_tables();
    // The ingredient table of the context's recipe table name, opened afresh.
    void open_ingredients();
    void open_recipe_tables();
    // The path's order file under the alias ctfood.
    void open_order_file();
    // sfdbf22 from the work folder and sfdbf4 from inoutdata, when there.
    void open_day_tables();
    int slot_ = 0;
    std::string reported_;
};

// The screen's caption: "HACCP--" and the level names joined by ".".
std::string screen_caption(const launcher::LauncherContext& ctx);

}  // namespace haccp
