/*
 * Turns one day's plan, dish lines, cost rows and head counts into either a food list or recipe
 * cards, and prints or shows them. `report1` drives it: the head counts fill the header cells in
 * `pdata`, `print1` divides the day's costs among the dishes, and the chosen report writes its
 * lines to a scratch table that is handed to the print runner or opened in a viewer. The functions
 * in between pass plain vectors, so the grouping and sums do not depend on the tables. The header
 * is read from `pdata` at the hand-over, so those cells must be filled before it.
 */
#include "mealreports/food_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/common_folders.h"
#include "mealreports/recipe_cards.h"
#include "mealreports/report_rules.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;
using xbase::Table;

// Counts on the fields coming at full width, 20, 10, 10 and 4 bytes, because `food_rows` later
// cuts the joined key at these places.
std::string foodstuff_key(const Table& t) {
    return t.str("foodstuffs") + t.str("std1") + t.str("std2") + t.str("unit");
}

// Padded to 20 bytes like the dish names, so it compares with them as one more dish.
std::string rest_name() { return xbase::pad_bytes(K("기타"), 20); }

// Rounds to two decimals: 1250 over 300 persons gives 4.17. With no persons the result is 0 and no
// division takes place.
double per(double v, double n) { return n != 0 ? std::round(v / n * 100) / 100 : 0; }

std::string whole(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
    return buf;
}

// A table of the work folder under its own name, opened when not open.
Table& work_table(const std::string& folder, std::string_view name, std::string_view tag) {
    // Looked up by name alone, so a table that is already open is used whatever folder it came
    // from. The order is set in both cases, as another user may have left a different one.
    Table* t = areas().find(name);
    if (!t) t = &areas().use(platform::host_path(folder), name, name, xbase::OpenMode::shared, tag);
    core::use_order(*t, tag);
    return *t;
}

// A scratch table of tempx, the one open under its name when there is one
// (the cost sheet holds the same scratch tables), emptied.
Table& scratch(std::string_view name) {
    Table* t = areas().find(name);
    if (!t) {
        const fs::path tempx = platform::host_path("tempx\\");
        std::error_code ec;
        if (!fs::exists(tempx / (std::string(name) + ".dbf"), ec)) {
            fs::create_directories(tempx);
            datastore::make_catalogue_template(tempx, name);
        }
        // Opened exclusively because `zap`, which empties it below, needs the table to itself.
        t = &areas().use(tempx, name, name, xbase::OpenMode::exclusive);
    }
    t->zap();
    return *t;
}

void copy_rows(Table& from, const fs::path& dbf) {
    const auto& fields = from.fields();
    // Fields are copied as text by position, so one routine serves the food list and the recipe
    // cards alike.
    write_job_rows(from, dbf, [&](Table& out, std::uint32_t, std::uint32_t) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            out.replace(static_cast<int>(i), from.str(static_cast<int>(i)));
    });
}

// The header: Title with the layout, the mode and the institution; Line1 to
// Line3 from pdata rows 1 to 3, the working numbers left out.
printrunner::JobHeader header(std::string_view report, std::string_view mode) {
    auto& g = core::g();
    printrunner::JobHeader h;
    h.report = std::string(report);
    h.mode = std::string(mode);
    h.title = {g.ldata(1)};
    for (int row = 1; row <= 3; ++row) {
        auto& line = h.line(row);
        for (std::size_t c = 1; c <= 10; ++c) {
            const core::Value& v = g.pdata(static_cast<std::size_t>(row), c);
            // The cells left out are (1,9), (2,10) and (3,10). They are sent as empty strings so
            // that the fields after them keep their place.
            const bool working = (row == 1 && c == 9) || (row > 1 && c == 10);
            line.push_back(working ? std::string() : core::text_of(v));
        }
    }
    return h;
}

bool hand_over(const printrunner::JobHeader& h, Table& rows, const PrintRoute& route) {
    return hand_over_print(h, [&](const fs::path& dbf) { copy_rows(rows, dbf); }, route);
}

}  // namespace

