// The week grid: label and headers, the week steps, the plain and combined
// fills into the scratch table, and the whole fill with its source tables
// (the relogin of a plain path without day plans, the missing tables of a
// common folder).

#include "launcher/week_grid.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using launcher::WeekShown;
using xbase::K;

// Builds the table from the catalogue's own definition, so fields and index tags come from there.
// Each open before the return is a temporary that closes at the end of its statement. The handle
// returned is exclusive: a test must reset it before other code can open the same file.
std::unique_ptr<xbase::Table> make(const fs::path& folder, datastore::Folder kind,
                                   const char* name) {
    fs::create_directories(folder);
    const auto& def = datastore::table_def(kind, name);
    const fs::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    if (!def.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    return xbase::Table::open(path, xbase::OpenMode::exclusive);
}

// Appends one day plan. The key is cut by position, so "20030507" becomes "2003", "05" and "07"
// and must have eight digits. The position n is text of two characters, right-aligned (" 1",
// "12"), and id2 is five characters wide with its trailing blank.
void plan(xbase::Table& t, const char* key, const char* n, const char* dish,
          const char* id2 = "1111 ") {
    t.append_blank();
    t.replace("yyyy", std::string(key, 4));
    t.replace("mm", std::string(key + 4, 2));
    t.replace("dd", std::string(key + 6, 2));
    t.replace("n", n);
    t.replace("menu", K(dish));
    t.replace("id2", id2);
}

// The date only picks the week. The weekday (1 Sunday to 7 Saturday) is taken as given and not
// checked against the date. For 7 May 2003 and 4, the keys run from 20030504 to 20030510 and ymd8
// is "24": second week, Wednesday. The result of week_of is dereferenced unchecked, so the date
// must be a real one.
WeekShown week_around(int y, int m, int d, int weekday) {
    WeekShown w;
    const auto week = core::week_of(y, m, d);
    for (int i = 0; i < 7; ++i) w.ymd[static_cast<std::size_t>(i)] = std::to_string(week->keys[i]);
    w.ymd8 = std::string(1, week->digits[0]) + char('0' + weekday);
    return w;
}

class WeekGridTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // The table is created and released at once, because the next statement opens it again
        // under its alias, this time shared. No records are added to it.
        make(root(), datastore::Folder::program, "ldefine").reset();
        xbase::WorkAreas::global().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared,
                                       "ldefine");
        // The language is global state that some tests switch to English, so every test starts by
        // setting it again.
        core::g().clanguage = "local";
        grid_ = make(root() / "tempx", datastore::Folder::tempx, "menu0000");
        source_ = make(root() / "work", datastore::Folder::work, "sfdbf1");
        // The fills are handed the day plans with this order set. The whole fill opens the table
        // itself, and a test below expects the same order there.
        source_->set_order("sfdbf1");
    }
    // Both exclusive tables are closed before the base class takes down the folder they lie in.
    void TearDown() override {
        grid_.reset();
        source_.reset();
        ProgramFolder::TearDown();
    }
    // Field d (1 .. 7) of grid row r, blanks cut, as UTF-8.
    std::string cell(std::uint32_t r, int d) {
        // Moves the grid's record pointer as a side effect, as do the two helpers below. The day
        // counts from 1 while day_fields counts from 0, so Wednesday, d = 4, reads index 3. Blanks
        // are cut, so an unfilled cell compares equal to "".
        grid_->go(r);
        return xbase::from_cp949(
            xbase::rtrim(grid_->str(launcher::day_fields[static_cast<std::size_t>(d - 1)])));
    }
    double colour(std::uint32_t r) {
        grid_->go(r);
        return grid_->num("gcolor");
    }
    // Not trimmed, unlike cell(): a code keeps its trailing blank ("1111 "), and a row without a
    // code reads as five blanks.
    std::string code(std::uint32_t r) {
        grid_->go(r);
        return grid_->str("id2");
    }
    // The grid is the target and the source holds the day plans. Tests of the whole fill release
    // source_ first when the fill has to open the same file through the work areas.
    std::unique_ptr<xbase::Table> grid_, source_;
};

