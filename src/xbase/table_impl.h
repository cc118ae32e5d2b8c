#pragma once

// The cursor behind a Table. Private to the xbase layer; the index layer
// extends it (orders, seek) from its own sources.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/cdx.h"
#include "xbase/index_hooks.h"
#include "xbase/table.h"
#include "xbase/table_file.h"

namespace xbase {

struct Table::Impl {
    Table* self = nullptr;
    std::shared_ptr<TableFile> file;
    OpenMode mode = OpenMode::shared;
    std::uint32_t recno = 1;  // meaningless while eof
    bool bof = false;
    bool eof = true;
    std::function<bool(const Table&)> filter;
    int show_deleted = 0;  // scans in progress that include deleted rows

    // ---- where an order attaches ----
    // When set, top, bottom and skip walk it instead of record order. The
    // cursor is trusted to stand on recno only while order_synced holds and
    // no write happened since (file->change_count() == order_changes);
    // otherwise it is put back with position_at before moving.
    std::unique_ptr<OrderCursor> order;
    std::string order_name;
    bool order_synced = false;
    std::uint64_t order_changes = 0;
    bool found = false;
    // This cursor's temporary order (registered with the file while set).
    std::shared_ptr<MemoryOrder> temporary;
    // The current order's key expression; empty when it is not of a form we read.
    std::optional<KeyExpr> order_expr;

    ~Impl();
    // Raises damaged when the current order is a tag of an index found out
    // of step with the table since it was set.
    void require_order_sound() const;
    // Drops the order (tag or temporary); the cursor stays on its row.
    void clear_order();
    // After the index file was replaced (reindex, pack, zap): the tag order
    // again when its tag is still there, else record order; a temporary
    // order is built again from the rows.
    void reattach_order();

    // The current record's bytes, nullptr at end of file.
    const char* current() const;
    // Stands on r and tells whether the row is visible (deleted switch, filter).
    bool accept(std::uint32_t r);
    // The next candidate row in the current order from r (0: none).
    std::uint32_t neighbour(std::uint32_t r, int dir);
    std::uint32_t first_candidate(int dir);
    // r, or the next entry from it whose row this process knows (0: none).
    std::uint32_t known_row(std::uint32_t r, int dir);
    void set_eof();
    // After moving to r through the order cursor.
    void synced_on(std::uint32_t r);
    void top();
    void bottom();
    void skip(long n);
    bool hide_deleted() const;
    // Refreshes from disk and puts the order cursor at the first key >= key.
    std::uint32_t begin_seek(std::string_view key, bool* prefix);
};

// Reach into a Table from the layer's own code (the index layer, tests of the seam).
struct TableAccess {
    static Table::Impl& impl(Table& t) { return *t.d; }
    static TableFile& file(Table& t) { return *t.d->file; }
};

// Opens the structural index beside a table file the first time a cursor
// opens it (table_index.cpp).
void attach_index(TableFile& file);

}  // namespace xbase
