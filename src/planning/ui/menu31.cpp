/*
 * Shows one stock window set as three cooperating windows: the main item list, the adjustment
 * window and the item picker. Buttons, clicks and keys call a step of the StockWindowSet that
 * menu31 owns, and the refresh methods then read the result back into the widgets, so the set
 * holds the state and the widgets mirror it. The two smaller windows work on the same set through
 * their owner. Table rows carry a record number in the first column's user data, which ties a row
 * to the set. Closing runs through close_screen(), which books a half-typed figure before it
 * closes the set and then the windows.
 */
#include "planning/ui/menu31.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/form_close.h"
#include "core/lbase.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "planning/stock_prints.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning::ui {

namespace {

using xbase::K;

// Becomes null by itself when the form is deleted. A form that is closed but still waiting for
// deletion is caught by the closed() test in current_menu31().
QPointer<menu31> g_open;

// Two sources of text need two conversions: q() takes the CP949 text that the set and the tables
// hold, qk() the UTF-8 literals written here. Swapping them garbles the Korean.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// Keys under which the window positions are stored and looked up again. place() and close_screen()
// must use the same ones, or a stored position is not found.
constexpr const char* main_form = "menu311";
constexpr const char* adjust_form = "menu312";
constexpr const char* picker_form = "menu313";

// Columns of the stock list: 0..3 the key, 4 "이월", 5 "입고", 6 "출고",
// 7 "재고", 8 "S", 9 "P".
constexpr int class_column = 8;
// These numbers must follow the heading order in build() and the cell order of list_lines(). The
// click toggles, the double-click test and the centring in refresh_list() depend on them.
constexpr int mark_column = 9;

// The tables start out read-only with whole rows selected, one at a time. The picker's list alone
// gets edit triggers later, in Menu31Picker::refresh().
QTableWidget* make_table(QWidget* parent, const QStringList& headings) {
    auto* t = new QTableWidget(parent);
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

// The item has no parent here; the caller's setItem() hands it to the table, which then owns it.
QTableWidgetItem* cell(const std::string& text, bool figure) {
    auto* item = new QTableWidgetItem(q(text));
    if (figure) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// True for a key that yields a printable character without Ctrl or Alt. "5" or Shift with a letter
// passes, while arrows, Enter and Esc do not and keep their usual effect in the lists.
bool is_typing(const QKeyEvent* k) {
    const QString t = k->text();
    return !t.isEmpty() && t.at(0).isPrint() &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

using core::picture_button;

QPushButton* text_button(QWidget* parent, const char* caption, const char* tooltip) {
    auto* b = new core::lcommandbutton(parent);
    b->setText(qk(caption));
    b->setToolTip(qk(tooltip));
    return b;
}

}  // namespace

// ---------------------------------------------------------------- adjustment window

Menu31Adjust::Menu31Adjust(menu31& owner) : QDialog(&owner), owner_(owner) {
    // Non-modal, so the main list can still be used and another row chosen while this window stays
    // open. The hints leave out a close button, as closing belongs to the main form.
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    resize(430, 250);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    moves_ = make_table(this, {qk("이월"), qk("입고"), qk("출고"), qk("사유"), qk("id2")});
    moves_->setToolTip(qk("입출고 내역을 보여줍니다."));
    for (int c = 0; c < 3; ++c) moves_->setColumnWidth(c, 82);
    moves_->setColumnWidth(3, 82);
    moves_->setColumnWidth(4, 58);
    // The list takes no edits itself; this filter lets a key typed on it start an edit in one of
    // the boxes.
    moves_->installEventFilter(this);
    v->addWidget(moves_, 1);
    auto* row = new QHBoxLayout;
    carried_ = new core::ltextbox(this);
    input_ = new core::ltextbox(this);
    output_ = new core::ltextbox(this);
    closing_ = new core::ltextbox(this);
    input_->setToolTip(qk("입고 량을 조정합니다."));
    output_->setToolTip(qk("출고 량을 조정합니다."));
    carried_->setReadOnly(true);
    closing_->setReadOnly(true);
    // Asked once, at construction, so the set must already be open when this window is made.
    // refresh() does not ask again.
    const bool editable = owner_.set().adjust_editable();
    input_->setReadOnly(!editable);
    output_->setReadOnly(!editable);
    // The boxes stand under the list's columns: carried, input, output, closing.
    for (QLineEdit* b : {carried_, input_, output_, closing_}) {
        b->setAlignment(Qt::AlignRight);
        b->installEventFilter(this);
        row->addWidget(b);
    }
    v->addLayout(row);
    // editingFinished comes on Enter as well as when the focus goes, so leave() can run while its
    // box still has the focus.
    connect(input_, &QLineEdit::editingFinished, this, [this] { leave(AdjustBox::input); });
    connect(output_, &QLineEdit::editingFinished, this, [this] { leave(AdjustBox::output); });
    core::keep_form_size(this, {430, 250});
}

// Walks the shared movements work area from the top and leaves its record pointer at the end. Code
// that needs a particular movement record after this call must position the area again. With no
// movements the list is simply empty.
void Menu31Adjust::refresh() {
    StockWindowSet& s = owner_.set();
    const ItemFigures& f = s.figures();
    setWindowTitle(q(f.title));
    auto& moves = xbase::WorkAreas::global().get(movements_table);
    moves_->setRowCount(0);
    int r = 0;
    for (moves.go_top(); !moves.eof(); moves.skip(1), ++r) {
        moves_->insertRow(r);
        moves_->setItem(r, 0,
                        cell(std::string(xbase::trim(figure_text(moves.num("stock"), 15))), true));
        moves_->setItem(r, 1,
                        cell(std::string(xbase::trim(figure_text(moves.num("input"), 12))), true));
        moves_->setItem(r, 2,
                        cell(std::string(xbase::trim(figure_text(moves.num("output"), 12))), true));
        moves_->setItem(r, 3, cell(std::string(xbase::rtrim(moves.str("smemo"))), false));
        moves_->setItem(r, 4, cell(std::string(xbase::rtrim(moves.str("id2"))), false));
    }
    // A box with the focus may hold half-typed text, so it is left alone. This is why leave()
    // writes the accepted text into its box itself before it calls refresh().
    if (!input_->hasFocus()) input_->setText(q(s.box_text(AdjustBox::input)));
    if (!output_->hasFocus()) output_->setText(q(s.box_text(AdjustBox::output)));
    carried_->setText(q(figure_text(f.carried, 15)));
    closing_->setText(q(figure_text(f.closing, 15)));
}

// Hands the typed text to the set and shows what the set returns, which may differ from what was
// typed. The main list's row and this window follow, because the booked figure also changes the
// closing stock. leaving_ turns away a second call that arrives while the widgets are being
// updated.
void Menu31Adjust::leave(AdjustBox box) {
    if (leaving_) return;
    leaving_ = true;
    QLineEdit* b = box == AdjustBox::input ? input_ : output_;
    const std::string shown = owner_.set().leave_box(box, platform::from_qstring(b->text()));
    b->setText(q(shown));
    closing_->setText(q(figure_text(owner_.set().figures().closing, 15)));
    owner_.refresh_row();
    refresh();
    leaving_ = false;
}

// Moves typing that began on a list or a read-only box into an editable one. All text is selected
// before the key is delivered, so typing 5 over a box showing 12 gives 5, not 125. A hidden window
// takes no typing.
void Menu31Adjust::type_into(AdjustBox box, const QKeyEvent& key) {
    QLineEdit* b = box == AdjustBox::input ? input_ : output_;
    if (!isVisible()) return;
    activateWindow();
    // Entering the box remembers its value, also where the focus event comes late.
    if (!b->hasFocus()) owner_.set().enter_box(box);
    b->setFocus(Qt::OtherFocusReason);
    b->selectAll();
    // sendEvent() delivers at once and does not take ownership, so a local copy is enough.
    // postEvent() would need one on the heap.
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text());
    QCoreApplication::sendEvent(b, &copy);
}

bool Menu31Adjust::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && (watched == input_ || watched == output_)) {
        // Tells the set which box is being entered before its text changes. After type_into() this
        // can be a second call for the same entry, still ahead of the typed key.
        owner_.set().enter_box(watched == input_ ? AdjustBox::input : AdjustBox::output);
    } else if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (is_typing(k)) {
            if (watched == moves_) {
                const int c = moves_->currentColumn();
                // Columns 0 and 1 (carried, input) lead to the input box, the later ones to the
                // output box. With no current cell the column is -1, which also gives input.
                // Returning true keeps the table from using the key for its own search.
                type_into(c <= 1 ? AdjustBox::input : AdjustBox::output, *k);
                return true;
            }
            // The carried and closing boxes are read-only, so a key typed there goes to the
            // editable box next to each: carried to input, closing to output.
            if (watched == carried_) {
                type_into(AdjustBox::input, *k);
                return true;
            }
            if (watched == closing_) {
                type_into(AdjustBox::output, *k);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

// close_screen() sets closed_ before it calls close() on this window. In the opposite order the
// event would be ignored and the window would stay.
void Menu31Adjust::closeEvent(QCloseEvent* e) {
    // Only the window set's closing closes it.
    if (!owner_.closed()) e->ignore();
}

// ---------------------------------------------------------------- item picker

Menu31Picker::Menu31Picker(menu31& owner) : QDialog(&owner), owner_(owner) {
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(qk("추가할 품목을 선택하세요"));
    resize(440, 360);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    list_ = make_table(this, {qk("품목명"), qk("규격1"), qk("규격2"), qk("단위")});
    list_->setColumnWidth(0, 150);
    list_->setColumnWidth(1, 90);
    list_->setColumnWidth(2, 90);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    label_ = new QLabel(this);
    // A QLabel has no click signal, so the filter watches for the mouse release that makes the
    // label act as the add button.
    label_->installEventFilter(this);
    search_ = new core::ltextbox(this);
    search_->installEventFilter(this);
    dots_ = new core::lcommandbutton(this);
    dots_->setText("...");
    dots_->setFixedWidth(32);
    ok_ = new core::lcommandbutton(this);
    ok_->setText(qk("확인"));
    row->addWidget(label_);
    row->addWidget(search_, 1);
    row->addWidget(dots_);
    row->addWidget(ok_);
    v->addLayout(row);
    connect(dots_, &QPushButton::clicked, this, [this] { run_search(); });
    connect(ok_, &QPushButton::clicked, this, [this] { press_ok(); });
    connect(search_, &QLineEdit::editingFinished, this, [this] { run_search(); });
    // Follows the user's row choice into the set by record number, not by row number, since a
    // search can put the same item on another row. filling_ keeps refresh() from being taken for a
    // choice.
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) {
        if (filling_ || r < 0) return;
        if (auto* it = list_->item(r, 0))
            owner_.set().picker_current = it->data(Qt::UserRole).toUInt();
    });
    // An edited cell is passed on with its record number and column. The list is filled again from
    // the event loop, not here, because refresh() replaces the very items whose change the table
    // is still reporting.
    connect(list_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (filling_) return;
        auto* first = list_->item(r, 0);
        auto* it = list_->item(r, c);
        if (!first || !it) return;
        const std::uint32_t rec = first->data(Qt::UserRole).toUInt();
        owner_.set().picker_edit(rec, c, platform::from_qstring(it->text()));
        QTimer::singleShot(0, this, [self = QPointer<Menu31Picker>(this)] {
            if (self) self->refresh();
        });
    });
    // When the list can be edited, a double-click opens the cell editor, so it confirms the choice
    // only in the read-only case.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        if (!owner_.set().picker_editable()) press_ok();
    });
    core::keep_form_size(this, {440, 360});
}