TEST_F(WeekGridTest, LabelTakesTheSaturdaysMonthAndWeekDigit) {
    struct Case {
        int y, m, d;
        const char* label;
    } cases[] = {
        {2003, 5, 7, "2003년  5월 2주"},
        // Sunday 27 April to Saturday 3 May: May's first week.
        {2003, 4, 27, "2003년  5월 1주"},
        // The week ending Saturday 7 June.
        {2003, 6, 2, "2003년  6월 1주"},
        {2003, 12, 10, "2003년 12월 2주"},
    };
    // Weekday 1 is passed for every date, since the label depends on the week alone. The month
    // takes two places, so May stands after two blanks and December after one.
    for (const auto& c : cases)
        EXPECT_EQ(xbase::from_cp949(launcher::week_label(week_around(c.y, c.m, c.d, 1))), c.label)
            << c.y << "-" << c.m << "-" << c.d;

    const WeekShown w = week_around(2003, 5, 7, 4);
    // The header follows the column asked for and not the selected day: Wednesday is selected in
    // w, yet column 1 gives Sunday the 4th. The three leading blanks belong to the text.
    EXPECT_EQ(xbase::from_cp949(launcher::column_header(w, 4)), "   05 / 07 (수)");
    EXPECT_EQ(xbase::from_cp949(launcher::column_header(w, 1)), "   05 / 04 (일)");

    // Another language takes the other texts of the same keywords.
    core::g().clanguage = "english";
    EXPECT_EQ(launcher::week_label(w), "2003Y.  5M. 2W.");
    EXPECT_EQ(launcher::column_header(w, 7), "   05 / 10 (Sat)");
}

TEST_F(WeekGridTest, WeekStepsKeepTheWeekdayAndRecomputeTheWeekDigit) {
    WeekShown w = week_around(2003, 4, 30, 4);  // 27 April .. 3 May, Wednesday
    ASSERT_TRUE(launcher::step_week(w, 7));
    EXPECT_EQ(w.ymd[0], "20030504");
    EXPECT_EQ(w.ymd[6], "20030510");
    EXPECT_EQ(w.ymd8, "24");
    // Two weeks back from Sunday 4 May is Sunday 20 April. Its Saturday, the 26th, is the fourth
    // of April, so the digit becomes 4 while the weekday 4 stays: "44".
    ASSERT_TRUE(launcher::step_week(w, -14));
    EXPECT_EQ(w.ymd[0], "20030420");
    EXPECT_EQ(w.ymd[6], "20030426");
    EXPECT_EQ(w.ymd8, "44");
    // Across a year's end.
    WeekShown y = week_around(2003, 12, 31, 4);
    // The week of 28 December to 3 January moves to 4 to 10 January. The selected Wednesday moves
    // along with it, from 31 December to 7 January.
    ASSERT_TRUE(launcher::step_week(y, 7));
    EXPECT_EQ(y.ymd[0], "20040104");
    EXPECT_EQ(y.selected_key(), "20040107");
}

