#pragma once

namespace mealreports {

// Registers the screens of the meal-service reports in the core screen
// registry: the weekly plan and its combined-path twin, the weekly menu
// sheet, and the food list and recipe cards.
void register_screens();

}  // namespace mealreports
