// The foodstuff screen's rules without its window: the caption's modes, the
// near seek and the contains filter over the key, the rows in view, the cell
// rules with the rename question, the buttons, the row labels, the foodstuff
// list print and its hand-off, the picked value and the survey adder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <map>

#include "basedata/foodstuff.h"
#include "basedata/lbase21.h"
#include "basedata/lbase21_windows.h"
#include "basedata/price_survey_port.h"
#include "basedata/register.h"
#include "basedata/ui/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "support/typing.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
namespace f5 = basedata::f5;
using basedata::FoodList;
using platform::Answer;
using xbase::K;
using xbase::Table;

// Passed to lprint as its wait observer. Because cancelled() stays false, the wait for the started
// program ends when that program ends, not through the user, so a program used with it must finish
// by itself.
class NeverCancel : public printrunner::WaitObserver {
public:
    void waiting() override {}
    bool cancelled() override { return false; }
    void done() override {}
};

// A program folder with the nutrient list, tempx's print and copy tables and
// a foodstuff master in a base folder of its own, opened as the screen opens it.
class Screen21 : public testfolder::ProgramFolder {
protected:
    // The order matters here. ldefine and lconfig exist and stand in their work areas before
    // sfdo52 runs, and tdir(1) holds the base folder before the foodstuff tables are opened from
    // it. Tests that reopen those tables pass the same tdir(1).
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::create_directories(root() / "tempx");
        fs::create_directories(root() / "base");
        make(root(), "ldefine", datastore::Folder::program);
        make(root(), "lconfig", datastore::Folder::program);
        make(root(), "olist", datastore::Folder::program);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);
        make(root() / "tempx", "print", datastore::Folder::tempx);
        make(root() / "tempx", "sfdbf53", datastore::Folder::tempx);
        make(root() / "base", "sfdbf5", datastore::Folder::base);
        core::g().tdir(1) = (root() / "base").string();
        basedata::open_lbase21_tables(core::g().tdir(1));
    }
    // Builds a table from its catalogue definition. Reindexing needs the exclusive mode, so the
    // handle is a temporary that goes at the end of the statement; the file is free again before
    // anything opens it shared. A definition without tags skips the index.
    void make(const fs::path& folder, std::string_view name, datastore::Folder kind) {
        const auto& def = datastore::table_def(kind, name);
        const auto path = folder / (std::string(name) + ".dbf");
        Table::create(path, def.fields);
        if (!def.tags.empty()) Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    // One work area serves the tests, the FoodList built on it and the functions under test, so
    // they share one record pointer. That is why a test goes to its row before a call that works
    // on the current record.
    Table& t51() { return xbase::WorkAreas::global().get(basedata::main_alias); }
    // Appends a row (UTF-8 parts); its record number.
    std::uint32_t add(const char* name, const char* std1, const char* std2, const char* unit,
                      const std::map<int, double>& values = {}, const char* fss = "") {
        Table& t = t51();
        t.append_blank();
        const std::uint32_t r = t.recno();
        // The five text fields are written with an empty string where the caller gave none.
        // Numeric fields not named in `values` are left as the blank row has them, so a weight not
        // given reads 0.
        const std::pair<int, const char*> texts[] = {{f5::foodstuffs, name},
                                                     {f5::std1, std1},
                                                     {f5::std2, std2},
                                                     {f5::unit, unit},
                                                     {f5::fss, fss}};
        // The row is gone to again before each replace, so a write does not depend on where the
        // previous one left the pointer. The function also ends on the new row.
        for (const auto& [f, v] : texts) {
            t.go(r);
            t.replace(basedata::column(f), K(v));
        }
        for (const auto& [f, v] : values) {
            t.go(r);
            t.replace(basedata::column(f), v);
        }
        t.go(r);
        return r;
    }
    // Puts the record pointer back where it was. This lets it be called in the middle of a page or
    // right after a seek without disturbing the position being tested.
    std::string name_at(std::uint32_t r) {
        Table& t = t51();
        const std::uint32_t at = t.recno();
        t.go(r);
        std::string s = xbase::from_cp949(xbase::rtrim(t.str(0)));
        t.go(at);
        return s;
    }
    // The names of the list's rows from the top, in order.
    std::vector<std::string> names(FoodList& list, std::size_t n = 100) {
        std::vector<std::string> v;
        // A 0 in place of a record number asks page for the rows from the top of the list. Fewer
        // than `n` names come back when the list is shorter.
        for (std::uint32_t r : list.page(0, n)) v.push_back(name_at(r));
        return v;
    }
    // Unlike name_at this leaves the table on row `r`. A test that needs another current row
    // afterwards has to go there itself.
    std::string field(std::uint32_t r, int f) {
        Table& t = t51();
        t.go(r);
        return xbase::from_cp949(xbase::rtrim(t.str(basedata::column(f))));
    }
};

class Search21 : public Screen21 {
protected:
    // Eight rows, three of them with the unit "kg" in small letters. The others carry quotes,
    // percent signs, stars and question marks in their std fields, so a search that read those
    // characters as a pattern would keep the wrong rows.
    void SetUp() override {
        Screen21::SetUp();
        add("당근", "", "", "kg");
        add("배", "신고", "", "kg");
        add("배추", "", "", "포기");
        add("사과", "", "", "kg");
        add("식초", "50%", "", "병");
        add("소스", "50", "%", "병");  // "50" and "%" in two fields: not "50%"
        add("간장", "'진'", "*?;", "개");
        add("콩", "", "", "KG");
    }
};

// Blanks around the text are dropped: "  배 " finds 배 and 배추, and three blanks count as no text at
// all. A text found nowhere keeps 0 rows, yet the list still counts as filtered, which is how it
// differs from an empty text.
TEST_F(Search21, ContainsKeepsEveryKeyHoldingTheTextAndNothingIsAPattern) {
    FoodList list(t51());
    struct Case {
        const char* text;
        std::vector<std::string> kept;
    } cases[] = {
        // The unit is part of the key; bytes compare exactly ("KG" is not "kg").
        {"kg", {"당근", "배", "사과"}},
        {"  배 ", {"배", "배추"}},
        {"50%", {"식초"}},
        {"'진'", {"간장"}},
        {"*?;", {"간장"}},
        {"%", {"식초", "소스"}},
        {"*", {"간장"}},
        {"없음", {}},
    };
    // The cases run on one list, so each text also has to replace the filter of the case before
    // it. After "없음" leaves nothing, "kg"-style results could not come back if filters were added
    // up.
    for (const auto& c : cases) {
        EXPECT_EQ(list.contains(K(c.text)), c.kept.size()) << c.text;
        std::vector<std::string> got = names(list);
        // Both sides are sorted because the case tables give the kept names in no particular
        // order, while the list yields them in key order. Membership is what is compared.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.kept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.text;
        EXPECT_TRUE(list.filtered());
    }
    // An empty text shows every row again.
    list.contains("   ");
    EXPECT_FALSE(list.filtered());
    EXPECT_EQ(names(list).size(), 8u);
}

