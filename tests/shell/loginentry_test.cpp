// New institutions, dining halls, serving lines, meal times and terms from
// the login's entry panel: the records they write and the entry selected.

#include "shell/loginentry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "login_tables.h"
#include "shell/login_records.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using core::g;
using platform::Answer;
using shell::EntryKind;
using xbase::K;
using xbase::pad_bytes;

// Panel texts and the stored names and folders are compared as 20-byte fields, so expected values
// need the same padding.
std::string p20(std::string_view s) { return pad_bytes(s, 20); }
std::string T(std::string_view s) { return std::string(xbase::trim(s)); }

// Starts each test with empty login tables. The tests add nodes, call show to fill lists and ctx,
// and then work through the one panel, which keeps its state between calls.
class LoginEntries : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        logintest::make_login_tables(root());
    }
    void node(std::string_view code, std::string_view name, bool selected = false) {
        // The folder is the same text as the name, so the work paths expected below can be read
        // from the node names.
        shell::append_config(selected ? "g@" : "g ", K("작업경로"), code, name, name);
    }
    // A failed ASSERT ends only this helper, not the test that called it.
    void show() { ASSERT_TRUE(shell::login_show(lists, ctx)); }
    // Opens the panel, types the name (the folder proposed) and confirms.
    bool enter(EntryKind kind, std::string_view name, int meals = 1) {
        // The order matters: name_changed may propose a number of meals from the name, so the
        // wanted number is set after it.
        shell::open_panel(panel, kind);
        panel.name = p20(name);
        shell::name_changed(panel);
        panel.meals = meals;
        return shell::panel_ok(panel, lists, ctx);
    }
    // The work-path codes, in key order.
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        for (const auto& r : shell::workpath_nodes(shell::login_devices())) out.push_back(r.id2);
        // A blank sorts before the digits, so the combined code "1   @" comes ahead of "11   ".
        std::sort(out.begin(), out.end());
        return out;
    }
    // The family is the first letter of id1, so marked and unmarked records are both found.
    std::vector<shell::ConfigRow> rows(char family) {
        std::vector<shell::ConfigRow> out;
        for (auto& r : shell::config_rows())
            if (r.id1[0] == family) out.push_back(r);
        return out;
    }
    shell::ConfigRow node_row(std::string_view code) {
        // The code is padded to five bytes and compared whole: "1" finds "1    " but not the
        // combined "1   @". If nothing matches, the failure is recorded and an empty row returned.
        for (auto& r : shell::workpath_nodes(shell::login_devices()))
            if (r.id2 == pad_bytes(code, 5)) return r;
        ADD_FAILURE() << "no node " << code;
        return {};
    }
    shell::LoginLists lists;
    shell::LoginContext ctx;
    shell::EntryPanel panel;
};

// The first entry also adds the overall node 0, which is why the list ends with four institutions:
// the overall one, I1, Second and Third.
TEST_F(LoginEntries, NewInstitutionsGetTheOverallNodeAndTheNextDigits) {
    node("1", "I1", true);
    show();
    testsupport::DialogScript script;
    // One answer for each of the two institutions, as each asks for confirmation.
    script->answer(Answer::ok).answer(Answer::ok);
    ASSERT_TRUE(enter(EntryKind::institution, "Second"));
    EXPECT_EQ(codes(), (std::vector<std::string>{"0    ", "1    ", "2    "}));
    EXPECT_EQ(node_row("0").model, p20(K("종합")));
    EXPECT_EQ(node_row("2").id1, "g@");  // selected
    EXPECT_EQ(core::g().ldata(7), "2    ");
    ASSERT_TRUE(enter(EntryKind::institution, "Third"));
    EXPECT_EQ(node_row("3").model, p20("Third"));
    EXPECT_EQ(lists.institution.entries.size(), 4u);
}

