// The postal-code and area-code picker: its lists and memory, the consonant
// buttons, the quick search, OK into the target row, and the window as the
// directory and the main menu open it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "ordering/order_fixture.h"
#include "ordering/postal.h"
#include "ordering/register.h"
#include "ordering/ui/menu21.h"
#include "ordering/ui/posddd.h"
#include "support/scripted_dialogs.h"
#include "support/typing.h"

namespace {

using orderfixture::cp;
using ordering::postal::List;
using ordering::ui::current_menu21;
using ordering::ui::current_posddd;
namespace postal = ordering::postal;

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }
// Trailing blanks are cut while the bytes are still CP949, then the rest becomes UTF-8, so padded
// table fields compare equal to the plain literals in the expectations.
std::string text(std::string_view cp949) { return xbase::from_cp949(xbase::rtrim(cp949)); }

// A small postal tree: three regions (listed 경기도, 부산광역시, 서울특별시 by
// name), districts 1, 2 and 5 of Seoul, 1 and 5 of Gyeonggi, 1 of Busan.
struct Place {
    // Seven characters, read by position, so the blanks matter. A locality holds region, district
    // and its own number in 2, 2 and 3 characters, as in " 1 2  1"; a region has its number in
    // characters 3 and 4, a district its region in 1 and 2 and its own number in 5 and 6.
    const char* id;
    const char* name;
    // Filled for localities only; regions and districts carry just the area code.
    const char* posnum;
    const char* ddd;
};
const Place kTree[] = {
    {"   1   ", "서울특별시", "", "02"},      {"   2   ", "경기도", "", "031"},
    {"   3   ", "부산광역시", "", "051"},     {" 1   1 ", "종로구", "", "02"},
    {" 1   2 ", "중구", "", "02"},            {" 1   5 ", "강남구", "", "02"},
    {" 2   1 ", "수원시", "", "031"},         {" 2   5 ", "성남시", "", "031"},
    {" 3   1 ", "해운대구", "", "051"},       {" 1 1  1", "청운동", "110-030", "02"},
    {" 1 1  2", "사직동", "110-050", "02"},   {" 1 2  1", "명동", "100-021", "02"},
    {" 1 5  1", "역삼동", "135-080", "02"},   {" 2 1  1", "매탄동", "442-370", "031"},
    {" 2 5  1", "분당동", "463-030", "031"},  {" 3 1  1", "우동", "612-020", "051"},
};

