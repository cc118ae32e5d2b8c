// The seam where the structural index attaches: the file object tells an
// index of every change, pack and zap ask for a rebuild, and an order cursor
// drives navigation.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scratch.h"
#include "xbase/table_impl.h"

using namespace xbase;
using testsupport::read_file;
using testsupport::ScratchDir;

namespace {

// Lives in the test, outside the index, so the counts can be read while the table file owns the
// index.
struct Calls {
    std::vector<std::string> log;
    int flushes = 0;
    int rebuilds = 0;
};

class RecordingIndex : public IndexMaintainer {
public:
    explicit RecordingIndex(Calls& c) : c_(c) {}
    void on_append(std::uint32_t recno, std::string_view record) override {
        // The views are copied into the log, so nothing here depends on the record buffer after
        // the call.
        c_.log.push_back("append " + std::to_string(recno) + " [" + std::string(record) + "]");
    }
    void on_change(std::uint32_t recno, std::string_view old_record,
                   std::string_view new_record) override {
        c_.log.push_back("change " + std::to_string(recno) + " [" + std::string(old_record) +
                         "] [" + std::string(new_record) + "]");
    }
    void flush() override { ++c_.flushes; }

private:
    Calls& c_;
};

// An order given as a list of record numbers.
class ListOrder : public OrderCursor {
public:
    explicit ListOrder(std::vector<std::uint32_t> recs) : recs_(std::move(recs)) {}
    std::uint32_t first() override { return at(pos_ = 0); }
    std::uint32_t last() override { return at(pos_ = long(recs_.size()) - 1); }
    std::uint32_t next() override { return at(++pos_); }
    std::uint32_t prev() override { return at(--pos_); }
    // The key is ignored: any seek lands on the first entry and reports no prefix match.
    std::uint32_t seek(std::string_view, bool* prefix) override {
        *prefix = false;
        return first();
    }
    // A record that isn't in the list leaves the position and the counter as they were.
    bool position_at(std::uint32_t recno, std::string_view) override {
        auto it = std::find(recs_.begin(), recs_.end(), recno);
        if (it == recs_.end()) return false;
        pos_ = it - recs_.begin();
        ++repositions;
        return true;
    }
    std::string current_key() const override { return {}; }
    int repositions = 0;

private:
    // Returns 0 past either end and holds pos_ within -1..size, so one step back lands on the end
    // entry. With six entries, repeated next() stops at 6 and prev() then gives index 5.
    std::uint32_t at(long i) {
        if (i < 0 || i >= long(recs_.size())) {
            pos_ = std::clamp(i, -1L, long(recs_.size()));
            return 0;
        }
        return recs_[std::size_t(i)];
    }
    std::vector<std::uint32_t> recs_;
    long pos_ = -1;
};

}  // namespace

