// The carry-over of a previous term's stock: the balances of the three
// masters added by foodstuff key, the stock folder, the refused folders, the
// question before a second run from one folder, the errors told with what
// was carried, and the journal that finishes a run cut short.

#include "transfer/carryover.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>

#include "core/journal.h"
#include "core/olist.h"
#include "core/screens.h"
#include "platform/qtext.h"
#include "support/kill_sweep.h"
#include "support/scripted_dialogs.h"
#include "transfer/medium.h"
#include "transfer/register.h"
#include "transfer/ui/sfdtin34.h"
#include "transfer_fixture.h"
#include "xbase/file_io.h"

namespace {

using namespace transfertest;
using datastore::Folder;
using transfer::CarryOver;
using xbase::K;

// The previous term's folder as the tables store it: relative to the program root, with
// backslashes and a trailing one. old() is the same folder as a host path, and the tests use both
// spellings.
constexpr const char* old_stored = "workdata\\school\\hall\\line2\\lunch\\y2002\\";
// Field order of the rows read() gives. 쌀|20kg|kg|9|1||0|4 has stock 9, class 1, no print mark,
// input 0 and output 4. A field that was never written reads as blank, not as 0.
const std::vector<std::string> columns = {"foodstuffs", "std1",  "unit",  "stock",
                                          "ssort",      "psort", "input", "output"};

class CarryOverTest : public TransferFixture {
protected:
    // Both folders get the same three tables. Class and print mark of 쌀 and 세제 differ between the
    // terms, and so does the input of 세제, so that a current row overwritten instead of added to is
    // noticed.
    void SetUp() override {
        {
            killsweep::InMemoryTemp in_memory;
            TransferFixture::SetUp();
        }
        for (const fs::path& f : {work(), old()})
            for (const char* name : {"sfdbf41", "sfdbf4a1", "sfdbf4b1"})
                make(f, Folder::work, name);
        stock(work() / "sfdbf41.dbf", "쌀", "20kg", 5, "1", "", 0, 4);
        stock(work() / "sfdbf4a1.dbf", "교직원", "1+", 12, "8", "");
        stock(work() / "sfdbf4b1.dbf", "세제", "", 2, "1", "", 9);
        // The old term: a known item twice, an unknown one; a category; two
        // supplies, one unknown with its input.
        stock(old() / "sfdbf41.dbf", "쌀", "20kg", 3, "7", "x");
        stock(old() / "sfdbf41.dbf", "보리", "", 2.5, "1", "p");
        // The same key a second time: both old rows must be added, so the current 5 becomes 5 + 3
        // + 1 = 9. A carry that took only the first match would give 8.
        stock(old() / "sfdbf41.dbf", "쌀", "20kg", 1, "7", "x");
        stock(old() / "sfdbf4a1.dbf", "교직원", "1+", 10, "8", "");
        // The old input of 50 must not reach the current row, which has 9. Only a row created by
        // the carry takes its input from the old table, as 장갑 does with 7.
        stock(old() / "sfdbf4b1.dbf", "세제", "", 1, "2", "q", 50);
        stock(old() / "sfdbf4b1.dbf", "장갑", "", 6, "3", "p", 7);
        // The test of the next login needs this rerunner before it calls
        // core::finish_unfinished(). TearDown takes it out again so that the global registry is
        // unchanged for other tests.
        transfer::register_carry_over_rerunner();
        core::windows().run_setup = [this](int mode) { setups_.push_back(mode); };
    }
    // The I/O hook goes first: a test left early by a failed ASSERT may still have the disk-full
    // hook in place, and the base clean-up would then run into its errors.
    void TearDown() override {
        xbase::io::set_hook({});
        core::unregister_rerunner(transfer::carry_operation);
        TransferFixture::TearDown();
    }

    fs::path old() const { return root() / "workdata/school/hall/line2/lunch/y2002"; }
    fs::path comn() const { return root() / "workdata/comn/y2003"; }

    // No unit is passed, so it comes from key(). Input and output are written even when not given,
    // as 0, which tells these rows from ones the carry creates, whose untouched fields stay blank.
    static void stock(const fs::path& dbf, const char* name, const char* std1, double value,
                      const char* ssort, const char* psort, double input = 0, double output = 0) {
        add(dbf, key(name, std1) + std::vector<Field>{{"stock", std::to_string(value)},
                                                      {"ssort", ssort},
                                                      {"psort", psort},
                                                      {"input", std::to_string(input)},
                                                      {"output", std::to_string(output)}});
    }
    static std::vector<std::string> read(const fs::path& dbf) { return rows(dbf, columns); }

