/*
 * Runs the foodstuff list: opens the tables, walks and filters the rows, edits cells, and prints
 * or hands on what was picked. Two cursors, main and reference, are opened as work areas, and a
 * FoodList wraps one of them without owning it. The row commands work on the cursor's current row
 * and tell the list about new rows and changed marks, because a filtered list answers from its own
 * notes. Printing, picking and adding to the price survey all build on the same 44-byte key. The
 * deleted-rows setting is shared with the whole program, so code that changes it must put it back.
 */
#include "basedata/lbase21.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "basedata/intakes.h"
#include "basedata/price_survey_port.h"
#include "core/globals.h"
#include "core/olist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace basedata {

using xbase::K;
using xbase::Table;

namespace {

// A start past the end gives an empty view, where substr alone would throw; this lets short
// captions be tested without a length check.
std::string_view bytes_at(std::string_view s, std::size_t from, std::size_t n) {
    if (from >= s.size()) return {};
    return s.substr(from, n);
}

// The key fields by position: the master and its cursors carry them first.
std::string key_at(const Table& t) {
    // The parts are padded to 20 + 10 + 10 + 4 = 44 bytes, so two keys can be compared as plain
    // strings and cut apart again by position.
    return xbase::pad_bytes(t.str(0), 20) + xbase::pad_bytes(t.str(1), 10) +
           xbase::pad_bytes(t.str(2), 10) + xbase::pad_bytes(t.str(3), 4);
}

// Gives a cursor its row back when a walk is done.
struct KeepPlace {
    // The end of file is kept as a state of its own and restored by going one past the last
    // record. The destructor runs after a return value has been worked out, so a method may return
    // recno() while its guard is still alive.
    Table& t;
    std::uint32_t at;
    bool was_eof;
    explicit KeepPlace(Table& table) : t(table), at(table.recno()), was_eof(table.eof()) {}
    ~KeepPlace() {
        if (was_eof)
            t.go(t.record_count() + 1);
        else
            t.go(at);
    }
};

// A key's first six bytes as a number: how far along the key order it lies.
double key_number(std::string_view key) {
    // Six bytes make 48 bits, which a double holds exactly, so no two different six-byte heads
    // share a number. A short key counts as if padded with blanks.
    double v = 0;
    for (std::size_t i = 0; i < 6; ++i)
        v = v * 256 + (i < key.size() ? static_cast<unsigned char>(key[i]) : 0x20);
    return v;
}

// The inverse of key_number: the last byte is the remainder by 256, then the value is divided down
// towards the first byte. The value must be whole and not negative.
std::string key_from_number(double v) {
    std::string s(6, ' ');
    for (int i = 5; i >= 0; --i) {
        const double d = std::fmod(v, 256.0);
        s[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<unsigned char>(d));
        v = std::floor(v / 256.0);
    }
    return s;
}

// Any answer other than OK counts as no.
bool ask(const std::string& cp949_text, const char* title, platform::Answer preselected) {
    return platform::message_box(xbase::from_cp949(cp949_text), title, platform::Buttons::ok_cancel,
                                 platform::Icon::question, preselected) == platform::Answer::ok;
}

// The configuration table in its own work area, opened when no area holds it.
void use_lconfig(xbase::WorkAreas& areas) {
    if (!areas.used("lconfig"))
        areas.use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
}

}  // namespace

// ---------------------------------------------------------------- opening

Lbase21Mode lbase21_mode(std::string_view caption) {
    // The offsets count CP949 bytes, two to a Korean syllable: four syllables fill bytes 0 to 7,
    // two separator bytes follow, and the next two syllables are bytes 10 to 13. The adder is
    // recognised by that second part alone, whatever the head.
    const std::string_view head = bytes_at(caption, 0, 8);
    const std::string_view part = bytes_at(caption, 10, 4);
    if (head == K("기초자료") && part == K("식품")) return Lbase21Mode::editor;
    if (head == K("재료선택") && part == K("식품")) return Lbase21Mode::picker;
    if (part == K("시장")) return Lbase21Mode::adder;
    if (head == K("권장영양")) return Lbase21Mode::intake;
    return Lbase21Mode::none;
}

// The caller's first 8 bytes are replaced and the rest is kept. The new beginning is what
// lbase21_mode recognises as the picker.
std::string picker_caption(std::string_view caller_caption) {
    return K("재료선택--식품.") + std::string(bytes_at(caller_caption, 8, std::string::npos));
}

