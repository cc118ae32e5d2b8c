/*
 * Builds the editing controls for the foodstuff on the record page's current list row and keeps
 * the two in step. The page's item_shown signal hands over a record number, the controls are
 * filled from that row's view, and a click writes straight back to the remembered record. After a
 * write the list is reloaded and the controls are read again, so they show what is stored rather
 * than what was clicked. One flag marks the filling, during which the click handlers do nothing.
 */
#include "haccp/ui/page_checkup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <string>

#include "core/lbase.h"
#include "haccp/ui/record_page.h"
#include "platform/qtext.h"

namespace haccp::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// An option group with one button per caption, in a column.
core::loptiongroup* option_group(QWidget* parent, const char* name,
                                 std::initializer_list<std::string> captions) {
    // Ids count from 1 in caption order, and the clicked id is what set_phf or set_storage
    // receives, so reordering the captions changes what a click means. A button the group already
    // holds for an id is reused; otherwise one is added.
    auto* g = new core::loptiongroup(parent);
    g->setObjectName(name);
    int id = 1;
    for (const std::string& caption : captions) {
        QRadioButton* b = g->button(id);
        if (!b) {
            b = new QRadioButton(g);
            // The id is passed explicitly: left out, QButtonGroup would assign a negative one.
            g->buttons()->addButton(b, id);
            g->layout()->addWidget(b);
        }
        b->setObjectName(QStringLiteral("Option%1").arg(id));
        b->setText(q(caption));
        ++id;
    }
    return g;
}

core::llabel* label(QWidget* parent, const char* name, const std::string& caption) {
    auto* l = new core::llabel(parent);
    l->setObjectName(name);
    l->setText(q(caption));
    return l;
}

}  // namespace

page_checkup::page_checkup(record_page& page) : QWidget(&page), page_(page) {
    setObjectName("page_checkup");
    const CheckupCaptions c = checkup_captions();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    key_ = new core::ltextbox(this);
    key_->setObjectName("Ltextbox1");
    key_->setReadOnly(true);
    // Shown, not edited: Tab and Enter pass it by.
    key_->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(key_);

    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    auto* phf_column = new QVBoxLayout;
    phf_column->setSpacing(2);
    auto* phf_label = label(this, "Llabel13", c.phf);
    phf_ = option_group(this, "Loptiongroup4", {c.phf_options[0], c.phf_options[1]});
    phf_label->setBuddy(phf_->button(1));
    phf_column->addWidget(phf_label);
    phf_column->addWidget(phf_);
    phf_column->addStretch(1);
    options->addLayout(phf_column);
    auto* heat_column = new QVBoxLayout;
    heat_column->setSpacing(2);
    auto* heat_label = label(this, "Llabel8", c.storage);
    heat_ = option_group(this, "Loptiongroup1",
                         {c.storage_options[0], c.storage_options[1], c.storage_options[2]});
    heat_label->setBuddy(heat_->button(1));
    heat_column->addWidget(heat_label);
    heat_column->addWidget(heat_);
    heat_column->addStretch(1);
    options->addLayout(heat_column);
    options->addStretch(1);
    column->addLayout(options);

    column->addWidget(label(this, "Llabel12", c.checkup));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    for (int n = 1; n <= checkup_points; ++n) {
        auto* box = new core::lcheckbox(this);
        box->setObjectName(QStringLiteral("Lcheckbox%1").arg(n));
        box->setText(q(c.boxes[static_cast<std::size_t>(n - 1)]));
        boxes_[static_cast<std::size_t>(n - 1)] = box;
        // Three boxes to a line: box 5 has index 4 and lands in row 1, column 1, counted from 0.
        grid->addWidget(box, (n - 1) / 3, (n - 1) % 3);
        connect(box, &QCheckBox::clicked, this, [this, n](bool ticked) {
            if (updating_) return;
            set_checkup(recno_, n, ticked);
            changed();
        });
    }
    column->addLayout(grid);
    column->addStretch(1);

    connect(phf_->buttons(), &QButtonGroup::idClicked, this, [this](int id) {
        if (updating_) return;
        set_phf(recno_, id);
        changed();
    });
    connect(heat_->buttons(), &QButtonGroup::idClicked, this, [this](int id) {
        if (updating_) return;
        set_storage(recno_, id);
        changed();
    });
    connect(&page, &record_page::item_shown, this,
            [this](std::uint32_t recno) { show_item(recno); });
    // The signal tells only of later changes, so the row that is already current is shown here.
    show_item(page.current_recno());
}

core::lcheckbox* page_checkup::lcheckbox(int n) const {
    return n >= 1 && n <= checkup_points ? boxes_[static_cast<std::size_t>(n - 1)] : nullptr;
}

void page_checkup::show_item(std::uint32_t recno) {
    // Kept for the click handlers, which write to this record and do not ask the list again.
    recno_ = recno;
    const CheckupView v = checkup_view(recno);
    updating_ = true;
    key_->setText(q(v.key));
    key_->setCursorPosition(0);
    phf_->show_value(v.phf);
    heat_->show_value(v.heat);
    for (int n = 1; n <= checkup_points; ++n)
        boxes_[static_cast<std::size_t>(n - 1)]->setChecked(
            v.checkup[static_cast<std::size_t>(n - 1)]);
    updating_ = false;
}

void page_checkup::changed() {
    // Both are taken before the reload, which can drop the current row and, through item_shown,
    // put another record in recno_. In that case show_item has already run for the new record and
    // the last line leaves it alone.
    const std::uint32_t recno = recno_;
    const int row = page_.list()->currentIndex().row();
    page_.list_model()->reload();
    if (row >= 0) page_.list()->setCurrentIndex(page_.list_model()->index(row, 0));
    // Shown again from the row: a row without a foodstuff took nothing.
    if (recno_ == recno) show_item(recno);
}

page_checkup* add_checkup_controls(record_page& page) {
    auto* controls = new page_checkup(page);
    // The page is the parent and deletes the controls; the returned pointer owns nothing.
    page.own_area()->addWidget(controls);
    return controls;
}

}  // namespace haccp::ui
