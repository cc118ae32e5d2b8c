#pragma once

// The daily log screen `report3` of one work path without its window: what
// it takes from the opener, the tables it opens, the list order, building or
// loading a day, the head-count visit with its restart, the print header and
// the export of the dish text, and the closing; the rest it shares with the
// combined screen (LogScreen).
//
// The opener sets tymd(1) (the day), tdata(7) (the work-path code), tdir(1)
// the base folder, tdir(2) the work folder, tdir(3) and tdir(4) (carried),
// and marks "rep3" open in olist. Entry codes: "menu4230" from the print
// menu (the toolbar is hidden until the screen closes), "menu1200" from the
// cost sheet (its open tables and, on its day, its line list are used; the
// list-order box is hidden), "menu4231" once the day was moved.

#include <string>
#include <string_view>

#include "mealreports/daily_log3.h"
#include "mealreports/daily_log_screen.h"

namespace mealreports {

inline constexpr const char* report3_code = "rep3";
inline constexpr const char* moved_entry = "menu4231";
inline constexpr const char* restart_mark = "newrep3";

// The list-order record (id1 "l", device "식품재료정렬순서", model beginning
// with "급식일지", any id2): its digit, 2 when missing (appended) or out of
// 1 to 4 (rewritten); and the digit stored.
int log_list_order();
void store_list_order(int order);

class DailyLog3Screen : public LogScreenOn<DailyLog> {
public:
    // Copies the hand-off values, opens the tables, reads the settings, hides
    // the toolbar for "menu4230" and shows the day (built or loaded).
    DailyLog3Screen(std::string caption, std::string menu_code);

    std::string recipe_table;   // tdir(3), carried through a restart
    std::string common_folder;  // tdir(4), carried through a restart

    void show_day() override;
    void rebuild() override;
    // Whether the list-order box is shown (not when the cost sheet's order
    // governs).
    bool list_order_shown() const { return menu_code != cost_sheet_entry; }
    // The box's choice stored and the day built anew.
    void set_list_order(int order);

    // The head counts: the hand-off for lbase51 and its title; the visit
    // is pending until head_counts_returned.
    std::string open_head_counts();
    bool head_counts_pending() const { return head_counts_pending_; }
    // Back from the head counts: the header re-read (the sheet's rows kept)
    // and the restart handed over; the window closes itself next.
    void head_counts_returned();

    printrunner::JobHeader job_header(std::string_view mode) const override;
    // The text of excel\dayrep3.txt (CP949, CR LF lines).
    std::string export_text() const override;

    // Closing: the closing step, the scratch tables closed, the toolbar shown
    // again when this screen hid it; then either the restart's hand-off
    // (true: open the screen again with tdata(5) and tdata(6)) or "rep3"
    // marked closed.
    bool close(int left, int top);

protected:
    LogKind kind() const override { return LogKind::single; }
    std::string layout_prefix() const override { return "sfrep3"; }
    std::string export_name() const override { return "dayrep3.txt"; }
    void leaving_day() override;

private:
    void open_tables();
    bool head_counts_pending_ = false;
};

}  // namespace mealreports
