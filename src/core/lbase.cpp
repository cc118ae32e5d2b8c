/*
 * Gives Qt's stock widgets the defaults the screens share, and adds helpers for Enter as Tab, a
 * form held to one size, a box width from a byte count and a picture button. The Enter and
 * form-size helpers work through event filters that are children of the widget they watch, so the
 * filters go with it and callers keep no handle. The text controls take their colours through one
 * shared palette routine. The option group keeps no value of its own: its state is a child button
 * group found by object name, whose ids are the option numbers.
 */
#include "core/lbase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace core {

namespace {
// Sets all three colour groups, so a disabled box or one in an inactive window keeps the given
// colours instead of the style's own.
void own_colors(QWidget* w, const QColor& fore, const QColor& back) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, fore);
        p.setColor(group, QPalette::Base, back);
    }
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Turns Enter into Tab before the box sees it, so that neither the box nor
// a default button of its window acts on it.
class EnterAsTab : public QObject {
public:
    explicit EnterAsTab(QObject* parent) : QObject(parent) { setObjectName(name); }
    static constexpr const char* name = "enter_as_tab";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries the keypad flag, so that one is allowed; Enter with Shift, Ctrl or
        // Alt goes on to the box unchanged.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Delivery is synchronous and takes no ownership, so the event may live on the stack. The
        // Tab passes this same filter again and gets through, since its key is not Enter.
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
};
}  // namespace

void leave_by_enter(QLineEdit* box) {
    // The filter's object name marks a box already treated, so a repeated call adds no second
    // filter.
    if (box->findChild<QObject*>(EnterAsTab::name, Qt::FindDirectChildrenOnly)) return;
    box->installEventFilter(new EnterAsTab(box));
}

namespace {

// Fits the form again whenever its contents ask for more room.
class FormSize : public QObject {
public:
    FormSize(QWidget* form, QSize designed) : QObject(form), form_(form), designed_(designed) {
        form->installEventFilter(this);
        // Fits at once, so the size holds before the first layout request or show event arrives.
        fit();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == form_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)) fit();
        return false;
    }

private:
    void fit() {
        // Width and height are compared separately: designed 400x300 with a least size of 450x280
        // gives 450x300. Starting from the designed size each time lets the form shrink back when
        // its contents need less.
        const QSize want = designed_.expandedTo(form_->minimumSizeHint());
        // Set only on a difference, because changing the limits can itself bring another layout
        // request, which would call this again.
        if (form_->minimumSize() != want || form_->maximumSize() != want) form_->setFixedSize(want);
    }
    QWidget* form_;
    QSize designed_;
};

}  // namespace

void keep_form_size(QWidget* form, QSize designed) { new FormSize(form, designed); }

// For 10 bytes the wider of ten "W" and five syllables counts. The result rests on the font, frame
// and margins at the time of the call, so set those first. Only the minimum width is set; the box
// may still grow.
void fit_to_bytes(QLineEdit* box, int bytes) {
    const QFontMetrics metrics = box->fontMetrics();
    // The widest single-byte letter, or one syllable for every two bytes.
    const int text = std::max(metrics.horizontalAdvance(QString(bytes, QLatin1Char('W'))),
                              metrics.horizontalAdvance(QString(bytes / 2, QChar(0xAC00))));
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins();
    // The box's own padding around its text, as its size hint counts it.
    const int padding = 2 * 2 + margins.left() + margins.right();
    const QSize size = box->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(text + padding + 1, metrics.height()), box);
    box->setMinimumWidth(size.width());
}

l3dshape::l3dshape(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::Box); }

lcheckbox::lcheckbox(QWidget* parent) : QCheckBox(QStringLiteral("Check1"), parent) {}

leditbox::leditbox(QWidget* parent) : QPlainTextEdit(parent) { set_colors(Qt::black, Qt::white); }
void leditbox::set_colors(const QColor& fore, const QColor& back) { own_colors(this, fore, back); }

llabel::llabel(QWidget* parent) : QLabel(QStringLiteral("Label1"), parent) {}

llistbox::llistbox(QWidget* parent) : QListWidget(parent) {}

loptiongroup::loptiongroup(QWidget* parent) : QGroupBox(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    group->setObjectName("buttons");
    for (int i = 1; i <= 2; ++i) {
        auto* b = new QRadioButton(QStringLiteral("Option%1").arg(i), this);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    // Goes through the group, so it can work only once the buttons have their ids.
    set_value(1);
}

QButtonGroup* loptiongroup::buttons() const { return findChild<QButtonGroup*>("buttons"); }

// Counts what the group holds now, so options added through buttons() are included.
int loptiongroup::button_count() const {
    return static_cast<int>(findChild<QButtonGroup*>("buttons")->buttons().size());
}

// Null for a number without an option; set_value and show_value rely on that to tell whether the
// option exists.
QRadioButton* loptiongroup::button(int n) const {
    return qobject_cast<QRadioButton*>(findChild<QButtonGroup*>("buttons")->button(n));
}

int loptiongroup::value() const {
    const int id = findChild<QButtonGroup*>("buttons")->checkedId();
    // The group reports -1 when nothing is checked, which becomes 0 here.
    return id < 0 ? 0 : id;
}

// An unknown number leaves the present choice as it is, where show_value clears it.
void loptiongroup::set_value(int value) {
    if (QRadioButton* b = button(value)) b->setChecked(true);
}

void loptiongroup::show_value(int value) {
    if (QRadioButton* b = button(value)) {
        b->setChecked(true);
        return;
    }
    auto* group = findChild<QButtonGroup*>("buttons");
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the choice is cleared.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

lcommandbutton::lcommandbutton(QWidget* parent) : QPushButton(QStringLiteral("Command1"), parent) {}

// The icon comes from the parent's style, so the parent must not be null.
lcommandbutton* picture_button(QWidget* parent, QStyle::StandardPixmap pixmap,
                               const char* tooltip) {
    auto* b = new lcommandbutton(parent);
    b->setText({});
    b->setIcon(parent->style()->standardIcon(pixmap));
    b->setToolTip(QString::fromUtf8(tooltip));
    b->setFixedWidth(32);
    return b;
}

ltextbox::ltextbox(QWidget* parent) : QLineEdit(parent) {
    set_colors(Qt::black, Qt::white);
    leave_by_enter(this);
}
void ltextbox::set_colors(const QColor& fore, const QColor& back) { own_colors(this, fore, back); }

void ltextbox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click would place the cursor after the focus arrives: select again
    // once the press has been handled.
    select_on_click_ = event->reason() == Qt::MouseFocusReason;
}

void ltextbox::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // Only the press that brought the focus selects everything; later clicks place the cursor as
    // usual.
    if (select_on_click_) {
        select_on_click_ = false;
        selectAll();
    }
}

lcombobox::lcombobox(QWidget* parent) : QComboBox(parent) { setEditable(false); }

lgrid::lgrid(QWidget* parent) : QTableView(parent) {
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

ltoolbarbutton::ltoolbarbutton(QWidget* parent) : QPushButton(parent) {}

}  // namespace core
