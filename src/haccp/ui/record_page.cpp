/*
 * Builds a record page: the item list with its colour cells, the print box, improvement text and
 * line count, the area for the page's own controls, and the legend boxes. A change of list row
 * runs `show_item`, which fills the shared controls from `item_view` and emits `item_shown` for
 * the page's own. Improvement and legend text is handed on later, when focus leaves the box or
 * `store_pending` runs. The list model holds a copy of the rows, so new colours appear only after
 * `reload`, which also drops the current row; callers set it again.
 */
#include "haccp/ui/record_page.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "core/lbase.h"
#include "haccp/page_hygiene.h"
#include "haccp/screen.h"
#include "haccp/ui/page_checkup.h"
#include "haccp/ui/page_dishes.h"
#include "haccp/ui/page_hygiene.h"
#include "haccp/ui/page_steps.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace haccp::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// Red is in the lowest byte, then green, then blue: 255 gives pure red, 65280 pure green and
// 16711680 pure blue.
QColor from_code(long code) {
    return QColor(static_cast<int>(code & 0xff), static_cast<int>((code >> 8) & 0xff),
                  static_cast<int>((code >> 16) & 0xff));
}

// The colour cells keep their colour on the current row too: the colour is
// what the cell says.
class ColourCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Without the selected state the style paints the cell's own background and no highlight.
        // Column 0 keeps the highlight, so the current row can still be seen.
        if (index.column() > 0) option->state &= ~QStyle::State_Selected;
    }
};

constexpr int legend_bytes = 150;
constexpr int improve_bytes = 20;

}  // namespace

ItemListModel::ItemListModel(int page, QString heading, QObject* parent)
    : QAbstractTableModel(parent), page_(page), heading_(std::move(heading)) {}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    // The two extra columns are the name in front and the print cell at the end: three colour
    // cells make five columns, 0 to 4.
    return parent.isValid() ? 0 : page_def(page_).colour_cells + 2;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const ListRow& r = rows_[static_cast<std::size_t>(index.row())];
    const int last = columnCount() - 1;
    if (index.column() == 0) {
        // A code of 0 stays black for page 1's name; the change from 0 to white further down is
        // for cell backgrounds only.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return platform::field_text(r.fss);
        // Page 1 draws the dish name itself in the dish's colour.
        if (role == Qt::ForegroundRole && page_ == 1) return from_code(r.colours[0]);
        return {};
    }
    if (role != Qt::BackgroundRole) return {};
    // The print cell always reads slot 3, however many colour cells the page has. With two of
    // them, columns 1 and 2 read slots 0 and 1, and column 3 reads slot 3, passing over slot 2.
    const long code = index.column() == last
                          ? r.colours[3]
                          : r.colours[static_cast<std::size_t>(index.column() - 1)];
    // A cell never coloured is white, as the rules' "not set" is.
    return code == 0 ? QColor(Qt::white) : from_code(code);
}

QVariant ItemListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return heading_;
    if (section == columnCount() - 1 && page_def(page_).print_heading) return QStringLiteral("p");
    return QString();
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Only a hygiene item's name takes typing; no print cell does.
    if (index.column() == 0 && item_kind(page_) == ItemKind::hygiene)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool ItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // `flags` is the one place that decides what may be edited, so a change there also changes
    // what is written here.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    ListRow& r = rows_[static_cast<std::size_t>(index.row())];
    // The limit counts bytes of the stored encoding, not characters, so the cut is made after the
    // conversion.
    const std::string name =
        xbase::cut_bytes(platform::from_qstring(value.toString()), hygiene_name_bytes);
    // The name goes to the record as well as to the row copy, so a later `reload` does not bring
    // the old one back.
    show_name(r.recno, name);
    r.fss = name;
    emit dataChanged(index, index);
    return true;
}

void ItemListModel::reload() {
    // The reset makes views drop their current index and selection without a row change signal.
    beginResetModel();
    rows_ = list_rows();
    endResetModel();
}

std::uint32_t ItemListModel::recno_at(int row) const {
    // 0 stands for "no record" throughout the page, so an index of -1 or one past the end needs no
    // check by the caller.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
    return rows_[static_cast<std::size_t>(row)].recno;
}

