// The receipts of a period in the stock ledger: the first day's
// carry-forward, each day's orders written over this path's receipts, the
// roll-forward through the ledger's shared routine; and the closing: the
// supplier write-back and the publishing into the parent folders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ordering/order_fixture.h"
#include "ordering/period.h"
#include "ordering/posting.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;
using Rows = std::vector<std::string>;

// dump()'s row of a ledger-layout table with its id2 padded to 5.
std::string row(const std::string& text, const std::string& id2) {
    return text + " [" + id2 + std::string(5 - id2.size(), ' ') + "]";
}

class Posting : public orderfixture::OrderFolder {
protected:
    // Orders of the week 20030504..10: 20030505 두부 (no supplier) 3 and
    // 쌀 SCH0001 10, 20030506 쌀 5; nothing on the other days.
    void seed_orders() {
        order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
        order("200305", "20030505", key("두부"), "", 3, 9000);
        order("200305", "20030506", key("쌀"), "SCH0001", 5, 10000);
    }
    static void stock_row(const std::string& k, double stock, const std::string& date,
                          const std::string& ssort, const std::string& psort) {
        dayfixture::DayFolder::master_row(k, stock, date, ssort, psort);
    }
    ordering::OrderPeriod week() { return open_period(1, "5월2주", "20030504", "20030510"); }

    // The stock folder's ledger: carried rows on the 5th and the 12th, an
    // old receipt of this path, one with a blank code, meal use, a receipt
    // of a day without orders and another path's receipt; 쌀 in the master.
    void seed_ledger_rows() {
        ledger_row("20030505", key("대파"), "이월", 0, 0, 2, "");
        ledger_row("20030505", key("쌀"), "이월", 0, 0, 8, "");
        ledger_row("20030505", key("쌀"), "SCH0009", 7, 0, 0, "111");
        ledger_row("20030505", key("쌀"), "", 4, 0, 0, "");
        ledger_row("20030505", key("대파"), "급식", 0, 2, 0, "1111 ");
        ledger_row("20030507", key("쌀"), "SCH0001", 9, 0, 0, "111");
        ledger_row("20030507", key("두부"), "SCH0002", 1, 0, 0, "211");
        ledger_row("20030512", key("쌀"), "이월", 0, 0, 99, "9");
        ledger_row("20030512", key("두부"), "이월", 0, 0, 50, "");
        stock_row(key("쌀"), 8, "20030505", "1", "p");
        t("sfdbf4").flush();
        t("sfdbf41").flush();
    }
    static Rows master_rows() {
        Rows out;
        auto& m = t("sfdbf41");
        for (std::uint32_t rec = 1; rec <= m.record_count(); ++rec) {
            m.go(rec);
            out.push_back(m.str("yyyy") + m.str("mm") + m.str("dd") + " " +
                          dayfixture::name_of(m.str("foodstuffs")) + " " +
                          std::string(xbase::trim(m.str("stock"))) + " " + m.str("ssort") +
                          m.str("psort"));
        }
        return out;
    }
};

// Without a common order record: blank-code receipts count as this path's
// and keep their code when rewritten.
const Rows kPosted = {
    row("20030505 대파 이월 0.000 0.000 2.000", ""),
    row("20030505 쌀 이월 0.000 0.000 8.000", ""),
    row("20030505 두부  3.000 0.000 0.000", "111"),
    row("20030505 쌀 SCH0001 10.000 0.000 0.000", ""),
    row("20030505 대파 급식 0.000 2.000 0.000", "1111"),
    row("20030507 두부 SCH0002 1.000 0.000 0.000", "211"),
    row("20030512 두부 이월 0.000 0.000 4.000", "9"),  // with the other path's receipt
    row("20030512 쌀 이월 0.000 0.000 23.000", ""),
    row("20030504 대파 이월 0.000 0.000 2.000", ""),
    row("20030504 쌀 이월 0.000 0.000 8.000", ""),
    row("20030506 쌀 SCH0001 5.000 0.000 0.000", "111"),
    row("20030506 두부 이월 0.000 0.000 3.000", ""),
    row("20030506 쌀 이월 0.000 0.000 18.000", ""),
    row("20030507 두부 이월 0.000 0.000 3.000", ""),
    row("20030507 쌀 이월 0.000 0.000 23.000", ""),
};

