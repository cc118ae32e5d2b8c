#pragma once

// The cost sheet's working list: the day's foodstuffs in one of four list
// orders, laid out as a two-column sheet with its total.
//
// Three scratch tables of tempx stand behind the sheet, opened exclusively:
// the foodstuff totals "sfdbf23" (one row per key, `id2` holding the key's
// display-order number), the working list "sfdbf24" (position `no`, four
// right-aligned characters, read in that order) and the two-column sheet
// "sfdbf25" (one row per grid row, left half ...1, right half ...2; a half
// whose `no` is 0 is empty). The user's display order of foodstuffs is the
// base-folder table "sfdbf5s": every key ever listed with its number,
// five right-aligned characters, so that comparing the texts orders the
// numbers. Texts are CP949 bytes.

#include <QAbstractTableModel>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "planning/costlist.h"
#include "xbase/table.h"

namespace planning {

inline constexpr std::string_view totals_alias = "sfdbf23";
inline constexpr std::string_view worklist_alias = "sfdbf24";
inline constexpr std::string_view sheet_alias = "sfdbf25";
inline constexpr std::string_view display_order_alias = "sfdbf5s";

// Grid rows the left column always has, up to this many list rows.
inline constexpr int sheet_rows = 16;
inline constexpr int max_short_list = 31;

// Opens the totals, the working list and the sheet of a host tempx folder
// (each exclusive, opened when not open, then emptied) and the display order
// of a host base folder (shared, when not open), each in its order.
void open_worklist_tables(const std::filesystem::path& tempx, const std::filesystem::path& base);

// ---- Positions

// A position as the working list stores it: four right-aligned characters.
std::string position_text(int no);
// Stands the working list on the row of that position; false (end of file)
// when there is none.
bool seek_position(xbase::Table& work, int no);
// The mark shown for a class: "1" "+", "5" "-", "m" (dish header) "m", any
// other "*".
char class_mark(std::string_view ssort);

// ---- Display order

// The key's number in the display order; a key met for the first time is
// appended with its record number, at the end of the order.
int display_number(std::string_view key);
// Moves the restored item (key b) to just before the current item (key a) in
// the display order; the other entries keep their relative order.
void new51(std::string_view key_a, std::string_view key_b);

// ---- The working list

// Rebuilds the working list in the sheet's list order: 4 from the plan and
// the lines, the others from the totals of the day cost list.
void new23(const CostSheet& sheet);
// The totals from the rows of ymd1 in "sfdbf22", in stored order. Rows of one
// key (on a combined path, one per contributing work path) merge: masses and
// amounts add up, the unit price is then amount / mass, the short name and
// class stay the first row's. Each total gets its display-order number.
void new231(const CostSheet& sheet);
// List order 4: per plan row of ymd1 a dish header (the dish name, unit
// "인분", class "m", its servings as mass), then the dish's lines in stored
// order. A dish without lines gets them built from its recipe; they show from
// the next rebuild on. The totals are left empty.
void new232(const CostSheet& sheet);
// Lists orders 1 to 3 from the totals alone: by key, by display-order number
// or as stored, the class "1" rows first. No totals give one blank row.
void new233(const CostSheet& sheet);

// Lays the working list out into "sfdbf25": the entry row added after a named
// last row (not in order 4), r rows on the left (16 up to 31 list rows, else
// half the rows plus one), the rest on the right; sets text3 to the total of
// the amounts.
void new24(CostSheet& sheet);
// The total box: the amount as a whole number right-aligned in 11
// characters ('*' throughout when it does not fit).
std::string total_text(double amount);
// The sum of the amounts of the working list's rows, summed afresh so that
// repeated edits never drift by the box's rounding; the cursor stays.
double worklist_amount(xbase::Table& work);

// ---- The grid

// One half of a sheet row as the grid shows it.
struct SheetHalf {
    int no = 0;  // 0: empty half
    char mark = ' ';
    std::string fss, mass, unit, uprice, price;  // as stored, numbers trimmed
};
struct SheetRow {
    SheetHalf left, right;
};

// The cost grid's model over "sfdbf25": 13 columns, 1 to 6 the left half
// (mark, name, mass, unit, unit price, amount), 7 an empty divider, 8 to 13
// the right half; a dish header's half is grey, every other half white.
// It holds a copy of the sheet, taken by new25.
class WorklistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Takes the sheet's rows again.
    void reload();
    const std::vector<SheetRow>& rows() const { return rows_; }
    // The working-list position a cell shows (0: empty half or the divider).
    int position_at(const QModelIndex& index) const;

private:
    std::vector<SheetRow> rows_;
};

// Binds the grid to the sheet: the model reloads "sfdbf25".
void new25(WorklistModel& model);
// The record of "sfdbf25" the grid shows as `row` (0-based, the rows the
// model takes, deleted ones skipped while hidden); 0 when there is none.
std::uint32_t sheet_record_at(int row);

}  // namespace planning
