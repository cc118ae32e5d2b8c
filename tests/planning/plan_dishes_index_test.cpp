// The plan maker's expanded view: the ingredient lines of the dish under the
// dish list's cursor, their commands, the naming of dishes, the picker
// exchange and the foodstuff list with its search box, through the logic.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basedata/lbase11.h"
#include "basedata/lbase21.h"
#include "basedata/recipe.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "day_fixture.h"
#include "planning/plan_dishes.h"
#include "planning/planmaker.h"
#include "support/recording_screens.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::InsertAt;
using dayfixture::cp;
using dayfixture::key;
using planning::PlanView;
using xbase::K;
using xbase::Table;

std::string u(std::string_view cp949) { return xbase::from_cp949(xbase::trim(cp949)); }

// The fixture day's folders with the configuration (the set-up's nutrient
// rows), olist, the plan maker's slot template, the line buffer and the
// day's meal counts, so that the plan maker opens without the head count.
class PlanDishesTest : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), name, datastore::table_def(Folder::program, name));
        make(tempx(), "mmen0000", datastore::table_def(Folder::tempx, "mmen0000"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        datastore::make_catalogue_template(tempx(), "sfdbf31");
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);
        areas().use(base(), "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
        auto& g = core::g();
        g.clanguage = "local";
        g.tymd(1) = std::string(dayfixture::day);
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        meal_counts(*Table::open(work() / "sfdbf4a.dbf"), 100);
        recorder_.add(core::screen::lbase21);
        recorder_.add(core::screen::lbase11);
    }
    void TearDown() override {
        maker_.reset();
        DayFolder::TearDown();
    }

    // Lines of one dish in stored order, each a foodstuff of that name (kg).
    void lines(const char* dish, std::initializer_list<const char*> foods, double umass = 1) {
        auto t = Table::open(base() / "sfdbf3.dbf");
        for (const char* f : foods) {
            t->append_blank();
            t->replace("menu", cp(dish));
            put_key(*t, key(f));
            t->replace("umass", umass);
            t->replace("ssort", "1");
        }
    }
    planning::PlanMaker& open(PlanView view = PlanView::expanded) {
        planning::store_view(view);
        maker_ = std::make_unique<planning::PlanMaker>();
        EXPECT_FALSE(maker_->open(K("식단짜기--학교.식당.1라인.중식.   05 / 07 (수)"), "menu1100"));
        return *maker_;
    }
    void pick_dish(const char* name) {
        const auto& all = maker_->dishes();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (u(all[i].name) == name) return maker_->set_current_dish(static_cast<int>(i));
        FAIL() << name;
    }
    planning::PlanDishes& d() { return maker_->detail(); }
    static Table& line_table() { return areas().get("sfdbf3"); }
    // The foodstuff names of the lines shown ("" for a blank one).
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (std::uint32_t rec : d().lines()) {
            line_table().go(rec);
            out.push_back(u(line_table().str("foodstuffs")));
        }
        return out;
    }
    void stand_on(std::size_t index) { d().stand_on(d().lines().at(index)); }
    std::vector<std::string> listed_dishes() const {
        std::vector<std::string> out;
        for (const auto& e : maker_->dishes()) out.push_back(u(e.name));
        return out;
    }
    // The foodstuff list's rows (names), in its order and filter.
    std::vector<std::string> listed_foods() {
        std::vector<std::string> out;
        for (std::uint32_t rec : d().foods().page(0, 100)) {
            Table& t = d().foods().table();
            t.go(rec);
            out.push_back(u(t.str("foodstuffs")));
        }
        return out;
    }

    testsupport::RecordingScreens recorder_;
    std::unique_ptr<planning::PlanMaker> maker_;
};

