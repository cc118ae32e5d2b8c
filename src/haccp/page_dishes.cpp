/*
 * Shows one dish of the list with its ingredient lines and stores the changes made to it.
 * show_dish gathers everything into a DishShown, and the setters take that same object, so it
 * carries the record numbers that say where each change goes. Showing is not read-only: process1
 * and process2 are worked out from the foodstuff flags and stored each time a dish is found. The
 * tables are shared, so each write first moves its table to the right record.
 */
#include "haccp/page_dishes.h"

#include "basedata/recipe.h"
#include "haccp/items.h"
#include "haccp/screen.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

int flag(const xbase::Table& t, std::string_view field) { return static_cast<int>(t.num(field)); }

bool tables_open() {
    return areas().used(list_alias) && areas().used(dish_alias) && areas().used(foodstuff_alias);
}

void order_by(xbase::Table& t, std::string_view tag) {
    if (t.order() != tag) t.set_order(tag);
}

// A foodstuff standing on two lines counts twice, and a line without a foodstuff row is passed
// over. Only phf 1 counts: lines with phf 1, 2 and 1 give phf_count 2.
void count(DishShown& d) {
    d.phf_count = d.wash_count = d.disinfect_count = 0;
    for (const Ingredient& i : d.ingredients) {
        if (!i.item) continue;
        d.phf_count += i.phf == code::yes;
        d.wash_count += i.wash;
        d.disinfect_count += i.disinfect;
    }
}

// The two derived classes from the counters, written in one go.
void store_classes(DishShown& d) {
    d.process[1] = d.phf_count > 0 ? 1 : 0;
    // Only the presence of a flag matters, not how many there are: wash_count 3 and
    // disinfect_count 0 ask wash_code for (true, false).
    d.process[2] = wash_code(d.wash_count > 0, d.disinfect_count > 0);
    xbase::Table& t = areas().get(dish_alias);
    t.go(d.dish);
    t.replace("process1", static_cast<double>(d.process[1]));
    t.replace("process2", static_cast<double>(d.process[2]));
    t.commit();
}

void store_dish_field(const DishShown& d, std::string_view field, int value) {
    xbase::Table& t = areas().get(dish_alias);
    // write_field is given no record number, so the dish row has to be the current one first.
    t.go(d.dish);
    write_field(dish_alias, field, static_cast<double>(value));
}

void recolour(const DishShown& d) {
    // change12 takes no arguments; the list has to stand on the dish's row before it is called.
    areas().get(list_alias).go(d.list_row);
    change12();
}

// dish stays 0 when show_dish found no dish row, which makes each setter refuse such a DishShown.
bool editable(const DishShown& d) { return d.dish != 0 && tables_open(); }

}  // namespace

std::string ingredient_alias(const Screen& screen) {
    return screen.m123.empty() ? basedata::line_alias(screen.ctx.recipe) : screen.m123;
}

DishShown show_dish(std::string_view ingredients, std::uint32_t list_row) {
    DishShown d;
    d.list_row = list_row;
    if (!tables_open() || list_row == 0) return d;
    xbase::Table& list = areas().get(list_alias);
    list.go(list_row);
    if (list.eof()) return d;
    const std::string name(xbase::rtrim(list.str("fss")));
    if (name.empty()) return d;
    xbase::Table& dishes = areas().get(dish_alias);
    order_by(dishes, dish_alias);
    if (!dishes.seek(xbase::pad_bytes(name, 20))) return d;
    d.dish = dishes.recno();
    d.menu = name;
    const DishFacts facts = dish_facts(dishes);
    d.heat = facts.heat;
    d.process = facts.process;
    d.preserve = flag(dishes, "preserve");

    if (xbase::Table* lines = areas().find(ingredients)) {
        xbase::Table& foodstuffs = areas().get(foodstuff_alias);
        order_by(foodstuffs, foodstuff_alias);
        order_by(*lines, "sfdbf3");
        const std::string key = xbase::pad_bytes(name, 20);
        // With the lines ordered by sfdbf3, the dish's lines follow one another from the first
        // match, so the walk ends at the first other menu.
        for (bool found = lines->seek(key); found && !lines->eof() && lines->str("menu") == key;
             lines->skip()) {
            Ingredient i;
            const std::string food = lines->str("foodstuffs"), std1 = lines->str("std1"),
                              std2 = lines->str("std2");
            i.name = display_name(food, std1, std2);
            // A line with a blank foodstuff is still listed, with item 0, so it is shown but
            // neither counted nor editable.
            if (!xbase::trim(food).empty()) {
                i.key = foodstuff_key(food, std1, std2);
                if (foodstuffs.seek(i.key)) {
                    i.item = foodstuffs.recno();
                    i.phf = flag(foodstuffs, "phf");
                    i.wash = flag(foodstuffs, "wash") == 1;
                    i.disinfect = flag(foodstuffs, "disinfect") == 1;
                }
            }
            d.ingredients.push_back(std::move(i));
        }
    }
    count(d);
    // Replaces the process[1] and process[2] just taken from the dish row.
    store_classes(d);
    return d;
}

bool set_ingredient_flag(DishShown& d, std::size_t line, IngredientFlag which, bool on) {
    if (!editable(d) || line >= d.ingredients.size() || !d.ingredients[line].item) return false;
    const std::uint32_t item = d.ingredients[line].item;
    const char* field = which == IngredientFlag::phf    ? "phf"
                        : which == IngredientFlag::wash ? "wash"
                                                        : "disinfect";
    xbase::Table& foodstuffs = areas().get(foodstuff_alias);
    foodstuffs.go(item);
    // Clearing phf leaves 0, not set, rather than 2, no.
    write_field(foodstuff_alias, field, on ? 1.0 : 0.0);
    // Every line of the foodstuff shows the flag it now has, so that a
    // foodstuff on two lines of the dish is counted as it stands.
    for (Ingredient& i : d.ingredients) {
        if (i.item != item) continue;
        if (which == IngredientFlag::phf)
            i.phf = on ? 1 : 0;
        else if (which == IngredientFlag::wash)
            i.wash = on;
        else
            i.disinfect = on;
    }
    count(d);
    store_classes(d);
    recolour(d);
    return true;
}

bool set_process(DishShown& d, int n, bool on) {
    // 1 and 2 are refused because store_classes derives them from the ingredients; n 7 sets
    // process[7] and the field process7.
    if (!editable(d) || n < 3 || n > 12) return false;
    d.process[static_cast<std::size_t>(n)] = on ? 1 : 0;
    store_dish_field(d, "process" + std::to_string(n), on ? 1 : 0);
    recolour(d);
    return true;
}

bool set_heat(DishShown& d, int heat) {
    if (!editable(d) || heat < code::serve_hot || heat > code::serve_cold) return false;
    d.heat = heat;
    store_dish_field(d, "heat", heat);
    recolour(d);
    return true;
}

bool set_preserve(DishShown& d, int preserve) {
    if (!editable(d) || (preserve != code::yes && preserve != code::no)) return false;
    d.preserve = preserve;
    store_dish_field(d, "preserve", preserve);
    return true;
}

}  // namespace haccp
