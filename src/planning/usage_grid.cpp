/*
 * Turns one value typed into a usage row into a consistent set of per-person quantity, servings
 * and use, then carries the result through the cost sheet's open tables. usage_edit checks the row
 * and the current item, applies the rule of the typed column, stores the row and, when the use may
 * have changed, calls propagate. The order inside propagate matters, because the working list and
 * the nutrition panel are brought up to date after the stock, dish and recipe records are written.
 * The tables come from the global work areas, so their current record and order are shared state,
 * and a helper that moves a table leaves it moved. UsageModel shows a snapshot of the rows and
 * reads them again after an edit, whether it succeeded or raised.
 */
#include "planning/usage_grid.h"

#include <algorithm>
#include <cmath>

#include "basedata/recipe.h"
#include "core/day_key.h"
#include "core/put_field.h"
#include "planning/costsheet_edit.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "planning/worklist.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::Table;

// Keys are compared at this full width, so the current item's key is padded to it before it meets
// a stored_key.
constexpr std::size_t key_length = 44;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Quantities are brought to three decimals and amounts to two before they are written or
// multiplied further, so the figures computed in memory agree with those read back from the
// fields.
double mass3(double v) { return stored_value(v, 3); }
double amount2(double v) { return stored_value(v, 2); }

// Reads the record the table stands on, so the caller must have gone to it. The record number
// travels with the row and is what write_row returns to.
UsageRow read_row(const Table& u) {
    UsageRow r;
    r.recno = u.recno();
    r.menu = u.str("menu");
    r.umass = u.num("umass");
    r.man = u.num("man");
    r.mass = u.num("mass");
    return r;
}
// Goes to the row's own record first and leaves the table there. Servings are stored as a whole
// number, halves away from zero: 12.5 becomes 13.
void write_row(Table& u, const UsageRow& r) {
    u.go(r.recno);
    core::put_num(u, "umass", stored_value(r.umass, 3));
    core::put_num(u, "man", std::round(r.man));
    core::put_num(u, "mass", mass3(r.mass));
}

// The day's line standing behind the usage row: the rows are made from the
// day's lines with the key in stored order, so the n-th dish row is the n-th
// such line; should that line be another dish's (the lines changed since),
// the dish's first line with the key. 0 when the dish has none.
std::uint32_t line_of(const CostSheet& sheet, const std::string& key, const UsageRow& row,
                      const std::vector<UsageRow>& all) {
    // Counts the dish rows standing before the edited one. With rows A, B and "기타", an edit of B
    // gives n = 1, which picks the second line holding the key.
    std::size_t n = 0;
    for (const UsageRow& r : all) {
        if (r.recno == row.recno) break;
        if (!r.filler() && !r.other()) ++n;
    }
    Table& lines = areas().get("sfdbf2");
    // Deleted lines are left out, since counting them would shift the positions that n is matched
    // against.
    std::vector<std::uint32_t> with_key;
    for (std::uint32_t rec : core::rows_of_date(lines, "sfdbf2", sheet.ymd1)) {
        lines.go(rec);
        if (!lines.deleted() && stored_key(lines) == key) with_key.push_back(rec);
    }
    // Position is tried before the name because a dish can have two lines with the same key: for
    // rows A, A an edit of the second must reach the second line, while a search by name stops at
    // the first.
    if (n < with_key.size()) {
        lines.go(with_key[n]);
        if (lines.str("menu") == row.menu) return with_key[n];
    }
    for (std::uint32_t rec : with_key) {
        lines.go(rec);
        if (lines.str("menu") == row.menu) return rec;
    }
    return 0;
}

// The dish's recipe line with the key; 0 when its recipe has none.
std::uint32_t recipe_line_of(const CostSheet& sheet, const std::string& dish,
                             const std::string& key) {
    // The recipe table is the one whose alias the sheet holds in m123. The first matching line
    // wins, and the table is left on it.
    Table& lines = areas().get(sheet.m123);
    for (std::uint32_t rec : basedata::dish_lines(lines, xbase::rtrim(dish))) {
        lines.go(rec);
        if (stored_key(lines) == key) return rec;
    }
    return 0;
}

