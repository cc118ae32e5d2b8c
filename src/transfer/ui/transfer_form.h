#pragma once

// What the two transfer screens do alike: an error reported as the
// application reports any, one instance brought forward, and a new form
// opened over the main window, centred, once every other screen is closed.

#include <exception>

class QLabel;
class QWidget;

namespace transfer::ui {

// An error outside a run's own report, shown as the application shows any.
void report(const char* operation, const std::exception& e);

// The title label in the larger bold font of these screens.
void title_font(QLabel* title);

// An empty progress bar on a track `width` pixels wide, a child of `form`;
// the track (the bar's parent) is what goes into the layout.
QLabel* progress_bar(QWidget* form, int width);

// Brings the open form to the front; false when there is none.
bool bring_forward(QWidget* open);

// Closes every other screen and table first and gives the main window, the
// parent of the new form (none without one).
QWidget* parent_after_cleanup();

// Shows a new form centred on its screen.
void show_centred(QWidget* form);

}  // namespace transfer::ui
