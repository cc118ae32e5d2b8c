// The daily cost sheet on the fixture's day: the opening that builds the day
// from the plan, the head count, the closing that saves, posts and
// publishes, the combined view, the focus-return error retry and the reload.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/defaults.h"
#include "datastore/morva_ini.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_fixture.h"
#include "planning/day_fixture.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "platform/ini.h"
#include "support/form_size.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace {

namespace fs = std::filesystem;
using costsheetfixture::caption_utf8;
using costsheetfixture::config;
using costsheetfixture::no_count_message;
using costsheetfixture::rebuild_question;
using costsheetfixture::Rows;
using costsheetfixture::trimmed;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;
using xbase::K;

// A head-count screen for the registry: it enters itself as open and can
// "close" with a head count written into the day's meal counts.
struct HeadCountScreen {
    int opened = 0, closed = 0;
    double writes_on_open = -1;  // >= 0: the template gives this many persons
    std::function<void(double)> write;
    int open_now() const { return opened - closed; }
};

class CostSheetDay : public costsheetfixture::CostSheetDay {
protected:
    void TearDown() override {
        close_sheet();
        core::unregister_screen(core::screen::lbase51);
        core::unregister_screen(core::screen::menu12);
        costsheetfixture::CostSheetDay::TearDown();
    }
    // The tests give the day its head count themselves, or the head-count
    // screen does.
    void seed_counts() override {}

    // A folder under workdata holding the common tables a copy needs.
    fs::path common_folder(const std::string& name,
                           std::vector<const char*> tables = {"sfdbf22", "sfdbf4a"}) {
        const fs::path p = work() / name / "2003";
        fs::create_directories(p);
        for (const char* tb : tables)
            make(p, tb, datastore::table_def(datastore::Folder::work, tb));
        return p;
    }

    HeadCountScreen& head_count_screen() {
        hc_.write = [this](double persons) { counts(persons); };
        core::register_screen(core::screen::lbase51, [this](const core::ScreenArgs&) {
            ++hc_.opened;
            core::register_open_screen("lb51", [this] {
                ++hc_.closed;
                core::forget_open_screen("lb51");
            });
            if (hc_.writes_on_open >= 0 && hc_.opened == 1) hc_.write(hc_.writes_on_open);
        });
        return hc_;
    }

    planning::ui::menu12* open_sheet() {
        register_planning({core::screen::menu11, core::screen::menu31});
        return show_sheet();
    }

    // The rows of a day in a folder's sfdbf22: "name mass price [id2]", in
    // stored order.
    static Rows cost_rows(const fs::path& folder, const std::string& date) {
        auto tb = xbase::Table::open(folder / "sfdbf22.dbf");
        return day_costs(*tb, date);
    }
    static Rows dates_of(const fs::path& folder) {
        auto tb = xbase::Table::open(folder / "sfdbf22.dbf");
        Rows out;
        for (std::uint32_t rec = 1; rec <= tb->record_count(); ++rec) {
            tb->go(rec);
            if (!tb->deleted()) out.push_back(tb->str("yyyy") + tb->str("mm") + tb->str("dd"));
        }
        return out;
    }
    static double day_total(const fs::path& folder) {
        auto tb = xbase::Table::open(folder / "sfdbf4a.dbf");
        for (std::uint32_t rec = 1; rec <= tb->record_count(); ++rec) {
            tb->go(rec);
            if (!tb->deleted() && trimmed(tb->str("foodstuffs")) == K("총액"))
                return tb->num("stock");
        }
        return -1;
    }
    // The day's meal-use rows of a ledger file: "name output".
    static Rows meal_use(const fs::path& folder) {
        auto tb = xbase::Table::open(folder / "sfdbf4.dbf");
        Rows out;
        for (std::uint32_t rec = 1; rec <= tb->record_count(); ++rec) {
            tb->go(rec);
            if (tb->deleted() || tb->str("yyyy") + tb->str("mm") + tb->str("dd") != dayfixture::day)
                continue;
            if (trimmed(tb->str("smemo")) != K("급식")) continue;
            out.push_back(name_of(tb->str("foodstuffs")) + " " + trimmed(tb->str("output")));
        }
        return out;
    }
    static std::vector<double> servings() {
        std::vector<double> out;
        auto& p = t("sfdbf1");
        for (std::uint32_t rec = 1; rec <= p.record_count(); ++rec) {
            p.go(rec);
            if (!p.deleted()) out.push_back(p.num("man"));
        }
        return out;
    }

