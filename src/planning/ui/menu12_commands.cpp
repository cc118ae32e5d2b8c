/*
 * Wires nine of the form's buttons to the cost sheet's commands and sets which of them are
 * enabled. Each click passes through one wrapper, which drops it once the form is released and
 * reports what the command throws. Commands that return true for a change are followed by a
 * refresh of the form; the day moves end in its release, and "From" arms it for the next focus
 * return.
 */
#include "planning/ui/menu12_commands.h"

#include <QPushButton>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/screens.h"
#include "planning/costsheet_commands.h"
#include "planning/ui/menu12.h"

namespace planning::ui {

namespace {

// The form is the connection's context object, so the connection ends with it. The handler is kept
// as a bare pointer and must outlive the connection, which a string literal does.
void connect_command(menu12& form, QPushButton* button, const char* handler,
                     std::function<void()> command) {
    if (button == nullptr) return;
    QObject::connect(button, &QPushButton::clicked, &form,
                     [&form, handler, command = std::move(command)] {
                         if (form.released()) return;
                         // Qt does not support exceptions leaving a slot, so they end here.
                         try {
                             command();
                         } catch (const std::exception& e) {
                             report_handler_error(e, handler);
                         }
                     });
}

void enable(QPushButton* button, bool on) {
    if (button != nullptr) button->setEnabled(on);
}

}  // namespace

void attach_commands(menu12& form) {
    CostSheetRun& run = form.run();
    const bool combined = run.combined();
    using core::screen_registered;
    namespace screen = core::screen;

    // Registration is read once, here; a screen registered later does not enable its button.
    enable(form.bar_button(1), screen_registered(screen::report1));
    enable(form.bar_button(2), screen_registered(screen::report1));
    enable(form.bar_button(3), screen_registered(combined ? screen::report33 : screen::report3));
    // Buttons 7, 9 and 11 depend on no registered screen.
    enable(form.bar_button(7), true);
    enable(form.bar_button(8), screen_registered(screen::menu31));
    enable(form.bar_button(9), true);
    enable(form.bar_button(11), true);
    enable(form.graph_button(), screen_registered(screen::graph));
    enable(form.from_button(), !combined && screen_registered(screen::llist));

    auto card = [&form, &run](Card which) {
        if (open_card(run, which)) form.refresh();
    };
    connect_command(form, form.bar_button(1), "press_item_card", [card] { card(Card::items); });
    connect_command(form, form.bar_button(2), "press_cooking_card",
                    [card] { card(Card::cooking); });
    connect_command(form, form.bar_button(3), "press_daily_log", [&run] { open_daily_log(run); });

    // The day moves close the sheet; its closing opens the new day's.
    auto move = [&form, &run](int direction) {
        // The move must be handed over before the release, because the closing reads which day to
        // open next: -1 for yesterday, 1 for tomorrow.
        hand_over_day_move(run, direction);
        form.release();
    };
    connect_command(form, form.bar_button(7), "press_yesterday", [move] { move(-1); });
    connect_command(form, form.bar_button(9), "press_tomorrow", [move] { move(1); });

    connect_command(form, form.bar_button(8), "press_inout", [&run] { open_stock_window(run); });

    connect_command(form, form.bar_button(11), "press_latest_prices", [&form, &run] {
        if (latest_prices(run)) form.refresh();
    });

    connect_command(form, form.graph_button(), "press_graph", [&run] { open_chart(run); });

    // The chooser's copy is pasted when the sheet regains the focus with
    // code 2, by the form's own dispatch.
    connect_command(form, form.from_button(), "press_from", [&form, &run] {
        // Armed only when the chooser reports success; otherwise no return is awaited.
        if (open_copy_chooser(run)) form.arm();
    });
}

}  // namespace planning::ui
