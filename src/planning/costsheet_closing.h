#pragma once

// The writes of the cost sheet's closing, apart from the sheet: decided
// first (the day cost list, the total, the folders it goes to), recorded in
// the journal (core/journal.h), then made, so that a closing cut short is
// made again from its record at the next login. Every write gives the same
// tables when it runs twice: the day's rows of this work path are rewritten
// in place, the meal counts copied over this path's rows of the date, the
// meal use posted over the path's own rows and the stock rolled from the
// day's figures.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"
#include "planning/costlist.h"

namespace planning {

inline constexpr std::string_view closing_operation = "costsheet-close";

struct ClosingPlan {
    std::string day;   // the sheet's date
    std::string code;  // its work-path code
    std::string basedata, workdata, caption;
    std::string ledger;  // the stock folder (stored form)
    std::string mode;    // tymd(2) as the closing found it
    std::vector<CostRow> rows;
    std::optional<double> total;  // the total box, stored /1000 into the "총액" count
    // The common folders written (stored forms; "" none) and the order copy's date.
    std::string dayrep, order, order_day, upper;
};

core::JournalRecord closing_record(const ClosingPlan& plan);
// Raises std::runtime_error on a record that is not a closing's.
ClosingPlan closing_plan_of(const core::JournalRecord& record);

// The writes in order, on the open tables the sheet holds ("sfdbf22" and
// "sfdbf4a" of the work folder, the ledger and master of the stock folder,
// "sfdbf42" and "sfdbf43" of tempx); each common folder written is added to
// `written`.
void apply_closing(const ClosingPlan& plan, std::vector<std::string>& written);

// A closing again from its record: the tables opened, the writes made, the
// tables closed.
void rerun_closing(const core::JournalRecord& record);
void register_closing_rerunner();

}  // namespace planning
