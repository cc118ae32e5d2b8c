/*
 * Checks how key expressions such as id1+device+id2 are parsed against a field list and turned
 * into key bytes. Parsing fixes the parts and the total length; evaluation then joins the raw
 * bytes of those fields, padded to their widths. The last test parses against one table and
 * evaluates on a record of another, matching fields by name and fitting them to the first table's
 * widths.
 */
#include <gtest/gtest.h>

#include "support/cdx_check.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/key_expr.h"

using namespace xbase;
using testsupport::char_fields;
using testsupport::make_record;

namespace {

// The numeric AMOUNT is there to be refused as a key part. Its offset 48 is one byte of deletion
// mark plus 2 + 20 + 5 + 20 bytes of character fields.
std::vector<FieldInfo> lconfig_fields() {
    auto f = char_fields({{"ID1", 2}, {"DEVICE", 20}, {"ID2", 5}, {"MODEL", 20}});
    FieldInfo n;
    n.name = "AMOUNT";
    n.type = 'N';
    n.width = 8;
    n.offset = 48;
    f.push_back(n);
    return f;
}

}  // namespace

TEST(KeyExpr, ParsesConcatenationsOfCharacterFields) {
    struct Case {
        const char* text;
        int length;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"id1+device+id2", 27, {"ID1", "DEVICE", "ID2"}},
        {" ID1 + Device\t+ id2 ", 27, {"ID1", "DEVICE", "ID2"}},
        {"model", 20, {"MODEL"}},
        {"id2+id2", 10, {"ID2", "ID2"}},
    };
    for (const auto& c : cases) {
        // The length is the sum of the field widths, 2 + 20 + 5 = 27, and a field named twice
        // counts twice. Names come back as the field list spells them.
        KeyExpr e = KeyExpr::parse(c.text, lconfig_fields());
        EXPECT_EQ(e.length(), c.length) << c.text;
        std::vector<std::string> names;
        for (const auto& p : e.parts()) names.push_back(p.name);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(KeyExpr, RefusesWhatItCannotBuild) {
    // A and B make 241 bytes, one past the longest key accepted.
    auto wide = char_fields({{"A", 200}, {"B", 41}, {"C", 40}});
    struct Case {
        const char* text;
        const std::vector<FieldInfo>* fields;
    };
    const auto lc = lconfig_fields();
    const Case cases[] = {
        {"", &lc},          {"   ", &lc},     {"id1+", &lc},       {"+id1", &lc},
        {"id1++id2", &lc},  {"nosuch", &lc},  {"id1+amount", &lc}, {"UPPER(id1)", &lc},
        {"id1+\"x\"", &lc}, {"id1-id2", &lc}, {"a+b", &wide},
    };
    for (const auto& c : cases) {
        try {
            KeyExpr::parse(c.text, *c.fields);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), errc::index_expression) << c.text;
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        // Where parse throws, try_parse must give an empty result for the same text and fields.
        EXPECT_FALSE(KeyExpr::try_parse(c.text, *c.fields).has_value()) << c.text;
    }
    EXPECT_EQ(KeyExpr::parse("a+c", wide).length(), 240);  // exactly the limit
}

TEST(KeyExpr, EvaluatesRawFieldBytes) {
    auto f = lconfig_fields();
    std::string rec = make_record(f, {"g@", K("작업경로"), "0101", "x"});
    KeyExpr e = KeyExpr::parse("id1+device+id2", f);
    EXPECT_EQ(e.evaluate(rec), "g@" + pad_bytes(K("작업경로"), 20) + "0101 ");
    // A short record reads blanks where it ends.
    EXPECT_EQ(e.evaluate(rec.substr(0, 2)), "g" + std::string(26, ' '));
}

TEST(KeyExpr, EvaluatesOnAnotherTableByFieldName) {
    auto mine = char_fields({{"FOODSTUFFS", 20}, {"STD1", 10}, {"UNIT", 4}});
    KeyExpr e = KeyExpr::parse("foodstuffs+std1+unit", mine);
    // Other order, a narrower field, a wider one holding Hangul, one missing.
    auto other = char_fields({{"unit", 2}, {"Foodstuffs", 25}, {"memo", 3}});
    std::string hangul =
        K("감자감자감자감자감자감");  // 22 bytes: the cut must not split a character
    std::string rec = make_record(other, {"kg", hangul, "zzz"});
    // FOODSTUFFS keeps 20 bytes, ten whole characters; the missing STD1 gives ten blanks, and UNIT
    // is padded from two bytes to four.
    EXPECT_EQ(e.evaluate_by_name(other, rec),
              K("감자감자감자감자감자") + std::string(10, ' ') + "kg  ");
}
