#pragma once

// The contacts and dialling window `tmw`, held in `ltmw`: the telephone
// numbers, e-mail and web addresses of the selected company on three pages
// over one list, "추가", the action button that dials, mails or opens the
// current entry, and "Close". One instance lives for the run; it is shown and
// hidden by the toolbar's phone button. The rows' logic is in contacts.h,
// the dialling in dialler.h.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/contacts.h"

class QLabel;
class QPushButton;
class QTabBar;
class QTableView;

namespace shell {

class ContactModel;

// A new contacts window into core::g().ltmw, in place of an earlier one,
// hidden until the phone button shows it.
void create_contacts_window();
// Releases the window in ltmw (its position is stored).
void release_contacts_window();

// What "Close" and Esc run: the toolbar phone button's click, which hides the
// window and records that it is hidden. Until the toolbar installs it, the
// window only hides itself. Returns the one installed before.
std::function<void()> set_contacts_close(std::function<void()> close);

class tmw : public QWidget {
    Q_OBJECT
public:
    explicit tmw(QWidget* parent = nullptr);
    ~tmw() override;

    // The page's activation: default entry, filter, cursor on the "@" entry.
    // Also what the supplier directory calls when it moves to another company.
    void activate(ContactPage page);
    void refresh() { activate(page_); }
    ContactPage page() const { return page_; }

    void add_click();     // "추가"
    void action_click();  // dial, mail or open the current entry
    void close_click();   // "Close"

    // The current entry's record number, 0 when the list is empty.
    std::uint32_t current_recno() const;
    int entry_count() const;

    // Window state.
    int port = 4;
    std::string ddd;
    std::string fdial = "atdt";
    std::string ddd1;

    QTabBar* pageframe = nullptr;
    QTableView* grid1 = nullptr;
    QPushButton* Command1 = nullptr;  // 추가
    QPushButton* Command2 = nullptr;  // action
    QPushButton* Command3 = nullptr;  // Close

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The position is stored here too: the clean-up closes the tables
    // before the window is gone.
    void closeEvent(QCloseEvent* event) override;

private:
    void open_tables();
    void own_messages();
    void set_current(int row);
    void update_action();
    void report_write_failure(const std::exception& e);
    void restore_position();
    void store_position();

    ContactPage page_ = ContactPage::telephone;
    ContactModel* model_ = nullptr;
    std::string language_ = "local";
    bool tables_open_ = false;
};

}  // namespace shell
