#include <gtest/gtest.h>

#include <QColor>
#include <string>
#include <vector>

#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "planning/costlist.h"
#include "planning/day_fixture.h"
#include "planning/worklist.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using Rows = std::vector<std::string>;

std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }
std::string utf8(const std::string& s) { return xbase::from_cp949(xbase::rtrim(s)); }

class WorkList : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        datastore::make_catalogue_template(tempx(), "sfdbf25");
        make(base(), "sfdbf5s", datastore::table_def(datastore::Folder::base, "sfdbf5s"));
    }
    // The cost tables and the list tables, all empty.
    void open_lists() {
        open_cost_tables();
        planning::open_worklist_tables(tempx(), base());
    }
    static planning::CostSheet sheet(int order, const std::string& code = dayfixture::path_code) {
        planning::CostSheet s;
        s.ymd1 = dayfixture::day;
        s.id2 = code;
        s.list_order = order;
        return s;
    }
    // The day of the fixture with its lines and cost rows built.
    void seed_day() {
        seed_cost_day();
        planning::open_worklist_tables(tempx(), base());
        planning::new2(sheet(4));
        planning::new22(sheet(1), dayfixture::day);
    }
    static void cost_row(const std::string& k, const std::string& fss, double mass, double uprice,
                         const std::string& ssort, const std::string& id2 = dayfixture::path_code) {
        auto& c = t("sfdbf22");
        c.append_blank();
        put_date(c, dayfixture::day);
        put_key(c, k);
        c.replace("fss", cp(fss));
        c.replace("mass", mass);
        c.replace("uprice", uprice);
        c.replace("price", mass * uprice);
        c.replace("ssort", ssort);
        c.replace("id2", id2);
    }
    // The working list in position order: "no fss mass uprice price class",
    // or "no (blank)" for a row without a foodstuff.
    static Rows worklist() {
        Rows out;
        auto& w = t("sfdbf24");
        w.set_order("sfdbf24");
        for (w.go_top(); !w.eof(); w.skip(1))
            out.push_back(trimmed(w.str("foodstuffs")).empty()
                              ? trimmed(w.str("no")) + " (blank)"
                              : trimmed(w.str("no")) + " " + utf8(w.str("fss")) + " " +
                                    trimmed(w.str("mass")) + " " + trimmed(w.str("uprice")) + " " +
                                    trimmed(w.str("price")) + " " + w.str("ssort"));
        return out;
    }
    // The sheet's rows as "no1/no2".
    static Rows sheet_positions() {
        Rows out;
        auto& s = t("sfdbf25");
        for (std::uint32_t rec = 1; rec <= s.record_count(); ++rec) {
            s.go(rec);
            out.push_back(trimmed(s.str("no1")) + "/" + trimmed(s.str("no2")));
        }
        return out;
    }
    // The display order: key name -> number.
    static std::string display_order() {
        std::string out;
        auto& s = t("sfdbf5s");
        for (std::uint32_t rec = 1; rec <= s.record_count(); ++rec) {
            s.go(rec);
            out += name_of(s.str("foodstuffs")) + "=" + trimmed(s.str("id2")) + " ";
        }
        return out;
    }
};

// ---- Layout

// Items named so that the key order is their number order.
std::string item_name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", i);
    return std::string("품목") + buf;
}

struct LayoutCase {
    int items;
    int left, right;    // halves filled
    const char* entry;  // where the entry row stands: "L<row>" or "R<row>"
};
class Layout : public WorkList, public ::testing::WithParamInterface<LayoutCase> {};

// Order 1 over n cost rows of amount 1 each: r rows on the left (16 up to
// 31 list rows), the entry row after the last item, the total n.
TEST_P(Layout, TwoColumnsWithTheEntryRow) {
    const LayoutCase& c = GetParam();
    open_lists();
    for (int i = 1; i <= c.items; ++i) cost_row(key(item_name(i)), item_name(i), 1, 1, "5");
    auto s = sheet(1);
    planning::new23(s);
    planning::new24(s);

    const Rows rows = sheet_positions();
    int left = 0, right = 0;
    std::string entry;
    const int last = c.items + 1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string l = rows[r].substr(0, rows[r].find('/'));
        const std::string rt = rows[r].substr(rows[r].find('/') + 1);
        if (l != "0") {
            ++left;
            EXPECT_EQ(std::stoi(l), static_cast<int>(r) + 1);
        }
        if (rt != "0") {
            ++right;
            EXPECT_EQ(std::stoi(rt), c.left + static_cast<int>(r) + 1);
        }
        if (l == std::to_string(last)) entry = "L" + std::to_string(r + 1);
        if (rt == std::to_string(last)) entry = "R" + std::to_string(r + 1);
    }
    EXPECT_EQ(static_cast<int>(rows.size()), std::max(16, c.left));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(s.text3, planning::total_text(c.items));
    EXPECT_EQ(s.text3.size(), 11u);
    EXPECT_EQ(worklist().back(), std::to_string(last) + " (blank)");
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(LayoutCase{0, 1, 0, "L1"},        // empty day: the blank row is the entry row
                      LayoutCase{15, 16, 0, "L16"},     // entry row last on the left
                      LayoutCase{16, 16, 1, "R1"},      // entry row at the top on the right
                      LayoutCase{30, 16, 15, "R15"},    // 31 rows
                      LayoutCase{31, 17, 15, "R15"},    // 32 rows
                      LayoutCase{32, 17, 16, "R16"}));  // 33 rows

