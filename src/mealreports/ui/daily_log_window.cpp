/*
 * Shows and edits a daily log in a window whose data lives in a LogScreen and in the shared pdata
 * cells. setup builds the widgets once, then refresh copies the state into them; user actions go
 * the other way, through the press_ methods, which call the screen, report an exception and mostly
 * redraw from the stored rows. The filling_ flag separates the window's own writes from the user's
 * edits. Names are chosen in a separate picker whose return is awaited, and closing by button,
 * frame or Escape runs through close_screen.
 */
#include "mealreports/ui/daily_log_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "basedata/ui/lbase21.h"
#include "core/focus_return.h"
#include "core/form_close.h"
#include "core/lbase.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "mealreports/ui/week_sheet_form.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace mealreports::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// A number loses its fraction, so 12.7 shows as "12"; a text loses only its trailing blanks, so
// leading ones stay visible.
QString cell_text(std::size_t r, std::size_t c) {
    const core::Value& v = core::g().pdata(r, c);
    if (const auto* d = std::get_if<double>(&v)) return QString::number(static_cast<long long>(*d));
    return q(xbase::rtrim(core::text_of(v)));
}

// A caption standing one syllable a line.
QLabel* vertical(QWidget* parent, const char* syllables) {
    auto* l = new QLabel(qk(syllables), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    l->setFixedWidth(22);
    return l;
}

// Without a focus policy the box is skipped by Tab and by clicks, which keeps the focus on the
// fields that can be edited.
QLineEdit* read_only(QWidget* parent, int width) {
    auto* e = new core::ltextbox(parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(width);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

LogWindow::LogWindow(QWidget* parent) : QDialog(parent) {
    make_own_window(this);
    setProperty("help_topic", 2560);
}

LogWindow::~LogWindow() = default;

// Must run before the window is used, since the constructor creates no widgets. The screen is
// stored first because refresh reads it, and build must precede refresh, which writes into the
// widgets it made. The window keeps the bare pointer and does not delete it, so the screen has to
// outlive the window.
void LogWindow::setup(LogScreen* screen, const char* olist_code) {
    screen_ = screen;
    code_ = olist_code;
    build();
    // A stored position wins; otherwise the window is centred on the primary screen. This needs
    // the size set in build: at 1280 by 900 the corner lies 640 left of and 450 above the centre.
    if (auto p = datastore::window_position(daily_log_position)) {
        move(p->left, p->top);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    refresh();
    // The code given to expect comes back here: "pick" is the one pick_name uses, and other codes
    // are passed on to returned.
    focus_ = new core::FocusReturn(this, [this](const std::string& code) {
        if (code == "pick")
            picker_returned();
        else
            returned(code);
    });
    // The registry keeps this callback independently of the window. The QPointer turns null when
    // the window is destroyed, so a late call does nothing instead of touching freed memory.
    core::register_open_screen(code_, [self = QPointer<LogWindow>(this)] {
        if (self) self->close_screen();
    });
}

void LogWindow::build() {
    resize(1280, 900);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    // Title and the four approval boxes.
    auto* head = approval_heading(this, QString(), 8, title_, boxes_);
    v->addLayout(head);

    // The eight figures: the yearly count, the staff, the money.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(2);
    // Label and box share the index i, and refresh relies on that: for figure i it reads the
    // caption from pdata row 2 and the value from row 3, both at column i + 1.
    auto figure = [&](int i, int width) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        figure_labels_[i] = new QLabel(this);
        figure_labels_[i]->setAlignment(Qt::AlignCenter);
        figure_labels_[i]->setFrameShape(QFrame::Box);
        figures_[i] = read_only(this, width);
        figure_labels_[i]->setFixedWidth(width);
        box->addWidget(figure_labels_[i]);
        box->addWidget(figures_[i]);
        figures->addLayout(box);
    };
    figure(0, 90);
    figures->addSpacing(8);
    figures->addWidget(vertical(this, "조\n리\n원"));
    for (int i = 1; i <= 3; ++i) figure(i, 64);
    figures->addSpacing(8);
    figures->addWidget(vertical(this, "급\n식\n금\n액"));
    figure(4, 110);
    figure(5, 80);
    figure(6, 100);
    figure(7, 100);
    figures->addStretch(1);
    v->addLayout(figures);

    // The head-count grid, the menu lines, the date and the place.
    auto* middle = new QHBoxLayout;
    middle->addWidget(vertical(this, "급\n식\n인\n원"));
    counts_ = new QTableWidget(3, 10, this);
    counts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    counts_->setFocusPolicy(Qt::NoFocus);
    counts_->verticalHeader()->setDefaultSectionSize(22);
    counts_->horizontalHeader()->setDefaultSectionSize(58);
    // Ten columns of 58 and three rows of 22 make 580 by 66; the additions leave room for the
    // headers and the frame, giving 644 by 94 with nothing to scroll.
    counts_->setFixedSize(60 + 58 * 10 + 4, 24 + 22 * 3 + 4);
    group_label_ = new QLabel(this);
    counts_->setCornerButtonEnabled(false);
    auto* grid_box = new QVBoxLayout;
    grid_box->setSpacing(0);
    grid_box->addWidget(group_label_);
    grid_box->addWidget(counts_);
    middle->addLayout(grid_box);
    date_ = new core::ltextbox(this);
    place_ = new core::ltextbox(this);
    middle->addLayout(dish_block(date_, place_), 1);
    v->addLayout(middle);

    // The log sheet.
    sheet_ = new QTableWidget(this);
    // Column 0 is hidden, so visible columns start at 1 and grid column c shows log field c - 1.
    // The cell handlers below depend on this offset.
    sheet_->setColumnCount(1 + log_fields);
    sheet_->setColumnHidden(0, true);
    sheet_->verticalHeader()->setDefaultSectionSize(20);
    sheet_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sheet_->setColumnWidth(1, 170);
    for (int c = 2; c <= log_fields; ++c) sheet_->setColumnWidth(c, 70);
    sheet_->installEventFilter(this);
    v->addWidget(sheet_, 1);

    // The eleven total boxes.
    auto* totals = new QHBoxLayout;
    totals->setSpacing(2);
    for (int i = 0; i < 11; ++i) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        total_labels_[i] = new QLabel(this);
        total_labels_[i]->setAlignment(Qt::AlignCenter);
        totals_[i] = read_only(this, 84);
        total_labels_[i]->setFixedWidth(84);
        box->addWidget(total_labels_[i]);
        box->addWidget(totals_[i]);
        totals->addLayout(box);
    }
    totals->addStretch(1);
    v->addLayout(totals);

    // Commands.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    auto* insert = text_button(this, "삽입", insert_tooltip());
    auto* remove = text_button(this, "삭제", "현 식품재료 커서의 줄을 삭제합니다.");
    auto* restore = text_button(this, "복구", "삭제하였던 식품재료 줄을 현 위치에 복구합니다.");
    auto* rebuild =
        text_button(this, "새로작성", "화면의 자료를 지우고 경비계산 자료로 새로 작성합니다.");
    auto* preview = core::picture_button(this, QStyle::SP_FileDialogContentsView,
                                         "프린터 출력 내용을 미리 보여줍니다.");
    auto* print =
        core::picture_button(this, QStyle::SP_FileDialogDetailedView, "급식일지를 프린트합니다.");
    auto* excel = text_button(this, "Excel", "화면의 자료를 엑셀로 보내고 엑셀 창을 엽니다.");
    recommended_ = new core::lcheckbox(this);
    recommended_->setText(qk("권장영양"));
    recommended_->setToolTip(qk("권장영양을 인쇄할지 여부를 지정합니다."));
    automatic_ = new core::lcheckbox(this);
    automatic_->setText(qk("자동작성"));
    automatic_->setToolTip(qk("이 창을 열때마다 새로작성 여부를 지정합니다."));
    spinner_ = new QSpinBox(this);
    // The range moves the spinner from its default 0 to 9, which emits valueChanged. The signal is
    // connected further down, so this does not reach the screen as a user's choice.
    spinner_->setRange(9, 11);
    spinner_->setToolTip(qk("인쇄 영양소 수를 지정합니다."));
    auto* back = text_button(this, "어제", "어제 날짜로 이동합니다.");
    auto* on = text_button(this, "내일", "내일 날짜로 이동합니다.");
    auto* close = text_button(this, "종료", "이 창을 닫습니다.");
    for (QWidget* w : {static_cast<QWidget*>(insert), static_cast<QWidget*>(remove),
                       static_cast<QWidget*>(restore), static_cast<QWidget*>(rebuild),
                       static_cast<QWidget*>(preview), static_cast<QWidget*>(print),
                       static_cast<QWidget*>(excel), static_cast<QWidget*>(recommended_),
                       static_cast<QWidget*>(automatic_), static_cast<QWidget*>(spinner_)})
        bar->addWidget(w);
    // What this adds to the bar lands after the shared commands and before the stretch. It also
    // has to come before the findChildren loop, which reaches only buttons that already exist.
    add_commands(bar);
    bar->addStretch(1);
    bar->addWidget(back);
    bar->addWidget(on);
    bar->addWidget(close);
    v->addLayout(bar);
    // Enter in a box or the spinner moves on; it never presses a command.
    for (auto* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    spinner_->installEventFilter(this);

    connect(insert, &QPushButton::clicked, this, [this] { press_insert(); });
    connect(remove, &QPushButton::clicked, this, [this] { press_delete(); });
    connect(restore, &QPushButton::clicked, this, [this] { press_restore(); });
    connect(rebuild, &QPushButton::clicked, this, [this] { press_rebuild(); });
    wire_print_commands(
        this, preview, print, excel, [this](bool p) { press_print(p); },
        [this] { press_export(); });
    // refresh sets this box, the next one and the spinner from the settings; the filling_ test
    // keeps those changes from being sent back as new choices.
    connect(recommended_, &QCheckBox::toggled, this, [this](bool c) {
        if (!filling_) press_recommended(c);
    });
    connect(automatic_, &QCheckBox::toggled, this, [this](bool c) {
        if (!filling_) press_automatic(c);
    });
    connect(spinner_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!filling_) press_spinner(n);
    });
    connect(back, &QPushButton::clicked, this, [this] { press_day(-1); });
    connect(on, &QPushButton::clicked, this, [this] { press_day(1); });
    connect(close, &QPushButton::clicked, this, [this] { close_screen(); });
    // textEdited fires for typing but not for setText, so refresh can fill the two boxes without
    // writing back to the screen.
    connect(date_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->set_date_text(platform::from_qstring(t)); });
    connect(place_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->set_place(platform::from_qstring(t)); });
    connect(sheet_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        if (c == 1) pick_name(r, sheet_->item(r, c) ? sheet_->item(r, c)->text() : QString());
    });
    // Handles a finished cell edit. A name goes to the picker and ends here; another field is
    // stored in the screen, whose rows count from 1, and the grid is then redrawn from the stored
    // rows.
    connect(sheet_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (filling_ || c < 1) return;
        const int field = c - 1;
        const QString typed = sheet_->item(r, c)->text();
        if (field == 0) {
            // A typed name is looked up in the picker.
            pick_name(r, typed);
            return;
        }
        try {
            const double before = sheet_row(r + 1).number(field);
            screen_->set_cell(r + 1, field, platform::from_qstring(typed));
            const double now = sheet_row(r + 1).number(field);
            // Both numbers are read from the stored row, not from the typed text, so entering the
            // same amount again rescales nothing. Changing field 1 from 10 to 20 calls rescaled
            // with 10, the old value, while the row already holds 20.
            if ((field == 1 || field == 2) && now != before)
                screen_->rescaled(r + 1, field, before);
        } catch (const std::exception& e) {
            report(e);
        }
        // The cursor is noted before the refill replaces the items and set again afterwards, so
        // the user stays at the same cell.
        const int row = sheet_->currentRow(), column = sheet_->currentColumn();
        fill_sheet();
        fill_totals();
        sheet_->setCurrentCell(row, column);
    });
}