// Formats a number right-aligned with thousands commas: 1234.5 at width 12 and 2 decimals gives
// four blanks and "1,234.50". Zero gives blanks, and a result wider than the field is returned
// uncut.
std::string picture(double value, int width, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // Tested after rounding, so 0.4 without decimals is blank too and no "-0" can appear.
    if (rounded == 0) return std::string(static_cast<std::size_t>(width), ' ');
    char buf[64];
    // The sign is left off here and put back after the grouping, which would otherwise count it as
    // a digit.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(rounded));
    std::string digits(buf);
    const auto dot = digits.find('.');
    std::string whole_part = digits.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : digits.substr(dot);
    std::string grouped;
    for (std::size_t i = 0; i < whole_part.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in "1234567"
        // before the 2 and before the 5.
        if (i > 0 && (whole_part.size() - i) % 3 == 0) grouped += ',';
        grouped += whole_part[i];
    }
    std::string out = (rounded < 0 ? "-" : "") + grouped + fraction;
    if (out.size() < static_cast<std::size_t>(width))
        out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

// Reads the day's head counts, whose `std1` holds a slot digit, a role byte and then the label.
// Roles '@' and '#' add to the persons fed and '!' subtracts: 500 and 40 with 15 taken off make
// 525. The text lists these counts and ends with that sum.
PersonsFed new4a(Table& counts, std::string_view day) {
    PersonsFed f;
    std::string text;
    for (std::uint32_t rec : core::rows_of_date(counts, "sfdbf4a", day)) {
        counts.go(rec);
        const std::string std1 = xbase::pad_bytes(counts.str("std1"), 10);
        const char digit = std1[0];
        // Rows count when `ssort` is "9" and the digit is 0 to 8, which gives the nine slots the
        // header has room for.
        if (digit == ' ' || counts.str("ssort") != "9" || digit < '0' || digit > '8') continue;
        const std::size_t slot = static_cast<std::size_t>(digit - '0');
        const std::string label(xbase::rtrim(std1.substr(2)));
        const double count = counts.num("stock");
        f.labels[slot] = label;
        f.counts[slot] = count;
        const char role = std1[1];
        // Another role byte still fills its slot, but stays out of the text and the sum.
        if (role == '@' || role == '#' || role == '!') {
            text += " " + label + ":" + whole(count);
            f.fed += role == '!' ? -count : count;
        }
    }
    f.text = std::string(xbase::ltrim(text)) + K(" 계:") + whole(f.fed);
    return f;
}

// Divides each cost row of the day among the dishes that use its foodstuff and books what is left
// under the rest name. With a cost of 10 at 5000 and dish lines of 6 at 3000 and 3 at 1500, the
// rest is 1 at 500.
std::vector<DishAmount> print1(Table& costs, Table& lines, std::string_view day) {
    std::vector<DishAmount> out;
    auto row_of = [&](const std::string& key, const std::string& fss,
                      double uprice) -> DishAmount& {
        for (DishAmount& a : out)
            if (a.key == key && a.fss == fss) return a;
        out.push_back({key, fss, 0, uprice, 0});
        // The reference points into the vector and holds just until the next row is added, so
        // callers use it at once.
        return out.back();
    };
    // Collected once before the loop, as the same lines are gone through again for each cost row.
    const std::vector<std::uint32_t> day_lines = core::rows_of_date(lines, "sfdbf2", day);
    for (std::uint32_t rec : core::rows_of_date(costs, "sfdbf22", day)) {
        costs.go(rec);
        const std::string key = foodstuff_key(costs);
        double mass = costs.num("mass"), price = costs.num("price");
        const double uprice = costs.num("uprice");
        for (std::uint32_t line : day_lines) {
            lines.go(line);
            if (foodstuff_key(lines) != key) continue;
            DishAmount& a = row_of(key, xbase::pad_bytes(lines.str("menu"), 20), uprice);
            a.mass += lines.num("mass");
            a.price += lines.num("price");
            mass -= lines.num("mass");
            price -= lines.num("price");
        }
        // What the dishes do not account for; less than nothing when the
        // cost list holds less than its dishes.
        if (std::fabs(mass) > 1e-9 || std::fabs(price) > 1e-9) {
            DishAmount& a = row_of(key, rest_name(), uprice);
            a.mass = mass;
            a.price = price;
        }
    }
    // Stable, so the rows of one foodstuff keep the order they were added in.
    std::stable_sort(out.begin(), out.end(),
                     [](const DishAmount& a, const DishAmount& b) { return a.key < b.key; });
    return out;
}

std::vector<DayDish> day_dishes(Table& plans, std::string_view day) {
    std::vector<DayDish> out;
    for (std::uint32_t rec : core::rows_of_date(plans, "sfdbf1", day)) {
        plans.go(rec);
        out.push_back({xbase::pad_bytes(plans.str("menu"), 20), plans.num("man")});
    }
    return out;
}

// Lays the amounts out for printing: per dish a head row with its servings, the foodstuffs, a
// subtotal and an empty row, then the rest and the grand total. For 300 servings with items at
// 3000 and 1500, the subtotal is 4500 and 15 per person.
std::vector<FoodRow> food_rows(const std::vector<DayDish>& dishes,
                               const std::vector<DishAmount>& amounts, double fed) {
    std::vector<FoodRow> out;
    double total = 0;
    auto block = [&](const std::string& name, double persons) {
        FoodRow head;
        head.fss = name;
        head.std2 = picture(persons, 10, 0);
        head.unit = K("인분");
        out.push_back(head);
        double sum = 0;
        for (const DishAmount& a : amounts) {
            if (a.fss != name) continue;
            // Padded so that the cuts below cannot start beyond the end of a short key, which
            // would throw.
            const std::string key = xbase::pad_bytes(a.key, 44);
            FoodRow item;
            item.foodstuffs = key.substr(0, 20);
            item.std1 = key.substr(20, 10);
            item.std2 = key.substr(30, 10);
            item.unit = key.substr(40, 4);
            item.mass = a.mass;
            item.price = a.price;
            // In a foodstuff row this column holds the amount per person; in the subtotal and
            // total rows it holds the cost per person.
            item.uprice = per(a.mass, persons);
            sum += a.price;
            out.push_back(item);
        }
        FoodRow sub;
        sub.fss = K(" --소계--");
        sub.price = sum;
        sub.uprice = per(sum, persons);
        out.push_back(sub);
        total += sum;
    };
    for (const DayDish& d : dishes) {
        block(d.name, d.servings);
        out.emplace_back();
    }
    const std::string rest = rest_name();
    // The rest block appears just when some cost was left over. It belongs to no single dish, so
    // it is divided by the persons fed.
    if (std::any_of(amounts.begin(), amounts.end(),
                    [&](const DishAmount& a) { return a.fss == rest; }))
        block(rest, fed);
    out.emplace_back();
    FoodRow sum;
    sum.fss = K(" --합계--");
    sum.price = total;
    sum.uprice = per(total, fed);
    out.push_back(sum);
    return out;
}

// Makes "20030508" into "2003.05.08." followed by the weekday text. A text under eight characters
// comes back unchanged, and a date `week_of` does not know uses weekday 0.
std::string day_heading(std::string_view day) {
    if (day.size() < 8) return std::string(day);
    const std::string d(day);
    int weekday = 0;
    if (const auto w = core::week_of(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)),
                                     std::stoi(d.substr(6, 2))))
        weekday = w->digits.size() >= 2 ? w->digits[1] - '0' : 0;
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) + "." +
           core::ymdc().lymdc3(weekday);
}

