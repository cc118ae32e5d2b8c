// The day plan: its private scratch table, loading with the head count,
// the save into the work folder and into a common folder beside other work
// paths' rows, the whole save over the common kinds with the reference
// folder, and the hand-over decision for the cost sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/globals.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/defaults.h"
#include "planning/dayplan.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::pad_bytes;
using xbase::Table;

constexpr const char* kDay = "20030507";
constexpr const char* kCode = "1111 ";

// One stored plan row as the tests compare it: position, dish (UTF-8,
// trimmed), servings, id2.
using Row = std::tuple<std::string, std::string, int, std::string>;

class DayPlanTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(datastore::Folder::program, name, root());
        fs::create_directories(root() / "tempx");
        make(datastore::Folder::tempx, "mmen0000", root() / "tempx");
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");

        auto& g = core::g();
        g.clanguage = "local";
        g.tymd(1) = std::string(kDay);
        g.tdata(7) = std::string(kCode);
        g.tdir(2) = "workdata\\work\\";
        work_ = folder("work");
    }
    void TearDown() override {
        planning::close_scratch(plan_);
        ProgramFolder::TearDown();
    }

    static void make(datastore::Folder f, const char* name, const fs::path& where) {
        const auto& def = datastore::table_def(f, name);
        datastore::make_table(def, where, {});
        if (!def.tags.empty())
            Table::open(where / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
                ->reindex(def.tags);
    }
    // A folder under workdata with the plan, meal-count and cost tables of a
    // work folder (only those named when given).
    fs::path folder(const std::string& name,
                    std::vector<const char*> tables = {"sfdbf1", "sfdbf4a", "sfdbf22"}) {
        const fs::path p = root() / "workdata" / name;
        fs::create_directories(p);
        for (const char* t : tables) make(datastore::Folder::work, t, p);
        return p;
    }
    // A common-folder record of a kind ("p@", for every path).
    void common(const char* kind, const char* folder_name) {
        Table& lc = xbase::WorkAreas::global().get("lconfig");
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", K(kind));
        lc.replace("modelid", folder_name);
    }

    static void put_plan(const fs::path& f, const char* day, const char* n, const char* menu,
                         int man, const char* id2 = "") {
        auto t = Table::open(f / "sfdbf1.dbf");
        t->append_blank();
        t->replace("yyyy", std::string(day).substr(0, 4));
        t->replace("mm", std::string(day).substr(4, 2));
        t->replace("dd", std::string(day).substr(6, 2));
        t->replace("n", n);
        t->replace("menu", K(menu));
        t->replace("man", double(man));
        t->replace("id2", id2);
    }
    // The day's stored rows in position order (ties as stored).
    static std::vector<Row> plan_rows(const fs::path& f, const char* day = kDay) {
        auto t = Table::open(f / "sfdbf1.dbf");
        t->set_order("sfdbf1");
        std::vector<Row> out;
        if (t->seek(day))
            for (; !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == day; t->skip())
                out.emplace_back(t->str("n"), xbase::from_cp949(xbase::trim(t->str("menu"))),
                                 int(t->num("man")), t->str("id2"));
        return out;
    }
    // Meal counts of the day: the default rows with these group-9 counts of
    // "1 학년" (role "+") and "교직원" (role "#").
    static void put_counts(const fs::path& f, double grade1, double staff) {
        auto t = Table::open(f / "sfdbf4a.dbf");
        for (const auto& r : datastore::meal_count_rows()) {
            t->append_blank();
            t->replace("yyyy", "2003");
            t->replace("mm", "05");
            t->replace("dd", "07");
            t->replace("foodstuffs", K(r.foodstuffs));
            t->replace("std1", K(r.std1));
            t->replace("std2", K(r.std2));
            t->replace("ssort", r.ssort);
            double v = 0;
            if (std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "1 학년") v = grade1;
            if (std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "교직원") v = staff;
            t->replace("stock", v);
        }
    }
    static int count_rows(const fs::path& f, const char* name) {
        auto t = Table::open(f / name);
        int n = 0;
        t->scan([&](Table&) {
            ++n;
            return true;
        });
        return n;
    }

    void open_plan() {
        plan_ = planning::plan_from_globals();
        planning::open_scratch(plan_);
    }
    // The scratch table holding exactly these lines (UTF-8 dish, servings).
    void set_lines(const std::vector<std::pair<const char*, int>>& lines) {
        Table& s = xbase::WorkAreas::global().get(plan_.fname);
        s.zap();
        for (const auto& [menu, man] : lines) {
            s.append_blank();
            s.replace("menu", K(menu));
            s.replace("man", double(man));
        }
    }
    static std::vector<std::string> dishes(const std::vector<planning::PlanLine>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(xbase::from_cp949(xbase::trim(l.menu)));
        return out;
    }

    fs::path work_;
    planning::DayPlan plan_;
};

