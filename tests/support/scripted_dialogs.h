#pragma once

// The scripted dialog service for tests. Answers come from a queue in the
// order the code under test asks; every question is recorded. A question
// the script did not expect is recorded as a problem and answered with
// cancel (or an empty text), so code that swallows exceptions cannot hide
// it. DialogScript installs a double for one test and fails the test at its
// end for every problem and every answer left unused.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace testsupport {

enum class DialogKind { message, open_file, save_file, folder, printer, password };

struct Question {
    DialogKind kind = DialogKind::message;
    std::string text;  // message text, or the dialog's prompt or title
    std::string title;
    platform::Buttons buttons = platform::Buttons::ok;
    platform::Icon icon = platform::Icon::none;
    std::optional<platform::Answer> default_answer;
    std::chrono::milliseconds timeout{0};
    std::string types;     // file dialogs
    std::string folder;    // file and folder dialogs: where they start
    std::string proposed;  // save dialog: the proposed name; printer: the current one
};

class ScriptedDialogs : public platform::DialogService {
public:
    // The next message box answers `answer`; with `expected_text`, its text
    // must be exactly that.
    ScriptedDialogs& answer(platform::Answer answer);
    ScriptedDialogs& answer(std::string expected_text, platform::Answer answer);
    // The next dialog of that kind gives back `path` (empty: cancelled).
    ScriptedDialogs& give_open_file(std::string path);
    ScriptedDialogs& give_save_file(std::string path);
    ScriptedDialogs& give_folder(std::string path);
    ScriptedDialogs& give_printer(std::string name);
    // The next password question gives back `secret` (nothing: cancelled).
    ScriptedDialogs& give_password(std::optional<std::string> secret);

    const std::vector<Question>& asked() const { return asked_; }
    // Texts of the message boxes asked, in order.
    std::vector<std::string> message_texts() const;
    // Unexpected or mismatched questions, as readable lines.
    const std::vector<std::string>& problems() const { return problems_; }
    // Scripted answers nobody asked for, as readable lines.
    std::vector<std::string> unused() const;

    platform::Answer message(const platform::MessageQuery& query) override;
    std::string open_file(const platform::FileQuery& query) override;
    std::string save_file(const platform::FileQuery& query) override;
    std::string choose_folder(const platform::FolderQuery& query) override;
    std::string choose_printer(const platform::PrinterQuery& query) override;
    std::optional<std::string> ask_password(const platform::PasswordQuery& query) override;

private:
    struct Step {
        DialogKind kind;
        platform::Answer answer = platform::Answer::ok;
        std::optional<std::string> expected_text;
        std::string result;
        bool cancelled = false;  // a password question
    };
    std::string file_question(DialogKind kind, const platform::FileQuery& query);
    // The next step when it is of `kind`; records a problem otherwise.
    std::optional<Step> take(DialogKind kind, const Question& q);

    std::deque<Step> script_;
    std::vector<Question> asked_;
    std::vector<std::string> problems_;
};

// Installs a ScriptedDialogs as the dialog service for its lifetime (one
// test) and, when it ends, adds one test failure listing every problem and
// every unused answer.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    ScriptedDialogs& operator*() { return dialogs_; }
    ScriptedDialogs* operator->() { return &dialogs_; }

private:
    ScriptedDialogs dialogs_;
    platform::DialogService* before_;
};

}  // namespace testsupport
