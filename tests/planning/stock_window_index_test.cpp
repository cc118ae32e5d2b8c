#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "core/day_key.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "planning/day_fixture.h"
#include "planning/register.h"
#include "planning/stock_window.h"
#include "planning/ui/menu31.h"
#include "platform/qtext.h"
#include "support/form_size.h"
#include "support/recording_screens.h"
#include "xbase/codepage.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using planning::AdjustBox;
using planning::StockKind;
using planning::StockMode;
using Rows = std::vector<std::string>;
using dayfixture::config;
using xbase::K;
namespace fs = std::filesystem;

const std::string caption_text = "식품입출--학교.식당.1라인.중식.05 / 08 (목)";

// The day fixture with what the window needs besides: the program tables,
// the print work tables, the base-folder price list and the hand-off values
// of a launcher opening on 20030508.
class StockWindowTest : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), name, datastore::table_def(Folder::program, name));
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "olist");
        for (const char* name : {"sfrep4", "sfrep14", "sfrep141"})
            datastore::make_catalogue_template(tempx(), name);
        make(base(), "sfdbf4b1", datastore::table_def(Folder::base, "sfdbf4b1"));
        auto& g = core::g();
        g.clanguage = "local";
        g.tymd(1) = std::string("20030508");
        g.tymd(8) = std::string("25");
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
    }

    // The list row of an item's name; 0 when missing.
    static std::uint32_t list_rec(const std::string& name) {
        auto& l = t(planning::stock_list_table);
        for (l.go_top(); !l.eof(); l.skip(1))
            if (dayfixture::name_of(l.str("foodstuffs")) == name) return l.recno();
        return 0;
    }
    // A master row's "class mark stock date" by the alias and key.
    static std::string master(const std::string& k,
                              std::string_view alias = planning::master_alias) {
        auto& m = t(alias);
        core::use_order(m, "sfdbf41");
        if (!m.seek(k)) return "missing";
        return m.str("ssort") + m.str("psort") + " " + std::string(xbase::trim(m.str("stock"))) +
               " " + std::string(xbase::rtrim(m.str("yyyy") + m.str("mm") + m.str("dd")));
    }
    static void select(planning::StockWindowSet& w, const std::string& name) {
        const auto rec = list_rec(name);
        ASSERT_NE(rec, 0u) << name;
        w.select_row(rec);
    }
    // The rows of a stored table, read apart from the window's work areas.
    static Rows stored(const std::filesystem::path& dbf) {
        Rows out;
        auto tab = xbase::Table::open(dbf);
        for (tab->go_top(); !tab->eof(); tab->skip(1))
            out.push_back(tab->str("yyyy") + tab->str("mm") + tab->str("dd") + " " +
                          dayfixture::name_of(tab->str("foodstuffs")) + " " +
                          xbase::from_cp949(xbase::rtrim(tab->str("smemo"))) + " " +
                          std::string(xbase::trim(tab->str("input"))) + " " +
                          std::string(xbase::trim(tab->str("output"))) + " " +
                          std::string(xbase::trim(tab->str("stock"))));
        return out;
    }
};

// ---- The adjustment edit in the food mode

struct TypedCase {
    const char* typed;
    double closing;        // the closing box afterwards
    const char* adjusted;  // the day's "조정" row written by the close, "" for none
    const char* master;    // 쌀's master stock after the close
};

class TypedAdjustment : public StockWindowTest, public ::testing::WithParamInterface<TypedCase> {};

