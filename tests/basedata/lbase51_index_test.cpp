// The head-count screen on its tables: the template mode with its totals,
// captions and colours, "영양" and "new" with the safe forms of the
// replacement; the column captions of a work path; a day's "기초" and the
// closing of a day.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "basedata/headcount.h"
#include "basedata/mealcount_rows.h"
#include "basedata/register.h"
#include "basedata/ui/lbase51.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/defaults.h"
#include "support/cdx_check.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::ui::lbase51;
using xbase::K;
using xbase::Table;

// Counter positions of the default template: group * 10 + slot.
constexpr int kEnrolTotal = 7;   // group 8 "학생계" (@)
// Group 9 takes the second block of ten positions, so its slot 1 is 1 * 10 + 1 = 11. Group 8 fills
// 0 to 9 and group B starts at 30.
constexpr int kGrade1 = 11;      // group 9 "1 학년" (+)
constexpr int kStaff = 18;       // group 9 "교직원" (#)
constexpr int kStudents = 17;    // group 9 "학생계" (@)
constexpr int kRunning = 19;     // group 9 "학생누계" ($)
constexpr int kWorkers = 30;     // group B "위생원" (blank)
constexpr int kTotalCost = 34;   // group B " 총액" ($)
constexpr int kPerPerson = 35;   // group B "일인당" ($)
constexpr int kDayCounter = 39;  // group B "연급식회수" (#)

// The tables hold CP949 while the expectations are written in UTF-8, so text read from a record
// passes through here before it is compared. trimmed_u cuts the padding on the right only, because
// a leading blank is part of names such as " 총액".
std::string u(std::string_view cp949) { return xbase::from_cp949(cp949); }
std::string trimmed_u(std::string_view cp949) { return u(xbase::rtrim(cp949)); }

// The default rows with stocks by (group, UTF-8 name).
struct Stock {
    // Group and name are needed together to find a row: "1 학년" stands in group 8 and in group 9
    // with different stocks.
    const char* group;
    const char* name;
    // Given as the file holds it: persons as they are, money and running totals in thousands, so a
    // total cost of 1.5 reads 1500 on the screen.
    double stock;
};

