// The record pages of the HACCP screen: their set-up (legend lines and line
// counts made with their defaults), activation and the hygiene list, and the
// edits of the current item: print flag, improvement note, legend lines and
// line count, each written at once.

#include "haccp/pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "haccp/screen.h"
#include "haccp/settings.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp/ui/record_page.h"
#include "haccp_fixture.h"
#include "platform/qtext.h"
#include "support/oracle.h"
#include "support/typing.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using haccp::cell::printed;
using haccp::cell::white;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
std::string u(std::string_view cp949) { return xbase::from_cp949(cp949); }
std::string k(const char* utf8) { return xbase::to_cp949(utf8); }

// The ldefine row of screen "haccp" and the keyword: local and English text.
std::pair<std::string, std::string> legend_row(const std::string& keyword) {
    xbase::Table& t = areas().get("ldefine");
    t.set_order("ldefine");
    if (!t.seek(xbase::pad_bytes("haccp", 20) + xbase::pad_bytes(keyword, 20))) return {"?", "?"};
    return {u(xbase::rtrim(t.str("local"))), u(xbase::rtrim(t.str("english")))};
}

// The line-count records of lconfig: device -> modelid (blanks kept).
std::map<std::string, std::string> line_records() {
    std::map<std::string, std::string> out;
    areas().get("lconfig").scan([&](xbase::Table& t) {
        const std::string device = u(xbase::rtrim(t.str("device")));
        if (t.str("id1") == "h " && device.find("ine") != std::string::npos)
            out[device] = t.str("modelid").substr(0, 2);
        return true;
    });
    return out;
}

class HaccpPages : public haccptest::StoreFolder {
protected:
    static void hygiene(char kind, const char* name, int flag) {
        xbase::Table& t = areas().get(haccp::hygiene_alias);
        t.append_blank();
        t.replace("id", std::string(1, kind));
        t.replace("name", k(name));
        t.replace(haccp::print_field(static_cast<haccp::Kind>(kind)), static_cast<double>(flag));
        t.commit();
    }
    // A list row as the item-list rebuild leaves it.
    static void list_row(const std::string& fss, const std::string& name = {},
                         const std::string& std1 = {}) {
        xbase::Table& t = areas().get(haccp::list_alias);
        t.append_blank();
        t.replace("fss", fss);
        t.replace("foodstuffs", name);
        t.replace("std1", std1);
        t.replace("gcolor4", static_cast<double>(printed));
        t.commit();
    }
    static std::vector<std::string> names(const std::vector<haccp::ListRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(u(xbase::rtrim(r.fss)));
        return out;
    }

    haccp::Screen screen_;
};

