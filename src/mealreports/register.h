#pragma once

namespace mealreports {

// Registers the screens of the meal-service reports in the core screen
// registry: the weekly plan and its combined-path twin, and the weekly
// menu sheet.
void register_screens();

}  // namespace mealreports
