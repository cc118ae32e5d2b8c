// The chooser: the show step's inputs and defaults by mode, day, week and
// range picking with the calendar moves and the suppression flag, the
// order-sheet month's first and last order day, the tabs by caption family,
// the lifecycle of the form, the print dispatch with its hand-off values and
// registrations, and the cost-data copy.

#include "launcher/chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/ui/llist.h"
#include "platform/qtext.h"
#include "launcher_fixture.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using launcher::Chooser;
using launcher::ChooserAction;
using xbase::K;
using xbase::pad_bytes;

using namespace launchertest;

// Posted events and deferred deletions of closed forms done.
void settle() {
    QApplication::processEvents();
    // Deletions asked for with deleteLater are not sure to be carried out by processEvents outside
    // a running event loop, so they are sent by name. Without this a QPointer to a closed form
    // could still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Global slots hold either a number or a string, and this lets both be compared as text: 3.0 gives
// "3". "%g" keeps six significant digits, so a date key held as a number would read 2.00305e+07
// and fail its comparison.
std::string text(const core::Value& v) {
    if (std::holds_alternative<double>(v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
        return buf;
    }
    return core::text_of(v);
}

// Sets up a lunch and a dinner folder under one serving line. inputs() fills the globals that the
// chooser reads when shown, and shown() does both steps. order(), cost() and the inherited plan()
// put rows into the work tables, while rows(), cell() and slot_deleted() read back what the
// chooser made of them.
class ChooserTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        // The window hooks are shared by the whole process, and a test may install one that
        // captures its own locals, so each test begins with none.
        core::windows() = core::Windows{};
        program_tables();
        templates({"menu0000", "sfdbf21", "sfdbf241"});

        // A serving line with two meal times: tab 1 the line, 2 lunch, 3 dinner.
        lunch_tree();
        node("g ", "1112", "석식", "dinner");
        term();
        lunch_globals();
        for (const fs::path& f : {work(), dinner()})
            work_tables(f, {"sfdbf1", "ctdfood", "sfdbf2", "sfdbf22"});

        // A fixed working date keeps the results independent of the clock. The mover only counts
        // its calls, which lets a test show that picking in the chooser leaves the working date
        // alone.
        core::set_working_date_source([] { return std::string("2003.05.07"); });
        core::set_working_date_mover([this](int, int, int) {
            ++moves_;
            return true;
        });
    }
    void TearDown() override {
        // The test body has ended, so its local widgets are gone. What is left are forms still
        // open on the heap, deleted here before the base fixture takes down what they were built
        // on.
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        QApplication::processEvents();
        LauncherFixture::TearDown();
    }

    fs::path dinner() const { return root() / "workdata/school/hall/line1/dinner/y2003"; }
    // The opener's inputs.
    void inputs(int mode, const char* caption, const char* date, std::string ymda = "",
                std::string ymdb = "") {
        // Mode 0 picks a day, 1 a week and 2 a range. The date is always given as eight digits and
        // split by position, "20030507" into "2003", "05" and "07". An empty ymdb leaves the last
        // day for the chooser to work out.
        auto& g = core::g();
        g.tdata(1) = static_cast<double>(mode);
        g.tdata(3) = K(caption);
        g.tdata(7) = "1111 ";
        const std::string d(date);
        g.ymd(1) = d.substr(0, 4);
        g.ymd(2) = d.substr(4, 2);
        g.ymd(3) = d.substr(6, 2);
        g.ymda = ymda;
        g.ymdb = ymdb;
    }
    std::unique_ptr<Chooser> shown(int mode, const char* caption, const char* date,
                                   std::string ymda = "", std::string ymdb = "") {
        inputs(mode, caption, date, std::move(ymda), std::move(ymdb));
        auto c = std::make_unique<Chooser>();
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // The caller gets the chooser even when the show step failed.
        EXPECT_TRUE(c->show());
        return c;
    }
    // The dish in row r, day column d of the chooser's grid.
    std::string cell(Chooser& c, std::uint32_t r, int d) {
        // Moves the grid's record pointer to row r. Days count from 1 for Sunday while day_fields
        // counts from 0, so Friday, day 6, is element 5.
        xbase::Table& g = c.grid();
        g.go(r);
        return std::string(
            xbase::rtrim(g.str(launcher::day_fields[static_cast<std::size_t>(d - 1)])));
    }
    // Adds one order row for the day in key: "20030502" fills ym with "200305" and the other three
    // fields with its parts. The table is opened directly from the folder, not through the work
    // areas the chooser uses.
    void order(const fs::path& folder, const char* key) {
        auto t = xbase::Table::open(folder / "ctdfood.dbf");
        t->append_blank();
        t->replace("ym", std::string(key, 6));
        t->replace("yyyy", std::string(key, 4));
        t->replace("mm", std::string(key + 4, 2));
        t->replace("dd", std::string(key + 6, 2));
    }
    // Adds one cost row for a day. Everything but the date and the foodstuff is the same in each
    // row. The date and id2 are filled on purpose: the copy must leave them blank, which a row
    // without them could not show. sfdbf2 names the dish in menu, where the other table has fss.
    void cost(const fs::path& folder, const char* table, const char* key, const char* food) {
        auto t = xbase::Table::open(folder / (std::string(table) + ".dbf"));
        t->append_blank();
        t->replace("yyyy", std::string(key, 4));
        t->replace("mm", std::string(key + 4, 2));
        t->replace("dd", std::string(key + 6, 2));
        t->replace("foodstuffs", K(food));
        t->replace("std1", "s1");
        t->replace("unit", "kg");
        t->replace("mass", 1.5);
        t->replace("uprice", 100.0);
        t->replace("price", 150.0);
        t->replace("ssort", "1");
        t->replace("id2", "1111 ");
        if (std::string(table) == "sfdbf2")
            t->replace("menu", K("국"));
        else
            t->replace("fss", K("채소"));
    }
    bool slot_deleted(int n) { return slot_row(n).first; }
    // Returns the chosen fields of each row of an open table, trimmed on both sides, in the order
    // of the scan. The table must already be in a work area.
    std::vector<std::vector<std::string>> rows(const char* table,
                                               std::initializer_list<const char*> fields) {
        std::vector<std::vector<std::string>> out;
        xbase::WorkAreas::global().get(table).scan([&](xbase::Table& t) {
            std::vector<std::string> r;
            for (const char* f : fields) r.emplace_back(xbase::trim(t.str(f)));
            out.push_back(r);
            return true;
        });
        return out;
    }

    // Answers are queued before the call that will ask, since the question comes up inside that
    // call.
    testsupport::DialogScript dialogs_;
    int moves_ = 0;
};