TEST_F(WeekGridTest, PlainFillPutsEachDishAtItsDayAndPosition) {
    const WeekShown w = week_around(2003, 5, 7, 4);  // 4 .. 10 May
    plan(*source_, "20030503", " 1", "전날");        // Saturday before: not this week
    plan(*source_, "20030507", " 1", "밥");
    plan(*source_, "20030507", " 2", "국");
    // The position is the row number, so a dish at 5 with nothing at 3 and 4 must leave those rows
    // blank instead of moving up.
    plan(*source_, "20030507", " 5", "김치");
    plan(*source_, "20030504", " 1", "죽");
    plan(*source_, "20030504", " 1", "누룽지");  // same day and position: the later stays
    plan(*source_, "20030510", "  ", "빈자리");  // no position: nowhere
    // Rows count from 1, so position 0 has no row either. Saturday's column must stay empty below
    // although it has two records.
    plan(*source_, "20030510", " 0", "영");
    plan(*source_, "20030511", " 1", "다음날");  // Sunday after
    launcher::fill_plain(*grid_, *source_, w);
    launcher::grow_to(*grid_, launcher::min_grid_rows);

    // The highest position used is 5, so the remaining rows up to 10 come from grow_to.
    EXPECT_EQ(grid_->record_count(), 10u);
    EXPECT_EQ(cell(1, 4), "밥");
    EXPECT_EQ(cell(2, 4), "국");
    EXPECT_EQ(cell(3, 4), "");
    EXPECT_EQ(cell(4, 4), "");
    EXPECT_EQ(cell(5, 4), "김치");
    EXPECT_EQ(cell(1, 1), "누룽지");
    for (int d : {2, 3, 5, 6, 7}) EXPECT_EQ(cell(1, d), "") << d;
    EXPECT_EQ(colour(1), 0);
}

TEST_F(WeekGridTest, GridKeepsItsRowsAcrossWeeksAndBlanksThem) {
    WeekShown w = week_around(2003, 5, 7, 4);
    // Position 12 lies beyond the minimum of ten rows and makes the grid longer. Growing to the
    // minimum afterwards must not shorten it.
    plan(*source_, "20030506", "12", "후식");
    for (const char* n : {" 1", " 2", " 3"}) plan(*source_, "20030513", n, "밥");
    launcher::fill_plain(*grid_, *source_, w);
    launcher::grow_to(*grid_, launcher::min_grid_rows);
    EXPECT_EQ(grid_->record_count(), 12u);
    EXPECT_EQ(cell(12, 3), "후식");

    ASSERT_TRUE(launcher::step_week(w, 7));
    // Blanking has to come before the fill, or it would wipe the new dishes. It keeps the records
    // and clears their fields, which is why row 12 is still there but empty.
    launcher::blank_rows(*grid_);
    launcher::fill_plain(*grid_, *source_, w);
    launcher::grow_to(*grid_, launcher::min_grid_rows);
    EXPECT_EQ(grid_->record_count(), 12u);
    EXPECT_EQ(cell(3, 3), "밥");
    EXPECT_EQ(cell(12, 3), "");

    // A week without plans: the rows stay, all blank.
    ASSERT_TRUE(launcher::step_week(w, 7));
    launcher::blank_rows(*grid_);
    launcher::fill_plain(*grid_, *source_, w);
    EXPECT_EQ(grid_->record_count(), 12u);
    for (std::uint32_t r = 1; r <= 12; ++r) EXPECT_EQ(cell(r, 3), "") << r;
}

