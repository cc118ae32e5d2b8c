/*
 * Holds the steps the transfer screens share for errors, titles, progress and opening. A screen
 * first tries bring_forward, and only without an open form takes its parent from
 * parent_after_cleanup and ends with show_centred. The application's hooks come from
 * core::windows(), and each is tested before the call because it may be unset.
 */
#include "transfer/ui/transfer_form.h"

#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <string>

#include "core/lbase.h"
#include "core/windows.h"
#include "platform/dialogs.h"
#include "xbase/error.h"

namespace transfer::ui {

void report(const char* operation, const std::exception& e) {
    int number = 0;
    // An exception of another type keeps number 0.
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    if (const auto& show = core::windows().report_error) {
        show(number, operation, 0, e.what());
        return;
    }
    // Without the hook, the same operation, number and text go into a message box.
    platform::message_box(std::string(operation) + "\n" + std::to_string(number) + "\n" + e.what(),
                          "morva95", platform::Buttons::ok, platform::Icon::stop);
}

void title_font(QLabel* title) {
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
}

QLabel* progress_bar(QWidget* form, int width) {
    auto* track = new QWidget(form);
    track->setFixedSize(width, 12);
    auto* bar = new core::llabel(track);
    bar->setObjectName("Label4");
    bar->setText(" ");
    bar->setAutoFillBackground(true);
    bar->setStyleSheet("background-color: #1f4fa0;");
    // Zero width is the empty state; the track's fixed width is the full one.
    bar->setGeometry(0, 0, 0, 12);
    return bar;
}

bool bring_forward(QWidget* open) {
    if (!open) return false;
    open->show();
    open->raise();
    open->activateWindow();
    return true;
}

QWidget* parent_after_cleanup() {
    if (const auto& clean = core::windows().cleanup) clean();
    // Asked for only after the cleanup has run.
    if (auto& w = core::windows(); w.main_window) return w.main_window();
    return nullptr;
}

void show_centred(QWidget* form) {
    if (QScreen* s = form->screen()) {
        const QRect area = s->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->show();
}

}  // namespace transfer::ui
