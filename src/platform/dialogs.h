#pragma once

// The dialog service: every question the program asks the user goes through
// it. The program shows real dialogs; tests install a scripted double that
// answers from a queue and records what was asked. Texts are UTF-8 (stored
// CP949 texts are converted by the caller).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Buttons { ok, ok_cancel, yes_no, yes_no_cancel, retry_cancel };
enum class Icon { none, stop, question, exclamation, information };
// `timeout`: the box closed itself after its time-out.
enum class Answer { ok, cancel, yes, no, retry, timeout };

struct MessageQuery {
    std::string text{};
    std::string title{};
    Buttons buttons = Buttons::ok;
    Icon icon = Icon::none;
    // The preselected button; the first button when empty or not on the box.
    std::optional<Answer> default_answer{};
    // Zero: the box waits for the user.
    std::chrono::milliseconds timeout{0};
};

struct FileQuery {
    std::string prompt{};      // shown as the dialog's caption
    std::string types{};       // extensions without dots, "bmp;ico"; empty: any file
    std::string type_label{};  // name of the file type ("DataBase"); empty: the extensions
    std::string folder{};      // host folder to start in; empty: the current folder
    std::string file_name{};   // proposed name (save dialog)
};

struct FolderQuery {
    std::string prompt{};
    std::string folder{};  // host folder to start in
};

// A secret typed into a masked box (a password): never logged, shown or
// stored by the service.
struct PasswordQuery {
    std::string prompt{};
    std::string title{};
};

struct PrinterQuery {
    std::string title{};
    std::string current{};  // printer preselected; empty: the system's default
};

// The captions of the message-box buttons, UTF-8, in the running language.
// "&" marks the mnemonic letter, as on any Qt button.
struct ButtonCaptions {
    std::string ok, cancel, yes, no, retry;
    bool operator==(const ButtonCaptions&) const = default;
};

// The built-in captions of the two languages: 확인, 취소, 예(&Y), 아니요(&N),
// 다시 시도(&R); OK, Cancel, &Yes, &No, &Retry.
ButtonCaptions korean_button_captions();
ButtonCaptions english_button_captions();

// The captions the real service puts on its buttons from now on; Korean until
// the program says otherwise (the program sets them whenever it chooses its
// language). Blanks around a caption are dropped; a blank caption keeps the
// one in force, so that a button never goes without a label.
void set_button_captions(const ButtonCaptions& captions);

// Whether a box with these buttons can give this answer (a time-out aside).
bool has_answer(Buttons buttons, Answer answer);
// "ok", "cancel", "yes", "no", "retry", "timeout".
std::string_view answer_name(Answer answer);

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual Answer message(const MessageQuery& query) = 0;
    // The chosen host path (UTF-8), or an empty text when cancelled.
    virtual std::string open_file(const FileQuery& query) = 0;
    virtual std::string save_file(const FileQuery& query) = 0;
    virtual std::string choose_folder(const FolderQuery& query) = 0;
    // The chosen printer's name, or an empty text when cancelled.
    virtual std::string choose_printer(const PrinterQuery& query) = 0;
    // The typed secret, or nothing when cancelled.
    virtual std::optional<std::string> ask_password(const PasswordQuery& query) = 0;
};

// The installed service: the real one (which needs a QApplication) unless a
// test installed another.
DialogService& dialogs();
// Installs `service` (not owned; nullptr restores the real one) and returns
// the one installed before (nullptr for the real one).
DialogService* set_dialogs(DialogService* service);

// Shorthand for dialogs().message().
Answer message_box(std::string_view text, std::string_view title, Buttons buttons = Buttons::ok,
                   Icon icon = Icon::none, std::optional<Answer> default_answer = std::nullopt,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds{0});

}  // namespace platform
