// The HACCP screen: its week grid and day choice, the program tabs that
// switch the whole program's working context, and its slot and position.

#include "haccp/screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "core/help.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "core/maker.h"
#include "core/screens.h"
#include "haccp/register.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp_fixture.h"
#include "launcher/ui/week_view.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

using haccp::Screen;
using xbase::K;
using namespace launchertest;
namespace fs = std::filesystem;

using Move = std::tuple<int, int, int>;

// Each test starts on the lunch path "1111 " with two siblings in lconfig, a base folder of empty
// tables, and a working date that the test itself holds. Tests add only the plans and records that
// their case needs.
class HaccpScreenTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        // The lunch's sibling meal times: the dinner has day plans, the
        // night meal was never set up.
        node("g ", "1112", "석식", "dinner");
        node("g ", "1113", "야식", "night");
        // Only the dinner gets a work folder here. "1113 " has a node but no tables, and the
        // refusal test depends on that difference.
        work_tables(dinner());
        for (const char* name : {"huncstmr", "sfdbf5"}) base_table(name, name);
        base_table("<recipe>3", "sfdbf3");
        base_table("<recipe>9", "sfdbf9");
        base_table("<orderfile>", "ctfood");
        // 10 May 2003 is a Saturday, so the opening week runs from Sunday 4 May to Saturday 10 May
        // and the marked day is 7. Many expected dates below follow from this one.
        working_date("2003.05.10");
    }
    // The base folder's table of catalogue entry `entry`, empty, as `file`.
    void base_table(const char* entry, const std::string& file) {
        // The catalogue entry gives the fields and tags while `file` gives the name on disk, so
        // one definition such as "<recipe>3" can become sfdbf3 or abc3.
        const auto& def = datastore::table_def(datastore::Folder::base, entry);
        fs::create_directories(base());
        xbase::Table::create(base() / (file + ".dbf"), def.fields);
        // The index tags are built in a second step, through an exclusive handle that is used for
        // this statement only.
        xbase::Table::open(base() / (file + ".dbf"), xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    fs::path base() const { return root() / "basedata"; }
    void TearDown() override {
        // The work areas are global and outlive a test, so they are emptied before the base
        // fixture does its own teardown.
        xbase::WorkAreas::global().close_all();
        LauncherFixture::TearDown();
    }
    // A working date that follows every move.
    void working_date(std::string date) {
        // This sets the date without recording a move and leaves `moves_` as it is. A test may
        // call it again halfway to jump to another week.
        date_ = std::move(date);
        // The source reads `date_` at each call, so a move made by the screen is what the next
        // reader gets.
        core::set_working_date_source([this] { return date_; });
        core::set_working_date_mover([this](int y, int m, int d) {
            // The move is logged first, then written back in the "yyyy.mm.dd" form that the tests
            // pass in: 2003, 5, 17 becomes "2003.05.17". Returning true reports the move as done.
            moves_.emplace_back(y, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, d);
            date_ = buf;
            return true;
        });
    }
    fs::path dinner() const { return root() / "workdata/school/hall/line1/dinner/y2003"; }

    // The day `d` counts from 1 for Sunday to 7 for Saturday, while `day_fields` is indexed from
    // 0. The result has one trimmed entry per grid record, blank rows included, and the grid is
    // left on its last record.
    static std::vector<std::string> column(xbase::Table& grid, int d) {
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= grid.record_count(); ++r) {
            grid.go(r);
            out.push_back(
                u(xbase::rtrim(grid.str(launcher::day_fields[static_cast<std::size_t>(d - 1)]))));
        }
        return out;
    }
    std::vector<std::string> selected_nodes() {
        std::vector<std::string> out;
        // An id1 of "g@" marks a selected node and "g " an unselected one. The callback returns
        // true for each record so that the scan goes through the whole table, and a second
        // selected node would show up in the result.
        xbase::WorkAreas::global().get("lconfig").scan([&](xbase::Table& t) {
            if (t.str("id1") == "g@") out.push_back(t.str("id2"));
            return true;
        });
        return out;
    }

    // Kept as "yyyy.mm.dd", the form that the mover writes back.
    std::string date_;
    // Year, month and day of each move in call order, so `back()` is the latest one.
    std::vector<Move> moves_;
};

