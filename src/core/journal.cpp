/*
 * Records an operation on disk before its work starts, so that one cut short can be run again
 * later. A JournalEntry writes the record and finish() removes it; an entry destroyed without
 * finish() leaves its file behind. finish_unfinished() reads the files left, oldest first, passes
 * each record to the rerunner registered for its operation and removes the file on success. A
 * depth counter shared by the process keeps nested entries from writing records of their own.
 * Rerunners have to be registered before finish_unfinished() is called, since a record without one
 * is passed over.
 */
#include "core/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/globals.h"
#include "core/utility.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "morva-journal 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kSuffix = ".jnl";

// Counts the entries now open, plus one during a re-run. Above zero, a new entry writes no file.
int& depth() {
    static int d = 0;
    return d;
}

// The transparent comparison lets find() take a string_view without building a string.
std::map<std::string, Rerunner, std::less<>>& rerunners() {
    static std::map<std::string, Rerunner, std::less<>> m;
    return m;
}

// A record has one line per value, so line breaks inside a value must not reach the file as they
// are. The "=" is not escaped: parse_record splits at the first one, so a value may contain it but
// a key must not.
std::string escape(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        // The index moves past both characters, so an escaped backslash followed by an "n" stays a
        // backslash and an "n" and does not become a line break.
        const char n = v[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Turns arbitrary bytes, such as the separators of a path, into characters that can stand in a
// file name: "AB" gives "4142". The bytes are taken as unsigned, as a negative one would index
// outside the digits.
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads errno for the message, so a caller that cleans up first has to put errno back before
// calling.
[[noreturn]] void fail(const fs::path& p, const char* what) {
    throw xbase::Error(xbase::errc::file_io,
                       std::string(what) + ": " + p.string() + ": " + std::strerror(errno));
}

// Syncing a file does not make its name durable; a rename or removal may be lost in a power
// failure until the folder is synced too.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) fail(folder, "cannot open the journal folder");
    const int rc = xbase::io::sync(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (rc != 0) fail(folder, "cannot sync the journal folder");
}

// Writes the file beside, syncs it and renames it over `to`, then syncs the
// folder: the record is there whole or not at all.
void write_synced(const fs::path& to, const std::string& text) {
    // The file lies in the same folder as its target, so the rename stays within one file system
    // and replaces the target in one step. Its last extension is ".tmp", which
    // unfinished_records() passes over.
    const fs::path tmp = to.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(tmp, "cannot write the journal");
    // The contents must be on disk before the rename, or the final name could stand for an
    // incomplete record after a power failure.
    if (xbase::io::pwrite_all(fd, text.data(), text.size(), 0) != 0 || xbase::io::sync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        fail(tmp, "cannot write the journal");
    }
    ::close(fd);
    if (xbase::io::rename(tmp.c_str(), to.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        fail(to, "cannot write the journal");
    }
    sync_folder(to.parent_path());
}

void remove_synced(const fs::path& file) {
    // A file already gone counts as removed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail(file, "cannot clear the journal");
    sync_folder(file.parent_path());
}

std::string text_of(std::string_view keyword, std::string_view english, std::string_view local) {
    return xbase::from_cp949(changedefine("journal", keyword, english, local, g().clanguage));
}

// "<operation's name>, yyyy.mm.dd (<path>)"
std::string what_and_when(const JournalRecord& r) {
    std::string name = r.operation;
    if (auto it = rerunners().find(r.operation); it != rerunners().end())
        name = text_of(it->second.keyword, it->second.english, it->second.local);
    std::string day = r.day;
    // "19990301" is shown as "1999.03.01"; a day of another length is shown as it stands.
    if (day.size() == 8) day = day.substr(0, 4) + "." + day.substr(4, 2) + "." + day.substr(6, 2);
    return name + ", " + day + " (" + xbase::from_cp949(xbase::trim(r.path)) + ")";
}

}  // namespace

std::string JournalRecord::get(std::string_view key) const {
    // The first value under the key wins. A missing key gives the same empty text as an empty
    // value.
    for (const auto& [k, v] : values)
        if (k == key) return v;
    return {};
}

std::vector<std::string> JournalRecord::all(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : values)
        if (k == key) out.push_back(v);
    return out;
}

std::string format_record(const JournalRecord& r) {
    std::string out(kHeader);
    out += '\n';
    out += "operation=" + escape(r.operation) + '\n';
    out += "path=" + escape(r.path) + '\n';
    out += "day=" + escape(r.day) + '\n';
    for (const auto& [k, v] : r.values) out += escape(k) + '=' + escape(v) + '\n';
    out += kEnd;
    out += '\n';
    return out;
}

JournalRecord parse_record(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t nl = text.find('\n', from);
        // Every line needs its line break, so a text that stops in the middle of a line is
        // refused.
        if (nl == std::string_view::npos) throw std::runtime_error("journal record cut short");
        lines.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    // Five lines are the least: header, operation, path, day and end mark.
    if (lines.size() < 5 || lines.front() != kHeader || lines.back() != kEnd)
        throw std::runtime_error("not a journal record");
    JournalRecord r;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t eq = lines[i].find('=');
        if (eq == std::string_view::npos) throw std::runtime_error("journal line without '='");
        std::string key = unescape(lines[i].substr(0, eq));
        std::string value = unescape(lines[i].substr(eq + 1));
        if (i == 1 && key == "operation")
            r.operation = std::move(value);
        else if (i == 2 && key == "path")
            r.path = std::move(value);
        else if (i == 3 && key == "day")
            r.day = std::move(value);
        else if (i <= 3)
            throw std::runtime_error("journal record without its operation, path and day");
        else
            r.add(std::move(key), std::move(value));
    }
    return r;
}

