#pragma once

// The tree of one index file in memory: the page cache, the walk over a
// tag's tree, key maintenance with splits and merges, the change mark and
// the check of cached pages against the file. Private to the index files
// of the xbase layer (cdx.cpp, cdx_cursor.cpp).

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/cdx_page.h"
#include "xbase/cdx_store.h"
#include "xbase/key_expr.h"

namespace xbase {

namespace cdxfile {

struct TagState {
    CdxTagInfo info;
    std::uint32_t header_offset = 0;
    std::uint32_t root = 0;
    char fill = ' ';
    std::optional<KeyExpr> expr;
    bool header_dirty = false;
};

inline int compare(const Entry& e, std::string_view key, std::uint32_t recno) {
    int c = e.key.view().compare(key);
    if (c != 0) return c < 0 ? -1 : 1;
    return e.recno < recno ? -1 : e.recno > recno ? 1 : 0;
}

// Key bytes cut to the sought length, compared with the text sought.
inline int compare_prefix(const Entry& e, std::string_view sought) {
    int c = e.key.view().substr(0, sought.size()).compare(sought);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The first entry not below (key, recno) in entries kept in that order.
inline std::size_t first_not_below(const std::vector<Entry>& entries, std::string_view key,
                                   std::uint32_t recno) {
    auto it = std::lower_bound(entries.begin(), entries.end(), 0,
                               [&](const Entry& e, int) { return compare(e, key, recno) < 0; });
    return static_cast<std::size_t>(it - entries.begin());
}

// The state block (see state_at) within header bytes token_from..token_to.
inline CdxState parse_state(const std::string& token) {
    const char* p = token.data() + (state_at - token_from);
    CdxState s;
    s.recorded = std::memcmp(p, state_signature, 4) == 0;
    if (!s.recorded) return s;
    s.changing = p[4] != 0;
    s.rows = get32(p + 8);
    for (int i = 7; i >= 0; --i) s.changes = s.changes << 8 | static_cast<unsigned char>(p[12 + i]);
    return s;
}

struct Pos {
    std::uint32_t leaf = none;
    std::size_t index = 0;
    bool valid() const { return leaf != none; }
};

}  // namespace cdxfile

using namespace cdxfile;  // this header is read by the index's own sources only

struct CdxIndex::Impl {
    Store store;
    bool synced = true;  // flush waits for the disk (not for a scratch table's index)
    std::vector<TagState> tags;  // in creation order
    std::unordered_map<std::uint32_t, std::shared_ptr<Node>> cache;
    std::uint64_t end = 0;  // where the next new page goes
    std::uint64_t reads = 0;
    std::uint64_t version = 0;          // bumped by every change of a tree
    std::size_t trim_at = cache_limit;  // cache size above which trim() evicts

    // The state block (see state_at) as this process last read or wrote it.
    bool tracked = false;      // the file carries the block
    bool file_marked = false;  // the mark as last read
    bool marked = false;       // this process set the mark and has not cleared it yet
    std::uint32_t rows = 0;
    std::uint64_t changes = 0;
    std::string token;  // header bytes token_from..token_to when last read or written
    std::uint64_t token_size = 0;
    std::uint64_t header_reads = 0;
    bool wrote_in_use = false;  // the last write_pages reached pages already in the file