// The foodstuff's row of the stock list, made when missing (new4c makes it).
Table& stock_row(CostSheetRun& run, const std::string& key) {
    // On return the table stands on the foodstuff's row, and propagate writes there without
    // another go. Order and seek are repeated after new4c so that this holds wherever new4c left
    // the table.
    Table& list = areas().get(stock_list_table);
    core::use_order(list, "sfdbf4c");
    if (!list.seek(key)) {
        new4c(run.meal_use_sheet(), key);
        core::use_order(list, "sfdbf4c");
        if (!list.seek(key)) throw xbase::Error(planning::record_out_of_range, "no stock-list row");
    }
    return list;
}

// The first day cost row of this work path with the key; false when none.
bool seek_cost_row(const CostSheet& sheet, const std::string& key) {
    // Key and day alone do not settle the row: the path part of id2 must match the sheet's too. On
    // true the table is left standing on the row found, and propagate writes to that record
    // directly.
    Table& t22 = areas().get("sfdbf22");
    const std::string mine = path_part(sheet.id2);
    for (std::uint32_t rec : core::rows_of_date(t22, "sfdbf22", sheet.ymd1)) {
        t22.go(rec);
        if (!t22.deleted() && stored_key(t22) == key && path_part(t22.str("id2")) == mine)
            return true;
    }
    return false;
}

// The edited row must be an element of `all` that already carries its new values, since the total
// is summed from memory and not from the table.
void propagate(CostSheetRun& run, const std::string& key, const UsageRow& row,
               const std::vector<UsageRow>& all) {
    CostSheet& sheet = run.sheet();
    CurrentItem& item = run.current();

    // 1. The foodstuff's total: every usage row, "기타" and fillers included.
    double total = 0;
    for (const UsageRow& r : all) total += r.mass;
    total = mass3(total);

    // 2. The stock list.
    Table& list = stock_row(run, key);
    // The output goes in first because the closing stock reads it back from the same record:
    // instock 10, input 5 and a total of 3.2 leave 11.8.
    core::put_num(list, "output", total);
    core::put_num(list, "outstock",
                  mass3(list.num("instock") + list.num("input") - list.num("output")));

    // 3. and 4. The dish's line and its recipe line (not for "기타" or a filler).
    if (!row.filler() && !row.other()) {
        // A result of 0 means that no line stands behind the row, and the step is passed over. The
        // line takes this row's own use, not the foodstuff's total, priced at the line's own unit
        // price: 2.5 at 1200 gives 3000.
        if (const std::uint32_t rec = line_of(sheet, key, row, all)) {
            Table& lines = areas().get("sfdbf2");
            lines.go(rec);
            core::put_num(lines, "mass", mass3(row.mass));
            core::put_num(lines, "price", amount2(mass3(row.mass) * lines.num("uprice")));
        }
        if (const std::uint32_t rec = recipe_line_of(sheet, row.menu, key)) {
            Table& recipe = areas().get(sheet.m123);
            recipe.go(rec);
            core::put_num(recipe, "umass", stored_value(row.umass, 3));
        }
    }

    // 5. The working list.
    Table& work = areas().get(worklist_alias);
    // In dish order the list is rebuilt from the day's lines, so the line above had to be written
    // first. The rebuild empties the table and old record numbers mean nothing afterwards; the
    // item is found again by its position number.
    if (sheet.list_order == 4) {
        new23(sheet);
        new24(sheet);
        if (run.views().grid != nullptr) new25(*run.views().grid);
        core::use_order(work, "sfdbf24");
        if (item.no > 0 && seek_position(work, item.no)) {
            item.work_recno = work.recno();
            item.shown_mass = work.num("mass");
        }
    } else {
        // In the other orders a foodstuff has one row, which takes the total in place. Nothing is
        // rebuilt, so the record numbers of the list and the sheet stay valid.
        work.go(item.work_recno);
        const double new_amount = amount2(work.num("uprice") * total);
        core::put_num(work, "mass", total);
        core::put_num(work, "price", new_amount);
        // The total box again from the amounts: adjusted by the old and new
        // amount as a whole number, it would drift by the fraction of every
        // edit.
        sheet.text3 = total_text(worklist_amount(work));
        Table& rows = areas().get(sheet_alias);
        // A sheet record holds two list entries side by side, and the half picks the field suffix:
        // half 2 writes mass2 and price2, any other value mass1 and price1.
        if (item.sheet_recno > 0 && item.sheet_recno <= rows.record_count()) {
            rows.go(item.sheet_recno);
            const char* side = item.half == 2 ? "2" : "1";
            core::put_num(rows, std::string("mass") + side, total);
            core::put_num(rows, std::string("price") + side, new_amount);
        }
        item.shown_mass = total;
        if (seek_cost_row(sheet, key)) {
            Table& t22 = areas().get("sfdbf22");
            core::put_num(t22, "mass", total);
            core::put_num(t22, "price", new_amount);
        }
        work.go(item.work_recno);
    }

    // 6. The nutrition panel and the item's row of it.
    new27(run.panel_sheet(), run.panel());
    // The mass comes from the list row, so in dish order the panel gets that dish's own use and in
    // the other orders the foodstuff's total.
    if (item.work_recno > 0) {
        work.go(item.work_recno);
        new29(run.panel(), stored_key(work), work.num("mass"));
    } else {
        new29(run.panel(), key, total);
    }
}

}  // namespace

