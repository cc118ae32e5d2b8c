#pragma once

// The file object behind every cursor on one table in this process: the
// open .dbf and .fpt, their locks, the header, a small record cache, and the
// seam where the structural index attaches. Private to the xbase layer.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/index_hooks.h"
#include "xbase/table.h"

namespace xbase {

class CdxIndex;

// A .fpt memo file. Reads are straight from the file, writes go through at once.
class MemoFile {
public:
    // Opens an existing memo file; damaged when its header is not sound.
    MemoFile(const fs::path& path, bool writable);
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // Writes a fresh, empty memo file (512-byte header) and returns nothing.
    static void create(const fs::path& path, std::uint32_t block_size = 64);

    const fs::path& path() const { return path_; }
    std::uint32_t block_size() const { return block_size_; }
    int fd() const { return fd_; }

    // Contents of the memo at block (0 = empty); damaged when it does not fit the file.
    std::string read(std::uint32_t block, std::uint32_t* type = nullptr);
    // Stores data with the given type (1 text, 2 object) and returns its block;
    // reuses the blocks of old_block when the data fits them. Empty data gives 0.
    // The caller holds the append lock in shared mode.
    std::uint32_t write(std::uint32_t old_block, std::uint32_t type, std::string_view data);
    // Empties the file (zap).
    void truncate();
    // Takes over the descriptor of a freshly written file at the same path (pack).
    void adopt(int fd);
    // True when the memos at these blocks fill the file from its header to its
    // end with no block left over and none empty: a pack would free nothing.
    bool fully_referenced(std::vector<std::uint32_t> blocks);

private:
    std::uint64_t file_size();
    fs::path path_;
    int fd_ = -1;
    bool writable_ = false;
    std::uint32_t block_size_ = 64;
};

class TableFile : public std::enable_shared_from_this<TableFile> {
public:
    // The one file object of this table in the process; opened when no cursor
    // holds it yet. Throws file_missing, file_in_use, not_a_table, damaged.
    static std::shared_ptr<TableFile> acquire(const fs::path& dbf_path, OpenMode mode);
    // True when a file object for this path is alive in the process.
    static bool open_in_process(const fs::path& dbf_path);
    // Writes what this process holds of that table (its row being changed
    // included) when it is open here, so that a copy of its files is whole.
    static void flush_in_process(const fs::path& dbf_path);

    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // Writes a new empty table (and its memo file when it has M or G fields)
    // from a checked field list; the caller has made sure nobody holds it.
    static void create(const fs::path& dbf_path, const Structure& fields);

    const fs::path& path() const { return path_; }
    // A companion file (".fpt", ".cdx") of this table found without regard to
    // case; the lower-case name beside the table when none exists.
    fs::path companion(std::string_view ext) const;
    bool exclusive() const { return exclusive_; }
    bool writable() const { return writable_; }

    const std::vector<FieldInfo>& fields() const { return fields_; }
    // The field of that name, without regard to case (-1: none); the first
    // one when a file holds a name twice.
    int find_field(std::string_view name) const;
    int header_length() const { return header_length_; }
    int record_length() const { return record_length_; }
    int code_page_mark() const { return code_page_; }
    std::uint8_t file_type() const { return file_type_; }
    MemoFile* memo() { return memo_.get(); }

    // Records known to this process, a row being appended included.
    // refresh_count() re-reads the header in shared mode, where other
    // processes may have appended.
    std::uint32_t count() const { return count_ + (row_.append ? 1u : 0u); }
    std::uint32_t refresh_count();
    // Drops cached records that other processes may have rewritten (shared mode).
    void drop_cache();
    // The row read next is reached by a seek: read where it lies, not as the
    // start of a window of its neighbours (the next seek would drop them).
    void next_read_is_jump() { last_recno_ = kNoLastRow; }
    static constexpr std::uint32_t kNoLastRow = 0xFFFFFFFFu;
    // Takes the open lock again. A POSIX lock of the process goes when any
    // descriptor of the file closes (a copy of the file made while it is open
    // does that), so it is renewed at moments that cost a system call anyway.
    void renew_lock();
    // The same at most once in a while: for calls made many times a second
    // (shared seeks), where a system call each would be most of their cost.
    void renew_lock_now_and_then();

    // The bytes of record recno (1-based, <= count()), deletion flag first;
    // the row being changed as it now stands. Valid until the next call on
    // this object.
    const char* record(std::uint32_t recno);

