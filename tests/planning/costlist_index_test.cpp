#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planning/costlist.h"
#include "planning/day_fixture.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using Rows = std::vector<std::string>;

std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }

class CostList : public dayfixture::DayFolder {
protected:
    planning::CostSheet sheet(int order = 4) const {
        return {dayfixture::day, dayfixture::path_code, "sfdbf3", order};
    }
    // Lines of a table in the date's stored order: "menu name mass uprice price class".
    static Rows lines() {
        Rows out;
        auto& l = t("sfdbf2");
        l.set_order("sfdbf2");
        for (bool hit = l.seek(dayfixture::day); hit && !l.eof() && l.str("dd") == "07"; l.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(l.str("menu"))) + " " +
                          name_of(l.str("foodstuffs")) + " " + trimmed(l.str("mass")) + " " +
                          trimmed(l.str("uprice")) + " " + trimmed(l.str("price")) + " " +
                          l.str("ssort"));
        return out;
    }
    // Rows of the day cost list in stored order: "fss mass uprice price class [id2]".
    static Rows cost_rows(const std::string& date = dayfixture::day) {
        Rows out;
        auto& c = t("sfdbf22");
        c.set_order("sfdbf22");
        for (bool hit = c.seek(date);
             hit && !c.eof() && c.str("yyyy") + c.str("mm") + c.str("dd") == date; c.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(c.str("fss"))) + " " +
                          trimmed(c.str("mass")) + " " + trimmed(c.str("uprice")) + " " +
                          trimmed(c.str("price")) + " " + c.str("ssort") + " [" + c.str("id2") +
                          "]");
        return out;
    }
};

// The plan's dishes become one line per recipe line, in plan order; a blank
// recipe class is taken from the stock master, which gains the item.
TEST_F(CostList, LinesFromThePlan) {
    seed_cost_day();
    planning::new2(sheet());
    EXPECT_EQ(
        lines(),
        (Rows{"볶음밥 쌀 25.000 2000.00 50000.00 1", "볶음밥 대파 2.500 1500.00 3750.00 1",
              "두부국 두부 10.000 3000.00 30000.00 5", "두부국 대파 1.250 1500.00 1875.00 5"}));
    auto& r = t("sfdbf3");
    r.go(4);
    EXPECT_EQ(r.str("ssort"), "5");  // stored in the recipe line
    auto& m = t("sfdbf41");
    ASSERT_TRUE(m.seek(key("대파")));
    EXPECT_EQ(m.str("ssort") + m.str("psort"), "5p");
    EXPECT_EQ(m.record_count(), 1u);
}

// Rebuilding reuses the date's lines in stored order, deletes the surplus
// and appends when they run out.
TEST_F(CostList, RebuildReusesDeletesAndAppends) {
    seed_cost_day();
    planning::new2(sheet());
    auto& p = t("sfdbf1");
    p.go(2);
    p.remove();  // 두부국 leaves the plan
    planning::new2(sheet());
    EXPECT_EQ(lines(),
              (Rows{"볶음밥 쌀 25.000 2000.00 50000.00 1", "볶음밥 대파 2.500 1500.00 3750.00 1"}));
    plan(dayfixture::day, " 2", "두부국", 100);
    plan(dayfixture::day, " 3", "볶음밥", 10);
    planning::new2(sheet());
    EXPECT_EQ(lines(),
              (Rows{"볶음밥 쌀 25.000 2000.00 50000.00 1", "볶음밥 대파 2.500 1500.00 3750.00 1",
                    "두부국 두부 4.000 3000.00 12000.00 5", "두부국 대파 0.500 1500.00 750.00 5",
                    "볶음밥 쌀 1.000 2000.00 2000.00 1", "볶음밥 대파 0.100 1500.00 150.00 1"}));
    // The two kept lines were reused; the deleted ones stay deleted.
    EXPECT_EQ(t("sfdbf2").record_count(), 8u);
}

// Masses keep three decimals and amounts two, half away from zero, each
// amount from the mass as stored.
struct RoundCase {
    double man, umass, uprice;
    const char* line;  // mass uprice price
};
class Rounding : public CostList, public ::testing::WithParamInterface<RoundCase> {};
TEST_P(Rounding, AmountFromTheStoredMass) {
    const RoundCase& c = GetParam();
    open_cost_tables();
    food("콩", "", 0, 0, 0, c.uprice);
    recipe_line("콩밥", key("콩"), c.umass, "1");
    plan(dayfixture::day, " 1", "콩밥", c.man);
    planning::new2(sheet());
    EXPECT_EQ(lines(), Rows{std::string("콩밥 콩 ") + c.line + " 1"});
}
INSTANTIATE_TEST_SUITE_P(Cases, Rounding,
                         ::testing::Values(RoundCase{3, 0.5, 1000, "0.002 1000.00 2.00"},
                                           RoundCase{5, 100, 0.01, "0.500 0.01 0.01"},
                                           RoundCase{0, 100, 2000, "0.000 2000.00 0.00"}));

// The day cost list sums the lines per key, prices them from the master and
// stores the short names there; key order under orders 1 and 4, order of
// first use under 2 and 3.
struct OrderCase {
    int order;
    Rows rows;
};
class ListOrders : public CostList, public ::testing::WithParamInterface<OrderCase> {};
const Rows key_order = {"대파 3.750 1500.00 5625.00 1 [1111 ]",
                        "두부 10.000 3000.00 30000.00 5 [1111 ]",
                        "쌀(일반미) 25.000 2000.00 50000.00 1 [1111 ]"};
