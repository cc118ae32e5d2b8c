// Publishing a day of one work path into the common folder that 20 work
// paths share over a term of 200 days: the day plan and meal counts through
// the whole save, and the day cost rows through the shared-table rewrite,
// beside the same rows written bare: a seek and skip over that date's rows of
// each table, this path's rows rewritten, and for the plan and meal counts
// the same synced record and removal an all-or-nothing operation pays.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "core/journal.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "planning/costlist.h"
#include "planning/dayplan.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

constexpr int kPaths = 20;
constexpr int kDays = 200;
constexpr int kDishes = 8;
constexpr int kCostRows = 15;
constexpr int kPublishes = 50;  // every fourth day of the term
constexpr int kPublisher = 7;   // the work path that publishes, one among the others

std::string dish(int n) { return K("오늘의요리") + std::to_string(n); }

std::string cost_key(int n) {
    return xbase::pad_bytes(K("식재료") + std::to_string(n), 20) +
           xbase::pad_bytes(std::to_string(n % 5), 10) + xbase::pad_bytes("", 10) +
           xbase::pad_bytes(n % 3 ? "kg" : "ea", 4);
}

// Fills a table of the catalogue through its fields, then builds its tags:
// rows(t, day, id2) appends the rows of one path and one day.
template <typename Rows>
void fill(const fs::path& folder, const char* name, const std::vector<std::string>& days,
          const std::vector<std::string>& codes, Rows rows) {
    fs::create_directories(folder);
    const auto& def = datastore::table_def(datastore::Folder::work, name);
    const fs::path path = folder / (std::string(name) + ".dbf");
    Table::create(path, def.fields);
    auto t = Table::open(path, xbase::OpenMode::exclusive);
    for (const auto& day : days)
        for (const auto& id2 : codes) rows(*t, day, id2);
    t->reindex(def.tags);
}

void put_date(Table& t, const std::string& day) {
    t.replace(0, day.substr(0, 4));
    t.replace(1, day.substr(4, 2));
    t.replace(2, day.substr(6, 2));
}

void plan_rows(Table& t, const std::string& day, const std::string& id2) {
    const int n = t.field_index("n"), menu = t.field_index("menu"), man = t.field_index("man"),
              code = t.field_index("id2");
    for (int k = 1; k <= kDishes; ++k) {
        t.append_blank();
        put_date(t, day);
        t.replace(n, xbase::pad_bytes(std::string(k < 10 ? " " : "") + std::to_string(k), 2));
        t.replace(menu, dish(k));
        t.replace(man, 250.0);
        t.replace(code, id2);
    }
}

void count_rows(Table& t, const std::string& day, const std::string& id2) {
    const int f = t.field_index("foodstuffs"), s1 = t.field_index("std1"),
              s2 = t.field_index("std2"), ss = t.field_index("ssort"),
              stock = t.field_index("stock"), code = t.field_index("id2");
    int i = 0;
    for (const auto& r : datastore::meal_count_rows()) {
        t.append_blank();
        put_date(t, day);
        t.replace(f, K(r.foodstuffs));
        t.replace(s1, K(r.std1));
        t.replace(s2, K(r.std2));
        t.replace(ss, r.ssort);
        t.replace(stock, double(10 + i++));
        t.replace(code, id2);
    }
}

void cost_rows(Table& t, const std::string& day, const std::string& id2) {
    const int f = t.field_index("foodstuffs"), s1 = t.field_index("std1"),
              s2 = t.field_index("std2"), unit = t.field_index("unit"), fss = t.field_index("fss"),
              mass = t.field_index("mass"), uprice = t.field_index("uprice"),
              price = t.field_index("price"), ss = t.field_index("ssort"),
              code = t.field_index("id2");
    for (int k = 0; k < kCostRows; ++k) {
        const std::string key = cost_key(k);
        t.append_blank();
        put_date(t, day);
        t.replace(f, key.substr(0, 20));
        t.replace(s1, key.substr(20, 10));
        t.replace(s2, key.substr(30, 10));
        t.replace(unit, key.substr(40, 4));
        t.replace(fss, K("채소") + std::to_string(k));
        t.replace(mass, 1.5 + k);
        t.replace(uprice, 1000.0);
        t.replace(price, (1.5 + k) * 1000.0);
        t.replace(ss, "1");
        t.replace(code, id2);
    }
}

// The edits of the day before it is published: new servings in the plan's
// scratch lines, new counts and prices in the work folder, so that every
// publish has values to write.
void edit_day(planning::DayPlan& plan, int round) {
    auto& areas = xbase::WorkAreas::global();
    Table& s = areas.get(plan.fname);
    s.zap();
    for (int k = 1; k <= kDishes; ++k) {
        s.append_blank();
        s.replace("menu", dish(k));
        s.replace("man", double(300 + round));
    }
    Table& counts = areas.get("sfdbf4a");
    if (counts.seek(plan.day))
        for (;
             !counts.eof() && counts.str("yyyy") + counts.str("mm") + counts.str("dd") == plan.day;
             counts.skip())
            counts.replace("stock", counts.num("stock") + 1);
    Table& costs = areas.get("sfdbf22");
    if (costs.seek(plan.day))
        for (; !costs.eof() && costs.str("yyyy") + costs.str("mm") + costs.str("dd") == plan.day;
             costs.skip())
            costs.replace("uprice", 1000.0 + round);
}

