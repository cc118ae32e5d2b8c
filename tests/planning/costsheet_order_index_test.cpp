#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet_order.h"
#include "planning/day_fixture.h"
#include "xbase/codepage.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using xbase::K;
using Rows = std::vector<std::string>;

std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }

// The fixture's day with everything the order step touches: the list
// tables, the nutrition panel (default nutrient list, standard "el22", the
// day's counts of 250 persons) and the food ledger around the day.
class OrderStep : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        settings_tables(false);
        make(base(), "sfdbf5s", datastore::table_def(Folder::base, "sfdbf5s"));
        make(base(), "sfel225a", datastore::table_def(Folder::base, "sf<standard>5a"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        for (const char* name : {"sfdbf25", "sfdbf27"})
            datastore::make_catalogue_template(tempx(), name);
        dayfixture::config("u@", "기준환경", "el22");
        areas().use(work(), "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
        areas().use(tempx(), "sfdbf27", "sfdbf27", xbase::OpenMode::exclusive);
        auto& c = t("sfdbf4a");
        for (auto [name, std1, count] :
             {std::tuple{"1 학년", "1+", 130.0}, {"2 학년", "2+", 120.0}}) {
            c.append_blank();
            put_date(c, dayfixture::day);
            c.replace("foodstuffs", cp(name));
            c.replace("std1", std1);
            c.replace("ssort", "9");
            c.replace("stock", count);
        }
        seed_cost_day();
        seed_ledger(planning::StockKind::food);
        planning::open_worklist_tables(tempx(), base());
        sheet_.ymd1 = dayfixture::day;
        sheet_.id2 = dayfixture::path_code;
        sheet_.basedata = "basedata\\";
        sheet_.workdata = "workdata\\";
        sheet_.caption = K("경비계산--");
        planning::new2(sheet_);
        planning::new22(sheet_, dayfixture::day);
    }

    // The setting rows of the list-order device: "model=modelid".
    static Rows settings() {
        Rows out;
        auto& lc = t("lconfig");
        for (std::uint32_t rec = 1; rec <= lc.record_count(); ++rec) {
            lc.go(rec);
            if (lc.str("id1") != "l " || trimmed(lc.str("device")) != K("식품재료정렬순서"))
                continue;
            out.push_back(xbase::from_cp949(trimmed(lc.str("model"))) + "=" +
                          trimmed(lc.str("modelid")));
        }
        return out;
    }
    static void setting(const std::string& model, const std::string& modelid) {
        auto& lc = t("lconfig");
        lc.append_blank();
        lc.replace("id1", "l ");
        lc.replace("device", K("식품재료정렬순서"));
        lc.replace("model", cp(model));
        lc.replace("modelid", modelid);
    }
    // The day cost list's rows: "name mass".
    static Rows cost_rows() {
        Rows out;
        auto& c = t("sfdbf22");
        c.set_order("sfdbf22");
        for (bool hit = c.seek(dayfixture::day); hit && !c.eof(); c.skip(1))
            out.push_back(name_of(c.str("foodstuffs")) + " " + trimmed(c.str("mass")));
        return out;
    }
    // The working list's names in position order.
    static Rows listed() {
        Rows out;
        auto& w = t("sfdbf24");
        w.set_order("sfdbf24");
        for (w.go_top(); !w.eof(); w.skip(1)) out.push_back(name_of(w.str("foodstuffs")));
        return out;
    }
    // The day's meal-use rows of the ledger: "name output".
    static Rows meal_use() {
        Rows out;
        for (const std::string& row : dump(planning::ledger_alias))
            if (row.find("급식") != std::string::npos && row.rfind(dayfixture::day, 0) == 0)
                out.push_back(row.substr(9, row.find(" [") - 9));
        return out;
    }
    static void set_mass(std::string_view alias, const std::string& name, double mass) {
        auto& tb = t(alias);
        for (std::uint32_t rec = 1; rec <= tb.record_count(); ++rec) {
            tb.go(rec);
            if (tb.deleted() || name_of(tb.str("foodstuffs")) != name) continue;
            tb.replace("mass", mass);
            tb.replace("price", mass * tb.num("uprice"));
            return;
        }
        FAIL() << name << " not in " << alias;
    }

    planning::CostSheet sheet_;
    planning::NutritionPanel panel_;
};

// ---- The setting

struct SettingCase {
    const char* stored;  // nullptr: no row
    bool combined;
    int order;
    const char* after;
};
class Setting : public OrderStep, public ::testing::WithParamInterface<SettingCase> {};
TEST_P(Setting, FoundRepairedOrAppended) {
    const SettingCase& c = GetParam();
    setting("급식일지", "1");  // the daily log's own order, passed over
    if (c.stored) setting("경비계산", c.stored);
    EXPECT_EQ(planning::list_order_setting(c.combined), c.order);
    EXPECT_EQ(settings(), (Rows{"급식일지=1", std::string("경비계산=") + c.after}));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Setting,
    ::testing::Values(SettingCase{nullptr, false, 2, "2"}, SettingCase{"7", false, 2, "2"},
                      SettingCase{"", false, 2, "2"}, SettingCase{"4", false, 4, "4"},
                      SettingCase{"4", true, 2, "2"}, SettingCase{"3", true, 3, "3"},
                      SettingCase{"1", false, 1, "1"}));

TEST_F(OrderStep, ChoiceIsStoredAndShown) {
    planning::open_list_order(sheet_, panel_);
    EXPECT_EQ(sheet_.id3, 12);
    planning::choose_list_order(sheet_, panel_, 3);
    EXPECT_EQ(settings(), Rows{"경비계산=3"});
    EXPECT_EQ(sheet_.list_order, 3);
    EXPECT_EQ(sheet_.id3, 13);
    EXPECT_EQ(planning::list_orders_offered(sheet_), 4);
    sheet_.id2 = "1111@";
    EXPECT_EQ(planning::list_orders_offered(sheet_), 3);
    EXPECT_EQ(planning::list_order_caption(4), "식단순");
}

// ---- The change step

// The first display: the working list, its layout and total, the panel's
// head count and the day's meal use posted.
TEST_F(OrderStep, OpeningBuildsTheFirstDisplay) {
    setting("경비계산", "1");
    planning::WorklistModel grid;
    planning::open_list_order(sheet_, panel_, {&grid, nullptr});
    EXPECT_EQ(sheet_.id3, 11);
    EXPECT_EQ(listed(), (Rows{"대파", "쌀", "두부", ""}));
    EXPECT_EQ(sheet_.text3, "      85625");
    EXPECT_EQ(grid.rowCount(), 16);
    EXPECT_EQ(panel_.text8, "   250");
    EXPECT_EQ(meal_use(), (Rows{"대파 급식 0.000 3.750 0.000", "두부 급식 0.000 10.000 0.000",
                                "쌀 급식 0.000 25.000 0.000"}));
}

// Leaving dish order rebuilds the day cost list from the lines; leaving
// another order stores the working list as edited.
TEST_F(OrderStep, TheListLeftIsKeptFirst) {
    setting("경비계산", "4");
    planning::open_list_order(sheet_, panel_);
    EXPECT_EQ(sheet_.id3, 14);
    set_mass("sfdbf2", "두부", 12);  // a line edited in dish order
    planning::choose_list_order(sheet_, panel_, 1);
    EXPECT_EQ(cost_rows(), (Rows{"대파 3.750", "두부 12.000", "쌀 25.000"}));
    EXPECT_EQ(listed(), (Rows{"대파", "쌀", "두부", ""}));
    EXPECT_EQ(sheet_.text3, "      91625");
    EXPECT_EQ(meal_use().at(1), "두부 급식 0.000 12.000 0.000");

    set_mass("sfdbf24", "대파", 5);  // the working list edited in order 1
    planning::choose_list_order(sheet_, panel_, 4);
    EXPECT_EQ(cost_rows(), (Rows{"대파 5.000", "쌀 25.000", "두부 12.000"}));
    EXPECT_EQ(listed(), (Rows{"볶음밥", "쌀", "대파", "두부국", "두부", "대파"}));
    EXPECT_EQ(sheet_.id3, 14);
}

// A combined path reads its totals once; later changes only sort them.
TEST_F(OrderStep, CombinedPathSortsTheTotalsAgain) {
    sheet_.id2 = "1111@";
    setting("경비계산", "4");
    planning::open_list_order(sheet_, panel_);
    EXPECT_EQ(sheet_.list_order, 2);
    EXPECT_EQ(settings(), Rows{"경비계산=2"});
    auto& c = t("sfdbf22");  // a member publishes another row
    c.append_blank();
    put_date(c, dayfixture::day);
    put_key(c, key("양파"));
    planning::choose_list_order(sheet_, panel_, 1);
    EXPECT_EQ(listed(), (Rows{"대파", "쌀", "두부", ""}));
    EXPECT_EQ(meal_use(), Rows{});  // nothing posted
}

// ---- The rebuild

TEST_F(OrderStep, RebuildStartsAgainFromThePlan) {
    setting("경비계산", "1");
    planning::NutritionModel nutrients(planning::panel_sheet(sheet_), panel_);
    planning::WorklistModel grid;
    planning::open_list_order(sheet_, panel_, {&grid, &nutrients});
    set_mass("sfdbf24", "쌀", 1);
    auto& p = t("sfdbf1");
    p.go(2);
    p.replace("man", 100.0);  // 두부국 for 100
    planning::rebuild_sheet(sheet_, panel_, {&grid, &nutrients});
    EXPECT_EQ(cost_rows(), (Rows{"대파 3.000", "두부 4.000", "쌀 25.000"}));
    EXPECT_EQ(listed(), (Rows{"대파", "쌀", "두부", ""}));
    EXPECT_EQ(sheet_.text3, "      66500");
    EXPECT_EQ(meal_use(), (Rows{"대파 급식 0.000 3.000 0.000", "두부 급식 0.000 4.000 0.000",
                                "쌀 급식 0.000 25.000 0.000"}));
    EXPECT_EQ(nutrients.rowCount(), 4);
}

// In dish order the rebuild leaves the day cost list to the order change.
TEST_F(OrderStep, RebuildInDishOrderLeavesTheCostRows) {
    setting("경비계산", "4");
    planning::open_list_order(sheet_, panel_);
    auto& p = t("sfdbf1");
    p.go(2);
    p.replace("man", 100.0);
    planning::rebuild_sheet(sheet_, panel_);
    EXPECT_EQ(cost_rows(), (Rows{"대파 3.750", "두부 10.000", "쌀 25.000"}));
    EXPECT_EQ(sheet_.text3, "      66500");
}

}  // namespace
