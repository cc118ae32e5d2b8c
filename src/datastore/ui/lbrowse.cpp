/*
 * Shows a table in an editable grid with search, filters, deletion marks, copying and merging. The
 * grid asks BrowseModel for cells, the model turns a row into a record number through BrowseCursor
 * and reads the record, and lbrowse turns clicks and buttons into calls on its session and then
 * has the model reread or reset. Model, cursor and form share one xbase::Table and so one record
 * position, which painting moves; code that needs a record goes to it first. The model refers to
 * the table, so finish() deletes it before the session closes.
 */
#include "datastore/ui/lbrowse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/windows.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace {

QPointer<lbrowse> g_open;

// The grid hands its clicks to the form with the modifiers of the click.
class BrowseGrid : public core::lgrid {
public:
    BrowseGrid(lbrowse* form, QWidget* parent) : core::lgrid(parent), form_(form) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex at = indexAt(event->position().toPoint());
        core::lgrid::mousePressEvent(event);
        if (at.isValid() && event->button() == Qt::LeftButton)
            form_->click_row(at.row(), at.column(), event->modifiers());
    }

private:
    lbrowse* form_;
};

}  // namespace

// ---------------------------------------------------------------- BrowseModel

BrowseModel::BrowseModel(xbase::Table& table, BrowseLayout layout, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      layout_(std::move(layout)),
      cursor_(std::make_unique<BrowseCursor>(table)) {}

// There are two ways of counting. With the count known the cursor's number is used directly; while
// a filter is being read, only the rows already announced to the view count, so the view is not
// led to ask for a row it was not told of.
int BrowseModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return filtered_ ? shown_rows_ : static_cast<int>(cursor_->rows());
}

// Column 0 is the deletion mark, so layout column i is shown at i + 1 and a layout of 5 fields
// gives 6 columns.
int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(layout_.columns.size()) + 1;
}

bool BrowseModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !filtered_) return false;
    return !cursor_->count_known() || static_cast<int>(cursor_->rows()) > shown_rows_;
}

// Announces the rows the cursor has found since the last call. With 256 shown and 512 found, rows
// 256 to 511 are inserted. Outside a model reset, a call that makes the cursor read further has to
// end here, or the view and the cursor disagree on the count.
void BrowseModel::sync_rows() {
    const int after = static_cast<int>(cursor_->rows());
    if (!filtered_ || after <= shown_rows_) return;
    beginInsertRows({}, shown_rows_, after - 1);
    shown_rows_ = after;
    endInsertRows();
}

void BrowseModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !filtered_) return;
    if (static_cast<int>(cursor_->rows()) <= shown_rows_) cursor_->fetch_more(256);
    sync_rows();
}

void BrowseModel::fetch_all() {
    while (!cursor_->count_known()) cursor_->fetch_more(4096);
    sync_rows();
}

std::uint32_t BrowseModel::recno_of(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    return cursor_->recno_at(static_cast<std::size_t>(row));
}

int BrowseModel::row_of(std::uint32_t recno, int hint) {
    // The search for the record may make the cursor read on, so the new rows are announced before
    // the caller uses the row number. A negative hint, as from a grid without a current row,
    // counts as 0.
    const long r = cursor_->row_of(recno, static_cast<std::size_t>(std::max(hint, 0)));
    sync_rows();
    return static_cast<int>(r);
}

void BrowseModel::refresh(bool filtered) {
    beginResetModel();
    cache_.clear();
    cursor_->set_filtered(filtered);
    // Asked of the cursor after the filter is set rather than taken from the argument: what
    // matters is whether the number of rows is known in advance. When it is not, a first batch is
    // fetched inside the reset, so it needs no insert signal.
    filtered_ = !cursor_->count_known();
    shown_rows_ = 0;
    if (filtered_) {
        cursor_->fetch_more(256);
        shown_rows_ = static_cast<int>(cursor_->rows());
    }
    endResetModel();
}

