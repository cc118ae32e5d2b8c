// The planning launcher's pop-up command "급식인원" on the real head-count
// screen: a new day seeded from the nearest earlier day, the question for
// counts of a template without persons fed, the deletion of a day, and the
// persons fed the launcher writes into the day's plan rows when it gets the
// focus back.

#include <gtest/gtest.h>

#include <QPushButton>
#include <string>
#include <utility>
#include <vector>

#include "basedata/register.h"
#include "basedata/ui/lbase51.h"
#include "core/globals.h"
#include "core/lpopup.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "launcher/menulist.h"
#include "launcher_fixture.h"
#include "platform/qtext.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

using launcher::Launcher;
using xbase::K;
using xbase::Table;
using namespace launchertest;

constexpr const char* day = "20030507";  // the working date, column 4 of its week
// Spinner indexes on the head-count screen. The running total is shown there in persons but stored
// in thousands, so a stored 1.2 appears as 1200.
constexpr int kGrade1 = 11, kRunning = 19, kDayCounter = 39;

// One count to seed: a row is picked by its group and UTF-8 name together, then given this stock.
struct Stock {
    const char* group;
    const char* name;
    double stock;
};

// Runs the launcher and the real screen against tables in the work folder. SetUp gives the day two
// plan rows, which is why each expected result of fed() holds two equal values.
class HeadCountCommand : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher(/*logged_in=*/false);
        fixed_date();
        core::create_lpopup();
        make(work(), datastore::Folder::work, "sfdbf4a");
        make(work(), datastore::Folder::work, "sfdbf4a1");
        // Saved before register_screens() puts the real screen's opener in its place, so that
        // TearDown can restore whatever was registered, or unregister the code if nothing was.
        saved_ = core::screen_opener(core::screen::lbase51);
        basedata::register_screens();
        plan(day, " 1", "밥");
        plan(day, " 2", "국");
    }
    void TearDown() override {
        // A test may end with the screen still open. If it has already closed, the pointer is null
        // and the delete does nothing.
        delete basedata::ui::current_lbase51();
        if (saved_)
            core::register_screen(core::screen::lbase51, saved_);
        else
            core::unregister_screen(core::screen::lbase51);
        launchers_.clear();
        core::release_lpopup();
        LauncherFixture::TearDown();
    }

    // Appends the full set of count rows for one date, as meal_count_rows() lists them. Rows not
    // named in stocks keep the blank stock of a new record, and a group and name pair that matches
    // no listed row is silently dropped.
    void rows(const char* table, const char* key, const std::vector<Stock>& stocks) {
        auto t = Table::open(work() / table);
        for (const auto& r : datastore::meal_count_rows()) {
            t->append_blank();
            t->replace("yyyy", std::string(key, 4));
            t->replace("mm", std::string(key + 4, 2));
            t->replace("dd", std::string(key + 6, 2));
            t->replace("foodstuffs", xbase::to_cp949(r.foodstuffs));
            t->replace("std1", xbase::to_cp949(r.std1));
            t->replace("std2", xbase::to_cp949(r.std2));
            t->replace("ssort", r.ssort);
            for (const Stock& s : stocks)
                if (std::string(s.group) == r.ssort && std::string(s.name) == r.foodstuffs)
                    t->replace("stock", s.stock);
        }
    }
    // Template rows carry no date: the eight blanks fill yyyy, mm and dd with spaces.
    void templ(const std::vector<Stock>& stocks) { rows("sfdbf4a1.dbf", "        ", stocks); }
    // Reads through the open work area, so the table must be in use under this alias, without
    // ".dbf". Returns -1 when no row matches, which keeps a missing row apart from a stored zero.
    double stock(const char* table, const char* key, const char* group, const char* name) {
        Table& t = xbase::WorkAreas::global().get(table);
        double v = -1;
        // The field comes back at its full width of 20 bytes, so the name is converted first and
        // padded after: "1 학년" is 6 bytes in CP949 and gets 14 blanks.
        const std::string want = xbase::pad_bytes(xbase::to_cp949(name), 20);
        t.scan([&](Table& r) {
            if (r.str("yyyy") + r.str("mm") + r.str("dd") == key && r.str("ssort") == group &&
                r.str("foodstuffs") == want) {
                v = r.num("stock");
                return false;
            }
            return true;
        });
        return v;
    }
    // The servings of the day's plan rows.
    std::vector<double> fed() {
        auto& areas = xbase::WorkAreas::global();
        // Closing the shared work area first gets the launcher's changes written out before the
        // file is opened again here. The alias stays closed afterwards.
        if (areas.used("sfdbf1")) areas.close("sfdbf1");
        auto t = Table::open(work() / "sfdbf1.dbf");
        std::vector<double> out;
        t->scan([&](Table& r) {
            if (r.str("yyyy") + r.str("mm") + r.str("dd") == day) out.push_back(r.num("man"));
            return true;
        });
        return out;
    }
    // The pop-up command "급식인원" on the day's header: the screen it opened.
    basedata::ui::lbase51& head_counts(Launcher& l) {
        EXPECT_TRUE(l.header_popup(4, false));
        EXPECT_TRUE(core::g().lpopup->button(5)->isEnabled());
        // Pressing only leaves the command behind; the launcher's rclick() then takes it and opens
        // the screen.
        core::g().lpopup->press(5);
        l.rclick();
        auto* f = basedata::ui::current_lbase51();
        EXPECT_NE(f, nullptr);
        return *f;
    }
    static void type(basedata::ui::lbase51& f, int i, std::int64_t v) {
        f.spinner(i)->set_value(v);
        // Emitted by hand after the value is set, so the screen handles it as an edit made by the
        // user.
        emit f.spinner(i)->value_edited(v);
    }

    testsupport::DialogScript dialogs_;
    core::Opener saved_;
};

