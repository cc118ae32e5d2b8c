/*
 * Shows and edits dishes in one dialog: a dish list on the left, and the cooking text, ingredient
 * lines and nine nutrient totals of the current dish on the right. The widgets hold little data:
 * two table models keep record numbers and read the open tables while painting, and changes go
 * through DishEditor, after which refresh_dishes(), show_dish() or refresh_lines() bring the view
 * back in step. The tables' current row is shared state, so reads put it back and rebuilds of the
 * list block selection signals. The cooking text is written late, under a dirty flag, and has to
 * be stored before the dish row moves. Closing runs once through finish_close(), and deferred
 * calls check for a closed or destroyed form first.
 */
#include "basedata/ui/lbase11.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "basedata/dish_cards.h"
#include "basedata/lbase21.h"
#include "core/globals.h"
#include "core/lpopup.h"
#include "core/olist.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace basedata::ui {

using xbase::K;
using xbase::Table;

namespace {

constexpr int form_width = 780;
constexpr int form_height = 452;
// The two heights of the cooking text. With the print range panel open the text ends at 4 + 54 =
// 58 and the panel runs from 60 to 94, the same lower edge as the full text at 4 + 90, so the line
// grid below never has to move.
constexpr int cook_full = 90;
constexpr int cook_short = 54;
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);

QString q(std::string_view cp949) { return platform::field_text(cp949); }
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

void take_input_method(QWidget* w) {
    w->setAttribute(Qt::WA_InputMethodEnabled, true);
    w->setInputMethodHints(Qt::ImhNone);
}

// Shows an error in a stop box as its number and, on the next line, its text. Exceptions that do
// not come from the table engine have no code and show 0.
void report(const std::exception& e) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    platform::message_box(std::to_string(number) + "\n" + e.what(), "morva95",
                          platform::Buttons::ok, platform::Icon::stop);
}

void set_colour(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Text cells of the grids take the desktop's input method.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Called when a cell's editor is being created, before a key reaches it, so the owner learns
    // that editing has begun even if the text is left unchanged.
    std::function<void(const QModelIndex&)> on_editor;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (w) take_input_method(w);
        if (on_editor) on_editor(index);
        return w;
    }
};

// Reads a row of a cursor and gives the cursor its row back.
struct Visit {
    // The table is held by reference and its place is noted before go() moves it, so the table
    // must outlive the visit. The end-of-file state is kept apart from the record number because
    // it needs its own way back.
    Table& t;
    std::uint32_t at;
    bool was_eof;
    Visit(Table& table, std::uint32_t r) : t(table), at(table.recno()), was_eof(table.eof()) {
        t.go(r);
    }
    // A cursor that stood past the last row is sent there again: with 12 rows it goes to 13. The
    // count is read at this moment, so rows appended during the visit do not turn the old end
    // position into a real row.
    ~Visit() { t.go(was_eof ? t.record_count() + 1 : at); }
};

// Becomes null by itself when the dialog is destroyed. A form that is closed but not yet deleted
// is still held here, which is why current_lbase11() also asks closed().
QPointer<lbase11> g_open;

// Fields of the grid's columns 1 to 8, found at column - 1: column 5 reads index 4, `umass`.
// Column 0 is the deletion mark and has no field, so the order here must follow the headers and
// the column tests in LineModel.
constexpr const char* line_fields[] = {"foodstuffs", "std1",  "std2", "unit",
                                       "umass",      "ssort", "memo", "media"};

}  // namespace

// ---------------------------------------------------------------- DishListModel

DishListModel::DishListModel(lbase11& form, DishEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), form_(form), editor_(editor) {}

int DishListModel::rowCount(const QModelIndex& p) const {
    return p.isValid() ? 0 : static_cast<int>(rows_.size());
}
int DishListModel::columnCount(const QModelIndex& p) const { return p.isValid() ? 0 : 2; }

// Painting asks for cells at any moment, and each read has to move the dish table. The visit gives
// the row back, because the table's current row is what the rest of the screen treats as the
// current dish.
QVariant DishListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    Table& d = editor_.dishes();
    Visit v(d, rows_[static_cast<std::size_t>(index.row())]);
    if (index.column() == 0) return d.deleted() ? u("■") : QString();
    return q(xbase::rtrim(d.str("menu")));
}

QVariant DishListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return section == 1 ? header_ : QString();
}

Qt::ItemFlags DishListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 1) f |= Qt::ItemIsEditable;
    return f;
}

bool DishListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the name column can be written. The row of the index is not passed on, since the rename
    // applies to the current dish, which follows the list's selection.
    if (role != Qt::EditRole || index.column() != 1) return false;
    // After the editor has gone: the rename rebuilds the list.
    QTimer::singleShot(0, &form_, [f = &form_, typed = value.toString()] {
        if (!f->closed()) f->rename_current(typed);
    });
    return true;
}

void DishListModel::reload() {
    beginResetModel();
    rows_ = editor_.dish_rows();
    endResetModel();
}

// Finds where a record stands in the list as last loaded, or -1 when it is not shown, for instance
// after a filter has left it out.
int DishListModel::row_of(std::uint32_t recno) const {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// Gives 0 for a row outside the list. Record numbers start at 1, so callers test for 0 to mean
// that there is no row to act on.
std::uint32_t DishListModel::recno_at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                            : 0;
}

