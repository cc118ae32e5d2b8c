#include "launcher/ui/menulist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "core/lbase.h"
#include "core/screens.h"
#include "core/windows.h"
#include "launcher/ui/tabrow.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace launcher::ui {

namespace {

constexpr int form_width = 900;
constexpr int row_height = 18;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// gcolor holds red + green * 256 + blue * 65536.
QColor colour_of(double gcolor) {
    const auto v = static_cast<std::uint32_t>(gcolor);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace

// ---- the grid's model

WeekGridModel::WeekGridModel(Launcher& launcher, QObject* parent)
    : QAbstractTableModel(parent), launcher_(launcher) {}

int WeekGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int WeekGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QVariant WeekGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || !launcher_.loaded()) return {};
    xbase::Table& t = launcher_.grid();
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ToolTipRole) return {};
    t.go(static_cast<std::uint32_t>(index.row() + 1));
    if (role == Qt::BackgroundRole) {
        const double c = t.num("gcolor");
        return QColor(c == 0 ? QColor(Qt::white) : colour_of(c));
    }
    const std::string dish(
        xbase::rtrim(t.str(day_fields[static_cast<std::size_t>(index.column())])));
    if (role == Qt::ToolTipRole && dish.empty()) return {};
    return q(dish);
}

QVariant WeekGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section > 6) return {};
    if (role == Qt::DisplayRole) return q(launcher_.header(section + 1));
    if (role == Qt::FontRole && launcher_.marked_day == section + 1) {
        QFont f;
        f.setBold(true);
        f.setUnderline(true);
        return f;
    }
    return {};
}

Qt::ItemFlags WeekGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void WeekGridModel::reload() {
    beginResetModel();
    rows_ = launcher_.loaded() ? static_cast<int>(launcher_.grid().record_count()) : 0;
    endResetModel();
}

// ---- the form

menulist::menulist(std::string_view menu_code, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("menulist");
    launcher_.load();
    build();
    launcher_.start(menu_code);

    const int c = launcher_.cascade();
    QPoint origin(0, 0);
    if (auto& w = core::windows(); w.main_window)
        if (QMainWindow* mw = w.main_window()) origin = mw->geometry().topLeft();
    setFixedSize(form_width, launcher_.height());
    move(origin + QPoint(c, c));
    apply();
}

menulist::~menulist() {
    if (!closed_) launcher_.close();
}

void menulist::build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(6);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    tabs_ = new TabRow(this);
    tabs_->setObjectName("Pageframe1");
    left->addWidget(tabs_);

    auto* top = new QHBoxLayout;
    label_ = new core::llabel(this);
    label_->setObjectName("Label1");
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    top->addWidget(label_);
    top->addStretch(1);
    common_label_ = new core::llabel(this);
    common_label_->setObjectName("Label7");
    common_label_->setFrameShape(QFrame::Box);
    common_label_->hide();
    top->addWidget(common_label_);
    left->addLayout(top);

    grid_ = new core::lgrid(this);
    grid_->setObjectName("Grid1");
    model_ = new WeekGridModel(launcher_, this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(row_height);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setSectionsMovable(false);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setTabKeyNavigation(false);
    left->addWidget(grid_, 1);
    outer->addLayout(left, 1);

    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { select_day(section + 1); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (busy_ || !now.isValid()) return;
                if (before.isValid() && before.column() == now.column()) return;
                if (now.column() + 1 == launcher_.week.selected() && launcher_.marked_day != 0)
                    return;
                select_day(now.column() + 1);
                grid_->setFocus();
            });
    connect(tabs_, &TabRow::tab_clicked, this, [this](int n) { tab_clicked(n); });

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    const char* names[6] = {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new core::lcommandbutton(this);
        b->setObjectName(names[i]);
        b->setMinimumWidth(92);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    // Work buttons first, then the week buttons and help, as the user reads them.
    for (int n : {1, 2, 6}) right->addWidget(button(n));
    right->addSpacing(6);
    for (int n : {3, 4, 5}) right->addWidget(button(n));
    right->addStretch(1);
    outer->addLayout(right);

    connect(button(1), &QPushButton::clicked, this, [this] { work_button(WorkButton::command1); });
    connect(button(2), &QPushButton::clicked, this, [this] { work_button(WorkButton::command2); });
    connect(button(6), &QPushButton::clicked, this, [this] { work_button(WorkButton::command6); });
    connect(button(3), &QPushButton::clicked, this, [this] { step(-1); });
    connect(button(4), &QPushButton::clicked, this, [this] { step(1); });

    button(5)->setText("Help");
    // No help file is shipped with the program yet: the button stays
    // disabled rather than open nothing.
    button(5)->setEnabled(false);
}

