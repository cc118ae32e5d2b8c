#pragma once

namespace mealreports {

// Registers the screens of the meal-service reports in the core screen
// registry: the weekly plan and its combined-path twin, the combined daily
// log; and the re-runner of the daily logs' saving.
void register_screens();

}  // namespace mealreports
