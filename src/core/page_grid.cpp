/*
 * Shows a table one page at a time: the model holds only the record numbers of the visible rows
 * and reads each cell from the table when the view asks. The list supplies pages, steps and
 * places; the grid turns keys, wheel and the outside scroll bar into record numbers and keeps the
 * table's cursor on the current row. Edits go from the delegate through the model's `edit`
 * callback, which marks the page stale, and the grid reads it again once the editor is closed.
 * `moving_` mutes the grid's own moves, `busy_` blocks a nested commit, and `detached_` cuts the
 * grid off from its model.
 */
#include "core/page_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace core {

using xbase::Table;

namespace {

// Shared by the vertical header and page_rows(); both must use the same height or the number of
// rows fetched would not match the rows that fit.
constexpr int row_height = 18;
const QColor cyan(128, 255, 255);

QString q(std::string_view cp949) { return platform::field_text(cp949); }

// The column header of a grid, of one fixed height: its size hint measures
// no caption (the default one measures the text of every column, each time
// the columns change, which is much of building a wide grid).
class FixedHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override {
        // Equal minimum and maximum mean setFixedHeight() was called; otherwise the default
        // measuring is used.
        if (minimumHeight() != maximumHeight()) return QHeaderView::sizeHint();
        return {length(), maximumHeight()};
    }
};

// Reads a row of the cursor and gives the cursor its row back.
struct Visit {
    Table& t;
    std::uint32_t at;
    bool was_eof;
    // The old position is saved by the initialisers, before go() moves the cursor in the body.
    Visit(Table& table, std::uint32_t r) : t(table), at(table.recno()), was_eof(table.eof()) {
        t.go(r);
    }
    // At end of file the way back is one past the last record, which restores the end-of-file
    // state instead of landing on a row.
    ~Visit() { t.go(was_eof ? t.record_count() + 1 : at); }
};

// Shows the error's number above its text; an exception that is not an xbase::Error shows 0.
void report(const std::exception& e) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    platform::message_box(std::to_string(number) + "\n" + e.what(), "morva95",
                          platform::Buttons::ok, platform::Icon::stop);
}

}  // namespace

// ---------------------------------------------------------------- PageModel

PageModel::PageModel(PagedRows& list, std::vector<PageColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), list_(list), columns_(std::move(columns)) {}

int PageModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role == Qt::BackgroundRole) return cyan_ ? cyan : QColor(Qt::white);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const PageColumn& c = columns_[static_cast<std::size_t>(index.column())];
    Table& t = list_.table();
    // Another table may hold fewer fields than the columns name.
    if (c.field < 0 || c.field >= static_cast<int>(t.fields().size())) return {};
    // The view asks for cells whenever it paints, so each read must leave the table's cursor where
    // the program put it.
    Visit v(t, rows_[static_cast<std::size_t>(index.row())]);
    const char type = t.field(c.field).type;
    const std::string s = t.str(c.field);
    if (type == 'G') return s.empty() ? QString() : QStringLiteral("(picture)");
    if (type == 'N' || type == 'F') return q(xbase::trim(s));
    return q(s);
}

QVariant PageModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
        return q(columns_[static_cast<std::size_t>(section)].header);
    }
    // Row headers show a deletion mark, and only when marks are switched on; the table is not
    // touched otherwise.
    if (!marks_ || section >= static_cast<int>(rows_.size())) return QString();
    Table& t = list_.table();
    Visit v(t, rows_[static_cast<std::size_t>(section)]);
    return t.deleted() ? QString::fromUtf8("×") : QString(" ");
}

Qt::ItemFlags PageModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const PageColumn& c = columns_[static_cast<std::size_t>(index.column())];
    const Table& t = list_.table();
    if (edit && c.field >= 0 && c.field < static_cast<int>(t.fields().size()) &&
        t.field(c.field).type != 'G')
        f |= Qt::ItemIsEditable;
    return f;
}

