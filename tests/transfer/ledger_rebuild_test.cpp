// The stock ledgers after an import: the meal-use rows, adjustments and
// receipts of the period replaced in the first and the second ledger, the
// re-roll of the carried stock from the period start, and the rows of other
// work paths in a shared ledger left as they are. The written tables are
// read back with python3-dbfread.

#include "transfer/ledger_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/journal.h"
#include "datastore/setup_context.h"
#include "support/kill_sweep.h"
#include "transfer/transfer_fixture.h"

namespace {

namespace fs = std::filesystem;
using transfer::CostLine;
using transfer::LedgerImport;
using transfer::OrderLine;
using transfertest::Field;
using transfertest::operator+;

// A key as the merged sets carry it: the name, blank std1 and std2, unit kg.
std::string key(const char* name) {
    // The width counts CP949 bytes, so the name is converted before it is padded. A Hangul
    // syllable takes two bytes: 두부 fills 4, and the other 36 cover the rest of the name and the
    // two blank std fields.
    return xbase::pad_bytes(xbase::to_cp949(name), 40) + xbase::pad_bytes("kg", 4);
}

// Sorting both sides of a comparison makes the tests independent of the record order in the table.
// Duplicates stay in the list, so a row written twice still fails a test.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Compares a table byte for byte without the Python reader. A file that can't be opened gives an
// empty string rather than an error.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LedgerRebuild : public transfertest::TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        // The tests add to sfdbf4 in the work folder straight after this, so the base SetUp has
        // already made that one; the master table is added here.
        make(work(), datastore::Folder::work, "sfdbf41");
        fs::create_directories(tempx());
        for (const char* name : {"sfdbf42", "sfdbf44"})
            datastore::make_catalogue_template(tempx(), name);
        // The login has closed every table; the import opens its own.
        xbase::WorkAreas::global().close_all();
    }

    fs::path tempx() const { return root() / "tempx"; }
    // The y2003 level matches the year of the test dates. The import names the same folder in its
    // stored form, as in workdata\shared\y2003\.
    fs::path folder(const char* stored_under_workdata) const {
        return root() / "workdata" / stored_under_workdata / "y2003";
    }
    // A ledger folder needs the pair: sfdbf4 holds the dated movements and carried rows, sfdbf41
    // one closing stock per item.
    void ledger_in(const fs::path& f) {
        make(f, datastore::Folder::work, "sfdbf4");
        make(f, datastore::Folder::work, "sfdbf41");
    }

    // The three numbers go in as input, output, stock. A carried row (이월) uses the stock alone, a
    // movement one of the other two or both. id2 is the path code, blank for a row of no path; its
    // trailing blank is gone when the row is read back.
    static void row(const fs::path& f, const char* date, const char* name, const char* smemo,
                    double input, double output, double stock, const char* id2) {
        add(f / "sfdbf4.dbf", transfertest::day(date) + transfertest::key(name) +
                                  std::vector<Field>{{"input", std::to_string(input)},
                                                     {"output", std::to_string(output)},
                                                     {"stock", std::to_string(stock)},
                                                     {"smemo", smemo},
                                                     {"id2", id2}});
    }
    // cls and mark are the class and print mark that a roll has to preserve for an item already in
    // the master.
    static void master(const fs::path& f, const char* name, double stock, const char* date,
                       const char* cls, const char* mark) {
        add(f / "sfdbf41.dbf",
            transfertest::day(date) + transfertest::key(name) +
                std::vector<Field>{
                    {"stock", std::to_string(stock)}, {"ssort", cls}, {"psort", mark}});
    }
    // date|name|smemo|input|output|stock|id2, sorted.
    static std::vector<std::string> ledger(const fs::path& f) {
        std::vector<std::string> out;
        for (const std::string& r :
             rows(f / "sfdbf4.dbf",
                  {"yyyy", "mm", "dd", "foodstuffs", "smemo", "input", "output", "stock", "id2"})) {
            // yyyy|mm|dd| joined into one date
            std::string s = r;
            // The second index allows for the character just removed: 2003|05|05|두부 becomes
            // 200305|05|두부, then 20030505|두부.
            s.erase(4, 1);
            s.erase(6, 1);
            out.push_back(s);
        }
        return sorted(out);
    }
    // date|name|stock|ssort|psort, sorted.
    static std::vector<std::string> masters(const fs::path& f) {
        std::vector<std::string> out;
        for (const std::string& r : rows(f / "sfdbf41.dbf", {"yyyy", "mm", "dd", "foodstuffs",
                                                             "stock", "ssort", "psort"})) {
            std::string s = r;
            // An item the roll did not meet has three empty date parts, so its line starts with
            // three bars. Dropping them leaves the name in front, as in 쌀|0|1|.
            if (s.starts_with("|||"))
                s.erase(0, 3);  // a blank date
            else
                s.erase(4, 1), s.erase(6, 1);
            out.push_back(s);
        }
        return sorted(out);
    }

    // An import for path 1121 into the lunch folder, with no second ledger named. The replace and
    // reroll flags keep their defaults unless a test sets them. The status callback holds this
    // fixture's pointer, so the result must not be used after the fixture is gone.
    LedgerImport period(const char* a, const char* b) {
        LedgerImport in;
        in.ymda = a;
        in.ymdb = b;
        in.code = "1121 ";
        in.folders.first = transfertest::lunch_folder;
        in.status = [this](std::string_view s) { statuses.emplace_back(s); };
        return in;
    }

    // Texts in the order they were reported. They add up over several imports in one test, so
    // compare them before running the next.
    std::vector<std::string> statuses;
};