TEST_F(HaccpScreenTest, OpensOnTheWorkingDateAndStepsWeeksMovingTheWorkingDate) {
    plan("20030510", "1", "미역국");
    Screen s;
    s.open();
    ASSERT_TRUE(s.refresh());
    // Saturday is the seventh column of a week that starts on Sunday.
    EXPECT_EQ(s.marked_day, 7);
    // The month is padded to two places, which gives the two blanks before the 5.
    EXPECT_EQ(u(s.label()), "2003년  5월 2주");
    EXPECT_EQ(u(s.header(7)), "   05 / 10 (토)");
    EXPECT_EQ(u(s.header(1)), "   05 / 04 (일)");
    EXPECT_EQ(column(s.grid(), 7)[0], "미역국");
    EXPECT_EQ(u(s.caption), "HACCP--학교.식당.1라인.중식");
    EXPECT_EQ(u(s.command3), "전번주");
    EXPECT_EQ(u(s.command4), "다음주");

    ASSERT_TRUE(s.step(+1));
    EXPECT_EQ(s.week.key(7), "20030517");
    EXPECT_EQ(s.marked_day, 7);
    ASSERT_FALSE(moves_.empty());
    // A step keeps the weekday: Saturday 10 May plus seven days is Saturday 17 May.
    EXPECT_EQ(moves_.back(), Move(2003, 5, 17));
    // The next week has no plans, so a leftover dish here would mean that the grid was not
    // refilled.
    EXPECT_EQ(column(s.grid(), 7)[0], "");

    // Back from the first week of a month: the previous month's last week.
    s.headclick(4);
    // Column 4 is the Wednesday of the week 11 to 17 May, hence the 14th. The steps below start
    // from there and stay on Wednesdays.
    EXPECT_EQ(moves_.back(), Move(2003, 5, 14));
    ASSERT_TRUE(s.step(-1));
    ASSERT_TRUE(s.step(-1));
    // Two steps back from 14 May lead to 30 April, yet the label says May: the week 27 April to 3
    // May counts as May's first although the marked day lies in April.
    EXPECT_EQ(u(s.label()), "2003년  5월 1주");
    EXPECT_EQ(moves_.back(), Move(2003, 4, 30));
    ASSERT_TRUE(s.step(-1));
    // The week 20 to 26 April is the fourth of that month, because the days from the 27th on were
    // already counted to May.
    EXPECT_EQ(u(s.label()), "2003년  4월 4주");
    EXPECT_EQ(moves_.back(), Move(2003, 4, 23));
    EXPECT_EQ(s.marked_day, 4);
}

TEST_F(HaccpScreenTest, GridRowsFollowThePlanPositionsWithTenAtLeast) {
    // Dish names kept apart: the CP949 conversion of a literal is cached by
    // its address.
    std::vector<std::string> dishes;
    for (int p = 1; p <= 12; ++p) dishes.push_back("반찬" + std::to_string(p));
    // The pointers are taken in a second loop, after the vector has stopped growing. Growth would
    // move the strings and could change their addresses.
    for (int p = 1; p <= 12; ++p)
        plan("20030507", std::to_string(p).c_str(),
             dishes[static_cast<std::size_t>(p - 1)].c_str());
    // A plan at position 0 gets no row: the grid must still have 12 rows, not 13, and this dish
    // must not appear.
    plan("20030507", "0", "숨김");
    {
        // The first screen lives in its own block, so it is closed and destroyed before the second
        // one opens on another date.
        Screen s;
        s.open();
        ASSERT_TRUE(s.refresh());
        const auto wed = column(s.grid(), 4);
        ASSERT_EQ(wed.size(), 12u);
        EXPECT_EQ(wed[0], "반찬1");
        EXPECT_EQ(wed[11], "반찬12");
        // The Sunday column has as many rows as the Wednesday one, since the fullest day sets the
        // row count for the week, but its cells stay blank.
        for (const auto& cell : column(s.grid(), 1)) EXPECT_EQ(cell, "");
        s.close(0, 30);
    }
    // 10 June 2003 is a Tuesday in a week without plans, so its column 3 shows the bare minimum of
    // ten blank rows.
    working_date("2003.06.10");
    Screen empty;
    empty.open();
    ASSERT_TRUE(empty.refresh());
    const auto cells = column(empty.grid(), 3);
    EXPECT_EQ(cells, std::vector<std::string>(10, ""));
}

