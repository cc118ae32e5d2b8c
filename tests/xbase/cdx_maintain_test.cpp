// Keeping tags up to date as rows are appended and changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "support/cdx_check.h"
#include "support/cdx_oracle.h"
#include "support/scratch.h"
#include "xbase/cdx.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

using namespace xbase;
using namespace testsupport;

namespace {

using Walk = std::vector<std::pair<std::string, std::uint32_t>>;

// Record numbers start at 1, so 0 can end the loop. The walk moves the cursor in spite of the
// const reference and leaves it past the last entry.
Walk walk(const OrderCursor& cur) {
    auto& c = const_cast<OrderCursor&>(cur);
    Walk out;
    for (auto r = c.first(); r != 0; r = c.next()) out.emplace_back(c.current_key(), r);
    return out;
}

Walk walk(CdxIndex& idx, const std::string& tag) { return walk(*idx.cursor(tag)); }

// Collects from the last entry to the first and then reverses, so the result compares directly
// with that of walk. A broken backward step shows up even when the forward walk is right.
Walk walk_back(CdxIndex& idx, const std::string& tag) {
    auto c = idx.cursor(tag);
    Walk out;
    for (auto r = c->last(); r != 0; r = c->prev()) out.emplace_back(c->current_key(), r);
    std::reverse(out.begin(), out.end());
    return out;
}

// Gives the text for a failure message, one problem a line, so a failed check says what is wrong
// in the file and not just that something is.
std::string problems(const CdxReport& r) {
    std::string s;
    for (const auto& p : r.problems) s += p + "\n";
    return s;
}

// One scratch folder for the test process, removed when it ends.
fs::path scratch(const std::string& name) {
    static const testsupport::ScratchDir dir;
    return dir / name;
}

// The small word list is what makes duplicate keys common. Two of the ten words are empty, so
// about 12 values in 100 are wholly blank: 1/2 * 1/5 with one word, plus 1/2 * 1/25 with two.
std::string random_value(std::mt19937& rng, int width) {
    static const char* words[] = {"감자", "양파", "똠", "갂", "A", "B", "", "", "쌀", "zz"};
    std::string w = K(words[rng() % std::size(words)]);
    if (rng() % 2) w += K(words[rng() % std::size(words)]);
    return cut_bytes(w, static_cast<std::size_t>(width));
}

}  // namespace

