// The structural index seen through tables: every write keeps every tag
// right, orders and seeks, reindex, pack, temporary orders, foreign files.
// Tag files are checked by the invariant checker and by Perl's XBase::Index
// against a sort of the rows the test itself keeps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>

#include "support/cdx_check.h"
#include "support/cdx_oracle.h"
#include "support/oracle.h"
#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

using namespace xbase;
using namespace testsupport;

namespace {

using Walk = std::vector<std::pair<std::string, std::uint32_t>>;

// Checks that a table's structural and temporary indexes stay in step with its rows through
// appends, edits, deletions, reindex and pack. The larger tests keep their own list of Row values
// next to the table, and expected sorts that list into the key and record number pairs a tag must
// hold. expect_tags compares these with the index file as read by the checker and, where
// available, by Perl; walk_forward and walk_backward compare them with the table's own moves. The
// file has to be flushed or closed before such a check. Deleted rows are hidden through one
// process-wide setting, which this guard switches for a scope.
struct ShowDeleted {
    explicit ShowDeleted(bool show) { set_deleted_hidden(!show); }
    // Goes back to hiding whatever was set before, so guards do not nest: the end of an inner one
    // hides deleted rows for the outer one too.
    ~ShowDeleted() { set_deleted_hidden(true); }
};

// Cuts or blank-fills to exactly w bytes, the form a character field has inside a key: pad("bb",
// 4) gives "bb  ". It counts bytes, so a cut could split a two-byte character.
std::string pad(const std::string& s, std::size_t w) {
    std::string out = s.substr(0, w);
    out.resize(w, ' ');
    return out;
}

std::string rtrim_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The rows as the test knows them, and the tags it expects.
struct Row {
    // Values without the field's trailing blanks; key_of_row adds them. A row's place in the
    // vector gives its record number, index + 1.
    std::string id, name, unit;
    // Does not affect the expected tags, as a deleted row keeps its keys until the pack; it
    // decides which rows survive that pack.
    bool deleted = false;
};

const Structure kLayout = {{"id", 'C', 4, 0}, {"name", 'C', 10, 0}, {"unit", 'C', 2, 0}};
// Both keys join two fields, so a change to name must move the row in both tags, while a change to
// id touches byid alone. tags() is expected to return them in this order.
const std::vector<TagDef> kTags = {{"byname", "name+unit"}, {"byid", "id+name"}};

// Mirrors the expressions in kTags by hand and must be changed together with them. A name other
// than "byname" gets the byid key.
std::string key_of_row(const Row& r, const std::string& tag) {
    return tag == "byname" ? pad(r.name, 10) + pad(r.unit, 2) : pad(r.id, 4) + pad(r.name, 10);
}

Walk expected(const std::vector<Row>& rows, const std::string& tag) {
    Walk w;
    for (std::size_t i = 0; i < rows.size(); ++i)
        w.emplace_back(key_of_row(rows[i], tag), static_cast<std::uint32_t>(i + 1));
    // Pairs sort by key and then by record number, which is the order required of rows with equal
    // keys. std::string compares bytes as unsigned, so Korean text sorts after ASCII.
    std::sort(w.begin(), w.end());
    return w;
}

std::string problems(const CdxReport& r) {
    std::string s;
    for (const auto& p : r.problems) s += p + "\n";
    return s;
}

// The file's tags hold exactly the expected entries, for both readers.
void expect_tags(const fs::path& cdx, const std::vector<Row>& rows) {
    CdxReport rep = check_cdx_file(cdx);
    EXPECT_TRUE(rep.problems.empty()) << problems(rep);
    for (const auto& def : kTags) {
        SCOPED_TRACE(def.name);
        Walk want = expected(rows, def.name);
        // Tag names stand in upper case in the file, while the table reports them in lower case.
        std::string upper = def.name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = std::find_if(rep.tags.begin(), rep.tags.end(),
                               [&](const CdxCheckedTag& t) { return t.name == upper; });
        // A failed ASSERT leaves this helper but not the calling test; the iterator is used right
        // below, so going on here would read past the end.
        ASSERT_NE(it, rep.tags.end());
        EXPECT_TRUE(it->entries == want) << "checker walk differs";
        if (perl_xbase_available()) {
            Walk perl = perl_cdx_walk(cdx, upper);
            Walk trimmed = want;
            // Trailing blanks come off both sides, so the comparison does not depend on whether
            // the Perl reader returns padded keys.
            for (auto& e : trimmed) e.first = rtrim_blanks(e.first);
            for (auto& e : perl) e.first = rtrim_blanks(e.first);
            EXPECT_TRUE(perl == trimmed) << "XBase::Index walk differs";
        }
    }
}

// Record numbers through the table in its current order, both ways.
std::vector<std::uint32_t> walk_forward(Table& t) {
    // Leaves the table at end of file and sees what the table shows: deleted or filtered rows are
    // missing unless the caller makes them visible.
    std::vector<std::uint32_t> v;
    for (t.go_top(); !t.eof(); t.skip()) v.push_back(t.recno());
    return v;
}
std::vector<std::uint32_t> walk_backward(Table& t) {
    std::vector<std::uint32_t> v;
    t.go_bottom();
    // The eof test covers a table with no visible row, where there is nothing to stand on. The
    // result is reversed at the end so that it compares directly with a forward walk.
    while (!t.eof() && !t.bof()) {
        v.push_back(t.recno());
        t.skip(-1);
    }
    std::reverse(v.begin(), v.end());
    return v;
}
std::vector<std::uint32_t> recnos(const Walk& w) {
    std::vector<std::uint32_t> v;
    for (const auto& e : w) v.push_back(e.second);
    return v;
}

std::string random_word(std::mt19937& rng, int max_bytes) {
    // The empty string appears twice and the list is short, so equal and blank keys come up often;
    // the Korean words bring in two-byte characters.
    static const char* words[] = {"감자", "양파", "쌀", "똠", "A", "B", "", "", "zz", "우유"};
    std::string w = to_cp949(words[rng() % std::size(words)]);
    if (rng() % 2) w += to_cp949(words[rng() % std::size(words)]);
    // An overlong word becomes empty instead of being cut, so no character is split. Two words
    // take at most 8 bytes in CP949, which fits the limit of 10 used here.
    return w.size() <= static_cast<std::size_t>(max_bytes) ? w : std::string();
}

void fill(Table& t, Row& r) {
    t.replace("id", r.id);
    t.replace("name", r.name);
    t.replace("unit", r.unit);
}

}  // namespace