// A program folder with base and work tables of its own, opened in the global work areas. The
// window state and the screen openers outlive a test, so SetUp keeps what it finds and TearDown
// puts it back.
class HeadCountScreen : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_windows_ = core::windows();
        core::windows() = core::Windows{};
        base_ = root() / "basedata";
        work_ = root() / "workdata";
        // These tables must exist in the program folder before the work areas below can open them.
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), datastore::Folder::program, name);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        // The last argument is the index order. lconfig stays in order "lc", which the seek with
        // lconfig_key at the end of the template test relies on.
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas.use(root(), "olist");
        auto& g = core::g();
        g.clanguage = "local";
        const char* names[] = {"학교", "식당", "1라인", "중식"};
        // The names are converted to CP949 first and then padded, so 20 counts bytes and not
        // letters: "학교" is 4 bytes and gets 16 blanks. The window title shows them without the
        // padding.
        for (int i = 0; i < 4; ++i) g.ldata(i + 1) = xbase::pad_bytes(K(names[i]), 20);
        g.ldata(5) = "2003";
        // The work path's code with its trailing blank. The configuration records of this path
        // carry the same five bytes in id2, and "111" is the code of its parent.
        g.ldata(7) = "1111 ";
        make(work_, datastore::Folder::work, "sfdbf4a");
        make(work_, datastore::Folder::work, "sfdbf4a1");
        // The base folder's template has the same file name as the work folder's day table, so the
        // two can be told apart by path but not by name.
        make_template(base_ / "sfdbf4a.dbf", {});
        make(base_, datastore::Folder::base, "sfdbf5a");
        // The openers have to be read before register_screens replaces them. An empty one means
        // that the code was not registered.
        for (auto code : {core::screen::lbase21, core::screen::lbase51})
            saved_openers_.emplace_back(std::string(code), core::screen_opener(code));
        basedata::register_screens();
    }
    void TearDown() override {
        if (auto* f = basedata::ui::current_lbase51()) {
            // A test that stops early leaves its screen open. Marking the session as replaced
            // keeps the delete from writing counters into tables that are about to go.
            f->session().replaced = true;  // nothing more to write
            delete f;
        }
        // A code that had no opener before the test is taken out again; storing an empty opener
        // would leave it registered.
        for (const auto& [code, opener] : saved_openers_) {
            if (opener)
                core::register_screen(code, opener);
            else
                core::unregister_screen(code);
        }
        core::windows() = saved_windows_;
        ProgramFolder::TearDown();
    }

    // Creates one table from its catalogue definition, with its tags if it has some. Building tags
    // needs the file exclusively; the table opened for that is a temporary and closes at the end
    // of the statement, so the shared opening that follows is not blocked.
    static void make(const fs::path& folder, datastore::Folder kind, const char* name) {
        fs::create_directories(folder);
        const auto& def = datastore::table_def(kind, name);
        const fs::path path = folder / (std::string(name) + ".dbf");
        Table::create(path, def.fields);
        if (!def.tags.empty()) Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    static void put(Table& t, const datastore::MealCountRow& r, double stock,
                    std::string_view day = {}) {
        countrows::append(t, r, stock, day);
    }
    // Rows that the list does not name get 0, so a test states just the figures it cares about.
    // The first match wins if a pair is listed twice.
    static double stock_of(const datastore::MealCountRow& r, const std::vector<Stock>& stocks) {
        for (const Stock& s : stocks)
            if (std::string(s.group) == r.ssort && std::string(s.name) == r.foodstuffs)
                return s.stock;
        return 0;
    }
    // A meal-count template file of the default rows (no tags).
    static void make_template(const fs::path& path, const std::vector<Stock>& stocks) {
        // The layout is that of the work template, but no index is built. The replacement has to
        // make the tags itself, which the test of "new" checks.
        fs::create_directories(path.parent_path());
        Table::create(path, datastore::table_def(datastore::Folder::work, "sfdbf4a1").fields);
        auto t = Table::open(path, xbase::OpenMode::exclusive);
        for (const auto& r : datastore::meal_count_rows()) put(*t, r, stock_of(r, stocks));
    }
    // The work path's template with these stocks.
    void work_template(const std::vector<Stock>& stocks) {
        // Appends to the table that SetUp made, so a second call would double the rows. It is
        // meant to run before the screen is opened, since the counters are read at opening.
        auto t = Table::open(work_ / "sfdbf4a1.dbf");
        for (const auto& r : datastore::meal_count_rows()) put(*t, r, stock_of(r, stocks));
    }
    // Writes a full set of default rows for the day, the unnamed ones with stock 0, as a day made
    // from the template would have.
    void day_rows(const char* day, const std::vector<Stock>& stocks) {
        auto t = Table::open(work_ / "sfdbf4a.dbf");
        for (const auto& r : datastore::meal_count_rows()) put(*t, r, stock_of(r, stocks), day);
    }
    // Appends one caption or standard record to lconfig. The strings go in as given, so the caller
    // converts them to CP949 and pads the device to 20 bytes.
    void config(std::string_view id1, std::string_view device, std::string_view id2,
                std::string_view modelid) {
        Table& lc = xbase::WorkAreas::global().get("lconfig");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("id2", id2);
        lc.replace("modelid", modelid);
    }
    // The stock of the first row of a table file with that group and name.
    static double stock(const fs::path& path, const char* group, const char* name,
                        std::string_view day = "        ") {
        // An alias alone does not settle which file is open, as base and work both have an
        // sfdbf4a. The open table is used when its path is the wanted one; otherwise the file is
        // opened just for this reading.
        auto* open = xbase::WorkAreas::global().find(path.stem().string());
        std::unique_ptr<Table> own;
        Table* t = open && open->path() == path ? open : (own = Table::open(path)).get();
        // NaN equals nothing, so a missing row fails an expected value, even an expected 0.
        double v = std::nan("");
        const std::string want = xbase::pad_bytes(xbase::to_cp949(name), 20);
        t->scan([&](Table& r) {
            // Template rows have blank date fields, which is why the default day is eight blanks.
            // Returning false ends the scan at the first match.
            if (r.str("yyyy") + r.str("mm") + r.str("dd") == day && r.str("ssort") == group &&
                r.str("foodstuffs") == want) {
                v = r.num("stock");
                return false;
            }
            return true;
        });
        return v;
    }
    // Opens the screen through the registry, as the program does, so the registered opener is
    // tested too. Mode 0 is the template and 1 a day; the title, in CP949, is passed for a day.
    // The reference holds until the screen closes.
    lbase51& open(int mode, const std::string& title = {}) {
        EXPECT_TRUE(core::open_screen(core::screen::lbase51, {double(mode), title}));
        lbase51* f = basedata::ui::current_lbase51();
        EXPECT_NE(f, nullptr);
        return *f;
    }
    static std::int64_t shown(lbase51& f, int i) { return f.spinner(i)->value(); }
    // The mask drops the alpha byte, so opaque navy, 0xFF000080, compares equal to 0x000080.
    static int text_rgb(QWidget* w) {
        return int(w->palette().color(QPalette::Text).rgb() & 0xFFFFFF);
    }
    // A label that does not fill its background has no colour of its own, whatever its palette
    // says. It is reported as -1, which no masked colour can equal.
    static int back_rgb(QLabel* l) {
        return l->autoFillBackground() ? int(l->palette().color(QPalette::Window).rgb() & 0xFFFFFF)
                                       : -1;
    }

    fs::path base_, work_;
    // Answers for message boxes. A test queues one before the step that brings up the box.
    testsupport::DialogScript dialogs_;

private:
    core::Windows saved_windows_;
    std::vector<std::pair<std::string, core::Opener>> saved_openers_;
};

