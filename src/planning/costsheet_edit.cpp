/*
 * Carries a change of the selected row's foodstuff, class, mass or price through the tables that
 * repeat it: working list, two-half sheet rows, day lines, recipes, cost rows, usage and stock.
 * row_change stores the key and record numbers in run.current(), and the edits start from these,
 * so it has to run first. A table has one current position, which lookups move; record numbers are
 * therefore remembered and revisited. Mass and price edits check the values against the fields
 * before writing. List order 4 works on one dish's line, the other orders on the key's lines
 * together.
 */
#include "planning/costsheet_edit.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "basedata/foodstuff.h"
#include "basedata/lbase21.h"
#include "basedata/recipe.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "planning/worklist.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using core::put_key;
using core::put_num;
using core::put_text;
using xbase::K;
using xbase::Table;

// A picked text is the 44-byte key followed by the name in the remaining 20 bytes, 64 in all;
// apply_pick cuts it by these lengths.
constexpr std::size_t key_length = 44;
constexpr std::size_t pick_length = 64;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }
// A sheet row shows two items side by side, so field("mass", 2) is "mass2".
std::string field(const char* name, int half) { return name + std::to_string(half); }

// Remembers a table's position and puts it back on leaving.
struct KeepRow {
    Table& t;
    std::uint32_t rec;
    // Record 0 stands for a table at its end, where there is no row to return to; the table is
    // then left wherever the work ended. The table must outlive this object.
    explicit KeepRow(Table& table) : t(table), rec(table.eof() ? 0 : table.recno()) {}
    ~KeepRow() {
        if (rec != 0) t.go(rec);
    }
};

// A value an edit is about to write. An edit checks all of them first and
// writes none when one does not fit its field: the user is told the field
// and the value instead.
struct Planned {
    // The value has to be worked out just as the later write does it, or the check would cover a
    // different number.
    Table& t;
    const char* field;
    double value;
};
bool refused(const std::vector<Planned>& planned) {
    for (const Planned& p : planned) {
        // A field the table does not have is passed over. The first value that does not fit is
        // reported and ends the check, so the user sees one message.
        const int i = p.t.field_index(p.field);
        if (i >= 0 && !basedata::fits_field(p.t, i, p.value)) {
            basedata::refuse_too_wide(p.t, i, p.value);
            return true;
        }
    }
    return false;
}

// The day's lines, in stored order.
std::vector<std::uint32_t> day_lines(const CostSheet& sheet) {
    return core::rows_of_date(areas().get("sfdbf2"), "sfdbf2", sheet.ymd1);
}
// The day's lines with a key (and, when given, of one dish).
std::vector<std::uint32_t> lines_with(const CostSheet& sheet, std::string_view key,
                                      std::string_view dish = {}) {
    Table& lines = areas().get("sfdbf2");
    std::vector<std::uint32_t> out;
    // The dish is brought to its stored form once, before the walk; an empty dish means lines of
    // any dish. Record numbers are returned instead of acting inside the walk, so callers may move
    // the table and rewrite the key while going through them.
    const std::string d = dish.empty() ? std::string() : basedata::dish_key(dish);
    core::walk_rows_of_date(lines, "sfdbf2", sheet.ymd1, [&](Table& t) {
        if (stored_key(t) != key) return;
        if (!dish.empty() && t.str("menu") != d) return;
        out.push_back(t.recno());
    });
    return out;
}
// The recipe lines of a dish with a key.
std::vector<std::uint32_t> recipe_lines(const CostSheet& sheet, std::string_view dish,
                                        std::string_view key) {
    Table& recipe = areas().get(sheet.m123);
    std::vector<std::uint32_t> out;
    // The caller's position in the recipe table survives the lookup; the callers go to the
    // returned records themselves.
    KeepRow keep(recipe);
    for (std::uint32_t rec : basedata::dish_lines(recipe, dish)) {
        recipe.go(rec);
        if (stored_key(recipe) == key) out.push_back(rec);
    }
    return out;
}
// This work path's cost rows of the day: other paths sharing the table keep
// theirs, as the cost list's rewrite does.
std::vector<std::uint32_t> own_cost_rows(const CostSheet& sheet, std::string_view key) {
    Table& t22 = areas().get("sfdbf22");
    const std::string path = path_part(sheet.id2);
    std::vector<std::uint32_t> out;
    core::walk_rows_of_date(t22, "sfdbf22", sheet.ymd1, [&](Table& t) {
        // The first four bytes of id2 are the path, the only part compared.
        if (t.str("id2").substr(0, 4) == path && stored_key(t) == key) out.push_back(t.recno());
    });
    return out;
}

// The sheet row and half that show a working-list position; the preferred
// row first. False when no sheet row shows it.
bool find_half(int no, std::uint32_t prefer, std::uint32_t& sheet_recno, int& half) {
    // On success the sheet table is left on the row found. On failure the two results keep the
    // values the caller gave them.
    Table& t25 = areas().get(sheet_alias);
    auto test = [&](std::uint32_t rec) {
        t25.go(rec);
        for (int h = 1; h <= 2; ++h)
            if (static_cast<int>(t25.num(field("no", h))) == no) {
                sheet_recno = rec;
                half = h;
                return true;
            }
        return false;
    };
    // The row the caller expects is tried first, which avoids the scan and settles which row is
    // meant if the position were shown twice.
    if (prefer != 0 && prefer <= t25.record_count() && test(prefer)) return true;
    for (std::uint32_t rec = 1; rec <= t25.record_count(); ++rec) {
        t25.go(rec);
        if (!t25.deleted() && test(rec)) return true;
    }
    return false;
}

