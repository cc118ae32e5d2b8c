#pragma once

// One kitchen's day in the tables, for the tests of the planning subsystem:
// a program folder with a base folder (foodstuff master, recipe tables), a
// work folder (day plan, lines, cost list, both stock ledgers and masters)
// and the scratch tables of tempx, with work path "1111 " and the day
// 20030507.
//
// seed_cost_day() stores the cost-list day: three foodstuffs, two dishes,
// both planned for 250 persons. seed_ledger() stores the stock ledger around
// that day for the kind given. Names are given in UTF-8 and stored as CP949.
// open_settings() and config() serve the tests that add the program folder's
// settings tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/ledger.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace dayfixture {

namespace fs = std::filesystem;

inline constexpr const char* path_code = "1111 ";
inline constexpr const char* day = "20030507";

// The CP949 bytes of a UTF-8 text.
inline std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }
// A 44-byte foodstuff key from UTF-8 parts.
inline std::string key(const std::string& name, const std::string& std1 = "",
                       const std::string& std2 = "", const std::string& unit = "kg") {
    return xbase::pad_bytes(cp(name), 20) + xbase::pad_bytes(cp(std1), 10) +
           xbase::pad_bytes(cp(std2), 10) + xbase::pad_bytes(cp(unit), 4);
}
// The name of a stored key as UTF-8, without blanks.
inline std::string name_of(const std::string& stored_key) {
    return xbase::from_cp949(xbase::rtrim(stored_key.substr(0, 20)));
}

// A setting row of the open lconfig; id2 stays blank unless given.
inline void config(const char* id1, const char* device, const char* modelid,
                   const char* id2 = nullptr) {
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    lc.append_blank();
    lc.replace("id1", id1);
    lc.replace("device", xbase::K(device));
    if (id2 != nullptr) lc.replace("id2", id2);
    lc.replace("modelid", modelid);
}