TEST_F(PlanDishesTest, ReducedViewTouchesNoLineAndTheExpandedViewGivesALinelessDishOneBlankLine) {
    dishes({"가지볶음", "나물", "두부국"});
    lines("두부국", {"두부", "대파"});
    auto& m = open(PlanView::reduced);
    for (const char* dish : {"가지볶음", "나물", "두부국", "가지볶음"}) pick_dish(dish);
    EXPECT_FALSE(d().ready());  // not even the foodstuff master is opened
    EXPECT_EQ(line_table().record_count(), 2u);
    EXPECT_TRUE(d().lines().empty());
    EXPECT_EQ(m.rename_dish(0, cp("튀김")), planning::DishRename::none);
    EXPECT_EQ(listed_dishes(), (std::vector<std::string>{"가지볶음", "나물", "두부국"}));

    m.toggle_view();  // the dish under the cursor is shown at once
    EXPECT_EQ(u(d().dish()), "가지볶음");
    ASSERT_EQ(d().lines().size(), 1u);
    line_table().go(d().lines()[0]);
    EXPECT_EQ(u(line_table().str("menu")), "가지볶음");
    EXPECT_EQ(line_table().str("ssort"), "5");
    EXPECT_EQ(u(basedata::key_of(line_table())), "");
    pick_dish("두부국");
    EXPECT_EQ(shown(), (std::vector<std::string>{"두부", "대파"}));
    pick_dish("가지볶음");  // shown again: still the one blank line
    EXPECT_EQ(line_table().record_count(), 3u);
    EXPECT_EQ(planning::lines_tooltip(d().dish()),
              K("[가지볶음]의 재료내역(기초자료)을 보여줍니다"));
}

struct InsertCase {
    InsertAt where;
    std::vector<std::string> expected;
};
class InsertLines : public PlanDishesTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertLines, OnTheSecondLineTheTableGrowsByOneAndTheOrderHolds) {
    dishes({"볶음"});
    lines("볶음", {"A", "B", "C"});
    open();
    stand_on(1);
    d().insert(GetParam().where);
    EXPECT_EQ(shown(), GetParam().expected);
    EXPECT_EQ(line_table().record_count(), 4u);
    // The blank line is the current one, of class "5".
    line_table().go(d().current_line());
    EXPECT_EQ(u(line_table().str("foodstuffs")), "");
    EXPECT_EQ(line_table().str("ssort"), "5");
}

INSTANTIATE_TEST_SUITE_P(
    AddAndInsert, InsertLines,
    ::testing::Values(InsertCase{InsertAt::after, {"A", "B", "", "C"}},     // "추가"
                      InsertCase{InsertAt::before, {"A", "", "B", "C"}}));  // "삽입"