class PostalFolder : public orderfixture::OrderFolder {
protected:
    // The tree must be complete before a test opens the picker, and the supplier rows and the
    // target name come last because the picker reads both when it opens.
    void SetUp() override {
        OrderFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"posddds", "adposddd", "bdposddd"})
            make(base(), name, datastore::table_def(Folder::base, name));
        for (const char* name : {"posddd1", "posddd2", "posddd3"})
            datastore::make_catalogue_template(tempx(), name);
        auto& tree = open_or(base(), "posddds", "pds");
        for (const Place& p : kTree) {
            tree.append_blank();
            tree.replace("id", p.id);
            tree.replace("adress", cp(p.name));
            tree.replace("posnum", p.posnum);
            tree.replace("ddd", p.ddd);
        }
        areas().close("posddds");
        // The flattened list as the set-up builds it: one row per locality.
        auto& flat = open_or(base(), "adposddd", "adpd");
        // Finds a place's UTF-8 name by its exact id; an unknown id gives an empty string, which
        // would leave a gap in the joined address.
        auto name = [](const std::string& id) {
            for (const Place& p : kTree)
                if (id == p.id) return std::string(p.name);
            return std::string();
        };
        for (const Place& p : kTree) {
            const std::string id = p.id;
            // Only a locality has a digit in its last character, so this skips regions and
            // districts and leaves seven rows.
            if (id[6] == ' ') continue;
            flat.append_blank();
            flat.replace("posnum", p.posnum);
            flat.replace("ddd", p.ddd);
            // Rebuilds the parents' ids from the locality's. " 1 2  1" gives region "   1   " and
            // district " 1   2 ", so the stored address is "서울특별시 중구 명동".
            flat.replace("adress", cp(name("  " + id.substr(0, 2) + "   ") + " " +
                                      name(id.substr(0, 2) + "  " + id.substr(2, 2) + " ") +
                                      " " + p.name));
        }
        areas().close("adposddd");
        company("SCH0001", "한빛상사", "한빛");
        company("SCH0002", "두리상회", "두리");
        companies().go(1);
        // Names the table that takes the result: "huncstmr" is the supplier directory, "huncstmr1"
        // the allocation list, and "posddds" makes the picker look up only. Tests needing another
        // target set it before opening.
        core::g().tdir(4) = "huncstmr";
    }
    // Several tests end with a picker still open, so its tables are closed here before the base
    // class takes the folder down.
    void TearDown() override {
        postal::close_tables();
        OrderFolder::TearDown();
    }
    // The memory record's id2 (or modelid for the code), "-" when missing.
    static std::string memory(const char* device, const char* field = "id2") {
        auto& c = t("lconfig");
        c.set_order("lc");
        // "-" keeps a missing record apart from one whose field is blank.
        if (!c.seek(core::lconfig_key("p ", cp(device)))) return "-";
        return c.str(field);
    }
    // Takes a physical record number, as held in search_row and found, and leaves the flat table
    // standing on that record.
    static std::string address(std::uint32_t recno) {
        auto& flat = t("adposddd");
        flat.go(recno);
        return text(flat.str("adress"));
    }
    // The target row's postal code, area code and address.
    std::string written(std::uint32_t recno) {
        // Moves the shared supplier cursor, so a test that needs a certain row current at the next
        // opening must go to it again. A row nobody has written to reads "||".
        auto& c = companies();
        c.go(recno);
        return std::string(xbase::rtrim(c.str("ctpos"))) + "|" +
               std::string(xbase::rtrim(c.str("cttel1"))) + "|" + text(c.str("ctadress"));
    }
    static std::string name_of(const std::vector<postal::Entry>& list, const std::string& id) {
        for (const auto& e : list)
            if (e.id == id) return text(e.name);
        return "-";
    }
};

TEST_F(PostalFolder, AFreshOpeningCreatesTheMemoryAndStandsOnTheFirstPlaces) {
    // The set-up makes no memory records, so the ones checked below come from the opening itself.
    EXPECT_EQ(memory("우편번호1"), "-");
    postal::Picker p = postal::open_picker();
    EXPECT_EQ(memory("우편번호1"), " 1   ");
    EXPECT_EQ(memory("우편번호2"), " 1   ");
    // The locality number takes three characters where the other two levels take two, hence the
    // digit one place further right than in the records above.
    EXPECT_EQ(memory("우편번호3"), "  1  ");
    EXPECT_EQ(xbase::trim(memory("우편번호4", "modelid")), "100-001");
    // The start follows the numbers, not the names: region 1 is 서울특별시 although the list shows 경기도
    // first.
    EXPECT_EQ(p.region, "   1   ");
    EXPECT_EQ(p.district, " 1   1 ");
    EXPECT_EQ(p.locality, " 1 1  1");
    EXPECT_EQ(xbase::rtrim(p.posnum), "110-030");
    EXPECT_EQ(xbase::rtrim(p.ddd), "02");
    // The lists in name order, each of its own level.
    std::vector<std::string> regions;
    for (const auto& e : postal::entries(p, List::regions)) regions.push_back(text(e.name));
    EXPECT_EQ(regions, (std::vector<std::string>{"경기도", "부산광역시", "서울특별시"}));
    std::vector<std::string> districts;
    for (const auto& e : postal::entries(p, List::districts)) districts.push_back(text(e.name));
    EXPECT_EQ(districts, (std::vector<std::string>{"강남구", "종로구", "중구"}));
    EXPECT_EQ(postal::entries(p, List::localities).size(), 2u);
    // No address has 100-001: the search list stands on the next code.
    EXPECT_EQ(p.found.size(), 7u);
    // The search list stands in postal-code order, and the first code after 100-001 in the tree is
    // 100-021, 명동.
    EXPECT_EQ(address(p.search_row), "서울특별시 중구 명동");
}

