/*
 * Shows the weekly menu sheet held by a MenuSheetScreen and carries edits back to it. refresh()
 * copies the screen object into the widgets with filling_ raised, and the grid and option handlers
 * do nothing while it is raised, so filling never writes back. Edits and options go straight into
 * the screen object, and a rebuild ends in refresh(). The close box, Esc, the 종료 button and the
 * registered closing all lead to close_screen(), which closed_ lets run only once. g_open names
 * the window opened last; open_mprint() closes one that is still open before building the next.
 */
#include "mealreports/ui/mprint.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

#include "core/form_close.h"
#include "core/lbase.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace mealreports::ui {

namespace {

// Empties itself when the window is destroyed. A window that is closed but not yet deleted still
// sits here, which is why current_mprint() also asks closed().
QPointer<mprint> g_open;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// The lowest byte is red, the next green, the third blue: 255 gives pure red, 16711680 (0xFF0000)
// pure blue. Zero stands for no colour and gives white, so a row cannot be painted black this way.
QColor colour_of(double rgb) {
    const auto v = static_cast<std::uint32_t>(rgb);
    if (v == 0) return QColor(255, 255, 255);
    return QColor(static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>((v >> 16) & 0xff));
}

// Runs a change of the sheet; what it raises is reported.
void reported(const std::function<void()>& change) {
    // The callers are Qt signal handlers, and an exception must not travel out of them through
    // Qt's event loop.
    try {
        change();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "mprint");
    }
}

constexpr int form_width = 1180;
constexpr int form_height = 760;

}  // namespace

// The order matters: the screen object must exist before refresh() reads it, and build() must have
// made the widgets that refresh() fills. The closing is registered last, so a constructor that
// raises earlier leaves no callback behind.
mprint::mprint(const core::ScreenArgs& with, QWidget* parent) : WeekSheetForm(parent) {
    setProperty("help_topic", 2510);
    screen_ = std::make_unique<MenuSheetScreen>(core::text_arg(with, 0));
    build();
    std::optional<QPoint> stored;
    if (auto p = datastore::window_position("mprint")) stored = QPoint(p->left, p->top);
    core::place_form(this, stored);
    refresh();
    // The callback holds a QPointer, not a bare this: called after the window is gone, it does
    // nothing.
    core::register_open_screen("mprt", [self = QPointer<mprint>(this)] {
        if (self) self->close_screen();
    });
}

mprint::~mprint() {
    // Reached with closed_ still false when the window is destroyed without close_screen(), for
    // example together with its parent.
    if (!closed_) close_unreported(*screen_);
    if (g_open == this) g_open = nullptr;
}

void mprint::build() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    // Title and the four approval boxes.
    v->addLayout(build_heading(qk("식단표"), 8));

    // The place box and the period.
    auto* boxes = new QHBoxLayout;
    place_ = new core::ltextbox(this);
    place_->setToolTip(qk("장소"));
    core::fit_to_bytes(place_, 40);
    boxes->addWidget(place_);
    boxes->addStretch(1);
    boxes->addWidget(new QLabel(qk("작성기간"), this));
    first_ = new core::ltextbox(this);
    last_ = new core::ltextbox(this);
    for (QLineEdit* b : {first_, last_}) core::fit_to_bytes(b, 12);
    boxes->addWidget(first_);
    boxes->addWidget(new QLabel(qk("~"), this));
    boxes->addWidget(last_);
    v->addLayout(boxes);

    // The seven days share the width; each shows its twenty bytes whole.
    const int cell = build_grid(20) + 12;
    grid_->setColumnCount(7);
    grid_->setHorizontalHeaderLabels(
        {qk("일"), qk("월"), qk("화"), qk("수"), qk("목"), qk("금"), qk("토")});
    grid_->verticalHeader()->setVisible(false);
    // The columns stretch with the window but never shrink below a full cell. Twenty bytes hold
    // ten Hangul syllables, as code page 949 spends two bytes on each.
    grid_->horizontalHeader()->setMinimumSectionSize(cell);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    v->addWidget(grid_, 1);

    // Options and commands.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    auto* group = build_days();
    for (auto* r : days_) bar->addWidget(r);
    bar->addSpacing(10);
    check_ = new core::lcheckbox(this);
    check_->setText(qk("Check1"));
    bar->addWidget(check_);
    bar->addSpacing(10);
    bar->addWidget(new QLabel(qk("최소Line수"), this));
    lines_ = new QSpinBox(this);
    lines_->setRange(1, 99);
    lines_->installEventFilter(this);
    bar->addWidget(lines_);
    bar->addStretch(1);
    auto* rebuild = text_button(this, "새로작성", "화면의 자료를 지우고 다시 작성합니다.");
    auto* preview = text_button(this, "미리보기", "프린터 출력 내용을 미리 보여 줍니다.");
    auto* print = text_button(this, "인쇄", "식단표를 프린트합니다.");
    auto* excel = text_button(this, "Excel", "화면의 자료를 엑셀로 보내고 엑셀 창을 엽니다.");
    auto* close = text_button(this, "종료", "이 창을 닫습니다.");
    for (QPushButton* b : {rebuild, preview, print, excel, close}) {
        // In a dialog an auto-default button is pressed by Enter typed in another field; without
        // this, Enter in a text box could start a command.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    v->addLayout(bar);

    core::keep_form_size(this, QSize(form_width, form_height));

    connect(rebuild, &QPushButton::clicked, this, [this] { press_rebuild(); });
    wire_print_commands(
        this, preview, print, excel, [this](bool p) { press_print(p); },
        [this] { press_export(); });
    connect(close, &QPushButton::clicked, this, [this] { close_screen(); });
    // The button's id is handed on as the number of days. Like the two options below, it changes
    // the screen object only; the grid is not redrawn here.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!filling_) reported([&] { screen_->set_days(id); });
    });
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) reported([&] { screen_->set_check(on); });
    });
    connect(lines_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!filling_) reported([&] { screen_->set_min_lines(n); });
    });
    // textEdited fires for the user's typing and not for setText(), so these three boxes need no
    // filling_ test.
    connect(place_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->place = platform::from_qstring(t); });
    connect(first_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->first_box = platform::from_qstring(t); });
    connect(last_, &QLineEdit::textEdited, this,
            [this](const QString& t) { screen_->last_box = platform::from_qstring(t); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (filling_) return;
        try {
            // Grid rows and columns count from 0, the sheet's from 1: the top left cell is (0, 0)
            // here and (1, 1) there.
            screen_->set_cell(r + 1, c + 1, platform::from_qstring(grid_->item(r, c)->text()));
        } catch (const std::exception& e) {
            core::report_screen_error(e, "mprint");
        }
        // The stored cell is cut to its width: show what was kept.
        filling_ = true;
        // This also runs after a failed set_cell(), putting the cell back to what the sheet holds.
        // setText() would fire cellChanged again, hence filling_ around it.
        grid_->item(r, c)->setText(q(xbase::rtrim(screen_->cell(r + 1, c + 1))));
        filling_ = false;
    });
}