// 쌀 on 20030508: carried 30, received 5, used 0, closing 35. The user types
// the day's total receipts; the difference to what was booked becomes the
// adjustment, and the close rolls it into the master.
TEST_P(TypedAdjustment, TotalTypedBecomesTheAdjustment) {
    const TypedCase& c = GetParam();
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    EXPECT_EQ(stock_list_rows(),
              (Rows{"두부 12.000 0.000 0.000 12.000 5P", "쌀 30.000 5.000 0.000 35.000 1p"}));
    select(w, "쌀");
    EXPECT_EQ(w.figures().closing, 35);
    EXPECT_EQ(w.box_text(AdjustBox::input), "       5.000");
    w.enter_box(AdjustBox::input);
    const std::string shown = w.leave_box(AdjustBox::input, c.typed);
    EXPECT_EQ(w.figures().closing, c.closing);
    EXPECT_EQ(shown, planning::figure_text(planning::typed_number(c.typed), 12));
    w.close();
    EXPECT_EQ(core::olist_state("me31"), 0);
    Rows adjustments;
    for (const auto& r : dump(planning::ledger_alias))
        if (r.find("조정") != std::string::npos && r.find("쌀") != std::string::npos)
            adjustments.push_back(r);
    if (*c.adjusted)
        EXPECT_EQ(adjustments, (Rows{c.adjusted}));
    else
        for (const auto& r : adjustments) EXPECT_NE(r.find("0.000 0.000"), std::string::npos) << r;
    EXPECT_EQ(master(key("쌀", "일반미")), std::string("1p ") + c.master + " 20030508");
}

INSTANTIATE_TEST_SUITE_P(
    Food, TypedAdjustment,
    ::testing::Values(
        // the booked total again: nothing changes
        TypedCase{"5", 35, "", "35.000"},
        // 0 where 5 was received: an input adjustment of -5
        TypedCase{"0", 30, "20030508 쌀 조정 -5.000 0.000 0.000 [     ]", "30.000"},
        // a text that is not a number counts as 0
        TypedCase{"abc", 30, "20030508 쌀 조정 -5.000 0.000 0.000 [     ]", "30.000"},
        TypedCase{" 7.5", 37.5, "20030508 쌀 조정 2.500 0.000 0.000 [     ]", "37.500"}));

// The output box books use the other way round, and a second edit of the
// same box counts from what the box held when it was entered again.
TEST_F(StockWindowTest, OutputBoxAndASecondEdit) {
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    select(w, "두부");
    w.enter_box(AdjustBox::output);
    w.leave_box(AdjustBox::output, "4");
    EXPECT_EQ(w.figures().closing, 8);
    w.enter_box(AdjustBox::output);
    w.leave_box(AdjustBox::output, "2");
    EXPECT_EQ(w.figures().closing, 10);
    EXPECT_EQ(stock_list_rows()[0], "두부 12.000 0.000 2.000 10.000 5P");
    w.close();
    EXPECT_EQ(master(key("두부")), "5P 10.000 20030508");
}

// ---- Toggles

// The class cycles 1, 5, 7, 1 in the food mode; the mark turns a blank into
// "p" and anything else into a blank; the master has each at once.
TEST_F(StockWindowTest, ClassCyclesAndMarkToggles) {
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    select(w, "쌀");
    Rows classes;
    for (int i = 0; i < 3; ++i) {
        w.newssort_stock();
        classes.push_back(master(key("쌀", "일반미")).substr(0, 1));
    }
    EXPECT_EQ(classes, (Rows{"5", "7", "1"}));
    select(w, "두부");
    w.newpsort();
    EXPECT_EQ(master(key("두부")).substr(0, 2), "5 ");
    w.newpsort();
    EXPECT_EQ(master(key("두부")).substr(0, 2), "5p");
    EXPECT_EQ(stock_list_rows()[0].substr(stock_list_rows()[0].size() - 2), "5p");
    // A class outside the cycle stays as it is.
    EXPECT_EQ(planning::next_class("3", StockMode::food), "3");
}

struct ModeCase {
    const char* menu;
    StockKind kind;
    const char* rice_class;  // 쌀 (class 1) after one class toggle
};
class ToggleInEveryMode : public StockWindowTest, public ::testing::WithParamInterface<ModeCase> {};

