#pragma once

// The table browser `lbrowse` ("Browse"): any table in a grid, deleted rows
// included, edited in place. Free mode (an empty argument) opens tables
// itself; path mode browses the one table it was given.

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "datastore/browse.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class lcombobox;
class lcommandbutton;
class lgrid;
class llabel;
class ltextbox;
}  // namespace core

namespace datastore {

// The grid's rows over a BrowseCursor: a column of deletion marks, then the
// layout's columns. Only the rows the view asks for are read.
class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    BrowseModel(xbase::Table& table, BrowseLayout layout, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const BrowseLayout& layout() const { return layout_; }
    BrowseCursor& cursor() { return *cursor_; }
    // Record of a row (0 past the end); the row of a record (-1 when none).
    std::uint32_t recno_of(int row) const;
    int row_of(std::uint32_t recno, int hint = 0);
    // Every row read again (after a change of order, filter or rows).
    void refresh(bool filtered);
    // The rows' contents read again, positions kept (after marks or edits).
    void reread();
    // Reads every row up to the end (the last row of a filtered view).
    void fetch_all();

signals:
    // Rows counted from an estimated row met an end and were counted again:
    // every row may show another record now.
    void rows_moved();

private:
    struct RowCache {
        std::uint32_t recno = 0;
        bool deleted = false;
        std::vector<QString> cells;
    };
    const RowCache* row(int r) const;
    void sync_rows();  // filtered mode: rows found by the cursor handed to the view

    xbase::Table& table_;
    BrowseLayout layout_;
    std::unique_ptr<BrowseCursor> cursor_;
    bool filtered_ = false;
    mutable bool shift_pending_ = false;
    int shown_rows_ = 0;  // filtered mode: rows handed to the view so far
    mutable std::unordered_map<int, RowCache> cache_;
};

class lbrowse : public QDialog {
    Q_OBJECT
public:
    // "" for the free mode, or a table's stored path. Raises what opening
    // that table raises.
    explicit lbrowse(const std::string& table_path, QWidget* parent = nullptr);
    ~lbrowse() override;

    BrowseSession& session() { return session_; }
    BrowseModel* model() const { return model_; }
    core::lgrid* grid() const { return grid_; }
    QLabel* deleted_label() const;
    core::lcombobox* tag_chooser() const { return tags_; }
    core::lcombobox* field_chooser() const { return fields_; }
    QLineEdit* search_box() const;
    QPushButton* button(const QString& caption) const;  // by its caption
    std::uint32_t anchor() const { return anchor_; }
    std::uint32_t current_recno() const;

    // What the controls do (the handlers call these; tests too).
    void click_row(int row, int column, Qt::KeyboardModifiers modifiers);
    void run_search();
    void add_filter();
    void clear_filter();
    void choose_tag(int index);
    void choose_field(int index);
    void go_first();
    void go_last();
    void do_pack();
    void do_open();
    void do_retry();
    void do_from();
    void do_delete(bool mark);
    void do_copy();
    void do_append();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lay_out();
    void fill_tags();
    void refresh(bool filtered_change = true);
    void go_row(int row);
    void show_deleted_mark();
    void finish();
    // The base folder's postal tree, browsed while tdir(4) asks for it.
    bool shows_base_postal_tree();
    void rebuild_postal_lookup();
    void apply_filter_value(const std::string& value);
    // Runs a dialog of the program's own: the focus it takes is no loss.
    template <class F>
    auto own_dialog(F f) -> decltype(f());
    QString tr_text(const char* korean, const char* english) const;

    BrowseSession session_;
    BrowseModel* model_ = nullptr;
    core::lgrid* grid_ = nullptr;
    core::llabel* deleted_ = nullptr;
    core::lcombobox* tags_ = nullptr;
    core::ltextbox* search_ = nullptr;
    core::lcombobox* fields_ = nullptr;
    std::vector<core::lcommandbutton*> buttons_;
    std::uint32_t last_recno_ = 0;  // the current row's record, kept across a recount
    std::uint32_t anchor_ = 1;
    std::uint32_t end_ = 1;
    int own_dialogs_ = 0;
    bool finished_ = false;
    bool merging_ = false;
    bool escape_ = false;  // Esc pressed while a merge runs
};

// Opens the browser (closing one already open); nullptr when the table
// could not be opened (the user was told).
lbrowse* open_lbrowse(const std::string& table_path);
// The browser open at the moment, or nullptr.
lbrowse* current_lbrowse();

}  // namespace datastore
