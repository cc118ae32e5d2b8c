/*
 * Drives the meal log screen and checks both its sheet and what it stores: a close writes the day
 * to the sfrep3 table, and the next open reads it back. Between the two, the tests edit, insert,
 * remove, pick a foodstuff, move the day or change the head counts. The fixture seeds 300 persons,
 * one dish and two ingredients for a Wednesday, small enough to work the sums by hand. Screens
 * pass values through the shared core::g() arrays and the tables, so several tests close one
 * screen and open another to see what survives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/olist.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "daylog_fixture.h"
#include "mealreports/daily_log3_screen.h"
#include "support/cdx_oracle.h"
#include "support/oracle.h"

namespace {

using namespace daylogfixture;
using mealreports::DailyLog3Screen;
using Lines = std::vector<std::string>;

class PathLog : public PathFolder {
protected:
    void SetUp() override {
        PathFolder::SetUp();
        persons(300);
        dish_on(wednesday, 1, "밥", code);
        stuff(key("쌀"), "쌀", 0, 0, 350);
        stuff(key("무"), "무", 0, 10, 20);
        // The 30 here and the 6 below make up the total of 36.00 that later tests expect.
        cost(wednesday, key("쌀"), "쌀", 30, 0, 0, "5", code);
        cost(wednesday, key("무"), "무", 6, 0, 0, "5", code);
    }
    std::unique_ptr<DailyLog3Screen> open(const char* menu_code = "menu4230",
                                          const char* caption = "인쇄하기--급식일지--") {
        return std::make_unique<DailyLog3Screen>(cp(caption), menu_code);
    }
    // The master's protein is a tenth of the energy here.
    static void stuff(const std::string& k, const std::string& fss, double mass, double loss,
                      double calorie) {
        PathFolder::stuff(k, fss, mass, loss, calorie, calorie / 10);
    }
    // Thirteen fields a record, joined with "|": the day and twelve more. A record with few values
    // therefore ends in a run of bars.
    Lines saved_rows() { return PathFolder::saved_rows(13); }
    // Keeps the records whose text begins with the eight-digit day, in their stored order.
    static Lines of_day(const Lines& rows, const std::string& day) {
        Lines out;
        for (const auto& r : rows)
            if (r.starts_with(day)) out.push_back(r);
        return out;
    }
};

// ---- The stored day

TEST_F(PathLog, TheStoredDayHoldsEightHeaderRecordsThenTheSheetAndComesBackAsLeft) {
    auto s = open();
    ASSERT_EQ(mealreports::log_sheet_rows(), 39);
    auto& g = core::g();
    g.pdata(1, 1) = cp("가나다라마바사아자차카타파하가");  // 30 bytes
    g.pdata(2, 9) = cp(" 구분");
    g.pdata(2, 10) = cp(" 정원");
    s->set_cell(2, 0, cp("햅쌀"));
    s->set_place(cp("새 장소"));
    // Stores the day but leaves the screen usable, which is why the test can call it a second time
    // below.
    s->closing_step(-1, -1);
    Lines rows = of_day(saved_rows(), wednesday);
    // Indexes 0 to 7 are the header records and sheet row r lands at index r + 7: the units row 1
    // at 8, the ingredient in row 2 at 9.
    ASSERT_EQ(rows.size(), 8u + 39);
    EXPECT_EQ(rows[0], "20030507|2003.05.07 (수)|  밥" + std::string(10, '|'));
    // Twelve of the fifteen Hangul syllables remain, at two bytes each: the stored title holds 24
    // bytes.
    EXPECT_TRUE(rows[1].starts_with("20030507|가나다라마바사아자차카타|       300|")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("20030507|연급식회수,총액, 구분| 담당|")) << rows[2];
    EXPECT_TRUE(rows[3].starts_with("20030507|위생원,일인당, 정원|")) << rows[3];
    EXPECT_TRUE(
        rows[6].starts_with("20030507|새 장소|||calorie|protein|calcium|fe|va|vb01|vb02|niacin|"))
        << rows[6];
    EXPECT_TRUE(
        rows[7].starts_with("20030507||||열량|단백질|칼슘|철|비타민A|비타민B1|비타민B2|나이아신|"))
        << rows[7];
    EXPECT_TRUE(rows[8].starts_with("20030507||kg|g|Kcal|g|mg|mg|R.E.|mg|mg|mg|")) << rows[8];
    EXPECT_TRUE(rows[9].starts_with("20030507|햅쌀|     30.00|")) << rows[9];
    // Saved again: the same records, not a second set.
    s->closing_step(-1, -1);
    EXPECT_EQ(of_day(saved_rows(), wednesday).size(), 8u + 39);

    // Loaded by another screen: the header as stored, the title as 24 bytes.
    s->close(-1, -1);
    // Cleared so that the title found after the next open can only have come from the table.
    g.pdata(1, 1) = std::string();
    auto again = open();
    EXPECT_EQ(pd(1, 1), "가나다라마바사아자차카타");
    EXPECT_EQ(pd(2, 9), " 구분");
    EXPECT_EQ(pd(2, 10), " 정원");
    EXPECT_EQ(pd(1, 7), "  밥");
    EXPECT_EQ(name(2), "햅쌀");
    EXPECT_EQ(u(again->place()), "새 장소");
    EXPECT_EQ(pd(1, 6), "");
    EXPECT_EQ(again->log.man, 300);
    again->close(-1, -1);
}

TEST_F(PathLog, TheDishTextIsKeptInTenBytePiecesUpTo110Bytes) {
    struct Case {
        std::size_t length, pieces;
    };
    // 95 bytes make nine full pieces and one of five; 105 make ten and one of five; 130 are cut to
    // 110, which is eleven full pieces.
    for (const Case c : {Case{95, 10}, Case{105, 11}, Case{130, 11}}) {
        SCOPED_TRACE(c.length);
        auto s = open();
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        core::g().pdata(1, 7) = text;
        s->close(-1, -1);
        const Lines rows = of_day(saved_rows(), wednesday);
        ASSERT_FALSE(rows.empty());
        std::string expect = "20030507|2003.05.07 (수)";
        const std::string kept = text.substr(0, std::min<std::size_t>(text.size(), 110));
        for (std::size_t p = 0; p < c.pieces; ++p)
            expect +=
                "|" + std::string(xbase::rtrim(kept.substr(std::min(kept.size(), p * 10), 10)));
        // Unused pieces are still stored as empty fields, so a text of 95 bytes leaves one bare
        // bar at the end.
        for (std::size_t p = c.pieces; p < 11; ++p) expect += "|";
        EXPECT_EQ(rows[0], expect);
        auto again = open();
        EXPECT_EQ(pd(1, 7), kept);
        again->close(-1, -1);
    }
}

TEST_F(PathLog, ASheetOf39RowsOver43LeavesEightAnd39AndTheTagWalksThem) {
    // The earlier block has 51 records, four more than the 47 this save writes, so the surplus has
    // to disappear from the day.
    earlier_block(8 + 43);
    areas().close("sfrep3");
    mealreports::store_automatic(true);
    auto s = open();
    s->close(-1, -1);
    const Lines rows = saved_rows();
    ASSERT_EQ(of_day(rows, wednesday).size(), 8u + 39);
    // The next day's record follows the block and must survive the shorter save.
    EXPECT_EQ(rows.back(), "20030508|next day" + std::string(11, '|'));
    if (!testsupport::perl_xbase_available()) GTEST_SKIP() << "perl XBase::Index not installed";
    const auto walk = testsupport::perl_cdx_walk(work() / "sfrep3.cdx", "R3");
    std::vector<std::uint32_t> day;
    for (const auto& [k, rec] : walk)
        if (k == wednesday) day.push_back(rec);
    // A lower bound, because the tag may list more records than the 47 counted above. What matters
    // is that the first 47 entries point to records 1 to 47.
    ASSERT_GE(day.size(), 8u + 39);
    for (std::size_t i = 0; i < 8 + 39; ++i) EXPECT_EQ(day[i], i + 1);  // in place, in order
    EXPECT_EQ(walk.back().first, thursday);
}

TEST_F(PathLog, ALoadShowsTheStoredTotalsUntilAnEditRecalculates) {
    {
        auto s = open();
        // 99.00 cannot come from the ingredients, which add up to 36.00, so it shows whether the
        // total was loaded or recalculated.
        s->set_cell(38, 1, "99.00");  // the total line, typed over
        s->close(-1, -1);
    }
    auto s = open();
    ASSERT_TRUE(s->totals());
    EXPECT_EQ(std::string(xbase::trim((*s->totals())[0])), "99.00");
    s->insert(5);
    EXPECT_EQ(std::string(xbase::trim((*s->totals())[0])),
              "99.00");  // an insert recomputes nothing
    // Takes out the line just inserted. Unlike the insert, a removal recalculates, and 30 + 6
    // replaces the typed value.
    s->remove(5);
    EXPECT_EQ(std::string(xbase::trim((*s->totals())[0])), "36.00");
    s->close(-1, -1);
}

// ---- The screen

TEST_F(PathLog, FromTheChooserASavedDayShowsItsEditsAndTheToolbarComesBackAfterAMove) {
    {
        auto s = open();
        s->set_cell(2, 0, cp("햅쌀"));
        s->close(-1, -1);
    }
    std::vector<bool> shown;
    core::windows().show_toolbar = [&](bool on) { shown.push_back(on); };
    core::olist_mark("rep3", 1);
    // Opening must clear this slot, which also carries picks and the restart signal between
    // screens.
    core::g().tdir(5) = std::string("left over");
    auto s = open();
    EXPECT_EQ(core::g().tdir(5), "");
    EXPECT_EQ(name(2), "햅쌀");  // loaded, not built
    EXPECT_TRUE(s->list_order_shown());
    EXPECT_EQ(shown, std::vector<bool>{false});
    s->move_day(1, 10, 20);
    EXPECT_EQ(u(s->caption), "05/08 (목)");  // no "." in the caption: all of it goes
    EXPECT_EQ(s->menu_code, "menu4231");
    EXPECT_EQ(core::text_of(core::g().tymd(1)), thursday);
    // False means that no restart was handed over; the head count test below gets true.
    EXPECT_FALSE(s->close(30, 40));
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(core::olist_state("rep3"), 0);
    EXPECT_EQ(datastore::window_position("report3"), (datastore::WindowPosition{30, 40}));
    // The callback refers to the local vector, so it is removed before that vector goes out of
    // scope.
    core::windows().show_toolbar = nullptr;
}

TEST_F(PathLog, FromTheCostSheetItsOrderGovernsUntilTheDayMoves) {
    // The cost sheet's list: 무 before 쌀; the log's own order is by name.
    const auto ex = xbase::OpenMode::exclusive;
    areas().use(tempx(), "sfdbf23", "sfdbf23", ex, "sfdbf23");
    areas().use(tempx(), "sfdbf24", "sfdbf24", ex, "sfdbf24");
    auto& list = t("sfdbf24");
    int no = 0;
    for (auto [k, fss, mass] :
         {std::tuple{key("무"), "무", 6.0}, std::tuple{key("쌀"), "쌀", 30.0}}) {
        // The running number gives each line its place in the cost sheet's list.
        list_line(k, fss, mass, ++no);
    }
    list.flush();
    mealreports::store_list_order(1);
    // Thursday needs its own persons and costs, since the log is built anew from them when the day
    // moves.
    persons(300, thursday);
    cost(thursday, key("무"), "무", 6, 0, 0, "5", code);
    cost(thursday, key("쌀"), "쌀", 30, 0, 0, "5", code);
    std::vector<bool> shown;
    core::windows().show_toolbar = [&](bool on) { shown.push_back(on); };
    auto s = open("menu1200", "급식일지한빛.본관.05/07 (수)");
    EXPECT_FALSE(s->list_order_shown());
    EXPECT_EQ(name(2), "무");
    EXPECT_EQ(name(3), "쌀");
    s->move_day(1);
    // This caption has dots, so only the part after the last one is replaced by the new date.
    EXPECT_EQ(u(s->caption), "급식일지한빛.본관.05/08 (목)");
    EXPECT_EQ(name(2), "무");  // 무 before 쌀 by name too: the moved day is the log's own
    EXPECT_EQ(t("sfdbf24").record_count(), 2u);  // the cost sheet's list untouched
    // Opened from the cost sheet, the log neither hides the toolbar on opening nor brings it back
    // on a move.
    EXPECT_TRUE(shown.empty());
    s->set_list_order(4);
    EXPECT_EQ(mealreports::log_list_order(), 4);
    s->close(-1, -1);
    core::windows().show_toolbar = nullptr;
}

TEST_F(PathLog, AStoredListOrderOutsideOneToFourIsRewrittenAsTwo) {
    mealreports::store_list_order(3);
    EXPECT_EQ(mealreports::log_list_order(), 3);
    auto& lc = t("lconfig");
    // Writes the bad value straight into the table, as store_list_order is not the way under test.
    for (lc.go_top(); !lc.eof(); lc.skip(1))
        if (u(lc.str("device")) == "식품재료정렬순서") lc.replace("modelid", "7");
    lc.flush();
    EXPECT_EQ(mealreports::log_list_order(), 2);
    // The second read finds the value the first one wrote back.
    EXPECT_EQ(mealreports::log_list_order(), 2);
    int records = 0;
    // Counts live records only, to show that the repair changed the existing record and did not
    // add another.
    for (lc.go_top(); !lc.eof(); lc.skip(1))
        if (!lc.deleted() && u(lc.str("device")) == "식품재료정렬순서" &&
            u(lc.str("model")).starts_with("급식일지"))
            ++records;
    EXPECT_EQ(records, 1);
}

TEST_F(PathLog, EditingScalesByQuantityAndGramsAndRestoresTheLastDeletedLine) {
    auto s = open();
    // A line of 2 kg, 10 g each and 2.00 of every nutrient, typed in.
    s->set_cell(5, 0, cp("콩"));
    s->set_cell(5, 1, "2.00");
    s->set_cell(5, 2, "10.00");
    for (int k = 0; k < mealreports::log_nutrients; ++k) s->set_cell(5, 3 + k, "2.00");
    s->set_cell(5, 1, "3.00");
    // The cell already holds the new value and the last argument is the old one. The factor 3 / 2
    // takes the grams from 10 to 15 and each nutrient from 2 to 3.
    s->rescaled(5, 1, 2);
    EXPECT_EQ(cell(5, 2), "15.00");
    for (int k = 0; k < mealreports::log_nutrients; ++k) EXPECT_EQ(cell(5, 3 + k), "3.00") << k;
    // Grams per person 15 -> 30: the nutrients double, the quantity stays.
    s->set_cell(5, 2, "30.00");
    s->rescaled(5, 2, 15);
    EXPECT_EQ(cell(5, 1), "3.00");
    for (int k = 0; k < mealreports::log_nutrients; ++k) EXPECT_EQ(cell(5, 3 + k), "6.00") << k;
    // The totals leave out the name column, so entry 2 belongs to cell column 3 of the total line.
    EXPECT_EQ(std::string(xbase::trim((*s->totals())[2])), cell(38, 3));  // recalculated
    // A noted 0 scales nothing.
    s->set_cell(6, 1, "4.00");
    s->rescaled(6, 1, 0);
    EXPECT_EQ(cell(6, 2), "");

    const int n = mealreports::log_sheet_rows();
    ASSERT_TRUE(s->remove(2));  // 쌀
    // The line below has moved up, so the same row number now removes 무.
    ASSERT_TRUE(s->remove(2));  // 무
    EXPECT_EQ(mealreports::log_sheet_rows(), n - 2);
    // The store holds just the last deleted line and a restore does not empty it. Two restores
    // therefore give 무 twice, and 쌀 is lost.
    ASSERT_TRUE(s->restore(2));
    ASSERT_TRUE(s->restore(2));
    EXPECT_EQ(name(2), "무");
    EXPECT_EQ(name(3), "무");
    EXPECT_EQ(mealreports::log_sheet_rows(), n);
    s->close(-1, -1);
}

TEST_F(PathLog, RestoreFromAnEmptyStoreChangesNothing) {
    auto s = open();
    // Nothing has been deleted on this screen yet; the snapshot lets each row be compared field by
    // field after the refused restore.
    const auto before = mealreports::read_sheet();
    EXPECT_FALSE(s->restore(3));
    const auto after = mealreports::read_sheet();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].f, before[i].f);
    s->close(-1, -1);
}

TEST_F(PathLog, APickedFoodstuffOnALineWithoutAQuantityGetsOneTenthOfThePersons) {
    stuff(key("배추"), "배추", 0, 20, 10);
    auto s = open();
    const std::string caption = s->open_pick(5, cp("배추"));
    EXPECT_EQ(u(caption), "재료선택--식품.--급식일지--");
    EXPECT_EQ(u(core::g().tdir(5)), "배추");
    // Cancel: the picker hands tdir(4) back.
    core::g().tdir(5) = core::g().tdir(4);
    EXPECT_FALSE(s->pick_returned());
    EXPECT_TRUE(row(5).blank_name());
    s->open_pick(5, cp("배추"));
    // A pick comes back as the key followed directly by the name padded to 20 bytes.
    core::g().tdir(5) = key("배추") + xbase::pad_bytes(cp("배추"), 20);
    EXPECT_TRUE(s->pick_returned());
    EXPECT_EQ(name(5), "배추");
    // A tenth of the 300 persons, filled in because the line had no quantity.
    EXPECT_EQ(cell(5, 1), "30");
    EXPECT_EQ(cell(5, 2), "80.00");  // 1000 x 30 / 300 x 0.8
    EXPECT_EQ(cell(5, 3), "8.00");   // 80 / 10 x 30 / 300 x 10
    // The picked 30 joins the 30 and 6 already there, so the pick has recalculated the totals.
    EXPECT_EQ(std::string(xbase::trim((*s->totals())[0])), "66.00");
    s->close(-1, -1);
}

TEST_F(PathLog, AfterTheHeadCountsTheScreenHandsOverItsRestartOnTheSameDay) {
    auto s = open("menu4230", "인쇄하기--급식일지--");
    s->set_cell(2, 3, "1.23");  // an edit the restart keeps
    EXPECT_EQ(u(s->open_head_counts()), "급식인원--급식일지--");
    EXPECT_TRUE(s->head_counts_pending());
    // The head counts changed meanwhile.
    tally(code, "2 학년", "2+", "2학년", "9", 100);
    // Rereads the head counts into the header, where the new class shows its 100 before any
    // restart.
    s->head_counts_returned();
    EXPECT_FALSE(s->head_counts_pending());
    EXPECT_EQ(pd(6, 3), "100");
    // Marked so the test can tell the two kinds of close apart: an ordinary one resets the mark to
    // 0, while a restart leaves it at 1.
    core::olist_mark("rep3", 1);
    ASSERT_TRUE(s->close(-1, -1));
    auto& g = core::g();
    // The signal and the three values after it are what the next screen is opened with: caption,
    // menu code and the code of the place.
    EXPECT_EQ(g.tdir(5), "3");
    EXPECT_EQ(u(core::text_of(g.tdata(5))), "인쇄하기--급식일지--");
    EXPECT_EQ(core::text_of(g.tdata(6)), "menu4230");
    EXPECT_EQ(core::text_of(g.tdata(7)), code);
    EXPECT_EQ(g.tdir(1), "basedata\\");
    EXPECT_EQ(g.tdir(3), "sfdbf");
    EXPECT_EQ(core::olist_state("rep3"), 1);  // the registration stays
    auto again = open(core::text_of(g.tdata(6)).c_str(), "인쇄하기--급식일지--");
    EXPECT_EQ(pd(6, 3), "100");
    // The 300 persons stored before plus the 100 added while the screen was open.
    EXPECT_EQ(again->log.man, 400);
    EXPECT_EQ(cell(2, 3), "1.23");
    again->close(-1, -1);
}

}  // namespace