TEST_F(HaccpScreenTest, ACombinedPathStacksTheSiblingsInTheTabsColourWithoutTab1) {
    // The second serving line serves three meal times and is selected itself.
    xbase::WorkAreas::global().get("lconfig").scan([](xbase::Table& t) {
        // The lunch loses its selection first, so that "112 @" below is the only selected node.
        if (t.str("id1") == "g@") t.replace("id1", "g ");
        return true;
    });
    node("g@", "112 @", "2라인", "line2");
    node("g ", "1121", "조식", "breakfast");
    node("g ", "1122", "중식", "lunch");
    node("g ", "1123", "석식", "supper");
    // A day-report folder made for the plain code of the line's first four
    // bytes: not the combined path's.
    row("p ", K("공통경로일지"), "112 ", "", "plain");
    // The login state is set by hand to agree with the new nodes. The third level holds the line's
    // name padded to 20 bytes and the fourth is blank, because a combined path stops at the line.
    auto& g = core::g();
    g.ldata(3) = xbase::pad_bytes(K("2라인"), 20);
    g.ldata(4) = std::string(20, ' ');
    g.ldata(7) = "112 @";
    g.ldir(2) = "workdata\\school\\hall\\line2\\y2003\\";
    const fs::path line2 = root() / "workdata/school/hall/line2/y2003";
    // One day plan table serves the whole line. Its id2 field tells which meal time a plan belongs
    // to.
    work_tables(line2, {"sfdbf1"});
    {
        auto t = xbase::Table::open(line2 / "sfdbf1.dbf");
        // `key` is a date as yyyymmdd, cut into the three date fields: "20030505" gives "2003",
        // "05" and "05".
        auto put = [&](const char* key, const char* n, const char* dish, const char* id2) {
            t->append_blank();
            t->replace("yyyy", std::string(key, 4));
            t->replace("mm", std::string(key + 4, 2));
            t->replace("dd", std::string(key + 6, 2));
            t->replace("n", n);
            t->replace("menu", K(dish));
            t->replace("id2", id2);
        };
        // A plan filed under the combined code itself must stay out of the grid, which stacks only
        // the meal times below it.
        put("20030505", "1", "숨김", "112 @");
        put("20030505", "1", "밥", "1121 ");
        put("20030505", "2", "국", "1121 ");
        put("20030505", "1", "밥", "1122 ");
        put("20030505", "2", "찜", "1122 ");
        // 5 May is a Monday (column 2) and 6 May a Tuesday (column 3). The breakfast takes rows 1
        // and 2, the lunch rows 3 and 4, and this dish row 5, although Tuesday has nothing above
        // it.
        put("20030506", "1", "죽", "1123 ");
    }
    Screen s;
    s.open();
    ASSERT_TRUE(s.refresh());
    // The record for "112 " names the folder "plain". Had it matched "112 @", the common folder
    // would differ from the line's work folder.
    EXPECT_EQ(s.ctx.comndata, g.ldir(2));
    ASSERT_EQ(s.ctx.tab(1).code, "112 @");
    ASSERT_EQ(s.ctx.tab(4).code, "1123 ");
    xbase::Table& grid = s.grid();
    EXPECT_EQ(column(grid, 2),
              (std::vector<std::string>{"밥", "국", "밥", "찜", "", "", "", "", "", ""}));
    // Index 4 is the fifth row, so a meal time keeps its band of rows across all days of the week.
    EXPECT_EQ(column(grid, 3)[4], "죽");
    std::vector<std::string> bands;
    std::vector<double> colours;
    for (std::uint32_t r = 1; r <= grid.record_count(); ++r) {
        grid.go(r);
        bands.push_back(grid.str("id2"));
        colours.push_back(grid.num("gcolor"));
    }
    // The five rows that fill the grid up to ten belong to no meal time: their id2 is blank and
    // their colour 0.
    EXPECT_EQ(bands, (std::vector<std::string>{"1121 ", "1121 ", "1122 ", "1122 ", "1123 ", "     ",
                                               "     ", "     ", "     ", "     "}));
    const std::int32_t c = s.ctx.tab(1).colour;
    // With a colour of 0 the bands could not be told from the filler rows, and the comparison
    // below would prove little.
    ASSERT_NE(c, 0);
    EXPECT_EQ(colours, (std::vector<double>{double(c), double(c), double(c), double(c), double(c),
                                            0, 0, 0, 0, 0}));
    // As the grid shows them.
    launcher::ui::WeekModel model(s);
    model.reload();
    // The colour is packed with red in the lowest byte, then green, then blue: 0x00C0FFFF would
    // give red 255, green 255 and blue 192.
    const QColor band(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    // Model columns count from 0, so column 1 is Monday. Its rows 0 to 4 carry the band, and the
    // filler rows show white instead of the stored 0, which would read as black.
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(model.data(model.index(r, 1), Qt::BackgroundRole).value<QColor>(),
                  r < 5 ? band : QColor(Qt::white))
            << r;
}

TEST_F(HaccpScreenTest, ATabSwitchesTheWholeProgramAndStaysAfterClosing) {
    Screen s;
    s.open();
    ASSERT_TRUE(s.refresh());
    // The tabs follow the codes: tab 2 is the current lunch, tab 3 the dinner and tab 4 the night
    // meal.
    ASSERT_EQ(s.ctx.tab(3).code, "1112 ");
    EXPECT_TRUE(s.ctx.tab(2).mark);
    // Every tab in the one background colour.
    for (const auto& t : s.ctx.tabs) EXPECT_EQ(t.colour, s.ctx.tab(1).colour);

    QMainWindow main;
    // Counts the refills of the toolbar boxes, so a switch of the program's path can be told from
    // a click that does nothing.
    int toolbar_fills = 0;
    core::windows().main_window = [&main] { return &main; };
    core::windows().fill_toolbar_boxes = [&] { ++toolbar_fills; };
    EXPECT_FALSE(s.click_tab(2));  // the current path
    EXPECT_FALSE(s.click_tab(9));  // a blank tab
    EXPECT_EQ(toolbar_fills, 0);
    ASSERT_TRUE(s.click_tab(3));
    // A successful switch leaves the screen open, unlike the refused one in the next test.
    EXPECT_FALSE(s.close_now);
    EXPECT_EQ(toolbar_fills, 1);
    EXPECT_EQ(
        main.windowTitle().toStdString(),
        platform::to_qstring(core::working_caption(core::g().ldata(1), "2003")).toStdString());
    // A reference to the global state, so the checks after `close` read the live values and not a
    // copy taken here.
    const auto& g = core::g();
    EXPECT_EQ(g.ldata(7), "1112 ");
    EXPECT_EQ(u(xbase::rtrim(g.ldata(4))), "석식");
    EXPECT_EQ(g.ldir(2), "workdata\\school\\hall\\line1\\dinner\\y2003\\");
    // The selection moves in lconfig too: the lunch loses its mark as the dinner gets it.
    EXPECT_EQ(selected_nodes(), std::vector<std::string>{"1112 "});
    EXPECT_EQ(u(s.caption), "HACCP--학교.식당.1라인.석식");
    EXPECT_TRUE(s.ctx.tab(3).mark);
    EXPECT_FALSE(s.ctx.tab(2).mark);
    s.close(0, 30);
    // Closing does not bring back the path that was current when the screen opened.
    EXPECT_EQ(g.ldata(7), "1112 ");
    EXPECT_EQ(g.ldir(2), "workdata\\school\\hall\\line1\\dinner\\y2003\\");
}

TEST_F(HaccpScreenTest, ATabToAPathNeverSetUpIsRefusedAndChangesNothing) {
    Screen s;
    s.open();
    ASSERT_TRUE(s.refresh());
    ASSERT_EQ(s.ctx.tab(4).code, "1113 ");
    int toolbar_fills = 0;
    core::windows().fill_toolbar_boxes = [&] { ++toolbar_fills; };
    {
        testsupport::DialogScript script;
        // The scripted answer is found by the message text, so the switch can go on without a
        // user.
        script->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
        EXPECT_FALSE(s.click_tab(4));
        ASSERT_EQ((*script).asked().size(), 1u);
        EXPECT_EQ((*script).asked()[0].title, "morva95");
    }
    // The refused tab asks for the screen to be closed, while the path, the selection and the tab
    // mark checked below all stay with the lunch.
    EXPECT_TRUE(s.close_now);
    EXPECT_EQ(toolbar_fills, 0);
    const auto& g = core::g();
    EXPECT_EQ(g.ldata(7), "1111 ");
    EXPECT_EQ(g.ldir(2), lunch_folder);
    EXPECT_EQ(selected_nodes(), std::vector<std::string>{"1111 "});
    EXPECT_EQ(s.ctx.id2, "1111 ");
    EXPECT_EQ(u(s.caption), "HACCP--학교.식당.1라인.중식");
    EXPECT_TRUE(s.ctx.tab(2).mark);
    // The slot number is what follows the first four characters of `fname1`. It is read before
    // closing, to look up the slot's row afterwards.
    const int slot = std::stoi(s.fname1.substr(4));
    s.close(0, 30);
    // The first member of the pair is true for a free slot and false while a screen holds it.
    EXPECT_TRUE(slot_row(slot).first);
}

TEST_F(HaccpScreenTest, APlainPathWithoutDayPlansClosesTheScreenAndKeepsTheLogin) {
    // The work area is closed before its file is deleted, so that the screen finds neither an open
    // table nor a file.
    xbase::WorkAreas::global().close("sfdbf1");
    fs::remove(work() / "sfdbf1.dbf");
    Screen s;
    s.open();
    {
        testsupport::DialogScript script;
        script->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
        // The opening itself succeeds without day plans. The failure comes with the first refresh,
        // which asks once and returns false.
        EXPECT_FALSE(s.refresh());
    }
    // The screen closes; the user is not sent back to the login.
    EXPECT_TRUE(core::text_of(core::g().tdata(5)).empty());
    const int slot = std::stoi(s.fname1.substr(4));
    s.close(0, 30);
    EXPECT_TRUE(slot_row(slot).first);
    EXPECT_EQ(core::g().ldata(7), "1111 ");
}

TEST_F(HaccpScreenTest, TheOpeningTakesTheIngredientTableAfreshAndTheBaseTablesItReads) {
    // What another screen left under the ingredient table's name.
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    // The memo file goes along where there is one, so that the copy can be opened as a complete
    // table.
    for (const char* file : {"sfdbf3.dbf", "sfdbf3.fpt"})
        if (fs::exists(base() / file)) fs::copy_file(base() / file, elsewhere / file);
    auto& areas = xbase::WorkAreas::global();
    // Same alias, other folder and no order: if the screen kept an area merely because its name is
    // in use, the path and order checks below would fail.
    areas.use(elsewhere, "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "");
    Screen s;
    s.open();
    EXPECT_EQ(s.m123, "sfdbf3");
    EXPECT_EQ(s.m129, "hcsfdbf9");
    EXPECT_EQ(areas.get("sfdbf3").path().parent_path(), base());
    EXPECT_EQ(areas.get("sfdbf3").order(), "sfdbf3");
    EXPECT_EQ(areas.get("huncstmr").order(), "ctc4");
    EXPECT_EQ(areas.get("sfdbf5").order(), "sfdbf5");
    EXPECT_EQ(areas.get(haccp::dish_alias).path().filename(), "hcsfdbf9.dbf");
    EXPECT_EQ(areas.get(haccp::hygiene_alias).order(), "hygiene");
    EXPECT_TRUE(areas.used(haccp::list_alias));
    ASSERT_TRUE(s.refresh());
    EXPECT_EQ(areas.get("ctfood").path().filename(), "ctfood.dbf");
    EXPECT_EQ(areas.get("ctfood").order(), "ctf");
    s.close(0, 30);

    // A base table missing: the opening fails and gives its slot back.
    areas.close_all();
    fs::remove(base() / "huncstmr.dbf");
    // `close_all` also closed the two configuration tables. They are opened again with their
    // orders, so that the missing huncstmr is what makes the opening fail.
    areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    Screen missing;
    EXPECT_THROW(missing.open(), xbase::Error);
    EXPECT_FALSE(missing.loaded());
    EXPECT_TRUE(slot_row(1).first);
}

TEST_F(HaccpScreenTest, TheOrderFileIsNamedByThePathsRecordElseTheGlobalOne) {
    struct Case {
        const char* what;
        // The key is one string: its first two bytes are id1 and the rest id2. "f 1111 " gives "f
        // " and "1111 ", while "f@" leaves id2 empty for the global record.
        std::vector<std::pair<const char*, const char*>> records;  // id1 + id2, modelid
        const char* file;
    };
    const Case cases[] = {
        {"no record", {}, "ctfood.dbf"},
        {"the global record", {{"f@", "allfood"}}, "allfood.dbf"},
        {"the path's record first", {{"f@", "allfood"}, {"f 1111 ", "lunchfood"}}, "lunchfood.dbf"},
        {"a blank name", {{"f@", "allfood"}, {"f 1111 ", ""}}, "ctfood.dbf"},
        // Sought by the first four bytes of the code only.
        {"a record of the code's first four bytes", {{"f 1111@", "linefood"}}, "linefood.dbf"},
    };
    // Each file that a record can name exists, so the result depends on the choice of name and not
    // on which file is found.
    for (const char* file : {"allfood", "lunchfood", "linefood"}) base_table("<orderfile>", file);
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    // Each case opens a new screen after its records are written, and removes them again at the
    // end. Otherwise the global record of one case would decide the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, name] : c.records)
            row(std::string_view(key, 2), K("발주 File"), std::string_view(key).substr(2), "",
                name);
        Screen s;
        s.open();
        ASSERT_TRUE(s.refresh());
        // The alias stays "ctfood" whatever the file is called, so the file name has to be read
        // from the path.
        EXPECT_EQ(xbase::WorkAreas::global().get("ctfood").path().filename(), c.file);
        s.close(0, 30);
        lc.scan([](xbase::Table& t) {
            if (t.str("id1")[0] == 'f') t.remove();
            return true;
        });
    }
}

TEST_F(HaccpScreenTest, TheCommonFoldersOfThePathFollowTheirOwnRecords) {
    const std::string day = K("공통경로일지"), order = K("공통경로발주"), inout = K("공통경로입출");
    struct Record {
        const char* id1;
        // Points to one of the three names above, already converted, so the cases can share them.
        const std::string* device;
        const char* id2;
        const char* folder;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::string comndata, orderdata, inoutdata;
    };
    const std::string work = lunch_folder;
    // A missing day-report record and a blank one differ. With the order folder "ord" set, a
    // missing record gives "workdata\ord\y2003\" for the day reports, while a blank record keeps
    // the lunch's work folder. The in/out folder takes no part in this and falls back to the work
    // folder.
    const Case cases[] = {
        {"no record", {}, work, work, work},
        {"a blank day-report folder keeps the work folder",
         {{"p ", &day, "1111 ", ""}, {"p ", &order, "1111 ", "ord"}},
         work,
         "workdata\\ord\\y2003\\",
         work},
        {"no day-report record takes the order folder",
         {{"p ", &order, "1111 ", "ord"}},
         "workdata\\ord\\y2003\\",
         "workdata\\ord\\y2003\\",
         work},
        {"the global records and the path's in/out folder",
         {{"p@", &day, "", "days"}, {"p ", &inout, "1111 ", "io"}},
         "workdata\\days\\y2003\\",
         work,
         "workdata\\io\\y2003\\"},
    };
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Record& r : c.records) row(r.id1, *r.device, r.id2, "", r.folder);
        // The day plans are read from the common folder, so each expected folder needs its sfdbf1.
        // Where the case keeps the work folder, the table is already there and is not made again.
        if (!fs::exists(platform::host_path(c.comndata) / "sfdbf1.dbf"))
            work_tables(platform::host_path(c.comndata), {"sfdbf1"});
        Screen s;
        s.open();
        ASSERT_TRUE(s.refresh());
        EXPECT_EQ(s.ctx.comndata, c.comndata);
        EXPECT_EQ(s.ctx.orderdata, c.orderdata);
        EXPECT_EQ(s.inoutdata, c.inoutdata);
        s.close(0, 30);
        lc.scan([](xbase::Table& t) {
            if (t.str("id1")[0] == 'p') t.remove();
            return true;
        });
    }
}

