// The journal export: what reaches the medium and temp\ for each kind, the
// manifest, shared folders, and the drive messages.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_dialogs.h"
#include "transfer_fixture.h"

namespace {

using namespace transfertest;
using platform::Answer;
using testsupport::names_in;

// The object under test comes from the base fixture's screen(), and its run() does the export. The
// check() boxes choose the kinds, with box 2 for all of them, and optiongroup2 chooses the target:
// 1 is drive A:, 2 is drive B:.
class JournalExport : public TransferFixture {
protected:
    // A week of the lunch, 2003.05.04 to 05.10, with rows on either side.
    void week_data() {
        const fs::path w = work();
        // The meal number is two wide and right-aligned, hence the blank in " 1". The rows of the
        // 4th and 10th lie on the limits of the week, those of the 3rd and 11th one day outside
        // it.
        auto plan = [&](const char* d, const char* n, const char* dish) {
            add(w / "sfdbf1.dbf",
                day(d) +
                    std::vector<Field>{{"n", n}, {"menu", dish}, {"man", "120"}, {"id2", "1121"}});
        };
        plan("20030503", " 1", "김치");
        plan("20030504", " 1", "미역국");
        plan("20030504", " 2", "김치");
        plan("20030510", " 1", "미역국");
        // 없는국 has no recipe in sfdbf9 but has an ingredient line below, so the export must still
        // list the dish and follow its foodstuffs.
        plan("20030510", " 2", "없는국");
        plan("20030511", " 1", "갈비");

        const fs::path b = base();
        add(b / "sfdbf9.dbf", {{"menu", "미역국"}, {"cook", "끓인다"}});
        add(b / "sfdbf9.dbf", {{"menu", "김치"}, {"cook", "담근다"}});
        // 갈비 is planned only on the 11th. Its recipe, ingredients and foodstuff all exist, so
        // finding it on the medium would mean that rows outside the period were followed.
        add(b / "sfdbf9.dbf", {{"menu", "갈비"}, {"cook", "굽는다"}});
        auto line = [&](const char* dish, const char* food, const char* mass) {
            add(b / "sfdbf3.dbf", std::vector<Field>{{"menu", dish}} + key(food) +
                                      std::vector<Field>{{"umass", mass}, {"ssort", "1"}});
        };
        line("미역국", "미역", "0.01");
        line("미역국", "쇠고기", "0.02");
        line("김치", "배추", "0.1");
        line("갈비", "갈비", "0.2");
        // 두부 has no row in sfdbf5: the case of a foodstuff the master lacks.
        line("없는국", "두부", "0.05");
        for (const char* food : {"미역", "쇠고기", "배추", "갈비", "양파"})
            add(b / "sfdbf5.dbf",
                key(food) +
                    std::vector<Field>{{"calorie", "10"}, {"uprice", "5000"}, {"fss", food}});
        add(b / "sfdbf5s.dbf", key("미역") + std::vector<Field>{{"id2", "00001"}});

        add(w / "sfdbf2.dbf", day("20030505") + key("미역") +
                                  std::vector<Field>{{"menu", "미역국"}, {"mass", "1.2"}});
        add(w / "sfdbf2.dbf",
            day("20030512") + key("갈비") + std::vector<Field>{{"menu", "갈비"}, {"mass", "3"}});
        // 양파 is in no recipe, only here, so it shows that foodstuffs are collected from this table
        // too.
        add(w / "sfdbf22.dbf", day("20030505") + key("양파") + std::vector<Field>{{"mass", "2"}});
        add(w / "sfdbf22.dbf", day("20030503") + key("갈비") + std::vector<Field>{{"mass", "4"}});

        auto stock = [&](const fs::path& folder, const char* d, const char* food, const char* kind,
                         const char* id2) {
            add(folder / "sfdbf4.dbf",
                day(d) + key(food) +
                    std::vector<Field>{{"smemo", kind}, {"input", "1"}, {"id2", id2}});
        };
        // Of these five rows one may travel: an adjustment, 조정, within the week. The next three
        // are in the week but of other kinds, and the last is an adjustment two days after its
        // end.
        stock(w, "20030505", "미역", "조정", "1121");
        stock(w, "20030505", "미역", "급식", "1121");
        stock(w, "20030506", "미역", "이월", "1121");
        stock(w, "20030506", "배추", "c000001", "112");
        stock(w, "20030512", "미역", "조정", "1121");

        auto order = [&](const fs::path& folder, const char* d, const char* food, const char* id2) {
            add(folder / "ctdfood.dbf",
                day(d) + key(food) +
                    std::vector<Field>{
                        {"ym", "200305"}, {"ctcode4", "c000001"}, {"order", "3"}, {"id2", id2}});
        };
        order(w, "20030506", "배추", "1121");
        order(w, "20030506", "오이", "1121");
        order(w, "20030511", "배추", "1121");
        add(b / "ctfood.dbf",
            key("배추") +
                std::vector<Field>{{"ctcode4", "c000001"}, {"namen", "배추"}, {"market1", "100"}});
        add(b / "huncstmr.dbf", {{"ctname1", "농협"}, {"ctcode4", "c000001"}, {"ctmemo", "단골"}});
        add(b / "cscode4.dbf", {{"name", "식품"}, {"code", "01"}, {"num", "1"}});

        // fn is the Sunday a weekly plan begins on. The 4th stands twice because a week may have
        // several rows, and all of them must travel.
        for (const char* fn : {"20030427", "20030504", "20030504", "20030511"})
            add(w / "sfrep2.dbf", {{"fn", fn}, {"aa", std::string("w") + fn}});
        for (const char* fn : {"20030505", "20030511"})
            add(w / "sfrep3.dbf", {{"fn", fn}, {"aa", std::string("d") + fn}, {"qq", "끝"}});
        for (const char* d : {"20030506", "20030511"})
            add(w / "sfdbf4a.dbf", day(d) + std::vector<Field>{{"foodstuffs", "재적"},
                                                               {"stock", "300"},
                                                               {"ssort", "8"},
                                                               {"id2", "1121"}});
    }