TEST_F(WeekGridTest, CombinedFillStacksTheSiblingsInBandsOfTheirColour) {
    const WeekShown w = week_around(2003, 5, 7, 4);
    std::array<launcher::LauncherTab, launcher::tab_count> tabs{};
    // The first tab is the combined path itself, its code ending in "@". The tabs after it are the
    // siblings whose plans are stacked.
    tabs[0].code = "111 @";
    tabs[1].code = "1111 ";
    tabs[1].colour = 0x00FFCC;
    tabs[2].code = "1112 ";
    tabs[2].colour = 0xCCFF00;
    for (const char* n : {" 1", " 2", " 3", " 4"}) plan(*source_, "20030505", n, "점심", "1111 ");
    for (const char* n : {" 1", " 2", " 3"}) plan(*source_, "20030506", n, "저녁", "1112 ");
    plan(*source_, "20030506", " 9", "야식", "1113 ");  // no tab of its own
    // Neither this record nor the one before it may lengthen a band: four rows for 1111 and three
    // for 1112 make the seven records expected below.
    plan(*source_, "20030506", " 0", "영", "1112 ");    // no position: kept out of the bands
    launcher::fill_combined(*grid_, *source_, w, tabs);

    for (std::uint32_t r = 1; r <= 4; ++r) {
        EXPECT_EQ(cell(r, 2), "점심") << r;
        EXPECT_EQ(colour(r), 0x00FFCC) << r;
        EXPECT_EQ(code(r), "1111 ") << r;
    }
    // The second band starts under the first, so position 1 of 1112 lands in row 4 + 1 = 5 and
    // position 3 in row 7.
    for (std::uint32_t r = 5; r <= 7; ++r) {
        EXPECT_EQ(cell(r, 3), "저녁") << r;
        EXPECT_EQ(colour(r), 0xCCFF00) << r;
        EXPECT_EQ(code(r), "1112 ") << r;
    }
    EXPECT_EQ(cell(4, 3), "");
    EXPECT_EQ(grid_->record_count(), 7u);

    // Only the combined path's own tab: the plain fill, no colours.
    launcher::blank_rows(*grid_);
    // With no siblings left the fill no longer looks at id2, so the dish of 1113, which had no tab
    // before, now shows at its own position 9.
    tabs[1] = tabs[2] = launcher::LauncherTab{};
    launcher::fill_combined(*grid_, *source_, w, tabs);
    EXPECT_EQ(cell(9, 3), "야식");
    EXPECT_EQ(colour(1), 0);
    EXPECT_EQ(code(1), "     ");
}

// fill_from writes each grid row once; its grid must hold byte for byte what
// blanking, filling and growing leave, week after week, plain and combined,
// a busier week's rows blanked again and a band's colour taken back.
TEST_F(WeekGridTest, OnePassFillLeavesTheGridAsBlankFillAndGrowDo) {
    // The reference grid needs a folder of its own because both tables have the same file name.
    auto other = make(root() / "tempx2", datastore::Folder::tempx, "menu0000");
    for (const char* n : {" 1", " 2", " 3", " 4"}) plan(*source_, "20030505", n, "점심", "1111 ");
    for (const char* n : {" 1", "11", "12"}) plan(*source_, "20030506", n, "저녁", "1112 ");
    plan(*source_, "20030506", " 0", "영", "1112 ");
    plan(*source_, "20030513", " 2", "밥", "1111 ");
    plan(*source_, "20030513", " 2", "죽", "1111 ");  // the later of one position stays
    launcher::LauncherContext plain;
    plain.id2 = "1111 ";
    launcher::LauncherContext combined;
    combined.id2 = "111 @";
    combined.tabs[0].code = "111 @";
    combined.tabs[1].code = "1111 ";
    combined.tabs[1].colour = 0x00FFCC;
    combined.tabs[2].code = "1112 ";
    combined.tabs[2].colour = 0xCCFF00;
    struct Step {
        const launcher::LauncherContext* ctx;
        int days;  // the week stepped by before the fill
        // When false, fill_from gets no source table and the reference is only blanked and grown.
        // The steps add up: the weeks begin on 4, 4, 11, 4, 18, 4, 4, 11 and 4 May, and the one of
        // the 18th has no plans.
        bool source;
    } steps[] = {{&combined, 0, true}, {&plain, 0, true},     {&combined, 7, true},
                 {&combined, -7, true}, {&plain, 14, true},   {&plain, -14, false},
                 {&combined, 0, true}, {&combined, 7, false}, {&plain, -7, true}};
    WeekShown w = week_around(2003, 5, 7, 4);
    for (const Step& step : steps) {
        if (step.days != 0) {
            ASSERT_TRUE(launcher::step_week(w, step.days));
        }
        // The grid is deliberately not cleared between steps, so each fill has to cope with the
        // rows, colours and codes left by the one before.
        launcher::fill_from(*grid_, step.source ? source_.get() : nullptr, *step.ctx, w);
        EXPECT_EQ(grid_->recno(), 1u);
        launcher::blank_rows(*other);
        if (step.source && step.ctx->combined())
            launcher::fill_combined(*other, *source_, w, step.ctx->tabs);
        else if (step.source)
            launcher::fill_plain(*other, *source_, w);
        launcher::grow_to(*other, launcher::min_grid_rows);
        // A fatal check, because the loop below goes to the same record number in both tables.
        ASSERT_EQ(grid_->record_count(), other->record_count()) << w.key(1);
        for (std::uint32_t r = 1; r <= grid_->record_count(); ++r) {
            grid_->go(r);
            other->go(r);
            for (const auto& f : grid_->fields())
                EXPECT_EQ(grid_->str(f.name), other->str(f.name)) << w.key(1) << " row " << r
                                                                  << " " << f.name;
        }
    }
}

