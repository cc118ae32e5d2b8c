// The cost sheet's command bar on the fixture's day: the day moves with
// their week digits, captions and roll-forward modes, the stock window after
// the posting, the latest prices, the chart's captions, the copy from
// another day, and the card prints and the daily log against recording
// openers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet_commands.h"
#include "planning/costsheet_fixture.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace {

namespace fs = std::filesystem;
using costsheetfixture::caption_utf8;
using costsheetfixture::Rows;
using costsheetfixture::trimmed;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using xbase::K;

// ---- The day moves, without a window

struct MoveCase {
    const char* label;
    const char* day;
    const char* ymd8;
    int direction;
    const char* new_day;
    const char* digits;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class DayMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(DayMove, GivesTheNewDayAndItsWeekDigits) {
    const MoveCase& c = GetParam();
    const std::string day = planning::moved_day(c.day, c.direction);
    EXPECT_EQ(day, c.new_day);
    EXPECT_EQ(planning::moved_week_digits(c.ymd8, day, c.direction), c.digits);
}

INSTANTIATE_TEST_SUITE_P(Days, DayMove,
                         ::testing::Values(
                             // Saturday into Sunday: a new week, numbered by its Saturday.
                             MoveCase{"tomorrow_into_june", "20030531", "57", 1, "20030601", "11"},
                             // Sunday 29 June 2003 belongs to the week of Saturday 5 July.
                             MoveCase{"tomorrow_into_july_week", "20030628", "47", 1, "20030629",
                                      "11"},
                             // Sunday back into Saturday: the digit of that Saturday's week.
                             MoveCase{"yesterday_into_may", "20030601", "11", -1, "20030531", "57"},
                             // Across a month end inside one week: the week digit is kept.
                             MoveCase{"yesterday_leap_day", "20040301", "12", -1, "20040229", "11"},
                             MoveCase{"tomorrow_midweek", "20030507", "24", 1, "20030508", "25"},
                             MoveCase{"yesterday_new_year", "20030101", "14", -1, "20021231", "13"},
                             // Digits that were never handed over: worked out from the day.
                             MoveCase{"no_digits", "20030507", "", 1, "20030508", "25"}),
                         [](const auto& info) { return std::string(info.param.label); });

using CommandsFolder = costsheetfixture::SheetFolder;

TEST_F(CommandsFolder, TheCaptionEndsInTheNewDateWhateverTheWeekdaysLength) {
    const std::string korean = K(caption_utf8);
    EXPECT_EQ(planning::moved_caption(korean, "20030601", 1),
              K("경비계산--학교.식당.1라인.중식.   06 / 01 (일)"));
    core::g().clanguage = "english";
    const std::string english = planning::moved_caption(korean, "20030601", 1);
    EXPECT_EQ(english, K("경비계산--학교.식당.1라인.중식.   06 / 01 (Sun)"));
    // Moving again from the English caption keeps the institution part.
    EXPECT_EQ(planning::moved_caption(english, "20030602", 2),
              K("경비계산--학교.식당.1라인.중식.   06 / 02 (Mon)"));
    // A caption without a date text gets one.
    EXPECT_EQ(planning::moved_caption(K("경비계산--"), "20030602", 2),
              K("경비계산--") + "   06 / 02 (Mon)");
}

// ---- Through the window

class Commands : public costsheetfixture::CostSheetDay {
protected:
    void SetUp() override {
        CostSheetDay::SetUp();
        register_planning({core::screen::menu11, core::screen::menu12, core::screen::menu31});
    }

    // The "총액" row's figure; `set` writes one first.
    double day_total(double set = -1) {
        auto& c = t("sfdbf4a");
        for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
            c.go(rec);
            if (c.deleted() || trimmed(c.str("foodstuffs")) != K("총액")) continue;
            if (set >= 0) c.replace("stock", set);
            return c.num("stock");
        }
        return -1;
    }

    // Opens the sheet with these screens recording (registered first, as
    // the bar reads the registry when it is built).
    planning::ui::menu12* open_sheet(std::initializer_list<std::string_view> recorded = {}) {
        screens_ = std::make_unique<testsupport::RecordingScreens>(recorded);
        return show_sheet();
    }
    testsupport::RecordingScreens& screens() { return *screens_; }

