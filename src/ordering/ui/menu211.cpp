/*
 * Shows and edits an order sheet as a grid with a row per day and a column per foodstuff, a
 * three-row grid of totals under it, and boxes for the selected column. User input goes through
 * run() to functions that take sheet_, and redraw() then rebuilds the widgets from the sheet and
 * its work tables. The selected day and the column for the name box are kept between these steps,
 * and filling_ marks the times when the program itself writes to widgets, so that their signals
 * are not taken for edits. The constructor needs its order: sheet values, tables, widgets,
 * calculation, first drawing. Closing goes through close_screen(), which sets closing_ and then
 * closed_ so that late events do nothing.
 */
#include "ordering/ui/menu211.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "core/day_key.h"
#include "core/form_close.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "ordering/period_rows.h"
#include "planning/row_keys.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering::ui {

namespace {

using xbase::K;

// A QPointer, because the window deletes itself after closing and the pointer then turns null by
// itself. Between closing and deletion it still points to the closed window, which is why
// current_menu211() also tests closed().
QPointer<menu211> g_open;

constexpr const char* form_name = "menu211";
constexpr const char* olist_code = "m211";
constexpr int kWidth = 1010, kHeight = 660;

// Green marks the header of the selected column in both grids, grey puts the previous one back,
// and the third colour is the background of Sunday rows.
const QColor kGreen(128, 255, 128), kGrey(192, 192, 192), kSunday(235, 230, 203);

// Sheet and table strings are code page 949 bytes while widgets hold Unicode, so text passes
// through q() on its way to a widget and through cp() on its way back.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
std::string cp(const QString& s) { return platform::from_qstring(s); }
QString tr2(const char* korean, const char* english) {
    return QString::fromUtf8(core::g().clanguage == "english" ? english : korean);
}

void report(const std::exception& e, std::string_view where) {
    core::report_screen_error(e, where);
}

// Gives 1 for Sunday to 7 for Saturday, and 0 for a key that is not a valid date. The library
// counts Sunday as 0, hence the added 1: 20240107, a Sunday, gives 0 + 1 = 1.
int weekday_of(std::string_view key) {
    const auto ymd = planning::ymd_of_key(key);
    if (!ymd.ok()) return 0;
    return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{ymd}}.c_encoding()) + 1;
}

// The length test comes first because substr() throws when its start lies past the end of a short
// key. A key 20240107 gives "2024.01.07." followed by the weekday text for 1.
QString date_box_text(std::string_view key) {
    if (key.size() < 8) return {};
    return q(std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
             std::string(key.substr(6, 2)) + "." + core::lymdc{}.lymdc3(weekday_of(key)));
}

QString number_text(double v, int decimals) {
    return QLocale(QLocale::English).toString(v, 'f', decimals);
}

double number_of(const QString& s) {
    QString t = s;
    t.remove(',');
    return t.trimmed().toDouble();
}

// Column 0 holds the date or the row label, so a foodstuff's grid column runs from 1 to
// sheet_columns. The same number is handed to the sheet functions without conversion.
QTableWidget* grid(QWidget* parent, int rows) {
    auto* g = new QTableWidget(rows, 1 + sheet_columns, parent);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->setColumnWidth(0, 70);
    for (int c = 1; c <= sheet_columns; ++c) g->setColumnWidth(c, 100);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    return g;
}

}  // namespace

// Keeps exceptions from leaving a slot or event handler, which Qt does not support. The caller
// goes on after a failed body, so a redraw() placed behind run() also happens after an error,
// while one placed inside the body is skipped.
template <class F>
void menu211::run(const char* where, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        report(e, where);
    }
}

menu211::menu211(const core::ScreenArgs& with, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setProperty("help_topic", 2340);
    sheet_ = sheet_values(with);
    shared_when_closed(sheet_.p.basedata, "sfdbf5", "sfdbf5");
    scratch("sfdbf4c", "sfdbf4c");
    // The orders are set before build(), because fill_suppliers() walks huncstmr1 from there and
    // the combo box takes over the sequence of the walk.
    core::use_order(table("ctdfood"), "ctdfy");
    core::use_order(table("huncstmr1"), "ctn1");
    // build() comes before the calculation: it also leaves huncstmr1 on the supplier shown in the
    // combo box. redraw() comes last because it writes to the widgets that build() creates.
    build();
    initw(sheet_);
    new42(sheet_);
    redraw();
    // A stored position wins. Otherwise the window is centred across the primary screen, 35 pixels
    // from the top: at a width of 1920 the centre is 959, and 959 - 505 puts the left edge at 454.
    if (auto p = datastore::window_position(form_name)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center().x() - width() / 2, 35);
    }
    // The registry may keep this callback longer than the window lives, so it holds a QPointer and
    // does nothing once the window is gone.
    core::register_open_screen(olist_code, [self = QPointer<menu211>(this)] {
        if (self) self->close_screen();
    });
}

