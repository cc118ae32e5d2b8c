// The directory's plain logic over a small company master: the search
// condition (precedence, literal texts, Latin-only upper-casing), the
// condition box's text read back, the short name, the duplicate check and
// the company codes of the grouping chooser.

#include <gtest/gtest.h>

#include "ordering/directory.h"
#include "ordering/order_fixture.h"

namespace {

using namespace ordering::directory;
using orderfixture::cp;
using Rows = std::vector<std::string>;

// Four companies with fixed record numbers 1 to 4 in the order SetUp() adds them. Tests address
// them by number, and a row added later becomes record 5, so inserting a company here would shift
// them.
class Directory : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        // "kim" is spread on purpose over the three name fields: in ctname1 here, in ctname2 of
        // the second row and in ctname3 of the third.
        row("Kimchi House", "", "Lee", "02", "123-4567", "Seoul Mapo", "fresh daily");
        row("Park Foods", "kimp", "", "031", "555-0000", "Busan", "");
        row("한빛상사", "", "kim", "02", "777-1111", "서울 강남", "");
        row("Say \"or\" and", "", "", "", "", "", "");
    }
    // The names, address and memo may hold Hangul and go through cp() into CP949; the telephone
    // parts are plain digits and are stored as given.
    void row(const char* n1, const char* n2, const char* n3, const char* tel1, const char* tel2,
             const char* address, const char* memo) {
        auto& c = companies();
        c.append_blank();
        c.replace("ctname1", cp(n1));
        c.replace("ctname2", cp(n2));
        c.replace("ctname3", cp(n3));
        c.replace("cttel1", tel1);
        c.replace("cttel2", tel2);
        c.replace("ctadress", cp(address));
        c.replace("ctmemo", cp(memo));
        c.flush();
    }
    // The names of the rows the condition keeps, in record order.
    Rows kept(const Condition& c) {
        auto& t = companies();
        // An empty order name walks the table by record number, so expected lists follow SetUp().
        // The table is left in that order and at eof.
        t.set_order("");
        Rows out;
        for (t.go_top(); !t.eof(); t.skip(1))
            if (matches(c, t)) out.push_back(xbase::from_cp949(xbase::rtrim(t.str("ctname1"))));
        return out;
    }
    // num is the last number issued, so a category seeded with 0 gives out 1 first.
    void category(const char* code, double num) {
        auto& c = open_or(base(), "cscode4", "c");
        c.append_blank();
        c.replace("code", code);
        c.replace("num", num);
        c.flush();
    }
};