// The program folder's ldefine and lconfig open, in the local language,
// with the set-up's defaults stored (among them the default nutrient list).
inline void open_settings(const std::filesystem::path& root) {
    auto& areas = xbase::WorkAreas::global();
    areas.use(root, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(root, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    core::g().clanguage = "local";
    datastore::SetupContext ctx;
    datastore::sfdo52(ctx);
}

class DayFolder : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        base_ = root() / "basedata";
        work_ = root() / "workdata";
        tempx_ = root() / "tempx";
        for (const auto& f : {base_, work_, tempx_}) fs::create_directories(f);
        auto& g = core::g();
        g.ldata(7) = path_code;
        g.ldir(1) = "basedata\\";
        g.ldir(2) = "workdata\\";
        g.ldir(3) = "sfdbf";
        using datastore::Folder;
        make(base_, "sfdbf5", datastore::table_def(Folder::base, "sfdbf5"));
        make(base_, "sfdbf3", datastore::table_def(Folder::base, "<recipe>3"));
        make(base_, "sfdbf9", datastore::table_def(Folder::base, "<recipe>9"));
        for (const char* name :
             {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4", "sfdbf41", "sfdbf4b", "sfdbf4b1"})
            make(work_, name, datastore::table_def(Folder::work, name));
        for (const char* name :
             {"sfdbf23", "sfdbf24", "sfdbf42", "sfdbf43", "sfdbf44", "sfdbf4c", "sfdbf4c1"})
            datastore::make_catalogue_template(tempx_, name);
    }

    static void make(const fs::path& folder, const std::string& name,
                     const datastore::TableDef& def) {
        const fs::path path = folder / (name + ".dbf");
        xbase::Table::create(path, def.fields);
        if (!def.tags.empty())
            xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }

    // The program folder's settings tables, with the list of open screens
    // when asked, opened with the default nutrient list.
    void settings_tables(bool screen_list) const {
        using datastore::Folder;
        make(root(), "ldefine", datastore::table_def(Folder::program, "ldefine"));
        make(root(), "lconfig", datastore::table_def(Folder::program, "lconfig"));
        if (screen_list) make(root(), "olist", datastore::table_def(Folder::program, "olist"));
        open_settings(root());
    }

    static xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
    static xbase::Table& t(std::string_view alias) { return areas().get(alias); }
    const fs::path& base() const { return base_; }
    const fs::path& work() const { return work_; }
    const fs::path& tempx() const { return tempx_; }

    static void put_key(xbase::Table& t, const std::string& k) {
        t.replace("foodstuffs", k.substr(0, 20));
        t.replace("std1", k.substr(20, 10));
        t.replace("std2", k.substr(30, 10));
        t.replace("unit", k.substr(40, 4));
    }
    static void put_date(xbase::Table& t, const std::string& date) {
        t.replace("yyyy", date.substr(0, 4));
        t.replace("mm", date.substr(4, 2));
        t.replace("dd", date.substr(6, 2));
    }

    // Dishes of the base data, in stored order, written through a table of
    // their own.
    void dishes(std::initializer_list<const char*> names) const {
        auto t = xbase::Table::open(base_ / "sfdbf9.dbf");
        for (const char* n : names) {
            t->append_blank();
            t->replace("menu", cp(n));
        }
    }
    // The set-up's meal-count rows of the day in a table of that layout:
    // `fed` persons in group 9's "1 학년", none in the other rows.
    static void meal_counts(xbase::Table& c, double fed) {
        for (const auto& r : datastore::meal_count_rows()) {
            c.append_blank();
            put_date(c, day);
            c.replace("foodstuffs", xbase::K(r.foodstuffs));
            c.replace("std1", xbase::K(r.std1));
            c.replace("std2", xbase::K(r.std2));
            c.replace("ssort", r.ssort);
            const bool fed_row =
                std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "1 학년";
            c.replace("stock", fed_row ? fed : 0.0);
        }
    }

    // ---- The cost-list day

    // The cost sheet's tables: plan, lines and cost list of the work folder,
    // the recipe line table "sfdbf3", the foodstuff master, the food stock
    // master of the work folder and the totals and working list of tempx.
    void open_cost_tables() {
        const auto sh = xbase::OpenMode::shared;
        const auto ex = xbase::OpenMode::exclusive;
        areas().use(work_, "sfdbf1", "sfdbf1", sh, "sfdbf1");
        areas().use(work_, "sfdbf2", "sfdbf2", sh, "sfdbf2");
        areas().use(work_, "sfdbf22", "sfdbf22", sh, "sfdbf22");
        areas().use(work_, "sfdbf41", "sfdbf41", sh, "sfdbf41");
        areas().use(base_, "sfdbf3", "sfdbf3", sh, "sfdbf3");
        areas().use(base_, "sfdbf9", "sfdbf9", sh, "sfdbf9");
        areas().use(base_, "sfdbf5", "sfdbf5", sh, "sfdbf5");
        areas().use(tempx_, "sfdbf23", "sfdbf23", ex, "sfdbf23");
        areas().use(tempx_, "sfdbf24", "sfdbf24", ex, "sfdbf24");
    }
    static void food(const std::string& name, const std::string& std1, double calorie,
                     double protein, double loss, double uprice) {
        auto& f = t("sfdbf5");
        f.append_blank();
        put_key(f, key(name, std1));
        f.replace("calorie", calorie);
        f.replace("protein", protein);
        f.replace("loss", loss);
        f.replace("uprice", uprice);
    }
    static void recipe_line(const std::string& dish, const std::string& k, double umass,
                            const std::string& ssort) {
        auto& r = t("sfdbf3");
        r.append_blank();
        r.replace("menu", cp(dish));
        put_key(r, k);
        r.replace("umass", umass);
        r.replace("ssort", ssort);
    }
    static void dish(const std::string& name) {
        auto& d = t("sfdbf9");
        d.append_blank();
        d.replace("menu", cp(name));
    }
    static void plan(const std::string& date, const std::string& n, const std::string& dish,
                     double man) {
        auto& p = t("sfdbf1");
        p.append_blank();
        put_date(p, date);
        p.replace("n", n);
        p.replace("menu", cp(dish));
        p.replace("man", man);
        p.replace("id2", path_code);
    }
    // 쌀/일반미, 두부 and 대파 (all kg); 볶음밥: 쌀 100 "1", 대파 10 "1"; 두부국:
    // 두부 40 "5", 대파 5 with a blank class; both planned at 250.
    void seed_cost_day() {
        open_cost_tables();
        food("쌀", "일반미", 350, 6, 0, 2000);
        food("두부", "", 80, 8, 10, 3000);
        food("대파", "", 30, 2, 20, 1500);
        dish("볶음밥");
        dish("두부국");
        recipe_line("볶음밥", key("쌀", "일반미"), 100, "1");
        recipe_line("볶음밥", key("대파"), 10, "1");
        recipe_line("두부국", key("두부"), 40, "5");
        recipe_line("두부국", key("대파"), 5, "");
        plan(day, " 1", "볶음밥", 250);
        plan(day, " 2", "두부국", 250);
    }

    // ---- The stock ledger

    // The ledger and master of a kind from the work folder, and the work
    // tables of tempx.
    void open_stock(planning::StockKind kind) {
        planning::open_ledger("workdata\\", kind);
        planning::open_work_tables(tempx_);
    }
    static void ledger_row(const std::string& date, const std::string& k, const std::string& smemo,
                           double input, double output, double stock, const std::string& id2) {
        auto& l = t(planning::ledger_alias);
        l.append_blank();
        put_date(l, date);
        put_key(l, k);
        l.replace("input", input);
        l.replace("output", output);
        l.replace("stock", stock);
        l.replace("smemo", cp(smemo));
        l.replace("id2", id2);
    }
    static void master_row(const std::string& k, double stock, const std::string& date,
                           const std::string& ssort = "5", const std::string& psort = "p") {
        auto& m = t(planning::master_alias);
        m.append_blank();
        put_key(m, k);
        if (!date.empty()) put_date(m, date);
        m.replace("input", 0.0);
        m.replace("output", 0.0);
        m.replace("stock", stock);
        m.replace("ssort", ssort);
        m.replace("psort", psort);
    }
    // 20030506: 쌀 carried 10, receipts "SCH0001" 쌀 20 and 두부 12 ("111");
    // 20030508: 쌀 carried 30, 두부 carried 12, "SCH0002" 쌀 5; master 쌀 35
    // and 두부 12 dated 20030508.
    void seed_ledger(planning::StockKind kind) {
        open_stock(kind);
        const std::string rice = key("쌀", "일반미");
        const std::string tofu = key("두부");
        ledger_row("20030506", rice, "이월", 0, 0, 10, "");
        ledger_row("20030506", rice, "SCH0001", 20, 0, 0, "111");
        ledger_row("20030506", tofu, "SCH0001", 12, 0, 0, "111");
        ledger_row("20030508", rice, "이월", 0, 0, 30, "");
        ledger_row("20030508", tofu, "이월", 0, 0, 12, "");
        ledger_row("20030508", rice, "SCH0002", 5, 0, 0, "111");
        master_row(rice, 35, "20030508", "1", "p");
        master_row(tofu, 12, "20030508", "5", "P");
    }

    // The stock list in record order: "name instock input output outstock
    // ssort+psort" (figures as stored).
    static std::vector<std::string> stock_list_rows() {
        std::vector<std::string> out;
        auto& l = t(planning::stock_list_table);
        for (l.go_top(); !l.eof(); l.skip(1))
            out.push_back(name_of(l.str("foodstuffs")) + " " +
                          std::string(xbase::trim(l.str("instock"))) + " " +
                          std::string(xbase::trim(l.str("input"))) + " " +
                          std::string(xbase::trim(l.str("output"))) + " " +
                          std::string(xbase::trim(l.str("outstock"))) + " " + l.str("ssort") +
                          l.str("psort"));
        return out;
    }

    // The rows of a ledger-layout table in record order, deleted ones left
    // out: "date name kind input output stock id2" (figures as stored).
    static std::vector<std::string> dump(std::string_view alias) {
        auto& l = t(alias);
        std::vector<std::string> out;
        for (std::uint32_t rec = 1; rec <= l.record_count(); ++rec) {
            l.go(rec);
            if (l.deleted()) continue;
            out.push_back(l.str("yyyy") + l.str("mm") + l.str("dd") + " " +
                          name_of(l.str("foodstuffs")) + " " +
                          xbase::from_cp949(xbase::rtrim(l.str("smemo"))) + " " +
                          std::string(xbase::trim(l.str("input"))) + " " +
                          std::string(xbase::trim(l.str("output"))) + " " +
                          std::string(xbase::trim(l.str("stock"))) + " [" + l.str("id2") + "]");
        }
        return out;
    }

private:
    fs::path base_, work_, tempx_;
};

}  // namespace dayfixture
