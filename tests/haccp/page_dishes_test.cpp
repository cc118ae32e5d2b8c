// Record page 1 of the HACCP screen: a dish's classes derived from its
// ingredients' flags each time it is shown, the changes written at once into
// the dish and foodstuff rows, the dish's colour in the list after every
// change, and the page's controls in the screen.

#include "haccp/page_dishes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "../support/typing.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "datastore/catalogue.h"
#include "haccp/items.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp/ui/page_dishes.h"
#include "haccp/ui/record_page.h"
#include "haccp_fixture.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }
std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }

constexpr long red = 255, printed = 8421440, blue = 16711680, black = 0;

using haccptest::make_table;

void line(const char* alias, const char* dish, const char* name, const char* std1 = "") {
    xbase::Table& l = t(alias);
    l.append_blank();
    l.replace("menu", cp(dish));
    l.replace("foodstuffs", cp(name));
    l.replace("std1", cp(std1));
    l.commit();
}

int dish_field(const char* dish, const char* field) {
    xbase::Table& d = t(haccp::dish_alias);
    d.set_order(haccp::dish_alias);
    EXPECT_TRUE(d.seek(xbase::pad_bytes(cp(dish), 20))) << dish;
    return static_cast<int>(d.num(field));
}

// A flag of a foodstuff row set as another page sets it.
void set_foodstuff(const char* name, const char* field, int value) {
    xbase::Table& f = t(haccp::foodstuff_alias);
    f.set_order(haccp::foodstuff_alias);
    ASSERT_TRUE(f.seek(haccp::foodstuff_key(cp(name), "", ""))) << name;
    haccp::write_field(haccp::foodstuff_alias, field, static_cast<double>(value));
}

int foodstuff_field(const char* name, const char* field) {
    xbase::Table& f = t(haccp::foodstuff_alias);
    f.set_order(haccp::foodstuff_alias);
    EXPECT_TRUE(f.seek(haccp::foodstuff_key(cp(name), "", ""))) << name;
    return static_cast<int>(f.num(field));
}

// The list row of a dish and its name colour.
std::uint32_t list_row(const char* dish) {
    std::uint32_t found = 0;
    t(haccp::list_alias).scan([&](xbase::Table& l) {
        if (xbase::rtrim(l.str("fss")) == cp(dish)) found = l.recno();
        return found == 0;
    });
    return found;
}
long colour(const char* dish) {
    xbase::Table& l = t(haccp::list_alias);
    l.go(list_row(dish));
    return static_cast<long>(l.num("gcolor1"));
}

class DishPage : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        const fs::path base = root() / "basedata";
        fs::create_directories(base);
        haccp::open_store(base, "sfdbf");
        haccp::open_scratch(root() / "tempx");
        make_table(base, datastore::Folder::base, "<recipe>3", "sfdbf3");
        xbase::WorkAreas::global().use(base, "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "sfdbf3");
        // A cold starter, a dish sharing one of its foodstuffs, another dish.
        line("sfdbf3", "냉채", "오이");
        line("sfdbf3", "냉채", "새우");
        line("sfdbf3", "무침", "새우");
        line("sfdbf3", "국", "무");
        day.key = "20030507";
        for (const char* d : {"냉채", "무침"}) day.dishes.push_back(cp(d));
        haccp::mkhcdbf(day, haccp::menu_sheet);
        haccp::rebuild_items(day, 1, haccp::menu_sheet);
    }
    haccp::DishShown show(const char* dish) { return haccp::show_dish("sfdbf3", list_row(dish)); }
    haccp::Day day;
};

