/*
 * Walks a compound index image held in memory and collects each broken rule as text instead of
 * throwing. check_cdx() walks the directory tree first, takes the record number of each entry as
 * the offset of a tag header, and then walks that tag's own tree with the same TreeCheck code. One
 * Reader is shared by all of it and writes into the report's problem list, so directory and tag
 * problems end up together in the order found. A walk stops early where going on would mean
 * reading through a bad offset or count. The functions at the end build character fields, records
 * and a row source for tests.
 */
#include "support/cdx_check.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

namespace testsupport {

namespace {

constexpr std::uint32_t kPage = 512;
// Stands in a sibling field for "no neighbour on this side".
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Reads numbers out of the image and notes problems in a list it does not own. The number readers
// do not check bounds, so has() or a check built on it must cover the bytes first.
struct Reader {
    std::string_view img;
    std::vector<std::string>& problems;

    // The sum is made in 64 bits, so a 32-bit offset near its maximum cannot wrap round and pass.
    bool has(std::uint64_t off, std::uint64_t n) const { return off + n <= img.size(); }
    unsigned u8(std::uint64_t off) const { return static_cast<unsigned char>(img[off]); }
    // Little-endian, taken from the highest byte down: the bytes 00 02 give 0x0200, which is 512.
    std::uint32_t le(std::uint64_t off, int n) const {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | u8(off + static_cast<unsigned>(i));
        return v;
    }
    // Big-endian; interior entries keep their record number and child offset this way, unlike the
    // other numbers on a page.
    std::uint32_t be32(std::uint64_t off) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | u8(off + static_cast<unsigned>(i));
        return v;
    }
    void fail(const std::string& what, std::uint64_t off) {
        std::ostringstream s;
        s << what << " (page 0x" << std::hex << off << ")";
        problems.push_back(s.str());
    }
};

struct Item {
    std::string key;
    std::uint32_t recno;
};

// Gives the number of bits needed to hold v: 10 gives 4, 240 gives 8, and 0 gives 0.
int bits_for(unsigned v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// One tree: level by level from the root, following the first child down and
// the sibling chain across; returns the leaf entries.
class TreeCheck {
public:
    TreeCheck(Reader& r, int kl, char fill, bool trimmed)
        : r_(r), kl_(kl), fill_(fill), trimmed_(trimmed) {}

    // Returns the entries of the leaf level, or an empty list when the walk cannot get that far;
    // the reasons are then in the problem list. Attribute bit 1 marks the root and bit 2 a leaf.
    std::vector<Item> run(std::uint32_t root) {
        std::vector<Item> leaves;
        if (!page_ok(root)) return leaves;
        unsigned attr = r_.le(root, 2);
        if (!(attr & 1)) r_.fail("root without the root attribute", root);
        if (r_.le(root + 4, 4) != kNone || r_.le(root + 8, 4) != kNone)
            r_.fail("root with siblings", root);
        std::uint32_t first = root;
        // The cap ends a walk whose child offsets lead back up the tree; level() notices loops
        // only within one sibling chain.
        for (int depth = 0; depth < 64; ++depth) {
            std::vector<std::uint32_t> pages = level(first);
            if (pages.empty()) return leaves;
            bool is_leaf = r_.le(first, 2) & 2;
            std::vector<Item> all;
            std::vector<std::uint32_t> children;
            for (std::uint32_t p : pages) {
                unsigned a = r_.le(p, 2);
                if (bool(a & 2) != is_leaf) r_.fail("mixed node kinds on one level", p);
                if (a > 3) r_.fail("bad attributes", p);
                if (p != root && (a & 1)) r_.fail("root attribute below the root", p);
                auto items = (a & 2) ? leaf(p) : interior(p, children);
                all.insert(all.end(), items.begin(), items.end());
            }
            // The entries of the whole level are compared in one list, so the order is also
            // checked across page borders. Equal keys need rising record numbers: 5 then 7 passes,
            // 5 then 5 fails. The first break is enough, as one misplaced key could cause many
            // more.
            for (std::size_t i = 1; i < all.size(); ++i) {
                int c = all[i - 1].key.compare(all[i].key);
                if (c > 0 || (c == 0 && all[i - 1].recno >= all[i].recno)) {
                    r_.fail("keys out of order at entry " + std::to_string(i), first);
                    break;
                }
            }
            if (is_leaf) return all;
            // Interior entries must summarise their children.
            for (std::size_t i = 0; i < children.size(); ++i) {
                std::uint32_t c = children[i];
                if (!page_ok(c)) return leaves;
                // The child is read here only for its last entry. It is read again in full when
                // its level is walked, so a leaf's own problems are kept out of the report this
                // time and an interior child's offsets are not collected.
                std::vector<Item> kids =
                    (r_.le(c, 2) & 2) ? leaf(c, true) : interior(c, scratch_, true);
                if (kids.empty()) {
                    r_.fail("empty child node", c);
                } else if (kids.back().key != all[i].key || kids.back().recno != all[i].recno) {
                    r_.fail("interior entry differs from its child's last entry", c);
                }
                // The first child is left to level(), which expects it to have no left sibling.
                if (i > 0 && r_.le(c + 4, 4) != children[i - 1])
                    r_.fail("child's left sibling is not the previous child", c);
            }
            if (!children.empty())
                first = children.front();
            else
                return leaves;
        }
        r_.fail("tree deeper than 64 levels", root);
        return leaves;
    }

private:
    // The first 1024 bytes belong to the directory's header, so no tree page can start there.
    // Passing guarantees a whole page in the image, which the fixed offsets read from a page rely
    // on.
    bool page_ok(std::uint32_t off) {
        if (off % kPage != 0 || off < 1024 || !r_.has(off, kPage)) {
            r_.fail("page offset outside the file or not aligned", off);
            return false;
        }
        return true;
    }

    // Follows the right siblings from a page that has already passed page_ok(), and returns those
    // reached before a bad offset or a loop.
    std::vector<std::uint32_t> level(std::uint32_t first) {
        std::vector<std::uint32_t> pages;
        std::set<std::uint32_t> seen;
        if (r_.le(first + 4, 4) != kNone)
            r_.fail("first node of a level has a left sibling", first);
        std::uint32_t prev = kNone;
        for (std::uint32_t p = first; p != kNone; p = r_.le(p + 8, 4)) {
            if (!page_ok(p)) break;
            if (!seen.insert(p).second) {
                r_.fail("loop in the sibling chain", p);
                break;
            }
            if (r_.le(p + 4, 4) != prev) r_.fail("left sibling does not point back", p);
            pages.push_back(p);
            prev = p;
        }
        return pages;
    }

    // Entries start at byte 12, each holding the key, a record number and a child offset, kl_ + 8
    // bytes in all. That leaves 500 bytes: with 10-byte keys 27 entries take 486 and fit, while 28
    // would take 504.
    std::vector<Item> interior(std::uint32_t p, std::vector<std::uint32_t>& children,
                               bool quiet = false) {
        std::vector<Item> items;
        std::uint32_t n = r_.le(p + 2, 2);
        if (n == 0 && !quiet) r_.fail("empty interior node", p);
        if (n * static_cast<std::uint32_t>(kl_ + 8) > 500) {
            r_.fail("interior node overfull", p);
            return items;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint64_t e = p + 12 + i * static_cast<std::uint64_t>(kl_ + 8);
            items.push_back(
                {std::string(r_.img.substr(e, static_cast<std::size_t>(kl_))), r_.be32(e + kl_)});
            if (!quiet) children.push_back(r_.be32(e + kl_ + 4));
        }
        return items;
    }

    // The entry table grows up from byte 24 while key bytes are stored from the page end down, the
    // first key last. Each key is rebuilt from the one before it, so entries must be decoded in
    // order, and a count that cannot be right ends the page.
    std::vector<Item> leaf(std::uint32_t p, bool quiet = false) {
        std::vector<Item> items;
        std::vector<std::string> sink;
        Reader r{r_.img, quiet ? sink : r_.problems};
        std::uint32_t n = r.le(p + 2, 2);
        std::uint32_t recmask = r.le(p + 14, 4);
        unsigned dm = r.u8(p + 18), tm = r.u8(p + 19), R = r.u8(p + 20), D = r.u8(p + 21),
                 T = r.u8(p + 22), E = r.u8(p + 23);
        if (R + D + T != 8 * E || E < 1 || E > 8) {
            r.fail("bit counts do not add up to the entry size", p);
            return items;
        }
        // Shifting a 32-bit value by 32 is undefined, so the full mask is given directly.
        std::uint32_t want = R >= 32 ? 0xFFFFFFFF : (1u << R) - 1;
        if (recmask != want || dm != (1u << D) - 1 || tm != (1u << T) - 1)
            r.fail("masks differ from bit counts", p);
        // Either count can be as large as the key length, as the trailing count is for an
        // all-blank key, so 10-byte keys need at least 4 bits for each.
        if (static_cast<int>(D) < bits_for(static_cast<unsigned>(kl_)) ||
            static_cast<int>(T) < bits_for(static_cast<unsigned>(kl_))) {
            r.fail("duplicate or trailing count too narrow for the key length", p);
        }
        if (n * E > 488) {
            r.fail("entry table overfull", p);
            return items;
        }
        std::int64_t pos = kPage;
        std::int64_t stored_sum = 0;
        std::string prev;
        int prev_trail = kl_;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            for (unsigned b = 0; b < E; ++b)
                v |= std::uint64_t{r.u8(p + 24 + i * E + b)} << (8 * b);
            // From the low bits up come record number, duplicate count and trailing count. With R
            // = 16, D = 4 and T = 4, the bytes 05 00 32 make 0x320005: record 5, 2 duplicate
            // bytes, 3 trailing. A 10-byte key then has 5 bytes stored.
            std::uint32_t recno = static_cast<std::uint32_t>(v & recmask);
            int dup = static_cast<int>(v >> R & dm);
            int trail = static_cast<int>(v >> (R + D) & tm);
            if (i == 0 && dup != 0) r.fail("first leaf entry has a duplicate count", p);
            if (dup + trail > kl_) {
                r.fail("duplicate and trailing counts exceed the key", p);
                return items;
            }
            int stored = kl_ - dup - trail;
            // If the previous 10-byte key had 5 trailing bytes, only its first 5 may be shared.
            if (trimmed_ && i > 0 && dup > kl_ - prev_trail) {
                r.fail("duplicate count reaches into the previous key's trimmed fill", p);
            }
            prev_trail = trail;
            pos -= stored;
            stored_sum += stored;
            if (pos < 24 + static_cast<std::int64_t>(n * E)) {
                r.fail("key bytes run into the entry table", p);
                return items;
            }
            // After "SMITH" and five blanks, a duplicate count of 3, the stored bytes "LE" and a
            // trailing count of 5 give "SMILE" and five blanks.
            std::string key = prev.substr(0, static_cast<std::size_t>(dup)) +
                              std::string(r.img.substr(p + static_cast<std::uint64_t>(pos),
                                                       static_cast<std::size_t>(stored))) +
                              std::string(static_cast<std::size_t>(trail), fill_);
            if (trimmed_ && !key.empty() && stored > 0 &&
                key[static_cast<std::size_t>(kl_ - trail - 1)] == fill_) {
                r.fail("trailing fill stored instead of counted", p);
            }
            items.push_back({key, recno});
            prev = key;
        }
        // 488 is the page without its 24-byte head. Two 3-byte entries with 5 and 2 stored bytes
        // leave 488 - 6 - 7 = 475.
        std::int64_t free_bytes = 488 - static_cast<std::int64_t>(n * E) - stored_sum;
        if (static_cast<std::int64_t>(r.le(p + 12, 2)) != free_bytes)
            r.fail("free-space figure is wrong", p);
        return items;
    }

    Reader& r_;
    int kl_;
    char fill_;
    bool trimmed_;
    std::vector<std::uint32_t> scratch_;
};

}  // namespace

