// The attribute tables of the HACCP records: their files and aliases, the
// rows made for a dish, a foodstuff and a hygiene item, and the names shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../core/scratch_folder.h"
#include "../support/oracle.h"
#include "../support/scratch.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace fs = std::filesystem;

namespace {

std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }
xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

// The literals are UTF-8 and are converted before the call, so lengths count in CP949 bytes, two
// for a Hangul syllable.
struct NameCase {
    const char *name, *std1, *std2, *shown;
};

// The parts are trimmed, the specifications that are not empty are joined with a comma inside
// parentheses, and the result is held to 20 bytes: the 26 letters end at "t".
TEST(HaccpDisplayName, ComposesTrimsAndCutsOnACharacterBoundary) {
    const NameCase cases[] = {
        {"양파", "국산", "", "양파(국산)"},
        {"양파", "", "", "양파"},
        {" 양파 ", "", " 중국산 ", "양파(중국산)"},
        {"양파", " 국산", "1kg ", "양파(국산,1kg)"},
        // 18 bytes of name and "(": the next double-byte character would end
        // at byte 21, so the cut keeps 19 bytes.
        {"가나다라마바사아자", "국산", "", "가나다라마바사아자("},
        {"abcdefghijklmnopqrstuvwxyz", "", "", "abcdefghijklmnopqrst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(haccp::display_name(cp(c.name), cp(c.std1), cp(c.std2)), cp(c.shown));
    }
}

TEST(HaccpCodes, WashCodeJoinsWashingAndDisinfection) {
    EXPECT_EQ(haccp::wash_code(false, false), haccp::code::wash_none);
    EXPECT_EQ(haccp::wash_code(true, false), haccp::code::wash_only);
    EXPECT_EQ(haccp::wash_code(false, true), haccp::code::disinfect_only);
    EXPECT_EQ(haccp::wash_code(true, true), haccp::code::wash_and_disinfect);
}

// Gives each test an empty basedata folder but opens nothing, so that a test can choose the recipe
// name its tables are opened with.
class HaccpStore : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        base_ = root() / "basedata";
        fs::create_directories(base_);
    }
    fs::path base_;
};

// The recipe name goes into the file names only, "abc" giving hcabc9 and hcabc5. Aliases and index
// orders stay the same, so other code can reach the tables without knowing the recipe.
TEST_F(HaccpStore, AnyRecipeNameOpensItsFilesUnderTheFixedAliases) {
    haccp::open_store(base_, "abc");
    EXPECT_TRUE(fs::exists(base_ / "hcabc9.dbf"));
    EXPECT_TRUE(fs::exists(base_ / "hcabc5.dbf"));
    EXPECT_TRUE(fs::exists(base_ / "hygiene.dbf"));
    EXPECT_FALSE(fs::exists(base_ / "hcsfdbf9.dbf"));
    EXPECT_EQ(t("hcsfdbf9").path().filename(), "hcabc9.dbf");
    EXPECT_EQ(t("hcsfdbf5").path().filename(), "hcabc5.dbf");
    EXPECT_EQ(t("hcsfdbf9").order(), "hcsfdbf9");
    EXPECT_EQ(t("hcsfdbf5").order(), "hcsfdbf5");
    EXPECT_EQ(t("hygiene").order(), "hygiene");
    EXPECT_EQ(t("hcsfdbf9").mode(), xbase::OpenMode::shared);

    // The default name, and the other recipe table's rows stay apart.
    haccp::ensure_dish_row(cp("김치찌개"));
    // Opening under another recipe name points the same aliases at other files. The dish just
    // added stays in hcabc9, so the table now seen is empty.
    haccp::open_attribute_tables(base_, "sfdbf");
    EXPECT_EQ(t("hcsfdbf9").path().filename(), "hcsfdbf9.dbf");
    EXPECT_EQ(t("hcsfdbf9").record_count(), 0u);
}

TEST_F(HaccpStore, ARecipeNameThatIsNoPlainNameOpensNothing) {
    for (const char* bad : {"../x", "", "a\\b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(testsupport::error_code([&] { haccp::open_store(base_, bad); }),
                  xbase::errc::invalid_argument);
        // The name is refused before a table is opened under the alias.
        EXPECT_FALSE(xbase::WorkAreas::global().used("hcsfdbf9"));
    }
}

