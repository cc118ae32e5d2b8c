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
#include "launcher/grid_edit.h"
#include "launcher/order_period.h"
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

    // ---- the order format and period (shown on the ordering launcher)

    // The user chose a format: stored for the installation (when its record
    // exists), the monthly controls shown or hidden, the grid refilled.
    void format_changed(OrderFormat format);
    // Either spinner changed: the boxes from the month's orders.
    void spinner_changed(int year, int month);
    // "부터", "까지" or "수정" chosen in Optiongroup2.
    void box_chosen(PeriodBox box);
    // The operations of the ordering launcher's first and third buttons.
    void menu21();
    void menu23();

    // ---- editing the day plans from the grid (the planning launcher)

    // The grid's handlers act only while the plan button's caption begins
    // with "식단짜기" (the planning launcher in the local language); the
    // pop-ups appear only on a plain path besides.
    bool editing() const;
    bool popups() const;
    // The tag this launcher gives the pop-up as its opener: the slot name
    // and a number of its own, so that a later launcher in the same slot is
    // told apart.
    const std::string& popup_tag() const { return tag_; }
    // A right click on the dish cell of grid row `row` with text `text`, or
    // on the header of day d (which selects that day first): the pop-up
    // shown with this launcher's commands. False when no pop-up belongs
    // here (another launcher, a combined path, no pop-up in this run).
    bool cell_popup(int row, std::string_view text, bool show = true);
    bool header_popup(int d, bool show = true);

    // What rclick did.
    struct Rclick {
        bool acted = false;   // a command word of this launcher's pop-up was taken
        bool refill = false;  // the grid is to be refilled
    };
    // The command word left in tdir(5) by this launcher's own pop-up, acted
    // on and emptied; a word that another screen's pop-up left is not
    // touched.
    Rclick rclick();
    // Enter, a double click, typing in a cell, a double click on a header:
    // the plan button's action. True when the grid is to be refilled.
    bool plan_action();
    // "붙여넣기" / "삭제": the dish slot at grid row k of the selected day.
    EditOutcome popup(std::string_view dish, int k, SlotEdit mode);
    // "일간복구": the day copied as `day_code` (weekday digit + slot name)
    // in a launcher that is still open, pasted onto the selected day. False,
    // with a message, when that launcher has closed since the copy.
    bool day_paste(std::string_view day_code, std::string_view copied_by);
    // "일간삭제": every dish of the selected day.
    EditOutcome day_delete();
    // "급식인원": the head-count screen in day mode for the selected day.
    void lbase51();
    // The persons fed of the selected day into its plan rows.
    bool new4a();
    // The launcher regains the focus: the persons fed written after the
    // head-count screen (id3 4, set back to 0), else the grid refilled.
    // True when the grid was refilled.
    bool regain_focus();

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
    // Optiongroup1, the spinners, the boxes and Optiongroup2.
    OrderPeriod period;
    // What the last grid fill found.
    FillResult last_fill;
    // The missing common tables last reported by a fill.
    std::string reported;

private:
    const ButtonLook& look(WorkButton button) const;
    // The caption a button has to show for its branch to run.
    std::string keyword_caption(WorkButton button) const;
    void hand_off_day();
    void report_refused(const std::vector<std::string>& names) const;
    FillResult refill_with_defaults();
    bool counted_ = false;  // menuc counted up by start()
    std::string tag_;
    int slot_ = 0;
    int cascade_ = 0;
};

// A table of the program folder opened shared under its own name, with that
// order, unless the program has it open already.
void open_program_table(std::string_view name, std::string_view order);

// The grid table of a week screen: a "menu" slot taken in olist and its copy
// of menu0000 opened exclusively under the slot's name and emptied.
struct WeekGridSlot {
    int slot = 0;
    std::uint32_t recno = 0;  // the slot's olist row
    std::string alias;
};
WeekGridSlot open_week_grid_slot();
// Undoes it after a failed opening: the table closed, the slot given back.
void release_week_grid_slot(const WeekGridSlot& s);

}  // namespace launcher
