// The journal transfer of a 180-day term, all kinds with their base data:
// to a mapped drive A: beside `cp` of the same table files, and as a
// package beside `tar czf` of them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/windows.h"
#include "transfer/journal.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Builds a term of menu, foodstuff and ledger tables in a scratch program folder, exports it five
// times and prints median times beside shell commands that handle the table files. The set-up has
// a fixed order: program folder and drive variable, then cleared work areas and globals, then the
// tables, and last the globals and working date that the export runs under. Rows are made from
// counters, so each run meets the same input. At the end the areas are closed and the date source
// and drive variable cleared.
constexpr int kDays = 180;
constexpr int kLedger = 40000;
constexpr int kAdjustments = 2000;
constexpr int kFoods = 500;
constexpr int kDishes = 200;

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so the caller's list keeps its order. The list must not be empty, as one element
// is always read. Of five times this is the third smallest; of an even count, the upper of the two
// middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Day i of the term from 2003.03.02 (a Sunday) on, as yyyy, mm, dd.
struct Day {
    // Month and day have two digits each, so y + m + d is an eight-digit date such as 20030302,
    // and y + m its month.
    std::string y, m, d;
};
// Takes off whole months until the rest fits the current one. For i = 179 the day starts at 181
// and falls to 150, 120, 89, 59 and 28 while the month goes from 3 to 8, which gives 2003.08.28.
// The year does not carry, so i must stay within 0 to 304, the last being 12.31.
Day day_of(int i) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 3, day = 2 + i;
    while (day > lengths[month - 1]) day -= lengths[month++ - 1];
    char m[4], d[4];
    std::snprintf(m, sizeof m, "%02d", month);
    std::snprintf(d, sizeof d, "%02d", day);
    return {"2003", m, d};
}

// The index wraps, so a running counter keeps to the 500 names that the base tables hold:
// food(512) is food(12).
std::string food(int i) { return xbase::to_cp949("식품") + std::to_string(i % kFoods); }
std::string dish(int i) { return xbase::to_cp949("요리") + std::to_string(i % kDishes); }

void put_day(xbase::Table& t, const Day& d) {
    t.replace("yyyy", d.y);
    t.replace("mm", d.m);
    t.replace("dd", d.d);
}
void put_food(xbase::Table& t, int i) {
    t.replace("foodstuffs", food(i));
    t.replace("unit", "kg");
}

// The area lconfig must be in use before this is called. Device and model hold Korean text and are
// turned into CP949; the other values are plain ASCII.
void lconfig_row(const char* id1, const char* device, const char* id2, const char* model,
                 const char* modelid) {
    xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
    lc.append_blank();
    lc.replace("id1", id1);
    lc.replace("device", xbase::to_cp949(device));
    lc.replace("id2", id2);
    lc.replace("model", xbase::to_cp949(model));
    lc.replace("modelid", modelid);
    lc.commit();
}

