// The ordering launcher's order format and period: the stored format and
// its start value, the month's boxes from the orders, the existing-period
// lock on day selections, and what the order allocation and the price
// survey are handed.

#include "launcher/order_period.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/menulist.h"
#include "launcher_fixture.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using launcher::Launcher;
using launcher::OrderFormat;
using launcher::PeriodBox;
using launcher::WorkButton;
using xbase::K;
using xbase::pad_bytes;

using namespace launchertest;

class OrderPeriodTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher(/*logged_in=*/false);
        fixed_date();
    }
    void format_record(const char* id1, const char* model, const char* id2 = "") {
        row(id1, K("발주서양식"), id2, K(model), "");
    }
    // Orders of the period `ym` on the given date keys.
    void orders(const char* ym, std::initializer_list<const char*> keys) {
        auto t = xbase::Table::open(work() / "ctdfood.dbf");
        for (const char* key : keys) {
            t->append_blank();
            t->replace("ym", ym);
            t->replace("yyyy", std::string(key, 4));
            t->replace("mm", std::string(key + 4, 2));
            t->replace("dd", std::string(key + 6, 2));
            t->replace("foodstuffs", "F1");
        }
    }
    Launcher& open_launcher(const char* code = "menu2100") {
        return LauncherFixture::open_launcher(code);
    }
    std::string o_at() {
        std::string chosen;
        xbase::WorkAreas::global().get("lconfig").scan([&](xbase::Table& t) {
            if (t.str("id1") == "o@") chosen = u(xbase::rtrim(t.str("model")));
            return true;
        });
        return chosen;
    }

    testsupport::DialogScript dialogs_;
};

TEST_F(OrderPeriodTest, WeeklyAllocationGetsTheWeekAndTheBoxesAsItsAlternative) {
    testsupport::RecordingScreens screens{core::screen::menu21};
    Launcher& l = open_launcher();
    EXPECT_EQ(l.period.format, OrderFormat::weekly);
    EXPECT_EQ(l.button_screen(WorkButton::command1), "menu21");
    EXPECT_EQ(l.height(), 281);
    // No orders in May: a new period, the boxes without dates.
    EXPECT_FALSE(l.period.existing);
    EXPECT_EQ(u(l.period.label3()), "신규작성기간");
    EXPECT_EQ(l.period.from, "    .  .  .");

    l.click(WorkButton::command1, l.command1.caption);
    ASSERT_EQ(screens.openings().size(), 1u);
    const auto& o = screens.openings()[0];
    ASSERT_EQ(o.with.size(), 6u);
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "발주하기--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::number_arg(o.with, 1), 1);
    EXPECT_EQ(u(core::text_arg(o.with, 2)), "2003년  5월 2주");
    EXPECT_EQ(core::text_arg(o.with, 3), "20030504");
    EXPECT_EQ(core::text_arg(o.with, 4), "20030510");
    // The short boxes were reset to the week first.
    EXPECT_EQ(core::text_arg(o.with, 5),
              "20030504"
              "20030510"
              "200305");
    EXPECT_EQ(l.period.from, "2003.05.04");
    EXPECT_EQ(o.state.tdir(4), l.ctx.comndata);
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(core::olist_state("me21"), 1);
}

TEST_F(OrderPeriodTest, AnExistingMonthLocksTheBoxesUntilEditIsChosen) {
    format_record("o@", "월간양식");
    orders("200304", {"20030428"});
    orders("200305", {"20030502", "20030515", "20030530"});
    testsupport::RecordingScreens screens{core::screen::menu21};
    Launcher& l = open_launcher();
    ASSERT_EQ(l.period.format, OrderFormat::monthly);
    EXPECT_EQ(l.period.ym(), "200305");
    EXPECT_EQ(u(l.period.from), "2003.05.02.금");
    EXPECT_EQ(u(l.period.until), "2003.05.30.금");
    EXPECT_EQ(u(l.period.label3()), "기존작성기간");
    EXPECT_TRUE(l.period.edit_only);

    l.headclick(2);
    l.box_chosen(PeriodBox::edit);  // "수정": 부터 and 까지 again, 수정 hidden
    EXPECT_FALSE(l.period.edit_only);
    EXPECT_EQ(u(l.period.label3()), "기존작성기간");
    l.headclick(3);  // the flag of the choice
    l.headclick(3);  // 수정 chosen: still nothing written
    EXPECT_EQ(u(l.period.from), "2003.05.02.금");
    EXPECT_EQ(u(l.period.until), "2003.05.30.금");

    // 부터: the launcher moves to the week of the from box's date.
    l.box_chosen(PeriodBox::from);
    EXPECT_EQ(l.week.key(1), "20030427");
    EXPECT_EQ(l.week.selected(), 6);
    l.headclick(3);  // the flag of the move
    l.headclick(3);
    EXPECT_EQ(u(l.period.from), "2003.04.29.화");

    // Another month by the spinners: the boxes follow its orders.
    l.spinner_changed(2003, 4);
    EXPECT_EQ(u(l.period.from), "2003.04.28.월");
    EXPECT_TRUE(l.period.existing);
    l.spinner_changed(2003, 5);

    l.click(WorkButton::command1, l.command1.caption);
    ASSERT_EQ(screens.openings().size(), 1u);
    const auto& o = screens.openings()[0];
    EXPECT_EQ(core::number_arg(o.with, 1), 2);
    EXPECT_EQ(core::text_arg(o.with, 2), "200305");
    EXPECT_EQ(core::text_arg(o.with, 3), "20030502");
    EXPECT_EQ(core::text_arg(o.with, 4), "20030530");
    EXPECT_EQ(u(core::text_arg(o.with, 5)),
              "2003042720030503"
              "2003년  5월 1주");
}

