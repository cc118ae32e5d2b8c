// The item lists of the HACCP record pages: the attribute rows the day's
// dishes and foodstuffs get, the lists of each kind of page from each of the
// four sources, the colour cells, and the source box on the screen.

#include "haccp/items.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "../support/scripted_dialogs.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "haccp/screen.h"
#include "haccp/settings.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp_fixture.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using haccp::Day;
using xbase::K;

std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }
std::string shown(std::string_view cp949) { return xbase::from_cp949(xbase::rtrim(cp949)); }
xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

using Fields = std::initializer_list<std::pair<const char*, std::string>>;

// A row of UTF-8 texts appended and written.
void add(std::string_view alias, Fields fields) {
    xbase::Table& table = t(alias);
    table.append_blank();
    for (const auto& [name, value] : fields) table.replace(name, cp(value));
    table.commit();
}

// The catalogue's table `entry` as `file` in `folder`, empty, opened under
// `alias` with `order`.
void open_new(const fs::path& folder, datastore::Folder kind, const char* entry,
              const std::string& file, const char* alias, const char* order) {
    fs::create_directories(folder);
    const auto& def = datastore::table_def(kind, entry);
    xbase::Table::create(folder / (file + ".dbf"), def.fields);
    xbase::Table::open(folder / (file + ".dbf"), xbase::OpenMode::exclusive)->reindex(def.tags);
    xbase::WorkAreas::global().use(folder, file, alias, xbase::OpenMode::shared, order);
}

// The list's names in its order.
std::vector<std::string> listed() {
    std::vector<std::string> out;
    t("haccp123").scan([&](xbase::Table& l) {
        out.push_back(shown(l.str("fss")));
        return true;
    });
    return out;
}

// One column of colour cells of the list, in its order.
std::vector<long> cells(const char* field) {
    std::vector<long> out;
    t("haccp123").scan([&](xbase::Table& l) {
        out.push_back(static_cast<long>(l.num(field)));
        return true;
    });
    return out;
}

// Sets fields of the attribute row of a dish or a foodstuff.
void set_dish(const std::string& dish, Fields values) {
    xbase::Table& d = t("hcsfdbf9");
    ASSERT_TRUE(d.seek(xbase::pad_bytes(cp(dish), 20))) << dish;
    for (const auto& [name, value] : values) d.replace(name, std::stod(value));
    d.commit();
}
void set_foodstuff(const std::string& name, const std::string& std1, Fields values) {
    xbase::Table& f = t("hcsfdbf5");
    ASSERT_TRUE(f.seek(haccp::foodstuff_key(cp(name), cp(std1), ""))) << name;
    for (const auto& [field, value] : values) f.replace(field, std::stod(value));
    f.commit();
}

constexpr const char* day1 = "20030507";

// Four sources for one day and its neighbours, the attribute tables and the
// list, opened as the screen holds them.
class HaccpItems : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine"})
            launchertest::make(root(), Folder::program, name);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        core::g().clanguage = "local";

        const fs::path base = root() / "basedata", work = root() / "workdata";
        fs::create_directories(base);
        haccp::open_store(base, "sfdbf");
        haccp::open_scratch(root() / "tempx");
        open_new(base, Folder::base, "<recipe>3", "sfdbf3", "sfdbf3", "sfdbf3");
        open_new(work, Folder::work, "sfdbf22", "sfdbf22", "sfdbf22", "sfdbf22");
        open_new(work, Folder::work, "ctdfood", "ctdfood", "ctdfood", "ctdfy");
        open_new(work, Folder::work, "sfdbf4", "sfdbf4", "sfdbf4", "sfdbf4");
    }
    static void line(const char* dish, const char* name, const char* std1, const char* unit) {
        add("sfdbf3", {{"menu", dish}, {"foodstuffs", name}, {"std1", std1}, {"unit", unit}});
    }
    // A row of the day in a dated source.
    static void dated(const char* alias, const std::string& key, const char* name,
                      const char* unit = "kg") {
        add(alias, {{"yyyy", key.substr(0, 4)},
                    {"mm", key.substr(4, 2)},
                    {"dd", key.substr(6, 2)},
                    {"foodstuffs", name},
                    {"unit", unit}});
        if (std::string_view(alias) == "ctdfood") {
            t(alias).replace("ym", key.substr(0, 6));
            t(alias).commit();
        }
    }
    static Day day(std::string key, const std::vector<const char*>& dishes) {
        Day d;
        d.key = std::move(key);
        for (const char* dish : dishes) d.dishes.push_back(cp(dish));
        return d;
    }
};

