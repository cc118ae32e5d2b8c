// The main window's screens under a real window manager: after a click on
// the main window the launcher is still the top window, and minimising the
// main window takes it along. Runs on an Xvfb with openbox of its own (or on
// DISPLAY when it has a window manager); skips, saying so, where neither is
// there. Every wait is a poll with a bound.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#ifdef MORVA_STACKING_PROBE

namespace {

namespace fs = std::filesystem;

bool poll(const std::function<bool()>& done, int bound_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > bound_ms) return false;
        QThread::msleep(20);
    }
    return true;
}

class Stacking : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xprop", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " not found: no window-manager test";
        if (!start_own_display() && !usable_display())
            GTEST_SKIP() << "no X server with a window manager (no Xvfb and openbox, and "
                            "DISPLAY has none)";
        std::random_device rd;
        folder_ = fs::temp_directory_path() / ("morva-stacking-" + std::to_string(rd()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (probe_) {
            probe_->closeWriteChannel();
            if (!probe_->waitForFinished(5000)) probe_->kill();
            probe_->waitForFinished(2000);
        }
        for (QProcess* p : {wm_.get(), server_.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) p->kill();
                p->waitForFinished(2000);
            }
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display_);
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }
    // Runs a short X tool; whether it ran and succeeded, and its output.
    bool run(const QString& program, const QStringList& arguments, QString* out = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(program, arguments);
        if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        return true;
    }
    QString x(const QString& program, const QStringList& arguments) const {
        QString out;
        run(program, arguments, &out);
        return out;
    }
    bool window_manager_running() const {
        return x("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    }
    // An Xvfb on a display number it picks itself, with openbox on it.
    bool start_own_display() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("openbox").isEmpty())
            return false;
        server_ = std::make_unique<QProcess>();
        server_->start("Xvfb",
                       {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QString number;
        const bool up = poll(
            [&] {
                server_->waitForReadyRead(100);
                number += QString::fromUtf8(server_->readAllStandardOutput());
                return number.contains('\n') || server_->state() == QProcess::NotRunning;
            },
            15000);
        if (!up || !number.contains('\n')) return false;
        display_ = ":" + number.trimmed();
        wm_ = std::make_unique<QProcess>();
        wm_->setProcessEnvironment(env());
        wm_->start("openbox", {});
        return poll([&] { return window_manager_running(); }, 15000);
    }
    bool usable_display() {
        display_ = qEnvironmentVariable("DISPLAY");
        return !display_.isEmpty() && window_manager_running();
    }
    // The client windows from bottom to top.
    QStringList stacking() const {
        const QString out = x("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        const qsizetype hash = out.indexOf('#');
        if (hash < 0) return {};
        QStringList ids;
        for (const QString& id : out.mid(hash + 1).split(',', Qt::SkipEmptyParts))
            ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
    QString active() const {
        const QString out = x("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        const qsizetype hash = out.indexOf('#');
        return hash < 0 ? QString()
                        : QString::number(out.mid(hash + 1).trimmed().toULongLong(nullptr, 16));
    }

    QString display_;
    fs::path folder_;
    std::unique_ptr<QProcess> server_, wm_, probe_;
};

TEST_F(Stacking, AClickOnTheMainWindowLeavesTheLauncherOnTopAndMinimisingTakesItAlong) {
    probe_ = std::make_unique<QProcess>();
    probe_->setProcessEnvironment(env());
    probe_->start(MORVA_STACKING_PROBE, {QString::fromStdString(folder_.string())});
    QString line;
    ASSERT_TRUE(poll(
        [&] {
            probe_->waitForReadyRead(100);
            line += QString::fromUtf8(probe_->readAllStandardOutput());
            return line.contains('\n') || probe_->state() == QProcess::NotRunning;
        },
        30000));
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(words.size(), 4) << line.toStdString()
                               << probe_->readAllStandardError().toStdString();
    const QString main = words[1], launcher = words[3].trimmed();
    SCOPED_TRACE("main " + main.toStdString() + ", launcher " + launcher.toStdString());

    // Both mapped and managed, the launcher opened last on top.
    ASSERT_TRUE(poll(
        [&] {
            const QStringList s = stacking();
            return s.contains(main) && !s.isEmpty() && s.last() == launcher;
        },
        15000))
        << stacking().join(' ').toStdString();

    // A click on the main window's grey area, away from the launcher: the
    // main window takes the focus, the launcher stays above it.
    ASSERT_TRUE(run("xdotool", {"mousemove", "--sync", "1100", "700", "click", "1"}));
    ASSERT_TRUE(poll([&] { return active() == main; }, 15000)) << active().toStdString();
    const QStringList after = stacking();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last().toStdString(), launcher.toStdString()) << after.join(' ').toStdString();
    EXPECT_LT(after.indexOf(main), after.indexOf(launcher));

    // Minimising the main window takes the launcher along.
    ASSERT_TRUE(run("xdotool", {"windowminimize", main}));
    EXPECT_TRUE(poll(
        [&] {
            return x("xprop", {"-id", launcher, "WM_STATE"}).contains("Iconic");
        },
        15000));
}

}  // namespace

#endif
