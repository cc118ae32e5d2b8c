// The launcher's work-path tabs and the switch of the working context: the
// tab build over the work-path tree, the context refresh (names, folders,
// caption, common folder), the tab click with newdata7 and newdata8, the
// refusal of folder names that would leave the data tree, the common-folder
// rule's switches, and the tab row widget.

#include "launcher/context.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "core/maker.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "datastore/common_folders.h"
#include "launcher/ui/tabrow.h"
#include "platform/qtext.h"
#include "launcher_fixture.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using namespace launchertest;
using launcher::LauncherContext;
using xbase::K;
using xbase::pad_bytes;

std::string code5(std::string_view c) { return pad_bytes(c, 5); }

class LauncherContextTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        program_tables(/*open_olist=*/false);
    }

    // Every record deleted (hidden from then on), as a fresh configuration.
    void clear_lconfig() {
        xbase::WorkAreas::global().get("lconfig").scan([](xbase::Table& t) {
            t.remove();
            return true;
        });
    }
    std::uint32_t lconfig_rows() {
        return xbase::WorkAreas::global().get("lconfig").record_count();
    }
    // The code of the tree's selected nodes, in key order.
    std::vector<std::string> selected_nodes() {
        std::vector<std::string> out;
        xbase::WorkAreas::global().get("lconfig").scan([&](xbase::Table& t) {
            if (t.str("id1") == "g@") out.push_back(t.str("id2"));
            return true;
        });
        return out;
    }

    // An institution with one dining hall and one serving line that serves
    // three meal times: the line is the combined node.
    void school(bool with_term = true) {
        node("g ", "1", "학교", "school");
        node("g ", "11", "식당", "hall");
        node("g ", "111 @", "1라인", "line1");
        node("g@", "1111", "중식", "lunch");
        node("g ", "1112", "석식", "dinner");
        node("g ", "1113", "야식", "night");
        if (with_term) term();
        lunch_globals();
        auto& g = core::g();
        g.ldir(4) = "keep4";
        g.ldir(5) = "el22";
    }

    std::vector<std::string> captions(const LauncherContext& ctx) {
        std::vector<std::string> out;
        for (const auto& t : ctx.tabs) out.push_back(xbase::from_cp949(t.caption));
        return out;
    }
    std::vector<std::string> codes(const LauncherContext& ctx) {
        std::vector<std::string> out;
        for (const auto& t : ctx.tabs) out.push_back(t.code);
        return out;
    }
    std::vector<int> marks(const LauncherContext& ctx) {
        std::vector<int> out;
        for (int n = 1; n <= launcher::tab_count; ++n)
            if (ctx.tab(n).mark) out.push_back(n);
        return out;
    }
};

// --- tab build ---

struct TabCase {
    const char* name;
    const char* code;                   // ldata(7) and the launcher's code
    std::vector<const char*> captions;  // tabs 1 .. 10 ("" for a blank tab)
    std::vector<const char*> codes;
    std::vector<int> marked;
};