void DishListModel::set_header(const QString& h) {
    header_ = h;
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

// ---------------------------------------------------------------- LineModel

LineModel::LineModel(lbase11& form, DishEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), form_(form), editor_(editor) {}

int LineModel::rowCount(const QModelIndex& p) const {
    return p.isValid() ? 0 : static_cast<int>(rows_.size());
}
int LineModel::columnCount(const QModelIndex& p) const { return p.isValid() ? 0 : 9; }

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role == Qt::TextAlignmentRole && index.column() == 5)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    Table& l = editor_.lines();
    Visit v(l, rows_[static_cast<std::size_t>(index.row())]);
    if (index.column() == 0) return l.deleted() ? u("■") : QString();
    const char* field = line_fields[index.column() - 1];
    const std::string s = l.str(field);
    // A picture is only announced by a placeholder; the field's bytes are never drawn in the grid.
    if (index.column() == 8) return s.empty() ? QString() : u("(picture)");
    if (index.column() == 5) return q(xbase::trim(s));
    // The grid shows only the first line of a memo, cut to 20 characters. The edit role skips this
    // branch and gets the whole text, as otherwise opening and leaving the cell would store the
    // shortened one.
    if (index.column() == 7 && role == Qt::DisplayRole) {
        const QString memo = q(s);
        return memo.section('\n', 0, 0).left(20);
    }
    // Key fields are padded with blanks to their width. They are trimmed for the editor so that
    // typing starts right after the name and not behind the padding.
    return q(role == Qt::EditRole && index.column() <= 4 ? std::string(xbase::rtrim(s)) : s);
}

QVariant LineModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    switch (section) {
        case 1:
        case 2:
        case 3:
        case 4:
            return keys_[static_cast<std::size_t>(section - 1)];
        case 5:
            return quantity_;
        case 6:
            return QStringLiteral("SS");
        case 7:
            return QStringLiteral("mem");
        case 8:
            return QStringLiteral("med");
        default:
            return QString();
    }
}

Qt::ItemFlags LineModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The deletion mark in column 0 and the picture in column 8 stay read-only; the mark is
    // changed by a mouse click in lbase11::eventFilter().
    if (index.column() >= 1 && index.column() <= 7) f |= Qt::ItemIsEditable;
    return f;
}

bool LineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    // Stored now, in the order typed: the grid keeps its rows (a key cell's
    // picker opens once the editor has gone), so the editor that Tab or
    // Enter opens next stays open for the keys that follow.
    if (!form_.closed()) form_.line_typed(index.row(), index.column(), value.toString());
    return true;
}

// Repaints one line without a model reset. A reset would close an editor that is open in another
// cell, so this is the way to show a stored value while the user goes on typing.
void LineModel::refresh_row(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void LineModel::reload() {
    beginResetModel();
    rows_ = editor_.shown_lines();
    endResetModel();
}

std::uint32_t LineModel::recno_at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                            : 0;
}

int LineModel::row_of(std::uint32_t recno) const {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void LineModel::set_quantity_header(const QString& h) {
    // The header is set each time the current line changes, mostly to the same text, so an
    // unchanged one raises no signal and no repaint.
    if (h == quantity_) return;
    quantity_ = h;
    emit headerDataChanged(Qt::Horizontal, 5, 5);
}

// ---------------------------------------------------------------- lbase11

lbase11::lbase11(const std::string& caption, QWidget* parent) : QDialog(parent), caption_(caption) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(platform::to_qstring(caption));
    setProperty("help_topic", lbase11_help);
    setFixedSize(form_width, form_height);

    // Both models take a reference to the editor in build(), so it has to exist before that call.
    editor_ = std::make_unique<DishEditor>();
    // Notes what the cost sheet had copied when this screen opened. A later paste compares against
    // it to tell whether the cost sheet's copy is newer than that.
    if (core::g().lpopup) costsheet_seen_ = core::g().lpopup->fss(core::lpopup::Caller::costsheet);
    build();

    if (auto p = datastore::window_position(lbase11_form)) {
        move(p->left, p->top);
    } else if (parentWidget()) {
        const QRect pr = parentWidget()->frameGeometry();
        move(pr.center() - rect().center());
    }
    // refresh_dishes() selects the current dish with signals blocked, so nothing fills the
    // right-hand side until show_dish() is called. The two belong together in this order wherever
    // the dish list may have changed.
    refresh_dishes();
    show_dish();
    // The registry keeps this callback beyond the constructor, so it holds a guarded pointer and
    // does nothing once the form is gone.
    core::register_open_screen(lbase11_code, [self = QPointer<lbase11>(this)] {
        if (self) self->close_screen();
    });
}

lbase11::~lbase11() {
    finish_close();
    // Deletion on close is deferred, so when the screen is opened again this destructor can run
    // after g_open already points to the new form. The comparison keeps the old form from clearing
    // it.
    if (g_open == this) g_open = nullptr;
}