TEST_F(HaccpScreenTest, ARecipeTableSwitchReopensTheRecipeTablesUnderTheirAliases) {
    // The recipe record is filed under four bytes, "1112", and the order record under the full
    // five, "1112 ". Both apply to the dinner only, so the lunch opens with the default tables.
    row("f ", K("메뉴 File"), "1112", "", "abc");
    row("f ", K("발주 File"), "1112 ", "", "dinnerfood");
    base_table("<recipe>3", "abc3");
    base_table("<recipe>9", "abc9");
    base_table("<orderfile>", "dinnerfood");
    // The lunch gets a stock ledger and the dinner none, which the last check relies on.
    work_tables(work(), {"sfdbf4"});
    Screen s;
    s.open();
    ASSERT_TRUE(s.refresh());
    auto& areas = xbase::WorkAreas::global();
    EXPECT_TRUE(areas.used("sfdbf4"));
    EXPECT_EQ(areas.get(haccp::dish_alias).path().filename(), "hcsfdbf9.dbf");
    ASSERT_TRUE(s.click_tab(3));
    EXPECT_EQ(s.ctx.recipe, "abc");
    // The recipe name is the stem of the table names: "abc" gives "abc3" for the ingredients and
    // "hcabc9" for the dishes.
    EXPECT_EQ(s.m123, "abc3");
    EXPECT_EQ(s.m129, "hcabc9");
    // The ingredient table's alias is its own file name, so the old one has to be closed under its
    // old name. The dish and foodstuff tables keep a fixed alias and only change the file behind
    // it.
    EXPECT_FALSE(areas.used("sfdbf3"));
    EXPECT_EQ(areas.get("abc3").path().parent_path(), base());
    EXPECT_EQ(areas.get("abc3").order(), "sfdbf3");
    EXPECT_EQ(areas.get(haccp::dish_alias).path().filename(), "hcabc9.dbf");
    EXPECT_EQ(areas.get(haccp::foodstuff_alias).path().filename(), "hcabc5.dbf");
    EXPECT_EQ(areas.get(haccp::dish_alias).order(), haccp::dish_alias);
    EXPECT_EQ(areas.get(haccp::foodstuff_alias).order(), haccp::foodstuff_alias);
    EXPECT_TRUE(areas.used(haccp::hygiene_alias));
    EXPECT_EQ(areas.get("ctfood").path().filename(), "dinnerfood.dbf");
    // The dinner keeps no ledger: the lunch's is not left open in its place.
    EXPECT_FALSE(areas.used("sfdbf4"));
}

