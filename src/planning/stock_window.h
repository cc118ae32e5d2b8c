#pragma once

// The stock in/out window's logic, apart from its three forms (ui/menu31.*):
// the modes by menu code, the window's properties, the opening sequence, the
// class and print-mark toggles, the adjustment edit, the item picker, the
// day moves and the closing with the upper in/out roll. The forms show what
// this holds and call it; tests drive it without a window.
//
// Tables, by alias: the ledger and master of the mode under "sfdbf4" and
// "sfdbf41" (ledger.h), the work tables of tempx, the day's cost list
// "sfdbf22", the foodstuff master "sfdbf5", the base-folder supplies price
// list "sfdbf4b1" (supplies and print modes) and the print tables "sfrep14"
// and "sfrep141". `lconfig` and `olist` must be open as after a login.
// Texts are CP949 bytes; dates are eight-digit keys.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"
#include "planning/ledger.h"
#include "planning/stock_prints.h"

namespace planning {

// The window's modes, chosen by the menu code it is opened with.
enum class StockMode {
    food,      // "menu3100": the food ledger, saved on closing
    supplies,  // "menu3200": the supplies ledger, saved on closing
    print,     // "menu4240": food or supplies, shown for printing, never saved
    view,      // any other code (the cost sheet's): the food ledger, never saved
};
StockMode stock_mode(std::string_view menua);

inline constexpr std::string_view food_menu = "menu3100";

inline constexpr std::string_view cost_list_alias = "sfdbf22";
inline constexpr std::string_view food_master_alias = "sfdbf5";
inline constexpr std::string_view price_list_alias = "sfdbf4b1";

// The two boxes of the adjustment window that take typing.
enum class AdjustBox { input, output };

// Where the item picker lists from (the `change` property).
enum class PickerSource { none = 0, cost_list = 1, master = 2 };

// A command's caption and tooltip (CP949).
struct CommandLook {
    std::string caption;
    std::string tooltip;
};

// The closing's roll, decided before its first write and recorded in the
// journal (core/journal.h): the day, the ledger folder and kind, the upper
// in/out folder it goes on to ("" none) and the adjustments the window held.
inline constexpr std::string_view stock_roll_operation = "stock-roll";
struct StockAdjustment {
    std::string key;  // 44 bytes
    double input = 0, output = 0, stock = 0;
};
struct StockRoll {
    StockWindow window;
    std::string workdata;
    StockKind kind = StockKind::food;
    std::string upper;
    // The upper copy had no rows of the day: whatever it holds of the day
    // on a re-run, the carry of a roll cut short made, and goes first.
    bool upper_day_empty = false;
    std::vector<StockAdjustment> adjustments;
};
core::JournalRecord stock_roll_record(const StockRoll& roll);
// Raises std::runtime_error on a record that is not a stock roll's.
StockRoll stock_roll_of(const core::JournalRecord& record);
// The writes on the open ledger of the folder and the work tables: the
// adjustments put back into `sfdbf44`, the roll (new41), then the upper
// copy's roll; the folder's ledger open again. Twice gives the tables of once.
void apply_stock_roll(const StockRoll& roll);
// A roll again from its record, at the next login.
void rerun_stock_roll(const core::JournalRecord& record);
void register_stock_roll_rerunner();

class StockWindowSet {
public:
    StockWindowSet() = default;
    StockWindowSet(const StockWindowSet&) = delete;
    StockWindowSet& operator=(const StockWindowSet&) = delete;

    // The opening sequence with the caption and menu code: the properties
    // from the hand-off values (tymd(1), tymd(8), tdata(7), tdir(1),
    // tdir(2)), the ledger folder, the tables, the commands' looks by mode,
    // the stock list of the day and its adjustments. Raises what opening
    // the tables raises (datastore::RefusedName for a configured folder
    // name that would leave the data tree).
    void open(std::string_view caption, std::string_view menu_code);
    // The closing sequence's table part: the roll in the ledger folder and
    // the upper in/out folder (food and supplies modes), the tables of the
    // supplies and print modes and the print tables closed, the registry
    // entry marked closed. Safe to call twice (the second does nothing).
    void close();
    bool is_open() const { return open_; }

    // ---- properties
    std::string ymd1;      // date key of the day shown
    std::string ymd8;      // week-of-month digit, weekday digit (1 Sunday)
    std::string id2;       // work-path code
    std::string basedata;  // base folder (stored form)
    std::string workdata;  // the ledger folder (stored form)
    std::string menua;     // the menu code
    int change = 0;        // picker source (PickerSource)
    double stock = 0;      // the adjustment box's value when it was entered

    StockMode mode() const { return mode_; }
    StockWindow window() const { return {ymd1, id2, menua}; }
    // The kind of the list shown (the print mode switches it).
    StockKind shown_kind() const { return kind_; }
    // The main window's title (CP949).
    const std::string& title() const { return title_; }
    // The registry entry the window was opened under: "me32" for the
    // supplies and print codes, else "me31".
    std::string olist_code() const;

