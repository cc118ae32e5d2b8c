/*
 * Keeps one dish's ingredient lines, its nine nutrient sums and a searchable foodstuff list in
 * step while lines are picked, edited, moved, deleted or recalled. open() opens no table; show()
 * calls prepare() for the cursors, then reads the lines, totals them and stands on the first one.
 * Lines are held as record numbers in lines_, so that list is read again after rows are added or
 * removed. key_ is a copy of the current line's key, refreshed by go_line(). A pick travels to
 * another screen through the shared globals, and picked() brings the answer back.
 */
#include "planning/plan_dishes.h"

#include <algorithm>

#include "basedata/foodstuff.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/defaults.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace planning {

using xbase::K;
using xbase::Table;

namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Opens a table without moving the selected work area, which other screens
// rely on.
Table& use_keeping_selection(const std::string& base, std::string_view alias) {
    const std::string selected = areas().current_alias();
    Table& t = areas().use(platform::host_path(base), "sfdbf5", alias, xbase::OpenMode::shared,
                           basedata::foodstuff_tag);
    // With nothing selected before, or that area no longer in use, there is nothing to go back to
    // and the selection stays as the opening left it.
    if (!selected.empty() && areas().used(selected)) areas().select(selected);
    return t;
}

std::string key44(std::string_view v) { return xbase::pad_bytes(v, basedata::key_length); }

}  // namespace

std::string lines_tooltip() { return K("선택된 기초자료 레시피의 재료 내역을 보여줍니다."); }

std::string lines_tooltip(std::string_view dish) {
    return "[" + std::string(xbase::trim(dish)) + K("]의 재료내역(기초자료)을 보여줍니다");
}