// The rows stand in key order 간장, 당근, 배, 배추, 사과, 소스, 식초, 콩. The "kg" filter set first hides 배추,
// whose unit is 포기, so reaching 배추 shows that the seek works on the whole list and not on the
// filtered rows.
TEST_F(Search21, NearSeekStandsOnTheFirstKeyAtOrAfterTheText) {
    FoodList list(t51());
    list.contains(K("kg"));
    struct Case {
        const char* text;
        const char* on;  // "" for end of file
    } cases[] = {
        {"당근", "당근"}, {"배추", "배추"}, {"바", "배"},  // between keys: the next one
        {"사", "사과"},   {"힣", ""},                      // past the last key
    };
    for (const auto& c : cases) {
        list.near_seek(K(c.text));
        EXPECT_FALSE(list.filtered()) << "the seek removes the filter";
        Table& t = t51();
        // End of file is tested before the name is read, because there is no row to read there.
        // "힣" sorts after 콩 and so ends in this state.
        EXPECT_EQ(t.eof() ? "" : name_at(t.recno()), c.on) << c.text;
    }
    // A name padded to 20 bytes (the cost sheet hands such a text over):
    // exactly that name, else the next key.
    list.near_seek(xbase::pad_bytes(K("배"), 20));
    // 배 takes two bytes in the code page, so 18 blanks follow it. The padded text equals the whole
    // name field of 배 and sorts before 배추, which has text where the padding has blanks.
    EXPECT_EQ(name_at(t51().recno()), "배");
    EXPECT_EQ(field(t51().recno(), f5::std1), "신고");
    list.near_seek(xbase::pad_bytes(K("바"), 20));
    EXPECT_EQ(name_at(t51().recno()), "배");
}

// Setting the filter reads the eight keys once and keeps the result. The loop then pages, steps
// and converts between rows and scroll places, and the counter must still stand at 8. A change
// that tests keys again while scrolling would raise it.
TEST_F(Search21, TheFilterTestsEachKeyOnceAndScrollingTestsNone) {
    FoodList list(t51());
    list.contains(K("배"));
    const std::size_t tested = list.keys_tested();
    EXPECT_EQ(tested, 8u);
    for (int i = 0; i < 5; ++i) {
        const auto rows = list.page(0, 10);
        // Ten rows are asked for and two exist, 배 and 배추. The assertion stops the test before
        // front() and back() could be called on an empty vector.
        ASSERT_EQ(rows.size(), 2u);
        list.step(rows.front(), 1);
        list.step(rows.back(), -1);
        list.row_at_place(1);
        list.place_of(rows.back());
    }
    EXPECT_EQ(list.keys_tested(), tested);
    // The extent counts the rows the filter keeps, here 2 of 8, so the scroll bar fits the
    // shortened list and not the table.
    EXPECT_EQ(list.extent(), 2u);
}

// The positions are checked against one full page taken first. page(all[2], 3) must give places 2,
// 3 and 4. A step of 5 from place 6 would reach 11 and stops at 7; a step of -5 from place 1 stops
// at 0. Places count from 0, and place_of and row_at_place undo each other.
TEST_F(Search21, ThePageReadsFromItsTopAndStepsStopAtTheEnds) {
    FoodList list(t51());
    const auto all = list.page(0, 100);
    ASSERT_EQ(all.size(), 8u);
    const auto page = list.page(all[2], 3);
    EXPECT_EQ(page, std::vector<std::uint32_t>(all.begin() + 2, all.begin() + 5));
    EXPECT_EQ(list.step(all[6], 5), all[7]);
    EXPECT_EQ(list.step(all[1], -5), all[0]);
    EXPECT_EQ(list.first_row(), all[0]);
    EXPECT_EQ(list.last_row(), all[7]);
    // The scroll bar's ends are the list's ends.
    EXPECT_EQ(list.place_of(all[0]), 0u);
    EXPECT_EQ(list.place_of(all[7]), 7u);
    EXPECT_EQ(list.row_at_place(0), all[0]);
    EXPECT_EQ(list.row_at_place(7), all[7]);
}

// The second add_row finds the blank row of the first and returns it instead of appending, so the
// table holds 2 records: 쌀 and the blank one. The filter has to go first, since a row without a
// name would not contain 쌀 and could not be shown.
TEST_F(Screen21, AddTwiceGivesOneBlankKgRowThatSortsFirst) {
    add("쌀", "", "", "kg");
    FoodList list(t51());
    list.contains(K("쌀"));
    const std::uint32_t first = basedata::add_row(list);
    EXPECT_FALSE(list.filtered());
    const std::uint32_t second = basedata::add_row(list);
    EXPECT_EQ(first, second);
    EXPECT_EQ(t51().record_count(), 2u);
    EXPECT_EQ(field(first, f5::unit), "kg");
    EXPECT_EQ(list.first_row(), first);
}

// The source is counted by 개 and has a weight of 0. The copy gets the same key and nutrients but a
// weight of 1, while the source keeps its 0. copy_row passes through `store`, which gains one
// record per copy.
TEST_F(Screen21, CopyOfACountedRowOfNoWeightWeighsOne) {
    const std::uint32_t src =
        add("달걀", "특란", "", "개", {{f5::calorie, 7.5}, {f5::uprice, 250}}, "달걀");
    auto owned = Table::open(root() / "tempx" / "sfdbf53.dbf");
    Table& store = *owned;
    const auto before = store.record_count();
    FoodList list(t51());
    list.contains(K("달걀"));
    // copy_row works on the current record, so the source must be gone to after contains, which
    // may have moved the pointer.
    t51().go(src);
    const std::uint32_t made = basedata::copy_row(list, store);
    // If the copy were the source row itself, the weights 0 and 1 checked below would be read from
    // one record, so the test stops here in that case.
    ASSERT_NE(made, src);
    EXPECT_EQ(store.record_count(), before + 1);
    t51().go(src);
    const std::string src_key = basedata::key_of(t51());
    EXPECT_EQ(basedata::value(t51(), f5::mass), 0);
    t51().go(made);
    EXPECT_EQ(basedata::key_of(t51()), src_key);
    EXPECT_EQ(basedata::value(t51(), f5::mass), 1);
    EXPECT_EQ(basedata::value(t51(), f5::calorie), 7.5);
    EXPECT_EQ(basedata::value(t51(), f5::uprice), 250);
    // The filter looks at the key, and the copy has the key of its source. The new row therefore
    // has to join the kept rows without the filter being set again.
    EXPECT_TRUE(list.visible(made)) << "a copy of a kept row stays in the filter";
}

TEST_F(Screen21, DeleteAndRecallMoveOnAndTheLastRowStaysCurrent) {
    const std::uint32_t a = add("가", "", "", "kg");
    const std::uint32_t b = add("나", "", "", "kg");
    // Deleted rows must stay reachable in the list here; otherwise the row could not be found
    // again to read its label or to recall it. The setting is global and not part of the list
    // object.
    xbase::set_deleted_hidden(false);
    FoodList list(t51());
    t51().go(a);
    // From 가 the pointer goes on to 나. Deleting 나 later has no next row to go to, so the pointer
    // stays there instead of running to the end of the file.
    basedata::delete_row(list);
    EXPECT_EQ(t51().recno(), b);
    t51().go(a);
    EXPECT_TRUE(t51().deleted());
    EXPECT_EQ(xbase::from_cp949(basedata::basis_label(t51())), "삭제됨");
    // The table still stands on 가 from the go above, so this is the row recalled. Deletion is a
    // mark on the record, and taking the mark away brings the row back unchanged.
    basedata::recall_row(list);
    t51().go(a);
    EXPECT_FALSE(t51().deleted());
    t51().go(b);
    basedata::delete_row(list);
    EXPECT_EQ(t51().recno(), b);
}