TEST_F(HaccpScreenTest, ClosingFreesTheSlotClosesTheOrdersAndKeepsThePosition) {
    work_tables(work(), {"sfdbf22", "sfdbf4"});
    // Declared outside the block, because the second screen is compared with the first one's slot.
    int slot = 0;
    {
        Screen s;
        s.open();
        // No position is stored yet: the left edge is reported as unknown, and 30 is the default
        // for the top.
        const haccp::Position first = s.position();
        EXPECT_FALSE(first.left_known);
        EXPECT_EQ(first.top, 30);
        ASSERT_TRUE(s.refresh());
        slot = std::stoi(s.fname1.substr(4));
        EXPECT_FALSE(slot_row(slot).first);
        auto& areas = xbase::WorkAreas::global();
        EXPECT_EQ(areas.get("ctdfood").order(), "ctdfy");
        // The day's cost list and stock ledger of the work folder, without
        // a common in/out folder.
        EXPECT_EQ(s.inoutdata, lunch_folder);
        EXPECT_EQ(areas.get("sfdbf22").path().parent_path(), work());
        EXPECT_EQ(areas.get("sfdbf4").order(), "sfdbf4");
        // The arguments are left and top, in that order, as the second screen reads them back.
        s.close(123, 77);
        EXPECT_TRUE(slot_row(slot).first);
        EXPECT_FALSE(xbase::WorkAreas::global().used("ctdfood"));
        EXPECT_FALSE(xbase::WorkAreas::global().used(s.fname1));
    }
    Screen again;
    again.open();
    EXPECT_EQ(std::stoi(again.fname1.substr(4)), slot);  // the freed slot again
    const haccp::Position p = again.position();
    EXPECT_TRUE(p.left_known);
    EXPECT_EQ(p.left, 123);
    EXPECT_EQ(p.top, 77);
    again.close(5, 6);
    // One record, updated in place.
    int records = 0;
    // By now two screens have saved a position. A second "yl" record would mean that closing adds
    // a row each time.
    xbase::WorkAreas::global().get("lconfig").scan([&](xbase::Table& t) {
        if (t.str("id1") == "yl") ++records;
        return true;
    });
    EXPECT_EQ(records, 1);
}