// Mixed writes through two aliases keep both tags equal to a sort of the
// rows; a reindex gives the same entries, and a pack renumbers them.
TEST(TableIndex, EveryWriteKeepsEveryTag) {
    ScratchDir dir;
    const fs::path p = dir / "t.dbf";
    Table::create(p, kLayout);
    // The unnamed table closes at the end of the statement, which frees the file for the two
    // shared opens below. The index starts empty, so the rows reach it through single writes.
    Table::open(p, OpenMode::exclusive)->reindex(kTags);
    const fs::path cdx = dir / "t.cdx";
    ASSERT_TRUE(fs::exists(cdx));

    // A fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(11);
    std::vector<Row> rows;
    {
        auto a = Table::open(p);
        auto b = Table::open(p);
        // The two aliases stand in different orders, so a write through one has to update the tag
        // that the other is walking.
        a->set_order("byname");
        b->set_order("byid");
        for (int i = 0; i < 3000; ++i) {
            Table& t = i % 2 ? *a : *b;
            // Braces evaluate their values from left to right, which keeps the sequence of random
            // draws fixed. With 40 ids for 3000 rows there are about 75 rows per id.
            Row r{std::to_string(rng() % 40), random_word(rng, 10), rng() % 3 ? "kg" : ""};
            t.append_blank();
            fill(t, r);
            rows.push_back(r);
        }
        for (int j = 0; j < 1500; ++j) {
            Table& t = j % 2 ? *a : *b;
            // Record numbers start at 1, hence the + 1 here and the - 1 for the vector. go reaches
            // the row by number even if it is deleted by now.
            auto r = static_cast<std::uint32_t>(rng() % rows.size() + 1);
            Row& m = rows[r - 1];
            t.go(r);
            switch (rng() % 4) {
                case 0:
                    m.name = random_word(rng, 10);
                    t.replace("name", m.name);
                    break;
                case 1:
                    m.id = std::to_string(rng() % 40);
                    t.replace("id", m.id);
                    break;
                case 2:
                    m.deleted = true;
                    t.remove();
                    break;
                default:
                    m.deleted = false;
                    t.recall();
            }
            t.skip(rng() % 2 ? 1 : -1);  // moves from the row's new place
        }
        a->flush();
        expect_tags(cdx, rows);
        // expected includes the deleted rows, so the walks must show them as well. The guard ends
        // with this block.
        ShowDeleted show(true);
        Walk want = expected(rows, "byname");
        EXPECT_EQ(walk_forward(*a), recnos(want));
        EXPECT_EQ(walk_backward(*a), recnos(want));
        EXPECT_EQ(walk_forward(*b), recnos(expected(rows, "byid")));
    }
    const CdxReport before = check_cdx_file(cdx);
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->set_order("byid");
        t->reindex(kTags);
        EXPECT_EQ(t->order(), "byid");
    }
    const CdxReport after = check_cdx_file(cdx);
    // The loop below indexes both lists by the same i, so their sizes must agree first.
    ASSERT_EQ(before.tags.size(), after.tags.size());
    for (std::size_t i = 0; i < before.tags.size(); ++i)
        EXPECT_TRUE(before.tags[i].entries == after.tags[i].entries) << before.tags[i].name;
    expect_tags(cdx, rows);

    // Deleted rows kept their keys; the pack drops them and renumbers.
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->set_order("byname");
        t->pack();
        EXPECT_EQ(t->order(), "byname");
        // The surviving rows keep their relative order, so their places in the new vector are the
        // record numbers the pack has to give them.
        std::vector<Row> live;
        for (const auto& r : rows)
            if (!r.deleted) live.push_back(r);
        rows = live;
        EXPECT_EQ(t->record_count(), rows.size());
        EXPECT_EQ(walk_forward(*t), recnos(expected(rows, "byname")));
    }
    expect_tags(cdx, rows);
    // The rows themselves, as another reader sees them.
    auto dump = dbfread_dump(p);
    // The dump has one line more than there are rows, and the first record is dump[1].
    ASSERT_EQ(dump.size(), rows.size() + 1);
    // The expected line starts with a blank for a row that is not deleted; the name follows "x" in
    // hexadecimal, or is a bare "=" when empty.
    EXPECT_EQ(dump[1], " \t=" + rows[0].id + "\t" +
                           (rows[0].name.empty() ? "=" : "x" + hex(rows[0].name)) +
                           "\t=" + rows[0].unit);
}