TEST_F(Screen21, RenameAsksFirstUnlessTheNameWasBlank) {
    const std::uint32_t r = add("쌀", "일반미", "", "kg", {}, "쌀밥용");
    const std::uint32_t blank = add("", "", "", "kg");
    testsupport::DialogScript script;
    // The old name goes into the question at its full field width and the new one trimmed. 쌀 has
    // two bytes, which is why 18 blanks stand between it and the following syllable in the text
    // expected below.
    const std::string question =
        xbase::from_cp949(basedata::rename_question(xbase::pad_bytes(K("쌀"), 20), K("현미")));
    EXPECT_EQ(question, "명칭쌀                  을현미로 변경합니다.");
    // The same question is scripted twice, and the answers are used in order: the first edit is
    // cancelled, the second confirmed.
    script->answer(question, Answer::cancel).answer(question, Answer::ok);

    t51().go(r);
    // The typed text "  현미 " loses its blanks before it is compared and asked about. A cancel
    // leaves both the name and the short name as they were, so nothing may be written before the
    // answer is known.
    EXPECT_EQ(basedata::edit_cell(t51(), f5::foodstuffs, K("  현미 "), true),
              basedata::CellEdit::refused);
    EXPECT_EQ(field(r, f5::foodstuffs), "쌀");
    EXPECT_EQ(field(r, f5::fss), "쌀밥용");
    t51().go(r);
    EXPECT_EQ(basedata::edit_cell(t51(), f5::foodstuffs, K("  현미 "), true),
              basedata::CellEdit::stored);
    EXPECT_EQ(field(r, f5::foodstuffs), "현미");
    // The hand-set short name 쌀밥용 is replaced by one derived from the new name with std1 in
    // brackets. Where std1 is empty, as with 보리 below, the short name is the name alone.
    EXPECT_EQ(field(r, f5::fss), "현미(일반미)");
    const auto& asked = script->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Morva95");
    // Cancel is the default button, so Enter in the box keeps the old name.
    EXPECT_EQ(asked[0].default_answer, Answer::cancel);

    // A blank name, and an unchanged one, ask nothing.
    t51().go(blank);
    EXPECT_EQ(basedata::edit_cell(t51(), f5::foodstuffs, K("보리"), true),
              basedata::CellEdit::stored);
    EXPECT_EQ(field(blank, f5::fss), "보리");
    t51().go(blank);
    // The typed text equals the stored one, and edit_cell reports unchanged without asking. The
    // count of questions stays at the 2 from the rename above.
    EXPECT_EQ(basedata::edit_cell(t51(), f5::foodstuffs, K("보리"), true),
              basedata::CellEdit::unchanged);
    EXPECT_EQ(script->asked().size(), 2u);
}

// The last argument of edit_cell tells the main list (true) from the reference list (false). With
// true, a new std1 also rewrites the short name: 쌀 with 찹쌀 gives 쌀(찹쌀). With false, std1 becomes
// "A" and the short name keeps its old text.
TEST_F(Screen21, KeyCellsLoseLeadingBlanksAndStd1DerivesTheShortName) {
    const std::uint32_t r = add("쌀", "", "", "kg", {}, "쌀");
    t51().go(r);
    basedata::edit_cell(t51(), f5::std1, K("  찹쌀"), true);
    EXPECT_EQ(field(r, f5::std1), "찹쌀");
    EXPECT_EQ(field(r, f5::fss), "쌀(찹쌀)");
    t51().go(r);
    basedata::edit_cell(t51(), f5::std2, "  20kg", true);
    EXPECT_EQ(field(r, f5::std2), "20kg");
    t51().go(r);
    // Cell text arrives as a string for numeric columns too, and edit_cell stores it as a number.
    basedata::edit_cell(t51(), f5::calorie, "350.5", true);
    EXPECT_EQ(basedata::value(t51(), f5::calorie), 350.5);
    // The reference list trims the key but leaves the short name alone.
    t51().go(r);
    basedata::edit_cell(t51(), f5::std1, "  A", false);
    EXPECT_EQ(field(r, f5::std1), "A");
    EXPECT_EQ(field(r, f5::fss), "쌀(찹쌀)");
}

// The label says 100 g for a unit of exactly "kg" and a tenth of the unit otherwise. The weight
// box follows another rule that ignores case, so "KG" gets the label "0.1KG 당" and yet no weight
// box. The two tests must not be merged into one.
TEST_F(Screen21, UnitChangeTurnsTheBasisLabelAndShowsTheWeightBox) {
    const std::uint32_t r = add("두부", "", "", "kg");
    t51().go(r);
    EXPECT_EQ(xbase::from_cp949(basedata::basis_label(t51())), "100g 당");
    EXPECT_FALSE(basedata::shows_weight(t51()));
    basedata::edit_cell(t51(), f5::unit, K("개"), true);
    t51().go(r);
    EXPECT_EQ(xbase::from_cp949(basedata::basis_label(t51())), "0.1개 당");
    EXPECT_TRUE(basedata::shows_weight(t51()));
    // "KG" hides the weight box but is no basis of 100 g.
    basedata::edit_cell(t51(), f5::unit, "KG", true);
    t51().go(r);
    EXPECT_FALSE(basedata::shows_weight(t51()));
    EXPECT_EQ(xbase::from_cp949(basedata::basis_label(t51())), "0.1KG 당");
    // Name, std1, std2 and unit are joined by dots. The two empty parts in the middle still get
    // theirs, which gives three dots in a row.
    EXPECT_EQ(xbase::from_cp949(basedata::key_text(t51())), "두부...KG");
}

class Print21 : public Screen21 {
protected:
    // Four rows in key order, the second one marked deleted. Deleted rows are set to be visible so
    // that 나물 can appear in a printed range. The columns are worked out once from the nutrient
    // list and the table and then shared by the tests.
    void SetUp() override {
        Screen21::SetUp();
        a = add("가지", "", "", "kg", {{f5::calorie, 1234.5}, {f5::vc, 3}, {f5::loss, 10}});
        b = add("나물", "", "", "kg", {{f5::calorie, 20}});
        c = add("다시마", "", "", "kg", {{f5::calorie, 5}});
        d = add("라면", "", "", "kg");
        xbase::set_deleted_hidden(false);
        t51().go(b);
        t51().remove();
        columns = basedata::print_columns(basedata::nutrient_list(), t51());
    }
    // Reading a key moves the shared record pointer to that row, so a range is given by keys and
    // not by the current record.
    std::string key(std::uint32_t r) {
        t51().go(r);
        return basedata::key_of(t51());
    }
    // Turns two record numbers into the keys of the range ends. print_range_lines fills `out` and
    // returns whether the ends came in the wrong order; the caller who cares passes `swapped`.
    std::vector<std::string> lines(FoodList& list, std::uint32_t from, std::uint32_t to,
                                   bool* swapped = nullptr) {
        std::string f = key(from), t = key(to);
        std::vector<std::string> out;
        const bool s = basedata::print_range_lines(list, f, t, columns, out);
        if (swapped) *swapped = s;
        return out;
    }
    std::uint32_t a, b, c, d;
    basedata::PrintColumns columns;
};