void Menu31Picker::refresh() {
    StockWindowSet& s = owner_.set();
    label_->setText(q(s.picker_label()));
    // The hand cursor shows that the label can be pressed, in the one mode where press_add() does
    // anything.
    label_->setCursor(s.mode() == StockMode::supplies ? Qt::PointingHandCursor : Qt::ArrowCursor);
    list_->setEditTriggers(s.picker_editable() ? QAbstractItemView::DoubleClicked |
                                                     QAbstractItemView::EditKeyPressed |
                                                     QAbstractItemView::AnyKeyPressed
                                               : QAbstractItemView::NoEditTriggers);
    // Setting items emits cellChanged and may move the current cell. Without this flag the fill
    // would reach picker_edit() and overwrite picker_current.
    filling_ = true;
    const auto lines = s.picker_lines();
    list_->setRowCount(static_cast<int>(lines.size()));
    int current = -1;
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const auto& l = lines[static_cast<std::size_t>(r)];
        for (int c = 0; c < 4; ++c) {
            auto* it = cell(l.cells[static_cast<std::size_t>(c)], false);
            // Column 0 carries the record number for the whole row; the handlers for the current
            // cell and for edits read it from there.
            if (c == 0) it->setData(Qt::UserRole, l.recno);
            list_->setItem(r, c, it);
        }
        if (l.recno == s.picker_current) current = r;
    }
    // If the set's current record is not among the lines, as after a narrower search, no cell is
    // chosen here and picker_current keeps its value.
    if (current >= 0) {
        list_->setCurrentCell(current, 0);
        list_->scrollToItem(list_->item(current, 0), QAbstractItemView::PositionAtTop);
    }
    filling_ = false;
}

