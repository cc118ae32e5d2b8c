// The meal-plan maker: a day put together from the dish list and stored and
// published at closing, the searches by name, by words and by keyword
// groups, the plan commands, the head count, the closings and the views,
// through its logic and through its form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "basedata/headcount.h"
#include "basedata/ui/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "day_fixture.h"
#include "planning/planmaker.h"
#include "planning/register.h"
#include "planning/ui/menu11.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using dayfixture::cp;
using xbase::K;
using xbase::Table;

// A stored plan row: position, dish (UTF-8, trimmed), servings, id2.
using Row = std::tuple<std::string, std::string, int, std::string>;

// Trimming comes before the conversion, so field padding never reaches a comparison and the
// expected values can be plain UTF-8 literals.
std::string u(std::string_view cp949) { return xbase::from_cp949(xbase::trim(cp949)); }

// Fixture for the plan maker's logic: the tables it needs in temporary folders, the globals of one
// day and path, and a recorder in place of the head-count screen and the cost sheet. A test fills
// dishes and counts, calls open(), and then drives the maker directly or through the helpers here.
class PlanMakerTest : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        // The base goes first: root(), tempx() and work() used below are its folders.
        DayFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), name, datastore::table_def(Folder::program, name));
        make(tempx(), "mmen0000", datastore::table_def(Folder::tempx, "mmen0000"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        // The files have to exist before this, and both stay open under their aliases: common()
        // and lconfig_model() reach lconfig through the work areas instead of opening it again.
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        auto& g = core::g();
        g.clanguage = "local";
        // These values are not only input: the tests compare them with the globals recorded when
        // the head-count screen or the cost sheet is opened.
        g.tymd(1) = std::string(dayfixture::day);
        g.tymd(8) = std::string("14");
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        // Only these two screens are recorded by default. The form tests that need lbase11 and
        // lbase21 add them themselves, and without them the register buttons stay disabled.
        recorder_.add(core::screen::lbase51);
        recorder_.add(core::screen::menu12);
    }
    void TearDown() override {
        // The maker goes while the work areas and folders it works on are still there; the base
        // takes those down next.
        maker_.reset();
        DayFolder::TearDown();
    }

    // The day's meal counts, persons fed `fed` (group 9, "1 학년").
    void counts(double fed, const fs::path& folder = {}) {
        // An empty path stands for the day's own work folder, since a default argument cannot call
        // the member work().
        meal_counts(*Table::open((folder.empty() ? work() : folder) / "sfdbf4a.dbf"), fed);
    }
    // A common folder under workdata with a plan and meal-count table, and
    // its record for every path.
    fs::path common(const char* kind, const char* name) {
        const fs::path p = work() / name;
        fs::create_directories(p);
        make(p, "sfdbf1", datastore::table_def(datastore::Folder::work, "sfdbf1"));
        make(p, "sfdbf4a", datastore::table_def(datastore::Folder::work, "sfdbf4a"));
        Table& lc = areas().get("lconfig");
        // replace() writes to the current record, so the blank one has to be appended first or
        // another configuration record would be overwritten.
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", K(kind));
        // modelid gets the bare folder name, the same one that was created under workdata above; a
        // different name here would send the published rows elsewhere.
        lc.replace("modelid", name);
        return p;
    }
    // Reads the stored plan through a table handle of its own, so it sees what was written to the
    // file and not what the maker holds. A day without rows gives an empty vector.
    static std::vector<Row> rows(const fs::path& folder) {
        auto t = Table::open(folder / "sfdbf1.dbf");
        t->set_order("sfdbf1");
        std::vector<Row> out;
        // The seek lands on the day's first record and the loop stops at the first other date.
        // That is only right in index order, which is also what sorts the rows by position
        // whatever order they were appended in.
        if (t->seek(dayfixture::day))
            for (; !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == dayfixture::day;
                 t->skip())
                out.emplace_back(t->str("n"), u(t->str("menu")), int(t->num("man")), t->str("id2"));
        return out;
    }

    // Opens a fresh maker in place of any earlier one. expect_count is the result wanted from its
    // open(): true when nobody is counted as fed that day, either because there is no record or
    // because it says 0.
    planning::PlanMaker& open(bool expect_count = false) {
        maker_ = std::make_unique<planning::PlanMaker>();
        EXPECT_EQ(maker_->open(caption(), "menu1100"), expect_count);
        return *maker_;
    }
    // The part before "--" names the screen. The maker swaps it when it opens another one, so the
    // tests expect the same tail after "경비계산" and "급식인원".
    static std::string caption() { return K("식단짜기--학교.식당.1라인.중식.   05 / 07 (수)"); }
    // The plan lines' dishes (UTF-8), empty lines included.
    std::vector<std::string> dishes_of_lines() const {
        std::vector<std::string> out;
        for (const auto& l : maker_->lines()) out.push_back(u(l.menu));
        return out;
    }
    // Keeps the order of the list on screen, which lets pick() use a position found here as the
    // index of the current dish.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const auto& d : maker_->dishes()) out.push_back(u(d.name));
        return out;
    }
    // The plan lines, written straight into the scratch table.
    void set_lines(const std::vector<std::pair<const char*, int>>& lines) {
        // The scratch table is found by the alias the maker gave it. Zapping also drops the blank
        // lines made at opening, so a test can set up a plan with no empty line at all. The
        // current line is not reset; tests set it afterwards where it matters.
        Table& s = areas().get(maker_->plan().fname);
        s.zap();
        for (const auto& [menu, man] : lines) {
            s.append_blank();
            s.replace("menu", cp(menu));
            s.replace("man", double(man));
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // with the old current dish.
    void pick(const char* dish) {
        const auto all = listed();
        const auto it = std::find(all.begin(), all.end(), dish);
        ASSERT_NE(it, all.end()) << dish;
        maker_->set_current_dish(static_cast<int>(it - all.begin()));
    }
    static std::string lconfig_model(const char* id1, const char* device) {
        Table& lc = areas().get("lconfig");
        lc.set_order("lc");
        return lc.seek(core::lconfig_key(id1, device)) ? std::string(xbase::trim(lc.str("model")))
                                                       : "<none>";
    }
    // A maker's slot number is held in olist in a row with fname "mmen" and the slot in ono; after
    // the closing no such row may be left.
    static bool mmen_row_live(int slot) {
        bool live = false;
        core::olist_table().scan([&](Table& t) {
            if (xbase::trim(t.str("fname")) == "mmen" && t.num("ono") == slot) live = true;
            return true;
        });
        return live;
    }

    testsupport::RecordingScreens recorder_;
    testsupport::DialogScript script_;
    // Empty until open() has run; dishes_of_lines(), listed(), set_lines() and pick() dereference
    // it unchecked.
    std::unique_ptr<planning::PlanMaker> maker_;
};

// ---------------------------------------------------------------- the road of a day

TEST_F(PlanMakerTest, DayIsPutTogetherStoredPublishedAndHandedToTheCostSheet) {
    // The dishes are taken in another order than they are listed, which shows that the plan keeps
    // the order of taking.
    dishes({"두부국", "볶음밥", "김치"});
    counts(250);
    const fs::path common1 = common("공통경로일지", "common1");
    const fs::path order1 = common("공통경로발주", "order1");
    planning::PlanMaker& m = open();
    EXPECT_EQ(m.plan().man, 250);
    EXPECT_TRUE(recorder_.openings().empty());  // the day has counts: no head-count screen
    EXPECT_EQ(core::g().menue, "");

    pick("볶음밥");
    m.take();
    EXPECT_EQ(m.current_line(), 1);
    pick("두부국");
    m.take();
    ASSERT_GE(m.lines().size(), 9u);
    EXPECT_EQ(u(m.lines()[0].menu), "볶음밥");
    EXPECT_EQ(m.lines()[0].man, 250);
    EXPECT_EQ(u(m.lines()[1].menu), "두부국");
    EXPECT_EQ(m.lines()[1].man, 250);
    // Nothing reaches the plan table before the closing.
    EXPECT_TRUE(rows(work()).empty());

    // Read while the maker still holds its slot, because the closing gives it up.
    const int slot = m.plan().slot;
    const planning::CloseReport r = m.close_button();
    EXPECT_EQ(rows(work()),
              (std::vector<Row>{{" 1", "볶음밥", 250, "     "}, {" 2", "두부국", 250, "     "}}));
    // In the common folders the rows carry the path code in id2, padded to five characters, while
    // the day's own table leaves id2 blank.
    const std::vector<Row> published = {{" 1", "볶음밥", 250, "1111 "},
                                        {" 2", "두부국", 250, "1111 "}};
    EXPECT_EQ(rows(common1), published);
    EXPECT_EQ(rows(order1), published);
    EXPECT_EQ(r.saved.written.size(), 2u);
    EXPECT_FALSE(mmen_row_live(slot));
    EXPECT_EQ(core::olist_state("me11"), 0);

    ASSERT_EQ(recorder_.codes(), std::vector<std::string>{"menu12"});
    // The recorder keeps the globals as they stood at the moment of opening, so they can be
    // checked even though the maker has closed since.
    const auto& o = recorder_.openings()[0];
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "경비계산--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_arg(o.with, 1), "menu1100");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(core::text_of(o.state.tymd(8)), "14");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), "workdata\\");
    EXPECT_EQ(o.state.tdir(3), "sfdbf");
    EXPECT_EQ(core::olist_state("me12"), 1);
    // "save1" in menue marks the plan as already stored. It has to survive until the window's own
    // closing, which looks for it and then clears it.
    EXPECT_EQ(o.state.menue, "save1");

    // The window's closing after it finds the mark and saves nothing again.
    Table& plan = areas().get("sfdbf1");
    // The number of records is compared, not the day's rows: a second save that replaced the rows
    // with new ones could leave rows() looking the same.
    const auto count = plan.record_count();
    m.close_other();
    EXPECT_EQ(core::g().menue, "");
    EXPECT_EQ(plan.record_count(), count);
}

TEST_F(PlanMakerTest, DayWithCostRowsOpensNoCostSheet) {
    dishes({"김치"});
    counts(100);
    {
        // One record with the day's date is enough to count as existing costs; its other fields
        // stay blank. The block closes the table before the maker opens.
        auto costs = Table::open(work() / "sfdbf22.dbf");
        costs->append_blank();
        put_date(*costs, dayfixture::day);
    }
    planning::PlanMaker& m = open();
    // No pick is needed: the list has one dish and it is already the current one.
    m.take();
    const auto r = m.close_button();
    EXPECT_FALSE(r.cost_sheet);
    EXPECT_TRUE(recorder_.openings().empty());
    EXPECT_EQ(rows(work()), (std::vector<Row>{{" 1", "김치", 100, "     "}}));
    EXPECT_EQ(core::olist_state("me11"), 0);
}

TEST_F(PlanMakerTest, OtherClosingSavesOnceAndOpensNothing) {
    dishes({"김치"});
    counts(100);
    // Set by hand because there is no form here to register the screen. The mark still being 1 at
    // the end shows that this closing leaves it alone, unlike close_button(), which brings it to
    // 0.
    core::olist_mark("me11", 1);
    planning::PlanMaker& m = open();
    m.take();
    m.close_other();
    EXPECT_EQ(rows(work()), (std::vector<Row>{{" 1", "김치", 100, "     "}}));
    EXPECT_TRUE(recorder_.openings().empty());
    EXPECT_EQ(core::olist_state("me11"), 1);
    EXPECT_FALSE(datastore::window_position("menu11"));
    const auto count = areas().get("sfdbf1").record_count();
    // Closing again must not write: the plan was stored by the first call.
    m.close_other();
    EXPECT_EQ(areas().get("sfdbf1").record_count(), count);
}

// ---------------------------------------------------------------- opening

TEST_F(PlanMakerTest, OpeningLoadsTheDayServesThePersonsFedAndFindsTheFirstDish) {
    dishes({"쌀밥", "국밥", "김치국"});
    counts(300);
    {
        auto t = Table::open(work() / "sfdbf1.dbf");
        // Position 2 is appended before position 1, so the expected order can only come from the
        // field n and not from the order of the records.
        for (const auto& [n, dish] : {std::pair{" 2", "쌀밥"}, std::pair{" 1", "국밥"}}) {
            t->append_blank();
            put_date(*t, dayfixture::day);
            t->replace("n", n);
            t->replace("menu", cp(dish));
            t->replace("man", 250.0);
        }
    }
    // menue carries the save mark and the search words between calls. A value left by an earlier
    // screen must not be taken for either, so opening clears it.
    core::g().menue = "left over";
    planning::PlanMaker& m = open();
    EXPECT_EQ(core::g().menue, "");
    EXPECT_EQ(dishes_of_lines(),
              (std::vector<std::string>{"국밥", "쌀밥", "", "", "", "", "", "", ""}));
    // The row was stored with 250 servings, but the day now counts 300 persons and opening takes
    // the newer number.
    EXPECT_EQ(m.lines()[0].man, 300);
    EXPECT_EQ(u(m.current_dish_name()), "국밥");
    // Finding the first line's dish only moves the cursor in the list; all three dishes remain
    // listed.
    EXPECT_EQ(listed().size(), 3u);
    // The view-mode record is appended with the reduced view.
    EXPECT_EQ(lconfig_model("z", "menu11"), K("축소"));
    EXPECT_EQ(m.view(), planning::PlanView::reduced);
}

// ---------------------------------------------------------------- searches

TEST_F(PlanMakerTest, ContainsWordsNarrowAndKeywordGroupsReplaceThemUntilTheNextWord) {
    dishes({"쌀밥", "국밥", "김치국", "김치볶음밥", "미역국", "떡볶이"});
    counts(100);
    planning::PlanMaker& m = open();

    // "@국" typed into line 1: the cell keeps 국 and the list its dishes.
    m.leave_dish_cell(0, "  @" + K("국"));
    EXPECT_EQ(dishes_of_lines()[0], "국");
    EXPECT_EQ(m.lines()[0].man, 100);
    EXPECT_EQ(listed(), (std::vector<std::string>{"국밥", "김치국", "미역국"}));
    // Words add up: 국 left 국밥, 김치국 and 미역국, and of these only 국밥 also holds 밥. 김치볶음밥 has 밥 but was
    // already out.
    m.leave_dish_cell(1, "@" + K("밥"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"국밥"}));
    EXPECT_EQ(m.words(), (std::vector<std::string>{K("국"), K("밥")}));

    // A keyword group shows its dishes; the words stay for the next "@".
    m.keyword(3);  // 볶음, 조림
    // The group searches the whole dish list and not the narrowed one, since 김치볶음밥 does not hold
    // 국. 떡볶이 stays out because it has 볶이, not 볶음.
    EXPECT_EQ(listed(), (std::vector<std::string>{"김치볶음밥"}));
    EXPECT_EQ(m.words().size(), 2u);
    m.leave_dish_cell(2, "@" + K("김치"));
    // -1 means that no keyword group is active; the new word switched back to the word search with
    // all three words.
    EXPECT_EQ(m.group(), -1);
    EXPECT_EQ(listed(), (std::vector<std::string>{}));  // 국, 밥 and 김치 together: none
    EXPECT_EQ(u(m.current_dish_name()), "");            // "<<" would write an empty name

    // "..." clears everything and finds by name.
    m.set_current_line(0);
    m.search_alpha();
    EXPECT_EQ(listed().size(), 6u);
    EXPECT_TRUE(m.words().empty());
    EXPECT_EQ(u(m.current_dish_name()), "국밥");  // the first at or after "국"

    // The dish editor empties menue, and with it the words.
    m.leave_dish_cell(0, "@" + K("김치"));
    // Both 김치국 and 김치볶음밥 are found, which shows that 국 and 밥 from before the clearing no longer
    // count.
    EXPECT_EQ(listed().size(), 2u);
    // The words live in the global menue and not in the maker, so whoever empties it ends the word
    // search too.
    core::g().menue.clear();
    EXPECT_TRUE(m.words().empty());

    // An empty text: "@" does nothing.
    m.set_current_line(5);
    EXPECT_FALSE(m.search_contains());
}

