/*
 * Drives the options screen at two levels: as plain logic, by choosing an item, an entry and
 * sometimes a third entry and then typing into numbered boxes, and as the real form with its focus
 * and keys. The outcome is read back from the lconfig table, where most settings are records, and
 * from the ini file, which holds the launch programs and the printer. A box is stored in two
 * steps, changed and then leave, and the number id() tells what is pending between them. Tests set
 * the language and the work-path records before they make the screen, because lists and record
 * names depend on both. The fixture and the screen share one open lconfig table, current record
 * included.
 */
#include "datastore/ui/lconfig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <set>
#include <tuple>

#include "core/lbase.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "datastore/config_screen.h"
#include "datastore/creation.h"
#include "datastore/morva_ini.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using datastore::ConfigScreen;
using platform::Answer;
using xbase::K;
using xbase::pad_bytes;

// The items and the entries of the ordering item, as numbered on the screen.
enum Item { approvals = 1, titles, ordering, launch, common, modem, printer };
// Both enums count from 1, as choose_item and choose_sub do. The form's combo boxes count from 0,
// so the form tests subtract one.
enum Ordering { signatories = 1, accounts, subject, markets, execute_block, preorder };

// A record as stored: id1, device, id2, model, modelid (all padded).
using Row = std::tuple<std::string, std::string, std::string, std::string, std::string>;

// Builds a record as it reads back from the table. The fields are measured in bytes, so padding
// comes after the conversion: "결재항목1" is 9 bytes and gets 11 blanks. id1 is not padded, so callers
// pass both of its bytes, as in "o ".
Row row(std::string id1, const std::string& device_utf8, const std::string& id2,
        const std::string& model_utf8, const std::string& modelid_utf8) {
    return {id1, pad_bytes(xbase::to_cp949(device_utf8), 20), pad_bytes(id2, 5),
            pad_bytes(xbase::to_cp949(model_utf8), 20),
            pad_bytes(xbase::to_cp949(modelid_utf8), 20)};
}

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Starts each test with empty lconfig and ldefine tables and without an ini file. The window hooks
// are cleared but for the one that tells the toolbar of a changed launch entry, whose numbers are
// collected in changed_.
class ConfigScreenTest : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        for (const char* name : {"lconfig", "ldefine"}) {
            const auto& def = datastore::table_def(datastore::Folder::program, name);
            datastore::make_table(def, root(), {});
            // The index is built here because the records are later read in key order. The table
            // is opened exclusively just for this and let go at the end of the statement.
            xbase::Table::open(root() / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
                ->reindex(def.tags);
        }
        saved_ = core::windows();
        core::windows() = core::Windows{};
        core::windows().launch_settings_changed = [this](int n) { changed_.push_back(n); };
    }
    void TearDown() override {
        core::windows() = saved_;
        ProgramFolder::TearDown();
    }

    // lconfig is opened by the screen; these records go in before it.
    void language(const char* lang) { core::g().clanguage = lang; }
    // Opens lconfig if nobody has yet, and otherwise returns the area that the screen is using.
    // Reading a field through it right after a step thus reads the screen's own current record,
    // while a scan moves that record.
    xbase::Table& lc() {
        auto& areas = xbase::WorkAreas::global();
        if (!areas.used("lconfig"))
            areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        return areas.get("lconfig");
    }
    // Takes text already in the code page, so Korean goes through K first. row() is the other way
    // round and converts UTF-8 itself.
    void add(const std::string& id1, const std::string& device, const std::string& id2,
             const std::string& model, const std::string& modelid) {
        xbase::Table& t = lc();
        t.append_blank();
        t.replace("id1", id1);
        t.replace("device", device);
        t.replace("id2", id2);
        t.replace("model", model);
        t.replace("modelid", modelid);
    }
    // The work-path tree: two nodes, two combined nodes.
    void tree(bool english = false) {
        // A combined node is told by the "@" in the fifth byte of id2, hence the blanks in "1
        // @". Even with english set, just the record's name changes; the node names stay Korean.
        const std::string wp = english ? "WorkPath" : K("작업경로");
        add("g@", wp, "1", K("탈빅컴퓨터"), "talvik");
        add("g ", wp, "11", K("본관"), "bon");
        add("g ", wp, "1   @", K("공동조리"), "gongdong");
        add("g ", wp, "2   @", K("중앙"), "jungang");
    }
    // Collects the records into a set, so the order they were made in does not matter for
    // comparing. Those whose id1 starts with "g" are the work-path tree a test put in itself, and
    // are left out unless asked for.
    std::set<Row> records(bool with_tree = false) {
        std::set<Row> out;
        lc().scan([&](xbase::Table& t) {
            if (with_tree || t.str("id1")[0] != 'g')
                out.insert({t.str("id1"), t.str("device"), t.str("id2"), t.str("model"),
                            t.str("modelid")});
            return true;
        });
        return out;
    }
    // The records of one device in key order, as id1 + model + modelid.
    std::vector<std::string> kind(const char* device_utf8) {
        // In key order "p " comes before "p@", as a blank sorts below "@", so the marked record is
        // the last of its kind. Just the right ends are trimmed: a leading blank, as in the
        // modem's " 02", holds a position and has to stay visible.
        std::vector<std::string> out;
        lc().scan([&](xbase::Table& t) {
            if (t.str("device") == pad_bytes(xbase::to_cp949(device_utf8), 20))
                out.push_back(t.str("id1") + "|" + std::string(xbase::rtrim(t.str("model"))) + "|" +
                              std::string(xbase::rtrim(t.str("modelid"))));
            return true;
        });
        return out;
    }
    // Types into box n and leaves it, as the user does.
    static void type(ConfigScreen& s, int box, const std::string& utf8) {
        // Without the call to changed, leave would store nothing.
        s.changed(box);
        s.leave(box, xbase::to_cp949(utf8));
    }
    static std::string box(const ConfigScreen& s, int n) {
        // Boxes are numbered from 1 and the list from 0.
        return xbase::from_cp949(s.view().boxes[static_cast<std::size_t>(n - 1)].text);
    }
    std::string ini_text() { return testsupport::read_file(datastore::morva_ini_path()); }

    core::Windows saved_;
    std::vector<int> changed_;
};

