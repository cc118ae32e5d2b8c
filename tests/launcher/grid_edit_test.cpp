// Editing the day plans from the planning launcher's grid: a dish slot
// pasted or deleted in the work folder and, on the launcher's rows only, in
// the common folders; whole days pasted and deleted; the pop-up's commands
// taken only from this launcher's own pop-up; the persons fed of a day.

#include "launcher/grid_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <tuple>

#include "core/globals.h"
#include "core/lpopup.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/menulist.h"
#include "launcher_fixture.h"
#include "support/cdx_check.h"
#include "support/recording_screens.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using launcher::Launcher;
using launcher::SlotEdit;
using xbase::K;
using xbase::pad_bytes;

constexpr const char* day = "20030507";  // the working date's day, selected at opening
constexpr const char* me = "1111 ";
constexpr const char* other = "1112 ";

using Row = std::tuple<int, std::string, int>;  // position, dish (trimmed), servings
using Rows = std::vector<Row>;

using namespace launchertest;

class GridEditTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher(/*logged_in=*/false);
        fixed_date();
        core::create_lpopup();
    }
    void TearDown() override {
        launchers_.clear();
        core::release_lpopup();
        LauncherFixture::TearDown();
    }

    fs::path common(const char* name) const { return root() / "workdata" / name / "y2003"; }

    // A common folder of a kind ("공통경로일지", "공통경로발주", "상위경로발주"),
    // with its sfdbf1 when `with_table`.
    void common_kind(const char* device, const char* folder, bool with_table = true) {
        row("p@", K(device), "", "", folder);
        if (!with_table) return;
        make(common(folder), datastore::Folder::work, "sfdbf1");
        // A day-report folder is also where the planning launcher reads orders.
        make(common(folder), datastore::Folder::work, "ctdfood");
    }
    // Day-plan rows of one path in a folder: {position, dish, servings}.
    void plans(const fs::path& folder, const char* id2, const Rows& rows, const char* key = day) {
        auto t = xbase::Table::open(folder / "sfdbf1.dbf");
        t->set_order("sfdbf1");
        for (const auto& [n, dish, man] : rows) {
            t->append_blank();
            t->replace("yyyy", std::string(key, 4));
            t->replace("mm", std::string(key + 4, 2));
            t->replace("dd", std::string(key + 6, 2));
            t->replace("n", (n < 10 ? " " : "") + std::to_string(n));
            t->replace("menu", xbase::to_cp949(dish));
            t->replace("man", static_cast<double>(man));
            t->replace("id2", id2);
        }
    }
    // The rows of one path on the day, in the order of tag sfdbf1; the tag
    // file checked sound and the tag's rows compared with a plain scan.
    Rows day_of(const fs::path& folder, const char* id2, const char* key = day) {
        auto& areas = xbase::WorkAreas::global();
        const bool was_open = areas.used("sfdbf1");
        if (was_open) areas.close("sfdbf1");  // everything written out
        EXPECT_TRUE(testsupport::check_cdx_file(folder / "sfdbf1.cdx").problems.empty()) << folder;
        auto t = xbase::Table::open(folder / "sfdbf1.dbf");
        Rows scanned;
        t->scan([&](xbase::Table& r) {
            if (r.str("yyyy") + r.str("mm") + r.str("dd") == key && r.str("id2") == id2)
                scanned.emplace_back(std::stoi(r.str("n")), u(xbase::rtrim(r.str("menu"))),
                                     static_cast<int>(r.num("man")));
            return true;
        });
        std::sort(scanned.begin(), scanned.end());
        Rows out;
        t->set_order("sfdbf1");
        for (t->seek(key); !t->eof() && t->str("yyyy") + t->str("mm") + t->str("dd") == key;
             t->skip())
            if (t->str("id2") == id2)
                out.emplace_back(std::stoi(t->str("n")), u(xbase::rtrim(t->str("menu"))),
                                 static_cast<int>(t->num("man")));
        EXPECT_EQ(out, scanned) << "the tag misses rows or keeps deleted ones";
        t.reset();
        if (was_open) areas.use(work(), "sfdbf1", "sfdbf1", xbase::OpenMode::shared, "sfdbf1");
        return out;
    }

    Launcher& open_launcher(const char* code = "menu1100") {
        return LauncherFixture::open_launcher(code);
    }
    core::lpopup& popup() { return *core::g().lpopup; }

    testsupport::DialogScript dialogs_;
};

