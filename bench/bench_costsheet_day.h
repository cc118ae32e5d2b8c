#pragma once

// The day the cost sheet benchmarks open: 15 dishes of 10 lines over 80
// foodstuffs, 250 persons each, on the first day of the stock term, and a
// foodstuff master of 3,000 rows. Day d of the term is keyed date_key(d).
// Also what each of them sets up around that day: the program tables, the
// sheet's work tables, the hand-off of the day and the meal counts.

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "planning/costsheet_order.h"
#include "planning/ledger.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench::costday {

inline constexpr int kFoodstuffs = 3000;
inline constexpr int kDishes = 15;
inline constexpr int kLines = 10;
inline constexpr int kDayItems = 80;
inline constexpr const char* kCode = "1111 ";

inline std::string date_key(int day) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "2003%02d%02d", 1 + day / 28, 1 + day % 28);
    return buf;
}

// The foodstuff master sfdbf5 in `base`; `with_loss` gives the items a
// preparation loss.
inline void make_foodstuffs(const std::filesystem::path& base, bool with_loss) {
    fill_catalogue_table(base, datastore::Folder::base, "sfdbf5", "sfdbf5",
                         [with_loss](xbase::Table& f) {
                             for (int i = 0; i < kFoodstuffs; ++i) {
                                 f.append_blank();
                                 term::put_key(f, term::item_key(i));
                                 f.replace("calorie", 100.0 + i % 50);
                                 f.replace("protein", 2.0 + i % 7);
                                 if (with_loss) f.replace("loss", static_cast<double>(i % 20));
                                 f.replace("uprice", 1000.0 + i);
                             }
                         });
}

