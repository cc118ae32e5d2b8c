// The login's logic without a window: the lists, the picks, loginok and OK,
// and the road of a new user from an empty program folder to the main menu.

#include "shell/login.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/setup.h"
#include "login_tables.h"
#include "shell/login_records.h"
#include "shell/loginentry.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using core::g;
using xbase::K;
using xbase::pad_bytes;

// Names in ldata and in the config rows are compared at their full width of 20 bytes, padding
// included. Bytes count, not characters: a Hangul syllable takes two.
std::string p20(std::string_view s) { return pad_bytes(s, 20); }
std::string T(std::string_view s) { return std::string(xbase::trim(s)); }

// A program folder with empty lconfig and ldefine (with their tags).
class LoginLogic : public testfolder::ProgramFolder {
protected:
    // The base class comes first because the tables are made in the folder that root() names.
    void SetUp() override {
        ProgramFolder::SetUp();
        fresh_tables();
    }
    // Closes every work area and makes both tables anew, so a loop can start each case from an
    // empty tree inside one test.
    void fresh_tables() { logintest::make_login_tables(root()); }
    // A work-path node (Korean devices: the language is "local").
    void node(std::string_view code, std::string_view name, bool selected = false,
              std::string_view folder = {}) {
        shell::append_config(selected ? "g@" : "g ", K("작업경로"), code, name,
                             folder.empty() ? name : folder);
    }
    void term(std::string_view label, std::string_view folder, bool current) {
        // Terms carry no path code, so they are shared by the whole tree; e@ marks the current
        // one.
        shell::append_config(current ? "e@" : "e ", K("회계기간"), "", label, folder);
    }
    // Trimmed, so a blank entry shows up as an empty string.
    std::vector<std::string> names(const shell::LoginList& list) {
        std::vector<std::string> out;
        for (const auto& e : list.entries) out.push_back(T(e.name));
        return out;
    }
    // login_show fills both of these, and the later picks and panel calls work on what it left
    // there.
    shell::LoginLists lists;
    shell::LoginContext ctx;
};

// Runs the whole sequence in its real order: set-up of the login tables, five entries, OK, set-up
// of the data tables, login again, main menu. Each step relies on the records the one before it
// wrote.
TEST_F(LoginLogic, RoadOfANewUserFromAnEmptyProgramFolderToTheMainMenu) {
    // First start: lconfig and ldefine are not there yet.
    xbase::WorkAreas::global().close_all();
    // The fixture has already made these files. They are closed before removal so that no work
    // area still refers to them.
    for (const char* f : {"lconfig.dbf", "lconfig.cdx", "ldefine.dbf", "ldefine.cdx"})
        fs::remove(root() / f);
    EXPECT_FALSE(shell::login_show(lists, ctx));
    int logins = 0;
    // The hook captures the local counter by reference, so the hooks are emptied again at the end
    // of the test, before the counter goes out of scope.
    datastore::setup_hooks() = {};
    datastore::setup_hooks().create_login = [&](const std::string&) { ++logins; };
    logintest::SilentSetupSink sink;
    datastore::setup_run(2, sink);
    ASSERT_TRUE(shell::login_show(lists, ctx));
    EXPECT_TRUE(ctx.blink);  // the set-up's first node is the sample institution

    testsupport::DialogScript script;
    // One answer is enough for five entries: only the new institution asks for confirmation.
    script->answer("[새로운사용자]: 서울중학교 (중학교)(1식/일)", platform::Answer::ok);
    shell::EntryPanel panel;
    // name_changed proposes the folder from the name, so it has to run before panel_ok. A failed
    // ASSERT leaves only this lambda; the test itself goes on.
    auto add = [&](shell::EntryKind kind, const char* name) {
        shell::open_panel(panel, kind);
        panel.name = p20(K(name));
        shell::name_changed(panel);
        ASSERT_TRUE(shell::panel_ok(panel, lists, ctx)) << name;
    };
    // From the top level down, because each new entry hangs under the node selected by the one
    // before.
    add(shell::EntryKind::institution, "서울중학교");
    add(shell::EntryKind::hall, "본관식당");
    add(shell::EntryKind::line, "A라인");
    add(shell::EntryKind::meal, "점심");
    add(shell::EntryKind::term, "2003년도 1학기");
    EXPECT_FALSE(ctx.blink);

    // Folders are shorter than names: the ten-byte institution name is cut to eight bytes, and the
    // term gives its first four, 2003.
    const std::string work = "workdata\\" + K("서울중학") + "\\" + K("본관식당") + "\\" +
                             K("A라인") + "\\" + K("점심") + "\\2003\\";
    // Digit 1 belongs to the sample institution, so the new one gets 2, and its first hall, line
    // and meal time get 1 each. The code is padded to five bytes.
    EXPECT_EQ(core::g().ldata(7), "2111 ");
    EXPECT_EQ(core::g().ldir(2), work);
    const fs::path host = platform::host_path(work);
    EXPECT_TRUE(fs::is_directory(host));

    // OK: no tables yet, so the set-up builds them and shows the login again.
    ASSERT_EQ(shell::login_complete(), shell::LoginNext::setup);
    datastore::setup_run(4, sink);
    // One login from each of the two set-up runs.
    EXPECT_EQ(logins, 2);
    // The lookup ignores case, so the test does not depend on how the set-up spells the file
    // names.
    for (const char* t : {"sfdbf1.dbf", "sfdbf2.dbf", "sfdbf22.dbf", "sfdbf4.dbf", "ctdfood.dbf"})
        EXPECT_TRUE(fs::exists(xbase::find_nocase(host, t))) << t;

    ASSERT_TRUE(shell::login_show(lists, ctx));
    // ldata(6) stays empty while the login is only shown; it is filled once login_complete lets
    // the user in.
    EXPECT_EQ(core::g().ldata(6), "");
    ASSERT_EQ(shell::login_complete(), shell::LoginNext::main_menu);
    EXPECT_FALSE(T(core::g().ldata(6)).empty());
    EXPECT_TRUE(xbase::WorkAreas::global().used("olist"));

    EXPECT_EQ(core::g().ldata(1), p20(K("서울중학교")));
    EXPECT_EQ(core::g().ldata(2), p20(K("본관식당")));
    EXPECT_EQ(core::g().ldata(3), p20(K("A라인")));
    EXPECT_EQ(core::g().ldata(4), p20(K("점심")));
    EXPECT_EQ(core::g().ldata(5), p20(K("2003년도 1학기")));
    EXPECT_EQ(core::g().ldata(7), "2111 ");
    EXPECT_EQ(core::g().ldir(1), "basedata\\");
    EXPECT_EQ(core::g().ldir(2), work);
    EXPECT_EQ(core::g().ldir(3), "sfdbf");
    EXPECT_EQ(core::g().ldir(5), "ju22");  // the new institution's own standard
    datastore::setup_hooks() = {};
}