TEST_F(DayPlanTest, EachPlanMakerHasItsOwnExclusiveScratchTable) {
    open_plan();
    EXPECT_EQ(plan_.slot, 1);
    EXPECT_EQ(plan_.fname, "mmen1");
    EXPECT_TRUE(fs::exists(root() / "tempx" / "mmen1.dbf"));
    EXPECT_EQ(testsupport::error_code(
                  [&] { Table::open(root() / "tempx" / "mmen1.dbf", xbase::OpenMode::exclusive); }),
              xbase::errc::file_in_use);

    planning::DayPlan second = planning::plan_from_globals();
    planning::open_scratch(second);
    EXPECT_EQ(second.fname, "mmen2");
    planning::close_scratch(second);
    EXPECT_FALSE(xbase::WorkAreas::global().used("mmen2"));

    // A freed slot is taken again by the next plan maker.
    planning::DayPlan third = planning::plan_from_globals();
    planning::open_scratch(third);
    EXPECT_EQ(third.slot, 2);
    planning::close_scratch(third);
}

TEST_F(DayPlanTest, LoadingFillsAtLeastNineLinesAndServesThePersonsFed) {
    for (int n = 1; n <= 12; ++n)
        put_plan(work_, "20030508", pad_bytes(std::to_string(n), 2).c_str(), "국", 10);
    // Stored out of position order, to show the tag order is used.
    put_plan(work_, kDay, " 2", "국", 250);
    put_plan(work_, kDay, " 1", "밥", 250);
    put_counts(work_, 290, 10);  // persons fed 300

    open_plan();
    EXPECT_FALSE(planning::load(plan_));
    EXPECT_EQ(plan_.man, 300);
    const auto lines = planning::scratch_lines(plan_);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(dishes(lines)[0], "밥");
    EXPECT_EQ(dishes(lines)[1], "국");
    EXPECT_EQ(lines[0].man, 300);
    EXPECT_EQ(lines[1].man, 300);
    for (std::size_t i = 2; i < 9; ++i) EXPECT_EQ(lines[i].man, 0) << i;
    EXPECT_EQ(xbase::WorkAreas::global().get("sfdbf1").path().parent_path(), work_);

    // A day of twelve dishes opens with twelve lines; without meal counts
    // the stored servings stay and the head-count screen is asked for.
    core::g().tymd(1) = std::string("20030508");
    planning::close_scratch(plan_);
    open_plan();
    EXPECT_TRUE(planning::load(plan_));
    EXPECT_EQ(plan_.man, 0);
    const auto twelve = planning::scratch_lines(plan_);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve[11].man, 10);
}

TEST_F(DayPlanTest, ZeroPersonsFedAsksForTheHeadCountAndZeroesTheServings) {
    put_plan(work_, kDay, " 1", "밥", 250);
    put_counts(work_, 0, 0);
    open_plan();
    EXPECT_TRUE(planning::load(plan_));
    EXPECT_EQ(planning::scratch_lines(plan_)[0].man, 0);
}

TEST_F(DayPlanTest, WorkFolderSaveNumbersTheDishesWithoutGapsAndDropsTheSurplus) {
    for (const char* n : {" 1", " 2", " 3", " 4", " 5"}) put_plan(work_, kDay, n, "옛것", 1);
    put_plan(work_, "20030508", " 1", "다른날", 7);
    open_plan();
    planning::load(plan_);
    set_lines({{"밥", 300}, {"", 0}, {"국", 300}, {"김치", 300}});
    planning::save2(plan_);

    const std::vector<Row> want = {
        {" 1", "밥", 300, "     "}, {" 2", "국", 300, "     "}, {" 3", "김치", 300, "     "}};
    EXPECT_EQ(plan_rows(work_), want);
    EXPECT_EQ(plan_rows(work_, "20030508").size(), 1u);

    // Saving again changes nothing.
    planning::save2(plan_);
    EXPECT_EQ(plan_rows(work_), want);
}