// With two meals a day the institution is stored as "3   @", and its meal times hang directly
// under it as "3  2" and "3  3", with blanks for hall and line.
TEST_F(LoginEntries, AnInstitutionWithTwoMealsIsCombinedWithItsMealTimesAndCommonPaths) {
    node("0", K("종합"));
    node("1", "I1", true);
    node("2", "I2");
    show();
    testsupport::DialogScript script;
    script->answer("[새로운사용자]: 한빛초등학교 (초등학교)(2식/일)", Answer::ok);
    shell::open_panel(panel, EntryKind::institution);
    panel.name = p20(K("한빛초등학교"));
    shell::name_changed(panel);
    EXPECT_EQ(T(panel.folder), K("한빛초등"));
    EXPECT_EQ(panel.user_type, 1);
    // Raised by hand after the name was evaluated; the confirmation text queued above already
    // expects two meals.
    panel.meals = 2;
    ASSERT_TRUE(shell::panel_ok(panel, lists, ctx));

    EXPECT_EQ(node_row("3   @").model, p20(K("한빛초등학교")));
    EXPECT_EQ(node_row("3  2").model, p20(K("점심")));
    EXPECT_EQ(node_row("3  3").model, p20(K("저녁")));
    EXPECT_EQ(node_row("3  3").modelid, p20(K("저녁")));
    // The three nodes from the start, the combined institution and its two meal times.
    EXPECT_EQ(codes().size(), 6u);
    const auto p = rows('p');
    ASSERT_EQ(p.size(), 3u);
    for (const auto& r : p) {
        EXPECT_EQ(r.id1, "p@");
        EXPECT_EQ(r.model, p20(K("한빛초등학교")));
        EXPECT_EQ(r.modelid, p20(K("한빛초등")));
    }
    std::vector<shell::ConfigRow> u;
    // The record marked u@ is the general standard, so only the unmarked ones belong to an
    // institution. It is filed under the bare digit 3, without the @ of the combined code.
    for (const auto& r : rows('u'))
        if (r.id1 == "u ") u.push_back(r);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].id2, "3    ");
    EXPECT_EQ(u[0].model, p20(K("초등학교")));
    EXPECT_EQ(u[0].modelid, p20("el22"));
    EXPECT_EQ(core::g().ldata(7), "3   @");
    EXPECT_EQ(core::g().ldir(5), "el22");
}

TEST_F(LoginEntries, TheNameProposesFolderUserTypeAndMeals) {
    struct Case {
        EntryKind kind;
        const char* name;
        const char* folder;
        int type, meals;
    };
    // Folders are cut to eight bytes, that is four syllables, and for a term to its first four
    // bytes. A name with a known ending sets user type and meals: the high school gives 3 and 3,
    // the hospital 7 and 4.
    const Case cases[] = {
        {EntryKind::institution, "서울고등학교", "서울고등", 3, 3},
        {EntryKind::institution, "중학교", "중학교", 2, 1},
        {EntryKind::institution, "대한병원", "대한병원", 7, 4},
        {EntryKind::institution, "Company", "Company", 1, 1},  // type and count stay
        {EntryKind::hall, "본관식당이층", "본관식당", 1, 1},
        {EntryKind::term, "2003년도 1학기", "2003", 1, 1},
    };
    for (const Case& c : cases) {
        // An institution panel keeps its texts when opened again, so each case needs a new one.
        panel = {};
        shell::open_panel(panel, c.kind);
        panel.name = p20(K(c.name));
        shell::name_changed(panel);
        EXPECT_EQ(T(panel.folder), K(c.folder)) << c.name;
        EXPECT_EQ(panel.user_type, c.type) << c.name;
        EXPECT_EQ(panel.meals, c.meals) << c.name;
    }
}