// The template of the tests: 300 and 20 persons in grades 1 and 2 of group
// 9, five staff, 310 enrolled in grade 1, money values and a plain count.
const std::vector<Stock> counts = {
    {"9", "1 학년", 300}, {"9", "2 학년", 20},  {"9", "교직원", 5},
    {"8", "1 학년", 310}, {"9", "학생누계", 4}, {"B", " 총액", 1.5},
    {"B", "일인당", 2},   {"B", "위생원", 3},   {"B", "연급식회수", 12},
};

TEST_F(HeadCountScreen, TemplateModeShowsTotalsMoneyAndRolesAndSavesOnClosing) {
    work_template(counts);
    lbase51& f = open(0);
    // Built from the four names and the year in ldata, with the padding gone, followed by the two
    // fixed words of template mode.
    EXPECT_EQ(f.windowTitle().toStdString(), "학교.식당.1라인.중식.2003.급식인원.기초자료");
    EXPECT_EQ(f.size(), QSize(600, 263));
    EXPECT_EQ(f.property("help_topic").toInt(), 1350);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.button1()->text().toStdString(), "영양");
    EXPECT_EQ(f.button2()->text().toStdString(), "new");
    auto& g = core::g();
    // In template mode the screen fills these globals itself from the work path. The tests that
    // open a day have to set them first.
    EXPECT_EQ(core::text_of(g.tdata(7)), "1111 ");
    EXPECT_EQ(g.tdir(1), "basedata\\");
    EXPECT_EQ(g.tdir(2), "workdata\\");

    // Totals from the "+" less "-" counts; no running total nor day counter
    // in a template; money rows in whole units.
    EXPECT_EQ(shown(f, kStudents), 320);
    EXPECT_EQ(shown(f, kEnrolTotal), 310);
    // The template holds 4 and 12 for these two, so the zeros come from the mode and not from the
    // file.
    EXPECT_EQ(shown(f, kRunning), 0);
    EXPECT_EQ(shown(f, kDayCounter), 0);
    EXPECT_EQ(shown(f, kStaff), 5);
    EXPECT_EQ(shown(f, kTotalCost), 1500);
    EXPECT_EQ(shown(f, kPerPerson), 2000);
    EXPECT_EQ(shown(f, kWorkers), 3);
    EXPECT_TRUE(f.spinner(kStudents)->isReadOnly());
    EXPECT_FALSE(f.spinner(kGrade1)->isReadOnly());
    EXPECT_FALSE(f.spinner(kTotalCost)->font().pointSize() == 8);  // template mode
    EXPECT_TRUE(f.spinner(38)->isHidden());                        // group B has no slot 8
    EXPECT_EQ(f.line_label(1, 1)->text().toStdString(), "1 학년");
    EXPECT_EQ(f.line_label(3, 9)->text().toStdString(), "연급식회수");

    // Colours of the roles.
    EXPECT_EQ(text_rgb(f.spinner(kGrade1)), 0x000080);
    // One role can have different colours by group: the "@" total is yellow in group 8 and olive
    // in group 9.
    EXPECT_EQ(text_rgb(f.spinner(kEnrolTotal)), 0xFFFF00);
    EXPECT_EQ(text_rgb(f.spinner(kStudents)), 0x808000);
    EXPECT_EQ(text_rgb(f.spinner(kStaff)), 0x008000);
    EXPECT_EQ(text_rgb(f.spinner(kRunning)), 0x800000);
    EXPECT_EQ(back_rgb(f.line_label(1, 1)), 0x000080);
    EXPECT_EQ(back_rgb(f.line_label(1, 7)), 0x808000);
    EXPECT_EQ(back_rgb(f.line_label(1, 8)), 0x008000);
    // In group B the label colours follow another rule than in group 9: "$" is green, a blank role
    // navy, and "#" has none.
    EXPECT_EQ(back_rgb(f.line_label(3, 4)), 0x008000);
    EXPECT_EQ(back_rgb(f.line_label(3, 0)), 0x000080);
    EXPECT_EQ(back_rgb(f.line_label(3, 9)), -1);

    // No caption records: the defaults, and the four global records appended.
    EXPECT_EQ(f.column_caption(0)->text().toStdString(), " 정원");
    EXPECT_EQ(f.column_caption(1)->text().toStdString(), " 급식");
    EXPECT_EQ(f.column_caption(2)->text().toStdString(), " 우유");
    EXPECT_EQ(f.column_caption(3)->text().toStdString(), " 기타 사항");

    // Typing recomputes the total; closing writes the shown values back.
    f.spinner(kGrade1)->set_value(350);
    // The test emits the edit signal itself, in place of a user's typing. The total then becomes
    // 350 + 20 = 370.
    emit f.spinner(kGrade1)->value_edited(350);
    EXPECT_EQ(shown(f, kStudents), 370);
    f.spinner(kTotalCost)->set_value(1234567);
    emit f.spinner(kTotalCost)->value_edited(1234567);
    // Marks the screen as registered open, so that the 0 after closing shows that closing cleared
    // the mark.
    core::olist_mark("lb51", 1);
    f.press_done();
    EXPECT_EQ(basedata::ui::current_lbase51(), nullptr);
    EXPECT_EQ(core::olist_state("lb51"), 0);
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "1 학년"), 350);
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "학생계"), 370);
    // The typed 1234567 goes back to thousands, 1234.567.
    EXPECT_DOUBLE_EQ(stock(work_ / "sfdbf4a1.dbf", "B", " 총액"), 1234.567);
    // Closing writes what is shown. The template's 12 is therefore overwritten by the 0 of
    // template mode.
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "B", "연급식회수"), 0);
    EXPECT_TRUE(xbase::WorkAreas::global().get("lconfig").seek(core::lconfig_key("yl", "lbase51")));
}

