#pragma once

// The market price survey sheet "시장물가조사서": one row per ordered
// foodstuff with the prices found at two markets and the previous unit
// price, typed into the screen's grid and stored back into the order file
// `ctfood` (market1, market2, lastuprice) and, as the lower surveyed price,
// into the master's `uprice`. Built into `sfrep16`, printed through the
// page table `sfrep161` on pages of 48 and then 53 rows, or exported to
// excel\order61.txt.
//
// Reads the order lines of order_lines.h, the order file "ctfood" (tag
// ctf), the master "sfdbf5" and `lconfig` for the market names. A price of
// 0 means "not surveyed": it never becomes a unit price.

#include <cstddef>
#include <string>
#include <utility>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

inline constexpr std::size_t survey_sheet = 6;

// The lower of two surveyed prices, leaving out a 0; 0 when neither was
// surveyed.
double surveyed_price(double market1, double market2);

// Stores every row of sfrep16 into the order file and the master; the rows
// stay. Called before each rebuild and, with `empty`, when the screen
// closes (sfrep16 is emptied afterwards).
void store_survey(bool empty = false);

// Stores the rows shown, then empties and fills sfrep16 for the scope of
// the boxes.
void newrep61(const OrderPrint& s);

// The rebuild command of the sheet: asks whether the previous prices are to
// be taken from the surveyed ones; on OK sets `lastuprice` of every row and
// of its order-file row and rebuilds. Whether it was done.
bool rebuild_previous_prices(const OrderPrint& s);

// The two market names of the survey-place record the configuration screen
// keeps ("l@" under the running language's device name, else the Korean
// one), else of the "z@" record; both empty without a record.
std::pair<std::string, std::string> market_names();

struct SurveyPrint {
    HeaderInputs header;
    std::string start_box, end_box;  // the period boxes as shown
};

// Prints (one job per page), previews or, in PrintMode::excel, writes
// excel\order61.txt without touching the hand-off. A sheet of at most 48
// rows is filled with blank rows to 48; the last of several pages is not
// filled. False when the user left a wait.
bool prnrep61(PrintMode mode, const SurveyPrint& w, const PrintRoute& route = {});

}  // namespace orderdocs