TEST_F(Directory, TermsKeepTheRowsTheirFieldsHold) {
    const Term kim = make_term(Kind::name, cp("kim"));
    // "t1 and t2 or t3" keeps Park Foods by name and telephone, then adds Kimchi House by address.
    // In the next case 한빛 stands alone against "park and nowhere"; read from left to right, the
    // closing "nowhere" would have emptied the result. The last two cases carry quotes and
    // operators inside the text, which must be compared as characters and not evaluated.
    struct Case {
        const char* what;
        Condition c;
        Rows rows;
    } cases[] = {
        {"every row", {}, {"Kimchi House", "Park Foods", "한빛상사", "Say \"or\" and"}},
        {"the three name fields, any case", {kim}, {"Kimchi House", "Park Foods", "한빛상사"}},
        {"the telephone as typed", {make_term(Kind::telephone, "02")},
         {"Kimchi House", "한빛상사"}},
        {"the address upper-cased", {make_term(Kind::address, cp("seoul"))}, {"Kimchi House"}},
        {"the memo", {make_term(Kind::memo, "DAILY")}, {"Kimchi House"}},
        {"a Hangul address", {make_term(Kind::address, cp("강남"))}, {"한빛상사"}},
        {"t1 and t2 or t3",
         {kim, make_term(Kind::telephone, "031", Join::and_),
          make_term(Kind::address, cp("seoul"), Join::or_)},
         {"Kimchi House", "Park Foods"}},
        {"and binds tighter than or",
         {make_term(Kind::name, cp("한빛")), make_term(Kind::name, "park", Join::or_),
          make_term(Kind::address, "nowhere", Join::and_)},
         {"한빛상사"}},
        {"a quote and the connector words are plain text",
         {make_term(Kind::name, "\"or\" and")}, {"Say \"or\" and"}},
        {"an expression is plain text", {make_term(Kind::name, "\" .or. .t. .or. \"")}, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(kept(k.c), k.rows) << k.what;
}

TEST_F(Directory, UpperCasingLeavesDoubleByteCharactersWhole) {
    // The second byte of this syllable is a small Latin letter.
    const std::string syllable = cp("갵");
    // The literal is split because "\x81a" would be read as one longer hexadecimal escape.
    ASSERT_EQ(syllable, "\x81" "a");
    // Upper-casing byte by byte would turn the second byte "a" into "A" and so make another
    // syllable. The walk has to step over both bytes of a double-byte character.
    EXPECT_EQ(upper_latin("ab" + syllable + "c"), "AB" + syllable + "C");
    // A needle never matches across two characters.
    EXPECT_FALSE(contains_text(cp("가나"), cp("가나").substr(1, 2)));
    EXPECT_TRUE(contains_text(cp("가나"), cp("나")));
    // Found first inside a character, then where one begins.
    EXPECT_FALSE(contains_text(syllable, "a"));
    EXPECT_TRUE(contains_text(syllable + "a", "a"));
    // The leading x shifts the syllables to odd offsets, so character borders must be found by
    // walking from the start and not by even positions.
    EXPECT_TRUE(contains_text("x" + syllable + syllable, syllable));
}

TEST_F(Directory, TheConditionBoxReadsBackOnlyTermsOfTheFiveKinds) {
    const Condition c = {make_term(Kind::name, "Say \"or\""),
                         make_term(Kind::classification, "sch", Join::and_),
                         make_term(Kind::memo, cp("주의"), Join::or_)};
    // Quotes inside a text are doubled, and Latin letters are already upper case from make_term.
    // The connector is written before its term, so the first term shows none.
    EXPECT_EQ(render(c), cp("명칭 \"SAY \"\"OR\"\"\" and 분류 \"SCH\" or 메모 \"주의\""));
    EXPECT_EQ(parse(render(c)), c);
    // Edited by hand: spacing and case are free, the kind's case applies.
    EXPECT_EQ(parse(cp("  주소\"seoul\"  OR 전화 \"02\"")),
              (Condition{make_term(Kind::address, "SEOUL"),
                         make_term(Kind::telephone, "02", Join::or_)}));
    // A blank box is a valid, empty condition that keeps every row. It must differ from nullopt,
    // which stands for text that cannot be read.
    EXPECT_EQ(parse("   "), Condition{});
    // In turn: no text, an unclosed quote, a connector with nothing after it, an unknown
    // connector, an unknown kind, a text without quotes and a text without kind.
    for (const char* bad : {"명칭", "명칭 \"a", "명칭 \"a\" and", "명칭 \"a\" xor 전화 \"b\"",
                            "상호 \"a\"", "명칭 a", "\"a\""})
        EXPECT_EQ(parse(cp(bad)), std::nullopt) << bad;
}

TEST_F(Directory, TheShortNameNeverHalvesASyllable) {
    EXPECT_EQ(short_name(cp("가나다라마")), cp("가나다라"));
    // The limit is 8 bytes. "abc가나" takes 3 + 4 = 7, and the next syllable would need bytes 8 and
    // 9, so it is dropped whole.
    EXPECT_EQ(short_name(cp("abc가나다라")), cp("abc가나"));
    EXPECT_EQ(short_name("Kim"), "Kim");
}

TEST_F(Directory, ADuplicateIsAnotherLiveRowWithNameRepresentativeAndNumber) {
    auto& c = companies();
    row("한빛상사", "", "kim", "", "", "", "");  // record 5: the one being registered
    // The key is built from the current row, so the table must stand on record 5 before
    // duplicate_key().
    c.go(5);
    const std::string key = duplicate_key(c);
    // Record 3 has the same name, representative and empty number. The last argument excludes
    // record 5, which would otherwise match itself.
    EXPECT_TRUE(has_duplicate(c, key, 5));
    EXPECT_EQ(c.recno(), 5u);  // the position is kept
    c.go(3);
    c.remove();
    c.commit();
    EXPECT_FALSE(has_duplicate(c, key, 5));  // a deleted row does not count
    c.go(5);
    EXPECT_FALSE(has_duplicate(c, duplicate_key(c), 5));
}

TEST_F(Directory, CopyKeepsTheContactFieldsAndCancelRemovesOnlyItsRow) {
    auto& c = companies();
    // The source row gets values in its empty fields first, so the comparison below does not
    // merely find blanks equal to blanks.
    c.go(1);
    c.replace("ctcode1", "123-45");
    c.replace("ctcode2", cp("도소매"));
    c.replace("ctcode3", cp("식품"));
    c.replace("ctpos", "121-000");
    c.replace("ctcode4", "SCH0001");
    c.commit();
    // append_copy reads the current row, record 1, and leaves the table on the new record 5.
    append_copy(c);
    EXPECT_EQ(c.recno(), 5u);
    EXPECT_TRUE(xbase::trim(c.str("ctname1")).empty());
    EXPECT_TRUE(xbase::trim(c.str("ctcode1")).empty());
    EXPECT_TRUE(xbase::trim(c.str("ctcode4")).empty());
    EXPECT_TRUE(xbase::trim(c.str("ctmemo")).empty());
    // Each field is read from the source and then from the copy; the table has one position, so
    // the first value must be kept aside before moving.
    for (const char* f : {"cttel1", "cttel2", "ctpos", "ctname3", "ctcode2", "ctcode3", "ctadress"}) {
        c.go(1);
        const std::string was = c.str(f);
        c.go(5);
        EXPECT_EQ(c.str(f), was) << f;
    }
    c.go(2);
    // The row is named by its number, not by the position, so record 2 stays current and untouched
    // while record 5 goes.
    EXPECT_TRUE(remove_row(c, 5));
    EXPECT_EQ(c.recno(), 2u);
    c.go(5);
    EXPECT_TRUE(c.deleted());
    EXPECT_FALSE(remove_row(c, 5));  // already gone
}

TEST_F(Directory, CompanyCodesFollowTheirCategorysNumberSpace) {
    // Codes have seven characters. AA becomes SCH with four digits and ends at 9999; other
    // categories keep their two letters with five digits and end at 99999. One past the end gives
    // no code.
    struct Case {
        const char* category;
        long n;
        std::optional<std::string> code;
    } cases[] = {{"AA", 1, "SCH0001"},   {"BA", 1, "BA00001"},   {"CA", 2, "CA00002"},
                 {"AA", 9999, "SCH9999"}, {"AA", 10000, std::nullopt},
                 {"JA", 99999, "JA99999"}, {"JA", 100000, std::nullopt}};
    for (const Case& k : cases) EXPECT_EQ(company_code(k.category, k.n), k.code) << k.category << k.n;
    EXPECT_EQ(code_prefix("AA"), "SCH");
    EXPECT_EQ(code_prefix("BA"), "BA");
}

TEST_F(Directory, IssuingRaisesTheCounterAndCodesTheRowOrIssuesNothing) {
    category("AA", 0);
    category("BA", 0);
    category("CA", 1);
    category("DA", 99999);
    auto& cats = t("cscode4");
    auto& c = companies();
    // Each number serves twice, as the category's record and as the company's record. CA starts at
    // 1, so its next code is CA00002.
    const std::pair<std::uint32_t, const char*> expected[] = {
        {1, "SCH0001"}, {2, "BA00001"}, {3, "CA00002"}};
    for (const auto& [cat, code] : expected) {
        cats.go(cat);
        c.go(cat);
        // issue_code works on the current row of both tables, which is why both are positioned
        // before the call.
        EXPECT_EQ(issue_code(cats, c), std::optional<std::string>(code));
        EXPECT_EQ(c.str("ctcode4"), code);
    }
    cats.go(1);
    EXPECT_EQ(cats.num("num"), 1);
    cats.go(4);  // past its number space
    c.go(4);
    EXPECT_EQ(issue_code(cats, c), std::nullopt);
    // When the number space is used up, neither side may change: the counter stays at 99999 and
    // the company stays without code.
    EXPECT_EQ(cats.num("num"), 99999);
    EXPECT_TRUE(xbase::trim(c.str("ctcode4")).empty());
}

}  // namespace
