// The files we write, read by an independent reader and by our checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "support/cdx_check.h"
#include "support/cdx_oracle.h"
#include "xbase/cdx.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

using namespace xbase;
using namespace testsupport;

namespace {

using Walk = std::vector<std::pair<std::string, std::uint32_t>>;

// Writes index files from generated rows and compares what comes back with sources that do not
// share the engine's code: a structure checker, a plain sort of the keys and, where installed, a
// Perl reader. Most tests follow one path: random_rows() makes records, CdxIndex builds the file,
// and walk() lists its keys and record numbers for comparison. Others cover tag names and order,
// refused definitions, files that must not change, and a reference file from elsewhere. The
// fixture gives each test a folder of its own and removes it afterwards.
class CdxFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time apart. A folder left by an
        // earlier run with the same id is emptied first.
        dir_ = fs::temp_directory_path() /
               ("cdx_format_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

std::string slurp(const fs::path& p) {
    // Binary mode keeps the bytes as they are, which the comparison of whole files depends on. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Walk walk(CdxIndex& idx, const std::string& tag) {
    Walk out;
    auto c = idx.cursor(tag);
    // Record numbers start at 1, so 0 is free to mean the end of the tag.
    for (auto r = c->first(); r != 0; r = c->next()) out.emplace_back(c->current_key(), r);
    return out;
}

// The expected order, computed apart from the engine: key bytes, then record number.
Walk sorted_keys(const std::vector<std::string>& records, const KeyExpr& e) {
    Walk w;
    for (std::size_t i = 0; i < records.size(); ++i) {
        w.emplace_back(e.evaluate(records[i]), static_cast<std::uint32_t>(i + 1));
    }
    // Pairs compare by key and then by record number. std::string compares bytes as unsigned, so
    // Hangul bytes from 0x80 up sort after ASCII, and equal keys stay in record order.
    std::sort(w.begin(), w.end());
    return w;
}

std::string rtrim_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Random rows: Hangul and ASCII words, blank values, and few distinct
// values so that duplicates abound.
std::vector<std::string> random_rows(const std::vector<FieldInfo>& f, int n, unsigned seed) {
    static const char* words[] = {"감자", "양파", "당근",    "똠양", "갂", "ABC", "abc",
                                  "A",    "@",    "쌀 20kg", "z",    "",   "",    "우유"};
    // The same seed gives the same rows, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> v;
        for (std::size_t k = 0; k < f.size(); ++k) {
            // Two of the 14 words are empty, which makes blank values common. One value in three
            // gets a second word, and the cut to the field width may split a two-byte character,
            // which the index must take as plain bytes.
            std::string w = K(words[rng() % std::size(words)]);
            if (rng() % 3 == 0) w += K(words[rng() % std::size(words)]);
            v.push_back(cut_bytes(w, static_cast<std::size_t>(f[k].width)));
        }
        // About one row in ten passes true as the last argument. sorted_keys() makes no exception
        // for these rows, so the index must list them too.
        rows.push_back(make_record(f, v, rng() % 10 == 0));
    }
    return rows;
}

std::string problems(const CdxReport& r) {
    std::string s;
    for (const auto& p : r.problems) s += p + "\n";
    return s;
}

}  // namespace

TEST_F(CdxFormat, EveryTagReadsBackInKeyThenRecordOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> fields;
        std::vector<TagDef> tags;
        int rows;
    };
    // Row counts and widths are picked for the page format. 5000 record numbers need 13 bits, and
    // with two 6-bit counts for a 44-byte key that makes 25, one more than three bytes hold, hence
    // E=4. The long key is 120 + 100 + 20 = 240 bytes.
    const Case cases[] = {
        {"empty table", {{"ID1", 2}, {"DEVICE", 20}}, {{"lc", "id1+device"}}, 0},
        {"one row", {{"ID1", 2}, {"DEVICE", 20}}, {{"lc", "id1+device"}}, 1},
        {"small", {{"ID1", 2}, {"DEVICE", 20}, {"ID2", 5}}, {{"lc", "id1+device+id2"}}, 40},
        {"foodstuff key, several tags, E=4",
         {{"FOODSTUFFS", 20}, {"STD1", 10}, {"STD2", 10}, {"UNIT", 4}, {"SSORT", 1}},
         {{"sfdbf41", "foodstuffs+std1+std2+unit"},
          {"sfdbf41s", "ssort+foodstuffs+std1+std2+unit"},
          {"u", "unit"}},
         5000},
        {"keylen 240", {{"A", 120}, {"B", 100}, {"C", 20}}, {{"longk", "a+b+c"}, {"c", "c"}}, 5000},
        {"one-byte key", {{"SSORT", 1}}, {{"s", "ssort"}}, 3000},
    };
    // Goes up with each case, so no two cases draw from the same random sequence.
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fields = char_fields(c.fields);
        auto rows = random_rows(fields, c.rows, seed++);
        fs::path path = dir_ / "t.cdx";
        // The path is the same for each case, so a build also has to replace the file of the case
        // before.
        CdxIndex::build(path, fields, c.tags, rows_of(rows));

        CdxReport rep = check_cdx_file(path);
        EXPECT_TRUE(rep.problems.empty()) << problems(rep);
        auto idx = CdxIndex::open(path, fields, false);
        // Must stop here on a mismatch, since the loop below uses t as an index into both lists.
        ASSERT_EQ(idx->tags().size(), c.tags.size());
        for (std::size_t t = 0; t < c.tags.size(); ++t) {
            const TagDef& td = c.tags[t];
            SCOPED_TRACE(td.name);
            Walk want = sorted_keys(rows, KeyExpr::parse(td.expr, fields));
            EXPECT_EQ(walk(*idx, td.name), want);
            if (!perl_xbase_available()) continue;
            Walk perl = perl_cdx_walk(path, idx->tags()[t]);  // stored in upper case
            ASSERT_EQ(perl.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(perl[i].second, want[i].second) << "entry " << i;
                // The Perl reader returns keys without their trailing blanks, while ours come
                // padded to the full key length.
                ASSERT_EQ(perl[i].first, rtrim_blanks(want[i].first)) << "entry " << i;
            }
        }
    }
    // Skipping comes last, so that the checks against the checker and the sort have already run
    // and their failures still count.
    if (!perl_xbase_available())
        GTEST_SKIP() << "Perl XBase::Index not installed; checked without it";
}

