#pragma once

// The recipe cards of a day: for each dish of the day, in position order,
// an empty row opening its card ("a"), its heading ("b": the running number
// in two characters, ". " and the name), its ingredient lines ("c") and its
// cooking text ("d"); then, when the cost list holds what no dish uses, a
// heading ". 별미 재료 추가" with those ingredients. Texts are CP949 bytes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/food_list.h"

namespace mealreports {

// Ingredient lines break once they have passed this many bytes.
inline constexpr std::size_t ingredient_break = 65;

struct CardLine {
    char id = 'a';
    std::string text;
    bool operator==(const CardLine&) const = default;
};

// The card lines of the dishes with their amounts (print1's, in key
// order). `cook` gives a dish's cooking text, empty when the dish has no
// record or no text. `last_line` gets the last ingredient line built.
std::vector<CardLine> card_lines(const std::vector<DayDish>& dishes,
                                 const std::vector<DishAmount>& amounts,
                                 const std::function<std::string(std::string_view)>& cook,
                                 std::string* last_line = nullptr);

}  // namespace mealreports
