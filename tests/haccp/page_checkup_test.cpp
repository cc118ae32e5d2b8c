// Record page 2, the foodstuff check-up: the key text, the PHF mark, the
// storage class and the nine check-up points of the current foodstuff, each
// written at once with its list cell coloured again; the page's controls in
// a window and on the screen, in both languages.

#include "haccp/page_checkup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "haccp/items.h"
#include "haccp/pages.h"
#include "haccp/screen.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp/ui/page_checkup.h"
#include "haccp/ui/record_page.h"
#include "haccp_fixture.h"
#include "support/oracle.h"
#include "support/typing.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using haccp::cell::printed;
using haccp::cell::rgb;
using haccp::cell::white;

// The fixture opens its tables in this one global set, and the page functions find them there by
// alias, so no table has to be passed to them.
xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
// Tables hold CP949 in fields padded with blanks. Text is converted on its way in by this helper;
// the one below trims the padding and converts back for comparison with UTF-8 literals.
std::string k(const std::string& utf8) { return xbase::to_cp949(utf8); }
std::string u(std::string_view cp949) { return xbase::from_cp949(xbase::rtrim(cp949)); }

// The red value sits in the low byte: room is 0 + 255 * 256 + 64 * 65536 = 4259584. A Qt colour
// with the same three parts is a different number, so compare these with list cells only.
constexpr long room = rgb(0, 255, 64), chilled = rgb(0, 255, 255), frozen = rgb(0, 0, 255);
constexpr long phf_cell = rgb(255, 0, 128), checked_cell = rgb(255, 255, 128);

// Day keys are yyyymmdd. The two are neighbours, used to show what carries over from one day to
// the next.
constexpr const char* day1 = "20030507";
constexpr const char* day2 = "20030508";

// The attribute tables, the list and the ingredient lines, as the screen
// holds them; a day's page 2 list is built from the ingredient lines.
class CheckupPage : public haccptest::StoreFolder {
protected:
    void SetUp() override {
        StoreFolder::SetUp();
        const fs::path base = root() / "basedata";
        const auto& def = datastore::table_def(datastore::Folder::base, "<recipe>3");
        xbase::Table::create(base / "sfdbf3.dbf", def.fields);
        // Reindexing is done on an exclusive handle. That handle is a temporary, gone at the end
        // of the statement, so it is out of the way before the table is opened again as shared.
        xbase::Table::open(base / "sfdbf3.dbf", xbase::OpenMode::exclusive)->reindex(def.tags);
        areas().use(base, "sfdbf3", "sfdbf3", xbase::OpenMode::shared, "sfdbf3");
        // 양파 with 국산 stands in both dishes on purpose: the two lines must lead to one attribute
        // row. The order matters too, since 양파 is completed before 두부 and so comes first on disk.
        line("찌개", "양파", "국산", "");
        line("찌개", "두부", "", "");
        line("나물", "양파", "국산", "");
        line("나물", "시금치", "", "");
    }
    static void line(const char* dish, const char* name, const char* std1, const char* std2) {
        xbase::Table& t = areas().get("sfdbf3");
        t.append_blank();
        t.replace("menu", k(dish));
        t.replace("foodstuffs", k(name));
        t.replace("std1", k(std1));
        t.replace("std2", k(std2));
        t.replace("unit", "kg");
        t.commit();
    }
    // Dish names go in as CP949 to match the menu field. An empty list of dishes stands for a day
    // without plans.
    static haccp::Day day(const char* key, std::initializer_list<const char*> dishes) {
        haccp::Day d;
        d.key = key;
        for (const char* dish : dishes) d.dishes.push_back(k(dish));
        return d;
    }
    // The page's list of the day, its foodstuffs completed first.
    static void build(const haccp::Day& d, int page = 2) {
        // A list row can be changed only when it is linked to an attribute row, so the missing
        // ones are added first. Existing rows keep their marks, which is why a test may build
        // again after setting values.
        haccp::mkhcdbf(d, haccp::menu_sheet);
        // This replaces the list's rows. A record number taken before a build must be looked up
        // again after it.
        haccp::rebuild_items(d, page, haccp::menu_sheet);
    }
    // The list row of a foodstuff's short name (0 when not listed).
    static std::uint32_t row(const char* fss) {
        // Names are compared as shown, with the first specification in brackets: 양파 with 국산 is
        // found as "양파(국산)", not as "양파".
        for (const haccp::ListRow& r : haccp::list_rows())
            if (u(r.fss) == fss) return r.recno;
        // Record numbers start at 1, so 0 cannot be mistaken for a row, and the setters refuse it.
        return 0;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        // Rows come in list order, sorted by short name on page 2. The single row of an empty list
        // gives one empty string, not an empty vector.
        for (const haccp::ListRow& r : haccp::list_rows()) out.push_back(u(r.fss));
        return out;
    }
    // The order is storage class, PHF, check-up, print mark. An unknown row gives four zeros,
    // which is black; no expectation here uses black, so a lost row fails the comparison.
    static std::array<long, 4> cells(std::uint32_t recno) {
        for (const haccp::ListRow& r : haccp::list_rows())
            if (r.recno == recno) return r.colours;
        return {};
    }
    // The check-up fields of each foodstuff as another program reads the
    // file: "name phf heat checkup1..9".
    std::vector<std::string> on_disk() const {
        const std::string out = testsupport::run_python(
            "import sys, dbfread\n"
            "for r in dbfread.DBF(sys.argv[1], encoding='cp949'):\n"
            "    v = [r['FOODSTUFFS'].strip()] + [str(int(r[f] or 0)) for f in\n"
            "         ['PHF', 'HEAT'] + ['CHECKUP%d' % n for n in range(1, 10)]]\n"
            "    print(' '.join(v))\n",
            {(root() / "basedata" / "hcsfdbf5.dbf").string()});
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const std::size_t end = out.find('\n', at);
            lines.push_back(out.substr(at, end - at));
            // With no newline left, end is npos, and npos + 1 would wrap to 0 and start the loop
            // over. Going to the size ends it instead. A closing newline adds no empty line.
            at = end == std::string::npos ? out.size() : end + 1;
        }
        return lines;
    }
};

