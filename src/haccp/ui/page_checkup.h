#pragma once

// The own controls of record page 2, the foodstuff check-up: the read-only
// key box, the PHF options, the storage options and the nine check-up
// boxes. They show the foodstuff of the list's current row and write each
// change at once, colouring its list row again.

#include <QWidget>
#include <array>
#include <cstdint>

#include "haccp/page_checkup.h"

namespace core {
class lcheckbox;
class llabel;
class loptiongroup;
class ltextbox;
}  // namespace core

namespace haccp::ui {

class record_page;

class page_checkup : public QWidget {
    Q_OBJECT
public:
    explicit page_checkup(record_page& page);

    core::ltextbox* ltextbox1() const { return key_; }
    core::loptiongroup* loptiongroup4() const { return phf_; }   // PHF
    core::loptiongroup* loptiongroup1() const { return heat_; }  // storage class
    // Check-up box n, 1 .. 9.
    core::lcheckbox* lcheckbox(int n) const;

private:
    void show_item(std::uint32_t recno);
    // After a change: the list shows the row's new colours, still on it;
    // the controls show what is stored.
    void changed();

    record_page& page_;
    core::ltextbox* key_ = nullptr;
    core::loptiongroup* phf_ = nullptr;
    core::loptiongroup* heat_ = nullptr;
    std::array<core::lcheckbox*, checkup_points> boxes_{};
    std::uint32_t recno_ = 0;
    bool updating_ = false;
};

// Page 2's controls made in the page's own column.
page_checkup* add_checkup_controls(record_page& page);

}  // namespace haccp::ui
