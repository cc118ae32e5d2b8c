// The allocation commands on an open period: ">>", "<<" and "삭제" with
// every table they write, "추가" with its question, and the moves of the
// period: week and month, the days of a month, the range chooser's answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "ordering/allocation.h"
#include "ordering/order_fixture.h"
#include "ordering/period.h"
#include "support/scripted_dialogs.h"

namespace {

using orderfixture::cp;
using orderfixture::key;
using Rows = std::vector<std::string>;

// The fixture drives the allocation commands against real tables and reads the results back as
// short texts. The helpers share state through core::g() and the tables behind t(): select()
// decides which supplier a command works for, on() decides which row it works on, and the readers
// below turn the tables into lines that compare easily.
class Allocation : public orderfixture::OrderFolder {
protected:
    // The week 20030504..10: 쌀 without supplier on the 5th and 6th and
    // with SCH0002 on the 5th, 두부 without supplier; the receipts posted
    // for them, and one of 쌀 after the week.
    ordering::OrderPeriod seed() {
        // The 쌀 order rows carry quantities 10, 5 and 2, and the receipts repeat them, so a moved
        // row can be recognised by its quantity alone. The receipt of the 12th lies outside
        // 20030504..10 and shows whether a command respects the last day of the period.
        company("SCH0001", "한빛상사");
        company("SCH0002", "다온식품");
        order_file_row(key("쌀"), "쌀", "");
        order("200305", "20030505", key("쌀"), "", 10, 20000);
        order("200305", "20030506", key("쌀"), "", 5, 10000);
        order("200305", "20030505", key("쌀"), "SCH0002", 2, 4000);
        order("200305", "20030505", key("두부"), "", 3, 9000);
        auto p = open_period(1, "5월2주", "20030504", "20030510");
        ledger_row("20030505", key("쌀"), "", 10, 0, 0, "111");
        ledger_row("20030506", key("쌀"), "", 5, 0, 0, "111");
        ledger_row("20030505", key("쌀"), "SCH0002", 2, 0, 0, "111");
        ledger_row("20030512", key("쌀"), "", 1, 0, 0, "111");
        t("sfdbf4").flush();
        // init2 comes after the orders and receipts are in place, so the lists the commands work
        // on start from the seeded rows.
        ordering::init2(p);
        return p;
    }
    static void select(const char* code) {
        // The code has to be in the global before refresh_selected(), which takes no argument and
        // fills ctym2 for whichever supplier is set there.
        core::g().dctcode4 = code;
        ordering::refresh_selected();
    }
    // Puts a list on the row of a foodstuff; false when it has none.
    static bool on(const char* alias, const char* name) {
        // The list is left standing on the first row that matches, which is what the commands then
        // act on. Without a match it ends at eof.
        auto& l = t(alias);
        for (l.go_top(); !l.eof(); l.skip(1))
            if (dayfixture::name_of(l.str("foodstuffs")) == name) return true;
        return false;
    }
    static Rows names(const char* alias) {
        Rows out;
        auto& l = t(alias);
        // Each line is the name, a space and the trimmed supplier code. A row without supplier
        // therefore keeps a trailing space, as in "두부 ".
        for (l.go_top(); !l.eof(); l.skip(1))
            out.push_back(dayfixture::name_of(l.str("foodstuffs")) + " " +
                          std::string(xbase::trim(l.str("ctcode4"))));
        return out;
    }
    // The ledger's 쌀 rows: "date smemo".
    static Rows rice_receipts() {
        Rows out;
        // The cut falls at the first zero quantity and drops the columns from there on. The
        // leading space in " 0.000" matters: "10.000" also ends in 0.000, but a digit stands
        // before it, so "20030505 쌀  10.000" survives whole.
        for (const auto& r : dump("sfdbf4"))
            if (r.find(" 쌀 ") != std::string::npos) out.push_back(r.substr(0, r.find(" 0.000")));
        return out;
    }
    static std::string default_supplier() {
        auto& f = t("ctfood");
        f.set_order("ctf");
        // "missing" keeps a foodstuff without any row in the order file apart from one whose
        // supplier is blank, which gives "".
        return f.seek(key("쌀")) ? std::string(xbase::trim(f.str("ctcode4"))) : "missing";
    }
};

// One command as the user would give it: the supplier selected at that moment and the foodstuff
// whose row is current.
struct Step {
    const char* command;  // ">>", "<<" or "삭제"
    const char* supplier;
    const char* food;
};

// A sequence of steps and the state of every table after the last one. The steps of a case run on
// one seeded period, so later steps see what earlier ones wrote.
struct AllocationCase {
    const char* what;
    std::vector<Step> steps;
    Rows orders;       // order_rows() afterwards
    Rows receipts;     // rice_receipts() afterwards
    std::string file;  // the order file's supplier of 쌀
    Rows all, open;    // ctym3 and ctym1
    Rows chosen;       // ctym2 after the last step
};
// Lets gtest name a failing case by its description instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const AllocationCase& c) { return os << c.what; }

class AllocationCases : public Allocation, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(AllocationCases, WritesEveryTable) {
    const AllocationCase& c = GetParam();
    testsupport::DialogScript script;  // asks nothing
    auto p = seed();
    for (const Step& s : c.steps) {
        // Selecting comes first in every step because it rebuilds ctym2, and "<<" needs its row
        // there. After the last step ctym2 thus belongs to the last supplier selected.
        select(s.supplier);
        const std::string cmd = s.command;
        if (cmd == ">>") {
            on("ctym1", s.food);
            ordering::sforder32w(p);
        } else if (cmd == "<<") {
            // "<<" takes its row from the selected supplier's list, while the other two commands
            // start from the rows without supplier in ctym1. The result of on() is ignored, since
            // the case on \" 비 할당\" runs \"<<\" with an empty ctym2.
            on("ctym2", s.food);
            ordering::sforder33w(p);
        } else {
            on("ctym1", s.food);
            ordering::sforder34w(p);
        }
    }
    EXPECT_EQ(order_rows(), c.orders);
    EXPECT_EQ(rice_receipts(), c.receipts);
    EXPECT_EQ(default_supplier(), c.file);
    EXPECT_EQ(names("ctym3"), c.all);
    EXPECT_EQ(names("ctym1"), c.open);
    EXPECT_EQ(names("ctym2"), c.chosen);
}

// An empty supplier leaves two spaces between name and quantity. Rows come by date and foodstuff,
// so 두부 stands first although seed() enters it last.
const Rows kUntouchedOrders = {
    "200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀  10.000 20000.00 []",
    "200305 20030505 쌀 SCH0002 2.000 4000.00 []", "200305 20030506 쌀  5.000 10000.00 []"};
// Receipts stay in the order seed() posted them, which is why the 6th comes before the second row
// of the 5th.
const Rows kUntouchedReceipts = {"20030505 쌀  10.000", "20030506 쌀  5.000",
                                 "20030505 쌀 SCH0002 2.000", "20030512 쌀  1.000"};

// In the first three cases the quantities 10 and 5 change supplier, while the 2 of SCH0002 and the
// receipt of the 12th stay as they are. Giving 쌀 to SCH0002 does not merge order rows: 10 and 2
// remain two rows on the 5th, and only the list ctym3 shows the pair once. "삭제" takes the order
// rows 10 and 5 away but leaves the receipts, so the ledger still holds what was posted.
const AllocationCase kAllocationCases[] = {
    {"\">>\" gives the period's rows without supplier, the receipts and the default",
     {{">>", "SCH0001", "쌀"}},
     {"200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀 SCH0001 10.000 20000.00 []",
      "200305 20030505 쌀 SCH0002 2.000 4000.00 []",
      "200305 20030506 쌀 SCH0001 5.000 10000.00 []"},
     {"20030505 쌀 SCH0001 10.000", "20030506 쌀 SCH0001 5.000", "20030505 쌀 SCH0002 2.000",
      "20030512 쌀  1.000"},
     "SCH0001",
     {"두부 ", "쌀 SCH0001", "쌀 SCH0002"},
     {"두부 "},
     {"쌀 SCH0001"}},
    {"\">>\" to a supplier that holds the foodstuff adds no second allocated row",
     {{">>", "SCH0002", "쌀"}},
     {"200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀 SCH0002 10.000 20000.00 []",
      "200305 20030505 쌀 SCH0002 2.000 4000.00 []",
      "200305 20030506 쌀 SCH0002 5.000 10000.00 []"},
     {"20030505 쌀 SCH0002 10.000", "20030506 쌀 SCH0002 5.000", "20030505 쌀 SCH0002 2.000",
      "20030512 쌀  1.000"},
     "SCH0002",
     {"두부 ", "쌀 SCH0002"},
     {"두부 "},
     {"쌀 SCH0002"}},
    {"\"<<\" then \">>\" to another supplier moves what the first held and makes it the default",
     {{">>", "SCH0001", "쌀"}, {"<<", "SCH0001", "쌀"}, {">>", "SCH0003", "쌀"}},
     {"200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀 SCH0003 10.000 20000.00 []",
      "200305 20030505 쌀 SCH0002 2.000 4000.00 []",
      "200305 20030506 쌀 SCH0003 5.000 10000.00 []"},
     {"20030505 쌀 SCH0003 10.000", "20030506 쌀 SCH0003 5.000", "20030505 쌀 SCH0002 2.000",
      "20030512 쌀  1.000"},
     "SCH0003",
     {"두부 ", "쌀 SCH0002", "쌀 SCH0003"},
     {"두부 "},
     {"쌀 SCH0003"}},
    {"\"삭제\" removes only the rows without supplier",
     {{"삭제", "", "쌀"}},
     {"200305 20030505 두부  3.000 9000.00 []", "200305 20030505 쌀 SCH0002 2.000 4000.00 []"},
     kUntouchedReceipts,
     "",
     {"두부 ", "쌀 SCH0002"},
     {"두부 "},
     {}},
    {"on \" 비 할당\" \">>\" and \"<<\" do nothing",
     {{">>", "", "쌀"}, {"<<", "", "쌀"}},
     kUntouchedOrders,
     kUntouchedReceipts,
     "",
     {"두부 ", "쌀 ", "쌀 SCH0002"},
     {"두부 ", "쌀 "},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AllocationCases, ::testing::ValuesIn(kAllocationCases));

TEST_F(Allocation, AddingAFoodstuffThePeriodHoldsAsksFirst) {
    testsupport::DialogScript script;
    auto p = seed();
    select("SCH0001");
    on("ctym1", "쌀");
    // 쌀 has to be allocated first: the question names the holder, and here that must be SCH0001,
    // whose name is 한빛상사.
    ordering::sforder32w(p);
    // The picker hands over one string, the foodstuff's key followed directly by its name in
    // CP949.
    const std::string rice = key("쌀") + cp("쌀밥");
    const std::string question = cp("이미 자료가 있습니다.") + "\n-" + cp("한빛상사") + "-";
    script->answer(question, platform::Answer::cancel);
    EXPECT_FALSE(ordering::add_picked(p, rice));
    // 두부 is held without supplier, so the question is the first line alone, with no name between
    // dashes.
    script->answer(cp("이미 자료가 있습니다."), platform::Answer::cancel);
    EXPECT_FALSE(ordering::add_picked(p, key("두부") + cp("두부")));
    EXPECT_FALSE(ordering::add_picked(p, ""));  // the picker's Cancel
    EXPECT_EQ(names("ctym3"), (Rows{"두부 ", "쌀 SCH0001", "쌀 SCH0002"}));
    // Three picks but two questions: the empty pick returns false before anything is asked. The
    // assertion stops the test here because the next lines index into the list.
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].title, "morva95");
    EXPECT_EQ(script->asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(script->asked()[0].icon, platform::Icon::question);
    EXPECT_EQ(script->asked()[0].default_answer, platform::Answer::cancel);

    script->answer(question, platform::Answer::ok);
    EXPECT_TRUE(ordering::add_picked(p, rice));
    EXPECT_TRUE(ordering::add_picked(p, key("대파") + cp("대파(국산)긴이름")));  // asks nothing
    // After OK, 쌀 gets a new row without supplier next to the one SCH0001 holds, and 대파 appears as
    // a new foodstuff.
    EXPECT_EQ(names("ctym1"), (Rows{"대파 ", "두부 ", "쌀 "}));
    auto& f = t("ctfood");
    f.set_order("ctf");
    ASSERT_TRUE(f.seek(key("대파")));
    // In CP949 a Hangul syllable takes two bytes: 대파 4, the bracketed 국산 6 and 긴 2 make 12, so 이름
    // is cut off.
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(f.str("namen"))), "대파(국산)긴");  // 12 bytes
    // The four rows are those of seed(); picking a foodstuff fills the lists and the order file
    // but orders nothing.
    EXPECT_EQ(order_rows().size(), 4u);  // no order rows yet
}

