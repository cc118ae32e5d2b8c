/*
 * Fills the item list of a HACCP page from the day's dishes or foodstuffs and colours its rows by
 * the items' stored attributes. A rebuild runs in two passes: the first empties the list and adds
 * what the page's filter holds, the second, mkhaccp2, walks it and writes the colour cells. The
 * tables are shared work areas, and a helper that returns a row returns the table standing on it,
 * so the next seek there changes what the reference shows. The completion belongs before a
 * rebuild, because filters and colours read the attribute rows it makes.
 */
#include "haccp/items.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>

#include "basedata/recipe.h"
#include "core/globals.h"
#include "core/utility.h"
#include "haccp/pages.h"
#include "haccp/screen.h"
#include "haccp/settings.h"
#include "launcher/week_grid.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

using xbase::K;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

xbase::Table* open_table(std::string_view alias) { return areas().find(alias); }

void order_by(xbase::Table& t, std::string_view tag) {
    if (t.order() != tag) t.set_order(tag);
}

int flag(const xbase::Table& t, std::string_view field) { return static_cast<int>(t.num(field)); }

std::string date_key(const xbase::Table& t) { return t.str("yyyy") + t.str("mm") + t.str("dd"); }

using FoodstuffVisit = std::function<void(const xbase::Table&)>;

// The dishes of the day, each once, in grid order.
std::vector<std::string> distinct_dishes(const Day& day) {
    std::vector<std::string> out;
    // Cells "Rice  ", "", "Rice" and "Soup" give "Rice" and "Soup": names are compared without
    // trailing blanks, and insert reports true only the first time.
    std::set<std::string> seen;
    for (const std::string& d : day.dishes) {
        const std::string name(xbase::rtrim(d));
        if (!name.empty() && seen.insert(name).second) out.push_back(name);
    }
    return out;
}

// Every row of the day in the source, whatever its name; the visitor skips
// the blank ones.
void visit_source(const Day& day, int source, const FoodstuffVisit& visit) {
    // valid_source maps other numbers to menu_sheet, so one of the cases below is always taken.
    switch (valid_source(source)) {
        case menu_sheet: {
            xbase::Table* lines = open_table(day.ingredients);
            if (!lines) return;
            // All lines of a dish, whatever page 1's ingredient list filtered.
            lines->set_filter({});
            order_by(*lines, "sfdbf3");
            for (const std::string& dish : distinct_dishes(day)) {
                // Padded to 20 bytes so that the loop compares whole names: "Rice" must not run on
                // into "Rice soup".
                const std::string key = xbase::pad_bytes(dish, 20);
                if (!lines->seek(key)) continue;
                // The visitor gets the live table and must not move it, since the skip goes on
                // from wherever it stands.
                for (; !lines->eof() && lines->str("menu") == key; lines->skip()) visit(*lines);
            }
            return;
        }
        case cost_list:
        case stock_ledger: {
            // The alias also serves as the name of the order set below.
            const char* alias = source == cost_list ? "sfdbf22" : "sfdbf4";
            xbase::Table* t = open_table(alias);
            if (!t) return;
            order_by(*t, alias);
            if (!t->seek(day.key)) return;
            for (; !t->eof() && date_key(*t) == day.key; t->skip()) visit(*t);
            return;
        }
        case orders: {
            xbase::Table* t = open_table("ctdfood");
            if (!t) return;
            order_by(*t, "ctdfy");
            // The row reached may belong to another day; the date test in the loop decides, so a
            // day without orders gives no rows.
            t->seek_near(day.key);
            for (; !t->eof() && date_key(*t) == day.key; t->skip()) visit(*t);
            return;
        }
    }
}

bool blank_name(const xbase::Table& row) { return xbase::trim(row.str("foodstuffs")).empty(); }

// The three tables a list needs; false when one is not open.
bool lists_open() {
    return areas().used(list_alias) && areas().used(dish_alias) && areas().used(foodstuff_alias);
}

xbase::Table& list() { return areas().get(list_alias); }

// The list emptied, in its own order.
xbase::Table& emptied_list() {
    // The filter goes before the zap, and the order is set because foodstuff_list_from seeks in
    // the list while filling it.
    xbase::Table& l = list();
    l.set_filter({});
    l.zap();
    order_by(l, list_alias);
    return l;
}

// The dish row of a name, stood on; end of file when there is none.
xbase::Table& dish_row(std::string_view name) {
    xbase::Table& t = areas().get(dish_alias);
    order_by(t, dish_alias);
    t.seek(xbase::pad_bytes(xbase::rtrim(name), 20));
    return t;
}

