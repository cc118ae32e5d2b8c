// Look-ups through the index: the foodstuff found by key and by a typed
// text, the nutrient list the set-up writes with the columns it gives, and
// the nutrition standard of a work path.

#include <gtest/gtest.h>

#include "basedata/foodstuff.h"
#include "basedata/nutrition_standard.h"
#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using xbase::K;
namespace f5 = basedata::f5;

// Shared base of the fixtures below: it builds real tables with their index tags in the scratch
// folder and leaves them open in the global work areas, where the functions under test look them
// up by name.
class Indexed : public testfolder::ProgramFolder {
protected:
    // Fields and tags come from the catalogue, so a table here has the layout and index the
    // program defines. The tags are built through an exclusive open whose result is not kept, and
    // only then is the table opened shared under its own name. An empty `order` means record
    // order.
    void table(std::string_view name, datastore::Folder folder, std::string_view order) {
        const auto& def = datastore::table_def(folder, name);
        const auto path = root() / (std::string(name) + ".dbf");
        xbase::Table::create(path, def.fields);
        xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
        xbase::WorkAreas::global().use(root(), name, name, xbase::OpenMode::shared, order);
    }
};

class FoodstuffSeek : public Indexed {
protected:
    // The base set-up runs first, because table() creates its files under root().
    void SetUp() override {
        Indexed::SetUp();
        table("sfdbf5", datastore::Folder::base, "");  // record order: find sets its own
        // Record order is not key order; two rows share the key 쌀/일반미/kg.
        add("콩", "", "", "kg", 1);
        // The last argument equals the record number, so found() names the row directly. Rows 2
        // and 4 carry the same key, and row 5 shares their name and first specification but
        // differs in the second one and the unit.
        add("쌀", "일반미", "", "kg", 2);
        add("쌀", "", "", "kg", 3);
        add("쌀", "일반미", "", "kg", 4);
        add("쌀", "일반미", "20kg", "포", 5);
    }
    // The appended row becomes the current one, and the replaces that follow fill it. K turns the
    // UTF-8 literals into the CP949 bytes the table stores.
    void add(const char* name, const char* std1, const char* std2, const char* unit, double tag) {
        auto& t = basedata::foodstuffs();
        t.append_blank();
        t.replace(basedata::column(f5::foodstuffs), K(name));
        t.replace(basedata::column(f5::std1), K(std1));
        t.replace(basedata::column(f5::std2), K(std2));
        t.replace(basedata::column(f5::unit), K(unit));
        t.replace(basedata::column(f5::uprice), tag);  // tells the rows apart
    }
    // Reads the current row, so it means something only after a look-up that did not end at end of
    // file.
    double found() { return basedata::value(basedata::foodstuffs(), f5::uprice); }
};

TEST_F(FoodstuffSeek, WholeKeyFindsTheFirstRowOfThatKeyAndNothingLonger) {
    auto& t = basedata::foodstuffs();
    // Rows 2 and 4 both match; the lower record number is the one expected.
    ASSERT_TRUE(basedata::find_foodstuff(basedata::foodstuff_key(K("쌀"), K("일반미"), "", "kg")));
    EXPECT_EQ(found(), 2);
    // The fixture opened the table in record order, so the look-up itself selected this order, and
    // it stays selected afterwards.
    EXPECT_EQ(t.order(), "sfdbf5");
    // A key given short is the key with blanks, not a prefix: it finds none
    // of the rows named 쌀, which all have a unit.
    EXPECT_FALSE(basedata::find_foodstuff(K("쌀")));
    // 쌀 takes 2 bytes in CP949, and 18 blanks fill the name up to 20, so the specification starts
    // where a stored key has it. The rest of the key counts as blank, and a blank unit matches no
    // row.
    EXPECT_FALSE(basedata::find_foodstuff(K("쌀") + std::string(18, ' ') + K("일반미")));
    // A failed look-up leaves the table at end of file, not on a neighbouring row.
    EXPECT_TRUE(t.eof());
    // A blank specification is a value of its own: this finds row 3, not the 일반미 rows.
    ASSERT_TRUE(basedata::find_foodstuff(basedata::foodstuff_key(K("쌀"), "", "", "kg")));
    EXPECT_EQ(found(), 3);
    // A recipe line's key finds its foodstuff.
    ASSERT_TRUE(basedata::find_foodstuff(
        basedata::foodstuff_key(K("쌀"), K("일반미"), K("20kg"), K("포"))));
    EXPECT_EQ(found(), 5);
    // The unit is compared with its case, so "KG" does not find the rows stored with "kg".
    EXPECT_FALSE(basedata::find_foodstuff(basedata::foodstuff_key(K("쌀"), K("일반미"), "", "KG")));
}

