/*
 * Prints and exports one day's meal log and checks what leaves the program: the header text and
 * table of the print job, the PDF rendered from them, the CP949 text sheet and the arguments of
 * the program started on it. The fixture seeds head counts, two dishes and one ingredient, and
 * writes shell scripts into a scratch folder to act as the print runner and the spreadsheet
 * program. Closing a screen stores the day, and the next open loads it instead of building it, so
 * expected titles depend on whether a screen was closed before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datastore/morva_ini.h"
#include "daylog_fixture.h"
#include "mealreports/daily_log3_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "printrunner/handoff.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"

namespace {

using namespace daylogfixture;
using mealreports::DailyLog3Screen;

// Trailing empty fields are dropped so that a row padded to the sheet's width compares equal to a
// short list. Gaps inside stay: a, empty, b, empty becomes a, empty, b.
spreadsheet::Rows cells(const std::string& line) {
    spreadsheet::Rows out = spreadsheet::cells(line);
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }

// Never cancels, so a print that waits for an earlier job can go on only once that job's files are
// gone. The count lets a test prove that the wait took place.
class NoWait : public printrunner::WaitObserver {
public:
    void waiting() override { ++waits; }
    bool cancelled() override { return false; }
    void done() override {}
    int waits = 0;
};

class PathLogPrint : public PathFolder {
protected:
    void SetUp() override {
        PathFolder::SetUp();
        // The script exits at once and touches nothing, so doprint.txt and doprint.dbf stay in the
        // folder for the tests to read.
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        // The route keeps a plain pointer, which is valid because both are members of the same
        // fixture.
        route.observer = &no_wait;
        route.runner_folder = bin.path();
        tally(code, "1 학년", "1+", "1학년", "9", 100, wednesday);
        tally(code, "연급식회수", "9#", "연급식회수", "B", 150, wednesday);
        dish_on(wednesday, 1, "밥", code);
        dish_on(wednesday, 2, "국, 김치", code);
        food(key("쌀"), 0, 0, 350, 6);
        cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "5", code);
    }
    std::unique_ptr<DailyLog3Screen> open() {
        return std::make_unique<DailyLog3Screen>(cp("인쇄하기--급식일지--"), "menu4230");
    }
    // A recording spreadsheet program: its arguments, one a line.
    fs::path recording_program() {
        const fs::path program = bin / "sheet program";
        // The arguments go to a .part file that is then renamed, so a reader that only polls for
        // the final name never sees half a list. The brackets keep an argument with blanks
        // recognisable as one.
        testsupport::write_file(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" +
                                             seen.string() + ".part'\nmv '" + seen.string() +
                                             ".part' '" + seen.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // The program runs on its own, so this polls for up to 150 x 20 ms, three seconds. The file is
    // removed after reading; otherwise the next call could return the previous launch's arguments.
    std::string arguments() {
        for (int i = 0; i < 150 && !fs::exists(seen); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string out = testsupport::read_file(seen);
        fs::remove(seen);
        return out;
    }
    // Must stay above the path below, whose initialiser uses it: members are initialised in the
    // order of declaration.
    testsupport::ScratchDir bin;
    fs::path seen = bin / "args.txt";
    NoWait no_wait;
    mealreports::PrintRoute route;
};

TEST_F(PathLogPrint, TenNutrientsSendSfrep30AndThePdfShowsTheLogOnOnePage) {
    auto s = open();
    s->set_nutrient_count(10);
    ASSERT_TRUE(s->print("preview", route));
    const fs::path txt = root() / "doprint.txt";
    // This day was built, not loaded, so the box titles still have their trailing blanks and the
    // last field says OFF.
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Title")),
              "sfrep30;preview;급식일지; 담당 ; 실장 ; 교감 ; 교장 ;OFF;");
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Line1")),
              "한빛초등학교;2003.05.07 (수);본관식당.1라인.중식;");
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Line8")), "밥  국, 김치;");
    // Fourteen names with an empty thirteenth field: the runner reads fourteen.
    const std::string line9 = printrunner::read_header_value(txt, "Line9");
    EXPECT_EQ(u(printrunner::field_of(line9, 12)), "섬유질");
    EXPECT_EQ(printrunner::field_of(line9, 13), "");
    EXPECT_EQ(u(printrunner::field_of(line9, 14)), "인");
    EXPECT_EQ(u(printrunner::field_of(line9, 15)), "나트륨");
    EXPECT_EQ(printrunner::field_of(line9, 16), "");
    EXPECT_EQ(u(printrunner::field_of(printrunner::read_header_value(txt, "Line10"), 1)), "Kcal");
    {
        auto job = xbase::Table::open(root() / "doprint.dbf");
        // All 39 sheet rows go into the job, and the first of them is the units row.
        ASSERT_EQ(job->record_count(), 39u);
        job->go(1);
        EXPECT_EQ(trimmed(job->str("bb")), "kg");
    }
    const fs::path pdf = root() / "log.pdf";
    ASSERT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
    const std::string text = testsupport::pdf_text(pdf);
    for (const char* word :
         {"급식일지",     " 담당 ",     " 교장 ", "2003.05.07 (수)", "본관식당.1라인.중식",
          "한빛초등학교", "연급식회수", "총액",   "위생원",          "일인당",
          "잡급원",       "기증품",     "봉사자", "생산품",          "밥  국, 김치",
          "재료 식품명",  "쌀",         "10.00",  "1 인 영양 (계)",  "150"})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    // Exactly ten nutrient headings.
    for (const char* shown : {"열량", "단백질", "칼슘", "철", "비타민A", "비타민B1", "비타민B2",
                              "나이아신", "비타민C", "비타민D"})
        EXPECT_TRUE(testsupport::shows(text, shown)) << shown;
    EXPECT_FALSE(testsupport::shows(text, "당분"));
    const std::string flat = testsupport::squeezed(text);
    EXPECT_EQ(flat.find("Kcal"), flat.rfind("Kcal"));  // the units row is no line
    EXPECT_EQ(testsupport::pdf_pages(pdf), 1);
    s->close(-1, -1);
}

TEST_F(PathLogPrint, LayoutsFollowTheSpinnerAndALoadedDaySendsAnEmptyLastTitleField) {
    {
        auto s = open();
        // Eleven comes last, and the screen opened after this block prints with sfrep31.
        for (auto [n, name] : {std::pair{9, "sfrep39"}, {10, "sfrep30"}, {11, "sfrep31"}}) {
            s->set_nutrient_count(n);
            EXPECT_EQ(s->job_header("prompt").report, name);
        }
        s->close(-1, -1);
    }
    auto s = open();  // loaded
    ASSERT_TRUE(s->print("prompt", route));
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Title")),
              "sfrep31;prompt;급식일지; 담당; 실장; 교감; 교장;;");  // boxes reloaded rtrimmed
    // A second job waits for the first one's files to go.
    std::thread runner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fs::remove(root() / "doprint.txt");
        fs::remove(root() / "doprint.dbf");
    });
    // The clock starts after the thread does, so the measured wait can fall a little short of 300
    // ms; the bound of 250 allows for that.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(s->print("preview", route));
    runner.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_GE(no_wait.waits, 1);
    // Sixteen bytes cover the layout and the mode with their semicolons: 7 + 1 + 7 + 1.
    EXPECT_EQ(u(printrunner::read_header_value(root() / "doprint.txt", "Title")).substr(0, 16),
              "sfrep31;preview;");
    s->close(-1, -1);
}

TEST_F(PathLogPrint, TheExportIsCp949TextTheProgramGetsTheTextFileOrTheWorkbook) {
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", recording_program().string()));
    auto s = open();
    const fs::path file = s->export_sheet();
    EXPECT_EQ(file, root() / "excel" / "dayrep3.txt");
    EXPECT_EQ(arguments(), "[" + file.string() + "]\n");  // no workbook yet: the text file
    const std::string bytes = testsupport::read_file(file);
    const std::string text = xbase::from_cp949(bytes);
    EXPECT_TRUE(text.starts_with("급식일지,한빛초등학교,2003.05.07 (수),본관식당.1라인.중식\r\n"))
        << text;
    // The dish text contains a comma, so it is quoted; unquoted it would split into two cells.
    EXPECT_NE(text.find("\r\n\"밥  국, 김치\"\r\n"), std::string::npos) << text;
    // A sheet row: fn blank, ", ", then aa .. ll at full width.
    EXPECT_NE(text.find("\r\n        , " + std::string(24, ' ') + ",kg        ,g         ,"),
              std::string::npos)
        << text;
    // The content does not matter here: once a file of this name exists, it is passed instead of
    // the text file.
    testsupport::write_file(root() / "excel" / "dayrep3", "workbook");
    s->export_sheet();
    EXPECT_EQ(arguments(), "[" + (root() / "excel" / "dayrep3").string() + "]\n");
    s->close(-1, -1);

    // The checks above need no office program, so they run before the skip.
    if (!spreadsheet::available()) GTEST_SKIP() << "soffice is not installed";
    const spreadsheet::Rows rows = spreadsheet::rows(file, root(), 44);
    // Nine leading rows, from the title at 0 to the nutrient headings at 8, come before the 39
    // sheet rows. Row 9 is therefore the units row and row 10 the first ingredient.
    ASSERT_EQ(rows.size(), 9u + 39);
    EXPECT_EQ(cells(rows[0]), (spreadsheet::Rows{"급식일지", "한빛초등학교", "2003.05.07 (수)",
                                                 "본관식당.1라인.중식"}));
    EXPECT_EQ(cells(rows[7]), (spreadsheet::Rows{"밥  국, 김치"}));
    EXPECT_EQ(cells(rows[8]), (spreadsheet::Rows{"열량", "단백질", "칼슘", "철", "비타민A",
                                                 "비타민B1", "비타민B2", "나이아신", "비타민C"}));
    const auto units = cells(rows[9]);
    // Thirteen fields are fn followed by aa to ll, which puts bb at index 2.
    ASSERT_EQ(units.size(), 13u);
    EXPECT_EQ(trimmed(units[2]), "kg");
    EXPECT_EQ(trimmed(units[4]), "Kcal");
    EXPECT_EQ(trimmed(cells(rows[10])[1]), "쌀");
}

TEST_F(PathLogPrint, AProgramThatCannotStartOpensThePickerWhoseChoiceIsUsedNext) {
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", (bin / "missing").string()));
    const fs::path program = recording_program();
    auto s = open();
    {
        testsupport::DialogScript dialogs;
        // The answer is queued first because the picker opens inside export_sheet.
        dialogs->give_open_file(program.string());
        s->export_sheet();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].text, "엑셀 실행 파일(.exe)을 선택하여 주십시오");
    }
    // The picked path replaces the missing one in the setting, so the second export starts it with
    // no dialog script in place.
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"), program.string());
    EXPECT_TRUE(fs::exists(root() / "excel" / "dayrep3.txt"));
    s->export_sheet();
    EXPECT_EQ(arguments(), "[" + (root() / "excel" / "dayrep3.txt").string() + "]\n");
    s->close(-1, -1);
}

}  // namespace
