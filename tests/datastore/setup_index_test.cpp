// The whole set-up run on real folders: what a first run leaves, what a
// second run changes, the clean-up of deleted and blank-key rows, the
// restore from the safety copies, the common folders and the error handling.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "datastore/catalogue.h"
#include "datastore/common_folders.h"
#include "datastore/creation.h"
#include "datastore/setup.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "support/cdx_check.h"
#include "support/cdx_oracle.h"
#include "support/oracle.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;
using datastore::SetupControl;
using xbase::K;

// Stands in for the set-up window. It draws nothing and keeps each bar width and each text in the
// order the run sends them, so a test can check the sequence, repeats included, and not just the
// final state.
struct Recorder : datastore::SetupSink {
    std::vector<int> bars;
    std::vector<std::pair<SetupControl, std::string>> texts;
    void set_bar(int width) override { bars.push_back(width); }
    void set_text(SetupControl c, const std::string& t) override { texts.emplace_back(c, t); }
};

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string and no error, so a check that relies on the content also needs the file to exist.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works in its own program folder and drives the real set-up through run(). The login
// window is replaced by hooks that note their calls in events, while last keeps what the window
// was shown. The helpers open the tables on disk themselves, so the checks read the files and not
// the run's own state.
class SetupRunTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // All hooks are emptied before two are set, so error_service starts unset in each test and
        // only the test that needs it installs one.
        datastore::setup_hooks() = {};
        datastore::setup_hooks().create_login = [this](const std::string& s) {
            events.push_back("login:" + s);
        };
        datastore::setup_hooks().show_login = [this] { events.push_back("show"); };
    }
    void TearDown() override {
        // The hooks hold lambdas that capture this fixture, and one test adds a lambda that
        // captures a local vector. They live in a global, so they must go before the fixture does,
        // or a later call would reach dead objects.
        datastore::setup_hooks() = {};
        ProgramFolder::TearDown();
    }
    fs::path base() const { return root() / "basedata"; }
    fs::path work() const { return root() / "workdata" / "talvik"; }

    // Every run gets a fresh Recorder, so last holds the texts and bars of one run and not a sum
    // of several. When setup_run throws, the assignment is skipped and last still describes the
    // run before.
    bool run(int mode) {
        Recorder r;
        const bool ok = datastore::setup_run(mode, r);
        last = r;
        return ok;
    }
    // Live rows of a table (deleted ones marked "*"), fields joined by "|".
    std::vector<std::string> rows(const fs::path& dbf, bool with_deleted = true) {
        // Walks by record number from 1, with no order set, so the result is the physical order of
        // the rows and not the order of a tag. Tests use this to see what packing left behind.
        auto t = xbase::Table::open(dbf);
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            if (t->deleted() && !with_deleted) continue;
            std::string line = t->deleted() ? "*" : "";
            for (std::size_t f = 0; f < t->fields().size(); ++f) {
                // Memo and general fields are left out together with their separator, so the
                // position of a value in the joined line can be lower than its field number.
                if (t->field(static_cast<int>(f)).type == 'M' ||
                    t->field(static_cast<int>(f)).type == 'G')
                    continue;
                const std::string v = t->str(static_cast<int>(f));
                const bool num = t->field(static_cast<int>(f)).type == 'N';
                // Numbers are trimmed on both sides because they are stored right-aligned. Other
                // values lose only their trailing blanks, so a leading blank that belongs to the
                // data still shows, as in "||| 총액|4$| 총액". The text is turned from code page 949
                // into UTF-8 to match the literals of this source.
                line += (f ? "|" : "") + xbase::from_cp949(num ? xbase::trim(v) : xbase::rtrim(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> tags(const fs::path& dbf) { return xbase::Table::open(dbf)->tags(); }
    void add_rows(const fs::path& dbf,
                  const std::vector<std::map<std::string, std::string>>& values,
                  const std::set<std::size_t>& deleted = {}) {
        // Rows go in at the end, and fields not named in the map stay blank, which is how the
        // tests make blank-key rows. The numbers in deleted count from 0 within values, not record
        // numbers: {2} marks the third row passed. The mark leaves the row in the file until
        // something packs it.
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (std::size_t i = 0; i < values.size(); ++i) {
            t->append_blank();
            for (const auto& [k, v] : values[i]) t->replace(k, xbase::to_cp949(v));
            if (deleted.count(i)) t->remove();
        }
    }
    // Every file under the program folder with its bytes (tempx and the
    // index files aside).
    std::map<std::string, std::string> contents() {
        // Keys are paths relative to the program folder with forward slashes, so the "tempx/"
        // prefix test works on any platform. Comparing two of these maps finds an added file, a
        // lost file and a single changed byte alike.
        std::map<std::string, std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(root())) {
            if (!e.is_regular_file()) continue;
            const auto rel = fs::relative(e.path(), root()).generic_string();
            if (rel.starts_with("tempx/") || e.path().extension() == ".cdx") continue;
            s[rel] = bytes_of(e.path());
        }
        return s;
    }
    std::vector<std::string> events;
    Recorder last;
};

TEST_F(SetupRunTest, AFirstRunInAnEmptyFolderMakesTheTablesTagsAndDefaults) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_EQ(events, (std::vector<std::string>{"login:", "show"}));

    // Every base and work table of the catalogue, with its tags in order.
    const datastore::TableNames names;
    // A catalogue name is not always a file name: the entry "<orderfile>" is the table ctfood on
    // disk. file_name with default TableNames does that translation. Tags are compared as a
    // vector, so their order in the index counts as well as their names.
    for (const auto& def : datastore::catalogue()) {
        if (def.folder == Folder::tempx || def.name == "lconfiga") continue;
        const fs::path folder = def.folder == Folder::program ? root()
                                : def.folder == Folder::base  ? base()
                                                              : work();
        const fs::path dbf = folder / (datastore::file_name(def, names) + ".dbf");
        ASSERT_TRUE(fs::exists(dbf)) << dbf;
        std::vector<std::string> want;
        for (const auto& t : def.tags) want.push_back(t.name);
        EXPECT_EQ(tags(dbf), want) << dbf;
    }
    // tempx holds exactly the templates of the catalogue, empty.
    std::set<std::string> in_tempx, want_tempx;
    // Both sides are sets of names, so the comparison fails on a table too many as well as on one
    // missing. Only .dbf files count here, since a template may bring index and memo files with
    // it.
    for (const auto& e : fs::directory_iterator(root() / "tempx"))
        if (e.path().extension() == ".dbf") in_tempx.insert(e.path().stem().string());
    for (const auto& def : datastore::catalogue())
        if (def.folder == Folder::tempx) want_tempx.insert(def.name);
    EXPECT_EQ(in_tempx, want_tempx);
    for (const auto& name : in_tempx)
        EXPECT_EQ(xbase::Table::open(root() / "tempx" / (name + ".dbf"))->record_count(), 0u);
    EXPECT_EQ(tags(root() / "tempx" / "sfrep111.dbf"), (std::vector<std::string>{"sfrep111"}));
    EXPECT_TRUE(tags(root() / "tempx" / "sfrep11.dbf").empty());

    // Default rows.
    const auto tmpl = rows(base() / "sfdbf4a.dbf");
    // Row numbers in the vector start at 0, so tmpl[1] is the second record. The same 38 rows are
    // expected in two further tables below, one in the base folder and one in the work folder.
    ASSERT_EQ(tmpl.size(), 38u);
    EXPECT_EQ(tmpl[1], "|||유치원|0#유치원| 유||||||9||1");
    EXPECT_EQ(tmpl[33], "||| 총액|4$| 총액||||||B||1");
    EXPECT_EQ(rows(base() / "sfel224a.dbf"), tmpl);
    EXPECT_EQ(rows(work() / "sfdbf4a1.dbf"), tmpl);
    const auto company = rows(base() / "huncstmr.dbf");
    ASSERT_EQ(company.size(), 1u);
    EXPECT_NE(company[0].find("CA00001"), std::string::npos);
    EXPECT_EQ(rows(base() / "cttel.dbf").size(), 4u);
    EXPECT_EQ(rows(base() / "ctmail.dbf").size(), 2u);
    EXPECT_EQ(rows(base() / "ctweb.dbf").size(), 2u);
    const auto cats = rows(base() / "cscode4.dbf");
    ASSERT_EQ(cats.size(), 10u);
    EXPECT_EQ(cats[0], "식품업체|AA|0");
    EXPECT_EQ(cats[2], "시설업체|CA|1");
    for (const char* empty : {"cscode4c", "posddds", "adposddd", "bdposddd", "asort", "prclista",
                              "ctfood", "sfdbf5", "sfdbf3", "sfdbf9"})
        EXPECT_TRUE(rows(base() / (std::string(empty) + ".dbf")).empty()) << empty;
    EXPECT_EQ(xbase::Table::open(base() / "sfdbf5a.dbf")->fields().size(), 53u);

    // 40 nutrient columns, 15 in force, column 10 vitamin D and 22 fat.
    std::vector<std::string> columns;
    // The prefix "s" takes in both kinds of column. A column in force has id1 "s@", while one not
    // in force has "s " and reads back as "s" because rows() cuts trailing blanks. Column n sits
    // at index n - 1, so columns[9] is column 10.
    for (const auto& r : rows(root() / "lconfig.dbf"))
        if (r.starts_with("s")) columns.push_back(r);
    ASSERT_EQ(columns.size(), 40u);
    EXPECT_EQ(std::count_if(columns.begin(), columns.end(),
                            [](const std::string& r) { return r.starts_with("s@"); }),
              15);
    EXPECT_EQ(columns[9], "s@|표준영양성분|10|비타민D,I.U.|vd");
    EXPECT_EQ(columns[21], "s|표준영양성분|22|지방,g|fat");
    EXPECT_EQ(rows(root() / "olist.dbf").size(), 0u);

    // The bar after each numbered step, then reset by the common steps.
    std::vector<int> ends;
    // With 330 * n / 10 the expected widths are 33, 66, 99 and so on up to 363 for the eleventh
    // step.
    for (int n = 1; n <= 11; ++n) ends.push_back(330 * n / 10);
    auto it = last.bars.begin();
    for (int want : ends) {
        // The search goes on from the last match, so the widths must come in this order, but other
        // widths may lie between them. Starting at the match itself does no harm because the
        // wanted widths all differ.
        it = std::find(it, last.bars.end(), want);
        ASSERT_NE(it, last.bars.end()) << want;
    }
    // Checked before the next line reads through the iterator: if 363 were the last width sent,
    // there would be nothing after it to look at.
    ASSERT_NE(std::next(it), last.bars.end());
    EXPECT_EQ(*std::next(it), 0);
    EXPECT_EQ(last.bars.back(), 0);

    // A second run changes no content.
    const auto before = contents();
    ASSERT_TRUE(run(2));
    EXPECT_EQ(contents(), before);
}

TEST_F(SetupRunTest, TheSupportLineIsWrittenWithItsDefaultsAndKeptOnceSet) {
    struct Case {
        const char* phone;  // MORVA_SUPPORT_PHONE, nullptr unset
        const char* number_row;
        const char* area_row;
    };
    // The number is stored twice, whole in the last field and without its area part in the field
    // before it: 031-123-4567 gives 123-4567 and 031-123-4567. With the variable unset, zeros fill
    // both in the same pattern. The area row stays blank in either case.
    const Case cases[] = {
        {nullptr, "z@|지원전화||0000-0000|000-0000-0000", "z@|지원지역|||"},
        {"031-123-4567", "z@|지원전화||123-4567|031-123-4567", "z@|지원지역|||"},
    };
    auto support_rows = [&] {
        std::vector<std::string> out;
        for (const auto& r : rows(root() / "lconfig.dbf"))
            if (r.starts_with("z@|지원")) out.push_back(r);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone ? c.phone : "unset");
        // A run leaves lconfig open in the global work areas. It is closed and both its files are
        // removed, so that each case starts without stored settings and the run has to write the
        // defaults again. In the first case there are no files yet, which fs::remove accepts.
        xbase::WorkAreas::global().close_all();
        for (const char* f : {"lconfig.dbf", "lconfig.cdx"}) fs::remove(root() / f);
        if (c.phone)
            ::setenv("MORVA_SUPPORT_PHONE", c.phone, 1);
        else
            ::unsetenv("MORVA_SUPPORT_PHONE");
        ASSERT_TRUE(run(2));
        EXPECT_EQ(support_rows(), (std::vector<std::string>{c.number_row, c.area_row}));
    }
    // What the user set stays at the next run.
    xbase::WorkAreas::global().close_all();
    {
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        // The order has to be set before the seek, which looks the key up in the tag in force. The
        // found record is then the current one, and replace writes to it.
        t->set_order("lc");
        ASSERT_TRUE(t->seek(core::lconfig_key("z@", xbase::K("지원전화"))));
        t->replace("model", "555-0100");
    }
    ::unsetenv("MORVA_SUPPORT_PHONE");
    // The variable is unset again, so writing the defaults anew would give 0000-0000 and
    // 000-0000-0000. The expected row keeps both the 555-0100 typed in and the 031-123-4567 stored
    // by the previous run.
    ASSERT_TRUE(run(2));
    EXPECT_EQ(support_rows(), (std::vector<std::string>{"z@|지원전화||555-0100|031-123-4567",
                                                        "z@|지원지역|||"}));
}