// With the first flag set the three kinds run one after another, and a single roll after the
// receipts, the last of them, covers the lot. With it clear each step answers true, whichever
// kinds are ticked.
TEST(LedgerReroll, WhenEachStepReRolls) {
    using transfer::ImportRun;
    using transfer::LedgerStep;
    struct Case {
        ImportRun run;
        bool meal_use, adjustments, receipts;
    } cases[] = {
        {{true, true, true, true}, false, false, true},
        {{false, true, false, false}, true, true, true},
        {{false, false, true, false}, true, true, true},
        {{false, false, false, true}, true, true, true},
        // One kind at a time imports only the first ticked one, which must
        // roll: no later step of the run will.
        {{false, true, false, true}, true, true, true},
        {{false, false, true, true}, true, true, true},
    };
    // Each step is asked for each run, including steps the run does not tick, which pins the
    // answer to the run's first flag and the step alone.
    for (const Case& c : cases) {
        EXPECT_EQ(transfer::reroll_after(LedgerStep::meal_use, c.run), c.meal_use);
        EXPECT_EQ(transfer::reroll_after(LedgerStep::adjustments, c.run), c.adjustments);
        EXPECT_EQ(transfer::reroll_after(LedgerStep::receipts, c.run), c.receipts);
    }
}

// Covers both halves of a step in one ledger: this path's meal-use rows of the period are
// replaced, then the carried stock is worked out again date by date, past the period's end to the
// last date in the ledger.
TEST_F(LedgerRebuild, MealUseIsRebuiltAndTheStockRolledFromTheStart) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    const fs::path w = work();
    row(w, "20030505", "두부", "이월", 0, 0, 10, "");
    row(w, "20030505", "두부", "SCH0001", 5, 0, 0, "112");
    row(w, "20030505", "두부", "급식", 0, 3, 0, "1121 ");  // an earlier import's
    row(w, "20030505", "대파", "이월", 0, 0, 2, "");
    // 99 is wrong on purpose, so that the roll has to correct it to 11. The row bears this path's
    // code but is a carried row, so the replacement of meal use must leave it for the roll to
    // reuse.
    row(w, "20030506", "두부", "이월", 0, 0, 99, "1121 ");
    // Another path's receipt with an output: it keeps it, and it counts.
    row(w, "20030506", "두부", "SCH0002", 2, 1, 0, "1122 ");
    row(w, "20030507", "대파", "이월", 0, 0, 7, "1111 ");
    // Rice has a carried row on the 7th but no stock on the 5th or 6th, so the roll has nothing to
    // carry for it and its row must go.
    row(w, "20030507", "쌀", "이월", 0, 0, 1, "");
    // Both items start with stock in the master. Leek is met by the roll and ends at 0 with the
    // last date; rice is not met and loses its date too.
    master(w, "대파", 7, "20030507", "5", "p");
    master(w, "쌀", 1, "20030507", "1", "");

    LedgerImport in = period("20030505", "20030506");
    in.reroll = true;
    transfer::import_meal_use(in, {{"20030505", key("두부"), 4},
                                   {"20030505", key("대파"), 2},
                                   {"20030506", key("두부"), 1},
                                   {"20030507", key("쌀"), 9}});  // outside the period

    // 5th: 10 + 5 - 4 = 11 of tofu, 2 - 2 = 0 of leek. 6th: 11 - 1 + 2 - 1.
    // 7th: the leek's row goes to the tofu, which sorts after it; the rice
    // row is left over.
    EXPECT_EQ(ledger(w), sorted({
                             "20030505|대파|급식|0|2|0|1121",
                             "20030505|대파|이월|0|0|2|",
                             "20030505|두부|SCH0001|5|0|0|112",
                             "20030505|두부|급식|0|4|0|1121",
                             "20030505|두부|이월|0|0|10|",
                             "20030506|두부|SCH0002|2|1|0|1122",
                             "20030506|두부|급식|0|1|0|1121",
                             "20030506|두부|이월|0|0|11|1121",
                             "20030507|두부|이월|0|0|11|1111",
                         }));
    // A new item comes with a blank class and the print mark; one the roll
    // did not meet keeps its class with a blank date and no stock.
    EXPECT_EQ(masters(w), sorted({"20030507|대파|0|5|p", "20030507|두부|11||p", "쌀|0|1|"}));
    // One text for the replacement and one for the roll. With a single ledger the first carries no
    // number, unlike the texts when there are two.
    EXPECT_EQ(statuses, (std::vector<std::string>{"입고출고 자료를 조정 합니다.",
                                                  "입고출고 자료를 정리 합니다."}));
}

