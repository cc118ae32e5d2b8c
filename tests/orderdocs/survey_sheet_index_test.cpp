// The market price survey sheet through the order print screen's logic: the
// rows per scope, the store-back into the order file and the master, the
// rebuild of the previous prices, its pages through the real print runner
// and its spreadsheet export.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_fixture.h"
#include "orderdocs/print_screen.h"
#include "orderdocs/spreadsheet_rows.h"
#include "orderdocs/survey_sheet.h"
#include "support/scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using printfixture::PageCase;
using printfixture::shows;
using printfixture::utf8;
using Rows = std::vector<std::string>;
using platform::Answer;
using xbase::K;

class SurveySheet : public printfixture::PrintFolder {
protected:
    void SetUp() override {
        PrintFolder::SetUp();
        two_suppliers();
        master_row(key("쌀"), 2000, "쌀");
        master_row(key("두부"), 1500, "두부");
    }
    void open() {
        week_of();
        ASSERT_TRUE(s.open(K("인쇄하기--발주서--학교")));
        ASSERT_TRUE(s.choose_document(orderdocs::survey_sheet));
        ASSERT_EQ(s.repdbf, "sfrep16");
    }
    void choose(const std::string& code) { choose_supplier(s, code); }
    // What the clerk types into the grid: the prices of the row of a name.
    static void type(const std::string& name, double m1, double m2) {
        auto& d = t("sfrep16");
        for (d.go_top(); !d.eof(); d.skip(1)) {
            if (utf8(xbase::rtrim(d.str("foodstuffs"))) != name) continue;
            d.replace("market1", m1);
            d.replace("market2", m2);
            d.flush();
            return;
        }
        FAIL() << name;
    }
    // sfrep16: "no|name|unit|market1|market2|lastuprice", trimmed.
    static Rows sheet() {
        auto& d = t("sfrep16");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1))
            out.push_back(std::string(xbase::trim(d.str("no"))) + "|" +
                          utf8(xbase::rtrim(d.str("foodstuffs"))) + "|" +
                          std::string(xbase::trim(d.str("unit"))) + "|" +
                          std::string(xbase::trim(d.str("market1"))) + "|" +
                          std::string(xbase::trim(d.str("market2"))) + "|" +
                          std::string(xbase::trim(d.str("lastuprice"))));
        return out;
    }
    // The order-file prices "market1|market2|lastuprice" and the master's
    // unit price of a foodstuff.
    std::string filed(const std::string& name) {
        auto& f = order_file();
        f.set_order("ctf");
        if (!f.seek(key(name))) return "none";
        return std::string(xbase::trim(f.str("market1"))) + "|" +
               std::string(xbase::trim(f.str("market2"))) + "|" +
               std::string(xbase::trim(f.str("lastuprice")));
    }
    double uprice(const std::string& name) {
        auto& m = master();
        m.set_order("sfdbf5");
        return m.seek(key(name)) ? m.num("uprice") : -1;
    }
    orderdocs::PrintScreen s;
};

TEST(SurveyPrice, ZeroMeansNotSurveyed) {
    struct Case {
        double m1, m2, want;
    };
    for (const Case& c : {Case{1800, 1900, 1800}, Case{1900, 1800, 1800}, Case{0, 1700, 1700},
                          Case{1600, 0, 1600}, Case{0, 0, 0}})
        EXPECT_EQ(orderdocs::surveyed_price(c.m1, c.m2), c.want) << c.m1 << " " << c.m2;
}