int position_of(const Table& work) {
    // The working list keeps its position as text while the sheet keeps it as a number, so it is
    // parsed here before the two are compared.
    return static_cast<int>(std::lround(xbase::parse_val(work.str("no"))));
}

// Writes a unit price into one half of the sheet row showing `no`.
void sheet_prices(int no, std::uint32_t prefer, double uprice, std::optional<double> price) {
    std::uint32_t rec = 0;
    int h = 1;
    // A position that no sheet row shows leaves the sheet as it is; the working list still holds
    // the price.
    if (!find_half(no, prefer, rec, h)) return;
    Table& t25 = areas().get(sheet_alias);
    t25.go(rec);
    put_num(t25, field("uprice", h), uprice);
    // Without a given amount it is the product of the fields as stored, after the unit price was
    // written. pricechange2 gives the amount, because there the typed figure has to stay.
    const double p = price ? *price : t25.num(field("mass", h)) * t25.num(field("uprice", h));
    put_num(t25, field("price", h), p);
}

void refresh_views(CostSheetRun& run) {
    // Either view may be missing, so each is tested by itself.
    if (run.views().grid) new25(*run.views().grid);
    if (run.views().nutrients) run.views().nutrients->refresh();
}

// The dish of the heading above a working-list row (in position order):
// its record, or 0.
std::uint32_t heading_above(Table& work, std::uint32_t rec) {
    KeepRow keep(work);
    // Rows belong to the nearest "m" row before them in position order, which need not be record
    // order. The row itself is tested before the first step back, so a heading gives its own
    // record. The position is restored on leaving, but the order stays set.
    core::use_order(work, "sfdbf24");
    work.go(rec);
    for (; !work.bof() && !work.eof(); work.skip(-1)) {
        if (work.str("ssort") == "m") return work.recno();
    }
    return 0;
}

std::string tip(std::string_view before, std::string_view fss, const char* after) {
    // The name comes from a table and is already CP949; only the literals around it are converted.
    return xbase::to_cp949(std::string(before)) + "[" + trimmed(fss) + xbase::to_cp949(after);
}

// The day's lines masses summed.
double lines_mass(const std::vector<std::uint32_t>& lines) {
    Table& t2 = areas().get("sfdbf2");
    double sum = 0;
    for (std::uint32_t rec : lines) {
        t2.go(rec);
        sum += t2.num("mass");
    }
    return sum;
}

// Dish order, a cell holding no item: one empty line for the last dish,
// unless the list's last row is empty already.
bool add_empty_line(CostSheetRun& run) {
    CostSheet& sheet = run.sheet();
    Table& work = areas().get(worklist_alias);
    core::use_order(work, "sfdbf24");
    work.go_bottom();
    // Keeps repeated visits to an empty cell from adding line after line: once the last row has
    // neither name nor foodstuff, nothing more is added.
    if (work.eof() || (trimmed(work.str("fss")).empty() && trimmed(work.str("foodstuffs")).empty()))
        return false;
    const std::uint32_t heading = heading_above(work, work.recno());
    // Without a heading there is no dish to attach a line to.
    if (heading == 0) return false;
    work.go(heading);
    const std::string dish = work.str("foodstuffs");
    Table& lines = areas().get("sfdbf2");
    // The new line has a date and a dish but no key, mass or price; the picker fills it later.
    lines.append_blank();
    put_text(lines, "yyyy", sheet.ymd1.substr(0, 4));
    put_text(lines, "mm", sheet.ymd1.substr(4, 2));
    put_text(lines, "dd", sheet.ymd1.substr(6, 2));
    put_text(lines, "menu", dish);
    lines.flush();
    // The dish's recipe gets a line as well, so that the day line and the recipe line can take the
    // picked key together.
    basedata::Recipe r = basedata::recipe_tables(run.recipe);
    basedata::append_line(r, dish);
    // The list rebuilt through the order control, dish order kept.
    const int id3 = sheet.id3;
    // The value 14 is set for the rebuild alone; the sheet's own code is put back afterwards so
    // that the next focus return is not affected.
    sheet.id3 = 14;
    change_list_order(sheet, run.panel(), 4, run.views());
    sheet.id3 = id3;
    return true;
}

void pad_usage(Table& t26) {
    // Deleted records are not counted. A table that already has enough rows gets none and loses
    // none.
    int shown = 0;
    for (std::uint32_t rec = 1; rec <= t26.record_count(); ++rec) {
        t26.go(rec);
        if (!t26.deleted()) ++shown;
    }
    for (; shown < usage_rows_shown; ++shown) t26.append_blank();
    t26.flush();
}

// pricechange1's steps 2 to 5: the total box, the lines, the master and the
// first cost row of the key.
void spread_price(CostSheetRun& run, const std::string& key, double u, double key_total) {
    CostSheet& sheet = run.sheet();
    Table& work = areas().get(worklist_alias);
    // The working list must already hold the new amounts, because the total box is summed from it.
    // Both price edits therefore call this last.
    sheet.text3 = total_text(worklist_amount(work));
    Table& t2 = areas().get("sfdbf2");
    // Each line's amount follows from its own mass, so lines of one key share the unit price but
    // not the amount.
    for (std::uint32_t rec : lines_with(sheet, key)) {
        t2.go(rec);
        put_num(t2, "uprice", u);
        put_num(t2, "price", t2.num("mass") * t2.num("uprice"));
    }
    Table& t5 = areas().get(basedata::foodstuff_alias);
    // The master takes the price too, so a later lookup of this key finds the edited figure.
    if (basedata::find_foodstuff(t5, key)) put_num(t5, "uprice", u);
    const auto cost = own_cost_rows(sheet, key);
    if (!cost.empty()) {
        Table& t22 = areas().get("sfdbf22");
        // One cost row stands for the key here, so it takes the amount summed over the
        // working-list rows and not that of the edited row.
        t22.go(cost.front());
        put_num(t22, "uprice", u);
        put_num(t22, "price", key_total);
    }
}