const Rows first_use = {"쌀(일반미) 25.000 2000.00 50000.00 1 [1111 ]",
                        "대파 3.750 1500.00 5625.00 1 [1111 ]",
                        "두부 10.000 3000.00 30000.00 5 [1111 ]"};
TEST_P(ListOrders, CostRowsFromTheLines) {
    seed_cost_day();
    planning::new2(sheet());
    planning::new22(sheet(GetParam().order), dayfixture::day);
    EXPECT_EQ(cost_rows(), GetParam().rows);
    double total = 0;
    auto& c = t("sfdbf22");
    c.scan([&](xbase::Table& row) { return total += row.num("price"), true; });
    EXPECT_EQ(total, 85625.00);
    auto& f = t("sfdbf5");
    f.go(1);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(f.str("fss"))), "쌀(일반미)");
    EXPECT_EQ(t("sfdbf23").record_count(), 3u);
}
INSTANTIATE_TEST_SUITE_P(Orders, ListOrders,
                         ::testing::Values(OrderCase{1, key_order}, OrderCase{2, first_use},
                                           OrderCase{3, first_use}, OrderCase{4, key_order}));

// A recipe foodstuff missing from the master: a key-only master row, price
// 0, and the cost row's default short name stored in that new row.
TEST_F(CostList, FoodstuffMissingFromTheMaster) {
    seed_cost_day();
    recipe_line("두부국", key("콩나물", "국산"), 20, "1");
    planning::new2(sheet());
    EXPECT_EQ(lines().back(), "두부국 콩나물 5.000 0.00 0.00 1");
    auto& f = t("sfdbf5");
    ASSERT_EQ(f.record_count(), 4u);
    f.go(4);
    EXPECT_EQ(f.str("foodstuffs") + f.str("std1"),
              xbase::pad_bytes(cp("콩나물"), 20) + xbase::pad_bytes(cp("국산"), 10));
    planning::new22(sheet(), dayfixture::day);
    EXPECT_EQ(cost_rows().back(), "콩나물(국산) 5.000 0.00 0.00 1 [1111 ]");
    f.go(4);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(f.str("fss"))), "콩나물(국산)");
}

// The rewrite rule in a folder shared by work paths: other paths' rows stay,
// this path's are reused in stored order, the surplus and the rows without
// a meal-time digit after them deleted; a second write changes nothing.
TEST_F(CostList, RewriteKeepsOtherPathsRows) {
    seed_cost_day();
    auto& c = t("sfdbf22");
    auto old_row = [&](const char* id2, const char* fss) {
        c.append_blank();
        put_date(c, dayfixture::day);
        put_key(c, key(fss));
        c.replace("fss", cp(fss));
        c.replace("mass", 1.0);
        c.replace("uprice", 0.0);
        c.replace("price", 0.0);
        c.replace("ssort", "1");
        c.replace("id2", id2);
    };
    old_row("2221 ", "가");
    for (const char* f : {"나", "다", "라", "마"}) old_row("1111 ", f);
    old_row("3331 ", "바");
    old_row("111  ", "사");
    planning::new2(sheet());
    planning::new22(sheet(), dayfixture::day);
    const Rows expected = {"가 1.000 0.00 0.00 1 [2221 ]", "대파 3.750 1500.00 5625.00 1 [1111 ]",
                           "두부 10.000 3000.00 30000.00 5 [1111 ]",
                           "쌀(일반미) 25.000 2000.00 50000.00 1 [1111 ]",
                           "바 1.000 0.00 0.00 1 [3331 ]"};
    EXPECT_EQ(cost_rows(), expected);
    EXPECT_EQ(c.record_count(), 7u);  // nothing appended
    planning::new22(sheet(), dayfixture::day);
    EXPECT_EQ(cost_rows(), expected);
    EXPECT_EQ(c.record_count(), 7u);
}

// The working list is written in position order, its entry row (no short
// name) left out; a row of another date stays.
TEST_F(CostList, SaveFromTheWorkingList) {
    seed_cost_day();
    auto& w = t("sfdbf24");
    auto item = [&](const char* no, const char* fss, double mass, double uprice) {
        w.append_blank();
        put_key(w, key(fss));
        w.replace("fss", cp(fss));
        w.replace("mass", mass);
        w.replace("uprice", uprice);
        w.replace("price", mass * uprice);
        w.replace("ssort", "1");
        w.replace("no", no);
    };
    item("   2", "두부", 2, 3000);
    item("   3", "", 0, 0);
    item("   1", "쌀", 1.5, 2000);
    auto& c = t("sfdbf22");
    c.append_blank();
    put_date(c, "20030508");
    c.replace("fss", cp("김"));
    c.replace("id2", dayfixture::path_code);
    planning::save22(sheet(1), dayfixture::day);
    EXPECT_EQ(cost_rows(),
              (Rows{"쌀 1.500 2000.00 3000.00 1 [1111 ]", "두부 2.000 3000.00 6000.00 1 [1111 ]"}));
    EXPECT_EQ(cost_rows("20030508").size(), 1u);
}

}  // namespace