// Random appends and key changes with many duplicates: afterwards every tag
// walks like a fresh build of the same rows, both ways, and reads right in
// the independent reader.
TEST(CdxMaintain, MixedChangesEqualAFreshBuild) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> fields;
        std::vector<TagDef> tags;
        int initial;
        int ops;
        bool full_width = false;  // values fill their field: keys barely compress
    };
    const Case cases[] = {
        {"from empty, foodstuff key",
         {{"FOODSTUFFS", 20}, {"STD1", 10}, {"STD2", 10}, {"UNIT", 4}},
         {{"k", "foodstuffs+std1+std2+unit"}, {"u", "unit"}},
         0,
         4000},
        {"built first, then changed",
         {{"ID1", 2}, {"DEVICE", 20}, {"ID2", 5}},
         {{"lc", "id1+device+id2"}},
         3000,
         3000},
        {"keylen 240", {{"A", 200}, {"B", 40}}, {{"longk", "a+b"}, {"b", "b"}}, 300, 1500},
        // About two keys a leaf: thousands of leaves, more than the page
        // cache keeps, so pages are evicted and read again while it works.
        {"past the page cache", {{"A", 200}, {"B", 40}}, {{"longk", "a+b"}}, 2000, 4000, true},
    };
    // Each case gets its own fixed seed, so a failing run of changes can be repeated exactly.
    unsigned seed = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(seed++);
        auto fields = char_fields(c.fields);
        // Draws from the case's generator, so the order of calls decides the data. Full-width
        // values are random letters with no blanks to pad, which leaves neighbouring keys little
        // in common.
        auto fresh_record = [&] {
            std::vector<std::string> v;
            for (const auto& f : fields) {
                if (!c.full_width) {
                    v.push_back(random_value(rng, f.width));
                    continue;
                }
                std::string w(static_cast<std::size_t>(f.width), ' ');
                for (auto& ch : w) ch = static_cast<char>('a' + rng() % 26);
                v.push_back(w);
            }
            return make_record(fields, v, rng() % 8 == 0);
        };
        std::vector<std::string> rows;
        for (int i = 0; i < c.initial; ++i) rows.push_back(fresh_record());
        fs::path path = scratch("mixed.cdx");
        CdxIndex::build(path, fields, c.tags, rows_of(rows));
        {
            // The block ends the life of the writable index before the file is checked and opened
            // again below.
            auto idx = CdxIndex::open(path, fields, true);
            for (int op = 0; op < c.ops; ++op) {
                // With no rows there is nothing to change, so the first step of a case that starts
                // empty has to be an append. After that about one step in three appends.
                if (rows.empty() || rng() % 3 == 0) {
                    rows.push_back(fresh_record());
                    // The row is pushed first, so the new size is its record number: the first row
                    // is record 1.
                    idx->on_append(static_cast<std::uint32_t>(rows.size()), rows.back());
                } else {
                    std::size_t i = rng() % rows.size();
                    std::string changed = rows[i];
                    // Change one field, or only the deletion mark (keys stay).
                    if (rng() % 4 == 0) {
                        // Byte 0 of a record is the deletion mark and belongs to no field, so old
                        // and new keys are equal and the tags must come out unchanged.
                        changed[0] = changed[0] == '*' ? ' ' : '*';
                    } else {
                        const FieldInfo& f = fields[rng() % fields.size()];
                        std::string v = pad_bytes(random_value(rng, f.width),
                                                  static_cast<std::size_t>(f.width));
                        // Offsets count from the deletion mark, and the value is padded to the
                        // field width, so the record keeps its length and the later fields stay in
                        // place.
                        changed.replace(static_cast<std::size_t>(f.offset), v.size(), v);
                    }
                    // The index needs the old record to find the key it must take out, so rows[i]
                    // may be overwritten only after this call.
                    idx->on_change(static_cast<std::uint32_t>(i + 1), rows[i], changed);
                    rows[i] = changed;
                }
                // Flushing in mid-run makes later changes work on pages already written. With 1500
                // steps this happens once, after step 1000, and the flush below the loop writes
                // the other 500.
                if (op % 1000 == 999) idx->flush();
            }
            idx->flush();
        }
        CdxReport rep = check_cdx_file(path);
        EXPECT_TRUE(rep.problems.empty()) << problems(rep);
        // The reference index is built in one go from the final rows and never sees the single
        // changes, so a difference in the walks points to the upkeep.
        auto fresh =
            CdxIndex::open_bytes(CdxIndex::build_bytes(fields, c.tags, rows_of(rows)), fields);
        auto idx = CdxIndex::open(path, fields, false);
        for (const auto& name : idx->tags()) {
            SCOPED_TRACE(name);
            Walk want = walk(*fresh, name);
            // Each row has one entry in each tag, also when it is marked deleted or its key is
            // blank.
            ASSERT_EQ(want.size(), rows.size());
            // The pairs hold record numbers too, so rows with equal keys must also stand in the
            // same order as in the fresh build.
            EXPECT_EQ(walk(*idx, name), want);
            EXPECT_EQ(walk_back(*idx, name), want);
            if (!perl_xbase_available()) continue;
            Walk perl = perl_cdx_walk(path, name);
            ASSERT_EQ(perl.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(perl[i].second, want[i].second) << i;
                // The other reader gives keys without their trailing blanks, so ours are trimmed
                // before comparing. A wholly blank key becomes an empty string.
                std::string k = want[i].first;
                while (!k.empty() && k.back() == ' ') k.pop_back();
                ASSERT_EQ(perl[i].first, k) << i;
            }
        }
        fs::remove(path);
    }
}