    // The week's meal plans alone, to drive A: while no disk is in it.
    transfer::JournalTransfer& plans_to_missing_drive() {
        week_data();
        fs::remove_all(drive("A"));
        auto& s = screen();
        // Box 2 is ticked on a new screen and stands for all kinds, so it has to be cleared before
        // one kind can be chosen.
        s.check(2) = false;
        s.check(3) = true;
        s.optiongroup2 = 1;
        return s;
    }
};

TEST_F(JournalExport, AWeekOfAllKindsToDriveA) {
    week_data();
    auto& s = screen();
    EXPECT_EQ(xbase::from_cp949(s.text1), "2003.05.04.일");
    EXPECT_EQ(xbase::from_cp949(s.text2), "2003.05.10.토");
    EXPECT_EQ(xbase::from_cp949(s.label2), "자료 이동용 FDD를 만듭니다.");
    s.optiongroup2 = 1;
    testsupport::DialogScript none;
    s.run();
    EXPECT_EQ(s.label4, 0);

    // Tables with memo fields travel together with their .fpt file; without it a table would
    // arrive cut off from its memo texts.
    const std::set<std::string> medium = {
        "lconfiga.dbf", "sfdbf1.dbf",  "sfdbf9.dbf",  "sfdbf9.fpt",  "sfdbf3.dbf",
        "sfdbf3.fpt",   "sfdbf5s.dbf", "sfdbf2.dbf",  "sfdbf22.dbf", "sfdbf5.dbf",
        "sfdbf5.fpt",   "sfdbf4.dbf",  "ctdfood.dbf", "ctfood.dbf",  "huncstmr.dbf",
        "huncstmr.fpt", "cscode4.dbf", "sfrep2.dbf",  "sfrep3.dbf",  "sfdbf4a.dbf"};
    EXPECT_EQ(names_in(drive("A")), medium);
    EXPECT_TRUE(names_in(drive("B")).empty());
    // The whole-file copies and the foodstuffs of an all-kinds run stay.
    EXPECT_EQ(names_in(temp()),
              (std::set<std::string>{"cscode4.dbf", "huncstmr.dbf", "huncstmr.fpt", "sfdbf5s.dbf",
                                     "tsfdbf5.dbf", "tsfdbf5.fpt"}));
    // Nothing is written beside the program folder and the drives.
    EXPECT_EQ(names_in(outer()), (std::set<std::string>{"program", "drive_A", "drive_B"}));

    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    const fs::path a = drive("A");
    // Path rows come first, their code growing by a digit per level, 1, 11, 112, 1121, with the
    // last marked g@. The period follows as a row of its own, with its two dates in model and
    // modelid.
    EXPECT_EQ(rows(a / "lconfiga.dbf", {"id1", "device", "id2", "model", "modelid"}),
              (std::vector<std::string>{"g|작업경로|1|학교|school", "g|작업경로|11|식당|hall",
                                        "g|작업경로|112|2라인|line2", "g@|작업경로|1121|중식|lunch",
                                        "g|이동기간||2003.05.04.일|2003.05.10.토"}));
    EXPECT_EQ(rows(a / "sfdbf1.dbf", {"yyyy", "mm", "dd", "n", "menu", "man"}),
              (std::vector<std::string>{"2003|05|04| 1|미역국|120", "2003|05|04| 2|김치|120",
                                        "2003|05|10| 1|미역국|120", "2003|05|10| 2|없는국|120"}));
    // Each dish once; the one the recipes lack with its name alone.
    EXPECT_EQ(rows(a / "sfdbf9.dbf", {"menu", "cook"}),
              (std::vector<std::string>{"미역국|끓인다", "김치|담근다", "없는국|"}));
    // Lines follow the order in which the dishes were first met, so 없는국 comes last, and no line of
    // 갈비 appears.
    EXPECT_EQ(rows(a / "sfdbf3.dbf", {"menu", "foodstuffs", "umass"}),
              (std::vector<std::string>{"미역국|미역|0.01", "미역국|쇠고기|0.02", "김치|배추|0.1",
                                        "없는국|두부|0.05"}));
    // Each foodstuff once, whole; the one the master lacks as its key alone.
    EXPECT_EQ(rows(a / "sfdbf5.dbf", {"foodstuffs", "unit", "calorie", "fss"}),
              (std::vector<std::string>{"미역|kg|10|미역", "쇠고기|kg|10|쇠고기", "배추|kg|10|배추",
                                        "두부|kg||", "양파|kg|10|양파"}));
    EXPECT_EQ(rows(a / "sfdbf5s.dbf", {"foodstuffs", "id2"}),
              std::vector<std::string>{"미역|00001"});
    EXPECT_EQ(rows(a / "sfdbf2.dbf", {"dd", "foodstuffs", "mass"}),
              std::vector<std::string>{"05|미역|1.2"});
    EXPECT_EQ(rows(a / "sfdbf22.dbf", {"dd", "foodstuffs", "mass"}),
              std::vector<std::string>{"05|양파|2"});
    EXPECT_EQ(rows(a / "sfdbf4.dbf", {"dd", "foodstuffs", "smemo"}),
              std::vector<std::string>{"05|미역|조정"});
    EXPECT_EQ(rows(a / "ctdfood.dbf", {"dd", "foodstuffs", "order"}),
              (std::vector<std::string>{"06|배추|3", "06|오이|3"}));
    // The ordered foodstuff the order file lacks goes as its key alone.
    EXPECT_EQ(rows(a / "ctfood.dbf", {"foodstuffs", "ctcode4", "namen", "market1"}),
              (std::vector<std::string>{"배추|c000001|배추|100", "오이|||"}));
    EXPECT_EQ(rows(a / "huncstmr.dbf", {"ctname1", "ctmemo"}),
              std::vector<std::string>{"농협|단골"});
    EXPECT_EQ(rows(a / "cscode4.dbf", {"name", "code"}), std::vector<std::string>{"식품|01"});
    // Rows of a weekly plan are not made unique, in contrast to dishes and foodstuffs: both rows
    // of the 4th arrive.
    EXPECT_EQ(rows(a / "sfrep2.dbf", {"fn", "aa"}),
              (std::vector<std::string>{"20030504|w20030504", "20030504|w20030504"}));
    EXPECT_EQ(rows(a / "sfrep3.dbf", {"fn", "aa", "qq"}),
              std::vector<std::string>{"20030505|d20030505|끝"});
    EXPECT_EQ(rows(a / "sfdbf4a.dbf", {"dd", "foodstuffs", "stock"}),
              std::vector<std::string>{"06|재적|300"});
    // No local table changed.
    EXPECT_EQ(rows(work() / "sfdbf4.dbf", {"smemo"}).size(), 5u);
}

TEST_F(JournalExport, CasesOfThePeriodAndTheKinds) {
    week_data();
    using Check = std::function<void()>;
    // Each case sets the screen in `arrange` and looks at the results in `check`. The journal data
    // is written once for all of them, which works because an export leaves the local tables as
    // they are.
    struct Case {
        const char* what;
        std::function<void(transfer::JournalTransfer&)> arrange;
        Check check;
    };
    auto only = [](transfer::JournalTransfer& s, int box) {
        s.check(2) = false;
        s.check(static_cast<std::size_t>(box)) = true;
    };
    const std::vector<Case> cases = {
        {"a period entered backwards is swapped",
         [&](auto& s) {
             only(s, 3);
             std::swap(s.text1, s.text2);
         },
         [&] {
             EXPECT_EQ(rows(temp() / "tlconfig.dbf", {"model", "modelid"}).back(),
                       "2003.05.04.일|2003.05.10.토");
             EXPECT_EQ(rows(temp() / "tsfdbf1.dbf", {"dd"}),
                       (std::vector<std::string>{"04", "04", "10", "10"}));
         }},
        {"Wednesday to Tuesday takes both weeks' plans",
         [&](auto& s) {
             only(s, 7);
             s.optiongroup2 = 1;
             // The 7th is a Wednesday in the week of 05.04 and the 13th a Tuesday in that of
             // 05.11. Plans are kept by week, so comparing fn with the start day alone would lose
             // the two rows of 05.04.
             s.text1 = xbase::K("2003.05.07.수");
             s.text2 = xbase::K("2003.05.13.화");
         },
         [&] {
             EXPECT_EQ(rows(drive("A") / "sfrep2.dbf", {"fn"}),
                       (std::vector<std::string>{"20030504", "20030504", "20030511"}));
             EXPECT_EQ(names_in(temp()), std::set<std::string>{});
         }},
        {"only adjustments of the ledger go",
         [&](auto& s) {
             only(s, 5);
             s.optiongroup2 = 2;
         },
         [&] {
             EXPECT_EQ(rows(drive("B") / "sfdbf4.dbf", {"dd", "smemo"}),
                       std::vector<std::string>{"05|조정"});
         }},
        {"the base-data box alone gives the manifest alone",
         [&](auto& s) {
             only(s, 9);
             s.optiongroup2 = 1;
         },
         [&] {
             EXPECT_EQ(names_in(drive("A")), std::set<std::string>{"lconfiga.dbf"});
             EXPECT_EQ(names_in(temp()), std::set<std::string>{});
         }},
        {"several boxes: the first kind only, its foodstuffs kept in temp",
         [&](auto& s) {
             only(s, 3);
             s.check(4) = true;
             s.check(9) = true;
             s.optiongroup2 = 1;
         },
         [&] {
             EXPECT_EQ(
                 names_in(drive("A")),
                 (std::set<std::string>{"lconfiga.dbf", "sfdbf1.dbf", "sfdbf9.dbf", "sfdbf9.fpt",
                                        "sfdbf3.dbf", "sfdbf3.fpt", "sfdbf5s.dbf"}));
             EXPECT_EQ(names_in(temp()),
                       (std::set<std::string>{"sfdbf5s.dbf", "tsfdbf5.dbf", "tsfdbf5.fpt"}));
         }},
        {"a staged copy of an older layout is emptied and reused",
         [&](auto& s) {
             only(s, 3);
             fs::create_directories(temp());
             // The old layout has no n and no man column. The run must fill the columns that both
             // layouts have and must not stop at the missing ones.
             xbase::Table::create(
                 temp() / "tsfdbf1.dbf",
                 {{"yyyy", 'C', 4}, {"mm", 'C', 2}, {"dd", 'C', 2}, {"menu", 'C', 20}});
             add(temp() / "tsfdbf1.dbf", day("19990101") + std::vector<Field>{{"menu", "옛것"}});
         },
         [&] {
             EXPECT_EQ(xbase::Table::open(temp() / "tsfdbf1.dbf")->fields().size(), 4u);
             EXPECT_EQ(
                 rows(temp() / "tsfdbf1.dbf", {"dd", "menu"}),
                 (std::vector<std::string>{"04|미역국", "04|김치", "10|미역국", "10|없는국"}));
         }},
    };
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {temp(), drive("A"), drive("B")}) fs::remove_all(p);
        for (const char* d : {"A", "B"}) fs::create_directories(drive(d));
        t_ = transfer::JournalTransfer();
        auto& s = screen();
        c.arrange(s);
        testsupport::DialogScript none;
        s.run();
        c.check();
    }
}

