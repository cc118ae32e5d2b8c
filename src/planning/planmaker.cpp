/*
 * Edits one day's meal plan in a scratch table and keeps a filtered dish list beside it. open must
 * run first: it fills the scratch table, opens the recipe tables and reads the dish list. The grid
 * commands read the lines afresh, change that copy and write it back, so the scratch table stays
 * the one home of the lines. Searches set group_ or the words in the shared value menue, rebuild
 * dishes_, then place the dish table's row. id3 tells a returning focus whether to recount
 * persons. Both closings save the plan before the scratch table goes.
 */
#include "planning/planmaker.h"

#include <algorithm>

#include "basedata/recipe.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning {

using xbase::K;
using xbase::Table;

namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

bool blank(std::string_view s) { return xbase::trim(s).empty(); }

// The words in `menue` are each followed by this byte, which no CP949 text
// holds (its trail bytes start at 0x41), so a word may hold any character.
constexpr char word_end = '\x1f';

// The longest leading part of a CP949 text within `bytes`, never cutting a
// double-byte character.
std::string cut_bytes(std::string_view s, std::size_t bytes) {
    // A byte from 0x81 up starts a double-byte character and counts two. With a limit of 19, ten
    // such characters give nine (18 bytes), as the tenth would end at 20. A lone lead byte at the
    // end of the text is dropped.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t step = static_cast<unsigned char>(s[i]) >= 0x81 ? 2 : 1;
        if (i + step > bytes || i + step > s.size()) break;
        i += step;
    }
    return std::string(s.substr(0, i));
}

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

std::string from_byte9(const std::string& caption) {
    // substr throws when it starts beyond the end, so a caption shorter than 8 bytes needs the
    // length test.
    return caption.size() > 8 ? caption.substr(8) : std::string();
}

// Null when the table is not open, which both callers test. The order has to be "lc" before they
// seek with lconfig_key.
Table* lconfig() {
    Table* t = areas().find("lconfig");
    if (t) core::use_order(*t, "lc");
    return t;
}

}  // namespace

const std::array<KeywordGroup, 8>& keyword_groups() {
    // Built once, so the returned reference stays valid. The position in this array is the group
    // number that keyword takes and group_ holds.
    static const std::array<KeywordGroup, 8> groups{{
        {"밥", "밥,백반,죽,식,라이스", {"밥", "백반", "죽", "식", "라이스"}},
        {"국", "국,탕,스프", {"국", "탕", "스프"}},
        {"찌개", "찌개,탕,찜", {"찌개", "탕", "찜"}},
        {"볶음", "볶음,조림", {"볶음", "조림"}},
        {"튀김", "튀김,전,부침", {"튀김", "전", "부침"}},
        {"김치", "김치,무침,쌈,샐러드", {"김치", "무침", "쌈", "샐러드"}},
        {"장", "장,소스,드레싱", {"장", "소스", "드레싱"}},
        {"과", "과,떡,빵", {"과", "떡", "빵", "강정"}},
    }};
    return groups;
}

PlanView stored_view() {
    Table* t = lconfig();
    if (!t) return PlanView::reduced;
    if (!t->seek(core::lconfig_key("z", "menu11"))) {
        // id1 and device get the two values the seek key is made from, so that later seeks find
        // this record instead of appending another.
        t->append_blank();
        t->replace("id1", "z");
        t->replace("device", "menu11");
        t->replace("model", K("축소"));
        t->flush();
        return PlanView::reduced;
    }
    // Any stored text other than "확장", a blank one included, reads as the reduced view.
    return trimmed(t->str("model")) == K("확장") ? PlanView::expanded : PlanView::reduced;
}

void store_view(PlanView view) {
    Table* t = lconfig();
    if (!t) return;
    if (!t->seek(core::lconfig_key("z", "menu11"))) {
        t->append_blank();
        t->replace("id1", "z");
        t->replace("device", "menu11");
    }
    t->replace("model", K(view == PlanView::expanded ? "확장" : "축소"));
    t->flush();
}

PlanTooltips plain_tooltips() {
    return {K("가나다 순으로 찾습니다."),
            K("레시피명에 지정된 글자가 포함되어있는 식단만 검색합니다."),
            K("작성된 식단 [") + K("]를 삭제합니다.")};
}