// The period starts on the 5th, a date that none of these ledgers holds, so the roll has to choose
// its opening date. The stock of 50 in the later rows and in the master is there to show whether a
// roll took place: the first case gives 10 - 2 = 8, the second 5 - 1 = 4, and the third leaves 50.
TEST_F(LedgerRebuild, WhereTheRollStarts) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;  // date, name, smemo, input, output, stock
        std::string carried;                         // the 9th's carried row after the roll
        std::string master;
    } cases[] = {
        {"an earlier date counts with its own movements",
         {{"20030501", "쌀", "이월", "0", "0", "10"},
          {"20030501", "쌀", "조정", "0", "2", "0"},
          {"20030509", "쌀", "이월", "0", "0", "50"}},
         "20030509|쌀|이월|0|0|8|",
         "20030509|쌀|8|5|p"},
        {"without an earlier date the first later one",
         {{"20030508", "쌀", "이월", "0", "0", "5"},
          {"20030508", "쌀", "급식", "0", "1", "0"},
          {"20030509", "쌀", "이월", "0", "0", "50"}},
         "20030509|쌀|이월|0|0|4|",
         "20030509|쌀|4|5|p"},
        {"no row from the start on: the master keeps its closing stock",
         {{"20030501", "쌀", "이월", "0", "0", "10"},
          {"20030501", "쌀", "조정", "0", "2", "0"},
          {"20030502", "쌀", "이월", "0", "0", "50"}},
         "",
         "20030509|쌀|50|5|p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tables are about to be deleted and made anew under the same names, so no work area
        // may still have them open.
        xbase::WorkAreas::global().close_all();
        fs::remove(work() / "sfdbf4.dbf");
        // The index goes with its table; left behind, it would describe the rows of the previous
        // case.
        fs::remove(work() / "sfdbf4.cdx");
        fs::remove(work() / "sfdbf41.dbf");
        fs::remove(work() / "sfdbf41.cdx");
        ledger_in(work());
        for (const auto& r : c.rows)
            row(work(), r[0].c_str(), r[1].c_str(), r[2].c_str(), std::stod(r[3]), std::stod(r[4]),
                std::stod(r[5]), "");
        master(work(), "쌀", 50, "20030509", "5", "p");
        transfer::reroll_ledgers(period("20030505", "20030506"));
        const std::vector<std::string> after = ledger(work());
        // The 9th can hold other rows, so both the date and the carried-row label are matched. No
        // match is compared as an empty string, which the last case expects.
        const auto ninth = std::find_if(after.begin(), after.end(), [](const std::string& s) {
            return s.starts_with("20030509") && s.find("이월") != std::string::npos;
        });
        EXPECT_EQ(ninth == after.end() ? std::string() : *ninth, c.carried);
        EXPECT_EQ(masters(work()), std::vector<std::string>{c.master});
    }
}

