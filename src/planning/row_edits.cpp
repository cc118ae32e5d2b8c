#include "planning/row_edits.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "basedata/foodstuff.h"
#include "basedata/recipe.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/config_records.h"
#include "planning/costsheet_edit.h"
#include "planning/ledger.h"
#include "planning/nutrition_panel.h"
#include "planning/row_keys.h"
#include "planning/worklist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

namespace fs = std::filesystem;
using core::put_key;
using core::put_num;
using core::put_text;
using xbase::Table;

constexpr std::size_t key_length = 44;
constexpr std::size_t dish_width = 20;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
fs::path tempx() { return platform::host_path("tempx\\"); }

bool blank(std::string_view s) { return xbase::trim(s).empty(); }
std::string dish_text(std::string_view name) { return xbase::pad_bytes(name, dish_width); }
bool has_name_and_unit(std::string_view key) {
    const std::string k = xbase::pad_bytes(key, key_length);
    return !blank(std::string_view(k).substr(0, 20)) && !blank(std::string_view(k).substr(40, 4));
}

// A scratch table of tempx, exclusive, opened when not open: its rows are
// made again on every use and need not survive a crash.
Table& scratch(std::string_view name) {
    if (Table* t = areas().find(name)) return *t;
    Table& t = areas().use(tempx(), name, name, xbase::OpenMode::exclusive);
    t.set_scratch();
    return t;
}

// ---- Working-list items

struct Item {
    std::string key = std::string(key_length, ' ');
    std::string fss, ssort, cmass, cuprice, cprice, cpm;
    double mass = 0, uprice = 0, price = 0;
    int no = 0;
    bool header() const { return ssort == "m"; }
};

Item read_item(const Table& t) {
    Item it;
    it.key = basedata::key_of(t);
    it.ssort = t.str("ssort");
    it.mass = t.num("mass");
    it.uprice = t.num("uprice");
    it.price = t.num("price");
    if (t.field_index("fss") < 0) return it;  // a line: no name, no place
    it.fss = t.str("fss");
    const std::string no = t.str("no");
    it.no = blank(no) ? 0 : static_cast<int>(xbase::parse_val(no));
    if (t.field_index("cmass") >= 0) {
        it.cmass = t.str("cmass");
        it.cuprice = t.str("cuprice");
        it.cprice = t.str("cprice");
        it.cpm = t.str("cpm");
    }
    return it;
}

void write_item(Table& t, const Item& it) {
    put_key(t, it.key);
    put_text(t, "fss", it.fss);
    put_num(t, "mass", it.mass);
    put_num(t, "uprice", it.uprice);
    put_num(t, "price", it.price);
    put_text(t, "ssort", it.ssort);
    put_text(t, "cmass", it.cmass);
    put_text(t, "cuprice", it.cuprice);
    put_text(t, "cprice", it.cprice);
    put_text(t, "cpm", it.cpm);
}

// The working list in position order.
std::vector<Item> read_list() {
    Table& work = areas().get(worklist_alias);
    core::use_order(work, "sfdbf24");
    std::vector<Item> items;
    for (work.go_top(); !work.eof(); work.skip(1)) items.push_back(read_item(work));
    return items;
}

// Where the item at position `no` stands in the list; the end when none does
// (a cell without an item).
std::size_t index_of(const std::vector<Item>& items, int no) {
    if (no <= 0) return items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].no == no) return i;
    return items.size();
}

// Replaces the working list by the items, numbered 1, 2, ... The items are
// in memory already: they go straight in, and the rewrite scratch is left
// empty as it was (emptied should a run cut short have left rows in it).
void rewrite_list(const std::vector<Item>& items) {
    Table& scr = scratch(rewrite_alias);
    if (scr.record_count() != 0) scr.zap();
    Table& work = areas().get(worklist_alias);
    work.zap();
    int no = 0;
    for (const Item& it : items) {
        work.append_blank();
        write_item(work, it);
        put_text(work, "no", position_text(++no));
    }
    // Written out before its tag is walked again (an exclusive table's index
    // lags its own page splits until then).
    work.flush();
}