// The near seek moves to the first key not below the text and returns whether that key begins with
// it. A false result can therefore still leave the table on a row, as 싸 does by landing on row 3.
TEST_F(FoodstuffSeek, TypedTextStandsOnTheFirstKeyAtOrAfterIt) {
    auto& t = basedata::foodstuffs();
    struct Case {
        const char* text;
        bool prefix;
        double row;  // 0: end of file
    } cases[] = {
        {"쌀", true, 3},  // 쌀 with blank specifications sorts first
        {"쌀 ", true, 3},  {"쌀                  일", true, 2},
        {"싸", false, 3},                     // before 쌀
        {"쌀X", false, 1},                    // between 쌀 and 콩
        {"콩", true, 1},   {"힣", false, 0},  // after every key
    };
    // The third text reaches row 2 and not row 5, because a blank second specification sorts
    // before "20kg". 쌀X passes all the 쌀 keys, since X sorts after the blank that follows the name
    // there, and so lands on 콩.
    for (const auto& c : cases) {
        EXPECT_EQ(basedata::seek_foodstuff_near(t, K(c.text)), c.prefix) << c.text;
        // At end of file there is no row for found() to read, so that case checks the position
        // instead.
        if (c.row == 0)
            EXPECT_TRUE(t.eof()) << c.text;
        else
            EXPECT_EQ(found(), c.row) << c.text;
    }
}

// Opens the tables the set-up and the nutrient list work on, each in its own order. The tables
// start empty; a test that wants the default rows asks for them.
class NutrientList : public Indexed {
protected:
    void SetUp() override {
        Indexed::SetUp();
        table("ldefine", datastore::Folder::program, "ldefine");
        table("lconfig", datastore::Folder::program, "lc");
        table("sfdbf5", datastore::Folder::base, "sfdbf5");
    }
    // Kept out of SetUp because the rows depend on the language: a test must set clanguage before
    // this call.
    void write_defaults() {
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);
    }
};

TEST_F(NutrientList, TheSetUpsDefaultRowsGiveTheDisplayColumns) {
    write_defaults();
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    // Parks the table on a row the list has no reason to end on, so that a lost position would
    // show.
    lc.go(3);
    const auto list = basedata::nutrient_list();
    EXPECT_EQ(lc.recno(), 3u);  // the caller's row is kept
    EXPECT_EQ(lc.order(), "lc");
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[0].field, "calorie");
    EXPECT_EQ(xbase::from_cp949(list[0].label), "열량");
    EXPECT_EQ(list[0].unit, "Kcal");
    // The main nutrients end with row 15; index 14 is that row, since the list counts from 0.
    EXPECT_TRUE(list[14].main);
    EXPECT_FALSE(list[15].main);
    EXPECT_EQ(list[39].field, "loss");

    // List row n describes display column n + 4, the first four being the key columns. Both
    // vectors count from 0, so row 1 is cols[4], row 10 is cols[13] and row 40 is cols[43].
    const auto cols = basedata::column_mapping(list, basedata::foodstuffs());
    auto& t5 = basedata::foodstuffs();
    EXPECT_EQ(cols[4].field, t5.field_index("calorie"));
    EXPECT_EQ(xbase::from_cp949(cols[4].header), "열량(Kcal)");
    EXPECT_EQ(cols[13].field, t5.field_index("vd"));
    EXPECT_EQ(xbase::from_cp949(cols[13].header), "비타민D(I.U.)");
    EXPECT_EQ(cols[25].field, t5.field_index("fat"));
    EXPECT_EQ(cols[43].field, t5.field_index("loss"));
}

TEST_F(NutrientList, EnglishRowsAndRowsTheUserChanged) {
    // Must come before write_defaults(), which writes the labels in the current language.
    core::g().clanguage = "english";
    write_defaults();
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    // The user moved fat to row 2 and left a row without a number.
    ASSERT_TRUE(lc.seek(core::lconfig_key("s@", "NutritionItems", "02")));
    lc.replace("modelid", "fat");
    // The text holds label and unit separated by a comma, and header() puts them together as
    // "Fat(g)".
    lc.replace("model", "Fat,g");
    lc.append_blank();
    lc.replace("id1", "s ");
    lc.replace("device", "NutritionItems");
    lc.replace("id2", "xx");
    const auto list = basedata::nutrient_list();
    // The appended row does not enter the list, which keeps its 40 rows.
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[0].header(), "Calorie(Kcal)");
    EXPECT_EQ(list[1].field, "fat");
    EXPECT_EQ(list[1].header(), "Fat(g)");
    const auto cols = basedata::column_mapping(list, basedata::foodstuffs());
    // Row 2 feeds the sixth column, so the column now shows fat: the mapping follows the field
    // name in the row, not the column's own place.
    EXPECT_EQ(cols[5].field, basedata::foodstuffs().field_index("fat"));
}

