// The week launcher: slots and scratch tables in tempx, the cascade, the
// captions by menu code, the dispatch of the work buttons with the hand-off
// values, the day selection and week steps moving the working date, and the
// return to the login when the work folder holds no day plans.

#include "launcher/menulist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/lpopup.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/register.h"
#include "launcher/ui/menulist.h"
#include "platform/qtext.h"
#include "launcher_fixture.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using launcher::Launcher;
using launcher::WorkButton;
using xbase::K;
using xbase::pad_bytes;

using namespace launchertest;

// Expected text of the lunch's work folder. The tests compare it as a string, so its backslashes
// and the closing one must match exactly.
constexpr const char* work_folder = lunch_folder;

class MenulistTest : public LauncherFixture {
protected:
    // The base set-up has to come first, since lunch_launcher() writes its tables under the
    // program folder. Both hooks capture this test object and are cleared again by
    // LauncherFixture::TearDown.
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();

        core::set_working_date_source([this] { return date_; });
        // Notes each move as yyyy.mm.dd text and then makes it the current date. Returning true
        // tells the launcher that the move was accepted.
        core::set_working_date_mover([this](int y, int m, int d) {
            moves_.push_back(core::format_working_date(y, m, d));
            date_ = moves_.back();
            return true;
        });
    }
    // Deletes the forms a test left open while the tables and hooks they use still exist; the base
    // tear-down takes those away. topLevelWidgets() returns a list of its own, so deleting a form
    // does not disturb the loop.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<launcher::ui::menulist*>(w)) delete w;
        LauncherFixture::TearDown();
    }

    // The caller owns this launcher and it ends with the test's scope, whereas open_launcher()
    // keeps its launchers in the fixture until tear-down.
    std::unique_ptr<Launcher> open(const char* code) { return started(code); }

    // Any message box a test does not script fails it instead of waiting.
    testsupport::DialogScript unexpected_;
    // A Wednesday in the week of Sunday 4 to Saturday 10 May, which the launcher counts as the
    // second week of May. Day 4 of week 2 gives the "24" that several tests expect in ymd8.
    std::string date_ = "2003.05.07";
    // Dates passed to the mover, oldest first; back() is the latest move, and calling it needs at
    // least one move to have happened.
    std::vector<std::string> moves_;
};

// --- slots, scratch tables and the cascade

TEST_F(MenulistTest, LaunchersTakeSlotsCascadeAndReuseAFreedSlotsTable) {
    // Guarded pointers, because a closed form deletes itself and the test has to see that it is
    // gone.
    std::vector<QPointer<launcher::ui::menulist>> forms;
    for (int i = 0; i < 3; ++i) {
        forms.push_back(new launcher::ui::menulist("menu1100"));
        forms.back()->show();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(forms[i]->logic().slot(), i + 1);
        EXPECT_EQ(forms[i]->logic().fname1, "menu" + std::to_string(i + 1));
        // Each launcher sits 25 pixels right of and below the one before, so the third is at (50,
        // 50) from the first.
        EXPECT_EQ(forms[i]->pos(), forms[0]->pos() + QPoint(25 * i, 25 * i)) << i;
        EXPECT_EQ(forms[i]->height(), 230);
        // The launcher keeps the record number of its olist row, which must be the row found by
        // scanning for its slot number.
        EXPECT_EQ(forms[i]->logic().frecno1, slot_row(i + 1).second);
    }
    EXPECT_EQ(core::g().menuc, 3);
    EXPECT_TRUE(fs::exists(root() / "tempx/menu3.dbf"));  // copied from menu0000

    // Leave a row in slot 2's table beyond what the grid shows, then free the slot.
    xbase::Table& t2 = xbase::WorkAreas::global().get("menu2");
    while (t2.record_count() < 15) t2.append_blank();
    // Remembered before the close, so the test can tell a recalled row from a newly appended one
    // when slot 2 is taken again.
    const std::uint32_t row2 = slot_row(2).second;
    forms[1]->close();
    // Lets the events posted by the close run before the form's guarded pointer is checked.
    QApplication::processEvents();
    EXPECT_TRUE(forms[1].isNull());
    EXPECT_TRUE(slot_row(2).first);  // deleted: free
    EXPECT_FALSE(xbase::WorkAreas::global().used("menu2"));
    EXPECT_EQ(core::g().menuc, 2);

    // Slots 1 and 3 are still held, so the new form gets the gap at 2, not slot 4. The slot is
    // already taken by the constructor, before show().
    auto* again = new launcher::ui::menulist("menu1100");
    EXPECT_EQ(again->logic().slot(), 2);
    EXPECT_EQ(slot_row(2), std::make_pair(false, row2));  // the same row, recalled
    // The same scratch file, emptied, then filled to the ten rows of a grid.
    again->show();
    // The table had been stretched to 15 rows. A count of 10 shows that the old rows were removed
    // first, as merely topping up to ten would have left all 15.
    EXPECT_EQ(xbase::WorkAreas::global().get("menu2").record_count(), 10u);
    EXPECT_EQ(core::g().menuc, 3);
}