TEST_F(Allocation, TheWeekAndMonthSwapThroughTheAlternativePeriod) {
    // The last argument is the alternative period packed into one string: eight characters of
    // first day, eight of last day, then the name. Here the year of the first day is blank, so the
    // swap to the month is refused.
    auto p = open_period(1, "W2", "20030504", "20030510", "    053120030531200305");
    ordering::init2(p);
    EXPECT_FALSE(ordering::swap_period(p, 2)) << "no year in the first day";
    p.pr6 = "2003050120030531200305";
    EXPECT_FALSE(ordering::swap_period(p, 1)) << "the kind shown";
    ASSERT_TRUE(ordering::swap_period(p, 2));
    EXPECT_EQ(p.pr2, 2);
    // Joining the three fields gives the same layout as pr6, so one comparison covers first day,
    // last day and name.
    EXPECT_EQ(p.ymd1 + p.ymd7 + p.pr3, "2003050120030531200305");
    EXPECT_EQ(p.term, "200305");
    // The period that was shown has taken the alternative's place, which is what makes the second
    // swap bring the week back unchanged.
    EXPECT_EQ(p.pr6, "2003050420030510W2");
    ASSERT_TRUE(ordering::swap_period(p, 1));
    EXPECT_EQ(p.ymd1 + p.ymd7 + p.pr3, "2003050420030510W2");
}

