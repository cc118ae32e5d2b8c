#pragma once

// The main window: the caption, the menu bar and the toolbar area. Closing
// it runs the shutdown handler while that is installed.

#include <QMainWindow>
#include <string>

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

// "Morva [web address] telephone": the caption before a login.
std::string main_caption();

// The program's main window, created on first use; null after
// release_main_window().
MainWindow* main_window();
void release_main_window();

}  // namespace shell