TEST_F(OrderPeriodTest, PriceSurveyCommentIsTheWeekShown) {
    testsupport::RecordingScreens screens{core::screen::pricelist};
    Launcher& l = open_launcher();
    l.period.from = "2003.05.20.화";  // a weekly survey resets the boxes to the week
    l.period.until = "2003.05.22.목";
    // The survey's branch does not ask for its button's caption.
    l.click(WorkButton::command6, "x");
    ASSERT_EQ(screens.openings().size(), 1u);
    const std::string comment = core::text_arg(screens.openings()[0].with, 0);
    EXPECT_EQ(comment,
              "200305"
              "2"
              "2003.05.03"
              "20030504"
              "20030510");
    EXPECT_EQ(comment.size(), 33u);
    EXPECT_EQ(screens.openings()[0].state.ldir(4), l.ctx.comndata);

    // The day before a Sunday that is the first of a month lies in the month before.
    launcher::WeekShown june;
    june.ymd = {"20030601", "20030602", "20030603", "20030604", "20030605", "20030606", "20030607"};
    june.ymd8 = "11";
    launcher::OrderPeriod p;
    launcher::reset_to_week(p, june);
    EXPECT_EQ(launcher::survey_comment(p, june).substr(7, 10), "2003.05.31");
}

TEST_F(OrderPeriodTest, TheFormatIsStoredForTheInstallation) {
    format_record("o@", "주간양식");
    format_record("o ", "월간양식");
    Launcher& first = open_launcher();
    EXPECT_EQ(first.period.format, OrderFormat::weekly);
    first.format_changed(OrderFormat::monthly);
    EXPECT_EQ(o_at(), "월간양식");
    EXPECT_EQ(open_launcher().period.format, OrderFormat::monthly);

    // A work path's own record comes before the installation's.
    format_record("o ", "주간양식", "1111");
    EXPECT_EQ(launcher::order_format_start("1111 "), OrderFormat::weekly);
    EXPECT_EQ(launcher::order_format_start("1112 "), OrderFormat::monthly);
}

TEST_F(OrderPeriodTest, WithoutFormatRecordsTheFormatStartsWeeklyAndIsNotStored) {
    Launcher& l = open_launcher();
    EXPECT_EQ(l.period.format, OrderFormat::weekly);
    l.format_changed(OrderFormat::monthly);
    EXPECT_EQ(l.period.format, OrderFormat::monthly);  // for this launcher
    std::size_t records = 0;
    xbase::WorkAreas::global().get("lconfig").scan([&](xbase::Table& t) {
        records += xbase::rtrim(t.str("device")) == K("발주서양식") ? 1 : 0;
        return true;
    });
    EXPECT_EQ(records, 0u);
    EXPECT_EQ(open_launcher().period.format, OrderFormat::weekly);
}

TEST_F(OrderPeriodTest, EveryLauncherKeepsItsBoxesUpToDateOutOfView) {
    Launcher& planning = open_launcher("menu1100");
    EXPECT_EQ(planning.height(), 230);
    planning.headclick(5);
    EXPECT_EQ(u(planning.period.from), "2003.05.08.목");
    // A week step leaves the boxes alone; the next selection writes again.
    planning.week_forward();
    EXPECT_EQ(u(planning.period.from), "2003.05.08.목");
    planning.headclick(2);
    EXPECT_EQ(u(planning.period.from), "2003.05.12.월");
}

}  // namespace