CdxReport check_cdx(std::string_view image, bool trimmed_fill) {
    CdxReport rep;
    Reader r{image, rep.problems};
    if (image.size() < 1024) {
        rep.problems.push_back("file shorter than its header");
        return rep;
    }
    if (image.size() % kPage != 0) rep.problems.push_back("file size is not a multiple of 512");
    // A header takes two pages: numbers in the first, expression texts in the second. kl may be
    // used only when this returns true.
    auto header_ok = [&](std::uint32_t off, int& kl) {
        if (off % kPage != 0 || !r.has(off, 1024)) {
            r.fail("header outside the file", off);
            return false;
        }
        kl = static_cast<int>(r.le(off + 12, 2));
        if (kl < 1 || kl > 240) {
            r.fail("key length outside 1..240", off);
            return false;
        }
        return true;
    };
    int dkl = 0;
    if (!header_ok(0, dkl)) return rep;
    if (dkl != 10) rep.problems.push_back("directory key length is not 10");
    if (r.u8(14) != 0xE0) rep.problems.push_back("directory options are not 0xE0");
    // Directory keys are filled with zero bytes, tag keys with blanks.
    TreeCheck dir(r, dkl, '\0', trimmed_fill);
    std::vector<Item> names = dir.run(r.le(0, 4));
    std::set<std::uint32_t> headers;
    for (const auto& n : names) {
        CdxCheckedTag t;
        // A name that fills the whole key has no zero byte; end is then npos and substr() takes it
        // all.
        std::size_t end = n.key.find('\0');
        t.name = n.key.substr(0, end);
        if (end != std::string::npos && n.key.find_first_not_of('\0', end) != std::string::npos) {
            r.fail("tag name with bytes after its end", 0);
        }
        t.header = n.recno;
        if (!headers.insert(t.header).second) r.fail("two tags share a header", t.header);
        if (t.header < 1024 || !header_ok(t.header, t.key_length)) continue;
        std::uint32_t h = t.header;
        unsigned klen = r.le(h + 510, 2), kpos = r.le(h + 508, 2), fpos = r.le(h + 504, 2),
                 flen = r.le(h + 506, 2);
        // Must come before the closing bytes are read below, since the offsets and lengths come
        // from the file.
        if (kpos + klen > 512 || fpos + flen > 512 || klen == 0 || flen == 0) {
            r.fail("expression pool out of bounds", h);
            continue;
        }
        if (r.u8(h + 512 + kpos + klen - 1) != 0 || r.u8(h + 512 + fpos + flen - 1) != 0) {
            r.fail("expression without its closing zero", h);
        }
        bool has_for = (r.u8(h + 14) & 0x08) != 0;
        // The length counts the closing zero, so an absent FOR text has length 1.
        if (has_for != (flen > 1)) r.fail("FOR option and FOR text disagree", h);
        TreeCheck tc(r, t.key_length, ' ', trimmed_fill);
        for (const auto& it : tc.run(r.le(h, 4))) t.entries.emplace_back(it.key, it.recno);
        // A tag whose tree has problems is still listed, with whatever entries the walk returned.
        rep.tags.push_back(std::move(t));
    }
    return rep;
}

