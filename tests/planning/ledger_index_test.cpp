#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "planning/day_fixture.h"
#include "planning/ledger.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using planning::StockKind;
using Rows = std::vector<std::string>;

Rows sorted(Rows r) {
    std::sort(r.begin(), r.end());
    return r;
}

const char* const blank = "[     ]";
const char* const mine = "[1111 ]";
std::string row(const std::string& text, const char* code) { return text + " " + code; }

class Ledger : public dayfixture::DayFolder, public ::testing::WithParamInterface<StockKind> {
protected:
    planning::StockWindow window(const std::string& date = dayfixture::day) const {
        return {date, dayfixture::path_code,
                GetParam() == StockKind::supplies ? "menu3200" : "menu3100"};
    }
    // Opening a date as the window does: list emptied, carry-forward and
    // summary, adjustments loaded.
    planning::ItemFigures open_date(const planning::StockWindow& w) {
        t(planning::stock_list_table).zap();
        planning::new42(w);
        return planning::init2(w);
    }
    static void set_adjustment(const std::string& k, double input, double output) {
        auto& run = t(planning::running_table);
        ASSERT_TRUE(run.seek(k));
        run.replace("input", input);
        run.replace("output", output);
    }
};

// The window's day: opening between two booked dates, adjusting, rolling,
// and doing it all again without edits.
TEST_P(Ledger, OpenAdjustRollAndRollAgain) {
    seed_ledger(GetParam());
    const std::string rice = key("쌀", "일반미");
    const Rows before = dump(planning::ledger_alias);

    auto first = open_date(window());
    // The 8th's carried rows are copied, with this path's code.
    Rows opened = before;
    opened.push_back(row("20030507 쌀 이월 0.000 0.000 30.000", mine));
    opened.push_back(row("20030507 두부 이월 0.000 0.000 12.000", mine));
    EXPECT_EQ(sorted(dump(planning::ledger_alias)), sorted(opened));
    EXPECT_EQ(stock_list_rows(),
              (Rows{"두부 12.000 0.000 0.000 12.000 5P", "쌀 30.000 0.000 0.000 30.000 1p"}));
    EXPECT_EQ(xbase::from_cp949(first.title), "두부(..kg)");
    EXPECT_EQ(first.carried, 12);
    EXPECT_EQ(first.closing, 12);

    // The second item is shown, then adjusted.
    t(planning::stock_list_table).go_top();
    t(planning::stock_list_table).skip(1);
    planning::new4c(window());
    set_adjustment(rice, 2, 0);
    auto rice_figures = planning::new4c(window());
    EXPECT_EQ(rice_figures.input, 2);
    EXPECT_EQ(rice_figures.carried, 30);
    EXPECT_EQ(rice_figures.closing, 32);
    EXPECT_EQ(t(planning::movements_table).record_count(), 2u);  // 이월 and 조정

    planning::new41(window());
    const Rows rolled = dump(planning::ledger_alias);
    Rows expected = {
        row("20030506 쌀 이월 0.000 0.000 10.000", blank),
        row("20030506 쌀 SCH0001 20.000 0.000 0.000", "[111  ]"),
        row("20030506 두부 SCH0001 12.000 0.000 0.000", "[111  ]"),
        row("20030508 두부 이월 0.000 0.000 12.000", mine),
        row("20030508 쌀 이월 0.000 0.000 32.000", mine),
        row("20030508 쌀 SCH0002 5.000 0.000 0.000", "[111  ]"),
        row("20030507 쌀 이월 0.000 0.000 30.000", mine),
        row("20030507 두부 이월 0.000 0.000 12.000", mine),
        row("20030507 두부 조정 0.000 0.000 0.000", blank),
        row("20030507 쌀 조정 2.000 0.000 0.000", blank),
    };
    if (GetParam() == StockKind::food) {
        // The 8th's carried rows take the balances in item order in stored
        // order; the adjustment of the item shown first comes first.
        EXPECT_EQ(rolled, expected);
    }
    EXPECT_EQ(sorted(rolled), sorted(expected));
    EXPECT_EQ(sorted(dump(planning::master_alias)),
              sorted(Rows{row("20030508 쌀  0.000 0.000 37.000", blank),
                          row("20030508 두부  0.000 0.000 12.000", blank)}));

    // Loading and rolling again changes nothing.
    const Rows master = dump(planning::master_alias);
    open_date(window());
    planning::new41(window());
    EXPECT_EQ(dump(planning::ledger_alias), rolled);
    EXPECT_EQ(dump(planning::master_alias), master);
}