struct MoveCase {
    std::size_t from, onto;
    std::vector<std::string> expected;
};
class MoveLines : public PlanDishesTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveLines, TheMovedLineTakesThePlaceAndTheOthersShiftByOne) {
    dishes({"볶음"});
    lines("볶음", {"A", "B", "C", "D"});
    open();
    stand_on(GetParam().from);
    EXPECT_TRUE(d().press_move());  // "옮김": the caption becomes "붙임"
    stand_on(GetParam().onto);
    EXPECT_FALSE(d().press_move());  // "붙임": back to "옮김"
    EXPECT_EQ(shown(), GetParam().expected);
    EXPECT_EQ(line_table().record_count(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Move, MoveLines,
                         ::testing::Values(MoveCase{1, 3, {"A", "C", "D", "B"}},
                                           MoveCase{3, 1, {"A", "D", "B", "C"}}));

TEST_F(PlanDishesTest, PutAfterTheDishOrItsNumberOfLinesChangedChangesNothingAndEndsTheMove) {
    dishes({"국", "볶음"});
    lines("볶음", {"A", "B", "C"});
    lines("국", {"X", "Y"});
    open();
    pick_dish("볶음");
    stand_on(0);
    ASSERT_TRUE(d().press_move());
    pick_dish("국");  // the move outlives the change of dish
    EXPECT_TRUE(d().move_pending());
    stand_on(1);
    EXPECT_FALSE(d().press_move());
    EXPECT_EQ(shown(), (std::vector<std::string>{"X", "Y"}));
    pick_dish("볶음");
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B", "C"}));

    stand_on(0);
    ASSERT_TRUE(d().press_move());
    d().down_on_last();  // one line more since the first click
    stand_on(2);
    EXPECT_FALSE(d().press_move());
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B", "C", ""}));
    EXPECT_EQ(areas().find(basedata::line_buffer), nullptr);  // closed again
}

TEST_F(PlanDishesTest, NamingADishTakenKeepsItAndFindsTheOtherAFreeNameRenamesItsLines) {
    dishes({"X국", "Y국", "Z나물"});
    lines("X국", {"A", "B"});
    auto& m = open();
    pick_dish("X국");
    // The cursor goes to Y even while a search hides it.
    m.keyword(7);  // "과": none of them
    ASSERT_TRUE(m.dishes().empty());
    m.keyword(1);  // "국"
    ASSERT_EQ(listed_dishes(), (std::vector<std::string>{"X국", "Y국"}));
    EXPECT_EQ(m.rename_dish(0, cp("  Z나물")), planning::DishRename::taken);
    EXPECT_EQ(u(m.current_dish_name()), "Z나물");
    EXPECT_EQ(listed_dishes(), (std::vector<std::string>{"X국", "Y국", "Z나물"}));
    pick_dish("X국");
    EXPECT_EQ(m.rename_dish(0, cp("Y국")), planning::DishRename::taken);
    EXPECT_EQ(u(m.current_dish_name()), "Y국");
    EXPECT_EQ(listed_dishes(), (std::vector<std::string>{"X국", "Y국", "Z나물"}));

    pick_dish("X국");
    EXPECT_EQ(m.rename_dish(0, cp("  가지국")), planning::DishRename::renamed);
    EXPECT_EQ(listed_dishes(), (std::vector<std::string>{"Y국", "Z나물", "가지국"}));
    EXPECT_EQ(u(m.current_dish_name()), "가지국");
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
    // Both lines of X took the name (the other dishes' blank lines, made
    // when they were shown, keep theirs).
    std::vector<std::string> menus;
    for (std::uint32_t rec = 1; rec <= 2; ++rec) {
        line_table().go(rec);
        menus.push_back(u(line_table().str("menu")));
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"가지국", "가지국"}));
    EXPECT_TRUE(basedata::dish_lines(line_table(), cp("X국"), true).empty());
}

TEST_F(PlanDishesTest, NewDishGetsItsFirstLineAndNamingItNamesTheLine) {
    dishes({"김치"});
    auto& m = open();
    const std::uint32_t before = line_table().record_count();
    m.keyword(1);  // "국": the filter goes for the new dish
    m.register_recipe();
    EXPECT_EQ(u(m.current_dish_name()), "");
    EXPECT_EQ(listed_dishes(), (std::vector<std::string>{"", "김치"}));
    ASSERT_EQ(d().lines().size(), 1u);
    m.register_recipe();  // the blank dish is taken again, none appended
    EXPECT_EQ(areas().get("sfdbf9").record_count(), 2u);
    EXPECT_EQ(m.rename_dish(0, cp("미역국")), planning::DishRename::renamed);
    line_table().go(d().lines().at(0));
    EXPECT_EQ(u(line_table().str("menu")), "미역국");
    EXPECT_EQ(line_table().record_count(), before + 1);
}

