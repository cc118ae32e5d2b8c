/*
 * Passes one print job from a writing process to a separate runner through two files in a shared
 * folder, where the existence of the rows file is the lock. The sequence in hand_over is fixed:
 * wait until that file is gone, create it, write the header beside it, then start the runner.
 * Header values are encoded by join_fields and decoded by scan_fields, which field_of and
 * split_fields share, so a change to the escaping must be made on both sides. While waiting, pause
 * runs an event loop so that the observer's window can still take a cancel.
 */
#include "printrunner/handoff.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/ini.h"
#include "platform/programs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace printrunner {

fs::path handoff_dbf(const fs::path& program_folder) {
    return xbase::find_nocase(program_folder, handoff_dbf_name);
}

fs::path handoff_txt(const fs::path& program_folder) {
    return xbase::find_nocase(program_folder, handoff_txt_name);
}

// An n outside 1..12 throws std::out_of_range, since 0 wraps to a huge index. Asking for a line is
// enough to create it: doform then writes its key, even when no field was added.
std::vector<std::string>& JobHeader::line(int n) {
    auto& l = lines.at(static_cast<std::size_t>(n - 1));
    if (!l) l.emplace();
    return *l;
}

// The fields "a;b" and "c" become a\;b;c; and an empty list becomes an empty string.
std::string join_fields(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) {
        for (char ch : f) {
            if (ch == '\r' || ch == '\n') {
                out += ' ';
                continue;
            }
            // No trail byte of the code page is ";" or "\", so this never
            // splits a double-byte character.
            if (ch == ';' || ch == '\\') out += '\\';
            out += ch;
        }
        out += ';';
    }
    return out;
}

namespace {

// Calls visit(field) for every complete field; returns false from visit to stop.
template <typename Visit>
void scan_fields(std::string_view value, Visit visit) {
    std::string field;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char ch = value[i];
        // A backslash makes the next byte literal, whatever it is. One that ends the value has
        // nothing to escape and is kept as an ordinary character.
        if (ch == '\\' && i + 1 < value.size()) {
            field += value[++i];
        } else if (ch == ';') {
            // The visitor gets a reference to a buffer that is cleared and reused for the next
            // field, so it must copy what it keeps.
            if (!visit(field)) return;
            field.clear();
        } else {
            field += ch;
        }
    }
    // A field without its closing ";" is no field.
}

}  // namespace

// From a\;b;c; field 1 is "a;b", field 2 is "c" and field 3 is empty. A missing field and an empty
// one look the same to the caller.
std::string field_of(std::string_view value, int k) {
    std::string result;
    int n = 0;
    scan_fields(value, [&](const std::string& f) {
        if (++n == k) {
            result = f;
            return false;
        }
        return true;
    });
    return result;
}

std::vector<std::string> split_fields(std::string_view value) {
    std::vector<std::string> out;
    scan_fields(value, [&](const std::string& f) {
        out.push_back(f);
        return true;
    });
    return out;
}

