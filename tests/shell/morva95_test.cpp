// The application object: the start-up decision, the folder's lock and the
// probe, the error handler, damaged tables at start, the help offer,
// onshutdown, the clean-up and the safety copies.

#include "shell/morva95.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWidget>
#include <fstream>

#include "app_fixture.h"
#include "datastore/backup.h"
#include "shell/folder_lock.h"
#include "shell/main_program.h"
#include "support/memo_table.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/file_io.h"
#include "xbase/workareas.h"

namespace {

using apptest::read_bytes;
using apptest::write_bytes;
using platform::Answer;
using shell::StartAction;
namespace fs = std::filesystem;

// Drives the application object inside the test process. Its constructor takes the folder lock and
// probes olist, do_() runs a start through to its end, and start_decision() chooses between
// repair, restore and plain opening. The fixture records instead of showing: setup_modes collects
// the mode of each set-up run, logins counts the login forms, and DialogScript supplies the
// answers. The globals in core::g(), the work areas and the event loop outlive an object, so tests
// with several rounds reset them between rounds.
class Morva95Test : public apptest::AppFolder {};

TEST_F(Morva95Test, FileDecisionFirstMatchWins) {
    make_configured();
    EXPECT_EQ(shell::file_decision(root()), StartAction::open);
    // A plain name is a file added to a configured folder; a leading "-" takes an existing one
    // away.
    struct Case {
        const char* change;
        StartAction expected;
    };
    const Case cases[] = {
        {"lconfiga.dbf", StartAction::repair}, {"lconfigb.dbf", StartAction::restore},
        {"-lconfig.dbf", StartAction::repair}, {"-ldefine.dbf", StartAction::repair},
        {"-olist.dbf", StartAction::repair},   {"-lconfig.cdx", StartAction::repair},
        {"-ldefine.cdx", StartAction::repair}, {"-tempx", StartAction::repair},
    };
    for (const auto& c : cases) {
        const std::string name = c.change[0] == '-' ? c.change + 1 : c.change;
        const fs::path p = root() / name;
        // Moved aside and not deleted, so the same entry can be put back and the next case starts
        // from a complete folder. "-lconfig.dbf" becomes "lconfig.dbf.aside" for the length of the
        // check.
        const fs::path aside = root() / (name + ".aside");
        if (c.change[0] == '-')
            fs::rename(p, aside);
        else
            write_bytes(p, "x");
        EXPECT_EQ(shell::file_decision(root()), c.expected) << c.change;
        if (c.change[0] == '-')
            fs::rename(aside, p);
        else
            fs::remove(p);
    }
    // The restore wins over a waiting import.
    write_bytes(root() / "lconfiga.dbf", "x");
    // In capitals on purpose: the marker has to be found whatever the case of its name, also where
    // the file system tells cases apart.
    write_bytes(root() / "LCONFIGB.DBF", "x");
    EXPECT_EQ(shell::file_decision(root()), StartAction::restore);
}

TEST_F(Morva95Test, EmptyFolderRunsTheRepairAndNoLoginOfItsOwn) {
    testsupport::DialogScript script;
    shell::morva95 oapp;
    oapp.do_();
    // Mode 2 is what the set-up gets for a repair; after a restore it gets 1.
    EXPECT_EQ(setup_modes, std::vector<int>{2});
    // Shown by the set-up run, not a second time by the start-up.
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(Morva95Test, ConfiguredFolderShowsTheLoginAndAsksForTheHelpFile) {
    make_configured(/*language_english=*/true);
    testsupport::DialogScript script;
    // The English wording shows that the language was read from lconfig before the question was
    // put.
    script->answer("This programe is recommended to get HelpFiles.\nNow,Try to DownLoad?",
                   Answer::cancel);
    shell::morva95 oapp;
    oapp.do_();
    EXPECT_TRUE(setup_modes.empty());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(core::g().clanguage, "english");
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, "morva95");
    EXPECT_EQ(script->asked()[0].buttons, platform::Buttons::ok_cancel);
    // The preselected answer is the one that downloads nothing.
    EXPECT_EQ(script->asked()[0].default_answer, Answer::cancel);
    // Left through Exit: olist emptied, no safety copies.
    EXPECT_EQ(olist_rows(), 0u);
    EXPECT_FALSE(fs::exists(root() / "bitmaps" / "lconfig.dbf"));
}

TEST_F(Morva95Test, RowsLeftInOlistRunTheRepairEvenWhenDeleted) {
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted slot row" : "screen row");
        make_configured();
        make_help_file();
        add_olist_row(deleted ? "menu" : "me11", 1, deleted);
        // The counters, the run flag and the event loop carry over from the round before, so each
        // round sets them back.
        setup_modes.clear();
        logins = 0;
        core::g().lcontinue = true;
        shell::reset_event_loop();
        {
            // The block destroys the object, and with it the folder lock, before the next round
            // makes another one.
            shell::morva95 oapp;
            oapp.start_decision();
        }
        // Both kinds of row give the same result: a row marked as deleted still counts as left
        // over.
        EXPECT_EQ(setup_modes, std::vector<int>{2});
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(core::g().clanguage, "local");
        // Tables still open here would be in the way when make_configured() writes the folder
        // again.
        xbase::WorkAreas::global().close_all();
    }
}