// A balance that reaches 0 loses its carried rows but keeps its master row
// at the end date; a later date with movements and no carried rows gets them.
TEST_P(Ledger, ZeroBalancesAndDatesWithoutCarriedRows) {
    seed_ledger(GetParam());
    ledger_row("20030509", key("쌀", "일반미"), "SCH0003", 3, 0, 0, "111");
    open_date(window());
    set_adjustment(key("두부"), 0, 12);
    planning::new41(window());
    const Rows rows = dump(planning::ledger_alias);
    EXPECT_EQ(
        std::count(rows.begin(), rows.end(), row("20030508 두부 이월 0.000 0.000 12.000", mine)),
        0);
    EXPECT_EQ(
        std::count(rows.begin(), rows.end(), row("20030508 쌀 이월 0.000 0.000 30.000", mine)), 1);
    EXPECT_EQ(
        std::count(rows.begin(), rows.end(), row("20030509 쌀 이월 0.000 0.000 35.000", blank)), 1);
    EXPECT_EQ(sorted(dump(planning::master_alias)),
              sorted(Rows{row("20030509 쌀  0.000 0.000 38.000", blank),
                          row("20030509 두부  0.000 0.000 0.000", blank)}));
}

// A roll walks the later dates one at a time: a date whose carried rows hold
// their balances and code already is left unwritten, and the dates after
// it, and after one it wrote, still roll.
TEST_P(Ledger, SettledDatesAreLeftAndTheDatesAfterThemStillRoll) {
    seed_ledger(GetParam());
    const std::string rice = key("쌀", "일반미");
    const std::string tofu = key("두부");
    ledger_row("20030509", rice, "SCH0003", 1, 0, 0, "111");
    ledger_row("20030510", rice, "이월", 0, 0, 36, "");
    ledger_row("20030510", tofu, "이월", 0, 0, 12, "");
    ledger_row("20030511", tofu, "급식", 0, 2, 0, "1111 ");
    ledger_row("20030512", rice, "이월", 0, 0, 36, "");
    ledger_row("20030512", tofu, "이월", 0, 0, 10, "");
    open_date(window());
    planning::new41(window());
    const std::size_t rows_after_first = dump(planning::ledger_alias).size();

    // A receipt on the 10th: the 11th's and the 12th's rice carry 4 more.
    ledger_row("20030510", rice, "SCH0004", 4, 0, 0, "111");
    open_date(window());
    planning::new41(window());
    const Rows rows = dump(planning::ledger_alias);
    EXPECT_EQ(rows.size(), rows_after_first + 1);
    for (const char* want : {"20030508 쌀 이월 0.000 0.000 30.000", "20030509 쌀 이월 0.000 0.000 35.000",
                             "20030509 두부 이월 0.000 0.000 12.000", "20030510 쌀 이월 0.000 0.000 36.000",
                             "20030511 쌀 이월 0.000 0.000 40.000", "20030511 두부 이월 0.000 0.000 12.000",
                             "20030512 쌀 이월 0.000 0.000 40.000", "20030512 두부 이월 0.000 0.000 10.000"})
        EXPECT_EQ(std::count(rows.begin(), rows.end(), row(want, mine)), 1) << want;
    auto& m = t(planning::master_alias);
    ASSERT_TRUE(m.seek(rice));
    EXPECT_EQ(m.num("stock"), 40);
    EXPECT_EQ(m.str("dd"), "12");
    ASSERT_TRUE(m.seek(tofu));
    EXPECT_EQ(m.num("stock"), 10);
}

// After the last booked date every non-zero master stock is carried, a
// negative one too, with a blank code; new master rows get the mode's class.
TEST_P(Ledger, DateAfterTheLastCarriesTheMaster) {
    open_stock(GetParam());
    ledger_row("20030506", key("쌀", "일반미"), "이월", 0, 0, 1, "");
    master_row(key("쌀", "일반미"), -3, "20030506");
    master_row(key("두부"), 0, "20030506");
    master_row(key("콩"), 5, "20030506");
    open_date(window("20030601"));
    const Rows rows = dump(planning::ledger_alias);
    EXPECT_EQ(Rows(rows.begin() + 1, rows.end()),
              (Rows{row("20030601 쌀 이월 0.000 0.000 -3.000", blank),
                    row("20030601 콩 이월 0.000 0.000 5.000", blank)}));
    // A receipt of an item the master lacks, on a date that already has rows.
    ledger_row("20030601", key("김"), "SCH0001", 4, 0, 0, "111");
    open_date(window("20030601"));
    EXPECT_EQ(dump(planning::ledger_alias).size(), 4u);  // nothing carried again
    auto& m = t(planning::master_alias);
    ASSERT_TRUE(m.seek(key("김")));
    EXPECT_EQ(m.str("ssort") + m.str("psort"), GetParam() == StockKind::supplies ? "7p" : "5p");
}

// Between two booked dates the next one's carried rows are copied, not the
// earlier date's closing stock (here 30 and 12).
TEST_P(Ledger, CarriesTheNextBookedDate) {
    seed_ledger(GetParam());
    auto& l = t(planning::ledger_alias);
    l.go(4);  // the 8th's carried 쌀
    l.replace("stock", 31.0);
    open_date(window());
    EXPECT_EQ(stock_list_rows(),
              (Rows{"두부 12.000 0.000 0.000 12.000 5P", "쌀 31.000 0.000 0.000 31.000 1p"}));
}