TEST(OrderSeam, IndexHearsEveryChangeAndRebuildsAfterPack) {
    ScratchDir dir;
    const fs::path p = dir / "seam.dbf";
    Table::create(p, {{"k", 'C', 2, 0}, {"note", 'M', 4, 0}});
    Calls calls;  // outlives the table, whose closing flushes the index
    auto t = Table::open(p, OpenMode::exclusive);
    TableFile& file = TableAccess::file(*t);
    // The file owns the index from here on; the index only refers to calls.
    file.index = std::make_unique<RecordingIndex>(calls);
    file.rebuild_tags = [&] { ++calls.rebuilds; };
    file.set_index_flag(true);
    // Read back from disk with no flush, so setting the flag must write the header at once.
    EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x03);
    t->append_blank();
    t->replace("k", "ab");
    t->append_blank();
    t->remove();
    // Each row is told once, whole, when it is written.
    ASSERT_EQ(calls.log.size(), 1u);
    // Seven bytes: a blank deletion mark, the two-character key and a zero memo pointer. The
    // second append wrote row 1, while row 2 is still pending.
    EXPECT_EQ(calls.log[0], "append 1 [ ab" + std::string(4, '\0') + "]");
    t->flush();
    ASSERT_EQ(calls.log.size(), 2u);
    // The row was removed before it was ever written, so its append already carries the star.
    EXPECT_EQ(calls.log[1], "append 2 [*  " + std::string(4, '\0') + "]");
    t->go(1);
    t->replace("k", "cd");
    t->replace("k", "ef");
    // Leaving row 1 writes it. The index hears one change from the stored "ab" to "ef", and never
    // of "cd".
    t->go(2);
    ASSERT_EQ(calls.log.size(), 3u);
    EXPECT_EQ(calls.log[2], "change 1 [ ab" + std::string(4, '\0') + "] [ ef" +
                                std::string(4, '\0') + "]");
    // Only the explicit flush() reached the index; moving between rows writes the record but
    // doesn't flush.
    EXPECT_EQ(calls.flushes, 1);
    t->pack();
    EXPECT_EQ(calls.rebuilds, 1);
    EXPECT_EQ(t->record_count(), 1u);
    EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x03);  // the flag survives the pack
    t->zap();
    // Zap asks for a rebuild too, although no rows remain.
    EXPECT_EQ(calls.rebuilds, 2);
    TableAccess::file(*t).set_index_flag(false);
    // Clearing the flag takes away 0x01 alone and leaves the other bit set.
    EXPECT_EQ(std::uint8_t(read_file(p)[28]), 0x02);
}

TEST(OrderSeam, NavigationWalksTheOrderCursor) {
    ScratchDir dir;
    const fs::path p = dir / "ord.dbf";
    Table::create(p, {{"v", 'N', 2, 0}});
    auto t = Table::open(p);
    for (int i = 1; i <= 6; ++i) {
        t->append_blank();
        // Each value equals its record number, so a walk's values show which records were visited.
        t->replace("v", double(i));
    }
    t->go(3);
    t->remove();
    auto& impl = TableAccess::impl(*t);
    auto order = std::make_unique<ListOrder>(std::vector<std::uint32_t>{6, 2, 4, 3, 1, 5});
    // Kept to read the counter after ownership moves to the table; it is valid until the order is
    // reset below.
    ListOrder* raw = order.get();
    impl.order = std::move(order);
    impl.order_name = "test";
    auto walk = [&] {
        std::vector<int> v;
        for (t->go_top(); !t->eof(); t->skip()) v.push_back(int(t->num("v")));
        return v;
    };
    EXPECT_EQ(walk(), (std::vector<int>{6, 2, 4, 1, 5}));  // the deleted row 3 is skipped
    t->go_bottom();
    EXPECT_EQ(t->num("v"), 5);
    // Hidden rows don't count as steps: from 5 back to 1, over 3, to 4.
    t->skip(-2);
    EXPECT_EQ(t->num("v"), 4);
    t->set_filter([](const Table& r) { return r.num("v") > 3; });
    EXPECT_EQ(walk(), (std::vector<int>{6, 4, 5}));
    t->set_filter({});
    // After go() or a write the cursor is put back on the row before it moves.
    int before = raw->repositions;
    t->go(4);
    t->skip();
    EXPECT_EQ(t->num("v"), 1);
    t->replace("v", 1.0);
    t->skip(-1);
    EXPECT_EQ(t->num("v"), 4);
    // One repositioning for each of the two skips. Passing over the deleted row 3 takes further
    // cursor steps but no new lookup.
    EXPECT_EQ(raw->repositions, before + 2);
    t->go_top();
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    // Skipping back from the top sets bof but stays on the first row, so the next skip(1) gives 2,
    // not 6 again.
    EXPECT_EQ(t->num("v"), 6);
    t->skip(1);
    EXPECT_EQ(t->num("v"), 2);
    // Without an order, navigation falls back to record number order, still hiding row 3.
    impl.order.reset();
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 4, 5, 6}));
}
