// The order sheet editor's logic on a loaded period: the day and total rows,
// paging and the view, the totals' arithmetic, each commit into the order
// rows, the lists, the foodstuff master and the stock ledger, the day boxes,
// the chart hand-off and the print button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/day_key.h"
#include "core/olist.h"
#include "ordering/order_fixture.h"
#include "ordering/order_sheet.h"
#include "ordering/period_rows.h"
#include "planning/ledger.h"
#include "support/recording_screens.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using Rows = std::vector<std::string>;

// Runs the editor's functions straight on the tables, with no window. open() loads a period and
// repeats the hand-over, and the commits then act on the sheet it returns. The static helpers turn
// the tables back into text, so a test can compare whole rows at once.
class OrderSheetTest : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        // initw fills mdn with one row per day and the totals live in mdn1, so both templates must
        // exist before a test calls open().
        for (const char* name : {"mdn", "mdn1"}) datastore::make_catalogue_template(tempx(), name);
        company("SCH0001", "가게");
    }

    // The editor opened on the period as the allocation screen hands it over.
    ordering::OrderSheet open(int kind, const std::string& label, const std::string& first,
                              const std::string& last) {
        // load comes first because the globals set below are copied from its result. The path code
        // and the four folders are not among the arguments of sheet_values; they travel only in
        // these shared globals.
        ordering::OrderPeriod p = load(kind, cp(label), first, last);
        auto& g = core::g();
        g.tdata(7) = p.id2;
        g.tdir(1) = p.basedata;
        g.tdir(2) = p.workdata;
        g.tdir(3) = p.recipe;
        g.tdir(4) = p.comndata;
        ordering::OrderSheet s = ordering::sheet_values(
            {p.caption, static_cast<double>(kind), cp(label), first, last, std::string()});
        master();
        // The allocation screen hands over with " 비 할당" selected.
        auto& suppliers = t("huncstmr1");
        suppliers.set_order("ctn1");
        // The row with a blank code stands for orders without a supplier. The loop leaves the list
        // positioned on it, so the sheet starts on ctym1, the list of unallocated foodstuffs.
        for (suppliers.go_top(); !suppliers.eof(); suppliers.skip(1))
            if (xbase::trim(suppliers.str("ctcode4")).empty()) break;
        ordering::initw(s);
        ordering::new42(s);
        return s;
    }
    ordering::OrderSheet week() { return open(1, "5월2주", "20030504", "20030510"); }

    // The supplier row of a code made the selected one.
    static void supplier(ordering::OrderSheet& s, const std::string& code) {
        // A plain scan, so it works under whatever index order is set. With no match the list is
        // left at its end and that record number is passed on, so the code must be one the list
        // holds.
        auto& l = t("huncstmr1");
        for (l.go_top(); !l.eof(); l.skip(1))
            if (xbase::trim(l.str("ctcode4")) == code) break;
        ordering::choose_supplier(s, l.recno());
    }
    // The column of a foodstuff on the page shown.
    static int column_of(const ordering::OrderSheet& s, const std::string& name) {
        // Columns count from 1, and 0 means the foodstuff is not on the page shown. A page holds
        // nine, so a tenth foodstuff gives 0 until the sheet is turned to page 2.
        const auto names = ordering::column_names(s);
        for (int c = 0; c < ordering::sheet_columns; ++c)
            if (xbase::from_cp949(names[c]) == name) return c + 1;
        return 0;
    }
    // Row 1 is the quantity, row 2 the unit price and row 3 the amount. Padding is trimmed so that
    // tests can compare the bare figure.
    static std::string total(int row, int column) {
        return std::string(xbase::trim(ordering::total_text(row, column)));
    }

    void ledger(const std::string& date, const std::string& name, const std::string& smemo,
                double input, double output, double stock, const std::string& id2 = "") {
        // The stock tables are opened on first use, so a test may seed them before or after it
        // opens the sheet. Carried rows leave id2 blank; this path's own receipts pass "111".
        if (!areas().find(planning::ledger_alias)) open_stock(planning::StockKind::food);
        ledger_row(date, key(name), smemo, input, output, stock, id2);
        t("sfdbf4").flush();
    }
    void stock_master(const std::string& name, double stock) {
        if (!areas().find(planning::ledger_alias)) open_stock(planning::StockKind::food);
        dayfixture::DayFolder::master_row(key(name), stock, "20030501");
        t("sfdbf41").flush();
    }
    // The live ledger rows of a foodstuff in date order: "date kind-or-code input stock".
    static Rows ledger_of(const std::string& name) {
        auto& l = t("sfdbf4");
        l.set_order("sfdbf4");
        Rows out;
        for (l.go_top(); !l.eof(); l.skip(1)) {
            // Deleted records stay in the table until it is packed, so they are skipped here; a
            // carried row that a commit removes must not be counted. The output column is not part
            // of the text.
            if (l.deleted() || dayfixture::name_of(l.str("foodstuffs")) != name) continue;
            char figures[64];
            std::snprintf(figures, sizeof figures, "%.3f %.3f", l.num("input"), l.num("stock"));
            // A receipt without a supplier has an empty smemo, which leaves two spaces in a row,
            // as in "20030505  4.000 0.000".
            out.push_back(l.str("yyyy") + l.str("mm") + l.str("dd") + " " +
                          xbase::from_cp949(xbase::rtrim(l.str("smemo"))) + " " + figures);
        }
        return out;
    }
    static std::string master_stock(const std::string& name) {
        auto& m = t("sfdbf41");
        m.set_order("sfdbf41");
        // A missing row reads "none", which keeps it apart from a stock that has really come down
        // to "0.000".
        if (!m.seek(key(name))) return "none";
        return std::string(xbase::trim(m.str("stock")));
    }
};