TEST_F(SetupRunTest, DeletedAndBlankKeyRowsGoAndTheTagsWalkRight) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    // Four rows, of which two must go: the second has a blank foodstuff and the third is marked
    // deleted. The first and fourth are out of date order on purpose of the index check below:
    // packing has to keep them as they lie, while the tag has to turn them round.
    add_rows(work() / "sfdbf2.dbf",
             {{{"yyyy", "2003"}, {"mm", "05"}, {"dd", "09"}, {"foodstuffs", "쌀"}},
              {{"yyyy", "2003"}, {"mm", "05"}, {"dd", "07"}, {"foodstuffs", ""}},
              {{"yyyy", "2003"}, {"mm", "05"}, {"dd", "08"}, {"foodstuffs", "보리"}},
              {{"yyyy", "2003"}, {"mm", "05"}, {"dd", "01"}, {"foodstuffs", "콩"}}},
             {2});
    add_rows(work() / "sfdbf1.dbf",
             {{{"yyyy", "2003"}, {"mm", "05"}, {"dd", "07"}, {"n", "1"}},
              {{"yyyy", "2003"}, {"mm", "05"}, {"dd", "06"}, {"n", "2"}, {"menu", "밥"}}});
    // The three cases of the class rule: 7 is neither 1 nor 5 and becomes 5, 1 stays, and a blank
    // becomes 5 too. Read in record order that makes "515".
    add_rows(work() / "sfdbf41.dbf", {{{"foodstuffs", "쌀"}, {"ssort", "7"}},
                                      {{"foodstuffs", "콩"}, {"ssort", "1"}},
                                      {{"foodstuffs", "팥"}, {"ssort", ""}}});
    // The same class 7 in this table must come through the run unchanged, because the rule applies
    // to sfdbf41 and not here.
    add_rows(work() / "sfdbf4b1.dbf", {{{"foodstuffs", "종이컵"}, {"ssort", "7"}}});
    // Only the name is filled in and the code stays blank, so the run drops the row and the
    // company row made by the first run is the one left.
    add_rows(base() / "huncstmr.dbf", {{{"ctname1", "빈코드"}}});
    ASSERT_TRUE(run(2));

    EXPECT_EQ(rows(work() / "sfdbf2.dbf"),
              (std::vector<std::string>{"2003|05|09|||쌀|||||||", "2003|05|01|||콩|||||||"}));
    EXPECT_EQ(rows(work() / "sfdbf1.dbf").size(), 2u);  // a blank dish stays
    // Stock per item: classes other than 1 and 5 become 5 (record order).
    auto t41 = xbase::Table::open(work() / "sfdbf41.dbf");
    std::string got41;
    for (std::uint32_t r = 1; r <= t41->record_count(); ++r) {
        t41->go(r);
        got41 += t41->str("ssort");
    }
    EXPECT_EQ(got41, "515");
    auto b1 = xbase::Table::open(work() / "sfdbf4b1.dbf");
    b1->go_top();
    EXPECT_EQ(b1->str("ssort"), "7");
    EXPECT_EQ(rows(base() / "huncstmr.dbf").size(), 1u);

    // The independent reader sees both rows in date order under tag sfdbf2.
    ASSERT_TRUE(testsupport::perl_xbase_available());
    // After packing, the row of 9 May is record 1 and the row of 1 May is record 2. The walk
    // through the tag must therefore give 20030501 with record 2 first, then 20030509 with record
    // 1. This reader expects the tag name in capitals.
    const auto walk = testsupport::perl_cdx_walk(work() / "sfdbf2.cdx", "SFDBF2");
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[0], (std::pair<std::string, std::uint32_t>{"20030501", 2}));
    EXPECT_EQ(walk[1], (std::pair<std::string, std::uint32_t>{"20030509", 1}));
    EXPECT_TRUE(testsupport::check_cdx_file(work() / "sfdbf2.cdx").problems.empty());
    EXPECT_EQ(testsupport::perl_cdx_tags(work() / "sfdbf41.cdx"),
              (std::vector<std::string>{"SFDBF41", "SFDBF41S"}));
}