    // ---- the row being changed ----
    // The changes of one row collect in its record buffer and reach the file
    // whole, in one write (commit_row): when a cursor moves, before another
    // row is changed or appended, at flush and when its cursor closes. Every
    // cursor of this process reads the row as changed at once; other
    // processes see it once it is written. In shared mode the write takes
    // the append lock and lays the changed bytes over the row as the file
    // holds it then, so that fields other processes wrote stay as they are.
    //
    // Changes bytes of record recno at offset (within the record). Raises,
    // keeping nothing, when the table refuses writes. owner is the cursor
    // that changes the row (its close writes the row).
    void write(std::uint32_t recno, int offset, std::string_view bytes,
               const void* owner = nullptr);
    // Starts a new row (record_length() bytes) after the last one and returns
    // its number. In shared mode the number is settled when the row is
    // written; *owner_recno follows it when another process appended first.
    std::uint32_t append(std::string_view record, const void* owner = nullptr,
                         std::uint32_t* owner_recno = nullptr);
    // Writes the row being changed. A write that is refused or fails leaves
    // the row on disk as it was and raises; this process then reads it as
    // it is on disk too (a row being appended is gone).
    void commit_row();
    bool row_pending() const { return row_.recno != 0; }
    // Drops the changes of row recno when it is the one being changed (a
    // write for it failed): the row stays as it was.
    void discard_row(std::uint32_t recno) {
        if (row_.recno == recno) row_.clear();
    }
    // The cursor goes: its row is written, and an error can only be told.
    void release_row(const void* owner);
    // A blank record: blanks, binary fields zeroed.
    const std::string& blank_record() const { return blank_; }

    // Memo contents for the field of this record (empty when no memo file).
    std::string read_memo(const FieldInfo& f, const char* record);
    // Stores a memo and returns the pointer bytes for the field. The memo
    // goes to new blocks: the blocks of a written row are never overwritten
    // before the row that points at the new ones is written (only blocks the
    // row being changed took itself are used again).
    std::string write_memo(const FieldInfo& f, const char* record, std::string_view data);
    std::uint32_t memo_pointer(const FieldInfo& f, const char* record) const;

    // Cached changes and the header to disk; the index flushed too.
    void flush();
    // Exclusive only. pack keeps the live rows in order and compacts the memo
    // file; the packed pair is written beside the originals and renamed over
    // them. Past its commit point a rename that keeps failing leaves the
    // finish to the next open, and the table takes no writes until then.
    // zap writes the count before it cuts the file, with the index marked
    // out of step until its rebuild. Both then call rebuild_tags when set.
    void pack();
    void zap();

    // Exclusive only: a table of working rows made again whenever it is used
    // (Table::set_scratch). Its index is written without waiting for the disk.
    void set_scratch();
    bool scratch() const { return scratch_; }

    // Header byte 28, bit 0x01: the table has a structural index.
    void set_index_flag(bool on);
    bool index_flag() const { return (table_flags_ & 0x01) != 0; }

    // The null bit of a nullable field (bits LSB-first in field order, one per
    // nullable field and one per V/Q field); -1 when it has none.
    int null_bit(int field_index) const {
        return field_index >= 0 && static_cast<std::size_t>(field_index) < null_bits_.size()
                   ? null_bits_[static_cast<std::size_t>(field_index)]
                   : -1;
    }
    const FieldInfo* null_flags_field() const {
        return null_flags_ >= 0 ? &fields_[static_cast<std::size_t>(null_flags_)] : nullptr;
    }

    // Counts changes, so that cursors know when to re-position in an order.
    std::uint64_t change_count() const { return changes_; }

    // ---- where the structural index attaches ----
    // Told of every append and every rewritten row, whichever cursor wrote it.
    std::unique_ptr<IndexMaintainer> index;
    // Rebuilds every tag from the rows after pack and zap (set by the index layer).
    std::function<void()> rebuild_tags;
    // Opens the index file beside the table again after it was replaced (pack).
    std::function<void()> reopen_index;
    // Per-cursor temporary orders, told of every change like the index.
    std::vector<IndexMaintainer*> temporary_orders;
    // Set once the index layer has looked for the structural index.
    bool index_attached = false;
    // Why the index file beside the table could not be read ("" when sound):
    // the table then has no tags and refuses writes until a reindex.
    std::string index_damage;
    // Raises before a row changes when the index could not follow the write.
    void require_index_current() const;
    // The index can no longer be trusted (a write it could not follow, or a
    // file found out of step with the table): the mark goes into the file
    // where it can, so that the next open knows too, and the index is
    // detached. Later writes and orders raise damaged until a reindex.
    void index_failed(const std::string& why);
    // Short POSIX write lock used around appends and memo allocation, so that
    // two processes appending at once keep every row. Re-entrant in the process.
    class AppendLock {
    public:
        explicit AppendLock(TableFile& f);
        ~AppendLock();
        AppendLock(const AppendLock&) = delete;
        AppendLock& operator=(const AppendLock&) = delete;

    private:
        TableFile& f_;
    };

    // The reader's hold below, taken and given back by hand (the index's
    // cursors take it around their reads of the file).
    void lock_for_read();
    void unlock_for_read();