TEST_F(DishPage, OneDishStepByStepStoresItsClassesAndTakesItsColour) {
    set_foodstuff("오이", "phf", 1);
    haccp::DishShown d = show("냉채");
    ASSERT_NE(d.dish, 0u);
    ASSERT_EQ(d.ingredients.size(), 2u);  // not the line of 무침
    EXPECT_EQ(d.phf_count, 1);
    EXPECT_EQ(dish_field("냉채", "process1"), 1);
    EXPECT_EQ(dish_field("냉채", "process2"), 0);
    // Derived, but not yet recoloured.
    EXPECT_EQ(colour("냉채"), black);

    struct Step {
        const char* what;
        int heat, process, on;
        long colour;
    };
    const Step steps[] = {
        {"served cold, no heating step", 3, 0, 0, red},
        {"a cooling step does not help", 0, 4, 1, red},
        {"heating with cooling", 0, 3, 1, printed},
        {"heating alone", 0, 4, 0, black},
        {"served hot", 1, 0, 0, black},
        {"hot but too long in production", 0, 11, 1, blue},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.heat)
            ASSERT_TRUE(haccp::set_heat(d, s.heat));
        else
            ASSERT_TRUE(haccp::set_process(d, s.process, s.on == 1));
        EXPECT_EQ(colour("냉채"), s.colour);
    }
    EXPECT_EQ(dish_field("냉채", "heat"), 1);
    EXPECT_EQ(dish_field("냉채", "process3"), 1);
    EXPECT_EQ(dish_field("냉채", "process4"), 0);
    EXPECT_EQ(dish_field("냉채", "process11"), 1);

    // Wash on one ingredient, DIF on the other, then Wash cleared.
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 0, haccp::IngredientFlag::wash, true));
    EXPECT_EQ(dish_field("냉채", "process2"), 1);
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 1, haccp::IngredientFlag::disinfect, true));
    EXPECT_EQ(dish_field("냉채", "process2"), 3);
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 0, haccp::IngredientFlag::wash, false));
    EXPECT_EQ(dish_field("냉채", "process2"), 2);
    EXPECT_EQ(foodstuff_field("오이", "wash"), 0);
    EXPECT_EQ(foodstuff_field("새우", "disinfect"), 1);

    // Cold again without heating or disinfection: red, until its only PHF
    // box is cleared.
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 1, haccp::IngredientFlag::disinfect, false));
    ASSERT_TRUE(haccp::set_process(d, 3, false));
    ASSERT_TRUE(haccp::set_process(d, 11, false));
    ASSERT_TRUE(haccp::set_heat(d, 3));
    EXPECT_EQ(colour("냉채"), red);
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 0, haccp::IngredientFlag::phf, false));
    EXPECT_EQ(dish_field("냉채", "process1"), 0);
    EXPECT_EQ(foodstuff_field("오이", "phf"), 0);
    EXPECT_EQ(colour("냉채"), black);

    // The kept sample is stored and leaves the colour alone.
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 0, haccp::IngredientFlag::phf, true));
    ASSERT_TRUE(haccp::set_preserve(d, 1));
    EXPECT_EQ(dish_field("냉채", "preserve"), 1);
    EXPECT_EQ(colour("냉채"), red);
}

TEST_F(DishPage, AFoodstuffMarkedElsewhereCountsWhenTheDishIsShownAndColoursAtTheRebuild) {
    haccp::DishShown d = show("무침");
    ASSERT_TRUE(haccp::set_heat(d, 3));
    EXPECT_EQ(dish_field("무침", "process1"), 0);
    EXPECT_EQ(colour("무침"), black);

    // Page 2 marks 새우 PHF; the dish is shown again on page 1.
    set_foodstuff("새우", "phf", 1);
    d = show("무침");
    EXPECT_EQ(dish_field("무침", "process1"), 1);
    EXPECT_EQ(colour("무침"), black);
    haccp::rebuild_items(day, 1, haccp::menu_sheet);
    EXPECT_EQ(colour("무침"), red);

    // "No" on page 2: not a PHF dish any more.
    set_foodstuff("새우", "phf", 2);
    d = show("무침");
    EXPECT_EQ(d.ingredients[0].phf, 2);
    EXPECT_EQ(dish_field("무침", "process1"), 0);
}