namespace {

// Rows of name (C6), tag "name". Sorted: 5 "", 1 "ab", 6 "ab", 2 "abc",
// 3 "abd" (deleted), 7 "abd", 4 "b", 8 "zz" (deleted).
// An exclusive table keeps its new index pages in memory until it is
// written; walks and seeks over them must not take the unwritten pages for a
// damaged chain.
TEST(TableIndex, AnExclusiveTableSeeksAndWalksItsUnwrittenPages) {
    ScratchDir dir;
    const fs::path p = dir / "w.dbf";
    Table::create(p, {{"K", 'C', 24, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->reindex({{"K", "K"}});
    }
    auto t = Table::open(p, OpenMode::exclusive);
    t->set_order("K");
    constexpr int rows = 1000;
    for (int i = 0; i < rows; ++i) {
        char key[32];
        // 389 shares no factor with 1000, so i * 389 % 1000 takes each value from 0 to 999 once,
        // in scattered order: 0, 389, 778, 167 and so on. Appending in key order would not insert
        // into the middle of pages.
        std::snprintf(key, sizeof key, "item%04d", (i * 389) % rows);
        t->append_blank();
        // The "x" after twelve blanks makes the stored key longer than the text sought below, so
        // those seeks must match by prefix.
        t->replace("K", std::string(key) + std::string(12, ' ') + "x");
    }
    int found = 0;
    for (int i = 0; i < rows; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "item%04d", i);
        if (t->seek(key)) ++found;
    }
    EXPECT_EQ(found, rows);
    int walked = 0;
    std::string last;
    for (t->go_top(); !t->eof(); t->skip()) {
        // Checks the order while the counter checks completeness; a walk that stopped early at an
        // unwritten page would pass this line and fail the count.
        EXPECT_LE(last, t->str("K"));
        last = t->str("K");
        ++walked;
    }
    EXPECT_EQ(walked, rows);
}

// Returns the table with no order set and the cursor on the deleted row 8, so callers choose an
// order first. The directory has to outlive the table.
std::unique_ptr<Table> seek_table(const ScratchDir& dir) {
    const fs::path p = dir / "s.dbf";
    Table::create(p, {{"name", 'C', 6, 0}});
    auto t = Table::open(p, OpenMode::exclusive);
    // Tagged while still empty, so the eight rows enter the index one write at a time.
    t->reindex({{"name", "name"}});
    for (const char* v : {"ab", "abc", "abd", "b", "", "ab", "abd", "zz"}) {
        t->append_blank();
        t->replace("name", v);
    }
    // Rows 3 and 8 become the hidden ones: "abd" still has row 7 as a visible twin, while "zz" has
    // none.
    t->go(3);
    t->remove();
    t->go(8);
    t->remove();
    return t;
}

}  // namespace

TEST(TableIndex, SeekAndNearSeekFollowPrefixesAndHiddenRows) {
    ScratchDir dir;
    auto t = seek_table(dir);
    EXPECT_EQ(error_code([&] { t->seek("ab"); }), errc::index_missing);  // no order yet
    // The tag is found whatever the case of the name, and order() returns it in lower case.
    t->set_order("NAME");
    EXPECT_EQ(t->order(), "name");

    // One text with the outcome of three seeks: exact with deleted rows hidden, exact with them
    // shown, and near with them hidden.
    struct Case {
        const char* text;
        std::uint32_t hidden, shown;  // seek result, 0 = not found
        std::uint32_t near;           // near seek with deleted rows hidden, 0 = EOF
        bool near_found;
    };
    // "abd" finds row 7 because row 3 is deleted, and row 3 once deleted rows show. "abe" has no
    // match, so the near seek stops at the next key, "b" in row 4. "abcdefgh" is longer than the
    // field and lands behind "abc" on row 7. After "c" there is just the deleted "zz", so the near
    // seek ends at end of file.
    const Case cases[] = {
        {"ab", 1, 1, 1, true},        {"ab ", 1, 1, 1, true},  {"abc", 2, 2, 2, true},
        {"abd", 7, 3, 7, true},       {"abe", 0, 0, 4, false}, {"", 5, 5, 5, true},
        {" ", 5, 5, 5, true},         {"zz", 0, 8, 0, false},  {"a", 1, 1, 1, true},
        {"abcdefgh", 0, 0, 7, false}, {"c", 0, 0, 0, false},   {"ab  ", 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(t->seek(c.text), c.hidden != 0);
        EXPECT_EQ(t->found(), c.hidden != 0);
        EXPECT_EQ(t->eof(), c.hidden == 0);
        // A failed seek leaves the table at end of file, where recno is one past the last row: 9
        // for these eight rows.
        EXPECT_EQ(t->recno(), c.hidden ? c.hidden : t->record_count() + 1);
        EXPECT_EQ(t->seek_near(c.text), c.near_found);
        EXPECT_EQ(t->eof(), c.near == 0);
        if (c.near) {
            EXPECT_EQ(t->recno(), c.near);
        }
        // Lasts for the rest of this round; deleted rows are hidden again before the next case
        // starts.
        ShowDeleted show(true);
        EXPECT_EQ(t->seek(c.text), c.shown != 0);
        if (c.shown) {
            EXPECT_EQ(t->recno(), c.shown);
        }
    }
    // A filter hides rows from seeks too: the next visible row with the prefix.
    t->set_filter([](const Table& r) { return r.recno() != 1 && r.recno() != 6; });
    EXPECT_TRUE(t->seek("ab"));
    EXPECT_EQ(t->recno(), 2u);
    EXPECT_FALSE(t->seek("ab "));
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->seek_near("ab "));  // stands on "abc", which does not begin with "ab "
    EXPECT_EQ(t->recno(), 2u);
    t->set_filter({});
}

TEST(TableIndex, MovesInAnOrderAndAfterAKeyChanges) {
    ScratchDir dir;
    auto t = seek_table(dir);
    t->set_order("name");
    EXPECT_EQ(walk_forward(*t), (std::vector<std::uint32_t>{5, 1, 6, 2, 7, 4}));
    t->go_bottom();
    EXPECT_EQ(t->recno(), 4u);
    t->skip(-1);
    EXPECT_EQ(t->recno(), 7u);
    t->go_top();
    // Moving up from the first row sets bof and keeps the cursor on that row, here row 5 with the
    // blank key.
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 5u);