// ---- Items 1 to 3: the records made by viewing -----------------------------

std::set<Row> korean_defaults() {
    // Five blanks and 15 bytes of text fill the 20 bytes of model exactly; the title goes on in
    // modelid. The other long titles are split the same way, often in the middle of a phrase, and
    // their leading blanks centre them.
    const std::string request = sp(5) + "물품(매입,수선,";
    std::set<Row> r;
    // The first three approval names share model as 6 + 1 + 6 + 1 + 6 = 20 bytes, with commas at
    // bytes 7 and 14. The fourth stands at the start of modelid.
    for (int d = 1; d <= 6; ++d)
        r.insert(row("l@", "결재항목" + std::to_string(d), "", " 담당 , 실장 , 교감 ", " 교장 "));
    const std::vector<std::tuple<const char*, std::string, std::string>> t = {
        {"11", request, "인쇄,임차)품의서"},
        {"12", sp(9) + "물품 매입계", "획및 검수"},
        {"13", request, "인쇄,임차)품의서"},
        {"14", request, "인쇄,임차)품의서"},
        {"15", request, "인쇄,임차)명세서"},
        {"16", sp(13) + "시장 물", "가 조사서"},
        {"171", request, "인쇄,임차)검수서"},
        {"172", sp(9) + "식품구입및 ", "검수일지"},
        {"181", sp(14) + "업체별", "결산서"},
        {"182", sp(14) + "물품별", "결산서"},
        {"2", sp(7) + "주 간 식 단및", " 예 산 계 획"},
        {"3", "급  식  일  지", ""},
        {"41", "수  불  일  지", ""},
        {"42", "재  고  현  황", ""},
        {"5", "식  단  표", ""},
        {"6", sp(2) + "HACCP 일지", ""},
    };
    for (const auto& [no, model, modelid] : t)
        r.insert(row("l@", std::string("보고서명") + no, "", model, modelid));
    r.insert(row("z@", "사용자", "", "", "김영양"));
    r.insert(row("z@", "물품출납원", "", "지방 행정 주사보", "이출납"));
    r.insert(row("z@", "검수자", "", "지방식품위생주사보", "박검수"));
    r.insert(row("z@", "입회자", "", "지방 행정 주사보", "최입회"));
    // Laid out like the approval names, but modelid has a comma at byte 7 too, so that two more
    // boxes fit around it. Nothing but the second title has a default.
    r.insert(row("z@", "관항목명", "", "      ,운영비,      ", "      ,"));
    r.insert(row("l@", "건명", "", "급식재료구입", ""));
    r.insert(row("l@", "조사장소", "", "가락동", "노량진"));
    r.insert(row("o@", "발주서인쇄", "", "시행결의", ".T."));
    // One record for each plain node of the tree, with the node's number in id2. The combined
    // nodes get none.
    r.insert(row("o ", "사전발주일자", "11", "본관", ""));
    r.insert(row("o ", "사전발주일자", "1", "탈빅컴퓨터", ""));
    return r;
}

std::set<Row> english_defaults() {
    // Here too the first part is exactly 20 bytes, so that the rest of the title starts modelid.
    const std::string request = "ArticleOrder(buy,rep";
    std::set<Row> r;
    for (int d = 1; d <= 6; ++d)
        r.insert(row("l@", "ApprovalItem" + std::to_string(d), "", "charge,senior,vice", "master"));
    const std::vector<std::tuple<const char*, std::string, std::string>> t = {
        {"11", request, "air,print,rent) Plan"},
        {"12", sp(5) + "Article Buying ", "Plan & Checkup"},
        {"13", request, "air,print,rent) Plan"},
        {"14", request, "air,print,rent) Plan"},
        {"15", request, "air,print,rent) List"},
        {"16", sp(10) + "Market Pri", "ces Report"},
        {"171", sp(1) + "Article(buy,repair,", "print,rent) Checkup"},
        {"172", sp(5) + "Article Buying ", "Plan & DailyCheckup"},
        {"181", sp(10) + "Accounts b", "y Enterprises"},
        {"182", sp(11) + "Accounts ", "by Articles"},
        {"2", sp(9) + "Weekly Menu", " & Cost Plan"},
        {"3", "Daily Report", ""},
        {"41", "InOutput Report", ""},
        {"42", "Inventory Report", ""},
        {"5", "Menu Sheet", ""},
        {"6", "DailyReport of HACCP", ""},
    };
    for (const auto& [no, model, modelid] : t)
        r.insert(row("l@", std::string("ReportTitle") + no, "", model, modelid));
    r.insert(row("z@", "User", "", "dietitian", "Kim"));
    r.insert(row("z@", "ofWarehouse", "", "charger in warehouse", "Lee"));
    r.insert(row("z@", "ofExamination", "", "charger in checkup", "Park"));
    r.insert(row("z@", "ofObservation", "", "charger in account", "Choi"));
    r.insert(row("z@", "AccountTitle", "", "      , work ,      ", "      ,"));
    r.insert(row("l@", "SubjectTitle", "", "foodstuffs order", ""));
    r.insert(row("l@", "ResearchMarket", "", "Newyork", "Venice"));
    r.insert(row("o@", "OrderPlanPrint", "", "ExecutePrint", ".T."));
    // The node names come from the records the test adds, not from the program's own defaults.
    r.insert(row("o ", "PreOrderDates", "11", "Main", ""));
    r.insert(row("o ", "PreOrderDates", "1", "TalvikComputer", ""));
    return r;
}

