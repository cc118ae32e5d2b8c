// The documents built on the row tables through the order print screen's
// logic: the two bid forms, the purchase statements and the inspection
// sheets, their pages through the real print runner, their header values
// and their spreadsheet exports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/bid_forms.h"
#include "orderdocs/inspection.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "orderdocs/statements.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::DocumentPageCase;
using printfixture::PageCase;
using printfixture::shows;
using printfixture::split_crlf;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using xbase::K;

// Fixture for the documents built on sfrep14 and sfrep13. A test places its orders, calls open(),
// sets the boxes, and then chooses a document, which fills the row table. A box or period changed
// after that shows in the table only after regrid1().
class RowDocuments : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        two_suppliers();
        master_row(key("쌀"), 2000, "쌀");
    }
    // Not part of SetUp(), so that a test can place its orders before the screen reads the week.
    void open() {
        week_of();
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
    }
    void choose(std::size_t document) { ASSERT_TRUE(s.choose_document(document)); }
    // sfrep14: "foodstuffs|unit|mass|uprice|price|ctname1", trimmed.
    static Rows rows() {
        auto& d = t("sfrep14");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1)) {
            std::string row;
            // A bar goes before every field but the first. Testing the field's name as well as the
            // empty row is needed for rows with a blank foodstuff: the separator row must come out
            // as "||*****|*****||" and keep its two leading bars.
            for (const char* f : {"foodstuffs", "unit", "mass", "uprice", "price", "ctname1"})
                row += (row.empty() && f[0] == 'f' ? "" : "|") + utf8(xbase::trim(d.str(f)));
            out.push_back(row);
        }
        return out;
    }
    // Reads a header value from the program-wide data, where it stays after a print until
    // something replaces or clears it.
    static std::string pdata(int r, int c) { return utf8(core::text_of(core::g().pdata(r, c))); }
    orderdocs::PrintScreen s;
};

// ---------------------------------------------------------------- the rows