    // ---- the commands' looks and the window's state
    CommandLook command1, command2;
    // The adjustment toggle's tooltip follows the adjustment window.
    std::string adjust_tooltip() const;
    bool adjust_shown = false;   // the adjustment window
    bool picker_shown = false;   // the item picker
    bool request_shown = false;  // the purchase-request controls (after "매입")
    bool adjust_toggle_shown() const { return mode_ != StockMode::print; }
    // The purchase-request date "yyyy.mm.dd" (set on opening, kept by day moves).
    std::string request_date;
    // One day back or forward for the request date.
    void request_day(int delta);
    // Whether the adjustment boxes take typing (not in the print and view
    // modes, where nothing typed would be saved).
    bool adjust_editable() const;

    // ---- the stock list (`sfdbf4c`)
    // The figures of the adjustment window for the current list row.
    const ItemFigures& figures() const { return figures_; }
    // The list's current row moved to the record: its movements shown.
    void select_row(std::uint32_t recno);
    // The class toggle and the print-mark toggle on the current list row;
    // both write the master at once, in every mode.
    void newssort_stock();
    void newpsort();
    // Shows the list of a kind again (the print mode's two commands): the
    // ledger and master of that kind, the list emptied and filled, the
    // adjustments loaded.
    void show_list(StockKind kind);

    // ---- the adjustment edit
    // The box is entered: its value remembered in `stock`.
    void enter_box(AdjustBox box);
    // The box is left with the typed text (not a number: 0): the difference
    // to the value it had becomes the item's adjustment. Gives the text the
    // box shows afterwards (12 wide, 3 decimals). In the print and view
    // modes nothing changes and the box shows its value again.
    std::string leave_box(AdjustBox box, std::string_view typed);
    // The text a box shows now.
    std::string box_text(AdjustBox box) const;

    // ---- the commands
    // What the first command asks the form to do besides what it changed.
    enum class Action { none, picker, browse_prices };
    Action press_command1();
    Action press_command2();
    void toggle_adjust();

    // ---- the item picker
    // The alias of the table listed, empty when none is bound.
    const std::string& picker_alias() const { return picker_alias_; }
    // The records listed, in the table's order (the "@" filter applied).
    const std::vector<std::uint32_t>& picker_rows() const { return picker_rows_; }
    // The record under the picker's cursor; 0 when none.
    std::uint32_t picker_current = 0;
    // The label beside the search box: "검색어", in the supplies mode "추가".
    std::string picker_label() const;
    // Whether the picker's rows can be edited in place (the supplies master).
    bool picker_editable() const;
    // The search: "@text" lists the rows whose item key holds the text;
    // any other text lists every row and puts the cursor on the first row
    // at or after it in the list's order.
    void picker_search(std::string_view text);
    // "추가" (supplies mode): an item named by the search text, or "new"
    // when an item begins with that text, added to the supplies master.
    void picker_add(std::string_view text);
    // A cell of the supplies picker edited in place: column 0 to 3 (name,
    // standard 1, standard 2, unit).
    void picker_edit(std::uint32_t recno, int column, std::string_view text);
    // "확인": the item under the cursor joins the stock list (once), the
    // picker is hidden and the adjustment window shown. The list stands on
    // the item's row afterwards.
    void picker_confirm();

    // ---- the day moves
    // "어제" (-1) and "내일" (+1): the closing roll, the new date, the title
    // with the new day, the list of the new day and its adjustments.
    void day_move(int delta);

    // The date text of the day shown, "2003.05.07".
    std::string date_text() const;

    // What the prints and exports read of the window ("금액" ticked or not).
    StockPrintContext print_context(bool amounts) const;

    // The list's current record, and the lines of the list and the picker
    // as shown (texts CP949, figures as stored, blanks cut); reading them
    // leaves every cursor where it was.
    std::uint32_t list_row() const { return list_recno_; }
    struct Line {
        std::uint32_t recno = 0;
        std::vector<std::string> cells;
    };
    std::vector<Line> list_lines();
    std::vector<Line> picker_lines();
    // After a print or export: the list shown again from its first row.
    void list_from_top();

private:
    void open_tables();
    void open_mode_ledger();
    void fill_day();
    void closing_roll();
    void bind_picker(std::string_view alias, PickerSource source);
    void list_picker(std::string_view filter);
    std::string current_list_key() const;
    std::string picker_key(std::uint32_t recno) const;

    bool open_ = false;
    StockMode mode_ = StockMode::view;
    StockKind kind_ = StockKind::food;
    std::string title_;
    ItemFigures figures_;
    std::string picker_alias_;
    std::uint32_t list_recno_ = 0;
    std::vector<std::uint32_t> picker_rows_;
};

// The stock window's class toggle on a master row: "1" -> "5" -> "7" -> "1"
// (any other class stays), or "7" in the supplies mode.
std::string next_class(std::string_view current, StockMode mode);
// The print-mark toggle: a blank mark becomes "p", any other a blank.
std::string next_mark(std::string_view current);
// A typed adjustment as a number; a text that is not a number is 0.
double typed_number(std::string_view text);
// The title after a day move: everything up to and including the last ".",
// then "mm/dd (" weekday ")".
std::string moved_title(std::string_view title, std::string_view date_key,
                        std::string_view weekday_name);
// The date key `delta` days from a date key, and its weekday digit (1 Sunday).
std::string shifted_date(std::string_view date_key, int delta);
int weekday_digit(std::string_view date_key);

}  // namespace planning