// The dish of the nearest heading at or above index `from` (blank when none).
std::optional<std::size_t> heading_at_or_above(const std::vector<Item>& items, std::size_t from) {
    for (std::size_t i = std::min(from + 1, items.size()); i-- > 0;)
        if (items[i].header()) return i;
    return std::nullopt;
}

// The last row of a stack not restored yet.
std::optional<std::uint32_t> newest_live(Table& stack) {
    for (std::uint32_t rec = stack.record_count(); rec >= 1; --rec) {
        stack.go(rec);
        if (!stack.deleted()) return rec;
    }
    return std::nullopt;
}

// ---- Day tables

std::vector<std::uint32_t> day_lines(const CostSheet& sheet) {
    return core::rows_of_date(areas().get("sfdbf2"), "sfdbf2", sheet.ymd1);
}

// The dish's lines of the day in stored order.
std::vector<std::uint32_t> dish_day_lines(const CostSheet& sheet, std::string_view dish) {
    Table& lines = areas().get("sfdbf2");
    std::vector<std::uint32_t> out;
    const std::string d = dish_text(dish);
    const int menu = lines.field_index("menu");
    core::walk_rows_of_date(lines, "sfdbf2", sheet.ymd1, [&](Table& t) {
        if (t.str(menu) == d) out.push_back(t.recno());
    });
    return out;
}

// The dish's servings in the day plan; none when it is not planned.
std::optional<double> servings_of(const CostSheet& sheet, std::string_view dish) {
    Table& plan = areas().get("sfdbf1");
    const std::string d = dish_text(dish);
    for (std::uint32_t rec : core::rows_of_date(plan, "sfdbf1", sheet.ymd1)) {
        plan.go(rec);
        if (plan.str("menu") == d) return plan.num("man");
    }
    return std::nullopt;
}

double per_person(double mass, double servings) {
    return servings == 0 ? 0.0 : stored_value(1000.0 * mass / servings, 3);
}

// The issue of the key in the stock list moved by `delta`, the stock
// recomputed; a key without a stock-list row changes nothing.
void move_issue(std::string_view key, double delta) {
    Table* list = areas().find(stock_list_table);
    if (list == nullptr) return;
    core::use_order(*list, stock_list_table);
    if (!list->seek(xbase::pad_bytes(key, key_length))) return;
    const double output = stored_value(list->num("output") + delta, 3);
    put_num(*list, "output", output);
    put_num(*list, "outstock", stored_value(list->num("instock") + list->num("input") - output, 3));
}

// Writes the sequence over the dish's lines of the day, in stored order,
// new lines appended when they run out. The dish's recipe is base data and
// is not rewritten from the day: see the callers for what reaches it.
void write_day_lines(const CostSheetRun& run, std::string_view dish, const std::vector<Item>& seq) {
    const CostSheet& sheet = run.sheet();
    Table& lines = areas().get("sfdbf2");
    const std::vector<std::uint32_t> targets = dish_day_lines(sheet, dish);
    for (std::size_t k = 0; k < seq.size(); ++k) {
        if (k < targets.size()) {
            lines.go(targets[k]);
        } else {
            lines.append_blank();
            put_day_key(lines, sheet.ymd1);
            put_text(lines, "menu", dish);
        }
        put_key(lines, seq[k].key);
        put_num(lines, "mass", seq[k].mass);
        put_num(lines, "uprice", seq[k].uprice);
        put_num(lines, "price", seq[k].price);
        put_text(lines, "ssort", seq[k].ssort);
    }
}

