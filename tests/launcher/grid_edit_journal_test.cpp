// A slot paste of the week grid, killed before each of its file changes in
// the work folder and two common folders: the next login puts this path's
// day back as the journal recorded it and runs the paste again, so that
// every folder equals an uninterrupted paste (another path's rows in the
// common folders untouched), and says which day it completed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/journal.h"
#include "launcher/context.h"
#include "launcher/grid_edit.h"
#include "launcher/launcher_fixture.h"
#include "support/kill_sweep.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;

constexpr const char* day = "20030507";

class GridEditJournal : public launchertest::LauncherFixture {
protected:
    void SetUp() override {
        {
            killsweep::InMemoryTemp in_memory;
            LauncherFixture::SetUp();
        }
        lunch_launcher(/*logged_in=*/false);
        for (const char* name : {"comday", "comord"}) {
            launchertest::make(common(name), datastore::Folder::work, "sfdbf1");
            plans(common(name), "1112 ");
            plans(common(name), "1111 ");
        }
        row("p@", K("공통경로일지"), "", "", "comday");
        row("p@", K("공통경로발주"), "", "", "comord");
        plans(work(), "1111 ");
        launcher::register_grid_edit_rerunner();
    }
    void TearDown() override {
        core::unregister_rerunner(launcher::grid_edit_operation);
        LauncherFixture::TearDown();
    }
    fs::path common(const char* name) const { return root() / "workdata" / name / "y2003"; }
    // Three dishes of one path on the day.
    static void plans(const fs::path& folder, const char* id2) {
        auto t = xbase::Table::open(folder / "sfdbf1.dbf");
        int n = 0;
        for (const char* dish : {"A", "B", "C"}) {
            t->append_blank();
            t->replace("yyyy", "2003");
            t->replace("mm", "05");
            t->replace("dd", "07");
            t->replace("n", " " + std::to_string(++n));
            t->replace("menu", dish);
            t->replace("man", 300.0);
            t->replace("id2", id2);
        }
    }
};

TEST_F(GridEditJournal, AKillAtEveryWriteIsFinishedAtTheNextLogin) {
    killsweep::sweep(
        root(),
        [this](const std::function<void()>& arm) {
            auto& areas = xbase::WorkAreas::global();
            areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
            areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
            areas.use(root(), "olist");
            core::g().clanguage = "local";
            const launcher::LauncherContext ctx = launcher::context_from_globals("menu1100");
            arm();
            // A dish pasted at row 2 and the last one deleted: two ripples.
            launcher::edit_day(ctx, day,
                               {{"X", 2, launcher::SlotEdit::insert},
                                {"", 4, launcher::SlotEdit::remove}});
        },
        "지난번에 중단된 작업을 마저 끝냈습니다: 식단 붙여넣기/삭제, 2003.05.07 (1111)");
}

}  // namespace
