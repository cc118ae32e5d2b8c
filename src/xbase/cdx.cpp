// Index files opened (header, tag directory, the engine's state block) and
// the members of CdxIndex: tag information, key maintenance, the change
// mark, writes of one shared change and the checks of cached pages.

#include "xbase/cdx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/cdx_tree.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace xbase {

// Turns an index file into a CdxIndex and carries its key maintenance. Opening reads the directory
// header, walks the directory for tag names and header offsets, reads and classifies each tag, and
// ends with the state block. The members then work on the one shared Impl: a key change checks
// that the index is writable and the tag maintainable, trims the cache, and alters pages in
// memory. flush or write_change puts those pages in the file, and finish_change must follow once
// the table is written, or the change mark stays set.
std::size_t cdxfile::cache_limit = 1024;

namespace {
// Leaves kept as bytes for seeks in shared mode: 32 MiB of pages, the leaves
// of a table of some millions of rows.
constexpr std::size_t shared_raw_pages = (32u << 20) / cdxfile::page_size;
}  // namespace

// ---------------------------------------------------------------------------
// Numeric keys

std::string encode_numeric_key(double value) {
    if (value == 0) value = 0;  // -0.0 sorts as 0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (value >= 0) {
        // Flipping the sign bit puts non-negative values above the inverted negative ones: 1.0
        // (3FF0...) becomes BFF0..., while -1.0 (BFF0...) becomes 400F..., which sorts lower as
        // bytes.
        bits ^= std::uint64_t{1} << 63;
    } else {
        bits = ~bits;
    }
    std::string out(8, '\0');
    // The highest byte goes first, whatever the machine's byte order, because keys are compared
    // from their first byte.
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i) & 0xFF);
    return out;
}

double decode_numeric_key(std::string_view key) {
    if (key.size() < 8) throw Error(errc::invalid_argument, "numeric key shorter than 8 bytes");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | static_cast<unsigned char>(key[static_cast<std::size_t>(i)]);
    // A set top bit marks a value that was not negative, since encoding set it there and cleared
    // it for negatives; each branch undoes its own half.
    if (bits >> 63) {
        bits ^= std::uint64_t{1} << 63;
    } else {
        bits = ~bits;
    }
    return std::bit_cast<double>(bits);
}

std::string out_of_step(const CdxState& st, std::uint32_t rows) {
    // A file of another writer makes no claim about its rows, so no mismatch can be reported from
    // it.
    if (!st.recorded) return {};
    // Tested before the row count, which means something only when no change is under way.
    if (st.changing) return "a change to it was interrupted";
    if (st.rows != rows)
        return "it covers " + std::to_string(st.rows) + " rows of " + std::to_string(rows);
    return {};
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

// Reads one expression from the pool, the part of the header after its first page. The stored
// length is an upper limit: the text ends at the first zero byte, so a counted terminator is not
// kept.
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
    // The offset is 64 bits wide, so adding the header size to a 32-bit offset from the directory
    // cannot wrap past this check.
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

// Matches only when the whole expression is one field name, ignoring case and outer blanks. The
// result points into `fields` and lives no longer than that vector.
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
    // An expression that yields keys of another width than the header states cannot produce this
    // tag's entries, so it is dropped and the tag becomes unmaintainable.
    if (t.expr && t.expr->length() != info.key_length) t.expr.reset();
    info.key_type = KeyType::character;
    // Only 8-byte keys can be encoded doubles. A bare N field with 8-byte keys is numeric; with
    // 10-byte keys it stays character, as does any expression that is more than a field name.
    if (!t.expr && info.key_length == 8) {
        if (const FieldInfo* f = bare_field(info.expr, fields)) {
            if (std::strchr("NFIYB", f->type)) info.key_type = KeyType::numeric;
            if (std::strchr("DT", f->type)) info.key_type = KeyType::date;
        }
    }
    t.fill = info.key_type == KeyType::character ? ' ' : '\0';
    // on_append and on_change dereference t.expr without a test of their own, relying on this flag
    // to imply that it is set.
    info.maintainable =
        t.expr.has_value() && info.for_expr.empty() && !info.descending && !info.unique;
}

}  // namespace