// The beginning of a caption decides what the chooser offers and what OK does. These three stand
// for printing, picking a range for another screen, and copying cost data.
const char* const menu_sheet = "인쇄하기--식단표--";
const char* const range_order = "범위선택--발주서편집--기간";
const char* const copy_costs = "날짜선택--경비계산 자료복사--중식";

// --- show step, modes and picking

TEST_F(ChooserTest, RangeModeDefaultsFromTheSaturdaysMonth) {
    struct Case {
        const char* date;
        const char* ymda;
        const char *from, *until_key;
        int month;
    } cases[] = {
        {"20030507", "20030507", "2003.05.07.수", "20030531", 5},
        // The week of 30 April ends on 3 May: the spinners show May.
        {"20030430", "20030430", "2003.04.30.수", "20030531", 5},
        {"20031210", "20031210", "2003.12.10.수", "20031231", 12},
    };
    for (const Case& k : cases) {
        auto c = shown(2, menu_sheet, k.date, k.ymda);
        SCOPED_TRACE(k.date);
        EXPECT_EQ(c->from_box, K(k.from));
        EXPECT_EQ(core::g().ymdb, k.until_key);
        EXPECT_EQ(c->year, 2003);
        EXPECT_EQ(c->month, k.month);
        EXPECT_EQ(c->marked_day, 4);  // Wednesday
        EXPECT_TRUE(c->layout.until && c->layout.option && c->layout.monthly);
        // Closing frees the slot before the next case opens its own chooser.
        c->close();
    }
    auto c = shown(2, menu_sheet, "20030507", "20030507");
    EXPECT_EQ(c->until_box, K("2003.05.31.토"));
    // The week that holds 1 May, 27 April to 3 May, is the first, so 4 to 10 May is the second.
    EXPECT_EQ(c->label(), K("2003년  5월 2주"));
    EXPECT_EQ(moves_, 0);  // the working date never moves
}

TEST_F(ChooserTest, RangeSpinnersEndsAndWeekStepsMoveTheRightThings) {
    auto c = shown(2, menu_sheet, "20030507", "20030507");
    c->week_back();  // "부터": the dates remain, the weekday too
    EXPECT_EQ(core::g().ymda, "20030507");
    EXPECT_EQ(core::g().ymdb, "20030531");
    EXPECT_EQ(c->week.key(1), "20030427");
    EXPECT_EQ(c->marked_day, 4);

    // A spin puts the end being edited on the first of the month and brings its week into view; 1
    // June 2003 is a Sunday and so starts that week. The other end is not touched, even though the
    // range now begins after it ends.
    c->spin(2003, 6);
    EXPECT_EQ(core::g().ymda, "20030601");
    EXPECT_EQ(c->from_box, K("2003.06.01.일"));
    EXPECT_EQ(c->week.key(1), "20030601");
    EXPECT_EQ(core::g().ymdb, "20030531");

    c->choose_end(2);  // to the until date's week; no date changes
    EXPECT_EQ(c->week.key(7), "20030531");
    EXPECT_EQ(core::g().ymda, "20030601");
    EXPECT_EQ(core::g().ymdb, "20030531");
    // The spinners follow the week on show, so going to the until date brings them back from June
    // to May.
    EXPECT_EQ(c->month, 5);

    c->spin(2003, 6);  // "까지": the last day moves
    EXPECT_EQ(core::g().ymdb, "20030601");
    EXPECT_EQ(core::g().ymda, "20030601");
    // The week on show is 1 to 7 June, so the Saturday header gives the 7th, and it goes to the
    // until date because that end was chosen above.
    c->headclick(7);  // a pick sets the end being edited
    EXPECT_EQ(core::g().ymdb, "20030607");
    // Neither the spins nor the change of end leave the suppression flag set, otherwise the next
    // header click would not change the date.
    EXPECT_TRUE(std::get<std::string>(core::g().tdata(4)).empty());
}

