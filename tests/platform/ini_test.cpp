/*
 * Drives the profile-file functions against real files in a temporary folder. The fixture writes
 * the same sample text before each test, so a test may change or replace the file freely. Reads go
 * through the fixture's get and compare single values. Several write and delete tests instead
 * compare the whole file, byte for byte, with a copy of the sample edited in the same way, so a
 * change to an unrelated line, blank or line end fails too.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include "test_folders.h"
#include "xbase/codepage.h"

namespace {

using platform::delete_profile_key;
using platform::GetPrivStr;
using platform::WritePrivStr;
using platform_test::read_bytes;
using platform_test::TempFolder;
using platform_test::write_bytes;
using xbase::K;

// A file as an installation leaves it: comments, blank lines, odd spacing,
// a key outside any section, and CR LF lines.
const std::string sample =
    "; morva settings\r\n"
    "stray=outside\r\n"
    "[OfficeFile]\r\n"
    "  Excel =  c:\\office\\excel.exe  \r\n"
    "File1Execute=\"c:\\my tools\\calc.exe\"\r\n"
    ";File1Open=commented out\r\n"
    "File1Open=\r\n"
    "File1Comment='quoted'\r\n"
    "Note=a=b\r\n"
    "Half=\"open\r\n"
    "excel=second copy\r\n"
    "\r\n"
    "[ PrivatePrinter ]\r\n"
    "Printer=Office Laser\r\n"
    "\r\n"
    "[officefile]\r\n"
    "Later=ignored\r\n";

// folder must stay declared before file: members are initialized in that order, and the path of
// file is built from folder.path().
class IniTest : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(file, sample); }
    // The default "?" occurs nowhere in the sample, so a result of "?" means the key was not
    // found, while "" means it is there without a value.
    std::string get(std::string_view section, std::string_view key, std::string_view def = "?",
                    std::size_t size = 255) {
        return GetPrivStr(section, key, def, size, file);
    }

    TempFolder folder;
    std::filesystem::path file = folder.path() / "morva.ini";
};

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(IniTest, ReadsValuesAsTheProfileFunctionsDo) {
    const ReadCase cases[] = {
        {"OfficeFile", "Excel", "c:\\office\\excel.exe"},  // blanks around key and value
        {"OFFICEFILE", "excel", "c:\\office\\excel.exe"},  // names without case, first key wins
        {"officefile", "FILE1EXECUTE", "c:\\my tools\\calc.exe"},  // quotes removed
        {"OfficeFile", "File1Comment", "quoted"},
        {"OfficeFile", "File1Open", ""},                // present but empty: not the default
        {"OfficeFile", "Note", "a=b"},                  // the value is after the first "="
        {"OfficeFile", "Half", "\"open"},               // one quote stays
        {"privateprinter", "printer", "Office Laser"},  // blanks inside brackets
        {"OfficeFile", "Later", "?"},                   // a second section of the name is not read
        {"OfficeFile", "Printer", "?"},                 // a key of another section
        {"OfficeFile", "stray", "?"},                   // a key before any section
        {"OfficeFile", ";File1Open", "?"},              // comments are no keys
        {"Missing", "Excel", "?"},
        {"OfficeFile", "Missing", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(IniTest, MissingFileGivesTheDefault) {
    const auto missing = folder.path() / "none.ini";
    // The size of 100 is far more than the default needs, so nothing is cut and only the treatment
    // of the default itself shows.
    EXPECT_EQ(GetPrivStr("OfficeFile", "Excel", "c:\\x.exe", 100, missing), "c:\\x.exe");
    // Trailing blanks of a default are dropped; leading ones stay.
    EXPECT_EQ(GetPrivStr("OfficeFile", "Excel", " x  ", 100, missing), " x");
    // A read must not create the file it fails to find.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(IniTest, ReadsLfOnlyFilesToo) {
    // The last line has no line end, so Update also checks that a value may stop at the end of the
    // file.
    write_bytes(file, "[WebMail]\nFileView=wordpad.exe\n[Information]\nUpdate=12");
    EXPECT_EQ(get("webmail", "fileview"), "wordpad.exe");
    EXPECT_EQ(get("Information", "Update"), "12");
}

TEST_F(IniTest, BufferKeepsAtMostSizeLessOneBytesWithoutSplittingACharacter) {
    // Each syllable takes two bytes, so a cut after an odd number of bytes falls inside a
    // character.
    const std::string hangul = K("가나다");  // six bytes
    ASSERT_TRUE(WritePrivStr("PriceList", "Market1", hangul, file));
    ASSERT_TRUE(WritePrivStr("PriceList", "Note1", "abcdef", file));
    struct Case {
        const char* key;
        std::size_t size;
        std::string expected;
    };
    // One byte of the size is kept back, as for a terminating zero. Market1 with size 6 leaves
    // room for five bytes: two syllables fill four, and the fifth would be half of the third, so
    // it is dropped. Size 2 leaves one byte, too little for any syllable. Size 0 has no byte to
    // keep back and must give an empty value, not wrap round to a huge unsigned count.
    const Case cases[] = {
        {"Note1", 7, "abcdef"},    {"Note1", 4, "abc"},     {"Note1", 1, ""},
        {"Note1", 0, ""},          {"Market1", 7, hangul},  {"Market1", 6, K("가나")},
        {"Market1", 5, K("가나")}, {"Market1", 4, K("가")}, {"Market1", 2, ""},
        {"Missing", 3, "de"},  // the default is cut the same way
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivStr("PriceList", c.key, "def", c.size, file), c.expected)
            << c.key << " size " << c.size;
    }
}

TEST_F(IniTest, RewriteChangesOnlyTheLineOfTheKey) {
    // Names match without case, yet the rewritten line keeps the file's spelling "Excel", not the
    // caller's "EXCEL". The blanks around key and value go. The later "excel=second copy" stays as
    // it was, since only the first match is rewritten.
    ASSERT_TRUE(WritePrivStr("officefile", "EXCEL", "d:\\calc\\new.exe", file));
    std::string expected = sample;
    expected.replace(expected.find("  Excel =  c:\\office\\excel.exe  "),
                     std::string("  Excel =  c:\\office\\excel.exe  ").size(),
                     "Excel=d:\\calc\\new.exe");
    EXPECT_EQ(read_bytes(file), expected);
}

TEST_F(IniTest, NewKeyEndsItsSectionAndNewSectionEndsTheFile) {
    ASSERT_TRUE(WritePrivStr("PrivatePrinter", "Copies", "2", file));
    ASSERT_TRUE(WritePrivStr("Information", "Update", "7", file));
    std::string expected = sample;
    // 22 is the length of the Printer line: 20 characters plus CR LF. The new key therefore goes
    // straight after the last key of its section and before the blank line, not after it.
    expected.insert(expected.find("Printer=Office Laser\r\n") + 22, "Copies=2\r\n");
    expected += "[Information]\r\nUpdate=7\r\n";
    EXPECT_EQ(read_bytes(file), expected);
    EXPECT_EQ(get("PrivatePrinter", "Copies"), "2");
}

TEST_F(IniTest, WriteCreatesTheFileAndEndsAnUnendedLastLine) {
    const auto fresh = folder.path() / "new.ini";
    ASSERT_TRUE(WritePrivStr("PrintData", "Title", "sfrep1;preview;", fresh));
    EXPECT_EQ(read_bytes(fresh), "[PrintData]\r\nTitle=sfrep1;preview;\r\n");

    // The file uses LF and its last line is unended. The old LF stays, the missing line end is
    // added as CR LF, and new lines end in CR LF too. Without that added end the result would run
    // together as "x=1y=2".
    write_bytes(file, "[A]\nx=1");
    ASSERT_TRUE(WritePrivStr("A", "y", "2", file));
    EXPECT_EQ(read_bytes(file), "[A]\nx=1\r\ny=2\r\n");

    write_bytes(file, "[A]\nx=1");
    ASSERT_TRUE(WritePrivStr("B", "y", "2", file));
    EXPECT_EQ(read_bytes(file), "[A]\nx=1\r\n[B]\r\ny=2\r\n");
}

TEST_F(IniTest, LineBreaksAndForgedNamesAreRefusedAndNothingIsWritten) {
    const auto fresh = folder.path() / "never.ini";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // A line break in a value would start lines of its own; the first case would add a section
    // [Evil]. A "]" would close the header early, and a "=" in a key would move the split, so
    // "Ex=cel" would read back as key "Ex". Empty names are refused on writing as well.
    const Case cases[] = {
        {"OfficeFile", "Excel", "a\r\n[Evil]\r\nx=y"},
        {"OfficeFile", "Excel", "a\nb"},
        {"OfficeFile", "Excel", "a\rb"},
        {"Office\r\nFile", "Excel", "v"},
        {"Office]x", "Excel", "v"},
        {"OfficeFile", "Ex=cel", "v"},
        {"OfficeFile", "Ex\ncel", "v"},
        {"OfficeFile", "", "v"},
        {"", "Excel", "v"},
    };
    // Each case runs against an existing file and a missing one: a refusal must neither alter the
    // first nor create the second.
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivStr(c.section, c.key, c.value, file)) << c.value;
        EXPECT_FALSE(WritePrivStr(c.section, c.key, c.value, fresh)) << c.value;
    }
    EXPECT_EQ(read_bytes(file), sample);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(IniTest, HangulNamesAndValuesRoundTripAsCp949) {
    const std::string value = K("서울 농산물 시장");
    ASSERT_TRUE(WritePrivStr("PriceList", "Market1", value, file));
    ASSERT_TRUE(WritePrivStr(K("설정"), K("급식"), K("예"), file));
    EXPECT_EQ(get("pricelist", "market1"), value);
    EXPECT_EQ(get(K("설정"), K("급식")), K("예"));
    // The raw bytes are checked as well, because a conversion undone again on reading would pass
    // the round trip above.
    EXPECT_NE(read_bytes(file).find("Market1=" + value + "\r\n"), std::string::npos);

    // The trail byte of a double-byte character is no letter: 0x81 0x41 and
    // 0x81 0x61 are two different characters.
    ASSERT_TRUE(WritePrivStr("Keys", "\x81\x41", "upper", file));
    // Read before the second write: folding case byte by byte would turn 0x41 into 0x61 and find
    // "upper" here. The write that follows must then add a second key instead of overwriting the
    // first.
    EXPECT_EQ(get("Keys", "\x81\x61"), "?");
    ASSERT_TRUE(WritePrivStr("Keys", "\x81\x61", "lower", file));
    EXPECT_EQ(get("Keys", "\x81\x41"), "upper");
    EXPECT_EQ(get("Keys", "\x81\x61"), "lower");
}

TEST_F(IniTest, FailedWritesLeaveNoFileBehind) {
    // The parent folder is missing. The write fails and does not make the folder.
    EXPECT_FALSE(WritePrivStr("A", "k", "v", folder.path() / "no-folder" / "x.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no-folder"));
    // A folder where the file should be is not replaced.
    std::filesystem::create_directory(folder.path() / "dir.ini");
    EXPECT_FALSE(WritePrivStr("A", "k", "v", folder.path() / "dir.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "dir.ini"));

    // A good write leaves only the file itself: no temporary beside it.
    ASSERT_TRUE(WritePrivStr("A", "k", "v", file));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // morva.ini and dir.ini
}

TEST_F(IniTest, WriteThroughALinkKeepsTheLink) {
    const auto link = folder.path() / "link.ini";
    std::filesystem::create_symlink(file, link);
    // Replacing the link's own path with a new file would turn the link into a plain file, so the
    // write has to reach the target. The get below reads the target directly, which proves that it
    // did.
    ASSERT_TRUE(WritePrivStr("PrivatePrinter", "Printer", "Other", link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(get("PrivatePrinter", "Printer"), "Other");
}

TEST_F(IniTest, DeletesAKeyOrAWholeSection) {
    ASSERT_TRUE(delete_profile_key("officefile", "NOTE", file));
    std::string expected = sample;
    // 10 is the length of the Note line with its CR LF.
    expected.erase(expected.find("Note=a=b\r\n"), 10);
    EXPECT_EQ(read_bytes(file), expected);

    // An empty key removes the whole section: its header, its keys and the blank line before the
    // next header. The expected text still carries the first deletion.
    ASSERT_TRUE(delete_profile_key("PrivatePrinter", "", file));
    expected.erase(expected.find("[ PrivatePrinter ]"),
                   std::string("[ PrivatePrinter ]\r\nPrinter=Office Laser\r\n\r\n").size());
    EXPECT_EQ(read_bytes(file), expected);

    // Deleting what is not there counts as success, whether the section or the whole file is
    // missing, and it changes or creates nothing.
    EXPECT_TRUE(delete_profile_key("Nowhere", "x", file));
    EXPECT_EQ(read_bytes(file), expected);
    EXPECT_TRUE(delete_profile_key("A", "k", folder.path() / "none.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.ini"));
}

}  // namespace
