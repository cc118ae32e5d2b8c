#pragma once

// The error dialog `service`: the report of an error no handler absorbed,
// a look at the table that was current then, and a support panel that
// sends a file of the installation to the support server or fetches one.
// Held in core::g().service while it is open.
//
// Settings (environment of the run):
//   MORVA_SUPPORT_FTP_HOST  host[:port] of the support server's FTP area
//   MORVA_SUPPORT_FTP_USER  its account; the password is asked in a masked
//                           field when first needed and kept in memory for
//                           the run only
//   MORVA_SUPPORT_PHONE     the default of the support line's full number,
//                           shown in the note (datastore/setup_support.h)
//   MORVA_BRAND             the title of the panel's messages ("morva95")
//   MORVA_PLAIN_TRANSFERS=1 plain FTP accepted (tests); otherwise TLS only

#include <QDialog>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

#include "platform/net.h"

namespace shell {

std::string brand_name();
std::string support_phone();

// The masked question for the support server's password (the dialog
// service's password question unless one is installed): the typed text, or
// nothing when cancelled. A test installs its own to count the questions;
// an empty one restores the dialog service's. Returns the one installed
// before.
using PasswordAsker = std::function<std::optional<std::string>(const std::string& prompt)>;
PasswordAsker set_password_asker(PasswordAsker asker);
// Forgets the password kept for the run.
void forget_support_password();

// What "..." puts into the path box for a chosen host path: lower case; a
// file under the program folder relative to it ("basedata\sfdbf5.dbf"),
// otherwise what follows "morva95\" or else "morvax\", otherwise the whole.
std::string support_path_of(const std::string& chosen);
// "service/morvax/<slot>/send/<file name>" and ".../reci/<file name>": the
// file name is what follows the path's last "\" (or "/").
std::string support_send_path(int slot, std::string_view path);
std::string support_receive_path(int slot, std::string_view path);

// Where a fetched file may be written: a path relative to the program
// folder, not morva.ini, not a program, not a table open now (nor its memo
// or index). `refusal` says why not; empty when allowed.
struct ReceiveTarget {
    std::filesystem::path host;
    std::string refusal;
};
ReceiveTarget receive_target(std::string_view path);

// The three messages of the panel ("File [", path, "]를 전송하였습니다." ...),
// shown for at most 3 seconds, and the failure line
// "통신실패[<number>/<method>/<line>".
std::string transfer_failure_text(int number, std::string_view method, int line);

class service : public QDialog {
    Q_OBJECT
public:
    // The place (method, comma, line), the error number and the message.
    service(std::string place, int number, std::string message, QWidget* parent = nullptr);
    ~service() override;

    static constexpr int closed_height = 215;
    static constexpr int open_height = 350;
    static constexpr int standard_width = 610;
    // A message wider than this makes the dialog this much wider than it.
    static constexpr int message_room = 490;
    static constexpr int message_margin = 120;

    void open_panel();    // "A/S 받기"
    void browse_table();  // "구조보기"
    void choose_file();   // "..."
    void send_file();     // "File보내기"
    void receive_file();  // "File받기"
    void delete_file();   // "File삭제"
    // A transfer is running (the file buttons wait for it).
    bool busy() const { return job_ != nullptr; }

    const std::string& table_alias() const { return alias_; }

    QLabel* advice = nullptr;
    QLabel* heading = nullptr;
    QLabel* place_label = nullptr;
    QLabel* number_label = nullptr;
    QLabel* message_label = nullptr;
    QLabel* note = nullptr;
    QPushButton* cmdas = nullptr;
    QPushButton* cmdview = nullptr;
    QPushButton* cmdexit = nullptr;
    QWidget* panel = nullptr;
    QSpinBox* slot = nullptr;
    QLineEdit* path_box = nullptr;
    QPushButton* cmdpick = nullptr;
    QPushButton* cmdsend = nullptr;
    QPushButton* cmdget = nullptr;
    QPushButton* cmddelete = nullptr;

private:
    // The support server's account, the password asked when none is kept;
    // nothing when no server is set or the question was cancelled.
    std::optional<platform::FtpAccount> account();
    void start(std::function<platform::NetResult(const std::atomic<bool>&)> work,
               std::function<void(const platform::NetResult&)> done);
    void set_file_buttons(bool enabled);
    void failed(const platform::NetResult& r, const char* method, int line);

    std::string place_;
    int number_ = 0;
    std::string message_;
    std::string alias_;  // the table selected when the error happened
    platform::NetJob* job_ = nullptr;
};

// A new error dialog into core::g().service, in place of an earlier one,
// shown and left open (modeless, on top of the other windows).
service* show_service(std::string_view place, int number, std::string_view message);

}  // namespace shell