TEST_F(RowDocuments, BlocksPerSupplierTotalsAndAZeroQuantity) {
    // The orders are given with quantity and amount. Supplier SCH0002 gets its block first
    // although its number is higher, so the blocks do not follow the supplier numbers.
    order("200305", "20030507", key("쌀"), "SCH0001", 1200, 2400000);
    order("200305", "20030507", key("쌀"), "SCH0002", 3, 6000);
    // Two lines that cancel: quantity 0, an amount of 2,000.
    order("200305", "20030508", key("두부"), "SCH0002", 2, 3000);
    // Quantities 2 - 2 give 0 and amounts 3,000 - 1,000 give 2,000. The row is kept because of its
    // amount, and its unit price stays blank, there being no quantity to divide by. The block
    // total is 2,000 + 6,000 = 8,000.
    order("200305", "20030509", key("두부"), "SCH0002", -2, -1000);
    open();
    s.boxes.all_suppliers = s.boxes.by_group = s.boxes.prices = s.boxes.supplier_name = true;
    choose(orderdocs::portrait_bid_form);
    EXPECT_EQ(s.repdbf, "sfrep14");
    EXPECT_EQ(rows(),
              (Rows{"두부|kg|0.000||2,000|두리", "쌀|kg|3.000|2,000.00|6,000|두리",
                    "*****두리상회|소계|||8,000|", "||*****|*****||",
                    "쌀|kg|1,200.000|2,000.00|2,400,000|한빛", "*****한빛상사|소계|||2,400,000|",
                    "||*****|*****||", "*****금액합계||||2,408,000|"}));

    // One block: no block total, the grand total is the sum of the rows.
    s.boxes.by_group = false;
    // Without grouping the rice of both suppliers becomes one row: 1,200 + 3 = 1,203 kg and
    // 2,400,000 + 6,000 = 2,406,000 won. It can show only one supplier name. The separator row
    // stays even though the block total is gone, and the grand total is unchanged.
    s.regrid1();
    EXPECT_EQ(rows(), (Rows{"두부|kg|0.000||2,000|두리", "쌀|kg|1,203.000|2,000.00|2,406,000|한빛",
                            "||*****|*****||", "*****금액합계||||2,408,000|"}));
    // The statements and inspection sheets show the same table.
    choose(orderdocs::haccp_inspection_sheet);
    EXPECT_EQ(s.repdbf, "sfrep14");
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(RowDocuments, NoOrderGivesTheGrandTotalAloneOnOnePage) {
    open();
    s.boxes.prices = true;
    // With prices on, the grand total is written even when there is nothing to add up; with prices
    // off, the same empty week gives a table without rows, not even a separator.
    choose(orderdocs::portrait_bid_form);
    EXPECT_EQ(rows(), (Rows{"*****금액합계||||0|"}));
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford311;prompt;")) << jobs()[0].title;
    // The single row is filled up with blank ones to the 45 rows of a one-page form.
    EXPECT_EQ(jobs()[0].names.size(), 45u);
    EXPECT_TRUE(shows(jobs()[0].text, "[1/1]"));
    s.boxes.prices = false;
    s.regrid1();
    EXPECT_TRUE(rows().empty());
}

// ---------------------------------------------------------------- pages

// The items are data rows; the separator row follows.
class RowPages : public RowDocuments, public ::testing::WithParamInterface<DocumentPageCase> {};

// The first page takes 45 rows and each later one 54, and the last page is filled up to its size.
// The rows are the items plus one separator: 44 items fit on one page, 45 need two, 98 fill two
// exactly (99 = 45 + 54), and 99 need a third.
TEST_P(RowPages, EveryPageIsAJobOfItsOwn) {
    const DocumentPageCase& c = GetParam();
    many(c.items);
    open();
    // The prices box is left off, so no grand total is added and the row count stays at items plus
    // one.
    choose(c.document);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    // The statements carry no page text: the runner numbers their pages.
    const bool statement =
        c.document == orderdocs::portrait_statement || c.document == orderdocs::landscape_statement;
    ASSERT_NO_FATAL_FAILURE(printfixture::expect_pages(j, c.titles, c.rows, !statement));
    // A page job is one printed page, signatures included; the statement's
    // 80 rows run over several.
    if (statement)
        for (const auto& job : j) EXPECT_GE(job.pages, 2);
    // A last page of one row: the separator row and 53 blank rows.
    if (c.items + 1 == 46) {
        // Checked through the names alone: the separator has no foodstuff, so it looks like the
        // blank rows after it.
        EXPECT_EQ(j[1].names, Rows(54, ""));
    }
    if (j.size() > 1) {
        // Items are numbered from 000. The first page ends with item044, and the second starts
        // with item045 if there is one, otherwise with the separator's blank name.
        EXPECT_EQ(j[1].names[0], c.items > 45 ? "item045" : "");
    }
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

// A form printed on one page has a name of its own, such as sford311. Over several pages the name
// gains a digit: 1 for the first page, 2 for those between, 3 for the last. Only the first job
// carries "prompt"; the following ones go out as "printer".
INSTANTIATE_TEST_SUITE_P(
    RowCounts, RowPages,
    ::testing::Values(
        DocumentPageCase{orderdocs::portrait_bid_form, 44, {"sford311;prompt;"}, {45}},
        DocumentPageCase{orderdocs::portrait_bid_form,
                         45,
                         {"sford3111;prompt;", "sford3113;printer;"},
                         {45, 54}},
        DocumentPageCase{orderdocs::portrait_bid_form,
                         98,
                         {"sford3111;prompt;", "sford3113;printer;"},
                         {45, 54}},
        DocumentPageCase{orderdocs::portrait_bid_form,
                         99,
                         {"sford3111;prompt;", "sford3112;printer;", "sford3113;printer;"},
                         {45, 54, 54}},
        DocumentPageCase{
            orderdocs::inspection_sheet, 45, {"sford7111;prompt;", "sford7113;printer;"}, {45, 54}},
        DocumentPageCase{orderdocs::haccp_inspection_sheet, 44, {"sford712;prompt;"}, {45}},
        // The statements are one job, paged by the runner.
        DocumentPageCase{orderdocs::portrait_statement, 79, {"sford5113;prompt;"}, {80}},
        DocumentPageCase{orderdocs::landscape_statement, 79, {"sford5213;prompt;"}, {80}}));

// ---------------------------------------------------------------- header values

TEST_F(RowDocuments, BidFormHeader) {
    order("200305", "20030505", key("쌀"), "", 2, 4000);
    open();
    s.boxes.prices = true;
    // The box is typed by the user and is sent as the first value of the second header line; the
    // digit 1 found after it stands for prices shown.
    s.delivery_box = "05.04";
    choose(orderdocs::portrait_bid_form);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].line2.starts_with("05.04;")) << jobs()[0].line2;
    EXPECT_NE(jobs()[0].line2.find(";1;"), std::string::npos) << jobs()[0].line2;
    for (const char* word : {"물품(매입,수선,인쇄,임차)품의서", "담당,실장,교감,교장", "05.04",
                             "급식재료구입", "[시행결의]", "한빛초등학교", "4,000"})
        EXPECT_TRUE(shows(jobs()[0].text, word)) << word << "\n" << jobs()[0].text;
    // Printing has stored the default title in the general record of this form, whose number 14 is
    // that of the table sfrep14.
    auto& c = t("lconfig");
    ASSERT_TRUE(c.seek(core::lconfig_key("l@", K("보고서명14"))));
}