TEST_F(Morva95Test, RestoreMarkerBringsBackTheSpareCopiesAndRunsModeOne) {
    make_configured();
    fs::create_directories(root() / "bitmaps");
    write_bytes(root() / "bitmaps" / "ldefine.dbf", read_bytes(root() / "ldefine.dbf"));
    write_bytes(root() / "bitmaps" / "morva.ini", "[Information]\nUpdate=7\n");
    write_bytes(root() / "morva.ini", "[Information]\nUpdate=1\n");
    // The spare copy is made 30 hours older than the file in use, so the time check below can tell
    // a file restored with its own time from one stamped at the moment of copying.
    fs::last_write_time(root() / "bitmaps" / "morva.ini",
                        fs::last_write_time(root() / "morva.ini") - std::chrono::hours(30));
    write_bytes(root() / "lconfigb.dbf", "marker");
    const std::string lconfig_before = read_bytes(root() / "lconfig.dbf");
    xbase::WorkAreas::global().use(root(), "ldefine");  // open: closed before the copy

    shell::morva95 oapp;
    oapp.start_decision();
    EXPECT_EQ(setup_modes, std::vector<int>{1});
    EXPECT_EQ(logins, 1);
    // The marker alone makes file_decision() choose the restore, so if it stayed, the next start
    // would restore again.
    EXPECT_FALSE(fs::exists(root() / "lconfigb.dbf"));
    EXPECT_EQ(read_bytes(root() / "morva.ini"), "[Information]\nUpdate=7\n");
    EXPECT_EQ(fs::last_write_time(root() / "morva.ini"),
              fs::last_write_time(root() / "bitmaps" / "morva.ini"));
    EXPECT_FALSE(xbase::WorkAreas::global().used("ldefine"));
    // No copy of lconfig: it stays as it was.
    EXPECT_EQ(read_bytes(root() / "lconfig.dbf"), lconfig_before);
}

