// Set-up run paths beyond the plain first run: the refill of an empty dish
// table, the delivered intake table, the day-report and upper folders, the
// postal look-ups and a configured order-file name.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/setup.h"
#include "core/globals.h"
#include "core/scratch_folder.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;
using xbase::K;

// Ignores progress-bar changes and keeps only the texts sent to label3, in the order they arrive,
// so a test can count how often a given status line was shown.
struct Sink : datastore::SetupSink {
    void set_bar(int) override {}
    void set_text(datastore::SetupControl c, const std::string& text) override {
        if (c == datastore::SetupControl::label3) status.push_back(text);
    }
    std::vector<std::string> status;  // the status lines shown
};

// Reads in binary mode, so comparing two results is an exact byte check with no newline
// translation. A file that cannot be opened gives an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Row = std::map<std::string, std::string>;

// The tests mostly alternate runs and edits: a first run creates the tables, a helper plants rows
// or settings, and a further run is judged by what it leaves on disk. The row and tag helpers open
// the table afresh on each call, so they see the state after the latest run.
class SetupPathsTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // The hooks outlive a single test, so they are reset here and again in TearDown to stop
        // one test's hooks from reaching the next.
        datastore::setup_hooks() = {};
    }
    void TearDown() override {
        datastore::setup_hooks() = {};
        ProgramFolder::TearDown();
    }
    fs::path base() const { return root() / "basedata"; }
    fs::path work() const { return root() / "workdata" / "talvik"; }

    // Each call uses a new sink and replaces the fixture's status, even when the run fails, so
    // counts never include lines from an earlier run.
    bool run(int mode = 2) {
        Sink s;
        const bool ok = datastore::setup_run(mode, s);
        status = s.status;
        return ok;
    }
    std::vector<std::string> status;  // of the last run
    // Rows in record order, deleted ones marked "*", fields joined by "|"
    // (memo and picture fields left out).
    std::vector<std::string> rows(const fs::path& dbf) {
        auto t = xbase::Table::open(dbf);
        std::vector<std::string> out;
        // Record numbers start at 1, so the loop includes record_count() itself.
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            // Because a deleted row stays in the result with its mark, an expected list without
            // "*" also proves that the row was packed out, not just flagged.
            std::string line = t->deleted() ? "*" : "";
            bool first = true;
            for (std::size_t f = 0; f < t->fields().size(); ++f) {
                const auto& fd = t->field(static_cast<int>(f));
                if (fd.type == 'M' || fd.type == 'G') continue;
                const std::string v = t->str(static_cast<int>(f));
                // Numbers are trimmed on both sides, while other fields keep their leading blanks.
                // An empty field still gets its separator, as in "999-001||" for a row without a
                // dialling code; a skipped memo or picture field gets none.
                line += (first ? "" : "|") +
                        xbase::from_cp949(fd.type == 'N' ? xbase::trim(v) : xbase::rtrim(v));
                first = false;
            }
            out.push_back(line);
        }
        return out;
    }
    // Unlike rows(), this gives no sign that a row is deleted, and it trims only trailing blanks
    // whatever the field type.
    std::vector<std::string> column(const fs::path& dbf, const std::string& field) {
        auto t = xbase::Table::open(dbf);
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            out.push_back(xbase::from_cp949(xbase::rtrim(t->str(field))));
        }
        return out;
    }
    std::vector<std::string> tags(const fs::path& dbf) { return xbase::Table::open(dbf)->tags(); }
    // Takes the expected tag names from the table definition in definition order; comparing them
    // with tags() therefore checks the order as well as the names.
    std::vector<std::string> def_tags(Folder f, const std::string& name) {
        std::vector<std::string> out;
        for (const auto& t : datastore::table_def(f, name).tags) out.push_back(t.name);
        return out;
    }
    // The table must already exist. The numbers in deleted are zero-based positions in values, not
    // record numbers: {4} marks the fifth row added by this call. Text is given in the source
    // encoding and converted to code page 949 here.
    void add_rows(const fs::path& dbf, const std::vector<Row>& values,
                  const std::set<std::size_t>& deleted = {}) {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (std::size_t i = 0; i < values.size(); ++i) {
            t->append_blank();
            for (const auto& [k, v] : values[i]) t->replace(k, xbase::to_cp949(v));
            // This only marks the row just appended; it stays in the file until a set-up run packs
            // the table.
            if (deleted.count(i)) t->remove();
        }
    }
    // Values are stored as given, without the conversion add_rows does, so Korean device names
    // must come in through K. An empty id2 makes the record apply to every work path.
    void add_config(const std::string& id1, const std::string& device, const std::string& modelid,
                    const std::string& id2 = "") {
        auto& areas = xbase::WorkAreas::global();
        auto& lc = areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("modelid", modelid);
        lc.replace("id2", id2);
        // Closes every global work area, not just this one, so the set-up run that follows starts
        // with none left open; lc must not be used after it.
        areas.close_all();
    }
};

