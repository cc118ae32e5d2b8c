// The hygiene pages: New, renaming through the list, and each list row tied
// to its own item, also where items share a name; in the screen, the New
// button, typing a name over a row, and the list kept across the screen's
// changes of day, week, path and source.

#include "haccp/page_hygiene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "haccp/pages.h"
#include "haccp/screen.h"
#include "haccp/store.h"
#include "haccp/ui/haccp.h"
#include "haccp/ui/page_hygiene.h"
#include "haccp/ui/record_page.h"
#include "haccp_fixture.h"
#include "support/oracle.h"
#include "support/scripted_dialogs.h"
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

std::string unhex(const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// One stored hygiene item as another program reads it.
struct Item {
    std::string id, name;
    int print3, print12;
    std::string improve;
    bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Item& i) {
    return o << i.id << ":" << i.name << ":" << i.print3 << i.print12 << ":" << i.improve;
}
std::vector<Item> stored(const fs::path& table) {
    std::vector<Item> out;
    for (const std::string& line : testsupport::dbfread_dump(table)) {
        // Fields as "\t=text", "\tx" and the CP949 bytes in hex, or "\tNone".
        std::vector<std::string> f;
        std::size_t at = line.find('\t');
        while (at != std::string::npos) {
            const std::size_t next = line.find('\t', at + 1);
            std::string v = line.substr(at + 1, next == std::string::npos ? next : next - at - 1);
            f.push_back(v.starts_with("=")   ? v.substr(1)
                        : v.starts_with("x") ? u(unhex(v.substr(1)))
                                             : "");
            at = next;
        }
        if (f.size() < 7) continue;
        auto flag = [](const std::string& s) { return s.empty() ? 0 : std::stoi(s); };
        // id, name, print3, print10, print11, print12, improve
        out.push_back({f[0], f[1], flag(f[2]), flag(f[5]), f[6]});
    }
    return out;
}

class HygienePages : public haccptest::StoreFolder {
protected:
    std::vector<Item> items() const { return stored(root() / "basedata" / "hygiene.dbf"); }
    static std::vector<haccp::ListRow> rows() { return haccp::list_rows(); }
    // Types `name` into list row `recno` and moves on.
    void rename(int page, std::uint32_t recno, const char* name) {
        haccp::name_typed(screen_);
        haccp::show_name(recno, k(name));
        haccp::name_left(screen_, page, recno);
    }

    haccp::Screen screen_;
};

TEST_F(HygienePages, NewTwiceGivesTwoItemsThatEachRowKeepsApart) {
    haccp::activate(screen_, 3, {});  // the kind's unprinted placeholder
    const std::uint32_t first = haccp::add_hygiene_item(3);
    const std::uint32_t second = haccp::add_hygiene_item(3);
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[2].recno, second);
    for (const auto& r : {rows()[1], rows()[2]}) {
        EXPECT_EQ(u(xbase::rtrim(r.fss)), "New");
        EXPECT_EQ(r.colours[3], printed);
    }
    // Each row shows its own item: the placeholder unprinted, the new ones printed.
    const std::uint32_t placeholder = rows()[0].recno;
    EXPECT_FALSE(haccp::item_view(3, placeholder).printed);
    EXPECT_TRUE(haccp::item_view(3, first).printed);
    EXPECT_NE(haccp::item_view(3, first).item, haccp::item_view(3, second).item);

    rename(3, second, "냉장고2");
    haccp::set_printed(3, first, false);
    haccp::store_improve(3, haccp::item_view(3, placeholder).item, k("성에 제거"));
    EXPECT_EQ(items(), (std::vector<Item>{{"f", "New", 0, 0, "성에 제거"},
                                          {"f", "New", 0, 0, ""},
                                          {"f", "냉장고2", 1, 0, ""}}));
    EXPECT_EQ(rows()[1].colours[3], white);
    EXPECT_EQ(rows()[2].colours[3], printed);

    // Built again, in name order, each row still on its own item.
    haccp::activate(screen_, 3, {});
    std::vector<std::string> names;
    std::vector<std::string> notes;
    for (const auto& r : rows()) {
        names.push_back(u(xbase::rtrim(r.fss)));
        notes.push_back(u(haccp::item_view(3, r.recno).improve));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"New", "New", "냉장고2"}));
    EXPECT_EQ(notes, (std::vector<std::string>{"성에 제거", "", ""}));
}