// A level is combined when it gets its second entry. One hall leaves the code at "1    ", two make
// it "1   @"; in the same way the second meal time turns "121  " into "121 @".
TEST_F(LoginEntries, ASecondHallCombinesTheInstitutionAndASecondMealTimeTheLine) {
    node("1", "I1", true);
    show();
    // This name does not last: the common paths below carry I1, which the new selection puts back
    // into ldata(1).
    core::g().ldata(1) = p20(K("한빛초등학교"));
    ASSERT_TRUE(enter(EntryKind::hall, "H1"));
    EXPECT_EQ(node_row("1").id2, "1    ");
    ASSERT_TRUE(enter(EntryKind::hall, "H2"));
    // Every entry ensures the overall node.
    EXPECT_EQ(codes(), (std::vector<std::string>{"0    ", "1   @", "11   ", "12   "}));
    const auto p = rows('p');
    ASSERT_EQ(p.size(), 2u);
    for (const auto& r : p) {
        EXPECT_EQ(r.id1, "p@");
        EXPECT_EQ(r.model, p20("I1"));  // ldata(1) of the selection
    }
    // H2 is the selected hall at this point, so the line becomes 121, not 111.
    ASSERT_TRUE(enter(EntryKind::line, "L1"));
    EXPECT_EQ(core::g().ldata(7), "121  ");
    ASSERT_TRUE(enter(EntryKind::meal, "M1"));
    EXPECT_EQ(node_row("121").id2, "121  ");
    ASSERT_TRUE(enter(EntryKind::meal, "M2"));
    EXPECT_EQ(node_row("121 @").model, p20("L1"));
    EXPECT_EQ(rows('p').size(), 2u);  // the common paths exist already
    EXPECT_EQ(core::g().ldata(7), "1212 ");
}

TEST_F(LoginEntries, AnEqualNameSelectsTheExistingEntryAndAPrefixDoesNot) {
    node("1", K("서울초등학교"), true);
    node("11", "H1");
    node("12", "H2");
    show();
    // H1 exists, so no hall is added; the entry only moves the selection to 11.
    ASSERT_TRUE(enter(EntryKind::hall, "H1"));
    EXPECT_EQ(codes().size(), 4u);  // the overall node only
    EXPECT_EQ(core::g().ldata(7), "11   ");
    // "H" begins "H1" and "H2" but names another hall.
    ASSERT_TRUE(enter(EntryKind::hall, "H"));
    EXPECT_EQ(node_row("13").model, p20("H"));
    EXPECT_EQ(core::g().ldata(7), "13   ");
    // A new institution whose folder another institution uses is refused.
    testsupport::DialogScript script;
    script->answer("이미 다른 항목이 쓰는 폴더입니다: 서울초등학교", Answer::ok);
    EXPECT_FALSE(enter(EntryKind::institution, K("서울초등학교분교")));
    EXPECT_TRUE(panel.open);
    EXPECT_EQ(codes().size(), 5u);
    // ... and stored under a folder of its own.
    script->answer(Answer::ok);
    // The refusal left the panel open with its name, so changing the folder is enough for a second
    // try.
    panel.folder = p20(K("분교"));
    ASSERT_TRUE(shell::panel_ok(panel, lists, ctx));
    EXPECT_EQ(T(core::g().ldata(1)), K("서울초등학교분교"));
}

TEST_F(LoginEntries, TermsAreAddedAndABlankNameTakesTheFirstTerm) {
    node("1", "I1", true);
    shell::append_config("e@", K("회계기간"), "", "2002Year", "2002");
    show();
    ASSERT_TRUE(enter(EntryKind::term, K("2003년도 1학기")));
    EXPECT_EQ(T(core::g().ldata(5)), K("2003년도 1학기"));
    EXPECT_EQ(core::g().ldir(2), "workdata\\I1\\2003\\");
    EXPECT_EQ(rows('e').size(), 2u);
    // A blank term name adds no record and selects the first term, so the current one moves back
    // from 2003 to 2002.
    ASSERT_TRUE(enter(EntryKind::term, ""));
    EXPECT_EQ(rows('e').size(), 2u);
    EXPECT_EQ(T(core::g().ldata(5)), "2002Year");
}

