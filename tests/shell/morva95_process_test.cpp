// The real morva95 started as a user would, in its own program folder,
// answering from a script of dialog answers.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <fstream>
#include <memory>
#include <sstream>

#include "app_fixture.h"
#include "core/globals.h"
#include "shell/main_program.h"

#ifdef MORVA_PROGRAM_DIR

namespace {

using apptest::read_bytes;
using apptest::write_bytes;
namespace fs = std::filesystem;

// What one finished process left behind. status is the exit code, or -1 when the process crashed
// or had to be killed, so a test that expects 0 or 1 fails on both.
struct ProgramRun {
    int status = -1;
    std::string err;
    std::vector<std::string> asked;  // "title\ttext\tanswer" per question
};

// Runs the program as a child process. launch() writes the answers and starts it, finish() waits
// and gathers the exit status, the error output and the questions asked, and start() chains the
// two for tests that need one process at a time. Scripts and logs lie in root(), beside home(), so
// the program's folder holds just what the program makes or a test plants there.
class ProcessTest : public apptest::AppFolder {
protected:
    fs::path home() { return root() / "home"; }

    // morva95 started in home(), answering from its own script; `name`
    // keeps the script and the log of two copies apart.
    std::unique_ptr<QProcess> launch(const std::vector<std::string>& answers,
                                     const std::string& exit_at, const std::string& name) {
        // No error when the folder exists already: a second launch in a test meets the files the
        // first one left.
        fs::create_directories(home());
        std::string script;
        // One answer per line, used up in the order the questions come; an empty list gives an
        // empty script.
        for (const auto& a : answers) script += a + "\n";
        write_bytes(root() / (name + "-answers.txt"), script);
        std::error_code ec;
        // Without this, a run that writes no log would be credited with the questions of an
        // earlier run of the same name.
        fs::remove(root() / (name + "-asked.txt"), ec);
        auto p = std::make_unique<QProcess>();
        // setProcessEnvironment() replaces the child's whole environment, so it is built from the
        // system's and then changed.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MORVA_HOME", QString::fromStdString(home().string()));
        // The tests pass "1" to leave at the login form, "close" to go on and close the main
        // window, and "file:" with a path to wait at the login form until that file exists.
        env.insert("MORVA_EXIT_AT_LOGIN", QString::fromStdString(exit_at));
        env.insert("MORVA_DIALOG_SCRIPT",
                   QString::fromStdString((root() / (name + "-answers.txt")).string()));
        env.insert("MORVA_DIALOG_LOG",
                   QString::fromStdString((root() / (name + "-asked.txt")).string()));
        // A host set in the shell that runs the tests must not reach the child.
        env.remove("MORVA_WEB_HOST");
        p->setProcessEnvironment(env);
        p->start(QString(MORVA_PROGRAM_DIR) + "/morva95", {});
        // start() does not wait for the program, so two launches in a row overlap. The caller owns
        // the process; destroying a QProcess that still runs kills it.
        return p;
    }
    // `name` must be the one given to launch(), and the log has to be read before the next launch
    // under that name removes it.
    ProgramRun finish(QProcess& p, const std::string& name) {
        ProgramRun r;
        // The state is asked first because waitForFinished() also returns false for a process that
        // has already ended, which would be taken for a hang.
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(60000)) {
            p.kill();
            // Waits for the kill to take effect, so that exitStatus() below reports a crash and
            // status becomes -1.
            p.waitForFinished();
            ADD_FAILURE() << "morva95 did not end";
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError().toStdString();
        std::istringstream log(read_bytes(root() / (name + "-asked.txt")));
        // Drops the first field of each line, up to its tab; the later tabs stay, which gives
        // "title\ttext\tanswer". A line without a tab is kept whole, since npos + 1 is 0. Line
        // breaks inside a question are logged as a backslash and an n, so one question is one
        // line.
        for (std::string line; std::getline(log, line);)
            r.asked.push_back(line.substr(line.find('\t') + 1));
        return r;
    }
    ProgramRun start(const std::vector<std::string>& answers, const char* exit_at = "1") {
        auto p = launch(answers, exit_at, "run");
        return finish(*p, "run");
    }
    // The window is offscreen, so this line on the error output is how a test learns that the
    // login form was reached.
    bool login_shown(const ProgramRun& r) {
        return r.err.find("morva95: login form shown") != std::string::npos;
    }
    // Call it after finish(): a running copy holds olist open. The table is closed again on
    // return, so the next start can have it.
    std::uint32_t rows_of_olist() {
        auto t = xbase::Table::open(home() / "olist.dbf");
        return t->record_count();
    }
};

// Title and text without the answer; a test appends a tab and the answer it scripted. The \\n is a
// backslash and an n, as the log writes a line break.
const std::string help_question =
    "morva95\t프로그램에 도움말 파일을 설치하시길 권장합니다.\\n지금 다운로드 할까요?";

TEST_F(ProcessTest, FirstStartSetsUpThenTheNextStartGoesStraightToTheLogin) {
    ProgramRun first = start({});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(login_shown(first)) << first.err;
    EXPECT_TRUE(first.asked.empty());  // the set-up run, not the help offer
    for (const char* made : {"lconfig.dbf", "lconfig.cdx", "ldefine.dbf", "ldefine.cdx",
                             "olist.dbf", "tempx", "bitmaps", "tbackup"})
        EXPECT_TRUE(fs::exists(home() / made)) << made;
    EXPECT_EQ(rows_of_olist(), 0u);
    // Exit before a login: no safety copies.
    EXPECT_FALSE(fs::exists(home() / "bitmaps" / "lconfig.dbf"));

    const auto lconfig_time = fs::last_write_time(home() / "lconfig.cdx");
    // The set-up installs no help file, so an ordinary start offers the download, and the script
    // has to decline it.
    ProgramRun second = start({"cancel"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(login_shown(second));
    EXPECT_EQ(second.asked, std::vector<std::string>{help_question + "\tcancel"});
    EXPECT_EQ(fs::last_write_time(home() / "lconfig.cdx"), lconfig_time);  // no rebuild
}

TEST_F(ProcessTest, SecondCopyInTheSameFolderStopsAndLeavesTheFirstOnesFiles) {
    // Configures the folder first, so that olist exists for the test to hold.
    ASSERT_EQ(start({}).status, 0);
    const std::string cuser = core::cuser_from_identification(shell::network_identification());
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        write_bytes(home() / name, "pending job");
    {
        // The first copy holds olist open for its whole run.
        auto held = xbase::Table::open(home() / "olist.dbf");
        // The "ok" is for the refusal message. Being refused is an orderly end, hence status 0 and
        // not 1.
        ProgramRun second = start({"ok"});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_FALSE(login_shown(second));
        EXPECT_EQ(second.asked, std::vector<std::string>{"Morva95\tMorva95 already run !\tok"});
    }
    // An ordinary start deletes these same three files, as the next test shows; a refused copy
    // must not, since the first copy may still be using them.
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        EXPECT_EQ(read_bytes(home() / name), "pending job") << name;
}

TEST_F(ProcessTest, StaleFilesGoAtAnOrdinaryStart) {
    ASSERT_EQ(start({}).status, 0);
    const std::string cuser = core::cuser_from_identification(shell::network_identification());
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        write_bytes(home() / name, "left over");
    // The "cancel" declines the help offer.
    EXPECT_EQ(start({"cancel"}).status, 0);
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        EXPECT_FALSE(fs::exists(home() / name)) << name;
}

TEST_F(ProcessTest, UncleanExitRepairsAndClosingWithCancelTakesTheCopies) {
    ASSERT_EQ(start({}).status, 0);
    {
        // A row left in olist is the mark of a run that did not end properly. The block closes the
        // table, so the row is on disk and the child can open the file.
        auto t = xbase::Table::open(home() / "olist.dbf");
        t->append_blank();
        t->replace("fname", "me11");
        t->replace("ono", 1.0);
    }
    // The repair runs (no help offer), then the main window is closed and
    // the shutdown question answered with Cancel.
    ProgramRun r = start({"cancel"}, "close");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.asked, std::vector<std::string>{"morva\t프로그램을 종료합니다.\tcancel"});
    EXPECT_EQ(rows_of_olist(), 0u);
    EXPECT_EQ(read_bytes(home() / "bitmaps" / "lconfig.dbf"), read_bytes(home() / "lconfig.dbf"));
    EXPECT_EQ(read_bytes(home() / "bitmaps" / "ldefine.dbf"), read_bytes(home() / "ldefine.dbf"));
    EXPECT_TRUE(fs::exists(home() / "tbackup" / "huncstmr.dbf"));
    EXPECT_TRUE(fs::exists(home() / "tbackup" / "huncstmr.fpt"));

    // OK ends the run without copies.
    fs::remove(home() / "bitmaps" / "lconfig.dbf");
    // olist is empty again, so this start is an ordinary one: "cancel" goes to the help offer and
    // "ok" to the shutdown question. The copy removed above would be back if this run had made
    // any.
    ProgramRun ok = start({"cancel", "ok"}, "close");
    EXPECT_EQ(ok.status, 0) << ok.err;
    ASSERT_EQ(ok.asked.size(), 2u);
    EXPECT_EQ(ok.asked[1], "morva\t프로그램을 종료합니다.\tok");
    EXPECT_FALSE(fs::exists(home() / "bitmaps" / "lconfig.dbf"));
    EXPECT_EQ(rows_of_olist(), 0u);
}

TEST_F(ProcessTest, OfTwoCopiesStartedTogetherExactlyOneRuns) {
    const fs::path release = root() / "release";
    const std::string exit_at = "file:" + release.string();
    // The first round on an empty folder, where both would set it up; the
    // others on a configured one, where the probe alone once let both in.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // From here on a help file is present, so the copy that runs has nothing to ask. Round 0
        // needs none, because the set-up run makes no help offer.
        if (round == 1) {
            fs::create_directories(home() / "help");
            write_bytes(home() / "help" / "morva95.hlp", "help");
        }
        std::error_code ec;
        // A release file left from the round before would let the running copy leave at once, and
        // the other could then get in after it.
        fs::remove(release, ec);
        // Either copy may be the refused one, so both scripts hold the "ok" for the refusal.
        auto a = launch({"ok"}, exit_at, "a");
        auto b = launch({"ok"}, exit_at, "b");
        // The copy that is refused ends by itself; the one that runs waits
        // at the login form for the release file.
        QElapsedTimer clock;
        clock.start();
        // Waits in turns of at most 20 ms on each copy and stops as soon as one has ended, or
        // after 20 seconds with both still up.
        while (a->state() != QProcess::NotRunning && b->state() != QProcess::NotRunning &&
               clock.elapsed() < 20000) {
            a->waitForFinished(20);
            b->waitForFinished(20);
        }
        if (a->state() != QProcess::NotRunning && b->state() != QProcess::NotRunning) {
            // Both got in: let them go and stop here.
            write_bytes(release, "");
            finish(*a, "a");
            finish(*b, "b");
            ADD_FAILURE() << "both copies run";
            return;
        }
        // If a has not ended, b must have, since the case of both still running returned above.
        // Should both have ended, a counts as refused and the check on the running one fails.
        const bool a_ended_first = a->state() == QProcess::NotRunning;
        QProcess& refused = a_ended_first ? *a : *b;
        QProcess& running = a_ended_first ? *b : *a;
        const std::string refused_name = a_ended_first ? "a" : "b";
        const std::string running_name = a_ended_first ? "b" : "a";
        // The other one is still up: it holds the folder.
        EXPECT_NE(running.state(), QProcess::NotRunning);
        const ProgramRun no = finish(refused, refused_name);
        // Has to come before finish() on the running copy, which would otherwise wait its full 60
        // seconds and kill it.
        write_bytes(release, "");
        const ProgramRun yes = finish(running, running_name);
        EXPECT_EQ(no.status, 0) << no.err;
        EXPECT_EQ(no.asked, std::vector<std::string>{"Morva95\tMorva95 already run !\tok"});
        EXPECT_FALSE(login_shown(no));
        EXPECT_EQ(yes.status, 0) << yes.err;
        EXPECT_TRUE(yes.asked.empty());
        EXPECT_TRUE(login_shown(yes)) << yes.err;
        EXPECT_EQ(rows_of_olist(), 0u);
    }
}

TEST_F(ProcessTest, AnUnexpectedErrorInInitIsShownAndEndsWithAStatus) {
    ASSERT_EQ(start({}).status, 0);
    const std::string lconfig = read_bytes(home() / "lconfig.dbf");
    fs::remove(home() / "olist.dbf");
    // A folder under the table's name makes the open fail with an error that means neither "in
    // use" nor "damaged", so neither of those answers applies.
    fs::create_directories(home() / "olist.dbf");
    ProgramRun r = start({"ok"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(login_shown(r));
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_TRUE(r.asked[0].starts_with("오류가 발견되었습니다.\tInit,")) << r.asked[0];
    // The error number stands on a line of its own between the place and the message.
    EXPECT_NE(r.asked[0].find("\\n1\\n"), std::string::npos) << r.asked[0];
    // Nothing was touched.
    EXPECT_TRUE(fs::is_directory(home() / "olist.dbf"));
    EXPECT_EQ(read_bytes(home() / "lconfig.dbf"), lconfig);
}

TEST_F(ProcessTest, ADamagedLconfigAtStartIsRepairedOrMadeAnewAndTheLoginFollows) {
    ASSERT_EQ(start({}).status, 0);
    // With a help file there is no download offer, so the questions logged below concern the
    // damage alone.
    fs::create_directories(home() / "help");
    write_bytes(home() / "help" / "morva95.hlp", "help");
    const std::string said =
        "morva95\tlconfig.dbf\\n이 테이블이 손상되었습니다. 지금 복구합니다.\tok";
    {
        // A damaged index: the repair builds it anew.
        std::fstream f(home() / "lconfig.cdx", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512);
        // Overwrites bytes 512 to 1535. The cast keeps the low byte, so the pattern repeats every
        // 256 bytes. Opening for both reading and writing leaves the rest of the file as it was.
        for (int i = 0; i < 1024; ++i) f.put(char(0xA5 ^ i));
    }
    ProgramRun mended = start({"ok"});
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(mended.asked, std::vector<std::string>{said});
    EXPECT_TRUE(login_shown(mended)) << mended.err;
    // Mended: the next start goes straight to the login form.
    const auto index_time = fs::last_write_time(home() / "lconfig.cdx");
    ProgramRun next = start({});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(next.asked.empty());
    EXPECT_TRUE(login_shown(next));
    EXPECT_EQ(fs::last_write_time(home() / "lconfig.cdx"), index_time);

    {
        // A header that runs past the file: no reindex mends it.
        std::fstream f(home() / "lconfig.dbf", std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 8 and 9 of a dbf hold the header length, low byte first: FF 7F reads as 0x7FFF, so
        // the rows would begin at byte 32767.
        f.seekp(8);
        f.put(char(0xFF));
        f.put(char(0x7F));
    }
    const std::string damaged = read_bytes(home() / "lconfig.dbf");
    // The damaged table is kept aside, the set-up makes it anew, and the
    // login follows; the message says where the damaged copy lies.
    ProgramRun remade = start({"ok"});
    EXPECT_EQ(remade.status, 0) << remade.err;
    EXPECT_TRUE(login_shown(remade)) << remade.err;
    ASSERT_EQ(remade.asked.size(), 1u);
    EXPECT_TRUE(remade.asked[0].starts_with(
        "morva95\tlconfig.dbf\\n이 테이블이 손상되어 새로 만듭니다."))
        << remade.asked[0];
    fs::path kept;
    // The full name is not known beforehand, so the folder is searched by prefix; the extension
    // tells the table from other files kept under the same prefix.
    for (const auto& e : fs::directory_iterator(home()))
        if (e.path().filename().string().starts_with("lconfig_damaged_") &&
            e.path().extension() == ".dbf")
            kept = e.path();
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(remade.asked[0].find(kept.string()), std::string::npos) << remade.asked[0];
    EXPECT_EQ(read_bytes(kept), damaged);
    ProgramRun after = start({});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(after.asked.empty());
    EXPECT_TRUE(login_shown(after));
}

}  // namespace

#endif