TEST_F(SurveySheet, FirstOrderSeedsTheOrderFileAndTypedPricesAreStoredBack) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    order("200305", "20030506", key("두부"), "SCH0002", 2, 3000);
    ASSERT_EQ(filed("쌀"), "none");
    open();
    choose("SCH0001");
    // Ordered for the first time: both markets and the previous price at
    // the master's unit price, and the order file gains the row.
    EXPECT_EQ(sheet(), (Rows{"1|쌀|kg|2000.00|2000.00|2000.00"}));
    EXPECT_EQ(filed("쌀"), "2000.00|2000.00|2000.00");

    // Two prices typed, another supplier chosen: both stored, the lower
    // one is the unit price.
    type("쌀", 1900, 1800);
    choose("SCH0002");
    EXPECT_EQ(filed("쌀"), "1900.00|1800.00|2000.00");
    EXPECT_EQ(uprice("쌀"), 1800);
    EXPECT_EQ(sheet(), (Rows{"1|두부|kg|1500.00|1500.00|1500.00"}));

    // A market not surveyed: the other price is the unit price; neither
    // surveyed: the unit price stays.
    type("두부", 0, 1400);
    s.regrid1();
    EXPECT_EQ(uprice("두부"), 1400);
    EXPECT_EQ(filed("두부"), "0.00|1400.00|1500.00");
    type("두부", 0, 0);
    s.regrid1();
    EXPECT_EQ(uprice("두부"), 1400);
    // A previous price of 0 is seeded again from the master.
    EXPECT_EQ(sheet(), (Rows{"1|두부|kg|0.00|0.00|1500.00"}));

    // Closing stores what was typed last and empties the sheet.
    type("두부", 1300, 1350);
    s.close();
    EXPECT_EQ(uprice("두부"), 1300);
    EXPECT_EQ(filed("두부"), "1300.00|1350.00|1500.00");
    EXPECT_EQ(t("ctfood").record_count(), 2u);
}

TEST_F(SurveySheet, RebuildOfThePreviousPricesAsksFirst) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    order("200305", "20030505", key("두부"), "SCH0001", 2, 3000);
    open();
    choose("SCH0001");
    type("쌀", 1900, 1800);
    type("두부", 0, 0);
    testsupport::DialogScript dialogs;
    dialogs->answer("전단가 항목을 현단가 자료로 다시 작성할까요?", Answer::cancel);
    EXPECT_FALSE(orderdocs::rebuild_previous_prices(s.boxes));
    EXPECT_EQ(filed("쌀"), "2000.00|2000.00|2000.00");

    dialogs->answer("전단가 항목을 현단가 자료로 다시 작성할까요?", Answer::ok);
    EXPECT_TRUE(orderdocs::rebuild_previous_prices(s.boxes));
    const auto& q = dialogs->asked().back();
    EXPECT_EQ(q.title, "morva95");
    EXPECT_EQ(q.buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(q.icon, platform::Icon::question);
    EXPECT_EQ(q.default_answer, Answer::cancel);
    // The rebuilt rows show the new previous price; a foodstuff surveyed
    // nowhere keeps its own.
    EXPECT_EQ(sheet(), (Rows{"1|두부|kg|0.00|0.00|1500.00", "2|쌀|kg|1900.00|1800.00|1800.00"}));
    EXPECT_EQ(filed("쌀"), "1900.00|1800.00|1800.00");
    EXPECT_EQ(uprice("쌀"), 1800);
}

TEST_F(SurveySheet, BlocksNumberOnAndMarkOnlyWithPrices) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    order("200305", "20030505", key("두부"), "SCH0002", 2, 3000);
    order("200305", "20030506", key("김"), "SCH0002", 2, 3000);
    open();
    s.boxes.all_suppliers = s.boxes.by_group = true;
    s.boxes.supplier_name = true;
    s.regrid1();
    EXPECT_EQ(sheet(), (Rows{"1|김|kg|0.00|0.00|0.00", "2|두부|kg|1500.00|1500.00|1500.00",
                             "3|쌀|kg|2000.00|2000.00|2000.00"}));
    s.boxes.prices = true;
    s.regrid1();
    EXPECT_EQ(sheet(),
              (Rows{"1|김|kg|0.00|0.00|0.00", "2|두부|kg|1500.00|1500.00|1500.00",
                    "|*****두리상회|****|0.00|0.00|0.00", "3|쌀|kg|2000.00|2000.00|2000.00",
                    "|*****한빛상사|****|0.00|0.00|0.00"}));
    s.boxes.supplier_name = false;
    s.regrid1();
    EXPECT_EQ(sheet()[2], "|*****|****|0.00|0.00|0.00");
    // All suppliers merged: one block, no marker.
    s.boxes.by_group = false;
    s.regrid1();
    EXPECT_EQ(sheet().size(), 3u);
}

