// The Table members of the structural index: orders, seeks, reindex,
// temporary orders; and the attachment of the .cdx to the table file.

#include <algorithm>
#include <system_error>

#include "xbase/cdx.h"
#include "xbase/key_expr.h"
#include "xbase/table.h"
#include "xbase/table_file.h"
#include "xbase/table_impl.h"

namespace xbase {

namespace {

CdxIndex* cdx_of(TableFile& f) { return dynamic_cast<CdxIndex*>(f.index.get()); }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Every row of the file, deleted ones included (they keep their keys).
RowReader all_rows(TableFile& f) {
    const std::uint32_t n = f.count();
    const auto rl = static_cast<std::size_t>(f.record_length());
    return [&f, n, rl, next = std::uint32_t{1}](std::uint32_t& recno, std::string& record) mutable {
        if (next > n) return false;
        recno = next;
        record.assign(f.record(next), rl);
        ++next;
        return true;
    };
}

void check_in_step(TableFile& f);

// Opens the .cdx beside the table, writable when the table is. A damaged
// file is not trusted: the table opens without tags and refuses writes
// (damaged) until a reindex replaces the file, so that the repair can still
// open and reindex it, while rows and index never drift further apart.
void open_index(TableFile& f) {
    f.index.reset();
    f.index_damage.clear();
    const fs::path path = f.companion(".cdx");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;  // missing: no tags, whatever the header flag says
    try {
        try {
            f.index = CdxIndex::open(path, f.fields(), f.writable());
        } catch (const Error& e) {
            // A read-only index beside a writable table: read it, refuse writes.
            if (e.code() != errc::file_io || !f.writable()) throw;
            f.index = CdxIndex::open(path, f.fields(), false);
        }
    } catch (const Error& e) {
        if (e.code() != errc::damaged) throw;
        f.index_damage = e.what();
        return;
    }
    if (f.exclusive()) {
        cdx_of(f)->map_reads();
        if (f.scratch()) cdx_of(f)->set_unsynced();
    } else {
        TableFile* file = &f;  // the index lives in the file object
        cdx_of(f)->set_reader_guard(
            [file](bool on) { on ? file->lock_for_read() : file->unlock_for_read(); },
            [file] { return file->hold_stretch(); });
    }
    check_in_step(f);
}

void build_index(TableFile& f, const std::vector<TagDef>& tags);

// An index this engine wrote says whether a change to it was interrupted and
// how many rows it covers. One out of step with its table is rebuilt at once
// by an exclusive open, and otherwise treated as damaged: never read.
void check_in_step(TableFile& f) {
    CdxIndex* cdx = cdx_of(f);
    if (!cdx) return;
    std::string why;
    {
        // Shared: a writer in the middle of a change holds the append lock,
        // so a mark still set once this lock is had is one that died.
        TableFile::ReadLock lock(f);
        const std::uint32_t rows = f.refresh_count();
        why = out_of_step(cdx->state(), rows);
    }
    if (why.empty()) return;
    if (f.exclusive() && f.writable() && cdx->unmaintainable_tag().empty()) {
        try {
            build_index(f, cdx->tag_defs());
            return;
        } catch (const Error& e) {
            why += std::string("; it could not be rebuilt: ") + e.what();
        }
    }
    f.index.reset();
    f.index_damage = "the index does not match the table: " + why;
}

// Writes a fresh index with these tags from every row and attaches it. The
// file is replaced in one rename, so a failed build keeps the old index.
void build_index(TableFile& f, const std::vector<TagDef>& tags) {
    const fs::path path = f.companion(".cdx");
    CdxIndex::build(path, f.fields(), tags, all_rows(f), !f.scratch());
    f.index.reset();
    f.index_damage.clear();
    f.index = CdxIndex::open(path, f.fields(), true);
    if (f.exclusive()) cdx_of(f)->map_reads();
    if (f.scratch()) cdx_of(f)->set_unsynced();
    f.set_index_flag(true);
}

void remove_index(TableFile& f) {
    f.index.reset();
    f.index_damage.clear();
    const fs::path path = f.companion(".cdx");
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::remove(path, ec))
        throw Error(errc::file_io, "Cannot remove the index file: " + path.string());
    f.set_index_flag(false);
}

// The key begins with the text sought (cut to the key's length).
bool begins_with(const std::string& key, std::string_view text) {
    text = text.substr(0, std::min(text.size(), key.size()));
    return key.compare(0, text.size(), text) == 0;
}

// An order on an index found damaged or out of step is refused.
[[noreturn]] void index_damaged(const TableFile& f) {
    throw Error(errc::damaged,
                "The index file of " + f.path().string() + " is damaged (" + f.index_damage + ")");
}

[[noreturn]] void no_order(const Table& t, const char* what) {
    throw Error(errc::index_missing,
                std::string(what) + " needs an index order; none is set: " + t.path().string());
}

}  // namespace