TEST_F(PlanDishesTest, PickerExchangeRewritesTheLineOnceAndOnlyForAnotherKey) {
    food("쌀", "", 350, 6, 20, 2000);
    food("보리", "", 330, 10, 0, 2000);
    dishes({"밥"});
    lines("밥", {"쌀"}, 100);
    auto& m = open();
    EXPECT_EQ(basedata::panel_number(d().panel()[0]), "   280.00");
    auto& g = core::g();

    // The same key back (a cancelled pick gives the present key): nothing.
    ASSERT_TRUE(m.open_picker(d().current_line(), cp("  쌀")));
    EXPECT_EQ(m.id3, 2);
    ASSERT_EQ(recorder_.openings().size(), 1u);
    EXPECT_EQ(core::text_arg(recorder_.openings()[0].with, 0),
              K("재료선택--식품.--학교.식당.1라인.중식.   05 / 07 (수)"));
    const auto& handed = recorder_.openings()[0].state;
    EXPECT_EQ(handed.tdir(5), cp("쌀"));
    EXPECT_EQ(handed.tdir(4), key("쌀"));
    EXPECT_EQ(core::olist_state(basedata::lbase21_code), 1);
    g.tdir(5) = g.tdir(4);
    EXPECT_FALSE(m.take_pick());
    EXPECT_EQ(m.id3, 0);
    EXPECT_EQ(basedata::panel_number(d().panel()[0]), "   280.00");

    // Another key: the line and the panel change, once.
    core::olist_mark(basedata::lbase21_code, 0);
    ASSERT_TRUE(m.open_picker(d().current_line(), cp("보리")));
    g.tdir(5) = key("보리");
    EXPECT_TRUE(m.take_pick());
    EXPECT_EQ(shown(), std::vector<std::string>{"보리"});
    EXPECT_EQ(d().current_key(), key("보리"));
    EXPECT_EQ(basedata::panel_number(d().panel()[0]), "   330.00");
    EXPECT_EQ(g.tdir(5), "");
    g.tdir(5) = key("쌀");  // a word meant for another screen
    EXPECT_FALSE(m.take_pick());
    EXPECT_EQ(shown(), std::vector<std::string>{"보리"});

    // While "lb21" shows a foodstuff screen open, nothing opens or waits.
    g.tdir(5) = "other";
    EXPECT_FALSE(m.open_picker(d().current_line(), cp("쌀")));
    EXPECT_EQ(g.tdir(5), "other");
    EXPECT_FALSE(m.take_pick());
    EXPECT_EQ(recorder_.openings().size(), 2u);
}

TEST_F(PlanDishesTest, DeleteHidesTheLineRecallBringsTheFirstBackAndThePanelFollows) {
    food("A", "", 100, 0, 0, 0);
    food("B", "", 200, 0, 0, 0);
    food("C", "", 400, 0, 0, 0);
    dishes({"볶음"});
    lines("볶음", {"A", "B", "C"});
    open();
    auto energy = [&] { return basedata::panel_number(d().panel()[0]); };
    EXPECT_EQ(energy(), "     7.00");
    stand_on(1);
    d().delete_line();
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(d().current_key(), key("C"));
    EXPECT_EQ(energy(), "     5.00");
    stand_on(0);
    d().delete_line();
    EXPECT_EQ(energy(), "     4.00");
    d().recall_line();  // the first deleted line in stored order: A
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(d().current_key(), key("A"));
    EXPECT_EQ(energy(), "     5.00");
    d().recall_line();
    d().recall_line();  // none left: to the first line
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(d().current_key(), key("A"));
    EXPECT_EQ(energy(), "     7.00");

    d().set_quantity(d().current_line(), 20);
    EXPECT_EQ(energy(), "    26.00");
    d().toggle_class(d().current_line());
    line_table().go(d().current_line());
    EXPECT_EQ(line_table().str("ssort"), "5");
}