TEST_F(LauncherContextTest, TabBuildListsTheParentAndTheSiblingsOfThePath) {
    school();
    // A second hall with its own line and meal, and a sibling line of the
    // combined one, to see what belongs to which level.
    node("g ", "12", "별관", "annex");
    node("g ", "121", "별관라인", "aline");
    node("g ", "1211", "별관중식", "alunch");
    node("g ", "112", "2라인", "line2");
    const std::vector<TabCase> cases = {
        // Meal time 1 of the combined line: the line (with its combined
        // code) and its three meal times; the meal time is marked.
        {"meal time of a combined line",
         "1111 ",
         {"1라인", "중식", "석식", "야식", "", "", "", "", "", ""},
         {"111 @", "1111 ", "1112 ", "1113 ", "", "", "", "", "", ""},
         {2}},
        // The combined line itself: its first sub-path sets the depth, so
        // the same row of tabs with the line marked.
        {"the combined line",
         "111 @",
         {"1라인", "중식", "석식", "야식", "", "", "", "", "", ""},
         {"111 @", "1111 ", "1112 ", "1113 ", "", "", "", "", "", ""},
         {1}},
        // A hall: the institution and the halls; the lines and meal times
        // below the halls are no siblings and take no hall's tab.
        {"a dining hall",
         "12   ",
         {"학교", "식당", "별관", "", "", "", "", "", "", ""},
         {"1    ", "11   ", "12   ", "", "", "", "", "", "", ""},
         {3}},
        // A plain line beside the combined one.
        {"a plain line",
         "112  ",
         {"식당", "1라인", "2라인", "", "", "", "", "", "", ""},
         {"11   ", "111 @", "112  ", "", "", "", "", "", "", ""},
         {3}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The launcher's path is the tree's selected node.
        core::g().ldata(7) = c.code;
        LauncherContext ctx = launcher::context_from_globals("menu1100");
        launcher::newdata7(ctx);
        launcher::build_tabs(ctx);
        std::vector<std::string> want_captions, want_codes;
        for (const char* s : c.captions) want_captions.push_back(s);
        for (const char* s : c.codes) want_codes.push_back(code5(s));
        EXPECT_EQ(captions(ctx), want_captions);
        EXPECT_EQ(codes(ctx), want_codes);
        EXPECT_EQ(marks(ctx), c.marked);
    }
}

TEST_F(LauncherContextTest, TabBuildOfAnInstitutionPathAndOfTheNinthEntry) {
    node("g@", "1", "학교", "school");
    node("g ", "2", "중학교", "middle");
    auto& g = core::g();
    g.ldata(1) = pad_bytes(K("학교"), 20);
    g.ldata(7) = "1    ";
    LauncherContext ctx = launcher::context_from_globals("menu2100");
    launcher::build_tabs(ctx);
    // Only the institution: a click on it does nothing.
    EXPECT_EQ(captions(ctx)[0], "학교");
    EXPECT_EQ(ctx.tab(1).code, "1    ");
    for (int n = 2; n <= launcher::tab_count; ++n) EXPECT_FALSE(ctx.tab(n).used()) << n;
    EXPECT_FALSE(launcher::tab_click(ctx, 1));
    EXPECT_FALSE(launcher::tab_click(ctx, 2));

    // Digit 9 of a level goes to tab 10.
    node("g ", "19", "아홉째", "nine");
    node("g ", "11", "첫째", "first");
    g.ldata(7) = "11   ";
    ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    EXPECT_EQ(captions(ctx)[9], "아홉째");
    EXPECT_EQ(ctx.tab(10).code, "19   ");
    EXPECT_EQ(ctx.tab(2).code, "11   ");
    // Every tab has its own colour, none white.
    std::set<std::int32_t> colours;
    for (const auto& t : ctx.tabs) {
        EXPECT_NE(t.colour, 0xffffff);
        EXPECT_NE(t.colour, 0);
        colours.insert(t.colour);
    }
    EXPECT_EQ(colours.size(), 10u);
}

// --- context refresh ---

TEST_F(LauncherContextTest, RefreshResolvesNamesFoldersAndCaptionCreatingNothing) {
    school();
    row("c ", K("작업 Drive"), "1111", "", "d:\\data\\");
    row("c@", K("작업 Drive"), "", "", "e:");
    row("c@", K("기초자료 Drive"), "", "", "f:");
    row("f ", K("메뉴 File"), "1111", "", "sfdbf7");
    const std::uint32_t rows_before = lconfig_rows();
    LauncherContext ctx = launcher::context_from_globals("menu1100");
    ctx.user = ctx.rest = ctx.lane = ctx.bld = "stale";
    ASSERT_TRUE(launcher::refresh_context(ctx));
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(ctx.user)), "학교");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(ctx.bld)), "중식");
    EXPECT_EQ(ctx.basedata, "f:basedata\\");
    EXPECT_EQ(ctx.workdata, "d:\\data\\workdata\\school\\hall\\line1\\lunch\\y2003\\");
    EXPECT_EQ(ctx.recipe, "sfdbf7");
    EXPECT_EQ(ctx.comndata, ctx.workdata);
    EXPECT_FALSE(ctx.common_frame);
    EXPECT_EQ(xbase::from_cp949(ctx.caption), "식단짜기--학교.식당.1라인.중식");
    // Nothing appended (the localised names aside, which live in ldefine)
    // and no folder made.
    EXPECT_EQ(lconfig_rows(), rows_before);
    EXPECT_FALSE(fs::exists(root() / "drive_d"));
    EXPECT_FALSE(fs::exists(root() / "workdata"));

    // A blank middle level: folders of levels 1 and 3 only, the hall name
    // blank; without drive, term and recipe records the defaults.
    clear_lconfig();
    node("g ", "1", "학교", "school");
    node("g@", "1 2", "본관라인", "mainline");
    ctx.id2 = "1 2  ";
    ctx.menua = "menu3100";
    ASSERT_TRUE(launcher::refresh_context(ctx));
    EXPECT_EQ(ctx.basedata, "basedata\\");
    EXPECT_EQ(ctx.workdata, "workdata\\school\\mainline\\");
    EXPECT_EQ(ctx.recipe, "sfdbf");
    EXPECT_TRUE(xbase::trim(ctx.rest).empty());
    EXPECT_EQ(xbase::from_cp949(ctx.caption), "입고출고--학교..본관라인.");
}

