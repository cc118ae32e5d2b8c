/*
 * Runs the meal planning dialog: one grid holds the plan's dishes with their servings, a second
 * lists the base dishes, and the expanded view adds the chosen dish's ingredients, nutrients and
 * the foodstuff list. Slots hand each action to maker_, and the refresh functions then refill the
 * widgets from it. While the tables are refilled, filling_ is set so that their change signals are
 * not taken for user edits. maker_.id3 is the state shared by the cell editors, the Enter key and
 * the return of focus from other screens. Work that would replace a cell in use is put off with a
 * zero timer. Buttons, Esc and the title bar all end in closeEvent, which saves and leaves the
 * registry.
 */
#include "planning/ui/menu11.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "basedata/foodstuff.h"
#include "basedata/lbase11.h"
#include "basedata/ui/lbase21.h"
#include "core/lbase.h"
#include "core/olist.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace planning::ui {

using xbase::K;
using xbase::Table;

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* form_name = "menu11";

// Every open plan maker, for the registry's closing of open screens.
std::vector<QPointer<menu11>>& open_forms() {
    // A QPointer turns null when its form is destroyed, so an entry left behind can be tested and
    // skipped instead of being followed to a dead window.
    static std::vector<QPointer<menu11>> forms;
    return forms;
}

void close_all_open() {
    // The loop runs over a copy because each close() reaches leave_registry(), which erases from
    // the shared list and would invalidate the iterators of a loop over it.
    auto forms = open_forms();
    for (auto& f : forms)
        if (f && !f->closed()) f->close();
}

// Servings with thousands separators, as the "999,999" mask shows them.
QString servings_text(double man) {
    // The cast cuts off a fraction instead of rounding it, so 1234.9 is shown as 1,234.
    QString digits = QString::number(static_cast<long long>(man));
    // Commas go in from the right so that the positions still to be handled do not shift. For
    // 1234567 the first lands at index 4, giving 1234,567, and the next at index 1, giving
    // 1,234,567; then i is -2 and the loop ends.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return digits;
}

// The servings cell's spinner: 0 to 999999 with separators.
class ServingsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* s = new QSpinBox(parent);
        s->setRange(0, 999999);
        s->setGroupSeparatorShown(true);
        s->setAlignment(Qt::AlignRight);
        return s;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QString t = index.data(Qt::EditRole).toString();
        // The cell text carries commas, which toInt() rejects by returning 0, so 1,200 has to
        // become 1200 first. An empty cell opens the spinner at 0.
        t.remove(',');
        static_cast<QSpinBox*>(editor)->setValue(t.toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* s = static_cast<QSpinBox*>(editor);
        // Digits typed but not yet taken over by the spinner are read now; without this value()
        // could still be the older number.
        s->interpretText();
        // The text goes back in the same form that refresh_grid() writes. Setting it emits
        // itemChanged, and that slot strips the commas and passes the number to the plan.
        model->setData(index, servings_text(s->value()), Qt::EditRole);
    }
};

