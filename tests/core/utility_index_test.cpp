/*
 * Checks the two lookups that fill their own tables: changedefine for texts in two languages and
 * changeconfig for device settings. Each searches an index by a joined key, returns what is
 * stored, and appends a row from the caller's defaults when none matches, so later defaults no
 * longer count. Without their table both still answer from the defaults, but in a different shape.
 * The fixture therefore creates and indexes both tables before each test, and tests of the
 * fallback close one again.
 */
#include <gtest/gtest.h>

#include "core/scratch_folder.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using xbase::K;

class Shared : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        make("ldefine",
             {{"screen", 'C', 20, 0},
              {"keyword", 'C', 20, 0},
              {"english", 'C', 150, 0},
              {"local", 'C', 150, 0}},
             {{"ldefine", "screen+keyword"}});
        make("lconfig",
             {{"id1", 'C', 2, 0},
              {"device", 'C', 20, 0},
              {"id2", 'C', 5, 0},
              {"model", 'C', 20, 0},
              {"modelid", 'C', 20, 0}},
             {{"lc", "id1+device+id2"}});
    }
    // Creates a table, indexes it under exclusive use, then opens it shared in the work areas with
    // its tag as the order. The tag must match the one in tags: lc for lconfig, ldefine for the
    // other.
    void make(const char* name, const xbase::Structure& s, const std::vector<xbase::TagDef>& tags) {
        const auto path = root() / (std::string(name) + ".dbf");
        xbase::Table::create(path, s);
        xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(tags);
        xbase::WorkAreas::global().use(root(), name, name, xbase::OpenMode::shared,
                                       name == std::string("lconfig") ? "lc" : "ldefine");
    }
    xbase::Table& t(const char* alias) { return xbase::WorkAreas::global().get(alias); }
    // Writes a row directly, without changedefine, so a test can store blank texts or a keyword
    // that is longer than the one it will ask for.
    void define(const std::string& screen, const std::string& keyword, const std::string& en,
                const std::string& local) {
        auto& d = t("ldefine");
        d.append_blank();
        d.replace("screen", screen);
        d.replace("keyword", keyword);
        d.replace("english", en);
        d.replace("local", local);
    }
    void config(const std::string& id1, const std::string& device, const std::string& id2,
                const std::string& model) {
        auto& c = t("lconfig");
        c.append_blank();
        c.replace("id1", id1);
        c.replace("device", device);
        c.replace("id2", id2);
        c.replace("model", model);
    }
};

TEST_F(Shared, ChangedefineAppendsAMissingRowOnceWithBothDefaults) {
    const std::string ko = K("작업 Drive");
    EXPECT_EQ(core::changedefine("lconfig", "workdrive", "Work Drive", ko, "local"), ko);
    // The row exists now, so the new defaults are ignored and the first ones come back. The first
    // call stored both languages, though it asked only for the local one.
    EXPECT_EQ(core::changedefine("lconfig", "workdrive", "Other", K("다른"), "local"), ko);
    EXPECT_EQ(core::changedefine("lconfig", "workdrive", "Other", K("다른"), "english"),
              "Work Drive");
    auto& d = t("ldefine");
    ASSERT_EQ(d.record_count(), 1u);
    d.go(1);
    // Stored fields come back padded to their full width, unlike the texts that changedefine
    // returns.
    EXPECT_EQ(d.str("screen"), xbase::pad_bytes("lconfig", 20));
    EXPECT_EQ(d.str("keyword"), xbase::pad_bytes("workdrive", 20));
    EXPECT_EQ(d.str("english"), xbase::pad_bytes("Work Drive", 150));
    EXPECT_EQ(d.str("local"), xbase::pad_bytes(ko, 150));
    EXPECT_EQ(xbase::WorkAreas::global().current_alias(), "ldefine");
}

TEST_F(Shared, ChangedefineFallsBackAsTheLanguageAndTheStoredTextsSay) {
    define("s", "blank-en", "", K("한글"));
    define("s", "blank-local", "Stored", "");
    define("s", "both", "Stored", K("한글"));
    struct Case {
        const char* keyword;
        std::optional<std::string_view> language;
        std::string expected;
    } cases[] = {
        {"blank-en", "english", "Arg"},      // blank English: the argument
        {"blank-local", "local", "Stored"},  // blank local: the stored English
        {"both", "local", K("한글")},       {"both", "english", "Stored"},
        {"both", "englishx", "Stored"},  // begins with "english"
        {"both", std::nullopt, "Arg"},   // no language: the argument
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::changedefine("s", c.keyword, "Arg", K("인수"), c.language), c.expected)
            << c.keyword;
    // A blank stored text changes only the answer: the row counts as found, so nothing is appended
    // and the blank is not filled in.
    EXPECT_EQ(t("ldefine").record_count(), 3u);
    // No language still appends a missing row.
    EXPECT_EQ(core::changedefine("s", "new", "Arg", K("인수")), "Arg");
    EXPECT_EQ(t("ldefine").record_count(), 4u);
}