TEST_F(Posting, PostsTheOrdersAndRollsTheStockThroughTheLedger) {
    seed_orders();
    auto p = week();
    seed_ledger_rows();
    ordering::post_receipts(p);
    // The 4th takes the 5th's carried rows; 대파 falls to 0 on the 5th and
    // gets no carried rows after it while 두부 and 쌀 keep theirs; the
    // carried rows of the 12th, after the period, are rewritten in place
    // keeping their codes; the 7th's receipt of this path goes with its
    // orders, the other path's stays.
    EXPECT_EQ(dump("sfdbf4"), kPosted);
    // New items get a blank class (the receipts') and the mark "p".
    EXPECT_EQ(master_rows(),
              (Rows{"20030512 쌀 23.000 1p", "20030512 대파 0.000  p", "20030512 두부 4.000  p"}));
    ordering::post_receipts(p);
    EXPECT_EQ(dump("sfdbf4"), kPosted) << "a second posting changes nothing";
}

TEST_F(Posting, WithACommonOrderRecordBlankCodedReceiptsAreNotThisPaths) {
    seed_orders();
    auto p = week();
    p.common_order = true;
    seed_ledger_rows();
    ordering::new4(p);
    Rows fifth;
    for (const auto& r : dump("sfdbf4"))
        if (r.rfind("20030505", 0) == 0) fifth.push_back(r);
    EXPECT_EQ(fifth, (Rows{row("20030505 대파 이월 0.000 0.000 2.000", ""),
                           row("20030505 쌀 이월 0.000 0.000 8.000", ""),
                           row("20030505 두부  3.000 0.000 0.000", "111"),
                           row("20030505 쌀  4.000 0.000 0.000", ""),
                           row("20030505 대파 급식 0.000 2.000 0.000", "1111"),
                           row("20030505 쌀 SCH0001 10.000 0.000 0.000", "111")}));
}

TEST_F(Posting, AFirstDayAfterTheLedgerTakesOneCarriedRowPerItemWithStock) {
    auto p = week();
    ledger_row("20030501", key("쌀"), "이월", 0, 0, 5, "");
    stock_row(key("쌀"), 5, "20030501", "1", "p");
    stock_row(key("두부"), 0, "20030501", "5", "p");
    stock_row(key("대파"), -1, "20030501", "5", "p");
    ordering::new4(p);
    EXPECT_EQ(dump("sfdbf4"), (Rows{row("20030501 쌀 이월 0.000 0.000 5.000", ""),
                                    row("20030504 대파 이월 0.000 0.000 -1.000", ""),
                                    row("20030504 쌀 이월 0.000 0.000 5.000", "")}));
}

TEST_F(Posting, NothingToRollLeavesThePerItemStock) {
    auto p = week();
    ledger_row("20030501", key("쌀"), "이월", 0, 0, 5, "");
    stock_row(key("쌀"), 5, "20030501", "1", "p");
    ordering::new41(p);
    EXPECT_EQ(master_rows(), Rows{"20030501 쌀 5.000 1p"});
}

TEST_F(Posting, TheBuildPostsAnUnallocatedOrderWithABlankSupplier) {
    cost("20030505", key("두부"), 3, 3000, 9000, "두부");
    load(1, "5월2주", "20030504", "20030510");
    EXPECT_EQ(dump("sfdbf4"), Rows{row("20030505 두부  3.000 0.000 0.000", "111")});
}

// ---- The closing