// A restore killed once its journal says its copies are going in place:
// the next start puts the rest in place from the backup, says so, and runs
// the set-up in mode 1. One killed while still copying beside the tables
// replaced nothing: the start says that and goes on as usual.
TEST_F(Morva95Test, TheStartFinishesARestoreACrashCutShort) {
    auto& gl = core::g();
    // ldir holds settings in the program's own form, with backslashes. A recipe table's name is
    // ldir(3) followed by a digit: "sfdbf" and 5 give the sfdbf5.dbf used below.
    gl.ldir(1) = "basedata\\";
    gl.ldir(2) = "workdata\\1111\\";
    gl.ldir(3) = "sfdbf";
    gl.ldir(5) = "el22";
    const fs::path base = root() / "basedata";
    const fs::path journal = root() / datastore::restore_journal_name;
    const auto folders = datastore::backup_folders("");
    // Killed at the first change of a file once the journal's first line is `line`.
    auto restore_killed = [&](const std::string& line) {
        xbase::WorkAreas::global().close_all();
        // The names tell the outcome: "new" goes into the backup, then the tables in use are
        // rewritten as "old". After the start, "new" in basedata means the restore was carried
        // through, and "old" means it replaced nothing.
        testsupport::make_memo_table(base / "huncstmr.dbf", "new");
        testsupport::make_memo_table(base / "sfdbf5.dbf", "new");
        ASSERT_TRUE(datastore::make_backup(datastore::BackupKind::base_data, folders).ok());
        xbase::WorkAreas::global().close_all();
        testsupport::make_memo_table(base / "huncstmr.dbf", "old");
        testsupport::make_memo_table(base / "sfdbf5.dbf", "old");
        // The restore runs in a child, so the kill does not take the test with it. The hook is set
        // after the fork and so never exists in the parent.
        const pid_t pid = fork();
        if (pid == 0) {
            xbase::io::set_hook([&](xbase::io::Op, int) {
                std::ifstream in(journal);
                std::string first;
                // SIGKILL cannot be caught, so no destructor tidies up, and the files stay just as
                // they were at that moment.
                if (std::getline(in, first) && first == line) raise(SIGKILL);
                return 0;
            });
            datastore::restore_backup(datastore::BackupKind::base_data, folders);
            // Reached when the restore ran to its end without being killed; the WIFSIGNALED check
            // below then fails. _exit() keeps the child from running the exit handlers and
            // flushing the buffers it inherited from the test.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed ASSERT in a lambda leaves the lambda only; the test itself goes on after the
        // call.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(fs::exists(journal));
    };

    make_configured();
    make_help_file();
    restore_killed("commit");
    {
        testsupport::DialogScript script;
        script->answer("지난번에 끝나지 못한 복구,재생을 마저 하였습니다.", Answer::ok);
        shell::morva95 oapp;
        oapp.start_decision();
    }
    // The start finished the restore, so the set-up has to run over the restored tables, as after
    // a restore by marker.
    EXPECT_EQ(setup_modes, std::vector<int>{1});
    EXPECT_EQ(testsupport::first_name(base / "huncstmr.dbf"), "new");
    EXPECT_EQ(testsupport::first_name(base / "sfdbf5.dbf"), "new");
    // The backup is copied from, not moved, and can be used again.
    EXPECT_EQ(testsupport::first_name(root() / "tbackup" / "sfdbf5.dbf"), "new");
    EXPECT_FALSE(fs::exists(journal));

    setup_modes.clear();
    logins = 0;
    // Makes tables and backup afresh, so the result of the first half has no part in what follows.
    restore_killed("staging");
    {
        testsupport::DialogScript script;
        script->answer(
            "지난번에 끝나지 못한 복구,재생은 자료를 바꾸지 않았습니다. 사용중인 자료는 "
            "그대로입니다.",
            Answer::ok);
        shell::morva95 oapp;
        oapp.start_decision();
    }
    // Nothing in use was changed, so there is no set-up run and the login comes as usual.
    EXPECT_TRUE(setup_modes.empty());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(testsupport::first_name(base / "huncstmr.dbf"), "old");
    EXPECT_FALSE(fs::exists(journal));
    // The half-made copies must be gone from beside the tables; a leading dot in the name is what
    // the check knows them by.
    for (const auto& e : fs::directory_iterator(base))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(Morva95Test, RestoreMarkerWithoutCopiesIsDeletedAtOnce) {
    // There is no bitmaps folder at all. The marker still has to go, or each later start would
    // take the same path with nothing to bring back.
    write_bytes(root() / "lconfigb.dbf", "marker");
    shell::morva95 oapp;
    oapp.start_decision();
    EXPECT_EQ(setup_modes, std::vector<int>{1});
    EXPECT_FALSE(fs::exists(root() / "lconfigb.dbf"));
}

TEST_F(Morva95Test, ErrorHandlerActsByNumber) {
    make_olist();
    testsupport::DialogScript script;
    shell::morva95 oapp;
    using shell::ErrorAction;
    EXPECT_EQ(oapp.Error(1429, "do", 10), ErrorAction::ignored);
    EXPECT_EQ(oapp.Error(39, "do", 11), ErrorAction::ignored);
    // The method name matters as well as the number: 2091 is ignored from cleanup2, but from do,
    // below, it means a damaged table.
    EXPECT_EQ(oapp.Error(2091, "cleanup2", 12), ErrorAction::ignored);
    EXPECT_TRUE(fs::exists(root() / "olist.dbf"));
    EXPECT_TRUE(script->asked().empty());

    for (int damaged : {2091, 15}) {
        // Made again in each round, because the handler deletes the file when it takes olist for
        // damaged.
        make_olist();
        // olist is open in a work area when the error arrives, and the handler has to get rid of
        // the file all the same.
        xbase::WorkAreas::global().use(root(), "olist");
        EXPECT_EQ(oapp.Error(damaged, "do", 20), ErrorAction::damaged);
        EXPECT_FALSE(fs::exists(root() / "olist.dbf")) << damaged;
        EXPECT_TRUE(core::g().lcontinue);
    }
    EXPECT_TRUE(script->asked().empty());

    // The text is method and line, then number, then message: "do", 57, 1002 and "read failed"
    // give these three lines.
    script->answer("do,57\n1002\nread failed", Answer::ok);
    EXPECT_EQ(oapp.Error(1002, "do", 57, "read failed"), ErrorAction::reported);
    EXPECT_EQ(script->asked().back().title, shell::error_caption);
    EXPECT_TRUE(core::g().lcontinue);

    script->answer("Morva95 already run !", Answer::ok);
    EXPECT_EQ(oapp.Error(1705, "Init", 3), ErrorAction::second_copy);
    EXPECT_EQ(script->asked().back().title, "Morva95");
    EXPECT_EQ(script->asked().back().icon, platform::Icon::stop);
    // This is the branch that ends the run; the damaged and reported ones above leave the flag
    // set.
    EXPECT_FALSE(core::g().lcontinue);
}

TEST_F(Morva95Test, ProbeOfAHeldOlistStopsTheRunUntouched) {
    make_configured();
    add_olist_row("me11", 1, false);
    // The hold is taken in the same process, and the probe's open is refused nevertheless, so no
    // second process is needed.
    xbase::WorkAreas::global().use(root(), "olist");  // a running copy holds it
    testsupport::DialogScript script;
    // Scripted before the object exists, because the question is put from within its constructor.
    script->answer("Morva95 already run !", Answer::ok);
    shell::morva95 oapp;
    EXPECT_FALSE(core::g().lcontinue);
    oapp.do_();
    EXPECT_TRUE(setup_modes.empty());
    EXPECT_EQ(logins, 0);
    // The row is still there: a copy that was refused must not empty the olist of the one that
    // runs.
    EXPECT_EQ(xbase::WorkAreas::global().get("olist").record_count(), 1u);
    EXPECT_FALSE(shell::shutdown_handler_installed());
}

TEST_F(Morva95Test, DamagedOlistIsRemovedByTheProbeSoTheStartRepairs) {
    make_configured();
    write_bytes(root() / "olist.dbf", "this is not a table at all, only some text bytes");
    shell::morva95 oapp;
    EXPECT_TRUE(core::g().lcontinue);
    // Already gone after the constructor. do_() then finds olist missing and repairs, the same as
    // the "-olist.dbf" case of the file decision.
    EXPECT_FALSE(fs::exists(root() / "olist.dbf"));
    oapp.do_();
    EXPECT_EQ(setup_modes, std::vector<int>{2});
}

TEST_F(Morva95Test, OnshutdownAsksAndBothAnswersEndTheLoop) {
    // Both answers end the event loop; they differ in the run flag. OK clears it, and Cancel
    // leaves it set, which is what leads to the safety copies once the loop is over.
    struct Case {
        Answer answer;
        bool lcontinue_after;
    };
    for (const Case c : {Case{Answer::ok, false}, Case{Answer::cancel, true}}) {
        SCOPED_TRACE(platform::answer_name(c.answer));
        core::g().lcontinue = true;
        shell::reset_event_loop();
        testsupport::DialogScript script;
        // ldefine is not open: the running language's default.
        script->answer("프로그램을 종료합니다.", c.answer);
        shell::morva95 oapp;
        ASSERT_TRUE(shell::shutdown_handler_installed());
        shell::onshutdown();
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].title, "morva");
        EXPECT_EQ(script->asked()[0].icon, platform::Icon::question);
        EXPECT_EQ(script->asked()[0].default_answer, Answer::cancel);
        EXPECT_EQ(core::g().lcontinue, c.lcontinue_after);
        // The handler takes itself out, so closing goes on without the question coming a second
        // time.
        EXPECT_FALSE(shell::shutdown_handler_installed());
        // The loop's end was asked: running it returns at once.
        shell::run_event_loop();
    }
    // With the run flag cleared it does nothing.
    testsupport::DialogScript script;
    // The script holds no answer here, since no question may come.
    core::g().lcontinue = false;
    shell::onshutdown();
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(Morva95Test, CancelledShutdownTakesTheSafetyCopiesAfterTheLoop) {
    make_configured();
    make_help_file();
    write_bytes(root() / "morva.ini", "[PrivatePrinter]\nPrinter=x\n");
    fs::create_directories(root() / "basedata");
    write_bytes(root() / "basedata" / "huncstmr.dbf", "companies");
    // The memo file is found although its name is in capitals, and its copy is named in lower case
    // like the table's.
    write_bytes(root() / "basedata" / "HUNCSTMR.FPT", "memo");
    write_bytes(root() / "basedata" / "sfdbf93.dbf", "recipe lines");  // no memo file
    write_bytes(root() / "basedata" / "sfel224a.dbf", "intakes");
    // "sfdbf9" and 3 give sfdbf93, the table planted above without a memo file; "el22" is likewise
    // the middle part of sfel224a.
    core::g().ldir(1) = "basedata\\";
    core::g().ldir(3) = "sfdbf9";
    core::g().ldir(5) = "el22";
    fs::create_directories(root() / "tbackup");
    write_bytes(root() / "tbackup" / "sfdbf93.dbf", "older lines");
    write_bytes(root() / "tbackup" / "sfdbf93.fpt", "older memo");
    // These two replace the way out through Exit: the windows close at the login instead, which
    // brings up the shutdown question.
    exit_at_login = false;
    windows_close_at_login();

    testsupport::DialogScript script;
    // ldefine is open by now: the local text.
    script->answer(xbase::from_cp949(xbase::K("프로그램을 종료합니다.")), Answer::cancel);
    shell::morva95 oapp;
    oapp.do_();
    // Cancel kept the run flag set, and that is why the copies checked below exist.
    EXPECT_TRUE(core::g().lcontinue);
    EXPECT_EQ(olist_rows(), 0u);
    EXPECT_EQ(read_bytes(root() / "bitmaps" / "lconfig.dbf"), read_bytes(root() / "lconfig.dbf"));
    EXPECT_EQ(read_bytes(root() / "bitmaps" / "ldefine.dbf"), read_bytes(root() / "ldefine.dbf"));
    EXPECT_EQ(read_bytes(root() / "bitmaps" / "morva.ini"), "[PrivatePrinter]\nPrinter=x\n");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "huncstmr.dbf"), "companies");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "huncstmr.fpt"), "memo");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfel224a.dbf"), "intakes");
    // A table without its memo file leaves the earlier pair whole.
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfdbf93.dbf"), "older lines");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfdbf93.fpt"), "older memo");
    // No copy may be left behind under a temporary name.
    for (const auto& e : fs::directory_iterator(root() / "tbackup"))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    EXPECT_FALSE(fs::exists(root() / "tbackup" / "huncstmr.cdx"));
}