// Refusals must come before the first write. The ledger is compared as raw bytes, so this test
// also runs where the Python reader is missing.
TEST_F(LedgerRebuild, AnEmptyPeriodOrAForeignStagedTableChangesNothing) {
    // An adjustment of this path on a date inside the period, so an import that went ahead would
    // have a row to replace.
    row(work(), "20030505", "쌀", "조정", 1, 0, 0, "1121 ");
    const std::string before = bytes_of(work() / "sfdbf4.dbf");
    // A blank period, one that ends before it starts, and one whose start has seven digits.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"", ""}, {"20030506", "20030505"}, {"2003050", "20030506"}}) {
        SCOPED_TRACE(std::string(a) + ".." + b);
        EXPECT_THROW(transfer::import_meal_use(period(a, b), {{"20030505", key("쌀"), 1}}),
                     transfer::EmptyPeriod);
        EXPECT_THROW(transfer::import_receipts(period(a, b), {}), transfer::EmptyPeriod);
        EXPECT_THROW(transfer::reroll_ledgers(period(a, b)), transfer::EmptyPeriod);
    }
    // Staged meal plans where the adjustments belong.
    fs::create_directories(temp());
    // The last argument is the file name, so the table has the sfdbf1 layout under the name the
    // adjustments are staged with. The check therefore has to look at the fields, not the name.
    make(temp(), datastore::Folder::work, "sfdbf1", "tsfdbf4");
    add(temp() / "tsfdbf4.dbf", transfertest::day("20030505"));
    // Written out instead of EXPECT_THROW because the name the exception carries is checked as
    // well.
    try {
        transfer::import_adjustments(period("20030505", "20030506"), temp() / "tsfdbf4.dbf");
        ADD_FAILURE() << "a staged table of another layout was taken";
    } catch (const transfer::StagedRefused& e) {
        EXPECT_EQ(e.name(), "tsfdbf4.dbf");
    }
    EXPECT_EQ(bytes_of(work() / "sfdbf4.dbf"), before);
    // A journal entry left by a refused import would make the next login try to finish a step that
    // never began.
    EXPECT_TRUE(killsweep::journal_empty());
}

// A common in/out ledger that the dinner path ("1122") and another serving
// line ("113") share, and an upper ledger.
class SharedLedger : public LedgerRebuild {
protected:
    // Sets up rows of this path, of the dinner path, of two serving lines and of no path, so that
    // each import shows exactly which of them it takes for its own. The dates leave the 6th
    // without a carried row, which the roll has to add.
    void SetUp() override {
        LedgerRebuild::SetUp();
        config("p@", "공통경로입출", "", "", "shared");
        config("p@", "상위경로입출", "", "", "up");
        ledger_in(shared());
        ledger_in(up());
        const fs::path s = shared();
        row(s, "20030505", "쌀", "이월", 0, 0, 20, "");
        row(s, "20030505", "쌀", "급식", 0, 1, 0, "1122 ");
        row(s, "20030505", "쌀", "조정", 2, 0, 0, "1122 ");
        // The code is the line's, 112, the first three characters of this path's 1121. The
        // receipts import must replace this row too, or the same order would count twice.
        row(s, "20030505", "쌀", "SCH0001", 4, 0, 0, "112");  // posted here, ordered again
        row(s, "20030505", "쌀", "SCH0003", 3, 0, 0, "113");
        row(s, "20030506", "쌀", "SCH0001", 6, 0, 0, "1121 ");  // no longer ordered
        row(s, "20030506", "쌀", "조정", 0, 1, 0, "");
        row(s, "20030506", "쌀", "조정", 0, 5, 0, "1121 ");
        // The upper ledger has no carried row, and its amounts differ from the shared ledger's, so
        // a replaced row can be told from a kept one.
        row(up(), "20030505", "쌀", "SCH0001", 9, 0, 0, "1121 ");
        row(up(), "20030505", "쌀", "조정", 0, 7, 0, "1121 ");
        row(up(), "20030505", "쌀", "SCH0001", 1, 0, 0, "1111 ");
    }
    fs::path shared() const { return folder("shared"); }
    fs::path up() const { return folder("up"); }