// Toggles reach the master at once in every mode, also where nothing else is
// saved; the supplies mode sets "7".
TEST_P(ToggleInEveryMode, ReachesTheMaster) {
    const ModeCase& c = GetParam();
    seed_ledger(c.kind);
    planning::StockWindowSet w;
    w.open(cp(caption_text), c.menu);
    select(w, "쌀");
    w.newssort_stock();
    w.newpsort();
    EXPECT_EQ(master(key("쌀", "일반미")).substr(0, 2), std::string(c.rice_class) + " ");
    w.close();
    // Read again from the file: the toggles stayed after the close.
    auto m =
        xbase::Table::open(work() / (c.kind == StockKind::food ? "sfdbf41.dbf" : "sfdbf4b1.dbf"));
    m->go_top();
    EXPECT_EQ(m->str("ssort") + m->str("psort"), std::string(c.rice_class) + " ");
}

INSTANTIATE_TEST_SUITE_P(Modes, ToggleInEveryMode,
                         ::testing::Values(ModeCase{"menu3100", StockKind::food, "5"},
                                           ModeCase{"menu1100", StockKind::food, "5"},
                                           ModeCase{"menu4240", StockKind::food, "5"},
                                           ModeCase{"menu3200", StockKind::supplies, "7"}));

// ---- The picker

// Picking from the foodstuff master and the cost list: a listed item adds no
// second row, a new one joins with class "5" and mark "P"; "@두" lists every
// key holding 두 and a text without "@" lists everything again.
TEST_F(StockWindowTest, PickerSourcesSearchAndConfirm) {
    seed_cost_day();
    food("완두콩", "", 100, 5, 0, 500);
    auto& cost = t("sfdbf22");
    cost.append_blank();
    put_date(cost, "20030508");
    put_key(cost, key("대파"));
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    select(w, "쌀");

    ASSERT_EQ(w.press_command2(), planning::StockWindowSet::Action::picker);
    EXPECT_EQ(w.change, 2);
    EXPECT_TRUE(w.picker_shown);
    EXPECT_FALSE(w.adjust_shown);
    EXPECT_EQ(w.picker_label(), K("검색어"));
    auto names = [&] {
        Rows out;
        for (const auto& l : w.picker_lines()) out.push_back(xbase::from_cp949(l.cells[0]));
        return out;
    };
    EXPECT_EQ(names().size(), 4u);
    // The cursor starts on the list's current item.
    EXPECT_EQ(xbase::from_cp949(xbase::rtrim(t("sfdbf5").str("foodstuffs"))), "쌀");
    w.picker_search(cp("@두"));
    EXPECT_EQ(names(), (Rows{"두부", "완두콩"}));
    w.picker_search(cp("대"));
    EXPECT_EQ(names().size(), 4u);
    w.picker_confirm();  // 대파, under the cursor
    EXPECT_EQ(w.change, 0);
    EXPECT_FALSE(w.picker_shown);
    EXPECT_TRUE(w.adjust_shown);
    EXPECT_EQ(stock_list_rows(),
              (Rows{"대파 0.000 0.000 0.000 0.000 5P", "두부 12.000 0.000 0.000 12.000 5P",
                    "쌀 30.000 5.000 0.000 35.000 1p"}));
    EXPECT_EQ(master(key("대파")), "5P 0.000 ");
    EXPECT_EQ(w.figures().title, cp("대파(..kg)"));

    // From the cost list of the day: 대파 again adds no second row.
    ASSERT_EQ(w.press_command1(), planning::StockWindowSet::Action::picker);
    EXPECT_EQ(w.change, 1);
    w.picker_confirm();
    EXPECT_EQ(stock_list_rows().size(), 3u);
}