struct CommonCase {
    const char* name;
    const char* menua;
    std::vector<std::array<const char*, 4>> records;  // id1, device (UTF-8), id2, modelid
    const char* comndata;                             // "" for the work folder
    const char* frame;                                // Label7, or nullptr for no frame
    const char* drive = "";  // the work drive, which both folders start with
    // Where the orders lie, when not where comndata points: the order folder
    // of the path, whichever folder the plans come from.
    const char* orderdata = nullptr;
};

TEST_F(LauncherContextTest, CommonFolderByLauncherKindWithItsFrameOnTheOrderingLauncherOnly) {
    const char* work = "workdata\\school\\hall\\line1\\lunch\\y2003\\";
    const std::vector<CommonCase> cases = {
        {"ordering, a global order folder",
         "menu2100",
         {{"p@", "공통경로발주", "", "comn1"}},
         "workdata\\comn1\\y2003\\",
         "comn1"},
        {"planning, no day-report record: the order folder, no frame",
         "menu1100",
         {{"p@", "공통경로발주", "", "comn1"}},
         "workdata\\comn1\\y2003\\",
         nullptr},
        {"planning, a blank day-report folder: the order kind is not looked at",
         "menu1100",
         {{"p@", "공통경로일지", "", ""}, {"p@", "공통경로발주", "", "comn1"}},
         "",
         nullptr,
         "",
         "workdata\\comn1\\y2003\\"},
        {"stock, a day-report folder",
         "menu3100",
         {{"p@", "공통경로일지", "", "day1"}, {"p@", "공통경로발주", "", "comn1"}},
         "workdata\\day1\\y2003\\",
         nullptr,
         "",
         "workdata\\comn1\\y2003\\"},
        // The per-path record is sought with the whole five-byte code.
        {"ordering, the path's own record",
         "menu2100",
         {{"p@", "공통경로발주", "", "comn1"},
          {"p ", "공통경로발주", "1111 ", "own"},
          {"c ", "작업 Drive", "1111", "g:"}},
         "g:workdata\\own\\y2003\\",
         "own",
         "g:"},
        {"ordering, a record of a sibling path is not the path's",
         "menu2100",
         {{"p ", "공통경로발주", "1112 ", "other"}},
         "",
         nullptr},
        {"ordering, only a day-report folder",
         "menu2100",
         {{"p@", "공통경로일지", "", "day1"}},
         "",
         nullptr},
    };
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_lconfig();
        school();
        for (const auto& r : c.records) row(r[0], K(r[1]), r[2], "", r[3]);
        LauncherContext ctx = launcher::context_from_globals(c.menua);
        ASSERT_TRUE(launcher::refresh_context(ctx));
        const std::string workdata = std::string(c.drive) + work;
        EXPECT_EQ(ctx.workdata, workdata);
        EXPECT_EQ(ctx.comndata, *c.comndata ? std::string(c.comndata) : workdata);
        EXPECT_EQ(ctx.orderdata, c.orderdata ? std::string(c.orderdata) : ctx.comndata);
        EXPECT_EQ(ctx.reads_orders, std::string_view(c.menua) == "menu2100");
        EXPECT_EQ(ctx.common_frame, c.frame != nullptr);
        EXPECT_EQ(ctx.common_name, c.frame ? c.frame : "");
        EXPECT_FALSE(fs::exists(root() / "workdata"));
    }
}