    void read_token(std::string& t) {
        t.resize(token_to - token_from);
        store.read(token_from, t.data(), t.size());
        ++header_reads;
    }
    // Set when the file's size must be looked at on the next check, not only
    // its header: at the start, and when the table's rows changed. A writer
    // of this engine changes the header before the first page it writes.
    bool size_check_due = true;
    void take_state(const std::string& t) {
        const CdxState s = parse_state(t);
        tracked = s.recorded;
        file_marked = s.changing;
        rows = s.rows;
        changes = s.changes;
    }
    void write_state(bool changing, std::uint32_t r, std::uint64_t c) {
        char h[header_size];
        put_state(h, changing, r, c);
        store.write(state_at, h + state_at, state_size);
        if (token.size() == token_to - token_from)
            std::memcpy(token.data() + (state_at - token_from), h + state_at, state_size);
        tracked = true;
        file_marked = changing;
        rows = r;
        changes = c;
        token_size = store.size();
    }
    // Set before the first page of a change is written.
    void begin_change() {
        if (marked) return;
        check_writable();
        write_state(true, rows, changes);
        marked = true;
    }
    // The table and the index agree again, with this many rows.
    void finish_change(std::uint32_t table_rows) {
        if (!marked && tracked && rows == table_rows && !file_marked) return;
        check_writable();
        write_state(false, table_rows, changes + 1);
        marked = false;
    }
    // The tags' roots as the file has them now (tags with unwritten roots keep theirs).
    void read_roots() {
        for (auto& t : tags) {
            if (t.header_dirty) continue;
            char root[4];
            store.read(t.header_offset, root, 4);
            ++header_reads;
            t.root = get32(root);
        }
    }
    // Drops the cached pages when another process changed the file since they
    // were read (or when forced); cursors then find their place again by key.
    bool revalidate(bool force) {
        std::string t;
        read_token(t);
        if (!force && t == token && !size_check_due) return false;
        const std::uint64_t size = store.disk_size();
        size_check_due = false;
        if (!force && t == token && size == token_size) return false;
        token = std::move(t);
        token_size = size;
        take_state(token);
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second->dirty ? std::next(it) : cache.erase(it);
        raw.clear();
        peek.pos = {};
        store.refresh_size();
        end = std::max(end, (store.size() + page_size - 1) / page_size * page_size);
        read_roots();
        ++version;
        return true;
    }
    // Forgets the unwritten changes of a failed operation: the pages it added
    // to the file are cut off again and every cached page goes.
    void abandon(std::uint64_t size_before) {
        cache.clear();
        raw.clear();
        peek.pos = {};
        for (auto& t : tags) t.header_dirty = false;
        if (store.size() > size_before) store.truncate(size_before);
        end = (store.size() + page_size - 1) / page_size * page_size;
        read_roots();
        ++version;
    }

    // Pages in the file, counting those made since it was last written:
    // walks bounded by it must not take new unwritten pages for a loop.
    std::uint64_t page_count() const { return std::max(store.size(), end) / page_size + 2; }

    TagState& tag(std::string_view name) {
        for (auto& t : tags) {
            if (t.info.name == upper(name)) return t;
        }
        throw Error(errc::index_missing, "no such tag: " + std::string(name));
    }

    // `ahead`: a walk along the leaves, which in shared mode reads the pages
    // after this one in the same read (see read_ahead).
    std::shared_ptr<Node> load(const TagState& t, std::uint32_t off, bool ahead = false) {
        auto it = cache.find(off);
        if (it != cache.end()) {
            if (it->second->key_length != t.info.key_length) damaged("page shared between tags");
            return it->second;
        }
        char page[page_size];
        if (auto r = raw.find(off); r != raw.end()) {
            std::memcpy(page, r->second.data(), page_size);
        } else if (ahead && reader_guard) {
            read_ahead(off, page);
        } else {
            read_page(off, page);
        }
        return keep(t, off, page);
    }

    // Leaves of a tag mostly lie one after another in the file, and a walk
    // along them in shared mode pays a lock, a look at the header and an
    // unlock for every read: the leaves that follow the page come in the
    // same read and wait as bytes, checked against the file as one tree with
    // the others (they were read under the same lock).
    static constexpr std::uint32_t ahead_pages = 16;
    void read_ahead(std::uint32_t off, char* page) {
        const std::uint64_t fit = off < store.size() ? (store.size() - off) / page_size : 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(ahead_pages, fit));
        if (n <= 1 || raw.size() + n > raw_limit) return read_page(off, page);
        char buf[ahead_pages * page_size];
        read_page(off, buf, n);
        std::memcpy(page, buf, page_size);
        for (std::uint32_t k = 1; k < n; ++k) {
            const char* p = buf + k * page_size;
            const std::uint32_t o = off + k * page_size;
            if ((get16(p) & attr_leaf) && !cache.count(o)) std::memcpy(raw[o].data(), p, page_size);
        }
    }

