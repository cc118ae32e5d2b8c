// The closings that write several folders, killed before each of their file
// changes: the cost sheet's closing (work folder, stock ledger, day-report
// and order folders, upper ledger) and the plan maker's save (work folder,
// two common folders). The next login finishes what the journal holds and
// says which day it completed; afterwards every table of every folder
// equals an uninterrupted closing, or, when the kill came before the
// journal record, the tables as they were.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/journal.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/defaults.h"
#include "planning/costsheet.h"
#include "planning/costsheet_closing.h"
#include "planning/costsheet_fixture.h"
#include "planning/day_fixture.h"
#include "planning/dayplan.h"
#include "planning/stock_window.h"
#include "support/kill_sweep.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using dayfixture::cp;
using dayfixture::key;
using killsweep::differences;
using killsweep::Snapshot;
using xbase::K;
using xbase::Table;

using killsweep::InMemoryTemp;
using killsweep::sweep;

// ---- The cost sheet

class CostSheetClosing : public costsheetfixture::CostSheetDay {
protected:
    void SetUp() override {
        {
            InMemoryTemp in_memory;
            CostSheetDay::SetUp();
        }
        dayfixture::config("p@", "공통경로일지", "common1");
        dayfixture::config("p@", "공통경로발주", "order1");
        dayfixture::config("p@", "상위경로입출", "upper1");
        dayfixture::config("o ", "사전발주일자", "2", dayfixture::path_code);
        planning::store_list_order(1);
        const fs::path common1 = common_folder("common1", {"sfdbf22", "sfdbf4a"});
        common_folder("order1", {"sfdbf22", "sfdbf4a"});
        common_folder("upper1", {"sfdbf4", "sfdbf41"});
        // The day-report folder holds an older closing of the day by this
        // path and another path's day: the closing replaces the first and
        // keeps the second.
        auto costs = Table::open(common1 / "sfdbf22.dbf");
        auto row = [&](const char* name, double mass, const char* id2) {
            costs->append_blank();
            put_date(*costs, dayfixture::day);
            put_key(*costs, key(name));
            costs->replace("fss", cp(name));
            costs->replace("mass", mass);
            costs->replace("id2", id2);
        };
        row("쌀", 1.0, "1111 ");
        row("두부", 2.0, "1112 ");
        costs.reset();
        planning::register_closing_rerunner();
    }
    void TearDown() override {
        core::unregister_rerunner(planning::closing_operation);
        CostSheetDay::TearDown();
    }
    fs::path common_folder(const std::string& name, std::vector<const char*> tables) {
        const fs::path p = work() / name / "2003";
        fs::create_directories(p);
        for (const char* tb : tables)
            make(p, tb, datastore::table_def(datastore::Folder::work, tb));
        return p;
    }
    // What the fixture's SetUp left open, opened again in the child.
    void reopen_day() {
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        core::g().clanguage = "local";
        open_cost_tables();
        open_stock(planning::StockKind::food);
        open_counts();
    }
};