menu211::~menu211() {
    // Qt deletes a closed window later, from the event loop. By then open_menu211() may have
    // stored a newer window in g_open, and that one must not be cleared.
    if (g_open == this) g_open = nullptr;
}

void menu211::build() {
    setWindowTitle(q(sheet_.p.caption));
    resize(kWidth, kHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    auto* top = new QHBoxLayout;
    period_ = new QLabel(this);
    QFont bold = period_->font();
    bold.setBold(true);
    period_->setFont(bold);
    top->addWidget(period_);
    page_ = new QLabel(this);
    page_->setObjectName("page");
    top->addWidget(page_);
    // Builds one end of the period: a read-only box between two arrows that move it by one day.
    // The date itself is changed through the arrows, or through a double click that eventFilter()
    // handles.
    auto day_box = [&](QLineEdit*& box, bool first) {
        box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setFixedWidth(120);
        box->setObjectName(first ? "first" : "last");
        box->installEventFilter(this);
        auto* back = new QPushButton(QString::fromUtf8("◀"), this);
        auto* on = new QPushButton(QString::fromUtf8("▶"), this);
        for (auto* b : {back, on}) {
            b->setFixedWidth(28);
            // Push buttons in a dialog react to Enter by default. That is switched off here, since
            // Enter in a box moves to the next field.
            b->setAutoDefault(false);
        }
        back->setObjectName(first ? "first_back" : "last_back");
        on->setObjectName(first ? "first_on" : "last_on");
        connect(back, &QPushButton::clicked, this, [this, first] {
            run("menu211.day", [&] {
                // A false result means that there is nothing new to show, so the grids are left as
                // they are.
                if (move_sheet_day(sheet_, first, -1)) redraw();
            });
        });
        connect(on, &QPushButton::clicked, this, [this, first] {
            run("menu211.day", [&] {
                if (move_sheet_day(sheet_, first, 1)) redraw();
            });
        });
        top->addWidget(back);
        top->addWidget(box);
        top->addWidget(on);
    };
    day_box(first_, true);
    top->addWidget(new QLabel(QString::fromUtf8("~"), this));
    day_box(last_, false);
    top->addStretch(1);
    top->addWidget(new QLabel(tr2("발주처", "Supplier"), this));
    suppliers_ = new QComboBox(this);
    suppliers_->setMinimumWidth(180);
    top->addWidget(suppliers_);
    per_supplier_ = new QRadioButton(tr2("업체별", "Per supplier"), this);
    // The starting choice is checked before the toggled signals are connected further down, so
    // that it does not run choose_view() during construction.
    all_ = new QRadioButton(tr2("전업체", "All suppliers"), this);
    (sheet_.all_suppliers ? all_ : per_supplier_)->setChecked(true);
    top->addWidget(per_supplier_);
    top->addWidget(all_);
    v->addLayout(top);

    days_ = grid(this, 0);
    totals_ = grid(this, 3);
    // Room for exactly three rows of 20 pixels, the header and 4 pixels for the frame. The 20
    // repeats the row height set in grid(), so the two must change together.
    totals_->setFixedHeight(3 * 20 + totals_->horizontalHeader()->sizeHint().height() + 4);
    v->addWidget(days_, 1);
    v->addWidget(totals_);

    auto* detail = new QGridLayout;
    // Places a caption at `col` and its box at `col + 1`, so callers count columns in steps of
    // two. Editable boxes report to box_left(); read-only ones are just filled by the program.
    auto field = [&](const char* name, const QString& caption, int row, int col, int width,
                     bool read_only) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setReadOnly(read_only);
        box->setFixedWidth(width);
        box->installEventFilter(this);
        detail->addWidget(new QLabel(caption, this), row, col);
        detail->addWidget(box, row, col + 1);
        if (!read_only)
            connect(box, &QLineEdit::editingFinished, this, [this, box] { box_left(box); });
        return box;
    };
    key_ = field("key", tr2("식품", "Foodstuff"), 0, 0, 260, true);
    name_ = field("namen", tr2("발주명", "Order name"), 0, 2, 120, false);
    name_->setMaxLength(12);
    remark_ = field("remark", tr2("비고", "Remark"), 0, 4, 110, false);
    day_price_ = field("day_price", tr2("일단가", "Day price"), 1, 0, 140, false);
    day_amount_ = field("day_amount", tr2("일금액", "Day amount"), 1, 2, 140, false);
    const char* stock_names[4] = {"opening", "received", "issued", "balance"};
    const QString stock_captions[4] = {tr2("전일재고", "Opening"), tr2("입고", "Received"),
                                       tr2("출고", "Issued"), tr2("재고", "Balance")};
    for (int i = 0; i < 4; ++i) {
        stock_[i] = field(stock_names[i], stock_captions[i], 2, i * 2, 110, true);
        stock_[i]->setAlignment(Qt::AlignRight);
    }
    day_price_->setAlignment(Qt::AlignRight);
    day_amount_->setAlignment(Qt::AlignRight);
    auto* lower = new QHBoxLayout;
    lower->addLayout(detail);
    lower->addStretch(1);
    auto* buttons = new QGridLayout;
    // The object name is what button() searches for, so it must stay unique within the window.
    auto command = [&](const char* name, const QString& caption, int row, int col,
                       auto&& on_click) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, on_click);
        buttons->addWidget(b, row, col);
        return b;
    };
    command("first_page", QString::fromUtf8("|◀"), 0, 0, [this] { page(1); });
    // The page number is read at the click, not when the button is built. From page 1 this asks
    // for page 0, and "next" on the last page asks for page2 + 1: no limit is applied here, and
    // go_page() decides by its result whether a redraw follows.
    command("previous_page", QString::fromUtf8("◀"), 0, 1, [this] { page(sheet_.page1 - 1); });
    command("next_page", QString::fromUtf8("▶"), 0, 2, [this] { page(sheet_.page1 + 1); });
    command("last_page", QString::fromUtf8("▶|"), 0, 3, [this] { page(sheet_.page2); });
    command("phone", tr2("전화", "Phone"), 1, 0, [this] {
        // Passes the click on to the main window's own button. Without a registered main window,
        // or without a button of that name, nothing happens.
        QWidget* w = core::windows().main_window ? core::windows().main_window() : nullptr;
        if (auto* b = w ? w->findChild<QToolButton*>("Command7") : nullptr) b->click();
    });
    auto* gp = command("chart", QString::fromLatin1("Gp"), 1, 1,
                       [this] { run("menu211.chart", [&] { open_chart(sheet_); }); });
    // Tested once, while the window is built: a screen registered later does not enable the button
    // of a window already open. The same holds for the print button.
    gp->setEnabled(core::screen_registered(core::screen::graph));
    auto* print = command("print", tr2("인쇄", "Print"), 1, 2,
                          [this] { run("menu211.print", [&] { open_print(sheet_); }); });
    print->setEnabled(core::screen_registered(core::screen::menu213));
    command("close", tr2("종료", "Close"), 1, 3, [this] { close_screen(); });
    lower->addLayout(buttons);
    v->addLayout(lower);

    fill_suppliers();
    // `activated` is sent for a choice by the user and not for setCurrentIndex(), so filling the
    // list does not select a supplier.
    connect(suppliers_, &QComboBox::activated, this, [this](int i) { choose_supplier(i); });
    // One switch makes both radio buttons send toggled. The test of `on` lets just the newly
    // checked one act, so the view is chosen once.
    connect(per_supplier_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_) choose_view(false);
    });
    connect(all_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_) choose_view(true);
    });
    connect(days_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* it) { cell_changed(it, false); });
    connect(totals_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* it) { cell_changed(it, true); });
    connect(days_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { focus_cell(row, column, false); });
    connect(totals_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { focus_cell(row, column, true); });
    days_->installEventFilter(this);
    totals_->installEventFilter(this);
}