void Menu31Picker::run_search() {
    owner_.set().picker_search(platform::from_qstring(search_->text()));
    refresh();
}

// Adds an item from the text in the search box, in supplies mode only; in other modes a press on
// the label has no effect.
void Menu31Picker::press_add() {
    if (owner_.set().mode() != StockMode::supplies) return;
    owner_.set().picker_add(platform::from_qstring(search_->text()));
    refresh();
}

// The picker does not hide itself. The owner's refresh() shows or hides it according to
// picker_shown after the confirm, and the focus then goes to the main list.
void Menu31Picker::press_ok() {
    owner_.set().picker_confirm();
    owner_.refresh();
    owner_.focus_list();
}

// Both events are consumed: a double-click in the search box searches instead of selecting a word.
bool Menu31Picker::eventFilter(QObject* watched, QEvent* e) {
    if (watched == search_ && e->type() == QEvent::MouseButtonDblClick) {
        run_search();
        return true;
    }
    if (watched == label_ && e->type() == QEvent::MouseButtonRelease) {
        press_add();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void Menu31Picker::closeEvent(QCloseEvent* e) {
    if (!owner_.closed()) e->ignore();
}

// ---------------------------------------------------------------- main window

menu31::menu31(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setProperty("help_topic", 2400);
    // The set must be open before the child windows are built, since Menu31Adjust asks it whether
    // figures may be edited, and before refresh() reads titles and lines from it.
    set_.open(caption, menu_code);
    core::show_toolbar(true);
    build();
    adjust_ = new Menu31Adjust(*this);
    picker_ = new Menu31Picker(*this);
    // The main form is placed first because the default places of the other two are worked out
    // from its position and size.
    place(this, main_form, true);
    place(adjust_, adjust_form, false);
    place(picker_, picker_form, false);
    // The form is not visible yet, so this fills the adjustment window and the picker without
    // showing them; open_menu31() does that after show().
    refresh();
    const std::string code = set_.olist_code();
    // The callback may outlive the form, so it holds a guarded pointer and does nothing once the
    // form is gone.
    core::register_open_screen(code, [self = QPointer<menu31>(this)] {
        if (self) self->close_screen();
    });
}

// Closes the set when the form is destroyed without close_screen(). An exception leaving a
// destructor would end the program, hence the catch.
menu31::~menu31() {
    if (!closed_) {
        try {
            set_.close();
        } catch (const std::exception&) {
            // Destroyed without its closing (the program ends): nothing to report to.
        }
    }
    // Deletion after closing can come late, when open_menu31() has already stored a newer form
    // here. The comparison keeps the old form from clearing the new one's pointer.
    if (g_open == this) g_open = nullptr;
}

// Creates the widgets and connects them, but reads nothing from the set. The two command buttons
// stay blank, and the request row unsorted by visibility, until refresh() runs.
void menu31::build() {
    resize(780, 470);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    command1_ = text_button(this, "", "");
    command2_ = text_button(this, "", "");
    toggle_ = text_button(this, "조정", "");
    bar->addWidget(command1_);
    bar->addWidget(command2_);
    bar->addWidget(toggle_);
    bar->addSpacing(8);
    auto* journal = text_button(this, "수불", "수불일지를 미리보기 창에 엽니다");
    auto* journal_print = picture_button(this, QStyle::SP_FileDialogDetailedView,
                                         "수불일지(입출+재고)를 인쇄합니다.");
    auto* stocks = text_button(this, "재고", "재고일지를 미리보기 창에 엽니다.");
    auto* stock_print =
        picture_button(this, QStyle::SP_FileDialogListView, "재고현황을 인쇄합니다.");
    export_ = text_button(this, "Excel", "화면의 자료(수불부)를 엑셀로 보내고 엑셀 창을 엽니다.");
    export_->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QWidget* w : {static_cast<QWidget*>(journal), static_cast<QWidget*>(journal_print),
                       static_cast<QWidget*>(stocks), static_cast<QWidget*>(stock_print),
                       static_cast<QWidget*>(export_)})
        bar->addWidget(w);
    bar->addSpacing(8);
    request_date_ = new core::ltextbox(this);
    request_date_->setReadOnly(true);
    request_date_->setToolTip(qk("소물 매입 요구 일자"));
    request_date_->setFixedWidth(84);
    request_prev_ = picture_button(this, QStyle::SP_ArrowLeft, "");
    request_prev_->setToolTip({});
    request_next_ = picture_button(this, QStyle::SP_ArrowRight, "");
    request_next_->setToolTip({});
    request_print_ =
        picture_button(this, QStyle::SP_FileDialogDetailedView, "매입 요구서를 인쇄합니다.");
    amount_ = new core::lcheckbox(this);
    amount_->setText(qk("금액"));
    amount_->setToolTip(qk("금액을 표시할지 여부를 지정합니다."));
    request_preview_ = picture_button(this, QStyle::SP_FileDialogContentsView,
                                      "프린터 출력(구매서)을 화면에 미리 보여줍니다.");
    request_export_ =
        text_button(this, "Excel", "화면의 자료(구매서)를 엑셀로 보내고 엑셀 창을 엽니다.");
    request_export_->setContextMenuPolicy(Qt::CustomContextMenu);
    bar->addStretch(1);
    auto* close = text_button(this, "종료", "이 창을 닫습니다.");
    auto* yesterday = text_button(this, "어제", "어제 날짜로 이동합니다.");
    auto* tomorrow = text_button(this, "내일", "내일 날짜로 이동합니다.");
    bar->addWidget(close);
    bar->addWidget(yesterday);
    bar->addWidget(tomorrow);
    v->addLayout(bar);
    // The purchase-request controls, on a row of their own under the
    // commands (they appear after "매입").
    auto* request = new QHBoxLayout;
    request->setSpacing(2);
    for (QWidget* w : {static_cast<QWidget*>(request_date_), static_cast<QWidget*>(request_prev_),
                       static_cast<QWidget*>(request_next_), static_cast<QWidget*>(request_print_),
                       static_cast<QWidget*>(amount_), static_cast<QWidget*>(request_preview_),
                       static_cast<QWidget*>(request_export_)})
        request->addWidget(w);
    request->addStretch(1);
    v->addLayout(request);

    grid_ = make_table(this, {qk("품목명"), qk("규격1"), qk("규격2"), qk("단위"), qk("이월"),
                              qk("입고"), qk("출고"), qk("재고"), qk("S"), qk("P")});
    grid_->setColumnWidth(0, 150);
    for (int c = 1; c <= 3; ++c) grid_->setColumnWidth(c, 70);
    for (int c = 4; c <= 7; ++c) grid_->setColumnWidth(c, 80);
    grid_->setColumnWidth(class_column, 24);
    grid_->setColumnWidth(mark_column, 24);
    grid_->installEventFilter(this);
    // Mouse events arrive at the table's viewport and key events at the table itself, so
    // eventFilter() has to be installed on both.
    grid_->viewport()->installEventFilter(this);
    v->addWidget(grid_, 1);

    connect(command1_, &QPushButton::clicked, this, [this] { press_command1(); });
    connect(command2_, &QPushButton::clicked, this, [this] { press_command2(); });
    connect(toggle_, &QPushButton::clicked, this, [this] { press_toggle(); });
    connect(journal, &QPushButton::clicked, this, [this] { press_print(0); });
    connect(journal_print, &QPushButton::clicked, this, [this] { press_print(1); });
    connect(stocks, &QPushButton::clicked, this, [this] { press_print(2); });
    connect(stock_print, &QPushButton::clicked, this, [this] { press_print(3); });
    connect(export_, &QPushButton::clicked, this, [this] { press_export(); });
    // A right-click on either Excel button chooses the spreadsheet program; the left click does
    // the export.
    connect(export_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { press_program_choice(); });
    connect(request_export_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { press_program_choice(); });
    // Moving the request date touches nothing else on the form, so the date box alone is updated
    // in place of a full refresh().
    connect(request_prev_, &QPushButton::clicked, this, [this] {
        set_.request_day(-1);
        request_date_->setText(q(set_.request_date));
    });
    connect(request_next_, &QPushButton::clicked, this, [this] {
        set_.request_day(1);
        request_date_->setText(q(set_.request_date));
    });
    connect(request_print_, &QPushButton::clicked, this, [this] { press_request(0); });
    connect(request_preview_, &QPushButton::clicked, this, [this] { press_request(1); });
    connect(request_export_, &QPushButton::clicked, this, [this] { press_request(2); });
    connect(close, &QPushButton::clicked, this, [this] { close_screen(); });
    connect(yesterday, &QPushButton::clicked, this, [this] { press_day(-1); });
    connect(tomorrow, &QPushButton::clicked, this, [this] { press_day(1); });
    // Moving along the same row leaves the item unchanged, so a column change is skipped. A new
    // row is selected in the set first, because the adjustment window reads its figures from
    // there.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r, int, int pr, int) {
        if (filling_ || r < 0 || r == pr) return;
        if (auto* it = grid_->item(r, 0)) {
            set_.select_row(it->data(Qt::UserRole).toUInt());
            adjust_->refresh();
        }
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int c) {
        if (c != class_column && c != mark_column) show_adjust_now();
    });
    core::keep_form_size(this, {780, 470});
}