TEST_F(ChooserTest, SpunBoxesNameTheWeekdayInTheLanguageOfTheMoment) {
    auto c = shown(2, menu_sheet, "20030507", "20030507");
    c->spin(2003, 6);
    EXPECT_EQ(c->from_box, K("2003.06.01.일"));
    // The language switched while the chooser stays open: the next step
    // speaks it, in both ends.
    core::g().clanguage = "english";
    c->spin(2003, 7);
    EXPECT_EQ(c->from_box, "2003.07.01.Tue");
    c->choose_end(2);
    c->spin(2003, 8);
    EXPECT_EQ(c->until_box, "2003.08.01.Fri");
    // The box has to read the same as the text built straight from the date key, so the two ways
    // of writing a date cannot drift apart.
    EXPECT_EQ(c->until_box, launcher::date_box_text("20030801"));
    core::g().clanguage = "local";
    c->spin(2003, 9);
    EXPECT_EQ(c->until_box, K("2003.09.01.월"));
}

TEST_F(ChooserTest, LastDayEqualToTheStartChoosesUntil) {
    // The opening date, 7 May, equals the last day and not the first. Editing therefore starts at
    // the until end, and both dates stay as they were given.
    auto c = shown(2, menu_sheet, "20030507", "20030502", "20030507");
    EXPECT_EQ(c->end, 2);
    EXPECT_EQ(core::g().ymda, "20030502");
    EXPECT_EQ(core::g().ymdb, "20030507");
}

TEST_F(ChooserTest, WeekModeTakesWholeWeeksAndDayModeOneDay) {
    core::g().tdata(2) = std::string("200305");
    auto c = shown(1, menu_sheet, "20030507");
    EXPECT_EQ(core::g().ymda, "20030504");
    EXPECT_EQ(core::g().ymdb, "20030510");
    EXPECT_EQ(text(core::g().tdata(2)), "20030510");  // the Saturday, whatever it held
    EXPECT_FALSE(c->layout.monthly);
    // In week mode a header click cannot narrow the period: it still begins on Sunday the 4th.
    c->headclick(2);
    EXPECT_EQ(core::g().ymda, "20030504");
    c->week_forward();
    EXPECT_EQ(core::g().ymda, "20030511");
    EXPECT_EQ(core::g().ymdb, "20030517");
    EXPECT_EQ(c->label(), K("2003년  5월 3주"));
    c->week_forward();
    c->week_forward();
    // Two more steps lead from 11 May to the week of 25 to 31 May, the fifth. The next one, 1 to 7
    // June, is counted in its own month again.
    EXPECT_EQ(c->week.key(7), "20030531");
    EXPECT_EQ(c->week.week_digit(), '5');
    c->week_forward();
    EXPECT_EQ(c->label(), K("2003년  6월 1주"));
    c->close();

    // The plans are written before the second chooser is shown, because its grid is filled from
    // them. Their row numbers, " 1" and " 2", are the grid rows looked at below.
    plan("20030509", " 1", "쌀밥");
    plan("20030516", " 2", "미역국");
    auto d = shown(0, "인쇄하기--급식일지--", "20030507");
    EXPECT_EQ(cell(*d, 1, 6), K("쌀밥"));
    EXPECT_EQ(core::g().ymda, "20030507");
    EXPECT_FALSE(d->layout.until || d->layout.option);
    d->headclick(6);
    EXPECT_EQ(core::g().ymda, "20030509");
    // A step keeps the weekday in day mode: Friday the 9th becomes Friday the 16th, and the chosen
    // date moves along.
    d->week_forward();
    EXPECT_EQ(core::g().ymda, "20030516");
    EXPECT_EQ(d->marked_day, 6);
    EXPECT_EQ(d->from_box, K("2003.05.16.금"));
    // The week moved, the grid refilled from the day plans left open.
    EXPECT_EQ(cell(*d, 1, 6), "");
    EXPECT_EQ(cell(*d, 2, 6), K("미역국"));
    // Still ten rows: a refill replaces the week before and does not add to it.
    EXPECT_EQ(d->grid().record_count(), 10u);
    EXPECT_EQ(moves_, 0);
}