TEST_F(PlanMakerTest, KeywordGroupsMatchAnyOfTheirWordsAsPlainBytes) {
    // 배추김치 is expected in none of the cases, so a group that let everything through would fail.
    // 소스볶음 also holds 볶음, but under group 6 it is found by 소스.
    dishes({"강정", "호박전", "콩나물국", "된장찌개", "배추김치", "소스볶음"});
    counts(100);
    planning::PlanMaker& m = open();
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {7, {"강정"}},                  // 과: the fourth word beyond its tooltip
        {4, {"호박전"}},                // 튀김, 전, 부침
        {1, {"콩나물국"}},              // 국, 탕, 스프
        {6, {"된장찌개", "소스볶음"}},  // 장, 소스, 드레싱
    };
    for (const auto& [group, want] : cases) {
        // Each group replaces the one before, so the cases need no reset between them and their
        // order does not matter.
        m.keyword(group);
        auto got = listed();
        // Only which dishes are found matters here, so both sides are sorted before comparing.
        std::sort(got.begin(), got.end());
        auto sorted = want;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(got, sorted) << planning::keyword_groups()[group].caption;
    }
}

// ---------------------------------------------------------------- plan commands

TEST_F(PlanMakerTest, RemoveRestoreInsertAndAddMoveWholeLines) {
    dishes({"김치"});
    counts(100);
    planning::PlanMaker& m = open();
    // The servings 1, 2 and 3 differ so that each line can be told apart: a command that moved the
    // dish without its servings would show.
    set_lines({{"밥", 1}, {"국", 2}, {"김치", 3}, {"", 0}});

    m.set_current_line(1);
    m.remove_line();
    // The lines below close up and a blank one fills the end, so the plan keeps its four lines.
    EXPECT_EQ(dishes_of_lines(), (std::vector<std::string>{"밥", "김치", "", ""}));
    ASSERT_TRUE(m.removed());
    EXPECT_EQ(m.removed()->man, 2);
    m.set_current_line(0);
    // The removed line goes in at the current line, 0, and not where it came from. The others
    // shift down, and the blank line at the end takes up the shift, so there are still four.
    EXPECT_TRUE(m.restore_line());
    EXPECT_EQ(dishes_of_lines(), (std::vector<std::string>{"국", "밥", "김치", ""}));
    EXPECT_EQ(m.lines()[0].man, 2);  // the dish keeps its servings
    EXPECT_EQ(m.current_line(), 0);
    EXPECT_FALSE(m.restore_line());  // the slot is empty again

    // "삽입" after "삭제" empties the slot.
    m.remove_line();
    // Removing 국 left 밥, 김치 and two blanks; inserting puts a blank in front and uses up one at the
    // end. The removed line is dropped with it, so the restore below finds nothing.
    m.insert_line();
    EXPECT_EQ(dishes_of_lines(), (std::vector<std::string>{"", "밥", "김치", ""}));
    EXPECT_FALSE(m.restore_line());

    // Lines without an empty one: the shift appends one.
    set_lines({{"밥", 1}, {"국", 2}});
    m.set_current_line(0);
    // There is no blank line to take up the shift, and without a new line 국 would fall off the
    // end: two lines become three.
    m.insert_line();
    EXPECT_EQ(dishes_of_lines(), (std::vector<std::string>{"", "밥", "국"}));

    // "추가" and "<<" on a last line without empty lines append one and move to it.
    set_lines({{"밥", 1}, {"국", 2}});
    m.set_current_line(0);
    m.add_line();
    EXPECT_EQ(m.current_line(), 2);
    EXPECT_EQ(m.lines().size(), 3u);
    set_lines({{"밥", 1}, {"국", 2}});
    m.set_current_line(1);
    m.take();
    EXPECT_EQ(dishes_of_lines(), (std::vector<std::string>{"밥", "김치", ""}));
    EXPECT_EQ(m.lines()[1].man, 2);  // a line with servings keeps them
    EXPECT_EQ(m.current_line(), 2);
}