// The dish cell's editor: typing in it is state 2, which keeps the Enter
// that ends the typing from running the search of a resting cell.
class DishDelegate : public QStyledItemDelegate {
public:
    DishDelegate(QObject* parent, std::function<void()> on_edit)
        : QStyledItemDelegate(parent), on_edit_(std::move(on_edit)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The callback runs before the editor exists, so the state has already changed when the
        // first key reaches the new editor.
        on_edit_();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void()> on_edit_;
};

QTableWidget* make_table(QWidget* parent, const QStringList& headings) {
    auto* t = new QTableWidget(parent);
    // The count comes before the labels because setHorizontalHeaderLabels() only fills columns
    // that exist.
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(18);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setFixedHeight(20);
    // Tab leaves the table for the next widget instead of walking through its cells.
    t->setTabKeyNavigation(false);
    return t;
}

QPushButton* make_button(QWidget* parent, const char* caption, const QString& tooltip, int x, int y,
                         int w, int h) {
    auto* b = new core::lcommandbutton(parent);
    b->setText(qk(caption));
    b->setToolTip(tooltip);
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

menu11::menu11(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : QDialog(parent) {
    // The form deletes itself once it has closed. That is why the zero-timer callbacks hold a
    // QPointer and test it before touching any member.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // No maximise and no minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setProperty("help_topic", 2110);
    // The plan is opened before anything is drawn, since the window title, the choice of view and
    // the first refresh all read from maker_.
    maker_.open(caption, menu_code);
    setWindowTitle(q(maker_.caption()));
    build();
    // The timer is created in build() and has to run before apply_view(), which shows the two
    // marks only while it is active.
    if (maker_.view() == PlanView::expanded) blink_->start();
    apply_view();
    // A stored position wins; otherwise the form is centred on the primary screen. The centring
    // needs the final width and height, which apply_view() has just fixed.
    if (auto p = datastore::window_position(form_name)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    refresh();
    open_forms().push_back(this);
    // One function closes every open form, so a single key serves however many plan makers are
    // open.
    core::register_open_screen("me11", close_all_open);
    dishes_->setFocus(Qt::OtherFocusReason);
}

menu11::~menu11() {
    // The list's cursor goes with the logic, before the child widgets.
    if (foods_) foods_->detach();
    // Covers a form destroyed without a close event, for example along with its parent. After a
    // normal close there is no entry of this form left to erase.
    leave_registry();
}

void menu11::leave_registry() {
    auto& forms = open_forms();
    // Null entries are swept out along with this form, so that the empty test below counts only
    // living forms.
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [this](const QPointer<menu11>& f) { return !f || f == this; }),
                forms.end());
    // The screen stays registered until the last form has gone; forgetting it sooner would leave
    // the other open forms out of reach of close_all_open().
    if (forms.empty()) core::forget_open_screen("me11");
}

void menu11::build() {
    // The reduced view's parts; the expanded view adds the part below and
    // to the right of them.
    grid_ = make_table(this, {qk("    식단명"), qk("인분")});
    grid_->setGeometry(4, 4, 190, 148);
    grid_->setColumnWidth(0, 122);
    grid_->setColumnWidth(1, 50);
    grid_->setToolTip(qk("작성된 식단을 보여줍니다."));
    grid_->setItemDelegateForColumn(1, new ServingsDelegate(grid_));
    auto* dish_cell = new DishDelegate(grid_, [this] { maker_.id3 = 2; });
    grid_->setItemDelegateForColumn(0, dish_cell);
    connect(dish_cell, &QAbstractItemDelegate::closeEditor, this, [this] {
        // The reset waits one turn of the event loop, so an Enter still being handled finds state
        // 2 and does not start a search. The test for 2 leaves alone any other state set in the
        // meantime.
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            if (self && self->maker_.id3 == 2) self->maker_.id3 = 0;
        });
    });
    // Double click is left out of the edit triggers because it runs a command, connected below.
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->installEventFilter(this);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int old, int) {
        // Moves between columns of one row are ignored, as are moves caused by a refill. A row of
        // -1 means that no cell is current.
        if (filling_ || row < 0 || row == old) return;
        maker_.set_current_line(row);
        refresh_tooltips();
    });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        try {
            if (item->column() == 0) {
                // Only the text is handed on here; leaving the dish cell makes the maker search,
                // and the dish list is redrawn in the deferred refresh below.
                maker_.leave_dish_cell(item->row(), platform::from_qstring(item->text()));
            } else {
                QString t = item->text();
                // The servings come back as shown, so 1,200 is read as 1200. Text that is no
                // number gives 0.
                t.remove(',');
                maker_.set_servings(item->row(), t.toDouble());
            }
        } catch (const std::exception& e) {
            show_error(e);
        }
        // The search run by leaving the dish cell hands the focus to the list.
        const bool searched = item->column() == 0;
        // Refreshing inside this slot would delete the very item whose signal is being handled. It
        // also runs after an error, so the cell shows again what the plan really holds.
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this), searched] {
            if (!self || self->closed_) return;
            self->refresh();
            if (searched) self->dishes_->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // The clicked row becomes the plan's current line first, because the command that follows
        // acts on the current line and takes no row.
        maker_.set_current_line(row);
        if (column == 1)
            press_headcount();
        else
            press_dots();
    });

    dots_ = make_button(this, "...", {}, 197, 4, 38, 22);
    contains_ = make_button(this, "@", {}, 197, 28, 38, 22);
    take_ = make_button(this, "<<", qk("기초자료 식단 ->작성된 식단"), 197, 52, 38, 22);
    reg1_ = make_button(this, "등록", qk("기초자료에 새로운 식단을 등록합니다."), 197, 80, 38, 22);
    toggle_ = make_button(this, "확장", {}, 197, 104, 38, 22);
    close1_ = make_button(this, "종료", {}, 197, 154, 38, 23);
    // Enabled from the screen registry: without the dish editor it opens nothing.
    reg1_->setEnabled(core::screen_registered(core::screen::lbase11));
    connect(reg1_, &QPushButton::clicked, this, &menu11::press_dish_register);
    connect(dots_, &QPushButton::clicked, this, &menu11::press_dots);
    connect(contains_, &QPushButton::clicked, this, &menu11::press_contains);
    connect(take_, &QPushButton::clicked, this, &menu11::press_take);
    connect(toggle_, &QPushButton::clicked, this, &menu11::press_toggle);
    connect(close1_, &QPushButton::clicked, this, &menu11::press_close);

    const struct {
        const char* caption;
        const char* tooltip;
        void (menu11::*run)();
    } commands[] = {
        {"삭제", nullptr, &menu11::press_remove},
        {"복구", "삭제된 식단을 복구합니다.", &menu11::press_restore},
        {"삽입", "작성된 식단에 빈칸을 삽입합니다.", &menu11::press_insert},
        {"추가", "작성된 식단에 빈칸을 추가합니다.", &menu11::press_add},
        {"인원", "급식인원 조정창을 엽니다.", &menu11::press_headcount},
    };
    int x = 4;
    for (const auto& c : commands) {
        auto* b =
            make_button(this, c.caption, c.tooltip ? qk(c.tooltip) : QString(), x, 155, 38, 22);
        // The command without a fixed tooltip is the remove button. It is kept in remove_ because
        // refresh_tooltips() sets its text from the maker; a second entry with a null tooltip
        // would take its place.
        if (!c.tooltip) remove_ = b;
        connect(b, &QPushButton::clicked, this, c.run);
        x += 38;
    }

    dishes_ = make_table(this, {qk("식단명(기초자료)")});
    dishes_->setGeometry(238, 4, 227, 126);
    dishes_->horizontalHeader()->setStretchLastSection(true);
    // This is the setting for the reduced view; apply_view() allows typing while the view is
    // expanded.
    dishes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dishes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dishes_->setToolTip(qk("기초자료에 등록되어있는 자료를 보여줍니다."));
    dishes_->installEventFilter(this);
    // Typing a dish name (expanded view) is state 3 until the cell is left.
    auto* name_cell = new DishDelegate(dishes_, [this] { maker_.id3 = 3; });
    dishes_->setItemDelegateForColumn(0, name_cell);
    connect(name_cell, &QAbstractItemDelegate::closeEditor, this, [this] {
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            if (self && self->maker_.id3 == 3) self->maker_.id3 = 0;
        });
    });
    connect(dishes_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Row and text are copied out below because the rename runs later, when this item may
        // already have been replaced by a refill.
        if (filling_ || closed_) return;
        const int row = item->row();
        const std::string typed = platform::from_qstring(item->text());
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this), row, typed] {
            if (!self || self->closed_) return;
            try {
                self->maker_.rename_dish(row, typed);
            } catch (const std::exception& e) {
                self->show_error(e);
            }
            // The list is redrawn whether or not the rename succeeded, so a refused name
            // disappears from the cell. The blinking is judged anew because the dish may have
            // gained or lost its name.
            self->refresh_dishes();
            self->refresh_detail();
            self->blink_for_dish();
            self->dishes_->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(dishes_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (filling_ || row < 0) return;
        try {
            maker_.set_current_dish(row);
        } catch (const std::exception& e) {
            show_error(e);
        }
        // The marks and the detail follow the selection even after an error, so they show the dish
        // the maker now stands on.
        blink_for_dish();
        refresh_detail();
    });
    connect(dishes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        maker_.set_current_dish(row);
        press_take();
    });

    for (int k = 0; k < 8; ++k) {
        const KeywordGroup& group = keyword_groups()[static_cast<std::size_t>(k)];
        // Eight buttons in two rows of four: k = 5 is column 1 of the second row, at x = 238 + 57
        // = 295 and y = 132 + 23 = 155. The same k is the group number passed to the maker.
        keywords_[k] = make_button(this, group.caption, qk(group.tooltip), 238 + (k % 4) * 57,
                                   132 + (k / 4) * 23, 56, 22);
        connect(keywords_[k], &QPushButton::clicked, this, [this, k] { press_keyword(k); });
    }

    build_expanded();

    // Made after build_expanded() because the slot below paints the two labels created there. It
    // is only set up here; the constructor and blink_for_dish() start it.
    blink_ = new QTimer(this);
    blink_->setInterval(200);
    connect(blink_, &QTimer::timeout, this, [this] {
        marks_.tick();
        const char* blue = "color: rgb(0, 0, 255);";
        const char* yellow = "color: rgb(255, 255, 0);";
        // The two marks get opposite colours: when one is blue the other is yellow, and new_blue
        // decides which.
        new_mark_->setStyleSheet(marks_.new_blue ? blue : yellow);
        hand_mark_->setStyleSheet(marks_.new_blue ? yellow : blue);
    });
}

