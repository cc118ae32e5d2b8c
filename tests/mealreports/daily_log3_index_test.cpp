/*
 * Checks the daily log of a single meal time by calling the DailyLog object directly, without a
 * screen. Each test fills the day's tables, sets options on log and calls newr3(), which builds
 * the sheet and the header cells that row(), cell() and pd() read. A repeated newr3() builds anew
 * from the tables, which several tests use to show that defaults are appended once. The sheet is
 * shorter than the combined one: units in row 1, 36 rows for foodstuffs, the total in row 38 and
 * the recommended row in 39.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/day_key.h"
#include "daylog_fixture.h"
#include "mealreports/daily_log3.h"
#include "xbase/error.h"

namespace {

using namespace daylogfixture;
using mealreports::DailyLog;

class SingleLog : public PathFolder {
protected:
    void SetUp() override {
        // The base class prepares the folder the tables are opened from, so it goes first here and
        // last in TearDown(). The recommended row is on unless a test turns it off before newr3().
        PathFolder::SetUp();
        log.ymd1 = wednesday;
        log.id2 = code;
        log.workdata = "workdata\\";
        log.basedata = "basedata\\";
        log.recommended = true;
        mealreports::open_daily_log_tables(log);
    }
    void TearDown() override {
        mealreports::close_daily_log_tables();
        PathFolder::TearDown();
    }
    static double master_mass(const std::string& k) {
        auto& f = t("sfdbf5");
        // seek() follows the current order, so the order is set first. A missing key gives -1,
        // which keeps it apart from a row whose mass is 0.
        f.set_order("sfdbf5");
        return f.seek(k) ? f.num("mass") : -1;
    }
    // A plan line of a dish.
    static void plan_line(const std::string& dish, const std::string& k, double mass) {
        auto& l = t("sfdbf2");
        l.append_blank();
        put_date(l, wednesday);
        l.replace("menu", cp(dish));
        put_key(l, k);
        l.replace("mass", mass);
        l.replace("ssort", "5");
        l.replace("id2", code);
        l.flush();
    }
    // Unlike cell(), keeps the blanks around a figure, so that its width and alignment can be
    // checked.
    static std::string raw(int r, int field) { return row(r).f[static_cast<std::size_t>(field)]; }
    static int rows() { return mealreports::log_sheet_rows(); }
    static int label_records() {
        auto& lc = t("lconfig");
        int n = 0;
        for (lc.go_top(); !lc.eof(); lc.skip(1))
            if (!lc.deleted() && u(lc.str("device")).starts_with("급식일지")) ++n;
        return n;
    }
    static std::string file_bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    DailyLog log;
};

// ---- A worked line and its variants

struct LineCase {
    const char* what;
    // Fills the tables before newr3() runs; "then" sees the finished sheet.
    std::function<void()> given;
    std::function<void(DailyLog&)> then;
};

class Line : public SingleLog, public ::testing::WithParamInterface<int> {
protected:
    static const std::vector<LineCase>& cases();
};

const std::vector<LineCase>& Line::cases() {
    static const std::string rice = key("쌀"), egg = key("달걀", "", "", "개"),
                             egg_kg = key("달걀");
    static const std::vector<LineCase> all = {
        {"30 kg for 300 persons fed with waste 10 and energy 350 per 100 g",
         [] {
             persons(300);
             stuff(rice, "쌀", 0, 10, 350);
             cost(wednesday, rice, "쌀", 30, 0, 0, "1", code);
         },
         [](DailyLog&) {
             EXPECT_EQ(name(2), "쌀");
             // Each cell is 10 bytes wide. The figure is right-aligned in its own places, 10 for
             // kg, 7 for grams and 9 for nutrients, and blanks fill the rest.
             EXPECT_EQ(raw(2, 1), "     30.00");
             EXPECT_EQ(raw(2, 2), "  90.00   ");  // 1000 x 30 / 300 x 0.9, in 7 places
             EXPECT_EQ(raw(2, 3), "   315.00 ");  // 90 / 10 x 30 / 300 x 350, in 9
             EXPECT_EQ(cell(38, 1), "30.00");
             EXPECT_EQ(cell(38, 2), "90.00");
             EXPECT_EQ(cell(38, 3), "315.00");
         }},
        {"a counted item with a kg twin gets the ratio of their energies, stored in its mass",
         [] {
             // The same name exists once by the piece and once by the kg, so the factor is 70 /
             // 350 = 0.2. With it the 60 pieces become 12 kg, which count in the total, and the
             // name needs no unit.
             persons(300);
             stuff(egg, "달걀", 0, 0, 70);
             stuff(egg_kg, "달걀", 0, 0, 350);
             cost(wednesday, egg, "달걀", 60, 0, 0, "1", code);
         },
         [](DailyLog&) {
             EXPECT_DOUBLE_EQ(master_mass(egg), 0.2);
             EXPECT_EQ(name(2), "달걀");
             EXPECT_EQ(cell(2, 1), "12.00");   // 0.2 x 60
             EXPECT_EQ(cell(2, 2), "40.00");   // 1000 x 12 / 300
             EXPECT_EQ(cell(2, 3), "140.00");  // 100 / 10 x 60 / 300 x 70
             EXPECT_EQ(cell(38, 1), "12.00");
         }},
        {"a counted item without a kg twin keeps its pieces apart, its nutrients counted",
         [] {
             // Pieces cannot be added to kg or grams, so the totals in columns 1 and 2 are the
             // rice alone. Energy has one unit for both: 315 + 140 = 455.
             persons(300);
             stuff(rice, "쌀", 0, 10, 350);
             stuff(egg, "달걀", 0, 0, 70);
             cost(wednesday, rice, "쌀", 30, 0, 0, "1", code);
             cost(wednesday, egg, "달걀", 60, 0, 0, "1", code);
         },
         [](DailyLog&) {
             EXPECT_DOUBLE_EQ(master_mass(egg), 0);
             EXPECT_EQ(name(2), "달걀:<개>");  // 달걀 sorts before 쌀
             EXPECT_EQ(cell(2, 1), "60.00");   // pieces
             EXPECT_EQ(cell(2, 2), "0.20");    // pieces per person
             EXPECT_EQ(cell(2, 3), "140.00");
             EXPECT_EQ(name(3), "쌀");
             EXPECT_EQ(cell(38, 1), "30.00");
             EXPECT_EQ(cell(38, 2), "90.00");
             EXPECT_EQ(cell(38, 3), "455.00");
         }},
        {"no persons fed: kg shown, per-person cells blank, no cost per person",
         [] {
             // With money but no head-count each division by persons has to be left out. The
             // line's cells stay blank, the totals show 0.00 and the cost per person is 0.
             tally(code, " 총액", "4$", " 총액", "B", 500);
             stuff(rice, "쌀", 0, 10, 350);
             cost(wednesday, rice, "쌀", 30, 0, 0, "1", code);
         },
         [](DailyLog& l) {
             EXPECT_EQ(l.man, 0);
             EXPECT_EQ(cell(2, 1), "30.00");
             EXPECT_EQ(cell(2, 2), "");
             EXPECT_EQ(cell(2, 3), "");
             EXPECT_EQ(cell(38, 2), "0.00");
             EXPECT_EQ(cell(38, 3), "0.00");
             EXPECT_EQ(pd(3, 5), "500000");
             EXPECT_EQ(pd(3, 6), "0");
         }},
        {"a key missing from the master: waste 0, no nutrients, and no factor when counted",
         [] {
             // Neither key has a master row. The rice still gets its portion, 1000 x 10 / 100 with
             // no waste taken off, and the egg keeps its unit in the name because no factor can be
             // worked out.
             persons(100);
             cost(wednesday, rice, "쌀", 10, 0, 0, "1", code);
             cost(wednesday, egg, "달걀", 5, 0, 0, "1", code);
         },
         [](DailyLog&) {
             EXPECT_EQ(name(2), "달걀:<개>");
             EXPECT_EQ(cell(3, 2), "100.00");
             EXPECT_EQ(cell(3, 3), "0.00");
         }},
        {"a figure too wide for its places is starred as STR stars it, never cut",
         [] {
             // One person makes the portion as large as it can get: even without decimals 20000000
             // has 8 digits for 7 places, and the energy 10 digits for 9.
             persons(1);
             stuff(rice, "쌀", 0, 0, 35000);
             cost(wednesday, rice, "쌀", 20000, 0, 0, "1", code);
         },
         [](DailyLog&) {
             EXPECT_EQ(cell(2, 1), "20000.00");
             EXPECT_EQ(cell(2, 2), "*******");    // 20,000,000 g in 7 places
             EXPECT_EQ(cell(2, 3), "*********");  // 7,000,000,000 in 9 places
         }},
    };
    return all;
}

TEST_P(Line, Case) {
    const LineCase& c = cases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    c.given();
    log.newr3();
    c.then(log);
}

// Covers indexes 0 to 5, one for each entry of cases(); a new entry needs a wider range to be run.
INSTANTIATE_TEST_SUITE_P(SingleLog, Line, ::testing::Range(0, 6));

TEST(StrFigure, FewerDecimalsThenStars) {
    // Decimals are given up one by one before the stars: 12345.68 needs 8 places, so 7 hold
    // 12345.7, and 123456.78 keeps none. Eight digits do not fit at all. A value that rounds to
    // zero loses its minus sign.
    struct {
        double v;
        int width;
        const char* text;
    } cases[] = {{315, 9, "   315.00"},
                 {12345.678, 7, "12345.7"},
                 {123456.78, 7, " 123457"},
                 {12345678, 7, "*******"},
                 {-0.004, 7, "   0.00"}};
    for (const auto& c : cases) EXPECT_EQ(mealreports::str_figure(c.v, c.width), c.text) << c.v;
}

// ---- Sheet shapes

TEST_F(SingleLog, AnEmptyDayHasTheUnitsRow36BlankRowsTheTotalAndTheRecommendedRow) {
    // No data at all still gives the full sheet, 1 + 36 + 1 + 1 = 39 rows, so the total has a
    // fixed place on short days.
    log.newr3();
    ASSERT_EQ(rows(), 39);
    EXPECT_EQ(cell(1, 1), "kg");
    EXPECT_EQ(cell(1, 2), "g");
    EXPECT_EQ(cell(1, 3), pd(9, 1));
    EXPECT_FALSE(pd(9, 1).empty());
    for (int r = 2; r <= 37; ++r) EXPECT_TRUE(row(r).blank_name()) << r;
    EXPECT_EQ(name(38), "  1 인 영양 (계)");
    EXPECT_EQ(cell(38, 1), "0.00");
    EXPECT_EQ(cell(38, 3), "0.00");
    EXPECT_EQ(name(39), "  권장영양");
    EXPECT_EQ(cell(39, 1), ".");
    EXPECT_EQ(pd(1, 6), "ON");
    // The head-count grid is there, three rows.
    EXPECT_EQ(t("sfrep32").record_count(), 3u);
    // Called again (the head-count window closing), the header keeps one units row.
    log.sfddate51();
    EXPECT_EQ(rows(), 39);
    EXPECT_EQ(cell(1, 3), pd(9, 1));
}

TEST_F(SingleLog, FortyLinesPushTheTotalToRow42AndWithTheOptionOffTheLastRowIsBlank) {
    persons(100);
    // Forty lines fill rows 2 to 41, four more than the 36 places, so the total moves down to 42.
    // The last row exists even with the option off, but stays blank.
    for (int i = 0; i < 40; ++i) {
        const std::string n = "식품" + std::to_string(10 + i);
        stuff(key(n), n, 0, 0, 100);
        cost(wednesday, key(n), n, 1, 0, 0, "1", code);
    }
    log.recommended = false;
    log.newr3();
    ASSERT_EQ(rows(), 43);
    EXPECT_EQ(name(41), "식품49");
    EXPECT_EQ(name(42), "  1 인 영양 (계)");
    EXPECT_EQ(cell(42, 1), "40.00");
    EXPECT_TRUE(row(43).blank_name());
    EXPECT_EQ(cell(43, 3), "");
    EXPECT_EQ(pd(1, 6), "OFF");
}

TEST_F(SingleLog, ARecalculationKeepsTheBuildsTotalsAndLeavesCountedPiecesOut) {
    persons(300);
    stuff(key("쌀"), "쌀", 0, 10, 350);
    stuff(key("달걀", "", "", "개"), "달걀", 0, 0, 70);
    cost(wednesday, key("쌀"), "쌀", 30, 0, 0, "1", code);
    cost(wednesday, key("달걀", "", "", "개"), "달걀", 60, 0, 0, "1", code);
    log.newr3();
    // A copy of the total row, compared as text, so a recalculation that rounds or pads otherwise
    // than the build would fail. The later edit raises the egg from 140 to 200, and 315 + 200 =
    // 515.
    const mealreports::LogRow built = row(38);
    log.recalculate();
    EXPECT_EQ(row(38).f, built.f);
    // An edited nutrient enters its total; the pieces still stay out of kg.
    mealreports::LogRow egg = row(2);  // 달걀:<개>
    egg.set(3, "  200.00");
    mealreports::put_sheet_row(2, egg);
    log.recalculate();
    EXPECT_EQ(cell(38, 1), "30.00");
    EXPECT_EQ(cell(38, 2), "90.00");
    EXPECT_EQ(cell(38, 3), "515.00");
    ASSERT_TRUE(log.totals);
    EXPECT_EQ(std::string(xbase::trim((*log.totals)[2])), "515.00");
}

// ---- Meal counts and header

TEST_F(SingleLog, ADayWithoutCountsGetsTheTemplateRowsOnce) {
    // These rows go into the template table, which carries no day. The first build copies them to
    // the day; the second finds counts there and must not add them again.
    auto& tp = t("sfdbf4a1");
    for (auto [category, std1, std2, group, n] :
         {std::tuple{"1 학년", "1+", "1학년", "9", 120.0},
          std::tuple{"연급식회수", "9#", "연급식회수", "B", 150.0}}) {
        tp.append_blank();
        tp.replace("foodstuffs", cp(category));
        tp.replace("std1", cp(std1));
        tp.replace("std2", cp(std2));
        tp.replace("ssort", group);
        tp.replace("stock", n);
    }
    tp.flush();
    auto day_rows = [] { return core::rows_of_date(t("sfdbf4a"), "sfdbf4a", wednesday).size(); };
    ASSERT_EQ(day_rows(), 0u);
    log.newr3();
    EXPECT_EQ(day_rows(), 2u);
    EXPECT_EQ(log.man, 120);
    EXPECT_EQ(pd(3, 1), "150");
    log.newr3();
    EXPECT_EQ(day_rows(), 2u);
}

TEST_F(SingleLog, CountsGiveThePersonsFedTheGridAndTheMoneyInWon) {
    // The sign in the code decides how a group 9 row counts: + and # add, - and ! take away, so
    // 300 + 20 - 5 - 1 = 314. Groups 8, 9 and A fill head-count rows 5, 6 and 7, and group B goes
    // to the labelled cells of row 3.
    tally(code, "1 학년", "1+", "1학년", "9", 300);
    tally(code, "직원", "2#", "직원", "9", 20);
    tally(code, "결식", "3-", "결식", "9", 5);
    tally(code, "외부", "4!", "외부", "9", 1);
    tally(code, "1 학년", "1+", "1학년", "8", 310);
    tally(code, "우유", "1+", "우유", "A", 250);
    tally(code, " 총액", "4$", " 총액", "B", 1250);
    tally(code, "위생원", "0+", "위생원", "B", 3);
    tally(code, "기증품", "6$", "기증품", "B", 12.5);
    tally(code, "모름", "8+", "모름", "B", 99);  // fits no label
    dish_on(wednesday, 1, "밥", code);
    dish_on(wednesday, 2, "국", code);
    log.newr3();
    EXPECT_EQ(log.man, 314);
    EXPECT_EQ(pd(6, 2), "300");
    EXPECT_EQ(pd(4, 2), "1학년");
    EXPECT_EQ(pd(6, 5), "1");
    EXPECT_EQ(pd(5, 2), "310");
    EXPECT_EQ(pd(7, 2), "250");
    EXPECT_EQ(pd(3, 5), "1250000");
    // The whole part of 3980.89; the fraction is dropped, not rounded up.
    EXPECT_EQ(pd(3, 6), "3980");  // 1,250,000 / 314
    EXPECT_EQ(pd(3, 2), "3");
    EXPECT_EQ(pd(3, 7), "12500");
    EXPECT_EQ(pd(3, 3), "0");
    EXPECT_EQ(pd(1, 7), "밥  국");
    EXPECT_EQ(pd(1, 8), "2003.05.07 (수)");
    EXPECT_EQ(pd(1, 10), "본관식당.1라인.중식");
    EXPECT_EQ(pd(1, 1), "급식일지");
    // The grid copies rows 5 to 7.
    auto& grid = t("sfrep32");
    grid.go(2);
    EXPECT_EQ(grid.num("n2"), 300);
}

TEST_F(SingleLog, LabelRecordsOfThePathWinByBytePositionAndTheDefaultsAreAppendedOnce) {
    ASSERT_EQ(label_records(), 0);
    log.newr3();
    EXPECT_EQ(label_records(), 4);
    log.newr3();
    EXPECT_EQ(label_records(), 4);
    EXPECT_EQ(pd(2, 2), "위생원");
    // Replaces the second label group for this path only. The text is cut at fixed bytes, so the
    // blank after 1인당 counts, and the blank before 점심 stays in the label.
    setting("l ", "급식일지2", code, "조리사,1인당 , 점심", "");
    tally(code, "조리사", "1+", "조리사", "B", 4);
    log.newr3();
    EXPECT_EQ(pd(2, 2), "조리사");
    EXPECT_EQ(pd(2, 6), "1인당");
    EXPECT_EQ(pd(2, 10), " 점심");  // bytes 15-20
    EXPECT_EQ(pd(2, 3), "잡급원");  // no record of its own: built-in
    EXPECT_EQ(pd(3, 2), "4");       // the new label finds its count
    EXPECT_EQ(label_records(), 5);
}

// ---- List orders

TEST_F(SingleLog, TwoCostRowsOfOneKeyMakeOneLineInOrdersOneToThree) {
    persons(100);
    stuff(key("쌀"), "쌀", 0, 0, 350);
    stuff(key("보리"), "보리", 0, 0, 300);
    // The barley is entered between the two rice rows, so joining neighbours in entry order would
    // give three lines. Both foodstuffs are class 5, which leaves their order to the list order
    // alone.
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "5", code);
    cost(wednesday, key("보리"), "보리", 2, 0, 0, "5", code);
    cost(wednesday, key("쌀"), "쌀", 5, 0, 0, "5", code);
    const std::vector<std::vector<std::string>> expected = {
        {"보리", "쌀"}, {"쌀", "보리"}, {"쌀", "보리"}};
    for (int order = 1; order <= 3; ++order) {
        SCOPED_TRACE(order);
        log.list_order = order;
        log.newr3();
        EXPECT_EQ(name(2), expected[order - 1][0]);
        EXPECT_EQ(name(3), expected[order - 1][1]);
        EXPECT_EQ(cell(name(2) == "쌀" ? 2 : 3, 1), "15.00");
        EXPECT_TRUE(row(4).blank_name());
    }
}

TEST_F(SingleLog, TheDisplayOrderSortsKnownKeysFirstAndNumbersANewKeyByItsRecord) {
    persons(100);
    auto& order = t("sfdbf5s");
    // Only the barley has a display number yet. The build appends the other two, and the rice, as
    // the second record, gets number 2 and follows the barley. The class goes before the number,
    // so 김치 leads the list.
    order.append_blank();
    put_key(order, key("보리"));
    order.replace("id2", "    1");
    order.flush();
    stuff(key("쌀"), "쌀", 0, 0, 350);
    stuff(key("보리"), "보리", 0, 0, 300);
    stuff(key("김치"), "김치", 0, 0, 30);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "5", code);
    cost(wednesday, key("보리"), "보리", 2, 0, 0, "5", code);
    cost(wednesday, key("김치"), "김치", 3, 0, 0, "1", code);  // class 1 comes first
    log.list_order = mealreports::by_display;
    log.newr3();
    EXPECT_EQ(name(2), "김치");
    EXPECT_EQ(name(3), "보리");
    EXPECT_EQ(name(4), "쌀");
    order.set_order("sfdbf5s");
    ASSERT_TRUE(order.seek(key("쌀")));
    EXPECT_EQ(order.str("id2"), "    2");
    EXPECT_EQ(order.record_count(), 3u);
}

TEST_F(SingleLog, ByDishEachDishIsAHeadingAndADishPlannedTwiceListsItsFoodsTwice) {
    persons(100);
    stuff(key("쌀"), "쌀", 0, 0, 350);
    stuff(key("미역"), "미역", 0, 0, 20);
    // 밥 is planned as the first and the third dish, and its foods are listed and counted both
    // times: 8 + 1 + 8 = 17 kg. The headings take up rows but add nothing.
    dish_on(wednesday, 1, "밥", code);
    dish_on(wednesday, 2, "미역국", code);
    dish_on(wednesday, 3, "밥", code);
    plan_line("밥", key("쌀"), 8);
    plan_line("미역국", key("미역"), 1);
    plan_line("미역국", key("없는것"), 1);  // not in the master: skipped
    log.list_order = mealreports::by_dish;
    log.newr3();
    const std::vector<std::string> names = {"밥", "쌀", "미역국", "미역", "밥", "쌀"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(name(static_cast<int>(i) + 2), names[i]) << i;
    EXPECT_EQ(cell(2, 1), "");  // a heading has no values
    EXPECT_EQ(cell(2, 3), "");
    EXPECT_EQ(cell(3, 1), "8.00");
    EXPECT_EQ(cell(7, 1), "8.00");
    EXPECT_TRUE(row(8).blank_name());
    EXPECT_EQ(cell(38, 1), "17.00");
}

// ---- Recommended row

TEST_F(SingleLog, TheRecommendedRowIsThePathsOwnIntakeRowElseTheWeightedMean) {
    // The signs weigh here as they do for the persons fed. 외부 has no intake row, so it adds
    // nothing above the line but still lowers the divisor from 315 to 314.
    tally(code, "1 학년", "1+", "1학년", "9", 300);
    tally(code, "2 학년", "2-", "2학년", "9", 5);
    tally(code, "직원", "3#", "직원", "9", 20);
    tally(code, "외부", "4!", "외부", "9", 1);  // no intake row: divisor only
    intake("1 학년", 600, 20);
    intake("2 학년", 700, 25);
    intake("직원", 800, 30);
    log.newr3();
    // (300 x 600 - 5 x 700 + 20 x 800) / (300 - 5 + 20 - 1)
    EXPECT_EQ(cell(39, 3), "613.06");
    // (300 x 20 - 5 x 25 + 20 x 30) / 314
    EXPECT_EQ(cell(39, 4), "20.62");
    // An intake row named after the path's own code replaces the mean altogether; nothing is
    // averaged in.
    intake(code, 650, 22);
    log.newr3();
    EXPECT_EQ(cell(39, 3), "650.00");
    EXPECT_EQ(cell(39, 4), "22.00");
}

TEST_F(SingleLog, AnIntakeTableThatCannotBeOpenedIsReported) {
    // The fixture asks for the recommended row, so the build has to open the intake table this
    // setting leads to. The failure must come out of newr3() and not end as a blank row.
    setting("u ", "기준환경", "1111", "", "zz");
    EXPECT_THROW(log.newr3(), xbase::Error);
}

// ---- From the cost sheet

TEST_F(SingleLog, FromTheCostSheetItsListIsReadAsItStandsAndAnotherDayLeavesItAlone) {
    persons(100);
    stuff(key("쌀"), "쌀", 0, 0, 350);
    stuff(key("보리"), "보리", 0, 0, 300);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "5", code);
    cost(thursday, key("쌀"), "쌀", 7, 0, 0, "5", code);
    cost(thursday, key("보리"), "보리", 1, 0, 0, "5", code);
    tally(code, "1 학년", "1+", "1학년", "9", 100, thursday);
    // The cost sheet's lists: its own order, 보리 before 쌀, and an entry row.
    const auto ex = xbase::OpenMode::exclusive;
    // Stands in for an open cost sheet that holds its lists exclusively. Its figures differ from
    // the cost table on purpose: that table has no 보리 on Wednesday, so the 3.00 can only come from
    // this list.
    areas().use(tempx(), "sfdbf23", "sfdbf23", ex, "sfdbf23");
    areas().use(tempx(), "sfdbf24", "sfdbf24", ex, "sfdbf24");
    auto& work = t("sfdbf24");
    int no = 0;
    for (auto [k, fss, mass] : {std::tuple{key("보리"), "보리", 3.0},
                                std::tuple{key("쌀"), "쌀", 10.0}, std::tuple{key(""), "", 0.0}}) {
        list_line(k, fss, mass, ++no);
    }
    work.flush();
    t("sfdbf23").append_blank();
    t("sfdbf23").flush();
    // The bytes are taken after the flush, so any later write by the log to these lists or their
    // indexes shows as a difference.
    const std::vector<fs::path> files = {tempx() / "sfdbf23.dbf", tempx() / "sfdbf23.cdx",
                                         tempx() / "sfdbf24.dbf", tempx() / "sfdbf24.cdx"};
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(file_bytes(f));

    log.entry = mealreports::cost_sheet_entry;
    // The list is used only while the log's day equals this one.
    log.cost_sheet_day = wednesday;
    log.newr3();
    EXPECT_EQ(name(2), "보리");  // the cost sheet's order, not the key order
    EXPECT_EQ(cell(2, 1), "3.00");
    EXPECT_EQ(name(3), "쌀");
    EXPECT_TRUE(row(4).blank_name());

    // Now the days differ, so the lines come from Thursday's cost rows, 1 and 7 kg, and the cost
    // sheet's files must stay byte for byte the same.
    log.ymd1 = thursday;
    log.newr3();
    EXPECT_EQ(name(2), "보리");
    EXPECT_EQ(cell(2, 1), "1.00");
    EXPECT_EQ(cell(3, 1), "7.00");
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(file_bytes(files[i]), before[i]) << files[i];
    EXPECT_EQ(t("sfdbf24").record_count(), 3u);
}

}  // namespace
