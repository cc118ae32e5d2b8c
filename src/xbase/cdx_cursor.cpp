// Cursors over the tags of an index file: the logical walk (descending tags
// walk backwards), seeks, and the reader's guard against other processes'
// changes in shared mode.

#include <string>

#include "xbase/cdx.h"
#include "xbase/cdx_tree.h"

namespace xbase {

// ---------------------------------------------------------------------------
// Cursor over a tag

namespace {

// Shared by the tag cursor and the in-memory order: the logical walk over a
// physical one that may run backwards (descending tags).
class CdxCursor : public OrderCursor {
public:
    CdxCursor(std::shared_ptr<CdxIndex::Impl> d, std::size_t tag) : d_(std::move(d)), tag_(tag) {}

    // Walks that start afresh (first, last, seek, position_at) check the
    // cached pages against the file first; steps check them only when they
    // must read a page, so that a walk through cached leaves costs nothing.
    std::uint32_t first() override {
        return run(true, [&] {
            d().trim();
            steps_ = 0;
            return stand(d().edge(t(), desc(), steps_));
        });
    }
    std::uint32_t last() override {
        return run(true, [&] {
            d().trim();
            steps_ = 0;
            return stand(d().edge(t(), !desc(), steps_));
        });
    }

    std::uint32_t next() override {
        return run(false, [&] { return step(!desc()); });
    }
    std::uint32_t prev() override {
        return run(false, [&] { return step(desc()); });
    }

    std::uint32_t seek(std::string_view key, bool* prefix_match) override {
        return run(true, [&] { return seek_here(key, prefix_match); });
    }

    bool position_at(std::uint32_t recno, std::string_view record) override {
        return run(true, [&] { return position_here(recno, record); });
    }

    std::string current_key() const override { return on_ ? key_ : std::string(); }

private:
    template <class F>
    auto run(bool fresh, F&& f) -> decltype(f()) {
        CdxIndex::Impl& m = d();
        if (!m.reader_guard || m.in_op) return f();
        for (int attempt = 0;; ++attempt) {
            struct End {
                CdxIndex::Impl& m;
                bool again = false;  // a restart keeps the guard it took
                ~End() {
                    m.in_op = false;
                    if (!again) m.drop_guard();
                }
            } end{m};
            m.in_op = true;
            try {
                if (attempt > 0) {
                    m.take_guard();
                    m.check_fresh();
                } else if (fresh) {
                    // A look at the header without the lock: the cached
                    // pages are one committed tree when it is unchanged, and
                    // any page read from the file takes the lock and looks
                    // again. Pages found changed will be read: the guard is
                    // taken once, before the first of them, so that a writer
                    // at work is waited for once and the walk never starts
                    // over. A mark seen set is looked at again under the
                    // lock, where only a writer that died leaves it.
                    // Under a hold checked once, nobody has written since.
                    const std::uint64_t hold = m.current_hold();
                    if (hold == 0 || hold != m.checked_in) {
                        if (m.revalidate(false) || (m.file_marked && !m.marked)) {
                            m.take_guard();
                            m.check_fresh();
                        }
                        m.checked_in = hold;
                    }
                }
                return f();
            } catch (const CdxIndex::Impl::Restart&) {
                // The pages were dropped under the guard, which the next
                // attempt keeps: it cannot restart.
                if (attempt >= 2) throw Error(errc::file_io, "index file keeps changing");
                end.again = true;
            }
        }
    }

    std::uint32_t seek_here(std::string_view key, bool* prefix_match) {
        d().trim();
        steps_ = 0;
        std::string_view sought = key.substr(0, static_cast<std::size_t>(t().info.key_length));
        Pos p;
        if (!desc()) {
            p = d().find_first(
                t(), [&](const Entry& e) { return compare_prefix(e, sought) >= 0; }, steps_, true);
            auto& pk = d().peek;
            if (p.valid() && pk.pos.leaf == p.leaf && pk.pos.index == p.index) {
                on_ = true;
                pos_ = p;
                key_ = pk.key;
                recno_ = pk.recno;
                version_ = d().version;
                pk.pos = {};
                if (prefix_match)
                    *prefix_match =
                        std::string_view(key_).substr(0, sought.size()).compare(sought) == 0;
                return recno_;
            }
        } else {
            // The first entry in descending order at or after `sought`: the
            // last one whose cut key is not greater.
            Pos after = d().find_first(
                t(), [&](const Entry& e) { return compare_prefix(e, sought) > 0; }, steps_);
            p = after.valid() ? d().prev(t(), after, steps_) : d().edge(t(), true, steps_);
        }
        std::uint32_t rec = stand(p);
        if (prefix_match)
            *prefix_match = rec != 0 && compare_prefix(d().entry(t(), pos_), sought) == 0;
        return rec;
    }

    bool position_here(std::uint32_t recno, std::string_view record) {
        d().trim();
        std::uint64_t steps = 0;
        if (t().expr) {
            std::string key = t().expr->evaluate(record);
            Pos p = d().locate_ge(t(), key, recno, steps);
            if (!p.valid() || compare(d().entry(t(), p), key, recno) != 0) return false;
            steps_ = 0;
            stand(p);
            return true;
        }
        // A tag whose expression we cannot evaluate: look for the record.
        for (Pos p = d().edge(t(), false, steps); p.valid(); p = d().next(t(), p, steps)) {
            if (d().entry(t(), p).recno == recno) {
                steps_ = 0;
                stand(p);
                return true;
            }
        }
        return false;
    }

    CdxIndex::Impl& d() const { return *d_; }
    TagState& t() const { return d_->tags[tag_]; }
    bool desc() const { return t().info.descending; }

    std::uint32_t stand(Pos p) {
        on_ = p.valid();
        if (!on_) return 0;
        pos_ = p;
        const Entry& e = d().entry(t(), p);
        key_ = e.key.view();
        recno_ = e.recno;
        version_ = d().version;
        return recno_;
    }

    std::uint32_t step(bool forward) {
        if (!on_) return 0;
        d().trim();
        Pos p = pos_;
        if (version_ != d().version) {
            // The tree changed under us: find our entry (or where it was)
            // again. The bound on steps holds for one tree, so it starts over.
            steps_ = 0;
            std::uint64_t steps = 0;
            p = d().locate_ge(t(), key_, recno_, steps);
            bool exact = p.valid() && compare(d().entry(t(), p), key_, recno_) == 0;
            if (forward) {
                if (!exact) return stand(p);
            } else if (!p.valid()) {
                return stand(d().edge(t(), true, steps));
            }
        }
        return stand(forward ? d().next(t(), p, steps_) : d().prev(t(), p, steps_));
    }

    std::shared_ptr<CdxIndex::Impl> d_;
    std::size_t tag_;
    bool on_ = false;
    Pos pos_;
    std::string key_;
    std::uint32_t recno_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t steps_ = 0;
};

}  // namespace

std::unique_ptr<OrderCursor> CdxIndex::cursor(std::string_view tag) const {
    TagState& t = d->tag(tag);
    return std::make_unique<CdxCursor>(d, static_cast<std::size_t>(&t - d->tags.data()));
}

}  // namespace xbase