bool PageModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // A second commit of the same editor while the rules ask their question
    // (the question takes the focus from the editor) is not an edit.
    if (role != Qt::EditRole || !index.isValid() || busy_ || !edit) return false;
    const PageColumn& c = columns_[static_cast<std::size_t>(index.column())];
    Table& t = list_.table();
    if (c.field < 0 || c.field >= static_cast<int>(t.fields().size())) return false;
    // Taken before the edit runs, because the rules may change the page and with it what this row
    // number stands for.
    const std::uint32_t r = rows_[static_cast<std::size_t>(index.row())];
    t.go(r);
    CellStore done = CellStore::unchanged;
    // While this is above zero a second setData is refused, and the grid ignores commitData and
    // closeEditor.
    ++busy_;
    if (on_error_guard_enter) on_error_guard_enter();
    // An exception is reported here rather than passed on into Qt's event handling. `done` then
    // stays `unchanged`, so the page is not marked stale and the result is true.
    try {
        done = edit(t, c.field + 1, platform::from_qstring(value.toString()));
    } catch (const std::exception& e) {
        report(e);
    }
    if (on_error_guard_leave) on_error_guard_leave();
    --busy_;
    // The rules may have moved the cursor; it returns to the edited row before the callbacks run.
    t.go(r);
    if (done == CellStore::stored) {
        // Set before the callbacks, since after_store leads the grid to test stale().
        stale_ = true;
        if (on_stored) on_stored(r, c.field + 1);
        if (after_store) after_store();
    }
    // The whole row is repainted, as the rules may have changed other fields of it.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return done != CellStore::refused;
}

void PageModel::show_from(std::uint32_t top, std::size_t rows) {
    std::vector<std::uint32_t> page = list_.page(top, rows);
    stale_ = false;
    // The same rows need only a repaint. A model reset would make the view drop its current cell
    // and any open editor, so it is kept for a page that really differs.
    if (page == rows_) {
        top_ = rows_.empty() ? 0 : rows_.front();
        if (!rows_.empty()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        }
        return;
    }
    beginResetModel();
    rows_ = std::move(page);
    top_ = rows_.empty() ? 0 : rows_.front();
    endResetModel();
}

// Asks for at least one row, so a page that was empty can pick up a row added since.
void PageModel::reload() { show_from(top_, std::max<std::size_t>(rows_.size(), 1)); }

int PageModel::row_of(std::uint32_t recno) const {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// Gives 0 for a row outside the page; callers take 0 as no record.
std::uint32_t PageModel::recno_at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                            : 0;
}

void PageModel::set_cyan(bool c) {
    cyan_ = c;
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---------------------------------------------------------------- PageCellDelegate

QWidget* PageCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (w) {
        // Hangul can be typed straight away; Qt has no call that chooses
        // the Hangul mode itself.
        w->setAttribute(Qt::WA_InputMethodEnabled, true);
        w->setInputMethodHints(Qt::ImhNone);
    }
    return w;
}

bool PageCellDelegate::eventFilter(QObject* object, QEvent* e) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && form_key &&
        (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        // A key the form claims comes twice. Accepting ShortcutOverride stops Qt from treating it
        // as a shortcut, so it arrives again as a KeyPress; only then is the cell stored, the
        // editor closed and the key handed to the form.
        const auto* k = static_cast<QKeyEvent*>(e);
        if (form_key(*k)) {
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            // Copied before the commit and close, which can run the cell's rules and other
            // handlers in between.
            const QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (on_form_key) on_form_key(copy);
            return true;
        }
    }
    // With on_leave set, Tab and Enter leave the cell through the callback instead of the grid's
    // own move: 1 onward, -1 for Shift+Tab or Backtab.
    if (editor && on_leave && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool back =
            key == Qt::Key_Backtab ||
            (key == Qt::Key_Tab && (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier));
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
            key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            on_leave(back ? -1 : 1);
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Stored now, as Tab stores it: left to the toolkit, the store
            // would come after the key had reached the grid and its form.
            if (editor) {
                QWidget* viewport = editor->parentWidget();
                auto* grid =
                    qobject_cast<PageGrid*>(viewport ? viewport->parentWidget() : nullptr);
                // The column may ask to keep the focus after Enter. Otherwise EditNextItem is
                // sent, which PageGrid::closeEditor turns into a plain move without opening the
                // next editor.
                const bool stays = grid && grid->enter_stays &&
                                   grid->enter_stays(grid->currentIndex().column());
                emit commitData(editor);
                emit closeEditor(editor, stays ? QAbstractItemDelegate::NoHint
                                               : QAbstractItemDelegate::EditNextItem);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, e);
}