// A stored position wins over the defaults. With none, the main form is centred on the primary
// screen. For a 780 by 470 form at (100, 100), the 430 by 250 adjustment window goes to (450,
// 445), right edges level and half of it below the form; the picker goes to (140, 160).
void menu31::place(QDialog* w, const char* form, bool centre) {
    if (auto p = datastore::window_position(form)) {
        w->move(p->left, p->top);
    } else if (centre) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    } else if (w == adjust_) {
        w->move(x() + width() - w->width(), y() + height() - w->height() / 2);
    } else {
        w->move(x() + 40, y() + 60);
    }
}

// Gives the first button found with exactly this caption, or null. The search includes the child
// windows, and two buttons read "Excel", so that caption cannot tell them apart.
QPushButton* menu31::button(const QString& caption) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// Brings all three windows in line with the set; the press handlers call it after their step. It
// must not run the steps itself.
void menu31::refresh() {
    setWindowTitle(q(set_.title()));
    command1_->setText(q(set_.command1.caption));
    command1_->setToolTip(q(set_.command1.tooltip));
    command2_->setText(q(set_.command2.caption));
    command2_->setToolTip(q(set_.command2.tooltip));
    toggle_->setVisible(set_.adjust_toggle_shown());
    toggle_->setToolTip(q(set_.adjust_tooltip()));
    toggle_->setStyleSheet(set_.adjust_shown ? "color: red;" : "");
    const bool request = set_.request_shown;
    for (QWidget* w : {static_cast<QWidget*>(request_date_), static_cast<QWidget*>(request_prev_),
                       static_cast<QWidget*>(request_next_), static_cast<QWidget*>(request_print_),
                       static_cast<QWidget*>(amount_), static_cast<QWidget*>(request_preview_),
                       static_cast<QWidget*>(request_export_)})
        w->setVisible(request);
    request_date_->setText(q(set_.request_date));
    refresh_list();
    adjust_->refresh();
    if (set_.picker_shown) picker_->refresh();
    // Showing a child before its form is on screen would put it up alone, so the constructor's
    // call skips this part.
    if (isVisible()) {
        adjust_->setVisible(set_.adjust_shown);
        picker_->setVisible(set_.picker_shown);
    }
}