TEST_F(DayPlanTest, DishesPastTheNinetyNinthShareTheLastPositionAndAreKept) {
    open_plan();
    std::vector<std::string> names;
    for (int i = 1; i <= 101; ++i) names.push_back("d" + std::to_string(i));
    auto fill = [&] {
        Table& s = xbase::WorkAreas::global().get(plan_.fname);
        s.zap();
        for (const auto& n : names) {
            s.append_blank();
            s.replace("menu", n);
        }
    };
    fill();
    planning::save2(plan_);
    names.pop_back();
    fill();
    planning::save2(plan_);  // the surplus of the shared position goes too

    const auto rows = plan_rows(work_);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[97], Row("98", "d98", 0, "     "));
    EXPECT_EQ(rows[98], Row("99", "d99", 0, "     "));
    EXPECT_EQ(rows[99], Row("99", "d100", 0, "     "));
}

TEST_F(DayPlanTest, CommonSaveKeepsOtherPathsRowsAndDeletesOnlyItsOwnSurplus) {
    const fs::path a = folder("a");
    for (const char* n : {" 1", " 2", " 3", " 4", " 5"}) {
        put_plan(a, kDay, n, "남의것", 9, "1112 ");
        put_plan(a, kDay, n, "옛것", 1, kCode);
    }
    put_plan(a, "20030508", " 1", "다음날", 5, kCode);
    open_plan();
    set_lines({{"밥", 300}, {"국", 300}, {"김치", 300}, {"", 0}});
    auto& areas = xbase::WorkAreas::global();
    areas.use(a, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");
    planning::save(plan_);
    areas.close("sfdbf1");

    const std::vector<Row> want = {{" 1", "남의것", 9, "1112 "}, {" 1", "밥", 300, kCode},
                                   {" 2", "남의것", 9, "1112 "}, {" 2", "국", 300, kCode},
                                   {" 3", "남의것", 9, "1112 "}, {" 3", "김치", 300, kCode},
                                   {" 4", "남의것", 9, "1112 "}, {" 5", "남의것", 9, "1112 "}};
    EXPECT_EQ(plan_rows(a), want);
    EXPECT_EQ(plan_rows(a, "20030508").size(), 1u);

    // Lines beyond the stored ones are appended with the code.
    set_lines({{"밥", 300}, {"국", 300}, {"김치", 300}, {"떡", 300}, {"과일", 300}, {"차", 300}});
    areas.use(a, "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");
    planning::save(plan_);
    areas.close("sfdbf1");
    const auto rows = plan_rows(a);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back(), Row(" 6", "차", 300, kCode));
}

