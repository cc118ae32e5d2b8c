/*
 * Runs whole print jobs in a temporary folder, from the hand-off files to the finished PDF. A test
 * writes doprint.dbf and the job header, scripts the answers to the dialogs it expects, calls
 * run() and then looks at the result, the PDF's text, the dialogs asked and whether the hand-off
 * files are gone. The answers have to be scripted before run(), and a job that was dropped has to
 * be written again before another run. Open tables live in global work areas, which the fixture
 * closes after each test.
 */
#include "printrunner/runner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "printrunner/handoff.h"
#include "support/scripted_dialogs.h"
#include "test_util.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace printrunner {
namespace {

namespace fs = std::filesystem;
using printrunner_test::pdf_words;
using printrunner_test::TempFolder;
using printrunner_test::write_bytes;
using xbase::K;

// Finds the layouts of the source tree for tests that write none of their own. Without
// MORVA_SOURCE_DIR the path is relative, so the tests must then be started from the folder that
// holds reports.
fs::path source_reports() {
    const char* src = std::getenv("MORVA_SOURCE_DIR");
    return src ? fs::path(src) / "reports" : fs::path("reports");
}

// A job in the hand-off files of `folder`: the rows of a table with C fields.
void make_job(const fs::path& folder, const std::vector<std::string>& names,
              const std::vector<std::vector<std::string>>& rows, const JobHeader& header,
              int width = 20) {
    xbase::Structure s;
    // All fields share one width, which is cut to a single byte: 175 fits, but anything above 255
    // would wrap round.
    for (const auto& n : names) s.push_back({n, 'C', static_cast<std::uint8_t>(width), 0});
    xbase::Table::create(folder / "doprint.dbf", s);
    auto t = xbase::Table::open(folder / "doprint.dbf");
    for (const auto& row : rows) {
        t->append_blank();
        // Fields are addressed by position from 0. A row may be shorter than `names`, leaving its
        // last fields blank, but must not be longer.
        for (std::size_t i = 0; i < row.size(); ++i) t->replace(static_cast<int>(i), row[i]);
    }
    // Lets go of the table before run() opens the same file and later deletes it.
    t.reset();
    doform(header, folder);
}

// `title` holds what follows the report and mode in the Title line, so its first entry is that
// line's third field. Numbered lines are added by the caller through line(n).
JobHeader job(std::string report, std::string mode, std::vector<std::string> title = {}) {
    JobHeader h;
    h.report = std::move(report);
    h.mode = std::move(mode);
    h.title = std::move(title);
    return h;
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        options.program_folder = dir.path();
        // The test's own folder is listed ahead of the source tree's, and layout() writes there.
        options.layout_folders = {dir.path() / "reports", source_reports()};
        // With a file set here the print goes into this PDF, even after a printer was chosen in
        // the dialog. Clearing it leads to the real printer.
        options.pdf_file = dir.path() / "out.pdf";
        fs::create_directories(dir.path() / "reports");
    }
    // Work areas outlive a single test, so a table left open would be carried into the next one.
    // This runs before the members are destroyed, while the folder still exists.
    void TearDown() override { xbase::WorkAreas::global().close_all(); }
    bool exists(const char* name) const { return fs::exists(dir.path() / name); }
    void layout(const std::string& name, const std::string& json) {
        write_bytes(dir.path() / "reports" / (name + ".json"), json);
    }

    TempFolder dir;
    RunOptions options;
    testsupport::DialogScript dialogs;
};

// Writes no layout, so prnlc has to be found among those of the source tree.
TEST_F(Runner, ConfigurationListPreviewBecomesAPdfAndTheHandoffIsFreed) {
    make_job(dir.path(), {"id1", "device", "id2", "model", "modelid"},
             {{"g@", K("작업경로"), "1111 ", K("한빛초등학교"), "hanbit"},
              {"z@", "language", "", "english", ""}},
             job("prnlc", "preview"));
    EXPECT_EQ(run(options), RunResult::done);
    const std::string text = pdf_words(options.pdf_file);
    EXPECT_NE(text.find("환경설정목록"), std::string::npos) << text;
    EXPECT_NE(text.find("작업경로"), std::string::npos) << text;
    EXPECT_NE(text.find("한빛초등학교"), std::string::npos) << text;
    EXPECT_NE(text.find("language"), std::string::npos) << text;
    EXPECT_FALSE(exists("doprint.txt"));
    EXPECT_FALSE(exists("doprint.dbf"));
    // A preview that succeeds asks nothing.
    EXPECT_TRUE(dialogs->asked().empty());
}

