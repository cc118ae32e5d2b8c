/*
 * Builds the widgets a week form is made of and the model that feeds its grid from a scratch
 * table. The model reaches the form's logic through the callbacks of its source and keeps what it
 * has read: all rows at the first cell asked for, each header caption when its day is first asked
 * for. The row count starts at 0 and is taken in reload(), so no row shows until that has run.
 * Clicks go the other way, to the form's callbacks, as a day 1 to 7 or a step of -1 or 1.
 */
#include "launcher/ui/week_view.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

#include "core/lbase.h"
#include "launcher/ui/tabrow.h"
#include "launcher/week_grid.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace launcher::ui {

namespace {

constexpr int row_height = 18;

// The day header. Its height is that of a one-line caption, in the plain
// font and in the bold one the marked day takes, worked out once: the
// default size hint lays every caption out again whenever the week or the
// marked day changes.
class DayHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override {
        if (height_ < 0) {
            for (bool bold : {false, true}) {
                QFont f = font();
                f.setBold(bold);
                f.setUnderline(bold);
                QStyleOptionHeader opt;
                initStyleOption(&opt);
                opt.fontMetrics = QFontMetrics(f);
                opt.text = QString::fromUtf8("03 / 02 (일) Sun");
                height_ = std::max(
                    height_,
                    style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).height());
            }
        }
        // The width is the sum of the sections as they are now, so only the height can be kept.
        return {length(), height_};
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            height_ = -1;
        QHeaderView::changeEvent(event);
    }

private:
    // Negative means not measured yet; mutable because the const sizeHint() fills it in.
    mutable int height_ = -1;
};

// Red sits in the lowest byte: 33023 is 255 + 128 * 256 and gives red 255, green 128, blue 0. The
// value must not be negative, as the cast to unsigned is undefined for that.
QColor colour_of(double gcolor) {
    const auto v = static_cast<std::uint32_t>(gcolor);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace

// ---- the model

WeekModel::WeekModel(Source source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {
    // Whoever says the cells or the headers changed has them read again.
    connect(this, &QAbstractItemModel::dataChanged, this, [this] { shown_.reset(); });
    // Connected at construction, these slots run before those of a view attached later, so the
    // view finds the old texts already dropped.
    connect(this, &QAbstractItemModel::headerDataChanged, this, [this] { headers_ = {}; });
}

// Moves the table's current record as it reads and does not put it back.
const std::vector<WeekModel::Row>& WeekModel::rows() const {
    if (shown_) return *shown_;
    shown_.emplace();
    // The list stays empty here; data() checks loaded() itself before it indexes into the rows.
    if (!source_.loaded()) return *shown_;
    xbase::Table& t = source_.table();
    const int gcolor = t.field_index("gcolor");
    std::array<int, 7> day{};
    for (std::size_t k = 0; k < 7; ++k) day[k] = t.field_index(day_fields[k]);
    // Sized by the count reload() took, so that it agrees with rowCount(); the table must still
    // hold that many records.
    shown_->resize(static_cast<std::size_t>(rows_));
    for (int r = 0; r < rows_; ++r) {
        t.go(static_cast<std::uint32_t>(r + 1));
        Row& row = (*shown_)[static_cast<std::size_t>(r)];
        const double c = t.num(gcolor);
        // 0 needs its own case because colour_of would turn it into black.
        row.background = c == 0 ? QColor(Qt::white) : colour_of(c);
        for (std::size_t k = 0; k < 7; ++k)
            row.dishes[k] = platform::to_qstring(std::string(xbase::rtrim(t.str(day[k]))));
    }
    return *shown_;
}

int WeekModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int WeekModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QVariant WeekModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || !source_.loaded()) return {};
    // Roles without an answer leave before rows(), so they never cause the table to be read.
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ToolTipRole) return {};
    const Row& row = rows()[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole) return row.background;
    const QString& dish = row.dishes[static_cast<std::size_t>(index.column())];
    // An invalid value means no tooltip at all for a blank cell.
    if (role == Qt::ToolTipRole && dish.isEmpty()) return {};
    return dish;
}

QVariant WeekModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section > 6) return {};
    if (role == Qt::DisplayRole) {
        auto& text = headers_[static_cast<std::size_t>(section)];
        if (!text) text = platform::to_qstring(source_.header(section + 1));
        return *text;
    }
    // Asked afresh each time, unlike the caption; a marked day of 0 matches no section, since
    // section + 1 is at least 1.
    if (role == Qt::FontRole && source_.marked_day() == section + 1) {
        QFont f;
        f.setBold(true);
        f.setUnderline(true);
        return f;
    }
    return {};
}

Qt::ItemFlags WeekModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void WeekModel::reload() {
    beginResetModel();
    // Changed between the begin and end of the reset, with both caches dropped before views read
    // again at its end.
    rows_ = source_.loaded() ? static_cast<int>(source_.table().record_count()) : 0;
    shown_.reset();
    headers_ = {};
    endResetModel();
}

// ---- the parts

TabRow* make_tab_row(QWidget* form) {
    auto* tabs = new TabRow(form);
    tabs->setObjectName("Pageframe1");
    return tabs;
}

core::llabel* make_week_label(QWidget* form) {
    auto* label = new core::llabel(form);
    label->setObjectName("Label1");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

core::lgrid* make_week_grid(QWidget* form, WeekModel* model, std::function<void(int)> select_day) {
    auto* grid = new core::lgrid(form);
    grid->setObjectName("Grid1");
    // Must come before the horizontalHeader() calls below, which would otherwise set up the
    // default header that this one replaces.
    grid->setHorizontalHeader(new DayHeader(Qt::Horizontal, grid));
    // The view does not take ownership, so the model has to be kept alive elsewhere.
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(row_height);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A header created by hand is not clickable by default, and sectionClicked would not be
    // emitted.
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setTabKeyNavigation(false);
    // With the form as context the connection ends when the form is destroyed. Sections count from
    // 0 and days from 1, so section 0 selects day 1, Sunday.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, form,
                     [select_day = std::move(select_day)](int section) { select_day(section + 1); });
    return grid;
}

void connect_week_buttons(QAbstractButton* back, QAbstractButton* forward, QWidget* form,
                          std::function<void(int)> step) {
    // Each button's handler holds its own copy of step.
    QObject::connect(back, &QAbstractButton::clicked, form, [step] { step(-1); });
    QObject::connect(forward, &QAbstractButton::clicked, form, [step] { step(1); });
}

}  // namespace launcher::ui