// load() takes a slot before it needs the template, so a failure halfway has to give the slot
// back. Otherwise the slot number would stay in use with no launcher behind it.
TEST_F(MenulistTest, MissingTemplateLeavesNoSlotTaken) {
    fs::remove(root() / "tempx/menu0000.dbf");
    Launcher l;
    EXPECT_THROW(l.load(), xbase::Error);
    // A deleted row is (true, n) here, while a row that was never written would read (false, 0),
    // so this also shows that the slot had been taken.
    EXPECT_EQ(slot_row(1).first, true);  // appended, then given back
    EXPECT_FALSE(l.loaded());
    EXPECT_EQ(core::g().menuc, 0);
}

// --- captions

TEST_F(MenulistTest, ButtonsTakeTheCaptionsOfTheirMenuCode) {
    struct Case {
        const char* code;
        const char *c1, *c2, *c6;
        bool c6_visible;
        int height;
        const char* title;
    } cases[] = {
        {"menu1100", "식단짜기", "경비계산", "주간계획", true, 230, "식단짜기"},
        {"menu2100", "식품발주", "소물발주", "시장물가", true, 281, "발주하기"},
        {"menu3100", "식품입출", "소물입출", "소물입출", false, 230, "입고출고"},
        {"menu4240", "식품인쇄", "소물인쇄", "종합인쇄", true, 230, "입출인쇄"},
    };
    // Closing each launcher before the next opens frees its slot. The title is also checked for
    // trimming: the names are padded to 20 bytes in the globals but are joined by single dots in
    // the caption.
    for (const auto& c : cases) {
        auto l = open(c.code);
        EXPECT_EQ(u(l->command1.caption), c.c1) << c.code;
        EXPECT_EQ(u(l->command2.caption), c.c2) << c.code;
        EXPECT_EQ(u(l->command6.caption), c.c6) << c.code;
        EXPECT_EQ(l->command6.visible, c.c6_visible) << c.code;
        EXPECT_EQ(l->height(), c.height) << c.code;
        EXPECT_EQ(u(l->ctx.caption), std::string(c.title) + "--학교.식당.1라인.중식") << c.code;
        l->close();
    }
    auto l = open("menu1100");
    EXPECT_EQ(u(l->command3.caption), "전번주");
    EXPECT_EQ(u(l->command4.tooltip), "다음주 식단을 보여줍니다.");
    EXPECT_EQ(u(l->command1.tooltip), "선택된 식때와 날짜의 식단짜기 작업창을 엽니다.");
    l->close();

    // Another language: captions only (the tree's records are kept under the
    // local names, so this path would not resolve in English).
    core::g().clanguage = "english";
    // Load and start are called by hand because open() would also run the first refresh. The
    // captions are already set after start().
    l = std::make_unique<Launcher>();
    l->load();
    l->start("menu2100");
    // Captions are held as CP949 bytes. Plain English letters have the same bytes there as in
    // UTF-8, so these need no conversion through u().
    EXPECT_EQ(l->command1.caption, "Foodstuffs");
    EXPECT_EQ(l->command6.caption, "PriceList");
    EXPECT_EQ(l->command3.caption, "Lastweek");
    l->close();
}