// Previous path 1-2-1-3; institution 2 has only 2112; institution 3 exists.
class LoginPick : public LoginLogic {
protected:
    void SetUp() override {
        LoginLogic::SetUp();
        node("1", "I1");
        node("12", "H12");
        node("121", "L121");
        node("1213", "M1213", true);
        node("2", "I2");
        node("21", "H21");
        node("211", "L211");
        node("2112", "M2112");
        node("3", "I3");
        term("2002Year", "2002", false);
        term("2003Year", "2003", true);
        ASSERT_TRUE(shell::login_show(lists, ctx));
    }
    // A missing name is recorded as a failure and gives -1, which is no valid index.
    int entry(const shell::LoginList& list, const char* name) {
        for (std::size_t i = 0; i < list.entries.size(); ++i)
            if (T(list.entries[i].name) == name) return static_cast<int>(i);
        ADD_FAILURE() << name;
        return -1;
    }
};

// Hall and meal lists begin with a blank entry, which clears that level when picked. Institutions
// and terms have none, since one of them has to be chosen.
TEST_F(LoginPick, ShowFillsTheListsOfTheSelectedPath) {
    EXPECT_EQ(names(lists.institution), (std::vector<std::string>{"I1", "I2", "I3"}));
    EXPECT_EQ(names(lists.hall), (std::vector<std::string>{"", "H12"}));
    EXPECT_EQ(names(lists.meal), (std::vector<std::string>{"", "M1213"}));
    EXPECT_EQ(names(lists.term), (std::vector<std::string>{"2002Year", "2003Year"}));
    EXPECT_EQ(T(core::g().ldata(4)), "M1213");
    EXPECT_EQ(core::g().ldir(2), "workdata\\I1\\H12\\L121\\M1213\\2003\\");
    EXPECT_EQ(core::g().ldata(6), "");
}

