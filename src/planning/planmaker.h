#pragma once

// The meal-plan maker's logic: one day's plan of one work path being put
// together in its private scratch table (planning/dayplan.h), the dish list
// of the base data with its searches, the plan commands, the head count and
// the closings. The form (planning/ui/menu11) shows what this holds and
// calls it; everything here runs without a window.
//
// Plan lines are the scratch rows in stored order; a line with a blank dish
// is an empty one. The dish list is the dish table `<recipe>9` in its tag
// order `sfdbf9`, narrowed by the contains-search words (every word a plain
// byte substring of the name) or by a keyword group (any of its words). The
// words live in the shared value `menue` while the plan maker is open, so
// the dish and foodstuff editors, which empty it, empty them too.
//
// Texts are CP949 bytes. Errors of the table store pass as xbase::Error.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planning/dayplan.h"
#include "planning/plan_dishes.h"

namespace planning {

// The eight fixed keyword groups: caption, tooltip and words (UTF-8; the
// words of the last group go one beyond its tooltip).
struct KeywordGroup {
    const char* caption;
    const char* tooltip;
    std::vector<const char*> words;
};
const std::array<KeywordGroup, 8>& keyword_groups();

enum class PlanView { reduced, expanded };

// The view-mode record ("z" / "menu11"): the view the plan maker opens in,
// the record appended with "축소" when missing; and its change.
PlanView stored_view();
void store_view(PlanView view);

// Window sizes of the two views.
inline constexpr int reduced_width = 469, reduced_height = 181;
inline constexpr int expanded_width = 766, expanded_height = 361;

// The tooltips that name the current line's dish.
struct PlanTooltips {
    std::string dots, contains, remove;
};
// Before the first line change the searches carry their plain tooltips.
PlanTooltips plain_tooltips();
PlanTooltips dish_tooltips(std::string_view dish);

// One dish of the dish list.
struct DishEntry {
    std::uint32_t recno = 0;
    std::string name;  // 20 bytes as stored
};

// What the focus's arrival asks of the form.
enum class FocusAction { none, recounted, close_with_message };

// What leaving a dish name cell of the expanded view did.
enum class DishRename {
    none,     // nothing to rename (reduced view, no dish)
    renamed,  // the dish and its lines took the new name
    taken,    // another dish has that name: the cursor went to it
};

// What the close button did, for the form and the tests.
struct CloseReport {
    SaveReport saved;
    bool cost_sheet = false;  // the cost sheet was opened through the registry
    std::string cost_caption;
};

class PlanMaker {
public:
    PlanMaker() = default;
    PlanMaker(const PlanMaker&) = delete;
    PlanMaker& operator=(const PlanMaker&) = delete;
    ~PlanMaker();

    // The opening, before the window shows: the hand-over values copied,
    // `menue` emptied, a "mmen" slot and its scratch table, the plan table
    // and the recipe tables of the base folder (reopened under their names),
    // the day loaded, the dish list on the first dish that begins with the
    // first line's dish, and the view read. True when the head-count screen
    // has to open first: the state is 1 then, and the caller runs the
    // "인원" command once its window shows, so that the head-count screen
    // stands on top of it.
    bool open(std::string caption, std::string menu_code);
    bool is_open() const { return plan_.slot > 0; }

    const DayPlan& plan() const { return plan_; }
    const std::string& caption() const { return caption_; }
    const std::string& menu_code() const { return menu_code_; }
    const std::string& week_digits() const { return week_; }
    const std::string& recipe() const { return recipe_; }

    // ---- the plan grid
    std::vector<PlanLine> lines() const { return scratch_lines(plan_); }
    int current_line() const { return line_; }  // from 0
    // Moving to a line: its dish names the tooltips.
    void set_current_line(int line);
    PlanTooltips tooltips() const { return tooltips_; }
    // Servings typed into a line (the spinner clamps to 0 .. 999999).
    void set_servings(int line, double man);
    // Leaving the dish cell after typing: leading blanks dropped, the head
    // count into a line without servings, then a text beginning with "@"
    // keeps what follows it (19 bytes at the most) and runs the
    // contains-search, any other the alphabetic search. The line becomes
    // the current one.
    void leave_dish_cell(int line, std::string_view typed);

