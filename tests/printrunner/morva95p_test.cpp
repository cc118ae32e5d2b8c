// The list prints handed to the real print runner, and the rows they hand over.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <thread>

#include "printrunner/handoff.h"
#include "printrunner/listprint.h"
#include "test_util.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace printrunner {
namespace {

namespace fs = std::filesystem;
using printrunner_test::pdf_word_boxes;
using printrunner_test::pdf_words;
using printrunner_test::PdfWord;
using printrunner_test::read_bytes;
using printrunner_test::TempFolder;
using printrunner_test::words;
using printrunner_test::write_bytes;
using xbase::K;

// A plain reader of the .dbf format, apart from the table store: field names
// and the rows that carry no deletion mark, as stored bytes.
struct DbfFile {
    std::vector<std::string> names;
    // Values keep the blanks that fill them up to the field width, so tests compare them with
    // padded texts.
    std::vector<std::vector<std::string>> rows;
};

// Takes the row count, header length and record length from the first 32 bytes, then the fields
// from descriptors of 32 bytes each, and last the records. For the lconfig table the widths 2, 20,
// 5, 20 and 20 plus the deletion mark make a record of 68 bytes, so row r starts at header + r *
// 68.
DbfFile read_dbf(const fs::path& file) {
    const std::string b = read_bytes(file);
    DbfFile d;
    if (b.size() < 32) return d;
    // Low byte first. The casts to unsigned char matter, because a plain char of 0x80 or more may
    // be negative and would fill the upper bits.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(b[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(b[at + 1])) << 8;
    };
    const std::size_t count = static_cast<unsigned char>(b[4]) |
                              static_cast<unsigned char>(b[5]) << 8 |
                              static_cast<unsigned char>(b[6]) << 16;
    const std::size_t header = u16(8), record = u16(10);
    std::vector<std::size_t> widths;
    // Descriptors end at a carriage return, or at the header's length if none is found. The name
    // is read up to its zero byte.
    for (std::size_t at = 32; at + 32 <= header && b[at] != '\r'; at += 32) {
        d.names.push_back(std::string(b.c_str() + at));
        widths.push_back(static_cast<unsigned char>(b[at + 16]));
    }
    for (std::size_t r = 0; r < count; ++r) {
        std::size_t at = header + r * record;
        // A file shorter than its row count claims gives the complete rows and no read past the
        // end.
        if (at + record > b.size()) break;
        if (b[at] == '*') continue;
        std::vector<std::string> row;
        // Skips the deletion mark, which takes the first byte of each record.
        std::size_t off = at + 1;
        for (auto w : widths) {
            row.push_back(b.substr(off, w));
            off += w;
        }
        d.rows.push_back(std::move(row));
    }
    return d;
}

// Builds a configuration table whose rows go in as given and whose lc tag supplies the sorted
// order. delete_row counts from 0, and its default of -1 matches no row. The deleted row stays in
// the file with its mark, so a print must skip it by itself.
void make_lconfig(const fs::path& folder, const std::vector<std::array<std::string, 5>>& rows,
                  int delete_row = -1) {
    xbase::Table::create(folder / "lconfig.dbf", {{"id1", 'C', 2, 0},
                                                  {"device", 'C', 20, 0},
                                                  {"id2", 'C', 5, 0},
                                                  {"model", 'C', 20, 0},
                                                  {"modelid", 'C', 20, 0}});
    auto t = xbase::Table::open(folder / "lconfig.dbf", xbase::OpenMode::exclusive);
    int n = 0;
    for (const auto& r : rows) {
        t->append_blank();
        for (int i = 0; i < 5; ++i) t->replace(i, r[static_cast<std::size_t>(i)]);
        if (n++ == delete_row) t->remove();
    }
    // Built after the rows are in, over the same three fields that decide the printed order.
    t->reindex({{"lc", "id1+device+id2"}});
}

// For jobs that must go through. The count tells a test whether the hand-off was busy at all.
class NeverCancel : public WaitObserver {
public:
    void waiting() override { ++waited; }
    bool cancelled() override { return false; }
    void done() override {}
    int waited = 0;
};

// Stands for a user who leaves the wait at the first chance.
class CancelAtOnce : public WaitObserver {
public:
    void waiting() override {}
    bool cancelled() override { return true; }
    void done() override {}
};

// Lets the event loop run until `ready` holds or the time is up.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
    // Runs the event loop in slices of 50 ms instead of sleeping, so timers and process events are
    // still served between two checks. The steady clock keeps the limit right even if the system
    // time is changed meanwhile.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Gives each test a folder for tables and hand-off and another for a runner. Work areas and