    HeadCountScreen hc_;
};

// ---- The road of a day: built at opening, saved and published at closing

TEST_F(CostSheetDay, OpensBuildsAndPublishesTheDay) {
    counts(250);
    config("p@", "공통경로일지", "common1");
    config("p@", "공통경로발주", "order1");
    config("o ", "사전발주일자", "2", dayfixture::path_code);
    planning::store_list_order(1);  // "가나다순": by key, class "1" first
    const fs::path common1 = common_folder("common1");
    const fs::path order1 = common_folder("order1");
    head_count_screen();

    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle().toStdString(), caption_utf8);
    testsupport::expect_laid_out_size(sheet, {1010, 640});
    EXPECT_EQ(hc_.opened, 0);  // the day has its counts
    EXPECT_EQ(sheet->order_box()->count(), 4);
    EXPECT_EQ(trimmed(xbase::from_cp949(sheet->run().sheet().text3)), "85625");
    EXPECT_EQ(trimmed(sheet->count_box()->text().toStdString()), "250");
    // The first focus does nothing: the order control's code stands.
    EXPECT_EQ(sheet->run().sheet().id3, 11);
    sheet->focus_returned();
    EXPECT_EQ(sheet->run().sheet().id3, 11);

    sheet->press_close();
    EXPECT_TRUE(sheet->released());
    const Rows day_rows = {"대파 3.750 5625.00 [1111 ]", "쌀 25.000 50000.00 [1111 ]",
                           "두부 10.000 30000.00 [1111 ]"};
    EXPECT_EQ(cost_rows(work(), dayfixture::day), day_rows);
    EXPECT_DOUBLE_EQ(day_total(work()), 85.625);
    EXPECT_EQ(cost_rows(common1, dayfixture::day), day_rows);
    EXPECT_EQ(cost_rows(order1, "20030505"), day_rows);
    EXPECT_TRUE(cost_rows(order1, dayfixture::day).empty());
    EXPECT_DOUBLE_EQ(day_total(common1), 85.625);
    EXPECT_EQ(meal_use(work()), (Rows{"대파 3.750", "쌀 25.000", "두부 10.000"}));
    EXPECT_TRUE(datastore::window_position("menu12").has_value());
    EXPECT_EQ(core::olist_state("me12"), 0);
    EXPECT_FALSE(core::is_screen_open("me12"));
    // The main toolbar's absence lasted only as long as the sheet.
    EXPECT_EQ(core::text_of(core::g().tymd(2)), "");
}

// ---- The common folders and the order date