QPushButton* lbase11::dish_button(const QString& caption) const {
    for (auto* b : dish_buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

// Looks a button up by the text it shows now. The move button reads "붙임" while a move is pending,
// so it is not found as "옮김" during that time.
QPushButton* lbase11::line_button(const QString& caption) const {
    for (auto* b : line_buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

void lbase11::build() {
    auto label = [this](const char* text, int x, int y, int w, QWidget* parent = nullptr) {
        auto* l = new QLabel(u(text), parent ? parent : this);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto push = [this](const char* text, int x, int y, int w, QWidget* parent = nullptr) {
        auto* b = new QPushButton(u(text), parent ? parent : this);
        b->setGeometry(x, y, w, 25);
        // Push buttons in a dialog are auto-default, and Enter in the search box would press one
        // of them as well as start the search.
        b->setAutoDefault(false);
        return b;
    };
    // Wraps a slot so that nothing runs on a closed form and no exception travels out into Qt's
    // event loop, which cannot carry it; the error is shown instead.
    auto guard = [this](auto fn) {
        return [this, fn] {
            if (closed_) return;
            try {
                fn();
            } catch (const std::exception& e) {
                report(e);
            }
        };
    };

    // Search and the dish list.
    label("검색어", 4, 4, 44);
    search_ = new QLineEdit(this);
    search_->setGeometry(50, 4, 136, 22);
    take_input_method(search_);
    at_ = push("@", 188, 3, 26);
    dish_deleted_ = label("삭제됨", 4, 28, 60);
    set_colour(dish_deleted_, Qt::red);
    dish_deleted_->hide();

    dishes_ = new QTableView(this);
    dishes_->setGeometry(4, 50, 210, 332);
    dish_model_ = new DishListModel(*this, *editor_, this);
    dishes_->setModel(dish_model_);
    auto* name_delegate = new CellDelegate(dishes_);
    // Opening the editor on a name reports both focus and typing at once, so the rename that may
    // follow finds the editor already told.
    name_delegate->on_editor = [this](const QModelIndex&) {
        editor_->name_focused();
        editor_->name_typed();
    };
    dishes_->setItemDelegate(name_delegate);
    dishes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dishes_->setSelectionMode(QAbstractItemView::SingleSelection);
    dishes_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    dishes_->verticalHeader()->hide();
    dishes_->verticalHeader()->setDefaultSectionSize(20);
    dishes_->setColumnWidth(0, 22);
    dishes_->horizontalHeader()->setStretchLastSection(true);
    // An item view receives its mouse events on the viewport and its key presses on the view
    // itself. The dish list needs only the mouse; the line grid further down is filtered on both.
    dishes_->viewport()->installEventFilter(this);

    // Dish buttons, with the New marks beside "추가".
    const int by = 386;
    const char* dish_caps[] = {"삭제", "복구", "복사", "옮김"};
    for (int i = 0; i < 4; ++i) dish_buttons_.push_back(push(dish_caps[i], 4 + i * 53, by, 51));
    print_ = push("", 4, by + 28, 40);
    print_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    print_->setToolTip(u("인쇄"));
    dish_buttons_.push_back(push("붙임", 46, by + 28, 51));
    dish_buttons_.push_back(push("추가", 99, by + 28, 51));
    new_mark_ = label("New", 152, by + 29, 40);
    hand_mark_ = label("☞", 193, by + 28, 22);
    for (QLabel* l : {new_mark_, hand_mark_}) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        l->setFont(f);
        l->setAutoFillBackground(true);
        l->hide();
    }
    blink_ = new QTimer(this);
    blink_->setInterval(200);
    connect(blink_, &QTimer::timeout, this, [this] { blink(); });

    // Cooking text and the range panel.
    cook_ = new QPlainTextEdit(this);
    cook_->setGeometry(222, 4, 554, cook_full);
    take_input_method(cook_);
    cook_->installEventFilter(this);
    // Only the user's typing may raise this flag. show_dish() blocks the signal while it loads a
    // dish's text, so that merely walking through the list writes nothing.
    connect(cook_, &QPlainTextEdit::textChanged, this, [this] { cook_dirty_ = true; });

    panel_ = new QFrame(this);
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setGeometry(222, 4 + cook_short + 2, 554, 34);
    opt_from_ = new QRadioButton(panel_);
    opt_from_->setGeometry(6, 6, 20, 22);
    opt_from_->setChecked(true);
    from_ = new QLineEdit(panel_);
    from_->setGeometry(28, 6, 170, 22);
    take_input_method(from_);
    label("~", 202, 6, 12, panel_);
    opt_to_ = new QRadioButton(panel_);
    opt_to_->setGeometry(216, 6, 20, 22);
    to_ = new QLineEdit(panel_);
    to_->setGeometry(238, 6, 170, 22);
    take_input_method(to_);
    auto* ok = push("확인", 414, 4, 66, panel_);
    auto* cancel = push("취소", 482, 4, 66, panel_);
    panel_->hide();

    // The line grid.
    line_deleted_ = label("삭제됨", 222, 96, 60);
    set_colour(line_deleted_, Qt::red);
    line_deleted_->hide();
    lines_ = new QTableView(this);
    lines_->setGeometry(222, 118, 554, 222);
    line_model_ = new LineModel(*this, *editor_, this);
    {
        const std::string lang = core::g().clanguage;
        const std::pair<const char*, std::pair<const char*, const char*>> keys[] = {
            {"foodstuffs", {"Foodstuff", "식품 재료명"}},
            {"std1", {"Standard1", "규격1"}},
            {"std2", {"Standard2", "규격2"}},
            {"unit", {"Unit", "단위"}}};
        std::array<QString, 4> h;
        // The Korean caption is the starting value and, with an empty language, the final one.
        // Otherwise the definitions are asked with the English text and the Korean text as inputs,
        // and a failure leaves the Korean caption for that column alone.
        for (std::size_t i = 0; i < 4; ++i) {
            std::string text = K(keys[i].second.second);
            if (!lang.empty()) {
                try {
                    text = core::changedefine(lbase11_form, keys[i].first, keys[i].second.first,
                                              text, lang);
                } catch (const std::exception&) {
                    // Without the definitions table the Korean header stands.
                }
            }
            h[i] = q(xbase::rtrim(text));
        }
        line_model_->set_key_headers(h);
    }
    lines_->setModel(line_model_);
    // Enter ends a cell's edit as Tab does: on to the next cell of the line.
    lines_->setItemDelegate(new core::PageCellDelegate(lines_));
    lines_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    lines_->verticalHeader()->hide();
    lines_->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {22, 150, 78, 78, 40, 72, 30, 42, 40};
    for (int c = 0; c < 9; ++c) lines_->setColumnWidth(c, widths[c]);
    lines_->horizontalHeader()->setStretchLastSection(true);
    lines_->viewport()->installEventFilter(this);
    lines_->installEventFilter(this);
    lines_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lines_, &QWidget::customContextMenuRequested, this, guard([this] {
                const QModelIndex i =
                    lines_->indexAt(lines_->viewport()->mapFromGlobal(QCursor::pos()));
                if (i.isValid()) line_right_click(i.row(), i.column());
            }));
    connect(lines_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        try {
            line_double_click(i.row(), i.column());
        } catch (const std::exception& e) {
            report(e);
        }
    });
    // setModel() gives the view a new selection model, so this connection has to come after it;
    // the same holds for the dish list's below.
    connect(lines_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                if (closed_ || !i.isValid()) return;
                try {
                    line_cell(i.row(), i.column());
                } catch (const std::exception& e) {
                    report(e);
                }
            });

    // Line buttons.
    const char* line_caps[] = {"삭제", "복구", "옮김", "추가", "삽입"};
    for (int i = 0; i < 5; ++i) line_buttons_.push_back(push(line_caps[i], 222 + i * 62, 344, 60));
    // The move button is remembered by pointer because its caption changes while a move is pending
    // and can no longer identify it.
    line_move_ = line_buttons_[2];

    // The nutrient panel: three rows of three.
    const auto entries = panel_entries();
    // Fills the panel row by row. Entry 5, the sixth, stands in column 5 % 3 = 2 and row 5 / 3 =
    // 1, so at x = 222 + 372 = 594 and y = 376 + 24 = 400, with its value 104 further right.
    for (int i = 0; i < 9; ++i) {
        const int x = 222 + (i % 3) * 186;
        const int y = 376 + (i / 3) * 24;
        const PanelEntry& e = entries[static_cast<std::size_t>(i)];
        std::string text(xbase::rtrim(e.name));
        if (!xbase::trim(e.unit).empty()) text += "(" + std::string(xbase::trim(e.unit)) + ")";
        names_[static_cast<std::size_t>(i)] = new QLabel(q(text), this);
        names_[static_cast<std::size_t>(i)]->setGeometry(x, y, 104, 22);
        auto* v = new QLabel(this);
        v->setGeometry(x + 104, y, 76, 22);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        QFont f(QStringLiteral("Monospace"));
        f.setStyleHint(QFont::TypeWriter);
        v->setFont(f);
        values_[static_cast<std::size_t>(i)] = v;
    }

    // Wiring.
    connect(search_, &QLineEdit::returnPressed, this, guard([this] { run_search(); }));
    connect(at_, &QPushButton::clicked, this, guard([this] { run_contains(); }));
    connect(dishes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (closed_ || !i.isValid()) return;
                try {
                    go_dish_row(i.row());
                } catch (const std::exception& e) {
                    report(e);
                }
            });
    for (auto* b : dish_buttons_)
        connect(b, &QPushButton::clicked, this, guard([this, b] { press_dish(b->text()); }));
    // Captions select the action in press_line(). The move button always sends "옮김": with the "붙임"
    // it shows during a move, the second press would match no branch and the move would never end.
    for (auto* b : line_buttons_)
        connect(b, &QPushButton::clicked, this,
                guard([this, b] { press_line(b == line_move_ ? u("옮김") : b->text()); }));
    connect(print_, &QPushButton::clicked, this, guard([this] { press_print(); }));
    connect(ok, &QPushButton::clicked, this, guard([this] { press_panel_ok(); }));
    connect(cancel, &QPushButton::clicked, this, guard([this] { press_panel_cancel(); }));

    // Tab order: search, list, cooking text, lines, buttons.
    setTabOrder(search_, at_);
    setTabOrder(at_, dishes_);
    setTabOrder(dishes_, cook_);
    setTabOrder(cook_, lines_);
    cook_->setTabChangesFocus(true);
}