// environment variables belong to the whole process, so they are reset after each test. The tables
// are closed in TearDown because that runs before the members, and with them the temporary
// folders, are destroyed.
class ListPrint : public ::testing::Test {
protected:
    void TearDown() override {
        xbase::WorkAreas::global().close_all();
        unsetenv("MORVA_HOME");
        unsetenv("MORVA_PRINT_PDF");
    }
    // A stand-in runner that leaves the hand-off as it finds it.
    fs::path idle_runner() {
        // The script ends at once with success and removes nothing, so the table and header stay
        // in place for the test to read. It needs the execute permission to be started.
        fs::path p = bin.path() / "morva95p";
        write_bytes(p, "#!/bin/sh\nexit 0\n");
        fs::permissions(p, fs::perms::owner_all);
        return bin.path();
    }
    TempFolder home, bin;
};

TEST_F(ListPrint, TheRealRunnerPrintsTheConfigurationList) {
    std::vector<std::array<std::string, 5>> rows = {
        {"g@", K("작업경로"), "1111 ", K("한빛초등학교"), "hanbit"},
        {"z@", "language", "", "local", ""},
        {"l@", K("보고서명41"), "", K("수   불   일   지"), ""},
        {"c@", K("드라이브"), "", "c:", ""},
        {"yl", "menu11", "", "120", "45"}};
    // Index 3 is the "c@" record. Four of the five rows remain, which the printed count "4 건" must
    // agree with.
    make_lconfig(home.path(), rows, 3);  // the drive record is deleted
    setenv("MORVA_HOME", home.path().c_str(), 1);
    const fs::path pdf = home.path() / "list.pdf";
    setenv("MORVA_PRINT_PDF", pdf.c_str(), 1);
    NeverCancel wait;
    ASSERT_TRUE(print_list(ListKind::config, "1", home.path(), wait, MORVA_RUNNER_DIR));
    // The runner works as a process of its own, so print_list returns before the PDF is done. The
    // table's removal is the sign that the job is finished, and reading the PDF earlier could find
    // it missing or half written.
    ASSERT_TRUE(wait_until([&] { return !fs::exists(home.path() / "doprint.dbf"); },
                           std::chrono::seconds(30)))
        << "the runner did not finish the job";
    EXPECT_FALSE(fs::exists(home.path() / "doprint.txt"));
    const std::string text = pdf_words(pdf);
    for (const char* expected : {"환경설정 목록", "작업경로", "1111", "한빛초등학교", "hanbit",
                                 "language", "보고서명41", "menu11", "전체", "4 건"})
        EXPECT_NE(text.find(words(expected)), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("드라이브"), std::string::npos) << text;
    // Sorted by the lc tag: g before l before y before z.
    EXPECT_LT(text.find("작업경로"), text.find("보고서명41"));
    // "yl" sorts before "z@", although the z row was added second and the y row last.
    EXPECT_LT(text.find("menu11"), text.find("language"));
}

// The table is already open in the shared work areas with a filter that lets only "z@" through.
// The print must hand over "a@" as well, leave out the deleted row, and still follow the lc order,
// in which a comes before z although it was added later.
TEST_F(ListPrint, HandsOverEveryLiveRowWhateverFilterTheOpenTableCarries) {
    make_lconfig(
        home.path(),
        {{"z@", "b", "", "2", ""}, {"a@", K("가"), "", "1", ""}, {"q ", "gone", "", "", ""}}, 2);
    auto& open = xbase::WorkAreas::global().use(home.path(), "lconfig", "lconfig",
                                                xbase::OpenMode::shared, "lc");
    open.set_filter([](const xbase::Table& t) { return t.str("id1") == "z@"; });
    NeverCancel wait;
    ASSERT_TRUE(print_list(ListKind::config, "done", home.path(), wait, idle_runner()));
    EXPECT_EQ(read_bytes(home.path() / "doprint.txt"), "[PrintData]\r\nTitle=prnlc;preview;\r\n");
    DbfFile d = read_dbf(home.path() / "doprint.dbf");
    EXPECT_EQ(d.names, (std::vector<std::string>{"ID1", "DEVICE", "ID2", "MODEL", "MODELID"}));
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[0][0], "a@");
    EXPECT_EQ(d.rows[0][1], xbase::pad_bytes(K("가"), 20));
    EXPECT_EQ(d.rows[1][0], "z@");
    // The handed-over table has no index file, so its rows must already be stored in print order.
    EXPECT_FALSE(fs::exists(home.path() / "doprint.cdx"));
}