CdxReport check_cdx_file(const std::filesystem::path& path, bool trimmed_fill) {
    std::ifstream in(path, std::ios::binary);
    std::string img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading through buffer iterators leaves the stream's flags alone, so this catches a file
    // that did not open.
    if (!in.good() && !in.eof()) {
        CdxReport rep;
        rep.problems.push_back("cannot read " + path.string());
        return rep;
    }
    return check_cdx(img, trimmed_fill);
}

// Widths 10 and 5 give offsets 1 and 11.
std::vector<xbase::FieldInfo> char_fields(const std::vector<std::pair<std::string, int>>& layout) {
    std::vector<xbase::FieldInfo> out;
    int offset = 1;
    for (const auto& [name, width] : layout) {
        xbase::FieldInfo f;
        f.name = name;
        f.type = 'C';
        f.width = width;
        f.offset = offset;
        offset += width;
        out.push_back(f);
    }
    return out;
}

std::string make_record(const std::vector<xbase::FieldInfo>& fields,
                        const std::vector<std::string>& values, bool deleted) {
    std::string rec(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : std::string();
        // resize() both pads with blanks and cuts; a field without a value becomes all blanks.
        v.resize(static_cast<std::size_t>(fields[i].width), ' ');
        rec += v;
    }
    return rec;
}

// The records are copied and held by shared pointer, so the caller's vector may go away first.
// Copies of the returned callable share one position.
xbase::RowReader rows_of(const std::vector<std::string>& records) {
    auto rows = std::make_shared<const std::vector<std::string>>(records);
    auto next = std::make_shared<std::size_t>(0);
    return [rows, next](std::uint32_t& recno, std::string& record) {
        if (*next >= rows->size()) return false;
        record = (*rows)[*next];
        // Increments before use, so index 0 becomes record 1; the record must be fetched before
        // this.
        recno = static_cast<std::uint32_t>(++*next);
        return true;
    };
}

}  // namespace testsupport