void BrowseModel::reread() {
    cache_.clear();
    // Rows appended through another cursor show up where the count is known.
    if (!filtered_ && table_.record_count() != cursor_->rows()) {
        refresh(false);
        return;
    }
    // The same rows with perhaps other contents: a repaint is enough, and the scroll position and
    // the current row stay.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Gives the cached cells of a row, reading the record when it is not cached. Null means there is
// nothing to show now, either because the row has no record or because the rows have shifted and a
// reset is queued. The pointer holds until the cache is next cleared, so it is for use at once and
// not for keeping.
const BrowseModel::RowCache* BrowseModel::row(int r) const {
    auto it = cache_.find(r);
    if (it != cache_.end()) return &it->second;
    const std::uint32_t recno = recno_of(r);
    // Looking up the record number can reveal that the rows have shifted. One reset is queued for
    // it, and shift_pending_ keeps further rows of the same paint from queueing more.
    if (cursor_->take_shift() && !shift_pending_) {
        shift_pending_ = true;
        // Not in the middle of a paint: the view reads every row again later.
        auto* self = const_cast<BrowseModel*>(this);
        QTimer::singleShot(0, self, [self] {
            self->shift_pending_ = false;
            self->beginResetModel();
            self->cache_.clear();
            self->endResetModel();
            emit self->rows_moved();
        });
        return nullptr;
    }
    if (recno == 0) return nullptr;
    // The view asks row by row for the rows it paints: a small cache of
    // whole rows keeps one positioning per row.
    if (cache_.size() > 512) cache_.clear();
    // Moves the position of the shared table, so other code must not count on the record it was on
    // before a paint.
    table_.go(recno);
    RowCache c;
    c.recno = recno;
    c.deleted = table_.deleted();
    c.cells.reserve(layout_.columns.size());
    for (const auto& col : layout_.columns) {
        const char type = table_.field(col.field).type;
        if (type == 'G')
            c.cells.push_back(table_.str(col.field).empty() ? QString() : QStringLiteral("Gen"));
        else if (type == 'M')
            c.cells.push_back(platform::to_qstring(table_.str(col.field)));
        else
            c.cells.push_back(platform::field_text(table_.str(col.field)).trimmed());
    }
    return &cache_.emplace(r, std::move(c)).first->second;
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RowCache* c = row(index.row());
    if (!c) return {};
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole) return c->deleted ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole && c->deleted) return QStringLiteral("삭제됨");
        return {};
    }
    if (role == Qt::BackgroundRole && c->deleted) return QColor(0xE0, 0xE0, 0xE0);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return c->cells[static_cast<std::size_t>(index.column() - 1)];
    return {};
}

QVariant BrowseModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    if (section == 0) return QString();
    return platform::to_qstring(layout_.columns[static_cast<std::size_t>(section - 1)].heading);
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() == 0) return f;
    const char type =
        table_.field(layout_.columns[static_cast<std::size_t>(index.column() - 1)].field).type;
    // Pictures and binary fields are shown, not edited as text.
    if (type != 'G' && type != '0' && type != 'B' && type != 'I') f |= Qt::ItemIsEditable;
    return f;
}

bool BrowseModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() == 0 || role != Qt::EditRole) return false;
    const std::uint32_t recno = recno_of(index.row());
    if (recno == 0) return false;
    const int field = layout_.columns[static_cast<std::size_t>(index.column() - 1)].field;
    const auto& info = table_.field(field);
    // Painting may have left the table on another record, so the position is set again right
    // before the write.
    table_.go(recno);
    const QString text = value.toString();
    try {
        if (info.type == 'C')
            table_.replace(field, platform::to_field(text, static_cast<std::size_t>(info.width)));
        else
            table_.replace(field, platform::from_qstring(text));
        table_.flush();
    } catch (const xbase::Error& e) {
        platform::message_box(e.what(), "Browse", platform::Buttons::ok, platform::Icon::stop);
        return false;
    }
    // A key field may have moved the row in the current order: the rows
    // are placed again.
    if (!table_.order().empty() && !filtered_) cursor_->reset();
    reread();
    return true;
}

// ---------------------------------------------------------------- lbrowse