// --- dispatch

TEST_F(MenulistTest, PlanButtonHandsTheSelectedDayToThePlanMaker) {
    // Stands in for the plan maker and records each opening together with the hand-off values at
    // that moment, so they can be checked after the click.
    testsupport::RecordingScreens rec{core::screen::menu11};
    auto l = open("menu1100");
    EXPECT_EQ(u(l->label()), "2003년  5월 2주");
    EXPECT_EQ(u(l->header(4)), "   05 / 07 (수)");
    EXPECT_EQ(l->week.ymd8, "24");
    EXPECT_EQ(l->ctx.workdata, work_folder);

    // click() takes the caption along with the button and acts only when the two belong together,
    // so the test passes the caption the button shows now.
    EXPECT_TRUE(l->click(WorkButton::command1, l->command1.caption));
    ASSERT_EQ(rec.openings().size(), 1u);
    const auto& o = rec.openings()[0];
    // The new window's caption is the launcher's title, a dot and the header of the selected day,
    // including the header's three leading blanks.
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "식단짜기--학교.식당.1라인.중식.   05 / 07 (수)");
    EXPECT_EQ(core::text_arg(o.with, 1), "menu1100");
    EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030507");
    EXPECT_EQ(core::text_of(o.state.tymd(8)), "24");
    EXPECT_EQ(core::text_of(o.state.tdata(7)), "1111 ");
    EXPECT_EQ(o.state.tdir(1), "basedata\\");
    EXPECT_EQ(o.state.tdir(2), work_folder);
    EXPECT_EQ(o.state.tdir(3), "sfdbf");
    // The screen is marked as open in olist under its own short code, not under the screen name it
    // was opened by.
    EXPECT_EQ(core::olist_state("me11"), 1);

    // A caption that no longer is the keyword's does nothing.
    rec.clear();
    EXPECT_FALSE(l->click(WorkButton::command1, "MenuPlan"));
    EXPECT_TRUE(rec.openings().empty());
    l->close();
}

