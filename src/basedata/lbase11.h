#pragma once

// The dish screen's logic, apart from its form (ui/lbase11.*): the tables it
// opens, the dish shown with its lines and its total, the search, the cells
// of the line grid, the picker exchange, the pop-up's commands, the dish and
// line buttons and the closing. The operations on dishes and lines are those
// of basedata/recipe.h; this file only decides when and on what they run.
//
// The current dish is the current row of the dish table; its lines are the
// dish's lines in stored order, those marked deleted included (the screen
// shows them with their marks). Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basedata/recipe.h"
#include "xbase/table.h"

namespace basedata {

inline constexpr std::string_view lbase11_code = "lb11";
inline constexpr std::string_view lbase11_form = "lbase11";
inline constexpr int lbase11_help = 2610;
// The form name the pop-up is opened with, and the tag that says the pop-up
// was opened by this screen.
inline constexpr std::string_view lbase11_popup_form = "LBASE11";
inline constexpr std::string_view lbase11_popup_opener = "lbase11";
inline constexpr std::size_t foodstuff_key_width = 44;

// ---- Texts of the screen

// A dish total of the nutrient panel: "99,999.99" (nine characters, right
// aligned); a value too wide for it is shown as nine "*".
std::string panel_number(double v);
// The quantity column's header for the current line's unit: "일인당 g" when
// the unit begins with "kg", else "인당" + the unit without blanks + "*1000".
std::string quantity_header(std::string_view unit);
// The class a double-click leaves: "5" becomes "1", anything else "5".
std::string toggled_class(std::string_view ssort);
// The 44-byte foodstuff key of the line the table stands on.
std::string line_key(const xbase::Table& lines);

// One entry of the nutrient panel: name and unit of a display nutrient.
struct PanelEntry {
    std::string name;
    std::string unit;
};
// The nine display nutrients, rows "s@" 01 to 09 of the nutrient list: the
// text before the comma the name, after it the unit (blank where no row).
std::array<PanelEntry, 9> panel_entries();

// ---- The screen's state

enum class EditState { none, line_edited, name_edited };

// What the pop-up left for this screen.
enum class PopupCommand { none, search, paste, delete_line, recall_line, append };

class DishEditor {
public:
    // Opening: copies tdir(1) (base folder) and tdir(3) (recipe base name),
    // lets the deleted rows show, opens (or takes as they stand) the recipe
    // tables and the foodstuff master, and reads the display nutrients.
    DishEditor();
    DishEditor(const DishEditor&) = delete;
    DishEditor& operator=(const DishEditor&) = delete;

    const std::string& base_folder() const { return base_; }
    const std::string& recipe_name() const { return recipe_name_; }
    Recipe& recipe() { return r_; }
    xbase::Table& dishes() { return r_.dishes; }
    xbase::Table& lines() { return r_.lines; }
    TotalContext total_context();

    // ---- the dish

    // The dish table's rows in name order (its filter applies; rows marked
    // deleted included).
    std::vector<std::uint32_t> dish_rows();
    // The current dish's stored name (20 bytes); empty at the end of file.
    std::string dish() const;
    bool on_dish() const;
    bool dish_deleted() const;
    // The New marks blink while the current dish has a blank name and no
    // deletion mark.
    bool unnamed() const;

    // Shows the current dish: menua takes its name; a dish without lines
    // gets one blank line; the total is computed again; the current line is
    // the first. Gives the dish's lines (deleted ones included).
    const std::vector<std::uint32_t>& show_dish();
    const std::vector<std::uint32_t>& shown_lines() const { return shown_; }
    // The lines of the current dish read again (after a line command).
    const std::vector<std::uint32_t>& reload_lines();
    // The dish total into pdata(4, 1..9).
    void total();
    static double panel_value(std::size_t i);  // pdata(4, i), i 1..9

    // The search box on Enter (true when it ran): leading blanks go; a text
    // beginning with "@" runs the contains filter on the rest; any other
    // text removes the filter, empties menue and stands on the first name
    // at or after it. An empty text does nothing.
    bool search(std::string_view typed);
    // The contains filter: dishes whose name holds the text without its
    // surrounding blanks, compared byte by byte (case-sensitive), a leading
    // "@" dropped first. Stands on the first of them. Gives their number.
    std::size_t contains(std::string_view typed);
    bool filtered() const { return filtered_; }

    // ---- the dish name cell