// The intake table made from sfdbf5a has memo fields: its copy takes the
// memo file, and a copy of a table without one leaves no older memo file
// beside it.
TEST_F(Morva95Test, EverySafetyCopyTakesItsMemoFileWhenTheTableHasOne) {
    fs::create_directories(root() / "basedata");
    write_bytes(root() / "basedata" / "sfel225a.dbf", "intakes");
    write_bytes(root() / "basedata" / "sfel225a.fpt", "intake memo");
    write_bytes(root() / "basedata" / "sfel224a.dbf", "counts");
    fs::create_directories(root() / "tbackup");
    // An older memo file with no table beside it. sfel224a has no memo fields, so this file must
    // go, or it would pass for the memo of the new copy. For sfdbf93 in the test above a missing
    // memo file has the opposite effect: the older pair is kept.
    write_bytes(root() / "tbackup" / "sfel224a.fpt", "older memo");
    core::g().ldir(1) = "basedata\\";
    core::g().ldir(3) = "sfdbf";
    core::g().ldir(5) = "el22";
    shell::morva95 oapp;
    // Called directly: the copies need neither a configured folder nor a run of do_() before them.
    oapp.cleanup2();
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfel225a.dbf"), "intakes");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfel225a.fpt"), "intake memo");
    EXPECT_EQ(read_bytes(root() / "tbackup" / "sfel224a.dbf"), "counts");
    EXPECT_FALSE(fs::exists(root() / "tbackup" / "sfel224a.fpt"));
}