// The work folder's cost rows of the day into the common folder's table,
// opened for the write and closed again as the meal counts are.
void publish_costs(const fs::path& common, const planning::DayPlan& plan) {
    auto& areas = xbase::WorkAreas::global();
    Table& work = areas.get("sfdbf22");
    std::vector<planning::CostRow> rows;
    if (work.seek(plan.day))
        for (; !work.eof() && work.str("yyyy") + work.str("mm") + work.str("dd") == plan.day;
             work.skip()) {
            planning::CostRow r;
            r.key = work.str("foodstuffs") + work.str("std1") + work.str("std2") + work.str("unit");
            r.fss = std::string(xbase::rtrim(work.str("fss")));
            r.mass = work.num("mass");
            r.uprice = work.num("uprice");
            r.price = work.num("price");
            r.ssort = work.str("ssort");
            rows.push_back(std::move(r));
        }
    Table& t = areas.use(common, "sfdbf22", "csfdbf22", xbase::OpenMode::shared, "sfdbf22");
    planning::rewrite_cost_rows(t, plan.day, plan.id2, rows);
    areas.close("csfdbf22");
}

// A record written beside, synced, renamed over `to` and its folder synced;
// then removed, the folder synced: what an all-or-nothing operation pays.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::fsync(fd) != 0) std::exit(1);
    ::close(fd);
}

void write_synced(const fs::path& to, const std::string& text) {
    const fs::path tmp = to.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()) ||
        ::fsync(fd) != 0)
        std::exit(1);
    ::close(fd);
    if (::rename(tmp.c_str(), to.c_str()) != 0) std::exit(1);
    sync_folder(to.parent_path());
}

void remove_synced(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) std::exit(1);
    sync_folder(file.parent_path());
}

