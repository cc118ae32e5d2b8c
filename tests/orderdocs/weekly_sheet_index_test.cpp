// The weekly order sheet through the order print screen's logic: the sheet
// for each supplier scope, its pages through the real print runner, the
// header look-ups, the spreadsheet export and the screen's period, boxes
// and grid edits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/screens.h"
#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "orderdocs/weekly_sheet.h"
#include "printrunner/parsers.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::PageCase;
using printfixture::shows;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using xbase::K;

using printfixture::split_crlf;

// Fixture for the weekly sheet: one print screen over the temporary print folder. The tests store
// orders first, open the screen, set boxes directly and let regrid1, a supplier choice or a print
// build sfrep11. Printed pages arrive as jobs of the recording runner, and sheet() gives the built
// table as plain strings for comparison.
class WeeklySheet : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        // Rice is the one foodstuff put into the master here; bean curd is left out on purpose,
        // since a test below expects the build to add it. The wrapper stops the set-up when the
        // supplier rows cannot be made.
        ASSERT_NO_FATAL_FAILURE(two_suppliers(true));
        master_row(key("쌀"), 2000, "쌀");
    }
    // The screen opened on the week of 2003-05-04 (Sunday) to 05-10.
    void open(const std::string& first = "20030504", const std::string& last = "20030510") {
        week_of(first, last);
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
    }
    void choose(const std::string& code) { choose_supplier(s, code); }
    // sfrep11: "foodstuffs|unit|weekdayN...|sum|uprice|price", trimmed.
    static Rows sheet() {
        // Reads the records in the table's current order, so the expected rows check the sort as
        // well as the figures. Thirteen fields less std leave twelve: name, unit, seven days, sum,
        // unit price and price. An order on Wednesday, the fourth day from Sunday, therefore
        // stands after three empty day fields.
        auto& d = t("sfrep11");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1)) {
            std::string row;
            for (std::size_t i = 0; i < d.fields().size(); ++i) {
                if (i == 1) continue;  // std
                // The bar goes before a field and not after it, so the first field has none and
                // empty trailing fields still show as bars.
                row += (i ? "|" : "") + utf8(xbase::trim(d.str(static_cast<int>(i))));
            }
            out.push_back(row);
        }
        return out;
    }
    orderdocs::PrintScreen s;
};

// ---------------------------------------------------------------- the sheet

TEST_F(WeeklySheet, ScopesDaysAndMarkerRows) {
    // The two rice lines share a day and differ in supplier, so one-block scope has to add them:
    // 1200 + 3 = 1,203 and 2,400,000 + 6,000 = 2,406,000. The bean curd adds 3,000, which makes
    // the grand total 2,409,000.
    order("200305", "20030507", key("쌀"), "SCH0001", 1200, 2400000);  // Wednesday
    order("200305", "20030507", key("쌀"), "SCH0002", 3, 6000);
    order("200305", "20030509", key("두부"), "SCH0002", 2, 3000);  // not in the master
    open();

    // All suppliers in one block: one cell adds both suppliers' lines,
    // keeping a figure of 1,000 and more right.
    s.boxes.all_suppliers = true;
    s.boxes.prices = true;
    // The boxes are plain fields; setting them changes nothing in sfrep11 until the sheet is built
    // again.
    s.regrid1();
    // The unit price agrees with amount over quantity: 3,000 / 2 = 1,500.00. The separator row has
    // its stars in the seven days and the sum, and the grand total follows it because prices are
    // on.
    EXPECT_EQ(sheet(), (Rows{"두부|kg||||||2.000||2.000|1,500.00|3,000",
                             "쌀|kg||||1,203.000||||1,203.000|2,000.00|2,406,000",
                             "||*****|*****|*****|*****|*****|*****|*****|||",
                             "*****금액합계|||||||||||2,409,000"}));
    // The master gained the foodstuff it lacked, with its derived name.
    auto& m = master();
    // The seek goes by the foodstuff key, so the master has to stand on that order first.
    m.set_order("sfdbf5");
    ASSERT_TRUE(m.seek(key("두부")));
    EXPECT_EQ(utf8(xbase::rtrim(m.str("fss"))), "두부");

    // One block per supplier, prices off: the block rows carry the name but
    // no "소계", and there is no grand total.
    s.boxes.by_group = true;
    // Switching prices off takes the amounts from the marker rows but not from the item rows:
    // sfrep11 still holds unit price and price there. Hiding those columns is left to the printed
    // page.
    s.boxes.prices = false;
    s.boxes.supplier_name = true;
    s.regrid1();
    // Blocks in name order.
    EXPECT_EQ(
        sheet(),
        (Rows{"두부|kg||||||2.000||2.000|1,500.00|3,000", "쌀|kg||||3.000||||3.000|2,000.00|6,000",
              "*****두리상회|||||||||||", "||*****|*****|*****|*****|*****|*****|*****|||",
              "쌀|kg||||1,200.000||||1,200.000|2,000.00|2,400,000", "*****한빛상사|||||||||||",
              "||*****|*****|*****|*****|*****|*****|*****|||"}));

    // One supplier: only its lines.
    s.boxes.all_suppliers = false;
    // No regrid1 here: choosing a supplier rebuilds the sheet by itself. by_group is still on but
    // has no effect with all_suppliers off, so the three rows are the supplier's two foodstuffs
    // and one separator.
    choose("SCH0002");
    EXPECT_EQ(sheet().size(), 3u);
}