// A recipe line of the dish appended for the item: its key, class and the
// quantity per person of its mass over the dish's servings.
void append_recipe_line(const CostSheetRun& run, std::string_view dish, const Item& item) {
    const CostSheet& sheet = run.sheet();
    Table& recipe = areas().get(sheet.m123);
    recipe.append_blank();
    put_text(recipe, "menu", dish);
    put_key(recipe, item.key);
    put_text(recipe, "ssort", item.ssort);
    put_num(recipe, "umass", per_person(item.mass, servings_of(sheet, dish).value_or(0)));
}

// Whether the dish's recipe holds a line of the key.
bool recipe_has(const CostSheetRun& run, std::string_view dish, std::string_view key) {
    Table& recipe = areas().get(run.sheet().m123);
    const std::string k = xbase::pad_bytes(key, key_length);
    for (std::uint32_t rec : basedata::dish_lines(recipe, dish_text(dish))) {
        recipe.go(rec);
        if (basedata::key_of(recipe) == k) return true;
    }
    return false;
}

// The layout with its total and, unless told otherwise, the nutrition.
void tail(CostSheetRun& run, bool nutrition) {
    new24(run.sheet());
    if (nutrition) new27(run.panel_sheet(), run.panel());
}

// The working-list row of the current item, when there is one.
std::optional<Item> current_row(const CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    if (cur.no <= 0) return std::nullopt;
    Table& work = areas().get(worklist_alias);
    if (!seek_position(work, cur.no)) return std::nullopt;
    return read_item(work);
}

bool is_foodstuff(const CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    return cur.no > 0 && !cur.header && !blank(std::string_view(cur.key).substr(0, 20));
}

// The total handed to the cost grid's mass edit, as a typed mass is.
void hand_over(CostSheetRun& run, double item_mass, double new_mass) {
    run.sheet().id3 = 3;
    run.rec3 = item_mass;
    mass_edit(run, stored_value(new_mass, 3));
    run.sheet().id3 = 0;
}

}  // namespace

void open_row_edit_tables() {
    scratch(rewrite_alias);
    scratch(deleted_items_alias).zap();
    if (areas().find(removed_lines_alias) == nullptr) {
        const fs::path file = tempx() / (std::string(removed_lines_alias) + ".dbf");
        std::error_code ec;
        if (!fs::exists(file, ec))
            Table::create(file, datastore::table_def(datastore::Folder::work, "sfdbf2").fields);
    }
    scratch(removed_lines_alias).zap();
}

// ---- The command bar

BarEdit bar_delete(CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    if (cur.header) return BarEdit::per_dish;
    std::vector<Item> items = read_list();
    const std::size_t at = index_of(items, cur.no);
    if (at == items.size()) return BarEdit::nothing;
    const Item gone = items[at];

    Table& stack = scratch(deleted_items_alias);
    stack.append_blank();
    write_item(stack, gone);
    put_text(stack, "no", position_text(gone.no));

    CostSheet& sheet = run.sheet();
    if (sheet.list_order == 4) {
        const auto head = heading_at_or_above(items, at);
        const std::string dish = head ? dish_text(items[*head].fss) : std::string();
        if (!blank(dish)) {
            Table& lines = areas().get("sfdbf2");
            for (std::uint32_t rec : dish_day_lines(sheet, dish)) {
                lines.go(rec);
                if (basedata::key_of(lines) == gone.key) lines.remove();
            }
            Table& recipe = areas().get(sheet.m123);
            for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
                recipe.go(rec);
                if (basedata::key_of(recipe) == gone.key) recipe.remove();
            }
            move_issue(gone.key, -gone.mass);
        }
    }

    run.rec1 = cur.sheet_recno;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    rewrite_list(items);
    tail(run, true);
    return BarEdit::rewritten;
}

