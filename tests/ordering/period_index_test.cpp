// The order period: the weekly and monthly builds from the day cost lists,
// the loads with their refiling and pricing, the per-foodstuff lists and the
// supplier list, the rebuild and the reprice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ordering/order_fixture.h"
#include "ordering/period.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using Rows = std::vector<std::string>;

// One row of a day cost list. price is the amount of the row, not of one unit: 10 at 2000 gives
// 20000. fss is the short name that a foodstuff new to the order file receives.
struct Cost {
    std::string date, name;
    double mass, uprice, price;
    std::string fss;
};
// One seeded order row. ym is the month it is filed under and may differ from the month of date,
// which the refiling cases rely on. A blank code means no supplier, and price is again the amount
// of the row.
struct Order {
    std::string ym, date, name, code;
    double quantity, price;
};

// Seeds, the period to load and the order rows expected afterwards. Members are filled by
// position, so a new one must go in the same place in every entry of the table.
struct PeriodCase {
    const char* what;
    std::vector<Cost> costs;
    std::vector<Order> orders;
    int kind;
    std::string label, first, last;
    Rows rows;  // ctdfood afterwards
};

// Lets the test framework print a failing case by its description in place of a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const PeriodCase& c) { return os << c.what; }

class PeriodTest : public orderfixture::OrderFolder {
protected:
    // Only puts rows in the tables; the caller still has to load the period.
    void seed(const PeriodCase& c) {
        // 쌀 has the default supplier SCH0001; 두부 is new to the order file.
        order_file_row(key("쌀"), "쌀", "SCH0001");
        for (const Cost& r : c.costs) cost(r.date, key(r.name), r.mass, r.uprice, r.price, r.fss);
        for (const Order& r : c.orders) order(r.ym, r.date, key(r.name), r.code, r.quantity, r.price);
    }
};

class PeriodCases : public PeriodTest, public ::testing::WithParamInterface<PeriodCase> {};

// The test never asks for a build: load decides by itself. A week without order rows is built from
// the cost lists, while one order row on any of its days is enough to have the week loaded as it
// stands.
TEST_P(PeriodCases, BuildsOrLoadsThePeriod) {
    const PeriodCase& c = GetParam();
    seed(c);
    load(c.kind, c.label, c.first, c.last);
    EXPECT_EQ(order_rows(), c.rows);
}

