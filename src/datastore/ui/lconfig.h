#pragma once

// The configuration screen `lconfig` ("환경설정" / "Options"): the form over
// datastore::ConfigScreen. Not registered as an open screen; it opens
// centred and on top, has no OK or Cancel (every box is stored as it is
// left) and closes itself when it loses the focus, unless a changed box has
// not been left yet or an outside action it started (a test launch, the
// printer dialog) has not given the focus back. Its own message, file and
// printer dialogs are no loss of focus. Esc stores the box being edited and
// closes.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "datastore/config_screen.h"

namespace core {
class lcombobox;
class lcommandbutton;
class llabel;
class ltextbox;
}  // namespace core

namespace datastore {

class lconfig : public QWidget {
    Q_OBJECT
public:
    explicit lconfig(QWidget* parent = nullptr);
    ~lconfig() override;

    ConfigScreen& logic() { return *logic_; }

    core::lcombobox* Lcombobox1 = nullptr;  // items
    core::lcombobox* Lcombobox2 = nullptr;  // entries of the item
    core::lcombobox* Lcombobox3 = nullptr;  // the third list
    // Controls numbered as on the screen, from 1.
    core::ltextbox* Ltextbox(int n) const { return boxes_.at(static_cast<std::size_t>(n - 1)); }
    core::llabel* Llabel(int n) const { return labels_.at(static_cast<std::size_t>(n - 1)); }
    core::lcommandbutton* Lcommandbutton(int n) const {
        return buttons_.at(static_cast<std::size_t>(n - 1));
    }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a step of the logic: its dialogs are no loss of focus, an error
    // is reported, and the controls show the result.
    void act(const std::function<void()>& step);
    void render();
    void leave_focused_box();
    void test_launch(int n);

    std::unique_ptr<ConfigScreen> logic_;
    std::array<core::ltextbox*, 5> boxes_{};
    std::array<core::llabel*, 7> labels_{};
    std::array<core::lcommandbutton*, 5> buttons_{};
    int busy_ = 0;
    bool rendering_ = false;
    int box_x_ = 0, box_width_ = 0, wide_x_ = 0, wide_width_ = 0;
};

// A new configuration screen in place of an open one, centred, shown and
// active. May raise xbase::Error when lconfig or ldefine cannot be opened.
void open_lconfig();
// The open configuration screen, or null.
lconfig* lconfig_window();

}  // namespace datastore