TEST_F(DishPage, LinesWithoutAFoodstuffRowAFoodstuffTwiceAndABlankRow) {
    // A line of a foodstuff with no row (made after the completion), and
    // one foodstuff on two lines.
    line("sfdbf3", "냉채", "당근");
    line("sfdbf3", "냉채", "오이");
    set_foodstuff("오이", "phf", 1);
    haccp::DishShown d = show("냉채");
    ASSERT_EQ(d.ingredients.size(), 4u);
    EXPECT_EQ(d.phf_count, 2);  // 오이 on two lines
    const auto carrot = std::find_if(d.ingredients.begin(), d.ingredients.end(),
                                     [](const haccp::Ingredient& i) { return i.item == 0; });
    ASSERT_NE(carrot, d.ingredients.end());
    const std::size_t no_row = static_cast<std::size_t>(carrot - d.ingredients.begin());
    const auto foodstuffs = t(haccp::foodstuff_alias).record_count();
    EXPECT_FALSE(haccp::set_ingredient_flag(d, no_row, haccp::IngredientFlag::phf, true));
    EXPECT_EQ(t(haccp::foodstuff_alias).record_count(), foodstuffs);
    EXPECT_EQ(d.phf_count, 2);

    // Clearing the foodstuff on one of its lines clears it on both: the dish
    // has no PHF ingredient left.
    ASSERT_TRUE(haccp::set_ingredient_flag(d, 0, haccp::IngredientFlag::phf, false));
    EXPECT_EQ(d.phf_count, 0);
    EXPECT_EQ(d.ingredients[3].phf, 0);
    EXPECT_EQ(dish_field("냉채", "process1"), 0);

    // A day without dishes: one blank row that shows and stores nothing.
    haccp::Day empty;
    empty.key = "20030508";
    haccp::rebuild_items(empty, 1, haccp::menu_sheet);
    haccp::DishShown none = haccp::show_dish("sfdbf3", 1);
    EXPECT_EQ(none.dish, 0u);
    EXPECT_TRUE(none.ingredients.empty());
    EXPECT_FALSE(haccp::set_heat(none, 1));
    EXPECT_FALSE(haccp::set_process(none, 3, true));
    EXPECT_FALSE(haccp::set_preserve(none, 1));
}

// In the screen: page 1's controls over the screen's tables.
class DishPageForm : public haccptest::ScreenFolder {
protected:
    void SetUp() override {
        ScreenFolder::SetUp();
        node("g ", "1112", "석식", "dinner");
        work_tables(dinner());
        const fs::path base = root() / "basedata";
        haccptest::make_base_tables(base, {{"<recipe>3", "abc3"}, {"<recipe>9", "abc9"}});
        // The dinner reads another recipe table.
        row("f ", K("메뉴 File"), "1112", "", "abc");
        for (const auto& [file, food] : {std::pair{"sfdbf3", "오이"}, std::pair{"abc3", "배추"}}) {
            auto lines = xbase::Table::open(base / (std::string(file) + ".dbf"));
            for (const char* name : {food, "새우"}) {
                lines->append_blank();
                lines->replace("menu", K("냉채"));
                lines->replace("foodstuffs", cp(name));
            }
        }
        plan("20030510", "1", "냉채");
        auto dinner_plan = xbase::Table::open(dinner() / "sfdbf1.dbf");
        dinner_plan->append_blank();
        for (const auto& [f, v] :
             {std::pair{"yyyy", "2003"}, std::pair{"mm", "05"}, std::pair{"dd", "10"},
              std::pair{"n", "1"}, std::pair{"id2", "1112 "}})
            dinner_plan->replace(f, v);
        dinner_plan->replace("menu", K("냉채"));
    }
    fs::path dinner() const { return root() / "workdata/school/hall/line1/dinner/y2003"; }
    static QString names(haccp::ui::IngredientModel* m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 3), Qt::DisplayRole).toString();
        return out.join(',');
    }
};

