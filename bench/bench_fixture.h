#pragma once

// What the subsystems' benchmarks share to build their folders: a table of
// the catalogue made empty with its tags, and a dialog service that stops
// the run when anything is asked (a question means the timed path was not
// the one meant); and the timing of a week screen.

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {

// The catalogue's table `name` of that folder kind, empty, in `folder`.
inline void make_catalogue_table(const std::filesystem::path& folder, datastore::Folder kind,
                                 const char* name) {
    std::filesystem::create_directories(folder);
    const auto& def = datastore::table_def(kind, name);
    const std::filesystem::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    if (!def.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

// The catalogue's table `catalogue_name` of that folder kind as `file` in
// `folder`, made empty, filled by `rows`, then indexed in one go.
inline void fill_catalogue_table(const std::filesystem::path& folder, datastore::Folder kind,
                                 const char* catalogue_name, const char* file,
                                 const std::function<void(xbase::Table&)>& rows = {}) {
    std::filesystem::create_directories(folder);
    const auto& def = datastore::table_def(kind, catalogue_name);
    const std::filesystem::path path = folder / (std::string(file) + ".dbf");
    xbase::Table::create(path, def.fields);
    auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
    if (rows) rows(*t);
    if (!def.tags.empty()) t->reindex(def.tags);
}

// The folders of an ordering run below `dir`, with the program's ldefine and
// lconfig open and the base folder's customers, cost codes and empty order
// file made.
struct OrderFolders {
    std::filesystem::path base, work, tempx, bare;
};

inline OrderFolders make_order_folders(const std::filesystem::path& dir) {
    using datastore::Folder;
    const OrderFolders f{dir / "basedata", dir / "workdata", dir / "tempx", dir / "bare"};
    for (const auto& d : {f.base, f.work, f.tempx, f.bare}) std::filesystem::create_directories(d);
    auto& areas = xbase::WorkAreas::global();
    make_catalogue_table(dir, Folder::program, "ldefine");
    make_catalogue_table(dir, Folder::program, "lconfig");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    for (const char* t : {"huncstmr", "cscode4"}) make_catalogue_table(f.base, Folder::base, t);
    const auto& def = datastore::table_def(Folder::base, "<orderfile>");
    xbase::Table::create(f.base / "ctfood.dbf", def.fields);
    xbase::Table::open(f.base / "ctfood.dbf", xbase::OpenMode::exclusive)->reindex(def.tags);
    return f;
}

// Appends a meal-count row of the day (8 bytes, blanks for the template)
// holding `stock`, its names stored as CP949.
inline void put_meal_count(xbase::Table& t, const datastore::MealCountRow& r,
                           const std::string& day, double stock) {
    t.append_blank();
    t.replace("yyyy", day.substr(0, 4));
    t.replace("mm", day.substr(4, 2));
    t.replace("dd", day.substr(6, 2));
    t.replace("foodstuffs", xbase::to_cp949(r.foodstuffs));
    t.replace("std1", xbase::to_cp949(r.std1));
    t.replace("std2", xbase::to_cp949(r.std2));
    t.replace("ssort", r.ssort);
    t.replace("stock", stock);
}

// The meal-count rows of `day` for each path of `codes`, `stock` in each.
inline void put_meal_counts(xbase::Table& t, const std::string& day,
                            const std::vector<std::string>& codes, double stock) {
    for (const auto& c : codes)
        for (const auto& r : datastore::meal_count_rows()) {
            put_meal_count(t, r, day, stock);
            t.replace("id2", c);
        }
}

// The work path `path` of institution 1, hall 1: serving lines 1 to 7,
// meal times 1 to 3.
inline std::string work_path_code(int path) {
    return std::string("11") + char('1' + path / 3) + char('1' + path % 3) + " ";
}

// `count` school days from 3 March 2003 on, Monday to Friday.
inline std::vector<std::string> school_days(std::size_t count) {
    using namespace std::chrono;
    std::vector<std::string> out;
    for (sys_days d = sys_days{year{2003} / 3 / 3}; out.size() < count; d += days{1}) {
        const weekday w{d};
        if (w == Saturday || w == Sunday) continue;
        const year_month_day ymd{d};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()));
        out.emplace_back(buf);
    }
    return out;
}

class NoDialogs : public platform::DialogService {
public:
    explicit NoDialogs(const char* bench) : bench_(bench) {}
    platform::Answer message(const platform::MessageQuery& q) override {
        std::fprintf(stderr, "%s bench: unexpected message: %s\n", bench_, q.text.c_str());
        std::exit(1);
    }
    std::string open_file(const platform::FileQuery&) override { return {}; }
    std::string save_file(const platform::FileQuery&) override { return {}; }
    std::string choose_folder(const platform::FolderQuery&) override { return {}; }
    std::string choose_printer(const platform::PrinterQuery&) override { return {}; }
    std::optional<std::string> ask_password(const platform::PasswordQuery&) override {
        return std::nullopt;
    }

private:
    const char* bench_;
};

// The date key of day `n` counted from `first`.
inline std::string day_key_from(std::chrono::year_month_day first, int n) {
    using namespace std::chrono;
    const year_month_day d{sys_days{first} + days{n}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

// The date fields of a plan, cost or count row from an eight-digit key.
inline void put_date(xbase::Table& t, const std::string& key) {
    t.replace("yyyy", key.substr(0, 4));
    t.replace("mm", key.substr(4, 2));
    t.replace("dd", key.substr(6, 2));
}

// A day plan row: dish `d` ("요리d", numbered in two bytes) of path `code`
// on `day`.
inline void put_dish(xbase::Table& t, const std::string& day, int d, const std::string& code) {
    t.append_blank();
    put_date(t, day);
    t.replace("n", (d < 10 ? " " : "") + std::to_string(d));
    t.replace("menu", xbase::to_cp949("요리") + std::to_string(d));
    t.replace("id2", code);
}

// Cost line `i` of a day: foodstuff `name`, in kg on odd lines and ea on
// even ones, 1.5 + i of it, the first three lines of sort 1, the rest 5.
inline void put_cost_line(xbase::Table& t, const std::string& day, const std::string& name,
                          int i, const std::string& code) {
    t.append_blank();
    put_date(t, day);
    t.replace("foodstuffs", name);
    t.replace("unit", i % 2 ? "kg" : "ea");
    t.replace("fss", name);
    t.replace("mass", 1.5 + i);
    t.replace("ssort", i < 3 ? "1" : "5");
    t.replace("id2", code);
}

// The folders of a meal-service run below `dir`, made anew, with the global
// state reset and every table closed.
struct MealFolders {
    std::filesystem::path base, work, tempx, bare;
};

inline MealFolders make_meal_folders(const std::filesystem::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    xbase::WorkAreas::global().close_all();
    std::filesystem::remove_all(dir);
    MealFolders f{dir / "basedata", dir / "workdata", dir / "tempx", dir / "bare"};
    for (const auto& d : {f.base, f.work, f.tempx, f.bare}) std::filesystem::create_directories(d);
    return f;
}

// The program's ldefine, olist and lconfig in `dir`, lconfig holding a
// work-path record ("g ") for each code named `model(code)`; ldefine and
// lconfig left open.
inline void open_work_path_tables(const std::filesystem::path& dir,
                                  const std::vector<std::string>& codes,
                                  const std::function<std::string(const std::string&)>& model) {
    using datastore::Folder;
    make_catalogue_table(dir, Folder::program, "ldefine");
    fill_catalogue_table(dir, Folder::program, "lconfig", "lconfig", [&](xbase::Table& t) {
        for (const auto& c : codes) {
            t.append_blank();
            t.replace("id1", "g ");
            t.replace("device", xbase::to_cp949("작업경로"));
            t.replace("id2", c);
            t.replace("model", model(c));
        }
    });
    make_catalogue_table(dir, Folder::program, "olist");
    auto& areas = xbase::WorkAreas::global();
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
}

// The meal benches' work paths, each named after its meal time "time<n>"
// by the code's fourth digit.
inline void open_meal_path_tables(const std::filesystem::path& dir,
                                  const std::vector<std::string>& codes) {
    open_work_path_tables(dir, codes, [](const std::string& c) { return "time" + c.substr(3, 1); });
}

// The name of master foodstuff i of the meal benches, "식품100" on.
inline std::string meal_food(int i) { return xbase::to_cp949("식품") + std::to_string(100 + i); }

// Master foodstuff i appended: its name, unit "kg" for an odd i else "ea",
// 0.2 kg a unit.
inline void put_master_food(xbase::Table& t, int i) {
    t.append_blank();
    t.replace("foodstuffs", meal_food(i));
    t.replace("unit", i % 2 ? "kg" : "ea");
    t.replace("mass", 0.2);
}

// The program started afresh in `folder`: the widgets up, no table open, the
// global state reset and the school's name set; its work areas.
inline xbase::WorkAreas& fresh_program(const std::filesystem::path& folder) {
    widgets();
    platform::set_program_folder(folder);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().reset();
    core::g().ldata(1) = xbase::to_cp949("한빛초등학교");
    return areas;
}

// Order-document rows in supplier blocks of 50 foodstuffs ("품목0000" on, kg,
// 2,000.00 a unit, 3,000 in all), each block closed by its total row and a
// separator row: `separator` fills the separator row's own cells,
// `quantity` the quantity cells of the foodstuff row i.
inline void fill_supplier_blocks(xbase::Table& rows, int count,
                                 const std::function<void(xbase::Table&)>& separator,
                                 const std::function<void(xbase::Table&, int i)>& quantity) {
    for (int i = 0; i < count; ++i) {
        rows.append_blank();
        if (i % 52 == 50) {
            rows.replace("foodstuffs", xbase::to_cp949("*****한빛상사"));
            rows.replace("unit", xbase::to_cp949("소계"));
            rows.replace("price", "    1,234,000");
            continue;
        }
        if (i % 52 == 51) {
            separator(rows);
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%04d", i);
        rows.replace("foodstuffs", xbase::to_cp949("품목") + name);
        rows.replace("unit", "kg");
        quantity(rows, i);
        rows.replace("uprice", "    2,000.00");
        rows.replace("price", "        3,000");
    }
    rows.flush();
}

// The median of several runs' figures.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A wait for the print hand-off that nobody leaves, without a window.
struct PatientWait : printrunner::WaitObserver {
    void waiting() override {}
    bool cancelled() override { return false; }
    void done() override {}
};

// A week screen timed the way its users meet it: shown up to its filled
// grid, then stepped a week at a time with each grid drawn at once.
struct WeekScreenTimes {
    double open = 0, steps = 0;
};

// Times `make`, which builds the screen (a widget with step(int) and
// grid1()), with its show, then weeks - 1 steps forward; the screen is
// closed and its deferred deletion run afterwards.
template <class Make>
WeekScreenTimes time_week_screen(Make make, int weeks) {
    using clock = std::chrono::steady_clock;
    auto since = [](clock::time_point t0) {
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    WeekScreenTimes f;
    auto t0 = clock::now();
    auto* form = make();
    form->show();
    QApplication::processEvents();
    f.open = since(t0);
    t0 = clock::now();
    for (int w = 1; w < weeks; ++w) {
        form->step(1);
        form->grid1()->viewport()->repaint();
    }
    QApplication::processEvents();
    f.steps = since(t0);
    form->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f;
}

}  // namespace bench