    // ---- the dish list
    const std::vector<DishEntry>& dishes() const { return dishes_; }
    // The current dish, from 0; dishes().size() when the list stands past
    // its last dish (or shows none).
    int current_dish() const { return dish_; }
    void set_current_dish(int index);
    std::string current_dish_name() const;  // 20 bytes, blank past the end
    bool filtered() const { return group_ >= 0 || !words().empty(); }
    // The contains-search words, as `menue` holds them.
    std::vector<std::string> words() const;
    int group() const { return group_; }  // -1 without a keyword group

    // ---- searches and commands (the current line's dish, trimmed, is the text)
    void search_alpha();      // "..."
    bool search_contains();   // "@": false (nothing done) on an empty text
    void keyword(int group);  // one of the eight groups, from 0
    void take();              // "<<"
    void remove_line();       // "삭제"
    bool restore_line();      // "복구": false with an empty removed-entry slot
    void insert_line();       // "삽입"
    void add_line();          // "추가"
    const std::optional<PlanLine>& removed() const { return removed_; }

    // ---- the expanded view (none of it runs in the reduced view)
    PlanDishes& detail() { return detail_; }
    const PlanDishes& detail() const { return detail_; }
    // Leaving a dish name cell after typing (state 3): leading blanks go;
    // the name of another dish keeps the dish and moves the cursor to that
    // dish, a free name renames the dish and every line of its old name.
    DishRename rename_dish(int index, std::string_view typed);
    // A new dish: the filter cleared, the list on the dish with a blank name
    // (one appended to the dish table when there is none), shown.
    void new_dish();
    // The dish editor, through the registry: the hand-off values, the
    // filter cleared, the dish under the cursor left current, an open dish
    // editor closed first, "lb11" marked open. False when it has no opener.
    bool open_dish_editor();
    // The register button with the recipe tooltip: a new dish in the
    // expanded view, the dish editor in the reduced one.
    bool register_recipe();
    // Typing in a key cell of an ingredient line and leaving it, or a
    // double-click on it: the picker with the search text, unless "lb21"
    // shows one open. True when it was opened.
    bool open_picker(std::uint32_t line, std::string_view search_text);
    // Another screen may have changed the base tables (the window got the
    // focus back): the dish list read again on the same dish, and in the
    // expanded view its lines and total, the current line kept.
    void reload_base();
    // The ingredient grid got the focus back: a pick started here is taken
    // once. True when the line changed.
    bool take_pick();

    // ---- the head count
    int id3 = 0;  // the focus-return state
    // "인원": the hand-over values, the head count 0, the state 4 unless it
    // is 1, the "lb51" row, then the head-count screen through the registry.
    void headcount();
    // The plan maker's window received the focus.
    FocusAction focus_arrived();
    // The text shown before closing when the recount gives no persons fed.
    static std::string no_persons_message();

    // ---- views
    PlanView view() const { return view_; }
    void toggle_view();

    // ---- closings
    // The close buttons: the saved mark, the whole save, the slot freed, the
    // hand-over to the cost sheet, "me11" closed. The form stores its window
    // position in between (after the save). A save that fails raises and
    // leaves the plan maker open and unsaved.
    CloseReport close_button();
    // Any other closing: the save alone, unless the close button saved.
    void close_other();
    bool saved() const { return saved_; }

private:
    void reload_dishes();
    // The index in dishes_ of the dish row `recno`; dishes_.size() when not listed.
    int dish_index(std::uint32_t recno) const;
    void clear_search();
    void write_lines(const std::vector<PlanLine>& lines);
    void write_line(int line, const PlanLine& value);
    int first_empty_from(int line);  // appends one when there is none
    void fill_servings(int line);
    void set_words(const std::vector<std::string>& words);
    void release();
    void show_current();

    DayPlan plan_;
    std::string caption_, menu_code_, week_, base_, recipe_;
    int line_ = 0;
    PlanTooltips tooltips_ = plain_tooltips();
    std::vector<DishEntry> dishes_;
    int dish_ = 0;
    int group_ = -1;
    std::optional<PlanLine> removed_;
    PlanView view_ = PlanView::reduced;
    bool saved_ = false;
    PlanDishes detail_;
};

// Blink of the "New" and "☜" marks: which one is blue after a tick.
struct BlinkMarks {
    bool new_blue = false;
    void tick() { new_blue = !new_blue; }
};

}  // namespace planning
