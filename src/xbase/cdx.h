#pragma once

// The structural compound index (.cdx) beside a table: 512-byte pages, a tag
// directory that is itself a compact index, and one B-tree per tag with
// compressed leaves. The files must stay readable by other xBase tools.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/index_hooks.h"
#include "xbase/key_expr.h"
#include "xbase/table.h"

namespace xbase {

namespace fs = std::filesystem;

enum class KeyType { character, numeric, date };

// Numeric and date keys (written by other programs): an IEEE double, big
// endian, sign bit flipped for values >= 0 and every bit inverted for values
// < 0, so that byte order is numeric order. Dates are Julian day numbers.
std::string encode_numeric_key(double value);
double decode_numeric_key(std::string_view key);  // 8 bytes

struct CdxTagInfo {
    std::string name;  // upper case, as in the directory
    std::string expr;
    std::string for_expr;  // empty when the tag has no FOR condition
    int key_length = 0;
    bool descending = false;
    bool unique = false;
    KeyType key_type = KeyType::character;
    // Ascending concatenation of character fields without FOR or UNIQUE:
    // the only form this engine can keep up to date.
    bool maintainable = false;
};

// What an index file written by this engine says of itself. `recorded` is
// false for files of other writers, which carry none of it.
struct CdxState {
    bool recorded = false;
    bool changing = false;   // a change was under way and never finished
    std::uint32_t rows = 0;  // table rows the index covers when no change is under way
    std::uint64_t changes = 0;
};

// Why an index in this state does not match a table of `rows` rows (a
// change to it never finished, or it covers other rows); "" when it does.
std::string out_of_step(const CdxState& st, std::uint32_t rows);

// (recno, record bytes) one row at a time; false at the end.
using RowReader = std::function<bool(std::uint32_t& recno, std::string& record)>;

class CdxIndex : public IndexMaintainer {
public:
    // Opens an index file of a table with these fields. Raises
    // Error(file_missing) when absent and Error(damaged) when the header or
    // the tag directory is broken; pages are read on demand later, and a
    // broken page raises Error(damaged) when it is reached.
    static std::unique_ptr<CdxIndex> open(const fs::path& path,
                                          const std::vector<FieldInfo>& fields, bool writable);
    // The same over a file image held in memory (read-only).
    static std::unique_ptr<CdxIndex> open_bytes(std::string bytes,
                                                const std::vector<FieldInfo>& fields);

    // Writes a new index file with these tags, in this order, from the rows.
    // The file is written beside its final name and then moved over it, so a
    // failed build leaves no half file. Raises Error(index_expression) for a
    // key expression outside the supported form, before anything is written.
    // `synced`: the file reaches the disk before its rename (not for the
    // index of a scratch table).
    static void build(const fs::path& path, const std::vector<FieldInfo>& fields,
                      const std::vector<TagDef>& tags, const RowReader& rows, bool synced = true);
    // The same under the given name, synced, without the final rename (the
    // caller renames it when the table beside it is ready).
    static void build_beside(const fs::path& path, const std::vector<FieldInfo>& fields,
                             const std::vector<TagDef>& tags, const RowReader& rows,
                             bool synced = true);
    // The same into a file image in memory.
    static std::string build_bytes(const std::vector<FieldInfo>& fields,
                                   const std::vector<TagDef>& tags, const RowReader& rows);

    ~CdxIndex() override;
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    // Tag names in the order the tags were created.
    std::vector<std::string> tags() const;
    bool has_tag(std::string_view name) const;                // without regard to case
    const CdxTagInfo& tag_info(std::string_view name) const;  // Error(index_missing) if absent
    std::string tag_expression(std::string_view name) const;
    // Every tag's name and expression in creation order: what a rebuild takes.
    std::vector<TagDef> tag_defs() const;

    // A walk over one tag in its order (descending tags walk backwards).
    std::unique_ptr<OrderCursor> cursor(std::string_view tag) const;

    // Name of the first tag this engine cannot keep up to date, "" when all can.
    std::string unmaintainable_tag() const;