PlanTooltips dish_tooltips(std::string_view dish) {
    const std::string d = trimmed(dish);
    return {K("기초자료에서 [") + d + K("]를 가나다순으로 찾습니다."),
            K("레시피 이름에 [") + d + K("]가 포함된 식단만 검색합니다."),
            K("작성된 식단 [") + d + K("]를 삭제합니다.")};
}

// ---------------------------------------------------------------- opening

PlanMaker::~PlanMaker() {
    // An exception leaving a destructor ends the program, so whatever release or close throws
    // stops here.
    try {
        release();
        detail_.close();
    } catch (...) {
        // Destroyed without its closing (the program ends): nothing to report to.
    }
}

bool PlanMaker::open(std::string caption, std::string menu_code) {
    auto& g = core::g();
    plan_ = plan_from_globals();
    week_ = core::text_of(g.tymd(8));
    base_ = g.tdir(1);
    recipe_ = g.tdir(3);
    caption_ = std::move(caption);
    menu_code_ = std::move(menu_code);
    // reload_dishes takes its search words from this shared value, so text left by another screen
    // would filter the first list.
    g.menue.clear();

    // Stands before the try block: release runs for failures after the scratch table was opened,
    // not for a failure to open it.
    open_scratch(plan_);
    bool count_first = false;
    try {
        // Opened afresh from the base folder, whatever another screen left
        // under these names.
        areas().close(basedata::dish_alias(recipe_));
        areas().close(basedata::line_alias(recipe_));
        basedata::open_recipe(base_, recipe_);
        detail_.open(base_, recipe_, plan_.slot);
        count_first = load(plan_);
        reload_dishes();
        const auto first = lines();
        Table& d = areas().get(basedata::dish_alias(recipe_));
        d.set_order("sfdbf9");
        // A seek that finds nothing leaves the list past its last dish, which is the index
        // dishes_.size().
        dish_ = d.seek(trimmed(first.empty() ? std::string() : first[0].menu))
                    ? dish_index(d.recno())
                    : static_cast<int>(dishes_.size());
        set_current_dish(dish_);
        // On a first opening view_ is still reduced while set_current_dish runs, so its
        // show_current did nothing. The detail needs this second call once the stored view is
        // known.
        view_ = stored_view();
        show_current();
    } catch (...) {
        release();
        throw;
    }
    line_ = 0;
    tooltips_ = plain_tooltips();
    // State 1 makes headcount leave the state alone and focus_arrived let one focus pass before it
    // recounts.
    if (count_first) id3 = 1;
    return count_first;
}

// The expanded view's foodstuff cursor stays until the plan maker goes: its
// window may still paint the list while the closing runs.
void PlanMaker::release() { close_scratch(plan_); }

// ---------------------------------------------------------------- the grid

void PlanMaker::set_current_line(int line) {
    const auto all = lines();
    // The inner max keeps the upper bound at 0 for an empty plan, since clamp needs bounds in
    // order. With 5 lines, 9 becomes 4 and -1 becomes 0.
    line_ = std::clamp(line, 0, std::max(0, static_cast<int>(all.size()) - 1));
    tooltips_ = dish_tooltips(all.empty() ? std::string() : all[line_].menu);
}

void PlanMaker::write_line(int line, const PlanLine& value) {
    Table& s = areas().get(plan_.fname);
    s.set_order("");
    s.go(static_cast<std::uint32_t>(line + 1));
    if (s.eof()) s.append_blank();
    s.replace("menu", value.menu);
    // Servings are limited here, for set_servings and fill_servings alike: -5 is stored as 0.
    // write_lines stores its values as they come.
    s.replace("man", std::clamp(value.man, 0.0, 999999.0));
    s.flush();
}

void PlanMaker::write_lines(const std::vector<PlanLine>& all) {
    // Overwrites the rows from the top and appends when the list is longer. Rows beyond a shorter
    // list would keep their old content, so callers must pass at least as many lines as they read.
    Table& s = areas().get(plan_.fname);
    s.set_order("");
    s.go_top();
    for (const PlanLine& l : all) {
        if (s.eof()) s.append_blank();
        s.replace("menu", l.menu);
        s.replace("man", l.man);
        s.skip();
    }
    s.flush();
}

int PlanMaker::first_empty_from(int line) {
    const auto all = lines();
    for (int i = std::max(0, line); i < static_cast<int>(all.size()); ++i)
        if (blank(all[i].menu)) return i;
    // Writing at the index just past the end appends the empty line, and that same index is
    // returned.
    write_line(static_cast<int>(all.size()), PlanLine{});
    return static_cast<int>(all.size());
}

