#pragma once

// The own controls of the foodstuff pages 4 and 5, in the page's own area:
// page 4's wash and disinfect boxes, page 5's thawing options and key box.
// They follow the list's current row and write each click at once.

#include <QWidget>
#include <cstdint>

namespace core {
class lcheckbox;
class loptiongroup;
class ltextbox;
}  // namespace core

namespace haccp::ui {

class record_page;

// Page 4: `Lcheckbox1` on the foodstuff's `wash`, `Lcheckbox2` on its
// `disinfect`.
class wash_controls : public QWidget {
    Q_OBJECT
public:
    explicit wash_controls(record_page& page);
    core::lcheckbox* lcheckbox1() const { return wash_; }
    core::lcheckbox* lcheckbox2() const { return disinfect_; }

private:
    void show_item(std::uint32_t recno);

    record_page& page_;
    core::lcheckbox* wash_ = nullptr;
    core::lcheckbox* disinfect_ = nullptr;
};

// Page 5: `Ltextbox1`, the read-only key of the current foodstuff, and
// `Loptiongroup1`, its thawing method (no option chosen while none is set).
class thaw_controls : public QWidget {
    Q_OBJECT
public:
    explicit thaw_controls(record_page& page);
    core::ltextbox* ltextbox1() const { return key_; }
    core::loptiongroup* loptiongroup1() const { return thaw_; }

private:
    void show_item(std::uint32_t recno);

    record_page& page_;
    core::ltextbox* key_ = nullptr;
    core::loptiongroup* thaw_ = nullptr;
};

// The page's own controls on pages 4 and 5; the other pages get none.
void add_step_controls(record_page& page);

}  // namespace haccp::ui
