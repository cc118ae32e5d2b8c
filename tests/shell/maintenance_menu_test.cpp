// The main menu's maintenance actions: the reindex, the backups and the
// restores with their questions, closings and messages, a restore followed
// by a real set-up run, help, and the base-data downloads from a real HTTP
// server on loopback that serves the package.

#include "shell/maintenance_menu.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/setup.h"
#include "login_tables.h"
#include "platform/programs.h"
#include "shell/loginpicture.h"
#include "shell/update_notice.h"
#include "shell/windows.h"
#include "support/loopback.h"
#include "support/memo_table.h"
#include "support/recording_screens.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::BackupKind;
using platform::Answer;
using xbase::K;

using testsupport::first_name;
using testsupport::make_memo_table;
using testsupport::names_in;
using testsupport::put_file;
using testsupport::read_file;

// Qt delivers a handled URL by calling a slot by its name, so this must be a QObject whose slot is
// called "open", the same string the help test passes to setUrlHandler. Being declared in a .cpp,
// it also needs the .moc include at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// The fixture swaps the shell's window callbacks for ones that append a word to events, so a test
// checks which windows were closed or recreated, and in what order, by comparing strings.
// cleanup_allowed and setup_work let a test steer the two steps the menu depends on.
class MaintenanceMenu : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        for (const char* name : {"lconfig", "ldefine", "olist"})
            logintest::make_program_table(root(), name);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        window = std::make_unique<QMainWindow>();
        window->show();
        // The callbacks are process-wide. They are copied before being overwritten because w
        // refers to the same global object, and TearDown needs the old set.
        saved = shell::windows();
        auto& w = shell::windows();
        w = shell::Windows{};
        w.main_window = [this] { return window.get(); };
        // The call is recorded before the refusal, so a close that was refused still shows in
        // events. Only an allowed one closes the work areas, which is what lets a restore replace
        // the table files afterwards.
        w.cleanup = [this] {
            events.push_back("cleanup");
            if (!cleanup_allowed) return false;
            xbase::WorkAreas::global().close_all();
            return true;
        };
        // An empty std::function throws when called, so the set-up work runs only where a test has
        // supplied it. Elsewhere the mode number is all that is kept.
        w.run_setup = [this](int mode) {
            events.push_back("setup " + std::to_string(mode));
            if (setup_work) setup_work(mode);
        };
        w.create_popup = [this] { events.push_back("popup"); };
        w.create_contacts = [this] { events.push_back("contacts"); };
        w.create_login = [this] { events.push_back("login"); };
        w.replace_login = [this] { events.push_back("replace"); };
        w.set_login_notice = [this](const std::string& s) { events.push_back("notice " + s); };
        w.show_login = [this] { events.push_back("show"); };
        // Unlike its neighbours this callback goes to the real code, so the help test runs through
        // the actual offer, fetch and unpacking.
        w.offer_help_download = [] { return shell::download_help(); };
        auto& gl = core::g();
        // Entries 1, 2 and 4 appear in the questions as [서울학교/본관/중식/]. Entry 3 is all blanks and
        // contributes no name there, so changing any of these changes the texts the tests expect.
        gl.ldata(1) = K("서울학교");
        gl.ldata(2) = K("본관");
        gl.ldata(3) = "          ";
        gl.ldata(4) = K("중식");
        gl.ldata(6) = "login";
        gl.ldata(7) = "10203";
        gl.ldir(1) = "basedata\\";
        gl.ldir(2) = "workdata\\1111\\2003\\";
        gl.ldir(3) = "sfdbf";
        gl.ldir(5) = "el22";
        // This value comes back as "notice Upseq" when the login form is replaced, so windows_back
        // depends on it.
        gl.menua = "Upseq";
        // Addresses inherited from the environment of the test run are dropped first. Downloads
        // sets two of these variables itself, and has to do so after this SetUp or they would be
        // cleared again.
        for (const char* v : {"MORVA_WEB_HOST", "MORVA_HELP_PACKAGE", "MORVA_BASEDATA_PACKAGE"})
            ::unsetenv(v);
        ::setenv("MORVA_PLAIN_TRANSFERS", "1", 1);
    }
    void TearDown() override {
        ::unsetenv("MORVA_PLAIN_TRANSFERS");
        for (const char* v : {"MORVA_WEB_HOST", "MORVA_HELP_PACKAGE", "MORVA_BASEDATA_PACKAGE"})
            ::unsetenv(v);
        // The installed callbacks capture this fixture, so they have to leave the global object
        // before the fixture and its window are gone.
        shell::windows() = saved;
        window.reset();
        ProgramFolder::TearDown();
    }
    fs::path base() const { return root() / "basedata"; }
    fs::path work() const { return root() / "workdata" / "1111" / "2003"; }
    // The company table of the catalogue, with one company.
    void make_companies(const fs::path& dbf, const std::string& name) {
        // Columns and index tags are taken from the program's own catalogue, because the real
        // set-up run works on this table. The simpler memo tables serve where no set-up follows.
        const auto& def = datastore::table_def(datastore::Folder::base, "huncstmr");
        fs::create_directories(dbf.parent_path());
        xbase::Table::create(dbf, def.fields);
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->append_blank();
        t->replace("ctname1", name);
        t->replace("ctcode4", "0000001");
        // Indexing comes last so that the tags cover the row just filled in.
        t->reindex(def.tags);
    }
    std::string first_company(const fs::path& dbf) {
        // Opens the file anew instead of using a work area, so the answer is what lies on disk
        // after the restore. Trimming removes the padding of the fixed-width field.
        auto t = xbase::Table::open(dbf);
        t->go_top();
        return std::string(xbase::trim(t->str("ctname1")));
    }
    int lconfig_rows() {
        // The work area is closed first and the count is read from a fresh open of the file. After
        // this call "lconfig" is no longer open, so a test should ask for the count at its end.
        xbase::WorkAreas::global().close("lconfig");
        return static_cast<int>(xbase::Table::open(root() / "lconfig.dbf")->record_count());
    }

    std::unique_ptr<QMainWindow> window;
    shell::Windows saved;
    std::vector<std::string> events;
    bool cleanup_allowed = true;
    std::function<void(int)> setup_work;
};

