/*
 * Shows the counters of a HeadCounts session as boxes to type or spin in, and hands the user's
 * changes back to it. A Spinner reports an edit by signal, the form passes it to the session, and
 * when the session asks for it the boxes whose values moved are rewritten. Openings go through
 * open_lbase51, which takes the hidden spare form if it fits, and closings end in finish_close,
 * which may park the form as the next spare. init and finish_close must stay a pair: the first
 * makes the focus connection and the screen registration, the second removes them.
 */
#include "basedata/ui/lbase51.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace basedata::ui {

using xbase::K;

namespace {

constexpr int form_width = 600;
constexpr int form_height = 263;
constexpr int kB = int(CountGroup::other);

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Both globals are QPointers because a main window deletes its child forms itself, and they then
// turn null instead of dangling.
QPointer<lbase51> g_open;
// A closed screen kept hidden for the next opening: building and first
// showing the 40 counters costs more than the day's work on the tables.
QPointer<lbase51> g_spare;

// Zero or fewer digits give 1, so a limit computed as power10(digits) - 1 is 0 at the least.
std::int64_t power10(int digits) {
    std::int64_t p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    return p;
}

// The sign is taken off first so that no comma can land behind it: -123456 becomes "-123,456".
// Commas go in from the right, so 1234567 turns into "1234,567" and then "1,234,567", and the
// remaining positions stay valid.
QString grouped(std::int64_t v) {
    const bool negative = v < 0;
    QString digits = QString::number(negative ? -v : v);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ',');
    return negative ? "-" + digits : digits;
}

// Session values are doubles while the boxes hold whole numbers; halves round away from zero, so
// 2.5 shows as 3.
std::int64_t whole(double v) { return static_cast<std::int64_t>(std::llround(v)); }

// Palette and font changes are passed down to every child of a control:
// only real changes are made, as a day's screen is built afresh each time.
void set_text_colour(QWidget* w, int rgb) {
    // A negative rgb stands for the application's standard text colour, which also undoes a colour
    // left from an earlier opening.
    const QPalette standard = QApplication::palette(w);
    const QColor want = rgb >= 0 ? QColor::fromRgb(QRgb(rgb)) : standard.color(QPalette::Text);
    if (w->palette().color(QPalette::Text) == want) return;
    QPalette p = standard;
    p.setColor(QPalette::Text, want);
    w->setPalette(p);
}

// A negative rgb gives the label its standard look back. The fill flag has to follow the colour,
// as a child label does not paint its own background otherwise.
void set_label_colour(QLabel* l, int rgb) {
    QPalette p = QApplication::palette(l);
    l->setAutoFillBackground(rgb >= 0);
    if (rgb >= 0) {
        p.setColor(QPalette::Window, QColor::fromRgb(QRgb(rgb)));
        // The dark backgrounds take light text to stay readable.
        p.setColor(QPalette::WindowText, Qt::white);
    }
    l->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------- Spinner

Spinner::Spinner(QWidget* parent) : QAbstractSpinBox(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // textEdited fires for the user's typing but not for setText, so values set by the program do
    // not come back as edits.
    connect(lineEdit(), &QLineEdit::textEdited, this, &Spinner::typed);
    show_value();
}

// Takes the value as it is, beyond the format's digits if need be; maximum() then widens to let it
// stand.
void Spinner::set_value(std::int64_t v) {
    value_ = v;
    show_value();
}

// Puts the digit limit back to shown_digits until the box next gets the focus. The text is not
// redrawn here, so show_counters sets the value afterwards.
void Spinner::set_format(const CounterFormat& f) {
    format_ = f;
    focused_once_ = false;
}

std::int64_t Spinner::maximum() const {
    const int digits = focused_once_ ? format_.focused_digits : format_.shown_digits;
    // Three digits allow up to 999. If the program has set 12345, the limit becomes 12345, so
    // validate() accepts the number already in the box, though nothing larger.
    return std::max(power10(digits) - 1, value_);
}

QString Spinner::text_of(std::int64_t v) const {
    return hasFocus() ? QString::number(v) : grouped(v);
}

void Spinner::show_value() {
    showing_ = true;
    lineEdit()->setText(text_of(value_));
    showing_ = false;
}

void Spinner::typed(const QString& text) {
    if (showing_ || isReadOnly()) return;
    QString digits = text;
    digits.remove(',');
    bool ok = true;
    // An emptied box counts as 0 at once, but its text stays blank until show_value() runs, for
    // instance when the focus leaves.
    const std::int64_t v = digits.trimmed().isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!ok) return;
    // The text is left alone here: rewriting it during typing would move the cursor.
    value_ = v;
    emit value_edited(v);
}