lbrowse::lbrowse(const std::string& table_path, QWidget* parent) : QDialog(parent) {
    setObjectName("lbrowse");
    setWindowTitle(QStringLiteral("Browse"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 560);

    auto* top = new QHBoxLayout;
    tags_ = new core::lcombobox(this);
    tags_->setObjectName("tags");
    tags_->setMinimumWidth(120);
    search_ = new core::ltextbox(this);
    search_->setObjectName("search");
    fields_ = new core::lcombobox(this);
    fields_->setObjectName("fields");
    fields_->setMinimumWidth(120);
    auto* at = new core::lcommandbutton(this);
    at->setText("@");
    at->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* first = new core::lcommandbutton(this);
    first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    first->setObjectName("first");
    first->setText(QString());
    auto* last = new core::lcommandbutton(this);
    last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    last->setObjectName("last");
    last->setText(QString());
    top->addWidget(tags_);
    top->addWidget(search_, 1);
    top->addWidget(fields_);
    top->addWidget(at);
    top->addWidget(first);
    top->addWidget(last);

    grid_ = new BrowseGrid(this, this);
    grid_->verticalHeader()->show();
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto* bottom = new QHBoxLayout;
    deleted_ = new core::llabel(this);
    deleted_->setText(QStringLiteral("삭제됨"));
    deleted_->setObjectName("deleted");
    deleted_->setStyleSheet("color: #c00000; font-weight: bold;");
    deleted_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("삭제됨")) + 8);
    bottom->addWidget(deleted_);
    bottom->addStretch(1);
    auto add = [&](const char* caption) {
        auto* b = new core::lcommandbutton(this);
        b->setText(QString::fromUtf8(caption));
        // In a dialog Enter presses an auto-default button, so this is switched off; a stray Enter
        // in the grid must not pack or delete.
        b->setAutoDefault(false);
        b->setMinimumWidth(fontMetrics().horizontalAdvance(b->text()) + 24);
        buttons_.push_back(b);
        bottom->addWidget(b);
        return b;
    };
    auto* pack = add("Pack");
    auto* open = add("Open");
    auto* retry = add("retry");
    auto* from = add("From");
    bottom->addSpacing(16);
    auto* del = add("삭제");
    auto* rec = add("복구");
    auto* cpy = add("복사");
    auto* app = add("추가");
    for (auto* b : {at, first, last}) {
        b->setAutoDefault(false);
        buttons_.push_back(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    deleted_->setVisible(false);
    core::keep_form_size(this, {860, 560});

    search_->installEventFilter(this);
    connect(at, &QPushButton::clicked, this, [this] { add_filter(); });
    connect(at, &QWidget::customContextMenuRequested, this, [this] { clear_filter(); });
    connect(first, &QPushButton::clicked, this, [this] { go_first(); });
    connect(last, &QPushButton::clicked, this, [this] { go_last(); });
    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index in code does not reorder the table or clear the search text.
    connect(tags_, &QComboBox::activated, this, [this](int i) { choose_tag(i); });
    connect(fields_, &QComboBox::activated, this, [this](int i) { choose_field(i); });
    connect(pack, &QPushButton::clicked, this, [this] { do_pack(); });
    connect(open, &QPushButton::clicked, this, [this] { do_open(); });
    connect(retry, &QPushButton::clicked, this, [this] { do_retry(); });
    connect(from, &QPushButton::clicked, this, [this] { do_from(); });
    connect(del, &QPushButton::clicked, this, [this] { do_delete(true); });
    connect(rec, &QPushButton::clicked, this, [this] { do_delete(false); });
    connect(cpy, &QPushButton::clicked, this, [this] { do_copy(); });
    connect(app, &QPushButton::clicked, this, [this] { do_append(); });

    if (!table_path.empty()) {
        session_.open_path(table_path);
        setWindowTitle(platform::to_qstring(table_path));
        fill_tags();
        lay_out();
    }
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

lbrowse::~lbrowse() { finish(); }

QLabel* lbrowse::deleted_label() const { return deleted_; }
QLineEdit* lbrowse::search_box() const { return search_; }

QPushButton* lbrowse::button(const QString& caption) const {
    for (auto* b : buttons_)
        if (b->text() == caption || b->objectName() == caption) return b;
    return nullptr;
}

QString lbrowse::tr_text(const char* korean, const char* english) const {
    return QString::fromUtf8(core::g().clanguage == "english" ? english : korean);
}

// Runs f, which shows a dialog, with the counter raised. event() leaves the browser open while the
// counter is above zero; without it the browser could close itself when its own dialog takes the
// focus. The count goes down in a destructor, so it is right again when f throws too.
template <class F>
auto lbrowse::own_dialog(F f) -> decltype(f()) {
    ++own_dialogs_;
    struct Down {
        int& n;
        ~Down() { --n; }
    } down{own_dialogs_};
    // The dialog service places its dialogs over the active window: it must
    // be this one (a dialog that just closed may have left none active), or
    // the dialog would open behind a window that stays on top.
    if (isVisible()) QApplication::setActiveWindow(this);
    return f();
}

std::uint32_t lbrowse::current_recno() const {
    if (!model_) return 0;
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? model_->recno_of(i.row()) : 0;
}

// The first entry is blank and means no index order; choose_tag() relies on it being at index 0.
// The match with the table's order ignores case, and an order that is not among the tags selects
// the blank entry.
void lbrowse::fill_tags() {
    tags_->clear();
    tags_->addItem(QString());
    if (!session_.has_table()) return;
    for (const auto& t : session_.table().tags()) tags_->addItem(platform::to_qstring(t));
    const QString order = platform::to_qstring(session_.table().order());
    const int i = tags_->findText(order, Qt::MatchFixedString);
    tags_->setCurrentIndex(i < 0 ? 0 : i);
}

// Builds the grid anew from the session's table. The model keeps a reference to the table and a
// fixed column layout, so after an open or a pack a new one is made instead of resetting the old.
// Without a table the grid stays empty and the mark is hidden.
void lbrowse::lay_out() {
    core::g().menue.clear();
    fields_->clear();
    grid_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    if (!session_.has_table()) {
        show_deleted_mark();
        return;
    }
    xbase::Table& t = session_.table();
    model_ = new BrowseModel(t, browse_layout(t, session_.alias(), session_.path_mode()), this);
    model_->refresh(!session_.conditions().empty());
    grid_->setModel(model_);
    // Setting a model gives the grid a new selection model, so this connection has to be made
    // again after each setModel().
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { show_deleted_mark(); });
    // After a recount the current row keeps its record when that record is
    // among the rows at hand; the view stays where the user scrolled it.
    connect(model_, &BrowseModel::rows_moved, this, [this] {
        const long r = model_->cursor().known_row(last_recno_);
        if (r >= 0) grid_->setCurrentIndex(model_->index(static_cast<int>(r), 1));
        show_deleted_mark();
    });
    const int char_w = fontMetrics().horizontalAdvance('0');
    grid_->setColumnWidth(0, char_w * 3 + 8);
    const auto& cols = model_->layout().columns;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int c = static_cast<int>(i) + 1;
        const int heading = fontMetrics().horizontalAdvance(
            model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // The wider of contents and heading, plus a margin: 10 characters of 7 pixels under a
        // heading of 90 make 102.
        grid_->setColumnWidth(c, std::max(cols[i].width_chars * char_w, heading) + 12);
        grid_->setColumnHidden(c, cols[i].hidden);
    }
    for (const auto& name : model_->layout().chooser) fields_->addItem(platform::to_qstring(name));
    if (fields_->count() > 0) fields_->setCurrentIndex(0);
    go_row(0);
    grid_->setFocus();
}

// With true, the conditions or the order have changed: the rows are found again and the first
// becomes current. With false, only contents are expected to differ, so the model rereads and the
// current row is normally kept.
void lbrowse::refresh(bool filtered_change) {
    if (!model_) return;
    if (filtered_change) {
        model_->refresh(!session_.conditions().empty());
        go_row(0);
    } else {
        model_->reread();
        show_deleted_mark();
    }
}

// A row outside the list, such as -1 after a search without a hit or 0 in an empty table, leaves
// the grid without a current row and hides the mark.
void lbrowse::go_row(int row) {
    if (!model_) return;
    if (row < 0 || row >= model_->rowCount()) {
        grid_->setCurrentIndex({});
        show_deleted_mark();
        return;
    }
    const int col = std::max(grid_->currentIndex().column(), 1);
    const QModelIndex i = model_->index(row, col);
    grid_->setCurrentIndex(i);
    // By the mark column, so that the grid never scrolls its first columns away.
    grid_->scrollTo(model_->index(row, 0));
    show_deleted_mark();
}

// Besides setting the label, this remembers the current record in last_recno_, which the
// rows_moved handler uses to find the row again after a reset. A grid without a current record
// leaves the remembered number alone, because the reset has already cleared the current row when
// that handler runs.
void lbrowse::show_deleted_mark() {
    bool on = false;
    if (model_) {
        const std::uint32_t r = current_recno();
        if (r != 0) last_recno_ = r;
        if (r != 0) {
            xbase::Table& t = session_.table();
            t.go(r);
            on = t.deleted();
        }
    }
    deleted_->setVisible(on);
}

// A click without Shift sets the anchor; Shift alone hands the anchor and the clicked record to
// toggle_between(). A click on record 5 and a Shift click on 9 pass 5 and 9, and the anchor stays
// at 5 for the next Shift click. Shift together with Ctrl or Alt changes neither end.
void lbrowse::click_row(int row, int column, Qt::KeyboardModifiers modifiers) {
    if (!model_) return;
    const std::uint32_t recno = model_->recno_of(row);
    if (recno == 0) return;
    xbase::Table& t = session_.table();
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
        Qt::ShiftModifier) {
        end_ = recno;
        toggle_between(t, anchor_, end_);
    } else if (!(modifiers & Qt::ShiftModifier)) {
        anchor_ = recno;
    }
    if (column == 0) toggle_mark(t, recno);
    if (grid_->currentIndex().row() != row) grid_->setCurrentIndex(model_->index(row, 1));
    refresh(false);
}