// The screen is cut to 20 bytes, the keyword is matched whole: "mess" is
// not "mess1", and "label3-caption5" not "label3-caption51".
TEST_F(Shared, ChangedefineCutsTheScreenToTwentyBytesAndMatchesTheWholeKeyword) {
    const std::string long1 = "abcdefghijklmnopqrstONE";
    const std::string long2 = "abcdefghijklmnopqrstTWO";
    // Both screen names share their first 20 bytes, a to t, and differ only after them. The second
    // call therefore finds the first one's row and returns "first".
    EXPECT_EQ(core::changedefine(long1, "k", "first", "", "english"), "first");
    EXPECT_EQ(core::changedefine(long2, "k", "second", "", "english"), "first");
    define("t", "mess1", "Long keyword", "");
    define("t", "label3-caption51", "Item 51", "");
    // The stored key for "mess1" begins with the one for "mess", so a search by beginning alone
    // would stop there and return "Long keyword".
    EXPECT_EQ(core::changedefine("t", "mess", "Short", K("짧은"), "local"), K("짧은"));
    EXPECT_EQ(core::changedefine("t", "label3-caption5", "Five", "", "english"), "Five");
    EXPECT_EQ(core::changedefine("t", "mess1", "Other", "", "english"), "Long keyword");
    // One row for the shared screen, two defined directly, and one each for "mess" and
    // "label3-caption5" make five.
    EXPECT_EQ(t("ldefine").record_count(), 5u);
    // The row appended for "mess" is now found beside "mess1", so its stored text wins over
    // "Again".
    EXPECT_EQ(core::changedefine("t", "mess", "Again", "", "english"), "Short");
    EXPECT_EQ(t("ldefine").record_count(), 5u);
}

// Nothing to read: the running language's default, the English one without
// a language; nothing is stored.
TEST_F(Shared, ChangedefineWithoutTheTableGivesTheDefaultOfTheLanguage) {
    xbase::WorkAreas::global().close("ldefine");
    EXPECT_EQ(core::changedefine("common", "weekday1", "Sun", K("일"), "local"), K("일"));
    EXPECT_EQ(core::changedefine("common", "weekday1", "Sun", K("일"), "english"), "Sun");
    EXPECT_EQ(core::changedefine("common", "weekday1", "Sun", K("일")), "Sun");
    // As a new row would give: a blank local default falls back to the
    // English one, trailing blanks cut.
    EXPECT_EQ(core::changedefine("s", "k", "Arg ", "  ", "local"), "Arg");
    EXPECT_EQ(core::changedefine("s", "k", "Arg ", K("인수 "), "english"), "Arg");
    // The missing table was not opened or created on the way.
    EXPECT_EQ(xbase::WorkAreas::global().find("ldefine"), nullptr);
}

TEST_F(Shared, ChangeconfigAppendsOnceAndCountsTheDeviceInBytes) {
    const std::string dev = K("작업 Drive");
    // Each Hangul syllable takes two bytes in this code page: two syllables make 4, and " Drive"
    // adds 6. Padding by characters instead of bytes would misplace everything after the device in
    // the key.
    ASSERT_EQ(dev.size(), 10u);
    const std::string got = core::changeconfig("c@", dev, "", "C (HDD) Drive", "");
    // The result is model and modelid joined at their full widths, 20 bytes each, so a caller can
    // cut it at byte 20.
    EXPECT_EQ(got, xbase::pad_bytes("C (HDD) Drive", 20) + std::string(20, ' '));
    EXPECT_EQ(core::changeconfig("c@", dev, "", "other", "x"), got);
    auto& c = t("lconfig");
    ASSERT_EQ(c.record_count(), 1u);
    c.go(1);
    EXPECT_EQ(c.str("device"), dev + std::string(10, ' '));
    // The id2 part is left unpadded at the end of the key, which is what lets a shorter id2 match
    // by its beginning.
    EXPECT_EQ(core::lconfig_key("c@", dev, "1"), "c@" + dev + std::string(10, ' ') + "1");
    EXPECT_EQ(xbase::WorkAreas::global().current_alias(), "lconfig");
}

TEST_F(Shared, ChangeconfigFindsTheFirstRecordWhoseIdTwoBeginsWithTheOneGiven) {
    config("u ", "std", "123", "a");
    config("u ", "std", "1231", "b");
    config("u ", "std", "2", "c");
    // Takes the model half of the result. Its default is "new", so that answer shows that no row
    // matched and one was appended.
    auto model = [](std::string_view id2) {
        return std::string(
            xbase::rtrim(core::changeconfig("u ", "std", id2, "new", "").substr(0, 20)));
    };
    // An empty id2 leaves only id1 and device in the key, so the first of the three rows matches.
    EXPECT_EQ(model(""), "a");
    EXPECT_EQ(model("12"), "a");
    // "123" doesn't begin with "1231", so the search passes the first row and takes the second.
    EXPECT_EQ(model("1231"), "b");
    EXPECT_EQ(model("2"), "c");
    EXPECT_EQ(t("lconfig").record_count(), 3u);
    // No id2 begins with "3", so this call adds the fourth row.
    EXPECT_EQ(model("3"), "new");
    EXPECT_EQ(t("lconfig").record_count(), 4u);
}

TEST_F(Shared, ChangeconfigWithoutTheTableJoinsTheDefaultsUnpadded) {
    xbase::WorkAreas::global().close("lconfig");
    // Here the result is 3 bytes, not 40, so cutting it at byte 20 no longer separates the model
    // from its id.
    EXPECT_EQ(core::changeconfig("z@", "x", "", "ab", "c"), "abc");
}

}  // namespace
