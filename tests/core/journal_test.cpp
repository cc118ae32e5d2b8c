// The journal of operations that write several folders: a record's text and
// back, a record written before an operation and cleared after it (none
// inside another recorded operation), and the next login finishing what a
// crash left: re-run, cleared and told; a failed re-run kept and told; a
// record nobody can re-run kept; what is not a record removed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/scratch_folder.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace {

namespace fs = std::filesystem;
using core::JournalRecord;

// The path carries a trailing blank on purpose: the messages checked at the end of the file show
// it as (1111), without the blank. The day is eight digits there and is shown with dots.
JournalRecord record(const std::string& op, const std::string& day) {
    JournalRecord r;
    r.operation = op;
    r.path = "1111 ";
    r.day = day;
    r.add("workdata", "c:\\work\\data\\");
    return r;
}

// Names of everything in the journal folder, readable as a record or not, so leftovers show up
// that unfinished_records() would not list. A folder that does not exist gives an empty list.
std::vector<std::string> files() {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(core::journal_folder(), ec)) return out;
    for (const auto& e : fs::directory_iterator(core::journal_folder()))
        out.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(JournalRecordText, EveryByteComesBackAndCutRecordsAreRefused) {
    JournalRecord r = record("costsheet-close", "20030507");
    // These bytes could be mistaken for the format's own line ends and separators. The literal
    // backslash followed by n at the end must not come back as a line break, and the second row
    // entry, with the same key and an empty value, must survive as well.
    r.add("row", std::string("a\\b\nc\rd=e\t") + xbase::K("쌀") + "\\n");
    r.add("row", "");
    EXPECT_EQ(core::parse_record(core::format_record(r)), r);

    const std::string whole = core::format_record(r);
    // The end line proves that a record was written whole: losing only its final line break is
    // enough for a refusal. The other cases have a proper end line but a wrong header, a line that
    // is no key and value, or a missing day.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"no end line", whole.substr(0, whole.rfind("end\n"))},
        {"cut inside the last line", whole.substr(0, whole.size() - 1)},
        {"another header", "morva-journal 2" + whole.substr(whole.find('\n'))},
        {"a line without '='", "morva-journal 1\noperation=x\npath=1\nday=2\nnoequals\nend\n"},
        {"no day", "morva-journal 1\noperation=x\npath=1\nend\n"},
        {"empty", ""},
    };
    for (const auto& [what, text] : broken)
        EXPECT_THROW(core::parse_record(text), std::runtime_error) << what;
}

class Journal : public testfolder::ProgramFolder {
protected:
    void TearDown() override {
        // Registered rerunners outlive the test that added them, and the last test's lambdas refer
        // to its local variables, so they must not stay behind. This also runs after tests that
        // registered none.
        for (const char* op : {"ok-op", "failing-op"}) core::unregister_rerunner(op);
        ProgramFolder::TearDown();
    }
};

TEST_F(Journal, AnOperationIsRecordedUntilItFinishesAndInnerOnesRecordNothing) {
    {
        core::JournalEntry outer(record("ok-op", "20030507"));
        EXPECT_TRUE(outer.recorded());
        EXPECT_TRUE(core::journal_active());
        ASSERT_EQ(files().size(), 1u);
        const auto stored = core::unfinished_records();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].second.operation, "ok-op");
        EXPECT_EQ(stored[0].second.get("workdata"), "c:\\work\\data\\");
        {
            // While the outer entry is open the inner one writes no file, and its finish() must
            // leave the outer record alone, since that record still covers the whole operation.
            core::JournalEntry inner(record("failing-op", "20030508"));
            EXPECT_FALSE(inner.recorded());
            inner.finish();
        }
        EXPECT_EQ(files().size(), 1u);
        outer.finish();
        EXPECT_TRUE(files().empty());
    }
    EXPECT_FALSE(core::journal_active());

    // An operation that stops on an error leaves its record for the next login.
    try {
        core::JournalEntry entry(record("ok-op", "20030509"));
        // Leaving the block by the exception destroys the entry without finish(): the file stays,
        // but the journal is no longer active, so the next operation gets a record of its own.
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(files().size(), 1u);
    EXPECT_FALSE(core::journal_active());
}

TEST_F(Journal, ARecordThatCannotBeWrittenStopsTheOperationBeforeItBegins) {
    // A plain file in the folder's place makes the write fail. The constructor then throws, and
    // the journal must not stay active, or later operations would count as inner ones and record
    // nothing.
    std::ofstream(core::journal_folder()) << "a file where the folder belongs";
    EXPECT_THROW(core::JournalEntry(record("ok-op", "20030507")), xbase::Error);
    EXPECT_FALSE(core::journal_active());
}

TEST_F(Journal, TheNextLoginFinishesTellsAndKeepsWhatFailed) {
    std::vector<std::string> ran;
    core::register_rerunner("ok-op", {"ok-op", "the test closing", xbase::K("시험 마감"),
                                      [&](const JournalRecord& r) { ran.push_back(r.day); }});
    core::register_rerunner("failing-op",
                            {"failing-op", "the failing closing", xbase::K("실패 마감"),
                             [&](const JournalRecord&) -> void {
                                 // The text of this error is expected again as the second line of
                                 // the failure message.
                                 throw xbase::Error(xbase::errc::file_in_use, "sfdbf22.dbf in use");
                             }});
    // Left as a crash leaves them: oldest first.
    core::JournalEntry(record("ok-op", "20030507"));
    // Each temporary is destroyed at the end of its statement without finish(), so its file stays
    // and the next entry is again an outermost one with its own record.
    core::JournalEntry(record("failing-op", "20030508"));
    core::JournalEntry(record("ok-op", "20030509"));
    core::JournalEntry(record("nobody-op", "20030510"));
    // Neither of these two files is a complete record: one is a temporary file, the other breaks
    // off inside the operation line. Both must be gone after the login.
    std::ofstream(core::journal_folder() / "x.jnl.tmp") << "morva-journal 1\n";
    std::ofstream(core::journal_folder() / "y.jnl") << "morva-journal 1\noperation=";

    testsupport::DialogScript dialogs;
    // Three answers for three messages: two completed operations and one failed. The record nobody
    // can re-run is kept without a message.
    for (int i = 0; i < 3; ++i) dialogs->answer(platform::Answer::ok);
    core::g().clanguage = "english";
    const core::JournalReport report = core::finish_unfinished();

    // The failure of 20030508 in the middle does not keep the later record from being run.
    EXPECT_EQ(ran, (std::vector<std::string>{"20030507", "20030509"}));
    EXPECT_EQ(report.finished.size(), 2u);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].day, "20030508");
    // Without ldefine the running language's defaults.
    EXPECT_EQ(dialogs->message_texts(),
              (std::vector<std::string>{
                  "An operation cut short last time has been completed: the test closing, "
                  "2003.05.07 (1111)",
                  "An operation cut short last time could not be completed: the failing closing, "
                  "2003.05.08 (1111)\nsfdbf22.dbf in use\nIt is tried again at the next login.",
                  "An operation cut short last time has been completed: the test closing, "
                  "2003.05.09 (1111)"}));
    // The failed record and the one nobody re-runs stay; the rest is gone.
    std::vector<std::string> left;
    for (const auto& [file, r] : core::unfinished_records()) left.push_back(r.operation + r.day);
    EXPECT_EQ(left, (std::vector<std::string>{"failing-op20030508", "nobody-op20030510"}));
    // Counting files as well as records shows that the two incomplete files were really removed
    // and not just skipped in reading.
    EXPECT_EQ(files().size(), 2u);
}

}  // namespace