    // Shared mode: the read lock kept over a piece of work (Table::ReadHold).
    // While it stands no other process writes the table, so the header and
    // the index, once looked at under it, need no second look until it ends
    // or this process writes. Nothing in exclusive mode.
    void begin_hold();
    void end_hold();
    // Nonzero while a hold stands, the same number until it ends or this
    // process takes the append lock: what was checked under that number
    // still holds.
    std::uint64_t hold_stretch() const { return holds_ > 0 ? stretch_ : 0; }

    // Shared mode: a reader's hold on the append lock byte, so that a change
    // by another process is seen whole or not at all. Nothing in exclusive
    // mode or while this process holds the append lock itself.
    class ReadLock {
    public:
        explicit ReadLock(TableFile& f);
        ~ReadLock();
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;

    private:
        TableFile& f_;
    };

private:
    TableFile() = default;
    // Shared mode, under the append lock: the header count and the index
    // state read again; raises damaged when they are out of step.
    void begin_shared_change(CdxIndex& cdx);
    // Before rows go to the file in exclusive mode: the index mark first
    // when the index holds changes not yet written.
    void mark_index_before_rows();
    struct Window {
        std::uint32_t first = 0;  // record number of buf[0]; 0 = unused
        std::uint32_t n = 0;      // records held
        bool dirty = false;
        std::uint64_t used = 0;
        std::vector<char> buf;
    };
    void open_files(const fs::path& path, OpenMode mode);
    void read_header();
    void require_writable() const;
    Window& window_for(std::uint32_t recno, bool for_append);
    void write_back(Window& w);
    // record() for the rows as written (the row being changed left out).
    const char* stored_record(std::uint32_t recno);
    struct PendingRow {
        std::uint32_t recno = 0;  // 0: none
        bool append = false;
        std::string base;  // the row when its change began
        std::string now;   // the row as changed
        std::string mask;  // 1 for each byte changed (shared mode lays these over the file's)
        const void* owner = nullptr;
        std::uint32_t* owner_recno = nullptr;
        void clear() {
            recno = 0;
            append = false;
            owner = nullptr;
            owner_recno = nullptr;
        }
    };
    void commit_change(PendingRow& row);
    void commit_append(PendingRow& row);
    PendingRow row_;
    PendingRow committing_;  // the row being written; its buffers are kept for the next
    std::string old_;        // the row as written before, for the index
    void write_header_counts();
    void write_eof_mark();
    std::uint64_t record_offset(std::uint32_t recno) const {
        return static_cast<std::uint64_t>(header_length_) +
               static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(record_length_);
    }
    void register_key();
    CdxIndex* shared_index();
    // True when a pack would write back the same rows and memos: no deleted
    // row, no unreferenced memo block, nothing past the last row.
    bool pack_changes_nothing();

    fs::path path_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool writable_ = false;
    bool exclusive_ = false;
    std::uint8_t file_type_ = 0x30;
    std::uint8_t table_flags_ = 0;
    int code_page_ = 0;
    int header_length_ = 0;
    int record_length_ = 0;
    std::uint32_t count_ = 0;
    bool header_dirty_ = false;
    std::vector<FieldInfo> fields_;
    std::unordered_map<std::string, int> by_name_;  // upper-case name -> field
    static std::string upper_name(std::string_view name);
    std::string blank_;
    std::vector<int> null_bits_;
    int null_flags_ = -1;
    std::unique_ptr<MemoFile> memo_;
    std::vector<Window> windows_;
    std::uint32_t window_records_ = 1;
    std::uint64_t tick_ = 0;
    std::size_t last_window_ = 0;
    std::uint32_t last_recno_ = 0;  // the row asked for last (tells a walk from a jump)
    std::uint64_t changes_ = 0;
    std::chrono::steady_clock::time_point lock_renewed_{};
    // The table file mapped for reading, so that rows reached by jumps (an
    // index order, a seek) cost no system call, in shared mode too: the map
    // shows the file's pages as other processes left them, as a read would.
    // Rows read one after another from a window go on through windows, which
    // keeps the resident size of a scan small; rows held in a window are
    // read there.
    void unmap();
    const char* mapped_record(std::uint32_t recno);
    static bool on_network_share(int fd);
    bool map_ok_ = true;
    const char* map_ = nullptr;
    std::size_t map_len_ = 0;
    bool last_from_window_ = true;
    std::uint32_t mapped_reads_ = 0;  // shared: rows read from the map since it last let go
    // Why the table takes no writes until it is opened again ("" when it
    // does): a pack committed whose files could not be put in place.
    std::string writes_refused_;
    int append_lock_depth_ = 0;
    int read_lock_depth_ = 0;
    bool scratch_ = false;
    int holds_ = 0;
    std::uint64_t stretch_ = 1;
    std::uint64_t count_checked_in_ = 0;  // the stretch the header count was read in
    bool count_current() const { return holds_ > 0 && count_checked_in_ == stretch_; }
};

}  // namespace xbase