TEST_F(CdxFormat, LongKeysMakeInteriorLevels) {
    auto fields = char_fields({{"A", 120}, {"B", 120}});
    auto rows = random_rows(fields, 2000, 7);
    // An interior entry takes 240 + 4 + 4 = 248 bytes, and the 500 bytes after the node header
    // hold two of them. So few per node force several levels from 2000 rows.
    std::string img = CdxIndex::build_bytes(fields, {{"t", "a+b"}}, rows_of(rows));
    CdxReport rep = check_cdx(img);
    ASSERT_TRUE(rep.problems.empty()) << problems(rep);
    ASSERT_EQ(rep.tags.size(), 1u);
    // Root of the tag: an interior node (attribute 1), two entries at most per node.
    std::uint32_t h = rep.tags[0].header;
    auto u32 = [&](std::size_t o) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(img[o]) |
                                          static_cast<unsigned char>(img[o + 1]) << 8 |
                                          static_cast<unsigned char>(img[o + 2]) << 16 |
                                          static_cast<unsigned char>(img[o + 3]) << 24);
    };
    std::uint32_t root = u32(h);
    // A root that was itself a leaf would have attribute 3 (1 for root, 2 for leaf).
    EXPECT_EQ(img[root], 1);
    EXPECT_LE(static_cast<unsigned char>(img[root + 2]), 2);
    EXPECT_EQ(rep.tags[0].entries.size(), 2000u);
}

TEST_F(CdxFormat, TagsKeepCreationOrderAndTheirExpressions) {
    auto fields = char_fields({{"CTCODE4", 7}, {"CTNAME1", 30}, {"CTTEL2", 15}});
    const std::vector<TagDef> tags = {{"ctn1", "ctname1"},
                                      {"ctc4", "ctcode4"},
                                      {"ctt2", "cttel2+ctcode4"},
                                      {"ZZ", "ctcode4"},
                                      {"a", "ctname1"}};
    fs::path path = dir_ / "huncstmr.cdx";
    CdxIndex::build(path, fields, tags, rows_of({}));
    auto idx = CdxIndex::open(path, fields, true);
    // Creation order with names in upper case. The lookups below ignore case, while the expression
    // text comes back as it was given.
    EXPECT_EQ(idx->tags(), (std::vector<std::string>{"CTN1", "CTC4", "CTT2", "ZZ", "A"}));
    EXPECT_EQ(idx->tag_expression("ctt2"), "cttel2+ctcode4");
    // cttel2 (15) + ctcode4 (7) = 22.
    EXPECT_EQ(idx->tag_info("CTT2").key_length, 22);
    EXPECT_TRUE(idx->has_tag("Ctc4"));
    EXPECT_EQ(idx->unmaintainable_tag(), "");
    try {
        idx->tag_expression("nosuch");
        ADD_FAILURE() << "unknown tag accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), errc::index_missing);
    }
    // The directory other tools read is sorted by name.
    if (perl_xbase_available()) {
        EXPECT_EQ(perl_cdx_tags(path),
                  (std::vector<std::string>{"A", "CTC4", "CTN1", "CTT2", "ZZ"}));
    }
}