// Whether a unit price u for the key is refused: u itself, each row's new
// amount and the key's total, checked before anything is written. `own`:
// a row whose amount is given rather than u x its mass.
bool price_refused(const std::string& key, double u,
                   std::optional<std::pair<std::uint32_t, double>> own) {
    Table& work = areas().get(worklist_alias);
    KeepRow keep(work);
    // The unit price is checked once, since it is the same on each row of the key.
    std::vector<Planned> planned{{work, "uprice", u}};
    double total = 0;
    for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
        work.go(rec);
        if (work.deleted() || stored_key(work) != key) continue;
        // For an amount of 1000 on a mass of 3 the unit price is 333.33, and the product would be
        // 999.99; the row named in `own` is checked and counted with 1000.
        const double price =
            own && own->first == rec ? own->second : stored_value(u * work.num("mass"), 2);
        planned.push_back({work, "price", price});
        total += price;
    }
    if (refused(planned)) return true;
    // The sum goes into a single cost field, so it can be too wide although each row's amount
    // fits.
    if (Table* cost = areas().find("sfdbf22")) return refused({{*cost, "price", total}});
    return false;
}

// The unit price u on every working-list row of the key but `except`, with
// their sheet rows; their new amounts summed.
double price_rows(const std::string& key, double u, std::uint32_t except) {
    Table& work = areas().get(worklist_alias);
    KeepRow keep(work);
    double total = 0;
    for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
        work.go(rec);
        // The excepted row was already written by the caller with an amount of its own, which u
        // times its mass would overwrite.
        if (work.deleted() || rec == except || stored_key(work) != key) continue;
        put_num(work, "uprice", u);
        put_num(work, "price", u * work.num("mass"));
        // Read back from the field, so the total adds up the amounts as stored.
        total += work.num("price");
        sheet_prices(position_of(work), 0, u, std::nullopt);
    }
    return total;
}

CurrentItem& checked_item(CostSheetRun& run) {
    CurrentItem& cur = run.current();
    Table& work = areas().get(worklist_alias);
    // The working list is rebuilt by other steps, so a remembered record number may lie beyond its
    // end; throwing here keeps the edit from reaching a wrong place. On success the list stands on
    // the row, which the callers rely on.
    if (cur.work_recno == 0 || cur.work_recno > work.record_count())
        throw xbase::Error(record_out_of_range, "the current working-list row has gone");
    work.go(cur.work_recno);
    return cur;
}

}  // namespace

// ---- The row change

