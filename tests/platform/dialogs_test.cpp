#include "platform/dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "support/scripted_dialogs.h"
#include "test_folders.h"

namespace {

using namespace std::chrono_literals;
using platform::Answer;
using platform::Buttons;
using platform::Icon;
using testsupport::DialogKind;
using testsupport::DialogScript;
using testsupport::ScriptedDialogs;

// One queue serves all kinds of dialog, so the answers must be queued in the order the questions
// come. An answer given with a text is also checked against the question's text; one without, such
// as the yes here, fits whichever message box comes next.
TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryQuestion) {
    DialogScript script;
    script->answer("프로그램을 종료합니다.", Answer::cancel)
        .answer(Answer::yes)
        .give_open_file("/data/excel.exe")
        .give_printer("")
        .give_password("s3cret")
        .give_password(std::nullopt);

    EXPECT_EQ(platform::message_box("프로그램을 종료합니다.", "morva", Buttons::ok_cancel,
                                    Icon::question, Answer::cancel),
              Answer::cancel);
    EXPECT_EQ(platform::dialogs().message({.text = "저장할까요?",
                                           .title = "morva95",
                                           .buttons = Buttons::yes_no_cancel,
                                           .timeout = 3s}),
              Answer::yes);
    EXPECT_EQ(platform::dialogs().open_file(
                  {.prompt = "엑셀 실행 파일(.exe)을 선택하여 주십시오", .types = "exe"}),
              "/data/excel.exe");
    // An empty printer name is a scripted answer like the others: it uses up its place in the
    // queue and the question is still recorded.
    EXPECT_EQ(platform::dialogs().choose_printer({.current = "Laser"}), "");
    EXPECT_EQ(platform::dialogs().ask_password({.prompt = "암호"}),
              std::optional<std::string>("s3cret"));
    // A cancelled password question gives nullopt, which callers can tell apart from a password
    // left empty.
    EXPECT_EQ(platform::dialogs().ask_password({.prompt = "암호"}), std::nullopt);

    // The record follows the order of asking, whatever the kind: 0 and 1 are the message boxes, 2
    // the file, 3 the printer, 4 and 5 the two passwords.
    const auto& asked = script->asked();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].kind, DialogKind::message);
    EXPECT_EQ(asked[0].title, "morva");
    EXPECT_EQ(asked[0].buttons, Buttons::ok_cancel);
    EXPECT_EQ(asked[0].icon, Icon::question);
    EXPECT_EQ(asked[0].default_answer, Answer::cancel);
    EXPECT_EQ(asked[1].timeout, 3s);
    // A question that names no default is recorded without one; none is worked out from its
    // buttons.
    EXPECT_EQ(asked[1].default_answer, std::nullopt);
    EXPECT_EQ(asked[2].kind, DialogKind::open_file);
    EXPECT_EQ(asked[2].text, "엑셀 실행 파일(.exe)을 선택하여 주십시오");
    EXPECT_EQ(asked[2].types, "exe");
    EXPECT_EQ(asked[3].kind, DialogKind::printer);
    EXPECT_EQ(asked[3].proposed, "Laser");
    EXPECT_EQ(asked[4].kind, DialogKind::password);
    EXPECT_EQ(asked[4].text, "암호");
    // Only message boxes count here, so two of the six questions appear.
    EXPECT_EQ(script->message_texts(),
              (std::vector<std::string>{"프로그램을 종료합니다.", "저장할까요?"}));
}