    // The row keeps the cursor and moves to its new place.
    ASSERT_TRUE(t->seek("abc"));
    // The order becomes 5 "", 2 "aa", 1 "ab", 6 "ab", 7 "abd", 4 "b", so the row that stood behind
    // both "ab" rows now stands in front of them.
    t->replace("name", "aa");
    EXPECT_EQ(t->recno(), 2u);
    t->skip();
    EXPECT_EQ(t->recno(), 1u);  // "ab" follows "aa"
    t->go(2);
    t->skip(-1);
    EXPECT_EQ(t->recno(), 5u);
    ASSERT_TRUE(t->seek("b"));
    // The digit sorts after a blank and before letters, so row 4 moves from the end to second
    // place.
    t->replace("name", "0");
    t->skip(-1);
    EXPECT_EQ(t->recno(), 5u);  // "0" comes right after the blank key
    EXPECT_EQ(walk_forward(*t), (std::vector<std::uint32_t>{5, 4, 2, 1, 6, 7}));
    // A recalled row comes back at its place; an appended row enters the order.
    t->go(8);
    t->recall();
    t->append_blank();
    t->replace("name", "ab");
    // The new row 9 has the same key as rows 1 and 6 and follows them by its record number. The
    // recalled "zz" is last again.
    EXPECT_EQ(walk_forward(*t), (std::vector<std::uint32_t>{5, 4, 2, 1, 6, 9, 7, 8}));
    // An empty name returns to record order. Row 3 is still deleted and so still missing from the
    // walk.
    t->set_order("");
    EXPECT_EQ(t->order(), "");
    EXPECT_EQ(walk_forward(*t), (std::vector<std::uint32_t>{1, 2, 4, 5, 6, 7, 8, 9}));
}

