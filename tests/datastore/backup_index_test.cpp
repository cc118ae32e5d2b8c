// The backup folder and its copies: the root from the backup-drive records,
// the folders below it, what each kind copies and leaves out, the restore
// over files that stay, a restore failing part-way, and the safety copies
// refreshed from what was restored.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/backup.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "support/kill_child.h"
#include "support/memo_table.h"
#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::BackupKind;
using xbase::K;

using testsupport::first_name;
using testsupport::make_memo_table;
using testsupport::names_in;
using testsupport::put_file;
using testsupport::read_file;

// Each test gets a program folder with two empty, indexed configuration tables and globals filled
// with fixed paths. base() and work() spell out the same folders as ldir(1) and ldir(2), so a
// change to one side has to be made on the other.
class Backup : public testfolder::ProgramFolder {
protected:
    // The tables are made under root(), so the parent's set-up has to run first.
    void SetUp() override {
        ProgramFolder::SetUp();
        const datastore::TableNames names;
        for (const char* t : {"lconfig", "ldefine"})
            datastore::make_table(datastore::table_def(datastore::Folder::program, t), root(),
                                  names);
        {
            // The block lets go of the exclusive open before add_config or the code under test
            // opens the same table.
            auto t = xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive);
            // The backup test for the kind "everything" expects to find this tag selected again
            // once the configuration has been reopened.
            t->reindex({{"lc", "id1+device+id2"}});
        }
        {
            auto t = xbase::Table::open(root() / "ldefine.dbf", xbase::OpenMode::exclusive);
            t->reindex({{"ldefine", "screen+keyword"}});
        }
        auto& gl = core::g();
        gl.ldata(1) = K("서울학교");
        gl.ldata(2) = K("본관");
        gl.ldata(7) = "10203";
        gl.ldir(1) = "basedata\\";
        gl.ldir(2) = "workdata\\1111\\2003\\";
        gl.ldir(3) = "sfdbf";
        gl.ldir(5) = "el22";
    }
    // Adds one backup-drive record. The device text is fixed because it is the middle part of the
    // key id1+device+id2, and model is left blank. The table is opened and let go inside the call,
    // so the tests start with no handle of it.
    void add_config(const std::string& id1, const std::string& id2, const std::string& modelid) {
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        t->append_blank();
        t->replace("id1", id1);
        t->replace("device", K("백업 Drive"));
        t->replace("id2", id2);
        t->replace("modelid", modelid);
    }
    fs::path base() const { return root() / "basedata"; }
    fs::path work() const { return root() / "workdata" / "1111" / "2003"; }
};

// Each case empties lconfig, writes its own records and asks for the root. The record count
// afterwards shows whether the call added a record or only read.
TEST_F(Backup, TheRootComesFromThePathsOwnRecordThenTheSharedOneThenAnAppendedOne) {
    struct Case {
        const char* what;
        std::vector<std::array<std::string, 3>> records;  // id1, id2, modelid
        const char* code;                                 // ldata(7)
        const char* root;
        bool appended;
    };
    const std::vector<Case> cases = {
        {"none: the program folder, the shared record appended", {}, "10203", "", true},
        {"the shared record", {{"c@", "", " d:\\ "}}, "10203", "d:\\", false},
        {"the path's own record wins",
         {{"c@", "", "d:\\"}, {"c ", "1020", "e:\\bak\\"}},
         "10203",
         "e:\\bak\\",
         false},
        {"another path's record is passed over",
         {{"c@", "", "d:\\"}, {"c ", "3040", "e:\\"}},
         "10203",
         "d:\\",
         false},
        {"blank code bytes never seek the path's record",
         {{"c ", "", "e:\\"}, {"c@", "", "d:\\"}},
         "    @",
         "d:\\",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left lconfig open in the work areas, where the checks below fetch it.
        // They are closed here so that the table can be opened exclusively and emptied.
        xbase::WorkAreas::global().close_all();
        {
            auto t = xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive);
            t->zap();
        }
        for (const auto& r : c.records) add_config(r[0], r[1], r[2]);
        core::g().ldata(7) = c.code;
        EXPECT_EQ(datastore::backup_root(), c.root);
        xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
        // The first case starts with no record and must end with one. The others must end with the
        // one or two they wrote.
        ASSERT_EQ(lc.record_count(), c.records.size() + (c.appended ? 1 : 0));
        if (c.appended) {
            lc.go(lc.record_count());
            EXPECT_EQ(lc.str("id1"), "c@");
            EXPECT_EQ(std::string(xbase::trim(lc.str("device"))), K("백업 Drive"));
            EXPECT_EQ(std::string(xbase::trim(lc.str("model"))), K("E (이동) Drive"));
            EXPECT_EQ(std::string(xbase::trim(lc.str("modelid"))), "");
            // Found, not appended again, the next time.
            EXPECT_EQ(datastore::backup_root(), "");
            EXPECT_EQ(lc.record_count(), 1u);
        }
    }
}