// "추가" in the supplies mode: the search text's item with "7" and "P", or
// "new" (once) when an item begins with that text; "확인" takes the
// supplies master's row.
TEST_F(StockWindowTest, SuppliesPickerAdds) {
    seed_ledger(StockKind::supplies);
    planning::StockWindowSet w;
    w.open(cp("소물입출--학교.식당.1라인.중식.05 / 08 (목)"), "menu3200");
    w.press_command2();
    EXPECT_EQ(w.picker_label(), K("추가"));
    EXPECT_TRUE(w.picker_editable());
    w.picker_add(cp("종이컵"));
    EXPECT_EQ(master(key("종이컵", "", "", "")), "7P 0.000 ");
    w.picker_add(cp("쌀"));
    w.picker_add(cp("쌀"));
    EXPECT_EQ(master(xbase::pad_bytes("new", 44)), "7P 0.000 ");
    int news = 0;
    for (const auto& l : w.picker_lines()) news += l.cells[0] == "new";
    EXPECT_EQ(news, 1);
    // Edited in place, then taken.
    w.picker_edit(w.picker_current, 0, cp("수세미"));
    w.picker_confirm();
    ASSERT_NE(list_rec("수세미"), 0u);
    EXPECT_EQ(
        t(planning::stock_list_table).str("ssort") + t(planning::stock_list_table).str("psort"),
        "7P");
}

// ---- Modes

// The view mode (from the cost sheet) takes no typing and saves nothing on
// closing; the print mode switches lists and saves nothing either.
TEST_F(StockWindowTest, ViewAndPrintModesSaveNothing) {
    seed_ledger(StockKind::food);
    open_stock(StockKind::supplies);
    ledger_row("20030508", key("종이컵", "", "", "EA"), "SCH0002", 100, 0, 0, "111");
    const Rows food_before = stored(work() / "sfdbf4.dbf");
    const Rows supplies_before = stored(work() / "sfdbf4b.dbf");
    {
        planning::StockWindowSet w;
        w.open(cp(caption_text), "menu1100");
        EXPECT_EQ(w.mode(), StockMode::view);
        select(w, "쌀");
        w.enter_box(AdjustBox::input);
        EXPECT_EQ(w.leave_box(AdjustBox::input, "0"), "       5.000");
        t(planning::running_table).go_top();
        t(planning::running_table).replace("input", 9.0);  // even an edit made behind its back
        w.close();
        EXPECT_EQ(core::olist_state("me31"), 0);
    }
    EXPECT_EQ(stored(work() / "sfdbf4.dbf"), food_before);
    {
        planning::StockWindowSet w;
        w.open(cp("종합인쇄--학교.식당.1라인.중식.05 / 08 (목)"), "menu4240");
        EXPECT_FALSE(w.adjust_shown);
        EXPECT_FALSE(w.adjust_toggle_shown());
        EXPECT_EQ(w.command1.caption, K("식품"));
        EXPECT_EQ(w.command2.caption, K("소물"));
        EXPECT_EQ(stock_list_rows().size(), 2u);
        w.press_command2();
        EXPECT_EQ(stock_list_rows(), (Rows{"종이컵 0.000 100.000 0.000 100.000 5p"}));
        w.press_command1();
        EXPECT_EQ(stock_list_rows().size(), 2u);
        select(w, "쌀");
        w.leave_box(AdjustBox::input, "0");
        w.close();
        EXPECT_EQ(core::olist_state("me32"), 0);
        EXPECT_FALSE(areas().used(planning::ledger_alias));
        EXPECT_FALSE(areas().used("sfdbf4b1"));
    }
    EXPECT_EQ(stored(work() / "sfdbf4.dbf"), food_before);
    EXPECT_EQ(stored(work() / "sfdbf4b.dbf"), supplies_before);
}

// The supplies mode: "매입" first shows the request controls and becomes
// "가격", whose later clicks open the price list in the table browser.
TEST_F(StockWindowTest, SuppliesFirstCommand) {
    seed_ledger(StockKind::supplies);
    testsupport::RecordingScreens rec{core::screen::lbrowse};
    planning::StockWindowSet w;
    w.open(cp("소물입출--학교.식당.1라인.중식.05 / 08 (목)"), "menu3200");
    EXPECT_EQ(w.command1.caption, K("매입"));
    EXPECT_FALSE(w.request_shown);
    EXPECT_EQ(w.request_date, "2003.05.08");
    w.press_command1();
    EXPECT_TRUE(w.request_shown);
    EXPECT_EQ(w.command1.caption, K("가격"));
    EXPECT_TRUE(rec.openings().empty());
    w.press_command1();
    ASSERT_EQ(rec.openings().size(), 1u);
    EXPECT_EQ(core::text_arg(rec.openings()[0].with, 0), "basedata\\sfdbf4b1.dbf");
    w.request_day(-1);
    EXPECT_EQ(w.request_date, "2003.05.07");
    w.close();
}

