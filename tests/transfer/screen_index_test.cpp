// The transfer screen: its controls and their hide rules, the period
// chooser, the manifest read on the import side, and the closing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/lbase.h"
#include "core/olist.h"
#include "core/screens.h"
#include "platform/qtext.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "transfer/ui/sfdtin32.h"
#include "transfer_fixture.h"

namespace {

using namespace transfertest;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class TransferScreen : public TransferFixture {};

TEST_F(TransferScreen, ControlsStartValuesAndHideRules) {
    testsupport::DialogScript none;
    auto* form = new transfer::ui::sfdtin32;
    form->show();
    EXPECT_EQ(form->windowTitle(), q("자료이동--학교.식당.2라인.중식.2003"));
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), q("자료이동(일지자료)"));
    EXPECT_EQ(form->optiongroup1()->value(), 1);
    EXPECT_EQ(form->optiongroup1()->button(1)->toolTip(), q("이동용 자료를 만듭니다."));
    EXPECT_EQ(form->optiongroup1()->button(2)->toolTip(), q("자료를 받아들입니다."));
    EXPECT_EQ(form->optiongroup2()->value(), 3);
    EXPECT_EQ(form->text1()->text(), q("2003.05.04.일"));
    EXPECT_EQ(form->text2()->text(), q("2003.05.10.토"));
    EXPECT_TRUE(form->text1()->isReadOnly());
    EXPECT_EQ(form->label2()->text(), q("자료 이동용 FDD를 만듭니다."));
    EXPECT_TRUE(form->check(1)->isChecked());
    EXPECT_TRUE(form->check(2)->isChecked());
    EXPECT_FALSE(form->check(11)->isChecked());
    for (int n = 3; n <= 10; ++n) EXPECT_FALSE(form->check(n)->isVisible()) << n;

    // Unticking "전체일지자료" shows the kinds, but never the meal counts.
    form->check(2)->click();
    for (int n = 3; n <= 9; ++n) EXPECT_TRUE(form->check(n)->isVisible()) << n;
    EXPECT_FALSE(form->check(10)->isVisible());
    form->check(4)->click();
    // "Compressed" ticks it again and hides them; their values stay.
    form->check(11)->click();
    EXPECT_TRUE(form->check(2)->isChecked());
    for (int n = 3; n <= 9; ++n) EXPECT_FALSE(form->check(n)->isVisible()) << n;
    EXPECT_TRUE(form->logic().check(4));

    // The import's merge is not there yet: its run is disabled.
    EXPECT_TRUE(form->command1()->isEnabled());
    form->check(11)->click();
    form->optiongroup1()->button(2)->click();
    EXPECT_FALSE(form->command1()->isEnabled());
    EXPECT_EQ(form->label2()->text(), q("C 드라이브에서 자료를 찾지 못하였습니다."));
    EXPECT_TRUE(form->text1()->text().isEmpty());
    form->optiongroup2()->button(1)->click();
    EXPECT_EQ(form->label2()->text(), q("A 드라이브에서 자료를 찾지 못하였습니다."));
    form->optiongroup1()->button(1)->click();
    EXPECT_TRUE(form->command1()->isEnabled());
    EXPECT_EQ(form->text1()->text(), q("2003.05.04.일"));

    form->command2()->click();
    EXPECT_EQ(core::olist_state("sf32"), 0);
}