// The table is needed because neither the window caption nor the mode follows from the button
// alone. On menu4240 the second button shows 소물인쇄, yet its window is titled 종합인쇄 and gets mode
// menu3200, while the other two buttons pass menu4240.
TEST_F(MenulistTest, WorkButtonsOpenTheirScreensWithModeAndCaption) {
    struct Case {
        const char* code;
        WorkButton button;
        std::string_view screen;
        const char* olist_code;
        const char* caption_prefix;
        const char* mode;
    } cases[] = {
        {"menu1100", WorkButton::command2, core::screen::menu12, "me12", "경비계산--", "menu1100"},
        {"menu1100", WorkButton::command6, core::screen::report2, "rep2", "주간계획인쇄--",
         "menu1100"},
        {"menu2100", WorkButton::command2, core::screen::menu31, "me32", "시장물가--", "menu3200"},
        {"menu3100", WorkButton::command1, core::screen::menu31, "me31", "식품입출--", "menu3100"},
        {"menu3100", WorkButton::command2, core::screen::menu31, "me32", "소물입출--", "menu3200"},
        {"menu4240", WorkButton::command1, core::screen::menu31, "me32", "종합인쇄--", "menu4240"},
        {"menu4240", WorkButton::command2, core::screen::menu31, "me32", "종합인쇄--", "menu3200"},
        {"menu4240", WorkButton::command6, core::screen::menu31, "me32", "종합인쇄--", "menu4240"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so openings() starts empty and the size check below counts this
        // case's click alone.
        testsupport::RecordingScreens rec{core::screen::menu12, core::screen::menu31,
                                          core::screen::report2};
        auto l = open(c.code);
        // A reference into the launcher, valid while l lives. Any button other than the first two
        // falls through to command6, which suits the cases listed.
        const std::string& shown = c.button == WorkButton::command1   ? l->command1.caption
                                   : c.button == WorkButton::command2 ? l->command2.caption
                                                                      : l->command6.caption;
        l->click(c.button, shown);
        ASSERT_EQ(rec.openings().size(), 1u) << c.code << " " << c.olist_code;
        const auto& o = rec.openings()[0];
        EXPECT_EQ(o.code, c.screen) << c.code;
        EXPECT_EQ(u(core::text_arg(o.with, 0)),
                  std::string(c.caption_prefix) + "학교.식당.1라인.중식.   05 / 07 (수)")
            << c.code;
        EXPECT_EQ(core::text_arg(o.with, 1), c.mode) << c.code;
        EXPECT_EQ(core::olist_state(c.olist_code), 1) << c.code;
        // The menu31 screen finds the work folder in tdir(4), while report2 below reads it from
        // tdir(2).
        if (c.screen == core::screen::menu31) {
            EXPECT_EQ(o.state.tdir(4), work_folder) << c.code;
        }
        // The weekly report covers the whole week, not the selected day: tymd(1) is Sunday 4 May
        // and tymd(7) Saturday 10 May.
        if (c.screen == core::screen::report2) {
            EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030504");
            EXPECT_EQ(core::text_of(o.state.tymd(7)), "20030510");
            EXPECT_EQ(o.state.tdir(2), work_folder);
        }
        l->close();
        // Several cases share the code me32. Without this reset the mark of an earlier case would
        // satisfy the check of a later one.
        core::olist_mark(c.olist_code, 0);
    }
}

TEST_F(MenulistTest, AClickFirstClosesTheOpenWorkScreens) {
    testsupport::RecordingScreens rec{core::screen::menu12};
    int closed = 0;
    core::olist_mark("me31", 1);
    // This closer takes itself off the register, as a real screen would on closing, so a second
    // one has to be registered for the click itself.
    core::register_open_screen("me31", [&] {
        ++closed;
        core::forget_open_screen("me31");
    });
    auto l = open("menu1100");
    closed = 0;  // the first refresh closes them too
    // Registered after the first refresh, so the single call counted below can come only from the
    // click.
    core::register_open_screen("me31", [&] { ++closed; });
    l->click(WorkButton::command2, l->command2.caption);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rec.codes(), std::vector<std::string>{"menu12"});
    // The closer holds a reference to the local counter, so it must leave the register before this
    // test returns.
    core::forget_open_screen("me31");
    l->close();
}

// --- combined paths and tab switches

class MenulistCombinedTest : public MenulistTest {
protected:
    // A second serving line that serves two meal times, selected itself.
    void combined_line() {
        xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
        // The id1 value "g@" marks the selected node and "g " the others. The lunch loses its mark
        // first, so that the new line is the one selected node.
        lc.scan([](xbase::Table& t) {
            if (t.str("id1") == "g@") t.replace("id1", "g ");
            return true;
        });
        // The closing "@" in the code marks a path that combines the meal times below it. Their
        // codes, 1121 and 1122, extend the line's own 112 by one digit.
        node("g@", "112 @", "2라인", "line2");
        node("g ", "1121", "조식", "breakfast");
        node("g ", "1122", "석식", "supper");
        core::g().ldata(3) = pad_bytes(K("2라인"), 20);
        // No single meal time is chosen, so its name is blank and the work folder below goes
        // straight from the line to the term.
        core::g().ldata(4) = std::string(20, ' ');
        core::g().ldata(7) = "112 @";
        core::g().ldir(2) = "workdata\\school\\hall\\line2\\y2003\\";
        make(line2(), datastore::Folder::work, "sfdbf1");
        make(line2(), datastore::Folder::work, "ctdfood");
        auto t = xbase::Table::open(line2() / "sfdbf1.dbf");
        // Both meal times get a dish at position 1 of Monday 5 May. The dish text is the meal's
        // own four-digit code, so a grid cell shows which meal time its row came from.
        for (const char* id2 : {"1121 ", "1122 "}) {
            t->append_blank();
            t->replace("yyyy", "2003");
            t->replace("mm", "05");
            t->replace("dd", "05");
            t->replace("n", " 1");
            t->replace("menu", std::string(id2, 4));
            t->replace("id2", id2);
        }
    }
    fs::path line2() const { return root() / "workdata/school/hall/line2/y2003"; }
    // Moves the grid table to record r and leaves it there. The gcolor checks after calls to
    // cell() read that same row.
    std::string cell(Launcher& l, std::uint32_t r, const char* field) {
        l.grid().go(r);
        return std::string(xbase::rtrim(l.grid().str(field)));
    }
};