TEST(TableIndex, ReindexSetsTheFlagAndAMissingIndexMeansNoTags) {
    ScratchDir dir;
    const fs::path p = dir / "f.dbf";
    Table::create(p, kLayout);
    // Header byte 28 tells whether the table has a structural index. It must turn to 1 with a
    // reindex and back to 0 when the last tag goes.
    EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x00);
    {
        // Rebuilding the index needs the table exclusively, so a shared one is refused.
        auto shared = Table::open(p);
        EXPECT_EQ(error_code([&] { shared->reindex(kTags); }), errc::exclusive_required);
    }
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->append_blank();
        t->replace("name", "x");
        t->reindex(kTags);
        EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x01);
        EXPECT_EQ(t->tags(), (std::vector<std::string>{"byname", "byid"}));
        EXPECT_EQ(t->tag_expression("BYID"), "id+name");
        EXPECT_EQ(error_code([&] { t->tag_expression("nosuch"); }), errc::index_missing);
        // Uses try directly and not error_code, because the message has to be checked as well: it
        // must contain the name of the tag.
        try {
            t->set_order("nosuch");
            ADD_FAILURE() << "unknown tag accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), errc::index_missing);
            EXPECT_NE(std::string(e.what()).find("nosuch"), std::string::npos);
        }
        // The order goes with its tag; a bad expression leaves the index as it was.
        t->set_order("byname");
        t->reindex({{"byid", "id+name"}});
        EXPECT_EQ(t->order(), "");
        EXPECT_EQ(error_code([&] { t->reindex({{"bad", "nosuch"}}); }), errc::index_expression);
        EXPECT_EQ(t->tags(), (std::vector<std::string>{"byid"}));
        // An empty list removes the index altogether: no tags, no file, and the header byte
        // cleared.
        t->reindex({});
        EXPECT_TRUE(t->tags().empty());
        EXPECT_FALSE(fs::exists(dir / "f.cdx"));
        EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x00);
        // Creates the file and sets the flag again for the next step, which removes the file
        // alone.
        t->reindex(kTags);
    }
    fs::remove(dir / "f.cdx");  // the header still claims an index
    EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x01);
    // A missing index file is no error, unlike a damaged one: the table opens without tags and
    // takes writes. The count is 2, row "x" and the new one.
    auto t = Table::open(p);
    EXPECT_TRUE(t->tags().empty());
    EXPECT_EQ(error_code([&] { t->set_order("byname"); }), errc::index_missing);
    t->append_blank();
    EXPECT_EQ(t->record_count(), 2u);
}

