/*
 * Shows one dish with its ingredients, process classes, serving temperature and preserve option,
 * and lets the user change them. A single DishShown held by the page is the shared state: the
 * ingredient model reads it by reference, and the setters receive it together with the user's
 * choice. A change of list row replaces it, then resets the model and refills the controls, in
 * that order. An accepted edit that can alter the dish's colour reloads the list, while a refused
 * one refills the controls from the held dish. One flag keeps the page's own updates from being
 * taken for the user's.
 */
#include "haccp/ui/page_dishes.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/utility.h"
#include "haccp/screen.h"
#include "haccp/store.h"
#include "haccp/ui/record_page.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace haccp::ui {

namespace {

// The text is chosen by the running language. Trailing blanks are cut, so a text of blanks alone
// comes out empty.
QString caption(const char* keyword, const char* english, const char* local) {
    return platform::to_qstring(xbase::rtrim(
        core::changedefine("haccp", keyword, english, xbase::K(local), core::g().clanguage)));
}

// The local text stands before the English one here, while caption() takes English first. Both are
// plain strings, so the compiler would not notice a swap; text_of() puts them in the right order.
struct Caption {
    const char* keyword;
    const char* local;
    const char* english;
};

// Lcheckbox5 .. Lcheckbox16: process1 .. process12.
constexpr Caption process_captions[12] = {
    {"check121-caption", "PHF", "PHF"},
    {"check122-caption", "세척,소독", "Wash,Disinfect"},
    {"check123-caption", "가열 공정", "Heating Process"},
    {"check124-caption", "냉각 공정", "Cooling Process"},
    {"check125-caption", "재가열 공정", "ReHeating Process"},
    {"check126-caption", "조리후 생식재첨가", "RawAdd AfterCooking"},
    {"check127-caption", "온냉식혼합", "HeatedColdMix"},
    {"check128-caption", "생야채와익은고기혼합 ", "RawVegetable with DoneMeat "},
    {"check129-caption", " ", " "},
    {"check1210-caption", "배식전보관", "Stay/Provide"},
    {"check1211-caption", "생산시간과다", "ExcessiveTime"},
    {"check1212-caption", "노동력과다", "ExcessiveLabor"},
};

// In column order: the model uses the column number as the index.
constexpr Caption grid_captions[4] = {
    {"grid11head1-caption", "PHF", "PHF"},
    {"grid11head2-caption", "세척", "Wash"},
    {"grid11head3-caption", "소독", "DIF"},
    {"grid11head4-caption", "식품재료", "Foodstuffs"},
};

QString text_of(const Caption& c) { return caption(c.keyword, c.english, c.local); }

// Indexed by grid column 0 to 2. Column 3, the foodstuff name, has no flag, so setData must turn
// it away before looking here.
constexpr IngredientFlag column_flag[3] = {IngredientFlag::phf, IngredientFlag::wash,
                                           IngredientFlag::disinfect};

// Shows its value only: the derived classes are not the user's to set.
void read_only(QCheckBox* box) {
    // Used instead of disabling the box, which would grey it out even when a dish is shown.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
}

// The dish name keeps its colour on the current row too, on a light
// highlight: the colour is what the user looks for.
class DishNames : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // A selected cell is painted with HighlightedText, not with the item's own foreground, so the
    // colour has to be copied there. Rows that are not selected, or that give no colour, keep the
    // default look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected)) return;
        const QVariant fore = index.data(Qt::ForegroundRole);
        if (!fore.canConvert<QColor>()) return;
        option->palette.setColor(QPalette::Highlight, QColor(200, 220, 245));
        option->palette.setColor(QPalette::HighlightedText, fore.value<QColor>());
    }
};

}  // namespace

// Keeps a reference, not a copy: the dish must outlive the model, and whoever replaces its
// contents must call reload(). The headings are looked up once, here.
IngredientModel::IngredientModel(DishShown& dish, QObject* parent)
    : QAbstractTableModel(parent), dish_(dish) {
    for (std::size_t i = 0; i < headings_.size(); ++i) headings_[i] = text_of(grid_captions[i]);
}

int IngredientModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(dish_.ingredients.size());
}

int IngredientModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// Columns 0 to 2 answer only for the check state and column 3 only for its text. PHF has three
// states: code 1 (yes) is ticked, 2 (no) is partly ticked, and 0 (not set) is empty, so "no" can
// be told from "never answered".
QVariant IngredientModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Ingredient& i = dish_.ingredients[static_cast<std::size_t>(index.row())];
    if (index.column() == 3) {
        if (role == Qt::DisplayRole) return platform::field_text(i.name);
        return {};
    }
    if (role != Qt::CheckStateRole) return {};
    switch (index.column()) {
        case 0:
            if (i.phf == code::yes) return Qt::Checked;
            return i.phf == code::no ? Qt::PartiallyChecked : Qt::Unchecked;
        case 1:
            return i.wash ? Qt::Checked : Qt::Unchecked;
        default:
            return i.disinfect ? Qt::Checked : Qt::Unchecked;
    }
}

bool IngredientModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() > 2) return false;
    // Anything but a full tick counts as off. A refused change returns before the signals, so
    // neither the grid nor the page redraws.
    const bool on = value.toInt() == Qt::Checked;
    if (!set_ingredient_flag(dish_, static_cast<std::size_t>(index.row()),
                             column_flag[index.column()], on))
        return false;
    // A foodstuff on several lines shows its new flag on each.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 2));
    // Tells the page to refresh what lies outside this grid: the process boxes and the colours of
    // the dish list.
    emit flag_changed();
    return true;
}

QVariant IngredientModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
    return headings_[static_cast<std::size_t>(section)];
}

Qt::ItemFlags IngredientModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A line whose foodstuff has no row has no flags to edit.
    if (index.column() < 3 && dish_.ingredients[static_cast<std::size_t>(index.row())].item)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void IngredientModel::reload() {
    // Nothing happens between the two calls because the dish has been replaced already; the reset
    // makes the views ask again for rows and values.
    beginResetModel();
    endResetModel();
}

