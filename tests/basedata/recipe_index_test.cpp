/*
 * Tests the recipe functions against table files in a scratch program folder: nutrient totals,
 * renaming, adding and copying dishes, and inserting, moving and replacing their lines. The
 * fixture creates the tables before a test; small helpers append rows, and others read the outcome
 * back. Three things are shared between helpers and tested calls: the current row of a table, the
 * totals in row 4 of pdata, and the buffer table sfdbf31. Renaming, copying and newcal act on the
 * current row, so a test has to position the table first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basedata/food_rows.h"
#include "basedata/recipe.h"
#include "core/globals.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::InsertAt;
using basedata::KgRule;
using xbase::K;

// A program folder with an empty foodstuff master, the recipe tables of the
// base name "sfdbf" and the line and dish buffers of tempx.
class Recipes : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        const fs::path base = root() / "basedata";
        const fs::path tempx = root() / "tempx";
        fs::create_directories(base);
        fs::create_directories(tempx);
        using datastore::Folder;
        // The file names use the base name "sfdbf", while the recipe definitions are looked up
        // under the placeholder "<recipe>", since one layout serves any base name.
        make(base / "sfdbf5.dbf", datastore::table_def(Folder::base, "sfdbf5"));
        make(base / "sfdbf3.dbf", datastore::table_def(Folder::base, "<recipe>3"));
        make(base / "sfdbf9.dbf", datastore::table_def(Folder::base, "<recipe>9"));
        datastore::make_catalogue_template(tempx, "sfdbf31");
        datastore::make_catalogue_template(tempx, "sfdbf91");
        // Comes after the files are made, because t5() only fetches the already opened table by
        // its name. The recipe tables are opened through recipe() instead.
        areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    }

    static xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
    // May be called again at any time: the tests count on the current row of lines and dishes
    // surviving a repeated call, for instance when a row is appended through one call and edited
    // through the next.
    basedata::Recipe recipe() { return basedata::open_recipe("basedata", "sfdbf"); }
    xbase::Table& t5() { return areas().get("sfdbf5"); }
    // Columns start in the default order, which the tests read as calories in cell 1, protein in
    // cell 2 and vitamin C in cell 9.
    basedata::TotalContext ctx(KgRule rule = KgRule::dish_editor) {
        return {t5(), basedata::default_display_nutrients(), rule};
    }

    // The helpers take names as UTF-8 and store them as CP949.
    static std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }

    // A foodstuff row (std1 "s1"): protein is a tenth of the calories and
    // vitamin C a hundredth, so that every display column is followed.
    std::uint32_t food(const std::string& name, const std::string& unit, double calorie,
                       double loss = 0, double mass = 0) {
        return foodrows::append(t5(), name, unit, calorie, loss, mass);
    }
    // Moves the master's current row to rec, so a caller that edits the master afterwards has to
    // position it again.
    double mass_of(std::uint32_t rec) {
        t5().go(rec);
        return t5().num("mass");
    }
    // Leaves the new dish as the current row; tests follow it directly with a remove or replace on
    // that row.
    void dish(const std::string& name) {
        auto& d = recipe().dishes;
        d.append_blank();
        d.replace("menu", cp(name));
    }
    // Makes the named dish current by walking the record numbers and comparing CP949 bytes without
    // the trailing blanks of the field. When it returns false the table stands on the last row
    // tried, not where it was before.
    bool to_dish(const std::string& name) {
        auto& d = recipe().dishes;
        for (std::uint32_t rec = 1; rec <= d.record_count(); ++rec) {
            d.go(rec);
            if (xbase::rtrim(d.str("menu")) == cp(name)) return true;
        }
        return false;
    }
    // A line of the dish (std1 "s1", class "1"); its memo carries the
    // foodstuff name, so that moved contents can be followed whole.
    std::uint32_t line(const std::string& menu, const std::string& name,
                       const std::string& unit = "kg", double umass = 100) {
        // Rows are appended at the end, so the order of the calls is the stored order that
        // lines_of reports. The returned record number stays usable after the line is marked
        // deleted.
        auto& l = recipe().lines;
        l.append_blank();
        l.replace("menu", cp(menu));
        l.replace("foodstuffs", cp(name));
        l.replace("std1", "s1");
        l.replace("unit", cp(unit));
        l.replace("umass", umass);
        l.replace("ssort", "1");
        l.replace("memo", cp("note " + name));
        return l.recno();
    }
    // Record numbers of the dish in stored order; tests index into this list to name a line by its
    // position.
    std::vector<std::uint32_t> recs(const std::string& menu) {
        return basedata::dish_lines(recipe().lines, cp(menu));
    }
    // The lines of a dish in stored order as "name", with "*" in front of a
    // deleted one; a line whose memo does not belong to its name shows "?".
    std::vector<std::string> lines_of(const std::string& menu, bool with_deleted = false) {
        auto& l = recipe().lines;
        std::vector<std::string> out;
        for (auto rec : basedata::dish_lines(l, cp(menu), with_deleted)) {
            l.go(rec);
            std::string name = xbase::from_cp949(xbase::rtrim(l.str("foodstuffs")));
            const std::string memo = xbase::from_cp949(l.str("memo"));
            // An unnamed line must have an empty memo. A shift that moved the name but left the
            // memo behind would turn "B" into "B?" and fail the comparison.
            if (memo != (name.empty() ? "" : "note " + name)) name += "?";
            out.push_back((l.deleted() ? "*" : "") + name);
        }
        return out;
    }
    // Only sets the deletion mark: the row keeps its number and contents, and lines_of can still
    // list it with a star.
    void remove_line(std::uint32_t rec) {
        recipe().lines.go(rec);
        recipe().lines.remove();
    }
    std::uint32_t buffered_rows(const char* name) {
        // Opens the file by its path instead of through a work area, so the count can be taken
        // while no area holds the buffer.
        return xbase::Table::open(root() / "tempx" / (std::string(name) + ".dbf"))->record_count();
    }
    // Gives -1 when the cell holds something other than a double, so an unset cell is not mistaken
    // for a total of zero.
    static double total(std::size_t column) {
        const auto& v = core::g().pdata(4, column);
        return std::holds_alternative<double>(v) ? std::get<double>(v) : -1;
    }
    // newcal adds to whatever the cells hold, so they must be numbers before it runs. dish_total
    // clears them itself and needs no such call.
    static void zero_totals() {
        for (std::size_t i = 1; i <= 9; ++i) core::g().pdata(4, i) = 0.0;
    }

private:
    static void make(const fs::path& path, const datastore::TableDef& def) {
        xbase::Table::create(path, def.fields);
        // Building the index tags needs exclusive use, so it is done in an opening of its own
        // before SetUp opens the master shared.
        xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
};

// ---- newcal

struct NewcalCase {
    const char* what;
    const char* unit;  // of the line and its foodstuff row
    // Scaled so that 100 yields the row's full nutrient figure: 1000 at 70 calories adds 70 * 1000
    // / 100 = 700.
    double umass;
    bool in_master;  // the line's own row exists
    // Loss is a percentage taken off the amount. A mass of 0 means that no weight has been stored
    // yet; any other figure is kept.
    double calorie, loss, mass;
    bool kg_row;  // a kg row of the same name and specifications
    // Divisor of the unit ratio: 70 against 350 stores 0.2. A value of 0 is replaced by 1, so 70
    // is stored as it is.
    double kg_calorie;
    // Decides whether an upper-case "KG" counts as kilograms or as a unit of its own, which then
    // needs a ratio.
    KgRule rule;
    bool deleted;  // the line is marked deleted
    double adds;   // energy added, each time
    // Expected in the line's own master row after the first pass and again after the second. It
    // stays 0 for kg lines, which need no ratio.
    double mass_after;
};

// Energy added is calorie * umass / 100, less the loss: 350 * 100 / 100 with 20 percent waste
// gives 280. The stored weight is the row's calorie over that of the kg row, so the plan maker's
// "KG" line gets 350 / 100 = 3.5.
const NewcalCase newcal_cases[] = {
    {"kg line", "kg", 100, true, 350, 0, 0, false, 0, KgRule::dish_editor, false, 350, 0},
    {"waste takes its share", "kg", 100, true, 350, 20, 0, false, 0, KgRule::dish_editor, false,
     280, 0},
    {"unit line takes its ratio to the kg row", "개", 1000, true, 70, 0, 0, true, 350,
     KgRule::dish_editor, false, 700, 0.2},
    {"no kg row: weight 1", "개", 1000, true, 70, 0, 0, false, 0, KgRule::dish_editor, false, 700,
     1},
    {"kg row without energy divides by 1", "개", 1000, true, 70, 0, 0, true, 0, KgRule::dish_editor,
     false, 700, 70},
    {"a known weight stays", "개", 500, true, 70, 0, 0.5, true, 350, KgRule::dish_editor, false,
     350, 0.5},
    {"KG is kg for the dish editor", "KG", 100, true, 350, 0, 0, true, 100, KgRule::dish_editor,
     false, 350, 0},
    {"KG is a unit for the plan maker", "KG", 100, true, 350, 0, 0, true, 100, KgRule::plan_maker,
     false, 350, 3.5},
    {"key missing from the master", "개", 1000, false, 70, 0, 0, true, 350, KgRule::dish_editor,
     false, 0, 0},
    {"deleted line", "개", 1000, true, 70, 0, 0, true, 350, KgRule::dish_editor, true, 0, 0},
};

// Runs the table of cases in one master, checking the totals in three columns and the weight
// written back to the foodstuff row.
TEST_F(Recipes, NewcalAddsPerPersonAmountsAndStoresTheUnitRatioOnce) {
    int n = 0;
    for (const auto& c : newcal_cases) {
        SCOPED_TRACE(c.what);
        // A separate name for each case, since the rows of earlier cases remain in the master and
        // could otherwise serve as the kg row.
        const std::string name = "food" + std::to_string(++n);
        const std::string unit = c.unit;
        if (c.kg_row) food(name, "kg", c.kg_calorie);
        // Stays 0 when the line's own row is to be missing; the weight check below is then
        // skipped, as there is no row to read.
        const std::uint32_t own = c.in_master ? food(name, unit, c.calorie, c.loss, c.mass) : 0;
        // A row of another name that sorts right after: never the kg row.
        food(name + "x", "kg", 999);
        const std::uint32_t rec = line("d" + name, name, unit, c.umass);
        if (c.deleted) remove_line(rec);
        // The second pass meets the weight stored by the first. Both the amounts and the weight
        // must come out the same, so the ratio is neither applied again nor recomputed to another
        // value.
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            zero_totals();
            // newcal takes no record number; it works on the current line, even one that is marked
            // deleted.
            recipe().lines.go(rec);
            basedata::newcal(recipe().lines, ctx(c.rule));
            EXPECT_NEAR(total(1), c.adds, 1e-9);
            EXPECT_NEAR(total(2), c.adds / 10, 1e-9);
            EXPECT_NEAR(total(9), c.adds / 100, 1e-9);
            if (own) {
                EXPECT_NEAR(mass_of(own), c.mass_after, 1e-9);
            }
        }
    }
}

// The unit ratio comes from whichever nutrient stands in the first column, not from calories as
// such.
TEST_F(Recipes, TheFirstDisplayNutrientIsTheReferenceOfTheRatio) {
    food("두부", "kg", 350);  // protein 35
    const auto own = food("두부", "모", 70);
    t5().go(own);
    // The helper's protein of 7 would give 7 / 35 = 0.2, the same as 70 / 350 for calories. With
    // 14 the two differ, and only a ratio taken from protein gives 0.4.
    t5().replace("protein", 14);
    line("찌개", "두부", "모", 1000);
    auto c = ctx();
    std::swap(c.columns[0], c.columns[1]);  // protein first
    basedata::dish_total(recipe().lines, K("찌개"), c);
    EXPECT_NEAR(mass_of(own), 0.4, 1e-9);
    // The swapped columns also swap the cells: protein 14 * 1000 / 100 = 140 comes first, calories
    // 700 second.
    EXPECT_NEAR(total(1), 140, 1e-9);
    EXPECT_NEAR(total(2), 700, 1e-9);
}

// Also checks that a dish total leaves the current line and the cells beyond the nutrients alone.
TEST_F(Recipes, DishTotalStartsFromZeroAndSkipsDeletedAndOtherLines) {
    food("쌀", "kg", 350);
    food("콩", "kg", 400);
    food("김", "kg", 100);
    line("밥", "쌀", "kg", 100);
    line("국", "김", "kg", 100);  // another dish's line between
    const auto gone = line("밥", "김", "kg", 100);
    line("밥", "콩", "kg", 50);
    remove_line(gone);
    // A leftover figure that would show up as 1550 if the total did not start from zero.
    core::g().pdata(4, 1) = 1000.0;
    core::g().pdata(4, 10) = 5.0;  // the dish card's own cell
    const auto at = recipe().lines.recno();
    basedata::dish_total(recipe().lines, K("밥"), ctx());
    // Rice gives 350 * 100 / 100 and beans 400 * 50 / 100. The deleted line and the other dish's
    // line would each have added 100.
    EXPECT_NEAR(total(1), 350 + 200, 1e-9);
    EXPECT_NEAR(total(2), 55, 1e-9);
    EXPECT_EQ(std::get<double>(core::g().pdata(4, 10)), 5.0);
    EXPECT_EQ(recipe().lines.recno(), at);
    basedata::dish_total(recipe().lines, "없는요리", ctx());
    // A dish without lines still clears the cells, so the previous 550 does not remain on show.
    EXPECT_EQ(total(1), 0);
}

// ---- Dish operations

TEST_F(Recipes, RenameRefusesATakenNameAndMovesEveryLineOtherwise) {
    dish("국");
    dish("밥");
    dish("떡");
    recipe().dishes.remove();  // a deleted dish still holds its name
    line("국", "a");
    remove_line(line("국", "b"));
    line("밥", "c");
    ASSERT_TRUE(to_dish("국"));
    auto r = recipe();
    // The cases are another dish's name, the same name behind leading blanks, a name held by a
    // deleted dish, and the dish's own present name.
    for (const char* taken : {"밥", "  밥", "떡", "국"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(basedata::rename_dish(r, K(taken)));
        EXPECT_EQ(xbase::rtrim(r.dishes.str("menu")), K("국"));
        EXPECT_EQ(lines_of("국", true), (std::vector<std::string>{"a", "*b"}));
    }
    // The dish list's filter does not hide a name from the check.
    r.dishes.set_filter(
        [](const xbase::Table& t) { return t.str("menu") != basedata::dish_key(K("밥")); });
    EXPECT_FALSE(basedata::rename_dish(r, K("밥")));

    // Leading blanks are dropped from the stored name, and the lines follow under the trimmed one,
    // the deleted line included.
    EXPECT_TRUE(basedata::rename_dish(r, K("  된장국")));
    EXPECT_EQ(r.dishes.str("menu"), basedata::dish_key(K("된장국")));
    EXPECT_EQ(lines_of("된장국", true), (std::vector<std::string>{"a", "*b"}));
    EXPECT_TRUE(lines_of("국", true).empty());
    EXPECT_EQ(lines_of("밥"), std::vector<std::string>{"c"});
}

// At most one dish with a blank name exists: a second add returns the row made by the first.
TEST_F(Recipes, AddReusesTheUnnamedDishAndClearsTheListFilter) {
    dish("국");
    auto r = recipe();
    const auto added = basedata::add_dish(r);
    EXPECT_EQ(r.dishes.record_count(), 2u);
    EXPECT_EQ(r.dishes.str("menu"), std::string(20, ' '));
    // Hides just the unnamed dish. A search that kept to this filter would miss it and append a
    // third row.
    r.dishes.set_filter([](const xbase::Table& t) { return !xbase::trim(t.str("menu")).empty(); });
    to_dish("국");
    EXPECT_EQ(basedata::add_dish(r), added);
    EXPECT_EQ(r.dishes.record_count(), 2u);
}

// The copy carries the dish's own fields as well as its lines, and both buffers end up empty and
// released.
TEST_F(Recipes, CopyNamesTheDishTwoDashWithEveryLineAndRefusesAnExistingName) {
    const std::string name = "가나다라마바사아자차";  // 20 bytes
    dish(name);
    recipe().dishes.replace("cook", "boil");
    line(name, "a");
    // The deleted line is copied too and arrives unmarked, while the original keeps its mark.
    remove_line(line(name, "b"));
    line(name, "c");
    line("other", "z");
    ASSERT_TRUE(to_dish(name));
    auto r = recipe();
    ASSERT_TRUE(basedata::copy_dish(r));

    // "2-" takes two of the field's 20 bytes, leaving 18 for nine two-byte characters, so the
    // tenth is dropped.
    const std::string copy = "2-가나다라마바사아자";
    EXPECT_EQ(r.dishes.str("menu"), basedata::dish_key(cp(copy)));
    EXPECT_EQ(r.dishes.str("cook"), "boil");
    EXPECT_EQ(lines_of(copy, true), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(lines_of(name, true), (std::vector<std::string>{"a", "*b", "c"}));
    EXPECT_EQ(buffered_rows("sfdbf31"), 0u);
    EXPECT_EQ(buffered_rows("sfdbf91"), 0u);
    EXPECT_FALSE(areas().used("sfdbf31"));

    // Copied again, the name exists: nothing changes.
    ASSERT_TRUE(to_dish(name));
    const auto dishes = r.dishes.record_count(), lines = r.lines.record_count();
    EXPECT_FALSE(basedata::copy_dish(r));
    EXPECT_EQ(r.dishes.record_count(), dishes);
    EXPECT_EQ(r.lines.record_count(), lines);
}

// The buffer must be obtained before anything is written: when that fails, neither a dish nor a
// line is added.
TEST_F(Recipes, CopyWaitsWhileTheBufferIsHeldElsewhere) {
    dish("국");
    line("국", "a");
    areas().use(root() / "tempx", "sfdbf31", "sfdbf31", xbase::OpenMode::exclusive);
    ASSERT_TRUE(to_dish("국"));
    auto r = recipe();
    EXPECT_FALSE(basedata::copy_dish(r));
    EXPECT_EQ(r.dishes.record_count(), 1u);
    EXPECT_EQ(r.lines.record_count(), 1u);
    // The failed copy must not close a work area that it did not open itself.
    EXPECT_TRUE(areas().used("sfdbf31"));
}

// The buffer outlives the copy call and is emptied by the paste, so a repeated paste adds nothing.
// Deleted lines count in both figures and are pasted unmarked.
TEST_F(Recipes, BufferCopyKeepsTheLinesUntilOnePasteUsesThemUp) {
    line("A", "a");
    remove_line(line("A", "b"));
    line("B", "z");
    auto r = recipe();
    EXPECT_EQ(basedata::copy_lines_to_buffer(r, "A"), 2u);
    EXPECT_EQ(r.lines.record_count(), 3u);
    EXPECT_EQ(buffered_rows("sfdbf31"), 2u);
    EXPECT_FALSE(areas().used("sfdbf31"));
    EXPECT_EQ(basedata::paste_buffer_lines(r, "B"), 2u);
    EXPECT_EQ(lines_of("B", true), (std::vector<std::string>{"z", "a", "b"}));
    EXPECT_EQ(lines_of("A", true), (std::vector<std::string>{"a", "*b"}));
    EXPECT_EQ(basedata::paste_buffer_lines(r, "B"), 0u);
    EXPECT_EQ(lines_of("B").size(), 3u);
}

// ---- Line operations

TEST_F(Recipes, InsertShiftsTheLinesFromItsPlaceAndLeavesABlankClassFiveLine) {
    struct Case {
        const char* dish;
        InsertAt where;
        int at;  // position of the current line
        std::vector<std::string> after;
    } cases[] = {
        {"d1", InsertAt::after, 1, {"A", "B", "", "C"}},
        {"d2", InsertAt::before, 1, {"A", "", "B", "C"}},
        {"d3", InsertAt::after, 2, {"A", "B", "C", ""}},
        {"d4", InsertAt::before, 0, {"", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dish);
        for (const char* n : {"A", "B", "C"}) line(c.dish, n);
        const std::string other = std::string("x") + c.dish;
        // Stored behind the dish's three lines, so the row gained by the insert lies beyond it.
        // Shifting contents by consecutive record numbers would overwrite this line.
        line(other, "X");
        auto r = recipe();
        // In the first case the current line is B at position 1. Inserting after it moves C into
        // the new last row and blanks C's old one, whose number is returned.
        const auto blank = basedata::insert_line(r, c.dish, recs(c.dish)[c.at], c.where);
        EXPECT_EQ(lines_of(c.dish), c.after);
        r.lines.go(blank);
        EXPECT_EQ(xbase::trim(r.lines.str("foodstuffs")), "");
        EXPECT_EQ(r.lines.str("ssort"), "5");
        EXPECT_EQ(r.lines.num("umass"), 0);
        EXPECT_EQ(lines_of(other), std::vector<std::string>{"X"});
    }
    EXPECT_EQ(buffered_rows("sfdbf31"), 0u);
    auto r = recipe();
    // With no line to stand on, record number 0 is accepted and the blank becomes the dish's first
    // line.
    EXPECT_NE(basedata::insert_line(r, "empty", 0, InsertAt::after), 0u);
    EXPECT_EQ(lines_of("empty"), std::vector<std::string>{""});
    // Held elsewhere: nothing.
    areas().use(root() / "tempx", "sfdbf31", "sfdbf31", xbase::OpenMode::exclusive);
    // A return of 0 means that nothing was inserted; the dish still has the four lines from the
    // first case.
    EXPECT_EQ(basedata::insert_line(r, "d1", recs("d1")[0], InsertAt::after), 0u);
    EXPECT_EQ(lines_of("d1").size(), 4u);
}

// The moved line ends at the target's position and the lines between close up by one. Going down,
// A from 0 to 3 gives B C D A E; going up, D from 3 to 1 gives A D B C E.
TEST_F(Recipes, MoveCarriesTheWholeLineToTheTargetPlace) {
    struct Case {
        const char* dish;
        int from, to;
        std::vector<std::string> after;
    } cases[] = {
        {"m1", 0, 3, {"B", "C", "D", "A", "E"}},
        {"m2", 3, 1, {"A", "D", "B", "C", "E"}},
        {"m3", 4, 0, {"E", "A", "B", "C", "D"}},
        {"m4", 2, 2, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dish);
        for (const char* n : {"A", "B", "C", "D", "E"}) line(c.dish, n);
        auto r = recipe();
        const auto before = recs(c.dish);
        const auto move = basedata::pick_line(r, c.dish, before[c.from]);
        ASSERT_TRUE(move);
        // The buffer is not held between picking and putting, so other operations can open it in
        // the meantime.
        EXPECT_FALSE(areas().used("sfdbf31"));
        // Putting a line on its own place, as in the last case, leaves the order alone and still
        // counts as done.
        EXPECT_TRUE(basedata::put_line(r, *move, c.dish, before[c.to]));
        EXPECT_EQ(lines_of(c.dish), c.after);
        EXPECT_EQ(recs(c.dish), before);  // contents move, rows stay
        EXPECT_EQ(buffered_rows("sfdbf31"), 0u);
    }
}

// The dish editor shows deleted lines: there a line's mark moves with its
// contents, so that no line is recalled or deleted by an insert or a move.
TEST_F(Recipes, InsertAndMoveCarryTheDeletionMarkWithTheLine) {
    const bool hidden = xbase::deleted_hidden();
    // With deleted rows shown, recs lists them too, and the positions used below count marked
    // lines.
    xbase::set_deleted_hidden(false);
    for (const char* n : {"A", "B", "C"}) line("ins", n);
    remove_line(recs("ins")[1]);
    auto r = recipe();
    basedata::insert_line(r, "ins", recs("ins")[0], InsertAt::after);
    EXPECT_EQ(lines_of("ins", true), (std::vector<std::string>{"A", "", "*B", "C"}));

    for (const char* n : {"A", "B", "C", "D"}) line("mov", n);
    remove_line(recs("mov")[0]);
    // Taken after A is marked: index 0 is still the deleted A and index 2 is C, so the move should
    // give B, C, deleted A, D.
    const auto before = recs("mov");
    const auto move = basedata::pick_line(r, "mov", before[0]);
    ASSERT_TRUE(move);
    EXPECT_TRUE(basedata::put_line(r, *move, "mov", before[2]));
    EXPECT_EQ(lines_of("mov", true), (std::vector<std::string>{"B", "C", "*A", "D"}));
    xbase::set_deleted_hidden(hidden);
}

// A move spans two calls, and the lines may change in between. put_line has to compare the present
// state with what pick_line saw and refuse when they differ.
TEST_F(Recipes, MoveChangesNothingWhenTheSecondPressFindsOtherLines) {
    const std::vector<std::string> abc{"A", "B", "C"};
    auto r = recipe();
    auto fill = [&](const std::string& d) {
        for (const char* n : {"A", "B", "C"}) line(d, n);
        return recs(d);
    };
    {
        SCOPED_TRACE("onto another dish");
        const auto one = fill("one"), two = fill("two");
        const auto move = basedata::pick_line(r, "one", one[0]);
        ASSERT_TRUE(move);
        EXPECT_FALSE(basedata::put_line(r, *move, "two", two[2]));
        EXPECT_EQ(lines_of("one"), abc);
        EXPECT_EQ(lines_of("two"), abc);
        EXPECT_EQ(buffered_rows("sfdbf31"), 0u);
    }
    {
        SCOPED_TRACE("a line added since");
        const auto l = fill("added");
        const auto move = basedata::pick_line(r, "added", l[0]);
        // Adds a blank fourth line, so the dish no longer has the lines that were there at the
        // pick.
        basedata::append_line(r, "added");
        EXPECT_FALSE(basedata::put_line(r, *move, "added", l[2]));
        EXPECT_EQ(lines_of("added"), (std::vector<std::string>{"A", "B", "C", ""}));
    }
    {
        SCOPED_TRACE("a line removed and another added since");
        const auto l = fill("swapped");
        const auto move = basedata::pick_line(r, "swapped", l[0]);
        // The dish has three visible lines again after this and the next call, so comparing the
        // number of lines would not reveal the change.
        remove_line(l[1]);
        line("swapped", "N");
        EXPECT_FALSE(basedata::put_line(r, *move, "swapped", l[2]));
        EXPECT_EQ(lines_of("swapped"), (std::vector<std::string>{"A", "C", "N"}));
    }
    {
        SCOPED_TRACE("the buffer refilled by the dish copy");
        const auto l = fill("refilled");
        fill("source");
        const auto move = basedata::pick_line(r, "refilled", l[0]);
        // The buffer now belongs to the dish copy. The refused move must leave these three lines
        // in it for the paste that follows.
        basedata::copy_lines_to_buffer(r, "source");
        EXPECT_FALSE(basedata::put_line(r, *move, "refilled", l[2]));
        EXPECT_EQ(lines_of("refilled"), abc);
        EXPECT_EQ(basedata::paste_buffer_lines(r, "target"), 3u);  // kept for its paste
    }
    {
        SCOPED_TRACE("a single line");
        const auto rec = line("single", "A");
        const auto move = basedata::pick_line(r, "single", rec);
        ASSERT_TRUE(move);
        // With only one line there is nowhere to move to and the answer is false, unlike the
        // same-place move among five lines above.
        EXPECT_FALSE(basedata::put_line(r, *move, "single", rec));
        EXPECT_EQ(lines_of("single"), std::vector<std::string>{"A"});
    }
    // A record number that is not a line of the dish yields no move at all.
    EXPECT_FALSE(basedata::pick_line(r, "single", 9999));
}

// The replacement goes through only if the line still has the key the caller expects; otherwise
// neither the line nor the totals change.
TEST_F(Recipes, APickedFoodstuffReplacesTheKeyAndTotalsTheDishAgain) {
    food("쌀", "kg", 350);
    food("콩", "kg", 400);
    const auto rec = line("밥", "쌀", "kg", 100);
    auto r = recipe();
    auto key = [](const char* name) {
        // The key is 20 bytes of name, 20 of specification and 4 of unit, padded after conversion
        // to CP949 so that each part starts at a fixed byte.
        return xbase::pad_bytes(K(name), 20) + xbase::pad_bytes("s1", 20) + "kg  ";
    };
    zero_totals();
    r.lines.go(rec);
    // The picked entry has display text behind its key, which must not end up in the fields. The
    // expected key names beans while the line holds rice, so the call refuses.
    EXPECT_FALSE(basedata::set_line_foodstuff(r, key("콩") + K("콩(s1)"), key("콩"), ctx()));
    EXPECT_EQ(xbase::rtrim(r.lines.str("foodstuffs")), K("쌀"));
    EXPECT_EQ(total(1), 0);
    EXPECT_TRUE(basedata::set_line_foodstuff(r, key("콩") + K("콩(s1)"), key("쌀"), ctx()));
    r.lines.go(rec);
    EXPECT_EQ(xbase::rtrim(r.lines.str("foodstuffs")), K("콩"));
    EXPECT_EQ(xbase::rtrim(r.lines.str("std1")), "s1");
    EXPECT_EQ(r.lines.str("unit"), "kg  ");
    // The line keeps its amount of 100, so the new foodstuff gives 400 * 100 / 100.
    EXPECT_NEAR(total(1), 400, 1e-9);
}

}  // namespace