TEST_F(SetupRunTest, ModeOneBringsTheSafetyCopiesBackOverDamagedTables) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    add_rows(base() / "sfdbf9.dbf", {{{"menu", "김치찌개"}}, {{"menu", "된장국"}}});
    add_rows(base() / "huncstmr.dbf", {{{"ctname1", "농협"}, {"ctcode4", "AA00001"}}});
    fs::create_directories(root() / "tbackup");
    // Only the table and memo files are copied, not the index, so the tag found on the restored
    // table has to be built by the run. copy_file throws when its source is missing, so both
    // tables need a memo file at this point.
    for (const char* ext : {".dbf", ".fpt"}) {
        fs::copy_file(base() / (std::string("sfdbf9") + ext),
                      root() / "tbackup" / (std::string("sfdbf9") + ext));
        fs::copy_file(base() / (std::string("huncstmr") + ext),
                      root() / "tbackup" / (std::string("huncstmr") + ext));
    }
    fs::remove(root() / "tbackup" / "huncstmr.fpt");  // incomplete: not restored
    // The dish table is damaged; the company table lost a row.
    testsupport::write_file(base() / "sfdbf9.dbf", "garbage");
    {
        // The last record is the 농협 row added above. It is only marked deleted here, and the run
        // then packs it. The copy in tbackup still holds two rows, so the count of 1 expected
        // later shows that the incomplete copy was not brought back.
        auto t = xbase::Table::open(base() / "huncstmr.dbf", xbase::OpenMode::exclusive);
        t->go_bottom();
        t->remove();
    }
    ASSERT_TRUE(run(1));
    EXPECT_EQ(rows(base() / "sfdbf9.dbf"), (std::vector<std::string>{"김치찌개", "된장국"}));
    EXPECT_EQ(tags(base() / "sfdbf9.dbf"), (std::vector<std::string>{"sfdbf9"}));
    EXPECT_EQ(rows(base() / "huncstmr.dbf").size(), 1u);
    EXPECT_FALSE(fs::exists(base() / "sfdbf9.dbf.old"));
}