RowView row_change(CostSheetRun& run, std::uint32_t sheet_recno, int half) {
    RowView view;
    // Leaves before anything is cleared, so the usage rows and the current item stay those of the
    // row selected earlier.
    if (trimmed(core::text_of(core::g().tdir(5))) == "search") {
        view.skipped = true;
        return view;
    }
    CostSheet& sheet = run.sheet();
    half = half == 2 ? 2 : 1;
    Table& t25 = areas().get(sheet_alias);
    Table& work = areas().get(worklist_alias);
    Table& t26 = areas().get(usage_alias);
    // Emptied before the row is known, so no exit below can leave the previous item's usage on
    // view. Each later return pads it to the shown height again.
    t26.zap();
    CurrentItem cur;
    cur.sheet_recno = sheet_recno;
    cur.half = half;
    if (sheet_recno >= 1 && sheet_recno <= t25.record_count()) {
        t25.go(sheet_recno);
        cur.no = static_cast<int>(t25.num(field("no", half)));
        cur.shown_mass = t25.num(field("mass", half));
    }
    core::use_order(work, "sfdbf24");
    // An empty half, a sheet record out of range and a position missing from the list end the same
    // way: the item is stored with position 0, on which the edits return without writing.
    if (cur.no == 0 || !seek_position(work, cur.no)) {
        cur.no = 0;
        run.current() = cur;
        // Only dish order has a dish above the cell to add a line to, and a combined sheet is
        // read-only.
        if (sheet.list_order == 4 && !sheet.combined()) view.line_added = add_empty_line(run);
        new29(run.panel(), std::string(key_length, ' '), 0);
        pad_usage(t26);
        return view;
    }
    cur.work_recno = work.recno();
    cur.key = stored_key(work);
    cur.fss = work.str("fss");
    cur.header = work.str("ssort") == "m";
    view.item = true;
    view.header = cur.header;

    if (cur.header) {
        // A heading is its own dish. It has no mass or usage, so the panel is called with 0 and
        // the usage grid holds blank rows only.
        cur.dish = work.str("foodstuffs");
        cur.dish_recno = cur.work_recno;
        run.current() = cur;
        new29(run.panel(), cur.key, 0);
        pad_usage(t26);
        return view;
    }

    const std::string& fss = cur.fss;
    view.usage_tip = tip("", fss, "]의 레시피별 사용내역을 보여줍니다.");
    view.nutrient_tip = tip("전체,권장및", fss, "]의 영양 내역을 보여줍니다.");
    view.stock_tips[0] = tip("", fss, "]의 이월량을 보여줍니다.");
    view.stock_tips[1] = tip("", fss, "]의 오늘 입고량을 보여줍니다.");
    view.stock_tips[2] = tip("", fss, "]의 오늘 출고량을 보여줍니다.");
    view.stock_tips[3] = tip("", fss, "]의 현재고을 보여줍니다.");
    view.delete_tip = tip("", fss, "] 항목을 삭제합니다.");
    view.graph_tip = tip("전체,권장및", fss, "]의 영양 내역을 [그래프]로 보여줍니다.");

    // The usage rows: one per line of the day with the key.
    const std::vector<std::uint32_t> lines = lines_with(sheet, cur.key);
    Table& t2 = areas().get("sfdbf2");
    Table& recipe = areas().get(sheet.m123);
    double used = 0;
    // The rows are appended in the order of the lines. mass_edit counts on this: with one line,
    // usage record 1 belongs to it.
    for (std::uint32_t rec : lines) {
        t2.go(rec);
        const std::string dish = t2.str("menu");
        const double mass = t2.num("mass");
        double umass = 0;
        // The first recipe line with the key supplies the quantity per person; a dish whose recipe
        // lacks the key is shown with 0.
        const auto rl = recipe_lines(sheet, dish, cur.key);
        if (!rl.empty()) {
            recipe.go(rl.front());
            umass = recipe.num("umass");
        }
        t26.append_blank();
        put_text(t26, "menu", dish);
        put_num(t26, "umass", umass);
        put_num(t26, "mass", mass);
        // Servings are worked back from the mass: 6 at 50 per person gives 1000 x 6 / 50 = 120.
        // Without a quantity the division is impossible and the panel's head count stands in.
        put_num(t26, "man",
                umass != 0 ? std::round(1000.0 * mass / umass) : run.panel().head_count);
        used += mass;
    }
    work.go(cur.work_recno);
    new29(run.panel(), cur.key, work.num("mass"));
    view.stock = new4c(run.meal_use_sheet(), cur.key);

    if (sheet.list_order != 4) {
        // Outside dish order one row covers the key's lines of the day, and what they do not
        // explain is shown as other usage: a shown mass of 10 with lines of 6 and 3 leaves 1. It
        // always follows the lines, at the record number mass_edit works out from their count.
        t26.append_blank();
        put_text(t26, "menu", K(other_usage.data()));
        put_num(t26, "mass", cur.shown_mass - used);
    } else {
        // Dish order: the tables stand on the selected dish, its line and
        // its recipe line with the key.
        cur.dish_recno = heading_above(work, cur.work_recno);
        // Without a heading the dish, plan, line and recipe records stay 0, and the edits in dish
        // order skip what they cannot locate.
        if (cur.dish_recno != 0) {
            work.go(cur.dish_recno);
            cur.dish = work.str("foodstuffs");
            Table& plan = areas().get("sfdbf1");
            // The day's plan row of the dish is remembered for its servings, from which mass_edit
            // gets the recipe quantity.
            for (std::uint32_t rec : core::rows_of_date(plan, "sfdbf1", sheet.ymd1)) {
                plan.go(rec);
                if (plan.str("menu") == cur.dish) {
                    cur.plan_recno = rec;
                    break;
                }
            }
            const auto own = lines_with(sheet, cur.key, cur.dish);
            // If the dish has the key on several lines, the first is the one that mass and pick
            // edits change.
            if (!own.empty()) cur.line_recno = own.front();
            const auto rl = recipe_lines(sheet, cur.dish, cur.key);
            if (!rl.empty()) cur.recipe_recno = rl.front();
            // The lookups above moved these tables, so they are placed only after the last of
            // them.
            if (cur.plan_recno) plan.go(cur.plan_recno);
            if (cur.line_recno) t2.go(cur.line_recno);
            if (cur.recipe_recno) recipe.go(cur.recipe_recno);
        }
        run.rec1 = cur.work_recno;
    }
    // Finding the heading moved the list to another row, and the captions below must come from the
    // selected one.
    work.go(cur.work_recno);
    view.usage_heading = work.str("foodstuffs");
    view.std1 = work.str("std1");
    view.std2 = work.str("std2");
    pad_usage(t26);
    // Stored once the item is complete; if a step above throws, the run keeps the earlier item.
    run.current() = cur;
    return view;
}

// ---- The class toggle

bool toggle_class(CostSheetRun& run) {
    CurrentItem& cur = run.current();
    if (cur.no == 0 || cur.header || run.combined()) return false;
    checked_item(run);
    CostSheet& sheet = run.sheet();
    Table& work = areas().get(worklist_alias);
    // The class is switched by its mark, not its stored digit: a row marked '+' becomes "5" and
    // one marked '-' becomes "1". A row with another mark is left alone.
    const char mark = class_mark(work.str("ssort"));
    std::string cls;
    if (mark == '+')
        cls = "5";
    else if (mark == '-')
        cls = "1";
    else
        return false;
    put_text(work, "ssort", cls);
    Table& t25 = areas().get(sheet_alias);
    t25.go(cur.sheet_recno);
    // The sheet shows the mark of the new class, while the other tables store the class itself.
    put_text(t25, field("ssort", cur.half), std::string(1, class_mark(cls)));

    Table& t2 = areas().get("sfdbf2");
    Table& recipe = areas().get(sheet.m123);
    auto to_dish = [&](std::string_view dish) {
        for (std::uint32_t rec : recipe_lines(sheet, dish, cur.key)) {
            recipe.go(rec);
            put_text(recipe, "ssort", cls);
        }
    };
    if (sheet.list_order != 4) {
        const auto lines = lines_with(sheet, cur.key);
        // With exactly one line it is clear which dish the row means. When several lines share the
        // key, the new class stays on the working list and the sheet.
        if (lines.size() == 1) {
            t2.go(lines.front());
            put_text(t2, "ssort", cls);
            to_dish(t2.str("menu"));
        }
    } else if (!cur.dish.empty()) {
        // In dish order the choice concerns this dish alone; lines of other dishes with the same
        // key keep their class.
        for (std::uint32_t rec : lines_with(sheet, cur.key, cur.dish)) {
            t2.go(rec);
            put_text(t2, "ssort", cls);
        }
        to_dish(cur.dish);
    }
    work.go(cur.work_recno);
    return true;
}