void PlanMaker::fill_servings(int line) {
    auto all = lines();
    // Servings already entered are kept: with a head count of 120, a line at 0 gets 120 and a line
    // at 80 stays at 80.
    if (line < 0 || line >= static_cast<int>(all.size()) || all[line].man != 0) return;
    all[line].man = plan_.man;
    write_line(line, all[line]);
}

void PlanMaker::set_servings(int line, double man) {
    auto all = lines();
    if (line < 0 || line >= static_cast<int>(all.size())) return;
    all[line].man = man;
    write_line(line, all[line]);
}

void PlanMaker::leave_dish_cell(int line, std::string_view typed) {
    std::string text(typed);
    // For an all-blank text the search gives npos, which min turns into the full length, so the
    // text becomes empty.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    const bool contains = !text.empty() && text[0] == '@';
    // The "@" is not stored: typing " @국" leaves "국" in the line and searches for names containing
    // it.
    if (contains) text = cut_bytes(std::string_view(text).substr(1), 19);
    auto all = lines();
    if (line < 0 || line >= static_cast<int>(all.size())) return;
    all[line].menu = text;
    // The order matters from here on. fill_servings reads the lines again, so the dish must be
    // written first or it would be lost, and both searches take their text from the stored line at
    // line_, so the line must be current before they run.
    write_line(line, all[line]);
    fill_servings(line);
    set_current_line(line);
    if (contains)
        search_contains();
    else
        search_alpha();
}

// ---------------------------------------------------------------- the dish list

std::vector<std::string> PlanMaker::words() const {
    std::vector<std::string> out;
    const std::string& m = core::g().menue;
    // Text counts as a word only when word_end follows it: "국" and "탕", each with its end byte,
    // give two words. The mark "save1" that close_button puts here has no end byte and gives none.
    std::size_t at = 0;
    for (std::size_t end; (end = m.find(word_end, at)) != std::string::npos; at = end + 1)
        out.push_back(m.substr(at, end - at));
    return out;
}

void PlanMaker::set_words(const std::vector<std::string>& list) {
    std::string m;
    for (const auto& w : list) m += w + word_end;
    core::g().menue = m;
}

// Rebuilds dishes_ from the dish table in "sfdbf9" order. A keyword group takes precedence over
// the search words and needs one of its words in the name, while the search words must all be
// there; with no words the test holds for every name and the whole table is listed. dish_ still
// indexes the old list afterwards, so the caller has to set it anew.
void PlanMaker::reload_dishes() {
    Table& d = areas().get(basedata::dish_alias(recipe_));
    d.set_order("sfdbf9");
    const auto contained = words();
    std::vector<std::string> any;
    // The group words are UTF-8 literals and go through K before they are compared with the stored
    // names.
    if (group_ >= 0)
        for (const char* w : keyword_groups()[static_cast<std::size_t>(group_)].words)
            any.push_back(K(w));
    dishes_.clear();
    d.scan([&](Table& t) {
        const std::string name = t.str("menu");
        bool keep = true;
        if (group_ >= 0)
            keep = std::any_of(any.begin(), any.end(), [&](const std::string& w) {
                return name.find(w) != std::string::npos;
            });
        else
            keep = std::all_of(contained.begin(), contained.end(), [&](const std::string& w) {
                return name.find(w) != std::string::npos;
            });
        if (keep) dishes_.push_back({t.recno(), name});
        return true;
    });
}

int PlanMaker::dish_index(std::uint32_t recno) const {
    for (std::size_t i = 0; i < dishes_.size(); ++i)
        if (dishes_[i].recno == recno) return static_cast<int>(i);
    // The result for an unlisted row is also the position past the end, so callers can hand it
    // straight to set_current_dish.
    return static_cast<int>(dishes_.size());
}

void PlanMaker::set_current_dish(int index) {
    // The upper bound is dishes_.size(), not one less: past the end is a valid position. In an
    // empty list, index 0 is that position.
    dish_ = std::clamp(index, 0, static_cast<int>(dishes_.size()));
    // The dish under the cursor is the dish table's current row, which the
    // dish editor works on.
    Table& d = areas().get(basedata::dish_alias(recipe_));
    if (dish_ < static_cast<int>(dishes_.size()))
        d.go(dishes_[static_cast<std::size_t>(dish_)].recno);
    else
        d.go(d.record_count() + 1);
    show_current();
}

