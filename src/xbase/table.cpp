/*
 * Implements a cursor over a table file: moving through rows, reading and converting fields,
 * changing rows and copying between tables. The position lives in Impl, while storage, locking and
 * caching are left to a TableFile. A move first commits the changed row, then asks first_candidate
 * or neighbour for a row number, in file order or in the current order, and repeats until accept
 * passes one. Reads take the current record's bytes and decode them by field type; replace encodes
 * into a buffer and hands it to the file. order_synced and order_changes tell whether the order's
 * cursor still stands on the current row.
 */
#include "xbase/table.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/table_file.h"
#include "xbase/table_impl.h"

namespace xbase {

namespace {

// One setting for the whole process; a table can override it for itself through show_deleted.
std::atomic<bool> g_deleted_hidden{true};

// Folds only the letters a to z, so bytes of other alphabets have to be identical.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Type B has two meanings told apart by width: 10 is a memo pointer, otherwise a binary double.
// Callers test this before they switch on the type.
bool is_memo(const FieldInfo& f) {
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' ||
           (f.type == 'B' && f.width == 10);
}

// Copied with memcpy because a field may start at any offset in the record, aligned or not.
std::int32_t get_i32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);  // little-endian host
    return static_cast<std::int32_t>(v);
}
std::int64_t get_i64(const char* p) {
    std::int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
double get_f64(const char* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

// Julian day number of a civil date, and back.
long jdn(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end of the year. For 1 January
    // 2000, a is 1, yy is 6799 and mm is 10, and the result is 2451545.
    long a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
// Undoes jdn by taking off whole centuries, then years, then months counted from March: 2451545
// gives b = 67, dd = 99, e = 306 and mm = 10, which is 1 January 2000.
void civil(long j, int& y, int& m, int& d) {
    long a = j + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long dd = (4 * c + 3) / 1461;
    long e = c - 1461 * dd / 4;
    long mm = (5 * e + 2) / 153;
    d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
    m = static_cast<int>(mm + 3 - 12 * (mm / 10));
    y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

// With no decimals declared, the shortest text that reads back as the same double is used instead
// of a rounded one.
std::string fixed_text(double v, int decimals) {
    char buf[400];
    auto r = decimals > 0
                 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals)
                 : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

[[noreturn]] void overflow(const FieldInfo& f) {
    throw Error(errc::numeric_overflow, "Numeric overflow: the value does not fit " + f.name);
}

// Encodes a value into the field's bytes (out holds f.width bytes). Memo
// fields are not handled here. Returns false on a numeric overflow, leaving '*'.
bool encode_number(const FieldInfo& f, double v, char* out) {
    switch (f.type) {
        case 'N':
        case 'F':
            return format_number(v, f.width, f.decimals, out);
        case 'I': {
            double r = std::round(v);
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused too. The range is checked before the cast because casting a double outside
            // it is undefined.
            if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
                std::memset(out, 0, 4);
                return false;
            }
            auto i = static_cast<std::int32_t>(r);
            std::memcpy(out, &i, 4);
            return true;
        }
        case 'Y': {
            // Currency is a 64-bit count of ten-thousandths: 12.34567 is stored as 123457.
            double r = std::round(v * 10000.0);
            if (!(std::fabs(r) < 9.2e18)) {
                std::memset(out, 0, 8);
                return false;
            }
            auto i = static_cast<std::int64_t>(r);
            std::memcpy(out, &i, 8);
            return true;
        }
        case 'B':
            std::memcpy(out, &v, 8);
            return true;
        default:
            throw Error(errc::type_mismatch, "Data type mismatch: " + f.name);
    }
}

bool encode_text(const FieldInfo& f, std::string_view s, char* out) {
    const auto w = static_cast<std::size_t>(f.width);
    switch (f.type) {
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
        case 'B':
            // Text that holds no number counts as 0 here, as parse_val returns that.
            return encode_number(f, parse_val(s), out);
        case 'T': {
            // "YYYYMMDDhhmmss"; blank gives an empty datetime.
            std::string_view t = trim(s);
            std::memset(out, 0, 8);
            if (t.empty()) return true;
            int v[6] = {0, 0, 0, 0, 0, 0};
            const int len[6] = {4, 2, 2, 2, 2, 2};
            std::size_t at = 0;
            // The text may stop early, and the remaining parts stay 0: "20240315" is midnight on
            // that day.
            for (int k = 0; k < 6 && at < t.size(); ++k) {
                for (int c = 0; c < len[k] && at < t.size(); ++c, ++at) {
                    if (t[at] < '0' || t[at] > '9')
                        throw Error(errc::type_mismatch, "Data type mismatch: " + f.name);
                    v[k] = v[k] * 10 + (t[at] - '0');
                }
            }
            // A missing month or day counts as 1, so "2024" means 1 January 2024.
            auto day = static_cast<std::int32_t>(jdn(v[0], v[1] ? v[1] : 1, v[2] ? v[2] : 1));
            // Milliseconds since midnight: 13:45:30 gives 49530 seconds and is stored as 49530000.
            auto ms = static_cast<std::int32_t>(((v[3] * 60 + v[4]) * 60 + v[5]) * 1000);
            std::memcpy(out, &day, 4);
            std::memcpy(out + 4, &ms, 4);
            return true;
        }
        case '0':
        case 'Q': {
            // These bytes are cut at the width wherever that falls; a shorter value is filled with
            // zero bytes for type 0 and with spaces for Q.
            std::size_t n = std::min(w, s.size());
            std::memcpy(out, s.data(), n);
            std::memset(out + n, f.type == '0' ? 0 : ' ', w - n);
            return true;
        }
        default: {
            // C, D, L, V: cut without splitting a double-byte character, padded.
            std::size_t n = safe_cut_length(s, w);
            std::memcpy(out, s.data(), n);
            std::memset(out + n, ' ', w - n);
            return true;
        }
    }
}

// Field bytes buffer: on the stack for the usual widths.
struct FieldBuf {
    explicit FieldBuf(std::size_t n) : size(n) {
        if (n > sizeof small) big.resize(n);
    }
    // Works out the address on each call instead of storing it, so a copied or moved buffer does
    // not point into another one.
    char* data() { return size > sizeof small ? big.data() : small; }
    std::string_view view() { return {data(), size}; }
    char small[256];
    std::string big;
    std::size_t size;
};

}  // namespace

void set_deleted_hidden(bool hidden) { g_deleted_hidden = hidden; }
bool deleted_hidden() { return g_deleted_hidden; }

// Begins a hold on the table's file that lasts as long as this object; the destructor ends it,
// also when an exception leaves the scope.
ReadHold::ReadHold(Table& t) : file_(TableAccess::impl(t).file) { file_->begin_hold(); }

ReadHold::~ReadHold() {
    try {
        file_->end_hold();
    } catch (...) {
        // Giving a lock back cannot fail in a way worth raising from here.
    }
}

// Returns the path as it exists on disk, or the name as given when nothing matches, so the caller
// can create the file or report it missing.
fs::path find_nocase(const fs::path& folder, std::string_view name) {
    fs::path exact = folder / fs::path(std::string(name));
    std::error_code ec;
    // An exact match wins over names that differ in case and avoids reading the folder.
    if (fs::exists(exact, ec)) return exact;
    // Read with readdir: a directory_iterator builds a path per entry, and
    // this runs for every missing companion file.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return exact;
    fs::path found = exact;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        if (equal_nocase(n, name)) {
            found = folder / fs::path(std::string(n));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// ------------------------------------------------------------- Table::Impl

bool Table::Impl::hide_deleted() const { return show_deleted == 0 && g_deleted_hidden; }

// Null at end of file or when the row number is out of range. The readers and writers below rely
// on this one test for "no row".
const char* Table::Impl::current() const {
    if (eof || recno == 0 || recno > file->count()) return nullptr;
    return file->record(recno);
}

// The end of file position is one past the last known row. The order's cursor has no entry there,
// so it is marked as out of step.
void Table::Impl::set_eof() {
    eof = true;
    recno = file->count() + 1;
    order_synced = false;
}

void Table::Impl::synced_on(std::uint32_t r) {
    (void)r;
    order_synced = true;
    // Kept so that neighbour() can tell whether the file changed since the order's cursor was
    // placed.
    order_changes = file->change_count();
}

// Moves onto the row before judging it, because the filter reads the fields through the table's
// current position. A refused row therefore stays current until the caller moves on or restores
// the position.
bool Table::Impl::accept(std::uint32_t r) {
    recno = r;
    eof = false;
    if (hide_deleted() && file->record(r)[0] == '*') return false;
    if (filter && !filter(*self)) return false;
    return true;
}

// An entry of the order whose row is not (yet) in the table is passed over.
std::uint32_t Table::Impl::known_row(std::uint32_t r, int dir) {
    while (r != 0 && r > file->count()) {
        // The entry may belong to a row that another process has just appended, so the count is
        // read again before the entry is passed over.
        file->refresh_count();
        if (r <= file->count()) break;
        r = dir > 0 ? order->next() : order->prev();
    }
    return r;
}

// The row where a walk in direction dir starts, before deletion marks and the filter are
// considered; 0 when there is none.
std::uint32_t Table::Impl::first_candidate(int dir) {
    if (order) {
        std::uint32_t r = known_row(dir > 0 ? order->first() : order->last(), dir);
        if (r != 0) synced_on(r);
        return r;
    }
    std::uint32_t n = file->count();
    return n == 0 ? 0 : (dir > 0 ? 1 : n);
}

std::uint32_t Table::Impl::neighbour(std::uint32_t r, int dir) {
    if (order) {
        // The order's cursor can step directly only if it still stands on r and the file has not
        // changed since. Otherwise it is placed again by the key computed from the record.
        if (!order_synced || order_changes != file->change_count()) {
            const char* rec = r <= file->count() ? file->record(r) : nullptr;
            // A row that is gone or has no entry in the order has no neighbour, so the walk ends
            // here.
            if (!rec || !order->position_at(r, std::string_view(rec, static_cast<std::size_t>(
                                                                         file->record_length()))))
                return 0;
        }
        std::uint32_t n = known_row(dir > 0 ? order->next() : order->prev(), dir);
        if (n == 0) {
            // The order's cursor has run off its end and no longer matches the table's row.
            order_synced = false;
            return 0;
        }
        synced_on(n);
        return n;
    }
    if (dir > 0) {
        // Other processes' appends are seen once the cursor passes the known end.
        if (r + 1 > file->count()) file->refresh_count();
        // Returns 0 past the last row, which the callers turn into end or beginning of file.
        return r + 1 <= file->count() ? r + 1 : 0;
    }
    return r > 1 ? r - 1 : 0;
}

void Table::Impl::top() {
    require_order_sound();
    // The pending row is written before the cache is dropped and the count read again, so the walk
    // below starts from current contents and includes this table's own change.
    file->commit_row();
    file->renew_lock();
    file->drop_cache();
    file->refresh_count();
    bof = false;
    std::uint32_t r = first_candidate(+1);
    while (r != 0 && !accept(r)) r = neighbour(r, +1);
    if (r == 0) {
        set_eof();
        // With no visible row, both ends are reported at once.
        bof = true;
    }
}

void Table::Impl::bottom() {
    require_order_sound();
    file->commit_row();
    file->renew_lock();
    file->drop_cache();
    file->refresh_count();
    bof = false;
    // Same walk as in top(), from the other end: rows that are hidden or filtered out are passed
    // over towards the front.
    std::uint32_t r = first_candidate(-1);
    while (r != 0 && !accept(r)) r = neighbour(r, -1);
    if (r == 0) {
        set_eof();
        bof = true;
    }
}

// Each step counts one visible row, however many hidden ones lie between. skip(0) only commits the
// pending row.
void Table::Impl::skip(long n) {
    require_order_sound();
    file->commit_row();
    if (n > 0) {
        bof = false;
        for (long i = 0; i < n && !eof; ++i) {
            std::uint32_t r = neighbour(recno, +1);
            while (r != 0 && !accept(r)) r = neighbour(r, +1);
            if (r == 0) set_eof();
        }
    } else if (n < 0) {
        for (long i = 0; i < -n; ++i) {
            std::uint32_t r;
            // accept() changes recno while it tries rows, so the starting row is remembered for
            // the case that none is found.
            std::uint32_t from = recno;
            if (eof) {
                // Going back from end of file lands on the last visible row, which counts as the
                // first step.
                r = first_candidate(-1);
            } else {
                r = neighbour(recno, -1);
            }
            while (r != 0 && !accept(r)) r = neighbour(r, -1);
            if (r == 0) {
                // Before the first row: BOF, standing on the first visible row.
                bof = true;
                if (eof) {
                    set_eof();
                } else {
                    recno = from;
                    eof = false;
                    // The order's cursor went past its first entry, so the next move has to place
                    // it again.
                    order_synced = false;
                }
                return;
            }
            bof = false;
        }
    }
}

// ------------------------------------------------------------------ Table

Table::Table(std::shared_ptr<TableFile> file, OpenMode mode) : d(std::make_unique<Impl>()) {
    d->self = this;
    d->file = std::move(file);
    d->mode = mode;
}

Table::~Table() {
    // Gives up this table's claim on a pending row, identified by the same pointer that replace()
    // and append_blank() pass as owner. The file object may be shared with other tables and can
    // outlive this one.
    if (d && d->file) d->file->release_row(d.get());
}

void Table::create(const fs::path& dbf_path, const Structure& fields) {
    fs::path folder = dbf_path.parent_path();
    // If a file with this name in other letter case exists, that file is the target, not a second
    // one beside it.
    fs::path target = find_nocase(folder, dbf_path.filename().string());
    TableFile::create(target, fields);
}

std::unique_ptr<Table> Table::open(const fs::path& dbf_path, OpenMode mode) {
    fs::path target = find_nocase(dbf_path.parent_path(), dbf_path.filename().string());
    auto file = TableFile::acquire(target, mode);
    // The file object may already be in use by another table, in which case its index is attached
    // and must not be attached again.
    if (!file->index_attached) attach_index(*file);
    std::unique_ptr<Table> t(new Table(std::move(file), mode));
    // A freshly opened table stands on its first visible row, or at end of file when there is
    // none.
    t->go_top();
    return t;
}

const fs::path& Table::path() const { return d->file->path(); }
OpenMode Table::mode() const { return d->mode; }
const std::vector<FieldInfo>& Table::fields() const { return d->file->fields(); }

// System fields are left out, so a table created from this structure starts without them.
Structure Table::structure() const {
    Structure s;
    for (const auto& f : fields()) {
        if (f.flags & 0x01) continue;  // system fields (_NullFlags)
        s.push_back({f.name, f.type, f.width, f.decimals});
    }
    return s;
}

int Table::field_index(std::string_view name) const { return d->file->find_field(name); }

const FieldInfo& Table::field(int index) const {
    const auto& fs = fields();
    if (index < 0 || static_cast<std::size_t>(index) >= fs.size())
        throw Error(errc::field_not_found, "Field number out of range: " + std::to_string(index));
    return fs[static_cast<std::size_t>(index)];
}

int Table::code_page_mark() const { return d->file->code_page_mark(); }

// Reads the count again to include rows from other processes; recno() at end of file goes by the
// last known count.
std::uint32_t Table::record_count() const { return d->file->refresh_count(); }

std::uint32_t Table::recno() const { return d->eof ? d->file->count() + 1 : d->recno; }
bool Table::eof() const { return d->eof; }
bool Table::bof() const { return d->bof; }
void Table::go_top() { d->top(); }
void Table::go_bottom() { d->bottom(); }
void Table::skip(long n) { d->skip(n); }

// Goes to the row even if it is deleted or filtered out, since accept() is not asked. A number
// outside 1 to the row count gives end of file.
void Table::go(std::uint32_t recno) {
    d->file->commit_row();
    if (recno > d->file->count()) d->file->refresh_count();
    d->bof = false;
    // The order's cursor is left where it was; the next skip places it on this row.
    d->order_synced = false;
    if (recno >= 1 && recno <= d->file->count()) {
        d->recno = recno;
        d->eof = false;
    } else {
        d->set_eof();
    }
}

bool Table::deleted() const {
    const char* rec = d->current();
    return rec && rec[0] == '*';
}

void Table::set_filter(std::function<bool(const Table&)> accept) { d->filter = std::move(accept); }

void Table::scan(const std::function<bool(Table&)>& body, bool include_deleted) {
    // Restores the counter even when body throws. A counter rather than a flag lets scans nest
    // without the inner one hiding deleted rows from the outer.
    struct Show {
        Impl& d;
        bool on;
        ~Show() {
            if (on) --d.show_deleted;
        }
    } show{*d, include_deleted};
    if (include_deleted) ++d->show_deleted;
    // skip() commits the row before leaving it, so changes made by body are written row by row.
    for (go_top(); !eof(); skip(1))
        if (!body(*this)) break;
}

static int checked_index(const Table& t, std::string_view name) {
    int i = t.field_index(name);
    if (i < 0)
        throw Error(errc::field_not_found, "Variable '" + std::string(name) + "' is not found.");
    return i;
}

// Text of the field as it is stored, without trimming. Memo fields are handled first because a B
// field of width 10 must not be read as a double.
std::string Table::str(int index) const {
    const FieldInfo& f = field(index);
    const char* rec = d->current();
    if (is_memo(f)) return rec ? d->file->read_memo(f, rec) : std::string();
    const auto w = static_cast<std::size_t>(f.width);
    switch (f.type) {
        case 'I':
            return rec ? std::to_string(get_i32(rec + f.offset)) : std::string();
        case 'Y': {
            if (!rec) return {};
            std::int64_t v = get_i64(rec + f.offset);
            bool neg = v < 0;
            // The magnitude is taken in unsigned arithmetic because negating the smallest 64-bit
            // value would overflow.
            std::uint64_t a =
                neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            char buf[32];
            // The sign is printed apart from the number, as -5 has a whole part of 0 and would
            // otherwise lose it: the result is -0.0005.
            std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "",
                          static_cast<unsigned long long>(a / 10000),
                          static_cast<unsigned long long>(a % 10000));
            return buf;
        }
        case 'B':
            return rec ? fixed_text(get_f64(rec + f.offset), f.decimals) : std::string();
        case 'T': {
            if (!rec) return {};
            std::int32_t day = get_i32(rec + f.offset);
            std::int32_t ms = get_i32(rec + f.offset + 4);
            // Both halves zero is the empty datetime, the form encode_text() writes for blank
            // text.
            if (day == 0 && ms == 0) return {};
            int y, m, dd;
            civil(day, y, m, dd);
            long s = ms / 1000;
            char buf[32];
            // The same "YYYYMMDDhhmmss" layout that encode_text() reads, so the text can be
            // written back; milliseconds are dropped.
            std::snprintf(buf, sizeof buf, "%04d%02d%02d%02ld%02ld%02ld", y, m, dd, s / 3600 % 100,
                          s / 60 % 60, s % 60);
            return buf;
        }
        default:
            // At end of file the result is as wide as the field, all blanks, except for type 0,
            // which gives an empty string.
            return rec ? std::string(rec + f.offset, w) : std::string(f.type == '0' ? 0 : w, ' ');
    }
}

std::string Table::str(std::string_view name) const { return str(checked_index(*this, name)); }

double Table::num(int index) const {
    const FieldInfo& f = field(index);
    const char* rec = d->current();
    if (!rec) return 0.0;
    const char* p = rec + f.offset;
    switch (f.type) {
        case 'I':
            return get_i32(p);
        case 'Y':
            return static_cast<double>(get_i64(p)) / 10000.0;
        case 'B':
            // A B field of width 10 holds a memo pointer, not a double, and counts as 0.
            return f.width == 8 ? get_f64(p) : 0.0;
        case 'N':
        case 'F':
        case 'C':
        case 'D':
        case 'V':
            return parse_val(std::string_view(p, static_cast<std::size_t>(f.width)));
        case 'L':
        case 'T':
        case '0':
        case 'Q':
            return 0.0;
        default:
            // The memo types left over are read as text first, so a memo holding "12.5" gives
            // 12.5.
            return parse_val(str(index));
    }
}

double Table::num(std::string_view name) const { return num(checked_index(*this, name)); }

bool Table::logical(int index) const {
    const FieldInfo& f = field(index);
    if (f.type != 'L') throw Error(errc::type_mismatch, "Data type mismatch: " + f.name);
    const char* rec = d->current();
    if (!rec) return false;
    char c = rec[f.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

bool Table::logical(std::string_view name) const { return logical(checked_index(*this, name)); }

// A value written into a nullable field makes it not null.
static void clear_null(TableFile& file, std::uint32_t recno, int index, const void* owner) {
    // Negative for a field that cannot be null, which then needs no change.
    int bit = file.null_bit(index);
    if (bit < 0) return;
    const FieldInfo* nf = file.null_flags_field();
    const char* rec = file.record(recno);
    char byte = rec[nf->offset + bit / 8];
    // Bit 10, for example, is bit 2 of the second flag byte, cleared with the mask ~4.
    char cleared = static_cast<char>(byte & ~(1 << (bit % 8)));
    if (cleared != byte)
        file.write(recno, nf->offset + bit / 8, std::string_view(&cleared, 1), owner);
}

// A value that does not fit its field is refused before anything changes:
// the row keeps what it held.
void Table::replace(int index, std::string_view bytes) {
    const FieldInfo& f = field(index);
    const char* rec = d->current();
    if (!rec) return;  // nothing to replace at end of file
    if (is_memo(f)) {
        std::string ptr;
        try {
            // The memo is stored first and returns the pointer bytes for the row. The current
            // record goes along because it holds the old pointer.
            ptr = d->file->write_memo(f, rec, bytes);
        } catch (const Error& e) {
            // The row's other changes go too: it stays whole as it was.
            if (e.code() != errc::read_only) d->file->discard_row(d->recno);
            throw;
        }
        d->file->write(d->recno, f.offset, ptr, d.get());
        clear_null(*d->file, d->recno, index, d.get());
        return;
    }
    FieldBuf buf(static_cast<std::size_t>(f.width));
    // The value is encoded into a separate buffer, so an overflow is raised before the record has
    // been touched.
    if (!encode_text(f, bytes, buf.data())) overflow(f);
    d->file->write(d->recno, f.offset, buf.view(), d.get());
    clear_null(*d->file, d->recno, index, d.get());
}

void Table::replace(std::string_view name, std::string_view bytes) {
    replace(checked_index(*this, name), bytes);
}

void Table::replace(int index, double value) {
    const FieldInfo& f = field(index);
    const char* rec = d->current();
    if (!rec) return;
    FieldBuf buf(static_cast<std::size_t>(f.width));
    if (!encode_number(f, value, buf.data())) overflow(f);
    d->file->write(d->recno, f.offset, buf.view(), d.get());
    clear_null(*d->file, d->recno, index, d.get());
}

void Table::replace(std::string_view name, double value) {
    replace(checked_index(*this, name), value);
}

void Table::commit() { d->file->commit_row(); }

void Table::append_blank() {
    std::uint32_t r = d->file->append(d->file->blank_record(), d.get(), &d->recno);
    d->recno = r;
    d->eof = false;
    d->bof = false;
    // The order's cursor still stands on the earlier row and must be placed again before the next
    // move.
    d->order_synced = false;
}

void Table::remove() {
    // Deleting only marks the first byte of the record; the row keeps its number and contents, and
    // recall() clears the mark.
    if (d->current()) d->file->write(d->recno, 0, "*", d.get());
}

void Table::recall() {
    if (d->current()) d->file->write(d->recno, 0, " ", d.get());
}

void Table::pack() {
    try {
        d->file->pack();
    } catch (...) {
        d->reattach_order();  // the index may have been replaced or dropped
        throw;
    }
    d->reattach_order();
    // Row numbers may have shifted, so the old position means nothing.
    go_top();
}

void Table::zap() {
    try {
        d->file->zap();
    } catch (...) {
        d->reattach_order();
        throw;
    }
    d->reattach_order();
    go_top();
}

void Table::copy_structure(const fs::path& to) const { Table::create(to, structure()); }

// Copies the visible rows in the current order, with deletion marks and memos. It moves this
// table's own cursor, although the method is const, and returns to the starting row at the end.
void Table::copy_to(const fs::path& to) const {
    Table::create(to, structure());
    auto dst = Table::open(to, OpenMode::exclusive);
    TableFile& out = *dst->d->file;
    // Source field of each destination field: same position among the non-system fields.
    std::vector<const FieldInfo*> src;
    for (const auto& f : fields())
        if (!(f.flags & 0x01)) src.push_back(&f);
    const auto& dfields = out.fields();

    auto* self = const_cast<Table*>(this);
    const bool was_eof = d->eof, was_bof = d->bof;
    // Saved before the walk, since go_top() and skip() overwrite the position.
    const std::uint32_t was = d->recno;
    std::string rec;
    for (self->go_top(); !d->eof; self->skip(1)) {
        rec = out.blank_record();
        const char* r = d->current();
        rec[0] = r[0];
        for (std::size_t j = 0; j < dfields.size(); ++j) {
            // The pairs match by index because the destination was created from structure(), which
            // lists the same fields in the same order.
            const FieldInfo& sf = *src[j];
            const FieldInfo& df = dfields[j];
            if (is_memo(sf)) {
                std::string data = d->file->read_memo(sf, d->current());
                // An empty memo leaves the pointer as the blank record has it.
                if (!data.empty()) {
                    // Memo pointers are block numbers of one memo file, so the contents are stored
                    // again in the destination and the new pointer is used.
                    std::string ptr = out.write_memo(df, rec.data(), data);
                    rec.replace(static_cast<std::size_t>(df.offset), ptr.size(), ptr);
                }
                // Fetched again so that the fields after a memo are not read through a pointer
                // taken before the memo calls.
                r = d->current();
            } else {
                // Types and widths are equal on both sides, so the raw bytes are copied and
                // nothing is converted or rounded.
                std::memcpy(rec.data() + df.offset, r + sf.offset,
                            static_cast<std::size_t>(df.width));
            }
        }
        out.append(rec);
    }
    dst->flush();
    d->bof = was_bof;
    if (was_eof) {
        d->set_eof();
    } else {
        self->go(was);
    }
}

// Adds the source's rows to this table, pairing fields by position or by name and converting where
// they differ. Destination fields without a partner keep the blank record's value.
void Table::append_from(const fs::path& from, bool by_position) {
    auto src = Table::open(from, OpenMode::shared);
    TableFile& in = *src->d->file;
    TableFile& out = *d->file;
    const auto& dfields = out.fields();
    // For each destination field the index of its source field, or -1 for none.
    std::vector<int> map(dfields.size(), -1);
    std::vector<int> src_visible;
    for (std::size_t i = 0; i < in.fields().size(); ++i)
        if (!(in.fields()[i].flags & 0x01)) src_visible.push_back(static_cast<int>(i));
    std::size_t pos = 0;
    for (std::size_t j = 0; j < dfields.size(); ++j) {
        if (dfields[j].flags & 0x01) continue;
        if (by_position) {
            if (pos < src_visible.size()) map[j] = src_visible[pos];
            // Advances even when the source has run out of fields, so later fields stay unpaired
            // rather than shift.
            ++pos;
        } else {
            int i = src->field_index(dfields[j].name);
            if (i >= 0 && !(in.fields()[static_cast<std::size_t>(i)].flags & 0x01)) map[j] = i;
        }
    }
    // Taken once, so rows added to the source during the loop are not read.
    const std::uint32_t n = in.refresh_count();
    std::string rec;
    for (std::uint32_t r = 1; r <= n; ++r) {
        // The position is set directly, in file order and without accept(), which is why deleted
        // rows are tested by hand below.
        src->d->recno = r;
        src->d->eof = false;
        if (deleted_hidden() && src->deleted()) continue;
        rec = out.blank_record();
        rec[0] = src->deleted() ? '*' : ' ';
        for (std::size_t j = 0; j < dfields.size(); ++j) {
            if (map[j] < 0) continue;
            const FieldInfo& df = dfields[j];
            const FieldInfo& sf = in.fields()[static_cast<std::size_t>(map[j])];
            char* dst = rec.data() + df.offset;
            const char* srec = src->d->current();
            if (is_memo(df)) {
                // Text from an ordinary field loses its trailing padding before it becomes a memo.
                std::string data =
                    is_memo(sf) ? in.read_memo(sf, srec) : std::string(rtrim(src->str(map[j])));
                if (!data.empty()) {
                    std::string ptr = out.write_memo(df, rec.data(), data);
                    std::memcpy(dst, ptr.data(), ptr.size());
                }
            } else if (sf.type == df.type && sf.width == df.width && sf.decimals == df.decimals) {
                // Equal type, width and decimals allow the raw bytes to be copied, which also
                // keeps values that conversion could alter.
                std::memcpy(dst, srec + sf.offset, static_cast<std::size_t>(df.width));
            } else {
                bool ok;
                bool src_numeric = sf.type == 'N' || sf.type == 'F' || sf.type == 'I' ||
                                   sf.type == 'Y' || sf.type == 'B';
                bool dst_numeric = df.type == 'N' || df.type == 'F' || df.type == 'I' ||
                                   df.type == 'Y' || df.type == 'B';
                // Numbers go through a double and are rounded to the destination's decimals, and
                // digits in a C field count as a number.
                if (dst_numeric && (src_numeric || sf.type == 'C')) {
                    ok = encode_number(df, src->num(map[j]), dst);
                } else if (dst_numeric || df.type == 'T') {
                    // Other types reach a number or a datetime as text; a date such as "20240315"
                    // becomes midnight of that day.
                    ok = encode_text(df, src->str(map[j]), dst);
                } else if (sf.type == 'C' || is_memo(sf)) {
                    ok = encode_text(df, src->str(map[j]), dst);
                } else {
                    // Numbers are right-aligned in their fields, so the blanks are taken off
                    // first: "   12" arrives in a character field as "12".
                    ok = encode_text(df, trim(src->str(map[j])), dst);
                }
                if (!ok) {
                    // The rows before stay appended; this one and the rest are not.
                    out.commit_row();
                    overflow(df);
                }
            }
        }
        out.append(rec);
    }
    out.commit_row();
    // Rows are committed in either mode, but the flush is done only when this table has the file
    // to itself.
    if (d->mode == OpenMode::exclusive) out.flush();
}

void Table::flush() { d->file->flush(); }

void Table::set_scratch() { d->file->set_scratch(); }

}  // namespace xbase
