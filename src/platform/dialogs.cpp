/*
 * Puts the program's questions to the user through Qt dialogs, or hands them to another service
 * installed in their place. dialogs() prefers the installed service and otherwise builds one Qt
 * service on first use. For a message box the button set becomes an ordered list of answers, each
 * answer becomes a Qt standard button with its own caption, and the clicked button is mapped back
 * through the same list. The captions in force and the installed pointer are shared state, kept in
 * function-local statics and changed through the two setters.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// The order matters: message() preselects the first answer when it gets no usable default, and
// returns the last when a box without cancel closes with no button clicked. `timeout` is in no
// list, because no button gives it.
std::vector<Answer> answers_of(Buttons buttons) {
    switch (buttons) {
        case Buttons::ok:
            return {Answer::ok};
        case Buttons::ok_cancel:
            return {Answer::ok, Answer::cancel};
        case Buttons::yes_no:
            return {Answer::yes, Answer::no};
        case Buttons::yes_no_cancel:
            return {Answer::yes, Answer::no, Answer::cancel};
        case Buttons::retry_cancel:
            return {Answer::retry, Answer::cancel};
    }
    return {Answer::ok};
}

// Each answer with a button maps to a different Qt button, so message() can use the same mapping
// to turn the click back into an answer.
QMessageBox::StandardButton standard_button(Answer answer) {
    switch (answer) {
        case Answer::ok:
            return QMessageBox::Ok;
        case Answer::cancel:
            return QMessageBox::Cancel;
        case Answer::yes:
            return QMessageBox::Yes;
        case Answer::no:
            return QMessageBox::No;
        case Answer::retry:
            return QMessageBox::Retry;
        case Answer::timeout:
            break;
    }
    return QMessageBox::NoButton;
}

// Returns a reference so that set_button_captions() edits the very captions that caption() reads.
// The Korean set is copied in on the first call.
ButtonCaptions& captions_in_force() {
    static ButtonCaptions captions = korean_button_captions();
    return captions;
}

QString caption(Answer answer) {
    const ButtonCaptions& c = captions_in_force();
    switch (answer) {
        case Answer::ok:
            return QString::fromStdString(c.ok);
        case Answer::cancel:
            return QString::fromStdString(c.cancel);
        case Answer::yes:
            return QString::fromStdString(c.yes);
        case Answer::no:
            return QString::fromStdString(c.no);
        case Answer::retry:
            return QString::fromStdString(c.retry);
        case Answer::timeout:
            break;
    }
    return {};
}

QMessageBox::Icon box_icon(Icon icon) {
    switch (icon) {
        case Icon::none:
            return QMessageBox::NoIcon;
        case Icon::stop:
            return QMessageBox::Critical;
        case Icon::question:
            return QMessageBox::Question;
        case Icon::exclamation:
            return QMessageBox::Warning;
        case Icon::information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// "bmp;ico" -> "bmp;ico (*.bmp *.BMP *.ico *.ICO)": files copied from other
// installations are often upper case.
QString name_filter(const FileQuery& query) {
    // Empty parts are skipped, so "" and ";" both give an empty filter, which leaves the file
    // dialog unrestricted.
    const QStringList types = QString::fromStdString(query.types).split(u';', Qt::SkipEmptyParts);
    if (types.isEmpty()) return {};
    QStringList patterns;
    for (QString type : types) {
        type = type.trimmed();
        // Extensions may also come with a dot or a wildcard: ".png; *.jpg" is reduced to "png" and
        // "jpg" before the patterns are built.
        if (type.startsWith(u'.')) type.remove(0, 1);
        if (type.startsWith(u"*.")) type.remove(0, 2);
        if (type.isEmpty()) continue;
        patterns << QStringLiteral("*.") + type.toLower() << QStringLiteral("*.") + type.toUpper();
    }
    // "bmp;BMP" would list both patterns twice, and an extension without letters such as "001" has
    // the same upper and lower case form.
    patterns.removeDuplicates();
    const QString label = query.type_label.empty() ? QString::fromStdString(query.types)
                                                   : QString::fromStdString(query.type_label);
    return label + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
}

QString start_folder(const std::string& folder, const std::string& file_name) {
    QString start = QString::fromStdString(folder);
    if (!file_name.empty()) {
        // "/data" and "a.bmp" give "/data/a.bmp". With an empty folder no slash is added, since
        // "/a.bmp" would point to the root instead of the current folder.
        if (!start.isEmpty() && !start.endsWith(u'/')) start += u'/';
        start += QString::fromStdString(file_name);
    }
    return start;
}

bool stays_on_top(const QWidget* w) { return w->windowFlags() & Qt::WindowStaysOnTopHint; }

// The window a dialog belongs to, which the window system keeps it above.
// A shown window that stays on top wins over an active one that does not:
// a screen opened from another asks its first question while the other is
// still the active window, and a box of that one would open behind the
// screen, modal and out of reach. Right after another dialog closes no
// window may be active at all.
QWidget* parent_window() {
    QWidget* active = QApplication::activeWindow();
    if (active && stays_on_top(active)) return active;
    QWidget* on_top = nullptr;
    // With several such windows the last one in Qt's list is taken. With none, the active window
    // is used, and if that is null too the dialog opens without a parent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && stays_on_top(w)) on_top = w;
    return on_top ? on_top : active;
}

// Keeps no state between calls: each dialog looks up its parent afresh and blocks until it is
// closed.
class QtDialogService final : public DialogService {
public:
    Answer message(const MessageQuery& query) override {
        QMessageBox box(parent_window());
        box.setWindowTitle(QString::fromStdString(query.title));
        box.setText(QString::fromStdString(query.text));
        box.setIcon(box_icon(query.icon));
        const auto answers = answers_of(query.buttons);
        for (const Answer a : answers) {
            // The text replaces Qt's own caption, but the button keeps its standard identity,
            // which the lookups below rely on.
            box.addButton(standard_button(a))->setText(caption(a));
        }
        // A default that is not on the box is ignored: yes_no with a default of cancel preselects
        // yes.
        const Answer preselected =
            query.default_answer && has_answer(query.buttons, *query.default_answer)
                ? *query.default_answer
                : answers.front();
        box.setDefaultButton(standard_button(preselected));
        // Escape and the window's close control then count as cancel. For the other button sets
        // the choice of an escape button is left to Qt.
        if (has_answer(query.buttons, Answer::cancel)) {
            box.setEscapeButton(standard_button(Answer::cancel));
        }

        // The flag tells a time-out from a plain close. Without it, an expired yes_no box would
        // have no clicked button and come back as no.
        bool timed_out = false;
        QTimer timer;
        if (query.timeout.count() > 0) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &box, [&] {
                timed_out = true;
                box.done(QMessageBox::NoButton);
            });
            timer.start(query.timeout);
        }
        box.exec();
        if (timed_out) return Answer::timeout;
        // With no clicked button this is NoButton, which matches none of the answers, so the loop
        // falls through to the escape answer.
        const auto clicked = box.standardButton(box.clickedButton());
        for (const Answer a : answers) {
            if (standard_button(a) == clicked) return a;
        }
        // Closed without a button: the box's escape answer.
        return has_answer(query.buttons, Answer::cancel) ? Answer::cancel : answers.back();
    }

    std::string open_file(const FileQuery& query) override {
        return QFileDialog::getOpenFileName(parent_window(), QString::fromStdString(query.prompt),
                                            start_folder(query.folder, query.file_name),
                                            name_filter(query))
            .toStdString();
    }

    // Unlike open_file(), this accepts a name that does not exist yet, and Qt asks before an
    // existing file is chosen.
    std::string save_file(const FileQuery& query) override {
        return QFileDialog::getSaveFileName(parent_window(), QString::fromStdString(query.prompt),
                                            start_folder(query.folder, query.file_name),
                                            name_filter(query))
            .toStdString();
    }

    std::string choose_folder(const FolderQuery& query) override {
        return QFileDialog::getExistingDirectory(parent_window(),
                                                 QString::fromStdString(query.prompt),
                                                 QString::fromStdString(query.folder))
            .toStdString();
    }

    std::string choose_printer(const PrinterQuery& query) override {
        QPrinter printer;
        // Must come before the dialog is built, which takes its preselection from the printer. An
        // empty name is not passed on, as Qt would take it as a switch to PDF output.
        if (!query.current.empty()) printer.setPrinterName(QString::fromStdString(query.current));
        QPrintDialog dialog(&printer, parent_window());
        if (!query.title.empty()) dialog.setWindowTitle(QString::fromStdString(query.title));
        if (dialog.exec() != QDialog::Accepted) return {};
        // The dialog writes the user's choice into `printer`, so the name is read from there after
        // acceptance.
        return printer.printerName().toStdString();
    }
    std::optional<std::string> ask_password(const PasswordQuery& query) override {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent_window(), QString::fromStdString(query.title),
                                  QString::fromStdString(query.prompt), QLineEdit::Password, {}, &ok);
        // `ok` separates a cancelled box from an accepted empty password, which is returned as an
        // empty string.
        if (!ok) return std::nullopt;
        return text.toStdString();
    }
};

// Null stands for the Qt service. The reference lets set_dialogs() assign through it.
DialogService*& installed() {
    static DialogService* service = nullptr;
    return service;
}

}  // namespace

// The values are positional and must follow the field order of ButtonCaptions: ok, cancel, yes,
// no, retry.
ButtonCaptions korean_button_captions() {
    return {"확인", "취소", "예(&Y)", "아니요(&N)", "다시 시도(&R)"};
}

ButtonCaptions english_button_captions() { return {"OK", "Cancel", "&Yes", "&No", "&Retry"}; }

void set_button_captions(const ButtonCaptions& captions) {
    ButtonCaptions& now = captions_in_force();
    // Texts of the localisation table come blank-padded to their field's width.
    auto take = [](std::string& to, const std::string& from) {
        // "  OK   " has its first non-blank at 2 and its last at 3, so two characters are kept.
        // Only spaces are trimmed, not tabs.
        const auto first = from.find_first_not_of(' ');
        if (first == std::string::npos) return;
        to = from.substr(first, from.find_last_not_of(' ') - first + 1);
    };
    take(now.ok, captions.ok);
    take(now.cancel, captions.cancel);
    take(now.yes, captions.yes);
    take(now.no, captions.no);
    take(now.retry, captions.retry);
}

// False for `timeout` with every button set, so a time-out can never be preselected.
bool has_answer(Buttons buttons, Answer answer) {
    for (const Answer a : answers_of(buttons)) {
        if (a == answer) return true;
    }
    return false;
}

// The views point to string literals and stay valid for the whole run. "?" is left for a value
// outside the enum.
std::string_view answer_name(Answer answer) {
    switch (answer) {
        case Answer::ok:
            return "ok";
        case Answer::cancel:
            return "cancel";
        case Answer::yes:
            return "yes";
        case Answer::no:
            return "no";
        case Answer::retry:
            return "retry";
        case Answer::timeout:
            return "timeout";
    }
    return "?";
}

DialogService& dialogs() {
    // Checked before the application object, so an installed service works without a QApplication.
    if (DialogService* service = installed()) return *service;
    // A plain QCoreApplication fails the cast as well, because widgets need the full QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::logic_error("dialog service: no QApplication and no service installed");
    }
    static QtDialogService real;
    return real;
}

// Keep the returned pointer and pass it back to restore the earlier service. The installed object
// must outlive its use here.
DialogService* set_dialogs(DialogService* service) {
    DialogService* before = installed();
    installed() = service;
    return before;
}

Answer message_box(std::string_view text, std::string_view title, Buttons buttons, Icon icon,
                   std::optional<Answer> default_answer, std::chrono::milliseconds timeout) {
    // The braces fill MessageQuery by position, so this order must follow its fields.
    return dialogs().message(
        {std::string(text), std::string(title), buttons, icon, default_answer, timeout});
}

}  // namespace platform