// The chooser's refresh: no screen closed, its own caption kept, the kind of
// common folder named by the rule and never a frame.
TEST_F(LauncherContextTest, RefreshRuleOfTheChooser) {
    school();
    row("p@", K("공통경로발주"), "", "", "comn1");
    row("p@", K("공통경로일지"), "", "", "day1");
    int closed = 0;
    core::olist_mark("me11", 1);
    core::register_open_screen("me11", [&] { ++closed; });
    using Common = launcher::RefreshRule::Common;
    const struct {
        Common common;
        const char* menua;
        const char* comndata;
    } cases[] = {
        {Common::order, "", "workdata\\comn1\\y2003\\"},
        {Common::dayrep, "", "workdata\\day1\\y2003\\"},
        // A forced kind wins over the menu code, and shows no frame.
        {Common::order, "menu1100", "workdata\\comn1\\y2003\\"},
        {Common::dayrep, "menu2100", "workdata\\day1\\y2003\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comndata);
        LauncherContext ctx = launcher::context_from_globals(c.menua);
        ctx.caption = "mine";
        launcher::RefreshRule rule;
        rule.close_screens = false;
        rule.set_caption = false;
        rule.common = c.common;
        ASSERT_TRUE(launcher::refresh_context(ctx, rule));
        EXPECT_EQ(ctx.comndata, c.comndata);
        EXPECT_FALSE(ctx.common_frame);
        EXPECT_EQ(ctx.caption, "mine");
        EXPECT_EQ(ctx.user, pad_bytes(K("학교"), 20));
    }
    EXPECT_EQ(closed, 0);
    LauncherContext ctx = launcher::context_from_globals("menu1100");
    ASSERT_TRUE(launcher::refresh_context(ctx));
    EXPECT_EQ(closed, 1);  // the launcher's own rule still closes them
    EXPECT_NE(ctx.caption, "mine");
    core::forget_open_screen("me11");
}

// A tab click that publishes nothing switches only the context itself.
TEST_F(LauncherContextTest, TabClickWithoutPublishingLeavesTheProgramAlone) {
    school();
    LauncherContext ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    ASSERT_TRUE(launcher::refresh_context(ctx));
    int target = 0;
    for (int n = 1; n <= launcher::tab_count; ++n)
        if (ctx.tab(n).used() && ctx.tab(n).code != ctx.id2) target = n;
    ASSERT_NE(target, 0);
    const auto before = selected_nodes();
    int refills = 0;
    ASSERT_TRUE(launcher::tab_click(
        ctx, target, [&] { ++refills; }, {}, false));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(ctx.id2, ctx.tab(target).code);
    EXPECT_EQ(core::g().ldata(7), "1111 ");
    EXPECT_EQ(selected_nodes(), before);
}

// --- tab click, newdata7, newdata8 ---

TEST_F(LauncherContextTest, TabClickSwitchesTheLauncherAndTheWholeProgram) {
    school();
    QMainWindow main;
    int toolbar_fills = 0;
    core::windows().main_window = [&main] { return &main; };
    core::windows().fill_toolbar_boxes = [&] { ++toolbar_fills; };
    // A work screen registered open: the refresh closes it.
    int closed = 0;
    core::olist_mark("me11", 1);
    core::register_open_screen("me11", [&] {
        ++closed;
        core::olist_mark("me11", 0);
        core::forget_open_screen("me11");
    });

    LauncherContext ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    ASSERT_TRUE(launcher::refresh_context(ctx));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(marks(ctx), std::vector<int>{2});

    // The refill runs inside the switch, after the new path is resolved and
    // before it is published.
    int refills = 0;
    std::string work_at_refill, published_at_refill;
    auto refill = [&] {
        ++refills;
        work_at_refill = ctx.workdata;
        published_at_refill = core::g().ldir(2);
    };
    ASSERT_TRUE(launcher::tab_click(ctx, 4, refill));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(work_at_refill, "workdata\\school\\hall\\line1\\night\\y2003\\");
    EXPECT_EQ(published_at_refill, "workdata\\school\\hall\\line1\\lunch\\y2003\\");

    // The tree's selection moved and is stored; the launcher and the
    // program work on meal time 3.
    EXPECT_EQ(selected_nodes(), std::vector<std::string>{"1113 "});
    const auto& g = core::g();
    EXPECT_EQ(g.ldata(7), "1113 ");
    EXPECT_EQ(ctx.id2, "1113 ");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(g.ldata(4))), "야식");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(g.ldata(1))), "학교");
    EXPECT_EQ(g.ldata(5), "2003");
    EXPECT_EQ(g.ldir(2), "workdata\\school\\hall\\line1\\night\\y2003\\");
    EXPECT_EQ(g.ldir(1), "basedata\\");
    EXPECT_EQ(g.ldir(3), "sfdbf");
    EXPECT_EQ(g.ldir(4), "keep4");  // left alone
    EXPECT_EQ(g.ldir(5), "el22");
    EXPECT_EQ(g.ldata(6), "login");
    EXPECT_EQ(marks(ctx), std::vector<int>{4});
    EXPECT_EQ(xbase::from_cp949(ctx.caption), "식단짜기--학교.식당.1라인.야식");
    EXPECT_EQ(platform::from_qstring(main.windowTitle()),
              core::working_caption(g.ldata(1), g.ldata(5)));
    EXPECT_TRUE(main.windowTitle().endsWith(QString::fromUtf8("-- 학교 --   [2003]")));
    EXPECT_EQ(toolbar_fills, 1);

    // The same tab again, and a blank tab: nothing at all.
    EXPECT_FALSE(launcher::tab_click(ctx, 4, refill));
    EXPECT_FALSE(launcher::tab_click(ctx, 7, refill));
    EXPECT_FALSE(launcher::tab_click(ctx, 0, refill));
    EXPECT_FALSE(launcher::tab_click(ctx, 11, refill));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(toolbar_fills, 1);

    // Tab 1, the combined line: the launcher becomes a combined launcher.
    ASSERT_TRUE(launcher::tab_click(ctx, 1, refill));
    EXPECT_TRUE(ctx.combined());
    EXPECT_EQ(g.ldata(7), "111 @");
    EXPECT_TRUE(xbase::trim(g.ldata(4)).empty());
    EXPECT_EQ(g.ldir(2), "workdata\\school\\hall\\line1\\y2003\\");
    EXPECT_EQ(selected_nodes(), std::vector<std::string>{"111 @"});
}

