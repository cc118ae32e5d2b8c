// The launchers' six stock commands as the form shows them: enabled once the
// stock in/out window is registered, each handing the window what its
// opening reads (day, week digits, work path, folders, caption, menu code)
// and marking its registry entry open.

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

class StockCommand : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        fixed_date();
    }
};

struct CommandCase {
    const char* launcher;  // the launcher's menu code
    int button;            // Command1, Command2 or Command6
    const char* shown;     // the button's caption
    const char* prefix;    // the window's caption before "--"
    const char* mode;      // the window's menu code
    const char* olist;     // its registry entry
};

TEST_F(StockCommand, SixCommandsOpenTheWindow) {
    const CommandCase cases[] = {
        {"menu3100", 1, "식품입출", "식품입출", "menu3100", "me31"},
        {"menu3100", 2, "소물입출", "소물입출", "menu3200", "me32"},
        {"menu2100", 2, "소물발주", "시장물가", "menu3200", "me32"},
        {"menu4240", 1, "식품인쇄", "종합인쇄", "menu4240", "me32"},
        {"menu4240", 6, "종합인쇄", "종합인쇄", "menu4240", "me32"},
        {"menu4240", 2, "소물인쇄", "종합인쇄", "menu3200", "me32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.launcher) + " " + c.shown);
        core::unregister_screen(core::screen::menu31);
        {
            auto form = std::make_unique<launcher::ui::menulist>(c.launcher);
            form->show();
            EXPECT_FALSE(form->button(c.button)->isEnabled());
        }
        testsupport::RecordingScreens rec{core::screen::menu31};
        auto form = std::make_unique<launcher::ui::menulist>(c.launcher);
        form->show();
        QPushButton* b = form->button(c.button);
        ASSERT_TRUE(b->isVisible());
        EXPECT_EQ(b->text().toStdString(), c.shown);
        ASSERT_TRUE(b->isEnabled());
        b->click();
        ASSERT_EQ(rec.openings().size(), 1u);
        const auto& o = rec.openings()[0];
        EXPECT_EQ(u(core::text_arg(o.with, 0)),
                  std::string(c.prefix) + "--학교.식당.1라인.중식.   05 / 07 (수)");
        EXPECT_EQ(core::text_arg(o.with, 1), c.mode);
        EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030507");
        EXPECT_EQ(core::text_of(o.state.tymd(8)).substr(1), "4");  // a Wednesday
        EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
        EXPECT_EQ(o.state.tdir(1), "basedata\\");
        EXPECT_EQ(o.state.tdir(2), lunch_folder);
        EXPECT_EQ(core::olist_state(c.olist), 1);
        core::olist_mark(c.olist, 0);
    }
}

}  // namespace