void type_mark(std::uint32_t sheet_recno, std::string_view typed) {
    Table& t25 = areas().get(sheet_alias);
    if (sheet_recno == 0 || sheet_recno > t25.record_count()) return;
    t25.go(sheet_recno);
    const bool named = !trimmed(t25.str("fss2")).empty();
    // Only the second half is handled. A half without a name gets a blank mark whatever was typed,
    // and of longer text the first byte is taken.
    put_text(t25, "ssort2", named && !typed.empty() ? typed.substr(0, 1) : std::string_view(" "));
}

// ---- The picker

std::string search_text(std::string_view typed) {
    const std::size_t open = typed.find('(');
    // "abc(de)" searches for "abc", while "(de)" is kept whole, since cutting at its first byte
    // would leave nothing to search for.
    if (open != std::string_view::npos && open >= 1) typed = typed.substr(0, open);
    return std::string(xbase::rtrim(typed));
}

bool open_picker(CostSheetRun& run, std::string_view search) {
    CostSheet& sheet = run.sheet();
    const CurrentItem& cur = run.current();
    // An id3 of 1 means the picker is already out for this sheet, so a second one is not opened.
    if (sheet.id3 == 1 || run.combined() || cur.no == 0 || cur.header) return false;
    if (!core::screen_registered(core::screen::lbase21)) return false;
    checked_item(run);
    auto& g = core::g();
    g.tdir(1) = sheet.basedata;
    // The old key is handed over at full length, because apply_pick compares it with the picked
    // key byte for byte.
    g.tdir(4) = xbase::pad_bytes(cur.key, key_length);
    g.tdir(5) = std::string(search);
    // Both records are remembered here, since apply_pick fills the row the picker was opened for
    // and not whichever is selected by then.
    run.rec1 = cur.work_recno;
    run.rec2 = cur.sheet_recno;
    if (sheet.list_order == 4) run.rec3 = cur.dish_recno;
    sheet.id3 = 1;
    if (!core::open_screen(core::screen::lbase21, {basedata::picker_caption(sheet.caption)})) {
        // Taken back on failure; left at 1, it would make each later call return at the test
        // above.
        sheet.id3 = 0;
        return false;
    }
    return true;
}

bool name_pick(CostSheetRun& run, std::string_view cell_text) {
    const CurrentItem& cur = run.current();
    if (cur.no == 0) return false;
    // On a heading the name is a dish, so the dish editor opens; false reports that no picker did.
    if (cur.header) {
        viewrecipe(run, cell_text);
        return false;
    }
    return open_picker(run, search_text(cell_text));
}

bool unit_pick(CostSheetRun& run) {
    const CurrentItem& cur = run.current();
    if (cur.no == 0) return false;
    if (cur.header) {
        viewrecipe(run, cur.fss);
        return false;
    }
    // The search starts from the first 20 bytes of the key rather than from the text of the cell.
    return open_picker(run, std::string(xbase::rtrim(std::string_view(cur.key).substr(0, 20))));
}

