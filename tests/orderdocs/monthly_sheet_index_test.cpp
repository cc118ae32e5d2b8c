// The monthly order sheet through the order print screen's logic: its day
// rows, its pages of nine foodstuffs and the page buttons, the cells of the
// chosen scope, the print pages through the real print runner and the
// spreadsheet export.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/bid_forms.h"
#include "orderdocs/monthly_sheet.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::shows;
using printfixture::split_crlf;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using xbase::K;

class MonthlySheet : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        two_suppliers();
    }
    // The month of May 2003 unless given.
    void open(const std::string& first = "20030501", const std::string& last = "20030531") {
        auto& g = core::g();
        g.tymd(1) = first;
        g.tymd(7) = last;
        g.tdata(2) = 2.0;
        g.tdata(3) = first.substr(0, 6);
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(2) = "workdata\\";
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
        ASSERT_TRUE(s.choose_document(orderdocs::monthly_sheet));
        ASSERT_EQ(s.ymd1, first);
        ASSERT_EQ(s.ymd7, last);
    }
    // n foodstuffs "item000".. with the short names "짧00".. and the unit
    // "kg" in the order file; foodstuff i is ordered i + 1 kg on day i % 28
    // + 1 of May at 1,000 a kg.
    void foodstuffs(int n, const std::string& code = "") {
        for (int i = 0; i < n; ++i) {
            char name[16], short_name[16], day[16];
            std::snprintf(name, sizeof name, "item%03d", i);
            std::snprintf(short_name, sizeof short_name, "짧%02d", i);
            std::snprintf(day, sizeof day, "200305%02d", i % 28 + 1);
            order_file_row(key(name), short_name, code);
            order("200305", day, key(name), code, i + 1, (i + 1) * 1000.0);
        }
    }
    // mdn2 or mdn21: a row "md|name1|..|name9", cells trimmed.
    static Rows rows(const char* table) {
        auto& d = t(table);
        const std::string saved = d.order();
        d.set_order("");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1)) {
            std::string row = utf8(d.str("md"));
            for (int n = 1; n <= 9; ++n)
                row += "|" + std::string(xbase::trim(d.str("name" + std::to_string(n))));
            out.push_back(row);
        }
        d.set_order(saved);
        return out;
    }
    static int filled_columns(const Rows& r) {
        int most = 0;
        for (const auto& row : r) {
            int col = 0, at = 0;
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i] == '|') {
                    ++col;
                    if (i + 1 < row.size() && row[i + 1] != '|') at = col;
                }
            most = std::max(most, at);
        }
        return most;
    }
    orderdocs::PrintScreen s;
};

TEST_F(MonthlySheet, NineteenFoodstuffsGiveThreePagesAndTheButtonsMoveWithinThem) {
    foodstuffs(19);
    open();
    EXPECT_EQ(s.repdbf, "mdn2");
    EXPECT_EQ(s.page1, 1);
    EXPECT_EQ(s.page2, 3);
    // The delivery box shows the year and month of the period.
    EXPECT_EQ(s.delivery_box, "2003.05");
    EXPECT_EQ(utf8(s.page_headers[0]), "짧00");
    EXPECT_EQ(utf8(s.page_headers[8]), "짧08");
    // Foodstuff 0 on May 1st, foodstuff 8 on May 9th.
    Rows r = rows("mdn2");
    ASSERT_EQ(r.size(), 31u);
    EXPECT_EQ(r[0], " 5. 1(목)|1.000||||||||");
    EXPECT_EQ(r[8], "  . 9(금)|||||||||9.000");
    EXPECT_EQ(filled_columns(r), 9);

    struct Move {
        int button, page;
        const char* first_header;
    };
    for (const Move& m : {Move{1, 1, "짧00"}, Move{2, 2, "짧09"}, Move{3, 3, "짧18"},
                          Move{2, 3, "짧18"}, Move{1, 2, "짧09"}, Move{0, 1, "짧00"}}) {
        s.move_page(m.button);
        EXPECT_EQ(s.page1, m.page) << m.button;
        EXPECT_EQ(utf8(s.page_headers[0]), m.first_header);
    }
    s.move_page(3);
    r = rows("mdn2");
    EXPECT_EQ(filled_columns(r), 1);
    EXPECT_EQ(r[18], "  .19(월)|19.000||||||||");
    EXPECT_EQ(s.page_headers[1], "");

    // Another document ignores the page buttons.
    ASSERT_TRUE(s.choose_document(orderdocs::portrait_bid_form));
    s.move_page(0);
    EXPECT_EQ(s.page1, 3);
}

