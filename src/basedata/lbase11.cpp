/*
 * Edits the dishes of a recipe and their foodstuff lines, and formats the texts of the nutrient
 * panel. The dish table's cursor says which dish is being edited, while the line is kept as a
 * record number in current_line_, 0 meaning none. A change of quantity or deletion mark is written
 * first, then the totals are recomputed and the line cursor is set again. Picker and popup answer
 * through the shared slot tdir(5), compared with the key kept in tdir(4). Construction shows
 * deleted rows program-wide and close() hides them again, so each editor has to be closed.
 */
#include "basedata/lbase11.h"

#include <cmath>
#include <cstdio>

#include "basedata/foodstuff.h"
#include "basedata/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/workareas.h"

namespace basedata {

namespace {

using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string left_trimmed(std::string_view s) {
    const auto at = s.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string() : std::string(s.substr(at));
}

// Cuts or blank-pads to the fixed key width, so that two keys differing only in trailing blanks
// compare equal.
std::string key44(std::string_view s) {
    return xbase::pad_bytes(s.substr(0, std::min(s.size(), foodstuff_key_width)),
                            foodstuff_key_width);
}

// An sfdbf5 already open is shared with its other users: only its order is corrected, and base is
// not consulted for it. When it has to be opened here, the work area selected before is selected
// again afterwards.
Recipe open_tables(const std::string& base, const std::string& recipe) {
    Recipe r = open_recipe(base, recipe);
    if (Table* t5 = areas().find("sfdbf5")) {
        if (t5->order() != foodstuff_tag) t5->set_order(foodstuff_tag);
    } else {
        const std::string selected = areas().current_alias();
        areas().use(platform::host_path(base), "sfdbf5", "sfdbf5", xbase::OpenMode::shared,
                    foodstuff_tag);
        if (!selected.empty() && areas().used(selected)) areas().select(selected);
    }
    return r;
}

// A blank tdir(3) means the default recipe, "sfdbf".
std::string recipe_of(const std::string& tdir3) {
    std::string name(xbase::trim(tdir3));
    return name.empty() ? std::string("sfdbf") : name;
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string panel_number(double v) {
    // Rounding to cents comes before the split, so a carry reaches the whole part: 1.999 gives 2
    // and 00, not 1 and 100.
    const double rounded = std::round(std::fabs(v) * 100.0) / 100.0;
    const auto whole = static_cast<long long>(rounded);
    const int cents = static_cast<int>(std::lround((rounded - static_cast<double>(whole)) * 100.0));
    std::string digits = std::to_string(whole);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 1234567 that is before
        // the 2 and before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02d", cents);
    // The sign depends on the rounded digits, so -0.001 shows as 0.00 without a minus.
    std::string s = (v < 0 && (whole || cents) ? "-" : "") + grouped + "." + frac;
    // The result is always nine characters wide. 1234.567 becomes "1,234.57" behind one blank and
    // 99,999.99 just fits, while 100,000.00 needs ten and turns into asterisks.
    if (s.size() > 9) return std::string(9, '*');
    return std::string(9 - s.size(), ' ') + s;
}

// Units beginning with "kg" are captioned in grams per person. Any other unit loses its blanks and
// is shown times 1000, so "ea  " gives "인당ea*1000".
std::string quantity_header(std::string_view unit) {
    if (unit.starts_with("kg")) return K("일인당 g");
    std::string bare;
    for (char c : unit)
        if (c != ' ') bare += c;
    return K("인당") + bare + "*1000";
}

// Any class other than "5", a blank one included, becomes "5"; only "5" goes to "1".
std::string toggled_class(std::string_view ssort) { return xbase::trim(ssort) == "5" ? "1" : "5"; }

// Each part is padded to its own width, 20 + 10 + 10 + 4 = 44 bytes, so the parts keep fixed
// positions and the key can be compared with one from the picker.
std::string line_key(const Table& lines) {
    return xbase::pad_bytes(lines.str("foodstuffs"), 20) + xbase::pad_bytes(lines.str("std1"), 10) +
           xbase::pad_bytes(lines.str("std2"), 10) + xbase::pad_bytes(lines.str("unit"), 4);
}

std::array<PanelEntry, 9> panel_entries() {
    std::array<PanelEntry, 9> out;
    std::vector<Nutrient> list;
    try {
        list = nutrient_list();
    } catch (const xbase::Error&) {
        return out;  // no configuration open: the panel shows numbers only
    }
    // An entry's place comes from the nutrient's number, not from its position in the list. Places
    // without a main nutrient stay empty.
    for (const Nutrient& n : list)
        if (n.number >= 1 && n.number <= 9 && n.main)
            out[static_cast<std::size_t>(n.number - 1)] = {n.label, n.unit};
    return out;
}

std::string paste_key(std::string_view dish_copy, std::string_view costsheet_copy,
                      std::string_view costsheet_seen) {
    // The cost sheet's copy wins only while it differs from the one already seen. With dish copy
    // A, cost sheet copy B and seen B, the result is A; with seen C it is B. A blank dish copy
    // falls back to the cost sheet's even if that was seen.
    const bool costsheet_newer =
        !xbase::trim(costsheet_copy).empty() && costsheet_copy != costsheet_seen;
    if (costsheet_newer || xbase::trim(dish_copy).empty())
        return xbase::trim(costsheet_copy).empty() ? std::string() : key44(costsheet_copy);
    return key44(dish_copy);
}

// ---------------------------------------------------------------- DishEditor

DishEditor::DishEditor()
    : base_(core::g().tdir(1)),
      recipe_name_(recipe_of(core::g().tdir(3))),
      r_(open_tables(base_, recipe_name_)),
      columns_(display_nutrients()) {
    // This switch is program-wide, not per table; close() sets it back to hidden.
    xbase::set_deleted_hidden(false);
}

// The foodstuff table is looked up by name at each call instead of being held, so the total uses
// whatever is open under that name at the time.
TotalContext DishEditor::total_context() {
    return {areas().get("sfdbf5"), columns_, KgRule::dish_editor};
}

std::vector<std::uint32_t> DishEditor::dish_rows() {
    // The list shows deleted dishes with their marks, whatever another
    // screen has since done with the program-wide switch.
    xbase::DeletedShown shown;
    Table& d = r_.dishes;
    const std::uint32_t at = d.recno();
    const bool was_eof = d.eof();
    std::vector<std::uint32_t> rows;
    rows.reserve(d.record_count());
    for (d.go_top(); !d.eof(); d.skip()) rows.push_back(d.recno());
    // The walk moves the cursor that defines the current dish, so it is put back; one past the
    // last record restores the end position.
    d.go(was_eof ? d.record_count() + 1 : at);
    return rows;
}

// Empty at either end of the table, where there is no row to read a name from.
std::string DishEditor::dish() const {
    return r_.dishes.eof() || r_.dishes.bof() ? std::string() : dish_key(r_.dishes.str("menu"));
}

bool DishEditor::on_dish() const { return !r_.dishes.eof() && !r_.dishes.bof(); }

bool DishEditor::dish_deleted() const { return on_dish() && r_.dishes.deleted(); }

bool DishEditor::unnamed() const {
    return on_dish() && xbase::trim(r_.dishes.str("menu")).empty() && !r_.dishes.deleted();
}

// Makes the dish under the cursor the shown one. Without a dish the shared name and the nine panel
// values are cleared, so nothing of the previous dish remains. The returned list is the member
// itself and changes with the next reload.
const std::vector<std::uint32_t>& DishEditor::show_dish() {
    shown_.clear();
    current_line_ = 0;
    if (!on_dish()) {
        core::g().menua.clear();
        for (std::size_t i = 1; i <= 9; ++i) core::g().pdata(4, i) = 0.0;
        return shown_;
    }
    const std::string name = dish();
    core::g().menua = name;
    shown_ = dish_lines(r_.lines, name, true);
    // A dish without lines gets one stored at once, so that there is a row to type into; the list
    // is then read again to include it.
    if (shown_.empty()) {
        append_line(r_, name);
        shown_ = dish_lines(r_.lines, name, true);
    }
    dish_total(r_.lines, name, total_context());
    if (!shown_.empty()) go_line(shown_.front());
    return shown_;
}

// Only reads the list again: unlike show_dish it neither appends a first line nor computes totals,
// and it leaves current_line_ alone.
const std::vector<std::uint32_t>& DishEditor::reload_lines() {
    shown_ = on_dish() ? dish_lines(r_.lines, dish(), true) : std::vector<std::uint32_t>{};
    return shown_;
}

void DishEditor::total() {
    if (on_dish()) dish_total(r_.lines, dish(), total_context());
}

double DishEditor::panel_value(std::size_t i) {
    const auto& v = core::g().pdata(4, i);
    // The slot is a variant shared with other code; anything but a double counts as 0.
    return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

bool DishEditor::search(std::string_view typed) {
    const std::string text = left_trimmed(typed);
    if (text.empty()) return false;
    // A leading "@" asks for names containing the text instead of the nearest name; "@" alone
    // removes the filter.
    if (text.starts_with('@')) {
        contains(text);
        return true;
    }
    Table& d = r_.dishes;
    // The filter of an earlier contains search goes first, since the seek would otherwise miss the
    // dishes it hides.
    d.set_filter({});
    filtered_ = false;
    core::g().menue.clear();
    xbase::DeletedShown shown;
    d.seek_near(text);
    // A text sorting after the last name leaves the cursor at the end; the last dish is taken
    // instead, so that a dish stays current.
    if (d.eof()) d.go_bottom();
    return true;
}

std::size_t DishEditor::contains(std::string_view typed) {
    std::string text(typed);
    if (text.starts_with('@')) text.erase(0, 1);
    text = xbase::trim(text);
    Table& d = r_.dishes;
    xbase::DeletedShown shown;
    if (text.empty()) {
        d.set_filter({});
        filtered_ = false;
        d.go_top();
        return dish_rows().size();
    }
    const int menu = d.field_index("menu");
    // The text is captured by value because the filter stays on the table after this call returns.
    d.set_filter(
        [text, menu](const Table& t) { return t.str(menu).find(text) != std::string::npos; });
    filtered_ = true;
    d.go_top();
    return dish_rows().size();
}

void DishEditor::name_focused() { core::g().tdir(4) = dish(); }

bool DishEditor::name_left(std::string_view typed) {
    if (state_ != EditState::name_edited) return false;
    // The state is dropped before the rename, so one edit leads to at most one rename even if that
    // throws.
    state_ = EditState::none;
    if (!on_dish()) return false;
    return rename_dish(r_, typed);
}

void DishEditor::store_cooking(std::string_view typed) {
    if (!on_dish()) return;
    std::string stored;
    for (char c : typed) {
        // Line breaks are stored as a carriage return and a line feed: "a\nb" becomes "a\r\nb".
        // The comparison below uses this stored form, so an unchanged text causes no write.
        if (c == '\n') stored += '\r';
        stored += c;
    }
    if (stored != r_.dishes.str("cook")) r_.dishes.replace("cook", stored);
}

void DishEditor::go_line(std::uint32_t line) {
    current_line_ = line;
    if (line) r_.lines.go(line);
}

void DishEditor::click_line(std::uint32_t line) {
    go_line(line);
    // Remembered apart from current_line_: focus_back() applies a picked foodstuff to this line
    // even if another has become current.
    remembered_ = line;
}

void DishEditor::key_focused(std::uint32_t line) {
    go_line(line);
    core::g().tdir(4) = line_key(r_.lines);
}

void DishEditor::store_quantity(std::uint32_t line, double umass) {
    go_line(line);
    r_.lines.replace("umass", umass);
    if (state_ == EditState::line_edited) state_ = EditState::none;
    total();
    go_line(line);
}

void DishEditor::store_text(std::uint32_t line, std::string_view field, std::string_view typed) {
    go_line(line);
    r_.lines.replace(field, std::string(typed));
}

void DishEditor::toggle_class(std::uint32_t line) {
    go_line(line);
    r_.lines.replace("ssort", toggled_class(r_.lines.str("ssort")));
}

std::uint32_t DishEditor::down_on_last() {
    if (!on_dish()) return 0;
    const std::uint32_t rec = append_line(r_, dish());
    reload_lines();
    go_line(rec);
    return rec;
}

// Hands the picker the base folder and the search text, and keeps the line's present key in
// tdir(4) as the value focus_back() compares against. The screen is marked open only if the picker
// may open.
bool DishEditor::begin_pick(std::uint32_t line, std::string_view search_text) {
    auto& gl = core::g();
    gl.tdir(1) = base_;
    state_ = EditState::line_edited;
    gl.tdir(5) = std::string(search_text);
    // The typed text never reached the line: it keeps the key it had.
    go_line(line);
    gl.tdir(4) = line_key(r_.lines);
    remembered_ = line;
    if (!picker_may_open()) return false;
    core::olist_mark(lbase21_code, 1);
    return true;
}

bool DishEditor::focus_back() {
    if (state_ != EditState::line_edited) return false;
    state_ = EditState::none;
    auto& gl = core::g();
    bool changed = false;
    // tdir(5) now holds the picker's answer. If it equals the old key once both are padded, the
    // same foodstuff was chosen and the line is not written.
    if (remembered_ && on_dish() && key44(gl.tdir(5)) != key44(gl.tdir(4))) {
        go_line(remembered_);
        changed = set_line_foodstuff(r_, gl.tdir(5), gl.tdir(4), total_context());
        go_line(remembered_);
    }
    remembered_ = 0;
    return changed;
}

void DishEditor::popup_opened(std::uint32_t line) {
    key_focused(line);
    popup_pending_ = true;
}

PopupCommand DishEditor::take_popup_command(std::string_view opener_now) {
    if (!popup_pending_) return PopupCommand::none;
    popup_pending_ = false;
    auto& tdir5 = core::g().tdir(5);
    // The word is copied before the slot is cleared, because tdir5 is a reference to it. Clearing
    // happens even when the opener no longer matches, so an old command cannot be taken later.
    const std::string word(xbase::trim(tdir5));
    tdir5.clear();
    if (opener_now != lbase11_popup_opener) return PopupCommand::none;
    if (word == "search") return PopupCommand::search;
    if (word == "recover") return PopupCommand::paste;
    if (word == "delete") return PopupCommand::delete_line;
    if (word == "undelete") return PopupCommand::recall_line;
    if (word == "append") return PopupCommand::append;
    return PopupCommand::none;
}

std::uint32_t DishEditor::paste_line(std::string_view kept) {
    if (!on_dish()) return 0;
    const std::uint32_t rec = insert_line(InsertAt::before);
    if (!rec) return 0;
    if (!xbase::trim(kept).empty()) {
        go_line(rec);
        // The blank key stands for the old foodstuff, as the line has just been inserted. A blank
        // kept key skips this and leaves the new line empty.
        set_line_foodstuff(r_, key44(kept), std::string(foodstuff_key_width, ' '), total_context());
    }
    total();
    go_line(rec);
    return rec;
}

void DishEditor::next_dish() {
    xbase::DeletedShown shown;
    Table& d = r_.dishes;
    const std::uint32_t at = d.recno();
    d.skip();
    // On the last dish the step would end past the table, so the cursor returns to the row it came
    // from.
    if (d.eof()) d.go(at);
}

void DishEditor::delete_dish() {
    if (!on_dish()) return;
    r_.dishes.remove();
    next_dish();
}

void DishEditor::recall_dish() {
    if (!on_dish()) return;
    r_.dishes.recall();
    next_dish();
}

// The qualifier is needed: inside the class the plain name would find this member and not the free
// function.
bool DishEditor::copy_dish() { return on_dish() && basedata::copy_dish(r_); }

std::size_t DishEditor::copy_lines() { return on_dish() ? copy_lines_to_buffer(r_, dish()) : 0; }

std::size_t DishEditor::paste_lines() {
    if (!on_dish()) return 0;
    const std::size_t n = paste_buffer_lines(r_, dish());
    reload_lines();
    total();
    return n;
}

void DishEditor::add_dish() {
    basedata::add_dish(r_);
    filtered_ = false;
}

void DishEditor::delete_line() {
    if (!current_line_) return;
    go_line(current_line_);
    // Deleting only sets a mark, which recall_line() can take off again; the line remains current
    // in between.
    if (!r_.lines.deleted()) r_.lines.remove();
    total();
    go_line(current_line_);
}

void DishEditor::recall_line() {
    if (!current_line_) return;
    go_line(current_line_);
    if (r_.lines.deleted()) r_.lines.recall();
    total();
    go_line(current_line_);
}

void DishEditor::toggle_line_mark(std::uint32_t line) {
    go_line(line);
    if (r_.lines.deleted())
        r_.lines.recall();
    else
        r_.lines.remove();
    total();
    go_line(line);
}

void DishEditor::toggle_dish_mark(std::uint32_t row) {
    Table& d = r_.dishes;
    d.go(row);
    if (d.deleted())
        d.recall();
    else
        d.remove();
}

// Moving takes two presses: the first picks up the current line and returns true while it is held,
// the second puts it at the line then current. The dish is read anew, so it may differ from the
// first. A press without a dish or line gives the move up.
bool DishEditor::press_move() {
    if (!on_dish() || !current_line_) {
        move_.reset();
        return false;
    }
    if (!move_) {
        move_ = pick_line(r_, dish(), current_line_);
        return move_.has_value();
    }
    // Copied out and reset before the line is put down, so a failure there leaves no move pending.
    const LineMove m = *move_;
    move_.reset();
    put_line(r_, m, dish(), current_line_);
    reload_lines();
    total();
    return false;
}

std::uint32_t DishEditor::insert_line(InsertAt where) {
    if (!on_dish()) return 0;
    const std::uint32_t rec = basedata::insert_line(r_, dish(), current_line_, where);
    // The list is read again before the cursor moves, so that shown_ already contains the new
    // record.
    reload_lines();
    if (rec) go_line(rec);
    return rec;
}

void DishEditor::close() {
    // A second call must do nothing: it would clear menue and hide deleted rows while another
    // screen may be relying on them.
    if (closed_) return;
    closed_ = true;
    // The dish table stays open for the next screen, without this screen's
    // contains filter.
    if (filtered_) r_.dishes.set_filter({});
    filtered_ = false;
    core::g().menue.clear();
    core::olist_mark(lbase11_code, 0);
    xbase::set_deleted_hidden(true);
}

}  // namespace basedata