// An intake table made from sfdbf5a has memo fields; a safety copy of it
// written without its memo file (an older clean exit) is not restored over
// it, in mode 1 or when the table is missing.
TEST_F(SetupRunTest, ASafetyCopyWithoutItsMemoFileNeverCostsTheTableItsMemo) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    fs::path intake;
    // Looks for an intake table by the shape of its name, leaving out sfdbf5a itself. The order of
    // a directory walk is not fixed, so with several matches any one of them may be used, and the
    // test must hold for each.
    for (const auto& e : fs::directory_iterator(base())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("sf") && name.ends_with("5a.dbf") && name != "sfdbf5a.dbf")
            intake = e.path();
    }
    ASSERT_FALSE(intake.empty());
    const fs::path memo = fs::path(intake).replace_extension(".fpt");
    ASSERT_TRUE(fs::exists(memo));
    add_rows(intake, {{{"foodstuffs", "쌀"}}});
    fs::create_directories(root() / "tbackup");
    // The copy is taken after the row was added and holds the same single row as the table. A
    // restore would thus not show in the row count; the memo file is what tells the two outcomes
    // apart.
    fs::copy_file(intake, root() / "tbackup" / intake.filename());
    ASSERT_TRUE(run(1));
    EXPECT_TRUE(fs::exists(memo));
    EXPECT_EQ(rows(intake).size(), 1u);

    // Missing from the base folder: made from sfdbf5a, whole, instead.
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
        fs::remove(fs::path(intake).replace_extension(ext));
    ASSERT_TRUE(run(2));
    EXPECT_TRUE(fs::exists(memo));
    EXPECT_NO_THROW(xbase::Table::open(intake));
}