struct FolderCase {
    const char* label;
    const char* dayrep;        // folder name of the day-report kind ("": none)
    const char* order;         // of the order kind
    const char* preorder;      // modelid of the pre-order record (nullptr: none)
    const char* preorder_id2;  // its id2
    const char* upper;         // upper in/out record (nullptr: none)
    const char* order_date;    // date of the copy in the order folder ("": no copy there)
    bool dayrep_copy;
    bool upper_posting;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class Publishing : public CostSheetDay, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(Publishing, CopiesWhereTheFoldersSay) {
    const FolderCase& c = GetParam();
    counts(250);
    if (*c.dayrep) config("p@", "공통경로일지", c.dayrep);
    if (*c.order) config("p@", "공통경로발주", c.order);
    if (c.preorder) config("o ", "사전발주일자", c.preorder, c.preorder_id2);
    if (c.upper) config("p@", "상위경로입출", c.upper);
    const fs::path common1 = common_folder("common1");
    const fs::path order1 = common_folder("order1");
    const fs::path upper1 = common_folder("upper1", {"sfdbf4", "sfdbf41"});

    planning::CostSheetRun run;
    run.open(K(caption_utf8), "menu1100");
    run.close(QPoint(10, 20));

    EXPECT_EQ(!cost_rows(common1, dayfixture::day).empty(), c.dayrep_copy);
    Rows want_order;
    if (*c.order_date) want_order.push_back(c.order_date);
    Rows order_dates;
    for (const auto& d : dates_of(order1))
        if (order_dates.empty() || order_dates.back() != d) order_dates.push_back(d);
    EXPECT_EQ(order_dates, want_order);
    EXPECT_EQ(!meal_use(upper1).empty(), c.upper_posting);
    EXPECT_TRUE(run.published().missing.empty());
    EXPECT_EQ(datastore::window_position("menu12"), (datastore::WindowPosition{10, 20}));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Publishing,
    ::testing::Values(
        FolderCase{"two", "common1", "order1", "2", "1111 ", nullptr, "20030505", true, false},
        FolderCase{"minus_two", "common1", "order1", "-2", "1111 ", nullptr, "20030505", true,
                   false},
        FolderCase{"one_point_nine", "", "order1", "1.9", "1111 ", nullptr, "20030506", false,
                   false},
        FolderCase{"zero", "", "order1", "0", "1111 ", nullptr, "20030507", false, false},
        FolderCase{"no_record", "", "order1", nullptr, "", nullptr, "20030507", false, false},
        FolderCase{"only_at_record", "", "order1", "2", "@", nullptr, "20030507", false, false},
        FolderCase{"same_folders", "common1", "common1", "2", "1111 ", nullptr, "", true, false},
        FolderCase{"order_unset", "common1", "", "2", "1111 ", nullptr, "", true, false},
        FolderCase{"upper_empty_name", "", "", nullptr, "", "", "", false, false},
        FolderCase{"upper", "", "", nullptr, "", "upper1", "", false, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CostSheetDay, SkipsACommonFolderThatIsTheWorkFolder) {
    // The work folder is itself workdata\common1\2003\, which the day-report
    // kind names: no copy is made there, and the order copy still is.
    counts(250);
    config("p@", "공통경로일지", "common1");
    config("p@", "공통경로발주", "order1");
    const fs::path order1 = common_folder("order1");
    const fs::path own = work() / "common1" / "2003";
    fs::create_directories(own);
    areas().close_all();
    for (const auto& e : fs::directory_iterator(work()))
        if (e.is_regular_file()) fs::copy_file(e.path(), own / e.path().filename());
    areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    core::g().tdir(2) = "workdata\\common1\\2003\\";

    planning::CostSheetRun run;
    run.open(K(caption_utf8), "menu1100");
    run.close(std::nullopt);
    EXPECT_EQ(run.published().written, (std::vector<std::string>{"workdata\\order1\\2003\\"}));
    EXPECT_EQ(cost_rows(own, dayfixture::day).size(), 3u);  // its own save, once
    EXPECT_EQ(cost_rows(order1, dayfixture::day).size(), 3u);
}

TEST_F(CostSheetDay, AMissingCommonTableIsReportedAndTheClosingGoesOn) {
    counts(250);
    config("p@", "공통경로일지", "common1");
    config("p@", "공통경로발주", "order1");
    common_folder("common1", {"sfdbf4a"});  // no sfdbf22
    const fs::path order1 = common_folder("order1");
    dialogs().answer(platform::Answer::ok);

    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->press_close();
    ASSERT_EQ(dialogs().message_texts().size(), 1u);
    EXPECT_NE(dialogs().message_texts()[0].find("workdata\\common1\\2003\\sfdbf22.dbf"),
              std::string::npos);
    EXPECT_EQ(cost_rows(order1, dayfixture::day).size(), 3u);
    EXPECT_TRUE(datastore::window_position("menu12").has_value());
    EXPECT_EQ(core::olist_state("me12"), 0);
}

// ---- The head count

TEST_F(CostSheetDay, ADayWithoutCountsWhoseTemplateGivesPersonsDoesNotWait) {
    auto& hc = head_count_screen();
    hc.writes_on_open = 250;
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(hc.opened, 1);
    EXPECT_EQ(sheet->run().sheet().id3, 12);
    EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(CostSheetDay, AHeadCountTakenOnReturnSetsTheServingsAndAsks) {
    auto& hc = head_count_screen();
    hc.writes_on_open = 0;  // the template gives nobody
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(hc.opened, 2);
    EXPECT_EQ(hc.open_now(), 1);  // the first one was closed for the second
    EXPECT_EQ(sheet->run().sheet().id3, 5);
    sheet->focus_returned();  // the first focus
    EXPECT_EQ(sheet->run().sheet().id3, 42);
    EXPECT_TRUE(dialogs().asked().empty());

    // The screen closes with 300 persons: the rebuild is offered, Cancel first.
    auto& c = t("sfdbf4a");
    for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
        c.go(rec);
        if (c.str("ssort") == "9") c.replace("stock", 300.0);
    }
    dialogs().answer(rebuild_question, platform::Answer::cancel);
    // The sheet brought to the front while the head-count screen is still
    // open waits for it: nothing is asked or taken.
    sheet->focus_returned();
    EXPECT_TRUE(dialogs().asked().empty());
    EXPECT_EQ(servings(), (std::vector<double>{250, 250}));
    EXPECT_EQ(sheet->run().sheet().id3, 42);
    core::close_open_screen("lb51");
    sheet->focus_returned();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].default_answer, platform::Answer::cancel);
    EXPECT_EQ(dialogs().asked()[0].title, "morva95");
    EXPECT_EQ(servings(), (std::vector<double>{300, 300}));
    EXPECT_EQ(sheet->run().sheet().id3, 0);
    EXPECT_FALSE(sheet->released());
    // Cancel left the lines as they were (250 persons).
    EXPECT_EQ(trimmed(xbase::from_cp949(sheet->run().sheet().text3)), "85625");

    // OK rebuilds the day from the plan at 300.
    dialogs().answer(rebuild_question, platform::Answer::ok);
    sheet->press_rebuild();
    EXPECT_EQ(trimmed(xbase::from_cp949(sheet->run().sheet().text3)), "102750");
}

TEST_F(CostSheetDay, AHeadCountOfZeroEndsTheSheetSavingAsUsual) {
    auto& hc = head_count_screen();
    hc.writes_on_open = 0;
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    // Activated again and again while the head-count screen is open, the
    // sheet stays: the user has not typed the count yet.
    for (int i = 0; i < 3; ++i) sheet->focus_returned();
    EXPECT_FALSE(sheet->released());
    EXPECT_TRUE(dialogs().asked().empty());
    dialogs().answer(no_count_message, platform::Answer::ok);
    core::close_open_screen("lb51");
    sheet->focus_returned();
    EXPECT_TRUE(sheet->released());
    EXPECT_EQ(cost_rows(work(), dayfixture::day).size(), 3u);
    EXPECT_EQ(core::olist_state("me12"), 0);
    EXPECT_EQ(planning::ui::current_menu12(), nullptr);
}

// ---- The combined view

TEST_F(CostSheetDay, TheCombinedViewIsReadOnlyAndChangesNothingButThePosition) {
    // The combined folder holds what two member paths published.
    const fs::path combined =
        common_folder("comb", {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4a", "sfdbf4", "sfdbf41"});
    {
        auto tb = xbase::Table::open(combined / "sfdbf22.dbf");
        for (const char* code : {"1111 ", "1112 "}) {
            tb->append_blank();
            put_date(*tb, dayfixture::day);
            put_key(*tb, key("쌀", "일반미"));
            tb->replace("fss", cp("쌀"));
            tb->replace("mass", 5.0);
            tb->replace("uprice", 2000.0);
            tb->replace("price", 10000.0);
            tb->replace("ssort", "1");
            tb->replace("id2", code);
        }
    }
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root())) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string();
            if (name.rfind("lconfig", 0) == 0 || name.rfind("olist", 0) == 0 ||
                e.path().parent_path().filename() == "tempx")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            files[fs::relative(e.path(), root()).string()] = s.str();
        }
        return files;
    };
    auto& hc = head_count_screen();
    core::g().tdata(7) = std::string("1111@");
    core::g().tdir(2) = "workdata\\comb\\2003\\";
    areas().close_all();
    areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    for (const std::string& alias : areas().aliases()) areas().get(alias).commit();
    const auto before = snapshot();
    EXPECT_EQ(hc.opened, 0);
    EXPECT_EQ(xbase::Table::open(combined / "sfdbf2.dbf")->record_count(), 0u);  // nothing built
    EXPECT_EQ(sheet->order_box()->count(), 3);
    EXPECT_EQ(sheet->cost_grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(sheet->from_button()->isHidden());
    EXPECT_EQ(trimmed(xbase::from_cp949(sheet->run().sheet().text3)), "20000");
    sheet->focus_returned();
    EXPECT_TRUE(dialogs().asked().empty());
    sheet->press_close();
    areas().close_all();
    const auto after = snapshot();
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second != bytes) changed.push_back(name);
    }
    EXPECT_EQ(changed, std::vector<std::string>{});
    areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    EXPECT_TRUE(datastore::window_position("menu12").has_value());
}