TEST_F(HaccpItems, CompletionGivesEachDishAndFoodstuffOneRowOnce) {
    line("찌개", "양파", "국산", "kg");
    line("찌개", "두부", "", "모");
    line("나물", "양파", "국산", "개");  // the same foodstuff in another unit
    line("나물", "", "", "kg");          // a line without a name
    line("국", "무", "", "kg");          // a dish of another day
    const Day d = day(day1, {"찌개", "나물", "", "나물"});

    haccp::mkhcdbf(d, haccp::menu_sheet);
    xbase::Table& dishes = t("hcsfdbf9");
    ASSERT_EQ(dishes.record_count(), 2u);
    for (const char* dish : {"찌개", "나물"}) {
        SCOPED_TRACE(dish);
        ASSERT_TRUE(dishes.seek(xbase::pad_bytes(cp(dish), 20)));
        for (const char* f : {"print1", "print6", "print7", "print8", "print9", "print13"})
            EXPECT_EQ(dishes.num(f), 1) << f;
        for (const char* f : {"heat", "preserve", "process1", "process3"})
            EXPECT_EQ(dishes.num(f), 0);
    }
    xbase::Table& foodstuffs = t("hcsfdbf5");
    ASSERT_EQ(foodstuffs.record_count(), 2u);
    ASSERT_TRUE(foodstuffs.seek(haccp::foodstuff_key(cp("양파"), cp("국산"), "")));
    EXPECT_EQ(shown(foodstuffs.str("fss")), "양파(국산)");
    for (const char* f : {"print2", "print4", "print5"}) EXPECT_EQ(foodstuffs.num(f), 1) << f;
    EXPECT_TRUE(foodstuffs.seek(haccp::foodstuff_key(cp("두부"), "", "")));

    // Nothing more the second time, nor for the dish rows of another source.
    haccp::mkhcdbf(d, haccp::menu_sheet);
    EXPECT_EQ(dishes.record_count(), 2u);
    EXPECT_EQ(foodstuffs.record_count(), 2u);

    // Each source reads the day's rows only.
    dated("sfdbf22", day1, "감자");
    dated("sfdbf22", "20030508", "배추");
    dated("ctdfood", "20030506", "쌀");
    dated("ctdfood", day1, "고등어");
    dated("ctdfood", "20030508", "배추");
    dated("sfdbf4", day1, "우유", "개");
    dated("sfdbf4", day1, "");
    for (int source : {2, 3, 4}) haccp::mkhcdbf(d, source);
    std::vector<std::string> names;
    foodstuffs.scan([&](xbase::Table& f) {
        names.push_back(shown(f.str("fss")));
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"감자", "고등어", "두부", "양파(국산)", "우유"}));
}

// The day of the lists: two dishes, the same foodstuff in both, one source
// row of each dated source a day before and after.
class HaccpLists : public HaccpItems {
protected:
    void SetUp() override {
        HaccpItems::SetUp();
        line("찌개", "양파", "국산", "kg");
        line("찌개", "두부", "", "모");
        line("나물", "양파", "국산", "개");
        line("나물", "시금치", "", "kg");
        line("나물", "", "", "kg");
        dated("sfdbf22", day1, "감자");
        dated("sfdbf22", day1, "감자", "개");
        dated("sfdbf22", "20030508", "무");
        dated("ctdfood", day1, "배추");
        dated("ctdfood", day1, "고등어");
        dated("ctdfood", "20030506", "쌀");
        dated("ctdfood", "20030508", "무");
        dated("sfdbf4", day1, "쌀");
        const Day d = day(day1, {"찌개", "나물"});
        for (int source : {1, 2, 3, 4}) haccp::mkhcdbf(d, source);
        set_dish("찌개", {{"process3", "1"}, {"preserve", "1"}});
        set_dish("나물", {{"preserve", "2"}});
        set_foodstuff("두부", "", {{"wash", "1"}});
        set_foodstuff("시금치", "", {{"heat", "3"}});
        set_foodstuff("양파", "국산", {{"heat", "2"}, {"disinfect", "1"}});
    }
};