// --- the slot ripples, in the work folder and two mirror folders

TEST_F(GridEditTest, SlotPastesAndDeletesRippleOnTheLaunchersRowsEverywhere) {
    struct Case {
        const char* what;
        Rows before;
        int k;
        SlotEdit mode;
        Rows after;
    } cases[] = {
        {"paste at row 2 over three dishes",
         {{1, "A", 300}, {2, "B", 300}, {3, "C", 300}},
         2,
         SlotEdit::insert,
         {{1, "A", 300}, {2, "X", 300}, {3, "B", 300}, {4, "C", 300}}},
        {"paste below the last dish",
         {{1, "A", 300}, {2, "B", 300}, {3, "C", 300}},
         7,
         SlotEdit::insert,
         {{1, "A", 300}, {2, "B", 300}, {3, "C", 300}, {7, "X", 300}}},
        {"paste stops at the first gap",
         {{1, "A", 0}, {2, "B", 0}, {5, "E", 0}},
         1,
         SlotEdit::insert,
         {{1, "X", 0}, {2, "A", 0}, {3, "B", 0}, {5, "E", 0}}},
        {"paste on an empty day", {}, 3, SlotEdit::insert, {{3, "X", 0}}},
        {"delete row 2, gaps closed",
         {{1, "A", 300}, {2, "B", 300}, {5, "E", 300}},
         2,
         SlotEdit::remove,
         {{1, "A", 300}, {2, "E", 300}}},
        {"delete at the empty row 3",
         {{1, "A", 300}, {2, "B", 300}, {5, "E", 300}},
         3,
         SlotEdit::remove,
         {{1, "A", 300}, {2, "B", 300}}},
        {"delete below every dish",
         {{1, "A", 300}, {2, "B", 300}},
         4,
         SlotEdit::remove,
         {{1, "A", 300}, {2, "B", 300}}},
    };
    common_kind("공통경로일지", "comday");
    common_kind("공통경로발주", "comord");
    const Rows others = {{1, "P", 50}, {2, "Q", 50}, {3, "R", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& f : {work(), common("comday"), common("comord")})
            make(f, datastore::Folder::work, "sfdbf1");
        plans(work(), me, c.before);
        for (const char* f : {"comday", "comord"}) {
            plans(common(f), other, others);
            plans(common(f), me, c.before);
        }
        Launcher& l = open_launcher();
        const launcher::EditOutcome out = l.popup(K("X"), c.k, c.mode);
        EXPECT_TRUE(xbase::WorkAreas::global().used("sfdbf1"));
        EXPECT_EQ(day_of(work(), me), c.after);
        for (const char* f : {"comday", "comord"}) {
            EXPECT_EQ(day_of(common(f), me), c.after) << f;
            EXPECT_EQ(day_of(common(f), other), others) << f;
        }
        EXPECT_EQ(out.done, c.before != c.after);
        l.close();
        launchers_.clear();
        xbase::WorkAreas::global().close("sfdbf1");
        xbase::WorkAreas::global().close("ctdfood");
    }
}

TEST_F(GridEditTest, MirrorsAreTakenOnceAndSkippedWithoutTheirTable) {
    // The day-report and order kinds name one folder; the upper order
    // folder has no sfdbf1; the work folder's own kind is no mirror.
    common_kind("공통경로일지", "shared");
    row("p@", K("공통경로발주"), "", "", "shared");
    common_kind("상위경로발주", "upper", false);
    plans(work(), me, {{1, "A", 0}});
    plans(common("shared"), me, {{1, "A", 0}});
    Launcher& l = open_launcher();
    const auto mirrors = launcher::mirror_folders(l.ctx);
    ASSERT_EQ(mirrors.folders.size(), 1u);
    EXPECT_EQ(mirrors.folders[0].stored, "workdata\\shared\\y2003\\");

    const auto out = l.popup(K("X"), 1, SlotEdit::insert);
    EXPECT_EQ(out.mirrored, 1);
    EXPECT_EQ(day_of(common("shared"), me), (Rows{{1, "X", 0}, {2, "A", 0}}));
    EXPECT_FALSE(fs::exists(common("upper") / "sfdbf1.dbf"));
}