TEST_F(HeadCountScreen, EnglishCaptionAndNutrimentButton) {
    work_template(counts);
    core::g().clanguage = "english";
    lbase51& f = open(0);
    // The language changes the fixed words and the button. The names of the path are data and stay
    // as stored.
    EXPECT_TRUE(f.windowTitle().endsWith(".Personnel.Basedata")) << f.windowTitle().toStdString();
    EXPECT_TRUE(f.windowTitle().startsWith(QString::fromUtf8("학교.식당.1라인.중식.2003")));
    EXPECT_EQ(f.button1()->text(), "Nutriment");
}

TEST_F(HeadCountScreen, CaptionsOfOneWorkPathAndTheGlobalRecordsAppendedOnce) {
    Table& lc = xbase::WorkAreas::global().get("lconfig");
    // Counts the global caption records, those with "l@" in id1. A path's own record has "l "
    // there instead.
    auto globals = [&] {
        int n = 0;
        lc.scan([&](Table& r) {
            n += r.str("id1") == "l@";
            return true;
        });
        return n;
    };
    // Nothing configured: defaults, and the four global records appended once.
    auto c = basedata::sfddate51("2222 ");
    // The first lookup adds the global records and says so; the second finds them, adds nothing
    // and returns the same captions.
    EXPECT_TRUE(c.appended);
    EXPECT_EQ(u(c.served), " 급식");
    EXPECT_EQ(globals(), 4);
    c = basedata::sfddate51("2222 ");
    EXPECT_FALSE(c.appended);
    EXPECT_EQ(u(c.enrolment), " 정원");
    EXPECT_EQ(u(c.served), " 급식");
    EXPECT_EQ(u(c.milk), " 우유");
    EXPECT_EQ(globals(), 4);

    // A record of path 1111 changes its group-9 caption, not another path's.
    config("l ", xbase::pad_bytes(K("급식일지2"), 20), "1111 ", K("8점심인원"));
    c = basedata::sfddate51("1111 ");
    EXPECT_EQ(u(c.served), "점심인원");
    EXPECT_EQ(u(c.enrolment), " 정원");
    EXPECT_EQ(u(basedata::sfddate51("2222 ").served), " 급식");
    EXPECT_EQ(globals(), 4);
}