TEST_F(ListPrint, DefineListWaitsForThePreviousJob) {
    xbase::Table::create(home.path() / "ldefine.dbf", {{"screen", 'C', 20, 0},
                                                       {"keyword", 'C', 20, 0},
                                                       {"english", 'C', 150, 0},
                                                       {"local", 'C', 150, 0}});
    {
        // The inner block closes this exclusive handle before print_list needs the table.
        auto t = xbase::Table::open(home.path() / "ldefine.dbf", xbase::OpenMode::exclusive);
        t->append_blank();
        t->replace("screen", "options");
        t->replace("local", K("전용 프린터"));
        t->reindex({{"ldefine", "screen+keyword"}});
    }
    write_bytes(home.path() / "doprint.dbf", "previous job");
    write_bytes(home.path() / "doprint.txt", "previous header");
    const fs::path stale = home.path() / "doprint.dbf";
    // Plays the previous runner finishing its job during the wait. The table goes last because it
    // is the lock, and once it is gone the folder counts as free.
    QTimer::singleShot(300, [&] {
        fs::remove(home.path() / "doprint.txt");
        fs::remove(stale);
    });
    NeverCancel wait;
    ASSERT_TRUE(print_list(ListKind::define, "x", home.path(), wait, idle_runner()));
    // Shows that the print really met the busy folder and waited once, instead of writing over the
    // older job.
    EXPECT_EQ(wait.waited, 1);
    EXPECT_EQ(read_bytes(home.path() / "doprint.txt"), "[PrintData]\r\nTitle=prnld;preview;\r\n");
    DbfFile d = read_dbf(home.path() / "doprint.dbf");
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0][3], xbase::pad_bytes(K("전용 프린터"), 150));
}