TEST_F(GridEditTest, ARefusedMirrorFolderIsSkippedAndReported) {
    // The upper order folder is one the launcher's own refresh never asks for.
    common_kind("공통경로일지", "comday");
    row("p@", K("상위경로발주"), "", "", "..");
    plans(work(), me, {{1, "A", 0}});
    plans(common("comday"), me, {{1, "A", 0}});
    Launcher& l = open_launcher();
    dialogs_->answer(platform::Answer::ok);
    const auto out = l.popup(K("X"), 1, SlotEdit::insert);
    EXPECT_EQ(out.refused, std::vector<std::string>{".."});
    EXPECT_EQ(out.mirrored, 1);
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    EXPECT_NE(dialogs_->message_texts()[0].find(".."), std::string::npos);
}

TEST_F(GridEditTest, TheWorkFoldersTableIsEditedWhateverTheAliasHeld) {
    // Another launcher's path left its sfdbf1 open under the alias.
    const fs::path elsewhere = root() / "workdata/elsewhere";
    make(elsewhere, datastore::Folder::work, "sfdbf1");
    plans(work(), me, {{1, "A", 0}});
    Launcher& l = open_launcher();
    xbase::WorkAreas::global().use(elsewhere, "sfdbf1", "sfdbf1", xbase::OpenMode::shared,
                                   "sfdbf1");
    l.popup(K("X"), 1, SlotEdit::insert);
    EXPECT_EQ(day_of(work(), me), (Rows{{1, "X", 0}, {2, "A", 0}}));
    EXPECT_EQ(day_of(elsewhere, me), Rows{});
    EXPECT_EQ(xbase::WorkAreas::global().get("sfdbf1").path().parent_path(), work());
}

// --- whole days

TEST_F(GridEditTest, DayPastesAndDeletesAcrossLaunchers) {
    common_kind("공통경로일지", "comday");
    plans(work(), me, {{1, "A", 0}, {2, "B", 0}, {3, "C", 0}}, "20030506");  // Tuesday
    plans(work(), me, {{1, "Y", 0}, {2, "Z", 0}});                           // Wednesday
    plans(common("comday"), me, {{1, "Y", 0}, {2, "Z", 0}});
    plans(common("comday"), other, {{1, "P", 0}});
    Launcher& source = open_launcher();
    Launcher& target = open_launcher();
    ASSERT_EQ(target.fname1, "menu2");

    // 일간복사 on the source's Tuesday, 일간복구 on the target's Wednesday.
    ASSERT_TRUE(source.header_popup(3, false));
    popup().press(2);
    source.rclick();
    source.headclick(4);
    ASSERT_TRUE(target.header_popup(4, false));
    popup().press(3);
    EXPECT_EQ(core::g().tdir(5), "dayrecover");
    EXPECT_EQ(core::g().tdir(4), "3menu1");
    EXPECT_FALSE(source.rclick().acted);  // not its pop-up
    EXPECT_TRUE(target.rclick().refill);
    EXPECT_EQ(core::g().tdir(5), "");
    const Rows pasted = {{1, "A", 0}, {2, "B", 0}, {3, "C", 0}, {4, "Y", 0}, {5, "Z", 0}};
    EXPECT_EQ(day_of(work(), me), pasted);
    EXPECT_EQ(day_of(common("comday"), me), pasted);
    EXPECT_EQ(day_of(common("comday"), other), (Rows{{1, "P", 0}}));

    // A day onto itself pastes what its column showed before the paste.
    target.refill();
    ASSERT_TRUE(target.header_popup(4, false));
    popup().press(2);
    target.rclick();
    popup().press(3);
    target.rclick();
    EXPECT_EQ(day_of(work(), me).size(), 10u);
    EXPECT_EQ(std::get<1>(day_of(work(), me)[5]), "A");

    // 일간삭제 empties the day here and the launcher's rows of the mirror.
    ASSERT_TRUE(target.header_popup(4, false));
    popup().press(4);
    EXPECT_EQ(core::g().tdir(4), "4menu2");
    EXPECT_TRUE(target.rclick().refill);
    EXPECT_EQ(day_of(work(), me), Rows{});
    EXPECT_EQ(day_of(common("comday"), me), Rows{});
    EXPECT_EQ(day_of(common("comday"), other), (Rows{{1, "P", 0}}));
    EXPECT_EQ(day_of(work(), me, "20030506").size(), 3u);  // the other day untouched
}

