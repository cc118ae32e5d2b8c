/*
 * Runs one window in two shapes: with a non-zero period_.pr2 it allocates a period's foodstuffs to
 * the suppliers of `huncstmr1`, with zero it is a searchable directory over `huncstmr`. The grids
 * are copies of tables whose first cell keeps the record number; an action puts the table on that
 * record, calls the ordering or directory code and fills the grid again. The chosen supplier is
 * shared through dctcode4 and dctname1. Answers of other windows are taken up in activated() or in
 * a callback, with pending_ telling what is awaited. filling_, loading_ and closing_ silence
 * handlers while code changes the widgets.
 */
#include "ordering/ui/menu21.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "basedata/lbase21.h"
#include "core/day_key.h"
#include "core/form_close.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "launcher/order_period.h"
#include "ordering/allocation.h"
#include "ordering/directory.h"
#include "ordering/ui/cscode41.h"
#include "ordering/ui/posddd.h"
#include "ordering/posting.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering::ui {

namespace {

using xbase::K;

QPointer<menu21> g_open;

bool postal_field(const std::string& f);  // area code, postal code, address

constexpr const char* form_name = "menu21";
constexpr const char* olist_code = "me21";
constexpr int kWidth = 920, kHeight = 600;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return q(K(utf8)); }

xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

void report(const std::exception& e, std::string_view where) {
    core::report_screen_error(e, where);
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
          const std::vector<std::function<std::string(const xbase::Table&)>>& columns,
          const std::function<bool(const xbase::Table&)>& keep = {}) {
    // The grid is emptied and filled again, so the former highlight is lost, and the table is left
    // at its top. Callers that need a certain row must note its record number before and go to it
    // again afterwards. Setting the current cell fires the grid's signal, which is why callers
    // hold filling_ around this.
    xbase::Table& tab = t(alias);
    g->setRowCount(0);
    int row = 0;
    for (tab.go_top(); !tab.eof(); tab.skip(1)) {
        // A record left out does not advance the grid row: with records 1, 2 and 3 and the second
        // refused, grid rows 0 and 1 hold records 1 and 3.
        if (keep && !keep(tab)) continue;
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

// Whether a list row holds the key at the head of a picker's answer.
bool planning_key_matches(const xbase::Table& list, std::string_view picked) {
    // The four fields are joined at their stored width, blanks included. The answer is cut or
    // padded to 44 bytes to compare with them, so a shorter answer still matches and anything
    // behind the key is ignored.
    const std::string key =
        list.str("foodstuffs") + list.str("std1") + list.str("std2") + list.str("unit");
    return xbase::pad_bytes(picked.substr(0, std::min<std::size_t>(44, picked.size())), 44) == key;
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
    // Inside a dialog Qt makes push buttons auto-default, and Enter in an edit box would then
    // press one of them; here Enter has to move the focus or start a search.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The order matters: the period values decide which tables are opened, the tables need their index
// order before refresh() reads them, and build() has to create the grids that refresh() fills. The
// closer registered at the end holds a weak pointer, so calling it after the window is gone does
// nothing.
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
    const auto stored = datastore::window_position(form_name);
    core::place_form(this, stored ? std::optional<QPoint>(QPoint(stored->left, stored->top))
                                  : std::nullopt);
    core::register_open_screen(olist_code, [self = QPointer<menu21>(this)] {
        if (self) self->close_screen();
    });
}

menu21::~menu21() {
    // A closed window is deleted later, when open_menu21() may already have stored its successor
    // here; the comparison keeps the old window from clearing the new one's pointer.
    if (g_open == this) g_open = nullptr;
}

void menu21::build() {
    setWindowTitle(q(period_.caption));
    resize(kWidth, kHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    // The widgets of the period are created in the directory too and merely hidden at the end, so
    // their members can be used in both shapes. The search widgets differ: they exist in the
    // directory alone, and in a period search_ is empty and condition_box_ is null.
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
    auto* weekly = weekly_ = new QRadioButton(qk("주간양식"), this);
    weekly->setToolTip(qk("발주서 편집창을 주간단위로 표시합니다."));
    auto* monthly = monthly_ = new QRadioButton(qk("월간양식"), this);
    monthly->setToolTip(qk("발주서 편집창에 해당기간(월)의 자료를 모두 표시합니다."));
    (period_.monthly() ? monthly : weekly)->setChecked(true);
    top->addWidget(weekly);
    top->addWidget(monthly);
    auto day_box = [&](QLineEdit*& box) {
        box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setFixedWidth(110);
        auto* back = command(this, "◀", "", true);
        auto* on = command(this, "▶", "", true);
        // `box` is a reference to the member itself, so comparing addresses tells which of the two
        // days the arrows belong to, even though both pointers are still being filled in.
        const bool first = &box == &first_;
        connect(back, &QPushButton::clicked, this, [this, first] { move_day(first, -1); });
        connect(on, &QPushButton::clicked, this, [this, first] { move_day(first, 1); });
        arrows_.insert(arrows_.end(), {back, on});
        box->installEventFilter(this);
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
    allocate_ = command(this, ">>", "", true);
    withdraw_ = command(this, "<<", "", true);
    delete_ = command(this, "삭제", "", true);
    auto* add_button = command(this, "추가", "비할당 항에 발주할 재료를 추가합니다.", true);
    moves->addWidget(allocate_);
    moves->addWidget(withdraw_);
    moves->addWidget(delete_);
    moves->addWidget(add_button);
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
    suppliers_ =
        grid(this, {"명칭,성명", "대표", "사업,주민 번호", "전화", "분류"}, "거래처를 선택합니다.");
    right->addWidget(suppliers_, 1);
    auto* sort = new QHBoxLayout;
    by_name_ = new QRadioButton(qk("이름순"), this);
    by_name_->setToolTip(qk("거래업체를 이름순으로 나열합니다."));
    by_code_ = new QRadioButton(qk("코드순"), this);
    by_code_->setToolTip(qk("거래업체 코드순으로 나열합니다."));
    by_name_->setChecked(true);
    // Two options of one parent: each pair exclusive on its own.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(weekly_);
    kinds->addButton(monthly_);
    auto* sorts = new QButtonGroup(this);
    sorts->addButton(by_name_);
    sorts->addButton(by_code_);
    sort->addWidget(by_name_);
    sort->addWidget(by_code_);
    sort->addStretch(1);
    right->addLayout(sort);
    if (!period) build_search(right);
    build_details(right);
    body->addLayout(right, 1);
    v->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    auto* rebuild =
        command(this, "새로작성",
                "기간내 발주하기의 모든자료를 지우고 경비계산을 기준하여 새로작성합니다.", true);
    auto* reprice = command(this, "최근물가", "기간내 단가만 최신자료로 변경합니다.", true);
    // The editor's button waits for the editor's registration.
    auto* editor =
        command(this, "발주서편집",
                "발주서 편집창을 열고 날짜별 구매량을 조정하거나, 인쇄창으로 이동합니다.",
                core::screen_registered(core::screen::menu211));
    auto* quit = quit_ = command(this, "종료", "", true);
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

    connect(suppliers_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // Without this guard a refill, which highlights row 0, would make the first supplier the
        // selected one and load its details over those being shown.
        if (filling_) return;
        select_supplier(row);
        load_details();
    });
    // Switching a pair of radio buttons fires toggled twice, once for the button going off and
    // once for the one going on; the test keeps the list from being sorted twice.
    connect(by_name_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sort_suppliers(false);
    });
    connect(by_code_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sort_suppliers(true);
    });
    connect(quit, &QPushButton::clicked, this, [this] { fourth_command(); });
    connect(allocate_, &QPushButton::clicked, this, [this] { allocate(); });
    connect(withdraw_, &QPushButton::clicked, this, [this] { withdraw(); });
    connect(delete_, &QPushButton::clicked, this, [this] { delete_open(); });
    connect(add_button, &QPushButton::clicked, this, [this] { add(); });
    connect(rebuild, &QPushButton::clicked, this, [this] { this->rebuild(); });
    connect(reprice, &QPushButton::clicked, this, [this] { this->reprice(); });
    connect(editor, &QPushButton::clicked, this, [this] { open_editor(); });
    connect(unallocated_, &QTableWidget::cellDoubleClicked, this, [this] { allocate(); });
    connect(allocated_, &QTableWidget::cellDoubleClicked, this, [this] { withdraw(); });
    connect(unallocated_, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_) renew_tooltips();
    });
    connect(allocated_, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_) renew_tooltips();
    });
    // Connected to clicked and not to toggled: refresh_period() sets the checked button itself,
    // and toggled would then start another change of the period.
    connect(weekly_, &QRadioButton::clicked, this, [this] { choose_kind(1); });
    connect(monthly_, &QRadioButton::clicked, this, [this] { choose_kind(2); });
    for (QTableWidget* g : {unallocated_, allocated_, suppliers_}) g->installEventFilter(this);
    // The period's tab order: the lists, then the supplier list.
    setTabOrder(unallocated_, allocated_);
    setTabOrder(allocated_, suppliers_);
}