    // Shared mode: a reader holds the table's read lock while it reads pages
    // from the file, so that no writer changes the tree between two of its
    // reads. A walk that finds the file changed since its cached pages were
    // read starts over (Restart) and finds its place again by key.
    std::function<void(bool)> reader_guard;
    // The table's hold over a piece of work (0: none), and the hold under
    // which the cached pages were last checked against the file.
    std::function<std::uint64_t()> hold;
    std::uint64_t checked_in = 0;
    std::uint64_t current_hold() const { return hold ? hold() : 0; }
    bool in_op = false;  // a cursor operation is under way
    bool guard_held = false;
    struct Restart {};

    void take_guard() {
        if (guard_held) return;
        reader_guard(true);
        guard_held = true;
    }
    void drop_guard() {
        if (!guard_held) return;
        guard_held = false;
        reader_guard(false);
    }
    // Under the guard: true when the cached pages were dropped. A change
    // mark left set while no writer is at work is one that died.
    bool check_fresh() {
        bool dropped = revalidate(false);
        if (file_marked && !marked)
            throw Error(errc::damaged,
                        "index file is damaged: a change to it was interrupted; reindex the table");
        return dropped;
    }

    // `pages` pages from off on (the first one asked for, the others read ahead).
    void read_page(std::uint32_t off, char* page, std::uint32_t pages = 1) {
        if (reader_guard && in_op && !guard_held) {
            take_guard();
            if (check_fresh()) throw Restart{};
        }
        if (off % page_size != 0 || off < header_size ||
            off + std::uint64_t{page_size} * pages > store.size()) {
            damaged("bad page offset");
        }
        store.read(off, page, std::size_t{page_size} * pages);
        ++reads;
    }

    std::shared_ptr<Node> keep(const TagState& t, std::uint32_t off, const char* page) {
        auto node = std::make_shared<Node>(decode_node(page, off, t.info.key_length, t.fill));
        cache.emplace(off, node);
        raw.erase(off);  // the decoded page is the one that changes from now on
        return node;
    }

    // Leaves that seeks walked without decoding them, kept as bytes. A page
    // is here only while it is not in the decoded cache, and all go when the
    // file changed under them (the change counter in the header tells).
    // Shared mode keeps enough of them for random seeks over a large table
    // to find their leaf here, since a page read from the file costs a lock,
    // a look at the header and an unlock besides the read.
    std::unordered_map<std::uint32_t, std::array<char, page_size>> raw;
    std::size_t raw_limit = 4 * cache_limit;

    // The entry a seek found on a leaf it walked without decoding it into
    // the cache (a seek needs one entry of the page, not all of them).
    struct Peek {
        Pos pos;
        std::string key;
        std::uint32_t recno = 0;
    } peek;

    std::shared_ptr<Node> new_node(const TagState& t, std::uint16_t attr) {
        auto node = std::make_shared<Node>();
        node->offset = static_cast<std::uint32_t>(end);
        end += page_size;
        if (end > 0xFFFFFE00u) throw Error(errc::file_io, "index file too large");
        node->attr = attr;
        node->key_length = t.info.key_length;
        node->fill = t.fill;
        node->dirty = true;
        cache.emplace(node->offset, node);
        return node;
    }