TEST_F(MenulistCombinedTest, CombinedLauncherStacksItsMealTimesAndOpensTheCombinedPlan) {
    combined_line();
    testsupport::RecordingScreens rec{core::screen::menu11, core::screen::report23};
    auto l = open("menu1100");
    EXPECT_EQ(l->ctx.workdata, "workdata\\school\\hall\\line2\\y2003\\");
    EXPECT_EQ(cell(*l, 1, "mmon"), "1121");
    EXPECT_EQ(cell(*l, 2, "mmon"), "1122");
    // Still on row 2, where the last cell() call left the table: the second meal time's row
    // carries a colour in the combined stack.
    EXPECT_NE(l->grid().num("gcolor"), 0);
    EXPECT_FALSE(l->command1.visible);  // no plan maker on a combined path
    EXPECT_EQ(l->button_screen(WorkButton::command1), "");

    // The plan button, were it pressed: me11 marked, nothing opened.
    l->menu11();
    EXPECT_EQ(core::olist_state("me11"), 1);
    EXPECT_TRUE(rec.openings().empty());

    l->click(WorkButton::command6, l->command6.caption);
    ASSERT_EQ(rec.codes(), std::vector<std::string>{"report23"});
    const auto& o = rec.openings()[0];
    EXPECT_EQ(core::olist_state("re23"), 1);
    EXPECT_EQ(o.state.tdir(2), l->ctx.comndata);
    EXPECT_EQ(o.state.tdir(4), l->ctx.comndata);
    // The blank meal name leaves two dots in a row, one before it and one before the day.
    EXPECT_EQ(u(core::text_arg(o.with, 0)), "주간계획인쇄--학교.식당.2라인..   05 / 07 (수)");
    l->close();
}

TEST_F(MenulistCombinedTest, TabSwitchRefillsTheGridFromTheNewPath) {
    combined_line();
    fs::create_directories(root() / "workdata/school/hall/line2/supper/y2003");
    const fs::path supper = root() / "workdata/school/hall/line2/supper/y2003";
    make(supper, datastore::Folder::work, "sfdbf1");
    make(supper, datastore::Folder::work, "ctdfood");
    {
        auto t = xbase::Table::open(supper / "sfdbf1.dbf");
        t->append_blank();
        t->replace("yyyy", "2003");
        // Friday 9 May at position 3, a cell that the combined rows on Monday do not touch, so old
        // and new content cannot be confused.
        t->replace("mm", "05");
        t->replace("dd", "09");
        t->replace("n", " 3");
        t->replace("menu", K("저녁밥"));
        t->replace("id2", "1122 ");
    }
    auto* form = new launcher::ui::menulist("menu1100");
    form->show();
    Launcher& l = form->logic();
    // Checked before the click, since the rest of the test relies on the third tab being the
    // supper.
    ASSERT_EQ(l.ctx.tab(3).code, "1122 ");
    form->tab_clicked(3);
    EXPECT_EQ(l.ctx.id2, "1122 ");
    EXPECT_EQ(core::g().ldata(7), "1122 ");
    // Position 3 puts the dish in row 3, and its date puts it in the Friday column.
    EXPECT_EQ(u(cell(l, 3, "mfri")), "저녁밥");
    EXPECT_EQ(cell(l, 1, "mmon"), "");  // the combined stack is gone
    EXPECT_EQ(l.grid().num("gcolor"), 0);
    EXPECT_TRUE(l.command1.visible);
    EXPECT_TRUE(form->button(1)->isVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "식단짜기--학교.식당.2라인.석식");
    // The same week and day as before.
    EXPECT_EQ(l.week.ymd8, "24");
}

// --- days and weeks