// Finds the first button with this caption, or null. Some captions change with the state of the
// window, so the same button may be found under 신규등록 at one time and under 등록 at another.
QPushButton* menu21::button(const QString& caption) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void menu21::refresh() {
    // The guard covers both the period part and the supplier list. As the selection handler is
    // silent meanwhile, the details are loaded explicitly at the end; no supplier is made the
    // selected one here.
    filling_ = true;
    if (period_.pr2 != 0) refresh_period();
    fill_suppliers();
    filling_ = false;
    suppliers_->setFocus();
    load_details();
}

void menu21::refresh_period() {
    // The former value is restored instead of plain false, because refresh() calls this with the
    // guard already set and fills the suppliers afterwards. Clearing it here would let that later
    // fill fire the selection handler.
    const bool was = filling_;
    filling_ = true;
    caption_->setText(q(period_caption(period_)));
    first_->setText(q(launcher::box_date(period_.ymd1)));
    last_->setText(q(launcher::box_date(period_.ymd7)));
    (period_.monthly() ? monthly_ : weekly_)->setChecked(true);
    for (QPushButton* b : arrows_) b->setEnabled(period_.monthly());
    refresh_lists();
    filling_ = was;
}

void menu21::refresh_lists() {
    const bool was = filling_;
    filling_ = true;
    key_columns(unallocated_, "ctym1");
    key_columns(allocated_, "ctym2");
    filling_ = was;
    // The grids' own signals were silenced during the refill, so the tooltips that name the
    // highlighted foodstuffs have to be renewed by hand.
    renew_tooltips();
}

// Puts the list's table on the grid's current row; past the end when the
// grid has none. True when there is a row.
bool menu21::current_row(QTableWidget* grid, std::string_view alias) {
    xbase::Table& list = t(alias);
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount() || grid->item(row, 0) == nullptr) {
        // With no grid row the table is moved behind its last record, so the operation called next
        // cannot act on a record left over from an earlier step.
        list.go(list.record_count() + 1);
        return false;
    }
    list.go(static_cast<std::uint32_t>(grid->item(row, 0)->data(Qt::UserRole).toULongLong()));
    return true;
}

void menu21::renew_tooltips() {
    if (period_.pr2 == 0 || !selected_) return;  // the default tooltips until a selection
    const std::string name(xbase::trim(core::g().dctname1));
    auto food = [](QTableWidget* g) {
        const int row = g->currentRow();
        if (row < 0 || g->item(row, 0) == nullptr) return QString();
        return g->item(row, 0)->text().trimmed();
    };
    const QString who = q(name);
    const QString open = food(unallocated_), chosen = food(allocated_);
    allocated_->setToolTip("{" + who + "}" + qk("에 발주 할당된 재료를보여줍니다."));
    allocate_->setToolTip("[" + open + "] -> {" + who + "}" + qk("에 발주 할당합니다."));
    withdraw_->setToolTip("{" + who + "}" + qk("의 발주 할당 [") + chosen + qk("]를 취소합니다."));
    delete_->setToolTip("[" + open + "]" + qk(" 항목을 삭제합니다."));
}

// Catches and reports under the name given, then returns normally. Statements after a call of
// run() are therefore carried out even when its body failed, while the rest of the body is
// skipped; that decides on which side of the closing brace a step belongs.
void menu21::run(const char* where, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        report(e, where);
    }
}