void report1(std::string_view kind, std::string_view code, const PrintRoute& route) {
    // Declared first so that "rep1" is marked closed on each way out, including the early returns
    // and an exception from the checks and table opens below.
    struct Closing {
        ~Closing() {
            try {
                core::olist_mark("rep1", 0);
            } catch (const std::exception&) {
                // olist itself cannot be written: the next start repairs it.
            }
        }
    } closing;
    auto& g = core::g();
    const std::string day(xbase::trim(g.ymda));
    core::check_day_key(day);
    const std::string work = g.tdir(2);
    const std::string id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);

    Table& plans = work_table(work, "sfdbf1", "sfdbf1");
    Table& lines = work_table(work, "sfdbf2", "sfdbf2");
    Table& costs = work_table(work, "sfdbf22", "sfdbf22");
    Table& counts = work_table(work, "sfdbf4a", "sfdbf4a");
    if (!areas().used("lconfig"))
        areas().use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared,
                    "lc");

    // `pdata` is shared with other reports and the header sends these three rows, so leftovers
    // would be printed if they were not cleared.
    for (std::size_t c = 1; c <= 10; ++c) {
        g.pdata(1, c) = std::string();
        g.pdata(2, c) = std::string();
        g.pdata(3, c) = 0.0;
    }
    const PersonsFed fed = new4a(counts, day);
    // Slot n goes to column n + 1, with its label in row 2 above its count in row 3. Empty slots
    // print as blanks, because `picture` blanks a zero.
    for (std::size_t n = 0; n < 9; ++n) {
        g.pdata(2, n + 1) = fed.labels[n];
        g.pdata(3, n + 1) = picture(fed.counts[n], 7, 0);
    }
    g.pdata(1, 5) = fed.text;
    g.pdata(1, 3) = day_heading(day);
    // For the food list this picks preview or prompt; for the recipe cards it opens the lines in a
    // viewer instead of handing them to the runner.
    const bool first_byte_1 = !code.empty() && code[0] == '1';

    const std::vector<DishAmount> amounts = print1(costs, lines, day);
    const std::vector<DayDish> dishes = day_dishes(plans, day);

    if (kind.starts_with(K("식품List"))) {
        g.pdata(1, 1) = K("식품List");
        Table& rows = scratch("sfdbf241");
        for (const FoodRow& r : food_rows(dishes, amounts, fed.fed)) {
            rows.append_blank();
            rows.replace("foodstuffs", r.foodstuffs);
            rows.replace("std1", r.std1);
            rows.replace("std2", r.std2);
            rows.replace("unit", r.unit);
            rows.replace("fss", r.fss);
            rows.replace("mass", r.mass);
            rows.replace("uprice", r.uprice);
            rows.replace("price", r.price);
            // Each figure is stored a second time as ready text, so zeros show as blanks. `cpm` is
            // the price per unit of mass, 500.00 for 3000 over 6, and stays empty for a zero mass,
            // which could not be divided by.
            rows.replace("cmass", picture(r.mass, 14, 3));
            rows.replace("cuprice", picture(r.uprice, 12, 2));
            rows.replace("cprice", picture(r.price, 15, 0));
            rows.replace("cpm", r.mass != 0 ? picture(r.price / r.mass, 12, 2) : std::string());
        }
        rows.flush();
        g.pdata(1, 10) = place_text(id2);
        hand_over(header("sfrep12", first_byte_1 ? "preview" : "prompt"), rows, route);
        // Both scratch tables are left empty, since another screen may be holding the same ones.
        scratch("sfdbf23");
        rows.zap();
        return;
    }
    // Another kind ends here: the header cells are filled, but nothing is printed.
    if (!kind.starts_with(K("조리카드"))) return;

    // The dish table of the path's base folder; a folder or name from the
    // configuration that would leave the data tree is refused here.
    const datastore::PathFolders folders = datastore::path_folders(id2);
    g.tdir(1) = folders.basedata;
    g.tdir(3) = folders.recipe;
    const std::string dish_table = folders.recipe + "9";
    if (!areas().used(dish_table))
        areas().use(folders.base_host, dish_table, dish_table, xbase::OpenMode::shared, "sfdbf9");
    Table& recipes = areas().get(dish_table);
    core::use_order(recipes, "sfdbf9");

    Table& print = scratch("print");
    g.pdata(1, 1) = K("식단 조리 카드");
    std::string names;
    for (const DayDish& d : dishes)
        names += (names.empty() ? "" : " ") + std::string(xbase::trim(d.name));
    g.pdata(1, 4) = names;
    std::string last;
    const auto cards = card_lines(
        dishes, amounts,
        [&](std::string_view dish) {
            // The name is padded to 20 bytes to match the full key. A dish that is not in the
            // table gets an empty recipe and still has its card.
            return recipes.seek(xbase::pad_bytes(dish, 20)) ? recipes.str("cook") : std::string();
        },
        &last);
    for (const CardLine& l : cards) {
        print.append_blank();
        print.replace("id", std::string(1, l.id));
        print.replace("print", l.text);
    }
    print.flush();
    // `card_lines` fills `last` through the pointer, so this can be set just after the call and
    // must be set before the header is built.
    g.pdata(1, 6) = last;
    g.pdata(1, 10) = place_text(id2);
    scratch("sfdbf23");
    if (first_byte_1) {
        // The table was opened exclusively, so it is closed before the viewer is given the same
        // file by its path.
        areas().close("print");
        core::open_screen(core::screen::lbrowse, {std::string("tempx\\print.dbf")});
        return;
    }
    hand_over(header("sfrep13", "preview"), print, route);
    areas().close("print");
}

}  // namespace mealreports