// --- the whole fill with its source tables

class WeekGridFillTest : public WeekGridTest {
protected:
    // All three folders start out the same, so a test that changes one shows which tables are
    // looked for there.
    launcher::LauncherContext plain_path() {
        launcher::LauncherContext ctx;
        ctx.id2 = "1111 ";
        ctx.workdata = "work\\";
        ctx.comndata = "work\\";
        ctx.orderdata = "work\\";
        return ctx;
    }
    launcher::FillResult fill(const launcher::LauncherContext& ctx) {
        return launcher::fill_week_grid(*grid_, ctx, week_around(2003, 5, 7, 4), K("식단짜기"),
                                        reported_);
    }
    // Carries what was already reported from one fill to the next, so a repeated fill stays quiet.
    // Clearing it makes the message come again.
    std::string reported_;
};

TEST_F(WeekGridFillTest, PlainPathReadsItsWorkFolderAndLeavesItsTablesOpen) {
    testsupport::DialogScript script;
    plan(*source_, "20030507", " 1", "밥");
    // The exclusive handle must go before the fill opens the same file under its alias.
    source_.reset();
    make(root() / "work", datastore::Folder::work, "ctdfood").reset();
    const auto r = fill(plain_path());
    EXPECT_EQ(r.outcome, launcher::FillOutcome::filled);
    EXPECT_TRUE(r.set_command1 && r.command1_visible);
    EXPECT_EQ(cell(1, 4), "밥");
    EXPECT_EQ(grid_->record_count(), 10u);
    auto& areas = xbase::WorkAreas::global();
    ASSERT_TRUE(areas.used("sfdbf1") && areas.used("ctdfood"));
    EXPECT_EQ(areas.get("sfdbf1").order(), "sfdbf1");
    EXPECT_EQ(areas.get("ctdfood").order(), "ctdf");
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(WeekGridFillTest, PlainPathWithoutDayPlansSendsTheUserBackToTheLogin) {
    testsupport::DialogScript script;
    script->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
    auto ctx = plain_path();
    // Only the work folder changes. The common folder still names the one with day plans, so this
    // shows that a plain path does not fall back on it.
    ctx.workdata = "elsewhere\\";
    const auto r = fill(ctx);
    EXPECT_EQ(r.outcome, launcher::FillOutcome::relogin);
    EXPECT_EQ(core::text_of(core::g().tdata(5)), "login");
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, "morva95");
}

