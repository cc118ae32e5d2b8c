#include "ordering/ui/menu21.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/day_key.h"
#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "launcher/order_period.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering::ui {

namespace {

using xbase::K;

QPointer<menu21> g_open;

constexpr const char* form_name = "menu21";
constexpr const char* olist_code = "me21";
constexpr int kWidth = 920, kHeight = 600;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return q(K(utf8)); }

xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

void report(const std::exception& e, std::string_view where) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (core::windows().report_error) {
        core::windows().report_error(number, where, 0, e.what());
        return;
    }
    platform::message_box(std::string(where) + "\n" + std::to_string(number) + "\n" + e.what(),
                          "morva95", platform::Buttons::ok, platform::Icon::stop);
}

QTableWidget* grid(QWidget* parent, const std::vector<const char*>& headers, const char* tip) {
    auto* g = new QTableWidget(parent);
    g->setColumnCount(static_cast<int>(headers.size()));
    QStringList h;
    for (const char* s : headers) h << qk(s);
    g->setHorizontalHeaderLabels(h);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setMinimumSectionSize(30);
    g->horizontalHeader()->setDefaultSectionSize(40);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setToolTip(qk(tip));
    return g;
}

// The rows of a table in its current order into a grid; each row keeps its
// record number.
void fill(QTableWidget* g, std::string_view alias,
          const std::vector<std::function<std::string(const xbase::Table&)>>& columns) {
    xbase::Table& tab = t(alias);
    g->setRowCount(0);
    int row = 0;
    for (tab.go_top(); !tab.eof(); tab.skip(1)) {
        g->insertRow(row);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(q(xbase::rtrim(columns[c](tab))));
            if (c == 0) item->setData(Qt::UserRole, static_cast<qulonglong>(tab.recno()));
            g->setItem(row, static_cast<int>(c), item);
        }
        ++row;
    }
    tab.go_top();
    if (row > 0) g->setCurrentCell(0, 0);
}

std::function<std::string(const xbase::Table&)> field(const char* name) {
    return [name](const xbase::Table& r) { return r.str(name); };
}

void key_columns(QTableWidget* g, std::string_view alias) {
    fill(g, alias, {field("foodstuffs"), field("std1"), field("std2"), field("unit")});
    g->setColumnWidth(0, 130);
    g->setColumnWidth(1, 70);
    g->setColumnWidth(2, 70);
}