// ---- The order control and the focus-return steps

TEST_F(CostSheetDay, TheOrderControlHoldsItsCodeAndStoresTheChoice) {
    counts(250);
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    auto& run = sheet->run();
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(sheet->order_box(), &in);
    EXPECT_EQ(run.sheet().id3, 12);
    QApplication::sendEvent(sheet->order_box(), &out);
    EXPECT_EQ(run.sheet().id3, 0);

    // Into dish order and back: the day cost list is rebuilt from the lines
    // when dish order is left, and the choice is stored.
    sheet->choose_order(4);
    EXPECT_EQ(planning::list_order_setting(false), 4);
    EXPECT_EQ(run.sheet().id3, 14);
    sheet->choose_order(1);
    EXPECT_EQ(planning::list_order_setting(false), 1);
    EXPECT_EQ(sheet->order_box()->currentIndex(), 0);
    EXPECT_EQ(cost_rows(work(), dayfixture::day).size(), 3u);
}

TEST_F(CostSheetDay, AGoneRowIsRetriedOnceOnTheLastRow) {
    counts(250);
    planning::CostSheetRun run;
    run.open(K(caption_utf8), "menu1100");
    int calls = 0;
    std::vector<std::uint32_t> rows_seen;
    int failures = 1;
    run.set_hooks({[&] {
                       ++calls;
                       rows_seen.push_back(run.rec1);
                       if (failures-- > 0)
                           throw xbase::Error(planning::record_out_of_range, "gone");
                   },
                   nullptr});
    run.rec1 = 99;
    run.sheet().id3 = 1;
    EXPECT_TRUE(run.focus_returned());
    EXPECT_EQ(calls, 2);
    auto& w = t("sfdbf24");
    w.set_order("sfdbf24");
    w.go_bottom();
    EXPECT_EQ(rows_seen, (std::vector<std::uint32_t>{99, w.recno()}));
    EXPECT_EQ(run.sheet().id3, 0);

    // A second error 5 goes on to the error dialog.
    failures = 2;
    run.sheet().id3 = 1;
    EXPECT_THROW(run.focus_returned(), xbase::Error);
    // Other errors are not retried.
    calls = 0;
    run.set_hooks({[&] {
                       ++calls;
                       throw xbase::Error(xbase::errc::file_io, "disk");
                   },
                   nullptr});
    run.sheet().id3 = 1;
    EXPECT_THROW(run.focus_returned(), xbase::Error);
    EXPECT_EQ(calls, 1);
    run.close(std::nullopt);
}