TEST_F(PlanMakerTest, TooltipsNameTheCurrentLinesDish) {
    counts(100);
    planning::PlanMaker& m = open();
    // The plan is blank after opening, so there is no dish to name and the general text is shown.
    EXPECT_EQ(u(m.tooltips().dots), "가나다 순으로 찾습니다.");
    // The blanks around the name are there on purpose: the tooltips below show it trimmed, inside
    // brackets.
    set_lines({{" 밥 ", 1}});
    m.set_current_line(0);
    EXPECT_EQ(u(m.tooltips().dots), "기초자료에서 [밥]를 가나다순으로 찾습니다.");
    EXPECT_EQ(u(m.tooltips().contains), "레시피 이름에 [밥]가 포함된 식단만 검색합니다.");
    EXPECT_EQ(u(m.tooltips().remove), "작성된 식단 [밥]를 삭제합니다.");
}

// ---------------------------------------------------------------- head count

TEST_F(PlanMakerTest, DayWithoutCountsOpensTheHeadCountAndRecountsOnReturn) {
    dishes({"김치"});
    planning::PlanMaker& m = open(true);
    // id3 tells where the head count stands. Here it goes from 1 at opening to 4 at the first
    // arrival of the focus, and to 0 at the second, which recounts.
    EXPECT_EQ(m.id3, 1);
    m.headcount();  // run by the form once it shows
    ASSERT_EQ(recorder_.codes(), std::vector<std::string>{"lbase51"});
    const auto& o = recorder_.openings()[0];
    EXPECT_EQ(core::number_arg(o.with, 0), 1);
    EXPECT_EQ(u(core::text_arg(o.with, 1)), "급식인원--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), dayfixture::day);
    EXPECT_EQ(o.state.tdir(2), "workdata\\");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(core::olist_state("lb51"), 1);
    EXPECT_EQ(m.id3, 1);

    // Three cases for the recount: a dish without servings, a blank line, and a dish with servings
    // of its own. Both dishes get 300, overwriting the 7, and the blank line stays at 0.
    set_lines({{"밥", 0}, {"", 0}, {"국", 7}});
    // The window's own first arrival must not count as the return from the head-count screen, or
    // the persons would be recounted before anyone could enter them.
    EXPECT_EQ(m.focus_arrived(), planning::FocusAction::none);  // its own first arrival
    EXPECT_EQ(m.id3, 4);
    counts(300);  // entered in the head-count screen
    EXPECT_EQ(m.focus_arrived(), planning::FocusAction::recounted);
    EXPECT_EQ(m.id3, 0);
    EXPECT_EQ(m.lines()[0].man, 300);
    EXPECT_EQ(m.lines()[1].man, 0);
    EXPECT_EQ(m.lines()[2].man, 300);
    // With id3 back at 0 an ordinary return of the focus changes nothing, so servings edited later
    // are not overwritten.
    EXPECT_EQ(m.focus_arrived(), planning::FocusAction::none);

    // "인원" from the grid: the count is 0 until the return.
    m.headcount();
    // Asked for from the grid, the wait starts at 4 at once: the window has long had its first
    // arrival, so the next one is already the return.
    EXPECT_EQ(m.id3, 4);
    EXPECT_EQ(m.plan().man, 0);
    EXPECT_EQ(m.focus_arrived(), planning::FocusAction::recounted);
    EXPECT_EQ(m.plan().man, 300);
}

TEST_F(PlanMakerTest, NoPersonsFedAfterTheHeadCountAsksAndClosesSavingZero) {
    // A count record exists but says 0 persons, which opening treats like a day without counts.
    counts(0);
    planning::PlanMaker& m = open(true);
    set_lines({{"밥", 50}});
    m.headcount();
    // This arrival only brings id3 from 1 to 4; the next one is taken as the return.
    m.focus_arrived();
    EXPECT_EQ(m.focus_arrived(), planning::FocusAction::close_with_message);
    EXPECT_EQ(u(planning::PlanMaker::no_persons_message()), "[급식] 항목에 인원을 입력하십시오.");
    m.close_other();
    // The plan is still stored although nobody is fed, with the 50 servings gone down to the count
    // of 0.
    EXPECT_EQ(rows(work()), (std::vector<Row>{{" 1", "밥", 0, "     "}}));
}

// One text for one keyword: whichever screen asks first, the head-count
// screen, the plan maker and the cost sheet say the same.
TEST_F(PlanMakerTest, TheHeadCountScreenAndThePlanMakerAskForOneText) {
    const std::string first = basedata::persons_fed_message();
    EXPECT_EQ(u(first), "[급식] 항목에 인원을 입력하십시오.");
    // Compared as the CP949 bytes themselves, without conversion or trimming.
    EXPECT_EQ(planning::PlanMaker::no_persons_message(), first);
}

// ---------------------------------------------------------------- the form

class Menu11Form : public PlanMakerTest {
protected:
    // Opens a form the way the program does and remembers it for TearDown; the pointer returned
    // stays owned by the form itself or by TearDown.
    planning::ui::menu11* show_form() {
        auto* f = planning::ui::open_menu11(caption(), "menu1100");
        forms_.emplace_back(f);
        return f;
    }
    // QPointer turns null when its form is deleted, so TearDown can tell forms that are already
    // gone from those still to be deleted.
    std::vector<QPointer<planning::ui::menu11>> forms_;
    void TearDown() override {
        for (auto& f : forms_)
            if (f) delete f.data();
        // Forms that asked for deleteLater() are only destroyed when this event is delivered. It
        // has to happen before the base removes the tables they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlanMakerTest::TearDown();
    }
};

TEST_F(Menu11Form, ViewsKeepTheirSizesAndTheLastViewOpensNext) {
    dishes({"김치", "국밥"});
    counts(120);
    auto* f = show_form();
    EXPECT_EQ(f->windowTitle().toStdString(), "식단짜기--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(f->size(), QSize(469, 181));
    // The button names the view it leads to and not the one shown, so the reduced view offers
    // "확장".
    EXPECT_EQ(f->view_button()->text().toStdString(), "확장");
    EXPECT_FALSE(f->blink_timer()->isActive());
    // Without the dish and foodstuff screens their register buttons open nothing.
    EXPECT_FALSE(f->dish_register()->isEnabled());
    EXPECT_FALSE(f->food_register()->isEnabled());
    EXPECT_EQ(f->line_grid()->rowCount(), 0);  // the reduced view shows no line
    f->press_toggle();
    EXPECT_EQ(f->size(), QSize(766, 361));
    EXPECT_EQ(f->view_button()->text().toStdString(), "축소");
    // The view is stored as soon as it is switched, while the form is still open; the second form
    // below reads it from there.
    EXPECT_EQ(lconfig_model("z", "menu11"), K("확장"));
    f->close();
    QCoreApplication::processEvents();

    auto* g = show_form();
    EXPECT_EQ(g->size(), QSize(766, 361));
    EXPECT_TRUE(g->blink_timer()->isActive());  // started when opening expanded
    EXPECT_EQ(g->blink_timer()->interval(), 200);
    // Each tick swaps blue and yellow between the two marks.
    auto next_tick = [&](const QString& from) {
        // Waits up to 100 times 20 ms, two seconds, for a tick due every 200 ms. Running out of
        // time does not fail here but in the expectations after the call.
        for (int i = 0; i < 100 && g->new_mark()->styleSheet() == from; ++i) QTest::qWait(20);
    };
    // The mark has no style sheet before its first tick, so starting from an empty string waits
    // for the first colour.
    next_tick({});
    const QString first = g->new_mark()->styleSheet();
    EXPECT_NE(g->hand_mark()->styleSheet(), first);
    next_tick(first);
    EXPECT_EQ(g->hand_mark()->styleSheet(), first);
    EXPECT_TRUE(first.contains("0, 0, 255") || first.contains("255, 255, 0"));
    g->press_toggle();
    EXPECT_FALSE(g->blink_timer()->isActive());
    EXPECT_FALSE(g->new_mark()->isVisible());
    g->close();
}

TEST_F(Menu11Form, ExpandedViewEditsTheDishUnderTheCursorBesideTheFoodstuffList) {
    datastore::SetupContext setup;
    datastore::sfdo52(setup);
    datastore::make_catalogue_template(tempx(), "sfdbf31");
    {
        // The block ends before the form is opened, so these handles are closed by the time the
        // form needs the tables.
        auto f5 = Table::open(base() / "sfdbf5.dbf");
        for (auto [name, calorie] : {std::pair{"두부", 80.0}, {"순두부", 50.0}, {"쌀", 350.0}}) {
            f5->append_blank();
            put_key(*f5, dayfixture::key(name));
            f5->replace("calorie", calorie);
            f5->replace("loss", 20.0);
        }
        auto r3 = Table::open(base() / "sfdbf3.dbf");
        r3->append_blank();
        r3->replace("menu", cp("밥"));
        put_key(*r3, dayfixture::key("쌀"));
        // With this amount, 쌀 at 350 kcal and a loss of 20 gives 350 x 0.8 = 280, the value
        // expected in the panel further down.
        r3->replace("umass", 100.0);
        r3->replace("ssort", "1");
    }
    dishes({"밥", "두부국"});
    counts(100);
    recorder_.add(core::screen::lbase11);
    recorder_.add(core::screen::lbase21);
    // Stored before the form is made, because the view is read at opening.
    planning::store_view(planning::PlanView::expanded);
    auto* f = show_form();
    EXPECT_TRUE(f->dish_register()->isEnabled());
    EXPECT_TRUE(f->food_register()->isEnabled());
    // 두부국 sorts first and is shown first: its blank line is made.
    ASSERT_EQ(f->line_grid()->rowCount(), 1);
    EXPECT_EQ(f->line_grid()->item(0, 0)->text().toStdString(), "");
    // A blank line starts with sort 5; the line stored for 밥 further down shows its own sort, 1.
    EXPECT_EQ(f->line_grid()->item(0, 5)->text().toStdString(), "5");
    f->dish_list()->setCurrentCell(1, 0);
    QTableWidget* lines = f->line_grid();
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->item(0, 0)->text().toStdString(), "쌀");
    EXPECT_EQ(lines->item(0, 5)->text().toStdString(), "1");
    EXPECT_EQ(lines->toolTip().toStdString(), "[밥]의 재료내역(기초자료)을 보여줍니다");
    // The value is padded to nine characters with two decimals, so the leading blanks belong to
    // the comparison.
    EXPECT_EQ(f->panel_value(0)->text().toStdString(), "   280.00");
    EXPECT_EQ(f->food_box()->text().toStdString(), "쌀");
    const QAbstractItemModel* foods = f->food_grid()->model();
    EXPECT_EQ(foods->headerData(4, Qt::Horizontal).toString().toStdString(), "열량(Kcal)");

    // "@두부" and Enter: only keys holding 두부, the box following the cursor.
    f->food_box()->setText(QString::fromUtf8("@두부"));
    QTest::keyClick(f->food_box(), Qt::Key_Return);
    EXPECT_EQ(foods->rowCount(), 2);
    EXPECT_EQ(f->food_box()->text().toStdString(), "두부");
    f->food_grid()->setCurrentIndex(foods->index(1, 0));
    EXPECT_EQ(f->food_box()->text().toStdString(), "순두부");
    // Moving the cursor rewrites the box but must not search again: 순두부 in the box would otherwise
    // cut the list to one row.
    EXPECT_EQ(foods->rowCount(), 2);

    // Typing in the key cell opens the picker with the typed text.
    lines->setCurrentCell(0, 0);
    lines->item(0, 0)->setText(QString::fromUtf8("  두"));
    // Lets the work the edit may have queued run before the results are checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder_.codes(), std::vector<std::string>{"lbase21"});
    EXPECT_EQ(core::text_arg(recorder_.openings()[0].with, 0),
              K("재료선택--식품.--학교.식당.1라인.중식.   05 / 07 (수)"));
    // tdir(5) serves both ways: it takes the trimmed search text to the picker and brings the
    // picked key back.
    EXPECT_EQ(recorder_.openings()[0].state.tdir(5), cp("두"));
    EXPECT_EQ(lines->item(0, 0)->text().toStdString(), "쌀");  // the key stays until the pick
    // While the picker is open, tdir(5) still holds the search text.
    core::register_open_screen(basedata::lbase21_code, [] {});
    f->focus_arrived();
    EXPECT_EQ(lines->item(0, 0)->text().toStdString(), "쌀");
    core::forget_open_screen(basedata::lbase21_code);
    // The pick is put in place only after the picker is no longer registered as open; until then
    // the form leaves tdir(5) alone, as the check above shows.
    core::g().tdir(5) = dayfixture::key("두부");
    f->focus_arrived();
    EXPECT_EQ(lines->item(0, 0)->text().toStdString(), "두부");
    // Only the key changed, the amount and loss stayed: 두부 gives 80 x 0.8 = 64.
    EXPECT_EQ(f->panel_value(0)->text().toStdString(), "    64.00");

    // The line commands: "추가" one line more, "옮김" becomes "붙임" and back.
    f->press_line(3);
    EXPECT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->currentRow(), 1);
    f->press_line(2);
    EXPECT_EQ(f->line_button(2)->text().toStdString(), "붙임");
    lines->setCurrentCell(0, 0);
    // The blank line was marked on row 1 and is put down at row 0, so 두부 moves to row 1 and the
    // blank one becomes the line deleted next.
    f->press_line(2);
    EXPECT_EQ(f->line_button(2)->text().toStdString(), "옮김");
    EXPECT_EQ(lines->item(1, 0)->text().toStdString(), "두부");
    f->press_line(0);  // "삭제" of the blank line now first
    EXPECT_EQ(lines->rowCount(), 1);

    // A new dish: the blink runs while its name is blank; naming it stops it.
    f->press_recipe_register();
    EXPECT_EQ(f->dish_list()->item(0, 0)->text().toStdString(), "");
    EXPECT_TRUE(f->blink_timer()->isActive());
    // Like any dish without foodstuffs, the new one gets a single blank line to start with.
    EXPECT_EQ(lines->rowCount(), 1);
    f->dish_list()->item(0, 0)->setText(QString::fromUtf8("콩국"));
    QCoreApplication::processEvents();
    // Once it has a name the dish moves from the top to its place in order, after 두부국 and 밥, and
    // the cursor goes with it.
    EXPECT_EQ(f->dish_list()->item(2, 0)->text().toStdString(), "콩국");
    EXPECT_EQ(f->dish_list()->currentRow(), 2);
    EXPECT_FALSE(f->blink_timer()->isActive());

    f->press_food_register();
    // The first of the two openings is the picker opened by typing; this button adds the second.
    ASSERT_EQ(recorder_.codes().size(), 2u);
    EXPECT_EQ(recorder_.codes()[1], "lbase21");
    f->press_dish_register();
    EXPECT_EQ(recorder_.codes().back(), "lbase11");
    f->close();
}