// Every entry of items 1 to 3 chosen once, nothing typed.
void view_everything(ConfigScreen& s) {
    // Looking is enough to make a record, so this visits each entry of the first three items. The
    // lengths are read from the view again on each pass, because a choice fills the lists anew;
    // for an entry without a third list the inner loop does nothing.
    for (int item = approvals; item <= ordering; ++item) {
        s.choose_item(item);
        for (int e = 1; e <= static_cast<int>(s.view().subs.entries.size()); ++e) {
            s.choose_sub(e);
            for (int t = 1; t <= static_cast<int>(s.view().thirds.entries.size()); ++t)
                s.choose_third(t);
        }
    }
}

TEST_F(ConfigScreenTest, ViewingEveryEntryCreatesItsRecordWithTheDefaultsInKorean) {
    language("local");
    // Has to be there before the ordering item is viewed: the pre-order records are made from its
    // nodes.
    tree();
    ConfigScreen s;
    view_everything(s);
    EXPECT_EQ(records(), korean_defaults());
    // Viewing again finds them: nothing is added.
    view_everything(s);
    EXPECT_EQ(records().size(), korean_defaults().size());
    EXPECT_EQ(xbase::from_cp949(s.view().caption), "환경설정");
}

// The language picks the name a record is looked up under, so the two languages keep separate
// settings. The Korean record added here is neither used nor changed, and the result is the
// English defaults plus that one.
TEST_F(ConfigScreenTest, InEnglishTheRecordsAreMadeUnderTheEnglishNames) {
    language("english");
    add("g@", "WorkPath", "1", "TalvikComputer", "talvik");
    add("g ", "WorkPath", "11", "Main", "bon");
    // A combined node, added to show that no pre-order record is made for it.
    add("g ", "WorkPath", "1   @", "Shared", "gongdong");
    // A Korean record of the same setting is not the English one.
    add("l@", K("결재항목1"), "", "x", "y");
    ConfigScreen s;
    view_everything(s);
    std::set<Row> expected = english_defaults();
    expected.insert(row("l@", "결재항목1", "", "x", "y"));
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(s.view().caption, "Options");
    EXPECT_EQ(s.view().heading_value, "Value");
}

TEST_F(ConfigScreenTest, ThePreOrderListOffersNoCombinedNodeAndIsEmptyWithoutATree) {
    language("local");
    {
        // No tree yet: the list is shown but empty, and a number typed into box 3 has no node to
        // belong to, so no pre-order record may appear.
        ConfigScreen s;
        s.choose_item(ordering);
        s.choose_sub(preorder);
        EXPECT_TRUE(s.view().thirds.entries.empty());
        EXPECT_TRUE(s.view().thirds.shown);
        type(s, 3, "5");
        for (const Row& r : records()) EXPECT_NE(std::get<0>(r), "o ");
    }
    tree();
    ConfigScreen s;
    s.choose_item(ordering);
    s.choose_sub(preorder);
    std::vector<std::string> entries;
    for (const auto& e : s.view().thirds.entries) entries.push_back(xbase::from_cp949(e));
    // An entry is the node's number padded to five bytes and then its name, so "11" is followed by
    // three blanks and "1" by four. The two combined nodes of the tree are missing.
    EXPECT_EQ(entries, (std::vector<std::string>{"11   본관", "1    탈빅컴퓨터"}));
}

// ---- Items 1 to 3: what a left box stores -----------------------------------

struct Typed {
    const char* what;
    // Positions counted from 1 on the screen. A third of 0 means that the entry has no third list
    // and none is chosen.
    int item, sub, third, box;
    const char* typed;
    const char* model;  // the whole field afterwards, UTF-8 (padded to 20 in the check)
    const char* modelid;
    const char* shown;  // the box afterwards
};

// Runs the one test below for each line of the table that follows it.
class BoxStores : public ConfigScreenTest, public ::testing::WithParamInterface<Typed> {};

// Checks the whole of both fields and not just the part typed, since several boxes share a field
// and storing one must not disturb its neighbours.
TEST_P(BoxStores, TheBoxIsCutPaddedAndPlacedKeepingTheRestOfTheField) {
    const Typed& c = GetParam();
    language("local");
    tree();
    ConfigScreen s;
    s.choose_item(c.item);
    s.choose_sub(c.sub);
    if (c.third) s.choose_third(c.third);
    type(s, c.box, c.typed);
    xbase::Table& t = lc();  // the screen's record is the current one
    // Both sides are turned back into UTF-8 so that a failure can be read.
    EXPECT_EQ(xbase::from_cp949(t.str("model")),
              xbase::from_cp949(pad_bytes(xbase::to_cp949(c.model), 20)));
    EXPECT_EQ(xbase::from_cp949(t.str("modelid")),
              xbase::from_cp949(pad_bytes(xbase::to_cp949(c.modelid), 20)));
    EXPECT_EQ(box(s, c.box), c.shown);
    // Leaving the box settles the change, so nothing is pending any more.
    EXPECT_EQ(s.id(), 0);
}