void menu21::allocate() {
    if (period_.pr2 == 0) return;
    run("menu21.sforder32w", [this] {
        current_row(unallocated_, "ctym1");
        if (!sforder32w(period_)) return;
        // The row is read before the refill, which puts the highlight back on row 0. The place is
        // then kept within the shorter list: after the last of five rows (index 4) is allocated,
        // four remain and the highlight goes to index 3.
        const int row = unallocated_->currentRow();
        refresh_lists();
        if (unallocated_->rowCount() > 0)
            unallocated_->setCurrentCell(std::min(row, unallocated_->rowCount() - 1), 0);
        unallocated_->setFocus();
    });
}

// The way back from allocate(): the table is `ctym2` and the highlight stays in the allocated
// list, so several items can be withdrawn one after another.
void menu21::withdraw() {
    if (period_.pr2 == 0) return;
    run("menu21.sforder33w", [this] {
        current_row(allocated_, "ctym2");
        if (!sforder33w(period_)) return;
        const int row = allocated_->currentRow();
        refresh_lists();
        if (allocated_->rowCount() > 0)
            allocated_->setCurrentCell(std::min(row, allocated_->rowCount() - 1), 0);
        allocated_->setFocus();
    });
}

void menu21::delete_open() {
    if (period_.pr2 == 0) return;
    run("menu21.sforder34w", [this] {
        current_row(unallocated_, "ctym1");
        if (!sforder34w(period_)) return;
        refresh_lists();
        unallocated_->setFocus();
    });
}

void menu21::add() {
    if (period_.pr2 == 0 || !core::screen_registered(core::screen::lbase21)) return;
    auto& g = core::g();
    // First half of the addition: the window opened here answers in tdir(5), and activated() takes
    // the answer when this window becomes active again. The slot is emptied beforehand so that an
    // earlier answer is not taken for a new one.
    pending_ = Child::picker;
    g.tdir(1) = period_.basedata;
    g.tdir(4).clear();
    g.tdir(5).clear();
    run("menu21.add", [this] {
        core::open_screen(core::screen::lbase21, {basedata::picker_caption(period_.caption)});
    });
}

void menu21::rebuild() {
    if (period_.pr2 == 0 || !confirm_rebuild()) return;
    run("menu21.rebuild", [this] {
        // The qualifier is needed: inside the class the plain name means this method, which takes
        // no argument and hides the function of the namespace.
        ordering::rebuild(period_);
        refresh_lists();
    });
}

void menu21::reprice() {
    if (period_.pr2 == 0 || !confirm_reprice()) return;
    run("menu21.reprice", [this] {
        ordering::reprice(period_);
        refresh_lists();
    });
}

void menu21::open_editor() {
    if (period_.pr2 == 0) return;
    run("menu21.editor", [this] { open_order_editor(period_); });
}

void menu21::choose_kind(int kind) {
    run("menu21.kind", [this, kind] {
        // The click has already moved the radio button. When the period is not swapped, the button
        // is set back to match period_, which stays the sole source for the kind.
        if (period_.pr2 == 0 || !swap_period(period_, kind)) {
            (period_.monthly() ? monthly_ : weekly_)->setChecked(true);
            return;
        }
        refresh_period();
    });
}

void menu21::move_day(bool first_day, int days) {
    run("menu21.move", [this, first_day, days] {
        if (period_.pr2 == 0 || !ordering::move_day(period_, first_day, days)) return;
        refresh_period();
    });
}

void menu21::choose_range() {
    run("menu21.range", [this] {
        if (period_.pr2 == 0 || !period_.monthly()) return;
        // Noted before the chooser opens, so an activation that comes early finds it, and taken
        // back when nothing was opened. The chosen range is applied in activated().
        pending_ = Child::range;
        if (!open_range_chooser(period_)) pending_ = Child::none;
    });
}

void menu21::activated() {
    // A window on its way out also receives activation changes, and the period behind it may
    // already be closed.
    if (closed_ || closing_) return;
    if (pending_ == Child::picker) {
        // Cleared before the work starts: a message shown during it activates this window again
        // afterwards, and the same answer would be added a second time.
        pending_ = Child::none;
        run("menu21.activate", [this] {
            if (!add_picked(period_, core::g().tdir(5))) return;
            refresh_lists();
            const int last = unallocated_->rowCount() - 1;
            // Looks for the row just added by its key, moving `ctym1` to the record of one grid
            // row after the other. Without a match the highlight stays on the first row, where the
            // refill put it.
            for (int r = 0; r <= last; ++r) {
                xbase::Table& open = t("ctym1");
                open.go(static_cast<std::uint32_t>(
                    unallocated_->item(r, 0)->data(Qt::UserRole).toULongLong()));
                if (planning_key_matches(open, core::g().tdir(5))) {
                    unallocated_->setCurrentCell(r, 0);
                    break;
                }
            }
            unallocated_->setFocus();
        });
        return;
    }
    if (pending_ == Child::postal) {
        // Active again while the picker is still open (it stays on top):
        // its result is not there yet.
        if (current_posddd()) return;
        pending_ = Child::none;
        // The list's telephone column shows the new area code too.
        const std::uint32_t row = grid_recno(suppliers_->currentRow());
        run("menu21.postal", [&] {
            filling_ = true;
            fill_suppliers();
            select_recno(row);
            filling_ = false;
        });
        load_details();
        // Entering the address box after the picker opens no picker again,
        // even when the picker wrote nothing and the three boxes are empty.
        back_from_postal_ = true;
        detail("ctadress")->setFocus();
        back_from_postal_ = false;
        return;
    }
    // Unlike the two answers above, this one does not return: after the range is applied, the
    // ordinary work of an activation follows.
    if (pending_ == Child::range) {
        pending_ = Child::none;
        run("menu21.activate", [this] {
            if (apply_range(period_)) refresh_period();
        });
    }
    // Blanking the shared code makes select_supplier() at the end see a difference, so it
    // publishes the highlighted supplier again and renews its list. With the old code left in
    // place it would return early, although another window may have changed the data.
    core::g().dctcode4 = std::string(7, ' ');
    // Back from a message or another window while a detail box is being
    // edited: the focus stays there, or leaving it would start again what
    // the message answered.
    QWidget* focus = QApplication::focusWidget();
    bool in_details = focus != nullptr && focus == memo_;
    for (const auto& [f, box] : details_) in_details = in_details || focus == box;
    if (!in_details) suppliers_->setFocus();
    select_supplier(suppliers_->currentRow());
}