// The range from 가지 to 다시마 holds 3 of the 4 rows, the deleted 나물 among them and 라면 outside. Given
// backwards, the same lines must come out and only the returned flag differs.
TEST_F(Print21, ARangeEitherWayRoundPrintsTheSameRowsDeletedOnesIncluded) {
    FoodList list(t51());
    bool swapped = false;
    const auto forward = lines(list, a, c, &swapped);
    EXPECT_FALSE(swapped);
    EXPECT_EQ(lines(list, c, a, &swapped), forward);
    EXPECT_TRUE(swapped);
    ASSERT_EQ(forward.size(), 3u);
    EXPECT_EQ(forward[1].substr(0, 44), key(b)) << "the deleted row is printed";
    // A line: the key, nine nutrients and the waste, 13 characters each.
    const std::string& first = forward[0];
    // The width is 44 for the key plus ten columns of 13, 174 in all. Column n starts at 44 + 13n
    // counted from 0: the vitamin at 148 and the waste at 161.
    EXPECT_EQ(first.size(), 44u + 130u);
    EXPECT_EQ(first.substr(44, 13), "    1,234.500");
    // A nutrient without a value prints as 13 blanks and not as 0.000, while the columns after it
    // keep their places.
    EXPECT_EQ(first.substr(44 + 13, 13), std::string(13, ' '));
    EXPECT_EQ(first.substr(44 + 8 * 13, 13), "        3.000");  // vc is the ninth
    EXPECT_EQ(first.substr(44 + 9 * 13, 13), "       10.000");  // then loss
    // The contains filter set before the print limits it.
    list.contains(K("다"));
    // The range now covers the four rows, but 다시마 is the one key that holds 다. A row has to pass
    // both the range and the filter.
    const auto filtered = lines(list, a, d);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].substr(0, 44), key(c));
}

TEST_F(Print21, TheJobGoesThroughTheHandOffWithItsHeader) {
    // The semicolon separates the fields of a header line, so an institution name with one in it
    // checks that the writer escapes it and the reader takes the escape away again.
    core::g().ldata(1) = K("한빛;초등학교");
    FoodList list(t51());
    testsupport::ScratchDir bin;
    // A small script stands in for the runner program. It exits with 0 and touches nothing, so the
    // hand-off files are still there to be inspected afterwards. The file needs the execute right
    // to be started.
    testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "morva95p", fs::perms::owner_all);
    std::string from = key(c), to = key(a);
    NeverCancel wait;
    // The ends are passed in reverse on purpose. lprint changes its `from` and `to` arguments, so
    // afterwards the caller holds them in key order.
    ASSERT_TRUE(basedata::lprint(list, from, to, core::g().ldata(1), wait, bin.path()));
    EXPECT_EQ(from, key(a));
    EXPECT_EQ(to, key(c));
    const std::string txt = xbase::from_cp949(testsupport::read_file(root() / "doprint.txt"));
    EXPECT_NE(txt.find("[PrintData]\r\n"), std::string::npos) << txt;
    // The ";" inside the institution cannot shift the fields after it.
    EXPECT_NE(txt.find("Title=lbase21;preview;한빛\\;초등학교;\r\n"), std::string::npos) << txt;
    EXPECT_NE(txt.find("Line1=열량;단백질;칼슘;철;비타민A;비타민B1;비타민B2;나이아신;비타민C;\r\n"),
              std::string::npos)
        << txt;
    EXPECT_NE(txt.find("Line2=Kcal;g;mg;mg;R.E.;mg;mg;mg;mg;\r\n"), std::string::npos) << txt;
    // Fields count from 1, so 3 is the institution after the screen name and the word preview.
    // Reading gives back the semicolon without its backslash.
    EXPECT_EQ(
        printrunner::field_of(printrunner::read_header_value(root() / "doprint.txt", "Title"), 3),
        K("한빛;초등학교"));
    auto rows = Table::open(root() / "doprint.dbf");
    ASSERT_EQ(rows->record_count(), 3u);
    rows->go(1);
    EXPECT_EQ(rows->str("id"), "c");
    EXPECT_EQ(rows->str("print").substr(0, 44), key(a));
    EXPECT_EQ(rows->str("print").substr(44, 13), "    1,234.500");
    // The scratch table holds the same lines.
    auto print = Table::open(root() / "tempx" / "print.dbf");
    EXPECT_EQ(print->record_count(), 3u);
    // Both tables are closed before the runner starts, because it works on the same hand-off table
    // and deletes it at the end, as is checked below.
    rows.reset();
    print.reset();

    // The real runner renders the layout of this name to a PDF.
    printrunner::RunOptions run;
    run.program_folder = root();
    run.layout_folders = {fs::path(MORVA_BUILD_SOURCE_DIR) / "reports"};
    run.pdf_file = root() / "list.pdf";
    ASSERT_EQ(printrunner::run(run), printrunner::RunResult::done);
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    std::string text;
    // The text is taken from the PDF through the external pdftotext. Its error output is dropped,
    // so where the tool is not installed the text stays empty and the word checks below fail.
    if (FILE* p = popen(("pdftotext '" + run.pdf_file.string() + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    for (const char* word : {"한빛;초등학교", "열량", "비타민C", "Kcal", "가지", "1,234.500"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

// A survey window of the test's own: the four survey tables and a record of
// what the adder did to its grid.
class Survey : public basedata::PriceSurveyPort {
public:
    // The tables are built with an exclusive handle for the index and reopened afterwards with
    // their order set. One document is appended and numbered; it stays the current one, so lines
    // added by the adder belong to D00000007.
    Survey(const fs::path& dir) {
        auto make = [&](std::string_view name, datastore::Folder kind, std::string_view order) {
            const auto& def = datastore::table_def(kind, name);
            const auto path = dir / (std::string(name) + ".dbf");
            Table::create(path, def.fields);
            Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
            auto t = Table::open(path);
            t->set_order(order);
            return t;
        };
        asort = make("asort", datastore::Folder::base, "asort");
        prclista = make("prclista", datastore::Folder::base, "fssu");
        prclist = make("prclist", datastore::Folder::work, "fssu");
        prclistl = make("prclistl", datastore::Folder::work, "prclistl");
        prclistl->append_blank();
        prclistl->replace("docno", std::string("D00000007"));
    }
    // Leaves the table on the new category. The adder takes the current record as the category the
    // survey stands on, so the last call to this function decides where an item goes.
    void category(const char* sort1, const char* sort2) {
        asort->append_blank();
        const auto r = asort->recno();
        asort->replace("sort1", K(sort1));
        asort->go(r);
        asort->replace("sort2", K(sort2));
        asort->go(r);
    }
    // These four hand out the fixture's own tables by reference. The adder therefore moves the
    // same record pointers the tests use, and a test goes to its record again before reading.
    Table& categories() override { return *asort; }
    Table& items() override { return *prclista; }
    Table& lines() override { return *prclist; }
    Table& documents() override { return *prclistl; }
    bool document_view() const override { return view_document; }
    void refresh_lines() override { ++refreshed; }
    void focus_lines() override { ++focused; }

    std::unique_ptr<Table> asort, prclista, prclist, prclistl;
    // The tests switch this to choose between adding a survey line along with the item and adding
    // the item alone.
    bool view_document = true;
    int refreshed = 0, focused = 0;
};

class Adder21 : public Screen21 {
protected:
    // The survey tables get a folder of their own, apart from the foodstuff tables. The Survey
    // object must come after that folder exists, since its constructor creates files in it.
    void SetUp() override {
        Screen21::SetUp();
        fs::create_directories(root() / "survey");
        survey = std::make_unique<Survey>(root() / "survey");
        row = add("무", "", "", "kg");
    }
    std::unique_ptr<Survey> survey;
    std::uint32_t row = 0;
};

// The category has a sort1 but an empty sort2. The adder shows its refusal and stops before either
// table is written, so both counts stay 0.
TEST_F(Adder21, ACategoryWithoutSubItemRefusesAndAddsNothing) {
    survey->category("채소", "");
    testsupport::DialogScript script;
    script->answer(basedata::adder_refusal, Answer::ok);
    t51().go(row);
    EXPECT_EQ(basedata::adder_ok(t51(), *survey), basedata::AdderResult::refused);
    EXPECT_EQ(survey->prclista->record_count(), 0u);
    EXPECT_EQ(survey->prclist->record_count(), 0u);
    EXPECT_EQ(script->asked().at(0).title, "morva95");
}

// The second round finds the item and the line of the first and adds neither. It still moves the
// focus to the lines, which is why the focus count is 2 while the record counts are 1.
TEST_F(Adder21, AddingTwiceInTheDocumentViewAddsOneItemAndOneLine) {
    survey->category("채소", "근채류");
    for (int i = 0; i < 2; ++i) {
        t51().go(row);
        basedata::adder_ok(t51(), *survey);
    }
    ASSERT_EQ(survey->prclista->record_count(), 1u);
    ASSERT_EQ(survey->prclist->record_count(), 1u);
    survey->prclist->go(1);
    EXPECT_EQ(survey->prclist->str("docno"), "D00000007");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclist->str("sort2"))), "근채류");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclist->str("fss"))), "무");
    t51().go(row);
    // The line's foodstuff field begins with the name at its full 20 bytes, padding included, so
    // it is compared with the raw field and not with a trimmed one.
    EXPECT_EQ(survey->prclist->str("foodstuffs").substr(0, 20), t51().str(0));
    EXPECT_EQ(survey->focused, 2);
    // Outside the document view no line is added.
    const std::uint32_t other = add("파", "대파", "", "kg");
    // Without the document view, 파 becomes the second item, but the line count stays at the 1 left
    // by 무.
    survey->view_document = false;
    t51().go(other);
    EXPECT_EQ(basedata::adder_ok(t51(), *survey), basedata::AdderResult::added);
    EXPECT_EQ(survey->prclista->record_count(), 2u);
    EXPECT_EQ(survey->prclist->record_count(), 1u);
}