BarEdit bar_restore(CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    CostSheet& sheet = run.sheet();
    run.rec1 = cur.sheet_recno;
    std::vector<Item> items = read_list();
    if (items.empty()) {
        Item first;
        first.no = 1;
        items.push_back(first);
        rewrite_list(items);
    }
    Table& stack = scratch(deleted_items_alias);
    const auto live = newest_live(stack);
    if (!live) {
        tail(run, true);
        return BarEdit::rewritten;
    }
    stack.go(*live);
    const Item back = read_item(stack);
    const std::size_t at = index_of(items, cur.no);

    if (sheet.list_order == 4) {
        // The target dish is the heading above the place, and the first
        // named row passed on the way up is the line the item follows.
        const std::size_t start =
            at == items.size() ? items.size() - 1 : (cur.header ? at : at - 1);
        std::optional<std::string> dish;
        std::optional<std::string> after;
        if (at != 0 || cur.header) {
            for (std::size_t i = start + 1; i-- > 0;) {
                if (items[i].header()) {
                    dish = dish_text(items[i].fss);
                    break;
                }
                if (!after && !blank(items[i].fss)) after = items[i].key;
            }
        }
        if (!dish || blank(*dish)) {
            // Nowhere to put it: the item stays on the stack.
            tail(run, true);
            return BarEdit::rewritten;
        }
        move_issue(back.key, back.mass);
        Table& lines = areas().get("sfdbf2");
        std::vector<Item> seq;
        bool placed = false;
        if (!after) {
            seq.push_back(back);
            placed = true;
        }
        for (std::uint32_t rec : dish_day_lines(sheet, *dish)) {
            lines.go(rec);
            Item line = read_item(lines);
            const bool predecessor = !placed && line.key == *after;
            seq.push_back(std::move(line));
            if (predecessor) {
                seq.push_back(back);
                placed = true;
            }
        }
        if (!placed) seq.push_back(back);
        write_day_lines(run, *dish, seq);
        // The dish's recipe gains the foodstuff only when it lacks it and
        // the user says so; its own lines stay as they are.
        if (!blank(std::string_view(back.key).substr(0, 20)) && !recipe_has(run, *dish, back.key) &&
            platform::message_box(restore_recipe_question(*dish, back.fss), "morva95",
                                  platform::Buttons::ok_cancel, platform::Icon::question,
                                  platform::Answer::cancel) == platform::Answer::ok)
            append_recipe_line(run, *dish, back);
        new23(sheet);
    } else {
        if (!sheet.combined() && at < items.size() && has_name_and_unit(items[at].key) &&
            !blank(items[at].fss) && has_name_and_unit(back.key) && !blank(back.fss))
            new51(items[at].key, back.key);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), back);
        rewrite_list(items);
    }
    stack.go(*live);
    stack.remove();
    tail(run, true);
    return BarEdit::rewritten;
}

BarEdit bar_insert(CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    CostSheet& sheet = run.sheet();
    run.rec1 = cur.sheet_recno;
    std::vector<Item> items = read_list();
    const std::size_t at = index_of(items, cur.no);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), Item{});

    if (sheet.list_order == 4 && at > 0) {
        // The blank item ends the dish above it, even when it stands before
        // a heading.
        if (const auto head = heading_at_or_above(items, at - 1)) {
            std::vector<Item> seq;
            for (std::size_t i = *head + 1; i < items.size() && !items[i].header(); ++i)
                seq.push_back(items[i]);
            write_day_lines(run, items[*head].fss, seq);
            // One blank recipe line for the blank line to be picked into;
            // the recipe's other lines keep their quantities.
            append_recipe_line(run, items[*head].fss, Item{});
        }
    }
    rewrite_list(items);
    tail(run, false);
    return BarEdit::rewritten;
}

// ---- The per-dish buttons

bool usage_heading_blank(const CostSheetRun& run) { return !is_foodstuff(run); }

