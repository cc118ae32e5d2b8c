/*
 * Draws and drives a settings window whose state lives in a separate logic object, logic_. User
 * actions on the lists, boxes and buttons run a step on that object through act, which reports a
 * thrown error and then has render copy the view into the widgets. The widgets are built once in
 * the constructor and only moved, hidden or refilled afterwards. Two members tell real user
 * actions from side effects: rendering_ mutes focus changes caused by redrawing, and busy_ keeps
 * the window open while a step runs. One window at a time is tracked through a guarded pointer.
 */
#include "datastore/ui/lconfig.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "core/lbase.h"
#include "core/screens.h"
#include "core/windows.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/error.h"

namespace datastore {

namespace {

// The QPointer turns null by itself when the window is destroyed, which matters because the form
// deletes itself on close and nobody else clears the pointer then.
QPointer<lconfig>& holder() {
    static QPointer<lconfig> form;
    return form;
}

QString q(const std::string& cp949) { return platform::to_qstring(cp949); }

// Refills a list only when its texts differ, so an unchanged list keeps its items across the
// redraw that follows each step. Signals are blocked so that refilling does not look like a change
// of selection. The entry number counts from 1: current 3 selects index 2, and current 0 gives
// index -1, which leaves nothing selected.
void set_entries(QComboBox* list, const ConfigList& entries) {
    const QSignalBlocker quiet(list);
    QStringList texts;
    for (const auto& e : entries.entries) texts << q(e);
    QStringList now;
    for (int i = 0; i < list->count(); ++i) now << list->itemText(i);
    if (now != texts) {
        list->clear();
        list->addItems(texts);
    }
    list->setCurrentIndex(entries.current - 1);
    list->setVisible(entries.shown);
}

// Row n starts at row_top + (n - 1) * row_step, so row 1 is at y = 40 and row 5 at y = 168. With a
// height of 26 in a step of 32, 6 pixels stay free between rows.
constexpr int margin = 12, row_top = 40, row_step = 32, row_height = 26, button_width = 28;

}  // namespace

lconfig::lconfig(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("lconfig");
    setProperty("help_topic", 2700);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    logic_ = std::make_unique<ConfigScreen>();

    const QFontMetrics fm(font());
    // Wide enough for a list entry of 26 bytes (a node's code and name), for
    // the widest label ("Title of Charge") and for the instructions, which
    // are the longest texts of the boxes.
    const int list_width = std::max(200, fm.horizontalAdvance(QString(13, QChar(0xAC00))) + 40);
    const int label_width =
        std::max(110, fm.horizontalAdvance(QStringLiteral("Title of Charge")) + 12);
    // A throwaway box is sized for 24 bytes just to learn its width; the real boxes take that
    // width, but at least 180.
    auto* probe = new core::ltextbox(this);
    core::fit_to_bytes(probe, 24);
    box_width_ = std::max(probe->width(), 180);
    delete probe;
    const int value_x = margin + list_width + 20;
    box_x_ = value_x + label_width + 6;
    wide_x_ = value_x;
    // A wide box starts where the labels start and reaches at least to the right edge of the small
    // button. With the minimum widths, value_x is 232, box_x_ is 348 and the button ends at 348 +
    // 180 + 4 + 28 = 560, so the wide box is at least 328 wide.
    wide_width_ =
        std::max(box_x_ + box_width_ + 4 + button_width - value_x, fm.averageCharWidth() * 64 + 16);

    // Labels are numbered from 1 but stored from index 0. Numbers 1 to 5 belong to the rows and
    // are refreshed by render; 6 and 7 are the headings, whose text is set here once.
    auto label = [this](int n, int x, int y, int w) {
        auto* l = new core::llabel(this);
        l->setObjectName(QStringLiteral("Llabel%1").arg(n));
        l->setGeometry(x, y, w, row_height);
        l->setText({});
        labels_[static_cast<std::size_t>(n - 1)] = l;
    };
    label(6, margin, 10, list_width);
    label(7, value_x, 10, wide_width_);
    Llabel(6)->setText(q(logic_->view().heading_item));
    Llabel(7)->setText(q(logic_->view().heading_value));

    core::lcombobox** lists[] = {&Lcombobox1, &Lcombobox2, &Lcombobox3};
    for (int i = 0; i < 3; ++i) {
        auto* c = new core::lcombobox(this);
        c->setObjectName(QStringLiteral("Lcombobox%1").arg(i + 1));
        c->setGeometry(margin, row_top + i * row_step, list_width, row_height);
        *lists[i] = c;
    }
    // The activated signal comes from a user's choice, not from setCurrentIndex, so render cannot
    // set off another step. Qt's index counts from 0 and the logic's from 1, hence the + 1.
    connect(Lcombobox1, &QComboBox::activated, this,
            [this](int index) { act([&] { logic_->choose_item(index + 1); }); });
    connect(Lcombobox2, &QComboBox::activated, this,
            [this](int index) { act([&] { logic_->choose_sub(index + 1); }); });
    connect(Lcombobox3, &QComboBox::activated, this,
            [this](int index) { act([&] { logic_->choose_third(index + 1); }); });

    for (int n = 1; n <= 5; ++n) {
        const int y = row_top + (n - 1) * row_step;
        label(n, value_x, y, label_width);
        auto* box = new core::ltextbox(this);
        box->setObjectName(QStringLiteral("Ltextbox%1").arg(n));
        box->installEventFilter(this);
        // textEdited fires for typing but not for setText, so a redraw does not mark a box as
        // changed. The call bypasses act, so typing causes no redraw.
        connect(box, &QLineEdit::textEdited, this, [this, n] { logic_->changed(n); });
        boxes_[static_cast<std::size_t>(n - 1)] = box;
        auto* button = new core::lcommandbutton(this);
        button->setObjectName(QStringLiteral("Lcommandbutton%1").arg(n));
        button->setText(QStringLiteral("..."));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, n] {
            // The launch waits until act has returned, when the step is complete and the view has
            // been redrawn.
            act([&] { logic_->press(n); });
            if (n == 1 && logic_->launch_entry() > 0) test_launch(logic_->launch_entry());
        });
        buttons_[static_cast<std::size_t>(n - 1)] = button;
    }
    // Tab follows the screen: the lists, then each row's box and its button
    // (a picture button stands where its row's box is hidden).
    QWidget* previous = Lcombobox1;
    for (QWidget* w : {static_cast<QWidget*>(Lcombobox2), static_cast<QWidget*>(Lcombobox3)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (int n = 1; n <= 5; ++n) {
        setTabOrder(previous, Ltextbox(n));
        setTabOrder(Ltextbox(n), Lcommandbutton(n));
        previous = Lcommandbutton(n);
    }

    // The height covers five rows and a bottom margin: 40 + 5 * 32 + 12 = 212.
    setFixedSize(wide_x_ + wide_width_ + margin, row_top + 5 * row_step + margin);
    // Render touches the lists and all five rows, so it has to come after they have been created.
    render();
    Lcombobox1->setFocus();
}

lconfig::~lconfig() = default;

// Runs one step of the logic and redraws even when the step failed, so the widgets show whatever
// state it left. The error box opens while busy_ is still raised; otherwise the loss of activation
// it causes could close this window. busy_ is a counter so that a nested call does not lower the
// guard for the outer one. An xbase error with code 12 is shown as "12: " and its message.
void lconfig::act(const std::function<void()>& step) {
    ++busy_;
    try {
        step();
    } catch (const std::exception& e) {
        const auto* xe = dynamic_cast<const xbase::Error*>(&e);
        platform::message_box((xe ? std::to_string(xe->code()) + ": " : std::string()) + e.what(),
                              "morva95", platform::Buttons::ok, platform::Icon::stop);
    }
    --busy_;
    render();
}

void lconfig::render() {
    // Hiding the box that has the focus moves it: that is no leaving.
    const QScopedValueRollback<bool> quiet(rendering_, true);
    const ConfigView& v = logic_->view();
    setWindowTitle(q(v.caption));
    set_entries(Lcombobox1, v.items);
    set_entries(Lcombobox2, v.subs);
    set_entries(Lcombobox3, v.thirds);
    for (int n = 1; n <= 5; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const int y = row_top + (n - 1) * row_step;
        Llabel(n)->setText(q(v.labels[i].text));
        Llabel(n)->setVisible(v.labels[i].shown);

        core::ltextbox* box = Ltextbox(n);
        const ConfigBox& b = v.boxes[i];
        if (b.wide)
            box->setGeometry(wide_x_, y, wide_width_, row_height);
        else
            box->setGeometry(box_x_, y, box_width_, row_height);
        const QString text = q(b.text);
        // Unchanged text is left alone because setText would move the cursor. New text is shown
        // from its beginning, as setText leaves the cursor at the end.
        if (box->text() != text) {
            box->setText(text);
            box->setCursorPosition(0);
        }
        box->setReadOnly(b.read_only);
        // A read-only box takes no focus by click or Tab, so it does not give rise to a leave
        // step.
        box->setFocusPolicy(b.read_only ? Qt::NoFocus : Qt::StrongFocus);
        box->setVisible(b.shown);

        core::lcommandbutton* button = Lcommandbutton(n);
        const ConfigButton& c = v.buttons[i];
        if (c.picture_button) {
            // The picture button is 30 high and starts 2 above its row: in row 2 it spans 70 to
            // 100, clear of row 3 at 104.
            button->setGeometry(box_x_, y - 2, 44, row_height + 4);
            button->setText({});
            QIcon icon;
            if (!c.picture.empty()) {
                const QPixmap picture(
                    QString::fromStdString(platform::host_path(c.picture).string()));
                if (!picture.isNull()) icon = QIcon(picture);
            }
            button->setIcon(icon);
            button->setIconSize(QSize(24, 24));
        } else {
            button->setGeometry(box_x_ + box_width_ + 4, y, button_width, row_height);
            button->setText(QStringLiteral("..."));
            button->setIcon({});
        }
        button->setToolTip(q(c.tooltip));
        // Row 3 never shows its button, whatever the view says.
        button->setVisible(c.shown && n != 3);
    }
}

// Clicks the real toolbar button, found by object name, so the test takes the same path as a
// user's click. Without a main window, toolbar or matching button nothing happens.
void lconfig::test_launch(int n) {
    // The toolbar's own click: its program, or its built-in screen.
    QWidget* main = core::windows().main_window ? core::windows().main_window() : nullptr;
    if (!main) return;
    auto* bar = main->findChild<QToolBar*>(QStringLiteral("olnatool"));
    if (!bar) return;
    if (auto* b = bar->findChild<QToolButton*>(QStringLiteral("Command%1").arg(n))) b->click();
}

bool lconfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !rendering_) {
        // A box is left when the focus moves on inside the screen; losing
        // the window's focus, or a list's pop-up, is no leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (int n = 1; n <= 5; ++n)
                if (watched == Ltextbox(n)) {
                    const std::string text = platform::from_qstring(Ltextbox(n)->text());
                    act([&] { logic_->leave(n, text); });
                    break;
                }
    }
    // The event is passed on after the step, so the box still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// Closing the window need not move the focus first, so the focused box is handed to the logic here