    void write_node(Node& n) {
        char page[page_size];
        int kl = n.key_length;
        if (n.leaf()) {
            std::vector<KeyRef> keys;
            keys.reserve(n.entries.size());
            for (const auto& e : n.entries) keys.push_back({e.key.data(), e.recno});
            encode_leaf(page, n.attr, n.left, n.right, keys, kl, n.fill);
        } else {
            std::vector<std::pair<KeyRef, std::uint32_t>> ents;
            for (const auto& e : n.entries) ents.push_back({{e.key.data(), e.recno}, e.child});
            encode_interior(page, n.attr, n.left, n.right, ents, kl);
        }
        store.write(n.offset, page, page_size);
        raw.erase(n.offset);
        n.dirty = false;
    }

    static void mark(const TagState&, Node& n) { n.dirty = true; }

    bool has_unwritten() const {
        for (const auto& [off, node] : cache)
            if (node->dirty) return true;
        for (const auto& t : tags)
            if (t.header_dirty) return true;
        return false;
    }

    // The mark first; then the pages that grow the file, so that a full disk
    // stops the write before any page in use has changed; then the pages in
    // use, in file order.
    void write_dirty() {
        std::vector<Node*> dirty;
        for (auto& [off, node] : cache)
            if (node->dirty) dirty.push_back(node.get());
        if (dirty.empty()) return;
        begin_change();
        const std::uint64_t size = store.size();
        std::sort(dirty.begin(), dirty.end(), [size](const Node* a, const Node* b) {
            bool na = a->offset >= size, nb = b->offset >= size;
            return na != nb ? na : a->offset < b->offset;
        });
        for (Node* n : dirty) {
            if (n->offset < size) wrote_in_use = true;
            write_node(*n);
        }
    }

    // Keeps the cache bounded. Only called between operations, when no
    // caller holds a node it is about to change.
    void trim() {
        if (cache.size() <= trim_at) return;
        write_dirty();
        // Leaves go first: the interior levels are what every seek passes,
        // and trees of long keys have many of them (few keys per node).
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second->leaf() ? cache.erase(it) : std::next(it);
        if (cache.size() > 4 * cache_limit) cache.clear();  // interior pages kept by a trim
        // Room for as many leaves again before the next trim.
        trim_at = cache.size() + cache_limit;
    }

    void check_writable() const {
        if (!store.writable()) throw Error(errc::file_io, "index file is open read-only");
    }

    static void measure(Node& n) {
        int kl = n.key_length;
        n.stored = 0;
        n.max_recno = 0;
        int prev_trail = kl;
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            const char* key = n.entries[i].key.data();
            int trail = trailing_fill(key, kl, n.fill);
            int dup =
                i == 0 ? 0 : dup_count(n.entries[i - 1].key.data(), prev_trail, key, trail, kl);
            n.stored += kl - dup - trail;
            prev_trail = trail;
            n.max_recno = std::max(n.max_recno, n.entries[i].recno);
        }
    }

    bool fits(Node& n) const {
        if (!n.leaf()) return n.entries.size() <= interior_capacity(n.key_length);
        if (n.stored < 0) measure(n);
        int bytes =
            static_cast<int>(n.entries.size()) * leaf_shape(n.key_length, n.max_recno).e + n.stored;
#ifndef NDEBUG
        std::vector<KeyRef> keys;
        for (const auto& e : n.entries) keys.push_back({e.key.data(), e.recno});
        assert(bytes == leaf_bytes(keys, n.key_length, n.fill));
#endif
        return bytes <= leaf_room;
    }

    // --- navigation -------------------------------------------------------

    std::shared_ptr<Node> leaf_at(const TagState& t, std::uint32_t off, bool ahead = false) {
        auto n = load(t, off, ahead);
        if (!n->leaf()) damaged("sibling chain leaves the leaf level");
        return n;
    }