void open_lbase21_tables(std::string_view base_folder) {
    auto& areas = xbase::WorkAreas::global();
    // Remembered so that opening the tables leaves the caller's work area selected at the end.
    const std::string selected = areas.current_alias();
    use_lconfig(areas);
    const auto folder = platform::host_path(base_folder);
    Table& main = areas.use(folder, "sfdbf5", main_alias, xbase::OpenMode::shared, foodstuff_tag);
    Table& reference =
        areas.use(folder, "sfdbf5", reference_alias, xbase::OpenMode::shared, foodstuff_tag);
    {
        // Both cursors of the one master: it is looked at once for the two.
        const xbase::ReadHold hold(main);
        main.go_top();
        reference.go_top();
    }
    if (!selected.empty() && areas.used(selected)) areas.select(selected);
}

// The standard's table goes under the main alias and the one with code "dbf" under the reference
// alias, so the rest of the code can treat them like the two foodstuff cursors.
void open_intake_tables(std::string_view base_folder, std::string_view standard) {
    auto& areas = xbase::WorkAreas::global();
    const std::string selected = areas.current_alias();
    use_lconfig(areas);
    try {
        for (const auto& [alias, code] :
             {std::pair{main_alias, standard}, {reference_alias, "dbf"}}) {
            Table& t = open_intakes(base_folder, code, alias);
            apply_vitamin_d_default(t);
            t.go_top();
        }
    } catch (...) {
        // A failure on the second table must not leave the first one open alone, so both aliases
        // are closed before the error goes on.
        close_lbase21_tables();
        throw;
    }
    if (!selected.empty() && areas.used(selected)) areas.select(selected);
}

Table& open_applied_table(const std::string& chosen) {
    const std::filesystem::path file(chosen);
    auto& areas = xbase::WorkAreas::global();
    const std::string selected = areas.current_alias();
    bool tagged = false;
    {
        // Opened once on its own first: a file that is no table, or not one
        // whose rows begin with the key the lists show, leaves the list on the
        // table it shows.
        auto probe = Table::open(file);
        // Thrown before the reference alias is touched, which is what keeps the shown table in
        // place.
        if (probe->fields().size() < 4 || !xbase::ascii_iequals(probe->field(0).name, "foodstuffs"))
            throw xbase::Error(xbase::errc::not_a_table,
                               "Not a table of intakes (its first field is not FOODSTUFFS): " +
                                   file.filename().string());
        // The probe also tells whether the file has the expected index tag; asking for a missing
        // one is avoided below by opening without an order.
        for (const std::string& tag : probe->tags())
            if (xbase::ascii_iequals(tag, intake_tag)) tagged = true;
    }
    Table& t = areas.use(file.parent_path(), file.filename().string(), reference_alias,
                         xbase::OpenMode::shared, tagged ? intake_tag : std::string_view{});
    // Without the tag the rows are ordered by a temporary order on the name, so the list still
    // runs by foodstuff.
    if (!tagged) t.set_temporary_order("foodstuffs");
    t.go_top();
    // Recorded only once the table is open, so a refused file never replaces the remembered
    // choice.
    core::g().tdata(4) = xbase::to_cp949(chosen);
    if (!selected.empty() && areas.used(selected)) areas.select(selected);
    return t;
}

void close_lbase21_tables() {
    auto& areas = xbase::WorkAreas::global();
    areas.close(main_alias);
    areas.close(reference_alias);
}

// ---------------------------------------------------------------- states

int state_height(ListState s) {
    switch (s) {
        case ListState::print_range:
            return 213;
        case ListState::unit_link:
            return 361;
        default:
            return 165;
    }
}

bool state_cyan(ListState s) { return s == ListState::unit_link; }

bool state_shows_deleted(ListState s) {
    return s == ListState::list || s == ListState::print_range;
}

// ---------------------------------------------------------------- one list

bool key_contains(std::string_view key, std::string_view text) {
    // A blank text is found in every key here, whereas FoodList::contains takes it as a request
    // for no filter.
    const std::string_view needle = xbase::trim(text);
    return key.find(needle) != std::string_view::npos;
}

// The order is only remembered here; use_order applies it at the first search. The cursor must
// outlive the list, since the destructor may still have to take a filter off it.
FoodList::FoodList(Table& cursor, std::string order) : t_(&cursor), order_(std::move(order)) {}