// Blank text is Intermediate so that the user can clear the box before typing a new number. A
// minus sign is not a digit and is refused, so typed values are zero or more.
QValidator::State Spinner::validate(QString& input, int&) const {
    QString digits = input;
    digits.remove(',');
    digits = digits.trimmed();
    if (digits.isEmpty()) return QValidator::Intermediate;
    for (QChar c : digits)
        if (!c.isDigit()) return QValidator::Invalid;
    bool ok = false;
    const std::int64_t v = digits.toLongLong(&ok);
    return ok && v <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

void Spinner::stepBy(int steps) {
    if (isReadOnly()) return;
    // A step past an end stops at that end: with a limit of 999, 998 stepped by 10 gives 999. A
    // step that changes nothing sends no signal.
    const std::int64_t v = std::clamp<std::int64_t>(value_ + steps, 0, maximum());
    if (v == value_) return;
    value_ = v;
    show_value();
    if (hasFocus()) lineEdit()->selectAll();
    emit value_edited(v);
}

QAbstractSpinBox::StepEnabled Spinner::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    StepEnabled e = StepNone;
    if (value_ < maximum()) e |= StepUpEnabled;
    if (value_ > 0) e |= StepDownEnabled;
    return e;
}

void Spinner::focusInEvent(QFocusEvent* e) {
    // Set before the rest, so that maximum() already goes by focused_digits when the user starts
    // typing.
    focused_once_ = true;
    QAbstractSpinBox::focusInEvent(e);
    // Runs after the base handler to redraw the number without separators; selecting it all lets
    // the first key typed replace it.
    show_value();
    lineEdit()->selectAll();
}

void Spinner::focusOutEvent(QFocusEvent* e) {
    QAbstractSpinBox::focusOutEvent(e);
    // The focus is gone by now, so text_of() puts the separators back, and a box left blank shows
    // its value of 0.
    show_value();
}

void Spinner::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Returning without the base handler also keeps the key from going on to the dialog.
        focusNextChild();  // Enter moves on as Tab does
        return;
    }
    QAbstractSpinBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- lbase51

lbase51::lbase51(int mode, const std::string& title, QWidget* parent) : QDialog(parent) {
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setObjectName("lbase51");
    setProperty("help_topic", 1350);
    setFixedSize(form_width, form_height);
    build();
    // The form counts as closed until init() has opened the session.
    closed_ = true;
    init(mode, title);
}

void lbase51::init(int mode, const std::string& title) {
    title_ = title;
    // Opening comes before closed_ is cleared: if it throws, a reused form still counts as closed
    // and open_lbase51 can put it back as the spare.
    ask_ = session_.open(mode);
    closed_ = false;
    closing_ = false;
    deferred_ = 0;
    close_wanted_ = false;
    // The template has a caption of its own, which replaces the title passed in.
    if (session_.template_mode()) title_ = template_caption();
    setWindowTitle(q(title_));
    if (session_.template_mode()) {
        button1_->setText(q(nutrition_button_caption()));
        button2_->setText(u("new"));
        // Each button works only if the screen it opens is registered. The day branch enables both
        // again, since a reused form may come from a template opening.
        button1_->setEnabled(core::screen_registered(core::screen::lbase21));
        button2_->setEnabled(core::screen_registered(core::screen::lbrowse));
    } else {
        button1_->setText(u("기초"));
        button2_->setText(u("삭제"));
        button1_->setEnabled(true);
        button2_->setEnabled(true);
    }
    show_counters();
    // The first counter in use that can take the focus gets it. isHidden() is asked because the
    // window itself is not shown yet, and isVisible() would be false for all of them.
    for (Spinner* sp : spinners_)
        if (!sp->isHidden() && sp->focusPolicy() != Qt::NoFocus) {
            sp->setFocus();
            break;
        }

    if (auto p = datastore::window_position(lbase51_form))
        move(p->left, p->top);
    else
        move(core::work_area_origin() + QPoint(60, 60));

    // Watches the whole application's focus, but reacts only while the session's id is 3 and the
    // focus lands inside this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (closed_ || session_.id != 3 || !now || !(now == this || isAncestorOf(now))) return;
        // Handled from the event loop because focus_returned() may close the window, which should
        // not happen in the middle of Qt's focus change. The form or the control may be gone by
        // then, hence the QPointers.
        QTimer::singleShot(0, this, [self = QPointer<lbase51>(this), w = QPointer<QWidget>(now)] {
            if (self && w) self->focus_returned(w);
        });
    });
    // What others call to close this screen. While press_nutrition() is running, the request is
    // only noted, and that method carries it out at its end.
    core::register_open_screen(lbase51_code, [self = QPointer<lbase51>(this)] {
        if (!self) return;
        if (self->deferred_ > 0)
            self->close_wanted_ = true;
        else
            self->close_screen();
    });
}