TEST_F(RowDocuments, AStatementAfterABidFormCarriesNothingOfIt) {
    // 120 items and the separator are 121 rows, 45 + 54 + 22, hence three jobs. The last of them
    // leaves "[3/3]" and the approval texts behind as possible leftovers for the statement that
    // follows.
    many(120);
    open();
    choose(orderdocs::portrait_bid_form);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 3u);
    // Emptied so that the single job counted next can only be the statement's.
    runner.jobs.clear();
    choose(orderdocs::portrait_statement);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    const auto& j = jobs()[0];
    EXPECT_TRUE(j.title.starts_with("sford5113;preview;")) << j.title;
    EXPECT_EQ(j.names.size(), 121u);
    EXPECT_GE(j.pages, 2);
    EXPECT_TRUE(shows(j.text, "물품(매입,수선,인쇄,임차)명세서")) << j.text;
    for (const char* word : {"[3/3]", "[1/3]", "담당", "급식재료구입", "[시행결의]"})
        EXPECT_FALSE(shows(j.text, word)) << word;
    // No approvals in the title line, nothing but the prices digit in line 2.
    EXPECT_EQ(j.title.find(K("담당")), std::string::npos) << j.title;
    // With the separators taken out, whatever is left of the line is its content: the 0 for prices
    // not shown and nothing else.
    std::string line2 = j.line2;
    std::erase(line2, ';');
    EXPECT_EQ(line2, "0");
    EXPECT_EQ(j.line1.find("[3/3]"), std::string::npos) << j.line1;
    // The shared header data is cleared too, not just left out of the job; otherwise a value could
    // turn up in a document printed later.
    EXPECT_EQ(pdata(1, 10), "");
}

TEST_F(RowDocuments, InspectionSignatories) {
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    // The storekeeper with a label of its own, the witness with the default
    // label; no inspector record.
    config("z@", "물품출납원 창고담당", "", "주무관", "김철수");
    // The role name is the key of the record, and a word after it, as in the record above,
    // replaces the printed label. Here nothing follows, so the role itself is printed.
    config("z@", "입회자", "", "영양교사", "박영희");
    open();
    s.boxes.all_suppliers = true;
    choose(orderdocs::haccp_inspection_sheet);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    // A signatory is one text of fixed columns: position in 20 bytes, name in 20 bytes, then the
    // label. Padding is done on the CP949 bytes, where a Korean syllable takes two. The inspector
    // without a record keeps 40 blanks before the default label, so that the label stays in its
    // column.
    EXPECT_EQ(pdata(2, 1), utf8(xbase::pad_bytes(cp("주무관"), 20) +
                                xbase::pad_bytes(cp("김철수"), 20) + cp("창고담당") + "  "));
    EXPECT_EQ(pdata(2, 2), std::string(40, ' ') + "검수자" + std::string(7, ' '));
    EXPECT_EQ(pdata(2, 3),
              utf8(xbase::pad_bytes(cp("영양교사"), 20) + xbase::pad_bytes(cp("박영희"), 20) +
                   cp("입회자") + std::string(7, ' ')));
    // The execution mark is not sent.
    EXPECT_TRUE(jobs()[0].line1.starts_with(cp("한빛초등학교") + ";;")) << jobs()[0].line1;
    const std::string& pdf = jobs()[0].text;
    for (const char* word : {"물품(매입,수선,인쇄,임차)검수서", "한빛", "창고담당", "김철수",
                             "검수자", "박영희", "[1/1]"})
        EXPECT_TRUE(shows(pdf, word)) << word << "\n" << pdf;
    EXPECT_FALSE(shows(pdf, "[시행결의]"));
}

// ---------------------------------------------------------------- exports

