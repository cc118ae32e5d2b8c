// The set-up run reports what stops it through the program's error dialog,
// as the application object does, and then the box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/setup.h"
#include "login_tables.h"
#include "shell/morva95.h"
#include "shell/service.h"
#include "shell/windows.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace {

class SetupErrors : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_ = shell::windows();
        saved_hooks_ = datastore::setup_hooks();
        datastore::setup_hooks() = {};
        ::unsetenv("MORVA_SUPPORT_PHONE");
        logintest::SilentSetupSink sink;
        ASSERT_TRUE(datastore::setup_run(2, sink));
        shell::wire_windows();
        // Only the reporting is looked at here.
        auto& hooks = datastore::setup_hooks();
        hooks.create_login = {};
        hooks.show_login = {};
        hooks.install_begin_menu = {};
    }
    void TearDown() override {
        delete core::g().service;
        shell::windows() = saved_;
        datastore::setup_hooks() = saved_hooks_;
        ProgramFolder::TearDown();
    }

private:
    shell::Windows saved_;
    datastore::SetupHooks saved_hooks_;
};

TEST_F(SetupErrors, AnErrorOfTheRunOpensTheErrorDialogWithItsPlaceNumberAndMessage) {
    // The note gives the support line the set-up wrote, as the user set it.
    {
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        t->set_order("lc");
        ASSERT_TRUE(t->seek(core::lconfig_key("z@", xbase::K("지원전화"))));
        t->replace("modelid", "031-999-0000");
    }
    // Held by another open: the rebuild's exclusive open fails.
    auto holder = xbase::Table::open(root() / "basedata" / "asort.dbf", xbase::OpenMode::shared);
    testsupport::DialogScript script;
    script->answer(platform::Answer::ok);
    logintest::SilentSetupSink sink;
    EXPECT_THROW(datastore::setup_run(2, sink), xbase::Error);

    ASSERT_NE(core::g().service, nullptr);
    shell::service& dialog = *core::g().service;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle().toStdString(), shell::error_caption);
    EXPECT_TRUE(dialog.place_label->text().startsWith("sfdo11,"))
        << dialog.place_label->text().toStdString();
    EXPECT_EQ(dialog.number_label->text().toStdString(), "1705");
    EXPECT_TRUE(dialog.message_label->text().contains("asort"));
    EXPECT_EQ(dialog.note->text().toStdString(), "탈빅컴퓨터에 내용을 문의하십시오.(031-999-0000)");
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, shell::error_caption);
    EXPECT_TRUE(
        script->asked()[0].text.starts_with(dialog.place_label->text().toStdString() + "\n1705\n"));
}

}  // namespace