// The dishes (sfdbf9), their lines (sfdbf3) in `base` and the day's plan
// (sfdbf1) of the work path kCode in `work`.
inline void make_dishes_and_plan(const std::filesystem::path& base,
                                 const std::filesystem::path& work, const std::string& day) {
    using datastore::Folder;
    using xbase::Table;
    auto dish = [](int d) { return xbase::K("요리") + std::to_string(10 + d); };
    fill_catalogue_table(base, Folder::base, "<recipe>9", "sfdbf9", [&](Table& r) {
        for (int d = 0; d < kDishes; ++d) {
            r.append_blank();
            r.replace("menu", dish(d));
        }
    });
    fill_catalogue_table(base, Folder::base, "<recipe>3", "sfdbf3", [&](Table& r) {
        for (int d = 0; d < kDishes; ++d)
            for (int j = 0; j < kLines; ++j) {
                r.append_blank();
                r.replace("menu", dish(d));
                term::put_key(r, term::item_key((d * kLines + j) % kDayItems));
                r.replace("umass", 20.0 + j);
                r.replace("ssort", j % 3 ? "5" : "1");
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [&](Table& p) {
        for (int d = 0; d < kDishes; ++d) {
            p.append_blank();
            term::put_date(p, day);
            char n[4];
            std::snprintf(n, sizeof n, "%2d", d + 1);
            p.replace("n", n);
            p.replace("menu", dish(d));
            p.replace("man", 250.0);
            p.replace("id2", kCode);
        }
    });
}

// The foodstuff master, the dishes, their lines and the plan of `day`, with
// the day's empty tables beside them: the lines, the cost rows, the short
// names and the intake standard.
inline void make_day_tables(const std::filesystem::path& base, const std::filesystem::path& work,
                            const std::string& day, bool with_loss) {
    using datastore::Folder;
    make_foodstuffs(base, with_loss);
    make_dishes_and_plan(base, work, day);
    fill_catalogue_table(base, Folder::base, "sfdbf5s", "sfdbf5s");
    fill_catalogue_table(base, Folder::base, "sf<standard>5a", "sfel225a");
    fill_catalogue_table(work, Folder::work, "sfdbf2", "sfdbf2");
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22");
}

// The code of work path p of the common folders, 1111 + p.
inline std::string path_code(int p) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d ", 1111 + p);
    return buf;
}

// Ten meal-count rows of a day for a work path: nine grades of 25 persons
// and the total row.
inline void meal_counts(xbase::Table& c, const std::string& day, const std::string& code) {
    using xbase::K;
    for (int r = 0; r < 10; ++r) {
        c.append_blank();
        term::put_date(c, day);
        c.replace("foodstuffs", r == 9 ? K("총액") : K("학년") + std::to_string(r));
        c.replace("std1", r == 9 ? "0$" : std::to_string(r) + "+");
        c.replace("ssort", r == 9 ? "B" : "9");
        c.replace("stock", r == 9 ? 0.0 : 25.0);
        c.replace("id2", code);
    }
}

// A configuration row of lconfig.
inline void config(xbase::Table& lc, const char* id1, const char* device, const char* id2,
                   const char* modelid) {
    lc.append_blank();
    lc.replace("id1", id1);
    lc.replace("device", xbase::K(device));
    lc.replace("id2", id2);
    lc.replace("modelid", modelid);
}

// The program tables ldefine, lconfig (open as "lc", its nutrient columns
// written) and olist made in `dir`; lconfig is returned for the
// configuration rows.
inline xbase::Table& open_program_tables(const std::filesystem::path& dir) {
    auto& areas = xbase::WorkAreas::global();
    make_catalogue_table(dir, datastore::Folder::program, "ldefine");
    make_catalogue_table(dir, datastore::Folder::program, "lconfig");
    make_catalogue_table(dir, datastore::Folder::program, "olist");
    areas.use(dir, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    auto& lc = areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    datastore::SetupContext ctx;
    datastore::sfdo52(ctx);
    return lc;
}

// The sheet's scratch tables made in `tempx`, and the stock window's work
// tables opened (the sheet's stock figures use them).
inline void make_sheet_work_tables(const std::filesystem::path& tempx) {
    for (const char* t :
         {"sfdbf21", "sfdbf23", "sfdbf24", "sfdbf241", "sfdbf242", "sfdbf25", "sfdbf26", "sfdbf27",
          "sfdbf42", "sfdbf43", "sfdbf44", "sfdbf4c", "sfdbf4c1"})
        datastore::make_catalogue_template(tempx, t);
    planning::open_work_tables(tempx);
}

// The caption the sheet is opened with on the first day.
inline std::string first_day_caption() {
    return xbase::K("경비계산--학교.식당.1라인.중식.   01 / 01 (수)");
}

// What the screen opening the sheet hands over: the day, its week digits,
// the work path kCode and the folders.
inline void hand_off(const std::string& day) {
    auto& g = core::g();
    g.tymd(1) = day;
    g.tymd(8) = std::string("14");
    g.tdata(7) = std::string(kCode);
    g.tdir(1) = "basedata\\";
    g.tdir(2) = "workdata\\";
    g.tdir(3) = "sfdbf";
}

// What the edit benchmarks open: the program tables with the standard and
// the accounting year, the list order `list_order` stored, the day's tables
// (`with_loss` as make_foodstuffs takes it) with one grade of 250 persons and
// the total row as its counts, an empty ledger and stock master, and the
// sheet's work tables.
inline void make_edit_day(const std::filesystem::path& dir, const std::filesystem::path& base,
                          const std::filesystem::path& work, const std::filesystem::path& tempx,
                          const std::string& day, int list_order, bool with_loss) {
    using datastore::Folder;
    using xbase::K;
    xbase::Table& lc = open_program_tables(dir);
    config(lc, "u@", "기준환경", "", "el22");
    config(lc, "e@", "회계기간", "", "2003");
    planning::store_list_order(list_order);
    make_day_tables(base, work, day, with_loss);
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [&](xbase::Table& c) {
        for (int r = 0; r < 2; ++r) {
            c.append_blank();
            term::put_date(c, day);
            c.replace("foodstuffs", r == 1 ? K("총액") : K("학년"));
            c.replace("std1", r == 1 ? "0$" : "1+");
            c.replace("ssort", r == 1 ? "B" : "9");
            c.replace("stock", r == 1 ? 0.0 : 250.0);
        }
    });
    make_catalogue_table(work, Folder::work, "sfdbf4");
    make_catalogue_table(work, Folder::work, "sfdbf41");
    make_sheet_work_tables(tempx);
}

}  // namespace bench::costday