    // Moves to the next non-empty leaf to the right (or left); `steps` bounds the walk.
    Pos step_leaf(const TagState& t, std::uint32_t from, bool right, std::uint64_t& steps) {
        std::uint32_t off = from;
        while (true) {
            auto n = leaf_at(t, off);
            std::uint32_t next = right ? n->right : n->left;
            if (next == none) return {};
            if (++steps > page_count()) damaged("loop in the sibling chain");
            auto m = leaf_at(t, next, true);
            if ((right ? m->left : m->right) != off) damaged("broken sibling chain");
            if (!m->entries.empty()) return {next, right ? 0 : m->entries.size() - 1};
            off = next;
        }
    }

    Pos edge(const TagState& t, bool last, std::uint64_t& steps) {
        std::uint32_t off = t.root;
        for (int depth = 0;; ++depth) {
            if (depth > max_depth) damaged("tree too deep");
            auto n = load(t, off);
            if (n->leaf()) {
                if (!n->entries.empty()) return {off, last ? n->entries.size() - 1 : 0};
                return step_leaf(t, off, !last, steps);
            }
            if (n->entries.empty()) damaged("empty interior node");
            off = last ? n->entries.back().child : n->entries.front().child;
        }
    }

    Pos next(const TagState& t, Pos p, std::uint64_t& steps) {
        auto n = leaf_at(t, p.leaf);
        if (p.index + 1 < n->entries.size()) return {p.leaf, p.index + 1};
        return step_leaf(t, p.leaf, true, steps);
    }

    Pos prev(const TagState& t, Pos p, std::uint64_t& steps) {
        if (p.index > 0) return {p.leaf, p.index - 1};
        return step_leaf(t, p.leaf, false, steps);
    }

    // First entry for which `after(entry)` holds, where `after` is monotone
    // in key order. Reads only the pages on the path (and a sibling when an
    // interior key is out of step with its child).
    template <class After>
    Pos find_first(const TagState& t, After after, std::uint64_t& steps, bool may_peek = false) {
        std::uint32_t off = t.root;
        peek.pos = {};
        for (int depth = 0;; ++depth) {
            if (depth > max_depth) damaged("tree too deep");
            if (may_peek && !cache.count(off)) {
                char buf[page_size];
                const char* page = buf;
                if (auto r = raw.find(off); r != raw.end()) {
                    page = r->second.data();
                } else {
                    read_page(off, buf);
                    if (get16(buf) & attr_leaf) {
                        // Full: one page makes room (which one matters little
                        // to seeks that land anywhere).
                        if (raw.size() >= raw_limit) raw.erase(raw.begin());
                        std::memcpy(raw[off].data(), buf, page_size);
                    }
                }
                if (get16(page) & attr_leaf) {
                    Entry probe;
                    std::size_t i =
                        walk_leaf(page, t.info.key_length, t.fill,
                                  [&](std::size_t, const std::string& key, std::uint32_t recno) {
                                      probe.key = key;
                                      probe.recno = recno;
                                      return after(probe);
                                  });
                    if (i < get16(page + 2)) {
                        peek.pos = {off, i};
                        peek.key = probe.key.view();
                        peek.recno = probe.recno;
                        return peek.pos;
                    }
                }
                keep(t, off, page);  // an interior node, or the walk goes on past this leaf
            }
            auto n = load(t, off);
            // Entries are in key order and `after` is monotone: halve.
            auto it = std::partition_point(n->entries.begin(), n->entries.end(),
                                           [&](const Entry& e) { return !after(e); });
            if (n->leaf()) {
                if (it != n->entries.end())
                    return {off, static_cast<std::size_t>(it - n->entries.begin())};
                if (n->entries.empty()) {
                    Pos p = step_leaf(t, off, true, steps);
                    while (p.valid() && !after(leaf_at(t, p.leaf)->entries[p.index]))
                        p = next(t, p, steps);
                    return p;
                }
                Pos p = next(t, {off, n->entries.size() - 1}, steps);
                while (p.valid() && !after(leaf_at(t, p.leaf)->entries[p.index]))
                    p = next(t, p, steps);
                return p;
            }
            if (it == n->entries.end()) return {};
            off = it->child;
        }
    }

