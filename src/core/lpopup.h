#pragma once

// The context pop-up: a small window without title-bar controls showing up
// to six command buttons at the mouse. A screen opens it on a right click
// with its form name, the clicked text and the six captions (change); the
// choice comes back as a command word in tdir(5), with the argument of a
// paste or day delete in tdir(4), and the screen reads them when it gets
// the focus back. One instance serves the whole program (g().lpopup): it
// also keeps what was copied, so that a copy made in one place is pasted in
// another, until the pop-up is created anew.
//
// Who opened it is told by the form name's beginning: "menu12" (the cost
// sheet's foodstuff list), "LBASE11" (the dish screen's ingredients),
// "MENULIST" (a cell of a launcher's week grid); anything else is a day code,
// the weekday digit followed by the slot name of the launcher whose header
// was clicked ("3menu2").
//
// tdir(5) is shared by every caller, so a caller that must not act on
// another screen's word gives its own tag as `opener` and acts only while
// opener() still names it.
//
// Texts are CP949 bytes, as stored.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>

class QPushButton;

namespace core {

class lpopup : public QWidget {
    Q_OBJECT
public:
    // Who a form name stands for.
    enum class Caller { costsheet, dish, week_cell, day_header };
    static Caller caller_of(std::string_view formname);

    // The left edge beyond which the pop-up opens 120 pixels further left.
    static constexpr int right_limit = 670;
    static constexpr int shift_left = 120;
    static constexpr int help_context = 2800;

    explicit lpopup(QWidget* parent = nullptr);

    // Stores the form name and caption, shows button n with caption cn and
    // hides it when cn is empty, empties tdir(5); then shows the pop-up at
    // the mouse (show = false leaves it hidden: tests and callers that place
    // it themselves).
    void change(std::string_view formname, std::string_view caption, std::string_view c1,
                std::string_view c2, std::string_view c3, std::string_view c4, std::string_view c5,
                std::string_view c6, std::string_view opener = {}, bool show = true);

    // Where the pop-up's top left goes for the mouse at `mouse` (screen
    // pixels): at the mouse, 120 pixels further left beyond 670, and always
    // kept inside `screen`.
    static QPoint placement(QPoint mouse, QSize size, QRect screen);
    // Shows the pop-up placed for the mouse at `mouse`.
    void show_at(QPoint mouse);

    // What button n (1 .. 6) does for the current caller; the pop-up hides.
    void press(int n);

    const std::string& formname() const { return formname_; }
    const std::string& caption() const { return caption_; }
    const std::string& opener() const { return opener_; }
    // The copy buffers. The cost sheet's item (44-byte key + 20-byte short
    // name) and the dish screen's 44-byte key are kept apart, so a paste
    // never gets the other screen's shape.
    const std::string& fss(Caller kind) const;
    const std::string& menu() const { return menu_; }
    const std::string& fname1() const { return fname1_; }
    // The opener tag of the pop-up in which the day in fname1 was copied.
    const std::string& fname1_opener() const { return fname1_opener_; }

    QPushButton* button(int n) const;

signals:
    // The pop-up was hidden, by a choice or by the user leaving it.
    void left();

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string formname_, caption_, opener_;
    std::string fss_costsheet_, fss_dish_, menu_, fname1_, fname1_opener_;
    std::array<QPushButton*, 6> buttons_{};
};

// A new pop-up into g().lpopup, in place of any earlier one (whose copies
// are lost with it).
void create_lpopup();
// The pop-up released and g().lpopup emptied.
void release_lpopup();

}  // namespace core