TEST_F(Menu11Form, GridAndListDriveThePlanAndTheCloseButtonsHandOver) {
    dishes({"두부국", "볶음밥"});
    counts(250);
    auto* f = show_form();
    QTableWidget* list = f->dish_list();
    ASSERT_EQ(list->rowCount(), 2);
    list->setCurrentCell(1, 0);
    f->press_take();
    EXPECT_EQ(f->plan_grid()->item(0, 0)->text().toStdString(), "볶음밥");
    EXPECT_EQ(f->plan_grid()->item(0, 1)->text().toStdString(), "250");
    EXPECT_EQ(f->plan_grid()->currentRow(), 1);

    // Typing "@국" into the second line narrows the list.
    f->plan_grid()->item(1, 0)->setText(QString::fromUtf8("@국"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->plan_grid()->item(1, 0)->text().toStdString(), "국");
    EXPECT_EQ(list->rowCount(), 1);
    // The dish found replaces the typed 국, and taking it ends the search, so both dishes are
    // listed again.
    f->press_take();
    EXPECT_EQ(f->plan_grid()->item(1, 0)->text().toStdString(), "두부국");
    EXPECT_EQ(list->rowCount(), 2);
    // Servings edited in the grid, shown with separators.
    f->plan_grid()->item(1, 1)->setText("1,200");
    // The separator belongs to the display only: the plan row stored at the end holds the number
    // 1200.
    QCoreApplication::processEvents();
    EXPECT_EQ(f->plan_grid()->item(1, 1)->text().toStdString(), "1,200");

    // Puts the window at a known place so that the position stored by the close button can be
    // checked.
    f->move(40, 50);
    QPointer<planning::ui::menu11> guard(f);
    f->press_close();
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(work()),
              (std::vector<Row>{{" 1", "볶음밥", 250, "     "}, {" 2", "두부국", 1200, "     "}}));
    const auto pos = datastore::window_position("menu11");
    // Stops the test here if nothing was stored, since the next line dereferences the result.
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->left, 40);
    EXPECT_EQ(recorder_.codes(), std::vector<std::string>{"menu12"});
    EXPECT_FALSE(core::is_screen_open("me11"));
}