// The day table follows the period's length while the totals stay at three rows. Opening several
// periods in turn also shows that no day rows are left over from the one before.
TEST_F(OrderSheetTest, DayRowsFollowThePeriod) {
    struct Case {
        int kind;
        const char *label, *first, *last;
        std::uint32_t rows;
    } cases[] = {{2, "200305", "20030501", "20030531", 31},
                 {1, "5월2주", "20030504", "20030510", 7}};
    for (const Case& c : cases) {
        ordering::OrderSheet s = open(c.kind, c.label, c.first, c.last);
        EXPECT_EQ(t("mdn").record_count(), c.rows) << c.first;
        auto& totals = t("mdn1");
        ASSERT_EQ(totals.record_count(), 3u);
        totals.go(2);
        // The label is five bytes in code page 949, one space and two syllables of two bytes, so
        // the stored text carries one byte of padding.
        EXPECT_EQ(totals.str("name"), xbase::pad_bytes(xbase::K(" 단가"), 6));
    }
    ordering::OrderSheet month = open(2, "200305", "20030501", "20030531");
    // Moving the first day from the 1st to the 2nd rebuilds the day table, which drops from 31
    // rows to 30.
    ASSERT_TRUE(ordering::move_sheet_day(month, true, 1));
    EXPECT_EQ(month.p.ymd1, "20030502");
    EXPECT_EQ(t("mdn").record_count(), 30u);

    ordering::OrderSheet s = week();
    EXPECT_FALSE(ordering::move_sheet_day(s, true, 1));  // a week does not move
    EXPECT_FALSE(ordering::open_sheet_range(s));
    EXPECT_EQ(s.p.ymd1, "20030504");
    // With the last day before the first, the table still gets one row, that of the first day.
    s.p.ymd7 = "20030501";
    ordering::initw(s);
    ASSERT_EQ(t("mdn").record_count(), 1u);
    t("mdn").go(1);
    EXPECT_EQ(core::day_key(t("mdn")), "20030504");
}