PerDish per_dish_delete(CostSheetRun& run, std::uint32_t usage_recno) {
    CostSheet& sheet = run.sheet();
    const CurrentItem& cur = run.current();
    if (sheet.list_order == 4 && cur.header) return PerDish::plan_maker;
    const auto item = current_row(run);
    if (!item || !is_foodstuff(run)) return PerDish::unchanged;
    Table& usage = areas().get(usage_alias);
    if (usage_recno == 0 || usage_recno > usage.record_count()) return PerDish::unchanged;
    usage.go(usage_recno);
    if (usage.deleted()) return PerDish::unchanged;
    const std::string dish = usage.str("menu");
    const double use = usage.num("mass");
    if (blank(dish)) return PerDish::unchanged;

    const std::string other = xbase::to_cp949(std::string(other_usage));
    if (xbase::trim(dish).substr(0, other.size()) == other) {
        put_num(usage, "umass", 0.0);
    } else {
        // In dish order the item is its own dish's line: another dish's row
        // would hand that dish's use to it.
        if (sheet.list_order == 4 && dish_text(dish) != dish_text(cur.dish))
            return PerDish::unchanged;
        Table& lines = areas().get("sfdbf2");
        std::optional<std::uint32_t> line;
        for (std::uint32_t rec : dish_day_lines(sheet, dish)) {
            lines.go(rec);
            if (basedata::key_of(lines) == item->key) {
                line = rec;
                break;
            }
        }
        if (!line) return PerDish::unchanged;
        lines.go(*line);
        Table& stack = scratch(removed_lines_alias);
        stack.append_blank();
        put_day_key(stack, sheet.ymd1);
        put_text(stack, "menu", dish);
        put_text(stack, "ssort", lines.str("ssort"));
        put_key(stack, item->key);
        put_num(stack, "mass", lines.num("mass"));
        put_num(stack, "uprice", lines.num("uprice"));
        put_num(stack, "price", lines.num("price"));
        lines.remove();
        Table& recipe = areas().get(sheet.m123);
        for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
            recipe.go(rec);
            if (basedata::key_of(recipe) == item->key) {
                recipe.remove();
                break;
            }
        }
        // The row acted on is gone: the mass edit sees the remaining ones.
        usage.go(usage_recno);
        usage.remove();
    }
    hand_over(run, item->mass, item->mass - use);
    return PerDish::changed;
}

PerDish per_dish_restore(CostSheetRun& run) {
    CostSheet& sheet = run.sheet();
    const CurrentItem& cur = run.current();
    if (sheet.list_order == 4 && usage_heading_blank(run)) return PerDish::plan_maker;
    const auto item = current_row(run);
    if (!item || !is_foodstuff(run)) return PerDish::unchanged;
    Table& stack = scratch(removed_lines_alias);
    const auto live = newest_live(stack);
    if (!live) return PerDish::unchanged;
    stack.go(*live);
    const std::string dish = stack.str("menu");
    const std::string key = basedata::key_of(stack);
    // The total handed over is the current item's: a line of another
    // foodstuff (or in dish order of another dish) would land on it.
    if (key != item->key) return PerDish::unchanged;
    if (sheet.list_order == 4 && dish_text(dish) != dish_text(cur.dish)) return PerDish::unchanged;
    const auto servings = servings_of(sheet, dish);
    if (!servings) return PerDish::unchanged;

    const double mass = stack.num("mass");
    Table& lines = areas().get("sfdbf2");
    lines.append_blank();
    put_day_key(lines, sheet.ymd1);
    put_text(lines, "menu", dish);
    put_text(lines, "ssort", stack.str("ssort"));
    put_key(lines, key);
    put_num(lines, "mass", mass);
    put_num(lines, "uprice", stack.num("uprice"));
    put_num(lines, "price", stack.num("price"));
    Table& recipe = areas().get(sheet.m123);
    recipe.append_blank();
    put_text(recipe, "menu", dish);
    put_text(recipe, "ssort", stack.str("ssort"));
    put_key(recipe, key);
    put_num(recipe, "umass", per_person(mass, *servings));
    stack.go(*live);
    stack.remove();
    hand_over(run, item->mass, item->mass + mass);
    return PerDish::changed;
}