TEST_F(SetupRunTest, ADamagedTableIsReportedByNameAndTheRunGoesOn) {
    ASSERT_TRUE(run(2));
    testsupport::write_file(work() / "sfdbf1.dbf", "not a table at all");
    testsupport::DialogScript dialogs;
    // The answer is queued before the run, because the message comes up while setup_run is still
    // working.
    dialogs->answer(platform::Answer::ok);
    EXPECT_FALSE(run(2));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // The message names the step first, then has the error number on a line of its own, and also
    // contains the name of the table. A damaged table makes run() return false, where other errors
    // come out as exceptions.
    EXPECT_EQ(dialogs->asked()[0].title, "오류가 발견되었습니다.");
    EXPECT_TRUE(dialogs->asked()[0].text.starts_with("sfdo1,"));
    EXPECT_NE(dialogs->asked()[0].text.find("\n15\n"), std::string::npos);
    EXPECT_NE(dialogs->asked()[0].text.find("sfdbf1"), std::string::npos);
    EXPECT_FALSE(fs::exists(root() / "olist.dbf"));  // the next start repairs
    // sfdbf2 still has its tag, although the table that failed, sfdbf1, lies in the same folder.
    EXPECT_EQ(tags(work() / "sfdbf2.dbf"), (std::vector<std::string>{"sfdbf2"}));
    EXPECT_TRUE(xbase::deleted_hidden());
}

TEST_F(SetupRunTest, AnyOtherErrorIsReportedAndRaised) {
    ASSERT_TRUE(run(2));
    std::vector<std::string> reported;
    // Place, number and message are joined with bars into one string, so the check for
    // "|1705|asort" covers the number and the start of the message together. With this hook set,
    // the error arrives here instead of in a dialog.
    datastore::setup_hooks().error_service = [&](const std::string& place, int n,
                                                 const std::string& m) {
        reported.push_back(place + "|" + std::to_string(n) + "|" + m);
    };
    // Held by another open: the exclusive open of the rebuild fails.
    auto holder = xbase::Table::open(base() / "asort.dbf", xbase::OpenMode::shared);
    try {
        run(2);
        // FAIL returns from the test at once, so the checks on the report below are reached only
        // after the exception was caught.
        FAIL() << "no error raised";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.code(), xbase::errc::file_in_use);
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].starts_with("sfdo11,"));
    EXPECT_NE(reported[0].find("|1705|asort"), std::string::npos);
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_EQ(events.back(), "show");  // the window closed all the same
}

TEST_F(SetupRunTest, ModeZeroShowsItsLocalisedTextsAndWaits) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    // A row with a blank foodstuff, which a run in mode 2 would drop. It serves as the mark for
    // whether mode 0 touched the data before Continue was pressed.
    add_rows(work() / "sfdbf2.dbf", {{{"foodstuffs", ""}}});
    Recorder r;
    {
        // The form is driven by hand in the order load, init, destroy instead of through
        // setup_run, which makes it possible to stop before Continue. The inner block ends its
        // life before the results are compared.
        datastore::SetupRun form(0, r);
        form.load();
        form.init();
        form.destroy();  // Exit before Continue
    }
    const std::vector<std::pair<SetupControl, std::string>> form = {
        {SetupControl::caption, K("색인작성")},
        {SetupControl::label1, K("색인작성")},
        {SetupControl::label2, K("각종 데이타 파일의 색인을 재 작성합니다.")},
        {SetupControl::label3, K("색인 재작성")},
        {SetupControl::command1, K("진행")},
        {SetupControl::command2, K("취소")}};
    // The expected sequence is the six form texts, two status lines on the check of the files, and
    // the six form texts once more. Comparing whole vectors also catches a text sent twice or to
    // the wrong control.
    std::vector<std::pair<SetupControl, std::string>> want = form;
    want.push_back({SetupControl::label3, K("데이타 파일을 점검하고 있습니다 ....")});
    want.push_back({SetupControl::label3, K("데이타 파일을 점검하고 있습니다 .... lconfig.dbf")});
    want.insert(want.end(), form.begin(), form.end());
    EXPECT_EQ(r.texts, want);
    // None of the step widths of a full run, 33, 66 and so on, may turn up here: only the opening
    // checks move the bar before it goes back to 0.
    EXPECT_EQ(r.bars, (std::vector<int>{30, 15, 210, 270, 0}));
    EXPECT_EQ(rows(work() / "sfdbf2.dbf").size(), 1u);  // nothing packed
}