    // The day's rows of a table: "name uprice price" in stored order; the
    // working list all of its rows.
    static Rows day_rows(std::string_view alias) {
        auto& tb = t(alias);
        Rows out;
        for (std::uint32_t rec = 1; rec <= tb.record_count(); ++rec) {
            tb.go(rec);
            if (tb.deleted()) continue;
            if (alias != "sfdbf24" &&
                tb.str("yyyy") + tb.str("mm") + tb.str("dd") != dayfixture::day)
                continue;
            out.push_back(name_of(tb.str("foodstuffs")) + " " + trimmed(tb.str("uprice")) + " " +
                          trimmed(tb.str("price")));
        }
        return out;
    }
    static Rows cost_rows() { return day_costs(t("sfdbf22"), dayfixture::day); }
    // The ledger's carried rows of 20030508 and the food stock master, sorted.
    static Rows later_stock() {
        Rows out;
        for (const auto& row : dump(planning::ledger_alias))
            if (row.rfind("20030508", 0) == 0 && row.find("이월") != std::string::npos)
                out.push_back(row);
        auto& m = t(planning::master_alias);
        for (std::uint32_t rec = 1; rec <= m.record_count(); ++rec) {
            m.go(rec);
            if (!m.deleted())
                out.push_back("master " + name_of(m.str("foodstuffs")) + " " +
                              trimmed(m.str("stock")) + " " + m.str("yyyy") + m.str("mm") +
                              m.str("dd"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static Rows meal_use() {
        Rows out;
        for (const auto& row : dump(planning::ledger_alias))
            if (row.rfind(dayfixture::day, 0) == 0 && row.find("급식") != std::string::npos)
                out.push_back(row);
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct ButtonCase {
    const char* label;
    int button;
    const char* day;
    const char* digits;
    const char* caption;
    Rows later;  // 20030508's carried rows and the master after the move
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class DayButtons : public Commands, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DayButtons, ReopenTheSheetOnTheNewDayRollingAsTheyMove) {
    const ButtonCase& c = GetParam();
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->bar_button(c.button)->isEnabled());
    sheet->bar_button(c.button)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* next = planning::ui::current_menu12();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, sheet);
    EXPECT_EQ(next->run().sheet().ymd1, c.day);
    EXPECT_EQ(next->run().ymd8, c.digits);
    EXPECT_EQ(next->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(next->run().menua, "menu1100");
    EXPECT_EQ(next->run().sheet().id2, dayfixture::path_code);
    EXPECT_EQ(core::olist_state("me12"), 1);
    auto& g = core::g();
    for (int i : {2, 3, 4}) EXPECT_EQ(core::text_of(g.tymd(i)), "") << i;
    // The closed day was saved and its meal use posted.
    EXPECT_EQ(meal_use().size(), 3u);
    Rows later = later_stock();
    std::erase_if(later, [](const std::string& r) { return r.find("대파") != r.npos; });
    EXPECT_EQ(later, c.later);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DayButtons,
    ::testing::Values(
        // "내일": the closed day's use rolled into the next ledger date only;
        // the master, which a full roll rewrites, stays.
        ButtonCase{"tomorrow",
                   9,
                   "20030508",
                   "25",
                   "경비계산--학교.식당.1라인.중식.   05 / 08 (목)",
                   {"20030508 두부 이월 0.000 0.000 2.000 [     ]",
                    "20030508 쌀 이월 0.000 0.000 5.000 [     ]", "master 두부 12.000 20030508",
                    "master 쌀 35.000 20030508"}},
        // "어제": posted, nothing rolled.
        ButtonCase{"yesterday",
                   7,
                   "20030506",
                   "23",
                   "경비계산--학교.식당.1라인.중식.   05 / 06 (화)",
                   {"20030508 두부 이월 0.000 0.000 12.000 [     ]",
                    "20030508 쌀 이월 0.000 0.000 30.000 [     ]", "master 두부 12.000 20030508",
                    "master 쌀 35.000 20030508"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Commands, TheStockWindowOpensAfterThePostingWithoutARoll) {
    auto* sheet = open_sheet({core::screen::menu31});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->bar_button(8)->isEnabled());
    // The stored day cost list changed since the opening posted it.
    auto& c = t("sfdbf22");
    for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
        c.go(rec);
        if (name_of(c.str("foodstuffs")) == "두부") c.replace("mass", 7.0);
    }
    const Rows before = later_stock();
    sheet->bar_button(8)->click();
    ASSERT_EQ(screens().codes(), Rows{"menu31"});
    const auto& opening = screens().openings()[0];
    EXPECT_EQ(core::text_arg(opening.with, 0), K("식품입출--학교.식당.1라인.중식.   05 / 07 (수)"));
    EXPECT_EQ(core::text_arg(opening.with, 1), "menu1100");  // the window's view mode
    EXPECT_EQ(core::text_of(opening.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(core::text_of(opening.state.tymd(8)), "24");
    EXPECT_EQ(opening.state.tdir(4), "workdata\\");
    EXPECT_EQ(core::text_of(opening.state.tymd(2)), "");  // the posting's mode is over
    EXPECT_EQ(core::olist_state("me31"), 1);
    EXPECT_EQ(sheet->run().sheet().id3, 41);
    Rows use = meal_use();
    ASSERT_EQ(use.size(), 3u);
    EXPECT_NE(use[1].find("두부 급식 0.000 7.000"), std::string::npos) << use[1];
    EXPECT_EQ(later_stock(), before);
}

TEST_F(Commands, LatestPricesAskFirstAndTakeTheMastersPrices) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    const Rows lines = day_rows("sfdbf2"), costs = day_rows("sfdbf22"),
               work_list = day_rows("sfdbf24");
    // The master's price of 대파 has changed since the day was built.
    auto& f = t("sfdbf5");
    for (std::uint32_t rec = 1; rec <= f.record_count(); ++rec) {
        f.go(rec);
        if (name_of(f.str("foodstuffs")) == "대파") f.replace("uprice", 2000.0);
    }
    const std::string question = std::string(planning::latest_prices_question);
    dialogs().answer(question, platform::Answer::cancel);
    sheet->bar_button(11)->click();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].default_answer, platform::Answer::cancel);
    EXPECT_EQ(dialogs().asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(dialogs().asked()[0].icon, platform::Icon::question);
    EXPECT_EQ(dialogs().asked()[0].title, "morva95");
    EXPECT_EQ(day_rows("sfdbf2"), lines);
    EXPECT_EQ(day_rows("sfdbf22"), costs);
    EXPECT_EQ(day_rows("sfdbf24"), work_list);

    dialogs().answer(question, platform::Answer::ok);
    sheet->bar_button(11)->click();
    EXPECT_EQ(day_rows("sfdbf2"), (Rows{"쌀 2000.00 50000.00", "대파 2000.00 5000.00",
                                        "두부 3000.00 30000.00", "대파 2000.00 2500.00"}));
    EXPECT_EQ(day_rows("sfdbf22"),
              (Rows{"쌀 2000.00 50000.00", "대파 2000.00 7500.00", "두부 3000.00 30000.00"}));
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "87500");

    // Every foodstuff gone from the master: every price 0, the total 0.
    for (std::uint32_t rec = 1; rec <= f.record_count(); ++rec) {
        f.go(rec);
        f.remove();
    }
    dialogs().answer(question, platform::Answer::ok);
    sheet->bar_button(11)->click();
    for (const auto& row : day_rows("sfdbf22"))
        EXPECT_NE(row.find(" 0.00 0.00"), std::string::npos) << row;
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "0");
    EXPECT_TRUE(dialogs().problems().empty());
}

TEST_F(Commands, TheChartTakesThePanelAndTheNineCaptions) {
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    // Without a chart window in the run the button stays disabled.
    EXPECT_FALSE(sheet->graph_button()->isEnabled());
    sheet->release();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::string alias, labels;
    int opened = 0;
    core::register_screen(core::screen::graph, [&](const core::ScreenArgs&) {
        ++opened;
        alias = xbase::WorkAreas::global().current_alias();
        labels = core::g().tdir(5);
    });
    core::g().tymd(1) = std::string(dayfixture::day);
    core::olist_mark("me12", 1);
    sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->graph_button()->isEnabled());
    sheet->graph_button()->click();
    core::unregister_screen(core::screen::graph);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(xbase::ascii_lower(alias), "sfdbf27");
    EXPECT_EQ(xbase::from_cp949(labels),
              "열량;단백질;칼슘;철;비타민A;비타민B1;비타민B2;나이아신;비타민C;");
}

TEST_F(Commands, FromHandsTheDayToTheChooserAndPastesItsCopyOnce) {
    auto* sheet = open_sheet({core::screen::llist});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->from_button()->isEnabled());

    sheet->from_button()->click();
    ASSERT_EQ(screens().codes(), Rows{"llist"});
    const core::Globals& at = screens().openings()[0].state;
    EXPECT_EQ(at.tdata(1), core::Value(1.0));
    EXPECT_EQ(core::text_of(at.tdata(2)), "");
    EXPECT_EQ(core::text_of(at.tdata(3)),
              K("날짜선택--경비계산 자료복사---학교.식당.1라인.중식.   05 / 07 (수)"));
    EXPECT_EQ(core::text_of(at.tdata(7)), dayfixture::path_code);
    EXPECT_EQ(at.ymda, dayfixture::day);
    EXPECT_EQ(at.ymd(1) + at.ymd(2) + at.ymd(3), dayfixture::day);
    EXPECT_EQ(sheet->run().sheet().id3, 2);

    // Confirmed on another path's day: its line and cost row, as the
    // chooser copies them (without a path code), replace the day's.
    chooser_copy();
    activate(sheet);
    const Rows pasted = {"쌀 2.000 4000.00 [1111 ]"};
    EXPECT_EQ(cost_rows(), pasted);
    Rows day_lines;
    auto& l = t("sfdbf2");
    for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
        l.go(rec);
        if (!l.deleted())
            day_lines.push_back(xbase::from_cp949(xbase::rtrim(l.str("menu"))) + " " +
                                name_of(l.str("foodstuffs")) + " [" + l.str("id2") + "]");
    }
    EXPECT_EQ(day_lines, (Rows{"죽 쌀 [1111 ]"}));
    EXPECT_EQ(trimmed(sheet->total_box()->text().toStdString()), "4000");
    // Coming back again pastes nothing more.
    activate(sheet);
    EXPECT_EQ(cost_rows(), pasted);
    EXPECT_EQ(t("sfdbf21").record_count(), 0u);

    // Closed by its close button: nothing copied, the day unchanged.
    sheet->from_button()->click();
    core::g().ymda.clear();
    activate(sheet);
    EXPECT_EQ(cost_rows(), pasted);
}

TEST_F(Commands, CardsAndTheDailyLogOpenOnlyWhenTheirScreensExist) {
    {
        auto* sheet = open_sheet();
        ASSERT_NE(sheet, nullptr);
        for (int b : {1, 2, 3}) EXPECT_FALSE(sheet->bar_button(b)->isEnabled()) << b;
        sheet->release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    core::g().tymd(1) = std::string(dayfixture::day);
    core::olist_mark("me12", 1);
    auto* sheet = open_sheet({core::screen::report1, core::screen::report3});
    ASSERT_NE(sheet, nullptr);
    for (int b : {1, 2, 3}) ASSERT_TRUE(sheet->bar_button(b)->isEnabled()) << b;

    struct Card {
        int button;
        const char* kind;
        const char* mode;
        int id3;
    } cards[] = {{1, "식품List", "1menu12", 11}, {2, "조리카드", "2menu12", 12}};
    for (const Card& c : cards) {
        screens().clear();
        sheet->bar_button(c.button)->click();
        ASSERT_EQ(screens().codes(), Rows{"report1"});
        const auto& o = screens().openings()[0];
        EXPECT_EQ(core::text_arg(o.with, 0), K(c.kind));
        EXPECT_EQ(core::text_arg(o.with, 1), c.mode);
        EXPECT_EQ(o.state.ymda, dayfixture::day);
        EXPECT_EQ(o.state.tdir(2), "workdata\\");
        EXPECT_EQ(core::text_of(o.state.tdata(7)), dayfixture::path_code);
        EXPECT_EQ(sheet->run().sheet().id3, c.id3);
    }
    EXPECT_EQ(core::olist_state("rep1"), 1);

    screens().clear();
    day_total(0);  // the first sheet's closing stored it
    sheet->bar_button(3)->click();
    ASSERT_EQ(screens().codes(), Rows{"report3"});
    const auto& o = screens().openings()[0];
    EXPECT_EQ(core::text_arg(o.with, 0), K("급식일지--학교.식당.1라인.중식.   05 / 07 (수)"));
    EXPECT_EQ(core::text_arg(o.with, 1), "menu1200");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(core::text_of(o.state.tymd(8)), "24");
    EXPECT_EQ(o.state.tdir(3), "sfdbf");
    EXPECT_EQ(o.state.tdir(4), "workdata\\");
    EXPECT_DOUBLE_EQ(day_total(), 85.625);  // the day total, in thousands
    EXPECT_EQ(core::olist_state("rep3"), 1);
    EXPECT_EQ(sheet->run().sheet().id3, 31);
}

TEST_F(Commands, OnACombinedPathOnlyTheCombinedDailyLogOpens) {
    core::g().tdata(7) = std::string("1111@");
    auto* sheet = open_sheet({core::screen::report1, core::screen::report3, core::screen::report33,
                              core::screen::llist});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->run().combined());
    const Rows costs = day_rows("sfdbf22");
    for (int b : {1, 2, 11}) sheet->bar_button(b)->click();
    EXPECT_TRUE(screens().codes().empty());
    EXPECT_TRUE(dialogs().asked().empty());  // no price question either
    EXPECT_EQ(day_rows("sfdbf22"), costs);
    EXPECT_FALSE(sheet->from_button()->isEnabled());

    sheet->bar_button(3)->click();
    ASSERT_EQ(screens().codes(), Rows{"report33"});
    EXPECT_EQ(core::olist_state("re33"), 1);
    EXPECT_EQ(day_total(), 0);  // no total written on a combined path
}

}  // namespace