class Closing : public Posting {
protected:
    fs::path up() const { return work() / "up"; }
    // The parent folders "workdata\up\" with rows of this path and another.
    void seed_parents() {
        order_tables_in(up());
        auto& o = areas().use(up(), "ctdfood", "pctd", xbase::OpenMode::shared, "ctdfy");
        auto add = [&](const char* ym, const char* date, const char* name, const char* id2) {
            o.append_blank();
            o.replace("ym", ym);
            put_date(o, date);
            put_key(o, key(name));
            o.replace("order", 1.0);
            o.replace("id2", id2);
        };
        add("200304", "20030505", "쌀", "1111 ");
        add("200305", "20030507", "두부", "1111 ");
        add("200305", "20030505", "쌀", "2111 ");
        o.flush();
        areas().close("pctd");
        auto& l = areas().use(up(), "sfdbf4", "pl", xbase::OpenMode::shared, "sfdbf4");
        auto receipt = [&](const char* date, const char* name, const char* smemo, double input,
                           double stock, const char* id2) {
            l.append_blank();
            put_date(l, date);
            put_key(l, key(name));
            l.replace("smemo", cp(smemo));
            l.replace("input", input);
            l.replace("output", 0.0);
            l.replace("stock", stock);
            l.replace("id2", id2);
        };
        receipt("20030505", "쌀", "이월", 0, 3, "");
        receipt("20030505", "쌀", "SCH0001", 6, 0, "1111 ");
        receipt("20030507", "두부", "SCH0001", 2, 0, "11112");
        receipt("20030507", "두부", "SCH0001", 2, 0, "2111 ");
        l.flush();
        areas().close("pl");
    }
    static Rows parent_orders(const fs::path& folder) {
        auto& o = areas().use(folder, "ctdfood", "pctd", xbase::OpenMode::shared, "ctdfy");
        Rows out;
        for (o.go_top(); !o.eof(); o.skip(1))
            out.push_back(o.str("ym") + " " + o.str("yyyy") + o.str("mm") + o.str("dd") + " " +
                          dayfixture::name_of(o.str("foodstuffs")) + " " +
                          std::string(xbase::trim(o.str("ctcode4"))) + " " +
                          std::string(xbase::trim(o.str("order"))) + " [" + o.str("id2") + "]");
        areas().close("pctd");
        return out;
    }
    static Rows parent_ledger(const fs::path& folder) {
        areas().use(folder, "sfdbf4", "pl", xbase::OpenMode::shared, "sfdbf4");
        Rows out = dump("pl");
        areas().close("pl");
        return out;
    }
};

TEST_F(Closing, PublishesThisPathsOrdersAndReceiptsIntoTheParentFolders) {
    dayfixture::config("p@", "상위경로발주", "up");
    dayfixture::config("p@", "상위경로입출", "up");
    seed_parents();
    seed_orders();
    auto p = week();
    ordering::close_period(p);
    const Rows orders = {
        "200304 20030505 두부  3.000 [1111 ]",  // overwritten: keeps its ym
        "200305 20030505 쌀  1.000 [2111 ]",    // another path's
        "200305 20030505 쌀 SCH0001 10.000 [1111 ]",
        "200305 20030506 쌀 SCH0001 5.000 [1111 ]",
    };
    const Rows ledger = {
        row("20030505 쌀 이월 0.000 0.000 3.000", ""),
        row("20030505 두부 SCH0001 3.000 0.000 0.000", "1111"),
        row("20030507 두부 SCH0001 2.000 0.000 0.000", "2111"),
        row("20030504 쌀 이월 0.000 0.000 3.000", ""),
        // appended: the other figures stay blank
        row("20030505 쌀  10.000  ", "1111"),
        row("20030506 쌀  5.000  ", "1111"),
    };
    EXPECT_EQ(parent_orders(up()), orders);
    EXPECT_EQ(parent_ledger(up()), ledger);
    // The stock folder's own receipts, three bytes of the code, rolled.
    EXPECT_EQ(dump("sfdbf4"), (Rows{row("20030505 두부  3.000 0.000 0.000", "111"),
                                    row("20030505 쌀 SCH0001 10.000 0.000 0.000", "111"),
                                    row("20030506 쌀 SCH0001 5.000 0.000 0.000", "111"),
                                    row("20030506 두부 이월 0.000 0.000 3.000", ""),
                                    row("20030506 쌀 이월 0.000 0.000 10.000", "")}));
    ordering::close_period(p);
    EXPECT_EQ(parent_orders(up()), orders) << "a second closing changes nothing";
    EXPECT_EQ(parent_ledger(up()), ledger);
}