// Uses ScriptedDialogs directly instead of DialogScript, so the problems can be read as a list and
// do not fail this test.
TEST(ScriptedDialogsTest, RecordsWhatTheScriptDidNotExpect) {
    ScriptedDialogs d;
    d.answer("first", Answer::ok).give_folder("/x").answer(Answer::yes).answer(Answer::timeout);

    // Wrong text, wrong kind, an answer the box cannot give, a time-out on a
    // box without one, and a question after the script ran out.
    EXPECT_EQ(platform::Answer::cancel,
              d.message({.text = "other", .title = "morva95", .buttons = Buttons::ok_cancel}));
    // The mismatch before used up the "first" entry, so this question meets the folder entry. The
    // file dialog then answers as if cancelled, with an empty path.
    EXPECT_EQ(d.open_file({.prompt = "pick"}), "");
    // When the scripted answer has no matching button, the box falls back to one it does have: ok
    // on a box with ok alone, no on a yes/no box.
    EXPECT_EQ(d.message({.text = "only ok"}), Answer::ok);
    EXPECT_EQ(d.message({.text = "no clock", .buttons = Buttons::yes_no}), Answer::no);
    EXPECT_EQ(d.save_file({.prompt = "save as"}), "");

    const std::vector<std::string> expected = {
        "unexpected message box \"other\" (title \"morva95\"): the script expected \"first\"",
        "unexpected open-file dialog \"pick\": the script expected a folder dialog",
        "scripted answer yes is not possible for message box \"only ok\"",
        "scripted answer timeout is not possible for message box \"no clock\"",
        "unexpected save-file dialog \"save as\"",
    };
    EXPECT_EQ(d.problems(), expected);
    EXPECT_EQ(d.asked().size(), 5u);
    // Four answers met five questions. A rejected answer is spent all the same, so nothing is left
    // over and the last question finds the queue empty.
    EXPECT_TRUE(d.unused().empty());
}

TEST(ScriptedDialogsTest, ScriptFailsTheTestForUnexpectedQuestionsEvenWhenSwallowed) {
    // The script lives inside the braces so that its lifetime ends while the macro is still
    // collecting failures. The macro accepts exactly one non-fatal failure, and it must contain
    // the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            try {
                // Code under test asks, then its own handler swallows whatever follows.
                platform::message_box("작업 경로를 지정하십시오.", "morva95");
                // The exception is caught and lost, yet the unexpected question still fails the
                // test, because the report does not travel by exception.
                throw std::runtime_error("handled elsewhere");
            } catch (const std::exception&) {
            }
        },
        "unexpected message box \"작업 경로를 지정하십시오.\" (title \"morva95\")");
}

TEST(ScriptedDialogsTest, ScriptFailsTheTestForUnusedAnswers) {
    // Both leftovers must arrive joined in a single failure, since two separate ones would break
    // the macro's count of exactly one.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            script->answer("Morva95 already run !", Answer::ok).give_save_file("/x.txt");
        },
        "scripted answer not used: message box answered ok for \"Morva95 already run !\"\n"
        "  scripted answer not used: save-file dialog giving \"/x.txt\"");
}

TEST(ScriptedDialogsTest, ScriptIsInstalledForItsLifetimeOnly) {
    ScriptedDialogs outer;
    // set_dialogs returns the service it replaces, which is kept for putting back at the end.
    platform::DialogService* const before = platform::set_dialogs(&outer);
    {
        DialogScript script;
        EXPECT_EQ(&platform::dialogs(), &*script);
    }
    // The script restores what it found on entry, here the outer service, and not the real one.
    EXPECT_EQ(&platform::dialogs(), &outer);
    // Checks that outer was still installed and also uninstalls it; without this call the process
    // would keep a pointer to a destroyed local.
    EXPECT_EQ(platform::set_dialogs(before), &outer);
}