    LedgerImport import(const char* a, const char* b) {
        LedgerImport in = period(a, b);
        // The configuration table has to be open while the folders are looked up. It is closed
        // again afterwards because the import expects no open tables and opens its own.
        xbase::WorkAreas::global().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        in.folders = transfer::import_ledger_folders(in.code, transfertest::lunch_folder);
        xbase::WorkAreas::global().close_all();
        return in;
    }
};

TEST_F(SharedLedger, TheSecondLedgerIsAnotherFolderThatHoldsALedger) {
    EXPECT_EQ(import("20030505", "20030506").folders.second,
              std::optional<std::string>("workdata\\up\\y2003\\"));
    // The master table stays behind in the folder, so it is the missing sfdbf4 that rules it out
    // as a second ledger.
    fs::remove(up() / "sfdbf4.dbf");
    EXPECT_EQ(import("20030505", "20030506").folders.second, std::nullopt);
    // An upper folder that is the common one is no second ledger.
    config("p ", "상위경로입출", "1121", "", "shared");
    const LedgerImport in = import("20030505", "20030506");
    EXPECT_EQ(in.folders.first, "workdata\\shared\\y2003\\");
    EXPECT_EQ(in.folders.second, std::nullopt);
    // A first ledger that is missing is said before anything is recorded.
    fs::remove(shared() / "sfdbf4.dbf");
    // The folders in this import were looked up while the table still existed, so it is the import
    // itself that finds it gone.
    EXPECT_THROW(transfer::import_receipts(in, {}), transfer::NoLedger);
    EXPECT_TRUE(killsweep::journal_empty());
}

// An own receipt goes if it bears the path's code or its line's. The 6 of the 6th is no longer
// ordered and disappears; the 4 posted under 112 comes back once under 1121. Had both stayed, the
// 5th would close at 32 instead of 28.
TEST_F(SharedLedger, ReceiptsReplaceThisPathsOwnAndTheLinesOnce) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    LedgerImport in = import("20030505", "20030506");
    ASSERT_EQ(in.folders.first, "workdata\\shared\\y2003\\");
    ASSERT_EQ(in.folders.second, std::optional<std::string>("workdata\\up\\y2003\\"));
    transfer::import_receipts(in, {{"20030505", key("쌀"), "SCH0001", 4}});

    // 20 - 1 + 2 + 3 + 4 carried into the 6th; the master holds 28 - 1 - 5.
    EXPECT_EQ(ledger(shared()), sorted({
                                    "20030505|쌀|이월|0|0|20|",
                                    "20030505|쌀|급식|0|1|0|1122",
                                    "20030505|쌀|조정|2|0|0|1122",
                                    "20030505|쌀|SCH0003|3|0|0|113",
                                    "20030505|쌀|SCH0001|4|0|0|1121",
                                    "20030506|쌀|이월|0|0|28|",
                                    "20030506|쌀|조정|0|1|0|",
                                    "20030506|쌀|조정|0|5|0|1121",
                                }));
    // The shared ledger had no master row for rice, so the roll creates one, with the blank class
    // and print mark of a new item and the last date it reached.
    EXPECT_EQ(masters(shared()), std::vector<std::string>{"20030506|쌀|22||p"});
    // The upper ledger: this path's receipt replaced, another path's kept.
    EXPECT_EQ(ledger(up()), sorted({
                                "20030505|쌀|SCH0001|4|0|0|1121",
                                "20030505|쌀|조정|0|7|0|1121",
                                "20030505|쌀|SCH0001|1|0|0|1111",
                            }));
    // The first ledger is replaced and rolled before the second is touched. This is compared
    // before the repeated import below, which would add its own texts to the list.
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "입고출고 자료1을 조정 합니다.", "입고출고 자료를 정리 합니다.",
                            "입고출고 자료2를 조정 합니다.", "입고출고 자료를 정리 합니다."}));
    // Importing the same orders again changes nothing.
    const std::vector<std::string> once = ledger(shared());
    // The receipt written the first time now bears this path's code and is replaced again, so the
    // quantity stays 4 and does not become 8.
    transfer::import_receipts(in, {{"20030505", key("쌀"), "SCH0001", 4}});
    EXPECT_EQ(ledger(shared()), once);
}

