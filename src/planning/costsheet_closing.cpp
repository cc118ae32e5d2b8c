/*
 * Turns a cost sheet's closing into a journal record and back, and makes the closing's writes from
 * the plan. closing_record flattens a plan into text fields; rerun_closing restores it through
 * closing_plan_of, opens the tables and hands it to apply_closing. That one writes the work folder
 * and its ledger first, then the common folders, and last the upper folder's ledger. The open
 * aliases in the global work areas are the shared state, so each swap of folders under an alias
 * has to be undone before returning.
 */
#include "planning/costsheet_closing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/day_key.h"
#include "core/globals.h"
#include "planning/ledger.h"
#include "planning/mealcount_copy.h"
#include "planning/mealuse.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// A common folder's day cost list while the closing publishes into it.
constexpr std::string_view common_costs_alias = "csfdbf22";

// Folder and name are joined without a separator, so the stored folder must end in one. The error
// code overload makes a path that cannot be examined count as absent instead of throwing.
bool table_exists(std::string_view stored_folder, std::string_view name) {
    std::error_code ec;
    return fs::exists(platform::host_path(std::string(stored_folder) + std::string(name) + ".dbf"),
                      ec);
}

// Closes the alias and opens the table of a stored folder under it when
// the folder has it.
void reopen_when_present(std::string_view stored_folder, std::string_view name,
                         std::string_view alias, std::string_view tag) {
    // Tested before the close: when the folder lacks the table, whatever the alias has open stays
    // open.
    if (!table_exists(stored_folder, name)) return;
    areas().close(alias);
    areas().use(platform::host_path(stored_folder), name, alias, xbase::OpenMode::shared, tag);
}

