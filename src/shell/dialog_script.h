#pragma once

// A dialog service that answers from a file, for driving the real program
// from tests and the benchmark: MORVA_DIALOG_SCRIPT names a file of answers
// (one a line: ok, cancel, yes, no, retry; a file or folder dialog takes the
// line as its path, "-" for cancelled), MORVA_DIALOG_LOG a file to which
// every question is appended as one line: kind, title, text (line breaks
// as "\n"), and the answer given, separated by tabs. Used only when
// MORVA_DIALOG_SCRIPT is set.

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dialogs.h"

namespace shell {

class FileScriptedDialogs : public platform::DialogService {
public:
    FileScriptedDialogs(const std::filesystem::path& script, const std::filesystem::path& log);

    platform::Answer message(const platform::MessageQuery& query) override;
    std::string open_file(const platform::FileQuery& query) override;
    std::string save_file(const platform::FileQuery& query) override;
    std::string choose_folder(const platform::FolderQuery& query) override;
    std::string choose_printer(const platform::PrinterQuery& query) override;
    // The line is the secret, "-" for cancelled; the log shows only whether
    // one was given.
    std::optional<std::string> ask_password(const platform::PasswordQuery& query) override;

private:
    std::string next();
    std::string path_answer(const char* kind, const std::string& prompt);
    void record(const char* kind, const std::string& title, const std::string& text,
                const std::string& answer);

    std::deque<std::string> answers_;
    std::filesystem::path log_;
};

// Installs a FileScriptedDialogs when MORVA_DIALOG_SCRIPT is set; whether
// it did.
bool install_dialog_script_from_environment();

}  // namespace shell