// The blank supplier puts all ten names in ctym1. They sort in syllable order, so the first nine
// fill page 1 and 파 stands alone in column 1 of page 2.
TEST_F(OrderSheetTest, TenFoodstuffsMakeTwoPagesAndEmptyColumnsTakeNothing) {
    const char* names[] = {"가지", "감자", "고추", "당근", "두부",
                           "마늘", "무",   "배추", "양파", "파"};
    for (const char* n : names) order("200305", "20030505", key(n), "", 1, 100);
    ordering::OrderSheet s = week();
    EXPECT_EQ(s.lcty, "ctym1");
    EXPECT_EQ(s.page2, 2);
    EXPECT_EQ(ordering::day_quantity("20030505", 9), 1.0);
    EXPECT_FALSE(ordering::go_page(s, 3));
    ASSERT_TRUE(ordering::go_page(s, 2));
    EXPECT_EQ(column_of(s, "파"), 1);
    EXPECT_EQ(ordering::column_names(s)[1], "");
    const Rows before = order_rows();
    // Column 2 of this page has no foodstuff behind it. Both kinds of commit must answer false and
    // leave the order rows as they were.
    EXPECT_FALSE(ordering::commit_day_cell(s, "20030506", 2, 5));
    EXPECT_FALSE(ordering::commit_total_cell(s, 2, 2, 5));
    EXPECT_EQ(order_rows(), before);
    EXPECT_TRUE(ledger_of("파").empty());
}

// The sheet is turned to page 2 first so that the return to page 1 can be seen. The supplier has a
// single foodstuff, so the page count falls from 2 to 1 as well.
TEST_F(OrderSheetTest, ChoosingASupplierSwitchesTheListAndStartsAtPageOne) {
    for (const char* n :
         {"가지", "감자", "고추", "당근", "두부", "마늘", "무", "배추", "양파", "파"})
        order("200305", "20030505", key(n), "", 1, 100);
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    ordering::OrderSheet s = week();
    ASSERT_TRUE(ordering::go_page(s, 2));
    supplier(s, "SCH0001");
    EXPECT_EQ(s.lcty, "ctym2");
    EXPECT_EQ(s.page1, 1);
    EXPECT_EQ(s.page2, 1);
    EXPECT_EQ(column_of(s, "쌀"), 1);
    EXPECT_EQ(ordering::day_quantity("20030505", 1), 10.0);
    EXPECT_EQ(total(3, 1), "20000");
}