// Costs dated outside the period are ignored, as the row of 12 May in the first case shows. In the
// third case the 200306 orders of 23 May and 5 June enclose the week, so its new row of 26 May is
// filed under 200306 too. In the monthly build the orders sit under 200304, so the month counts as
// having none; the row of 1 May, before the range, keeps its label. The first entry also seeds a
// test below, so changing it affects that test.
const PeriodCase kPeriodCases[] = {
    {"a week with cost rows and no orders is built, one row per day and key",
     {{"20030505", "쌀", 10, 2000, 20000, "쌀밥"},
      {"20030505", "두부", 3, 3000, 9000, "두부"},
      {"20030506", "쌀", 5, 2100, 10500, "쌀밥"},
      {"20030512", "쌀", 1, 2000, 2000, "쌀밥"}},
     {},
     1,
     "5월2주",
     "20030504",
     "20030510",
     {"200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀 SCH0001 10.000 20000.00 []",
      "200305 20030506 쌀 SCH0001 5.000 10500.00 []"}},
    {"one order row on any day loads the week and adds nothing for its other days",
     {{"20030505", "쌀", 10, 2000, 20000, "쌀밥"}},
     {{"200305", "20030509", "두부", "SCH0002", 2, 6000}},
     1,
     "5월2주",
     "20030504",
     "20030510",
     {"200305 20030509 두부 SCH0002 2.000 6000.00 []"}},
    {"a week inside the span of a following order month is filed under it",
     {{"20030526", "두부", 2, 3000, 6000, "두부"}},
     {{"200306", "20030523", "쌀", "SCH0001", 1, 2000},
      {"200306", "20030605", "쌀", "SCH0001", 1, 2000}},
     1,
     "5월5주",
     "20030525",
     "20030531",
     {"200306 20030523 쌀 SCH0001 1.000 2000.00 []", "200306 20030526 두부  2.000 6000.00 []",
      "200306 20030605 쌀 SCH0001 1.000 2000.00 []"}},
    {"with no following rows a week across a month end is filed under two months",
     {{"20030429", "두부", 1, 3000, 3000, "두부"}, {"20030502", "두부", 2, 3000, 6000, "두부"}},
     {},
     1,
     "5월1주",
     "20030427",
     "20030503",
     {"200304 20030429 두부  1.000 3000.00 []", "200305 20030502 두부  2.000 6000.00 []"}},
    {"cost rows with a blank name never reach the orders",
     {{"20030505", "", 4, 100, 400, "빈칸"}, {"20030505", "쌀", 1, 2000, 2000, "쌀밥"}},
     {},
     1,
     "5월2주",
     "20030504",
     "20030510",
     {"200305 20030505 쌀 SCH0001 1.000 2000.00 []"}},
    {"a monthly build relabels every row of its range to its year-month",
     {{"20030501", "쌀", 1, 2000, 2000, "쌀밥"}, {"20030505", "쌀", 2, 2000, 4000, "쌀밥"}},
     {{"200304", "20030501", "쌀", "SCH0001", 7, 14000},
      {"200304", "20030502", "두부", "SCH0002", 1, 3000},
      {"200304", "20030505", "쌀", "SCH0009", 1, 100}},
     2,
     "200305",
     "20030502",
     "20030530",
     // 2 May had no cost rows: its order row is deleted; the row of 5 May is
     // overwritten and keeps the new label.
     {"200304 20030501 쌀 SCH0001 7.000 14000.00 []",
      "200305 20030505 쌀 SCH0001 2.000 4000.00 []"}},
    {"a May period from 2 to 30 May refiles 1 May under April and 31 May under June",
     {},
     {{"200305", "20030501", "쌀", "SCH0001", 1, 2000},
      {"200305", "20030515", "쌀", "SCH0001", 1, 2000},
      {"200305", "20030531", "쌀", "SCH0001", 1, 2000}},
     2,
     "200305",
     "20030502",
     "20030530",
     {"200304 20030501 쌀 SCH0001 1.000 2000.00 []", "200305 20030515 쌀 SCH0001 1.000 2000.00 []",
      "200306 20030531 쌀 SCH0001 1.000 2000.00 []"}},
    {"a January period sends its early rows to December of the year before",
     {},
     {{"200301", "20030101", "쌀", "SCH0001", 1, 2000},
      {"200301", "20030110", "쌀", "SCH0001", 1, 2000}},
     2,
     "200301",
     "20030102",
     "20030131",
     {"200212 20030101 쌀 SCH0001 1.000 2000.00 []", "200301 20030110 쌀 SCH0001 1.000 2000.00 []"}},
    {"a December period sends its late rows to January of the next year",
     {},
     {{"200312", "20031210", "쌀", "SCH0001", 1, 2000},
      {"200312", "20031231", "쌀", "SCH0001", 1, 2000}},
     2,
     "200312",
     "20031201",
     "20031230",
     {"200312 20031210 쌀 SCH0001 1.000 2000.00 []", "200401 20031231 쌀 SCH0001 1.000 2000.00 []"}},
    {"a month loads the rows of its days filed under another month and refiles them",
     {},
     {{"200305", "20030510", "쌀", "SCH0001", 1, 2000},
      {"200306", "20030530", "쌀", "SCH0001", 1, 2000}},
     2,
     "200305",
     "20030501",
     "20030531",
     {"200305 20030510 쌀 SCH0001 1.000 2000.00 []", "200305 20030530 쌀 SCH0001 1.000 2000.00 []"}},
};

INSTANTIATE_TEST_SUITE_P(Periods, PeriodCases, ::testing::ValuesIn(kPeriodCases));

// Builds the week of the first case, then loads it again, because the two ways set the unit price
// differently. ctym3 lists all foodstuffs of the period, ctym1 those without a supplier and ctym2
// those of the selected supplier, here none.
TEST_F(PeriodTest, BuildFillsTheListsAndTheOrderFile) {
    seed(kPeriodCases[0]);
    load(1, "5월2주", "20030504", "20030510");
    // The unit price of a built row is the first cost row's; the new
    // foodstuff enters the order file with the cost row's short name.
    EXPECT_EQ(list_rows("ctym3"), (Rows{"200305 두부  두부 3000.00 3.000 9000.00",
                                        "200305 쌀 SCH0001 쌀 2000.00 15.000 30500.00"}));
    // 두부 was not in the order file, so it has no default supplier and lands in the unallocated
    // list. 쌀 takes SCH0001 from its order file row and stays out.
    EXPECT_EQ(list_rows("ctym1"), (Rows{"200305 두부  두부 3000.00 3.000 9000.00"}));
    EXPECT_EQ(list_rows("ctym2"), Rows{});
    auto& f = t("ctfood");
    ASSERT_TRUE(f.seek(key("두부")));
    EXPECT_EQ(xbase::rtrim(f.str("namen")), cp("두부"));
    EXPECT_TRUE(xbase::trim(f.str("ctcode4")).empty());
    // After a load the unit price is the period's amount over its quantity.
    load(1, "5월2주", "20030504", "20030510");
    // The two rows of 쌀 add up to 20000 + 10500 = 30500 over 10 + 5 = 15, which gives 2033.33. The
    // build had shown 2000, the price of the first cost row.
    EXPECT_EQ(list_rows("ctym3")[1], "200305 쌀 SCH0001 쌀 2033.33 15.000 30500.00");
}