void attach_index(TableFile& file) {
    file.index_attached = true;
    open_index(file);
    TableFile* f = &file;  // the function lives in the file object itself
    file.reopen_index = [f] { open_index(*f); };
    file.rebuild_tags = [f] {
        CdxIndex* cdx = cdx_of(*f);
        if (!cdx) return;  // no index, or a damaged one left for a reindex
        std::vector<TagDef> defs = cdx->tag_defs();
        try {
            build_index(*f, defs);
        } catch (...) {
            // An old index this process marked as out of step (a zap) stays,
            // known to be so until it is rebuilt; otherwise it names rows that
            // moved and must not stay beside the table.
            if (cdx_of(*f) == cdx && cdx->changing()) {
                f->index_failed("the index could not be rebuilt");
                throw;
            }
            f->index.reset();
            std::error_code ec;
            fs::remove(f->companion(".cdx"), ec);
            f->set_index_flag(false);
            throw;
        }
    };
}

// ------------------------------------------------------------- Table::Impl

Table::Impl::~Impl() {
    if (temporary) {
        auto& list = file->temporary_orders;
        list.erase(std::remove(list.begin(), list.end(), temporary.get()), list.end());
    }
}

void Table::Impl::clear_order() {
    order.reset();
    order_name.clear();
    order_expr.reset();
    order_synced = false;
    if (temporary) {
        auto& list = file->temporary_orders;
        list.erase(std::remove(list.begin(), list.end(), temporary.get()), list.end());
        temporary.reset();
    }
}

void Table::Impl::require_order_sound() const {
    if (order && !temporary && !file->index_damage.empty()) index_damaged(*file);
}

void Table::Impl::reattach_order() {
    order_synced = false;
    if (temporary) {
        temporary->build(all_rows(*file));
        order = temporary->cursor();
        return;
    }
    if (order_name.empty()) {
        order.reset();
        return;
    }
    CdxIndex* cdx = cdx_of(*file);
    if (cdx && cdx->has_tag(order_name)) {
        order = cdx->cursor(order_name);
        order_expr = KeyExpr::try_parse(cdx->tag_expression(order_name), file->fields());
    } else {
        clear_order();
    }
}

// ------------------------------------------------------------------ Table

std::vector<std::string> Table::tags() const {
    std::vector<std::string> out;
    if (CdxIndex* cdx = cdx_of(*d->file))
        for (const auto& n : cdx->tags()) out.push_back(lower(n));
    return out;
}

std::string Table::tag_expression(std::string_view tag) const {
    CdxIndex* cdx = cdx_of(*d->file);
    if (!cdx || !cdx->has_tag(tag))
        throw Error(errc::index_missing, "Index tag '" + std::string(tag) + "' is not found.");
    return cdx->tag_expression(tag);
}

std::string Table::order() const { return d->order_name; }