// Removes 2000 entries in shuffled order, so leaves run empty all over the tree and not just from
// one end. There are only 97 different keys, each held by 20 or 21 rows, so a removal must match
// the record number as well as the key.
TEST(CdxMaintain, RemovingEveryKeyLeavesAnEmptyRootLeaf) {
    auto fields = char_fields({{"A", 60}});
    std::vector<std::string> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(make_record(fields, {"key" + std::to_string(i % 97)}));
    fs::path path = scratch("empty.cdx");
    CdxIndex::build(path, fields, {{"a", "a"}}, rows_of(rows));
    {
        auto idx = CdxIndex::open(path, fields, true);
        KeyExpr e = KeyExpr::parse("a", fields);
        std::mt19937 rng(3);
        std::vector<std::uint32_t> order(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i + 1);
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t k = 0; k < order.size(); ++k) {
            ASSERT_TRUE(idx->remove_key("a", e.evaluate(rows[order[k] - 1]), order[k]));
            // At k = 1000 there are 1001 entries gone and 999 left. The half-emptied file must
            // already be sound on disk while the index is still open.
            if (k == order.size() / 2) {
                idx->flush();
                EXPECT_TRUE(check_cdx_file(path).problems.empty());
            }
        }
        EXPECT_FALSE(idx->remove_key("a", e.evaluate(rows[0]), 1));  // already gone
        EXPECT_EQ(idx->cursor("a")->first(), 0u);
        // Row 5 counted from 0 is record 6 with the key "key5". The emptied tag must still take a
        // new key, and the check below expects that one entry and no leftovers.
        idx->insert_key("a", e.evaluate(rows[5]), 6);
        idx->flush();
    }
    CdxReport rep = check_cdx_file(path);
    EXPECT_TRUE(rep.problems.empty()) << problems(rep);
    ASSERT_EQ(rep.tags.size(), 1u);
    EXPECT_EQ(rep.tags[0].entries, (Walk{{pad_bytes("key5", 60), 6}}));
    fs::remove(path);
}

// One cursor stays open while rows are added, moved and removed around it. The rows vector keeps
// the old records 2 and 5 on purpose, because they are needed later as the old side of a change or
// as a key that must no longer be found.
TEST(CdxMaintain, CursorsFollowTheirRowThroughChanges) {
    auto fields = char_fields({{"MENU", 10}, {"FOOD", 10}});
    std::vector<std::string> rows = {
        make_record(fields, {"rice", "a"}), make_record(fields, {"soup", "b"}),
        make_record(fields, {"soup", "c"}), make_record(fields, {"tea", "d"})};
    fs::path path = scratch("follow.cdx");
    CdxIndex::build(path, fields, {{"m", "menu"}}, rows_of(rows));
    auto idx = CdxIndex::open(path, fields, true);
    auto cur = idx->cursor("m");
    bool found = false;
    ASSERT_EQ(cur->seek("soup", &found), 2u);
    EXPECT_TRUE(found);
    // Equal keys stay in the order the rows were added: a new "soup" comes last.
    rows.push_back(make_record(fields, {"soup", "e"}));
    idx->on_append(5, rows.back());
    EXPECT_EQ(cur->next(), 3u);
    EXPECT_EQ(cur->next(), 5u);
    // The row we stand on gets a new key: position_at finds it at its new place.
    std::string moved = make_record(fields, {"apple", "e"});
    // The order is now apple 5, rice 1, soup 2, soup 3, tea 4, so the step after record 5 leads to
    // record 1.
    idx->on_change(5, rows[4], moved);
    ASSERT_TRUE(cur->position_at(5, moved));
    EXPECT_EQ(cur->current_key(), pad_bytes("apple", 10));
    EXPECT_EQ(cur->next(), 1u);
    EXPECT_FALSE(cur->position_at(5, rows[4]));  // its old key is gone
    // The entry under the cursor is removed: next goes on from where it was.
    ASSERT_EQ(cur->seek("soup", &found), 2u);
    // Record 2 moves to the end as "zzz", but the cursor must not follow it there: it goes on to
    // record 3, the next entry after the old place. Going back then gives 1, 5 and the end.
    idx->on_change(2, rows[1], make_record(fields, {"zzz", "b"}));
    EXPECT_EQ(cur->next(), 3u);
    EXPECT_EQ(cur->prev(), 1u);
    EXPECT_EQ(cur->prev(), 5u);
    EXPECT_EQ(cur->prev(), 0u);
    fs::remove(path);
}