TEST_F(MonthlySheet, PrintSendsEveryPageAndPreviewTheOneShown) {
    foodstuffs(19);
    config("l@", "결재항목1", "", " 담임 , 부장 ,", " 교감 , 교장 ");
    open();
    s.boxes.prices = true;
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    ASSERT_EQ(j.size(), 3u);
    const char* modes[] = {"sford411;prompt;", "sford411;printer;", "sford411;printer;"};
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_TRUE(j[p].title.starts_with(modes[p])) << j[p].title;
        // 31 days and 10 blank rows.
        ASSERT_EQ(j[p].names.size(), 41u);
        EXPECT_EQ(j[p].names[30], ".31(토)");
        EXPECT_EQ(j[p].names[31], "");
        EXPECT_EQ(j[p].pages, 1);
        EXPECT_TRUE(shows(j[p].text, orderdocs::page_text(static_cast<int>(p) + 1, 3)));
    }
    // Page 2: foodstuffs 9 to 17, their names, units, average prices and
    // totals, with the approval boxes and no default title stored.
    const std::string& pdf = j[1].text;
    for (const char* word :
         {"짧09", "짧17", "kg", "1,000.00", "10.000", "18.000", "10,000", "18,000", "담임,부장,",
          ",교감,교장", "물품매입계획및검수서", "[2003년05월분]", "한빛초등학교"})
        EXPECT_TRUE(shows(pdf, word)) << word << "\n" << pdf;
    EXPECT_FALSE(shows(pdf, "짧08"));
    EXPECT_FALSE(shows(pdf, "짧18"));
    EXPECT_TRUE(j[1].line1.starts_with(cp("한빛초등학교;[2003 년 05 월 분];;2003.04.29.;1;[2/3];")))
        << utf8(j[1].line1);
    EXPECT_TRUE(j[1].line2.starts_with(cp("짧09") + std::string(8, ' ') + ";")) << j[1].line2;
    auto& c = t("lconfig");
    EXPECT_FALSE(c.seek(core::lconfig_key("l@", K("보고서명12"))));

    // Preview: the page shown only.
    runner.jobs.clear();
    s.move_page(2);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford411;preview;"));
    EXPECT_TRUE(shows(jobs()[0].text, "[2/3]"));
    EXPECT_TRUE(shows(jobs()[0].text, "짧09"));
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

TEST_F(MonthlySheet, NoFoodstuffGivesPageOneOfNone) {
    open();
    EXPECT_EQ(s.page1, 1);
    EXPECT_EQ(s.page2, 0);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    EXPECT_TRUE(jobs().empty());
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(shows(jobs()[0].text, "[1/0]"));
    EXPECT_EQ(jobs()[0].names.size(), 41u);

    ASSERT_NO_FATAL_FAILURE(office_program());
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    const Rows l = split_crlf(testsupport::read_file(root() / "excel" / "order21.txt"));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(utf8(l[0]),
              "매입품의월간날짜별종방향; 한빛초등학교; [2003 년 05 월 분]; ; 2003.04.29.");
}