TEST_F(ChooserTest, SuppressionFlagMakesOnePickChangeOnlyTheHighlight) {
    auto c = shown(0, menu_sheet, "20030507");
    // The flag is used up by a single click. The first one moves the highlight to Monday and
    // leaves the date at the 7th; the second, on Tuesday, sets the 6th.
    core::g().tdata(4) = std::string("noaction");
    c->headclick(2);
    EXPECT_EQ(c->marked_day, 2);
    EXPECT_EQ(core::g().ymda, "20030507");
    c->headclick(3);
    EXPECT_EQ(core::g().ymda, "20030506");
}

TEST_F(ChooserTest, WeeklyPlanOffersOnlyTheWeeklyForm) {
    auto c = shown(1, "인쇄하기--주간계획--", "20030507");
    EXPECT_FALSE(c->monthly_offered);
    // A refused option is reported by the result and leaves the weekly form selected.
    EXPECT_FALSE(c->choose_option(2));
    EXPECT_EQ(c->option, 1);
    auto o = shown(1, "인쇄하기--발주서--", "20030507");
    EXPECT_TRUE(o->choose_option(2));
}

TEST_F(ChooserTest, OrderSheetMonthTakesItsFirstAndLastOrderDay) {
    // The days are added out of order, with one from April and one from June among them. The first
    // and last must come from comparing dates within the month, not from the position of the rows.
    for (const char* k : {"20030430", "20030530", "20030502", "20030515", "20030602"})
        order(work(), k);
    auto c = shown(1, "인쇄하기--발주서--", "20030507");
    ASSERT_TRUE(c->choose_option(2));
    // The month's order days are looked up on the spin, so the monthly form is chosen first.
    c->spin(2003, 5);
    EXPECT_EQ(core::g().ymda, "20030502");
    EXPECT_EQ(core::g().ymdb, "20030530");
    EXPECT_EQ(c->until_box, K("2003.05.30.금"));
    EXPECT_EQ(c->week.key(1), "20030427");  // the week of 1 May
    c->spin(2003, 7);                       // no orders: both blank
    EXPECT_EQ(core::g().ymda, "");
    EXPECT_EQ(core::g().ymdb, "");
    EXPECT_EQ(c->from_box, "");
    c->spin(2003, 6);  // a single order is first and last
    EXPECT_EQ(core::g().ymda, "20030602");
    EXPECT_EQ(core::g().ymdb, "20030602");
}

TEST_F(ChooserTest, SecondShowKeepsItsSlotAndClosingFreesIt) {
    auto c = shown(1, menu_sheet, "20030507");
    EXPECT_EQ(c->slot(), 1);
    inputs(1, menu_sheet, "20030514");
    // Showing the same chooser again reads the inputs anew but keeps slot 1. A second chooser
    // meanwhile gets slot 2, so the two do not share a grid table.
    ASSERT_TRUE(c->show());
    EXPECT_EQ(c->slot(), 1);
    EXPECT_EQ(c->week.key(1), "20030511");
    Chooser other;
    inputs(1, menu_sheet, "20030507");
    ASSERT_TRUE(other.show());
    EXPECT_EQ(other.slot(), 2);
    c->close();
    // Closing marks the slot's row as deleted and also closes the grid's work area, menu1.
    EXPECT_TRUE(slot_deleted(1));
    EXPECT_FALSE(xbase::WorkAreas::global().used("menu1"));
}

TEST_F(ChooserTest, PlainPathWithoutDayPlansLeadsToTheLogin) {
    fs::remove(work() / "sfdbf1.dbf");
    // Queued before the show step, which finds no day plans, asks this question and then gives up.
    // The chooser can still be closed after that.
    dialogs_->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
    inputs(0, menu_sheet, "20030507");
    Chooser c;
    EXPECT_FALSE(c.show());
    EXPECT_TRUE(c.close());
    EXPECT_EQ(text(core::g().tdata(5)), "");
}

// --- tabs by family

TEST_F(ChooserTest, TabClickSwitchesByCaptionFamily) {
    make(dinner(), datastore::Folder::work, "sfdbf1");
    QMainWindow main;
    core::windows().main_window = [&main] { return &main; };
    {
        auto c = shown(2, menu_sheet, "20030507", "20030507");
        EXPECT_EQ(c->ctx.tab(3).code, "1112 ");
        EXPECT_TRUE(c->click_tab(3));
        // For a print caption the tab changes the path of the whole program: the global path code
        // and the main window's title follow it. The week and the highlighted day stay.
        EXPECT_EQ(core::g().ldata(7), "1112 ");
        EXPECT_TRUE(main.windowTitle().contains(QString::fromUtf8("학교")));
        EXPECT_EQ(c->caption(), K(menu_sheet));  // its own caption stays
        EXPECT_EQ(c->week.key(1), "20030504");
        EXPECT_EQ(c->marked_day, 4);
        c->close();
    }
    // The block above left the dinner path in the globals. Lunch is put back so that the copy's
    // chooser can be seen to leave it alone.
    core::g().ldata(7) = "1111 ";
    main.setWindowTitle("before");
    // For the copy the tab only changes the chooser's own path. This hook makes the test fail if
    // the toolbar is filled again.
    core::windows().fill_toolbar_boxes = [] { FAIL() << "the toolbar is not the copy's"; };
    {
        auto c = shown(1, copy_costs, "20030507");
        EXPECT_TRUE(c->click_tab(3));
        EXPECT_EQ(c->ctx.id2, "1112 ");
        EXPECT_EQ(core::g().ldata(7), "1111 ");
        EXPECT_EQ(main.windowTitle(), "before");
        c->close();
    }
    {
        auto c = shown(2, range_order, "20030507");
        // A chooser picking a range for another screen keeps the path it was opened with, so the
        // tab is refused.
        EXPECT_FALSE(c->click_tab(3));
        EXPECT_EQ(c->ctx.id2, "1111 ");
    }
}

