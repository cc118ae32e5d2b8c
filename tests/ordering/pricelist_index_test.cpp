// The survey's categories, items, prices and documents through the plain
// functions: the tree built from asort, renaming and deleting categories,
// the lowest price written back to the foodstuff master, the document
// numbers, copies, renumbering and the defaults of morva.ini.

#include <gtest/gtest.h>

#include "datastore/morva_ini.h"
#include "ordering/pricelist.h"
#include "ordering/pricelist_fixture.h"

namespace {

using namespace ordering;
using platform::Answer;
using surveyfixture::cp;
using surveyfixture::key;
using Strings = std::vector<std::string>;

// Starts each test with newly made survey tables and their aliases open. The tests write rows
// through the fixture's helpers, call the survey functions and compare with rows(), which opens
// the table file anew and so sees what was stored. Direct reads of t(alias) check something else:
// where a function left the shared cursor.
class Survey : public surveyfixture::SurveyFolder {
protected:
    void SetUp() override {
        SurveyFolder::SetUp();
        // Must follow the base SetUp, which creates the table files and sets the period text that
        // open() hands over.
        open();
    }
    // "label<parent label" per node, roots with "<".
    static Strings nodes(const SurveyTree& tree) {
        Strings out;
        for (const auto& n : tree.nodes)
            out.push_back(xbase::from_cp949(n.label) + "<" +
                          (n.parent < 0 ? "" : xbase::from_cp949(tree.nodes[n.parent].label)));
        return out;
    }
    static std::string selected(const SurveyTree& tree) {
        // A negative index means that no node is selected, and it must not be used to index the
        // nodes.
        return tree.selected < 0 ? ""
                                 : xbase::from_cp949(tree.nodes[tree.selected].category.path());
    }
};

// Five rows give five nodes, but not one for one: 육류 has no row of its own and still gets a root,
// while the repeated 채소/국산 is dropped. cnextkey is therefore 5_, the last key in use and not the
// next free one.
TEST_F(Survey, TreeShowsEverySubUnderItsMainAndARootForAMainWithoutItsOwnRow) {
    category("채소");
    category("채소", "국산");
    category("육류", "국산");  // no row for 육류 alone
    category("육류", "수입");
    category("채소", "국산");  // a repeated row adds no second node
    const SurveyTree tree = build_tree("");
    EXPECT_EQ(nodes(tree), (Strings{"육류<", "국산<육류", "수입<육류", "채소<", "국산<채소"}));
    EXPECT_EQ(tree.cnextkey, "5_");
    EXPECT_EQ(tree.nodes[0].key, "1_");
    // newkey() advances the string it is given and also returns it, so it needs a copy that is not
    // const.
    std::string next = tree.cnextkey;
    EXPECT_EQ(newkey(next), "6_");
    EXPECT_EQ(next, "6_");
}

// The whole path is tried first, then its main, and the first node is the last resort. That first
// node, 육류, is a root without a row in asort, so a selected node need not have a row behind it.
TEST_F(Survey, TheRememberedPathSelectsItsNodeItsMainOrTheFirstNode) {
    category("채소");
    category("채소", "국산");
    category("육류", "국산");
    struct Case {
        const char* remembered;
        const char* selects;
    } cases[] = {
        {"채소/국산", "채소/국산"},
        {"채소/수입", "채소"},  // the sub is gone: its main
        {"채소", "채소"},
        {"과일/국산", "육류"},  // nothing matches: the first node
        {"", "육류"},
        {"채소/국", "채소"},  // a path is matched whole, not by its beginning bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        EXPECT_EQ(selected(build_tree(cp(c.remembered))), c.selects);
    }
}

// The tree has five nodes, so newkey() gives 6_ and then 7_ from the same string. The new names
// are built from these keys, type6_ for the main and Item7_ for the sub, so the two calls must
// share the variable next.
TEST_F(Survey, AddedCategoriesTakeTypeAndItemKeysAndDeletingRemovesExactlyTheSelectedOne) {
    category("채소");
    category("채소", "국산");
    category("채소", "수입");
    category("육류");
    category("육류", "국산");
    item("채소", "국산", "대파");
    std::string next = build_tree("").cnextkey;
    const Category main = add_main_category(newkey(next));
    EXPECT_EQ(main.path(), "type6_");
    // The main is passed padded to the ten bytes of its field, while the path of the new category
    // shows it trimmed.
    const Category sub = add_sub_category(p10("육류"), newkey(next));
    EXPECT_EQ(xbase::from_cp949(sub.path()), "육류/Item7_");

    delete_category(category_of_path(cp("채소/수입")));
    delete_category(main);
    // Naming the main alone removes its own row, 육류/국산 and the Item7_ added above. The delete of
    // 채소/수입 before it named a sub, so 채소 and 채소/국산 remain.
    delete_category(category_of_path(cp("육류")));  // a main: all its rows
    EXPECT_EQ(rows("asort", {"sort1", "sort2"}), (Strings{"채소|", "채소|국산"}));
    EXPECT_EQ(rows("prclista", {"fss"}), Strings{"대파"});  // items stay
}

// The rename reaches the main's own row, the rows of its subs and its items with or without a sub,
// and drops the blanks round the new name. Lines of documents hold their own copy of the category
// name and keep 채소.
TEST_F(Survey, RenamingAMainRenamesItsItemsAndRowsButNotTheLinesOfDocuments) {
    category("채소");
    category("채소", "국산");
    category("육류", "국산");
    item("채소", "국산", "대파");
    item("채소", "", "양파");
    item("육류", "국산", "돼지고기");
    document("200305401");
    line("200305401", "채소", "국산", "대파", 1000);
    choose("200305401");
    testsupport::DialogScript script;
    ASSERT_TRUE(rename_category(category_of_path(cp("채소")), cp(" 야채 ")));
    EXPECT_EQ(rows("asort", {"sort1", "sort2"}), (Strings{"야채|", "야채|국산", "육류|국산"}));
    EXPECT_EQ(rows("prclista", {"fss", "sort1", "sort2"}),
              (Strings{"대파|야채|국산", "양파|야채|", "돼지고기|육류|국산"}));
    EXPECT_EQ(rows("prclist", {"fss", "sort1"}), Strings{"대파|채소"});
    // asort stands on the renamed category; its items are all shown.
    EXPECT_EQ(xbase::from_cp949(t("asort").str("sort1")), "야채      ");
    // With false as the second argument the view is held to the items of the given category, 대파
    // and 양파; with true the category no longer limits it and 돼지고기 appears as the third.
    apply_scope(SurveyMode::categories, false, category_of_path(cp("야채")), true);
    EXPECT_EQ(shown("sprclista"), (Strings{"대파", "양파"}));
    apply_scope(SurveyMode::categories, true, category_of_path(cp("야채")), true);
    EXPECT_EQ(shown("sprclista").size(), 3u);
}

// A blank name is refused with the same message as a taken one. Each case has its own script, so
// at(0) is that case's question, and the tables are compared once after all three because none may
// leave a trace.
TEST_F(Survey, ADuplicateOrBlankNameIsRefusedAndChangesNothing) {
    category("채소");
    category("채소", "국산");
    category("채소", "수입");
    category("육류");
    item("채소", "국산", "대파");
    struct Case {
        const char* category;
        const char* name;
    } cases[] = {
        {"채소/국산", "수입"},  // a sibling's name
        {"채소", "육류"},       // another main
        {"채소/국산", "  "},    // blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DialogScript script;
        script->answer("이미 동일 항목이 있습니다!", Answer::ok);
        EXPECT_FALSE(rename_category(category_of_path(cp(c.category)), cp(c.name)));
        EXPECT_EQ(script->asked().at(0).title, "Morva95");
        EXPECT_EQ(script->asked().at(0).icon, platform::Icon::stop);
    }
    EXPECT_EQ(rows("asort", {"sort1", "sort2"}),
              (Strings{"채소|", "채소|국산", "채소|수입", "육류|"}));
    EXPECT_EQ(rows("prclista", {"sort2"}), Strings{"국산"});
    // Renaming a sub to a name a sub of another main has is no duplicate.
    category("육류", "국내");
    // Duplicates are judged within one main: 육류/국내 exists by now, but 채소 has no 국내 yet.
    testsupport::DialogScript script;
    EXPECT_TRUE(rename_category(category_of_path(cp("채소/국산")), cp("국내")));
}

TEST_F(Survey, ThePriceEditsSetTheLowestPriceAboveZeroAsTheUnitPrice) {
    master_row(key("대파"), 900);
    master_row(key("양파"), 700);
    document("200305401");
    line("200305401", "채소", "국산", "대파", 0, 1200, 1100);
    line("200305401", "채소", "국산", "양파");
    line("200305401", "채소", "국산", "마늘", 0, 0, 5000);  // not in the master yet
    choose("200305401");
    apply_scope(SurveyMode::prices, true, {}, false);
    auto& view = t("sprclist");
    // line_edited() gets only the market number and works on the row the view stands on. The
    // lambda therefore has to find the row and store the price before it makes the call.
    auto edit = [&](const char* name, int market, double price) {
        for (view.go_top(); !view.eof(); view.skip(1))
            if (xbase::from_cp949(std::string(xbase::rtrim(view.str("fss")))) == name) break;
        ASSERT_FALSE(view.eof());
        view.replace("market" + std::to_string(market), price);
        line_edited(market);
    };
    edit("대파", 3, 1100);
    EXPECT_EQ(uprice("대파"), 1100);
    edit("양파", 1, 0);
    EXPECT_EQ(uprice("양파"), 700);  // no price above 0: left alone
    edit("마늘", 3, 4800);
    EXPECT_EQ(uprice("마늘"), 4800);
    // Each edit filed its item once, with the line's category and prices.
    EXPECT_EQ(
        rows("prclista", {"fss", "sort1", "market2", "market3"}),
        (Strings{"대파|채소|1200.00|1100.00", "양파|채소|0.00|0.00", "마늘|채소|0.00|4800.00"}));
    // The prices are now 0, 1000 and 1100, so the unit price falls from 1100 to 1000. The item
    // filed by the first edit is found again, which keeps prclista at three rows.
    edit("대파", 2, 1000);
    EXPECT_EQ(rows("prclista", {"fss"}).size(), 3u);
    EXPECT_EQ(uprice("대파"), 1000);

    // The apply command after its question: every line, 0 included.
    testsupport::DialogScript script;
    script->answer(Answer::cancel);
    EXPECT_FALSE(apply_to_base("200305401"));
    EXPECT_EQ(uprice("양파"), 700);
    script->answer("기초자료(식품영양표)의 단가자료를,\n 작업중인 자료를 사용하여 다시 작성합니다.",
                   Answer::ok);
    EXPECT_TRUE(apply_to_base("200305401"));
    // Here the two ways of writing prices differ: an edit leaves the unit price alone when no
    // market has a price above 0, while the apply command writes the 0 over 양파's 700.
    EXPECT_EQ(uprice("양파"), 0);
    EXPECT_EQ(uprice("대파"), 1000);
    EXPECT_EQ(script->asked().at(1).title, "morva95");
    EXPECT_EQ(script->asked().at(1).default_answer, Answer::cancel);
}

TEST_F(Survey, TheGridDeleteRemovesALineInTheDocumentModesAndAnItemInCategoryWork) {
    item("채소", "국산", "대파");
    document("200305401");
    line("200305401", "채소", "국산", "대파");
    line("200305401", "채소", "국산", "양파");
    choose("200305401");
    // Both document modes delete the line and leave the item of the same name in prclista. In the
    // second pass the line of 대파 lies behind 양파 in the file, yet the question still names 대파, so
    // the row stood on does not follow record order.
    for (SurveyMode mode : {SurveyMode::paste, SurveyMode::sending}) {
        apply_scope(mode, true, {}, false);
        testsupport::DialogScript script;
        script->answer("(대파) 항목을 삭제할까요?", Answer::ok);
        EXPECT_TRUE(delete_grid_row("sprclist"));
        EXPECT_EQ(rows("prclista", {"fss"}), Strings{"대파"});
        // Puts the deleted line back for the next pass; it is also why the last check finds 양파
        // before 대파.
        line("200305401", "채소", "국산", "대파");
    }
    apply_scope(SurveyMode::categories, true, {}, false);
    testsupport::DialogScript script;
    script->answer(Answer::ok);
    EXPECT_TRUE(delete_grid_row("sprclista"));
    EXPECT_TRUE(rows("prclista", {"fss"}).empty());
    EXPECT_EQ(rows("prclist", {"fss"}), (Strings{"양파", "대파"}));
}

// A number is the seven digits of the period's prefix and two digits of sequence. Gaps are filled
// first: with 01 and 03 taken the next document gets 02, and only then 04.
TEST_F(Survey, DocumentsAreNumberedFromThePeriodWithTheLowestFreeSequence) {
    EXPECT_EQ(next_free_number(period.prefix()), "200305401");
    ASSERT_TRUE(newprcl(period));
    EXPECT_EQ(rows("prclistl", {"docno", "ymd"}), Strings{"200305401|2003.05.17"});
    document("200305403");
    ASSERT_TRUE(newprcl(period));
    EXPECT_EQ(xbase::trim(t("prclistl").str("docno")), "200305402");  // left on the new one
    ASSERT_TRUE(newprcl(period));
    EXPECT_EQ(xbase::trim(t("prclistl").str("docno")), "200305404");
    for (int n = 5; n <= 99; ++n)
        document("2003054" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    const auto before = rows("prclistl", {"docno"}).size();
    // Sequences 01 to 99 are all taken now. next_free_number() returns an empty result, and a new
    // document, one with items and a copy are each refused without adding a header row.
    EXPECT_FALSE(next_free_number(period.prefix()));
    EXPECT_FALSE(newprcl(period));
    EXPECT_FALSE(newprcl(period, true));
    EXPECT_FALSE(copy_document(period));
    EXPECT_EQ(rows("prclistl", {"docno"}).size(), before);
}

TEST_F(Survey, ANewDocumentTakesTheDefaultsAndAllItemsAndACopyCarriesItsSource) {
    datastore::morva_ini_set("PriceList", "Market1", cp("중앙시장"));
    datastore::morva_ini_set("PriceList", "Note1", cp("김영양"));
    datastore::morva_ini_set("PriceList", "Note3", cp("채소값 오름^생선 ^ 내림"));
    item("채소", "국산", "대파", 1000, 1100, 0);
    item("육류", "국산", "돼지고기", 0, 0, 9000);
    ASSERT_TRUE(newprcl(period, true));
    EXPECT_EQ(rows("prclistl", {"market1", "market2", "note1"}), Strings{"중앙시장||김영양"});
    // Each caret of the stored default becomes a line break, and the blanks beside it stay, so the
    // second line ends and the third begins with one.
    EXPECT_EQ(t("prclistl").str("note3"), cp("채소값 오름\r\n생선 \r\n 내림"));
    EXPECT_EQ(
        rows("prclist", {"docno", "fss", "sort1", "market2", "market3"}),
        (Strings{"200305401|대파|채소|1100.00|0.00", "200305401|돼지고기|육류|0.00|9000.00"}));

    document("200305405", "동향\r\n둘째 줄");
    line("200305405", "채소", "국산", "대파", 1, 2, 3);
    choose("200305405");
    // The copy gets 02, the lowest free number, and not the one after its source's 05. The four
    // lines are two from the items, one of the source and one of the copy.
    ASSERT_TRUE(copy_document(period));
    auto docs = rows("prclistl", {"docno", "market1", "market2", "market3", "note1", "note3"});
    EXPECT_EQ(docs.back(), "200305402|중앙시장|동부시장|서부마트|영양사 김영양|동향\r\n둘째 줄");
    auto lines = rows("prclist", {"docno", "fss", "market1", "market3"});
    EXPECT_EQ(lines.back(), "200305402|대파|1.00|3.00");
    EXPECT_EQ(lines.size(), 4u);
}

// Storing turns the line break into a caret and drops the blanks at the end; a new document turns
// it back. The other special characters, the semicolon among them, must survive the trip through
// the ini file.
TEST_F(Survey, ANoteDefaultWithOneCaretGivesTwoLinesAndHeaderFieldsAreStoredTrimmed) {
    store_header_default("note3", cp("첫 줄 ~!@#\r\n둘째;줄 끝  "));
    EXPECT_EQ(datastore::morva_ini_get("PriceList", "Note3"), cp("첫 줄 ~!@#^둘째;줄 끝"));
    store_header_default("market2", cp("  동부시장 "));
    EXPECT_EQ(datastore::morva_ini_get("PriceList", "Market2"), cp("동부시장"));
    ASSERT_TRUE(newprcl(period));
    EXPECT_EQ(t("prclistl").str("note3"), cp("첫 줄 ~!@#\r\n둘째;줄 끝"));
    EXPECT_EQ(note_lines(t("prclistl").str("note3")), 2);
    EXPECT_EQ(xbase::trim(t("prclistl").str("market2")), cp("동부시장"));
}

TEST_F(Survey, ANumberChangedToATakenOneIsRestoredAndToAFreeOneMovesExactlyItsLines) {
    document("200305401");
    document("200305402");
    line("200305401", "채소", "국산", "대파");
    line("200305402", "채소", "국산", "양파");
    line("200305401", "채소", "국산", "마늘");
    choose("200305401");
    auto& d = t("prclistl");
    const auto at = d.recno();
    {
        testsupport::DialogScript script;
        script->answer("이미 동일 항목이 있습니다!", Answer::ok);
        // The new number is written to the header first and renumber_document() is told the old
        // one, which it needs both to restore a refused change and to find the lines to move.
        d.replace("docno", "200305402");
        d.flush();
        d.go(at);
        EXPECT_FALSE(renumber_document("200305401"));
        EXPECT_EQ(rows("prclistl", {"docno"}), (Strings{"200305401", "200305402"}));
    }
    d.go(at);
    d.replace("docno", "200305409");
    d.flush();
    // Returns to the edited record after the flush, since the call below takes the new number from
    // the document prclistl stands on.
    d.go(at);
    EXPECT_TRUE(renumber_document("200305401"));
    EXPECT_EQ(rows("prclist", {"docno", "fss"}),
              (Strings{"200305409|대파", "200305402|양파", "200305409|마늘"}));
    // Deleting the document takes its lines along.
    testsupport::DialogScript script;
    script->answer("(200305409) 항목을 삭제할까요?", Answer::ok);
    // Works on the current document, which is still the renumbered one; the line of 200305402 must
    // stay.
    EXPECT_TRUE(delete_document());
    EXPECT_EQ(rows("prclistl", {"docno"}), Strings{"200305402"});
    EXPECT_EQ(rows("prclist", {"fss"}), Strings{"양파"});
}

// Zero and negative prices are passed over, so 30 wins over -5. With no price above zero the
// result is 0, the case in which a price edit leaves the master alone.
TEST_F(Survey, TheLowestPriceIsTheSmallestAboveZero) {
    EXPECT_EQ(lowest_price(0, 1200, 1100), 1100);
    EXPECT_EQ(lowest_price(900, 0, 0), 900);
    EXPECT_EQ(lowest_price(0, 0, 0), 0);
    EXPECT_EQ(lowest_price(-5, 0, 30), 30);
}

}  // namespace
