/*
 * Prints a card for each dish in a range of names, one preview job per dish. print_dish_cards
 * takes record numbers from dish_range, lets dish_card_rows turn the dish and its ingredient lines
 * into rows of text, puts these into the emptied print table and hands a copy to the print runner.
 * The running totals are global cells, pdata(4, 1) to pdata(4, 10), which newcal adds to, so a
 * card has to be finished before the next is begun. Deleted dishes still get a card, while deleted
 * ingredient lines are left out.
 */
#include "basedata/dish_cards.h"

#include <variant>

#include "basedata/foodstuff.h"
#include "basedata/lbase21.h"
#include "core/globals.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace basedata {

namespace {

using xbase::DeletedShown;
using xbase::KeepPlace;
using xbase::Table;

constexpr std::string_view dish_tag = "sfdbf9";
constexpr std::string_view line_tag = "sfdbf3";
// The sum of the four key parts, 20 + 10 + 10 + 4. The column positions on the card are built from
// this and the number width.
constexpr std::size_t key_width = 44;
constexpr std::size_t number_width = 13;
const std::string rule_row(92, '-');

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Switches the order only if another one is active; the tag names are compared without regard to
// case.
void ensure_order(Table& t, std::string_view tag) {
    if (!xbase::ascii_iequals(t.order(), tag)) t.set_order(tag);
}

// Looks a field up once, so that loops can use its index. A missing field throws here, before a
// negative index can reach a read.
int required_field(const Table& t, std::string_view name) {
    const int i = t.field_index(name);
    if (i < 0)
        throw xbase::Error(xbase::errc::field_not_found,
                           "Variable '" + std::string(name) + "' is not found.");
    return i;
}

// A running total cell; one that holds no number counts as 0.
double total(std::size_t col) {
    const core::Value& cell = core::g().pdata(4, col);
    const double* d = std::get_if<double>(&cell);
    return d ? *d : 0.0;
}
void set_total(std::size_t col, double v) { core::g().pdata(4, col) = v; }

}  // namespace

// ---- The range

std::vector<std::uint32_t> dish_range(Table& dishes, std::string& from, std::string& to) {
    // The bounds are compared as dish keys, not as typed. If they are reversed they are swapped in
    // the caller's own strings, so the caller sees them in order afterwards.
    if (dish_key(from) > dish_key(to)) std::swap(from, to);
    const std::string first = dish_key(from);
    const std::string last = dish_key(to);
    DeletedShown shown;  // the range takes deleted dishes too
    KeepPlace keep(dishes);
    ensure_order(dishes, dish_tag);
    const int menu = required_field(dishes, "menu");
    std::vector<std::uint32_t> out;
    dishes.seek_near(first);
    // The upper bound is included. If no dish lies in the range, the list is empty.
    for (; !dishes.eof() && dishes.str(menu) <= last; dishes.skip()) out.push_back(dishes.recno());
    return out;
}

// ---- The rows of one card

CardContext card_context(Table& foodstuffs) {
    CardContext c{TotalContext{foodstuffs, display_nutrients(), KgRule::dish_editor}, {}, {}};
    // Without the lconfig table the names and units stay empty, and the headings on the card come
    // out as "()".
    if (!areas().used("lconfig")) return c;
    for (const Nutrient& n : nutrient_list()) {
        // Main nutrients numbered 1 to 9 go into slots 0 to 8; others are passed over, which also
        // keeps the index inside the arrays.
        if (!n.main || n.number < 1 || n.number > 9) continue;
        const auto k = static_cast<std::size_t>(n.number - 1);
        c.names[k] = n.label;
        c.units[k] = n.unit;
    }
    return c;
}

std::string card_number(double v) { return print_number(v); }