TEST_F(MenulistTest, DaySelectionAndWeekStepsMoveTheWorkingDate) {
    plan("20030514", " 1", "비빔밥");
    auto l = open("menu1100");
    // Header days count from 1 for Sunday, so day 1 of this week is 4 May.
    l->headclick(1);
    EXPECT_EQ(l->week.ymd8, "21");
    EXPECT_EQ(moves_.back(), "2003.05.04");
    EXPECT_EQ(l->marked_day, 1);

    l->headclick(4);
    // tdata(4) carries a one-shot flag between a step and the selection that follows. A selection
    // may clear its own flag but must leave other text alone.
    core::g().tdata(4) = std::string("keep");  // not the one-shot flag: left alone
    l->headclick(4);
    EXPECT_EQ(core::text_of(core::g().tdata(4)), "keep");

    // A week step keeps the weekday: Wednesday 7 May becomes Wednesday 14 May, day 4 of week 3.
    l->week_forward();
    EXPECT_EQ(l->week.ymd[0], "20030511");
    EXPECT_EQ(l->week.ymd8, "34");
    EXPECT_EQ(moves_.back(), "2003.05.14");
    EXPECT_EQ(core::text_of(core::g().tdata(4)), "");  // the week step's flag is consumed
    xbase::Table& grid = l->grid();
    grid.go(1);
    EXPECT_EQ(u(xbase::rtrim(grid.str("mwed"))), "비빔밥");

    // Two steps back from 14 May pass 7 May and end on 30 April. The week of 27 April to 3 May is
    // still labelled as the first of May, although both its Sunday and the selected day lie in
    // April.
    l->week_back();
    l->week_back();
    EXPECT_EQ(l->week.ymd[0], "20030427");
    EXPECT_EQ(moves_.back(), "2003.04.30");
    EXPECT_EQ(u(l->label()), "2003년  5월 1주");
    grid.go(1);
    EXPECT_EQ(xbase::rtrim(grid.str("mwed")), "");
    l->close();
}

TEST_F(MenulistTest, WorkingDateThatIsNoDateOpensOnTheWeekOfToday) {
    // Well formed but not in the calendar, so the launcher must fall back to today and still fill
    // a complete grid.
    date_ = "2003.02.30";
    auto l = open("menu1100");
    const auto today = core::parse_working_date(core::start_day());
    ASSERT_TRUE(today);
    const std::string key = std::to_string(core::date_key(today->year, today->month, today->day));
    EXPECT_EQ(l->week.selected_key(), key);
    EXPECT_EQ(l->grid().record_count(), 10u);
    l->close();
}

// --- the form

TEST_F(MenulistTest, FormsHeaderAndWeekButtonsMoveTheWorkingDate) {
    auto* form = new launcher::ui::menulist("menu1100");
    form->show();
    // A real mouse click on the header, which tests the form's wiring as well as the logic. Day 6
    // is Friday 9 May.
    click_header(form->grid1(), 6);
    EXPECT_EQ(moves_.back(), "2003.05.09");
    EXPECT_EQ(form->logic().marked_day, 6);
    form->button(4)->click();
    EXPECT_EQ(moves_.back(), "2003.05.16");
    EXPECT_EQ(form->label1()->text().toStdString(), "2003년  5월 3주");
    // Two weeks back from 16 May gives 2 May, with the Friday chosen by the header click kept
    // throughout.
    form->button(3)->click();
    form->button(3)->click();
    EXPECT_EQ(moves_.back(), "2003.05.02");
}

// The day header keeps the height its captions need, the marked day's bold
// one included, without measuring them at every change.
TEST_F(MenulistTest, TheDayHeaderIsAsTallAsItsCaptionsNeed) {
    auto* form = new launcher::ui::menulist("menu1100");
    form->show();
    // Day 0 stands for the form as first shown, with no header clicked; day 6 then checks the
    // height with a bold caption.
    for (int day : {0, 6}) {
        if (day) click_header(form->grid1(), day);
        // A plain header on the same model measures the captions afresh and gives the height to
        // compare with. The form's own header may exceed it by up to two pixels but must not be
        // lower.
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(form->grid1()->model());
        const int need = plain.sizeHint().height();
        const int own = form->grid1()->horizontalHeader()->sizeHint().height();
        EXPECT_GE(own, need) << day;
        EXPECT_LE(own, need + 2) << day;
        EXPECT_GE(form->grid1()->horizontalHeader()->height(), need) << day;
    }
    form->close();
}

