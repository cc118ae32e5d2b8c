/*
 * Answers the program's dialogs from a queue of lines read once from a script file, and appends
 * each question with its answer to a log. Every dialog takes one line from the front whatever its
 * kind, so the script must list the answers in the order in which the dialogs come up.
 */
#include "shell/dialog_script.h"

#include <cstdlib>

namespace shell {

namespace fs = std::filesystem;

namespace {

// Tabs separate the log's fields, so one inside a text becomes a space; "a", CR, LF, "b" comes out
// as a\nb on a single line.
std::string one_line(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += ' ';
        else if (c != '\r')
            out += c;
    }
    return out;
}

platform::Answer parse(const std::string& word, bool& known) {
    known = true;
    if (word == "ok") return platform::Answer::ok;
    if (word == "cancel") return platform::Answer::cancel;
    if (word == "yes") return platform::Answer::yes;
    if (word == "no") return platform::Answer::no;
    if (word == "retry") return platform::Answer::retry;
    known = false;
    return platform::Answer::cancel;
}

}  // namespace

FileScriptedDialogs::FileScriptedDialogs(const fs::path& script, const fs::path& log) : log_(log) {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        // The CR of a CRLF script goes before the empty test, so that blank lines do not use up an
        // answer.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) answers_.push_back(line);
    }
}

std::string FileScriptedDialogs::next() {
    // An exhausted script yields an empty word, which a message box treats as cancel and a path
    // dialog returns as no path.
    if (answers_.empty()) return {};
    std::string a = answers_.front();
    answers_.pop_front();
    return a;
}

void FileScriptedDialogs::record(const char* kind, const std::string& title,
                                 const std::string& text, const std::string& answer) {
    if (log_.empty()) return;
    // Opened and closed for each question, so the lines written so far are in the file even if the
    // run ends abruptly.
    std::ofstream out(log_, std::ios::app);
    out << kind << '\t' << one_line(title) << '\t' << one_line(text) << '\t' << answer << '\n';
}

platform::Answer FileScriptedDialogs::message(const platform::MessageQuery& query) {
    const std::string word = next();
    bool known = false;
    platform::Answer answer = parse(word, known);
    // An unscripted or impossible answer counts as cancel, and shows so.
    if (!known || !platform::has_answer(query.buttons, answer)) answer = platform::Answer::cancel;
    // A known word without a button in this box is logged as "cancel"; "unexpected" stands for an
    // unknown word or an exhausted script.
    record("message", query.title, query.text,
           known ? std::string(platform::answer_name(answer)) : "unexpected");
    return answer;
}

std::string FileScriptedDialogs::path_answer(const char* kind, const std::string& prompt) {
    std::string path = next();
    if (path == "-") path.clear();
    record(kind, "", prompt, path);
    return path;
}

std::string FileScriptedDialogs::open_file(const platform::FileQuery& q) {
    return path_answer("open_file", q.prompt);
}
std::string FileScriptedDialogs::save_file(const platform::FileQuery& q) {
    return path_answer("save_file", q.prompt);
}
std::string FileScriptedDialogs::choose_folder(const platform::FolderQuery& q) {
    return path_answer("folder", q.prompt);
}
std::string FileScriptedDialogs::choose_printer(const platform::PrinterQuery& q) {
    return path_answer("printer", q.title);
}

std::optional<std::string> FileScriptedDialogs::ask_password(const platform::PasswordQuery& q) {
    const std::string secret = next();
    // The secret itself stays out of the log. Only "-" cancels; an empty line from the queue's end
    // counts as given.
    record("password", q.title, q.prompt, secret == "-" ? "-" : "given");
    if (secret == "-") return std::nullopt;
    return secret;
}

bool install_dialog_script_from_environment() {
    const char* script = std::getenv("MORVA_DIALOG_SCRIPT");
    if (!script || !*script) return false;
    const char* log = std::getenv("MORVA_DIALOG_LOG");
    // Lives for the whole run.
    static FileScriptedDialogs service(script, log ? fs::path(log) : fs::path());
    platform::set_dialogs(&service);
    return true;
}

}  // namespace shell