TEST_F(HeadCountScreen, NutritionAppendsTheMissingCategoriesAndOpensTheIntakeEditor) {
    work_template(counts);
    {
        // One category has its intake row already.
        auto t = Table::open(base_ / "sfdbf5a.dbf");
        // This row is left blank apart from its name. It must be neither doubled nor moved, so it
        // comes first in the list below.
        t->append_blank();
        t->replace("foodstuffs", K("교직원"));
    }
    // The recorder takes the place of the foodstuff screen: it notes the arguments and the global
    // state at the moment of opening, and no editor appears.
    testsupport::RecordingScreens screens{core::screen::lbase21};
    core::olist_mark("lb51", 1);
    lbase51& f = open(0);
    // Copied now because pressing the button closes this screen, after which f must not be used.
    const std::string caption = f.windowTitle().toStdString();
    f.press_button1();
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"lbase21"});
    // The leading "권장영양" is what makes the foodstuff screen choose its intake mode.
    EXPECT_EQ(u(core::text_arg(screens.openings()[0].with, 0)), "권장영양--편집." + caption);
    EXPECT_EQ(screens.openings()[0].state.tdir(5), "dbf");
    EXPECT_EQ(core::olist_state("lb21"), 1);
    // Registered open, the screen closed with the others, after the editor opened.
    EXPECT_EQ(basedata::ui::current_lbase51(), nullptr);
    EXPECT_EQ(core::olist_state("lb51"), 0);

    auto t = Table::open(base_ / "sfdbf5a.dbf");
    std::vector<std::string> names;
    t->scan([&](Table& r) {
        names.push_back(trimmed_u(r.str("foodstuffs")));
        return true;
    });
    EXPECT_EQ(names,
              (std::vector<std::string>{"교직원", "1 학년", "2 학년", "3 학년", "4 학년", "5 학년",
                                        "6 학년", "유치원", "학생계", "학생누계"}));
    // The appended rows hold 0 in their figures, not blanks.
    t->go(2);
    EXPECT_EQ(std::string(xbase::trim(t->str("calorie"))).find_first_not_of("0."),
              std::string::npos);
    EXPECT_FALSE(xbase::trim(t->str("calorie")).empty());
    EXPECT_FALSE(xbase::trim(t->str("vd")).empty());
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfdbf5a"));
}

