/*
 * Shows one cost sheet in a modeless dialog and turns selection, typing, clicks and keys into
 * calls on the engine `run_`. A change of cell goes through show_item(), which lets
 * planning::row_change() work out the item and puts the result into the boxes and tips. Typing
 * first sets the sheet's code `id3`; cell_left() checks that code before it hands the text to the
 * engine, and a refresh() follows when no editor is open. arm() turns the code left behind into a
 * wait for the focus, which focus_returned() takes up. release() ends the sheet and leaves the
 * object dead to its handlers until Qt deletes it.
 */
#include "planning/ui/menu12.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <filesystem>

#include "basedata/ui/lbase51.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/lpopup.h"
#include "core/olist.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "planning/row_edits.h"
#include "planning/ui/menu12_commands.h"
#include "planning/ui/menu12_rows.h"
#include "planning/ui/menu12_usage.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning::ui {

namespace {

namespace fs = std::filesystem;
using xbase::K;

// Empties itself when the form is deleted. A released form may still be in here until the event
// loop deletes it, so current_menu12() tests released() as well.
QPointer<menu12> g_open;

// Engine text takes this way, literals of this source take qk(): the two are in different
// encodings, and mixing them up garbles the Korean.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// The command bar: caption, tooltip, and whether it is built yet.
struct BarButton {
    const char* caption;
    // Empty means that build() sets no tooltip. The fourth button starts so and gets its text from
    // show_item(), to fit the current item.
    const char* tooltip;
};
// The order here is the order on the bar, and the two numbers below, bar_button() and the direct
// uses of bar_ rely on it.
constexpr BarButton bar_buttons[12] = {
    {"내역카드", "재료,경비 사용 내역카드를 인쇄합니다."},
    {"조리카드", "조리카드(작업지시서)를 인쇄합니다."},
    {"급식일지", "급식일지 인쇄창을 엽니다."},
    {"삭제", ""},
    {"복구", "삭제된 재료 내역을 복구합니다."},
    {"삽입", "주창에 비칸을 삽입합니다."},
    {"어제", "어제 날짜로 이동합니다"},
    {"입고출고", "입고출고 조정,인쇄창을 엽니다."},
    {"내일", "내일 날짜로 이동합니다."},
    {"종료", "이 창을 닫습니다."},
    {"최근물가", "주화면의 단가만 최신 자료로 바꿉니다."},
    {"새로작성", "주 화면의 전체자료를 지우고 식단짜기+기초자료를 이용하여 새로작성합니다."},
};
// Counted from 1, as bar_button() counts; the array bar_ counts from 0, so button 10 is bar_[9].
constexpr int close_button = 10;
constexpr int rebuild_button = 12;

// Draws the icon in code, so no image file is needed. The nine keys are 3.3 apart: the last column
// starts at 7.5 + 2 * 3.3 = 14.1 and ends at 15.7, inside the body's right edge at 19.
QIcon calculator_picture() {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 60);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(220, 225, 235));
    p.drawRoundedRect(QRectF(5, 2, 14, 20), 2, 2);
    p.setBrush(QColor(170, 210, 170));
    p.drawRect(QRectF(7.5, 4.5, 9, 4));
    p.setBrush(ink);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(QRectF(7.5 + c * 3.3, 11 + r * 3.3, 1.6, 1.6));
    return QIcon(pm);
}

// A box for figures that only the program writes. With click focus it stays out of the Tab order,
// yet its text can still be selected with the mouse.
QLineEdit* figure_box(QWidget* parent, int width) {
    auto* b = new QLineEdit(parent);
    b->setReadOnly(true);
    b->setAlignment(Qt::AlignRight);
    b->setFixedWidth(width);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

// The grid's columns, counted from 0: the class, name, mass, unit, unit
// price and amount of each half, the divider between.
enum Column { mark_col = 0, name_col, mass_col, unit_col, uprice_col, price_col };
// Columns 0 to 5 are the left half, 6 the divider, 7 to 12 the right half.
constexpr int divider = 6;
// The divider itself counts as half 2 here, so callers test for it separately.
int half_of(int column) { return column < divider ? 1 : 2; }
// Maps both halves onto the Column values: column 9 gives 9 - 6 - 1 = 2, mass_col. The divider
// gives -1, which matches no kind and falls to the default of a switch.
int kind_of(int column) { return column < divider ? column : column - divider - 1; }

// The sheet model with the cells the user may type into: every cell of a
// half but the left class cell; the right class cell takes a mark only.
class EditableSheet : public WorklistModel {
public:
    using Edited = std::function<void(const QModelIndex&, const QString&)>;
    EditableSheet(QObject* parent, bool read_only) : WorklistModel(parent), read_only_(read_only) {}
    // Until this is called setData() refuses every text; a combined sheet is left that way.
    void on_edit(Edited e) { edited_ = std::move(e); }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = WorklistModel::flags(index);
        if (read_only_ || !index.isValid() || index.column() == divider ||
            index.column() == mark_col)
            return f;
        return f | Qt::ItemIsEditable;
    }
    // The editor opens with the text the cell shows, as the edit role is answered with the display
    // text.
    QVariant data(const QModelIndex& index, int role) const override {
        return WorklistModel::data(index, role == Qt::EditRole ? Qt::DisplayRole : role);
    }
    // Stores nothing in the model: the text goes to the form's cell_left(), the engine makes the
    // change, and the new value appears when refresh() reloads the sheet. True tells the view that
    // the text was taken.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !edited_) return false;
        edited_(index, value.toString());
        return true;
    }

