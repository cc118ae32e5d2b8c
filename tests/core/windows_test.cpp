// The main window owns every top-level screen from the moment it is shown;
// the window manager's side of it is checked by the stacking test in
// tests/shell.

#include "core/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QWindow>
#include <memory>

namespace {

class ScreenOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = core::windows();
        core::windows() = {};
        main_ = std::make_unique<QMainWindow>();
        core::windows().main_window = [this] { return main_.get(); };
        core::own_screens_by_main_window();
        main_->show();
    }
    void TearDown() override {
        core::windows() = saved_;
        main_.reset();
    }
    std::unique_ptr<QMainWindow> main_;

private:
    core::Windows saved_;
};

TEST_F(ScreenOwnership, EveryKindOfScreenWindowIsOwnedAndKeepsItsHints) {
    struct Case {
        const char* what;
        Qt::WindowFlags flags;
    };
    const Case cases[] = {
        // The launcher, the configuration screen, the stock window.
        {"window, on top",
         Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint},
        {"window with its boxes", Qt::Window | Qt::WindowMinMaxButtonsHint},
        // The editors, the plan maker, the head count.
        {"dialog, on top", Qt::Dialog | Qt::WindowStaysOnTopHint},
        // The contacts window, the chart.
        {"tool", Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget screen(nullptr, c.flags);
        const Qt::WindowFlags asked = screen.windowFlags();
        EXPECT_FALSE(core::owned_by_main_window(&screen));
        screen.show();
        EXPECT_TRUE(core::owned_by_main_window(&screen));
        EXPECT_EQ(screen.windowHandle()->transientParent(), main_->windowHandle());
        // What the screen asked for stays: its type, its boxes, on top.
        EXPECT_EQ(screen.windowFlags(), asked);
        EXPECT_EQ(bool(screen.windowHandle()->flags() & Qt::WindowStaysOnTopHint),
                  bool(c.flags & Qt::WindowStaysOnTopHint));
        // Shown again after a hide: still owned.
        screen.hide();
        screen.show();
        EXPECT_TRUE(core::owned_by_main_window(&screen));
    }
}

TEST_F(ScreenOwnership, AScreensOwnDialogIsOwnedThroughIt) {
    QWidget launcher(nullptr, Qt::Window);
    launcher.show();
    QDialog child(&launcher);
    child.show();
    EXPECT_EQ(child.windowHandle()->transientParent(), launcher.windowHandle());
    EXPECT_TRUE(core::owned_by_main_window(&child));
}

TEST_F(ScreenOwnership, PopupsTheMainWindowItselfAndWindowsWithoutAShownMainAreLeftAlone) {
    EXPECT_FALSE(core::owned_by_main_window(main_.get()));
    EXPECT_EQ(main_->windowHandle()->transientParent(), nullptr);
    QMenu menu;
    menu.popup(QPoint(10, 10));
    EXPECT_NE(menu.windowHandle()->transientParent(), main_->windowHandle());
    menu.hide();

    main_->hide();
    QWidget early(nullptr, Qt::Window);
    early.show();
    EXPECT_FALSE(core::owned_by_main_window(&early));
    core::windows().main_window = {};
    QWidget alone(nullptr, Qt::Window);
    alone.show();
    EXPECT_FALSE(core::owned_by_main_window(&alone));
}

}  // namespace