// Rebuilds the grid from the stored rows. setItem emits cellChanged, so without filling_ each cell
// written would be taken for an edit. The flag is simply cleared at the end, not restored, so a
// caller cannot keep its own guard across this call.
void LogWindow::fill_sheet() {
    filling_ = true;
    const std::vector<LogRow> rows = read_sheet();
    const int n = static_cast<int>(rows.size());
    sheet_->clearContents();
    sheet_->setRowCount(n);
    QStringList captions{QString(), qk("재료 식품명"), qk("총분량"), qk("배분량")};
    for (std::size_t k = 1; k <= log_nutrients; ++k) captions << cell_text(8, k);
    sheet_->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < n; ++r) {
        // The first row and the last but one are shaded: with 10 rows, those are 0 and 8. With a
        // single row the second index is -1 and matches nothing.
        const bool grey = r == 0 || r == n - 2;
        for (int c = 1; c <= log_fields; ++c) {
            const std::string& text =
                rows[static_cast<std::size_t>(r)].f[static_cast<std::size_t>(c - 1)];
            // Amounts are trimmed on both sides and aligned right; a name keeps its leading
            // blanks.
            auto* item = new QTableWidgetItem(q(c > 1 ? xbase::trim(text) : xbase::rtrim(text)));
            if (c > 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setBackground(grey ? QColor(192, 192, 192) : QColor(255, 255, 255));
            // Dish headings and blank rows (no total amount) have a bold name.
            const bool bold = c == 1 && rows[static_cast<std::size_t>(r)].f[1].find_first_not_of(
                                            ' ') == std::string::npos;
            if (r == 0 || bold) {
                QFont f = item->font();
                f.setItalic(r == 0);
                f.setBold(bold);
                item->setFont(f);
            }
            sheet_->setItem(r, c, item);
        }
    }
    filling_ = false;
}