void PlanMaker::show_current() {
    // In the reduced view the detail is left as it was, and toggle_view calls this again when the
    // view changes.
    if (view_ != PlanView::expanded || !detail_.is_open()) return;
    if (dish_ < static_cast<int>(dishes_.size()))
        detail_.show(dishes_[static_cast<std::size_t>(dish_)].name);
    else
        detail_.show(std::nullopt);
}

std::string PlanMaker::current_dish_name() const {
    // Past the end the name is 20 blanks, the stored width, so that take then writes an empty
    // line.
    if (dish_ >= static_cast<int>(dishes_.size())) return std::string(20, ' ');
    return dishes_[static_cast<std::size_t>(dish_)].name;
}

void PlanMaker::clear_search() {
    // The record number is kept because the index changes with the filter: the third dish of a
    // filtered list may be far down in the full one. 0 stands for no dish and ends past the list.
    const std::uint32_t at = dish_ < static_cast<int>(dishes_.size())
                                 ? dishes_[static_cast<std::size_t>(dish_)].recno
                                 : 0;
    group_ = -1;
    set_words({});
    reload_dishes();
    set_current_dish(dish_index(at));
}

void PlanMaker::search_alpha() {
    const auto all = lines();
    const std::string text =
        line_ < static_cast<int>(all.size()) ? trimmed(all[line_].menu) : std::string();
    // The filter is dropped first, since the row that seek_near finds could otherwise be missing
    // from dishes_ and dish_index would give the end.
    group_ = -1;
    set_words({});
    reload_dishes();
    Table& d = areas().get(basedata::dish_alias(recipe_));
    d.set_order("sfdbf9");
    d.seek_near(text);
    set_current_dish(d.eof() ? static_cast<int>(dishes_.size()) : dish_index(d.recno()));
}

bool PlanMaker::search_contains() {
    const auto all = lines();
    const std::string text =
        line_ < static_cast<int>(all.size()) ? trimmed(all[line_].menu) : std::string();
    if (text.empty()) return false;
    auto list = words();
    // Words add up: a search for "국" and then one for "김치" leaves names that contain both. A
    // keyword group in force is dropped.
    list.push_back(text);
    set_words(list);
    group_ = -1;
    reload_dishes();
    set_current_dish(0);
    return true;
}

void PlanMaker::keyword(int group) {
    if (group < 0 || group >= static_cast<int>(keyword_groups().size())) return;
    // The words in menue stay while the group rules, so the next contains-search adds its word to
    // them.
    group_ = group;
    reload_dishes();
    set_current_dish(0);
}

// ---------------------------------------------------------------- plan commands

void PlanMaker::take() {
    auto all = lines();
    if (line_ >= static_cast<int>(all.size())) return;
    // The name is stored before fill_servings reads the lines again. The cursor then goes to the
    // next empty line, or stays here when a blank name was taken.
    all[line_].menu = current_dish_name();
    write_line(line_, all[line_]);
    clear_search();
    fill_servings(line_);
    set_current_line(first_empty_from(line_));
}

void PlanMaker::remove_line() {
    auto all = lines();
    if (line_ >= static_cast<int>(all.size())) return;
    // One entry is held, so a second removal replaces the first.
    removed_ = all[line_];
    all.erase(all.begin() + line_);
    // The empty line keeps the count unchanged, as write_lines needs: A, B, C without B becomes A,
    // C and an empty line, which overwrites the old C.
    all.push_back(PlanLine{});
    write_lines(all);
    set_current_line(line_);
}

namespace {

// Puts a line at `at`, the lines from there moving down until an empty one
// takes up the shift (one appended when there is none).
void shift_in(std::vector<PlanLine>& all, int at, const PlanLine& line) {
    // Lines after the first empty one do not move. Putting X at 0 into A, B, empty, C finds the
    // empty line at 2 and gives X, A, B, C. The copying runs from the bottom up so that no line is
    // overwritten before it has moved. The callers make sure that `at` is an existing line.
    int empty = at;
    while (empty < static_cast<int>(all.size()) && !blank(all[empty].menu)) ++empty;
    if (empty == static_cast<int>(all.size())) all.push_back(PlanLine{});
    for (int k = empty; k > at; --k) all[k] = all[k - 1];
    all[at] = line;
}

}  // namespace