private:
    bool read_only_;
    Edited edited_;
};

// Tells the form when typing opens a cell's editor.
class TypingDelegate : public core::PageCellDelegate {
public:
    TypingDelegate(QObject* parent, std::function<void(const QModelIndex&)> typing)
        : core::PageCellDelegate(parent), typing_(std::move(typing)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Must come before the text can be stored: it sets the sheet's code through
        // menu12::typing(), and cell_left() ignores a name, unit, price or mass whose code does
        // not fit its column.
        typing_(index);
        QWidget* editor = core::PageCellDelegate::createEditor(parent, option, index);
        const char* field = nullptr;
        switch (kind_of(index.column())) {
            case mass_col:
                field = "mass";
                break;
            case uprice_col:
                field = "uprice";
                break;
            case price_col:
                field = "price";
                break;
            default:
                break;
        }
        // Only the mass, the unit price and the amount are limited. The validator belongs to the
        // line edit and goes away with it.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && field)
            line->setValidator(new FieldDigits(planning::cell_field(field), line));
        return editor;
    }

private:
    // Keystrokes that would make the number wider than its field are refused.
    class FieldDigits : public QValidator {
    public:
        FieldDigits(planning::CellField f, QObject* parent) : QValidator(parent), field_(f) {}
        // There is no intermediate state, so a half-typed number is judged like a finished one,
        // after each keystroke. A field of width 0 has no limit.
        State validate(QString& input, int&) const override {
            if (field_.width == 0) return Acceptable;
            return planning::cell_takes(platform::from_qstring(input), field_) ? Acceptable
                                                                               : Invalid;
        }

    private:
        planning::CellField field_;
    };
    std::function<void(const QModelIndex&)> typing_;
};

constexpr std::string_view popup_form = "menu12";
// Goes to the pop-up when it opens and is compared with its opener in popup_left(); the pop-up is
// shared, and its signal alone does not tell whose words it carries.
constexpr std::string_view popup_tag = "menu12.grid";

// Ctrl+A, Ctrl+I and Ctrl+Y: the command bar's, in the grid and in a cell
// being typed into alike.
bool is_bar_key(const QKeyEvent& k) {
    // Tests for Ctrl being among the modifiers, not alone, so Ctrl+Shift+Y counts as well.
    return (k.modifiers() & Qt::ControlModifier) &&
           (k.key() == Qt::Key_Y || k.key() == Qt::Key_I || k.key() == Qt::Key_A);
}

double number_of(const QString& text) {
    return xbase::parse_val(platform::from_qstring(text.trimmed()));
}

}  // namespace

// Errors of the xbase kind bring their own number, any other exception is reported with 0. The
// program's reporter is used if one is installed; otherwise a message box shows the place, the
// number and the text on separate lines.
void report_handler_error(const std::exception& e, std::string_view handler, int line) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (core::windows().report_error) {
        core::windows().report_error(number, handler, line, e.what());
        return;
    }
    const std::string where =
        line > 0 ? std::string(handler) + "," + std::to_string(line) : std::string(handler);
    platform::message_box(where + "\n" + std::to_string(number) + "\n" + e.what(), "morva95",
                          platform::Buttons::ok, platform::Icon::stop);
}

// The order matters. The engine has its view and hooks before open(); the nutrient model is made
// from the opened engine; build() needs that model and combined(). What open() raises leaves the
// constructor before any of the form's widgets exist.
menu12::menu12(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : QDialog(parent) {
    setModal(false);
    // Closing must not delete the form by itself, as release() does that with deleteLater() once
    // the engine is closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* model = new EditableSheet(this, false);
    model_ = model;
    run_.set_views({model_, nullptr});
    run_.set_hooks({nullptr, [this] { refresh(); }});
    run_.open(caption, menu_code);
    nutrient_model_ = std::make_unique<NutritionModel>(run_.panel_sheet(), run_.panel());
    // The views are given a second time because the nutrient model could not be made before
    // open().
    run_.set_views({model_, nutrient_model_.get()});
    nutrient_model_->refresh();
    build();
    auto* editable = static_cast<EditableSheet*>(model_);
    // A combined sheet is for reading: no key opens an editor, and without a callback the model
    // would refuse the text anyway.
    if (run_.combined())
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    else
        editable->on_edit(
            [this](const QModelIndex& at, const QString& text) { cell_left(at, text); });
    setWindowTitle(q(caption));
    // Calls back only for a return of the focus that arm() has asked for.
    focus_ = new core::FocusReturn(this, [this](const std::string&) { focus_returned(); });
    arm();
    // Holds back the currentChanged handler while the first cell is picked; refresh() below runs
    // the row change instead.
    filling_ = true;
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, name_col));
    filling_ = false;
    refresh();
    attach_commands(*this);
    attach_usage(*this);
    attach_row_edits(*this);
    // Run again after the attach calls, since show_item() calls hooks_.row_changed only if it is
    // set at that moment.
    row_change();
}

