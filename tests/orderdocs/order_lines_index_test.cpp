// The order lines of the order documents: the period's lines per day,
// foodstuff and supplier, their per-foodstuff totals for the three supplier
// scopes, the display name, the blocks per supplier and the totals pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orderdocs/order_lines.h"
#include "ordering/order_fixture.h"
#include "ordering/period.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using Rows = std::vector<std::string>;

// Runs the order documents' line and total routines on small tables and compares the rows they
// leave behind. SetUp writes orders and opens a period; init2 gathers them into ctdfood1, and
// new14 sums that table into sfrep141 for the scope set by the flags in s and the current row of
// huncstmr1. So init2 has to run before new14 or for_each_supplier_block, and a supplier has to be
// chosen before new14. The Totals tests stand apart: they fill a table of their own row by row and
// check the subtotal, separator and grand total rows.
class OrderLines : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        company("SCH0001", "한빛상사", "한빛");
        company("SCH0002", "두리상회", "두리");
        company("SCH0003", "가온상회", "가온");  // no lines in the period
        master_row(key("쌀"), 2000, "쌀");
        order("200305", "20030505", key("쌀"), "SCH0001", 2, 4000);
        order("200305", "20030505", key("쌀"), "SCH0002", 3, 6300);
        // Same day, foodstuff and supplier as the first order, so the two must come out as one
        // line: 2 + 1 = 3 and 4000 + 2000 = 6000.
        order("200305", "20030505", key("쌀"), "SCH0001", 1, 2000);
        order("200305", "20030506", key("두부"), "", 1, 3000);
        // A quantity of zero keeps its line in ctdfood1 but gives no row in the sfrep141 totals,
        // so this order tells the two steps apart.
        order("200305", "20030506", key("감자"), "SCH0002", 0, 0);
        order("200305", "20030512", key("쌀"), "SCH0001", 9, 9);  // after the period
        // Published by another work path: read all the same.
        order("200305", "20030507", key("두부"), "", 1, 3000);
        // Has to follow the order of May 7th directly, since replace writes to the current record
        // and no seek is made here.
        t("ctdfood").replace("id2", "2111 ");
        open_period(1, "5월2주", "20030504", "20030510");
        s.pr3 = cp("5월2주");
        s.ymd1 = "20030504";
        s.ymd7 = "20030510";
    }
    // The huncstmr1 row of that code current.
    static void choose(const std::string& code) {
        // The code can only be sought under ctc4, padded to its seven bytes; going back to ctn1
        // keeps the record found. An empty code becomes seven blanks and finds the pseudo-row of
        // the unassigned foodstuffs.
        auto& l = t("huncstmr1");
        l.set_order("ctc4");
        ASSERT_TRUE(l.seek(xbase::pad_bytes(code, 7)));
        l.set_order("ctn1");
    }
    // ctdfood1: "date name code order price".
    static Rows lines() {
        auto& l = t("ctdfood1");
        Rows out;
        for (l.go_top(); !l.eof(); l.skip(1))
            out.push_back(l.str("yyyy") + l.str("mm") + l.str("dd") + " " +
                          orderfixture::name_of(l.str("foodstuffs")) + " " +
                          std::string(xbase::trim(l.str("ctcode4"))) + " " +
                          std::string(xbase::trim(l.str("order"))) + " " +
                          std::string(xbase::trim(l.str("price"))));
        return out;
    }
    // sfrep141: "fss|mass|uprice|price|ctname1", figures as stored.
    static Rows totals() {
        // The three figures keep their leading blanks, so the expected rows check the stored width
        // and decimals as well as the value.
        auto& d = t("sfrep141");
        Rows out;
        for (d.go_top(); !d.eof(); d.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(d.str("fss"))) + "|" + d.str("mass") +
                          "|" + d.str("uprice") + "|" + d.str("price") + "|" +
                          xbase::from_cp949(xbase::rtrim(d.str("ctname1"))));
        return out;
    }
    orderdocs::OrderPrint s;
};