// Blank parts are dropped from the path text along with their slash, and the parts that remain are
// trimmed. The rest of the test maps configured drive paths to real folders under the program
// folder.
TEST_F(Backup, PathTextAndFoldersBelowTheRoot) {
    auto& gl = core::g();
    gl.ldata(2) = "   ";
    gl.ldata(3) = "";
    gl.ldata(4) = "  ";
    EXPECT_EQ(datastore::backup_path_text(), K("서울학교/"));
    gl.ldata(2) = K("본관");
    gl.ldata(4) = K(" 중식 ");
    EXPECT_EQ(datastore::backup_path_text(), K("서울학교/본관/중식/"));

    // The work folder below its drive, under the root's backup\.
    gl.ldir(2) = "c:\\workdata\\1111\\2003\\";
    auto f = datastore::backup_folders("");
    EXPECT_EQ(f.backup, root() / "backup");
    EXPECT_EQ(f.backup_base, root() / "backup" / "basedata");
    EXPECT_EQ(f.backup_work, root() / "backup" / "workdata" / "1111" / "2003");
    EXPECT_EQ(f.base, root() / "basedata");
    f = datastore::backup_folders("d:\\");
    // A drive becomes a folder named after its letter inside the program folder, so the test
    // writes to no real drive.
    EXPECT_EQ(f.backup, root() / "drive_d" / "backup");
    f = datastore::backup_folders("d:\\morva");
    EXPECT_EQ(f.backup, root() / "drive_d" / "morva" / "backup");
    // The root is confined as every configured drive prefix is.
    for (const char* outside : {"..\\..\\..\\tmp", "/etc/evil", "d:\\..\\x", "d:\\a\\..\\..\\x"})
        EXPECT_THROW(datastore::backup_folders(outside), xbase::Error) << outside;
    // The folder as the messages show it.
    EXPECT_EQ(datastore::backup_folder_text("e:\\"), "e:\\backup\\");
    // The text shown to the user keeps the drive as it was configured, while backup_folders turns
    // the same root into drive_d/morva/backup. The two results are not interchangeable.
    EXPECT_EQ(datastore::backup_folder_text("d:\\morva"), "d:\\morva\\backup\\");
    EXPECT_EQ(datastore::backup_folder_text(""), (root() / "backup/").string());
    // A ".." in the work folder's text would leave the backup folder.
    gl.ldir(2) = "workdata\\..\\..\\x\\";
    EXPECT_THROW(datastore::backup_folders(""), xbase::Error);
}