TEST_F(HaccpLists, EachPageListsTheItemsOfItsKindSourceAndFilterOnce) {
    struct Case {
        const char* what;
        int page, source;
        const char* key;
        std::vector<const char*> dishes;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"dishes in grid order", 1, 1, day1, {"찌개", "나물"}, {"찌개", "나물"}},
        // Planned twice, or on two siblings of a combined path.
        {"a dish twice is listed once", 1, 1, day1, {"나물", "찌개", "나물"}, {"나물", "찌개"}},
        {"page 8 takes every dish", 8, 1, day1, {"찌개", "나물"}, {"찌개", "나물"}},
        {"heated dishes", 6, 1, day1, {"찌개", "나물"}, {"찌개"}},
        {"dishes not heated", 7, 1, day1, {"찌개", "나물"}, {"나물"}},
        {"kept samples", 13, 1, day1, {"찌개", "나물"}, {"찌개"}},
        {"a day without dishes", 1, 1, "20030508", {}, {""}},
        {"ingredients of two dishes, sorted, each once",
         2,
         1,
         day1,
         {"찌개", "나물"},
         {"두부", "시금치", "양파(국산)"}},
        {"a source outside 1 to 4 counts as 1",
         2,
         7,
         day1,
         {"찌개", "나물"},
         {"두부", "시금치", "양파(국산)"}},
        {"the cost list of the day, two units once", 2, 2, day1, {"찌개"}, {"감자"}},
        {"the orders of the day, sorted", 2, 3, day1, {"찌개"}, {"고등어", "배추"}},
        {"a day without orders", 2, 3, "20030509", {"찌개"}, {""}},
        {"the stock ledger of the day", 2, 4, day1, {"찌개"}, {"쌀"}},
        {"washed or disinfected", 4, 1, day1, {"찌개", "나물"}, {"두부", "양파(국산)"}},
        {"stored frozen", 5, 1, day1, {"찌개", "나물"}, {"시금치"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        haccp::rebuild_items(day(c.key, c.dishes), c.page, c.source);
        // The list starts on its first row in its order.
        xbase::Table& l = t("haccp123");
        const auto at = l.recno();
        l.go_top();
        EXPECT_EQ(at, l.recno());
        EXPECT_EQ(listed(), c.listed);
    }
    // The foodstuff rows carry their keys; dish rows leave them blank.
    haccp::rebuild_items(day(day1, {"찌개"}), 2, 1);
    EXPECT_EQ(shown(t("haccp123").str("foodstuffs")), "두부");
    haccp::rebuild_items(day(day1, {"찌개"}), 1, 1);
    EXPECT_EQ(t("haccp123").str("foodstuffs"), std::string(20, ' '));
}

TEST_F(HaccpLists, AHygienePageKeepsItsListAndTheIngredientFilterIsDropped) {
    add("haccp123", {{"fss", "냉장고1"}});
    haccp::rebuild_items(day(day1, {"찌개"}), 3, 1);
    EXPECT_EQ(listed(), std::vector<std::string>{"냉장고1"});

    // Page 1's ingredient list showing one dish's lines hides nothing here.
    const std::string onion = cp("양파");
    t("sfdbf3").set_filter(
        [onion](const xbase::Table& l) { return l.str("foodstuffs").starts_with(onion); });
    haccp::rebuild_items(day(day1, {"찌개", "나물"}), 2, 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"두부", "시금치", "양파(국산)"}));
}

TEST_F(HaccpLists, CellsShowTheItemsStatesAsColourValues) {
    const Day d = day(day1, {"찌개", "나물"});
    // Page 2: 두부 not set, 시금치 frozen, 양파 chilled.
    set_foodstuff("두부", "", {{"heat", "1"}, {"checkup8", "1"}, {"print2", "0"}});
    set_foodstuff("양파", "국산", {{"phf", "1"}});
    haccp::rebuild_items(d, 2, 1);
    EXPECT_EQ(cells("gcolor1"), (std::vector<long>{4259584, 16711680, 16776960}));
    EXPECT_EQ(cells("gcolor2"), (std::vector<long>{16777215, 16777215, 8388863}));
    EXPECT_EQ(cells("gcolor3"), (std::vector<long>{8454143, 16777215, 16777215}));
    EXPECT_EQ(cells("gcolor4"), (std::vector<long>{16777215, 8421440, 8421440}));

    // Page 4: washed, disinfected.
    haccp::rebuild_items(d, 4, 1);
    EXPECT_EQ(cells("gcolor1"), (std::vector<long>{4259584, 16777215}));
    EXPECT_EQ(cells("gcolor2"), (std::vector<long>{16777215, 65535}));

    // Page 5: a thawing method never set leaves the cell white.
    haccp::rebuild_items(d, 5, 1);
    EXPECT_EQ(cells("gcolor1"), std::vector<long>{16777215});
    for (const auto& [thaw, colour] :
         {std::pair{"1", 16711680L}, std::pair{"2", 16776960L}, std::pair{"3", 65535L}}) {
        set_foodstuff("시금치", "", {{"thaw", thaw}});
        haccp::rebuild_items(d, 5, 1);
        EXPECT_EQ(cells("gcolor1"), std::vector<long>{colour}) << thaw;
    }

    // Dish pages: the print cell of the page's own flag.
    set_dish("찌개", {{"print6", "0"}});
    haccp::rebuild_items(d, 8, 1);
    EXPECT_EQ(cells("gcolor4"), (std::vector<long>{8421440, 8421440}));
    set_dish("찌개", {{"print8", "0"}});
    haccp::rebuild_items(d, 8, 1);
    EXPECT_EQ(cells("gcolor4"), (std::vector<long>{16777215, 8421440}));

    // An empty list's one blank row links to nothing: white print cell.
    haccp::rebuild_items(day("20030509", {}), 2, 3);
    EXPECT_EQ(cells("gcolor4"), std::vector<long>{16777215});
}