QPushButton* command(QWidget* parent, const char* caption, const char* tip, bool enabled) {
    auto* b = new QPushButton(qk(caption), parent);
    if (tip[0] != '\0') b->setToolTip(qk(tip));
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

menu21::menu21(const core::ScreenArgs& with, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setProperty("help_topic", 2300);
    period_ = screen_values(with);
    open_screen_tables(period_);
    if (period_.pr2 != 0) {
        open_period_tables(period_);
        init2(period_);
        core::use_order(t("huncstmr1"), "ctn1");
    } else {
        core::use_order(t("huncstmr"), "ctn131");
    }
    core::show_toolbar(true);
    build();
    refresh();
    if (auto p = datastore::window_position(form_name)) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    core::register_open_screen(olist_code, [self = QPointer<menu21>(this)] {
        if (self) self->close_screen();
    });
}

menu21::~menu21() {
    if (g_open == this) g_open = nullptr;
}

void menu21::build() {
    setWindowTitle(q(period_.caption));
    resize(kWidth, kHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    const bool period = period_.pr2 != 0;
    std::vector<QWidget*> period_only;  // hidden in the directory

    // The period: caption, kind option, first and last day with their arrows.
    auto* top = new QHBoxLayout;
    caption_ = new QLabel(this);
    QFont f = caption_->font();
    f.setBold(true);
    caption_->setFont(f);
    top->addWidget(caption_);
    top->addStretch(1);
    auto* weekly = new QRadioButton(qk("주간양식"), this);
    weekly->setToolTip(qk("발주서 편집창을 주간단위로 표시합니다."));
    auto* monthly = new QRadioButton(qk("월간양식"), this);
    monthly->setToolTip(qk("발주서 편집창에 해당기간(월)의 자료를 모두 표시합니다."));
    (period_.monthly() ? monthly : weekly)->setChecked(true);
    weekly->setEnabled(false);
    monthly->setEnabled(false);
    top->addWidget(weekly);
    top->addWidget(monthly);
    auto day_box = [&](QLineEdit*& box) {
        box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setFixedWidth(110);
        auto* back = command(this, "◀", "", false);
        auto* on = command(this, "▶", "", false);
        back->setFixedWidth(28);
        on->setFixedWidth(28);
        top->addWidget(back);
        top->addWidget(box);
        top->addWidget(on);
        period_only.insert(period_only.end(), {back, box, on});
    };
    day_box(first_);
    auto* until = new QLabel("~", this);
    top->addWidget(until);
    day_box(last_);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* foods = new QVBoxLayout;
    foods->setContentsMargins(0, 0, 0, 0);
    auto* open_label = new QLabel(qk("발주할 물품"), this);
    unallocated_ = grid(this, {"물품명", "규격1", "규격2", "단위"},
                        "거래처를 지정하지 않은 재료를 표시합니다.");
    auto* chosen_label = new QLabel(qk("할당한 물품"), this);
    allocated_ = grid(this, {"물품명", "규격1", "규격2", "단위"},
                      "선택된 거래처에 발주 할당된 재료를 보여줍니다.");
    auto* moves = new QHBoxLayout;
    moves->addWidget(command(this, ">>", "", false));
    moves->addWidget(command(this, "<<", "", false));
    moves->addWidget(command(this, "삭제", "", false));
    moves->addWidget(command(this, "추가", "비할당 항에 발주할 재료를 추가합니다.", false));
    foods->addWidget(open_label);
    foods->addWidget(unallocated_, 1);
    foods->addLayout(moves);
    foods->addWidget(chosen_label);
    foods->addWidget(allocated_, 1);
    auto* foods_box = new QWidget(this);
    foods_box->setLayout(foods);
    foods_box->setFixedWidth(350);
    body->addWidget(foods_box);

    auto* right = new QVBoxLayout;
    suppliers_ = grid(this, {"명칭,성명", "대표", "사업,주민 번호", "전화", "분류"},
                      "거래처를 선택합니다.");
    right->addWidget(suppliers_, 1);
    auto* sort = new QHBoxLayout;
    by_name_ = new QRadioButton(qk("이름순"), this);
    by_name_->setToolTip(qk("거래업체를 이름순으로 나열합니다."));
    by_code_ = new QRadioButton(qk("코드순"), this);
    by_code_->setToolTip(qk("거래업체 코드순으로 나열합니다."));
    by_name_->setChecked(true);
    sort->addWidget(by_name_);
    sort->addWidget(by_code_);
    sort->addStretch(1);
    right->addLayout(sort);
    body->addLayout(right, 1);
    v->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    auto* rebuild = command(this, "새로작성",
                            "기간내 발주하기의 모든자료를 지우고 경비계산을 기준하여 새로작성합니다.",
                            false);
    auto* reprice = command(this, "최근물가", "기간내 단가만 최신자료로 변경합니다.", false);
    auto* editor = command(
        this, "발주서편집",
        "발주서 편집창을 열고 날짜별 구매량을 조정하거나, 인쇄창으로 이동합니다.", false);
    auto* quit = command(this, "종료", "", true);
    bottom->addWidget(rebuild);
    bottom->addWidget(reprice);
    bottom->addWidget(editor);
    bottom->addStretch(1);
    bottom->addWidget(quit);
    v->addLayout(bottom);

    if (!period) {
        period_only.insert(period_only.end(), {caption_, weekly, monthly, until, foods_box,
                                               by_name_, by_code_, rebuild, reprice, editor});
        for (QWidget* w : period_only) w->hide();
    }

    connect(suppliers_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) {
                if (!filling_) select_supplier(row);
            });
    connect(by_name_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sort_suppliers(false);
    });
    connect(by_code_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sort_suppliers(true);
    });
    connect(quit, &QPushButton::clicked, this, [this] { close_screen(); });
    for (QTableWidget* g : {unallocated_, allocated_, suppliers_}) g->installEventFilter(this);
    // The period's tab order: the lists, then the supplier list.
    setTabOrder(unallocated_, allocated_);
    setTabOrder(allocated_, suppliers_);
}

