#include "shell/mainwindow.h"

#include <QCloseEvent>
#include <QPointer>

#include "shell/login.h"
#include "shell/morva95.h"

namespace shell {

namespace {
QPointer<MainWindow>& slot() {
    static QPointer<MainWindow> window;
    return window;
}
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("screen");
    setWindowTitle(QString::fromStdString(main_caption()));
    // The work area below the bars: screens place themselves from its corner.
    setCentralWidget(new QWidget(this));
    resize(1024, 720);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (shutdown_handler_installed()) {
        // The handler asks and ends the run; the window stays until then.
        event->ignore();
        onshutdown();
        return;
    }
    event->accept();
}

std::string main_caption() { return std::string("Morva [") + maker_web + "] " + maker_phone; }

MainWindow* main_window() {
    if (!slot()) slot() = new MainWindow;
    return slot();
}

void release_main_window() { delete slot().data(); }

}  // namespace shell