// The events expected when the menu closed everything but no set-up run follows. "replace" stands
// where a normal start would have "login" and "show": the form is made again without being shown.
const std::vector<std::string> windows_back = {"popup", "contacts", "replace", "notice Upseq"};

TEST_F(MaintenanceMenu, BackupOfEverythingWithoutARecordGoesUnderTheProgramFolder) {
    put_file(root() / "morva.ini", "[Information]\r\nUpdate=17\r\n");
    make_memo_table(base() / "sfdbf5.dbf", "rice");
    // Planted to show that the copy takes only files lying directly in basedata: "keep" is absent
    // from the names expected in the backup.
    put_file(base() / "keep" / "deep.txt", "a sub-folder");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    testsupport::DialogScript script;
    // Each answer is queued with the text it belongs to, question first and closing message
    // second, so the wording and the order are both checked.
    script->answer("기초자료와 작업중인:[서울학교/본관/중식/]의 자료를 BackUp(별도보관) 할까요?",
                   Answer::ok);
    script->answer("자료를 BackUp(별도보관) 하였습니다.\n" + (root() / "backup/").string(),
                   Answer::ok);
    shell::menu_backup(BackupKind::everything);

    const auto& asked = script->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "morva95");
    EXPECT_EQ(asked[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(asked[0].icon, platform::Icon::question);
    EXPECT_EQ(asked[0].default_answer, Answer::cancel);
    EXPECT_EQ(asked[1].timeout, std::chrono::milliseconds(3000));
    const fs::path b = root() / "backup";
    // The two program tables and morva.ini are copied beside the data folders. olist, which SetUp
    // also creates, is not among them.
    EXPECT_EQ(names_in(b), (std::set<std::string>{"basedata", "lconfig.dbf", "ldefine.dbf",
                                                  "morva.ini", "workdata"}));
    EXPECT_EQ(names_in(b / "basedata"), (std::set<std::string>{"sfdbf5.dbf", "sfdbf5.fpt"}));
    EXPECT_EQ(names_in(b / "workdata" / "1111" / "2003"),
              (std::set<std::string>{"sfdbf1.dbf", "sfdbf1.fpt"}));
    // Everything closed first; the shared windows back, the login form not shown.
    std::vector<std::string> expected{"cleanup"};
    // With "cleanup" in front, the list requires five events: the closing, then the four that
    // bring the windows back. A set-up run would add a sixth and fail the comparison.
    expected.insert(expected.end(), windows_back.begin(), windows_back.end());
    EXPECT_EQ(events, expected);
    // The "c@" record appended: the backup lies in the program folder.
    EXPECT_EQ(lconfig_rows(), 1);
}

TEST_F(MaintenanceMenu, APathsOwnBackupDriveRecordWinsOverTheSharedOne) {
    {
        // Two drive records: the shared one, "c@" with d:\, and one for a single path, "c " with
        // 1020, the first four characters of ldata(7), 10203. The shared one is stored first, so
        // taking the first match would give the wrong drive. The block closes the table before the
        // backup looks the records up.
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        for (const auto& [id1, id2, modelid] :
             std::vector<std::array<const char*, 3>>{{"c@", "", "d:\\"}, {"c ", "1020", "e:\\"}}) {
            t->append_blank();
            t->replace("id1", id1);
            t->replace("device", K("백업 Drive"));
            t->replace("id2", id2);
            t->replace("modelid", modelid);
        }
    }
    make_memo_table(base() / "sfdbf5.dbf", "rice");
    testsupport::DialogScript script;
    script->answer("기초자료의 Data를 BackUp(별도보관) 할까요?", Answer::ok);
    script->answer("자료를 BackUp(별도보관) 하였습니다.\ne:\\backup\\", Answer::ok);
    shell::menu_backup(BackupKind::base_data);
    EXPECT_TRUE(fs::exists(root() / "drive_e" / "backup" / "basedata" / "sfdbf5.dbf"));
    EXPECT_FALSE(fs::exists(root() / "drive_d" / "backup"));
    // A record was found, so none is added and the two rows stay two. In the test without a record
    // the count goes from none to one.
    EXPECT_EQ(lconfig_rows(), 2);
}

TEST_F(MaintenanceMenu, ACancelledQuestionOrAMissingBackupClosesNothing) {
    make_memo_table(work() / "sfdbf1.dbf", "day");
    testsupport::DialogScript script;
    script->answer("작업경로:[서울학교/본관/중식/]의 자료를 BackUp(별도보관) 할까요?",
                   Answer::cancel);
    shell::menu_backup(BackupKind::work_folder);
    EXPECT_FALSE(fs::exists(root() / "backup" / "workdata"));

    // No backup of the base data: refused before any question.
    script->answer("백업 자료가 없습니다.", Answer::ok);
    shell::menu_restore(BackupKind::base_data);

    // A backup of the work folder only: the base data's restore still finds
    // none, the work folder's asks and is cancelled.
    datastore::make_backup(BackupKind::work_folder, datastore::backup_folders(""));
    script->answer("백업 자료가 없습니다.", Answer::ok);
    shell::menu_restore(BackupKind::base_data);
    script->answer("작업중인:[서울학교/본관/중식/]의 자료가 없어집니다!!!\n계속 할까요?",
                   Answer::cancel);
    shell::menu_restore(BackupKind::work_folder);
    EXPECT_EQ(script->asked().back().default_answer, Answer::cancel);
    // Still empty after a cancelled backup, two refused restores and a cancelled restore, which
    // proves that the menu closes the screens only after the user has agreed.
    EXPECT_TRUE(events.empty());

    // A screen that refuses to close: nothing is copied, nothing recreated.
    cleanup_allowed = false;
    // No text is given because only the closing matters here, not the wording of the question.
    script->answer(Answer::ok);
    shell::menu_backup(BackupKind::base_data);
    EXPECT_EQ(events, std::vector<std::string>{"cleanup"});
    EXPECT_FALSE(fs::exists(root() / "backup" / "basedata" / "sfdbf5.dbf"));
}

// The restore of the base data, then the real set-up run in mode 1: the
// restored tables stay, although older safety copies of the last clean exit
// lie in tbackup\, and each gets its index again.
TEST_F(MaintenanceMenu, RestoredBaseTablesOutliveTheSetUpsRestoreFromTheSafetyCopies) {
    // Three company names tell the copies apart: "backed" goes into the backup, "changed" is the
    // live table afterwards, and "exit copy" is the safety copy in tbackup. Whichever name is read
    // at the end shows which copy won.
    make_companies(base() / "huncstmr.dbf", "backed");
    put_file(base() / "extra.txt", "not in the backup");
    ASSERT_TRUE(datastore::make_backup(BackupKind::base_data, datastore::backup_folders("")).ok());
    // The live table is about to be created anew under the same name, so no work area may still
    // hold the old file.
    xbase::WorkAreas::global().close_all();
    make_companies(base() / "huncstmr.dbf", "changed");
    make_companies(root() / "tbackup" / "huncstmr.dbf", "exit copy");
    // Hooks are process-wide as well; clearing them keeps those set elsewhere out of this real
    // set-up run.
    datastore::setup_hooks() = {};
    setup_work = [](int mode) {
        logintest::SilentSetupSink sink;
        datastore::setup_run(mode, sink);
    };
    testsupport::DialogScript script;
    script->answer("사용중인 기초자료가 없어집니다!!!\n계속 할까요?", Answer::ok);
    script->answer("자료를 복구,재생 하였습니다.\n" + (root() / "backup/").string(), Answer::ok);
    shell::menu_restore(BackupKind::base_data);
    // None of the windows_back events follow, because after a successful restore the set-up run
    // takes over.
    EXPECT_EQ(events, (std::vector<std::string>{"cleanup", "setup 1"}));
    EXPECT_EQ(first_company(base() / "huncstmr.dbf"), "backed");
    EXPECT_TRUE(fs::exists(base() / "huncstmr.cdx"));
    EXPECT_EQ(read_file(base() / "extra.txt"), "not in the backup");
}

// A backup missing a file, or a table another workstation has open: the
// restore replaces nothing, says which file stopped it, and leaves the user
// where they were, without a set-up run.
TEST_F(MaintenanceMenu, ARestoreThatCannotTakeEveryFileReplacesNothingAndSaysWhich) {
    put_file(root() / "morva.ini", "[Information]\r\nUpdate=17\r\n");
    make_memo_table(base() / "huncstmr.dbf", "backed");
    make_memo_table(work() / "sfdbf1.dbf", "day");
    const auto f = datastore::backup_folders("");
    ASSERT_TRUE(datastore::make_backup(BackupKind::everything, f).ok());
    fs::remove(root() / "backup" / "lconfig.dbf");  // lost
    xbase::WorkAreas::global().close_all();
    // Changed after the backup, so a restore that copied some files before noticing the lost one
    // would put "day" back. "changed" at the end proves that nothing was touched.
    make_memo_table(work() / "sfdbf1.dbf", "changed");
    const std::string warning =
        "기초자료와 작업중인:[서울학교/본관/중식/]의 자료가 없어집니다!!!\n계속 할까요?";
    const std::string refused = "백업 자료를 복구하지 않았습니다. 사용중인 자료는 그대로입니다.\n";
    testsupport::DialogScript script;
    script->answer(warning, Answer::ok);
    script->answer(
        refused + "1: File does not exist: " + (root() / "backup" / "lconfig.dbf").string(),
        Answer::ok);
    shell::menu_restore(BackupKind::everything);
    EXPECT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[1].icon, platform::Icon::stop);
    EXPECT_EQ(first_name(work() / "sfdbf1.dbf"), "changed");
    std::vector<std::string> expected{"cleanup"};
    expected.insert(expected.end(), windows_back.begin(), windows_back.end());
    EXPECT_EQ(events, expected);

    // The work folder's table open on another workstation.
    events.clear();
    // Two pipes keep the processes in step: ready tells the parent that the child has the table
    // open, and done keeps it open until the restore has been tried.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        char c = 0;
        {
            // The inner block closes the table, since _exit runs no destructors. _exit is used so
            // the child does not run the exit handlers inherited from the test program and Qt.
            auto t = xbase::Table::open(work() / "sfdbf1.dbf");
            (void)!write(ready[1], "r", 1);
            (void)!read(done[0], &c, 1);
        }
        _exit(0);
    }
    // The parent waits here for the child's byte; without it the restore could run before the
    // table is open and succeed.
    char c = 0;
    (void)!read(ready[0], &c, 1);
    script->answer("작업중인:[서울학교/본관/중식/]의 자료가 없어집니다!!!\n계속 할까요?",
                   Answer::ok);
    script->answer(refused + "sfdbf1.dbf: 다른 작업장에서 사용 중입니다.", Answer::ok);
    shell::menu_restore(BackupKind::work_folder);
    (void)!write(done[1], "x", 1);
    int status = 0;
    // Comes after the byte written to done, otherwise parent and child would wait for each other
    // for good.
    waitpid(pid, &status, 0);
    // The script keeps counting over both attempts: a warning and a refusal each time makes four.
    EXPECT_EQ(script->asked().size(), 4u);
    EXPECT_EQ(first_name(work() / "sfdbf1.dbf"), "changed");
    EXPECT_EQ(events, expected);
}

