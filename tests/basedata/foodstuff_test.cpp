// The foodstuff master's row rules: the short name, the mass unit, the unit
// link and the weight change with their question, and the column mapping.

#include "basedata/foodstuff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

using basedata::f5::Field;
using platform::Answer;
using xbase::K;
namespace f5 = basedata::f5;

// Both ends are inclusive, so loops over the nutrients run with <= and visit 39 fields. The
// weight, the loss and the price lie outside this range.
constexpr int first = basedata::first_nutrient_field;
constexpr int last = basedata::last_nutrient_field;

// A foodstuff master without its index (the rules here need none).
class Foodstuffs : public testfolder::ProgramFolder {
protected:
    // The table is opened without naming an order, so records stay in the order they were
    // appended.
    void SetUp() override {
        ProgramFolder::SetUp();
        xbase::Table::create(root() / "sfdbf5.dbf", datastore::sfdbf5_layout());
        xbase::WorkAreas::global().use(root(), "sfdbf5");
    }
    // Asks for the work area on each call instead of keeping a reference.
    xbase::Table& t5() { return basedata::foodstuffs(); }
    // Appends a row (UTF-8 key parts) with the given numeric fields; returns its number.
    std::uint32_t add(const char* name, const char* std1, const char* unit,
                      const std::map<int, double>& values = {}, const char* fss = "") {
        // The new row becomes current, and the replaces below write to it. It is still current on
        // return, which is why tests go back to an earlier row before using a function that works
        // on the current one.
        t5().append_blank();
        t5().replace(basedata::column(f5::foodstuffs), K(name));
        t5().replace(basedata::column(f5::std1), K(std1));
        t5().replace(basedata::column(f5::unit), K(unit));
        t5().replace(basedata::column(f5::fss), K(fss));
        // The map is keyed by field number, counted from 1; column() turns that into the table's
        // own index, counted from 0.
        for (const auto& [field, v] : values) t5().replace(basedata::column(field), v);
        return t5().recno();
    }
    // Moves the table to `rec` and leaves it there.
    double at(std::uint32_t rec, int field) {
        t5().go(rec);
        return basedata::value(t5(), field);
    }
    // Every nutrient field of a row.
    std::vector<double> nutrients(std::uint32_t rec) {
        // The values come in field order, the same order in which a ramp() map is walked, so the
        // two can be compared element by element.
        std::vector<double> v;
        for (int f = first; f <= last; ++f) v.push_back(at(rec, f));
        return v;
    }
    // The whole stored row, to show that nothing changed.
    std::string bytes(std::uint32_t rec) {
        t5().go(rec);
        std::string s;
        // Stops before the last two fields, so a change there would not show in the comparison.
        // The bar keeps neighbouring fields apart.
        for (int i = 0; i < basedata::foodstuff_field_count - 2; ++i) s += t5().str(i) + "|";
        return s;
    }
};

// Values 2, 4, 6, ... in fields 5 to 43: distinct, and exact when halved.
std::map<int, double> ramp(double step = 2) {
    // With the default step field 5 gets 2 and field 43 gets 78. As no two fields share a value, a
    // value copied to the wrong field shows up.
    std::map<int, double> v;
    for (int f = first; f <= last; ++f) v[f] = step * (f - first + 1);
    return v;
}

// Works on a copy, and an entry of `more` replaces one of `v` with the same field number.
std::map<int, double> with(std::map<int, double> v, std::map<int, double> more) {
    for (const auto& [f, x] : more) v[f] = x;
    return v;
}

// The scripted dialogs match a question by its text, so the tests take the text from the code
// under test.
const char* question = basedata::rewrite_question;