TEST_F(PlanDishesTest, ContainsSearchKeepsItsFilterWhileTheBoxFollowsTheCursor) {
    for (const char* f : {"감자", "두부", "순두부", "연두부", "콩"}) food(f, "", 1, 0, 0, 0);
    dishes({"찌개"});
    lines("찌개", {"콩", "감자"});
    open();
    EXPECT_EQ(u(d().search_box()), "콩");  // the first line's foodstuff
    EXPECT_EQ(d().foods().table().recno(), 5u);
    d().set_search_box(cp("@두부"));
    d().search_dots();  // Enter in the box
    EXPECT_EQ(u(d().search_box()), "두부");
    const std::vector<std::string> tofu{"두부", "순두부", "연두부"};
    EXPECT_EQ(listed_foods(), tofu);
    d().list_moved(d().foods().page(0, 3)[2]);
    EXPECT_EQ(u(d().search_box()), "연두부");
    stand_on(1);  // 감자 is outside the filter: the list stands on the next
    EXPECT_EQ(u(d().search_box()), "감자");
    EXPECT_EQ(u(d().foods().table().str("foodstuffs")), "두부");
    EXPECT_EQ(listed_foods(), tofu);
    d().total();
    EXPECT_EQ(listed_foods(), tofu);

    d().set_search_box(cp("순"));
    d().search_dots();  // a plain text: the filter goes, the list finds it
    EXPECT_EQ(u(d().foods().table().str("foodstuffs")), "순두부");
    EXPECT_EQ(listed_foods().size(), 5u);
    d().set_search_box(cp("@ 콩 "));
    d().search_contains();
    EXPECT_EQ(listed_foods(), std::vector<std::string>{"콩"});

    // A double-click on a foodstuff puts it into the current line.
    d().foods().clear_filter();
    EXPECT_TRUE(d().take_food(2));
    EXPECT_EQ(shown(), (std::vector<std::string>{"콩", "두부"}));
    // An edit in place changes the master, leading blanks removed.
    EXPECT_EQ(d().edit_food(3, 1, cp("  순두부2")), basedata::CellEdit::stored);
    Table& f = d().foods().table();
    f.go(3);
    EXPECT_EQ(u(f.str("foodstuffs")), "순두부2");
}

TEST_F(PlanDishesTest, ForeignHeadersTakeTheLastRowOfTheirNumberMainRowsLast) {
    Table& lc = areas().get("lconfig");
    const std::string device(xbase::rtrim(datastore::nutrition_items_name()));
    for (auto [id1, id2, model] : {std::tuple{"s ", "1", "열량,kcal"},
                                   {"s@", "01", "에너지,kcal"},
                                   {"s ", "40", "폐기,%"},
                                   {"s ", "40", "폐기율,%"}}) {
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("id2", id2);
        lc.replace("model", cp(model));
    }
    const planning::FoodHeaders h = planning::food_headers();
    EXPECT_EQ(u(h.energy), "에너지(kcal)");
    EXPECT_EQ(u(h.loss), "폐기율(%)");
}

TEST_F(PlanDishesTest, RegisterButtonsOpenTheEditorsWithTheirHandOffs) {
    food("두부", "", 80, 8, 0, 0);
    dishes({"국", "두부국"});
    lines("두부국", {"두부"});
    auto& m = open(PlanView::reduced);
    m.keyword(1);
    pick_dish("두부국");
    core::olist_mark("lb11", 1);       // an open dish editor is closed first
    ASSERT_TRUE(m.register_recipe());  // reduced view: the dish editor
    ASSERT_EQ(recorder_.codes(), std::vector<std::string>{"lbase11"});
    EXPECT_EQ(core::text_arg(recorder_.openings()[0].with, 0),
              K("메뉴 등록.편집--학교.식당.1라인.중식.   05 / 07 (수)"));
    EXPECT_FALSE(m.filtered());
    EXPECT_EQ(u(areas().get("sfdbf9").str("menu")), "두부국");  // left current
    EXPECT_EQ(recorder_.openings()[0].state.tdir(3), "sfdbf");
    EXPECT_EQ(core::olist_state("lb11"), 1);

    m.toggle_view();
    auto& g = core::g();
    g.ldata(1) = K("학교");
    g.ldata(2) = K("식당");
    g.ldata(3) = K("1라인");
    ASSERT_TRUE(d().open_foodstuff_editor(dayfixture::path_code));
    ASSERT_EQ(recorder_.openings().size(), 2u);
    const auto& food_editor = recorder_.openings()[1];
    EXPECT_EQ(core::text_arg(food_editor.with, 0), K("기초자료--식품.학교.식당.1라인--"));
    EXPECT_EQ(basedata::lbase21_mode(core::text_arg(food_editor.with, 0)),
              basedata::Lbase21Mode::editor);
    EXPECT_EQ(food_editor.state.tdir(5), key("두부"));
    EXPECT_EQ(core::olist_state(basedata::lbase21_code), 1);
}

}  // namespace
