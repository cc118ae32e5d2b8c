#pragma once

// The dish-foodstuff lines `sfdbf2` (one per ingredient line of every planned
// dish, with the day's quantity, unit price and amount) and the day cost list
// `sfdbf22` (one row per foodstuff key) of the cost sheet's day. The rows of
// a date are listed in stored order (both tags are the date alone), and that
// order means something: it is reused, never renumbered.
//
// Plain functions on the cost sheet's open tables: "sfdbf1" (day plan),
// "sfdbf2", "sfdbf22" (the work folder's, or a common folder's under the same
// alias), the recipe line table under the sheet's alias, "sfdbf5" (foodstuff
// master), "sfdbf41" (stock master of the stock folder), and the scratch
// tables "sfdbf23" (foodstuff totals, exclusive) and "sfdbf24" (working list).
// Masses are stored with three decimals and amounts with two, rounded half
// away from zero; each amount is computed from the mass as stored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace planning {

// What the operations read of the cost sheet.
struct CostSheet {
    std::string ymd1;             // the sheet's date
    std::string id2;              // its work-path code
    std::string m123 = "sfdbf3";  // alias of the recipe line table
    int list_order = 4;           // 1 to 4; 4 builds the day cost list from the lines
    int id3 = 0;                  // focus-return code; 10 + the order while the order control holds
    std::string text3{};          // the total box: the working list's amount, 11 characters
    std::string basedata{};       // stored forms of the base and work folders
    std::string workdata{};
    std::string caption{};        // screen word (8 bytes), "--", the context
    // A combined path ("@" in the fifth byte) only reads what its members published.
    bool combined() const { return id2.size() >= 5 && id2[4] == '@'; }
};

// The line slots of the sheet's date that new21 writes into: the stored
// lines in order, reused one after the other; when they run out, new ones
// are appended.
struct LineSlots {
    std::vector<std::uint32_t> rows;
    std::size_t next = 0;
    // The lines of date from the current row of the line table on.
    static LineSlots from_current(xbase::Table& lines, std::string_view date);
};

// Rebuilds the lines of ymd1 from the day plan: the date's lines reused in
// stored order, new ones appended, the surplus deleted.
void new2(const CostSheet& sheet);
// The lines of one planned dish, the current row of "sfdbf1", into the next
// slots, one per recipe line in stored order.
void new21(const CostSheet& sheet, LineSlots& slots);
// Sets the class of the current row of the table open under that alias from
// the stock master: a missing key gets a master row (class "5", print mark
// "p"), a blank master class becomes "5".
void newssort(std::string_view alias);

// One row of the day cost list as it is written.
struct CostRow {
    std::string key;  // 44 bytes
    std::string fss;
    double mass = 0;
    double uprice = 0;
    double price = 0;
    std::string ssort;
};
// Sums the lines of ymd1 per key (the first line of a key gives its class),
// prices them from the master (short names defaulted and stored back), fills
// "sfdbf23", and rewrites this work path's rows of date in "sfdbf22": in key
// order under list orders 1 and 4, in order of first use under 2 and 3.
void new22(const CostSheet& sheet, std::string_view date);
// Writes the working list "sfdbf24" (in position order, rows without a short
// name left out) into this work path's rows of date in "sfdbf22".
void save22(const CostSheet& sheet, std::string_view date);
// The rows new22 writes (without filling "sfdbf23"), and those save22 writes.
std::vector<CostRow> line_cost_rows(const CostSheet& sheet);
std::vector<CostRow> working_cost_rows();

// The rewrite rule of a table shared by work paths: the rows of date of
// other paths (first four bytes of `id2`) are passed over, this path's reused
// in stored order (keeping their `id2`), and those with no meal-time digit
// taken over with the whole code, new ones appended with the whole code; after the last one written this path's remaining rows of the date
// and those with no meal-time digit are deleted. Rows left wholly blank by
// an append that was cut short go too, so that running it again mends them.
void rewrite_cost_rows(xbase::Table& t22, std::string_view date, std::string_view code,
                       const std::vector<CostRow>& rows);

// A value as a numeric field of that many decimals stores it (half away from
// zero).
double stored_value(double value, int decimals);

}  // namespace planning
