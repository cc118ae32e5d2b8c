#pragma once

// The stock ledger: day by day, what each item of a kitchen carried into the
// day, received, used and had corrected, and per item the stock at the last
// day booked. Two ledgers share one layout: foodstuffs (`sfdbf4` with its
// master `sfdbf41`) and supplies (`sfdbf4b` with its master `sfdbf4b1`),
// both in the ledger folder. Whichever kind is in use is open under the
// aliases "sfdbf4" (ledger) and "sfdbf41" (master); the work tables of
// tempx under their own names, exclusively.
//
// Every operation visits each row of a date once and never depends on the
// order of rows within a date: the food ledger's tag is the date alone, the
// supplies ledger's the date and the item, and both give the same figures.
// A ledger shared by several work paths is one stock: nothing here selects
// rows by `id2`. Texts are CP949 bytes; dates are eight-digit keys.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace planning {

inline constexpr std::string_view ledger_alias = "sfdbf4";
inline constexpr std::string_view master_alias = "sfdbf41";
inline constexpr std::string_view staging_table = "sfdbf42";     // rows being copied
inline constexpr std::string_view summary_table = "sfdbf43";     // one row per item of the day
inline constexpr std::string_view running_table = "sfdbf44";     // adjustments, then balances
inline constexpr std::string_view stock_list_table = "sfdbf4c";  // the day's stock list
inline constexpr std::string_view movements_table = "sfdbf4c1";  // one item's movements

// The menu code of the stock window's supplies mode.
inline constexpr std::string_view supplies_menu = "menu3200";

// ---- Rows

// What a ledger row is, by its `smemo`, and the only figures that count for it.
enum class RowKind {
    meal_use,    // "급식": output
    carried,     // "이월": stock
    adjustment,  // "조정": input and output
    receipt,     // anything else (a supplier's code): input
};
RowKind row_kind(std::string_view smemo);
// The `smemo` of a kind (CP949, unpadded); a receipt has none of its own.
std::string kind_text(RowKind kind);
// Writes the zeros of its kind into the current row of a ledger-layout
// table (only figures that are not 0 already are written) and gives the kind.
RowKind normalise(xbase::Table& t);

// ---- Masters

// Class of a master row made by an operation that meets an item without one:
// "7" in the supplies mode, "5" in every other.
char new_master_class(std::string_view menua);
// Stands on the master row of the 44-byte key (in the order `sfdbf41`),
// appending one with the key, the class and print mark "p" when there is none.
// True when it was appended.
bool ensure_master(xbase::Table& master, std::string_view key, char cls);

// ---- Folders and tables

enum class StockKind { food, supplies };

// The ledger folder of a work path (stored form): its common in/out folder
// when one is configured, else the work folder given. Needs `lconfig` open;
// a configured name that would leave the data tree raises
// datastore::RefusedName rather than silently using another ledger.
std::string ledger_folder(std::string_view code, std::string_view work_folder);
// The upper in/out folder of a work path, when one is configured.
std::optional<std::string> upper_ledger_folder(std::string_view code);
// Opens the ledger and master of that kind from a stored folder, shared,
// under "sfdbf4" (order `sfdbf4`) and "sfdbf41" (order `sfdbf41`).
void open_ledger(std::string_view stored_folder, StockKind kind);
// Opens the five work tables of a host tempx folder exclusively, each in its
// order (`sfdbf42` in entry order).
void open_work_tables(const std::filesystem::path& tempx);

// ---- The stock window's operations

// What the operations read of the window: the date shown, its work-path code
// and its menu code.
struct StockWindow {
    std::string ymd1;
    std::string id2;
    std::string menua;
};

// Carry-forward into the date shown, then its day summary appended to the
// stock list (which the caller empties first).
void new42(const StockWindow& w);

// The figures of the adjustment window for one item.
struct ItemFigures {
    std::string title;  // name(std1.std2.unit), each part trimmed
    double input = 0;
    double output = 0;
    double carried = 0;
    double closing = 0;  // input - output + carried
};
// Loads the date's adjustments into `sfdbf44`, puts the stock list on its
// first row and gives that row's movements.
ItemFigures init2(const StockWindow& w);
// Fills `sfdbf4c1` for the current stock-list row and gives its figures.
ItemFigures new4c(const StockWindow& w);
// Rolls the stock forward from the date shown with the adjustments held in
// `sfdbf44`: the date's adjustment rows rewritten, every later date's
// carried rows, and the whole master. Afterwards `sfdbf44` holds balances.
void new41(const StockWindow& w);

// A figure as the adjustment window shows it: right-aligned, 3 decimals.
std::string figure_text(double value, int width);

// ---- The parts the variants share

// Stock carry-forward into date: nothing when the date has rows; else the
// carried rows of the next booked date (through the staging table, appended
// with `code`), or without a later date every master row of non-zero stock
// (blank code). Empties the staging table first.
void carry_forward(xbase::Table& ledger, xbase::Table& master, xbase::Table& staging,
                   std::string_view date, std::string_view code);
// Normalises every row of date and sums them per item into the emptied
// summary (rows with a blank name add to nothing). True when it has a row.
// With keep_class each summary row takes the `ssort` of its item's first row.
bool sum_day(xbase::Table& ledger, xbase::Table& summary, std::string_view date,
             bool keep_class = false);
// Appends one stock-list row per summary row in item order, each with the
// master's class and mark (the master row made when missing), and leaves the
// list at its first row.
void fill_stock_list(xbase::Table& summary, xbase::Table& master, xbase::Table& list, char cls);

// Where a roll-forward stops.
enum class RollStop {
    through_end,        // every later date, then the master
    after_first_later,  // the first later date's carried rows only, no master
                        // (with no later date, the master as through_end)
    before_later,       // nothing beyond the date itself: no row is written
};

struct RollOptions {
    // The running table: one row per item of the date rolled from, with its
    // carried `stock` and the day's `input` and `output`; it ends holding
    // the balances at the roll's end date. Found by the item key in its order.
    xbase::Table* running = nullptr;
    std::string date;  // the date rolled from
    // The code written into the later dates' carried rows it rewrites; those
    // rows keep theirs when not given. Appended carried rows have none.
    std::optional<std::string> carried_code{};
    RollStop stop = RollStop::through_end;
    char master_class = '5';  // class of the master rows it adds
    // The master rows it adds take instead the `ssort` of the running row or
    // ledger row that first brought the item (blank for a blank class).
    bool class_from_rows = false;
    // Emptied at the end when given (the window's staging table).
    xbase::Table* staging = nullptr;
    // Whether the later dates' rows are normalised. Without it only carried
    // rows are written: every other row keeps its fields, and its `input`
    // and `output` count whatever its kind.
    bool normalise = true;
};
// The roll-forward from the running table through the later dates of the
// ledger into the master. Gives the roll's end date: the last date reached,
// the date itself when there is no later one.
std::string roll_forward(xbase::Table& ledger, xbase::Table& master, const RollOptions& options);

}  // namespace planning