TEST_F(HaccpPages, AFirstSetUpStoresTheLegendDefaultsAndTheThirteenLineCounts) {
    std::map<int, haccp::PageSetup> setups;
    for (int p = 1; p <= 13; ++p) setups[p] = haccp::setup_page(p);

    EXPECT_EQ(legend_row("text21-value"), std::make_pair(std::string("가.식품검수온도"),
                                                         std::string("A.Foodstuffs Temperature")));
    EXPECT_EQ(legend_row("text712-value"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(legend_row("text139-value"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(legend_row("text53-value").second, "3.In cooking process");
    int legend_rows = 0;
    areas().get("ldefine").scan([&](xbase::Table& t) {
        if (t.str("keyword").starts_with("text")) ++legend_rows;
        return true;
    });
    EXPECT_EQ(legend_rows, 75);  // page 1 has none

    const auto lines = line_records();
    ASSERT_EQ(lines.size(), 13u);
    const char* stored[] = {"13", "15", " 4", " 6", " 4", "14", "14",
                            "12", "12", "11", " 5", " 4", "12"};
    for (int p = 1; p <= 13; ++p) {
        EXPECT_EQ(lines.at("HACCP page" + std::to_string(p) + " Line수"), stored[p - 1]) << p;
        EXPECT_EQ(setups[p].lines, haccp::default_line_count(p));
    }

    EXPECT_EQ(u(setups[2].heading), "식품재료검수");
    EXPECT_EQ(u(setups[2].print), "인쇄");
    EXPECT_EQ(u(setups[12].improvement), "개선조치");
    EXPECT_EQ(legend_row("shape1231-caption").second, "Improvement");
    EXPECT_TRUE(setups[6].improvement.empty());
    EXPECT_TRUE(setups[1].legend.empty());
    EXPECT_EQ(setups[7].legend.size(), 12u);
    EXPECT_EQ(u(setups[3].lines_label), "HACCP page3 Line수");

    // In English the same rows give the English texts; nothing more is made.
    core::g().clanguage = "english";
    const haccp::PageSetup english = haccp::setup_page(2);
    EXPECT_EQ(english.heading, "FoodstuffsCheckup");
    EXPECT_EQ(english.print, "Print");
    EXPECT_EQ(english.improvement, "Improvement");
    EXPECT_EQ(u(english.legend[1]), "  cold: Under 10℃");
    int after = 0;
    areas().get("ldefine").scan([&](xbase::Table& t) {
        if (t.str("keyword").starts_with("text")) ++after;
        return true;
    });
    EXPECT_EQ(after, 75);
}

TEST_F(HaccpPages, ALineCountIsStoredAtOnceRightAlignedAndFoundInTheOtherLanguage) {
    for (int p = 1; p <= 13; ++p) haccp::setup_page(p);
    haccp::spinner_changed(3, 7);
    EXPECT_EQ(line_records().at("HACCP page3 Line수"), " 7");
    haccp::spinner_changed(4, 13);
    EXPECT_EQ(line_records().at("HACCP page4 Line수"), "13");
    EXPECT_EQ(haccp::setup_page(3).lines, 7);

    // The English opening finds no record of its own device text: it is
    // made from the Korean one, not from the default.
    core::g().clanguage = "english";
    EXPECT_EQ(haccp::setup_page(3).lines, 7);
    EXPECT_EQ(line_records().at("Lines of HACCPpage3"), " 7");
    EXPECT_EQ(haccp::setup_page(5).lines, 4);
}

TEST_F(HaccpPages, LegendLinesAreStoredInTheRunningLanguageOnlyWhenTyped) {
    for (int p = 1; p <= 13; ++p) haccp::setup_page(p);
    struct Case {
        const char* language;
        int line;
        const char* typed;
        const char *local, *english;  // the row afterwards
        const char* shown_local;      // what the next Korean opening shows
    } cases[] = {
        // An edit in English leaves the Korean text.
        {"english", 1, "A.Check at receipt", "가.식품검수온도", "A.Check at receipt",
         "가.식품검수온도"},
        // A Korean line emptied shows the English text.
        {"local", 2, "", "", "  cold: Under 10℃", "  cold: Under 10℃"},
        {"local", 4, "나.검수 빈도", "나.검수 빈도", "B.Frequncy in Checkup", "나.검수 빈도"},
    };
    for (const Case& c : cases) {
        core::g().clanguage = c.language;
        haccp::legend_typed(screen_);
        EXPECT_EQ(screen_.id3, 3);
        EXPECT_TRUE(haccp::legend_left(screen_, 2, c.line, k(c.typed)));
        EXPECT_EQ(screen_.id3, 0);
        const std::string keyword = haccp::legend_keyword(2, c.line);
        EXPECT_EQ(legend_row(keyword), std::make_pair(std::string(c.local), std::string(c.english)))
            << keyword;
        core::g().clanguage = "local";
        EXPECT_EQ(u(haccp::setup_page(2).legend[static_cast<std::size_t>(c.line - 1)]),
                  c.shown_local)
            << keyword;
    }
    // Both texts emptied: the English default of the line.
    core::g().clanguage = "english";
    haccp::legend_typed(screen_);
    haccp::legend_left(screen_, 2, 2, "");
    EXPECT_EQ(legend_row("text22-value"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(u(haccp::setup_page(2).legend[1]), "  cold: Under 10℃");

    // Leaving a box that was not typed into stores nothing.
    EXPECT_FALSE(haccp::legend_left(screen_, 2, 5, "changed"));
    EXPECT_EQ(screen_.id3, 0);
    EXPECT_EQ(legend_row("text25-value").second, "  5 times per each foodstuffs");
}

TEST_F(HaccpPages, AHygienePageWithoutItemsShowsOneNewStoredAtOnceUnprinted) {
    hygiene('f', "주방냉장고", 1);
    bool rebuilt = false;
    haccp::activate(screen_, 10, [&](haccp::Screen&) { rebuilt = true; });
    EXPECT_FALSE(rebuilt);  // the hygiene list depends on no day
    EXPECT_EQ(screen_.activepage, 10);
    const auto rows = haccp::list_rows();
    ASSERT_EQ(names(rows), std::vector<std::string>{"New"});
    EXPECT_EQ(rows[0].colours[3], white);
    const haccp::ItemView item = haccp::item_view(10, rows[0].recno);
    EXPECT_NE(item.item, 0u);
    EXPECT_FALSE(item.printed);

    // On disk at once, read by another program.
    std::vector<std::string> placeholders;
    for (const std::string& line : testsupport::dbfread_dump(root() / "basedata" / "hygiene.dbf"))
        if (line.find("\t=h\t=New\t") != std::string::npos) placeholders.push_back(line);
    ASSERT_EQ(placeholders.size(), 1u);
    // print10 written 0; the other kinds' flags left blank.
    EXPECT_NE(placeholders[0].find("\t=New\tNone\t=0\tNone\tNone"), std::string::npos)
        << placeholders[0];

    // Shown again, the placeholder is listed, not made twice.
    haccp::activate(screen_, 10, {});
    EXPECT_EQ(names(haccp::list_rows()), std::vector<std::string>{"New"});
    int made = 0;
    areas().get(haccp::hygiene_alias).scan([&](xbase::Table& t) {
        if (t.str("id") == "h") ++made;
        return true;
    });
    EXPECT_EQ(made, 1);
}

TEST_F(HaccpPages, AHygieneListHoldsItsKindInNameOrderWithPrintCellsAndLinks) {
    hygiene('f', "냉장고2", 1);
    hygiene('i', "바닥", 1);
    hygiene('f', "냉동고1", 0);
    haccp::activate(screen_, 3, {});
    const auto rows = haccp::list_rows();
    ASSERT_EQ(names(rows), (std::vector<std::string>{"냉동고1", "냉장고2"}));
    EXPECT_EQ(rows[0].colours[3], white);
    EXPECT_EQ(rows[1].colours[3], printed);
    EXPECT_EQ(printed, 8421440);

    // The print box writes the flag of the row's own item and its cell.
    haccp::set_printed(3, rows[0].recno, true);
    EXPECT_EQ(haccp::list_rows()[0].colours[3], 8421440);
    EXPECT_TRUE(haccp::item_view(3, rows[0].recno).printed);
    haccp::set_printed(3, rows[1].recno, false);
    EXPECT_EQ(haccp::list_rows()[1].colours[3], 16777215);
    std::map<std::string, int> flags;
    areas().get(haccp::hygiene_alias).scan([&](xbase::Table& t) {
        flags[t.str("id") + u(xbase::rtrim(t.str("name")))] =
            static_cast<int>(t.num("print3") * 10 + t.num("print12"));
        return true;
    });
    EXPECT_EQ(flags, (std::map<std::string, int>{{"f냉동고1", 10}, {"f냉장고2", 0}, {"i바닥", 1}}));

    // The facilities page lists its own item with its own flag.
    haccp::activate(screen_, 12, {});
    ASSERT_EQ(names(haccp::list_rows()), std::vector<std::string>{"바닥"});
    EXPECT_EQ(haccp::list_rows()[0].colours[3], printed);
}

TEST_F(HaccpPages, DishAndFoodstuffPagesRunTheRebuildForTheirPageAndEditTheLinkedItem) {
    haccp::ensure_dish_row(k("불고기"));
    haccp::ensure_foodstuff_row(k("양파"), k("국산"), "");
    struct Case {
        int page;
        const char* alias;
        const char* flag;
    } cases[] = {{6, haccp::dish_alias, "print6"},
                 {13, haccp::dish_alias, "print13"},
                 {4, haccp::foodstuff_alias, "print4"},
                 {5, haccp::foodstuff_alias, "print5"}};
    for (const Case& c : cases) {
        int seen = 0;
        haccp::activate(screen_, c.page, [&](haccp::Screen& s) {
            seen = s.activepage;  // the rebuild reads the page it builds for
            areas().get(haccp::list_alias).zap();
            if (std::string(c.alias) == haccp::dish_alias)
                list_row(k("불고기"));
            else
                list_row(k("양파(국산)"), k("양파"), k("국산"));
        });
        EXPECT_EQ(seen, c.page);
        const auto rows = haccp::list_rows();
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(haccp::item_view(c.page, rows[0].recno).printed) << c.page;
        haccp::set_printed(c.page, rows[0].recno, false);
        EXPECT_EQ(haccp::list_rows()[0].colours[3], white);
        EXPECT_EQ(areas().get(c.alias).num(c.flag), 0) << c.page;
        EXPECT_FALSE(haccp::item_view(c.page, rows[0].recno).printed);
    }
    // The other print flags of the dish are left as they were.
    areas().get(haccp::dish_alias).go_top();
    EXPECT_EQ(areas().get(haccp::dish_alias).num("print1"), 1);
    EXPECT_EQ(areas().get(haccp::dish_alias).num("print7"), 1);
}

TEST_F(HaccpPages, AnImprovementNoteBelongsToTheItemOnEveryPageThatShowsIt) {
    haccp::ensure_foodstuff_row(k("냉동새우"), "", "");
    list_row(k("냉동새우"), k("냉동새우"));
    const std::uint32_t row = haccp::list_rows()[0].recno;
    const haccp::ItemView on4 = haccp::item_view(4, row);
    ASSERT_NE(on4.item, 0u);
    // Cut to its twenty bytes, never inside a Korean character.
    haccp::store_improve(4, on4.item, k("해동후바로조리하고보관금지"));
    EXPECT_EQ(u(haccp::item_view(2, row).improve), "해동후바로조리하고보");
    EXPECT_EQ(u(haccp::item_view(5, row).improve), "해동후바로조리하고보");
    haccp::store_improve(4, on4.item, k("가나다라마바사아자차카"));  // 22 bytes: 10 characters fit
    EXPECT_EQ(u(haccp::item_view(2, row).improve), "가나다라마바사아자차");

    // Stored by the item, so a list built again since does not matter.
    areas().get(haccp::list_alias).zap();
    list_row(k("다른식품"), k("다른식품"));
    haccp::store_improve(2, on4.item, k("폐기"));
    areas().get(haccp::foodstuff_alias).go(on4.item);
    EXPECT_EQ(u(xbase::rtrim(areas().get(haccp::foodstuff_alias).str("improve"))), "폐기");
}

TEST_F(HaccpPages, ABlankListRowStandsForNoItemAndStoresNothing) {
    haccp::ensure_dish_row("");  // a stray row with a blank name
    areas().get(haccp::list_alias).zap();
    list_row("");
    const std::uint32_t row = haccp::list_rows()[0].recno;
    for (int page : {1, 2, 8}) {
        EXPECT_FALSE(haccp::link_item(page, row)) << page;
        const haccp::ItemView v = haccp::item_view(page, row);
        EXPECT_EQ(v.item, 0u);
        EXPECT_FALSE(v.printed);
        haccp::set_printed(page, row, false);
    }
    EXPECT_EQ(haccp::list_rows()[0].colours[3], printed);
    areas().get(haccp::dish_alias).go_top();
    EXPECT_EQ(areas().get(haccp::dish_alias).num("print1"), 1);
    EXPECT_FALSE(haccp::link_item(3, 0));
    EXPECT_FALSE(haccp::link_item(3, 99));
}

// The page widget over the same tables.
TEST_F(HaccpPages, ThePageShowsTheCurrentItemAndWritesItsControlsAtOnce) {
    hygiene('f', "냉동고1", 0);
    hygiene('f', "냉장고2", 1);
    QWidget window;
    auto* page = new haccp::ui::record_page(screen_, 3, &window);
    window.resize(900, 340);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->activate({});
    ASSERT_EQ(page->list_model()->rowCount(), 2);
    EXPECT_EQ(page->list_model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "p");
    EXPECT_EQ(page->list_model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("냉장고명"));
    EXPECT_TRUE(page->list()->hasFocus());
    EXPECT_FALSE(page->check1()->isChecked());
    EXPECT_EQ(page->legend().size(), 4u);
    EXPECT_EQ(page->llabel3()->text(), QString::fromUtf8("개선조치"));

    // Row change: the controls follow the item.
    QTest::keyClick(page->list(), Qt::Key_Down);
    EXPECT_TRUE(page->check1()->isChecked());
    testsupport::press_key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->check1());
    testsupport::press_key(Qt::Key_Space);
    EXPECT_EQ(page->list_model()
                  ->data(page->list_model()->index(1, 1), Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(255, 255, 255));
    EXPECT_EQ(page->list()->currentIndex().row(), 1);

    // The improvement note goes to the item when the box is left.
    page->ltextbox2()->setFocus();
    testsupport::type_text(QString::fromUtf8("성에제거"));
    testsupport::press_key(Qt::Key_Return);  // Enter moves on as Tab does
    EXPECT_EQ(QApplication::focusWidget(), page->spinner1());
    areas().get(haccp::hygiene_alias).set_order(haccp::hygiene_alias);
    ASSERT_TRUE(areas().get(haccp::hygiene_alias).seek("f" + xbase::pad_bytes(k("냉장고2"), 20)));
    EXPECT_EQ(u(xbase::rtrim(areas().get(haccp::hygiene_alias).str("improve"))), "성에제거");
    EXPECT_EQ(areas().get(haccp::hygiene_alias).num("print3"), 0);

    // The spinner writes each change at once.
    page->spinner1()->selectAll();
    testsupport::type_text("7");
    EXPECT_EQ(line_records().at("HACCP page3 Line수"), " 7");
    EXPECT_EQ(page->spinner1()->maximum(), 99);

    // Legend boxes: moving through them stores nothing; a typed line is
    // stored when its box is left.
    auto legend = page->legend();
    legend[0]->setFocus();
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), legend[1]);
    EXPECT_EQ(screen_.id3, 0);
    testsupport::press_key(Qt::Key_End);
    testsupport::type_text(QString::fromUtf8("!"));
    EXPECT_EQ(screen_.id3, 3);
    EXPECT_EQ(legend_row("text32-value").first, "2.냉동고:-18℃미만");
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(screen_.id3, 0);
    EXPECT_EQ(legend_row("text32-value").first, "2.냉동고:-18℃미만!");

    // A line still being typed is stored when the page is told so (the screen closes).
    legend[3]->setFocus();
    testsupport::type_text("x");
    page->store_pending();
    EXPECT_EQ(legend_row("text34-value").first, "x");
    EXPECT_EQ(screen_.id3, 0);
}

TEST_F(HaccpPages, TheListColumnsOfEachPage) {
    // name, colour cells, print cell; "p" over the print cell on pages 1 to 6 and 10 to 12.
    const int columns[] = {2, 5, 2, 4, 3, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int p = 1; p <= 13; ++p) {
        haccp::ui::ItemListModel model(p, "name");
        EXPECT_EQ(model.columnCount(), columns[p - 1]) << p;
        const bool headed = p <= 6 || (p >= 10 && p <= 12);
        EXPECT_EQ(model.headerData(columns[p - 1] - 1, Qt::Horizontal, Qt::DisplayRole).toString(),
                  headed ? "p" : "")
            << p;
    }
    // Page 1 draws the dish name in its colour; page 2 its cells as backgrounds.
    haccp::ensure_dish_row(k("잡채"));
    xbase::Table& list = areas().get(haccp::list_alias);
    list.append_blank();
    list.replace("fss", k("잡채"));
    list.replace("gcolor1", 255.0);
    list.replace("gcolor2", 16776960.0);
    list.replace("gcolor4", static_cast<double>(printed));
    list.commit();
    haccp::ui::ItemListModel one(1, "name"), two(2, "name");
    one.reload();
    two.reload();
    EXPECT_EQ(one.data(one.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(one.data(one.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(64, 128, 128));
    EXPECT_EQ(two.data(two.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
    EXPECT_EQ(two.data(two.index(0, 0), Qt::DisplayRole).toString(), QString::fromUtf8("잡채"));
}

// In the screen: the record pages are activated as they are shown, and a
// legend line being typed is stored when the screen closes.
class HaccpPageForm : public haccptest::ScreenFolder {};

TEST_F(HaccpPageForm, PagesAreActivatedAsShownAndATypedLegendLineIsStoredOnClosing) {
    plan("20030510", "1", "미역국");
    plan("20030509", "1", "비빔밥");
    auto* form = new haccp::ui::haccp;
    form->show();
    QApplication::processEvents();
    QTabWidget* pages = form->pageframe2();
    ASSERT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(form->logic().activepage, 1);

    pages->setCurrentIndex(9);  // workers
    EXPECT_EQ(form->logic().activepage, 10);
    haccp::ui::record_page* workers = form->record(10);
    ASSERT_NE(workers, nullptr);
    ASSERT_EQ(workers->list_model()->rowCount(), 1);
    EXPECT_EQ(workers->list_model()->data(workers->list_model()->index(0, 0), Qt::DisplayRole),
              QString("New"));
    EXPECT_TRUE(workers->list()->hasFocus());
    EXPECT_EQ(workers->list()->objectName(), "Lgrid1");
    EXPECT_EQ(form->record(2)->list()->objectName(), "Lgrid2");
    EXPECT_EQ(form->record(14), nullptr);

    // A dish page lists the chosen day's dishes, new ones marked for printing.
    pages->setCurrentIndex(7);  // before serving
    EXPECT_EQ(form->logic().activepage, 8);
    haccp::ui::record_page* serving = form->record(8);
    auto* model = serving->list_model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole), QString::fromUtf8("미역국"));
    EXPECT_TRUE(serving->check1()->isChecked());
    EXPECT_TRUE(serving->list()->hasFocus());
    // Enter moves on through the page's controls.
    for (QWidget* next : std::initializer_list<QWidget*>{
             serving->check1(), serving->ltextbox2(), serving->spinner1(), serving->legend()[0]}) {
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Another day: the page shows that day's list.
    form->select_day(6);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole), QString::fromUtf8("비빔밥"));
    // The first eight pages take the focus to the day's list; the others keep it.
    EXPECT_TRUE(serving->list()->hasFocus());

    pages->setCurrentIndex(9);
    workers->legend()[2]->setFocus();
    form->select_day(5);
    EXPECT_EQ(QApplication::focusWidget(), workers->legend()[2]);
    testsupport::type_text(QString::fromUtf8("손씻기"));
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(legend_row("text103-value").first, "손씻기");
    EXPECT_EQ(legend_row("text103-value").second, "");
}

TEST_F(HaccpPageForm, TheShownPageIsActivatedAgainWhenTheScreenGetsTheFocusBack) {
    auto* form = new haccp::ui::haccp;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->pageframe2()->setCurrentIndex(2);  // fridges
    haccp::ui::record_page* fridges = form->record(3);
    ASSERT_EQ(fridges->list_model()->rowCount(), 1);

    // Another workstation adds a fridge while this user is in another window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    xbase::Table& items = areas().get(haccp::hygiene_alias);
    items.append_blank();
    items.replace("id", "f");
    items.replace("name", k("김치냉장고"));
    items.commit();
    EXPECT_EQ(fridges->list_model()->rowCount(), 1);

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QApplication::processEvents();
    ASSERT_EQ(fridges->list_model()->rowCount(), 2);
    EXPECT_EQ(
        fridges->list_model()->data(fridges->list_model()->index(1, 0), Qt::DisplayRole).toString(),
        QString::fromUtf8("김치냉장고"));
    EXPECT_TRUE(fridges->list()->hasFocus());
    EXPECT_EQ(form->logic().activepage, 3);
    form->close();
    QApplication::processEvents();
}

}  // namespace
