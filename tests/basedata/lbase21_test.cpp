// The foodstuff screen's rules that need no table: the modes its caption
// opens, the heights and colours of its states, the print line's numbers,
// and its place in the screen registry.

#include "basedata/lbase21.h"

#include <gtest/gtest.h>

#include "basedata/register.h"
#include "core/screens.h"
#include "xbase/codepage.h"

namespace {

using xbase::K;

TEST(Lbase21Caption, BytesOneToEightAndElevenToFourteenChooseTheMode) {
    using basedata::Lbase21Mode;
    const std::pair<const char*, Lbase21Mode> cases[] = {
        {"기초자료--식품.한빛.본관.1--", Lbase21Mode::editor},
        {"재료선택--식품.한빛.본관.1.중식.", Lbase21Mode::picker},
        {"재료추가--시장물가조사", Lbase21Mode::adder},
        {"권장영양--기준", Lbase21Mode::intake},
        {"기초자료--메뉴.", Lbase21Mode::none},  // the dish screen's, not ours
        {"기초자료", Lbase21Mode::none},
        {"", Lbase21Mode::none},
    };
    for (const auto& [caption, mode] : cases)
        EXPECT_EQ(basedata::lbase21_mode(K(caption)), mode) << caption;
    // The picker's caption carries the caller's own from its ninth byte.
    EXPECT_EQ(basedata::picker_caption(K("메뉴등록--한빛.본관.")),
              K("재료선택--식품.--한빛.본관."));
}

TEST(Lbase21States, HeightsAndColours) {
    using basedata::ListState;
    EXPECT_EQ(basedata::state_height(ListState::list), 165);
    EXPECT_EQ(basedata::state_height(ListState::print_range), 213);
    EXPECT_EQ(basedata::state_height(ListState::unit_link), 361);
    EXPECT_EQ(basedata::state_height(ListState::pick), 165);
    EXPECT_TRUE(basedata::state_cyan(ListState::unit_link));
    EXPECT_FALSE(basedata::state_cyan(ListState::list));
    EXPECT_FALSE(basedata::state_shows_deleted(ListState::unit_link));
    EXPECT_FALSE(basedata::state_shows_deleted(ListState::pick));
}

TEST(Lbase21Print, NumbersAreThirteenCharactersAndZeroIsBlank) {
    const std::pair<double, const char*> cases[] = {
        {1234.5, "    1,234.500"},      {0, "             "},     {0.25, "        0.250"},
        {9999999.999, "9,999,999.999"}, {-12.5, "      -12.500"}, {123456789, "*************"},
    };
    for (const auto& [v, s] : cases) EXPECT_EQ(basedata::print_number(v), s) << v;
}

TEST(Lbase21Registry, RegisteringEnablesTheFoodstuffScreen) {
    core::unregister_screen(core::screen::lbase21);
    ASSERT_FALSE(core::screen_registered(core::screen::lbase21));
    basedata::register_screens();
    EXPECT_TRUE(core::screen_registered(core::screen::lbase21));
    // A caption that names no mode of this screen opens nothing.
    EXPECT_TRUE(core::open_screen(core::screen::lbase21, {K("기초자료--메뉴.")}));
    core::unregister_screen(core::screen::lbase21);
}

}  // namespace