// Rows without a price are filled in date order, so a later one can use the amounts before it.
// Rows that already have a price keep it.
TEST_F(PeriodTest, LoadPricesZeroPriceRowsAndStoresThePrice) {
    order_file_row(key("쌀"), "쌀", "SCH0001");
    master_row(key("쌀"), 2000);
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 0);     // master price: 20000
    order("200305", "20030506", key("쌀"), "SCH0001", 2, 9000);   // running: 29000 / 12
    order("200305", "20030507", key("쌀"), "SCH0001", 3, 0);      // 3 x 2416.67
    order("200305", "20030505", key("고추"), "SCH0001", 3, 0);    // no price known: 0
    load(1, "5월2주", "20030504", "20030510");
    // The running unit price is rounded to two places before it is multiplied: 3 x 2416.67 =
    // 7250.01, where the unrounded quotient would give 7250.00.
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 고추 SCH0001 3.000 0.00 []",
                                  "200305 20030505 쌀 SCH0001 10.000 20000.00 []",
                                  "200305 20030506 쌀 SCH0001 2.000 9000.00 []",
                                  "200305 20030507 쌀 SCH0001 3.000 7250.01 []"}));
}

// The master's short name wins when there is one. Otherwise the name is made up within 12 bytes:
// 양파(국내산) takes exactly 12, while A and six syllables take 13, so the last syllable goes as a
// whole and 11 bytes remain.
TEST_F(PeriodTest, LoadNamesFoodstuffsTheOrderFileLacks) {
    master_row(key("감자"), 1000, "햇감자");
    // Missing from both: "name(std1)" or the name, cut at 12 bytes without
    // splitting a syllable.
    order("200305", "20030505", key("감자"), "", 1, 1000);
    order("200305", "20030505", key("양파", "국내산"), "", 1, 1000);
    order("200305", "20030505", key("A가나다라마바"), "", 1, 1000);
    load(1, "5월2주", "20030504", "20030510");
    auto namen = [&](const std::string& k) {
        auto& f = t("ctfood");
        // EXPECT is needed here because the ASSERT macros return without a value and cannot be
        // used in a lambda that returns a string.
        EXPECT_TRUE(f.seek(k));
        return xbase::from_cp949(xbase::rtrim(f.str("namen")));
    };
    EXPECT_EQ(namen(key("감자")), "햇감자");
    EXPECT_EQ(namen(key("양파", "국내산")), "양파(국내산)");
    EXPECT_EQ(namen(key("A가나다라마바")), "A가나다라마");
}

// Starts from three registered companies and one code that belongs to none. SCH0001 and BA00001
// are listed and CA00001 is not. The unknown code, cut to seven characters, gets a placeholder row
// so that its orders can still be selected.
TEST_F(PeriodTest, SupplierListHoldsPseudoRowSuppliersAndPlaceholders) {
    company("SCH0001", "한빛상사", "한빛");
    company("BA00001", "소모품상사", "소모");
    company("CA00001", "기본업체");
    order("200305", "20030505", key("쌀"), "SCH0001", 1, 2000);
    order("200305", "20030505", key("두부"), "SCH12345", 1, 3000);
    auto p = load(1, "5월2주", "20030504", "20030510");
    // A placeholder keeps six bytes of its code in its name, the whole code
    // in ctcode4.
    EXPECT_EQ(supplier_rows(), (Rows{" 비 할당|", "소모품상사|BA00001", "한빛상사|SCH0001",
                                     " 미 확인 업체-SCH123|SCH1234"}));
    // At the end of the load the placeholder has only just been added, so its supplier is not yet
    // among those marked as having orders.
    EXPECT_EQ(p.ordered_suppliers, (std::set<std::string>{"SCH0001"}));
    // A later refresh finds the placeholder in the list and marks it.
    ordering::refresh_unallocated(p);
    EXPECT_EQ(p.ordered_suppliers, (std::set<std::string>{"SCH0001", "SCH1234"}));
}