TEST_F(JournalExport, StatusTextsAndTheBarFollowTheRowsOfThePeriod) {
    week_data();
    auto& s = screen();
    s.check(2) = false;
    s.check(5) = true;
    s.optiongroup2 = 1;
    std::vector<std::string> texts;
    std::vector<int> bars;
    s.progress = [&] {
        const std::string text = xbase::from_cp949(s.label2);
        if (texts.empty() || texts.back() != text) texts.push_back(text);
        // Equal values in a row count once. Two rows on the 5th both give 333 * 1 / 6 = 55 and two
        // on the 6th give 333 * 2 / 6 = 111, so each number stands only once in the list below.
        if (bars.empty() || bars.back() != s.label4) bars.push_back(s.label4);
    };
    testsupport::DialogScript none;
    s.run();
    EXPECT_EQ(texts,
              (std::vector<std::string>{"이동용 입고출고 자료를 만듭니다.",
                                        "입고출고 자료를 복사합니다.", "작업이 완료되었습니다."}));
    // Each row of the week read moves the bar by its day: 1 and 2 of 6
    // days of 333 pixels; meal use, carry-forward and receipts are read
    // too, though not taken.
    EXPECT_EQ(bars, (std::vector<int>{0, 55, 111, 0}));

    // One day: the bar counts the rows taken so far.
    bars.clear();
    // From and to are equal, so there are no days to divide the bar by. Two rows lie on the 5th
    // but only the adjustment is taken, hence a single step to 1.
    s.text1 = s.text2 = xbase::K("2003.05.05.월");
    s.run();
    EXPECT_EQ(bars, (std::vector<int>{0, 1, 0}));
}