// Prints 43 rows through the real runner and measures the word boxes in the PDF. Heights and
// distances are compared with those of other words on the same print, so the test does not depend
// on a particular font size.
TEST_F(ListPrint, TheDefineListPrintsOneSizeWithRowsAsTallAsTheirText) {
    // Forty short rows run onto a second page; one row in between carries
    // texts of the whole field width that must wrap.
    struct Row {
        std::string screen, keyword, english, local;
    };
    std::vector<Row> rows = {{"common", "ok", "OK", K("확인")},
                             {"common", "cancel", "Cancel", K("취소")}};
    for (int i = 1; i <= 40; ++i) {
        // Room for two digits and the closing zero. The leading zero keeps label01 to label40 in
        // numeric order when they are sorted as text.
        char n[3];
        std::snprintf(n, sizeof n, "%02d", i);
        rows.push_back({"login", std::string("label") + n + "-caption", std::string("Caption") + n,
                        K("제목") + n});
    }
    std::string english, local;
    // Fills the 150-byte field with numbered words. The first ten take 10 bytes each, and from 100
    // on the number has two digits and a word takes 11: 111, 122, 133 and then 144, where the loop
    // stops because less than 10 bytes are left.
    while (english.size() + 10 <= 150)
        english += "Longtext" + std::to_string(english.size() / 10) + " ";
    while (local.size() + 11 <= 150) local += K("긴문구") + std::to_string(local.size() / 11) + " ";
    // Sorts between label05-caption and label06-caption although it is added last, which puts it
    // in the middle of the short rows.
    rows.push_back({"login", "label05-long", english, local});
    xbase::Table::create(home.path() / "ldefine.dbf", {{"screen", 'C', 20, 0},
                                                       {"keyword", 'C', 20, 0},
                                                       {"english", 'C', 150, 0},
                                                       {"local", 'C', 150, 0}});
    {
        auto t = xbase::Table::open(home.path() / "ldefine.dbf", xbase::OpenMode::exclusive);
        for (const Row& r : rows) {
            t->append_blank();
            t->replace("screen", r.screen);
            t->replace("keyword", r.keyword);
            t->replace("english", r.english);
            t->replace("local", r.local);
        }
        t->reindex({{"ldefine", "screen+keyword"}});
    }
    setenv("MORVA_HOME", home.path().c_str(), 1);
    const fs::path pdf = home.path() / "define.pdf";
    setenv("MORVA_PRINT_PDF", pdf.c_str(), 1);
    NeverCancel wait;
    ASSERT_TRUE(print_list(ListKind::define, "1", home.path(), wait, MORVA_RUNNER_DIR));
    ASSERT_TRUE(wait_until([&] { return !fs::exists(home.path() / "doprint.dbf"); },
                           std::chrono::seconds(30)))
        << "the runner did not finish the job";

    const std::vector<PdfWord> words = pdf_word_boxes(pdf);
    // Returns the first word with exactly this text. A missing word is reported here and gives an
    // empty box, so the remaining checks still run.
    auto word = [&](const std::string& text) {
        for (const auto& w : words)
            if (w.text == text) return w;
        ADD_FAILURE() << "\"" << text << "\" is not printed";
        return PdfWord{};
    };
    // The function is named in full because the local list of boxes is also called words and hides
    // it.
    EXPECT_NE(
        pdf_words(pdf).find(printrunner_test::words("전체" + std::to_string(rows.size()) + " 건")),
        std::string::npos);

    // One size for the body, and the three cells of a row on one line.
    const PdfWord ok = word("ok"), ok_en = word("OK"), ok_ko = word("확인");
    // Must hold before the comparisons below, since boxes that are all empty would agree with one
    // another.
    ASSERT_GT(ok.height(), 0);
    EXPECT_NEAR(ok_en.height(), ok.height(), 0.3);
    EXPECT_NEAR(ok_ko.height(), ok.height(), 0.3);
    EXPECT_NEAR(ok_en.y0, ok.y0, 0.5);
    EXPECT_NEAR(ok_ko.y0, ok.y0, 0.5);

    // A row of one line is one line tall.
    const double pitch = word("label02-caption").y0 - word("label01-caption").y0;
    EXPECT_GT(pitch, ok.height());
    EXPECT_LT(pitch, 1.7 * ok.height());

    // The long texts wrap onto lines of their own row, and the next row
    // begins below their last line, one row's spacing on.
    std::vector<double> lines;
    // The bottom edge is taken over both long columns, because either may be the taller. Lines are
    // counted in the English column alone, where tops less than 1 apart belong to the same line.
    double bottom = 0;
    for (const auto& w : words) {
        if (w.text.starts_with("Longtext") || w.text.starts_with("긴문구")) {
            bottom = std::max(bottom, w.y1);
            if (w.text.starts_with("Longtext") &&
                std::none_of(lines.begin(), lines.end(),
                             [&](double y) { return std::abs(y - w.y0) < 1; }))
                lines.push_back(w.y0);
        }
    }
    EXPECT_GE(lines.size(), 2u);
    const PdfWord next = word("label06-caption");
    // Heights can be compared only within one page, so this has to hold for the two checks that
    // follow.
    EXPECT_EQ(next.page, word("label05-long").page);
    EXPECT_GT(next.y0, bottom);
    // A gap of a full pitch or more would mean that the row was made taller than its text needs.
    EXPECT_LT(next.y0 - bottom, pitch);

    // The first page is filled down to its footer before the list goes on.
    double lowest = 0, footer = 0;
    // On page 1 the word "morva95" marks the footer, and the lowest edge of the other words shows
    // how far down the rows reach.
    for (const auto& w : words) {
        if (w.page != 1) continue;
        if (w.text == "morva95")
            footer = w.y0;
        else
            lowest = std::max(lowest, w.y1);
    }
    // If the footer word were not found, its position would stay 0 and the difference below would
    // be negative and pass.
    ASSERT_GT(footer, 0);
    // Less than two plain rows may stay free above the footer, otherwise the page was broken too
    // early.
    EXPECT_LT(footer - lowest, 2 * pitch);
    EXPECT_EQ(word("label40-caption").page, 2);
}

// Both ways out return false and leave the folder as it was. A login of blanks counts as none and
// stops the print before the table is even opened. With a login, the print stops at the stale
// table, which must keep its content and get no header beside it.
TEST_F(ListPrint, NothingWithoutALoginOrWhenTheWaitIsLeft) {
    make_lconfig(home.path(), {{"z@", "b", "", "2", ""}});
    NeverCancel wait;
    EXPECT_FALSE(print_list(ListKind::config, "   ", home.path(), wait, idle_runner()));
    EXPECT_FALSE(fs::exists(home.path() / "doprint.dbf"));
    EXPECT_FALSE(xbase::WorkAreas::global().used("lconfig"));

    write_bytes(home.path() / "doprint.dbf", "stale");
    CancelAtOnce leave;
    EXPECT_FALSE(print_list(ListKind::config, "1", home.path(), leave, idle_runner()));
    EXPECT_EQ(read_bytes(home.path() / "doprint.dbf"), "stale");
    EXPECT_FALSE(fs::exists(home.path() / "doprint.txt"));
}

}  // namespace
}  // namespace printrunner