// The dish card's nutrient row: eight headings of 13 bytes and eight totals
// of 13 characters, each in a column of its own with room between them, even
// where a heading or a total fills all its bytes.
TEST_F(Runner, TheDishCardsNutrientHeadingsAndTotalsStandApart) {
    const std::vector<std::string> names = {"비타민A(R.E.)", "비타민D(I.U.)", "비타민E(a-TE)",
                                            "칼슘(mg)",      "철분(mg)",      "나트륨(mg)",
                                            "비타민C(mg)",   "식이섬유(g)"};
    std::string heading, totals;
    // Hangul letters take two bytes here, so the first heading fills its 13 bytes exactly (3 x 2 +
    // 7), while "칼슘(mg)" takes 8 and is padded with 5 blanks.
    for (const std::string& n : names) heading += xbase::pad_bytes(K(n.c_str()), 13);
    // The last digit numbers the column and makes each total unique, so its box can be found in
    // the PDF later. "9,999,999.99" has 12 characters and the digit makes 13.
    for (int i = 0; i < 8; ++i) totals += "9,999,999.99" + std::to_string(i);
    // Eight parts of 13 bytes need 104, far more than the default width of 20, hence the 175 given
    // at the end.
    make_job(dir.path(), {"id", "print"},
             {{"m", ""},
              {"c", K("쌀                  일반미              kg")},
              {"n", heading},
              {"n", totals}},
             job("lbase11", "preview", {K("한빛초등학교"), K("비빔밥")}), 175);
    ASSERT_EQ(run(options), RunResult::done);
    const std::string raw = printrunner_test::capture(
        "pdftotext -raw " + printrunner_test::quoted(options.pdf_file) + " - 2>/dev/null");
    std::string want_names, want_totals;
    for (std::size_t i = 0; i < names.size(); ++i) {
        want_names += (i ? " " : "") + names[i];
        want_totals += (i ? " " : "") + std::string("9,999,999.99") + std::to_string(i);
    }
    // One blank between neighbours shows that they did not run together, and the line end shows
    // that all eight stand on one line with nothing after them.
    EXPECT_NE(raw.find(want_names + "\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find(want_totals + "\n"), std::string::npos) << raw;
    // Each heading stands over its total, right edges lined up.
    const auto boxes = printrunner_test::pdf_word_boxes(options.pdf_file);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string total = "9,999,999.99" + std::to_string(i);
        const auto head = std::find_if(boxes.begin(), boxes.end(),
                                       [&](const auto& w) { return w.text == names[i]; });
        const auto number = std::find_if(boxes.begin(), boxes.end(),
                                         [&](const auto& w) { return w.text == total; });
        // Both boxes must be found before they are used, since the end iterator may not be
        // dereferenced.
        ASSERT_TRUE(head != boxes.end() && number != boxes.end()) << names[i];
        // Edges are in PDF points, 72 to the inch, so 1.5 allows about half a millimetre.
        EXPECT_NEAR(head->x1, number->x1, 1.5) << names[i];
    }
}

TEST_F(Runner, MissingHandoffFilesTouchNothing) {
    struct Case {
        bool txt, dbf;
    };
    for (auto c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // run() leaves the files in place here, so those of the case before have to be cleared
        // away.
        fs::remove(dir.path() / "doprint.txt");
        fs::remove(dir.path() / "doprint.dbf");
        if (c.txt)
            write_bytes(dir.path() / "doprint.txt", "[PrintData]\r\nTitle=prnlc;preview;\r\n");
        // The content is no table on purpose: with the header missing, run() has to stop before it
        // tries to read this file.
        if (c.dbf) write_bytes(dir.path() / "doprint.dbf", "not even a table");
        EXPECT_EQ(run(options), RunResult::nothing_to_do);
        EXPECT_EQ(exists("doprint.txt"), c.txt);
        EXPECT_EQ(exists("doprint.dbf"), c.dbf);
        EXPECT_FALSE(exists("out.pdf"));
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(Runner, WithoutATitleNothingIsPrintedOrDeleted) {
    // Three ways to have no title: the key is absent, its value is all blanks, or it stands under
    // another section.
    for (const char* header : {"[PrintData]\r\nLine1=a;\r\n", "[PrintData]\r\nTitle=   \r\n",
                               "[Other]\r\nTitle=prnlc;preview;\r\n"}) {
        make_job(dir.path(), {"a"}, {{"x"}}, job("prnlc", "preview"));
        // Has to come after make_job, which writes a good header that this replaces. The table
        // stays valid, so the title alone decides the result.
        write_bytes(dir.path() / "doprint.txt", header);
        EXPECT_EQ(run(options), RunResult::no_title) << header;
        EXPECT_TRUE(exists("doprint.txt"));
        EXPECT_TRUE(exists("doprint.dbf"));
        EXPECT_FALSE(exists("out.pdf"));
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(Runner, DailyLogLeavesOutItsUnitRowAndSeesItsHeader) {
    // Cell (1,7) is where a plain daily log keeps Line8, the menu, and ldata is the school from
    // Line1. Seeing both in the PDF shows that the header passed through the parser into the
    // layout.
    layout("sfrep39", R"J({"page_header": {"height": 10, "items": [
        {"pdata": [1, 1], "x": 0, "y": 0, "w": 80, "h": 6},
        {"ldata": 1, "x": 80, "y": 0, "w": 80, "h": 6},
        {"pdata": [1, 7], "x": 0, "y": 5, "w": 180, "h": 5}]},
      "detail": {"height": 6, "items": [{"field": "item", "x": 0, "y": 0, "w": 60, "h": 6}]}})J");
    JobHeader h = job("sfrep39", "preview", {K("급식일지"), "a", "b", "c", "d", "0"});
    h.line(1) = {K("한빛초등학교"), "2003.05.07", K("중식")};
    h.line(8) = {K("쌀밥  미역국")};
    // The first record is the unit row, which must not be printed; the two after it must.
    make_job(dir.path(), {"item"}, {{"UNITROW"}, {K("열량")}, {K("단백질")}}, h);
    EXPECT_EQ(run(options), RunResult::done);
    const std::string text = pdf_words(options.pdf_file);
    EXPECT_EQ(text.find("UNITROW"), std::string::npos) << text;
    EXPECT_NE(text.find("열량"), std::string::npos) << text;
    EXPECT_NE(text.find("단백질"), std::string::npos) << text;
    EXPECT_NE(text.find("급식일지"), std::string::npos) << text;
    EXPECT_NE(text.find("한빛초등학교"), std::string::npos) << text;
    // The menu was sent with two blanks in the middle. The words of the PDF are searched without
    // them.
    EXPECT_NE(text.find("쌀밥미역국"), std::string::npos) << text;
    EXPECT_FALSE(exists("doprint.dbf"));
}

TEST_F(Runner, AMissingLayoutIsReportedAndTheJobDropped) {
    make_job(dir.path(), {"a"}, {{"x"}}, job("sford9999", "prompt"));
    dialogs->answer(platform::Answer::ok);
    // The result is done although nothing was printed: it means that the job was dealt with, and
    // its files go as after a good print.
    EXPECT_EQ(run(options), RunResult::done);
    ASSERT_EQ(dialogs->message_texts().size(), 1u);
    EXPECT_EQ(dialogs->message_texts()[0], "오류 번호: 1\nreport layout sford9999 not found");
    // The mode is prompt, yet the first dialog is this message: the layout is missed before any
    // printer is asked for.
    EXPECT_EQ(dialogs->asked()[0].title, "Print_Morva95");
    EXPECT_FALSE(exists("doprint.txt"));
    EXPECT_FALSE(exists("doprint.dbf"));
    EXPECT_FALSE(exists("out.pdf"));
}

TEST_F(Runner, AReportNameCannotReachOutsideTheLayoutFolders) {
    // A usable layout lying one level above reports, just where "../secret" would lead if the name
    // were simply joined to the folder. If it were found, a PDF would appear.
    write_bytes(dir.path() / "secret.json", R"J({"detail": {"height": 5}})J");
    make_job(dir.path(), {"a"}, {{"x"}}, job("../secret", "preview"));
    dialogs->answer(platform::Answer::ok);
    EXPECT_EQ(run(options), RunResult::done);
    ASSERT_EQ(dialogs->message_texts().size(), 1u);
    // Number 11, unlike the 1 of a missing layout, shows that the name itself was refused and not
    // merely looked up in vain.
    EXPECT_TRUE(dialogs->message_texts()[0].starts_with("오류 번호: 11\n"));
    EXPECT_FALSE(exists("out.pdf"));
}

TEST_F(Runner, AnUnreachablePrinterIsToldAndNotSilentlyDropped) {
    // The blanks around the name are dropped, as the expected message shows it without them.
    write_bytes(dir.path() / "morva.ini",
                "[PrivatePrinter]\r\nPrinter=  no-such-printer-here  \r\n");
    layout(
        "sford111",
        R"J({"detail": {"height": 5, "items": [{"field": "a", "x": 0, "y": 0, "w": 9, "h": 5}]}})J");
    make_job(dir.path(), {"a"}, {{"x"}}, job("sford111", "printer", {K("발주서"), ""}));
    options.pdf_file.clear();  // the real printer path
    dialogs->answer(
        "프린터에 연결할 수 없어 인쇄하지 못했습니다.\n프린터: no-such-printer-here\n"
        "프린터를 확인한 뒤 다시 인쇄하여 주십시오.",
        platform::Answer::ok);
    EXPECT_EQ(run(options), RunResult::done);
    EXPECT_EQ(dialogs->asked().at(0).icon, platform::Icon::exclamation);
    // The job is dropped even though it could not be printed, so the user has to print again from
    // the start, as the message says.
    EXPECT_FALSE(exists("doprint.dbf"));
}

TEST_F(Runner, PromptAsksForThePrinterAndACancelPrintsNothing) {
    write_bytes(dir.path() / "morva.ini", "[PrivatePrinter]\r\nPrinter=Office\r\n");
    layout(
        "sfrep4",
        R"J({"page_header": {"height": 8, "items": [{"pdata": [1, 1], "x": 0, "y": 0, "w": 50, "h": 6}]},
                         "detail": {"height": 5, "items": [{"field": "a", "x": 0, "y": 0, "w": 30, "h": 5}]}})J");
    make_job(dir.path(), {"a"}, {{"row"}}, job("sfrep4", "prompt", {K("수불일지"), K("학교")}));
    // An empty name stands for a cancelled dialog.
    dialogs->give_printer("");
    EXPECT_EQ(run(options), RunResult::done);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].kind, testsupport::DialogKind::printer);
    // The printer in morva.ini is only the proposal; the choice is made in the dialog.
    EXPECT_EQ(dialogs->asked()[0].proposed, "Office");
    EXPECT_FALSE(exists("out.pdf"));
    EXPECT_FALSE(exists("doprint.dbf"));

    // The cancelled job was deleted, so a second run needs a new one.
    make_job(dir.path(), {"a"}, {{"row"}}, job("sfrep4", "prompt", {K("수불일지"), K("학교")}));
    dialogs->give_printer("Office");
    EXPECT_EQ(run(options), RunResult::done);
    EXPECT_NE(pdf_words(options.pdf_file).find("수불일지"), std::string::npos);
}

TEST(ConfiguredPrinter, ReadThroughAFiftyByteBuffer) {
    TempFolder dir;
    EXPECT_EQ(configured_printer(dir.path()), "");  // no morva.ini
    write_bytes(dir.path() / "morva.ini", "[PrivatePrinter]\r\nPrinter=\r\n");
    EXPECT_EQ(configured_printer(dir.path()), "");
    const std::string longname(60, 'p');
    // File name, section and key are now all in the other case and must still be found.
    write_bytes(dir.path() / "MORVA.INI", "[privateprinter]\r\nprinter=" + longname + "\r\n");
    fs::remove(dir.path() / "morva.ini");
    // The buffer holds 50 bytes including the closing zero byte, so 49 of the 60 letters remain
    // and the rest is cut off without an error.
    EXPECT_EQ(configured_printer(dir.path()), std::string(49, 'p'));
}

}  // namespace
}  // namespace printrunner