void Table::set_order(std::string_view tag) {
    if (tag.empty()) {
        d->clear_order();
        return;
    }
    CdxIndex* cdx = cdx_of(*d->file);
    if (!d->file->index_damage.empty()) index_damaged(*d->file);
    if (!cdx || !cdx->has_tag(tag))
        throw Error(errc::index_missing, "Index tag '" + std::string(tag) + "' is not found.");
    auto cursor = cdx->cursor(tag);
    auto expr = KeyExpr::try_parse(cdx->tag_expression(tag), fields());
    d->clear_order();
    d->order = std::move(cursor);
    d->order_name = lower(tag);
    d->order_expr = std::move(expr);
    // The cursor stays on its row; the next move finds it in the order.
}

// A seek starts from what is on disk now (other workstations may have
// written) and stands the order cursor on the first key at or after `key`.
std::uint32_t Table::Impl::begin_seek(std::string_view key, bool* prefix) {
    require_order_sound();
    file->commit_row();
    // An exclusive seek costs no system call otherwise; its lock is renewed
    // when the cursor moves to the top or the bottom. A shared one renews it
    // now and then: a seek costs a few reads and no more.
    if (!file->exclusive()) file->renew_lock_now_and_then();
    file->drop_cache();
    file->refresh_count();
    file->next_read_is_jump();
    bof = false;
    found = false;
    return order->seek(key, prefix);
}

bool Table::seek(std::string_view key) {
    if (!d->order) no_order(*this, "seek");
    Impl& m = *d;
    bool prefix = false;
    const std::uint32_t sought = m.begin_seek(key, &prefix);
    std::uint32_t r = m.known_row(sought, +1);
    // The first visible row among those whose key begins with the text.
    for (bool first = true; r != 0; first = false) {
        m.synced_on(r);
        if (!(first && r == sought ? prefix : begins_with(m.order->current_key(), key))) break;
        if (m.accept(r)) {
            m.found = true;
            return true;
        }
        r = m.neighbour(r, +1);
    }
    m.set_eof();
    return false;
}

bool Table::seek_near(std::string_view key) {
    if (!d->order) no_order(*this, "seek");
    Impl& m = *d;
    bool prefix = false;
    const std::uint32_t sought = m.begin_seek(key, &prefix);
    std::uint32_t r = m.known_row(sought, +1);
    for (bool first = true; r != 0; first = false) {
        m.synced_on(r);
        if (m.accept(r)) {
            m.found = first && r == sought ? prefix : begins_with(m.order->current_key(), key);
            return m.found;
        }
        r = m.neighbour(r, +1);
    }
    m.set_eof();
    return false;
}

bool Table::found() const { return d->found; }

void Table::reindex(const std::vector<TagDef>& tags) {
    TableFile& f = *d->file;
    if (!f.exclusive())
        throw Error(errc::exclusive_required,
                    "File must be opened exclusively to reindex: " + path().string());
    f.commit_row();
    if (tags.empty()) {
        remove_index(f);
    } else {
        build_index(f, tags);
    }
    d->reattach_order();
}

void Table::set_temporary_order(std::string_view expr) {
    d->file->commit_row();  // the order is built from the rows as written
    auto mo = std::make_shared<MemoryOrder>(expr, fields());
    mo->build(all_rows(*d->file));
    d->clear_order();
    d->temporary = mo;
    d->file->temporary_orders.push_back(mo.get());
    d->order = mo->cursor();
    d->order_expr = mo->expr();
}

std::string Table::key_of(const Table& other) const {
    if (!d->order) no_order(*this, "key_of");
    if (!d->order_expr)
        throw Error(errc::index_expression,
                    "The key expression of tag " + d->order_name + " cannot be evaluated here");
    const char* rec = other.d->current();
    const TableFile& of = *other.d->file;
    std::string_view row = rec ? std::string_view(rec, static_cast<std::size_t>(of.record_length()))
                               : std::string_view(of.blank_record());
    return d->order_expr->evaluate_by_name(other.fields(), row);
}

}  // namespace xbase