TEST_F(RowDocuments, SpreadsheetExports) {
    // The rice has a standard, "10kg", and the tofu has none. The inspection sheet further down
    // depends on this difference.
    order("200305", "20030505", key("쌀", "", "10kg"), "", 2, 4000);
    order("200305", "20030505", key("두부"), "", 1, 500);
    auto& m = master();
    m.set_order("sfdbf5");
    ASSERT_TRUE(m.seek(key("쌀")));
    ASSERT_NO_FATAL_FAILURE(office_program());
    open();
    s.delivery_box = "05.04";
    testsupport::DialogScript dialogs;  // no dialog expected
    // The files are read as CP949 bytes, so widths can be compared directly; utf8() is applied
    // only where Korean text is compared.
    auto lines = [&](const char* file) {
        return split_crlf(testsupport::read_file(root() / "excel" / file));
    };
    const std::string b13(13, ' ');

    choose(orderdocs::portrait_bid_form);
    EXPECT_TRUE(s.export_sheet());
    Rows l = lines("order41.txt");
    // One head line, one page line and 45 rows, of which the two foodstuffs and the separator are
    // filled. The prices box is off, yet unit price and amount are in the exported lines.
    ASSERT_EQ(l.size(), 1u + 1 + 45);
    EXPECT_EQ(utf8(l[0]),
              "매입품의입찰종합종방향; 한빛초등학교; [2003.05.04.일~10.토]; ; 2003.05.02.; 05.04");
    EXPECT_EQ(l[1], " [1/1]");
    EXPECT_EQ(utf8(l[2]), " " + std::string(10, ' ') + "; 두부" + std::string(16, ' ') + "; " +
                              std::string(10, ' ') +
                              "; kg  ;        1.000;      500.00;          500;" +
                              std::string(10, ' '));
    // An export builds its pages without leaving a print job behind, which the runner could
    // otherwise pick up.
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));

    choose(orderdocs::portrait_statement);
    EXPECT_TRUE(s.export_sheet());
    // Exporting another document removes the earlier export, so only the newest file is left in
    // the folder.
    EXPECT_FALSE(fs::exists(root() / "excel" / "order41.txt"));
    l = lines("order51.txt");
    // No page lines, no blank rows: two foodstuffs and the separator.
    ASSERT_EQ(l.size(), 1u + 3);
    EXPECT_TRUE(utf8(l[0]).starts_with("구입지출명세종합종방향; 한빛초등학교; [2003.05.04.일"));

    // The inspection sheet joins standard and note; a blank standard gives
    // the note alone.
    ASSERT_TRUE(m.seek(key("두부")));
    // The note is taken from the foodstuff's master record. It has to be stored before the
    // document is chosen, since choosing builds the rows.
    m.replace("branch2", cp("국산"));
    m.flush();
    choose(orderdocs::inspection_sheet);
    EXPECT_TRUE(s.export_sheet());
    l = lines("order711.txt");
    ASSERT_EQ(l.size(), 1u + 1 + 45);
    EXPECT_EQ(utf8(l[2]), " " + std::string(10, ' ') + "; " + "두부" + std::string(16, ' ') +
                              "; 국산; kg  ;        1.000;      500.00;          500;" +
                              std::string(10, ' '));
    // 46 bytes reach just past the unit: 1 + 10 + 2 + 20 for the name, then 13 for standard and
    // unit. The rice has a standard and no note, so the standard stands alone.
    EXPECT_EQ(l[3].substr(0, 46),
              " " + std::string(10, ' ') + "; " + xbase::pad_bytes(cp("쌀"), 20) + "; 10kg; kg  ;");
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));

    if (!spreadsheet::available())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    const Rows sheet = spreadsheet::rows(root() / "excel" / "order711.txt", bin.path());
    ASSERT_EQ(sheet.size(), l.size());
    const Rows row = spreadsheet::cells(sheet[2]);
    ASSERT_EQ(row.size(), 8u);
    // The blank after the ";" stays part of a text cell, while the number cells lose blanks and
    // trailing zeros: "1.000" reads "1".
    EXPECT_EQ(row[2], " 국산");
    EXPECT_EQ(row[4], "1");
    EXPECT_EQ(row[6], "500");
}

// ---------------------------------------------------------------- the landscape form

