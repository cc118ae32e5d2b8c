// The purchase-and-use log and the HACCP log through the order print
// screen's logic: the day's rows from the stock ledger, the orders and the
// cost list, the supplier blocks and totals, the day of the start box with
// its chooser and arrows, the pages through the real print runner and the
// two spreadsheet exports.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "orderdocs/use_log.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::DocumentPageCase;
using printfixture::shows;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using xbase::K;

constexpr const char* monday = "20030505";

class UseLog : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        ASSERT_NO_FATAL_FAILURE(two_suppliers(true));
        master_row(key("쌀"), 2000, "쌀");
        master_row(key("두부"), 1500, "두부");
        auto& m = master();
        ASSERT_TRUE(m.seek(key("쌀")));
        m.replace("branch2", cp("국산"));
        m.flush();
    }
    // A row of the stock ledger of the work folder.
    void stock(const std::string& date, const std::string& k, const std::string& smemo,
               double input, double output, double carried) {
        open_or(work(), "sfdbf4", "sfdbf4");
        ledger_row(date, k, smemo, input, output, carried, "1111 ");
        t("sfdbf4").flush();
    }
    // The day of the cases: 쌀 carried, bought and required; 소금
    // used only; 김 bought without a ledger row; 두부 required only; 우유
    // (no master row) carried and bought from the other supplier.
    void day_of_cases() {
        stock(monday, key("쌀"), "이월", 0, 0, 10);
        stock(monday, key("소금"), "급식", 0, 3, 0);
        stock(monday, key("쌀"), "SCH0001", 20, 0, 0);
        stock(monday, key("두부"), "급식", 0, 2, 0);
        stock(monday, key("우유", "1L"), "이월", 0, 0, 5);
        stock("20030506", key("김"), "이월", 0, 0, 4);
        order("200305", monday, key("쌀"), "SCH0001", 20, 40000.4);
        order("200305", monday, key("김"), "SCH0002", 2, 3000);
        order("200305", monday, key("우유", "1L"), "SCH0002", 10, 7000);
        cost(monday, key("쌀"), 25, 2000, 50000);
        cost(monday, key("두부"), 2, 1500, 3000);
    }
    void open(std::size_t document = orderdocs::use_log) {
        week_of();
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
        s.move_day(true, 1);  // from the Sunday to the Monday
        ASSERT_TRUE(s.choose_document(document));
        ASSERT_EQ(s.repdbf, "sfrep172");
    }
    void choose(const std::string& code) { choose_supplier(s, code); }
    // sfrep172: "fss|std|unit|transfer|order|require|uprice|price|stock|
    // ctname1|price1", trimmed, the key fields and the note left out.
    static Rows sheet() {
        auto& d = t("sfrep172");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1)) {
            std::string row = utf8(xbase::trim(d.str("fss")));
            for (const char* f : {"std", "unit", "transfer", "order", "require", "uprice", "price",
                                  "stock", "ctname1", "price1"})
                row += "|" + utf8(xbase::trim(d.str(f)));
            out.push_back(row);
        }
        return out;
    }
    // n foodstuffs carried into the Monday.
    void carried(int n) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "item%03d", i);
            stock(monday, orderfixture::key(name), "이월", 0, 0, 1);
        }
    }
    void spreadsheet_program() {
        fs::create_directories(root() / "excel");
        ASSERT_NO_FATAL_FAILURE(office_program());
    }
    orderdocs::PrintScreen s;
};

TEST_F(UseLog, CarriedBoughtAndRequiredOfTheDay) {
    day_of_cases();
    open();
    s.boxes.all_suppliers = true;
    s.regrid1();
    // In the order the ledger first names them; 소금 (used only) and 김
    // (bought without a ledger row) are not listed; 두부 required only has
    // a negative stock, the cost list's unit price and no purchase amount.
    EXPECT_EQ(sheet(), (Rows{"쌀||kg|30.000|20.000|25.000|2,000.02|40,000|5.000|한빛|50,000",
                             "두부||kg|||2.000|1,500.00||-2.000||3,000",
                             "우유(1L)||kg|15.000|10.000||700.00|7,000|15.000|두리|"}));
    // The key of a foodstuff without a master row takes the derived name.
    auto& d = t("sfrep172");
    d.go_bottom();
    EXPECT_EQ(d.str("std1"), xbase::pad_bytes("1L", 10));
    d.go_top();
    EXPECT_EQ(utf8(xbase::rtrim(d.str("note"))), "국산");

    // The grand total with the prices box: the whole log.
    s.boxes.prices = true;
    s.regrid1();
    EXPECT_EQ(sheet().back(), "*****금액합계|||||||47,000|||53,000");
}