QPushButton* menulist::button(int n) const {
    if (n < 1 || n > 6) return nullptr;
    return buttons_[static_cast<std::size_t>(n - 1)];
}

void menulist::apply() {
    Launcher& l = launcher_;
    setWindowTitle(q(l.ctx.caption.empty() ? launcher_title(l.ctx.menua) : l.ctx.caption));
    const std::pair<int, const ButtonLook*> looks[] = {
        {1, &l.command1}, {2, &l.command2}, {6, &l.command6}, {3, &l.command3}, {4, &l.command4}};
    for (const auto& [n, look] : looks) {
        button(n)->setText(q(look->caption));
        button(n)->setToolTip(q(look->tooltip));
        button(n)->setVisible(look->visible);
    }
    for (auto [n, b] : {std::pair{1, WorkButton::command1}, std::pair{2, WorkButton::command2},
                        std::pair{6, WorkButton::command6}}) {
        const std::string code = l.button_screen(b);
        button(n)->setEnabled(!code.empty() && core::screen_registered(code));
    }
    label_->setText(q(l.label()));
    common_label_->setVisible(l.ctx.common_frame);
    common_label_->setText(q(xbase::K("공통경로 :")) + " " + q(l.ctx.common_name));
    tabs_->set_tabs(l.ctx.tabs);
    busy_ = true;
    model_->reload();
    const QModelIndex cell = model_->index(0, l.week.selected() - 1);
    if (cell.isValid()) grid_->setCurrentIndex(cell);
    busy_ = false;
}

void menulist::after_fill(const FillResult& r) {
    apply();
    if (r.outcome == FillOutcome::relogin)
        // Not from inside the handler that is running now.
        QTimer::singleShot(0, this, [this] { close(); });
}

void menulist::fill() {
    if (busy_ || closed_) return;
    busy_ = true;
    const FillResult r = launcher_.refill();
    busy_ = false;
    after_fill(r);
}

void menulist::work_button(WorkButton b) {
    if (closed_) return;
    QPushButton* pressed = button(static_cast<int>(b));
    const bool refill = launcher_.click(b, platform::from_qstring(pressed->text()));
    if (refill) fill();
}

void menulist::tab_clicked(int n) {
    if (closed_ || busy_) return;
    busy_ = true;
    const bool switched = launcher_.click_tab(n);
    busy_ = false;
    if (switched)
        after_fill(launcher_.last_fill);
    else
        apply();
}

void menulist::select_day(int d) {
    launcher_.headclick(d);
    model_->headerDataChanged(Qt::Horizontal, 0, 6);
    const QModelIndex now = grid_->currentIndex();
    if (!now.isValid() || now.column() != d - 1) {
        busy_ = true;
        grid_->setCurrentIndex(model_->index(now.isValid() ? now.row() : 0, d - 1));
        busy_ = false;
    }
}

void menulist::step(int direction) {
    if (busy_ || closed_) return;
    busy_ = true;
    const FillResult r = direction < 0 ? launcher_.week_back() : launcher_.week_forward();
    busy_ = false;
    after_fill(r);
}

void menulist::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    busy_ = true;
    launcher_.refresh();
    busy_ = false;
    after_fill(launcher_.last_fill);
}

bool menulist::event(QEvent* event) {
    // Back from a work screen: show what it changed. The activation that
    // follows the first show finds the grid just filled.
    if (event->type() == QEvent::WindowActivate && shown_once_ && !closed_) {
        if (first_activation_)
            first_activation_ = false;
        else
            fill();
    }
    return QWidget::event(event);
}

void menulist::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        if (launcher_.close())
            // The login follows once this window's close is over: cleanup
            // closes every form, and this one must not be destroyed while its
            // own close runs.
            QTimer::singleShot(0, qApp, [] { Launcher::return_to_login(); });
    }
    QWidget::closeEvent(event);
}

menulist* open_menulist(std::string_view menu_code) {
    QWidget* parent = nullptr;
    if (auto& w = core::windows(); w.main_window) parent = w.main_window();
    auto* form = new menulist(menu_code, parent);
    form->show();
    return form;
}

}  // namespace launcher::ui