TEST_F(MonthlySheet, DayRowsShowTheMonthWhereItChanges) {
    foodstuffs(1);
    order("200305", "20030520", key("item000"), "", 5, 5000);
    open("20030425", "20030515");
    Rows r = rows("mdn2");
    ASSERT_EQ(r.size(), 21u);
    EXPECT_EQ(r[0].substr(0, r[0].find('|')), " 4.25(금)");
    EXPECT_EQ(r[1].substr(0, r[1].find('|')), "  .26(토)");
    EXPECT_EQ(r[6].substr(0, r[6].find('|')), " 5. 1(목)");
    EXPECT_EQ(r[7].substr(0, r[7].find('|')), "  . 2(금)");
    EXPECT_EQ(r[6], " 5. 1(목)|1.000||||||||");
    // A period of more than 41 days gives a row a day, and the totals take
    // the order of May 20th in.
    s.ymd1 = "20030401";
    s.ymd7 = "20030531";
    s.load_period();
    s.regrid1();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].names.size(), 61u);
    EXPECT_EQ(jobs()[0].names[30], "5. 1(목)");
    EXPECT_TRUE(shows(jobs()[0].text, "6.000")) << jobs()[0].text;
    // In English the weekday is cut to two letters so that the label closes.
    core::g().clanguage = "english";
    s.regrid1();
    EXPECT_EQ(rows("mdn2")[0].substr(0, 9), " 4. 1(Tu)");
}

TEST_F(MonthlySheet, WithBothBoxesTheCellsCountTheChosenSupplierOnly) {
    order_file_row(key("쌀"), "쌀", "SCH0001");
    order_file_row(key("파"), "파", "SCH0002");
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
    order("200305", "20030505", key("쌀"), "SCH0002", 3, 9000);
    order("200305", "20030506", key("파"), "SCH0002", 1, 500);
    open();
    std::uint32_t rec = 0;
    supplier_record("SCH0001", rec);
    s.boxes.all_suppliers = s.boxes.by_group = true;
    s.choose_supplier(rec);
    EXPECT_EQ(s.page2, 1);
    EXPECT_EQ(utf8(s.page_headers[0]), "쌀");
    EXPECT_EQ(s.page_headers[1], "");
    Rows r = rows("mdn2");
    EXPECT_EQ(r[4], "  . 5(월)|2.000||||||||");
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(shows(jobs()[0].text, "2.000"));
    EXPECT_FALSE(shows(jobs()[0].text, "5.000"));
    // All suppliers in one block: both suppliers' lines of both foodstuffs.
    s.boxes.by_group = false;
    s.regrid1();
    EXPECT_EQ(s.page2, 1);
    r = rows("mdn2");
    EXPECT_EQ(r[4], "  . 5(월)|5.000||||||||");
    EXPECT_EQ(r[5], "  . 6(화)||1.000|||||||");
}

TEST_F(MonthlySheet, SpreadsheetExport) {
    foodstuffs(10);
    ASSERT_NO_FATAL_FAILURE(office_program());
    open();
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const Rows l = split_crlf(testsupport::read_file(root() / "excel" / "order21.txt"));
    // The first line, then per page: the page text, five header lines and 41 rows.
    ASSERT_EQ(l.size(), 1u + 2 * (1 + 5 + 41));
    EXPECT_EQ(l[1], " [1/2]");
    EXPECT_TRUE(utf8(l[2]).starts_with(" 짧00" + std::string(8, ' ') + "; 짧01")) << utf8(l[2]);
    EXPECT_TRUE(l[3].starts_with(" kg  ; kg  ;")) << l[3];
    EXPECT_TRUE(l[4].starts_with("     1000.000;     1000.000;")) << l[4];
    EXPECT_TRUE(l[5].starts_with("        1.000;        2.000;")) << l[5];
    std::string day = " " + cp(" 5. 1(목)") + ";         1.000";
    for (int n = 2; n <= 9; ++n) day += ";" + std::string(14, ' ');
    EXPECT_EQ(l[7], day + ";2003;05;01");
    EXPECT_TRUE(l[7].ends_with(";2003;05;01")) << l[7];
    EXPECT_EQ(l[1 + 47], " [2/2]");
    EXPECT_TRUE(utf8(l[2 + 47]).starts_with(" 짧09" + std::string(8, ' ') + "; ; "))
        << utf8(l[2 + 47]);

    if (!spreadsheet::available())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    const Rows sheet = spreadsheet::rows(root() / "excel" / "order21.txt", bin.path());
    ASSERT_EQ(sheet.size(), l.size());
    const Rows row = spreadsheet::cells(sheet[7]);
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[1], "1");
    EXPECT_EQ(row[10], "2003");
    EXPECT_EQ(spreadsheet::cells(sheet[4])[1], "1000");
}

}  // namespace
