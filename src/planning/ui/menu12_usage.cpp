#include "planning/ui/menu12_usage.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "planning/costsheet_edit.h"
#include "planning/ui/menu12.h"
#include "planning/usage_grid.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace planning::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// A typed cell of the sheet's lower grids: `id3` is 3 from the first
// keystroke until the cell is left, and the typed value is acted on only
// when it is left with that code (a focus return in between finds 3 and
// leaves the typing alone).
class TypedCell : public QStyledItemDelegate {
public:
    TypedCell(CostSheetRun& run, QObject* parent) : QStyledItemDelegate(parent), run_(run) {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this] {
            if (run_.sheet().id3 == 3) run_.sheet().id3 = 0;  // left without a value (Esc)
        });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        run_.sheet().id3 = 3;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setAlignment(Qt::AlignRight);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (run_.sheet().id3 != 3) return;
        run_.sheet().id3 = 0;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    CostSheetRun& run_;
};

// The count box's right-click runs what its double-click runs.
class CountBoxClicks : public QObject {
public:
    CountBoxClicks(menu12& form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu) return false;
        form_.press_count_box();
        return true;  // no context menu of the box itself
    }

private:
    menu12& form_;
};

// What the form adds below its cost grid.
class UsagePart : public QObject {
public:
    explicit UsagePart(menu12& form) : QObject(&form), form_(form) {}

    void build() {
        QWidget* area = form_.usage_area();
        auto* row = new QHBoxLayout(area);
        row->setContentsMargins(0, 0, 0, 0);
        model_ = new UsageModel(form_.run(), this);
        grid_ = new QTableView(area);
        grid_->setObjectName("usage_grid");
        grid_->setModel(model_);
        grid_->setItemDelegate(new TypedCell(form_.run(), grid_));
        grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::DoubleClicked);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->verticalHeader()->hide();
        grid_->verticalHeader()->setDefaultSectionSize(20);
        const int widths[4] = {150, 80, 60, 90};
        for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, widths[c]);
        row->addWidget(grid_, 1);
        auto* standards = new QVBoxLayout;
        for (QLineEdit*& box : std_) {
            box = new QLineEdit(area);
            box->setReadOnly(true);
            box->setFixedWidth(110);
            box->setFocusPolicy(Qt::ClickFocus);
            standards->addWidget(box);
        }
        std_[0]->setObjectName("std1_box");
        std_[1]->setObjectName("std2_box");
        standards->addStretch(1);
        row->addLayout(standards);
        model_->reload({});

        model_->failed = [](const std::exception& e) {
            report_handler_error(e, "usage_edit", __LINE__);
        };
        model_->edited = [this](UsageResult r) {
            // After the editor has been closed: the cost grid's reset would
            // otherwise take the usage grid's rows away under its commit.
            if (r == UsageResult::propagated)
                QMetaObject::invokeMethod(
                    this, [this] { after_edit(); }, Qt::QueuedConnection);
        };
        connect(grid_, &QTableView::doubleClicked, this,
                [this](const QModelIndex& at) { open_dish(at); });

        // The nutrient grid: row 3 typed and left is stored as the override.
        if (QTableView* nutrients = form_.nutrient_grid())
            nutrients->setItemDelegate(new TypedCell(form_.run(), nutrients));

        if (QLineEdit* count = form_.count_box()) {
            count->setContextMenuPolicy(Qt::DefaultContextMenu);
            count->installEventFilter(new CountBoxClicks(form_, count));
        }

        auto before = form_.hooks().row_changed;
        form_.hooks().row_changed = [this, before](const RowView& v) {
            if (before) before(v);
            show(v);
        };
        show(form_.row_view());
    }

private:
    void show(const RowView& v) {
        model_->reload(v.header ? std::string() : v.usage_heading);
        std_[0]->setText(q(xbase::rtrim(v.std1)));
        std_[1]->setText(q(xbase::rtrim(v.std2)));
        grid_->setToolTip(q(v.usage_tip));
    }

    // The edit went through: the cost grid, the total and the figures show
    // the tables again, the same cell stays current and its row change runs.
    void after_edit() {
        if (!form_.released()) form_.refresh();
    }

    void open_dish(const QModelIndex& at) {
        if (!at.isValid() || at.column() != 0) return;
        const auto& rows = model_->rows();
        if (at.row() >= static_cast<int>(rows.size())) return;
        const UsageRow& r = rows[static_cast<std::size_t>(at.row())];
        if (r.filler() || r.other()) return;
        try {
            viewrecipe(form_.run(), xbase::rtrim(r.menu));
        } catch (const std::exception& e) {
            report_handler_error(e, "open_dish", __LINE__);
        }
    }

    menu12& form_;
    UsageModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLineEdit* std_[2] = {};
};

}  // namespace

void attach_usage(menu12& form) { (new UsagePart(form))->build(); }

}  // namespace planning::ui