// A backup drive whose folder would leave the data tree is said, and
// nothing is asked, closed or copied.
TEST_F(MaintenanceMenu, ABackupRootOutsideTheDataTreeIsRefused) {
    make_memo_table(base() / "sfdbf5.dbf", "rice");
    // The record is written through the work area SetUp opened, and the loop rewrites this one row
    // for each text, so there is a single drive record throughout.
    xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
    lc.append_blank();
    lc.replace("id1", "c@");
    lc.replace("device", K("백업 Drive"));
    lc.flush();
    testsupport::DialogScript script;
    // One path climbing with .., one absolute path, and one that starts with a drive letter and
    // then climbs. Each must be refused by both the backup and the restore.
    for (const char* text : {"..\\..\\..\\tmp", "/etc/evil", "d:\\..\\x"}) {
        lc.go(1);
        lc.replace("modelid", text);
        lc.flush();
        const std::string said = std::string("쓸 수 없는 폴더 이름입니다: ") + text;
        script->answer(said, Answer::ok);
        shell::menu_backup(BackupKind::base_data);
        script->answer(said, Answer::ok);
        shell::menu_restore(BackupKind::base_data);
    }
    // Three texts times two actions, one message each; a question on top would raise the count.
    EXPECT_EQ(script->asked().size(), 6u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(names_in(root()).count("backup"), 0u);
}

TEST_F(MaintenanceMenu, ReindexKeepsTheNoticeStateClosesEverythingAndRunsModeZero) {
    logintest::make_login_tables(root());
    // A real form is needed because the reindex reads the notice state from it. The state is set
    // on the form while menua holds something else, so the later equality can only come from
    // copying.
    shell::create_login_form();
    ASSERT_NE(core::g().llogin, nullptr);
    core::g().llogin->set_timer_comment(shell::update_state_first_contact());
    core::g().menua = "something else";
    cleanup_allowed = false;
    shell::menu_reindex();
    // Holds although the closing was refused, so the state is copied before the cleanup is tried.
    EXPECT_EQ(core::g().menua, shell::update_state_first_contact());
    EXPECT_EQ(events, std::vector<std::string>{"cleanup"});
    cleanup_allowed = true;
    shell::menu_reindex();
    // The first "cleanup" is the refused attempt, which went no further; the second leads to the
    // set-up run in mode 0.
    EXPECT_EQ(events, (std::vector<std::string>{"cleanup", "cleanup", "setup 0"}));
    // The fixture's cleanup only closes tables, so the form made by this test has to be deleted
    // here.
    delete core::g().llogin;
}

// ---- the packages, from a real HTTP server on loopback ----

using PackageServer = testsupport::FolderHttpServer;

class Downloads : public MaintenanceMenu {
protected:
    void SetUp() override {
        MaintenanceMenu::SetUp();
        server = std::make_unique<PackageServer>(root() / "server");
        // Without a working server the tests are skipped, not failed. TearDown still runs and
        // copes, since it only resets the pointer.
        if (!server->running()) GTEST_SKIP() << "no python3 HTTP server on loopback";
        ::setenv("MORVA_BASEDATA_PACKAGE",
                 server->address("/ftp/basedata/morva95/datap359.exe").c_str(), 1);
        ::setenv("MORVA_HELP_PACKAGE", server->address("/ftp/manual/morva95/help.exe").c_str(), 1);
    }
    void TearDown() override {
        // The server goes first because the folder it serves lies inside the program folder that
        // the base class then tears down.
        server.reset();
        MaintenanceMenu::TearDown();
    }
    // Runs `check` once the server has the request in hand, then lets it
    // answer unless `hold` (the test lets it go at its end).
    void while_hanging(std::function<void()> check, bool hold = false) {
        server->hang(true);
        auto* poll = new QTimer(window.get());
        QElapsedTimer clock;
        clock.start();
        // Fires inside the event loop that runs while the download waits. check is captured by
        // value because while_hanging has returned by then; the locals it refers to live in the
        // test body and outlast the download.
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, check, clock, hold] {
            // After ten seconds the check runs even if no request came, so a download that never
            // starts ends in failed expectations and not in an endless wait.
            if (server->queries().empty() && clock.elapsed() < 10000) return;
            poll->stop();
            check();
            if (!hold) server->hang(false);
            // The timer is still delivering its own signal here, so it is deleted later, from the
            // event loop.
            poll->deleteLater();
        });
        poll->start(20);
    }
    fs::path temp() const { return root() / "temp"; }
    std::unique_ptr<PackageServer> server;
};