QLineEdit* menu211::box(const char* name) const { return findChild<QLineEdit*>(name); }
QPushButton* menu211::button(const char* name) const { return findChild<QPushButton*>(name); }

// Rebuilds the combo box and keeps huncstmr1 and the box on the same row. The row number is stored
// with each entry, because choosing a supplier goes by row and not by name. The walk moves the
// table, so its position is saved first and restored afterwards.
void menu211::fill_suppliers() {
    filling_ = true;
    suppliers_->clear();
    xbase::Table& list = table("huncstmr1");
    const auto at = list.recno();
    int current = -1;
    for (list.go_top(); !list.eof(); list.skip(1)) {
        if (list.recno() == at) current = suppliers_->count();
        suppliers_->addItem(q(xbase::rtrim(list.str("ctname1"))),
                            static_cast<qulonglong>(list.recno()));
    }
    list.go(at);
    // The table's old row was not met in the walk. The supplier with the toolbar's code is taken
    // instead, or the first entry if none matches, and the table is moved there so that it agrees
    // with the box.
    if (current < 0) {
        // The selected supplier of the toolbar, else the first row.
        const std::string code = xbase::pad_bytes(core::g().dctcode4, 7);
        for (int i = 0; i < suppliers_->count(); ++i) {
            list.go(static_cast<std::uint32_t>(suppliers_->itemData(i).toULongLong()));
            if (list.str("ctcode4") == code) current = i;
        }
        if (current < 0) current = 0;
        if (suppliers_->count() > 0)
            list.go(static_cast<std::uint32_t>(suppliers_->itemData(current).toULongLong()));
    }
    suppliers_->setCurrentIndex(current);
    filling_ = false;
}

