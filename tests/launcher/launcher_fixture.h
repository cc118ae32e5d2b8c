#pragma once

// The set-up the launcher tests share: a program folder with the
// configuration tables open, the tempx templates, a work-path tree of one
// school's serving line down to its lunch, that lunch's work folder and
// day plans, and the working-date hooks, all undone after each test.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/menulist.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launchertest {

// An empty table of the catalogue's layout in `folder`, with its tags.
inline void make(const std::filesystem::path& folder, datastore::Folder kind, const char* name) {
    std::filesystem::create_directories(folder);
    const auto& def = datastore::table_def(kind, name);
    const std::filesystem::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    if (!def.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

inline std::string u(std::string_view cp949) { return xbase::from_cp949(cp949); }

// The lunch's work folder as the globals name it.
inline constexpr const char* lunch_folder = "workdata\\school\\hall\\line1\\lunch\\y2003\\";

// A left click on the header of day d (1 .. 7) of a shown week grid.
inline void click_header(core::lgrid* grid, int d) {
    QHeaderView* header = grid->horizontalHeader();
    const int x = header->sectionViewportPosition(d - 1) + header->sectionSize(d - 1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

class LauncherFixture : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_windows_ = core::windows();
    }
    void TearDown() override {
        launchers_.clear();
        core::set_working_date_source({});
        core::set_working_date_mover({});
        core::windows() = saved_windows_;
        ProgramFolder::TearDown();
    }

    // lconfig, ldefine and olist made empty in the program folder; ldefine
    // and lconfig (alias lc) open, olist too when `open_olist`.
    void program_tables(bool open_olist = true) {
        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root(), datastore::Folder::program, name);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        if (open_olist) areas.use(root(), "olist");
        core::g().clanguage = "local";
    }
    void templates(std::initializer_list<const char*> names = {"menu0000"}) {
        for (const char* name : names) make(root() / "tempx", datastore::Folder::tempx, name);
    }

    void row(std::string_view id1, std::string_view device, std::string_view id2,
             std::string_view model, std::string_view modelid) {
        xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("id2", id2);
        lc.replace("model", model);
        lc.replace("modelid", modelid);
    }
    void node(std::string_view id1, std::string_view code, const char* name, const char* folder) {
        row(id1, xbase::K("작업경로"), code, xbase::K(name), folder);
    }
    // School, hall and line 1 above the selected lunch.
    void lunch_tree() {
        node("g ", "1", "학교", "school");
        node("g ", "11", "식당", "hall");
        node("g ", "111", "1라인", "line1");
        node("g@", "1111", "중식", "lunch");
    }
    void term() { row("e@", xbase::K("회계기간"), "", "2003", "y2003"); }
    // The globals of the lunch as its context: names, term, path code and
    // folders; the login user too when `logged_in`.
    void lunch_globals(bool logged_in = true) {
        auto& g = core::g();
        g.ldata(1) = xbase::pad_bytes(xbase::K("학교"), 20);
        g.ldata(2) = xbase::pad_bytes(xbase::K("식당"), 20);
        g.ldata(3) = xbase::pad_bytes(xbase::K("1라인"), 20);
        g.ldata(4) = xbase::pad_bytes(xbase::K("중식"), 20);
        g.ldata(5) = "2003";
        if (logged_in) g.ldata(6) = "login";
        g.ldata(7) = "1111 ";
        g.ldir(1) = "basedata\\";
        g.ldir(2) = lunch_folder;
        g.ldir(3) = "sfdbf";
    }
    // The lunch's tree, term and globals, and its work folder with the
    // day plans and the orders.
    void lunch(bool logged_in = true) {
        lunch_tree();
        term();
        lunch_globals(logged_in);
        work_tables(work());
    }
    // What a launcher of the lunch opens on: no shared windows, the
    // program tables, the slot template and the lunch.
    void lunch_launcher(bool logged_in = true) {
        core::windows() = core::Windows{};
        program_tables();
        templates();
        lunch(logged_in);
    }
    void work_tables(const std::filesystem::path& folder,
                     std::initializer_list<const char*> names = {"sfdbf1", "ctdfood"}) {
        for (const char* name : names) make(folder, datastore::Folder::work, name);
    }
    std::filesystem::path work() const { return root() / "workdata/school/hall/line1/lunch/y2003"; }

    // A working date that stays where it is; moves are accepted.
    void fixed_date(std::string date = "2003.05.07") {
        core::set_working_date_source([date] { return date; });
        core::set_working_date_mover([](int, int, int) { return true; });
    }

    // A day-plan row of the lunch: date key yyyymmdd, position, dish.
    void plan(const char* key, const char* n, const char* dish) {
        auto t = xbase::Table::open(work() / "sfdbf1.dbf");
        t->append_blank();
        t->replace("yyyy", std::string(key, 4));
        t->replace("mm", std::string(key + 4, 2));
        t->replace("dd", std::string(key + 6, 2));
        t->replace("n", n);
        t->replace("menu", xbase::K(dish));
        t->replace("id2", "1111 ");
    }

    // A launcher through its load and start steps and its first refresh.
    static std::unique_ptr<launcher::Launcher> started(const char* code) {
        auto l = std::make_unique<launcher::Launcher>();
        l->load();
        l->start(code);
        l->refresh();
        return l;
    }
    // The same, kept until the test ends.
    launcher::Launcher& open_launcher(const char* code) {
        launchers_.push_back(started(code));
        return *launchers_.back();
    }

    // The olist row of a launcher slot: (deleted, record number); (false, 0)
    // when missing.
    std::pair<bool, std::uint32_t> slot_row(int n) {
        std::pair<bool, std::uint32_t> out{false, 0};
        core::olist_table().scan(
            [&](xbase::Table& t) {
                if (t.str("fname").substr(0, 4) == "menu" && t.num("ono") == n)
                    out = {t.deleted(), t.recno()};
                return true;
            },
            true);
        return out;
    }

    std::vector<std::unique_ptr<launcher::Launcher>> launchers_;

private:
    core::Windows saved_windows_;
};

}  // namespace launchertest
