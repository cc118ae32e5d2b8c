#pragma once

// The weekly order sheet "주간양식(종,날짜)": one row per foodstuff (display
// name, second standard and unit) with the quantity of each weekday in its
// own column, the week's total, the average unit price and the amount,
// grouped and totalled per supplier as the scope boxes choose. Built into
// `sfrep11` (with `sfrep111` as the block buffer, tag sfrep111), printed on
// pages of 45 and then 54 rows, or exported to excel\order11.txt.
//
// Reads the order lines "ctdfood1", the supplier scope "huncstmr1" (its
// current row) and "huncstmr", and the foodstuff master "sfdbf5", which
// gains a row for a foodstuff it lacks. Every figure is text.

#include <string>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

// Empties and fills sfrep11 for the scope of the boxes.
void newrep11(const OrderPrint& s);

// The day texts of pdata(2, 1) .. (2, 7): the slot of each weekday from
// ymd1 to ymd7 gets "  " + month + "/" + day, both two wide and blank-filled.
void day_texts(std::string_view ymd1, std::string_view ymd7);

// What the printer reads of the screen besides the header inputs.
struct WeeklyPrint {
    HeaderInputs header;
    std::string label;  // the period label as the screen shows it
    std::string ymd1, ymd7;
};

// Prints (one job per page: "prompt" then "printer"), previews (every page
// "preview") or, in PrintMode::excel, writes excel\order11.txt without
// touching the hand-off. False when the user left a wait: the pages after
// it are not sent.
bool prnrep11(PrintMode mode, const WeeklyPrint& w, const PrintRoute& route = {});

}  // namespace orderdocs