QPushButton* menu21::button(const QString& caption) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void menu21::refresh() {
    filling_ = true;
    if (period_.pr2 != 0) {
        caption_->setText(q(period_caption(period_)));
        first_->setText(q(launcher::box_date(period_.ymd1)));
        last_->setText(q(launcher::box_date(period_.ymd7)));
        key_columns(unallocated_, "ctym1");
        key_columns(allocated_, "ctym2");
    }
    fill_suppliers();
    filling_ = false;
    suppliers_->setFocus();
}

void menu21::fill_suppliers() {
    const std::string alias = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    fill(suppliers_, alias,
         {field("ctname1"), field("ctname3"), field("ctcode1"),
          [](const xbase::Table& r) {
              return std::string(xbase::rtrim(r.str("cttel1"))) + ")" + r.str("cttel2");
          },
          field("ctcode4")});
    suppliers_->setColumnWidth(0, 140);
    suppliers_->setColumnWidth(1, 80);
    suppliers_->setColumnWidth(2, 120);
    suppliers_->setColumnWidth(3, 120);
}

void menu21::sort_suppliers(bool by_code) {
    const std::string alias = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    core::use_order(t(alias), by_code ? "ctc4" : (period_.pr2 != 0 ? "ctn1" : "ctn131"));
    filling_ = true;
    fill_suppliers();
    filling_ = false;
    if (suppliers_->rowCount() > 0) select_supplier(0);
}

void menu21::select_supplier(int row) {
    if (row < 0 || row >= suppliers_->rowCount()) return;
    const std::string alias = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    xbase::Table& list = t(alias);
    list.go(static_cast<std::uint32_t>(suppliers_->item(row, 0)->data(Qt::UserRole).toULongLong()));
    auto& g = core::g();
    const std::string code = list.str("ctcode4");
    if (code == xbase::pad_bytes(g.dctcode4, 7)) return;
    g.dctcode4 = code;
    g.dctname1 = xbase::pad_bytes(list.str("ctname1"), 20);
    if (const auto& redraw = core::windows().fill_toolbar_boxes) redraw();
    if (period_.pr2 == 0) return;
    try {
        refresh_selected();
    } catch (const std::exception& e) {
        report(e, "menu21.grid3");
    }
    const std::string name(xbase::trim(g.dctname1));
    allocated_->setToolTip(q("{" + name + K("}에 발주 할당된 재료를보여줍니다.")));
    filling_ = true;
    key_columns(allocated_, "ctym2");
    filling_ = false;
}

bool menu21::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (watched == unallocated_ || watched == allocated_ || watched == suppliers_)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void menu21::reject() { close_screen(); }

void menu21::closeEvent(QCloseEvent* e) {
    if (!closing_) {
        e->ignore();
        QTimer::singleShot(0, this, [self = QPointer<menu21>(this)] {
            if (self) self->close_screen();
        });
        return;
    }
    e->accept();
}

void menu21::close_screen() {
    if (closed_ || closing_) return;
    closing_ = true;
    core::show_toolbar(true);
    try {
        datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    closed_ = true;
    core::forget_open_screen(olist_code);
    try {
        core::olist_mark(olist_code, 0);
    } catch (const std::exception& e) {
        report(e, "menu21.unload");
    }
    close();
}

menu21* open_menu21(const core::ScreenArgs& with) {
    if (current_menu21()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    menu21* form = nullptr;
    try {
        form = new menu21(with, parent);
    } catch (const std::exception& e) {
        report(e, "menu21.load");
        try {
            core::olist_mark(olist_code, 0);
        } catch (const std::exception&) {
        }
        return nullptr;
    }
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    form->supplier_grid()->setFocus();
    return form;
}

menu21* current_menu21() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace ordering::ui