namespace {
// No editor: the cell is shown, never typed in.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // A null editor makes the view drop the edit request, whatever edit triggers the table
        // has.
        return nullptr;
    }
};
}  // namespace

void menu11::build_expanded() {
    // Below the reduced view: the dish's ingredient lines, their commands
    // and the nutrients per person.
    expanded_part_ = new QWidget(this);
    // The part lies just below the reduced area, with its children placed relative to it. In the
    // reduced window size it falls outside, and apply_view() hides it as well.
    expanded_part_->setGeometry(0, reduced_height, reduced_width, expanded_height - reduced_height);
    auto* heading1 = new QLabel(qk("기초자료 내용"), expanded_part_);
    heading1->setGeometry(6, 0, 200, 16);
    lines_ = make_table(expanded_part_, {qk("식품 재료명"), qk("규격1"), qk("규격2"), qk("단위"),
                                         qk("일인당"), qk("SS")});
    lines_->setGeometry(4, 17, 306, 134);
    // The widths add up to 296 pixels in a table 306 wide; much wider columns would bring up a
    // horizontal scroll bar.
    const int widths[] = {88, 46, 46, 30, 62, 24};
    for (int c = 0; c < 6; ++c) lines_->setColumnWidth(c, widths[c]);
    lines_->setToolTip(q(lines_tooltip()));
    lines_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The last column is changed by double click only, so it gets a delegate that refuses typing.
    lines_->setItemDelegateForColumn(5, new ReadOnlyDelegate(lines_));
    auto* line_cell = new DishDelegate(lines_, [this] { maker_.id3 = 2; });
    // The five typed columns share one delegate, so state 2 and its reset at the end of editing
    // need to be wired only once.
    for (int c = 0; c < 5; ++c) lines_->setItemDelegateForColumn(c, line_cell);
    connect(line_cell, &QAbstractItemDelegate::closeEditor, this, [this] {
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            // State 2 stays while a picked foodstuff is still awaited. Dropping to 0 here would
            // let Enter act as it does on a resting cell and would make the line look finished.
            if (self && self->maker_.id3 == 2 && !self->maker_.detail().pick_pending())
                self->maker_.id3 = 0;
        });
    });
    lines_->installEventFilter(this);
    connect(lines_, &QTableWidget::currentCellChanged, this, [this](int row, int, int old, int) {
        if (filling_ || row < 0 || row == old) return;
        const auto& all = maker_.detail().lines();
        // The grid and the maker's lines can differ for a moment, so the row is checked before it
        // is used as an index.
        if (row >= static_cast<int>(all.size())) return;
        try {
            // The detail works with record numbers, not grid rows; lines() translates one into the
            // other.
            maker_.detail().stand_on(all[static_cast<std::size_t>(row)]);
        } catch (const std::exception& e) {
            show_error(e);
        }
        follow_line();
    });
    connect(lines_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || closed_) return;
        const int row = item->row(), column = item->column();
        const QString text = item->text();
        // line_edited() rebuilds the rows, so it has to wait until this signal has returned. Its
        // arguments are copies because the item will not outlive the rebuild.
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this), row, column, text] {
            if (self && !self->closed_) self->line_edited(row, column, text);
        });
    });
    connect(lines_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        const auto& all = maker_.detail().lines();
        if (row < 0 || row >= static_cast<int>(all.size())) return;
        const std::uint32_t line = all[static_cast<std::size_t>(row)];
        try {
            // The column decides: the last one switches the line's class, the first four open the
            // foodstuff picker, and the quantity column does nothing on a double click.
            if (column == 5) {
                maker_.detail().toggle_class(line);
                refresh_lines();
            } else if (column < 4) {
                maker_.detail().stand_on(line);
                // stand_on() has to come first, because current_key() is read from the line stood
                // on. At most the first 20 characters of the key go along as search text.
                maker_.open_picker(line, maker_.detail().current_key().substr(0, 20));
            }
        } catch (const std::exception& e) {
            show_error(e);
        }
    });

    // The order is tied to press_line(), which switches on the index: 0 delete, 1 recall, 2 move,
    // 3 insert after, 4 insert before. Reordering the captions alone would put them on the wrong
    // commands.
    const char* commands[] = {"삭제", "복구", "옮김", "추가", "삽입"};
    for (int i = 0; i < 5; ++i) {
        line_buttons_[i] = make_button(expanded_part_, commands[i], {}, 4 + i * 38, 154, 38, 22);
        connect(line_buttons_[i], &QPushButton::clicked, this, [this, i] { press_line(i); });
    }
    deleted_ = new QLabel(qk("삭제됨"), expanded_part_);
    deleted_->setGeometry(198, 156, 60, 18);
    deleted_->setStyleSheet("color: rgb(255, 0, 0);");
    deleted_->hide();

    // Entry i names the value that refresh_panel() writes into label i, so both must keep the same
    // order, and at least nine entries must be there.
    const auto entries = basedata::panel_entries();
    for (int i = 0; i < 9; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i)];
        QString name = q(e.name);
        if (!e.unit.empty()) name += "(" + q(e.unit) + ")";
        panel_names_[i] = new QLabel(name, expanded_part_);
        panel_names_[i]->setGeometry(313, 17 + i * 17, 94, 16);
        panel_names_[i]->setToolTip(name);
        panel_values_[i] = new QLabel(expanded_part_);
        panel_values_[i]->setGeometry(407, 17 + i * 17, 58, 16);
        panel_values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel_values_[i]->setFrameShape(QFrame::Panel);
        panel_values_[i]->setFrameShadow(QFrame::Sunken);
    }

    // Right of the reduced view: the whole foodstuff master with its search
    // box, and the register buttons.
    right_part_ = new QWidget(this);
    right_part_->setGeometry(reduced_width, 0, expanded_width - reduced_width, expanded_height);
    // apply_view() looks for this property and shows or hides each widget that carries it; a
    // widget added later can join the expanded view in the same way.
    right_part_->setProperty("expanded", true);
    auto* heading2 = new QLabel(qk("기초자료 내용"), right_part_);
    heading2->setGeometry(2, 2, 200, 16);
    food_box_ = new QLineEdit(right_part_);
    food_box_->setGeometry(2, 20, 170, 22);
    food_dots_ = make_button(right_part_, "...", {}, 174, 20, 30, 22);
    food_contains_ = make_button(right_part_, "@", {}, 206, 20, 30, 22);
    reg3_ = make_button(right_part_, "등록", qk("기초자료에 새로운 재료를 등록합니다."), 238, 20,
                        54, 22);
    reg3_->setEnabled(core::screen_registered(core::screen::lbase21));
    connect(food_dots_, &QPushButton::clicked, this, &menu11::press_food_dots);
    connect(food_contains_, &QPushButton::clicked, this, &menu11::press_food_contains);
    connect(reg3_, &QPushButton::clicked, this, &menu11::press_food_register);
    // textEdited is emitted for typing only. The setText() calls that fill the box from the
    // current line therefore do not come back as a new search text.
    connect(food_box_, &QLineEdit::textEdited, this, [this](const QString& text) {
        maker_.detail().set_search_box(platform::from_qstring(text));
    });
    connect(food_box_, &QLineEdit::returnPressed, this, [this] {
        press_food_dots();
        // The search leaves the focus on the foodstuff list; Enter in the box takes it back so
        // that typing can go on.
        food_box_->setFocus(Qt::OtherFocusReason);
    });

    reg2_ = make_button(right_part_, "등록", qk("기초자료에 새로운 레시피를 등록합니다"), 2, 334,
                        54, 23);
    connect(reg2_, &QPushButton::clicked, this, &menu11::press_recipe_register);
    new_mark_ = new QLabel(QStringLiteral("New"), right_part_);
    new_mark_->setGeometry(60, 336, 34, 20);
    hand_mark_ = new QLabel(qk("☜"), right_part_);
    hand_mark_->setGeometry(94, 336, 24, 20);
    close2_ = make_button(right_part_, "종료", {}, 237, 334, 56, 23);
    connect(close2_, &QPushButton::clicked, this, &menu11::press_close);
}

