/*
 * Checks the menu sheet at three levels: the builder, the screen object and the window.
 * build_sheet turns day plans and a layout into header rows and blocks of dish rows.
 * MenuSheetScreen takes the range, the path and the tabs from globals, so range() has to run
 * before a screen is made; it then keeps its sheet in a numbered table and lets it be edited,
 * rebuilt, printed or exported. The window shows such a screen in a grid. Table slots, marks,
 * settings and registered screens are shared between the cases, so what a case takes has to be
 * given back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "mealreports/menu_sheet.h"
#include "mealreports/register.h"
#include "mealreports/ui/mprint.h"
#include "orderdocs/spreadsheet_rows.h"
#include "printrunner/handoff.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "week_fixture.h"
#include "xbase/codepage.h"

namespace {

using namespace weekfixture;
using mealreports::MenuSheetScreen;
using mealreports::RowKind;
using mealreports::Sheet;
using mealreports::SheetLayout;
using Lines = std::vector<std::string>;

// A sheet row as one line: kind (H header, F a block's first row, B
// another), the trimmed code, the colour, then the seven cells trimmed.
std::string row_line(const Sheet& s, std::size_t r) {
    const char kind = s.kinds[r] == RowKind::header        ? 'H'
                      : s.kinds[r] == RowKind::block_first ? 'F'
                                                           : 'B';
    std::string out(1, kind);
    out += ":" + u(s.rows[r].id2) + ":" + std::to_string(static_cast<long>(s.rows[r].gcolor));
    // Trimming hides how a cell is padded, so a test about the exact bytes of a cell cannot use
    // this form.
    for (const auto& c : s.rows[r].cells) out += "|" + u(std::string(xbase::trim(c)));
    return out;
}
Lines lines_of(const Sheet& s) {
    Lines out;
    for (std::size_t r = 0; r < s.rows.size(); ++r) out.push_back(row_line(s, r));
    return out;
}
// `n` rows of a block without dishes.
Lines empty_rows(char first, const std::string& code, long colour, int n) {
    // `first` is F for a whole empty block and B where the caller has already written the block's
    // first row: one dish row plus empty_rows('B', code, 0, 6) makes a block of seven. The seven
    // bars stand for seven empty cells.
    Lines out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::string(1, i == 0 ? first : 'B') + ":" + code + ":" +
                      std::to_string(colour) + "|||||||");
    return out;
}
// Joins two expected lists. The left one is taken by value, so it can be extended and returned
// without touching the caller's list.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The week fixture with the template menu0000 in the folder where the screen makes its tables
// menu1, menu2 and so on, and with a one-day range already handed over.
class MenuSheet : public WeekFolder {
protected:
    void SetUp() override {
        WeekFolder::SetUp();
        datastore::make_catalogue_template(tempx(), "menu0000");
        range(wednesday, wednesday);
    }
    // The chooser's hand-off: the range, the path and its tabs.
    static void range(const std::string& first, const std::string& last,
                      const std::string& code = dayfixture::path_code,
                      std::vector<std::pair<std::string, double>> tabs = {
                          {dayfixture::path_code, 0}}) {
        auto& g = core::g();
        g.tymd(1) = first;
        g.tymd(7) = last;
        g.tdata(7) = code;
        g.pdata(1, 1) = static_cast<double>(tabs.size());
        // Ten tab places are written whatever the number of tabs. The unused ones get a blank code
        // and colour 0, so a shorter list leaves nothing behind from a longer one.
        for (std::size_t k = 1; k <= 10; ++k) {
            g.pdata(2, k) = k <= tabs.size() ? tabs[k - 1].first : std::string(5, ' ');
            g.pdata(3, k) = k <= tabs.size() ? tabs[k - 1].second : 0.0;
        }
    }
    // Builds a sheet straight from a layout, without the globals that range() fills, so the
    // builder can be tested apart from the screen.
    static Sheet build(const std::string& first, const std::string& last, int min_lines = 7,
                       const std::string& code = dayfixture::path_code,
                       std::vector<std::pair<std::string, double>> tabs = {}) {
        SheetLayout layout;
        layout.first = first;
        layout.last = last;
        layout.code = code;
        layout.min_lines = min_lines;
        // At least one tab is counted even if none is given; the block then goes by layout.code.
        layout.tabs = std::max<int>(1, static_cast<int>(tabs.size()));
        for (std::size_t k = 0; k < tabs.size(); ++k) {
            layout.tab_codes[k] = tabs[k].first;
            layout.tab_colours[k] = tabs[k].second;
        }
        return mealreports::build_sheet(t("sfdbf1"), layout);
    }
};

// ---- Building the sheet

TEST_F(MenuSheet, TheSheetOfARangeIsBuiltWeekByWeekAndBlockByBlock) {
    const std::string code = "1111";
    // plans and build are functions and not finished values, because the rows may be written only
    // after the loop below has removed those of the case before.
    struct Case {
        const char* what;
        std::function<void()> plans;
        std::function<Sheet()> build;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"a single day: one dated cell, one block of the minimum line count",
         [] {
             // The header colour 12632256 is 192 * 65536 + 192 * 256 + 192, the grey the window
             // test finds on its grid. The one dish fills the first row and six empty rows bring
             // the block to seven.
             dish_on(wednesday, 1, "밥");
             dish_on(thursday, 1, "국수");  // outside the range
         },
         [] { return build(wednesday, wednesday); },
         Lines{"H::12632256||||05 / 07 (수)|||", "F:1111:0||||밥|||"} +
             empty_rows('B', code, 0, 6)},
        {"Wednesday to the Tuesday after: two weeks, the dishes outside left out",
         [] {
             // Weeks run from Sunday to Saturday, so Wednesday the 7th to Tuesday the 13th gives
             // four dates in the first week and three in the second. Each week gets a header and a
             // block of its own, here of two rows.
             dish_on(tuesday, 1, "전날밥");
             dish_on(wednesday, 1, "밥");
             dish_on(wednesday, 2, "국");
             dish_on("20030513", 1, "떡");
             dish_on("20030514", 1, "다음날밥");
         },
         [] { return build(wednesday, "20030513", 2); },
         Lines{"H::12632256||||05 / 07 (수)|05 / 08 (목)|05 / 09 (금)|05 / 10 (토)",
               "F:1111:0||||밥|||", "B:1111:0||||국|||",
               "H::12632256|05 / 11 (일)|05 / 12 (월)|05 / 13 (화)||||", "F:1111:0|||떡||||",
               "B:1111:0|||||||"}},
        {"nine dishes on one day make the week's block nine rows high",
         [] {
             // Nine dishes are more than the minimum of seven, so the dishes set the height of the
             // block.
             for (int n = 1; n <= 9; ++n) dish_on(friday, n, "반찬" + std::to_string(n));
         },
         [] { return build(friday, friday); },
         [] {
             // Called on the spot: the case holds the finished list, not a function.
             Lines l{"H::12632256||||||05 / 09 (금)|"};
             for (int n = 1; n <= 9; ++n)
                 l.push_back(std::string(n == 1 ? "F" : "B") + ":1111:0||||||반찬" +
                             std::to_string(n) + "|");
             return l;
         }()},
        {"a week without plans keeps its header and the minimum of empty rows", [] {},
         [] { return build(sunday, monday); },
         Lines{"H::12632256|05 / 04 (일)|05 / 05 (월)|||||"} + empty_rows('F', code, 0, 7)},
        {"a combined path with tabs 1 to 3: tab 2's block, then tab 3's, in their colours",
         [] {
             // Tab 1 is the combined path itself and gets no block. Each block has its own
             // numbering of dishes, so number 1 of both lines stands in a first row.
             dish_on(wednesday, 1, "밥", "1121 ");
             dish_on(wednesday, 1, "죽", "1122 ");
             dish_on(wednesday, 2, "국", "1122 ");
         },
         [] {
             return build(wednesday, wednesday, 2, "112 @",
                          {{"112 @", 0}, {"1121 ", 255}, {"1122 ", 65280}});
         },
         Lines{"H::12632256||||05 / 07 (수)|||", "F:1121:255||||밥|||", "B:1121:255|||||||",
               "F:1122:65280||||죽|||", "B:1122:65280||||국|||"}},
        {"a combined path with one tab is built from all its rows",
         [] {
             dish_on(wednesday, 1, "밥", "1121 ");
             dish_on(wednesday, 2, "죽", "1122 ");
         },
         [] {
             // With a single tab the tab's colour 255 is not used: the rows carry the combined
             // code and colour 0, and both lines' dishes share one block.
             return build(wednesday, wednesday, 1, "112 @", {{"112 @", 255}});
         },
         Lines{"H::12632256||||05 / 07 (수)|||", "F:112 @:0||||밥|||", "B:112 @:0||||죽|||"}},
    };
    for (const Case& c : cases) {
        // Removed rows stay in the table and in record_count, marked as deleted, so the rows of
        // earlier cases are met again here and skipped. The builder has to pass over them as well.
        auto& plans = t("sfdbf1");
        for (std::uint32_t r = 1; r <= plans.record_count(); ++r) {
            plans.go(r);
            if (!plans.deleted()) plans.remove();
        }
        c.plans();
        EXPECT_EQ(lines_of(c.build()), c.expected) << c.what;
    }
}

// ---- The screen

TEST_F(MenuSheet, OpeningTakesASlotReadsTheSettingsAndClosingGivesThemBack) {
    dish_on(wednesday, 1, "밥");
    tree("g ", "11   ", "본관식당");
    tree("g ", "111  ", "1라인");
    tree("g ", "1111 ", "중식");
    // Six working days: the screen takes this over at opening and with it the layout mprint6.
    setting("g@", "작업일수", "", "", "6");
    auto s = std::make_unique<MenuSheetScreen>(cp("인쇄하기--식단표--"));
    EXPECT_EQ(s->alias(), "menu1");
    EXPECT_TRUE(fs::exists(tempx() / "menu1.dbf"));
    EXPECT_EQ(u(s->heading.title), "식 단 표");
    EXPECT_EQ(u(s->heading.boxes[0]), " 담당");
    EXPECT_EQ(u(s->heading.boxes[3]), " 교장");
    EXPECT_EQ(u(s->place), "본관식당.1라인.중식");
    EXPECT_EQ(s->first_box, "2003.05.07");
    EXPECT_EQ(s->days(), 6);
    EXPECT_EQ(s->report_name(), "mprint6");
    EXPECT_EQ(s->min_lines(), 7);
    EXPECT_TRUE(s->check());
    // One header row and a block of seven.
    EXPECT_EQ(s->row_count(), 8);
    // Rows and columns of the screen count from one, with Sunday as column 1: row 2 is the first
    // below the header and column 4 is Wednesday.
    EXPECT_EQ(u(s->cell(2, 4)), "밥");
    // The setting is made with its defaults, and changes are stored at once.
    s->set_min_lines(3);
    s->set_check(false);
    // The stored text is the line count in two places, blanks up to 20 bytes, then the check flag.
    // The defaults "7" and "1" in this call would show if the changes had not been stored.
    EXPECT_EQ(u(core::changeconfig("z@", cp("식단표"), "", "7", "1")),
              std::string(" 3") + std::string(18, ' ') + "0");
    // A second sheet takes the next slot; the first slot is freed at closing
    // and taken again by the next one.
    auto other = std::make_unique<MenuSheetScreen>(cp("x"));
    EXPECT_EQ(other->alias(), "menu2");
    EXPECT_EQ(other->min_lines(), 3);
    // One header and three rows.
    EXPECT_EQ(other->row_count(), 4);  // the new line count at the next build
    core::olist_mark("mprt", 1);
    s->close(120, 45);
    EXPECT_EQ(core::olist_state("mprt"), 0);
    EXPECT_FALSE(areas().used("menu1"));
    EXPECT_EQ(datastore::window_position("mprint"), (datastore::WindowPosition{120, 45}));
    auto third = std::make_unique<MenuSheetScreen>(cp("x"));
    // The lowest free slot is handed out: 1 is free again while `other` still holds 2.
    EXPECT_EQ(third->alias(), "menu1");
    third->close(-1, -1);
    other->close(-1, -1);
}

TEST_F(MenuSheet, RebuildReadsTheLineCountAndTheTabsAgainAndDropsTheEdits) {
    dish_on(wednesday, 1, "밥");
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    s->set_cell(2, 4, cp("잡곡밥"));
    EXPECT_EQ(u(s->cell(2, 4)), "잡곡밥");
    s->set_min_lines(2);
    // Still one header and seven rows, as a new line count does not touch the sheet on screen.
    EXPECT_EQ(s->row_count(), 8);
    s->rebuild();
    EXPECT_EQ(s->row_count(), 3);
    // rebuild reads the day plans again, so the edit, which was never written to them, is gone.
    EXPECT_EQ(u(s->cell(2, 4)), "밥");
    s->close(-1, -1);
}

// ---- Print and export

class MenuSheetPrint : public MenuSheet, protected QuietRunner {
protected:
    // Names for the place text and for the sub-paths. "조식반" has three syllables and "중" one, which
    // the test of the combined path needs.
    void SetUp() override {
        MenuSheet::SetUp();
        tree("g ", "11   ", "본관식당");
        tree("g ", "112  ", "2라인");
        tree("g ", "112 @", "통합");
        tree("g ", "1121 ", "조식반");
        tree("g ", "1122 ", "중");
        tree("g ", "111  ", "1라인");
        tree("g ", "1111 ", "중식");
    }
    // The run removes the job, so header values and handed_marks() have to be read before this
    // call.
    std::string rendered() {
        const fs::path pdf = root() / "job.pdf";
        EXPECT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
        EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
        return testsupport::pdf_text(pdf, true);
    }
    // The marks of the handed-over rows, trimmed, UTF-8.
    Lines handed_marks() {
        auto job = xbase::Table::open(root() / "doprint.dbf");
        Lines out;
        for (std::uint32_t r = 1; r <= job->record_count(); ++r) {
            job->go(r);
            out.push_back(u(std::string(xbase::trim(job->str("id2")))));
        }
        return out;
    }
};

TEST_F(MenuSheetPrint, ThePrintShowsTheHeadingAndTheDishesUnderTheirWeekdays) {
    range(monday, thursday);
    dish_on(monday, 1, "잡곡밥");
    dish_on(thursday, 1, "카레라이스");
    dish_on(thursday, 2, "깍두기");
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    ASSERT_TRUE(s->print("preview", route));
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Title")),
              "mprint;preview;한빛초등학교;");
    // After the title come the four boxes, the place and the two dates. The field before the last
    // is the check setting, here 1; the last is 0 for a plain path and 1 for a combined one.
    EXPECT_EQ(
        u(printrunner::read_header_value(root() / "doprint.txt", "Line1")),
        "식 단 표; 담당 ; 실장 ; 교감 ; 교장 ;본관식당.1라인.중식;2003.05.05;2003.05.08;1;0;");
    // The header row is marked "@" and the first row of a block with its code. The other six rows
    // are blank, so the code stands once a block.
    EXPECT_EQ(handed_marks(), (Lines{"@", "1111", "", "", "", "", "", ""}));
    const std::string text = rendered();
    for (const char* word : {"식 단 표", "담당", "실장", "교감", "교장", "본관식당.1라인.중식",
                             "2003.05.05", "2003.05.08", "05 / 05 (월)", "05 / 08 (목)"})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    // The dishes stand in their weekday's column: under the day headers.
    // The column (in characters) at which a word stands on its line.
    auto column = [&](const std::string& word) -> long {
        // Positions are counted in characters, because a Hangul syllable takes three bytes in
        // UTF-8 and a byte count would push later words to the right. The first occurrence of the
        // word counts, and -1 means it is missing.
        const auto at = text.find(word);
        if (at == std::string::npos) return -1;
        auto start = text.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        return QString::fromStdString(text.substr(start, at - start)).size();
    };
    const auto monday_col = column("05 / 05 (월)");
    const auto thursday_col = column("05 / 08 (목)");
    // Checked before the dishes, since a column of -1 would make the distances below meaningless.
    ASSERT_GE(monday_col, 0) << text;
    ASSERT_GT(thursday_col, monday_col) << text;
    for (const char* dish : {"잡곡밥", "카레라이스", "깍두기"}) {
        const long at = column(dish);
        const long under = std::string(dish) == "잡곡밥" ? monday_col : thursday_col;
        // Dish and date differ in length, so their left edges need not meet; eight characters of
        // difference are allowed.
        EXPECT_LE(std::abs(at - under), 8) << dish << "\n" << text;
    }
    // Five days: no Sunday column.
    EXPECT_FALSE(testsupport::shows(text, "05 / 04 (일)"));
    s->close(-1, -1);
}

TEST_F(MenuSheetPrint, SixDaysSendTheirLayoutAndACombinedPathMarksTheSubPathsNames) {
    range(wednesday, wednesday, "112 @", {{"112 @", 0}, {"1121 ", 255}, {"1122 ", 65280}});
    dish_on(wednesday, 1, "밥", "1121 ");
    dish_on(wednesday, 1, "죽", "1122 ");
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    s->set_days(6);  // no working-days records: only this print's layout
    ASSERT_TRUE(s->print("prompt", route));
    EXPECT_EQ(printrunner::read_header_value(root() / "doprint.txt", "Title"),
              "mprint6;prompt;" + cp("한빛초등학교") + ";");
    // The last field is 1 here because the path is combined.
    EXPECT_TRUE(printrunner::read_header_value(root() / "doprint.txt", "Line1").ends_with(";1;1;"));
    // "조식반" marks the three rows below the block's first row, one
    // syllable each; the one-syllable "중" marks nothing.
    Lines expected{"@", "1121", "조", "식", "반", "", "", "", "1122", "", "", "", "", "", ""};
    // Two blocks of seven rows follow the header, 15 marks in all. The syllables are set in the
    // rows handed to the runner, not in the sheet itself.
    EXPECT_EQ(handed_marks(), expected);
    // The screen keeps its codes.
    for (int r = 2; r <= 8; ++r) EXPECT_EQ(s->row_code(r), "1121 ") << r;
    const std::string text = rendered();
    for (const char* word : {"05 / 07 (수)", "밥", "죽", "조", "식", "반"})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    s->close(-1, -1);
}

TEST_F(MenuSheetPrint, AnInstitutionNameBeginningWithThePlaceTextLeavesThePlaceEmpty) {
    // Set before the screen is made, because the place is worked out at opening. The tree still
    // yields "본관식당.1라인.중식", but as the institution name begins with it the place stays empty.
    core::g().ldata(1) = cp("본관식당.1라인.중식 급식소");
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    EXPECT_EQ(s->place, "");
    ASSERT_TRUE(s->print("preview", route));
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Line1")),
              "식 단 표; 담당 ; 실장 ; 교감 ; 교장 ;;2003.05.07;2003.05.07;1;0;");
    const std::string text = rendered();
    EXPECT_TRUE(testsupport::shows(text, "본관식당.1라인.중식 급식소")) << text;
    s->close(-1, -1);
}

TEST_F(MenuSheetPrint, TheExportHoldsTheHeaderAndOneLineARowAndOpensTheWorkbook) {
    const fs::path seen = bin / "args.txt";
    // A fatal failure inside a helper leaves only the helper; the macro makes the test stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(recording_spreadsheet(bin / "sheet", seen));
    range(tuesday, wednesday);
    dish_on(wednesday, 1, "잡곡밥");
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    s->set_days(7);
    // Only the stored count changes to 2. The sheet is not rebuilt and keeps its eight rows, which
    // the row count further down relies on.
    s->set_min_lines(2);
    s->set_cell(2, 3, cp("  떡  "));
    const fs::path file = s->export_sheet();
    // The spreadsheet program runs on its own, so the file with its arguments may appear after
    // export_sheet has returned.
    wait_for_file(seen);
    // The program is given the path without an extension, while export_sheet returns the name of
    // the written file with .txt.
    EXPECT_EQ(testsupport::read_file(seen), "[" + (root() / "excel" / "menusht").string() + "]\n");
    EXPECT_EQ(file, root() / "excel" / "menusht.txt");
    const std::string bytes = testsupport::read_file(file);
    EXPECT_EQ(u(bytes.substr(0, bytes.find("\r\n"))),
              "menusheet,한빛초등학교,본관식당.1라인.중식,2003.05.06,2003.05.07,3, 2");
    // A line holds the seven cells and then the row's code. An empty cell is written as one blank,
    // and the blanks typed around 떡 are reduced to the one in front.
    EXPECT_NE(bytes.find("\r\n" + cp(" , , 떡, 잡곡밥, , , , 1111 ") + "\r\n"), std::string::npos)
        << bytes;
    // Closed here because the skip below returns from the test at once and would leave the slot
    // and its table in use.
    s->close(-1, -1);

    // The spreadsheet program reads it cell by cell.
    if (!spreadsheet::available()) GTEST_SKIP() << "soffice is not installed";
    fs::create_directories(root() / "office");
    const spreadsheet::Rows rows = spreadsheet::rows(file, root() / "office", 44);
    // The heading line, then the sheet's header row and its block of seven.
    ASSERT_EQ(rows.size(), 1u + 8u) << bytes;
    spreadsheet::Rows head = spreadsheet::cells(rows[0]);
    head.resize(7);  // the converted lines are as wide as the widest row
    EXPECT_EQ(head, (spreadsheet::Rows{"menusheet", "한빛초등학교", "본관식당.1라인.중식",
                                       "2003.05.06", "2003.05.07", "3", "2"}));
    // The cells keep their leading blank in the spreadsheet, so they are trimmed before the
    // comparison.
    auto trimmed = [](const spreadsheet::Rows& r) {
        spreadsheet::Rows out;
        for (const auto& c : r) out.emplace_back(xbase::trim(c));
        return out;
    };
    EXPECT_EQ(trimmed(spreadsheet::cells(rows[1])),
              (spreadsheet::Rows{"", "", "05 / 06 (화)", "05 / 07 (수)", "", "", "", ""}));
    EXPECT_EQ(trimmed(spreadsheet::cells(rows[2])),
              (spreadsheet::Rows{"", "", "떡", "잡곡밥", "", "", "", "1111"}));
}

TEST_F(MenuSheetPrint, AProgramThatCannotStartIsAskedForAtOnce) {
    const fs::path program = bin / "sheet";
    testsupport::write_file(program, "#!/bin/sh\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    auto s = std::make_unique<MenuSheetScreen>(cp("x"));
    testsupport::DialogScript dialogs;
    // The answer has to be in place before the export, which asks for the program while it runs.
    dialogs->give_open_file(program.string());
    s->export_sheet();  // no program set: the built-in default is not there
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text, "엑셀 실행 파일(.exe)을 선택하여 주십시오");
    // The chosen program is stored in the settings, where the next export can find it.
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"), program.string());
    // The sheet has been written although no program was there to open it.
    EXPECT_TRUE(fs::exists(root() / "excel" / "menusht.txt"));
    s->close(-1, -1);
}

// ---- The screen in its window, opened through the registry

TEST_F(MenuSheet, TheRegisteredScreenShowsTheSheetInItsColoursAndEscClosesIt) {
    // Screens are opened by their code through a registry, so open_screen works for mprint only
    // after this call.
    mealreports::register_screens();
    EXPECT_TRUE(core::screen_registered(core::screen::mprint));
    range(wednesday, wednesday, "112 @", {{"112 @", 0}, {"1121 ", 255}});
    dish_on(wednesday, 1, "밥", "1121 ");
    core::olist_mark("mprt", 1);
    ASSERT_TRUE(core::open_screen(core::screen::mprint,
                                  {cp("인쇄하기--식단표--"), std::string("menu4110")}));
    auto* form = mealreports::ui::current_mprint();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("인쇄하기--식단표--"));
    EXPECT_EQ(form->property("help_topic").toInt(), 2510);
    EXPECT_EQ(form->title_label()->text(), QString::fromUtf8("식 단 표"));
    EXPECT_EQ(form->grid()->columnCount(), 7);
    EXPECT_EQ(form->grid()->horizontalHeaderItem(3)->text(), QString::fromUtf8("수"));
    // The combined tab adds no rows, so there is one header and the seven rows of 1121.
    EXPECT_EQ(form->grid()->rowCount(), 8);
    // The grid counts from zero and the screen from one: item(0, 3) is the screen's cell(1, 4).
    EXPECT_EQ(form->grid()->item(0, 3)->text(), QString::fromUtf8("05 / 07 (수)"));
    EXPECT_EQ(form->grid()->item(0, 3)->background().color(), QColor(192, 192, 192));
    EXPECT_EQ(form->grid()->item(1, 3)->text(), QString::fromUtf8("밥"));
    // A tab colour keeps red in its lowest byte, so 255 is pure red; 65280 would be green.
    EXPECT_EQ(form->grid()->item(1, 3)->background().color(), QColor(255, 0, 0));
    EXPECT_TRUE(form->days_option(5)->isChecked());
    // An edit reaches the sheet, cut to its twenty bytes.
    form->grid()->item(2, 3)->setText(QString::fromUtf8("아주아주긴이름의반찬입니다요"));
    // The text has 14 syllables of two bytes each in CP949, 28 bytes in all. Twenty bytes hold ten
    // of them, and the grid item is set back to the cut text.
    EXPECT_EQ(u(form->screen().cell(3, 4)), "아주아주긴이름의반찬");
    EXPECT_EQ(form->grid()->item(2, 3)->text(), QString::fromUtf8("아주아주긴이름의반찬"));
    form->grid()->setCurrentCell(1, 3);
    QTest::keyClick(form->grid(), Qt::Key_Return);
    // Return moves down one row in the same column.
    EXPECT_EQ(form->grid()->currentRow(), 2);
    // The line count: Enter moves on, and a change is stored at once.
    form->activateWindow();
    // The focus checks below hold only in an active window, so the test stops here if it does not
    // become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->lines_box()->setFocus();
    form->lines_box()->setValue(9);
    EXPECT_EQ(form->screen().min_lines(), 9);
    ASSERT_TRUE(form->lines_box()->hasFocus());
    QTest::keyClick(form->lines_box(), Qt::Key_Return);
    EXPECT_FALSE(form->lines_box()->hasFocus());
    {
        // The script is limited to this block, so its answer does not reach later dialogs.
        testsupport::DialogScript dialogs;
        dialogs->answer("화면의 자료를 지우고 다시 작성합니다.", platform::Answer::cancel);
        form->press_rebuild();
        ASSERT_NO_FATAL_FAILURE(expect_one_ok_cancel_question(dialogs));
    }
    // Cancel keeps the sheet as it was, with the edit still in it.
    EXPECT_EQ(form->grid()->item(2, 3)->text(), QString::fromUtf8("아주아주긴이름의반찬"));
    form->grid()->setFocus();
    QTest::keyClick(form->grid(), Qt::Key_Escape);
    // Closing is finished in the event loop, so pending events are run before the window, its mark
    // and its table are checked.
    QApplication::processEvents();
    EXPECT_EQ(mealreports::ui::current_mprint(), nullptr);
    EXPECT_EQ(core::olist_state("mprt"), 0);
    EXPECT_FALSE(areas().used("menu1"));
    // openclose closes an open sheet as well.
    core::olist_mark("mprt", 1);
    ASSERT_TRUE(core::open_screen(core::screen::mprint, {cp("x"), std::string("menu4110")}));
    ASSERT_NE(mealreports::ui::current_mprint(), nullptr);
    // The mark and the window have to go the same way as with Esc, though no key is pressed here.
    core::openclose();
    QApplication::processEvents();
    EXPECT_EQ(mealreports::ui::current_mprint(), nullptr);
    EXPECT_EQ(core::olist_state("mprt"), 0);
    // A sheet that cannot be built (no day plans in the folder) is reported,
    // and its mark and slot are given back.
    areas().close("sfdbf1");
    core::g().tdir(2) = "nowhere\\";
    std::vector<std::string> reported;
    // Collects each report as place and number, in place of the usual report of the error.
    core::windows().report_error = [&](int number, std::string_view where, int, std::string_view) {
        reported.push_back(std::string(where) + " " + std::to_string(number));
    };
    core::olist_mark("mprt", 1);
    // True although the sheet could not be loaded: the screen was found, and the failure is told
    // through report_error.
    EXPECT_TRUE(core::open_screen(core::screen::mprint, {cp("x"), std::string("menu4110")}));
    // The handler refers to the local list `reported` and must not stay set beyond this test.
    core::windows().report_error = nullptr;
    EXPECT_EQ(reported, Lines{"mprint.load 1"});
    EXPECT_EQ(mealreports::ui::current_mprint(), nullptr);
    EXPECT_EQ(core::olist_state("mprt"), 0);
    // Taking a slot yields 1, which shows that the failed opening has not kept it.
    EXPECT_EQ(core::olist_take_slot("menu"), 1);
    // The registry is shared by the whole test program, so the registered screens are taken out
    // again for the tests that follow.
    core::unregister_screen(core::screen::mprint);
    core::unregister_screen(core::screen::report1);
    core::unregister_screen(core::screen::report2);
    core::unregister_screen(core::screen::report23);
}

}  // namespace
