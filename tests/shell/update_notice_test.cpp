// The update notice: what the login form asks, what each answer does to
// morva.ini and to the run, and a form that stays usable while the update
// list does not answer. The update list is a real HTTP server on loopback
// that records every query.

#include "shell/update_notice.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "login_tables.h"
#include "platform/net.h"
#include "platform/programs.h"
#include "shell/loginpicture.h"
#include "shell/morva95.h"
#include "shell/windows.h"
#include "support/loopback.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::Answer;
using shell::UpdateOutcome;
using xbase::K;

using testsupport::read_file;
using testsupport::write_file;

// The update list on loopback: answers with <dir>/answer, records each path
// and query in <dir>/queries, and holds the request while <dir>/hang exists.
class UpdateList : public testsupport::FolderHttpServer {
public:
    using FolderHttpServer::FolderHttpServer;
    std::string address() const { return FolderHttpServer::address("/information/appuplist.aspx"); }
    void answer(const std::string& bytes) const { serve(bytes); }
};

class UpdateNotice : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        ::unsetenv("MORVA_UPDATE_LIST");
        ::unsetenv("MORVA_WEB_HOST");
        ::setenv("MORVA_PLAIN_TRANSFERS", "1", 1);
        opened_before = platform::set_url_opener([this](const std::string& a) {
            opened.push_back(a);
            return true;
        });
    }
    void TearDown() override {
        platform::set_url_opener(opened_before);
        ::unsetenv("MORVA_UPDATE_LIST");
        ::unsetenv("MORVA_PLAIN_TRANSFERS");
        ProgramFolder::TearDown();
    }
    fs::path ini() const { return root() / "morva.ini"; }

    std::vector<std::string> opened;
    platform::UrlOpener opened_before;
};

TEST_F(UpdateNotice, TheRequestCarriesTheStoredNumberAndTheStateFollowsIt) {
    struct Case {
        const char* ini;  // nullptr: no morva.ini at all
        const char* state;
        long number;
    };
    const std::string first = shell::update_state_first_contact();
    const Case cases[] = {
        {nullptr, first.c_str(), 0},
        {"[OfficeFile]\r\nExcel=x\r\n", first.c_str(), 0},  // no section Information
        {"[Information]\r\nUpdate=\r\n", first.c_str(), 0},
        {"[Information]\r\nUpdate=17\r\n", "Upseq", 17},
        {"[Information]\r\nUpdate=abc\r\n", "Upseq", 0},                  // not a number
        {"[Information]\r\nUpdate=12345678901\r\n", "Upseq", 123456789},  // 9 read
    };
    for (const Case& c : cases) {
        fs::remove(ini());
        if (c.ini) write_file(ini(), c.ini);
        const shell::UpdateRequest r = shell::update_request();
        EXPECT_EQ(r.state, c.state) << (c.ini ? c.ini : "none");
        EXPECT_EQ(r.number, c.number) << (c.ini ? c.ini : "none");
    }
    EXPECT_EQ(shell::update_query("https://h/information/appuplist.aspx", 17),
              "https://h/information/appuplist.aspx?para1=4&para2=17");
    // Built from the settings: the web host's https address unless the update
    // list is named, and nothing when neither is set.
    EXPECT_EQ(shell::upgrade_page_address(), "");
    ::setenv("MORVA_WEB_HOST", "updates.example", 1);
    EXPECT_EQ(shell::upgrade_page_address(),
              "https://updates.example/information/appuplist.aspx?para1=4");
    ::setenv("MORVA_UPDATE_LIST", "https://other.example/list", 1);
    EXPECT_EQ(shell::upgrade_page_address(), "https://other.example/list?para1=4");
}

