#pragma once

namespace mealreports {

// Registers the screens of the meal-service reports in the core screen
// registry: the weekly plan and its combined-path twin, the weekly menu
// sheet, the food list and recipe cards, and the combined daily log; and
// the re-runner of the daily logs' saving.
void register_screens();

}  // namespace mealreports
