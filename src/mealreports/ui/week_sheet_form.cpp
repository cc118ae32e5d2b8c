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

namespace mealreports::ui {

QPushButton* text_button(QWidget* parent, const char* caption, const char* tooltip) {
    auto* b = new core::lcommandbutton(parent);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(tooltip));
    return b;
}

WeekSheetForm::WeekSheetForm(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
}

QHBoxLayout* WeekSheetForm::build_heading(const QString& title, int grow) {
    auto* head = new QHBoxLayout;
    title_ = new QLabel(title, this);
    QFont big = title_->font();
    big.setPointSize(big.pointSize() + grow);
    big.setBold(true);
    title_->setFont(big);
    title_->setAlignment(Qt::AlignCenter);
    head->addWidget(title_, 1);
    auto* approvals = new QGridLayout;
    approvals->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        boxes_[i] = new QLabel(this);
        boxes_[i]->setFrameShape(QFrame::Box);
        boxes_[i]->setAlignment(Qt::AlignCenter);
        boxes_[i]->setMinimumWidth(64);
        auto* sign = new QLabel(this);
        sign->setFrameShape(QFrame::Box);
        sign->setFixedHeight(36);
        approvals->addWidget(boxes_[i], 0, i);
        approvals->addWidget(sign, 1, i);
    }
    head->addLayout(approvals);
    return head;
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
    return QFontMetrics(mono).horizontalAdvance(QString(figures, '0'));
}

QButtonGroup* WeekSheetForm::build_days(const char* const* tips) {
    auto* group = new QButtonGroup(this);
    const char* names[] = {"5일", "6일", "7일"};
    for (int i = 0; i < 3; ++i) {
        days_[i] = new QRadioButton(QString::fromUtf8(names[i]), this);
        if (tips) days_[i]->setToolTip(QString::fromUtf8(tips[i]));
        group->addButton(days_[i], 5 + i);
    }
    return group;
}

QPushButton* WeekSheetForm::button(const QString& caption) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

QRadioButton* WeekSheetForm::days_option(int days) const {
    return days >= 5 && days <= 7 ? days_[days - 5] : nullptr;
}

bool WeekSheetForm::eventFilter(QObject* watched, QEvent* e) {
    // Enter moves on to the next row, as Tab moves on to the next day.
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int r = grid_->currentRow();
            if (r + 1 < grid_->rowCount()) grid_->setCurrentCell(r + 1, grid_->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace mealreports::ui