// Each data folder gets files that belong in the copy and a sub-folder that doesn't. The name sets
// are compared whole, so an index file or a sub-folder that slipped in would fail the test just as
// a lost file would.
TEST_F(Backup, EverythingCopiesTheTopLevelFilesWithoutIndexesAndReopensTheConfiguration) {
    put_file(root() / "morva.ini", "[Information]\r\nUpdate=17\r\n");
    make_memo_table(base() / "huncstmr.dbf", "company");
    put_file(base() / "notes.txt", "base text");
    put_file(base() / "old" / "deep.dbf", "a sub-folder");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    put_file(work() / "deeper" / "x.txt", "a sub-folder");
    xbase::WorkAreas::global().use(base(), "huncstmr");  // every table is closed first

    // The plain files are copied without the table store: their syncs are
    // told by the file the synced descriptor names.
    bool synced_ini = false;
    // The hook only watches: returning 0 lets the operation go ahead, where an error number would
    // make it fail.
    xbase::io::set_hook([&](xbase::io::Op op, int fd) {
        // Without a valid descriptor there is no entry under /proc/self/fd to look up.
        if (op != xbase::io::Op::sync || fd < 0) return 0;
        std::error_code ec;
        const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        // The copy is written under this hidden name and renamed afterwards, so a sync seen here
        // came before the rename. A sync of the finished morva.ini would not count.
        if (p.filename() == ".morva.ini.copy") synced_ini = true;
        return 0;
    });
    const auto f = datastore::backup_folders(datastore::backup_root());
    const auto report = datastore::make_backup(BackupKind::everything, f);
    // The hook holds a reference to the local synced_ini, so it is taken out before an assertion
    // can leave the test.
    xbase::io::set_hook({});
    // The streamed message is evaluated only when the assertion fails, so failed[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(report.ok()) << report.failed[0].message;
    const fs::path b = root() / "backup";
    EXPECT_EQ(names_in(b), (std::set<std::string>{"basedata", "lconfig.dbf", "ldefine.dbf",
                                                  "morva.ini", "workdata"}));
    EXPECT_EQ(read_file(b / "morva.ini"), read_file(root() / "morva.ini"));
    EXPECT_TRUE(synced_ini) << "the copy of morva.ini was renamed into place unsynced";
    EXPECT_EQ(names_in(b / "basedata"),
              (std::set<std::string>{"huncstmr.dbf", "huncstmr.fpt", "notes.txt"}));
    EXPECT_EQ(names_in(b / "workdata" / "1111" / "2003"),
              (std::set<std::string>{"sfdbf1.dbf", "sfdbf1.fpt"}));
    EXPECT_EQ(read_file(b / "basedata" / "huncstmr.fpt"), read_file(base() / "huncstmr.fpt"));
    auto& areas = xbase::WorkAreas::global();
    // The backup closes the tables it found open and reopens only the configuration. A caller that
    // had huncstmr in use must open it again.
    EXPECT_FALSE(areas.used("huncstmr"));
    ASSERT_TRUE(areas.used("lconfig"));
    ASSERT_TRUE(areas.used("ldefine"));
    EXPECT_EQ(areas.get("lconfig").order(), "lc");
}

// The three kinds are checked through backup_present as their parts appear one after the other.
TEST_F(Backup, EachKindCopiesOnlyItsPartAndARestoreNeedsOnlyThat) {
    make_memo_table(base() / "huncstmr.dbf", "company");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    const auto f = datastore::backup_folders("");
    EXPECT_FALSE(datastore::backup_present(BackupKind::base_data, f));
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
    EXPECT_FALSE(fs::exists(root() / "backup" / "lconfig.dbf"));
    EXPECT_FALSE(fs::exists(f.backup_work));
    EXPECT_TRUE(datastore::backup_present(BackupKind::base_data, f));
    // One part is not enough for the kind "everything", which needs the base and the work folder
    // both.
    EXPECT_FALSE(datastore::backup_present(BackupKind::everything, f));
    EXPECT_FALSE(datastore::backup_present(BackupKind::work_folder, f));

    ASSERT_TRUE(datastore::make_backup(BackupKind::work_folder, f).ok());
    EXPECT_TRUE(fs::exists(f.backup_work / "sfdbf1.dbf"));
    // Two separate backups add up: "everything" counts as present although no backup of that kind
    // was made.
    EXPECT_TRUE(datastore::backup_present(BackupKind::everything, f));
}