// --- dispatch

TEST_F(ChooserTest, DispatchHandsEachPrintScreenItsPeriodAndFolders) {
    // The recorder takes the place of the print screens and keeps, for each opening, the code, the
    // arguments and the globals at that moment. The hand-off is checked on that state, not on the
    // globals as they are later.
    testsupport::RecordingScreens screens(
        {core::screen::mprint, core::screen::report1, core::screen::menu213, core::screen::report2,
         core::screen::report23, core::screen::report3, core::screen::report33});
    const std::string workdata = core::g().ldir(2);

    // Menu sheet: the tabs in use, the range.
    auto c = shown(2, menu_sheet, "20030502", "20030502", "20030530");
    EXPECT_EQ(c->ok(), ChooserAction::stay);
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"mprint"});
    const core::Globals& m = screens.openings()[0].state;
    // The number of tabs comes first and then their codes in tab order: the line at 1, dinner at
    // 3.
    EXPECT_EQ(text(m.pdata(1, 1)), "3");
    EXPECT_EQ(text(m.pdata(2, 1)), "111  ");
    EXPECT_EQ(text(m.pdata(2, 3)), "1112 ");
    // tymd 1 and 7 carry the first and the last day of the period, for ranges and whole weeks
    // alike.
    EXPECT_EQ(text(m.tymd(1)), "20030502");
    EXPECT_EQ(text(m.tymd(7)), "20030530");
    EXPECT_EQ(m.tdir(1), "basedata\\");
    EXPECT_EQ(m.tdir(2), workdata);
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 1), "menu4110");
    EXPECT_EQ(core::olist_state("mprt"), 1);
    c->close();

    // Each row gives a caption and what OK must do with it. combined puts the chooser on a common
    // path, print is the argument of ok(), and an empty code means that no screen may open. The
    // food list is refused on a common path, while the daily log and the weekly plan go to a
    // different screen there.
    struct Case {
        const char* caption;
        int mode;
        bool combined;
        bool print;
        const char* code;
        ChooserAction action;
    } cases[] = {
        {"인쇄하기--급식일지--", 0, false, false, "report3", ChooserAction::stay},
        {"인쇄하기--급식일지--", 0, true, false, "report33", ChooserAction::stay},
        {"인쇄하기--주간계획--", 1, false, false, "report2", ChooserAction::stay},
        {"인쇄하기--주간계획--", 1, true, false, "report23", ChooserAction::stay},
        {"인쇄하기--식품List--", 0, false, false, "report1", ChooserAction::refreshed},
        {"인쇄하기--조리카드--", 0, false, true, "report1", ChooserAction::refreshed},
        {"인쇄하기--식품List--", 0, true, false, "", ChooserAction::none},
        {"인쇄하기--발주서--", 1, false, false, "menu213", ChooserAction::close},
        {"범위선택--자료이동--기간", 1, false, false, "", ChooserAction::close},
        {"다른것", 1, false, false, "", ChooserAction::none},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caption);
        screens.clear();
        auto d = shown(k.mode, k.caption, "20030507");
        if (k.combined) {
            // The common path is set by hand after the show step, with an id2 ending in "@" and
            // its own data folder. That folder, not the normal work folder, must then arrive in
            // tdir(2).
            d->ctx.id2 = "111 @";
            d->ctx.comndata = "workdata\\common\\";
        }
        // Picks Friday the 9th in day mode. In week mode the click changes nothing in the period,
        // so those rows still hand over 4 to 10 May.
        d->headclick(6);
        EXPECT_EQ(d->ok(k.print), k.action);
        if (*k.code == 0) {
            EXPECT_TRUE(screens.codes().empty());
            continue;
        }
        ASSERT_EQ(screens.codes(), std::vector<std::string>{k.code});
        const auto& o = screens.openings()[0];
        EXPECT_EQ(o.state.tdata(7), core::Value(d->ctx.id2));
        const std::string c8 = k.caption;
        if (c8.starts_with("인쇄하기--급식일지--")) {
            EXPECT_EQ(text(o.state.tymd(1)), "20030509");
            EXPECT_EQ(text(o.state.tymd(8)), "26");
            EXPECT_EQ(core::text_arg(o.with, 1), "menu4230");
        }
        if (c8.starts_with("인쇄하기--주간계획--")) {
            EXPECT_EQ(text(o.state.tymd(1)), "20030504");
            EXPECT_EQ(text(o.state.tymd(7)), "20030510");
        }
        EXPECT_EQ(o.state.tdir(2), k.combined ? "workdata\\common\\" : workdata);
        if (c8.starts_with("인쇄하기--식품List--") || c8.starts_with("인쇄하기--조리카드--")) {
            // ok(true) and ok(false) open the same screen; only the first character of its
            // argument tells them apart.
            EXPECT_EQ(core::text_arg(o.with, 1).substr(0, 1), k.print ? "2" : "1");
        }
        if (c8.starts_with("인쇄하기--발주서--")) {
            EXPECT_EQ(text(o.state.tdata(2)), "1");
            EXPECT_EQ(text(o.state.tdata(3)), K("2003년  5월 2주"));
            EXPECT_EQ(text(o.state.tymd(1)), "20030504");
            EXPECT_EQ(text(o.state.tymd(7)), "20030510");
        }
    }

    // Order sheet, monthly form.
    for (const char* k : {"20030502", "20030530"}) order(work(), k);
    screens.clear();
    auto o = shown(1, "인쇄하기--발주서--", "20030507");
    ASSERT_TRUE(o->choose_option(2));
    o->spin(2003, 5);
    EXPECT_EQ(o->ok(), ChooserAction::close);
    ASSERT_EQ(screens.codes().size(), 1u);
    const core::Globals& s = screens.openings()[0].state;
    // The monthly form hands over "2" and the month key, where the weekly one gave "1" and the
    // week's label. The period runs from the first to the last order day, not over the whole
    // month.
    EXPECT_EQ(text(s.tdata(2)), "2");
    EXPECT_EQ(text(s.tdata(3)), "200305");
    EXPECT_EQ(text(s.tymd(1)), "20030502");
    EXPECT_EQ(text(s.tymd(7)), "20030530");

    // A range choice closes with the choice kept.
    auto r = shown(2, range_order, "20030507", "20030507", "20030520");
    // OK opens no screen here. It reports that the chooser should close and leaves the two dates
    // in the globals for the screen that asked.
    EXPECT_EQ(r->ok(), ChooserAction::close);
    EXPECT_EQ(core::g().ymda, "20030507");
    EXPECT_EQ(core::g().ymdb, "20030520");
}

