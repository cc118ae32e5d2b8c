/*
 * Shows up to six buttons at the mouse and turns the chosen one into a command word for the screen
 * that opened it. change() stores who is asking and empties tdir(5); press() then reads the caller
 * from the form name and either fills a copy buffer or writes tdir(5), with tdir(4) as the
 * argument. Hiding comes last and emits left(), by which time the words are in place. The copy
 * buffers live in the object, so they outlast each showing and end with release_lpopup().
 */
#include "core/lpopup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/globals.h"
#include "core/windows.h"
#include "platform/qtext.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace core {

namespace {

constexpr int button_width = 104;
constexpr int button_height = 24;

bool begins(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The foodstuff key (foodstuffs + std1 + std2 + unit, 44 bytes) and the
// short name (20) of the cost sheet's current foodstuff line; empty when its
// list is not open or stands on no row.
std::string costsheet_item() {
    xbase::Table* t = xbase::WorkAreas::global().find("sfdbf24");
    if (!t || t->eof() || t->bof()) return {};
    return t->str("foodstuffs") + t->str("std1") + t->str("std2") + t->str("unit") + t->str("fss");
}

}  // namespace

// The comparison is case-sensitive, and an unrecognised or empty name counts as a day header.
lpopup::Caller lpopup::caller_of(std::string_view formname) {
    if (begins(formname, "menu12")) return Caller::costsheet;
    if (begins(formname, "LBASE11")) return Caller::dish;
    if (begins(formname, "MENULIST")) return Caller::week_cell;
    return Caller::day_header;
}

lpopup::lpopup(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName("lpopup");
    // Closing only hides the pop-up, so the global pointer and the copies stay valid.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("HelpContextID", help_context);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(1);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        b->setFixedSize(button_width, button_height);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { press(i + 1); });
        box->addWidget(b);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
}

QPushButton* lpopup::button(int n) const {
    if (n < 1 || n > 6) return nullptr;
    return buttons_[static_cast<std::size_t>(n - 1)];
}

// Every kind but dish gets the cost sheet's buffer; press() asks only for those two.
const std::string& lpopup::fss(Caller kind) const {
    return kind == Caller::dish ? fss_dish_ : fss_costsheet_;
}

void lpopup::change(std::string_view formname, std::string_view caption, std::string_view c1,
                    std::string_view c2, std::string_view c3, std::string_view c4,
                    std::string_view c5, std::string_view c6, std::string_view opener, bool show) {
    formname_ = std::string(formname);
    caption_ = std::string(caption);
    opener_ = std::string(opener);
    const std::array<std::string_view, 6> captions = {c1, c2, c3, c4, c5, c6};
    QPushButton* first = nullptr;
    for (std::size_t i = 0; i < 6; ++i) {
        buttons_[i]->setText(platform::to_qstring(captions[i]));
        buttons_[i]->setVisible(!captions[i].empty());
        if (!first && !captions[i].empty()) first = buttons_[i];
    }
    setWindowTitle(platform::to_qstring(caption));
    // Leaving without a choice must read as no command, so a word from an earlier use is removed
    // here.
    g().tdir(5) = std::string();
    // Hidden buttons take no room in the layout, so the size is settled after the visibility and
    // before the placement.
    adjustSize();
    if (show) {
        show_at(QCursor::pos());
        if (first) first->setFocus();
    }
}

// With a screen 1024 wide from 0 and a pop-up 200 wide, a mouse at x 700 gives 580; one at 1000
// gives 880, then 824 to stay inside. A pop-up larger than the screen keeps its left and top edges
// visible. An invalid screen skips the fitting.
QPoint lpopup::placement(QPoint mouse, QSize size, QRect screen) {
    int x = mouse.x();
    int y = mouse.y();
    if (x > right_limit) x -= shift_left;
    if (screen.isValid()) {
        x = std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
        y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
    }
    return {x, y};
}

void lpopup::show_at(QPoint mouse) {
    QScreen* s = QGuiApplication::screenAt(mouse);
    // No screen holds the point: fall back to the primary one.
    if (!s) s = QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect();
    move(placement(mouse, sizeHint().expandedTo(size()), area));
    show();
}

void lpopup::press(int n) {
    auto& gl = g();
    auto& tdir4 = gl.tdir(4);
    auto& tdir5 = gl.tdir(5);
    const Caller who = caller_of(formname_);
    switch (n) {
        case 1:
            tdir5 = (who == Caller::costsheet || who == Caller::dish) ? "search" : "menu11";
            break;
        // Copying writes no command: tdir(5) stays as change() emptied it, and only the buffer of
        // this kind of caller is replaced.
        case 2:
            if (who == Caller::costsheet) {
                // With no current row this stores an empty text, replacing the earlier copy.
                fss_costsheet_ = costsheet_item();
            } else if (who == Caller::dish) {
                // The dish screen must have put its key in tdir(4) beforehand; it is taken out so
                // that it does not remain as an argument.
                fss_dish_ = tdir4;
                tdir4.clear();
            } else if (who == Caller::week_cell) {
                menu_ = caption_;
            } else {
                fname1_ = formname_;
                fname1_opener_ = opener_;
            }
            break;
        case 3:
            if (who == Caller::costsheet || who == Caller::dish) {
                tdir4 = fss(who);
                tdir5 = "recover";
            } else if (who == Caller::week_cell) {
                tdir4 = menu_;
                // The word is set even when nothing was copied; tdir(4) is then empty.
                tdir5 = "recover";
            } else if (fname1_.size() > 5) {
                // A day code such as "3menu2" has six characters; with nothing copied no command
                // is given.
                tdir4 = fname1_;
                tdir5 = "dayrecover";
            }
            break;
        case 4:
            if (who == Caller::day_header) {
                tdir4 = formname_;
                tdir5 = "daydelete";
            } else {
                tdir5 = "delete";
            }
            break;
        case 5:
            tdir5 = (who == Caller::costsheet || who == Caller::dish) ? "undelete" : "lbase51";
            break;
        case 6:
            tdir5 = who == Caller::costsheet ? "new4a" : who == Caller::dish ? "append" : "menu12";
            break;
        default:
            // An unknown number does nothing and leaves the pop-up open.
            return;
    }
    hide();
}

void lpopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Emitted for every hide, including the one in release_lpopup(), so a receiver tells a choice
    // from a plain leave by tdir(5).
    emit left();
}

void lpopup::keyPressEvent(QKeyEvent* event) {
    // Enter chooses the button that has the focus; Up and Down move as Tab
    // does; Esc (the popup's own) leaves without a choice.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            for (int i = 0; i < 6; ++i)
                if (buttons_[static_cast<std::size_t>(i)]->hasFocus()) {
                    press(i + 1);
                    return;
                }
            // No button has the focus: the key is swallowed and the pop-up stays.
            return;
        case Qt::Key_Down:
            focusNextChild();
            return;
        case Qt::Key_Up:
            focusPreviousChild();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void create_lpopup() {
    release_lpopup();
    QWidget* parent = nullptr;
    // Without a registered main window function the pop-up has no parent.
    if (windows().main_window) parent = windows().main_window();
    g().lpopup = new lpopup(parent);
}

void release_lpopup() {
    auto& gl = g();
    if (!gl.lpopup) return;
    lpopup* old = gl.lpopup;
    // Emptied before the hide, because hiding emits left() and a receiver should no longer find
    // the old pop-up in g().
    gl.lpopup = nullptr;
    old->hide();
    delete old;
}

}  // namespace core