// Path records are tried first, by the prefix lengths in the order given; then comes the global
// "u@" record, and "dbf" is the answer when neither exists.
TEST_F(NutrientList, NutritionStandardOfAWorkPath) {
    struct Rec {
        const char* id1;
        const char* device;  // UTF-8
        const char* id2;
        // The standard itself; blanks around it are dropped, so " el22 " gives "el22".
        const char* modelid;
    };
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        const char* code;
        // Lengths of the leading part of the code to try, in this order. For 1299 the usual list
        // tries 1299 and 129 without success and stops at 12, before the record for 1 is reached.
        std::vector<int> prefixes;
        datastore::DeviceNames names;
        const char* language;
        const char* expected;
    };
    using datastore::DeviceNames;
    const std::vector<int> usual{4, 3, 2, 1};
    const Case cases[] = {
        {"nothing recorded", {}, "1234", usual, DeviceNames::localised, "", "dbf"},
        {"the global record",
         {{"u@", "기준환경", "", " el22 "}},
         "1234",
         usual,
         DeviceNames::localised,
         "",
         "el22"},
        {"the path's own record first",
         {{"u@", "기준환경", "", "el22"},
          {"u ", "기준환경", "12", "ju22"},
          {"u ", "기준환경", "1234", "se22"}},
         "1234",
         usual,
         DeviceNames::localised,
         "",
         "se22"},
        {"the longest prefix with a record",
         {{"u@", "기준환경", "", "el22"},
          {"u ", "기준환경", "12", "ju22"},
          {"u ", "기준환경", "1", "ej22"}},
         "1299",
         usual,
         DeviceNames::localised,
         "",
         "ju22"},
        // Every look-up is a prefix look-up: "123" also finds its sibling 1231.
        {"a sibling that sorts first",
         {{"u ", "기준환경", "1231", "js22"}},
         "1239",
         usual,
         DeviceNames::localised,
         "",
         "js22"},
        {"a blank code seeks no path record",
         {{"u ", "기준환경", "", "ot22"}, {"u@", "기준환경", "", "el22"}},
         "    ",
         usual,
         DeviceNames::localised,
         "",
         "el22"},
        {"the whole code alone",
         {{"u ", "기준환경", "1234", "se22"}, {"u@", "기준환경", "", "el22"}},
         "12345",
         {5},
         DeviceNames::localised,
         "",
         "el22"},
        {"English names do not see Korean records",
         {{"u@", "기준환경", "", "el22"}},
         "1234",
         usual,
         DeviceNames::localised,
         "english",
         "dbf"},
        {"fixed Korean names see them",
         {{"u@", "기준환경", "", "el22"}},
         "1234",
         usual,
         DeviceNames::korean,
         "english",
         "el22"},
        {"English records in English",
         {{"u@", "StandardSetting", "", "es22"}},
         "1234",
         usual,
         DeviceNames::localised,
         "english",
         "es22"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table: the old one is closed before its file is created
        // again, so no record of an earlier case can answer.
        xbase::WorkAreas::global().close("lconfig");
        table("lconfig", datastore::Folder::program, "lc");
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        core::g().clanguage = c.language;
        for (const auto& r : c.recs) {
            lc.append_blank();
            lc.replace("id1", r.id1);
            lc.replace("device", K(r.device));
            lc.replace("id2", r.id2);
            lc.replace("modelid", r.modelid);
        }
        basedata::StandardQuery q;
        q.code = c.code;
        q.prefixes = c.prefixes;
        q.names = c.names;
        EXPECT_EQ(basedata::nutrition_standard(q), c.expected) << c.what;
    }
    // The work path of the run when no code is given.
    core::g().ldata(7) = "1234";
    // Relies on what the last case left behind: the English language setting and the global es22
    // record.
    EXPECT_EQ(basedata::nutrition_standard(), "es22");
    // The table name is built around the standard: "sf", the standard, then "5a".
    EXPECT_EQ(basedata::intake_table("el22"), "sfel225a");
    EXPECT_EQ(basedata::intake_table("dbf"), "sfdbf5a");
}

}  // namespace