// The repair and the restore show the form in the language of the
// installation from their first line, the first run (no tables yet, so the
// program's language) included.
TEST_F(SetupRunTest, TheRepairAndTheRestoreSpeakTheStoredLanguage) {
    testsupport::DialogScript dialogs;
    // Picks the texts of one control and keeps their order and repeats. That is why a caption set
    // twice is expected as two equal entries.
    auto shown = [](const Recorder& r, SetupControl c) {
        std::vector<std::string> out;
        for (const auto& [control, text] : r.texts)
            if (control == c) out.push_back(text);
        return out;
    };
    core::g().clanguage = "local";
    ASSERT_TRUE(run(2));  // the first run: nothing exists yet
    EXPECT_EQ(shown(last, SetupControl::caption),
              (std::vector<std::string>{K("색인작성"), K("색인작성")}));
    EXPECT_EQ(shown(last, SetupControl::command2),
              (std::vector<std::string>{K("취소"), K("취소")}));
    EXPECT_EQ(
        shown(last, SetupControl::label1),
        (std::vector<std::string>{K("색인작성"), K("색인작성"), K("우편번호정리"), K("색인작성")}));
    const auto korean_status = shown(last, SetupControl::label3);
    ASSERT_GE(korean_status.size(), 3u);
    EXPECT_EQ(korean_status[1], K("데이타 파일을 점검하고 있습니다 ...."));
    // No status line may slip into English. Texts are held in code page 949, so the failure
    // message converts them to be readable.
    for (const auto& text : korean_status)
        EXPECT_EQ(text.find("checking"), std::string::npos) << xbase::from_cp949(text);
    // The login that follows reads its texts as every later start does.
    ASSERT_NE(xbase::WorkAreas::global().find("ldefine"), nullptr);
    EXPECT_EQ(core::ymdc().lymdc3(1), K("일"));

    // An installation in English: from the language record on, English.
    {
        auto& areas = xbase::WorkAreas::global();
        areas.close_all();
        auto& lc = areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        ASSERT_TRUE(lc.seek(core::lconfig_key("z@", "language")));
        // The language is changed in the stored record only. Closing the areas before and after
        // makes the change go through a fresh open of the table and leaves the coming run to open
        // lconfig itself.
        lc.replace("modelid", "english");
        areas.close_all();
    }
    for (const char* ext : {".dbf", ".cdx"}) fs::remove(base() / (std::string("adposddd") + ext));
    core::g().clanguage = "local";  // the start-up has not read it
    ASSERT_TRUE(run(1));
    EXPECT_EQ(shown(last, SetupControl::label1),
              (std::vector<std::string>{"Reindex", "Reindex", "Postal Codes", "Reindex"}));
    // The global was set to "local" just before the run, so "english" can only have come from the
    // record in lconfig.
    EXPECT_EQ(core::g().clanguage, "english");
    EXPECT_EQ(shown(last, SetupControl::caption), (std::vector<std::string>{"Reindex", "Reindex"}));
    EXPECT_EQ(shown(last, SetupControl::command1),
              (std::vector<std::string>{"Continue", "Continue"}));
    EXPECT_EQ(shown(last, SetupControl::label3),
              (std::vector<std::string>{"Reindexing", "checking up on database files ....",
                                        "checking up on database files .... lconfig.dbf",
                                        "Reindexing", "Order-Reindexing"}));
}

// Every table of tempx: its fields, its tags and its row count.
std::map<std::string, std::string> templates_in(const fs::path& tempx) {
    // Turns each table into one line of text that can be compared with ==. A character field id1
    // of width 2 becomes "id1 C2.0,", followed by the tags with their expressions and the row
    // count. A changed layout, a lost tag or a leftover row all show as a different text.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(tempx)) {
        const std::string ext = xbase::ascii_lower(e.path().extension().string());
        if (ext != ".dbf") {
            // Index and memo files belong to a table and are passed over. A file of any other kind
            // in tempx fails the test but does not stop the walk.
            EXPECT_TRUE(ext == ".cdx" || ext == ".fpt") << e.path();
            continue;
        }
        auto t = xbase::Table::open(e.path());
        std::string text;
        for (const auto& f : t->structure())
            text += f.name + " " + f.type + std::to_string(f.width) + "." +
                    std::to_string(f.decimals) + ",";
        text += " tags:";
        for (const auto& tag : t->tags()) text += tag + "=" + t->tag_expression(tag) + ",";
        text += " rows:" + std::to_string(t->record_count());
        out[e.path().stem().string()] = text;
    }
    return out;
}

