#include "planning/ui/menu11.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "core/lbase.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace planning::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* form_name = "menu11";

// Every open plan maker, for the registry's closing of open screens.
std::vector<QPointer<menu11>>& open_forms() {
    static std::vector<QPointer<menu11>> forms;
    return forms;
}

void close_all_open() {
    auto forms = open_forms();
    for (auto& f : forms)
        if (f && !f->closed()) f->close();
}

// Servings with thousands separators, as the "999,999" mask shows them.
QString servings_text(double man) {
    QString digits = QString::number(static_cast<long long>(man));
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
        t.remove(',');
        static_cast<QSpinBox*>(editor)->setValue(t.toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* s = static_cast<QSpinBox*>(editor);
        s->interpretText();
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
        on_edit_();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void()> on_edit_;
};

QTableWidget* make_table(QWidget* parent, const QStringList& headings) {
    auto* t = new QTableWidget(parent);
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(18);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setFixedHeight(20);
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
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // No maximise and no minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setProperty("help_topic", 2110);
    maker_.open(caption, menu_code);
    setWindowTitle(q(maker_.caption()));
    build();
    if (maker_.view() == PlanView::expanded) blink_->start();
    apply_view();
    if (auto p = datastore::window_position(form_name)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    refresh();
    open_forms().push_back(this);
    core::register_open_screen("me11", close_all_open);
    dishes_->setFocus(Qt::OtherFocusReason);
}

menu11::~menu11() { leave_registry(); }

void menu11::leave_registry() {
    auto& forms = open_forms();
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [this](const QPointer<menu11>& f) { return !f || f == this; }),
                forms.end());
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
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            if (self && self->maker_.id3 == 2) self->maker_.id3 = 0;
        });
    });
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->installEventFilter(this);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int old, int) {
        if (filling_ || row < 0 || row == old) return;
        maker_.set_current_line(row);
        refresh_tooltips();
    });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        try {
            if (item->column() == 0) {
                maker_.leave_dish_cell(item->row(), platform::from_qstring(item->text()));
            } else {
                QString t = item->text();
                t.remove(',');
                maker_.set_servings(item->row(), t.toDouble());
            }
        } catch (const std::exception& e) {
            show_error(e);
        }
        // The search run by leaving the dish cell hands the focus to the list.
        const bool searched = item->column() == 0;
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this), searched] {
            if (!self || self->closed_) return;
            self->refresh();
            if (searched) self->dishes_->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        maker_.set_current_line(row);
        if (column == 1)
            press_headcount();
        else
            press_dots();
    });

    dots_ = make_button(this, "...", {}, 197, 4, 38, 22);
    contains_ = make_button(this, "@", {}, 197, 28, 38, 22);
    take_ = make_button(this, "<<", qk("기초자료 식단 ->작성된 식단"), 197, 52, 38, 22);
    auto* reg1 =
        make_button(this, "등록", qk("기초자료에 새로운 식단을 등록합니다."), 197, 80, 38, 22);
    toggle_ = make_button(this, "확장", {}, 197, 104, 38, 22);
    close1_ = make_button(this, "종료", {}, 197, 154, 38, 23);
    // The dish editor is not in this run yet: its buttons stay disabled.
    reg1->setEnabled(false);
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
        if (!c.tooltip) remove_ = b;
        connect(b, &QPushButton::clicked, this, c.run);
        x += 38;
    }

    dishes_ = make_table(this, {qk("식단명(기초자료)")});
    dishes_->setGeometry(238, 4, 227, 126);
    dishes_->horizontalHeader()->setStretchLastSection(true);
    dishes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dishes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dishes_->setToolTip(qk("기초자료에 등록되어있는 자료를 보여줍니다."));
    dishes_->installEventFilter(this);
    connect(dishes_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (filling_ || row < 0) return;
        maker_.set_current_dish(row);
        blink_for_dish();
    });
    connect(dishes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        maker_.set_current_dish(row);
        press_take();
    });

    for (int k = 0; k < 8; ++k) {
        const KeywordGroup& group = keyword_groups()[static_cast<std::size_t>(k)];
        keywords_[k] = make_button(this, group.caption, qk(group.tooltip), 238 + (k % 4) * 57,
                                   132 + (k / 4) * 23, 56, 22);
        connect(keywords_[k], &QPushButton::clicked, this, [this, k] { press_keyword(k); });
    }

    // The expanded view's part: the dish's ingredient lines and nutrients and
    // the foodstuff list, where dishes are edited in place; shown, and
    // disabled until that editing is built.
    expanded_part_ = new QWidget(this);
    expanded_part_->setGeometry(0, 181, expanded_width, expanded_height - 181);
    auto* lines = make_table(expanded_part_, {qk("식품명"), qk("규격1"), qk("규격2"), qk("단위"),
                                              qk("1인량"), qk("구분")});
    lines->setGeometry(4, 2, 461, 150);
    lines->setColumnWidth(0, 140);
    for (int c = 1; c < 6; ++c) lines->setColumnWidth(c, 60);
    lines->setEnabled(false);
    auto* nutrients = new QLabel(qk("1인 영양량"), expanded_part_);
    nutrients->setGeometry(4, 156, 461, 20);
    nutrients->setEnabled(false);
    auto* foods = make_table(this, {qk("식품명(기초자료)")});
    foods->setParent(this);
    foods->setObjectName("foods");
    foods->setGeometry(470, 4, 292, 300);
    foods->horizontalHeader()->setStretchLastSection(true);
    foods->setEnabled(false);
    auto* reg2 =
        make_button(this, "등록", qk("기초자료에 새로운 레시피를 등록합니다"), 470, 308, 56, 23);
    reg2->setEnabled(false);
    reg2->setObjectName("expanded");
    foods->setProperty("expanded", true);
    reg2->setProperty("expanded", true);
    new_mark_ = new QLabel(QStringLiteral("New"), this);
    new_mark_->setGeometry(530, 310, 36, 20);
    hand_mark_ = new QLabel(qk("☜"), this);
    hand_mark_->setGeometry(566, 310, 24, 20);
    close2_ = make_button(this, "종료", {}, 706, 334, 56, 23);
    close2_->setProperty("expanded", true);
    connect(close2_, &QPushButton::clicked, this, &menu11::press_close);

    blink_ = new QTimer(this);
    blink_->setInterval(200);
    connect(blink_, &QTimer::timeout, this, [this] {
        marks_.tick();
        const char* blue = "color: rgb(0, 0, 255);";
        const char* yellow = "color: rgb(255, 255, 0);";
        new_mark_->setStyleSheet(marks_.new_blue ? blue : yellow);
        hand_mark_->setStyleSheet(marks_.new_blue ? yellow : blue);
    });
}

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
    for (auto* w : findChildren<QWidget*>())
        if (w->property("expanded").toBool()) w->setVisible(expanded);
    toggle_->setText(qk(expanded ? "축소" : "확장"));
    toggle_->setToolTip(
        qk(expanded ? "이 창을 축소모드로 보여줍니다." : "이 창을 확장모드로 보여줍니다."));
    if (!expanded) {
        blink_->stop();
        new_mark_->hide();
        hand_mark_->hide();
    } else {
        new_mark_->setVisible(blink_->isActive());
        hand_mark_->setVisible(blink_->isActive());
    }
}

