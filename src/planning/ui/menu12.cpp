#include "planning/ui/menu12.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/lbase.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace planning::ui {

namespace {

namespace fs = std::filesystem;

QPointer<menu12> g_open;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }

// An error no handler of the sheet absorbs goes to the error dialog with the
// handler's name and line, as the application object shows every error;
// without the shell's windows (a test of the sheet alone), to a plain box.
void report(const std::exception& e, std::string_view handler, int line) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (core::windows().report_error) {
        core::windows().report_error(number, handler, line, e.what());
        return;
    }
    platform::message_box(std::string(handler) + "," + std::to_string(line) + "\n" +
                              std::to_string(number) + "\n" + e.what(),
                          "morva95", platform::Buttons::ok, platform::Icon::stop);
}

// The main window's toolbar; the screen works without it.
void show_toolbar(bool shown) {
    if (const auto& show = core::windows().show_toolbar) show(shown);
}

// The command bar: caption, tooltip, and whether it is built yet.
struct BarButton {
    const char* caption;
    const char* tooltip;
};
constexpr BarButton bar_buttons[12] = {
    {"내역카드", "재료,경비 사용 내역카드를 인쇄합니다."},
    {"조리카드", "조리카드(작업지시서)를 인쇄합니다."},
    {"급식일지", "급식일지 인쇄창을 엽니다."},
    {"삭제", ""},
    {"복구", "삭제된 재료 내역을 복구합니다."},
    {"삽입", "주창에 비칸을 삽입합니다."},
    {"어제", "어제 날짜로 이동합니다"},
    {"입고출고", "입고출고 조정,인쇄창을 엽니다."},
    {"내일", "내일 날짜로 이동합니다."},
    {"종료", "이 창을 닫습니다."},
    {"최근물가", "주화면의 단가만 최신 자료로 바꿉니다."},
    {"새로작성", "주 화면의 전체자료를 지우고 식단짜기+기초자료를 이용하여 새로작성합니다."},
};
constexpr int close_button = 10;
constexpr int rebuild_button = 12;

QIcon calculator_picture() {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 60);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(220, 225, 235));
    p.drawRoundedRect(QRectF(5, 2, 14, 20), 2, 2);
    p.setBrush(QColor(170, 210, 170));
    p.drawRect(QRectF(7.5, 4.5, 9, 4));
    p.setBrush(ink);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(QRectF(7.5 + c * 3.3, 11 + r * 3.3, 1.6, 1.6));
    return QIcon(pm);
}

QLineEdit* figure_box(QWidget* parent, int width) {
    auto* b = new QLineEdit(parent);
    b->setReadOnly(true);
    b->setAlignment(Qt::AlignRight);
    b->setFixedWidth(width);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

}  // namespace

menu12::menu12(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : QDialog(parent) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    model_ = new WorklistModel(this);
    run_.set_views({model_, nullptr});
    run_.set_hooks({nullptr, [this] { refresh(); }});
    run_.open(caption, menu_code);
    nutrient_model_ = std::make_unique<NutritionModel>(run_.panel_sheet(), run_.panel());
    run_.set_views({model_, nutrient_model_.get()});
    nutrient_model_->refresh();
    build();
    setWindowTitle(q(caption));
    focus_ = new core::FocusReturn(this, [this](const std::string&) { focus_returned(); });
    arm();
    refresh();
}

menu12::~menu12() {
    if (g_open == this) g_open = nullptr;
}