TEST_F(OrderLines, Init2GivesOneLinePerDayFoodstuffAndSupplier) {
    const auto texts = orderdocs::init2(s);
    // A foodstuff from two suppliers on one day gives two lines; rows of one
    // supplier are summed; a zero day keeps its line.
    EXPECT_EQ(lines(),
              (Rows{"20030505 쌀 SCH0001 3.000 6000.00", "20030505 쌀 SCH0002 3.000 6300.00",
                    "20030506 감자 SCH0002 0.000 0.00", "20030506 두부  1.000 3000.00",
                    "20030507 두부  1.000 3000.00"}));
    EXPECT_EQ(xbase::from_cp949(texts.label), "5월2주");
    EXPECT_EQ(xbase::from_cp949(texts.first), "2003.05.04.일");
    EXPECT_EQ(xbase::from_cp949(texts.last), "2003.05.10.토");
    s.month_option = true;
    s.pr3 = "200305";
    EXPECT_EQ(xbase::from_cp949(orderdocs::init2(s).label), "2003 년 05 월 ");
    // A zero pr2 leaves the label empty even though month_option is still set and pr3 still holds
    // a month.
    s.pr2 = 0;
    EXPECT_EQ(orderdocs::init2(s).label, "");
}

struct ScopeCase {
    const char* what;
    bool all, by_group;
    const char* supplier;
    Rows rows;
};
// Found by GoogleTest when it prints a parameter, so a failing case is named by its description
// and not by a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const ScopeCase& c) { return os << c.what; }

class Scopes : public OrderLines, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(Scopes, New14SumsTheLinesOfTheScope) {
    const ScopeCase& c = GetParam();
    // Fills ctdfood1 anew for each case, as new14 sums what it finds there.
    orderdocs::init2(s);
    s.all_suppliers = c.all;
    s.by_group = c.by_group;
    choose(c.supplier);
    orderdocs::new14(s);
    EXPECT_EQ(totals(), c.rows);
    EXPECT_EQ(t("ctdfood1").recno(), 1u);  // no filter left, at its first line
}

// The unit price is the summed amount over the summed quantity: for 쌀 from both suppliers (6000 +
// 6300) / (3 + 3) = 2050. With only all set, the blank supplier code doesn't narrow the rows. 감자
// was ordered with quantity zero and appears in no case.
const ScopeCase kScopes[] = {
    {"the chosen supplier's lines",
     false,
     false,
     "SCH0002",
     {"쌀|        3.000|     2100.00|      6300.00|두리"}},
    {"the pseudo-row gives the unassigned foodstuffs",
     false,
     true,
     "",
     {"두부|        2.000|     3000.00|      6000.00|"}},
    {"all suppliers merged under the first supplier's short name",
     true,
     false,
     "",
     {"두부|        2.000|     3000.00|      6000.00|",
      "쌀|        6.000|     2050.00|     12300.00|한빛"}},
    {"one block's lines when both boxes are on",
     true,
     true,
     "SCH0001",
     {"쌀|        3.000|     2000.00|      6000.00|한빛"}},
};

INSTANTIATE_TEST_SUITE_P(OrderLines, Scopes, ::testing::ValuesIn(kScopes));

TEST_F(OrderLines, OneBlockPerSupplierSkipsSuppliersWithoutLines) {
    orderdocs::init2(s);
    s.all_suppliers = true;
    s.by_group = true;
    // A supplier without lines is current at the start: it must neither limit the blocks nor get
    // one itself, and must be current again afterwards.
    choose("SCH0003");
    const std::uint32_t before = t("huncstmr1").recno();
    Rows blocks;
    // During each call huncstmr1 stands on the block's supplier and sfrep141 holds that block's
    // totals alone, so both are read inside the callback. The blocks come in name order, where the
    // leading blank puts " 비 할당" first.
    orderdocs::for_each_supplier_block(s, [&] {
        blocks.push_back(xbase::from_cp949(xbase::rtrim(t("huncstmr1").str("ctname1"))) + ":" +
                         std::to_string(t("sfrep141").record_count()));
    });
    EXPECT_EQ(blocks, (Rows{" 비 할당:1", "두리상회:1", "한빛상사:1"}));
    EXPECT_EQ(t("huncstmr1").recno(), before);
}