// The foodstuff list joins the right part once the expanded view has opened
// the foodstuff master.
void menu11::attach_food_list() {
    // Called at every detail refresh, but it acts once only, when the foodstuff master is ready
    // and no list has been built yet.
    if (foods_ || !maker_.detail().ready()) return;
    basedata::FoodList& list = maker_.detail().foods();
    Table& t5 = list.table();
    const FoodHeaders& h = maker_.detail().headers();
    std::vector<basedata::GridColumn> columns = {
        {t5.field_index("foodstuffs"), K("재료명")}, {t5.field_index("std1"), K("규격1")},
        {t5.field_index("std2"), K("규격2")},        {t5.field_index("unit"), K("단위")},
        {t5.field_index("calorie"), h.energy},       {t5.field_index("loss"), h.loss}};
    food_model_ = new core::PageModel(list, std::move(columns), right_part_);
    basedata::ui::bind_cell_rules(*food_model_, false, false);
    food_model_->set_mark_column(false);
    food_bar_ = new QScrollBar(Qt::Vertical, right_part_);
    food_bar_->setGeometry(279, 44, 16, 286);
    foods_ = new core::PageGrid(list, food_model_, food_bar_, right_part_);
    foods_->setGeometry(1, 44, 278, 286);
    foods_->verticalHeader()->hide();
    // Six columns in the width of the right part: a smaller header font lets
    // every header show whole.
    QFont small = foods_->horizontalHeader()->font();
    // The header font shrinks by 1.5 points but not below 6: 9 becomes 7.5 and 7 becomes 6. A font
    // sized in pixels reports -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    foods_->horizontalHeader()->setFont(small);
    foods_->setToolTip(qk("기초자료에 등록된  재료의 전체 내역을 보여줍니다."));
    // Together 276 pixels, which just fits the list's width of 278.
    const int food_widths[] = {58, 32, 32, 26, 74, 54};
    for (int c = 0; c < 6; ++c) foods_->setColumnWidth(c, food_widths[c]);
    for (int c = 4; c < 6; ++c) foods_->setItemDelegateForColumn(c, new ReadOnlyDelegate(foods_));
    foods_->on_row_changed = [this](std::uint32_t recno) {
        // Row changes made by show_food_list() are ignored; only a move by the user may change the
        // search text and the box.
        if (moving_foods_ || closed_) return;
        maker_.detail().list_moved(recno);
        food_box_->setText(q(maker_.detail().search_box()));
    };
    foods_->on_double_click = [this](int column) {
        // Only the first four columns take the foodstuff into the recipe. The other two decline
        // with false and leave the detail as it is.
        if (column > 3 || closed_) return false;
        try {
            maker_.detail().take_food(foods_->current());
        } catch (const std::exception& e) {
            show_error(e);
        }
        refresh_detail();
        lines_->setFocus(Qt::OtherFocusReason);
        return true;
    };

    // Children added to a window that is already visible stay hidden until they are shown
    // explicitly, and this function can run long after the form has opened.
    foods_->show();
    food_bar_->show();
}