// A damaged index is not trusted: the table opens without tags, refuses
// writes (damaged) so that rows and index drift no further apart, and a
// reindex repairs it.
TEST(TableIndex, DamagedIndexRefusesWritesUntilReindexed) {
    ScratchDir dir;
    const fs::path p = dir / "d.dbf";
    Table::create(p, kLayout);
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->append_blank();
        t->replace("name", "keep");
        t->reindex(kTags);
    }
    // The 700 bytes of 0xFF hold no usable header and are not a whole number of 512-byte pages.
    write_file(dir / "d.cdx", std::string(700, '\xFF'));
    const std::string rows_before = read_file(p);
    {
        auto t = Table::open(p);
        EXPECT_TRUE(t->tags().empty());
        // The code is damaged and not index_missing, so a caller can tell an unreadable index from
        // one that lacks the tag.
        EXPECT_EQ(error_code([&] { t->set_order("byname"); }), errc::damaged);
        EXPECT_EQ(error_code([&] { t->replace("name", "lost"); }), errc::damaged);
        EXPECT_EQ(error_code([&] { t->append_blank(); }), errc::damaged);
        EXPECT_EQ(error_code([&] { t->remove(); }), errc::damaged);
        // The refused replace must not have changed the row in memory either.
        EXPECT_EQ(rtrim_blanks(t->str("name")), "keep");
    }
    // Compared after the table has closed, so a write held back until closing would show up too.
    EXPECT_EQ(read_file(p), rows_before);
    auto t = Table::open(p, OpenMode::exclusive);
    t->reindex(kTags);
    t->set_order("byname");
    t->append_blank();
    t->replace("name", "a");
    t->flush();
    expect_tags(dir / "d.cdx", {{"", "keep", ""}, {"", "a", ""}});
}

