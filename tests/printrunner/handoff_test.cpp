/*
 * Covers the hand-off of a print job through a folder: the text header doprint.txt, the table
 * doprint.dbf, and the wait for the job before. join_fields and doform write the header, and
 * FileHeader and field_of read it back, so several tests send values through both sides. The table
 * doubles as the lock: while it exists the folder is taken, and wait_for_free_handoff polls for
 * its removal and asks an observer whether to give up. hand_over runs the wait first and then
 * writes and starts the runner, so a wait that is left must change nothing.
 */
#include "printrunner/handoff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "printrunner/parsers.h"
#include "test_util.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace printrunner {
namespace {

using printrunner_test::read_bytes;
using printrunner_test::TempFolder;
using printrunner_test::write_bytes;
using xbase::K;

// A field ends at a semicolon, so the risky values are those holding one, or ending in a backslash
// that could be taken together with the semicolon after it. Fields are numbered from 1, and a
// number past the last gives an empty text.
TEST(HeaderFields, EveryFieldComesBackWholeWhateverItHolds) {
    const std::vector<std::string> fields = {
        "plain",
        "",
        "a;b",
        "ends with \\",
        "\\;",
        K("급식;일지"),
        "  lead and trail  ",
        ";;",
        K("수   불   일   지"),
    };
    const std::string value = join_fields(fields);
    for (std::size_t k = 0; k < fields.size(); ++k)
        EXPECT_EQ(field_of(value, static_cast<int>(k) + 1), fields[k]) << "field " << k + 1;
    EXPECT_EQ(split_fields(value), fields);
    EXPECT_EQ(field_of(value, static_cast<int>(fields.size()) + 1), "");
}

// The header keeps one key to a line, so a line break inside a value would start a new key. CR and
// LF are turned into a blank each, which is why two blanks stand before "Line2=x".
TEST(HeaderFields, LineBreaksCannotForgeAKey) {
    const std::string v = join_fields({"a\r\nLine2=x", "b"});
    EXPECT_EQ(v.find('\n'), std::string::npos);
    EXPECT_EQ(v.find('\r'), std::string::npos);
    EXPECT_EQ(field_of(v, 1), "a  Line2=x");
    EXPECT_EQ(field_of(v, 2), "b");
}

// The semicolon closes a field and does not merely separate two. A value that was cut off
// therefore loses its last, partial field instead of passing on half of it.
TEST(HeaderFields, AFieldWithoutItsClosingSemicolonIsEmpty) {
    EXPECT_EQ(field_of("a;b", 1), "a");
    EXPECT_EQ(field_of("a;b", 2), "");
    EXPECT_EQ(field_of("", 1), "");
}

TEST(Doform, WritesTheHeaderLineByLine) {
    TempFolder dir;
    JobHeader h;
    h.report = "prnlc";
    h.mode = "preview";
    doform(h, dir.path());
    EXPECT_EQ(read_bytes(dir.path() / "doprint.txt"), "[PrintData]\r\nTitle=prnlc;preview;\r\n");

    JobHeader j;
    j.report = "sfrep4";
    j.mode = "prompt";
    j.title = {K("수불일지"), K("기관")};
    j.line(3) = {"x"};
    j.line(1) = {"", "1"};
    doform(j, dir.path());  // replaces the older file
    EXPECT_EQ(read_bytes(dir.path() / "doprint.txt"), "[PrintData]\r\nTitle=sfrep4;prompt;" +
                                                          K("수불일지") + ";" + K("기관") +
                                                          ";\r\nLine1=;1;\r\nLine3=x;\r\n");
}

// The second title value goes to ldata and the others to row 1 of pdata, so the sixth value, " d
// ", is found at 1, 5 and the seventh at 1, 8. The blanks around the middle values and the
// semicolon in the first must survive the trip.
TEST(Doform, TheRunnerReadsBackWhatTheWriterSent) {
    TempFolder dir;
    JobHeader h;
    h.report = "sfrep4";
    h.mode = "preview";
    h.title = {
        K("제목; 부제"), K("학교"), " a ", " b ", " c ", " d ", "2003.05.07 (" + K("수") + ")"};
    doform(h, dir.path());
    PrintValues v;
    lprintsfrep4(FileHeader(dir.path() / "doprint.txt"), v);
    EXPECT_EQ(std::get<std::string>(v.pdata(1, 1)), K("제목; 부제"));
    EXPECT_EQ(v.ldata, K("학교"));
    EXPECT_EQ(std::get<std::string>(v.pdata(1, 5)), " d ");
    EXPECT_EQ(std::get<std::string>(v.pdata(1, 8)), "2003.05.07 (" + K("수") + ")");
}

TEST(HeaderReading, KeysWithoutCaseBlanksAroundTheValueAnd199Bytes) {
    TempFolder dir;
    std::string line1;
    // Builds 25 fields of ten bytes each, nine equal letters and a semicolon, 250 bytes in all and
    // so longer than the 199 that a value can hold.
    for (int i = 0; i < 25; ++i) line1 += std::string(9, static_cast<char>('a' + i)) + ";";
    write_bytes(dir.path() / "doprint.txt", "[printdata]\r\nTITLE=   x;preview;  \r\nline1=" +
                                                line1 + "\r\nLine2=  ab  ;  cd ;\r\n");
    FileHeader h(dir.path() / "doprint.txt");
    EXPECT_EQ(h.value("Title"), "x;preview;");
    const std::string v = h.value("Line1");
    EXPECT_EQ(v.size(), 199u);
    // Fields 1..19 end by byte 190; field 20's ";" is byte 200, beyond the buffer.
    EXPECT_EQ(field_of(v, 19), std::string(9, 's'));
    // All nine letters of field 20 are within the 199 bytes, but without its semicolon it counts
    // as unfinished and reads as empty.
    EXPECT_EQ(field_of(v, 20), "");
    EXPECT_EQ(field_of(v, 21), "");
    // The first field loses its leading blanks, every other blank stays.
    EXPECT_EQ(field_of(h.value("Line2"), 1), "ab  ");
    EXPECT_EQ(field_of(h.value("Line2"), 2), "  cd ");
    EXPECT_EQ(h.value("Line3"), "");
}

// Counts the calls and gives up on the chosen request. The counter goes up before the comparison,
// so 1 means the first request, and the default of -1 is never reached.
class CountingObserver : public WaitObserver {
public:
    explicit CountingObserver(int cancel_after = -1) : cancel_after_(cancel_after) {}
    void waiting() override { ++waiting_calls; }
    bool cancelled() override { return ++asked == cancel_after_; }
    void done() override { ++done_calls; }
    int waiting_calls = 0, asked = 0, done_calls = 0;

private:
    int cancel_after_;
};

TEST(HandoffWait, AFreeHandoffDoesNotWaitAtAll) {
    TempFolder dir;
    write_bytes(dir.path() / "doprint.txt", "stale header");  // the header alone is no lock
    CountingObserver o;
    EXPECT_TRUE(wait_for_free_handoff(dir.path(), o, std::chrono::milliseconds(10)));
    EXPECT_EQ(o.waiting_calls, 0);
}

TEST(HandoffWait, WaitsUntilTheRunnerRemovesTheTable) {
    TempFolder dir;
    const auto dbf = dir.path() / "doprint.dbf";
    write_bytes(dbf, "x");
    // The timer can fire only while the wait runs the event loop, so this also shows that waiting
    // does not block Qt. At 30 ms a poll, 120 ms leave room for at least two requests.
    QTimer::singleShot(120, [dbf] { std::filesystem::remove(dbf); });
    CountingObserver o;
    EXPECT_TRUE(wait_for_free_handoff(dir.path(), o, std::chrono::milliseconds(30)));
    EXPECT_EQ(o.waiting_calls, 1);
    EXPECT_GE(o.asked, 2);
    EXPECT_EQ(o.done_calls, 1);
}

// Leaving the wait still calls done(), so that a window can close, and does not remove the table,
// which belongs to the other job.
TEST(HandoffWait, TheUserCanLeaveAStaleHandoff) {
    TempFolder dir;
    write_bytes(dir.path() / "DOPRINT.DBF", "x");  // found without regard to case
    CountingObserver o(3);
    EXPECT_FALSE(wait_for_free_handoff(dir.path(), o, std::chrono::milliseconds(5)));
    EXPECT_EQ(o.asked, 3);
    EXPECT_EQ(o.done_calls, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "DOPRINT.DBF"));
}

