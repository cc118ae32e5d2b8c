#pragma once

// The combined daily log screen `report33` without its window: what it
// takes from the opener, the tables it opens, building or loading a day, the
// print header and the spreadsheet export of three menu lines, and the
// closing; the rest it shares with the single path's screen (LogScreen).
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
#include "mealreports/daily_log_screen.h"

namespace mealreports {

inline constexpr const char* report33_code = "re33";
inline constexpr const char* report33_position = daily_log_position;

class DailyLog33Screen : public LogScreenOn<CombinedLog> {
public:
    // Copies the hand-off values, opens the tables, reads the settings, hides
    // the toolbar for "menu4230" and shows the day (built or loaded).
    DailyLog33Screen(std::string caption, std::string menu_code);

    void show_day() override;
    void rebuild() override;

    printrunner::JobHeader job_header(std::string_view mode) const override;
    // The text of excel\dayrep33.txt (CP949, CR LF lines).
    std::string export_text() const override;
    // Deletes excel\dayrep3.txt, writes excel\dayrep33.txt and opens the
    // workbook excel\dayrep3 in the spreadsheet program.
    std::filesystem::path export_sheet() override;

    // Closing: the closing step, the scratch tables closed, the toolbar
    // shown again when this screen hid it, "re33" marked closed.
    void close(int left, int top);

protected:
    LogKind kind() const override { return LogKind::combined; }
    std::string layout_prefix() const override { return "sfrep33"; }
    std::string export_name() const override { return "dayrep33.txt"; }

private:
    void init2();
    void open_tables();
    void open_missing();
};

}  // namespace mealreports