void mprint::refresh() {
    // Must stay raised to the end: setItem(), setChecked() and setValue() below fire the same
    // signals as the user's changes.
    filling_ = true;
    MenuSheetScreen& s = *screen_;
    setWindowTitle(q(s.caption));
    title_->setText(q(s.heading.title));
    for (int i = 0; i < 4; ++i) boxes_[i]->setText(q(s.heading.boxes[static_cast<std::size_t>(i)]));
    place_->setText(q(s.place));
    first_->setText(q(s.first_box));
    last_->setText(q(s.last_box));
    // The three buttons stand for 5, 6 and 7 days; with 6 days the one at index 1 is checked.
    for (int i = 0; i < 3; ++i) days_[i]->setChecked(s.days() == 5 + i);
    check_->setChecked(s.check());
    lines_->setValue(s.min_lines());
    const int rows = s.row_count();
    grid_->clearContents();
    grid_->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        const QColor back = colour_of(s.row_colour(r));
        for (int c = 1; c <= 7; ++c) {
            auto* item = new QTableWidgetItem(q(xbase::rtrim(s.cell(r, c))));
            item->setBackground(back);
            grid_->setItem(r - 1, c - 1, item);
        }
    }
    if (rows > 0) {
        grid_->setCurrentCell(0, 0);
        grid_->scrollToTop();
    }
    filling_ = false;
}

void mprint::press_rebuild() {
    const auto answer = platform::message_box("화면의 자료를 지우고 다시 작성합니다.", "morva95",
                                              platform::Buttons::ok_cancel,
                                              platform::Icon::question, platform::Answer::cancel);
    // Cancel is the preset answer, so a stray Enter does not discard the sheet.
    if (answer != platform::Answer::ok) return;
    try {
        screen_->rebuild();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "mprint");
    }
    // Also done after a failure, since the rebuild may have changed part of the sheet before it
    // raised.
    refresh();
}

void mprint::press_print(bool preview) {
    // A cell being edited goes into the print.
    if (QWidget* f = QApplication::focusWidget(); f && grid_->isAncestorOf(f)) f->clearFocus();
    try {
        screen_->print(preview ? "preview" : "prompt");
    } catch (const std::exception& e) {
        core::report_screen_error(e, "mprint");
    }
    if (grid_->rowCount() > 0) {
        grid_->setCurrentCell(0, 0);
        grid_->scrollToTop();
    }
}

void mprint::press_export() {
    // Taking the focus from an open cell editor commits its text, which reaches the sheet through
    // cellChanged before the export reads it.
    if (QWidget* f = QApplication::focusWidget(); f && grid_->isAncestorOf(f)) f->clearFocus();
    try {
        screen_->export_sheet();
    } catch (const std::exception& e) {
        // A failed start of the program opens the program dialog inside the
        // export; a file that could not be written is said.
        core::report_screen_error(e, "mprint");
    }
}

void mprint::close_screen() {
    if (closed_) return;
    // Set before anything else, so that a second call made during the closing, or the close() at
    // the end, does not run it again.
    closed_ = true;
    core::forget_open_screen("mprt");
    try {
        screen_->close(x(), y());
    } catch (const std::exception& e) {
        core::report_screen_error(e, "mprint");
    }
    close();
}

void mprint::closeEvent(QCloseEvent* e) {
    core::defer_close(this, e, closed_, [this] { close_screen(); });
}

void mprint::reject() { close_screen(); }

// Returning true swallows the key, so the dialog does not handle Enter as well.
bool mprint::eventFilter(QObject* watched, QEvent* e) {
    // Enter in the line count moves on as Tab does.
    if (enter_in(watched, lines_, e)) {
        focusNextChild();
        return true;
    }
    return WeekSheetForm::eventFilter(watched, e);
}

mprint* open_mprint(const core::ScreenArgs& with) {
    if (current_mprint()) g_open->close_screen();
    auto* form = core::build_form<mprint>(with, "mprt", "mprint.load");
    if (!form) return nullptr;
    // Set only once the form is built; after a failure g_open does not point to a half-made
    // window.
    g_open = form;
    core::show_form(form, form->grid());
    return form;
}

mprint* current_mprint() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace mealreports::ui