    // Every call works on the one c_, so a second carry() in a test keeps that object's state.
    // lpath is set after load() so that load() cannot replace the test's folder. The clock copies
    // `time`, since it is called after this function has returned.
    CarryOver& carry(const std::string& folder = old_stored, std::string time = "10:00:00") {
        c_.clock = [time] { return std::pair<std::string, std::string>{"20030507", time}; };
        c_.progress = [this] { bars_.push_back(c_.bar); };
        c_.load();
        c_.lpath = folder;
        return c_;
    }

    CarryOver c_;
    std::vector<int> bars_;
    std::vector<int> setups_;
};

const std::vector<std::string> food_once = {"쌀|20kg|kg|9|1||0|4", "보리||kg|2.5|1|p||"};
const std::vector<std::string> counts_once = {"교직원|1+|kg|22|8||0|0"};
const std::vector<std::string> supplies_once = {"세제||kg|3|1||9|0", "장갑||kg|6|3|p|7|"};

TEST_F(CarryOverTest, AddsEveryOldStockAndCreatesUnknownItemsWithTheirThirdsOfTheBar) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    testsupport::DialogScript none;
    CarryOver& c = carry();
    EXPECT_EQ(c.lpath, old_stored);
    EXPECT_EQ(c.comndata, lunch_folder);
    EXPECT_EQ(c.run(), CarryOver::Outcome::done);
    // Existing rows keep all but their stock; new ones take key, class and
    // print mark, supplies also their input.
    EXPECT_EQ(read(work() / "sfdbf41.dbf"), food_once);
    EXPECT_EQ(read(work() / "sfdbf4a1.dbf"), counts_once);
    EXPECT_EQ(read(work() / "sfdbf4b1.dbf"), supplies_once);
    EXPECT_EQ(c.carried, (std::vector<std::string>{"sfdbf41", "sfdbf4a1", "sfdbf4b1"}));
    EXPECT_TRUE(setups_.empty());
    // Each table ends on its third; the bar is emptied at the end.
    for (int end : {116, 233, 350})
        EXPECT_NE(std::find(bars_.begin(), bars_.end(), end), bars_.end()) << end;
    // The bar is 350 wide, so the tables end at 350 / 3 = 116, 700 / 3 = 233 and 350. The last
    // value is left out of the order check because it is the reset to 0.
    EXPECT_TRUE(std::is_sorted(bars_.begin(), bars_.end() - 1));
    EXPECT_EQ(bars_.back(), 0);
    EXPECT_TRUE(killsweep::journal_empty());
    EXPECT_EQ(rows(work() / "carried.dbf", {"folder", "ymd", "time", "id2"}),
              (std::vector<std::string>{std::string(old_stored) + "|20030507|10:00:00|1121"}));
}

TEST_F(CarryOverTest, AnOldFolderWithOnlyTheFoodStockCarriesOnlyThat) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    testsupport::DialogScript none;
    transfer::remove_table(old(), "sfdbf4a1");
    transfer::remove_table(old(), "sfdbf4b1");
    // Tables the old folder lacks are not even looked for here.
    transfer::remove_table(work(), "sfdbf4b1");
    // A current table that is needed but missing makes a run fail, so `done` shows that the tables
    // to carry are chosen by what the old folder holds.
    EXPECT_EQ(carry().run(), CarryOver::Outcome::done);
    EXPECT_EQ(read(work() / "sfdbf41.dbf"), food_once);
    EXPECT_EQ(read(work() / "sfdbf4a1.dbf"), (std::vector<std::string>{"교직원|1+|kg|12|8||0|0"}));
    EXPECT_EQ(c_.carried, (std::vector<std::string>{"sfdbf41"}));
}