record_page::record_page(Screen& screen, int page, QWidget* parent)
    : QWidget(parent), screen_(screen), page_(page) {
    const PageDef& def = page_def(page);
    const PageSetup setup = setup_page(page);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(10);

    list_ = new core::lgrid(this);
    list_->setObjectName(page <= 2 ? "Lgrid2" : "Lgrid1");
    model_ = new ItemListModel(page, q(setup.heading), list_);
    list_->setModel(model_);
    // This delegate serves the whole list; a hygiene page later puts its own on column 0, which
    // takes precedence there.
    list_->setItemDelegate(new ColourCells(list_));
    // Tab must leave the list; the hygiene name editor relies on this when it passes its Tab on to
    // the list.
    list_->setTabKeyNavigation(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < model_->columnCount(); ++c) {
        list_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        list_->setColumnWidth(c, 26);
    }
    list_->setMinimumWidth(220 + 26 * def.colour_cells);
    outer->addWidget(list_, 3);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    check_ = new core::lcheckbox(this);
    check_->setObjectName("Check1");
    check_->setText(q(setup.print));
    middle->addWidget(check_);
    if (def.improvement) {
        improve_label_ = new core::llabel(this);
        improve_label_->setObjectName("Llabel3");
        improve_label_->setText(q(setup.improvement));
        improve_ = new core::ltextbox(this);
        improve_->setObjectName("Ltextbox2");
        core::fit_to_bytes(improve_, improve_bytes);
        // The filter sees the box lose focus, which is when `eventFilter` stores the text.
        improve_->installEventFilter(this);
        middle->addWidget(improve_label_);
        middle->addWidget(improve_);
    }
    auto* lines_label = new core::llabel(this);
    lines_label->setText(q(setup.lines_label));
    spinner_ = new QSpinBox(this);
    spinner_->setObjectName("Spinner1");
    spinner_->setRange(0, 99);
    spinner_->setSingleStep(1);
    // Set before `valueChanged` is connected, so the starting value is not reported as a change. A
    // stored 120 would show as 99.
    spinner_->setValue(std::clamp(setup.lines, 0, 99));
    lines_label->setBuddy(spinner_);
    middle->addWidget(lines_label);
    middle->addWidget(spinner_, 0, Qt::AlignLeft);
    middle->addStretch(1);
    outer->addLayout(middle, 1);

    own_ = new QVBoxLayout;
    own_->setSpacing(6);
    // The own controls come after the list, its model and `own_`, because their constructors use
    // them.
    outer->addLayout(own_, 3);
    // The page's own controls.
    if (page == 1) add_dish_controls(*this, screen_);
    if (page == 2) add_checkup_controls(*this);
    if (page == 4 || page == 5) add_step_controls(*this);
    if (item_kind(page) == ItemKind::hygiene) add_hygiene_controls(*this, screen_);

    if (!setup.legend.empty()) {
        // Long legends in two columns, so that every line shows.
        auto* legend = new QGridLayout;
        legend->setHorizontalSpacing(6);
        legend->setVerticalSpacing(2);
        const int n = static_cast<int>(setup.legend.size());
        const int per_column = n > 6 ? (n + 1) / 2 : n;
        for (int i = 0; i < n; ++i) {
            auto* box = new core::ltextbox(this);
            box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
            box->setText(q(setup.legend[static_cast<std::size_t>(i)]));
            box->setCursorPosition(0);
            box->setMinimumWidth(200);
            box->installEventFilter(this);
            // Lines count from 1, so that 0 in `typed_line_` can mean that none waits.
            const int line = i + 1;
            connect(box, &QLineEdit::textEdited, this, [this, box, line](const QString& text) {
                const QString cut = platform::cut_to_bytes(text, legend_bytes);
                if (cut != text) box->setText(cut);
                legend_typed(screen_);
                typed_line_ = line;
            });
            legend_.push_back(box);
            // With four per column, index 5 goes to row 1 of column 1.
            legend->addWidget(box, i % per_column, i / per_column);
        }
        // The empty row below the boxes takes the spare height and keeps them together at the top.
        legend->setRowStretch(per_column, 1);
        outer->addLayout(legend, 4);
    }

    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { show_item(); });
    connect(check_, &QCheckBox::clicked, this, [this](bool checked) {
        if (updating_) return;
        const std::uint32_t recno = current_recno();
        if (!item_view(page_, recno).item) {
            // A row without an item stores nothing.
            check_->setChecked(false);
            return;
        }
        set_printed(page_, recno, checked);
        // The row number is kept across the reload, which clears the current index. Setting it
        // again runs `show_item`, so the box shows what was stored.
        const int row = list_->currentIndex().row();
        model_->reload();
        list_->setCurrentIndex(model_->index(row, 0));
    });
    connect(spinner_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!updating_) spinner_changed(page_, value);
    });
    if (improve_)
        connect(improve_, &QLineEdit::textEdited, this, [this](const QString& text) {
            const QString cut = platform::cut_to_bytes(text, improve_bytes);
            if (cut != text) improve_->setText(cut);
        });
    // No row is current yet, so this shows the state for record 0 and sends the first `item_shown`
    // to the controls added above.
    show_item();
}