TEST_F(PostalFolder, AnotherRegionKeepsTheRememberedDistrictWhenItHasOne) {
    postal::Picker p = postal::open_picker();
    // 강남구 has a single locality, so its code 135-080 shows that choosing a district also chooses a
    // locality and fills the boxes.
    postal::choose_district(p, " 1   5 ");
    EXPECT_EQ(memory("우편번호2").substr(0, 2), " 5");
    EXPECT_EQ(xbase::rtrim(p.posnum), "135-080");
    // The remembered district number 5 is looked for under the new region: 경기도 has one, so 성남시 is
    // chosen and not district 1, 수원시.
    postal::choose_region(p, "   2   ");
    EXPECT_EQ(memory("우편번호1").substr(0, 2), " 2");
    EXPECT_EQ(p.district, " 2   5 ");
    EXPECT_EQ(p.locality, " 2 5  1");
    EXPECT_EQ(xbase::rtrim(p.ddd), "031");
    // Busan has no district 5: its first one, and the memory stays 5.
    postal::choose_region(p, "   3   ");
    EXPECT_EQ(p.district, " 3   1 ");
    // A fallback is not a choice by the user, so the number 5 survives and can still apply in a
    // region that has it.
    EXPECT_EQ(memory("우편번호2").substr(0, 2), " 5");
    postal::close_tables();
    // The next opening comes back to Busan's first district and locality.
    postal::Picker again = postal::open_picker();
    EXPECT_EQ(again.region, "   3   ");
    EXPECT_EQ(again.district, " 3   1 ");
    EXPECT_EQ(xbase::rtrim(again.posnum), "612-020");
    // A choice that is not in its list changes nothing.
    postal::choose_district(again, " 1   2 ");
    // " 1   2 " exists in the tree but belongs to region 1, while region 3 is chosen.
    EXPECT_EQ(again.district, " 3   1 ");
}

TEST_F(PostalFolder, ConsonantButtonsChooseTheFirstNameAtOrAfterTheSyllable) {
    postal::Picker p = postal::open_picker();
    // The consonant buttons work on whichever list is active, so each part of this test sets it
    // first.
    p.active = List::regions;
    ASSERT_TRUE(postal::consonant(p, cp("나")));
    EXPECT_EQ(p.region, "   3   ");  // 부산광역시: 경기도 sorts before 나
    EXPECT_EQ(p.district, " 3   1 ");
    p.active = List::districts;
    // Choosing a region leaves the district list active: on the regions the next syllable, "자",
    // would find nothing, since 서울특별시 is the last name and sorts before it.
    postal::choose_region(p, "   1   ");
    // 강남구 sorts before "자" and 종로구 is the first name after it. It is already the chosen district,
    // and the call still reports success.
    ASSERT_TRUE(postal::consonant(p, cp("자")));
    EXPECT_EQ(p.district, " 1   1 ");  // 종로구
    // Past every name, and with the search list active: nothing chosen.
    EXPECT_FALSE(postal::consonant(p, cp("하")));
    EXPECT_EQ(p.district, " 1   1 ");
    p.active = List::search;
    EXPECT_FALSE(postal::consonant(p, cp("가")));
    EXPECT_EQ(p.region, "   1   ");
}

// The cases share one picker, so each search must replace the result and the active list left by
// the one before. Matches are expected in postal-code order, from 100-021 to 612-020 for "동".
TEST_F(PostalFolder, TheQuickSearchComparesThePlainTrimmedText) {
    postal::Picker p = postal::open_picker();
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"  중구 ", {"서울특별시 중구 명동"}},
        {"동", {"서울특별시 중구 명동", "서울특별시 종로구 청운동", "서울특별시 종로구 사직동",
                "서울특별시 강남구 역삼동", "경기도 수원시 매탄동", "경기도 성남시 분당동",
                "부산광역시 해운대구 우동"}},
        {"\"동\" or", {}},  // quotes and connector words are plain text
        {"*", {}},
        {"없는곳", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool any = postal::quick_search(p, cp(c.typed));
        std::vector<std::string> found;
        for (std::uint32_t r : p.found) found.push_back(address(r));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(any, !c.found.empty());
        // A hit makes the search list active, so OK would take its row; a miss hands control back
        // to the localities.
        EXPECT_EQ(p.active, c.found.empty() ? List::localities : List::search);
    }
    // Nothing found: the boxes show the chosen locality again.
    EXPECT_EQ(xbase::rtrim(p.posnum), "110-030");
    // One match, so both boxes switch from the chosen locality to the found address.
    postal::quick_search(p, cp("해운대"));
    EXPECT_EQ(xbase::rtrim(p.posnum), "612-020");
    EXPECT_EQ(xbase::rtrim(p.ddd), "051");
}