void apply_pick(CostSheetRun& run) {
    CostSheet& sheet = run.sheet();
    auto& g = core::g();
    // Padding to the full 64 bytes keeps the cuts below in range when the picker gives a short
    // text or none.
    const std::string picked = xbase::pad_bytes(core::text_of(g.tdir(5)), pick_length);
    const std::string old_key =
        xbase::pad_bytes(core::text_of(g.tdir(4)), key_length).substr(0, key_length);
    const std::string new_key = picked.substr(0, key_length);
    const std::string new_fss = picked.substr(key_length, pick_length - key_length);
    Table& work = areas().get(worklist_alias);
    if (run.rec1 == 0 || run.rec1 > work.record_count())
        throw xbase::Error(record_out_of_range, "the row picked for has gone");
    work.go(run.rec1);

    // Picking the same foodstuff again writes no key or price, but the refresh at the end still
    // runs.
    if (new_key != old_key) {
        Table& t2 = areas().get("sfdbf2");
        Table& recipe = areas().get(sheet.m123);
        Table& t5 = areas().get(basedata::foodstuff_alias);
        if (sheet.list_order != 4) {
            // Outside dish order the row stands for the day's uses of the key, so lines, their
            // recipe lines and this path's cost rows change with it.
            put_key(work, new_key);
            put_text(work, "fss", new_fss);
            // An empty row's blank key names no line or cost row.
            const bool was_blank = trimmed(old_key).empty();
            for (std::uint32_t rec :
                 was_blank ? std::vector<std::uint32_t>{} : lines_with(sheet, old_key)) {
                t2.go(rec);
                put_key(t2, new_key);
                // Searched with the old key, which the recipe lines still carry; the day line's
                // own key has already been replaced.
                for (std::uint32_t r : recipe_lines(sheet, t2.str("menu"), old_key)) {
                    recipe.go(r);
                    put_key(recipe, new_key);
                }
            }
            Table& t22 = areas().get("sfdbf22");
            for (std::uint32_t rec :
                 was_blank ? std::vector<std::uint32_t>{} : own_cost_rows(sheet, old_key)) {
                t22.go(rec);
                put_key(t22, new_key);
                put_text(t22, "fss", new_fss);
            }
            work.go(run.rec1);
            // A key missing from the master leaves the row's former unit price in place.
            if (basedata::find_foodstuff(t5, new_key)) put_num(work, "uprice", t5.num("uprice"));
            if (trimmed(work.str("ssort")).empty()) newssort(worklist_alias);
            std::uint32_t srec = 0;
            int h = 1;
            if (find_half(position_of(work), run.rec2, srec, h)) {
                Table& t25 = areas().get(sheet_alias);
                t25.go(srec);
                put_text(t25, field("fss", h), work.str("fss"));
                put_text(t25, field("unit", h), work.str("unit"));
                put_text(t25, field("ssort", h), std::string(1, class_mark(work.str("ssort"))));
                put_num(t25, field("uprice", h), work.num("uprice"));
                // Started afresh so that no line, plan or recipe record of the former item
                // remains. It has to be done before pricechange1, which works on the current item.
                run.current() = CurrentItem{};
                run.current().sheet_recno = srec;
                run.current().half = h;
                run.current().no = position_of(work);
                run.current().work_recno = run.rec1;
                run.current().key = new_key;
                run.current().fss = work.str("fss");
                run.current().shown_mass = t25.num(field("mass", h));
            }
            // Also brings rows that had the new key before the pick to the same unit price, and
            // renews the amounts and the total.
            pricechange1(run, work.num("uprice"));
        } else {
            const CurrentItem& cur = run.current();
            // In dish order only the selected dish's line and recipe line change; the same
            // foodstuff in other dishes is untouched.
            if (cur.line_recno != 0) {
                t2.go(cur.line_recno);
                put_key(t2, new_key);
                put_num(t2, "uprice",
                        basedata::find_foodstuff(t5, new_key) ? t5.num("uprice") : 0.0);
                put_num(t2, "price", t2.num("mass") * t2.num("uprice"));
                // Noted before the line's class is filled in, because the recipe line below
                // depends on the same answer.
                const bool blank = trimmed(t2.str("ssort")).empty();
                if (blank) put_text(t2, "ssort", "5");
                if (cur.recipe_recno != 0) {
                    recipe.go(cur.recipe_recno);
                    put_key(recipe, new_key);
                    if (blank) put_text(recipe, "ssort", "5");
                }
                sheet.id3 = 14;
                // The working list is built anew from the lines, so its row is not patched by hand
                // in this branch.
                change_list_order(sheet, run.panel(), 4, run.views());
            }
        }
    }

    // Then, in every case: the layout made again when the last row was
    // filled, the panel rebuilt, the positions given back.
    core::use_order(work, "sfdbf24");
    if (run.rec1 <= work.record_count()) {
        work.go(run.rec1);
        // Stepping past the row shows whether it is the last. If so, the layout is made again,
        // which can change the record count; hence the range is tested once more below.
        work.skip(1);
        if (work.eof()) new24(sheet);
    }
    new27(run.panel_sheet(), run.panel());
    refresh_views(run);
    if (run.rec1 <= work.record_count()) work.go(run.rec1);
    Table& t25 = areas().get(sheet_alias);
    if (run.rec2 >= 1 && run.rec2 <= t25.record_count()) t25.go(run.rec2);
    // Cleared at the very end, after the rebuilds have used their own value; the picker can be
    // opened again from here on.
    sheet.id3 = 0;
}

void paste_pick(CostSheetRun& run, std::string_view kept, int inserted_at) {
    auto& g = core::g();
    Table& work = areas().get(worklist_alias);
    core::use_order(work, "sfdbf24");
    // The empty row the insert made: at the position the current row had,
    // else wherever the insert left the list.
    std::uint32_t rec = 0;
    // The position alone is not trusted: a row there that already has a foodstuff is not the
    // inserted one and must not be overwritten.
    if (inserted_at > 0 && seek_position(work, inserted_at) &&
        trimmed(work.str("foodstuffs")).empty())
        rec = work.recno();
    else if (!work.eof())
        rec = work.recno();
    std::uint32_t srec = 0;
    int h = 1;
    if (rec != 0) {
        work.go(rec);
        // Selects the empty row first, because the pick then works on the run's current item.
        if (find_half(position_of(work), 0, srec, h)) row_change(run, srec, h);
    }
    // Written after row_change, which reads tdir(5) itself. The blank old key makes apply_pick
    // skip the lines and cost rows, where it would match unrelated blank ones.
    g.tdir(5) = std::string(kept);
    g.tdir(4) = std::string(key_length, ' ');
    run.rec1 = rec;
    run.rec2 = srec;
    // From here the state matches that of a picker opened by open_picker and answered, so the
    // ordinary focus return can finish the paste.
    run.sheet().id3 = 1;
    run.focus_returned();
}

// ---- The edits

bool cell_takes(std::string_view typed, CellField field) {
    std::string_view t = xbase::trim(typed);
    // The sign is taken off before the digits are counted and charged to the width further down.
    // Empty text passes with no digits at all.
    const bool negative = !t.empty() && t.front() == '-';
    if (negative) t.remove_prefix(1);
    int whole = 0, decimals = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++(point ? decimals : whole);
        } else {
            return false;
        }
    }
    // The point and the sign use up width: a field of 8 with 2 decimals has room for 5 whole
    // digits, or 4 when negative.
    const int room =
        field.width - (field.decimals > 0 ? field.decimals + 1 : 0) - (negative ? 1 : 0);
    return whole <= room && decimals <= field.decimals;
}