void lbrowse::apply_filter_value(const std::string& value) {
    if (!session_.has_table() || fields_->currentIndex() < 0) return;
    const auto& chooser = model_->layout().chooser;
    const int f =
        session_.table().field_index(chooser[static_cast<std::size_t>(fields_->currentIndex())]);
    session_.add_condition(make_condition(session_.table(), f, value));
    refresh();
}

void lbrowse::run_search() {
    const QString text = search_->text().trimmed();
    if (text.isEmpty() || !session_.has_table()) return;
    if (text.startsWith('@')) {
        // A leading @ turns the search into a filter: "@ abc" filters the chosen field by "abc",
        // as the @ button does with the whole text of the box.
        apply_filter_value(platform::from_qstring(text.mid(1).trimmed()));
        return;
    }
    if (!session_.search(platform::from_qstring(text))) return;
    xbase::Table& t = session_.table();
    // Where the search stopped is noted before the model is refreshed, since filling the grid
    // moves the table. The end of the table gives 0, which then leaves no current row and scrolls
    // the grid to the bottom.
    const std::uint32_t at = t.eof() ? 0 : t.recno();
    model_->refresh(false);
    if (at == 0) {
        go_row(-1);
        grid_->scrollToBottom();
        return;
    }
    go_row(model_->row_of(at));
}