TEST_F(JournalExport, FromSharedFoldersOnlyThisPathAndNoPathTravel) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    // The in-out folder is set for path 1121, the order folder with p@ and no path code.
    // week_data() is not called here, so rows that reach the medium can only come from the shared
    // folders filled below.
    config("p ", "공통경로입출", "1121", "", "cinout");
    config("p@", "공통경로발주", "", "", "corder");
    const fs::path inout = root() / "workdata/cinout/y2003";
    const fs::path orders = root() / "workdata/corder/y2003";
    make(inout, datastore::Folder::work, "sfdbf4");
    make(orders, datastore::Folder::work, "ctdfood");
    // The codes are this path, another path of the same line, the line itself, which names no
    // single path, and a path of another line. The first and third may travel, so 1121 and 112 are
    // expected.
    for (const char* id2 : {"1121 ", "1122 ", "112  ", "1111 "}) {
        add(inout / "sfdbf4.dbf",
            day("20030505") + key("미역") + std::vector<Field>{{"smemo", "조정"}, {"id2", id2}});
        add(orders / "ctdfood.dbf",
            day("20030505") + key("배추") + std::vector<Field>{{"ym", "200305"}, {"id2", id2}});
    }
    auto& s = screen();
    s.check(2) = false;
    s.check(5) = true;
    s.optiongroup2 = 1;
    testsupport::DialogScript none;
    s.run();
    EXPECT_EQ(xbase::from_cp949(s.comndata), "workdata\\cinout\\y2003\\");
    EXPECT_EQ(rows(drive("A") / "sfdbf4.dbf", {"id2"}), (std::vector<std::string>{"1121", "112"}));

    s.check(5) = false;
    s.check(6) = true;
    s.run();
    EXPECT_EQ(xbase::from_cp949(s.comndata), "workdata\\corder\\y2003\\");
    EXPECT_EQ(rows(drive("A") / "ctdfood.dbf", {"id2"}), (std::vector<std::string>{"1121", "112"}));
}

