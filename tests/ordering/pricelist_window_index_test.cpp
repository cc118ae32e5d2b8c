// The survey window as the launcher opens it: caption, tree, modes, the
// in-place rename, a price typed into the grid, the reuse with a new
// period, and the closing by Esc that keeps the path, the box and the
// position of this workstation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "basedata/price_survey_port.h"
#include "core/screens.h"
#include "datastore/morva_ini.h"
#include "ordering/pricelist_fixture.h"
#include "ordering/register.h"
#include "ordering/ui/pricelist.h"

namespace {

using platform::Answer;
using surveyfixture::cp;
using surveyfixture::key;
using Strings = std::vector<std::string>;

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// Every test starts from the same stored data and finds the window through core::g().oprcl, which
// is null whenever no window is open. Tests that change rows or settings can rely on SetUp having
// written them afresh.
class SurveyWindow : public surveyfixture::SurveyFolder {
protected:
    void SetUp() override {
        SurveyFolder::SetUp();
        ordering::register_screens();
        // Stored before the window opens, through tables of their own.
        {
            // Three category rows, with the heading row (empty sort2) present for 채소 but not for
            // 육류. The tree must still show 육류 as a parent, built from its 국산 row alone.
            auto a = xbase::Table::open(base() / "asort.dbf");
            for (auto [m, s] : {std::pair{"채소", ""}, {"채소", "국산"}, {"육류", "국산"}}) {
                a->append_blank();
                a->replace("sort1", cp(m));
                a->replace("sort2", cp(s));
            }
            auto l = xbase::Table::open(work() / "prclistl.dbf");
            l->append_blank();
            l->replace("docno", "200305401");
            l->replace("ymd", "2003.05.18");
            // Both lines carry the docno of the single document above and the 채소/국산 category, so
            // the opened window has one document with two lines to show.
            auto p = xbase::Table::open(work() / "prclist.dbf");
            for (const char* name : {"대파", "양파"}) {
                p->append_blank();
                p->replace("docno", "200305401");
                p->replace("sort1", cp("채소"));
                p->replace("sort2", cp("국산"));
                p->replace("fss", cp(name));
                p->replace("foodstuffs", cp(name));
                p->replace("unit", "kg");
            }
        }
        // The path is read back at opening to choose the current tree item. It must name a
        // category stored above, or the expectations on the path and the name box fail.
        datastore::morva_ini_set("PriceList", "asortitem", cp("채소/국산"));
        datastore::morva_ini_set("PriceList", "Check1", "1");
    }
    // The window is closed and its events are run before the screen is unregistered and the base
    // class tears down. The pointer is already null after the Esc test and after a failed opening,
    // hence the check.
    void TearDown() override {
        if (auto* w = core::g().oprcl) w->close();
        QApplication::processEvents();
        core::unregister_screen(core::screen::pricelist);
        OrderFolder::TearDown();
    }
    // Returns null when the window could not be built. The failing-opening test passes through
    // here too, so open_screen is expected to return true even then, and callers must check the
    // pointer.
    static ordering::pricelist* open_window(
        const std::string& period = surveyfixture::period_text) {
        EXPECT_TRUE(core::open_screen(core::screen::pricelist, {period}));
        return core::g().oprcl;
    }
    // Flattens the tree depth first, parents before children. A child gets two spaces in front
    // whatever its depth, which is enough for the two levels used here.
    static Strings labels(QTreeWidget* tree) {
        Strings out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out.push_back(((*it)->parent() ? "  " : "") + (*it)->text(0).toStdString());
        return out;
    }
};

TEST_F(SurveyWindow, OpensWithTheTreeTheRememberedCategoryAndItsLines) {
    auto* w = open_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), qs("시장 물가 조사"));
    EXPECT_EQ(w->size(), QSize(960, 640));
    EXPECT_EQ(basedata::price_survey(), w);
    // 육류 comes first although its row was appended last, so the order is not that of the table.
    EXPECT_EQ(labels(w->tree()), (Strings{"육류", "  국산", "채소", "  국산"}));
    EXPECT_EQ(xbase::from_cp949(w->current_path()), "채소/국산");
    // Both headings have a child called 국산. The label and the name box cannot tell them apart, so
    // the full path is checked as well.
    EXPECT_EQ(w->tree()->currentItem()->text(0), qs("국산"));
    EXPECT_EQ(w->name_box()->text(), qs("국산"));
    EXPECT_EQ(w->button(qs("부 항목 등록"))->toolTip(),
              qs("큰 분류 \"채소/국산\" 밑에 작은 분류를 생성"));
    EXPECT_EQ(w->document_list()->rowCount(), 1);
    EXPECT_EQ(w->line_grid()->rowCount(), 2);
    EXPECT_EQ(w->line_grid()->item(0, 0)->text(), qs("대파"));
    QStringList modes;
    // The box counts its entries from 0 while set_mode counts from 1: set_mode(2) is 분류작업 and
    // set_mode(4) is 전송File.
    for (int i = 0; i < w->mode_box()->count(); ++i) modes << w->mode_box()->itemText(i);
    EXPECT_EQ(modes,
              (QStringList{qs("단가입력"), qs("분류작업"), qs("File붙여넣기"), qs("전송File")}));
    EXPECT_TRUE(w->button(qs("기초자료에적용")) != nullptr);

    // Category work shows the items; no mode command and no print.
    w->set_mode(2);
    EXPECT_EQ(w->line_grid()->rowCount(), 0);
    // isVisibleTo(w) tells whether the button would show if the window did, so the check does not
    // depend on the window being on screen.
    EXPECT_FALSE(w->button(qs("미리보기"))->isVisibleTo(w));
    w->set_mode(4);
    EXPECT_TRUE(w->button(qs("File 만들기")) != nullptr);
    EXPECT_TRUE(w->button(qs("미리보기"))->isVisibleTo(w));
    // A second opening reuses the window with the new period.
    EXPECT_EQ(open_window("20030612003.05.242003052520030531"), w);
}