TEST(HaccpDishColour, TheNameColourFollowsTheHazardAndTheProcessSteps) {
    struct Case {
        const char* what;
        int heat;
        std::vector<std::pair<int, int>> process;  // step, value
        long colour;
    };
    const Case cases[] = {
        {"PHF, cold, washing only, not heated", 3, {{1, 1}, {2, 1}}, 255},
        {"PHF, room temperature, nothing done", 2, {{1, 1}}, 255},
        {"PHF, cold, heated", 3, {{1, 1}, {2, 1}, {3, 1}}, 0},
        {"PHF, cold, heated and cooled", 3, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 8421440},
        {"PHF, cold, disinfected, kept before serving", 3, {{1, 1}, {2, 2}, {10, 1}}, 8421440},
        {"PHF, cold, heated, much labour", 3, {{1, 1}, {3, 1}, {12, 1}}, 16711680},
        {"PHF, hot, excessive production time", 1, {{1, 1}, {11, 1}}, 16711680},
        {"PHF, hot, not heated", 1, {{1, 1}}, 0},
        {"PHF, serving temperature not set", 0, {{1, 1}, {2, 1}}, 0},
        {"no PHF, cold, not heated", 3, {{2, 1}}, 0},
        {"no PHF, cooled: the steps count only for PHF", 3, {{4, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        haccp::DishFacts d;
        d.heat = c.heat;
        for (const auto& [step, value] : c.process)
            d.process[static_cast<std::size_t>(step)] = value;
        EXPECT_EQ(haccp::dish_colour(d), c.colour);
    }
}

TEST_F(HaccpLists, PageOneColoursTheDishNamesAndRecoloursTheCurrentOne) {
    set_dish("나물", {{"process1", "1"}, {"heat", "3"}, {"process2", "1"}, {"print1", "0"}});
    haccp::rebuild_items(day(day1, {"찌개", "나물"}), 1, 1);
    EXPECT_EQ(cells("gcolor1"), (std::vector<long>{0, 255}));
    EXPECT_EQ(cells("gcolor4"), (std::vector<long>{8421440, 16777215}));

    // The heating step ticked on the current dish.
    xbase::Table& l = t("haccp123");
    l.go(2);
    set_dish("나물", {{"process3", "1"}});
    haccp::change12();
    EXPECT_EQ(cells("gcolor1"), (std::vector<long>{0, 0}));
}

// The screen: its day refresh and its source box.
class HaccpScreenItems : public launchertest::LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        work_tables(work(), {"sfdbf22"});
        fixed_date("2003.05.07");
        // The base tables the screen opens; the ingredient lines are written
        // through the alias it reopens them under.
        const fs::path base = root() / "basedata";
        haccptest::make_base_tables(base, {{"huncstmr", "huncstmr"},
                                           {"sfdbf5", "sfdbf5"},
                                           {"<recipe>9", "sfdbf9"},
                                           {"<orderfile>", "ctfood"}});
        open_new(base, datastore::Folder::base, "<recipe>3", "sfdbf3", "sfdbf3", "sfdbf3");
        plan("20030507", "1", "찌개");
        plan("20030507", "2", "나물");
        plan("20030507", "3", "찌개");
        plan("20030508", "1", "국");
        add("sfdbf3", {{"menu", "찌개"}, {"foodstuffs", "양파"}});
        add("sfdbf3", {{"menu", "국"}, {"foodstuffs", "무"}});
        auto orders = xbase::Table::open(work() / "ctdfood.dbf");
        for (const char* name : {"배추", "고등어"}) {
            orders->append_blank();
            for (const auto& [f, v] :
                 {std::pair{"yyyy", "2003"}, std::pair{"mm", "05"}, std::pair{"dd", "07"}})
                orders->replace(f, v);
            orders->replace("foodstuffs", cp(name));
        }
    }
    void TearDown() override {
        xbase::WorkAreas::global().close_all();
        LauncherFixture::TearDown();
    }
    // The source record: model and modelid, trimmed.
    std::pair<std::string, std::string> source_record() {
        xbase::Table& lc = t("lconfig");
        lc.set_order("lc");
        if (!lc.seek(core::lconfig_key("h ", K("HACCP 기준자료")))) return {};
        return {shown(lc.str("model")), shown(lc.str("modelid"))};
    }
};

TEST_F(HaccpScreenItems, TheDayRefreshCompletesAndListsTheChosenDay) {
    haccp::Screen s;
    s.open();
    haccp::read_source(s);
    ASSERT_TRUE(s.refresh());
    EXPECT_EQ(listed(), (std::vector<std::string>{"찌개", "나물"}));
    EXPECT_EQ(t("hcsfdbf9").record_count(), 2u);
    EXPECT_EQ(t("hcsfdbf5").record_count(), 1u);
    // The source box's handler ran at the end: the record holds the item.
    EXPECT_EQ(source_record(), (std::pair<std::string, std::string>{"식단표기준", "1"}));

    // The grid stays on the row it was on.
    s.grid().go(3);
    s.headclick(5);
    s.refresh2();
    EXPECT_EQ(s.grid().recno(), 3u);
    EXPECT_EQ(listed(), std::vector<std::string>{"국"});
    EXPECT_EQ(t("hcsfdbf5").record_count(), 2u);  // 무 came with it

    // A week on: no plans, one blank row.
    ASSERT_TRUE(s.step(+1));
    EXPECT_EQ(listed(), std::vector<std::string>{""});
}

TEST_F(HaccpScreenItems, ASourceChangeOnAHygienePageStoresTheChoiceAndKeepsItsList) {
    haccp::Screen s;
    s.open();
    haccp::read_source(s);
    ASSERT_TRUE(s.refresh());
    s.activepage = 3;
    t("haccp123").zap();
    add("haccp123", {{"fss", "냉장고1"}});
    haccp::source_changed(s, 3);
    EXPECT_EQ(source_record(), (std::pair<std::string, std::string>{"발주검수서기준", "3"}));
    EXPECT_EQ(listed(), std::vector<std::string>{"냉장고1"});
    // The completion ran for the orders all the same.
    EXPECT_EQ(t("hcsfdbf5").record_count(), 3u);

    // The next foodstuff page lists the new source.
    s.activepage = 2;
    haccp::rebuild_items(s);
    EXPECT_EQ(listed(), (std::vector<std::string>{"고등어", "배추"}));

    // The choice holds for the next start of the screen.
    haccp::Screen again;
    haccp::read_source(again);
    EXPECT_EQ(again.source, 3);
}

TEST_F(HaccpScreenItems, TheSourceBoxShowsItsItemsInEitherLanguageAndTakesAStrayNumberAsOne) {
    testsupport::DialogScript dialogs;
    // Records edited by hand.
    row("h ", K("HACCP 기준자료"), "", "", "7");
    row("h ", "HACCP SourceData", "", "", "7");

    // The box as the form is created in English (the English path records
    // are not there, so the screen is not shown).
    core::g().clanguage = "english";
    {
        haccp::ui::haccp form;
        core::lcombobox* box = form.lcombobox1();
        ASSERT_EQ(box->count(), 4);
        const char* items[] = {"MenuSheet", "CookingFoodstuffs", "Order&CheckUp",
                               "InOut&Inventory"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(box->itemText(i), QString(items[i]));
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(form.logic().source, 1);
    }
    core::g().clanguage = "local";
    auto* form = new haccp::ui::haccp;
    core::lcombobox* box = form->lcombobox1();
    const char* items[] = {"식단표기준", "경비계산기준", "발주검수서기준", "입출고재고기준"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box->itemText(i), QString::fromUtf8(items[i]));
    EXPECT_EQ(box->currentIndex(), 0);
    form->show();
    QApplication::processEvents();
    // The first refresh stored the choice in force.
    EXPECT_EQ(source_record(), (std::pair<std::string, std::string>{"식단표기준", "1"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"찌개", "나물"}));

    // The user picks the orders on page 2: the list follows.
    form->logic().activepage = 2;
    int rebuilt = 0;
    QObject::connect(form, &haccp::ui::haccp::items_rebuilt, [&] { ++rebuilt; });
    form->source_chosen(3);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(listed(), (std::vector<std::string>{"고등어", "배추"}));
    EXPECT_EQ(source_record(), (std::pair<std::string, std::string>{"발주검수서기준", "3"}));

    // A day chosen by its column: the list of that day, from the same source.
    form->select_day(5);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(listed(), std::vector<std::string>{""});
    form->close();
    QApplication::processEvents();
}

}  // namespace