    Pos locate_ge(const TagState& t, std::string_view key, std::uint32_t recno,
                  std::uint64_t& steps) {
        return find_first(
            t, [&](const Entry& e) { return compare(e, key, recno) >= 0; }, steps);
    }

    const Entry& entry(const TagState& t, Pos p) { return leaf_at(t, p.leaf)->entries.at(p.index); }

    // --- maintenance ------------------------------------------------------

    using Path = std::vector<std::pair<std::shared_ptr<Node>, std::size_t>>;

    std::shared_ptr<Node> descend(const TagState& t, std::string_view key, std::uint32_t recno,
                                  Path& path, bool for_insert) {
        std::uint32_t off = t.root;
        for (int depth = 0;; ++depth) {
            if (depth > max_depth) damaged("tree too deep");
            auto n = load(t, off);
            if (n->leaf()) return n;
            if (n->entries.empty()) damaged("empty interior node");
            // Entries are in key order: the first not below the key by halving.
            std::size_t i = first_not_below(n->entries, key, recno);
            if (i == n->entries.size()) {
                if (!for_insert) return nullptr;
                i = n->entries.size() - 1;  // the new key becomes this subtree's greatest
            }
            path.emplace_back(n, i);
            off = n->entries[i].child;
        }
    }

    std::shared_ptr<Node> split(TagState& t, Node& n) {
        auto right = new_node(t, static_cast<std::uint16_t>(n.attr & ~attr_root));
        mark(t, *right);
        std::size_t m = n.entries.size() / 2;
        right->entries.assign(
            std::make_move_iterator(n.entries.begin() + static_cast<std::ptrdiff_t>(m)),
            std::make_move_iterator(n.entries.end()));
        n.entries.resize(m);
        n.stored = -1;
        right->left = n.offset;
        right->right = n.right;
        if (n.right != none) {
            auto nb = load(t, n.right);
            nb->left = right->offset;
            mark(t, *nb);
        }
        n.right = right->offset;
        mark(t, n);
        return right;
    }

    static Entry summary(const Node& n) {
        const Entry& last = n.entries.back();
        return {last.key, last.recno, n.offset};
    }