TEST_F(HaccpScreenTest, PageCaptionsAndTheWeekButtonsInBothLanguages) {
    const std::array<const char*, 14> local = {"식단", "검수",   "냉장고", "세척", "해동",
                                               "가열", "비가열", "배식전", "배식", "개인",
                                               "식기", "시설",   "보존식", "Excel"};
    const std::array<const char*, 14> english = {
        "Menu",          "CheckUp", "Fridge",  "Washing",  "Thawing",     "Heating",    "NonHeat",
        "BeforeProvide", "Provide", "Workers", "Flatware", "Institution", "Perpetuate", "Excel"};
    for (int p = 1; p <= 14; ++p) {
        // The language is switched for each page, so the caption has to be looked up at each call
        // and cannot be fixed at the first one.
        core::g().clanguage = "local";
        // The Korean caption goes through `u` before it is compared with the literal. The English
        // one is plain ASCII and is compared as it is.
        EXPECT_EQ(u(haccp::page_caption(p)), local[static_cast<std::size_t>(p - 1)]) << p;
        core::g().clanguage = "english";
        EXPECT_EQ(haccp::page_caption(p), english[static_cast<std::size_t>(p - 1)]) << p;
        // Pages count from 1, so the topics run from 3110 for page 1 to 3240 for page 14.
        EXPECT_EQ(haccp::page_help_topic(p), 3100 + 10 * p);
    }
    // The loop ended in English, so the screen takes its English button captions when it opens.
    Screen s;
    s.open();
    EXPECT_EQ(s.command3, "Lastweek");
    EXPECT_EQ(s.command4, "Nextweek");
    // The language is global state, so it is set back for what runs after this.
    core::g().clanguage = "local";
}