// Adjustments of no path count as this path's when rows are replaced and when a date is tested for
// being held. Those of another path are left alone and do not block a date.
TEST_F(SharedLedger, AdjustmentsLookOnlyAtThisPathAndNoPath) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    fs::create_directories(temp());
    make(temp(), datastore::Folder::work, "sfdbf4", "tsfdbf4");
    // The staged rows carry a code that belongs to none of the ledgers' paths. Finding 1121 in the
    // result shows that the import writes its own code and does not take the staged one.
    auto staged = [&](const char* date, double input, const char* smemo) {
        add(temp() / "tsfdbf4.dbf",
            transfertest::day(date) + transfertest::key("두부") +
                std::vector<Field>{
                    {"input", std::to_string(input)}, {"smemo", smemo}, {"id2", "9999 "}});
    };
    staged("20030505", 1, "조정");
    staged("20030506", 2, "조정");
    staged("20030506", 8, "SCH0001");  // not an adjustment
    staged("20030509", 3, "조정");     // outside the period

    struct Case {
        const char* what;
        bool replace;
        std::vector<std::string> shared_adjustments;
    } cases[] = {
        {"replace: this path's and no path's go, the dinner's stays",
         true,
         {"20030505|두부|조정|1|0|0|1121", "20030505|쌀|조정|2|0|0|1122",
          "20030506|두부|조정|2|0|0|1121"}},
        // The 5th's carried row is of no path and the 6th holds this
        // path's rows: both dates are held.
        {"keep: a date held by this path or by none keeps its rows",
         false,
         {"20030505|쌀|조정|2|0|0|1122", "20030506|쌀|조정|0|1|0|", "20030506|쌀|조정|0|5|0|1121"}},
    };
    // The copy lies beside the root, not inside it, so that copying the tree does not run into its
    // own target.
    const fs::path pristine = root().string() + "-pristine";
    xbase::WorkAreas::global().close_all();
    killsweep::copy_tree(root(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has rewritten both ledgers, so each case starts again from the untouched
        // tree.
        killsweep::copy_tree(pristine, root());
        LedgerImport in = import("20030505", "20030506");
        in.replace = c.replace;
        transfer::import_adjustments(in, temp() / "tsfdbf4.dbf");
        std::vector<std::string> adjustments;
        for (const std::string& r : ledger(shared()))
            if (r.find("|조정|") != std::string::npos) adjustments.push_back(r);
        EXPECT_EQ(adjustments, sorted(c.shared_adjustments));
        // The upper ledger takes this path's and no path's adjustments of
        // the period, labelled with this path's code, in place of its own.
        std::vector<std::string> upper;
        for (const std::string& r : ledger(up()))
            if (r.find("|조정|") != std::string::npos) upper.push_back(r);
        // The upper ledger follows the shared one as it stands after the import, not the staged
        // table. In the keep run nothing staged gets in, yet the upper ledger's own 7 still gives
        // way to the shared ledger's 1 and 5 of the 6th.
        std::vector<std::string> want;
        for (std::string r : c.shared_adjustments) {
            if (r.ends_with("|1122")) continue;
            // A closing bar means a blank code: 20030506|쌀|조정|0|1|0| is expected in the upper
            // ledger as 20030506|쌀|조정|0|1|0|1121.
            if (r.ends_with("|")) r += "1121";
            want.push_back(r);
        }
        EXPECT_EQ(upper, sorted(want));
    }
    fs::remove_all(pristine);
}