std::uint32_t record_page::current_recno() const {
    const QModelIndex at = list_->currentIndex();
    return at.isValid() ? model_->recno_at(at.row()) : 0;
}

void record_page::activate(const Rebuild& rebuild) {
    // Waiting text is stored before the screen state changes, since `store_pending` still tests
    // `id3`. The rows are read only after `haccp::activate`, as `list_rows` takes no page of its
    // own.
    store_pending();
    haccp::activate(screen_, page_, rebuild);
    show_from_top();
    list_->setFocus();
}

void record_page::reload() {
    // A hygiene page ignores this call and keeps its rows and current row; `activate` and New do
    // reload it.
    if (item_kind(page_) == ItemKind::hygiene) return;
    show_from_top();
}

void record_page::show_from_top() {
    store_improvement();
    model_->reload();
    // After the reset no row is current, so choosing row 0 always counts as a row change and runs
    // `show_item`. An empty list raises no such signal, hence the direct call.
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0, 0));
    else
        show_item();
}

void record_page::show_item() {
    // Must come before `shown_item_` is replaced below, or the text typed for the previous item
    // would be stored under the new one.
    store_improvement();
    const ItemView v = item_view(page_, current_recno());
    // While this is set the handlers of the print box and the line count return without storing.
    updating_ = true;
    shown_item_ = v.item;
    check_->setChecked(v.printed);
    if (improve_) {
        improve_->setText(q(v.improve));
        improve_->setCursorPosition(0);
        improve_->setModified(false);
    }
    updating_ = false;
    // Sent last, when the shared controls already show the new row. With no current row the number
    // is 0, and listeners must accept that.
    emit item_shown(current_recno());
}

void record_page::store_improvement() {
    // The box's modified flag marks waiting text: typing sets it, and it is cleared here before
    // the store, so a second call does not write the same text again.
    if (!improve_ || !improve_->isModified()) return;
    improve_->setModified(false);
    store_improve(page_, shown_item_, platform::from_qstring(improve_->text()));
}

void record_page::store_pending() {
    // Directly connected slots run inside the emit, so a waiting hygiene name is stored before the
    // lines below are reached.
    emit storing();
    store_improvement();
    if (typed_line_ > 0 && screen_.id3 == 3)
        legend_left(
            screen_, page_, typed_line_,
            platform::from_qstring(legend_[static_cast<std::size_t>(typed_line_ - 1)]->text()));
    typed_line_ = 0;
}

bool record_page::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == improve_) {
            store_improvement();
        } else {
            for (std::size_t i = 0; i < legend_.size(); ++i)
                if (watched == legend_[i]) {
                    // Called on each loss of focus, whether or not the line was typed in. Clearing
                    // the mark keeps `store_pending` from handing the line on again.
                    legend_left(screen_, page_, static_cast<int>(i) + 1,
                                platform::from_qstring(legend_[i]->text()));
                    typed_line_ = 0;
                }
        }
    }
    // The event is passed on and not swallowed, so the box still does its own work on losing
    // focus.
    return QWidget::eventFilter(watched, event);
}

}  // namespace haccp::ui
