#include "xbase/cdx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "xbase/codepage.h"
#include "xbase/error.h"

namespace xbase {

namespace {

constexpr std::uint32_t page_size = 512;
constexpr std::uint32_t header_size = 1024;
constexpr std::uint32_t none = 0xFFFFFFFFu;
constexpr int leaf_room = 488;      // bytes for entries and keys in a leaf
constexpr int interior_room = 500;  // bytes for entries in an interior node
constexpr int max_depth = 64;       // deeper than any real tree; stops loops in child links
constexpr std::size_t cache_limit = 1024;  // decoded leaves kept per index file
constexpr std::size_t interior_limit = 4 * cache_limit;  // interior pages kept by a trim

constexpr std::uint16_t attr_root = 1;
constexpr std::uint16_t attr_leaf = 2;

constexpr std::uint8_t opt_unique = 0x01;
constexpr std::uint8_t opt_for = 0x08;
constexpr std::uint8_t opt_tag = 0x60;        // compact + compound
constexpr std::uint8_t opt_directory = 0xE0;  // compact + compound + structural

[[noreturn]] void damaged(const std::string& what) {
    throw Error(errc::damaged, "index file is damaged: " + what);
}

std::uint16_t get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t get32(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
std::uint32_t get32be(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24;
}
void put16(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void put32be(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::uint32_t low_mask(int bits) {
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

LeafShape leaf_shape(int key_length, std::uint32_t max_recno) {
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
int trailing_fill(const char* key, int kl, char fill) {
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

int common_prefix(const char* a, const char* b, int n) {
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
int dup_count(const char* prev, int prev_trail, const char* key, int trail, int kl) {
    // The common prefix counts only up to the smaller bound; the result is the same.
    return common_prefix(prev, key, std::min(kl - trail, kl - prev_trail));
}

[[maybe_unused]] int leaf_bytes(const std::vector<KeyRef>& keys, int kl, char fill) {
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

void encode_leaf(char* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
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

void encode_interior(char* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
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

std::size_t interior_capacity(int kl) { return static_cast<std::size_t>(interior_room / (kl + 8)); }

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
int stored_at(const Node& n, std::size_t i) {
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
std::size_t walk_leaf(const char* page, int kl, char fill, F&& f,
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

Node decode_node(const char* page, std::uint32_t offset, int kl, char fill) {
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

// ---------------------------------------------------------------------------
// Where the pages live: a file, or an image in memory.

class Store {
public:
    ~Store() {
        if (fd_ >= 0) ::close(fd_);
    }
    void open_file(const fs::path& path, bool writable) {
        fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT)
                throw Error(errc::file_missing, "index file not found: " + path.string());
            throw Error(errc::file_io, "cannot open index file: " + path.string());
        }
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) throw Error(errc::file_io, "cannot read index file: " + path.string());
        size_ = static_cast<std::uint64_t>(end);
        writable_ = writable;
    }
    void open_memory(std::string bytes) {
        mem_ = std::move(bytes);
        memory_ = true;
        size_ = mem_.size();
    }
    std::uint64_t size() const { return size_; }
    bool writable() const { return writable_; }
    // Another writer may have grown the file.
    void refresh_size() {
        if (memory_) return;
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) throw Error(errc::file_io, "cannot read index file");
        size_ = std::max(size_, static_cast<std::uint64_t>(end));
    }

    void read(std::uint64_t off, char* buf, std::size_t n) const {
        if (off > size_ || n > size_ - off) damaged("offset outside the file");
        if (memory_) {
            std::memcpy(buf, mem_.data() + off, n);
            return;
        }
        while (n > 0) {
            ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(off));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw Error(errc::file_io, "index file read failed");
            buf += got;
            off += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
    }
    void write(std::uint64_t off, const char* buf, std::size_t n) {
        if (!writable_) throw Error(errc::file_io, "index file is open read-only");
        while (n > 0) {
            ssize_t put = ::pwrite(fd_, buf, n, static_cast<off_t>(off));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw Error(errc::file_io, "index file write failed");
            buf += put;
            off += static_cast<std::uint64_t>(put);
            n -= static_cast<std::size_t>(put);
        }
        size_ = std::max(size_, off);
    }
    void sync() {
        if (fd_ >= 0 && ::fdatasync(fd_) != 0) throw Error(errc::file_io, "index file sync failed");
    }

private:
    int fd_ = -1;
    bool memory_ = false;
    bool writable_ = false;
    std::string mem_;
    std::uint64_t size_ = 0;
};

struct TagState {
    CdxTagInfo info;
    std::uint32_t header_offset = 0;
    std::uint32_t root = 0;
    char fill = ' ';
    std::optional<KeyExpr> expr;
    bool header_dirty = false;
};

int compare(const Entry& e, std::string_view key, std::uint32_t recno) {
    int c = e.key.view().compare(key);
    if (c != 0) return c < 0 ? -1 : 1;
    return e.recno < recno ? -1 : e.recno > recno ? 1 : 0;
}

// Key bytes cut to the sought length, compared with the text sought.
int compare_prefix(const Entry& e, std::string_view sought) {
    int c = e.key.view().substr(0, sought.size()).compare(sought);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The first entry not below (key, recno) in entries kept in that order.
std::size_t first_not_below(const std::vector<Entry>& entries, std::string_view key,
                            std::uint32_t recno) {
    auto it = std::lower_bound(
        entries.begin(), entries.end(), 0,
        [&](const Entry& e, int) { return compare(e, key, recno) < 0; });
    return static_cast<std::size_t>(it - entries.begin());
}

struct Pos {
    std::uint32_t leaf = none;
    std::size_t index = 0;
    bool valid() const { return leaf != none; }
};

}  // namespace

// ---------------------------------------------------------------------------

struct CdxIndex::Impl {
    Store store;
    std::vector<TagState> tags;  // in creation order
    std::unordered_map<std::uint32_t, std::shared_ptr<Node>> cache;
    std::uint64_t end = 0;  // where the next new page goes
    std::uint64_t reads = 0;
    std::uint64_t version = 0;  // bumped by every change of a tree
    std::size_t trim_at = cache_limit;  // cache size above which trim() evicts

    std::uint64_t page_count() const { return store.size() / page_size + 2; }

    TagState& tag(std::string_view name) {
        for (auto& t : tags) {
            if (t.info.name == upper(name)) return t;
        }
        throw Error(errc::index_missing, "no such tag: " + std::string(name));
    }

    std::shared_ptr<Node> load(const TagState& t, std::uint32_t off) {
        auto it = cache.find(off);
        if (it != cache.end()) {
            if (it->second->key_length != t.info.key_length) damaged("page shared between tags");
            return it->second;
        }
        char page[page_size];
        read_page(off, page);
        return keep(t, off, page);
    }

    void read_page(std::uint32_t off, char* page) {
        if (off % page_size != 0 || off < header_size ||
            off + std::uint64_t{page_size} > store.size()) {
            damaged("bad page offset");
        }
        store.read(off, page, page_size);
        ++reads;
    }

    std::shared_ptr<Node> keep(const TagState& t, std::uint32_t off, const char* page) {
        auto node = std::make_shared<Node>(decode_node(page, off, t.info.key_length, t.fill));
        cache.emplace(off, node);
        return node;
    }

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
        n.dirty = false;
    }

    static void mark(const TagState&, Node& n) { n.dirty = true; }

    void write_dirty() {
        for (auto& [off, node] : cache) {
            if (node->dirty) write_node(*node);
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
        if (cache.size() > interior_limit) cache.clear();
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
            int dup = i == 0 ? 0
                             : dup_count(n.entries[i - 1].key.data(), prev_trail, key, trail, kl);
            n.stored += kl - dup - trail;
            prev_trail = trail;
            n.max_recno = std::max(n.max_recno, n.entries[i].recno);
        }
    }

    bool fits(Node& n) const {
        if (!n.leaf()) return n.entries.size() <= interior_capacity(n.key_length);
        if (n.stored < 0) measure(n);
        int bytes = static_cast<int>(n.entries.size()) * leaf_shape(n.key_length, n.max_recno).e +
                    n.stored;
#ifndef NDEBUG
        std::vector<KeyRef> keys;
        for (const auto& e : n.entries) keys.push_back({e.key.data(), e.recno});
        assert(bytes == leaf_bytes(keys, n.key_length, n.fill));
#endif
        return bytes <= leaf_room;
    }

    // --- navigation -------------------------------------------------------

    std::shared_ptr<Node> leaf_at(const TagState& t, std::uint32_t off) {
        auto n = load(t, off);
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
            auto m = leaf_at(t, next);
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
                char page[page_size];
                read_page(off, page);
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
            auto it = std::find_if(n->entries.begin(), n->entries.end(), after);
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

    void flush() {
        if (write_pages()) store.sync();
    }

    bool write_pages() {
        bool wrote = false;
        for (auto& [off, node] : cache) wrote = wrote || node->dirty;
        write_dirty();
        for (auto& t : tags) {
            if (!t.header_dirty) continue;
            char root[4];
            put32(root, t.root);
            store.write(t.header_offset, root, 4);
            t.header_dirty = false;
            wrote = true;
        }
        return wrote;
    }
};

// ---------------------------------------------------------------------------
// Numeric keys

std::string encode_numeric_key(double value) {
    if (value == 0) value = 0;  // -0.0 sorts as 0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (value >= 0) {
        bits ^= std::uint64_t{1} << 63;
    } else {
        bits = ~bits;
    }
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i) & 0xFF);
    return out;
}

double decode_numeric_key(std::string_view key) {
    if (key.size() < 8) throw Error(errc::invalid_argument, "numeric key shorter than 8 bytes");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | static_cast<unsigned char>(key[static_cast<std::size_t>(i)]);
    if (bits >> 63) {
        bits ^= std::uint64_t{1} << 63;
    } else {
        bits = ~bits;
    }
    return std::bit_cast<double>(bits);
}

// ---------------------------------------------------------------------------
// Opening

namespace {

struct Header {
    std::uint32_t root = 0;
    int key_length = 0;
    std::uint8_t options = 0;
    bool descending = false;
    std::string expr, for_expr;
};

std::string pool_text(const char* h, int pos, int len) {
    if (len <= 0) return {};
    if (pos < 0 || pos + len > static_cast<int>(header_size - page_size))
        damaged("bad expression pool");
    const char* p = h + page_size + pos;
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(len) && p[n] != '\0') ++n;
    return std::string(p, n);
}

Header read_header(const Store& store, std::uint64_t off) {
    if (off % page_size != 0 || off + header_size > store.size()) damaged("bad tag header offset");
    char h[header_size];
    store.read(off, h, header_size);
    Header hd;
    hd.root = get32(h);
    hd.key_length = get16(h + 12);
    if (hd.key_length < 1 || hd.key_length > max_key_length) damaged("bad key length");
    hd.options = static_cast<std::uint8_t>(h[14]);
    hd.descending = get16(h + 502) != 0;
    hd.expr = pool_text(h, get16(h + 508), get16(h + 510));
    hd.for_expr = pool_text(h, get16(h + 504), get16(h + 506));
    return hd;
}

const FieldInfo* bare_field(std::string_view expr, const std::vector<FieldInfo>& fields) {
    std::string e = upper(trim(expr));
    for (const auto& f : fields) {
        if (upper(f.name) == e) return &f;
    }
    return nullptr;
}

void classify(TagState& t, const std::vector<FieldInfo>& fields) {
    auto& info = t.info;
    t.expr = KeyExpr::try_parse(info.expr, fields);
    if (t.expr && t.expr->length() != info.key_length) t.expr.reset();
    info.key_type = KeyType::character;
    if (!t.expr && info.key_length == 8) {
        if (const FieldInfo* f = bare_field(info.expr, fields)) {
            if (std::strchr("NFIYB", f->type)) info.key_type = KeyType::numeric;
            if (std::strchr("DT", f->type)) info.key_type = KeyType::date;
        }
    }
    t.fill = info.key_type == KeyType::character ? ' ' : '\0';
    info.maintainable =
        t.expr.has_value() && info.for_expr.empty() && !info.descending && !info.unique;
}

}  // namespace

CdxIndex::CdxIndex(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
CdxIndex::~CdxIndex() = default;

static std::unique_ptr<CdxIndex> open_store(
    std::shared_ptr<CdxIndex::Impl> d, const std::vector<FieldInfo>& fields,
    std::unique_ptr<CdxIndex> (*make)(std::shared_ptr<CdxIndex::Impl>)) {
    const Store& store = d->store;
    if (store.size() < header_size) damaged("file too short");
    d->end = (store.size() + page_size - 1) / page_size * page_size;
    Header dir = read_header(store, 0);
    TagState dir_tag;
    dir_tag.info.key_length = dir.key_length;
    dir_tag.root = dir.root;
    dir_tag.fill = '\0';
    // Walk the directory's leaves; its pages are read once and not cached.
    std::vector<std::pair<std::string, std::uint32_t>> names;
    std::uint64_t steps = 0;
    Pos p = d->edge(dir_tag, false, steps);
    for (; p.valid(); p = d->next(dir_tag, p, steps)) {
        const Entry& e = d->entry(dir_tag, p);
        names.emplace_back(upper(rtrim(e.key.view())), e.recno);
        if (names.size() > d->page_count()) damaged("directory too long");
    }
    d->cache.clear();
    for (const auto& [name, off] : names) {
        if (name.empty() || off == 0) damaged("bad directory entry");
        Header h = read_header(store, off);
        TagState t;
        t.info.name = name;
        t.info.expr = h.expr;
        t.info.for_expr = (h.options & opt_for) ? h.for_expr : std::string();
        t.info.key_length = h.key_length;
        t.info.descending = h.descending;
        t.info.unique = (h.options & opt_unique) != 0;
        t.header_offset = off;
        t.root = h.root;
        classify(t, fields);
        d->tags.push_back(std::move(t));
    }
    // Creation order: every tag header is written after those of the tags
    // made before it, so the header offsets grow with creation. Other tools
    // only read the directory, which is sorted by name.
    std::sort(d->tags.begin(), d->tags.end(), [](const TagState& a, const TagState& b) {
        return a.header_offset < b.header_offset;
    });
    for (std::size_t i = 1; i < d->tags.size(); ++i) {
        if (d->tags[i].header_offset == d->tags[i - 1].header_offset)
            damaged("two tags share a header");
    }
    return make(std::move(d));
}

std::unique_ptr<CdxIndex> CdxIndex::open(const fs::path& path, const std::vector<FieldInfo>& fields,
                                         bool writable) {
    auto d = std::make_shared<Impl>();
    d->store.open_file(path, writable);
    return open_store(std::move(d), fields, [](std::shared_ptr<Impl> i) {
        return std::unique_ptr<CdxIndex>(new CdxIndex(std::move(i)));
    });
}

std::unique_ptr<CdxIndex> CdxIndex::open_bytes(std::string bytes,
                                               const std::vector<FieldInfo>& fields) {
    auto d = std::make_shared<Impl>();
    d->store.open_memory(std::move(bytes));
    return open_store(std::move(d), fields, [](std::shared_ptr<Impl> i) {
        return std::unique_ptr<CdxIndex>(new CdxIndex(std::move(i)));
    });
}

std::vector<std::string> CdxIndex::tags() const {
    std::vector<std::string> out;
    for (const auto& t : d->tags) out.push_back(t.info.name);
    return out;
}

bool CdxIndex::has_tag(std::string_view name) const {
    return std::any_of(d->tags.begin(), d->tags.end(),
                       [&](const TagState& t) { return t.info.name == upper(name); });
}

const CdxTagInfo& CdxIndex::tag_info(std::string_view name) const { return d->tag(name).info; }

std::string CdxIndex::tag_expression(std::string_view name) const { return d->tag(name).info.expr; }

std::string CdxIndex::unmaintainable_tag() const {
    for (const auto& t : d->tags) {
        if (!t.info.maintainable) return t.info.name;
    }
    return {};
}

std::uint64_t CdxIndex::page_reads() const { return d->reads; }

void CdxIndex::discard_cache() {
    for (auto it = d->cache.begin(); it != d->cache.end();) {
        it = it->second->dirty ? std::next(it) : d->cache.erase(it);
    }
    d->store.refresh_size();
    d->end = std::max(d->end, (d->store.size() + page_size - 1) / page_size * page_size);
    for (auto& t : d->tags) {
        if (t.header_dirty) continue;
        char root[4];
        d->store.read(t.header_offset, root, 4);
        t.root = get32(root);
    }
    // Positions held by cursors may name pages that changed.
    ++d->version;
}

bool CdxIndex::writable() const { return d->store.writable(); }

void CdxIndex::write_pages() {
    if (d->store.writable()) d->write_pages();
}

static void require_maintainable(const CdxIndex& idx) {
    std::string bad = idx.unmaintainable_tag();
    if (!bad.empty()) {
        throw Error(
            errc::index_expression,
            "tag " + bad +
                " cannot be kept up to date here (FOR, UNIQUE, descending or an "
                "expression of another form); rebuild the index before writing to this table");
    }
}

void CdxIndex::insert_key(std::string_view tag, std::string_view key, std::uint32_t recno) {
    d->check_writable();
    TagState& t = d->tag(tag);
    if (!t.info.maintainable) require_maintainable(*this);
    if (key.size() != static_cast<std::size_t>(t.info.key_length)) {
        throw Error(errc::invalid_argument, "key length differs from the tag's");
    }
    d->trim();
    d->insert(t, std::string(key), recno);
}

bool CdxIndex::remove_key(std::string_view tag, std::string_view key, std::uint32_t recno) {
    d->check_writable();
    TagState& t = d->tag(tag);
    if (!t.info.maintainable) require_maintainable(*this);
    d->trim();
    return d->remove(t, key, recno);
}

void CdxIndex::on_append(std::uint32_t recno, std::string_view record) {
    d->check_writable();
    require_maintainable(*this);
    d->trim();
    for (auto& t : d->tags) d->insert(t, t.expr->evaluate(record), recno);
}

void CdxIndex::on_change(std::uint32_t recno, std::string_view old_record,
                         std::string_view new_record) {
    d->check_writable();
    require_maintainable(*this);
    d->trim();
    for (auto& t : d->tags) {
        std::string old_key = t.expr->evaluate(old_record);
        std::string new_key = t.expr->evaluate(new_record);
        if (old_key == new_key) continue;
        if (!d->remove(t, old_key, recno)) {
            throw Error(errc::damaged, "index file is damaged: tag " + t.info.name +
                                           " has no entry for record " + std::to_string(recno));
        }
        d->insert(t, std::move(new_key), recno);
    }
}

void CdxIndex::flush() {
    if (!d->store.writable()) return;
    d->flush();
}

// ---------------------------------------------------------------------------
// Cursor over a tag

namespace {

// Shared by the tag cursor and the in-memory order: the logical walk over a
// physical one that may run backwards (descending tags).
class CdxCursor : public OrderCursor {
public:
    CdxCursor(std::shared_ptr<CdxIndex::Impl> d, std::size_t tag) : d_(std::move(d)), tag_(tag) {}

    std::uint32_t first() override {
        d().trim();
        steps_ = 0;
        return stand(d().edge(t(), desc(), steps_));
    }
    std::uint32_t last() override {
        d().trim();
        steps_ = 0;
        return stand(d().edge(t(), !desc(), steps_));
    }

    std::uint32_t next() override { return step(!desc()); }
    std::uint32_t prev() override { return step(desc()); }

    std::uint32_t seek(std::string_view key, bool* prefix_match) override {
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

    bool position_at(std::uint32_t recno, std::string_view record) override {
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

    std::string current_key() const override { return on_ ? key_ : std::string(); }

private:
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
            // The tree changed under us: find our entry (or where it was) again.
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

// ---------------------------------------------------------------------------
// Building

namespace {

// Packs sorted keys into leaves and interior levels at the end of `image`;
// returns the root's offset.
std::uint32_t pack_tree(std::string& image, int kl, char fill, std::size_t n,
                        const std::function<KeyRef(std::size_t)>& at) {
    auto base = static_cast<std::uint32_t>(image.size());
    if (n == 0) {
        image.resize(image.size() + page_size);
        encode_leaf(image.data() + base, attr_root | attr_leaf, none, none, {}, kl, fill);
        return base;
    }
    // Leaf boundaries: as many entries as fit in each page.
    std::vector<std::size_t> starts;
    {
        std::size_t i = 0;
        while (i < n) {
            starts.push_back(i);
            std::uint32_t max_recno = 0;
            int stored = 0;
            std::size_t count = 0;
            const char* prev = nullptr;
            int prev_trail = kl;
            while (i < n) {
                KeyRef k = at(i);
                int trail = trailing_fill(k.key, kl, fill);
                int dup = prev ? dup_count(prev, prev_trail, k.key, trail, kl) : 0;
                std::uint32_t mr = std::max(max_recno, k.recno);
                int size =
                    static_cast<int>(count + 1) * leaf_shape(kl, mr).e + stored + kl - dup - trail;
                if (count > 0 && size > leaf_room) break;
                max_recno = mr;
                stored += kl - dup - trail;
                prev = k.key;
                prev_trail = trail;
                ++count;
                ++i;
            }
        }
    }
    std::size_t leaves = starts.size();
    image.resize(image.size() + leaves * page_size);
    struct Up {
        KeyRef last;
        std::uint32_t offset;
    };
    std::vector<Up> level;
    std::vector<KeyRef> keys;
    for (std::size_t l = 0; l < leaves; ++l) {
        std::size_t end = l + 1 < leaves ? starts[l + 1] : n;
        keys.clear();
        for (std::size_t i = starts[l]; i < end; ++i) keys.push_back(at(i));
        auto off = static_cast<std::uint32_t>(base + l * page_size);
        std::uint16_t attr = leaves == 1 ? attr_root | attr_leaf : attr_leaf;
        encode_leaf(image.data() + off, attr, l == 0 ? none : off - page_size,
                    l + 1 == leaves ? none : off + page_size, keys, kl, fill);
        level.push_back({keys.back(), off});
    }
    std::size_t cap = interior_capacity(kl);
    while (level.size() > 1) {
        std::size_t nodes = (level.size() + cap - 1) / cap;
        auto lbase = static_cast<std::uint32_t>(image.size());
        image.resize(image.size() + nodes * page_size);
        std::vector<Up> up;
        std::size_t from = 0;
        for (std::size_t k = 0; k < nodes; ++k) {
            // Spread the entries evenly so that no node is left nearly empty.
            std::size_t to = level.size() * (k + 1) / nodes;
            std::vector<std::pair<KeyRef, std::uint32_t>> ents;
            for (std::size_t i = from; i < to; ++i)
                ents.push_back({level[i].last, level[i].offset});
            auto off = static_cast<std::uint32_t>(lbase + k * page_size);
            encode_interior(image.data() + off, nodes == 1 ? attr_root : 0,
                            k == 0 ? none : off - page_size,
                            k + 1 == nodes ? none : off + page_size, ents, kl);
            up.push_back({level[to - 1].last, off});
            from = to;
        }
        level = std::move(up);
    }
    return level.front().offset;
}

std::string make_header(std::uint32_t root, int kl, std::uint8_t options, std::string_view expr) {
    std::string h(header_size, '\0');
    put32(h.data(), root);
    put16(h.data() + 12, static_cast<std::uint32_t>(kl));
    h[14] = static_cast<char>(options);
    h[15] = 1;
    auto len = static_cast<std::uint32_t>(expr.size() + 1);
    put16(h.data() + 504, len);  // the (empty) FOR text follows the key text
    put16(h.data() + 506, 1);
    put16(h.data() + 508, 0);
    put16(h.data() + 510, len);
    std::memcpy(h.data() + page_size, expr.data(), expr.size());
    return h;
}

bool valid_tag_name(std::string_view name) {
    if (name.empty() || name.size() > 10) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

}  // namespace

std::string CdxIndex::build_bytes(const std::vector<FieldInfo>& fields,
                                  const std::vector<TagDef>& tags, const RowReader& rows) {
    std::vector<KeyExpr> exprs;
    std::vector<std::string> names;
    for (const auto& td : tags) {
        std::string name = upper(td.name);
        if (!valid_tag_name(name)) throw Error(errc::invalid_argument, "bad tag name: " + td.name);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            throw Error(errc::invalid_argument, "tag named twice: " + td.name);
        }
        exprs.push_back(KeyExpr::parse(td.expr, fields));
        if (td.expr.size() + 2 > header_size - page_size) {
            throw Error(errc::index_expression, "key expression too long: " + td.expr);
        }
        names.push_back(std::move(name));
    }
    // Keys of fixed length side by side, sorted through an index array.
    std::vector<std::string> keys(tags.size());
    std::vector<std::uint32_t> recnos;
    std::uint32_t recno = 0;
    std::string record;
    while (rows(recno, record)) {
        recnos.push_back(recno);
        for (std::size_t t = 0; t < tags.size(); ++t) keys[t] += exprs[t].evaluate(record);
    }
    std::string image(header_size, '\0');
    std::vector<std::uint32_t> header_at;
    std::vector<std::uint32_t> order(recnos.size());
    for (std::size_t t = 0; t < tags.size(); ++t) {
        auto kl = static_cast<std::size_t>(exprs[t].length());
        const char* k = keys[t].data();
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            int c = std::memcmp(k + a * kl, k + b * kl, kl);
            return c != 0 ? c < 0 : recnos[a] < recnos[b];
        });
        auto hoff = static_cast<std::uint32_t>(image.size());
        header_at.push_back(hoff);
        image.resize(image.size() + header_size);
        std::uint32_t root =
            pack_tree(image, static_cast<int>(kl), ' ', order.size(), [&](std::size_t i) {
                return KeyRef{k + order[i] * kl, recnos[order[i]]};
            });
        std::string h = make_header(root, static_cast<int>(kl), opt_tag, tags[t].expr);
        std::memcpy(image.data() + hoff, h.data(), header_size);
        std::string().swap(keys[t]);
    }
    // The directory: tag names padded with zero bytes, sorted, pointing at the headers.
    std::vector<std::pair<std::string, std::uint32_t>> dir;
    for (std::size_t t = 0; t < names.size(); ++t) {
        std::string n = names[t];
        n.resize(10, '\0');
        dir.emplace_back(std::move(n), header_at[t]);
    }
    std::sort(dir.begin(), dir.end());
    std::uint32_t dir_root = pack_tree(image, 10, '\0', dir.size(), [&](std::size_t i) {
        return KeyRef{dir[i].first.data(), dir[i].second};
    });
    std::string h = make_header(dir_root, 10, opt_directory, "");
    std::memcpy(image.data(), h.data(), header_size);
    return image;
}

void CdxIndex::build(const fs::path& path, const std::vector<FieldInfo>& fields,
                     const std::vector<TagDef>& tags, const RowReader& rows) {
    std::string image = build_bytes(fields, tags, rows);
    fs::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Error(errc::file_create, "cannot create index file: " + path.string());
    const char* p = image.data();
    std::size_t left = image.size();
    bool ok = true;
    while (left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        throw Error(errc::file_create, "cannot write index file: " + path.string());
    }
}

// ---------------------------------------------------------------------------
// Temporary order in memory

struct MemoryOrder::State {
    KeyExpr expr;
    std::vector<std::pair<std::string, std::uint32_t>> entries;  // sorted
    std::uint64_t version = 0;

    auto lower(std::string_view key, std::uint32_t recno) const {
        return std::lower_bound(entries.begin(), entries.end(),
                                std::make_pair(std::string(key), recno));
    }
};

namespace {

class MemoryCursor : public OrderCursor {
public:
    explicit MemoryCursor(std::shared_ptr<MemoryOrder::State> s) : s_(std::move(s)) {}

    std::uint32_t first() override { return stand(0); }
    std::uint32_t last() override { return stand(s_->entries.size() - 1); }
    std::uint32_t next() override {
        if (!refresh()) return 0;
        if (!exact_) return stand(at_);
        return stand(at_ + 1);
    }
    std::uint32_t prev() override {
        if (!refresh() || at_ == 0) return off();
        return stand(at_ - 1);
    }
    std::uint32_t seek(std::string_view key, bool* prefix_match) override {
        std::string sought(key.substr(0, static_cast<std::size_t>(s_->expr.length())));
        auto it = std::lower_bound(s_->entries.begin(), s_->entries.end(), sought,
                                   [](const auto& e, const std::string& k) { return e.first < k; });
        std::uint32_t rec = stand(static_cast<std::size_t>(it - s_->entries.begin()));
        if (prefix_match) *prefix_match = rec != 0 && key_.compare(0, sought.size(), sought) == 0;
        return rec;
    }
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
    if (it != s_->entries.end() && it->first == key && it->second == recno) return;
    s_->entries.emplace(it, std::string(key), recno);
    ++s_->version;
}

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
    if (old_key == new_key) return;
    remove(old_key, recno);
    insert(new_key, recno);
}

}  // namespace xbase