bool PlanMaker::restore_line() {
    if (!removed_ || blank(removed_->menu)) return false;
    auto all = lines();
    if (line_ >= static_cast<int>(all.size())) return false;
    shift_in(all, line_, *removed_);
    // The entry is used up, so a second call in a row returns false.
    removed_.reset();
    write_lines(all);
    set_current_line(line_);
    return true;
}

void PlanMaker::insert_line() {
    auto all = lines();
    // Inserting gives up the removed entry even when there is no current line, and restore_line
    // then refuses until another removal.
    removed_.reset();
    if (line_ >= static_cast<int>(all.size())) return;
    shift_in(all, line_, PlanLine{});
    write_lines(all);
    set_current_line(line_);
}

void PlanMaker::add_line() { set_current_line(first_empty_from(line_)); }

// ---------------------------------------------------------------- head count

void PlanMaker::headcount() {
    auto& g = core::g();
    g.tymd(1) = plan_.day;
    g.tdir(1) = base_;
    g.tdir(2) = plan_.work;
    g.tdata(7) = plan_.id2;
    g.tdir(5).clear();
    plan_.man = 0;
    // From the button the state becomes 4 and the next focus recounts. After an opening that asked
    // for the head count it stays 1, so the first focus only raises it to 4 and the second
    // recounts.
    if (id3 != 1) id3 = 4;
    if (core::olist_state("lb51") == 1)
        core::close_open_screen("lb51");
    else
        core::olist_mark("lb51", 1);
    core::open_screen(core::screen::lbase51, {1.0, K("급식인원") + from_byte9(caption_)});
}

FocusAction PlanMaker::focus_arrived() {
    if (id3 == 1) {
        id3 = 4;
        return FocusAction::none;
    }
    if (id3 != 4) return FocusAction::none;
    // The state is cleared after new4a, so if that throws it stays 4 and the next focus tries
    // again.
    new4a(plan_);
    id3 = 0;
    return plan_.man == 0 ? FocusAction::close_with_message : FocusAction::recounted;
}

std::string PlanMaker::no_persons_message() {
    return std::string(xbase::rtrim(
        core::changedefine("number", "mess1", "It's recommended that the item Meal had numbers.",
                           K("[급식] 항목에 인원을 입력하십시오."), core::g().clanguage)));
}

void PlanMaker::toggle_view() {
    view_ = view_ == PlanView::reduced ? PlanView::expanded : PlanView::reduced;
    store_view(view_);
    show_current();
}

// ---------------------------------------------------------------- expanded view

DishRename PlanMaker::rename_dish(int index, std::string_view typed) {
    if (view_ != PlanView::expanded || index < 0 || index >= static_cast<int>(dishes_.size()))
        return DishRename::none;
    // basedata::rename_dish is given no record number, so the dish must be made the table's
    // current row beforehand.
    set_current_dish(index);
    basedata::Recipe r = basedata::recipe_tables(recipe_);
    const std::string to = basedata::dish_key(xbase::ltrim(typed));
    // Taken before the list is read again, because the new name may sort elsewhere and the index
    // would then mean another dish.
    const std::uint32_t edited = dishes_[static_cast<std::size_t>(index)].recno;
    if (dishes_[static_cast<std::size_t>(index)].name == to) return DishRename::none;
    const bool renamed = basedata::rename_dish(r, typed);
    // The cursor goes to the dish of that name (the renamed one, or the
    // other that has it), the filter giving way when it hides that dish.
    auto find = [&](auto accept) {
        for (std::size_t i = 0; i < dishes_.size(); ++i)
            if (accept(dishes_[i])) return static_cast<int>(i);
        return -1;
    };
    auto target = [&](const DishEntry& e) { return renamed ? e.recno == edited : e.name == to; };
    reload_dishes();
    int at = find(target);
    if (at < 0) {
        // Renaming 미역국 to 미역찜 under the word "국" hides the dish, so the filter is cleared and the
        // search repeated. If the target is still not found, the cursor falls back to the edited
        // row.
        group_ = -1;
        set_words({});
        reload_dishes();
        at = find(target);
    }
    if (at < 0) at = find([&](const DishEntry& e) { return e.recno == edited; });
    set_current_dish(at < 0 ? static_cast<int>(dishes_.size()) : at);
    return renamed ? DishRename::renamed : DishRename::taken;
}

