/*
 * Turns a day's dishes and their ingredient amounts into the flat list of tagged rows that make up
 * the recipe cards. card_lines walks the dishes in the order given and, for each, emits the
 * spacer, the heading, the ingredient rows built by the local helper and the cooking text. Amounts
 * filed under "기타" follow as one extra card. One line buffer passes through all helper calls, so
 * its final content can go to last_line.
 */
#include "mealreports/recipe_cards.h"

#include <cstdio>

#include "basedata/dish_cards.h"
#include "xbase/codepage.h"

namespace mealreports {

namespace {

using xbase::K;

std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Pads to two characters, so 3 gives " 3" and 12 gives "12"; a number of three digits widens the
// heading.
std::string number2(std::size_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2zu", n);
    return buf;
}

// The ingredient lines of one dish (or of "기타"): `start` opens the first
// line, `more` every further one.
void ingredients(std::vector<CardLine>& out, std::string& line,
                 const std::vector<DishAmount>& amounts, std::string_view dish,
                 const std::string& start, const std::string& more) {
    // The caller passes `more` as blanks of the same length as `start`. The size test after the
    // loop therefore drops a line that holds only its opening, and a dish without amounts gets no
    // row.
    line = start;
    for (const DishAmount& a : amounts) {
        if (a.fss != dish) continue;
        // The padding guarantees 44 bytes, so a short key still yields a name (bytes 0 to 19) and
        // a unit (bytes 40 to 43).
        const std::string key = xbase::pad_bytes(a.key, 44);
        const std::string unit(xbase::trim(key.substr(40, 4)));
        line += " " + std::string(xbase::trim(key.substr(0, 20))) + two_decimals(a.mass) +
                (xbase::ascii_iequals(unit, "KG") ? std::string() : unit);
        // Tested after appending, so an ingredient is never split and a line may run past the
        // limit: at 60 bytes one more still joins it.
        if (line.size() > ingredient_break) {
            out.push_back({'c', line});
            line = more;
        }
    }
    if (line.size() > start.size()) out.push_back({'c', line});
}

}  // namespace

std::vector<CardLine> card_lines(const std::vector<DayDish>& dishes,
                                 const std::vector<DishAmount>& amounts,
                                 const std::function<std::string(std::string_view)>& cook,
                                 std::string* last_line) {
    std::vector<CardLine> out;
    std::string line;
    const std::string ingredients_start = K("(재료): ");
    const std::string cooking_start = K("(조리법): ");
    std::size_t number = 0;
    for (const DayDish& d : dishes) {
        ++number;
        out.push_back({'a', {}});
        out.push_back({'b', number2(number) + ". " + std::string(xbase::rtrim(d.name))});
        ingredients(out, line, amounts, xbase::pad_bytes(d.name, 20), ingredients_start,
                    std::string(ingredients_start.size(), ' '));
        bool first = true, blank_before = false;
        for (const std::string& text : basedata::cooking_lines(cook(d.name))) {
            const bool blank = xbase::trim(text).empty();
            // Runs of blank lines shrink to one.
            if (blank && blank_before) continue;
            out.push_back(
                {'d', (first ? cooking_start : std::string(cooking_start.size(), ' ')) + text});
            first = false;
            blank_before = blank;
        }
    }
    const std::string rest = xbase::pad_bytes(K("기타"), 20);
    bool has_rest = false;
    for (const DishAmount& a : amounts) has_rest = has_rest || a.fss == rest;
    if (!dishes.empty() && has_rest) {
        out.push_back({'b', number2(number + 1) + K(". 별미 재료 추가")});
        const std::string start = K("(재료):");
        ingredients(out, line, amounts, rest, start, std::string(start.size(), ' '));
    }
    if (last_line) *last_line = line;
    return out;
}

}  // namespace mealreports
