// Building index files in one pass: sorted keys packed into full leaves and
// interior levels, tag headers and the tag directory, and the file written
// beside its final name.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/cdx_page.h"
#include "xbase/file_io.h"
#include "xbase/key_expr.h"

namespace xbase {

using namespace cdxfile;

// ---------------------------------------------------------------------------
// Building

namespace {

// Packs sorted keys into leaves and interior levels at the end of `image`;
// returns the root's offset.
std::uint32_t pack_tree(std::string& image, int kl, char fill, std::size_t n,
                        const std::function<KeyRef(std::size_t)>& at) {
    // Offsets, not pointers, are kept into the image, because each resize may move its bytes. `at`
    // is called twice per key, once to measure and once to encode, so it must give the same sorted
    // entries both times, and the key bytes it points at must outlive the call.
    auto base = static_cast<std::uint32_t>(image.size());
    // An empty tag still gets one leaf with no entries, so a header has a root to point at.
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
            // The measuring state restarts with each page just as encode_leaf starts it: the first
            // key shares nothing with a previous one. The two must agree, or a page counted as
            // full here would overflow there.
            std::uint32_t max_recno = 0;
            int stored = 0;
            std::size_t count = 0;
            const char* prev = nullptr;
            int prev_trail = kl;
            while (i < n) {
                KeyRef k = at(i);
                int trail = trailing_fill(k.key, kl, fill);
                int dup = prev ? dup_count(prev, prev_trail, k.key, trail, kl) : 0;
                // One high record number can widen all entries of the page, so the entry table is
                // measured again in full. With kl 10, 3-byte entries leave 16 bits for the record
                // number; record 65536 needs 17 and makes each entry 4 bytes.
                std::uint32_t mr = std::max(max_recno, k.recno);
                int size =
                    static_cast<int>(count + 1) * leaf_shape(kl, mr).e + stored + kl - dup - trail;
                // The key that does not fit opens the next leaf, and max_recno is left without it.
                // The test on count lets a page take at least one key, so the outer loop always
                // advances.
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
    // The leaves lie next to each other, which is why sibling links are simply one page back or
    // forward.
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
        // A parent entry carries the last, and so highest, key below its child.
        level.push_back({keys.back(), off});
    }
    std::size_t cap = interior_capacity(kl);
    while (level.size() > 1) {
        // Rounded up. With kl 10 a node holds 500 / 18 = 27 entries, so 55 leaves need 3 nodes,
        // cut at 18, 36 and 55.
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
    // A single leaf skips the loop and is itself the root, already marked as both root and leaf.
    return level.front().offset;
}

std::string make_header(std::uint32_t root, int kl, std::uint8_t options, std::string_view expr) {
    std::string h(header_size, '\0');
    put32(h.data(), root);
    put16(h.data() + 12, static_cast<std::uint32_t>(kl));
    h[14] = static_cast<char>(options);
    h[15] = 1;
    auto len = static_cast<std::uint32_t>(expr.size() + 1);
    // The length counts the closing zero byte, which the zeroed string supplies: a key text of 4
    // characters gives 5.
    put16(h.data() + 504, len);  // the (empty) FOR text follows the key text
    put16(h.data() + 506, 1);
    put16(h.data() + 508, 0);
    put16(h.data() + 510, len);
    std::memcpy(h.data() + page_size, expr.data(), expr.size());
    return h;
}

// Ten characters is the key length of the directory tree, so a longer name could not be stored
// whole.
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
        // Names are compared in upper case, so "Name" and "NAME" count as the same tag.
        std::string name = upper(td.name);
        if (!valid_tag_name(name)) throw Error(errc::invalid_argument, "bad tag name: " + td.name);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            throw Error(errc::invalid_argument, "tag named twice: " + td.name);
        }
        exprs.push_back(KeyExpr::parse(td.expr, fields));
        // The text shares the header's second page with two zero bytes, its own end and the empty
        // FOR text, which leaves at most 510 characters.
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
        // Row i of a tag is later found at i * kl, so evaluate must give exactly length() bytes
        // for each row.
        for (std::size_t t = 0; t < tags.size(); ++t) keys[t] += exprs[t].evaluate(record);
    }
    std::string image(header_size, '\0');
    std::vector<std::uint32_t> header_at;
    std::vector<std::uint32_t> order(recnos.size());
    for (std::size_t t = 0; t < tags.size(); ++t) {
        auto kl = static_cast<std::size_t>(exprs[t].length());
        const char* k = keys[t].data();
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        // Equal keys are ordered by record number; std::sort alone would leave their order open.
        // The same key for records 7 and 3 puts 3 first.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            int c = std::memcmp(k + a * kl, k + b * kl, kl);
            return c != 0 ? c < 0 : recnos[a] < recnos[b];
        });
        auto hoff = static_cast<std::uint32_t>(image.size());
        header_at.push_back(hoff);
        // The header's place is reserved before the tree and filled after it, once the root is
        // known.
        image.resize(image.size() + header_size);
        std::uint32_t root =
            pack_tree(image, static_cast<int>(kl), ' ', order.size(), [&](std::size_t i) {
                return KeyRef{k + order[i] * kl, recnos[order[i]]};
            });
        std::string h = make_header(root, static_cast<int>(kl), opt_tag, tags[t].expr);
        std::memcpy(image.data() + hoff, h.data(), header_size);
        // Swapping gives the memory back, which clear() need not do; the tree already holds its
        // own copy of the keys.
        std::string().swap(keys[t]);
    }
    // The directory: tag names padded with zero bytes, sorted, pointing at the headers.
    std::vector<std::pair<std::string, std::uint32_t>> dir;
    for (std::size_t t = 0; t < names.size(); ++t) {
        std::string n = names[t];
        // The padding equals the fill byte given to pack_tree, so leaves trim it: "ID" as the
        // first entry stores 2 bytes and a trailing count of 8.
        n.resize(10, '\0');
        dir.emplace_back(std::move(n), header_at[t]);
    }
    std::sort(dir.begin(), dir.end());
    // The header offset takes the place of the record number. `dir` must not change from here on,
    // since the entries point into its strings.
    std::uint32_t dir_root = pack_tree(image, 10, '\0', dir.size(), [&](std::size_t i) {
        return KeyRef{dir[i].first.data(), dir[i].second};
    });
    std::string h = make_header(dir_root, 10, opt_directory, "");
    // The highest record number, not the number of rows read; 0 when there were none.
    std::uint32_t table_rows = 0;
    for (std::uint32_t r : recnos) table_rows = std::max(table_rows, r);
    put_state(h.data(), false, table_rows, 1);
    std::memcpy(image.data(), h.data(), header_size);
    return image;
}