TEST_F(TransferScreen, ThePeriodChooserHandsTheRangeOverAndBack) {
    testsupport::RecordingScreens chooser{core::screen::llist};
    auto& s = screen();
    ASSERT_TRUE(s.open_chooser(true));
    ASSERT_EQ(chooser.openings().size(), 1u);
    const core::Globals& at = chooser.openings()[0].state;
    EXPECT_EQ(std::get<double>(at.tdata(1)), 1.0);
    EXPECT_EQ(xbase::from_cp949(core::text_of(at.tdata(3))),
              "범위선택--자료이동---학교.식당.2라인.중식.2003");
    EXPECT_EQ(core::text_of(at.tdata(7)), "1121 ");
    EXPECT_EQ(at.ymda, "20030504");
    EXPECT_EQ(at.ymdb, "20030510");
    EXPECT_EQ(at.ymd(1) + at.ymd(2) + at.ymd(3), "20030504");
    EXPECT_EQ(s.id, 1);

    // The chooser's range comes back at the next focus, once.
    core::g().ymda = "20030601";
    core::g().ymdb = "20030614";
    s.period_focus();
    EXPECT_EQ(xbase::from_cp949(s.text1), "2003.06.01.일");
    EXPECT_EQ(xbase::from_cp949(s.text2), "2003.06.14.토");
    EXPECT_EQ(s.id, 0);
    core::g().ymda = "20030701";
    s.period_focus();
    EXPECT_EQ(xbase::from_cp949(s.text1), "2003.06.01.일");
    // Left without a choice: ymda emptied, the texts stay.
    s.open_chooser(false);
    core::g().ymda.clear();
    s.period_focus();
    EXPECT_EQ(xbase::from_cp949(s.text2), "2003.06.14.토");
}

TEST_F(TransferScreen, ClicksOnTheDatesAndLabelsOpenOneChooserWhileExporting) {
    testsupport::RecordingScreens chooser{core::screen::llist};
    testsupport::DialogScript none;
    auto* form = new transfer::ui::sfdtin32;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // A double-click: a click, then the double-click's own events.
    QTest::mouseClick(form->text2(), Qt::LeftButton);
    QTest::mouseDClick(form->text2(), Qt::LeftButton);
    QTest::mouseRelease(form->text2(), Qt::LeftButton);
    EXPECT_EQ(chooser.openings().size(), 1u);
    // From Text2 the chooser keeps tdata(2); a label acts on Text1.
    core::g().tdata(2) = std::string("kept");
    chooser.clear();
    QTest::mouseClick(form->findChild<QLabel*>("Label3"), Qt::LeftButton);
    ASSERT_EQ(chooser.openings().size(), 1u);
    EXPECT_EQ(core::text_of(chooser.openings()[0].state.tdata(2)), "");
    // Importing, a click reads the medium again instead.
    chooser.clear();
    form->optiongroup1()->button(2)->click();
    QTest::mouseClick(form->text1(), Qt::LeftButton);
    EXPECT_TRUE(chooser.openings().empty());
    EXPECT_EQ(form->label2()->text(), q("C 드라이브에서 자료를 찾지 못하였습니다."));
    form->close();
}

TEST_F(TransferScreen, TheImportSideReadsSenderAndPeriodFromTheMedium) {
    auto& s = screen();
    s.check(2) = false;  // the manifest alone
    testsupport::DialogScript none;
    s.run();
    ASSERT_TRUE(fs::exists(temp() / "tlconfig.dbf"));

    // Another installation reads it: its own path is elsewhere.
    core::g().ldata(7) = "2211 ";
    s.optiongroup1 = 2;
    ASSERT_TRUE(s.init3());
    EXPECT_EQ(core::text_of(core::g().tdata(7)), "1121");
    EXPECT_EQ(xbase::from_cp949(s.text1), "2003.05.04.일");
    EXPECT_EQ(xbase::from_cp949(s.text2), "2003.05.10.토");
    EXPECT_EQ(xbase::from_cp949(s.label2),
              "school.hall.line2.lunch.으로 부터 자료를 붙여 넣습니다.");
    s.notice_done();
    EXPECT_EQ(xbase::from_cp949(s.label2), "[진행] 버튼을 누르세요.");

    // On drive A: the manifest is lconfiga.dbf.
    s.optiongroup2 = 1;
    EXPECT_FALSE(s.init3());
    EXPECT_EQ(xbase::from_cp949(s.label2), "A 드라이브에서 자료를 찾지 못하였습니다.");
    fs::create_directories(drive("A"));
    fs::copy_file(temp() / "tlconfig.dbf", drive("A") / "LCONFIGA.DBF");
    EXPECT_TRUE(s.init3());
    EXPECT_EQ(xbase::from_cp949(s.text2), "2003.05.10.토");
}

}  // namespace