void doform(const JobHeader& header, const fs::path& program_folder) {
    fs::path txt = program_folder / handoff_txt_name;
    // An older header of another case would be found before ours.
    std::error_code ec;
    fs::path old = handoff_txt(program_folder);
    if (old != txt) fs::remove(old, ec);
    std::vector<std::string> title{header.report, header.mode};
    title.insert(title.end(), header.title.begin(), header.title.end());
    std::string text = "[PrintData]\r\nTitle=" + join_fields(title) + "\r\n";
    // Absent lines leave a gap and the others keep their numbers: with entries 0 and 2 set, the
    // keys are Line1 and Line3.
    for (std::size_t i = 0; i < header.lines.size(); ++i) {
        if (!header.lines[i]) continue;
        text += "Line" + std::to_string(i + 1) + "=" + join_fields(*header.lines[i]) + "\r\n";
    }
    std::ofstream out(txt, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the test after it also catches a write that fails only at
    // that point, such as on a full disk.
    out.close();
    if (!out)
        throw xbase::Error(xbase::errc::file_create, "cannot write " + txt.filename().string());
}

std::string read_header_value(const fs::path& txt, std::string_view key) {
    std::string v = platform::GetPrivStr(handoff_section, key, "", header_value_size, txt);
    return std::string(xbase::trim(v));
}

namespace {

class WaitWindow : public WaitObserver {
public:
    void waiting() override {
        dialog_ = std::make_unique<QDialog>();
        dialog_->setWindowTitle(QStringLiteral("morva95"));
        // The layouts, label and button end up as children of the dialog, so resetting dialog_ in
        // done() frees them too.
        auto* layout = new QVBoxLayout(dialog_.get());
        layout->addWidget(
            new QLabel(QString::fromUtf8("앞의 인쇄 작업이 끝나기를 기다리고 있습니다.\n"
                                         "취소하면 이 인쇄는 하지 않습니다.")));
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton(QString::fromUtf8("취소"));
        row->addWidget(cancel);
        layout->addLayout(row);
        // Esc rejects a dialog as well.
        QObject::connect(cancel, &QPushButton::clicked, dialog_.get(), &QDialog::reject);
        QObject::connect(dialog_.get(), &QDialog::rejected, [this] { cancelled_ = true; });
        // Modality has to be set before show() to take effect. show() returns at once, unlike
        // exec(), which lets wait_for_free_handoff go on polling.
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->show();
    }
    bool cancelled() override { return cancelled_; }
    void done() override { dialog_.reset(); }

private:
    std::unique_ptr<QDialog> dialog_;
    bool cancelled_ = false;
};

// Sleeps for the interval, or until the watched folder changes: a finished
// job is noticed at once, the interval stays the fallback.
void pause(std::chrono::milliseconds interval, QFileSystemWatcher* watch = nullptr) {
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        // The loop is the receiver of both connections, so a timer or folder change that comes
        // after it is destroyed has no effect. A cancel does not end the loop; it is noticed when
        // the current pause is over.
        QTimer::singleShot(interval, &loop, &QEventLoop::quit);
        if (watch)
            QObject::connect(watch, &QFileSystemWatcher::directoryChanged, &loop,
                             &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(interval);
    }
}

bool handoff_busy(const fs::path& program_folder) {
    std::error_code ec;
    return fs::exists(handoff_dbf(program_folder), ec);
}

}  // namespace

std::unique_ptr<WaitObserver> make_wait_window() { return std::make_unique<WaitWindow>(); }

bool wait_for_free_handoff(const fs::path& program_folder, WaitObserver& observer,
                           std::chrono::milliseconds interval) {
    if (!handoff_busy(program_folder)) return true;
    observer.waiting();
    std::unique_ptr<QFileSystemWatcher> watch;
    if (QCoreApplication::instance()) {
        watch = std::make_unique<QFileSystemWatcher>();
        watch->addPath(QString::fromStdString(program_folder.string()));
    }
    // The file is tested again once the watcher is in place, so a removal during the setup is not
    // missed. After a pause the cancel is looked at first and wins even if the file has just gone.
    while (handoff_busy(program_folder)) {
        pause(interval, watch.get());
        if (observer.cancelled()) {
            observer.done();
            return false;
        }
    }
    observer.done();
    return true;
}

fs::path executable_folder() {
    if (QCoreApplication::instance())
        return fs::path(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

void start_runner(const fs::path& runner_folder) {
    fs::path folder = runner_folder.empty() ? executable_folder() : runner_folder;
    platform::start_program(folder / "morva95p");
}

bool hand_over(const JobHeader& header, const std::function<void(const fs::path&)>& write_rows,
               const fs::path& program_folder, WaitObserver& observer,
               const fs::path& runner_folder) {
    // This stays outside the try block: until the wait has succeeded the files belong to another
    // job, and the cleanup must not touch them.
    if (!wait_for_free_handoff(program_folder, observer)) return false;
    const fs::path dbf = program_folder / handoff_dbf_name;
    try {
        // Creating the rows file takes the lock, so it comes before the header. The runner is
        // started last, when both files are complete.
        write_rows(dbf);
        doform(header, program_folder);
        start_runner(runner_folder);
    } catch (...) {
        // A job that was not handed over must not stay behind as the lock.
        std::error_code ec;
        // The header goes first and the lock last. The other way round, a waiting writer could
        // take the free hand-off and have its new header deleted here.
        fs::remove(program_folder / handoff_txt_name, ec);
        fs::remove(dbf, ec);
        throw;
    }
    return true;
}

}  // namespace printrunner
