// The main menu bar `main`: pads, pop-ups, hot keys, which items are built,
// and the actions of those.

#include "shell/mainmenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "shell/windows.h"
#include "core/globals.h"
#include "support/scripted_dialogs.h"

namespace {

void ensure_app() {
    static int argc = 1;
    static char name[] = "mainmenu_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// Every leaf as "pad/pop-up/.../item" with whether it is enabled.
void leaves(const QList<QAction*>& actions, const QString& path,
            std::vector<std::pair<QString, bool>>& out) {
    for (QAction* a : actions) {
        const QString here = path.isEmpty() ? a->text() : path + "/" + a->text();
        if (a->menu())
            leaves(a->menu()->actions(), here, out);
        else
            out.emplace_back(here, a->isEnabled());
    }
}

class MainMenuBar : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        ensure_app();
        window = std::make_unique<QMainWindow>();
        saved = shell::windows();
        shell::windows().main_window = [this] { return window.get(); };
        shell::install_main_menu();
        leaves(window->menuBar()->actions(), {}, all);
    }
    void TearDown() override {
        shell::windows() = saved;
        window.reset();
        ProgramFolder::TearDown();
    }
    QAction* find(const QString& path) {
        QList<QAction*> actions = window->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : path.split('/')) {
            found = nullptr;
            for (QAction* a : actions)
                if (QString(a->text()).remove('&') == part) found = a;
            if (!found) return nullptr;
            if (found->menu()) actions = found->menu()->actions();
        }
        return found;
    }
    std::unique_ptr<QMainWindow> window;
    shell::Windows saved;
    std::vector<std::pair<QString, bool>> all;
};

TEST_F(MainMenuBar, EightPadsInOrderWithAltHOnHaccpAndHelp) {
    QStringList pads;
    for (QAction* a : window->menuBar()->actions()) pads << a->text();
    EXPECT_EQ(pads, (QStringList{"식단계획", "발주하기", "입고출고", "&HACCP", "인쇄하기",
                                 "자료정리", "&Help", "종료"}));
    EXPECT_EQ(window->menuBar()->objectName(), "main");
    // Installing again builds the bar afresh.
    shell::install_main_menu();
    EXPECT_EQ(window->menuBar()->actions().size(), 8);
}

TEST_F(MainMenuBar, OnlyTheBuiltChoicesAreEnabled) {
    std::vector<QString> enabled;
    for (const auto& [path, on] : all)
        if (on) enabled.push_back(path);
    EXPECT_EQ(enabled, (std::vector<QString>{"인쇄하기/기초자료/환경설정/Config",
                                             "인쇄하기/기초자료/환경설정/Define", "종료/종료"}));
    // Captions that occur more than once keep their own places.
    for (const char* path :
         {"인쇄하기/양식인쇄/입고출고", "자료정리/정리,백업/백업,복구/백업저장/일지자료",
          "자료정리/정리,백업/백업,복구/복구재생/모든자료", "자료정리/자료이동/Morva자료/PostDDD",
          "자료정리/환경설정/Config/항목별", "자료정리/환경설정/Define", "Help/Upgrade/PostDDD",
          "종료/도구모음", "자료정리/Browse", "식단계획"})
        EXPECT_NE(find(QString::fromUtf8(path)), nullptr) << path;
    EXPECT_EQ(all.size(), 47u);
}

TEST_F(MainMenuBar, ExitSetsTheRunFlag) {
    core::g().lcontinue = false;
    find("종료/종료")->trigger();
    EXPECT_TRUE(core::g().lcontinue);
}

TEST_F(MainMenuBar, ListPrintsNeedACompletedLoginAndHandTheListToTheRunner) {
    for (const char* name : {"lconfig", "olist"}) {
        const auto& def = datastore::table_def(datastore::Folder::program, name);
        const auto path = root() / (std::string(name) + ".dbf");
        xbase::Table::create(path, def.fields);
        if (!def.tags.empty())
            xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    testsupport::DialogScript script;
    find("인쇄하기/기초자료/환경설정/Config")->trigger();
    EXPECT_TRUE((*script).asked().empty());
    EXPECT_FALSE(std::filesystem::exists(root() / "doprint.dbf"));

    // With a login the job is written and the runner started; none is
    // beside the tests, so the start fails, is reported and drops the job.
    core::g().ldata(6) = "login";
    script->answer(platform::Answer::ok);
    find("인쇄하기/기초자료/환경설정/Config")->trigger();
    ASSERT_EQ((*script).asked().size(), 1u);
    EXPECT_TRUE((*script).asked()[0].text.starts_with("1405: ")) << (*script).asked()[0].text;
    EXPECT_FALSE(std::filesystem::exists(root() / "doprint.dbf"));
}

}  // namespace