TEST_F(Downloads, NutritionDeletesItsStagingFilesUnpacksThePackageThenOpensTheExchange) {
    testsupport::RecordingScreens screens{core::screen::sfdtin33};
    put_file(temp() / "tsfdbf5.dbf", "stale");
    // Upper case on purpose: the stale files must be removed whatever the case of their names.
    put_file(temp() / "TSFDBF5.FPT", "stale");
    put_file(temp() / "tsfdbf9.dbf", "another kind's");
    server->serve(testsupport::make_archive("zip", {{"tsfdbf5.dbf", "nutrition table"},
                                                    {"tsfdbf5.fpt", "nutrition memo"},
                                                    {"tsfdbf3.dbf", "recipe lines"},
                                                    {"../x", "escaped"},
                                                    {(root() / "abs").string(), "absolute"}}));
    // Each flag starts at the value the test rejects, so a check that never ran makes the test
    // fail.
    bool minimised = false, staged = true, opened_early = true;
    while_hanging([&] {
        minimised = window->windowState() & Qt::WindowMinimized;
        staged = fs::exists(temp() / "tsfdbf5.dbf") || fs::exists(temp() / "TSFDBF5.FPT");
        opened_early = !screens.openings().empty();
    });
    testsupport::DialogScript script;  // asks nothing
    shell::menu_download(shell::BaseDataKind::nutrition);

    EXPECT_TRUE(minimised);
    EXPECT_FALSE(staged) << "the staging files are deleted before the download";
    EXPECT_FALSE(opened_early);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(server->queries(), std::vector<std::string>{"/ftp/basedata/morva95/datap359.exe"});
    ASSERT_EQ(screens.openings().size(), 1u);
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "menu733");
    EXPECT_EQ(read_file(temp() / "tsfdbf5.dbf"), "nutrition table");
    EXPECT_EQ(read_file(temp() / "tsfdbf5.fpt"), "nutrition memo");
    // Only the awaited names of this kind, nothing outside temp\.
    EXPECT_EQ(names_in(temp()),
              (std::set<std::string>{"tsfdbf5.dbf", "tsfdbf5.fpt", "tsfdbf9.dbf"}));
    EXPECT_EQ(read_file(temp() / "tsfdbf9.dbf"), "another kind's");
    EXPECT_FALSE(fs::exists(root() / "x"));
    EXPECT_FALSE(fs::exists(root() / "abs"));
}

