// A configuration table damaged beyond a reindex at start: its files kept
// aside under a name that says so, the table made anew by the set-up, one
// message that says where the damaged copy lies and how a backup comes
// back, and nothing else touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_fixture.h"
#include "datastore/setup.h"
#include "datastore/setup_damaged.h"
#include "login_tables.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using apptest::read_bytes;
using apptest::write_bytes;
using platform::Answer;

// Runs the application's start on a folder whose tables a test has damaged, with the real set-up
// behind the recorded one. The fixture's login form ends the event loop, so a start returns by
// itself and the test can look at the files and messages it left.
class DamagedStart : public apptest::AppFolder {
protected:
    void SetUp() override {
        AppFolder::SetUp();
        // The hooks are global, so they are emptied before and after each test to keep one test's
        // hooks out of the next.
        datastore::setup_hooks() = {};
        // The real set-up run, without its window.
        setup_work = [] {
            // Called by the fixture's run_setup after it has noted the mode and before it shows
            // the login form. The mode here is fixed at 2, whatever was asked for.
            logintest::SilentSetupSink sink;
            datastore::setup_run(2, sink);
        };
    }
    void TearDown() override {
        datastore::setup_hooks() = {};
        AppFolder::TearDown();
    }
    // `table` is a file name with its extension. Fields other than the given one stay blank.
    void add_row(const char* table, const char* field, const char* value) {
        auto t = xbase::Table::open(root() / table);
        t->append_blank();
        t->replace(field, value);
    }
    // The files set aside for `name`, by extension.
    std::vector<fs::path> aside(const std::string& name) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(root()))
            if (e.path().filename().string().starts_with(name + "_damaged_"))
                out.push_back(e.path());
        // Directory order is unspecified. Sorted, files that share a stem come as .cdx, .dbf,
        // .fpt, which lets a test take the table at index 1.
        std::sort(out.begin(), out.end());
        return out;
    }
    // One whole start on the folder as it stands. The counters and the loop are reset because a
    // test may start twice, and the Exit at the login form leaves lcontinue false and the loop
    // ended.
    void start() {
        setup_modes.clear();
        logins = 0;
        core::g().lcontinue = true;
        shell::reset_event_loop();
        shell::morva95 oapp;
        oapp.do_();
    }
};

void truncate_to(const fs::path& p, std::uintmax_t size) { fs::resize_file(p, size); }

