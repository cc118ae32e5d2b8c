/*
 * Shows a week's meal plan, plain or combined, as an editable grid over a WeekPlanScreen.
 * refresh() fills the widgets from the screen object and its plan with filling_ raised, which
 * keeps the grid and option handlers from taking the filling for the user's input. Typed text goes
 * straight into the screen object, while rebuilding, changing the days, switching automatic
 * composing and moving by a week each call it and then refresh, even after a reported failure.
 * Every way of closing ends in close_screen(), which runs once and commits an open cell editor
 * before the screen object is closed. g_open holds the current window, and a new one is opened
 * only after the old one has been closed.
 */
#include "mealreports/ui/report2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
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
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace mealreports::ui {

namespace {

// Empties itself when the window is destroyed; until then it may name a window already closed, so
// current_report2() tests closed() as well.
QPointer<report2> g_open;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

using core::picture_button;

// Band labels beside the grid, one syllable a row: (row, syllable).
std::vector<std::pair<int, const char*>> band_labels(bool combined) {
    // Rows count from 1, and refresh() subtracts one for the grid. The two layouts place their
    // bands on different rows, so a change in the plan's row order must be followed here.
    if (combined)
        return {{1, "식"}, {2, "단"}, {3, "계"},  {4, "획"},
                {8, "식"}, {9, "품"}, {10, "계"}, {11, "획"}};
    return {{2, "식"}, {3, "단"}, {7, "주"}, {8, "식"}, {11, "식"}, {12, "품"}, {13, "명"}};
}

}  // namespace

// The screen object comes first because build() already reads plan.combined from it. build() must
// precede the placing, since the centring uses the size set there.
report2::report2(const std::string& caption, bool combined, QWidget* parent)
    : WeekSheetForm(parent) {
    setProperty("help_topic", 2550);
    screen_ = std::make_unique<WeekPlanScreen>(caption, combined);
    build();
    if (auto p = datastore::window_position("report2")) {
        move(p->left, p->top);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centred when no position is stored. On an available area of 1920 by 1040 at the origin
        // the centre is (959, 519); less half of 1560 by 860 the window goes to (179, 89).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    refresh();
    // The code is asked of the screen object, and close_screen() asks it again to drop the entry;
    // both must get the same code. The QPointer makes a late call on a destroyed window harmless.
    core::register_open_screen(screen_->olist_code(), [self = QPointer<report2>(this)] {
        if (self) self->close_screen();
    });
}

report2::~report2() {
    // Covers a window destroyed without close_screen(), for example by its parent, so that the
    // screen object is still closed.
    if (!closed_) close_unreported(*screen_);
    // The comparison matters: an old window may be deleted after a new one has taken its place in
    // g_open, and must not clear that entry.
    if (g_open == this) g_open = nullptr;
}

void report2::build() {
    const bool combined = screen_->plan.combined;
    resize(1560, 860);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    // Title and the four approval boxes.
    v->addLayout(build_heading(QString(), 6));

    // The week, free and place boxes.
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(qk("작성주"), this));
    week_ = new core::ltextbox(this);
    week_->setFixedWidth(120);
    free_ = new core::ltextbox(this);
    place_ = new core::ltextbox(this);
    boxes->addWidget(week_);
    boxes->addWidget(free_, 1);
    boxes->addWidget(place_, 1);
    v->addLayout(boxes);

    // Commands.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    auto* rebuild =
        text_button(this, "새로작성", "화면의 자료를 지우고 경비계산 자료로 새로 작성합니다.");
    auto* preview = picture_button(
        this, QStyle::SP_FileDialogContentsView,
        combined ? "프린터 출력 내용을 미리 보여줍니다." : "프린터 출력 내용을 미리 보여 줍니다.");
    auto* print =
        picture_button(this, QStyle::SP_FileDialogDetailedView, "주간계획을 프린트합니다.");
    auto* excel = text_button(this, "Excel", "화면의 자료를 엑셀로 보내고 엑셀 창을 엽니다.");
    auto_ = new core::lcheckbox(this);
    auto_->setText(qk("자동작성"));
    auto_->setToolTip(combined ? qk("이 창을 열때마다 새로작성 여부를 지정합니다.")
                               : qk("이 창을 열때 마다 새로작성 여부를 지정합니다."));
    const char* tips[] = {"5일/주 급식", "6일/주 급식", "7일/주 급식"};
    auto* group = build_days(tips);
    auto* back = text_button(this, "전번주", "전번 주로 이동합니다.");
    auto* on = text_button(this, "다음주", "다음 주로 이동합니다.");
    auto* close = text_button(this, "종료", "이 창을 닫습니다.");
    for (QWidget* w :
         {static_cast<QWidget*>(rebuild), static_cast<QWidget*>(preview),
          static_cast<QWidget*>(print), static_cast<QWidget*>(excel), static_cast<QWidget*>(auto_)})
        bar->addWidget(w);
    bar->addSpacing(8);
    for (auto* r : days_) bar->addWidget(r);
    bar->addStretch(1);
    bar->addWidget(back);
    bar->addWidget(on);
    bar->addWidget(close);
    v->addLayout(bar);

    // The four parts of a food cell line up as its bytes do.
    const int cell = build_grid(cell_width) + 10;
    grid_->setColumnCount(8);
    // Column 0 is kept but hidden, so that a grid column number equals the plan's day number, 1 to
    // 7. Rows still differ by one.
    grid_->setColumnHidden(0, true);
    for (int c = 1; c <= 7; ++c) grid_->setColumnWidth(c, cell);
    v->addWidget(grid_, 1);

    connect(rebuild, &QPushButton::clicked, this, [this] { press_rebuild(); });
    wire_print_commands(
        this, preview, print, excel, [this](bool p) { press_print(p); },
        [this] { press_export(); });
    connect(auto_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!filling_) press_auto(checked);
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!filling_) press_days(id);
    });
    connect(back, &QPushButton::clicked, this, [this] { press_week(-1); });
    connect(on, &QPushButton::clicked, this, [this] { press_week(1); });
    connect(close, &QPushButton::clicked, this, [this] { close_screen(); });
    // textEdited reports typing only, not the setText() calls in refresh(), so these three
    // handlers work without testing filling_.
    connect(place_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->set_place(platform::from_qstring(t)); });
    connect(week_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->week_box = platform::from_qstring(t); });
    connect(free_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->free_text = platform::from_qstring(t); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // Besides changes made by refresh(), anything in the hidden column 0 is ignored, as the
        // plan has no such day.
        if (filling_ || c < 1) return;
        const std::string text = platform::from_qstring(grid_->item(r, c)->text());
        screen_->plan.set_cell(r + 1, c, text);
        // The stored cell is cut to its width: show what was kept.
        filling_ = true;
        // The padding blanks of the stored cell are trimmed for show. filling_ is raised because
        // setText() fires cellChanged again.
        grid_->item(r, c)->setText(q(xbase::rtrim(screen_->plan.cell(r + 1, c))));
        filling_ = false;
    });
}