// The item keeps its old category until the question is confirmed. Cancel returns kept and changes
// nothing. After OK both the item and its existing line get the new category pair, and the line is
// changed in place, so the count stays 1.
TEST_F(Adder21, AnItemOfAnotherCategoryMovesOnlyAfterOk) {
    survey->category("채소", "근채류");
    t51().go(row);
    basedata::adder_ok(t51(), *survey);  // item and line in 채소/근채류
    survey->category("김치", "");
    survey->category("김치", "재료");  // the survey now stands here
    const std::string question =
        "이 재료는 이미채소/근채류에 등록되어 있습니다.\n이 항목으로 바꿀까요?";
    testsupport::DialogScript script;
    // Two calls meet the same question, which names the category the item is in now. If the first
    // answer had moved the item, the second call would have nothing to ask.
    script->answer(question, Answer::cancel).answer(question, Answer::ok);

    t51().go(row);
    EXPECT_EQ(basedata::adder_ok(t51(), *survey), basedata::AdderResult::kept);
    survey->prclista->go(1);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclista->str("sort1"))), "채소");
    EXPECT_EQ(script->asked().at(0).default_answer, Answer::cancel);

    t51().go(row);
    EXPECT_EQ(basedata::adder_ok(t51(), *survey), basedata::AdderResult::moved);
    survey->prclista->go(1);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclista->str("sort1"))), "김치");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclista->str("sort2"))), "재료");
    survey->prclist->go(1);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclist->str("sort1"))), "김치");
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(survey->prclist->str("sort2"))), "재료");
    EXPECT_EQ(survey->prclist->record_count(), 1u);
}

// The returned value is 64 bytes long: the 44-byte key followed by the short name in 20. The row
// starts with an empty short name, so 배(신고) is derived during the call and also written to the
// table, not just returned.
TEST_F(Screen21, ThePickedValueIsTheKeyAndTheDerivedShortNameStored) {
    const std::uint32_t r = add("배", "신고", "", "kg");
    t51().go(r);
    const std::string v = basedata::picked_value(t51());
    ASSERT_EQ(v.size(), 64u);
    EXPECT_EQ(v.substr(0, 44), basedata::key_of(t51()));
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(v.substr(44))), "배(신고)");
    EXPECT_EQ(field(r, f5::fss), "배(신고)");
    // While "lb21" is marked open no second picker opens.
    EXPECT_TRUE(basedata::picker_may_open());
    core::olist_mark("lb21", 1);
    EXPECT_FALSE(basedata::picker_may_open());
    core::olist_mark("lb21", 0);
    EXPECT_TRUE(basedata::picker_may_open());
}

// ---------------------------------------------------------------- the window

class Form21 : public Screen21 {
protected:
    // The rows are written while the fixture's tables are open, and the record numbers are kept,
    // since these stay the same when a rename changes the sort order. The screens must be
    // registered before open_screen can find one.
    void SetUp() override {
        Screen21::SetUp();
        carrot = add("당근", "", "", "kg", {{f5::calorie, 40}});
        pear = add("배", "신고", "", "kg", {{f5::calorie, 50}});
        cabbage = add("배추", "", "", "포기", {}, "배추");
        apple = add("사과", "", "", "kg");
        basedata::close_lbase21_tables();  // the window opens its own
        basedata::register_screens();
    }
    // The windows close first because they hold tables of the program folder open; after that the
    // base class can take the folder down.
    void TearDown() override {
        lbase21test::close_screens();
        Screen21::TearDown();
    }
    // The caption decides whether the window comes up as editor or as picker. A null result means
    // that no window is open, so the tests assert on it before using the pointer.
    basedata::ui::lbase21* open(const std::string& caption) {
        core::open_screen(core::screen::lbase21, {caption});
        return basedata::ui::current_lbase21();
    }
    std::string current_name(basedata::ui::lbase21* f) {
        Table& t = f->main_list().table();
        return t.eof() ? "" : xbase::from_cp949(xbase::rtrim(t.str(0)));
    }
    std::uint32_t carrot = 0, pear = 0, cabbage = 0, apple = 0;
};

TEST_F(Form21, TheEditorOpensInTheListStateWithItsColumns) {
    // The deleted mark has to be set before the window exists. The tables are opened by hand for
    // it and closed again, so the window finds them free.
    basedata::open_lbase21_tables(core::g().tdir(1));
    t51().go(apple);
    t51().remove();
    basedata::close_lbase21_tables();
    auto* f = open(K("기초자료--식품.한빛.본관.1--"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mode(), basedata::Lbase21Mode::editor);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("기초자료--식품.한빛.본관.1--"));
    EXPECT_EQ(f->height(), 165);
    EXPECT_FALSE(f->picker_group_shown());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(f->property("help_topic").toInt(), 2620);
    auto* m = f->grid()->model();
    ASSERT_EQ(m->columnCount(), 53);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "품명");
    EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "단위");
    EXPECT_EQ(m->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "열량(Kcal)");
    EXPECT_EQ(m->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), "비타민D(I.U.)");
    EXPECT_EQ(m->headerData(50, Qt::Horizontal, Qt::DisplayRole).toString(), "FSS");
    EXPECT_EQ(f->grid()->columnWidth(0), 7 * 20 + 10);
    EXPECT_EQ(f->grid()->columnWidth(4), 7 * 9 + 10);
    // Rows marked deleted show in the editor, with their label.
    EXPECT_EQ(f->main_list().page(0, 10).size(), 4u);
    f->search_box()->setText(QString::fromUtf8("사과"));
    f->run_search(false);
    EXPECT_EQ(f->basis()->text(), "삭제됨");
}