TEST_F(CarryOverTest, TheCurrentFoldersAndThoseAboveThemOpenTheChooserAndCarryNothing) {
    const std::string work_host = work().string();
    const struct {
        std::string folder;
        const char* why;
    } cases[] = {
        {lunch_folder, "the work folder itself"},
        {"", "an empty box"},
        {"workdata\\school\\hall\\", "a folder above it, as stored"},
        {"workdata\\school\\hall\\line", "a beginning of its text"},
        {work_host, "the work folder as a host path"},
        {(root() / "workdata").string() + "/", "a folder above it as a host path"},
        {"WORKDATA\\SCHOOL\\", "a spelling the text does not begin"},
    };
    for (const auto& k : cases) {
        testsupport::DialogScript dialogs;
        dialogs->give_folder("");
        CarryOver& c = carry(k.folder);
        EXPECT_EQ(c.run(), CarryOver::Outcome::refused) << k.why;
        ASSERT_EQ(dialogs->asked().size(), 1u) << k.why;
        EXPECT_EQ(dialogs->asked()[0].kind, testsupport::DialogKind::folder);
        EXPECT_EQ(dialogs->asked()[0].text, "기존 Morva 작업 경로");
        EXPECT_EQ(dialogs->asked()[0].folder, platform::host_path(k.folder).string()) << k.why;
        EXPECT_EQ(c.lpath, k.folder) << "a cancelled chooser keeps the folder";
    }
    auto t = xbase::Table::open(work() / "sfdbf41.dbf");
    EXPECT_EQ(t->num("stock"), 5);
    EXPECT_FALSE(fs::exists(work() / "carried.dbf"));

    // A folder chosen becomes the old folder.
    testsupport::DialogScript dialogs;
    dialogs->give_folder(old().string());
    CarryOver& c = carry(lunch_folder);
    // The choice only replaces lpath; nothing is carried in the same call. accepted() shows that
    // the new folder is no longer one to refuse.
    EXPECT_EQ(c.run(), CarryOver::Outcome::refused);
    EXPECT_EQ(c.lpath, old().string());
    EXPECT_TRUE(c.accepted());
}

TEST_F(CarryOverTest, StockGoesToTheCommonInOutFolderMadeByTheSetUpAndCountsToTheWorkFolder) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    testsupport::DialogScript none;
    // A path-wide record of another path, then this path's own.
    config("p ", "공통경로입출", "1122 ", "", "other");
    // The record of path 1121 must win although the one of 1122 stands before it. Both have to
    // exist before carry(), because load() already works out comndata from them.
    config("p ", "공통경로입출", "1121 ", "", "comn");
    // Replaces the recorder of SetUp, because here the set-up must really make the tables. Open
    // work areas are closed first. Only two tables are made, since the counts go to the work
    // folder.
    core::windows().run_setup = [this](int mode) {
        setups_.push_back(mode);
        xbase::WorkAreas::global().close_all();
        for (const char* name : {"sfdbf41", "sfdbf4b1"}) make(comn(), Folder::work, name);
    };
    CarryOver& c = carry();
    EXPECT_EQ(c.comndata, "workdata\\comn\\y2003\\");
    EXPECT_EQ(c.run(), CarryOver::Outcome::done);
    EXPECT_EQ(setups_, std::vector<int>{2});
    // The common tables start empty, so the first old row creates the item with its class 7 and
    // mark x, and the second adds to it: 3 + 1 = 4. The 5 in the work folder is not counted in.
    EXPECT_EQ(read(comn() / "sfdbf41.dbf"),
              (std::vector<std::string>{"쌀|20kg|kg|4|7|x||", "보리||kg|2.5|1|p||"}));
    EXPECT_EQ(read(comn() / "sfdbf4b1.dbf"),
              (std::vector<std::string>{"세제||kg|1|2|q|50|", "장갑||kg|6|3|p|7|"}));
    EXPECT_EQ(read(work() / "sfdbf4a1.dbf"), counts_once);
    EXPECT_EQ(read(work() / "sfdbf41.dbf"), (std::vector<std::string>{"쌀|20kg|kg|5|1||0|4"}));
    // The note is kept in both current folders.
    EXPECT_TRUE(fs::exists(comn() / "carried.dbf"));
    EXPECT_TRUE(fs::exists(work() / "carried.dbf"));
}