TEST_F(MenulistTest, FormShowsTheWeekAndEnablesOnlyRegisteredScreens) {
    testsupport::RecordingScreens rec{core::screen::menu31};
    plan("20030507", " 2", "국");
    // Opens the launcher by its screen code, as the program does, and not through its constructor.
    // It is unregistered again right after, so the registration does not last into other tests.
    launcher::register_screens();
    ASSERT_TRUE(core::open_screen(core::screen::menulist, {std::string("menu3100")}));
    core::unregister_screen(core::screen::menulist);
    launcher::ui::menulist* form = nullptr;
    // open_screen() hands back no form, so it is looked up among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<launcher::ui::menulist*>(w)) form = m;
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "입고출고--학교.식당.1라인.중식");
    EXPECT_EQ(form->label1()->text().toStdString(), "2003년  5월 2주");
    EXPECT_TRUE(form->button(1)->isVisible());
    EXPECT_TRUE(form->button(2)->isVisible());
    EXPECT_FALSE(form->button(6)->isVisible());  // two work buttons on the in/out launcher
    EXPECT_TRUE(form->button(1)->isEnabled());
    auto* model = form->grid_model();
    EXPECT_EQ(model->rowCount(), 10);
    // Model rows and columns count from 0: position 2 is row 1, and Wednesday, day 4, is column 3.
    EXPECT_EQ(model->data(model->index(1, 3), Qt::DisplayRole).toString().toStdString(), "국");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              "   05 / 07 (수)");

    // A click on a header selects that day and marks its header.
    form->select_day(6);
    EXPECT_EQ(moves_.back(), "2003.05.09");
    // select_day() counts days from 1 and the model's sections from 0, so day 6 is section 5.
    EXPECT_TRUE(model->headerData(5, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    form->button(2)->click();
    ASSERT_EQ(rec.openings().size(), 1u);
    EXPECT_EQ(core::text_arg(rec.openings()[0].with, 1), "menu3200");
    EXPECT_EQ(core::text_of(rec.openings()[0].state.tymd(1)), "20030509");

    // Nothing registered for the planning launcher's cost sheet: disabled.
    auto* plan_form = new launcher::ui::menulist("menu1100");
    plan_form->show();
    EXPECT_FALSE(plan_form->button(2)->isEnabled());
    EXPECT_TRUE(plan_form->button(5)->isEnabled());  // help: the file or its download
}

TEST_F(MenulistTest, PlainPathWithoutDayPlansReturnsToALoginOnceTheCloseIsOver) {
    testsupport::DialogScript script;
    // The message is expected in this test, so it is answered here and does not reach the script
    // that fails on unexpected boxes.
    script->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
    fs::remove(work() / "sfdbf1.dbf");
    QPointer<launcher::ui::menulist> form = new launcher::ui::menulist("menu1100");
    std::vector<std::string> calls;
    // Both hooks hold references to this test's locals; LauncherFixture::TearDown puts the saved
    // windows back.
    core::windows().cleanup = [&] {
        // The launcher that sent the user back has finished closing.
        const bool over = form.isNull() || (!form->isVisible() && form->logic().slot() == 0);
        calls.push_back(over ? "cleanup after close" : "cleanup during close");
        return true;
    };
    core::windows().create_login = [&] { calls.push_back("login"); };
    form->show();
    // The return to the login runs from posted events, not inside show(). The limit of five rounds
    // makes a missing call fail the comparison below instead of looping forever.
    for (int i = 0; i < 5 && calls.size() < 2; ++i) QApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"cleanup after close", "login"}));
    EXPECT_EQ(core::text_of(core::g().tdata(5)), "");
    EXPECT_TRUE(xbase::WorkAreas::global().aliases().empty());
    EXPECT_EQ(core::g().menuc, 0);
    // Its slot was freed before the cleanup emptied olist.
    EXPECT_TRUE(slot_row(1).first);
}