// The fixture's day in order 1: class "1" first by key, the entry row after
// the items, the total of the amounts; the model shows the halves white.
TEST_F(WorkList, OrderOneOfTheDay) {
    seed_day();
    auto s = sheet(1);
    planning::new23(s);
    planning::new24(s);
    EXPECT_EQ(worklist(),
              (Rows{"1 대파 3.750 1500.00 5625.00 1", "2 쌀(일반미) 25.000 2000.00 50000.00 1",
                    "3 두부 10.000 3000.00 30000.00 5", "4 (blank)"}));
    EXPECT_EQ(s.text3, "      85625");

    planning::WorklistModel model;
    planning::new25(model);
    ASSERT_EQ(model.rowCount(), 16);
    ASSERT_EQ(model.columnCount(), 13);
    auto cell = [&](int row, int col) {
        return model.data(model.index(row, col), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(0, 0), "+");
    EXPECT_EQ(cell(0, 1), QString::fromUtf8("대파"));
    EXPECT_EQ(cell(0, 2), "3.750");
    EXPECT_EQ(cell(0, 3), "kg");
    EXPECT_EQ(cell(0, 4), "1500.00");
    EXPECT_EQ(cell(0, 5), "5625.00");
    EXPECT_EQ(cell(2, 0), "-");
    EXPECT_EQ(cell(0, 7), "");  // empty right half
    EXPECT_EQ(model.position_at(model.index(3, 1)), 4);
    EXPECT_EQ(model.position_at(model.index(3, 8)), 0);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 255));
    EXPECT_EQ(model.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("       식품 재료명"));
    ASSERT_TRUE(planning::seek_position(t("sfdbf24"), 2));
    EXPECT_EQ(name_of(t("sfdbf24").str("foodstuffs")), "쌀");
}

// A grid row maps to the sheet record the model took for it: a deleted
// record is passed over while deleted rows are hidden and counted while
// they are shown; past the last row, or before the first, there is none.
TEST_F(WorkList, GridRowToSheetRecord) {
    open_lists();
    auto s = sheet(1);
    planning::new23(s);
    planning::new24(s);
    auto& t25 = t("sfdbf25");
    ASSERT_EQ(t25.record_count(), 16u);
    t25.go(2);
    t25.remove();

    const bool was_hidden = xbase::deleted_hidden();
    xbase::set_deleted_hidden(true);
    planning::WorklistModel model;
    planning::new25(model);
    EXPECT_EQ(model.rowCount(), 15);
    EXPECT_EQ(planning::sheet_record_at(0), 1u);
    EXPECT_EQ(planning::sheet_record_at(1), 3u);
    EXPECT_EQ(planning::sheet_record_at(14), 16u);
    EXPECT_EQ(planning::sheet_record_at(15), 0u);
    EXPECT_EQ(planning::sheet_record_at(-1), 0u);

    xbase::set_deleted_hidden(false);
    EXPECT_EQ(planning::sheet_record_at(1), 2u);
    EXPECT_EQ(planning::sheet_record_at(15), 16u);
    xbase::set_deleted_hidden(was_hidden);
}

// Order 4: each dish header (servings, "인분", grey, amount 0) before its
// lines; no entry row.
TEST_F(WorkList, OrderFourOfTheDay) {
    seed_day();
    auto s = sheet(4);
    planning::new23(s);
    planning::new24(s);
    EXPECT_EQ(worklist(),
              (Rows{"1 볶음밥 250.000 0.00 0.00 m", "2 쌀(일반미) 25.000 2000.00 50000.00 1",
                    "3 대파 2.500 1500.00 3750.00 1", "4 두부국 250.000 0.00 0.00 m",
                    "5 두부 10.000 3000.00 30000.00 5", "6 대파 1.250 1500.00 1875.00 5"}));
    EXPECT_EQ(s.text3, "      85625");
    EXPECT_EQ(t("sfdbf23").record_count(), 0u);
    auto& w = t("sfdbf24");
    ASSERT_TRUE(planning::seek_position(w, 1));
    EXPECT_EQ(utf8(w.str("unit")), "인분");
    EXPECT_EQ(trimmed(w.str("std1") + w.str("std2")), "");

    planning::WorklistModel model;
    planning::new25(model);
    const QColor grey(192, 192, 192), white(255, 255, 255);
    auto background = [&](int row, int col) {
        return model.data(model.index(row, col), Qt::BackgroundRole).value<QColor>();
    };
    for (int col = 0; col < 6; ++col) {
        EXPECT_EQ(background(0, col), grey);
        EXPECT_EQ(background(3, col), grey);
        EXPECT_EQ(background(1, col), white);
    }
    EXPECT_EQ(background(6, 2), white);  // an empty row
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "m");
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QString::fromUtf8("인분"));
}