void line(const char* what, double ours, double bare) {
    std::printf("%-44s %9.3f s   bare %9.3f s   ratio %6.2f (aim: at most 2)\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}

// The rows of one path and day in a common table: how many, and whether
// each holds the value (when one is given).
bool published(Table& t, const std::string& day, const std::string& code, int rows,
               const char* field = nullptr, double value = 0) {
    int n = 0;
    bool ok = true;
    if (t.seek(day))
        for (; !t.eof() && t.str("yyyy") + t.str("mm") + t.str("dd") == day; t.skip())
            if (t.str("id2") == code) {
                ++n;
                ok = ok && (!field || t.num(field) == value);
            }
    return ok && n == rows;
}

void run_publish_bench(const fs::path& scratch) {
    NoDialogs quiet("publish");
    platform::DialogService* before = platform::set_dialogs(&quiet);
    platform::set_program_folder(scratch);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().reset();

    for (const char* name : {"lconfig", "ldefine", "olist"}) {
        const auto& def = datastore::table_def(datastore::Folder::program, name);
        Table::create(scratch / (std::string(name) + ".dbf"), def.fields);
        if (!def.tags.empty())
            Table::open(scratch / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
                ->reindex(def.tags);
    }
    fs::create_directories(scratch / "tempx");
    Table::create(scratch / "tempx" / "mmen0000.dbf",
                  datastore::table_def(datastore::Folder::tempx, "mmen0000").fields);
    areas.use(scratch, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    Table& lc = areas.use(scratch, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(scratch, "olist");
    // Every path's day report goes to the common folder.
    lc.append_blank();
    lc.replace("id1", "p@");
    lc.replace("device", K("공통경로일지"));
    lc.replace("modelid", "common");

    const std::vector<std::string> days = school_days(kDays);
    std::vector<std::string> codes;
    for (int p = 0; p < kPaths; ++p) codes.push_back(work_path_code(p));
    const std::string me = codes[kPublisher];
    const fs::path work = scratch / "workdata" / "work";
    const fs::path common = scratch / "workdata" / "common";
    fill(work, "sfdbf1", days, {"     "}, plan_rows);
    fill(work, "sfdbf4a", days, {me}, count_rows);
    fill(work, "sfdbf22", days, {me}, cost_rows);
    fill(common, "sfdbf1", days, codes, plan_rows);
    fill(common, "sfdbf4a", days, codes, count_rows);
    fill(common, "sfdbf22", days, codes, cost_rows);

    auto& g = core::g();
    g.clanguage = "local";
    g.tdata(7) = me;
    g.tdir(2) = "workdata\\work\\";
    g.tymd(1) = days[0];
    planning::DayPlan plan = planning::plan_from_globals();
    planning::open_scratch(plan);
    areas.use(work, "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
    areas.use(work, "sfdbf22", "sfdbf22", xbase::OpenMode::shared, "sfdbf22");

    double ours_plan = 0, ours_costs = 0;
    int misses = 0;
    std::vector<std::string> published_days;
    std::vector<std::string> records;
    for (int round = 0; round < kPublishes; ++round) {
        const std::string& day = days[std::size_t(round * kDays / kPublishes)];
        published_days.push_back(day);
        g.tymd(1) = day;
        plan.day = day;
        edit_day(plan, round);
        planning::SaveReport r;
        ours_plan += seconds([&] { r = planning::save1(plan); });
        if (r.written.size() != 1) ++misses;
        // The record the save wrote, for the bare side to write as much.
        planning::PlanSave saved;
        saved.plan = plan;
        saved.lines = planning::scratch_lines(plan);
        saved.folders = r.written;
        records.push_back(core::format_record(planning::plan_save_record(saved)));
        ours_costs += seconds([&] { publish_costs(common, plan); });
    }
    planning::close_scratch(plan);
    areas.close_all();

    // The common tables hold what was published, beside the other paths'.
    {
        auto p1 = Table::open(common / "sfdbf1.dbf");
        p1->set_order("sfdbf1");
        auto p4 = Table::open(common / "sfdbf4a.dbf");
        p4->set_order("sfdbf4a");
        auto p22 = Table::open(common / "sfdbf22.dbf");
        p22->set_order("sfdbf22");
        for (int round = 0; round < kPublishes; ++round) {
            const std::string& day = published_days[std::size_t(round)];
            const int counts = int(datastore::meal_count_rows().size());
            if (!published(*p1, day, me, kDishes, "man", 300 + round) ||
                !published(*p4, day, me, counts) ||
                !published(*p22, day, me, kCostRows, "uprice", 1000 + round) ||
                !published(*p1, day, codes[0], kDishes, "man", 250) ||
                !published(*p4, day, codes[0], counts) ||
                !published(*p22, day, codes[0], kCostRows, "uprice", 1000))
                ++misses;
        }
    }
    if (misses) {
        std::fprintf(stderr, "publish bench: %d day(s) not published as written\n", misses);
        std::exit(1);
    }

    // The same work done bare: each table open once in its tag, the date met
    // with a seek and a skip, this path's rows given their new values as the
    // walk passes them (one write a row, as the publish writes them), and the
    // plan and meal counts, one all-or-nothing operation, between a record
    // written beside, synced and renamed and its removal synced, as the
    // publish's own journal does. The cost rows are written unsynced on both
    // sides.
    double bare_plan = 0, bare_costs = 0;
    {
        auto w1 = Table::open(work / "sfdbf1.dbf");
        w1->set_order("sfdbf1");
        auto p1 = Table::open(common / "sfdbf1.dbf");
        p1->set_order("sfdbf1");
        auto p4 = Table::open(common / "sfdbf4a.dbf");
        p4->set_order("sfdbf4a");
        auto p22 = Table::open(common / "sfdbf22.dbf");
        p22->set_order("sfdbf22");
        const fs::path journal = scratch / "bare-journal";
        fs::create_directories(journal);
        long seen = 0, written = 0;
        // Over the date's rows; those of `code` get `value` in `field`.
        auto over = [&](Table& t, const std::string& day, const std::string& code,
                        const char* field, double value) {
            const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd"),
                      id2 = t.field_index("id2"), f = t.field_index(field);
            if (!t.seek(day)) return;
            for (; !t.eof() && t.str(y) + t.str(m) + t.str(d) == day; t.skip()) {
                const std::string c = t.str(id2);
                seen += c[3];
                if (c == code) {
                    t.replace(f, value);
                    ++written;
                }
            }
            t.commit();
        };
        for (int round = 0; round < kPublishes; ++round) {
            const std::string& day = published_days[std::size_t(round)];
            const std::string record = records[std::size_t(round)];
            bare_plan += seconds([&] {
                const fs::path file = journal / "publish.jnl";
                write_synced(file, record);
                over(*w1, day, "     ", "man", 400 + round);
                over(*p1, day, me, "man", 400 + round);
                over(*p4, day, me, "stock", 100 + round);
                remove_synced(file);
            });
            bare_costs += seconds([&] { over(*p22, day, me, "uprice", 2000 + round); });
        }
        const long per_day = 2 * kDishes + long(datastore::meal_count_rows().size()) + kCostRows;
        if (seen == 0 || written != per_day * kPublishes) {
            std::fprintf(stderr, "publish bench: the bare side wrote %ld rows, not %ld\n", written,
                         per_day * kPublishes);
            std::exit(1);
        }
    }

    char what[64];
    std::snprintf(what, sizeof what, "publish: plan + meal counts, %d days", kPublishes);
    line(what, ours_plan, bare_plan);
    std::snprintf(what, sizeof what, "publish: cost rows, %d days", kPublishes);
    line(what, ours_costs, bare_costs);
    std::snprintf(what, sizeof what, "publish: a whole day, %d days", kPublishes);
    line(what, ours_plan + ours_costs, bare_plan + bare_costs);

    core::g().reset();
    platform::set_dialogs(before);
}

const bool added = add_bench("publish", run_publish_bench);

}  // namespace
}  // namespace bench