// ---------------------------------------------------------------- showing

void lbase11::refresh_dishes() {
    // The record number is taken before the reload because row positions can shift. When the table
    // stands on no dish it is 0, which is not in the list, so nothing gets selected.
    const std::uint32_t at = editor_->on_dish() ? editor_->dishes().recno() : 0;
    // Without the block, selecting the row would call go_dish_row() and with it show_dish(), in
    // the middle of the refresh. Callers show the dish themselves afterwards.
    const QSignalBlocker block(dishes_->selectionModel());
    dish_model_->reload();
    const int row = dish_model_->row_of(at);
    if (row >= 0) {
        dishes_->setCurrentIndex(dish_model_->index(row, 1));
        dishes_->scrollTo(dish_model_->index(row, 1));
    }
}

// Brings everything on the right in line with the dish table's current row. Pending cooking text
// is written first to that same row, so code that moves the row must store the text beforehand, as
// go_dish_row() does; otherwise it would land in the next dish.
void lbase11::show_dish() {
    store_cooking_text();
    DishEditor& e = *editor_;
    dish_deleted_->setVisible(e.dish_deleted());
    // A dish without a name is marked by two blinking labels. They restart from a fixed colour
    // pair here, and the timer is started only if it is not yet running.
    if (e.unnamed()) {
        new_mark_->show();
        hand_mark_->show();
        new_blue_ = true;
        set_colour(new_mark_, blue);
        set_colour(hand_mark_, yellow);
        if (!blink_->isActive()) blink_->start();
    } else {
        blink_->stop();
        new_mark_->hide();
        hand_mark_->hide();
    }
    dish_model_->set_header(q(xbase::rtrim(e.dish())));
    put_range_name();
    {
        const QSignalBlocker block(cook_);
        cook_->setPlainText(e.on_dish() ? q(e.dishes().str("cook")).remove(QChar('\r'))
                                        : QString());
    }
    cook_dirty_ = false;
    // The editor has to take up the dish first: the current line passed to the refresh and the
    // totals shown by it are read from the editor afterwards.
    e.show_dish();
    refresh_lines(e.current_line());
}

