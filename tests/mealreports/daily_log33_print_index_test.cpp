/*
 * Checks what the combined daily log hands out: the print job and the text export for a
 * spreadsheet program. print() leaves doprint.txt with the header fields and doprint.dbf with the
 * sheet rows; a stub takes the runner's place, so both can be read before render_pdf() makes the
 * page from them. export_sheet() writes dayrep33.txt and starts the program named in the settings
 * on it. The fixture plans all three meal times, and the output is checked for the menu lines of
 * each.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datastore/morva_ini.h"
#include "daylog_fixture.h"
#include "mealreports/daily_log33_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "printrunner/handoff.h"
#include "support/print_pdf.h"
#include "support/scratch.h"

namespace {

using namespace daylogfixture;
using mealreports::DailyLog33Screen;

// The cells of a converted line without the empty ones the widest line
// adds at its end.
spreadsheet::Rows cells(const std::string& line) {
    // Only trailing empty cells go; those in the middle stay, because the checks rely on column
    // positions.
    spreadsheet::Rows out = spreadsheet::cells(line);
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Shows nothing while a print waits, and cancelled() stays false, so no print is broken off.
class NoWait : public printrunner::WaitObserver {
public:
    void waiting() override {}
    bool cancelled() override { return false; }
    void done() override {}
};

class DayLogPrint : public LogFolder {
protected:
    void SetUp() override {
        LogFolder::SetUp();
        // The stub must be in runner_folder and executable before print() is called. It reports
        // success and touches nothing, which leaves the job files for the test.
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        route.observer = &no_wait;
        route.runner_folder = bin.path();
        served(lunch, 100);
        served(dinner, 50);
        served(supper, 20);
        dish_on(wednesday, 1, "밥", lunch);
        dish_on(wednesday, 2, "미역국", lunch);
        dish_on(wednesday, 1, "국수;비빔", dinner);
        dish_on(wednesday, 1, "죽, 김치", supper);
        food(key("쌀"), 0, 0, 350, 6);
        cost(wednesday, key("쌀"), "쌀", 10, 0, 0, "1", lunch);
        cost(wednesday, key("쌀"), "쌀", 5, 0, 0, "1", dinner);
    }
    std::unique_ptr<DailyLog33Screen> open() {
        return std::make_unique<DailyLog33Screen>(cp("인쇄하기--급식일지--"), "menu4230");
    }
    testsupport::ScratchDir bin;
    NoWait no_wait;
    mealreports::PrintRoute route;
};

TEST_F(DayLogPrint, TenNutrientsSendSfrep330AndThePdfShowsTheLogWithoutItsUnitsRow) {
    auto s = open();
    s->set_nutrient_count(10);
    ASSERT_TRUE(s->print("preview", route));
    const fs::path txt = root() / "doprint.txt";
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Title")),
              "sfrep330;preview;급식일지; 담당 ; 실장 ; 교감 ; 교장 ;OFF;");
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Line1")),
              "한빛초등학교;2003.05.07 (수);본관식당.1라인.통합;");
    // Each of the three meal times brings a yearly count of 150, which makes the 450 in the first
    // field.
    EXPECT_EQ(u(printrunner::read_header_value(txt, "Line3")),
              "450;  0;  0;  0;         0;     0;        0;        0;");
    // A menu line with ";" reaches the runner whole, not as a shifted header.
    const std::string line11 = printrunner::read_header_value(txt, "Line11");
    EXPECT_EQ(u(printrunner::field_of(line11, 1)), "국수;비빔");
    EXPECT_EQ(printrunner::field_of(line11, 2), "");
    {
        auto job = xbase::Table::open(root() / "doprint.dbf");
        // The job carries the whole sheet, units row included; leaving that row off the page is up
        // to the rendering. The table has to be read here, as rendering removes it.
        ASSERT_EQ(job->record_count(), 41u);
        job->go(1);
        EXPECT_EQ(std::string(xbase::trim(job->str("bb"))), "kg");
        EXPECT_EQ(std::string(xbase::trim(job->str("dd"))), "Kcal");
    }
    const fs::path pdf = root() / "log.pdf";
    ASSERT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const std::string text = testsupport::pdf_text(pdf);
    for (const char* word : {"급식일지",
                             "2003.05.07 (수)",
                             "본관식당.1라인.통합",
                             "한빛초등학교",
                             "연급식회수",
                             "총액",
                             "구분",
                             "위생원",
                             "일인당",
                             "중식",
                             "잡급원",
                             "기증품",
                             "석식",
                             "봉사자",
                             "생산품",
                             "야식",
                             "밥  미역국",
                             "국수;비빔",
                             "죽, 김치",
                             "열량",
                             "단백질",
                             "비타민D",
                             "재료 식품명",
                             "쌀",
                             "15.00",
                             "1 인 영양 (계)"})
        EXPECT_TRUE(testsupport::shows(text, word)) << word << "\n" << text;
    // Ten nutrient columns: the eleventh is not printed.
    EXPECT_FALSE(testsupport::shows(text, "당분"));
    // The units appear once, under the captions: the units row is not a line.
    const std::string flat = testsupport::squeezed(text);
    // The first and the last match being at one place means there is no second Kcal in the page
    // text.
    EXPECT_EQ(flat.find("Kcal"), flat.rfind("Kcal"));
    EXPECT_EQ(testsupport::pdf_pages(pdf), 1);
    s->close(-1, -1);
}

TEST_F(DayLogPrint, ReportNamesFollowTheSpinner) {
    auto s = open();
    // The name ends in the last digit of the count: 9 gives sfrep339, 10 gives sfrep330 and 11
    // gives sfrep331. The job header has to carry the same name as the screen.
    for (auto [n, name] : {std::pair{9, "sfrep339"}, {10, "sfrep330"}, {11, "sfrep331"}}) {
        s->set_nutrient_count(n);
        EXPECT_EQ(s->report_name(), name);
        EXPECT_EQ(s->job_header("prompt").report, name);
    }
    s->close(-1, -1);
}

TEST_F(DayLogPrint, TheExportReplacesTheSinglePathFileAndOpensTheProgramOnIt) {
    const fs::path seen = bin / "args.txt";
    // The script writes its arguments to a .part file and then renames it, so the file the test
    // waits for appears only when it is complete.
    testsupport::write_file(
        bin / "sheet", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + seen.string() +
                           ".part'\nmv '" + seen.string() + ".part' '" + seen.string() + "'\n");
    fs::permissions(bin / "sheet", fs::perms::owner_all);
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", (bin / "sheet").string()));
    fs::create_directories(root() / "excel");
    testsupport::write_file(root() / "excel" / "dayrep3.txt", "single path\r\n");
    auto s = open();
    const fs::path file = s->export_sheet();
    // The program may still be running when export_sheet() returns, so the test looks up to 100
    // times, 20 ms apart, about two seconds in all.
    for (int i = 0; i < 100 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(root() / "excel" / "dayrep3.txt"));
    EXPECT_EQ(file, root() / "excel" / "dayrep33.txt");
    // Without the workbook the export itself is opened.
    EXPECT_EQ(testsupport::read_file(seen), "[" + file.string() + "]\n");
    s->close(-1, -1);

    // The checks above need no converter and have already run by now; the rest reads the export
    // through soffice.
    if (!spreadsheet::available()) GTEST_SKIP() << "soffice is not installed";
    const spreadsheet::Rows rows = spreadsheet::rows(file, root(), 44);
    // Eleven lines come before the 41 sheet rows, so the captions are rows[10], the units rows[11]
    // and the first foodstuff rows[12].
    ASSERT_EQ(rows.size(), 11u + 41);
    const auto head = cells(rows[0]);
    ASSERT_EQ(head.size(), 4u);
    EXPECT_EQ(head[0], "급식일지");
    EXPECT_EQ(head[1], "한빛초등학교");
    EXPECT_EQ(head[2], "2003.05.07 (수)");
    EXPECT_EQ(head[3], "본관식당.1라인.통합");
    EXPECT_EQ(cells(rows[1]).size(), 12u);
    // The menu lines whole, a "," in one kept in its cell.
    EXPECT_EQ(cells(rows[8]), (spreadsheet::Rows{"  국수;비빔"}));
    EXPECT_EQ(cells(rows[9]), (spreadsheet::Rows{"  죽, 김치"}));
    const auto captions = cells(rows[10]);
    EXPECT_EQ(captions, (spreadsheet::Rows{"열량", "단백질", "칼슘", "철", "비타민A", "비타민B1",
                                           "비타민B2", "나이아신", "비타민C"}));
    const auto units = cells(rows[11]);
    // Two cells ahead of the figures, the kg and g columns, and nine nutrients make 13.
    ASSERT_EQ(units.size(), 13u);
    EXPECT_EQ(std::string(xbase::trim(units[2])), "kg");
    EXPECT_EQ(std::string(xbase::trim(units[3])), "g");
    EXPECT_EQ(std::string(xbase::trim(units[4])), "Kcal");
    const auto rice = cells(rows[12]);
    ASSERT_EQ(rice.size(), 13u);
    EXPECT_EQ(std::string(xbase::trim(rice[1])), "쌀");
    // 10 kg for lunch and 5 for dinner; the spreadsheet takes 15.00 as a number and shows it as
    // 15.
    EXPECT_EQ(std::string(xbase::trim(rice[2])), "15");
}

}  // namespace