struct SkipCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> records;  // p@ device, folder
};
std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.what; }

class ClosingSkips : public Closing, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(ClosingSkips, PublishesNothing) {
    for (const auto& [device, folder] : GetParam().records)
        dayfixture::config("p@", device, folder);
    for (const char* f : {"comn", "stk"}) order_tables_in(work() / f);
    seed_orders();  // into the work folder's orders: not read with a common order folder
    auto p = week();
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);  // the order folder's own
    ordering::close_period(p);
    for (const char* f : {"comn", "stk"}) {
        for (const auto& r : parent_orders(work() / f))
            EXPECT_EQ(r.find("[1111 ]"), std::string::npos) << f << ": " << r;
        for (const auto& r : parent_ledger(work() / f))
            EXPECT_EQ(r.find("[1111 ]"), std::string::npos) << f << ": " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingSkips,
    ::testing::Values(
        SkipCase{"parents equal to the common order folder",
                 {{"공통경로발주", "comn"}, {"상위경로발주", "comn"}, {"상위경로입출", "comn"}}},
        SkipCase{"parent records with a blank folder",
                 {{"공통경로발주", "comn"}, {"상위경로발주", ""}, {"상위경로입출", ""}}},
        SkipCase{"a parent stock folder that is the path's own stock folder",
                 {{"공통경로발주", "comn"}, {"공통경로입출", "stk"}, {"상위경로입출", "stk"}}}));

TEST_F(Closing, WritesTheSupplierListBackKeepingThePostalCodeOfSuppliersWithOrders) {
    company("SCH0001", "한빛상사");
    company("SCH0002", "다온식품");
    for (auto* c : {"SCH0001", "SCH0002"}) {
        companies().seek(c);
        companies().replace("ctpos", "111-222");
    }
    companies().flush();
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    order("200305", "20030505", key("두부"), "SCH0777", 3, 9000);
    auto p = week();
    ordering::init2(p);
    auto& list = t("huncstmr1");
    list.set_order("ctc4");
    for (auto* c : {"SCH0001", "SCH0002"}) {
        ASSERT_TRUE(list.seek(c));
        list.replace("ctpos", "999-999");
        list.replace("ctname3", cp("김대표"));
    }
    ordering::close_period(p);
    auto& m = companies();
    m.set_order("ctc4");
    auto entry = [&](const char* code) {
        if (!m.seek(code)) return std::string("missing");
        return xbase::from_cp949(xbase::rtrim(m.str("ctname1"))) + "|" +
               xbase::from_cp949(xbase::rtrim(m.str("ctname3"))) + "|" +
               std::string(xbase::rtrim(m.str("ctpos")));
    };
    EXPECT_EQ(entry("SCH0001"), "한빛상사|김대표|111-222");  // shows "발주"
    EXPECT_EQ(entry("SCH0002"), "다온식품|김대표|999-999");
    EXPECT_EQ(entry("SCH0777"), " 미 확인 업체-SCH077||");
}

TEST_F(Closing, TheDirectoryPostsAndPublishesNothing) {
    dayfixture::config("p@", "상위경로발주", "up");
    seed_parents();
    seed_orders();
    ordering::OrderPeriod p = ordering::screen_values({cp("거래처및 인명 찾기"), 0.0});
    p.id2 = dayfixture::path_code;
    ordering::close_period(p);
    EXPECT_EQ(parent_orders(up()).size(), 3u);
    EXPECT_EQ(areas().find("sfdbf4"), nullptr);
}

}  // namespace