// ---------------------------------------------------------------- pages

// The items are data rows; the separator row follows.
class WeeklyPages : public WeeklySheet, public ::testing::WithParamInterface<PageCase> {};

// Checks how rows are split into print jobs. The items are stored before the screen opens and
// regrid1 is not called, so opening and printing have to build the sheet without help.
TEST_P(WeeklyPages, PagesAreJobsOfTheirOwn) {
    const PageCase& c = GetParam();
    many(c.items);
    open();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    // The later checks index into the jobs, so a wrong page count has to end the test here.
    ASSERT_NO_FATAL_FAILURE(printfixture::expect_pages(j, c.titles, c.rows));
    // The page text also stands in the header's first line.
    for (std::size_t p = 0; p < j.size(); ++p) {
        const std::string mark =
            orderdocs::page_text(static_cast<int>(p) + 1, static_cast<int>(j.size()));
        // The semicolon belongs to the search: it shows that the page text fills the end of a
        // header slot and is not cut short.
        EXPECT_NE(j[p].line1.find(mark + ";"), std::string::npos);
    }
    // The second page begins with row 46, the separator row, after the
    // first page's 45 items.
    if (j.size() == 2) {
        // Items are numbered from item000, so index 44 is the 45th and last row of page one. The
        // separator row has no name, and the rest of page two is filled up with blank rows, which
        // is why its 54 names are empty.
        EXPECT_EQ(j[0].names[44], "item044");
        EXPECT_EQ(j[1].names, Rows(54, ""));
    }
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

// The first page takes 45 rows and later ones 54, with the separator counted as a row. 44 items
// make 45 rows, one page; 45 make 46, two pages; 99 make 100, and 45 + 54 = 99 leaves one row for
// a third. A single page uses the form ending in w, otherwise w1 is the first page, w3 the last
// and w2 one between. The first job prompts and the others go straight to the printer.
INSTANTIATE_TEST_SUITE_P(
    RowCounts, WeeklyPages,
    ::testing::Values(PageCase{44, {"sford211w;prompt;"}, {45}},
                      PageCase{45, {"sford211w1;prompt;", "sford211w3;printer;"}, {45, 54}},
                      PageCase{99,
                               {"sford211w1;prompt;", "sford211w2;printer;", "sford211w3;printer;"},
                               {45, 54, 54}}));

TEST_F(WeeklySheet, PreviewSendsEveryPageAsPreviewAndLeavingTheWaitStops) {
    // 60 items and the separator are 61 rows: 45 on page one and 16 on page two.
    many(60);
    open();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 2u);
    for (const auto& j : jobs()) EXPECT_NE(j.title.find(";preview;"), std::string::npos);

    // The user leaves the wait while page 1 is still with the runner: page
    // 2 is never written.
    runner.jobs.clear();
    // leave_at counts jobs from 0, so 0 leaves the wait at the first page, and -1 below switches
    // this off again. The job list was emptied before, as the two preview jobs would otherwise be
    // counted too.
    runner.leave_at = 0;
    EXPECT_FALSE(s.print(orderdocs::PrintMode::print, route));
    runner.leave_at = -1;
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_NE(jobs()[0].line1.find("[1/2];"), std::string::npos);
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

TEST_F(WeeklySheet, AWeekWithoutOrdersIsOnePageOfBlankRows) {
    open();
    s.regrid1();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    // One-block scope: the separator row and 44 blank rows.
    auto& d = t("sfrep11");
    d.go_top();
    // The stars are padded to 13 bytes because str gives the field at its full width.
    EXPECT_EQ(d.str("weekday1"), xbase::pad_bytes("*****", 13));
    EXPECT_EQ(jobs()[0].names.size(), 45u);

    // With a block per supplier the separator belongs to a block. No orders mean no blocks, so not
    // even that row is written, yet the page still has its 45 rows.
    s.boxes.all_suppliers = s.boxes.by_group = true;
    s.regrid1();
    runner.jobs.clear();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].names, Rows(45, ""));
    d.go_top();
    EXPECT_TRUE(xbase::trim(d.str("weekday1")).empty());
}

