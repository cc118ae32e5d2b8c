/*
 * Builds the common parts of the meal report windows: the approval heading, the grid, the day
 * options and the wiring of the print commands. The free functions serve windows of any base
 * class, and WeekSheetForm wraps several of them for the week sheets, keeping the widgets it gets
 * in its own fields. A derived form calls the build functions and places what they return in its
 * layout. Until build_grid and build_days have run, the grid and option pointers are null.
 */
#include "mealreports/ui/week_sheet_form.h"

#include <QButtonGroup>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "core/lbase.h"
#include "datastore/spreadsheet.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"

namespace mealreports::ui {

QPushButton* text_button(QWidget* parent, const char* caption, const char* tooltip) {
    auto* b = new core::lcommandbutton(parent);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(tooltip));
    return b;
}

void make_own_window(QDialog* window) {
    // Qt frees the window once its close is accepted, so a pointer kept elsewhere must be guarded
    // or dropped by then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    // Replaces the whole flag set: a hint not named here, such as the maximize button, is gone.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint);
}

// Hands the title and the four upper labels back through the references, so the caller can change
// their texts later. The signing boxes in the lower row are not handed out; `parent` owns them.
QHBoxLayout* approval_heading(QWidget* parent, const QString& text, int grow, QLabel*& title,
                              QLabel* (&boxes)[4]) {
    auto* head = new QHBoxLayout;
    title = new QLabel(text, parent);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + grow);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    head->addWidget(title, 1);
    auto* approvals = new QGridLayout;
    approvals->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QLabel(parent);
        boxes[i]->setFrameShape(QFrame::Box);
        boxes[i]->setAlignment(Qt::AlignCenter);
        boxes[i]->setMinimumWidth(64);
        auto* sign = new QLabel(parent);
        sign->setFrameShape(QFrame::Box);
        sign->setFixedHeight(36);
        approvals->addWidget(boxes[i], 0, i);
        approvals->addWidget(sign, 1, i);
    }
    head->addLayout(approvals);
    return head;
}

// Searches nested children too and compares the whole text, so a caption changed at run time is
// found under its new text. With duplicates the first one found wins.
QPushButton* find_button(const QWidget* window, const QString& caption) {
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

bool enter_in(QObject* watched, const QObject* box, QEvent* e) {
    if (watched != box || e->type() != QEvent::KeyPress) return false;
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter.
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool enter_moves_down(QTableWidget* grid, QObject* watched, QEvent* e) {
    // Enter moves on to the next row, as Tab moves on to the next cell.
    if (!enter_in(watched, grid, e)) return false;
    const int r = grid->currentRow();
    // On the last row the cursor stays where it is, but the key still counts as taken.
    if (r + 1 < grid->rowCount()) grid->setCurrentCell(r + 1, grid->currentColumn());
    return true;
}

void wire_print_commands(QWidget* window, QPushButton* preview, QPushButton* print,
                         QPushButton* excel, std::function<void(bool preview)> print_sheet,
                         std::function<void()> export_sheet) {
    // Without this policy Qt doesn't emit customContextMenuRequested, and the right click below
    // would do nothing.
    excel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambdas hold copies of the callbacks, which outlive this call; with `window` as context
    // the connections end when it is destroyed.
    QObject::connect(preview, &QPushButton::clicked, window, [print_sheet] { print_sheet(true); });
    QObject::connect(print, &QPushButton::clicked, window, [print_sheet] { print_sheet(false); });
    QObject::connect(excel, &QPushButton::clicked, window, [export_sheet] { export_sheet(); });
    QObject::connect(excel, &QWidget::customContextMenuRequested, window,
                     [](const QPoint&) { datastore::choose_spreadsheet_program(); });
}

bool confirm_rebuild() {
    const auto answer = platform::message_box(
        xbase::from_cp949(xbase::K("화면의 자료를 지우고,") + "\n" +
                          xbase::K(" 경비계산 자료를 사용하여 다시 작성합니다.")),
        "morva95", platform::Buttons::ok_cancel, platform::Icon::question,
        platform::Answer::cancel);
    return answer == platform::Answer::ok;
}

WeekSheetForm::WeekSheetForm(QWidget* parent) : QDialog(parent) { make_own_window(this); }

QHBoxLayout* WeekSheetForm::build_heading(const QString& title, int grow) {
    return approval_heading(this, title, grow, title_, boxes_);
}

int WeekSheetForm::build_grid(int figures) {
    grid_ = new QTableWidget(this);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setHighlightSections(false);
    QFont mono = grid_->font();
    mono.setFamily("NanumGothicCoding");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    grid_->setFont(mono);
    grid_->installEventFilter(this);
    // Measured with the grid's own font, so column widths worked out from it match the text shown.
    return QFontMetrics(mono).horizontalAdvance(QString(figures, '0'));
}

QButtonGroup* WeekSheetForm::build_days(const char* const* tips) {
    auto* group = new QButtonGroup(this);
    const char* names[] = {"5일", "6일", "7일"};
    for (int i = 0; i < 3; ++i) {
        days_[i] = new QRadioButton(QString::fromUtf8(names[i]), this);
        if (tips) days_[i]->setToolTip(QString::fromUtf8(tips[i]));
        // The group id is the day count itself: i = 1 gives id 6, and days_option(6) finds it at
        // days_[1].
        group->addButton(days_[i], 5 + i);
    }
    return group;
}

QPushButton* WeekSheetForm::button(const QString& caption) const {
    return find_button(this, caption);
}

QRadioButton* WeekSheetForm::days_option(int days) const {
    return days >= 5 && days <= 7 ? days_[days - 5] : nullptr;
}

bool WeekSheetForm::eventFilter(QObject* watched, QEvent* e) {
    // Before build_grid grid_ is null and matches no watched object, so events pass on to QDialog.
    if (enter_moves_down(grid_, watched, e)) return true;
    return QDialog::eventFilter(watched, e);
}

}  // namespace mealreports::ui