void menu11::refresh_detail() {
    if (!lines_) return;
    const bool expanded = maker_.view() == PlanView::expanded;
    if (!expanded) return;  // nothing of the expanded view runs in the reduced one
    // The list has to be attached before follow_line() runs, since that positions it on the
    // current line's foodstuff.
    attach_food_list();
    lines_->setToolTip(
        q(maker_.detail().on_dish() ? lines_tooltip(maker_.detail().dish()) : lines_tooltip()));
    refresh_lines();
    refresh_panel();
    follow_line();
}

void menu11::refresh_lines() {
    PlanDishes& d = maker_.detail();
    // Setting items and the current cell emits the same signals as the user's work; without the
    // flag each refill would be taken for edits and moves.
    filling_ = true;
    const auto& all = d.lines();
    lines_->setRowCount(static_cast<int>(all.size()));
    int current = -1;
    try {
        Table& t = d.recipe().lines;
        for (int r = 0; r < static_cast<int>(all.size()); ++r) {
            t.go(all[static_cast<std::size_t>(r)]);
            // The current line is found by record number, because its row can change when lines
            // are inserted or removed. If none matches, the table's own current cell is left
            // alone.
            if (all[static_cast<std::size_t>(r)] == d.current_line()) current = r;
            const char* fields[] = {"foodstuffs", "std1", "std2", "unit", "umass", "ssort"};
            for (int c = 0; c < 6; ++c) {
                auto* item = new QTableWidgetItem(q(xbase::trim(t.str(fields[c]))));
                if (c == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                lines_->setItem(r, c, item);
            }
        }
    } catch (const std::exception& e) {
        // The flag is cleared before the early return, or the slots would ignore every later edit.
        filling_ = false;
        show_error(e);
        return;
    }
    // The column is kept so that the cursor does not jump sideways; a table without a current cell
    // reports -1, which becomes column 0.
    if (current >= 0) lines_->setCurrentCell(current, std::max(0, lines_->currentColumn()));
    filling_ = false;
}

void menu11::refresh_panel() {
    const auto& p = maker_.detail().panel();
    for (int i = 0; i < 9; ++i)
        panel_values_[i]->setText(q(basedata::panel_number(p[static_cast<std::size_t>(i)])));
}

void menu11::follow_line() {
    PlanDishes& d = maker_.detail();
    // If the state of the line cannot be read, it counts as not deleted and the red mark stays
    // hidden.
    bool deleted = false;
    try {
        deleted = d.current_deleted();
    } catch (const std::exception&) {
    }
    deleted_->setVisible(deleted);
    show_food_list();
    food_box_->setText(q(d.search_box()));
}

void menu11::show_food_list() {
    if (!foods_) return;
    moving_foods_ = true;
    // The record is noted before refresh(), which may move the list, and is then sought again.
    // Record 0 or a table at its end means there is nothing to return to.
    const std::uint32_t at = maker_.detail().foods().table().recno();
    foods_->refresh();
    if (at && !maker_.detail().foods().table().eof()) foods_->go_to(at);
    moving_foods_ = false;
}

void menu11::line_edited(int row, int column, const QString& text) {
    PlanDishes& d = maker_.detail();
    const auto& all = d.lines();
    // The edit arrives through a timer, so the lines may have changed since the typing; a row that
    // no longer exists is dropped.
    if (row < 0 || row >= static_cast<int>(all.size())) return;
    const std::uint32_t line = all[static_cast<std::size_t>(row)];
    try {
        d.stand_on(line);
        if (column < 4) {
            // The typed text searches the picker; the line keeps its key
            // until a foodstuff comes back.
            const std::string search =
                column == 0 ? platform::from_qstring(text) : d.current_key().substr(0, 20);
            // Puts the line's stored text back in the cell before the picker opens, so a cancelled
            // pick leaves nothing typed behind.
            refresh_lines();
            maker_.open_picker(line, search);
        } else if (column == 4) {
            QString t = text.trimmed();
            // Thousands separators are dropped before the conversion, so 1,250.5 is read as
            // 1250.5; text that is no number gives 0.
            t.remove(',');
            d.set_quantity(line, t.toDouble());
            // A quantity needs no picker, so the line is finished here and the state returns to
            // rest.
            if (maker_.id3 == 2) maker_.id3 = 0;
            refresh_lines();
            refresh_panel();
        }
    } catch (const std::exception& e) {
        show_error(e);
    }
}

// Captions repeat, 등록 for instance on three buttons, so nth picks among the matches, counted from
// 0. It goes down only on a match, and null comes back when there are too few.
QPushButton* menu11::button(const QString& caption, int nth) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption && nth-- == 0) return b;
    return nullptr;
}

