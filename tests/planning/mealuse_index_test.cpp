/*
 * Checks how a cost sheet's day goes through the food stock ledger: carrying stock in, posting the
 * day's meal use, summing it and closing into the next day. SetUp builds the cost list and the
 * ledger in the shared work areas; new42 opens the day, new4 posts it again after a change, and
 * new41 closes it in the mode held in the globals. The effects are read back from the open tables
 * as text rows and compared whole, so a stray or missing row fails a test. The last tests cover
 * the head-count screen and the choice of stock folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/olist.h"
#include "core/screens.h"
#include "datastore/common_folders.h"
#include "planning/costlist.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/mealuse.h"
#include "support/recording_screens.h"
#include "xbase/codepage.h"

namespace {

using dayfixture::key;
using planning::RollMode;
using xbase::K;
using Rows = std::vector<std::string>;

Rows sorted(Rows r) {
    std::sort(r.begin(), r.end());
    return r;
}
// Takes r as a copy, so the shared constants stay unchanged. The result is not sorted, and callers
// sort it before comparing it with ledger().
Rows with(Rows r, const Rows& more) {
    r.insert(r.end(), more.begin(), more.end());
    return r;
}

// The fixture's day with its cost list built from the plan (대파 3.750,
// 쌀 25.000, 두부 10.000 for 250 persons) over the fixture's food ledger.
class MealUse : public dayfixture::DayFolder {
protected:
    // The day must be seeded before new2 and new22 build sfdbf22 from it. Posting takes its
    // quantities from sfdbf22, which is why tests edit or remove rows there to change what is
    // posted.
    void SetUp() override {
        DayFolder::SetUp();
        seed_cost_day();
        planning::CostSheet cs;
        cs.ymd1 = dayfixture::day;
        cs.id2 = dayfixture::path_code;
        planning::new2(cs);
        planning::new22(cs, dayfixture::day);
        seed_ledger(planning::StockKind::food);
    }
    static planning::MealUseSheet sheet(const std::string& code = dayfixture::path_code) {
        return {dayfixture::day, code, "basedata\\", "workdata\\",
                K("경비계산--학교.식당.1라인.중식.   05 / 07 (수)")};
    }
    // Sorted because the tests fix which rows exist, not where an appended row lands. Sorting
    // drops nothing, so a row posted twice still shows as a difference.
    static Rows ledger() { return sorted(dump(planning::ledger_alias)); }
    static Rows master() { return sorted(dump(planning::master_alias)); }
    // The day summary: "name stock input output".
    static Rows summary() {
        // Rows keep the order of the table here, so the expected lists also fix the order of the
        // summary.
        Rows out;
        auto& s = t(planning::summary_table);
        for (s.go_top(); !s.eof(); s.skip(1))
            out.push_back(dayfixture::name_of(s.str("foodstuffs")) + " " +
                          std::string(xbase::trim(s.str("stock"))) + " " +
                          std::string(xbase::trim(s.str("input"))) + " " +
                          std::string(xbase::trim(s.str("output"))));
        return out;
    }
    // Here k is the whole 44-byte item key, the four fields joined with their padding. The loop
    // runs on after a match, so duplicates of the key go too.
    static void remove_cost_row(const std::string& k) {
        auto& c = t("sfdbf22");
        for (c.go_top(); !c.eof(); c.skip(1))
            if (c.str("foodstuffs") + c.str("std1") + c.str("std2") + c.str("unit") == k)
                c.remove();
    }
};

// The three numbers are input, output and stock, followed by the path code in brackets. Rice has
// 10 carried plus 20 received on the 6th, which gives the 30 carried on the 8th; the 7th has no
// rows yet.
const Rows fixture_ledger{
    "20030506 쌀 이월 0.000 0.000 10.000 [     ]",
    "20030506 쌀 SCH0001 20.000 0.000 0.000 [111  ]",
    "20030506 두부 SCH0001 12.000 0.000 0.000 [111  ]",
    "20030508 쌀 이월 0.000 0.000 30.000 [     ]",
    "20030508 두부 이월 0.000 0.000 12.000 [     ]",
    "20030508 쌀 SCH0002 5.000 0.000 0.000 [111  ]",
};
// What opening the sheet adds: the 8th's carried rows copied with the
// sheet's code, and the day's meal use.
const Rows opened_day{
    "20030507 쌀 이월 0.000 0.000 30.000 [1111 ]",
    "20030507 두부 이월 0.000 0.000 12.000 [1111 ]",
    "20030507 대파 급식 0.000 3.750 0.000 [1111 ]",
    "20030507 쌀 급식 0.000 25.000 0.000 [1111 ]",
    "20030507 두부 급식 0.000 10.000 0.000 [1111 ]",
};

TEST_F(MealUse, OpeningCarriesPostsAndListsTheDay) {
    ASSERT_EQ(dump(planning::ledger_alias), fixture_ledger);
    planning::new42(sheet());
    EXPECT_EQ(ledger(), sorted(with(fixture_ledger, opened_day)));
    // The numbers are stock, input, output and what is left, as in 30 + 0 - 25 = 5 for rice. Leek
    // has no stock, so its use of 3.750 leaves a negative balance, which is listed as it is.
    EXPECT_EQ(stock_list_rows(),
              (Rows{"대파 0.000 0.000 3.750 -3.750 5p", "두부 12.000 0.000 10.000 2.000 5P",
                    "쌀 30.000 0.000 25.000 5.000 1p"}));

    // Posting again, with nothing changed, writes nothing.
    const auto count = t(planning::ledger_alias).record_count();
    planning::new42(sheet());
    planning::new4(sheet());
    // The record count shows that nothing was appended, and the comparison after it shows that no
    // existing row was altered.
    EXPECT_EQ(t(planning::ledger_alias).record_count(), count);
    EXPECT_EQ(ledger(), sorted(with(fixture_ledger, opened_day)));
    EXPECT_EQ(stock_list_rows().size(), 3u);  // emptied before it was filled again

    // One item's figures: a listed one, the entry row, one not listed yet.
    auto f = planning::new4c(sheet(), key("두부"));
    // The padding is part of the result: stock and balance are 15 characters wide, input and
    // output 12.
    EXPECT_EQ((Rows{f.text4, f.text5, f.text6, f.text7}),
              (Rows{"         12.000", "       0.000", "      10.000", "          2.000"}));
    // A key of 44 blanks stands for the entry row. It gives zeros and must not add a row to the
    // stock list.
    f = planning::new4c(sheet(), std::string(44, ' '));
    EXPECT_EQ(f.outstock, 0);
    EXPECT_EQ(xbase::trim(f.text7), "0.000");
    EXPECT_EQ(stock_list_rows().size(), 3u);
    // Asking for an unlisted item appends it to the stock list with zero figures. Its last column
    // is ssort and psort joined, the same pair the master holds for the item.
    f = planning::new4c(sheet(), key("양파"));
    EXPECT_EQ(f.instock + f.input + f.output + f.outstock, 0);
    EXPECT_EQ(stock_list_rows().back(), "양파 0.000 0.000 0.000 0.000 5p");
    auto& m = t(planning::master_alias);
    m.set_order("sfdbf41");
    ASSERT_TRUE(m.seek(key("양파")));
    EXPECT_EQ(m.str("ssort") + m.str("psort"), "5p");
}

// Closing in each roll-forward mode, the mode taken from tymd(2).
class Rolling : public MealUse, public ::testing::WithParamInterface<const char*> {};

TEST_P(Rolling, ClosingRollsAsFarAsTheModeAllows) {
    const std::string mode = GetParam();
    planning::new42(sheet());
    const Rows master_before = master();
    // These two modes stop after posting, so neither the next day's carried rows nor the master
    // may change.
    const bool post_only = mode == "beforedate" || mode == "inoutput";
    Rows posted = ledger();
    if (post_only) {
        // A changed quantity shows that closing posts before it stops.
        auto& c = t("sfdbf22");
        // The first 20 bytes of a key are the foodstuff name, so this match ignores the two std
        // fields and the unit.
        for (c.go_top(); !c.eof(); c.skip(1))
            if (c.str("foodstuffs") == key("대파").substr(0, 20)) c.replace("mass", 4.0);
        std::replace(posted.begin(), posted.end(),
                     std::string("20030507 대파 급식 0.000 3.750 0.000 [1111 ]"),
                     std::string("20030507 대파 급식 0.000 4.000 0.000 [1111 ]"));
    }
    // Set after new42 and just before closing, so the opening runs the same way for all four
    // parameters.
    core::g().tymd(2) = mode;
    planning::new41(sheet());

    // The 8th's carried rows take the day's closing stock and keep their
    // blank codes; the balance left over is appended.
    const Rows rolled =
        sorted(with(opened_day, {
                                    "20030506 쌀 이월 0.000 0.000 10.000 [     ]",
                                    "20030506 쌀 SCH0001 20.000 0.000 0.000 [111  ]",
                                    "20030506 두부 SCH0001 12.000 0.000 0.000 [111  ]",
                                    "20030508 대파 이월 0.000 0.000 -3.750 [     ]",
                                    "20030508 두부 이월 0.000 0.000 2.000 [     ]",
                                    "20030508 쌀 SCH0002 5.000 0.000 0.000 [111  ]",
                                    "20030508 쌀 이월 0.000 0.000 5.000 [     ]",
                                }));
    // The posted rows differ from the opened day in one place, leek at 4.000 instead of 3.750. The
    // carried rows of the 8th still hold the old 30 and 12.
    if (post_only) {
        EXPECT_EQ(ledger(), posted);
        EXPECT_EQ(master(), master_before);
        return;
    }
    EXPECT_EQ(ledger(), rolled);
    // With "nextdate" the ledger rolls forward but the master keeps its old balance, 30 carried +
    // 5 received = 35 for rice. A full roll rewrites it from the new carried stock: 5 + 5 = 10.
    if (mode == "nextdate") {
        EXPECT_EQ(master(), master_before);
        EXPECT_EQ(master().back(), "20030508 쌀  0.000 0.000 35.000 [     ]");
    } else {
        EXPECT_EQ(master(), (Rows{"20030508 대파  0.000 0.000 -3.750 [     ]",
                                  "20030508 두부  0.000 0.000 2.000 [     ]",
                                  "20030508 쌀  0.000 0.000 10.000 [     ]"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Rolling,
                         ::testing::Values("", "nextdate", "beforedate", "inoutput"));

TEST(RollModes, TextsOfTheMode) {
    // An empty text means a full roll. Trailing blanks are ignored but case is not, so "NEXTDATE"
    // is not recognised and also gives a full roll.
    EXPECT_EQ(planning::roll_mode(""), RollMode::full);
    EXPECT_EQ(planning::roll_mode("nextdate  "), RollMode::nextdate);
    EXPECT_EQ(planning::roll_mode("beforedate"), RollMode::beforedate);
    EXPECT_EQ(planning::roll_mode("inoutput"), RollMode::inoutput);
    EXPECT_EQ(planning::roll_mode("NEXTDATE"), RollMode::full);
}

// Work paths sharing a stock folder: each posting touches only its own meal
// use; the summary adds every path's rows and normalises them all.
TEST_F(MealUse, PostingKeepsOtherRowsAndSumsThem) {
    planning::new42(sheet());
    // A meal-use row of another path on the same day. Posting for 1111 must leave it alone, yet
    // the summary adds it to the path's own leek: 3.750 + 1.250 = 5.000.
    ledger_row(dayfixture::day, key("대파"), "급식", 0, 1.25, 0, "2221 ");
    ledger_row(dayfixture::day, key("두부"), "SCH0003", 5, 7, 0, "111");  // stray output

    remove_cost_row(key("두부"));
    planning::new4(sheet());
    // Tofu shows no output for two reasons: its cost row is gone, so its meal use of 10 is
    // removed, and the stray output of 7 on the SCH0003 row is set to zero while its input of 5
    // stays.
    EXPECT_EQ(summary(), (Rows{"대파 0.000 0.000 5.000", "두부 12.000 5.000 0.000",
                               "쌀 30.000 0.000 25.000"}));
    Rows want = with(fixture_ledger, opened_day);
    // The erased row comes from opened_day, so find cannot return end(), which erase does not
    // accept.
    want.erase(
        std::find(want.begin(), want.end(), "20030507 두부 급식 0.000 10.000 0.000 [1111 ]"));
    want.push_back("20030507 대파 급식 0.000 1.250 0.000 [2221 ]");
    want.push_back("20030507 두부 SCH0003 5.000 0.000 0.000 [111  ]");
    EXPECT_EQ(ledger(), sorted(want));

    // A day cost list without rows removes this path's meal use only.
    remove_cost_row(key("대파"));
    // Rice is the last cost row left, and its key needs the std1 text as well as the name. After
    // this the cost list of the day is empty.
    remove_cost_row(key("쌀", "일반미"));
    planning::new4(sheet());
    EXPECT_EQ(ledger(),
              sorted(with(fixture_ledger, {"20030507 쌀 이월 0.000 0.000 30.000 [1111 ]",
                                           "20030507 두부 이월 0.000 0.000 12.000 [1111 ]",
                                           "20030507 대파 급식 0.000 1.250 0.000 [2221 ]",
                                           "20030507 두부 SCH0003 5.000 0.000 0.000 [111  ]"})));
}

TEST_F(MealUse, CombinedPathCarriesAndSumsWithoutPosting) {
    // The "@" marks a combined path. Stock is carried under that code, but no meal use is written,
    // so leek, which has neither stock nor use, is missing from the list.
    planning::new42(sheet("1111@"));
    EXPECT_EQ(ledger(),
              sorted(with(fixture_ledger, {"20030507 쌀 이월 0.000 0.000 30.000 [1111@]",
                                           "20030507 두부 이월 0.000 0.000 12.000 [1111@]"})));
    EXPECT_EQ(stock_list_rows(),
              (Rows{"두부 12.000 0.000 0.000 12.000 5P", "쌀 30.000 0.000 0.000 30.000 1p"}));
}

// The head-count screen for the sheet's day, through the registry.
TEST_F(MealUse, HeadCountScreenForTheDay) {
    make(root(), "olist", datastore::table_def(datastore::Folder::program, "olist"));
    // Whatever this program had registered comes back afterwards.
    struct Restore {
        // The opener is saved when the object is built, before the unregister call below, and is
        // put back by the destructor even when an ASSERT leaves the test early.
        core::Opener saved = core::screen_opener(core::screen::lbase51);
        ~Restore() {
            if (saved) core::register_screen(core::screen::lbase51, saved);
        }
    } restore;
    core::unregister_screen(core::screen::lbase51);
    // With no screen registered the call returns false and must not leave "lb51" marked as open.
    EXPECT_FALSE(planning::new4a(sheet()));
    EXPECT_EQ(core::olist_state("lb51"), -1);

    testsupport::RecordingScreens screens{core::screen::lbase51};
    bool closed = false;
    // Sets up a head-count screen that is already open. Its closing callback removes its own
    // registration, as a real screen would have to before the new one takes the code.
    core::olist_mark("lb51", 1);
    core::register_open_screen("lb51", [&] {
        closed = true;
        core::forget_open_screen("lb51");
    });
    // A day other than the sheet's, so the check on the opened state below proves that the day
    // came from the sheet and not from an old global.
    core::g().tymd(1) = "20000101";
    ASSERT_TRUE(planning::new4a(sheet()));
    EXPECT_TRUE(closed);  // never two head-count screens
    ASSERT_EQ(screens.openings().size(), 1u);
    const auto& o = screens.openings()[0];
    ASSERT_EQ(o.with.size(), 2u);
    EXPECT_EQ(std::get<double>(o.with[0]), 1.0);
    // The title keeps everything after the "--" of the sheet's title and only the part before it
    // is replaced.
    EXPECT_EQ(xbase::from_cp949(core::text_of(o.with[1])),
              "급식인원--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), "workdata\\");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), dayfixture::path_code);
    EXPECT_EQ(core::olist_state("lb51"), 1);
}

// The stock folder: the work folder, or the configured common in/out
// folder, whose name may not leave the data tree.
TEST_F(MealUse, StockFolderOfTheSheet) {
    using datastore::Folder;
    make(root(), "ldefine", datastore::table_def(Folder::program, "ldefine"));
    make(root(), "lconfig", datastore::table_def(Folder::program, "lconfig"));
    areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    auto& lc = areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    core::g().clanguage = "local";
    // No configuration row exists yet, so the folder falls back to the sheet's work folder.
    EXPECT_EQ(planning::cost_ledger_folder(sheet()), "workdata\\");

    lc.append_blank();
    lc.replace("id1", "p ");
    lc.replace("device", K("공통경로입출"));
    lc.replace("id2", "1111");
    lc.replace("modelid", "shared1");
    const auto rec = lc.recno();
    const std::string common = planning::cost_ledger_folder(sheet());
    EXPECT_NE(common.find("shared1\\"), std::string::npos) << common;

    // Goes back to the row by its number, so the edit does not depend on where the folder lookup
    // left the cursor.
    lc.go(rec);
    lc.replace("modelid", "..\\other");
    EXPECT_THROW(planning::cost_ledger_folder(sheet()), datastore::RefusedName);
}

}  // namespace