page_dishes::page_dishes(record_page& page, Screen& screen)
    : QWidget(&page), page_(page), screen_(screen) {
    setObjectName("page_dishes");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    name_ = new core::ltextbox(this);
    name_->setObjectName("Ltextbox1");
    name_->setReadOnly(true);
    name_->setFocusPolicy(Qt::NoFocus);
    core::fit_to_bytes(name_, 20);
    column->addWidget(name_, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row, 1);

    grid_ = new core::lgrid(this);
    grid_->setObjectName("Lgrid1");
    model_ = new IngredientModel(dish_, grid_);
    grid_->setModel(model_);
    // Tab moves on to the next control instead of walking through the cells.
    grid_->setTabKeyNavigation(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    QHeaderView* header = grid_->horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    grid_->setMinimumWidth(300);
    row->addWidget(grid_, 3);

    auto* processes = new QVBoxLayout;
    processes->setSpacing(2);
    auto* heading = new core::llabel(this);
    heading->setObjectName("Llabel2");
    heading->setText(caption("shape121-caption", "Process", "공정관리"));
    processes->addWidget(heading);
    // Box i stands for process i + 1 and is named Lcheckbox i + 5: i = 0 is process1 in
    // Lcheckbox5, i = 11 is process12 in Lcheckbox16.
    for (int i = 0; i < 12; ++i) {
        auto* box = new core::lcheckbox(this);
        box->setObjectName(QStringLiteral("Lcheckbox%1").arg(i + 5));
        box->setText(text_of(process_captions[i]));
        boxes_[static_cast<std::size_t>(i)] = box;
        processes->addWidget(box);
        // The first two are derived classes, so they get no click handler.
        if (i < 2) {
            read_only(box);
            continue;
        }
        const int n = i + 1;  // process3 .. process12
        // Qt has ticked the box before this runs. When set_process refuses, show_values puts the
        // box back to the value the dish holds.
        connect(box, &QCheckBox::clicked, this, [this, n](bool on) {
            if (updating_) return;
            if (set_process(dish_, n, on))
                recolour_list();
            else
                show_values();
        });
    }
    processes->addStretch(1);
    row->addLayout(processes, 0);

    auto* options = new QVBoxLayout;
    options->setSpacing(4);
    auto* heat_label = new core::llabel(this);
    heat_label->setObjectName("Llabel1");
    heat_label->setText(caption("shape111-caption", "MealTemperatue", "음식온도"));
    heat_ = new core::loptiongroup(this);
    heat_->setObjectName("Loptiongroup1");
    {
        // The group already has buttons 1 and 2, as the preserve group below relies on; only the
        // third is added. The ids match the serving codes: 1 hot, 2 room, 3 cold.
        auto* third = new QRadioButton(heat_);
        heat_->buttons()->addButton(third, 3);
        heat_->layout()->addWidget(third);
        const Caption texts[3] = {{"option111-caption", "뜨거운음식", "Heated"},
                                  {"option112-caption", "상온식", "Roomdegree"},
                                  {"option113-caption", "찬음식", "Cold"}};
        for (int n = 1; n <= 3; ++n) heat_->button(n)->setText(text_of(texts[n - 1]));
    }
    auto* preserve_label = new core::llabel(this);
    preserve_label->setObjectName("Llabel4");
    preserve_label->setText(caption("shape112-caption", "Preserve", "보존식"));
    preserve_ = new core::loptiongroup(this);
    preserve_->setObjectName("Loptiongroup3");
    preserve_->button(1)->setText(caption("option121-caption", "Yes", "Yes"));
    preserve_->button(2)->setText(caption("option122-caption", "No", "No"));
    heat_label->setBuddy(heat_->button(1));
    preserve_label->setBuddy(preserve_->button(1));
    options->addWidget(heat_label);
    options->addWidget(heat_);
    options->addSpacing(8);
    options->addWidget(preserve_label);
    options->addWidget(preserve_);
    options->addStretch(1);
    row->addLayout(options, 0);

    connect(heat_->buttons(), &QButtonGroup::idClicked, this, [this](int id) {
        if (updating_) return;
        if (set_heat(dish_, id))
            recolour_list();
        else
            show_values();
    });
    // Unlike the temperature, an accepted answer here does not reload the list; only a refused one
    // needs the old choice shown again.
    connect(preserve_->buttons(), &QButtonGroup::idClicked, this, [this](int id) {
        if (updating_) return;
        if (!set_preserve(dish_, id)) show_values();
    });
    // An ingredient's flag can bear on the dish's derived classes, so the boxes are refilled as
    // well as the list recoloured.
    connect(model_, &IngredientModel::flag_changed, this, [this] {
        show_values();
        recolour_list();
    });
    // recolour_list sets the current row again under the flag; without this test that would load
    // the same dish a second time.
    connect(&page_, &record_page::item_shown, this, [this](std::uint32_t recno) {
        if (!updating_) show_dish(recno);
    });
    // The view does not take ownership of a column delegate, so the list is made its parent to
    // have it deleted.
    page_.list()->setItemDelegateForColumn(0, new DishNames(page_.list()));
    show_dish(page_.current_recno());
}

core::lcheckbox* page_dishes::lcheckbox(int n) const {
    return n >= 5 && n <= 16 ? boxes_[static_cast<std::size_t>(n - 5)] : nullptr;
}

// Replaces the held dish first, because the model and show_values both read from it. The call
// inside is qualified since this method hides the free function of the same name.
void page_dishes::show_dish(std::uint32_t recno) {
    // The ingredient table of the screen's recipe table name, as it is now:
    // a path with another recipe table shows that table's lines.
    dish_ = haccp::show_dish(ingredient_alias(screen_), recno);
    name_->setText(platform::field_text(dish_.menu));
    name_->setCursorPosition(0);
    model_->reload();
    show_values();
}

// Fills the controls from the held dish without touching the tables. With no dish (record 0) they
// are disabled.
void page_dishes::show_values() {
    updating_ = true;
    const bool dish = dish_.dish != 0;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Process values are counted from 1, hence i + 1. Process2 is a code from 0 to 3, so any
        // value but 0 ticks it: 2, disinfected only, does. The others are ticked by 1 alone.
        const int value = dish_.process[i + 1];
        boxes_[i]->setChecked(i == 1 ? value != code::wash_none : value == 1);
        boxes_[i]->setEnabled(dish);
    }
    heat_->show_value(dish_.heat);
    preserve_->show_value(dish_.preserve);
    heat_->setEnabled(dish);
    preserve_->setEnabled(dish);
    updating_ = false;
}

void page_dishes::recolour_list() {
    core::lgrid* list = page_.list();
    // Remembered first, as the reload can lose the current row.
    const int row = list->currentIndex().row();
    // The row shown again stays the dish shown: nothing to derive anew.
    updating_ = true;
    page_.list_model()->reload();
    list->setCurrentIndex(page_.list_model()->index(row, 0));
    updating_ = false;
}

void add_dish_controls(record_page& page, Screen& screen) {
    // The page is the parent and deletes the controls; the stretch gives them the spare room in
    // its column.
    page.own_area()->addWidget(new page_dishes(page, screen), 1);
}

}  // namespace haccp::ui