// Walks the rows of both prefixes and lets a later match overwrite an earlier one. Without an open
// "lconfig" both headers stay blank.
FoodHeaders food_headers() {
    FoodHeaders out;
    Table* lc = areas().find("lconfig");
    if (!lc) return out;
    const std::string device(xbase::rtrim(datastore::nutrition_items_name()));
    const xbase::KeepPlace place(*lc);
    core::use_order(*lc, "lc");
    // "s " sorts before "s@": a main row of a number overrides the other.
    for (const char* id1 : {"s ", "s@"}) {
        const std::string prefix = core::lconfig_key(id1, device);
        for (bool hit = lc->seek(prefix); hit && !lc->eof(); lc->skip()) {
            // Both fields are padded to fixed widths so that they compare byte for byte with the
            // prefix; the first row that differs ends the run.
            const std::string row =
                xbase::pad_bytes(lc->str("id1"), 2) + xbase::pad_bytes(lc->str("device"), 20);
            if (row != prefix) break;
            const std::string id2(xbase::trim(lc->str("id2")));
            // At most two digits get through, so std::stoi below can neither fail nor overflow.
            // "1" and "01" both count as nutrient 1.
            if (id2.empty() || id2.size() > 2 ||
                !std::all_of(id2.begin(), id2.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const int n = std::stoi(id2);
            if (n != 1 && n != 40) continue;
            const std::string model = lc->str("model");
            const auto comma = model.find(',');
            // The text is split at its first comma: "Energy,kcal" becomes "Energy(kcal)". Without
            // a comma the whole text is the name and the unit is empty, giving "Energy()".
            const std::string name(xbase::trim(std::string_view(model).substr(0, comma)));
            const std::string unit(
                comma == std::string::npos
                    ? std::string()
                    : std::string(xbase::trim(std::string_view(model).substr(comma + 1))));
            (n == 1 ? out.energy : out.loss) = name + "(" + unit + ")";
        }
    }
    return out;
}

// ---------------------------------------------------------------- opening

PlanDishes::~PlanDishes() {
    try {
        close();
    } catch (...) {
        // The program ends: nothing to report to.
    }
}

void PlanDishes::open(std::string base_folder, std::string recipe, int slot) {
    // Closing comes first because close() needs the old alias_ and list_, and because prepare()
    // would do nothing while an old list still existed.
    close();
    base_ = std::move(base_folder);
    recipe_ = std::move(recipe);
    slot_ = slot;
    dish_.reset();
    lines_.clear();
    current_ = 0;
    key_.clear();
    pick_line_ = 0;
    panel_.fill(0);
}

void PlanDishes::prepare() {
    // Repeated calls are harmless: a list that exists is kept, and slot 0 means open() has not
    // supplied a folder yet.
    if (list_ || !slot_) return;
    if (!areas().used(basedata::foodstuff_alias))
        use_keeping_selection(base_, basedata::foodstuff_alias);
    // The slot makes the alias distinct for each plan maker: slot 3 gives "sfdbf5m3".
    alias_ = "sfdbf5m" + std::to_string(slot_);
    Table& t = use_keeping_selection(base_, alias_);
    list_ = std::make_unique<basedata::FoodList>(t);
    t.go_top();
    headers_ = food_headers();
    columns_ = basedata::display_nutrients();
}

void PlanDishes::close() {
    if (!list_) return;
    // The list works on the table behind alias_, so it goes before that table is closed. The
    // shared foodstuff cursor is left open, as other screens may be using it.
    list_.reset();
    areas().close(alias_);
}

// Hands out the shared foodstuff cursor, not the list's own, so totalling does not move the list.
// prepare() must have run, since it opens that cursor and fills columns_.
basedata::TotalContext PlanDishes::total_context() {
    Table& f = areas().get(basedata::foodstuff_alias);
    return {f, columns_, basedata::KgRule::plan_maker};
}

// ---------------------------------------------------------------- the dish

void PlanDishes::read_lines() {
    basedata::Recipe r = recipe();
    lines_ = dish_ ? basedata::dish_lines(r.lines, *dish_) : std::vector<std::uint32_t>{};
}

void PlanDishes::total() {
    panel_.fill(0);
    if (dish_) {
        basedata::Recipe r = recipe();
        // The sums arrive in the globals pdata(4, 1) to pdata(4, 9) and are copied to panel_[0] to
        // panel_[8]. A slot that holds no number leaves its panel value at 0.
        basedata::dish_total(r.lines, *dish_, total_context());
        for (std::size_t i = 0; i < 9; ++i)
            if (const double* d = std::get_if<double>(&core::g().pdata(4, i + 1))) panel_[i] = *d;
    }
}

void PlanDishes::show(std::optional<std::string> dish) {
    prepare();
    dish_.reset();
    if (dish) dish_ = basedata::dish_key(*dish);
    pick_line_ = 0;
    read_lines();
    // A dish always has a line to type into: the blank one is appended, then the lines are read
    // again so that its record number is in lines_.
    if (dish_ && lines_.empty()) {
        basedata::Recipe r = recipe();
        basedata::append_line(r, *dish_);
        read_lines();
    }
    total();
    current_ = 0;
    key_.clear();
    if (!lines_.empty()) stand_on(lines_.front());
}

// Uses go_line() and not stand_on(), so a refresh leaves the foodstuff list and the search box
// where the user had them.
void PlanDishes::reload() {
    const std::uint32_t at = current_;
    read_lines();
    total();
    if (std::find(lines_.begin(), lines_.end(), at) != lines_.end())
        go_line(at);
    else if (!lines_.empty())
        go_line(lines_.front());
    else
        current_ = 0;
}

// Makes a record current and copies its key, without checking that it belongs to the dish; callers
// pass a number from lines_ or one just appended, inserted or recalled.
void PlanDishes::go_line(std::uint32_t line) {
    current_ = line;
    basedata::Recipe r = recipe();
    r.lines.go(line);
    key_ = basedata::key_of(r.lines);
}

void PlanDishes::stand_on(std::uint32_t line) {
    if (!list_) return;
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) return;
    go_line(line);
    Table& t = list_->table();
    if (!t.seek_near(key_)) {
        // Past the last key (of the filter): the list stays on its last row.
        if (t.eof()) {
            const std::uint32_t last = list_->last_row();
            if (last) t.go(last);
        }
    }
    // The text comes from the line's own key, whose first 20 bytes are the name, so the box is
    // right even when the list could only stand on a neighbouring row.
    box_ = std::string(xbase::rtrim(key_.substr(0, 20)));
}

bool PlanDishes::current_deleted() const {
    if (!current_) return false;
    basedata::Recipe r = recipe();
    r.lines.go(current_);
    return r.lines.deleted();
}

// ---------------------------------------------------------------- cells

bool PlanDishes::begin_pick(std::uint32_t line, std::string_view search_text) {
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) return false;
    // The line becomes current even when the picker is then refused.
    go_line(line);
    // A foodstuff screen open already keeps its own hand-off values.
    if (!basedata::picker_may_open()) return false;
    auto& g = core::g();
    g.tdir(1) = base_;
    g.tdir(4) = key_;
    // tdir(5) carries the search text out and the picked key back, which is why picked() empties
    // it after reading.
    g.tdir(5) = std::string(xbase::ltrim(search_text));
    core::olist_mark(basedata::lbase21_code, 1);
    pick_line_ = line;
    return true;
}