TEST_F(SurveyWindow, APriceTypedInTheGridReachesTheMasterAndADuplicateLabelIsRestored) {
    master_row(key("대파"), 500);
    auto* w = open_window();
    ASSERT_NE(w, nullptr);
    // Setting the item's text raises the same change signal as an edit by hand. The thousands
    // comma must be dropped: "1,250" replaces the master's 500 with 1250 and is stored as 1250.00
    // in market2.
    w->line_grid()->item(0, 4)->setText("1,250");
    EXPECT_EQ(uprice("대파"), 1250);
    // 양파 was given no price, so it must have no row here.
    EXPECT_EQ(rows("prclista", {"fss", "market2"}), Strings{"대파|1250.00"});

    QTreeWidgetItem* sub = w->tree()->currentItem();
    testsupport::DialogScript script;
    script->answer("이미 동일 항목이 있습니다!", Answer::ok);
    sub->setText(0, qs("국산"));  // unchanged: nothing asked
    // Index 1 is 채소, as 육류 sorts before it. Renaming it to 육류 would clash with the other heading,
    // so the box is answered and the old label returns.
    w->tree()->setCurrentItem(w->tree()->topLevelItem(1));
    w->tree()->topLevelItem(1)->setText(0, qs("육류"));
    EXPECT_EQ(w->tree()->topLevelItem(1)->text(0), qs("채소"));
    w->tree()->topLevelItem(1)->setText(0, qs("야채"));
    // The accepted rename rewrites sort1 in both rows of the category, the heading and its 국산
    // child, and leaves 육류 alone.
    EXPECT_EQ(rows("asort", {"sort1", "sort2"}), (Strings{"야채|", "야채|국산", "육류|국산"}));
    EXPECT_EQ(xbase::from_cp949(w->current_path()), "야채");
}

TEST_F(SurveyWindow, EscClosesAndKeepsThePathTheBoxAndThisWorkstationsPosition) {
    auto* w = open_window();
    ASSERT_NE(w, nullptr);
    w->show();
    w->move(123, 45);
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(core::g().oprcl, nullptr);
    EXPECT_EQ(basedata::price_survey(), nullptr);
    EXPECT_EQ(datastore::morva_ini_get("PriceList", "asortitem"), cp("채소/국산"));
    EXPECT_EQ(datastore::morva_ini_get("PriceList", "Check1"), "1");
    auto& lc = t("lconfig");
    lc.set_order("lc");
    // The key is "y ", the workstation name padded with blanks to 20 characters, then the window's
    // name. A different padding would miss the record.
    ASSERT_TRUE(lc.seek("y KITCHEN1            oprcl"));
    // The x position goes to model and y to modelid, each right-aligned in four characters, so 45
    // is stored with two leading blanks.
    EXPECT_EQ(lc.str("model").substr(0, 4), " 123");
    EXPECT_EQ(lc.str("modelid").substr(0, 4), "  45");
    EXPECT_FALSE(areas().used("sprclist"));
}

TEST_F(SurveyWindow, AnOpeningThatFailsIsReportedAndLeavesNoWindow) {
    // SetUp has already written the category table, so it is removed here together with its index,
    // just before the opening that needs it.
    std::filesystem::remove(base() / "asort.dbf");
    std::filesystem::remove(base() / "asort.cdx");
    testsupport::DialogScript script;
    script->answer(Answer::ok);
    EXPECT_EQ(open_window(), nullptr);
    // Fatal on a mismatch, because the next line indexes the first box.
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].icon, platform::Icon::stop);
    EXPECT_EQ(basedata::price_survey(), nullptr);
}

}  // namespace