void menu12::build() {
    const bool combined = run_.combined();
    resize(1010, 640);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->setSpacing(4);

    // The cost grid with the dish box and the totals beside it.
    auto* top = new QHBoxLayout;
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setMinimumSectionSize(4);
    const int widths[13] = {18, 110, 62, 38, 58, 72, 6, 18, 110, 62, 38, 58, 72};
    for (int c = 0; c < 13; ++c) grid_->setColumnWidth(c, widths[c]);
    top->addWidget(grid_, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(qk("식단"), this));
    dishes_ = new QListWidget(this);
    dishes_->setFixedWidth(150);
    for (const auto& d : run_.dishes) dishes_->addItem(q(xbase::rtrim(d)));
    side->addWidget(dishes_, 1);
    side->addWidget(new QLabel(qk("급식인원"), this));
    count_ = figure_box(this, 150);
    count_->setToolTip(qk("급식인원을 두번 누르면 인원창을 엽니다."));
    count_->installEventFilter(this);
    side->addWidget(count_);
    side->addWidget(new QLabel(qk("합계"), this));
    total_ = figure_box(this, 150);
    side->addWidget(total_);
    top->addLayout(side);
    all->addLayout(top, 1);

    // The nutrients per person.
    nutrients_ = new QTableView(this);
    nutrients_->setModel(nutrient_model_.get());
    nutrients_->verticalHeader()->setDefaultSectionSize(20);
    nutrients_->horizontalHeader()->setDefaultSectionSize(62);
    nutrients_->setFixedHeight(4 * 20 + nutrients_->horizontalHeader()->sizeHint().height() + 22);
    if (combined) nutrients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    all->addWidget(nutrients_);

    // The stock figures, the order control and the single buttons.
    auto* mid = new QHBoxLayout;
    const char* figures[4] = {"이월", "입고", "출고", "재고"};
    for (int i = 0; i < 4; ++i) {
        mid->addWidget(new QLabel(qk(figures[i]), this));
        stock_[i] = figure_box(this, 80);
        mid->addWidget(stock_[i]);
    }
    mid->addSpacing(12);
    order_ = new QComboBox(this);
    order_->setToolTip(qk("주창의 나열순서를 지정합니다."));
    for (int o = 1; o <= run_.orders_offered(); ++o)
        order_->addItem(QString::fromUtf8(list_order_caption(o).data(),
                                          static_cast<int>(list_order_caption(o).size())));
    order_->setCurrentIndex(run_.sheet().list_order - 1);
    order_->installEventFilter(this);
    connect(order_, &QComboBox::activated, this, [this](int index) {
        if (!filling_) choose_order(index + 1);
    });
    mid->addWidget(order_);
    graph_ = new core::lcommandbutton(this);
    graph_->setText("Graph");
    graph_->setToolTip(qk("권장영양,작성영양,식품영양을 꺽은선 그래프로 보여줍니다."));
    graph_->setEnabled(false);  // the chart comes with the sheet's commands
    mid->addWidget(graph_);
    from_ = new core::lcommandbutton(this);
    from_->setText("From");
    from_->setToolTip(qk("다른 날짜의 자료를 복사하여 가져옵니다."));
    from_->setEnabled(false);  // the copy from another date comes with the commands
    from_->setVisible(!combined);
    mid->addWidget(from_);
    mid->addStretch(1);
    calc_ = new QToolButton(this);
    calc_->setIcon(calculator_picture());
    calc_->setIconSize(QSize(24, 24));
    calc_->setToolTip(qk("계산기"));
    calc_->setAutoRaise(true);
    connect(calc_, &QToolButton::clicked, this, [this] { press_calculator(); });
    mid->addWidget(calc_);
    hide_ = new core::lcommandbutton(this);
    hide_->setText(qk("종료"));
    hide_->setToolTip(qk("창을 숨깁니다. 경비계산은 열린 채로 남습니다."));
    connect(hide_, &QPushButton::clicked, this, [this] { press_hide(); });
    mid->addWidget(hide_);
    all->addLayout(mid);

    // The command bar: "종료" and "새로작성" now, the others with the commands.
    auto* bar = new QGridLayout;
    bar->setSpacing(3);
    for (int i = 0; i < 12; ++i) {
        auto* b = new core::lcommandbutton(this);
        b->setText(qk(bar_buttons[i].caption));
        if (*bar_buttons[i].tooltip) b->setToolTip(qk(bar_buttons[i].tooltip));
        b->setEnabled(i + 1 == close_button || i + 1 == rebuild_button);
        bar->addWidget(b, 0, i);
        bar_[i] = b;
    }
    connect(bar_[close_button - 1], &QPushButton::clicked, this, [this] { press_close(); });
    connect(bar_[rebuild_button - 1], &QPushButton::clicked, this, [this] { press_rebuild(); });
    all->addLayout(bar);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) { show_item(now); });

    if (auto p = datastore::window_position(costsheet_form)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

QPushButton* menu12::bar_button(int n) const { return n >= 1 && n <= 12 ? bar_[n - 1] : nullptr; }

void menu12::arm() {
    if (!focus_) return;
    const int id3 = run_.sheet().id3;
    // Codes that act on the next focus return; the others wait for nothing.
    if (id3 == 1 || id3 == 2 || id3 == 5 || id3 == 42)
        focus_->expect(std::to_string(id3));
    else
        focus_->clear();
}

void menu12::refresh() {
    filling_ = true;
    model_->reload();
    if (nutrient_model_) nutrient_model_->refresh();
    total_->setText(q(run_.sheet().text3));
    count_->setText(q(run_.panel().text8));
    const int order = run_.sheet().list_order;
    if (order >= 1 && order <= order_->count()) order_->setCurrentIndex(order - 1);
    filling_ = false;
    show_item(grid_->currentIndex());
}

void menu12::show_item(const QModelIndex& at) {
    if (released_) return;
    const int no = at.isValid() ? model_->position_at(at) : 0;
    StockFigures f;
    try {
        auto& work = xbase::WorkAreas::global().get(worklist_alias);
        if (no > 0 && seek_position(work, no)) {
            const std::string key =
                work.str("foodstuffs") + work.str("std1") + work.str("std2") + work.str("unit");
            new29(run_.panel(), key, work.num("mass"));
            f = new4c(run_.meal_use_sheet(), key);
        } else {
            new29(run_.panel(), std::string(44, ' '), 0);
        }
        if (nutrient_model_) nutrient_model_->refresh();
    } catch (const std::exception& e) {
        report(e, "show_item", __LINE__);
    }
    const std::string texts[4] = {f.text4, f.text5, f.text6, f.text7};
    for (int i = 0; i < 4; ++i) stock_[i]->setText(q(texts[i]));
}

void menu12::focus_returned() {
    if (released_ || releasing_) return;
    bool keep = true;
    try {
        keep = run_.focus_returned();
    } catch (const std::exception& e) {
        // Shown once, here, with the handler's place; raised again it would
        // reach the event loop's own report a second time.
        report(e, "focus_returned", __LINE__);
    }
    if (!keep) {
        release();
        return;
    }
    arm();
    refresh();
}

void menu12::focus_lost() {
    if (released_ || releasing_ || run_.sheet().id3 != 41) return;
    try {
        run_.focus_lost();
    } catch (const std::exception& e) {
        report(e, "focus_lost", __LINE__);
    }
}

void menu12::press_rebuild() {
    try {
        run_.ask_rebuild();
    } catch (const std::exception& e) {
        report(e, "press_rebuild", __LINE__);
    }
    refresh();
}

void menu12::choose_order(int order) {
    try {
        run_.choose_order(order);
    } catch (const std::exception& e) {
        report(e, "choose_order", __LINE__);
    }
    refresh();
}

void menu12::press_calculator() {
    try {
        const fs::path program = platform::stored_program(platform::GetPrivStr(
            "OfficeFile", "Calculator", "help\\calc.exe", 200, datastore::morva_ini_path()));
        if (program.empty()) throw xbase::Error(xbase::errc::program_not_started, "no calculator");
        platform::start_program(program);
    } catch (const std::exception&) {
        platform::message_box("Available on Windows95", "morva95", platform::Buttons::ok);
    }
}

void menu12::release() {
    if (released_ || releasing_) return;
    releasing_ = true;
    if (focus_) focus_->clear();
    show_toolbar(true);
    Unload unload;
    try {
        unload = run_.close(QPoint(x(), y()));
    } catch (const std::exception& e) {
        released_ = true;
        core::forget_open_screen(costsheet_olist);
        hide();
        deleteLater();
        report(e, "release", __LINE__);
        return;
    }
    released_ = true;
    core::forget_open_screen(costsheet_olist);
    hide();
    deleteLater();
    if (unload.reopen) {
        try {
            core::open_screen(core::screen::menu12, {unload.caption, unload.menu_code});
        } catch (const std::exception& e) {
            report(e, "release", __LINE__);
        }
    }
}

void menu12::closeEvent(QCloseEvent* e) {
    // The close box releases the sheet like "종료".
    if (!released_) release();
    e->accept();
}

bool menu12::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) focus_lost();
    return QDialog::event(e);
}

bool menu12::eventFilter(QObject* watched, QEvent* e) {
    if (watched == order_) {
        if (e->type() == QEvent::FocusIn) run_.order_focus_in();
        if (e->type() == QEvent::FocusOut) run_.order_focus_out();
    } else if (watched == count_ && e->type() == QEvent::MouseButtonDblClick && !run_.combined()) {
        try {
            if (run_.open_head_count()) arm();
        } catch (const std::exception& x) {
            report(x, "eventFilter", __LINE__);
        }
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

menu12* open_menu12(const std::string& caption, const std::string& menu_code) {
    if (menu12* open = current_menu12()) open->release();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new menu12(caption, menu_code, parent);
    g_open = form;
    core::register_open_screen(costsheet_olist, [p = QPointer<menu12>(form)] {
        if (p) p->release();
    });
    show_toolbar(false);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

menu12* current_menu12() { return g_open && !g_open->released() ? g_open.data() : nullptr; }

}  // namespace planning::ui
