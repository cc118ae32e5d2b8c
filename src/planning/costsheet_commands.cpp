/*
 * Prepares each command of the cost sheet: it puts the sheet's day, folders and path into the
 * global hand-off values, then opens a screen or, for a day move, leaves the values for the
 * caller. Screen commands test that the screen is registered before touching those values, and set
 * id3 and the olist mark before opening it. The day moves build on each other: the new day gives
 * the week digits, and these give the weekday in the caption. The price update asks first, then
 * rewrites the stored rows and lays the list out again.
 */
#include "planning/costsheet_commands.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "basedata/foodstuff.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "planning/costlist.h"
#include "planning/row_keys.h"
#include "planning/worklist.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// The calendar test matters because the conversion to sys_days would quietly turn 20240230 into 1
// March.
std::chrono::sys_days day_of(std::string_view key) {
    core::check_day_key(key);
    const std::chrono::year_month_day ymd = ymd_of_key(key);
    if (!ymd.ok())
        throw xbase::Error(xbase::errc::invalid_argument, "not a date: '" + std::string(key) + "'");
    return std::chrono::sys_days{ymd};
}

// 1 Sunday .. 7 Saturday.
int weekday_digit(std::chrono::sys_days d) {
    // The library counts Sunday as 0, hence the added 1.
    return static_cast<int>(std::chrono::weekday{d}.c_encoding()) + 1;
}

// The week-of-month digit of a day: the weekday of the first of its month
// and its day of the month, INT((first + day - 2) / 7 + 1).
int week_of_month(std::chrono::sys_days d) {
    // June 2024 begins on a Saturday, digit 7: the 1st gives (7 + 1 - 2) / 7 + 1 = 1, and Sunday
    // the 2nd gives 7 / 7 + 1 = 2.
    const std::chrono::year_month_day ymd{d};
    const std::chrono::sys_days first{ymd.year() / ymd.month() / std::chrono::day{1}};
    const int dom = static_cast<int>(static_cast<unsigned>(ymd.day()));
    return (weekday_digit(first) + dom - 2) / 7 + 1;
}

// The second digit must be a weekday from 1 to 7; the first may be any digit.
bool two_digits(std::string_view s) {
    return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '1' && s[1] <= '7';
}

// The caption from byte n (1-based) on; empty when it is shorter.
std::string tail_from(std::string_view caption, std::size_t byte) {
    // The length is tested first because substr throws when its start lies past the end.
    return caption.size() >= byte ? std::string(caption.substr(byte - 1)) : std::string();
}

// A screen's registration before it is opened: an open one closed first.
void register_screen_open(std::string_view code) {
    // The mark is set after the close, so the code ends up open whatever the closing did to it.
    if (core::olist_state(code) == 1) core::close_open_screen(code);
    core::olist_mark(code, 1);
}

// The day's context as the daily log and the stock window take it.
void hand_over_context(const CostSheetRun& run) {
    auto& g = core::g();
    const CostSheet& s = run.sheet();
    g.tymd(1) = s.ymd1;
    g.tymd(8) = run.ymd8;
    g.tdata(7) = s.id2;
    g.tdir(1) = s.basedata;
    g.tdir(2) = s.workdata;
    g.tdir(3) = run.recipe;
    g.tdir(4) = run.comndata;
}

// Every row given takes the master's unit price of its key, 0 without one,
// and the amount from its stored mass.
void reprice(Table& t, Table& t5) {
    // The lookup also moves t5 to the row found, which is why its uprice can be read right after.
    const std::string key = basedata::key_of(t);
    const double uprice = basedata::find_foodstuff(t5, key) ? t5.num("uprice") : 0.0;
    core::put_num(t, "uprice", stored_value(uprice, 2));
    // Uses the unit price as just stored in the row, so the amount agrees with the price shown:
    // mass 2.5 at 1200 gives 3000.
    core::put_num(t, "price", stored_value(t.num("mass") * t.num("uprice"), 2));
}

}  // namespace

// ---- The day moves

std::string moved_day(std::string_view day, int direction) {
    // Any direction not below zero moves forward. Calendar days carry over month ends, so 20240301
    // moved back gives 20240229.
    return day_key_of(day_of(day) + std::chrono::days{direction < 0 ? -1 : 1});
}