TEST_F(HeadCountScreen, NewReplacesTheTemplateByTheStandardsAndReopens) {
    work_template(counts);
    // The path's own standard, under its whole code; a parent's record
    // and the general one sort before it and are not taken.
    config("u ", xbase::pad_bytes(K("기준환경"), 20), "111", "pa33");
    config("u@", xbase::pad_bytes(K("기준환경"), 20), "", "gn44");
    config("u ", xbase::pad_bytes(K("기준환경"), 20), "1111 ", "el22");
    // A standard's file name is "sf", its code and "4a": "el22" gives sfel224a.dbf.
    make_template(base_ / "sfel224a.dbf", {{"9", "1 학년", 77}, {"9", "학생계", 77}});
    {
        auto t = Table::open(base_ / "sfel224a.dbf");
        t->go(1);
        t->remove();  // dropped by the pack
    }
    testsupport::RecordingScreens screens{core::screen::lbrowse};
    core::olist_mark("lb51", 1);
    lbase51& f = open(0);
    // An edit that is not yet saved. If closing the old screen still wrote its counters, 999 would
    // land in the new template in place of 77.
    f.spinner(kGrade1)->set_value(999);
    emit f.spinner(kGrade1)->value_edited(999);

    // The first step just shows the standard in the browser and lets go of the template. The
    // replacement waits for the focus to come back.
    f.press_button2();
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"lbrowse"});
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "basedata\\sfel224a.dbf");
    EXPECT_EQ(core::g().tdir(5), "el22");
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfdbf4a1"));

    // Focus on the "new" button carries the replacement out. A second screen takes over, and the
    // rest of the test goes through it instead of f.
    f.focus_returned(f.button2());
    lbase51* again = basedata::ui::current_lbase51();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, &f);
    EXPECT_TRUE(again->session().template_mode());
    // The chosen code is cleared, so a later step cannot take it for a pending choice.
    EXPECT_EQ(core::g().tdir(5), "");
    EXPECT_EQ(core::olist_state("lb51"), 1);
    EXPECT_EQ(shown(*again, kGrade1), 77);

    // The standard's rows, packed, with both tags; nothing of the replaced
    // template written into them.
    Table& t = xbase::WorkAreas::global().get("sfdbf4a1");
    EXPECT_EQ(t.record_count(), datastore::meal_count_rows().size() - 1);
    EXPECT_EQ(t.tags(), (std::vector<std::string>{"sfdbf4a1", "sfdbf4a1s"}));
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "1 학년"), 77);
    // The old template had 20 here and 1.5 in the total cost; zeros show that the rows come from
    // the standard.
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "2 학년"), 0);
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "B", " 총액"), 0);
    EXPECT_TRUE(testsupport::check_cdx_file(work_ / "sfdbf4a1.cdx").problems.empty());
}

// A parent's standard is no standard of this path: without a record for
// the whole code the general one is taken; the device is the fixed Korean
// one in either language.
class NewStandard : public HeadCountScreen, public ::testing::WithParamInterface<const char*> {};

// Runs once per language. The record under the English device name belongs to the right path and
// must still be passed over, so "gn44" is expected both times. No such table is made here, because
// the test ends at the request to the browser.
TEST_P(NewStandard, NewTakesTheGeneralStandardWhenThePathHasNoneOfItsOwn) {
    core::g().clanguage = GetParam();
    work_template(counts);
    config("u ", xbase::pad_bytes(K("기준환경"), 20), "111", "pa33");
    config("u ", xbase::pad_bytes("StandardSetting", 20), "1111 ", "en55");
    config("u@", xbase::pad_bytes(K("기준환경"), 20), "", "gn44");
    testsupport::RecordingScreens screens{core::screen::lbrowse};
    lbase51& f = open(0);
    f.press_button2();
    ASSERT_EQ(screens.codes(), std::vector<std::string>{"lbrowse"});
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "basedata\\sfgn444a.dbf");
    EXPECT_EQ(core::g().tdir(5), "gn44");
}

INSTANTIATE_TEST_SUITE_P(Languages, NewStandard, ::testing::Values("local", "english"));

TEST_F(HeadCountScreen, FocusBackElsewhereReopensTheTemplateAndReplacesNothing) {
    work_template(counts);
    // The 77 is a marker: it would show up in the work template if the standard were copied after
    // all.
    make_template(base_ / "sfdbf4a.dbf", {{"9", "1 학년", 77}});
    testsupport::RecordingScreens screens{core::screen::lbrowse};
    lbase51& f = open(0);
    f.press_button2();
    // The standard "dbf": the browser gets the base folder's table, not the
    // day table that is open under the same name.
    EXPECT_EQ(core::text_arg(screens.openings()[0].with, 0), "basedata\\sfdbf4a.dbf");
    EXPECT_FALSE(xbase::WorkAreas::global().used("sfdbf4a"));

    // Focus on another control counts as a refusal. The same screen opens its tables again and
    // goes on in template mode.
    f.focus_returned(f.spinner(kGrade1));
    EXPECT_TRUE(xbase::WorkAreas::global().used("sfdbf4a1"));
    EXPECT_TRUE(xbase::WorkAreas::global().used("sfdbf4a"));
    EXPECT_EQ(f.session().id, 0);
    f.spinner(kGrade1)->set_value(301);
    emit f.spinner(kGrade1)->value_edited(301);
    f.press_done();
    // The edit reaches the old template, and its total is 301 + 20 = 321, with the 20 that the
    // standard does not have.
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "1 학년"), 301);
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "학생계"), 321);
}