void PlanDishes::put_key(std::string_view picked) {
    basedata::Recipe r = recipe();
    r.lines.go(current_);
    // Totals and key are refreshed only when the foodstuff was really changed. go_line() comes
    // last so that key_ holds the new key, which picked() and take_food() compare with the old
    // one.
    if (basedata::set_line_foodstuff(r, picked, key_, total_context())) {
        total();
        go_line(current_);
    }
}

bool PlanDishes::picked() {
    if (!pick_line_) return false;
    const std::uint32_t line = pick_line_;
    // The pending line and the answer are both cleared before the checks below, so a rejected
    // answer cannot be applied on a later call.
    pick_line_ = 0;
    auto& tdir5 = core::g().tdir(5);
    const std::string value = tdir5;
    tdir5.clear();
    if (xbase::trim(value).empty()) return false;
    // The line may have left the dish while the picker was open.
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) return false;
    go_line(line);
    const std::string before = key_;
    put_key(key44(value));
    return key_ != before;
}

bool PlanDishes::take_food(std::uint32_t food) {
    if (!list_ || !current_ || !food) return false;
    Table& t = list_->table();
    t.go(food);
    if (t.eof()) return false;
    // The key is copied from the list's cursor before the line's table is positioned and written.
    const std::string picked = basedata::key_of(t);
    go_line(current_);
    const std::string before = key_;
    put_key(picked);
    return key_ != before;
}

void PlanDishes::set_quantity(std::uint32_t line, double umass) {
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) return;
    basedata::Recipe r = recipe();
    r.lines.go(line);
    r.lines.replace("umass", umass);
    total();
    go_line(line);
}

void PlanDishes::toggle_class(std::uint32_t line) {
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) return;
    basedata::Recipe r = recipe();
    r.lines.go(line);
    // Only "5" turns into "1"; every other value, blank included, turns into "5".
    r.lines.replace("ssort", xbase::trim(r.lines.str("ssort")) == "5" ? "1" : "5");
    go_line(line);
}

std::uint32_t PlanDishes::down_on_last() {
    if (!dish_) return 0;
    basedata::Recipe r = recipe();
    const std::uint32_t rec = basedata::append_line(r, *dish_);
    read_lines();
    go_line(rec);
    return rec;
}

// ---------------------------------------------------------------- line commands

void PlanDishes::delete_line() {
    if (!current_) return;
    const auto at = std::find(lines_.begin(), lines_.end(), current_);
    if (at == lines_.end()) return;
    // The position is taken now because read_lines() replaces the vector and invalidates the
    // iterator.
    const std::size_t index = static_cast<std::size_t>(at - lines_.begin());
    basedata::Recipe r = recipe();
    r.lines.go(current_);
    if (!r.lines.deleted()) r.lines.remove();
    read_lines();
    total();
    // The line that took its place, else the one before it.
    const auto still = std::find(lines_.begin(), lines_.end(), current_);
    if (still != lines_.end()) {
        go_line(current_);  // deleted rows are being shown elsewhere
    } else if (!lines_.empty()) {
        go_line(lines_[std::min(index, lines_.size() - 1)]);
    } else {
        current_ = 0;
        key_.clear();
    }
}

