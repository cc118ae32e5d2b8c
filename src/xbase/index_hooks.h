#pragma once

// The seam between a table file and its structural index: the table tells
// the index what changed, and walks an order through a cursor the index
// gives it. Record bytes always include the deletion flag at offset 0.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

// Kept by the shared file object of a table; every cursor's writes go through it.
class IndexMaintainer {
public:
    virtual ~IndexMaintainer() = default;
    virtual void on_append(std::uint32_t recno, std::string_view record) = 0;
    // Called after a row was rewritten (a field replaced, deleted or recalled).
    virtual void on_change(std::uint32_t recno, std::string_view old_record,
                           std::string_view new_record) = 0;
    virtual void flush() = 0;
};

// An ordered walk over one tag. Record number 0 means "none" (end or start
// passed). The cursor filters nothing: the table skips deleted and filtered
// rows itself by asking for the next one.
class OrderCursor {
public:
    virtual ~OrderCursor() = default;
    virtual std::uint32_t first() = 0;
    virtual std::uint32_t last() = 0;
    virtual std::uint32_t next() = 0;
    virtual std::uint32_t prev() = 0;
    // Stands on the first entry whose key is >= key and returns its record
    // number (0 when every key is smaller). *prefix_match tells whether that
    // key begins with `key`.
    virtual std::uint32_t seek(std::string_view key, bool* prefix_match) = 0;
    // Stands on the entry of this record, whose row now holds `record`
    // (used after a key field was replaced). False when it has no entry.
    virtual bool position_at(std::uint32_t recno, std::string_view record) = 0;
    // Key bytes of the current entry.
    virtual std::string current_key() const = 0;
};

}  // namespace xbase