std::string moved_week_digits(std::string_view ymd8, std::string_view new_day, int direction) {
    const std::chrono::sys_days to = day_of(new_day);
    std::string out(2, ' ');
    // For Wednesday 5 June 2024 the week's Saturday is the 8th, in week 2, and the weekday digit
    // is 4, so the result is "24".
    if (!two_digits(ymd8)) {
        // No usable digits to go on from: those of the new day's week.
        const std::chrono::sys_days saturday = to + std::chrono::days{7 - weekday_digit(to)};
        out[0] = static_cast<char>('0' + week_of_month(saturday));
        out[1] = static_cast<char>('0' + weekday_digit(to));
        return out;
    }
    // Within 1 to 7 after the test above; the two branches for the week's edges keep the plain
    // step below in that range too.
    const int weekday = ymd8[1] - '0';
    if (direction < 0 && weekday == 1) {
        // The day before a Sunday is itself the Saturday, so no offset is needed: back to 1 June
        // 2024 gives "17".
        out[0] = static_cast<char>('0' + week_of_month(to));
        out[1] = '7';
    } else if (direction > 0 && weekday == 7) {
        // The new week's digit is that of its Saturday, as the week-date
        // object numbers weeks.
        out[0] = static_cast<char>('0' + week_of_month(to + std::chrono::days{6}));
        out[1] = '1';
    } else {
        // Inside a week the digit is kept even when the move crosses into another month.
        out[0] = ymd8[0];
        out[1] = static_cast<char>('0' + weekday + (direction < 0 ? -1 : 1));
    }
    return out;
}

std::string moved_caption(std::string_view caption, std::string_view new_day, int weekday_digit) {
    core::check_day_key(new_day);
    const std::string date = std::string(new_day.substr(4, 2)) + " / " +
                             std::string(new_day.substr(6, 2)) + " (" +
                             core::ymdc().lymdc3(weekday_digit) + ")";
    // The date text begins with the two month digits before the last " / ".
    const std::size_t slash = caption.rfind(" / ");
    // The last separator is used, so an earlier " / " in the caption survives. In "abc 06 / 05
    // (x)" it stands at 6, and the four bytes before the month are kept. With fewer than two bytes
    // before it there is no month to replace.
    if (slash == std::string_view::npos || slash < 2) return std::string(caption) + "   " + date;
    return std::string(caption.substr(0, slash - 2)) + date;
}

void hand_over_day_move(const CostSheetRun& run, int direction) {
    auto& g = core::g();
    const CostSheet& s = run.sheet();
    const std::string day = moved_day(s.ymd1, direction);
    // Worked out from the sheet's old digits and the new day together; the second digit then picks
    // the caption's weekday name, so tymd(8) and tymd(3) agree.
    const std::string digits = moved_week_digits(run.ymd8, day, direction);
    g.tymd(1) = day;
    g.tymd(8) = digits;
    g.tymd(2) = std::string(direction < 0 ? "beforedate" : "nextdate");
    g.tymd(3) = moved_caption(s.caption, day, digits[1] - '0');
    g.tymd(4) = run.menua;
    g.tdata(7) = s.id2;
    g.tdir(1) = s.basedata;
    g.tdir(2) = s.workdata;
    g.tdir(3) = run.recipe;
}

// ---- Prints, the daily log and the stock window

bool open_card(CostSheetRun& run, Card card) {
    // Tested before the hand-off, so a refused card leaves the global values as they were.
    if (run.combined() || !core::screen_registered(core::screen::report1)) return false;
    auto& g = core::g();
    CostSheet& s = run.sheet();
    g.tdir(2) = s.workdata;
    g.tdata(7) = s.id2;
    g.ymda = s.ymd1;
    const bool items = card == Card::items;
    s.id3 = items ? 11 : 12;
    register_screen_open("rep1");
    core::open_screen(core::screen::report1, {items ? K("식품List") : K("조리카드"),
                                              std::string(items ? "1menu12" : "2menu12")});
    // The card does its whole work as it opens: it is released at once.
    if (core::is_screen_open("rep1")) core::close_open_screen("rep1");
    return true;
}

