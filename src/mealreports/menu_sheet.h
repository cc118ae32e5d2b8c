#pragma once

// The weekly menu sheet `mprint` without its window: the dishes planned for
// a range of days laid out as a sheet of Sunday-to-Saturday weeks, one
// header row per week and one block of dish rows per position, on a
// combined path one block per sub-path tab in the tab's colour.
//
// The sheet is a private scratch table (tempx\menu<slot>, a copy of the
// week-grid template menu0000): msun..msat C20 the day cells, id2 C5 the
// row's work-path code (blank on a header row), gcolor N8 its colour. The
// user edits the cells there; they are printed and exported as edited and
// never stored anywhere else.
//
// The opener (the chooser) sets tymd(1) and tymd(7) (first and last day),
// tdata(7) (the work-path code), tdir(1)..tdir(4), pdata(1,1) (the number of
// its tabs), pdata(2,k) and pdata(3,k) (tab k's code and colour), leaves the
// day plans open under "sfdbf1" and marks "mprt" open in olist.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/report_rules.h"
#include "mealreports/weekplan_screen.h"
#include "printrunner/handoff.h"
#include "xbase/table.h"

namespace mealreports {

inline constexpr double header_colour = 12632256;  // RGB(192, 192, 192)
inline constexpr const char* sheet_fields[7] = {"msun", "mmon", "mtue", "mwed",
                                                "mtur", "mfri", "msat"};

// One row of the sheet.
struct SheetRow {
    std::array<std::string, 7> cells;  // CP949, untrimmed
    std::string id2;                   // five bytes
    double gcolor = 0;
};

// Where a row stands: what its print mark is made from.
enum class RowKind { header, block_first, block };

// What a build takes.
struct SheetLayout {
    std::string first, last;  // date keys of the range
    std::string code;         // the work-path code, five bytes
    int min_lines = 7;
    // Tab k (1..10): code and colour; used from tab 2 on a combined path.
    int tabs = 1;
    std::array<std::string, 10> tab_codes{};
    std::array<double, 10> tab_colours{};
    bool combined() const { return code.size() >= 5 && code[4] == '@'; }
};

struct Sheet {
    std::vector<SheetRow> rows;
    std::vector<RowKind> kinds;
};

// "05 / 04 (일)": the dated cell of a header row.
std::string header_cell(std::string_view date, int weekday);

// init2: the sheet of the range from the day plans (a table in the order of
// the tag sfdbf1, date + position). Dishes of dates outside the range are
// left out; a position below 1 has no row and is passed over.
Sheet build_sheet(xbase::Table& plans, const SheetLayout& layout);

// The print marks of the rows (bprint): "@" on a header row, the block's
// code on its first row, on a combined path one character of the block's
// path name (tree record "g " of device "작업경로") on each row below it,
// blank elsewhere. The sheet itself keeps its codes.
std::vector<std::string> row_marks(const Sheet& sheet, bool combined);

// The characters of a CP949 text: a double-byte character as one.
std::vector<std::string> characters(std::string_view cp949);

class MenuSheetScreen {
public:
    // Takes the hand-off values and a scratch slot, opens the sheet, reads
    // the settings, title and approval boxes and the working days, and
    // builds the sheet. Raises what the slot or the tables raise; the slot
    // is freed again then.
    explicit MenuSheetScreen(std::string caption);
    ~MenuSheetScreen();
    MenuSheetScreen(const MenuSheetScreen&) = delete;
    MenuSheetScreen& operator=(const MenuSheetScreen&) = delete;

    std::string caption;
    ReportHeading heading;
    std::string place;      // the place box
    std::string first_box;  // "2003.05.07"
    std::string last_box;

    const SheetLayout& layout() const { return layout_; }
    const std::string& alias() const { return alias_; }
    int slot() const { return slot_; }

    // The sheet as the grid shows it.
    int row_count() const;
    std::string cell(int row, int weekday) const;  // row from 1, weekday 1..7
    void set_cell(int row, int weekday, std::string_view text);
    std::string row_code(int row) const;
    double row_colour(int row) const;
    const Sheet& sheet() const { return sheet_; }

    // Settings, stored at once; they change only later builds and prints.
    int days() const { return days_; }
    void set_days(int days);
    bool check() const { return check_; }
    void set_check(bool on);
    int min_lines() const { return layout_.min_lines; }
    void set_min_lines(int n);

    // "새로작성" after its question: the sheet emptied and built again,
    // with the tab codes and colours read anew.
    void rebuild();

    // "mprint", "mprint6" or "mprint7" by the days option.
    std::string report_name() const;
    printrunner::JobHeader job_header(std::string_view mode) const;
    // Waits for the hand-off, hands over the sheet with its print marks and
    // starts the runner. False when the wait was left.
    bool print(std::string_view mode, const PrintRoute& route = {});

    // The text of excel\menusht.txt (CP949, CR LF lines).
    std::string export_text() const;
    // Writes it and starts the spreadsheet program on excel\menusht.
    std::filesystem::path export_sheet();

    // Closing: the window position (left/top -1: none to store), the sheet
    // emptied and closed, the slot freed, "mprt" set to 0.
    void close(int left, int top);
    bool closed() const { return closed_; }

private:
    void read_tabs();
    void init2();
    xbase::Table& table() const;

    SheetLayout layout_;
    Sheet sheet_;
    std::string alias_;
    int slot_ = 0;
    int days_ = 5;
    bool check_ = true;
    bool closed_ = false;
};

}  // namespace mealreports
