#include "xbase/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace xbase;

TEST(Codepage, RoundTripsHangul) {
    std::string b = to_cp949("홍길동");
    EXPECT_EQ(b, "\xC8\xAB\xB1\xE6\xB5\xBF");
    EXPECT_EQ(from_cp949(b), "홍길동");
    EXPECT_EQ(&K("급식"), &K("급식"));
    EXPECT_EQ(K("급식").size(), 4u);
}

// One buffer passed with one text and then another gets each its own bytes.
TEST(Codepage, TheCachedFormFollowsTheTextNotThePointer) {
    char buffer[16] = "일지1";
    const std::string first = K(buffer);
    std::snprintf(buffer, sizeof buffer, "%s", "일지2");
    EXPECT_EQ(K(buffer), to_cp949("일지2"));
    EXPECT_EQ(first, to_cp949("일지1"));
    EXPECT_EQ(&K(buffer), &K("일지2"));
}

TEST(Codepage, CutsNeverSplitADoubleByteCharacter) {
    struct Case { std::string in; std::size_t n; std::string cut; std::string padded; };
    const std::string hong = to_cp949("홍길동");  // 6 bytes
    const Case cases[] = {
        {hong, 6, hong, hong},
        {hong, 5, hong.substr(0, 4), hong.substr(0, 4) + " "},
        {hong, 1, "", " "},
        {"A" + hong, 2, "A", "A "},
        {"A" + hong, 3, "A" + hong.substr(0, 2), "A" + hong.substr(0, 2)},
        {"ab", 5, "ab", "ab   "},
        // A trail byte may look like ASCII ("똠" = 8C 63): it is still half a character.
        {"\x8C\x63x", 1, "", " "},
        {"\x8C\x63x", 2, "\x8C\x63", "\x8C\x63"},
        // A lone lead byte at the very end counts as one byte of its own.
        {"ab\xB0", 3, "ab\xB0", "ab\xB0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_bytes(c.in, c.n), c.cut) << c.n;
        EXPECT_EQ(pad_bytes(c.in, c.n), c.padded) << c.n;
    }
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += to_cp949("가");
    EXPECT_EQ(pad_bytes(ten, 20), ten);
    EXPECT_EQ(pad_bytes(ten + "x", 20), ten);
}

TEST(Codepage, UnconvertibleTextIsReplaced) {
    EXPECT_EQ(to_cp949("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji has no CP949 form
    EXPECT_EQ(trim("  ab \0 "), "ab");
}

// The converters are kept between calls: a call cut short on a broken
// sequence leaves nothing behind for the next, and each thread has its own.
TEST(Codepage, EachConversionStartsAfresh) {
    const std::string hong = to_cp949("홍길동");
    const struct {
        std::string in, out;
    } from[] = {
        {"plain\t\x01~", "plain\t\x01~"},
        {hong.substr(0, 3), "홍\xEF\xBF\xBD"},  // ends inside a character
        {hong, "홍길동"},
        {"\xB0", "\xEF\xBF\xBD"},
        {"x" + hong + "y", "x홍길동y"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : from) EXPECT_EQ(from_cp949(c.in), c.out) << c.in;
    EXPECT_EQ(to_cp949("\xED\x99"), "?");  // cut UTF-8
    EXPECT_EQ(to_cp949("홍"), hong.substr(0, 2));
    std::string elsewhere;
    std::thread([&] { elsewhere = from_cp949(hong) + to_cp949("길"); }).join();
    EXPECT_EQ(elsewhere, "홍길동" + hong.substr(2, 2));
}