TEST_F(GridEditTest, ADayCopiedInALauncherClosedSincePastesNothing) {
    plans(work(), me, {{1, "A", 0}}, "20030506");
    plans(work(), me, {{1, "Y", 0}});
    auto first = std::make_unique<Launcher>();
    first->load();
    first->start("menu1100");
    first->refresh();
    ASSERT_TRUE(first->header_popup(3, false));
    popup().press(2);  // 일간복사 of "3menu1"
    first->close();
    first.reset();
    // A new launcher takes slot 1 again, with a Tuesday of its own.
    Launcher& again = open_launcher();
    ASSERT_EQ(again.fname1, "menu1");
    Launcher& target = open_launcher();
    ASSERT_TRUE(target.header_popup(4, false));
    popup().press(3);
    dialogs_->answer(platform::Answer::ok);
    target.rclick();
    EXPECT_EQ(dialogs_->message_texts().size(), 1u);
    EXPECT_EQ(day_of(work(), me), (Rows{{1, "Y", 0}}));
}

TEST_F(GridEditTest, OnlyThisLaunchersOwnPopupCommandsAreTaken) {
    plans(work(), me, {{1, "A", 0}, {2, "B", 0}});
    Launcher& l = open_launcher();
    // The dish screen's pop-up leaves "delete" behind.
    popup().change("LBASE11", "", "a", "b", "c", "d", "e", "f", {}, false);
    popup().press(4);
    ASSERT_EQ(core::g().tdir(5), "delete");
    EXPECT_FALSE(l.rclick().acted);
    EXPECT_EQ(day_of(work(), me).size(), 2u);

    // Its own delete, once; the word is gone after it.
    ASSERT_TRUE(l.cell_popup(1, K("A"), false));
    popup().press(4);
    EXPECT_TRUE(l.rclick().refill);
    EXPECT_EQ(core::g().tdir(5), "");
    EXPECT_FALSE(l.rclick().acted);
    EXPECT_EQ(day_of(work(), me), (Rows{{1, "B", 0}}));

    // 복사 then 붙여넣기 at row 1: the copied dish goes in.
    ASSERT_TRUE(l.cell_popup(1, pad_bytes(K("B"), 20), false));
    popup().press(2);
    l.rclick();
    popup().press(3);
    l.rclick();
    EXPECT_EQ(day_of(work(), me), (Rows{{1, "B", 0}, {2, "B", 0}}));
}

TEST_F(GridEditTest, NoPopupOnACombinedPathNorWithTheEnglishCaptions) {
    plans(work(), me, {{1, "A", 0}});
    Launcher& l = open_launcher();
    l.ctx.id2 = "1111@";
    EXPECT_FALSE(l.cell_popup(1, K("A"), false));
    EXPECT_FALSE(l.header_popup(4, false));

    // English names find no term record here: the launcher asks for a login
    // again, but keeps its English captions.
    core::g().clanguage = "english";
    dialogs_->answer("해당 경로로 다시 login하여 주십시오.", platform::Answer::ok);
    Launcher& english = open_launcher();
    EXPECT_EQ(english.command1.caption, "MenuPlan");
    EXPECT_FALSE(english.cell_popup(1, K("A"), false));
    EXPECT_FALSE(english.editing());
}

