/*
 * Checks the arithmetic and storage of meal counts directly on tables, with no screen. A test
 * fills a template and perhaps some days, loads a day or the template into a MealCounters, types
 * values, and closes the day with the steps the screen uses; the expectations then read the rows
 * back. Day table and template are shared through the global work areas, and a counter knows its
 * row by record number. The later tests replace the template file itself and check that a refused
 * or failed replacement leaves the old one as it was.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "basedata/mealcount.h"
#include "basedata/mealcount_rows.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/defaults.h"
#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::MealCounters;
using xbase::K;
using xbase::Table;

// Counter positions of the default template: group * 10 + slot.
constexpr int kGrade1 = 11;      // group 9 "1 학년"
constexpr int kGrade2 = 12;      // group 9 "2 학년"
constexpr int kStudents = 17;    // group 9 "학생계" (@)
constexpr int kRunning = 19;     // group 9 "학생누계" ($)
constexpr int kTotalCost = 34;   // group B " 총액" ($)
constexpr int kDayCounter = 39;  // group B "연급식회수" (#)

// One row as the tests write it. In std1 the first character is the slot and the second the role:
// "2+나" in group 9 is an added count at position 12. A missing role counts as blank.
struct TemplateRow {
    const char* foodstuffs;  // UTF-8
    const char* std1;
    const char* std2;
    const char* ssort;
    double stock;
};

// The program's default rows with the stocks set to 0, so that a test's figures come from the test
// alone.
std::vector<TemplateRow> default_template() {
    std::vector<TemplateRow> rows;
    for (const auto& r : datastore::meal_count_rows())
        rows.push_back({r.foodstuffs, r.std1, r.std2, r.ssort, 0});
    return rows;
}

// Without a day the date fields stay blank, which marks a template row.
void put(Table& t, const TemplateRow& r, std::string_view day = {}) {
    countrows::append(t, r, r.stock, day);
}

// A work folder with the day table and the template, open as the
// head-count screen opens them.
class MealCounts : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        work_ = root() / "work";
        base_ = root() / "base";
        fs::create_directories(work_);
        fs::create_directories(base_);
        for (const char* name : {"sfdbf4a", "sfdbf4a1"}) {
            const auto& def = datastore::table_def(datastore::Folder::work, name);
            datastore::make_table(def, work_, {});
            // Building the tags needs the file exclusively, so it is done before reopen puts the
            // tables into shared use.
            Table::open(work_ / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
                ->reindex(def.tags);
        }
        reopen();
    }
    void reopen() {
        auto& areas = xbase::WorkAreas::global();
        areas.use(work_, "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
        areas.use(work_, "sfdbf4a1", "sfdbf4a1", xbase::OpenMode::shared, "sfdbf4a1");
    }
    // The tables are looked up anew at each call. Replacing the template closes its alias and
    // opens it again, so a stored reference would not survive that.
    Table& day() { return xbase::WorkAreas::global().get("sfdbf4a"); }
    Table& templ() { return xbase::WorkAreas::global().get("sfdbf4a1"); }

    void fill_template(const std::vector<TemplateRow>& rows) {
        for (const auto& r : rows) put(templ(), r);
        templ().commit();  // the last row on disk, as the tests read the file's bytes
    }
    // The default template with these group-9 counts (the others 0).
    void default_with(double grade1, double grade2 = 0) {
        auto rows = default_template();
        for (auto& r : rows) {
            // Group 8 has rows of the same names, so without this test the enrolment would be
            // filled as well.
            if (std::string(r.ssort) != "9") continue;
            if (std::string(r.foodstuffs) == "1 학년") r.stock = grade1;
            if (std::string(r.foodstuffs) == "2 학년") r.stock = grade2;
        }
        fill_template(rows);
    }

    // The stock of the first row of `day` (blank: the template) with that
    // category name and group; NaN when there is none.
    double stock(std::string_view day_key, const char* name, const char* group) {
        // An empty key means the template, whose dates are eight blanks. A row that is not found
        // gives NaN, which fails a comparison with a number, even with 0.
        Table& t = day_key.empty() ? templ() : day();
        double v = std::nan("");
        const std::string want = xbase::pad_bytes(xbase::to_cp949(name), 20);
        t.scan([&](Table& row) {
            if (row.str("yyyy") + row.str("mm") + row.str("dd") ==
                    (day_key.empty() ? std::string(8, ' ') : std::string(day_key)) &&
                row.str("foodstuffs") == want && xbase::trim(row.str("ssort")) == group) {
                v = row.num("stock");
                return false;
            }
            return true;
        });
        return v;
    }
    int rows_of(std::string_view day_key) {
        int n = 0;
        day().scan([&](Table& row) {
            // The comparison adds 1 for a row of the day and 0 for another.
            n += row.str("yyyy") + row.str("mm") + row.str("dd") == day_key;
            return true;
        });
        return n;
    }

    // The closing of a day on the screen: save, the armed copy, carry forward.
    void close_day(MealCounters& m, std::string_view d) {
        // The order matters. The copy and the carrying forward read the day's rows from the table,
        // so the counters have to be saved first. The copy does nothing unless it is armed.
        basedata::save_counters(m, day());
        basedata::copy_day_to_template(m, day(), templ(), d);
        basedata::sfddate54(m, day(), d);
    }

    fs::path work_, base_;
};

TEST_F(MealCounts, TypingMovesTotalAndRunningTotalAndClosingCarriesThemForward) {
    // The template is left without persons, so the figures below can come from the stored day
    // alone.
    default_with(0);
    // An existing day: 학생계 100, 학생누계 900, day counter 5; the next day totals 90.
    auto rows = default_template();
    for (auto& r : rows) {
        const std::string name = r.foodstuffs, group = r.ssort;
        if (group == "9" && name == "1 학년") r.stock = 20;
        if (group == "9" && name == "2 학년") r.stock = 80;
        if (group == "9" && name == "학생계") r.stock = 100;
        if (group == "9" && name == "학생누계") r.stock = 0.9;
        if (group == "B" && name == "연급식회수") r.stock = 5;
    }
    for (const auto& r : rows) put(day(), r, "20030310");
    for (auto r : default_template()) {
        const std::string name = r.foodstuffs;
        if (std::string(r.ssort) == "9" && (name == "1 학년" || name == "학생계")) r.stock = 90;
        put(day(), r, "20030311");
    }

    MealCounters m;
    // A value of 1 stands for a day. The tests of template mode leave it untouched, and deleting a
    // day sets it to -1.
    m.pi = 1;
    EXPECT_FALSE(basedata::sfddate52(m, day(), templ(), "20030310"));
    EXPECT_FALSE(m.armed);
    EXPECT_EQ(m.counters[kStudents].value, 100);
    EXPECT_EQ(m.counters[kRunning].value, 900);
    EXPECT_EQ(m.counters[kDayCounter].value, 5);
    EXPECT_FALSE(basedata::type_counter(m, kStudents, 7));  // the total is never typed

    // The total becomes 25 + 80 = 105. The running total moves by the same difference of 5, from
    // 900 to 905.
    ASSERT_TRUE(basedata::type_counter(m, kGrade1, 25));
    EXPECT_EQ(m.counters[kStudents].value, 105);
    EXPECT_EQ(m.counters[kRunning].value, 905);

    close_day(m, "20030310");
    EXPECT_EQ(stock("20030310", "학생계", "9"), 105);
    EXPECT_DOUBLE_EQ(stock("20030310", "학생누계", "9"), 0.905);
    EXPECT_EQ(stock("20030310", "1 학년", "9"), 25);
    // The later day: its own total 90 on top, the counter one more.
    EXPECT_DOUBLE_EQ(stock("20030311", "학생누계", "9"), 0.995);
    EXPECT_EQ(stock("20030311", "연급식회수", "B"), 6);
}

TEST_F(MealCounts, DaysCountOnAndADeletedDayDropsOutOfLaterDays) {
    default_with(100);
    const char* days[] = {"20030303", "20030305", "20030310"};
    const double totals[] = {100, 90, 80};
    for (int i = 0; i < 3; ++i) {
        MealCounters m;
        m.pi = 1;
        // Each new day starts from the template's 100 persons, so there is no need to ask for
        // counts. The typed totals then replace the 100.
        EXPECT_FALSE(basedata::sfddate52(m, day(), templ(), days[i]));
        if (i == 0) {
            // The first day of the term: counter 1, running total its own total.
            EXPECT_EQ(m.counters[kDayCounter].value, 1);
            EXPECT_EQ(m.counters[kRunning].value, 100);
            EXPECT_TRUE(m.counters[kRunning].small_font);
        }
        basedata::type_counter(m, kGrade1, totals[i]);
        close_day(m, days[i]);
    }
    // Running totals by day: 100, then 100 + 90 = 190, then 190 + 80 = 270.
    EXPECT_DOUBLE_EQ(stock(days[0], "학생누계", "9"), 0.100);
    EXPECT_DOUBLE_EQ(stock(days[1], "학생누계", "9"), 0.190);
    EXPECT_DOUBLE_EQ(stock(days[2], "학생누계", "9"), 0.270);
    EXPECT_EQ(stock(days[2], "연급식회수", "B"), 3);

    // Opening an existing day shows its stored figures and asks nothing.
    MealCounters m;
    m.pi = 1;
    EXPECT_FALSE(basedata::sfddate52(m, day(), templ(), days[1]));
    EXPECT_EQ(m.counters[kRunning].value, 190);
    EXPECT_EQ(m.counters[kDayCounter].value, 2);
    // The two sums hold the running total and the day counter as loaded for this day.
    EXPECT_EQ(m.sum1, 190);
    EXPECT_EQ(m.sum3, 2);

    basedata::delete_day(m, day(), days[1]);
    EXPECT_EQ(m.pi, -1);
    // Closing after the deletion must not bring the rows back, but it still has to correct the
    // later days: 100 + 80 = 180, and the third day becomes the second. Days before the deleted
    // one keep their figures.
    close_day(m, days[1]);
    EXPECT_EQ(rows_of(days[1]), 0);
    EXPECT_DOUBLE_EQ(stock(days[2], "학생누계", "9"), 0.180);
    EXPECT_EQ(stock(days[2], "연급식회수", "B"), 2);
    EXPECT_DOUBLE_EQ(stock(days[0], "학생누계", "9"), 0.100);
}

TEST_F(MealCounts, MoneyIsStoredInThousandsAndShownWhole) {
    default_with(10);
    MealCounters m;
    m.pi = 1;
    basedata::sfddate52(m, day(), templ(), "20030310");
    ASSERT_TRUE(basedata::type_counter(m, kTotalCost, 1234567));
    close_day(m, "20030310");
    EXPECT_DOUBLE_EQ(stock("20030310", " 총액", "B"), 1234.567);

    // A fresh MealCounters shows that the value comes from the row and not from memory.
    MealCounters again;
    again.pi = 1;
    basedata::sfddate52(again, day(), templ(), "20030310");
    EXPECT_EQ(again.counters[kTotalCost].value, 1234567);
}

TEST_F(MealCounts, FixedCountsOfMealsServedCountInPersonsFedOnly) {
    // One row for each role. The stored total counts "+" and "-": 300 + 20 - 5 = 315. The "#" and
    // "!" rows stay out of it.
    fill_template({{"가", "1+가", "가", "9", 300},
                   {"나", "2+나", "나", "9", 20},
                   {"다", "3-다", "다", "9", 5},
                   {"라", "4#라", "라", "9", 2},
                   {"마", "5!마", "마", "9", 1},
                   {"바", "6+", "", "8", 50},  // other groups never count
                   {"학생계", "7@학생계", "학생계", "9", 0}});
    MealCounters m;
    m.pi = 1;
    EXPECT_FALSE(basedata::sfddate52(m, day(), templ(), "20030310"));
    EXPECT_EQ(m.counters[kStudents].value, 315);
    basedata::save_counters(m, day());
    EXPECT_EQ(stock("20030310", "학생계", "9"), 315);
    // The persons fed add the "!" row to the total, 315 + 1 = 316. The "#" row and group 8 are
    // still left out, and a day without rows gives 0.
    EXPECT_EQ(basedata::persons_fed(day(), "20030310"), 316);
    EXPECT_EQ(basedata::persons_fed(day(), "20030311"), 0);
}

TEST_F(MealCounts, ANewDayFollowsTheNearestEarlierDayOverGaps) {
    default_with(100);
    // The two days leave a running total of 200 and a day counter of 2 behind.
    for (const char* d : {"20030303", "20030304"}) {
        MealCounters m;
        m.pi = 1;
        basedata::sfddate52(m, day(), templ(), d);
        close_day(m, d);
    }
    MealCounters m;
    m.pi = 1;
    // Sixteen days without rows lie between. The new day adds its own 100 to the last stored 200
    // and counts as the third.
    basedata::sfddate52(m, day(), templ(), "20030320");
    EXPECT_EQ(m.counters[kRunning].value, 300);
    EXPECT_EQ(m.counters[kDayCounter].value, 3);
    // A day made before the others starts the term afresh.
    MealCounters first;
    first.pi = 1;
    // The later days already in the table are not looked at: with no earlier day the running total
    // is the day's own 100.
    basedata::sfddate52(first, day(), templ(), "20030301");
    EXPECT_EQ(first.counters[kRunning].value, 100);
    EXPECT_EQ(first.counters[kDayCounter].value, 1);
}

TEST_F(MealCounts, TemplateModeShowsTotalsButNoRunningFigures) {
    auto rows = default_template();
    for (auto& r : rows) {
        const std::string name = r.foodstuffs, group = r.ssort;
        if (group == "9" && name == "1 학년") r.stock = 30;
        // Figures are planted in the template on purpose, so the zeros shown below cannot come
        // from empty rows.
        if (group == "9" && name == "학생누계") r.stock = 0.5;
        if (group == "B" && name == "연급식회수") r.stock = 7;
        if (group == "B" && name == " 총액") r.stock = 1.5;
        if (group == "8" && name == "교직원") r.stock = 4;
    }
    fill_template(rows);
    MealCounters m;
    basedata::sfdbase52(m, templ());
    EXPECT_EQ(m.counters[kGrade1].value, 30);
    EXPECT_EQ(m.counters[kStudents].value, 30);
    EXPECT_EQ(m.counters[kRunning].value, 0);
    EXPECT_EQ(m.counters[kDayCounter].value, 0);
    EXPECT_EQ(m.counters[kTotalCost].value, 1500);
    EXPECT_EQ(m.counters[8].value, 4);  // group 8 "교직원" (#)
    EXPECT_FALSE(m.counters[kRunning].small_font);
    EXPECT_FALSE(m.counters[33].bound);  // group B has no slot 3
    int bound = 0;
    for (const auto& c : m.counters) bound += c.bound;
    // Of the forty positions, slots 3 and 8 of group B have no row.
    EXPECT_EQ(bound, 38);
    // Saving writes what is shown, the running total as 0.
    basedata::save_counters(m, templ());
    // Saving replaces the planted 0.5 by the 0 that was shown.
    EXPECT_EQ(stock("", "학생누계", "9"), 0);
    EXPECT_EQ(stock("", "학생계", "9"), 30);
    EXPECT_DOUBLE_EQ(stock("", " 총액", "B"), 1.5);
}

TEST_F(MealCounts, ADayWithoutPersonsFedArmsTheCopyIntoTheTemplate) {
    default_with(0);
    MealCounters m;
    m.pi = 1;
    // The return value tells the caller to ask for counts, since neither the day nor the template
    // has persons.
    EXPECT_TRUE(basedata::sfddate52(m, day(), templ(), "20030310"));
    EXPECT_TRUE(m.armed);
    basedata::type_counter(m, kGrade1, 40);
    basedata::type_counter(m, kGrade2, 2);
    close_day(m, "20030310");
    // Closing disarms the copy, so closing again would leave the template alone.
    EXPECT_FALSE(m.armed);
    EXPECT_EQ(stock("", "1 학년", "9"), 40);
    EXPECT_EQ(stock("", "2 학년", "9"), 2);
    // Rows are matched by group too: the 40 typed in group 9 does not reach the row of the same
    // name in group 8.
    EXPECT_EQ(stock("", "1 학년", "8"), 0);
}

TEST_F(MealCounts, AnEmptyTemplateGivesADayWithoutRows) {
    MealCounters m;
    m.pi = 1;
    EXPECT_TRUE(basedata::sfddate52(m, day(), templ(), "20030310"));
    // With no row to bind to, no counter is in use, and saving, copying and carrying forward must
    // cope with that without adding records.
    for (const auto& c : m.counters) EXPECT_FALSE(c.bound);
    close_day(m, "20030310");
    EXPECT_EQ(day().record_count(), 0u);
    EXPECT_EQ(templ().record_count(), 0u);
}

TEST_F(MealCounts, RebuildKeepsTheTotalCostAndSeedsAgain) {
    default_with(50);
    MealCounters first;
    first.pi = 1;
    basedata::sfddate52(first, day(), templ(), "20030303");
    close_day(first, "20030303");

    MealCounters m;
    m.pi = 1;
    basedata::sfddate52(m, day(), templ(), "20030304");
    // These are saved into the day's rows, so the rebuild has something to throw away and one
    // value, the total cost, to keep.
    basedata::type_counter(m, kGrade1, 70);
    basedata::type_counter(m, kTotalCost, 1234567);
    basedata::type_counter(m, kDayCounter, 9);
    basedata::save_counters(m, day());

    // The template has 50 persons, so no question is needed, but the copy is armed all the same.
    EXPECT_FALSE(basedata::rebuild_day(m, day(), templ(), "20030304"));
    EXPECT_TRUE(m.armed);
    // The old rows are replaced and not added to; otherwise there would be 76.
    EXPECT_EQ(rows_of("20030304"), 38);
    EXPECT_EQ(m.counters[kGrade1].value, 50);
    EXPECT_EQ(m.counters[kStudents].value, 50);
    // 50 of the first day and 50 of the rebuilt one. The day counter is worked out again as 1 + 1,
    // and the typed 9 is gone.
    EXPECT_EQ(m.counters[kRunning].value, 100);
    EXPECT_EQ(m.counters[kDayCounter].value, 2);
    EXPECT_EQ(m.counters[kTotalCost].value, 1234567);
    EXPECT_DOUBLE_EQ(stock("20030304", " 총액", "B"), 1234.567);
    EXPECT_EQ(stock("20030304", "1 학년", "9"), 50);
}

// The template changed since the day was made: a category gone, one new.
TEST_F(MealCounts, ACopyAndARebuildPairRowsByCategoryNotByPosition) {
    const std::vector<TemplateRow> day_rows = {{" 총액", "4$", " 총액", "B", 12.5},
                                               {"가", "1+가", "가", "9", 10},
                                               {"나", "2+나", "나", "9", 20},
                                               {"다", "3+다", "다", "9", 30}};
    for (const auto& r : day_rows) put(day(), r, "20030310");
    // "가" is gone, " 가" (before " 총액") and "라" are new; "나" moved to slot 5.
    fill_template({{" 가", "0", " 가", "B", 1},
                   {" 총액", "4$", " 총액", "B", 0},
                   {"나", "5+나", "나", "9", 2},
                   {"다", "3+다", "다", "9", 3},
                   {"라", "1+라", "라", "9", 4}});

    MealCounters m;
    m.pi = 1;
    // Armed by hand, because no day was opened here and the copy would otherwise do nothing.
    m.armed = true;
    basedata::copy_day_to_template(m, day(), templ(), "20030310");
    // "나" is third among the day's rows and in slot 2, but in slot 5 of the template. It still
    // gets its own 20, as name and group decide the pairing.
    EXPECT_EQ(stock("", "나", "9"), 20);
    EXPECT_EQ(stock("", "다", "9"), 30);
    EXPECT_EQ(stock("", "라", "9"), 4);  // no day row of its own: left alone
    EXPECT_DOUBLE_EQ(stock("", " 총액", "B"), 12.5);
    EXPECT_EQ(stock("", " 가", "B"), 1);

    // Back to the template's first counts, then the rebuild.
    templ().scan([](Table& t) {
        if (xbase::trim(t.str("foodstuffs")) == K("나")) t.replace("stock", 2.0);
        if (xbase::trim(t.str("foodstuffs")) == K("다")) t.replace("stock", 3.0);
        return true;
    });
    basedata::rebuild_day(m, day(), templ(), "20030310");
    // The template's five rows take the place of the day's four. NaN below shows that "가", which
    // the template lacks, was removed.
    EXPECT_EQ(rows_of("20030310"), 5);
    EXPECT_EQ(stock("20030310", " 가", "B"), 1);
    EXPECT_TRUE(std::isnan(stock("20030310", "가", "9")));
    EXPECT_EQ(stock("20030310", "나", "9"), 2);
    EXPECT_EQ(stock("20030310", "다", "9"), 3);
    EXPECT_EQ(stock("20030310", "라", "9"), 4);
    EXPECT_DOUBLE_EQ(stock("20030310", " 총액", "B"), 12.5);
    EXPECT_EQ(m.counters[15].value, 2);  // "나" now at slot 5
    EXPECT_FALSE(m.counters[12].bound);  // its old slot is hidden
}

TEST_F(MealCounts, ABareCopyIsRewrittenWhenAnEarlierDayCloses) {
    auto rows = default_template();
    for (auto& r : rows) {
        const std::string name = r.foodstuffs, group = r.ssort;
        if (group == "9" && (name == "1 학년" || name == "학생계")) r.stock = 100;
        if (group == "9" && name == "학생누계") r.stock = 0.777;
        if (group == "B" && name == "연급식회수") r.stock = 9;
    }
    fill_template(rows);
    // Copies the template's rows under the date as they stand, with the running total 0.777 and
    // the counter 9. A day that already has rows is refused and stays at 38.
    EXPECT_TRUE(basedata::append_bare_day(day(), templ(), "20030311"));
    EXPECT_FALSE(basedata::append_bare_day(day(), templ(), "20030311"));
    EXPECT_EQ(rows_of("20030311"), 38);
    EXPECT_DOUBLE_EQ(stock("20030311", "학생누계", "9"), 0.777);
    EXPECT_EQ(stock("20030311", "연급식회수", "B"), 9);

    MealCounters m;
    m.pi = 1;
    basedata::sfddate52(m, day(), templ(), "20030310");
    close_day(m, "20030310");
    // The tenth is the first day, with 100 persons and counter 1. The eleventh then gets 100 + 100
    // = 200 and counter 2, and the copied figures are gone.
    EXPECT_DOUBLE_EQ(stock("20030311", "학생누계", "9"), 0.200);
    EXPECT_EQ(stock("20030311", "연급식회수", "B"), 2);
}

// A closed day without a running total or day counter of its own: later
// days go on from the nearest earlier ones, with the closed day's total.
TEST_F(MealCounts, CarryForwardFromADayWithoutRunningFigures) {
    put(day(), {"가", "7@", "", "9", 50}, "20030301");
    put(day(), {"나", "9$", "", "9", 0.05}, "20030301");
    put(day(), {"다", "9#", "", "B", 1}, "20030301");
    // This day has a total but neither a "$" nor a "#" row. The template stays empty, so its rows
    // can come from here alone.
    put(day(), {"가", "7@", "", "9", 30}, "20030302");
    put(day(), {"라", "1+", "", "9", 30}, "20030302");
    put(day(), {"가", "7@", "", "9", 20}, "20030303");
    put(day(), {"나", "9$", "", "9", 0}, "20030303");
    put(day(), {"다", "9#", "", "B", 0}, "20030303");
    MealCounters m;
    m.pi = 1;
    basedata::sfddate52(m, day(), templ(), "20030302");
    close_day(m, "20030302");
    // 50 carried from the first day, 30 of the closed day and 20 of its own make 100. The counter
    // goes from 1 to 2, because the closed day has no counter to add to it.
    EXPECT_DOUBLE_EQ(stock("20030303", "나", "9"), 0.100);
    EXPECT_EQ(stock("20030303", "다", "B"), 2);
}

TEST_F(MealCounts, SavePassesOverRowsBeyondTheEnd) {
    default_with(5);
    MealCounters m;
    basedata::sfdbase52(m, templ());
    // A record number past the 38 rows of the table, as if rows had gone since the counters were
    // loaded. That counter is skipped, the next one is still saved, and no record is appended to
    // hold the 77.
    m.counters[kGrade1].recno = 500;
    m.counters[kGrade1].value = 77;
    m.counters[kGrade2].value = 3;
    basedata::save_counters(m, templ());
    EXPECT_EQ(stock("", "1 학년", "9"), 5);
    EXPECT_EQ(stock("", "2 학년", "9"), 3);
    EXPECT_EQ(templ().record_count(), 38u);
}

TEST_F(MealCounts, AMalformedDayIsRefused) {
    MealCounters m;
    // The third has the right length of eight but is not all digits, so a check of the length
    // alone would let it through.
    for (const char* bad : {"2003", "2003031", "2003-3-1", ""})
        EXPECT_EQ(testsupport::error_code([&] { basedata::sfddate52(m, day(), templ(), bad); }),
                  xbase::errc::invalid_argument)
            << bad;
}

class TemplateReplacement : public MealCounts {
protected:
    // Writes a standard's table into the base folder, without tags. The group 9 count for grade 1
    // marks the table, so a test can tell which one was copied.
    void make_standard(const char* name, double grade1) {
        const fs::path p = base_ / (std::string(name) + ".dbf");
        Table::create(p, datastore::stock_layout());
        auto t = Table::open(p, xbase::OpenMode::exclusive);
        for (auto r : default_template()) {
            if (std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "1 학년")
                r.stock = grade1;
            put(*t, r);
        }
        t->go(3);
        t->remove();  // a deleted row the pack drops
    }
};

TEST_F(TemplateReplacement, CopiesPacksAndTagsTheStandardsTemplate) {
    default_with(1);
    make_standard("sfel224a", 33);
    // A memo file left from an earlier template would not belong to the new table, so the
    // replacement has to remove it.
    testsupport::write_file(work_ / "sfdbf4a1.fpt", "stale memo");
    basedata::replace_template(base_, work_, "el22");
    Table& t = templ();
    // The replacement leaves the alias as the screen needs it: shared, and in the order of the
    // first tag.
    EXPECT_EQ(t.mode(), xbase::OpenMode::shared);
    EXPECT_EQ(t.order(), "sfdbf4a1");
    // 38 default rows less the deleted one.
    EXPECT_EQ(t.record_count(), 37u);
    EXPECT_EQ(t.tags(), (std::vector<std::string>{"sfdbf4a1", "sfdbf4a1s"}));
    EXPECT_EQ(stock("", "1 학년", "9"), 33);
    EXPECT_FALSE(fs::exists(work_ / "sfdbf4a1.fpt"));
    EXPECT_FALSE(fs::exists(work_ / "sfdbf4a1.dbf.new"));
    // The second tag sorts by group, so a row of group 8 comes first.
    t.set_order("sfdbf4a1s");
    t.go_top();
    EXPECT_EQ(t.str("ssort"), "8");

    // The standard "dbf" is the base folder's own template.
    make_standard("sfdbf4a", 44);
    basedata::replace_template(base_, work_, "dbf");
    EXPECT_EQ(stock("", "1 학년", "9"), 44);
}

TEST_F(TemplateReplacement, IsRefusedBeforeAnythingChanges) {
    default_with(1);
    make_standard("sfel224a", 33);
    // The bytes of the file are compared, which also shows up a change that the row checks would
    // miss.
    const std::string before = testsupport::read_file(work_ / "sfdbf4a1.dbf");

    // Another screen holds the template open.
    xbase::WorkAreas::global().use(work_, "sfdbf4a1", "other", xbase::OpenMode::shared);
    EXPECT_EQ(testsupport::error_code([&] { basedata::replace_template(base_, work_, "el22"); }),
              xbase::errc::file_in_use);
    xbase::WorkAreas::global().close("other");
    EXPECT_EQ(testsupport::read_file(work_ / "sfdbf4a1.dbf"), before);
    EXPECT_EQ(stock("", "1 학년", "9"), 1);  // the alias is open again

    // The code "xx" is well formed but has no table. The one with path parts is refused for its
    // form, before it can name a file outside the base folder.
    EXPECT_EQ(testsupport::error_code([&] { basedata::replace_template(base_, work_, "xx"); }),
              xbase::errc::file_missing);
    EXPECT_EQ(testsupport::error_code([&] { basedata::replace_template(base_, work_, "../../x"); }),
              xbase::errc::invalid_argument);

    // A disk that fills while the copy is written leaves the old template.
    int syncs = 0;
    xbase::io::set_hook([&](xbase::io::Op op, int) {
        // Fails the first sync with a full disk and lets the others through. The count goes up on
        // sync calls alone, because the test of the operation comes first.
        return op == xbase::io::Op::sync && ++syncs == 1 ? ENOSPC : 0;
    });
    const int code =
        testsupport::error_code([&] { basedata::replace_template(base_, work_, "el22"); });
    // The hook is global, so it is removed before the files are read again and before another test
    // runs.
    xbase::io::set_hook({});
    EXPECT_EQ(code, xbase::errc::file_io);
    EXPECT_EQ(testsupport::read_file(work_ / "sfdbf4a1.dbf"), before);
    // The copy is written beside the template under this name. After the failure it is deleted,
    // and the old template is open again under its alias.
    EXPECT_FALSE(fs::exists(work_ / "sfdbf4a1.dbf.new"));
    EXPECT_EQ(stock("", "1 학년", "9"), 1);
}

}  // namespace
