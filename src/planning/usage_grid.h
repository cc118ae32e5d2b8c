#pragma once

// The usage grid of the cost sheet: for the current foodstuff, one usage row
// per dish line of the day that uses it (`sfdbf26`: dish `menu`, per-person
// quantity `umass` in thousandths of the unit, servings `man`, the use
// `mass`), then in the foodstuff orders the "기타" row (the use no dish line
// accounts for), then blank filler rows. The row change (costsheet_edit.h)
// fills the rows; here the user's edit of one of them is computed and
// written through: the foodstuff's total, its stock-list row, the dish's
// line and recipe line, the working list (the item, or in dish order the
// whole list rebuilt), the day cost list and the nutrition panel.
//
// Plain functions on the cost sheet's open tables and its current item
// (CostSheetRun::current()). Texts are CP949 bytes.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "planning/costsheet.h"

namespace planning {

// One usage row as stored.
struct UsageRow {
    std::uint32_t recno = 0;  // its record in "sfdbf26"
    std::string menu;         // the dish, 20 bytes as stored
    double umass = 0, man = 0, mass = 0;
    // A filler row: no dish.
    bool filler() const;
    // The "기타" row (or any dish whose name begins so): no line stands behind it.
    bool other() const;
};
// The live usage rows in record order.
std::vector<UsageRow> usage_rows();

// The editable columns, numbered as the grid numbers them.
enum class UsageColumn { per_person = 2, servings = 3, use = 4 };

// What a usage edit did.
enum class UsageResult {
    set_back,    // a filler, "기타" or no foodstuff: the value went back, nothing written
    stored,      // only the row (and per person: the recipe line) took the value
    propagated,  // the total and everything behind it were written
};

// The usage edit: the value typed into a column of the usage row `recno`,
// with its step (per person, servings or use) and, when the step says so,
// the propagation: the total of the uses, the stock-list row (`output`,
// `outstock`), the dish's line (`mass`, `price`) and its recipe line
// (`umass`), then in dish order the working list rebuilt and laid out, in
// the other orders the current item, the total box, the sheet's half and
// the day cost row of the key; finally the nutrition panel and its row of
// the current item. A row of a dish without a recipe line for the key
// writes no recipe line. On a cell without a foodstuff (a dish heading, the
// entry row) the value is set back. Raises what the tables raise.
UsageResult usage_edit(CostSheetRun& run, std::uint32_t recno, UsageColumn column, double value);

// The usage grid's model over "sfdbf26": column 1 the dish (read-only,
// headed by the current foodstuff's name), 2 "인당*1000", 3 "인분",
// 4 "사용량" (editable). An edit committed through setData runs usage_edit;
// what it raises is handed to the error step set by the window (and the
// edit reported as not taken).
class UsageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit UsageModel(CostSheetRun& run, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Reads the rows again; the heading of the dish column (CP949).
    void reload(const std::string& heading);
    // The rows' values changed in place (the row count stays).
    void values_changed();
    const std::vector<UsageRow>& rows() const { return rows_; }

    // Called after an edit went through, and with an error an edit raised.
    std::function<void(UsageResult)> edited;
    std::function<void(const std::exception&)> failed;

private:
    CostSheetRun& run_;
    std::vector<UsageRow> rows_;
    QString heading_;
};

}  // namespace planning