// The installed filter refers to this object, so it has to leave the cursor before the object
// goes.
FoodList::~FoodList() { clear_filter(); }

// The filter comes off the old cursor before the pointer changes. The kept record numbers belong
// to that table and would mean nothing in the new one.
void FoodList::rebind(Table& cursor, std::string order) {
    clear_filter();
    t_ = &cursor;
    order_ = std::move(order);
}

// An empty order name leaves the cursor in the order it has.
void FoodList::use_order() {
    if (!order_.empty() && !xbase::ascii_iequals(t_->order(), order_)) t_->set_order(order_);
}

void FoodList::clear_filter() {
    // Touches the cursor only when this list set the filter, so a filter set by other code is left
    // alone.
    if (filtered_) t_->set_filter({});
    filtered_ = false;
    matches_.clear();
    member_.clear();
    gone_.clear();
}

// The filter goes first, otherwise the seek could only land on rows of the last search.
bool FoodList::near_seek(std::string_view text) {
    clear_filter();
    use_order();
    return t_->seek_near(text);
}

// Rows appended after the search have no entry or a zero one, so they stay out until join_filter
// admits them.
void FoodList::install_filter() {
    // The membership of each row was settled when the filter was set.
    t_->set_filter([this](const Table& row) {
        const std::uint32_t r = row.recno();
        return r < member_.size() && member_[r];
    });
    filtered_ = true;
}

// Tests each key once and keeps the outcome by record number, so later moves through the list need
// no text comparison. The old filter is cleared before the walk, or the new search would look only
// among the old matches.
std::size_t FoodList::contains(std::string_view text) {
    clear_filter();
    const std::string needle(xbase::trim(text));
    // A blank text ends with no filter and the cursor on the first row; the 0 returned then does
    // not mean an empty list.
    if (needle.empty()) {
        t_->go_top();
        return 0;
    }
    use_order();
    // Indexed directly by record number, which starts at 1. With 10 records the size is 12, so
    // index 11, the end-of-file position, is also in range.
    member_.assign(t_->record_count() + 2, 0);
    gone_.assign(t_->record_count() + 2, 0);
    t_->scan(
        [&](Table& row) {
            ++keys_tested_;
            if (key_at(row).find(needle) != std::string::npos) {
                matches_.push_back(row.recno());
                member_[row.recno()] = 1;
                // The mark is noted with the match, so visible() can answer without moving the
                // cursor.
                gone_[row.recno()] = row.deleted() ? 1 : 0;
            }
            return true;
        },
        true);
    // Installed only after the walk: the filter reads member_, which would still reject rows not
    // yet tested.
    install_filter();
    t_->go_top();
    // Counts what the screen can show: 12 matches with 2 of them deleted give 10 while deleted
    // rows are hidden, else 12.
    std::size_t kept = 0;
    for (std::uint32_t r : matches_)
        if (visible(r)) ++kept;
    return kept;
}

// Admits a row made after the search, whether or not its key holds the text. It goes to the end of
// matches_, not to its place in key order, and a second call for the same row does nothing.
void FoodList::join_filter(std::uint32_t recno) {
    if (!filtered_) return;
    if (member_.size() <= recno) member_.resize(recno + 1, 0);
    if (gone_.size() <= recno) gone_.resize(recno + 1, 0);
    if (member_[recno]) return;
    member_[recno] = 1;
    matches_.push_back(recno);
}

// Must follow every change of a mark made through this list, because visible() trusts gone_ while
// a filter is on.
void FoodList::note_deleted(std::uint32_t recno, bool deleted) {
    if (filtered_ && recno < gone_.size()) gone_[recno] = deleted ? 1 : 0;
}

// Record 0 stands for no row. Without a filter the row itself has to be read for its mark, so the
// cursor moves and is put back; with one, member_ and gone_ grow together, so the index is in
// range for both.
bool FoodList::visible(std::uint32_t recno) const {
    if (recno == 0 || recno > t_->record_count()) return false;
    if (filtered_ && (recno >= member_.size() || !member_[recno])) return false;
    if (!xbase::deleted_hidden()) return true;
    // The filter knows its rows' marks without reading them again.
    if (filtered_) return !gone_[recno];
    KeepPlace keep(*t_);
    t_->go(recno);
    return !t_->deleted();
}

