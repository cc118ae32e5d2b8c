#pragma once

// The journal of operations that write several tables or folders (a
// closing, a publishing, a roll, a ripple). Before its first write such an
// operation records what it is about to do, with everything needed to do it
// again, in a file of the program folder's `journal` folder, synced; after
// its last write it clears the record. A record still there at the next
// login was cut short by a crash: its operation is run again from the
// record, which is safe because every step of such an operation gives the
// same tables when it runs twice, and the user is told which day was
// completed.
//
// A subsystem registers a re-runner per operation at start-up, so that core
// finishes records without knowing the subsystems:
//
//     core::register_rerunner("costsheet-close",
//                             {"costsheet-close", "the cost sheet's closing", K("경비계산 마감"),
//                              [](const core::JournalRecord& r) { finish_closing(r); }});
//
// An operation that runs inside another journaled one (the meal-count copy
// of a closing) records nothing of its own: the outer record covers it.
//
// File layout, one record per file `<operation>-<hex of the path>-<day>.jnl`,
// lines of bytes (CP949 like every stored text):
//     morva-journal 1
//     operation=<name>            path=<work-path code>      day=<yyyymmdd>
//     <key>=<value>               (any number, in order; keys are plain
//                                 names and may repeat)
//     end
// In values "\\" stands for a backslash, "\n" and "\r" for the line breaks.
// A file without its "end" line is not a record: it is written beside as
// `.tmp`, synced and renamed, so such a file never carries the name.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

struct JournalRecord {
    std::string operation;
    std::string path;  // the work-path code
    std::string day;   // "yyyymmdd"
    std::vector<std::pair<std::string, std::string>> values;

    void add(std::string key, std::string value) {
        values.emplace_back(std::move(key), std::move(value));
    }
    // The first value of the key; "" when it has none.
    std::string get(std::string_view key) const;
    // Every value of the key, in order.
    std::vector<std::string> all(std::string_view key) const;

    bool operator==(const JournalRecord&) const = default;
};

// The text of a record and back; parse raises std::runtime_error on a file
// that is not a whole record.
std::string format_record(const JournalRecord& record);
JournalRecord parse_record(std::string_view text);

// The journal folder of the program folder.
std::filesystem::path journal_folder();

// Records an operation, synced, unless another one of this process is under
// way (which covers it). The record stays when the entry goes without
// finish(): the operation failed or was cut short, and the next login
// finishes it. Raises xbase::Error when the record cannot be written: the
// operation must not begin then.
class JournalEntry {
public:
    explicit JournalEntry(const JournalRecord& record);
    ~JournalEntry();
    JournalEntry(const JournalEntry&) = delete;
    JournalEntry& operator=(const JournalEntry&) = delete;

    // After the operation's last write: the record cleared.
    void finish();
    // Whether this entry wrote a record (false inside another operation).
    bool recorded() const { return !file_.empty(); }

private:
    std::filesystem::path file_;
    bool counted_ = false;
};

// Whether an operation of this process is recorded and not finished.
bool journal_active();

struct Rerunner {
    std::string keyword;  // ldefine keyword of the operation's name (screen "journal")
    std::string english;  // its name in English and in Korean (CP949)
    std::string local;
    // Runs the operation again from its record; raises what its writes raise.
    std::function<void(const JournalRecord&)> run;
};
void register_rerunner(std::string_view operation, Rerunner rerunner);
void unregister_rerunner(std::string_view operation);
bool rerunner_registered(std::string_view operation);

// The records in the journal folder, oldest first, with their files.
std::vector<std::pair<std::filesystem::path, JournalRecord>> unfinished_records();

struct JournalReport {
    std::vector<JournalRecord> finished;
    std::vector<JournalRecord> failed;  // kept for the next login
};
// Runs every unfinished record that has a re-runner, oldest first, and tells
// the user through the dialog service of each: the operation, the day and
// the work path completed, or what stopped it (the record then stays). A
// file that is not a whole record is removed. Needs ldefine for the texts
// (English without it).
JournalReport finish_unfinished();

// The messages finish_unfinished shows (UTF-8), for the tests.
std::string completed_text(const JournalRecord& record);
std::string not_completed_text(const JournalRecord& record, std::string_view error);

}  // namespace core
