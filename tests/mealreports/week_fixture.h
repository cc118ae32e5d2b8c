#pragma once

// One kitchen's week for the tests of the meal-service reports: the day
// fixture's program folder (work path "1111 ") with the settings tables,
// `olist`, the meal counts `sfdbf4a` and the saved plans `sfrep2` of the
// work folder and the sheet template tempx\sfrep21; the week of 2003-05-07
// (Sunday 05/04 to Saturday 05/10) handed over as the planning launcher
// does, the day plans open under "sfdbf1". Names are UTF-8, stored CP949.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "datastore/morva_ini.h"
#include "mealreports/weekplan_screen.h"
#include "planning/day_fixture.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace weekfixture {

namespace fs = std::filesystem;
using dayfixture::cp;
using dayfixture::key;

inline constexpr const char* sunday = "20030504";
inline constexpr const char* monday = "20030505";
inline constexpr const char* tuesday = "20030506";
inline constexpr const char* wednesday = "20030507";
inline constexpr const char* thursday = "20030508";
inline constexpr const char* friday = "20030509";
inline constexpr const char* saturday = "20030510";

class WeekFolder : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        settings_tables(true);
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        make(work(), "sfrep2", datastore::table_def(Folder::work, "sfrep2"));
        datastore::make_catalogue_template(tempx(), "sfrep21");
        open_week_tables(work());
        auto& g = core::g();
        g.ldata(1) = cp("한빛초등학교");
        hand_off(dayfixture::path_code, "workdata\\");
    }

    // The week's hand-off values as the launcher sets them.
    static void hand_off(const std::string& code, const std::string& folder) {
        auto& g = core::g();
        g.ymd(1) = "2003";
        g.ymd(2) = "05";
        g.ymd(3) = "07";
        core::ymdc().lymdc2();
        g.tdata(7) = code;
        g.tdir(1) = "basedata\\";
        g.tdir(2) = folder;
        g.tdir(3) = "sfdbf";
        g.tdir(4) = "workdata\\";
    }

    // The tables a week is built from, open under their aliases.
    void open_week_tables(const fs::path& folder) {
        const auto sh = xbase::OpenMode::shared;
        areas().use(folder, "sfdbf1", "sfdbf1", sh, "sfdbf1");
        areas().use(folder, "sfdbf22", "sfdbf22", sh, "sfdbf22");
        areas().use(folder, "sfdbf4a", "sfdbf4a", sh, "sfdbf4a");
        areas().use(base(), "sfdbf5", "sfdbf5", sh, "sfdbf5");
    }

    static void dish_on(const std::string& date, int n, const std::string& dish,
                        const std::string& id2 = dayfixture::path_code) {
        auto& p = t("sfdbf1");
        p.append_blank();
        put_date(p, date);
        p.replace("n", (n < 10 ? " " : "") + std::to_string(n));
        p.replace("menu", cp(dish));
        p.replace("id2", id2);
        p.flush();
    }
    // A cost line: foodstuff key, short name, quantity in its unit, unit
    // price, price, class.
    static void cost(const std::string& date, const std::string& k, const std::string& fss,
                     double mass, double uprice, double price, const std::string& ssort,
                     const std::string& id2 = dayfixture::path_code) {
        auto& c = t("sfdbf22");
        c.append_blank();
        put_date(c, date);
        put_key(c, k);
        c.replace("fss", cp(fss));
        c.replace("mass", mass);
        c.replace("uprice", uprice);
        c.replace("price", price);
        c.replace("ssort", ssort);
        c.replace("id2", id2);
        c.flush();
    }
    // A meal-count row: category, std1 (counter digit and role), group, count.
    static void count(const std::string& date, const std::string& category, const std::string& std1,
                      const std::string& group, double stock,
                      const std::string& id2 = dayfixture::path_code) {
        auto& c = t("sfdbf4a");
        c.append_blank();
        put_date(c, date);
        c.replace("foodstuffs", cp(category));
        c.replace("std1", cp(std1));
        c.replace("ssort", group);
        c.replace("stock", stock);
        c.replace("id2", id2);
        c.flush();
    }
    // Persons fed, money per person and the day's total (in thousands).
    static void counts(const std::string& date, double fed, double per_person, double total,
                       const std::string& id2 = dayfixture::path_code) {
        count(date, "1 학년", "1+", "9", fed, id2);
        count(date, "일인당", "5$", "B", per_person, id2);
        count(date, " 총액", "4$", "B", total, id2);
    }
    // A foodstuff of the master with its kg per unit and calories.
    static void master(const std::string& k, double mass, double calorie) {
        auto& f = t("sfdbf5");
        f.append_blank();
        put_key(f, k);
        f.replace("mass", mass);
        f.replace("calorie", calorie);
        f.flush();
    }
    // A work-path tree record.
    static void tree(const char* id1, const std::string& code, const std::string& name) {
        auto& lc = t("lconfig");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", cp("작업경로"));
        lc.replace("id2", code);
        lc.replace("model", cp(name));
        lc.flush();
    }
    static void setting(const char* id1, const std::string& device, const std::string& id2,
                        const std::string& model, const std::string& modelid) {
        auto& lc = t("lconfig");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", cp(device));
        lc.replace("id2", id2);
        lc.replace("model", cp(model));
        lc.replace("modelid", cp(modelid));
        lc.flush();
    }

    // A dialog nobody expected fails the test instead of waiting for a user.
    testsupport::DialogScript no_dialogs_;
};

// A wait for the print hand-off that never waits.
class AtOnceWait : public printrunner::WaitObserver {
public:
    void waiting() override {}
    bool cancelled() override { return false; }
    void done() override {}
};

// A print route to a stand-in runner in `bin` that ends at once: the job it
// is handed stays in the program folder for the test to read or render.
struct QuietRunner {
    QuietRunner() {
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        route.observer = &no_wait;
        route.runner_folder = bin.path();
    }
    testsupport::ScratchDir bin;
    AtOnceWait no_wait;
    mealreports::PrintRoute route;
};

// A stand-in spreadsheet program `program`, set as the Excel program: it
// writes the arguments it is started with, "[arg]" a line, into `seen`.
inline void recording_spreadsheet(const fs::path& program, const fs::path& seen) {
    testsupport::write_file(
        program, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + seen.string() +
                     ".part'\nmv '" + seen.string() + ".part' '" + seen.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", program.string()));
}

// Waits up to two seconds for a started program to leave `file`.
inline void wait_for_file(const fs::path& file) {
    for (int i = 0; i < 100 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The one question asked: OK and Cancel, the question icon, Cancel the
// default, under the program's name.
inline void expect_one_ok_cancel_question(testsupport::DialogScript& dialogs) {
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].buttons, platform::Buttons::ok_cancel);
    EXPECT_EQ(dialogs->asked()[0].icon, platform::Icon::question);
    EXPECT_EQ(dialogs->asked()[0].default_answer, platform::Answer::cancel);
    EXPECT_EQ(dialogs->asked()[0].title, "morva95");
}

// A cell as UTF-8 without its trailing blanks.
inline std::string u(std::string_view cp949) { return xbase::from_cp949(xbase::rtrim(cp949)); }

}  // namespace weekfixture