// Draws the whole window again. filling_ must be set before the first cell is written: setItem()
// sends itemChanged, and cell_changed() would otherwise commit the drawn figures and ask for
// another redraw.
void menu211::redraw() {
    filling_ = true;
    const auto& p = sheet_.p;
    // A week's text is shown as it stands. For a month the year and month are cut out of it:
    // "202403" becomes "2024 년 03 월".
    if (p.weekly())
        period_->setText(q(p.pr3));
    else
        period_->setText(q(p.pr3.substr(0, 4) + K(" 년 ") + p.pr3.substr(4, 2) + K(" 월 ")));
    page_->setText(QString("[%1/%2]").arg(sheet_.page2 == 0 ? 1 : sheet_.page1).arg(sheet_.page2));
    first_->setText(date_box_text(p.ymd1));
    last_->setText(date_box_text(p.ymd7));
    const auto names = column_names(sheet_), units = column_units(sheet_);
    QStringList h{tr2("날짜", "Date")}, hu{tr2("합계", "Total")};
    // The name lists count from 0 while header 0 is the date, so names[c] ends up above grid
    // column c + 1.
    for (int c = 0; c < sheet_columns; ++c) {
        h << q(names[c]);
        hu << q(units[c]);
    }
    days_->setHorizontalHeaderLabels(h);
    totals_->setHorizontalHeaderLabels(hu);
    green_ = -1;
    xbase::Table& mdn = scratch("mdn", "mdn");
    std::vector<std::string> keys;
    // The dates are copied first, which gives the row count and lets the drawing loop work without
    // moving mdn itself.
    for (mdn.go_top(); !mdn.eof(); mdn.skip(1)) keys.push_back(core::day_key(mdn));
    days_->setRowCount(static_cast<int>(keys.size()));
    int selected = 0;
    for (int r = 0; r < static_cast<int>(keys.size()); ++r) {
        const std::string& d = keys[r];
        // The row of the sheet's day is selected again after drawing. If the day is not among the
        // dates, row 0 stays chosen.
        if (d == sheet_.day) selected = r;
        auto* date = new QTableWidgetItem(q(d.substr(4, 2) + "." + d.substr(6, 2)));
        date->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The cell shows just month and day, "03.15" for 20240315. The full key is kept beside it,
        // and focus_cell() and cell_changed() read the date from there. The flags above leave out
        // editing, so text and key cannot drift apart.
        date->setData(Qt::UserRole, QString::fromLatin1(d.c_str()));
        days_->setItem(r, 0, date);
        const bool sunday = weekday_of(d) == 1;
        for (int c = 1; c <= sheet_columns; ++c) {
            const double v = day_quantity(d, c);
            auto* it = new QTableWidgetItem(number_text(v, 3));
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A zero is written in white, which hides it on a white row while the cell keeps its
            // "0.000" for editing.
            it->setForeground(v == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0));
            it->setBackground(sunday ? kSunday : QColor(255, 255, 255));
            days_->setItem(r, c, it);
        }
    }
    // Quantity, unit price and amount. The sheet functions count these rows from 1, so r + 1 is
    // passed here and row() + 1 in cell_changed().
    const char* labels[3] = {" 수량", " 단가", " 금액"};
    for (int r = 0; r < 3; ++r) {
        auto* label = new QTableWidgetItem(q(K(labels[r])));
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        totals_->setItem(r, 0, label);
        for (int c = 1; c <= sheet_columns; ++c) {
            auto* it = new QTableWidgetItem(q(xbase::trim(total_text(r + 1, c))));
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            totals_->setItem(r, c, it);
        }
    }
    // Still under filling_, so focus_cell() ignores the signal this sends. The column is kept, but
    // at least 1: on the first drawing there is no current column and -1 becomes 1.
    if (days_->rowCount() > 0 && days_->currentRow() != selected)
        days_->setCurrentCell(selected, std::max(days_->currentColumn(), 1));
    // Has to be cleared before the call below, since focus_cell() returns at once while it is set.
    filling_ = false;
    if (days_->currentColumn() >= 1)
        focus_cell(days_->currentRow(), days_->currentColumn(), false);
    else
        show_detail();
}

