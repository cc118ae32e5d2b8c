/*
 * Puts the combined log's screen object into the shared log window and keeps track of the one open
 * instance. Typing in a menu line goes straight into screen_->log.menu, and refresh_own carries
 * the stored lines back to the boxes. open_report33 closes a window that is still open before it
 * builds the next, with g_open telling which one that is.
 */
#include "mealreports/ui/report33.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTableWidget>

#include "core/form_close.h"
#include "core/lbase.h"
#include "core/windows.h"
#include "mealreports/ui/week_sheet_form.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace mealreports::ui {

namespace {

// Turns null by itself when Qt deletes the window, so it can't dangle.
QPointer<report33> g_open;

}  // namespace

report33::report33(const std::string& caption, const std::string& menu_code, QWidget* parent)
    : LogWindow(parent), screen_(std::make_unique<DailyLog33Screen>(caption, menu_code)) {
    setup(screen_.get(), report33_code);
}

report33::~report33() {
    // screen_ still exists here, as members are destroyed after this body. The helper swallows
    // standard exceptions, which must not leave a destructor.
    if (!closed()) close_unreported(*screen_);
    if (g_open == this) g_open = nullptr;
}

QLayout* report33::dish_block(QLineEdit* date, QLineEdit* place) {
    auto* lines = new QGridLayout;
    lines->addWidget(new QLabel(QString::fromUtf8("오늘의 식단명"), this), 0, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        menus_[i] = new core::ltextbox(this);
        lines->addWidget(menus_[i], 1 + i, 0, 1, 2);
        // textEdited fires for typing but not for setText, so refresh_own doesn't write its
        // trimmed text back into the log.
        connect(menus_[i], &QLineEdit::textEdited, this, [this, i](const QString& t) {
            screen_->log.menu[static_cast<std::size_t>(i)] = platform::from_qstring(t);
        });
    }
    lines->addWidget(date, 4, 0);
    lines->addWidget(place, 4, 1);
    return lines;
}

void report33::refresh_own() {
    for (int i = 0; i < 3; ++i)
        menus_[i]->setText(
            platform::to_qstring(xbase::rtrim(screen_->log.menu[static_cast<std::size_t>(i)])));
}

void report33::close_log() { screen_->close(x(), y()); }

report33* open_report33(const std::string& caption, const std::string& menu_code) {
    if (current_report33()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new report33(caption, menu_code, parent);
    g_open = form;
    core::show_form(form, form->sheet());
    return form;
}

report33* current_report33() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace mealreports::ui