void store_day_total(const CostSheetRun& run) {
    Table* counts = areas().find("sfdbf4a");
    if (counts == nullptr) return;
    // The search stops at the first match; a total of 1250000 is stored as 1250.
    for (std::uint32_t rec : core::rows_of_date(*counts, "sfdbf4a", run.sheet().ymd1)) {
        counts->go(rec);
        if (xbase::trim(counts->str("foodstuffs")) == K("총액") && counts->str("ssort") == "B") {
            counts->replace("stock", run.total_amount() / 1000.0);
            return;
        }
    }
}

bool open_daily_log(CostSheetRun& run) {
    const bool combined = run.combined();
    const std::string_view screen = combined ? core::screen::report33 : core::screen::report3;
    if (!core::screen_registered(screen)) return false;
    hand_over_context(run);
    CostSheet& s = run.sheet();
    s.id3 = 31;
    const std::string title = K("급식일지") + tail_from(s.caption, 9);
    // Stored before the log is opened, so the log can find the current total. A combined sheet is
    // read-only and skips it.
    if (!combined) store_day_total(run);
    register_screen_open(combined ? "re33" : "rep3");
    core::open_screen(screen, {title, std::string("menu1200")});
    return true;
}

bool open_stock_window(CostSheetRun& run) {
    if (!core::screen_registered(core::screen::menu31)) return false;
    hand_over_context(run);
    CostSheet& s = run.sheet();
    const std::string title = K("식품입출") + tail_from(s.caption, 9);
    s.id3 = 41;
    // The posting comes before the window, which should open on stock that includes the day's meal
    // use. When it reports false, nothing is registered or opened.
    if (!run.focus_lost()) return false;
    register_screen_open("me31");
    core::open_screen(core::screen::menu31, {title, run.menua});
    return true;
}

// ---- Latest prices

bool latest_prices(CostSheetRun& run) {
    if (run.combined()) return false;
    const auto answer = platform::message_box(std::string(latest_prices_question), "morva95",
                                              platform::Buttons::ok_cancel,
                                              platform::Icon::question, platform::Answer::cancel);
    if (answer != platform::Answer::ok) return false;
    CostSheet& s = run.sheet();
    Table& t5 = areas().get("sfdbf5");
    // The day's lines and its cost rows get the same treatment; a table that is not open is passed
    // over. Rows are chosen by date alone, without a test on the path.
    for (std::string_view alias : {"sfdbf2", "sfdbf22"}) {
        Table* t = areas().find(alias);
        if (t == nullptr) continue;
        for (std::uint32_t rec : core::rows_of_date(*t, alias, s.ymd1)) {
            t->go(rec);
            reprice(*t, t5);
        }
    }
    Table& work = areas().get(worklist_alias);
    // The working list has no date to select by, so its records are walked by number and deleted
    // ones left out.
    for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
        work.go(rec);
        if (!work.deleted()) reprice(work, t5);
    }
    // Must follow the repricing, since the layout and its total come from the amounts just
    // written.
    new24(s);
    if (run.views().grid != nullptr) new25(*run.views().grid);
    return true;
}

// ---- The chart and the copy from another day

std::string chart_captions(const NutritionPanel& panel) {
    std::string out;
    // An empty caption still adds its ";", so the nine places keep their order.
    for (int i = 0; i < 9; ++i) out += std::string(xbase::trim(panel.captions[i])) + ";";
    return out;
}

bool open_chart(CostSheetRun& run) {
    if (!core::screen_registered(core::screen::graph)) return false;
    // The chart is opened without a table name, so the panel has to be the current table first.
    areas().select(panel_table);
    core::g().tdir(5) = chart_captions(run.panel());
    core::open_screen(core::screen::graph);
    return true;
}

bool open_copy_chooser(CostSheetRun& run) {
    if (run.combined() || !core::screen_registered(core::screen::llist)) return false;
    auto& g = core::g();
    CostSheet& s = run.sheet();
    g.tdata(7) = s.id2;
    g.tdata(1) = 1.0;
    g.tdata(2) = std::string();
    g.tdata(3) = K("날짜선택--경비계산 자료복사--") + tail_from(s.caption, 10);
    g.ymda = s.ymd1;
    // The eight-digit key is cut by position: 20240605 gives 2024, 06 and 05.
    g.ymd(1) = s.ymd1.substr(0, 4);
    g.ymd(2) = s.ymd1.substr(4, 2);
    g.ymd(3) = s.ymd1.substr(6, 2);
    s.id3 = 2;
    core::open_screen(core::screen::llist);
    return true;
}

}  // namespace planning