// The real service, on the offscreen platform.
class RealDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before a widget can be created, so this comes ahead of
        // anything that may show a dialog.
        platform_test::application();
        before_ = platform::set_dialogs(nullptr);
    }
    void TearDown() override {
        platform::set_dialogs(before_);
        // Captions outlive a test, and others here expect the Korean ones, for instance on the
        // ok/cancel box.
        platform::set_button_captions(platform::korean_button_captions());
    }

    // Runs `act` on the dialog once it is shown.
    template <typename Dialog>
    static void when_shown(std::function<void(Dialog&)> act) {
        // Call this before the blocking question. `act` is copied into the timer's handler because
        // this function returns long before the dialog appears; the locals that `act` refers to
        // stay alive while the caller waits in the question.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                // Stopped before `act` runs, so that a later tick cannot act a second time. The
                // timer is inside its own signal here, hence deleteLater and not delete.
                poll->stop();
                poll->deleteLater();
                act(*dialog);
            }
        });
        poll->start(5);
    }

    // The captions on a box of these buttons, sorted: the order on screen is
    // the platform style's.
    static QStringList captions_shown(Buttons buttons) {
        // Which button closes the box does not matter, as the answer is ignored; the click only
        // lets message_box return.
        QStringList captions;
        when_shown<QMessageBox>([&](QMessageBox& box) {
            for (auto* b : box.buttons()) captions << b->text();
            box.buttons().front()->click();
        });
        platform::message_box("?", "morva95", buttons);
        captions.sort();
        return captions;
    }

    platform::DialogService* before_ = nullptr;
};

TEST_F(RealDialogsTest, MessageBoxShowsTextsAndPreselectsTheDefault) {
    QString text, title;
    QStringList captions;
    when_shown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        for (auto* b : box.buttons()) captions << b->text();
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        // Clicking whatever is preselected makes the returned answer prove the default: had ok
        // been preselected, the result would not be cancel.
        box.defaultButton()->click();
    });
    EXPECT_EQ(platform::message_box("프로그램을 종료합니다.", "morva", Buttons::ok_cancel,
                                    Icon::question, Answer::cancel),
              Answer::cancel);
    EXPECT_EQ(text.toStdString(), "프로그램을 종료합니다.");
    EXPECT_EQ(title.toStdString(), "morva");
    EXPECT_TRUE(captions.contains(QString::fromUtf8("확인")));
    EXPECT_TRUE(captions.contains(QString::fromUtf8("취소")));
}

// Asked while a window beneath a screen that stays on top is the active one,
// the box belongs to the screen, so that it is never hidden behind it.
TEST_F(RealDialogsTest, ABoxBelongsToAShownScreenThatStaysOnTop) {
    QWidget* parent = nullptr;
    auto ask = [&] {
        when_shown<QMessageBox>([&](QMessageBox& box) {
            parent = box.parentWidget();
            box.buttons().front()->click();
        });
        platform::message_box("?", "morva95", Buttons::ok);
    };
    QWidget beneath;
    beneath.show();
    QApplication::setActiveWindow(&beneath);
    ask();
    // The base case: with no screen on top, the box belongs to the active window.
    EXPECT_EQ(parent, &beneath);
    QWidget screen(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    screen.show();
    // Showing the screen may have made it active. Activating the window beneath again ensures the
    // screen is chosen for staying on top, not for being active.
    QApplication::setActiveWindow(&beneath);
    ask();
    EXPECT_EQ(parent, &screen);
}

TEST_F(RealDialogsTest, ButtonsSpeakTheRunningLanguage) {
    struct Case {
        const char* language;
        platform::ButtonCaptions set;
        // Per kind of box: ok, ok_cancel, yes_no, yes_no_cancel, retry_cancel.
        std::vector<QStringList> shown;
    };
    // The order of the cases matters because captions carry over. The padded case shows "Okay"
    // from its trimmed text, but its blank cancel text leaves the "Cancel" set by the English case
    // before it.
    const std::vector<Case> cases = {
        {"korean (the start)",
         platform::korean_button_captions(),
         {{"확인"},
          {"확인", "취소"},
          {"예(&Y)", "아니요(&N)"},
          {"예(&Y)", "아니요(&N)", "취소"},
          {"다시 시도(&R)", "취소"}}},
        {"english",
         platform::english_button_captions(),
         {{"OK"},
          {"OK", "Cancel"},
          {"&Yes", "&No"},
          {"&Yes", "&No", "Cancel"},
          {"&Retry", "Cancel"}}},
        // OK and Cancel as the localisation table holds them: padded to the
        // field's width; a blank one keeps what stood before.
        {"english, localised texts padded",
         {"  Okay      ", "     ", "&Yes", "&No", "&Retry"},
         {{"Okay"},
          {"Okay", "Cancel"},
          {"&Yes", "&No"},
          {"&Yes", "&No", "Cancel"},
          {"&Retry", "Cancel"}}},
        {"back to korean",
         platform::korean_button_captions(),
         {{"확인"},
          {"확인", "취소"},
          {"예(&Y)", "아니요(&N)"},
          {"예(&Y)", "아니요(&N)", "취소"},
          {"다시 시도(&R)", "취소"}}},
    };
    // Must keep the order of Case::shown, as one index walks both.
    const Buttons kinds[] = {Buttons::ok, Buttons::ok_cancel, Buttons::yes_no,
                             Buttons::yes_no_cancel, Buttons::retry_cancel};
    for (const Case& c : cases) {
        platform::set_button_captions(c.set);
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            QStringList expected = c.shown[k];
            expected.sort();
            EXPECT_EQ(captions_shown(kinds[k]), expected) << c.language << ", box kind " << k;
        }
    }
}