// A dispatch closes the screen open under its own name, "mprt", before opening it again. The
// second OK therefore gives two openings and one closing, and the screen registered as "rep2" is
// not touched.
TEST_F(ChooserTest, SecondDispatchReplacesTheOpenScreenAndNoOther) {
    int opened = 0, closed = 0, other_closed = 0;
    core::register_screen(core::screen::mprint, [&](const core::ScreenArgs&) {
        ++opened;
        // The opening registers how to close itself. The closer must also forget its registration
        // and clear the mark, or the screen would still count as open.
        core::register_open_screen("mprt", [&] {
            ++closed;
            core::forget_open_screen("mprt");
            core::olist_mark("mprt", 0);
        });
    });
    // Another print screen open from earlier stays open.
    core::olist_mark("rep2", 1);
    core::register_open_screen("rep2", [&] { ++other_closed; });
    auto c = shown(2, menu_sheet, "20030507");
    c->ok();
    c->spin(2003, 6);
    c->ok();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(other_closed, 0);
    EXPECT_EQ(core::olist_state("rep2"), 1);
    // The closer cleared this mark, so it has been set again after the close and the new opening.
    EXPECT_EQ(core::olist_state("mprt"), 1);
    // These registrations outlive the test, and their functions refer to its local counters, so
    // they are taken back here.
    core::unregister_screen(core::screen::mprint);
    core::forget_open_screen("mprt");
    core::forget_open_screen("rep2");
}

TEST_F(ChooserTest, OkStaysDisabledUntilItsScreenIsRegistered) {
    core::unregister_screen(core::screen::report3);
    auto c = shown(0, "인쇄하기--급식일지--", "20030507");
    EXPECT_FALSE(c->ok_enabled());
    {
        // The registry is asked at each call, so the chooser already on show becomes usable as
        // soon as its screen is registered.
        testsupport::RecordingScreens screens({core::screen::report3});
        EXPECT_TRUE(c->ok_enabled());
    }
    // A range choice opens no screen, so its OK needs no registration.
    auto r = shown(2, range_order, "20030507");
    EXPECT_TRUE(r->ok_enabled());
}

// --- copy

