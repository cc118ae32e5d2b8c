// Damaged index files: an error (or a refusal to open), never a crash, a
// hang or a read outside the file.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "support/cdx_check.h"
#include "xbase/cdx.h"
#include "xbase/error.h"

using namespace xbase;
using namespace testsupport;

namespace {

// Builds one sound index image in memory, spoils copies of it and demands that the engine answers
// with an Error instead of crashing or looping. The image is made once and shared, so each case
// copies it before writing. layout() finds the offsets of the nodes to hit, the put helpers
// overwrite numbers there, and reports_damage() opens and walks the result, which turns the
// outcome into a bool. One test applies named corruptions, one random bytes, and the last opens a
// path with no file.
const std::vector<FieldInfo>& fields() {
    // The widths give tag K a key of 20 + 10 + 10 + 4 = 44 bytes. The 44 and 48 written out in
    // layout() and in the child cases rest on that sum and must change along with a width.
    static const auto f =
        char_fields({{"FOODSTUFFS", 20}, {"STD1", 10}, {"STD2", 10}, {"UNIT", 4}});
    return f;
}

const std::string& valid_image() {
    // The row number modulo 700 gives each item four or five equal keys: item5 stands in records
    // 6, 706, 1406, 2106 and 2806. Tag u has one and the same key in all 3000 rows, so there the
    // record number alone tells entries apart.
    static const std::string img = [] {
        std::vector<std::string> rows;
        for (int i = 0; i < 3000; ++i) {
            rows.push_back(
                make_record(fields(), {"item" + std::to_string(i % 700), "s", "", "kg"}));
        }
        return CdxIndex::build_bytes(
            fields(), {{"k", "foodstuffs+std1+std2+unit"}, {"u", "unit+std1"}}, rows_of(rows));
    }();
    return img;
}

// Little-endian, as roots and sibling links are stored. Without the casts a byte such as 0xFE
// would, where char is signed, spread ones over the higher bytes.
std::uint32_t get32(const std::string& s, std::size_t o) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(s[o]) | static_cast<unsigned char>(s[o + 1]) << 8 |
        static_cast<unsigned char>(s[o + 2]) << 16 | static_cast<unsigned char>(s[o + 3]) << 24);
}
void put32(std::string& s, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[o + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// Interior nodes hold child offsets high byte first, so the child cases need this instead of
// put32.
void put32be(std::string& s, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[o + 3 - static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Where things are in the valid image.
struct Layout {
    std::uint32_t header;  // tag K
    std::uint32_t root;    // its root (interior)
    std::uint32_t first_leaf;
    std::uint32_t second_leaf;
};

Layout layout() {
    const std::string& img = valid_image();
    CdxReport rep = check_cdx(img);
    Layout l{};
    for (const auto& t : rep.tags) {
        if (t.name == "K") l.header = t.header;
    }
    l.root = get32(img, l.header);
    std::uint32_t p = l.root;
    // Bit 2 of the attributes marks a leaf. Until one is reached, follow the first child: after
    // the 12-byte node header come the key (44) and the record number (4), so its offset is at p +
    // 60.
    while (!(img[p] & 2))
        p = static_cast<std::uint32_t>(static_cast<unsigned char>(img[p + 12 + 44 + 4]) << 24 |
                                       static_cast<unsigned char>(img[p + 12 + 44 + 5]) << 16 |
                                       static_cast<unsigned char>(img[p + 12 + 44 + 6]) << 8 |
                                       static_cast<unsigned char>(img[p + 12 + 44 + 7]));
    l.first_leaf = p;
    l.second_leaf = get32(img, p + 8);
    return l;
}

// Opens the image and walks every tag both ways and seeks in it. True when
// that raised Error(damaged) (or refused the open); false when it all went through.
bool reports_damage(const std::string& img) {
    try {
        auto idx = CdxIndex::open_bytes(img, fields());
        for (const auto& t : idx->tags()) {
            auto c = idx->cursor(t);
            for (auto r = c->first(); r != 0; r = c->next()) {
            }
            // The loops need no body, as the walk itself is the test. Going backwards brings in
            // the left links.
            for (auto r = c->last(); r != 0; r = c->prev()) {
            }
            bool prefix = false;
            c->seek("item5", &prefix);
            c->seek("", &prefix);
            c->position_at(1, make_record(fields(), {"item1", "s", "", "kg"}));
        }
        return false;
    } catch (const Error& e) {
        // Another code fails the test but still counts as reported. An exception of a different
        // type is not caught here and fails the test by itself.
        EXPECT_TRUE(e.code() == errc::damaged || e.code() == errc::not_a_table) << e.what();
        return true;
    }
}

}  // namespace

TEST(CdxDamage, CorruptionsAreReportedAsDamage) {
    // The untouched image must pass both the checker and the walk, or a report below would prove
    // nothing about the spoiled bytes.
    ASSERT_TRUE(check_cdx(valid_image()).problems.empty());
    ASSERT_FALSE(reports_damage(valid_image()));
    const Layout l = layout();
    ASSERT_FALSE(valid_image()[l.root] & 2);  // the tag has interior levels
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const Case cases[] = {
        {"empty file", [](std::string& s) { s.clear(); }},
        {"shorter than the header", [](std::string& s) { s.resize(1000); }},
        {"cut in the middle", [](std::string& s) { s.resize(s.size() / 2); }},
        {"cut inside the last page", [](std::string& s) { s.resize(s.size() - 100); }},
        {"directory root outside", [](std::string& s) { put32(s, 0, 0x7FFFFE00); }},
        {"directory root unaligned", [](std::string& s) { put32(s, 0, 0x401); }},
        {"directory key length 0",
         [](std::string& s) {
             s[12] = 0;
             s[13] = 0;
         }},
        {"tag key length 0",
         [&](std::string& s) {
             s[l.header + 12] = 0;
             s[l.header + 13] = 0;
         }},
        {"tag key length 241", [&](std::string& s) { s[l.header + 12] = static_cast<char>(241); }},
        {"tag root outside", [&](std::string& s) { put32(s, l.header, 0xFFFFFE00); }},
        {"tag root at the header", [&](std::string& s) { put32(s, l.header, l.header); }},
        {"node attributes", [&](std::string& s) { s[l.root] = 7; }},
        {"interior count too big", [&](std::string& s) { s[l.root + 2] = 100; }},
        {"child pointing at its parent",
         [&](std::string& s) { put32be(s, l.root + 12 + 48, l.root); }},
        {"child outside", [&](std::string& s) { put32be(s, l.root + 12 + 48, 0x10000000); }},
        {"sibling loop", [&](std::string& s) { put32(s, l.second_leaf + 8, l.first_leaf); }},
        {"sibling to itself", [&](std::string& s) { put32(s, l.first_leaf + 8, l.first_leaf); }},
        {"left link broken", [&](std::string& s) { put32(s, l.second_leaf + 4, l.second_leaf); }},
        {"leaf count too big",
         [&](std::string& s) {
             // The count becomes 0x01FF = 511, more than a 512-byte page can hold after its
             // 24-byte leaf header even at one byte an entry.
             s[l.first_leaf + 2] = static_cast<char>(0xFF);
             s[l.first_leaf + 3] = 1;
         }},
        {"record mask", [&](std::string& s) { s[l.first_leaf + 14] = 0x0F; }},
        {"duplicate mask", [&](std::string& s) { s[l.first_leaf + 18] = 0x01; }},
        {"bit counts", [&](std::string& s) { s[l.first_leaf + 20] = 30; }},
        {"entry size 0", [&](std::string& s) { s[l.first_leaf + 23] = 0; }},
        {"first entry with duplicates",
         [&](std::string& s) {
             // The duplicate count sits right above the r bits of the record number: with r = 12
             // its lowest bit is bit 4 of byte 1. The first key of a page has no predecessor to
             // share bytes with, so a count of 1 is impossible.
             int r = static_cast<unsigned char>(s[l.first_leaf + 20]);
             std::size_t byte = l.first_leaf + 24 + static_cast<std::size_t>(r / 8);
             s[byte] = static_cast<char>(s[byte] | 1 << (r % 8));
         }},
        {"keys overrun the page",
         [&](std::string& s) {
             // Every entry claims no duplicate and no trailing bytes.
             int e = s[l.first_leaf + 23];
             int n = static_cast<unsigned char>(s[l.first_leaf + 2]);
             for (int i = 0; i < n; ++i) {
                 std::size_t at = l.first_leaf + 24 + static_cast<std::size_t>(i * e);
                 s[at + 2] = 0;
                 if (e > 3) s[at + 3] = 0;
             }
         }},
        {"directory entry outside",
         [](std::string& s) {
             // In the directory an entry's record number is the offset of a tag header. With both
             // low bytes at 0xFF it can no longer be the start of a page.
             std::uint32_t leaf = get32(s, 0);
             s[leaf + 24] = static_cast<char>(0xFF);
             s[leaf + 25] = static_cast<char>(0xFF);
         }},
    };
    for (const auto& c : cases) {
        std::string img = valid_image();
        c.spoil(img);
        EXPECT_TRUE(reports_damage(img)) << c.what;
    }
}

TEST(CdxDamage, RandomDamageNeverCrashes) {
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 rng(2024);
    int reported = 0;
    for (int round = 0; round < 300; ++round) {
        std::string img = valid_image();
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly in the first pages (headers, directory, upper nodes), where damage matters
            // most.
            std::size_t at = rng() % 2 ? rng() % 4096 : rng() % img.size();
            img[at] = static_cast<char>(rng());
        }
        // Rounds 0, 7, 14 and so on are also cut short, to anything from 0 bytes to one less than
        // the full length.
        if (round % 7 == 0) img.resize(rng() % img.size());
        reported += reports_damage(img) ? 1 : 0;
    }
    // No single round has to report: a changed byte may lie in unused space or get its old value
    // back. What counts is that all 300 rounds end.
    EXPECT_GT(reported, 0);
}

TEST(CdxDamage, MissingFileIsReportedAsMissing) {
    try {
        CdxIndex::open(fs::temp_directory_path() / "no_such_index_file.cdx", fields(), false);
        ADD_FAILURE() << "opened a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), errc::file_missing);
    }
}