TEST_F(SetupPathsTest, AnEmptiedDishTableIsRefilledFromTheIngredientLinesOnly) {
    testsupport::DialogScript dialogs;
    // The first run creates the tables that add_rows needs to open.
    ASSERT_TRUE(run());
    // Lines of one dish apart in record order; the dish of a deleted line
    // must not come back.
    add_rows(base() / "sfdbf3.dbf", {{{"menu", "된장국"}, {"foodstuffs", "된장"}},
                                     {{"menu", "밥"}, {"foodstuffs", "쌀"}},
                                     {{"menu", "된장국"}, {"foodstuffs", "두부"}},
                                     {{"menu", "김치찌개"}, {"foodstuffs", "김치"}},
                                     {{"menu", "잡채"}, {"foodstuffs", "당면"}}},
             {4});
    add_rows(base() / "sfdbf9.dbf", {{{"menu", "미역국"}}}, {0});  // deleted: packed away
    ASSERT_TRUE(run());
    // Of the five ingredient lines the deleted one is ignored and the two for 된장국 merge, which
    // leaves three dishes, in sorted order rather than in record order.
    EXPECT_EQ(rows(base() / "sfdbf9.dbf"),
              (std::vector<std::string>{"김치찌개", "된장국", "밥"}));
    EXPECT_EQ(tags(base() / "sfdbf9.dbf"), (std::vector<std::string>{"sfdbf9"}));
    // Five lines were added and one was marked deleted, so four remain once the run has packed
    // this table too.
    EXPECT_EQ(rows(base() / "sfdbf3.dbf").size(), 4u);

    // A dish table with one row left is not filled.
    {
        // Records 1 and 2 are 김치찌개 and 된장국. Their ingredient lines still exist, so a refill would
        // bring both back; the block ends before the run so that the exclusive handle is released
        // first.
        auto t = xbase::Table::open(base() / "sfdbf9.dbf", xbase::OpenMode::exclusive);
        t->go(1);
        t->remove();
        t->go(2);
        t->remove();
    }
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(base() / "sfdbf9.dbf"), (std::vector<std::string>{"밥"}));
}

