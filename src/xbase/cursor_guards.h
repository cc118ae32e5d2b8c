#pragma once

// Scoped guards for work that must leave a cursor, or the visibility of
// deleted rows, as it found them, on every way out.

#include <cstdint>
#include <string>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace xbase {

// Rows marked deleted stay visible while it lives.
class DeletedShown {
public:
    DeletedShown() : was_(deleted_hidden()) { set_deleted_hidden(false); }
    ~DeletedShown() { set_deleted_hidden(was_); }
    DeletedShown(const DeletedShown&) = delete;
    DeletedShown& operator=(const DeletedShown&) = delete;

private:
    bool was_;
};

// Puts a cursor back on its order and on its row.
class KeepPlace {
public:
    explicit KeepPlace(Table& t) : t_(t), order_(t.order()), recno_(t.recno()) {}
    ~KeepPlace() {
        try {
            if (!ascii_iequals(t_.order(), order_)) t_.set_order(order_);
            t_.go(recno_);
        } catch (...) {
        }
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    Table& t_;
    std::string order_;
    std::uint32_t recno_;
};

}  // namespace xbase