TEST_F(WeekGridFillTest, CombinedPathWithoutCommonTablesShowsAnEmptyGridAndSaysSoOnce) {
    testsupport::DialogScript script;
    plan(*source_, "20030507", " 1", "남의밥");
    source_.reset();
    // Another path's day plans left open under the alias.
    xbase::WorkAreas::global().use(root() / "work", "sfdbf1", "sfdbf1", xbase::OpenMode::shared,
                                   "sfdbf1");
    fs::create_directories(root() / "comn");
    make(root() / "comn", datastore::Folder::work, "ctdfood").reset();
    auto ctx = plain_path();
    ctx.id2 = "111 @";
    ctx.comndata = "comn\\";
    script->answer(platform::Answer::ok);
    auto r = fill(ctx);
    EXPECT_EQ(r.outcome, launcher::FillOutcome::empty);
    // The order folder is still "work\\", which has no ctdfood here, yet only the day plans are
    // listed: this context does not ask for the orders.
    ASSERT_EQ(r.missing.size(), 1u);
    EXPECT_EQ(r.missing[0].folder, "comn\\");
    EXPECT_EQ(r.missing[0].tables, "sfdbf1.dbf");
    EXPECT_TRUE(r.set_command1 && !r.command1_visible);  // no plan button on a combined path
    // The alias left open must be closed, or the other path's dish would appear in this grid.
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfdbf1"));
    EXPECT_EQ(grid_->record_count(), 10u);
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(cell(1, d), "") << d;
    ASSERT_EQ(script->message_texts().size(), 1u);
    EXPECT_NE(script->message_texts()[0].find("sfdbf1.dbf"), std::string::npos);

    // Refilled again (the focus came back): nothing more is asked.
    r = fill(ctx);
    EXPECT_EQ(r.outcome, launcher::FillOutcome::empty);
    EXPECT_EQ(script->asked().size(), 1u);
}

TEST_F(WeekGridFillTest, RefusedFolderNamesOpenNothing) {
    testsupport::DialogScript script;
    auto ctx = plain_path();
    // Refused folders differ from missing tables: the user is neither asked nor sent to the login,
    // and the grid still gets its ten blank rows.
    ctx.folders_ok = false;
    ctx.workdata.clear();
    ctx.comndata.clear();
    const auto r = fill(ctx);
    EXPECT_EQ(r.outcome, launcher::FillOutcome::empty);
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfdbf1"));
    EXPECT_TRUE(script->asked().empty());
    EXPECT_EQ(grid_->record_count(), 10u);
}

// The orders lie in the order folder, apart from the day-report folder the
// plans of a combined path come from; only a screen that reads them says
// when they are missing, once, in the running language.
TEST_F(WeekGridFillTest, TheOrdersComeFromTheOrderFolderAndOnlyTheirReadersMissThem) {
    source_.reset();
    fs::create_directories(root() / "dayrep");
    fs::create_directories(root() / "orders");
    make(root() / "orders", datastore::Folder::work, "ctdfood").reset();
    auto ctx = plain_path();
    ctx.comndata = "dayrep\\";
    ctx.orderdata = "orders\\";
    {
        testsupport::DialogScript script;
        fill(ctx);
        auto& areas = xbase::WorkAreas::global();
        ASSERT_TRUE(areas.used("ctdfood"));
        EXPECT_EQ(areas.get("ctdfood").path().parent_path(), root() / "orders");
        EXPECT_TRUE(script->asked().empty());
    }
    fs::remove(root() / "orders" / "ctdfood.dbf");
    fs::remove(root() / "orders" / "ctdfood.cdx");
    struct Case {
        bool reads_orders;
        const char* language;
        const char* said;  // "" for nothing
    } cases[] = {
        {false, "local", ""},
        {true, "local", "공통경로에 다음 파일이 없습니다.\norders\\ : ctdfood.dbf"},
        {true, "english", "These files are missing in the common folder.\norders\\ : ctdfood.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        testsupport::DialogScript script;
        // An answer is scripted only where a message is expected.
        if (*c.said) script->answer(platform::Answer::ok);
        core::g().clanguage = c.language;
        ctx.reads_orders = c.reads_orders;
        // Forgets the previous case's report. Otherwise the English case would stay silent, since
        // the same table was already reported in the local language.
        reported_.clear();
        const auto r = fill(ctx);
        // Missing orders do not change the outcome, because the day plans in the work folder are
        // still found.
        EXPECT_EQ(r.outcome, launcher::FillOutcome::filled);
        EXPECT_FALSE(xbase::WorkAreas::global().used("ctdfood"));
        fill(ctx);  // the focus came back: said once
        const auto said = script->message_texts();
        if (*c.said)
            EXPECT_EQ(said, std::vector<std::string>{c.said});
        else
            EXPECT_TRUE(said.empty());
    }
}

}  // namespace