TEST_F(Morva95Test, SafetyCopiesRefuseNamesThatLeaveTheFolder) {
    fs::create_directories(root() / "basedata");
    write_bytes(root() / "secret3.dbf", "outside");
    write_bytes(root() / "secret3.fpt", "outside");
    core::g().ldir(1) = "basedata\\";
    // Followed by the digit 3, the name would lead from basedata up to secret3.dbf in root(), the
    // file planted above.
    core::g().ldir(3) = "..\\secret";
    shell::morva95 oapp;
    oapp.cleanup2();
    // Where a backslash is an ordinary character, a name joined without a check would create a
    // file called "..\secret3.dbf" inside tbackup. The next check covers the other reading, in
    // which the two dots lead out of tbackup and a temporary file appears in root().
    EXPECT_FALSE(fs::exists(root() / "tbackup" / "..\\secret3.dbf"));
    EXPECT_FALSE(fs::exists(root() / "secret3.dbf.tmp"));
    EXPECT_EQ(read_bytes(root() / "secret3.dbf"), "outside");
}

// A form that will not close: with the event ignored, close() returns false and the window stays
// up.
class Refusing : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST_F(Morva95Test, CleanupStopsAtAFormThatRefusesAndKeepsOlist) {
    make_olist();
    add_olist_row("me11", 1, false);
    auto* refusing = new Refusing;
    refusing->show();
    shell::morva95 oapp;
    EXPECT_FALSE(oapp.cleanup());
    // The row stays because a form is still open, so olist must still list what is on the screen.
    EXPECT_EQ(olist_rows(), 1u);
    // Has to go before the second cleanup(), which would stop at it again.
    delete refusing;