// An index written by another program, found whatever the case of its
// name: its tags walk like the independent reader's, and writes are refused
// before the row changes because its FOR tags cannot be kept here.
TEST(TableIndex, ForeignIndexWalksAndRefusesWrites) {
    const char* shared = std::getenv("MORVA_SHARED_FIXTURES");
    if (!shared) GTEST_SKIP() << "MORVA_SHARED_FIXTURES not set: no reference files";
    const fs::path src(shared);
    if (!fs::exists(src / "rooms.dbf") || !fs::exists(src / "rooms.cdx"))
        GTEST_SKIP() << "rooms.dbf / rooms.cdx not in MORVA_SHARED_FIXTURES";
    ScratchDir dir;
    fs::copy_file(src / "rooms.dbf", dir / "rooms.dbf");
    // The copy's name is in upper case while the table's is in lower case, which on a
    // case-sensitive file system makes the table search for it.
    fs::copy_file(src / "rooms.cdx", dir / "ROOMS.CDX");
    // A read-only reference file can give a read-only copy, and then the opens below could fail
    // for a reason that has nothing to do with the index.
    fs::permissions(dir / "rooms.dbf", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(dir / "ROOMS.CDX", fs::perms::owner_write, fs::perm_options::add);
    const std::string dbf_before = read_file(dir / "rooms.dbf");
    const std::string cdx_before = read_file(dir / "ROOMS.CDX");
    // The independent reader lists the index entries without regard to deletion marks, so the
    // table must show deleted rows for the walks to agree.
    ShowDeleted show(true);
    {
        auto t = Table::open(dir / "rooms.dbf");
        auto tags = t->tags();
        ASSERT_EQ(tags.size(), 5u);
        if (perl_xbase_available()) {
            // Sets are compared because the two readers may list the tags in different orders.
            std::set<std::string> ours(tags.begin(), tags.end()), perl;
            for (auto& n : perl_cdx_tags(dir / "ROOMS.CDX")) {
                for (char& c : n)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                perl.insert(n);
            }
            EXPECT_EQ(ours, perl);
        }
        for (const auto& tag : tags) {
            SCOPED_TRACE(tag);
            t->set_order(tag);
            auto mine = walk_forward(*t);
            EXPECT_FALSE(mine.empty());
            if (perl_xbase_available()) {
                std::string upper = tag;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_EQ(mine, recnos(perl_cdx_walk(dir / "ROOMS.CDX", upper)));
            }
        }
        t->set_order("roomname");
        t->go_top();
        const std::uint32_t count = t->record_count();
        // Each kind of write must fail with the same code, and the unchanged count shows that the
        // append was refused before a row was added.
        EXPECT_EQ(error_code([&] { t->replace("roomname", "changed"); }), errc::index_expression);
        EXPECT_EQ(error_code([&] { t->append_blank(); }), errc::index_expression);
        EXPECT_EQ(error_code([&] { t->remove(); }), errc::index_expression);
        EXPECT_EQ(t->record_count(), count);
    }
    {
        // pack rewrites the rows and rebuilds the tags, so it has to be refused before it touches
        // either file. The byte comparison after this block proves that.
        auto t = Table::open(dir / "rooms.dbf", OpenMode::exclusive);
        EXPECT_EQ(error_code([&] { t->pack(); }), errc::index_expression);
    }
    EXPECT_EQ(read_file(dir / "rooms.dbf"), dbf_before);
    EXPECT_EQ(read_file(dir / "ROOMS.CDX"), cdx_before);
}

TEST(TableIndex, TemporaryOrderFollowsWritesAndStaysInMemory) {
    ScratchDir dir;
    const fs::path p = dir / "m.dbf";
    Table::create(p, kLayout);
    // Two shared cursors on one file: a holds the temporary order, while b does the writing.
    auto a = Table::open(p);
    auto b = Table::open(p);
    for (const char* n : {"c", "a", "b"}) {
        b->append_blank();
        b->replace("name", n);
    }
    a->set_temporary_order("name");
    // The rows are 1 "c", 2 "a" and 3 "b", which gives 2, 3, 1 by name.
    EXPECT_EQ(walk_forward(*a), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_TRUE(a->seek("b"));
    EXPECT_EQ(a->recno(), 3u);
    // Writes through another cursor reach it.
    b->append_blank();
    b->replace("name", "aa");
    b->go(1);
    b->replace("name", "0");
    // Row 4 "aa" falls between "a" and "b", and row 1 has changed from "c" to "0" and moves to the
    // front.
    EXPECT_EQ(walk_forward(*a), (std::vector<std::uint32_t>{1, 2, 4, 3}));
    EXPECT_EQ(error_code([&] { a->set_temporary_order("nosuch"); }), errc::index_expression);
    EXPECT_EQ(walk_forward(*a), (std::vector<std::uint32_t>{1, 2, 4, 3}));  // kept
    // key_of: the order's key built from another table's row by field name.
    const fs::path q = dir / "other.dbf";
    // Fields in another sequence and a wider name, so the key can come out right only if fields
    // are found by name and fitted to the order's own width of 10.
    Table::create(q, {{"unit", 'C', 2, 0}, {"name", 'C', 14, 0}});
    auto o = Table::open(q);
    o->append_blank();
    o->replace("name", "bb");
    EXPECT_EQ(a->key_of(*o), pad("bb", 10));
    b.reset();
    a->set_order("");
    EXPECT_EQ(walk_forward(*a), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // With the order gone there is no key expression to apply.
    EXPECT_EQ(error_code([&] { a->key_of(*o); }), errc::index_missing);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    // Just the two tables remain in the directory, so the temporary order left no file behind.
    EXPECT_EQ(files, (std::vector<std::string>{"m.dbf", "other.dbf"}));

    // A tag's key from another table, the missing field blank.
    a.reset();
    // The cursor a was closed first because reindex needs the file exclusively.
    Table::open(p, OpenMode::exclusive)->reindex(kTags);
    auto t = Table::open(p);
    t->set_order("byname");
    // Here unit exists in the other table and is blank, which gives the two blanks. For byid
    // below, the other table has no id, and four blanks take its place.
    EXPECT_EQ(t->key_of(*o), pad("bb", 10) + "  ");
    t->set_order("byid");
    EXPECT_EQ(t->key_of(*o), "    " + pad("bb", 10));
}

TEST(TableIndex, WorkAreasOpenInTheNamedOrder) {
    ScratchDir dir;
    Table::create(dir / "w.dbf", kLayout);
    Table::open(dir / "w.dbf", OpenMode::exclusive)->reindex(kTags);
    WorkAreas areas;
    // Directory, table name, alias, mode and order: both "W" and "BYID" are matched whatever their
    // case.
    Table& t = areas.use(dir.path(), "W", "x", OpenMode::shared, "BYID");
    EXPECT_EQ(t.order(), "byid");
    // An unknown order makes the whole call fail with index_missing; the table is not handed out
    // in record order instead.
    EXPECT_EQ(error_code([&] { areas.use(dir.path(), "w", "y", OpenMode::shared, "nosuch"); }),
              errc::index_missing);
}

// Another process's writes are seen by a cursor that read the index before
// them, and both processes' writes leave one sound index.
TEST(TableIndex, SharedWritesOfTwoProcessesMeetInOneIndex) {
    ScratchDir dir;
    const fs::path p = dir / "s.dbf";
    Table::create(p, kLayout);
    Table::open(p, OpenMode::exclusive)->reindex(kTags);
    // go lets the child start and done reports that it has finished, so the parent can read the
    // index before and after the child's writes.
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    // The fork comes before this process opens the table, so the two share no open table or cached
    // index pages.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 0;
        int rc = 0;
        // The child does not open the table until the parent has made its first seek.
        if (read(go[0], &c, 1) != 1) _exit(2);
        try {
            auto t = Table::open(p);
            for (int i = 0; i < 300; ++i) {
                t->append_blank();
                t->replace("name", "c" + std::to_string(i));
            }
        } catch (...) {
            rc = 3;
        }
        // Sent after a failure too, because the parent waits for this byte; the exit code then
        // tells which it was. The table was closed at the end of the try block, so its rows are
        // written by now.
        c = 'd';
        (void)!write(done[1], &c, 1);
        // Leaves without returning into the test framework, which would otherwise run on in the
        // child as well.
        _exit(rc);
    }
    std::vector<Row> rows;
    auto t = Table::open(p);
    t->set_order("byname");
    for (int i = 0; i < 20; ++i) {  // few enough for the root to be a leaf still
        t->append_blank();
        t->replace("name", "p" + std::to_string(i));
        rows.push_back({"", "p" + std::to_string(i), ""});
    }
    // Finds nothing yet, but makes this cursor read the index, so the later seek for "c17" would
    // fail if it relied on the old pages.
    EXPECT_FALSE(t->seek("c1"));
    char c = 'g';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    ASSERT_EQ(read(done[0], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's rows come after the parent's first twenty and so have record numbers 21 to 320.
    // The vector has to grow in the same order.
    for (int i = 0; i < 300; ++i) rows.push_back({"", "c" + std::to_string(i), ""});
    EXPECT_TRUE(t->seek("c17"));
    // "c170" to "c179" match the prefix as well, but a blank sorts before a digit, so the plain
    // "c17" comes first.
    EXPECT_EQ(rtrim_blanks(t->str("name")), "c17");
    // These rows get numbers 321 to 420 and go into an index that the other process has changed
    // since this one last wrote to it.
    for (int i = 300; i < 400; ++i) {
        t->append_blank();
        t->replace("name", "p" + std::to_string(i));
        rows.push_back({"", "p" + std::to_string(i), ""});
    }
    t->flush();
    EXPECT_EQ(walk_forward(*t), recnos(expected(rows, "byname")));
    expect_tags(dir / "s.cdx", rows);
}
