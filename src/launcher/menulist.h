#pragma once

// The week launcher's logic: its slot in `olist` and its private scratch
// week-grid table, the week shown and the selected day, the captions of its
// buttons by menu code, and the opening of the work screens (plan maker,
// cost sheet, in/out window, weekly plans) with the hand-off values of the
// global state. The form (ui/menulist.h) shows this and calls it; tests
// drive it without a window.
//
// Several launchers may be open at once, each with its own slot ("menu1",
// "menu2", ...), its own scratch table tempx\menu<n> under that alias, its
// own work path and week. `olist`, `ldefine` and `lconfig` must be open
// where the program keeps them (the program folder), as after a login.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/context.h"
#include "launcher/week_grid.h"

namespace xbase {
class Table;
}

namespace launcher {

// The launcher's work buttons, by the numbers of their controls.
enum class WorkButton { command1 = 1, command2 = 2, command6 = 6 };

struct ButtonLook {
    std::string caption;  // CP949, blanks cut
    std::string tooltip;
    bool visible = true;
};

class Launcher {
public:
    Launcher() = default;
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // The load step: the week of the working date, the context copied from
    // the globals, a slot taken in `olist` (the first freed one recalled,
    // else the next number), its scratch table copied from tempx\menu0000
    // when missing, opened exclusively under the slot's alias and emptied.
    // Raises xbase::Error when the template is missing or the scratch table
    // cannot be had; the slot is given back then.
    void load();
    // The start step with the menu code: the cascade offset (menuc x 25)
    // taken and menuc counted up, the tabs built, the captions of the week
    // and work buttons.
    void start(std::string_view menu_code);

    // The context refresh of the first show and of a tab switch's end: the
    // work screens closed, names, folders, caption, common folder, tab marks,
    // then the grid fill. False when the path's folder names were refused.
    bool refresh();
    // The week grid fill (first show, focus regained, week step, tab switch,
    // after the plan maker opened).
    FillResult refill();
    // A click on tab n: the switch of the launcher and of the program's
    // working context; true when the path changed (the grid is refilled).
    bool click_tab(int n);

    // Selects day d (1 .. 7) of the week shown: ymd8's weekday digit, and
    // the toolbar's working date moved to it; a one-shot tdata(4)
    // "noaction" is consumed here.
    void headclick(int d);
    // One week back (Command3) or forward (Command4): the same weekday of
    // that week selected (the working date follows), the grid refilled.
    FillResult week_back();
    FillResult week_forward();

    // The screen code a work button opens on this launcher now, empty when
    // it opens none yet (the form enables the button when that code is
    // registered).
    std::string button_screen(WorkButton button) const;
    // A click on a work button whose shown caption is `shown`: the
    // registered work screens closed, then the dispatch by menu code.
    // True when the grid is to be refilled afterwards.
    bool click(WorkButton button, std::string_view shown);

    // The operations behind the work buttons.
    void menu11();
    void menu12();
    void menu31();
    void menu32(std::string_view mode);
    void sfrep2();

    // Closing: menuc counted down, the scratch table closed, the slot freed.
    // True when the user is to go back to the login (tdata(5) was "login";
    // it has been emptied): the caller runs return_to_login() once the
    // close is over.
    bool close();

    // Every screen closed (the application's cleanup), every table closed,
    // and a new login form.
    static void return_to_login();

    // The week label and the header of day column d (1 .. 7).
    std::string label() const { return week_label(week); }
    std::string header(int d) const { return column_header(week, d); }
    // The caption an opened work screen gets: prefix, "--", the level names
    // each followed by ".", and the selected day's header.
    std::string screen_caption(std::string_view prefix) const;

    xbase::Table& grid() const;
    bool loaded() const { return slot_ > 0; }
    int slot() const { return slot_; }
    // Pixels from the main window's top and left.
    int cascade() const { return cascade_; }
    // 230, or 281 for the ordering launcher.
    int height() const;

    LauncherContext ctx;
    WeekShown week;
    std::string fname1;         // "menu3": slot name, scratch file name and alias
    std::uint32_t frecno1 = 0;  // the slot row's record number in olist
    int rec1 = 1;
    int id3 = 0;
    // The day last selected through headclick (its header is marked); 0: none.
    int marked_day = 0;

    // Captions and tooltips: Command1, Command2, Command6; Command3, Command4.
    ButtonLook command1, command2, command6, command3, command4;
    // What the last grid fill found.
    FillResult last_fill;
    // The missing common tables last reported by a fill.
    std::string reported;

private:
    const ButtonLook& look(WorkButton button) const;
    // The caption a button has to show for its branch to run.
    std::string keyword_caption(WorkButton button) const;
    void hand_off_day();
    bool counted_ = false;  // menuc counted up by start()
    int slot_ = 0;
    int cascade_ = 0;
};

}  // namespace launcher