TEST_F(CarryOverTest, ASecondRunFromTheSameFolderAsksWithCancelPreselected) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    {
        testsupport::DialogScript none;
        ASSERT_EQ(carry().run(), CarryOver::Outcome::done);
    }
    // The time is that of the run on record, not of the run asking: the last run below starts at
    // 10:30:00 and is still told 10:00:00. The braces take the folder as the asking run spells it.
    const std::string question =
        "이 Folder의 전기자료는 이미 이월하였습니다: {} (2003.05.07. 10:00:00)\n"
        "다시 이월하면 재고량이 한 번 더 더해집니다. 계속하시겠습니까?";
    auto asked = [&](const std::string& folder) {
        std::string q = question;
        return q.replace(q.find("{}"), 2, folder);
    };
    {
        // The same folder spelt as a host path is the same folder.
        testsupport::DialogScript dialogs;
        dialogs->answer(asked(old().string()), platform::Answer::cancel);
        EXPECT_EQ(carry(old().string()).run(), CarryOver::Outcome::cancelled);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].buttons, platform::Buttons::ok_cancel);
        EXPECT_EQ(dialogs->asked()[0].default_answer, platform::Answer::cancel);
        EXPECT_EQ(read(work() / "sfdbf41.dbf"), food_once);
        EXPECT_EQ(read(work() / "sfdbf4b1.dbf"), supplies_once);
    }
    testsupport::DialogScript dialogs;
    dialogs->answer(asked(old_stored), platform::Answer::ok);
    EXPECT_EQ(carry(old_stored, "10:30:00").run(), CarryOver::Outcome::done);
    // The cancelled run has added nothing, so the confirmed one starts from 9 and adds the old
    // rows once more: 9 + 3 + 1 = 13 and 2.5 + 2.5 = 5.
    EXPECT_EQ(read(work() / "sfdbf41.dbf"),
              (std::vector<std::string>{"쌀|20kg|kg|13|1||0|4", "보리||kg|5|1|p||"}));
    EXPECT_EQ(rows(work() / "carried.dbf", {"folder"}).size(), 2u);
}

// The held table is the supplies, the last of the three to be carried, so an unchanged work folder
// also shows that the run finds such an error before it writes the food stock.
TEST_F(CarryOverTest, AnErrorBeforeTheFirstWriteIsToldAndChangesNothing) {
    const fs::path old_counts = old() / "sfdbf4a1.dbf";
    // `arrange` brings about the error. It returns a table when the error is that someone holds
    // it, otherwise null; the held table must stay open until run() has returned.
    const struct {
        const char* why;
        std::function<std::unique_ptr<xbase::Table>()> arrange;
    } cases[] = {
        {"another workstation holds the supplies",
         [&] { return xbase::Table::open(work() / "sfdbf4b1.dbf", xbase::OpenMode::exclusive); }},
        {"an old table of another layout",
         [&] {
             fs::remove(old_counts);
             fs::remove(fs::path(old_counts).replace_extension(".cdx"));
             xbase::Table::create(old_counts, {{"foodstuffs", 'C', 20, 0}, {"count", 'N', 5, 0}});
             return std::unique_ptr<xbase::Table>();
         }},
        {"a current table missing",
         [&] {
             transfer::remove_table(work(), "sfdbf4a1");
             return std::unique_ptr<xbase::Table>();
         }},
    };
    const fs::path pristine = outer() / "pristine";
    killsweep::copy_tree(root() / "workdata", pristine);
    for (const auto& k : cases) {
        xbase::WorkAreas::global().close_all();
        killsweep::copy_tree(pristine, root() / "workdata");
        killsweep::Snapshot before = killsweep::snapshot(work());
        auto held = k.arrange();
        // Cases without a held table have changed files themselves, so the snapshot is taken
        // again. Otherwise the table removed by the case would count as a difference made by the
        // run.
        if (!held) before = killsweep::snapshot(work());
        testsupport::DialogScript dialogs;
        dialogs->answer(platform::Answer::ok);
        CarryOver& c = carry();
        EXPECT_EQ(c.run(), CarryOver::Outcome::failed) << k.why;
        held.reset();
        ASSERT_EQ(dialogs->message_texts().size(), 1u) << k.why;
        const std::string text = dialogs->message_texts()[0];
        EXPECT_TRUE(text.starts_with("자료이월을 마치지 못하였습니다.\n")) << text;
        EXPECT_TRUE(text.ends_with("\n이월된 자료: 없음")) << text;
        EXPECT_FALSE(c.pending);
        xbase::WorkAreas::global().close_all();
        EXPECT_EQ(killsweep::differences(before, killsweep::snapshot(work())), "") << k.why;
        EXPECT_TRUE(killsweep::journal_empty()) << k.why;
    }
}