// Refills the list from the set and makes the set's own row current again. filling_ stops the
// current-cell signals from calling select_row() for rows that merely pass by. The adjustment
// window is not refreshed here; callers that need it do so themselves.
void menu31::refresh_list() {
    filling_ = true;
    const auto lines = set_.list_lines();
    grid_->setRowCount(static_cast<int>(lines.size()));
    int current = -1;
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const auto& l = lines[static_cast<std::size_t>(r)];
        for (int c = 0; c < 10; ++c) {
            auto* it = cell(l.cells[static_cast<std::size_t>(c)], c >= 4 && c <= 7);
            if (c >= class_column) it->setTextAlignment(Qt::AlignCenter);
            if (c == 0) it->setData(Qt::UserRole, l.recno);
            grid_->setItem(r, c, it);
        }
        if (l.recno == set_.list_row()) current = r;
    }
    // A table with no current cell reports column -1, which max() turns into 0; otherwise the
    // user's column is kept.
    if (current >= 0) grid_->setCurrentCell(current, std::max(0, grid_->currentColumn()));
    filling_ = false;
}

// The column is remembered before the refill, so that a user toggling or typing down one column
// stays in it.
void menu31::refresh_row() {
    // One row changed: the cheap way is the whole list, which is one day's items.
    const int column = grid_->currentColumn();
    refresh_list();
    if (column >= 0 && grid_->currentRow() >= 0) {
        filling_ = true;
        grid_->setCurrentCell(grid_->currentRow(), column);
        filling_ = false;
    }
}