TEST_F(LauncherContextTest, ACodeWithoutTreeRecordStillSwitchesAndLeavesNoSelectedNode) {
    school();
    LauncherContext ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    ctx.tab(5).code = "1114 ";  // a node removed since the tabs were built
    ctx.tab(5).caption = "gone";
    ASSERT_TRUE(launcher::tab_click(ctx, 5));
    EXPECT_EQ(core::g().ldata(7), "1114 ");
    EXPECT_TRUE(selected_nodes().empty());
    EXPECT_TRUE(xbase::trim(ctx.bld).empty());
    EXPECT_EQ(ctx.workdata, "workdata\\school\\hall\\line1\\y2003\\");
}

// --- names from the configuration that would leave the data tree ---

TEST_F(LauncherContextTest, ARefusedFolderNameIsReportedAndNothingIsSwitchedOrOpenedThere) {
    school();
    node("g ", "1114", "밖으로", "..");
    LauncherContext ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    ASSERT_TRUE(launcher::refresh_context(ctx));
    int refills = 0, toolbar_fills = 0;
    core::windows().fill_toolbar_boxes = [&] { ++toolbar_fills; };
    const core::Globals before = core::g();
    {
        testsupport::DialogScript script;
        script->answer("쓸 수 없는 폴더 이름입니다: ..", platform::Answer::ok);
        EXPECT_FALSE(launcher::tab_click(ctx, 5, [&] { ++refills; }));
        ASSERT_EQ((*script).asked().size(), 1u);
        EXPECT_EQ((*script).asked()[0].title, "morva95");
    }
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(toolbar_fills, 0);
    EXPECT_EQ(ctx.id2, "1111 ");
    EXPECT_EQ(core::g().ldata(7), before.ldata(7));
    EXPECT_EQ(core::g().ldir(2), before.ldir(2));
    EXPECT_EQ(selected_nodes(), std::vector<std::string>{"1111 "});

    // A refused drive, term or common folder on the launcher's own path:
    // reported, and the folders left empty so that nothing opens there.
    struct Bad {
        std::array<const char*, 4> record;
        const char* refused;
    };
    for (const Bad& b : std::vector<Bad>{{{"c@", "작업 Drive", "", "..\\up"}, "..\\up"},
                                         {{"e@", "회계기간", "", "a\\b"}, "a\\b"},
                                         {{"p@", "공통경로일지", "", ".."}, ".."},
                                         {{"f@", "메뉴 File", "", "../x"}, "../x"}}) {
        SCOPED_TRACE(b.refused);
        clear_lconfig();
        school(std::string(b.record[0]) != "e@");
        row(b.record[0], K(b.record[1]), b.record[2], "", b.record[3]);
        LauncherContext mine = launcher::context_from_globals("menu1100");
        testsupport::DialogScript script;
        script->answer(std::string("쓸 수 없는 폴더 이름입니다: ") + b.refused,
                       platform::Answer::ok);
        EXPECT_FALSE(launcher::refresh_context(mine));
        EXPECT_FALSE(mine.folders_ok);
        EXPECT_EQ(mine.refused, b.refused);
        EXPECT_TRUE(mine.workdata.empty());
        EXPECT_TRUE(mine.comndata.empty());
        // Never published.
        const std::string ldir2 = core::g().ldir(2);
        launcher::newdata8(mine);
        EXPECT_EQ(core::g().ldir(2), ldir2);
    }
}

