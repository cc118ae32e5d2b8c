/*
 * Takes the week plan screen through building, editing, saving, reloading, printing and exporting
 * a week, first on the screen object and then in its Qt window. The tests meet in the table
 * sfrep2: one screen writes the sheet there on closing, and a second screen or Python's dbfread
 * reads it back. Counts and costs must be stored before a screen is opened, since opening may
 * already build the sheet. Print tests look at the doprint hand-off first and then let the runner
 * turn it into a PDF whose text is searched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/olist.h"
#include "core/screens.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "mealreports/register.h"
#include "mealreports/report_rules.h"
#include "mealreports/ui/report2.h"
#include "mealreports/weekplan_screen.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/oracle.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "week_fixture.h"
#include "xbase/codepage.h"

namespace {

using namespace weekfixture;
using mealreports::WeekPlanScreen;
using Lines = std::vector<std::string>;
using testsupport::command_output;
using testsupport::squeezed;

// Cuts at each separator without adding an empty piece after a closing one: "a\nb\n" gives two
// pieces, and an empty text gives none. Two separators in a row do give an empty piece. The row
// counts below rely on this, as both the reader's output and the export end their last line with a
// separator.
Lines split(const std::string& text, const std::string& by) {
    Lines out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(by, at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + by.size();
    }
    return out;
}

// A week from 2003/05/04 to 05/10 with one dish and two foods on Monday. Rows and columns of the
// plan count from 1, Sunday being column 1, so cell (2, 2) is Monday's second dish row.
class WeekScreen : public WeekFolder {
protected:
    void SetUp() override {
        WeekFolder::SetUp();
        // Monday to Friday need a count record, or the build shows a message for the day without
        // one. The figures give 100 persons at 2,000 won and a day total of 250,000 won, which the
        // print test finds again in rows 49 and 51.
        for (const char* d : {monday, tuesday, wednesday, thursday, friday}) counts(d, 100, 2, 250);
        dish_on(monday, 1, "밥");
        cost(monday, key("쌀"), "쌀", 25, 2000, 50000, "1");
        cost(monday, key("대파"), "대파", 2, 1500, 3000, "5");
    }
    std::unique_ptr<WeekPlanScreen> open() {
        return std::make_unique<WeekPlanScreen>(cp("주간계획인쇄--한빛.학교.05/07 (수)"), false);
    }
    // The week's rows in sfrep2 as an independent reader sees them: fn and
    // the seven day fields, trailing blanks cut, "*" before a deleted row.
    Lines saved_rows() {
        // The reader is another process and sees only what is in the file, so the open work area
        // has to be flushed first. The area must therefore still be known to WorkAreas when this
        // is called.
        xbase::WorkAreas::global().get("sfrep2").flush();
        const std::string out = testsupport::run_python(
            "import sys, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp949', load=True)\n"
            "for r in t.records:\n"
            "    print('|'.join((r[f] or '').rstrip() for f in t.field_names))\n",
            {(work() / "sfrep2.dbf").string()});
        return split(out, "\n");
    }
    static std::string at(WeekPlanScreen& s, int r, int k) { return u(s.plan.cell(r, k)); }
};

// ---- Saved weeks

TEST_F(WeekScreen, ANeverSavedWeekIsBuiltSavedWholeAndLoadedWithItsEdits) {
    {
        // The inner block destroys the first screen before the second is opened, so the edit can
        // only come back through the saved table.
        auto s = open();
        EXPECT_FALSE(s->plan.saved());
        EXPECT_EQ(at(*s, 2, 2), "  밥");
        s->plan.set_cell(2, 2, cp("  잡곡밥"));
        s->close(120, 80);
    }
    const Lines rows = saved_rows();
    // 53 rows are two heading rows, the week text and the day headings, followed by the 51 rows of
    // the sheet. Sheet row r is thus found at index r + 1: row 2 with the edited dish at index 3,
    // row 51 at index 52.
    ASSERT_EQ(rows.size(), 53u);
    EXPECT_EQ(rows[0], "20030504||2003년05월2주|||||");
    EXPECT_EQ(rows[1],
              "20030504|05/04(일)|05/05(월)|05/06(화)|05/07(수)|05/08(목)|05/09(금)|05/10(토)");
    EXPECT_EQ(rows[3], "20030504||  잡곡밥|||||");
    // Closing also clears the screen's mark in the open list and stores the two numbers given to
    // close() as the window position.
    EXPECT_EQ(core::olist_state("rep2"), 0);
    auto pos = datastore::window_position("report2");
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, (datastore::WindowPosition{120, 80}));
    // Opened again: the saved sheet, edits included, not a new build.
    auto s = open();
    EXPECT_EQ(at(*s, 2, 2), "  잡곡밥");
    EXPECT_EQ(s->plan.row_count(), 51);
}

TEST_F(WeekScreen, ASavedWeekWithMoreRowsLosesItsSurplus) {
    {
        // Sixty rows are put under the week's key by hand. Two are taken as headings on loading,
        // which leaves the 58 sheet rows expected below. The rebuild brings the sheet back to 51,
        // and closing must then drop the seven rows left over from the 60.
        auto& w = areas().use(work(), "sfrep2", "sfrep2", xbase::OpenMode::shared, "r2");
        for (int i = 0; i < 60; ++i) {
            w.append_blank();
            w.replace("fn", sunday);
            w.replace("a", "old" + std::to_string(i));
        }
        w.flush();
    }
    auto s = open();
    EXPECT_EQ(s->plan.row_count(), 58);  // loaded as saved
    // Without the rebuild the loaded 58 rows would remain the sheet, as an existing saved week is
    // not built anew on opening.
    s->rebuild();
    s->close(0, 0);
    // The reader leaves deleted rows out: the week is its 53 rows again.
    const Lines rows = saved_rows();
    ASSERT_EQ(rows.size(), 53u);
    EXPECT_EQ(rows[0], "20030504||2003년05월2주|||||");
    EXPECT_EQ(rows[52].substr(0, 9), "20030504|");
    EXPECT_NE(rows[52].find("예 산 액"), std::string::npos);
}

// Three openings in turn: with the setting off the edit comes back, switching it on discards the
// edit at once, and with it on an edit that was saved on closing is still replaced by a fresh
// build at the next opening.
TEST_F(WeekScreen, AutoComposeRebuildsAtEveryOpeningAndWeekMove) {
    {
        auto s = open();
        s->plan.set_cell(2, 2, cp("edited"));
        s->close(0, 0);
    }
    {
        auto s = open();
        EXPECT_EQ(at(*s, 2, 2), "edited");
        s->set_auto_compose(true);  // builds at once
        EXPECT_EQ(at(*s, 2, 2), "  밥");
        s->plan.set_cell(2, 2, cp("edited again"));
        s->close(0, 0);
    }
    // The choice outlives the screen that made it; the third opening finds it set without any call
    // of its own.
    EXPECT_TRUE(mealreports::auto_compose_on());
    auto s = open();
    EXPECT_EQ(at(*s, 2, 2), "  밥");
    // The week before has a saved sheet of its own: rebuilt all the same.
    s->plan.set_cell(2, 2, cp("kept by the move"));
    // The answers have to be in place before the move, because the build of the new week asks
    // while move_week() is still running. Only Monday to Friday are asked for, 04/28 to 05/02, as
    // the plan has five working days.
    testsupport::DialogScript dialogs;
    for (const char* d : {"2003/04/28", "2003/04/29", "2003/04/30", "2003/05/01", "2003/05/02"})
        dialogs->answer(std::string(d) + "일자 급식인원 Data가 없습니다.", platform::Answer::ok);
    s->move_week(-1, 10, 20);
    EXPECT_EQ(s->plan.ymd[1], "20030427");
    EXPECT_EQ(s->plan.row_count(), 51);
    // The institution part of the caption has a "." of its own, so this also shows that only the
    // text after the last one is replaced by the new date.
    EXPECT_EQ(u(s->caption), "주간계획인쇄--한빛.학교.04/27 (일)");
    // The week that was left is saved before the new one is built, with its edit in Monday's
    // field. Its rows come first in the table, so index 3 is still row 2 of the old week.
    EXPECT_EQ(saved_rows()[3], "20030504||kept by the move|||||");
}

TEST_F(WeekScreen, WorkingDaysAreReMarkedAndEditsSurviveTheChange) {
    // Three records for the path 1111, of which "g@" marks the one in force, here 6. The last
    // argument holds the number of days.
    setting("g ", "작업일수", "1111 ", "", "5");
    setting("g@", "작업일수", "1111 ", "", "6");
    setting("g ", "작업일수", "1111 ", "", "7");
    setting("g@", "작업일수", "", "", "7");  // the general record: not this path's
    // Six or seven days bring the weekend into a build, and a weekend day without a count record
    // would raise a message that this test does not script.
    counts(sunday, 1, 0, 0);
    counts(saturday, 1, 0, 0);
    auto s = open();
    EXPECT_EQ(s->plan.days, 6);
    EXPECT_EQ(s->report_name(), "sfrep26");
    s->plan.set_cell(2, 2, cp("edited"));
    s->change_days(7);
    // Saved before it was shown again: the saved sheet comes back.
    EXPECT_EQ(at(*s, 2, 2), "edited");
    EXPECT_EQ(mealreports::working_days("1111 "), 7);
    // Collects the working-day records in table order as mark, number of days and path. The change
    // to 7 has to move the "@" from the path's 6 to its 7, and leave the general record, the one
    // with the blank path, as it was.
    auto& lc = t("lconfig");
    std::string marks;
    for (lc.go_top(); !lc.eof(); lc.skip(1))
        if (lc.str("device") == xbase::pad_bytes(cp("작업일수"), 20))
            marks += lc.str("id1") + lc.str("modelid").substr(0, 1) + "[" + lc.str("id2") + "] ";
    EXPECT_EQ(marks, "g 5[1111 ] g 6[1111 ] g@7[     ] g@7[1111 ] ");
}

// With no record to mark, 5 days are assumed. change_days() alters the open screen alone and adds
// no record, so the stored answer stays 5 while the plan shows 6.
TEST_F(WeekScreen, WithoutWorkingDaysRecordsTheChoiceIsNotKept) {
    auto s = open();
    EXPECT_EQ(s->plan.days, 5);
    s->change_days(6);
    EXPECT_EQ(s->plan.days, 6);
    EXPECT_EQ(mealreports::working_days("1111 "), 5);
}

// ---- Title, approval boxes and place text

TEST_F(WeekScreen, TitleApprovalBoxesAndPlaceText) {
    using mealreports::place_text;
    using mealreports::sfddate51;
    // No title record exists yet, so the text passed in comes back as the title and the boxes take
    // their default words. The later calls pass "x" to show that a stored title is used instead of
    // it.
    auto h = sfddate51(2, "1111 ", cp("주 간 식 단 및  예 산 계 획"));
    EXPECT_EQ(h.title, cp("주 간 식 단 및  예 산 계 획"));
    EXPECT_EQ(h.boxes[0], cp(" 담당 "));
    EXPECT_EQ(h.boxes[3], cp(" 교장 "));
    setting("l@", "보고서명2", "", "일반 제목", "");
    EXPECT_EQ(sfddate51(2, "1111 ", "x").title, cp("일반 제목"));
    // The path's records: the last in key order wins over the general one.
    setting("l ", "보고서명2", "1111 ", "첫째", "");
    // Both 1111 and 11112 begin with the path's digits and so belong to it, while 2111 does not.
    // The first part of this title fills 20 bytes in CP949 (4 + 1 + 6 + 1 + 8), and the rest
    // stands in the next field; the two must be joined without a gap.
    setting("l ", "보고서명2", "11112", "둘째 제목은 스무바이", "트를 넘는다");
    setting("l ", "보고서명2", "2111 ", "남의 것", "");
    // The boxes are stored the same way: three texts of 6 bytes and two "|" fill the first 20
    // bytes, and the fourth box comes from the second field.
    setting("l ", "결재항목2", "1111 ", " 영양 | 조리 | 행정 ", " 원장 ");
    h = sfddate51(2, "1111 ", "x");
    EXPECT_EQ(h.title, cp("둘째 제목은 스무바이트를 넘는다"));
    EXPECT_EQ(h.boxes[0], cp(" 영양 "));
    EXPECT_EQ(h.boxes[1], cp(" 조리 "));
    EXPECT_EQ(h.boxes[2], cp(" 행정 "));
    EXPECT_EQ(h.boxes[3], cp(" 원장 "));

    // Each further digit of a code is one level down: institution, dining hall, line, meal time.
    // The place text joins the names below the institution with "."; for 1112 two records exist,
    // and the one marked "g@" has to win.
    tree("g ", "1    ", "한빛초등학교");
    tree("g ", "11   ", "본관식당");
    tree("g ", "111  ", "1라인");
    tree("g ", "1111 ", "중식");
    tree("g@", "1112 ", "석식");
    tree("g ", "1112 ", "석식(옛)");
    core::g().ldata(1) = cp("한빛초등학교");
    struct Case {
        const char* code;
        const char* place;
    } cases[] = {
        {"1111 ", "본관식당.1라인.중식"},
        {"1112 ", "본관식당.1라인.석식"},  // the selected record of the whole code
        {"11   ", "본관식당"},             // only the dining hall
        {"1    ", ""},                     // the institution level
        {"1119 ", "본관식당.1라인"},       // a missing record adds nothing
    };
    for (const auto& c : cases) EXPECT_EQ(u(place_text(c.code)), c.place) << c.code;
    // An institution name that begins with the place text empties it.
    core::g().ldata(1) = cp("본관식당 급식소");
    EXPECT_EQ(place_text("11   "), "");
}

// ---- Print and export

class WeekPrint : public WeekScreen, protected QuietRunner {
protected:
    void SetUp() override {
        WeekScreen::SetUp();
        tree("g ", "11   ", "본관식당");
        tree("g ", "111  ", "1라인");
        tree("g ", "1111 ", "중식");
    }
    // The handed-over job rendered by the real runner; its text by pdftotext.
    std::string rendered(std::string* title = nullptr) {
        // Rendering uses up the job, and doprint.dbf is gone afterwards. Whatever a test wants to
        // know of the hand-off rows must be read before this is called.
        if (title) *title = printrunner::read_header_value(root() / "doprint.txt", "Title");
        const fs::path pdf = root() / "job.pdf";
        EXPECT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
        EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
        return testsupport::pdf_text(pdf, true);
    }
};

TEST_F(WeekPrint, ThePrintShowsTheHeadingDaysAndFoodCells) {
    auto s = open();
    EXPECT_EQ(u(s->place()), "본관식당.1라인.중식");
    ASSERT_TRUE(s->print("preview", route));
    const std::string line1 = printrunner::read_header_value(root() / "doprint.txt", "Line1");
    EXPECT_EQ(u(line1),
              "주 간 식 단 및  예 산 계 획; 담당 ; 실장 ; 교감 ; 교장 ;;;          ;"
              "2003년05월2주;본관식당.1라인.중식;");
    {
        // The hand-off rows: the sheet as shown, the fill as blanks, the
        // rows to shade marked.
        auto job = xbase::Table::open(root() / "doprint.dbf");
        // Only the 51 sheet rows are handed over; week text and day headings travel in the header
        // line instead. A row is marked for shading by a non-blank fn.
        ASSERT_EQ(job->record_count(), 51u);
        std::string marked;
        for (std::uint32_t r = 1; r <= 51; ++r) {
            job->go(r);
            if (!std::string(xbase::trim(job->str("fn"))).empty())
                marked += std::to_string(r) + " ";
        }
        EXPECT_EQ(marked, "49 51 ");
        job->go(7);
        // A food cell is 38 bytes wide: name 15, kg 8, price per kg 6 and amount 9.
        EXPECT_EQ(job->str("a"), xbase::pad_bytes(cp("쌀"), 15) + "   25.00  2000    50000");
    }
    std::string title;
    const std::string text = rendered(&title);
    EXPECT_EQ(u(title), "sfrep2;preview;한빛초등학교;");
    // Blanks are taken out of the text and the searched words alike, since the PDF's spacing
    // depends on the layout. The rice cell therefore reads 25.00, 2000 and 50000 run together. The
    // 27 kg are 25 + 2, while the 250,000 won come from the counts and not from the 53,000 won of
    // the two foods.
    const std::string flat = squeezed(text);
    for (const char* word : {"주간식단및예산계획", "담당", "실장", "교감", "교장", "2003년05월2주",
                             "본관식당.1라인.중식", "05/05(월)", "05/09(금)", "쌀25.00200050000",
                             "대파2.0015003000", "계:27kg250,000원", "1인당식비:2,000원"})
        EXPECT_NE(flat.find(squeezed(word)), std::string::npos) << word << "\n" << text;
    // Five days: no Sunday or Saturday column; the fill is printed as blanks.
    EXPECT_EQ(flat.find("05/04(일)"), std::string::npos);
    EXPECT_EQ(text.find("_"), std::string::npos);
    s->close(0, 0);
}

TEST_F(WeekPrint, SevenDaysPrintAllTheColumns) {
    setting("g@", "작업일수", "", "", "7");
    // Scripted before open(), because the constructor builds the sheet and asks for Sunday and
    // Saturday, which the fixture leaves without counts.
    testsupport::DialogScript dialogs;
    dialogs->answer("2003/05/04일자 급식인원 Data가 없습니다.", platform::Answer::ok);
    dialogs->answer("2003/05/10일자 급식인원 Data가 없습니다.", platform::Answer::ok);
    auto s = open();
    ASSERT_TRUE(s->print("prompt", route));
    std::string title;
    const std::string flat = squeezed(rendered(&title));
    EXPECT_EQ(title, "sfrep27;prompt;" + cp("한빛초등학교") + ";");
    for (const char* word : {"05/04(일)", "05/10(토)", "쌀25.00200050000"})
        EXPECT_NE(flat.find(squeezed(word)), std::string::npos) << word;
    s->close(0, 0);
}

TEST_F(WeekPrint, TheExportWritesTwoLinesARowAndStartsTheProgramOnTheWorkbook) {
    const fs::path seen = bin / "args.txt";
    ASSERT_NO_FATAL_FAILURE(recording_spreadsheet(bin / "sheet", seen));
    auto s = open();
    s->free_text = cp("메모");
    const fs::path file = s->export_sheet();
    // The program is started as a process of its own, so its record of the arguments may appear
    // only after export_sheet() has returned. It is given the workbook, not the text file the
    // export wrote.
    wait_for_file(seen);
    EXPECT_EQ(testsupport::read_file(seen), "[" + (root() / "excel" / "weekplan").string() + "]\n");
    EXPECT_EQ(file, root() / "excel" / "wkplan2.txt");
    const Lines lines = split(testsupport::read_file(file), "\r\n");
    // Three head lines, then two lines for each of 50 rows, the first with Sunday to Tuesday and
    // the second with Wednesday to Saturday. Row r starts at index 3 + 2(r - 1): row 2 at 5, row 7
    // at 15, row 11 at 23, row 49 at 99. Row 51 moves up to 101.
    ASSERT_EQ(lines.size(), 3u + 2 * 50);
    EXPECT_EQ(u(lines[0]), "주간계획;한빛초등학교;메모;2003년05월2주;본관식당.1라인.중식;1;1");
    EXPECT_EQ(u(lines[1]), "date/week; 05/04(일); 05/05(월); 05/06(화)");
    EXPECT_EQ(u(lines[2]), " 05/07(수); 05/08(목); 05/09(금); 05/10(토)");
    const std::string blank(38, ' ');
    EXPECT_EQ(lines[5], "Menu2; " + blank + "; " + xbase::pad_bytes(cp("  밥"), 38) + "; " + blank);
    EXPECT_EQ(lines[15], "mainmeal  1; " + std::string(15, ' ') + ";" + std::string(8, ' ') + ";" +
                             std::string(6, ' ') + ";" + std::string(9, ' ') + "; " +
                             xbase::pad_bytes(cp("쌀"), 15) + ";   25.00;  2000;    50000; " +
                             std::string(15, ' ') + ";" + std::string(8, ' ') + ";" +
                             std::string(6, ' ') + ";" + std::string(9, ' '));
    EXPECT_TRUE(lines[23].starts_with("submeal  1; ")) << lines[23];
    EXPECT_TRUE(lines[99].starts_with("Total1; ")) << lines[99];
    EXPECT_TRUE(lines[101].starts_with("Total2; ")) << lines[101];  // row 50 left out
    EXPECT_TRUE(lines[102].starts_with(" ")) << lines[102];
    s->close(0, 0);

    // The spreadsheet program reads it cell by cell.
    if (!testsupport::have_program("soffice")) GTEST_SKIP() << "soffice is not installed";
    const fs::path out = root() / "converted";
    // A profile inside the test folder keeps the conversion apart from the user's own settings and
    // from an office program that is already running.
    const std::string profile = "file://" + (root() / "office-profile").string();
    command_output("soffice --headless -env:UserInstallation=" + profile +
                   " --infilter='Text - txt - csv (StarCalc):59,34,62'"
                   " --convert-to 'csv:Text - txt - csv (StarCalc):124,34,76' '" +
                   file.string() + "' --outdir '" + out.string() + "' >/dev/null 2>&1");
    const Lines rows = split(testsupport::read_file(out / "wkplan2.csv"), "\n");
    ASSERT_EQ(rows.size(), 103u);
    const Lines head = split(rows[0], "|");
    ASSERT_GE(head.size(), 7u);
    EXPECT_EQ(head[0], "주간계획");
    EXPECT_EQ(head[4], "본관식당.1라인.중식");
    EXPECT_EQ(head[6], "1");
    // Food rows have four cells a day. After the row name, cells 1 to 4 are Sunday's and 5 to 8
    // Monday's; the amounts come back as numbers, so "25.00" reads "25".
    const Lines rice = split(rows[15], "|");
    ASSERT_GE(rice.size(), 9u) << rows[15];
    EXPECT_EQ(rice[0], "mainmeal  1");
    EXPECT_EQ(std::string(xbase::trim(rice[5])), "쌀");
    EXPECT_EQ(std::string(xbase::trim(rice[6])), "25");
    EXPECT_EQ(std::string(xbase::trim(rice[7])), "2000");
    EXPECT_EQ(std::string(xbase::trim(rice[8])), "50000");
}

// ---- The screen in its window, opened through the registry

TEST_F(WeekScreen, TheRegisteredScreenOpensOnTheWeekAndItsClosingSavesIt) {
    mealreports::register_screens();
    EXPECT_TRUE(core::screen_registered(core::screen::report2));
    EXPECT_TRUE(core::screen_registered(core::screen::report23));
    // Marked as open by hand, so that the 0 checked after closing shows that the closing itself
    // cleared it.
    core::olist_mark("rep2", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report2,
                                  {cp("주간계획인쇄--한빛.05/07 (수)"), std::string("menu1100")}));
    auto* form = mealreports::ui::current_report2();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("주간계획인쇄--한빛.05/07 (수)"));
    EXPECT_EQ(form->grid()->rowCount(), 51);
    EXPECT_EQ(form->grid()->horizontalHeaderItem(2)->text(), QString::fromUtf8("05/05(월)"));
    // The grid counts its rows from 0 but keeps the plan's column numbers: item(1, 2) is plan cell
    // (2, 2), and items 48 and 49 are the shaded row 49 and the unshaded row 50.
    EXPECT_EQ(form->grid()->item(1, 2)->text(), QString::fromUtf8("  밥"));
    EXPECT_EQ(form->grid()->item(48, 2)->background().color(), QColor(192, 192, 192));
    EXPECT_EQ(form->grid()->item(49, 2)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(form->grid()->verticalHeaderItem(1)->text(), QString::fromUtf8("식"));
    form->grid()->item(1, 2)->setText(QString::fromUtf8("  잡곡밥"));
    form->grid()->setCurrentCell(1, 2);
    // Return moves the cursor one row down.
    QTest::keyClick(form->grid(), Qt::Key_Return);
    EXPECT_EQ(form->grid()->currentRow(), 2);
    // Esc closes, and closing saves.
    form->grid()->setFocus();
    QTest::keyClick(form->grid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(mealreports::ui::current_report2(), nullptr);
    EXPECT_EQ(core::olist_state("rep2"), 0);
    EXPECT_EQ(saved_rows()[3], "20030504||  잡곡밥|||||");
    // The registry's closing (openclose) runs the screen's own as well.
    core::olist_mark("rep2", 1);
    ASSERT_TRUE(core::open_screen(core::screen::report2, {cp("x"), std::string("menu4220")}));
    // The first form is gone by now, so the pointer has to be fetched again before it is used.
    form = mealreports::ui::current_report2();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->grid()->item(1, 2)->text(), QString::fromUtf8("  잡곡밥"));
    form->grid()->item(1, 2)->setText(QString::fromUtf8("  보리밥"));
    core::openclose();
    QApplication::processEvents();
    EXPECT_EQ(mealreports::ui::current_report2(), nullptr);
    EXPECT_EQ(core::olist_state("rep2"), 0);
    EXPECT_EQ(saved_rows()[3], "20030504||  보리밥|||||");
    // The registry is shared by the whole process; without this the two screens would stay
    // registered for tests that run later.
    core::unregister_screen(core::screen::report2);
    core::unregister_screen(core::screen::report23);
}

TEST_F(WeekScreen, RebuildAsksFirstAndCancelKeepsTheSheet) {
    core::olist_mark("rep2", 1);
    // The caption "x" carries no date, and the form still shows the fixture's week: the week does
    // not come from the caption.
    auto* form = mealreports::ui::open_report2(cp("x"), false);
    form->grid()->item(1, 2)->setText(QString::fromUtf8("edited"));
    const std::string question =
        "화면의 자료를 지우고,\n 경비계산 자료를 사용하여 다시 작성합니다.";
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::cancel);
        form->press_rebuild();
        ASSERT_NO_FATAL_FAILURE(expect_one_ok_cancel_question(dialogs));
    }
    EXPECT_EQ(form->grid()->item(1, 2)->text(), QString::fromUtf8("edited"));
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(question, platform::Answer::ok);
        form->press_rebuild();
    }
    EXPECT_EQ(form->grid()->item(1, 2)->text(), QString::fromUtf8("  밥"));
    form->close_screen();
    QApplication::processEvents();
}

}  // namespace