CellField cell_field(std::string_view name) {
    const Table* work = areas().find(worklist_alias);
    if (!work) return {};
    const int i = work->field_index(name);
    // With no list open or no such field, a default CellField is returned.
    if (i < 0) return {};
    return {work->field(i).width, work->field(i).decimals};
}

void mass_edit(CostSheetRun& run, double new_mass) {
    CostSheet& sheet = run.sheet();
    sheet.id3 = 0;
    CurrentItem& cur = run.current();
    if (cur.no == 0) return;
    if (cur.header) {
        viewrecipe(run, cur.fss);
        return;
    }
    checked_item(run);
    Table& work = areas().get(worklist_alias);
    // Rounded before anything else, so the check and the writes work with the same mass.
    new_mass = stored_value(new_mass, 3);
    {
        // The checking pass moves several tables; their positions come back when the block ends,
        // refused or not.
        KeepRow keep(work);
        work.go(cur.work_recno);
        const double price = stored_value(work.num("uprice") * new_mass, 2);
        std::vector<Planned> planned{{work, "mass", new_mass}, {work, "price", price}};
        Table& t4c = areas().get(stock_list_table);
        KeepRow keep_stock(t4c);
        for (std::uint32_t rec = 1; rec <= t4c.record_count(); ++rec) {
            t4c.go(rec);
            if (t4c.deleted() || stored_key(t4c) != cur.key) continue;
            // The issued figure gives up run.rec3 and gains the new mass: an output of 10 with
            // rec3 at 4 and a mass of 6 becomes 12. With 20 in stock and 5 received, 13 are left.
            const double output = t4c.num("output") - run.rec3 + new_mass;
            planned.push_back({t4c, "output", output});
            planned.push_back({t4c, "outstock", t4c.num("instock") + t4c.num("input") - output});
            break;
        }
        // The quantity per person the mass gives a recipe line.
        Table& recipe = areas().get(sheet.m123);
        Table& t26 = areas().get(usage_alias);
        KeepRow keep_usage(t26);
        if (sheet.list_order != 4) {
            // The same conditions guard the writes further down; a change to one has to be made in
            // the other, or a value would be written unchecked.
            if (lines_with(sheet, cur.key).size() == 1 && t26.record_count() >= 1) {
                t26.go(1);
                if (trimmed(t26.str("menu")) != K(other_usage.data()) && t26.num("man") != 0) {
                    const double umass = 1000.0 * new_mass / t26.num("man");
                    planned.push_back({t26, "umass", umass});
                    planned.push_back({recipe, "umass", umass});
                }
            }
        } else if (cur.recipe_recno != 0 && cur.plan_recno != 0) {
            Table& plan = areas().get("sfdbf1");
            KeepRow keep_plan(plan);
            plan.go(cur.plan_recno);
            if (plan.num("man") != 0)
                planned.push_back({recipe, "umass", 1000.0 * new_mass / plan.num("man")});
        }
        // The last exit before the first write, so a refused mass leaves the tables unchanged.
        if (refused(planned)) return;
    }

    // The stock list's issued and stock figures.
    Table& t4c = areas().get(stock_list_table);
    for (std::uint32_t rec = 1; rec <= t4c.record_count(); ++rec) {
        t4c.go(rec);
        if (t4c.deleted() || stored_key(t4c) != cur.key) continue;
        // The remaining stock on the next line is taken from the output field, so this write has
        // to come first.
        put_num(t4c, "output", t4c.num("output") - run.rec3 + new_mass);
        put_num(t4c, "outstock", t4c.num("instock") + t4c.num("input") - t4c.num("output"));
        break;
    }

    work.go(cur.work_recno);
    put_num(work, "mass", new_mass);
    put_num(work, "price", work.num("uprice") * work.num("mass"));
    // Amount and mass are read back, so the sheet, the lines and the cost row receive what the
    // working list really stored.
    const double price = work.num("price");
    const double mass = work.num("mass");
    sheet.text3 = total_text(worklist_amount(work));

    Table& t25 = areas().get(sheet_alias);
    t25.go(cur.sheet_recno);
    put_num(t25, field("mass", cur.half), mass);
    put_num(t25, field("price", cur.half),
            t25.num(field("mass", cur.half)) * t25.num(field("uprice", cur.half)));
    // Kept in step with the sheet cell, as the item is not read again after an edit.
    cur.shown_mass = mass;

    Table& t2 = areas().get("sfdbf2");
    Table& recipe = areas().get(sheet.m123);
    Table& t26 = areas().get(usage_alias);
    const std::string other = K(other_usage.data());
    if (sheet.list_order != 4) {
        const auto lines = lines_with(sheet, cur.key);
        // A single line takes the whole mass, and the quantity per person follows from it: a mass
        // of 9 for 120 servings gives 1000 x 9 / 120 = 75, for the usage row and the recipe.
        if (lines.size() == 1) {
            t2.go(lines.front());
            put_num(t2, "price", price);
            put_num(t2, "mass", mass);
            if (t26.record_count() >= 1) {
                t26.go(1);
                if (trimmed(t26.str("menu")) != other) {
                    put_num(t26, "mass", mass);
                    if (t26.num("man") != 0) {
                        put_num(t26, "umass", 1000.0 * t26.num("mass") / t26.num("man"));
                        for (std::uint32_t r : recipe_lines(sheet, t26.str("menu"), cur.key)) {
                            recipe.go(r);
                            put_num(recipe, "umass", t26.num("umass"));
                        }
                    }
                }
            }
        } else if (lines.size() > 1) {
            // Several lines keep their masses, since the edit does not say which dish changed. The
            // difference goes to the other usage row right after them: 12 against lines of 6 and 3
            // leaves 3.
            const std::uint32_t after = static_cast<std::uint32_t>(lines.size()) + 1;
            if (after <= t26.record_count()) {
                t26.go(after);
                if (trimmed(t26.str("menu")) == other)
                    put_num(t26, "mass", mass - lines_mass(lines));
            }
        }
        const auto cost = own_cost_rows(sheet, cur.key);
        if (!cost.empty()) {
            Table& t22 = areas().get("sfdbf22");
            // The first cost row of the key takes the row's mass and amount as they stand.
            t22.go(cost.front());
            put_num(t22, "mass", mass);
            put_num(t22, "price", price);
        }
    } else if (cur.line_recno != 0) {
        // In dish order the whole mass belongs to the selected dish's line.
        t2.go(cur.line_recno);
        put_num(t2, "price", price);
        put_num(t2, "mass", mass);
        if (cur.recipe_recno != 0) {
            double man = 0;
            if (cur.plan_recno != 0) {
                Table& plan = areas().get("sfdbf1");
                plan.go(cur.plan_recno);
                man = plan.num("man");
            }
            // No servings is the day's choice: the recipe keeps its quantity.
            if (man != 0) {
                recipe.go(cur.recipe_recno);
                put_num(recipe, "umass", 1000.0 * mass / man);
            }
        }
    }
    // The panel is rebuilt once the tables hold the new mass, and then the item's own figures are
    // shown.
    new27(run.panel_sheet(), run.panel());
    new29(run.panel(), cur.key, mass);
    work.go(cur.work_recno);
}

