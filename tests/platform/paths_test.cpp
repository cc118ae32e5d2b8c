/*
 * Checks how stored paths with backslashes, drive letters and CP949 names become paths on the
 * host, and which names may be joined to a folder. The fixture builds a program folder and a
 * separate drive D in a scratch folder, then points the library at them through set_program_folder
 * and the MORVA_DRIVE variables. This has to happen before any lookup, since existing entries are
 * matched on disk without regard to letter case and their real spelling is returned.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_folders.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace {

namespace fs = std::filesystem;
using platform::host_path;
using platform::join_checked;
using platform_test::TempFolder;
using platform_test::write_bytes;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = folder.path() / "prog";
        drive_d = folder.path() / "disk d";
        // The spelling on disk differs from the stored paths below, so a lookup that merely
        // swapped the separators would fail.
        write_bytes(program / "BaseData" / "SFDBF5.DBF", "");
        fs::create_directories(program / "workdata" / "Talvik");
        fs::create_directories(program / "급식");
        // The same folders exist under the program folder in another spelling, so the result also
        // shows which of the two trees was searched.
        fs::create_directories(drive_d / "WorkData" / "TALVIK");
        platform::set_program_folder(program);
        ::setenv("MORVA_DRIVE_D", drive_d.c_str(), 1);
        ::setenv("MORVA_DRIVE_F", "media/f", 1);
        ::unsetenv("MORVA_DRIVE_C");
        ::unsetenv("MORVA_DRIVE_E");
    }
    // The environment outlives a test, so the two mappings set above are removed again.
    void TearDown() override {
        ::unsetenv("MORVA_DRIVE_D");
        ::unsetenv("MORVA_DRIVE_F");
    }

    TempFolder folder;
    fs::path program;
    fs::path drive_d;
};

// Existing parts take their spelling from disk and missing parts keep the one given:
// "basedata\new.dbf" becomes "BaseData/new.dbf". Doubled separators count as one.
TEST_F(PathsTest, StoredPathsBecomeHostPaths) {
    enum Base { in_program, on_d };
    struct Case {
        std::string stored;
        Base base;
        std::string expected;  // below the base, "/" separated
    };
    const Case cases[] = {
        {"basedata\\sfdbf5.dbf", in_program, "BaseData/SFDBF5.DBF"},
        {"BASEDATA\\", in_program, "BaseData"},                 // trailing backslash dropped
        {"basedata\\new.dbf", in_program, "BaseData/new.dbf"},  // a new file keeps its name
        {"NewDir\\Sub\\X.dbf", in_program, "NewDir/Sub/X.dbf"},
        {"workdata/TALVIK\\\\2002", in_program, "workdata/Talvik/2002"},
        {"", in_program, ""},
        {xbase::K("급식") + "\\a.dbf", in_program, "급식/a.dbf"},  // CP949 names to UTF-8
        {"d:\\workdata\\talvik\\", on_d, "WorkData/TALVIK"},
        {"D:workdata", on_d, "WorkData"},
        {"c:\\workdata\\a", in_program, "drive_c/workdata/a"},  // unmapped letters
        {"E:\\", in_program, "drive_e"},
        {"\\root\\x", in_program, "drive_c/root/x"},  // the root of the system drive
        {"f:\\x", in_program, "media/f/x"},           // a relative mapping
    };
    for (const auto& c : cases) {
        const fs::path base = c.base == on_d ? drive_d : program;
        // Joining an empty path would add a trailing separator and make the comparison fail, so
        // the base is used as it is.
        const fs::path expected = c.expected.empty() ? base : base / c.expected;
        EXPECT_EQ(host_path(c.stored), expected) << c.stored;
    }
}

TEST_F(PathsTest, AbsoluteHostPathStaysAsItIs) {
    const std::string absolute = (program / "basedata" / "sfdbf5.dbf").string();
    EXPECT_EQ(host_path(absolute), fs::path(absolute));
}

// The letter's case does not matter. C has no mapping here and falls back to a folder below the
// program folder, while a character that is not a letter raises an error.
TEST_F(PathsTest, DriveFolders) {
    EXPECT_EQ(platform::drive_folder('d'), drive_d);
    EXPECT_EQ(platform::drive_folder('D'), drive_d);
    EXPECT_EQ(platform::drive_folder('C'), program / "drive_c");
    EXPECT_THROW(platform::drive_folder('1'), xbase::Error);
}

TEST_F(PathsTest, JoinCheckedFindsGoodNames) {
    const fs::path base = program / "workdata";
    EXPECT_EQ(join_checked(base, "talvik"), base / "Talvik");
    // Nothing of this name exists, so the name is joined unchanged: a missing entry is no error.
    EXPECT_EQ(join_checked(base, "2002"), base / "2002");
    EXPECT_EQ(join_checked(base, "a.b c"), base / "a.b c");
    EXPECT_EQ(join_checked(program, xbase::K("급식")), program / "급식");
    EXPECT_TRUE(platform::is_safe_name("sfdbf1.dbf"));
}

// Covers empty and blank names, dot names, separators of both kinds, drive prefixes and a name
// with a NUL inside, which needs the explicit length 3 to keep its tail.
TEST_F(PathsTest, JoinCheckedRefusesNamesThatLeaveTheFolder) {
    const std::string refused[] = {"",
                                   "..",
                                   ".",
                                   "a\\b",
                                   "a/b",
                                   "/abs",
                                   "\\x",
                                   "c:x",
                                   "c:",
                                   "  ",
                                   ". .",
                                   "..\\..\\etc",
                                   std::string("a\0b", 3)};
    for (const auto& name : refused) {
        EXPECT_FALSE(platform::is_safe_name(name)) << name;
        try {
            join_checked(program, name);
            // Records a failure without throwing, so a wrongly accepted name does not stop the
            // names after it from being tried.
            ADD_FAILURE() << "accepted \"" << name << "\"";
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), xbase::errc::invalid_argument);
            // The error text is read as a C string, which a NUL would cut short, so the message is
            // expected to show "?" in its place: "a?b".
            std::string shown = name;
            for (auto& ch : shown) {
                if (ch == '\0') ch = '?';
            }
            EXPECT_NE(std::string(e.what()).find("\"" + shown + "\""), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