// A scripted service that makes drive A:'s folder when the drive message
// is answered with OK, as a user inserts a disk.
class InsertDisk : public testsupport::ScriptedDialogs {
public:
    explicit InsertDisk(fs::path folder) : folder_(std::move(folder)) {}
    // The base class answers first, since it records the question and checks it against the
    // script. The folder is made before the answer goes back, so the repeated copy finds the
    // drive. Other messages pass unchanged.
    platform::Answer message(const platform::MessageQuery& q) override {
        const platform::Answer a = ScriptedDialogs::message(q);
        if (a == platform::Answer::ok && q.text == "A: 드라이브를 확인하여 주십시오.")
            fs::create_directories(folder_);
        return a;
    }

private:
    fs::path folder_;
};

TEST_F(JournalExport, AMissingDriveIsAskedForAndOkRepeatsTheCopy) {
    auto& s = plans_to_missing_drive();
    InsertDisk dialogs(drive("A"));
    dialogs.answer("A: 드라이브를 확인하여 주십시오.", Answer::ok);
    // InsertDisk cannot be put into a DialogScript, which owns a ScriptedDialogs of its own. So
    // the test installs it, puts the old service back and checks problems() and unused() itself.
    auto* before = platform::set_dialogs(&dialogs);
    s.run();
    // Put back before the first check, because a failing ASSERT leaves the function and would keep
    // a pointer to the destroyed `dialogs`.
    platform::set_dialogs(before);
    EXPECT_TRUE(dialogs.problems().empty());
    EXPECT_TRUE(dialogs.unused().empty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(dialogs.asked()[0].icon, platform::Icon::exclamation);
    EXPECT_EQ(dialogs.asked()[0].title, "morva95");
    EXPECT_EQ(names_in(drive("A")),
              (std::set<std::string>{"lconfiga.dbf", "sfdbf1.dbf", "sfdbf5s.dbf"}));
    EXPECT_EQ(xbase::from_cp949(s.label2), "경비계산 용 기초자료를 복사 합니다.");
    EXPECT_EQ(names_in(outer()), (std::set<std::string>{"program", "drive_A", "drive_B"}));
}

TEST_F(JournalExport, CancelAtTheDriveMessageStopsNamingWhatTheMediumLacks) {
    auto& s = plans_to_missing_drive();
    testsupport::DialogScript script;
    script->answer("A: 드라이브를 확인하여 주십시오.", Answer::cancel);
    // Two boxes in a row: cancel at the first ends the copy, and the second tells what is missing.
    // Nothing had been copied yet, so it names all three files that the test before this one finds
    // on the drive.
    script->answer(
        "자료이동을 중단하였습니다.\n매체에 없는 자료: lconfiga.dbf, sfdbf1.dbf, "
        "sfdbf5s.dbf",
        Answer::ok);
    s.run();
    EXPECT_FALSE(fs::exists(drive("A")));
    EXPECT_EQ(xbase::from_cp949(s.label2), "자료이동을 중단하였습니다.");
    EXPECT_EQ(s.label4, 0);
    // The manifest waits in temp\ for another try.
    EXPECT_TRUE(fs::exists(temp() / "tlconfig.dbf"));
}

// The names in a package's payload, read with tar; the payload begins
// after the header's `skip` lines, as the package's own script finds it.
std::set<std::string> payload_names(const fs::path& package, const fs::path& work) {
    const std::string bytes = testsupport::read_file(package);
    // The match begins at the line break and is 7 characters long, so the number starts at at + 7,
    // and stoul stops at the closing quote. Without such a line the result is empty, which cannot
    // equal the staged files.
    const auto at = bytes.find("\nskip=\"");
    if (at == std::string::npos) return {};
    std::size_t offset = 0;
    // Each pass moves offset behind one more line break, so after n passes it is the first byte of
    // the payload. With a skip of 3 that is the byte after the third line break.
    for (std::size_t i = 0, n = std::stoul(bytes.substr(at + 7)); i < n; ++i)
        offset = bytes.find('\n', offset) + 1;
    testsupport::write_file(work / "payload.tar.gz", bytes.substr(offset));
    const std::string listing =
        testsupport::run_checked({"tar", "tzf", (work / "payload.tar.gz").string()});
    std::set<std::string> names;
    for (std::size_t from = 0; from < listing.size();) {
        const auto end = listing.find('\n', from);
        std::string name = listing.substr(from, end - from);
        from = end == std::string::npos ? listing.size() : end + 1;
        // tar lists the folder itself as ./ and its files as ./name. Without the prefix the
        // folder's entry is empty and is left out.
        if (name.starts_with("./")) name.erase(0, 2);
        if (!name.empty()) names.insert(name);
    }
    return names;
}

TEST_F(JournalExport, APackageHoldsExactlyTheStagedFilesAndIsReadWithoutRunning) {
    if (!testsupport::have_program("makeself")) GTEST_SKIP() << "makeself is not installed";
    week_data();
    // Something of an earlier run in temp\ that this run does not stage.
    testsupport::put_file(temp() / "tsfdbf4b.dbf", "stale");
    testsupport::put_file(temp() / "notes.txt", "not ours");
    auto& s = screen();
    s.optiongroup2 = 2;
    // When sending, ticking box 11 gives false, as there is no package to read. The second call,
    // made after box 2 was cleared, shows that it ticks the all-kinds box again.
    EXPECT_FALSE(s.set_check11(true));
    s.check(2) = false;
    s.set_check11(true);
    EXPECT_TRUE(s.check(2));
    testsupport::DialogScript none;
    s.run();
    EXPECT_EQ(names_in(drive("B")), std::set<std::string>{"wdataa.exe"});
    EXPECT_EQ(names_in(drive("A")), std::set<std::string>{});
    ASSERT_TRUE(fs::exists(root() / "compressed/sending/wdataa.exe"));
    const std::set<std::string> staged = {
        "tlconfig.dbf", "tsfdbf1.dbf", "tsfdbf9.dbf",  "tsfdbf9.fpt", "tsfdbf3.dbf",
        "tsfdbf3.fpt",  "tsfdbf5.dbf", "tsfdbf5.fpt",  "sfdbf5s.dbf", "tsfdbf2.dbf",
        "tsfdbf22.dbf", "tsfdbf4.dbf", "tctdfood.dbf", "tctfood.dbf", "huncstmr.dbf",
        "huncstmr.fpt", "cscode4.dbf", "tsfrep2.dbf",  "tsfrep3.dbf", "tsfdbf4a.dbf"};
    EXPECT_EQ(payload_names(drive("B") / "wdataa.exe", outer()), staged);
    fs::remove(outer() / "payload.tar.gz");
    // The staged copies stay in temp\ beside what was there.
    std::set<std::string> in_temp = staged;
    in_temp.insert({"notes.txt", "tsfdbf4b.dbf"});
    EXPECT_EQ(names_in(temp()), in_temp);

    // The receiving installation: its temp\ is empty but for a stale copy.
    fs::remove_all(temp());
    // It has the name of a file in the package but is no table. Unpacking must replace it, which
    // the row check at the end confirms.
    testsupport::put_file(temp() / "tsfrep2.dbf", "stale");
    // The receiver's own path is 2211, so the 1121 found in tdata(7) must come from the package's
    // manifest.
    core::g().ldata(7) = "2211 ";
    t_ = transfer::JournalTransfer();
    auto& r = screen();
    r.optiongroup1 = 2;
    r.optiongroup2 = 2;
    ASSERT_TRUE(r.set_check11(true));
    EXPECT_EQ(r.optiongroup2, 3);
    EXPECT_EQ(names_in(temp()), staged);
    EXPECT_EQ(core::text_of(core::g().tdata(7)), "1121");
    EXPECT_EQ(xbase::from_cp949(r.text1), "2003.05.04.일");
    EXPECT_EQ(xbase::from_cp949(r.text2), "2003.05.10.토");
    EXPECT_EQ(xbase::from_cp949(r.label2),
              "school.hall.line2.lunch.으로 부터 자료를 붙여 넣습니다.");
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(rows(temp() / "tsfrep2.dbf", {"fn"}),
              (std::vector<std::string>{"20030504", "20030504"}));
}

TEST_F(JournalExport, ADriveCPackageStaysInTheProgramsSendingFolder) {
    if (!testsupport::have_program("makeself")) GTEST_SKIP() << "makeself is not installed";
    week_data();
    auto& s = screen();
    // No drive is chosen, so the screen's default applies, and the package is found in
    // compressed/sending and on neither drive.
    s.set_check11(true);
    testsupport::DialogScript none;
    s.run();
    EXPECT_TRUE(fs::exists(root() / "compressed/sending/wdataa.exe"));
    EXPECT_EQ(names_in(drive("A")), std::set<std::string>{});
    EXPECT_EQ(names_in(drive("B")), std::set<std::string>{});
    EXPECT_EQ(names_in(outer()), (std::set<std::string>{"program", "drive_A", "drive_B"}));
}

TEST_F(JournalExport, AForeignPackageIsRefusedAndItsStartUpNeverRuns) {
    if (!testsupport::have_program("makeself")) GTEST_SKIP() << "makeself is not installed";
    const fs::path content = outer() / "content";
    const fs::path marker = outer() / "marker";
    // A manifest by its name only, not a table, packed together with a script that is not among
    // the staged files.
    testsupport::put_file(content / "tlconfig.dbf", "manifest");
    testsupport::put_file(content / "autorun.sh", "touch marker");
    // makeself takes the folder, the output file, a label and then the start-up command, here
    // touch with the marker's path. If the package were executed, the marker would exist.
    testsupport::run_checked({"makeself", "--quiet", "--nox11", "--sha256", content.string(),
                              (drive("A") / "wdataa.exe").string(), "label", "touch",
                              marker.string()});
    auto& s = screen();
    s.optiongroup1 = 2;
    s.optiongroup2 = 1;
    testsupport::DialogScript script;
    script->answer(Answer::ok);
    EXPECT_FALSE(s.set_check11(true));
    ASSERT_EQ((*script).message_texts().size(), 1u);
    EXPECT_TRUE(
        (*script).message_texts()[0].starts_with("자료 File(wdataa.exe)을 읽을 수 없습니다.\n"));
    EXPECT_EQ(xbase::from_cp949(s.label2), "자료 File(wdataa.exe)을 읽을 수 없습니다.");
    EXPECT_TRUE(s.text1.empty());
    EXPECT_EQ(names_in(temp()), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(root() / "autorun.sh"));
}

TEST_F(JournalExport, WithoutAPackageOnDriveCTheUserIsAskedForOne) {
    auto& s = screen();
    s.optiongroup1 = 2;
    testsupport::DialogScript script;
    // An empty path is a cancelled dialog: box 11 then gives false, and the status line goes on
    // asking for the file.
    script->give_open_file("");
    EXPECT_FALSE(s.set_check11(true));
    ASSERT_EQ((*script).asked().size(), 1u);
    EXPECT_EQ((*script).asked()[0].text, "자료 File(wdataa.exe)을 지정하여 주십시오");
    EXPECT_EQ((*script).asked()[0].types, "exe");
    EXPECT_EQ(xbase::from_cp949(s.label2), "자료 File(wdataa.exe)을 지정하여 주십시오.");
}

}  // namespace
