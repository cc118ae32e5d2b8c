/*
 * Runs the dish editor against real tables in a scratch program folder, partly through DishEditor
 * alone and partly through the lbase11 window on top of it. A test adds foodstuffs, dishes and
 * lines, moves the shared dish table to one dish and only then creates the editor or window, which
 * takes up the current dish. The foodstuff picker and the pop-up menu answer through global
 * values, mainly tdir(5), so tests play their part by writing there. Results are read back from
 * the line table as short texts, or from the texts and labels of the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "basedata/lbase11.h"
#include "basedata/lbase21.h"
#include "basedata/register.h"
#include "basedata/ui/lbase11.h"
#include "core/globals.h"
#include "core/lpopup.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "platform/qtext.h"
#include "support/recording_screens.h"
#include "support/typing.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::DishEditor;
using basedata::EditState;
using basedata::PopupCommand;
using xbase::K;
using xbase::Table;

// A program folder with the configuration (nutrient rows), olist, the base
// folder's foodstuff master and recipe tables of the base name "sfdbf", and
// the buffers and print table of tempx.
class Dish11 : public testfolder::ProgramFolder {
protected:
    // Creates the files first, then opens what must be open before any dish exists. The recipe
    // tables are only created here; open_recipe opens them, called by dish() and line(), so t9()
    // and t3() are used after one of those.
    void SetUp() override {
        ProgramFolder::SetUp();
        const fs::path base = root() / "base";
        const fs::path tempx = root() / "tempx";
        fs::create_directories(base);
        fs::create_directories(tempx);
        using datastore::Folder;
        make(root(), "ldefine", Folder::program);
        make(root(), "lconfig", Folder::program);
        make(root(), "olist", Folder::program);
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);
        make(base, "sfdbf5", Folder::base);
        // The recipe definitions are catalogued under pattern names, not under the name of the
        // file. make() uses one name for both, so these two go through make_def directly.
        make_def(base / "sfdbf3.dbf", datastore::table_def(Folder::base, "<recipe>3"));
        make_def(base / "sfdbf9.dbf", datastore::table_def(Folder::base, "<recipe>9"));
        datastore::make_catalogue_template(tempx, "sfdbf31");
        datastore::make_catalogue_template(tempx, "sfdbf91");
        make(tempx, "print", Folder::tempx);
        core::g().tdir(1) = base.string();
        // The folder and the base name of the recipe tables are handed over through these globals;
        // the editor and the window get neither as an argument.
        core::g().tdir(3) = "sfdbf";
        areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    }
    void TearDown() override {
        // A window that is still registered as current, for example after a failed assertion, is
        // closed first, while its tables and the pop-up still exist.
        if (auto* f = basedata::ui::current_lbase11()) {
            f->close_screen();
            QApplication::processEvents();
        }
        core::release_lpopup();
        ProgramFolder::TearDown();
    }

    static xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
    static void make_def(const fs::path& path, const datastore::TableDef& def) {
        Table::create(path, def.fields);
        if (!def.tags.empty()) Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    static void make(const fs::path& folder, std::string_view name, datastore::Folder kind) {
        make_def(folder / (std::string(name) + ".dbf"), datastore::table_def(kind, name));
    }
    Table& t5() { return areas().get("sfdbf5"); }
    Table& t9() { return areas().get("sfdbf9"); }
    Table& t3() { return areas().get("sfdbf3"); }
    static std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }
    // The 44-byte key of a foodstuff (std1 "s1").
    static std::string key(const std::string& name, const std::string& unit = "kg") {
        // Four parts of 20, 10, 10 and 4 bytes. The name is converted before it is padded, because
        // the widths count CP949 bytes: 쌀 is two bytes and gets 18 blanks.
        return xbase::pad_bytes(cp(name), 20) + xbase::pad_bytes("s1", 10) + std::string(10, ' ') +
               xbase::pad_bytes(unit, 4);
    }

    // std1 and unit are the same constants that line() and key() use, so a line with the same name
    // finds this foodstuff by its full key. A line whose name was never added here has no
    // nutrients.
    void food(const std::string& name, double calorie, double loss = 0) {
        t5().append_blank();
        t5().replace("foodstuffs", cp(name));
        t5().replace("std1", "s1");
        t5().replace("unit", "kg");
        t5().replace("calorie", calorie);
        t5().replace("loss", loss);
    }
    // The append leaves the dish table on the new row, so tests call go_dish before they open
    // anything.
    void dish(const std::string& name) {
        Table& d = basedata::open_recipe(core::g().tdir(1), "sfdbf").dishes;
        d.append_blank();
        d.replace("menu", cp(name));
    }
    // Appends a line of class "1", with 100 as the usual quantity, and returns its record number.
    // Blank lines made by the editor have class "5" and quantity 0, which tells the two apart in
    // lines_of.
    std::uint32_t line(const std::string& menu, const std::string& name, double umass = 100) {
        Table& l = basedata::open_recipe(core::g().tdir(1), "sfdbf").lines;
        l.append_blank();
        l.replace("menu", cp(menu));
        l.replace("foodstuffs", cp(name));
        l.replace("std1", "s1");
        l.replace("unit", "kg");
        l.replace("umass", umass);
        l.replace("ssort", "1");
        return l.recno();
    }
    void go_dish(const std::string& name) {
        // The seek runs on the index that is in force, so the order is set first. The assertion
        // ends only this helper; a test goes on after a failed seek.
        t9().set_order("sfdbf9");
        ASSERT_TRUE(t9().seek(basedata::dish_key(cp(name))));
    }
    std::string current_dish() { return xbase::from_cp949(xbase::rtrim(t9().str("menu"))); }
    // The lines of a dish in stored order as name, "*" before a deleted one,
    // and the class after a slash.
    std::vector<std::string> lines_of(const std::string& menu) {
        // A deleted line B of class 1 with quantity 100 reads "*B/1/100", and a fresh blank line
        // "/5/0". The position is saved and put back, because the editor and the window work on
        // the same open table and would otherwise find themselves on another line.
        std::vector<std::string> out;
        Table& l = t3();
        const std::uint32_t at = l.recno();
        for (auto rec : basedata::dish_lines(l, cp(menu), true)) {
            l.go(rec);
            out.push_back((l.deleted() ? "*" : "") +
                          xbase::from_cp949(xbase::rtrim(l.str("foodstuffs"))) + "/" +
                          std::string(xbase::trim(l.str("ssort"))) + "/" + number(l.num("umass")));
        }
        l.go(at);
        return out;
    }
    // Default stream formatting drops trailing zeros, so 100 is "100" and not "100.00" as in the
    // panel.
    static std::string number(double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    // Walks the rows that the editor lists, so a filter shows in the result. The current dish is
    // restored afterwards, since tests go on to check it.
    std::vector<std::string> list_names(DishEditor& e) {
        std::vector<std::string> out;
        Table& d = e.dishes();
        const std::uint32_t at = d.recno();
        for (auto r : e.dish_rows()) {
            d.go(r);
            out.push_back(xbase::from_cp949(xbase::rtrim(d.str("menu"))));
        }
        d.go(at);
        return out;
    }
    static std::string panel(basedata::ui::lbase11& f, int i) {
        return f.panel_value(i)->text().toStdString();
    }
    static QString u(const char* s) { return QString::fromUtf8(s); }
};

// ---- texts

TEST(Dish11Texts, NumbersHeadersAndClasses) {
    // The text is nine characters wide, with thousands separators and two decimals. 12345.678
    // becomes "12,345.68" and just fits; 100000 would need the ten characters of "100,000.00", so
    // the field is filled with asterisks.
    struct Case {
        double v;
        const char* shown;
    } numbers[] = {{0, "     0.00"},     {280, "   280.00"},  {12345.678, "12,345.68"},
                   {0.005, "     0.01"}, {-3.5, "    -3.50"}, {100000, "*********"}};
    for (const auto& c : numbers) EXPECT_EQ(basedata::panel_number(c.v), c.shown) << c.v;

    // The unit arrives padded to its field width, so the blanks must not end up in the header.
    EXPECT_EQ(basedata::quantity_header("kg  "), K("일인당 g"));
    EXPECT_EQ(basedata::quantity_header(K("개 ")), K("인당개*1000"));
    // Only a lower-case "kg" at the start names the gram header.
    EXPECT_EQ(basedata::quantity_header("KG  "), K("인당KG*1000"));

    // Only "5" turns into "1"; whatever else stands there, a blank or an unknown digit included,
    // becomes "5".
    EXPECT_EQ(basedata::toggled_class("5"), "1");
    EXPECT_EQ(basedata::toggled_class("1"), "5");
    EXPECT_EQ(basedata::toggled_class("7"), "5");
    EXPECT_EQ(basedata::toggled_class(" "), "5");
}

TEST(Dish11Texts, PasteTakesTheNewerCopyByItsFirst44Bytes) {
    const std::string dish_copy(44, 'd');
    // 64 bytes long, while a line key has 44. The 20 extra bytes must be cut when this copy is
    // pasted.
    const std::string cost_copy = std::string(44, 'c') + std::string(20, 's');
    const std::string cost_key(44, 'c');
    // The dish screen's own copy while nothing newer came from the cost sheet.
    EXPECT_EQ(basedata::paste_key(dish_copy, cost_copy, cost_copy), dish_copy);
    // A cost-sheet copy made since.
    EXPECT_EQ(basedata::paste_key(dish_copy, cost_copy, ""), cost_key);
    // Only a cost-sheet copy.
    EXPECT_EQ(basedata::paste_key("", cost_copy, cost_copy), cost_key);
    // Nothing copied anywhere: a blank line only.
    EXPECT_EQ(basedata::paste_key("", "", ""), "");
}

// ---- showing, adding, naming

TEST_F(Dish11, ShowingADishWithoutLinesStoresOneBlankClassFiveLine) {
    dish("국수");
    go_dish("국수");
    DishEditor e;
    // The blank line is written to the table, not just displayed, so the dish has a row to type
    // into. It is added only where the dish has no line, which is why a second call leaves the
    // count at 1.
    const auto& shown = e.show_dish();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(lines_of("국수"), (std::vector<std::string>{"/5/0"}));
    // Showing a dish also publishes its key in the global menua.
    EXPECT_EQ(core::g().menua, basedata::dish_key(cp("국수")));
    // Showing it again adds nothing.
    e.show_dish();
    EXPECT_EQ(lines_of("국수").size(), 1u);
}

TEST_F(Dish11, CookingTextIsStoredWithCrLfLineEndsOnTheCurrentDish) {
    dish("국수");
    dish("김치");
    go_dish("국수");
    DishEditor e;
    // The text comes in with bare line feeds and is stored with carriage return and line feed.
    // Only the current dish is written, so 김치 still has an empty text afterwards.
    e.store_cooking(cp("삶는다\n건진다"));
    EXPECT_EQ(e.dishes().str("cook"), cp("삶는다\r\n건진다"));
    go_dish("김치");
    EXPECT_EQ(xbase::trim(e.dishes().str("cook")), "");
    // Off every dish nothing is written.
    e.dishes().go(e.dishes().record_count() + 1);
    e.store_cooking("x");
    go_dish("국수");
    EXPECT_EQ(e.dishes().str("cook"), cp("삶는다\r\n건진다"));
}

TEST_F(Dish11, AddBlinksTheMarksUntilTheDishIsNamedAndNamingKeepsItsBlankLine) {
    dish("김치");
    go_dish("김치");
    // The window is made on the stack without the screen registry, so it ends with the test.
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    EXPECT_FALSE(f.blink_timer()->isActive());
    EXPECT_TRUE(f.new_mark()->isHidden());

    f.press_dish(u("추가"));
    EXPECT_EQ(t9().record_count(), 2u);
    EXPECT_TRUE(f.editor().unnamed());
    EXPECT_FALSE(f.new_mark()->isHidden());
    EXPECT_FALSE(f.hand_mark()->isHidden());
    EXPECT_TRUE(f.blink_timer()->isActive());
    EXPECT_EQ(f.blink_timer()->interval(), 200);
    // The two marks carry opposite colours, and each blink swaps them. blink() is called by hand
    // so that the test need not wait for the 200 ms timer.
    auto colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
    const QColor blue(0, 0, 255), yellow(255, 255, 0);
    EXPECT_EQ(colour(f.new_mark()), blue);
    EXPECT_EQ(colour(f.hand_mark()), yellow);
    f.blink();
    EXPECT_EQ(colour(f.new_mark()), yellow);
    EXPECT_EQ(colour(f.hand_mark()), blue);
    f.blink();
    EXPECT_EQ(colour(f.new_mark()), blue);
    EXPECT_EQ(colour(f.hand_mark()), yellow);
    // Its blank line is stored already.
    EXPECT_EQ(lines_of("").size(), 1u);

    // A second "추가" takes the same unnamed dish.
    f.press_dish(u("추가"));
    EXPECT_EQ(t9().record_count(), 2u);

    // Naming moves the lines along with the dish: the blank line that was stored under the empty
    // name is found under 된장국, and none is left behind.
    f.rename_current(u("된장국"));
    EXPECT_EQ(current_dish(), "된장국");
    EXPECT_EQ(lines_of("된장국"), (std::vector<std::string>{"/5/0"}));
    EXPECT_TRUE(lines_of("").empty());
    EXPECT_FALSE(f.blink_timer()->isActive());
    EXPECT_TRUE(f.new_mark()->isHidden());

    // A taken name is refused silently.
    f.rename_current(u("김치"));
    EXPECT_EQ(current_dish(), "된장국");
}

TEST_F(Dish11, ContainsFilterIsCaseSensitiveAndAPlainSearchRemovesIt) {
    for (const char* n : {"감자국", "국수", "된장국", "밥", "Soup", "soup", "콩나물"}) dish(n);
    go_dish("밥");
    DishEditor e;
    // Blanks before the @ are ignored. Three names contain 국, and the current dish moves from 밥,
    // which the filter excludes, to the first match.
    EXPECT_TRUE(e.search(cp(" @국")));
    EXPECT_TRUE(e.filtered());
    EXPECT_EQ(list_names(e), (std::vector<std::string>{"감자국", "국수", "된장국"}));
    EXPECT_EQ(current_dish(), "감자국");

    // contains() returns the number of matches. The blanks around the text are cut but its case
    // counts, so "soup" is not found.
    EXPECT_EQ(e.contains("@ Soup "), 1u);
    EXPECT_EQ(list_names(e), (std::vector<std::string>{"Soup"}));

    // A text without @ drops the filter, so all seven dishes are back, and moves to the first name
    // at or after the text: 된장 finds 된장국.
    EXPECT_TRUE(e.search(cp("된장")));
    EXPECT_FALSE(e.filtered());
    EXPECT_EQ(list_names(e).size(), 7u);
    EXPECT_EQ(current_dish(), "된장국");
    // No name at or after the text: the last dish.
    EXPECT_TRUE(e.search(cp("힣")));
    EXPECT_EQ(current_dish(), "콩나물");
    // A search for nothing but blanks is reported as not done.
    EXPECT_FALSE(e.search("   "));
}

// ---- the picker exchange

TEST_F(Dish11, PickerExchangeRewritesTheRememberedLineOnlyForADifferentFoodstuff) {
    food("쌀", 100);
    food("감자", 350, 20);
    dish("감자밥");
    // Two lines with the same foodstuff, so a change made by key and not by record would show on
    // both. Each gives 100 at a quantity of 100, hence the 200 in the panel.
    const std::uint32_t l1 = line("감자밥", "쌀");
    line("감자밥", "쌀");
    go_dish("감자밥");
    // Stands in for the real picker: each opening is recorded with its arguments and the global
    // state of that moment, and no window appears.
    testsupport::RecordingScreens screens{core::screen::lbase21};
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    EXPECT_EQ(panel(f, 0), "   200.00");

    // A name typed into the name cell opens the picker with that text.
    f.line_typed(0, 1, u("감"));
    QApplication::processEvents();
    ASSERT_EQ(screens.openings().size(), 1u);
    const auto& o = screens.openings()[0];
    // The picker's caption starts with its own title and goes on with this window's caption after
    // its first part, so 기초자료 is replaced and the rest is kept.
    EXPECT_EQ(core::text_arg(o.with, 0), K("재료선택--식품.") + K(".학교.식당.1.중식.메뉴표"));
    // tdir(5) carries the text to search for and tdir(4) the present key of the line. The second
    // one is what a cancelled picker gives back.
    EXPECT_EQ(o.state.tdir(5), K("감"));
    EXPECT_EQ(o.state.tdir(4), key("쌀"));
    EXPECT_EQ(core::olist_state(basedata::lbase21_code), 1);
    EXPECT_EQ(f.editor().state(), EditState::line_edited);
    EXPECT_EQ(lines_of("감자밥")[0], "쌀/1/100");  // the line keeps its key meanwhile

    // Another typing while the picker is open opens nothing more.
    f.line_typed(1, 2, u("x"));
    QApplication::processEvents();
    EXPECT_EQ(screens.openings().size(), 1u);

    // Cancelled: the picker gives the saved key back; nothing changes.
    core::g().tdir(5) = core::g().tdir(4);
    f.focus_returned();
    EXPECT_EQ(f.editor().state(), EditState::none);
    EXPECT_EQ(lines_of("감자밥"), (std::vector<std::string>{"쌀/1/100", "쌀/1/100"}));
    EXPECT_EQ(panel(f, 0), "   200.00");

    // Picked: 감자 kg, umass 100, loss 20, 350 kcal gives 280 on its line.
    core::olist_mark(basedata::lbase21_code, 0);
    f.line_double_click(0, 1);
    ASSERT_EQ(screens.openings().size(), 2u);
    EXPECT_EQ(screens.openings()[1].state.tdir(5), cp("쌀"));
    // The answer is longer than 44 bytes; only the key at its start decides the foodstuff.
    core::g().tdir(5) = key("감자") + std::string(20, ' ');
    f.focus_returned();
    EXPECT_EQ(lines_of("감자밥"), (std::vector<std::string>{"감자/1/100", "쌀/1/100"}));
    // The picked line gives 350 less the 20 per cent loss, times 100/100, so 280. The second line
    // still has 쌀 with 100, and together they make 380.
    EXPECT_EQ(panel(f, 0), "   380.00");
    // Zero means that no line is waiting for a picker. This is what makes the later focus harmless
    // even though tdir(5) holds another key.
    EXPECT_EQ(f.editor().remembered(), 0u);
    (void)l1;

    // A second focus without a picker changes nothing.
    core::g().tdir(5) = key("쌀");
    f.focus_returned();
    EXPECT_EQ(lines_of("감자밥")[0], "감자/1/100");
}

TEST_F(Dish11, APickedKgLineShowsItsEnergyInThePanel) {
    food("감자", 350, 20);
    dish("찐감자");
    go_dish("찐감자");
    testsupport::RecordingScreens screens{core::screen::lbase21};
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    EXPECT_EQ(panel(f, 0), "     0.00");
    // Column 5 is the quantity. It is typed while the line has no foodstuff yet, so the energy can
    // appear only once the picked key is stored and the total is worked out again.
    f.line_typed(0, 5, "100");
    f.line_double_click(0, 1);
    core::g().tdir(5) = key("감자");
    f.focus_returned();
    EXPECT_EQ(panel(f, 0), "   280.00");
    // Deleting the line takes it out of the total; recalling brings it back.
    f.press_line(u("삭제"));
    EXPECT_EQ(panel(f, 0), "     0.00");
    EXPECT_FALSE(f.line_deleted_label()->isHidden());
    // The panel and the label must both follow the deletion mark; the line itself stays in the
    // table and keeps its quantity.
    f.press_line(u("복구"));
    EXPECT_EQ(panel(f, 0), "   280.00");
    EXPECT_TRUE(f.line_deleted_label()->isHidden());
    // The class double-click turns the blank line's "5" into "1" and back.
    f.line_double_click(0, 6);
    EXPECT_EQ(lines_of("찐감자"), (std::vector<std::string>{"감자/1/100"}));
    f.line_double_click(0, 6);
    EXPECT_EQ(lines_of("찐감자"), (std::vector<std::string>{"감자/5/100"}));
}

// ---- the pop-up

TEST_F(Dish11, PopupCommandIsTakenOnceAndOnlyFromThisScreensPopup) {
    dish("밥");
    go_dish("밥");
    DishEditor e;
    e.show_dish();
    // A word nobody asked this screen for.
    core::g().tdir(5) = "delete";
    // Without a pop-up opened by this screen the word is left alone, since it may be meant for
    // somebody else.
    EXPECT_EQ(e.take_popup_command(basedata::lbase11_popup_opener), PopupCommand::none);
    EXPECT_EQ(core::g().tdir(5), "delete");

    // Opening the pop-up is what arms the editor to accept one command. Taking the command clears
    // both the word and the readiness, so a second "delete" is ignored.
    e.popup_opened(e.current_line());
    core::g().tdir(5) = "delete";
    EXPECT_EQ(e.take_popup_command(basedata::lbase11_popup_opener), PopupCommand::delete_line);
    EXPECT_TRUE(core::g().tdir(5).empty());
    core::g().tdir(5) = "delete";
    EXPECT_EQ(e.take_popup_command(basedata::lbase11_popup_opener), PopupCommand::none);

    // Another screen's pop-up opened since: its word is not ours, and goes.
    e.popup_opened(e.current_line());
    core::g().tdir(5) = "delete";
    // The argument names whoever opened the pop-up last. If that is another screen the command is
    // dropped, and the word is cleared so that it cannot act later.
    EXPECT_EQ(e.take_popup_command("menu12"), PopupCommand::none);
    EXPECT_TRUE(core::g().tdir(5).empty());
}

TEST_F(Dish11, PopupDeleteMarksOneLineAndPasteInsertsTheCopiedKey) {
    food("두부", 80);
    dish("두부조림");
    line("두부조림", "A");
    line("두부조림", "B");
    line("두부조림", "C");
    go_dish("두부조림");
    // The window uses the one shared pop-up held in the globals, so it is created first; TearDown
    // releases it.
    core::create_lpopup();
    core::lpopup* popup = core::g().lpopup;
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));

    // "삭제" on line 2; later focus on other key cells deletes nothing.
    f.line_right_click(1, 1);
    ASSERT_TRUE(popup->isVisible());
    popup->press(4);
    EXPECT_EQ(lines_of("두부조림"), (std::vector<std::string>{"A/1/100", "*B/1/100", "C/1/100"}));
    // A leftover word must not act when the focus moves to another cell: the earlier command was
    // used up, so lines A and C stay undeleted.
    core::g().tdir(5) = "delete";
    f.line_cell(2, 1);
    f.line_cell(0, 2);
    EXPECT_EQ(lines_of("두부조림"), (std::vector<std::string>{"A/1/100", "*B/1/100", "C/1/100"}));

    // "복구" on it again.
    f.line_cell(1, 1);
    f.line_right_click(1, 1);
    popup->press(5);
    EXPECT_EQ(lines_of("두부조림"), (std::vector<std::string>{"A/1/100", "B/1/100", "C/1/100"}));

    // Paste before anything was copied: a blank line only, at line 1's place.
    f.line_cell(0, 1);
    f.line_right_click(0, 1);
    // Pasting inserts in front of the current line. From row 0 the blank line goes to the top and
    // A, B and C each move down by one.
    popup->press(3);
    EXPECT_EQ(lines_of("두부조림"),
              (std::vector<std::string>{"/5/0", "A/1/100", "B/1/100", "C/1/100"}));

    // A copy on the cost sheet pastes here by its key.
    const fs::path tempx = root() / "tempx";
    datastore::make_catalogue_template(tempx, "sfdbf24");
    Table& t24 = areas().use(tempx, "sfdbf24", "sfdbf24", xbase::OpenMode::shared);
    t24.append_blank();
    t24.replace("foodstuffs", cp("두부"));
    t24.replace("std1", "s1");
    t24.replace("unit", "kg");
    t24.replace("fss", cp("두부"));
    // Makes the pop-up belong to the cost sheet for a moment, so that the copy below is recorded
    // as coming from there with the key of the current row of sfdbf24.
    popup->change("menu12", cp("두부"), "a", "b", "c", "d", "e", "f", "menu12", false);
    popup->press(2);
    // Row 3 is C by now, because of the blank line at the top. The pasted line lands before it and
    // takes over only the foodstuff key: its class is 5 and its quantity 0.
    f.line_cell(3, 1);
    f.line_right_click(3, 1);
    popup->press(3);
    EXPECT_EQ(lines_of("두부조림"),
              (std::vector<std::string>{"/5/0", "A/1/100", "B/1/100", "두부/5/0", "C/1/100"}));
    EXPECT_TRUE(core::g().tdir(5).empty());

    // The dish screen's own copy, made later, wins over the older one.
    f.line_cell(1, 1);
    f.line_right_click(1, 1);
    popup->press(2);
    f.line_cell(0, 1);
    f.line_right_click(0, 1);
    popup->press(3);
    // Only the key of A is pasted here too, so the new line reads "A/5/0" and not "A/1/100".
    EXPECT_EQ(lines_of("두부조림")[0], "A/5/0");
}

// ---- buttons

TEST_F(Dish11, LineMovePutsALineInPlaceAndChangesNothingAfterTheLinesChanged) {
    dish("비빔밥");
    for (const char* n : {"A", "B", "C", "D"}) line("비빔밥", n);
    go_dish("비빔밥");
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    // Moving takes two presses of the same button: the first remembers the current line and turns
    // the caption to 붙임, the second puts it at the row that is current then. B goes from row 1 to
    // row 3 and C and D close up.
    f.line_cell(1, 1);
    f.press_line(u("옮김"));
    EXPECT_EQ(f.line_move_button()->text(), u("붙임"));
    f.line_cell(3, 1);
    f.press_line(u("옮김"));
    EXPECT_EQ(f.line_move_button()->text(), u("옮김"));
    EXPECT_EQ(lines_of("비빔밥"),
              (std::vector<std::string>{"A/1/100", "C/1/100", "D/1/100", "B/1/100"}));

    // The lines changed in number between the presses: nothing moves.
    f.line_cell(0, 1);
    f.press_line(u("옮김"));
    // Adding a line between the two presses makes the remembered position unreliable. The second
    // press then gives up the move and clears it, and the only change is the new blank line after
    // A.
    f.press_line(u("추가"));
    f.line_cell(3, 1);
    f.press_line(u("옮김"));
    EXPECT_FALSE(f.editor().move_pending());
    EXPECT_EQ(lines_of("비빔밥"),
              (std::vector<std::string>{"A/1/100", "/5/0", "C/1/100", "D/1/100", "B/1/100"}));
}

TEST_F(Dish11, DownOnTheLastLineAppendsABlankLineAndTheOpenRangeFollowsTheDish) {
    dish("나물");
    dish("밥");
    line("나물", "A");
    line("나물", "B");
    go_dish("나물");
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    QTableView* grid = f.line_grid();
    grid->setCurrentIndex(f.line_model()->index(0, 1));
    // The first Down only moves from row 0 to row 1. The second starts on the last line, so it
    // appends a blank line and the cursor follows to row 2.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(lines_of("나물").size(), 2u);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(lines_of("나물"), (std::vector<std::string>{"A/1/100", "B/1/100", "/5/0"}));
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // With the range panel open, the first option fills "from", the second "to".
    f.press_print();
    f.go_dish_row(f.dish_model()->row_of(t9().recno()) + 1);
    EXPECT_EQ(current_dish(), "밥");
    EXPECT_EQ(f.from_box()->text(), u("밥"));
    EXPECT_EQ(f.to_box()->text(), u("나물"));
    f.to_option()->setChecked(true);
    // Back on 나물 with the second option chosen, so "from" must keep 밥.
    f.go_dish_row(0);
    EXPECT_EQ(f.from_box()->text(), u("밥"));
    EXPECT_EQ(f.to_box()->text(), u("나물"));
}

TEST_F(Dish11, DishButtonsDeleteRecallCopyAndCarryLines) {
    dish("갈비");
    dish("나물");
    line("갈비", "A");
    line("갈비", "B");
    go_dish("갈비");
    basedata::ui::lbase11 f(K("기초자료.학교.식당.1.중식.메뉴표"));
    f.press_dish(u("삭제"));
    // Deleting moves on to the next dish, so the test has to seek 갈비 again to see its mark.
    EXPECT_EQ(current_dish(), "나물");
    go_dish("갈비");
    EXPECT_TRUE(t9().deleted());
    // go_dish moves only the table. show_dish brings the window up to that dish, and the button
    // that follows then acts on it.
    f.show_dish();
    EXPECT_FALSE(f.dish_deleted_label()->isHidden());
    f.press_dish(u("복구"));
    go_dish("갈비");
    EXPECT_FALSE(t9().deleted());
    f.show_dish();

    f.press_dish(u("복사"));
    // The copy is a new dish whose name is the old one with "2-" in front. It becomes the current
    // dish and has lines of its own with the same values.
    EXPECT_EQ(current_dish(), "2-갈비");
    EXPECT_EQ(lines_of("2-갈비"), (std::vector<std::string>{"A/1/100", "B/1/100"}));

    go_dish("갈비");
    f.show_dish();
    // Remembers 갈비 as the source; the lines are written only when 붙임 is pressed on another dish.
    // They go after the lines already there, so the blank line of 나물 stays first.
    f.press_dish(u("옮김"));
    go_dish("나물");
    f.show_dish();  // gives it its blank line
    f.press_dish(u("붙임"));
    EXPECT_EQ(lines_of("나물"), (std::vector<std::string>{"/5/0", "A/1/100", "B/1/100"}));
}

TEST_F(Dish11, TheRegistryOpensTheScreenAndClosingMarksItClosed) {
    dish("밥");
    go_dish("밥");
    basedata::register_screens();
    ASSERT_TRUE(core::screen_registered(core::screen::lbase11));
    // Any text will do: it is there so that the clearing on close can be seen.
    core::g().menue = "x";
    const std::string caption = K("기초자료.학교.식당.1.중식.메뉴표");
    ASSERT_TRUE(core::open_screen(core::screen::lbase11, {caption}));
    auto* f = basedata::ui::current_lbase11();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), platform::to_qstring(caption));
    EXPECT_EQ(f->property("help_topic").toInt(), 2610);
    EXPECT_TRUE(f->range_panel()->isHidden());
    f->press_print();
    EXPECT_FALSE(f->range_panel()->isHidden());
    EXPECT_EQ(f->from_box()->text(), u("밥"));
    EXPECT_EQ(f->to_box()->text(), u("밥"));
    f->press_panel_cancel();
    EXPECT_TRUE(f->range_panel()->isHidden());
    // A filter that no dish name matches. If closing left it on the table, which stays open, 밥
    // could not be reached below.
    f->editor().contains("x");
    f->close_screen();
    QApplication::processEvents();
    EXPECT_EQ(basedata::ui::current_lbase11(), nullptr);
    EXPECT_EQ(core::olist_state(basedata::lbase11_code), 0);
    EXPECT_TRUE(core::g().menue.empty());
    EXPECT_TRUE(xbase::deleted_hidden());
    // The tables stay open for the next screen.
    EXPECT_TRUE(areas().used("sfdbf9"));
    t9().go_top();
    EXPECT_EQ(current_dish(), "밥");  // without the filter the screen had set
    // The registrations are global to the test program, so they are taken back before the next
    // test.
    for (auto code : {core::screen::lbase11, core::screen::lbase21, core::screen::lbase51})
        core::unregister_screen(code);
}

// A deleted dish stays in the list with its mark, so that 복구 reaches it,
// whatever another screen did meanwhile with the program-wide switch.
TEST_F(Dish11, ADeletedDishStaysListedWithItsMarkUntilRecalled) {
    dish("갈비");
    dish("나물");
    go_dish("갈비");
    basedata::register_screens();
    ASSERT_TRUE(core::open_screen(core::screen::lbase11, {K("기초자료.학교.식당.1.중식.메뉴표")}));
    auto* f = basedata::ui::current_lbase11();
    ASSERT_NE(f, nullptr);
    auto* m = f->dish_list()->model();
    ASSERT_EQ(m->rowCount(), 2);
    // The foodstuff picker, opened and closed from here, hides deleted rows
    // again for the rest of the program when it closes.
    xbase::set_deleted_hidden(true);
    f->press_dish(u("삭제"));
    ASSERT_EQ(m->rowCount(), 2) << "the deleted dish is still listed";
    // Column 0 shows the deletion mark and column 1 the name, so the row is known to be 갈비 and
    // known to be marked.
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString().trimmed(), u("갈비"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), u("■"));
    EXPECT_EQ(current_dish(), "나물");
    // Selecting the row in the list moves the dish table as well, which is how 복구 gets the deleted
    // dish to work on.
    f->dish_list()->setCurrentIndex(m->index(0, 1));
    EXPECT_EQ(current_dish(), "갈비");
    EXPECT_FALSE(f->dish_deleted_label()->isHidden());
    f->press_dish(u("복구"));
    go_dish("갈비");
    EXPECT_FALSE(t9().deleted());
    f->close_screen();
    QApplication::processEvents();
    for (auto code : {core::screen::lbase11, core::screen::lbase21, core::screen::lbase51})
        core::unregister_screen(code);
}

// The grids as a user types into them: Tab and Enter store the cell and go
// on to the next one of the row, and the next keys land there.
TEST_F(Dish11, TabAndEnterGoOnAlongALineWithEveryKeyTyped) {
    dish("갈비");
    const std::uint32_t rec = line("갈비", "A", 100);
    go_dish("갈비");
    basedata::register_screens();
    ASSERT_TRUE(core::open_screen(core::screen::lbase11, {K("기초자료.학교.식당.1.중식.메뉴표")}));
    auto* f = basedata::ui::current_lbase11();
    ASSERT_NE(f, nullptr);
    f->show();
    f->activateWindow();
    // The typed keys are meant for the widget that has the focus, so the window must really be
    // active before the first one is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTableView* g = f->line_grid();
    g->setFocus();
    // Column 5 is the quantity. Typing starts an edit there, and Tab has to store it before it
    // moves on, otherwise 250 would be lost.
    g->setCurrentIndex(g->model()->index(0, 5));
    testsupport::type_text("250");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(g->currentIndex().column(), 6);
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(g->currentIndex().column(), 7);
    testsupport::type_text("memo");
    testsupport::press_key(Qt::Key_Return);
    QApplication::processEvents();
    // Enter goes to the next column of the same row, not down to the next line, so a line can be
    // filled in without the mouse.
    EXPECT_EQ(g->currentIndex().column(), 8);
    EXPECT_EQ(g->currentIndex().row(), 0);
    Table& l = t3();
    // The table is placed on the record by number, since the edits may have left it anywhere.
    l.go(rec);
    EXPECT_EQ(l.num("umass"), 250);
    EXPECT_EQ(xbase::rtrim(l.str("memo")), "memo");
    // The Enter key must have stayed with the grid and not closed the window.
    EXPECT_EQ(basedata::ui::current_lbase11(), f);
    f->close_screen();
    QApplication::processEvents();
    for (auto code : {core::screen::lbase11, core::screen::lbase21, core::screen::lbase51})
        core::unregister_screen(code);
}

}  // namespace