TEST_F(OrderLines, DisplayNameIsDerivedAndStoredInTheMaster) {
    master_row(key("양파", "국내산"), 1000);
    master_row(key("가나다라마바사아자차카"), 1000);
    auto& m = t("sfdbf5");
    ASSERT_TRUE(m.seek(key("양파", "국내산")));
    EXPECT_EQ(xbase::from_cp949(orderdocs::display_name(&m, m.str("foodstuffs"), m.str("std1"))),
              "양파(국내산)");
    // Seeks the record again to prove that the derived name was written to fss and not just
    // returned.
    ASSERT_TRUE(m.seek(key("양파", "국내산")));
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(m.str("fss"))), "양파(국내산)");
    // Eleven syllables are 22 bytes in CP949; the name is cut to 20, which leaves ten whole
    // syllables.
    ASSERT_TRUE(m.seek(key("가나다라마바사아자차카")));
    EXPECT_EQ(xbase::from_cp949(orderdocs::display_name(&m, m.str("foodstuffs"), "")),
              "가나다라마바사아자차");
    ASSERT_TRUE(m.seek(key("쌀")));
    // A name already in the master wins over the arguments, so "x" and "y" leave no trace. It
    // comes back at field width, hence the rtrim.
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(orderdocs::display_name(&m, "x", "y"))), "쌀");
    // Without a master table the name is only built from the two arguments.
    EXPECT_EQ(xbase::from_cp949(orderdocs::display_name(nullptr, cp("고추"), cp("청양"))),
              "고추(청양)");
}

class Totals : public orderfixture::OrderFolder {
protected:
    // The first call creates the table with the columns of sfrep141 and opens it; later calls
    // return the same open area, so rows add up within a test.
    xbase::Table& doc() {
        if (auto* d = areas().find("doc")) return *d;
        xbase::Table::create(tempx() / "doc.dbf",
                             datastore::table_def(datastore::Folder::tempx, "sfrep141").fields);
        return areas().use(tempx(), "doc", "doc", xbase::OpenMode::exclusive);
    }
    // Leaves unit and uprice blank: the unit price in the expected rows is worked out by the calls
    // under test.
    void row(const char* name, double mass, double price) {
        auto& d = doc();
        d.append_blank();
        d.replace("fss", cp(name));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%13.3f", mass);
        d.replace("mass", buf);
        std::snprintf(buf, sizeof buf, "%13.2f", price);
        d.replace("price", buf);
    }
    // "name|mass|uprice|price" per row, trimmed.
    Rows dump() {
        auto& d = doc();
        Rows out;
        // The unit is the second cell of each row; block total rows carry "소계" there.
        for (d.go_top(); !d.eof(); d.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(d.str("fss"))) + "|" +
                          xbase::from_cp949(xbase::rtrim(d.str("unit"))) + "|" +
                          std::string(xbase::trim(d.str("mass"))) + "|" +
                          std::string(xbase::trim(d.str("uprice"))) + "|" +
                          std::string(xbase::trim(d.str("price"))));
        return out;
    }
    orderdocs::DocColumns c;
};

// Each 100.4 is rounded to 100 before adding, so the total is 200; rounding the sum 200.8 would
// give 201. The unit price still comes from the unrounded amount, 100.40. Neither the subtotal nor
// the separator row is added to the grand total.
TEST_F(Totals, BlockTotalsAreSumsOfTheRoundedAmounts) {
    row("쌀", 1, 100.4);
    row("두부", 1, 100.4);
    orderdocs::block_total_row(doc(), c, cp("한빛"), true);
    orderdocs::separator_row(doc(), {"mass", "uprice"});
    orderdocs::totals_pass(doc(), c, true);
    EXPECT_EQ(dump(), (Rows{"쌀||1.000|100.40|100", "두부||1.000|100.40|100",
                            "*****한빛|소계|||200", "||*****|*****|", "*****금액합계||||200"}));
}

// A subtotal covers only the rows since the previous one: 0.6 rounds to 1, and 1 + 500 = 501. The
// unit price 0.20 is 0.6 / 3, taken before rounding. The grand total is 2,469,000 + 501 =
// 2,469,501.
TEST_F(Totals, GrandTotalOfBlocksPerSupplierAndSeparators) {
    row("쌀", 1234.5, 2469000.4);
    // With the last argument false the row shows only the asterisks, without the supplier name
    // passed in.
    orderdocs::block_total_row(doc(), c, cp("한빛"), false);
    row("두부", 3, 0.6);
    row("감자", 0, 500);  // no quantity: no unit price, but its amount counts
    orderdocs::block_total_row(doc(), c, cp("두리"), false);
    orderdocs::totals_pass(doc(), c, true);
    EXPECT_EQ(dump(), (Rows{"쌀||1,234.500|2,000.00|2,469,000", "*****|소계|||2,469,000",
                            "두부||3.000|0.20|1", "감자||0.000||500", "*****|소계|||501",
                            "*****금액합계||||2,469,501"}));
}

}  // namespace