std::vector<std::uint32_t> FoodList::page(std::uint32_t top, std::size_t n) {
    std::vector<std::uint32_t> rows;
    KeepPlace keep(*t_);
    // A top row that was filtered out or hidden since the last drawing falls back to the first row
    // instead of giving an empty page.
    if (top != 0 && visible(top))
        t_->go(top);
    else
        t_->go_top();
    for (; rows.size() < n && !t_->eof(); t_->skip(1)) rows.push_back(t_->recno());
    return rows;
}

// Moves by n shown rows, backwards when n is negative, and stops at the ends: five up from the
// third row gives the first. A start that is no longer visible also gives the first row.
std::uint32_t FoodList::step(std::uint32_t from, long n) {
    KeepPlace keep(*t_);
    if (from == 0 || !visible(from)) return first_row();
    t_->go(from);
    t_->skip(n);
    if (t_->eof()) return last_row();
    if (t_->bof()) return first_row();
    return t_->recno();
}

std::uint32_t FoodList::first_row() {
    KeepPlace keep(*t_);
    t_->go_top();
    return t_->eof() ? 0 : t_->recno();
}

std::uint32_t FoodList::last_row() {
    KeepPlace keep(*t_);
    t_->go_bottom();
    return t_->eof() ? 0 : t_->recno();
}

// Without a filter this is the plain record count, deleted rows included even when hidden, which
// avoids walking the table. With a filter the shown matches are counted exactly.
std::size_t FoodList::extent() {
    if (!filtered_) return t_->record_count();
    std::size_t n = 0;
    for (std::uint32_t r : matches_)
        if (!xbase::deleted_hidden() || visible(r)) ++n;
    return n;
}

// With a filter the place is exact, counted among the shown matches, and 0 for a row that is not
// one of them. Without one it is estimated from how far the key lies between the first and last
// key, which supposes the cursor runs in key order.
std::size_t FoodList::place_of(std::uint32_t recno) {
    if (filtered_) {
        std::size_t i = 0;
        for (std::uint32_t r : matches_) {
            if (r == recno) return i;
            if (!xbase::deleted_hidden() || visible(r)) ++i;
        }
        return 0;
    }
    KeepPlace keep(*t_);
    t_->go_top();
    const double first = key_number(key_at(*t_));
    t_->go_bottom();
    const double last = key_number(key_at(*t_));
    t_->go(recno);
    const double at = key_number(key_at(*t_));
    const std::size_t n = extent();
    // When all keys share their first six bytes the span is zero, and the division below must not
    // be reached.
    if (n == 0 || last <= first) return 0;
    // Example with 101 records, first key number 1000, last 2000 and this one 1250: f is 0.25, and
    // 0.25 * 100 + 0.5 cut to a whole number gives place 25.
    const double f = std::clamp((at - first) / (last - first), 0.0, 1.0);
    return std::min(n - 1, static_cast<std::size_t>(f * static_cast<double>(n - 1) + 0.5));
}

// The reverse of place_of, with the same estimate when no filter is set, so going there and back
// may land on a neighbouring row. The two ends are handled apart and are exact.
std::uint32_t FoodList::row_at_place(std::size_t place) {
    if (filtered_) {
        std::size_t i = 0;
        for (std::uint32_t r : matches_) {
            if (xbase::deleted_hidden() && !visible(r)) continue;
            if (i++ == place) return r;
        }
        return last_row();
    }
    const std::size_t n = extent();
    if (n <= 1 || place == 0) return first_row();
    if (place + 1 >= n) return last_row();
    KeepPlace keep(*t_);
    t_->go_top();
    const double first = key_number(key_at(*t_));
    t_->go_bottom();
    const double last = key_number(key_at(*t_));
    const double f = static_cast<double>(place) / static_cast<double>(n - 1);
    // Place 25 of 101 between key numbers 1000 and 2000 seeks the key for 1250. The floor keeps
    // the number whole, as key_from_number needs.
    t_->seek_near(key_from_number(first + std::floor(f * (last - first))));
    // The built key may lie beyond the last one shown; the last row is then the nearest.
    if (t_->eof()) {
        t_->go_bottom();
    }
    return t_->eof() ? 0 : t_->recno();
}

// ---------------------------------------------------------------- rows