// Exact in both directions: the record gives back the very doubles.
std::string number(double v) {
    // Seventeen significant digits are enough to restore a double; 0.1 is written as
    // 0.10000000000000001.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
double number_of(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// The fields are not escaped, so a tab inside one would give row_of a seventh part and the row
// would be refused.
constexpr char kSep = '\t';

// The order of the six fields is the record's format; row_of reads them back by position.
std::string row_text(const CostRow& r) {
    return r.key + kSep + r.fss + kSep + number(r.mass) + kSep + number(r.uprice) + kSep +
           number(r.price) + kSep + r.ssort;
}

CostRow row_of(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The piece after the last tab is kept even when empty, so a row with an empty ssort still has
    // six parts.
    for (;;) {
        const std::size_t at = text.find(kSep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    if (parts.size() != 6) throw std::runtime_error("a closing's cost row is not whole");
    CostRow r;
    r.key = parts[0];
    r.fss = parts[1];
    r.mass = number_of(parts[2]);
    r.uprice = number_of(parts[3]);
    r.price = number_of(parts[4]);
    r.ssort = parts[5];
    return r;
}

// Only the first matching row of the day is written, as the total divided by 1000: 125000 becomes
// 125.
void store_total(double total, std::string_view day) {
    Table* counts = areas().find("sfdbf4a");
    if (counts == nullptr) return;
    for (std::uint32_t rec : core::rows_of_date(*counts, "sfdbf4a", day)) {
        counts->go(rec);
        if (xbase::trim(counts->str("foodstuffs")) == K("총액") && counts->str("ssort") == "B") {
            counts->replace("stock", total / 1000.0);
            return;
        }
    }
}

// Both aliases are closed outright, because reopen_when_present would leave the upper folder's
// tables under them if the plan's ledger had none.
void restore_ledger(const ClosingPlan& p) {
    areas().close(ledger_alias);
    areas().close(master_alias);
    reopen_when_present(p.ledger, "sfdbf4", ledger_alias, "sfdbf4");
    reopen_when_present(p.ledger, "sfdbf41", master_alias, "sfdbf41");
}

}  // namespace

core::JournalRecord closing_record(const ClosingPlan& p) {
    core::JournalRecord r;
    r.operation = std::string(closing_operation);
    r.path = p.code;
    r.day = p.day;
    r.add("basedata", p.basedata);
    r.add("workdata", p.workdata);
    r.add("caption", p.caption);
    r.add("ledger", p.ledger);
    r.add("mode", p.mode);
    // Left out when unset, so that no total stays distinct from a total of 0.
    if (p.total) r.add("total", number(*p.total));
    r.add("dayrep", p.dayrep);
    r.add("order", p.order);
    r.add("orderday", p.order_day);
    r.add("upper", p.upper);
    for (const CostRow& row : p.rows) r.add("row", row_text(row));
    return r;
}

ClosingPlan closing_plan_of(const core::JournalRecord& r) {
    if (r.operation != closing_operation) throw std::runtime_error("not a closing's record");
    core::check_day_key(r.day);
    ClosingPlan p;
    p.day = r.day;
    p.code = r.path;
    p.basedata = r.get("basedata");
    p.workdata = r.get("workdata");
    p.caption = r.get("caption");
    p.ledger = r.get("ledger");
    p.mode = r.get("mode");
    // The field's presence decides, not its value: a recorded 0 comes back as a total.
    if (!r.all("total").empty()) p.total = number_of(r.get("total"));
    p.dayrep = r.get("dayrep");
    p.order = r.get("order");
    p.order_day = r.get("orderday");
    p.upper = r.get("upper");
    for (const std::string& row : r.all("row")) p.rows.push_back(row_of(row));
    return p;
}

void apply_closing(const ClosingPlan& p, std::vector<std::string>& written) {
    rewrite_cost_rows(areas().get("sfdbf22"), p.day, p.code, p.rows);
    // Goes before the publishing, since save4a is handed this same table and the folder's copy
    // should carry the total.
    if (p.total) store_total(*p.total, p.day);
    const MealUseSheet sheet{p.day, p.code, p.basedata, p.workdata, p.caption};
    const RollMode mode = roll_mode(p.mode);
    new41(sheet, mode);

    auto publish = [&](const std::string& folder, const std::string& date) {
        if (Table* counts = areas().find("sfdbf4a")) {
            // save4a gets no folder argument, so the hand-off value has to be set before the call.
            core::g().tdir(4) = folder;
            save4a(*counts, p.day, p.code);
        }
        // The folder's cost rows under their own alias: the work folder's
        // stay open under `sfdbf22` meanwhile.
        areas().close(common_costs_alias);
        Table& common = areas().use(platform::host_path(folder), "sfdbf22", common_costs_alias,
                                    xbase::OpenMode::shared, "sfdbf22");
        xbase::closed_after(common_costs_alias,
                            [&] { rewrite_cost_rows(common, date, p.code, p.rows); });
        // Added after both writes, so a folder whose publishing throws is not reported.
        written.push_back(folder);
    };
    if (!p.dayrep.empty()) publish(p.dayrep, p.day);
    if (!p.order.empty()) publish(p.order, p.order_day.empty() ? p.day : p.order_day);

    if (p.upper.empty()) return;
    // new41 is given no folder; the tables under these two aliases decide which ledger it posts
    // to.
    areas().close(ledger_alias);
    areas().close(master_alias);
    try {
        open_ledger(p.upper, StockKind::food);
        new41(sheet, mode);
    } catch (...) {
        // The plan's ledger goes back under the aliases before the exception travels on.
        restore_ledger(p);
        throw;
    }
    written.push_back(p.upper);
    restore_ledger(p);
}

void rerun_closing(const core::JournalRecord& record) {
    // Parsed before any alias is closed, so a bad record leaves the open tables alone.
    const ClosingPlan p = closing_plan_of(record);
    const std::vector<std::string_view> aliases = {
        "sfdbf22",    common_costs_alias, "sfdbf4a",    ledger_alias,
        master_alias, staging_table,      summary_table};
    // The re-run holds only what it opened itself.
    const xbase::ClosedOnExit close{aliases};
    // An alias left open could stand on another folder's table.
    for (auto a : aliases) areas().close(a);
    const fs::path work = platform::host_path(p.workdata);
    areas().use(work, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");
    reopen_when_present(p.workdata, "sfdbf4a", "sfdbf4a", "sfdbf4a");
    restore_ledger(p);
    const fs::path tempx = platform::host_path("tempx\\");
    areas().use(tempx, staging_table, staging_table, xbase::OpenMode::exclusive);
    areas().use(tempx, summary_table, summary_table, xbase::OpenMode::exclusive, summary_table);
    std::vector<std::string> written;
    apply_closing(p, written);
}

void register_closing_rerunner() {
    // The same constant is written by closing_record and checked by closing_plan_of, so records
    // reach this function.
    core::register_rerunner(closing_operation, {"costsheet-close", "the cost sheet's closing",
                                                K("경비계산 마감"), rerun_closing});
}

}  // namespace planning