TEST_F(SetupRunTest, EveryRunLeavesEveryTemplateInTempxEmpty) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    const fs::path tempx = root() / "tempx";
    // Taken right after a first run, this is the state every later case has to return to. The
    // count against the catalogue below makes sure that the yardstick itself is complete.
    const auto want = templates_in(tempx);
    std::size_t in_catalogue = 0;
    for (const auto& def : datastore::catalogue()) in_catalogue += def.folder == Folder::tempx;
    ASSERT_EQ(want.size(), in_catalogue);

    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"mode 0, Continue", [&] { ASSERT_TRUE(run(0)); }},
        {"mode 0, Exit before Continue",
         [&] {
             Recorder r;
             datastore::SetupRun form(0, r);
             form.load();
             form.init();
             form.destroy();
         }},
        {"mode 1", [&] { ASSERT_TRUE(run(1)); }},
        {"mode 2", [&] { ASSERT_TRUE(run(2)); }},
        // A new work path, chosen in the login: the base folder's tables are
        // left alone, the templates of the ordering screens made all the same.
        {"mode 4",
         [&] {
             // Stands last among the cases because it moves the global work path to a subfolder
             // and does not put it back. The cases before it thus run on the usual work folder.
             core::g().ldir(2) = "workdata\\talvik\\lunch\\";
             fs::create_directories(work() / "lunch");
             ASSERT_TRUE(run(4));
             EXPECT_TRUE(fs::exists(work() / "lunch" / "sfdbf1.dbf"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What screens leave: a window copy, rows in a template, a template gone.
        ASSERT_TRUE(fs::exists(tempx / "mmen0000.dbf"));
        // copy_file throws when the target exists, so this line also needs the previous case to
        // have cleared its mmen3.dbf away. Each round starts from what the last one left.
        fs::copy_file(tempx / "mmen0000.dbf", tempx / "mmen3.dbf");
        add_rows(tempx / "mmen0000.dbf", {{{"menu", "밥"}}});
        fs::remove(tempx / "huncstmr1.dbf");
        fs::remove(tempx / "huncstmr1.cdx");
        // Inside the lambdas run means the fixture's method, not this member. An ASSERT there
        // leaves only the lambda, so the comparison below is made even after a failed run.
        c.run();
        const auto got = templates_in(tempx);
        std::set<std::string> names, want_names;
        for (const auto& [name, text] : got) names.insert(name);
        for (const auto& [name, text] : want) want_names.insert(name);
        // The names are compared on their own first, which reports an extra or missing template
        // clearly. The loop below then skips unknown names, since want.at would throw on them.
        EXPECT_EQ(names, want_names);
        for (const auto& [name, text] : got) {
            if (want.count(name)) {
                EXPECT_EQ(text, want.at(name)) << name;
            }
        }
    }
}

// Tables of earlier layouts, each put in place of its current one and taken
// over by the run's own step.
TEST_F(SetupRunTest, EveryLayoutMigrationRunsInItsStepAndKeepsTheRows) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    const fs::path dayrep = root() / "workdata" / "dayrep1";
    {
        // The previous run left lconfig open in its work area, so the row is added there. It names
        // dayrep1 as the common folder for the day reports, and the next run creates that folder
        // under workdata.
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", K("공통경로일지"));
        lc.replace("modelid", "dayrep1");
    }
    ASSERT_TRUE(run(2));  // the common day-report folder with its tables

    const std::string nutrients = K("표준영양성분");
    // Finds a nutrient column by its key and returns its two texts joined by a bar, such as
    // "지방,g|fat" without the code page conversion. It also leaves lconfig standing on that record,
    // which spoil relies on.
    auto column = [&](const char* id1, const char* id2) {
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        lc.set_order("lc");
        EXPECT_TRUE(lc.seek(core::lconfig_key(id1, nutrients, id2))) << id2;
        return std::string(xbase::rtrim(lc.str("model"))) + "|" +
               std::string(xbase::rtrim(lc.str("modelid")));
    };
    auto spoil = [&](const char* id1, const char* id2) {
        // Called for its seek alone: it moves lconfig to the column, and the two replaces below
        // then overwrite that record.
        column(id1, id2);
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        lc.replace("model", "old");
        lc.replace("modelid", "old");
    };
    // Thirteen fields fn, aa and bb to ll: the daily log of earlier versions.
    xbase::Structure old_log = {{"fn", 'C', 8, 0}, {"aa", 'C', 24, 0}};
    for (const char* n : {"bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll"})
        old_log.push_back({n, 'C', 10, 0});
    auto renamed = [](xbase::Structure s, std::size_t field, std::size_t keep) {
        // The structure comes in by value, so cutting and renaming leave the catalogue's
        // definition alone. The field number must be below keep: renamed(fields, 6, 9) keeps nine
        // fields and gives the seventh the name oldname.
        s.resize(keep);
        s[field].name = "oldname";
        return s;
    };
    const auto& intake = datastore::table_def(Folder::base, "sfdbf5a");
    const auto& order_file = datastore::table_def(Folder::base, "<orderfile>");
    const auto& daily_log = datastore::table_def(Folder::work, "sfrep3");
    const auto& foodstuffs = datastore::table_def(Folder::base, "sfdbf5");

    // Each row's first field and one more field are written; the daily log
    // carries its fields by name, the rest by position.
    struct Case {
        const char* what;
        fs::path folder;
        const char* table;
        xbase::Structure old;
        const datastore::TableDef* now;
        int carried;  // the second field written, the same in both layouts
        std::function<void()> before, after;
    } cases[] = {
        {"sfdo51: foodstuff master", base(), "sfdbf5", renamed(foodstuffs.fields, 0, 53),
         &foodstuffs, 1,
         [&] {
             // The folder is made in this first case, and the next one copies into it without
             // making it, so their order matters. The copy has the old layout and must be gone
             // after the run, or a restore in mode 1 would have old fields to bring back.
             fs::create_directories(root() / "tbackup");
             fs::copy_file(base() / "sfdbf5.dbf", root() / "tbackup" / "sfdbf5.dbf");
         },
         [&] { EXPECT_FALSE(fs::exists(root() / "tbackup" / "sfdbf5.dbf")); }},
        {"sfdo5a1: the standard's intake table", base(), "sfel225a",
         renamed(intake.fields, 0, 43), &intake, 1,
         [&] { fs::copy_file(base() / "sfel225a.dbf", root() / "tbackup" / "sfel225a.dbf"); },
         [&] { EXPECT_FALSE(fs::exists(root() / "tbackup" / "sfel225a.dbf")); }},
        {"sfdo5a2: the intake table, then the nutrient columns", base(), "sfdbf5a",
         renamed(intake.fields, 0, 43), &intake, 1, [&] { spoil("s@", "03"); },
         [&] { EXPECT_NE(column("s@", "03"), "old|old"); }},
        {"sfdo81: the order file", base(), "ctfood", renamed(order_file.fields, 6, 9),
         &order_file, 1, {}, {}},
        {"sfdo63: the daily log", work(), "sfrep3", old_log, &daily_log, 12,
         [&] {
             spoil("s@", "10");
             spoil("s ", "22");
             spoil("s@", "03");  // left alone: only columns 10 and 22 are put right
         },
         [&] {
             EXPECT_EQ(column("s@", "10"), K("비타민D,I.U.") + "|vd");
             EXPECT_EQ(column("s ", "22"), K("지방,g") + "|fat");
             EXPECT_EQ(column("s@", "03"), "old|old");
         }},
        {"do43: the common daily log", dayrep, "sfrep3", old_log, &daily_log, 12,
         [&] { spoil("s@", "10"); },
         [&] { EXPECT_EQ(column("s@", "10"), K("비타민D,I.U.") + "|vd"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dbf = c.folder / (std::string(c.table) + ".dbf");
        // Memo and index go with the table, so no file of the current layout is left beside the
        // old one that takes its place.
        for (const char* ext : {".dbf", ".fpt", ".cdx"})
            fs::remove(c.folder / (std::string(c.table) + ext));
        xbase::Table::create(dbf, c.old);
        {
            auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
            for (const char* key : {"A1", "B2", "C3"}) {
                // The key goes into field 0 and into the carried field of the same row, both by
                // position. After the migration the two columns must still agree, which shows that
                // values stayed with their row and landed in the right field.
                t->append_blank();
                t->replace(0, key);
                t->replace(c.carried, key);
            }
            // Acts on the current record, the C3 row appended last. The run has to leave it behind
            // when it takes the rows over. The block then closes the table, because the run needs
            // to open it exclusively.
            t->remove();  // C3, deleted and not yet packed
        }
        // Some cases have no preparation, and calling an empty std::function would throw.
        if (c.before) c.before();
        ASSERT_TRUE(run(2));
        auto t = xbase::Table::open(dbf);
        xbase::Structure want = c.now->fields;
        // Field names are put in lower case on both sides, so a difference in case alone does not
        // count as a different layout.
        for (auto& f : want) f.name = xbase::ascii_lower(f.name);
        xbase::Structure got = t->structure();
        for (auto& f : got) f.name = xbase::ascii_lower(f.name);
        EXPECT_EQ(got.size(), want.size());
        // The smaller of the two sizes bounds the loop, so a wrong field count is reported above
        // without reading past the end of the shorter list.
        for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            EXPECT_TRUE(got[i].name == want[i].name && got[i].type == want[i].type &&
                        got[i].width == want[i].width)
                << i << " " << got[i].name;
        std::vector<std::string> first, carried;
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            first.push_back(std::string(xbase::rtrim(t->str(0))));
            carried.push_back(std::string(xbase::rtrim(t->str(c.carried))));
        }
        EXPECT_EQ(first, (std::vector<std::string>{"A1", "B2"}));
        EXPECT_EQ(carried, first);
        std::vector<std::string> want_tags;
        for (const auto& tag : c.now->tags) want_tags.push_back(tag.name);
        EXPECT_EQ(t->tags(), want_tags);
        // The name with a leading t, such as tsfdbf5.dbf for sfdbf5, must not be left in the
        // folder once the rows have been taken over.
        EXPECT_FALSE(fs::exists(c.folder / ("t" + std::string(c.table) + ".dbf")));
        if (c.after) c.after();
    }
}

TEST_F(SetupRunTest, ACommonInOutFolderTakesTheLedgersAndItsRowsCarryTheCode) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run(2));
    {
        auto& areas = xbase::WorkAreas::global();
        auto& lc = areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        lc.append_blank();
        lc.replace("id1", "p@");
        lc.replace("device", K("공통경로입출"));
        lc.replace("modelid", "shared1");
        // Closed so that the next run opens lconfig again and reads the path row from the table.
        areas.close_all();
    }
    fs::path common = root() / "workdata" / "shared1";
    fs::create_directories(common);
    datastore::make_table(datastore::table_def(Folder::work, "sfdbf41"), common, {});
    // The common folder already has one of the four ledgers before the run. Its first row must
    // survive with its class changed from 7 to 5, and the second must go because its foodstuff is
    // blank.
    add_rows(common / "sfdbf41.dbf", {{{"foodstuffs", "쌀"}, {"ssort", "7"}, {"id2", "1"}},
                                      {{"foodstuffs", ""}, {"ssort", "1"}, {"id2", "2"}}});
    // The ledgers are taken out of the work folder, so that finding them there after the run would
    // mean the run had made them in the wrong place. The other three must newly appear in the
    // common folder.
    for (const char* t : {"sfdbf4", "sfdbf41", "sfdbf4b", "sfdbf4b1"})
        for (const char* ext : {".dbf", ".cdx"}) fs::remove(work() / (std::string(t) + ext));
    ASSERT_TRUE(run(2));
    EXPECT_EQ(core::g().ldir(4), "workdata\\talvik\\");  // no upper kinds
    for (const char* t : {"sfdbf4", "sfdbf41", "sfdbf4b", "sfdbf4b1"}) {
        EXPECT_FALSE(fs::exists(work() / (std::string(t) + ".dbf"))) << t;
        EXPECT_TRUE(fs::exists(common / (std::string(t) + ".dbf"))) << t;
    }
    // One row is left, with the class now 5 and the closing 1 equal to the id2 it was given. The
    // table that was already there went through the same clean-up as one in the work folder.
    EXPECT_EQ(rows(common / "sfdbf41.dbf"), (std::vector<std::string>{"|||쌀||||||||5||1"}));
    EXPECT_EQ(tags(common / "sfdbf4b.dbf"), (std::vector<std::string>{"sfdbf4"}));
    // These two tables stay in the work folder: the common path moves the four ledgers and not
    // their neighbours with similar names.
    EXPECT_TRUE(fs::exists(work() / "sfdbf4a.dbf"));
    EXPECT_TRUE(fs::exists(work() / "sfdbf4a1.dbf"));
}

}  // namespace