void PlanMaker::new_dish() {
    basedata::Recipe r = basedata::recipe_tables(recipe_);
    const std::uint32_t rec = basedata::add_dish(r);
    // A filter could hide the new dish, and dish_index would then end past the list.
    group_ = -1;
    set_words({});
    reload_dishes();
    set_current_dish(dish_index(rec));
}

bool PlanMaker::open_dish_editor() {
    auto& g = core::g();
    g.tdata(7) = plan_.id2;
    g.tdir(1) = base_;
    g.tdir(3) = recipe_;
    // Goes through set_current_dish, so the dish under the cursor is the table's current row again
    // when the editor opens.
    clear_search();
    if (core::olist_state("lb11") == 1) core::close_open_screen("lb11");
    core::olist_mark("lb11", 1);
    const std::string context = caption_.size() > 10 ? caption_.substr(10) : std::string();
    return core::open_screen(core::screen::lbase11, {K("메뉴 등록.편집--") + context});
}

bool PlanMaker::register_recipe() {
    if (view_ != PlanView::expanded) return open_dish_editor();
    new_dish();
    return true;
}

bool PlanMaker::open_picker(std::uint32_t line, std::string_view search_text) {
    if (view_ != PlanView::expanded) return false;
    if (!detail_.begin_pick(line, search_text)) return false;
    // While the state is 2, focus_arrived does nothing, so coming back from the picker starts no
    // recount. take_pick sets it to 0.
    id3 = 2;
    return core::open_screen(core::screen::lbase21, {basedata::picker_caption(caption_)});
}

void PlanMaker::reload_base() {
    const std::uint32_t at = dish_ < static_cast<int>(dishes_.size())
                                 ? dishes_[static_cast<std::size_t>(dish_)].recno
                                 : 0;
    reload_dishes();
    const int index = dish_index(at);
    // Both the row and its name must match what the detail shows. Then the detail is reloaded in
    // place; a dish that was renamed, deleted from the list or changed takes the other branch and
    // is shown anew.
    const bool same =
        index < static_cast<int>(dishes_.size()) &&
        dishes_[static_cast<std::size_t>(index)].name == basedata::dish_key(detail_.dish());
    if (same && view_ == PlanView::expanded && detail_.on_dish()) {
        dish_ = index;
        areas().get(basedata::dish_alias(recipe_)).go(at);
        detail_.reload();
    } else {
        set_current_dish(index);
    }
}

bool PlanMaker::take_pick() {
    if (!detail_.pick_pending()) return false;
    // Another state, such as a head count waiting at 4, is left alone.
    if (id3 == 2) id3 = 0;
    return detail_.picked();
}

// ---------------------------------------------------------------- closings

CloseReport PlanMaker::close_button() {
    CloseReport out;
    if (saved_ || !is_open()) return out;
    auto& g = core::g();
    // Set before save1 and taken back if it throws, so that after a failure the button can be used
    // again and close_other still saves.
    saved_ = true;
    g.menue = "save1";
    try {
        out.saved = save1(plan_);
    } catch (...) {
        // Not saved: the window stays open with its plan, for another try.
        saved_ = false;
        g.menue.clear();
        throw;
    }
    // Must follow save1, as the plan's lines live in the scratch table. The day, work path and id2
    // held in plan_ are still used below.
    release();

    const CostSheetHandOver h = hand_over(plan_, caption_);
    if (h.open) {
        // The shared values are set before the cost sheet is opened, with tymd(8) put back to the
        // week read at the opening.
        g.tymd(1) = plan_.day;
        g.tymd(8) = week_;
        g.tdata(7) = plan_.id2;
        g.tdir(1) = base_;
        g.tdir(2) = plan_.work;
        g.tdir(3) = recipe_;
        if (core::olist_state("me12") == 1) core::close_open_screen("me12");
        core::olist_mark("me12", 1);
        out.cost_sheet = core::open_screen(core::screen::menu12, {h.caption, menu_code_});
        out.cost_caption = h.caption;
    }
    core::olist_mark("me11", 0);
    return out;
}

void PlanMaker::close_other() {
    if (saved_) {
        // Cleared only while it still holds this mark, so a value another screen has put there
        // since survives.
        if (core::g().menue == "save1") core::g().menue.clear();
        release();
        return;
    }
    if (!is_open()) return;
    saved_ = true;
    try {
        save1(plan_);
    } catch (...) {
        // Unlike in close_button, the scratch table is given up even when the save fails, and
        // saved_ stays set.
        release();
        throw;
    }
    release();
}

}  // namespace planning