TEST_F(CarryOverTest, AWriteFailingMidwayIsToldWithTheTablesCarriedAndFinishedAtTheNextLogin) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    CarryOver& c = carry();
    // The disk fills once the first supplies row is in.
    c.progress = [&] {
        if (c.bar > 233) xbase::io::set_hook([](xbase::io::Op, int) { return ENOSPC; });
    };
    {
        testsupport::DialogScript dialogs;
        dialogs->answer(platform::Answer::ok);
        EXPECT_EQ(c.run(), CarryOver::Outcome::failed);
        xbase::io::set_hook({});
        ASSERT_EQ(dialogs->message_texts().size(), 1u);
        const std::string text = dialogs->message_texts()[0];
        EXPECT_TRUE(
            text.ends_with("\n이월된 자료: sfdbf41, sfdbf4a1\n"
                           "나머지는 다음 로그인 때 마저 이월합니다."))
            << text;
    }
    EXPECT_TRUE(c.pending);
    EXPECT_EQ(c.run(), CarryOver::Outcome::failed) << "no second run over a pending one";
    xbase::WorkAreas::global().close_all();
    testsupport::DialogScript dialogs;
    dialogs->answer(platform::Answer::ok);
    core::finish_unfinished();
    EXPECT_EQ(dialogs->message_texts(),
              std::vector<std::string>{
                  "지난번에 중단된 작업을 마저 끝냈습니다: 전기자료 이월, 2003.05.07 (1121)"});
    EXPECT_EQ(read(work() / "sfdbf41.dbf"), food_once);
    EXPECT_EQ(read(work() / "sfdbf4a1.dbf"), counts_once);
    // The row of 세제 was already in when the disk filled. It reads 3 and not 4, so the recovery has
    // not added it a second time.
    EXPECT_EQ(read(work() / "sfdbf4b1.dbf"), supplies_once);
}

TEST_F(CarryOverTest, AKillAtEveryWriteIsFinishedAtTheNextLogin) {
    fs::create_directories(root() / "tempx");
    killsweep::sweep(
        root(),
        [this](const std::function<void()>& arm) {
            testsupport::ScriptedDialogs dialogs;
            platform::set_dialogs(&dialogs);
            CarryOver& c = carry();
            arm();
            // _Exit leaves without destructors or further test code, so the exit code 4 is what
            // tells of a run that did not end as done.
            if (c.run() != CarryOver::Outcome::done) std::_Exit(4);
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 전기자료 이월, 2003.05.07 (1121)");
}

TEST_F(CarryOverTest, TheScreenShowsItsTextsRunsAndClosesToANewLoginForm) {
    testsupport::DialogScript none;
    int logins = 0;
    core::windows().create_login = [&] { ++logins; };
    auto* form = new transfer::ui::sfdtin34;
    form->show();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("자료이동"));
    EXPECT_EQ(form->findChild<QLabel*>("Label3")->text(), QString::fromUtf8("전기자료 이월"));
    EXPECT_EQ(form->label1()->text(), QString::fromUtf8("전기 자료가있는 Folder를 선택합니다."));
    EXPECT_EQ(form->label2()->text(), QString::fromUtf8("작업경로 :"));
    EXPECT_EQ(form->text1()->text(), QString::fromUtf8(lunch_folder));
    EXPECT_EQ(form->command1()->text(), QString::fromUtf8("진행"));
    EXPECT_EQ(form->command2()->text(), QString::fromUtf8("종료"));

    // Typing sets the old folder without its trailing blanks.
    form->text1()->clear();
    // Two blanks follow the folder, and lpath must equal old_stored without them. A path has to be
    // typed because the box starts with the work folder, which a run refuses.
    QTest::keyClicks(form->text1(), QString::fromUtf8(old_stored) + "  ");
    EXPECT_EQ(form->logic().lpath, old_stored);
    QTest::mouseClick(form->command1(), Qt::LeftButton);
    auto t = xbase::Table::open(work() / "sfdbf41.dbf");
    t->set_order("sfdbf41");
    // The index key has the field's full width, so the CP949 bytes are padded to the 20 of
    // foodstuffs. The stock found is again 5 + 3 + 1 = 9.
    ASSERT_TRUE(t->seek(xbase::pad_bytes(K("쌀"), 20)));
    EXPECT_EQ(t->num("stock"), 9);
    t.reset();

    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(core::olist_state("sf34"), 0);
}

TEST_F(CarryOverTest, TheMenuItemIsEnabledByTheRegistry) {
    transfer::register_screens();
    EXPECT_TRUE(core::screen_registered(core::screen::sfdtin34));
    EXPECT_TRUE(core::rerunner_registered(transfer::carry_operation));
    // register_screens() has filled a global registry, so both screens are taken out for the tests
    // after this one; TearDown removes the rerunner.
    core::unregister_screen(core::screen::sfdtin32);
    core::unregister_screen(core::screen::sfdtin34);
}

}  // namespace