TEST_F(WeeklySheet, PrintedHeader) {
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    open();
    choose("SCH0001");
    s.boxes.supplier_name = true;
    s.boxes.prices = true;
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    const std::string& pdf = jobs()[0].text;
    // The texts come from different sources: the title and its signature boxes, the supplier with
    // telephone, the first and last day of the week, the week's name, the document date, the
    // subject, the resolution mark, the school and the amount heading. The failure message prints
    // the page text, so a missing one can be traced.
    for (const char* word : {"물품(매입,수선,인쇄,임차)품의서", "담당,실장,교감,교장",
                             "한빛상사 ☏ 02) 123-4567", "5/ 4", "5/10", "[5월2주]", "2003.05.02.",
                             "급식재료구입", "[시행결의]", "한빛초등학교", "금액"})
        EXPECT_TRUE(shows(pdf, word)) << word << "\n" << pdf;
    // The day text of Sunday, and the title record appended with its default.
    EXPECT_EQ(core::text_of(core::g().pdata(2, 1)), "   5/ 4");
    auto& c = t("lconfig");
    ASSERT_TRUE(c.seek(core::lconfig_key("l@", K("보고서명11"))));
    // The model field holds the first 20 bytes of the title: five blanks, then 15 bytes, as a
    // Hangul syllable takes two bytes in the stored code page.
    EXPECT_EQ(c.str("model"), xbase::pad_bytes(K("     물품(매입,수선,"), 20));
    // Prices off: the amount columns go.
    s.boxes.prices = false;
    // Jobs pile up over prints, so the list is emptied for jobs()[0] to be the new page.
    runner.jobs.clear();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    EXPECT_FALSE(shows(jobs()[0].text, "4,000"));
    // The prices digit is the last slot but one of the second header line; 0 tells the form to
    // drop the amounts, and the slot after it is empty.
    EXPECT_TRUE(jobs()[0].line2.ends_with(";0;;"));
}

// ---------------------------------------------------------------- header look-ups

TEST_F(WeeklySheet, HeaderLookUps) {
    open();
    const std::string code = dayfixture::path_code;
    // A record under "l@" serves as the general title. The one added next under "l " with the
    // path's number takes precedence over it, and the default "x" is not used while either exists.
    config("l@", "보고서명11", "", "일반 제목", "");
    EXPECT_EQ(utf8(orderdocs::title_value(K("보고서명11"), code, "x")), "일반 제목");
    config("l ", "보고서명11", "1111", "우리 제목", "");
    EXPECT_EQ(utf8(orderdocs::title_value(K("보고서명11"), code, "x")), "우리 제목");

    // No "시행결의" record: the general one is appended on, and "1" is sent.
    EXPECT_EQ(orderdocs::resolution_value(code), "1");
    auto& c = t("lconfig");
    // The seek lands on the first record of this key, and the walk goes on while the group is
    // still "o@", because several settings share the key and the new one need not be first.
    ASSERT_TRUE(c.seek(core::lconfig_key("o@", K("발주서인쇄"))));
    bool appended = false;
    for (; !c.eof() && c.str("id1") == "o@"; c.skip(1))
        appended |= xbase::rtrim(c.str("model")) == K("시행결의") &&
                    xbase::rtrim(c.str("modelid")) == ".T.";
    EXPECT_TRUE(appended);
    config("o ", "발주서인쇄", "1111", "시행결의", ".f.");
    EXPECT_EQ(orderdocs::resolution_value(code), "0");

    struct Range {
        const char *s, *e, *text;
    };
    // The end of the range leaves out what it shares with the start. Within May 2003 just day and
    // weekday remain (~10.토), across months the month comes back (~06.10.화), and across years the
    // whole date is written. Equal ends give a single date.
    for (const Range& r :
         {Range{"2003.05.04.일", "2003.05.04.일", "[2003.05.04.일]"},
          Range{"2003.05.04.일", "2003.05.10.토", "[2003.05.04.일~10.토]"},
          Range{"2003.05.04.일", "2003.06.10.화", "[2003.05.04.일~06.10.화]"},
          Range{"2003.12.29.월", "2004.01.02.금", "[2003.12.29.월~2004.01.02.금]"}})
        EXPECT_EQ(utf8(orderdocs::range_text(cp(r.s), cp(r.e))), r.text);
}

