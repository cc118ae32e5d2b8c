// The backup folder and its copies: the root from the backup-drive records,
// the folders below it, what each kind copies and leaves out, the restore
// over files that stay, a restore failing part-way, and the safety copies
// refreshed from what was restored.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/backup.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "support/memo_table.h"
#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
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

class Backup : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        const datastore::TableNames names;
        for (const char* t : {"lconfig", "ldefine"})
            datastore::make_table(datastore::table_def(datastore::Folder::program, t), root(),
                                  names);
        {
            auto t = xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive);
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
        xbase::WorkAreas::global().close_all();
        {
            auto t = xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive);
            t->zap();
        }
        for (const auto& r : c.records) add_config(r[0], r[1], r[2]);
        core::g().ldata(7) = c.code;
        EXPECT_EQ(datastore::backup_root(), c.root);
        xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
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
    EXPECT_EQ(f.backup, root() / "drive_d" / "backup");
    // A ".." in the work folder's text would leave the backup folder.
    gl.ldir(2) = "workdata\\..\\..\\x\\";
    EXPECT_THROW(datastore::backup_folders(""), xbase::Error);
}

TEST_F(Backup, EverythingCopiesTheTopLevelFilesWithoutIndexesAndReopensTheConfiguration) {
    put_file(root() / "morva.ini", "[Information]\r\nUpdate=17\r\n");
    make_memo_table(base() / "huncstmr.dbf", "company");
    put_file(base() / "notes.txt", "base text");
    put_file(base() / "old" / "deep.dbf", "a sub-folder");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    put_file(work() / "deeper" / "x.txt", "a sub-folder");
    xbase::WorkAreas::global().use(base(), "huncstmr");  // every table is closed first

    const auto f = datastore::backup_folders(datastore::backup_root());
    const auto report = datastore::make_backup(BackupKind::everything, f);
    ASSERT_TRUE(report.ok()) << report.failed[0].message;
    const fs::path b = root() / "backup";
    EXPECT_EQ(names_in(b), (std::set<std::string>{"basedata", "lconfig.dbf", "ldefine.dbf",
                                                  "morva.ini", "workdata"}));
    EXPECT_EQ(read_file(b / "morva.ini"), read_file(root() / "morva.ini"));
    EXPECT_EQ(names_in(b / "basedata"),
              (std::set<std::string>{"huncstmr.dbf", "huncstmr.fpt", "notes.txt"}));
    EXPECT_EQ(names_in(b / "workdata" / "1111" / "2003"),
              (std::set<std::string>{"sfdbf1.dbf", "sfdbf1.fpt"}));
    EXPECT_EQ(read_file(b / "basedata" / "huncstmr.fpt"), read_file(base() / "huncstmr.fpt"));
    auto& areas = xbase::WorkAreas::global();
    EXPECT_FALSE(areas.used("huncstmr"));
    ASSERT_TRUE(areas.used("lconfig"));
    ASSERT_TRUE(areas.used("ldefine"));
    EXPECT_EQ(areas.get("lconfig").order(), "lc");
}

TEST_F(Backup, EachKindCopiesOnlyItsPartAndARestoreNeedsOnlyThat) {
    make_memo_table(base() / "huncstmr.dbf", "company");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    const auto f = datastore::backup_folders("");
    EXPECT_FALSE(datastore::backup_present(BackupKind::base_data, f));
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
    EXPECT_FALSE(fs::exists(root() / "backup" / "lconfig.dbf"));
    EXPECT_FALSE(fs::exists(f.backup_work));
    EXPECT_TRUE(datastore::backup_present(BackupKind::base_data, f));
    EXPECT_FALSE(datastore::backup_present(BackupKind::everything, f));
    EXPECT_FALSE(datastore::backup_present(BackupKind::work_folder, f));

    ASSERT_TRUE(datastore::make_backup(BackupKind::work_folder, f).ok());
    EXPECT_TRUE(fs::exists(f.backup_work / "sfdbf1.dbf"));
    EXPECT_TRUE(datastore::backup_present(BackupKind::everything, f));
}

TEST_F(Backup, ARestoreBringsTheFilesBackKeepsExtraOnesDropsOldIndexesAndRefreshesSafetyCopies) {
    make_memo_table(base() / "huncstmr.dbf", "backed");
    make_memo_table(base() / "sfdbf9.dbf", "dish");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    put_file(root() / "morva.ini", "backed ini");
    const auto f = datastore::backup_folders("");
    const auto backed = datastore::make_backup(BackupKind::everything, f);
    ASSERT_TRUE(backed.ok()) << backed.failed[0].message;
    xbase::WorkAreas::global().close_all();

    // After the backup: the table changed and re-indexed, a new file, and
    // an older safety copy of the last clean exit.
    make_memo_table(base() / "huncstmr.dbf", "changed");
    put_file(base() / "extra.txt", "stays");
    put_file(root() / "morva.ini", "changed ini");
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
    EXPECT_TRUE(xbase::WorkAreas::global().aliases().empty());
}

TEST_F(Backup, ARestoreFailingPartWayGoesOnWithTheOtherFilesAndSaysWhichFailed) {
    make_memo_table(base() / "huncstmr.dbf", "backed");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    put_file(root() / "morva.ini", "kept");
    const auto f = datastore::backup_folders("");
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, f).ok());
    ASSERT_TRUE(datastore::make_backup(BackupKind::work_folder, f).ok());
    make_memo_table(base() / "huncstmr.dbf", "changed");
    make_memo_table(work() / "sfdbf1.dbf", "changed");
    // The configuration was never backed up, and a folder stands where the
    // restored table's file must go.
    fs::remove(base() / "huncstmr.dbf");
    fs::create_directories(base() / "huncstmr.dbf");

    const auto report = datastore::restore_backup(BackupKind::everything, f);
    std::set<std::string> failed;
    for (const auto& r : report.failed) failed.insert(fs::path(r.file).filename().string());
    ASSERT_EQ(report.failed.size(), 3u) << report.failed.back().message;
    // morva.ini is not there to copy: the program folder's stays.
    EXPECT_EQ(failed, (std::set<std::string>{"lconfig.dbf", "ldefine.dbf", "huncstmr.dbf"}));
    EXPECT_EQ(report.failed[0].number, xbase::errc::file_missing);
    // The work folder came back all the same.
    EXPECT_EQ(first_name(work() / "sfdbf1.dbf"), "day");
    EXPECT_EQ(read_file(root() / "morva.ini"), "kept");
}

}  // namespace
