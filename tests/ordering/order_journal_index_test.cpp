// The allocation screen's operations that write several folders, killed
// before each of their file changes: the closing (company master, orders,
// stock ledger and per-item stock, the parent order and stock folders) and
// the period build (orders, order file, stock ledger). The next login
// finishes what the journal holds and says which period it completed;
// afterwards every table of every folder equals an uninterrupted run, or,
// killed before the record, the tables as they were. The first day of the
// week has no ledger row, so each posting gives it several carried rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/journal.h"
#include "ordering/order_fixture.h"
#include "ordering/period.h"
#include "ordering/posting.h"
#include "planning/ledger.h"
#include "support/kill_sweep.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::cp;
using orderfixture::key;

class OrderJournal : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        {
            killsweep::InMemoryTemp in_memory;
            OrderFolder::SetUp();
        }
        dayfixture::config("p@", "상위경로발주", "up");
        dayfixture::config("p@", "상위경로입출", "up");
        seed_parent();
        // The stock folder (the work folder): three items carried on the
        // 6th, another path's receipt on the 7th.
        areas().use(work(), "sfdbf4", "sfdbf4", xbase::OpenMode::shared, "sfdbf4");
        areas().use(work(), "sfdbf41", "sfdbf41", xbase::OpenMode::shared, "sfdbf41");
        ledger_row("20030506", key("쌀"), "이월", 0, 0, 8, "");
        ledger_row("20030506", key("두부"), "이월", 0, 0, 2, "");
        ledger_row("20030506", key("대파"), "이월", 0, 0, 1, "");
        ledger_row("20030507", key("두부"), "SCH0002", 1, 0, 0, "211");
        dayfixture::DayFolder::master_row(key("쌀"), 8, "20030506", "1", "p");
        t("sfdbf4").flush();
        t("sfdbf41").flush();
        company("SCH0001", "한빛상사");
        for (const char* alias : {"sfdbf4", "sfdbf41", "huncstmr"}) areas().close(alias);
        ordering::register_build_rerunner();
        ordering::register_close_rerunner();
    }
    void TearDown() override {
        core::unregister_rerunner(ordering::build_operation);
        core::unregister_rerunner(ordering::close_operation);
        OrderFolder::TearDown();
    }

    // The parent folder "workdata\up\": an older order of this path and
    // another path's, carried rows on the 6th.
    void seed_parent() {
        const fs::path up = work() / "up";
        order_tables_in(up);
        auto& o = areas().use(up, "ctdfood", "pctd", xbase::OpenMode::shared, "ctdfy");
        for (const char* id2 : {"1111 ", "2111 "}) {
            o.append_blank();
            o.replace("ym", "200305");
            put_date(o, "20030505");
            put_key(o, key("쌀"));
            o.replace("order", 1.0);
            o.replace("id2", id2);
        }
        o.flush();
        areas().close("pctd");
        auto& l = areas().use(up, "sfdbf4", "pl", xbase::OpenMode::shared, "sfdbf4");
        for (const char* name : {"쌀", "두부"}) {
            l.append_blank();
            put_date(l, "20030506");
            put_key(l, key(name));
            l.replace("smemo", cp("이월"));
            l.replace("stock", 3.0);
        }
        l.flush();
        areas().close("pl");
    }

    // The login's settings, as the screen finds them.
    void settings() {
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        core::g().clanguage = "local";
    }
};

TEST_F(OrderJournal, AClosingKilledAtEveryWriteIsFinishedAtTheNextLogin) {
    order("200305", "20030505", key("쌀"), "SCH0001", 10, 20000);
    order("200305", "20030505", key("두부"), "", 3, 9000);
    order("200305", "20030506", key("쌀"), "SCH0001", 5, 10000);
    order("200305", "20030506", key("대파"), "SCH0777", 2, 3000);  // a supplier to add
    areas().close("ctdfood");
    killsweep::sweep(
        root(),
        [this](const std::function<void()>& arm) {
            settings();
            ordering::OrderPeriod p = load(1, "5월2주", "20030504", "20030510");
            // The user's edits of the supplier list, a memo of two lines
            // with a tab among them.
            auto& list = t("huncstmr1");
            list.set_order("ctc4");
            if (!list.seek("SCH0001")) throw std::runtime_error("no supplier");
            list.replace("ctname3", cp("김대표"));
            list.replace("ctmemo", cp("오전 배송\n\t문 앞"));
            list.flush();
            arm();
            ordering::close_period(p);
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 발주 마감, 2003.05.04 (1111)");
}

struct BuildCase {
    const char* what;
    int kind;
    const char* label;
    const char* first;
    const char* last;
    bool over_orders;  // a rebuild over the period's orders
    const char* completed;
};
std::ostream& operator<<(std::ostream& os, const BuildCase& c) { return os << c.what; }

class OrderBuildJournal : public OrderJournal, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(OrderBuildJournal, ABuildKilledAtEveryWriteIsBuiltAgainAtTheNextLogin) {
    const BuildCase& c = GetParam();
    cost("20030505", key("쌀"), 10, 2000, 20000, "쌀");
    cost("20030505", key("두부"), 3, 3000, 9000, "두부");
    cost("20030506", key("쌀"), 5, 2000, 10000, "쌀");
    cost("20030506", key("미역"), 1, 500, 500, "미역");  // not in the order file yet
    order_file_row(key("쌀"), "쌀", "SCH0001");
    if (c.over_orders) {
        // Rows the rebuild overwrites and removes, filed under other months.
        order("200304", "20030505", key("두부"), "SCH0001", 9, 1);
        order("200304", "20030506", key("쌀"), "SCH0001", 9, 1);
        order("200304", "20030506", key("대파"), "", 9, 1);
        order("200304", "20030507", key("대파"), "", 9, 1);
    }
    for (const char* alias : {"sfdbf22", "ctdfood", "ctfood"}) areas().close(alias);
    killsweep::sweep(
        root(),
        [this, &c](const std::function<void()>& arm) {
            settings();
            ordering::OrderPeriod p = open_period(c.kind, c.label, c.first, c.last);
            arm();
            if (p.monthly())
                ordering::newm(p);
            else
                ordering::neww(p);
        },
        c.completed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderBuildJournal,
    ::testing::Values(
        BuildCase{"a week without orders", 1, "5월2주", "20030504", "20030510", false,
                  "지난번에 중단된 작업을 마저 끝냈습니다: 발주 작성, 2003.05.04 (1111)"},
        BuildCase{"a month rebuilt over its orders", 2, "200305", "20030504", "20030531", true,
                  "지난번에 중단된 작업을 마저 끝냈습니다: 발주 작성, 2003.05.04 (1111)"}));

}  // namespace
