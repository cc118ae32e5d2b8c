/*
 * Gives a set of basic widgets their starting captions, colours and selection modes, and makes the
 * text box select its content on focus. The option group finds its buttons and the current choice
 * through a child QButtonGroup with the object name "buttons".
 */
#include "shell/lbase.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {
void own_colors(QWidget* w, const QColor& fore, const QColor& back) {
    QPalette p = w->palette();
    // Set for all three groups; otherwise a disabled widget or one in an inactive window would
    // fall back to other colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, fore);
        p.setColor(group, QPalette::Base, back);
    }
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}  // namespace

l3dshape::l3dshape(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::Box); }

lcheckbox::lcheckbox(QWidget* parent) : QCheckBox(QStringLiteral("Check1"), parent) {}

leditbox::leditbox(QWidget* parent) : QPlainTextEdit(parent) { set_colors(Qt::black, Qt::white); }
void leditbox::set_colors(const QColor& fore, const QColor& back) { own_colors(this, fore, back); }

llabel::llabel(QWidget* parent) : QLabel(QStringLiteral("Label1"), parent) {}

llistbox::llistbox(QWidget* parent) : QListWidget(parent) {}

loptiongroup::loptiongroup(QWidget* parent) : QGroupBox(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    // The other methods look the group up by this name, so it must be the same in each of them.
    group->setObjectName("buttons");
    for (int i = 1; i <= 2; ++i) {
        auto* b = new QRadioButton(QStringLiteral("Option%1").arg(i), this);
        // The ids count from 1, which leaves 0 free to mean that nothing is chosen.
        group->addButton(b, i);
        layout->addWidget(b);
    }
    set_value(1);
}

int loptiongroup::button_count() const {
    return static_cast<int>(findChild<QButtonGroup*>("buttons")->buttons().size());
}

// Null when no button has the number; set_value relies on this to leave the choice as it is, so
// set_value(0) does not clear it.
QRadioButton* loptiongroup::button(int n) const {
    return qobject_cast<QRadioButton*>(findChild<QButtonGroup*>("buttons")->button(n));
}

int loptiongroup::value() const {
    // checkedId gives -1 when no button is checked, which is reported as 0.
    const int id = findChild<QButtonGroup*>("buttons")->checkedId();
    return id < 0 ? 0 : id;
}

void loptiongroup::set_value(int value) {
    if (QRadioButton* b = button(value)) b->setChecked(true);
}

lcommandbutton::lcommandbutton(QWidget* parent) : QPushButton(QStringLiteral("Command1"), parent) {}

ltextbox::ltextbox(QWidget* parent) : QLineEdit(parent) { set_colors(Qt::black, Qt::white); }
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
    if (select_on_click_) {
        // Cleared by the press that brought the focus, so the next click places the cursor as
        // usual. After focus by Tab the flag is false and even the first click does so.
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

}  // namespace shell