// Follows the rounding through the cases. A typed 1234.567 over 3 gives 3703.701, shown as 3704;
// the unit price is worked back as 3704 / 3 = 1234.67, and the order row stores 3 x 1234.67 =
// 3704.01. An amount of 1000 over three rows of 1 gives 333.33 in each. Two rows of 0.4 show 0,
// whereas rounding their sum of 0.8 would show 1.
TEST_F(OrderSheetTest, TotalsRoundAndPriceEveryRow) {
    struct Case {
        const char* what;
        std::vector<double> quantities;  // one order row a day from the 5th
        double price_each;
        int row;
        double typed;
        const char *unit_shown, *amount_shown;
        double list_unit, master_unit;
        std::vector<double> prices;  // the order rows afterwards
    } cases[] = {
        {"counting rows of 0.4", {1, 1}, 0.4, 0, 0, "0.00", "0", 0, 0, {0.4, 0.4}},
        {"unit price over 3", {3}, 0, 2, 1234.567, "1234.67", "3704", 1234.67, 1234.67, {3704.01}},
        {"amount over three days",
         {1, 1, 1},
         0,
         3,
         1000,
         "333.33",
         "1000",
         333.33,
         333.33,
         {333.33, 333.33, 333.33}},
        {"typed quantity", {2}, 50, 1, 99, "50.00", "100", 0, 0, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already set up the folder for the first case. Later cases tear it down
        // and build it again, or the orders and prices of the previous case would be added to
        // theirs.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        master_row(key("쌀"), 0);
        // The day is one digit appended to "2003050", so a case can have at most five quantities,
        // the 5th to the 9th. The price field holds the amount of the whole row, hence the
        // multiplication.
        for (std::size_t i = 0; i < c.quantities.size(); ++i)
            order("200305", "2003050" + std::to_string(5 + i), key("쌀"), "", c.quantities[i],
                  c.price_each * c.quantities[i]);
        ordering::OrderSheet s = week();
        const int col = column_of(s, "쌀");
        ASSERT_EQ(col, 1);
        const std::string quantity = total(1, col);
        // Row 0 stands for no edit. Row 1, the quantity total, cannot be typed into: the commit
        // answers false and the figures stay. Rows 2 and 3 are accepted.
        if (c.row != 0) EXPECT_EQ(ordering::commit_total_cell(s, c.row, col, c.typed), c.row != 1);
        EXPECT_EQ(total(1, col), quantity);
        EXPECT_EQ(total(2, col), c.unit_shown);
        EXPECT_EQ(total(3, col), c.amount_shown);
        if (c.row >= 2) {
            auto& l = t("ctym1");
            l.go_top();
            EXPECT_DOUBLE_EQ(l.num("unitprice"), c.list_unit);
            auto& m = t("sfdbf5");
            m.seek(key("쌀"));
            // The master receives the unit price worked back from the rounded amount, 1234.67, and
            // not the typed 1234.567.
            EXPECT_DOUBLE_EQ(m.num("uprice"), c.master_unit);
        }
        auto& o = t("ctdfood");
        std::vector<double> prices;
        for (std::uint32_t rec : ordering::period_rows(o, "20030504", "20030510")) {
            o.go(rec);
            prices.push_back(o.num("price"));
        }
        EXPECT_EQ(prices, c.prices);
    }
}

// The day opens with 5 and receives 10, so the three later days carry 15. Raising the receipt to
// 12 must move all of them, and the stock master, to 17.
TEST_F(OrderSheetTest, RaisingADayCarriesThroughTheLaterRowsAndTheMaster) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    ledger("20030505", "쌀", "이월", 0, 0, 5);
    ledger("20030505", "쌀", "SCH0001", 10, 0, 0, "111");
    for (const char* d : {"20030506", "20030507", "20030508"}) ledger(d, "쌀", "이월", 0, 0, 15);
    stock_master("쌀", 15);
    ordering::OrderSheet s = week();
    supplier(s, "SCH0001");
    const int col = column_of(s, "쌀");
    // The receipt row of this path is rewritten in place, so no second SCH0001 row appears. The
    // order keeps its unit price of 2000, which makes the amount 12 x 2000 = 24000.
    ASSERT_TRUE(ordering::commit_day_cell(s, "20030505", col, 12));
    EXPECT_EQ(ledger_of("쌀"), (Rows{"20030505 이월 0.000 5.000", "20030505 SCH0001 12.000 0.000",
                                     "20030506 이월 0.000 17.000", "20030507 이월 0.000 17.000",
                                     "20030508 이월 0.000 17.000"}));
    EXPECT_EQ(master_stock("쌀"), "17.000");
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 쌀 SCH0001 12.000 24000.00 []"}));
    EXPECT_EQ(total(1, col), "12.000");
    EXPECT_EQ(total(3, col), "24000");
    ASSERT_TRUE(ordering::select_column(s, col));
    const ordering::Detail d = ordering::detail(s);
    EXPECT_EQ(d.opening, 5.0);
    EXPECT_EQ(d.received, 12.0);
    EXPECT_EQ(d.balance, 17.0);
    // Going back to 10 must undo the change exactly. The first and last carried rows are checked,
    // so a change that stopped after one day would show.
    ASSERT_TRUE(ordering::commit_day_cell(s, "20030505", col, 10));
    EXPECT_EQ(ledger_of("쌀")[2], "20030506 이월 0.000 15.000");
    EXPECT_EQ(ledger_of("쌀")[4], "20030508 이월 0.000 15.000");
    EXPECT_EQ(master_stock("쌀"), "15.000");
}