void lbrowse::add_filter() {
    apply_filter_value(platform::from_qstring(search_->text().trimmed()));
}

void lbrowse::clear_filter() {
    if (!session_.has_table()) return;
    session_.clear_conditions();
    refresh();
}

void lbrowse::choose_tag(int index) {
    if (!session_.has_table()) return;
    session_.set_order(index <= 0 ? std::string() : platform::from_qstring(tags_->itemText(index)));
    tags_->setCurrentIndex(std::max(index, 0));
    refresh();
}

void lbrowse::choose_field(int index) {
    fields_->setCurrentIndex(index);
    search_->clear();
}

void lbrowse::go_first() { go_row(0); }

void lbrowse::go_last() {
    if (!model_) return;
    // While a filter is on, the last row is not known until the cursor has read to the end, so the
    // rest is fetched before going there.
    model_->fetch_all();
    go_row(model_->rowCount() - 1);
}

void lbrowse::do_pack() {
    if (!session_.pack()) return;
    lay_out();
}

void lbrowse::do_open() {
    if (session_.path_mode()) {
        close();
        return;
    }
    // Ask first: a cancelled dialog leaves the current table as it was.
    const std::string chosen = own_dialog([&] {
        return platform::dialogs().open_file({tr_text("테이블 열기", "Open table").toStdString(),
                                              "dbf",
                                              "DataBase",
                                              platform::program_folder().string(),
                                              {}});
    });
    if (chosen.empty()) return;
    try {
        if (!session_.open_free(fs::path(chosen))) return;
        setWindowTitle(QString::fromStdString(chosen));
    } catch (const std::exception& e) {
        setWindowTitle(QStringLiteral("Browse"));
        own_dialog([&] {
            return platform::message_box(e.what(), "Browse", platform::Buttons::ok,
                                         platform::Icon::stop);
        });
    }
    // The anchor of the former table means nothing in the new one. The grid is laid out after an
    // error as well, so that it shows what the session holds now.
    anchor_ = end_ = 1;
    lay_out();
    fill_tags();
}