// A day without supplies: the list is empty, and neither it nor the stored
// supplies master gets an item of a blank key.
TEST_F(StockWindowTest, ADayWithoutSuppliesListsNothingAndAddsNoBlankItem) {
    planning::StockWindowSet w;
    w.open(cp("소물입출--학교.식당.1라인.중식.05 / 08 (목)"), "menu3200");
    EXPECT_EQ(stock_list_rows(), Rows{});
    EXPECT_EQ(w.figures().title, "");
    w.newssort_stock();
    w.newpsort();
    w.close();
    auto master = xbase::Table::open(xbase::find_nocase(work(), "sfdbf4b1.dbf"));
    EXPECT_EQ(master->record_count(), 0u);
}

// ---- Day moves and the upper in/out folder

// A day move in the supplies mode rolls, stays on the supplies ledger and
// titles the new day; with an upper in/out folder both ledgers roll alike.
TEST_F(StockWindowTest, DayMoveStaysOnItsLedgerAndRollsTheUpperCopy) {
    config("p@", "상위경로입출", "upper");
    const auto upper = work() / "upper";
    fs::create_directories(upper);
    seed_ledger(StockKind::supplies);
    // The same rows in the upper copy.
    areas().close(planning::ledger_alias);
    areas().close(planning::master_alias);
    for (const char* n : {"sfdbf4b.dbf", "sfdbf4b.cdx", "sfdbf4b1.dbf", "sfdbf4b1.cdx"})
        fs::copy_file(work() / n, upper / n, fs::copy_options::overwrite_existing);
    // A further receipt of 20030508 posted into both, as the ordering screens do.
    for (const auto& folder : {std::string("workdata\\"), std::string("workdata\\upper\\")}) {
        planning::open_ledger(folder, StockKind::supplies);
        ledger_row("20030508", key("쌀", "일반미"), "SCH0003", 3, 0, 0, "111");
    }
    areas().close(planning::ledger_alias);
    areas().close(planning::master_alias);
    core::g().tymd(1) = std::string("20030507");
    core::g().tymd(8) = std::string("24");
    planning::StockWindowSet w;
    w.open(cp("소물입출--학교.식당.1라인.중식.05 / 07 (수)"), "menu3200");
    w.day_move(1);
    EXPECT_EQ(w.ymd1, "20030508");
    EXPECT_EQ(w.ymd8, "25");
    EXPECT_EQ(core::text_of(core::g().tymd(1)), "20030508");
    EXPECT_EQ(w.title(), cp("소물입출--학교.식당.1라인.중식.05/08 (") +
                             std::string(xbase::trim(core::ymdc().lymdc3(5))) + ")");
    EXPECT_EQ(w.shown_kind(), StockKind::supplies);
    EXPECT_EQ(stock_list_rows(),
              (Rows{"두부 12.000 0.000 0.000 12.000 5P", "쌀 30.000 8.000 0.000 38.000 1p"}));
    w.close();
    EXPECT_EQ(core::olist_state("me32"), 0);
    auto carried_rice = [](const Rows& rows) {
        Rows out;
        for (const auto& r : rows)
            if (r.rfind("20030508 쌀 이월", 0) == 0) out.push_back(r);
        return out;
    };
    const Rows local = stored(work() / "sfdbf4b.dbf");
    EXPECT_EQ(carried_rice(local), (Rows{"20030508 쌀 이월 0.000 0.000 30.000"}));
    // The upper copy had no rows of 20030507: it is rolled from its own
    // carried stock of that day, not from nothing.
    EXPECT_EQ(carried_rice(stored(upper / "sfdbf4b.dbf")), carried_rice(local));
    auto m = xbase::Table::open(upper / "sfdbf4b1.dbf");
    m->go_top();
    EXPECT_EQ(m->num("stock"), 38);
    // The food ledger was never touched.
    EXPECT_TRUE(stored(work() / "sfdbf4.dbf").empty());
}