void menu21::fill_suppliers() {
    const std::string alias = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    std::function<bool(const xbase::Table&)> keep;
    // Only the directory filters, and an empty condition means no filter at all. The matcher is
    // built once for the whole refill and moved into the function, which then tests record by
    // record.
    if (period_.pr2 == 0 && !condition_.empty())
        keep = [match = directory::Matcher(condition_, t(alias))](const xbase::Table& r) {
            return match(r);
        };
    // The column order is that of the headers in build(). The telephone is put together from two
    // fields: an area code "02" and a number "123" show as "02)123".
    fill(suppliers_, alias,
         {field("ctname1"), field("ctname3"), field("ctcode1"),
          [](const xbase::Table& r) {
              return std::string(xbase::rtrim(r.str("cttel1"))) + ")" + r.str("cttel2");
          },
          field("ctcode4")},
         keep);
    suppliers_->setColumnWidth(0, 140);
    suppliers_->setColumnWidth(1, 80);
    suppliers_->setColumnWidth(2, 120);
    suppliers_->setColumnWidth(3, 120);
}

void menu21::sort_suppliers(bool by_code) {
    const std::string alias = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    // The tag for the code order has the same name in both tables, while the name order differs
    // between them; these are the name tags the constructor starts with.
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
    // Reselecting the current supplier ends here, which spares the toolbar, the contacts window
    // and the allocated list a redraw. A caller that wants them redrawn blanks dctcode4 first, as
    // activated() does. The table has already been moved to the row by then, whichever way this
    // goes.
    if (code == xbase::pad_bytes(g.dctcode4, 7)) return;
    g.dctcode4 = code;
    g.dctname1 = xbase::pad_bytes(list.str("ctname1"), 20);
    selected_ = true;
    if (const auto& redraw = core::windows().fill_toolbar_boxes) redraw();
    // A shown contacts window follows the new supplier.
    if (const auto& follow = core::windows().focus_contacts) follow();
    // The directory has no allocated list, so its work ends here. In a period the list behind the
    // grid is renewed first and the grid is filled from it afterwards; a failure is reported, and
    // the grid and the tooltips are still redrawn.
    if (period_.pr2 == 0) return;
    try {
        refresh_selected();
    } catch (const std::exception& e) {
        report(e, "menu21.grid3");
    }
    filling_ = true;
    key_columns(allocated_, "ctym2");
    filling_ = false;
    renew_tooltips();
}

