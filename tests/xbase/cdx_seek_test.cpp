// Seeks, near seeks and walks in both directions.

#include <gtest/gtest.h>

#include <functional>

#include "support/cdx_check.h"
#include "xbase/cdx.h"
#include "xbase/codepage.h"

using namespace xbase;
using namespace testsupport;

namespace {

const std::vector<FieldInfo>& fields() {
    static const auto f = char_fields({{"ID1", 2}, {"DEVICE", 20}, {"ID2", 5}});
    return f;
}

// Keys in record order; the tag orders them by bytes, then record number.
std::vector<std::string> rows() {
    return {
        make_record(fields(), {"g ", K("작업경로"), "01"}),    // 1
        make_record(fields(), {"g@", K("작업경로"), "0101"}),  // 2
        make_record(fields(), {"c ", "BaseData Drive", ""}),   // 3
        make_record(fields(), {"g ", K("작업경로"), "0102"}),  // 4
        make_record(fields(), {"g ", K("작업"), "01"}),        // 5
        make_record(fields(), {"", "", ""}),                   // 6: blank key sorts first
        make_record(fields(), {"g ", K("작업경로"), "01"}),    // 7: same key as 1
    };
}

struct SeekCase {
    std::string sought;
    std::uint32_t recno;  // 0: past the end
    bool prefix;
};

std::vector<SeekCase> seek_cases() {
    const std::string g = "g " + pad_bytes(K("작업경로"), 20);
    return {
        {"", 6, true},  // empty text: the first row
        {"c", 3, true},
        {"c ", 3, true},    // its trailing blank belongs to the text
        {"c  ", 3, false},  // "c " then a blank: no such key; "c B..." follows
        {"g", 5, true},
        {"g " + K("작업"), 5, true},  // Hangul prefix
        {"g " + K("작업경"), 1, true},
        {g + "01", 1, true},     // first of two equal keys
        {g + "0101", 4, false},  // between keys
        {g + "0102", 4, true},
        {"g@", 2, true},  // "@" sorts after a blank
        {"h", 0, false},  // after every key
        {"\xFF", 0, false},
        {std::string(27, ' '), 6, true},   // the whole blank key
        {std::string(40, 'z'), 0, false},  // longer than the key: cut to its length
    };
}

void check_seeks(OrderCursor& cur, const char* what) {
    for (const auto& c : seek_cases()) {
        bool prefix = !c.prefix;
        EXPECT_EQ(cur.seek(c.sought, &prefix), c.recno)
            << what << ": [" << from_cp949(c.sought) << "]";
        EXPECT_EQ(prefix, c.prefix) << what << ": [" << from_cp949(c.sought) << "]";
        if (c.recno != 0) {
            EXPECT_EQ(cur.current_key().size(), 27u);
        }
    }
}

}  // namespace

TEST(CdxSeek, SeeksFindTheFirstKeyAtOrAfterTheText) {
    auto idx = CdxIndex::open_bytes(
        CdxIndex::build_bytes(fields(), {{"lc", "id1+device+id2"}}, rows_of(rows())), fields());
    check_seeks(*idx->cursor("lc"), "tag");
    MemoryOrder order("id1+device+id2", fields());
    order.build(rows_of(rows()));
    check_seeks(*order.cursor(), "memory order");
}

TEST(CdxSeek, WalksBothWaysAndStopsAtTheEnds) {
    auto idx = CdxIndex::open_bytes(
        CdxIndex::build_bytes(fields(), {{"lc", "id1+device+id2"}}, rows_of(rows())), fields());
    MemoryOrder order("id1+device+id2", fields());
    order.build(rows_of(rows()));
    const std::vector<std::uint32_t> want = {6, 3, 5, 1, 7, 4, 2};
    for (auto* cur : {idx->cursor("lc").release(), order.cursor().release()}) {
        std::unique_ptr<OrderCursor> owned(cur);
        std::vector<std::uint32_t> fwd, back;
        for (auto r = cur->first(); r != 0; r = cur->next()) fwd.push_back(r);
        EXPECT_EQ(cur->next(), 0u);
        EXPECT_EQ(cur->current_key(), "");
        for (auto r = cur->last(); r != 0; r = cur->prev()) back.insert(back.begin(), r);
        EXPECT_EQ(fwd, want);
        EXPECT_EQ(back, want);
        ASSERT_TRUE(cur->position_at(7, rows()[6]));
        EXPECT_EQ(cur->prev(), 1u);
        EXPECT_FALSE(cur->position_at(7, rows()[3]));  // not the key of record 7
    }
}