    // After `child` (the bottom of `path`) changed: splits what overflows and
    // brings the parents' keys in step, up to a new root when the root splits.
    void fix_up(TagState& t, Path& path, std::shared_ptr<Node> child) {
        std::ptrdiff_t level = static_cast<std::ptrdiff_t>(path.size()) - 1;
        while (true) {
            std::vector<std::shared_ptr<Node>> pieces{child};
            for (std::size_t k = 0; k < pieces.size();) {
                if (!fits(*pieces[k]) && pieces[k]->entries.size() > 1) {
                    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                  split(t, *pieces[k]));
                } else {
                    ++k;
                }
            }
            if (level < 0) {
                if (pieces.size() == 1) return;
                // The root split: a new root above the pieces, which may in
                // turn overflow when the keys are long.
                auto root = new_node(t, attr_root);
                for (auto& p : pieces) {
                    p->attr = static_cast<std::uint16_t>(p->attr & ~attr_root);
                    mark(t, *p);
                    root->entries.push_back(summary(*p));
                }
                t.root = root->offset;
                t.header_dirty = true;
                child = root;
                continue;
            }
            auto& [parent, i] = path[static_cast<std::size_t>(level)];
            Entry s = summary(*pieces[0]);
            bool changed = pieces.size() > 1 || parent->entries[i].key != s.key ||
                           parent->entries[i].recno != s.recno;
            if (!changed) return;
            parent->entries[i] = s;
            for (std::size_t k = 1; k < pieces.size(); ++k) {
                parent->entries.insert(parent->entries.begin() + static_cast<std::ptrdiff_t>(i + k),
                                       summary(*pieces[k]));
            }
            mark(t, *parent);
            child = parent;
            --level;
        }
    }

    void unlink(TagState& t, Node& n) {
        if (n.left != none) {
            auto l = load(t, n.left);
            l->right = n.right;
            mark(t, *l);
        }
        if (n.right != none) {
            auto r = load(t, n.right);
            r->left = n.left;
            mark(t, *r);
        }
        // The page is left unused; the free-page list stays empty as other writers keep it.
        n.dirty = false;
        cache.erase(n.offset);
    }

    void insert(TagState& t, std::string key, std::uint32_t recno) {
        Path path;
        auto leaf = descend(t, key, recno, path, true);
        auto it = leaf->entries.begin() +
                  static_cast<std::ptrdiff_t>(first_not_below(leaf->entries, key, recno));
        if (it != leaf->entries.end() && compare(*it, key, recno) == 0) return;  // already there
        auto at = static_cast<std::size_t>(it - leaf->entries.begin());
        // Only the new entry and the one after it change what they store.
        int before = leaf->stored >= 0 && at < leaf->entries.size() ? stored_at(*leaf, at) : 0;
        leaf->entries.insert(it, Entry{KeyBytes(key), recno, 0});
        if (leaf->stored >= 0) {
            int after = stored_at(*leaf, at);
            if (at + 1 < leaf->entries.size()) after += stored_at(*leaf, at + 1);
            leaf->stored += after - before;
            leaf->max_recno = std::max(leaf->max_recno, recno);
        }
        mark(t, *leaf);
        ++version;
        fix_up(t, path, leaf);
    }

    bool remove(TagState& t, std::string_view key, std::uint32_t recno) {
        Path path;
        auto leaf = descend(t, key, recno, path, false);
        if (!leaf) return false;
        auto it = leaf->entries.begin() +
                  static_cast<std::ptrdiff_t>(first_not_below(leaf->entries, key, recno));
        if (it == leaf->entries.end() || compare(*it, key, recno) != 0) return false;
        leaf->entries.erase(it);
        leaf->stored = -1;
        mark(t, *leaf);
        ++version;
        std::shared_ptr<Node> child = leaf;
        bool reached_root = true;
        for (std::ptrdiff_t level = static_cast<std::ptrdiff_t>(path.size()) - 1; level >= 0;
             --level) {
            auto& [parent, i] = path[static_cast<std::size_t>(level)];
            if (child->entries.empty()) {
                unlink(t, *child);
                parent->entries.erase(parent->entries.begin() + static_cast<std::ptrdiff_t>(i));
                mark(t, *parent);
            } else {
                Entry s = summary(*child);
                if (parent->entries[i].key == s.key && parent->entries[i].recno == s.recno) {
                    reached_root = false;
                    break;
                }
                parent->entries[i] = s;
                mark(t, *parent);
            }
            child = parent;
        }
        if (!reached_root) return true;
        auto root = child;
        if (!root->leaf() && root->entries.empty()) {
            // Every key is gone: the root becomes an empty root leaf.
            root->attr = attr_root | attr_leaf;
            root->left = root->right = none;
            root->stored = -1;
            mark(t, *root);
        }
        while (!root->leaf() && root->entries.size() == 1) {
            auto only = load(t, root->entries[0].child);
            only->attr = static_cast<std::uint16_t>(only->attr | attr_root);
            only->left = only->right = none;
            mark(t, *only);
            root->dirty = false;
            cache.erase(root->offset);
            t.root = only->offset;
            t.header_dirty = true;
            root = only;
        }
        return true;
    }

    bool write_pages() {
        if (!has_unwritten()) return false;
        wrote_in_use = false;
        write_dirty();
        begin_change();
        for (auto& t : tags) {
            if (!t.header_dirty) continue;
            char root[4];
            put32(root, t.root);
            wrote_in_use = true;
            store.write(t.header_offset, root, 4);
            t.header_dirty = false;
        }
        return true;
    }
};

}  // namespace xbase