    // Single-key maintenance of a maintainable tag.
    void insert_key(std::string_view tag, std::string_view key, std::uint32_t recno);
    bool remove_key(std::string_view tag, std::string_view key, std::uint32_t recno);

    // IndexMaintainer. Both refuse with Error(index_expression), changing
    // nothing, when the file holds a tag that cannot be maintained.
    void on_append(std::uint32_t recno, std::string_view record) override;
    void on_change(std::uint32_t recno, std::string_view old_record,
                   std::string_view new_record) override;
    // Writes the changed pages and tag headers and syncs them; the change
    // mark, set before the first page, stays until finish_change.
    void flush() override;
    // The index of a scratch table: flush writes its pages without waiting
    // for the disk.
    void set_unsynced();
    bool writable() const;
    // Pages changed in memory and not yet written.
    bool has_unwritten() const;
    // The change mark is set by this process and not yet cleared.
    bool changing() const;
    // Shared writes: the pages of one operation, new pages first. When a
    // write fails the operation is undone (the added pages cut off, the
    // cache dropped, the mark cleared where no page in use was reached) and
    // the error raised.
    void write_change(std::uint32_t table_rows);
    // The table has been written: clears the mark and records the table's rows.
    void finish_change(std::uint32_t table_rows);
    // Forgets changes made in memory and not written (a refused operation).
    void abandon();
    // The state block as the file holds it now.
    CdxState state() const;
    // The state block as last read or written by this process (no read).
    CdxState known_state() const;
    // Sets the change mark without writing pages (a change the index could
    // not follow): the file is known to be out of step until it is rebuilt.
    void mark_changing();

    // Drops every cached page that is not dirty and reads the file's size and
    // the tags' roots again, so that the next reads see what another writer
    // put in the file. Cursors find their place again by key.
    void discard_cache();
    // The same only when the file changed since the pages were read (one
    // read of the header tells); true when the pages were dropped.
    bool revalidate();
    // The next check looks at the file's size as well as its header (the
    // table's rows changed: another program may have added pages).
    void check_size_next();
    // Shared mode: guard(true) takes the table's read lock, guard(false)
    // gives it back. Cursors hold it while they read pages from the file,
    // and check their cached pages against the file under it.
    // hold() is nonzero while the table's read lock is held over a piece of
    // work and nobody can have written since it was taken: a check made
    // under one number is not made again under it.
    void set_reader_guard(std::function<void(bool)> guard,
                          std::function<std::uint64_t()> hold = {});
    // Exclusive use: pages are read from a map of the file, without a system call.
    void map_reads();
    // Pages read from the file so far (for tests of the read paths), and
    // reads of the header made to check the cached pages.
    std::uint64_t page_reads() const;
    std::uint64_t header_reads() const;

    struct Impl;

private:
    explicit CdxIndex(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> d;
};

// Decoded pages an index file keeps before it writes its changed pages and
// drops its leaves (1024 unless set; at least 4). For tests that must pass
// the limit with small tables; it applies to indexes opened afterwards.
void set_page_cache_limit(std::size_t leaves);

// A temporary order kept in memory for one run: the (key, recno) pairs of a
// key expression, sorted by key bytes then record number.
class MemoryOrder : public IndexMaintainer {
public:
    MemoryOrder(std::string_view expr, const std::vector<FieldInfo>& fields);
    ~MemoryOrder() override;

    void build(const RowReader& rows);  // replaces the contents
    void insert(std::string_view key, std::uint32_t recno);
    bool remove(std::string_view key, std::uint32_t recno);
    std::size_t size() const;
    const KeyExpr& expr() const;

    std::unique_ptr<OrderCursor> cursor() const;

    void on_append(std::uint32_t recno, std::string_view record) override;
    void on_change(std::uint32_t recno, std::string_view old_record,
                   std::string_view new_record) override;
    void flush() override {}  // nothing is ever written

    struct State;

private:
    std::shared_ptr<State> s_;
};

}  // namespace xbase