// Fills the variable parts of the first header line with long texts at once. The page text is the
// last slot there, so it is the first thing lost if the line grows beyond its limit.
TEST_F(WeeklySheet, TheLongestHeaderKeepsItsPageText) {
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    core::g().ldata(1) = cp("가나다라마바사아자차카타파하가나다라마바사");  // 40 bytes
    config("z@", "관항목명", "", "가나다,라마바,사아자", "차카타,파하가");
    config("l@", "건명", "", "가", "");  // a short subject: 40 bytes untrimmed
    auto& c = companies();
    ASSERT_TRUE(c.seek("SCH0001"));
    c.replace("ctname1", cp("가나다라마바사아자차"));
    c.replace("cttel1", "02345");
    c.replace("cttel2", "123-4567-8901234");
    c.flush();
    // Flushed and closed before the screen opens, so that the company table is opened again with
    // the changed row. The reference c must not be used after this.
    xbase::WorkAreas::global().close("huncstmr1");
    open();
    choose("SCH0001");
    s.boxes.supplier_name = true;
    s.date_box = "2003.05.02.";
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].line1.ends_with(";[1/1];")) << jobs()[0].line1;
    EXPECT_TRUE(shows(jobs()[0].text, "[1/1]"));
}

// What the runner's readers take from the headers doform writes.
TEST(OrderHeaders, TheRunnersReadersGetEverySlot) {
    // The globals are shared by the whole test program and this test has no fixture to restore
    // them, hence the reset here and again at the end.
    auto& g = core::g();
    g.reset();
    g.ldata(1) = std::string("inst");
    // Gives the slots distinct values, so a slot read from the wrong place shows up. Rows 1 to 3
    // get texts such as "p27", rows 4 to 6 numbers such as 4 * 10 + 1 + 0.5 = 41.5.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 10; ++c)
            g.pdata(r, c) = r >= 4 ? core::Value(r * 10.0 + c + 0.5)
                                   : core::Value("p" + std::to_string(r) + std::to_string(c));
    g.pdata(1, 3) = std::string("1");
    g.pdata(1, 9) = std::string("subject") + std::string(20, ' ');
    // Plays the runner's side: the header goes into memory as a Title entry of report, mode and
    // title fields plus the Line entries that are set, and the given parser reads it back. Writer
    // and reader are thus checked against each other without a job file.
    auto read = [](const printrunner::JobHeader& h, printrunner::Parser parse) {
        printrunner::MemoryHeader m;
        m.set("Title", printrunner::join_fields([&] {
                  std::vector<std::string> t = {h.report, h.mode};
                  t.insert(t.end(), h.title.begin(), h.title.end());
                  return t;
              }()));
        for (int n = 1; n <= 12; ++n)
            if (h.lines[n - 1])
                m.set("Line" + std::to_string(n), printrunner::join_fields(*h.lines[n - 1]));
        printrunner::PrintValues v;
        parse(m, v);
        return v;
    };
    const auto& general = printrunner::dispatch_for("sford211w1");
    // Pins the form name to its parser; with another one the slots compared below would mean
    // nothing.
    ASSERT_EQ(general.parser, &printrunner::lprintsford211w);
    auto v = read(orderdocs::doform("sford211w1", "prompt", true), general.parser);
    EXPECT_EQ(v.ldata, "inst");
    EXPECT_TRUE(printrunner::cell_truthy(v.pdata(1, 3)));
    for (auto [r, c] : {std::pair{1, 1},
                        {1, 2},
                        {1, 5},
                        {1, 6},
                        {1, 7},
                        {1, 8},
                        {1, 10},
                        {2, 1},
                        {2, 7},
                        {2, 10}})
        EXPECT_EQ(printrunner::cell_text(v.pdata(r, c)), core::text_of(g.pdata(r, c)))
            << r << "," << c;
    EXPECT_EQ(printrunner::cell_text(v.pdata(1, 9)), "subject");  // trailing blanks cut
    EXPECT_EQ(std::get<double>(v.pdata(2, 9)), 1.0);              // the prices digit

    const auto& monthly = printrunner::dispatch_for("sford411");
    ASSERT_EQ(monthly.parser, &printrunner::lprintsford411);
    v = read(orderdocs::doform("sford411", "preview", false), monthly.parser);
    // The prices digit has another place in this form: (1,9) instead of (2,9). So (2,9) is
    // compared as ordinary text here, and (1,9) must come back as 0 because doform was given
    // false.
    for (auto [r, c] : {std::pair{1, 6}, {1, 7}, {1, 8}, {1, 10}, {2, 1}, {2, 9}, {3, 9}})
        EXPECT_EQ(printrunner::cell_text(v.pdata(r, c)), core::text_of(g.pdata(r, c)))
            << r << "," << c;
    EXPECT_EQ(std::get<double>(v.pdata(1, 9)), 0.0);
    EXPECT_DOUBLE_EQ(std::get<double>(v.pdata(4, 1)), 41.5);
    EXPECT_DOUBLE_EQ(std::get<double>(v.pdata(6, 9)), 69.5);
    g.reset();
}