// The counterpart of the keep case above: the 7th has a dinner row but none of this path or of no
// path, so it is not held and the staged adjustment goes in even without replace.
TEST_F(SharedLedger, AKeepRunAddsADateThatOnlyAnotherPathHolds) {
    if (!have_reader()) GTEST_SKIP() << "python3-dbfread is not installed";
    row(shared(), "20030507", "쌀", "급식", 0, 1, 0, "1122 ");
    fs::create_directories(temp());
    make(temp(), datastore::Folder::work, "sfdbf4", "tsfdbf4");
    add(temp() / "tsfdbf4.dbf", transfertest::day("20030507") + transfertest::key("두부") +
                                    std::vector<Field>{{"input", "4"}, {"smemo", "조정"}});
    LedgerImport in = import("20030507", "20030507");
    in.replace = false;
    transfer::import_adjustments(in, temp() / "tsfdbf4.dbf");
    const std::vector<std::string> after = ledger(shared());
    EXPECT_NE(std::find(after.begin(), after.end(), "20030507|두부|조정|4|0|0|1121"), after.end());
}

// Killed before each of its file changes, a step is finished by the next
// login, and every folder equals an uninterrupted run.
struct InMemory {
    killsweep::InMemoryTemp in_memory;
};
// Bases are built in the order listed and destroyed in reverse, so the in-memory setting is in
// force before the fixture is constructed and until after it is destroyed. As a member of this
// class it would come too late.
class LedgerJournal : private InMemory, public SharedLedger {
protected:
    void SetUp() override {
        SharedLedger::SetUp();
        // The next login finishes a step through the function registered for its operation, so
        // without this the sweep would have nothing to resume with.
        transfer::register_ledger_rerunners();
    }
    void TearDown() override {
        // The registrations are global and would otherwise outlive the fixture and be seen by
        // later tests.
        for (auto op : {transfer::meal_use_operation, transfer::adjustments_operation,
                        transfer::receipts_operation, transfer::reroll_operation})
            core::unregister_rerunner(op);
        SharedLedger::TearDown();
    }
    // The text expected for a step that was finished afterwards. Path and day must match the
    // import under test: its code and the first day of its period, so a test with another start
    // date needs another record.
    std::string completed(std::string_view operation) {
        core::JournalRecord r;
        r.operation = std::string(operation);
        r.path = "1121 ";
        r.day = "20030505";
        return core::completed_text(r);
    }
};

TEST_F(LedgerJournal, ReceiptsKilledAtEveryWriteAreFinishedAtTheNextLogin) {
    const LedgerImport in = import("20030505", "20030506");
    // Arming comes immediately before the import, so the writes counted as kill points are the
    // import's. The folders name both ledgers, so the kills reach the replacement and the roll in
    // each; tofu on the 6th also brings a new item into them.
    killsweep::sweep(
        root(),
        [in](const std::function<void()>& arm) {
            arm();
            transfer::import_receipts(in, {{"20030505", key("쌀"), "SCH0001", 4},
                                           {"20030506", key("두부"), "SCH0002", 2}});
        },
        completed(transfer::receipts_operation));
}

TEST_F(LedgerJournal, AdjustmentsKilledAtEveryWriteAreFinishedAtTheNextLogin) {
    fs::create_directories(temp());
    make(temp(), datastore::Folder::work, "sfdbf4", "tsfdbf4");
    add(temp() / "tsfdbf4.dbf", transfertest::day("20030506") + transfertest::key("두부") +
                                    std::vector<Field>{{"input", "3"}, {"smemo", "조정"}});
    LedgerImport in = import("20030505", "20030506");
    // Asked for explicitly, so that the writes of the roll are among those the sweep interrupts.
    in.reroll = true;
    const fs::path staged = temp() / "tsfdbf4.dbf";
    killsweep::sweep(
        root(),
        [in, staged](const std::function<void()>& arm) {
            arm();
            transfer::import_adjustments(in, staged);
        },
        completed(transfer::adjustments_operation));
}

}  // namespace
