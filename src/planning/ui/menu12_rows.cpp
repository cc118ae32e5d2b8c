/*
 * Runs the row edits of the cost sheet and shows their result. The bar's buttons and the form's
 * hooks lead to the same edit functions; an edit reports what it did, and the grids are rebuilt
 * with the cell put back, or the work passes on to the per-dish delete or the plan maker. The dish
 * box either adds the current foodstuff to a clicked dish or opens the plan maker, whose return
 * arrives later through the focus hook. One object owned by the form holds the state between these
 * steps.
 */
#include "planning/ui/menu12_rows.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <exception>

#include "planning/row_edits.h"
#include "planning/ui/menu12.h"
#include "planning/usage_grid.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace planning::ui {

namespace {

// Table text is in code page 949, while the literals in this source go through qk as UTF-8.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// Button numbers as bar_button counts them, from 1.
constexpr int bar_delete_button = 4;
constexpr int bar_restore_button = 5;
constexpr int bar_insert_button = 6;

// The form's row edits: the handlers and the plan maker's return.
class RowEdits : public QObject {
public:
    explicit RowEdits(menu12& form) : QObject(&form), form_(form) {}

    // The column is read before the edit and falls back to 1 without a current cell. If the edit
    // throws, the result stays "nothing", so the error is reported and the grid is not rebuilt.
    void bar(BarEdit (*edit)(CostSheetRun&), std::string_view handler) {
        const QModelIndex at = form_.cost_grid()->currentIndex();
        const int column = at.isValid() ? at.column() : 1;
        BarEdit done = BarEdit::nothing;
        try {
            done = edit(form_.run());
        } catch (const std::exception& e) {
            report_handler_error(e, handler, __LINE__);
        }
        // The edit leaves this case to the per-dish delete, which does its own rebuild.
        if (done == BarEdit::per_dish) {
            per_dish_delete();
            return;
        }
        if (done == BarEdit::nothing) return;
        // rec1 counts from 1 and grid rows from 0: record 5 is shown again at row 4.
        show_again(static_cast<int>(form_.run().rec1) - 1, column);
    }

    void per_dish_delete() {
        // usage_row() is called inside the step, so an error from it is reported like one from the
        // delete.
        run_per_dish([&] { return planning::per_dish_delete(form_.run(), usage_row()); },
                     "per_dish_delete");
    }
    void per_dish_restore() {
        run_per_dish([&] { return planning::per_dish_restore(form_.run()); }, "per_dish_restore");
    }
    void per_dish_add() {
        const CostSheetRun& run = form_.run();
        // With list order 4 and a blank usage heading there is no foodstuff to add, so the plan
        // maker opens; otherwise the button shows or hides the box.
        if (run.sheet().list_order == 4 && usage_heading_blank(run)) {
            plan_maker_from_box();
            return;
        }
        QListWidget* box = form_.dish_box();
        box->setVisible(!box->isVisible());
    }

    // A dish chosen in the box: the foodstuff added to it. On a row without
    // a foodstuff the box stays, for its double-click.
    void choose(int row) {
        // The box row is used directly as an index into run.dishes, so the box must have been
        // filled from the same list in the same order.
        CostSheetRun& run = form_.run();
        if (row < 0 || row >= static_cast<int>(run.dishes.size()) || usage_heading_blank(run))
            return;
        try {
            add_to_dish(run, run.dishes[static_cast<std::size_t>(row)]);
        } catch (const std::exception& e) {
            report_handler_error(e, "dish_box", __LINE__);
        }
        // Reached after a reported error too, so the box closes and the row's figures are read
        // again either way.
        form_.dish_box()->hide();
        form_.row_change();
    }

    void plan_maker_from_box() {
        QListWidget* box = form_.dish_box();
        box->show();
        box->setFocus(Qt::OtherFocusReason);
        open_plan_maker();
    }

    void open_plan_maker() {
        try {
            if (!planning::open_plan_maker(form_.run())) return;
        } catch (const std::exception& e) {
            report_handler_error(e, "dish_box", __LINE__);
            return;
        }
        // Set only once the plan maker has opened. Code 2 is also used by other returns, such as
        // the copy chooser's, and this flag tells them apart.
        plan_maker_open_ = true;
        form_.arm();
    }

    // After the form's dispatch of a focus return (which reloaded the work
    // tables for code 2): the plan maker's own return step.
    void focus_returned(int id3_before) {
        // A return with another code leaves the flag set, so the plan maker's step still waits for
        // its own. The flag is cleared before the step runs, so an error does not make it run
        // twice.
        if (id3_before != 2 || !plan_maker_open_) return;
        plan_maker_open_ = false;
        try {
            plan_maker_returned(form_.run());
        } catch (const std::exception& e) {
            report_handler_error(e, "dish_box", __LINE__);
        }
        fill_box();
        form_.dish_box()->hide();
    }

    void fill_box() {
        QListWidget* box = form_.dish_box();
        box->clear();
        // Only the shown text loses its trailing blanks; choose() passes the untrimmed entry of
        // run.dishes.
        for (const auto& d : form_.run().dishes) box->addItem(q(xbase::rtrim(d)));
    }

private:
    template <typename Step>
    void run_per_dish(Step step, std::string_view handler) {
        // Taken before the step and the refresh, either of which may move the current cell.
        const QModelIndex at = form_.cost_grid()->currentIndex();
        PerDish done = PerDish::unchanged;
        try {
            done = step();
        } catch (const std::exception& e) {
            report_handler_error(e, handler, __LINE__);
            done = PerDish::changed;  // whatever was written shows
        }
        if (done == PerDish::plan_maker) {
            plan_maker_from_box();
            return;
        }
        if (done == PerDish::unchanged) return;
        show_again(at.isValid() ? at.row() : 0, at.isValid() ? at.column() : 1);
    }

