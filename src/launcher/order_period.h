#pragma once

// The ordering launcher's order format and period: the weekly or monthly
// format (a setting of the whole installation, kept in `lconfig`), and for
// the monthly format a year and month, the first and last order day of that
// month shown in the from and until boxes, and whether orders of the month
// exist already. What the order allocation and the price survey are handed
// is built here from the week shown and these controls.
//
// The other launchers keep the same state out of view: their day selections
// and refreshes still update it. Texts are CP949; a box holds a date as
// "2003.05.02.금" (year, month and day joined by points, a point and the
// short weekday name), or the week's days without a weekday name after a
// reset to the week.

#include <string>
#include <string_view>

#include "launcher/week_grid.h"

namespace launcher {

// The format of `Optiongroup1`.
enum class OrderFormat { weekly = 1, monthly = 2 };
// Which box a day selection fills (`Optiongroup2`).
enum class PeriodBox { from = 1, until = 2, edit = 3 };

struct OrderPeriod {
    OrderFormat format = OrderFormat::weekly;
    int year = 0;             // Spinner1, 1900 .. 9999 (0 before the first defaults)
    int month = 0;            // Spinner2, 1 .. 12
    std::string from, until;  // Text3, Text4
    PeriodBox box = PeriodBox::from;
    // The month has orders: Label3 "기존작성기간" and only "수정" offered
    // (until "수정" is clicked); otherwise "신규작성기간" with "부터" and "까지".
    bool existing = false;
    bool edit_only = false;  // only "수정" is offered now

    // "200305": the spinners' year and month.
    std::string ym() const;
    // Label3's text.
    std::string label3() const;
    // The monthly controls are shown (the container's refresh).
    bool monthly_visible() const { return format == OrderFormat::monthly; }
};

// "2003.05.02.금" for a date key "20030502"; the weekday name in the running
// language.
std::string box_date(std::string_view key);
// The date key of a box: its bytes 1 .. 4, 6 .. 7 and 9 .. 10 (blanks kept;
// `cut` cuts the blanks of each part).
std::string box_key(std::string_view box, bool cut = false);

// The start value of the format for a launcher of work path `id2`: the
// path's own "o" record of device "발주서양식" (id2 beginning with the code's
// first four bytes), else the "o@" one; monthly when its model is
// "월간양식". Needs `lconfig` open.
OrderFormat order_format_start(std::string_view id2);
// The user changed the format: every "발주서양식" record becomes "o ", and
// the first one in key order with the chosen format's name "o@". False when
// there is no record of that name (nothing is created then).
bool store_order_format(OrderFormat format);

// The month change of either spinner: the boxes from the first and last
// order day of the month in `ctdfood` (open from the launcher's common
// folder, order `ctdf`; none open: no orders), then option21.
void month_change(OrderPeriod& p);
// option21: whether the month has orders; sets existing, edit_only.
void option21(OrderPeriod& p);
// "수정" clicked: "부터" and "까지" offered again.
void edit_clicked(OrderPeriod& p);

// A day selection writes the selected date into the chosen box, unless only
// "수정" is offered or "수정" is chosen.
void write_selected_day(OrderPeriod& p, const WeekShown& week);
// The period defaults of a context refresh: with an empty box, a year below
// 1900 or no month, the spinners take the year and month of the Saturday and
// the month change runs.
void period_defaults(OrderPeriod& p, const WeekShown& week);
// Either box holding fewer than 8 characters once blanks are cut: both
// reset to the week's Sunday and Saturday (no weekday name). True when reset.
bool reset_short_boxes(OrderPeriod& p, const WeekShown& week);
void reset_to_week(OrderPeriod& p, const WeekShown& week);

// The six arguments of the order allocation (after reset_short_boxes):
// caption, format, label or year-month, first day, last day, alternative
// period.
struct AllocationArgs {
    double format = 1;
    std::string label, first, last, alternative;
};
AllocationArgs allocation_args(const OrderPeriod& p, const WeekShown& week);
// The price survey's 33-character comment (after the boxes were reset as
// the survey requires): Saturday's year and month, the week digit, the day
// before Sunday as "yyyy.mm.dd", the two box keys.
std::string survey_comment(const OrderPeriod& p, const WeekShown& week);

}  // namespace launcher