// The data is backed up, then changed, then restored. The different texts "backed", "changed" and
// "exit copy" tell which version each file holds at the end.
TEST_F(Backup, ARestoreBringsTheFilesBackKeepsExtraOnesDropsOldIndexesAndRefreshesSafetyCopies) {
    make_memo_table(base() / "huncstmr.dbf", "backed");
    make_memo_table(base() / "sfdbf9.dbf", "dish");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    put_file(root() / "morva.ini", "backed ini");
    const auto f = datastore::backup_folders("");
    const auto backed = datastore::make_backup(BackupKind::everything, f);
    ASSERT_TRUE(backed.ok()) << backed.failed[0].message;
    // The backup left the configuration tables open in the work areas, and the restore is meant to
    // start with none in use.
    xbase::WorkAreas::global().close_all();

    // After the backup: the table changed and re-indexed, a new file, and
    // an older safety copy of the last clean exit.
    make_memo_table(base() / "huncstmr.dbf", "changed");
    put_file(base() / "extra.txt", "stays");
    put_file(root() / "morva.ini", "changed ini");
    // Only huncstmr has a safety copy before the restore, so the one checked for sfdbf9 further
    // down must have been made by the restore.
    make_memo_table(root() / "tbackup" / "huncstmr.dbf", "exit copy");

    const auto report = datastore::restore_backup(BackupKind::everything, f);
    ASSERT_TRUE(report.ok()) << report.failed[0].message;
    EXPECT_EQ(first_name(base() / "huncstmr.dbf"), "backed");
    EXPECT_EQ(read_file(base() / "extra.txt"), "stays");
    EXPECT_EQ(read_file(root() / "morva.ini"), "backed ini");
    // The index of the changed rows is gone with them: the set-up rebuilds it.
    EXPECT_FALSE(fs::exists(base() / "huncstmr.cdx"));
    EXPECT_FALSE(fs::exists(root() / "lconfig.cdx"));
    // The safety copies are the restored tables now, memo files included.
    EXPECT_EQ(read_file(root() / "tbackup" / "huncstmr.dbf"), read_file(base() / "huncstmr.dbf"));
    EXPECT_EQ(read_file(root() / "tbackup" / "huncstmr.fpt"), read_file(base() / "huncstmr.fpt"));
    EXPECT_EQ(read_file(root() / "tbackup" / "sfdbf9.fpt"), read_file(base() / "sfdbf9.fpt"));
    // Unlike a backup, a restore leaves no table open, not even the configuration. The caller
    // opens what it needs from the restored files.
    EXPECT_TRUE(xbase::WorkAreas::global().aliases().empty());
}

// One run of a backup or restore in a child killed before its n-th file
// change: -1 when it was killed, -2 when it ran to its end and failed.
long killed_at(int n, const std::function<datastore::CopyReport()>& op) {
    // The work is done in a child process because a kill has to stop it at once, with no
    // destructor or handler tidying up the half-made files. The parent then looks at what is left
    // on disk.
    return killsweep::run_child(
        [&](const std::function<void()>& arm) {
            arm();
            // A failed copy is reported in the result and not thrown. Turning it into an exception
            // keeps such a run from being taken for a finished one, which would end the sweep too
            // early.
            if (!op().ok()) throw std::runtime_error("copy failed");
        },
        n);
}