// Answers that change nothing: morva.ini stays byte for byte, nothing is asked.
TEST_F(UpdateNotice, AnswersThatAreNotAPlainNumberOrNotForThisStateDoNothing) {
    const std::string original = "[Information]\r\nUpdate=17\r\n; note\r\n";
    const std::string first = shell::update_state_first_contact();
    const std::string padded = std::string(250, 'x') + ";18;late;";
    struct Case {
        std::string state, answer;
    };
    const Case cases[] = {
        {first, "Upseq;5\r\n[OfficeFile];x;"},  // a line of its own smuggled into the file
        {first, "Upseq;1234567890;ten digits;"},
        {first, "Upseq;;empty;"},
        {first, "Upseq;-3;negative;"},
        {first, "Upseq; 18;blank;"},
        {first, "Upseq;18;"},  // field 3 not ended
        {first, "Upseq;18"},   // field 2 not ended
        {first, padded},       // the fields lie beyond byte 256
        {"Upseq", "Noseq;18;no upgrade;"},
        {"Upseq", "<html>error</html>"},
        {"", "Upseq;18;a carried state that is neither;"},
        {"other", "Upseq;18;x;"},
    };
    testsupport::DialogScript script;
    for (const Case& c : cases) {
        write_file(ini(), original);
        EXPECT_EQ(shell::handle_update_answer(c.state, c.answer), UpdateOutcome::ignored)
            << c.answer;
        EXPECT_EQ(read_file(ini()), original) << c.answer;
    }
    EXPECT_TRUE(script->asked().empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(core::g().lcontinue);
}

TEST_F(UpdateNotice, FirstContactStoresTheNumberQuietly) {
    testsupport::DialogScript script;
    EXPECT_EQ(shell::handle_update_answer(shell::update_state_first_contact(), "Upseq;17;text;"),
              UpdateOutcome::stored);
    EXPECT_EQ(read_file(ini()), "[Information]\r\nUpdate=17\r\n");
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(UpdateNotice, TheOfferShowsItsTextAndOnlyOkStoresOpensThePageAndEndsTheRun) {
    ::setenv("MORVA_UPDATE_LIST", "https://updates.example/information/appuplist.aspx", 1);
    const std::string original = "[Information]\r\nUpdate=17\r\n";
    write_file(ini(), original);
    const std::string answer = "Upseq;18;" + K("새 기능") + ";";
    const std::string text = "[업그레이드 정보가 있습니다.]\n새 기능\n<<업그레이드 할까요?>>";
    testsupport::DialogScript script;

    script->answer(text, Answer::cancel);
    EXPECT_EQ(shell::handle_update_answer("Upseq", answer), UpdateOutcome::declined);
    EXPECT_EQ(read_file(ini()), original);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(core::g().lcontinue);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(script->asked()[0].icon, platform::Icon::information);
    EXPECT_EQ(script->asked()[0].default_answer, Answer::ok);

    script->answer(text, Answer::ok);
    EXPECT_EQ(shell::handle_update_answer("Upseq", answer), UpdateOutcome::accepted);
    EXPECT_EQ(read_file(ini()), "[Information]\r\nUpdate=18\r\n");
    // Our own page, whatever the answer held.
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://updates.example/information/appuplist.aspx?para1=4"});
    // No safety copies at the end of this run.
    EXPECT_FALSE(core::g().lcontinue);
    shell::reset_event_loop();
}

// The login form sends the request when it is created; the answer comes
// through the event loop and is judged by the form's state at that moment.
class LoginRequest : public UpdateNotice {
protected:
    void SetUp() override {
        UpdateNotice::SetUp();
        logintest::make_login_tables(root());
        window = std::make_unique<QMainWindow>();
        saved = shell::windows();
        shell::windows() = {};
        shell::windows().main_window = [this] { return window.get(); };
        list = std::make_unique<UpdateList>(root() / "server");
        if (!list->running()) GTEST_SKIP() << "no python3 HTTP server on loopback";
        ::setenv("MORVA_UPDATE_LIST", list->address().c_str(), 1);
    }
    void TearDown() override {
        if (list) list->hang(false);
        delete core::g().llogin;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::windows() = saved;
        window.reset();
        list.reset();
        UpdateNotice::TearDown();
    }
    platform::NetJob* job() const {
        return core::g().llogin ? core::g().llogin->findChild<platform::NetJob*>() : nullptr;
    }
    // Runs the event loop until the form's request has been answered.
    void wait_for_answer() {
        QElapsedTimer t;
        t.start();
        while (job() && !job()->finished() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(job() && job()->finished());
    }

    std::unique_ptr<QMainWindow> window;
    shell::Windows saved;
    std::unique_ptr<UpdateList> list;
};

TEST_F(LoginRequest, FirstContactStoresTheNumberAndTheNextFormAsksWithIt) {
    testsupport::DialogScript script;
    list->answer("Upseq;17;text;");
    shell::create_login_form();
    EXPECT_EQ(core::g().llogin->timer_comment(), shell::update_state_first_contact());
    wait_for_answer();
    EXPECT_EQ(read_file(ini()), "[Information]\r\nUpdate=17\r\n");

    // No upgrade since 17: the list answers without the tag.
    list->answer("Noseq;17;;");
    shell::create_login_form();
    EXPECT_EQ(core::g().llogin->timer_comment(), "Upseq");
    wait_for_answer();
    EXPECT_EQ(list->queries(),
              (std::vector<std::string>{"/information/appuplist.aspx?para1=4&para2=0",
                                        "/information/appuplist.aspx?para1=4&para2=17"}));
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(LoginRequest, AStateCarriedIntoTheFormBeforeTheAnswerDecidesWhatItDoes) {
    testsupport::DialogScript script;
    // Created at first contact, then handed the older form's "Upseq", as the
    // set-up's closing does: the offer is made instead of a quiet store.
    list->answer("Upseq;18;" + K("새 기능") + ";");
    shell::create_login_form();
    core::g().llogin->set_timer_comment("Upseq");
    script->answer(Answer::cancel);
    wait_for_answer();
    EXPECT_EQ(script->asked().size(), 1u);
    EXPECT_FALSE(fs::exists(ini()));

    // A carried empty state: the answer is ignored.
    shell::create_login_form();
    core::g().llogin->set_timer_comment("");
    wait_for_answer();
    EXPECT_EQ(script->asked().size(), 1u);
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(LoginRequest, TheFormIsUsableWhileTheListDoesNotAnswer) {
    testsupport::DialogScript script;
    list->hang(true);
    list->answer("Upseq;17;text;");
    QElapsedTimer t;
    t.start();
    shell::create_login_form();
    EXPECT_LT(t.elapsed(), 2000);
    shell::loginpicture& form = *core::g().llogin;
    EXPECT_TRUE(form.isVisible());
    // The request has reached the server and hangs there.
    while (list->queries().empty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(list->queries().size(), 1u);
    // The user works on: the new-entry panel opens and closes.
    QTest::mouseClick(form.Command3, Qt::LeftButton);
    EXPECT_TRUE(form.panel_frame->isVisible());
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_FALSE(form.panel_frame->isVisible());
    EXPECT_FALSE(job()->finished());

    // The answer arrives late, after the form was hidden: it is still handled.
    form.QDialog::hide();
    list->hang(false);
    wait_for_answer();
    EXPECT_EQ(read_file(ini()), "[Information]\r\nUpdate=17\r\n");

    // A form that goes while its request hangs takes the request along.
    list->hang(true);
    shell::create_login_form();
    while (list->queries().size() < 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.restart();
    delete core::g().llogin;
    EXPECT_LT(t.elapsed(), 3000);
}

}  // namespace