TEST_F(RealDialogsTest, ClickedButtonIsTheAnswer) {
    when_shown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    EXPECT_EQ(platform::message_box("?", "morva95", Buttons::yes_no_cancel), Answer::no);
}

TEST_F(RealDialogsTest, FileDialogFiltersWithoutCaseAndGivesThePath) {
    platform_test::TempFolder folder;
    // The name is in capitals while the types are asked for in small letters; the content is never
    // looked at.
    platform_test::write_bytes(folder.path() / "LOGO.BMP", "");
    const std::string chosen = (folder.path() / "LOGO.BMP").string();
    QString title;
    QStringList filters;
    when_shown<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        dialog.selectFile(QString::fromStdString(chosen));
        // QFileDialog declares accept() protected, while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(platform::dialogs().open_file({.prompt = "그림 파일을 선택하여 주십시오",
                                             .types = "bmp;ico",
                                             .folder = folder.path().string()}),
              chosen);
    EXPECT_EQ(title.toStdString(), "그림 파일을 선택하여 주십시오");
    // Each extension is listed in both cases, so "bmp;ico" becomes four patterns, and the types as
    // given serve as the filter's label.
    EXPECT_EQ(filters, QStringList{"bmp;ico (*.bmp *.BMP *.ico *.ICO)"});

    when_shown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::dialogs().open_file({.prompt = "?"}), "");
}

TEST_F(RealDialogsTest, PasswordQuestionMasksWhatIsTypedAndCancelGivesNothing) {
    // Starts as Normal so that the check below fails if no input field is found.
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QString title;
    when_shown<QInputDialog>([&](QInputDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* box = dialog.findChild<QLineEdit*>()) {
            mode = box->echoMode();
            box->setText("s3cret");
        }
        dialog.accept();
    });
    EXPECT_EQ(platform::dialogs().ask_password({"A/S 서버 암호", "morva95"}),
              std::optional<std::string>("s3cret"));
    EXPECT_EQ(mode, QLineEdit::Password);
    EXPECT_EQ(title.toStdString(), "morva95");

    when_shown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(platform::dialogs().ask_password({"?", "morva95"}), std::nullopt);
}

// No timer is armed to click anything: the box has to close itself after 30 ms, and its answer
// must differ from the cancel it also offers.
TEST_F(RealDialogsTest, BoxThatTimesOutAnswersTimeout) {
    EXPECT_EQ(platform::dialogs().message(
                  {.text = "잠시 후 닫힙니다.", .buttons = Buttons::ok_cancel, .timeout = 30ms}),
              Answer::timeout);
}

}  // namespace