TEST_F(HygienePages, ARenameStoresWhatTheRowShowsAndOnlyWithThePendingFlag) {
    haccp::activate(screen_, 12, {});
    const std::uint32_t floor = haccp::add_hygiene_item(12);
    const std::uint32_t wall = haccp::add_hygiene_item(12);
    rename(12, floor, "바닥");
    // Onto another item's name: two items, each row keeps its own.
    rename(12, wall, "바닥");
    haccp::set_printed(12, wall, false);
    EXPECT_TRUE(haccp::item_view(12, floor).printed);
    EXPECT_EQ(items(),
              (std::vector<Item>{
                  {"i", "New", 0, 0, ""}, {"i", "바닥", 0, 1, ""}, {"i", "바닥", 0, 0, ""}}));

    // Without typing nothing is stored; the flag is cleared by the move.
    haccp::show_name(wall, k("천장"));
    EXPECT_FALSE(haccp::name_left(screen_, 12, wall));
    EXPECT_EQ(items()[2].name, "바닥");
    haccp::name_typed(screen_);
    EXPECT_EQ(screen_.id3, 3);
    EXPECT_TRUE(haccp::name_left(screen_, 12, wall));
    EXPECT_EQ(screen_.id3, 0);
    EXPECT_EQ(items()[2].name, "천장");

    // A name longer than 20 bytes keeps its first ten syllables; an empty
    // name is stored and the item stays listed, still flagged.
    rename(12, wall, "가나다라마바사아자차카");
    EXPECT_EQ(items()[2].name, "가나다라마바사아자차");
    rename(12, floor, "");
    EXPECT_EQ(items()[1], (Item{"i", "", 0, 1, ""}));
    haccp::activate(screen_, 12, {});
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0].fss, std::string(20, ' '));
    EXPECT_EQ(rows()[0].colours[3], printed);
}

TEST_F(HygienePages, NewNamesItsItemByTheCommonText) {
    core::changedefine("common", "new", "New", "New", "local");
    xbase::Table& t = areas().get("ldefine");
    t.replace("local", k("새 항목"));
    t.commit();
    EXPECT_EQ(haccp::add_hygiene_item(2), 0u);  // no hygiene page
    haccp::activate(screen_, 10, {});
    haccp::add_hygiene_item(10);
    std::vector<std::string> names;
    for (const auto& r : rows()) names.push_back(u(xbase::rtrim(r.fss)));
    EXPECT_EQ(names, (std::vector<std::string>{"새 항목", "새 항목"}));
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1].name, "새 항목");
}

// In the screen.
class HygieneForm : public haccptest::ScreenFolder {
protected:
    void SetUp() override {
        ScreenFolder::SetUp();
        node("g ", "1112", "석식", "dinner");
        work_tables(root() / "workdata/school/hall/line1/dinner/y2003");
        core::windows().main_window = [this] { return &main_; };
        core::windows().fill_toolbar_boxes = [] {};
    }
    std::vector<Item> items() const { return stored(root() / "basedata" / "hygiene.dbf"); }
    static QString shown(haccp::ui::record_page* page, int row) {
        return page->list_model()
            ->data(page->list_model()->index(row, 0), Qt::DisplayRole)
            .toString();
    }

    QMainWindow main_;
    testsupport::DialogScript dialogs_;  // the pages ask nothing
};

TEST_F(HygieneForm, NewThenTypingOverTheRowRenamesThatItemOnTheMove) {
    auto* form = new haccp::ui::haccp;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->pageframe2()->setCurrentIndex(2);  // fridges
    haccp::ui::record_page* fridges = form->record(3);
    auto* command1 = fridges->findChild<QPushButton*>("Command1");
    ASSERT_NE(command1, nullptr);
    EXPECT_EQ(command1->text(), "New");
    EXPECT_EQ(form->record(6)->findChild<QPushButton*>("Command1"), nullptr);

    command1->click();
    command1->click();
    ASSERT_EQ(fridges->list_model()->rowCount(), 3);
    EXPECT_EQ(fridges->list()->currentIndex().row(), 2);
    EXPECT_TRUE(fridges->list()->hasFocus());
    EXPECT_TRUE(fridges->check1()->isChecked());
    testsupport::type_text(QString::fromUtf8("냉장고2"));
    EXPECT_EQ(form->logic().id3, 3);
    EXPECT_EQ(items()[2].name, "New");  // not before the move
    testsupport::press_key(Qt::Key_Return);
    testsupport::press_key(Qt::Key_Up);
    EXPECT_EQ(form->logic().id3, 0);
    EXPECT_EQ(items(),
              (std::vector<Item>{
                  {"f", "New", 0, 0, ""}, {"f", "New", 1, 0, ""}, {"f", "냉장고2", 1, 0, ""}}));
    EXPECT_EQ(shown(fridges, 2), QString::fromUtf8("냉장고2"));

    // The print box of the middle row changes its own item only.
    ASSERT_EQ(fridges->list()->currentIndex().row(), 1);
    fridges->check1()->click();
    EXPECT_EQ(items()[1].print3, 0);
    EXPECT_EQ(items()[2].print3, 1);

    // Esc gives the typing up; a name left by Tab to another control is stored.
    testsupport::type_text("X");
    testsupport::press_key(Qt::Key_Escape);
    EXPECT_EQ(shown(fridges, 1), "New");
    testsupport::type_text(QString::fromUtf8("김치냉장고"));
    testsupport::press_key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fridges->check1());
    EXPECT_EQ(items()[1].name, "김치냉장고");
    EXPECT_EQ(items()[0].name, "New");
    // Enter moves on through the page's controls, New among them.
    for (QWidget* next : std::vector<QWidget*>{fridges->ltextbox2(), fridges->spinner1(), command1,
                                               fridges->legend()[0]}) {
        testsupport::press_key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_EQ(fridges->list_model()->rowCount(), 3);  // Enter on New made nothing

    // Typed and then left for another page: stored too.
    fridges->list()->setFocus();
    fridges->list()->setCurrentIndex(fridges->list_model()->index(0, 0));
    testsupport::type_text(QString::fromUtf8("냉동고"));
    form->pageframe2()->setCurrentIndex(11);
    EXPECT_EQ(items()[0].name, "냉동고");
    form->close();
    QApplication::processEvents();
}