void lbrowse::do_retry() { lay_out(); }

void lbrowse::do_from() {
    if (!session_.has_table()) return;
    const std::string chosen = own_dialog([&] {
        return platform::dialogs().open_file(
            {tr_text("추가할 자료", "Rows to merge from").toStdString(),
             "dbf",
             "DataBase",
             platform::program_folder().string(),
             {}});
    });
    if (chosen.empty()) return;
    auto tell = [&](const QString& text, platform::Icon icon) {
        own_dialog([&] {
            return platform::message_box(text.toStdString(), "Browse", platform::Buttons::ok, icon);
        });
    };
    // The source is a cursor of the browser's own, never an alias of the
    // program: a copy named like the browsed table does not touch it.
    std::unique_ptr<xbase::Table> source;
    try {
        source = xbase::Table::open(fs::path(chosen), xbase::OpenMode::shared);
    } catch (const std::exception& e) {
        tell(QString::fromUtf8(e.what()), platform::Icon::stop);
        return;
    }
    xbase::Table& target = session_.table();
    // Only the number of fields is compared, which has to match before merge_missing() is called;
    // names and types are not looked at here.
    if (source->fields().size() != target.fields().size()) {
        tell(tr_text("필드 수가 다른 테이블입니다. 추가하지 않았습니다.",
                     "The table has another number of fields. Nothing was added."),
             platform::Icon::exclamation);
        return;
    }
    escape_ = false;
    // From here until the filter is removed, the application's events pass through eventFilter().
    // The callback has to process events, or Esc would not be seen before the merge ends. Both
    // ways out reset merging_ and remove the filter before a message is shown, since its buttons
    // could not be clicked otherwise.
    merging_ = true;
    qApp->installEventFilter(this);
    MergeResult r;
    try {
        r = merge_missing(target, *source, [this] {
            // Input is filtered for Esc alone while the merge runs.
            QCoreApplication::processEvents();
            return escape_;
        });
    } catch (const std::exception& e) {
        merging_ = false;
        qApp->removeEventFilter(this);
        tell(QString::fromUtf8(e.what()), platform::Icon::stop);
        return;
    }
    merging_ = false;
    qApp->removeEventFilter(this);
    source.reset();
    refresh();
    if (r.failed > 0)
        tell(tr_text("%1 행을 기록하지 못했습니다.", "%1 rows could not be written.").arg(r.failed),
             platform::Icon::exclamation);
}

bool lbrowse::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box searches (the text box would move on instead).
    if (watched == search_ && event->type() == QEvent::KeyPress && !merging_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            run_search();
            return true;
        }
    }
    if (!merging_) return QDialog::eventFilter(watched, event);
    // While a merge runs: Esc stops it, other input waits.
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape_ = true;
        // Esc is swallowed like the other keys, or the dialog would take it as a wish to close.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QDialog::eventFilter(watched, event);
}

// Marks or unmarks the current record and steps to the next row, so that pressing the button again
// goes on down the list. On the last row the current row stays.
void lbrowse::do_delete(bool mark) {
    if (!model_) return;
    const int row = grid_->currentIndex().row();
    const std::uint32_t recno = current_recno();
    if (recno == 0) return;
    mark_row(session_.table(), recno, mark);
    refresh(false);
    if (row + 1 < model_->rowCount()) go_row(row + 1);
    grid_->setFocus();
}