TEST_F(PostalFolder, OkWritesTheSearchRowOrTheLocalityIntoTheRowCurrentAtTheOpening) {
    // The target is fixed when the picker opens; row 2 must be current before that call, and the
    // later move to row 1 must not redirect the result.
    companies().go(2);
    postal::Picker p = postal::open_picker();
    companies().go(1);  // the directory moved on meanwhile
    ASSERT_TRUE(postal::quick_search(p, cp("해운대")));
    // The successful search left the search list active, so OK takes the found row and also
    // remembers its code for the next opening.
    EXPECT_TRUE(postal::confirm(p));
    EXPECT_EQ(written(2), "612-020|051|부산광역시 해운대구 우동");
    EXPECT_EQ(written(1), "||");
    EXPECT_EQ(xbase::trim(memory("우편번호4", "modelid")), "612-020");
    postal::close_tables();

    // The next opening stands on that code; OK on a locality joins the names.
    companies().go(1);
    postal::Picker next = postal::open_picker();
    EXPECT_EQ(address(next.search_row), "부산광역시 해운대구 우동");
    // Region, district and locality have to be chosen in this order, because an id outside the
    // list currently shown is ignored.
    postal::choose_region(next, "   1   ");
    postal::choose_district(next, " 1   1 ");
    postal::choose_locality(next, " 1 1  2");
    // Decides the source of the result: with the localities active, OK joins the three chosen
    // names instead of copying the row of the search list.
    next.active = List::localities;
    EXPECT_TRUE(postal::confirm(next));
    EXPECT_EQ(written(1), "110-050|02|서울특별시 종로구 사직동");
    EXPECT_EQ(xbase::trim(memory("우편번호3")), "2");
    // OK on a locality leaves the remembered search code alone, so the search list's position is
    // still that of 612-020.
    EXPECT_EQ(xbase::trim(memory("우편번호4", "modelid")), "612-020");
}

// Appending leaves the list on its second row, which becomes the target. The supplier table has a
// row 2 as well, so reading both of its rows shows that the number was applied to the right table.
TEST_F(PostalFolder, TheAllocationScreensListRowTakesTheResultAndTheMasterStaysAsItWas) {
    auto& list = areas().use(tempx(), "huncstmr1", "huncstmr1", xbase::OpenMode::exclusive);
    list.append_blank();
    list.append_blank();
    list.replace("ctname1", cp("두리상회"));
    list.commit();
    core::g().tdir(4) = "huncstmr1";
    postal::Picker p = postal::open_picker();
    EXPECT_EQ(p.target_row, 2u);
    ASSERT_TRUE(postal::quick_search(p, cp("수원")));
    EXPECT_TRUE(postal::confirm(p));
    list.go(2);
    EXPECT_EQ(text(list.str("ctadress")), "경기도 수원시 매탄동");
    EXPECT_EQ(xbase::rtrim(list.str("ctpos")), "442-370");
    EXPECT_EQ(xbase::rtrim(list.str("cttel1")), "031");
    EXPECT_EQ(written(1), "||");
    EXPECT_EQ(written(2), "||");
}

