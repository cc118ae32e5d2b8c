#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mealreports/weekplan.h"
#include "mealreports/weekplan_screen.h"
#include "support/scripted_dialogs.h"
#include "week_fixture.h"
#include "xbase/codepage.h"

namespace {

using namespace weekfixture;
using mealreports::WeekPlanScreen;
using xbase::K;

std::string under(std::string s) {
    for (auto& c : s)
        if (c == ' ') c = '_';
    return s;
}

// A food cell as the sheet holds it, from its four parts (UTF-8 name of
// ASCII width `name_bytes` in CP949).
std::string cell_of(const std::string& name, const char* kg, const char* per_kg,
                    const char* price) {
    return xbase::from_cp949(under(xbase::pad_bytes(cp(name), 15) + kg + per_kg + price));
}

class WeekBuild : public WeekFolder {
protected:
    // The worked week: Monday fully costed, Tuesday counted without a cost
    // list, Wednesday without counts, Thursday and Friday counted empty, a
    // Saturday that only the six- and seven-day options show.
    void seed() {
        dish_on(monday, 1, "밥");
        dish_on(monday, 2, "된장국");
        dish_on(monday, 3, "김치");
        dish_on(tuesday, 1, "볶음밥");
        // Eight syllables each: the second does not fit beside the first.
        dish_on(thursday, 1, "가나다라마바사아");
        dish_on(thursday, 2, "자차카타파하가나");
        dish_on(thursday, 3, "다라마바사아자차");
        cost(monday, key("쌀", "", "", "kg"), "쌀", 25, 2000, 50000, "1");
        cost(monday, key("계란", "", "", "개"), "계란", 200, 150, 30000, "5");
        cost(monday, key("두부", "", "", "모"), "두부", 10, 1000, 10000, "5");
        cost(monday, key("소금", "", "", "봉"), "소금", 2, 500, 1000, "5");
        master(key("계란", "", "", "개"), 0, 80);
        master(key("계란", "", "", "kg"), 0, 1600);
        master(key("소금", "", "", "봉"), 0, 0);
        counts(monday, 300, 2, 700);
        counts(tuesday, 200, 2.5, 500);
        count(tuesday, "결식", "2-", "9", 10);
        counts(thursday, 0, 0, 0);
        counts(friday, 0, 0, 0);
        counts(saturday, 100, 3, 300);
        dish_on(saturday, 1, "국수");
        cost(saturday, key("국수", "", "", "KG"), "국수", 10, 3000, 30000, "1");
    }
    std::unique_ptr<WeekPlanScreen> open(std::vector<std::string> expected_messages) {
        testsupport::DialogScript dialogs;
        for (const auto& m : expected_messages) dialogs->answer(m, platform::Answer::ok);
        auto s = std::make_unique<WeekPlanScreen>(cp("주간계획인쇄--한빛.05/07 (수)"), combined_);
        for (const auto& q : dialogs->asked()) {
            EXPECT_EQ(q.title, "morva95");
            EXPECT_EQ(q.icon, platform::Icon::stop);
        }
        return s;
    }
    bool combined_ = false;
    static std::string at(WeekPlanScreen& s, int r, int k) { return u(s.plan.cell(r, k)); }
};

TEST_F(WeekBuild, FiveDaySheetOfTheWorkedWeek) {
    seed();
    auto s = open({"2003/05/07일자 급식인원 Data가 없습니다."});
    ASSERT_EQ(s->plan.row_count(), 51);
    // Dish lines: two blanks only before a line that was never closed.
    EXPECT_EQ(at(*s, 2, 2), "밥  된장국  김치");
    EXPECT_EQ(at(*s, 2, 3), "  볶음밥");
    EXPECT_EQ(at(*s, 2, 5), "가나다라마바사아");
    EXPECT_EQ(at(*s, 3, 5), "자차카타파하가나  다라마바사아자차");
    // Food cells: unit "kg" factor 1; "개" by the calories of its "kg" row;
    // a foodstuff not in the master and one without a "kg" row show the name.
    EXPECT_EQ(at(*s, 7, 2), cell_of("쌀", "   25.00", "  2000", "    50000"));
    EXPECT_EQ(at(*s, 11, 2), cell_of("계란", "   10.00", "  3000", "    30000"));
    EXPECT_EQ(s->plan.cell(12, 2).substr(0, 15), xbase::pad_bytes(cp("두부"), 15));
    EXPECT_EQ(at(*s, 12, 2), "두부");
    EXPECT_EQ(at(*s, 13, 2), "소금");
    // The derived factor is stored for the next look-up.
    auto& f = t("sfdbf5");
    ASSERT_TRUE(f.seek(key("계란", "", "", "개")));
    EXPECT_DOUBLE_EQ(f.num("mass"), 0.05);
    // Row 49: the kg of the listed foods and the counts' day total, not the
    // sum of the prices.
    EXPECT_EQ(at(*s, 49, 2), "계:    35kg    700,000원");
    EXPECT_EQ(at(*s, 49, 3), "계:" + std::string(6, ' ') + "kg    500,000원");
    // Five days: Sunday and Saturday blank, row 49 included.
    for (int r = 1; r <= 51; ++r) {
        EXPECT_EQ(at(*s, r, 1), "") << r;
        EXPECT_EQ(at(*s, r, 7), "") << r;
    }
    // Week figures: 490 persons fed, 1,075,000 won over the one costed day.
    EXPECT_EQ(at(*s, 51, 2), "1인당 식비:    2,193원");
    EXPECT_EQ(at(*s, 51, 3), "1일 식비:  1,075,000원");
    EXPECT_EQ(at(*s, 51, 4), "주간 식비:  1,075,000원");
    EXPECT_EQ(at(*s, 51, 5), "");
    EXPECT_EQ(at(*s, 51, 6), "예 산 액 :   1,200,000원");
    EXPECT_EQ(s->plan.title, cp("주 간 식 단 및  예 산 계 획"));
    EXPECT_EQ(s->plan.week, cp("2003년05월2주"));
    EXPECT_EQ(u(s->plan.headers[0]), "05/04(일)");
    EXPECT_EQ(u(s->plan.headers[6]), "05/10(토)");
}

TEST_F(WeekBuild, SevenDaysShowSundayAndSaturdayWithTheirLineWidth) {
    seed();
    setting("g@", "작업일수", "", "", "7");
    dish_on(sunday, 1, "떡국");
    auto s = open(
        {"2003/05/04일자 급식인원 Data가 없습니다.", "2003/05/07일자 급식인원 Data가 없습니다."});
    EXPECT_EQ(at(*s, 2, 1), "  떡국");
    EXPECT_EQ(at(*s, 7, 7), cell_of("국수", "   10.00", "  3000", "    30000"));
    // 24 bytes: the second dish of Thursday no longer fits beside the first.
    EXPECT_EQ(at(*s, 3, 5), "자차카타파하가나");
    EXPECT_EQ(at(*s, 4, 5), "다라마바사아자차");
    EXPECT_EQ(at(*s, 49, 7), "계:    10kg    300,000원");
    EXPECT_EQ(s->report_name(), "sfrep27");
}

TEST_F(WeekBuild, WithoutPersonsFedTheWeekFiguresAreZeroBesideTheBudget) {
    for (const char* d : {monday, tuesday, wednesday, thursday, friday}) {
        count(d, " 총액", "4$", "B", 100);
        cost(d, key("쌀"), "쌀", 1, 1000, 1000, "1");
    }
    auto s = open({});
    EXPECT_EQ(at(*s, 51, 2), "1인당 식비:" + std::string(9, ' ') + "원");
    EXPECT_EQ(at(*s, 51, 3), "1일 식비:" + std::string(11, ' ') + "원");
    EXPECT_EQ(at(*s, 51, 4), "주간 식비:" + std::string(11, ' ') + "원");
    EXPECT_EQ(at(*s, 51, 6), "예 산 액 :     500,000원");
}

TEST_F(WeekBuild, LaterMainFoodsGoAheadOfTheOtherFoodsAndNothingIsOverwritten) {
    for (const char* d : {monday, tuesday, wednesday, thursday, friday}) counts(d, 1, 0, 0);
    const char* mains[] = {"쌀", "보리", "찹쌀", "현미", "흑미", "수수"};
    for (const char* m : mains) cost(monday, key(m), m, 1, 1000, 1000, "1");
    cost(monday, key("대파"), "대파", 2, 1500, 3000, "5");
    // More other foods than the rows hold: listed up to row 48, all in the kg.
    for (int i = 0; i < 40; ++i)
        cost(monday, key("f" + std::to_string(i)), "f" + std::to_string(i), 1, 1, 1, "5");
    auto s = open({});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(at(*s, 7 + i, 2).substr(0, 2), xbase::from_cp949(cp(mains[i])).substr(0, 2));
    EXPECT_EQ(at(*s, 13, 2), cell_of("대파", "    2.00", "  1500", "     3000"));
    EXPECT_EQ(at(*s, 14, 2).substr(0, 2), "f0");
    EXPECT_EQ(at(*s, 48, 2).substr(0, 3), "f34");
    EXPECT_EQ(at(*s, 49, 2), "계:    48kg" + std::string(11, ' ') + "원");
}

// ---- Combined path

class CombinedBuild : public WeekBuild {
protected:
    static constexpr const char* code = "111 @";
    void SetUp() override {
        WeekBuild::SetUp();
        combined_ = true;
        tree("g ", "111  ", "중식라인");
        tree("g@", "1111 ", "조식");
        tree("g ", "1112 ", "중식");
        tree("g ", "1114 ", "간식");
        hand_off(code, "workdata\\");
    }
};

TEST_F(CombinedBuild, MealTimesShareOneFoodListAndTheirFigures) {
    for (const char* d : {monday, tuesday, wednesday, thursday, friday}) {
        counts(d, 100, 2, 200, "1111 ");
        counts(d, 200, 3, 600, "1112 ");
        counts(d, 50, 9, 900, "1114 ");
    }
    dish_on(monday, 1, "밥", "1111 ");
    dish_on(monday, 2, "국", "1111 ");
    dish_on(monday, 1, "비빔밥", "1112 ");
    dish_on(monday, 1, "과자", "1114 ");
    cost(monday, key("쌀"), "쌀", 10, 2000, 20000, "1", "1111 ");
    cost(monday, key("쌀"), "쌀", 15, 2000, 30000, "1", "1112 ");
    // Same first 15 bytes: one row.
    cost(monday, key("양파"), "양파(국내산)특품", 4, 1000, 4000, "5", "1111 ");
    cost(monday, key("양파", "수입"), "양파(국내산)특품x", 6, 1000, 6000, "5", "1112 ");
    // Without kg factor, alone in its row: 0.00 kg, 1 per kg.
    cost(monday, key("두부", "", "", "모"), "두부", 3, 1000, 3000, "5", "1112 ");
    cost(monday, key("과자"), "과자", 9, 9, 9, "5", "1114 ");
    // Wednesday: only the breakfast has a cost list.
    cost(wednesday, key("쌀"), "쌀", 5, 2000, 10000, "1", "1111 ");
    auto s = open({});
    EXPECT_EQ(at(*s, 1, 2), "*밥 국");
    EXPECT_EQ(at(*s, 3, 2), "*비빔밥");
    EXPECT_EQ(at(*s, 5, 2), "");
    EXPECT_EQ(at(*s, 8, 2), cell_of("쌀", "   25.00", "  2000", "    50000"));
    EXPECT_EQ(
        at(*s, 9, 2),
        xbase::from_cp949(under(xbase::pad_bytes(xbase::cut_bytes(cp("양파(국내산)특품"), 15), 15) +
                                "   10.00" + "  1000" + "    10000")));
    EXPECT_EQ(at(*s, 10, 2), cell_of("두부", "    0.00", "     1", "     3000"));
    EXPECT_EQ(at(*s, 11, 2), "");
    // Row 49 sums the day totals of the meal times costed that day.
    EXPECT_EQ(at(*s, 49, 2), "계:    35kg    800,000원");
    EXPECT_EQ(at(*s, 49, 4), "계:     5kg    200,000원");
    // Sunday and Saturday under five days: the texts with blank figures.
    EXPECT_EQ(at(*s, 49, 1), "계:" + std::string(6, ' ') + "kg" + std::string(11, ' ') + "원");
    EXPECT_EQ(at(*s, 49, 7), at(*s, 49, 1));
    // Breakfast: 500 fed, 1,000,000 won over 2 costed days; lunch: 1,000
    // fed, 3,000,000 won over 1 costed day; snacks take no part.
    EXPECT_EQ(at(*s, 51, 2), "1인당 식비:    5,000원");
    EXPECT_EQ(at(*s, 51, 3), "1일 식비:  3,500,000원");
    EXPECT_EQ(at(*s, 51, 4), "주간 식비:  4,000,000원");
    EXPECT_EQ(at(*s, 51, 6), "예 산 액 :   4,000,000원");
    EXPECT_EQ(s->report_name(), "sfrep23");
}

TEST_F(CombinedBuild, TheExportEndsItsHeaderWith3AndNamesTheFoodRows) {
    for (const char* d : {monday, tuesday, wednesday, thursday, friday}) {
        counts(d, 1, 0, 0, "1111 ");
        counts(d, 1, 0, 0, "1112 ");
    }
    cost(monday, key("쌀"), "쌀", 10, 2000, 20000, "1", "1111 ");
    auto s = open({});
    std::vector<std::string> lines;
    const std::string text = s->export_text();
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u + 2 * 50);
    EXPECT_TRUE(lines[0].ends_with(";1;3")) << lines[0];
    EXPECT_TRUE(lines[3].starts_with("Menu1; ")) << lines[3];
    EXPECT_TRUE(lines[13].starts_with("Menu6; ")) << lines[13];
    // Row 7, always blank, is "Food  1"; the merged rows follow it.
    EXPECT_TRUE(lines[15].starts_with("Food  1; " + std::string(15, ' ') + ";")) << lines[15];
    EXPECT_TRUE(lines[17].starts_with("Food  2; ")) << lines[17];
    EXPECT_NE(lines[17].find(xbase::pad_bytes(cp("쌀"), 15) + ";   10.00;  2000;    20000"),
              std::string::npos)
        << lines[17];
    EXPECT_TRUE(lines[97].starts_with("Food 42; ")) << lines[97];
    EXPECT_TRUE(lines[99].starts_with("Total1; ")) << lines[99];
    EXPECT_TRUE(lines[101].starts_with("Total2; ")) << lines[101];
}

TEST_F(CombinedBuild, AMissingCountNamesTheMealTime) {
    for (const char* d : {monday, tuesday, wednesday, thursday, friday})
        counts(d, 1, 0, 0, "1111 ");
    for (const char* d : {monday, tuesday, thursday, friday}) counts(d, 1, 0, 0, "1112 ");
    auto s = open({"2003/05/07일자[중식] 급식인원 Data가 없습니다."});
    EXPECT_EQ(s->plan.row_count(), 51);
}

TEST_F(CombinedBuild, AboveTheServingLineThereAreNoMealTimes) {
    hand_off("11  @", "workdata\\");
    counts(monday, 100, 2, 200, "1111 ");
    cost(monday, key("쌀"), "쌀", 10, 2000, 20000, "1", "1111 ");
    auto s = open({});
    for (int r = 1; r <= 48; ++r) EXPECT_EQ(at(*s, r, 2), "") << r;
    EXPECT_EQ(at(*s, 49, 2), "계:" + std::string(6, ' ') + "kg" + std::string(11, ' ') + "원");
    EXPECT_EQ(at(*s, 51, 6), "예 산 액 :" + std::string(12, ' ') + "원");
}

}  // namespace
