/*
 * Turns a year, month and day into the date keys of its week plus two label digits, and copies
 * them into the shared globals. The working date arrives as text from an installed reader, or from
 * the start day when there is none; it is parsed, checked against the calendar and handed to the
 * week arithmetic. Reader and mover are process-wide and can be replaced at run time, so the date
 * is asked for afresh at each use. A date the calendar refuses ends the path before the globals
 * are written.
 */
#include "core/lymdc.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"

namespace core {

namespace {

using namespace std::chrono;

// 1 Sunday .. 7 Saturday.
int weekday_digit(const sys_days& day) { return static_cast<int>(weekday(day).c_encoding()) + 1; }

std::optional<year_month_day> make_date(int y, int m, int d) {
    // Checked as signed numbers before the casts to unsigned, so the -1 that number_of gives for
    // bad text is refused here as a month or day. ok() below then catches days a month lacks, such
    // as 30 February.
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

int key_of(const year_month_day& ymd) {
    return date_key(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                    static_cast<int>(unsigned(ymd.day())));
}

// Digits only, blanks around them allowed; -1 otherwise.
int number_of(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // At most four digits, which also keeps the sum far from overflow; "05" gives 5.
    if (s.empty() || s.size() > 4) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Held in a function so that it is built on first use, whatever the order of static
// initialisation.
std::function<std::string()>& source() {
    static std::function<std::string()> reader;
    return reader;
}

void store_week(Array1<Value, 8>& out, const Week& w) {
    for (std::size_t i = 0; i < 7; ++i) out(i + 1) = static_cast<double>(w.keys[i]);
    out(8) = w.digits;
}

}  // namespace

int date_key(int year, int month, int day) { return year * 10000 + month * 100 + day; }

std::optional<Week> week_of(int y, int m, int d) {
    const auto date = make_date(y, m, d);
    if (!date) return std::nullopt;
    const sys_days at{*date};
    const int wd = weekday_digit(at);
    // For Wednesday 7 May 2003 wd is 4, so the week starts three days back, on 4 May. Day
    // arithmetic on sys_days crosses month and year ends by itself.
    const sys_days sunday = at - days{wd - 1};
    Week w;
    for (int i = 0; i < 7; ++i) w.keys[static_cast<std::size_t>(i)] = key_of(sunday + days{i});
    // The week belongs to the month of its Saturday: its ordinal among that
    // month's Saturdays.
    const year_month_day saturday{sunday + days{6}};
    // For Saturday 10 May 2003 the month starts on a Thursday, so first is 5 and (5 + 10 - 2) / 7
    // + 1 gives 2. 30 April 2003 falls in the week of Saturday 3 May and so gets digit 1.
    const int first = weekday_digit(sys_days{saturday.year() / saturday.month() / 1});
    const int sat_day = static_cast<int>(unsigned(saturday.day()));
    const int week_digit = (first + sat_day - 2) / 7 + 1;
    w.digits = std::string(1, static_cast<char>('0' + week_digit)) +
               std::string(1, static_cast<char>('0' + wd));
    return w;
}

std::optional<Ymd> parse_working_date(std::string_view text) {
    const auto p1 = text.find('.');
    if (p1 == std::string_view::npos) return std::nullopt;
    const auto p2 = text.find('.', p1 + 1);
    if (p2 == std::string_view::npos) return std::nullopt;
    const Ymd v{number_of(text.substr(0, p1)), number_of(text.substr(p1 + 1, p2 - p1 - 1)),
                number_of(text.substr(p2 + 1))};
    if (v.year < 1 || !make_date(v.year, v.month, v.day)) return std::nullopt;
    return v;
}

std::string format_working_date(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", year, month, day);
    return buf;
}

std::string start_day() {
    // The clock is read on the first call and the text kept, so passing midnight does not change
    // it.
    static const std::string day = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return format_working_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    }();
    return day;
}

std::string working_date() { return source() ? source()() : start_day(); }

void set_working_date_source(std::function<std::string()> reader) { source() = std::move(reader); }

namespace {
std::function<bool(int, int, int)>& mover() {
    static std::function<bool(int, int, int)> move;
    return move;
}
}  // namespace

bool move_working_date(int year, int month, int day) {
    // Without a mover the && stops first; calling an empty std::function would throw.
    return mover() && mover()(year, month, day);
}

void set_working_date_mover(std::function<bool(int, int, int)> move) { mover() = std::move(move); }

bool lymdc::lymdc1() {
    const auto date = parse_working_date(working_date());
    if (!date) return false;
    const auto w = week_of(date->year, date->month, date->day);
    if (!w) return false;
    store_week(g().lymd, *w);
    return true;
}

bool lymdc::lymdc2() {
    const auto& ymd = g().ymd;
    const auto w = week_of(number_of(ymd(1)), number_of(ymd(2)), number_of(ymd(3)));
    if (!w) return false;
    store_week(g().tymd, *w);
    return true;
}

std::string lymdc::lymdc3(int n) const {
    static constexpr const char* english[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* local[] = {"일", "월", "화", "수", "목", "금", "토"};
    // Also guards the two name arrays, which are indexed with n - 1.
    if (n < 1 || n > 7) return "  ";
    const auto i = static_cast<std::size_t>(n - 1);
    return changedefine("common", "weekday" + std::to_string(n), english[i], xbase::K(local[i]),
                        g().clanguage);
}

lymdc& ymdc() {
    static lymdc instance;
    return instance;
}

}  // namespace core
