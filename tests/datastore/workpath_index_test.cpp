/*
 * Fills lconfig tables record by record in a scratch program folder, runs datastore::lcdatain over
 * them, and checks what it leaves: the records themselves, the folder settings in core::g() and
 * the directories on disk. The order inside a test matters: add() writes through the shared
 * lconfig work area, lcdatain resolves those records, and only then do the globals and records()
 * hold something to compare. Tests that loop over cases rebuild the table with fresh() each time,
 * so no record carries over. The last test checks the mapping from drive prefix to host folder on
 * its own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/workpath.h"
#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

class Resolution : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fresh("lconfig");
        fresh("ldefine");
    }
    // An empty table with its tag, open shared in its tag order.
    void fresh(const char* name) {
        auto& areas = xbase::WorkAreas::global();
        // A test that calls this again still has the alias in use from SetUp, so it is closed
        // before its files are deleted and made anew.
        if (areas.used(name)) areas.close(name);
        for (const char* ext : {".dbf", ".cdx", ".fpt"})
            fs::remove(root() / (std::string(name) + ext));
        const auto& def = datastore::table_def(datastore::Folder::program, name);
        datastore::make_table(def, root(), {});
        // The exclusive handle is a temporary that ends with this statement, so the shared open
        // below does not meet it.
        xbase::Table::open(root() / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
            ->reindex(def.tags);
        areas.use(root(), name, name, xbase::OpenMode::shared, def.tags[0].name);
    }
    xbase::Table& lc() { return xbase::WorkAreas::global().get("lconfig"); }
    void add(const std::string& id1, const char* device, const std::string& id2,
             const std::string& model, const std::string& modelid) {
        auto& t = lc();
        t.append_blank();
        t.replace("id1", id1);
        t.replace("device", K(device));
        t.replace("id2", id2);
        t.replace("model", model);
        t.replace("modelid", modelid);
    }
    // Every record in record order: "id1|device|id2|model|modelid", trimmed, UTF-8.
    std::vector<std::string> records(bool with_deleted = false) {
        std::vector<std::string> out;
        // Reads through a handle of its own, opened without a tag, so records come by number and
        // the position of the lconfig work area stays where the test left it.
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            if (t->deleted() && !with_deleted) continue;
            // The star stands directly before id1, without a bar: a deleted record grows from "*"
            // to "*l@" and then to "*l@|...".
            std::string line = t->deleted() ? "*" : "";
            for (const char* f : {"id1", "device", "id2", "model", "modelid"})
                line += std::string(line.empty() || line == "*" ? "" : "|") +
                        xbase::from_cp949(xbase::rtrim(t->str(f)));
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(Resolution, AnEmptyConfigurationGetsExactlyTheDefaultRecords) {
    datastore::lcdatain();
    EXPECT_EQ(records(), (std::vector<std::string>{
                             "g@|작업경로|1|탈빅컴퓨터|talvik",
                             "c@|기초자료 Drive||C (HDD) Drive|",
                             "c@|작업 Drive||C (HDD) Drive|",
                             "e@|회계기간||2002Year|",
                             "f@|메뉴 File||Morva Data|sfdbf",
                             "u@|기준환경||Morva Data|el22",
                         }));
    const auto& g = core::g();
    // The selected code is the id2 of the "g@" record, kept padded to four characters. The folder
    // names below come from modelid: "talvik" from "g@", "sfdbf" from "f@" and "el22" from "u@".
    // The default term has a blank modelid, so no term level follows "talvik".
    EXPECT_EQ(g.ldata(7), "1   ");
    EXPECT_EQ(g.ldir(1), "basedata\\");
    EXPECT_EQ(g.ldir(2), "workdata\\talvik\\");
    EXPECT_EQ(g.ldir(3), "sfdbf");
    EXPECT_EQ(g.ldir(5), "el22");
    EXPECT_TRUE(fs::is_directory(root() / "basedata"));
    EXPECT_TRUE(fs::is_directory(root() / "workdata" / "talvik"));
    EXPECT_EQ(xbase::WorkAreas::global().current_alias(), "lconfig");
    // A second run finds them all and adds nothing.
    datastore::lcdatain();
    EXPECT_EQ(records().size(), 6u);
}

TEST_F(Resolution, EnglishRunsStoreTheEnglishNames) {
    // The language has to be set before lcdatain, which picks the names while it appends the
    // defaults.
    core::g().clanguage = "english";
    datastore::lcdatain();
    const auto r = records();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], "g@|WorkPath|1|TalvikComputer|talvik");
    EXPECT_EQ(r[2], "c@|Work Drive||C (HDD) Drive|");
}

// The id2 code has one character per level, and each leading part of it names a node. For the
// chosen "12", "1" gives school and "12" gives hall1, then the term adds y2003. In "1 2" the
// second level is blank, so the node "12" is passed over and hall does not appear in the path.
TEST_F(Resolution, TheWorkFolderHasOneLevelPerChosenLevelAndTheTerm) {
    struct Case {
        std::vector<std::vector<std::string>> nodes;  // id1, id2, folder
        std::string term;
        std::string work;
    } cases[] = {
        {{{"g ", "1", "school"}, {"g@", "12", "hall1"}},
         "y2003",
         "workdata\\school\\hall1\\y2003\\"},
        // A level that is not chosen has no folder.
        {{{"g ", "1", "inst"}, {"g ", "12", "hall"}, {"g@", "1 2", "line"}},
         "",
         "workdata\\inst\\line\\"},
        {{{"g ", "1", "a"}, {"g ", "12", "b"}, {"g ", "123", "c"}, {"g@", "1234", "d"}},
         "t",
         "workdata\\a\\b\\c\\d\\t\\"},
        // A node with a blank folder adds nothing.
        {{{"g ", "1", ""}, {"g@", "12", "hall1"}}, "", "workdata\\hall1\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        fresh("lconfig");
        for (const auto& n : c.nodes) add(n[0], "작업경로", n[1], "node", n[2]);
        // The term folder is the modelid of the "e@" record; an empty one ends the path at the
        // last node.
        add("e@", "회계기간", "", "2003", c.term);
        datastore::lcdatain();
        EXPECT_EQ(core::g().ldir(2), c.work);
        // The setting keeps its backslashes, so it is converted before the file system is asked.
        EXPECT_TRUE(fs::is_directory(platform::host_path(c.work)));
    }
}

TEST_F(Resolution, AnUnselectedInstitutionNodeBecomesTheSelectedOne) {
    add("g ", "작업경로", "1", "school", "school");
    datastore::lcdatain();
    const auto r = records();
    // The mark changes in place: the node is still the first record, and the loop below shows that
    // no default work path was added beside it.
    EXPECT_EQ(r[0], "g@|작업경로|1|school|school");
    EXPECT_EQ(core::g().ldir(2), "workdata\\school\\");
    for (const auto& line : r) EXPECT_EQ(line.find("탈빅"), std::string::npos);
}

TEST_F(Resolution, AWorkPathsOwnDriveWinsAndABlankCodeUsesTheGlobalOne) {
    add("g@", "작업경로", "1", "school", "school");
    // This drive belongs to code "1", the selected one, so it is preferred to the "c@" record with
    // the blank code.
    add("c ", "기초자료 Drive", "1", "own", "D:\\");
    add("c@", "기초자료 Drive", "", "global", "E:\\");
    datastore::lcdatain();
    EXPECT_EQ(core::g().ldir(1), "D:\\basedata\\");
    EXPECT_TRUE(fs::is_directory(platform::drive_folder('d') / "basedata"));

    fresh("lconfig");
    add("g@", "작업경로", "", "blank", "");
    // The blank id2 equals the blank selected code, yet this record must not count as the path's
    // own drive: the result is E:, not D:.
    add("c ", "기초자료 Drive", "    ", "own", "D:\\");
    add("c@", "기초자료 Drive", "", "global", "E:\\");
    datastore::lcdatain();
    EXPECT_EQ(core::g().ldata(7), "    ");
    EXPECT_EQ(core::g().ldir(1), "E:\\basedata\\");
}

// The code is shortened from the right until a record fits. "1231" finds nothing at "1231" or
// "123" and takes ju22 from "12"; with records at both "1" and "123", the longer one gives ej22.
// With no hit at all the default el22 applies.
TEST_F(Resolution, TheStandardComesFromTheLongestCodePrefixWithARecord) {
    struct Case {
        std::string code;
        std::vector<std::pair<std::string, std::string>> records;  // id2, standard
        std::string standard;
    } cases[] = {
        {"1231", {{"12", "ju22"}}, "ju22"},
        {"1231", {{"1", "se22"}, {"123", "ej22"}}, "ej22"},
        // The prefix "123" also hits a sibling path that sorts first.
        {"1232", {{"1231", "js22"}}, "js22"},
        {"1232", {}, "el22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        fresh("lconfig");
        add("g@", "작업경로", c.code, "n", "");
        for (const auto& [id2, std] : c.records) add("u ", "기준환경", id2, "kind", std);
        datastore::lcdatain();
        EXPECT_EQ(core::g().ldir(5), c.standard);
    }
}

TEST_F(Resolution, OnlyTheFirstDailyLogLabelOfEachKindStays) {
    add("l@", "급식일지2", "", "first", "");
    add("l@", "급식일지2", "1", "second", "");
    // A kind is the device name, so this third label goes while the single one of the other kind
    // stays. The "l " record is not a label of this sort and is left alone.
    add("l@", "급식일지2", "2", "third", "");
    add("l@", "급식일지3", "", "only", "");
    add("l ", "급식일지2", "1", "path", "");
    datastore::lcdatain();
    std::vector<std::string> labels;
    // Deleted records are included because the surplus labels are only marked, not removed from
    // the file.
    for (const auto& r : records(true))
        if (r.find("급식일지") != std::string::npos) labels.push_back(r);
    EXPECT_EQ(labels, (std::vector<std::string>{"l@|급식일지2||first|", "*l@|급식일지2|1|second|",
                                                "*l@|급식일지2|2|third|", "l@|급식일지3||only|",
                                                "l|급식일지2|1|path|"}));
}

TEST_F(Resolution, OldHaccpTablesGoOnlyWhenOneOfTheOldLayoutIsThere) {
    fs::create_directories(root() / "basedata");
    // One byte is enough, since the files are judged by name and never need to open as tables.
    auto touch = [&](const char* name) { std::ofstream(root() / "basedata" / name) << "x"; };
    for (const char* f : {"hcsfdbf5.dbf", "hcsfdbf9.dbf", "hygiene.dbf", "sfdbf5.dbf"}) touch(f);
    datastore::lcdatain();
    // None of the four files triggers the removal by itself; HACCPM.DBF, added next, does.
    EXPECT_TRUE(fs::exists(root() / "basedata" / "hcsfdbf5.dbf"));
    touch("HACCPM.DBF");
    touch("hygiene.cdx");
    datastore::lcdatain();
    for (const char* gone : {"HACCPM.DBF", "hcsfdbf5.dbf", "hcsfdbf9.dbf", "hygiene.dbf"})
        EXPECT_FALSE(fs::exists(root() / "basedata" / gone)) << gone;
    EXPECT_TRUE(fs::exists(root() / "basedata" / "sfdbf5.dbf"));
    EXPECT_TRUE(fs::exists(root() / "basedata" / "hygiene.cdx"));  // table files only
}

TEST_F(Resolution, ConfiguredNamesThatWouldLeaveTheDataTreeAreRefused) {
    struct Case {
        const char* id1;
        const char* device;
        const char* id2;
        const char* modelid;
        const char* what;
    } cases[] = {
        {"g@", "작업경로", "1", "..", "work-path folder"},
        {"g@", "작업경로", "1", "a\\b", "work-path folder"},
        {"e@", "회계기간", "", "..\\..\\x", "term folder"},
        {"c@", "작업 Drive", "", "..\\..\\", "drive prefix"},
        {"c@", "기초자료 Drive", "", "/etc/", "drive prefix"},
        {"f@", "메뉴 File", "", "..\\sfdbf", "recipe table name"},
        {"u@", "기준환경", "", "a/b", "nutrition standard code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelid);
        fresh("lconfig");
        // The globals are cleared for each case, so the checks after the catch see only what this
        // run of lcdatain set.
        core::g().reset();
        // Only the offending record is added, so the refusal can be pinned to one value; its
        // message must contain the words in `what`.
        add(c.id1, c.device, c.id2, "x", c.modelid);
        try {
            datastore::lcdatain();
            ADD_FAILURE() << "accepted";
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), xbase::errc::invalid_argument);
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        // The names are checked before anything takes effect: a refused run creates no folder and
        // leaves the globals at their reset values, with a single blank as the code instead of a
        // padded one.
        EXPECT_FALSE(fs::exists(root() / "workdata"));
        EXPECT_FALSE(fs::exists(root() / "basedata"));
        EXPECT_EQ(core::g().ldir(2), "");
        EXPECT_EQ(core::g().ldata(7), " ");
    }
}

// An empty prefix is the program folder, a drive letter in either case selects the same host
// folder, and a relative prefix lies below the program folder. Network shares and parent steps
// throw, even behind a drive letter.
TEST_F(Resolution, DrivePrefixesMapToHostFolders) {
    EXPECT_EQ(datastore::prefix_host_path(""), root());
    EXPECT_EQ(datastore::prefix_host_path("D:\\"), platform::drive_folder('d'));
    EXPECT_EQ(datastore::prefix_host_path("d:\\morva\\"), platform::drive_folder('d') / "morva");
    EXPECT_EQ(datastore::prefix_host_path("sub\\"), root() / "sub");
    for (const char* bad : {"\\\\server\\share\\", "D:\\..\\", "..\\"})
        EXPECT_THROW(datastore::prefix_host_path(bad), xbase::Error) << bad;
}

}  // namespace