// sfrep13, a line "left|right", each half "name unit mass uprice price".
Rows lines13() {
    // Goes by the table that the screen left open, so a landscape form must have been chosen
    // before.
    auto& d = xbase::WorkAreas::global().get("sfrep13");
    Rows out;
    for (d.go_top(); !d.eof(); d.skip(1)) {
        std::string halves[2];
        for (int h = 0; h < 2; ++h) {
            std::string half;
            for (const char* f : {"foodst", "unit", "mass", "uprice", "price"})
                half +=
                    (half.empty() ? "" : " ") + utf8(xbase::trim(d.str(f + std::to_string(h + 1))));
            halves[h] = std::string(xbase::trim(half));
        }
        out.push_back(halves[0] + (halves[1].empty() ? "" : "|" + halves[1]));
    }
    return out;
}

TEST_F(RowDocuments, LandscapeLinesHoldTwoFoodstuffsAndTheMarkersOnTheRight) {
    // A block of three foodstuffs and one of one.
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    order("200305", "20030505", key("두부"), "SCH0001", 4, 2000);
    // 333.4 won for 0.5 kg give a unit price of 666.80. The amount is shown as 333, but the totals
    // add the unrounded value: 4,000 + 2,000 + 333.4 is shown as 6,333, and with the other block's
    // 800 as 7,133.
    order("200305", "20030505", key("무"), "SCH0001", 0.5, 333.4);
    order("200305", "20030506", key("파"), "SCH0002", 1, 800);
    open();
    s.boxes.all_suppliers = s.boxes.by_group = s.boxes.prices = s.boxes.supplier_name = true;
    choose(orderdocs::landscape_bid_form);
    EXPECT_EQ(s.repdbf, "sfrep13");
    // Foodstuffs fill a line from left to right, and a new block starts on a new line. The rice,
    // third of its block, leaves its right half empty; the block total goes to the next line and
    // not into that gap.
    EXPECT_EQ(lines13(), (Rows{"파 kg 1.000 800.00 800", "|*****두리상회 소계   800",
                               "|***** *****", "두부 kg 4.000 500.00 2,000|무 kg 0.500 666.80 333",
                               "쌀 kg 2.000 2,000.00 4,000", "|*****한빛상사 소계   6,333",
                               "|***** *****", "|*****금액합계    7,133"}));
    // The key halves: the right foodstuff's name in foodst4.
    auto& d = t("sfrep13");
    d.go(4);
    EXPECT_EQ(utf8(xbase::trim(d.str("foodst3"))), "두부");
    EXPECT_EQ(utf8(xbase::trim(d.str("foodst4"))), "무");

    // No order, prices on: the grand total alone, on one page of 33 lines.
    s.boxes.supplier_name = false;
    s.ymd1 = "20030601";
    s.ymd7 = "20030607";
    // The new dates take effect only when the orders are loaded again, and the lines are then
    // built from what was loaded, so this has to come before regrid1().
    s.load_period();
    s.regrid1();
    EXPECT_EQ(lines13(), (Rows{"|*****금액합계    0"}));
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford111;preview;")) << jobs()[0].title;
    EXPECT_EQ(jobs()[0].names.size(), 33u);
}

// The items are foodstuffs, two a line; the separator line follows.
class LandscapePages : public RowDocuments, public ::testing::WithParamInterface<PageCase> {};

// The first page holds 33 lines and each later one 37. The items take half as many lines, plus one
// for the separator: 64 give 33 and fit on one page, 66 give 34 and need two, 140 give 71 and need
// three, as two pages hold 70.
TEST_P(LandscapePages, EveryPageIsAJobOfItsOwn) {
    const PageCase& c = GetParam();
    many(c.items);
    open();
    choose(orderdocs::landscape_bid_form);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    ASSERT_NO_FATAL_FAILURE(printfixture::expect_pages(j, c.titles, c.rows));
    // Line 34 of the form opens the second page: foodstuffs 66 and 67.
    if (j.size() > 1) {
        // 33 lines of two hold item000 to item065, so item066 opens the second page. With exactly
        // 66 items only the separator is left for it; its left name is blank, and its asterisks
        // show in the print.
        EXPECT_EQ(j[1].names[0], c.items > 66 ? "item066" : "");
        EXPECT_TRUE(shows(j[1].text, c.items > 66 ? "item067" : "*****"));
    }
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    LineCounts, LandscapePages,
    ::testing::Values(PageCase{64, {"sford111;prompt;"}, {33}},
                      PageCase{66, {"sford1111;prompt;", "sford1113;printer;"}, {33, 37}},
                      PageCase{68, {"sford1111;prompt;", "sford1113;printer;"}, {33, 37}},
                      PageCase{140,
                               {"sford1111;prompt;", "sford1112;printer;", "sford1113;printer;"},
                               {33, 37, 37}}));

