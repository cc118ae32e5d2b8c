#include "bench_setup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_registry.h"
#include "datastore/backup.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/setup.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using datastore::Folder;

struct Quiet : datastore::SetupSink {
    void set_bar(int) override {}
    void set_text(datastore::SetupControl, const std::string&) override {}
};

double seconds_of(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<xbase::Table> fresh(const fs::path& folder, Folder kind, const char* entry,
                                    const char* name) {
    const auto& def = datastore::table_def(kind, entry);
    const fs::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    return xbase::Table::open(path, xbase::OpenMode::exclusive);
}

std::string food(int i) { return "food" + std::to_string(i); }
std::string date_of(int day, std::string& mm, std::string& dd) {
    const int m = 3 + day / 30, d = 1 + day % 30;
    char b[8];
    std::snprintf(b, sizeof b, "%02d", m);
    mm = b;
    std::snprintf(b, sizeof b, "%02d", d);
    dd = b;
    return "2003";
}

void fill(const fs::path& program) {
    const fs::path base = program / "basedata";
    const fs::path work = program / "workdata" / "talvik";
    fs::create_directories(base);
    fs::create_directories(work);
    {
        auto t = fresh(base, Folder::base, "sfdbf5", "sfdbf5");
        for (int i = 0; i < 3000; ++i) {
            t->append_blank();
            t->replace("foodstuffs", food(i));
            t->replace("unit", "kg");
            t->replace("calorie", 100.0 + i % 300);
            t->replace("uprice", 1000.0 + i);
        }
    }
    {
        auto d = fresh(base, Folder::base, "<recipe>9", "sfdbf9");
        auto l = fresh(base, Folder::base, "<recipe>3", "sfdbf3");
        for (int i = 0; i < 2000; ++i) {
            d->append_blank();
            d->replace("menu", "dish" + std::to_string(i));
            if (i % 10 == 0) d->replace("cook", "boil, season and serve warm");
        }
        for (int i = 0; i < 15000; ++i) {
            l->append_blank();
            l->replace("menu", "dish" + std::to_string(i % 2000));
            l->replace("foodstuffs", food(i % 3000));
            l->replace("unit", "kg");
            l->replace("umass", 0.05);
        }
    }
    auto plans = fresh(work, Folder::work, "sfdbf1", "sfdbf1");
    auto lines = fresh(work, Folder::work, "sfdbf2", "sfdbf2");
    auto costs = fresh(work, Folder::work, "sfdbf22", "sfdbf22");
    auto stock = fresh(work, Folder::work, "sfdbf4", "sfdbf4");
    std::string mm, dd;
    int n = 0;
    for (int day = 0; day < 180; ++day) {
        const std::string yyyy = date_of(day, mm, dd);
        auto dated = [&](xbase::Table& t) {
            t.append_blank();
            t.replace("yyyy", yyyy);
            t.replace("mm", mm);
            t.replace("dd", dd);
        };
        for (int p = 0; p < 6; ++p) {
            dated(*plans);
            plans->replace("n", std::to_string(p + 1));
            plans->replace("menu", "dish" + std::to_string((day * 6 + p) % 2000));
            plans->replace("man", 500.0);
            plans->replace("id2", "1");
        }
        for (int k = 0; k < 30; ++k) {
            dated(*lines);
            lines->replace("foodstuffs", food(n++ % 3000));
            lines->replace("mass", 2.5);
            dated(*costs);
            costs->replace("foodstuffs", food(n % 3000));
            costs->replace("price", 25000.0);
        }
        for (int k = 0; k < 222; ++k) {
            dated(*stock);
            stock->replace("foodstuffs", food((day * 222 + k) % 3000));
            stock->replace("input", 3.0);
            stock->replace("stock", 1.5);
            stock->replace("smemo", "SCH0001");
            stock->replace("id2", "1");
        }
    }
}

// A program folder made by a first set-up run, with the tables of the
// set-up benchmark in its base and work folders.
void prepare(const fs::path& program) {
    fs::remove_all(program);
    fs::create_directories(program);
    platform::set_program_folder(program);
    core::g().reset();
    xbase::WorkAreas::global().close_all();
    // A first run makes the configuration and the folders; the data then
    // goes into the tables it made.
    Quiet quiet;
    datastore::setup_run(2, quiet);
    xbase::WorkAreas::global().close_all();
    for (const char* t : {"sfdbf5", "sfdbf3", "sfdbf9", "sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4"})
        for (const auto& sub : {program / "basedata", program / "workdata" / "talvik"})
            for (const char* ext : {".dbf", ".fpt", ".cdx"})
                fs::remove(sub / (std::string(t) + ext));
    fill(program);
}

// The backup of everything of those folders, beside cp of the same files
// (the two tables, morva.ini, the base and the work folder without indexes)
// followed by a sync of the copies, as the backup syncs each of its own.
void run_backup_bench(const fs::path& dir) {
    const fs::path program = dir / "backup-program";
    const fs::path copy = dir / "backup-copy";
    prepare(program);
    auto& gl = core::g();
    gl.ldata(7) = "1111 ";
    gl.ldir(1) = "basedata\\";
    gl.ldir(2) = "workdata\\talvik\\";
    xbase::WorkAreas::global().close_all();

    fs::remove_all(copy);
    fs::create_directories(copy / "basedata");
    fs::create_directories(copy / "workdata" / "talvik");
    std::string command = "cp";
    for (const char* f : {"lconfig.dbf", "ldefine.dbf", "morva.ini"})
        if (fs::exists(program / f)) command += " '" + (program / f).string() + "'";
    command += " '" + copy.string() + "'";
    for (const auto& [from, to] : {std::pair{program / "basedata", copy / "basedata"},
                                   std::pair{program / "workdata" / "talvik",
                                             copy / "workdata" / "talvik"}}) {
        command += " && cp";
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file() && e.path().extension() != ".cdx")
                command += " '" + e.path().string() + "'";
        command += " '" + to.string() + "'";
    }
    const double cp = seconds_of([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
    });
    // cp writes to the page cache only; the backup syncs each copy before it
    // takes the target's place. The same files synced once after cp, for scale.
    const std::string sync_command = "sync '" + copy.string() + "'/*.* '" + copy.string() +
                                     "'/basedata/* '" + copy.string() + "'/workdata/talvik/*";
    const double synced = seconds_of([&] {
        if (std::system(sync_command.c_str()) != 0) std::fprintf(stderr, "sync failed\n");
    });
    datastore::CopyReport report;
    const double ours = seconds_of([&] {
        const auto folders = datastore::backup_folders(datastore::backup_root());
        xbase::WorkAreas::global().close_all();
        report = datastore::make_backup(datastore::BackupKind::everything, folders);
    });
    // Like with like: the backup syncs every copy, so its aim is against cp
    // with the copies synced; cp alone (page cache only) for scale.
    std::printf("%-44s %9.3f s   cp+sync %8.3f s   ratio %6.2f (aim: at most 1.5)\n",
                "backup of everything (synced)", ours, cp + synced,
                cp + synced > 0 ? ours / (cp + synced) : 0.0);
    std::printf("  cp alone, not synced                       %9.3f s   ratio %6.2f\n", cp,
                cp > 0 ? ours / cp : 0.0);
    if (!report.ok()) std::printf("  %zu files failed\n", report.failed.size());
    std::fflush(stdout);
    xbase::WorkAreas::global().close_all();
    fs::remove_all(program);
    fs::remove_all(copy);
}