void report2::refresh() {
    // Raised for the whole filling: setItem() and setChecked() fire the signals that otherwise
    // write to the plan or start a command, and press_auto() would call refresh() again from
    // inside it.
    filling_ = true;
    WeekPlan& plan = screen_->plan;
    setWindowTitle(q(screen_->caption));
    title_->setText(q(plan.title));
    for (int i = 0; i < 4; ++i) boxes_[i]->setText(q(plan.boxes[static_cast<std::size_t>(i)]));
    week_->setText(q(screen_->week_box));
    place_->setText(q(screen_->place()));
    free_->setText(q(screen_->free_text));
    auto_->setChecked(screen_->auto_compose);
    // The index is the day count less five: a plan of 7 days checks the button at index 2.
    for (int i = 0; i < 3; ++i) days_[i]->setChecked(plan.days == 5 + i);
    const int rows = plan.row_count();
    grid_->clearContents();
    // The row count has to be set before the band labels, because the table takes header labels
    // only for rows it has.
    grid_->setRowCount(rows);
    // The empty first caption belongs to the hidden column 0; without it each day's heading would
    // stand one column too far left.
    QStringList captions{QString()};
    for (const auto& h : plan.headers) captions << q(h);
    grid_->setHorizontalHeaderLabels(captions);
    QStringList bands;
    for (int r = 0; r < rows; ++r) bands << QString();
    // A label whose row lies beyond the sheet is dropped, which keeps the index inside bands when
    // the plan is short.
    for (const auto& [row, syllable] : band_labels(plan.combined))
        if (row <= rows) bands[row - 1] = qk(syllable);
    grid_->setVerticalHeaderLabels(bands);
    for (int r = 1; r <= rows; ++r) {
        // The last row and the one two above it are grey: with 15 rows these are 15 and 13, while
        // 14 stays white.
        const bool grey = r == rows || r + 2 == rows;
        for (int c = 1; c <= 7; ++c) {
            auto* item = new QTableWidgetItem(q(xbase::rtrim(plan.cell(r, c))));
            item->setBackground(grey ? QColor(192, 192, 192) : QColor(255, 255, 255));
            grid_->setItem(r - 1, c, item);
        }
    }
    // Column 1 is the first visible one, as column 0 is hidden.
    if (rows > 0) grid_->setCurrentCell(0, 1);
    filling_ = false;
}