void menu11::apply_view() {
    const bool expanded = maker_.view() == PlanView::expanded;
    setFixedSize(expanded ? expanded_width : reduced_width,
                 expanded ? expanded_height : reduced_height);
    expanded_part_->setVisible(expanded);
    // Widgets opt in through their property, so the right part needs no mention by name. Its
    // children follow it, as hiding a parent hides them too.
    for (auto* w : findChildren<QWidget*>())
        if (w->property("expanded").toBool()) w->setVisible(expanded);
    dishes_->setEditTriggers(expanded ? QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    // The caption names the view the button leads to, not the one being shown.
    toggle_->setText(qk(expanded ? "축소" : "확장"));
    toggle_->setToolTip(
        qk(expanded ? "이 창을 축소모드로 보여줍니다." : "이 창을 확장모드로 보여줍니다."));
    if (!expanded) {
        blink_->stop();
        new_mark_->hide();
        hand_mark_->hide();
    } else {
        // The marks follow the timer, so callers have to start or stop it before they come here.
        new_mark_->setVisible(blink_->isActive());
        hand_mark_->setVisible(blink_->isActive());
    }
}

void menu11::blink_for_dish() {
    if (maker_.view() != PlanView::expanded) return;
    // Blinks only for a dish that exists in the list but has no name yet. An index at or past the
    // end means that no dish is current, and then the marks stay off.
    if (xbase::trim(maker_.current_dish_name()).empty() &&
        maker_.current_dish() < static_cast<int>(maker_.dishes().size()))
        blink_->start();
    else
        blink_->stop();
    new_mark_->setVisible(blink_->isActive());
    hand_mark_->setVisible(blink_->isActive());
}

void menu11::refresh() {
    refresh_grid();
    refresh_dishes();
    refresh_tooltips();
    refresh_detail();
}

void menu11::refresh_grid() {
    // Covers the current cell as well as the items: both emit signals whose slots would write back
    // into the plan or move its current line.
    filling_ = true;
    const auto lines = maker_.lines();
    grid_->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const PlanLine& l = lines[static_cast<std::size_t>(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(q(xbase::rtrim(l.menu))));
        auto* man = new QTableWidgetItem(servings_text(l.man));
        man->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(r, 1, man);
    }
    grid_->setCurrentCell(maker_.current_line(), std::max(0, grid_->currentColumn()));
    filling_ = false;
}

void menu11::refresh_dishes() {
    filling_ = true;
    const auto& list = maker_.dishes();
    dishes_->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r)
        dishes_->setItem(r, 0, new QTableWidgetItem(q(xbase::rtrim(list[r].name))));
    if (maker_.current_dish() < static_cast<int>(list.size()))
        dishes_->setCurrentCell(maker_.current_dish(), 0);
    else
        dishes_->setCurrentCell(-1, -1);
    filling_ = false;
}