TEST(CdxSeek, EmptyTagHasNoRows) {
    auto idx = CdxIndex::open_bytes(
        CdxIndex::build_bytes(fields(), {{"lc", "id1+device+id2"}}, rows_of({})), fields());
    auto cur = idx->cursor("lc");
    bool prefix = true;
    EXPECT_EQ(cur->first(), 0u);
    EXPECT_EQ(cur->last(), 0u);
    EXPECT_EQ(cur->seek("", &prefix), 0u);
    EXPECT_FALSE(prefix);
}

// A descending tag holds the same keys; only the walk is reversed, and a
// seek stands on the first row, in that order, whose key is at or before the text.
TEST(CdxSeek, DescendingTagsWalkBackwards) {
    std::string img = CdxIndex::build_bytes(fields(), {{"lc", "id1+device+id2"}}, rows_of(rows()));
    img[check_cdx(img).tags.at(0).header + 502] = 1;
    auto idx = CdxIndex::open_bytes(img, fields());
    EXPECT_TRUE(idx->tag_info("lc").descending);
    auto cur = idx->cursor("lc");
    std::vector<std::uint32_t> fwd;
    for (auto r = cur->first(); r != 0; r = cur->next()) fwd.push_back(r);
    EXPECT_EQ(fwd, (std::vector<std::uint32_t>{2, 4, 7, 1, 5, 3, 6}));
    bool prefix = false;
    EXPECT_EQ(cur->seek("g ", &prefix), 4u);  // the greatest key beginning "g "
    EXPECT_TRUE(prefix);
    EXPECT_EQ(cur->seek("d", &prefix), 3u);
    EXPECT_FALSE(prefix);
    EXPECT_EQ(cur->seek("", &prefix), 2u);
    EXPECT_TRUE(prefix);
    EXPECT_EQ(cur->seek("\x01", &prefix), 0u);  // before every key
}

TEST(CdxSeek, SeekReadsOnlyThePagesOnItsPath) {
    auto f = char_fields({{"A", 200}, {"B", 40}});
    std::vector<std::string> r;
    for (int i = 0; i < 5000; ++i)
        r.push_back(make_record(f, {std::to_string(i * 7919 % 5000), "b"}));
    std::string img = CdxIndex::build_bytes(f, {{"t", "a+b"}}, rows_of(r));
    std::size_t pages = img.size() / 512;
    auto idx = CdxIndex::open_bytes(img, f);
    auto cur = idx->cursor("t");
    std::uint64_t before = idx->page_reads();
    ASSERT_NE(cur->first(), 0u);
    std::uint64_t height = idx->page_reads() - before;
    EXPECT_GE(height, 5u);  // two entries per interior node: a deep tree
    for (const char* key : {"2500", "4999", "0", "1234"}) {
        idx->discard_cache();
        before = idx->page_reads();
        bool prefix = false;
        EXPECT_NE(cur->seek(key, &prefix), 0u);
        EXPECT_TRUE(prefix);
        EXPECT_EQ(idx->page_reads() - before, height) << key;
    }
    EXPECT_GT(pages, 100 * height);
}

TEST(CdxSeek, NumericKeysSortAsNumbers) {
    const double values[] = {-100000, -0.01, 0, 0.01, 1, 99999.99, 2451545};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(decode_numeric_key(encode_numeric_key(values[i])), values[i]);
        if (i > 0) {
            EXPECT_LT(encode_numeric_key(values[i - 1]), encode_numeric_key(values[i]));
        }
    }
    EXPECT_EQ(encode_numeric_key(-0.0), encode_numeric_key(0.0));
    EXPECT_EQ(encode_numeric_key(0.0), std::string("\x80\0\0\0\0\0\0\0", 8));
    // 2000-01-01 as a Julian day: 2451545 = 0x4142B42C80000000 with its sign bit set.
    EXPECT_EQ(encode_numeric_key(2451545), std::string("\xC1\x42\xB4\x2C\x80\0\0\0", 8));
}