// A backup over an older one, killed before each of its file changes, then
// looked at again: the backup folder holds the old copies or the new ones,
// all alike, each table with its memo, beside the files only the backup
// holds, and nothing of the copy is left beside it.
TEST_F(Backup, ABackupKilledAtAnyInstantLeavesTheOldCopiesOrTheNewOnes) {
    const auto f = datastore::backup_folders("");
    const std::vector<std::string> tables = {"huncstmr.dbf", "sfdbf5.dbf", "sfdbf9.dbf"};
    bool finished = false;
    int killed = 0;
    // The sweep moves the kill one file change further each round until a run gets through. If the
    // copy made 12 changes, rounds 1 to 12 would be killed and round 13 would finish. The limit of
    // 200 only stops a sweep that doesn't end.
    for (int n = 1; !finished && n < 200; ++n) {
        // The child before worked on the real files, so each round builds the old backup and the
        // new data afresh.
        fs::remove_all(root() / "backup");
        for (const auto& t : tables) make_memo_table(base() / t, "old");
        put_file(base() / "notes.txt", "old");
        ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
        // This file has no counterpart in the base folder. It shows that replacing the backup
        // folder's contents carries over what only the backup holds.
        put_file(f.backup_base / "extra.txt", "only backed up");
        xbase::WorkAreas::global().close_all();
        for (const auto& t : tables) make_memo_table(base() / t, "new");
        put_file(base() / "notes.txt", "new");

        const long run =
            killed_at(n, [&] { return datastore::make_backup(BackupKind::base_data, f); });
        if (run != -1) {
            // A run that failed without being killed gives -2 and stops the test here.
            ASSERT_GE(run, 0);
            finished = true;
        } else {
            ++killed;
        }
        ASSERT_TRUE(datastore::backup_present(BackupKind::base_data, f)) << "kill at " << n;
        // The first table decides which version this round must show, and the other tables, memos
        // and notes.txt are held against it. A mix of old and new fails even though each file is
        // readable by itself.
        const std::string g = first_name(f.backup_base / tables[0]);
        for (const auto& t : tables) {
            auto copy = xbase::Table::open(f.backup_base / t);
            copy->go_top();
            EXPECT_EQ(std::string(xbase::trim(copy->str("name"))), g)
                << "kill at " << n << ": " << t;
            EXPECT_EQ(copy->str("note"), g + " memo") << "kill at " << n << ": " << t;
        }
        EXPECT_EQ(read_file(f.backup_base / "notes.txt"), g) << "kill at " << n;
        EXPECT_EQ(read_file(f.backup_base / "extra.txt"), "only backed up") << "kill at " << n;
        // Unfinished work goes by names with a leading dot, so one of those in the backup folder
        // is a leftover.
        for (const auto& name : names_in(f.backup))
            EXPECT_FALSE(name.starts_with(".")) << "kill at " << n << ": " << name;
        // Without this check, a finished run that changed nothing would pass as "all old".
        if (finished) EXPECT_EQ(g, "new");
    }
    EXPECT_TRUE(finished);
    // Guards the sweep itself: if the kills had no effect, the first round would finish and killed
    // would stay at 0.
    EXPECT_GT(killed, 5);
}

// A copy that fails leaves that file's older copy in the backup, with its
// memo, and the others are copied.
TEST_F(Backup, ACopyThatFailsKeepsItsOlderCopyAndTheOthersGoOn) {
    const auto f = datastore::backup_folders("");
    make_memo_table(base() / "huncstmr.dbf", "old");
    make_memo_table(base() / "sfdbf5.dbf", "old");
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
    xbase::WorkAreas::global().close_all();
    make_memo_table(base() / "huncstmr.dbf", "new");
    make_memo_table(base() / "sfdbf5.dbf", "new");

    // The disk is made to look full for one file only: the copy of sfdbf5's memo. The copy has the
    // same file name as its source, so the folder is what tells them apart.
    xbase::io::set_hook([&](xbase::io::Op op, int fd) {
        if (op != xbase::io::Op::write || fd < 0) return 0;
        std::error_code ec;
        // When the link can't be read, this overload gives an empty path and no exception. An
        // empty path matches nothing, and the write goes ahead.
        const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        return p.filename() == "sfdbf5.fpt" && p.parent_path() != base() ? ENOSPC : 0;
    });
    const auto report = datastore::make_backup(BackupKind::base_data, f);
    xbase::io::set_hook({});
    ASSERT_EQ(report.failed.size(), 1u);
    // The write that failed was to the memo file, but the report names the table: the two are
    // copied as one unit and fail as one.
    EXPECT_EQ(fs::path(report.failed[0].file).filename(), "sfdbf5.dbf");
    EXPECT_EQ(first_name(f.backup_base / "huncstmr.dbf"), "new");
    auto kept = xbase::Table::open(f.backup_base / "sfdbf5.dbf");
    kept->go_top();
    EXPECT_EQ(std::string(xbase::trim(kept->str("name"))), "old");
    EXPECT_EQ(kept->str("note"), "old memo");
}

