#pragma once

// The order period of the order allocation screen: one week, or one month of
// days that may begin before the first of the month or end after its last
// day. Its orders `ctdfood` (one row per day, foodstuff and supplier, filed
// under an order month `ym` that may differ from the month of the date) are
// built from the day cost lists `sfdbf22` when the period has none and loaded
// otherwise; the per-foodstuff lists `ctym3` (all), `ctym1` (without
// supplier) and `ctym2` (the selected supplier's) and the supplier list
// `huncstmr1` are the screen's views of them.
//
// Tables, by alias, once open_period_tables has run: "ctdfood" and "sfdbf22"
// of the order folder, "sfdbf4" and "sfdbf41" of the stock folder, the order
// file under "ctfood", "sfdbf5" and "huncstmr" of the base folder, and the
// scratch tables of tempx "ctdfood1", "ctym1" .. "ctym3", "huncstmr1",
// "sfdbf42", "sfdbf43" (exclusive). Texts are CP949; date keys "yyyymmdd".

#include <set>
#include <string>
#include <string_view>

#include "core/journal.h"
#include "core/screens.h"

namespace ordering {

// The screen values set on entry and kept for the life of the screen.
struct OrderPeriod {
    int pr2 = 0;       // 1 week, 2 month, 0 the supplier directory
    std::string pr3;   // week label, or the year-month as six digits
    std::string ymd1;  // first and last day, date keys
    std::string ymd7;
    std::string pr6;       // alternative period: first day, last day, label
    std::string term;      // year-month of a monthly period (= pr3)
    std::string id2;       // work-path code
    std::string basedata;  // base folder (stored form)
    std::string recipe;    // recipe table name
    std::string workdata;  // order folder: ctdfood, sfdbf22
    std::string comndata;  // stock folder: sfdbf4, sfdbf41
    std::string caption;
    bool common_order = false;  // a common order record exists (the posting rule)
    // Supplier codes of huncstmr1 with orders in the period: their postal-code
    // box shows "발주" while the screen is open; never stored.
    std::set<std::string> ordered_suppliers;

    bool weekly() const { return pr2 == 1; }
    bool monthly() const { return pr2 == 2; }
};

// The screen values of an opening: the caption, the kind, the label, the
// first and last day and the alternative period from the arguments; the
// work-path code and the folders from tdata(7), tdir(1) .. tdir(3) (the
// directory, kind 0, takes its base folder from ldir(1)). ymd1 starts as
// tymd(1) and is replaced by the argument. Empties dctcode4.
OrderPeriod screen_values(const core::ScreenArgs& with);

// The order and stock folders of a work path: the common order folder
// ("공통경로발주") and the common in/out folder ("공통경로입출"), fixed Korean
// names whatever the language, sought with the whole work-path code; the
// work folder when a kind has no record or a blank folder. Needs `lconfig`
// open. A name from the configuration that would leave the data tree raises
// datastore::RefusedName.
struct PeriodFolders {
    std::string order, stock;   // stored forms, ending in "\"
    bool common_order = false;  // an order record exists, blank folder or not
};
PeriodFolders period_folders(std::string_view code, std::string_view work_folder);

// Opens `lconfig` (tag lc), "huncstmr" and "cscode4" of the base folder.
void open_screen_tables(const OrderPeriod& p);
// Resolves the folders into p (workdata, comndata, common_order), builds the
// supplier list and opens the period tables. Nothing is opened in a folder
// that is refused.
void open_period_tables(OrderPeriod& p);
// huncstmr1 emptied and filled: the pseudo-row " 비 할당", then every
// `huncstmr` row whose code begins with "SCH" or "BA". Order ctn1.
void build_supplier_list();

// Loads the period: the weekly or the monthly lookup. Then both lists are
// refreshed.
void init2(OrderPeriod& p);
void winit(OrderPeriod& p);
void minit(OrderPeriod& p);
// Builds: ctym3 and ctdfood1 from the day cost lists, then the period's rows
// of ctdfood rewritten day by day, then the receipts posted and the stock
// rolled forward (ordering/posting.h). A build is recorded in the journal
// first: one cut short would leave rows of the period that the next opening
// loads as if they were the whole period, so the next login builds again.
void neww(const OrderPeriod& p);
void newm(const OrderPeriod& p);
inline constexpr std::string_view build_operation = "order-build";
// Builds again from the day cost lists as the journal recorded the build,
// opening and closing again what it needs.
void rerun_build(const core::JournalRecord& record);
void register_build_rerunner();
// Loads: ctym3 from the period's order rows; zero prices are priced and
// stored; a month first refiles its rows that now lie outside its days.
void copyw(const OrderPeriod& p);
void copym(const OrderPeriod& p);
// The unallocated list ctym1, the supplier marks and placeholders.
void refresh_unallocated(OrderPeriod& p);
// The selected supplier's list ctym2 (dctcode4; empty for a blank code).
void refresh_selected();

// The rebuild ("새로작성") and the reprice ("최근물가") of the period, after
// their confirmation.
void rebuild(OrderPeriod& p);
void reprice(OrderPeriod& p);

// The period caption: the week label, or "2003 년 05 월 ".
std::string period_caption(const OrderPeriod& p);

// A short name cut at 12 bytes (`namen`) from the name and first standard:
// the name, or "name(std1)" with both trimmed.
std::string derived_name(std::string_view foodstuffs, std::string_view std1, std::size_t width);

// The placeholder name of a supplier code the list lacks.
std::string placeholder_name(std::string_view code);

// The year-month before and after "yyyymm".
std::string previous_month(std::string_view ym);
std::string next_month(std::string_view ym);

}  // namespace ordering