// ---------------------------------------------------------------- PageGrid

PageGrid::PageGrid(PagedRows& list, PageModel* model, QScrollBar* bar, QWidget* parent)
    : QTableView(parent), list_(list), model_(model), bar_(bar) {
    // Set before the model, as the view's own header is.
    auto* header = new FixedHeader(Qt::Horizontal, this);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    // Makes minimum and maximum height equal, which is what lets FixedHeader::sizeHint skip
    // measuring the captions.
    header->setFixedHeight(20);
    setHorizontalHeader(header);
    setModel(model_);
    setItemDelegate(new PageCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own bar would cover just the loaded page; `bar_` spans the whole list.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    verticalHeader()->setDefaultSectionSize(row_height);
    verticalHeader()->setMinimumSectionSize(row_height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(18);
    // A cell stored without an editor (by the program itself): no closing
    // editor reads the page again, so it is read once the store is done.
    model_->after_store = [this] {
        // With an editor open, closeEditor does the refresh.
        if (state() == EditingState) return;
        // Runs from the event loop, after setData has returned. The state is tested again because
        // an editor may have opened, the page been refreshed or the grid detached by then.
        QTimer::singleShot(0, this, [this] {
            if (!detached_ && model_->stale() && state() != EditingState) refresh();
        });
    };
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        // sync_bar() sets the bar's value itself; without this test that would come back here as a
        // move by the user.
        if (moving_ || detached_) return;
        const std::uint32_t r = list_.row_at_place(static_cast<std::size_t>(std::max(v, 0)));
        if (r) go_to(r, true);
        if (on_row_changed) on_row_changed(current());
    });
}

void PageGrid::detach() {
    // Set before the model is removed, because setModel() can call back into overrides that test
    // this flag.
    detached_ = true;
    setModel(nullptr);
}

int PageGrid::page_rows() const {
    const int h = viewport()->height();
    // Counts whole rows only: a height of 100 gives 5. A viewport too low for one row still counts
    // as 1.
    return std::max(1, h / row_height);
}

std::uint32_t PageGrid::current() const {
    if (detached_) return 0;
    // The view's current cell comes first; the table's cursor serves when no cell is current, and
    // 0 means there is no row.
    const QModelIndex i = currentIndex();
    if (i.isValid()) return model_->recno_at(i.row());
    Table& t = list_.table();
    return t.eof() ? 0 : t.recno();
}

void PageGrid::show_page(std::uint32_t top) {
    moving_ = true;
    model_->show_from(top, static_cast<std::size_t>(page_rows()));
    moving_ = false;
}

// Makes `recno` the current row of both view and table. The page is rebuilt only when the row is
// not on it or must come first; the remembered column is kept, since a model reset clears the
// current cell.
void PageGrid::go_to(std::uint32_t recno, bool top_of_page) {
    if (detached_) return;
    moving_ = true;
    if (currentIndex().isValid()) column_ = currentIndex().column();
    int row = model_->row_of(recno);
    if (row < 0 || top_of_page) {
        const auto want = static_cast<std::size_t>(page_rows());
        model_->show_from(recno, want);
        // Near the end of the list the page starts earlier, so that it is full.
        if (recno && model_->rows().size() < want) {
            const long short_by = static_cast<long>(want - model_->rows().size());
            model_->show_from(list_.step(recno, -short_by), want);
        }
        row = model_->row_of(recno);
    }
    // Moved by hand, because currentChanged() does nothing while moving_ is set.
    if (recno) list_.table().go(recno);
    const int column = std::clamp(column_, 0, std::max(model_->columnCount() - 1, 0));
    if (row >= 0) setCurrentIndex(model_->index(row, column));
    moving_ = false;
    sync_bar();
}