// While the range panel is open, the box whose radio button is chosen follows the dish list, so a
// range can be picked by choosing a side and then a dish.
void lbase11::put_range_name() {
    // A closed panel is given the current name in both boxes when it opens,
    // so only an open one needs the name now.
    if (panel_->isHidden()) return;
    const QString name = q(xbase::rtrim(editor_->dish()));
    (opt_from_->isChecked() ? from_ : to_)->setText(name);
}

// Reloads the lines and stands on the given record. If it is no longer shown, or is 0, the first
// line takes its place; a dish without lines leaves the grid with no current cell.
void lbase11::refresh_lines(std::uint32_t stand_on) {
    {
        const QSignalBlocker block(lines_->selectionModel());
        line_model_->reload();
        int row = line_model_->row_of(stand_on);
        if (row < 0 && line_model_->rowCount() > 0) row = 0;
        if (row >= 0) {
            // Column 0 holds only the mark, so the current cell is kept at column 1 or beyond.
            // After a reset the index is invalid with column -1, which also gives 1.
            lines_->setCurrentIndex(
                line_model_->index(row, std::max(1, lines_->currentIndex().column())));
            // Selection signals are blocked here, so line_cell() does not run and the editor has
            // to be told directly which line is current.
            editor_->stand_on(line_model_->recno_at(row));
        }
    }
    update_line_labels();
    refresh_panel();
}

void lbase11::update_line_labels() {
    const std::uint32_t line = editor_->current_line();
    if (!line) {
        line_deleted_->hide();
        // Without a line there is no unit to read, and the quantity header falls back to the form
        // used for kg.
        line_model_->set_quantity_header(q(quantity_header("kg")));
        return;
    }
    Table& l = editor_->lines();
    Visit v(l, line);
    line_deleted_->setVisible(l.deleted());
    line_model_->set_quantity_header(q(quantity_header(l.str("unit"))));
}

void lbase11::refresh_panel() {
    // Panel cells are numbered from 1 in the editor and from 0 here, so label 0 shows value 1 and
    // label 8 shows value 9.
    for (std::size_t i = 0; i < 9; ++i)
        values_[i]->setText(QString::fromLatin1(panel_number(DishEditor::panel_value(i + 1))));
}

// Swaps the two colours on each tick, every 200 ms, so a full cycle takes 400 ms. new_blue_ tells
// which label is blue now and must agree with the colours set in show_dish().
void lbase11::blink() {
    if (new_blue_) {
        set_colour(new_mark_, yellow);
        set_colour(hand_mark_, blue);
    } else {
        set_colour(hand_mark_, yellow);
        set_colour(new_mark_, blue);
    }
    new_blue_ = !new_blue_;
}

void lbase11::go_dish_row(int row) {
    const std::uint32_t rec = dish_model_->recno_at(row);
    if (!rec) return;
    // Must come before the move: the text still belongs to the dish being left, and it is written
    // to whatever row the table stands on.
    store_cooking_text();
    editor_->dishes().go(rec);
    show_dish();
}

void lbase11::store_cooking_text() {
    if (!cook_dirty_ || !editor_->on_dish()) return;
    cook_dirty_ = false;
    editor_->store_cooking(platform::from_qstring(cook_->toPlainText()));
}

// ---------------------------------------------------------------- search

void lbase11::run_search() {
    const std::string typed = platform::from_qstring(search_->text());
    // A search that returns false leaves the list, the current dish and the focus as they are, so
    // the user can go on typing in the search box.
    if (!editor_->search(typed)) return;
    refresh_dishes();
    show_dish();
    dishes_->setFocus();
}