TEST_F(OrderSheetTest, LedgerEdgeCases) {
    // A later balance of exactly 0 loses its carried row.
    {
        order("200305", "20030505", key("쌀"), "", 10, 0);
        ledger("20030505", "쌀", "이월", 0, 0, 0);
        ledger("20030505", "쌀", "", 10, 0, 0, "111");
        ledger("20030506", "쌀", "이월", 0, 0, 10);
        ledger("20030506", "쌀", "급식", 0, 4, 0);
        ledger("20030507", "쌀", "이월", 0, 0, 6);
        stock_master("쌀", 6);
        ordering::OrderSheet s = week();
        // With 4 received instead of 10, the 6th opens with 4 and uses 4, leaving 0. The carried
        // row of the 7th would hold 0 and is removed, and the master falls to 0.
        ASSERT_TRUE(ordering::commit_day_cell(s, "20030505", column_of(s, "쌀"), 4));
        EXPECT_EQ(ledger_of("쌀"),
                  (Rows{"20030505 이월 0.000 0.000", "20030505  4.000 0.000",
                        "20030506 이월 0.000 4.000", "20030506 급식 0.000 0.000"}));
        EXPECT_EQ(master_stock("쌀"), "0.000");
    }
    // After the last carried row: the day opens with the master's stock.
    // Three days on: the two days between are filled.
    TearDown();
    SetUp();
    {
        order("200305", "20030505", key("쌀"), "", 1, 0);
        order("200305", "20030505", key("콩"), "", 1, 0);
        ledger("20030504", "쌀", "이월", 0, 0, 7);
        stock_master("쌀", 7);
        ledger("20030505", "콩", "이월", 0, 0, 5);
        ledger("20030508", "콩", "이월", 0, 0, 5);
        ordering::OrderSheet s = week();
        // The 6th has no carried row yet, so one is written from the master's 7 before the receipt
        // of 3, and the master ends at 10. The 5th gets no row, because no later balance needs it
        // filled.
        ASSERT_TRUE(ordering::commit_day_cell(s, "20030506", column_of(s, "쌀"), 3));
        EXPECT_EQ(ledger_of("쌀"), (Rows{"20030504 이월 0.000 7.000", "20030506 이월 0.000 7.000",
                                         "20030506  3.000 0.000"}));
        EXPECT_EQ(master_stock("쌀"), "10.000");
        // The new balance is 5 + 2 = 7. The 6th and 7th have no rows and receive a carried 7 each,
        // and the 8th is raised from 5 to 7.
        ASSERT_TRUE(ordering::commit_day_cell(s, "20030505", column_of(s, "콩"), 2));
        EXPECT_EQ(ledger_of("콩"), (Rows{"20030505 이월 0.000 5.000", "20030505  2.000 0.000",
                                         "20030506 이월 0.000 7.000", "20030507 이월 0.000 7.000",
                                         "20030508 이월 0.000 7.000"}));
        EXPECT_EQ(master_stock("콩"), "7.000");
    }
}

TEST_F(OrderSheetTest, TwoRowsOfOneSupplierAndDayBecomeOne) {
    order("200305", "20030505", key("쌀"), "SCH0001", 3, 300);
    order("200305", "20030505", key("쌀"), "SCH0001", 4, 400);
    ordering::OrderSheet s = week();
    supplier(s, "SCH0001");
    const int col = column_of(s, "쌀");
    EXPECT_EQ(ordering::day_quantity("20030505", col), 7.0);
    // The typed quantity equals the sum already shown, and the commit must still merge the rows.
    // Amounts are added too, 300 + 400 = 700, so skipping a commit that changes nothing would
    // break this.
    ASSERT_TRUE(ordering::commit_day_cell(s, "20030505", col, 7));
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 쌀 SCH0001 7.000 700.00 []"}));
}

// The week runs from 27 April to 3 May. Each added row is filed under the month of its own date: 2
// May under 200305 and 28 April under 200304, even though the existing rows are all in 200305.
TEST_F(OrderSheetTest, ANewRowOfAWeekAcrossTwoMonthsTakesTheFollowingMonth) {
    order("200305", "20030501", key("쌀"), "", 1, 0);
    order("200305", "20030503", key("쌀"), "", 1, 0);
    ordering::OrderSheet s = open(1, "5월1주", "20030427", "20030503");
    const int col = column_of(s, "쌀");
    ASSERT_TRUE(ordering::commit_day_cell(s, "20030502", col, 2));
    ASSERT_TRUE(ordering::commit_day_cell(s, "20030428", col, 5));
    EXPECT_EQ(order_rows(),
              (Rows{"200304 20030428 쌀  5.000 0.00 [1111]", "200305 20030501 쌀  1.000 0.00 []",
                    "200305 20030502 쌀  2.000 0.00 [1111]", "200305 20030503 쌀  1.000 0.00 []"}));
}