// --- editing from the grid and the order-period controls, in the form

TEST_F(MenulistTest, RightClickPopupChoiceAndEnterActOnTheGrid) {
    testsupport::RecordingScreens rec{core::screen::menu11};
    plan("20030507", " 1", "밥");
    plan("20030507", " 2", "국");
    core::create_lpopup();
    auto* form = new launcher::ui::menulist("menu1100");
    form->show();
    auto* model = form->grid_model();
    ASSERT_EQ(model->data(model->index(1, 3), Qt::DisplayRole).toString(), QString::fromUtf8("국"));

    // Cell positions count from 0, so this is the first dish of Wednesday.
    ASSERT_TRUE(form->cell_right_click(0, 3));
    core::lpopup* popup = core::g().lpopup;
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->button(4)->text(), QString::fromUtf8("삭제"));
    EXPECT_EQ(u(popup->caption()), "밥");
    popup->button(4)->click();  // 삭제 of row 1
    EXPECT_FALSE(popup->isVisible());
    // Gives events posted by the choice time to run before the grid is read. Deleting the first
    // dish moves the second up, leaving no gap in row 1.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(model->data(model->index(0, 3), Qt::DisplayRole).toString(), QString::fromUtf8("국"));
    EXPECT_EQ(model->data(model->index(1, 3), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(core::g().tdir(5), "");

    // The header's pop-up selects its day first.
    ASSERT_TRUE(form->header_right_click(2));
    EXPECT_EQ(moves_.back(), "2003.05.05");
    EXPECT_EQ(popup->button(2)->text(), QString::fromUtf8("일간복사"));
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());

    // Enter in a cell opens the plan maker for the selected day.
    form->grid1()->setFocus();
    QTest::keyClick(form->grid1(), Qt::Key_Return);
    ASSERT_EQ(rec.openings().size(), 1u);
    // The day comes from the header selection just made, not from the Wednesday used earlier.
    EXPECT_EQ(core::text_of(rec.openings()[0].state.tymd(1)), "20030505");
    core::release_lpopup();
}

TEST_F(MenulistTest, OnlyTheOrderingFormShowsTheFormatAndPeriod) {
    auto* planning = new launcher::ui::menulist("menu1100");
    planning->show();
    EXPECT_FALSE(planning->period_row()->isVisible());

    auto* form = new launcher::ui::menulist("menu2100");
    form->show();
    ASSERT_TRUE(form->period_row()->isVisible());
    EXPECT_FALSE(form->label3()->isVisible());  // weekly: the monthly controls hidden
    form->optiongroup1()->button(2)->click();
    EXPECT_EQ(form->logic().period.format, launcher::OrderFormat::monthly);
    EXPECT_TRUE(form->label3()->isVisible());
    EXPECT_EQ(form->label3()->text(), QString::fromUtf8("신규작성기간"));
    // The year and month boxes start from the working date, with the month shown in two digits.
    EXPECT_EQ(form->spinner1()->value(), 2003);
    EXPECT_EQ(form->spinner2()->text(), "05");
    EXPECT_TRUE(form->optiongroup2()->button(1)->isVisible());
    EXPECT_FALSE(form->optiongroup2()->button(3)->isVisible());
    // With the first choice in force, a selected day goes into the from box along with its
    // weekday.
    form->select_day(3);
    EXPECT_EQ(form->text3()->text(), QString::fromUtf8("2003.05.06.화"));
    form->optiongroup2()->button(2)->click();  // 까지: the until box next
    // Choosing the until box sets the flag, and the first selection after it uses that flag up
    // without filling a box. The second one, Friday 9 May, is what lands in the until box, while
    // the from box keeps 6 May.
    form->select_day(4);                       // the one-shot flag of the choice
    form->select_day(6);
    EXPECT_EQ(form->text4()->text(), QString::fromUtf8("2003.05.09.금"));
    EXPECT_EQ(form->text3()->text(), QString::fromUtf8("2003.05.06.화"));
}

}  // namespace