bool add_to_dish(CostSheetRun& run, std::string_view dish) {
    const auto item = current_row(run);
    if (!item || !is_foodstuff(run) || blank(dish)) return false;
    const std::string d = dish_text(dish);
    Table& usage = areas().get(usage_alias);
    for (std::uint32_t rec = 1; rec <= usage.record_count(); ++rec) {
        usage.go(rec);
        if (!usage.deleted() && dish_text(usage.str("menu")) == d) return false;
    }
    const CostSheet& sheet = run.sheet();
    Table& lines = areas().get("sfdbf2");
    lines.append_blank();
    put_day_key(lines, sheet.ymd1);
    put_text(lines, "menu", d);
    put_text(lines, "ssort", item->ssort);
    put_key(lines, item->key);
    for (const char* f : {"mass", "uprice", "price"}) put_num(lines, f, 0.0);

    Table& dishes = areas().get(run.m129);
    core::use_order(dishes, "sfdbf9");
    if (!dishes.seek(d)) {
        dishes.append_blank();
        put_text(dishes, "menu", d);
    }
    Table& recipe = areas().get(sheet.m123);
    recipe.append_blank();
    put_text(recipe, "menu", d);
    put_text(recipe, "ssort", item->ssort);
    put_key(recipe, item->key);
    put_num(recipe, "umass", 0.0);
    return true;
}

void refill_dishes(CostSheetRun& run) {
    run.dishes.clear();
    Table& plan = areas().get("sfdbf1");
    for (std::uint32_t rec : core::rows_of_date(plan, "sfdbf1", run.sheet().ymd1)) {
        plan.go(rec);
        run.dishes.push_back(plan.str("menu"));
    }
}

// ---- The plan maker

bool open_plan_maker(CostSheetRun& run) {
    if (!core::screen_registered(core::screen::menu11)) return false;
    CostSheet& sheet = run.sheet();
    core::olist_mark("me11", 1);
    sheet.id3 = 2;
    auto& g = core::g();
    g.tymd(1) = sheet.ymd1;
    g.tymd(8) = run.ymd8;
    g.tdata(7) = sheet.id2;
    g.tdir(1) = sheet.basedata;
    g.tdir(2) = sheet.workdata;
    g.tdir(3) = run.recipe;
    const std::string tail = sheet.caption.size() > 8 ? sheet.caption.substr(8) : std::string();
    core::open_screen(core::screen::menu11, {xbase::K("식단짜기") + tail, std::string("menu1200")});
    return true;
}

bool plan_maker_returned(CostSheetRun& run) {
    run.sheet().id3 = 0;
    refill_dishes(run);
    return run.ask_rebuild();
}

// ---- The paste

std::string restore_recipe_question(std::string_view dish, std::string_view fss) {
    const std::string lead = datastore::localised(
        *datastore::find_ldefine_default("menu12", "restorerecipe"), core::g().clanguage);
    return xbase::from_cp949(std::string(xbase::rtrim(lead)) + "\n[" +
                             std::string(xbase::trim(dish)) + "] " + std::string(xbase::trim(fss)));
}

std::string paste_value(std::string_view copied) {
    const std::string v = xbase::pad_bytes(copied, key_length + basedata::short_name_length);
    const std::string key = v.substr(0, key_length);
    std::string fss = v.substr(key_length);
    const std::string_view name = std::string_view(key).substr(0, 20);
    if (blank(fss) && !blank(name)) {
        Table* t5 = areas().find(basedata::foodstuff_alias);
        if (t5 != nullptr && basedata::find_foodstuff(*t5, key))
            fss = basedata::ensure_short_name(*t5);
        else
            fss = basedata::short_name(name, std::string_view(key).substr(20, 10));
    }
    return key + xbase::pad_bytes(fss, basedata::short_name_length);
}

}  // namespace planning