// The common kinds of one case: the folder each kind's record names (blank:
// no record), and what the save must write.
struct FolderCase {
    const char* label;
    const char* dayrep;
    const char* order;
    const char* upper;
    std::vector<std::string> written;  // folder names written, in order
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class SaveFolders : public DayPlanTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SaveFolders, WritesEachCommonFolderAsTheReferenceRuleSays) {
    const FolderCase& c = GetParam();
    const fs::path a = folder("a");
    const fs::path b = folder("b");
    fs::create_directories(root() / "workdata" / "c");  // a folder with no tables
    if (*c.dayrep) common("공통경로일지", c.dayrep);
    if (*c.order) common("공통경로발주", c.order);
    if (*c.upper) common("상위경로발주", c.upper);
    put_counts(work_, 300, 0);

    open_plan();
    planning::load(plan_);
    set_lines({{"밥", 0}, {"국", 0}, {"김치", 0}});
    planning::new4a(plan_);
    const planning::SaveReport report = planning::save1(plan_);

    std::vector<std::string> written;
    for (const auto& w : report.written) written.push_back(w);
    std::vector<std::string> want;
    for (const auto& name : c.written) want.push_back("workdata\\" + name + "\\");
    EXPECT_EQ(written, want);
    EXPECT_TRUE(report.refused.empty());

    // The work folder holds the plan once, with blank codes; every written
    // folder holds it once with the code, and the day's 38 meal counts.
    const std::vector<Row> local = {
        {" 1", "밥", 300, "     "}, {" 2", "국", 300, "     "}, {" 3", "김치", 300, "     "}};
    const std::vector<Row> published = {
        {" 1", "밥", 300, kCode}, {" 2", "국", 300, kCode}, {" 3", "김치", 300, kCode}};
    EXPECT_EQ(plan_rows(work_), local);
    EXPECT_EQ(count_rows(work_, "sfdbf4a.dbf"), 38);
    for (const auto& [name, f] : {std::pair{"a", a}, std::pair{"b", b}}) {
        const bool hit = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
        EXPECT_EQ(plan_rows(f), hit ? published : std::vector<Row>{}) << name;
        // 38 rows of this path and the 8 seeded yearly rows of meal times 2 and 3.
        EXPECT_EQ(count_rows(f, "sfdbf4a.dbf"), hit ? 46 : 0) << name;
    }
    EXPECT_FALSE(fs::exists(root() / "workdata" / "c" / "sfdbf1.dbf"));
    EXPECT_FALSE(fs::exists(root() / "workdata" / "c" / "sfdbf4a.dbf"));
    EXPECT_EQ(xbase::WorkAreas::global().get("sfdbf1").path().parent_path(), work_);
    // No common folder's table stays open after the save.
    auto& areas = xbase::WorkAreas::global();
    for (const std::string& alias : areas.aliases())
        for (const fs::path& f : {a, b})
            EXPECT_FALSE(fs::equivalent(areas.get(alias).path().parent_path(), f)) << alias;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveFolders,
    ::testing::Values(FolderCase{"NoCommonFolder", "", "", "", {}},
                      FolderCase{"OnlyDayReport", "a", "", "", {"a"}},
                      FolderCase{"DayReportAndOrderTheSame", "a", "a", "", {"a"}},
                      // Kind 2 does not move the reference: B is written twice,
                      // with the result of once.
                      FolderCase{"OrderAndUpperElsewhere", "a", "b", "b", {"a", "b", "b"}},
                      // No day-report folder: the reference stays the work folder.
                      FolderCase{"OrderOnly", "", "b", "", {"b"}},
                      FolderCase{"UpperWithoutTables", "a", "", "c", {"a"}},
                      // The work folder's own rows carry no code: writing there
                      // as a common copy would append the plan a second time.
                      FolderCase{"OrderIsTheWorkFolder", "a", "work", "work", {"a"}},
                      FolderCase{"DayReportIsTheWorkFolder", "work", "b", "", {"b"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DayPlanTest, RefusedCommonFolderNameIsReportedAndItsKindSkipped) {
    const fs::path b = folder("b");
    common("공통경로일지", "..");
    common("공통경로발주", "b");
    testsupport::DialogScript script;
    script->answer(platform::Answer::ok);

    open_plan();
    set_lines({{"밥", 100}});
    const auto report = planning::save1(plan_);
    EXPECT_EQ(report.refused, std::vector<std::string>{".."});
    ASSERT_EQ(script->message_texts().size(), 1u);
    EXPECT_NE(script->message_texts()[0].find(".."), std::string::npos);
    EXPECT_EQ(plan_rows(b).size(), 1u);
    EXPECT_EQ(plan_rows(work_).size(), 1u);
}

TEST_F(DayPlanTest, CostSheetIsHandedTheDayOnlyWhenItHasNoCostRows) {
    open_plan();
    const std::string caption = K("식단짜기") + "--" + K("학교.식당.") + "20030507";
    const auto first = planning::hand_over(plan_, caption);
    EXPECT_TRUE(first.open);
    EXPECT_EQ(first.caption, K("경비계산") + "--" + K("학교.식당.") + "20030507");
    EXPECT_TRUE(xbase::WorkAreas::global().used("sfdbf22"));

    Table& costs = xbase::WorkAreas::global().get("sfdbf22");
    costs.append_blank();
    costs.replace("yyyy", "2003");
    costs.replace("mm", "05");
    costs.replace("dd", "07");
    EXPECT_FALSE(planning::hand_over(plan_, caption).open);
}

}  // namespace
