#pragma once

// Free tables in the xBase format (.dbf with its .fpt memo file and its
// structural .cdx index). The files are the system's stored data and its
// transfer format, so they must stay readable by other xBase tools.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"

namespace xbase {

namespace fs = std::filesystem;

// One row of a field list: what a table is created from.
struct FieldSpec {
    std::string name;  // at most 10 ASCII characters
    char type = 'C';   // created: C N M G; read as well: D L F I Y T B and 0 (_NullFlags)
    int width = 0;     // M and G take 4 bytes in the row
    int decimals = 0;
};
using Structure = std::vector<FieldSpec>;

struct FieldInfo {
    std::string name;  // as stored (upper case in files we write)
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;  // inside the record; the deletion flag is at 0
    std::uint8_t flags = 0;
};

// A tag of the structural index: its name and its key expression.
struct TagDef {
    std::string name;
    std::string expr;
};

enum class OpenMode { shared, exclusive };

// Program-wide switch: deleted rows are hidden from navigation (the default).
void set_deleted_hidden(bool hidden);
bool deleted_hidden();

class TableFile;  // the file object shared by every cursor on one file in this process
class OrderCursor;

// A cursor on an open table. Several cursors (aliases) may stand on one file;
// a write through one is seen at once through the others.
class Table {
public:
    // Creates an empty table, with a memo file when it has M or G fields.
    // Replaces an existing table of that name together with its .fpt and .cdx;
    // fails with file_in_use when that table is open anywhere.
    static void create(const fs::path& dbf_path, const Structure& fields);
    // file_missing when absent, file_in_use when an exclusive open meets
    // another open (here or in another process), not_a_table / damaged on bad files.
    static std::unique_ptr<Table> open(const fs::path& dbf_path, OpenMode mode = OpenMode::shared);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const fs::path& path() const;
    OpenMode mode() const;

    // Structure.
    const std::vector<FieldInfo>& fields() const;
    Structure structure() const;
    int field_index(std::string_view name) const;  // -1 when absent; case-insensitive
    const FieldInfo& field(int index) const;
    int code_page_mark() const;  // header byte 29

    // Navigation in the current order (record order until an order is set).
    std::uint32_t record_count() const;  // deleted rows included
    std::uint32_t recno() const;         // record_count() + 1 at end of file
    bool eof() const;
    bool bof() const;
    void go_top();
    void go_bottom();
    void go(std::uint32_t recno);  // any record, deleted or filtered; past the end = EOF
    void skip(long n = 1);
    bool deleted() const;  // the current row carries the deletion mark

    // Per-cursor filter, respected by top, bottom, skip and seek. Empty clears it.
    void set_filter(std::function<bool(const Table&)> accept);
    // Visits the rows from the top in the current order until body returns false.
    // include_deleted overrides the program-wide switch for this scan alone.
    void scan(const std::function<bool(Table&)>& body, bool include_deleted = false);

    // Fields of the current row; at end of file every field reads blank.
    // str: C padded as stored, N/F the stored text, D "YYYYMMDD", L one byte,
    // M/G the memo contents (bytes), other binary types as text.
    std::string str(int index) const;
    std::string str(std::string_view name) const;
    // num: N/F parsed like VAL (leading blanks skipped, blank gives 0, stops at
    // the first byte that is not part of the number); I, Y, B converted.
    double num(int index) const;
    double num(std::string_view name) const;
    bool logical(int index) const;
    bool logical(std::string_view name) const;

    // C: cut (never inside a double-byte character) and padded to the width;
    // M/G: stored in the memo file; N/F: parsed like VAL, then formatted
    // (refused as below when it does not fit); D/L: stored as given, cut and
    // padded.
    void replace(int index, std::string_view bytes);
    void replace(std::string_view name, std::string_view bytes);
    // N/F: right-aligned with the field's decimals. A value that does not fit
    // its field (width and decimals; I and Y their range) raises
    // numeric_overflow and changes nothing: never a cut value or '*'.
    void replace(int index, double value);
    void replace(std::string_view name, double value);

    // Changes collect in the current row's record buffer and reach the file
    // in one write of the whole row: when a cursor of the table moves, another
    // row is changed or appended, at commit and flush, and when the cursor
    // closes. Until then every cursor of this process reads the row as
    // changed, and other processes read it as it was. A write that fails
    // raises there and leaves the row as it was on disk.
    void commit();
    void append_blank();  // a blank row after the last, stood on; written whole as above
    void remove();        // logical delete of the current row
    void recall();

    // Whole-table operations.
    // Exclusive; keeps row order, compacts the memo file, rebuilds tags. A
    // pack whose files cannot be put in place once it has committed raises,
    // and the table takes no writes until it is opened again (that open
    // finishes the pack); a folder that cannot be synced raises too.
    void pack();
    // Exclusive. Interrupted, it leaves a table that opens, with its index
    // marked out of step until rebuilt.
    void zap();
    void copy_structure(const fs::path& to) const;  // with its memo file, no tags
    // Exclusive only (nothing otherwise): the table holds working rows that
    // are made again from the stored data whenever it is used, and need not
    // survive a crash. Its index, rebuilt after a zap and written at a
    // flush, goes to the file without waiting for the disk, so a power cut
    // may leave it out of step; a process that dies still leaves the mark.
    void set_scratch();
    // Rows visible in the current order (filter and the deleted switch apply).
    void copy_to(const fs::path& to) const;
    // Rows of another table appended by field name, or by field position. A
    // value that does not fit its field stops the append before that row.
    void append_from(const fs::path& from, bool by_position = false);
    void flush();

    // The structural index.
    std::vector<std::string> tags() const;  // in creation order
    std::string tag_expression(std::string_view tag) const;
    std::string order() const;             // "" in record order
    void set_order(std::string_view tag);  // "" for record order
    // Prefix seek on the current order: stands on the first row whose key begins
    // with key (its trailing blanks included; "" matches the first row).
    // Not found: end of file, false.
    bool seek(std::string_view key);
    // Stands on the first row whose key is at or after key; true on a prefix match.
    bool seek_near(std::string_view key);
    bool found() const;  // result of the last seek
    // Deletes the index file and builds the given tags in this order (exclusive).
    void reindex(const std::vector<TagDef>& tags);
    // An order for this cursor only, kept in memory and never written beside the table.
    void set_temporary_order(std::string_view expr);
    // The current order's key expression evaluated on another table's current
    // row, taking its fields by name.
    std::string key_of(const Table& other) const;

private:
    Table(std::shared_ptr<TableFile> file, OpenMode mode);
    struct Impl;
    std::unique_ptr<Impl> d;
    friend struct TableAccess;  // the xbase layer's own reach into the cursor (table_impl.h)
};

// Shared mode: the reads of one short piece of work (many seeks on a table,
// say) under one read lock. Other processes' writes to the table wait until
// it ends, so the seeks inside it look at the header and the index once
// instead of each time. Writes of this process inside it are seen as ever.
// Nothing in exclusive mode. Never held across user input.
class ReadHold {
public:
    explicit ReadHold(Table& t);
    ~ReadHold();
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    std::shared_ptr<TableFile> file_;
};

// A file of that name in folder, found without regard to case; the exact
// path (folder / name) when none exists.
fs::path find_nocase(const fs::path& folder, std::string_view name);

}  // namespace xbase
