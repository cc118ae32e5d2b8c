// The screen registry: openers by code, what an opening carries, and the
// recording openers the tests of the callers use.

#include "core/screens.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/recording_screens.h"

namespace {

using core::ScreenArgs;

// Every test leaves the registry as it found it.
class ScreenRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto code : {"demo1", "demo2"}) core::unregister_screen(code);
    }
};

TEST_F(ScreenRegistry, ACodeOpensOnlyOnceItHasAnOpenerAndTheLatestOneWins) {
    EXPECT_FALSE(core::screen_registered("demo1"));
    EXPECT_FALSE(core::open_screen("demo1", {std::string("caption")}));
    EXPECT_FALSE(core::screen_opener("demo1"));

    std::vector<std::string> opened;
    core::register_screen("demo1", [&](const ScreenArgs& with) {
        opened.push_back("first " + core::text_arg(with, 0));
    });
    core::register_screen("demo1", [&](const ScreenArgs& with) {
        opened.push_back("second " + core::text_arg(with, 0));
    });
    EXPECT_TRUE(core::screen_registered("demo1"));
    EXPECT_FALSE(core::screen_registered("demo2"));
    // Codes are exact: no case folding, no trimming.
    EXPECT_FALSE(core::screen_registered("DEMO1"));
    EXPECT_FALSE(core::screen_registered("demo1 "));
    EXPECT_TRUE(core::open_screen("demo1", {std::string("caption")}));
    EXPECT_EQ(opened, (std::vector<std::string>{"second caption"}));

    core::unregister_screen("demo1");
    EXPECT_FALSE(core::screen_registered("demo1"));
    EXPECT_FALSE(core::open_screen("demo1"));
    core::unregister_screen("demo1");  // a code without an opener: nothing to do
}

TEST_F(ScreenRegistry, EmptyCodesAndEmptyOpenersAreRefused) {
    EXPECT_THROW(core::register_screen("", [](const ScreenArgs&) {}), std::invalid_argument);
    EXPECT_THROW(core::register_screen("demo1", core::Opener{}), std::invalid_argument);
    EXPECT_FALSE(core::screen_registered("demo1"));
    EXPECT_FALSE(core::screen_registered(""));
}

TEST_F(ScreenRegistry, AnOpenerMayForgetItselfAndErrorsReachTheCaller) {
    int runs = 0;
    core::register_screen("demo1", [&](const ScreenArgs&) {
        core::unregister_screen("demo1");  // destroys the registered copy
        ++runs;
    });
    EXPECT_TRUE(core::open_screen("demo1"));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(core::open_screen("demo1"));

    core::register_screen("demo2", [](const ScreenArgs&) { throw std::runtime_error("no table"); });
    EXPECT_THROW(core::open_screen("demo2"), std::runtime_error);
}

TEST_F(ScreenRegistry, ArgumentsAreReadByPositionAndType) {
    const ScreenArgs with{std::string("caption"), 1.0, false};
    EXPECT_EQ(core::text_arg(with, 0), "caption");
    EXPECT_EQ(core::text_arg(with, 1), "");  // a number
    EXPECT_EQ(core::text_arg(with, 5), "");  // missing
    EXPECT_EQ(core::number_arg(with, 1), 1.0);
    EXPECT_EQ(core::number_arg(with, 0), 0);  // a text
    EXPECT_EQ(core::number_arg(with, 2), 0);  // a logical
    EXPECT_EQ(core::number_arg(with, 3), 0);  // missing
}

TEST_F(ScreenRegistry, RecordingOpenersKeepWhatWasHandedOverAndPutTheOldOnesBack) {
    int real = 0;
    core::register_screen("demo1", [&](const ScreenArgs&) { ++real; });
    core::g().reset();
    {
        testsupport::RecordingScreens rec{"demo1", "demo2"};
        rec.add("demo1");  // twice: still the real one comes back
        core::g().tdata(7) = std::string("10203");
        EXPECT_TRUE(core::open_screen("demo1", {std::string("a"), 2.0}));
        core::g().tdata(7) = std::string("99999");
        EXPECT_TRUE(core::open_screen("demo2"));
        ASSERT_EQ(rec.codes(), (std::vector<std::string>{"demo1", "demo2"}));
        EXPECT_EQ(rec.openings()[0].with, (ScreenArgs{std::string("a"), 2.0}));
        // The state as the screen found it, not as it is now.
        EXPECT_EQ(core::text_of(rec.openings()[0].state.tdata(7)), "10203");
        EXPECT_EQ(core::text_of(rec.openings()[1].state.tdata(7)), "99999");
        EXPECT_EQ(real, 0);
    }
    EXPECT_TRUE(core::screen_registered("demo1"));
    EXPECT_FALSE(core::screen_registered("demo2"));
    core::open_screen("demo1");
    EXPECT_EQ(real, 1);
    core::g().reset();
}

}  // namespace