void CdxIndex::build(const fs::path& path, const std::vector<FieldInfo>& fields,
                     const std::vector<TagDef>& tags, const RowReader& rows, bool synced) {
    fs::path tmp = path;
    tmp += ".tmp";
    build_beside(tmp, fields, tags, rows, synced);
    // The old index stays in place until the complete new file takes over its name.
    if (io::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved at once, because removing the temporary file may change errno.
        const int e = errno;
        std::error_code ec;
        fs::remove(tmp, ec);
        throw Error(errc::file_create,
                    "cannot write index file: " + path.string() + ": " + std::strerror(e));
    }
}

void CdxIndex::build_beside(const fs::path& tmp, const std::vector<FieldInfo>& fields,
                            const std::vector<TagDef>& tags, const RowReader& rows,
                            bool synced) {
    // The image is built before the file is opened, so a bad tag or expression throws without
    // creating or truncating anything.
    std::string image = build_bytes(fields, tags, rows);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Error(errc::file_create, "cannot create index file: " + tmp.string());
    bool ok = io::pwrite_all(fd, image.data(), image.size(), 0) == 0;
    int e = ok ? 0 : errno;
    if (ok && synced && io::sync(fd) != 0) {
        ok = false;
        e = errno;
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write. If only close fails, e is still 0 and the message falls back to EIO.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw Error(errc::file_create,
                    "cannot write index file: " + tmp.string() + ": " + std::strerror(e ? e : EIO));
    }
}

}  // namespace xbase