TEST_F(Form21, ClosingHidesDeletedRowsAgainAndLeavesItsMarks) {
    // The mark and the menu text are set beforehand as a caller would leave them, so the checks
    // below show that closing clears them and not that they were empty from the start.
    core::olist_mark("lb21", 1);
    core::g().menue = "x";
    auto* f = open(K("기초자료--식품.한빛.본관.1--"));
    ASSERT_NE(f, nullptr);
    // Opening the editor makes deleted rows visible for the whole program. Closing has to turn
    // that back, or later screens would list deleted rows.
    EXPECT_FALSE(xbase::deleted_hidden());
    f->move(40, 60);
    f->close();
    QApplication::processEvents();
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr);
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_EQ(core::olist_state("lb21"), 0);
    EXPECT_TRUE(core::g().menue.empty());
    EXPECT_FALSE(xbase::WorkAreas::global().used(basedata::main_alias));
    EXPECT_FALSE(xbase::WorkAreas::global().used(basedata::reference_alias));
    const auto pos = datastore::window_position("lbase21");
    ASSERT_TRUE(pos.has_value());
    EXPECT_EQ(*pos, (datastore::WindowPosition{40, 60}));
}

TEST_F(Form21, EscClosesTheEditorWindowAndCancelsThePicker) {
    // The guarded pointer turns null if the window deletes itself on closing; a plain pointer
    // would then dangle in the check after the key.
    QPointer<basedata::ui::lbase21> f = open(K("기초자료--식품.한빛.본관.1--"));
    ASSERT_FALSE(f.isNull());
    f->show();
    QTest::keyClick(f.data(), Qt::Key_Escape);
    QApplication::processEvents();
    // processEvents does not carry out a pending deleteLater, so the deferred deletes are sent
    // explicitly. Without this the old window could still exist when the picker is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull() || !f->isVisible());
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr);
    EXPECT_EQ(core::olist_state("lb21"), 0);

    // tdir(4) holds the key the caller came with and tdir(5) receives the result. Escape in the
    // picker counts as Cancel and copies the first into the second.
    core::g().tdir(4) = "caller's key";
    QPointer<basedata::ui::lbase21> picker = open(basedata::picker_caption(K("메뉴등록--한빛.")));
    ASSERT_FALSE(picker.isNull());
    picker->show();
    QTest::keyClick(picker.data(), Qt::Key_Escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
    EXPECT_EQ(core::g().tdir(5), "caller's key");
}

// The height follows the state: 165 for the list, 361 for the unit link and 213 for the print
// range. The unit link also hides deleted rows, and leaving it must show them again. Cancelling a
// panel leads back to the list, not out of the window.
TEST_F(Form21, StatesChangeHeightColourAndButtons) {
    auto* f = open(K("기초자료--식품.한빛.본관.1--"));
    ASSERT_NE(f, nullptr);
    f->press_state();
    EXPECT_EQ(f->height(), 361);
    EXPECT_EQ(f->state(), basedata::ListState::unit_link);
    EXPECT_EQ(f->state_button()->text(), "자료편집");
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_EQ(f->grid()
                  ->model()
                  ->data(f->grid()->model()->index(0, 0), Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(128, 255, 255));
    EXPECT_TRUE(f->first_key_box()->isVisibleTo(f));
    f->press_panel_cancel();
    EXPECT_EQ(f->height(), 165);
    EXPECT_EQ(f->state_button()->text(), "단위연결");
    EXPECT_FALSE(xbase::deleted_hidden());
    EXPECT_TRUE(f->picker_group_shown()) << "the picker group shows after the unit link";
    f->press_print();
    EXPECT_EQ(f->height(), 213);
    EXPECT_EQ(f->state(), basedata::ListState::print_range);
    EXPECT_TRUE(f->to_option()->isChecked());
    // Both ends of the print range start on the same row, so a print begun at once covers one
    // foodstuff.
    EXPECT_EQ(f->from_box()->text(), f->to_box()->text());
    f->press_panel_cancel();
    EXPECT_EQ(f->height(), 165);
}

TEST_F(Form21, AUnitChangedToACountShowsTheWeightBoxAtTheNextRowChange) {
    auto* f = open(K("기초자료--식품.한빛.본관.1--"));
    ASSERT_NE(f, nullptr);
    f->search_box()->setText(QString::fromUtf8("당근"));
    f->run_search(false);
    EXPECT_EQ(current_name(f), "당근");
    EXPECT_EQ(f->basis()->text(), "100g 당");
    EXPECT_FALSE(f->weight_box()->isVisibleTo(f));
    auto* m = f->grid()->model();
    // The grid index of the row is read after the search, because the seek may have changed which
    // rows are in view.
    const int row = f->grid()->currentIndex().row();
    ASSERT_TRUE(m->setData(m->index(row, 3), QString::fromUtf8("개"), Qt::EditRole));
    QApplication::processEvents();
    // Storing the unit does not refresh the label and the weight box by itself; the row change
    // does. Calling it here stands for the user moving to another row.
    f->row_changed();
    EXPECT_EQ(f->basis()->text(), "0.1개 당");
    EXPECT_TRUE(f->weight_box()->isVisibleTo(f));
}

TEST_F(Form21, ThePickerListsTheContainsSearchAndReturnsTheDerivedShortName) {
    core::g().tdir(4) = "";
    // The leading "@" asks for a contains search instead of a near seek, so 배 leaves 배 and 배추 in
    // the list and the first of them is current.
    core::g().tdir(5) = K("@배");
    auto* f = open(basedata::picker_caption(K("메뉴등록--한빛.")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mode(), basedata::Lbase21Mode::picker);
    EXPECT_EQ(f->height(), 165);
    EXPECT_TRUE(f->picker_group_shown());
    EXPECT_FALSE(f->print_button()->isVisibleTo(f));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    std::vector<std::string> shown;
    // The window uses the same work area as the fixture. name_at restores the pointer, so the
    // current row checked next is still the one the window chose.
    for (std::uint32_t r : f->main_list().page(0, 10)) shown.push_back(name_at(r));
    EXPECT_EQ(shown, (std::vector<std::string>{"배", "배추"}));
    EXPECT_EQ(current_name(f), "배");
    // The close box does nothing in the picker.
    f->close();
    QApplication::processEvents();
    ASSERT_EQ(basedata::ui::current_lbase21(), f);
    f->press_ok();
    QApplication::processEvents();
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr);
    const std::string v = core::g().tdir(5);
    ASSERT_EQ(v.size(), 64u);
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(v.substr(44))), "배(신고)");
    // The window closed its tables when it went. They are opened again to see that the derived
    // short name was stored in the record as well as returned.
    basedata::open_lbase21_tables(core::g().tdir(1));
    EXPECT_EQ(field(pear, f5::fss), "배(신고)");
}

TEST_F(Form21, CancelAndLeavingThePickerBothReturnTheCallersKey) {
    // In the first two ways the key in tdir(4) is 사과 while tdir(5) asks for 당근. Being equal
    // afterwards proves that the caller's key was copied back. In the third both are empty, and
    // nothing may be made up for them.
    for (int way = 0; way < 3; ++way) {
        // 0 Cancel, 1 a click into another window, 2 the order allocation's
        // cancelled picker (nothing handed in).
        core::g().tdir(4) = way == 2 ? "" : basedata::foodstuff_key(K("사과"), "", "", "kg");
        core::g().tdir(5) = way == 2 ? "" : K("당근");
        auto* f = open(basedata::picker_caption(K("식단짜기--한빛.")));
        ASSERT_NE(f, nullptr);
        if (way == 1) {
            // The deactivation event is sent directly, so the test does not need a second window
            // or a window manager to take the focus.
            QEvent off(QEvent::WindowDeactivate);
            QApplication::sendEvent(f, &off);
        } else {
            f->press_cancel();
        }
        QApplication::processEvents();
        EXPECT_EQ(basedata::ui::current_lbase21(), nullptr) << way;
        EXPECT_EQ(core::g().tdir(5), core::g().tdir(4)) << way;
    }
}