// What a restore found before it replaced anything: the failure it names,
// and the data, the safety copies and the folders exactly as they were.
struct Refusal {
    const char* what;
    // Runs after the backup has been made and the live tables changed, just before the restore. It
    // may damage either folder; the case with the table open elsewhere leaves both alone.
    std::function<void(const fs::path& backup_base, const fs::path& base)> spoil;
    // A memo file that is missing is named itself, while one that is too short is reported against
    // its table.
    const char* named;  // the file the report names
    int number;         // 0: any
    bool held_elsewhere = false;
};

// Joins the backup fixture to the table of cases, so that each refusal runs as a test of its own
// in a fresh folder.
class RestoreRefusal : public Backup, public ::testing::WithParamInterface<Refusal> {};

// Another process with the table open, as another workstation would have.
class OpenElsewhere {
public:
    // Returns only once the child has the table open, so a restore started afterwards is sure to
    // meet it. One pipe carries the child's "ready", the other the parent's "done".
    explicit OpenElsewhere(const fs::path& dbf) {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            char c = 0;
            {
                // The inner block closes the table when "done" arrives. It can't be left to _exit,
                // which runs no destructors.
                auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
                (void)!write(ready[1], "r", 1);
                (void)!read(done[0], &c, 1);
            }
            // Leaves the child at once, without running the test program's exit handlers or
            // flushing its buffered output a second time.
            _exit(0);
        }
        // With the parent's copy of this end closed, the read below also returns if the child dies
        // before it is ready; otherwise it would wait forever.
        close(ready[1]);
        close(done[0]);
        release_ = done[1];
        char c = 0;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
    }
    // Tells the child to let go and waits for it to end, so the table is free again when the
    // destructor returns.
    ~OpenElsewhere() {
        (void)!write(release_, "x", 1);
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    // The parent's writing end of the "done" pipe. It stays open for as long as the child is to
    // hold the table.
    int release_ = -1;
};

TEST_P(RestoreRefusal, NothingIsReplaced) {
    const Refusal& c = GetParam();
    make_memo_table(base() / "huncstmr.dbf", "backed");
    make_memo_table(base() / "sfdbf5.dbf", "backed");
    const auto f = datastore::backup_folders("");
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
    xbase::WorkAreas::global().close_all();
    make_memo_table(base() / "huncstmr.dbf", "current");
    make_memo_table(base() / "sfdbf5.dbf", "current");
    // Only sfdbf5 gets a safety copy. The checks at the end can then see both an overwritten copy
    // and one newly made for huncstmr.
    make_memo_table(root() / "tbackup" / "sfdbf5.dbf", "exit copy");
    c.spoil(f.backup_base, base());
    // Taken after the spoiling, so the comparison at the end shows only what the restore did.
    const auto before_base = names_in(base());
    const std::string memo = read_file(base() / "sfdbf5.fpt");

    std::unique_ptr<OpenElsewhere> other;
    if (c.held_elsewhere) other = std::make_unique<OpenElsewhere>(base() / "sfdbf5.dbf");
    const auto report = datastore::restore_backup(BackupKind::base_data, f);
    // The child must let go before the checks below open the same table.
    other.reset();

    EXPECT_TRUE(report.refused);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(fs::path(report.failed[0].file).filename(), c.named) << report.failed[0].message;
    if (c.number) EXPECT_EQ(report.failed[0].number, c.number) << report.failed[0].message;
    EXPECT_EQ(first_name(base() / "sfdbf5.dbf"), "current");
    EXPECT_EQ(first_name(base() / "huncstmr.dbf"), "current");
    EXPECT_EQ(read_file(base() / "sfdbf5.fpt"), memo);
    EXPECT_EQ(first_name(root() / "tbackup" / "sfdbf5.dbf"), "exit copy");
    EXPECT_FALSE(fs::exists(root() / "tbackup" / "huncstmr.dbf"));
    EXPECT_EQ(names_in(base()), before_base);  // no copy left beside the tables
    // The journal is what the next start uses to finish a restore. A refused one must not leave
    // it, or that start would carry on with something that was turned down.
    EXPECT_FALSE(fs::exists(root() / datastore::restore_journal_name));
}