// Not available in print mode. Setting the flag is enough, as refresh() makes the window visible
// from it.
void menu31::show_adjust_now() {
    if (set_.mode() == StockMode::print) return;
    set_.adjust_shown = true;
    refresh();
}

void menu31::focus_list() {
    activateWindow();
    grid_->setFocus(Qt::OtherFocusReason);
}

void menu31::press_command1() {
    set_.press_command1();
    refresh();
}

// This command may open the picker. It is raised and given the focus after refresh(), since a
// window still hidden could not take it.
void menu31::press_command2() {
    set_.press_command2();
    refresh();
    if (set_.picker_shown) {
        picker_->raise();
        picker_->activateWindow();
        picker_->list()->setFocus(Qt::OtherFocusReason);
    }
}

void menu31::press_toggle() {
    set_.toggle_adjust();
    refresh();
}

void menu31::press_day(int delta) {
    set_.day_move(delta);
    refresh();
}

// The flag is cleared along with the window; if it stayed set, the refresh() here and the one
// after printing would show the window again. It remains hidden when the print is done.
void menu31::hide_adjust_for_print() {
    set_.adjust_shown = false;
    adjust_->hide();
    refresh();
}

void menu31::after_print() {
    set_.list_from_top();
    refresh();
}

// The number packs two choices: 0 and 1 are the journal, 2 and 3 the stock list; even previews,
// odd prompts. So 2 is not below 2, which gives the stock list, and 2 % 2 is 0, which gives the
// preview.
void menu31::press_print(int which) {
    hide_adjust_for_print();
    const StockPrint what = which < 2 ? StockPrint::journal : StockPrint::stock_list;
    const char* mode = which % 2 == 0 ? "preview" : "prompt";
    print_stock(what, mode, set_.print_context(amount_->isChecked()));
    after_print();
}