void LogWindow::fill_totals() {
    // The totals may be absent, in which case the boxes are emptied rather than left with old
    // figures.
    const auto& boxes = screen_->totals();
    for (int i = 0; i < 11; ++i)
        totals_[i]->setText(boxes ? q(xbase::trim((*boxes)[static_cast<std::size_t>(i)]))
                                  : QString());
}

// Redraws the whole window from the screen and pdata, for use after anything that can change more
// than the log rows. The cursor ends on the first name.
void LogWindow::refresh() {
    filling_ = true;
    LogScreen& s = *screen_;
    setWindowTitle(q(s.caption));
    title_->setText(cell_text(1, 1));
    for (int i = 0; i < 4; ++i) boxes_[i]->setText(cell_text(1, 2 + static_cast<std::size_t>(i)));
    for (int i = 0; i < 8; ++i) {
        figure_labels_[i]->setText(cell_text(2, 1 + static_cast<std::size_t>(i)));
        figures_[i]->setText(cell_text(3, 1 + static_cast<std::size_t>(i)));
    }
    group_label_->setText(cell_text(2, 9));
    QStringList heads;
    for (std::size_t c = 1; c <= 10; ++c) heads << cell_text(4, c).trimmed();
    counts_->setHorizontalHeaderLabels(heads);
    // The three row captions sit in cells left over in rows 2 and 3 of pdata, not beside the
    // counts, which fill rows 5 to 7.
    counts_->setVerticalHeaderLabels({cell_text(2, 10), cell_text(3, 9), cell_text(3, 10)});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c) {
            auto* item = new QTableWidgetItem(
                cell_text(5 + static_cast<std::size_t>(r), 1 + static_cast<std::size_t>(c)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            counts_->setItem(r, c, item);
        }
    date_->setText(q(s.date_text()));
    place_->setText(q(s.place()));
    total_labels_[0]->setText(qk("합계kg"));
    total_labels_[1]->setText(qk("배분량g"));
    // The first two total boxes have fixed captions, so nutrient k goes to box k + 1: 1 to 9 fill
    // boxes 2 to 10, under the same captions as the sheet's columns.
    for (std::size_t k = 1; k <= 9; ++k) total_labels_[k + 1]->setText(cell_text(8, k));
    recommended_->setChecked(s.settings.recommended);
    automatic_->setChecked(s.settings.automatic);
    spinner_->setValue(s.settings.nutrients);
    refresh_own();
    // Cleared here because fill_sheet sets and clears the flag itself; refresh_own still runs
    // under the guard.
    filling_ = false;
    fill_sheet();
    fill_totals();
    if (sheet_->rowCount() > 0) sheet_->setCurrentCell(0, 1);
}

void LogWindow::report(const std::exception& e) {
    core::report_screen_error(e, code_ == "re33" ? "report33" : "report3");
}

// The screen counts rows from 1 and the grid from 0, so grid row 4 gives 5. With no current cell
// the answer is 1, the first row.
int LogWindow::cursor_row() const {
    return sheet_->currentRow() < 0 ? 1 : sheet_->currentRow() + 1;
}

// The grid is redrawn even after an error, so it shows the rows as they now stand. The cursor then
// returns to the top; deleting and restoring work the same way.
void LogWindow::press_insert() {
    try {
        screen_->insert(cursor_row());
    } catch (const std::exception& e) {
        report(e);
    }
    fill_sheet();
    fill_totals();
    if (sheet_->rowCount() > 0) sheet_->setCurrentCell(0, 1);
}

void LogWindow::press_delete() {
    try {
        screen_->remove(cursor_row());
    } catch (const std::exception& e) {
        report(e);
    }
    fill_sheet();
    fill_totals();
    if (sheet_->rowCount() > 0) sheet_->setCurrentCell(0, 1);
}

void LogWindow::press_restore() {
    try {
        screen_->restore(cursor_row());
    } catch (const std::exception& e) {
        report(e);
    }
    fill_sheet();
    fill_totals();
    if (sheet_->rowCount() > 0) sheet_->setCurrentCell(0, 1);
}

void LogWindow::press_rebuild() {
    // Declining leaves both the rows and the window untouched.
    if (!confirm_rebuild()) return;
    try {
        screen_->rebuild();
    } catch (const std::exception& e) {
        report(e);
    }
    refresh();
}

void LogWindow::press_print(bool preview) {
    try {
        screen_->print(preview ? "preview" : "prompt");
    } catch (const std::exception& e) {
        report(e);
    }
}

void LogWindow::press_export() {
    try {
        screen_->export_sheet();
    } catch (const std::exception& e) {
        report(e);
    }
}

void LogWindow::press_day(int direction) {
    // Taking the focus from an open cell editor makes the grid commit its text, so the edit is
    // stored under the day being left. After move_day it would land in the new day's rows.
    if (QWidget* f = QApplication::focusWidget(); f && sheet_->isAncestorOf(f)) f->clearFocus();
    try {
        screen_->move_day(direction, x(), y());
    } catch (const std::exception& e) {
        report(e);
    }
    refresh();
}

void LogWindow::press_recommended(bool on) {
    try {
        screen_->set_recommended(on);
    } catch (const std::exception& e) {
        report(e);
    }
}

void LogWindow::press_automatic(bool on) {
    try {
        screen_->set_automatic(on);
    } catch (const std::exception& e) {
        report(e);
    }
    // Also sets the check box from the stored setting again, so after a failure it shows what is
    // really in force. filling_ keeps that from calling this method a second time.
    refresh();
}

void LogWindow::press_spinner(int n) {
    try {
        screen_->set_nutrient_count(n);
    } catch (const std::exception& e) {
        report(e);
    }
}

// Starts the choice of an ingredient name for a row, with the typed text as the search. open_pick
// must come first, as it supplies the caption the picker is opened with. The result arrives later
// in picker_returned, so the method returns with the pick still pending.
void LogWindow::pick_name(int grid_row, const QString& search) {
    if (!core::screen_registered(core::screen::lbase21)) {
        // Without the picker the typed name stays as typed.
        screen_->set_cell(grid_row + 1, 0, platform::from_qstring(search));
        return;
    }
    const std::string caption = screen_->open_pick(grid_row + 1, platform::from_qstring(search));
    try {
        core::open_screen(core::screen::lbase21, {caption});
    } catch (const std::exception& e) {
        report(e);
        // The picker did not open and no return will come, so the pending pick is ended here.
        screen_->pick_returned();
        return;
    }
    focus_->expect("pick", basedata::ui::current_lbase21());
}

void LogWindow::picker_returned() {
    // A return with no pick pending is ignored, so a repeated one changes nothing.
    if (!screen_->picking()) return;
    const int row = sheet_->currentRow();
    try {
        screen_->pick_returned();
    } catch (const std::exception& e) {
        report(e);
    }
    // Built again on its return only when asked: an automatic build here
    // would throw away the edits made since the last one.
    fill_sheet();
    fill_totals();
    // The number of rows may have changed, so the old row is checked against the new count before
    // the cursor goes back to its name column.
    if (row >= 0 && row < sheet_->rowCount()) sheet_->setCurrentCell(row, 1);
}

QPushButton* LogWindow::button(const QString& caption) const { return find_button(this, caption); }

// The single way out. The open cell is committed before close_log runs, so that step still sees
// the last edit, and an error in it is reported without keeping the window open.
void LogWindow::close_screen() {
    if (closed_) return;
    // Set before the other steps, because close() at the end leads back through closeEvent; a
    // second call then stops at the test above.
    closed_ = true;
    // A cell being edited is kept.
    if (QWidget* f = QApplication::focusWidget(); f && sheet_->isAncestorOf(f)) f->clearFocus();
    core::forget_open_screen(code_);
    try {
        close_log();
    } catch (const std::exception& e) {
        report(e);
    }
    close();
}

// Closing by the window frame is led to close_screen as well. The closed_ flag passed along tells
// such a request from the close() that close_screen itself makes.
void LogWindow::closeEvent(QCloseEvent* e) {
    core::defer_close(this, e, closed_, [this] { close_screen(); });
}

// QDialog calls this on Escape; the override keeps that key from hiding the window without the
// closing steps.
void LogWindow::reject() { close_screen(); }

// Sees the events of the spinner and the sheet, where build installed it. Returning true consumes
// Enter: in the spinner it moves the focus on, and in the sheet enter_moves_down decides whether
// the key was handled.
bool LogWindow::eventFilter(QObject* watched, QEvent* e) {
    if (enter_in(watched, spinner_, e)) {
        focusNextChild();
        return true;
    }
    if (enter_moves_down(sheet_, watched, e)) return true;
    return QDialog::eventFilter(watched, e);
}

}  // namespace mealreports::ui
