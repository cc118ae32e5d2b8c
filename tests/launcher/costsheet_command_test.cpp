// The planning launcher's cost button: enabled once the cost sheet is
// registered, it closes the registered screens, marks "me12" open and opens
// the sheet with the day, the work path, the folders, the caption and its
// menu code.

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "launcher/ui/menulist.h"
#include "launcher_fixture.h"
#include "support/recording_screens.h"

namespace {

using namespace launchertest;

class CostSheetCommand : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        fixed_date();
    }
};

TEST_F(CostSheetCommand, OpensTheSheetThroughTheRegistry) {
    core::unregister_screen(core::screen::menu12);
    {
        auto form = std::make_unique<launcher::ui::menulist>("menu1100");
        form->show();
        EXPECT_FALSE(form->button(2)->isEnabled());
    }
    testsupport::RecordingScreens rec{core::screen::menu12};
    // A screen registered open is closed before the sheet opens.
    int closed = 0;
    core::olist_mark("me31", 1);
    core::register_open_screen("me31", [&] {
        ++closed;
        core::forget_open_screen("me31");
    });
    auto form = std::make_unique<launcher::ui::menulist>("menu1100");
    form->show();
    QPushButton* b = form->button(2);
    ASSERT_TRUE(b->isEnabled());
    b->click();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(rec.openings().size(), 1u);
    const auto& o = rec.openings()[0];
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "경비계산--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_arg(o.with, 1), "menu1100");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030507");
    EXPECT_EQ(core::text_of(o.state.tymd(8)).substr(1), "4");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), lunch_folder);
    EXPECT_EQ(core::olist_state("me12"), 1);
    core::olist_mark("me12", 0);
}

}  // namespace