// The what text of each case becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRefusal,
    ::testing::Values(
        Refusal{"cut_table",
                [](const fs::path& b, const fs::path&) { fs::resize_file(b / "sfdbf5.dbf", 200); },
                "sfdbf5.dbf", 0},
        // A row count beyond the file: the rows cannot all be read.
        Refusal{"rows_missing",
                [](const fs::path& b, const fs::path&) {
                    // The cut is measured from the end of the file, so the header keeps the row
                    // count it was written with.
                    const auto size = fs::file_size(b / "sfdbf5.dbf");
                    fs::resize_file(b / "sfdbf5.dbf", size - 5);
                },
                "sfdbf5.dbf", 0},
        Refusal{"memo_missing",
                [](const fs::path& b, const fs::path&) { fs::remove(b / "sfdbf5.fpt"); },
                "sfdbf5.fpt", xbase::errc::memo_missing},
        // A memo pointer past the end of the memo file.
        Refusal{"memo_cut",
                [](const fs::path& b, const fs::path&) { fs::resize_file(b / "sfdbf5.fpt", 512); },
                "sfdbf5.dbf", 0},
        Refusal{"open_elsewhere", [](const fs::path&, const fs::path&) {}, "sfdbf5.dbf",
                xbase::errc::file_in_use, true}),
    [](const auto& info) { return std::string(info.param.what); });

// Killed before each of the restore's file changes, then started again:
// every table, memo file and safety copy is the old one or the restored
// one, all alike, and nothing of the restore is left beside them.
TEST_F(Backup, ARestoreKilledAtAnyInstantLeavesTheOldDataOrTheNextStartFinishesIt) {
    const auto f = datastore::backup_folders("");
    const std::vector<fs::path> tables = {base() / "huncstmr.dbf", base() / "sfdbf5.dbf",
                                          root() / "tbackup" / "huncstmr.dbf",
                                          root() / "tbackup" / "sfdbf5.dbf"};
    // Opens a table and returns the version its first row carries. It also checks that the memo
    // belongs to the same version, so a table paired with the other version's memo file is caught
    // here.
    auto generation = [&](const fs::path& dbf) {
        auto t = xbase::Table::open(dbf);
        t->go_top();
        const std::string name(xbase::trim(t->str("name")));
        EXPECT_EQ(t->str("note"), name + " memo") << dbf;
        return name;
    };
    bool finished = false;
    int killed = 0;
    for (int n = 1; !finished && n < 400; ++n) {
        fs::remove_all(root() / "backup");
        make_memo_table(base() / "huncstmr.dbf", "new");
        make_memo_table(base() / "sfdbf5.dbf", "new");
        ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
        xbase::WorkAreas::global().close_all();
        // The backup above was taken from "new" data. Turning the live tables and safety copies to
        // "old" gives the restore something to bring forward, so "new" at the end means that it
        // took effect.
        for (const auto& t : tables) make_memo_table(t, "old");
        put_file(f.backup_base / "notes.txt", "new");
        put_file(base() / "notes.txt", "old");

        const long run =
            killed_at(n, [&] { return datastore::restore_backup(BackupKind::base_data, f); });
        if (run != -1) {
            ASSERT_GE(run, 0);
            finished = true;
        } else {
            ++killed;
            // Called after each kill, whether or not the restore had got far enough to be
            // finished. It must leave either the old data untouched or the restored data complete.
            datastore::finish_restore(root());  // the next start
        }
        const std::string g = generation(tables[0]);
        for (const auto& t : tables) EXPECT_EQ(generation(t), g) << "kill at " << n << ": " << t;
        // A plain file has to follow the same version as the tables, although it has no memo or
        // index tied to it.
        EXPECT_EQ(read_file(base() / "notes.txt"), g) << "kill at " << n;
        EXPECT_FALSE(fs::exists(root() / datastore::restore_journal_name)) << "kill at " << n;
        for (const auto& name : names_in(base()))
            EXPECT_FALSE(name.starts_with(".")) << "kill at " << n << ": " << name;
        if (finished) EXPECT_EQ(g, "new");
    }
    EXPECT_TRUE(finished);
    // Shows that the restore was really interrupted at more than ten different points before a run
    // got through.
    EXPECT_GT(killed, 10);
}

}  // namespace