// instead of by eventFilter. Does nothing when the focus is elsewhere.
void lconfig::leave_focused_box() {
    for (int n = 1; n <= 5; ++n)
        if (focusWidget() == Ltextbox(n)) {
            const std::string text = platform::from_qstring(Ltextbox(n)->text());
            act([&] { logic_->leave(n, text); });
            return;
        }
}

// Reports activation to the logic, which decides through focus_lost whether the window closes.
// While busy_ is above zero the logic is not even asked, since a step's own dialog may have taken
// the activation.
void lconfig::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) return;
    if (isActiveWindow()) {
        logic_->focus_gained();
    } else if (!busy_ && logic_->focus_lost()) {
        close();
    }
}

void lconfig::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void lconfig::closeEvent(QCloseEvent* event) {
    // A box still being edited is stored, as leaving it would.
    if (logic_->id() == 1) leave_focused_box();
    QWidget::closeEvent(event);
}

void open_lconfig() {
    if (lconfig* old = holder().data()) {
        // Cleared before closing, because a form with WA_DeleteOnClose is deleted later from the
        // event loop and lconfig_window would return the old one until then.
        holder() = nullptr;
        old->close();
    }
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new lconfig(parent);
    holder() = form;
    if (QScreen* screen = form->screen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    form->show();
    form->raise();
    form->activateWindow();
}

lconfig* lconfig_window() { return holder().data(); }

}  // namespace datastore