TEST_F(HeadCountCommand, ANewDayCarriesTheNearestEarlierDayAndItsPersonsFedReachThePlan) {
    templ({{"9", "1 학년", 300}, {"9", "2 학년", 20}});
    // Day E two days before, none in between.
    rows("sfdbf4a.dbf", "20030505", {{"9", "학생누계", 1.2}, {"B", "연급식회수", 7}});
    Launcher& l = open_launcher("menu1100");
    auto& f = head_counts(l);
    EXPECT_EQ(u(platform::from_qstring(f.windowTitle())),
              "급식인원-학교.식당.1라인.중식.2003." + u(l.header(4)));
    EXPECT_EQ(f.spinner(kDayCounter)->value(), 8);
    EXPECT_EQ(f.spinner(kRunning)->value(), 1520);
    EXPECT_TRUE(dialogs_->asked().empty());
    EXPECT_EQ(core::olist_state("lb51"), 1);

    f.press_done();
    EXPECT_EQ(core::olist_state("lb51"), 0);
    // Must follow press_done(), which saves the counts that this call sums into the plan rows.
    // False means the grid needs no refill.
    EXPECT_FALSE(l.regain_focus());
    EXPECT_EQ(fed(), (std::vector<double>{320, 320}));
}

TEST_F(HeadCountCommand, ATemplateWithoutPersonsFedAsksOnceAndTakesTheTypedCounts) {
    // Every template row exists but holds no persons, which is what brings up the question; the
    // answer has to be scripted before the screen opens.
    templ({});
    dialogs_->answer("[급식] 항목에 인원을 입력하십시오.", platform::Answer::ok);
    Launcher& l = open_launcher("menu1100");
    auto& f = head_counts(l);
    EXPECT_EQ(dialogs_->message_texts().size(), 1u);
    // With no earlier day to carry on from, the counter starts at 1.
    EXPECT_EQ(f.spinner(kDayCounter)->value(), 1);
    type(f, kGrade1, 40);
    f.press_done();
    // Done writes the typed count back into the undated template as well as into the day, whose
    // running total becomes 40 / 1000 = 0.04.
    EXPECT_EQ(stock("sfdbf4a1", "        ", "9", "1 학년"), 40);
    EXPECT_DOUBLE_EQ(stock("sfdbf4a", day, "9", "학생누계"), 0.04);
    l.regain_focus();
    EXPECT_EQ(fed(), (std::vector<double>{40, 40}));
}

TEST_F(HeadCountCommand, DeletingTheDayClosesAtOnceAndLaterDaysDropIt) {
    templ({{"9", "1 학년", 100}});
    rows("sfdbf4a.dbf", day,
         {{"9", "1 학년", 100},
          {"9", "학생계", 100},
          {"9", "학생누계", 1.1},
          {"B", "연급식회수", 3}});
    // The later day's total includes the day to be deleted: 1.1 + 50 / 1000 = 1.15. Removing that
    // day's 100 persons must leave 1.05, and the counter must drop from 4 to 3.
    rows("sfdbf4a.dbf", "20030509",
         {{"9", "1 학년", 50},
          {"9", "학생계", 50},
          {"9", "학생누계", 1.15},
          {"B", "연급식회수", 4}});
    Launcher& l = open_launcher("menu1100");
    auto& f = head_counts(l);
    EXPECT_EQ(f.spinner(kDayCounter)->value(), 3);

    dialogs_->answer("오늘의 급식인원 자료를 삭제합니다.", platform::Answer::cancel);
    f.press_button2();
    // Cancel leaves the same screen open, so f is still valid for the second press. After the
    // confirmed deletion the screen is gone and f must not be used.
    ASSERT_EQ(basedata::ui::current_lbase51(), &f);
    const auto& asked = dialogs_->asked().back();
    EXPECT_EQ(asked.title, "morva95");
    EXPECT_EQ(asked.buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(asked.icon, platform::Icon::question);
    EXPECT_EQ(asked.default_answer, platform::Answer::cancel);

    dialogs_->answer("오늘의 급식인원 자료를 삭제합니다.", platform::Answer::ok);
    f.press_button2();
    EXPECT_EQ(basedata::ui::current_lbase51(), nullptr);
    EXPECT_EQ(core::olist_state("lb51"), 0);
    EXPECT_EQ(stock("sfdbf4a", "20030509", "B", "연급식회수"), 3);
    EXPECT_DOUBLE_EQ(stock("sfdbf4a", "20030509", "9", "학생누계"), 1.05);
    EXPECT_EQ(stock("sfdbf4a", day, "9", "1 학년"), -1);  // no row left
    // The plan rows themselves survive the deletion; with no count rows left for the day, their
    // servings come out as 0.
    l.regain_focus();
    EXPECT_EQ(fed(), (std::vector<double>{0, 0}));
}

}  // namespace