TEST_F(Downloads, RestoringTheWindowGivesUpTheDownloadAndOpensTheExchangeWithNothingUnpacked) {
    testsupport::RecordingScreens screens{core::screen::sfdtin33};
    server->serve(testsupport::make_archive("zip", {{"posddds.dbf", "x"}, {"adposddd.dbf", "y"}}));
    // The server is held throughout, so only restoring the window can end the wait.
    while_hanging([&] { window->showNormal(); }, true);
    testsupport::DialogScript script;
    shell::menu_download(shell::BaseDataKind::postal);
    ASSERT_EQ(screens.openings().size(), 1u);
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "menu734");
    EXPECT_TRUE(names_in(temp()).empty());
}

TEST_F(Downloads, AFailedFetchOrAPackageWithoutTheAwaitedFileOpensNoExchange) {
    testsupport::RecordingScreens screens{core::screen::sfdtin33};
    testsupport::DialogScript script;
    server->serve("not found", 404);
    script->answer(Answer::ok);
    shell::menu_download(shell::BaseDataKind::recipe);
    ASSERT_EQ(script->asked().size(), 1u);
    // Only the beginning is compared, as the rest of the message depends on the failure.
    EXPECT_TRUE(script->asked()[0].text.starts_with("통신실패[")) << script->asked()[0].text;

    server->serve(testsupport::make_archive("zip", {{"tsfdbf3.dbf", "lines only"}}));
    script->answer("받은 자료에 tsfdbf9.fpt 파일이 없습니다.", Answer::ok);
    shell::menu_download(shell::BaseDataKind::recipe);
    EXPECT_TRUE(screens.openings().empty());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
}