TEST_F(HygieneForm, ChangesOfDayWeekPathAndSourceLeaveTheListAndItsCurrentItem) {
    plan("20030510", "1", "미역국");
    auto* form = new haccp::ui::haccp;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->pageframe2()->setCurrentIndex(11);  // facilities
    haccp::ui::record_page* facilities = form->record(12);
    auto* command1 = facilities->findChild<QPushButton*>("Command1");
    command1->click();
    command1->click();
    facilities->list()->setCurrentIndex(facilities->list_model()->index(1, 0));
    facilities->ltextbox2()->setText(QString::fromUtf8("방충망"));
    facilities->ltextbox2()->setModified(true);
    facilities->list()->setCurrentIndex(facilities->list_model()->index(2, 0));
    facilities->check1()->click();  // the third row's item unprinted
    const std::vector<Item> before = items();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[1].improve, "방충망");

    auto kept = [&](const char* what) {
        EXPECT_EQ(facilities->list_model()->rowCount(), 3) << what;
        EXPECT_EQ(facilities->list()->currentIndex().row(), 2) << what;
        EXPECT_FALSE(facilities->check1()->isChecked()) << what;
        EXPECT_EQ(facilities->ltextbox2()->text(), "") << what;
        EXPECT_EQ(form->logic().activepage, 12) << what;
        EXPECT_EQ(items(), before) << what;
    };
    form->select_day(5);
    kept("day");
    form->step(1);
    kept("week");
    form->source_chosen(3);
    kept("source");
    form->tab_clicked(3);
    ASSERT_FALSE(form->logic().close_now);
    kept("path");
    // Still the row's own item: the print box changes it and no other.
    facilities->check1()->click();
    EXPECT_EQ(items()[2].print12, 1);
    EXPECT_EQ(items()[1].print12, 1);
    EXPECT_EQ(items()[0].print12, 0);
    form->close();
    QApplication::processEvents();
}

}  // namespace

TEST_F(HygieneForm, ThePageShowsEveryCaptionWholeInBothLanguages) {
    haccptest::keep_korean_path_names();
    for (const char* language : {"local", "english"}) {
        SCOPED_TRACE(language);
        core::g().clanguage = language;
        auto* form = new haccp::ui::haccp;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        for (int page : {3, 10, 11, 12}) {
            form->pageframe2()->setCurrentIndex(page - 1);
            haccp::ui::record_page* p = form->record(page);
            QApplication::processEvents();
            p->findChild<QPushButton*>("Command1")->click();
            QApplication::processEvents();
            EXPECT_EQ(p->list()->currentIndex().row(), p->list_model()->rowCount() - 1) << page;
            EXPECT_TRUE(p->check1()->isChecked()) << page;
            for (QWidget* w : std::vector<QWidget*>{p->findChild<QPushButton*>("Command1"),
                                                    p->check1(), p->spinner1()})
                EXPECT_GE(w->width(), w->sizeHint().width())
                    << page << w->objectName().toStdString();
            if (p->llabel3()) EXPECT_GE(p->llabel3()->width(), p->llabel3()->sizeHint().width());
            // A full name of ten syllables shows whole in its column.
            const QFontMetrics metrics(p->list()->font());
            EXPECT_GE(p->list()->columnWidth(0),
                      metrics.horizontalAdvance(QString::fromUtf8("가나다라마바사아자차")))
                << page;
            if (const char* out = std::getenv("MORVA_SCREENSHOT_DIR"); out && *out && page == 3)
                form->grab().save(QString::fromUtf8(out) + "/haccp-page3-" + language + ".png");
        }
        form->close();
        QApplication::processEvents();
    }
    core::g().clanguage = "local";
}
