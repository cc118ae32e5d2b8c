// Temporary orders kept in memory for one run.

#include <algorithm>
#include <string>
#include <vector>

#include "xbase/cdx.h"

namespace xbase {

// ---------------------------------------------------------------------------
// Temporary order in memory

struct MemoryOrder::State {
    KeyExpr expr;
    // Pairs of key and record number, so rows with equal keys stand in record number order and a
    // pair can be found by binary search.
    std::vector<std::pair<std::string, std::uint32_t>> entries;  // sorted
    // Raised whenever entries changes. A cursor compares it with its own copy to learn that its
    // index may be out of date.
    std::uint64_t version = 0;

    auto lower(std::string_view key, std::uint32_t recno) const {
        return std::lower_bound(entries.begin(), entries.end(),
                                std::make_pair(std::string(key), recno));
    }
};

namespace {

// Walks the shared entries by index, and also remembers the key and record number it stands on, so
// it can find its place again after inserts and removals. The shared pointer keeps the entries
// alive even when the MemoryOrder goes first.
class MemoryCursor : public OrderCursor {
public:
    explicit MemoryCursor(std::shared_ptr<MemoryOrder::State> s) : s_(std::move(s)) {}

    std::uint32_t first() override { return stand(0); }
    // With no entries, size() - 1 wraps to the largest index, which stand() refuses, giving 0.
    std::uint32_t last() override { return stand(s_->entries.size() - 1); }
    std::uint32_t next() override {
        if (!refresh()) return 0;
        // When the current entry was removed, at_ already points at its successor, and adding 1
        // would skip a row. With A, B, C and the cursor on B, removing B leaves at_ at 1, which is
        // now C.
        if (!exact_) return stand(at_);
        return stand(at_ + 1);
    }
    std::uint32_t prev() override {
        // One step back from at_ is right whether the entry is still there or not, so exact_ is
        // not consulted.
        if (!refresh() || at_ == 0) return off();
        return stand(at_ - 1);
    }
    std::uint32_t seek(std::string_view key, bool* prefix_match) override {
        // A key longer than the expression's keys is cut to their length, otherwise it could not
        // match a stored key.
        std::string sought(key.substr(0, static_cast<std::size_t>(s_->expr.length())));
        // Compares keys without record numbers, so among equal keys the lowest record number is
        // found.
        auto it = std::lower_bound(s_->entries.begin(), s_->entries.end(), sought,
                                   [](const auto& e, const std::string& k) { return e.first < k; });
        std::uint32_t rec = stand(static_cast<std::size_t>(it - s_->entries.begin()));
        // The cursor lands on the first key not below the sought one; "AB" matches when that key
        // is "ABC". The test of rec comes first because key_ still holds an earlier key when
        // nothing was found.
        if (prefix_match) *prefix_match = rec != 0 && key_.compare(0, sought.size(), sought) == 0;
        return rec;
    }
    // The entry must match in both key and record number. On failure the cursor stays where it
    // was.
    bool position_at(std::uint32_t recno, std::string_view record) override {
        std::string key = s_->expr.evaluate(record);
        auto it = s_->lower(key, recno);
        if (it == s_->entries.end() || it->first != key || it->second != recno) return false;
        stand(static_cast<std::size_t>(it - s_->entries.begin()));
        return true;
    }
    std::string current_key() const override { return on_ ? key_ : std::string(); }

private:
    std::uint32_t off() {
        on_ = false;
        return 0;
    }
    // Moves to index i and copies the entry, so the cursor depends on no iterator that a later
    // insert could invalidate. An index past the end takes the cursor off the order and returns 0.
    std::uint32_t stand(std::size_t i) {
        if (i >= s_->entries.size()) return off();
        on_ = true;
        exact_ = true;
        at_ = i;
        key_ = s_->entries[i].first;
        recno_ = s_->entries[i].second;
        version_ = s_->version;
        return recno_;
    }
    // Finds the current entry again after the order changed; exact_ tells
    // whether it is still there (else at_ is where it would be).
    bool refresh() {
        if (!on_) return false;
        if (version_ != s_->version) {
            auto it = s_->lower(key_, recno_);
            at_ = static_cast<std::size_t>(it - s_->entries.begin());
            exact_ = it != s_->entries.end() && it->first == key_ && it->second == recno_;
            version_ = s_->version;
        }
        return true;
    }

    std::shared_ptr<MemoryOrder::State> s_;
    bool on_ = false;
    bool exact_ = true;
    std::size_t at_ = 0;
    std::string key_;
    std::uint32_t recno_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace

MemoryOrder::MemoryOrder(std::string_view expr, const std::vector<FieldInfo>& fields)
    : s_(std::make_shared<State>(State{KeyExpr::parse(expr, fields), {}, 0})) {}

MemoryOrder::~MemoryOrder() = default;

// The entries are gathered and sorted aside and moved in at the end, so an exception from the
// reader or the expression leaves the previous order in place.
void MemoryOrder::build(const RowReader& rows) {
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::uint32_t recno = 0;
    std::string record;
    while (rows(recno, record)) entries.emplace_back(s_->expr.evaluate(record), recno);
    std::sort(entries.begin(), entries.end());
    s_->entries = std::move(entries);
    ++s_->version;
}

void MemoryOrder::insert(std::string_view key, std::uint32_t recno) {
    auto it = s_->lower(key, recno);
    // A pair already present is left alone and the version is not raised, so cursors need not
    // search again.
    if (it != s_->entries.end() && it->first == key && it->second == recno) return;
    s_->entries.emplace(it, std::string(key), recno);
    ++s_->version;
}

// Returns false without raising the version when the pair is not there.
bool MemoryOrder::remove(std::string_view key, std::uint32_t recno) {
    auto it = s_->lower(key, recno);
    if (it == s_->entries.end() || it->first != key || it->second != recno) return false;
    s_->entries.erase(it);
    ++s_->version;
    return true;
}

std::size_t MemoryOrder::size() const { return s_->entries.size(); }
const KeyExpr& MemoryOrder::expr() const { return s_->expr; }
std::unique_ptr<OrderCursor> MemoryOrder::cursor() const {
    return std::make_unique<MemoryCursor>(s_);
}

void MemoryOrder::on_append(std::uint32_t recno, std::string_view record) {
    insert(s_->expr.evaluate(record), recno);
}

void MemoryOrder::on_change(std::uint32_t recno, std::string_view old_record,
                            std::string_view new_record) {
    std::string old_key = s_->expr.evaluate(old_record);
    std::string new_key = s_->expr.evaluate(new_record);
    // A change that leaves the key alone costs no removal or insertion, and cursors keep their
    // index.
    if (old_key == new_key) return;
    // The result is ignored on purpose: a row that was missing under its old key is still entered
    // under the new one.
    remove(old_key, recno);
    insert(new_key, recno);
}

}  // namespace xbase