lbase51::~lbase51() {
    // Tells finish_close() not to park this form as the spare or schedule its deletion, as it is
    // already being destroyed.
    destroying_ = true;
    try {
        finish_close();
    } catch (...) {
        // Too late to report: the window is going.
    }
    if (g_open == this) g_open = nullptr;
}

void lbase51::build() {
    auto label = [this](const QString& text, int x, int y, int w, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    constexpr int top = 28, step = 19, label_x = 6, label_w = 84;
    constexpr int column_x[4] = {94, 196, 298, 484};
    constexpr int column_w[4] = {98, 98, 98, 110};
    label(u("   항   목"), label_x, 6, label_w, "Label1");
    for (int g = 0; g < 3; ++g)
        captions_[std::size_t(g)] =
            label({}, column_x[g], 6, column_w[g], ("Label" + std::to_string(g + 2)).c_str());
    captions_[3] = label(u(" 기타 사항"), 402, 6, 192, "Label5");
    for (int s = 0; s < kSlots; ++s) {
        line_labels_[std::size_t(s)] =
            label({}, label_x, top + step * s, label_w, ("Label" + std::to_string(10 + s)).c_str());
        line_labels_[std::size_t(10 + s)] =
            label({}, 402, top + step * s, 78, ("Label" + std::to_string(20 + s)).c_str());
    }
    // Counters are numbered down the columns: 23 is group 2, slot 3, placed at x 298 and y 28 + 3
    // * 19 = 85. The boxes stay hidden until show_counters() finds them bound.
    for (int i = 0; i < kCounters; ++i) {
        const int g = i / kSlots, s = i % kSlots;
        auto* sp = new Spinner(this);
        sp->setObjectName(("Spinner" + std::to_string(i)).c_str());
        sp->setGeometry(column_x[g], top + step * s, column_w[g], 18);
        sp->hide();
        connect(sp, &Spinner::value_edited, this, [this, i](std::int64_t v) { type(i, v); });
        spinners_[std::size_t(i)] = sp;
    }
    auto button = [this](int x, const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(x, 226, 86, 28);
        // Push buttons in a dialog are auto-default otherwise, and Enter could press one.
        b->setAutoDefault(false);
        return b;
    };
    button1_ = button(324, "Lcommandbutton1");
    button2_ = button(416, "Lcommandbutton2");
    done_ = button(508, "Lcommandbutton11");
    done_->setText(u("완료"));
    connect(button1_, &QPushButton::clicked, this, [this] { press_button1(); });
    connect(button2_, &QPushButton::clicked, this, [this] { press_button2(); });
    connect(done_, &QPushButton::clicked, this, [this] { press_done(); });
}

// Only two groups have line labels: the served group uses the first ten entries, the group at kB
// the next ten. Other groups and slots out of range give null.
QLabel* lbase51::line_label(int group, int slot) const {
    if (slot < 0 || slot >= kSlots) return nullptr;
    if (group == int(CountGroup::served)) return line_labels_[std::size_t(slot)];
    if (group == kB) return line_labels_[std::size_t(10 + slot)];
    return nullptr;
}

void lbase51::show_counters() {
    // Makes type() ignore whatever the boxes report while they are being filled.
    showing_ = true;
    const MealCounters& m = session_.m;
    captions_[0]->setText(q(session_.captions.enrolment));
    captions_[1]->setText(q(session_.captions.served));
    captions_[2]->setText(q(session_.captions.milk));
    auto& areas = xbase::WorkAreas::global();
    // The names come from a table the session has open; if it is not found, the line labels stay
    // blank and the counters still show.
    xbase::Table* rows = areas.find(session_.template_mode() ? "sfdbf4a1" : "sfdbf4a");
    std::array<std::string, kCounters> names{};
    if (rows) names = counter_names(m, *rows);
    QFont small = font();
    small.setPointSize(8);
    for (int i = 0; i < kCounters; ++i) {
        const Counter& c = m.counters[std::size_t(i)];
        Spinner* sp = spinners_[std::size_t(i)];
        const int g = i / kSlots, s = i % kSlots;
        if (!c.bound) {
            sp->hide();
            continue;
        }
        const bool typeable = basedata::typeable(m, i);
        sp->setReadOnly(!typeable);
        // Counters that cannot be typed in also leave the tab order, so Enter and Tab skip them.
        sp->setFocusPolicy(typeable ? Qt::StrongFocus : Qt::NoFocus);
        // Format before value, since set_value() is what redraws the box.
        sp->set_format(counter_format(g, s, c.role));
        set_text_colour(sp, counter_colour(g, c.role));
        if (c.small_font != (sp->font().pointSize() == 8))
            sp->setFont(c.small_font ? small : font());
        sp->set_value(whole(c.value));
        sp->show();
    }
    for (int s = 0; s < kSlots; ++s) {
        const Counter& served = m.at(int(CountGroup::served), s);
        QLabel* l9 = line_labels_[std::size_t(s)];
        l9->setText(served.bound ? q(names[std::size_t(kSlots + s)]) : QString());
        // Unbound lines are reset too, or a reused form would keep the colours of its last
        // opening.
        set_label_colour(l9,
                         served.bound ? label_colour(int(CountGroup::served), served.role) : -1);
        const Counter& other = m.at(kB, s);
        QLabel* lb = line_labels_[std::size_t(10 + s)];
        lb->setText(other.bound ? q(names[std::size_t(kB * kSlots + s)]) : QString());
        set_label_colour(lb, other.bound ? label_colour(kB, other.role) : -1);
    }
    showing_ = false;
}

void lbase51::show_values() {
    showing_ = true;
    for (int i = 0; i < kCounters; ++i) {
        const Counter& c = session_.m.counters[std::size_t(i)];
        // Boxes that already agree are skipped. After the user types 12, that box holds 12 and the
        // session's 12.0 rounds to the same, so its text and cursor are not disturbed.
        if (c.bound && spinners_[std::size_t(i)]->value() != whole(c.value))
            spinners_[std::size_t(i)]->set_value(whole(c.value));
    }
    showing_ = false;
}

void lbase51::ask_for_counts() {
    // Cleared before the message box, which runs its own event loop, so the question is not still
    // pending meanwhile.
    ask_ = false;
    platform::message_box(xbase::from_cp949(persons_fed_message()), "morva95");
}

void lbase51::type(int index, std::int64_t value) {
    if (showing_ || closed_) return;
    // The session takes the value in and answers whether the boxes need refreshing.
    if (session_.type(index, double(value))) show_values();
}

void lbase51::press_done() { close_screen(); }

void lbase51::press_button1() {
    if (closed_) return;
    if (session_.template_mode())
        press_nutrition();
    else
        press_rebuild();
}

void lbase51::press_button2() {
    if (closed_) return;
    if (session_.template_mode())
        press_new();
    else
        press_delete();
}

void lbase51::press_nutrition() {
    // Closing the registered screens closes this one too: it waits until
    // the intake editor is open.
    struct Defer {
        lbase51& f;
        explicit Defer(lbase51& form) : f(form) { ++f.deferred_; }
        ~Defer() { --f.deferred_; }
    };
    {
        // The count drops again when the block is left, by an exception as well.
        Defer defer(*this);
        // This runs the callback that init() registered, which finds deferred_ at 1 and sets
        // close_wanted_ instead of closing.
        core::openclose();
        session_.nutrition();
        core::olist_mark("lb21", 1);
        core::open_screen(core::screen::lbase21, {K("권장영양--편집.") + title_});
    }
    if (close_wanted_) close_screen();
}

void lbase51::press_rebuild() {
    const bool none_fed = session_.rebuild();
    // The rebuilt counters are shown first, so the question appears over the new figures.
    show_counters();
    if (none_fed) ask_for_counts();
}

void lbase51::press_new() {
    // The replacement stays open after this method returns; focus_returned() finishes or cancels
    // it when the user comes back. If the browse screen cannot be opened, it is cancelled here and
    // the error passed on.
    const std::string path = session_.start_replacement();
    try {
        core::open_screen(core::screen::lbrowse, {path});
    } catch (...) {
        session_.cancel_replacement();
        throw;
    }
}

void lbase51::press_delete() {
    const auto answer = platform::message_box("오늘의 급식인원 자료를 삭제합니다.", "morva95",
                                              platform::Buttons::ok_cancel,
                                              platform::Icon::question, platform::Answer::cancel);
    if (answer != platform::Answer::ok) return;
    session_.remove_day();
    close_screen();
}

void lbase51::focus_returned(QWidget* control) {
    // Asked again because the call was queued: the form may have closed, or the replacement ended,
    // since the focus moved.
    if (closed_ || session_.id != 3) return;
    // Coming back to the "new" button completes the replacement and closes the form; any other
    // control of the window gives it up and leaves the form open.
    if (control == button2_) {
        session_.finish_replacement();
        close_screen();
    } else {
        session_.cancel_replacement();
    }
}

void lbase51::close_screen() {
    if (closed_ || closing_) return;
    // close() leads through closeEvent() to finish_close(), and a close request arriving on the
    // way must not start a second one.
    closing_ = true;
    close();
    // The form still exists here, as finish_close() deletes it at most through deleteLater().
    closing_ = false;
}

// Escape ends up here and takes the same way out as the other closings, so the session is closed
// as well.
void lbase51::reject() { close_screen(); }

void lbase51::closeEvent(QCloseEvent* e) {
    // Not QDialog's closing, which would ask reject() again.
    e->accept();
    finish_close();
}

void lbase51::finish_close() {
    if (closed_) return;
    // Set first, so that a further call during the teardown, or later from the destructor, does
    // nothing.
    closed_ = true;
    std::exception_ptr error;
    try {
        session_.close();
    } catch (...) {
        // The error is kept until the end, so that the connection, the registration and the
        // globals are cleared even when the session fails to close.
        error = std::current_exception();
    }
    try {
        datastore::store_window_position(lbase51_form, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    // init() connects anew at each opening; without this a reused form would answer every focus
    // change twice.
    disconnect(qApp, nullptr, this, nullptr);
    if (g_open == this) g_open = nullptr;
    core::forget_open_screen(lbase51_code);

    // Unloading: after a replacement the template screen opens again; the
    // registration stays open for it.
    auto& g = core::g();
    if (g.tdir(5) == reopen_mark) {
        g.tdir(5).clear();
        // Reopening comes before this form is parked, so the new screen cannot be given the form
        // that is still closing. After an error it is not reopened.
        if (!error) open_lbase51(0, {});
    } else {
        core::olist_mark(lbase51_code, 0);
    }
    if (!destroying_) {
        // One spare is kept; if another form already holds the place, this one is deleted.
        if (!g_spare)
            g_spare = this;
        else if (g_spare != this)
            deleteLater();
    }
    if (error) std::rethrow_exception(error);
}

lbase51* open_lbase51(int mode, const std::string& title) {
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    lbase51* form = nullptr;
    // The spare serves only if it is closed, hidden and a child of the present main window.
    if (g_spare && g_spare->closed() && !g_spare->isVisible() &&
        g_spare->parentWidget() == parent) {
        form = g_spare;
        g_spare = nullptr;
        try {
            form->init(mode, title);
        } catch (...) {
            // The failed form goes back as the spare, ready for another try.
            g_spare = form;
            throw;
        }
    } else {
        if (g_spare && !g_spare->isVisible()) g_spare->deleteLater();  // of another main window
        form = new lbase51(mode, title, parent);
    }
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    // Asked last, so that the message box comes up over a window already shown.
    if (form->asks_for_counts()) form->ask_for_counts();
    return form;
}

lbase51* current_lbase51() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace basedata::ui