    auto* form = new QWidget;
    form->show();
    EXPECT_TRUE(oapp.cleanup());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(olist_rows(), 0u);
    EXPECT_TRUE(xbase::WorkAreas::global().aliases().empty());
    // A deletion posted with deleteLater() is carried out by an event loop, and none runs here, so
    // pending ones are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Morva95Test, TheFolderLockKeepsASecondObjectOutUntilItIsReleased) {
    make_configured();
    make_help_file();
    auto held = shell::FolderLock::acquire(root());  // another copy's
    {
        // The block ends the refused object and its script before the second half makes its own.
        testsupport::DialogScript script;
        script->answer("Morva95 already run !", Answer::ok);
        shell::morva95 oapp;
        EXPECT_FALSE(core::g().lcontinue);
        // Asked for before do_() is called: the lock is tried in the constructor.
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].title, "Morva95");
        EXPECT_EQ(script->asked()[0].icon, platform::Icon::stop);
        oapp.do_();
        EXPECT_TRUE(setup_modes.empty());
        EXPECT_EQ(logins, 0);
    }
    // Written out with try and catch, because the error's code is checked too and not just its
    // type.
    try {
        shell::FolderLock::acquire(root());
        ADD_FAILURE() << "a second lock on one folder";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.code(), xbase::errc::file_in_use);
    }
    // Releases the folder. The refused object left the run flag cleared, so it has to be set again
    // before the next one is made.
    held.reset();
    core::g().lcontinue = true;
    shell::reset_event_loop();
    testsupport::DialogScript script;
    shell::morva95 oapp;
    EXPECT_TRUE(core::g().lcontinue);
    // The running object holds the lock now.
    EXPECT_THROW(shell::FolderLock::acquire(root()), xbase::Error);
    oapp.do_();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(Morva95Test, AnUnexpectedErrorInInitIsReportedAndRaisedLeavingTheFiles) {
    make_configured();
    add_olist_row("me11", 1, false);
    // A folder where the registry should be: its open fails with error 1.
    fs::rename(root() / "olist.dbf", root() / "olist.aside");
    fs::create_directories(root() / "olist.dbf");
    testsupport::DialogScript script;
    // Given without a text, so it answers whatever is asked; the wording is checked afterwards.
    script->answer(Answer::ok);
    try {
        // The constructor throws, so no finished object exists and its destructor does not run.
        // Members already built are still destroyed, which is how the lock can be free again at
        // the end of this test.
        shell::morva95 oapp;
        ADD_FAILURE() << "Init went on";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.code(), xbase::errc::file_missing);
    }
    // The global pointer must not be left pointing at an object that was never completed.
    EXPECT_EQ(core::g().oapp, nullptr);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, shell::error_caption);
    EXPECT_TRUE(script->asked()[0].text.starts_with("Init,")) << script->asked()[0].text;
    EXPECT_NE(script->asked()[0].text.find("\n1\n"), std::string::npos);
    EXPECT_TRUE(setup_modes.empty());
    EXPECT_TRUE(fs::is_directory(root() / "olist.dbf"));
    // The lock went with the object: the next start may run.
    EXPECT_NO_THROW(shell::FolderLock::acquire(root()));
}