void pricechange1(CostSheetRun& run, double uprice) {
    CurrentItem& cur = checked_item(run);
    Table& work = areas().get(worklist_alias);
    const std::string key = stored_key(work);
    const double u = stored_value(uprice, 2);
    // Checked over the whole key before the first write, so a refusal cannot leave some rows at
    // the old price and others at the new.
    if (price_refused(key, u, std::nullopt)) {
        work.go(cur.work_recno);
        return;
    }
    double key_total = 0;
    {
        KeepRow keep(work);
        for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
            work.go(rec);
            if (work.deleted() || stored_key(work) != key) continue;
            put_num(work, "uprice", u);
            put_num(work, "price", u * work.num("mass"));
            key_total += work.num("price");
            // The sheet row is known for the current item only; for the others 0 makes the search
            // go through the sheet.
            sheet_prices(position_of(work), rec == cur.work_recno ? cur.sheet_recno : 0, u,
                         std::nullopt);
        }
    }
    // Runs after the loop, because it sums the total box from the rows just written.
    spread_price(run, key, u, key_total);
    work.go(cur.work_recno);
}

void pricechange2(CostSheetRun& run, double amount) {
    CurrentItem& cur = checked_item(run);
    Table& work = areas().get(worklist_alias);
    const std::string key = stored_key(work);
    // Without a mass there is nothing to divide the amount by: the row's
    // amount and unit price become 0, and so does the key's unit price
    // everywhere it goes.
    const bool no_mass = work.num("mass") == 0;
    const double price = no_mass ? 0.0 : stored_value(amount, 2);
    // An amount of 1000 for a mass of 3 gives 333.33; the rounded figure becomes the key's unit
    // price.
    const double u = no_mass ? 0.0 : stored_value(price / work.num("mass"), 2);
    if (refused({{work, "price", price}}) ||
        price_refused(key, u, std::make_pair(cur.work_recno, price))) {
        work.go(cur.work_recno);
        return;
    }
    // The row keeps the typed amount, 1000 in that example, rather than 333.33 x 3 = 999.99.
    put_num(work, "price", price);
    put_num(work, "uprice", u);
    sheet_prices(cur.no, cur.sheet_recno, u, work.num("price"));
    // price_rows leaves the edited row out and returns the list to it, so its own amount is added
    // exactly once.
    const double key_total = work.num("price") + price_rows(key, u, cur.work_recno);
    spread_price(run, key, u, key_total);
    work.go(cur.work_recno);
}

// ---- The dish editor

bool viewrecipe(CostSheetRun& run, std::string_view dish) {
    // Tested before the hand-off values and the olist mark are touched, so without the editor
    // nothing changes.
    if (!core::screen_registered(core::screen::lbase11)) return false;
    const CostSheet& sheet = run.sheet();
    auto& g = core::g();
    g.tdata(7) = sheet.id2;
    g.tdir(1) = sheet.basedata;
    g.tdir(3) = run.recipe;
    if (core::olist_state("lb11") == 1) core::close_open_screen("lb11");
    core::olist_mark("lb11", 1);
    if (Table* dishes = areas().find(run.m129)) {
        // A filter left on the table could hide the dish from the seek, so it is lifted first.
        dishes->set_filter({});
        core::use_order(*dishes, "sfdbf9");
        dishes->seek(basedata::dish_key(dish));
    }
    // The title takes what follows the caption's tenth byte; a caption of ten bytes or fewer adds
    // nothing.
    const std::string tail = sheet.caption.size() > 10 ? sheet.caption.substr(10) : std::string();
    return core::open_screen(core::screen::lbase11, {K("메뉴 등록.편집--") + tail});
}

}  // namespace planning
