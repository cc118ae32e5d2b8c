// The planning launcher's plan button on the form: enabled once the plan
// maker is registered, handing it the chosen day, the work path, the folders,
// its caption and the launcher's menu code with "me11" marked open; and the
// week grid showing the stored plan when the launcher regains the focus.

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
#include "xbase/codepage.h"

namespace {

using namespace launchertest;

class PlanCommand : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        fixed_date();
    }
};

TEST_F(PlanCommand, PlanButtonOpensThePlanMakerOnTheChosenDay) {
    core::unregister_screen(core::screen::menu11);
    {
        auto form = std::make_unique<launcher::ui::menulist>("menu1100");
        form->show();
        EXPECT_FALSE(form->button(1)->isEnabled());
    }
    testsupport::RecordingScreens rec{core::screen::menu11};
    auto form = std::make_unique<launcher::ui::menulist>("menu1100");
    form->show();
    QPushButton* b = form->button(1);
    EXPECT_EQ(b->text().toStdString(), "식단짜기");
    ASSERT_TRUE(b->isEnabled());
    b->click();

    ASSERT_EQ(rec.openings().size(), 1u);
    const auto& o = rec.openings()[0];
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "식단짜기--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_arg(o.with, 1), "menu1100");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030507");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), lunch_folder);
    EXPECT_EQ(o.state.tdir(3), "sfdbf");
    EXPECT_EQ(core::olist_state("me11"), 1);

    // What the plan maker stored shows when the launcher has the focus again.
    plan("20030507", " 1", "볶음밥");
    launcher::Launcher& l = form->logic();
    EXPECT_TRUE(l.regain_focus());
    l.grid().go(1);
    EXPECT_EQ(u(xbase::rtrim(l.grid().str("mwed"))), "볶음밥");
}

}  // namespace