TEST_F(SetupPathsTest, TheDeliveredIntakeTableSeedsBothIntakeTables) {
    // The table has to be in place before the first run, so the test makes the base folder itself.
    fs::create_directories(base());
    // The definition is looked up by its pattern name, with the placeholder left in.
    const auto& def = datastore::table_def(Folder::base, "sf<standard>5a");
    xbase::Table::create(base() / "sfel225a.dbf", def.fields);
    add_rows(base() / "sfel225a.dbf",
             {{{"foodstuffs", "유치원"}, {"calorie", "450"}}, {{"foodstuffs", "1 학년"}, {"calorie", "600"}}});
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run());
    // Ties the file name to the setting: "sf" + "el22" + "5a" gives sfel225a, the table delivered
    // above.
    ASSERT_EQ(core::g().ldir(5), "el22");
    const std::vector<std::string> want = rows(base() / "sfel225a.dbf");
    // Guards the comparison below, which two empty tables would also pass.
    ASSERT_EQ(want.size(), 2u);
    EXPECT_EQ(xbase::Table::open(base() / "sfel225a.dbf")->fields().size(), def.fields.size());
    EXPECT_EQ(rows(base() / "sfdbf5a.dbf"), want);
    EXPECT_EQ(xbase::Table::open(base() / "sfdbf5a.dbf")->fields().size(), def.fields.size());
    for (const char* t : {"sfel225a", "sfdbf5a"})
        EXPECT_EQ(tags(base() / (std::string(t) + ".dbf")), (std::vector<std::string>{"sfdbf5a1"}))
            << t;
    // The default standard's table is the delivered one: no other is made.
    std::set<std::string> intake;
    for (const auto& e : fs::directory_iterator(base())) {
        const std::string n = e.path().filename().string();
        // The suffix "5a.dbf" is six characters long, so a longer name must have something in
        // front of it.
        if (n.size() > 6 && n.ends_with("5a.dbf")) intake.insert(n);
    }
    EXPECT_EQ(intake, (std::set<std::string>{"sfdbf5a.dbf", "sfel225a.dbf"}));
}

