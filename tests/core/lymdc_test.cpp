/*
 * Checks the week worked out for a date: seven day keys from Sunday to Saturday, written as
 * yyyymmdd numbers, and a two-digit text. The same week is reached by two routes, from the working
 * date into lymd and from the year, month and day texts in ymd into tymd. The working date comes
 * from a replaceable source function, which like the global state outlives a test, so tests that
 * set either put it back. The weekday names are kept in the ldefine table, which their fixture
 * builds and indexes first.
 */
#include "core/lymdc.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using core::g;

// The first digit tells which Saturday of its month ends the week, the second is the weekday of
// the date itself with Sunday as 1. For 2003.05.07 the week ends on the 10th, the second Saturday
// of May, and the day is a Wednesday, hence "24".
struct WeekCase {
    const char* date;  // working date
    int first, last;   // date keys of Sunday and Saturday
    const char* digits;
};
// Shown by its date in test names and failures.
void PrintTo(const WeekCase& c, std::ostream* os) { *os << c.date; }

// Each row is one kind of week: a plain week, a week running into the next
// month, a Saturday on the 1st, the fifth Saturday, a Sunday in a leap February.
const WeekCase weeks[] = {
    {"2003.05.07", 20030504, 20030510, "24"},
    {"2003.07.30", 20030727, 20030802, "14"},
    {"2003.03.01", 20030223, 20030301, "17"},
    {"2003.05.31", 20030525, 20030531, "57"},
    {"2004.02.29", 20040229, 20040306, "11"},
    // Across the year end: Saturday 2005.01.01 is week 1 of January.
    {"2004.12.29", 20041226, 20050101, "14"},
};

class WeekTable : public ::testing::TestWithParam<WeekCase> {
protected:
    void SetUp() override { g().reset(); }
    void TearDown() override {
        // The test body installs a lambda that captures by reference, so it must not stay
        // installed once the body has returned.
        core::set_working_date_source({});
        g().reset();
    }
};

// The seven keys are consecutive days from the Sunday.
void expect_week(const core::Array1<core::Value, 8>& out, const WeekCase& c) {
    // After a reset the elements hold false rather than a number, and std::get throws on the wrong
    // alternative. A failure here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(std::holds_alternative<double>(out(1)));
    EXPECT_EQ(std::get<double>(out(1)), c.first);
    EXPECT_EQ(std::get<double>(out(7)), c.last);
    // Both results are dereferenced unchecked, so a row added to weeks must hold a valid date.
    const auto d = core::parse_working_date(c.date);
    const auto w = core::week_of(d->year, d->month, d->day);
    for (std::size_t i = 1; i <= 7; ++i) EXPECT_EQ(std::get<double>(out(i)), w->keys[i - 1]);
    EXPECT_EQ(core::text_of(out(8)), c.digits);
}

TEST_P(WeekTable, WorkingDateAndYmdGiveTheSameWeek) {
    const WeekCase& c = GetParam();
    core::set_working_date_source([&] { return std::string(c.date); });
    ASSERT_TRUE(core::ymdc().lymdc1());
    expect_week(g().lymd, c);

    // The parts are cut by position, "2003.05.07" giving "2003", "05" and "07", so the table's
    // dates need two-digit months and days.
    const std::string d = c.date;
    g().ymd(1) = d.substr(0, 4);
    g().ymd(2) = d.substr(5, 2);
    g().ymd(3) = d.substr(8, 2);
    ASSERT_TRUE(core::ymdc().lymdc2());
    expect_week(g().tymd, c);
}

INSTANTIATE_TEST_SUITE_P(Lymdc, WeekTable, ::testing::ValuesIn(weeks));

TEST(Lymdc, ConsecutiveDaysOfAMonthEndWeek) {
    const auto w = core::week_of(2003, 7, 30);
    ASSERT_TRUE(w);
    const std::array<int, 7> keys{20030727, 20030728, 20030729, 20030730,
                                  20030731, 20030801, 20030802};
    EXPECT_EQ(w->keys, keys);
}

