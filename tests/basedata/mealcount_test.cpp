#include "basedata/mealcount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using basedata::MealCounters;

void bind(MealCounters& m, int index, char role, double value) {
    auto& c = m.counters[std::size_t(index)];
    c.bound = true;
    c.role = role;
    c.recno = std::uint32_t(index + 1);
    c.value = value;
}

TEST(PersonsFed, SignOfARow) {
    struct Case {
        const char* ssort;
        const char* std1;
        int sign;
    } cases[] = {
        {"9", "1+", 1}, {"9", "0#xx", 1}, {"9", "3-", -1}, {"9", "5!", -1},
        {"9", "7@", 0}, {"9", "9$", 0},   {"9", "2", 0},   {"9", "", 0},
        {"8", "1+", 0}, {"A", "0#", 0},   {"B", "9#", 0},  {" ", "1+", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(basedata::persons_fed_sign(c.ssort, c.std1), c.sign) << c.ssort << c.std1;
}

// Group 9 of a day: 1+ 20, 2+ 80, 3- 5, 4# 7, @ at slot 7, $ at slot 9.
MealCounters served_day() {
    MealCounters m;
    bind(m, 11, '+', 20);
    bind(m, 12, '+', 80);
    bind(m, 13, '-', 5);
    bind(m, 14, '#', 7);
    bind(m, 17, '@', 95);
    bind(m, 19, '$', 995);
    bind(m, 34, '$', 1500);
    bind(m, 35, '@', 0);
    bind(m, 30, '+', 3);
    bind(m, 39, '#', 12);
    return m;
}

TEST(MealCounterTyping, AddedAndSubtractedCountsMoveTheTotalAndTheRunningTotal) {
    MealCounters m = served_day();
    ASSERT_TRUE(basedata::type_counter(m, 11, 25));
    EXPECT_EQ(m.counters[17].value, 100);
    EXPECT_EQ(m.counters[19].value, 1000);
    EXPECT_EQ(m.sum1, 900);  // the running total before the day
    ASSERT_TRUE(basedata::type_counter(m, 13, 0));
    EXPECT_EQ(m.counters[17].value, 105);
    EXPECT_EQ(m.counters[19].value, 1005);
    // A fixed count changes neither.
    ASSERT_TRUE(basedata::type_counter(m, 14, 70));
    EXPECT_EQ(m.counters[17].value, 105);
    EXPECT_EQ(m.counters[19].value, 1005);
}

TEST(MealCounterTyping, RunningTotalBeforeTheTotalStillMovesByTheChange) {
    MealCounters m;
    bind(m, 1, '$', 900);  // group 8: running total at slot 1, total at slot 6
    bind(m, 3, '+', 60);
    bind(m, 4, '+', 40);
    bind(m, 6, '@', 100);
    ASSERT_TRUE(basedata::type_counter(m, 3, 70));
    EXPECT_EQ(m.counters[6].value, 110);
    EXPECT_EQ(m.counters[1].value, 910);
    EXPECT_EQ(m.sum, 800);
}

TEST(MealCounterTyping, CarriesAndRefusals) {
    MealCounters m = served_day();
    // A typed running total or day counter becomes the carry.
    ASSERT_TRUE(basedata::type_counter(m, 19, 1200));
    EXPECT_EQ(m.sum1, 1200);
    ASSERT_TRUE(basedata::type_counter(m, 39, 40));
    EXPECT_EQ(m.sum3, 40);
    // Group B: only its total follows; money and the day counter stay.
    ASSERT_TRUE(basedata::type_counter(m, 30, 8));
    EXPECT_EQ(m.counters[35].value, 8);
    EXPECT_EQ(m.counters[34].value, 1500);
    EXPECT_EQ(m.sum3, 40);
    // The totals of groups 8, 9 and A and hidden counters take no typing.
    EXPECT_FALSE(basedata::type_counter(m, 17, 1));
    EXPECT_EQ(m.counters[17].value, 95);
    EXPECT_FALSE(basedata::type_counter(m, 18, 1));
    EXPECT_FALSE(basedata::type_counter(m, 40, 1));
    EXPECT_TRUE(basedata::typeable(m, 35));
}

}  // namespace