std::string basis_label(const Table& t5) {
    // The deletion mark comes before the unit. A unit of "L" gives "0.1L 당". This test uses the
    // lower_case match and shows_weight the any_case one, so the two are not interchangeable.
    if (t5.deleted()) return K("삭제됨");
    const std::string unit = text(t5, f5::unit);
    if (is_kg(unit, KgMatch::lower_case)) return K("100g 당");
    return "0.1" + std::string(xbase::trim(unit)) + K(" 당");
}

bool shows_weight(const Table& t5) { return !is_kg(text(t5, f5::unit), KgMatch::any_case); }

// Blank parts keep their dots: "쌀" with both std fields blank and unit "kg" reads "쌀...kg".
std::string key_text(const Table& t5) {
    std::string s(xbase::trim(text(t5, f5::foodstuffs)));
    for (f5::Field f : {f5::std1, f5::std2, f5::unit}) {
        s += '.';
        s += xbase::trim(text(t5, f));
    }
    return s;
}

std::string rename_question(std::string_view old_name, std::string_view new_name) {
    return K("명칭") + xbase::pad_bytes(old_name, 20) + K("을") +
           std::string(xbase::trim(new_name)) + K("로 변경합니다.");
}

// Compares before writing, so leaving a cell untouched neither writes nor asks. Only a name in the
// main list is confirmed; the same field in the other list takes the plain path of the key fields,
// where leading blanks are dropped.
CellEdit edit_cell(Table& t5, int field, std::string_view typed, bool main_list, bool short_names) {
    const int index = column(field);
    const auto& info = t5.field(index);
    const auto same = [&](std::string_view v) {
        // Compared at the field's width, so trailing blanks make no difference.
        if (info.type == 'C')
            return xbase::pad_bytes(v, static_cast<std::size_t>(info.width)) ==
                   xbase::pad_bytes(t5.str(index), static_cast<std::size_t>(info.width));
        // Blankness is compared besides the value: an emptied cell and a stored 0 are both zero as
        // numbers, yet count as a change.
        if (info.type == 'N' || info.type == 'F')
            return xbase::parse_val(v) == t5.num(index) &&
                   !xbase::trim(v).empty() == !xbase::trim(t5.str(index)).empty();
        return std::string(v) == t5.str(index);
    };
    if (field <= f5::unit) {
        if (main_list && field == f5::foodstuffs) {
            const std::string name(xbase::trim(typed));
            if (same(name)) return CellEdit::unchanged;
            const std::string old = t5.str(index);
            // A row without a name yet, such as one from add_row, gets its first name without a
            // question.
            if (!xbase::trim(old).empty() &&
                !ask(rename_question(old, name), "Morva95", platform::Answer::cancel))
                return CellEdit::refused;
            t5.replace(index, name);
            // The short name is derived from the name and std1, so a change of either renews it.
            // Here std1 is read from the row; below, the name is.
            if (short_names) t5.replace(column(f5::fss), short_name(name, text(t5, f5::std1)));
            return CellEdit::stored;
        }
        const std::string v(xbase::ltrim(typed));
        if (same(v)) return CellEdit::unchanged;
        t5.replace(index, v);
        if (main_list && short_names && field == f5::std1)
            t5.replace(column(f5::fss), short_name(text(t5, f5::foodstuffs), v));
        return CellEdit::stored;
    }
    if (same(typed)) return CellEdit::unchanged;
    t5.replace(index, typed);
    return CellEdit::stored;
}

// ---------------------------------------------------------------- buttons

namespace {
// Marks the current row and moves to the next, so repeated presses work down the list.
void mark_and_move(FoodList& list, bool remove) {
    Table& t = list.table();
    if (t.eof()) return;
    const std::uint32_t at = t.recno();
    if (remove)
        t.remove();
    else
        t.recall();
    // Has to come before the visibility test below, which reads this note when a filter is on.
    list.note_deleted(at, remove);
    t.go(at);
    t.skip(1);
    if (t.eof()) {
        // The last row stays current rather than leaving the list empty-handed.
        t.go(at);
        // A row just deleted may now be hidden, and the cursor then goes to the last row that
        // still shows.
        if (!list.visible(at)) t.go_bottom();
    }
}
}  // namespace

// Unlike delete_row and recall_row, this stays on the row it changed.
void toggle_mark(FoodList& list, std::uint32_t recno) {
    Table& t = list.table();
    t.go(recno);
    const bool gone = !t.deleted();
    if (gone)
        t.remove();
    else
        t.recall();
    list.note_deleted(recno, gone);
    t.go(recno);
}