TEST_F(LoginPick, AnotherInstitutionTakesTheNearestPathWhenTheSameDigitsAreMissing) {
    // The lower digits 213 are kept and tried under institution 2. There is no 2213 here, so the
    // selection falls to 2112, and the names and the folder follow it.
    ctx = shell::pick_level(lists, 1, entry(lists.institution, "I2"));
    EXPECT_EQ(core::g().ldata(7), "2112 ");
    EXPECT_EQ(T(core::g().ldata(2)), "H21");
    EXPECT_EQ(T(core::g().ldata(3)), "L211");
    EXPECT_EQ(T(core::g().ldata(4)), "M2112");
    EXPECT_EQ(core::g().ldir(2), "workdata\\I2\\H21\\L211\\M2112\\2003\\");
    EXPECT_NE(ctx.caption.find("-- I2 --   [2003Year]"), std::string::npos);
    // The mark moved in lconfig at once: one node carries it.
    int marked = 0;
    for (const auto& r : shell::workpath_nodes(shell::login_devices()))
        if (r.id1 == "g@") {
            ++marked;
            EXPECT_EQ(r.id2, "2112 ");
        }
    EXPECT_EQ(marked, 1);
}

// Same pick as in the test before, but now 2213 exists and wins over 2112, which is still there.
TEST_F(LoginPick, TheSameLowerDigitsInTheChosenInstitutionGiveThatExactPath) {
    node("22", "H22");
    node("221", "L221");
    node("2213", "M2213");
    ctx = shell::pick_level(lists, 1, entry(lists.institution, "I2"));
    EXPECT_EQ(core::g().ldata(7), "2213 ");
    EXPECT_EQ(T(core::g().ldata(4)), "M2213");
}

TEST_F(LoginPick, BlankEntriesClearTheirLevel) {
    // Blank meal time: the node the meal times hang under, the line.
    shell::pick_level(lists, 4, 0);
    EXPECT_EQ(core::g().ldata(7), "121  ");
    EXPECT_EQ(T(core::g().ldata(3)), "L121");
    EXPECT_EQ(T(core::g().ldata(4)), "");
    EXPECT_EQ(core::g().ldir(2), "workdata\\I1\\H12\\L121\\2003\\");

    // Blank hall: the institution itself is the nearest node.
    shell::pick_level(lists, 2, 0);
    EXPECT_EQ(core::g().ldata(7), "1    ");
    EXPECT_EQ(T(core::g().ldata(1)), "I1");
    EXPECT_EQ(core::g().ldata(3), "");
    EXPECT_EQ(core::g().ldata(4), "");
    EXPECT_EQ(core::g().ldir(2), "workdata\\I1\\2003\\");
    EXPECT_EQ(names(lists.line), (std::vector<std::string>{""}));
}

TEST_F(LoginPick, PickingATermMakesItCurrent) {
    // The term folder is the last level of the work path, so that path changes with the pick.
    shell::pick_term(lists, entry(lists.term, "2002Year"));
    EXPECT_EQ(T(core::g().ldata(5)), "2002Year");
    EXPECT_TRUE(core::g().ldir(2).ends_with("\\2002\\"));
    ASSERT_TRUE(shell::login_show(lists, ctx));
    // The current term is listed last.
    EXPECT_EQ(names(lists.term), (std::vector<std::string>{"2003Year", "2002Year"}));
}

TEST_F(LoginLogic, NamesThatShareAPrefixStayTwoNodes) {
    node("1", K("서울초등학교"), true, "a");
    node("2", K("서울초등학교분교"), false, "b");
    ASSERT_TRUE(shell::login_show(lists, ctx));
    ASSERT_EQ(lists.institution.entries.size(), 2u);
    // The order of the two entries is not assumed; the index is found by the full padded name.
    const int second = lists.institution.entries[0].name == p20(K("서울초등학교분교")) ? 0 : 1;
    shell::pick_level(lists, 1, second);
    EXPECT_EQ(core::g().ldata(7), "2    ");
    EXPECT_EQ(core::g().ldata(1), p20(K("서울초등학교분교")));
}