// Blanks are cut on both sides of the three parts, and both points are kept even for empty parts.
// An empty first specification therefore stays visible: 양파 with 망 as the second gives "양파..망", not
// "양파.망".
TEST_F(CheckupPage, TheKeyJoinsNameAndSpecificationsTrimmedByPoints) {
    struct Case {
        const char *name, *std1, *std2, *key;
    } cases[] = {
        {"양파", "", "", "양파.."},  // no specifications: two points
        {"  양파 ", " 국산 ", "1kg  ", "양파.국산.1kg"},
        {"양파", "", "망", "양파..망"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u(haccp::checkup_key(k(c.name), k(c.std1), k(c.std2))), c.key) << c.key;
}

TEST_F(CheckupPage, AFoodstuffListedForTheFirstTimeShowsNothingSetAndItsPrintCell) {
    build(day(day1, {"찌개"}));
    ASSERT_EQ(listed(), (std::vector<std::string>{"두부", "양파(국산)"}));
    const std::uint32_t onion = row("양파(국산)");
    // A newly completed foodstuff has its print flag for this page switched on, so the fourth cell
    // is coloured although nobody has set anything yet.
    EXPECT_EQ(cells(onion), (std::array<long, 4>{white, white, white, printed}));
    const haccp::CheckupView v = haccp::checkup_view(onion);
    EXPECT_TRUE(v.linked);
    // The closing point stands for the empty second specification.
    EXPECT_EQ(u(v.key), "양파.국산.");
    EXPECT_EQ(v.phf, 0);
    EXPECT_EQ(v.heat, 0);
    EXPECT_EQ(v.checkup, (std::array<bool, 9>{}));
    EXPECT_EQ(u(haccp::checkup_view(row("두부")).key), "두부..");
}

TEST_F(CheckupPage, PhfAndStorageAreWrittenAtOnceAndColourTheirCells) {
    build(day(day1, {"찌개"}));
    const std::uint32_t onion = row("양파(국산)"), tofu = row("두부");

    // The setters take the record number of the list row and reach the attribute row through it.
    // They store the value and recolour the cell in the same call, so no rebuild is needed before
    // the cells are read.
    ASSERT_TRUE(haccp::set_phf(onion, 1));
    EXPECT_EQ(cells(onion)[1], phf_cell);
    // The cell and the constant both come from rgb(), so a swap of red and blue would pass the
    // line above. The plain number catches it: 255 + 128 * 65536 = 8388863.
    EXPECT_EQ(phf_cell, 8388863);
    // The answer No takes the colour away again. The white cell is then the same as for a
    // foodstuff without an answer, so the stored value has to be read to tell 2 from 0.
    ASSERT_TRUE(haccp::set_phf(onion, 2));
    EXPECT_EQ(cells(onion)[1], white);
    EXPECT_EQ(haccp::checkup_view(onion).phf, 2);  // "No" apart from "not set"

    // The order ends with class 2, which the cell check and the disk check below rely on: 두부 must
    // end up chilled.
    const struct {
        int value;
        long cell;
    } classes[] = {{3, frozen}, {1, room}, {2, chilled}};
    for (const auto& c : classes) {
        ASSERT_TRUE(haccp::set_storage(tofu, c.value));
        EXPECT_EQ(cells(tofu)[0], c.cell) << c.value;
        EXPECT_EQ(haccp::checkup_view(tofu).heat, c.value);
    }
    // The other cells and the other row are left as they were.
    EXPECT_EQ(cells(tofu), (std::array<long, 4>{chilled, white, white, printed}));
    EXPECT_EQ(cells(onion), (std::array<long, 4>{white, white, white, printed}));

    // Values no control gives are refused, nothing written.
    EXPECT_FALSE(haccp::set_phf(onion, 0));
    // PHF takes 1 or 2 and storage 1 to 3. The 0 of a new row can be read but not set, so a choice
    // once made can be changed but not taken back.
    EXPECT_FALSE(haccp::set_phf(onion, 3));
    EXPECT_FALSE(haccp::set_storage(tofu, 0));
    EXPECT_FALSE(haccp::set_storage(tofu, 4));

    // On disk at once, read by another program.
    EXPECT_EQ(on_disk(), (std::vector<std::string>{"양파 2 0 0 0 0 0 0 0 0 0 0",
                                                   "두부 0 2 0 0 0 0 0 0 0 0 0"}));
}

TEST_F(CheckupPage, FrozenListsTheFoodstuffOnTheThawingPageAtItsNextBuild) {
    const haccp::Day d = day(day1, {"나물"});
    build(d);
    // The thawing page selects by the stored class when its list is built. Setting 3 here
    // therefore shows there only after the build of page 5 below.
    ASSERT_TRUE(haccp::set_storage(row("시금치"), 3));
    build(d, 5);
    EXPECT_EQ(listed(), std::vector<std::string>{"시금치"});

    // The list now holds page 5's rows, whose first cell means the thawing method. The storage
    // class is set from a page 2 list, so that one is built again first.
    build(d);
    ASSERT_TRUE(haccp::set_storage(row("시금치"), 2));
    build(d, 5);
    EXPECT_EQ(listed(), std::vector<std::string>{""});  // the blank row of an empty list
}

// The cell stands for nine boxes at once. With 4 and 9 ticked, clearing 4 leaves it coloured
// because of 9, and clearing 9 then turns it white.
TEST_F(CheckupPage, TheCheckupCellLightsWithOneBoxAndWhitensWithNone) {
    build(day(day1, {"찌개"}));
    const std::uint32_t tofu = row("두부");
    struct Step {
        int box;
        bool ticked;
        long cell;
    } steps[] = {
        {4, true, checked_cell},
        {9, true, checked_cell},  // the box without a caption stores checkup9
        {4, false, checked_cell},
        {9, false, white},  // the last ticked box cleared
        {1, true, checked_cell},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(haccp::set_checkup(tofu, s.box, s.ticked)) << s.box;
        EXPECT_EQ(cells(tofu)[2], s.cell) << s.box << s.ticked;
        // Boxes are numbered from 1 and the array from 0, so box 9 is element 8.
        EXPECT_EQ(haccp::checkup_view(tofu).checkup[static_cast<std::size_t>(s.box - 1)], s.ticked);
    }
    // Box 1 is still ticked from the last step, so both ends of the range are set when the file is
    // read. Numbers 0 and 10 lie just outside it and must leave the record alone.
    ASSERT_TRUE(haccp::set_checkup(tofu, 9, true));
    EXPECT_FALSE(haccp::set_checkup(tofu, 0, true));
    EXPECT_FALSE(haccp::set_checkup(tofu, 10, true));
    // After the name come PHF and storage, both 0, then the nine boxes: the first and the last are
    // 1, and box 4 is back at 0.
    EXPECT_EQ(on_disk()[1], "두부 0 0 1 0 0 0 0 0 0 0 1");
}

// Marks belong to the foodstuff with its specifications, not to a day or a dish. Changing them on
// one day changes what other days show.
TEST_F(CheckupPage, ACheckupHoldsOnEveryDayTheFoodstuffIsListed) {
    build(day(day1, {"찌개"}));
    ASSERT_TRUE(haccp::set_checkup(row("양파(국산)"), 5, true));
    ASSERT_TRUE(haccp::set_phf(row("양파(국산)"), 1));

    // Another day, another dish with the same foodstuff: one row, its marks.
    build(day(day2, {"나물"}));
    ASSERT_EQ(listed(), (std::vector<std::string>{"시금치", "양파(국산)"}));
    // The number from the first day's list is of no use here: 두부 is gone, 시금치 has come in, and the
    // list was written anew.
    const std::uint32_t onion = row("양파(국산)");
    EXPECT_EQ(cells(onion), (std::array<long, 4>{white, phf_cell, checked_cell, printed}));
    const haccp::CheckupView v = haccp::checkup_view(onion);
    EXPECT_TRUE(v.checkup[4]);
    EXPECT_EQ(v.phf, 1);
    // 양파 and 두부 came with the first day and 시금치 with the second. A fourth record would mean that
    // 양파 was added twice.
    EXPECT_EQ(on_disk().size(), 3u);
}

TEST_F(CheckupPage, ABlankRowShowsEmptyValuesAndStoresNothing) {
    // This first build puts two foodstuffs on disk, so the last check can show that the refused
    // calls did not touch them.
    build(day(day1, {"찌개"}));
    build(day("20030509", {}));
    ASSERT_EQ(listed(), std::vector<std::string>{""});
    // The blank row has a valid record number. The setters must refuse it because it links to no
    // attribute row, not because the number is wrong.
    const std::uint32_t blank = haccp::list_rows()[0].recno;
    const haccp::CheckupView v = haccp::checkup_view(blank);
    EXPECT_FALSE(v.linked);
    EXPECT_EQ(v.key, "");
    EXPECT_FALSE(haccp::set_phf(blank, 1));
    EXPECT_FALSE(haccp::set_storage(blank, 3));
    EXPECT_FALSE(haccp::set_checkup(blank, 1, true));
    EXPECT_EQ(cells(blank)[0], white);
    EXPECT_FALSE(haccp::set_phf(0, 1));
    // The list holds one row, so 99 lies beyond its end. It is refused like 0 and must not fall
    // back to the current row.
    EXPECT_FALSE(haccp::set_phf(99, 1));
    EXPECT_EQ(on_disk(), (std::vector<std::string>{"양파 0 0 0 0 0 0 0 0 0 0 0",
                                                   "두부 0 0 0 0 0 0 0 0 0 0 0"}));
}

TEST_F(CheckupPage, CaptionsInBothLanguagesTheNinthBoxEmptyInEach) {
    const haccp::CheckupCaptions local = haccp::checkup_captions();
    EXPECT_EQ(u(local.phf), "PHF");
    // Options are counted from 0 here but stored from 1: element 1, No, is PHF value 2, and
    // element 2 of the storage options, 냉동재료, is class 3.
    EXPECT_EQ(u(local.phf_options[1]), "No");
    EXPECT_EQ(u(local.storage), "식품재료온도");
    EXPECT_EQ(u(local.storage_options[2]), "냉동재료");
    EXPECT_EQ(u(local.checkup), "검수");
    EXPECT_EQ(u(local.boxes[0]), "색상");
    EXPECT_EQ(u(local.boxes[7]), "표시사항");
    EXPECT_EQ(local.boxes[8], "");

    // The language is looked up at each call, so the same function now gives the other set of
    // texts.
    core::g().clanguage = "english";
    const haccp::CheckupCaptions english = haccp::checkup_captions();
    EXPECT_EQ(english.storage, "FoodstuffsTemperature");
    EXPECT_EQ(english.storage_options[0], "RoomDegree");
    EXPECT_EQ(english.boxes[4], "DistributionTerm");
    EXPECT_EQ(english.boxes[8], "");
    // The rows were made once, with both defaults.
    xbase::Table& texts = areas().get("ldefine");
    texts.set_order("ldefine");
    // The index key is two fields of 20 bytes put together. Both parts must be padded to full
    // width, or the second would not start where the key expects it.
    ASSERT_TRUE(
        texts.seek(xbase::pad_bytes("haccp", 20) + xbase::pad_bytes("check225-caption", 20)));
    EXPECT_EQ(u(texts.str("local")), "유통기한");
    EXPECT_EQ(u(texts.str("english")), "DistributionTerm");
    int rows = 0;
    // Returning true keeps the scan going. It counts the whole table, so a caption stored a second
    // time by the English call would change the number.
    texts.scan([&](xbase::Table&) {
        ++rows;
        return true;
    });
    EXPECT_EQ(rows, 17);
}

// The page in a window: the controls follow the list's current row and
// write at once.
TEST_F(CheckupPage, ThePageShowsTheCurrentFoodstuffAndWritesEachControlAtOnce) {
    const haccp::Day d = day(day1, {"찌개"});
    // Declared before the window so that it outlives the page: the page holds on to the screen,
    // and the window deletes the page as its child when the test ends.
    haccp::Screen screen;
    QWidget window;
    auto* page = new haccp::ui::record_page(screen, 2, &window);
    auto* controls = page->findChild<haccp::ui::page_checkup*>();
    ASSERT_NE(controls, nullptr);
    window.resize(1000, 340);
    window.show();
    window.activateWindow();
    // Focus and key presses need an active window. Without this wait the focus checks below could
    // fail for reasons outside the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The page runs this function to get its list filled, then loads its rows and shows the first
    // one. Here it builds the test's day in place of the screen's own refresh.
    page->activate([&](haccp::Screen&) { build(d); });
    auto* model = page->list_model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(controls->ltextbox1()->text(), QString::fromUtf8("두부.."));
    EXPECT_TRUE(controls->ltextbox1()->isReadOnly());
    EXPECT_EQ(controls->loptiongroup4()->value(), 0);
    EXPECT_EQ(controls->loptiongroup1()->value(), 0);
    EXPECT_EQ(controls->lcheckbox(9)->text(), "");

    // Tab moves from the spinner through the options and boxes to the legend.
    page->spinner1()->setFocus();
    // With nothing chosen, an option group takes the focus at its first button and counts as one
    // stop; the next Tab leaves the group.
    std::vector<QWidget*> order = {controls->loptiongroup4()->button(1),
                                   controls->loptiongroup1()->button(1)};
    for (int n = 1; n <= 9; ++n) order.push_back(controls->lcheckbox(n));
    order.push_back(page->legend()[0]);
    for (QWidget* next : order) {
        testsupport::press_key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }

    // Mouse and keys write the first foodstuff's fields.
    QTest::mouseClick(controls->loptiongroup4()->button(1), Qt::LeftButton);
    QTest::mouseClick(controls->loptiongroup1()->button(3), Qt::LeftButton);
    // Space on the focused box takes the keyboard route to the same write that a click starts.
    controls->lcheckbox(9)->setFocus();
    testsupport::press_key(Qt::Key_Space);
    // Column 0 holds the name, so the colour cells are shifted by one: column 1 is storage, 2 is
    // PHF and 3 is check-up.
    const auto colour = [&](int row, int column) {
        return model->data(model->index(row, column), Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(0, 1), QColor(0, 0, 255));
    EXPECT_EQ(colour(0, 2), QColor(255, 0, 128));
    EXPECT_EQ(colour(0, 3), QColor(255, 255, 128));
    // Recolouring a cell must not move the current row, or the next click would write to another
    // foodstuff.
    EXPECT_EQ(page->list()->currentIndex().row(), 0);
    EXPECT_EQ(on_disk()[1], "두부 1 3 0 0 0 0 0 0 0 0 1");

    // The second row shows its own foodstuff, the first one its marks again.
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Down);
    EXPECT_EQ(controls->ltextbox1()->text(), QString::fromUtf8("양파.국산."));
    EXPECT_EQ(controls->loptiongroup4()->value(), 0);
    EXPECT_EQ(controls->loptiongroup1()->value(), 0);
    // Loading a row sets the controls from its record. The box ticked for 두부 must be cleared here,
    // and doing so must not be taken for a user's change and written.
    EXPECT_FALSE(controls->lcheckbox(9)->isChecked());
    QTest::mouseClick(controls->loptiongroup4()->button(2), Qt::LeftButton);
    EXPECT_EQ(colour(1, 2), QColor(Qt::white));
    EXPECT_EQ(controls->loptiongroup4()->value(), 2);
    QTest::keyClick(page->list(), Qt::Key_Up);
    EXPECT_EQ(controls->loptiongroup4()->value(), 1);
    EXPECT_EQ(controls->loptiongroup1()->value(), 3);
    EXPECT_TRUE(controls->lcheckbox(9)->isChecked());
    // PHF alone has changed for 양파. Storage 3 and box 9, which the controls showed for the row
    // before, were not carried over into it.
    EXPECT_EQ(on_disk()[0], "양파 2 0 0 0 0 0 0 0 0 0 0");
    // An arrow key chooses within the options, as a click does.
    controls->loptiongroup1()->button(3)->setFocus();
    testsupport::press_key(Qt::Key_Up);
    EXPECT_EQ(controls->loptiongroup1()->value(), 2);
    EXPECT_EQ(colour(0, 1), QColor(0, 255, 255));
    EXPECT_EQ(on_disk()[1], "두부 1 2 0 0 0 0 0 0 0 0 1");

    // A day without foodstuffs: empty controls, a click stores nothing.
    page->activate([&](haccp::Screen&) { build(day("20030509", {})); });
    EXPECT_EQ(controls->ltextbox1()->text(), "");
    EXPECT_EQ(controls->loptiongroup1()->value(), 0);
    QTest::mouseClick(controls->loptiongroup1()->button(1), Qt::LeftButton);
    QTest::mouseClick(controls->lcheckbox(2), Qt::LeftButton);
    // Qt ticks the button on the click itself. As the blank row refuses the value, the page has to
    // set its controls back, or they would show a choice that is stored nowhere.
    EXPECT_EQ(controls->loptiongroup1()->value(), 0);
    EXPECT_FALSE(controls->lcheckbox(2)->isChecked());
    EXPECT_EQ(colour(0, 1), QColor(Qt::white));
}

TEST_F(CheckupPage, TheNameColumnOfADishOrFoodstuffListTakesNoTyping) {
    build(day(day1, {"찌개"}));
    // Pages 3 and 10 to 12 are not covered, so this says nothing about typing in their lists.
    for (int p : {1, 2, 4, 5, 6, 7, 8, 9, 13}) {
        haccp::ui::ItemListModel model(p, "name");
        // The model has to load its rows first. Without a row the index would be invalid, and the
        // flag check would pass without testing the page.
        model.reload();
        EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable) << p;
    }
    haccp::Screen screen;
    QWidget window;
    auto* page = new haccp::ui::record_page(screen, 2, &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->activate([&](haccp::Screen&) { build(day(day1, {"찌개"})); });
    ASSERT_TRUE(page->list()->hasFocus());
    // No editor opens, by F2, by typing or by a double click: the keys go to the list.
    const auto no_editor = [&] {
        // An item view opens its editor as a child line edit, so finding none shows that editing
        // did not start. The focus check shows that the list still receives the keys.
        EXPECT_TRUE(page->list()->findChildren<QLineEdit*>().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), page->list());
    };
    QTest::keyClick(page->list(), Qt::Key_F2);
    no_editor();
    testsupport::type_text("abc");
    no_editor();
    // The rectangle is in the coordinates of the viewport, so the double click is sent there and
    // not to the list widget.
    const QRect cell = page->list()->visualRect(page->list_model()->index(0, 0));
    QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {}, cell.center());
    no_editor();
    // Had an editor been open, Return would store "x" as a name. The unchanged names below rule
    // that out.
    testsupport::type_text("x");
    testsupport::press_key(Qt::Key_Return);
    EXPECT_EQ(listed(), (std::vector<std::string>{"두부", "양파(국산)"}));
}