void PageGrid::refresh() {
    if (detached_) return;
    // Record and column are read before reload(), which may reset the model and lose the current
    // cell.
    const std::uint32_t at = current();
    if (currentIndex().isValid()) column_ = currentIndex().column();
    moving_ = true;
    model_->reload();
    moving_ = false;
    // A row that has left the list, for example because the edit changed what selects it, gives
    // way to the one a step further on.
    if (at && list_.visible(at))
        go_to(at);
    else
        go_to(list_.step(at, 1));
}

// Unlike refresh(), takes the row from the table's cursor, for use after the program has moved it;
// at end of file the last row is shown.
void PageGrid::follow() {
    if (detached_) return;
    Table& t = list_.table();
    const std::uint32_t at = t.eof() ? list_.last_row() : t.recno();
    if (currentIndex().isValid()) column_ = currentIndex().column();
    moving_ = true;
    model_->reload();
    moving_ = false;
    go_to(at);
}

void PageGrid::sync_bar() {
    if (detached_) return;
    moving_ = true;
    const std::size_t n = list_.extent();
    // Places count from 0, so 50 rows give a range of 0 to 49; an empty list gives 0 to 0.
    bar_->setRange(0, n ? static_cast<int>(n - 1) : 0);
    bar_->setPageStep(page_rows());
    if (!model_->rows().empty())
        bar_->setValue(static_cast<int>(list_.place_of(model_->rows().front())));
    moving_ = false;
}

// Moves the current row by n, negative for up, and turns the page only when the new row is not on
// it.
void PageGrid::scroll_rows(long n) {
    if (detached_) return;
    // A cell being typed into is stored before the page moves under it.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const std::uint32_t from = current();
    if (!from) return;
    const std::uint32_t to = list_.step(from, n);
    // No movement means the list's end was reached; the callback gets true at the bottom and false
    // at the top.
    if (to == from) {
        if (on_past_end) on_past_end(n > 0);
        return;
    }
    // Going down with 10 rows to a page, the page starts 9 rows before the new one. go_to() then
    // finds the row already there and does not put it at the top.
    if (model_->row_of(to) < 0) {
        // The page follows the row: down, the row comes in at the bottom.
        show_page(n > 0 ? list_.step(to, -(page_rows() - 1)) : to);
    }
    go_to(to);
    if (on_row_changed) on_row_changed(to);
}

void PageGrid::next_cell(int step) {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return;
    int c = i.column() + step;
    while (c >= 0 && c < model_->columnCount() && isColumnHidden(c)) c += step;
    // The row's last cell keeps the focus: the next row is Down's.
    if (c < 0 || c >= model_->columnCount()) return;
    const QModelIndex to = model_->index(i.row(), c);
    setCurrentIndex(to);
    scrollTo(to);
}

QModelIndex PageGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab and Shift+Tab stay within the row and skip hidden columns; at either end the current
    // cell is returned, so Qt does not wrap to another row.
    if (action == MoveNext || action == MovePrevious) {
        const QModelIndex i = currentIndex();
        if (!i.isValid()) return QTableView::moveCursor(action, modifiers);
        const int step = action == MoveNext ? 1 : -1;
        int c = i.column() + step;
        while (c >= 0 && c < model_->columnCount() && isColumnHidden(c)) c += step;
        if (c < 0 || c >= model_->columnCount()) return i;
        return model_->index(i.row(), c);
    }
    return QTableView::moveCursor(action, modifiers);
}

void PageGrid::commitData(QWidget* editor) {
    // A commit from inside the cell's rules would store the same editor a second time.
    if (detached_ || model_->busy()) return;
    QTableView::commitData(editor);
}

void PageGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Closed from inside the cell's rules (their question took the focus):
    // the edit that is running closes it when it is done.
    if (detached_ || model_->busy()) return;
    const bool onward = hint == QAbstractItemDelegate::EditNextItem ||
                        hint == QAbstractItemDelegate::EditPreviousItem;
    // Passed to Qt as it is, an onward hint would open an editor in the next cell; here the focus
    // only moves there, so the hint is withheld and next_cell() called below.
    QTableView::closeEditor(editor, onward ? QAbstractItemDelegate::NoHint : hint);
    if (detached_) return;
    // Comes before next_cell(), so that the move starts from the row and column of the page just
    // read.
    if (model_->stale()) refresh();
    if (onward) {
        next_cell(hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
        // The keys were the editor's: the next ones are the grid's, even
        // where a question of the cell's rules took the focus meanwhile.
        setFocus(Qt::OtherFocusReason);
    }
}

// Row keys go to scroll_rows(), because Qt's own handling knows only the loaded page and would
// stop at its edge.
void PageGrid::keyPressEvent(QKeyEvent* e) {
    if (detached_) return;
    switch (e->key()) {
        case Qt::Key_Down:
            scroll_rows(1);
            return;
        case Qt::Key_Up:
            scroll_rows(-1);
            return;
        case Qt::Key_PageDown:
            scroll_rows(page_rows());
            return;
        case Qt::Key_PageUp:
            scroll_rows(-page_rows());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (state() == EditingState) return;  // the editor's own Enter stores it
            // True means the callback has dealt with Enter; otherwise the focus moves one cell to
            // the right.
            if (on_enter && on_enter(currentIndex().column())) return;
            next_cell(1);
            return;
        default:
            break;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
            // As in scroll_rows(), the open cell is stored before the page changes.
            if (QWidget* editor = indexWidget(currentIndex())) {
                commitData(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            go_to(e->key() == Qt::Key_Home ? list_.first_row() : list_.last_row(), true);
            if (on_row_changed) on_row_changed(current());
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void PageGrid::wheelEvent(QWheelEvent* e) {
    if (detached_) return;
    // Qt reports 120 units for one notch of a common wheel. One notch away from the user gives 1
    // and moves three rows up; a smaller delta divides to 0 and moves nothing.
    const int steps = e->angleDelta().y() / 120;
    if (steps) scroll_rows(-3L * steps);
    e->accept();
}

void PageGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    if (detached_) return;
    // Read first, because show_page() may reset the model and with it the current cell.
    const std::uint32_t at = current();
    // Skipped while the page is still empty, or when the number of rows that fit has not changed.
    if (!model_->rows().empty() && static_cast<int>(model_->rows().size()) != page_rows()) {
        show_page(model_->rows().front());
        if (at) go_to(at);
    }
}

void PageGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (detached_) return;
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid() && on_double_click) {
        // Makes the clicked row current in the table too, so the callback finds the cursor on it.
        setCurrentIndex(i);
        if (on_double_click(i.column())) {
            e->accept();
            return;
        }
        // The callback may have detached the grid, for instance by closing its form; the base
        // class must not go on then.
        if (detached_) return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void PageGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && on_right_click && !detached_) {
        const QModelIndex i = indexAt(e->position().toPoint());
        if (i.isValid()) {
            // A right click moves the current cell first, so that what the callback opens acts on
            // the row under the pointer.
            setCurrentIndex(i);
            on_right_click(i.column());
            e->accept();
            return;
        }
    }
    QTableView::mousePressEvent(e);
}

void PageGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves made by the grid itself set the table's cursor on their own and must not be announced
    // from here.
    if (moving_ || detached_ || !current.isValid()) return;
    // A change of column leaves the record as it is, so neither the cursor nor the callback is
    // needed.
    if (previous.isValid() && previous.row() == current.row()) return;
    const std::uint32_t r = model_->recno_at(current.row());
    if (!r) return;
    // The cursor moves before the callback, which can therefore read the new row straight from the
    // table.
    list_.table().go(r);
    if (on_row_changed) on_row_changed(r);
}

}  // namespace core