// The selected supplier is passed through the global dctcode4, which has to be set before
// refresh_selected is called. 쌀 is ordered from two suppliers, and the list must show the 2 and
// 4000 of SCH0002 alone, not the period's sum of 3 and 6000.
TEST_F(PeriodTest, SelectedSuppliersListFollowsDctcode4) {
    order("200305", "20030505", key("쌀"), "SCH0001", 1, 2000);
    order("200305", "20030505", key("쌀"), "SCH0002", 2, 4000);
    order("200305", "20030506", key("두부"), "", 1, 3000);
    auto p = load(1, "5월2주", "20030504", "20030510");
    EXPECT_EQ(list_rows("ctym2"), Rows{});  // the screen opens with no supplier
    core::g().dctcode4 = "SCH0002";
    ordering::refresh_selected();
    EXPECT_EQ(list_rows("ctym2"), (Rows{"200305 쌀 SCH0002 쌀 2000.00 2.000 4000.00"}));
    EXPECT_EQ(list_rows("ctym1"), (Rows{"200305 두부  두부 3000.00 1.000 3000.00"}));
    // Seven blanks mean that no supplier is selected. The list must then be empty and must not
    // pick up the orders whose own code is blank.
    core::g().dctcode4 = "       ";
    ordering::refresh_selected();
    EXPECT_EQ(list_rows("ctym2"), Rows{});
}

TEST_F(PeriodTest, RebuildTakesDefaultSuppliersAndDropsDaysWithoutCosts) {
    order_file_row(key("쌀"), "쌀", "SCH0001");
    cost("20030505", key("쌀"), 10, 2000, 20000, "쌀밥");
    // Allocated in the period only, and a day without cost rows.
    order("200305", "20030505", key("쌀"), "SCH0009", 10, 20000);
    order("200305", "20030506", key("두부"), "SCH0009", 1, 3000);
    auto p = load(1, "5월2주", "20030504", "20030510");
    // The load keeps both seeded rows because the week already has orders; rebuild goes back to
    // the cost lists regardless. The 5th changes from SCH0009 to the order file's SCH0001, and the
    // 6th, having no costs, loses its row.
    ordering::rebuild(p);
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 쌀 SCH0001 10.000 20000.00 []"}));
}

// Where a load prices only the rows at zero, this replaces amounts already there: 2 x 2500 = 5000
// in place of 4000. 고추 has no master row and drops to 0, and the order of 12 May lies outside the
// week and stays at 4000.
TEST_F(PeriodTest, RepriceTakesTheMastersCurrentUnitPrice) {
    master_row(key("쌀"), 2500);
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    order("200305", "20030505", key("고추"), "SCH0001", 2, 4000);
    order("200305", "20030512", key("쌀"), "SCH0001", 2, 4000);  // outside the week
    auto p = load(1, "5월2주", "20030504", "20030510");
    ordering::reprice(p);
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 고추 SCH0001 2.000 0.00 []",
                                  "200305 20030505 쌀 SCH0001 2.000 5000.00 []",
                                  "200305 20030512 쌀 SCH0001 2.000 4000.00 []"}));
    // The lists are refreshed along with the order rows, so the new unit price shows without
    // another load.
    EXPECT_EQ(list_rows("ctym3")[1], "200305 쌀 SCH0001 쌀 2500.00 2.000 5000.00");
}

TEST_F(PeriodTest, ScreenValuesComeFromTheArgumentsAndTheHandOff) {
    // A supplier left over from an earlier screen. It is set here so that the check below can show
    // that screen_values clears it.
    core::g().dctcode4 = "SCH0001";
    // The arguments are read by position: caption, kind as a number, label, first day, last day
    // and a last text that is kept unchanged in pr6. The label ends up in both pr3 and term. The
    // path code and folders are not passed and come from the shared globals.
    const auto p = ordering::screen_values(
        {std::string("cap"), 2.0, std::string("200305"), std::string("20030502"),
         std::string("20030530"), std::string("20030504200305105월2주")});
    EXPECT_EQ(p.pr2, 2);
    EXPECT_EQ(p.pr3, "200305");
    EXPECT_EQ(p.term, "200305");
    EXPECT_EQ(p.ymd1, "20030502");
    EXPECT_EQ(p.ymd7, "20030530");
    EXPECT_EQ(p.pr6, "20030504200305105월2주");
    EXPECT_EQ(p.id2, dayfixture::path_code);
    EXPECT_EQ(p.basedata, "basedata\\");
    EXPECT_EQ(p.workdata, "workdata\\");
    EXPECT_EQ(p.comndata, "workdata\\");
    EXPECT_TRUE(xbase::trim(core::g().dctcode4).empty());
    EXPECT_EQ(xbase::from_cp949(ordering::period_caption(p)), "2003 년 05 월 ");
}

}  // namespace