TEST_F(SetupPathsTest, CommonAndUpperFoldersGetTheirTablesTagsAndRows) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run());
    // The last argument becomes the folder name under workdata, so these four records lead to the
    // four paths below.
    add_config("p@", K("공통경로일지"), "dayrep1");
    add_config("p@", K("공통경로발주"), "order1");
    add_config("p@", K("상위경로발주"), "uporder");
    add_config("p@", K("상위경로입출"), "upinout");
    const fs::path dayrep = root() / "workdata" / "dayrep1";
    const fs::path order = root() / "workdata" / "order1";
    const fs::path uporder = root() / "workdata" / "uporder";
    const fs::path upinout = root() / "workdata" / "upinout";
    // Taken before the run that handles the new folders, so the later comparison covers that run
    // alone.
    const auto base_supplies = bytes_of(base() / "sfdbf4b1.dbf");
    ASSERT_TRUE(run());
    EXPECT_EQ(core::g().ldir(4), "workdata\\upinout\\");
    // Each folder step says its own line, though the work folder's order
    // step has stored its text first.
    for (const char* line : {"공통경로일지- 색인재작성", "공통경로발주- 색인재작성",
                             "상위경로발주- 색인재작성"})
        EXPECT_EQ(std::count(status.begin(), status.end(), K(line)), 1) << line;

    // The exact set of tables for each folder: a surplus .dbf fails the test just as a missing one
    // does.
    const std::map<fs::path, std::vector<std::string>> kept = {
        {dayrep, {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4a", "sfdbf4a1", "sfrep2", "sfrep3"}},
        {order, {"sfdbf1", "sfdbf2", "sfdbf22", "ctdfood", "sfdbf4a", "sfdbf4a1", "prclistl",
                 "prclist"}},
        {uporder, {"ctdfood", "prclistl", "prclist"}},
        {upinout, {"sfdbf4", "sfdbf41", "sfdbf4b1", "sfdbf4b"}}};
    for (const auto& [folder, names] : kept) {
        std::set<std::string> got;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".dbf") got.insert(e.path().stem().string());
        EXPECT_EQ(got, std::set<std::string>(names.begin(), names.end())) << folder;
        // The tags are checked against the work folder's definitions, although these tables lie in
        // other folders.
        for (const auto& n : names)
            EXPECT_EQ(tags(folder / (n + ".dbf")), def_tags(Folder::work, n)) << folder / n;
    }
    // The meal counts copied in carry this work path's code.
    const auto counts = rows(dayrep / "sfdbf4a1.dbf");
    EXPECT_EQ(counts, rows(base() / "sfel224a.dbf"));
    // Without a fixed count the loop over id2 would pass on an empty table.
    ASSERT_EQ(counts.size(), 38u);
    // The stored code is trimmed on the right because column() trims its values the same way; it
    // must not be blank, or blank id2 fields would match it.
    const std::string code(xbase::rtrim(core::g().ldata(7)));
    ASSERT_FALSE(code.empty());
    for (const auto& id2 : column(dayrep / "sfdbf4a1.dbf", "id2")) EXPECT_EQ(id2, code);
    EXPECT_EQ(bytes_of(base() / "sfdbf4b1.dbf"), base_supplies);  // upper folders leave it

    // Blank keys: the day-report folder drops them in its cost lines only;
    // the upper folders keep them, and still apply the class rule.
    add_rows(dayrep / "sfdbf1.dbf", {{{"yyyy", "2003"}, {"n", "1"}}});
    add_rows(dayrep / "sfdbf2.dbf", {{{"yyyy", "2003"}, {"foodstuffs", ""}, {"id2", "2"}},
                                     {{"yyyy", "2003"}, {"foodstuffs", "쌀"}, {"id2", "1"}}});
    add_rows(uporder / "prclist.dbf", {{{"foodstuffs", ""}, {"sort1", "A"}}});
    add_rows(upinout / "sfdbf41.dbf", {{{"foodstuffs", ""}, {"ssort", "7"}},
                                       {{"foodstuffs", "콩"}, {"ssort", "1"}}});
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(dayrep / "sfdbf1.dbf").size(), 1u);
    EXPECT_EQ(column(dayrep / "sfdbf2.dbf", "foodstuffs"), (std::vector<std::string>{"쌀"}));
    // Shows that the surviving row is the one with the ingredient name, not the blank one.
    EXPECT_EQ(column(dayrep / "sfdbf2.dbf", "id2"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(rows(uporder / "prclist.dbf").size(), 1u);
    // The row with the blank key is still there, and its class 7 has become 5, while class 1 is
    // left alone.
    EXPECT_EQ(column(upinout / "sfdbf41.dbf", "ssort"), (std::vector<std::string>{"5", "1"}));
}

TEST_F(SetupPathsTest, ThePostalTreeIsFlattenedOnceAndTheBuildingLookUpEmptied) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run());
    const std::string long20(20, 'x');
    // The id is read by position: two characters for the province, two for the district and three
    // for the place, so " 1 2003" is place 003 in district 2 of province 1. A district leaves the
    // second pair blank and puts its number in the next two characters, as in " 1   2"; a province
    // does the same in four characters.
    add_rows(base() / "posddds.dbf",
             {{{"id", "   1"}, {"adress", "서울"}},
              {{"id", " 1 2003"}, {"adress", "명동"}, {"posnum", "100-003"}, {"ddd", "02"}},
              {{"id", " 1   2"}, {"adress", "중구"}},
              {{"id", " 1 2001"}, {"adress", "을지로"}, {"posnum", "100-001"}, {"ddd", "02"}},
              {{"id", " 1   5"}, {"adress", "빈구"}},               // no place rows
              {{"id", " 1 3001"}, {"adress", "고아동"}, {"posnum", "100-900"}},  // no district
              {{"id", "  20"}, {"adress", long20}},
              {{"id", "20  40"}, {"adress", long20}},
              {{"id", "2040001"}, {"adress", "abcdefghijklmnopqrst"}, {"posnum", "999-001"}},
              {{"id", "20  41"}, {"adress", "넘는구"}},
              {{"id", "2041001"}, {"adress", "넘는동"}, {"posnum", "999-002"}},
              {{"id", "  21"}, {"adress", "넘는도"}},
              {{"id", "21   1"}, {"adress", "구"}},
              {{"id", "21 1001"}, {"adress", "동"}, {"posnum", "999-003"}}});
    add_rows(base() / "bdposddd.dbf", {{{"bd", "B1"}, {"posnum", "100-001"}}});
    // The first run has already made the look-up, and an existing one is kept, so both the table
    // and its index are removed to have it built from the new tree.
    for (const char* ext : {".dbf", ".cdx"}) fs::remove(base() / (std::string("adposddd") + ext));
    ASSERT_TRUE(run());
    // The joined name is 20 + 1 + 20 + 1 + 20 = 62 characters; cut to 60 it loses the final "st".
    // The letters are plain ASCII, so characters and bytes agree.
    const std::string cut = (long20 + " " + long20 + " abcdefghijklmnopqrst").substr(0, 60);
    // Province 20 and district 40 still count, while district 41 and province 21 are left out with
    // their places. The rows come in postal-number order, so 100-001 precedes 100-003 although the
    // tree lists it later.
    EXPECT_EQ(rows(base() / "adposddd.dbf"),
              (std::vector<std::string>{"100-001|02|서울 중구 을지로", "100-003|02|서울 중구 명동",
                                        "999-001||" + cut}));
    EXPECT_EQ(tags(base() / "adposddd.dbf"), (std::vector<std::string>{"adpd"}));
    // The row is gone even though its postal number 100-001 is in the tree.
    EXPECT_TRUE(rows(base() / "bdposddd.dbf").empty());
    EXPECT_EQ(tags(base() / "bdposddd.dbf"), (std::vector<std::string>{"bdpd"}));

    // An existing look-up is kept as it is when the tree changes.
    add_rows(base() / "posddds.dbf",
             {{{"id", " 1 2002"}, {"adress", "충무로"}, {"posnum", "100-002"}}});
    // The new place has a valid province and district, so a rebuild would add a row for 100-002
    // and break the comparison.
    const auto flat = rows(base() / "adposddd.dbf");
    ASSERT_TRUE(run());
    EXPECT_EQ(rows(base() / "adposddd.dbf"), flat);
}