TEST_F(CostSheetDay, AnErrorTheSheetDoesNotAbsorbGoesToTheErrorDialogOnce) {
    counts(250);
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    struct Reported {
        int number;
        std::string operation;
        std::string message;
    };
    std::vector<Reported> reported;
    const auto saved = core::windows().report_error;
    core::windows().report_error = [&](int number, std::string_view operation, int,
                                       std::string_view message) {
        reported.push_back({number, std::string(operation), std::string(message)});
    };
    sheet->run().set_hooks({[] { throw xbase::Error(xbase::errc::file_io, "disk"); }, nullptr});
    sheet->run().sheet().id3 = 1;
    sheet->focus_returned();
    core::windows().report_error = saved;
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, xbase::errc::file_io);
    EXPECT_EQ(reported[0].operation, "focus_returned");
    EXPECT_EQ(reported[0].message, "disk");
    // The sheet stays open for the user to go on or close.
    EXPECT_EQ(planning::ui::current_menu12(), sheet);
}

TEST_F(CostSheetDay, ACopyFromAnotherDateIsPastedOnce) {
    counts(250);
    planning::CostSheetRun run;
    run.open(K(caption_utf8), "menu1100");
    // The chooser left one line and one cost row of another day.
    chooser_copy();
    auto& lines = t("sfdbf21");
    auto& costs = t("sfdbf241");

    run.sheet().id3 = 2;
    ASSERT_TRUE(run.focus_returned());
    EXPECT_EQ(run.sheet().id3, 2);
    EXPECT_EQ(cost_rows(work(), dayfixture::day), (Rows{"쌀 2.000 4000.00 [1111 ]"}));
    EXPECT_EQ(trimmed(xbase::from_cp949(run.sheet().text3)), "4000");
    EXPECT_EQ(lines.record_count(), 0u);
    EXPECT_EQ(costs.record_count(), 0u);
    // Returning again reloads but pastes nothing more.
    ASSERT_TRUE(run.focus_returned());
    EXPECT_EQ(cost_rows(work(), dayfixture::day), (Rows{"쌀 2.000 4000.00 [1111 ]"}));
    run.close(std::nullopt);
}

