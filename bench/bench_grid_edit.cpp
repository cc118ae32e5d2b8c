// Editing the day plans from the planning launcher: a day delete of a
// 12-dish day rippled through the work folder and the day-report and order
// folders shared by four work paths over a 180-day term (about 6,000 rows in
// each shared folder, the launcher's own 1,544 in its work folder), beside
// the same row writes made straight through the engine: each table opened,
// the day sought once, the dishes moved up and the last row deleted twelve
// times, and closed again.
//
// Both sides work on copies of one set of tables, day by day in turn, and
// their tables are compared row by row afterwards, so that the two are known
// to have written the same.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "launcher/context.h"
#include "launcher/grid_edit.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

constexpr int term_days = 180;
constexpr int weeks = 26;
constexpr int day_dishes = 12;  // the Wednesdays, the days deleted
constexpr int plain_dishes = 8;
constexpr int rounds = 5;  // the best round of each side counts
const char* const me = "1111 ";
const char* const paths[] = {"1111 ", "1112 ", "1113 ", "1114 "};

const std::chrono::sys_days first_day{std::chrono::year{2003} / 3 / 2};  // a Sunday

const fs::path work_rel = "workdata/school/hall/line1/lunch/y2003";
const fs::path comday_rel = "workdata/comday/y2003";
const fs::path comord_rel = "workdata/comord/y2003";

void fail(const std::string& why) {
    std::fprintf(stderr, "gridedit: %s\n", why.c_str());
    std::exit(1);
}

