// The real morva95 started as a user would, in its own program folder,
// answering from a script of dialog answers.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <sstream>

#include "app_fixture.h"
#include "shell/main_program.h"
#include "core/globals.h"

#ifdef MORVA_PROGRAM_DIR

namespace {

using apptest::read_bytes;
using apptest::write_bytes;
namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string err;
    std::vector<std::string> asked;  // "title\ttext\tanswer" per question
};

class ProcessTest : public apptest::AppFolder {
protected:
    fs::path home() { return root() / "home"; }

    ProgramRun start(const std::vector<std::string>& answers, const char* exit_at = "1") {
        fs::create_directories(home());
        std::string script;
        for (const auto& a : answers) script += a + "\n";
        write_bytes(root() / "answers.txt", script);
        std::error_code ec;
        fs::remove(root() / "asked.txt", ec);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MORVA_HOME", QString::fromStdString(home().string()));
        env.insert("MORVA_EXIT_AT_LOGIN", exit_at);
        env.insert("MORVA_DIALOG_SCRIPT",
                   QString::fromStdString((root() / "answers.txt").string()));
        env.insert("MORVA_DIALOG_LOG", QString::fromStdString((root() / "asked.txt").string()));
        env.remove("MORVA_WEB_HOST");
        p.setProcessEnvironment(env);
        p.start(QString(MORVA_PROGRAM_DIR) + "/morva95", {});
        ProgramRun r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "morva95 did not end";
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError().toStdString();
        std::istringstream log(read_bytes(root() / "asked.txt"));
        for (std::string line; std::getline(log, line);)
            r.asked.push_back(line.substr(line.find('\t') + 1));
        return r;
    }
    bool login_shown(const ProgramRun& r) {
        return r.err.find("morva95: login form shown") != std::string::npos;
    }
    std::uint32_t rows_of_olist() {
        auto t = xbase::Table::open(home() / "olist.dbf");
        return t->record_count();
    }
};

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
    ProgramRun second = start({"cancel"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(login_shown(second));
    EXPECT_EQ(second.asked, std::vector<std::string>{help_question + "\tcancel"});
    EXPECT_EQ(fs::last_write_time(home() / "lconfig.cdx"), lconfig_time);  // no rebuild
}

TEST_F(ProcessTest, SecondCopyInTheSameFolderStopsAndLeavesTheFirstOnesFiles) {
    ASSERT_EQ(start({}).status, 0);
    const std::string cuser = core::cuser_from_identification(shell::network_identification());
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        write_bytes(home() / name, "pending job");
    {
        // The first copy holds olist open for its whole run.
        auto held = xbase::Table::open(home() / "olist.dbf");
        ProgramRun second = start({"ok"});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_FALSE(login_shown(second));
        EXPECT_EQ(second.asked, std::vector<std::string>{"Morva95\tMorva95 already run !\tok"});
    }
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
    EXPECT_EQ(start({"cancel"}).status, 0);
    for (const std::string& name :
         std::vector<std::string>{"doprint.dbf", "doprint.txt", "pd" + cuser + ".txt"})
        EXPECT_FALSE(fs::exists(home() / name)) << name;
}

TEST_F(ProcessTest, UncleanExitRepairsAndClosingWithCancelTakesTheCopies) {
    ASSERT_EQ(start({}).status, 0);
    {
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
    ProgramRun ok = start({"cancel", "ok"}, "close");
    EXPECT_EQ(ok.status, 0) << ok.err;
    ASSERT_EQ(ok.asked.size(), 2u);
    EXPECT_EQ(ok.asked[1], "morva\t프로그램을 종료합니다.\tok");
    EXPECT_FALSE(fs::exists(home() / "bitmaps" / "lconfig.dbf"));
    EXPECT_EQ(rows_of_olist(), 0u);
}

}  // namespace

#endif