TEST_F(UseLog, SupplierBlocksAndTheRowsLeftAfterThem) {
    day_of_cases();
    open();
    const std::uint32_t chosen = t("huncstmr1").recno();
    s.boxes.all_suppliers = s.boxes.by_group = true;
    s.boxes.prices = s.boxes.supplier_name = true;
    s.regrid1();
    // 두부, bought from nobody, follows the last block and is in no total.
    EXPECT_EQ(sheet(), (Rows{"우유(1L)||kg|15.000|10.000||700.00|7,000|15.000|두리|",
                             "*****두리상회||소계|||||7,000|||0", "||||*****||*****||||",
                             "쌀||kg|30.000|20.000|25.000|2,000.02|40,000|5.000|한빛|50,000",
                             "*****한빛상사||소계|||||40,000|||50,000", "||||*****||*****||||",
                             "두부||kg|||2.000|1,500.00||-2.000||3,000",
                             "*****금액합계|||||||47,000|||50,000"}));
    // The supplier row chosen before is current again.
    EXPECT_EQ(t("huncstmr1").recno(), chosen);

    // One supplier: its foodstuffs alone, closed by its block; its total
    // is the log's.
    s.boxes.all_suppliers = false;
    ASSERT_NO_FATAL_FAILURE(choose("SCH0001"));
    EXPECT_EQ(sheet(), (Rows{"쌀||kg|30.000|20.000|25.000|2,000.02|40,000|5.000|한빛|50,000",
                             "*****한빛상사||소계|||||40,000|||50,000", "||||*****||*****||||",
                             "*****금액합계|||||||40,000|||50,000"}));
    // Without prices no total rows, the separator stays; without the
    // supplier name the block total is "*****" alone.
    s.boxes.supplier_name = false;
    s.regrid1();
    EXPECT_EQ(sheet()[1], "*****||소계|||||40,000|||50,000");
    s.boxes.prices = false;
    s.regrid1();
    EXPECT_EQ(sheet().size(), 2u);
    EXPECT_EQ(sheet()[1], "||||*****||*****||||");
}

TEST_F(UseLog, TheDayIsTheStartBox) {
    day_of_cases();
    stock("20030507", key("두부"), "이월", 0, 0, 7);
    open();
    EXPECT_EQ(utf8(s.start_box), "2003.05.05.월");
    s.boxes.all_suppliers = true;
    // The start box opens the chooser for one day.
    testsupport::RecordingScreens screens({core::screen::llist});
    ASSERT_TRUE(s.request_chooser(true));
    auto& g = core::g();
    EXPECT_EQ(g.tdata(1), core::Value(0.0));
    EXPECT_EQ(s.id1, 1);
    g.ymda = std::string("20030507");
    g.ymdb = std::string("20030510");
    s.chooser_returned();
    EXPECT_EQ(s.id1, 0);
    EXPECT_EQ(utf8(s.start_box), "2003.05.07.수");
    EXPECT_EQ(sheet(), (Rows{"두부||kg|7.000|||||7.000||"}));
    // The period stays; the arrows move the day alone.
    EXPECT_EQ(s.ymd1, "20030505");
    s.move_day(true, -2);
    EXPECT_EQ(utf8(s.start_box), "2003.05.05.월");
    EXPECT_EQ(s.ymd1, "20030505");
    EXPECT_EQ(sheet().size(), 3u);

    // The HACCP log asks for a range, as the other documents do.
    ASSERT_TRUE(s.choose_document(orderdocs::haccp_log));
    ASSERT_TRUE(s.request_chooser(true));
    EXPECT_EQ(g.tdata(1), core::Value(2.0));
    EXPECT_EQ(s.id1, 2);
}

class UseLogPages : public UseLog, public ::testing::WithParamInterface<DocumentPageCase> {};

TEST_P(UseLogPages, FirstPageThenFilledFurtherPages) {
    const DocumentPageCase& c = GetParam();
    carried(c.items);
    // The first foodstuff after the first page is bought from a supplier.
    char first_further[16];
    std::snprintf(first_further, sizeof first_further, "item%03zu", c.rows[0]);
    order("200305", monday, orderfixture::key(first_further), "SCH0001", 1, 100);
    open(c.document);
    s.boxes.all_suppliers = true;
    s.regrid1();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    ASSERT_NO_FATAL_FAILURE(printfixture::expect_pages(j, c.titles, c.rows));
    EXPECT_TRUE(shows(j[0].text, "식품구입및 사용일지"));
    EXPECT_TRUE(shows(j[0].text, "[2003.05.05.월]"));
    if (j.size() == 2) {
        // The page after the first holds the rest, then blank rows.
        EXPECT_EQ(j[1].names.front(), first_further);
        EXPECT_TRUE(j[1].names.back().empty());
        // The page table of the last page: the supplier column only in the
        // HACCP log's.
        auto& page = t("sfrep173");
        page.set_order("");
        page.go_top();
        EXPECT_EQ(utf8(xbase::trim(page.str("ctname1"))),
                  c.document == orderdocs::haccp_log ? "한빛" : "");
    }
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    RowCounts, UseLogPages,
    ::testing::Values(
        DocumentPageCase{orderdocs::use_log, 48, {"sford7211;prompt;"}, {48}},
        DocumentPageCase{
            orderdocs::use_log, 49, {"sford7211;prompt;", "sford7212;printer;"}, {48, 53}},
        DocumentPageCase{orderdocs::haccp_log, 41, {"sford7221;prompt;"}, {41}},
        DocumentPageCase{
            orderdocs::haccp_log, 42, {"sford7221;prompt;", "sford7222;printer;"}, {41, 44}}));