TEST_F(CostSheetDay, LosingTheFocusForTheStockWindowPostsTheStoredDay) {
    counts(250);
    planning::CostSheetRun run;
    run.open(K(caption_utf8), "menu1100");
    // The opening wrote the day cost list in the stored list order, "식품재료순"
    // when none is stored: the order the day first uses its foodstuffs.
    EXPECT_EQ(cost_rows(work(), dayfixture::day),
              (Rows{"쌀 25.000 50000.00 [1111 ]", "대파 3.750 5625.00 [1111 ]",
                    "두부 10.000 30000.00 [1111 ]"}));
    // The stored day cost list changed since the opening posted it.
    auto& c = t("sfdbf22");
    for (std::uint32_t rec = 1; rec <= c.record_count(); ++rec) {
        c.go(rec);
        if (name_of(c.str("foodstuffs")) == "두부") c.replace("mass", 7.0);
    }
    auto posted = [&] {
        Rows r = meal_use(work());
        std::sort(r.begin(), r.end());
        return r;
    };
    run.sheet().id3 = 3;  // another code posts nothing
    EXPECT_TRUE(run.focus_lost());
    EXPECT_EQ(posted(), (Rows{"대파 3.750", "두부 10.000", "쌀 25.000"}));
    run.sheet().id3 = 41;
    EXPECT_TRUE(run.focus_lost());
    EXPECT_EQ(posted(), (Rows{"대파 3.750", "두부 7.000", "쌀 25.000"}));
    EXPECT_EQ(core::text_of(core::g().tymd(2)), "");
    EXPECT_EQ(run.sheet().id3, 41);
    run.focus_returned();  // nothing on the way back; the code stays
    EXPECT_EQ(run.sheet().id3, 41);
    run.close(std::nullopt);
}

// ---- Another day, the hide button and the calculator

TEST_F(CostSheetDay, ADayButtonsCloseSavesPostsWithoutRollingAndReopens) {
    counts(250);
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    // What the previous-day button hands over before it releases the sheet.
    const std::string caption = K("경비계산--학교.식당.1라인.중식.   05 / 06 (화)");
    auto& g = core::g();
    g.tymd(1) = std::string("20030506");
    g.tymd(8) = std::string("23");
    g.tymd(2) = std::string("beforedate");
    g.tymd(3) = caption;
    g.tymd(4) = std::string("menu1100");
    sheet->press_close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The day was saved and its meal use posted; the later carried rows of
    // 20030508 were not rolled (a full roll would rewrite them).
    EXPECT_EQ(cost_rows(work(), dayfixture::day).size(), 3u);
    EXPECT_EQ(meal_use(work()).size(), 3u);
    Rows carried_0508;
    for (const auto& row : dump(planning::ledger_alias))
        if (row.rfind("20030508", 0) == 0 && row.find("이월") != std::string::npos)
            carried_0508.push_back(row);
    EXPECT_EQ(carried_0508, (Rows{"20030508 쌀 이월 0.000 0.000 30.000 [     ]",
                                  "20030508 두부 이월 0.000 0.000 12.000 [     ]"}));

    auto* next = planning::ui::current_menu12();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, sheet);
    EXPECT_EQ(next->windowTitle().toStdString(), xbase::from_cp949(caption));
    EXPECT_EQ(next->run().sheet().ymd1, "20030506");
    EXPECT_EQ(next->run().menua, "menu1100");
    EXPECT_EQ(core::olist_state("me12"), 1);
    for (int i : {2, 3, 4}) EXPECT_EQ(core::text_of(g.tymd(i)), "") << i;
}

TEST_F(CostSheetDay, TheHideButtonKeepsTheSheetOpenUntilTheRegistryClosesIt) {
    counts(250);
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    sheet->hide_button()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->released());
    EXPECT_TRUE(core::is_screen_open("me12"));
    EXPECT_TRUE(cost_rows(work(), dayfixture::day).size() == 3u);
    core::close_open_screen("me12");  // as the main menu's close-all does
    EXPECT_TRUE(sheet->released());
    EXPECT_EQ(core::olist_state("me12"), 0);
    EXPECT_TRUE(datastore::window_position("menu12").has_value());
}

TEST_F(CostSheetDay, TheCalculatorIsStartedOrExplained) {
    counts(250);
    auto* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    // The default program is not there.
    dialogs().answer("Available on Windows95", platform::Answer::ok);
    sheet->calculator_button()->click();
    EXPECT_EQ(dialogs().message_texts().size(), 1u);
    // A program on the search path starts without a word.
    ASSERT_TRUE(
        platform::WritePrivStr("OfficeFile", "Calculator", "true", datastore::morva_ini_path()));
    sheet->calculator_button()->click();
    EXPECT_EQ(dialogs().message_texts().size(), 1u);
}

}  // namespace