// Nothing booked and nothing in the master: no row written, nothing listed,
// and no master row made up for a blank key.
TEST_P(Ledger, EmptyLedgerListsNothingAndAddsNoMasterRow) {
    open_stock(GetParam());
    const auto f = open_date(window());
    EXPECT_TRUE(dump(planning::ledger_alias).empty());
    EXPECT_TRUE(stock_list_rows().empty());
    EXPECT_EQ(f.closing, 0);
    EXPECT_EQ(t(planning::running_table).record_count(), 0u);
    planning::new41(window());
    EXPECT_EQ(t(planning::master_alias).record_count(), 0u);
}

// A day of many items: the work tables take far more rows than one index
// page holds, and every one is still found and listed.
TEST_P(Ledger, ManyItems) {
    open_stock(GetParam());
    const int items = 400;
    auto item = [](int i) { return key("품목" + std::to_string(1000 + i), "규격"); };
    for (int i = 0; i < items; ++i) master_row(item(i), i + 1, "20030506");
    open_date(window());
    EXPECT_EQ(stock_list_rows().size(), static_cast<std::size_t>(items));
    auto& l = t(planning::stock_list_table);
    l.go_top();
    l.skip(items - 1);
    const auto last = planning::new4c(window());
    EXPECT_EQ(last.carried, items);
    set_adjustment(item(items - 1), 1, 0);
    planning::new41(window());
    EXPECT_EQ(t(planning::running_table).record_count(), static_cast<unsigned>(items));
    auto& m = t(planning::master_alias);
    EXPECT_EQ(m.record_count(), static_cast<unsigned>(items));
    ASSERT_TRUE(m.seek(item(items - 1)));
    EXPECT_EQ(m.num("stock"), items + 1);
    EXPECT_EQ(m.str("dd"), "07");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ledger, ::testing::Values(StockKind::food, StockKind::supplies),
                         [](const auto& info) {
                             return info.param == StockKind::food ? "food" : "supplies";
                         });

// ---- The roll-forward's stops, as the cost sheet runs it: the day summary
// as the running table, carried rows keeping their codes.

struct StopCase {
    const char* what;
    planning::RollStop stop;
    Rows eighth;  // carried rows of the 8th, in stored order
    Rows tenth;   // carried rows of the 10th
    Rows master;
};

class RollStops : public dayfixture::DayFolder, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RollStops, StopsWhereAsked) {
    const StopCase& c = GetParam();
    seed_ledger(StockKind::food);
    ledger_row("20030510", key("쌀", "일반미"), "이월", 0, 0, 35, "");
    ledger_row("20030510", key("두부"), "이월", 0, 0, 12, "");
    auto& ledger = t(planning::ledger_alias);
    auto& master = t(planning::master_alias);
    auto& summary = t(planning::summary_table);
    planning::carry_forward(ledger, master, t(planning::staging_table), dayfixture::day,
                            dayfixture::path_code);
    ledger_row(dayfixture::day, key("쌀", "일반미"), "급식", 0, 4, 0, dayfixture::path_code);
    ASSERT_TRUE(planning::sum_day(ledger, summary, dayfixture::day));

    planning::RollOptions o;
    o.running = &summary;
    o.date = dayfixture::day;
    o.stop = c.stop;
    planning::roll_forward(ledger, master, o);

    auto carried_of = [](const std::string& date) {
        Rows out;
        for (const auto& r : dump(planning::ledger_alias))
            if (r.rfind(date, 0) == 0 && r.find(xbase::from_cp949(cp("이월"))) != std::string::npos)
                out.push_back(r);
        return out;
    };
    EXPECT_EQ(carried_of("20030508"), c.eighth);
    EXPECT_EQ(carried_of("20030510"), c.tenth);
    EXPECT_EQ(dump(planning::master_alias), c.master);
}

const Rows untouched_eighth = {row("20030508 쌀 이월 0.000 0.000 30.000", blank),
                               row("20030508 두부 이월 0.000 0.000 12.000", blank)};
const Rows rolled_eighth = {row("20030508 두부 이월 0.000 0.000 12.000", blank),
                            row("20030508 쌀 이월 0.000 0.000 26.000", blank)};
const Rows untouched_tenth = {row("20030510 쌀 이월 0.000 0.000 35.000", blank),
                              row("20030510 두부 이월 0.000 0.000 12.000", blank)};
const Rows untouched_master = {row("20030508 쌀  0.000 0.000 35.000", blank),
                               row("20030508 두부  0.000 0.000 12.000", blank)};

INSTANTIATE_TEST_SUITE_P(Cases, RollStops,
                         ::testing::Values(
                             // the previous-day move and the posting before the stock window
                             StopCase{"before_later", planning::RollStop::before_later,
                                      untouched_eighth, untouched_tenth, untouched_master},
                             // the next-day move: one date rolled, the master left
                             StopCase{"after_first_later", planning::RollStop::after_first_later,
                                      rolled_eighth, untouched_tenth, untouched_master},
                             StopCase{"through_end",
                                      planning::RollStop::through_end,
                                      rolled_eighth,
                                      {row("20030510 두부 이월 0.000 0.000 12.000", blank),
                                       row("20030510 쌀 이월 0.000 0.000 31.000", blank)},
                                      {row("20030510 쌀  0.000 0.000 31.000", blank),
                                       row("20030510 두부  0.000 0.000 12.000", blank)}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