TEST_F(UseLog, HeaderAndTheSupplierColumnOfTheHaccpLog) {
    day_of_cases();
    open();
    // The supplier line only while the option pair stands on its first
    // choice.
    s.boxes.supplier_name = true;
    ASSERT_NO_FATAL_FAILURE(choose("SCH0001"));
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford7211;preview;"));
    const std::string line1 = utf8(jobs()[0].line1);
    EXPECT_NE(line1.find("[2003.05.05.월];한빛상사 ☏ 02) 123-4567"), std::string::npos) << line1;
    EXPECT_NE(line1.find(";2003.05.05.월;"), std::string::npos) << line1;
    s.option = 2;
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_TRUE(utf8(jobs()[1].line1).find("[2003.05.05.월];;2003.05.05.월;") != std::string::npos)
        << utf8(jobs()[1].line1);
    // The supplier's short name is printed in the HACCP log alone.
    s.boxes.all_suppliers = true;
    s.regrid1();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 3u);
    EXPECT_TRUE(shows(jobs()[2].text, "7,000"));
    EXPECT_FALSE(shows(jobs()[2].text, "두리"));
    ASSERT_TRUE(s.choose_document(orderdocs::haccp_log));
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 4u);
    EXPECT_TRUE(jobs()[3].title.starts_with("sford7221;preview;"));
    for (const char* word : {"두리", "40,000", "2,000.02", "-2.000", "식품구입및 사용일지"})
        EXPECT_TRUE(shows(jobs()[3].text, word)) << word << "\n" << jobs()[3].text;
}

TEST_F(UseLog, ExportsEndTheirRowsWithTheStockOrTheSupplier) {
    day_of_cases();
    ASSERT_NO_FATAL_FAILURE(spreadsheet_program());
    open();
    s.boxes.all_suppliers = true;
    s.regrid1();
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const std::string plain = testsupport::read_file(orderdocs::export_path("order721.txt"));
    const Rows lines = printfixture::split_crlf(plain);
    ASSERT_EQ(lines.size(), 2u + 48);
    EXPECT_EQ(utf8(lines[0]), "검수일지; 한빛초등학교; [2003.05.05.월]; ; 2003.05.05.월");
    EXPECT_EQ(lines[1], " [1/1]");
    const auto pad = [](const std::string& s, std::size_t n) {
        return std::string(n - s.size(), ' ') + s;
    };
    EXPECT_EQ(lines[2], " " + xbase::pad_bytes(K("쌀"), 20) + "; " + K("국산") + "; kg  ;" +
                            pad("30.000", 13) + ";" + pad("20.000", 13) + ";" + pad("25.000", 13) +
                            ";" + pad("2,000.02", 12) + ";" +
                            xbase::pad_bytes(pad("40,000", 13), 15) + ";" + pad("5.000", 13));

    ASSERT_TRUE(s.choose_document(orderdocs::haccp_log));
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(orderdocs::export_path("order721.txt")));
    const Rows haccp =
        printfixture::split_crlf(testsupport::read_file(orderdocs::export_path("order722.txt")));
    ASSERT_EQ(haccp.size(), 2u + 41);
    EXPECT_TRUE(utf8(haccp[0]).starts_with("검수(HACCP)일지; 한빛초등학교; "));
    EXPECT_EQ(haccp[2], lines[2] + ";" + xbase::pad_bytes(K("한빛"), 10));
    // The foodstuff without a supplier, and a filler row.
    EXPECT_TRUE(haccp[3].ends_with(";" + std::string(10, ' ')));
    EXPECT_EQ(haccp.back().substr(0, 22), " " + std::string(20, ' ') + ";");
    EXPECT_TRUE(dialogs->problems().empty());

    if (!spreadsheet::available()) {
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the exports is not checked";
    }
    const Rows sheet = spreadsheet::rows(orderdocs::export_path("order722.txt"), bin.path());
    ASSERT_EQ(sheet.size(), haccp.size());
    const Rows rice = spreadsheet::cells(sheet[2]);
    ASSERT_EQ(rice.size(), 10u);
    EXPECT_EQ(xbase::trim(rice[0]), "쌀");
    EXPECT_EQ(xbase::trim(rice[1]), "국산");
    EXPECT_EQ(std::stod(std::string(xbase::trim(rice[8]))), 5);
    EXPECT_EQ(xbase::trim(rice[9]), "한빛");

    // The plain log, converted as well: the stock is its last cell.
    ASSERT_TRUE(s.choose_document(orderdocs::use_log));
    EXPECT_TRUE(s.export_sheet());
    const Rows plain_sheet = spreadsheet::rows(orderdocs::export_path("order721.txt"), bin.path());
    ASSERT_EQ(plain_sheet.size(), lines.size());
    const Rows rice_plain = spreadsheet::cells(plain_sheet[2]);
    ASSERT_EQ(rice_plain.size(), 9u);
    EXPECT_EQ(std::stod(std::string(xbase::trim(rice_plain.back()))), 5);
}

}  // namespace