// A tag with FOR, UNIQUE, descending order or another kind of expression
// cannot be kept right here: writes are refused and nothing changes.
TEST(CdxMaintain, RefusesWritesWhenATagCannotBeMaintained) {
    auto fields = char_fields({{"A", 10}});
    std::string img = CdxIndex::build_bytes(fields, {{"a", "a"}, {"d", "a"}},
                                            rows_of({make_record(fields, {"x"})}));
    CdxReport rep = check_cdx(img);
    ASSERT_EQ(rep.tags.size(), 2u);
    // The tag is picked by name, so the test does not depend on the order in which the report
    // lists the tags.
    std::uint32_t d_header = rep.tags[1].name == "D" ? rep.tags[1].header : rep.tags[0].header;
    img[d_header + 502] = 1;  // descending
    fs::path path = scratch("desc.cdx");
    std::ofstream(path, std::ios::binary) << img;
    {
        // Opening for writing still works with such a tag in the file; it is the first append or
        // change that is refused.
        auto idx = CdxIndex::open(path, fields, true);
        EXPECT_EQ(idx->unmaintainable_tag(), "D");
        EXPECT_TRUE(idx->tag_info("a").maintainable);
        const std::string rec = make_record(fields, {"y"});
        // Kind 0 tries an append and kind 1 a change. Both must fail as a whole, although tag "a"
        // alone could be kept up, and the message must name the tag that stands in the way.
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0)
                    idx->on_append(2, rec);
                else
                    idx->on_change(1, make_record(fields, {"x"}), rec);
                ADD_FAILURE() << "write accepted";
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), errc::index_expression);
                EXPECT_NE(std::string(e.what()).find("D"), std::string::npos);
            }
        }
        // If a refused write had touched a page before it threw, this flush would put it on disk
        // and the byte comparison below would fail.
        idx->flush();
        EXPECT_EQ(walk(*idx, "a"), (Walk{{pad_bytes("x", 10), 1}}));
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), img);
    fs::remove(path);

    // The part above has run by now, so a missing fixture skips only the check of a file with real
    // FOR tags.
    const char* shared = std::getenv("MORVA_SHARED_FIXTURES");
    if (!shared || !fs::exists(fs::path(shared) / "rooms.cdx")) {
        GTEST_SKIP() << "rooms.cdx not available (MORVA_SHARED_FIXTURES): FOR tags not checked";
    }
    fs::path copy = scratch("rooms.cdx");
    // The index is opened for writing, so the test works on a copy and leaves the shared file
    // alone.
    fs::copy_file(fs::path(shared) / "rooms.cdx", copy, fs::copy_options::overwrite_existing);
    auto rooms = CdxIndex::open(copy, char_fields({{"ROOMNAME", 10}, {"FACILITY", 10}}), true);
    EXPECT_FALSE(rooms->unmaintainable_tag().empty());
    EXPECT_THROW(rooms->on_append(43, make_record(char_fields({{"ROOMNAME", 10}, {"FACILITY", 10}}),
                                                  {"x", "y"})),
                 Error);
    fs::remove(copy);
}

// The in-memory order takes the same change and append calls as a file index. Names start as x, y,
// w, which sorts the records as 3, 1, 2.
TEST(CdxMaintain, MemoryOrderStaysSortedAsRowsChange) {
    auto fields = char_fields({{"ID1", 2}, {"NAME", 8}});
    std::vector<std::string> rows = {make_record(fields, {"b", "x"}),
                                     make_record(fields, {"a", "y"}),
                                     make_record(fields, {"b", "w"})};
    MemoryOrder order("name", fields);
    order.build(rows_of(rows));
    auto cur = order.cursor();
    auto recnos = [&] {
        std::vector<std::uint32_t> v;
        for (auto r = cur->first(); r != 0; r = cur->next()) v.push_back(r);
        return v;
    };
    EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{3, 1, 2}));
    std::string changed = make_record(fields, {"b", "a"});
    order.on_change(2, rows[1], changed);
    order.on_append(4, make_record(fields, {"c", "x"}));
    // Record 2 moves to the front with its new name "a". Record 4 has the same name "x" as record
    // 1 and goes after it.
    EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{2, 3, 1, 4}));
    // Listing the records ran the cursor to the end, so it has to be placed on record 1 again
    // before that entry is removed.
    ASSERT_TRUE(cur->position_at(1, rows[0]));
    EXPECT_TRUE(order.remove(pad_bytes("x", 8), 1));
    EXPECT_EQ(cur->next(), 4u);  // goes on from where the removed entry stood
    EXPECT_EQ(order.size(), 3u);
    EXPECT_THROW(MemoryOrder("nosuch", fields), Error);
}