bool UsageRow::filler() const { return xbase::rtrim(menu).empty(); }
bool UsageRow::other() const { return menu.rfind(xbase::K("기타"), 0) == 0; }

// Gives an empty list when the usage table is not open, so the model can be loaded before there is
// one. Moves the table's current record.
std::vector<UsageRow> usage_rows() {
    std::vector<UsageRow> out;
    Table* u = areas().find(usage_alias);
    if (u == nullptr) return out;
    for (std::uint32_t rec = 1; rec <= u->record_count(); ++rec) {
        u->go(rec);
        if (!u->deleted()) out.push_back(read_row(*u));
    }
    return out;
}

// Bad record numbers raise before anything is written. The usage table must be open.
UsageResult usage_edit(CostSheetRun& run, std::uint32_t recno, UsageColumn column, double value) {
    Table& u = areas().get(usage_alias);
    if (recno < 1 || recno > u.record_count())
        throw xbase::Error(planning::record_out_of_range, "usage row " + std::to_string(recno));
    std::vector<UsageRow> all = usage_rows();
    // A record within range can still be deleted; it is then missing from the live rows and raises
    // like one out of range.
    auto it = std::find_if(all.begin(), all.end(),
                           [recno](const UsageRow& r) { return r.recno == recno; });
    if (it == all.end())
        throw xbase::Error(planning::record_out_of_range, "usage row " + std::to_string(recno));
    // A reference, not a copy: changing the row changes it inside `all`, which is how propagate's
    // total comes to include the edit.
    UsageRow& row = *it;

    const CurrentItem& item = run.current();
    const bool foodstuff = item.no > 0 && !item.header && item.work_recno > 0 &&
                           !blank_key_name(item.key) && !run.combined();
    const std::string key = xbase::pad_bytes(item.key, key_length);
    // A row without a dish line behind it takes no per person or servings;
    // nothing at all stands behind a cell without a foodstuff.
    const bool no_dish = row.filler() || row.other();
    if (!foodstuff) {
        write_row(u, row);  // the stored values stand: the typed one goes back
        return UsageResult::set_back;
    }
    // Zeroes the typed column and leaves the use alone, so the total still holds. A use typed into
    // such a row passes this test and is propagated.
    if (no_dish && column != UsageColumn::use) {
        (column == UsageColumn::per_person ? row.umass : row.man) = 0;
        write_row(u, row);
        return UsageResult::set_back;
    }

    // The use step: the other two follow the use.
    auto use_step = [&row] {
        // Servings take precedence when both are known. A use of 3.5 over 50 servings gives 70 per
        // person; without servings, 3.5 at 70 per person gives 50. With neither, the use stands
        // alone. The row's mass must be set before the call.
        if (row.man > 0)
            row.umass = stored_value(1000.0 * row.mass / row.man, 3);
        else if (row.umass > 0)
            row.man = std::round(1000.0 * row.mass / row.umass);
    };
    switch (column) {
        case UsageColumn::per_person:
            row.umass = stored_value(value, 3);
            // With a use but no servings, the new per-person value works out the servings and the
            // use stays as it was.
            if (row.man == 0 && row.mass > 0) {
                use_step();
            } else if (row.man == 0) {
                // With neither servings nor use there is no total to change, so propagation is
                // skipped. The recipe line is written here because it depends on the per-person
                // quantity alone.
                write_row(u, row);
                if (const std::uint32_t rec = recipe_line_of(run.sheet(), row.menu, key)) {
                    Table& recipe = areas().get(run.sheet().m123);
                    recipe.go(rec);
                    core::put_num(recipe, "umass", row.umass);
                }
                return UsageResult::stored;
            } else {
                // Per person is in thousandths of the unit: 70 for 50 servings is a use of 3.5.
                row.mass = mass3(row.umass * row.man / 1000.0);
            }
            break;
        case UsageColumn::servings:
            // Rounded before it is used, so the use matches the servings shown: 49.6 counts as 50.
            row.man = std::round(value);
            if (row.umass == 0 && row.mass > 0) {
                use_step();
            } else if (row.umass == 0) {
                // Servings without a per-person quantity or a use imply nothing further, so no
                // other table is touched.
                write_row(u, row);
                return UsageResult::stored;
            } else {
                row.mass = mass3(row.umass * row.man / 1000.0);
            }
            break;
        case UsageColumn::use:
            row.mass = mass3(value);
            use_step();
            break;
    }
    // The row is stored here because propagate writes the tables behind it but not the usage row
    // itself.
    write_row(u, row);
    propagate(run, key, row, all);
    return UsageResult::propagated;
}