// Answers like the scripted service, and meanwhile takes the focus from the
// window as a real message box does.
class FocusTakingDialogs : public testsupport::ScriptedDialogs {
public:
    // The events are processed while the question is still unanswered. If the window reacted to
    // the deactivation by queueing its own close, that close would take effect here, before the
    // answer is used.
    platform::Answer message(const platform::MessageQuery& q) override {
        if (auto* f = basedata::ui::current_lbase21()) {
            QEvent off(QEvent::WindowDeactivate);
            QApplication::sendEvent(f, &off);
            QApplication::processEvents();
        }
        return ScriptedDialogs::message(q);
    }
};

TEST_F(Form21, TheRenameQuestionInsideThePickerDoesNotCloseIt) {
    core::g().tdir(5) = K("당근");
    auto* f = open(basedata::picker_caption(K("식단짜기--한빛.")));
    ASSERT_NE(f, nullptr);
    FocusTakingDialogs dialogs;
    dialogs.answer(platform::Answer::ok);
    // `dialogs` is a local object, so the earlier service is put back before the function ends.
    // Otherwise the program would keep a pointer to a destroyed one.
    auto* before = platform::set_dialogs(&dialogs);
    auto* m = f->grid()->model();
    const int row = f->grid()->currentIndex().row();
    // Column 0 is the name, so storing through the model raises the rename question. The cell must
    // still be written after the window lost its focus during that question.
    EXPECT_TRUE(m->setData(m->index(row, 0), QString::fromUtf8("홍당무"), Qt::EditRole));
    QApplication::processEvents();
    platform::set_dialogs(before);
    ASSERT_EQ(dialogs.message_texts().size(), 1u);
    EXPECT_EQ(basedata::ui::current_lbase21(), f) << "its own question is no loss of focus";
    EXPECT_EQ(field(carrot, f5::foodstuffs), "홍당무");
}

// The editor as a user drives it: shown and active, the keys going to the
// widget that has the focus, Qt's own warnings collected.
class Keys21 : public Form21 {
protected:
    void SetUp() override {
        Form21::SetUp();
        warnings().clear();
        // A lambda without captures is needed to convert to Qt's plain function pointer. It cannot
        // reach the fixture object, which is why the collected messages live in a static list that
        // SetUp empties for the next test.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { warnings() << m; });
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        Form21::TearDown();
    }
    static QStringList& warnings() {
        static QStringList w;
        return w;
    }
    basedata::ui::lbase21* shown_editor() {
        auto* f = open(K("기초자료--식품.한빛.본관.1--"));
        if (!f) return nullptr;
        f->show();
        f->activateWindow();
        // Key events go to the widget with the focus, and a window that is not yet active has
        // none. The grid gets the focus after this wait, so that the first typed key reaches it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        f->grid()->setFocus();
        return f;
    }
    // The grid's current cell: row `r`, column `column` (0 the name).
    void put(basedata::ui::lbase21* f, std::uint32_t r, int column) {
        auto* g = f->grid();
        // The order matters: go_to makes row `r` current and may change which rows are in view,
        // and the row index is read afterwards to set the column in that row.
        g->go_to(r);
        g->setCurrentIndex(g->model()->index(g->currentIndex().row(), column));
    }
    int column(basedata::ui::lbase21* f) { return f->grid()->currentIndex().column(); }
    QtMessageHandler previous_ = nullptr;
};

// Starting in column 1, the cursor goes 2, 3, 4 with Tab, Enter, Tab, and then 5 with Enter on a
// cell that is not open. std1, std2 and the unit belong to the key, so the row may sort elsewhere
// after each edit; the record number shows that the cursor stayed with it.
TEST_F(Keys21, TabAndEnterGoOnAlongTheRowAndEveryKeyLandsInItsCell) {
    auto* f = shown_editor();
    ASSERT_NE(f, nullptr);
    put(f, carrot, 1);
    // The loss box is an input outside the grid. Its text is kept to show later that no typed key
    // ended up there.
    const QString loss = f->loss_box()->text();
    testsupport::type_text("x1");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(column(f), 2);
    testsupport::type_text("y2");
    testsupport::press_key(Qt::Key_Return);
    EXPECT_EQ(column(f), 3);
    testsupport::type_text("L");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(column(f), 4);
    // Enter on a cell not being typed into goes on too.
    testsupport::press_key(Qt::Key_Return);
    EXPECT_EQ(column(f), 5);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->grid());
    EXPECT_EQ(field(carrot, f5::std1), "x1");
    EXPECT_EQ(field(carrot, f5::std2), "y2");
    EXPECT_EQ(field(carrot, f5::unit), "L");
    EXPECT_EQ(f->grid()->current(), carrot);
    EXPECT_EQ(f->loss_box()->text(), loss);
    EXPECT_EQ(basedata::ui::current_lbase21(), f);
}

// Answers like the scripted service, and meanwhile takes the focus away from
// the cell being edited, as a real message box does.
class FocusMovingDialogs : public testsupport::ScriptedDialogs {
public:
    explicit FocusMovingDialogs(QWidget* elsewhere) : elsewhere_(elsewhere) {}
    platform::Answer message(const platform::MessageQuery& q) override {
        // Moving the focus makes the open cell lose it during the rename question, which is the
        // moment a cell editor would otherwise commit a second time. `elsewhere_` is not owned and
        // must outlive this object.
        elsewhere_->setFocus();
        return ScriptedDialogs::message(q);
    }

private:
    QWidget* elsewhere_;
};