    void name_focused();  // the name into tdir(4)
    void name_typed() { state_ = EditState::name_edited; }
    // Leaving the cell: in the name-edited state the dish takes the typed
    // name (refused silently when it exists). True when renamed.
    bool name_left(std::string_view typed);
    // The cooking text as typed (line ends "\n") into the current dish, with
    // CR LF line ends as the memo field holds them; nothing is written when
    // it holds that already.
    void store_cooking(std::string_view typed);

    // ---- the line grid

    std::uint32_t current_line() const { return current_line_; }
    // The grid stands on a line (without a click): it becomes current.
    void stand_on(std::uint32_t line) { go_line(line); }
    // A click in a line: it becomes current and remembered.
    void click_line(std::uint32_t line);
    std::uint32_t remembered() const { return remembered_; }
    // A key cell got the focus (without a pending pop-up command): the
    // line's key into tdir(4).
    void key_focused(std::uint32_t line);
    void cell_typed() { state_ = EditState::line_edited; }
    // Leaving the quantity cell with a typed value: stored, total again.
    void store_quantity(std::uint32_t line, double umass);
    // A typed class or memo, stored as typed.
    void store_text(std::uint32_t line, std::string_view field, std::string_view typed);
    // The class double-click.
    void toggle_class(std::uint32_t line);
    // Down on the dish's last line: a blank line appended. Its record.
    std::uint32_t down_on_last();

    // ---- the picker exchange

    // Starts it for a line with the picker's search text: tdir(1) the base
    // folder, tdir(5) the text, tdir(4) the line's key, state line edited,
    // the line remembered. True when the picker is to be opened now (lb21
    // then marked open in olist); false when one is open already.
    bool begin_pick(std::uint32_t line, std::string_view search_text);
    // The screen has the focus again: in the line-edited state the state
    // goes back to none and, when the first 44 bytes of tdir(5) differ from
    // those of tdir(4), the remembered line takes the picked foodstuff and
    // the dish is totalled again (true then). The remembered line is cleared.
    bool focus_back();

    // ---- the pop-up

    // A right-click on a key cell: the line's key into tdir(4); the pop-up
    // is to be opened for this screen (remember that it was).
    void popup_opened(std::uint32_t line);
    bool popup_pending() const { return popup_pending_; }
    // The word the pop-up left, taken once: only after a pop-up this screen
    // opened, and only while the pop-up still names this screen as its
    // opener; tdir(5) is emptied after it either way.
    PopupCommand take_popup_command(std::string_view opener_now);
    // "붙여넣기": a blank line at the current line's place, given the first
    // 44 bytes of the kept key as a picked value (quantity 0, class "5");
    // nothing but the blank line when the key is blank. Its record.
    std::uint32_t paste_line(std::string_view kept);

    // ---- buttons

    void delete_dish();
    void recall_dish();
    bool copy_dish();
    std::size_t copy_lines();
    std::size_t paste_lines();
    void add_dish();
    void delete_line();
    void recall_line();
    // Toggles a line's deletion mark (the mark column); total again.
    void toggle_line_mark(std::uint32_t line);
    void toggle_dish_mark(std::uint32_t dish);
    // "옮김" / "붙임": the first press picks up the current line, the second
    // puts it on the current line (nothing when the dish or its number of
    // lines changed since). True while a move is pending afterwards.
    bool press_move();
    bool move_pending() const { return move_.has_value(); }
    std::uint32_t insert_line(InsertAt where);

    EditState state() const { return state_; }

    // Closing: the contains filter removed, menue emptied, lb11 marked
    // closed in olist (appended when missing), deleted rows hidden again.
    // The tables stay open.
    void close();

private:
    void go_line(std::uint32_t line);
    void next_dish();

    std::string base_, recipe_name_;
    Recipe r_;
    DisplayColumns columns_;
    std::vector<std::uint32_t> shown_;
    std::uint32_t current_line_ = 0;
    std::uint32_t remembered_ = 0;
    EditState state_ = EditState::none;
    bool filtered_ = false;
    bool popup_pending_ = false;
    std::optional<LineMove> move_;
    bool closed_ = false;
};

// The key a paste gives the dish screen: the pop-up's copy of this screen
// (tdir(4) after "붙여넣기") unless a foodstuff was copied on the cost sheet
// since (its copy differs from the one seen when the dish copy was made),
// whose first 44 bytes are then taken.
std::string paste_key(std::string_view dish_copy, std::string_view costsheet_copy,
                      std::string_view costsheet_seen);

}  // namespace basedata