TEST_F(HeadCountScreen, RebuildKeepsTheTotalCostAndAsksForCountsOfAnEmptyTemplate) {
    work_template({{"9", "1 학년", 0}});
    // The earlier day supplies the starting point of the rebuild: a running total of 1000 and a
    // day counter of 3.
    day_rows("20030506", {{"9", "학생누계", 1.0}, {"B", "연급식회수", 3}});
    day_rows("20030507", {{"9", "1 학년", 40},
                          {"9", "학생계", 40},
                          {"9", "학생누계", 1.04},
                          {"B", " 총액", 55.5},
                          {"B", "위생원", 4},
                          {"B", "연급식회수", 4}});
    auto& g = core::g();
    // For a day, the caller provides the date, path and folders before opening.
    g.tymd(1) = std::string("20030507");
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = "basedata\\";
    g.tdir(2) = "workdata\\";
    lbase51& f = open(1, K("급식인원-학교.식당.1라인.중식.2003.5 / 7 (수)"));
    EXPECT_EQ(f.windowTitle().toStdString(), "급식인원-학교.식당.1라인.중식.2003.5 / 7 (수)");
    EXPECT_EQ(f.button1()->text().toStdString(), "기초");
    EXPECT_EQ(f.button2()->text().toStdString(), "삭제");
    EXPECT_EQ(shown(f, kRunning), 1040);
    EXPECT_EQ(f.spinner(kRunning)->font().pointSize(), 8);

    // Queued before the button is pressed, since the question appears during the rebuild: the
    // template has no persons.
    dialogs_->answer("[급식] 항목에 인원을 입력하십시오.", platform::Answer::ok);
    f.press_button1();
    EXPECT_EQ(shown(f, kGrade1), 0);
    EXPECT_EQ(shown(f, kWorkers), 0);
    // The total cost survives from the old rows, 55.5 in thousands. The other figures are made
    // anew: grade 1 and the workers from the template, the running total as 1000 + 0 and the day
    // counter as 3 + 1.
    EXPECT_EQ(shown(f, kTotalCost), 55500);
    EXPECT_EQ(shown(f, kRunning), 1000);
    EXPECT_EQ(shown(f, kDayCounter), 4);
    // The counts now typed become the template's.
    f.spinner(kGrade1)->set_value(30);
    emit f.spinner(kGrade1)->value_edited(30);
    f.press_done();
    // The rebuild has armed the copy into the template, so closing writes the 30 there too. The
    // day's running total becomes 1000 + 30, stored as 1.03.
    EXPECT_EQ(stock(work_ / "sfdbf4a1.dbf", "9", "1 학년"), 30);
    EXPECT_DOUBLE_EQ(stock(work_ / "sfdbf4a.dbf", "9", "학생누계", "20030507"), 1.03);
}

TEST_F(HeadCountScreen, AScreenOpenedAgainShowsOnlyTheNewOpeningsCounters) {
    work_template(counts);
    lbase51& first = open(0);
    EXPECT_FALSE(first.spinner(kGrade1)->isHidden());
    first.press_done();

    // A day of an empty template: no row, no counter, the question for counts.
    xbase::WorkAreas::global().close("sfdbf4a1");
    {
        auto t = Table::open(work_ / "sfdbf4a1.dbf", xbase::OpenMode::exclusive);
        t->zap();
    }
    auto& g = core::g();
    g.tymd(1) = std::string("20030507");
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = "basedata\\";
    g.tdir(2) = "workdata\\";
    // Here the question comes while the screen opens, so the answer must be waiting before open is
    // called.
    dialogs_->answer("[급식] 항목에 인원을 입력하십시오.", platform::Answer::ok);
    lbase51& day = open(1, K("급식인원-x"));
    // Grade 1 was visible in the first opening. Nothing of that may remain when the new day has no
    // rows to bind counters to.
    for (int i = 0; i < basedata::kCounters; ++i) EXPECT_TRUE(day.spinner(i)->isHidden()) << i;
    EXPECT_EQ(day.line_label(1, 1)->text(), "");
    EXPECT_EQ(day.button1()->text().toStdString(), "기초");
    EXPECT_TRUE(day.button1()->isEnabled());
    EXPECT_EQ(day.windowTitle().toStdString(), "급식인원-x");
    day.press_done();
    EXPECT_EQ(basedata::ui::current_lbase51(), nullptr);
}

}  // namespace