bool menu21::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    // The memo is one line high until it is entered and grows from 20 to 75 pixels while it has
    // the focus. Leaving it stores the text, as with the single-line boxes.
    if (watched == memo_ && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        memo_->setFixedHeight(type == QEvent::FocusIn ? 75 : 20);
        if (type == QEvent::FocusOut) leave_detail("ctmemo");
    }
    if (watched == condition_box_ && type == QEvent::FocusOut) leave_condition();
    // Going into a search box also chooses its option, so a search started afterwards uses the
    // text just typed and not that of another box.
    for (int k = 0; k < static_cast<int>(search_.size()); ++k)
        if (watched == search_[k] && type == QEvent::FocusIn) choose_option(k);
    for (const auto& entry : details_) {
        const std::string& field = entry.first;
        QLineEdit* box = entry.second;
        if (watched != box) continue;
        // A focus that only comes back with the window (after a message)
        // starts nothing again.
        const bool entered = type == QEvent::FocusIn &&
                             static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
                             static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason;
        const bool left = type == QEvent::FocusOut &&
                          static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
                          static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason;
        // Consumed here, so the edit box does not also select the word under the pointer.
        if (type == QEvent::MouseButtonDblClick && postal_field(field)) {
            open_postal();
            return true;
        }
        if (entered) {
            if (field == "ctname1") {
                // Put off to the next turn of the event loop, because the edit box sets its own
                // cursor or selection while it is still handling the focus. Naming the box as
                // context drops the call if the box is gone by then.
                QTimer::singleShot(0, box, [box] {
                    box->setCursorPosition(static_cast<int>(box->text().trimmed().size()));
                });
            } else if (field == "ctcode4") {
                register_company();
            } else if (postal_field(field)) {
                const bool empty = detail("cttel1")->text().trimmed().isEmpty() &&
                                   detail("ctpos")->text().trimmed().isEmpty() &&
                                   detail("ctadress")->text().trimmed().isEmpty();
                // The picker opens by itself only when area code, postal code and address are all
                // empty; one filled box is enough to leave the user editing.
                if (empty && !back_from_postal_) {
                    open_postal();
                } else if (field == "ctadress") {
                    QTimer::singleShot(0, box, [box] {
                        const int n = box->text().trimmed().size();
                        // One place behind the text, but never past the end of the box: "abc"
                        // followed by two blanks gives 4, and "abc" alone gives 3.
                        box->setCursorPosition(std::min(n + 1, int(box->text().size())));
                    });
                }
            }
        }
        if (left) {
            // The name has its own way out because changing it may need a confirmation and may
            // start the registration. The code box is left out, since it is read-only and filled
            // by the registration.
            if (field == "ctname1")
                leave_name();
            else if (field != "ctcode4")
                leave_detail(field);
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick && (watched == first_ || watched == last_)) {
        choose_range();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (watched == unallocated_ || watched == allocated_ || watched == suppliers_)) {
            // Enter in one of the three lists goes on to the next control, as Tab would.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Esc reaches a dialog as reject(), which would merely hide it; passing it on makes sure the
// period is closed and the position stored.
void menu21::reject() { close_screen(); }

void menu21::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    core::recheck_on_activation(this, e, [this] { activated(); });
}

void menu21::closeEvent(QCloseEvent* e) {
    core::defer_close(this, e, closing_, [this] { close_screen(); });
}

void menu21::close_screen() {
    if (closed_ || closing_) return;
    // Set before anything else: closing takes the focus from the edit boxes, and their handlers
    // test this flag so that they neither store nor register while the period is being closed. It
    // also stops a second entry from close() below.
    closing_ = true;
    core::show_toolbar(true);
    try {
        close_period(period_);
    } catch (const std::exception& e) {
        report(e, "menu21.closing");
    }
    try {
        datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    // Set before the screen is unloaded, so current_menu21() no longer hands out this window
    // although the object lives until Qt deletes it. The failures above are caught one by one, so
    // neither keeps the window open.
    closed_ = true;
    core::unload_screen(olist_code, "menu21.unload");
    close();
}

// ---- The company details and the directory

namespace {

// One edit box of the details. `field` is at once the table column, the key in details_ and the
// object name, so a new entry is loaded and stored without further code as long as the column
// exists in both supplier tables.
struct DetailBox {
    const char* field;
    const char* label;  // "" for the unnamed area-code and telephone boxes
    int width;          // of the box, pixels
};
// In rows of the details grid.
const std::vector<std::vector<DetailBox>> kDetailRows = {
    {{"ctname1", "명칭", 150}, {"ctname2", "약칭", 70}},
    {{"cttel1", "전화", 50}, {"cttel2", "", 110}, {"ctpos", "우편", 70}},
    {{"ctname3", "대표", 90}, {"ctcode1", "사업/주민번호", 130}},
    {{"ctcode2", "업태", 110}, {"ctcode3", "업종", 110}},
    {{"ctadress", "주소", 330}},
    {{"ctcode4", "분류", 70}, {"ctcode5", "참조", 70}},
};

bool postal_field(const std::string& f) {
    return f == "cttel1" || f == "ctpos" || f == "ctadress";
}

// The position carries the meaning: find() and add_term() cast the index of the chosen option to
// directory::Kind, and choose_classification() writes into box 2. Captions may change, their order
// may not without changing these.
const char* const kOptions[] = {"명칭", "전화", "분류@", "주소@", "메모@"};

// The toolbar's phone button, wherever the main window holds it.
QAbstractButton* toolbar_phone() {
    // Searched among all widgets of the application by object name, so this window needs no
    // knowledge of the main window's layout; null when there is no such button.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "Command7")
            if (auto* b = qobject_cast<QAbstractButton*>(w)) return b;
    return nullptr;
}

}  // namespace

void menu21::build_details(QVBoxLayout* right) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    int r = 0;
    for (const auto& row : kDetailRows) {
        auto* line = new QHBoxLayout;
        for (const DetailBox& d : row) {
            if (d.label[0] != '\0') line->addWidget(new QLabel(qk(d.label), this));
            auto* box = new QLineEdit(this);
            box->setFixedWidth(d.width);
            box->setObjectName(d.field);
            box->installEventFilter(this);
            details_.emplace_back(d.field, box);
            line->addWidget(box);
            const std::string f = d.field;
            connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
            // textEdited fires for typing and not for setText(), so loading a company does not
            // overwrite a stored short name with a derived one.
            if (f == "ctname1")
                connect(box, &QLineEdit::textEdited, this, [this](const QString& text) {
                    // The short name follows every keystroke.
                    detail("ctname2")->setText(
                        q(directory::short_name(platform::from_qstring(text))));
                });
        }
        line->addStretch(1);
        grid->addLayout(line, r++, 0);
    }
    detail("cttel1")->setToolTip(qk("DoubleClick: DDD,우편번호 찾기"));
    // The code is issued and never typed. The box still takes the focus, and entering it on a row
    // without a code is what starts the registration.
    detail("ctcode4")->setReadOnly(true);
    detail("ctcode5")->hide();
    // The label has no member or name of its own and is found by its caption. The hidden box stays
    // in details_, so it is still loaded and compared like the others.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == qk("참조")) l->hide();
    auto* memo_line = new QHBoxLayout;
    memo_line->addWidget(new QLabel(qk("비고"), this));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("ctmemo");
    memo_->setFixedHeight(20);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab would otherwise be written into the memo; as a change of focus it leaves the box, which
    // stores the text and makes it small again.
    memo_->setTabChangesFocus(true);
    memo_->installEventFilter(this);
    memo_line->addWidget(memo_, 1);
    grid->addLayout(memo_line, r++, 0);
    right->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    first_command_ = command(this, "신규등록", "거래처,회원을 신규등록합니다.", true);
    copy_ = command(this, "복사", "", true);
    groups_ = command(this, "분류편집", "", false);
    postal_ = command(this, "우편번호", "", core::screen_registered(core::screen::posddd));
    auto* browse = command(this, "찾아보기", "", false);
    auto* phone = command(this, "☎", "전화번호,E-Mail및인터넷주소 List를 열고 전화를 겁니다.",
                          true);
    phone->setObjectName("phone");
    for (QPushButton* b : {first_command_, copy_, groups_, postal_, browse, phone})
        buttons->addWidget(b);
    buttons->addStretch(1);
    right->addLayout(buttons);
    connect(first_command_, &QPushButton::clicked, this, [this] { first_command(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copy_company(); });
    connect(postal_, &QPushButton::clicked, this, [this] {
        // Giving this box the focus may already open the picker, when the three postal boxes are
        // empty. The call that follows then returns at once because pending_ is set; with any of
        // the boxes filled, it is the call that opens it.
        detail("cttel1")->setFocus();
        open_postal();
    });
    connect(phone, &QPushButton::clicked, this, [this] { contacts(); });
}

void menu21::build_search(QVBoxLayout* right) {
    auto* area = new QGridLayout;
    area->setHorizontalSpacing(4);
    area->setVerticalSpacing(2);
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < 5; ++k) {
        auto* option = new QRadioButton(qk(kOptions[k]), this);
        group->addButton(option);
        options_.push_back(option);
        auto* box = new QLineEdit(this);
        box->installEventFilter(this);
        search_.push_back(box);
        // Three pairs of option and box to a row: index 2 lands in row 0, columns 4 and 5, and
        // index 4 in row 1, columns 2 and 3. That leaves columns 4 and 5 of row 1 free for the
        // line of buttons added below.
        area->addWidget(option, k / 3, (k % 3) * 2);
        area->addWidget(box, k / 3, (k % 3) * 2 + 1);
        connect(option, &QRadioButton::clicked, this, [this, k] { choose_option(k); });
        connect(box, &QLineEdit::returnPressed, this, [this] { find(); });
    }
    options_[0]->setChecked(true);
    auto* line = new QHBoxLayout;
    auto* dots = command(this, "...", "검색어를 (가나다 순으로) 찾습니다.", true);
    auto* and_ = command(this, "And", "검색어가 포함된 Data만 정렬하고 조건식에 And를 넣습니다.",
                         true);
    auto* or_ = command(this, "Or", "검색어가 포함된 Data만 정렬하고 조건식에 Or를 붙입니다.",
                        true);
    auto* cl = command(this, "Cl", "검색조건을 해제합니다.", true);
    for (QPushButton* b : {dots, and_, or_, cl}) {
        b->setFixedWidth(40);
        line->addWidget(b);
    }
    condition_box_ = new QLineEdit(this);
    condition_box_->setToolTip(qk("검색조건식을 보여줍니다."));
    condition_box_->installEventFilter(this);
    line->addWidget(condition_box_, 1);
    area->addLayout(line, 1, 4, 1, 2);
    right->addLayout(area);
    connect(dots, &QPushButton::clicked, this, [this] { find(); });
    connect(and_, &QPushButton::clicked, this, [this] { add_term(directory::Join::and_); });
    connect(or_, &QPushButton::clicked, this, [this] { add_term(directory::Join::or_); });
    connect(cl, &QPushButton::clicked, this, [this] { clear_condition(); });
}

// Null for a name that is not in kDetailRows, such as "ctmemo", which is kept apart in memo_.
// Callers use the result without a test, so a field taken out of that table must be taken out of
// them as well.
QLineEdit* menu21::detail(const std::string& field) const {
    for (const auto& [f, box] : details_)
        if (f == field) return box;
    return nullptr;
}

xbase::Table& menu21::edited() const { return t(period_.pr2 != 0 ? "huncstmr1" : "huncstmr"); }

bool menu21::name_locked() const {
    // In a period the row named 비 할당 keeps its name, and load_details() makes its name box
    // read-only. The names are compared without their outer blanks. The directory locks no name
    // this way.
    return period_.pr2 != 0 && xbase::trim(edited().str("ctname1")) == xbase::trim(K(" 비 할당"));
}

std::uint32_t menu21::grid_recno(int row) const {
    // Zero means no row; it can serve as that mark because table records are counted from one.
    // Callers test for it before they go to a record.
    if (row < 0 || row >= suppliers_->rowCount() || suppliers_->item(row, 0) == nullptr) return 0;
    return static_cast<std::uint32_t>(suppliers_->item(row, 0)->data(Qt::UserRole).toULongLong());
}

void menu21::load_details() {
    if (details_.empty()) return;
    xbase::Table& tab = edited();
    const std::uint32_t recno = grid_recno(suppliers_->currentRow());
    tab.go(recno == 0 ? tab.record_count() + 1 : recno);
    // What the boxes show belongs to this row from now on.
    editing_ = recno;
    remembered_ = tab.str("ctname1");
    loading_ = true;
    for (const auto& [f, box] : details_) box->setText(q(xbase::rtrim(tab.str(f))));
    memo_->setPlainText(q(xbase::rtrim(tab.str("ctmemo"))));
    // No company and the locked row both end in a read-only name box. leave_name(),
    // register_company() and open_postal() test that box and so stop in both cases.
    const bool locked = recno == 0 || name_locked();
    detail("ctname1")->setReadOnly(locked);
    loading_ = false;
}

void menu21::leave_detail(const std::string& field) {
    if (loading_ || closing_) return;
    run("menu21.detail", [&] {
        xbase::Table& tab = edited();
        const std::uint32_t recno = editing_;
        if (recno == 0) return;
        tab.go(recno);
        const std::string text = field == "ctmemo"
                                     ? platform::from_qstring(memo_->toPlainText())
                                     : platform::from_qstring(detail(field)->text());
        // Compared without trailing blanks, since the box shows the field without its padding.
        // Merely passing through a box therefore writes nothing and does not refill the list.
        if (xbase::rtrim(tab.str(field)) == xbase::rtrim(text)) return;
        tab.replace(field, text);
        if (field == "ctname1") tab.replace("ctname2", directory::short_name(text));
        tab.commit();
        // The stored name becomes the one the next change is measured against; otherwise
        // leave_name() would ask about the same change again.
        if (field == "ctname1") remembered_ = tab.str("ctname1");
        filling_ = true;
        fill_suppliers();
        // The refill put the highlight on the first row; this brings it back while the selection
        // handler is still silent, so the boxes are not reloaded under the user's hands.
        select_recno(recno);
        filling_ = false;
    });
}

void menu21::leave_name() {
    if (loading_ || closing_ || detail("ctname1")->isReadOnly()) return;
    xbase::Table& tab = edited();
    const std::uint32_t recno = editing_;
    if (recno == 0) return;
    tab.go(recno);
    const std::string now = platform::from_qstring(detail("ctname1")->text());
    // The code divides the cases: a registered company asks before a new name is kept, while a row
    // without a code just stores its name and goes on to the registration.
    const bool has_code = !xbase::trim(tab.str("ctcode4")).empty();
    if (has_code && xbase::trim(now) != xbase::trim(remembered_)) {
        const auto answer = platform::message_box(
            K("명칭") + std::string(xbase::trim(remembered_)) + K("을") +
                std::string(xbase::trim(now)) + K("로 변경합니다."),
            "Morva95", platform::Buttons::ok_cancel, platform::Icon::question);
        if (answer != platform::Answer::ok) {
            // The old name goes back into both boxes and into the row. loading_ keeps a focus
            // change during this from storing the text that was just refused.
            loading_ = true;
            detail("ctname1")->setText(q(xbase::rtrim(remembered_)));
            detail("ctname2")->setText(q(xbase::rtrim(directory::short_name(remembered_))));
            loading_ = false;
            run("menu21.name", [&] {
                tab.replace("ctname1", remembered_);
                tab.replace("ctname2", directory::short_name(remembered_));
                tab.commit();
            });
            return;
        }
        leave_detail("ctname1");
        // The name is published directly because select_supplier() would return early: the code
        // has not changed, only the name.
        core::g().dctname1 = xbase::pad_bytes(now, 20);
        if (const auto& redraw = core::windows().fill_toolbar_boxes) redraw();
        return;
    }
    leave_detail("ctname1");
    if (!has_code) register_company();
}

void menu21::register_company() {
    // Messages and the code chooser move the focus about, and entering the code box calls this
    // again; while another window's answer is awaited, nothing new may start.
    if (closing_ || pending_ != Child::none) return;
    const std::uint32_t recno = grid_recno(suppliers_->currentRow());
    if (xbase::trim(platform::from_qstring(detail("ctname1")->text())).empty()) {
        platform::message_box(K("'명칭' 항목을 기록하십시요."), "morva95", platform::Buttons::ok,
                              platform::Icon::exclamation);
        return;
    }
    if (recno == 0) return;
    xbase::Table& tab = edited();
    tab.go(recno);
    // A company that has its code is left alone, so moving through the code box does nothing to
    // it.
    if (!xbase::trim(tab.str("ctcode4")).empty() || detail("ctname1")->isReadOnly()) return;
    // What the boxes hold reaches the row before the row is registered.
    for (const auto& entry : details_) leave_detail(entry.first);
    leave_detail("ctmemo");
    // Needed again: storing a changed box refills the list, and that leaves the table at its top
    // instead of on this row.
    tab.go(recno);
    run("menu21.register", [&] {
        xbase::Table& companies = t("huncstmr");
        const bool allocation = period_.pr2 != 0;
        // In the directory the row is itself part of the table searched, so its own number is
        // passed along to keep it from counting as its own duplicate. In a period the row lives in
        // another table and there is none to leave out.
        if (directory::has_duplicate(companies, directory::duplicate_key(tab),
                                     allocation ? 0 : recno)) {
            const auto answer = platform::message_box(
                K("'주의!!' 동일한 항목이 있습니다.") + "\n" + K("    저장할까요?"), "morva95",
                platform::Buttons::ok_cancel, platform::Icon::exclamation);
            if (answer != platform::Answer::ok) {
                // Refusing the duplicate removes the row altogether, not just the registration.
                // added_ is cleared with it, or a later cancel would remove a record a second
                // time.
                directory::remove_row(tab, recno);
                if (added_ == recno) added_ = 0;
                idle_captions();
                filling_ = true;
                fill_suppliers();
                filling_ = false;
                select_supplier(suppliers_->currentRow());
                load_details();
                return;
            }
        }
        // The chooser issues the code into the current row of `huncstmr`, so that table must stand
        // on the right record before it opens: the one appended from the list in a period, the row
        // itself in the directory.
        if (allocation) {
            directory::append_from_list(companies, tab);
        } else {
            companies.go(recno);
        }
        first_command_->setText(qk("등록"));
        pending_ = Child::picker;  // the code chooser; nothing else opens meanwhile
        open_cscode41("register", [this, self = QPointer<menu21>(this), recno, allocation] {
            if (!self) return;
            pending_ = Child::none;
            run("menu21.registered", [&] {
                if (allocation) {
                    xbase::Table& list = t("huncstmr1");
                    // The code was issued into the company table; the list of the period is a
                    // separate table and gets it here. Its position may have moved while the
                    // chooser was open, hence the step back to the record.
                    list.go(recno);
                    list.replace("ctcode4", core::g().dctcode4);
                    list.commit();
                }
            });
            // The row is registered now and no longer a candidate for cancelling.
            added_ = 0;
            idle_captions();
            filling_ = true;
            fill_suppliers();
            select_recno(recno);
            filling_ = false;
            load_details();
            if (const auto& redraw = core::windows().fill_toolbar_boxes) redraw();
            activateWindow();
            detail("ctcode4")->setFocus();
        });
    });
}

// The captions are state and not just text: first_command() and fourth_command() read them to
// decide what a click means. Each way out of an entry has to pass here, or the next click would
// register or cancel again.
void menu21::idle_captions() {
    first_command_->setText(qk("신규등록"));
    quit_->setText(qk("종료"));
    copy_->show();
    groups_->show();
}

// Without a matching row, for instance when the condition hides the record, the highlight stays
// where it is. Setting the cell fires the selection handler unless the caller holds filling_.
void menu21::select_recno(std::uint32_t recno) {
    for (int r = 0; r < suppliers_->rowCount(); ++r)
        if (grid_recno(r) == recno) {
            suppliers_->setCurrentCell(r, 0);
            return;
        }
}

void menu21::first_command() {
    if (first_command_->text() == qk("등록")) {
        register_company();
        return;
    }
    run("menu21.new", [this] {
        first_command_->setText(qk("등록"));
        quit_->setText(qk("취소"));
        copy_->hide();
        if (period_.pr2 == 0) {
            // A condition still in force could hide the new row, and then it could be neither
            // highlighted nor edited.
            condition_.clear();
            show_condition();
            directory::append_new(t("huncstmr"), platform::from_qstring(search_[0]->text()));
        } else {
            t("huncstmr1").append_blank();
            t("huncstmr1").commit();
        }
        // Read right after the append, while the table still stands on the new record;
        // fourth_command() uses it to remove the row when the entry is cancelled.
        added_ = edited().recno();
        core::g().dctcode4 = std::string(7, ' ');
        filling_ = true;
        fill_suppliers();
        select_recno(added_);
        filling_ = false;
        select_supplier(suppliers_->currentRow());
        load_details();
        // Going through the list first gives the name box a fresh focus event even when it already
        // had the focus, and that event is what places the cursor.
        suppliers_->setFocus();
        detail("ctname1")->setFocus();
    });
}

void menu21::copy_company() {
    // Only a company that has its code can be copied.
    if (xbase::trim(platform::from_qstring(detail("ctcode4")->text())).empty()) return;
    run("menu21.copy", [this] {
        first_command_->setText(qk("등록"));
        if (period_.pr2 == 0) {
            condition_.clear();
            show_condition();
        }
        xbase::Table& tab = edited();
        tab.go(grid_recno(suppliers_->currentRow()));
        directory::append_copy(tab);
        // Taken before the refill, which moves the table away from the copy just appended.
        const std::uint32_t recno = tab.recno();
        filling_ = true;
        fill_suppliers();
        select_recno(recno);
        filling_ = false;
        select_supplier(suppliers_->currentRow());
        load_details();
        suppliers_->setFocus();
        detail("ctname1")->setFocus();
    });
}

void menu21::fourth_command() {
    if (quit_->text() != qk("취소")) {
        close_screen();
        return;
    }
    run("menu21.cancel", [this] {
        idle_captions();
        // Zero means that no row is waiting, for example after a refused duplicate has already
        // removed it. The number is cleared afterwards so that the removal cannot be repeated.
        if (added_ != 0) directory::remove_row(edited(), added_);
        added_ = 0;
        filling_ = true;
        fill_suppliers();
        filling_ = false;
        select_supplier(suppliers_->currentRow());
        load_details();
        suppliers_->setFocus();
    });
}

void menu21::contacts() {
    if (xbase::trim(platform::from_qstring(detail("ctcode4")->text())).empty()) {
        detail("ctcode4")->setFocus();
        register_company();
        return;
    }
    if (QAbstractButton* phone = toolbar_phone()) phone->click();
}

void menu21::open_postal() {
    if (detail("ctname1")->isReadOnly() || pending_ != Child::none ||
        !core::screen_registered(core::screen::posddd))
        return;
    pending_ = Child::postal;
    // The picker works for two tables, so it is told the alias here, and the table is put on the
    // highlighted company before it opens. Its result is taken up in activated().
    core::g().tdir(4) = period_.pr2 != 0 ? "huncstmr1" : "huncstmr";
    run("menu21.postal", [this] {
        edited().go(grid_recno(suppliers_->currentRow()));
        core::open_screen(core::screen::posddd, {});
    });
}

void menu21::choose_option(int kind) {
    option_ = kind;
    options_[kind]->setChecked(true);
}

void menu21::show_condition() {
    if (condition_box_) condition_box_->setText(q(directory::render(condition_)));
}

// The common path for replacing the condition: the box, the list, the selected supplier and the
// details follow in this order, since each is read from the one before. An empty condition shows
// the whole directory again.
void menu21::apply_condition(directory::Condition c) {
    condition_ = std::move(c);
    show_condition();
    filling_ = true;
    fill_suppliers();
    filling_ = false;
    select_supplier(suppliers_->currentRow());
    load_details();
}

void menu21::find() {
    if (period_.pr2 != 0) return;
    using directory::Kind;
    const auto kind = static_cast<Kind>(option_);
    const std::string text = platform::from_qstring(search_[option_]->text());
    run("menu21.find", [&] {
        if (kind == Kind::name || kind == Kind::telephone) {
            // For names and telephones the first character decides: "@kim" filters the list by
            // "kim", while "kim" keeps the list as it is and moves the highlight to the nearest
            // entry.
            if (text.starts_with('@')) {
                apply_condition({directory::make_term(kind, text.substr(1))});
            } else {
                // Positioning only: the list in name or telephone order, on
                // the first entry at or after the text.
                xbase::Table& companies = t("huncstmr");
                core::use_order(companies, kind == Kind::name ? "ctn1" : "ctt2");
                filling_ = true;
                fill_suppliers();
                filling_ = false;
                // The seek has to follow the refill, which leaves the table at its top. Past the
                // last entry there is no record to go to, and the last row of the list is
                // highlighted instead.
                companies.seek_near(text);
                if (!companies.eof()) {
                    const std::uint32_t at = companies.recno();
                    filling_ = true;
                    select_recno(at);
                    filling_ = false;
                } else if (suppliers_->rowCount() > 0) {
                    suppliers_->setCurrentCell(suppliers_->rowCount() - 1, 0);
                }
                select_supplier(suppliers_->currentRow());
                load_details();
            }
        } else if (kind == Kind::classification && xbase::trim(text).empty()) {
            choose_classification();
            // Leaves before the focus is set below; the chooser has just opened, and its callback
            // sets the focus when it is done.
            return;
        } else {
            apply_condition({directory::make_term(kind, text)});
        }
        suppliers_->setFocus();
    });
}

void menu21::add_term(directory::Join join) {
    if (period_.pr2 != 0) return;
    using directory::Kind;
    const auto kind = static_cast<Kind>(option_);
    const std::string text = platform::from_qstring(search_[option_]->text());
    if (xbase::trim(text).empty()) {
        if (kind == Kind::classification) choose_classification();
        return;
    }
    run("menu21.term", [&] {
        directory::Condition c = condition_;
        // The first term has nothing to be joined to: pressing Or on an empty condition stores it
        // with no join, and the second press adds its term with Or. The work is done on a copy, so
        // a failure leaves the condition in force unchanged.
        c.push_back(directory::make_term(kind, text, c.empty() ? directory::Join::none : join));
        apply_condition(std::move(c));
        suppliers_->setFocus();
    });
}

void menu21::clear_condition() {
    run("menu21.clear", [this] {
        apply_condition({});
        suppliers_->setFocus();
    });
}

void menu21::leave_condition() {
    // Qt sets this mark for typing and resets it on setText(), so a condition written by
    // show_condition() is not parsed back. It is cleared here so that text which cannot be parsed
    // is tried once per edit and not at each loss of focus.
    if (!condition_box_ || !condition_box_->isModified()) return;
    condition_box_->setModified(false);
    auto parsed = directory::parse(platform::from_qstring(condition_box_->text()));
    if (!parsed) return;  // not made of the five kinds of term: ignored
    run("menu21.condition", [&] { apply_condition(std::move(*parsed)); });
}

void menu21::choose_classification() {
    // The chooser closes when it loses the focus, and a second one would compete with it for the
    // same answer slot.
    if (pending_ != Child::none) return;
    pending_ = Child::picker;
    run("menu21.groups", [this] {
        open_cscode41("search", [this, self = QPointer<menu21>(this)] {
            if (!self) return;
            pending_ = Child::none;
            const std::string prefix(xbase::trim(core::g().tdir(5)));
            // The prefix is shown in the classification box, so And or Or can use it as the next
            // term without opening the chooser again.
            search_[2]->setText(q(prefix));
            run("menu21.grouped", [&] {
                apply_condition({directory::make_term(directory::Kind::classification, prefix)});
            });
            if (suppliers_->rowCount() > 0) suppliers_->setCurrentCell(0, 0);
            activateWindow();
            suppliers_->setFocus();
        });
    });
}

menu21* open_menu21(const core::ScreenArgs& with) {
    // The old window is closed before the new one is built, because both work on the same tables
    // and its closing ends the period the tables were opened for.
    if (current_menu21()) g_open->close_screen();
    auto* form = core::build_form<menu21>(with, olist_code, "menu21.load");
    if (!form) return nullptr;
    g_open = form;
    core::show_form(form, form->supplier_grid());
    return form;
}

// A closed window still exists until Qt deletes it, so the pointer alone is not enough.
menu21* current_menu21() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace ordering::ui