TEST_F(LoginEntries, BlankOrUnsafeFoldersStoreNothing) {
    node("1", "I1", true);
    show();
    EXPECT_FALSE(enter(EntryKind::hall, ""));  // silently: no folder
    testsupport::DialogScript script;
    // Each of these could lead out of the work folder: a parent step, a separator, an absolute
    // path, a drive.
    for (const char* bad : {"..", "a\\b", "/etc", "c:x"}) {
        script->answer(std::string("쓸 수 없는 폴더 이름입니다: ") + bad, Answer::ok);
        shell::open_panel(panel, EntryKind::hall);
        panel.name = p20("Hall");
        // Typed straight into the panel without name_changed, which would have proposed a folder
        // of its own.
        panel.folder = p20(bad);
        EXPECT_FALSE(shell::panel_ok(panel, lists, ctx)) << bad;
        EXPECT_TRUE(panel.open);
    }
    script->answer(std::string("쓸 수 없는 폴더 이름입니다: .."), Answer::ok);
    shell::open_panel(panel, EntryKind::term);
    panel.name = p20("2004");
    panel.folder = p20("..");
    EXPECT_FALSE(shell::panel_ok(panel, lists, ctx));
    // Not even the overall node was added, so the folder is checked before anything is written.
    EXPECT_EQ(codes().size(), 1u);
    EXPECT_TRUE(rows('e').empty());
    EXPECT_FALSE(fs::exists(root() / "workdata" / "Hall"));
}

// A level has one digit, 1 to 9, so the tenth hall finds none free and is turned down with a
// message.
TEST_F(LoginEntries, ALevelHoldsNineEntriesAndGapsGetAFreeDigit) {
    node("1", "I1", true);
    show();
    for (int n = 1; n <= 9; ++n) ASSERT_TRUE(enter(EntryKind::hall, "H" + std::to_string(n)));
    EXPECT_EQ(node_row("19").model, p20("H9"));
    testsupport::DialogScript script;
    script->answer("각 항목 9개 까지 등록 가능합니다.", Answer::ok);
    EXPECT_FALSE(enter(EntryKind::hall, "H10"));
    EXPECT_EQ(codes().size(), 11u);  // the institution, the overall node, nine halls

    // Two meals a day make meal times 2 and 3; the next one by hand gets 1.
    ASSERT_TRUE(enter(EntryKind::line, "L", 2));
    // H9 is still selected after the refusal, so the line is 191, and its two meals make it
    // combined at once.
    EXPECT_EQ(core::g().ldata(7), "191 @");
    ASSERT_TRUE(enter(EntryKind::meal, "Extra"));
    EXPECT_EQ(node_row("1911").model, p20("Extra"));
}

TEST_F(LoginEntries, CancelStoresNothingAndTheInstitutionPanelKeepsItsTexts) {
    node("1", "I1", true);
    show();
    testsupport::DialogScript script;
    // The question is answered with cancel, which is also its default, so a careless Enter creates
    // no institution.
    script->answer("[새로운사용자]: Neu (초등학교)(1식/일)", Answer::cancel);
    EXPECT_FALSE(enter(EntryKind::institution, "Neu"));
    EXPECT_TRUE(panel.open);
    EXPECT_EQ((*script).asked().at(0).default_answer, Answer::cancel);
    shell::cancel_panel(panel);
    EXPECT_FALSE(panel.open);
    // Only the first institution is there: the overall node is not written either when the user
    // cancels.
    EXPECT_EQ(codes().size(), 1u);
    shell::open_panel(panel, EntryKind::institution);
    EXPECT_EQ(T(panel.name), "Neu");
    // Only the institution panel keeps what was typed; opening the panel for a meal time clears
    // name and folder.
    shell::open_panel(panel, EntryKind::meal);
    EXPECT_EQ(T(panel.name), "");
    EXPECT_EQ(T(panel.folder), "");
}

}  // namespace