TEST_F(Menu11Form, CloseBoxSavesOnceAndRegistryClosesEveryOpenPlanMaker) {
    dishes({"김치"});
    counts(80);
    auto* a = show_form();
    auto* b = show_form();  // a second one beside it, with its own slot
    // Each form plans in a scratch table of its own slot, so dishes taken in one do not show up in
    // the other.
    EXPECT_NE(a->maker().plan().slot, b->maker().plan().slot);
    a->press_take();
    a->close();
    EXPECT_EQ(rows(work()), (std::vector<Row>{{" 1", "김치", 80, "     "}}));
    EXPECT_FALSE(datastore::window_position("menu11"));
    EXPECT_TRUE(recorder_.openings().empty());
    // The screen code stays registered as long as one of the forms is open; only closing through
    // the registry reaches the second.
    EXPECT_TRUE(core::is_screen_open("me11"));
    core::close_open_screen("me11");
    EXPECT_FALSE(core::is_screen_open("me11"));
    EXPECT_TRUE(b->closed());
}

TEST_F(Menu11Form, HeadCountOpensAfterTheWindowAndNoCountClosesWithTheMessage) {
    // The answer has to be waiting before the message comes up, which happens inside
    // focus_arrived().
    script_->answer(platform::Answer::ok);
    auto* f = show_form();  // no meal counts
    EXPECT_EQ(recorder_.codes(), std::vector<std::string>{"lbase51"});
    QPointer<planning::ui::menu11> guard(f);
    f->focus_arrived();  // the head-count screen (recorded) is not open: its return
    ASSERT_EQ(script_->message_texts().size(), 1u);
    EXPECT_EQ(script_->message_texts()[0], "[급식] 항목에 인원을 입력하십시오.");
    // The form may already be deleted or merely closed, and either is right; the guard avoids
    // touching a deleted one.
    EXPECT_TRUE(!guard || guard->closed());
}