TEST_F(HaccpStore, ADishRowIsMadeOnceWithItsPrintFlagsAndReachesTheFileAtOnce) {
    haccp::open_store(base_, "sfdbf");
    // The result tells whether a row was made: true the first time, false when the dish is already
    // there.
    EXPECT_TRUE(haccp::ensure_dish_row(cp("김치찌개")));
    EXPECT_FALSE(haccp::ensure_dish_row(cp("김치찌개")));
    // This name is the beginning of the one before, so a search on an unpadded key could take the
    // longer dish for it.
    EXPECT_TRUE(haccp::ensure_dish_row(cp("김치")));  // a shorter name is another dish
    auto& d = t("hcsfdbf9");
    ASSERT_EQ(d.record_count(), 2u);
    // The key is padded to 20 bytes so that it matches the whole name.
    ASSERT_TRUE(d.seek(xbase::pad_bytes(cp("김치찌개"), 20)));
    for (const char* f : {"print1", "print6", "print7", "print8", "print9", "print13"})
        EXPECT_EQ(d.num(f), 1) << f;
    for (const char* f : {"heat", "preserve", "process1", "process2", "process12"})
        EXPECT_EQ(d.num(f), 0) << f;

    // The checks above have run by now; without Python only the reading by another program is left
    // out.
    if (!testsupport::have_program(testsupport::system_python())) GTEST_SKIP() << "no python";
    // Read by another program while the table is still open here.
    const auto rows = testsupport::dbfread_dump(base_ / "hcsfdbf9.dbf");
    ASSERT_EQ(rows.size(), 3u);  // the code page line and two rows
}

TEST_F(HaccpStore, FoodstuffsOfOneNameAndSpecificationsShareOneRow) {
    haccp::open_store(base_, "sfdbf");
    // The items "양파 국산 kg" and "양파 국산 개" of the master: keyed without unit.
    auto item = [](const char* unit) {
        // The item is 20 bytes of name, two specifications of 10 and a unit of 4. The row is found
        // by the first 40, so "kg" and "개" lead to the same one.
        return xbase::pad_bytes(cp("양파"), 20) + xbase::pad_bytes(cp("국산"), 10) +
               xbase::pad_bytes("", 10) + xbase::pad_bytes(cp(unit), 4);
    };
    EXPECT_TRUE(haccp::ensure_foodstuff_row(item("kg")));
    EXPECT_FALSE(haccp::ensure_foodstuff_row(item("개")));
    // The overload taking separate parts must build the same key as the packed item, so it finds
    // the row made above.
    EXPECT_FALSE(haccp::ensure_foodstuff_row(cp("양파"), cp("국산"), ""));
    // Without a specification the key differs, which makes the second and last row.
    EXPECT_TRUE(haccp::ensure_foodstuff_row(cp("양파"), "", ""));
    auto& f = t("hcsfdbf5");
    ASSERT_EQ(f.record_count(), 2u);
    ASSERT_TRUE(f.seek(haccp::foodstuff_key(cp("양파"), cp("국산"), "")));
    // The row stores the composed name, so it can be shown without joining the parts again.
    EXPECT_EQ(xbase::rtrim(f.str("fss")), cp("양파(국산)"));
    for (const char* flag : {"print2", "print4", "print5"}) EXPECT_EQ(f.num(flag), 1) << flag;
    for (const char* field : {"phf", "heat", "checkup1", "wash", "disinfect", "thaw"})
        EXPECT_EQ(f.num(field), 0) << field;
    ASSERT_TRUE(f.seek(haccp::foodstuff_key(cp("양파"), "", "")));
    EXPECT_EQ(xbase::rtrim(f.str("fss")), cp("양파"));
}

// The kind decides both the id letter and which print flag may be set: "h" with print10 for a
// worker, "i" with print12 for a facility. The second argument is the value of that flag.
TEST_F(HaccpStore, HygieneRowsCarryOnlyTheirKindsPrintFlag) {
    haccp::open_store(base_, "sfdbf");
    haccp::append_hygiene_row(haccp::Kind::worker, true);
    auto& h = t("hygiene");
    // Read without a seek, because the append leaves the table on its new row.
    EXPECT_EQ(h.str("id"), "h");
    EXPECT_EQ(xbase::rtrim(h.str("name")), "New");
    EXPECT_EQ(h.num("print10"), 1);
    for (const char* f : {"print3", "print11", "print12"}) EXPECT_EQ(h.num(f), 0) << f;
    haccp::append_hygiene_row(haccp::Kind::facility, false);  // a placeholder
    EXPECT_EQ(h.str("id"), "i");
    EXPECT_EQ(h.num("print12"), 0);
    EXPECT_EQ(h.record_count(), 2u);
}

TEST_F(HaccpStore, ScratchTablesAreMadeAndHeldExclusively) {
    const fs::path tempx = root() / "tempx";
    haccp::open_scratch(tempx);
    EXPECT_EQ(t("haccp123").mode(), xbase::OpenMode::exclusive);
    EXPECT_EQ(t("haccp123").order(), "haccp123");
    EXPECT_EQ(t("haccp").mode(), xbase::OpenMode::exclusive);
    EXPECT_EQ(t("haccp").fields().size(), 22u);
    // Closing the store releases the scratch tables too, but their files stay on the disk.
    haccp::close_store();
    EXPECT_FALSE(xbase::WorkAreas::global().used("haccp"));
    EXPECT_TRUE(fs::exists(tempx / "haccp123.dbf"));
}

}  // namespace
