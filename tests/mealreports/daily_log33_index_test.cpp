/*
 * Checks the daily log sheet that joins several meal times of one day, by filling the fixture's
 * tables, opening a DailyLog33Screen and reading the sheet back. Opening builds the sheet or loads
 * the rows saved for that day, and close() saves, so a second opening shows the first one's rows
 * unless rebuild() or the automatic setting asks for a build. Data and settings therefore go in
 * before open(). Row 1 holds the units and foodstuffs start at row 2; with up to 38 of them the
 * total sits in row 40 and the recommended line in row 41.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/olist.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "daylog_fixture.h"
#include "mealreports/daily_log33_screen.h"
#include "support/oracle.h"
#include "support/scripted_dialogs.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace {

using namespace daylogfixture;
using mealreports::DailyLog33Screen;
using Lines = std::vector<std::string>;

class DayLog : public LogFolder {
protected:
    std::unique_ptr<DailyLog33Screen> open(const char* menu_code = "menu1200") {
        return std::make_unique<DailyLog33Screen>(cp("급식일지한빛.통합.05/07 (수)"), menu_code);
    }
    // The day's rows of sfrep3: fn, aa and bb..ll.
    Lines saved_rows() { return LogFolder::saved_rows(12); }
};

// ---- The build over the sub-programs

struct BuildCase {
    const char* what;
    // Runs before the screen is opened, since the constructor already builds; the checks in "then"
    // run on the open screen, before close() saves it.
    std::function<void()> given;
    std::function<void(DailyLog33Screen&)> then;
};

class Build : public DayLog, public ::testing::WithParamInterface<int> {
protected:
    static const std::vector<BuildCase>& cases();
};

const std::vector<BuildCase>& Build::cases() {
    // Static, so that the case lambdas can name the keys without capturing them; built on the
    // first call, inside a running test.
    static const std::string rice = key("쌀"), apple = key("사과", "", "", "개"),
                             juice = key("사과주스");
    static const std::vector<BuildCase> all = {
        {"one foodstuff planned in two sub-programs gives one line, each portion by its own "
         "persons",
         [] {
             // Each meal time has its own head-count, and portions are worked out per meal time
             // before they are added. The joint 15 kg over 150 persons would give 90 g, not 180.
             served(lunch, 100);
             served(dinner, 50);
             food(rice, 0, 10, 350, 6);
             cost(wednesday, rice, "쌀", 10, 2000, 20000, "1", lunch);
             cost(wednesday, rice, "쌀", 5, 2000, 10000, "1", dinner);
         },
         [](DailyLog33Screen& s) {
             EXPECT_EQ(name(2), "쌀");
             EXPECT_EQ(cell(2, 1), "15.00");
             // 1000 x 10 / 100 x 0.9 + 1000 x 5 / 50 x 0.9
             EXPECT_EQ(cell(2, 2), "180.00");
             // 10 / 100 x 90 / 10 x 350 + 5 / 50 x 90 / 10 x 350
             EXPECT_EQ(cell(2, 3), "630.00");
             EXPECT_TRUE(row(3).blank_name());
             EXPECT_EQ(mealreports::log_sheet_rows(), 41);
             EXPECT_EQ(cell(40, 1), "15.00");
             EXPECT_EQ(cell(40, 2), "180.00");
             EXPECT_EQ(s.log.man, 0);  // the last record visited, 1113, has no counts
         }},
        {"a counted foodstuff whose short name begins an earlier line's name joins it",
         [] {
             // The juice, class 1, stands before the apple, class 5 and counted in 개. The name 사과
             // begins 사과주스, so the 30 pieces are added to the 4 kg as plain numbers: 34.00.
             served(lunch, 100);
             food(juice, 0, 0, 50, 0);
             food(apple, 0, 0, 80, 0);
             cost(wednesday, juice, "사과주스", 4, 0, 0, "1", lunch);
             cost(wednesday, apple, "사과", 30, 0, 0, "5", lunch);
         },
         [](DailyLog33Screen&) {
             EXPECT_EQ(name(2), "사과주스");
             EXPECT_EQ(cell(2, 1), "34.00");
             EXPECT_TRUE(row(3).blank_name());
             // The counted part stays out of the total kg.
             EXPECT_EQ(cell(40, 1), "4.00");
         }},
        {"a counted foodstuff without a kg row carries its unit in its name",
         [] {
             served(lunch, 100);
             food(apple, 0, 0, 80, 0);
             cost(wednesday, apple, "사과", 30, 0, 0, "5", lunch);
         },
         [](DailyLog33Screen&) {
             // Without a factor the line stays in pieces: 30 over 100 persons is 0.30, with no
             // 1000 for grams in it.
             EXPECT_EQ(name(2), "사과:<개>");
             EXPECT_EQ(cell(2, 2), "0.30");
         }},
        {"a counted foodstuff with a kg row takes the ratio of their first nutrients, kept in mass",
         [] {
             // Two master rows share the name and differ in the unit. The factor 80 / 400 = 0.2 is
             // written back to the counted row, and since the line now holds a mass, it enters the
             // total in row 40.
             served(lunch, 100);
             food(apple, 0, 0, 80, 0);
             food(key("사과"), 0, 0, 400, 0);
             cost(wednesday, apple, "사과", 30, 0, 0, "5", lunch);
         },
         [](DailyLog33Screen&) {
             EXPECT_EQ(name(2), "사과:<개>");
             EXPECT_EQ(cell(2, 1), "6.00");  // 30 x 80 / 400
             EXPECT_EQ(cell(40, 1), "6.00");
             auto& f = t("sfdbf5");
             ASSERT_TRUE(f.seek(apple));
             EXPECT_DOUBLE_EQ(f.num("mass"), 0.2);
         }},
        {"a fourth meal time adds foods, staff and money but no menu line or head-count row",
         [] {
             // 1114 comes on top of the three meal times that own a menu line and a head-count
             // row. Its money still counts: 8 thousand is 8000, and over its own 40 persons 200
             // each. Those 40 must not turn up in rows 5 to 7.
             tree("g ", "1114 ", "간식");
             served(lunch, 100);
             served("1114 ", 40);
             tally("1114 ", "위생원", "1 ", "위생원", "B", 3);
             tally("1114 ", " 총액", "4$", " 총액", "B", 8);
             dish_on(wednesday, 1, "떡", "1114 ");
             dish_on(wednesday, 1, "밥", lunch);
             food(rice, 0, 0, 350, 6);
             cost(wednesday, rice, "쌀", 2, 0, 0, "1", "1114 ");
         },
         [](DailyLog33Screen& s) {
             EXPECT_EQ(u(s.log.menu[0]), "  밥");
             EXPECT_EQ(s.log.menu[1], "");
             EXPECT_EQ(s.log.menu[2], "");
             EXPECT_EQ(name(2), "쌀");
             EXPECT_EQ(pd(3, 2), "3");
             EXPECT_EQ(pd(3, 5), "8000");
             EXPECT_EQ(pd(3, 6), "200");
             EXPECT_EQ(pd(5, 2), "100");
             for (std::size_t r = 5; r <= 7; ++r)
                 for (std::size_t c = 1; c <= 10; ++c)
                     if (r != 5 || c != 2) {
                         EXPECT_EQ(pd(r, c), "0") << r << "," << c;
                     }
         }},
        {"a meal time carrying the selected mark is visited",
         [] {
             // Changed before the opening, because the build picks its meal times from these
             // records. Dinner keeps its own places, the second menu line and head-count row 6,
             // although lunch has no data.
             auto& lc = t("lconfig");
             ASSERT_TRUE(lc.seek(core::lconfig_key("g ", cp("작업경로"), dinner)));
             lc.replace("id1", "g@");
             lc.flush();
             served(dinner, 20);
             dish_on(wednesday, 1, "국수", dinner);
             food(rice, 0, 0, 350, 6);
             cost(wednesday, rice, "쌀", 2, 0, 0, "1", dinner);
         },
         [](DailyLog33Screen& s) {
             EXPECT_EQ(u(s.log.menu[1]), "  국수");
             EXPECT_EQ(name(2), "쌀");
             EXPECT_EQ(pd(6, 2), "20");
             EXPECT_EQ(pd(3, 9), "석식");
         }},
        {"a code that selects no meal time: units row, 38 blank rows, a zero total, the "
         "recommended line",
         [] {
             // The build takes its choice of meal times from this global code, and 999@@ matches
             // none. The sheet keeps its full shape all the same: 1 + 38 + 1 + 1 = 41 rows.
             core::g().tdata(7) = std::string("999@@");
             mealreports::store_recommended(true);
         },
         [](DailyLog33Screen&) {
             ASSERT_EQ(mealreports::log_sheet_rows(), 41);
             EXPECT_EQ(cell(1, 1), "kg");
             EXPECT_EQ(cell(1, 3), "Kcal");
             for (int r = 2; r <= 39; ++r) EXPECT_TRUE(row(r).blank_name()) << r;
             EXPECT_EQ(name(40), "  1 인 영양 (계)");
             EXPECT_EQ(cell(40, 1), "0.00");
             EXPECT_EQ(cell(40, 3), "0.00");
             EXPECT_EQ(name(41), "  권장영양");
             EXPECT_EQ(cell(41, 1), ".");
             EXPECT_EQ(pd(1, 6), "ON");
         }},
        {"more than 38 lines put the total line right after the last one",
         [] {
             // Numbers from 100 give names of equal length, so text order is number order and
             // item139 comes last. Forty lines fill rows 2 to 41, which moves the total to 42 and
             // the last row to 43.
             served(lunch, 10);
             for (int i = 0; i < 40; ++i) {
                 const std::string n = "item" + std::to_string(100 + i);
                 cost(wednesday, key(n), n, 1, 0, 0, "5", lunch);
             }
         },
         [](DailyLog33Screen&) {
             ASSERT_EQ(mealreports::log_sheet_rows(), 43);
             EXPECT_EQ(name(41), "item139");
             EXPECT_EQ(name(42), "  1 인 영양 (계)");
             EXPECT_EQ(cell(42, 1), "40.00");
             EXPECT_TRUE(row(43).blank_name());  // the recommended line, setting off
         }},
    };
    return all;
}

TEST_P(Build, Case) {
    const BuildCase& c = cases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    c.given();
    auto s = open();
    c.then(*s);
    s->close(-1, -1);
}

// The range has to match the number of entries in cases(): an entry beyond it is never run, and a
// larger range would index past the end of the vector.
INSTANTIATE_TEST_SUITE_P(DayLog, Build, ::testing::Range(0, 8));

// ---- Figures

TEST_F(DayLog, TheSavedLogTableIsTheCataloguesSfrep3) {
    // Flattening each field to name, type letter and width lets one comparison catch a change in
    // order, type or size. bb to ll are eleven fields of 10 bytes, the room for the 110 bytes a
    // menu line keeps.
    const auto def = datastore::table_def(datastore::Folder::work, "sfrep3");
    std::string fields;
    for (const auto& f : def.fields)
        fields +=
            xbase::ascii_lower(f.name) + std::string(1, f.type) + std::to_string(f.width) + " ";
    EXPECT_EQ(fields,
              "fnC8 aaC24 bbC10 ccC10 ddC10 eeC10 ffC10 ggC10 hhC10 iiC10 jjC10 kkC10 llC10 "
              "mmC10 nnC10 ooC10 ppC10 qqC10 ");
    ASSERT_EQ(def.tags.size(), 1u);
    EXPECT_EQ(def.tags[0].name, "r3");
    EXPECT_EQ(xbase::ascii_lower(def.tags[0].expr), "fn");
}

TEST_F(DayLog, MoneyRowsInThousandsAndPerPersonQuotientsAddUpOverTheSubPrograms) {
    // Money is tallied in thousands, so 12 and 10 make 22000 and 1.5 makes 1500. The quotients are
    // 120 and 333, together 453; the joint division would give 169.
    served(lunch, 100);
    served(dinner, 30);
    tally(lunch, " 총액", "4$", " 총액", "B", 12);
    tally(dinner, " 총액", "4$", " 총액", "B", 10);
    tally(lunch, "기증품", "6$", "기증품", "B", 1.5);
    tally(lunch, "잡급원", "2 ", "잡급원", "B", 2);
    auto s = open();
    EXPECT_EQ(pd(3, 5), "22000");
    // 12000 / 100 + the whole part of 10000 / 30, not 22000 / 130.
    EXPECT_EQ(pd(3, 6), "453");
    EXPECT_EQ(pd(3, 7), "1500");
    EXPECT_EQ(pd(3, 3), "2");
    EXPECT_EQ(pd(3, 1), "300");  // the yearly counts of both
    EXPECT_EQ(pd(2, 10), "중식");
    EXPECT_EQ(pd(3, 9), "석식");
    EXPECT_EQ(pd(3, 10), "야식");
    EXPECT_EQ(pd(4, 2), "1학년");
    EXPECT_EQ(pd(5, 2), "100");
    EXPECT_EQ(pd(6, 2), "30");
    EXPECT_EQ(pd(1, 8), "2003.05.07 (수)");
    EXPECT_EQ(pd(1, 10), "본관식당.1라인.통합");
    EXPECT_EQ(pd(1, 1), "급식일지");
    EXPECT_EQ(pd(1, 2), " 담당");
    EXPECT_EQ(pd(1, 6), "OFF");
    EXPECT_TRUE(row(41).blank_name());
    s->close(-1, -1);
}

TEST_F(DayLog, RecommendedLineWeightedMeansAndRowsNamedAfterACode) {
    mealreports::store_recommended(true);
    served(lunch, 30);
    tally(lunch, "2 학년", "2+", "2학년", "9", 10);
    served(dinner, 20);
    intake("1 학년", 600, 20);
    intake("2 학년", 700, 24);
    {
        auto s = open();
        // Lunch: (30 x 600 + 10 x 700) / 40; dinner: 600.
        EXPECT_EQ(name(41), "  권장영양");
        EXPECT_EQ(cell(41, 3), "1225.00");
        // Lunch gives (30 x 20 + 10 x 24) / 40 = 21 and dinner 20, together 41.
        EXPECT_EQ(cell(41, 4), "41.00");
        EXPECT_EQ(core::text_of(core::g().tdir(5)), "dbf");
        s->close(-1, -1);
    }
    // A row named like one sub-program's code: the named rows alone.
    intake(dinner, 500, 15);
    // Closing the first screen saved the day, and a saved day is loaded as it stands. The
    // automatic setting makes this opening build again, so that the new intake row is seen.
    mealreports::store_automatic(true);
    auto s = open();
    EXPECT_EQ(cell(41, 3), "500.00");
    EXPECT_EQ(cell(41, 4), "15.00");
    s->close(-1, -1);
}

TEST_F(DayLog, OwnLabelRecordsWinAndTheDefaultsAreAppendedOnce) {
    auto labels = [&] {
        int n = 0;
        auto& lc = t("lconfig");
        for (lc.go_top(); !lc.eof(); lc.skip(1))
            if (!lc.deleted() && u(lc.str("device")).starts_with("급식일지")) ++n;
        return n;
    };
    ASSERT_EQ(labels(), 0);
    {
        auto s = open();
        EXPECT_EQ(labels(), 4);
        s->rebuild();
        EXPECT_EQ(labels(), 4);
        EXPECT_EQ(pd(2, 2), "위생원");
        s->close(-1, -1);
    }
    // The labels are cut by byte position, six bytes each with a comma between. 조리사 fills its six;
    // 1인당 takes five, so the blank behind it keeps the next label in its place.
    setting("l ", "급식일지2", "1110@", "조리사,1인당 , 점심", "");
    auto s = open("menu4230");
    // Opening loads the day saved with the old labels; the rebuild is what reads the new record.
    s->rebuild();
    EXPECT_EQ(pd(2, 2), "조리사");
    EXPECT_EQ(pd(2, 6), "1인당");
    EXPECT_EQ(pd(2, 10), "중식");  // the sub-program's name wins the row label
    EXPECT_EQ(pd(2, 3), "잡급원");
    s->close(-1, -1);
}

TEST_F(DayLog, ARecalculationCountsEveryRowAndStopsAtTheTotalLine) {
    served(lunch, 100);
    food(key("사과", "", "", "개"), 0, 0, 80, 0);
    cost(wednesday, key("사과", "", "", "개"), "사과", 30, 0, 0, "5", lunch);
    auto s = open();
    EXPECT_EQ(cell(40, 1), "0.00");  // the build leaves counted lines out
    // Row 3 is a blank row of the build. Its typed figure counts although the line has no name, 30
    // + 2.5, and the total line is not added to itself.
    s->set_cell(3, 1, "2.5");
    s->log.recalculate();
    EXPECT_EQ(cell(40, 1), "32.50");
    ASSERT_TRUE(s->log.totals);
    EXPECT_EQ(std::string(xbase::trim((*s->log.totals)[0])), "32.50");
    // Rescaling the total rescales portion and nutrients of the row.
    s->set_cell(2, 1, "60");
    // The last argument is the value before the edit: 60 / 30 doubles the portion from 0.30 to
    // 0.60 and the energy from 240 to 480.
    s->rescaled(2, 1, 30);
    EXPECT_EQ(cell(2, 2), "0.60");
    EXPECT_EQ(cell(2, 3), "480.00");
    s->close(-1, -1);
}

// ---- Saved days

TEST_F(DayLog, ASavedDayComesBackWithItsEditsAndALongMenuLineAs110Bytes) {
    served(lunch, 100);
    dish_on(wednesday, 1, "밥", lunch);
    food(key("쌀"), 0, 0, 350, 6);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
    const std::string long_line(130, 'x');
    {
        auto s = open();
        // These edits live in the log and the sheet alone until leaving the day saves them. A line
        // over 110 bytes is cut, and a shorter one comes back padded to 110, hence pad_bytes() in
        // the checks below.
        s->log.menu[0] = long_line;
        s->log.menu[1] = cp("  국");
        // Pieces of 10 bytes cut through double-byte characters; joined again byte for byte.
        s->log.menu[2] = cp("   가나다라마바사아자");
        s->set_cell(2, 0, cp("햅쌀"));
        s->set_place(cp("새 장소"));
        // Left for the next day and come back: the edits, not a build.
        s->move_day(1, 10, 20);
        EXPECT_EQ(u(s->caption), "급식일지한빛.통합.05/08 (목)");
        EXPECT_EQ(s->log.ymd1, thursday);
        EXPECT_EQ(core::text_of(core::g().tymd(1)), thursday);
        s->move_day(-1);
        EXPECT_EQ(name(2), "햅쌀");
        EXPECT_EQ(s->log.menu[0], std::string(110, 'x'));
        EXPECT_EQ(s->log.menu[1], xbase::pad_bytes(cp("  국"), 110));
        EXPECT_EQ(s->log.menu[2], xbase::pad_bytes(cp("   가나다라마바사아자"), 110));
        EXPECT_EQ(u(s->place()), "새 장소");
        EXPECT_EQ(pd(2, 10), "중식");
        s->close(30, 40);
    }
    // Ten header rows come before the sheet, the three menu lines first, so sheet row r is rows[r
    // + 9]: the units in rows[10], the first foodstuff in rows[11].
    const Lines rows = saved_rows();
    ASSERT_GE(rows.size(), 10u + 41);
    EXPECT_EQ(rows[0], "20030507|2003.05.07 (수)|" + std::string(10, 'x') + "|" +
                           std::string(10, 'x') +
                           "|xxxxxxxxxx|xxxxxxxxxx|xxxxxxxxxx|xxxxxxxxxx|"
                           "xxxxxxxxxx|xxxxxxxxxx|xxxxxxxxxx|xxxxxxxxxx");
    EXPECT_TRUE(rows[3].starts_with("20030507|급식일지|         0|       150|")) << rows[3];
    EXPECT_TRUE(rows[4].starts_with("20030507|연급식회수,총액, 구분| 담당|")) << rows[4];
    EXPECT_TRUE(rows[5].starts_with("20030507|위생원,일인당,중식| 실장|")) << rows[5];
    EXPECT_EQ(rows[8], "20030507|새 장소|||calorie|protein|calcium|fe|va|vb01|vb02|niacin");
    EXPECT_EQ(rows[9], "20030507||||열량|단백질|칼슘|철|비타민A|비타민B1|비타민B2|나이아신");
    EXPECT_EQ(rows[10], "20030507||kg|g|Kcal|g|mg|mg|R.E.|mg|mg|mg");
    EXPECT_TRUE(rows[11].starts_with("20030507|햅쌀|     10.00|")) << rows[11];
    auto pos = datastore::window_position("report3");
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, (datastore::WindowPosition{30, 40}));
    EXPECT_EQ(core::olist_state("re33"), 0);
}

TEST_F(DayLog, ADaySavedWithFewerRowsLosesTheSurplusOfItsEarlierBlock) {
    // Sixty rows are the ten of the header and a sheet of 50. The rebuilt day needs 10 + 41 = 51,
    // so nine have to go, while the row of 20030508 right behind them must survive.
    earlier_block(60);
    auto s = open();
    EXPECT_EQ(mealreports::log_sheet_rows(), 50);  // loaded as saved
    s->rebuild();
    s->close(-1, -1);
    const Lines rows = saved_rows();
    ASSERT_EQ(rows.size(), 10u + 41 + 1);
    EXPECT_TRUE(rows[0].starts_with("20030507|2003.05.07 (수)|")) << rows[0];
    EXPECT_TRUE(rows[49].starts_with("20030507|  1 인 영양 (계)|")) << rows[49];
    EXPECT_EQ(rows[50], "20030507" + std::string(11, '|'));
    EXPECT_EQ(rows[51], "20030508|next day" + std::string(10, '|'));
}

TEST_F(DayLog, LineCommandsDeleteRestoreTwiceAndTheTotalBoxesAfterTheTotalLineIsGone) {
    served(lunch, 100);
    food(key("쌀"), 0, 0, 350, 6);
    food(key("무"), 0, 0, 20, 1);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
    cost(wednesday, key("무"), "무", 5, 0, 0, "5", lunch);
    auto s = open();
    EXPECT_EQ(name(3), "무");
    EXPECT_FALSE(s->restore(2));  // nothing deleted yet
    // The removed row is kept and restore() does not use it up, which is why 쌀 can come back
    // twice. The total follows each step: 15, then 5, then 5 + 10 + 10 = 25.
    ASSERT_TRUE(s->remove(2));
    EXPECT_EQ(name(2), "무");
    EXPECT_EQ(mealreports::log_sheet_rows(), 40);
    EXPECT_EQ(cell(39, 1), "5.00");  // the total line, now row 39
    ASSERT_TRUE(s->restore(4));
    ASSERT_TRUE(s->restore(4));
    EXPECT_EQ(name(4), "쌀");
    EXPECT_EQ(name(5), "쌀");
    EXPECT_EQ(cell(41, 1), "25.00");
    ASSERT_TRUE(s->insert(2));
    EXPECT_TRUE(row(2).blank_name());
    EXPECT_EQ(name(3), "무");
    // The total line deleted: later edits leave the boxes as they were.
    ASSERT_EQ(name(42), "  1 인 영양 (계)");
    ASSERT_TRUE(s->remove(42));
    const auto boxes = s->log.totals;
    s->set_cell(3, 1, "99");
    s->rescaled(3, 1, 5);
    EXPECT_EQ(s->log.totals, boxes);
    s->close(-1, -1);
}

TEST_F(DayLog, OpenedFromThePrintMenuTheToolbarIsHiddenUntilTheClosing) {
    std::vector<bool> shown;
    // The hook is global and holds a reference to the local vector, so it has to be cleared before
    // the test returns.
    core::windows().show_toolbar = [&](bool on) { shown.push_back(on); };
    {
        auto s = open("menu4230");
        EXPECT_EQ(shown, std::vector<bool>{false});
        s->move_day(1);
        s->close(-1, -1);
        EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    }
    shown.clear();
    auto s = open("menu1200");
    s->close(-1, -1);
    EXPECT_TRUE(shown.empty());
    core::windows().show_toolbar = nullptr;
}

TEST_F(DayLog, SettingsAreSharedRecordsAndTheAutomaticBuildRebuildsAtOnce) {
    served(lunch, 100);
    food(key("쌀"), 0, 0, 350, 6);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
    auto s = open();
    // The edit is a probe: the nutrient count leaves it alone, and only a fresh build turns the
    // name back into 쌀.
    s->set_cell(2, 0, cp("edited"));
    s->set_nutrient_count(10);
    EXPECT_EQ(s->report_name(), "sfrep330");
    s->set_nutrient_count(11);
    EXPECT_EQ(s->report_name(), "sfrep331");
    s->set_automatic(true);
    EXPECT_EQ(name(2), "쌀");
    const auto set = mealreports::log_settings();
    EXPECT_TRUE(set.automatic);
    EXPECT_EQ(set.nutrients, 11);
    EXPECT_FALSE(set.recommended);
    s->close(-1, -1);
}

}  // namespace

namespace {

TEST_F(DayLog, ASaveCutShortIsFinishedFromItsRecordAtTheNextLogin) {
    served(lunch, 100);
    food(key("쌀"), 0, 0, 350, 6);
    cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
    // An unfinished save can be run again only through the rerunner registered for its operation.
    // The first open and close store a whole day, so the save that is cut short changes rows that
    // already exist.
    mealreports::register_daily_log_rerunner();
    auto s = open();
    s->close(-1, -1);
    s = open();
    s->set_cell(2, 0, cp("햅쌀"));
    s->log.menu[2] = "late";
    // The disk fills after the record and the first changed row.
    int writes = 0;
    // The counter moves only for writes, because && stops at any other operation. Returning 0 lets
    // a call through. The hook is cleared before the recovery, which has to write as well.
    xbase::io::set_hook([&](xbase::io::Op op, int) {
        return op == xbase::io::Op::write && ++writes == 3 ? ENOSPC : 0;
    });
    EXPECT_THROW(s->log.save(), xbase::Error);
    xbase::io::set_hook({});
    const auto records = core::unfinished_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.operation, "daylog-save");
    EXPECT_EQ(records[0].second.day, wednesday);
    // The next login: the tables closed, the record run again.
    s.reset();
    areas().close_all();
    dayfixture::open_settings(root());
    testsupport::DialogScript dialogs;
    dialogs->answer(core::completed_text(records[0].second), platform::Answer::ok);
    const auto report = core::finish_unfinished();
    EXPECT_EQ(report.finished.size(), 1u);
    EXPECT_TRUE(core::unfinished_records().empty());
    // The index the cut write left out of step was rebuilt: a shared open works.
    areas().use(work(), "sfrep3", "sfrep3", xbase::OpenMode::shared, "r3");
    const Lines rows = saved_rows();
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows[2], "20030507||late" + std::string(9, '|'));
    EXPECT_TRUE(rows[11].starts_with("20030507|햅쌀|")) << rows[11];
    core::unregister_rerunner("daylog-save");
}

}  // namespace