void lbase11::run_contains() {
    std::string typed = platform::from_qstring(search_->text());
    // One leading "@" is taken as a mark and not as part of the text: "@김치" looks for "김치", and
    // the box then shows it without the mark.
    if (typed.starts_with('@')) {
        typed.erase(0, 1);
        search_->setText(q(typed));
    }
    editor_->contains(typed);
    refresh_dishes();
    show_dish();
    dishes_->setFocus();
}

void lbase11::rename_current(const QString& typed) {
    editor_->name_typed();
    if (editor_->name_left(platform::from_qstring(typed))) {
        refresh_dishes();
        show_dish();
    }
    // The focus is set only after the current event has been handled, when closing the cell editor
    // can no longer take it elsewhere. The form may close in between, hence both checks.
    QTimer::singleShot(0, this, [self = QPointer<lbase11>(this)] {
        if (self && !self->closed_) self->dishes_->setFocus();
    });
}

// ---------------------------------------------------------------- lines

void lbase11::line_cell(int row, int column) {
    const std::uint32_t line = line_model_->recno_at(row);
    if (!line) return;
    editor_->click_line(line);
    // The four key columns also report focus, which lets the editor know the line's key as it was
    // before a picker can change it.
    if (column >= 1 && column <= 4) editor_->key_focused(line);
    update_line_labels();
}

void lbase11::line_double_click(int row, int column) {
    const std::uint32_t line = line_model_->recno_at(row);
    if (!line) return;
    editor_->click_line(line);
    // The mark column is handled on mouse release in eventFilter(), so a double click does nothing
    // more with it here.
    if (column == 0) return;
    if (column == 6) {
        editor_->toggle_class(line);
        line_model_->reload();
        // The reload resets the model and loses the current cell, so it is put back on the class
        // column just clicked.
        lines_->setCurrentIndex(line_model_->index(row, column));
        return;
    }
    if (column >= 1 && column <= 4) {
        Table& l = editor_->lines();
        Visit v(l, line);
        const std::string name(xbase::rtrim(l.str("foodstuffs")));
        open_picker(line, name);
    }
}

void lbase11::line_right_click(int row, int column) {
    if (column < 1 || column > 4) return;
    const std::uint32_t line = line_model_->recno_at(row);
    if (!line) return;
    // The popup is a single shared window, created by whichever use comes first and then kept in
    // the global state.
    if (!core::g().lpopup) core::create_lpopup();
    core::lpopup* popup = core::g().lpopup;
    lines_->setCurrentIndex(line_model_->index(row, column));
    editor_->click_line(line);
    editor_->popup_opened(line);
    std::string name;
    {
        Table& l = editor_->lines();
        Visit v(l, line);
        name = xbase::rtrim(l.str("foodstuffs"));
    }
    // The popup is shared, so the connection serves one closing only; a lasting one would pile up
    // with each right click and run a command several times. It is made before the popup is set up
    // so that no signal is missed.
    connect(popup, &core::lpopup::left, this, &lbase11::popup_left, Qt::SingleShotConnection);
    popup->change(lbase11_popup_form, name, K("찾아보기"), K("복사"), K("붙여넣기"), K("삭제"),
                  K("복구"), K("추가"), lbase11_popup_opener);
}

