/*
 * Checks the day's food list and the recipe cards, first through plain functions and then as
 * complete print jobs. The fixture's helpers write the plans, cost lines, persons counts and
 * recipes of a day into the tables. print1 spreads the cost list over the dishes, and food_rows
 * and card_lines turn such amounts into report rows. report1 goes the whole way from the tables to
 * a job in doprint.dbf and doprint.txt, or to the table browser. It takes its day from
 * core::g().ymda, and a job's files have to be read before the job is rendered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/olist.h"
#include "core/screens.h"
#include "datastore/common_folders.h"
#include "mealreports/food_list.h"
#include "mealreports/recipe_cards.h"
#include "printrunner/handoff.h"
#include "support/print_pdf.h"
#include "support/recording_screens.h"
#include "support/scratch.h"
#include "week_fixture.h"
#include "xbase/codepage.h"

namespace {

using namespace weekfixture;
using mealreports::CardLine;
using mealreports::DayDish;
using mealreports::DishAmount;
using Lines = std::vector<std::string>;

// The week fixture with the working tables, the dish-use list sfdbf2 and the day that the food
// reports need. The helpers append without looking for an earlier row, so a second call with the
// same values adds a second row.
class FoodList : public WeekFolder, protected QuietRunner {
protected:
    void SetUp() override {
        WeekFolder::SetUp();
        // The folders exist once WeekFolder::SetUp has run, so the templates of the working tables
        // can be put there now.
        for (const char* name : {"sfdbf241", "print"})
            datastore::make_catalogue_template(tempx(), name);
        // Opened under its own name as alias, which is how use() and the calls of print1 reach it
        // through t().
        areas().use(work(), "sfdbf2", "sfdbf2", xbase::OpenMode::shared, "sfdbf2");
        core::g().ymda = wednesday;
    }
    // A line of sfdbf2: the dish's use of a foodstuff on the day.
    static void use(const std::string& dish, const std::string& k, double mass, double price) {
        // mass is the dish's share of the foodstuff and price the money for that share, not a unit
        // price: 4 kg of rice at 2000 is entered as 8000.
        auto& l = t("sfdbf2");
        l.append_blank();
        put_date(l, wednesday);
        l.replace("menu", cp(dish));
        put_key(l, k);
        l.replace("mass", mass);
        l.replace("price", price);
        l.flush();
    }
    static void planned(int n, const std::string& dish, double servings) {
        dish_on(wednesday, n, dish);
        // man goes into the current record, so this relies on dish_on leaving sfdbf1 on the row it
        // has just appended.
        auto& p = t("sfdbf1");
        p.replace("man", servings);
        p.flush();
    }
    void recipe(const std::string& dish, const std::string& cook) {
        // A handle of its own on the recipe table in the base folder. It is flushed and goes out
        // of scope here, before report1 reads the recipe.
        auto d = xbase::Table::open(base() / "sfdbf9.dbf");
        d->append_blank();
        d->replace("menu", cp(dish));
        d->replace("cook", cp(cook));
        d->flush();
    }
    // Runs the waiting job into a PDF and returns its text. Title, header lines and job rows are
    // read before this call, as the run uses up the job.
    std::string rendered_text() {
        const fs::path pdf = root() / "job.pdf";
        EXPECT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
        return testsupport::pdf_text(pdf, true);
    }
    std::string title() const {
        return u(printrunner::read_header_value(root() / "doprint.txt", "Title"));
    }
};

// Writes the amounts as "foodstuff:dish=mass/unit price/price", with three decimals for the mass
// and none for the money. A blank follows each entry, so an expected string ends in one too.
std::string text_of(const std::vector<DishAmount>& amounts) {
    std::string out;
    for (const auto& a : amounts) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f/%.0f/%.0f", a.mass, a.uprice, a.price);
        out += dayfixture::name_of(a.key) + ":" + u(a.fss) + "=" + buf + " ";
    }
    return out;
}

// ---- The day's amounts and persons fed

TEST_F(FoodList, TheCostListIsSpreadOverTheDishesAndTheRestGoesToTheOthers) {
    // Of 10 kg of rice the two dishes use 4 + 5, so 1 kg at 2000 stays for 기타.
    cost(wednesday, key("쌀"), "쌀", 10, 2000, 20000, "1");
    use("밥", key("쌀"), 4, 8000);
    use("죽", key("쌀"), 5, 10000);
    // The cost list holds less than its dish: the rest is negative.
    cost(wednesday, key("대파"), "대파", 2, 1500, 3000, "5");
    // 2 kg are on the cost list and 3 are used: 2 - 3 = -1 kg, which at 1500 makes -1500. The
    // shortfall is kept and not cut to zero, so the amounts still add up to the cost list.
    use("국", key("대파"), 3, 4500);
    // Used in full: nothing left for the others.
    cost(wednesday, key("두부"), "두부", 1, 3000, 3000, "5");
    use("국", key("두부"), 1, 3000);
    // Another day's line does not count.
    cost(thursday, key("쌀"), "쌀", 7, 2000, 14000, "1");
    const auto amounts = mealreports::print1(t("sfdbf22"), t("sfdbf2"), wednesday);
    // The amounts come sorted by foodstuff, with the dishes first and the rest for 기타 after them.
    // The tofu has no 기타 entry because 1 - 1 leaves nothing.
    EXPECT_EQ(text_of(amounts),
              "대파:국=3.000/1500/4500 대파:기타=-1.000/1500/-1500 두부:국=1.000/3000/3000 "
              "쌀:밥=4.000/2000/8000 쌀:죽=5.000/2000/10000 쌀:기타=1.000/2000/2000 ");
}

TEST_F(FoodList, PersonsFedAddTheTotalsAndFixedCountsAndSubtractTheAbsent) {
    count(wednesday, "학생", "1@학생", "9", 120);
    count(wednesday, "결식", "2!결식", "9", 5);
    count(wednesday, "교직원", "3+교직원", "9", 10);  // a slot only
    count(wednesday, "기타", "9@기타", "9", 50);      // counter digit 9: left out
    count(wednesday, "우유", "4@우유", "A", 30);      // another group: left out
    count(wednesday, "손님", " #손님", "9", 7);       // no counter digit: left out
    count(thursday, "학생", "1@학생", "9", 99);       // another day
    const auto f = mealreports::new4a(t("sfdbf4a"), wednesday);
    // 120 total less 5 absent gives 115. The 10 of the row "3+" keep their label and count in slot
    // 3 but do not enter the sum.
    EXPECT_EQ(f.fed, 115);
    // In the order of the tag: day, then category.
    EXPECT_EQ(u(f.text), "결식:5 학생:120 계:115");
    EXPECT_EQ(u(f.labels[1]), "학생");
    EXPECT_EQ(u(f.labels[2]), "결식");
    EXPECT_EQ(u(f.labels[3]), "교직원");
    EXPECT_EQ(f.counts[3], 10);
    for (std::size_t slot : {0u, 4u, 8u}) EXPECT_EQ(f.labels[slot], "") << slot;
    // The width is a minimum: 1,234,567 takes nine characters in a width of 7 and is not cut,
    // while 1,234.50 gets four leading blanks to fill 12. Zero comes out as blanks.
    EXPECT_EQ(mealreports::picture(1234567, 7, 0), "1,234,567");
    EXPECT_EQ(mealreports::picture(0, 7, 0), "       ");
    EXPECT_EQ(mealreports::picture(1234.5, 12, 2), "    1,234.50");
    EXPECT_EQ(mealreports::picture(-1.5, 14, 3), "        -1.500");
}

// ---- The food list

TEST_F(FoodList, ADayWithACostListAndNoDishesListsTheOthersAndTheTotalOnly) {
    // The dish name is padded to 20 bytes, the form in which the amounts carry it. The last
    // argument, 100, is the number of persons by which the rows of 기타 and the total are divided.
    const std::vector<DishAmount> amounts = {
        {key("쌀"), xbase::pad_bytes(cp("기타"), 20), 10, 2000, 20000}};
    const auto rows = mealreports::food_rows({}, amounts, 100);
    Lines got;
    for (const auto& r : rows)
        got.push_back(u(r.fss) + "|" + dayfixture::name_of(r.foodstuffs) + "|" + u(r.std2) + "|" +
                      u(r.unit) + "|" + std::to_string(r.uprice) + "|" + std::to_string(r.price));
    // uprice changes its meaning by row. On the foodstuff it is the quantity a head, 10 / 100 =
    // 0.1 kg; on the subtotal and total it is the cost a head, 20000 / 100 = 200.
    EXPECT_EQ(got, (Lines{"기타||       100|인분|0.000000|0.000000",
                          "|쌀||kg|0.100000|20000.000000", " --소계--||||200.000000|20000.000000",
                          "||||0.000000|0.000000", " --합계--||||200.000000|20000.000000"}));
    // Nothing at all: an empty row and a total of zero.
    const auto none = mealreports::food_rows({}, {}, 0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(u(none[1].fss), " --합계--");
    EXPECT_EQ(none[1].price, 0);
}

TEST_F(FoodList, TheFoodListPrintsItsDishesSubtotalsAndTotalThroughTheRunner) {
    // These 100 persons divide the rows of 기타 and the total. The two dishes are divided by their
    // own servings, 100 and 50.
    count(wednesday, "학생", "1@학생", "9", 100);
    planned(1, "볶음밥", 100);
    planned(2, "두부국", 50);
    cost(wednesday, key("쌀"), "쌀", 10, 2000, 20000, "1");
    cost(wednesday, key("두부"), "두부", 3, 3000, 9000, "5");
    use("볶음밥", key("쌀"), 9, 18000);
    use("두부국", key("두부"), 3, 9000);
    tree("g ", "11   ", "본관식당");
    tree("g ", "111  ", "1라인");
    tree("g ", "1111 ", "중식");
    // Marks the report as open, as its caller would, so that the check after report1 shows the
    // mark being cleared.
    core::olist_mark("rep1", 1);
    mealreports::report1(cp("식품List"), "1menulist", route);
    EXPECT_EQ(core::olist_state("rep1"), 0);
    EXPECT_EQ(title(), "sfrep12;preview;한빛초등학교;");
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Line1")),
              "식품List;;2003.05.07.수;;학생:100 계:100;;;;;본관식당.1라인.중식;");
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Line2")), ";학생;;;;;;;;;");
    {
        // The block closes the job table before the runner takes it over for rendering.
        auto job = xbase::Table::open(root() / "doprint.dbf");
        Lines fss;
        for (std::uint32_t r = 1; r <= job->record_count(); ++r) {
            job->go(r);
            fss.push_back(u(job->str("fss")) + "|" +
                          u(std::string(xbase::trim(job->str("cuprice")))) + "|" +
                          u(std::string(xbase::trim(job->str("cprice")))) + "|" +
                          u(std::string(xbase::trim(job->str("cpm")))));
        }
        // Quantity a head: 9 / 100 = 0.09, 3 / 50 = 0.06 and, for the kilogram of rice left over,
        // 1 / 100 = 0.01. Cost a head: 18,000 / 100 and 9,000 / 50 both give 180, 2,000 / 100
        // gives 20, and the total is 29,000 / 100 = 290.
        EXPECT_EQ(fss, (Lines{"볶음밥|||", "|0.09|18,000|2,000.00", " --소계--|180.00|18,000|",
                              "|||", "두부국|||", "|0.06|9,000|3,000.00", " --소계--|180.00|9,000|",
                              "|||", "기타|||", "|0.01|2,000|2,000.00", " --소계--|20.00|2,000|",
                              "|||", " --합계--|290.00|29,000|"}));
    }
    const std::string text = rendered_text();
    for (const char* word :
         {"식품List", "2003.05.07.수", "학생:100 계:100", "본관식당.1라인.중식", "볶음밥",
          "100 인분", "두부국", "50 인분", "--소계--", "--합계--", "29,000", "기타"})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    // The working tables are left empty.
    EXPECT_EQ(t("sfdbf241").record_count(), 0u);
    EXPECT_EQ(t("sfdbf23").record_count(), 0u);
    // The chooser's print command goes to the printer dialog.
    mealreports::report1(cp("식품List"), "2", route);
    EXPECT_EQ(title(), "sfrep12;prompt;한빛초등학교;");
}

// ---- The recipe cards

TEST_F(FoodList, CardLinesBreakPastSixtyFiveBytesAndBlankRunsShrinkToOne) {
    const std::string rice = xbase::pad_bytes(cp("비빔밥"), 20);
    std::vector<DishAmount> amounts;
    // Each item adds " 가지나물1.00" (14 bytes) after the 8-byte start.
    for (int i = 0; i < 5; ++i)
        amounts.push_back({key("가지나물" + std::to_string(i)), rice, 1, 0, 0});
    // The unit 개 in the key is printed after the quantity, as "계란12.00개"; the foodstuffs made
    // without a unit show the bare number.
    amounts.push_back({key("계란", "", "", "개"), rice, 12, 0, 0});
    amounts.push_back({key("깨"), xbase::pad_bytes(cp("기타"), 20), 0.5, 0, 0});
    // The recipe text comes from the callback. Its three blank lines in a row have to come out as
    // a single empty 'd' line.
    const auto lines = mealreports::card_lines(
        {DayDish{rice, 100}}, amounts,
        [](std::string_view) { return cp("밥을 짓는다.\r\n\r\n\r\n\r\n나물을 얹는다."); }, nullptr);
    std::vector<std::pair<char, std::string>> got;
    for (const CardLine& l : lines) got.emplace_back(l.id, u(l.text));
    const std::vector<std::pair<char, std::string>> expected = {
        {'a', ""},
        {'b', " 1. 비빔밥"},
        // 8 + 4 * 14 = 64 bytes do not break the line; the fifth item
        // takes it past 65.
        {'c', "(재료):  가지나물01.00 가지나물11.00 가지나물21.00 가지나물31.00 가지나물41.00"},
        {'c', "         계란12.00개"},
        {'d', "(조리법): 밥을 짓는다."},
        {'d', ""},
        {'d', "          나물을 얹는다."},
        {'b', " 2. 별미 재료 추가"},
        {'c', "(재료): 깨0.50"},
    };
    EXPECT_EQ(got, expected);
    // Without dishes the others get no card either.
    std::string last = "x";
    // last starts as "x" so that the check below fails if the call leaves it untouched instead of
    // clearing it.
    EXPECT_TRUE(mealreports::card_lines(
                    {}, amounts, [](std::string_view) { return std::string(); }, &last)
                    .empty());
    EXPECT_EQ(last, "");
}

TEST_F(FoodList, RecipeCardsPreviewTheirPdfOrOpenInTheTableBrowser) {
    planned(1, "김치찌개", 100);
    cost(wednesday, key("김치"), "김치", 5, 4000, 20000, "5");
    use("김치찌개", key("김치"), 5, 20000);
    recipe("김치찌개", "김치를 볶는다.\r\n물을 붓고 끓인다.");
    // The caption picks the report: 조리카드 gives sfrep13 where 식품List gave sfrep12.
    mealreports::report1(cp("조리카드"), "2menulist", route);
    EXPECT_EQ(title(), "sfrep13;preview;한빛초등학교;");
    // The folder settings are global and outlive the report, so they have to read the same
    // afterwards.
    EXPECT_EQ(core::g().tdir(1), "basedata\\");
    EXPECT_EQ(core::g().tdir(3), "sfdbf");
    const std::string text = rendered_text();
    for (const char* word : {"식단 조리 카드", "1. 김치찌개", "(재료): 김치5.00",
                             "(조리법): 김치를 볶는다.", "물을 붓고 끓인다."})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    // The first command of the chooser: the lines in the table browser.
    testsupport::RecordingScreens screens{core::screen::lbrowse};
    mealreports::report1(cp("조리카드"), "1", route);
    ASSERT_EQ(screens.codes(), Lines{"lbrowse"});
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "tempx\\print.dbf");
    // report1 has let go of the table, which leaves it free for the browser and for the handle
    // opened next.
    EXPECT_FALSE(areas().used("print"));
    auto lines = xbase::Table::open(tempx() / "print.dbf");
    // Five lines: the heading, the dish title, one line of ingredients and two of method. All 5 kg
    // of 김치 are used by the dish, so there is no card for leftovers.
    EXPECT_EQ(lines->record_count(), 5u);
}

TEST_F(FoodList, ARecipeTableNameLeavingTheDataTreeIsRefusedAndNoCardIsPrinted) {
    planned(1, "김치찌개", 100);
    // The setting names the recipe table with a path that climbs two folders up. The name is
    // refused before a job is written, and the rep1 mark is cleared although report1 leaves by an
    // exception.
    setting("f@", "메뉴 File", "", "", "..\\..\\x");
    core::olist_mark("rep1", 1);
    EXPECT_THROW(mealreports::report1(cp("조리카드"), "2", route), datastore::RefusedName);
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    EXPECT_EQ(core::olist_state("rep1"), 0);
}

}  // namespace