// Splits the text at its line ends and then cuts long lines to the width. "a", CR LF, CR LF, "b"
// gives "a", an empty line and "b". A line end at the very end of the text adds no further empty
// line.
std::vector<std::string> cooking_lines(std::string_view cook, std::size_t width) {
    std::vector<std::string> out;
    if (width == 0) return out;
    std::size_t at = 0;
    while (at < cook.size()) {
        std::size_t end = cook.find_first_of("\r\n", at);
        const bool last = end == std::string_view::npos;
        if (last) end = cook.size();
        std::string_view line = cook.substr(at, end - at);
        if (line.empty()) out.emplace_back();
        while (!line.empty()) {
            std::size_t n = xbase::safe_cut_length(line, width);
            if (n == 0) n = 1;  // a width too small for one character: never stall
            out.emplace_back(line.substr(0, n));
            line.remove_prefix(n);
        }
        if (last) break;
        // CR LF, LF and a lone CR each end one line.
        at = end + (cook[end] == '\r' && end + 1 < cook.size() && cook[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

std::vector<CardRow> dish_card_rows(Recipe& r, const CardContext& ctx) {
    // The totals are global and still hold the previous card's figures, so they must be cleared
    // before the first newcal.
    for (std::size_t col = 1; col <= 10; ++col) set_total(col, 0.0);
    std::vector<CardRow> rows;
    rows.push_back({'m', ""});

    const int d_menu = required_field(r.dishes, "menu");
    const int d_cook = required_field(r.dishes, "cook");
    const std::string dish = r.dishes.str(d_menu);
    const std::string cook = r.dishes.str(d_cook);

    // A filter left on the ingredient lines would hide some of them from the card and its totals.
    r.lines.set_filter({});
    {
        DeletedShown shown;
        KeepPlace keep(r.lines);
        ensure_order(r.lines, line_tag);
        const int l_menu = required_field(r.lines, "menu");
        const int l_umass = required_field(r.lines, "umass");
        const int l_key[] = {required_field(r.lines, "foodstuffs"), required_field(r.lines, "std1"),
                             required_field(r.lines, "std2"), required_field(r.lines, "unit")};
        const std::size_t key_part[] = {20, 10, 10, 4};
        // The order groups a dish's lines together, so the walk stops at the first other name. A
        // dish without lines still gets its card, with totals of 0.
        for (bool hit = r.lines.seek(dish); hit && !r.lines.eof() && r.lines.str(l_menu) == dish;
             r.lines.skip()) {
            // Deleted lines are visible to this walk, so this test is what keeps them off the card
            // and out of the totals.
            if (r.lines.deleted()) continue;
            const double before = total(1);
            newcal(r.lines, ctx.total);
            // newcal adds to the running total, so the line's own energy is the difference: 120.0
            // before and 155.5 after gives 35.5.
            const double energy = total(1) - before;
            set_total(10, total(10) + energy);
            std::string text;
            text.reserve(key_width + 2 * number_width);
            for (std::size_t i = 0; i < 4; ++i)
                text += xbase::pad_bytes(r.lines.str(l_key[i]), key_part[i]);
            text += card_number(r.lines.num(l_umass));
            text += card_number(energy);
            rows.push_back({'c', std::move(text)});
        }
    }

    rows.push_back({'m', ""});
    rows.push_back({'m', rule_row});
    rows.push_back(
        {'c', std::string(key_width + number_width, ' ') + card_number(total(10)) + "Kcal"});
    rows.push_back({'m', ""});
    std::string names;
    std::string totals;
    // Slot i belongs to total column i + 1, so this prints columns 2 to 9. Column 1, the energy,
    // is left out because its sum stands above.
    for (std::size_t i = 1; i < 9; ++i) {
        names += xbase::pad_bytes(ctx.names[i] + "(" + ctx.units[i] + ")", number_width);
        totals += card_number(total(i + 1));
    }
    rows.push_back({'n', std::move(names)});
    rows.push_back({'m', rule_row});
    rows.push_back({'n', std::move(totals)});
    rows.push_back({'m', ""});
    rows.push_back({'m', rule_row});
    rows.push_back({'m', ""});
    rows.push_back({'m', xbase::K("조리법:")});
    for (std::string& line : cooking_lines(cook)) rows.push_back({'m', std::move(line)});
    return rows;
}

// Appends without clearing, so the caller has to empty the table first.
void write_card_rows(Table& print, const std::vector<CardRow>& rows) {
    const int id = required_field(print, "id");
    const int text = required_field(print, "print");
    for (const CardRow& row : rows) {
        print.append_blank();
        // id is a single character without a closing zero, so its length is given explicitly.
        print.replace(id, std::string_view(&row.id, 1));
        print.replace(text, row.text);
    }
}

// ---- The jobs

std::size_t print_dish_cards(std::string_view recipe, std::string& from, std::string& to,
                             printrunner::WaitObserver& observer,
                             const std::filesystem::path& runner_folder) {
    Recipe r = recipe_tables(recipe);
    Table& foodstuffs = areas().get("sfdbf5");
    const CardContext ctx = card_context(foodstuffs);
    const std::string institution(xbase::trim(core::g().ldata(1)));

    const auto tempx = xbase::find_nocase(platform::program_folder(), "tempx");
    // Emptying the table with zap needs exclusive use.
    auto print = Table::open(xbase::find_nocase(tempx, "print.dbf"), xbase::OpenMode::exclusive);

    KeepPlace keep(r.dishes);
    const int menu = required_field(r.dishes, "menu");
    std::size_t jobs = 0;
    DeletedShown shown;
    // The range is worked out once, before the first job, so the loop runs over a fixed list of
    // records.
    for (std::uint32_t rec : dish_range(r.dishes, from, to)) {
        r.dishes.go(rec);
        const std::vector<CardRow> rows = dish_card_rows(r, ctx);
        // Removes the rows of the previous card, which would otherwise be printed again with this
        // one.
        print->zap();
        write_card_rows(*print, rows);
        print->flush();

        printrunner::JobHeader header;
        header.report = std::string(dish_card_report);
        header.mode = "preview";
        // The name is read from the current dish record, so building the rows must leave the
        // dishes table where it stands.
        header.title = {institution, r.dishes.str(menu)};
        const bool handed = printrunner::hand_over(
            header, [&](const std::filesystem::path& dbf) { print->copy_to(dbf); },
            platform::program_folder(), observer, runner_folder);
        // The first job that is not handed over ends the run, and the count returned covers the
        // jobs before it.
        if (!handed) break;
        ++jobs;
    }
    return jobs;
}

}  // namespace basedata