// Takes a key already padded to 20 + 10 + 10 bytes, as foodstuff_key builds it. Like dish_row it
// moves the shared table, so an earlier reference then shows the new row.
xbase::Table& foodstuff_row(std::string_view key40) {
    xbase::Table& t = areas().get(foodstuff_alias);
    order_by(t, foodstuff_alias);
    t.seek(key40);
    return t;
}

// The source row is reduced to its key, the page's filter is asked on the attribute row, and a
// seek in the growing list drops duplicates. The visitor moves only the list and the foodstuff
// table, which leaves the walk over the source undisturbed.
void foodstuff_list_from(const Day& day, int page, int source) {
    if (!lists_open()) return;
    xbase::Table& l = emptied_list();
    visit_source(day, source, [&](const xbase::Table& row) {
        if (blank_name(row)) return;
        const std::string key =
            foodstuff_key(row.str("foodstuffs"), row.str("std1"), row.str("std2"));
        const xbase::Table& item = foodstuff_row(key);
        if (!page_holds(page, item)) return;
        if (l.seek(key)) return;
        const std::string fss = item.str("fss");
        l.append_blank();
        l.replace("fss", fss);
        // The three fields are cut from the key at bytes 0, 20 and 30, so a later foodstuff_key on
        // this row leads back to the same item.
        l.replace("foodstuffs", std::string_view(key).substr(0, 20));
        l.replace("std1", std::string_view(key).substr(20, 10));
        l.replace("std2", std::string_view(key).substr(30, 10));
        l.commit();
    });
}

// The page test comes first so that page_def is asked only for a record page; its `print` names
// the flag field of that page.
long print_colour(const xbase::Table& item, int page) {
    return is_record_page(page) && flag(item, page_def(page).print) == 1 ? cell::printed
                                                                         : cell::white;
}

// The colour of a coded field: the code's own colour, white for a code not
// set or unknown.
long coded(int value, std::initializer_list<long> colours) {
    // Codes count from 1: value 2 takes the second colour, and the 0 of a missing attribute row
    // gives white.
    if (value < 1 || value > static_cast<int>(colours.size())) return cell::white;
    return *(colours.begin() + (value - 1));
}
long ticked(bool on, long colour) { return on ? colour : cell::white; }

// The colour cells 1 to 3 a page shows of its item; a cell the page does
// not show is left as it is.
std::array<std::optional<long>, 3> page_cells(int page, const xbase::Table& item) {
    switch (page) {
        case 1:
            return {dish_colour(dish_facts(item)), {}, {}};
        case 2: {
            bool checked = false;
            for (int n = 1; n <= 9; ++n)
                checked = checked || flag(item, "checkup" + std::to_string(n)) == 1;
            // In a foodstuff row `heat` is the storage code written by set_storage; in a dish row
            // the same field name holds the serving temperature.
            return {coded(flag(item, "heat"),
                          {cell::rgb(0, 255, 64), cell::rgb(0, 255, 255), cell::rgb(0, 0, 255)}),
                    ticked(flag(item, "phf") == code::yes, cell::rgb(255, 0, 128)),
                    ticked(checked, cell::rgb(255, 255, 128))};
        }
        case 4:
            return {ticked(flag(item, "wash") == 1, cell::rgb(0, 255, 64)),
                    ticked(flag(item, "disinfect") == 1, cell::rgb(255, 255, 0)),
                    {}};
        case 5:
            return {coded(flag(item, "thaw"),
                          {cell::rgb(0, 0, 255), cell::rgb(0, 255, 255), cell::rgb(255, 255, 0)}),
                    {},
                    {}};
        default:
            // Pages such as 6 or 13 show none of the three cells, so colour_row writes only
            // gcolor4 for them.
            return {};
    }
}

// The colour cells of the list row the list stands on, from its item row.
void colour_row(xbase::Table& l, int page) {
    // The list row holds no record number of its item. It is found again by name, a dish through
    // `fss` and a foodstuff through its three key fields, and the item table stays on that row.
    const xbase::Table& item =
        item_kind(page) == ItemKind::dish
            ? dish_row(l.str("fss"))
            : foodstuff_row(foodstuff_key(l.str("foodstuffs"), l.str("std1"), l.str("std2")));
    const auto shown = page_cells(page, item);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) l.replace("gcolor" + std::to_string(i + 1), static_cast<double>(*shown[i]));
    l.replace("gcolor4", static_cast<double>(print_colour(item, page)));
    l.commit();
}

}  // namespace