TEST_F(Foodstuffs, FieldNumbersStandWhereTheStoredLayoutHasThem) {
    const auto& t = t5();
    // Stops here if the count differs, since a field added or dropped would shift the numbers
    // after it.
    ASSERT_EQ(static_cast<int>(t.fields().size()), basedata::foodstuff_field_count);
    const std::pair<int, const char*> fields[] = {{f5::foodstuffs, "foodstuffs"},
                                                  {f5::unit, "unit"},
                                                  {f5::calorie, "calorie"},
                                                  {f5::vc, "vc"},
                                                  {f5::fat, "fat"},
                                                  {f5::vd, "vd"},
                                                  {f5::water, "water"},
                                                  {f5::loss, "loss"},
                                                  {f5::uprice, "uprice"},
                                                  {f5::mass, "mass"},
                                                  {f5::fss, "fss"},
                                                  {f5::note2, "note2"}};
    for (const auto& [field, name] : fields)
        EXPECT_EQ(basedata::column(field), t.field_index(name)) << name;
}

// The limit is 20 bytes of CP949, where a Hangul syllable takes 2 and an ASCII letter 1. Name,
// "(", specification and ")" are joined from trimmed parts and then cut, so the closing bracket
// can be lost.
TEST(ShortName, NameAndFirstSpecificationCutWithoutSplittingASyllable) {
    struct Case {
        const char* name;
        const char* std1;
        const char* expected;
    } cases[] = {
        {"쌀", "일반미", "쌀(일반미)"},
        {"쌀", "", "쌀"},
        {"  쌀  ", " 일반미 ", "쌀(일반미)"},
        // 18 bytes of name: "(" fits, the next syllable would be split and goes whole.
        {"가나다라마바사아자", "일반미", "가나다라마바사아자("},
        {"ABCDEFGHIJKLMNOPQ", "X", "ABCDEFGHIJKLMNOPQ(X)"},
        {"ABCDEFGHIJKLMNOPQR", "XY", "ABCDEFGHIJKLMNOPQR(X"},
        {"ABCDEFGHIJKLMNOPQ", "일", "ABCDEFGHIJKLMNOPQ(일"},
        {"ABCDEFGHIJKLMNOPQR", "일", "ABCDEFGHIJKLMNOPQR("},
    };
    // Traced: 17 letters with "(X)" make exactly 20 bytes and stay whole. 18 letters with "(XY)"
    // make 22 and lose "Y)". 17 letters with "(일" reach 20, so only the bracket goes. 18 letters
    // with "(" make 19, and a syllable no longer fits.
    for (const auto& c : cases) {
        const std::string s = basedata::short_name(K(c.name), K(c.std1));
        EXPECT_EQ(xbase::from_cp949(s), c.expected) << c.name << " / " << c.std1;
        // The size is measured on the CP949 string, before any conversion to UTF-8.
        EXPECT_LE(s.size(), 20u);
    }
}

TEST_F(Foodstuffs, BlankShortNameIsDerivedAndWrittenAStoredOneIsKept) {
    const auto blank = add("쌀", "일반미", "kg");
    const auto kept = add("쌀", "일반미", "kg", {}, "햅쌀");
    // The second add() left the table on the other row, and ensure_short_name() works on the
    // current one.
    t5().go(blank);
    EXPECT_EQ(basedata::ensure_short_name(t5()), K("쌀(일반미)"));
    // The derived name is also in the row now; the stored field is padded with blanks, hence the
    // trim.
    EXPECT_EQ(xbase::rtrim(basedata::text(t5(), f5::fss)), K("쌀(일반미)"));
    t5().go(kept);
    EXPECT_EQ(basedata::ensure_short_name(t5()), K("햅쌀"));
}

