#pragma once

// The page format of the compound index: constants of the file layout, the
// packed leaf (entry bits, compressed keys), the interior node, the decoded
// node the tree works on, and the engine's state block in the directory
// header. Private to the index files of the xbase layer.

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"

namespace xbase::cdxfile {

inline constexpr std::uint32_t page_size = 512;
inline constexpr std::uint32_t header_size = 1024;
inline constexpr std::uint32_t none = 0xFFFFFFFFu;
inline constexpr int leaf_room = 488;      // bytes for entries and keys in a leaf
inline constexpr int interior_room = 500;  // bytes for entries in an interior node
inline constexpr int max_depth = 64;       // deeper than any real tree; stops loops in child links
// Decoded leaves kept per index file (see set_page_cache_limit).
extern std::size_t cache_limit;

inline constexpr std::uint16_t attr_root = 1;
inline constexpr std::uint16_t attr_leaf = 2;

inline constexpr std::uint8_t opt_unique = 0x01;
inline constexpr std::uint8_t opt_for = 0x08;
inline constexpr std::uint8_t opt_tag = 0x60;        // compact + compound
inline constexpr std::uint8_t opt_directory = 0xE0;  // compact + compound + structural

// This engine's account of the file, kept in bytes of the directory header
// that the format leaves reserved (zero in files of other writers, which
// ignore them): a signature, a mark set before any page is written and
// cleared once the table and the index agree again, the number of table rows
// the index covers when it is clear, and a counter of finished changes that
// readers compare to know whether the pages they hold are still current.
inline constexpr std::uint32_t state_at = 464;
inline constexpr char state_signature[4] = {'I', 'X', 'S', '1'};
inline constexpr std::uint32_t state_size = 24;  // signature 4, mark 1, spare 3, rows 4, changes 8
// What a reader compares to trust its cached pages: the directory header from
// byte 8 (the reserved counter other writers may keep) to the end of the state.
inline constexpr std::uint32_t token_from = 8;
inline constexpr std::uint32_t token_to = state_at + state_size;

inline void put_state(char* header, bool changing, std::uint32_t rows, std::uint64_t changes) {
    char* p = header + state_at;
    std::memcpy(p, state_signature, 4);
    p[4] = changing ? 1 : 0;
    p[5] = p[6] = p[7] = 0;
    for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<char>(rows >> (8 * i) & 0xFF);
    for (int i = 0; i < 8; ++i) p[12 + i] = static_cast<char>(changes >> (8 * i) & 0xFF);
    p[20] = p[21] = p[22] = p[23] = 0;
}

[[noreturn]] inline void damaged(const std::string& what) {
    throw Error(errc::damaged, "index file is damaged: " + what);
}

inline std::uint16_t get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}
inline std::uint32_t get32(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
inline std::uint32_t get32be(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24;
}
inline void put16(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
inline void put32be(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline std::uint32_t low_mask(int bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
}

// ---------------------------------------------------------------------------
// Leaf layout

struct KeyRef {
    const char* key;
    std::uint32_t recno;
};

// Bit widths of one leaf page: recno R, duplicate count D, trailing count T,
// E bytes per entry. D and T hold the key length; E grows until R holds the
// page's highest record number (never below 3, as other writers do).
struct LeafShape {
    int e = 3, r = 0, d = 0, t = 0;
};

inline LeafShape leaf_shape(int key_length, std::uint32_t max_recno) {
    LeafShape s;
    s.d = s.t = std::bit_width(static_cast<unsigned>(key_length));
    int need = std::max(1, static_cast<int>(std::bit_width(max_recno)));
    while (8 * s.e - s.d - s.t < need) ++s.e;
    while (8 * s.e - s.d - s.t > 32) (s.d <= s.t ? s.d : s.t)++;
    s.r = 8 * s.e - s.d - s.t;
    return s;
}

// Both run for every key of a leaf each time one is inserted: they compare
// eight bytes at a time, then byte by byte.
inline int trailing_fill(const char* key, int kl, char fill) {
    std::uint64_t pattern;
    std::memset(&pattern, static_cast<unsigned char>(fill), sizeof pattern);
    int n = 0;
    while (kl - n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, key + kl - n - 8, 8);
        if (w != pattern) break;
        n += 8;
    }
    while (n < kl && key[kl - 1 - n] == fill) ++n;
    return n;
}

inline int common_prefix(const char* a, const char* b, int n) {
    int i = 0;
    while (n - i >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
        i += 8;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Bytes the entries take in a leaf (entry table plus stored key bytes).
// Bytes taken over from the previous key. They never reach into the
// previous key's trimmed fill: some readers rebuild the previous key without
// its fill and would take other bytes there.
inline int dup_count(const char* prev, int prev_trail, const char* key, int trail, int kl) {
    // The common prefix counts only up to the smaller bound; the result is the same.
    return common_prefix(prev, key, std::min(kl - trail, kl - prev_trail));
}

[[maybe_unused]] inline int leaf_bytes(const std::vector<KeyRef>& keys, int kl, char fill) {
    std::uint32_t max_recno = 0;
    int stored = 0;
    int prev_trail = kl;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        max_recno = std::max(max_recno, keys[i].recno);
        int trail = trailing_fill(keys[i].key, kl, fill);
        int dup = i == 0 ? 0 : dup_count(keys[i - 1].key, prev_trail, keys[i].key, trail, kl);
        stored += kl - dup - trail;
        prev_trail = trail;
    }
    return static_cast<int>(keys.size()) * leaf_shape(kl, max_recno).e + stored;
}

inline void encode_leaf(char* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                        const std::vector<KeyRef>& keys, int kl, char fill) {
    std::memset(page, 0, page_size);
    std::uint32_t max_recno = 0;
    for (const auto& k : keys) max_recno = std::max(max_recno, k.recno);
    LeafShape s = leaf_shape(kl, max_recno);
    put16(page, attr);
    put16(page + 2, static_cast<std::uint32_t>(keys.size()));
    put32(page + 4, left);
    put32(page + 8, right);
    put32(page + 14, low_mask(s.r));
    page[18] = static_cast<char>(low_mask(s.d));
    page[19] = static_cast<char>(low_mask(s.t));
    page[20] = static_cast<char>(s.r);
    page[21] = static_cast<char>(s.d);
    page[22] = static_cast<char>(s.t);
    page[23] = static_cast<char>(s.e);
    int pos = static_cast<int>(page_size);
    int used = 0;
    int prev_trail = kl;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int trail = trailing_fill(keys[i].key, kl, fill);
        int dup = i == 0 ? 0 : dup_count(keys[i - 1].key, prev_trail, keys[i].key, trail, kl);
        int stored = kl - dup - trail;
        prev_trail = trail;
        pos -= stored;
        std::memcpy(page + pos, keys[i].key + dup, static_cast<std::size_t>(stored));
        std::uint64_t v = keys[i].recno | static_cast<std::uint64_t>(dup) << s.r |
                          static_cast<std::uint64_t>(trail) << (s.r + s.d);
        char* ent = page + 24 + i * static_cast<std::size_t>(s.e);
        for (int b = 0; b < s.e; ++b) ent[b] = static_cast<char>(v >> (8 * b) & 0xFF);
        used += s.e + stored;
    }
    put16(page + 12, static_cast<std::uint32_t>(leaf_room - used));
}

inline void encode_interior(char* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                            const std::vector<std::pair<KeyRef, std::uint32_t>>& entries, int kl) {
    std::memset(page, 0, page_size);
    put16(page, attr);
    put16(page + 2, static_cast<std::uint32_t>(entries.size()));
    put32(page + 4, left);
    put32(page + 8, right);
    char* p = page + 12;
    for (const auto& [k, child] : entries) {
        std::memcpy(p, k.key, static_cast<std::size_t>(kl));
        put32be(p + kl, k.recno);
        put32be(p + kl + 4, child);
        p += kl + 8;
    }
}

inline std::size_t interior_capacity(int kl) {
    return static_cast<std::size_t>(interior_room / (kl + 8));
}

// ---------------------------------------------------------------------------
// Decoded nodes

// Key bytes of one entry. Short keys live inside the entry, so that decoding
// a page and inserting into it do not allocate once per key.
class KeyBytes {
public:
    static constexpr std::size_t inline_size = 48;
    KeyBytes() = default;
    KeyBytes(std::string_view s) { assign(s); }
    KeyBytes(const KeyBytes& o) { assign(o.view()); }
    KeyBytes(KeyBytes&& o) noexcept { take(o); }
    KeyBytes& operator=(const KeyBytes& o) {
        if (this != &o) assign(o.view());
        return *this;
    }
    KeyBytes& operator=(KeyBytes&& o) noexcept {
        if (this != &o) take(o);
        return *this;
    }
    KeyBytes& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    // The bytes are copied before any old storage goes, so `s` may view them.
    void assign(std::string_view s) {
        if (s.size() > inline_size) {
            if (!heap_ || cap_ < s.size()) {
                auto h = std::make_unique<char[]>(s.size());
                std::memcpy(h.get(), s.data(), s.size());
                heap_ = std::move(h);
                cap_ = s.size();
            } else {
                std::memmove(heap_.get(), s.data(), s.size());
            }
        } else {
            if (!s.empty()) std::memmove(small_, s.data(), s.size());
            heap_.reset();
            cap_ = 0;
        }
        size_ = s.size();
    }
    const char* data() const { return heap_ ? heap_.get() : small_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }
    friend bool operator==(const KeyBytes& a, const KeyBytes& b) { return a.view() == b.view(); }

private:
    // Only the bytes in use are copied: the rest of small_ is never read.
    void take(KeyBytes& o) noexcept {
        size_ = o.size_;
        cap_ = o.cap_;
        heap_ = std::move(o.heap_);
        if (!heap_ && size_ > 0) std::memcpy(small_, o.small_, size_);
        o.size_ = o.cap_ = 0;
    }
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
    std::unique_ptr<char[]> heap_;  // keys longer than inline_size
    char small_[inline_size];
};

struct Entry {
    KeyBytes key;
    std::uint32_t recno = 0;
    std::uint32_t child = 0;  // interior entries only
};

struct Node {
    std::uint32_t offset = 0;
    std::uint16_t attr = 0;
    std::uint32_t left = none;
    std::uint32_t right = none;
    int key_length = 0;
    char fill = ' ';  // the byte trimmed from the end of leaf keys
    std::vector<Entry> entries;
    bool dirty = false;
    // Key bytes a leaf stores and its highest record number, so that an
    // insert need not measure the whole leaf again; stored < 0: not known.
    int stored = -1;
    std::uint32_t max_recno = 0;
    bool leaf() const { return (attr & attr_leaf) != 0; }
};

// Key bytes entry i of a leaf stores, given the entry before it.
inline int stored_at(const Node& n, std::size_t i) {
    int kl = n.key_length;
    const char* key = n.entries[i].key.data();
    int trail = trailing_fill(key, kl, n.fill);
    if (i == 0) return kl - trail;
    const char* prev = n.entries[i - 1].key.data();
    return kl - dup_count(prev, trailing_fill(prev, kl, n.fill), key, trail, kl) - trail;
}

// Walks the entries of a leaf page in order, rebuilding each key in one
// buffer, until f(index, key, recno) returns true; gives that index, or the
// entry count when f never did. `sized`, when given, is resized to the count
// before the first call.
template <class F>
inline std::size_t walk_leaf(const char* page, int kl, char fill, F&& f,
                             std::vector<Entry>* sized = nullptr) {
    std::size_t count = get16(page + 2);
    std::uint32_t recmask = get32(page + 14);
    auto dupmask = static_cast<unsigned char>(page[18]);
    auto trailmask = static_cast<unsigned char>(page[19]);
    int r = static_cast<unsigned char>(page[20]);
    int d = static_cast<unsigned char>(page[21]);
    int t = static_cast<unsigned char>(page[22]);
    int e = static_cast<unsigned char>(page[23]);
    if (e < 1 || e > 8 || r + d + t != 8 * e || r > 32 || d > 8 || t > 8 ||
        recmask != low_mask(r) || dupmask != low_mask(d) || trailmask != low_mask(t)) {
        damaged("bad leaf masks");
    }
    if (count * static_cast<std::size_t>(e) > leaf_room) damaged("too many keys");
    if (sized) {
        sized->reserve(count + 1);  // room for the insert that often follows
        sized->resize(count);
    }
    int floor = 24 + static_cast<int>(count) * e;
    int pos = static_cast<int>(page_size);
    thread_local std::string key;
    key.reserve(static_cast<std::size_t>(kl));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        const char* ent = page + 24 + i * static_cast<std::size_t>(e);
        for (int b = 0; b < e; ++b)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(ent[b])) << (8 * b);
        auto recno = static_cast<std::uint32_t>(v & recmask);
        int dup = static_cast<int>(v >> r & dupmask);
        int trail = static_cast<int>(v >> (r + d) & trailmask);
        if (dup + trail > kl || (i == 0 && dup != 0)) damaged("bad leaf entry");
        int stored = kl - dup - trail;
        pos -= stored;
        if (pos < floor) damaged("leaf keys overrun the page");
        key.resize(static_cast<std::size_t>(dup));  // the bytes shared with the previous key
        key.append(page + pos, static_cast<std::size_t>(stored));
        key.append(static_cast<std::size_t>(trail), fill);
        if (f(i, key, recno)) return i;
    }
    return count;
}

inline Node decode_node(const char* page, std::uint32_t offset, int kl, char fill) {
    Node n;
    n.offset = offset;
    n.key_length = kl;
    n.fill = fill;
    n.attr = get16(page);
    if (n.attr > 3) damaged("bad node attributes");
    std::size_t count = get16(page + 2);
    n.left = get32(page + 4);
    n.right = get32(page + 8);
    if (!n.leaf()) {
        if (count * static_cast<std::size_t>(kl + 8) > interior_room) damaged("too many keys");
        const char* p = page + 12;
        n.entries.resize(count);
        for (auto& e : n.entries) {
            e.key.assign(std::string_view(p, static_cast<std::size_t>(kl)));
            e.recno = get32be(p + kl);
            e.child = get32be(p + kl + 4);
            p += kl + 8;
        }
        return n;
    }
    n.entries.resize(walk_leaf(
        page, kl, fill,
        [&](std::size_t i, const std::string& key, std::uint32_t recno) {
            auto& en = n.entries[i];
            en.key = key;
            en.recno = recno;
            return false;
        },
        &n.entries));
    return n;
}

}  // namespace xbase::cdxfile