// Page 2 on the HACCP screen: Enter moves on through its controls, and
// nothing of it is cut off in either language.
class CheckupScreen : public haccptest::ScreenFolder {
protected:
    void SetUp() override {
        ScreenFolder::SetUp();
        const fs::path base = root() / "basedata";
        auto lines = xbase::Table::open(base / "sfdbf3.dbf");
        // 냉동새우살 is the longest name and sorts before 두부, so it is the row shown first, and its key
        // gives the text box a long text to fit.
        for (const char* name : {"양파", "냉동새우살", "두부"}) {
            lines->append_blank();
            lines->replace("menu", k("찌개"));
            lines->replace("foodstuffs", k(name));
            lines->commit();
        }
        // The handle is given up before the screen opens the ingredient table for itself.
        lines.reset();
        plan("20030510", "1", "찌개");
    }
    void TearDown() override {
        // The language is global and outlives the test. Resetting it here also covers a failed
        // assertion that leaves the loop during the English pass.
        core::g().clanguage = "local";
        ScreenFolder::TearDown();
    }
};

TEST_F(CheckupScreen, EnterMovesOnAndEveryCaptionShowsWholeInBothLanguages) {
    haccptest::keep_korean_path_names();
    for (const char* language : {"local", "english"}) {
        SCOPED_TRACE(language);
        // The language must be set before the form is created, as the form takes its captions
        // then. Each pass therefore makes a form of its own.
        core::g().clanguage = language;
        auto* form = new haccp::ui::haccp;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Tabs count from 0 and record pages from 1: tab 1 is record(2). The events are processed
        // next so that the page is filled before its list is read.
        form->pageframe2()->setCurrentIndex(1);
        QApplication::processEvents();
        haccp::ui::record_page* page = form->record(2);
        auto* controls = page->findChild<haccp::ui::page_checkup*>();
        ASSERT_NE(controls, nullptr);
        ASSERT_EQ(page->list_model()->rowCount(), 3);
        EXPECT_EQ(controls->ltextbox1()->text(), QString::fromUtf8("냉동새우살.."));

        // Enter from the spinner to the options, the boxes and the legend.
        page->spinner1()->setFocus();
        std::vector<QWidget*> order = {controls->loptiongroup4()->button(1),
                                       controls->loptiongroup1()->button(1),
                                       controls->lcheckbox(1)};
        for (QWidget* next : order) {
            testsupport::press_key(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        }
        // The boxes in between are skipped: focus goes straight to the last one to check the step
        // from the boxes to the legend.
        controls->lcheckbox(9)->setFocus();
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), page->legend()[0]);

        // The captions and boxes of the page, the toolkit's inner parts left out.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Hidden widgets may not have been laid out yet, so their sizes say nothing. Names
            // starting with qt_ belong to parts that Qt creates inside its own widgets.
            if (!w->isVisible() || w->objectName().startsWith("qt_")) continue;
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) &&
                !qobject_cast<QLineEdit*>(w))
                continue;
            // The hint follows the caption's text and font, so a longer English caption asks for
            // more room. A widget smaller than its hint would cut its text off.
            const QSize needed = w->minimumSizeHint();
            EXPECT_GE(w->width(), needed.width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), needed.height()) << w->objectName().toStdString();
            // Inside the page.
            const QRect in_page(w->mapTo(page, QPoint(0, 0)), w->size());
            // A widget's position is relative to its direct parent, so it is mapped to the page
            // before the comparison.
            EXPECT_TRUE(page->rect().contains(in_page)) << w->objectName().toStdString();
        }
        // Pictures are saved only when the variable names a folder; otherwise the test writes
        // none.
        if (const char* dir = std::getenv("MORVA_SCREENSHOT_DIR"))
            form->grab().save(QString(dir) + "/haccp-page2-" + language + ".png");
        // The form is closed and its pending events are run before the next language's form is
        // made, so the two do not compete for the focus.
        form->close();
        QApplication::processEvents();
    }
}

}  // namespace