// ---------------------------------------------------------------- export

TEST_F(WeeklySheet, SpreadsheetExport) {
    many(46);
    fs::create_directories(root() / "excel");
    testsupport::write_file(root() / "excel" / "order41.txt", "old");
    // A program whose path has a blank, started with one argument.
    const fs::path seen = bin / "args.txt";
    const fs::path program = bin / "my sheet";
    // The script puts each argument in brackets on its own line, so a path split at its blank
    // would show. It writes to a .part name and renames it at the end, which keeps the waiting
    // loop from reading a half-written record.
    testsupport::write_file(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" +
                                         seen.string() + ".part'\nmv '" + seen.string() +
                                         ".part' '" + seen.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", program.string()));
    open();
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "excel" / "order41.txt"));
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const Rows lines = split_crlf(testsupport::read_file(root() / "excel" / "order11.txt"));
    // 46 items and the separator are 47 rows, so two pages: two heading lines, then a page line
    // with 45 rows and a page line with 54, blank rows included. That puts the second page line at
    // index 3 + 45 = 48.
    ASSERT_EQ(lines.size(), 2u + 1 + 45 + 1 + 54);
    EXPECT_EQ(utf8(lines[0]), "매입품의주간날짜별종방향; 한빛초등학교; [5월2주]; ; 2003.05.02.");
    EXPECT_EQ(lines[1], "date/week;;;   5/ 4;   5/ 5;   5/ 6;   5/ 7;   5/ 8;   5/ 9;   5/10");
    EXPECT_EQ(lines[2], " [1/2]");
    const std::string b13(13, ' ');
    // Fields keep their table width, and the quantity stands in the second day column, Monday. The
    // row has 13 fields, std among them, unlike the rows of sheet().
    EXPECT_EQ(lines[3], " " + xbase::pad_bytes("item000", 20) + "; " + std::string(10, ' ') +
                            "; kg  ;" + b13 + ";        1.000;" + b13 + ";" + b13 + ";" + b13 +
                            ";" + b13 + ";" + b13 + ";        1.000;      100.00;          100");
    EXPECT_EQ(lines[48], " [2/2]");

    // The program runs on its own after export_sheet returns, so its record is awaited for up to
    // 100 * 20 ms = 2 seconds.
    for (int i = 0; i < 100 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Without the workbook the program gets the file just written.
    EXPECT_EQ(testsupport::read_file(seen),
              "[" + (root() / "excel" / "order11.txt").string() + "]\n");
    // With the workbook there, the program gets the workbook.
    fs::remove(seen);
    testsupport::write_file(root() / "excel" / "order", "workbook");
    EXPECT_TRUE(s.export_sheet());
    // The record of the first start was removed above; otherwise this loop would end at once and
    // the old argument would be compared.
    for (int i = 0; i < 100 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(testsupport::read_file(seen), "[" + (root() / "excel" / "order").string() + "]\n");

    // What the spreadsheet program makes of it.
    if (!spreadsheet::available()) {
        // Skips just what follows; the checks of the text file and the started program have
        // already run.
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    }
    const Rows sheet = spreadsheet::rows(root() / "excel" / "order11.txt", bin.path());
    ASSERT_EQ(sheet.size(), lines.size());
    const Rows first = spreadsheet::cells(sheet[0]);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0], "매입품의주간날짜별종방향");
    EXPECT_EQ(first[1], " 한빛초등학교");
    EXPECT_EQ(first[2], " [5월2주]");
    const Rows days = spreadsheet::cells(sheet[1]);
    ASSERT_GE(days.size(), 10u);
    EXPECT_EQ(days[0], "date/week");
    EXPECT_EQ(days[3], "   5/ 4");
    // A day text without a blank inside reads as a date there; it still
    // reaches its own cell.
    EXPECT_NE(days[9].find("10"), std::string::npos) << days[9];
    EXPECT_EQ(spreadsheet::cells(sheet[2])[0], " [1/2]");
    const Rows row = spreadsheet::cells(sheet[3]);
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[0], " " + xbase::pad_bytes("item000", 20));
    EXPECT_EQ(row[2], " kg  ");
    // The text "1.000" with its padding was taken as a number, so the cell gives 1.
    EXPECT_EQ(row[4], "1");
    int row_lines = 0;
    // Counts the first page's rows, indexes 3 to 47, that still split into 13 cells; a stray
    // separator inside a text would change the number.
    for (std::size_t i = 3; i < 48; ++i) row_lines += spreadsheet::cells(sheet[i]).size() == 13u;
    EXPECT_EQ(row_lines, 45);
    EXPECT_EQ(spreadsheet::cells(sheet[48])[0], " [2/2]");
}