// Without its master the upper copy is not rolled.
TEST_F(StockWindowTest, UpperRollSkippedWithoutItsMaster) {
    config("p@", "상위경로입출", "upper");
    const auto upper = work() / "upper";
    fs::create_directories(upper);
    make(upper, "sfdbf4", datastore::table_def(datastore::Folder::work, "sfdbf4"));
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    w.close();
    EXPECT_TRUE(stored(upper / "sfdbf4.dbf").empty());
}

// After a day move the prints carry the new day and its weekday.
TEST_F(StockWindowTest, DayMoveReachesThePrints) {
    seed_ledger(StockKind::food);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    w.day_move(1);
    planning::mkpdata("41", w.print_context(false));
    EXPECT_EQ(core::text_of(core::g().pdata(1, 8)), cp("2003.05.09 (금)"));
    w.day_move(-3);
    planning::mkpdata("41", w.print_context(false));
    EXPECT_EQ(core::text_of(core::g().pdata(1, 8)), cp("2003.05.06 (화)"));
    EXPECT_EQ(w.request_date, "2003.05.08");  // left alone by day moves
    w.close();
}

// ---- The window set

class Menu31Window : public StockWindowTest {
protected:
    void TearDown() override {
        if (auto* m = planning::ui::current_menu31()) m->close_screen();
        QApplication::processEvents();
        core::unregister_screen(core::screen::menu31);
        StockWindowTest::TearDown();
    }
    static QPoint cell_centre(QTableWidget* grid, int row, int column) {
        return QPoint(grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
                      grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
    }
};

// Opened through the registry: three windows, the main one titled with the
// caption, the adjustment window on top without a close box, the picker
// hidden; clicks in "S" and "P" toggle (each click of a double-click), a key
// typed in "입고" goes to the input box, and "종료" closes the set.
TEST_F(Menu31Window, OpensFromTheRegistryAndWorks) {
    seed_ledger(StockKind::food);
    planning::register_screens();
    ASSERT_TRUE(
        core::open_screen(core::screen::menu31, {cp(caption_text), std::string("menu3100")}));
    auto* m = planning::ui::current_menu31();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), QString::fromStdString(caption_text));
    testsupport::expect_laid_out_size(m, {780, 470});
    testsupport::expect_laid_out_size(m->adjust(), {430, 250});
    testsupport::expect_laid_out_size(m->picker(), {440, 360});
    EXPECT_TRUE(m->adjust()->isVisible());
    EXPECT_FALSE(m->picker()->isVisible());
    EXPECT_EQ(m->picker()->windowTitle(), QString::fromUtf8("추가할 품목을 선택하세요"));
    const auto flags = m->adjust()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(m->command1()->text(), QString::fromUtf8("(일지)"));
    EXPECT_EQ(m->command1()->toolTip(),
              QString::fromUtf8("급식일지에서 사용한 재료를 검색합니다."));
    EXPECT_EQ(m->adjust_toggle()->toolTip(), QString::fromUtf8("입출고 조정창을 닫습니다."));
    QTableWidget* grid = m->grid();
    ASSERT_EQ(grid->columnCount(), 10);
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), "S");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QString::fromUtf8("쌀"));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell_centre(grid, 1, 8));
    EXPECT_EQ(grid->item(1, 8)->text(), "5");
    // A double click as the window system sends it: press, release, then the
    // double-click event in place of the second press, and its release.
    const QPoint p = cell_centre(grid, 1, 9);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, grid->viewport()->mapToGlobal(p),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &dbl);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(master(key("쌀", "일반미")).substr(0, 2), "5p");  // blank, then "p" again

    grid->setCurrentCell(1, 5);
    EXPECT_EQ(m->adjust()->windowTitle(), QString::fromUtf8("쌀(일반미..kg)"));
    QTest::keyClick(grid, Qt::Key_0, {}, 0);
    EXPECT_EQ(m->adjust()->input_box()->text(), "0");
    m->adjust()->input_box()->clearFocus();
    emit m->adjust()->input_box()->editingFinished();
    EXPECT_EQ(grid->item(1, 7)->text(), "30.000");
    EXPECT_EQ(m->adjust()->closing_box()->text().trimmed(), "30.000");

    m->button(QString::fromUtf8("종료"))->click();
    QApplication::processEvents();
    EXPECT_EQ(planning::ui::current_menu31(), nullptr);
    EXPECT_EQ(core::olist_state("me31"), 0);
    EXPECT_EQ(master(key("쌀", "일반미")).substr(3), "30.000 20030508");
}

