/*
 * Builds the two check boxes of the wash page and the key box and thawing options of the thaw
 * page, and ties them to the list's current row. The page's `item_shown` signal refills them from
 * `foodstuff_marks`. A click goes the other way, through a setter that returns whether the change
 * was kept: if so the list is redrawn, if not the controls are read back.
 */
#include "haccp/ui/page_steps.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/lbase.h"
#include "haccp/page_steps.h"
#include "haccp/ui/record_page.h"
#include "platform/qtext.h"

namespace haccp::ui {
namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// The key: name, two specifications and the two points between them.
constexpr int key_bytes = 20 + 1 + 10 + 1 + 10;

// The list drawn again with its new colours, on the same row.
void redraw(record_page& page) {
    // The row is read first because the reload resets the model and with it the current index.
    // Setting the index again raises the row change, so the page shows the item afresh and emits
    // `item_shown`.
    const int row = page.list()->currentIndex().row();
    page.list_model()->reload();
    if (row >= 0) page.list()->setCurrentIndex(page.list_model()->index(row, 0));
}

}  // namespace

wash_controls::wash_controls(record_page& page) : QWidget(&page), page_(page) {
    setObjectName("wash_controls");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto captions = wash_captions();
    wash_ = new core::lcheckbox(this);
    wash_->setObjectName("Lcheckbox1");
    wash_->setText(q(captions[0]));
    disinfect_ = new core::lcheckbox(this);
    disinfect_->setObjectName("Lcheckbox2");
    disinfect_->setText(q(captions[1]));
    column->addWidget(wash_);
    column->addWidget(disinfect_);
    column->addStretch(1);

    // The box has already changed its tick when this runs, so a refused change must be undone by
    // showing the stored marks again.
    auto store = [this](bool (*set)(std::uint32_t, bool), bool checked) {
        if (set(page_.current_recno(), checked))
            redraw(page_);
        else
            show_item(page_.current_recno());  // a row without a foodstuff keeps nothing
    };
    // `clicked` comes from the user only. `setChecked` in `show_item` does not raise it, so
    // showing a row writes nothing back.
    connect(wash_, &QCheckBox::clicked, this, [store](bool on) { store(&set_wash, on); });
    connect(disinfect_, &QCheckBox::clicked, this, [store](bool on) { store(&set_disinfect, on); });
    connect(&page_, &record_page::item_shown, this, &wash_controls::show_item);
}

void wash_controls::show_item(std::uint32_t recno) {
    const FoodstuffMarks m = foodstuff_marks(wash_page, recno);
    wash_->setChecked(m.wash);
    disinfect_->setChecked(m.disinfect);
}

thaw_controls::thaw_controls(record_page& page) : QWidget(&page), page_(page) {
    setObjectName("thaw_controls");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    key_ = new core::ltextbox(this);
    key_->setObjectName("Ltextbox1");
    key_->setReadOnly(true);
    core::fit_to_bytes(key_, key_bytes);
    thaw_ = new core::loptiongroup(this);
    thaw_->setObjectName("Loptiongroup1");
    QButtonGroup* group = thaw_->buttons();
    const auto captions = thaw_captions();
    for (int id = 1; id <= 3; ++id) {
        QRadioButton* b = thaw_->button(id);
        // Buttons the group already has are reused and only missing ids are added. Ids run from 1
        // and captions from 0, so option 3 takes `captions[2]`.
        if (!b) {
            b = new QRadioButton(thaw_);
            group->addButton(b, id);
            thaw_->layout()->addWidget(b);
        }
        b->setObjectName(QStringLiteral("Option%1").arg(id));
        b->setText(q(captions[static_cast<std::size_t>(id - 1)]));
    }
    column->addWidget(key_, 0, Qt::AlignLeft);
    column->addWidget(thaw_, 0, Qt::AlignLeft);
    column->addStretch(1);

    // The button id is itself the method stored, so the ids must stay in step with the values
    // `set_thaw` takes.
    connect(group, &QButtonGroup::idClicked, this, [this](int method) {
        if (set_thaw(page_.current_recno(), method))
            redraw(page_);
        else
            show_item(page_.current_recno());
    });
    connect(&page_, &record_page::item_shown, this, &thaw_controls::show_item);
}

void thaw_controls::show_item(std::uint32_t recno) {
    key_->setText(q(key_text(recno)));
    // With the cursor at the start, a key too long for the box shows its beginning, the name, and
    // not its end.
    key_->setCursorPosition(0);
    thaw_->show_value(foodstuff_marks(thaw_page, recno).thaw);
}

// Called while the page is being built, before its first `show_item`, so the controls are
// connected in time for the first `item_shown`.
void add_step_controls(record_page& page) {
    if (page.page() == wash_page)
        page.own_area()->addWidget(new wash_controls(page));
    else if (page.page() == thaw_page)
        page.own_area()->addWidget(new thaw_controls(page));
}

}  // namespace haccp::ui