TEST_F(CostSheetClosing, AKillAtEveryWriteIsFinishedAtTheNextLogin) {
    sweep(
        root(),
        [this](const std::function<void()>& arm) {
            reopen_day();
            planning::CostSheetRun& run = start_run();
            arm();
            run.close(std::nullopt);
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 경비계산 마감, 2003.05.07 (1111)");
}

// The day-report folder held an older closing of the day by this path: its
// row is rewritten in place with the first of the day, the others appended,
// the other path's row kept where it was; a second closing of the same day
// leaves every table as the first did.
TEST_F(CostSheetClosing, TheCopyReplacesThisPathsDayAndASecondClosingChangesNothing) {
    start_run().close(std::nullopt);
    run_.reset();
    areas().close_all();
    auto costs = Table::open(work() / "common1" / "2003" / "sfdbf22.dbf");
    EXPECT_EQ(day_costs(*costs, dayfixture::day),
              (costsheetfixture::Rows{"대파 3.750 5625.00 [1111 ]", "두부 2.000  [1112 ]",
                                      "쌀 25.000 50000.00 [1111 ]", "두부 10.000 30000.00 [1111 ]"}));
    costs.reset();
    const Snapshot once = killsweep::snapshot(root(), killsweep::not_published);

    reopen_day();
    start_run().close(std::nullopt);
    run_.reset();
    areas().close_all();
    EXPECT_EQ(differences(once, killsweep::snapshot(root(), killsweep::not_published)), "");
}

TEST_F(CostSheetClosing, ARecordOfAClosingRoundTrips) {
    planning::ClosingPlan p;
    p.day = dayfixture::day;
    p.code = dayfixture::path_code;
    p.workdata = "workdata\\";
    p.ledger = "workdata\\";
    p.mode = "nextdate";
    p.total = 85625.125;
    p.order = "workdata\\order1\\2003\\";
    p.order_day = "20030505";
    planning::CostRow r;
    r.key = key("쌀", "일반미");
    r.fss = cp("쌀\\n");  // a backslash and an n stay what they are
    r.mass = 0.1 + 0.2;
    r.price = 1e-7;
    r.ssort = "1";
    p.rows = {r, r};
    const core::JournalRecord rec = planning::closing_record(p);
    EXPECT_EQ(core::parse_record(core::format_record(rec)), rec);
    const planning::ClosingPlan back = planning::closing_plan_of(rec);
    EXPECT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0].fss, r.fss);
    EXPECT_EQ(back.rows[0].mass, r.mass);
    EXPECT_EQ(back.rows[0].price, r.price);
    EXPECT_EQ(back.total, p.total);
    EXPECT_EQ(back.order_day, "20030505");
    EXPECT_EQ(back.mode, "nextdate");

    core::JournalRecord other = rec;
    other.operation = "plan-save";
    EXPECT_THROW(planning::closing_plan_of(other), std::runtime_error);
    core::JournalRecord bad_day = rec;
    bad_day.day = "2003";
    EXPECT_THROW(planning::closing_plan_of(bad_day), xbase::Error);
}

// ---- The plan maker's save

class PlanSaveClosing : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        {
            InMemoryTemp in_memory;
            DayFolder::SetUp();
        }
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), name, datastore::table_def(Folder::program, name));
        make(tempx(), "mmen0000", datastore::table_def(Folder::tempx, "mmen0000"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        counts(work(), 300, "");
        for (const char* name : {"a", "b"}) {
            fs::create_directories(work() / name);
            for (const char* tb : {"sfdbf1", "sfdbf4a"})
                make(work() / name, tb, datastore::table_def(Folder::work, tb));
        }
        {
            // Folder a holds this path's day from an earlier save and
            // another path's; b is new to the day.
            auto plan = Table::open(work() / "a" / "sfdbf1.dbf");
            auto row = [&](const char* n, const char* menu, double man, const char* id2) {
                plan->append_blank();
                put_date(*plan, dayfixture::day);
                plan->replace("n", n);
                plan->replace("menu", cp(menu));
                plan->replace("man", man);
                plan->replace("id2", id2);
            };
            row(" 1", "죽", 10, "1111 ");
            row(" 1", "떡", 20, "1112 ");
            counts(work() / "a", 40, "1112 ");
        }
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        dayfixture::config("p@", "공통경로일지", "a");
        dayfixture::config("p@", "공통경로발주", "b");
        auto& g = core::g();
        g.tymd(1) = std::string(dayfixture::day);
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(2) = "workdata\\";
        planning::register_plan_save_rerunner();
    }
    void TearDown() override {
        core::unregister_rerunner(planning::plan_save_operation);
        DayFolder::TearDown();
    }
    // Two meal-count rows of the day: persons fed and the day's total.
    static void counts(const fs::path& folder, double fed, const char* id2) {
        auto t = Table::open(folder / "sfdbf4a.dbf");
        auto row = [&](const char* name, const char* std1, const char* ssort, double v) {
            t->append_blank();
            put_date(*t, dayfixture::day);
            t->replace("foodstuffs", cp(name));
            t->replace("std1", std1);
            t->replace("ssort", ssort);
            t->replace("stock", v);
            t->replace("id2", id2);
        };
        row("1 학년", "1+", "9", fed);
        row("총액", "0$", "B", 0);
    }
};