TEST_F(DamagedStart, ADamagedTableIsSetAsideMadeAnewAndNamedWithTheWayBack) {
    struct Case {
        const char* how;
        const char* table;  // the damaged one
        bool english;       // the running language, known when lconfig reads
    };
    const Case cases[] = {
        {"cut header", "lconfig", false},
        {"garbage rows", "lconfig", false},
        // Unreadable lconfig: the language is not known, the message is local.
        {"zero bytes", "lconfig", true},
        {"memo past its file", "lconfig", false},
        {"garbage rows", "ldefine", true},
        {"zero bytes", "ldefine", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.how);
        // All cases share one fixture folder, so open tables are let go and the folder emptied
        // before each case builds its own.
        xbase::WorkAreas::global().close_all();
        for (const auto& e : fs::directory_iterator(root())) fs::remove_all(e.path());
        make_configured(c.english);
        make_help_file();
        if (std::string(c.how) == "memo past its file") {
            // A configuration table that carries a memo, as an older one may.
            xbase::Table::create(root() / "lconfig.dbf", {{"id1", 'C', 2, 0},
                                                          {"device", 'C', 20, 0},
                                                          {"id2", 'C', 5, 0},
                                                          {"model", 'C', 20, 0},
                                                          {"modelid", 'C', 20, 0},
                                                          {"note", 'M', 10, 0}});
            auto t = xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive);
            t->append_blank();
            t->replace("id1", "z@");
            // 600 bytes of memo text lie behind the memo file's 512-byte header, so cutting the
            // file to 512 later leaves the row pointing past its end.
            t->replace("note", std::string(600, 'n'));
            t->reindex({{"lc", "id1+device+id2"}});
        }
        // Three marked rows in both tables: those in the table that is not damaged are counted
        // after the start.
        for (int i = 0; i < 3; ++i) {
            add_row("lconfig.dbf", "id1", "x ");
            add_row("ldefine.dbf", "screen", "keep");
        }
        fs::create_directories(root() / "basedata");
        write_bytes(root() / "basedata" / "keep.txt", "untouched");
        const fs::path dbf = root() / (std::string(c.table) + ".dbf");
        const std::string how = c.how;
        if (how == "cut header") {
            // A DBF header has 32 bytes before its field descriptors of 32 bytes each, so 40 bytes
            // end inside the first descriptor.
            truncate_to(dbf, 40);
        } else if (how == "garbage rows") {
            // Every row, from the end of the header, written over.
            const std::string bytes = read_bytes(dbf);
            // Bytes 8 and 9 hold the header length, low byte first, which is where the rows begin:
            // 0x21 and 0x01 give 0x21 | 0x100 = 289.
            const std::size_t rows = std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8;
            std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(rows));
            // Writes values from 0x80 to 0xE0, so a row's deletion mark is neither a blank nor an
            // asterisk. The last byte of the file is left as it was.
            for (std::size_t i = rows; i + 1 < bytes.size(); ++i) f.put(char(0x80 + i % 97));
        } else if (how == "zero bytes") {
            truncate_to(dbf, 0);
        } else {
            truncate_to(root() / "lconfig.fpt", 512);
        }
        // Taken before the start, to show that the copy set aside is the damaged table byte for
        // byte. In the memo case the table itself is whole and only its .fpt is cut.
        const std::string damaged_bytes = read_bytes(dbf);

        testsupport::DialogScript script;
        script->answer(Answer::ok);
        start();

        // The damaged files kept together under the damaged name.
        const std::vector<fs::path> kept = aside(c.table);
        const bool memo = how == "memo past its file";
        ASSERT_EQ(kept.size(), memo ? 3u : 2u);  // .cdx, .dbf (, .fpt)
        EXPECT_EQ(kept[1].extension(), ".dbf");
        EXPECT_EQ(read_bytes(kept[1]), damaged_bytes);
        // One message: the table, where the copy lies, the way back.
        ASSERT_EQ(script->asked().size(), 1u);
        const auto& said = script->asked()[0];
        EXPECT_EQ(said.title, "morva95");
        EXPECT_EQ(said.icon, platform::Icon::exclamation);
        const std::string expected =
            c.english && std::string(c.table) == "ldefine"
                ? std::string(c.table) +
                      ".dbf\nThis table is damaged: it is made anew now. The damaged table is "
                      "kept as:\n" +
                      kept[1].string() +
                      "\nA backup can be restored from the maintenance menu: 자료정리 → "
                      "정리,백업 → 백업,복구 → 복구재생."
                : std::string(c.table) +
                      ".dbf\n이 테이블이 손상되어 새로 만듭니다. 손상된 테이블은 다음 이름으로 "
                      "보관합니다.\n" +
                      kept[1].string() +
                      "\n백업해 둔 자료는 자료정리 → 정리,백업 → 백업,복구 → 복구재생 에서 되살릴 "
                      "수 "
                      "있습니다.";
        EXPECT_EQ(said.text, expected);

        // Made anew as the set-up makes it; the login follows.
        EXPECT_EQ(setup_modes, std::vector<int>{2});
        // The recorded set-up run shows the login form itself, so a count of 1 also means that the
        // start did not show it a second time.
        EXPECT_EQ(logins, 1);
        xbase::WorkAreas::global().close_all();
        EXPECT_TRUE(datastore::table_reads_whole(dbf));
        {
            auto t = xbase::Table::open(dbf);
            t->set_order(std::string(c.table) == "lconfig" ? "lc" : "ldefine");
            if (std::string(c.table) == "lconfig") {
                // id1 is two characters wide, so "z@" fills it and "language" begins device. The
                // row comes from the set-up, as the damaged table was not carried over.
                EXPECT_TRUE(t->seek("z@language"));
            }
        }
        // Nothing else touched: the other table keeps its rows.
        const char* other = std::string(c.table) == "lconfig" ? "ldefine.dbf" : "lconfig.dbf";
        {
            auto t = xbase::Table::open(root() / other);
            int kept_rows = 0;
            t->scan([&](xbase::Table& r) {
                // Only the marked rows count, so a language row or rows added by the set-up do not
                // disturb the sum.
                kept_rows +=
                    xbase::trim(r.str(0)) == (std::string(c.table) == "lconfig" ? "keep" : "x");
                return true;
            });
            EXPECT_EQ(kept_rows, 3);
        }
        EXPECT_EQ(read_bytes(root() / "basedata" / "keep.txt"), "untouched");

        // The next start goes straight to the login.
        testsupport::DialogScript quiet;
        // The same folder again, now repaired: no answer is scripted because no message is
        // expected, and the login form comes without a set-up run.
        start();
        EXPECT_TRUE(quiet->asked().empty());
        EXPECT_TRUE(setup_modes.empty());
        EXPECT_EQ(logins, 1);
    }
}

TEST_F(DamagedStart, ASetUpThatCannotMakeTheTableAnewSaysSo) {
    make_configured();
    make_help_file();
    fs::resize_file(root() / "ldefine.dbf", 0);
    // The set-up run is still recorded and still shows the login form, but the missing table stays
    // missing, which leads to the second message.
    setup_work = {};  // makes nothing
    testsupport::DialogScript script;
    script->answer(Answer::ok);
    script->answer("ldefine.dbf\n이 테이블이 손상되어 복구하지 못했습니다.", Answer::ok);
    start();
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_TRUE(
        script->asked()[0].text.starts_with("ldefine.dbf\n이 테이블이 손상되어 새로 만듭니다."));
    EXPECT_EQ(script->asked()[1].icon, platform::Icon::stop);
    // The damaged table and its index stay set aside even though no new table took their place.
    EXPECT_EQ(aside("ldefine").size(), 2u);
}

TEST_F(DamagedStart, AnIndexOnlyDamageIsReindexedAndTheTableKept) {
    make_configured();
    add_row("lconfig.dbf", "id1", "x ");
    {
        // Overwrites 1024 bytes of the index after its first 512 and leaves the .dbf alone. The
        // block closes the stream, so the bytes are on file before the start reads them.
        std::fstream f(root() / "lconfig.cdx", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512);
        for (int i = 0; i < 1024; ++i) f.put(char(0xA5 ^ i));
    }
    testsupport::DialogScript script;
    script->answer("lconfig.dbf\n이 테이블이 손상되었습니다. 지금 복구합니다.", Answer::ok);
    start();
    EXPECT_TRUE(aside("lconfig").empty());
    // The set-up runs here too, but over a table that is still in place.
    EXPECT_EQ(setup_modes, std::vector<int>{2});
    xbase::WorkAreas::global().close_all();
    auto t = xbase::Table::open(root() / "lconfig.dbf");
    t->set_order("lc");
    // Finding the row through the tag shows both that it survived and that the index was rebuilt.
    EXPECT_TRUE(t->seek("x "));
}

}  // namespace