// A part is cut to its width without halving a syllable, then padded. "a가나다" is 7 bytes with the
// last syllable on bytes 6 and 7, so five bytes stay and a blank fills the sixth. Titles behave
// otherwise: up to 40 bytes run on from model into modelid, 25 bytes as 20 + 5. A pre-order number
// ends as one digit: "-3" loses its sign, "x" counts as 0 and "12" is held at 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxStores,
    ::testing::Values(
        Typed{"approval box 3 short: padded, commas kept", approvals, 3, 0, 3, "ab",
              " 담당 ,ab    , 교감 ", " 교장 ", "ab    "},
        Typed{"approval box 2: a syllable across byte 6 is not halved", approvals, 1, 0, 2,
              "a가나다", "a가나 , 실장 , 교감 ", " 교장 ", "a가나 "},
        Typed{"approval box 4: cut at six bytes", approvals, 1, 0, 4, "가나다라",
              " 담당 , 실장 ,가나다", " 교장 ", "가나다"},
        Typed{"approval box 5: the rest of modelid blank", approvals, 6, 0, 5, "x",
              " 담당 , 실장 , 교감 ", "x", "x     "},
        Typed{"account title 1", ordering, accounts, 0, 1, "관", "관    ,운영비,      ", "      ,",
              "관    "},
        Typed{"account title 5 keeps the comma at byte 7", ordering, accounts, 0, 5, "비품",
              "      ,운영비,      ", "      ,비품", "비품  "},
        Typed{"a title of 25 bytes goes 20 + 5 and shows whole", titles, 12, 0, 2,
              "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst", "uvwxy",
              "abcdefghijklmnopqrstuvwxy"},
        Typed{"a title over 40 bytes is cut at 40", titles, 1, 0, 2,
              "0123456789012345678901234567890123456789XYZ", "01234567890123456789",
              "01234567890123456789", "0123456789012345678901234567890123456789"},
        Typed{"signatory title", ordering, signatories, 2, 3, "주사", "주사", "이출납", "주사"},
        Typed{"market 2", ordering, markets, 1, 4, "남대문", "가락동", "남대문", "남대문"},
        Typed{"execution block stored as typed", ordering, execute_block, 1, 3, ".F.", "시행결의",
              ".F.", ".F."},
        Typed{"pre-order -3 stores 3", ordering, preorder, 1, 3, "-3", "본관", "3", "3"},
        Typed{"pre-order x stores 0", ordering, preorder, 1, 3, "x", "본관", "0", "0"},
        Typed{"pre-order 12 keeps one digit", ordering, preorder, 2, 3, "12", "탈빅컴퓨터", "9",
              "9"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A 40-byte text is split at byte 20 as bytes, even through a syllable, and
// reads back whole: from the box left, and from the record when the entry is
// chosen again.
TEST_F(ConfigScreenTest, AFortyByteTextIsSplitAtByteTwentyAndReadsBackWhole) {
    struct Case {
        int item, sub;
        std::string text;  // UTF-8
    };
    // The first text is 1 + 11 x 2 = 23 bytes, so model takes 20 of them, ending in half a
    // syllable, and modelid the other 3. The second is 1 + 19 x 2 + 1 = 40 bytes and fills both
    // fields to the last byte.
    const std::vector<Case> cases = {
        // 19 bytes, then a syllable across bytes 20 and 21.
        {ordering, subject, "a가나다라마바사아자차카"},
        // All 40 bytes used, the syllable across byte 20 included.
        {titles, 3, "a가나다라마바사아자차카타파하가나다라마b"},
    };
    language("local");
    for (const Case& c : cases) {
        const std::string bytes = xbase::to_cp949(c.text);
        // Makes sure that the case reaches the second field at all; a shorter text would prove
        // nothing.
        ASSERT_GT(bytes.size(), 20u);
        ConfigScreen s;
        s.choose_item(c.item);
        s.choose_sub(c.sub);
        type(s, 2, c.text);
        xbase::Table& t = lc();
        // Compared as bytes, since half a syllable can't be turned into UTF-8 on its own.
        EXPECT_EQ(t.str("model"), bytes.substr(0, 20)) << c.text;
        EXPECT_EQ(t.str("modelid"), pad_bytes(bytes.substr(20), 20)) << c.text;
        EXPECT_EQ(box(s, 2), c.text);
        // Going to another entry and back makes the screen fill the box from the record, where the
        // two halves have to be joined before they are converted.
        s.choose_sub(c.sub == 1 ? 2 : 1);
        s.choose_sub(c.sub);
        EXPECT_EQ(box(s, 2), c.text);
    }
}

// id() is 0 when nothing is pending, 1 while a box is changed but not yet left, and 2 after a
// button has started something outside. Losing the focus may close the screen only at 0, which is
// what focus_lost() answers.
TEST_F(ConfigScreenTest, OnlyAChangedBoxIsStoredAndTheFocusRuleFollowsId) {
    language("local");
    ConfigScreen s;
    // Choosing the item also chooses its first entry, so the first approval record exists from
    // here on.
    s.choose_item(approvals);
    // Left without a change: nothing is written.
    s.leave(2, "zz");
    EXPECT_EQ(lc().str("model"), K(" 담당 , 실장 , 교감 "));
    EXPECT_TRUE(s.focus_lost());

    s.changed(2);
    EXPECT_EQ(s.id(), 1);
    EXPECT_FALSE(s.focus_lost());  // a changed box not yet left keeps it open
    // The same call that did nothing above now settles the change, as changed came before it.
    s.leave(2, "zz");
    EXPECT_EQ(s.id(), 0);
    EXPECT_TRUE(s.focus_lost());

    s.choose_item(launch);
    s.press(1);  // the test launch
    EXPECT_EQ(s.id(), 2);
    EXPECT_FALSE(s.focus_lost());
    // The focus coming back means the started program or dialog is done with, so the screen is
    // idle again and may close the next time.
    s.focus_gained();
    EXPECT_EQ(s.id(), 0);
    // Choosing another entry forgets a change not yet left.
    s.changed(3);
    s.choose_sub(2);
    EXPECT_EQ(s.id(), 0);
}

// ---- Item 4: launch programs --------------------------------------------------

TEST_F(ConfigScreenTest, LaunchEntrySixWritesPictureAndCommentAndTellsTheToolbar) {
    language("local");
    ConfigScreen s;
    s.choose_item(launch);
    ASSERT_EQ(s.view().subs.entries.size(), 6u);
    EXPECT_EQ(xbase::from_cp949(s.view().subs.entries[5]), "실행파일-6");
    s.choose_sub(6);
    // No morva.ini: empty boxes, no picture, and viewing writes nothing.
    for (int b : {3, 4, 5}) EXPECT_EQ(box(s, b), "") << b;
    EXPECT_TRUE(s.view().buttons[0].picture.empty());
    EXPECT_FALSE(std::filesystem::exists(datastore::morva_ini_path()));

    const std::string picture = (root() / "six.bmp").string();
    testsupport::DialogScript dialogs;
    // Two answers in order: the empty one is a cancelled dialog, the second picks a picture.
    dialogs->give_open_file("").give_open_file(picture);
    s.press(2);  // cancelled: nothing
    EXPECT_FALSE(std::filesystem::exists(datastore::morva_ini_path()));
    EXPECT_TRUE(changed_.empty());
    s.press(2);
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[1].text, "그림 파일을 선택하여 주십시오");
    EXPECT_EQ(dialogs->asked()[1].types, "bmp;ico");
    EXPECT_EQ(s.view().buttons[0].picture, picture);
    // The test button and the picture button show the same picture, so both have to be renewed.
    EXPECT_EQ(s.view().buttons[1].picture, picture);
    EXPECT_NE(ini_text().find("[OfficeFile]"), std::string::npos);

    // Outer blanks are dropped before storing, the one between the words stays. The comment also
    // becomes the button's tooltip.
    type(s, 3, "  식단 프로그램 ");
    EXPECT_EQ(box(s, 3), "식단 프로그램");
    EXPECT_EQ(xbase::from_cp949(s.view().buttons[0].tooltip), "식단 프로그램");
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File6Picture"), picture);
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File6Comment"), K("식단 프로그램"));
    // One call for the picture and one for the comment, as both show on the toolbar. The cancelled
    // dialog made none.
    EXPECT_EQ(changed_, (std::vector<int>{6, 6}));

    type(s, 4, " c:\\menu\\menu.exe ");
    // The file to open does not change how the toolbar button looks, so this fourth stored value
    // adds no fourth call.
    type(s, 5, "week.xls");
    EXPECT_EQ(changed_, (std::vector<int>{6, 6, 6}));  // a program enables the button
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File6Execute"), "c:\\menu\\menu.exe");
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File6Open"), "week.xls");
    // The other entries are untouched, and show their own keys.
    s.choose_sub(5);
    EXPECT_EQ(box(s, 3), "");
    s.choose_sub(6);
    EXPECT_EQ(box(s, 4), "c:\\menu\\menu.exe");
}

TEST_F(ConfigScreenTest, TheProgramAndFilePickersShowOnlyWhatWasWritten) {
    language("english");
    ConfigScreen s;
    s.choose_item(launch);
    s.choose_sub(2);
    testsupport::DialogScript dialogs;
    dialogs->give_open_file("/opt/tools/order").give_open_file("/data/order.txt");
    // Buttons 4 and 5 pick the text for the boxes of the same number.
    s.press(4);
    s.press(5);
    EXPECT_EQ(dialogs->asked()[0].text, "Please select Executive file.");
    EXPECT_EQ(dialogs->asked()[1].text, "Please select Openable file.");
    EXPECT_EQ(box(s, 4), "/opt/tools/order");
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File2Open"), "/data/order.txt");

    // A write that fails leaves the box as it was.
    std::filesystem::remove(datastore::morva_ini_path());
    // A folder in the place of the ini file makes the write fail. The box must then go on showing
    // the old program, as the new one was not stored.
    std::filesystem::create_directory(datastore::morva_ini_path());
    dialogs->give_open_file("/elsewhere/x");
    s.press(4);
    EXPECT_EQ(box(s, 4), "/opt/tools/order");
}

// ---- Item 5: common folders -------------------------------------------------------

TEST_F(ConfigScreenTest, ChoosingFoldersMovesTheMarkRemembersAndDemotes) {
    language("local");
    tree();
    ConfigScreen s;
    // This also chooses the first kind of folder, whose third list offers "no common path" first
    // and then the two combined nodes. The plain nodes are not offered.
    s.choose_item(common);
    std::vector<std::string> kinds, thirds;
    for (const auto& e : s.view().subs.entries) kinds.push_back(xbase::from_cp949(e));
    for (const auto& e : s.view().thirds.entries) thirds.push_back(xbase::from_cp949(e));
    EXPECT_EQ(kinds, (std::vector<std::string>{"공통경로발주", "공통경로입출", "공통경로일지"}));
    EXPECT_EQ(thirds, (std::vector<std::string>{"공통경로없슴", "공동조리", "중앙"}));
    EXPECT_EQ(s.view().thirds.current, 1);

    s.choose_sub(2);  // in/out: no warning for this kind
    // The choice makes a record with the node's name in model and its folder in modelid. The "@"
    // in id1 marks it as the one in use.
    s.choose_third(2);
    EXPECT_EQ(box(s, 3), "gongdong");
    EXPECT_EQ(kind("공통경로입출"),
              (std::vector<std::string>{"p@|" + K("공동조리") + "|gongdong"}));
    // At most one record of a kind is marked: the second folder takes the mark from the first,
    // whose record stays unmarked. Choosing the first again moves the mark back instead of adding
    // a third record.
    s.choose_third(3);
    s.choose_third(2);  // chosen before: its record comes back
    EXPECT_EQ(kind("공통경로입출"),
              (std::vector<std::string>{"p |" + K("중앙") + "|jungang",
                                        "p@|" + K("공동조리") + "|gongdong"}));
    // Removing the mark from all the records is how "no common path" is stored; the folders are
    // remembered for later.
    s.choose_third(1);  // no common path: every record demoted
    EXPECT_EQ(box(s, 3), "");
    EXPECT_EQ(kind("공통경로입출"), (std::vector<std::string>{"p |" + K("공동조리") + "|gongdong",
                                                              "p |" + K("중앙") + "|jungang"}));
    // Shown again: no entry marked, so the first one.
    s.choose_sub(1);
    // Another kind is chosen and then this one again, so the current entry has to be worked out
    // from the records.
    s.choose_sub(2);
    EXPECT_EQ(s.view().thirds.current, 1);
}

TEST_F(ConfigScreenTest, AFolderNotOfACombinedNodeShowsNoEntryButItsFolder) {
    language("local");
    tree();
    // A marked record whose node is a plain one, so no entry of the list fits it. The current
    // entry is then 0, none, while the box still shows the stored folder.
    add("p@", K("공통경로발주"), "", K("탈빅컴퓨터"), "talvikco");
    ConfigScreen s;
    s.choose_item(common);
    EXPECT_EQ(s.view().thirds.current, 0);
    EXPECT_EQ(box(s, 3), "talvikco");
    // The box writes into that record.
    type(s, 3, "other");
    EXPECT_EQ(kind("공통경로발주"), (std::vector<std::string>{"p@|" + K("탈빅컴퓨터") + "|other"}));
}

// The warning is advice: the user can only answer OK, and the folder is stored all the same. The
// folders are what is compared, not the names, since the day-report record is called "Shared" and
// the chosen node "공동조리".
TEST_F(ConfigScreenTest, OrderAndDayReportOnOneFolderAreWarnedAndKept) {
    language("english");
    tree(true);
    add("p@", "ComnPathDayRep", "", "Shared", "gongdong");
    ConfigScreen s;
    s.choose_item(common);
    s.choose_sub(1);
    testsupport::DialogScript dialogs;
    // The first answer also gives the text the warning must have. The second is for the typed
    // folder further down.
    dialogs
        ->answer(
            "We recommand you that it's better to use different values\n\n"
            "between work-path of ComnPathOrder and ComnPathDayRep.",
            Answer::ok)
        .answer(Answer::ok);
    s.choose_third(2);
    EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    EXPECT_EQ(dialogs->asked()[0].buttons, platform::Buttons::ok);
    EXPECT_EQ(kind("ComnPathOrder"),
              (std::vector<std::string>{"p@|" + K("공동조리") + "|gongdong"}));
    // Another folder is no conflict; a typed folder the other kind's begins with is.
    s.choose_third(3);
    EXPECT_EQ(dialogs->asked().size(), 1u);
    // "gongdong" begins with "gong", which is enough for a warning although the two differ.
    type(s, 3, "gong");
    EXPECT_EQ(dialogs->asked().size(), 2u);
    // The last record in key order is the marked one. It keeps its node's name and takes the typed
    // folder.
    EXPECT_EQ(kind("ComnPathOrder").back(), "p@|" + K("중앙") + "|gong");
}

// The same conflict from the other side: the day-report kind is being edited, and the order kind
// already has the folder. Here the warning comes from typing, not from the list.
TEST_F(ConfigScreenTest, TheKoreanWarningFromTheFolderBox) {
    language("local");
    tree();
    add("p@", K("공통경로발주"), "", K("공동조리"), "gongdong");
    add("p@", K("공통경로일지"), "", K("중앙"), "jungang");
    ConfigScreen s;
    s.choose_item(common);
    s.choose_sub(3);
    testsupport::DialogScript dialogs;
    dialogs->answer(
        "서로 다른 값을 사용할 것을 권고합니다.\n\n공통경로발주 와 공통경로일지사이의 "
        "작업경로로는,",
        Answer::ok);
    type(s, 3, "gongdong");
}

TEST_F(ConfigScreenTest, ATypedFolderThatLeavesTheTreeIsRefusedAndNotStored) {
    language("local");
    tree();
    ConfigScreen s;
    s.choose_item(common);
    s.choose_third(2);
    testsupport::DialogScript dialogs;
    // Each text would lead out of the one folder level allowed: by a parent step, a separator of
    // either kind, a drive or a root. Each is answered with a message, the box goes back to the
    // stored folder, and the record stays as it was.
    for (const char* bad : {"..\\x", "..", "a\\b", "a/b", "c:x", "/abs", "\\root"}) {
        dialogs->answer(Answer::ok);
        type(s, 3, bad);
        EXPECT_EQ(box(s, 3), "gongdong") << bad;
        EXPECT_EQ(kind("공통경로발주"),
                  (std::vector<std::string>{"p@|" + K("공동조리") + "|gongdong"}))
            << bad;
    }
    EXPECT_EQ(dialogs->asked().size(), 7u);
    EXPECT_EQ(dialogs->asked()[0].title, "morva95");
    // A plain name still works after the refusals, so none of them left the box stuck.
    type(s, 3, "gong2");
    EXPECT_EQ(kind("공통경로발주"), (std::vector<std::string>{"p@|" + K("공동조리") + "|gong2"}));
    // With no common path shown, the box stores nothing.
    s.choose_third(1);
    // No record is marked now, so the text has nowhere to go. The unmarked record must keep
    // "gong2", or a later choice would bring back the wrong folder.
    type(s, 3, "loose");
    EXPECT_EQ(box(s, 3), "");
    EXPECT_EQ(kind("공통경로발주"), (std::vector<std::string>{"p |" + K("공동조리") + "|gong2"}));
}

TEST(CommonFolderName, OnlyOnePlainNameOrNone) {
    // Empty or blank text is allowed, as it means no folder. A dot within a name is fine, while a
    // name that is nothing but dots is refused below.
    for (const char* ok : {"", "  ", "gongdong", "a.b", "공동"})
        EXPECT_TRUE(datastore::common_folder_name_ok(xbase::to_cp949(ok))) << ok;
    for (const char* bad : {"..", "..\\x", "x\\", "a/b", "d:", "/x", "."})
        EXPECT_FALSE(datastore::common_folder_name_ok(bad)) << bad;
}

// ---- Items 6 and 7: modem and printer -------------------------------------------

// The record is the one the dialler's port search writes, in either
// language.
TEST_F(ConfigScreenTest, TheModemRecordIsMadeBlankAndEachBoxKeepsItsBytes) {
    // Started in English on purpose: the modem record keeps its Korean name in both languages, so
    // nothing may appear under "DialModem".
    language("english");
    {
        ConfigScreen s;
        s.choose_item(modem);
        type(s, 1, "5");
        EXPECT_EQ(kind("DialModem"), std::vector<std::string>{});
        EXPECT_EQ(kind("다이알모뎀"), (std::vector<std::string>{"z@|5|"}));
        // Empties the one box filled so far, so that the second screen finds a blank record in
        // place of a new one.
        type(s, 1, "");
    }
    language("local");
    ConfigScreen s;
    s.choose_item(modem);
    EXPECT_FALSE(s.view().subs.shown);
    EXPECT_EQ(kind("다이알모뎀"), (std::vector<std::string>{"z@||"}));
    type(s, 2, " 02 ");
    // The first box owns a single byte of model, so " 37" is trimmed and cut to "3". With "02"
    // from the second box the field becomes "302", whichever box was typed first.
    type(s, 1, " 37");
    type(s, 3, "atdp");
    EXPECT_EQ(kind("다이알모뎀"), (std::vector<std::string>{"z@|302|atdp"}));
    EXPECT_EQ(box(s, 1), "3");
    EXPECT_EQ(box(s, 2), "02");
    type(s, 1, "");
    // The emptied box leaves a blank in its byte. Without it "02" would move one place to the left
    // and be read as part of the first box.
    EXPECT_EQ(kind("다이알모뎀"), (std::vector<std::string>{"z@| 02|atdp"}));
    s.choose_item(modem);
    EXPECT_EQ(box(s, 2), "02");
    EXPECT_EQ(box(s, 3), "atdp");
}

// The first press picks a printer and the second is cancelled. Unlike the file pickers, a
// cancelled printer dialog counts as an answer: it clears the choice.
TEST_F(ConfigScreenTest, ThePrinterComesOnlyFromTheDialogAndACancelEmptiesIt) {
    language("local");
    ConfigScreen s;
    s.choose_item(printer);
    EXPECT_EQ(box(s, 1), "");
    testsupport::DialogScript dialogs;
    dialogs->give_printer("Office Laser").give_printer("");
    s.press(1);
    EXPECT_EQ(s.id(), 2);
    EXPECT_EQ(box(s, 1), "Office Laser");
    EXPECT_NE(ini_text().find("Printer=Office Laser"), std::string::npos);
    // Typed, nothing is stored.
    type(s, 1, "Typed");
    EXPECT_EQ(datastore::morva_ini_get("PrivatePrinter", "Printer"), "Office Laser");
    s.choose_item(printer);
    EXPECT_EQ(box(s, 1), "Office Laser");
    s.press(1);
    // The dialog starts from the stored printer.
    EXPECT_EQ(dialogs->asked().back().proposed, "Office Laser");
    EXPECT_EQ(box(s, 1), "");
    // The key stays in the file with an empty value; it is not removed.
    EXPECT_NE(ini_text().find("Printer=\r\n"), std::string::npos) << ini_text();
}

// ---- The form ---------------------------------------------------------------------

class ConfigForm : public ConfigScreenTest {
protected:
    // Adds what the form needs around it: a main window with a toolbar of six named buttons. A
    // click on one notes its number in launched instead of starting a program.
    void SetUp() override {
        ConfigScreenTest::SetUp();
        language("local");
        window = std::make_unique<QMainWindow>();
        auto* bar = new QToolBar(window.get());
        bar->setObjectName("olnatool");
        window->addToolBar(bar);
        for (int n = 1; n <= 6; ++n) {
            auto* b = new QToolButton(bar);
            b->setObjectName(QString("Command%1").arg(n));
            bar->addWidget(b);
            QObject::connect(b, &QToolButton::clicked, [this, n] { launched.push_back(n); });
        }
        // The form gets at the toolbar through this hook, so it has to be set before a form is
        // opened.
        core::windows().main_window = [this] { return window.get(); };
        // Registering replaces the opener that is there, so that one is kept and put back
        // afterwards.
        saved_opener = core::screen_opener(core::screen::lconfig);
        datastore::register_lconfig_screen();
    }
    void TearDown() override {
        // The form goes first, while the window, the hooks and the tables it uses are still there.
        if (auto* f = datastore::lconfig_window()) delete f;
        // An empty opener means that none was registered before, so the entry is removed instead
        // of restored.
        if (saved_opener)
            core::register_screen(core::screen::lconfig, saved_opener);
        else
            core::unregister_screen(core::screen::lconfig);
        window.reset();
        ConfigScreenTest::TearDown();
    }
    std::unique_ptr<QMainWindow> window;
    std::vector<int> launched;
    core::Opener saved_opener;
};

TEST_F(ConfigForm, OpensFromTheRegistryAndTheTestButtonRunsTheToolbarsButton) {
    ASSERT_TRUE(core::open_screen(core::screen::lconfig));
    datastore::lconfig* f = datastore::lconfig_window();
    ASSERT_NE(f, nullptr);
    // Focus and key events need the active window, so the test waits for it before touching the
    // form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "환경설정");
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->Lcombobox2->isVisible());
    // The approval item has a second list but no third, and its boxes start at number 2. What the
    // form shows must follow the view of the logic.
    EXPECT_FALSE(f->Lcombobox3->isVisible());
    EXPECT_FALSE(f->Ltextbox(1)->isVisible());
    EXPECT_TRUE(f->Ltextbox(5)->isVisible());
    EXPECT_EQ(f->Llabel(2)->text(), "결재항목-1");

    f->Lcombobox1->setCurrentIndex(launch - 1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is given
    // by hand after the index is set.
    emit f->Lcombobox1->activated(launch - 1);
    f->Lcombobox2->setCurrentIndex(5);
    emit f->Lcombobox2->activated(5);
    EXPECT_TRUE(f->Lcommandbutton(1)->isVisible());
    EXPECT_FALSE(f->Lcommandbutton(3)->isVisible());
    EXPECT_FALSE(f->Ltextbox(1)->isVisible());
    f->Lcommandbutton(1)->click();
    // Entry 6 is chosen, and the test button clicks the sixth toolbar button instead of launching
    // anything itself.
    EXPECT_EQ(launched, (std::vector<int>{6}));
    EXPECT_EQ(f->logic().id(), 2);  // stays open while the program comes up

    // A typed box is stored when the focus moves on, and Esc closes.
    f->Ltextbox(3)->setFocus();
    QTest::keyClicks(f->Ltextbox(3), "abc");
    EXPECT_EQ(f->logic().id(), 1);
    // Tab moves the focus on, and leaving the box is what stores its text.
    QTest::keyClick(f->Ltextbox(3), Qt::Key_Tab);
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "File6Comment"), "abc");
    QTest::keyClick(f, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(datastore::lconfig_window(), nullptr);
}