TEST_F(Allocation, MovingTheDaysOfAMonthRefilesAtOnce) {
    order("200305", "20030501", key("쌀"), "", 1, 100);
    order("200304", "20030430", key("두부"), "", 1, 100);
    order("200305", "20030502", key("대파"), "", 1, 100);
    auto p = open_period(2, "200305", "20030501", "20030531");
    ordering::init2(p);
    // With the first day moved to the 2nd, the row of the 1st falls before the month and is
    // refiled from 200305 to 200304. The order rows are read straight afterwards, without any
    // further call.
    ASSERT_TRUE(ordering::move_day(p, true, 1));
    EXPECT_EQ(p.ymd1, "20030502");
    EXPECT_EQ(order_rows(),
              (Rows{"200304 20030430 두부  1.000 100.00 []", "200304 20030501 쌀  1.000 100.00 []",
                    "200305 20030502 대파  1.000 100.00 []"}));
    // Two days back from 20030502 crosses the month's end to 20030430. The row of the 1st returns
    // to 200305 and that of April 30th joins it, so refiling works in both directions.
    ASSERT_TRUE(ordering::move_day(p, true, -2));
    EXPECT_EQ(p.ymd1, "20030430");
    EXPECT_EQ(order_rows(),
              (Rows{"200305 20030430 두부  1.000 100.00 []", "200305 20030501 쌀  1.000 100.00 []",
                    "200305 20030502 대파  1.000 100.00 []"}));
    // The chooser's Cancel changes nothing; its answer loads the range.
    core::g().ymda.clear();
    // An empty ymda alone means Cancel; the filled ymdb must not be taken as half an answer.
    core::g().ymdb = "20030520";
    EXPECT_FALSE(ordering::apply_range(p));
    EXPECT_EQ(p.ymd1 + p.ymd7, "2003043020030531");
    core::g().ymda = "20030502";
    core::g().ymdb = "20030530";
    ASSERT_TRUE(ordering::apply_range(p));
    // The range now starts on the 2nd again, so the row of April 30th goes back to 200304.
    EXPECT_EQ(order_rows().front(), "200304 20030430 두부  1.000 100.00 []");
}

TEST_F(Allocation, AWeekHasNoDayMovesNorRange) {
    auto p = open_period(1, "5월2주", "20030504", "20030510");
    ordering::init2(p);
    // Kind 1 is a week. Each call must report false, and the days must be the same after all
    // three.
    EXPECT_FALSE(ordering::move_day(p, true, 1));
    EXPECT_FALSE(ordering::move_day(p, false, -1));
    EXPECT_FALSE(ordering::open_range_chooser(p));
    EXPECT_EQ(p.ymd1 + p.ymd7, "2003050420030510");
}

}  // namespace
