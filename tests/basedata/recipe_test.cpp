/*
 * Checks how a unit text is judged to be kilograms under the rules of two callers, and how a
 * copied dish gets a name that fits a 20-byte key.
 */
#include "basedata/recipe.h"

#include <gtest/gtest.h>

#include "xbase/codepage.h"

namespace {

using basedata::KgRule;
using xbase::K;

TEST(RecipeKgTest, EachCallerHasItsOwnKgTest) {
    struct Case {
        const char* unit;
        bool dish_editor, plan_maker;
    } cases[] = {
        {"kg  ", true, true},   {"KG  ", true, false},  {"Kg", true, false},
        {" kg ", true, false},  // the plan maker looks at the first bytes as stored
        {"kgs ", true, true},   {"g   ", false, false}, {"k   ", false, false},
        {"    ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        // The plan maker's rule also minds upper and lower case, so KG passes only the dish
        // editor; kgs passes both, as the letter after kg does not matter.
        EXPECT_EQ(basedata::counts_as_kg(c.unit, KgRule::dish_editor), c.dish_editor);
        EXPECT_EQ(basedata::counts_as_kg(c.unit, KgRule::plan_maker), c.plan_maker);
    }
    EXPECT_FALSE(basedata::counts_as_kg(K("개"), KgRule::dish_editor));
}

TEST(RecipeNames, CopyNameKeepsWholeCharactersWithinTwentyBytes) {
    struct Case {
        const char* dish;
        const char* copy;
    } cases[] = {
        {"국", "2-국"},
        {"가나다라마바사아자차", "2-가나다라마바사아자"},  // 20 bytes: the first 18 remain
        {"a가나다라마바사아자", "2-a가나다라마바사아"},    // a syllable across byte 20 goes whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        // In the last case 2 bytes of prefix, 1 for the a and 18 for nine Korean syllables make
        // 21, so the ninth syllable goes and the other 19 bytes are filled up to 20.
        EXPECT_EQ(basedata::copy_name(K(c.dish)), basedata::dish_key(K(c.copy)));
        EXPECT_EQ(basedata::copy_name(K(c.dish)).size(), 20u);
    }
}

}  // namespace