void report2::report(const std::exception& e) {
    int number = 0;
    // Only an xbase::Error carries a code; other exceptions are reported with number 0. Without an
    // installed report_error hook the text goes to a plain message box.
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (const auto& show = core::windows().report_error)
        show(number, "report2", 0, e.what());
    else
        platform::message_box(e.what(), "morva95", platform::Buttons::ok, platform::Icon::stop);
}

void report2::press_rebuild() {
    if (!confirm_rebuild()) return;
    try {
        screen_->rebuild();
    } catch (const std::exception& e) {
        report(e);
    }
    refresh();
}

void report2::press_print(bool preview) {
    try {
        screen_->print(preview ? "preview" : "prompt");
    } catch (const std::exception& e) {
        report(e);
    }
}

void report2::press_export() {
    try {
        screen_->export_sheet();
    } catch (const std::exception& e) {
        report(e);
    }
}

// Called with the id of the pressed button. The refresh follows a failure too, so the buttons
// return to the day count the plan really has.
void report2::press_days(int days) {
    try {
        screen_->change_days(days);
    } catch (const std::exception& e) {
        report(e);
    }
    refresh();
}

void report2::press_auto(bool on) {
    try {
        screen_->set_auto_compose(on);
    } catch (const std::exception& e) {
        report(e);
    }
    // Brings the check box back to the screen object's setting if the change failed. The
    // setChecked() in there does not come back here, since filling_ is raised.
    refresh();
}

// direction is -1 for the week before and 1 for the week after. The window's position goes along,
// as it does in close_screen().
void report2::press_week(int direction) {
    try {
        screen_->move_week(direction, x(), y());
    } catch (const std::exception& e) {
        report(e);
    }
    refresh();
}

void report2::close_screen() {
    if (closed_) return;
    // Set first, so that neither a nested call nor the close() below starts the closing anew. The
    // editor must lose the focus before screen_->close(), or the text still being typed would miss
    // the plan.
    closed_ = true;
    // A cell being edited is kept.
    if (QWidget* f = QApplication::focusWidget(); f && grid_->isAncestorOf(f)) f->clearFocus();
    core::forget_open_screen(screen_->olist_code());
    try {
        screen_->close(x(), y());
    } catch (const std::exception& e) {
        report(e);
    }
    close();
}

void report2::closeEvent(QCloseEvent* e) {
    // closed_ tells defer_close whether the closing has already run, as it has when the event
    // comes from close_screen() itself.
    core::defer_close(this, e, closed_, [this] { close_screen(); });
}

void report2::reject() { close_screen(); }

report2* open_report2(const std::string& caption, bool combined) {
    // The old week is closed before the new window is constructed, so its edits are saved before
    // the tables are read again.
    if (current_report2()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new report2(caption, combined, parent);
    // A constructor that raises leaves g_open untouched, and the exception goes on to the caller.
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

report2* current_report2() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace mealreports::ui