CdxIndex::CdxIndex(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
CdxIndex::~CdxIndex() = default;

// Common end of both ways of opening; the store must already be open. `make` is passed in because
// the constructor of CdxIndex is private and this free function cannot call it.
static std::unique_ptr<CdxIndex> open_store(
    std::shared_ptr<CdxIndex::Impl> d, const std::vector<FieldInfo>& fields,
    std::unique_ptr<CdxIndex> (*make)(std::shared_ptr<CdxIndex::Impl>)) {
    const Store& store = d->store;
    if (store.size() < header_size) damaged("file too short");
    // Rounds the size up to a whole page, so that a partial last page still counts: with 512-byte
    // pages, 1300 bytes give 1536.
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
        // In the directory the key is the tag's name, padded on the right, and the record number
        // is the offset of its header.
        names.emplace_back(upper(rtrim(e.key.view())), e.recno);
        // Each tag needs a header of its own, so more names than pages can only come from a broken
        // directory. The limit also ends a walk whose leaves link back in a circle.
        if (names.size() > d->page_count()) damaged("directory too long");
    }
    d->cache.clear();
    for (const auto& [name, off] : names) {
        // Offset 0 is the directory's own header and cannot belong to a tag.
        if (name.empty() || off == 0) damaged("bad directory entry");
        Header h = read_header(store, off);
        TagState t;
        t.info.name = name;
        t.info.expr = h.expr;
        // The pool's FOR text counts only when the option bit is set; otherwise it is ignored and
        // does not make the tag unmaintainable.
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
    // Comparing neighbours is enough once the tags are sorted by offset. Two tags on one header
    // would share a root.
    for (std::size_t i = 1; i < d->tags.size(); ++i) {
        if (d->tags[i].header_offset == d->tags[i - 1].header_offset)
            damaged("two tags share a header");
    }
    // The token and the disk size taken here are the starting point for later checks of whether
    // the file changed.
    d->read_token(d->token);
    d->token_size = d->store.disk_size();
    d->size_check_due = false;
    d->take_state(d->token);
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

// Tag names were put in upper case when the file was opened, so only the argument needs
// converting.
bool CdxIndex::has_tag(std::string_view name) const {
    return std::any_of(d->tags.begin(), d->tags.end(),
                       [&](const TagState& t) { return t.info.name == upper(name); });
}

const CdxTagInfo& CdxIndex::tag_info(std::string_view name) const { return d->tag(name).info; }

std::string CdxIndex::tag_expression(std::string_view name) const { return d->tag(name).info.expr; }

std::vector<TagDef> CdxIndex::tag_defs() const {
    std::vector<TagDef> defs;
    for (const auto& name : tags()) defs.push_back({name, tag_expression(name)});
    return defs;
}

std::string CdxIndex::unmaintainable_tag() const {
    for (const auto& t : d->tags) {
        if (!t.info.maintainable) return t.info.name;
    }
    return {};
}

std::uint64_t CdxIndex::page_reads() const { return d->reads; }

void set_page_cache_limit(std::size_t leaves) { cache_limit = std::max<std::size_t>(leaves, 4); }

void CdxIndex::discard_cache() { d->revalidate(true); }

void CdxIndex::map_reads() { d->store.map_reads(); }

void CdxIndex::set_reader_guard(std::function<void(bool)> guard,
                                std::function<std::uint64_t()> hold) {
    d->reader_guard = std::move(guard);
    d->hold = std::move(hold);
    // With the default of 1024 cached leaves, four times that is 4096, below the 65536 pages that
    // make up 32 MiB, so the larger figure holds. The cache limit decides only above 16384.
    d->raw_limit = std::max(4 * cache_limit, shared_raw_pages);
}

bool CdxIndex::revalidate() { return d->revalidate(false); }

void CdxIndex::check_size_next() { d->size_check_due = true; }

std::uint64_t CdxIndex::header_reads() const { return d->header_reads; }

CdxState CdxIndex::state() const {
    // Read into a local string so that d->token, which describes the cached pages, is left as it
    // was.
    std::string t;
    d->read_token(t);
    return parse_state(t);
}

CdxState CdxIndex::known_state() const { return {d->tracked, d->file_marked, d->rows, d->changes}; }

void CdxIndex::mark_changing() { d->begin_change(); }

bool CdxIndex::writable() const { return d->store.writable(); }

bool CdxIndex::has_unwritten() const { return d->has_unwritten(); }

bool CdxIndex::changing() const { return d->marked; }

void CdxIndex::write_change(std::uint32_t table_rows) {
    // Taken before any page is written: the file is cut back to this size if the write fails.
    const std::uint64_t size_before = d->store.size();
    try {
        d->write_pages();
    } catch (...) {
        // Nothing of the operation may stay: the pages it added go, the
        // cache is read again, and the mark is cleared when the pages in use
        // were not reached. When that fails too, the mark stays and the
        // next open knows.
        const bool grown_only = !d->wrote_in_use;
        d->abandon(size_before);
        // The mark may go only if no page in use was overwritten and the added pages are really
        // gone. An Error while clearing it is swallowed, so that the caller receives the original
        // write error.
        if (grown_only && d->store.size() == size_before) {
            try {
                d->finish_change(table_rows);
            } catch (const Error&) {
            }
        }
        throw;
    }
}

void CdxIndex::finish_change(std::uint32_t table_rows) {
    if (d->store.writable()) d->finish_change(table_rows);
}

// Passing the present size means no pages are cut from the file; only changes held in memory are
// dropped.
void CdxIndex::abandon() { d->abandon(d->store.size()); }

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

// A maintainable tag is accepted even if other tags in the file are not, unlike in on_append and
// on_change. When this tag is refused, the message names the first unmaintainable tag, which may
// be another one.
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

// Returns false when the tag has no entry with exactly this key and record number.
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
    // Trimming can write changed pages and drop leaves, so it comes once, before the first tag is
    // touched.
    d->trim();
    for (auto& t : d->tags) d->insert(t, t.expr->evaluate(record), recno);
}

void CdxIndex::on_change(std::uint32_t recno, std::string_view old_record,
                         std::string_view new_record) {
    d->check_writable();
    require_maintainable(*this);
    d->trim();
    // Every old entry is looked up before any is moved, so that a refused
    // change leaves every tag as it was.
    std::vector<std::pair<std::string, std::string>> keys(d->tags.size());
    for (std::size_t i = 0; i < d->tags.size(); ++i) {
        TagState& t = d->tags[i];
        keys[i] = {t.expr->evaluate(old_record), t.expr->evaluate(new_record)};
        // A change outside the tag's key fields gives equal keys, and the entry stays where it is.
        if (keys[i].first == keys[i].second) continue;
        std::uint64_t steps = 0;
        Pos p = d->locate_ge(t, keys[i].first, recno, steps);
        // locate_ge may stop at a later entry, so an exact match is still required: a search for
        // key ABC of record 7 can land on ABC of record 9, which means record 7 has no entry.
        if (!p.valid() || compare(d->entry(t, p), keys[i].first, recno) != 0) {
            throw Error(errc::damaged, "index file is damaged: tag " + t.info.name +
                                           " has no entry for record " + std::to_string(recno));
        }
    }
    for (std::size_t i = 0; i < d->tags.size(); ++i) {
        if (keys[i].first == keys[i].second) continue;
        TagState& t = d->tags[i];
        // A failure here comes after earlier tags may have moved in memory, unlike one in the
        // first pass; abandon is the call that drops such changes.
        if (!d->remove(t, keys[i].first, recno)) {
            throw Error(errc::damaged, "index file is damaged: tag " + t.info.name +
                                           " has no entry for record " + std::to_string(recno));
        }
        d->insert(t, std::move(keys[i].second), recno);
    }
}

void CdxIndex::flush() {
    if (!d->store.writable()) return;
    // The wait for the disk is skipped when write_pages reports nothing written or after
    // set_unsynced.
    if (d->write_pages() && d->synced) d->store.sync();
}

void CdxIndex::set_unsynced() { d->synced = false; }

}  // namespace xbase
