/*
 * Checks the conversion between QString and CP949 bytes, where a field's width counts bytes and a
 * Hangul syllable takes two.
 */
#include "platform/qtext.h"

#include <gtest/gtest.h>

#include "xbase/codepage.h"

namespace {

using xbase::K;

TEST(QtextTest, ConvertsBetweenCp949AndQString) {
    const QString word = QString::fromUtf8("급식 menu");
    EXPECT_EQ(platform::from_qstring(word), K("급식 menu"));
    EXPECT_EQ(platform::to_qstring(K("급식 menu")), word);
    // Two syllables make 4 bytes, the blank and "menu" another 5.
    EXPECT_EQ(platform::cp949_length(word), 9u);
    EXPECT_EQ(platform::field_text(K("조리카드") + "    "), QString::fromUtf8("조리카드"));
    EXPECT_EQ(platform::to_field(QString::fromUtf8("가나"), 5), K("가나") + " ");
    // The second syllable would need bytes 3 and 4, so it is dropped whole and a blank fills byte
    // 3.
    EXPECT_EQ(platform::to_field(QString::fromUtf8("가나"), 3), K("가") + " ");
}

// At 5 bytes, three syllables are cut to two, using 4, rather than split.
TEST(QtextTest, CutKeepsWholeCharacters) {
    struct Case {
        const char* text;
        std::size_t bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"가나다", 6, "가나다"}, {"가나다", 5, "가나"}, {"a가", 2, "a"}, {"a가", 3, "a가"},
        {"abc", 0, ""},          {"😀가", 3, "😀가"},  // not in CP949: one byte ('?') when stored,
                                                     // kept as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::cut_to_bytes(QString::fromUtf8(c.text), c.bytes).toStdString(),
                  c.expected)
            << c.text << " " << c.bytes;
    }
}

}  // namespace