void make_term(const fs::path& dir, const fs::path& work, const fs::path& base) {
    auto& areas = xbase::WorkAreas::global();
    for (const char* name : {"lconfig", "ldefine", "olist"})
        make_catalogue_table(dir, Folder::program, name);
    areas.use(dir, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    // Each id2 adds a digit to the one above, down to 1111, the code that the ledger rows carry.
    // The modelid values in turn spell the folder school/hall/line1/lunch/y2003, so a change here
    // needs the same change in the paths of run_transfer_bench.
    lconfig_row("g ", "작업경로", "1", "학교", "school");
    lconfig_row("g ", "작업경로", "11", "식당", "hall");
    lconfig_row("g ", "작업경로", "111", "1라인", "line1");
    lconfig_row("g@", "작업경로", "1111", "중식", "lunch");
    lconfig_row("e@", "회계기간", "", "2003", "y2003");
    areas.close_all();

    fill_catalogue_table(work, Folder::work, "sfdbf1", "sfdbf1", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d)
            for (int n = 1; n <= 6; ++n) {
                t.append_blank();
                put_day(t, day_of(d));
                t.replace("n", std::to_string(n));
                t.replace("menu", dish(d * 6 + n));
                t.replace("man", 300.0);
                t.replace("id2", "1111 ");
            }
    });
    // Thirty rows a day, 5,400 in all. k / 5 runs from 0 to 5, so five foodstuffs in a row share
    // one of the day's six dishes.
    fill_catalogue_table(work, Folder::work, "sfdbf2", "sfdbf2", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d)
            for (int k = 0; k < 30; ++k) {
                t.append_blank();
                put_day(t, day_of(d));
                put_food(t, d * 30 + k);
                t.replace("menu", dish(d * 6 + k / 5));
                t.replace("mass", 1.5);
                t.replace("price", 3000.0);
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf22", "sfdbf22", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d)
            for (int k = 0; k < 20; ++k) {
                t.append_blank();
                put_day(t, day_of(d));
                put_food(t, d * 20 + k);
                t.replace("mass", 4.5);
            }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4", "sfdbf4", [](xbase::Table& t) {
        const std::string use = xbase::to_cp949("급식");
        const std::string adjust = xbase::to_cp949("조정");
        for (int i = 0; i < kLedger; ++i) {
            t.append_blank();
            // Spreads the ledger over the term in date order, about 222 rows a day. Multiplying
            // before dividing keeps the fraction: row 39,999 gives 39,999 * 180 / 40,000 = 179,
            // the last day. The largest product, about 7.2 million, fits an int.
            put_day(t, day_of(i * kDays / kLedger));
            put_food(t, i);
            // 40,000 / 2,000 = 20, so rows 0, 20, 40 and so on are adjustments. kLedger must not
            // drop below kAdjustments, or the divisor becomes 0.
            t.replace("smemo", i % (kLedger / kAdjustments) == 0 ? adjust : use);
            t.replace("output", 1.25);
            t.replace("id2", "1111 ");
        }
    });
    fill_catalogue_table(work, Folder::work, "ctdfood", "ctdfood", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d)
            for (int k = 0; k < 20; ++k) {
                t.append_blank();
                const Day day = day_of(d);
                put_day(t, day);
                t.replace("ym", day.y + day.m);
                put_food(t, d * 20 + k);
                t.replace("ctcode4", "c000001");
                t.replace("order", 2.0);
                t.replace("id2", "1111 ");
            }
    });
    fill_catalogue_table(work, Folder::work, "sfrep3", "sfrep3", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d) {
            const Day day = day_of(d);
            for (int r = 0; r < 40; ++r) {
                t.append_blank();
                t.replace("fn", day.y + day.m + day.d);
                t.replace("aa", "row" + std::to_string(r));
            }
        }
    });
    fill_catalogue_table(work, Folder::work, "sfrep2", "sfrep2", [](xbase::Table& t) {
        // Every seventh day, from 0 to 175: 26 dates of ten rows.
        for (int d = 0; d < kDays; d += 7) {
            const Day day = day_of(d);
            for (int r = 0; r < 10; ++r) {
                t.append_blank();
                t.replace("fn", day.y + day.m + day.d);
                t.replace("aa", "plan" + std::to_string(r));
            }
        }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4a", "sfdbf4a", [](xbase::Table& t) {
        for (int d = 0; d < kDays; ++d)
            for (int k = 0; k < 10; ++k) {
                t.append_blank();
                put_day(t, day_of(d));
                t.replace("foodstuffs", "count" + std::to_string(k));
                t.replace("stock", 300.0);
            }
    });

    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            put_food(t, i);
            t.replace("calorie", 120.0);
            t.replace("fss", food(i));
        }
    });
    fill_catalogue_table(base, Folder::base, "sfdbf5s", "sfdbf5s", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            put_food(t, i);
        }
    });
    fill_catalogue_table(base, Folder::base, "<recipe>9", "sfdbf9", [](xbase::Table& t) {
        for (int i = 0; i < kDishes; ++i) {
            t.append_blank();
            t.replace("menu", dish(i));
            t.replace("cook", xbase::to_cp949("끓인다"));
        }
    });
    fill_catalogue_table(base, Folder::base, "<recipe>3", "sfdbf3", [](xbase::Table& t) {
        // Five rows for each dish, 1,000 in all. The foods wrap at 500, so each serves two dishes:
        // food 0 is in dishes 0 and 100.
        for (int i = 0; i < kDishes * 5; ++i) {
            t.append_blank();
            t.replace("menu", dish(i / 5));
            put_food(t, i);
            t.replace("umass", 0.05);
        }
    });
    fill_catalogue_table(base, Folder::base, "<orderfile>", "ctfood", [](xbase::Table& t) {
        for (int i = 0; i < kFoods; ++i) {
            t.append_blank();
            put_food(t, i);
            t.replace("ctcode4", "c000001");
        }
    });
    fill_catalogue_table(base, Folder::base, "huncstmr", "huncstmr", [](xbase::Table& t) {
        for (int i = 0; i < 50; ++i) {
            t.append_blank();
            char code[12];
            std::snprintf(code, sizeof code, "c%06d", 100000 + i);
            t.replace("ctcode4", code);
            t.replace("ctmemo", "memo");
        }
    });
    // Gets no rows, but the file has to exist, since the cp and tar commands name cscode4.dbf.
    fill_catalogue_table(base, Folder::base, "cscode4", "cscode4");
}