// Carries out the command chosen in the popup. The opener's name goes to the editor, which turns
// it into a command; delete, recall and append then go through press_line(), so popup and buttons
// behave alike.
void lbase11::popup_left() {
    if (closed_) return;
    core::lpopup* popup = core::g().lpopup;
    const std::string opener = popup ? popup->opener() : std::string();
    // What was copied on the cost sheet since this screen's own copy.
    const std::string dish_copy = core::g().tdir(4);
    try {
        const PopupCommand cmd = editor_->take_popup_command(opener);
        const std::uint32_t line = editor_->current_line();
        switch (cmd) {
            case PopupCommand::none:
                if (popup) {
                    // A copy: the cost sheet's copy as it is now is no longer newer.
                    costsheet_seen_ = popup->fss(core::lpopup::Caller::costsheet);
                    if (line) editor_->key_focused(line);
                }
                break;
            case PopupCommand::search: {
                Table& l = editor_->lines();
                std::string name;
                {
                    Visit v(l, line);
                    name = xbase::rtrim(l.str("foodstuffs"));
                }
                open_picker(line, name);
                break;
            }
            case PopupCommand::paste: {
                // Chooses between this screen's own copy and the cost sheet's, with the cost
                // sheet's earlier value showing whether that copy has changed since. Without a
                // popup the cost sheet's side is empty.
                const std::string key = paste_key(
                    dish_copy, popup ? popup->fss(core::lpopup::Caller::costsheet) : std::string(),
                    costsheet_seen_);
                const std::uint32_t rec = editor_->paste_line(key);
                refresh_lines(rec);
                break;
            }
            case PopupCommand::delete_line:
                press_line(u("삭제"));
                break;
            case PopupCommand::recall_line:
                press_line(u("복구"));
                break;
            case PopupCommand::append:
                press_line(u("추가"));
                break;
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

void lbase11::line_typed(int row, int column, const QString& text) {
    const std::uint32_t line = line_model_->recno_at(row);
    if (!line) return;
    editor_->click_line(line);
    try {
        if (column >= 1 && column <= 4) {
            editor_->cell_typed();
            std::string search = platform::from_qstring(text);
            // Text typed in the first column is itself what the picker searches for. In the other
            // key columns it is not used: typing in `std1` on a line for "rice" searches for
            // "rice".
            if (column != 1) {
                Table& l = editor_->lines();
                Visit v(l, line);
                search = xbase::rtrim(l.str("foodstuffs"));
            }
            // After the editor has closed: the picker takes the focus.
            QTimer::singleShot(0, this, [self = QPointer<lbase11>(this), line, search] {
                if (self && !self->closed_) self->open_picker(line, search);
            });
        } else if (column == 5) {
            editor_->cell_typed();
            editor_->store_quantity(line, text.trimmed().toDouble());
            // The grid is not reloaded, because the next cell's editor may already be open.
            // Repainting this one line and the totals is enough after a quantity change.
            line_model_->refresh_row(row);
            refresh_panel();
        } else if (column == 6) {
            // The class is a single character, so anything typed after the first is dropped.
            editor_->store_text(line, "ssort", platform::from_qstring(text.left(1)));
        } else if (column == 7) {
            editor_->store_text(line, "memo", platform::from_qstring(text));
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

// Starts a foodstuff pick for a line. The screen opens only if the editor agrees to begin; the
// result is not returned here but taken up in focus_returned() when this window becomes active
// again.
void lbase11::open_picker(std::uint32_t line, const std::string& search_text) {
    if (!line) return;
    if (editor_->begin_pick(line, search_text))
        core::open_screen(core::screen::lbase21, {picker_caption(caption_)});
}

void lbase11::focus_returned() {
    // Checked again although event() has tested the same state: several activations can queue
    // several calls, and by the time a later one runs the pick may be settled.
    if (closed_ || editor_->state() != EditState::line_edited) return;
    // Read before focus_back() so that the refresh can stand on the line the pick was started for.
    // Only a true result reloads the grid; otherwise the labels alone are brought up to date.
    const std::uint32_t line = editor_->remembered();
    if (editor_->focus_back()) {
        refresh_lines(line);
    } else {
        update_line_labels();
    }
}

// ---------------------------------------------------------------- buttons

void lbase11::press_dish(const QString& caption) {
    DishEditor& e = *editor_;
    // Several of these actions move to another dish or copy the current one, so typed cooking text
    // has to be in the table before any of them runs.
    store_cooking_text();
    if (caption == u("삭제")) {
        e.delete_dish();
    } else if (caption == u("복구")) {
        e.recall_dish();
    } else if (caption == u("복사")) {
        e.copy_dish();
    } else if (caption == u("옮김")) {
        e.copy_lines();
        // Copying lines to the buffer changes neither the list nor the shown dish, so the refresh
        // below is left out and the focus stays where it is.
        return;
    } else if (caption == u("붙임")) {
        e.paste_lines();
    } else if (caption == u("추가")) {
        e.add_dish();
    } else {
        return;
    }
    refresh_dishes();
    show_dish();
    dishes_->setFocus();
}

void lbase11::press_line(const QString& caption) {
    DishEditor& e = *editor_;
    if (caption == u("삭제")) {
        e.delete_line();
        refresh_lines(e.current_line());
        lines_->setFocus();
    } else if (caption == u("복구")) {
        e.recall_line();
        refresh_lines(e.current_line());
        lines_->setFocus();
    } else if (caption == u("옮김")) {
        const bool pending = e.press_move();
        // The caption tells which press comes next: "붙임" once a line has been picked up, "옮김"
        // again after the second press or when nothing was picked up.
        line_move_->setText(pending ? u("붙임") : u("옮김"));
        refresh_lines(e.current_line());
        dishes_->setFocus();
    } else if (caption == u("추가") || caption == u("삽입")) {
        const std::uint32_t rec =
            e.insert_line(caption == u("추가") ? InsertAt::after : InsertAt::before);
        // A result of 0 means no line was inserted, and the grid then stays on the line that was
        // current.
        refresh_lines(rec ? rec : e.current_line());
        lines_->setFocus();
    }
}

void lbase11::panel_open(bool open) {
    panel_->setVisible(open);
    cook_->setGeometry(222, 4, 554, open ? cook_short : cook_full);
}

// Works in two presses: the first opens the range panel with the current dish in both boxes, so
// confirming at once prints just that dish; the second does the same as the panel's own confirm
// button.
void lbase11::press_print() {
    if (panel_->isHidden()) {
        panel_open(true);
        const QString name = q(xbase::rtrim(editor_->dish()));
        from_->setText(name);
        to_->setText(name);
        return;
    }
    press_panel_ok();
}

void lbase11::press_panel_cancel() { panel_open(false); }

// Takes ownership of the observer. Set before the first print, it keeps press_panel_ok() from
// making its own wait window; it then stays in use for later prints.
void lbase11::set_wait_observer(std::unique_ptr<printrunner::WaitObserver> w) {
    wait_ = std::move(w);
}

void lbase11::press_panel_ok() {
    store_cooking_text();
    // Names are brought to their stored form, 20 bytes padded with blanks, so they compare with
    // the table. Twelve Hangul syllables take 24 bytes and are cut to ten; the boxes show the cut
    // names after printing.
    std::string from = dish_key(platform::from_qstring(from_->text()));
    std::string to = dish_key(platform::from_qstring(to_->text()));
    if (!wait_) wait_ = printrunner::make_wait_window();
    // Printing may leave the recipe tables on other rows, so the dish is noted and returned to,
    // and its lines are loaded again. With no current dish, 0 is kept and no move is made.
    const std::uint32_t at = editor_->on_dish() ? editor_->dishes().recno() : 0;
    print_dish_cards(editor_->recipe_name(), from, to, *wait_);
    from_->setText(q(xbase::rtrim(from)));
    to_->setText(q(xbase::rtrim(to)));
    if (at) editor_->dishes().go(at);
    editor_->reload_lines();
    refresh_lines(editor_->current_line());
}

// ---------------------------------------------------------------- events

bool lbase11::event(QEvent* e) {
    // Activation while a line edit is pending is how this screen notices that the picker has been
    // left. The work is put off until Qt has finished activating the window, and the guarded
    // pointer covers a form destroyed in between.
    if (e->type() == QEvent::WindowActivate && !closed_ &&
        editor_->state() == EditState::line_edited) {
        QTimer::singleShot(0, this, [self = QPointer<lbase11>(this)] {
            if (self) self->focus_returned();
        });
    }
    return QDialog::event(e);
}

bool lbase11::eventFilter(QObject* watched, QEvent* e) {
    if (closed_) return QDialog::eventFilter(watched, e);
    try {
        // Leaving the text box is the usual moment of storing: it happens before the search box or
        // the dish list can react and move the dish row.
        if (watched == cook_ && e->type() == QEvent::FocusOut) store_cooking_text();
        if (watched == lines_ && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int row = lines_->currentIndex().row();
            // Down on the last line appends a new one. In an empty grid the current row is -1 and
            // rowCount() - 1 is also -1, so the same test lets Down create a dish's first line.
            if (k->key() == Qt::Key_Down && row == line_model_->rowCount() - 1) {
                // Taken before the refresh, because the model reset loses the current cell; the
                // new line is then entered in the same column.
                const int column = lines_->currentIndex().column();
                const std::uint32_t rec = editor_->down_on_last();
                refresh_lines(rec);
                const int r = line_model_->row_of(rec);
                if (r >= 0) lines_->setCurrentIndex(line_model_->index(r, std::max(1, column)));
                // The key is consumed here; passed on, the grid would handle Down as well.
                return true;
            }
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (watched == dishes_->viewport()) {
                const QModelIndex i = dishes_->indexAt(m->position().toPoint());
                if (i.isValid() && i.column() == 0) {
                    editor_->toggle_dish_mark(dish_model_->recno_at(i.row()));
                    dish_model_->reload();
                    dishes_->setCurrentIndex(dish_model_->index(i.row(), 1));
                    // Called directly so that the mark and lines on the right are shown afresh
                    // even if the selection reports no change of row. If the list became shorter
                    // and the row is gone, the record number is 0 and nothing happens.
                    go_dish_row(i.row());
                } else if (i.isValid() && panel_->isVisible()) {
                    put_range_name();
                }
            } else if (watched == lines_->viewport()) {
                const QModelIndex i = lines_->indexAt(m->position().toPoint());
                // Only the left button toggles a line's mark; a right click in this column does
                // nothing, as line_right_click() ignores it too.
                if (i.isValid() && i.column() == 0 && m->button() == Qt::LeftButton) {
                    const std::uint32_t line = line_model_->recno_at(i.row());
                    editor_->toggle_line_mark(line);
                    refresh_lines(line);
                }
            }
        }
    } catch (const std::exception& x) {
        report(x);
    }
    return QDialog::eventFilter(watched, e);
}

void lbase11::close_screen() {
    closing_ = true;
    close();
}

// Esc in a dialog arrives here. Sending it through close_screen() makes it take the same way as
// the window's close button, including finish_close().
void lbase11::reject() { close_screen(); }

// The base class is not called: its handler would call reject(), which leads back to closing this
// same window.
void lbase11::closeEvent(QCloseEvent* e) {
    finish_close();
    e->accept();
}

void lbase11::finish_close() {
    // Runs from closeEvent() and again from the destructor, which also covers a form deleted
    // without being closed. The second run must do nothing: by then a new form may be registered
    // under the same code, and forgetting it would drop the new one.
    if (closed_) return;
    try {
        store_cooking_text();
    } catch (const std::exception&) {
        // The text cannot be stored any more: the table went away first.
    }
    // Set after the text is stored and before the rest, so that slots, timers and filters that
    // still fire find the form closed. Each later step has its own try block, so one failure does
    // not keep the others from running.
    closed_ = true;
    if (blink_) blink_->stop();
    try {
        datastore::store_window_position(lbase11_form, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    try {
        if (editor_) editor_->close();
    } catch (const std::exception&) {
        // Without the registry table the screen still closes.
    }
    core::forget_open_screen(lbase11_code);
}

lbase11* open_lbase11(const std::string& caption) {
    // Only one dish screen exists at a time. The old one is closed first, which stores its text
    // and position and removes its registration before the new form reads the tables and registers
    // itself.
    if (current_lbase11()) g_open->close_screen();
    // The main window is reached through a function that may not be set; the screen then opens
    // without a parent.
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new lbase11(caption, parent);
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

lbase11* current_lbase11() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace basedata::ui