double seconds_of(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void line(const char* what, double ours, double bare, const char* unit = "s", double scale = 1) {
    std::printf("%-44s %9.3f %s   bare engine %9.3f %s   ratio %6.2f (aim: at most 2)\n", what,
                ours * scale, unit, bare * scale, unit, bare > 0 ? ours / bare : 0.0);
    std::fflush(stdout);
}


std::string key_of(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

std::vector<std::string> deleted_days() {
    std::vector<std::string> out;
    for (int w = 0; w < weeks; ++w) out.push_back(key_of(first_day + std::chrono::days{7 * w + 3}));
    return out;
}

// The term's plans of some paths, day by day as they are written over a
// term: eight dishes a day, twelve on Wednesdays.
void fill_plans(const fs::path& folder, const std::vector<const char*>& codes) {
    bench::make_catalogue_table(folder, datastore::Folder::work, "sfdbf1");
    auto t = xbase::Table::open(folder / "sfdbf1.dbf", xbase::OpenMode::exclusive);
    for (int day = 0; day < term_days; ++day) {
        const std::string key = key_of(first_day + std::chrono::days{day});
        const int dishes = day % 7 == 3 ? day_dishes : plain_dishes;
        for (const char* code : codes)
            for (int n = 1; n <= dishes; ++n) {
                t->append_blank();
                t->replace("yyyy", key.substr(0, 4));
                t->replace("mm", key.substr(4, 2));
                t->replace("dd", key.substr(6, 2));
                char pos[4];
                std::snprintf(pos, sizeof pos, "%2d", n);
                t->replace("n", pos);
                t->replace("menu", K("오늘의요리") + std::to_string(n));
                t->replace("man", std::string_view(code) == me ? 300.0 : 50.0);
                t->replace("id2", code);
            }
    }
}

void lconfig_row(xbase::Table& lc, std::string_view id1, std::string_view device,
                 std::string_view id2, std::string_view model, std::string_view modelid) {
    lc.append_blank();
    lc.replace("id1", id1);
    lc.replace("device", device);
    lc.replace("id2", id2);
    lc.replace("model", model);
    lc.replace("modelid", modelid);
}

// A program folder whose work-path tree selects meal time 1111 of four, the
// term 2003, and the common day-report and order folders of each of the four
// paths; the launcher's context resolved from it as the launcher does.
launcher::LauncherContext prepare(const fs::path& home) {
    platform::set_program_folder(home);
    xbase::WorkAreas::global().close_all();
    core::g().reset();
    for (const char* name : {"lconfig", "ldefine", "olist"})
        bench::make_catalogue_table(home, datastore::Folder::program, name);
    auto& areas = xbase::WorkAreas::global();
    areas.use(home, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    xbase::Table& lc = areas.use(home, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(home, "olist");
    struct Node {
        const char* code;
        const char* name;
        const char* folder;
    } nodes[] = {{"1", "학교", "school"},       {"11", "식당", "hall"},
                 {"111", "1라인", "line1"},     {"1111", "중식", "lunch"},
                 {"1112", "조식", "breakfast"}, {"1113", "석식", "dinner"},
                 {"1114", "간식", "snack"}};
    for (const auto& n : nodes)
        lconfig_row(lc, std::string_view(n.code) == "1111" ? "g@" : "g ", K("작업경로"), n.code,
                    K(n.name), n.folder);
    lconfig_row(lc, "e@", K("회계기간"), "", "2003", "y2003");
    for (const char* code : paths) {
        const std::string code4 = std::string(code).substr(0, 4);
        lconfig_row(lc, "p ", K("공통경로일지"), code4, "", "comday");
        lconfig_row(lc, "p ", K("공통경로발주"), code4, "", "comord");
    }
    lc.flush();

    auto& g = core::g();
    g.clanguage = "local";
    g.ldata(1) = xbase::pad_bytes(K("학교"), 20);
    g.ldata(2) = xbase::pad_bytes(K("식당"), 20);
    g.ldata(3) = xbase::pad_bytes(K("1라인"), 20);
    g.ldata(4) = xbase::pad_bytes(K("중식"), 20);
    g.ldata(5) = "2003";
    g.ldata(7) = me;
    g.ldir(1) = "basedata\\";
    g.ldir(2) = "workdata\\school\\hall\\line1\\lunch\\y2003\\";
    g.ldir(3) = "sfdbf";

    launcher::LauncherContext ctx = launcher::context_from_globals("menu1100");
    launcher::build_tabs(ctx);
    if (!launcher::refresh_context(ctx) || !ctx.folders_ok) fail("the launcher's folders refused");
    return ctx;
}

// The day delete straight through the engine on one folder's table: the
// rows of the day (of `only_id2` when given) sought once, then, as often as
// the day has rows, every dish moved up one row and the last row deleted.
void bare_day_delete(const fs::path& folder, const std::string& day, const char* only_id2) {
    auto t = xbase::Table::open(folder / "sfdbf1.dbf");
    t->set_order("sfdbf1");
    std::vector<std::uint32_t> rows;
    if (t->seek(day))
        for (; !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == day; t->skip())
            if (!only_id2 || t->str("id2") == only_id2) rows.push_back(t->recno());
    for (std::size_t end = rows.size(); end > 0; --end) {
        std::string dish;
        double man = 0;
        for (std::size_t i = 0; i < end; ++i) {
            if (i + 1 < end) {
                t->go(rows[i + 1]);
                dish = t->str("menu");
                man = t->num("man");
                t->go(rows[i]);
            } else {
                t->go(rows[i]);
            }
            t->replace("menu", dish);
            t->replace("man", man);
        }
        t->go(rows[end - 1]);
        t->remove();
    }
}

// Both sides' tables alike, deletion marks included; the launcher's rows of
// the deleted days gone and every other row kept.
void check_alike(const fs::path& ours, const fs::path& bare, std::uint32_t live_expected) {
    auto a = xbase::Table::open(ours / "sfdbf1.dbf");
    auto b = xbase::Table::open(bare / "sfdbf1.dbf");
    if (a->record_count() != b->record_count()) fail("row counts differ in " + ours.string());
    const int fields = static_cast<int>(a->fields().size());
    std::uint32_t live = 0;
    for (std::uint32_t r = 1; r <= a->record_count(); ++r) {
        a->go(r);
        b->go(r);
        if (a->deleted() != b->deleted()) fail("deletion marks differ in " + ours.string());
        for (int f = 0; f < fields; ++f)
            if (a->str(f) != b->str(f)) fail("rows differ in " + ours.string());
        if (!a->deleted()) ++live;
    }
    if (live != live_expected)
        fail("the day deletes left " + std::to_string(live) + " rows in " + ours.string() +
             ", not " + std::to_string(live_expected));
}

void run_grid_edit_bench(const fs::path& scratch) {
    bench::widgets();  // a refused folder would be reported in a message box

    // One set of tables, copied afresh for each side and each round.
    const fs::path tmpl = scratch / "template";
    fill_plans(tmpl / work_rel, {me});
    fill_plans(tmpl / comday_rel, {paths[0], paths[1], paths[2], paths[3]});
    fill_plans(tmpl / comord_rel, {paths[0], paths[1], paths[2], paths[3]});
    std::uint32_t shared_rows = 0;
    {
        auto t = xbase::Table::open(tmpl / comday_rel / "sfdbf1.dbf");
        shared_rows = t->record_count();
    }

    const fs::path ours_home = scratch / "ours";
    const fs::path bare_home = scratch / "bare";
    const launcher::LauncherContext ctx = prepare(ours_home);
    const std::vector<std::string> days = deleted_days();
    const std::vector<launcher::SlotChange> changes(
        day_dishes, launcher::SlotChange{std::string(), 1, launcher::SlotEdit::remove});
    auto& areas = xbase::WorkAreas::global();

    double best_ours = 1e9, best_bare = 1e9;
    for (int round = 0; round < rounds; ++round) {
        areas.close("sfdbf1");
        for (const fs::path& home : {ours_home, bare_home}) {
            fs::remove_all(home / "workdata");
            fs::create_directories(home);
            fs::copy(tmpl / "workdata", home / "workdata", fs::copy_options::recursive);
        }
        double ours = 0, bare = 0;
        for (std::size_t d = 0; d < days.size(); ++d) {
            auto run_ours = [&] {
                ours += seconds_of([&] {
                    const launcher::EditOutcome out = launcher::edit_day(ctx, days[d], changes);
                    if (!out.done || out.mirrored != 2) fail("a day delete missed a folder");
                });
            };
            auto run_bare = [&] {
                bare += seconds_of([&] {
                    bare_day_delete(bare_home / work_rel, days[d], nullptr);
                    bare_day_delete(bare_home / comday_rel, days[d], me);
                    bare_day_delete(bare_home / comord_rel, days[d], me);
                });
            };
            // In turn first, so that neither side always finds the cache warm.
            if (d % 2 == 0) {
                run_ours();
                run_bare();
            } else {
                run_bare();
                run_ours();
            }
        }
        best_ours = std::min(best_ours, ours);
        best_bare = std::min(best_bare, bare);
    }

    areas.close("sfdbf1");
    const std::uint32_t gone = static_cast<std::uint32_t>(days.size()) * day_dishes;
    const std::uint32_t work_rows =
        static_cast<std::uint32_t>((term_days - weeks) * plain_dishes + weeks * day_dishes);
    check_alike(ours_home / work_rel, bare_home / work_rel, work_rows - gone);
    check_alike(ours_home / comday_rel, bare_home / comday_rel, shared_rows - gone);
    check_alike(ours_home / comord_rel, bare_home / comord_rel, shared_rows - gone);

    char what[64];
    std::snprintf(what, sizeof what, "grid edit: %zu day deletes (%u shared rows)", days.size(),
                  shared_rows);
    line(what, best_ours, best_bare);
    line("grid edit: one day delete, 3 folders", best_ours / static_cast<double>(days.size()),
         best_bare / static_cast<double>(days.size()), "ms", 1000);

    xbase::WorkAreas::global().close_all();
    core::g().reset();
}

const bool added = bench::add_bench("gridedit", run_grid_edit_bench);

}  // namespace
