#pragma once

// The browse window `wmodify`: the table selected at the moment shown as an
// editable grid of all its fields and rows; edits go straight to the table.

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <vector>

#include "xbase/table.h"

namespace core {

class lgrid;

// The visible rows of a table (deleted rows hidden as everywhere) and all
// its fields. Text fields are CP949 bytes in the table, QString here.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(xbase::Table& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    std::uint32_t recno_of(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

private:
    xbase::Table& table_;
    std::vector<std::uint32_t> rows_;
};

class wmodify : public QDialog {
    Q_OBJECT
public:
    // Caption "Windows for DataEdit", centred, on top of the other windows.
    explicit wmodify(QWidget* parent = nullptr);
    // Shows `table` in the grid (the record pointer is given back when the
    // window closes).
    void browse(xbase::Table& table);

    lgrid* grid() const { return grid_; }
    TableModel* model() const { return model_; }

    // Closing gives the table its record pointer back.
    void done(int result) override;

private:
    lgrid* grid_ = nullptr;
    TableModel* model_ = nullptr;
    xbase::Table* table_ = nullptr;
    std::uint32_t recno_ = 0;
};

// Opens wmodify on the selected table and waits until the user closes it.
void browse_selected_table(QWidget* parent = nullptr);

}  // namespace core