TEST(Lymdc, TheWorkingDateIsReadAtTheCall) {
    g().reset();
    std::string shown = "2003.05.07";
    core::set_working_date_source([&] { return shown; });
    ASSERT_TRUE(core::ymdc().lymdc1());
    EXPECT_EQ(core::text_of(g().lymd(8)), "24");
    // The lambda returns whatever shown holds now, so the new week appears only if lymdc1 asks the
    // source again. The 15th is the third Saturday of February 2003, after the 1st and 8th, hence
    // "37".
    shown = "2003.02.15";
    ASSERT_TRUE(core::ymdc().lymdc1());
    EXPECT_EQ(std::get<double>(g().lymd(1)), 20030209);
    EXPECT_EQ(std::get<double>(g().lymd(7)), 20030215);
    EXPECT_EQ(core::text_of(g().lymd(8)), "37");
    core::set_working_date_source({});
    // Without a holder the working date is the start day.
    EXPECT_EQ(core::working_date(), core::start_day());
    g().reset();
}

TEST(Lymdc, AnInvalidDateLeavesTheWeekAsItWas) {
    g().reset();
    core::set_working_date_source([] { return std::string("2003.02.31"); });
    EXPECT_FALSE(core::ymdc().lymdc1());
    // The failed call wrote nothing: the element still holds the false that reset gave it.
    EXPECT_TRUE(core::is_false(g().lymd(1)));
    core::set_working_date_source({});
    g().ymd(1) = "2003";
    g().ymd(2) = "13";
    g().ymd(3) = "01";
    EXPECT_FALSE(core::ymdc().lymdc2());
    g().ymd(1) = "    ";  // the start value: no date yet
    EXPECT_FALSE(core::ymdc().lymdc2());
    EXPECT_TRUE(core::is_false(g().tymd(8)));
    for (const char* bad : {"", "2003-05-07", "2003.5", "2003.05.07x", "0000.01.01"})
        EXPECT_FALSE(core::parse_working_date(bad)) << bad;
    // A blank may stand for the leading zero of a month or day.
    EXPECT_TRUE(core::parse_working_date("2003. 5. 7"));
    g().reset();
}

class WeekdayNames : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        const auto path = root() / "ldefine.dbf";
        xbase::Table::create(path, {{"screen", 'C', 20, 0},
                                    {"keyword", 'C', 20, 0},
                                    {"english", 'C', 150, 0},
                                    {"local", 'C', 150, 0}});
        // Building the index needs exclusive use, so it is done through a temporary handle before
        // the shared open below.
        xbase::Table::open(path, xbase::OpenMode::exclusive)
            ->reindex({{"ldefine", "screen+keyword"}});
        xbase::WorkAreas::global().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared,
                                       "ldefine");
    }
};

TEST_F(WeekdayNames, BothLanguagesAndOutOfRange) {
    const char* english[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* local[] = {"일", "월", "화", "수", "목", "금", "토"};
    g().clanguage = "local";
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(core::ymdc().lymdc3(n), xbase::K(local[n - 1])) << n;
    g().clanguage = "english";
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(core::ymdc().lymdc3(n), english[n - 1]) << n;
    // Numbers outside 1 to 7 give two blanks and add no row, or the count below would exceed
    // seven.
    for (int n : {0, 8, -1}) EXPECT_EQ(core::ymdc().lymdc3(n), "  ") << n;
    // Each name was added to the localised texts once, on first use.
    auto& t = xbase::WorkAreas::global().get("ldefine");
    EXPECT_EQ(t.record_count(), 7u);
    // The key is the screen padded to its 20 bytes, then the keyword. Sunday is 1, so weekday4 is
    // Wednesday.
    ASSERT_TRUE(t.seek(xbase::pad_bytes("common", 20) + "weekday4"));
    EXPECT_EQ(xbase::rtrim(t.str("local")), xbase::K("수"));
}

}  // namespace
