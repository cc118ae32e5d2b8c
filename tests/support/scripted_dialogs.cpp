/*
 * Plays the user's part in tests by answering dialogs from a queue of prepared steps. The answer
 * and give_ methods append steps in the order the dialogs are expected. Each dialog method turns
 * its query into a Question and hands it to take, which logs it and either returns the front step
 * or notes a problem. DialogScript installs such an object for its own lifetime, then reports the
 * problems and any leftover steps as one test failure.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

std::string kind_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::message:
            return "message box";
        case DialogKind::open_file:
            return "open-file dialog";
        case DialogKind::save_file:
            return "save-file dialog";
        case DialogKind::folder:
            return "folder dialog";
        case DialogKind::printer:
            return "printer dialog";
        case DialogKind::password:
            return "password question";
    }
    return "dialog";
}

std::string describe(const Question& q) {
    std::string out = kind_name(q.kind) + " \"" + q.text + "\"";
    if (!q.title.empty()) out += " (title \"" + q.title + "\")";
    return out;
}

}  // namespace

ScriptedDialogs& ScriptedDialogs::answer(platform::Answer answer) {
    // With no expected text, this step answers whichever message box comes next.
    script_.push_back({DialogKind::message, answer, std::nullopt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answer(std::string expected_text, platform::Answer answer) {
    script_.push_back({DialogKind::message, answer, std::move(expected_text), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::give_open_file(std::string path) {
    script_.push_back({DialogKind::open_file, {}, std::nullopt, std::move(path)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::give_save_file(std::string path) {
    script_.push_back({DialogKind::save_file, {}, std::nullopt, std::move(path)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::give_folder(std::string path) {
    script_.push_back({DialogKind::folder, {}, std::nullopt, std::move(path)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::give_printer(std::string name) {
    script_.push_back({DialogKind::printer, {}, std::nullopt, std::move(name)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::give_password(std::optional<std::string> secret) {
    // No value means the user cancels, which differs from an empty secret: nullopt sets cancelled,
    // while "" is handed back as the answer.
    script_.push_back({DialogKind::password, {}, std::nullopt, secret.value_or(""), !secret});
    return *this;
}

std::vector<std::string> ScriptedDialogs::message_texts() const {
    std::vector<std::string> texts;
    for (const auto& q : asked_) {
        if (q.kind == DialogKind::message) texts.push_back(q.text);
    }
    return texts;
}

// Steps still in the queue belong to dialogs that never came up, so each gets a line of its own
// for the report.
std::vector<std::string> ScriptedDialogs::unused() const {
    std::vector<std::string> lines;
    for (const auto& step : script_) {
        std::string line = "scripted answer not used: " + kind_name(step.kind);
        if (step.kind == DialogKind::message) {
            line += " answered " + std::string(platform::answer_name(step.answer));
            if (step.expected_text) line += " for \"" + *step.expected_text + "\"";
        } else if (step.kind == DialogKind::password) {
            // The secret itself is kept out of the report.
            line += step.cancelled ? " cancelled" : " giving a secret";
        } else {
            line += " giving \"" + step.result + "\"";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The question is logged before any check, so unexpected ones show up in asked_ too. A step that
// does not match is still used up: with open-file then message scripted, a message box takes the
// open-file step and notes a problem, and the next message box gets the message step. Problems are
// only collected here, so the code under test runs on with a fallback answer.
std::optional<ScriptedDialogs::Step> ScriptedDialogs::take(DialogKind kind, const Question& q) {
    asked_.push_back(q);
    if (script_.empty()) {
        problems_.push_back("unexpected " + describe(q));
        return std::nullopt;
    }
    // The step is copied because pop_front destroys the element that front() refers to.
    Step step = script_.front();
    script_.pop_front();
    if (step.kind != kind) {
        problems_.push_back("unexpected " + describe(q) + ": the script expected a " +
                            kind_name(step.kind));
        return std::nullopt;
    }
    // The whole text must be equal; a part of it does not match.
    if (step.expected_text && *step.expected_text != q.text) {
        problems_.push_back("unexpected " + describe(q) + ": the script expected \"" +
                            *step.expected_text + "\"");
        return std::nullopt;
    }
    return step;
}

platform::Answer ScriptedDialogs::message(const platform::MessageQuery& query) {
    Question q;
    q.kind = DialogKind::message;
    q.text = query.text;
    q.title = query.title;
    q.buttons = query.buttons;
    q.icon = query.icon;
    q.default_answer = query.default_answer;
    q.timeout = query.timeout;
    // What a user closing the box would give: cancel where the box has it.
    const auto fallback = [&] {
        if (platform::has_answer(query.buttons, platform::Answer::cancel)) {
            return platform::Answer::cancel;
        }
        // A box with yes and no but no cancel gives no, and one with neither cancel nor no gives
        // ok.
        if (platform::has_answer(query.buttons, platform::Answer::no)) return platform::Answer::no;
        return platform::Answer::ok;
    };
    const auto step = take(DialogKind::message, q);
    if (!step) return fallback();
    // A timeout is not a button, so it is checked against the query's time limit instead:
    // scripting one for a box whose timeout is 0 notes a problem and gives the fallback. Other
    // answers need their button in the box.
    const bool possible = step->answer == platform::Answer::timeout
                              ? query.timeout.count() > 0
                              : platform::has_answer(query.buttons, step->answer);
    if (!possible) {
        problems_.push_back("scripted answer " + std::string(platform::answer_name(step->answer)) +
                            " is not possible for " + describe(q));
        return fallback();
    }
    return step->answer;
}

// Shared by the open and save dialogs, which differ only in the kind of step they accept. With no
// usable step the result is an empty string, the same as a step scripted with an empty path.
std::string ScriptedDialogs::file_question(DialogKind kind, const platform::FileQuery& query) {
    Question q;
    q.kind = kind;
    q.text = query.prompt;
    q.types = query.types;
    q.folder = query.folder;
    q.proposed = query.file_name;
    const auto step = take(q.kind, q);
    return step ? step->result : std::string();
}

std::string ScriptedDialogs::open_file(const platform::FileQuery& query) {
    return file_question(DialogKind::open_file, query);
}

std::string ScriptedDialogs::save_file(const platform::FileQuery& query) {
    return file_question(DialogKind::save_file, query);
}

std::string ScriptedDialogs::choose_folder(const platform::FolderQuery& query) {
    Question q;
    q.kind = DialogKind::folder;
    q.text = query.prompt;
    q.folder = query.folder;
    const auto step = take(q.kind, q);
    return step ? step->result : std::string();
}

std::string ScriptedDialogs::choose_printer(const platform::PrinterQuery& query) {
    Question q;
    q.kind = DialogKind::printer;
    // The printer query's title goes into `text`, so that is what a problem line quotes for this
    // dialog.
    q.text = query.title;
    q.proposed = query.current;
    const auto step = take(q.kind, q);
    return step ? step->result : std::string();
}

std::optional<std::string> ScriptedDialogs::ask_password(const platform::PasswordQuery& query) {
    Question q;
    q.kind = DialogKind::password;
    q.text = query.prompt;
    q.title = query.title;
    const auto step = take(q.kind, q);
    // A missing or mismatched step looks to the caller like a cancelled question; only the noted
    // problem tells them apart.
    if (!step || step->cancelled) return std::nullopt;
    return step->result;
}

// The dialogs that were active before are kept, so scripts nested in inner scopes restore one
// another in reverse order.
DialogScript::DialogScript() : before_(platform::set_dialogs(&dialogs_)) {}

DialogScript::~DialogScript() {
    // Restoring comes first, ahead of the early return, so it also happens when there is nothing
    // to report and platform code is not left pointing at dialogs_ after it is gone.
    platform::set_dialogs(before_);
    std::vector<std::string> lines = dialogs_.problems();
    for (auto& line : dialogs_.unused()) lines.push_back(std::move(line));
    if (lines.empty()) return;
    std::string report = "dialog script:";
    for (const auto& line : lines) report += "\n  " + line;
    // ADD_FAILURE marks the test as failed without ending it, which suits a destructor. Problems
    // come before unused steps in the report, as an early mismatch often explains the leftovers.
    ADD_FAILURE() << report;
}

}  // namespace testsupport