// Follows the current cell of either grid: it stores the day, marks the column, selects it in the
// sheet and fills the boxes, in that order.
void menu211::focus_cell(int row, int column, bool totals) {
    if (filling_ || row < 0) return;
    QTableWidget* g = totals ? totals_ : days_;
    if (!totals) {
        // A move in the day grid changes the sheet's day. A move in the totals grid leaves it
        // alone, as those rows belong to no date.
        if (auto* it = days_->item(row, 0)) sheet_.day = cp(it->data(Qt::UserRole).toString());
    }
    if (column < 1) {
        name_->clear();
        key_->clear();
        // No foodstuff is selected in the date column. With -1 here, box_left() does not commit a
        // name.
        name_column_ = -1;
        show_detail();
        return;
    }
    for (QTableWidget* x : {days_, totals_}) {
        // The old header turns grey before the new one turns green, so a column selected twice in
        // a row ends up green.
        if (green_ >= 1)
            if (auto* h = x->horizontalHeaderItem(green_)) h->setBackground(kGrey);
        if (auto* h = x->horizontalHeaderItem(column)) h->setBackground(kGreen);
    }
    green_ = column;
    name_column_ = column;
    // Comes before show_detail(), which is given no column and reads what the sheet has selected.
    run("menu211.detail", [&] { select_column(sheet_, column); });
    (void)g;
    show_detail();
    name_->setText(days_->horizontalHeaderItem(column) ? days_->horizontalHeaderItem(column)->text()
                                                       : QString());
    name_->setModified(false);
}

// Fills the boxes from the sheet's current selection. The values are fetched before the first box
// is written, so an error there leaves the old contents standing.
void menu211::show_detail() {
    run("menu211.detail", [&] {
        const Detail d = detail(sheet_);
        key_->setText(q(d.key_text));
        remark_->setText(q(d.remark));
        day_price_->setText(number_text(d.day_price, 2));
        // std::round() takes halves away from zero, so an amount of 1234.5 is shown as 1,235. The
        // unit price above keeps two decimals.
        day_amount_->setText(number_text(std::round(d.day_amount), 0));
        const double figures[4] = {d.opening, d.received, d.issued, d.balance};
        for (int i = 0; i < 4; ++i) stock_[i]->setText(number_text(figures[i], 3));
        // box_left() commits just what is marked as modified, so passing through a freshly filled
        // box stores nothing.
        for (QLineEdit* b : {remark_, day_price_, day_amount_}) b->setModified(false);
    });
}

// Takes an edit from either grid to the sheet. Typing "1,250" into column 3 of the row for
// 20240315 calls commit_day_cell() with that key, 3 and 1250. The redraw follows even when the
// commit failed, which replaces the typed text with the sheet's own figure.
void menu211::cell_changed(QTableWidgetItem* item, bool totals) {
    if (filling_ || item->column() < 1) return;
    const int column = item->column();
    const double value = number_of(item->text());
    run("menu211.commit", [&] {
        if (totals)
            commit_total_cell(sheet_, item->row() + 1, column, value);
        else if (auto* date = days_->item(item->row(), 0))
            commit_day_cell(sheet_, cp(date->data(Qt::UserRole).toString()), column, value);
    });
    // Drawn after the edit has closed: the grid is not rebuilt under it.
    QTimer::singleShot(0, this, [self = QPointer<menu211>(this)] {
        // The window may have been closed or deleted before the timer fires, so both are tested.
        if (self && !self->closed()) self->redraw();
    });
}