// Blanks on either side are ignored, but the rest must be exactly the unit: "kgs" and "g" fail
// under both rules. The rules differ only in whether capitals count.
TEST(MassUnit, LowerCaseOnlyOrAnyCase) {
    using basedata::KgMatch;
    struct Case {
        const char* unit;
        bool lower, any;
    } cases[] = {{"kg", true, true},    {"kg  ", true, true}, {" kg", true, true},
                 {"KG", false, true},   {"Kg", false, true},  {"g", false, false},
                 {"kgs", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(basedata::is_kg(c.unit, KgMatch::lower_case), c.lower) << c.unit;
        EXPECT_EQ(basedata::is_kg(c.unit, KgMatch::any_case), c.any) << c.unit;
    }
}

TEST_F(Foodstuffs, UnitLinkToAMassRowHalvesItsValuesAndKeepsTheRowsOwnFields) {
    const auto t =
        add("두부", "", "모", {{f5::calorie, 70}, {f5::loss, 10}, {f5::uprice, 500}}, "두부한모");
    const auto r = add("두부", "", "kg", with(ramp(), {{f5::loss, 3}, {f5::mass, 9}}));
    // The proposal is the row's calories divided by the reference's, with five decimals: 70 / 2 =
    // 35.
    EXPECT_EQ(basedata::proposed_factor(t5(), t, r), "35.00000");

    testsupport::DialogScript dialogs;
    // The answer has to be scripted before the link is made, because unit_link() asks before it
    // writes.
    dialogs->answer(question, Answer::ok);
    t5().go(t);
    // Taken before the link, to show afterwards that the row kept its own name and unit.
    const std::string key = basedata::key_of(t5());
    EXPECT_TRUE(basedata::unit_link(t5(), t, r, 0.5));

    const auto& asked = dialogs->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "morva95");
    EXPECT_EQ(asked[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(asked[0].icon, platform::Icon::question);
    EXPECT_EQ(asked[0].default_answer, Answer::ok);

    // The new values come from the reference times the factor, not from the row's old ones:
    // calories become 2 x 0.5 = 1, and the former 70 is gone.
    std::vector<double> half;
    for (const auto& [f, v] : ramp()) half.push_back(v * 0.5);
    EXPECT_EQ(nutrients(t), half);
    // A kg reference's own weight is ignored.
    EXPECT_EQ(at(t, f5::mass), 0.5);
    // Loss and price belong to the row: the reference's loss of 3 is not taken over.
    EXPECT_EQ(at(t, f5::loss), 10);
    EXPECT_EQ(at(t, f5::uprice), 500);
    t5().go(t);
    EXPECT_EQ(basedata::key_of(t5()), key);
    EXPECT_EQ(xbase::rtrim(basedata::text(t5(), f5::fss)), K("두부한모"));
    // Linked to the same row, the proposal gives back the factor.
    EXPECT_EQ(basedata::proposed_factor(t5(), t, r), "0.50000");
}

// The linked row's weight is factor times reference weight only when the reference is counted and
// its weight is known: 3 x 2 = 6. Otherwise the factor alone becomes the weight, 3.
TEST_F(Foodstuffs, UnitLinkWeightFollowsACountedReferenceOfKnownWeight) {
    struct Case {
        const char* ref_unit;
        double ref_mass;
        double n;
        double expected_mass;
    } cases[] = {
        {"봉", 2, 3, 6},  // a counted reference of known weight
        {"봉", 0, 3, 3},  // of unknown weight: the factor itself
        {"KG", 2, 3, 3},  // "KG" in any case is a mass item: its weight is ignored
        {"Kg", 2, 3, 3},
    };
    // The rows of successive cases share their keys. That does no harm, as unit_link() is given
    // record numbers.
    for (const auto& c : cases) {
        const auto t = add("라면", "", "상자");
        const auto r = add("라면", "", c.ref_unit, {{f5::calorie, 100}, {f5::mass, c.ref_mass}});
        testsupport::DialogScript dialogs;
        dialogs->answer(question, Answer::ok);
        EXPECT_TRUE(basedata::unit_link(t5(), t, r, c.n));
        EXPECT_EQ(at(t, f5::mass), c.expected_mass) << c.ref_unit << " " << c.ref_mass;
        EXPECT_EQ(at(t, f5::calorie), 100 * c.n);
    }
}

TEST_F(Foodstuffs, UnitLinkChangesNothingForFactorOneTheSameKeyOrCancel) {
    // Its values differ from those of both other rows, so a link that went through would change
    // it.
    const auto t = add("우유", "", "팩", {{f5::calorie, 13}, {f5::mass, 0.2}});
    const auto r = add("우유", "", "kg", ramp());
    const auto twin = add("우유", "", "팩", ramp());  // another row with T's key
    const std::string before = bytes(t);
    {
        // An empty script: these three links must return before the question is reached.
        testsupport::DialogScript none;  // no question may be asked
        EXPECT_FALSE(basedata::unit_link(t5(), t, r, 1.0));
        // The comparison is by key, not by record number: the twin is another row with other
        // values, and still nothing is linked.
        EXPECT_FALSE(basedata::unit_link(t5(), t, twin, 0.5));
        EXPECT_FALSE(basedata::unit_link(t5(), t, t, 0.5));
    }
    testsupport::DialogScript dialogs;
    dialogs->answer(question, Answer::cancel);
    EXPECT_FALSE(basedata::unit_link(t5(), t, r, 0.5));
    // One check after all four calls, so it covers the refused links as well as the cancelled one.
    EXPECT_EQ(bytes(t), before);
}

TEST_F(Foodstuffs, ReferenceWithoutEnergyProposesNothingAndAnEmptyFactorClearsTheRow) {
    const auto t = add("소금", "", "봉", with(ramp(), {{f5::mass, 0.5}, {f5::loss, 5}}));
    // Zero calories leave nothing to divide by, although the row does have another nutrient.
    const auto r = add("소금", "", "kg", {{f5::calorie, 0}, {f5::na, 3900}});
    EXPECT_EQ(basedata::proposed_factor(t5(), t, r), "");
    EXPECT_EQ(basedata::factor_value(""), 0);

    testsupport::DialogScript dialogs;
    dialogs->answer(question, Answer::ok);
    // An empty text counts as factor 0, and 0 is not refused the way 1 is: after OK each nutrient
    // becomes its reference value times 0, so even the 3900 gives 0.
    EXPECT_TRUE(basedata::unit_link(t5(), t, r, basedata::factor_value("")));
    EXPECT_EQ(nutrients(t), std::vector<double>(last - first + 1, 0.0));
    // With a kg reference the weight is the factor, here 0; the loss stays, as in any link.
    EXPECT_EQ(at(t, f5::mass), 0);
    EXPECT_EQ(at(t, f5::loss), 5);
}

TEST_F(Foodstuffs, ProposedFactorAndTypedFactorText) {
    const auto t = add("a", "", "box", {{f5::calorie, 4320}});
    const auto r = add("a", "", "kg", {{f5::calorie, 3.5}});
    // 4320 / 3.5 is 1234.285714..., rounded to five decimals and written with a thousands comma.
    EXPECT_EQ(basedata::proposed_factor(t5(), t, r), "1,234.28571");
    // The other way round, 3.5 / 4320 is 0.000810..., of which five decimals keep only 0.00081.
    EXPECT_EQ(basedata::proposed_factor(t5(), r, t), "0.00081");
    // The text goes back to a number with its comma or leading blanks, so a proposal can be passed
    // on as it was shown.
    EXPECT_DOUBLE_EQ(basedata::factor_value("1,234.28571"), 1234.28571);
    EXPECT_DOUBLE_EQ(basedata::factor_value(" 0.50000"), 0.5);
}

// A result too wide for its field is refused with the field and the value,
// and nothing of the change is written: not the nutrients, not the weight.
TEST_F(Foodstuffs, AChangeTheRowCannotHoldIsRefusedAndWritesNothing) {
    // The refusal is compared as text, so the language has to be fixed before the changes run.
    core::g().clanguage = "english";
    const std::string lead = "The value does not fit its field and was not stored.\n";
    struct Case {
        const char* what;
        std::function<bool(std::uint32_t t, std::uint32_t r)> change;
        std::vector<Answer> answers;  // before the refusal
        std::string refusal;
    };
    // N9.2 holds at most 999999.99 and N10.5 at most 9999.99999. With a factor of 10,000 the
    // calories would not fit either, yet the refusal names mass, so the weight is checked first.
    // The cases without answers are refused before the question is asked; the rescale is refused
    // after it, as 1000 / 0.1 x 1000 calories make 10,000,000.
    const std::vector<Case> cases = {
        // calorie is N9.2: 400,000 x 10 does not fit, water would.
        {"a link whose nutrient does not fit",
         [&](auto t, auto r) { return basedata::unit_link(t5(), t, r, 10); },
         {},
         lead + "calorie = 4000000.00"},
        // mass is N10.5: a factor of 10,000 does not fit.
        {"a link whose weight does not fit",
         [&](auto t, auto r) { return basedata::unit_link(t5(), t, r, 10000); },
         {},
         lead + "mass = 10000.00000"},
        {"a weight that does not fit",
         [&](auto t, auto) { return basedata::change_weight(t5(), t, 10000); },
         {},
         lead + "mass = 10000.00000"},
        // A weight of 0.1 made 1,000: every nutrient x 10,000, after the question.
        {"a rescale whose nutrient does not fit",
         [&](auto t, auto) { return basedata::change_weight(t5(), t, 1000); },
         {Answer::ok},
         lead + "calorie = 10000000.00"},
    };
    // Each case gets fresh rows and its own dialog script, so neither values nor answers carry
    // over.
    for (const Case& c : cases) {
        const auto t =
            add("설탕", "", "포", {{f5::calorie, 1000}, {f5::water, 2}, {f5::mass, 0.1}});
        const auto r = add("설탕", "", "kg", {{f5::calorie, 400000}, {f5::water, 0.5}});
        const std::string before = bytes(t);
        testsupport::DialogScript dialogs;
        for (Answer a : c.answers) dialogs->answer(question, a);
        // The refusal is a dialog too and needs its answer, scripted after those to the question
        // because it appears last.
        dialogs->answer(c.refusal, Answer::ok);
        EXPECT_FALSE(c.change(t, r)) << c.what;
        EXPECT_EQ(bytes(t), before) << c.what;
        // back() below needs at least one dialog.
        ASSERT_FALSE(dialogs->asked().empty());
        EXPECT_EQ(dialogs->asked().back().title, "morva95");
        EXPECT_EQ(dialogs->asked().back().icon, platform::Icon::exclamation);
    }
}

TEST_F(Foodstuffs, WeightChangeRescalesOnOkKeepsOnCancelAndAsksNothingFromZero) {
    {
        const auto t = add("달걀", "", "판", with(ramp(1), {{f5::mass, 2}, {f5::loss, 12}}));
        testsupport::DialogScript dialogs;
        dialogs->answer(question, Answer::ok);
        // True means the nutrients were rescaled, here by new weight over old, 3 / 2 = 1.5.
        EXPECT_TRUE(basedata::change_weight(t5(), t, 3));
        std::vector<double> scaled;
        for (const auto& [f, v] : ramp(1)) scaled.push_back(v * 1.5);
        EXPECT_EQ(nutrients(t), scaled);  // water (field 43) included
        EXPECT_EQ(at(t, f5::mass), 3);
        EXPECT_EQ(at(t, f5::loss), 12);
    }
    {
        const auto t = add("달걀", "", "판", with(ramp(1), {{f5::mass, 2}}));
        testsupport::DialogScript dialogs;
        dialogs->answer(question, Answer::cancel);
        // Cancel declines only the rescaling: the result is false, yet the new weight is stored.
        // In a unit link, Cancel leaves the weight alone as well.
        EXPECT_FALSE(basedata::change_weight(t5(), t, 3));
        std::vector<double> kept;
        for (const auto& [f, v] : ramp(1)) kept.push_back(v);
        EXPECT_EQ(nutrients(t), kept);
        EXPECT_EQ(at(t, f5::mass), 3);
    }
    {
        testsupport::DialogScript none;
        const auto t = add("달걀", "", "판", with(ramp(1), {{f5::mass, 0}}));
        // From a weight of 0 there is no ratio to scale by, so the weight is stored without a
        // question and the nutrients stay as they are.
        EXPECT_FALSE(basedata::change_weight(t5(), t, 3));
        EXPECT_EQ(at(t, f5::mass), 3);
        EXPECT_EQ(at(t, f5::calorie), 1);
        EXPECT_FALSE(basedata::change_weight(t5(), t, 3));  // unchanged weight: nothing
    }
}

TEST_F(Foodstuffs, ColumnsFollowTheListWithinTheFieldsOfTheTableShown) {
    // Row n of the list belongs to column n + 4, counted from 1: row 1 to column 5, row 22 to 26,
    // row 40 to 44. The numbers have gaps, so the place comes from the row's number and not from
    // its position in the list.
    const std::vector<basedata::Nutrient> list = {
        {1, "calorie", K("열량"), "Kcal", true}, {10, "vd", K("비타민D"), "I.U.", true},
        {22, "fat", K("지방"), "g", false},      {23, "nosuch", K("없음"), "g", false},
        {39, "water", K("수분"), "", false},     {40, "loss", K("폐기율"), "%", false},
    };
    const auto cols = basedata::column_mapping(list, t5());
    ASSERT_EQ(cols.size(), 53u);
    // Takes the column number counted from 1, while `field` in the result is a table index counted
    // from 0.
    auto col = [&](int n) { return cols[static_cast<std::size_t>(n - 1)]; };
    EXPECT_EQ(col(5).field, t5().field_index("calorie"));
    EXPECT_EQ(xbase::from_cp949(col(5).header), "열량(Kcal)");
    EXPECT_EQ(col(14).field, t5().field_index("vd"));
    EXPECT_EQ(xbase::from_cp949(col(14).header), "비타민D(I.U.)");
    EXPECT_EQ(col(26).field, t5().field_index("fat"));
    // A row without a unit gives the label alone, with no empty brackets.
    EXPECT_EQ(xbase::from_cp949(col(43).header), "수분");
    EXPECT_EQ(col(44).field, t5().field_index("loss"));
    // Unmapped columns, and one whose row names no field, show their own field.
    EXPECT_EQ(col(1).field, 0);
    EXPECT_EQ(col(1).header, "foodstuffs");
    EXPECT_EQ(col(6).header, "protein");
    // Row 23 names a field the table does not have, so column 27 falls back to its own field,
    // index 26.
    EXPECT_EQ(col(27).field, 26);
    EXPECT_EQ(col(27).header, "ve");
    EXPECT_EQ(col(53).header, "note2");

    // An intake table has 44 fields: row 40 is past its last nutrient column.
    xbase::Table::create(root() / "sfel225a.dbf",
                         datastore::table_def(datastore::Folder::base, "sfdbf5a").fields);
    // Opened directly and not as a work area, so the mapping must use the table it is given.
    auto intake = xbase::Table::open(root() / "sfel225a.dbf");
    const auto icols = basedata::column_mapping(list, *intake);
    ASSERT_EQ(icols.size(), 44u);
    // Row 40 would land on column 44, which is the price here, so that column keeps its own field
    // and name; row 39 still maps to column 43.
    EXPECT_EQ(icols[43].field, 43);
    EXPECT_EQ(icols[43].header, "price");
    EXPECT_EQ(xbase::from_cp949(icols[42].header), "수분");
}

}  // namespace