// A planned dish without lines shows its header alone; its lines are built
// then and listed from the next rebuild on. No plan gives one blank row.
TEST_F(WorkList, OrderFourBuildsMissingLinesForTheNextRebuild) {
    seed_day();
    dish("콩밥");
    recipe_line("콩밥", key("쌀", "일반미"), 50, "1");
    plan(dayfixture::day, " 3", "콩밥", 100);
    auto s = sheet(4);
    planning::new23(s);
    EXPECT_EQ(worklist().back(), "7 콩밥 100.000 0.00 0.00 m");
    planning::new23(s);
    EXPECT_EQ(worklist().back(), "8 쌀(일반미) 5.000 2000.00 10000.00 1");

    auto& p = t("sfdbf1");
    for (p.go_top(); !p.eof(); p.skip(1)) p.remove();
    planning::new23(s);
    planning::new24(s);
    EXPECT_EQ(worklist(), Rows{"1 (blank)"});
    EXPECT_EQ(s.text3, "          0");
    EXPECT_EQ(sheet_positions().size(), 16u);
}

// In orders 1 to 3 class "1" comes first even when its names sort later;
// order 2 follows the display order, where a new key goes to the end;
// order 3 keeps the day cost list's stored order.
TEST_F(WorkList, ClassOneFirstInEachOrder) {
    open_lists();
    // Display order seeded: 나 before 가.
    auto& d = t("sfdbf5s");
    for (const char* name : {"나", "가"}) {
        d.append_blank();
        put_key(d, key(name));
        d.replace("id2", "    " + std::to_string(d.recno()));
    }
    cost_row(key("가"), "가", 1, 10, "5");
    cost_row(key("하"), "하", 1, 20, "1");
    cost_row(key("나"), "나", 1, 30, "5");
    cost_row(key("다"), "다", 1, 40, "1");
    struct Case {
        int order;
        Rows names;
    } cases[] = {{1, {"다", "하", "가", "나"}},
                 {2, {"하", "다", "나", "가"}},
                 {3, {"하", "다", "가", "나"}}};
    for (const Case& c : cases) {
        auto s = sheet(c.order);
        planning::new23(s);
        Rows names;
        for (const std::string& row : worklist())
            names.push_back(row.substr(2, row.find(' ', 2) - 2));
        EXPECT_EQ(names, c.names) << "order " << c.order;
    }
    EXPECT_EQ(display_order(), "나=1 가=2 하=3 다=4 ");
}

// ---- Display order and the combined path

// Restoring b before a renumbers the entries between, in both directions.
struct MoveCase {
    int a, b;
    const char* after;
};
class DisplayMove : public WorkList, public ::testing::WithParamInterface<MoveCase> {};
TEST_P(DisplayMove, RestoredItemLandsJustBeforeTheCurrentOne) {
    open_lists();
    for (const char* name : {"일", "이", "삼", "사", "오"}) planning::display_number(key(name));
    const Rows names = {"일", "이", "삼", "사", "오"};
    planning::new51(key(names[GetParam().a - 1]), key(names[GetParam().b - 1]));
    EXPECT_EQ(display_order(), GetParam().after);
}
INSTANTIATE_TEST_SUITE_P(Cases, DisplayMove,
                         ::testing::Values(MoveCase{2, 5, "일=1 이=3 삼=4 사=5 오=2 "},
                                           MoveCase{5, 2, "일=1 이=4 삼=2 사=3 오=5 "},
                                           MoveCase{3, 3, "일=1 이=2 삼=3 사=4 오=5 "}));

// A key the display order has never met gets the next number before it moves.
TEST_F(WorkList, MoveBeforeAKeyMetForTheFirstTime) {
    open_lists();
    for (const char* name : {"일", "이"}) planning::display_number(key(name));
    planning::new51(key("삼"), key("일"));
    EXPECT_EQ(display_order(), "일=2 이=1 삼=3 ");
}

// A combined path merges the members' rows of a key: masses and amounts
// add, the unit price is amount / mass, the first row's name stays.
TEST_F(WorkList, CombinedPathMergesOneKey) {
    open_lists();
    cost_row(key("두부"), "두부", 2, 2000, "5", "1111 ");
    cost_row(key("대파"), "대파", 1, 1500, "1", "1111 ");
    cost_row(key("두부"), "두부x", 3, 3000, "1", "1112 ");
    auto s = sheet(1, "1111@");
    planning::new23(s);
    planning::new24(s);
    EXPECT_EQ(worklist(), (Rows{"1 대파 1.000 1500.00 1500.00 1", "2 두부 5.000 2600.00 13000.00 5",
                                "3 (blank)"}));
    EXPECT_EQ(s.text3, "      14500");
}

}  // namespace