// Finds the window from outside, since the observer does not hand it out. It returns the first
// visible dialog, so no other may be open during the test.
QDialog* shown_wait_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST(WaitWindow, CancelButtonAndEscBothLeaveTheWait) {
    for (bool by_key : {false, true}) {
        auto window = make_wait_window();
        window->waiting();
        QDialog* d = shown_wait_dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "morva95");
        EXPECT_FALSE(window->cancelled());
        if (by_key) {
            // The key event goes straight to the dialog, so the test does not depend on which
            // window has the focus.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        } else {
            auto* cancel = d->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), "취소");
            cancel->click();
        }
        EXPECT_TRUE(window->cancelled()) << (by_key ? "Esc" : "button");
        window->done();
        EXPECT_EQ(shown_wait_dialog(), nullptr);
    }
}

// The table is written before the runner starts. If it stayed behind after a failed start, the
// next job would wait for a runner that does not exist.
TEST(HandOver, ARunnerThatCannotStartLeavesNoLockBehind) {
    TempFolder dir, nowhere;
    JobHeader h;
    h.report = "prnlc";
    h.mode = "preview";
    CountingObserver o;
    try {
        hand_over(
            h, [](const std::filesystem::path& dbf) { write_bytes(dbf, "rows"); }, dir.path(), o,
            nowhere.path());
        FAIL() << "no runner to start";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.code(), xbase::errc::program_not_started);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "doprint.dbf"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "doprint.txt"));
}

// The observer gives up on its first request. The row writer must not have run by then, as it
// would overwrite the table of the job still waiting.
TEST(HandOver, ALeftWaitWritesNothing) {
    TempFolder dir;
    write_bytes(dir.path() / "doprint.dbf", "previous job");
    JobHeader h;
    h.report = "prnld";
    h.mode = "preview";
    CountingObserver o(1);
    bool wrote = false;
    // The wait polls once a second here; one poll is enough to leave it.
    EXPECT_FALSE(hand_over(
        h, [&](const std::filesystem::path&) { wrote = true; }, dir.path(), o));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(read_bytes(dir.path() / "doprint.dbf"), "previous job");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "doprint.txt"));
}

}  // namespace
}  // namespace printrunner