TEST_F(WeeklySheet, AMissingProgramAsksForIt) {
    open();
    const fs::path program = quiet_program();
    testsupport::DialogScript dialogs;
    dialogs->give_open_file(program.string());
    // The export gives false although the text file is written: the chosen program is stored for
    // the next export, and this one does not count as done.
    EXPECT_FALSE(s.export_sheet());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text, "엑셀 실행 파일(.exe)을 선택하여 주십시오");
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"), program.string());
    EXPECT_TRUE(fs::exists(root() / "excel" / "order11.txt"));
}

// ---------------------------------------------------------------- the screen

TEST_F(WeeklySheet, PeriodControlsKeepTheWeek) {
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    open();
    EXPECT_EQ(s.date_box, "2003.05.02.");
    EXPECT_EQ(s.start_box, cp("2003.05.04.일"));
    // No arrow moves back from a Sunday or on from a Saturday.
    s.move_day(true, -1);
    // The first argument picks the end to move: true the start (ymd1), false the end (ymd7). Both
    // stand at the edge of their week here, so neither call may change anything.
    s.move_day(false, 1);
    EXPECT_EQ(s.ymd1, "20030504");
    EXPECT_EQ(s.ymd7, "20030510");
    s.move_day(true, 1);
    EXPECT_EQ(s.ymd1, "20030505");
    EXPECT_EQ(s.start_box, cp("2003.05.05.월"));

    // The chooser in week mode; a range of six or eight days is ignored.
    testsupport::RecordingScreens screens({core::screen::llist});
    // The recording stands in for the chooser window, so the test plays the user by setting ymda
    // and ymdb and calling chooser_returned itself.
    ASSERT_TRUE(s.request_chooser(true));
    auto& g = core::g();
    EXPECT_EQ(g.tdata(1), core::Value(1.0));
    EXPECT_EQ(utf8(core::text_of(g.tdata(3))), "범위선택--발주서인쇄---발주서--학교");
    // The 11th to the 16th is six days and the 11th to the 18th eight. A refused range leaves the
    // dates alone and id1 at 2; the seven days set below are taken over and bring id1 to 0.
    for (auto [a, b] : {std::pair{"20030511", "20030516"}, std::pair{"20030511", "20030518"}}) {
        g.ymda = std::string(a);
        g.ymdb = std::string(b);
        s.chooser_returned();
        EXPECT_EQ(s.ymd1, "20030505");
        EXPECT_EQ(s.id1, 2);
    }
    g.ymda = std::string("20030511");
    g.ymdb = std::string("20030517");
    s.chooser_returned();
    EXPECT_EQ(s.ymd1, "20030511");
    EXPECT_EQ(s.ymd7, "20030517");
    EXPECT_EQ(s.id1, 0);
}