void menu211::box_left(QLineEdit* b) {
    if (filling_ || !b->isModified()) return;
    // editingFinished can come twice for one edit, on Enter and again when the focus leaves.
    // Clearing the mark before the commit makes the second one do nothing.
    b->setModified(false);
    run("menu211.box", [&] {
        if (b == name_) {
            // commit_order_name() is given no column, so the one whose name the box shows is
            // selected first. If that fails, nothing is renamed.
            if (name_column_ >= 1 && select_column(sheet_, name_column_) &&
                commit_order_name(sheet_, cp(b->text())))
                redraw();
        } else if (b == remark_) {
            // The remark appears in no grid, so no redraw follows, unlike for the name, price and
            // amount.
            commit_remark(sheet_, cp(b->text()));
        } else if (b == day_price_) {
            if (commit_day_price(sheet_, number_of(b->text()))) redraw();
        } else if (b == day_amount_) {
            if (commit_day_amount(sheet_, number_of(b->text()))) redraw();
        }
    });
}

void menu211::page(int to) {
    run("menu211.page", [&] {
        if (go_page(sheet_, to)) redraw();
    });
    // Brings the keyboard back from the page button to the grid, also when the page did not
    // change.
    days_->setFocus();
}

void menu211::choose_view(bool all) {
    sheet_.all_suppliers = all;
    // The member function hides the one of the same name in the namespace, so the qualifier is
    // needed: without it the call would not reach the sheet's function. The flag is set beforehand
    // because just the sheet is passed.
    run("menu211.view", [&] { ordering::choose_view(sheet_); });
    redraw();
    days_->setFocus();
}

void menu211::choose_supplier(int index) {
    if (filling_ || index < 0) return;
    run("menu211.supplier", [&] {
        ordering::choose_supplier(
            sheet_, static_cast<std::uint32_t>(suppliers_->itemData(index).toULongLong()));
        // The toolbar is refreshed inside the same run(), so it is left alone when choosing the
        // supplier failed. The hook is optional.
        if (const auto& redraw_boxes = core::windows().fill_toolbar_boxes) redraw_boxes();
    });
    redraw();
}

// Brings the window up to date when it becomes active again, with sheet_.id1 telling which child
// it comes back from: 4 for the chart, 2 for the range. Other values calculate the sheet anew,
// since tables may have changed meanwhile.
void menu211::activated() {
    if (closed_ || closing_) return;
    if (sheet_.id1 == 4) {
        // Reset before returning, otherwise later activations would be skipped as well.
        sheet_.id1 = 0;  // back from the chart: nothing changes
        return;
    }
    run("menu211.activate", [&] {
        if (sheet_.id1 == 2) {
            apply_sheet_range(sheet_);
        } else {
            new42(sheet_);
            fill_suppliers();
            ordering::choose_view(sheet_);
        }
    });
    // Repeated after both branches, so the combo box shows the supplier row on which the table now
    // stands, even if a branch stopped with an error.
    fill_suppliers();
    redraw();
}

bool menu211::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && (watched == first_ || watched == last_)) {
        run("menu211.range", [&] { open_sheet_range(sheet_); });
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter in a box moves to the next field, and the loss of focus then makes an editable box
        // commit through box_left(). Returning true keeps the key from the box and the dialog. The
        // grids share this filter but fail the cast, so their Enter works as usual.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            qobject_cast<QLineEdit*>(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Esc arrives here. The base version would just hide the dialog, without storing the position or
// telling the registry.
void menu211::reject() { close_screen(); }

void menu211::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    core::recheck_on_activation(this, e, [this] { activated(); });
}

void menu211::closeEvent(QCloseEvent* e) {
    // close_screen() calls close() itself and so comes back here; closing_, set before that, tells
    // this second pass from a click on the close box.
    core::defer_close(this, e, closing_, [this] { close_screen(); });
}

// The one way out for the button, Esc, the close box and the registry. The first test makes
// repeated calls harmless, such as the registry calling back while the window is being unloaded.
void menu211::close_screen() {
    if (closed_ || closing_) return;
    closing_ = true;
    try {
        datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    // Set before unload_screen(), so that from here on current_menu211() returns null and a
    // pending redraw or activation is dropped. close() comes last, because it starts the deletion
    // of the window.
    closed_ = true;
    core::unload_screen(olist_code, "menu211.unload");
    close();
}

menu211* open_menu211(const core::ScreenArgs& with) {
    // The old window is closed before the new one is built, as both use the same registry code.
    if (current_menu211()) g_open->close_screen();
    auto* form = core::build_form<menu211>(with, olist_code, "menu211.load");
    // A failed build returns null, and g_open is not touched, so it cannot point to a half-built
    // window.
    if (!form) return nullptr;
    g_open = form;
    core::show_form(form, form->day_grid());
    return form;
}

menu211* current_menu211() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace ordering::ui