TEST_F(HaccpScreenTest, TheFormShowsTheWeekAndChoosesADayByItsColumnOnly) {
    // 9 May is the Friday, day 6 for the screen and column 5 in the model, which counts from 0.
    plan("20030509", "1", "비빔밥");
    haccp::register_screens();
    ASSERT_TRUE(core::screen_registered(core::screen::haccp));
    ASSERT_TRUE(core::open_screen(core::screen::haccp));
    // Opening a screen returns only success or failure, so the form is looked up among the
    // application's top-level windows.
    auto forms = QApplication::topLevelWidgets();
    haccp::ui::haccp* form = nullptr;
    for (QWidget* w : forms)
        if (auto* f = qobject_cast<haccp::ui::haccp*>(w)) form = f;
    ASSERT_NE(form, nullptr);
    // The log's preview and print are shown, not yet offered.
    for (const char* name : {"Command1", "Command2"}) {
        auto* button = form->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    // One instance.
    ASSERT_TRUE(core::open_screen(core::screen::haccp));
    // Only visible forms count, so one that is closed but not yet destroyed does not disturb the
    // result.
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<haccp::ui::haccp*>(w) && w->isVisible()) ++count;
    EXPECT_EQ(count, 1);
    core::unregister_screen(core::screen::haccp);

    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("HACCP--학교.식당.1라인.중식"));
    EXPECT_EQ(form->label1()->text(), QString::fromUtf8("2003년  5월 2주"));
    EXPECT_EQ(form->command3()->text(), QString::fromUtf8("전번주"));
    QTabWidget* pages = form->pageframe2();
    ASSERT_EQ(pages->count(), 14);
    EXPECT_EQ(pages->tabText(0), QString::fromUtf8("식단"));
    EXPECT_EQ(pages->tabText(12), QString::fromUtf8("보존식"));
    EXPECT_EQ(pages->tabText(13), QString::fromUtf8("Excel"));
    for (int i = 0; i < 14; ++i) {
        // The record pages are built; the export page is not yet.
        EXPECT_EQ(pages->widget(i)->isEnabled(), i < 13) << i;
        // The tab index counts from 0, so this is the topic of page i + 1: tab 0 gives 3110.
        EXPECT_EQ(core::help_topic_of(pages->widget(i)), 3110 + 10 * i);
    }
    EXPECT_EQ(core::help_topic_of(form->label1()), 3000);

    core::lgrid* grid = form->grid1();
    auto* model = form->grid_model();
    EXPECT_EQ(model->data(model->index(0, 5), Qt::DisplayRole).toString(),
              QString::fromUtf8("비빔밥"));
    // The cell cannot be edited, which is why the letters typed further down leave the dish as it
    // is.
    EXPECT_FALSE(model->flags(model->index(0, 5)) & Qt::ItemIsEditable);
    // The marked day shows in the header font: bold for Saturday 10 May now, and after the move no
    // longer bold there but underlined on the Friday.
    EXPECT_TRUE(model->headerData(6, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(grid->currentIndex().column(), 6);

    grid->setFocus();
    // Opening the form may have moved the date already. With the list cleared, what is in it
    // afterwards comes from the key.
    moves_.clear();
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(form->logic().marked_day, 6);
    ASSERT_FALSE(moves_.empty());
    EXPECT_EQ(moves_.back(), Move(2003, 5, 9));
    EXPECT_TRUE(model->headerData(5, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    EXPECT_FALSE(model->headerData(6, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // Moving by rows or typing keeps the column, so the day stays the same and the working date
    // must not be moved again, not even to the same date.
    const auto before = moves_.size();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClicks(grid, "ab");
    EXPECT_EQ(form->logic().marked_day, 6);
    EXPECT_EQ(moves_.size(), before);
    EXPECT_EQ(model->data(model->index(0, 5), Qt::DisplayRole).toString(),
              QString::fromUtf8("비빔밥"));

    QTest::mouseClick(form->command4(), Qt::LeftButton);
    // One week on from Friday 9 May, in the week 11 to 17 May, which the label calls the third.
    EXPECT_EQ(moves_.back(), Move(2003, 5, 16));
    EXPECT_EQ(form->label1()->text(), QString::fromUtf8("2003년  5월 3주"));
    // Enter presses a focused button and leaves the grid for the next control.
    form->activateWindow();
    // Keyboard focus depends on an active window, so the test waits for it before it relies on
    // `setFocus` and `hasFocus`.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->command3()->setFocus();
    QTest::keyClick(form->command3(), Qt::Key_Return);
    EXPECT_EQ(moves_.back(), Move(2003, 5, 9));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(grid->hasFocus());
    // Enter moves the focus only. The chosen day stays the Friday, which the week button has just
    // brought back to 9 May.
    EXPECT_EQ(form->logic().marked_day, 6);

    // Esc leaves the screen.
    const std::string slot_name = form->logic().fname1;
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    // Pending events are processed before the slot is checked, so that work which closing has put
    // off is done by then.
    QApplication::processEvents();
    EXPECT_TRUE(slot_row(std::stoi(slot_name.substr(4))).first);
}

TEST_F(HaccpScreenTest, EveryPageTabShowsWholeInBothLanguages) {
    haccptest::keep_korean_path_names();
    for (const char* language : {"local", "english"}) {
        SCOPED_TRACE(language);
        core::g().clanguage = language;
        auto* form = new haccp::ui::haccp();
        form->show();
        // The layout has to settle first, or the widths below would not be the ones shown.
        QApplication::processEvents();
        ASSERT_TRUE(form->isVisible());
        const QTabBar* bar = form->pageframe2()->tabBar();
        // A bar narrower than its size hint would have to cut or scroll its tabs. The captions
        // differ in length between the languages, so each is measured on a form of its own.
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        // Tab 9 is page 10. This shows that the form really took the language of this round, and
        // so that the width was measured with the right captions.
        EXPECT_EQ(bar->tabText(9), language[0] == 'e' ? "Workers" : QString::fromUtf8("개인"));
        form->close();
        QApplication::processEvents();
    }
    core::g().clanguage = "local";
}

}  // namespace
