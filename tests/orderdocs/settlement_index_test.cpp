// The settlement through the order print screen's logic: its own range,
// the rows by supplier and by item with and without the dated rows, the
// option pair, the one print job and the spreadsheet export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/settlement.h"
#include "orderdocs/spreadsheet_rows.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::shows;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using xbase::K;

class Settlement : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        ASSERT_NO_FATAL_FAILURE(two_suppliers(true));
        master_row(key("쌀"), 2000, "쌀");
        master_row(key("두부"), 1500, "두부");
    }
    void open() {
        week_of();
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
        ASSERT_TRUE(s.choose_document(orderdocs::settlement));
        ASSERT_EQ(s.repdbf, "sfrep18");
    }
    // sfrep18: "ctname1|foodstuffs|std1|std2|unit|mass|uprice|price", trimmed.
    static Rows sheet() {
        auto& d = t("sfrep18");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1)) {
            std::string row;
            for (std::size_t i = 0; i < d.fields().size(); ++i)
                row += (i ? "|" : "") + utf8(xbase::trim(d.str(static_cast<int>(i))));
            out.push_back(row);
        }
        return out;
    }
    orderdocs::PrintScreen s;
};

TEST_F(Settlement, ARangeWithoutOrdersIsAnEmptyTableAndPrintsEmpty) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    open();
    s.load_settlement("20030601", "20030630");
    EXPECT_EQ(utf8(s.start_box), "2003.06.01.일");
    EXPECT_EQ(t("sfrep18").record_count(), 0u);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford8113;prompt;")) << jobs()[0].title;
    EXPECT_TRUE(jobs()[0].names.empty());
}

TEST_F(Settlement, BySupplierGivesHeaderRowsTotalsAndRoundedDatedRows) {
    order("200305", "20030505", key("쌀"), "SCH0001", 3, 1000.4);
    order("200305", "20030506", key("쌀"), "SCH0001", 2, 2000);
    order("200305", "20030506", key("두부"), "SCH0002", 2, 3000);
    order("200305", "20030507", key("두부"), "", 1, 999);  // outside the range chosen below
    open();
    s.boxes.all_suppliers = true;
    s.load_settlement("20030505", "20030506");
    EXPECT_TRUE(s.boxes.by_group);
    EXPECT_EQ(sheet(),
              (Rows{"|||||||6000", "두리상회||[]|[]||||3000", "|두부|||kg|2.000|1500.00|3000",
                    "|||||||", "한빛상사||[02]|[123-4567]||||3000", "|쌀|||kg|5.000|600.08|3000"}));
    // With "List": one dated row per order day; the unit price of the
    // rounded amount (1000 / 3).
    s.boxes.prices = true;
    s.regrid1();
    const Rows rows = sheet();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3], "|||2003.05.06||2.000|1500.00|3000");
    EXPECT_EQ(rows[7], "|||2003.05.05||3.000|333.33|1000");
    EXPECT_EQ(rows[8], "|||2003.05.06||2.000|1000.00|2000");
    // One supplier alone.
    s.boxes.all_suppliers = false;
    s.regrid1();
    EXPECT_TRUE(sheet().empty());  // " 비 할당" has no lines in the range
}

TEST_F(Settlement, ByItemListsEachSupplierWithItsDays) {
    order("200305", "20030505", key("쌀"), "SCH0001", 3, 6000.5);
    order("200305", "20030506", key("쌀"), "SCH0002", 2, 5000);
    order("200305", "20030507", key("쌀"), "SCH0001", 1, 2000);
    open();
    s.boxes.all_suppliers = true;
    s.boxes.prices = true;
    s.set_option(2);
    EXPECT_FALSE(s.boxes.by_group);
    EXPECT_EQ(sheet(), (Rows{"|||||||13001", "|쌀|||kg|6.000|2166.75|13001",
                             "두리상회|||||2.000|2500.00|5000", "|||2003.05.06||2.000|2500.00|5000",
                             "한빛상사|||||4.000|2000.12|8001", "|||2003.05.05||3.000|2000.17|6001",
                             "|||2003.05.07||1.000|2000.00|2000"}));
    // Back by supplier: by-group on again.
    s.set_option(1);
    EXPECT_TRUE(s.boxes.by_group);
}

TEST_F(Settlement, PrintsOneJobWithItsTitleAndExportsTheSupplierLast) {
    order("200305", "20030505", key("쌀"), "SCH0001", 3, 6000);
    order("200305", "20030506", key("두부"), "SCH0002", 2, 3000);
    open();
    s.boxes.all_suppliers = true;
    s.regrid1();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford8113;preview;"));
    for (const char* word : {"업체별 결산서", "한빛상사", "두리상회", "9000", "한빛초등학교"})
        EXPECT_TRUE(shows(jobs()[0].text, word)) << word << "\n" << jobs()[0].text;

    // A title record at full width, trailing blanks kept.
    config("l@", "보고서명182", "", "우리 결산", "");
    EXPECT_EQ(orderdocs::settlement_title(false, dayfixture::path_code),
              xbase::pad_bytes(K("우리 결산"), 40));
    // The work path's own record first.
    config("l ", "보고서명182", "1111", "우리 학교", "결산서");
    EXPECT_EQ(orderdocs::settlement_title(false, dayfixture::path_code),
              xbase::pad_bytes(K("우리 학교"), 20) + xbase::pad_bytes(K("결산서"), 20));
    EXPECT_EQ(utf8(orderdocs::settlement_title(true, dayfixture::path_code)), "업체별 결산서");

    fs::create_directories(root() / "excel");
    ASSERT_NO_FATAL_FAILURE(office_program());
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const std::string text = testsupport::read_file(orderdocs::export_path("order81.txt"));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 1u + 6);
    EXPECT_TRUE(
        utf8(lines[0]).starts_with(" 업체별 결산서; 한빛초등학교; [2003.05.04.일~10.토]; ; "))
        << utf8(lines[0]);
    // The header rows end with the supplier name; the item rows with blanks.
    EXPECT_TRUE(utf8(lines[2]).ends_with(";" + utf8(xbase::pad_bytes(K("두리상회"), 20))));
    EXPECT_TRUE(lines[3].ends_with(";" + std::string(20, ' ')));
    EXPECT_NE(lines[5].find("[02]"), std::string::npos);
    EXPECT_TRUE(utf8(lines[5]).ends_with(";" + utf8(xbase::pad_bytes(K("한빛상사"), 20))));

    // What the spreadsheet program makes of it: the supplier name in the
    // last cell of each header row, the figures where they were.
    if (!spreadsheet::available()) {
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    }
    const Rows sheet = spreadsheet::rows(orderdocs::export_path("order81.txt"), bin.path());
    ASSERT_EQ(sheet.size(), lines.size());
    const Rows header = spreadsheet::cells(sheet[2]);
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(xbase::rtrim(header.back()), "두리상회");
    EXPECT_EQ(xbase::rtrim(spreadsheet::cells(sheet[5]).back()), "한빛상사");
    const Rows item = spreadsheet::cells(sheet[3]);
    ASSERT_EQ(item.size(), 8u);
    EXPECT_EQ(xbase::trim(item[6]), "3000");
    EXPECT_TRUE(xbase::trim(item[7]).empty());
}

}  // namespace