TEST_F(ConfigForm, LosingTheFocusClosesItUnlessABoxIsChangedOrAnActionIsOut) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    // Gives the focus to another window and, if the form survives, takes it back. The result tells
    // whether it stayed open; the old pointer is only compared before that is known, since the
    // form may be deleted by then.
    const auto away_and_back = [&other](QWidget* f) {
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (datastore::lconfig_window() != f) return false;
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return true;
    };
    datastore::open_lconfig();
    datastore::lconfig* f = datastore::lconfig_window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->logic().changed(2);
    EXPECT_TRUE(away_and_back(f));  // id 1: open, and the box not yet stored
    EXPECT_EQ(f->logic().id(), 1);
    // Settles the change, so that the next round tests the pending action and not the box.
    f->logic().leave(2, "x");
    f->Lcombobox1->setCurrentIndex(printer - 1);
    emit f->Lcombobox1->activated(printer - 1);
    testsupport::DialogScript dialogs;
    dialogs->give_printer("P1");
    f->Lcommandbutton(1)->click();
    EXPECT_EQ(f->logic().id(), 2);
    // Still open on account of the printer dialog, but getting the focus back sets id to 0, so the
    // same step closes the form at the last check.
    EXPECT_TRUE(away_and_back(f));  // id 2: open, and idle once it has the focus back
    EXPECT_EQ(f->logic().id(), 0);
    EXPECT_FALSE(away_and_back(f));
}

// Closing does not move the focus to another box, so the form has to store the open one itself, or
// the typing would be lost.
TEST_F(ConfigForm, ClosingStoresTheBoxBeingEdited) {
    datastore::open_lconfig();
    datastore::lconfig* f = datastore::lconfig_window();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->Ltextbox(2)->setFocus();
    // The keys must replace the default text; otherwise they would be added to it.
    f->Ltextbox(2)->selectAll();
    QTest::keyClicks(f->Ltextbox(2), "qq");
    ASSERT_EQ(f->logic().id(), 1);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(datastore::lconfig_window(), nullptr);
    // "qq" and four blanks fill the six bytes of the first name, and the comma is still at byte 7.
    EXPECT_EQ(lc().str("model").substr(0, 7), "qq    ,");
}

}  // namespace