TEST_F(OrderSheetTest, DayBoxesRepriceOrMergeTheDayAndLeaveTheLedger) {
    master_row(key("쌀"), 5);
    order("200305", "20030505", key("쌀"), "SCH0001", 2, 20);
    order("200305", "20030505", key("쌀"), "SCH0002", 3, 30);
    order("200305", "20030506", key("쌀"), "", 1, 10);
    ledger("20030505", "쌀", "이월", 0, 0, 4);
    stock_master("쌀", 4);
    ordering::OrderSheet s = week();
    // The unallocated list shows 쌀 because of its row of the 6th, which has no supplier. The day
    // boxes still cover both suppliers of the 5th: 20 + 30 = 50 over 2 + 3 = 5, a price of 10.
    ASSERT_TRUE(ordering::select_column(s, column_of(s, "쌀")));
    s.day = "20030505";
    ordering::Detail d = ordering::detail(s);
    EXPECT_EQ(d.day_amount, 50.0);
    EXPECT_EQ(d.day_price, 10.0);
    EXPECT_EQ(d.key_text, cp("쌀...kg"));
    const Rows ledger_before = ledger_of("쌀");

    // A day price keeps the suppliers apart and reprices each row: 2 x 12 = 24 and 3 x 12 = 36.
    ASSERT_TRUE(ordering::commit_day_price(s, 12));
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 쌀 SCH0001 2.000 24.00 []",
                                  "200305 20030505 쌀 SCH0002 3.000 36.00 []",
                                  "200305 20030506 쌀  1.000 10.00 []"}));
    auto& l = t("ctym1");
    l.go_top();
    EXPECT_EQ(xbase::trim(l.str("total")), "20.00");  // 10 + 60 - 50

    // A day amount merges the day's rows into one, with the summed quantity 2 + 3 = 5 and the
    // first row's supplier. Another day's row is not touched.
    ASSERT_TRUE(ordering::commit_day_amount(s, 100));
    EXPECT_EQ(order_rows(), (Rows{"200305 20030505 쌀 SCH0001 5.000 100.00 []",
                                  "200305 20030506 쌀  1.000 10.00 []"}));
    s.day = "20030507";
    // No order row exists on the 7th, so there is nothing to put the amount on and the commit is
    // refused.
    EXPECT_FALSE(ordering::commit_day_amount(s, 100));
    EXPECT_EQ(ledger_of("쌀"), ledger_before);
    auto& m = t("sfdbf5");
    m.seek(key("쌀"));
    // Unlike the unit price row of the totals, the day boxes leave the master's unit price alone.
    EXPECT_EQ(m.num("uprice"), 5.0);
}

// Both texts are cut to the width of their fields, counted in code page 949 bytes at two per
// syllable. Seven syllables make 14 bytes: the order name keeps 12, which is six syllables, and
// the remark keeps 10, which is five.
TEST_F(OrderSheetTest, OrderNameAndRemarkAreCutAndStored) {
    master_row(key("쌀"), 5);
    order("200305", "20030505", key("쌀"), "", 1, 10);
    ordering::OrderSheet s = week();
    ASSERT_TRUE(ordering::select_column(s, 1));
    ASSERT_TRUE(ordering::commit_order_name(s, cp("햅쌀특등급상품")));
    EXPECT_EQ(xbase::from_cp949(ordering::column_names(s)[0]), "햅쌀특등급상");
    auto& f = t("ctfood");
    f.set_order("ctf");
    ASSERT_TRUE(f.seek(key("쌀")));
    EXPECT_EQ(xbase::from_cp949(f.str("namen")), "햅쌀특등급상");
    ASSERT_TRUE(ordering::commit_remark(s, cp("아침배송만가능")));
    auto& m = t("sfdbf5");
    m.seek(key("쌀"));
    EXPECT_EQ(xbase::from_cp949(m.str("branch2")), "아침배송만");
}