TEST_F(WeeklySheet, TheDocumentAndTheBoxesComeBack) {
    open();
    s.boxes.prices = true;
    s.boxes.all_suppliers = true;
    // The boxes were set without telling the screen, so it is closing that stores them. It also
    // frees the tables, without which the next screen could not open.
    s.close();
    orderdocs::PrintScreen again;
    ASSERT_TRUE(again.open(K("인쇄하기--발주서--학교")));
    EXPECT_TRUE(again.boxes.prices);
    EXPECT_TRUE(again.boxes.all_suppliers);
    EXPECT_FALSE(again.boxes.by_group);
    EXPECT_FALSE(again.boxes.supplier_name);
    EXPECT_EQ(again.document, orderdocs::weekly_sheet);
    auto& c = t("lconfig");
    ASSERT_TRUE(c.seek(core::lconfig_key("o@", K("발주서선택"))));
    EXPECT_EQ(c.str("model"), xbase::pad_bytes(K("주간양식(종,날짜)"), 20));
    // A second screen leaves the first its tables.
    orderdocs::PrintScreen second;
    // The refused open must not close or clear what the running screen works on, hence the look at
    // sfrep11 right after it.
    EXPECT_FALSE(second.open(K("인쇄하기--발주서--학교")));
    EXPECT_TRUE(xbase::WorkAreas::global().used("sfrep11"));
    // Documents not built yet cannot be chosen.
    for (std::size_t n = 0; n < orderdocs::documents().size(); ++n) {
        if (!orderdocs::documents()[n].built) EXPECT_FALSE(again.choose_document(n)) << n;
    }
    again.close();
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfrep11"));
}

TEST_F(WeeklySheet, AnItemNumberTypedInTheGridGoesToTheMaster) {
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    open();
    // A document shown over sfrep14: column 1 "품번".
    auto& shown = t("sfrep14");
    // The row is made by hand with just the name and unit, and it stays the current record; that
    // is what store_cell has to find the master's foodstuff by.
    shown.append_blank();
    shown.replace("foodst1", cp("쌀"));
    shown.replace("unit", "kg");
    shown.flush();
    s.repdbf = "sfrep14";
    // An edit is accepted by column number and heading together: 품번 in column 1 and 비고 in column 8
    // are stored, while the name column is refused.
    EXPECT_TRUE(s.store_cell(1, K("품번"), "A-17"));
    EXPECT_TRUE(s.store_cell(8, K("비고"), cp("국내산")));
    EXPECT_FALSE(s.store_cell(2, K("품명"), "x"));
    // The weekly sheet has no such column.
    s.repdbf = "sfrep11";
    EXPECT_FALSE(s.store_cell(1, K("품명"), "x"));
    // It comes back through the order lines of the next build.
    choose("SCH0001");
    // Rebuilds the lines from the orders, so the order stored at the start is needed: the number
    // and note can reach sfrep141 just through the master's rice row, not from the row typed
    // above.
    orderdocs::new14(s.boxes);
    auto& totals = t("sfrep141");
    totals.go_top();
    EXPECT_EQ(xbase::rtrim(totals.str("foodno")), "A-17");
    EXPECT_EQ(utf8(xbase::rtrim(totals.str("note"))), "국내산");
}

}  // namespace
