/*
 * Adds to the shared daily log window the dish name box, the head-count command and the choice of
 * ingredient order. The base class runs the window and calls back through the virtual methods
 * here, while the logic lives in a DailyLog3Screen owned by this class. The head counts make a
 * round trip: press_head_counts() opens their screen and tells focus_ to expect its end,
 * returned() waits until it has closed, and head_counts_returned() then closes this log. If the
 * screen object's close() answers true, close_log() opens a new window.
 */
#include "mealreports/ui/report3.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "basedata/ui/lbase51.h"
#include "core/focus_return.h"
#include "core/form_close.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "mealreports/ui/week_sheet_form.h"
#include "planning/costsheet_order.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace mealreports::ui {

namespace {

QPointer<report3> g_open;

constexpr const char* head_counts_code = "heads";

}  // namespace

report3::report3(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : LogWindow(parent), screen_(std::make_unique<DailyLog3Screen>(caption, menu_code)) {
    // Cannot move into the base constructor: screen_ is initialised after the base, and virtual
    // calls made there would not reach this class's overrides.
    setup(screen_.get(), report3_code);
}

report3::~report3() {
    // Must be done here, as screen_ is destroyed before the base destructor runs and the base
    // holds only a bare pointer to it.
    if (!closed()) close_unreported(*screen_);
    if (g_open == this) g_open = nullptr;
}

QLayout* report3::dish_block(QLineEdit* date, QLineEdit* place) {
    auto* lines = new QGridLayout;
    lines->addWidget(new QLabel(QString::fromUtf8("오늘의 식단명"), this), 0, 0, 1, 2);
    dishes_ = new core::ltextbox(this);
    lines->addWidget(dishes_, 1, 0, 1, 2);
    connect(dishes_, &QLineEdit::textEdited, this,
            [](const QString& t) { core::g().pdata(1, 7) = platform::from_qstring(t); });
    lines->addWidget(date, 2, 0);
    lines->addWidget(place, 2, 1);
    // The empty row 3 takes up spare height, keeping the boxes together at the top.
    lines->setRowStretch(3, 1);
    return lines;
}

void report3::add_commands(QHBoxLayout* bar) {
    auto* heads = text_button(this, "급식인원", "급식인원 창을 엽니다.");
    heads->setEnabled(core::screen_registered(core::screen::lbase51));
    connect(heads, &QPushButton::clicked, this, [this] { press_head_counts(); });
    order_ = new QComboBox(this);
    for (int n = 1; n <= 4; ++n)
        order_->addItem(
            QString::fromUtf8(planning::list_order_caption(n).data(),
                              static_cast<int>(planning::list_order_caption(n).size())));
    order_->setToolTip(QString::fromUtf8("식품 재료의 나열 순서를 지정합니다."));
    // Connected after the entries are added, because adding the first one already changes the
    // current index. Entries count from 0 and orders from 1, so index 2 means order 3.
    connect(order_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_ && i >= 0) press_list_order(i + 1);
    });
    bar->insertWidget(0, heads);
    bar->addWidget(order_);
}

void report3::refresh_own() {
    dishes_->setText(platform::to_qstring(xbase::rtrim(pdata_text(1, 7))));
    order_->setCurrentIndex(screen_->log.list_order - 1);
    order_->setVisible(screen_->list_order_shown());
}

void report3::press_head_counts() {
    // Tested again because the method can be called without the button, which is disabled in this
    // case.
    if (!core::screen_registered(core::screen::lbase51)) return;
    try {
        const std::string title = screen_->open_head_counts();
        // The head counts are never open twice.
        if (core::olist_state("lb51") == 1) core::close_open_screen("lb51");
        core::olist_mark("lb51", 1);
        core::open_screen(core::screen::lbase51, {1.0, title});
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    // Comes after the opening, since current_lbase51() has no window to give before it. A failed
    // opening returns above, so nothing is awaited.
    focus_->expect(head_counts_code, basedata::ui::current_lbase51());
}

void report3::returned(const std::string& code) {
    // Acted on once the head-count screen has closed.
    if (code == head_counts_code && screen_->head_counts_pending() &&
        !basedata::ui::current_lbase51())
        head_counts_returned();
}

void report3::head_counts_returned() {
    // The expectation is dropped first, so that a further focus change does not report the same
    // return again.
    focus_->clear();
    try {
        screen_->head_counts_returned();
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    close_screen();
}

void report3::press_list_order(int order) {
    try {
        screen_->set_list_order(order);
    } catch (const std::exception& e) {
        report(e);
    }
    // After a failure this sets the list back to the order the log still holds.
    refresh();
}

void report3::close_log() {
    // False means an ordinary closing with nothing to reopen.
    if (!screen_->close(x(), y())) return;
    // The restart after the head counts: the same day opened again.
    auto& g = core::g();
    open_report3(core::text_of(g.tdata(5)), core::text_of(g.tdata(6)));
}

report3* open_report3(const std::string& caption, const std::string& menu_code) {
    if (current_report3()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new report3(caption, menu_code, parent);
    g_open = form;
    core::show_form(form, form->sheet());
    return form;
}

report3* current_report3() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace mealreports::ui