void store_short_name(Table& t5, std::string_view typed) {
    if (!t5.eof()) t5.replace(column(f5::fss), xbase::pad_bytes(typed, short_name_length));
}

void store_loss(Table& t5, std::string_view typed) {
    if (!t5.eof()) t5.replace(column(f5::loss), typed);
}

void rederive_short_name(Table& t5) {
    if (t5.eof()) return;
    const std::uint32_t at = t5.recno();
    t5.replace(column(f5::fss), short_name(text(t5, f5::foodstuffs), text(t5, f5::std1)));
    t5.go(at);
}

void delete_row(FoodList& list) { mark_and_move(list, true); }
void recall_row(FoodList& list) { mark_and_move(list, false); }

// Copies the current row in two stages, first into a new row of copy_store and from there into a
// new row of the list's table. Fields are matched by name, and one that copy_store lacks stays
// blank in the copy. Gives 0 at end of file.
std::uint32_t copy_row(FoodList& list, Table& copy_store) {
    Table& t = list.table();
    if (t.eof()) return 0;
    const int count = static_cast<int>(t.fields().size());
    copy_store.append_blank();
    for (int i = 0; i < count; ++i) {
        const int j = copy_store.field_index(t.field(i).name);
        if (j < 0) continue;
        const std::string v = t.str(i);
        const char type = t.field(i).type;
        // An empty memo or general field is skipped and keeps the state append_blank gave it.
        if ((type == 'M' || type == 'G') && v.empty()) continue;
        copy_store.replace(j, v);
    }
    const int mass = copy_store.field_index("mass");
    // Set between the two stages, so if the list's table has a mass field too, the new row
    // receives the 1 instead of 0.
    if (mass >= 0 && copy_store.num(mass) == 0) copy_store.replace(mass, 1.0);

    t.append_blank();
    const std::uint32_t made = t.recno();
    for (int i = 0; i < count; ++i) {
        const int j = copy_store.field_index(t.field(i).name);
        if (j < 0) continue;
        const std::string v = copy_store.str(j);
        const char type = t.field(i).type;
        if ((type == 'M' || type == 'G') && v.empty()) continue;
        // Stood on again before each write, so that every field lands in the new row even if the
        // write before changed a key field or the row is outside the filter.
        t.go(made);
        t.replace(i, v);
    }
    t.go(made);
    // Without this a filtered list would not show the copy just made.
    list.join_filter(made);
    return made;
}

// Reuses an undeleted row with a blank name before appending another, so repeated presses do not
// pile up empty rows. The filter is removed and the key order set because the seek needs both;
// that order stays set afterwards.
std::uint32_t add_row(FoodList& list) {
    list.clear_filter();
    Table& t = list.table();
    if (!xbase::ascii_iequals(t.order(), foodstuff_tag)) t.set_order(foodstuff_tag);
    const std::string blank(20, ' ');
    // Rows with blank names stand together in key order; deleted ones are passed over, and the
    // first real name ends the search.
    for (bool hit = t.seek(blank); hit && !t.eof(); t.skip(1)) {
        if (xbase::pad_bytes(t.str(0), 20) != blank) break;
        if (!t.deleted()) return t.recno();
    }
    t.append_blank();
    const std::uint32_t made = t.recno();
    t.replace(column(f5::unit), std::string("kg"));
    t.go(made);
    return made;
}

// ---------------------------------------------------------------- print

