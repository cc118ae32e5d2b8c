#pragma once

// The cost sheet's lower part: the usage grid of the current foodstuff (one
// row per dish that uses it, the "기타" row and fillers) with its two
// standard boxes, the nutrient grid's editing (row 3 stored as the work
// path's own recommended values) and the count box's openers. The steps are
// planning/usage_grid.h's and nutrition_panel.h's; this file only binds them
// to the form's widgets.

namespace planning::ui {

class menu12;

// Builds the usage grid and the standard boxes into the form's usage area,
// sets the row-change hook that refreshes them, and connects the nutrient
// grid and the count box. Called once, at the end of the form's
// construction.
void attach_usage(menu12& form);

}  // namespace planning::ui