// In the view mode the adjustment boxes take no typing.
TEST_F(Menu31Window, ViewModeBoxesAreReadOnly) {
    seed_ledger(StockKind::food);
    planning::register_screens();
    core::open_screen(core::screen::menu31, {cp(caption_text), std::string("menu1100")});
    auto* m = planning::ui::current_menu31();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->adjust()->input_box()->isReadOnly());
    EXPECT_TRUE(m->adjust()->output_box()->isReadOnly());
    m->close_screen();
}

// With a common in/out folder the window works on its ledger; that folder
// holds no cost list, so "(일지)" lists nothing there.
TEST_F(StockWindowTest, CommonInOutFolderIsTheLedgerFolder) {
    config("p@", "공통경로입출", "common");
    const auto common = work() / "common";
    fs::create_directories(common);
    for (const char* name : {"sfdbf4", "sfdbf41"})
        make(common, name, datastore::table_def(datastore::Folder::work, name));
    planning::open_ledger("workdata\\common\\", StockKind::food);
    ledger_row("20030508", key("대파"), "SCH0009", 7, 0, 0, "111");
    areas().close(planning::ledger_alias);
    areas().close(planning::master_alias);
    planning::StockWindowSet w;
    w.open(cp(caption_text), "menu3100");
    EXPECT_EQ(w.workdata, "workdata\\common\\");
    EXPECT_EQ(stock_list_rows(), (Rows{"대파 0.000 7.000 0.000 7.000 5p"}));
    EXPECT_EQ(w.press_command1(), planning::StockWindowSet::Action::picker);
    EXPECT_TRUE(w.picker_lines().empty());
    w.picker_confirm();
    EXPECT_EQ(stock_list_rows().size(), 1u);
    w.close();
    auto m = xbase::Table::open(common / "sfdbf41.dbf");
    m->go_top();
    EXPECT_EQ(m->num("stock"), 7);
}

TEST(StockWindowRules, DatesAndTitles) {
    EXPECT_EQ(planning::shifted_date("20030228", 1), "20030301");
    EXPECT_EQ(planning::shifted_date("20040301", -1), "20040229");
    EXPECT_EQ(planning::shifted_date("20031231", 1), "20040101");
    EXPECT_EQ(planning::weekday_digit("20030507"), 4);  // a Wednesday
    EXPECT_EQ(planning::weekday_digit("20030511"), 1);  // a Sunday
    EXPECT_EQ(planning::moved_title("a--b.c.d.e.05 / 07 (x)", "20030508", " y "),
              "a--b.c.d.e.05/08 (y)");
    EXPECT_EQ(planning::stock_mode("menu3100"), StockMode::food);
    EXPECT_EQ(planning::stock_mode("menu3200"), StockMode::supplies);
    EXPECT_EQ(planning::stock_mode("menu4240"), StockMode::print);
    EXPECT_EQ(planning::stock_mode("menu1100"), StockMode::view);
}

}  // namespace
