#pragma once

// The combined daily log screen `report33` without its window: what it
// takes from the opener, the tables it opens, the settings, building or
// loading a day, the day moves with the save before them, the line and cell
// commands, the print job and the spreadsheet export, and the closing.
//
// The opener sets tymd(1) (the day), tdata(7) (the combined code), tdir(1)
// the base folder, tdir(2) the data folder (the common day-report folder),
// tdir(3) and tdir(4), and marks "re33" open in olist. Opened from the print
// menu ("menu4230") the screen hides the main toolbar until it closes and
// opens its tables itself; from the cost sheet ("menu1200") it works on the
// tables the cost sheet has open.

#include <filesystem>
#include <string>
#include <string_view>

#include "mealreports/daily_log33.h"
#include "mealreports/weekplan_screen.h"
#include "printrunner/handoff.h"

namespace mealreports {

inline constexpr const char* report33_code = "re33";
inline constexpr const char* report33_position = "report3";

class DailyLog33Screen {
public:
    // Copies the hand-off values, opens the tables, reads the settings, hides
    // the toolbar for "menu4230" and shows the day (built or loaded).
    DailyLog33Screen(std::string caption, std::string menu_code);

    CombinedLog log;
    std::string caption;
    std::string menu_code;
    LogSettings settings;
    bool hid_toolbar = false;

    // Builds when the automatic build is ticked or the day has no saved
    // block; else loads it.
    void show_day();
    // "새로작성" after its question was answered OK.
    void rebuild();
    // "어제" (-1) and "내일" (+1): save, step the day, new caption, show.
    void move_day(int direction, int left = -1, int top = -1);
    // The check boxes and the spinner; ticking the automatic build builds.
    void set_recommended(bool on);
    void set_automatic(bool on);
    void set_nutrient_count(int n);

    // The date box and the place box, bound to pdata (1,8) and (1,10).
    std::string date_text() const;
    void set_date_text(std::string_view text);
    std::string place() const;
    void set_place(std::string_view text);

    // Line commands on the cursor row (from 1).
    bool insert(int row);
    bool remove(int row);
    bool restore(int row);
    // A cell of row r (1 aa .. 16 qq) typed: stored as the cell's text.
    void set_cell(int r, int field, std::string_view text);
    // The total (field 1) or portion (field 2) cell left after a change.
    void rescaled(int r, int field, double before);

    // The name cell: the picker's hand-off (tdir(1), tdir(4), tdir(5)) for
    // row r and its search text; the caption it opens with.
    std::string open_pick(int r, std::string_view search);
    // When the name cell is active again: the picker's answer applied to the
    // remembered row; false on Cancel (tdir(4) then takes the cell's text).
    bool pick_returned();
    bool picking() const { return pick_row_ > 0; }

    // "sfrep339", "sfrep330" or "sfrep331".
    std::string report_name() const;
    printrunner::JobHeader job_header(std::string_view mode) const;
    // Waits for the hand-off, hands over the sheet, starts the runner. False
    // when the wait was left. Raises xbase::Error 1405 when the runner cannot
    // be started.
    bool print(std::string_view mode, const PrintRoute& route = {});
    // The text of excel\dayrep33.txt (CP949, CR LF lines).
    std::string export_text() const;
    // Deletes excel\dayrep3.txt, writes excel\dayrep33.txt and opens the
    // workbook excel\dayrep3 in the spreadsheet program.
    std::filesystem::path export_sheet();

    // The save of the day, then the window position (-1: none to store).
    void closing_step(int left, int top);
    // Closing: the closing step, the scratch tables closed, the toolbar
    // shown again when this screen hid it, "re33" marked closed.
    void close(int left, int top);
    bool closed() const { return closed_; }

private:
    void init2();
    void open_tables();
    void open_missing();
    bool closed_ = false;
    int pick_row_ = 0;
};

}  // namespace mealreports