TEST_F(PostalFolder, LookingUpOnlyOrWithoutATargetRowWritesNothing) {
    core::g().tdir(4) = "posddds";
    postal::Picker p = postal::open_picker();
    EXPECT_TRUE(p.lookup);
    ASSERT_TRUE(postal::quick_search(p, cp("명동")));
    EXPECT_FALSE(postal::confirm(p));
    EXPECT_EQ(written(1), "||");
    // A refused OK must not move the memory either: it keeps the opening default although 명동,
    // 100-021, was found.
    EXPECT_EQ(xbase::trim(memory("우편번호4", "modelid")), "100-001");
    postal::close_tables();

    core::g().tdir(4) = "huncstmr";
    // One past the last record leaves no current row, so the picker has nothing to write into even
    // though the table is open.
    companies().go(companies().record_count() + 1);
    postal::Picker none = postal::open_picker();
    EXPECT_FALSE(postal::confirm(none));
    postal::close_tables();

    // The opener's table closed while the picker was open.
    companies().go(1);
    postal::Picker closed = postal::open_picker();
    // The target was valid at the opening, so OK has to check again that its table is still there
    // before writing.
    areas().close("huncstmr");
    ASSERT_TRUE(postal::quick_search(closed, cp("명동")));
    EXPECT_FALSE(postal::confirm(closed));
    EXPECT_EQ(written(1), "||");
}

TEST_F(PostalFolder, AnEmptyTreeOpensOnEmptyListsAndWritesNothing) {
    // Emptying a table needs it opened exclusively, so this runs before the picker opens the same
    // files. The memory and the supplier rows stay.
    for (const char* name : {"posddds", "adposddd"})
        xbase::Table::open(base() / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
            ->zap();
    postal::Picker p = postal::open_picker();
    EXPECT_TRUE(p.region.empty());
    EXPECT_TRUE(p.locality.empty());
    EXPECT_TRUE(p.found.empty());
    EXPECT_FALSE(postal::confirm(p));
    EXPECT_EQ(written(1), "||");
}

// ---- The window

class PostalScreen : public PostalFolder {
protected:
    void SetUp() override {
        PostalFolder::SetUp();
        // Opening screens changes this global state; the copy is put back in the teardown so that
        // one test's windows don't affect the next.
        saved_ = core::windows();
        ordering::register_screens();
        // The screens start without an open supplier table; the directory opens its own, and the
        // main-menu test opens one explicitly.
        areas().close("huncstmr");
    }
    // The picker goes first because it may stand over the directory. Both windows must be gone and
    // pending events handled before the screens are unregistered and the tables closed.
    void TearDown() override {
        if (auto* p = current_posddd()) p->cancel();
        if (auto* f = current_menu21()) f->close_screen();
        QApplication::processEvents();
        for (auto code : {core::screen::menu21, core::screen::menu21_directory,
                          core::screen::posddd, core::screen::pricelist, core::screen::menu211})
            core::unregister_screen(code);
        core::windows() = saved_;
        PostalFolder::TearDown();
    }
    // Gives null when no picker is open, so callers assert on the result. The wait matters because
    // focus checks and typed keys need an active window.
    static ordering::ui::posddd* wait_picker() {
        auto* p = current_posddd();
        if (p) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(p));
        }
        return p;
    }
    // Runs the events the key has queued, so that closing and focus changes are done before the
    // next expectation.
    static void key(QWidget* w, Qt::Key k) {
        QTest::keyClick(w, k);
        QApplication::processEvents();
    }
    core::Windows saved_;
};