    // The current usage row's record; the first row when the grid has no
    // current row (or is not there).
    std::uint32_t usage_row() const {
        // The first view in the area with a UsageModel decides. Without such a view the answer is
        // record 1; with one that has no rows, or a current row beyond them, it is 0.
        if (QWidget* area = form_.usage_area()) {
            for (QTableView* view : area->findChildren<QTableView*>()) {
                auto* model = qobject_cast<UsageModel*>(view->model());
                if (model == nullptr) continue;
                const QModelIndex at = view->currentIndex();
                const std::size_t row = at.isValid() ? static_cast<std::size_t>(at.row()) : 0;
                return row < model->rows().size() ? model->rows()[row].recno : 0;
            }
        }
        return 1;
    }

    // The grids again, the cell (row, column) current, the grid focused and
    // its row change run.
    void show_again(int row, int column) {
        QTableView* grid = form_.cost_grid();
        form_.refresh();
        QAbstractItemModel* model = grid->model();
        if (model == nullptr || model->rowCount() == 0) return;
        // The edit may have shortened the grid: row 9 asked for with 9 rows left becomes row 8. A
        // negative row, as from rec1 of 0, becomes 0.
        row = std::clamp(row, 0, model->rowCount() - 1);
        const QModelIndex want = model->index(row, column);
        grid->setFocus(Qt::OtherFocusReason);
        // Setting the index that is already current emits no change signal, so the row change is
        // then called directly.
        if (grid->currentIndex() == want)
            form_.row_change();
        else
            grid->setCurrentIndex(want);
    }

    menu12& form_;
    bool plan_maker_open_ = false;
};

}  // namespace

void attach_row_edits(menu12& form) {
    // The tables are opened before anything is connected, so if this throws, no button or hook is
    // left half attached.
    open_row_edit_tables();
    auto* edits = new RowEdits(form);

    auto& hooks = form.hooks();
    hooks.bar_delete = [edits] { edits->bar(planning::bar_delete, "bar_delete"); };
    hooks.bar_restore = [edits] { edits->bar(planning::bar_restore, "bar_restore"); };
    hooks.bar_insert = [edits] { edits->bar(planning::bar_insert, "bar_insert"); };
    hooks.per_dish_delete = [edits] { edits->per_dish_delete(); };
    // A hook set before is kept and runs first, then the plan maker's step.
    auto earlier = hooks.focus_returned;
    hooks.focus_returned = [edits, earlier](int id3_before) {
        if (earlier) earlier(id3_before);
        edits->focus_returned(id3_before);
    };

    const struct {
        int n;
        void (*press)(RowEdits*);
    } bar[] = {
        {bar_delete_button, [](RowEdits* e) { e->bar(planning::bar_delete, "bar_delete"); }},
        {bar_restore_button, [](RowEdits* e) { e->bar(planning::bar_restore, "bar_restore"); }},
        {bar_insert_button, [](RowEdits* e) { e->bar(planning::bar_insert, "bar_insert"); }},
    };
    // The function pointer is copied into each connection because this array is gone when the
    // function returns.
    for (const auto& b : bar) {
        QPushButton* button = form.bar_button(b.n);
        if (button == nullptr) continue;
        button->setEnabled(true);
        QObject::connect(button, &QPushButton::clicked, edits,
                         [edits, press = b.press] { press(edits); });
    }

    // The order must match the form's per-dish buttons 1 to 3: delete, restore, add.
    const struct {
        const char* tip;
        void (RowEdits::*press)();
    } per_dish[] = {
        {"선택한 식단에서 이 재료를 뺍니다.", &RowEdits::per_dish_delete},
        {"식단에서 뺀 재료를 되돌립니다.", &RowEdits::per_dish_restore},
        {"이 재료를 넣을 식단을 고릅니다.", &RowEdits::per_dish_add},
    };
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = form.per_dish_button(i + 1);
        if (button == nullptr) continue;
        button->setToolTip(qk(per_dish[i].tip));
        QObject::connect(button, &QPushButton::clicked, edits,
                         [edits, press = per_dish[i].press] { (edits->*press)(); });
    }

    if (QListWidget* box = form.dish_box()) {
        // Hidden until asked for; its place stays, so the boxes below it
        // do not move each time it comes and goes.
        QSizePolicy keep = box->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        box->setSizePolicy(keep);
        box->hide();
        // A double-click delivers a single click first. With a foodstuff on the row, that click
        // already adds it and hides the box; on a blank row choose() returns early and the
        // double-click opens the plan maker.
        QObject::connect(box, &QListWidget::itemClicked, edits,
                         [edits, box](QListWidgetItem* item) { edits->choose(box->row(item)); });
        QObject::connect(box, &QListWidget::itemDoubleClicked, edits,
                         [edits](QListWidgetItem*) { edits->open_plan_maker(); });
    }
}

}  // namespace planning::ui