menu12::~menu12() {
    // A newer sheet may already stand in g_open, because a released form is deleted later than its
    // successor is made. Only its own entry may be cleared.
    if (g_open == this) g_open = nullptr;
}

// Makes the widgets and their connections once. Needs an opened run_ and the nutrient model, and
// leaves filling the figures to refresh().
void menu12::build() {
    const bool combined = run_.combined();
    resize(1010, 640);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->setSpacing(4);

    // The cost grid with the dish box and the totals beside it.
    auto* top = new QHBoxLayout;
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    // Only keys open an editor. A double click is left out because double_click() gives it
    // meanings of its own, such as the class change and the picks.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    auto* cells = new TypingDelegate(this, [this](const QModelIndex& at) { typing(at); });
    // Tab and Enter store the cell, let the sheet take it in, and go on to
    // the next cell of the row, where the next keys are typed; the bar's
    // Ctrl keys stay the bar's while a cell is being typed into.
    cells->on_leave = [this](int step) { leave_cell(step); };
    cells->form_key = [](const QKeyEvent& k) { return is_bar_key(k); };
    cells->on_form_key = [this](const QKeyEvent& k) {
        // A cell stored just before may still have its rebuild pending. Doing it now lets the
        // command work on the sheet as it is, not on old rows.
        if (refresh_due_) refresh();
        // The delegate hands over a constant event while grid_key() takes a changeable one, hence
        // the copy.
        QKeyEvent copy(k.type(), k.key(), k.modifiers(), k.text());
        try {
            grid_key(&copy);
        } catch (const std::exception& x) {
            report_handler_error(x, "grid_key", __LINE__);
        }
    };
    grid_->setItemDelegate(cells);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setToolTip(qk("경비계산 주(Main)창 입니다."));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->installEventFilter(this);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(20);
    // Must stay below the divider's width of 6, or that column could not be as narrow as asked.
    grid_->horizontalHeader()->setMinimumSectionSize(4);
    // Both halves have the same six widths, 358 together, so the grid needs 2 * 358 + 6 = 722
    // pixels. With the horizontal scroll bar off, wider columns could be cut off with no way to
    // reach them.
    const int widths[13] = {18, 110, 62, 38, 58, 72, 6, 18, 110, 62, 38, 58, 72};
    for (int c = 0; c < 13; ++c) grid_->setColumnWidth(c, widths[c]);
    top->addWidget(grid_, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(qk("식단"), this));
    dishes_ = new QListWidget(this);
    dishes_->setFixedWidth(150);
    for (const auto& d : run_.dishes) dishes_->addItem(q(xbase::rtrim(d)));
    side->addWidget(dishes_, 1);
    side->addWidget(new QLabel(qk("급식인원"), this));
    count_ = figure_box(this, 150);
    count_->setToolTip(qk("급식인원을 두번 누르면 인원창을 엽니다."));
    count_->installEventFilter(this);
    side->addWidget(count_);
    side->addWidget(new QLabel(qk("합계"), this));
    total_ = figure_box(this, 150);
    side->addWidget(total_);
    top->addLayout(side);
    all->addLayout(top, 1);

    // The usage of the current item, with the per-dish buttons beside it.
    auto* usage_row = new QHBoxLayout;
    usage_ = new QWidget(this);
    usage_->setMinimumHeight(5 * 20 + 8);
    usage_->setVisible(!combined);
    usage_row->addWidget(usage_, 1);
    auto* per_dish = new QVBoxLayout;
    const char* per_dish_captions[3] = {"삭제", "복구", "추가"};
    for (int i = 0; i < 3; ++i) {
        per_dish_[i] = new core::lcommandbutton(this);
        per_dish_[i]->setText(qk(per_dish_captions[i]));
        per_dish_[i]->setVisible(!combined);
        per_dish->addWidget(per_dish_[i]);
    }
    per_dish->addStretch(1);
    usage_row->addLayout(per_dish);
    all->addLayout(usage_row);

    // The nutrients per person.
    nutrients_ = new QTableView(this);
    nutrients_->setModel(nutrient_model_.get());
    nutrients_->verticalHeader()->setDefaultSectionSize(20);
    nutrients_->horizontalHeader()->setDefaultSectionSize(62);
    // Room for four rows of 20 pixels, the height set above, plus the header and 22 to spare.
    nutrients_->setFixedHeight(4 * 20 + nutrients_->horizontalHeader()->sizeHint().height() + 22);
    if (combined) nutrients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    all->addWidget(nutrients_);

    // The stock figures, the order control and the single buttons.
    auto* mid = new QHBoxLayout;
    const char* figures[4] = {"이월", "입고", "출고", "재고"};
    for (int i = 0; i < 4; ++i) {
        mid->addWidget(new QLabel(qk(figures[i]), this));
        stock_[i] = figure_box(this, 80);
        mid->addWidget(stock_[i]);
    }
    mid->addSpacing(12);
    order_ = new QComboBox(this);
    order_->setToolTip(qk("주창의 나열순서를 지정합니다."));
    // Orders count from 1 and the box's entries from 0: order o is entry o - 1, here, in the
    // handler below and in refresh().
    for (int o = 1; o <= run_.orders_offered(); ++o)
        order_->addItem(QString::fromUtf8(list_order_caption(o).data(),
                                          static_cast<int>(list_order_caption(o).size())));
    order_->setCurrentIndex(run_.sheet().list_order - 1);
    order_->installEventFilter(this);
    // Qt sends this signal for a choice by the user only, so setCurrentIndex() in refresh() does
    // not reorder the sheet again.
    connect(order_, &QComboBox::activated, this, [this](int index) {
        if (!filling_) choose_order(index + 1);
    });
    mid->addWidget(order_);
    graph_ = new core::lcommandbutton(this);
    graph_->setText("Graph");
    graph_->setToolTip(qk("권장영양,작성영양,식품영양을 꺽은선 그래프로 보여줍니다."));
    graph_->setEnabled(false);  // the chart comes with the sheet's commands
    mid->addWidget(graph_);
    from_ = new core::lcommandbutton(this);
    from_->setText("From");
    from_->setToolTip(qk("다른 날짜의 자료를 복사하여 가져옵니다."));
    from_->setEnabled(false);  // the copy from another date comes with the commands
    from_->setVisible(!combined);
    mid->addWidget(from_);
    mid->addStretch(1);
    calc_ = new QToolButton(this);
    calc_->setIcon(calculator_picture());
    calc_->setIconSize(QSize(24, 24));
    calc_->setToolTip(qk("계산기"));
    calc_->setAutoRaise(true);
    connect(calc_, &QToolButton::clicked, this, [this] { press_calculator(); });
    mid->addWidget(calc_);
    hide_ = new core::lcommandbutton(this);
    hide_->setText(qk("종료"));
    hide_->setToolTip(qk("창을 숨깁니다. 경비계산은 열린 채로 남습니다."));
    connect(hide_, &QPushButton::clicked, this, [this] { press_hide(); });
    mid->addWidget(hide_);
    all->addLayout(mid);

    // The command bar: "종료" and "새로작성" now, the others with the commands.
    auto* bar = new QGridLayout;
    bar->setSpacing(3);
    for (int i = 0; i < 12; ++i) {
        auto* b = new core::lcommandbutton(this);
        b->setText(qk(bar_buttons[i].caption));
        if (*bar_buttons[i].tooltip) b->setToolTip(qk(bar_buttons[i].tooltip));
        b->setEnabled(i + 1 == close_button || i + 1 == rebuild_button);
        bar->addWidget(b, 0, i);
        bar_[i] = b;
    }
    connect(bar_[close_button - 1], &QPushButton::clicked, this, [this] { press_close(); });
    connect(bar_[rebuild_button - 1], &QPushButton::clicked, this, [this] { press_rebuild(); });
    all->addLayout(bar);

    // The selection model exists only since setModel() above; setting another model would replace
    // it and drop this connection. The signal comes for moves made by code too, which is why such
    // moves set filling_.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                if (!filling_) show_item(now);
            });
    connect(grid_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& at) { double_click(at); });
    // For a scroll area Qt gives this point in the viewport's coordinates, which is what indexAt()
    // expects.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { right_click(grid_->indexAt(p)); });
    core::keep_form_size(this, {1010, 640});

    // The stored position wins; without one the form is centred on the primary screen. At 1010 by
    // 640 its corner lies 505 left of and 320 above the centre, which needs the resize() at the
    // top to have happened.
    if (auto p = datastore::window_position(costsheet_form)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

// Counts from 1; null outside 1 to 12.
QPushButton* menu12::bar_button(int n) const { return n >= 1 && n <= 12 ? bar_[n - 1] : nullptr; }

// Called after steps that may have changed the sheet's code. 5 and 42 also name the screen being
// waited for. The remaining codes, among them the 3 that typing() sets, cancel an older wait, so a
// stale one cannot fire.
void menu12::arm() {
    if (!focus_) return;
    const int id3 = run_.sheet().id3;
    // Codes that act on the next focus return; the others wait for nothing.
    // The head count is also taken when its screen closes.
    if (id3 == 5 || id3 == 42)
        focus_->expect(std::to_string(id3), basedata::ui::current_lbase51());
    else if (id3 == 1 || id3 == 2)
        focus_->expect(std::to_string(id3));
    else
        focus_->clear();
}

void menu12::refresh() {
    refresh_due_ = false;
    // The engine's rebuilds reload the model too, which loses the grid's
    // cell: the last one the row change ran for is taken back.
    QModelIndex was = grid_->currentIndex();
    // Without a current cell the one remembered by show_item() is used.
    const int row = was.isValid() ? was.row() : cell_row_;
    const int column = was.isValid() ? was.column() : cell_column_;
    filling_ = true;
    model_->reload();
    if (nutrient_model_) nutrient_model_->refresh();
    total_->setText(q(run_.sheet().text3));
    count_->setText(q(run_.panel().text8));
    const int order = run_.sheet().list_order;
    // An order the box does not offer leaves its choice as it was.
    if (order >= 1 && order <= order_->count()) order_->setCurrentIndex(order - 1);
    // If the list became shorter than the old row, no cell is picked here: row 12 is dropped when
    // only 10 rows are left.
    if (row >= 0 && row < model_->rowCount()) grid_->setCurrentIndex(model_->index(row, column));
    filling_ = false;
    // The handler was held back by filling_, so the row change is run here, once, for the cell
    // that is current now.
    row_change();
}

void menu12::row_change() { show_item(grid_->currentIndex()); }

// Record and half must both match, as one row of the grid holds two items side by side.
bool menu12::is_current(const QModelIndex& at) const {
    const CurrentItem& cur = run_.current();
    return at.isValid() && cur.sheet_recno == sheet_record_at(at.row()) &&
           cur.half == half_of(at.column());
}

// The one way by which a cell becomes the current item. The engine's row_change() makes the item
// current and returns its figures as a RowView, which is kept in view_ and then shown. Invalid
// cells and the divider change nothing, so the last item stays current.
void menu12::show_item(const QModelIndex& at) {
    if (released_ || !at.isValid() || at.column() == divider) return;
    // Remembered before the engine runs, so that a rebuild caused by this very change can come
    // back to the cell.
    cell_row_ = at.row();
    cell_column_ = at.column();
    try {
        RowView view = planning::row_change(run_, sheet_record_at(at.row()), half_of(at.column()));
        // The engine had nothing to work out: view_ and the figures on show stay as they are.
        if (view.skipped) return;
        view_ = std::move(view);
        // Entering a mass cell keeps the mass as it is shown, before anything is typed over it.
        if (kind_of(at.column()) == mass_col) run_.rec3 = run_.current().shown_mass;
        if (view_.line_added) {
            // The list was rebuilt: the grid follows once this change is over.
            QTimer::singleShot(0, this, [this] { refresh(); });
        }
    } catch (const std::exception& e) {
        report_handler_error(e, "row_change", __LINE__);
        return;
    }
    if (nutrient_model_) nutrient_model_->refresh();
    const StockFigures& f = view_.stock;
    const std::string texts[4] = {f.text4, f.text5, f.text6, f.text7};
    for (int i = 0; i < 4; ++i) {
        stock_[i]->setText(q(texts[i]));
        stock_[i]->setToolTip(q(view_.stock_tips[i]));
    }
    nutrients_->setToolTip(q(view_.nutrient_tip));
    // On a dish header or an empty place the two tips keep their last text.
    if (view_.item && !view_.header) {
        bar_[3]->setToolTip(q(view_.delete_tip));
        graph_->setToolTip(q(view_.graph_tip));
    }
    // Comes last, so that the hook finds view_ and the boxes already up to date.
    if (hooks_.row_changed) hooks_.row_changed(view_);
}

// Marks what kind of text is being typed: 2 for name, unit and unit price, 3 for mass and amount.
// The class cell sets no code, and cell_left() asks for none there.
void menu12::typing(const QModelIndex& at) {
    switch (kind_of(at.column())) {
        case name_col:
        case unit_col:
        case uprice_col:
            run_.sheet().id3 = 2;
            break;
        case mass_col:
        case price_col:
            run_.sheet().id3 = 3;
            break;
        default:
            break;
    }
}

// Takes the text of a closed editor. An amount, for example, was opened with code 3; it is
// accepted only if that is still the code, which is then set to 0 before pricechange2() runs.
// Clearing first leaves the called function free to set a code of its own, which arm() reads
// afterwards. The mass is the exception: its code is still 3 when mass_edit() starts.
void menu12::cell_left(const QModelIndex& at, const QString& text) {
    if (released_) return;
    const int kind = kind_of(at.column());
    CostSheet& sheet = run_.sheet();
    try {
        // The edited cell is the current item; a change of cell that
        // reached the view first is undone here.
        if (!is_current(at))
            planning::row_change(run_, sheet_record_at(at.row()), half_of(at.column()));
        const CurrentItem& cur = run_.current();
        const int code = sheet.id3;
        switch (kind) {
            case mark_col:
                type_mark(sheet_record_at(at.row()), platform::from_qstring(text));
                break;
            case name_col:
                if (code != 2) break;
                sheet.id3 = 0;
                // Trailing blanks do not count as a change, so leaving the name as it was starts
                // no search.
                if (xbase::rtrim(platform::from_qstring(text)) != xbase::rtrim(cur.fss))
                    name_pick(run_, platform::from_qstring(text));
                break;
            case unit_col:
                if (code != 2) break;
                sheet.id3 = 0;
                // The unit is read from the key from byte 40 on. The typed text only shows that a
                // change is wanted; unit_pick() does not receive it.
                if (xbase::rtrim(platform::from_qstring(text)) !=
                    xbase::rtrim(std::string_view(cur.key).substr(40)))
                    unit_pick(run_);
                break;
            case uprice_col:
                if (code != 2) break;
                sheet.id3 = 0;
                // On a dish header a typed price changes nothing and leads to the recipe instead.
                // Item number 0 means there is no item, and the text is dropped.
                if (cur.header)
                    viewrecipe(run_, cur.fss);
                else if (cur.no != 0)
                    pricechange1(run_, number_of(text));
                break;
            case mass_col:
                if (code != 3) break;
                mass_edit(run_, number_of(text));
                break;
            case price_col:
                if (code != 3) break;
                sheet.id3 = 0;
                if (cur.header)
                    viewrecipe(run_, cur.fss);
                else if (cur.no != 0)
                    pricechange2(run_, number_of(text));
                break;
            default:
                break;
        }
        arm();
    } catch (const std::exception& e) {
        // No code may survive a failure, or the next step would act on an edit that did not go
        // through.
        sheet.id3 = 0;
        report_handler_error(e, "cell_left", __LINE__);
    }
    // The grid is rebuilt once the view has closed its editor: at once when
    // Tab or Enter moves on, else as soon as no cell is being typed into.
    refresh_due_ = true;
    // The view is still closing its editor at this point, and reloading the model under it would
    // pull the cell away. If another cell is being typed into by then, refresh_due_ stays set and
    // leave_cell() or a bar key does the refresh.
    QTimer::singleShot(0, this, [this] {
        if (!released_ && refresh_due_ && !grid_->indexWidget(grid_->currentIndex())) refresh();
    });
}

void menu12::leave_cell(int step) {
    if (released_) return;
    // Has to come before the index is read, since the reload makes older indexes worthless.
    if (refresh_due_) refresh();
    const QModelIndex at = grid_->currentIndex();
    if (!at.isValid()) return;
    // The row of an item is its half: the last cell of a half keeps the
    // cell, as moving into the other half would make that item current.
    const int c = at.column() + step;
    // From column 5 a step right gives 6, the divider, and the cell stays. From 7 a step left
    // gives 6 too; half_of(6) is 2 like that of 7, so only the test for the divider stops this
    // one.
    if (c >= 0 && c < model_->columnCount() && c != divider && half_of(c) == half_of(at.column()))
        grid_->setCurrentIndex(model_->index(at.row(), c));
    // The keyboard goes back from the closed editor to the grid, so that the next key opens the
    // new cell.
    grid_->setFocus();
}

void menu12::double_click(const QModelIndex& at) {
    if (released_ || !at.isValid() || at.column() == divider) return;
    try {
        // The functions below work on the engine's current item, not on the clicked cell, so that
        // item is made current first.
        if (!is_current(at)) show_item(at);
        bool changed = false;
        switch (kind_of(at.column())) {
            case mark_col:
                // Only this case asks for a refresh at once. The picks may leave a code for arm(),
                // and the sheet is refreshed when the focus returns.
                changed = toggle_class(run_);
                break;
            case name_col:
                name_pick(run_, platform::from_qstring(at.data().toString()));
                break;
            case unit_col:
                unit_pick(run_);
                break;
            default:
                break;
        }
        arm();
        if (changed) refresh();
    } catch (const std::exception& e) {
        report_handler_error(e, "double_click", __LINE__);
    }
}

void menu12::right_click(const QModelIndex& at) {
    if (released_ || !at.isValid() || kind_of(at.column()) != name_col || at.column() == divider)
        return;
    try {
        if (!is_current(at)) show_item(at);
        const CurrentItem& cur = run_.current();
        if (cur.no == 0) return;
        // A header gets no pop-up: the click goes straight to the per-dish deletion.
        if (cur.header) {
            if (hooks_.per_dish_delete) hooks_.per_dish_delete();
            return;
        }
        // The pop-up is shared through the globals and made on first use.
        if (!core::g().lpopup) core::create_lpopup();
        core::lpopup* popup = core::g().lpopup;
        // Kept for the paste, which may come when another item is current.
        popup_no_ = cur.no;
        // Connected anew at each opening and dropped after one signal; a lasting connection would
        // add up and run popup_left() several times for one choice.
        connect(popup, &core::lpopup::left, this, &menu12::popup_left, Qt::SingleShotConnection);
        popup->change(popup_form, xbase::rtrim(cur.fss), K("찾아보기"), K("복사"), K("붙여넣기"),
                      K("삭제"), K("복구"), K("급식인원"), popup_tag, false);
        // Each button is live only if the hook that popup_left() calls for it is set; the head
        // count is closed to a combined sheet.
        popup->button(3)->setEnabled(static_cast<bool>(hooks_.bar_insert));
        popup->button(4)->setEnabled(static_cast<bool>(hooks_.bar_delete));
        popup->button(5)->setEnabled(static_cast<bool>(hooks_.bar_restore));
        popup->button(6)->setEnabled(!run_.combined());
        popup->show_at(QCursor::pos());
    } catch (const std::exception& e) {
        report_handler_error(e, "right_click", __LINE__);
    }
}

void menu12::popup_left() {
    if (released_) return;
    auto& g = core::g();
    core::lpopup* popup = g.lpopup;
    // Only a word from this sheet's own pop-up, and only once.
    if (!popup || popup->opener() != popup_tag) return;
    const std::string word = core::text_of(g.tdir(5));
    if (word.empty()) {
        // A copy (it leaves no word): the dish screen's copy as it is now is
        // no longer the newer one.
        dish_copy_seen_ = popup->fss(core::lpopup::Caller::dish);
        return;
    }
    // Taken out before the action starts, so that a failure or a second signal cannot carry out
    // the same word again.
    g.tdir(5) = std::string();
    try {
        if (word == "search") {
            name_pick(run_, run_.current().fss);
        } else if (word == "recover") {
            if (!hooks_.bar_insert) return;
            // The newer of the two copies: a key copied on the dish screen
            // after this sheet's own last copy wins, and gets its short name.
            std::string kept = core::text_of(g.tdir(4));
            const std::string dish_copy = popup->fss(core::lpopup::Caller::dish);
            // If the sheet kept A and the dish screen's copy is still the one seen at the last
            // copy here, A is pasted. If the dish copy has changed since, or nothing was kept, the
            // dish copy is. A blank dish copy never replaces the kept one.
            if (!xbase::trim(dish_copy).empty() &&
                (dish_copy != dish_copy_seen_ || xbase::trim(kept).empty()))
                kept = dish_copy;
            // The insertion makes the place first, then the paste fills it, using the number of
            // the item that was clicked rather than the one current by now.
            hooks_.bar_insert();
            paste_pick(run_, paste_value(kept), popup_no_);
        } else if (word == "delete") {
            if (hooks_.bar_delete) hooks_.bar_delete();
        } else if (word == "undelete") {
            if (hooks_.bar_restore) hooks_.bar_restore();
        } else if (word == "new4a") {
            if (!run_.combined()) run_.open_head_count();
        }
    } catch (const std::exception& e) {
        report_handler_error(e, "popup_left", __LINE__);
    }
    arm();
    refresh();
}

// Returns true for every bar key, even where nothing can be done, so that the grid does not use
// the key for itself. Other keys return false and go their usual way.
bool menu12::grid_key(QKeyEvent* k) {
    if (!is_bar_key(*k)) return false;
    const int key = k->key();
    const QModelIndex at = grid_->currentIndex();
    // Column 0 or 7. If the cell moves, currentChanged runs show_item(), so the current item read
    // next belongs to this half.
    if (!at.isValid() || at.column() == divider) return true;
    // The keys act from the half's class cell.
    grid_->setCurrentIndex(model_->index(at.row(), half_of(at.column()) == 1 ? 0 : divider + 1));
    const CurrentItem& cur = run_.current();
    if (cur.no == 0) return true;
    // All three keys do the same on a dish header.
    if (cur.header) {
        if (hooks_.per_dish_delete) hooks_.per_dish_delete();
    } else if (key == Qt::Key_Y) {
        if (hooks_.bar_delete) hooks_.bar_delete();
    } else if (key == Qt::Key_I) {
        if (hooks_.bar_restore) hooks_.bar_restore();
    } else if (hooks_.bar_insert) {
        hooks_.bar_insert();
    }
    return true;
}

// Goes on with whatever the sheet was waiting for when the window gets the focus back. The engine
// decides by its code whether the sheet stays open.
void menu12::focus_returned() {
    if (released_ || releasing_) return;
    if (run_.waiting_for_head_count()) {
        // The sheet came to the front over the head-count screen it waits
        // for: that screen goes back on top.
        run_.focus_returned();
        arm();
        if (QWidget* counts = basedata::ui::current_lbase51()) {
            counts->raise();
            counts->activateWindow();
        }
        return;
    }
    bool keep = true;
    // Read beforehand, as the engine may change the code; the hook is told which one was waiting.
    const int before = run_.sheet().id3;
    try {
        keep = run_.focus_returned();
        if (keep && hooks_.focus_returned) hooks_.focus_returned(before);
    } catch (const std::exception& e) {
        // Shown once, here, with the handler's place; raised again it would
        // reach the event loop's own report a second time.
        report_handler_error(e, "focus_returned", __LINE__);
    }
    // After an exception in the engine's call keep is still true, so the sheet stays open and is
    // shown as it now stands.
    if (!keep) {
        release();
        return;
    }
    arm();
    refresh();
}

// The engine hears of a lost focus only while the code is 41.
void menu12::focus_lost() {
    if (released_ || releasing_ || run_.sheet().id3 != 41) return;
    try {
        run_.focus_lost();
    } catch (const std::exception& e) {
        report_handler_error(e, "focus_lost", __LINE__);
    }
}

void menu12::press_rebuild() {
    try {
        run_.ask_rebuild();
    } catch (const std::exception& e) {
        report_handler_error(e, "press_rebuild", __LINE__);
    }
    // Also after a failure, so that the grid shows what the engine really holds.
    refresh();
}

void menu12::choose_order(int order) {
    try {
        run_.choose_order(order);
    } catch (const std::exception& e) {
        report_handler_error(e, "choose_order", __LINE__);
    }
    // If the engine refused the order, this puts the box back to the order the sheet still has.
    refresh();
}

void menu12::press_calculator() {
    try {
        // The program comes from the settings, with a default under help. An empty path is raised
        // as an error only to end in the handler below, where all failures give the same message.
        const fs::path program = platform::stored_program(platform::GetPrivStr(
            "OfficeFile", "Calculator", "help\\calc.exe", 200, datastore::morva_ini_path()));
        if (program.empty()) throw xbase::Error(xbase::errc::program_not_started, "no calculator");
        platform::start_program(program);
    } catch (const std::exception&) {
        platform::message_box("Available on Windows95", "morva95", platform::Buttons::ok);
    }
}

// The common end of the sheet, for the close box, a new opening and the engine's own wish.
// releasing_ stops a second call while run_.close() is at work; released_ then turns the remaining
// handlers into no-ops until the deletion.
void menu12::release() {
    if (released_ || releasing_) return;
    releasing_ = true;
    if (focus_) focus_->clear();
    core::show_toolbar(true);
    Unload unload;
    try {
        // The position is passed on while the window is still in place, before hide().
        unload = run_.close(QPoint(x(), y()));
    } catch (const std::exception& e) {
        // A failed close still takes the form away and out of the list of open screens; only the
        // reopening is given up.
        released_ = true;
        core::forget_open_screen(costsheet_olist);
        hide();
        deleteLater();
        report_handler_error(e, "release", __LINE__);
        return;
    }
    released_ = true;
    core::forget_open_screen(costsheet_olist);
    hide();
    deleteLater();
    // Reopened last: by now current_menu12() no longer returns this form and its entry among the
    // open screens is gone, so the new sheet's entry is not removed with it.
    if (unload.reopen) {
        try {
            core::open_screen(core::screen::menu12, {unload.caption, unload.menu_code});
        } catch (const std::exception& e) {
            report_handler_error(e, "release", __LINE__);
        }
    }
}

void menu12::closeEvent(QCloseEvent* e) {
    // The close box releases the sheet like "종료".
    if (!released_) release();
    e->accept();
}

bool menu12::event(QEvent* e) {
    // Losing the focus to another window reaches the engine from here; the event itself goes on to
    // Qt unchanged.
    if (e->type() == QEvent::WindowDeactivate) focus_lost();
    return QDialog::event(e);
}

bool menu12::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_ &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt send the key as an ordinary press instead of a shortcut.
        // That press comes through here again and reaches grid_key().
        if (e->type() == QEvent::ShortcutOverride) {
            // Ctrl+A is the grid's own select-all otherwise.
            if (is_bar_key(*k)) {
                e->accept();
                return true;
            }
            return false;
        }
        // Tab and Enter on a cell not being typed into go on along the
        // half as they do from a cell's editor.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // While an editor is open it has these keys itself, through the delegate's on_leave;
        // handling them here too would move twice.
        if (plain && !grid_->indexWidget(grid_->currentIndex()) &&
            (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Return ||
             k->key() == Qt::Key_Enter)) {
            // Shift+Tab normally arrives as Backtab; Tab with Shift is taken as the same.
            const bool back = k->key() == Qt::Key_Backtab ||
                              (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
            leave_cell(back ? -1 : 1);
            // Consumed, or the table's own Tab would go on into the other half.
            return true;
        }
        try {
            if (grid_key(k)) return true;
        } catch (const std::exception& x) {
            report_handler_error(x, "grid_key", __LINE__);
            // The exception must not pass through Qt's event handling, so it ends here and the key
            // counts as used.
            return true;
        }
    }
    if (watched == order_) {
        // The engine is only told; the event still goes on to the box.
        if (e->type() == QEvent::FocusIn) run_.order_focus_in();
        if (e->type() == QEvent::FocusOut) run_.order_focus_out();
    } else if (watched == count_ && e->type() == QEvent::MouseButtonDblClick) {
        press_count_box();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void menu12::press_count_box() {
    if (released_ || run_.combined()) return;
    try {
        // Only if the screen was opened is there something to wait for.
        if (run_.open_head_count()) arm();
    } catch (const std::exception& x) {
        report_handler_error(x, "press_count_box", __LINE__);
    }
}

// Keeps to one sheet at a time: an open one is released before the new one is made. If the
// constructor raises, g_open, the list of open screens and the toolbar have not been touched for
// the new form.
menu12* open_menu12(const std::string& caption, const std::string& menu_code) {
    if (menu12* open = current_menu12()) open->release();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new menu12(caption, menu_code, parent);
    g_open = form;
    // The entry may outlive the form, so it holds a guarded pointer and does nothing once the form
    // is deleted.
    core::register_open_screen(costsheet_olist, [p = QPointer<menu12>(form)] {
        if (p) p->release();
    });
    // The toolbar is hidden while the sheet is open; release() brings it back.
    core::show_toolbar(false);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// Null also for a form that is released but not yet deleted, so that callers do not reach a closed
// sheet.
menu12* current_menu12() { return g_open && !g_open->released() ? g_open.data() : nullptr; }

}  // namespace planning::ui