TEST_F(DishPageForm, PageOneShowsTheDishAndWritesItsControlsAtOnce) {
    auto* form = new haccp::ui::haccp;
    form->show();
    QApplication::processEvents();
    haccp::ui::record_page* page = form->record(1);
    auto* own = page->findChild<haccp::ui::page_dishes*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->ltextbox1()->text(), QString::fromUtf8("냉채"));
    haccp::ui::IngredientModel* m = own->ingredients();
    ASSERT_EQ(names(m), QString::fromUtf8("오이,새우"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("소독"));
    EXPECT_EQ(own->lcheckbox(8)->text(), QString::fromUtf8("냉각 공정"));
    EXPECT_EQ(own->lcheckbox(13)->text(), "");
    EXPECT_EQ(own->loptiongroup1()->button(3)->text(), QString::fromUtf8("찬음식"));
    // Nothing set yet: no option chosen.
    EXPECT_EQ(own->loptiongroup1()->value(), 0);
    EXPECT_EQ(own->loptiongroup3()->value(), 0);

    // Enter moves on from the list's controls through the ingredients and
    // the boxes the user sets.
    page->spinner1()->setFocus();
    for (QWidget* next :
         std::initializer_list<QWidget*>{own->lgrid1(), own->lcheckbox(7), own->lcheckbox(8)}) {
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }

    // PHF "No" is drawn apart from "not set"; a click ticks it.
    set_foodstuff("새우", "phf", 2);
    form->select_day(7);  // the same day, shown again after a rebuild
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ASSERT_TRUE(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(foodstuff_field("새우", "phf"), 1);
    EXPECT_TRUE(own->lcheckbox(5)->isChecked());

    // Served cold: the list draws the dish red at once, and the list stays on it.
    own->loptiongroup1()->button(3)->click();
    EXPECT_EQ(dish_field("냉채", "heat"), 3);
    auto* list = page->list_model();
    EXPECT_EQ(list->data(list->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(page->list()->currentIndex().row(), 0);
    own->lcheckbox(7)->click();
    EXPECT_EQ(dish_field("냉채", "process3"), 1);
    EXPECT_EQ(list->data(list->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    own->loptiongroup3()->button(2)->click();
    EXPECT_EQ(dish_field("냉채", "preserve"), 2);

    // The dinner's tab: page 1 reads the dinner's recipe table.
    form->tab_clicked(3);
    QApplication::processEvents();
    EXPECT_EQ(own->ltextbox1()->text(), QString::fromUtf8("냉채"));
    EXPECT_EQ(names(m), QString::fromUtf8("배추,새우"));
    form->close();
    QApplication::processEvents();
}

TEST_F(DishPageForm, PageOneCaptionsInEnglish) {
    core::g().clanguage = "english";
    haccp::ui::haccp form;
    auto* own = form.record(1)->findChild<haccp::ui::page_dishes*>();
    ASSERT_NE(own, nullptr);
    const char* boxes[] = {"PHF",
                           "Wash,Disinfect",
                           "Heating Process",
                           "Cooling Process",
                           "ReHeating Process",
                           "RawAdd AfterCooking",
                           "HeatedColdMix",
                           "RawVegetable with DoneMeat",
                           "",
                           "Stay/Provide",
                           "ExcessiveTime",
                           "ExcessiveLabor"};
    for (int n = 5; n <= 16; ++n) EXPECT_EQ(own->lcheckbox(n)->text(), boxes[n - 5]) << n;
    EXPECT_EQ(own->ingredients()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Foodstuffs");
    EXPECT_EQ(own->loptiongroup1()->button(2)->text(), "Roomdegree");
    EXPECT_EQ(own->loptiongroup3()->button(1)->text(), "Yes");
    core::g().clanguage = "local";
}

}  // namespace