const bool added = add_bench("backup", run_backup_bench);

}  // namespace

void run_setup_bench(const fs::path& dir) {
    const fs::path program = dir / "setup-program";
    const fs::path copy = dir / "setup-copy";
    fs::remove_all(copy);
    // The timed run is a repair run over the prepared folders.
    prepare(program);
    Quiet quiet;

    // The set-up syncs what it writes (packs and reindexes write beside, sync
    // and rename): the copy is synced too, each copied file and folder once.
    const std::string command = "cp -r '" + program.string() + "' '" + copy.string() + "'";
    const std::string sync_command = "find '" + copy.string() + "' -print0 | xargs -0 sync";
    const double cp = seconds_of([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp -r failed\n");
    });
    const double synced = seconds_of([&] {
        if (std::system(sync_command.c_str()) != 0) std::fprintf(stderr, "sync failed\n");
    });
    const double ours = seconds_of([&] { datastore::setup_run(2, quiet); });
    std::printf("%-44s %9.3f s   cp -r+sync %6.3f s   ratio %6.2f (aim: at most 5)\n",
                "set-up run, mode 2 (synced)", ours, cp + synced,
                cp + synced > 0 ? ours / (cp + synced) : 0.0);
    std::printf("  cp -r alone, not synced                    %9.3f s   ratio %6.2f\n", cp,
                cp > 0 ? ours / cp : 0.0);
    std::fflush(stdout);
    xbase::WorkAreas::global().close_all();
    fs::remove_all(program);
    fs::remove_all(copy);
}

}  // namespace bench