TEST_F(GridEditTest, PlanAndCostCommandsAndHeadCountsGoThroughTheRegistry) {
    testsupport::RecordingScreens screens{core::screen::menu11, core::screen::menu12,
                                          core::screen::lbase51};
    Launcher& l = open_launcher();
    ASSERT_TRUE(l.cell_popup(2, K("A"), false));
    EXPECT_TRUE(popup().button(1)->isEnabled());
    popup().press(1);
    EXPECT_TRUE(l.rclick().refill);
    ASSERT_TRUE(l.header_popup(4, false));
    popup().press(6);
    l.rclick();
    ASSERT_TRUE(l.header_popup(4, false));
    popup().press(5);
    l.rclick();
    ASSERT_EQ(screens.codes(), (std::vector<std::string>{"menu11", "menu12", "lbase51"}));
    const auto& hc = screens.openings()[2];
    EXPECT_EQ(core::number_arg(hc.with, 0), 1);
    EXPECT_EQ(u(core::text_arg(hc.with, 1)),
              "급식인원-학교.식당.1라인.중식.2003." + u(l.header(4)));
    EXPECT_EQ(core::text_of(hc.state.tymd(1)), day);
    EXPECT_EQ(hc.state.tdir(2), l.ctx.workdata);
    EXPECT_EQ(core::olist_state("lb51"), 1);
    EXPECT_EQ(l.id3, 4);
}

TEST_F(GridEditTest, CommandsOfScreensNotBuiltYetAreDisabled) {
    Launcher& l = open_launcher();
    for (auto code : {core::screen::menu11, core::screen::menu12, core::screen::lbase51})
        core::unregister_screen(code);
    ASSERT_TRUE(l.cell_popup(1, "", false));
    EXPECT_FALSE(popup().button(1)->isEnabled());
    EXPECT_FALSE(popup().button(5)->isEnabled());
    EXPECT_FALSE(popup().button(6)->isEnabled());
    EXPECT_TRUE(popup().button(3)->isEnabled());
    l.lbase51();
    EXPECT_EQ(l.id3, 0);
}

// --- persons fed

TEST_F(GridEditTest, PersonsFedOfTheDayGoIntoItsWorkFolderPlanRows) {
    make(work(), datastore::Folder::work, "sfdbf4a");
    common_kind("공통경로일지", "comday");
    {
        auto t = xbase::Table::open(work() / "sfdbf4a.dbf");
        struct C {
            const char* key;
            const char* ssort;
            const char* std1;
            double stock;
        } counts[] = {
            {day, "9", " +", 300}, {day, "9", " +", 20},
            {day, "9", " -", 5},   {day, "9", " #", 2},
            {day, "9", " !", 1},   {day, "9", " *", 40},         // role ignored
            {day, "8", " +", 70},  {"20030506", "9", " +", 99},  // not counted
        };
        for (const C& c : counts) {
            t->append_blank();
            t->replace("yyyy", std::string(c.key, 4));
            t->replace("mm", std::string(c.key + 4, 2));
            t->replace("dd", std::string(c.key + 6, 2));
            t->replace("ssort", c.ssort);
            t->replace("std1", c.std1);
            t->replace("stock", c.stock);
        }
    }
    plans(work(), me, {{1, "A", 0}, {2, "B", 10}});
    plans(work(), me, {{1, "C", 7}}, "20030506");
    plans(common("comday"), me, {{1, "A", 0}});
    testsupport::RecordingScreens screens{core::screen::lbase51};
    Launcher& l = open_launcher();
    l.lbase51();
    EXPECT_FALSE(l.regain_focus());  // no refill: the counts are written
    EXPECT_EQ(l.id3, 0);
    EXPECT_EQ(day_of(work(), me), (Rows{{1, "A", 316}, {2, "B", 316}}));
    EXPECT_EQ(day_of(work(), me, "20030506"), (Rows{{1, "C", 7}}));
    EXPECT_EQ(day_of(common("comday"), me), (Rows{{1, "A", 0}}));
    EXPECT_TRUE(l.regain_focus());  // the next return refills
}

}  // namespace