void menu11::blink_for_dish() {
    if (maker_.view() != PlanView::expanded) return;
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
}

void menu11::refresh_grid() {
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
    if (!maker_.search_contains()) return;
    refresh_dishes();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::press_take() {
    maker_.take();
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

void menu11::press_toggle() {
    maker_.toggle_view();
    if (maker_.view() == PlanView::expanded) blink_for_dish();
    apply_view();
    dishes_->setFocus(Qt::OtherFocusReason);
}

void menu11::start() {
    if (maker_.id3 == 1) maker_.headcount();
}

void menu11::focus_arrived() {
    if (closed_ || closing_) return;
    // While the head-count screen is still open, an arrival of the focus
    // (its own opening may hand it back for a moment) is not its return.
    if ((maker_.id3 == 1 || maker_.id3 == 4) && core::is_screen_open("lb51")) return;
    FocusAction a = maker_.focus_arrived();
    // The state 1 stands for the plan maker's own first arrival; when the
    // head-count screen has already gone, that arrival is its return too.
    if (a == FocusAction::none && maker_.id3 == 4) a = maker_.focus_arrived();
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
        if (!maker_.saved()) {
            // The plan is still in the window: nothing is lost by staying open.
            closing_ = false;
            return;
        }
    }
    try {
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
        closed_ = true;
        blink_->stop();
        leave_registry();
    }
    e->accept();
}

void menu11::reject() { close(); }

bool menu11::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        QTimer::singleShot(0, this, [self = QPointer<menu11>(this)] {
            if (self) self->focus_arrived();
        });
    }
    return QDialog::event(e);
}

bool menu11::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && !closed_) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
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
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new menu11(caption, menu_code, parent);
    form->show();
    form->raise();
    form->activateWindow();
    form->start();
    return form;
}

}  // namespace planning::ui