TEST_F(Menu11Form, FailedSaveKeepsTheWindowOpenForAnotherTry) {
    dishes({"김치"});
    counts(80);
    const fs::path common1 = common("공통경로일지", "common1");
    auto* f = show_form();
    f->press_take();
    script_->answer(platform::Answer::ok);
    {
        // Another workstation holds the common plan table exclusively.
        auto held = Table::open(common1 / "sfdbf1.dbf", xbase::OpenMode::exclusive);
        // The close button cannot write to the common table while it is held. The form reports
        // this with one message, stays open and unsaved, and does not open the cost sheet.
        f->press_close();
        ASSERT_EQ(script_->message_texts().size(), 1u);
        EXPECT_FALSE(f->closed());
        EXPECT_FALSE(f->maker().saved());
        EXPECT_TRUE(recorder_.openings().empty());
    }
    // The table was released at the end of the block. The single row found afterwards shows that
    // the failed try and this one together stored the dish just once.
    f->press_close();
    EXPECT_TRUE(f->closed());
    EXPECT_EQ(rows(common1), (std::vector<Row>{{" 1", "김치", 80, "1111 "}}));
    EXPECT_EQ(recorder_.codes(), std::vector<std::string>{"menu12"});
}

TEST_F(Menu11Form, RegisteredWithThePlanningScreens) {
    // With persons counted, opening does not lead to the head-count screen.
    counts(90);
    planning::register_screens();
    ASSERT_TRUE(core::open_screen(core::screen::menu11, {caption(), std::string("menu1100")}));
    planning::ui::menu11* found = nullptr;
    // open_screen() hands back no form, so it is looked up among the top-level windows, skipping
    // any that are closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<planning::ui::menu11*>(w); f && !f->closed()) found = f;
    ASSERT_TRUE(found);
    // This form did not come from show_form(), so it has to be added here for TearDown to delete
    // it.
    forms_.emplace_back(found);
    EXPECT_EQ(found->maker().menu_code(), "menu1100");
    EXPECT_EQ(found->maker().plan().man, 90);
}

}  // namespace
