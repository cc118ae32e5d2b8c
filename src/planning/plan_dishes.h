#pragma once

// The plan maker's expanded view, apart from its form: the ingredient lines
// of the dish under the dish list's cursor with the current key, the
// per-person nutrients of that dish, the line commands, the picker exchange
// for a line, and the whole foodstuff master as a list with its search box.
// Everything here writes straight into the shared base tables `<recipe>3`
// and `sfdbf5`; the operations on lines are those of basedata/recipe.h.
//
// The foodstuff list is a private cursor on `sfdbf5` of the base folder, one
// per plan maker, so that its filter never narrows another screen's cursor
// and the totals (which seek every key on the shared cursor "sfdbf5") never
// lose the list's filter. Lines marked deleted are not shown, except while
// another screen lets the deleted rows show.
//
// Texts are CP949 bytes. Errors of the table store pass as xbase::Error.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basedata/lbase21.h"
#include "basedata/recipe.h"

namespace planning {

// The ingredient grid's tooltip before any dish was shown, and at a change of dish.
std::string lines_tooltip();
std::string lines_tooltip(std::string_view dish);

// The headers of the foodstuff list's energy and waste columns: name + "(" +
// unit + ")" of nutrient 1 and nutrient 40 of the nutrient list, the "s"
// rows read in key order ("s " before "s@"), the last row of that number
// giving the text. Blank where no row names it.
struct FoodHeaders {
    std::string energy, loss;
};
FoodHeaders food_headers();

class PlanDishes {
public:
    PlanDishes() = default;
    PlanDishes(const PlanDishes&) = delete;
    PlanDishes& operator=(const PlanDishes&) = delete;
    ~PlanDishes();

    // Takes the base folder (stored form), the recipe base name and the
    // plan maker's scratch slot; opens nothing yet, as the reduced view
    // needs none of it. The recipe tables must be open (the plan maker
    // opens them).
    void open(std::string base_folder, std::string recipe, int slot);
    bool is_open() const { return slot_ > 0; }
    // The first showing of a dish opens the foodstuff master of the base
    // folder: the shared cursor "sfdbf5" when no screen has it open, and
    // this plan maker's own list cursor, named after its slot.
    void prepare();
    bool ready() const { return list_ != nullptr; }
    void close();

    basedata::Recipe recipe() const { return basedata::recipe_tables(recipe_); }
    basedata::FoodList& foods() { return *list_; }  // once ready()
    const std::string& list_alias() const { return alias_; }
    const FoodHeaders& headers() const { return headers_; }

    // ---- the dish shown

    // Shows a dish (its stored name), or none (the list stands past its end
    // or shows no dish). A dish without lines gets one blank line of class
    // "5"; the panel is totalled again; the current line is the first.
    void show(std::optional<std::string> dish);
    bool on_dish() const { return dish_.has_value(); }
    std::string dish() const { return dish_.value_or(std::string()); }
    // The lines read again and the panel totalled again, the current line
    // kept where it is still a line of the dish.
    void reload();
    const std::vector<std::uint32_t>& lines() const { return lines_; }
    // The nine per-person sums of the dish shown (also left in pdata(4, 1..9)).
    const std::array<double, 9>& panel() const { return panel_; }
    void total();

    // ---- the current line

    std::uint32_t current_line() const { return current_; }
    // Reaching a line: its key becomes the current key, the search box
    // shows its foodstuff name, the foodstuff list moves to that key (or the
    // next one in key order) within its filter.
    void stand_on(std::uint32_t line);
    const std::string& current_key() const { return key_; }
    bool current_deleted() const;

    // ---- the cells of a line

    // Typing in a key cell (columns 1 to 4) and leaving it, or a double-click
    // on it: tdir(1) the base folder, tdir(4) the current key, tdir(5) the
    // search text (leading blanks removed). True when the picker is to be
    // opened now ("lb21" marked open); false, with nothing pending, while
    // "lb21" shows a picker or foodstuff editor open.
    bool begin_pick(std::uint32_t line, std::string_view search_text);
    bool pick_pending() const { return pick_line_ != 0; }
    // The ingredient grid has the focus again after the picker: the
    // picked-foodstuff value of tdir(5), taken once and emptied, goes into
    // the line the pick was started for; the panel is totalled again when
    // the value's key differs from the current key. True then. A blank value
    // (nobody answered) changes nothing.
    bool picked();
    // A double-click in the foodstuff list: that foodstuff into the current
    // line, as a picked one. True when the line changed.
    bool take_food(std::uint32_t food);
    void set_quantity(std::uint32_t line, double umass);
    void toggle_class(std::uint32_t line);
    // Down on the dish's last line: a blank line appended, now current.
    std::uint32_t down_on_last();

    // ---- the line commands

    void delete_line();  // "삭제"
    void recall_line();  // "복구": the first deleted line of the dish, else the first line
    // "옮김" / "붙임": true while a move is held afterwards. A move put on
    // another dish, or after the dish's lines changed in number, changes
    // nothing and ends.
    bool press_move();
    bool move_pending() const { return move_.has_value(); }
    void insert(basedata::InsertAt where);  // "추가" (after) and "삽입" (before)

    // ---- the foodstuff list and its search box

    const std::string& search_box() const { return box_; }
    void set_search_box(std::string text) { box_ = std::move(text); }
    // The list's cursor moved: the box shows that foodstuff's name.
    void list_moved(std::uint32_t food);
    // "..." (also Enter in the box) and "@" on the box's text.
    void search_dots();
    void search_contains();
    // An in-place edit of a name, standard or unit cell (fields 1 to 4).
    basedata::CellEdit edit_food(std::uint32_t food, int field, std::string_view typed);

    // The register button of the foodstuff area: an open foodstuff screen
    // closed, "lb21" marked open, and the foodstuff editor opened with the
    // current key (hand-off values: tdata(7) the work-path code, tdir(1),
    // tdir(3), tdir(5)). A pending pick is given up. False when the screen
    // has no opener.
    bool open_foodstuff_editor(std::string_view work_code);

private:
    basedata::TotalContext total_context();
    void go_line(std::uint32_t line);
    void read_lines();
    void put_key(std::string_view picked);

    std::string base_, recipe_, alias_;
    int slot_ = 0;
    std::unique_ptr<basedata::FoodList> list_;
    FoodHeaders headers_;
    basedata::DisplayColumns columns_{};
    std::optional<std::string> dish_;
    std::vector<std::uint32_t> lines_;
    std::array<double, 9> panel_{};
    std::uint32_t current_ = 0;
    std::string key_;
    std::uint32_t pick_line_ = 0;
    std::optional<basedata::LineMove> move_;
    std::string box_;
};

}  // namespace planning