// A page number outside the known ones also ends as hygiene, for which rebuild_items does nothing.
ItemKind item_kind(int page) {
    switch (page) {
        case 1:
        case 6:
        case 7:
        case 8:
        case 9:
        case 13:
            return ItemKind::dish;
        case 2:
        case 4:
        case 5:
            return ItemKind::foodstuff;
        default:
            return ItemKind::hygiene;
    }
}

// Pages 6 and 7 divide the dishes by process3. A dish without an attribute row reads as 0 and so
// falls to page 7.
bool page_holds(int page, const xbase::Table& a) {
    switch (page) {
        case 6:
            return flag(a, "process3") == 1;
        case 7:
            return flag(a, "process3") == 0;
        case 13:
            return flag(a, "preserve") == code::yes;
        case 4:
            return flag(a, "wash") == 1 || flag(a, "disinfect") == 1;
        case 5:
            return flag(a, "heat") == code::store_frozen;
        default:
            return true;
    }
}

int valid_source(int source) { return source >= 1 && source <= 4 ? source : menu_sheet; }

std::array<std::string, 4> source_items() {
    struct Text {
        const char* english;
        const char* local;
    };
    // The order must follow SourceItem, because store_source_choice picks the text at source - 1.
    static const Text texts[4] = {{"MenuSheet", "식단표기준"},
                                  {"CookingFoodstuffs", "경비계산기준"},
                                  {"Order&CheckUp", "발주검수서기준"},
                                  {"InOut&Inventory", "입출고재고기준"}};
    std::array<std::string, 4> out;
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = std::string(xbase::rtrim(
            core::changedefine("haccp", "combobox1-item" + std::to_string(i + 1), texts[i].english,
                               K(texts[i].local), core::g().clanguage)));
    return out;
}

Day day_of(const Screen& screen) {
    Day day;
    // A marked day outside 1 to 7 counts as day 1. The later d - 1 is therefore a valid index into
    // day_fields.
    const int d = screen.marked_day >= 1 && screen.marked_day <= 7 ? screen.marked_day : 1;
    day.key = screen.week.key(d);
    day.ingredients = screen.m123.empty() ? basedata::line_alias(screen.ctx.recipe) : screen.m123;
    // Without a loaded grid the day still has its key and ingredient table, only no dishes.
    if (!screen.loaded()) return day;
    xbase::Table& grid = screen.grid();
    const std::string_view field = launcher::day_fields[static_cast<std::size_t>(d - 1)];
    // The grid keeps the row it stands on.
    const std::uint32_t kept = grid.recno();
    // Goes by record number rather than by order, so rows marked deleted have to be passed over by
    // hand.
    for (std::uint32_t r = 1; r <= grid.record_count(); ++r) {
        grid.go(r);
        if (grid.deleted()) continue;
        std::string dish(xbase::rtrim(grid.str(field)));
        if (!dish.empty()) day.dishes.push_back(std::move(dish));
    }
    grid.go(kept);
    return day;
}

// Does nothing unless both attribute tables are open. Repeated foodstuffs do no harm, as a row is
// made only when it is missing.
void mkhcdbf(const Day& day, int source) {
    if (!areas().used(dish_alias) || !areas().used(foodstuff_alias)) return;
    for (const std::string& dish : distinct_dishes(day)) ensure_dish_row(dish);
    visit_source(day, source, [](const xbase::Table& row) {
        if (!blank_name(row)) hcsfdbf5(row.str("foodstuffs"), row.str("std1"), row.str("std2"));
    });
}

// Writes just the dish name into `fss`; the colour cells stay unset until mkhaccp2 runs.
void mkhaccp1(const Day& day, int page) {
    if (!lists_open()) return;
    xbase::Table& l = emptied_list();
    for (const std::string& dish : distinct_dishes(day)) {
        if (!page_holds(page, dish_row(dish))) continue;
        l.append_blank();
        l.replace("fss", dish);
        l.commit();
    }
}

void lcombo1change1(const Day& day, int page) { foodstuff_list_from(day, page, menu_sheet); }
void lcombo1change2(const Day& day, int page) { foodstuff_list_from(day, page, cost_list); }
void lcombo1change3(const Day& day, int page) { foodstuff_list_from(day, page, orders); }
void lcombo1change4(const Day& day, int page) { foodstuff_list_from(day, page, stock_ledger); }