class SurveyPages : public SurveySheet, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SurveyPages, FirstPageOf48ThenPagesOf53NotFilled) {
    const PageCase& c = GetParam();
    many(c.items);
    open();
    ASSERT_TRUE(s.print(orderdocs::PrintMode::print, route));
    const auto& j = jobs();
    ASSERT_NO_FATAL_FAILURE(printfixture::expect_pages(j, c.titles, c.rows));
    if (j.size() == 2) {
        EXPECT_EQ(j[1].names, Rows{"item048"});
    }
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    RowCounts, SurveyPages,
    ::testing::Values(PageCase{48, {"sford6111;prompt;"}, {48}},
                      PageCase{49, {"sford6111;prompt;", "sford6112;printer;"}, {48, 1}}));

TEST_F(SurveySheet, PrintedHeaderShowsTheConfiguredMarkets) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    // The record the configuration screen keeps wins over the "z@" one.
    config("z@", "조사장소", "", "옛시장", "옛장터");
    config("l@", "조사장소", "", "가락동", "노량진");
    open();
    choose("SCH0001");
    type("쌀", 1900, 1800);
    ASSERT_TRUE(s.print(orderdocs::PrintMode::preview, route));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].title.starts_with("sford6111;preview;"));
    const std::string& pdf = jobs()[0].text;
    for (const char* word : {"시장 물가 조사서", "가락동", "노량진", "한빛초등학교", "1,900.00",
                             "1,800.00", "2,000.00", "[2003.05.04.일~10.토]", "[1/1]"})
        EXPECT_TRUE(shows(pdf, word)) << word << "\n" << pdf;
    EXPECT_FALSE(shows(pdf, "옛시장"));
    // The filler rows are part of the sheet until the next build.
    EXPECT_EQ(t("sfrep16").record_count(), 48u);
    s.regrid1();
    EXPECT_EQ(t("sfrep16").record_count(), 1u);

    // In English the record under the English device name.
    core::g().clanguage = "english";
    config("l@", "ResearchMarket", "", "Newyork", "Venice");
    EXPECT_EQ(orderdocs::market_names(),
              (std::pair<std::string, std::string>{"Newyork", "Venice"}));
    core::g().clanguage = "local";
}

TEST_F(SurveySheet, SpreadsheetExport) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    fs::create_directories(root() / "excel");
    ASSERT_NO_FATAL_FAILURE(office_program());
    open();
    choose("SCH0001");
    type("쌀", 1900, 1800);
    testsupport::DialogScript dialogs;  // no dialog expected
    EXPECT_TRUE(s.export_sheet());
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    const std::string text = testsupport::read_file(orderdocs::export_path("order61.txt"));
    const std::string want_first =
        K("물가조사") + "; " + K("한빛초등학교") + "; " + K("[2003.05.04.일~10.토]") + "; ; " +
        s.date_box + "\r\n [1/1]\r\n" + "    1; " + K("쌀") + std::string(18, ' ') + "; " +
        std::string(10, ' ') + "; kg  ;    1900.000;    1800.000;    2000.000\r\n";
    EXPECT_TRUE(text.starts_with(want_first)) << utf8(text.substr(0, 300));
    // 47 filler rows after the foodstuff.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 48);

    if (!spreadsheet::available()) {
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed: the conversion "
                        "of the export is not checked";
    }
    const Rows sheet = spreadsheet::rows(orderdocs::export_path("order61.txt"), bin.path());
    ASSERT_EQ(sheet.size(), 2u + 48);
    EXPECT_EQ(spreadsheet::cells(sheet[0])[0], "물가조사");
    const Rows row = spreadsheet::cells(sheet[2]);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(xbase::trim(row[1]), "쌀");
    EXPECT_EQ(std::stod(row[4]), 1900);
    EXPECT_EQ(std::stod(row[5]), 1800);
    EXPECT_EQ(std::stod(row[6]), 2000);
}

}  // namespace