TEST_F(PostalScreen, TheDirectoryOpensThePickerAndShowsWhatOkWrote) {
    testsupport::DialogScript script;
    core::open_screen(core::screen::menu21_directory, {cp("거래처및 인명 찾기"), 0.0});
    auto* f = current_menu21();
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(f->button(qs("우편번호"))->isEnabled());
    // 두리상회 sorts before 한빛상사, so the directory starts on physical record 2, and that is the row
    // checked with written(2) below.
    ASSERT_EQ(f->detail("ctname1")->text(), qs("두리상회"));  // row 2, first by name

    // Cancel: back in the address box, and entering it opens no picker again.
    f->button(qs("우편번호"))->click();
    auto* p = wait_picker();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), qs("우편번호,DDD 편집"));
    EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(p->ok_button()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), p->search_box());
    key(p, Qt::Key_Escape);
    EXPECT_EQ(current_posddd(), nullptr);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // Focus returns through the event loop, so it is polled for up to 20 times 10 ms instead of
    // being read at once.
    for (int i = 0; i < 20 && QApplication::focusWidget() != f->detail("ctadress"); ++i)
        QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), f->detail("ctadress"));
    EXPECT_EQ(current_posddd(), nullptr);
    EXPECT_EQ(written(2), "||");
    EXPECT_EQ(core::olist_state("psdd"), 0);

    // A double click on the postal box; the search typed, Enter twice.
    QTest::mouseDClick(f->detail("ctpos"), Qt::LeftButton);
    p = wait_picker();
    ASSERT_NE(p, nullptr);
    p->search_box()->setFocus();
    testsupport::type_text(qs("해운대"));
    // The first Enter only searches and moves the focus to the result list; the second, pressed
    // there, acts as OK and closes the picker.
    key(p->search_box(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), p->search_list());
    EXPECT_EQ(p->code_box()->text(), "612-020");
    key(p->search_list(), Qt::Key_Return);
    EXPECT_EQ(current_posddd(), nullptr);
    EXPECT_EQ(written(2), "612-020|051|부산광역시 해운대구 우동");
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // The table is already written at this point, but the directory reloads its boxes later, once
    // it is active again.
    for (int i = 0; i < 20 && f->detail("ctpos")->text().isEmpty(); ++i) QTest::qWait(10);
    EXPECT_EQ(f->detail("ctpos")->text(), "612-020");
    EXPECT_EQ(f->detail("cttel1")->text(), "051");
    EXPECT_EQ(f->detail("ctadress")->text(), qs("부산광역시 해운대구 우동"));
    EXPECT_EQ(f->supplier_grid()->currentRow(), 0);
    // The grid shows the area code with a closing bracket before the phone number, which is blank
    // for this supplier.
    EXPECT_EQ(f->supplier_grid()->item(0, 3)->text(), "051)");
    EXPECT_TRUE(datastore::window_position("posddd").has_value());
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(PostalScreen, TheMainMenuLooksUpOnlyAndEnterWritesNothing) {
    testsupport::DialogScript script;
    // Puts a real supplier row under the cursor, so that "||" further down proves the lookup mode
    // held back the write and not a missing target.
    areas().use(base(), "huncstmr", "huncstmr", xbase::OpenMode::shared, "ctc4").go(1);
    core::g().tdir(4) = "posddds";
    ASSERT_TRUE(core::open_screen(core::screen::posddd));
    auto* p = wait_picker();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->ok_button()->isVisible());
    EXPECT_EQ(p->cancel_button()->text(), qs("종료"));
    // The lists: a region chosen from its list, a consonant button.
    p->choose(List::regions, 0);  // 경기도
    // The remembered district number 1 decides here: 수원시 is chosen although 성남시 comes first by
    // name.
    EXPECT_EQ(p->list(List::districts)->currentText(), qs("수원시"));
    EXPECT_EQ(p->code_box()->text(), "442-370");
    // The buttons count from 0, so 1 is "나". 경기도 sorts before it, which makes 부산광역시 the first
    // match.
    p->press_consonant(1);  // "나" on the region list
    EXPECT_EQ(p->list(List::regions)->currentText(), qs("부산광역시"));
    EXPECT_EQ(p->code_box()->text(), "612-020");
    p->search_list()->setFocus();
    // With a row in the search list this key would normally confirm; in lookup mode it just closes
    // the window.
    key(p->search_list(), Qt::Key_Return);
    EXPECT_EQ(current_posddd(), nullptr);
    EXPECT_EQ(written(1), "||");
    EXPECT_EQ(core::olist_state("psdd"), 0);

    // Enter in a list moves on; Enter on the focused "종료" closes.
    ASSERT_TRUE(core::open_screen(core::screen::posddd));
    p = wait_picker();
    ASSERT_NE(p, nullptr);
    p->list(List::localities)->setFocus();
    key(p->list(List::localities), Qt::Key_Return);
    // Enter moves on from the localities to the next usable control, which is "종료" while OK is
    // hidden.
    EXPECT_EQ(QApplication::focusWidget(), p->cancel_button());  // OK is hidden
    key(p->cancel_button(), Qt::Key_Return);
    EXPECT_EQ(current_posddd(), nullptr);
    EXPECT_TRUE(script->asked().empty());
}

}  // namespace