TEST_F(ChooserTest, CopyTakesTheHighlightedDaysCostRows) {
    for (const char* f : {"감자", "양파", "당근"}) cost(work(), "sfdbf2", "20030509", f);
    // A row of the day before, which must not be copied along.
    cost(work(), "sfdbf2", "20030508", "무");
    for (const char* f : {"배추", "파"}) cost(work(), "sfdbf22", "20030509", f);
    auto c = shown(1, copy_costs, "20030507");
    // The copy goes by the highlighted day, here Friday the 9th.
    c->headclick(6);
    EXPECT_EQ(c->ok(), ChooserAction::close);
    const auto costs = rows(
        "sfdbf21", {"menu", "foodstuffs", "std1", "unit", "mass", "price", "ssort", "yyyy", "id2"});
    ASSERT_EQ(costs.size(), 3u);
    // Dish, foodstuff, amounts and prices come over, but the date and id2 stay blank although the
    // source rows have them.
    EXPECT_EQ(costs[0], (std::vector<std::string>{K("국"), K("감자"), "s1", "kg", "1.500", "150.00",
                                                  "1", "", ""}));
    const auto foods = rows("sfdbf241", {"foodstuffs", "fss", "uprice", "no"});
    ASSERT_EQ(foods.size(), 2u);
    EXPECT_EQ(foods[1], (std::vector<std::string>{K("파"), K("채소"), "100.00", ""}));

    // An empty day empties both tables.
    auto e = shown(1, copy_costs, "20030507");
    // Monday the 5th has no cost rows. The rows of the first copy must be gone afterwards, so a
    // copy replaces what the tables held.
    e->headclick(2);
    EXPECT_EQ(e->ok(), ChooserAction::close);
    EXPECT_TRUE(rows("sfdbf21", {"foodstuffs"}).empty());
    EXPECT_TRUE(rows("sfdbf241", {"foodstuffs"}).empty());
}

TEST_F(ChooserTest, CopyAfterATabSwitchReadsTheSiblingsFolder) {
    make(dinner(), datastore::Folder::work, "sfdbf1");
    cost(work(), "sfdbf2", "20030507", "감자");
    // The same day has a different foodstuff in each folder, so the copied name tells which folder
    // was read.
    cost(dinner(), "sfdbf2", "20030507", "고구마");
    auto c = shown(1, copy_costs, "20030507");
    ASSERT_TRUE(c->click_tab(3));
    EXPECT_EQ(c->ok(), ChooserAction::close);
    EXPECT_EQ(rows("sfdbf21", {"foodstuffs"}),
              (std::vector<std::vector<std::string>>{{K("고구마")}}));
    EXPECT_EQ(core::g().ldata(7), "1111 ");
}

TEST_F(ChooserTest, CopyIsRefusedOnACombinedPathOrWithoutCostTables) {
    cost(work(), "sfdbf2", "20030507", "감자");
    auto c = shown(1, copy_costs, "20030507");
    // An id2 ending in "@" marks a common path, and the copy is refused with a message although
    // cost rows exist for the day.
    c->ctx.id2 = "111 @";
    dialogs_->answer("공통경로 자료는 복사할수 없습니다.", platform::Answer::ok);
    EXPECT_EQ(c->ok(), ChooserAction::none);
    c->close();

    // Another path's cost rows are open under the name (the cost sheet's
    // own): never copied when the chooser's folder lacks its table.
    cost(dinner(), "sfdbf2", "20030507", "고구마");
    xbase::WorkAreas::global().use(dinner(), "sfdbf2", "sfdbf2", xbase::OpenMode::shared, "sfdbf2");
    // The lunch table is gone while its name still leads to dinner's open one. Going by the open
    // name alone would copy the wrong path's rows.
    fs::remove(work() / "sfdbf2.dbf");
    fs::remove(work() / "sfdbf2.cdx");
    auto d = shown(1, copy_costs, "20030507");
    // No text is given with this answer, since the message goes on after its first line. Its
    // beginning is checked afterwards.
    dialogs_->answer(platform::Answer::ok);
    EXPECT_EQ(d->ok(), ChooserAction::none);
    EXPECT_TRUE(dialogs_->message_texts().back().starts_with("복사할 경비계산 자료가 없습니다.\n"));
    EXPECT_TRUE(rows("sfdbf21", {"foodstuffs"}).empty());
    EXPECT_TRUE(rows("sfdbf241", {"foodstuffs"}).empty());
    d->close();

    // A copy table that cannot be had stops the copy, said so; the chooser stays.
    make(work(), datastore::Folder::work, "sfdbf2");
    // With its work area closed and its file removed, the copy can neither go on with an open
    // sfdbf21 nor open it again.
    xbase::WorkAreas::global().close("sfdbf21");
    fs::remove(root() / "tempx/sfdbf21.dbf");
    auto e = shown(1, copy_costs, "20030507");
    dialogs_->answer(platform::Answer::ok);
    EXPECT_EQ(e->ok(), ChooserAction::none);
    EXPECT_EQ(dialogs_->asked().back().title, "morva95");
}

// --- the form

