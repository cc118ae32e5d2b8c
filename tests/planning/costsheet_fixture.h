#pragma once

// The cost sheet's day for the tests of the planning subsystem, on the day
// fixture. SheetFolder adds the tables the sheet reads besides the day
// fixture's (ldefine, lconfig, olist, the nutrient and intake tables of the
// base folder, the meal counts of the work folder, the sheet's scratch
// tables of tempx) and stores the set-up's defaults with the standard "el22"
// and the accounting year 2003. CostSheetDay seeds the cost-list day, the
// food ledger around it and a head count of 250, sets what a launcher hands
// over and scripts the dialogs; its TearDown releases the engine run, the
// window, the recording screens and every screen code noted in foreign_.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet.h"
#include "planning/costsheet_order.h"
#include "planning/day_fixture.h"
#include "planning/ledger.h"
#include "planning/register.h"
#include "planning/ui/menu12.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace costsheetfixture {

using dayfixture::config;
using Rows = std::vector<std::string>;

inline std::string trimmed(const std::string& s) { return std::string(xbase::trim(s)); }

inline constexpr const char* caption_utf8 = "경비계산--학교.식당.1라인.중식.   05 / 07 (수)";
inline constexpr const char* rebuild_question =
    "화면의 자료를 지우고,\r 식단짜기 자료를 사용하여 다시 작성합니다.";
inline constexpr const char* no_count_message = "[급식] 항목에 인원을 입력하십시오.";

class SheetFolder : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        settings_tables(true);
        make(base(), "sfdbf5s", datastore::table_def(Folder::base, "sfdbf5s"));
        make(base(), "sfel225a", datastore::table_def(Folder::base, "sf<standard>5a"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        for (const char* name :
             {"sfdbf21", "sfdbf241", "sfdbf242", "sfdbf25", "sfdbf26", "sfdbf27"})
            datastore::make_catalogue_template(tempx(), name);
        config("u@", "기준환경", "el22");
        config("e@", "회계기간", "2003");
    }
};

class CostSheetDay : public SheetFolder {
protected:
    void SetUp() override {
        SheetFolder::SetUp();
        seed_cost_day();
        seed_ledger(planning::StockKind::food);
        seed_counts();
        auto& g = core::g();
        g.tymd(1) = std::string(dayfixture::day);
        g.tymd(8) = std::string("24");
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        core::olist_mark("me12", 1);
        dialogs_ = std::make_unique<testsupport::DialogScript>();
    }
    void TearDown() override {
        run_.reset();
        close_sheet();
        screens_.reset();
        for (const auto& code : foreign_) core::unregister_screen(code);
        dialogs_.reset();
        DayFolder::TearDown();
    }

    // The head count the day starts with.
    virtual void seed_counts() { counts(250); }
    // The day's meal counts in the work folder: group 9 of `persons` and
    // the "총액" money row of group B.
    virtual void counts(double persons) {
        open_counts();
        auto& c = t("sfdbf4a");
        auto row = [&](const char* name, const char* std1, const char* ssort, double v) {
            c.append_blank();
            put_date(c, dayfixture::day);
            c.replace("foodstuffs", dayfixture::cp(name));
            c.replace("std1", std1);
            c.replace("ssort", ssort);
            c.replace("stock", v);
        };
        row("1 학년", "1+", "9", persons);
        row("총액", "0$", "B", 0);
    }
    void open_counts() {
        if (!areas().used("sfdbf4a"))
            areas().use(work(), "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
    }

    // What the day chooser leaves for a copy from another day: one line of
    // 죽 with 2 kg of 쌀 at 2000, and its cost row.
    static void chooser_copy() {
        auto& lines = t("sfdbf21");
        lines.append_blank();
        lines.replace("menu", dayfixture::cp("죽"));
        put_key(lines, dayfixture::key("쌀", "일반미"));
        lines.replace("mass", 2.0);
        lines.replace("uprice", 2000.0);
        lines.replace("price", 4000.0);
        lines.replace("ssort", "1");
        auto& costs = t("sfdbf241");
        costs.append_blank();
        put_key(costs, dayfixture::key("쌀", "일반미"));
        costs.replace("fss", dayfixture::cp("쌀"));
        costs.replace("mass", 2.0);
        costs.replace("uprice", 2000.0);
        costs.replace("price", 4000.0);
        costs.replace("ssort", "1");
    }

    // The rows of a day in a cost-list table: "name mass price [id2]", in
    // stored order.
    static Rows day_costs(xbase::Table& tb, const std::string& date) {
        Rows out;
        for (std::uint32_t rec = 1; rec <= tb.record_count(); ++rec) {
            tb.go(rec);
            if (tb.deleted() || tb.str("yyyy") + tb.str("mm") + tb.str("dd") != date) continue;
            out.push_back(dayfixture::name_of(tb.str("foodstuffs")) + " " +
                          trimmed(tb.str("mass")) + " " + trimmed(tb.str("price")) + " [" +
                          tb.str("id2") + "]");
        }
        return out;
    }

    // Two fields, trimmed, of the first live row of a table holding the
    // foodstuff key `k`; "none" when no row holds it.
    static std::string row_of(std::string_view alias, const std::string& k, const char* first,
                              const char* second) {
        auto& tb = t(alias);
        for (std::uint32_t rec = 1; rec <= tb.record_count(); ++rec) {
            tb.go(rec);
            if (!tb.deleted() &&
                tb.str("foodstuffs") + tb.str("std1") + tb.str("std2") + tb.str("unit") == k)
                return trimmed(tb.str(first)) + " " + trimmed(tb.str(second));
        }
        return "none";
    }

    // ---- The engine without the window

    // A run opened on the day, in the list order it finds stored.
    planning::CostSheetRun& start_run() {
        run_ = std::make_unique<planning::CostSheetRun>();
        run_->open(xbase::K(caption_utf8), "menu1100");
        return *run_;
    }
    // A run opened on the day in list order `order`.
    planning::CostSheetRun& open_run(int order = 1) {
        planning::store_list_order(order);
        return start_run();
    }
    static std::string total(const planning::CostSheetRun& run) {
        return trimmed(run.sheet().text3);
    }

    // ---- The window

    // The subsystem's own registration; of the codes given, those nobody
    // had registered before are forgotten again at the end of the test.
    void register_planning(std::initializer_list<std::string_view> forget) {
        for (auto code : forget)
            if (!core::screen_registered(code)) foreign_.emplace_back(code);
        planning::register_screens();
    }
    static planning::ui::menu12* show_sheet() {
        core::open_screen(core::screen::menu12, {xbase::K(caption_utf8), std::string("menu1100")});
        return planning::ui::current_menu12();
    }
    static void close_sheet() {
        if (auto* s = planning::ui::current_menu12()) s->release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void activate(QWidget* w) {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }

    testsupport::ScriptedDialogs& dialogs() { return **dialogs_; }

    std::unique_ptr<testsupport::DialogScript> dialogs_;
    std::unique_ptr<planning::CostSheetRun> run_;
    std::unique_ptr<testsupport::RecordingScreens> screens_;
    std::vector<std::string> foreign_;  // screen codes to unregister at the end
};

}  // namespace costsheetfixture