// 호박 sorts after 배, 배추 and 사과, so the renamed row goes from first to last. The grid has to follow
// the record and not the place, go one cell on and take the focus back from the search box.
TEST_F(Keys21, EnterOnATypedNameAsksTheRenameAndTheRowMovesWithTheCursor) {
    auto* f = shown_editor();
    ASSERT_NE(f, nullptr);
    const std::string question =
        basedata::rename_question(xbase::pad_bytes(K("당근"), 20), K("호박"));
    FocusMovingDialogs dialogs(f->search_box());
    dialogs.answer(xbase::from_cp949(question), Answer::ok);
    auto* before = platform::set_dialogs(&dialogs);
    // The destructor puts the former service back even when a failed ASSERT leaves the function
    // early, so no later test can meet the destroyed `dialogs`.
    struct Restore {
        platform::DialogService* d;
        ~Restore() { platform::set_dialogs(d); }
    } restore{before};
    auto* script = &dialogs;
    put(f, carrot, 0);
    testsupport::type_text(QString::fromUtf8("호박"));
    testsupport::press_key(Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(basedata::ui::current_lbase21(), f) << "Enter on a changed name stores it";
    // Exactly one question is expected although Enter and the loss of focus both end the editing;
    // a second commit would ask again.
    EXPECT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(field(carrot, f5::foodstuffs), "호박");
    // The renamed row sorts last now; the grid stays on it, one cell on.
    EXPECT_EQ(f->grid()->current(), carrot);
    EXPECT_EQ(column(f), 1);
    EXPECT_EQ(QApplication::focusWidget(), f->grid()) << "the next keys are the grid's";
    testsupport::type_text("k");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(field(carrot, f5::std1), "k");
    // The search box had the focus during the question. Its being empty shows that "k" went to the
    // grid.
    EXPECT_TRUE(f->search_box()->text().isEmpty());
    // Qt logs such a message when a view is told to commit or close a cell editor that it no
    // longer owns, which happens if one editing ends twice.
    for (const QString& w : warnings())
        EXPECT_FALSE(w.contains("does not belong")) << w.toStdString();
}

// The same gesture has two meanings. In the editor it opens the cell, and Enter stores "z". In the
// picker it chooses the row and closes the window, with the key in tdir(5). The leading four bytes
// compared at the end are the two syllables of 사과.
TEST_F(Keys21, ADoubleClickEditsTheCellInTheEditorAndPicksInThePicker) {
    auto* f = shown_editor();
    ASSERT_NE(f, nullptr);
    put(f, pear, 1);
    auto* g = f->grid();
    const QModelIndex cell = g->currentIndex();
    // A double-click: a click, then the second press.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    ASSERT_NE(g->indexWidget(cell), nullptr) << "the cell's editor is open";
    testsupport::type_text("z");
    testsupport::press_key(Qt::Key_Return);
    EXPECT_EQ(field(pear, f5::std1), "z");

    core::g().tdir(4) = "";
    core::g().tdir(5) = K("사과");
    auto* picker = open(basedata::picker_caption(K("식단짜기--한빛.")));
    ASSERT_NE(picker, nullptr);
    picker->show();
    auto* pg = picker->grid();
    QTest::mouseClick(pg->viewport(), Qt::LeftButton, {},
                      pg->visualRect(pg->currentIndex()).center());
    QTest::mouseDClick(pg->viewport(), Qt::LeftButton, {},
                       pg->visualRect(pg->currentIndex()).center());
    QApplication::processEvents();
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr) << "the picker's double-click picks";
    EXPECT_EQ(core::g().tdir(5).substr(0, 4), K("사과"));
}

// Deleted rows remain in the editor's list, so the grid moves from 당근 to 배 to 배추 by steps and not
// because rows vanish. Recalling 배 moves on to 배추 in the same way, and the label must then belong
// to the new row.
TEST_F(Keys21, DeleteAndRecallMoveTheGridOnWithTheirRow) {
    auto* f = shown_editor();
    ASSERT_NE(f, nullptr);
    put(f, carrot, 0);
    f->button("삭제")->click();
    EXPECT_EQ(f->grid()->current(), pear);
    f->button("삭제")->click();
    EXPECT_EQ(f->grid()->current(), cabbage);
    Table& t = f->main_list().table();
    for (std::uint32_t r : {carrot, pear}) {
        t.go(r);
        EXPECT_TRUE(t.deleted()) << r;
    }
    // The loop above moved the table's pointer without the grid knowing. Going through the grid
    // brings the two together again before the recall button works on the current row.
    put(f, pear, 0);
    f->button("복구")->click();
    EXPECT_EQ(f->grid()->current(), cabbage);
    EXPECT_EQ(f->basis()->text(), QString::fromUtf8("0.1포기 당"));
}

TEST_F(Keys21, TheEditorOpensAtItsHeightAndTheListTakesTheRoomGiven) {
    auto* f = shown_editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(780, 165));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    const int rows = f->grid()->page_rows();
    const int button_y = f->button("삭제")->y();
    f->resize(1000, 465);
    QApplication::processEvents();
    // The window grew from 165 to 465, and the whole 300 goes to the list. With rows 18 high that
    // is at least 16 more rows by integer division, while the buttons below move down by the same
    // 300.
    EXPECT_EQ(f->grid()->height(), 106 + 300);
    EXPECT_GE(f->grid()->page_rows(), rows + 300 / 18);
    EXPECT_EQ(f->button("삭제")->y(), button_y + 300);
    EXPECT_EQ(f->button("취소")->x() + f->button("취소")->width(), 1000 - 8);
    EXPECT_LE(f->grid()->geometry().right(), 1000);
    // A state change keeps the room given to the list.
    f->press_print();
    // The extra 300 are added to the height of the new state, 213 + 300 = 513. A fixed height per
    // state would take the list's room away again.
    EXPECT_EQ(f->height(), 213 + 300);
}

}  // namespace
namespace {

// The row "추가" gives is named by typing into its name cell: Enter stores
// the name (the row is not picked with the cell still open), the next Enter
// picks the named row. A row left without a name is not picked.
TEST_F(Form21, TheAddedRowIsPickedWithTheNameTypedAndNeverWithoutOne) {
    core::g().tdir(4) = basedata::foodstuff_key(K("사과"), "", "", "kg");
    core::g().tdir(5) = K("당근");
    auto* f = open(basedata::picker_caption(K("식단짜기--한빛.")));
    ASSERT_NE(f, nullptr);
    f->show();
    testsupport::DialogScript dialogs;
    // A single refusal is scripted, for the OK pressed on the row without a name. The count at the
    // end shows that naming the row asked nothing, because its old name was blank.
    dialogs->answer(basedata::blank_name_refusal, Answer::ok);
    f->press_add();
    QApplication::processEvents();
    const std::uint32_t made = f->grid()->current();
    // A refused pick leaves the window open, the result slot untouched and the new row current, so
    // the user can go on to type the name.
    f->press_ok();  // nothing typed yet
    QApplication::processEvents();
    EXPECT_EQ(dialogs->message_texts(), std::vector<std::string>{basedata::blank_name_refusal});
    ASSERT_EQ(basedata::ui::current_lbase21(), f);
    EXPECT_EQ(core::g().tdir(5), K("당근"));
    EXPECT_EQ(f->grid()->current(), made);

    f->grid()->setFocus();
    QTest::keyClick(f->grid(), 'h');  // the first key opens the cell
    // The first key opens the cell and becomes its first letter. The focus then belongs to the
    // cell's editor, so the remaining letters and the first Enter are sent to that widget and not
    // to the grid.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, f->grid());
    QTest::keyClicks(editor, "obak");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(basedata::ui::current_lbase21(), f) << "Enter in an open cell only stores it";
    EXPECT_EQ(name_at(made), "hobak");
    // With the cell closed, Enter reaches the grid itself and picks the row. The key returned has
    // the "kg" that a new row starts with and empty std parts.
    QTest::keyClick(f->grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr);
    EXPECT_EQ(core::g().tdir(5).substr(0, 44), basedata::foodstuff_key("hobak", "", "", "kg"));
    EXPECT_EQ(dialogs->message_texts().size(), 1u);
}

// OK pressed while the name is still being typed takes the typed name.
TEST_F(Form21, OkWithTheNameCellOpenPicksTheTypedName) {
    core::g().tdir(4) = "";
    core::g().tdir(5) = "";
    auto* f = open(basedata::picker_caption(K("식단짜기--한빛.")));
    ASSERT_NE(f, nullptr);
    f->show();
    f->press_add();
    QApplication::processEvents();
    f->grid()->setFocus();
    QTest::keyClick(f->grid(), 'g');
    QTest::keyClicks(QApplication::focusWidget(), "im");
    testsupport::DialogScript dialogs;
    // The cell is still open with "gim" in it. OK has to store that text before it looks at the
    // name; otherwise the row would still be blank and be refused. No answer is scripted, and the
    // empty list of messages shows that none was shown.
    f->press_ok();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->message_texts().empty());
    EXPECT_EQ(basedata::ui::current_lbase21(), nullptr);
    EXPECT_EQ(core::g().tdir(5).substr(0, 44), basedata::foodstuff_key("gim", "", "", "kg"));
}

}  // namespace