fs::path journal_folder() { return platform::program_folder() / "journal"; }

JournalEntry::JournalEntry(const JournalRecord& record) {
    // A nested entry only counts. Its file_ stays empty, so its finish() touches nothing on disk,
    // and the outer record covers its work.
    if (depth() > 0) {
        ++depth();
        counted_ = true;
        return;
    }
    const fs::path folder = journal_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw xbase::Error(xbase::errc::file_io,
                           "cannot make the journal folder: " + folder.string());
    JournalRecord stamped = record;
    // The order of finishing: the oldest record first (strictly increasing
    // within the process, whatever the clock's grain).
    static long long last = 0;
    // Two records made in the same microsecond t get t and t + 1, and a clock set back still
    // yields a larger number than the last.
    last = std::max<long long>(last + 1, std::chrono::system_clock::now().time_since_epoch() /
                                             std::chrono::microseconds(1));
    stamped.add("recorded", std::to_string(last));
    // The name depends only on operation, path and day, so a new record for the same three
    // replaces one left behind. Path "AB" and day "19990301" give the ending
    // "-4142-3139393930333031.jnl".
    const fs::path file = folder / (record.operation + "-" + hex(record.path) + "-" +
                                    hex(record.day) + std::string(kSuffix));
    // This may throw, and does so before the depth is raised: the counter stays right although no
    // destructor runs for an entry whose constructor failed.
    write_synced(file, format_record(stamped));
    file_ = file;
    ++depth();
    counted_ = true;
}

// Only the counter is put back. The file stays, and that is what marks the operation as
// unfinished.
JournalEntry::~JournalEntry() {
    if (counted_) --depth();
}

void JournalEntry::finish() {
    // The depth goes down before the removal, which may throw, and the cleared flag keeps the
    // destructor from lowering it a second time.
    if (counted_) {
        --depth();
        counted_ = false;
    }
    if (file_.empty()) return;
    // file_ is emptied before the removal, so a second finish() does nothing, even after a failed
    // one.
    const fs::path file = std::exchange(file_, fs::path());
    remove_synced(file);
}

bool journal_active() { return depth() > 0; }

void register_rerunner(std::string_view operation, Rerunner rerunner) {
    // Registering an operation again replaces its earlier rerunner.
    rerunners().insert_or_assign(std::string(operation), std::move(rerunner));
}
void unregister_rerunner(std::string_view operation) {
    if (auto it = rerunners().find(operation); it != rerunners().end()) rerunners().erase(it);
}
bool rerunner_registered(std::string_view operation) {
    return rerunners().find(operation) != rerunners().end();
}

std::vector<std::pair<fs::path, JournalRecord>> unfinished_records() {
    std::vector<std::pair<fs::path, JournalRecord>> out;
    const fs::path folder = journal_folder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const fs::path p = e.path();
        if (p.extension() != kSuffix) continue;
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            out.emplace_back(p, parse_record(ss.str()));
        } catch (const std::runtime_error&) {
            out.emplace_back(p, JournalRecord{});  // not a record: removed by the caller
        }
    }
    // A record without a "recorded" value counts as 0 and comes first; equal numbers keep the
    // order in which the folder listed them.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::strtoll(a.second.get("recorded").c_str(), nullptr, 10) <
               std::strtoll(b.second.get("recorded").c_str(), nullptr, 10);
    });
    return out;
}

std::string completed_text(const JournalRecord& r) {
    return text_of("completed", "An operation cut short last time has been completed:",
                   xbase::K("지난번에 중단된 작업을 마저 끝냈습니다:")) +
           " " + what_and_when(r);
}

std::string not_completed_text(const JournalRecord& r, std::string_view error) {
    return text_of("notcompleted", "An operation cut short last time could not be completed:",
                   xbase::K("지난번에 중단된 작업을 끝내지 못했습니다:")) +
           " " + what_and_when(r) + "\n" + std::string(error) + "\n" +
           text_of("retried", "It is tried again at the next login.",
                   xbase::K("다음 로그인 때 다시 시도합니다."));
}

JournalReport finish_unfinished() {
    JournalReport report;
    // A record written beside and never renamed is no record.
    std::error_code ec;
    if (fs::is_directory(journal_folder(), ec))
        for (const auto& e : fs::directory_iterator(journal_folder(), ec))
            if (e.path().extension() == ".tmp") fs::remove(e.path(), ec);
    // The list is complete before the loop starts, so removing files here does not disturb the
    // reading of the folder.
    for (auto& [file, record] : unfinished_records()) {
        if (record.operation.empty()) {
            fs::remove(file, ec);
            continue;
        }
        auto it = rerunners().find(record.operation);
        // Without a rerunner the file stays for a later run, and the record appears in neither
        // list of the report.
        if (it == rerunners().end()) continue;
        std::string error;
        ++depth();  // what the re-run calls records nothing of its own
        try {
            it->second.run(record);
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "error";
        } catch (...) {
            error = "error";
        }
        // Reached after a failure too, since the handlers above let no exception through.
        --depth();
        // The record goes only after the re-run has succeeded. If it cannot be removed, the
        // operation is reported as failed although its work was done, and may run again, so a
        // rerunner must bear being repeated.
        if (error.empty()) {
            try {
                remove_synced(file);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (!error.empty()) {
            report.failed.push_back(record);
            platform::message_box(not_completed_text(record, error), "morva95",
                                  platform::Buttons::ok, platform::Icon::exclamation);
            continue;
        }
        report.finished.push_back(record);
        platform::message_box(completed_text(record), "morva95", platform::Buttons::ok,
                              platform::Icon::information);
    }
    return report;
}

}  // namespace core