// A table the start opens, damaged in one of the ways a crash or a disk
// leaves it.
void damage(const fs::path& folder, const std::string& how) {
    if (how == "header") {
        // A header length that runs past the file.
        std::fstream f(folder / "lconfig.dbf", std::ios::in | std::ios::out | std::ios::binary);
        // Offset 8 is the header length, low byte first; FF 7F makes it 32767.
        f.seekp(8);
        f.put(char(0xFF));
        f.put(char(0x7F));
    } else if (how == "index" || how == "ldefine index") {
        // "index" damages the index of lconfig, "ldefine index" that of ldefine.
        const char* cdx = how == "index" ? "lconfig.cdx" : "ldefine.cdx";
        std::fstream f(folder / cdx, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512);
        for (int i = 0; i < 1024; ++i) f.put(char(0xA5 ^ i));
    } else if (how == "ldefine") {
        write_bytes(folder / "ldefine.dbf", "only some text, not a table");
    }
}

TEST_F(Morva95Test, ADamagedTableAtStartIsNamedRepairedAtOnceAndTheLoginFollows) {
    // `mended` decides whether the set-up run puts the tables right. `said` is the message before
    // the repair, and `not_mended` the one after a repair that failed, empty where none is
    // expected.
    struct Case {
        const char* how;
        bool english;
        bool mended;
        const char* table;
        const char* said;
        const char* not_mended;
    };
    // A damaged index: the rows read whole, so the reindex of the repair
    // mends it (damaged rows: damaged_start_test.cpp).
    const Case cases[] = {
        {"index", false, true, "lconfig.dbf", "이 테이블이 손상되었습니다. 지금 복구합니다.", ""},
        {"index", false, false, "lconfig.dbf", "이 테이블이 손상되었습니다. 지금 복구합니다.",
         "이 테이블이 손상되어 복구하지 못했습니다."},
        // lconfig was read: the language is known, though ldefine is not.
        {"ldefine index", true, false, "ldefine.dbf", "This table is damaged. It is repaired now.",
         "This table is damaged and the repair could not mend it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.mended ? " mended" : " not mended"));
        xbase::WorkAreas::global().close_all();
        make_configured(c.english);
        make_help_file();
        damage(root(), c.how);
        setup_modes.clear();
        logins = 0;
        core::g().lcontinue = true;
        shell::reset_event_loop();
        bool olist_gone_before_the_repair = false;
        // Runs as the work of the set-up. When the case is to be mended it writes the folder anew;
        // otherwise the damage stays, and the start meets it again after the repair.
        setup_work = [&] {
            // Has to be looked at here, because make_configured() on the next line creates olist
            // again.
            olist_gone_before_the_repair = !fs::exists(root() / "olist.dbf");
            if (c.mended) make_configured(c.english);
        };
        testsupport::DialogScript script;
        script->answer(std::string(c.table) + "\n" + c.said, Answer::ok);
        // The second message is scripted just for the failing cases, which matches the one or two
        // questions counted below.
        if (!c.mended) script->answer(std::string(c.table) + "\n" + c.not_mended, Answer::ok);
        {
            shell::morva95 oapp;
            oapp.do_();
        }
        EXPECT_EQ(setup_modes, std::vector<int>{2});
        EXPECT_TRUE(olist_gone_before_the_repair);
        // The login form follows even when the table could not be mended.
        EXPECT_EQ(logins, 1);
        ASSERT_EQ(script->asked().size(), c.mended ? 1u : 2u);
        for (const auto& q : script->asked()) EXPECT_EQ(q.title, "morva95");
        EXPECT_EQ(script->asked()[0].icon, platform::Icon::exclamation);
        // The icon tells the two messages apart: an exclamation mark while a repair is still to
        // come, a stop sign once it has failed.
        if (!c.mended) EXPECT_EQ(script->asked()[1].icon, platform::Icon::stop);
    }
}

TEST_F(Morva95Test, OkOnTheHelpOfferWithNoWebSiteSaysSo) {
    // The setting is read from the environment, so a value in the shell that runs the tests would
    // lead to a download instead of the message.
    unsetenv("MORVA_WEB_HOST");
    struct Case {
        bool english;
        const char* offer;
        const char* no_site;
    };
    const Case cases[] = {
        {false, "프로그램에 도움말 파일을 설치하시길 권장합니다.\n지금 다운로드 할까요?",
         "도움말 파일을 받을 웹 사이트가 지정되어 있지 않습니다."},
        {true, "This programe is recommended to get HelpFiles.\nNow,Try to DownLoad?",
         "No web site is set for the help files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english ? "english" : "local");
        xbase::WorkAreas::global().close_all();
        // No help file is made in this test, so the start comes to the offer.
        make_configured(c.english);
        logins = 0;
        core::g().lcontinue = true;
        shell::reset_event_loop();
        testsupport::DialogScript script;
        // The two answers are in the order of the questions: first the offer, then the notice that
        // there is no site.
        script->answer(c.offer, Answer::ok);
        script->answer(c.no_site, Answer::ok);
        {
            shell::morva95 oapp;
            oapp.do_();
        }
        ASSERT_EQ(script->asked().size(), 2u);
        EXPECT_EQ(script->asked()[1].title, "morva95");
        EXPECT_EQ(script->asked()[1].buttons, platform::Buttons::ok);
        EXPECT_EQ(script->asked()[1].icon, platform::Icon::information);
        // The start goes on to the login form.
        EXPECT_EQ(logins, 1);
        // The text is the system's own: kept in ldefine for either language.
        auto ldefine = xbase::Table::open(root() / "ldefine.dbf");
        ldefine->set_order("ldefine");
        // The key is made of fixed-width parts: "update" is filled up from 6 to 20 bytes before
        // "nohelpsite" follows, otherwise the second part would stand at the wrong place and
        // nothing would be found.
        ASSERT_TRUE(ldefine->seek(xbase::pad_bytes("update", 20) + "nohelpsite"));
        // Fields have a fixed width, so the filling is trimmed before comparing. The local text is
        // kept in code page 949, and K() turns the literal into the same bytes.
        EXPECT_EQ(std::string(xbase::trim(ldefine->str("local"))),
                  xbase::K("도움말 파일을 받을 웹 사이트가 지정되어 있지 않습니다."));
        EXPECT_EQ(std::string(xbase::trim(ldefine->str("english"))),
                  "No web site is set for the help files.");
    }
}

TEST_F(Morva95Test, TheProgramHasNoDisplayNameForTheWindowSystemToAddToTitles) {
    // The name belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const QString before = QCoreApplication::applicationName();
    shell::name_application();
    EXPECT_EQ(QCoreApplication::applicationName(), "morva95");
    // Unset, the display name reads as the application name; one set to
    // anything else would follow every window title.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "morva95");
    QCoreApplication::setApplicationName(before);
}

}  // namespace