// --- the common-folder rule's switches ---

TEST_F(LauncherContextTest, TheCommonFolderRuleWithItsSwitches) {
    using datastore::CommonKind;
    using datastore::CommonQuery;
    school();
    row("p ", K("공통경로발주"), "1111@", "", "comb");
    row("p@", K("공통경로발주"), "", "", "global");
    row("p@", K("공통경로입출"), "", "", "");
    row("p@", "ComnPathInOut", "", "", "english");
    core::g().ldata(7) = "1111 ";

    auto folder = [](CommonQuery q) -> std::string {
        const auto f = datastore::common_folder(q);
        return f ? f->stored : "absent";
    };
    CommonQuery q;
    q.kind = CommonKind::order;
    // Four code bytes of ldata(7) find a record whose code begins with them;
    // the whole code does not.
    EXPECT_EQ(folder(q), "workdata\\comb\\y2003\\");
    q.code_bytes = 5;
    EXPECT_EQ(folder(q), "workdata\\global\\y2003\\");
    q.code = "1111@";
    EXPECT_EQ(folder(q), "workdata\\comb\\y2003\\");
    EXPECT_EQ(datastore::common_folder(q)->name, "comb");
    q.code = "2222 ";
    EXPECT_EQ(folder(q), "workdata\\global\\y2003\\");
    // The fall-back kind is sought only when the kind has no record at all.
    q.kind = CommonKind::dayrep;
    q.fallback = CommonKind::order;
    EXPECT_EQ(folder(q), "workdata\\global\\y2003\\");
    EXPECT_EQ(datastore::common_folder(q)->kind, CommonKind::order);
    q.kind = CommonKind::inout;  // a blank global record: absent, no fall-back
    EXPECT_EQ(folder(q), "absent");
    // Under English the localised names differ (the English term device has
    // no record: no term level); the fixed Korean ones do not.
    core::g().clanguage = "english";
    EXPECT_EQ(folder(q), "workdata\\english\\");
    q.names = datastore::DeviceNames::korean;
    EXPECT_EQ(folder(q), "absent");
    q.kind = CommonKind::order;
    EXPECT_EQ(folder(q), "workdata\\global\\y2003\\");
    // The set-up run's form: a folder equal to the work folder is absent.
    q.absent_when = "WORKDATA\\global\\y2003";
    EXPECT_EQ(folder(q), "absent");
    EXPECT_FALSE(fs::exists(root() / "workdata"));
}