TEST_F(CdxFormat, RefusesBadTagsBeforeWritingAnything) {
    auto fields = char_fields({{"A", 10}});
    // In turn: an unknown field, an empty name, a name of 11 characters where 10 fit, two names
    // that differ in case alone, and an empty expression. In the last two the first tag is good,
    // so all definitions have to be checked before the file is created.
    const std::vector<std::vector<TagDef>> bad = {{{"t", "a+nosuch"}},
                                                  {{"", "a"}},
                                                  {{"elevenchars", "a"}},
                                                  {{"t", "a"}, {"T", "a"}},
                                                  {{"t", "a"}, {"u", ""}}};
    for (const auto& tags : bad) {
        fs::path path = dir_ / "bad.cdx";
        EXPECT_THROW(CdxIndex::build(path, fields, tags, rows_of({make_record(fields, {"x"})})),
                     Error);
        // The cases share one path, so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(CdxFormat, UnchangedFilesStayByteForByteTheSame) {
    auto fields = char_fields({{"FOODSTUFFS", 20}, {"STD1", 10}, {"STD2", 10}, {"UNIT", 4}});
    auto rows = random_rows(fields, 3000, 11);
    const std::vector<TagDef> tags = {{"sfdbf5", "foodstuffs+std1+std2+unit"}, {"u", "unit+std1"}};
    fs::path a = dir_ / "a.cdx", b = dir_ / "b.cdx";
    CdxIndex::build(a, fields, tags, rows_of(rows));
    CdxIndex::build(b, fields, tags, rows_of(rows));
    std::string before = slurp(a);
    // Two builds from the same input must agree in each byte, so nothing such as a time or stray
    // memory may get into the file.
    EXPECT_EQ(before, slurp(b));
    {
        // The inner block closes the index before the file is read again, so a write on closing
        // would be noticed as well as one from flush().
        auto idx = CdxIndex::open(a, fields, true);
        for (const auto& t : idx->tags()) EXPECT_EQ(walk(*idx, t).size(), rows.size());
        bool found = false;
        idx->cursor("u")->seek("kg", &found);
        idx->flush();
    }
    EXPECT_EQ(slurp(a), before);
}

TEST_F(CdxFormat, ForeignFileWalksLikeTheIndependentReader) {
    // Without the variable, the file or the Perl module there is nothing to compare with, and the
    // test is skipped rather than failed.
    const char* shared = std::getenv("MORVA_SHARED_FIXTURES");
    if (!shared) GTEST_SKIP() << "MORVA_SHARED_FIXTURES not set: no reference files";
    fs::path rooms = fs::path(shared) / "rooms.cdx";
    if (!fs::exists(rooms)) GTEST_SKIP() << "rooms.cdx not in MORVA_SHARED_FIXTURES";
    if (!perl_xbase_available()) GTEST_SKIP() << "Perl XBase::Index not installed";
    CdxReport rep = check_cdx_file(rooms, false);  // its FOR tags store their blanks
    EXPECT_TRUE(rep.problems.empty()) << problems(rep);

    auto fields = char_fields({{"ROOMNAME", 10}, {"FACILITY", 10}});
    auto idx = CdxIndex::open(rooms, fields, false);
    auto ours = idx->tags();
    auto perl_tags = perl_cdx_tags(rooms);
    // The engine lists tags in creation order and the Perl reader by name, so both are sorted
    // before comparing.
    std::sort(ours.begin(), ours.end());
    std::sort(perl_tags.begin(), perl_tags.end());
    EXPECT_EQ(ours, perl_tags);
    int for_tags = 0;
    for (const auto& t : idx->tags()) {
        SCOPED_TRACE(t);
        const CdxTagInfo& info = idx->tag_info(t);
        Walk perl = perl_cdx_walk(rooms, t);
        Walk mine = walk(*idx, t);
        ASSERT_EQ(mine.size(), perl.size());
        ASSERT_FALSE(mine.empty());
        for (std::size_t i = 0; i < mine.size(); ++i) {
            EXPECT_EQ(mine[i].second, perl[i].second);
            // Both sides are trimmed because stored blanks may differ between the readers. The
            // next check makes sure that our key still has its full length.
            EXPECT_EQ(rtrim_blanks(mine[i].first), rtrim_blanks(perl[i].first));
            EXPECT_EQ(mine[i].first.size(), static_cast<std::size_t>(info.key_length));
        }
        if (!info.for_expr.empty()) {
            ++for_tags;
            // A tag with a FOR condition can be read but must be marked as one the engine cannot
            // keep up to date.
            EXPECT_FALSE(info.maintainable);
        }
    }
    // Guards the check above: if the conditions were not read at all, the loop would pass without
    // testing any.
    EXPECT_EQ(for_tags, 3);
    EXPECT_EQ(idx->tag_expression("roomname"), "roomname");
    EXPECT_EQ(idx->tag_info("AUDIO").for_expr, "TRIM(UPPER(facility))==\"AUDIO\"");
}
