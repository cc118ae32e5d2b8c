#pragma once

// The texts every print of the meal-service reports heads its sheet with,
// each report with its own number (2 the weekly plans, 3 the daily logs,
// 5 the weekly menu sheet):
// - the report title and the four approval boxes, from the `lconfig`
//   records "보고서명<n>" and "결재항목<n>" of the work path (the last one
//   whose id2 begins with the path's first four bytes), else the general
//   "l@" record, else the report's default title and the default boxes;
// - the place text: the names of the work path's levels below the
//   institution, from the work-path tree (device "작업경로");
// - the week text and the day headers of a week.
// All read the open `lconfig`; texts are CP949 bytes, dates eight-digit keys.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mealreports {

struct ReportHeading {
    std::string title;
    std::array<std::string, 4> boxes;  // six bytes each as stored
};

// `sfddate51` of report `number` for the work-path code. The title keeps its
// leading blanks and loses its trailing ones.
ReportHeading sfddate51(int number, std::string_view code, std::string_view default_title);

// The place text of a work-path code: the dining hall, serving line and
// meal-time names down to the code's last level, joined by "."; empty when
// the institution's name ldata(1) begins with it.
std::string place_text(std::string_view code);

// "2003년05월2주": the Saturday's year and month, the week-of-month digit
// (byte 1 of ymd8).
std::string week_text(std::string_view saturday, std::string_view ymd8);

// "05/04(일)": month/day and the weekday letter of weekday k (1 Sunday to
// 7 Saturday), Korean in either language.
std::string day_header(std::string_view date, int weekday);

// The lines of a spreadsheet export, each ended with CR LF.
std::string cr_lf(const std::vector<std::string>& lines);

}  // namespace mealreports