TEST_F(RowDocuments, LandscapeHeaderAndExport) {
    order("200305", "20030505", key("쌀"), "", 2, 4000);
    order("200305", "20030505", key("두부"), "", 1, 500);
    order("200305", "20030505", key("무"), "", 3, 900);
    open();
    s.boxes.prices = true;
    choose(orderdocs::landscape_bid_form);
    // Choosing the form has filled the box with the first day of the week. The value set next
    // replaces it and must reach both the print and the export.
    EXPECT_EQ(s.delivery_box, "05.04");
    s.delivery_box = "05.06";
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    // The default title, stored in the general record of its own key.
    EXPECT_TRUE(
        jobs()[0].title.starts_with("sford111;prompt;" + cp("물품(매입,수선,인쇄,임차)품의서")))
        << jobs()[0].title;
    EXPECT_TRUE(jobs()[0].line2.starts_with("05.06;")) << jobs()[0].line2;
    // The 5,400 is the grand total, 4,000 + 500 + 900, printed because prices are on.
    for (const char* word : {"물품(매입,수선,인쇄,임차)품의서", "담당,실장,교감,교장", "05.06",
                             "[1/1]", "[시행결의]", "두부", "무", "4,000", "5,400"})
        EXPECT_TRUE(shows(jobs()[0].text, word)) << word << "\n" << jobs()[0].text;
    auto& c = t("lconfig");
    ASSERT_TRUE(c.seek(core::lconfig_key("l@", K("보고서명13"))));
    // The work path's own record comes first.
    config("l ", "보고서명13", std::string(dayfixture::path_code), "   한빛 품의서", "");
    runner.jobs.clear();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford111;preview;" + cp("   한빛 품의서;")))
        << jobs()[0].title;

    ASSERT_NO_FATAL_FAILURE(office_program());
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const Rows l = split_crlf(testsupport::read_file(root() / "excel" / "order31.txt"));
    // Three foodstuffs take two lines, the separator and the grand total one each; blank lines
    // fill the page up to 33.
    ASSERT_EQ(l.size(), 1u + 1 + 33);
    EXPECT_EQ(utf8(l[0]),
              "매입품의입찰종합횡방향; 한빛초등학교; [2003.05.04.일~10.토]; ; 2003.05.02.; 05.06");
    EXPECT_EQ(l[1], " [1/1]");
    const std::string b10(10, ' ');
    // The expected half of a line. The name is padded by its CP949 length, not by that of the
    // UTF-8 literal: a one-syllable name takes 2 bytes and gets 18 blanks.
    auto half = [&](const std::string& name, const std::string& rest) {
        return b10 + "; " + name + std::string(20 - cp(name).size(), ' ') + "; " + b10 + "; kg  ;" +
               rest + ";" + b10;
    };
    EXPECT_EQ(utf8(l[2]), " " + half("두부", "        1.000;      500.00;          500") + "; " +
                              half("무", "        3.000;      300.00;          900"));
    // The third foodstuff starts the second line, in the left half.
    EXPECT_EQ(l[3].substr(0, 1 + 10 + 2 + 20), " " + b10 + "; " + xbase::pad_bytes(cp("쌀"), 20));
    // A filler line: both halves blank at their widths.
    const std::string blank_half = b10 + "; " + std::string(20, ' ') + "; " + b10 + "; " +
                                   std::string(4, ' ') + ";" + std::string(13, ' ') + ";" +
                                   std::string(12, ' ') + ";" + std::string(13, ' ') + ";" + b10;
    EXPECT_EQ(l.back(), " " + blank_half + "; " + blank_half);

    if (!spreadsheet::available())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    const Rows sheet = spreadsheet::rows(root() / "excel" / "order31.txt", bin.path());
    ASSERT_EQ(sheet.size(), l.size());
    // The delivery box, read as a number.
    EXPECT_EQ(spreadsheet::cells(sheet[0])[5], "5.06");
    const Rows row = spreadsheet::cells(sheet[2]);
    // Eight cells a half: quantity and amount stand at 4 and 6 on the left and eight further on,
    // at 12 and 14, on the right.
    ASSERT_EQ(row.size(), 16u);
    EXPECT_EQ(row[4], "1");
    EXPECT_EQ(row[6], "500");
    EXPECT_EQ(row[12], "3");
    EXPECT_EQ(row[14], "900");
}

}  // namespace