TEST_F(SetupPathsTest, AConfiguredOrderFileIsMadeAndMaintainedInPlaceOfTheDefault) {
    testsupport::DialogScript dialogs;
    ASSERT_TRUE(run());
    add_config("f@", K("발주 File"), "ctfood2");
    // The deleted row acts as a marker: packing the default order file would remove it and change
    // the bytes compared below.
    add_rows(base() / "ctfood.dbf", {{{"foodstuffs", "쌀"}}}, {0});
    const auto untouched = bytes_of(base() / "ctfood.dbf");
    ASSERT_TRUE(run());
    ASSERT_TRUE(fs::exists(base() / "ctfood2.dbf"));
    EXPECT_EQ(tags(base() / "ctfood2.dbf"), def_tags(Folder::base, "<orderfile>"));
    EXPECT_TRUE(rows(base() / "ctfood2.dbf").empty());
    EXPECT_EQ(bytes_of(base() / "ctfood.dbf"), untouched);

    add_rows(base() / "ctfood2.dbf", {{{"foodstuffs", "쌀"}, {"market1", "1200"}},
                                      {{"foodstuffs", "콩"}}},
             {1});
    ASSERT_TRUE(run());
    // The row marked deleted is gone, which shows that the configured file gets the packing the
    // default one no longer receives.
    EXPECT_EQ(column(base() / "ctfood2.dbf", "foodstuffs"), (std::vector<std::string>{"쌀"}));
    EXPECT_EQ(bytes_of(base() / "ctfood.dbf"), untouched);

    // This work path's own record comes before the one for every path.
    add_config("f ", K("발주 File"), "ctfood3", core::g().ldata(7));
    const auto global = bytes_of(base() / "ctfood2.dbf");
    ASSERT_TRUE(run());
    ASSERT_TRUE(fs::exists(base() / "ctfood3.dbf"));
    EXPECT_EQ(tags(base() / "ctfood3.dbf"), def_tags(Folder::base, "<orderfile>"));
    EXPECT_EQ(bytes_of(base() / "ctfood2.dbf"), global);
}

}  // namespace