void lbrowse::do_copy() {
    if (!model_ || !session_.staging()) return;
    const int row = grid_->currentIndex().row();
    const std::uint32_t recno = current_recno();
    if (recno == 0) return;
    xbase::Table& t = session_.table();
    t.go(recno);
    std::uint32_t copy = 0;
    try {
        copy = copy_row(t, *session_.staging());
    } catch (const std::exception& e) {
        own_dialog([&] {
            return platform::message_box(e.what(), "Browse", platform::Buttons::ok,
                                         platform::Icon::stop);
        });
    }
    model_->refresh(!session_.conditions().empty());
    // A copy number of 0 means that the copy failed, and the former row becomes current again.
    // Otherwise the former row is passed as the hint for finding the copy.
    go_row(copy ? model_->row_of(copy, row) : row);
}

void lbrowse::do_append() {
    if (!model_) return;
    const std::uint32_t recno = append_row(session_.table());
    // The rows are found again before the new record's row is asked for; in an index order it need
    // not be the last one.
    model_->refresh(!session_.conditions().empty());
    go_row(model_->row_of(recno, 0));
    grid_->setFocus();
}

bool lbrowse::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && !finished_) {
        // Lost to another window of the program (not one of its own
        // dialogs, not another program): the browser closes.
        QTimer::singleShot(0, this, [this] {
            if (finished_ || own_dialogs_ > 0) return;
            QWidget* active = QApplication::activeWindow();
            if (active && active != this && !isAncestorOf(active)) close();
        });
    }
    return QDialog::event(event);
}

// The one clean-up, reached from done(), closeEvent() and the destructor; the flag makes the later
// calls do nothing. The model goes before the session closes the table it refers to.
void lbrowse::finish() {
    if (finished_) return;
    finished_ = true;
    grid_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    // Asked while the session still has its table, since the test needs its alias and path; the
    // answer is acted on after the close.
    const bool postal_tree = shows_base_postal_tree();
    try {
        session_.close();
    } catch (const std::exception& e) {
        platform::message_box(e.what(), "Browse", platform::Buttons::ok, platform::Icon::stop);
    }
    // The free-mode openers' cleanup released these; path mode replaces them.
    auto& w = core::windows();
    if (w.create_popup) w.create_popup();
    if (w.create_contacts) w.create_contacts();
    if (w.replace_login) w.replace_login();
    if (w.set_login_notice) w.set_login_notice(core::g().menua);
    if (postal_tree) rebuild_postal_lookup();
}

// True when the browsed table is the address tree in the base folder and not another file of that
// name. equivalent() compares the files themselves, so different spellings of a path do not
// matter; when the comparison fails with an error it gives false.
bool lbrowse::shows_base_postal_tree() {
    if (!session_.has_table() || session_.alias() != "posddds") return false;
    if (xbase::trim(core::g().tdir(4)) != "posddds") return false;
    const std::string base(xbase::trim(core::g().ldir(1)));
    if (base.empty()) return false;
    std::error_code ec;
    return fs::equivalent(session_.table().path(),
                          xbase::find_nocase(platform::host_path(base), "posddds.dbf"), ec);
}

// The flattened address list is derived from the tree and built by the
// set-up only when its file is missing, so an edit of the tree is carried
// over by dropping the list and running the set-up.
void lbrowse::rebuild_postal_lookup() {
    core::g().tdir(4).clear();
    const fs::path base = platform::host_path(xbase::trim(core::g().ldir(1)));
    std::error_code ec;
    for (const char* name : {"adposddd.dbf", "adposddd.cdx"}) {
        const fs::path file = xbase::find_nocase(base, name);
        fs::remove(file, ec);
    }
    if (auto& run = core::windows().run_setup) run(2);
}

void lbrowse::done(int result) {
    finish();
    QDialog::done(result);
}

void lbrowse::closeEvent(QCloseEvent* event) {
    finish();
    QDialog::closeEvent(event);
}

lbrowse* open_lbrowse(const std::string& table_path) {
    if (g_open) {
        // Closing only schedules the deletion, so the old form is deleted here at once and there
        // are not two browsers side by side. If it is already gone the pointer is null and the
        // delete does nothing.
        g_open->close();
        delete g_open.data();
    }
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    lbrowse* form = nullptr;
    try {
        form = new lbrowse(table_path, parent);
    } catch (const std::exception& e) {
        platform::message_box(e.what(), "Browse", platform::Buttons::ok, platform::Icon::stop);
        return nullptr;
    }
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

lbrowse* current_lbrowse() { return g_open.data(); }

}  // namespace datastore