std::string print_number(double v) {
    // Only an exact zero prints as blanks; 0.0001 prints as 0.000.
    if (v == 0) return std::string(13, ' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string_view digits(buf);
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    std::string s;
    if (negative) s += '-';
    // Thousands separators: a comma before every third digit from the point.
    for (std::size_t i = 0; i < point; ++i) {
        // For 1234567.891 the point is at 7, so commas come before digits 1 and 4, giving
        // "1,234,567.891", exactly the 13 characters that fit. One more digit in front gives
        // asterisks.
        if (i > 0 && (point - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    s.append(digits.substr(point));
    if (s.size() > 13) return std::string(13, '*');
    return std::string(13 - s.size(), ' ').append(s);
}

// Always gives nine places, filled by nutrient number less one. A place without a nutrient keeps
// field -1 and prints as a blank column, so the others do not shift.
PrintColumns print_columns(const std::vector<Nutrient>& list, const Table& t5) {
    PrintColumns c;
    c.names.assign(9, "");
    c.units.assign(9, "");
    c.fields.assign(9, -1);
    for (const Nutrient& n : list) {
        if (!n.main || n.number < 1 || n.number > 9) continue;
        const auto k = static_cast<std::size_t>(n.number - 1);
        c.names[k] = n.label;
        c.units[k] = n.unit;
        c.fields[k] = t5.field_index(n.field);
    }
    return c;
}

// With the nine places of print_columns the line is 44 + 9 * 13 + 13 = 174 bytes, every value at a
// fixed position.
std::string print_line(const Table& t5, const PrintColumns& columns) {
    std::string s = key_at(t5);
    for (int f : columns.fields) s += print_number(f >= 0 ? t5.num(f) : 0);
    s += print_number(value(t5, f5::loss));
    return s;
}

// Includes both ends and deleted rows. When the bounds come in the wrong order the caller's own
// strings are exchanged, and true tells it so. New lines are added behind those already in the
// vector.
bool print_range_lines(FoodList& list, std::string& from, std::string& to,
                       const PrintColumns& columns, std::vector<std::string>& lines) {
    const bool swapped = xbase::pad_bytes(from, key_length) > xbase::pad_bytes(to, key_length);
    if (swapped) std::swap(from, to);
    const std::string last = xbase::pad_bytes(to, key_length);
    Table& t = list.table();
    KeepPlace keep(t);
    const bool hidden = xbase::deleted_hidden();
    // The setting holds for the whole program, so it is restored on the normal way out and on a
    // throw alike. The cursor goes back after that, when the guard is destroyed.
    xbase::set_deleted_hidden(false);
    try {
        seek_foodstuff_near(t, from);
        for (; !t.eof() && key_at(t) <= last; t.skip(1)) lines.push_back(print_line(t, columns));
    } catch (...) {
        xbase::set_deleted_hidden(hidden);
        throw;
    }
    xbase::set_deleted_hidden(hidden);
    return swapped;
}

// Fills the work table print.dbf with one row per line and hands a copy of it over with the
// header. The bounds may come back exchanged, as print_range_lines leaves them.
bool lprint(FoodList& list, std::string& from, std::string& to, std::string_view institution,
            printrunner::WaitObserver& observer, const std::filesystem::path& runner_folder) {
    auto& areas = xbase::WorkAreas::global();
    const std::string selected = areas.current_alias();
    const PrintColumns columns = print_columns(nutrient_list(), list.table());
    if (!selected.empty() && areas.used(selected)) areas.select(selected);

    const auto tempx = xbase::find_nocase(platform::program_folder(), "tempx");
    // Opened exclusively because zap, which clears the previous job's rows, needs the table to
    // itself.
    auto print = Table::open(xbase::find_nocase(tempx, "print.dbf"), xbase::OpenMode::exclusive);
    print->zap();
    std::vector<std::string> lines;
    print_range_lines(list, from, to, columns, lines);
    const int id = print->field_index("id");
    const int text = print->field_index("print");
    for (const std::string& line : lines) {
        print->append_blank();
        print->replace(id, std::string("c"));
        print->replace(text, line);
    }
    // Written out before the handover, whose callback copies this table; it stays open until
    // hand_over returns.
    print->flush();

    printrunner::JobHeader header;
    header.report = "lbase21";
    header.mode = "preview";
    header.title = {std::string(institution)};
    header.line(1) = columns.names;
    header.line(2) = columns.units;
    return printrunner::hand_over(
        header, [&](const std::filesystem::path& dbf) { print->copy_to(dbf); },
        platform::program_folder(), observer, runner_folder);
}

// ---------------------------------------------------------------- pick

std::string picked_value(Table& t5) {
    // The short name follows the 44 key bytes, so a receiver that wants only the key, like the
    // dish screen, takes the first 44 bytes.
    const std::string fss = ensure_short_name(t5);
    return key_at(t5) + xbase::pad_bytes(fss, short_name_length);
}

// True means refused and the user told. At end of file it gives false without a message, so the
// caller has to check for a current row itself.
bool refuse_blank_name(const Table& t5) {
    if (t5.eof() || !xbase::trim(t5.str(column(f5::foodstuffs))).empty()) return false;
    platform::message_box(blank_name_refusal, "morva95");
    return true;
}

// The list of open screens holds 1 for this one while it is open, and a second picker is then not
// started.
bool picker_may_open() { return core::olist_state(lbase21_code) != 1; }

std::string move_question(std::string_view sort1, std::string_view sort2) {
    std::string s = K("이 재료는 이미");
    s.append(xbase::trim(sort1));
    if (!xbase::trim(sort2).empty()) {
        s += '/';
        s.append(xbase::trim(sort2));
    }
    s.append(K("에 등록되어 있습니다."));
    s += '\n';
    s.append(K("이 항목으로 바꿀까요?"));
    return s;
}

namespace {
std::string category_of(const Table& t) {
    return xbase::pad_bytes(t.str("sort1"), 10) + xbase::pad_bytes(t.str("sort2"), 10);
}
// The key must have its full 44 bytes as key_at builds it; a shorter one would make the later
// substr calls throw.
void put_key(Table& t, std::string_view key) {
    t.replace("foodstuffs", key.substr(0, 20));
    t.replace("std1", key.substr(20, 10));
    t.replace("std2", key.substr(30, 10));
    t.replace("unit", key.substr(40, 4));
}
}  // namespace

// Puts the current foodstuff into the survey's current category, first among the items and then,
// in document view, among the lines. The result tells only what happened to the item, not whether
// a line was added.
AdderResult adder_ok(Table& t5, PriceSurveyPort& survey) {
    std::string fss = ensure_short_name(t5);
    Table& category = survey.categories();
    // Refused before anything is written to the survey: an item needs a category with its second
    // part filled.
    if (xbase::trim(category.str("sort2")).empty()) {
        platform::message_box(adder_refusal, "morva95");
        return AdderResult::refused;
    }
    const std::string key = key_at(t5);
    const std::string current = category_of(category);
    AdderResult result = AdderResult::kept;

    Table& items = survey.items();
    if (items.seek(key)) {
        // The short name already used in the survey wins over the master's and is written back
        // there, even if the move is then declined.
        fss = items.str("fss");
        t5.replace(column(f5::fss), fss);
        if (category_of(items) != current) {
            if (!ask(move_question(items.str("sort1"), items.str("sort2")), "morva95",
                     platform::Answer::cancel))
                return AdderResult::kept;
            const std::uint32_t at = items.recno();
            items.replace("sort1", category.str("sort1"));
            // Back to the record after each write, so that the second category field goes into the
            // same item should the first write shift the cursor.
            items.go(at);
            items.replace("sort2", category.str("sort2"));
            items.go(at);
            result = AdderResult::moved;
        }
    } else {
        items.append_blank();
        const std::uint32_t at = items.recno();
        put_key(items, key);
        items.go(at);
        items.replace("fss", fss);
        items.replace("sort1", category.str("sort1"));
        items.replace("sort2", category.str("sort2"));
        items.go(at);
        survey.refresh_lines();
        result = AdderResult::added;
    }

    if (survey.document_view()) {
        Table& lines = survey.lines();
        const std::uint32_t item = items.recno();
        // For a line already in the document the short name goes from the line to the item, while
        // the category goes from the item to the line.
        if (lines.seek(key)) {
            const std::uint32_t at = lines.recno();
            items.replace("fss", lines.str("fss"));
            items.go(item);
            if (category_of(lines) != current) {
                lines.replace("sort1", items.str("sort1"));
                lines.go(at);
                lines.replace("sort2", items.str("sort2"));
                lines.go(at);
            }
        } else {
            // A new line takes its number from the current document and everything but the key
            // from the item, which by now has its final category.
            lines.append_blank();
            const std::uint32_t at = lines.recno();
            lines.replace("docno", survey.documents().str("docno"));
            put_key(lines, key);
            lines.go(at);
            for (const char* f : {"fss", "sort1", "sort2", "market1", "market2", "market3"})
                lines.replace(f, items.str(f));
            lines.go(at);
        }
        survey.refresh_lines();
    }
    survey.focus_lines();
    return result;
}

// ---------------------------------------------------------------- survey

namespace {
// Not owned, and null until a survey is set. Whoever sets it must set null before the object goes
// away, and callers of price_survey have to expect null.
PriceSurveyPort* g_survey = nullptr;
}

PriceSurveyPort* price_survey() { return g_survey; }
void set_price_survey(PriceSurveyPort* survey) { g_survey = survey; }

}  // namespace basedata