// Some kilobytes that would unpack to far more: refused with a message,
// nothing written to temp\ and no exchange opened.
TEST_F(Downloads, APackageUnpackingFarBeyondItsSizeIsRefusedAndWritesNothing) {
    testsupport::RecordingScreens screens{core::screen::sfdtin33};
    server->serve(testsupport::make_archive(
        "zip",
        {{"tsfdbf5.fpt", "memo"}, {"tsfdbf5.dbf", std::string(std::size_t{24} << 20, '\0')}}));
    testsupport::DialogScript script;
    script->answer(
        "받은 자료를 풀지 못했습니다.\nthe member tsfdbf5.dbf is over the limit of the "
        "ratio of unpacked to packed bytes",
        Answer::ok);
    shell::menu_download(shell::BaseDataKind::nutrition);
    EXPECT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(screens.openings().empty());
    EXPECT_TRUE(names_in(temp()).empty());
}

TEST_F(Downloads, HelpOpensThePresentFileOrOffersTheDownloadAndUnpacksTheHelpFile) {
    UrlRecorder recorder;
    // File addresses go to the recorder, so no viewer is started. The recorder is a local object,
    // hence the handler is removed again before the test returns.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    const std::string offer =
        "프로그램에 도움말 파일을 설치하시길 권장합니다.\n지금 다운로드 할까요?";
    testsupport::DialogScript script;
    server->serve(testsupport::make_archive(
        "zip", {{"morva95.hlp", "help pages"}, {"../morva95.hlp", "escaped"}}));

    // Declined: nothing fetched, nothing opened, the run goes on.
    script->answer(offer, Answer::cancel);
    shell::menu_help();
    EXPECT_TRUE(server->queries().empty());
    EXPECT_TRUE(recorder.opened.isEmpty());

    script->answer(offer, Answer::ok);
    shell::menu_help();
    EXPECT_EQ(read_file(root() / "help" / "morva95.hlp"), "help pages");
    // The second member would land here if its ../ were followed out of the help folder.
    EXPECT_FALSE(fs::exists(root() / "morva95.hlp"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_TRUE(recorder.opened[0].endsWith("/help/morva95.hlp"))
        << recorder.opened[0].toStdString();

    // Present now: opened at once, never offered again, the run goes on.
    shell::menu_help();
    EXPECT_EQ(recorder.opened.size(), 2);
    // Still the single request of the accepted offer: the third call found the file and fetched
    // nothing.
    EXPECT_EQ(server->queries().size(), 1u);
    EXPECT_TRUE(core::g().lcontinue);
    QDesktopServices::unsetUrlHandler("file");
}

}  // namespace

#include "maintenance_menu_test.moc"