// The login form and the work-path resolution ask one text for the sample
// institution, with one default.
TEST_F(LoginLogic, AnEmptyTreeGetsTheSampleInstitution) {
    EXPECT_EQ(shell::sample_institution(), K("탈빅컴퓨터"));
    ASSERT_TRUE(shell::login_show(lists, ctx));
    // login_show itself wrote this node: code 1, marked as selected, its folder being the name cut
    // to eight bytes.
    auto nodes = shell::workpath_nodes(shell::login_devices());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id1, "g@");
    EXPECT_EQ(nodes[0].id2, "1    ");
    EXPECT_EQ(nodes[0].model, p20(K("탈빅컴퓨터")));
    EXPECT_EQ(nodes[0].modelid, p20(K("탈빅컴퓨")));
    EXPECT_TRUE(ctx.blink);
    // No term: no term level; the drive and standard records are made.
    EXPECT_EQ(core::g().ldir(2), "workdata\\" + K("탈빅컴퓨") + "\\");
    EXPECT_EQ(core::g().ldata(5), "");
    EXPECT_EQ(core::g().ldir(5), "el22");
    const auto base = shell::first_config_row(core::lconfig_key("c@", K("기초자료 Drive")));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->model, p20("C(HDD) Drive"));
    EXPECT_TRUE(shell::first_config_row(core::lconfig_key("u@", K("기준환경"))));
}

// The nodes are added as 0, 2, 1, so the result shows that the first node means the lowest code,
// not the earliest record.
TEST_F(LoginLogic, AnUnmarkedTreeMarksItsFirstNodePassingOverTheOverallNode) {
    node("0", K("종합"));
    node("2", "I2");
    node("1", "I1");
    ASSERT_TRUE(shell::login_show(lists, ctx));
    EXPECT_EQ(core::g().ldata(7), "1    ");
    EXPECT_EQ(T(core::g().ldata(1)), "I1");
}

// A blank in the code means that level is not used, and it adds no folder to the work path.
TEST_F(LoginLogic, WorkFolderLevelsFollowTheDigitsThatAreSet) {
    struct Node {
        const char* code;
        const char* name;
        bool selected;
    };
    struct Case {
        std::vector<Node> nodes;
        const char* code;
        const char* work;
    };
    const std::vector<Case> cases = {
        {{{"1", "I1", true}}, "1    ", "workdata\\I1\\2003\\"},
        // A meal time directly under the institution: nothing for the blank levels.
        {{{"1", "I1", false}, {"1  2", "M12", true}}, "1  2 ", "workdata\\I1\\M12\\2003\\"},
        // A combined path keeps its "@" and resolves like any other.
        {{{"1   @", "I1", true}}, "1   @", "workdata\\I1\\2003\\"},
    };
    for (const Case& c : cases) {
        // Without new tables the marked node of the case before would still be in the tree.
        fresh_tables();
        for (const Node& n : c.nodes) node(n.code, n.name, n.selected);
        term("2003Year", "2003", true);
        ASSERT_TRUE(shell::login_show(lists, ctx)) << c.code;
        EXPECT_EQ(core::g().ldata(7), c.code);
        EXPECT_EQ(core::g().ldir(2), c.work) << c.code;
    }
}

// Records marked c@ have no code and hold for all paths; those with code 1 hold for institution 1.
// The work path takes D: over E:. An empty value wins as well: basedata then has no drive in
// front.
TEST_F(LoginLogic, APerPathDriveRecordWinsOverTheGlobalOne) {
    node("1", "I1", true);
    shell::append_config("c@", K("작업 Drive"), "", "C(HDD) Drive", "E:\\");
    shell::append_config("c ", K("작업 Drive"), "1", "D(HDD) Drive", "D:\\");
    shell::append_config("c@", K("기초자료 Drive"), "", "C(HDD) Drive", "E:\\");
    shell::append_config("c ", K("기초자료 Drive"), "1", "C(HDD) Drive", "");
    ASSERT_TRUE(shell::login_show(lists, ctx));
    EXPECT_EQ(core::g().ldir(2), "D:\\workdata\\I1\\");
    EXPECT_EQ(core::g().ldir(1), "basedata\\");
    EXPECT_TRUE(fs::is_directory(platform::host_path("D:\\workdata\\I1")));
}

// login_show still succeeds, so the form can come up, but it reports the folder in ctx.refused and
// leaves the work path empty. login_complete then refuses too, and ldata(6) stays empty.
TEST_F(LoginLogic, AFolderThatWouldLeaveTheDataTreeIsRefused) {
    for (const char* bad : {"..", "a\\b", "/etc"}) {
        fresh_tables();
        node("1", "I1", true, bad);
        ASSERT_TRUE(shell::login_show(lists, ctx));
        EXPECT_EQ(ctx.refused, bad);
        EXPECT_EQ(core::g().ldir(2), "");
        EXPECT_EQ(shell::login_complete(), shell::LoginNext::refused);
        EXPECT_EQ(core::g().ldata(6), "");
    }
    // Checked after all three cases: a refused folder must not leave even the top work folder
    // behind.
    EXPECT_FALSE(fs::exists(root() / "workdata"));
}

}  // namespace