void menu11::refresh_tooltips() {
    // The texts come from the maker, so they are fetched again after each change of the current
    // line.
    const PlanTooltips t = maker_.tooltips();
    dots_->setToolTip(q(t.dots));
    contains_->setToolTip(q(t.contains));
    remove_->setToolTip(q(t.remove));
}

void menu11::show_error(const std::exception& e) {
    platform::message_box(e.what(), "morva95", platform::Buttons::ok, platform::Icon::stop);
}

// ---------------------------------------------------------------- commands

void menu11::press_dots() {
    maker_.search_alpha();
    refresh_dishes();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_contains() {
    // When the maker reports false, the list and the focus stay as they were.
    if (!maker_.search_contains()) return;
    refresh_dishes();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_take() {
    maker_.take();
    // Taking a dish changes the plan itself, so everything is redrawn, and the focus returns to
    // the plan for the next line.
    refresh();
    grid_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_keyword(int group) {
    maker_.keyword(group);
    refresh_dishes();
}

void menu11::press_remove() {
    maker_.remove_line();
    refresh();
    grid_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_restore() {
    if (maker_.restore_line()) refresh();
}

void menu11::press_insert() {
    maker_.insert_line();
    refresh();
}

void menu11::press_add() {
    maker_.add_line();
    refresh();
}

void menu11::press_headcount() { maker_.headcount(); }

void menu11::press_dish_register() {
    try {
        maker_.open_dish_editor();
    } catch (const std::exception& e) {
        show_error(e);
    }
    refresh_dishes();
}

void menu11::press_recipe_register() {
    try {
        maker_.register_recipe();
    } catch (const std::exception& e) {
        show_error(e);
    }
    // These run after an error too, so the window shows what the maker holds rather than what was
    // attempted.
    refresh_dishes();
    refresh_detail();
    blink_for_dish();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_food_register() {
    try {
        maker_.detail().open_foodstuff_editor(maker_.plan().id2);
    } catch (const std::exception& e) {
        show_error(e);
    }
}

void menu11::press_line(int i) {
    // The commands belong to the expanded view and act only there.
    if (maker_.view() != PlanView::expanded || closed_) return;
    PlanDishes& d = maker_.detail();
    try {
        switch (i) {
            case 0:
                d.delete_line();
                break;
            case 1:
                d.recall_line();
                break;
            case 2:
                d.press_move();
                break;
            case 3:
                d.insert(basedata::InsertAt::after);
                break;
            case 4:
                d.insert(basedata::InsertAt::before);
                break;
            default:
                return;
        }
    } catch (const std::exception& e) {
        show_error(e);
    }
    // The move button doubles as the paste button: while a move is pending it reads 붙임, otherwise
    // 옮김. It is set after each command, not just after a move.
    line_buttons_[2]->setText(qk(d.move_pending() ? "붙임" : "옮김"));
    refresh_lines();
    // Deleting and recalling redraw the nutrients at once. For an inserted line they are redrawn
    // when its quantity is typed, in line_edited().
    if (i <= 1) refresh_panel();
    follow_line();
    if (i == 2)
        dishes_->setFocus(Qt::OtherFocusReason);
    else if (i <= 1)
        lines_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_food_dots() {
    if (maker_.view() != PlanView::expanded || !foods_) return;
    // The box is handed over first because the search uses the detail's own copy of the text.
    // Afterwards the box is set from that copy, which the search may have changed.
    maker_.detail().set_search_box(platform::from_qstring(food_box_->text()));
    try {
        maker_.detail().search_dots();
    } catch (const std::exception& e) {
        show_error(e);
    }
    food_box_->setText(q(maker_.detail().search_box()));
    show_food_list();
    foods_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_food_contains() {
    if (maker_.view() != PlanView::expanded || !foods_) return;
    maker_.detail().set_search_box(platform::from_qstring(food_box_->text()));
    try {
        maker_.detail().search_contains();
    } catch (const std::exception& e) {
        show_error(e);
    }
    food_box_->setText(q(maker_.detail().search_box()));
    show_food_list();
    foods_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_toggle() {
    try {
        maker_.toggle_view();
    } catch (const std::exception& e) {
        show_error(e);
    }
    // Decided before apply_view(), which shows the marks only if the timer already runs. On the
    // way back to the reduced view apply_view() stops the timer itself.
    if (maker_.view() == PlanView::expanded) blink_for_dish();
    apply_view();
    // refresh_detail() does nothing in the reduced view, so the expanded parts may be out of date
    // and are filled only now.
    refresh_detail();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::start() {
    // Kept apart from the constructor so that the head-count screen opens when this window is
    // already on the screen.
    if (maker_.id3 == 1) maker_.headcount();
}

void menu11::focus_arrived() {
    // What a return of the focus means is decided from the top, and the first match ends it:
    // closing, head-count screen still open, a picked foodstuff to take in, a resting form that
    // reloads its base data, and last the head-count states.
    if (closed_ || closing_) return;
    // While the head-count screen is still open, an arrival of the focus
    // (its own opening may hand it back for a moment) is not its return.
    if ((maker_.id3 == 1 || maker_.id3 == 4) && core::is_screen_open("lb51")) return;
    if (maker_.detail().pick_pending()) {
        // While the picker is still open, tdir(5) holds the search text, not
        // its answer.
        if (core::is_screen_open(basedata::lbase21_code)) return;
        // The picker has gone: its answer goes into the line it was asked for.
        try {
            maker_.take_pick();
        } catch (const std::exception& e) {
            show_error(e);
        }
        refresh_detail();
        return;
    }
    if (maker_.id3 == 0) {
        // The dish or foodstuff editor may have changed the base tables.
        try {
            maker_.reload_base();
        } catch (const std::exception& e) {
            show_error(e);
        }
        refresh_dishes();
        refresh_detail();
        if (foods_) foods_->refresh();
        return;
    }
    FocusAction a = maker_.focus_arrived();
    // The state 1 stands for the plan maker's own first arrival; when the
    // head-count screen has already gone, that arrival is its return too.
    if (a == FocusAction::none && maker_.id3 == 4) a = maker_.focus_arrived();
    // A recount changes only the servings, so the plan grid alone is redrawn.
    if (a == FocusAction::recounted) {
        refresh_grid();
    } else if (a == FocusAction::close_with_message) {
        refresh_grid();
        platform::message_box(xbase::from_cp949(PlanMaker::no_persons_message()), "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
        close();
    }
}

// ---------------------------------------------------------------- closing

void menu11::press_close() {
    if (closing_ || closed_) return;
    // Set before anything else because processEvents() below can deliver a second click on a close
    // button, which the test above then turns away.
    closing_ = true;
    try {
        // A cell being typed in still reaches the plan.
        if (QWidget* f = QApplication::focusWidget(); f && grid_->isAncestorOf(f)) {
            grid_->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
        }
        maker_.close_button();
    } catch (const std::exception& e) {
        show_error(e);
        // An error after the plan has been saved does not hold the window open; it is shown and
        // closing goes on.
        if (!maker_.saved()) {
            // The plan is still in the window: nothing is lost by staying open.
            closing_ = false;
            return;
        }
    }
    try {
        // The position is read while the window still stands where the user left it.
        datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    finish();
}

void menu11::finish() { close(); }

void menu11::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        // Every way out saves the plan once; the close buttons have saved already.
        closing_ = true;
        try {
            maker_.close_other();
        } catch (const std::exception& ex) {
            show_error(ex);
        }
        // From here on the deferred callbacks that test closed_ do nothing, and a second close
        // event is only accepted, without another save.
        closed_ = true;
        blink_->stop();
        leave_registry();
    }
    // Accepted even when the save reported an error, so the window does close and, by its
    // attribute, is then deleted.
    e->accept();
}

// Esc ends in reject(), which by default only hides a dialog. Sending it to close() makes it pass
// through closeEvent() and its save.
void menu11::reject() { close(); }

bool menu11::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Put off until the activation has been dealt with, because focus_arrived() may show a
        // message or close this very form.
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            if (self) self->focus_arrived();
        });
    }
    return QDialog::event(e);
}

bool menu11::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lines_ && !closed_) {
        // The picker's answer can arrive here or in focus_arrived(), whichever comes first. Both
        // test pick_pending() and that the picker has closed before they take it.
        if (e->type() == QEvent::FocusIn && maker_.detail().pick_pending() &&
            !core::is_screen_open(basedata::lbase21_code)) {
            // The ingredient grid has the focus again after the picker.
            try {
                maker_.take_pick();
            } catch (const std::exception& ex) {
                show_error(ex);
            }
            // The redraw waits until the grid has handled its FocusIn, which is still passed on
            // below.
            QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
                if (self && !self->closed_) self->refresh_detail();
            });
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down &&
            lines_->currentRow() == lines_->rowCount() - 1 && maker_.detail().on_dish()) {
            const int column = std::max(0, lines_->currentColumn());
            try {
                maker_.detail().down_on_last();
            } catch (const std::exception& ex) {
                show_error(ex);
            }
            refresh_lines();
            lines_->setCurrentCell(lines_->rowCount() - 1, column);
            follow_line();
            // The key is used up here; passed on, it would also move the grid's cursor.
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && !closed_) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Return and the keypad's Enter are commands only in the resting state. In any other state
        // the key belongs to a cell being typed in or to a screen being waited for.
        if (enter && maker_.id3 == 0) {
            if (watched == grid_ && grid_->currentColumn() == 0) {
                press_dots();
                return true;
            }
            if (watched == dishes_) {
                press_take();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

menu11* open_menu11(const std::string& caption, const std::string& menu_code) {
    // Without a main window the form opens with no parent, as a window of its own.
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new menu11(caption, menu_code, parent);
    form->show();
    form->raise();
    form->activateWindow();
    form->start();
    // The form deletes itself on closing, so the caller may use this pointer only while it is
    // open.
    return form;
}

}  // namespace planning::ui