void menu31::press_export() {
    hide_adjust_for_print();
    export_journal(set_.print_context(amount_->isChecked()));
    after_print();
}

// 0 prints, 1 previews and 2 exports the purchase request. Unlike press_print(), this leaves the
// adjustment window as it is.
void menu31::press_request(int which) {
    const StockPrintContext ctx = set_.print_context(amount_->isChecked());
    if (which == 2)
        export_request(ctx);
    else
        print_request(which == 0 ? RequestMode::print : RequestMode::preview, ctx);
    after_print();
}

void menu31::press_program_choice() { datastore::choose_spreadsheet_program(); }

bool menu31::eventFilter(QObject* watched, QEvent* e) {
    // Once the set is closed its steps must not run, though events can still arrive until the form
    // is deleted.
    if (closed_) return QDialog::eventFilter(watched, e);
    if (watched == grid_->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) {
            // The event comes from the viewport, so its position is already in the coordinates
            // indexAt() expects.
            const QModelIndex at = grid_->indexAt(m->position().toPoint());
            if (at.isValid() && (at.column() == class_column || at.column() == mark_column)) {
                // Every click toggles, the second of a double-click too, which
                // arrives as the double-click event in place of its press.
                grid_->setCurrentCell(at.row(), at.column());
                // The toggles take no row argument, which is why the clicked cell was made current
                // first: a change of row runs select_row() through the table's signal.
                if (at.column() == class_column)
                    set_.newssort_stock();
                else
                    set_.newpsort();
                refresh_row();
                return true;
            }
        }
    }
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int c = grid_->currentColumn();
        // Typing on the figure columns goes to the adjustment window while it is shown: columns 4
        // and 5 to the input box, 6 and 7 to the output box. Keys on other columns keep the
        // table's own behaviour.
        if (is_typing(k) && c >= 4 && c <= 7 && set_.adjust_shown) {
            adjust_->type_into(c <= 5 ? AdjustBox::input : AdjustBox::output, *k);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void menu31::closeEvent(QCloseEvent* e) {
    core::defer_close(this, e, closing_, [this] { close_screen(); });
}

// Runs once; later or nested calls return at the guard. The order matters: the focused box is
// booked while the set is open, then the set closes, closed_ is set so that the child windows
// accept their close, and the form goes last.
void menu31::close_screen() {
    if (closed_ || closing_) return;
    closing_ = true;
    // A box being left still books its value.
    if (QWidget* f = QApplication::focusWidget()) {
        // Taking the focus away emits editingFinished, which runs leave(). That needs the open
        // set, so it has to come before set_.close().
        if (f == adjust_->input_box() || f == adjust_->output_box()) f->clearFocus();
    }
    try {
        datastore::store_window_position(main_form, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    // Opened from the cost sheet, which works without the toolbar.
    if (xbase::rtrim(set_.menua) == "menu1100") core::show_toolbar(false);
    // If closing the set fails, the windows still go and the screen is still unregistered, and the
    // error is then passed on to the caller. closed_ also keeps the destructor from closing the
    // set a second time.
    try {
        set_.close();
    } catch (...) {
        closed_ = true;
        core::forget_open_screen(set_.olist_code());
        adjust_->close();
        picker_->close();
        close();
        throw;
    }
    closed_ = true;
    try {
        datastore::store_window_position(adjust_form, {adjust_->x(), adjust_->y()});
        datastore::store_window_position(picker_form, {picker_->x(), picker_->y()});
    } catch (const std::exception&) {
    }
    core::forget_open_screen(set_.olist_code());
    adjust_->close();
    picker_->close();
    // With WA_DeleteOnClose this schedules the form's deletion, so it stays the last step.
    close();
}

// Only one of these forms is open at a time: an open one goes through its full closing first, so
// its figures are booked before the new set opens. The child windows are shown after the form, as
// the constructor's refresh() left them hidden.
menu31* open_menu31(const std::string& caption, const std::string& menu_code) {
    if (current_menu31()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new menu31(caption, menu_code, parent);
    g_open = form;
    form->show();
    form->adjust()->setVisible(form->set().adjust_shown);
    form->picker()->setVisible(form->set().picker_shown);
    form->raise();
    form->activateWindow();
    return form;
}

// Null also for a form that has closed but is not yet deleted, so callers get a form whose set is
// still open.
menu31* current_menu31() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace planning::ui