// --- the tab row ---

class TabRowTest : public ::testing::Test {};

TEST_F(TabRowTest, DrawsEachTabInItsColourMarksOneAndReportsClicksByNumber) {
    std::array<launcher::LauncherTab, launcher::tab_count> tabs{};
    const char* names[] = {"1라인", "중식", "석식", "야식"};
    for (int n = 1; n <= launcher::tab_count; ++n) {
        auto& t = tabs[static_cast<std::size_t>(n - 1)];
        t.colour = launcher::tab_colour(n);
        if (n <= 4) {
            t.caption = K(names[n - 1]);
            t.code = code5(n == 1 ? "111 @" : std::string("111") + char('0' + n - 1));
        }
    }
    tabs[1].mark = true;
    launcher::TabRow row;
    row.set_tabs(tabs);
    row.resize(row.sizeHint().width() + 40, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    // Left to right, without overlap; the used ones wide enough for their names.
    for (int n = 2; n <= launcher::tab_count; ++n)
        EXPECT_GE(row.tab_rect(n).left(), row.tab_rect(n - 1).right()) << n;
    const QFontMetrics fm(row.font());
    EXPECT_GT(row.tab_rect(3).width(), fm.horizontalAdvance(QString::fromUtf8("석식")));

    // Each tab's inside carries its own colour.
    const QImage image = row.grab().toImage();
    for (int n = 1; n <= 4; ++n) {
        const QRect r = row.tab_rect(n);
        const QColor c = image.pixelColor(r.left() + 3, r.bottom() - 2);
        const std::int32_t rgb = c.red() + c.green() * 256 + c.blue() * 65536;
        EXPECT_EQ(rgb, launcher::tab_colour(n)) << n;
    }

    QSignalSpy clicks(&row, &launcher::TabRow::tab_clicked);
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.tab_rect(3).center());
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.tab_rect(9).center());
    QTest::mouseClick(&row, Qt::RightButton, {}, row.tab_rect(2).center());
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 3);
    EXPECT_EQ(clicks[1][0].toInt(), 9);

    // A narrow row still holds all ten tabs.
    row.resize(200, row.height());
    EXPECT_LE(row.tab_rect(10).right(), 200);
    EXPECT_EQ(row.tab_at(row.tab_rect(10).center()), 10);
}

}  // namespace