void run_transfer_bench(const fs::path& scratch) {
    const fs::path dir = scratch / "program";
    const fs::path work = dir / "workdata/school/hall/line1/lunch/y2003";
    const fs::path base = dir / "basedata";
    const fs::path drive = scratch / "drive_a";
    platform::set_program_folder(dir);
    setenv("MORVA_DRIVE_A", drive.c_str(), 1);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().reset();
    core::windows() = core::Windows{};
    make_term(dir, work, base);
    // A fixed day inside the term, so that the result does not hang on the date of the run.
    core::set_working_date_source([] { return std::string("2003.03.05"); });

    auto& g = core::g();
    g.ldata(1) = xbase::to_cp949("학교");
    g.ldata(7) = "1111 ";
    g.ldir(1) = "basedata\\";
    // Must name the same folder as work above, here relative to the program folder and with
    // backslashes. These globals are set after reset(), which would otherwise undo them.
    g.ldir(2) = "workdata\\school\\hall\\line1\\lunch\\y2003\\";
    g.ldir(3) = "sfdbf";
    g.clanguage = "local";

    const Day last = day_of(kDays - 1);
    // Each call starts from a fresh JournalTransfer. The fields are set after load(), so that
    // run() sees these values and not what load() may have put there. The dates span the whole
    // term, 2003.03.02 to 2003.08.28.
    auto export_run = [&](int drive_choice, bool package) {
        transfer::JournalTransfer t;
        t.load();
        t.text1 = transfer::display_date("20030302");
        t.text2 = transfer::display_date(last.y + last.m + last.d);
        t.optiongroup2 = drive_choice;
        t.set_check11(package);
        t.run();
    };
    // The table files the export reads, copied and packed plainly.
    std::string files;
    for (const char* f :
         {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4", "ctdfood", "sfrep2", "sfrep3", "sfdbf4a"})
        files += " '" + (work / (std::string(f) + ".dbf")).string() + "'";
    // The .fpt files hold the memo fields of the tables they are named after. Without them the
    // plain copy would move less than the tables' full content.
    for (const char* f :
         {"sfdbf5.dbf", "sfdbf5.fpt", "sfdbf5s.dbf", "sfdbf9.dbf", "sfdbf9.fpt", "sfdbf3.dbf",
          "sfdbf3.fpt", "ctfood.dbf", "huncstmr.dbf", "huncstmr.fpt", "cscode4.dbf"})
        files += " '" + (base / f).string() + "'";
    const fs::path plain = scratch / "plain";
    const std::string cp = "cp" + files + " '" + plain.string() + "'";
    // The same copy made durable as the medium's files are: each synced.
    const std::string cp_synced = cp + " && sync '" + plain.string() + "'/*";
    const std::string tar =
        "tar czf '" + (scratch / "plain.tar.gz").string() + "'" + files + " 2>/dev/null";

    bool have_packer = std::system("command -v makeself >/dev/null 2>&1") == 0;
    std::vector<double> ours, copy, synced, pkg, packed;
    for (int run = 0; run < 5; ++run) {
        // Clearing is done outside the timed calls, so no export or copy pays for removing the
        // files of the one before, and each starts from empty folders.
        fs::remove_all(drive);
        fs::create_directories(drive);
        fs::remove_all(dir / "temp");
        ours.push_back(seconds([&] { export_run(1, false); }));
        fs::remove_all(plain);
        fs::create_directories(plain);
        copy.push_back(seconds([&] { (void)!std::system(cp.c_str()); }));
        fs::remove_all(plain);
        fs::create_directories(plain);
        synced.push_back(seconds([&] { (void)!std::system(cp_synced.c_str()); }));
        // Without makeself both lists stay empty, and the same flag keeps them from median()
        // further down.
        if (have_packer) {
            fs::remove_all(dir / "temp");
            pkg.push_back(seconds([&] { export_run(3, true); }));
            packed.push_back(seconds([&] { (void)!std::system(tar.c_str()); }));
        }
    }
    const double a = median(ours), b = median(copy);
    std::printf("%-44s %9.6f s   cp    %9.6f s   ratio %6.2f (aim: at most 3)\n",
                "journal export of 180 days to A:", a, b, a / b);
    std::printf("%-44s %9.6f s   cp+sync %7.6f s ratio %6.2f\n",
                "  the same beside cp with each file synced", a, median(synced),
                a / median(synced));
    if (have_packer) {
        const double c = median(pkg), d = median(packed);
        std::printf("%-44s %9.6f s   tar   %9.6f s   ratio %6.2f (aim: at most 3)\n",
                    "journal export of 180 days as a package", c, d, c / d);
    } else {
        std::printf("%-44s skipped: makeself is not installed\n",
                    "journal export of 180 days as a package");
    }
    // The drive was last emptied at the start of the fifth run. The iterator does not go into
    // subfolders.
    std::printf("%-44s %ju files on A:, medians of 5 runs\n", "medium",
                static_cast<std::uintmax_t>(
                    std::distance(fs::directory_iterator(drive), fs::directory_iterator{})));
    // The date source and the variable outlive this function, and a later benchmark in the same
    // process would otherwise run with them.
    core::set_working_date_source({});
    areas.close_all();
    unsetenv("MORVA_DRIVE_A");
}

const bool added = add_bench("transfer", run_transfer_bench);

}  // namespace
}  // namespace bench