// ---- The grid's model

UsageModel::UsageModel(CostSheetRun& run, QObject* parent)
    : QAbstractTableModel(parent), run_(run) {}

int UsageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int UsageModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant UsageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const UsageRow& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Numbers as the fields store them: three decimals but the servings; a
    // filler row shows blank cells until a use is typed into it.
    auto number = [&r](double v, int decimals) {
        // A zero shows as an empty cell in a filler row and as 0.000, or 0 for servings, in the
        // others.
        return r.filler() && v == 0 ? QString() : QString::number(v, 'f', decimals);
    };
    switch (index.column()) {
        case 0:
            return platform::to_qstring(xbase::rtrim(r.menu));
        case 1:
            return number(r.umass, 3);
        case 2:
            return number(r.man, 0);
        default:
            return number(r.mass, 3);
    }
}

QVariant UsageModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    switch (section) {
        case 0:
            return heading_;
        case 1:
            return QString::fromUtf8("인당*1000");
        case 2:
            return QString::fromUtf8("인분");
        case 3:
            return QString::fromUtf8("사용량");
        default:
            return {};
    }
}

// The dish column is never editable, and a combined run makes the whole grid read-only. setData
// relies on this test to refuse such cells.
Qt::ItemFlags UsageModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() > 0 && !run_.combined()) f |= Qt::ItemIsEditable;
    return f;
}

bool UsageModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const UsageRow& r = rows_[static_cast<std::size_t>(index.row())];
    // Model columns count from 0 and UsageColumn from 1, so model column 1 becomes per_person (2).
    const auto column = static_cast<UsageColumn>(index.column() + 1);
    UsageResult result;
    try {
        result = usage_edit(run_, r.recno, column,
                            xbase::parse_val(platform::from_qstring(value.toString())));
    } catch (const std::exception& e) {
        // An error can come after some of the writes are done, so the rows are read again before
        // it is reported and the grid shows what the table now holds.
        values_changed();
        if (failed) failed(e);
        return false;
    }
    // The rows are refreshed before `edited` runs, so its handler sees the new values. A value
    // that was set back also arrives here and counts as taken, with set_back as the result.
    values_changed();
    if (edited) edited(result);
    return true;
}

void UsageModel::reload(const std::string& heading) {
    beginResetModel();
    rows_ = usage_rows();
    heading_ = platform::to_qstring(xbase::rtrim(heading));
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void UsageModel::values_changed() {
    const std::vector<UsageRow> now = usage_rows();
    // A changed row count cannot be told through dataChanged, so the model is reset. With the same
    // count, the views keep their selection and current cell.
    if (now.size() != rows_.size()) {
        beginResetModel();
        rows_ = now;
        endResetModel();
        return;
    }
    rows_ = now;
    // An empty grid has no last cell to name, so nothing is signalled.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

}  // namespace planning
