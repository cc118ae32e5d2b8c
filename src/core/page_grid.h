#pragma once

// The paged grid: a table view over a list that may be far longer than the
// rows in view. The model holds only the page in view, read from the list
// when the page moves; the grid steps the page as the user scrolls or moves
// past the first or last row in view, and keeps the list's cursor on its
// current row.
//
// Keys, for every grid that pages over a table: Tab and Enter in a cell's
// editor store the cell and go on to the next cell of the row, whose editor
// takes the keys typed next; Up and Down store it and go to the row above or
// below. The page is read again once the editor has closed (a stored key
// may move its row), never while an editor is open. A double-click edits the
// cell unless the form takes it for itself.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/page_rows.h"

class QScrollBar;

namespace core {

// What a cell's edit came to (the form's cell rules decide).
enum class CellStore { unchanged, stored, refused };

// One page of a list: the rows in view. Text fields are CP949 in the table,
// QString here.
class PageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PageModel(PagedRows& list, std::vector<PageColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Shows `rows` rows from `top` on. Rows that are the ones shown already
    // are only repainted, so that an open editor stays.
    void show_from(std::uint32_t top, std::size_t rows);
    void reload();
    const std::vector<std::uint32_t>& rows() const { return rows_; }
    int row_of(std::uint32_t recno) const;
    std::uint32_t recno_at(int row) const;
    void set_cyan(bool cyan);
    void set_mark_column(bool shown) { marks_ = shown; }
    // A cell stored since the page was last read: the page is read again
    // when the editor closes.
    bool stale() const { return stale_; }
    // A cell's edit is running (its rules may be asking a question).
    bool busy() const { return busy_ > 0; }

    // The cell rules: a typed value (CP949) for field `field` (1-based) of
    // the cursor's current row. Without them no cell is editable.
    std::function<CellStore(xbase::Table& t, int field, const std::string& typed)> edit;
    // Called after a cell was stored, with its record and field (1-based).
    std::function<void(std::uint32_t recno, int field)> on_stored;
    std::function<void()> on_error_guard_enter, on_error_guard_leave;
    // The grid's own: told after a store.
    std::function<void()> after_store;

private:
    PagedRows& list_;
    std::vector<PageColumn> columns_;
    bool cyan_ = false;
    bool marks_ = true;
    bool stale_ = false;
    int busy_ = 0;
    std::uint32_t top_ = 0;
    std::vector<std::uint32_t> rows_;
};

// The editors of a grid's cells: they take the desktop's input method, and
// Enter ends the edit as Tab does.
class PageCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // When set, Tab, Backtab and Enter store the cell and close its editor
    // without the view moving on, then call this with +1 or -1: the form
    // moves on itself once what the store asked of it is done.
    std::function<void(int step)> on_leave;
    // When set, a key in an editor that the form keeps for itself (true):
    // the cell is stored and its editor closed first, then on_form_key runs.
    std::function<bool(const QKeyEvent&)> form_key;
    std::function<void(const QKeyEvent&)> on_form_key;

protected:
    bool eventFilter(QObject* editor, QEvent* e) override;
};

class PageGrid : public QTableView {
    Q_OBJECT
public:
    PageGrid(PagedRows& list, PageModel* model, QScrollBar* bar, QWidget* parent);

    // The current row: the cursor's record. Moves the page when needed; the
    // current column stays.
    void go_to(std::uint32_t recno, bool top_of_page = false);
    std::uint32_t current() const;
    // The page read again; the current row stays when it is still a row of
    // the list, else the next one.
    void refresh();
    // The page read again and the grid on the cursor's row (the last row
    // when the cursor stands past the end): after a command moved it.
    void follow();
    int page_rows() const;
    // The window closes: the grid lets go of its model and its cursor.
    void detach();

    // Keys past the ends of the list: Down on the last row and Up on the
    // first (the form decides what they do).
    std::function<void(bool down)> on_past_end;
    std::function<void(std::uint32_t recno)> on_row_changed;
    // Enter on a cell that is not being edited: true when the form acted;
    // otherwise the grid goes on to the next cell of the row.
    std::function<bool(int column)> on_enter;
    // Enter in an editor of this column stores the cell and stays on it, so
    // that the next Enter reaches on_enter there (otherwise it goes on).
    std::function<bool(int column)> enter_stays;
    // A double-click on a cell: true when the form acted; otherwise the cell
    // is edited where it can be.
    std::function<bool(int column)> on_double_click;
    // A right-click on a cell: the row becomes current first.
    std::function<void(int column)> on_right_click;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void scroll_rows(long n);
    void sync_bar();
    void show_page(std::uint32_t top);
    void next_cell(int step);

    PagedRows& list_;
    PageModel* model_;
    QScrollBar* bar_;
    bool moving_ = false;
    bool detached_ = false;
    int column_ = 0;  // the column kept across a page read
};

}  // namespace core