TEST_F(PlanSaveClosing, AKillAtEveryWriteIsFinishedAtTheNextLogin) {
    sweep(
        root(),
        [this](const std::function<void()>& arm) {
            areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
            areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
            core::g().clanguage = "local";
            planning::DayPlan plan = planning::plan_from_globals();
            planning::open_scratch(plan);
            planning::load(plan);
            Table& s = areas().get(plan.fname);
            s.zap();
            for (const char* menu : {"밥", "", "국", "김치"}) {
                s.append_blank();
                s.replace("menu", cp(menu));
            }
            s.flush();
            planning::new4a(plan);
            arm();
            planning::save1(plan);
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 식단 저장, 2003.05.07 (1111)");
}

// ---- The stock window's roll

class StockRollClosing : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        {
            InMemoryTemp in_memory;
            DayFolder::SetUp();
        }
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), name, datastore::table_def(Folder::program, name));
        for (const char* name : {"sfrep4", "sfrep14", "sfrep141"})
            datastore::make_catalogue_template(tempx(), name);
        make(base(), "sfdbf4b1", datastore::table_def(Folder::base, "sfdbf4b1"));
        const fs::path upper = work() / "upper1" / "2003";
        fs::create_directories(upper);
        for (const char* tb : {"sfdbf4", "sfdbf41"})
            make(upper, tb, datastore::table_def(Folder::work, tb));
        {
            // The upper copy has no rows of the day and carries two items on
            // the next: the roll carries them into the day first. They are in
            // item order, as the roll rewrites them.
            auto ledger = Table::open(upper / "sfdbf4.dbf");
            for (const auto& [name, std1, stock] :
                 {std::tuple{"두부", "", 3.0}, std::tuple{"쌀", "일반미", 7.0}}) {
                ledger->append_blank();
                put_date(*ledger, "20030509");
                put_key(*ledger, key(name, std1));
                ledger->replace("stock", stock);
                ledger->replace("smemo", cp("이월"));
            }
        }
        open_settings();
        dayfixture::config("e@", "회계기간", "2003");
        dayfixture::config("p@", "상위경로입출", "upper1");
        seed_ledger(planning::StockKind::food);
        auto& g = core::g();
        g.tymd(1) = std::string("20030508");
        g.tymd(8) = std::string("25");
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        planning::register_stock_roll_rerunner();
    }
    void TearDown() override {
        core::unregister_rerunner(planning::stock_roll_operation);
        DayFolder::TearDown();
    }
    void open_settings() {
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "olist");
        core::g().clanguage = "local";
    }
};

// 쌀 on 20030508 has its receipts typed down from 5 to 0: the closing writes
// the adjustment, rolls the later days and the master, and rolls the upper
// in/out copy, which first carries its stock into the day.
TEST_F(StockRollClosing, AKillAtEveryWriteIsFinishedAtTheNextLogin) {
    sweep(
        root(),
        [this](const std::function<void()>& arm) {
            open_settings();
            planning::StockWindowSet w;
            w.open(cp("식품입출--학교.식당.1라인.중식.05 / 08 (목)"), "menu3100");
            auto& list = areas().get(planning::stock_list_table);
            for (list.go_top(); !list.eof(); list.skip(1))
                if (dayfixture::name_of(list.str("foodstuffs")) == "쌀") break;
            w.select_row(list.recno());
            w.enter_box(planning::AdjustBox::input);
            w.leave_box(planning::AdjustBox::input, "0");
            arm();
            w.close();
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 재고 이월, 2003.05.08 (1111)");
}

}  // namespace