void foodstuff_list(const Day& day, int page, int source) {
    switch (valid_source(source)) {
        case cost_list:
            lcombo1change2(day, page);
            break;
        case orders:
            lcombo1change3(day, page);
            break;
        case stock_ledger:
            lcombo1change4(day, page);
            break;
        default:
            lcombo1change1(day, page);
    }
}

void mkhaccp2(int page) {
    if (!lists_open()) return;
    xbase::Table& l = list();
    order_by(l, list_alias);
    l.go_top();
    // The page then has a row to stand on even on a day without items, and the walk below colours
    // it like the others.
    if (l.eof()) {
        l.append_blank();
        l.commit();
    }
    for (l.go_top(); !l.eof(); l.skip()) colour_row(l, page);
    l.go_top();
    // The first row's item stood on, as the page shows it first.
    if (!l.eof()) {
        // The walk left the item table on the last row's item, so it has to be moved back to match
        // the list.
        if (item_kind(page) == ItemKind::dish)
            dish_row(l.str("fss"));
        else
            foodstuff_row(foodstuff_key(l.str("foodstuffs"), l.str("std1"), l.str("std2")));
    }
}

// `recno` is a record number of the list, not a position on the screen. A number out of range or a
// deleted row is ignored; otherwise the list stays on that row.
void recolour_row(int page, std::uint32_t recno) {
    if (!lists_open()) return;
    xbase::Table& l = list();
    if (recno == 0 || recno > l.record_count()) return;
    l.go(recno);
    if (l.eof() || l.deleted()) return;
    colour_row(l, page);
    l.flush();
}

DishFacts dish_facts(const xbase::Table& row) {
    DishFacts f;
    f.heat = flag(row, "heat");
    // Process numbers are used as indexes directly, so element 0 stays unused.
    for (int n = 1; n <= 12; ++n)
        f.process[static_cast<std::size_t>(n)] = flag(row, "process" + std::to_string(n));
    return f;
}

// The first match wins: red, then the printed colour, then blue or black. A hazardous cold dish
// with process3 = 1 and process5 = 1 passes the red test and gets the printed colour, even if
// process11 is set. With none of process4 to process10 set it falls through to blue or black.
long dish_colour(const DishFacts& d) {
    auto p = [&](int n) { return d.process[static_cast<std::size_t>(n)]; };
    const bool strained = p(11) == 1 || p(12) == 1;
    // A potentially hazardous dish served at room temperature or cold.
    if (p(1) == 1 && d.heat > code::serve_hot) {
        if (p(2) < code::disinfect_only && p(3) == 0) return cell::red;
        for (int n = 4; n <= 10; ++n)
            if (p(n) == 1) return cell::printed;
    }
    return strained ? cell::blue : cell::black;
}

// Works on the row the list stands on and writes only gcolor1, so the caller must have placed the
// list first.
void change12() {
    if (!lists_open()) return;
    xbase::Table& l = list();
    if (l.eof()) return;
    l.replace("gcolor1", static_cast<double>(dish_colour(dish_facts(dish_row(l.str("fss"))))));
    l.commit();
}

void rebuild_items(const Day& day, int page, int source) {
    const ItemKind kind = item_kind(page);
    if (kind == ItemKind::hygiene) return;
    // visit_source drops this filter only when it reads the ingredient lines; here it goes for
    // dish pages and the other sources too.
    if (xbase::Table* lines = open_table(day.ingredients)) lines->set_filter({});
    if (kind == ItemKind::dish)
        mkhaccp1(day, page);
    else
        foodstuff_list(day, page, source);
    mkhaccp2(page);
}

void rebuild_items(Screen& screen) {
    screen.source = valid_source(screen.source);
    rebuild_items(day_of(screen), screen.activepage, screen.source);
}

void complete_items(Screen& screen) {
    screen.source = valid_source(screen.source);
    mkhcdbf(day_of(screen), screen.source);
}

void read_source(Screen& screen) { screen.source = source_setting().source; }

void store_source_choice(Screen& screen) {
    // Brings the number into 1 to 4 before it is used as an index.
    screen.source = valid_source(screen.source);
    store_source(source_items()[static_cast<std::size_t>(screen.source - 1)], screen.source);
}

// The completion must precede the rebuild: the new source may name foodstuffs without an attribute
// row, and these would be filtered and coloured as all zeros.
void source_changed(Screen& screen, int item) {
    screen.source = valid_source(item);
    store_source_choice(screen);
    complete_items(screen);
    rebuild_items(screen);
}

}  // namespace haccp