void PlanDishes::recall_line() {
    if (!dish_) return;
    basedata::Recipe r = recipe();
    std::uint32_t recalled = 0;
    // The last argument brings the deleted rows into the scan. One row is recalled per call, so
    // repeated calls bring back several.
    for (std::uint32_t rec : basedata::dish_lines(r.lines, *dish_, true)) {
        r.lines.go(rec);
        if (r.lines.deleted()) {
            r.lines.recall();
            recalled = rec;
            break;
        }
    }
    read_lines();
    total();
    if (recalled)
        go_line(recalled);
    else if (!lines_.empty())
        go_line(lines_.front());
}

// The first press picks up the current line, the second puts it down at the line then current. The
// result tells whether a move is held.
bool PlanDishes::press_move() {
    basedata::Recipe r = recipe();
    if (!move_) {
        if (dish_ && current_) move_ = basedata::pick_line(r, *dish_, current_);
        return move_.has_value();
    }
    const basedata::LineMove held = *move_;
    // Let go before the put, so that the move is over even if put_line() throws.
    move_.reset();
    if (dish_ && current_) {
        const std::uint32_t at = current_;
        basedata::put_line(r, held, *dish_, at);
        read_lines();
        go_line(at);
    } else {
        // No line to put it on: the move ends, its buffer emptied.
        basedata::put_line(r, held, held.dish, 0);
    }
    return false;
}

void PlanDishes::insert(basedata::InsertAt where) {
    if (!dish_) return;
    basedata::Recipe r = recipe();
    const std::uint32_t blank = basedata::insert_line(r, *dish_, current_, where);
    read_lines();
    // A result of 0 means no row was inserted, and the current line stays.
    if (blank) go_line(blank);
}

// ---------------------------------------------------------------- foodstuff list

void PlanDishes::list_moved(std::uint32_t food) {
    if (!list_ || !food) return;
    Table& t = list_->table();
    t.go(food);
    if (!t.eof()) box_ = std::string(xbase::rtrim(t.str("foodstuffs")));
}

void PlanDishes::search_contains() {
    if (!list_) return;
    std::string text = box_;
    // One leading "@" is a command mark, not part of the search: "@rice" searches for "rice", and
    // the box then shows "rice".
    if (!text.empty() && text[0] == '@') text.erase(0, 1);
    box_ = text;
    list_->contains(text);
}

void PlanDishes::search_dots() {
    if (!list_) return;
    if (!box_.empty() && box_[0] == '@') {
        search_contains();
        return;
    }
    // The filter left by an earlier search goes first, so that the seek covers the whole list.
    list_->clear_filter();
    list_->near_seek(box_);
}

basedata::CellEdit PlanDishes::edit_food(std::uint32_t food, int field, std::string_view typed) {
    if (!list_ || field < 1 || field > 4 || !food) return basedata::CellEdit::unchanged;
    Table& t = list_->table();
    t.go(food);
    if (t.eof()) return basedata::CellEdit::unchanged;
    // Leading blanks go; the name is not questioned here as on the
    // foodstuff screen, and the short name stays as the user left it.
    return basedata::edit_cell(t, field, typed, false, false);
}

bool PlanDishes::open_foodstuff_editor(std::string_view work_code) {
    auto& g = core::g();
    // tdir(5) is about to carry the current key to the editor; a pick still pending would let
    // picked() take that text for an answer.
    pick_line_ = 0;
    if (core::olist_state(basedata::lbase21_code) == 1)
        core::close_open_screen(basedata::lbase21_code);
    // Marked after the old screen is closed, so that the mark stands for the screen opened below.
    core::olist_mark(basedata::lbase21_code, 1);
    g.tdata(7) = std::string(work_code);
    g.tdir(1) = base_;
    g.tdir(3) = recipe_;
    g.tdir(5) = key_;
    const std::string caption = K("기초자료--식품.") + std::string(xbase::rtrim(g.ldata(1))) + "." +
                                std::string(xbase::rtrim(g.ldata(2))) + "." +
                                std::string(xbase::rtrim(g.ldata(3))) + "--";
    return core::open_screen(core::screen::lbase21, {caption});
}

}  // namespace planning