TEST_F(OrderSheetTest, ChartHandsOverTheDaysAndLiftsTheRestriction) {
    order("200305", "20030505", key("쌀"), "", 1, 10);
    for (const char* d : {"20030505", "20030506", "20030507"}) ledger(d, "쌀", "이월", 0, 0, 3);
    ledger("20030505", "콩", "이월", 0, 0, 3);
    ordering::OrderSheet s = week();
    ordering::new42(s);
    ASSERT_TRUE(ordering::select_column(s, 1));
    testsupport::RecordingScreens rec{core::screen::graph};
    std::uint32_t seen = 0;
    // The rows are counted inside the screen's handler because the restriction to 쌀 holds only
    // while the chart is open. Then 3 rows are visible; once open_chart returns, the row of 콩 is
    // back and the count is 4.
    core::register_screen(core::screen::graph, [&](const core::ScreenArgs&) {
        auto& sum = t("sfdbf43");
        for (sum.go_top(); !sum.eof(); sum.skip(1)) ++seen;
    });
    ASSERT_TRUE(ordering::open_chart(s));
    EXPECT_EQ(seen, 3u);
    // The text holds the number of days, then the day of the month of each, with a semicolon after
    // every part.
    EXPECT_EQ(core::g().tdir(5), " 3;05;06;07;");
    EXPECT_EQ(core::g().tdir(4), key("쌀"));
    std::uint32_t after = 0;
    auto& sum = t("sfdbf43");
    for (sum.go_top(); !sum.eof(); sum.skip(1)) ++after;
    EXPECT_EQ(after, 4u);
}

TEST_F(OrderSheetTest, PrintRollsForwardThenOpensThePrintScreen) {
    order("200305", "20030505", key("쌀"), "", 1, 10);
    ordering::OrderSheet s = week();
    // The ledger is written after the sheet is opened, and the 6th carries a stale 1. Printing
    // must recompute it as 3 + 2 = 5 and store the same figure in the stock master.
    ledger("20030505", "쌀", "이월", 0, 0, 3);
    ledger("20030505", "쌀", "", 2, 0, 0, "111");
    ledger("20030506", "쌀", "이월", 0, 0, 1);
    testsupport::RecordingScreens rec{core::screen::menu213};
    ASSERT_TRUE(ordering::open_print(s));
    EXPECT_EQ(ledger_of("쌀")[2], "20030506 이월 0.000 5.000");
    EXPECT_EQ(master_stock("쌀"), "5.000");
    ASSERT_EQ(rec.openings().size(), 1u);
    const auto& o = rec.openings()[0];
    EXPECT_EQ(core::text_of(o.with.at(0)), xbase::K("인쇄하기--") + xbase::K("학교"));
    EXPECT_EQ(core::text_of(o.state.tymd(1)), "20030504");
    EXPECT_EQ(core::text_of(o.state.tymd(7)), "20030510");
    EXPECT_EQ(std::get<double>(o.state.tdata(2)), 1.0);
    EXPECT_EQ(core::text_of(o.state.tdata(3)), cp("5월2주"));
    EXPECT_EQ(core::olist_state("m213"), 1);
}

TEST_F(OrderSheetTest, PrintWithoutALedgerDayKeepsTheStockMaster) {
    order("200305", "20030505", key("쌀"), "", 1, 10);
    ordering::OrderSheet s = week();
    // The single ledger row lies before the week of the 4th to the 10th. The roll-forward has no
    // day to start from, so the master keeps its 9 and does not take the row's 3, and the print
    // screen opens all the same.
    ledger("20030501", "쌀", "이월", 0, 0, 3);
    stock_master("쌀", 9);
    testsupport::RecordingScreens rec{core::screen::menu213};
    ASSERT_TRUE(ordering::open_print(s));
    EXPECT_EQ(master_stock("쌀"), "9.000");
    EXPECT_EQ(rec.openings().size(), 1u);
}

}  // namespace