TEST_F(ChooserTest, FormShowsTheModesControls) {
    testsupport::RecordingScreens screens({core::screen::report1});
    inputs(0, "인쇄하기--식품List--", "20030507", "20030507");
    launcher::menulist* f = launcher::open_chooser();
    ASSERT_NE(f, nullptr);
    // The globals point to the form while it is open, and closing it has to set that pointer back
    // to null.
    EXPECT_EQ(core::g().llist, f);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("인쇄하기--식품List--"));
    EXPECT_FALSE(f->until_box()->isVisible());
    EXPECT_FALSE(f->option_group()->isVisible());
    EXPECT_TRUE(f->print_button()->isVisible());
    EXPECT_TRUE(f->ok_button()->text().isEmpty());
    EXPECT_TRUE(f->on_top());
    f->close();
    QApplication::processEvents();
    EXPECT_EQ(core::g().llist, nullptr);

    inputs(2, range_order, "20030507", "20030507");
    // A QPointer turns null when its form is deleted, which is how the test can tell a deleted
    // form from a hidden one.
    QPointer<launcher::menulist> r = launcher::open_chooser();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->year_spinner()->isVisible());
    EXPECT_EQ(r->year_spinner()->value(), 2003);
    EXPECT_EQ(r->month_spinner()->value(), 5);
    EXPECT_EQ(r->ok_button()->text(), QString::fromUtf8("확인"));
    EXPECT_FALSE(r->print_button()->isVisible());
    EXPECT_EQ(r->from_box()->text(), QString::fromUtf8("2003.05.07.수"));
    // Changing the widget's value must reach the chooser's logic as a spin, which sets the start
    // to the first of June.
    r->month_spinner()->setValue(6);
    EXPECT_EQ(core::g().ymda, "20030601");
    // Leaving with the close button gives up the choice: the first day is emptied, the form
    // deleted and its slot freed.
    r->close_pressed();
    settle();
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(core::g().ymda, "");
    EXPECT_TRUE(slot_deleted(1));
}

TEST_F(ChooserTest, FormsHeaderAndWeekButtonsMoveItsWeekAndDay) {
    inputs(2, menu_sheet, "20030507", "20030507");
    launcher::menulist* f = launcher::open_chooser();
    ASSERT_NE(f, nullptr);
    // Runs the way through the widgets: a click on the grid's header reaches the logic, and the
    // date box shows the outcome. The buttons do the same for the week, one step forward and two
    // back ending in week 1.
    click_header(f->grid1(), 6);
    EXPECT_EQ(f->logic().marked_day, 6);
    EXPECT_EQ(f->from_box()->text(), QString::fromUtf8("2003.05.09.금"));
    f->forward_button()->click();
    EXPECT_EQ(f->week_label()->text(), QString::fromUtf8("2003년  5월 3주"));
    f->back_button()->click();
    f->back_button()->click();
    EXPECT_EQ(f->week_label()->text(), QString::fromUtf8("2003년  5월 1주"));
}

TEST_F(ChooserTest, RangeChooserLosingTheFocusCancelsAndPrintChooserStays) {
    // A second window, so that there is somewhere for the focus to go.
    QWidget other;
    other.resize(200, 100);
    other.show();

    inputs(2, range_order, "20030507", "20030507");
    QPointer<launcher::menulist> r = launcher::open_chooser();
    ASSERT_TRUE(r);
    r->activateWindow();
    // The active window is set directly, so the change of focus does not depend on the window
    // system granting it.
    QApplication::setActiveWindow(r);
    QApplication::processEvents();
    QApplication::setActiveWindow(&other);
    // Runs the event loop for a moment, so that the form can react to the lost focus and be
    // deleted.
    QTest::qWait(20);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(core::g().ymda, "");
    EXPECT_TRUE(slot_deleted(1));

    // Closed by its own OK it has not lost the focus: the choice stays.
    inputs(2, range_order, "20030507", "20030507", "20030520");
    QPointer<launcher::menulist> k = launcher::open_chooser();
    ASSERT_TRUE(k);
    QApplication::setActiveWindow(k);
    QApplication::processEvents();
    // OK closes the form, and the change of window after it must not be taken for a cancel, which
    // would empty ymda.
    k->action(false);
    QApplication::setActiveWindow(&other);
    QTest::qWait(20);
    EXPECT_TRUE(k.isNull());
    EXPECT_EQ(core::g().ymda, "20030507");
    EXPECT_EQ(core::g().ymdb, "20030520");

    testsupport::RecordingScreens screens({core::screen::mprint});
    inputs(2, menu_sheet, "20030507", "20030507");
    QPointer<launcher::menulist> p = launcher::open_chooser();
    ASSERT_TRUE(p);
    QApplication::setActiveWindow(p);
    QApplication::processEvents();
    QApplication::setActiveWindow(&other);
    QTest::qWait(20);
    // A print chooser survives losing the focus and only stops staying on top. It can still
    // dispatch afterwards, and it remains open after that too.
    ASSERT_FALSE(p.isNull());
    EXPECT_FALSE(p->on_top());
    p->action(false);
    EXPECT_EQ(screens.codes().size(), 1u);
    EXPECT_FALSE(p.isNull());
    p->close_pressed();  // "닫기" after a dispatch empties ymda
    settle();
    EXPECT_EQ(core::g().ymda, "");
    EXPECT_TRUE(p.isNull());
}

}  // namespace
